// Syntax tree: the statements that choose and repeat: if, while, do, for and switch with its labels.
#include "tree/kelControlNodes.h"

#include <iostream>

#include "kelInterpreterEnvironment.h"
#include "kelInterpreterValue.h"
#include "tree/kelImplException.h"
#include "tree/kelJumpStatus.h"
#include "tree/kelLeafNodes.h"
#include "tree/kelOperatorNodes.h"
#include "tree/kelSlotCode.h"
#include "tree/kelStatementNodes.h"

namespace {

// A condition holds when its value converts to a non-zero integer. Inlined into
// every loop and `if`: the bool of a comparison is read at once.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline bool IsTrue(const kelInterpreterValue& value)
{
    return value.GetInt() != 0;
}

#if defined(__GNUC__)
#define TARVO_IF_INLINE __attribute__((always_inline)) inline
#define TARVO_IF_NOINLINE __attribute__((noinline))
#else
#define TARVO_IF_INLINE inline
#define TARVO_IF_NOINLINE
#endif

// Whether both operands of a comparison are literals or variables (`kelChildKind`s).
TARVO_IF_INLINE bool AreLeafKinds(int leftKind, int rightKind)
{
    static_assert(CHILD_CONSTANT == CHILD_VARIABLE + 1, "the leaf kinds are neighbours");
    return static_cast<unsigned>((leftKind - CHILD_VARIABLE) | (rightKind - CHILD_VARIABLE)) <= 1u;
}

// The int of a literal or a variable operand, read in place, when it is a plain int.
TARVO_IF_INLINE bool ReadPlainIntLeaf(kelInterpreterNode* node, int kind, kelInterpreterEnvironment& env, int& bits)
{
    const kelInterpreterValue* value = kind == CHILD_VARIABLE ? static_cast<kelVariableNode*>(node)->FindVariable(env)
                                                              : &static_cast<kelConstantNode*>(node)->GetValue();
    if (!value || !value->IsPlainInt())
        return false;
    bits = static_cast<int>(value->GetInt());
    return true;
}

// Marks the kind of a condition whose operands were literals or variables when the
// statement was made.
constexpr int g_nLeafOperands = 0x100;

// The comparison kind of a condition, with the mark where its operands are leaves.
int ConditionKindOf(const kelInterpreterNode* condition)
{
    const int kind = ComparisonKindOf(condition);
    if (kind == COMPARISON_NONE)
        return kind;
    const kelForkNode& fork = *static_cast<const kelForkNode*>(condition);
    return AreLeafKinds(fork.GetLeftKind(), fork.GetRightKind()) ? kind | g_nLeafOperands : kind;
}

// ReadIntComparison for a condition of the kind `conditionKind`; with `LeafOperands`
// the usual comparison of two literals or variables is read here without a call,
// the same way. The operands are looked at again, for they may have been replaced
// since the kind was noted.
template <bool LeafOperands>
TARVO_IF_INLINE bool ReadComparison(kelInterpreterNode& condition, int conditionKind, kelInterpreterEnvironment& env,
                                    bool& truth)
{
    const int comparisonKind = conditionKind & ~g_nLeafOperands;
    if (!LeafOperands)
        return ReadIntComparison(&condition, comparisonKind, env, truth);
    const kelForkNode& fork = static_cast<const kelForkNode&>(condition);
    const int leftKind = fork.GetLeftKind();
    const int rightKind = fork.GetRightKind();
    // Other operands, and leaves that held no plain ints, are left to the general reading.
    if (!AreLeafKinds(leftKind, rightKind) || !fork.IsIntTreeLikely())
        return ReadIntComparison(&condition, comparisonKind, env, truth);
    int a;
    int b;
    if (!ReadPlainIntLeaf(fork.GetLeftNode(), leftKind, env, a) ||
        !ReadPlainIntLeaf(fork.GetRightNode(), rightKind, env, b)) {
        fork.NoteIntTreeMissed();
        return ReadIntComparison(&condition, comparisonKind, env, truth);
    }
    bool holds;
    switch (comparisonKind) {
    case COMPARISON_LESS:
        holds = static_cast<kelLessOperatorNode&>(condition).IsOrEqual() ? a <= b : a < b;
        break;
    case COMPARISON_MORE:
        holds = static_cast<kelMoreOperatorNode&>(condition).IsOrEqual() ? a >= b : a > b;
        break;
    case COMPARISON_EQUAL:
        holds = a == b;
        break;
    case COMPARISON_NOT_EQUAL:
        holds = a != b;
        break;
    default:
        return false;
    }
    fork.NoteIntTreeFound();
    truth = holds;
    return true;
}

// Writes the bool through a reference, as assigning it to the reference does.
TARVO_IF_NOINLINE void AssignTruthThrough(kelInterpreterValue& reference, bool truth)
{
    reference = kelInterpreterValue(truth);
}

// Gives `result` the value `kelInterpreterValue(truth)` as assigning it would, an
// int stored in place and then given its kind, without a value made first.
TARVO_IF_INLINE void AssignTruth(kelInterpreterValue& result, bool truth)
{
    if (result.IsReference()) {
        AssignTruthThrough(result, truth);
        return;
    }
    result.AssignInt(truth ? 1 : 0);
    result.GetInterpreterTypeRef().SetType(TYPE_BOOL);
}

// Evaluates a condition as executing it in value mode does, and tells its truth: a
// comparison of operands that read as plain ints gives its bool without executing.
// `result` receives the condition's value where `keepValue` asks for it; false when
// the condition yields nothing.
template <bool LeafOperands>
TARVO_IF_INLINE bool TestCondition(kelInterpreterNode& condition, int conditionKind, kelInterpreterValue& result,
                                   kelInterpreterEnvironment& env, bool keepValue, bool& truth)
{
    if (conditionKind != COMPARISON_NONE && ReadComparison<LeafOperands>(condition, conditionKind, env, truth)) {
        if (keepValue)
            AssignTruth(result, truth);
        return true;
    }
    if (!condition.Execute(EXECUTE_VALUE, result, env))
        return false;
    truth = IsTrue(result);
    return true;
}

// The statement trace of a label that the switch is about to execute.
void TraceLabel(const kelCaseLabelNode& label, const kelInterpreterEnvironment& env)
{
    if (env.IsDebugMode())
        std::cout << "execute node: " << label.GetClassName() << ": " << label.GetInfo() << std::endl;
}

// What a loop does after its body answered false.
enum LoopJump { LOOP_NONE, LOOP_CONTINUE, LOOP_BREAK, LOOP_PASS_ON };

// Takes a pending break or continue, which belong to the loop; anything else
// pending (a return) passes on.
LoopJump TakeLoopJump()
{
    switch (kelJumpStatus::Pending()) {
    case JUMP_NONE:
        return LOOP_NONE;
    case JUMP_CONTINUE:
        kelJumpStatus::Clear();
        return LOOP_CONTINUE;
    case JUMP_BREAK:
        kelJumpStatus::Clear();
        return LOOP_BREAK;
    default:
        return LOOP_PASS_ON;
    }
}

// Runs one pass of a loop body and says what the loop does next; `ok` receives the
// body's answer, made true again by a continue (a continue keeps the loop going as
// the condition said).
TARVO_IF_INLINE LoopJump RunLoopBody(kelInterpreterNode& body, kelInterpreterValue& result, kelInterpreterEnvironment& env,
                                     bool& ok)
{
    try {
        ok = body.Execute(EXECUTE_VALUE, result, env);
        if (ok)
            return LOOP_NONE;
        const LoopJump jump = TakeLoopJump();
        if (jump == LOOP_CONTINUE)
            ok = true;
        return jump;
    } catch (kelContinueException&) {
        return LOOP_CONTINUE;
    } catch (kelBreakException&) {
        return LOOP_BREAK;
    }
}

// Runs a loop as slot code, when it has it and nothing could tell the difference:
// no debug trace and no destructors owed at its first statement. The loop's value
// is then what its last test left, false or the int 0. False, with nothing done,
// otherwise.
TARVO_IF_NOINLINE bool RunsAsSlotLoop(kelInterpreterNode& loop, kelSlotCode*& kept, kelInterpreterValue& result,
                                      kelInterpreterEnvironment& env)
{
    if (result.IsReference() || !kelSlotCode::MayRun(env))
        return false;
    const kelSlotCode* code = kelSlotCode::FindLoop(loop, kept, env);
    if (!code || !code->RunLoop(env))
        return false;
    if (code->EndsWithBool())
        AssignTruth(result, false);
    else
        result = kelInterpreterValue(0);
    return true;
}

// A switch takes a pending break and ends with success; a continue or a return
// passes on to the enclosing loop or call.
bool TakeSwitchJump(const kelJumpStatus::Scope& jumps)
{
    if (kelJumpStatus::Pending() == JUMP_BREAK) {
        kelJumpStatus::Clear();
        return true;
    }
    return jumps.PassOn();
}

} // namespace

