// Runtime: call-stack items, the one scope class behind frames, objects and arrays.
#ifndef TARVO_KELCALLSTACKITEM_H
#define TARVO_KELCALLSTACKITEM_H

#include <cstdint>
#include <list>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "dllexport.h"
#include "kelHandle.h"
#include "kelInterpreterValue.h"
#include "kelInterpreterVariable.h"

class kelCreatorInterface;
class kelDestructionQueue;

/// One scope of named variables. The same class is a frame on the call stack, the
/// storage of a script object (its members plus one sub-object per base class) and
/// the storage of an array (its elements, named "0", "1", ...). Method calls push an
/// object's own item, so member lookups and frame lookups are one mechanism.
///
/// Variables keep their order of addition, which decides the first match of a
/// lookup. Large items also keep a hash index from names and aliases to their first
/// variable, so a lookup costs the same in an array of 100,000 elements as in a
/// frame of three variables.
///
/// A declared array keeps its elements in an element store instead: they are the
/// item's first variables for every lookup, info string and size, but a number
/// takes eight bytes and a one-byte type there, and an element gets a value of its
/// own, with its handle, only when something needs its address (a reference, a
/// pointer, a handle or the variable list). Copies of the item share the store.
class TARVO_API kelCallStackItem
{
public:
    typedef std::list<kelInterpreterVariable> VariableList;
    typedef std::list<kelHandle<kelCallStackItem>> BaseObjectList;

    kelCallStackItem(const std::string& itemName = "", bool hidesObject = false);
    /// Copies names, flag, creator, variables (sharing their values) and base
    /// objects (sharing their items); the copy has no this object of its own.
    kelCallStackItem(const kelCallStackItem& other);
    kelCallStackItem& operator=(const kelCallStackItem& other);
    ~kelCallStackItem();

    /// Identity comparison.
    bool operator==(const kelCallStackItem& other) const { return this == &other; }
    bool operator!=(const kelCallStackItem& other) const { return this != &other; }
    bool operator<(const kelCallStackItem&) const { return false; }
    bool operator>(const kelCallStackItem&) const { return false; }

    const std::string& GetItemName() const { return *m_pItemName; }
    const std::string& GetUserName() const { return m_strUserName; }
    void SetUserName(const std::string& userName)
    {
        m_strUserName = userName;
        if (!userName.empty())
            m_bMayHoldExtras = true;
    }
    /// An item is an object exactly when it carries a class name.
    bool IsObject() const { return !m_strUserName.empty(); }
    /// Whether the search for the latest visible object stops here.
    bool HidesObject() const { return m_bHidesObject; }
    const kelCreatorInterface* GetCreator() const { return m_pCreator; }
    void SetCreator(const kelCreatorInterface* creator) { m_pCreator = creator; }
    /// The queue to which the object owes its destructors while they wait for the end
    /// of its last share; null otherwise. Copies of the item owe nothing.
    kelDestructionQueue* GetDestructionQueue() const { return m_pDestructionQueue; }
    void SetDestructionQueue(kelDestructionQueue* queue)
    {
        m_pDestructionQueue = queue;
        if (queue)
            m_bMayHoldExtras = true;
    }
    /// Whether the object's destructors have run (they run once); copies start without.
    bool AreDestructorsDone() const { return m_bDestructorsDone; }
    void SetDestructorsDone() { m_bDestructorsDone = true; }

    /// Appends a share of a base-class sub-object.
    void AddBaseObject(kelHandle<kelCallStackItem> baseObject);
    /// The base-class sub-objects in order of addition; null before the first.
    const BaseObjectList* GetBaseObjects() const { return m_pBaseObjects; }
    /// The variables in order of addition. An item with an element store lists its
    /// elements from then on as ordinary variables that share the elements' values.
    const VariableList& GetVariables() const
    {
        if (m_pElements)
            ListArrayElements();
        return m_Variables;
    }

