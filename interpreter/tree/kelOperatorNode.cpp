// Syntax tree: the operator nodes: the two-child fork, the operator base with its
// text and precedence level, and the value operators.
#include "tree/kelOperatorNode.h"

#include <cstdint>
#include <iostream>

#include "runtime/kelInterpreterEnvironment.h"
#include "runtime/kelInterpreterValue.h"
#include "runtime/kelRuntimeError.h"
#include "tree/kelAccessOperatorNode.h"

namespace {

// Runs the operators of a script's syntax tree, and also writes them out as C++ text or as an
// indented dump. An operator executes its child nodes against the environment, combines their
// values and leaves the outcome in `result`. Most infix operators get both operands through
// `ExecuteInfix`; the logical operators and the assignment fetch their own, because they may skip
// an operand or need a target to write to. A return of false means that no value came about, while
// division by zero, a missing assignment target and a failed assignment conversion are raised
// through the environment. The nodes own their children, and executing them changes nothing in the
// nodes themselves.
typedef kelInterpreterValue Value;

// The stored text of unary plus and minus ends in this word, so that the dump
// tells them from the infix operators; C++ text writes the bare sign.
constexpr char g_szSignSuffix[] = "sign";
// `sizeof` counts the terminating null as well, so 5 - 1 gives the 4 letters of the suffix.
constexpr std::string::size_type g_nSignSuffixLength = sizeof(g_szSignSuffix) - 1;

// Whether a value counts as int in the result rules: kind int at any pointer
// level. Chars and bools do not count.
bool IsInt(const Value& value)
{
    return value.GetType() == TYPE_INT;
}

// Script ints are 32 bits wide. Integer arithmetic is done on the unsigned bit
// pattern, where overflow wraps without undefined behaviour, and read back as a
// signed 32-bit int.
std::uint32_t Bits(const Value& value)
{
    // The cast keeps the low 32 bits of the int reading, so -1 becomes 0xFFFFFFFF.
    return static_cast<std::uint32_t>(value.GetInt());
}

// The way back from `Bits`: 0xFFFFFFFF reads as -1 and 0x80000000 as -2147483648.
int ToInt(std::uint32_t bits)
{
    return static_cast<std::int32_t>(bits);
}

// The signed reading for the operations that depend on the sign: division, modulo and the right
// shift.
int ReadInt(const Value& value)
{
    return ToInt(Bits(value));
}

// Executes both children of an infix operator into fresh values, left first or,
// for the comparisons, right first. False when a child is absent or yields no
// value; the second child is then not evaluated.
bool ExecuteOperands(const kelForkNode& node, Value& left, Value& right, kelInterpreterEnvironment& env,
                     bool rightFirst)
{
    kelInterpreterNode* leftNode = node.GetLeftNode();
    kelInterpreterNode* rightNode = node.GetRightNode();
    if (!leftNode || !rightNode)
        return false;
    // The order shows when operands have side effects: in `f() < g()` the call of g runs first.
    // The values still land in `left` and `right` by position, so callers need not swap them.
    if (rightFirst)
        return rightNode->Execute(EXECUTE_VALUE, right, env) && leftNode->Execute(EXECUTE_VALUE, left, env);
    return leftNode->Execute(EXECUTE_VALUE, left, env) && rightNode->Execute(EXECUTE_VALUE, right, env);
}

// The common start of an infix operator: the refusal of the l-value modes, then
// both operands.
bool ExecuteInfix(const kelForkNode& node, int mode, Value& left, Value& right, kelInterpreterEnvironment& env,
                  bool rightFirst)
{
    // The mode is tested first, so a refused l-value mode runs no operand and causes no side
    // effects.
    return RejectLValueMode(mode, env) && ExecuteOperands(node, left, right, env, rightFirst);
}

// Executes the operand of a prefix operator, which is its right child.
bool ExecuteOperand(const kelForkNode& node, Value& operand, kelInterpreterEnvironment& env)
{
    kelInterpreterNode* operandNode = node.GetRightNode();
    // A missing operand gives false here without raising an error.
    return operandNode && operandNode->Execute(EXECUTE_VALUE, operand, env);
}

// Steps the target of "++" or "--": reads it as an int, converts the stepped int
// back into the variable's own type (a failed conversion leaves it as it is), and
// gives the expression the int before the step for the postfix form, the int read
// back after it for the prefix form. Inlined into both callers: the step of a plain
// variable is on the hot path of every counting loop.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void StepValue(Value& target, int step, bool prefix, Value& result)
{
    // The old int is taken before anything is written, since the assignment below changes what
    // `target` reads as. With 5 in an int variable, `x++` gives 5 and `++x` gives 6, and both
    // leave 6 behind.
    const std::uint32_t old = Bits(target);
    if (!prefix)
        result = Value(ToInt(old));
    // A step of -1 becomes 0xFFFFFFFF, and adding that modulo 2^32 subtracts one: 5 goes to 4.
    // Stepping 2147483647 up wraps to -2147483648.
    target.CastAndAssign(Value(ToInt(old + static_cast<std::uint32_t>(step))));
    // Reading the target again, instead of reusing the stepped int, makes the prefix form show
    // what the variable really holds after conversion to its own type.
    if (prefix)
        result = Value(ReadInt(target));
}

// What the step of an array element needs, handed through the element store.
struct Step
{
    // 1 for "++" and -1 for "--".
    int nStep;
    bool bPrefix;
    // Points to the caller's `result`, which `StepValue` fills while the element is being updated.
    Value* pResult;
};

// Callback for `UpdateElement`. `context` must point to a `Step`; it comes as an untyped pointer
// and is cast back without a check. It reports true even when the stepped int could not be
// converted, just as the path for plain variables does.
bool StepElement(Value& element, void* context)
{
    const Step& step = *static_cast<const Step*>(context);
    StepValue(element, step.nStep, step.bPrefix, *step.pResult);
    return true;
}

// The shared work of "++" and "--" on the operand's l-value. An array element is
// stepped in its array's store, without a reference.
bool ExecuteStep(const kelForkNode& node, int step, int mode, Value& result, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    // The position of the child tells the forms apart: a right child means prefix (`++x`), a left
    // child alone means postfix (`x++`). With both present the right one is stepped.
    const bool prefix = node.GetRightNode() != nullptr;
    kelInterpreterNode* operandNode = prefix ? node.GetRightNode() : node.GetLeftNode();
    if (!operandNode)
        return false;
    if (kelArrayElementNode* element = kelArrayElementNode::FromNode(operandNode)) {
        // The context lives on this stack frame, so it may be used only until `UpdateElement`
        // returns.
        Step context = {step, prefix, &result};
        return element->UpdateElement(&StepElement, &context, env);
    }
    Value target;
    // The l-value mode yields a value through which the assignment reaches the variable; value
    // mode would step a mere copy. An operand without an l-value makes the step return false,
    // where the assignment operator raises an error.
    if (!operandNode->Execute(EXECUTE_LVALUE, target, env))
        return false;
    StepValue(target, step, prefix, result);
    return true;
}

} // namespace

