// Runtime: call-stack items, the one scope class behind frames, objects and arrays.
#include "kelCallStackItem.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <functional>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kelDestructionQueue.h"
#include "runtime/kelRuntimeState.h"

std::uint64_t kelCallStackItem::s_nLookupGeneration = 0;
std::uint64_t kelCallStackItem::s_nSearchedChangeGeneration = 0;

namespace {

// The element that `name` names in a store of `count` elements: its decimal index
// as "%d" writes it, or the empty name, which every element answers by its empty
// alias and the first one wins.
bool ElementIndex(const std::string& name, std::size_t count, std::size_t& index)
{
    if (name.empty()) {
        index = 0;
        return count > 0;
    }
    const char* first = name.data();
    const char* last = first + name.size();
    // "%d" writes no sign, no leading zero and no blank for an index.
    if (*first < '0' || *first > '9' || (*first == '0' && name.size() > 1))
        return false;
    std::size_t value = 0;
    const std::from_chars_result read = std::from_chars(first, last, value);
    if (read.ec != std::errc() || read.ptr != last || value >= count)
        return false;
    index = value;
    return true;
}

// Equal in every part of the type, the const flag and the name included.
bool IsSameType(const kelInterpreterType& a, const kelInterpreterType& b)
{
    return a.GetType() == b.GetType() && a.GetPointerLevel() == b.GetPointerLevel() &&
           a.IsReference() == b.IsReference() && a.IsConst() == b.IsConst() && a.HasSameName(b);
}

// Whether values of the type own nothing and refer to nothing: a value of it is its
// type and its payload bits, and a copy of those is a copy of the value.
bool IsPlainType(const kelInterpreterType& type)
{
    if (type.IsReference() || type.IsFunction())
        return false;
    if (type.GetPointerLevel() > 0)
        return true;
    const InterpreterValueType kind = type.GetType();
    return kind != TYPE_STRING && kind != TYPE_OBJECT && kind != TYPE_ARRAY;
}

// The shapes that follow from names: each is the shape before it extended by one
// variable's name and alias. Entries are never removed, so a shape once made stands
// for the same names for the whole process. Only items of few variables have such
// shapes, which keeps the table as small as the scripts' scopes.
class NameShapes
{
public:
    static NameShapes& Get()
    {
        static NameShapes* shapes = new NameShapes();
        return *shapes;
    }

    std::uint64_t Extend(std::uint64_t shape, const std::string& name, const std::string& alias)
    {
        // A scope mostly gains one of the variables that scopes of this shape gained lately.
        for (const std::uint64_t recent : m_Shapes[shape].recentNext) {
            if (recent == 0)
                break;
            const Shape& candidate = m_Shapes[recent];
            if (candidate.strName.size() == name.size() && candidate.strAlias.size() == alias.size() &&
                candidate.strName == name && candidate.strAlias == alias)
                return recent;
        }
        const std::size_t key = Key(shape, name, alias);
        std::uint64_t next = 0;
        const auto range = m_Next.equal_range(key);
        for (auto it = range.first; it != range.second; ++it) {
            const Shape& candidate = m_Shapes[it->second];
            if (candidate.nParent == shape && candidate.strName == name && candidate.strAlias == alias) {
                next = it->second;
                break;
            }
        }
        if (next == 0) {
            next = m_Shapes.size();
            m_Shapes.push_back(Shape{shape, name, alias, {}, 0});
            m_Next.emplace(key, next);
        }
        Shape& from = m_Shapes[shape];
        from.recentNext[from.nOldestRecent] = next;
        from.nOldestRecent = (from.nOldestRecent + 1) % nRecent;
        return next;
    }

private:
    static const unsigned nRecent = 4;

    struct Shape
    {
        std::uint64_t nParent;
        std::string strName;
        std::string strAlias;
        // The shapes it was extended to lately, the used ones first.
        std::uint64_t recentNext[nRecent];
        unsigned nOldestRecent;
    };

    // Shape 0 is that of an item without variables.
    NameShapes() : m_Shapes(1, Shape{0, std::string(), std::string(), {}, 0}) {}

    static std::size_t Key(std::uint64_t shape, const std::string& name, const std::string& alias)
    {
        const std::size_t hashName = std::hash<std::string>()(name);
        const std::size_t hashAlias = std::hash<std::string>()(alias);
        return (hashName * 31u + hashAlias) * 1000003u + static_cast<std::size_t>(shape);
    }

