// Runtime: the environment a syntax tree executes against: call stack, function
// and class tables, the last run-time error and the debug and silent modes.
#ifndef TARVO_KELINTERPRETERENVIRONMENT_H
#define TARVO_KELINTERPRETERENVIRONMENT_H

#include <cstddef>
#include <cstdint>
#include <list>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dllexport.h"
#include "kelInterpreterEnvironmentInterface.h"
#include "kelCallStackItem.h"
#include "kelDestructionQueue.h"
#include "kelHandle.h"
#include "kelInterpreterValue.h"

class kelClassDeclarationNode;
class kelFunctionDeclarationNode;
class NativeFcnWrapperBase;

/// The functions known to an environment, sorted by name in ascending byte order
/// with overloads in the order they were added, so that every lookup by name is a
/// binary search for the range of equal names. A script declaration entered here
/// knows the tables it is in and leaves them when it is destroyed; a table that is
/// cleared, copied or destroyed keeps those links right, so no entry outlives its
/// declaration and no declaration reaches into a dead table.
class TARVO_API kelFunctionTable
{
public:
    typedef std::vector<kelHandle<kelFunctionDeclarationNode>> Entries;
    typedef Entries::const_iterator const_iterator;
    typedef std::pair<const_iterator, const_iterator> Range;

    /// An empty table.
    kelFunctionTable();
    /// Shares the other's entries; their script declarations then know both tables.
    kelFunctionTable(const kelFunctionTable& other);
    /// Drops the own entries, then shares the other's.
    kelFunctionTable& operator=(const kelFunctionTable& other);
    /// Drops every entry; the declarations no longer refer to this table.
    ~kelFunctionTable();

    /// The entries in table order.
    const_iterator begin() const { return m_Entries.begin(); }
    const_iterator end() const { return m_Entries.end(); }
    /// The number of entries.
    std::size_t size() const { return m_Entries.size(); }
    bool empty() const { return m_Entries.empty(); }

    /// The entries named `name`, in the order they were added.
    Range EqualRange(const std::string& name) const;
    /// Inserts after the last entry of the same name.
    void Insert(const kelHandle<kelFunctionDeclarationNode>& function);
    /// Removes every entry holding `function`; true.
    bool Remove(const kelFunctionDeclarationNode* function);
    /// Removes every entry (owning entries delete their declarations).
    void clear();
    /// A number that changes with every change of the table and that no other table
    /// ever has: what a caller found in the table holds while the number is the same.
    std::uint64_t GetVersion() const { return m_nVersion; }

private:
    void Link(const kelFunctionDeclarationNode* function);
    void Unlink(const kelFunctionDeclarationNode* function);
    // Removes the entries of `function` without touching the declaration's links.
    void Erase(const kelFunctionDeclarationNode* function);

    friend class kelInterpreterFunctionDeclarationNode;

    Entries m_Entries;
    std::uint64_t m_nVersion;
};

/// A new number from the one sequence of table versions, never answered before.
TARVO_API std::uint64_t NewTableVersion();

/// Whether a candidate's overload key (`candidate`) matches a requested one: the
/// keys list the same number of types and each pair matches by `CompareManglingTypes`.
TARVO_API bool CompareManglingNames(const std::string& candidate, const std::string& requested);
/// Takes the next "%"-led type off `key` into `token`, without its const mark;
/// false when `key` is empty or does not start with "%".
TARVO_API bool ExtractNextManglingType(std::string& key, std::string& token);
/// Whether two type tokens match; one trailing "&" on either side does not count.
TARVO_API bool CompareManglingTypes(const std::string& first, const std::string& second);

/// The run-time state of script execution. Lookups search every call-stack item
/// from the top down; run-time errors are recorded here and reported by
/// `ProcessError`, which always throws `kelRuntimeException`. Extension modules
/// see it only as the interface through which they register native functions.
class TARVO_API kelInterpreterEnvironment : public kelInterpreterEnvironmentInterface
{
public:
    typedef std::list<kelHandle<kelCallStackItem>> CallStack;
    typedef kelFunctionTable FunctionTable;
    typedef std::list<kelHandle<kelClassDeclarationNode>> ClassTable;

