// Runtime: the environment's call stack, variable lookup, error report and dump.
#include "kelInterpreterEnvironment.h"

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <utility>

#include "runtime/kelNameSeparators.h"
#include "runtime/kelRuntimeException.h"
#include "runtime/kelRuntimeState.h"

namespace {

std::uint64_t NewStackState()
{
    return ++kelRuntimeState::s_nLastStackState;
}

// The most frames, list nodes and variables that popped items leave for reuse: more
// than the deepest nesting of calls and blocks that most runs reach, so that a
// recursion going up and down reuses its storage, while a rare deeper run does not
// keep all of its memory.
const std::size_t g_nMaxKeptFrames = 1024;
const std::size_t g_nMaxKeptNodes = 1024;
const std::size_t g_nMaxKeptVariables = 4096;
const std::size_t g_nFewKeptVariables = 8;

} // namespace

kelInterpreterEnvironment::kelInterpreterEnvironment()
    : m_nStackState(NewStackState()), m_nClassTableVersion(NewTableVersion()), m_nLastErrorCode(0),
      m_bDebugMode(false), m_bSilentMode(false)
{
}

kelInterpreterEnvironment::kelInterpreterEnvironment(const kelInterpreterEnvironment& other) = default;
kelInterpreterEnvironment& kelInterpreterEnvironment::operator=(const kelInterpreterEnvironment& other) = default;

kelInterpreterEnvironment::~kelInterpreterEnvironment()
{
    while (!m_CallStack.empty())
        m_CallStack.pop_front();
    m_FunctionTable.clear();
    m_ClassTable.clear();
}

void kelInterpreterEnvironment::NoteStoppedStatement(const std::string& description)
{
    ++m_nStoppedStatements;
    m_strStoppedStatement = description;
}

// A state stands for one content of the stack. A change that leads from a state to
// a content that the state and the change tell in full is given the state it led
// to the last time, so the lookups remembered there hold again: a block or a call
// repeated at the same place keeps its states. A new frame is empty, a share of an
// item of its own shape is told by the item and that shape, and a variable added to a
// frame of a name shape is told by its names and its value.
__attribute__((always_inline)) inline std::uint64_t kelInterpreterEnvironment::StateAfterPushing(
    kelCallStackItem& frame)
{
    if (__builtin_expect(frame.m_nShape == 0 && frame.m_nStateBelow == m_nStackState, 1))
        return frame.m_nStateAsTop;
    return StateAfterPushingAgain(frame);
}

std::uint64_t kelInterpreterEnvironment::StateAfterPushingAgain(kelCallStackItem& frame)
{
    if (frame.m_nShape != 0)
        return NewStackState();
    if (frame.m_nOtherStateBelow == m_nStackState)
        return frame.m_nOtherStateAsTop;
    frame.m_nOtherStateBelow = frame.m_nStateBelow;
    frame.m_nOtherStateAsTop = frame.m_nStateAsTop;
    frame.m_nStateBelow = m_nStackState;
    frame.m_nStateAsTop = NewStackState();
    return frame.m_nStateAsTop;
}

std::uint64_t kelInterpreterEnvironment::StateAfterPushingShare(kelCallStackItem& item)
{
    // Items of a name shape may come to it again with other variables after a release.
    if (kelCallStackItem::IsNameShape(item.m_nShape))
        return NewStackState();
    if (item.m_nShareStateBelow != m_nStackState || item.m_nShareShape != item.m_nShape) {
        item.m_nShareStateBelow = m_nStackState;
        item.m_nShareShape = item.m_nShape;
        item.m_nShareStateAsTop = NewStackState();
    }
    return item.m_nShareStateAsTop;
}

std::uint64_t kelInterpreterEnvironment::StateAfterAdding(kelCallStackItem& top)
{
    if (!kelCallStackItem::IsNameShape(top.m_nShape))
        return NewStackState();
    kelInterpreterVariable& added = top.m_Variables.back();
    if (added.m_nStateBefore != m_nStackState) {
        added.m_nStateBefore = m_nStackState;
        added.m_nStateAfter = NewStackState();
    }
    return added.m_nStateAfter;
}