    std::vector<Shape> m_Shapes;
    std::unordered_multimap<std::size_t, std::uint64_t> m_Next;
};

} // namespace

// The elements of a declared array. An element of a plain type (numbers, pointers)
// is its payload bits and the index of its type in a small table; every other
// element, and any element whose address is wanted, has a value of its own, made
// once and held by a handle, so that references, pointers and handles to it reach it
// for as long as the store or a handle lives. An element never goes back: an address
// once given out stays the element's.
class kelCallStackItem::ElementStore
{
public:
    // One allocation holds the payloads and, behind them, the kinds, all zero: every
    // element starts as the initial value of the declared type.
    ElementStore(std::size_t count, const kelInterpreterType& type)
        : m_nCount(count), m_pPayloads(new std::uint64_t[count + (count + 7) / 8]()),
          m_pKinds(reinterpret_cast<std::uint8_t*>(m_pPayloads.get() + count)), m_nShares(1)
    {
        AddType(type);
    }
    ElementStore(const ElementStore&) = delete;
    ElementStore& operator=(const ElementStore&) = delete;

    std::size_t Size() const { return m_nCount; }
    void Share() { ++m_nShares; }
    static void Release(ElementStore* store)
    {
        if (store && --store->m_nShares == 0)
            delete store;
    }

    const kelHandle<kelInterpreterValue>& Handle(std::size_t index)
    {
        if (m_pKinds[index] == kOwnValue)
            return OwnHandle(index);
        const TypeEntry& entry = m_Types[m_pKinds[index]];
        kelInterpreterValue* value;
        if (entry.bPlain) {
            value = new kelInterpreterValue();
            value->m_Type = entry.type;
            value->m_Payload.nRaw = m_pPayloads[index];
        } else {
            // Not made before: in the state a new value of the type starts in.
            value = new kelInterpreterValue(entry.type);
        }
        return Keep(index, value);
    }

    kelInterpreterValue* Address(std::size_t index) { return Handle(index).GetPtr(); }

    void CopyTo(std::size_t index, kelInterpreterValue& result)
    {
        const std::uint8_t kind = m_pKinds[index];
        if (kind == kOwnValue || !m_Types[kind].bPlain) {
            result = Address(index)->CopyValue();
            return;
        }
        const kelInterpreterType& type = m_Types[kind].type;
        // What assigning a value that owns nothing to a value that owns nothing does.
        if (!result.m_Type.IsReference() && result.GetOwnedData() == kelInterpreterValue::OWNS_NOTHING) {
            result.m_Type = type;
            result.m_Payload.nRaw = m_pPayloads[index];
            result.m_nAnchorEpoch = 0;
            return;
        }
        kelInterpreterValue copy;
        copy.m_Type = type;
        copy.m_Payload.nRaw = m_pPayloads[index];
        result = copy;
    }

    bool ReadPlainInt(std::size_t index, std::int32_t& bits, bool& bare) const
    {
        const std::uint8_t kind = m_pKinds[index];
        if (kind == kOwnValue || !m_Types[kind].bPlainInt)
            return false;
        kelInterpreterValue::Payload payload;
        payload.nRaw = m_pPayloads[index];
        bits = payload.words.nLow;
        bare = m_Types[kind].bBareInt;
        return true;
    }

    // What Assign does with a new int for a plain int element: the element takes
    // the int's type and payload.
    bool WriteBareInt(std::size_t index, std::int32_t bits)
    {
        const std::uint8_t kind = m_pKinds[index];
        if (kind == kOwnValue || !m_Types[kind].bPlainInt)
            return false;
        const kelInterpreterValue value(static_cast<int>(bits));
        const std::size_t intKind = m_Types[kind].bBareInt ? kind : FindType(value.m_Type);
        if (intKind >= kOwnValue)
            return false;
        m_pPayloads[index] = value.m_Payload.nRaw;
        m_pKinds[index] = static_cast<std::uint8_t>(intKind);
        return true;
    }