// Takes ownership of both children, either of which may be null. A node must not be handed to two
// parents, as both would delete it.
kelForkNode::kelForkNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelInterpreterNode("ForkNode"), m_pLeft(left), m_pRight(right)
{
}

kelForkNode::~kelForkNode()
{
    // Deleting a child that is a fork deletes its children in turn, so this frees the whole
    // subtree. Null children need no test, because deleting null does nothing.
    delete m_pLeft;
    delete m_pRight;
}

// The levels passed by the operators below follow C++ precedence, with smaller numbers binding
// tighter: 2 for `*`, 3 for `+`, 13 for `=`. Level 1 also marks the unary operators, which the C++
// text and the dump rely on.
kelOperatorNode::kelOperatorNode(const std::string& operatorText, int level, kelInterpreterNode* left,
                                 kelInterpreterNode* right)
    : kelForkNode(left, right), m_nLevel(level), m_strOperator(operatorText)
{
}

kelOperatorNode::~kelOperatorNode() = default;

// Gives the stored text unchanged, so unary minus shows as "op:-sign". The debug trace of
// assignments prints this.
std::string kelOperatorNode::GetInfo() const
{
    return "op:" + m_strOperator;
}

bool kelOperatorNode::IsOperator() const
{
    return true;
}

int kelOperatorNode::GetOperatorLevel() const
{
    return m_nLevel;
}