// --- kelIfNode ---------------------------------------------------------------

kelIfNode::kelIfNode(kelInterpreterNode* condition, kelInterpreterNode* thenBranch, kelInterpreterNode* elseBranch)
    : kelInterpreterNode("IfNode"), m_pCondition(condition), m_pThenBranch(thenBranch), m_pElseBranch(elseBranch),
      m_nConditionKind(ConditionKindOf(condition))
{
}

kelIfNode::~kelIfNode()
{
    delete m_pCondition;
    delete m_pThenBranch;
    delete m_pElseBranch;
}

bool kelIfNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (m_nConditionKind & g_nLeafOperands)
        return Run<true>(mode, result, env);
    return Run<false>(mode, result, env);
}

template <bool LeafOperands>
TARVO_IF_NOINLINE bool kelIfNode::Run(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    bool truth = false;
    const bool condition = TestCondition<LeafOperands>(*m_pCondition, m_nConditionKind, result, env, true, truth);
    if (condition && truth)
        return m_pThenBranch->Execute(EXECUTE_VALUE, result, env);
    if (m_pElseBranch)
        return m_pElseBranch->Execute(EXECUTE_VALUE, result, env);
    return condition;
}

bool kelIfNode::GenerateCppCode(std::string& out)
{
    std::string condition;
    std::string thenBranch;
    std::string elseBranch;
    if (!m_pCondition->GenerateCppCode(condition) || !m_pThenBranch->GenerateCppCode(thenBranch))
        return false;
    if (m_pElseBranch && !m_pElseBranch->GenerateCppCode(elseBranch))
        return false;
    out += "if( " + condition + " )\n" + thenBranch + ";\n";
    if (m_pElseBranch)
        out += "else\n" + elseBranch + ";\n";
    return true;
}