    bool Assign(std::size_t index, const kelInterpreterValue& source)
    {
        const std::uint8_t kind = m_pKinds[index];
        if (kind == kOwnValue || !m_Types[kind].bPlain)
            return Address(index)->CastAndAssign(source);
        const kelInterpreterType& type = m_Types[kind].type;
        // A plain number of the element's kind: CastAndAssign gives the element the
        // source's type and payload, which Store keeps as that type's index.
        const InterpreterValueType number = type.GetType();
        if (number >= TYPE_BOOL && number <= TYPE_DOUBLE && type.GetPointerLevel() == 0 && source.IsPlainNumber() &&
            source.m_Type.GetType() == number) {
            const std::size_t sourceKind = IsSameType(source.m_Type, type) ? kind : FindType(source.m_Type);
            if (sourceKind < kOwnValue) {
                m_pPayloads[index] = source.m_Payload.nRaw;
                m_pKinds[index] = static_cast<std::uint8_t>(sourceKind);
                return true;
            }
        }
        kelInterpreterValue element;
        element.m_Type = type;
        element.m_Payload.nRaw = m_pPayloads[index];
        const bool assigned = element.CastAndAssign(source);
        Store(index, element);
        return assigned;
    }

    bool Update(std::size_t index, ElementUpdate update, void* context)
    {
        const std::uint8_t kind = m_pKinds[index];
        if (kind == kOwnValue || !m_Types[kind].bPlain)
            return update(*Address(index), context);
        kelInterpreterValue element;
        element.m_Type = m_Types[kind].type;
        element.m_Payload.nRaw = m_pPayloads[index];
        const bool updated = update(element, context);
        Store(index, element);
        return updated;
    }

    int GetSizeofValue(std::size_t index) const
    {
        const std::uint8_t kind = m_pKinds[index];
        return kind == kOwnValue ? OwnHandle(index)->GetSizeofValue() : m_Types[kind].nSize;
    }

    void AppendInfoString(std::size_t index, std::string& info)
    {
        char digits[24];
        const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, index);
        info.append(digits, written.ptr);
        info += '{';
        const std::uint8_t kind = m_pKinds[index];
        if (kind == kOwnValue || !m_Types[kind].bPlain) {
            const kelInterpreterValue* value = Address(index);
            info += value->GetTypeString();
            info += "}=";
            info += value->GetString();
            return;
        }
        kelInterpreterValue value;
        value.m_Type = m_Types[kind].type;
        value.m_Payload.nRaw = m_pPayloads[index];
        info += value.GetTypeString();
        info += "}=";
        info += value.GetString();
    }

private:
    // The kind of an element that has a value of its own; below it, the type index.
    static const std::uint8_t kOwnValue = 255;

    struct TypeEntry
    {
        kelInterpreterType type;
        bool bPlain;
        // The size of a value of the type in the state it starts in; for a plain
        // type the size of every value of it.
        int nSize;
        // Whether the type is a plain int (kind int, no pointer, no reference), and
        // int itself, without a name or const.
        bool bPlainInt;
        bool bBareInt;
    };

    std::size_t AddType(const kelInterpreterType& type)
    {
        const kelInterpreterValue sample(type);
        const bool plain = IsPlainType(type);
        const bool plainInt =
            plain && type.GetType() == TYPE_INT && type.GetPointerLevel() == 0 && !type.IsReference();
        const bool bareInt = plainInt && !type.IsConst() && type.HasSameName(kelInterpreterType(TYPE_INT));
        m_Types.push_back(TypeEntry{type, plain, sample.GetSizeofValue(), plainInt, bareInt});
        return m_Types.size() - 1;
    }

    // The index of `type` among the element types, added when new; kOwnValue or more
    // when there is no room for another.
    std::size_t FindType(const kelInterpreterType& type)
    {
        std::size_t kind = 0;
        while (kind < m_Types.size() && !IsSameType(type, m_Types[kind].type))
            ++kind;
        if (kind == m_Types.size() && kind < kOwnValue)
            AddType(type);
        return kind;
    }

    const kelHandle<kelInterpreterValue>& OwnHandle(std::size_t index) const
    {
        return *reinterpret_cast<const kelHandle<kelInterpreterValue>*>(static_cast<std::uintptr_t>(m_pPayloads[index]));
    }

    const kelHandle<kelInterpreterValue>& Keep(std::size_t index, kelInterpreterValue* value)
    {
        if (!m_pValues)
            m_pValues.reset(new std::deque<kelHandle<kelInterpreterValue>>);
        m_pValues->emplace_back(value);
        m_pPayloads[index] = reinterpret_cast<std::uintptr_t>(&m_pValues->back());
        m_pKinds[index] = kOwnValue;
        return m_pValues->back();
    }

    // Stores what an assignment left in a copy of a plain element: as payload and
    // type index while it is still plain, otherwise as the element's own value.
    void Store(std::size_t index, kelInterpreterValue& element)
    {
        if (!element.m_Type.IsReference() && element.GetOwnedData() == kelInterpreterValue::OWNS_NOTHING &&
            element.m_nAnchorEpoch == 0) {
            std::size_t kind = m_pKinds[index];
            if (!IsSameType(element.m_Type, m_Types[kind].type))
                kind = FindType(element.m_Type);
            if (kind < kOwnValue) {
                m_pPayloads[index] = element.m_Payload.nRaw;
                m_pKinds[index] = static_cast<std::uint8_t>(kind);
                return;
            }
        }
        Keep(index, new kelInterpreterValue(std::move(element)));
    }

    std::size_t m_nCount;
    // Payload bits, or for an element with a value of its own the address of its handle.
    std::unique_ptr<std::uint64_t[]> m_pPayloads;
    std::uint8_t* m_pKinds;
    std::vector<TypeEntry> m_Types;
    // The values of their own, made on first need; a deque keeps their handles in
    // place as it grows.
    std::unique_ptr<std::deque<kelHandle<kelInterpreterValue>>> m_pValues;
    int m_nShares;
};