// Both child texts are built in local strings first, so `out` stays untouched when a child has no
// C++ text. The level is not used to add parentheses; the text is just left, operator, right.
bool kelOperatorNode::GenerateCppCode(std::string& out)
{
    kelInterpreterNode* left = GetLeftNode();
    kelInterpreterNode* right = GetRightNode();
    // One child is enough, as prefix operators have only a right one and postfix steps only a left
    // one.
    if (!left && !right)
        return false;
    std::string leftText;
    std::string rightText;
    if (left && !left->GenerateCppCode(leftText))
        return false;
    if (right && !right->GenerateCppCode(rightText))
        return false;

    std::string::size_type operatorLength = m_strOperator.size();
    // For "-sign" the length is 5, the tail from position 1 matches, and one character remains to
    // be written. Demanding a length above 4 keeps the unsigned subtraction from wrapping and
    // leaves at least one character of operator.
    if (m_nLevel == 1 && operatorLength > g_nSignSuffixLength &&
        m_strOperator.compare(operatorLength - g_nSignSuffixLength, g_nSignSuffixLength, g_szSignSuffix) == 0)
        operatorLength -= g_nSignSuffixLength;

    out += leftText;
    out.append(m_strOperator, 0, operatorLength);
    out += rightText;
    return true;
}

// Unary minus heads its part as `Node=OperatorNode(-sign) [1] [UNARY]`. The labels "L:" and "R:"
// stand at this node's own indent with the child two spaces further in; an absent child gets no
// label.
bool kelOperatorNode::Dump(std::ostream& out, const std::string& indent) const
{
    out << indent << "Node=OperatorNode(" << m_strOperator << ") [" << m_nLevel << "]";
    if (m_nLevel == 1)
        out << " [UNARY]";
    out << std::endl;
    const std::string childIndent = indent + "  ";
    if (kelInterpreterNode* left = GetLeftNode()) {
        out << indent << "L:" << std::endl;
        left->Dump(out, childIndent);
    }
    if (kelInterpreterNode* right = GetRightNode()) {
        out << indent << "R:" << std::endl;
        right->Dump(out, childIndent);
    }
    return true;
}

kelAddOperatorNode::kelAddOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("+", 3, left, right)
{
}

// The order of the tests decides the result kind. One string operand is enough to join both as
// text, so 1 + "a" never reaches the arithmetic. Two ints add with wrapping, 2147483647 + 1 giving
// -2147483648. Every other pair is added as doubles, which includes a char plus an int.
bool kelAddOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    Value l;
    Value r;
    if (!ExecuteInfix(*this, mode, l, r, env, false))
        return false;
    if (l.IsString() || r.IsString()) {
        std::string text = l.GetString();
        text += r.GetString();
        result = Value(text);
    } else if (IsInt(l) && IsInt(r)) {
        result = Value(ToInt(Bits(l) + Bits(r)));
    } else {
        result = Value(l.GetDouble() + r.GetDouble());
    }
    return true;
}

kelSubOperatorNode::kelSubOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("-", 3, left, right)
{
}

// Two ints subtract with wrapping; other pairs go through their double readings. Strings have no
// case of their own here, unlike in addition.
bool kelSubOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    Value l;
    Value r;
    if (!ExecuteInfix(*this, mode, l, r, env, false))
        return false;
    if (IsInt(l) && IsInt(r))
        result = Value(ToInt(Bits(l) - Bits(r)));
    else
        result = Value(l.GetDouble() - r.GetDouble());
    return true;
}

kelMultOperatorNode::kelMultOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("*", 2, left, right)
{
}

bool kelMultOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    Value l;
    Value r;
    if (!ExecuteInfix(*this, mode, l, r, env, false))
        return false;
    // The unsigned product keeps its low 32 bits, which are the same for signed and unsigned
    // factors: -2 * 3 gives -6, and 65536 * 65536 gives 0.
    if (IsInt(l) && IsInt(r))
        result = Value(ToInt(Bits(l) * Bits(r)));
    else
        result = Value(l.GetDouble() * r.GetDouble());
    return true;
}

kelDivOperatorNode::kelDivOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("/", 2, left, right)
{
}

