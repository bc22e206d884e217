// Syntax tree: the leaves of expressions: literal constants, named variables,
// `this`, parenthesised expressions and `sizeof`.
#include "tree/kelLeafNodes.h"

#include <cstdio>
#include <cstdlib>

#include "kelCallStackItem.h"
#include "kelInterpreterEnvironment.h"
#include "runtime/kelRuntimeError.h"
#include "tree/kelOperatorNodes.h"

namespace {

// Appends one character of a C++ string or char literal. Control characters get
// their C escape or a three-digit octal escape, which cannot run into a following
// digit; bytes above 127 are escaped only where asked, because in a string they are
// usually part of a multi-byte character that must stay intact.
void AppendEscaped(std::string& out, char character, char quote, bool escapeHighBytes)
{
    const unsigned char byte = static_cast<unsigned char>(character);
    switch (character) {
    case '\n': out += "\\n"; return;
    case '\t': out += "\\t"; return;
    case '\r': out += "\\r"; return;
    case '\\': out += "\\\\"; return;
    default: break;
    }
    if (character == quote) {
        out += '\\';
        out += character;
    } else if (byte < 0x20 || byte == 0x7f || (escapeHighBytes && byte >= 0x80)) {
        char octal[8];
        std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(byte));
        out += octal;
    } else {
        out += character;
    }
}

// The shortest of the 15- to 17-digit forms that reads back as the same double,
// marked as floating so that C++ does not take it for an int.
std::string DoubleLiteral(double number)
{
    char text[40];
    for (int precision = 15; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, number);
        if (std::strtod(text, nullptr) == number)
            break;
    }
    std::string literal(text);
    if (literal.find_first_of(".e") == std::string::npos && literal.find("inf") == std::string::npos &&
        literal.find("nan") == std::string::npos)
        literal += ".0";
    return literal;
}

#if defined(__GNUC__)
#define TARVO_COLD __attribute__((noinline, cold))
#else
#define TARVO_COLD
#endif

// What a reference that reaches nothing gives.
TARVO_COLD void AssignVoid(kelInterpreterValue& result)
{
    result = kelInterpreterValue();
}

// Gives `result` a copy of the stored value `value`, as `CopyValue` does, without
// the intermediate copy: a variable read then costs one copy of its payload.
inline void AssignCopy(kelInterpreterValue& result, kelInterpreterValue& value)
{
    const kelInterpreterValue* source = value.GetAddress();
    if (source)
        result = *source;
    else
        AssignVoid(result);
}

// A name that no call-stack item holds, used as an expression: it yields the
// function of that name (the earliest defined overload), and raises 5001 when
// there is none. There is no stored value to refer to, so every mode receives a
// value. Out of line, like the error below, to keep the read of a variable lean.
TARVO_COLD bool ExecuteFunctionName(const std::string& name, kelInterpreterValue& result,
                                    kelInterpreterEnvironment& env)
{
    kelHandle<kelFunctionDeclarationNode> function = env.GetFunction(name);
    if (!function.GetPtr())
        env.RaiseError(RTE_VARIABLE_NOT_FOUND, kelRuntimeErrors::VariableNotFound(name));
    result = kelInterpreterValue(function);
    return true;
}


} // namespace

kelConstantNode::kelConstantNode(const kelInterpreterValue& value) : kelInterpreterNode("ConstantNode"), m_Value(value)
{
}

kelConstantNode::~kelConstantNode() = default;

bool kelConstantNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    AssignCopy(result, m_Value);
    return true;
}

bool kelConstantNode::GenerateCppCode(std::string& out)
{
    if (m_Value.IsReference() || m_Value.IsPointer())
        return false;
    switch (m_Value.GetType()) {
    case TYPE_BOOL:
        out += m_Value.GetBool() ? "true" : "false";
        return true;
    case TYPE_INT: {
        char text[16];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(m_Value.GetInt()));
        out += text;
        return true;
    }
    case TYPE_DOUBLE:
        out += DoubleLiteral(m_Value.GetDouble());
        return true;
    case TYPE_CHAR:
        out += '\'';
        AppendEscaped(out, m_Value.GetChar(), '\'', true);
        out += '\'';
        return true;
    case TYPE_STRING: {
        const std::string text = m_Value.GetString();
        out += '"';
        for (char character : text)
            AppendEscaped(out, character, '"', false);
        out += '"';
        return true;
    }
    default:
        return false;
    }
}