    kelInterpreterEnvironment();
    /// Member-wise: both environments then share the same items and declarations.
    kelInterpreterEnvironment(const kelInterpreterEnvironment& other);
    kelInterpreterEnvironment& operator=(const kelInterpreterEnvironment& other);
    ~kelInterpreterEnvironment();

    // Call stack; the back of the list is the top.
    /// Pushes a new item owned by the stack. Frames that only the stack held are
    /// kept when they are popped and pushed again as new items, so calls allocate
    /// nothing once a run is under way.
    bool PushCallStackItem(const std::string& itemName, bool hidesObject);
    /// The same for a name that lives as long as the process (as call sites keep
    /// the names of their frames): a kept frame takes it without a copy.
    bool PushCallStackItemWithLastingName(const std::string& lastingName, bool hidesObject);
    /// Pushes a share of an existing item (an object while it is accessed).
    bool PushCallStackItem(kelHandle<kelCallStackItem> item);
    /// Removes the top item; false when the stack is empty.
    bool PopCallStackItem();
    /// Removes the top item as `PopCallStackItem` does when it is a frame that this
    /// environment pushed by name, that only the stack holds and whose variables hold
    /// values that own nothing (so no object); false, changing nothing, otherwise.
    /// What a block that leaves its own item tries before it looks for local objects.
    bool PopFrameOwningNothing();
    /// The top item, or an empty handle.
    kelHandle<kelCallStackItem> GetActCallStackItem() const;
    /// The item below the top, or an empty handle when there are fewer than two.
    kelHandle<kelCallStackItem> GetActCallStackItemMinusOne() const;
    int GetCallStackSize() const { return static_cast<int>(m_CallStack.size()); }
    const CallStack& GetCallStack() const { return m_CallStack; }

    /// The first variable named or aliased `name`, searching every item from the top.
    kelHandle<kelInterpreterValue> GetValueForVariable(const std::string& name) const;
    /// The same search without taking a share of the value (null when none).
    kelInterpreterValue* FindValueForVariable(const std::string& name) const;
    /// The same search, answered from `cache` when the call stack and its items are
    /// as they were when the cache was filled, or when the items it passed over and
    /// the one it found the name in have the shapes they had then.
    kelInterpreterValue* FindValueForVariable(const std::string& name, kelLookupCache& cache) const
    {
        if (cache.nStackState == m_nStackState && cache.pValue &&
            cache.nGeneration == kelCallStackItem::GetSearchedChangeGeneration())
            return cache.pValue;
        return FindAtTopAndRemember(name, cache);
    }
    /// The value `cache` remembers while the call stack and its items are as they
    /// were when it was filled; null otherwise, without searching.
    kelInterpreterValue* FindRememberedValue(const kelLookupCache& cache) const
    {
        if (cache.nStackState == m_nStackState && cache.nGeneration == kelCallStackItem::GetSearchedChangeGeneration())
            return cache.pValue;
        return nullptr;
    }
    /// Adds a variable to the top item; false when the stack is empty or the name exists there.
    bool AddNewVariable(const std::string& name, kelHandle<kelInterpreterValue> value);
    /// Adds a variable with `aliasName` to the top item, as `AddNewVariable` does, whose
    /// value is made from `value`, is a new value of `type` or a copy of `copied`, in
    /// storage that popped frames left where there is some: the new value, or null,
    /// adding nothing, when the stack is empty or the name exists there. What a call
    /// binds its parameters with.
    kelInterpreterValue* AddNewFrameVariable(const std::string& name, kelInterpreterValue&& value,
                                             const std::string& aliasName);
    kelInterpreterValue* AddNewFrameVariable(const std::string& name, const kelInterpreterType& type,
                                             const std::string& aliasName);
    kelInterpreterValue* AddNewFrameVariable(const std::string& name, const kelInterpreterValue& copied,
                                             const std::string& aliasName);
    /// The same as the copying `AddNewFrameVariable`, inline for what calls mostly do:
    /// bind a value that owns nothing (a number) in a frame that takes back the
    /// variable it kept for the parameter.
    __attribute__((always_inline)) kelInterpreterValue* AddNewFrameCopy(const std::string& name,
                                                                        const kelInterpreterValue& copied,
                                                                        const std::string& aliasName)
    {
        if (kelInterpreterValue* bound = ReattachFrameCopy(name, copied, aliasName))
            return bound;
        return AddNewFrameCopyInGeneral(name, copied, aliasName);
    }