kelCallStackItem::kelCallStackItem(const std::string& itemName, bool hidesObject)
    : m_bHidesObject(hidesObject), m_strItemName(itemName), m_pItemName(&m_strItemName), m_pBaseObjects(nullptr),
      m_pThisObject(nullptr), m_pCreator(nullptr), m_pIndex(nullptr), m_pElements(nullptr),
      m_nReservedElements(0), m_pDestructionQueue(nullptr), m_bDestructorsDone(false), m_nShape(0)
{
}

kelCallStackItem::kelCallStackItem(const kelCallStackItem& other)
    : m_bHidesObject(false), m_pItemName(&m_strItemName), m_pBaseObjects(nullptr), m_pThisObject(nullptr),
      m_pCreator(nullptr), m_pIndex(nullptr), m_pElements(nullptr), m_nReservedElements(0),
      m_pDestructionQueue(nullptr), m_bDestructorsDone(false), m_nShape(0)
{
    Assign(other);
}

kelCallStackItem& kelCallStackItem::operator=(const kelCallStackItem& other)
{
    if (&other != this) {
        // Copy first: the source may be reachable only through what this item holds.
        kelCallStackItem copy(other);
        Release();
        Assign(copy);
        NoteCountedChange();
    }
    return *this;
}

kelCallStackItem::~kelCallStackItem()
{
    if (m_pDestructionQueue)
        m_pDestructionQueue->Forget(this);
    Release();
}

void kelCallStackItem::Assign(const kelCallStackItem& other)
{
    m_bMayHoldExtras = true;
    m_bHidesObject = other.m_bHidesObject;
    m_strItemName = other.GetItemName();
    m_pItemName = &m_strItemName;
    m_strUserName = other.m_strUserName;
    m_Variables = other.m_Variables;
    m_pElements = other.m_pElements;
    if (m_pElements)
        m_pElements->Share();
    if (other.m_pBaseObjects)
        m_pBaseObjects = new BaseObjectList(*other.m_pBaseObjects);
    m_pCreator = other.m_pCreator;
    if (m_Variables.size() > m_nIndexThreshold)
        BuildIndex();
    TakeOwnShape();
}

__attribute__((always_inline)) inline void kelCallStackItem::ReleaseVariables(VariableList& spare, std::size_t maxSpare)
{
    // Front to back, as clearing the list would release them. A kept value ends its
    // life and a void one begins in its place: pointers and references to it notice
    // the end as they notice the deletion of a value.
    while (!m_Variables.empty()) {
        const kelHandle<kelInterpreterValue>& value = m_Variables.front().m_Value;
        kelInterpreterValue* stored = value.GetPtr();
        if (spare.size() < maxSpare && stored && value.GetShareCount() == 1 && value.IsOwner()) {
            stored->~kelInterpreterValue();
            new (stored) kelInterpreterValue();
            MoveNode(spare, spare.begin(), m_Variables, m_Variables.begin());
        } else {
            m_Variables.pop_front();
        }
    }
}

namespace {

// Variables of objects that ended, kept for the frames and objects that the
// environments of the same thread make next. Each thread keeps its own, so no lock
// is needed; the list goes when the thread ends, and an object that ends after that
// frees its variables. The default access model keeps the library loadable by
// dlopen in any process.
thread_local kelCallStackItem::VariableList* t_pReleasedVariables = nullptr;
thread_local bool t_bReleasedVariablesGone = false;
const std::size_t g_nMaxReleasedVariables = 1024;

struct ReleasedVariablesOwner
{
    ~ReleasedVariablesOwner()
    {
        delete t_pReleasedVariables;
        t_pReleasedVariables = nullptr;
        t_bReleasedVariablesGone = true;
    }
};

kelCallStackItem::VariableList* ReleasedVariables()
{
    if (!t_pReleasedVariables && !t_bReleasedVariablesGone) {
        static thread_local ReleasedVariablesOwner owner;
        t_pReleasedVariables = new kelCallStackItem::VariableList;
    }
    return t_pReleasedVariables;
}

} // namespace