// --- kelLoopNode -------------------------------------------------------------

kelLoopNode::kelLoopNode(const std::string& className, kelInterpreterNode* condition, kelInterpreterNode* body)
    : kelInterpreterNode(className), m_pCondition(condition), m_pBody(body),
      m_nConditionKind(ConditionKindOf(condition))
{
}

kelLoopNode::~kelLoopNode()
{
    delete m_pCondition;
    delete m_pBody;
}

template <kelLoopNode::LoopShape Shape>
TARVO_IF_INLINE bool kelLoopNode::RunLoop(kelInterpreterNode* step, kelInterpreterValue& result,
                                          kelInterpreterEnvironment& env)
{
    if (m_nConditionKind & g_nLeafOperands)
        return Run<true, Shape>(step, result, env);
    return Run<false, Shape>(step, result, env);
}

template <bool LeafOperands, kelLoopNode::LoopShape Shape>
TARVO_IF_NOINLINE bool kelLoopNode::Run(kelInterpreterNode* step, kelInterpreterValue& result,
                                        kelInterpreterEnvironment& env)
{
    constexpr bool withStep = Shape == LOOP_TEST_BEFORE_WITH_STEP;
    const kelJumpStatus::Scope jumps;
    // The condition's value without a step (the loop's value is its body's), the
    // step's value with one (the loop's value is then its condition's).
    kelInterpreterValue spent;
    kelInterpreterValue& tested = withStep ? result : spent;
    bool truth = false;
    for (;;) {
        if (Shape != LOOP_TEST_AFTER) {
            if (!TestCondition<LeafOperands>(*m_pCondition, m_nConditionKind, tested, env, withStep, truth))
                return false;
            if (!truth)
                return true;
        }
        bool ok = true;
        const LoopJump jump = RunLoopBody(*m_pBody, result, env, ok);
        if (jump == LOOP_BREAK)
            return true;
        if (jump == LOOP_PASS_ON)
            return jumps.PassOn();
        if (withStep && !step->Execute(EXECUTE_VALUE, spent, env))
            return ok;
        if (Shape == LOOP_TEST_AFTER) {
            if (!TestCondition<LeafOperands>(*m_pCondition, m_nConditionKind, tested, env, false, truth))
                return false;
            if (!truth)
                return true;
        }
    }
}

// --- kelWhileNode ------------------------------------------------------------

kelWhileNode::kelWhileNode(kelInterpreterNode* condition, kelInterpreterNode* body)
    : kelLoopNode("WhileNode", condition, body)
{
}

bool kelWhileNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    return RunLoop<LOOP_TEST_BEFORE>(nullptr, result, env);
}

bool kelWhileNode::GenerateCppCode(std::string& out)
{
    std::string condition;
    std::string body;
    if (!m_pCondition->GenerateCppCode(condition) || !m_pBody->GenerateCppCode(body))
        return false;
    out += "while( " + condition + " )\n" + body;
    return true;
}

bool kelWhileNode::Dump(std::ostream& out, const std::string& indent) const
{
    out << indent << "Node=" << GetClassName() << std::endl;
    const std::string childIndent = indent + "  ";
    m_pCondition->Dump(out, childIndent);
    m_pBody->Dump(out, childIndent);
    return true;
}

// --- kelDoNode ---------------------------------------------------------------

kelDoNode::kelDoNode(kelInterpreterNode* condition, kelInterpreterNode* body)
    : kelLoopNode("DoNode", condition, body)
{
}

bool kelDoNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    return RunLoop<LOOP_TEST_AFTER>(nullptr, result, env);
}