// Two ints divide as ints and drop the fraction toward zero: 7 / 2 is 3 and -7 / 2 is -3. If
// either operand is of another kind the division runs on doubles, so 7 / 2.0 is 3.5.
bool kelDivOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    Value l;
    Value r;
    if (!ExecuteInfix(*this, mode, l, r, env, false))
        return false;
    const double divisor = r.GetDouble();
    // Raised for doubles as well as ints, so a script gets an error and not an infinity. The
    // divisions below count on `RaiseError` not returning.
    if (divisor == 0.0)
        env.RaiseError(RTE_DIVISION_BY_ZERO, kelRuntimeErrors::DivisionByZero());
    if (IsInt(l) && IsInt(r)) {
        const int dividend = ReadInt(l);
        const int intDivisor = ReadInt(r);
        // The int reading of a pointer is never 0 when its double reading is not,
        // but a zero here must not reach the hardware division.
        if (intDivisor == 0)
            env.RaiseError(RTE_DIVISION_BY_ZERO, kelRuntimeErrors::DivisionByZero());
        // The most negative int divided by -1 wraps to itself instead of trapping.
        result = Value(intDivisor == -1 ? ToInt(0u - Bits(l)) : dividend / intDivisor);
    } else {
        result = Value(l.GetDouble() / divisor);
    }
    return true;
}

kelModOperatorNode::kelModOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("%", 2, left, right)
{
}

// Works on int readings whatever the operand kinds are; there is no double path as in division.
// The result takes the sign of the left operand: -7 % 3 is -1.
bool kelModOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    Value l;
    Value r;
    if (!ExecuteInfix(*this, mode, l, r, env, false))
        return false;
    const int divisor = ReadInt(r);
    if (divisor == 0)
        env.RaiseError(RTE_DIVISION_BY_ZERO, kelRuntimeErrors::DivisionByZero());
    // Any int modulo -1 is 0; computing it for the most negative int would trap.
    result = Value(divisor == -1 ? 0 : ReadInt(l) % divisor);
    return true;
}

// Starts as a left shift, with the flag and the text in agreement; `SetLeftShift` turns the node
// into a right shift.
kelShiftOperatorNode::kelShiftOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("<<", 4, left, right), m_bLeft(true)
{
}

// Flag and text must change together: `Execute` goes by the flag, while the dump and the C++ text
// go by the operator text.
void kelShiftOperatorNode::SetLeftShift(bool leftShift)
{
    m_bLeft = leftShift;
    SetOperatorText(leftShift ? "<<" : ">>");
}

bool kelShiftOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    Value l;
    Value r;
    if (!ExecuteInfix(*this, mode, l, r, env, false))
        return false;
    // Only the low five bits count, since C++ leaves shifts by 32 or more undefined for a 32-bit
    // operand. A shift by 33 moves 1 place, and one by -1 moves 31. With the signs kept, -8 >> 1
    // is -4.
    const unsigned places = Bits(r) & 31u;
    // The left shift runs on the bit pattern; the right shift keeps the sign.
    result = Value(m_bLeft ? ToInt(Bits(l) << places) : ReadInt(l) >> places);
    return true;
}

kelLessOperatorNode::kelLessOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("<", 5, left, right), m_bOrEqual(false)
{
}

// Sets the flag that `Execute` reads and the text that is printed, so that the two cannot
// disagree.
void kelLessOperatorNode::SetOrEqual(bool orEqual)
{
    m_bOrEqual = orEqual;
    SetOperatorText(orEqual ? "<=" : "<");
}

// Compares the double readings for operands of any kind. A double holds every 32-bit int exactly,
// so comparing ints this way loses nothing. The right operand is executed first, yet `l` and `r`
// keep their sides.
bool kelLessOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    Value l;
    Value r;
    if (!ExecuteInfix(*this, mode, l, r, env, true))
        return false;
    const double a = l.GetDouble();
    const double b = r.GetDouble();
    result = Value(m_bOrEqual ? a <= b : a < b);
    return true;
}

kelMoreOperatorNode::kelMoreOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode(">", 5, left, right), m_bOrEqual(false)
{
}

// As in `kelLessOperatorNode`, the flag and the printed text are switched together.
void kelMoreOperatorNode::SetOrEqual(bool orEqual)
{
    m_bOrEqual = orEqual;
    SetOperatorText(orEqual ? ">=" : ">");
}