std::uint64_t kelInterpreterEnvironment::StateAfterAddingKept(kelInterpreterVariable& added, std::uint64_t state)
{
    if (added.m_nStateBefore != state) {
        added.m_nStateBefore = state;
        added.m_nStateAfter = NewStackState();
    }
    return added.m_nStateAfter;
}

__attribute__((always_inline)) inline void kelInterpreterEnvironment::PushNode(CallStack& from, bool ownFrame)
{
    kelCallStackItem::MoveNode(m_CallStack, m_CallStack.end(), from, std::prev(from.end()));
    m_SavedStackStates.push_back(SavedState{m_nStackState, ownFrame});
    kelCallStackItem& pushed = *m_CallStack.back().GetPtr();
    m_nStackState = ownFrame ? StateAfterPushing(pushed) : StateAfterPushingShare(pushed);
}

bool kelInterpreterEnvironment::PushCallStackItem(const std::string& itemName, bool hidesObject)
{
    if (!m_Pool.frames.empty()) {
        m_Pool.frames.back()->Rename(itemName, hidesObject);
        PushNode(m_Pool.frames, true);
        return true;
    }
    if (!m_Pool.nodes.empty()) {
        m_Pool.nodes.back() = new kelCallStackItem(itemName, hidesObject);
        PushNode(m_Pool.nodes, true);
        return true;
    }
    m_CallStack.emplace_back(new kelCallStackItem(itemName, hidesObject));
    m_SavedStackStates.push_back(SavedState{m_nStackState, true});
    m_nStackState = NewStackState();
    return true;
}

bool kelInterpreterEnvironment::PushCallStackItemWithLastingName(const std::string& lastingName, bool hidesObject)
{
    if (m_Pool.frames.empty())
        return PushCallStackItem(lastingName, hidesObject);
    m_Pool.frames.back()->RenameLasting(lastingName, hidesObject);
    PushNode(m_Pool.frames, true);
    return true;
}

bool kelInterpreterEnvironment::PushCallStackItem(kelHandle<kelCallStackItem> item)
{
    // A handle on no item keeps its own cells, which a kept node could not take over.
    if (item.GetPtr() && !m_Pool.nodes.empty()) {
        m_Pool.nodes.back() = item;
        PushNode(m_Pool.nodes, false);
        return true;
    }
    m_CallStack.push_back(item);
    m_SavedStackStates.push_back(SavedState{m_nStackState, false});
    m_nStackState = NewStackState();
    return true;
}

bool kelInterpreterEnvironment::PopCallStackItem()
{
    if (m_CallStack.empty())
        return false;
    const SavedState saved = m_SavedStackStates.back();
    m_SavedStackStates.pop_back();
    m_nStackState = saved.nState;

    // A frame that this environment made and that nothing else holds ends here: it
    // is released as its destruction would release it, and kept for a later push.
    // Any other item loses the stack's share, also kept in a node for later.
    const CallStack::iterator top = std::prev(m_CallStack.end());
    kelCallStackItem* item = top->GetPtr();
    // (A frame pushed by name is one that the stack's handle made and owns.)
    if (saved.bOwnFrame && top->GetShareCount() == 1 && item->MayBeReleasedForReuse() &&
        m_Pool.frames.size() < g_nMaxKeptFrames) {
        kelCallStackItem::MoveNode(m_Pool.frames, m_Pool.frames.end(), m_CallStack, top);
        item->ReleaseForReuse(m_Pool.variables, g_nMaxKeptVariables);
    } else if (m_Pool.nodes.size() < g_nMaxKeptNodes) {
        kelCallStackItem::MoveNode(m_Pool.nodes, m_Pool.nodes.end(), m_CallStack, top);
        *top = m_Pool.none;
    } else {
        m_CallStack.pop_back();
    }
    return true;
}

bool kelInterpreterEnvironment::PopFrameOwningNothing()
{
    // The own-frame case of PopCallStackItem, with every variable kept by the first pass.
    // Every item on the stack has the state saved by its push.
    if (m_SavedStackStates.empty() || !m_SavedStackStates.back().bOwnFrame)
        return false;
    // A frame pushed by name is one that the stack's handle made and owns.
    const CallStack::iterator top = std::prev(m_CallStack.end());
    kelCallStackItem* item = top->GetPtr();
    if (top->GetShareCount() != 1 || m_Pool.frames.size() >= g_nMaxKeptFrames || !item->KeepsEveryVariable())
        return false;
    m_nStackState = m_SavedStackStates.back().nState;
    m_SavedStackStates.pop_back();
    kelCallStackItem::MoveNode(m_Pool.frames, m_Pool.frames.end(), m_CallStack, top);
    item->ReleaseKeepingEveryVariable(m_Pool.variables, g_nMaxKeptVariables);
    return true;
}