bool kelConstantNode::Dump(std::ostream& out, const std::string& indent) const
{
    out << indent << "Node=" << GetClassName() << " " << m_Value.GetInfoString() << std::endl;
    return true;
}

kelVariableNode::kelVariableNode(const std::string& name) : kelInterpreterNode("VariableNode"), m_strName(name)
{
}

kelVariableNode::~kelVariableNode() = default;

std::string kelVariableNode::GetInfo() const
{
    return m_strName;
}

bool kelVariableNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    kelInterpreterValue* value = env.FindValueForVariable(m_strName, m_Lookup);
    if (!value)
        return ExecuteFunctionName(m_strName, result, env);

    // A reference variable or parameter whose target has died reaches nothing.
    if (value->IsDanglingReference())
        RaiseDanglingReference(env);
    // A const variable is offered as an l-value only where one is required.
    if (mode == EXECUTE_LVALUE || (mode == EXECUTE_LVALUE_IF_POSSIBLE && !value->IsConst()))
        result.SetRef(value, value->GetInterpreterTypeRef());
    else
        AssignCopy(result, *value);
    return true;
}

void kelVariableNode::RaiseDanglingReference(kelInterpreterEnvironment& env) const
{
    env.RaiseError(RTE_DANGLING_REFERENCE, kelRuntimeErrors::DanglingReference(m_strName));
}

bool kelVariableNode::GenerateCppCode(std::string& out)
{
    out += m_strName;
    return true;
}

bool kelVariableNode::Dump(std::ostream& out, const std::string& indent) const
{
    out << indent << "Node=" << GetClassName() << " " << m_strName << std::endl;
    return true;
}

kelThisNode::kelThisNode() : kelInterpreterNode("ThisNode")
{
}

kelThisNode::~kelThisNode() = default;

bool kelThisNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    kelHandle<kelCallStackItem> item = env.GetLatestVisibleObjectOnStack(0);
    if (!item.GetPtr())
        env.RaiseError(RTE_NO_THIS, kelRuntimeErrors::NoObjectForThis());
    kelHandle<kelInterpreterValue> self = item->GetThis();
    if (!self.GetPtr())
        env.RaiseError(RTE_NO_THIS, kelRuntimeErrors::NoThisForObject());
    result = *self;
    return true;
}

kelParenthisNode::kelParenthisNode(kelInterpreterNode* inner)
    : kelInterpreterNode("ParenthisNode"), m_pInner(inner), m_nInnerKind(kelForkNode::KindOfChild(inner))
{
}

kelParenthisNode::~kelParenthisNode()
{
    delete m_pInner;
}

bool kelParenthisNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    return m_pInner && m_pInner->Execute(mode, result, env);
}

bool kelParenthisNode::GenerateCppCode(std::string& out)
{
    std::string inner;
    if (!m_pInner || !m_pInner->GenerateCppCode(inner))
        return false;
    out += '(';
    out += inner;
    out += ')';
    return true;
}

bool kelParenthisNode::Dump(std::ostream& out, const std::string& indent) const
{
    out << indent << "Node=" << GetClassName() << std::endl;
    if (m_pInner)
        m_pInner->Dump(out, indent + "  ");
    return true;
}

kelSizeofNode::kelSizeofNode(kelInterpreterNode* operand) : kelInterpreterNode("SizeofNode"), m_pOperand(operand)
{
}

kelSizeofNode::~kelSizeofNode()
{
    delete m_pOperand;
}

bool kelSizeofNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    if (!m_pOperand)
        return false;
    kelInterpreterValue value;
    if (!m_pOperand->Execute(EXECUTE_VALUE, value, env))
        return false;
    result = kelInterpreterValue(value.GetSizeofValue());
    return true;
}

bool kelSizeofNode::GenerateCppCode(std::string&)
{
    return false;
}