    /// True when this item or, recursively, a base object has a variable named or aliased `name`.
    bool ExistsVariable(const std::string& name) const;
    /// The value of the first variable named or aliased `name`: own variables in
    /// order, then each base object depth first; an empty handle when none.
    kelHandle<kelInterpreterValue> GetValueForVariable(const std::string& name) const;
    /// The same search, returning the value without taking a share (null when none).
    kelInterpreterValue* FindValue(const std::string& name) const;
    /// Appends a variable unless `name` already exists here or in a base object.
    bool AddNewVariable(const std::string& name, kelHandle<kelInterpreterValue> value,
                        const std::string& aliasName = "");

    /// Item name, the class name and address of an object, then the variables.
    std::string GetInfoString() const;
    /// 4 plus the sizes of the item's own variables.
    int GetSizeofValue() const;
    /// The value of the variable "this", made on first use as a pointer to an
    /// object value that refers to this item without owning it.
    kelHandle<kelInterpreterValue> GetThis();

    /// Gives an item without variables `count` elements of `type`, the variables
    /// "0", "1", ... in a compact store; elements of class type are not constructed.
    /// False, adding nothing, when the item already has variables or elements.
    bool CreateArrayElements(std::size_t count, const kelInterpreterType& type);
    /// The number of elements in the item's element store; 0 without one (the
    /// elements of an array built by adding variables are ordinary variables).
    std::size_t GetArrayElementCount() const;
    /// The value of store element `index` (below the count): made on first use and
    /// kept as long as the store or a handle to it lives.
    kelInterpreterValue* GetArrayElement(std::size_t index) const;
    /// Gives `result` a copy of store element `index`, as assigning the element's
    /// `CopyValue()` does, without making the element a value of its own.
    void CopyArrayElement(std::size_t index, kelInterpreterValue& result) const;
    /// `CastAndAssign(source)` on store element `index`, with its answer.
    bool AssignArrayElement(std::size_t index, const kelInterpreterValue& source);
    /// The bits of element `index` of a declared array when it is a plain int (kind
    /// int, no pointer, no reference), read in place; false for any other element
    /// and for an index beyond the elements. `bare` tells whether the element's type
    /// is int itself, without a name or const.
    bool ReadPlainIntElement(std::size_t index, std::int32_t& bits, bool& bare) const;
    /// Gives element `index` of a declared array the int `bits`, as assigning a new
    /// int does, when the element is a plain int; false, changing nothing, for any
    /// other element and for an index beyond the elements.
    bool WriteBareIntElement(std::size_t index, std::int32_t bits);
    /// A change made to an element, with the context its caller gives.
    typedef bool (*ElementUpdate)(kelInterpreterValue& element, void* context);
    /// Runs `update` on store element `index` and keeps what it leaves there; it may
    /// be given a copy of the element, so it must keep no address of it and run no
    /// script code. The answer of `update`.
    bool UpdateArrayElement(std::size_t index, ElementUpdate update, void* context);

    /// A process-wide count that changes whenever any item gains a variable or a
    /// base object or is assigned: a remembered lookup result that does not note the
    /// items it went through stays exact only as long as this count and the call
    /// stack's state are unchanged. (A frame on top of a
    /// stack that nothing else holds is part of no other state, so a variable that
    /// the environment adds to it gives the stack a new state instead.)
    static std::uint64_t GetLookupGeneration() { return s_nLookupGeneration; }
    /// A process-wide count that changes whenever an item changes as above that a
    /// remembered lookup may depend on: one that a remembering search went through
    /// since the item's previous counted change (`NoteSearched`). An item that no
    /// such search went through since then is part of no remembered answer, so its
    /// change leaves this count, and every remembered lookup, as they are.
    static std::uint64_t GetSearchedChangeGeneration() { return s_nSearchedChangeGeneration; }
    /// Notes that a search whose answer is remembered goes through the item and,
    /// recursively, its base objects: their next counted change renews
    /// `GetSearchedChangeGeneration()`.
    void NoteSearched() const
    {
        m_bSearched = true;
        if (m_pBaseObjects)
            NoteBasesSearched();
    }
    /// What lookups can know of the item without searching it. Items of few
    /// variables and nothing else have a shape that follows from the names and
    /// aliases of their variables in order, the same for every such item with the
    /// same names (`IsNameShape`); every other item has a shape of its own, renewed
    /// whenever it gains a variable, a base object or elements or is assigned.
    std::uint64_t GetShape() const { return m_nShape; }
    /// Whether `shape` is one that follows from names alone.
    static bool IsNameShape(std::uint64_t shape) { return shape < s_nFirstOwnShape; }
    /// The 0-based position of the first own variable named or aliased `name` in an
    /// item of a name shape; -1 when there is none.
    int FindOwnPosition(const std::string& name) const;
    /// The value of the own variable at `position`, which an item of the same name
    /// shape answered to `FindOwnPosition`.
    kelInterpreterValue* GetOwnValueAt(int position) const
    {
        VariableList::const_iterator it = m_Variables.begin();
        for (; position > 0; --position)
            ++it;
        return it->GetValuePtr();
    }
    /// Takes `count` elements for this item from the budget that all arrays share
    /// while they live; the item gives them back when it is destroyed or assigned.
    /// False, taking nothing, when the budget has fewer left.
    bool ReserveArrayElements(std::size_t count);
    /// The number of array elements that all living items together may hold
    /// (10,000,000 unless a host sets another).
    static std::size_t GetArrayElementBudget();
    static void SetArrayElementBudget(std::size_t budget);
    /// The number of array elements reserved by living items.
    static std::size_t GetReservedArrayElements();

private:
    // The environment keeps frames that only its call stack held and reuses them.
    friend class kelInterpreterEnvironment;