kelHandle<kelCallStackItem> kelInterpreterEnvironment::GetActCallStackItem() const
{
    return m_CallStack.empty() ? kelHandle<kelCallStackItem>() : m_CallStack.back();
}

kelHandle<kelCallStackItem> kelInterpreterEnvironment::GetActCallStackItemMinusOne() const
{
    if (m_CallStack.size() < 2)
        return kelHandle<kelCallStackItem>();
    return *std::next(m_CallStack.rbegin());
}

kelInterpreterValue* kelInterpreterEnvironment::FindValueForVariable(const std::string& name) const
{
    for (CallStack::const_reverse_iterator it = m_CallStack.rbegin(); it != m_CallStack.rend(); ++it) {
        if (const kelCallStackItem* item = it->GetPtr())
            if (kelInterpreterValue* value = item->FindValue(name))
                return value;
    }
    return nullptr;
}

namespace {

// The shape that stands for a handle on no item, which every search passes over.
const std::uint64_t g_nNoItemShape = ~std::uint64_t(0);

} // namespace

kelInterpreterValue* kelInterpreterEnvironment::FindAtTopAndRemember(const std::string& name,
                                                                    kelLookupCache& cache) const
{
    // Mostly the name was found in the top item, of a name shape: it is at the same
    // position of a top item of that shape, as in the frame of each call of a function.
    if (!m_CallStack.empty()) {
        const kelCallStackItem* top = m_CallStack.back().GetPtr();
        if (top && top->GetShape() == cache.nTopShape) {
            top->m_bSearched = true;
            kelInterpreterValue* value = top->GetOwnValueAt(cache.nPosition);
            cache.pValue = value;
            cache.nStackState = m_nStackState;
            cache.nGeneration = kelCallStackItem::GetSearchedChangeGeneration();
            return value;
        }
    }
    return FindAndRemember(name, cache);
}

kelInterpreterValue* kelInterpreterEnvironment::FindAndRemember(const std::string& name,
                                                               kelLookupCache& cache) const
{
    const std::uint64_t generation = kelCallStackItem::GetSearchedChangeGeneration();
    // The items from the top down to the one that had the name, compared by shape.
    const unsigned shapes = cache.nShapes;
    if (shapes != 0 && (cache.bNameShapes || cache.nGeneration == generation) && shapes <= m_CallStack.size()) {
        CallStack::const_reverse_iterator it = m_CallStack.rbegin();
        const kelCallStackItem* item = nullptr;
        unsigned depth = 0;
        for (; depth < shapes; ++depth, ++it) {
            item = it->GetPtr();
            if (!item) {
                if (cache.shapes[depth] != g_nNoItemShape)
                    break;
                continue;
            }
            if (item->GetShape() != cache.shapes[depth])
                break;
            // The answer given now depends on the item as a search's would. An item
            // of a name shape has no base objects; an item of its own shape passes
            // here only while the generation is the one of the search that noted it
            // and its base objects, so they are still noted.
            item->m_bSearched = true;
        }
        if (depth == shapes) {
            // The last item had the name, so it is an item, and the same one when its
            // shape is its own.
            kelInterpreterValue* value = cache.nPosition >= 0 ? item->GetOwnValueAt(cache.nPosition) : cache.pValue;
            cache.pValue = value;
            cache.nStackState = m_nStackState;
            cache.nGeneration = generation;
            return value;
        }
    }
    return SearchAndRemember(name, cache, generation);
}

