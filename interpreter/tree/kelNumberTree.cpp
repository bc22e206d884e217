// Syntax tree: the reading of number trees in place.
#include "tree/kelNumberTree.h"


#include "kelInterpreterValue.h"
#include "tree/kelLeafNodes.h"

namespace {

typedef kelInterpreterValue Value;

#if defined(__GNUC__)
#define TARVO_INLINE __attribute__((always_inline)) inline
#define TARVO_NOINLINE __attribute__((noinline))
#else
#define TARVO_INLINE inline
#define TARVO_NOINLINE
#endif

// How deep a reading goes; deeper trees are left to the operators' own execution,
// so that the native recursion of a reading stays short.
constexpr int g_nMaxDepth = 12;

// What a part of a number tree reads as: nothing (it is not read), an int or a
// double, whose payload goes beside it.
enum NumberKind
{
    NUMBER_NONE = 0,
    NUMBER_INT,
    NUMBER_DOUBLE
};

union Number
{
    int nInt;
    double dValue;
};

// The double reading of a number, as the operators' general rules take it.
TARVO_INLINE double DoubleOf(int kind, const Number& number)
{
    return kind == NUMBER_DOUBLE ? number.dValue : number.nInt;
}

// The number a leaf's copy would be: a plain int or double, neither a pointer nor a
// reference. Bools, chars and the other kinds follow rules of their own.
TARVO_INLINE int ReadLeafNumber(const Value& value, Number& number)
{
    const kelInterpreterType& type = value.GetInterpreterTypeRef();
    if (type.GetPointerLevel() != 0 || type.IsReference())
        return NUMBER_NONE;
    if (type.GetType() == TYPE_DOUBLE) {
        number.dValue = value.GetDouble();
        return NUMBER_DOUBLE;
    }
    if (type.GetType() == TYPE_INT) {
        number.nInt = static_cast<int>(value.GetInt());
        return NUMBER_INT;
    }
    return NUMBER_NONE;
}

// The value of the operator of the child kind `kind` over `a` and `b`, by its rules:
// two ints give the wrapped int, anything else the double of the double readings.
// Nothing for a divisor that reads as zero, where the operator raises.
TARVO_INLINE int Combine(int kind, int aKind, const Number& a, int bKind, const Number& b, Number& out)
{
    if (aKind == NUMBER_INT && bKind == NUMBER_INT)
        return CombineIntOperands(nullptr, kind, a.nInt, b.nInt, out.nInt) ? NUMBER_INT : NUMBER_NONE;
    const double x = DoubleOf(aKind, a);
    const double y = DoubleOf(bKind, b);
    switch (kind) {
    case CHILD_ADD:
        out.dValue = x + y;
        return NUMBER_DOUBLE;
    case CHILD_SUB:
        out.dValue = x - y;
        return NUMBER_DOUBLE;
    case CHILD_MULT:
        out.dValue = x * y;
        return NUMBER_DOUBLE;
    default:
        if (y == 0.0)
            return NUMBER_NONE;
        out.dValue = x / y;
        return NUMBER_DOUBLE;
    }
}

int ReadInner(kelInterpreterNode* node, int kind, kelInterpreterEnvironment& env, int depth, Number& number);

// The number of a literal or a variable, read in place; nothing for any other node.
TARVO_INLINE int ReadLeaf(kelInterpreterNode* node, int kind, kelInterpreterEnvironment& env, Number& number)
{
    if (kind == CHILD_VARIABLE) {
        const Value* value = static_cast<kelVariableNode*>(node)->FindVariable(env);
        return value ? ReadLeafNumber(*value, number) : NUMBER_NONE;
    }
    if (kind == CHILD_CONSTANT)
        return ReadLeafNumber(static_cast<kelConstantNode*>(node)->GetValue(), number);
    return NUMBER_NONE;
}

TARVO_INLINE bool IsLeafKind(int kind)
{
    return kind == CHILD_VARIABLE || kind == CHILD_CONSTANT;
}

// The number that executing `node` (of the child kind `kind`) in value mode gives,
// read without executing anything; nothing where anything else is met. An
// operator over two leaves, the usual operand of another one (x + i * 0.5), is
// read here without a call.
TARVO_INLINE int ReadNumber(kelInterpreterNode* node, int kind, kelInterpreterEnvironment& env, int depth,
                            Number& number)
{
    if (IsLeafKind(kind))
        return ReadLeaf(node, kind, env, number);
    if (kelNumberTree::IsOperatorKind(kind) && depth < g_nMaxDepth) {
        const kelForkNode& fork = *static_cast<kelForkNode*>(node);
        const int leftKind = fork.GetLeftKind();
        const int rightKind = fork.GetRightKind();
        kelInterpreterNode* left = fork.GetLeftNode();
        kelInterpreterNode* right = fork.GetRightNode();
        if (IsLeafKind(leftKind) && IsLeafKind(rightKind) && left && right) {
            Number a;
            const int aKind = ReadLeaf(left, leftKind, env, a);
            if (aKind == NUMBER_NONE)
                return NUMBER_NONE;
            Number b;
            const int bKind = ReadLeaf(right, rightKind, env, b);
            return bKind == NUMBER_NONE ? NUMBER_NONE : Combine(kind, aKind, a, bKind, b, number);
        }
    }
    return ReadInner(node, kind, env, depth, number);
}

// Both operands of the operator `node` of the child kind `kind`, then the
// operation. Reading has no effects, so the order of the operands does not matter.
TARVO_INLINE int ReadOperator(kelInterpreterNode* node, int kind, kelInterpreterEnvironment& env, int depth,
                              Number& number)
{
    const kelForkNode& fork = *static_cast<kelForkNode*>(node);
    kelInterpreterNode* left = fork.GetLeftNode();
    kelInterpreterNode* right = fork.GetRightNode();
    if (!left || !right)
        return NUMBER_NONE;
    Number a;
    const int aKind = ReadNumber(left, fork.GetLeftKind(), env, depth + 1, a);
    if (aKind == NUMBER_NONE)
        return NUMBER_NONE;
    Number b;
    const int bKind = ReadNumber(right, fork.GetRightKind(), env, depth + 1, b);
    if (bKind == NUMBER_NONE)
        return NUMBER_NONE;
    return Combine(kind, aKind, a, bKind, b, number);
}

// ReadNumber for the nodes that are no leaves: an expression in parentheses and the
// operators + - * /, within the depth that is read.
TARVO_NOINLINE int ReadInner(kelInterpreterNode* node, int kind, kelInterpreterEnvironment& env, int depth,
                             Number& number)
{
    if (kind == CHILD_PARENTHESIS) {
        const kelParenthisNode& parenthesis = *static_cast<kelParenthisNode*>(node);
        node = parenthesis.GetInnerNode();
        kind = parenthesis.GetInnerKind();
        if (!node)
            return NUMBER_NONE;
    }
    if (!kelNumberTree::IsOperatorKind(kind) || depth >= g_nMaxDepth)
        return NUMBER_NONE;
    return ReadOperator(node, kind, env, depth, number);
}

// Whether `node`, of the child kind `kind`, and everything below it are of the kinds
// that are read, within the depth that is read; literals only of the kinds read.
bool HasShape(const kelInterpreterNode* node, int kind, int depth)
{
    switch (kind) {
    case CHILD_CONSTANT: {
        Number number;
        return ReadLeafNumber(static_cast<const kelConstantNode*>(node)->GetValue(), number) != NUMBER_NONE;
    }
    case CHILD_VARIABLE:
        return true;
    case CHILD_PARENTHESIS: {
        const kelParenthisNode& parenthesis = *static_cast<const kelParenthisNode*>(node);
        return parenthesis.GetInnerNode() && kelNumberTree::IsOperatorKind(parenthesis.GetInnerKind()) &&
               HasShape(parenthesis.GetInnerNode(), parenthesis.GetInnerKind(), depth);
    }
    default:
        break;
    }
    if (!kelNumberTree::IsOperatorKind(kind) || depth >= g_nMaxDepth)
        return false;
    const kelForkNode& fork = *static_cast<const kelForkNode*>(node);
    return fork.GetLeftNode() && fork.GetRightNode() && HasShape(fork.GetLeftNode(), fork.GetLeftKind(), depth + 1) &&
           HasShape(fork.GetRightNode(), fork.GetRightKind(), depth + 1);
}

} // namespace