void kelCallStackItem::TakeReleasedVariables(VariableList& spare, std::size_t maxSpare)
{
    VariableList* released = t_pReleasedVariables;
    if (!released || released->empty() || spare.size() >= maxSpare)
        return;
    spare.splice(spare.begin(), *released);
}

void kelCallStackItem::Release()
{
    ReleaseFrameExtras();
    if (!m_Variables.empty()) {
        // Objects are made and ended in turn; their members keep their storage.
        if (VariableList* released = IsObject() ? ReleasedVariables() : nullptr)
            ReleaseVariables(*released, g_nMaxReleasedVariables);
        m_Variables.clear();
    }
    if (m_pElements) {
        ElementStore::Release(m_pElements);
        m_pElements = nullptr;
    }
    if (!m_Kept.empty())
        m_Kept.clear();
    m_nReattached = 0;
    m_nKeptParameters = 0;
}

// What objects and arrays hold and few frames do: the share of the element budget,
// the base objects, the this object and the index. Apart, so that the release of a
// plain frame stays small.
void kelCallStackItem::ReleaseFrameExtras()
{
    kelRuntimeState::s_nReservedArrayElements -= m_nReservedElements;
    m_nReservedElements = 0;
    delete m_pBaseObjects;
    m_pBaseObjects = nullptr;
    delete m_pThisObject;
    m_pThisObject = nullptr;
    delete m_pIndex;
    m_pIndex = nullptr;
}

void kelCallStackItem::ReleaseFrameVariables(VariableList& spare, std::size_t maxSpare)
{
    m_nKeptParameters = 0;
    ReleaseVariables(spare, maxSpare);
}

void kelCallStackItem::ReleaseFrameElements()
{
    ElementStore::Release(m_pElements);
    m_pElements = nullptr;
}

void kelCallStackItem::Rename(const std::string& itemName, bool hidesObject)
{
    // A kept frame mostly comes back for a call of the same function.
    if (m_strItemName != itemName)
        m_strItemName = itemName;
    m_pItemName = &m_strItemName;
    m_bHidesObject = hidesObject;
}

namespace {

// What PickSpare gives when `spare` is not empty and its first variable does not
// have both names.
inline kelCallStackItem::VariableList::iterator PickSpareAfterFirst(kelCallStackItem::VariableList& spare,
                                                                    const std::string& name,
                                                                    const std::string& aliasName,
                                                                    unsigned searchedSpares)
{
    kelCallStackItem::VariableList::iterator last = spare.begin();
    kelCallStackItem::VariableList::iterator it = std::next(last);
    for (unsigned searched = 1; searched < searchedSpares && it != spare.end(); ++searched, ++it) {
        if (it->HasNames(name, aliasName))
            return it;
        last = it;
    }
    // While there are few spares, a new variable is made rather than one renamed, so
    // that the spares come to hold the names that scopes take in turn.
    return spare.size() < searchedSpares ? spare.end() : last;
}

} // namespace

kelCallStackItem::VariableList::iterator kelCallStackItem::PickSpare(VariableList& spare, const std::string& name,
                                                                    const std::string& aliasName)
{
    if (spare.empty() || spare.front().HasNames(name, aliasName))
        return spare.begin();
    return PickSpareAfterFirst(spare, name, aliasName, s_nSparesSearched);
}