    /// What the copying `AddNewFrameVariable` does for the first parameters of a call
    /// that binds `count`, named and aliased by their positions, in the frame just
    /// pushed for it, in one step, when it is a private frame without variables that
    /// kept those of at least `count` parameters of an earlier call. `parameter(index)`
    /// tells, for the parameters in order, whether the one at `index` takes a copy of a
    /// number: it gives the parameter's declaration, which has `GetName()` and
    /// `GetType()`, and the number, or a null declaration when it does not. Answers how
    /// many parameters were bound, from the first on: the next one, if any, is bound in
    /// the general way.
    template <class Parameter>
    __attribute__((always_inline)) std::size_t BindKeptParameters(std::size_t count, Parameter&& parameter)
    {
        if (!IsTopPrivateFrame())
            return 0;
        kelCallStackItem* top = m_CallStack.back().GetPtr();
        if (!top || top->m_nKeptParameters < count || top->m_Kept.size() < count || top->m_nShape != 0 ||
            !top->m_Variables.empty())
            return 0;
        kelCallStackItem::VariableList::iterator it = top->m_Kept.begin();
        std::uint64_t shape = 0;
        std::uint64_t state = m_nStackState;
        std::size_t index = 0;
        for (; index < count; ++index, ++it) {
            const auto given = parameter(index);
            if (!given.first)
                break;
            // The kept parameter at this position comes back as it did the last time,
            // in the name shape it made then, when it has the name.
            kelInterpreterVariable& variable = *it;
            if (!kelCallStackItem::RefillKeptParameter(variable, shape, given.first->GetName(), *given.second,
                                                       given.first->GetType().IsConst()))
                break;
            shape = variable.m_nShapeAfter;
            // A call repeated on the same stack leads to the states it led to before.
            state = variable.m_nStateBefore == state ? variable.m_nStateAfter : StateAfterAddingKept(variable, state);
        }
        if (index != 0) {
            kelCallStackItem::MoveFirstNodes(top->m_Variables, top->m_Kept, it, index);
            top->m_nReattached = index;
            top->m_nShape = shape;
            m_nStackState = state;
        }
        return index;
    }
    /// Notes that the `count` variables of the top item are the parameters of a call
    /// in order, each aliased by its position, when it holds that many.
    void NoteBoundParameters(std::size_t count)
    {
        kelCallStackItem* top = m_CallStack.empty() ? nullptr : m_CallStack.back().GetPtr();
        if (top && top->m_Variables.size() == count && top->m_nKeptParameters < count)
            top->m_nKeptParameters = count;
    }

    /// The nearest object item that is not hidden, after passing over `skip` items from the top.
    kelHandle<kelCallStackItem> GetLatestVisibleObjectOnStack(int skip) const;
    /// The class in whose scope the code on top of the stack runs, or "".
    std::string GetLatestClassScopeForLatestObject() const;
    /// The same class name, as a view of an item's name that holds while the stack is unchanged.
    std::string_view FindLatestClassScope() const;

    void SetDebugMode(bool on) { m_bDebugMode = on; }
    bool IsDebugMode() const { return m_bDebugMode; }
    /// When set, the error report prints nothing (it still throws).
    void SetSilentMode(bool on) { m_bSilentMode = on; }
    bool IsSilentMode() const { return m_bSilentMode; }

    /// One line per item from the top: tab, position and address, blank, item info.
    std::string GetInfoString() const;
    /// Writes "Callstack:", the item lines and "done." to standard output.
    void Dump() const;

    // Run-time errors.
    void SetError(int code, const std::string& message);
    int GetLastErrorCode() const { return m_nLastErrorCode; }
    std::string GetLastErrorMsg() const { return m_strLastErrorMsg; }
    /// Reports the last error with the call stack (unless silent) and throws
    /// `kelRuntimeException` carrying its message.
    [[noreturn]] void ProcessError();
    /// `SetError` followed by `ProcessError`: the one way nodes raise an error.
    [[noreturn]] void RaiseError(int code, const std::string& message);