bool kelDoNode::GenerateCppCode(std::string& out)
{
    std::string body;
    std::string condition;
    if (!m_pBody->GenerateCppCode(body) || !m_pCondition->GenerateCppCode(condition))
        return false;
    out += "do " + body + "while( " + condition + " );\n";
    return true;
}

// --- kelForNode --------------------------------------------------------------

kelForNode::kelForNode(kelInterpreterNode* init, kelInterpreterNode* condition, kelInterpreterNode* step,
                       kelInterpreterNode* body)
    : kelLoopNode("ForNode", condition, body), m_pInit(init), m_pStep(step)
{
}

kelForNode::~kelForNode()
{
    delete m_pSlotCode;
    delete m_pInit;
    delete m_pStep;
}

bool kelForNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    if (RunsAsSlotLoop(*this, m_pSlotCode, result, env))
        return true;
    if (!m_pInit->Execute(EXECUTE_VALUE, result, env))
        return false;
    return RunLoop<LOOP_TEST_BEFORE_WITH_STEP>(m_pStep, result, env);
}

bool kelForNode::GenerateCppCode(std::string& out)
{
    std::string init;
    std::string condition;
    std::string step;
    std::string body;
    if (!m_pInit->GenerateCppCode(init) || !m_pCondition->GenerateCppCode(condition) ||
        !m_pStep->GenerateCppCode(step) || !m_pBody->GenerateCppCode(body))
        return false;
    out += "for( " + init + "; " + condition + "; " + step + " )\n" + body + ";\n";
    return true;
}

// --- kelSwitchNode -----------------------------------------------------------

kelSwitchNode::kelSwitchNode(kelInterpreterNode* expression, const NodeList& caseLabels)
    : kelInterpreterNode("SwitchNode"), m_pExpression(expression), m_CaseLabels(caseLabels)
{
    // The parser gives labels only; anything else in the list would never be executed.
    m_Labels.reserve(m_CaseLabels.size());
    for (const kelHandle<kelInterpreterNode>& label : m_CaseLabels)
        if (kelCaseLabelNode* caseLabel = dynamic_cast<kelCaseLabelNode*>(label.GetPtr()))
            m_Labels.push_back(caseLabel);
}

kelSwitchNode::~kelSwitchNode()
{
    delete m_pExpression;
}

bool kelSwitchNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    kelInterpreterValue switchValue;
    if (!m_pExpression->Execute(EXECUTE_VALUE, switchValue, env))
        return false;
    const int selector = static_cast<int>(switchValue.GetInt());
    const kelJumpStatus::Scope jumps;
    bool ok = true;
    try {
        bool matched = false;
        kelCaseLabelNode* defaultLabel = nullptr;
        for (std::vector<kelCaseLabelNode*>::const_iterator it = m_Labels.begin(); ok && it != m_Labels.end(); ++it) {
            kelCaseLabelNode* label = *it;
            const int caseValue = label->GetCaseValue(env);
            if (label->IsDefault())
                defaultLabel = label;
            if (matched || caseValue == selector) {
                matched = true;
                TraceLabel(*label, env);
                ok = label->Execute(EXECUTE_VALUE, result, env);
            }
        }
        if (!ok && kelJumpStatus::Pending() != JUMP_NONE)
            return TakeSwitchJump(jumps);
        if (!matched && defaultLabel) {
            TraceLabel(*defaultLabel, env);
            if (!defaultLabel->Execute(EXECUTE_VALUE, result, env) && kelJumpStatus::Pending() != JUMP_NONE)
                return TakeSwitchJump(jumps);
        }
    } catch (kelBreakException&) {
        ok = true;
    }
    return ok;
}

bool kelSwitchNode::GenerateCppCode(std::string&)
{
    return false;
}

bool kelSwitchNode::Dump(std::ostream& out, const std::string& indent) const
{
    out << indent << "Node=" << GetClassName() << std::endl;
    m_pExpression->Dump(out, indent + "  ");
    return true;
}

// --- kelCaseLabelNode --------------------------------------------------------

kelCaseLabelNode::kelCaseLabelNode(kelInterpreterNode* caseExpression, const NodeList& statements)
    : kelInterpreterNode("CaseNode"), m_pCaseExpression(caseExpression), m_Statements(statements)
{
}

kelCaseLabelNode::~kelCaseLabelNode()
{
    delete m_pCaseExpression;
}

bool kelCaseLabelNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    return ExecuteStatementList(m_Statements, result, env);
}

bool kelCaseLabelNode::GenerateCppCode(std::string&)
{
    return false;
}

int kelCaseLabelNode::GetCaseValue(kelInterpreterEnvironment& env)
{
    if (!m_pCaseExpression)
        return -1;
    kelInterpreterValue value;
    m_pCaseExpression->Execute(EXECUTE_VALUE, value, env);
    return static_cast<int>(value.GetInt());
}