kelInterpreterValue* kelInterpreterEnvironment::SearchAndRemember(const std::string& name, kelLookupCache& cache,
                                                                 std::uint64_t generation) const
{
    // The search of every item from the top, noting the shapes it passes.
    cache.nShapes = 0;
    bool nameShapes = true;
    unsigned depth = 0;
    kelInterpreterValue* value = nullptr;
    const kelCallStackItem* found = nullptr;
    for (CallStack::const_reverse_iterator it = m_CallStack.rbegin(); it != m_CallStack.rend(); ++it, ++depth) {
        const kelCallStackItem* item = it->GetPtr();
        const std::uint64_t shape = item ? item->GetShape() : g_nNoItemShape;
        if (depth < kelLookupCache::nMaxShapes)
            cache.shapes[depth] = shape;
        if (!item)
            continue;
        nameShapes = nameShapes && kelCallStackItem::IsNameShape(shape);
        item->NoteSearched();
        value = item->FindValue(name);
        if (value) {
            found = item;
            break;
        }
    }
    if (found && depth < kelLookupCache::nMaxShapes) {
        cache.nShapes = depth + 1;
        cache.bNameShapes = nameShapes;
        cache.nPosition = kelCallStackItem::IsNameShape(found->GetShape()) ? found->FindOwnPosition(name) : -1;
    }
    cache.nTopShape = depth == 0 && found && cache.nPosition >= 0 ? found->GetShape() : kelLookupCache::nNoShape;
    cache.pValue = value;
    cache.nStackState = m_nStackState;
    cache.nGeneration = generation;
    return value;
}

kelHandle<kelInterpreterValue> kelInterpreterEnvironment::GetValueForVariable(const std::string& name) const
{
    for (CallStack::const_reverse_iterator it = m_CallStack.rbegin(); it != m_CallStack.rend(); ++it) {
        if (const kelCallStackItem* item = it->GetPtr()) {
            kelHandle<kelInterpreterValue> value = item->GetValueForVariable(name);
            if (value.GetPtr())
                return value;
        }
    }
    return kelHandle<kelInterpreterValue>();
}

kelCallStackItem* kelInterpreterEnvironment::TopItemForNewVariable(const std::string& name) const
{
    if (m_CallStack.empty())
        return nullptr;
    kelCallStackItem* top = m_CallStack.back().GetPtr();
    return (top && !top->ExistsVariable(name)) ? top : nullptr;
}

// A variable added to a private top frame gives the stack a new state, which keeps
// the lookups remembered in every other state; any other item counts the change in
// the lookup generation.
bool kelInterpreterEnvironment::AddNewVariable(const std::string& name, kelHandle<kelInterpreterValue> value)
{
    kelCallStackItem* top = TopItemForNewVariable(name);
    if (!top)
        return false;
    const bool privateFrame = IsTopPrivateFrame();
    top->AppendVariable(name, value, "", !privateFrame);
    if (privateFrame)
        m_nStackState = StateAfterAdding(*top);
    return true;
}

template <class Initial>
__attribute__((always_inline)) inline kelInterpreterValue* kelInterpreterEnvironment::AddNewFrameValue(const std::string& name, Initial&& initial,
                                                                const std::string& aliasName)
{
    if (m_CallStack.empty())
        return nullptr;
    kelCallStackItem* top = m_CallStack.back().GetPtr();
    if (!top)
        return nullptr;
    const bool privateFrame = IsTopPrivateFrame();
    // A frame pushed again for the same names takes its own variables back.
    if (kelInterpreterValue* reattached = top->Reattach(name, std::forward<Initial>(initial), aliasName, !privateFrame)) {
        if (privateFrame)
            m_nStackState = StateAfterAdding(*top);
        return reattached;
    }
    if (top->ExistsVariable(name))
        return nullptr;
    if (!top->m_Kept.empty())
        top->DropKept(m_Pool.variables, g_nMaxKeptVariables);
    // Frames give their variables back, ended objects leave theirs to the thread:
    // an object's members take those in when the kept ones run low.
    if (!privateFrame && m_Pool.variables.size() < g_nFewKeptVariables)
        kelCallStackItem::TakeReleasedVariables(m_Pool.variables, g_nMaxKeptVariables);
    kelInterpreterValue& added =
        top->AppendNewValue(name, std::forward<Initial>(initial), aliasName, m_Pool.variables, !privateFrame);
    if (privateFrame)
        m_nStackState = StateAfterAdding(*top);
    return &added;
}

kelInterpreterValue* kelInterpreterEnvironment::AddNewFrameVariable(const std::string& name,
                                                                   kelInterpreterValue&& value,
                                                                   const std::string& aliasName)
{
    return AddNewFrameValue(name, std::move(value), aliasName);
}