// A comparison of its own, not a negated "less": with a NaN operand both `>` and `>=` must come
// out false, which negating would turn into true.
bool kelMoreOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    Value l;
    Value r;
    if (!ExecuteInfix(*this, mode, l, r, env, true))
        return false;
    const double a = l.GetDouble();
    const double b = r.GetDouble();
    result = Value(m_bOrEqual ? a >= b : a > b);
    return true;
}

kelEqualOperatorNode::kelEqualOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("==", 6, left, right)
{
}

// Equality goes by the double readings too, so an int 1 equals a double 1.0. There is no separate
// comparison of text.
bool kelEqualOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    Value l;
    Value r;
    if (!ExecuteInfix(*this, mode, l, r, env, true))
        return false;
    result = Value(l.GetDouble() == r.GetDouble());
    return true;
}

kelNotEqualOperatorNode::kelNotEqualOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("!=", 6, left, right)
{
}

bool kelNotEqualOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    Value l;
    Value r;
    if (!ExecuteInfix(*this, mode, l, r, env, true))
        return false;
    // A NaN reading is unequal to everything, itself included, so this gives true where `==` gives
    // false.
    result = Value(l.GetDouble() != r.GetDouble());
    return true;
}

kelBinAndOperatorNode::kelBinAndOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("&", 7, left, right)
{
}

// Works on the int readings of both operands without checking their kinds, and both are executed
// even if the left one is 0: 6 & 3 is 2.
bool kelBinAndOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    Value l;
    Value r;
    if (!ExecuteInfix(*this, mode, l, r, env, false))
        return false;
    result = Value(ToInt(Bits(l) & Bits(r)));
    return true;
}

kelBinOrOperatorNode::kelBinOrOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("|", 9, left, right)
{
}

// The counterpart of `&` on the same int readings: 6 | 3 is 7.
bool kelBinOrOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    Value l;
    Value r;
    if (!ExecuteInfix(*this, mode, l, r, env, false))
        return false;
    result = Value(ToInt(Bits(l) | Bits(r)));
    return true;
}

kelLogAndOperatorNode::kelLogAndOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("&&", 10, left, right)
{
}

// Does not use `ExecuteInfix`, because that would run both operands. The right one runs only if
// the left one is true, so scripts can guard it with the left. The result is a bool, not the value
// of an operand.
bool kelLogAndOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    kelInterpreterNode* left = GetLeftNode();
    kelInterpreterNode* right = GetRightNode();
    // Both children are demanded before the left one runs, so an incomplete node fails even where
    // the right operand would be skipped.
    if (!left || !right)
        return false;
    Value l;
    if (!left->Execute(EXECUTE_VALUE, l, env))
        return false;
    if (!l.GetBool()) {
        result = Value(false);
        return true;
    }
    Value r;
    if (!right->Execute(EXECUTE_VALUE, r, env))
        return false;
    result = Value(r.GetBool());
    return true;
}

kelLogOrOperatorNode::kelLogOrOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("||", 11, left, right)
{
}

// The mirror image of `&&`: a true left operand settles the result and the right one is not
// executed.
bool kelLogOrOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    kelInterpreterNode* left = GetLeftNode();
    kelInterpreterNode* right = GetRightNode();
    if (!left || !right)
        return false;
    Value l;
    if (!left->Execute(EXECUTE_VALUE, l, env))
        return false;
    if (l.GetBool()) {
        result = Value(true);
        return true;
    }
    Value r;
    if (!right->Execute(EXECUTE_VALUE, r, env))
        return false;
    result = Value(r.GetBool());
    return true;
}

kelAssignOperatorNode::kelAssignOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("=", 13, left, right)
{
}

