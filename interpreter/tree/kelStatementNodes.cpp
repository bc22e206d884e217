// Syntax tree: blocks and the statements that do nothing or nearly nothing.
#include "tree/kelStatementNodes.h"

#include <iostream>
#include <iterator>
#include <utility>

#include "kelInterpreterEnvironment.h"
#include "kelInterpreterValue.h"
#include "tree/kelClassNodes.h"
#include "tree/kelImplException.h"
#include "tree/kelJumpStatus.h"

namespace {

// The name of a block's item, kept for the process: items refer to it instead of copying it.
const std::string& BlockItemName()
{
    static const std::string* name = new std::string("block");
    return *name;
}

} // namespace

namespace {

#if defined(__GNUC__)
#define TARVO_BLOCK_COLD __attribute__((noinline, cold))
#define TARVO_BLOCK_NOINLINE __attribute__((noinline))
#else
#define TARVO_BLOCK_COLD
#define TARVO_BLOCK_NOINLINE
#endif

// The debug trace of a statement about to run.
TARVO_BLOCK_COLD void TraceStatement(const kelInterpreterNode& statement)
{
    std::cout << "execute node: " << statement.GetClassName() << ": " << statement.GetInfo() << std::endl;
}

// Names `statement`, which yielded nothing, as the one that stopped the run.
TARVO_BLOCK_COLD void NoteStoppedStatement(const kelInterpreterNode& statement, kelInterpreterEnvironment& env)
{
    env.NoteStoppedStatement(statement.GetClassName() + ": " + statement.GetInfo());
}

// The block's value is a plain value, never a reference into storage that may end
// before it is read: a reference that a statement left behind gives a copy of its
// target (assigned directly, sparing the temporary that CopyValue would make), and a
// reference handed in as `result` is dropped, not written through. Inlined where
// the build optimises; elsewhere its temporaries would stay in the frame of every
// block on the native stack.
#if defined(__GNUC__) && defined(__OPTIMIZE__)
__attribute__((always_inline))
#endif
inline void TakeStatementValue(kelInterpreterValue& result, kelInterpreterValue& statementValue)
{
    if (result.IsReference()) {
        kelInterpreterValue spent(std::move(result));
    }
    if (!statementValue.IsReference())
        result = statementValue;
    else if (const kelInterpreterValue* target = statementValue.GetAddress())
        result = *target;
    else
        result = kelInterpreterValue();
}

// TakeStatementValue for the usual values, plain ones of kinds that own nothing
// (void and the numbers): `result` gets a plain copy and, where another statement
// follows, the statement's value is made a fresh void at once. False, changing
// nothing, for other values.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline bool TakePlainStatementValue(kelInterpreterValue& result, kelInterpreterValue& statementValue, bool last)
{
    if (result.GetType() >= TYPE_STRING || statementValue.GetType() >= TYPE_STRING || result.IsReference() ||
        statementValue.IsReference())
        return false;
    result = statementValue;
    // The value owns nothing and is no reference: a plain void is assigned over it.
    if (!last)
        statementValue = kelInterpreterValue();
    return true;
}

// The statement loop, inlined into a block's execution, the usual caller.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline bool RunStatements(const kelBlockNode::NodeList& statements, kelInterpreterValue& result,
                          kelInterpreterEnvironment& env)
{
    // One value serves every statement; before each statement it is made a fresh void
    // again by moving its content out, which also drops a reference without writing
    // through it.
    kelInterpreterValue statementValue;
    // Whether the value is a fresh void already: for the first statement, and for
    // one after a plain value, which TakePlainStatementValue leaves void.
    bool fresh = true;
    const kelBlockNode::NodeList::const_iterator end = statements.end();
    for (kelBlockNode::NodeList::const_iterator it = statements.begin(); it != end; ++it) {
        kelInterpreterNode* statement = it->GetPtr();
        if (env.IsDebugMode())
            TraceStatement(*statement);
        if (!fresh) {
            kelInterpreterValue spent(std::move(statementValue));
        }
        const unsigned stopped = env.GetNoOfStoppedStatements();
        const bool ok = statement->Execute(EXECUTE_VALUE, statementValue, env);
        if (!ok) {
            // A jump leaves the list; the value stays that of the last statement completed.
            if (kelJumpStatus::Pending() != JUMP_NONE)
                return false;
            // The innermost statement that yields nothing is the one to name when the
            // run ends this way; the statements around it fail because of it.
            if (env.GetNoOfStoppedStatements() == stopped)
                NoteStoppedStatement(*statement, env);
        }
        fresh = TakePlainStatementValue(result, statementValue, std::next(it) == end);
        if (!fresh)
            TakeStatementValue(result, statementValue);
        if (env.GetDestructionQueue().HasDeadObjects())
            RunDeadObjectDestructors(env);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

const std::string& BlockItemLastingName()
{
    return BlockItemName();
}

bool ExecuteStatementList(const kelBlockNode::NodeList& statements, kelInterpreterValue& result,
                          kelInterpreterEnvironment& env)
{
    return RunStatements(statements, result, env);
}

namespace {

// Marks the queue's dead objects as being destroyed for the guard's lifetime.
class RunningDeadGuard
{
public:
    explicit RunningDeadGuard(kelDestructionQueue& queue) : m_Queue(queue) { m_Queue.SetRunningDeadObjects(true); }
    ~RunningDeadGuard() { m_Queue.SetRunningDeadObjects(false); }
    RunningDeadGuard(const RunningDeadGuard&) = delete;
    RunningDeadGuard& operator=(const RunningDeadGuard&) = delete;

private:
    kelDestructionQueue& m_Queue;
};

} // namespace

void RunDeadObjectDestructors(kelInterpreterEnvironment& env)
{
    kelDestructionQueue& queue = env.GetDestructionQueue();
    // A destructor's own statements must not start the next one inside it.
    if (queue.IsRunningDeadObjects())
        return;
    const RunningDeadGuard guard(queue);
    while (queue.HasDeadObjects())
        CallItemDestructors(queue.TakeDeadObject(), env);
}

namespace {

// Ends what BeginLastDeferred began, also when a destructor raises an error.
class LastDeferredGuard
{
public:
    explicit LastDeferredGuard(kelDestructionQueue& queue) : m_Queue(queue) {}
    ~LastDeferredGuard() { m_Queue.EndLastDeferred(); }
    LastDeferredGuard(const LastDeferredGuard&) = delete;
    LastDeferredGuard& operator=(const LastDeferredGuard&) = delete;

private:
    kelDestructionQueue& m_Queue;
};

} // namespace

void RunOwedObjectDestructors(kelInterpreterEnvironment& env)
{
    kelDestructionQueue& queue = env.GetDestructionQueue();
    RunDeadObjectDestructors(env);
    for (;;) {
        const kelHandle<kelCallStackItem> item = queue.BeginLastDeferred();
        if (!item.GetPtr())
            break;
        {
            const LastDeferredGuard guard(queue);
            CallItemDestructors(item, env);
        }
        RunDeadObjectDestructors(env);
    }
}

// --- kelBlockNode ------------------------------------------------------------

kelBlockNode::kelBlockNode(const NodeList& statements) : kelInterpreterNode("BlockNode"), m_Statements(statements) {}

kelBlockNode::~kelBlockNode() = default;

bool kelBlockNode::StatementsNeedStackItem() const
{
    for (const kelHandle<kelInterpreterNode>& statement : m_Statements)
        if (statement->NeedStackItem())
            return true;
    return false;
}

bool kelBlockNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    // Each way of running is a function of its own, so that neither pays for the
    // other's frame.
    if (m_nOwnItem == OWN_ITEM_NO)
        return ExecuteWithoutItem(mode, result, env);
    if (m_nOwnItem == OWN_ITEM_YES)
        return ExecuteInOwnItem(mode, result, env);
    return ExecuteUndecided(mode, result, env);
}

TARVO_BLOCK_COLD bool kelBlockNode::ExecuteUndecided(int mode, kelInterpreterValue& result,
                                                     kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    const bool ownItem = StatementsNeedStackItem();
    // A list handed out for change may change at any time: it is asked on every run.
    if (m_nOwnItem == OWN_ITEM_UNDECIDED)
        m_nOwnItem = ownItem ? OWN_ITEM_YES : OWN_ITEM_NO;
    return ownItem ? ExecuteInOwnItem(mode, result, env) : ExecuteWithoutItem(mode, result, env);
}

bool kelBlockNode::ExecuteWithoutItem(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    // Without an item of its own the block has nothing to clean up when a jump leaves it.
    return RunStatements(m_Statements, result, env);
}

namespace {

// Whether the variable's value is a local object, which the block destroys.
inline bool IsLocalObject(const kelInterpreterVariable& variable)
{
    const kelInterpreterValue* value = variable.GetValuePtr();
    return value && value->IsObject() && !value->IsReference();
}

// Whether the top item of the stack holds a local object; inlined where a block ends.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline bool TopHoldsLocalObject(const kelInterpreterEnvironment& env)
{
    const kelInterpreterEnvironment::CallStack& stack = env.GetCallStack();
    const kelCallStackItem* top = stack.empty() ? nullptr : stack.back().GetPtr();
    if (!top)
        return false;
    for (const kelInterpreterVariable& variable : top->GetVariables())
        if (IsLocalObject(variable))
            return true;
    return false;
}

} // namespace

#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void kelBlockNode::LeaveOwnItem(const kelInterpreterValue& result, kelInterpreterEnvironment& env) const
{
    // A block without local objects has no destructors to run: mostly its item is
    // a frame of values that own nothing, popped without a scan of its own.
    if (!env.PopFrameOwningNothing()) {
        if (TopHoldsLocalObject(env))
            DestroyLocalObjectsOnLeaving(result, env);
        env.PopCallStackItem();
    }
    // Locals that only the block's variables shared end with its item.
    if (env.GetDestructionQueue().HasDeadObjects())
        RunDeadObjectDestructors(env);
}

TARVO_BLOCK_NOINLINE void kelBlockNode::DestroyLocalObjectsOnLeaving(const kelInterpreterValue& result,
                                                                     kelInterpreterEnvironment& env) const
{
    // Destructors are script code: a jump that leaves the block waits until they are done.
    if (kelJumpStatus::Pending() != JUMP_NONE) {
        const kelJumpStatus::Suspension jump;
        DestroyLocalObjects(env, &result);
        return;
    }
    DestroyLocalObjects(env, &result);
}

bool kelBlockNode::ExecuteInOwnItem(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    env.PushCallStackItemWithLastingName(BlockItemName(), false);
    bool ok;
    try {
        ok = RunStatements(m_Statements, result, env);
    } catch (kelImplException&) {
        // A jump leaves the block: its objects are destroyed and its item goes; a
        // run-time error keeps both for the report.
        DestroyLocalObjects(env, &result);
        env.PopCallStackItem();
        if (env.GetDestructionQueue().HasDeadObjects())
            RunDeadObjectDestructors(env);
        throw;
    }
    LeaveOwnItem(result, env);
    return ok;
}

void kelBlockNode::DestroyLocalObjects(kelInterpreterEnvironment& env) const
{
    DestroyLocalObjects(env, nullptr);
}

void kelBlockNode::DestroyLocalObjects(kelInterpreterEnvironment& env, const kelInterpreterValue* blockValue) const
{
    // Most blocks hold no object: those are passed over without a share of the item.
    if (!TopHoldsLocalObject(env))
        return;
    // Destructors run script code: the share keeps the item while they run.
    const kelHandle<kelCallStackItem> item = env.GetActCallStackItem();
    if (!item.GetPtr())
        return;
    const kelCallStackItem::VariableList& variables = item->GetVariables();
    for (kelCallStackItem::VariableList::const_reverse_iterator it = variables.rbegin(); it != variables.rend();
         ++it) {
        // The block's result shares the object of a last statement such as `A a;`,
        // but it is no variable that outlives the block.
        if (IsLocalObject(*it))
            DestroyObjectUnlessShared(*it->GetValuePtr(), blockValue, env);
    }
}

bool kelBlockNode::GenerateCppCode(std::string& out)
{
    out = "{\n";
    bool ok = true;
    for (NodeList::const_iterator it = m_Statements.begin(); ok && it != m_Statements.end(); ++it) {
        std::string text;
        ok = (*it)->GenerateCppCode(text);
        out += text;
        out += ";\n";
    }
    out += "}\n";
    return ok;
}

bool kelBlockNode::Dump(std::ostream& out, const std::string& indent) const
{
    out << indent << "Node=" << GetClassName() << std::endl;
    const std::string childIndent = indent + "  ";
    for (const kelHandle<kelInterpreterNode>& statement : m_Statements)
        statement->Dump(out, childIndent);
    out << indent << "Block done." << std::endl;
    // A block's dump answers false; the facade reports this for a program block.
    return false;
}

// --- kelEmptyNode ------------------------------------------------------------

kelEmptyNode::kelEmptyNode() : kelInterpreterNode("EmptyNode") {}

kelEmptyNode::~kelEmptyNode() = default;

bool kelEmptyNode::Execute(int, kelInterpreterValue&, kelInterpreterEnvironment&)
{
    return true;
}

bool kelEmptyNode::GenerateCppCode(std::string& out)
{
    out = ";";
    return true;
}

// --- kelCommentNode ----------------------------------------------------------

kelCommentNode::kelCommentNode(const std::string& text) : kelInterpreterNode("CommentNode"), m_strText(text) {}

kelCommentNode::~kelCommentNode() = default;

bool kelCommentNode::Execute(int, kelInterpreterValue&, kelInterpreterEnvironment&)
{
    return true;
}

bool kelCommentNode::GenerateCppCode(std::string& out)
{
    out = m_strText;
    return true;
}

// --- kelTypedefNode ----------------------------------------------------------

kelTypedefNode::kelTypedefNode(const kelInterpreterType& type, const std::string& alias,
                               kelInterpreterNode* classDeclaration)
    : kelInterpreterNode("TypedefNode"), m_Type(type), m_strAlias(alias), m_pClassDeclaration(classDeclaration)
{
}

kelTypedefNode::~kelTypedefNode()
{
    delete m_pClassDeclaration;
}

bool kelTypedefNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (m_pClassDeclaration)
        return m_pClassDeclaration->Execute(mode, result, env);
    return true;
}

bool kelTypedefNode::GenerateCppCode(std::string& out)
{
    out += "typedef ";
    if (m_pClassDeclaration) {
        std::string declaration;
        m_pClassDeclaration->GenerateCppCode(declaration);
        out += declaration;
    } else {
        out += m_Type.GetTypeString();
    }
    out += " ";
    out += m_strAlias;
    out += ";\n";
    // The typedef's text is written, but the enclosing block's translation ends after it.
    return false;
}