    // Statements that yield nothing stop their statement list without an error; the
    // innermost one is kept so that a run that ends this way can say where it stopped.
    /// How many statements have been noted so far.
    unsigned GetNoOfStoppedStatements() const { return m_nStoppedStatements; }
    /// Notes the statement, described by its class-name text and info, that stopped its list.
    void NoteStoppedStatement(const std::string& description);
    /// The description of the statement noted last; empty when none was noted.
    const std::string& GetStoppedStatement() const { return m_strStoppedStatement; }
    /// Forgets the noted statement (the count goes on).
    void ClearStoppedStatement() { m_strStoppedStatement.clear(); }

    // Function table.
    /// The number of functions named `name` (its overloads).
    int GetNoOfFunctions(const std::string& name) const;
    /// The earliest added function named `name`, or an empty handle.
    kelHandle<kelFunctionDeclarationNode> GetFunction(const std::string& name) const;
    /// The first function named `name`, in table order, whose overload key matches
    /// `key` (`CompareManglingNames`), or an empty handle.
    kelHandle<kelFunctionDeclarationNode> GetFunctionForManglingName(const std::string& name,
                                                                     const std::string& key) const;
    /// Enters a function after the other overloads of its name; false, adding
    /// nothing, when an overload with a matching key is already there.
    bool AddFunction(kelHandle<kelFunctionDeclarationNode> function);
    /// Removes every entry holding the same declaration as `function`; true.
    bool RemoveFunction(kelHandle<kelFunctionDeclarationNode> function);
    /// Empties the function table.
    void RemoveAllFunctions();
    /// One line per entry in table order: name, " args=", overload key.
    void DumpAllFunctions(std::ostream& out) const;
    /// Enters the function that the wrapper's prototype declares, as a native
    /// declaration that the table owns; the wrapper belongs to the environment
    /// from this call on. False, deleting the wrapper at once, for a null wrapper,
    /// a prototype that declares no function, or an overload already there.
    /// Defined by the facade, which parses the prototype.
    bool AddNativeFunction(NativeFcnWrapperBase* function) override;

    // Class table.
    /// The first class named `name`, or an empty handle.
    kelHandle<kelClassDeclarationNode> GetClass(const std::string& name) const;
    /// Appends a class, also when one of the same name exists; true.
    bool AddClass(kelHandle<kelClassDeclarationNode> classDecl);
    /// Removes every entry holding the same declaration as `classDecl`; true.
    bool RemoveClass(kelHandle<kelClassDeclarationNode> classDecl);
    /// Empties the class table.
    void RemoveAllClasses();

    // Types.
    /// The type a type word names: a built-in type word, a registered class, or a
    /// template parameter of the object in whose scope the code runs, searched from
    /// `depth` items below the top; otherwise the unknown type.
    kelInterpreterType ResolveTypeFromString(const std::string& word, int depth) const;
    /// Replaces a template placeholder by the type its parameter stands for, keeping
    /// the placeholder's pointer level, reference and const flags; false, leaving
    /// `type` unchanged, for any other type.
    bool CheckForTemplateType(kelInterpreterType& type) const;

    const FunctionTable& GetFunctionTable() const { return m_FunctionTable; }
    const ClassTable& GetClassTable() const { return m_ClassTable; }
    /// A number that changes with every change of the class table, as `kelFunctionTable::GetVersion`.
    std::uint64_t GetClassTableVersion() const { return m_nClassTableVersion; }

    /// The local objects whose destructors wait for the end of their last share.
    kelDestructionQueue& GetDestructionQueue() { return m_DestructionQueue; }

    // Declarations: the binding that `AddNewFrameCopy` makes inline, without its
    // call for the other cases.
    /// What `AddNewFrameCopy` binds where a frame takes back the variable it kept for
    /// the name; null, changing nothing, in every other case (`AddNewFrameCopy` binds then).
    __attribute__((always_inline)) kelInterpreterValue* ReattachNewFrameCopy(const std::string& name,
                                                                             const kelInterpreterValue& copied,
                                                                             const std::string& aliasName)
    {
        return ReattachFrameCopy(name, copied, aliasName);
    }

private:
    // What a push saves for its pop: the state before it and whether the item is a
    // frame that the push made.
    struct SavedState
    {
        std::uint64_t nState;
        bool bOwnFrame;
    };

    // Frames, variables and list nodes that the call stack no longer uses, kept for
    // reuse. A copy of an environment starts with none: kept storage belongs to the
    // one environment that made it.
    struct FramePool
    {
        FramePool() = default;
        FramePool(const FramePool&) {}
        FramePool& operator=(const FramePool&) { return *this; }