template <class Initial>
kelInterpreterValue& kelCallStackItem::EmplaceVariable(const std::string& name, const std::string& aliasName,
                                                       VariableList& spare, bool noteChange, Initial&& initial)
{
    // Scopes mostly declare again what scopes released lately, so a spare variable
    // with the same names keeps its names and its shape.
    VariableList::iterator taken = spare.begin();
    if (taken != spare.end() && !taken->HasNames(name, aliasName))
        taken = PickSpareAfterFirst(spare, name, aliasName, s_nSparesSearched);
    if (taken == spare.end()) {
        AppendVariable(name, kelHandle<kelInterpreterValue>(new kelInterpreterValue(std::forward<Initial>(initial))),
                       aliasName, noteChange);
        return *m_Variables.back().m_Value.GetPtr();
    }
    // The names are set while the variable is still spare, so a failure leaves this
    // item as it was.
    kelInterpreterVariable& variable = *taken;
    if (variable.m_strName != name) {
        variable.m_strName = name;
        variable.m_nShapeAfter = 0;
        variable.m_nStateBefore = 0;
    }
    if (variable.m_strAliasName != aliasName) {
        variable.m_strAliasName = aliasName;
        variable.m_nShapeAfter = 0;
        variable.m_nStateBefore = 0;
    }
    kelInterpreterValue* stored = variable.m_Value.GetPtr();
    stored->~kelInterpreterValue();
    RemakeValue(stored, std::forward<Initial>(initial));
    MoveNode(m_Variables, m_Variables.end(), spare, taken);
    NoteAppendedVariable(noteChange);
    return *stored;
}

void kelCallStackItem::KeepVariablesFrom(VariableList::iterator it)
{
    while (it != m_Variables.end()) {
        const kelHandle<kelInterpreterValue>& value = it->m_Value;
        kelInterpreterValue* stored = value.GetPtr();
        if (stored && value.GetShareCount() == 1 && value.IsOwner()) {
            stored->~kelInterpreterValue();
            new (stored) kelInterpreterValue();
            ++it;
        } else {
            it = m_Variables.erase(it);
        }
    }
    MoveNodes(m_Kept, m_Kept.begin(), m_Variables);
    m_nKeptParameters = 0;
}

void kelCallStackItem::DropKept(VariableList& spare, std::size_t maxSpare)
{
    m_nKeptParameters = 0;
    if (spare.size() < maxSpare)
        spare.splice(spare.begin(), m_Kept);
    else
        m_Kept.clear();
}

void kelCallStackItem::ExtendNameShape(kelInterpreterVariable& variable) const
{
    variable.m_nShapeBefore = m_nShape;
    variable.m_nShapeAfter = NameShapes::Get().Extend(m_nShape, variable.GetName(), variable.GetAliasName());
}

kelInterpreterValue& kelCallStackItem::AppendNewValue(const std::string& name, kelInterpreterValue&& value,
                                                      const std::string& aliasName, VariableList& spare,
                                                      bool noteChange)
{
    return EmplaceVariable(name, aliasName, spare, noteChange, std::move(value));
}

kelInterpreterValue& kelCallStackItem::AppendNewValue(const std::string& name, const kelInterpreterType& type,
                                                      const std::string& aliasName, VariableList& spare,
                                                      bool noteChange)
{
    return EmplaceVariable(name, aliasName, spare, noteChange, type);
}

kelInterpreterValue& kelCallStackItem::AppendNewValue(const std::string& name, const kelInterpreterValue& copied,
                                                      const std::string& aliasName, VariableList& spare,
                                                      bool noteChange)
{
    return EmplaceVariable(name, aliasName, spare, noteChange, copied);
}

void kelCallStackItem::AddBaseObject(kelHandle<kelCallStackItem> baseObject)
{
    if (!m_pBaseObjects)
        m_pBaseObjects = new BaseObjectList;
    m_bMayHoldExtras = true;
    m_pBaseObjects->push_back(baseObject);
    TakeOwnShape();
    NoteCountedChange();
}

void kelCallStackItem::NoteBasesSearched() const
{
    for (const kelHandle<kelCallStackItem>& base : *m_pBaseObjects) {
        if (const kelCallStackItem* item = base.GetPtr())
            item->NoteSearched();
    }
}

void kelCallStackItem::IndexVariable(const kelInterpreterVariable& variable) const
{
    // emplace keeps an existing entry, so each key maps to its first variable.
    m_pIndex->emplace(variable.GetName(), &variable);
    m_pIndex->emplace(variable.GetAliasName(), &variable);
}

void kelCallStackItem::BuildIndex() const
{
    delete m_pIndex;
    m_pIndex = new VariableIndex;
    m_bMayHoldExtras = true;
    m_pIndex->reserve(m_Variables.size() * 2);
    for (const kelInterpreterVariable& variable : m_Variables)
        IndexVariable(variable);
}

const kelInterpreterVariable* kelCallStackItem::FindOwnVariable(const std::string& name) const
{
    if (m_pIndex) {
        VariableIndex::const_iterator found = m_pIndex->find(name);
        return found != m_pIndex->end() ? found->second : nullptr;
    }
    for (const kelInterpreterVariable& variable : m_Variables)
        if (variable.Matches(name))
            return &variable;
    return nullptr;
}

