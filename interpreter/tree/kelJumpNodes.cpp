// Syntax tree: the jump statements return, break and continue.
#include "tree/kelJumpNodes.h"

#include "kelInterpreterValue.h"
#include "tree/kelImplException.h"
#include "tree/kelJumpStatus.h"
#include "tree/kelLeafNodes.h"
#include "tree/kelOperatorNodes.h"

// --- kelReturnNode -----------------------------------------------------------

kelReturnNode::kelReturnNode(kelInterpreterNode* expression)
    : kelInterpreterNode("ReturnNode"), m_pExpression(expression),
      m_bVariableExpression(kelForkNode::KindOfChild(expression) == CHILD_VARIABLE)
{
}

kelReturnNode::~kelReturnNode()
{
    delete m_pExpression;
}

bool kelReturnNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    if (kelJumpStatus::IsTaken()) {
        // A variable's stored value is copied as the variable's execution copies it.
        if (m_bVariableExpression) {
            if (const kelInterpreterValue* value = static_cast<kelVariableNode*>(m_pExpression)->FindStoredValue(env)) {
                result = *value;
                kelJumpStatus::SetReturn(result);
                return false;
            }
        }
        if (m_pExpression && m_pExpression->Execute(EXECUTE_VALUE, result, env)) {
            kelJumpStatus::SetReturn(result);
        } else {
            kelInterpreterValue none;
            kelJumpStatus::SetReturn(none);
        }
        return false;
    }
    if (m_pExpression && m_pExpression->Execute(EXECUTE_VALUE, result, env))
        throw kelReturnException(result);
    throw kelReturnException(kelInterpreterValue());
}

bool kelReturnNode::GenerateCppCode(std::string& out)
{
    out += "return";
    std::string expression;
    if (m_pExpression && m_pExpression->GenerateCppCode(expression)) {
        out += " ";
        out += expression;
    }
    out += ";\n";
    return true;
}

// --- kelBreakNode / kelContinueNode ------------------------------------------

namespace {

// A loop jump: inside the interpreter's own loops and switches it travels as the pending
// status `jump`; where a host runs the node outside such a construct it is thrown.
template <class Exception>
bool TakeLoopJump(int mode, kelInterpreterEnvironment& env, kelJumpKind jump)
{
    if (!RejectLValueMode(mode, env))
        return false;
    if (kelJumpStatus::IsTaken()) {
        kelJumpStatus::Set(jump);
        return false;
    }
    throw Exception();
}

} // namespace

kelBreakNode::kelBreakNode() : kelInterpreterNode("BreakNode") {}

kelBreakNode::~kelBreakNode() = default;

bool kelBreakNode::Execute(int mode, kelInterpreterValue&, kelInterpreterEnvironment& env)
{
    return TakeLoopJump<kelBreakException>(mode, env, JUMP_BREAK);
}

bool kelBreakNode::GenerateCppCode(std::string& out)
{
    out += "break;";
    return true;
}

kelContinueNode::kelContinueNode() : kelInterpreterNode("ContinueNode") {}

kelContinueNode::~kelContinueNode() = default;

bool kelContinueNode::Execute(int mode, kelInterpreterValue&, kelInterpreterEnvironment& env)
{
    return TakeLoopJump<kelContinueException>(mode, env, JUMP_CONTINUE);
}

bool kelContinueNode::GenerateCppCode(std::string& out)
{
    out += "continue;";
    return true;
}