// Ignores the mode, so unlike the other infix operators it does not refuse the l-value modes. The
// right side runs before the target is looked up: in `a[i] = i++` the index sees the stepped i. In
// `d = i = 2.5` with an int i, d receives 2.5 and not what i holds after conversion.
bool kelAssignOperatorNode::Execute(int, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    kelInterpreterNode* left = GetLeftNode();
    kelInterpreterNode* right = GetRightNode();
    if (!left || !right)
        return false;
    if (env.IsDebugMode())
        std::cout << "assign l=" << left->GetClassName() << " " << left->GetInfo() << " r= " << right->GetClassName()
                  << " " << right->GetInfo() << std::endl;

    Value value;
    // A right side without a value ends the assignment before the target is touched.
    if (!right->Execute(EXECUTE_VALUE, value, env))
        return false;
    // An array element takes the value in its array's store, without a reference.
    if (kelArrayElementNode* element = kelArrayElementNode::FromNode(left)) {
        // Two failures are told apart: a false return means there is no element to write to, while
        // `assigned` left false means that the element exists but the value could not be converted
        // to it.
        bool assigned = false;
        if (!element->AssignElement(value, assigned, env))
            env.RaiseError(RTE_LVALUE_REQUIRED, kelRuntimeErrors::NoLValue());
        if (!assigned)
            env.RaiseError(RTE_CAN_NOT_CAST, kelRuntimeErrors::CanNotCast());
        result = value.CopyValue();
        return true;
    }
    Value target;
    if (!left->Execute(EXECUTE_LVALUE, target, env))
        env.RaiseError(RTE_LVALUE_REQUIRED, kelRuntimeErrors::NoLValue());
    // `target` came from the l-value mode, so assigning to it writes to the variable behind it.
    // The value is converted to the target's type, and a failure is raised here, where "++" and
    // "--" pass over it.
    if (!target.CastAndAssign(value))
        env.RaiseError(RTE_CAN_NOT_CAST, kelRuntimeErrors::CanNotCast());
    // The expression's value is the right side as it was, not the converted target.
    result = value.CopyValue();
    return true;
}

kelCommaOperatorNode::kelCommaOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode(",", 16, left, right)
{
}

// The left operand runs for its effects and its value is dropped, but if it yields none the whole
// expression fails. The result is a copy of the right operand's value.
bool kelCommaOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    Value l;
    Value r;
    if (!ExecuteInfix(*this, mode, l, r, env, false))
        return false;
    result = r.CopyValue();
    return true;
}

kelPlusOperatorNode::kelPlusOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode(std::string("+") + g_szSignSuffix, 1, left, right)
{
}

// Hands the operand on unchanged, but only for the kinds int and double; any other kind gives
// false and no value.
bool kelPlusOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    Value operand;
    if (!ExecuteOperand(*this, operand, env))
        return false;
    const InterpreterValueType kind = operand.GetType();
    if (kind != TYPE_INT && kind != TYPE_DOUBLE)
        return false;
    result = operand.CopyValue();
    return true;
}

kelMinusOperatorNode::kelMinusOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode(std::string("-") + g_szSignSuffix, 1, left, right)
{
}

// Negates only ints and doubles, the same kinds that unary plus accepts.
bool kelMinusOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    Value operand;
    if (!ExecuteOperand(*this, operand, env))
        return false;
    switch (operand.GetType()) {
    case TYPE_DOUBLE:
        result = Value(-operand.GetDouble());
        return true;
    case TYPE_INT:
        // Subtracting from an unsigned 0 wraps instead of overflowing, so 5 gives -5 and
        // -2147483648 gives itself.
        result = Value(ToInt(0u - Bits(operand)));
        return true;
    default:
        return false;
    }
}

kelNotOperatorNode::kelNotOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("!", 1, left, right)
{
}

// Tests the int reading against 0, while `&&` and `||` ask for the bool reading of their operands.
bool kelNotOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    Value operand;
    if (!ExecuteOperand(*this, operand, env))
        return false;
    result = Value(operand.GetInt() == 0);
    return true;
}

kelInvertOperatorNode::kelInvertOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("~", 1, left, right)
{
}

// Flips all 32 bits of the int reading, so ~5 is -6. The operand's kind is not checked, unlike in
// unary plus and minus.
bool kelInvertOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    Value operand;
    if (!ExecuteOperand(*this, operand, env))
        return false;
    result = Value(ToInt(~Bits(operand)));
    return true;
}

kelIncOperatorNode::kelIncOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("++", 1, left, right)
{
}

// Serves both `++x` and `x++`; `ExecuteStep` tells them apart by which child is set.
bool kelIncOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    return ExecuteStep(*this, 1, mode, result, env);
}

kelDecOperatorNode::kelDecOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("--", 1, left, right)
{
}

// The same path as "++" with a step of -1, including the conversion back into the variable's own
// type.
bool kelDecOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    return ExecuteStep(*this, -1, mode, result, env);
}