bool kelNumberTree::NoteShape(const kelForkNode& node)
{
    const bool yes = node.GetLeftNode() && node.GetRightNode() &&
                     HasShape(node.GetLeftNode(), node.GetLeftKind(), 1) &&
                     HasShape(node.GetRightNode(), node.GetRightKind(), 1);
    node.NumberTreeNote() = static_cast<unsigned char>(yes ? NOTE_YES : NOTE_NO);
    return yes;
}

bool kelNumberTree::ReadOperatorValue(kelInterpreterNode* node, int kind, kelInterpreterEnvironment& env,
                                      kelInterpreterValue& value)
{
    Number number;
    switch (ReadOperator(node, kind, env, 0, number)) {
    case NUMBER_DOUBLE:
        value = Value(number.dValue);
        return true;
    case NUMBER_INT:
        // Ints all through: the reading of int trees takes those faster.
        static_cast<kelForkNode*>(node)->NoteIntTreeFound();
        value = Value(number.nInt);
        return true;
    default:
        static_cast<kelForkNode*>(node)->NumberTreeNote() = static_cast<unsigned char>(NOTE_MISSED);
        return false;
    }
}

bool kelNumberTree::ReadComparisonTruth(kelInterpreterNode* node, int comparisonKind, kelInterpreterEnvironment& env,
                                        bool& truth)
{
    const kelForkNode& fork = *static_cast<kelForkNode*>(node);
    kelInterpreterNode* left = fork.GetLeftNode();
    kelInterpreterNode* right = fork.GetRightNode();
    Number a;
    Number b;
    const int aKind = left ? ReadNumber(left, fork.GetLeftKind(), env, 1, a) : NUMBER_NONE;
    const int bKind = aKind != NUMBER_NONE && right ? ReadNumber(right, fork.GetRightKind(), env, 1, b) : NUMBER_NONE;
    if (bKind == NUMBER_NONE) {
        fork.NumberTreeNote() = static_cast<unsigned char>(NOTE_MISSED);
        return false;
    }
    if (aKind == NUMBER_INT && bKind == NUMBER_INT)
        fork.NoteIntTreeFound();
    const double x = DoubleOf(aKind, a);
    const double y = DoubleOf(bKind, b);
    switch (comparisonKind) {
    case COMPARISON_LESS:
        truth = static_cast<kelLessOperatorNode*>(node)->IsOrEqual() ? x <= y : x < y;
        return true;
    case COMPARISON_MORE:
        truth = static_cast<kelMoreOperatorNode*>(node)->IsOrEqual() ? x >= y : x > y;
        return true;
    case COMPARISON_EQUAL:
        truth = x == y;
        return true;
    default:
        truth = x != y;
        return true;
    }
}