        // Nodes whose item only they hold, released and ready to be a new frame.
        CallStack frames;
        // Nodes that hold a share of `none`, for items pushed by handle.
        CallStack nodes;
        // Variables whose void values only they hold.
        kelCallStackItem::VariableList variables;
        kelHandle<kelCallStackItem> none;
    };

    void PushNode(CallStack& from, bool ownFrame);
    // The state after pushing `frame`, a new frame, on the present state.
    std::uint64_t StateAfterPushing(kelCallStackItem& frame);
    // The same when the frame was not pushed last on the present state.
    std::uint64_t StateAfterPushingAgain(kelCallStackItem& frame);
    // The state after pushing a share of `item` on the present state.
    std::uint64_t StateAfterPushingShare(kelCallStackItem& item);
    // The state after adding the last variable of `top`, the private top frame.
    std::uint64_t StateAfterAdding(kelCallStackItem& top);
    // The same for `added`, a variable kept by the private top frame, added back to it
    // in a name shape on `state`.
    __attribute__((noinline)) static std::uint64_t StateAfterAddingKept(kelInterpreterVariable& added,
                                                                        std::uint64_t state);
    // The remembered lookup when the call stack is not in the state remembered: kept
    // small for its common case, the name in a top item of the shape remembered.
    kelInterpreterValue* FindAtTopAndRemember(const std::string& name, kelLookupCache& cache) const;
    kelInterpreterValue* FindAndRemember(const std::string& name, kelLookupCache& cache) const;
    // What the copying AddNewFrameVariable does in the case that calls and blocks
    // repeat: a value that owns nothing, in a private top frame that takes back the
    // variable it kept for the names. Null, changing nothing, in any other case.
    __attribute__((always_inline)) kelInterpreterValue* ReattachFrameCopy(const std::string& name,
                                                                          const kelInterpreterValue& copied,
                                                                          const std::string& aliasName)
    {
        // Every item on the stack has the state saved by its push.
        if (!IsTopPrivateFrame())
            return nullptr;
        // A frame pushed by name is one that the stack's handle made and holds.
        kelCallStackItem* top = m_CallStack.back().GetPtr();
        kelInterpreterValue* bound = top->ReattachCopy(name, copied, aliasName);
        if (bound) {
            // A call repeated on the same stack leads to the state it led to before.
            const kelInterpreterVariable& added = top->m_Variables.back();
            m_nStackState = added.m_nStateBefore == m_nStackState ? added.m_nStateAfter : StateAfterAdding(*top);
        }
        return bound;
    }
    // The copying AddNewFrameVariable in every other case.
    kelInterpreterValue* AddNewFrameCopyInGeneral(const std::string& name, const kelInterpreterValue& copied,
                                                  const std::string& aliasName);
    kelInterpreterValue* SearchAndRemember(const std::string& name, kelLookupCache& cache,
                                           std::uint64_t generation) const;
    kelCallStackItem* TopItemForNewVariable(const std::string& name) const;
    // A frame that this environment pushed by name and that only its stack holds is on
    // top of this one stack and part of no other stack state: what it gains changes only
    // what lookups find in the present state.
    bool IsTopPrivateFrame() const
    {
        return !m_SavedStackStates.empty() && m_SavedStackStates.back().bOwnFrame &&
               m_CallStack.back().GetShareCount() == 1;
    }
    template <class Initial>
    kelInterpreterValue* AddNewFrameValue(const std::string& name, Initial&& initial, const std::string& aliasName);

    CallStack m_CallStack;
    // The state of the call stack: a push gives it a new, never used number and a
    // pop restores the number it had before, so one number stands for one content.
    std::uint64_t m_nStackState;
    std::vector<SavedState> m_SavedStackStates;
    FunctionTable m_FunctionTable;
    ClassTable m_ClassTable;
    std::uint64_t m_nClassTableVersion;
    int m_nLastErrorCode;
    std::string m_strLastErrorMsg;
    bool m_bDebugMode;
    bool m_bSilentMode;
    kelDestructionQueue m_DestructionQueue;
    unsigned m_nStoppedStatements = 0;
    std::string m_strStoppedStatement;
    FramePool m_Pool;
};

#endif