// The store's elements come first, as the item's first variables, then the
// variables, then each base object depth first.
bool kelCallStackItem::FindVariable(const std::string& name, Found& found) const
{
    std::size_t element = 0;
    if (m_pElements && ElementIndex(name, m_pElements->Size(), element)) {
        found = Found{nullptr, m_pElements, element};
        return true;
    }
    if (const kelInterpreterVariable* variable = FindOwnVariable(name)) {
        found = Found{variable, nullptr, 0};
        return true;
    }
    if (m_pBaseObjects) {
        for (const kelHandle<kelCallStackItem>& base : *m_pBaseObjects) {
            if (const kelCallStackItem* item = base.GetPtr())
                if (item->FindVariable(name, found))
                    return true;
        }
    }
    return false;
}

bool kelCallStackItem::ExistsVariable(const std::string& name) const
{
    if (!m_pElements && !m_pBaseObjects)
        return FindOwnVariable(name) != nullptr;
    Found found;
    return FindVariable(name, found);
}

kelHandle<kelInterpreterValue> kelCallStackItem::GetValueForVariable(const std::string& name) const
{
    Found found;
    if (!FindVariable(name, found))
        return kelHandle<kelInterpreterValue>();
    return found.pVariable ? found.pVariable->GetValue() : found.pStore->Handle(found.nElement);
}

kelInterpreterValue* kelCallStackItem::FindValue(const std::string& name) const
{
    // Frames, the items searched most, have only variables.
    if (!m_pElements && !m_pBaseObjects) {
        const kelInterpreterVariable* variable = FindOwnVariable(name);
        return variable ? variable->GetValuePtr() : nullptr;
    }
    Found found;
    if (!FindVariable(name, found))
        return nullptr;
    return found.pVariable ? found.pVariable->GetValuePtr() : found.pStore->Address(found.nElement);
}

// Turns the store's elements into this item's first variables, sharing their
// values: a list of variables needs a value for each. The item then no longer uses
// the store; copies that share it see the same values.
void kelCallStackItem::ListArrayElements() const
{
    VariableList elements;
    const std::size_t count = m_pElements->Size();
    for (std::size_t index = 0; index < count; ++index)
        elements.emplace_back(std::to_string(index), m_pElements->Handle(index), "");
    m_Variables.splice(m_Variables.begin(), elements);
    m_nKeptParameters = 0;
    ElementStore::Release(m_pElements);
    m_pElements = nullptr;
    if (m_Variables.size() > m_nIndexThreshold)
        BuildIndex();
    TakeOwnShape();
    NoteCountedChange();
}

bool kelCallStackItem::CreateArrayElements(std::size_t count, const kelInterpreterType& type)
{
    if (!m_Variables.empty() || m_pElements)
        return false;
    if (count > 0) {
        m_pElements = new ElementStore(count, type);
        m_bMayHoldExtras = true;
        TakeOwnShape();
        NoteCountedChange();
    }
    return true;
}

std::size_t kelCallStackItem::GetArrayElementCount() const
{
    return m_pElements ? m_pElements->Size() : 0;
}

kelInterpreterValue* kelCallStackItem::GetArrayElement(std::size_t index) const
{
    return m_pElements->Address(index);
}

void kelCallStackItem::CopyArrayElement(std::size_t index, kelInterpreterValue& result) const
{
    m_pElements->CopyTo(index, result);
}

bool kelCallStackItem::AssignArrayElement(std::size_t index, const kelInterpreterValue& source)
{
    return m_pElements->Assign(index, source);
}

bool kelCallStackItem::ReadPlainIntElement(std::size_t index, std::int32_t& bits, bool& bare) const
{
    return m_pElements && index < m_pElements->Size() && m_pElements->ReadPlainInt(index, bits, bare);
}

bool kelCallStackItem::WriteBareIntElement(std::size_t index, std::int32_t bits)
{
    return m_pElements && index < m_pElements->Size() && m_pElements->WriteBareInt(index, bits);
}

bool kelCallStackItem::UpdateArrayElement(std::size_t index, ElementUpdate update, void* context)
{
    return m_pElements->Update(index, update, context);
}

bool kelCallStackItem::AddNewVariable(const std::string& name, kelHandle<kelInterpreterValue> value,
                                      const std::string& aliasName)
{
    if (ExistsVariable(name))
        return false;
    AppendVariable(name, value, aliasName);
    return true;
}