    static std::uint64_t s_nLookupGeneration;
    static std::uint64_t s_nSearchedChangeGeneration;
    // Shapes from here on are owned by single items.
    static const std::uint64_t s_nFirstOwnShape = std::uint64_t(1) << 62;

    class ElementStore;
    // Where a lookup found a name: a variable, or an element of a store.
    struct Found
    {
        const kelInterpreterVariable* pVariable;
        ElementStore* pStore;
        std::size_t nElement;
    };

    // Below this many variables a linear scan beats hashing.
    static const std::size_t m_nIndexThreshold = 8;
    typedef std::unordered_map<std::string_view, const kelInterpreterVariable*> VariableIndex;

    void Assign(const kelCallStackItem& other);
    void Release();
    const kelInterpreterVariable* FindOwnVariable(const std::string& name) const;
    bool FindVariable(const std::string& name, Found& found) const;
    void ListArrayElements() const;
    // Appends a variable; `noteChange` counts the change in the lookup generation,
    // which a caller may leave out only where it makes the change known otherwise.
    void AppendVariable(const std::string& name, const kelHandle<kelInterpreterValue>& value,
                        const std::string& aliasName, bool noteChange = true);
    void IndexVariable(const kelInterpreterVariable& variable) const;
    void BuildIndex() const;
    // Releases what the item holds as its destruction would, in the same order, and
    // leaves it as a new item. The variables whose values only they held keep their
    // storage for reuse: they go to the front of `spare` with a new void value, while
    // `spare` holds fewer than `maxSpare`. For frames that nothing else holds and that
    // are no objects: they have no class name to clear.
    void ReleaseForReuse(VariableList& spare, std::size_t maxSpare)
    {
        // A plain frame has none of these.
        if (m_bMayHoldExtras && (m_nReservedElements != 0 || m_pBaseObjects || m_pThisObject || m_pIndex))
            ReleaseFrameExtras();
        // A frame that came back for the same names keeps its variables for the next
        // push: those it did not take back follow the ones it took back, in the order
        // they had. A frame that took other names keeps only its own.
        if (!m_Kept.empty() && m_Variables.size() != m_nReattached)
            DropKept(spare, maxSpare);
        m_nReattached = 0;
        if (m_Variables.size() <= s_nMaxKept)
            KeepVariables();
        else
            ReleaseFrameVariables(spare, maxSpare);
        if (m_bMayHoldExtras && m_pElements)
            ReleaseFrameElements();
        // A frame released for reuse has no class name and no queue.
        m_bMayHoldExtras = false;
        m_pCreator = nullptr;
        m_bDestructorsDone = false;
        m_nShape = 0;
    }
    // Whether the item may be one that ReleaseForReuse keeps for the next push: not an
    // object, and owing no destructors to a queue.
    bool MayBeReleasedForReuse() const { return !m_bMayHoldExtras || (!IsObject() && !m_pDestructionQueue); }
    // The parts of ReleaseForReuse for what a plain frame does not hold: array
    // elements it reserved, base objects, "this" and the index; more variables than
    // a frame keeps; an element store.
    __attribute__((noinline)) void ReleaseFrameExtras();
    __attribute__((noinline)) void ReleaseFrameVariables(VariableList& spare, std::size_t maxSpare);
    __attribute__((noinline)) void ReleaseFrameElements();
    // Releases the variables in order, moving those whose values only they held to
    // the front of `spare` with a new void value while it holds fewer than `maxSpare`.
    void ReleaseVariables(VariableList& spare, std::size_t maxSpare);
    // Moves the variables of items that ended on this thread to the front of `spare`,
    // unless it holds `maxSpare` or more.
    static void TakeReleasedVariables(VariableList& spare, std::size_t maxSpare);
    // Gives a released item the name and flag of a new frame.
    void Rename(const std::string& itemName, bool hidesObject);
    // The same with a name that outlives the item, which the item refers to.
    void RenameLasting(const std::string& lastingName, bool hidesObject)
    {
        m_pItemName = &lastingName;
        m_bHidesObject = hidesObject;
    }
    // Appends a variable named `name` (which the caller made sure is new here) whose
    // value is made from `value`, is a new value of `type` or a copy of `copied`, in
    // the storage of the first variable of `spare` when there is one; answers the new value.
    kelInterpreterValue& AppendNewValue(const std::string& name, kelInterpreterValue&& value,
                                        const std::string& aliasName, VariableList& spare, bool noteChange);
    kelInterpreterValue& AppendNewValue(const std::string& name, const kelInterpreterType& type,
                                        const std::string& aliasName, VariableList& spare, bool noteChange);
    kelInterpreterValue& AppendNewValue(const std::string& name, const kelInterpreterValue& copied,
                                        const std::string& aliasName, VariableList& spare, bool noteChange);
    // What AppendNewValue does for each kind of start value: the value is made from
    // `initial`, in the storage of the first spare variable when there is one.
    // The spare variable to take for a new one named `name` and `aliasName`: among the
    // first `s_nSparesSearched`, the first with both names, otherwise the last; the end
    // of `spare` (make a new one) when there are fewer spares than that and none matches.
    static VariableList::iterator PickSpare(VariableList& spare, const std::string& name,
                                            const std::string& aliasName);
    static const unsigned s_nSparesSearched = 6;
    template <class Initial>
    kelInterpreterValue& EmplaceVariable(const std::string& name, const std::string& aliasName, VariableList& spare,
                                         bool noteChange, Initial&& initial);
    // Counts a variable just appended: the lookup generation (with `noteChange`), the
    // shape and the index.
    void NoteAppendedVariable(bool noteChange);
    // Gives the item a shape of its own, for a change that names alone do not tell.
    void TakeOwnShape() const;
    // Counts a change in the lookup generation. The stack state remembered for the
    // item's next push as an empty frame no longer holds: lookups made while it had
    // this content may have been remembered in that state. Only an item that a
    // remembering search went through since its last counted change renews the
    // generation that remembered lookups compare.
    void NoteCountedChange() const
    {
        ++s_nLookupGeneration;
        if (m_bSearched) {
            m_bSearched = false;
            ++s_nSearchedChangeGeneration;
        }
        m_nStateBelow = 0;
        m_nOtherStateBelow = 0;
        m_nShareStateBelow = 0;
    }
    __attribute__((noinline)) void NoteBasesSearched() const;
    // Adds back the first variable the frame kept when it is named `name` and
    // `aliasName` and every variable added since the push came back from the kept
    // ones in order, so that the name is new here without a search; its value is
    // made from `value`, is a new value of `type` or a copy of `copied`. Answers the
    // value, or null, changing nothing, when that variable cannot come back.
    // Inline, as the environment binds every parameter of a call through it.
    __attribute__((always_inline))
    kelInterpreterValue* Reattach(const std::string& name, kelInterpreterValue&& value, const std::string& aliasName,
                                  bool noteChange)
    {
        return ReattachKept(name, aliasName, noteChange, std::move(value));
    }
    __attribute__((always_inline))
    kelInterpreterValue* Reattach(const std::string& name, const kelInterpreterType& type,
                                  const std::string& aliasName, bool noteChange)
    {
        return ReattachKept(name, aliasName, noteChange, type);
    }
    __attribute__((always_inline))
    kelInterpreterValue* Reattach(const std::string& name, const kelInterpreterValue& copied,
                                  const std::string& aliasName, bool noteChange)
    {
        return ReattachKept(name, aliasName, noteChange, copied);
    }
    template <class Initial>
    __attribute__((always_inline)) kelInterpreterValue* ReattachKept(const std::string& name,
                                                                     const std::string& aliasName, bool noteChange,
                                                                     Initial&& initial)
    {
        // Every variable of the frame came back in order and each had a name that none
        // before it had as name or alias, so the next kept one's name is new here.
        if (m_Kept.empty() || m_Variables.size() != m_nReattached || m_pElements || m_pBaseObjects || m_pIndex ||
            !m_Kept.front().HasNames(name, aliasName))
            return nullptr;
        kelInterpreterVariable& variable = m_Kept.front();
        kelInterpreterValue* stored = variable.m_Value.GetPtr();
        // The value was left void at the release; only a write through a pointer that
        // outlived it could have changed that.
        if (stored->m_nMarks != 0 || stored->m_Type.GetType() != TYPE_VOID)
            stored->~kelInterpreterValue();
        RemakeValue(stored, std::forward<Initial>(initial));
        MoveNode(m_Variables, m_Variables.end(), m_Kept, m_Kept.begin());
        ++m_nReattached;
        if (noteChange)
            NoteCountedChange();
        // The frame has no index, elements or base objects and the variable a value:
        // what NoteAppendedVariable does comes down to the shape.
        if (!IsNameShape(m_nShape)) {
            TakeOwnShape();
        } else {
            if (variable.m_nShapeAfter == 0 || variable.m_nShapeBefore != m_nShape)
                ExtendNameShape(variable);
            m_nShape = variable.m_nShapeAfter;
        }
        return stored;
    }
    // What Reattach does for a copy of `copied`, a value that owns nothing, without
    // counting the change, in the case that calls repeat: the kept variable comes back
    // in the name shape in which it came back the last time, so it makes the shape it
    // made then. Null, changing nothing, in any other case.
    __attribute__((always_inline)) kelInterpreterValue* ReattachCopy(const std::string& name,
                                                                     const kelInterpreterValue& copied,
                                                                     const std::string& aliasName)
    {
        if (m_Kept.empty() || m_Variables.size() != m_nReattached ||
            copied.GetOwnedData() != kelInterpreterValue::OWNS_NOTHING)
            return nullptr;
        kelInterpreterVariable& variable = m_Kept.front();
        kelInterpreterValue* stored = variable.m_Value.GetPtr();
        // A variable notes the shape it extended only when that was a name shape, so
        // the item has one (and no index, elements or base objects) when they agree.
        if (variable.m_nShapeAfter == 0 || variable.m_nShapeBefore != m_nShape ||
            stored->m_nMarks != 0 || stored->m_Type.GetType() != TYPE_VOID || !variable.HasNames(name, aliasName))
            return nullptr;
        // What the copy constructor makes of a value that owns nothing, in a void
        // value that nothing refers to.
        stored->m_Type = copied.m_Type;
        stored->m_nAnchorEpoch = copied.m_nAnchorEpoch;
        stored->m_Payload = copied.m_Payload;
        MoveNode(m_Variables, m_Variables.end(), m_Kept, m_Kept.begin());
        ++m_nReattached;
        m_nShape = variable.m_nShapeAfter;
        return stored;
    }
    // Gives `variable`, a kept parameter of a private frame, a copy of `copied`, a
    // number, with the const flag `isConst`, when it comes back in the name shape
    // `shape` in which it came back the last time and is named `name`; false, changing
    // nothing, otherwise.
    __attribute__((always_inline)) static bool RefillKeptParameter(kelInterpreterVariable& variable,
                                                                   std::uint64_t shape, const std::string& name,
                                                                   const kelInterpreterValue& copied, bool isConst)
    {
        kelInterpreterValue* stored = variable.m_Value.GetPtr();
        if (variable.m_nShapeBefore != shape || variable.m_nShapeAfter == 0 || stored->m_nMarks != 0 ||
            stored->m_Type.GetType() != TYPE_VOID || !kelSameShortText(variable.m_strName, name))
            return false;
        stored->m_Type = copied.m_Type;
        stored->m_Type.SetConst(isConst);
        stored->m_nAnchorEpoch = copied.m_nAnchorEpoch;
        stored->m_Payload = copied.m_Payload;
        return true;
    }
    // Moves the node `node` of `from` before `position` of `to`, another list, as
    // splicing it does; MoveNodes moves all of `from` so. Frames move their variables
    // and the stack its frames on every call, so the nodes are linked inline here,
    // where libstdc++ links them in a call of its library.
    template <class List>
    __attribute__((always_inline)) static void MoveNode(List& to, typename List::iterator position, List& from,
                                                         typename List::iterator node)
    {
#if defined(__GLIBCXX__) && _GLIBCXX_USE_CXX11_ABI && !defined(_GLIBCXX_DEBUG)
        std::__detail::_List_node_base* const moved = node._M_node;
        std::__detail::_List_node_base* const next = position._M_node;
        moved->_M_prev->_M_next = moved->_M_next;
        moved->_M_next->_M_prev = moved->_M_prev;
        moved->_M_next = next;
        moved->_M_prev = next->_M_prev;
        next->_M_prev->_M_next = moved;
        next->_M_prev = moved;
        ++ListHeader(to)._M_size;
        --ListHeader(from)._M_size;
#else
        to.splice(position, from, node);
#endif
    }
    template <class List>
    __attribute__((always_inline)) static void MoveNodes(List& to, typename List::iterator position, List& from)
    {
#if defined(__GLIBCXX__) && _GLIBCXX_USE_CXX11_ABI && !defined(_GLIBCXX_DEBUG)
        std::__detail::_List_node_header& header = ListHeader(from);
        if (header._M_size == 0)
            return;
        std::__detail::_List_node_base* const first = header._M_next;
        std::__detail::_List_node_base* const last = header._M_prev;
        header._M_next = header._M_prev = &header;
        std::__detail::_List_node_base* const next = position._M_node;
        std::__detail::_List_node_base* const previous = next->_M_prev;
        previous->_M_next = first;
        first->_M_prev = previous;
        last->_M_next = next;
        next->_M_prev = last;
        ListHeader(to)._M_size += header._M_size;
        header._M_size = 0;
#else
        to.splice(position, from);
#endif
    }
    // Moves the first `count` nodes of `from`, those before `end`, to the end of `to`,
    // another list, as splicing them does.
    template <class List>
    __attribute__((always_inline)) static void MoveFirstNodes(List& to, List& from, typename List::iterator end,
                                                              std::size_t count)
    {
#if defined(__GLIBCXX__) && _GLIBCXX_USE_CXX11_ABI && !defined(_GLIBCXX_DEBUG)
        std::__detail::_List_node_header& header = ListHeader(from);
        std::__detail::_List_node_base* const first = header._M_next;
        std::__detail::_List_node_base* const last = end._M_node->_M_prev;
        header._M_next = end._M_node;
        end._M_node->_M_prev = &header;
        std::__detail::_List_node_base* const next = to.end()._M_node;
        std::__detail::_List_node_base* const previous = next->_M_prev;
        previous->_M_next = first;
        first->_M_prev = previous;
        last->_M_next = next;
        next->_M_prev = last;
        ListHeader(to)._M_size += count;
        header._M_size -= count;
#else
        to.splice(to.end(), from, from.begin(), end);
        static_cast<void>(count);
#endif
    }
#if defined(__GLIBCXX__) && _GLIBCXX_USE_CXX11_ABI && !defined(_GLIBCXX_DEBUG)
    // The node that the end of `list` stands for, which holds its size.
    template <class List>
    __attribute__((always_inline)) static std::__detail::_List_node_header& ListHeader(List& list)
    {
        return *static_cast<std::__detail::_List_node_header*>(list.end()._M_node);
    }
#endif
    // Notes in `variable` the name shape that it extends the item's present one to.
    __attribute__((noinline)) void ExtendNameShape(kelInterpreterVariable& variable) const;
    // Makes in `stored` the value that the constructor taking `initial` makes; for a
    // type, the value that owns nothing is made in place without a call.
    template <class Initial>
    static void MakeValue(kelInterpreterValue* stored, Initial&& initial)
    {
        new (stored) kelInterpreterValue(std::forward<Initial>(initial));
    }
    static void MakeValue(kelInterpreterValue* stored, const kelInterpreterType& type)
    {
        // Only an object or an array starts with storage of its own: every other value of
        // the type starts as the type with a zero payload.
        const InterpreterValueType kind = type.GetType();
        if ((kind == TYPE_OBJECT || kind == TYPE_ARRAY) && !type.IsReference() && type.GetPointerLevel() <= 0) {
            new (stored) kelInterpreterValue(type);
            return;
        }
        new (stored) kelInterpreterValue();
        stored->m_Type = type;
    }
    // Makes in `stored`, whose value has ended, what MakeValue makes; when that throws,
    // `stored` is left a void value, so that its variable still holds a value.
    template <class Initial>
    static void RemakeValue(kelInterpreterValue* stored, Initial&& initial)
    {
        try {
            MakeValue(stored, std::forward<Initial>(initial));
        } catch (...) {
            new (stored) kelInterpreterValue();
            throw;
        }
    }
    // Keeps the variables whose values only they held, each with a new void value,
    // in m_Kept after those still kept; releases the others as clearing the list would.
    void KeepVariables()
    {
        // Front to back, as ReleaseVariables releases them. Mostly every value is one
        // that only its variable holds and that owns nothing and nothing refers to,
        // whose end releases nothing: those are made void here, without a call.
        for (VariableList::iterator it = m_Variables.begin(); it != m_Variables.end(); ++it) {
            const kelHandle<kelInterpreterValue>& value = it->m_Value;
            kelInterpreterValue* stored = value.GetPtr();
            if (!stored || value.GetShareCount() != 1 || !value.IsOwner() || stored->m_nMarks != 0 ||
                stored->GetOwnedData() != kelInterpreterValue::OWNS_NOTHING)
                return KeepVariablesFrom(it);
            stored->~kelInterpreterValue();
            new (stored) kelInterpreterValue();
        }
        MoveNodes(m_Kept, m_Kept.begin(), m_Variables);
    }
    // What KeepVariables does from `it` on, for any value.
    __attribute__((noinline)) void KeepVariablesFrom(VariableList::iterator it);
    // Whether ReleaseForReuse would keep every variable through KeepVariables' first
    // pass and release nothing else: the frame holds none of the extras, no elements
    // and few variables, each the only holder of a value that owns nothing and that
    // nothing refers to (so none is an object).
    __attribute__((always_inline)) bool KeepsEveryVariable() const
    {
        if (m_bMayHoldExtras || m_Variables.size() > s_nMaxKept)
            return false;
        for (const kelInterpreterVariable& variable : m_Variables) {
            const kelHandle<kelInterpreterValue>& value = variable.m_Value;
            const kelInterpreterValue* stored = value.GetPtr();
            if (!stored || value.GetShareCount() != 1 || !value.IsOwner() || stored->m_nMarks != 0 ||
                stored->GetOwnedData() != kelInterpreterValue::OWNS_NOTHING)
                return false;
        }
        return true;
    }
    // ReleaseForReuse for a frame of which KeepsEveryVariable holds: the values end
    // without releasing anything, so each is made void in place.
    __attribute__((always_inline)) void ReleaseKeepingEveryVariable(VariableList& spare, std::size_t maxSpare)
    {
        if (!m_Kept.empty() && m_Variables.size() != m_nReattached)
            DropKept(spare, maxSpare);
        m_nReattached = 0;
        for (kelInterpreterVariable& variable : m_Variables)
            new (variable.m_Value.GetPtr()) kelInterpreterValue();
        MoveNodes(m_Kept, m_Kept.begin(), m_Variables);
        m_pCreator = nullptr;
        m_bDestructorsDone = false;
        m_nShape = 0;
    }
    // Hands the kept variables to the front of `spare` while it holds fewer than `maxSpare`.
    void DropKept(VariableList& spare, std::size_t maxSpare);
    // The most variables a released frame keeps for the next push.
    static const std::size_t s_nMaxKept = m_nIndexThreshold;