kelInterpreterValue* kelInterpreterEnvironment::AddNewFrameVariable(const std::string& name,
                                                                   const kelInterpreterType& type,
                                                                   const std::string& aliasName)
{
    return AddNewFrameValue(name, type, aliasName);
}

kelInterpreterValue* kelInterpreterEnvironment::AddNewFrameVariable(const std::string& name,
                                                                   const kelInterpreterValue& copied,
                                                                   const std::string& aliasName)
{
    if (kelInterpreterValue* bound = ReattachFrameCopy(name, copied, aliasName))
        return bound;
    return AddNewFrameValue(name, copied, aliasName);
}

kelInterpreterValue* kelInterpreterEnvironment::AddNewFrameCopyInGeneral(const std::string& name,
                                                                        const kelInterpreterValue& copied,
                                                                        const std::string& aliasName)
{
    return AddNewFrameValue(name, copied, aliasName);
}

kelHandle<kelCallStackItem> kelInterpreterEnvironment::GetLatestVisibleObjectOnStack(int skip) const
{
    CallStack::const_reverse_iterator it = m_CallStack.rbegin();
    for (int passed = 0; passed < skip && it != m_CallStack.rend(); ++passed)
        ++it;
    for (; it != m_CallStack.rend(); ++it) {
        const kelCallStackItem* item = it->GetPtr();
        if (!item)
            continue;
        if (item->IsObject())
            return *it;
        if (item->HidesObject())
            break;
    }
    return kelHandle<kelCallStackItem>();
}

std::string kelInterpreterEnvironment::GetLatestClassScopeForLatestObject() const
{
    return std::string(FindLatestClassScope());
}

std::string_view kelInterpreterEnvironment::FindLatestClassScope() const
{
    // The texts live for the process; they are asked for once.
    static const std::string_view prefix = GetCallFramePrefixStrg();
    static const std::string_view separator = GetMethodSeparatorStrg();
    for (CallStack::const_reverse_iterator it = m_CallStack.rbegin(); it != m_CallStack.rend(); ++it) {
        const kelCallStackItem* item = it->GetPtr();
        if (!item)
            continue;
        const std::string_view name = item->GetItemName();
        // The prefix is short: compared in place, as this runs for every method call.
        bool prefixed = name.size() > 1 && name.size() >= prefix.size();
        for (std::string_view::size_type i = 0; prefixed && i < prefix.size(); ++i)
            prefixed = name[i] == prefix[i];
        if (prefixed) {
            const std::string_view::size_type hash = name.find(separator);
            if (hash != std::string_view::npos)
                return name.substr(prefix.size(), hash - prefix.size());
        }
        if (!item->GetUserName().empty())
            return item->GetUserName();
    }
    return std::string_view();
}

std::string kelInterpreterEnvironment::GetInfoString() const
{
    std::string info;
    int position = GetCallStackSize();
    for (CallStack::const_reverse_iterator it = m_CallStack.rbegin(); it != m_CallStack.rend(); ++it, --position) {
        char head[48];
        std::snprintf(head, sizeof head, "\t%d 0x%x ", position,
                      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(it->GetPtr())));
        info += head;
        if (const kelCallStackItem* item = it->GetPtr())
            info += item->GetInfoString();
        info += '\n';
    }
    return info;
}

void kelInterpreterEnvironment::Dump() const
{
    std::cout << "Callstack:" << '\n' << GetInfoString() << "done." << '\n' << std::endl;
}

void kelInterpreterEnvironment::SetError(int code, const std::string& message)
{
    m_nLastErrorCode = code;
    m_strLastErrorMsg = message;
}

void kelInterpreterEnvironment::ProcessError()
{
    if (!m_bSilentMode) {
        std::cout << "EXCEPTION occured !!!" << '\n'
                  << "  ErrorNo  = " << m_nLastErrorCode << '\n'
                  << "  ErrorMsg = " << m_strLastErrorMsg << '\n';
        Dump();
    }
    throw kelRuntimeException(m_strLastErrorMsg);
}

void kelInterpreterEnvironment::RaiseError(int code, const std::string& message)
{
    SetError(code, message);
    ProcessError();
}