int kelNumberTree::ReadAssignmentTree(kelForkNode& assignment, kelInterpreterEnvironment& env,
                                      kelInterpreterValue& value, kelInterpreterValue& result)
{
    kelInterpreterNode* tree = assignment.GetRightNode();
    Number number;
    const int kind = ReadOperator(tree, assignment.GetRightKind(), env, 0, number);
    kelForkNode& fork = *static_cast<kelForkNode*>(tree);
    if (kind == NUMBER_NONE) {
        fork.NumberTreeNote() = static_cast<unsigned char>(NOTE_MISSED);
        return ASSIGNMENT_NOT_READ;
    }
    if (kind == NUMBER_INT)
        fork.NoteIntTreeFound();
    const Value read = kind == NUMBER_DOUBLE ? Value(number.dValue) : Value(number.nInt);
    // A variable that holds a plain number of the value's kind takes it in place, as
    // converting it would; anything else is left to the assignment.
    if (assignment.GetLeftKind() == CHILD_VARIABLE) {
        Value* stored = static_cast<kelVariableNode*>(assignment.GetLeftNode())->FindStoredValue(env);
        if (stored && stored->GetType() == read.GetType() && stored->GetPointerLevel() == 0) {
            stored->CastAndAssign(read);
            result = read;
            return ASSIGNMENT_DONE;
        }
    }
    value = read;
    return ASSIGNMENT_READ;
}