void kelCallStackItem::AppendVariable(const std::string& name, const kelHandle<kelInterpreterValue>& value,
                                      const std::string& aliasName, bool noteChange)
{
    m_Variables.emplace_back(name, value, aliasName);
    NoteAppendedVariable(noteChange);
}

void kelCallStackItem::NoteAppendedVariable(bool noteChange)
{
    if (noteChange)
        NoteCountedChange();
    // The variable did not come back in order.
    m_nKeptParameters = 0;
    kelInterpreterVariable& added = m_Variables.back();
    if (m_pIndex)
        IndexVariable(added);
    else if (m_Variables.size() > m_nIndexThreshold)
        BuildIndex();
    // A variable without a value is passed over by lookups, which its name cannot tell.
    if (!IsNameShape(m_nShape) || m_pIndex || m_pElements || m_pBaseObjects || !added.GetValuePtr()) {
        TakeOwnShape();
        return;
    }
    // A variable reused with the same names mostly extends the same shape again.
    if (added.m_nShapeAfter == 0 || added.m_nShapeBefore != m_nShape) {
        added.m_nShapeBefore = m_nShape;
        added.m_nShapeAfter = NameShapes::Get().Extend(m_nShape, added.GetName(), added.GetAliasName());
    }
    m_nShape = added.m_nShapeAfter;
}

void kelCallStackItem::TakeOwnShape() const
{
    m_nShape = s_nFirstOwnShape + ++kelRuntimeState::s_nLastOwnShape;
}

int kelCallStackItem::FindOwnPosition(const std::string& name) const
{
    int position = 0;
    for (const kelInterpreterVariable& variable : m_Variables) {
        if (variable.Matches(name))
            return position;
        ++position;
    }
    return -1;
}


std::string kelCallStackItem::GetInfoString() const
{
    std::string info = GetItemName();
    if (IsObject()) {
        char address[24];
        std::snprintf(address, sizeof address, "0x%x",
                      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this)));
        info += '{';
        info += m_strUserName;
        info += ' ';
        info += address;
        info += '}';
    }
    info += ": ";
    bool first = true;
    const std::size_t elements = GetArrayElementCount();
    for (std::size_t index = 0; index < elements; ++index) {
        if (!first)
            info += "; ";
        first = false;
        m_pElements->AppendInfoString(index, info);
    }
    for (const kelInterpreterVariable& variable : m_Variables) {
        if (!first)
            info += "; ";
        first = false;
        info += variable.GetInfoString();
    }
    return info;
}

int kelCallStackItem::GetSizeofValue() const
{
    int size = 4;
    const std::size_t elements = GetArrayElementCount();
    for (std::size_t index = 0; index < elements; ++index)
        size += m_pElements->GetSizeofValue(index);
    for (const kelInterpreterVariable& variable : m_Variables)
        size += variable.GetSizeofValue();
    return size;
}

kelHandle<kelInterpreterValue> kelCallStackItem::GetThis()
{
    Found found;
    if (FindVariable("this", found))
        return found.pVariable ? found.pVariable->GetValue() : found.pStore->Handle(found.nElement);

    kelHandle<kelCallStackItem> self(this, false);
    m_pThisObject = new kelInterpreterValue(&self, kelInterpreterType(TYPE_OBJECT, 0, false, "", false));
    m_bMayHoldExtras = true;
    kelHandle<kelInterpreterValue> pointer(
        new kelInterpreterValue(kelInterpreterType(TYPE_OBJECT, 1, false, "", false), m_pThisObject));
    AppendVariable("this", pointer, "");
    return pointer;
}

bool kelCallStackItem::ReserveArrayElements(std::size_t count)
{
    const std::size_t budget = kelRuntimeState::s_nArrayElementBudget;
    if (count > budget - std::min(kelRuntimeState::s_nReservedArrayElements, budget))
        return false;
    kelRuntimeState::s_nReservedArrayElements += count;
    m_nReservedElements += count;
    m_bMayHoldExtras = true;
    return true;
}

std::size_t kelCallStackItem::GetArrayElementBudget()
{
    return kelRuntimeState::s_nArrayElementBudget;
}

void kelCallStackItem::SetArrayElementBudget(std::size_t budget)
{
    kelRuntimeState::s_nArrayElementBudget = budget;
}

std::size_t kelCallStackItem::GetReservedArrayElements()
{
    return kelRuntimeState::s_nReservedArrayElements;
}