    bool m_bHidesObject;
    std::string m_strItemName;
    // The name: the item's own, or a lasting one it was given.
    const std::string* m_pItemName;
    std::string m_strUserName;
    // Mutable for the one change a const reader makes: listing store elements as variables.
    mutable VariableList m_Variables;
    BaseObjectList* m_pBaseObjects;
    kelInterpreterValue* m_pThisObject;
    const kelCreatorInterface* m_pCreator;
    mutable VariableIndex* m_pIndex;
    // The elements of a declared array, shared with the item's copies; null otherwise.
    mutable ElementStore* m_pElements;
    // Array elements this item took from the shared budget.
    std::size_t m_nReservedElements;
    kelDestructionQueue* m_pDestructionQueue;
    bool m_bDestructorsDone;
    // Set when the item may hold what a plain frame does not: a class name, a queue,
    // reserved array elements, base objects, "this", an index or elements. Only a
    // release for reuse, which leaves none of them, clears it.
    mutable bool m_bMayHoldExtras = false;
    mutable std::uint64_t m_nShape;
    // The stack state on which the environment pushed this item last as a new frame,
    // and the state that led to (0: none): pushing the same empty frame on the same
    // state gives the same content.
    mutable std::uint64_t m_nStateBelow = 0;
    std::uint64_t m_nStateAsTop = 0;
    // The pair before those, for a frame that is pushed on two states in turn (the
    // frames of methods called on two objects in turn).
    mutable std::uint64_t m_nOtherStateBelow = 0;
    std::uint64_t m_nOtherStateAsTop = 0;
    // The same for the environment's last push of a share of the item while it had a
    // shape of its own, with that shape: pushing it again on the same state with the
    // same shape gives the same content, as such a shape is renewed with every change
    // of the item's variables, base objects and elements and never comes back.
    mutable std::uint64_t m_nShareStateBelow = 0;
    std::uint64_t m_nShareShape = 0;
    std::uint64_t m_nShareStateAsTop = 0;
    // Whether a remembering search went through the item since its last counted
    // change. It stays set through releases and reuse: a kept frame pushed again
    // comes back in the states it had, in which remembered lookups may have passed it.
    mutable bool m_bSearched = false;
    // The variables of a released frame whose values only they held, in their order,
    // each with a void value, kept with their names, shapes and states for the frame's
    // next push: no lookup, listing or count sees them until they are added back.
    VariableList m_Kept;
    // How many variables came back from m_Kept, in order, since the push.
    std::size_t m_nReattached = 0;
    // How many of the first variables, followed by the kept ones, are in order the
    // parameters 1, 2, ... of a call, each aliased by its position. What keeps the
    // variables in their order keeps the count; every other change of the kept ones
    // sets it to 0.
    mutable std::size_t m_nKeptParameters = 0;
};

/// A remembered result of a variable lookup, kept by the node that looks the name
/// up. The value holds while the call stack is in the same state and no item
/// changed. Beyond that, the shapes of the items that the search went through, from
/// the top down to the one that had the name, give the same answer on any stack
/// whose top items have those shapes: the name is then at the same position of the
/// last of them (with items of name shapes only, whatever else changed).
struct kelLookupCache
{
    static const unsigned nMaxShapes = 8;

    // A shape that no item has.
    static const std::uint64_t nNoShape = ~std::uint64_t(0);

    kelInterpreterValue* pValue = nullptr;
    std::uint64_t nStackState = 0;
    std::uint64_t nGeneration = 0;
    // The shape of the top item when the name was found there and the shape is a
    // name shape: then any top item of this shape holds it at `nPosition`. `nNoShape`
    // otherwise.
    std::uint64_t nTopShape = nNoShape;
    // The number of shapes recorded, 0 for none.
    unsigned nShapes = 0;
    // Whether every item recorded has a name shape, so no change elsewhere counts.
    bool bNameShapes = false;
    // The position of the variable in the last item, when that one has a name shape.
    int nPosition = -1;
    std::uint64_t shapes[nMaxShapes] = {};
};

#endif
