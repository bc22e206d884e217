// Syntax tree: the operator nodes: the two-child fork, the operator base with its
// text and precedence level, and the value operators.
#include "tree/kelOperatorNodes.h"

#include <cstdint>
#include <deque>
#include <iostream>
#include <typeinfo>
#include <utility>
#include <vector>

#include "kelInterpreterEnvironment.h"
#include "kelInterpreterValue.h"
#include "runtime/kelRuntimeError.h"
#include "tree/kelAccessOperatorNode.h"
#include "tree/kelLeafNodes.h"
#include "tree/kelNumberTree.h"
#include "tree/kelOperatorLevels.h"

namespace {

typedef kelInterpreterValue Value;

// The readings of operands are inlined into every operator; errors are raised out
// of line.
#if defined(__GNUC__)
#define TARVO_INLINE __attribute__((always_inline)) inline
#define TARVO_NOINLINE __attribute__((noinline))
#define TARVO_COLD __attribute__((noinline, cold))
#else
#define TARVO_INLINE inline
#define TARVO_NOINLINE
#define TARVO_COLD
#endif

// The stored text of unary plus and minus ends in this word, so that the dump
// tells them from the infix operators; C++ text writes the bare sign.
constexpr char g_szSignSuffix[] = "sign";
constexpr std::string::size_type g_nSignSuffixLength = sizeof(g_szSignSuffix) - 1;

// Whether a value counts as int in the result rules: kind int at any pointer
// level. Chars and bools do not count.
TARVO_INLINE bool IsInt(const Value& value)
{
    return value.GetType() == TYPE_INT;
}

// Script ints are 32 bits wide. Integer arithmetic is done on the unsigned bit
// pattern, where overflow wraps without undefined behaviour, and read back as a
// signed 32-bit int.
TARVO_INLINE std::uint32_t Bits(const Value& value)
{
    return static_cast<std::uint32_t>(value.GetInt());
}

TARVO_INLINE int ToInt(std::uint32_t bits)
{
    return static_cast<std::int32_t>(bits);
}

TARVO_INLINE int ReadInt(const Value& value)
{
    return ToInt(Bits(value));
}

// Gives `result` the value of an operator over two plain ints: an int is stored in
// place, without a copy of the value made first.
TARVO_INLINE void StoreIntsValue(Value& result, const Value& value)
{
    if (value.IsPlainInt())
        result.AssignInt(ReadInt(value));
    else
        result = value;
}

// Two plain ints (whose int readings are their own payloads) take the operators'
// int paths without conversions; every result is the one the general rules give.
TARVO_INLINE bool ArePlainInts(const Value& left, const Value& right)
{
    return left.IsPlainInt() && right.IsPlainInt();
}

// The errors of the operators, raised out of line so that no message is built on
// the paths that do not fail.

[[noreturn]] TARVO_COLD void RaiseDivisionByZero(kelInterpreterEnvironment& env)
{
    env.RaiseError(RTE_DIVISION_BY_ZERO, kelRuntimeErrors::DivisionByZero());
}

[[noreturn]] TARVO_COLD void RaiseNoLValue(kelInterpreterEnvironment& env)
{
    env.RaiseError(RTE_LVALUE_REQUIRED, kelRuntimeErrors::NoLValue());
}

[[noreturn]] TARVO_COLD void RaiseCanNotCast(kelInterpreterEnvironment& env)
{
    env.RaiseError(RTE_CAN_NOT_CAST, kelRuntimeErrors::CanNotCast());
}

// The debug trace of an assignment.
TARVO_COLD void TraceAssignment(const kelInterpreterNode& left, const kelInterpreterNode& right)
{
    std::cout << "assign l=" << left.GetClassName() << " " << left.GetInfo() << " r= " << right.GetClassName() << " "
              << right.GetInfo() << std::endl;
}

// Whether the tree walks take `node` in hand as an operator of a chain.
inline bool IsChainOperator(const kelInterpreterNode* node)
{
    return node && node->GetChainKind() != CHAIN_NONE;
}

// One chain operator under evaluation: where its value goes, how far it has come,
// and its operands' values.
struct ChainFrame
{
    ChainFrame(kelOperatorNode* chainNode, Value* target) : node(chainNode), out(target), step(0) {}

    kelOperatorNode* node;
    Value* out;
    int step;
    Value left;
    Value right;
};

// Evaluates `root`, an operator of a chain kind, into `result` exactly as its
// `Execute` in value mode would: the same operands in the same order, the same
// values and errors. The chain operators below it are followed with a stack of
// frames instead of native recursion, so a flat expression of any length needs no
// deeper native stack than a short one; other operands execute as usual.
bool EvaluateChain(kelOperatorNode& root, Value& result, kelInterpreterEnvironment& env)
{
    // A deque keeps the frames in place as it grows, and the frames point into each other.
    std::deque<ChainFrame> frames;
    frames.emplace_back(&root, &result);
    while (!frames.empty()) {
        ChainFrame& frame = frames.back();
        kelOperatorNode& node = *frame.node;
        kelInterpreterNode* leftNode = node.GetLeftNode();
        kelInterpreterNode* rightNode = node.GetRightNode();
        const int kind = node.GetChainKind();
        // The operand to evaluate next and where its value goes; none when the node is done.
        kelInterpreterNode* operand = nullptr;
        Value* target = nullptr;
        switch (frame.step++) {
        case 0:
            if (!leftNode || !rightNode)
                return false;
            if (kind == CHAIN_ASSIGNMENT && env.IsDebugMode())
                TraceAssignment(*leftNode, *rightNode);
            if (kind == CHAIN_RIGHT_FIRST || kind == CHAIN_ASSIGNMENT) {
                operand = rightNode;
                target = &frame.right;
            } else {
                operand = leftNode;
                target = &frame.left;
            }
            break;
        case 1:
            if (kind == CHAIN_ASSIGNMENT) {
                if (!leftNode->Execute(EXECUTE_LVALUE, frame.left, env))
                    RaiseNoLValue(env);
                if (!frame.left.CastAndAssign(frame.right))
                    RaiseCanNotCast(env);
                *frame.out = frame.right.CopyValue();
            } else if (kind == CHAIN_RIGHT_FIRST) {
                operand = leftNode;
                target = &frame.left;
            } else if (kind == CHAIN_LOGICAL_AND && !frame.left.GetBool()) {
                *frame.out = Value(false);
            } else if (kind == CHAIN_LOGICAL_OR && frame.left.GetBool()) {
                *frame.out = Value(true);
            } else {
                operand = rightNode;
                target = &frame.right;
            }
            break;
        default:
            if (kind == CHAIN_LOGICAL_AND || kind == CHAIN_LOGICAL_OR)
                *frame.out = Value(frame.right.GetBool());
            else if (!node.CombineOperands(frame.left, frame.right, *frame.out, env))
                return false;
            break;
        }
        if (!operand) {
            frames.pop_back();
            continue;
        }
        if (IsChainOperator(operand)) {
            frames.emplace_back(static_cast<kelOperatorNode*>(operand), target);
            continue;
        }
        // A failing operand fails every chain operator above it.
        if (!operand->Execute(EXECUTE_VALUE, *target, env))
            return false;
    }
    return true;
}

// Chain operators that the native stack holds, each executing an operand of the
// next, and how many it may hold: short chains, the usual ones, run by plain
// recursion, which is the fastest way; beyond the bound a chain is followed without
// it. Like the call depth, one count for the one thread that runs scripts.
int g_nChainRecursion = 0;
constexpr int g_nMaxChainRecursion = 64;

// Counts one chain operator executing by recursion for as long as it runs.
class ChainRecursionGuard
{
public:
    ChainRecursionGuard() { ++g_nChainRecursion; }
    ~ChainRecursionGuard() { --g_nChainRecursion; }
    ChainRecursionGuard(const ChainRecursionGuard&) = delete;
    ChainRecursionGuard& operator=(const ChainRecursionGuard&) = delete;
};

// Executes an operand in value mode. A chain operator recurses while the bound
// allows; beyond it the rest of its chain is followed without native recursion.
inline bool EvaluateOperand(kelInterpreterNode* node, Value& value, kelInterpreterEnvironment& env)
{
    if (node->GetChainKind() == CHAIN_NONE)
        return node->Execute(EXECUTE_VALUE, value, env);
    if (g_nChainRecursion >= g_nMaxChainRecursion)
        return EvaluateChain(*static_cast<kelOperatorNode*>(node), value, env);
    const ChainRecursionGuard guard;
    return node->Execute(EXECUTE_VALUE, value, env);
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
    if (rightFirst)
        return EvaluateOperand(rightNode, right, env) && EvaluateOperand(leftNode, left, env);
    return EvaluateOperand(leftNode, left, env) && EvaluateOperand(rightNode, right, env);
}

// Appends an operator's C++ spelling: its text, unary plus and minus without the
// word that tells them apart in the dump.
void AppendCppOperator(const kelOperatorNode& node, std::string& out)
{
    const std::string& text = node.GetOperatorText();
    std::string::size_type length = text.size();
    if (node.GetOperatorLevel() == OPERATOR_LEVEL_PREFIX && length > g_nSignSuffixLength &&
        text.compare(length - g_nSignSuffixLength, g_nSignSuffixLength, g_szSignSuffix) == 0)
        length -= g_nSignSuffixLength;
    out.append(text, 0, length);
}

// Appends the C++ text of `root`, a chain operator, as its GenerateCppCode would:
// left text, operator, right text, false (and nothing appended) when any part has
// none. The chain operators below it are written in order without recursion.
bool AppendChainText(const kelOperatorNode& root, std::string& out)
{
    struct TextFrame
    {
        const kelOperatorNode* node;
        int step;
    };
    std::string text;
    std::vector<TextFrame> frames{{&root, 0}};
    while (!frames.empty()) {
        TextFrame& frame = frames.back();
        const kelOperatorNode& node = *frame.node;
        kelInterpreterNode* child = nullptr;
        switch (frame.step++) {
        case 0:
            if (!node.GetLeftNode() && !node.GetRightNode())
                return false;
            child = node.GetLeftNode();
            break;
        case 1:
            AppendCppOperator(node, text);
            child = node.GetRightNode();
            break;
        default:
            frames.pop_back();
            continue;
        }
        if (!child)
            continue;
        if (IsChainOperator(child)) {
            frames.push_back({static_cast<const kelOperatorNode*>(child), 0});
            continue;
        }
        // Other nodes write into a text of their own, as they always do.
        std::string part;
        if (!child->GenerateCppCode(part))
            return false;
        text += part;
    }
    out += text;
    return true;
}

// The common start of an infix operator: the refusal of the l-value modes, then
// both operands.
inline bool ExecuteInfix(const kelForkNode& node, int mode, Value& left, Value& right, kelInterpreterEnvironment& env,
                         bool rightFirst)
{
    return RejectLValueMode(mode, env) && ExecuteOperands(node, left, right, env, rightFirst);
}

// The operands that are read without executing them: a variable and a literal,
// whose readings have no effects. Only these very classes count, since a derived
// class may execute otherwise.
enum LeafKind
{
    LEAF_NONE,
    LEAF_VARIABLE,
    LEAF_CONSTANT
};

// The leaf kind of a child of the kind `childKind` (a `kelChildKind`).
TARVO_INLINE LeafKind LeafOf(int childKind)
{
    if (childKind == CHILD_VARIABLE)
        return LEAF_VARIABLE;
    return childKind == CHILD_CONSTANT ? LEAF_CONSTANT : LEAF_NONE;
}

// The value that executing a leaf in value mode would copy, read in place; null
// where the leaf's own Execute has to give it.
inline const Value* ReadLeaf(kelInterpreterNode& node, LeafKind kind, kelInterpreterEnvironment& env)
{
    if (kind == LEAF_VARIABLE)
        return static_cast<kelVariableNode&>(node).FindStoredValue(env);
    const Value& value = static_cast<kelConstantNode&>(node).GetValue();
    return value.IsReference() ? nullptr : &value;
}

// The operands of an infix operator in the order of their evaluation, with what
// is known of them: the leaf kinds of the first (where it is yet to be read) and
// of the second, and the values of those already read in place (null where not).
struct OperandsInOrder
{
    kelInterpreterNode* pFirst;
    kelInterpreterNode* pSecond;
    LeafKind eFirstLeaf;
    LeafKind eSecondLeaf;
    bool bSecondRead;
    const Value* pFirstValue;
    const Value* pSecondValue;
};

// The part of `ExecuteInfixOperator` beyond two plain ints read in place: the
// operands not yet read are evaluated, or read in place when the second is a leaf,
// and operands read in place that the general rules need are copied first, as
// executing them would have done.
template <class IntOperation, class Combination>
TARVO_NOINLINE bool CombineOperandsInOrder(OperandsInOrder& operands, Value& result, kelInterpreterEnvironment& env,
                                           bool rightFirst, IntOperation ints, Combination combine)
{
    Value firstValue;
    Value secondValue;
    const Value* first = operands.pFirstValue;
    if (!first) {
        // A leaf evaluated first is copied from where it is read, as it would copy itself.
        const Value* leaf =
            operands.eFirstLeaf != LEAF_NONE ? ReadLeaf(*operands.pFirst, operands.eFirstLeaf, env) : nullptr;
        if (leaf)
            firstValue = *leaf;
        else if (!EvaluateOperand(operands.pFirst, firstValue, env))
            return false;
        first = &firstValue;
    }
    const Value* second = operands.pSecondValue;
    if (!operands.bSecondRead && operands.eSecondLeaf != LEAF_NONE)
        second = ReadLeaf(*operands.pSecond, operands.eSecondLeaf, env);
    if (!second) {
        if (!EvaluateOperand(operands.pSecond, secondValue, env))
            return false;
        second = &secondValue;
    }
    const Value& left = rightFirst ? *second : *first;
    const Value& right = rightFirst ? *first : *second;
    if (ArePlainInts(left, right)) {
        StoreIntsValue(result, ints(ReadInt(left), ReadInt(right), env));
        return true;
    }
    if (first != &firstValue)
        firstValue = *first;
    if (second != &secondValue)
        secondValue = *second;
    return rightFirst ? combine(secondValue, firstValue, result, env) : combine(firstValue, secondValue, result, env);
}

// Executes an operand that is no leaf in value mode as EvaluateOperand does; an
// expression in parentheses runs its inner node directly, as its own Execute would.
TARVO_INLINE bool EvaluateOtherOperand(kelInterpreterNode* node, int kind, Value& value, kelInterpreterEnvironment& env)
{
    if (kind == CHILD_PARENTHESIS) {
        kelInterpreterNode* inner = static_cast<kelParenthisNode*>(node)->GetInnerNode();
        return inner && inner->Execute(EXECUTE_VALUE, value, env);
    }
    return EvaluateOperand(node, value, env);
}

// Executes an infix operator in value mode with one leaf operand and one that is
// no leaf and no int tree (a call, say), in the general path's steps: a leaf
// evaluated first is copied from where it is read before the other operand runs,
// a leaf evaluated last is read in place after it.
template <class IntOperation, class Combination>
TARVO_NOINLINE bool ExecuteInfixOfLeafAndOther(const kelForkNode& node, Value& result, kelInterpreterEnvironment& env,
                                               bool rightFirst, IntOperation ints, Combination combine)
{
    kelInterpreterNode* leftNode = node.GetLeftNode();
    kelInterpreterNode* rightNode = node.GetRightNode();
    if (!leftNode || !rightNode)
        return false;
    kelInterpreterNode* first = rightFirst ? rightNode : leftNode;
    kelInterpreterNode* second = rightFirst ? leftNode : rightNode;
    const int firstKind = rightFirst ? node.GetRightKind() : node.GetLeftKind();
    const int secondKind = rightFirst ? node.GetLeftKind() : node.GetRightKind();
    const LeafKind firstLeaf = LeafOf(firstKind);
    if (firstLeaf != LEAF_NONE) {
        const Value* leaf = ReadLeaf(*first, firstLeaf, env);
        if (!leaf) {
            Value firstValue;
            Value secondValue;
            if (!EvaluateOperand(first, firstValue, env) || !EvaluateOtherOperand(second, secondKind, secondValue, env))
                return false;
            const Value& left = rightFirst ? secondValue : firstValue;
            const Value& right = rightFirst ? firstValue : secondValue;
            if (ArePlainInts(left, right)) {
                StoreIntsValue(result, ints(ReadInt(left), ReadInt(right), env));
                return true;
            }
            return rightFirst ? combine(secondValue, firstValue, result, env)
                              : combine(firstValue, secondValue, result, env);
        }
        Value firstValue(*leaf);
        Value secondValue;
        if (!EvaluateOtherOperand(second, secondKind, secondValue, env))
            return false;
        if (ArePlainInts(firstValue, secondValue)) {
            StoreIntsValue(result, rightFirst ? ints(ReadInt(secondValue), ReadInt(firstValue), env)
                                              : ints(ReadInt(firstValue), ReadInt(secondValue), env));
            return true;
        }
        return rightFirst ? combine(secondValue, firstValue, result, env) : combine(firstValue, secondValue, result, env);
    }
    Value firstValue;
    if (!EvaluateOtherOperand(first, firstKind, firstValue, env))
        return false;
    const Value* leaf = ReadLeaf(*second, LeafOf(secondKind), env);
    if (leaf && ArePlainInts(firstValue, *leaf)) {
        StoreIntsValue(result, rightFirst ? ints(ReadInt(*leaf), ReadInt(firstValue), env)
                                          : ints(ReadInt(firstValue), ReadInt(*leaf), env));
        return true;
    }
    Value secondValue;
    if (leaf)
        secondValue = *leaf;
    else if (!EvaluateOperand(second, secondValue, env))
        return false;
    return rightFirst ? combine(secondValue, firstValue, result, env) : combine(firstValue, secondValue, result, env);
}

// Executes an infix operator over both operands: `ints` gives the value of two
// plain ints, `combine` the value by the general rules. The operand evaluated last
// is read in place when it is a leaf, and so is the other one when both are: no
// code runs between those readings and the operation. Two leaves that hold plain
// ints are combined here, without any operand value of the operator's own.
template <class IntOperation, class Combination>
TARVO_NOINLINE bool ExecuteInfixInGeneral(const kelForkNode& node, int mode, Value& result,
                                          kelInterpreterEnvironment& env, bool rightFirst, IntOperation ints,
                                          Combination combine)
{
    if (!RejectLValueMode(mode, env))
        return false;
    kelInterpreterNode* leftNode = node.GetLeftNode();
    kelInterpreterNode* rightNode = node.GetRightNode();
    if (!leftNode || !rightNode)
        return false;
    OperandsInOrder operands = {rightFirst ? rightNode : leftNode, rightFirst ? leftNode : rightNode, LEAF_NONE,
                                LEAF_NONE, false, nullptr, nullptr};
    operands.eSecondLeaf = LeafOf(rightFirst ? node.GetLeftKind() : node.GetRightKind());
    const LeafKind firstLeaf = LeafOf(rightFirst ? node.GetRightKind() : node.GetLeftKind());
    if (operands.eSecondLeaf == LEAF_NONE) {
        operands.eFirstLeaf = firstLeaf;
    } else {
        if (firstLeaf != LEAF_NONE)
            operands.pFirstValue = ReadLeaf(*operands.pFirst, firstLeaf, env);
        if (operands.pFirstValue) {
            operands.pSecondValue = ReadLeaf(*operands.pSecond, operands.eSecondLeaf, env);
            operands.bSecondRead = true;
            if (operands.pSecondValue) {
                const Value& left = rightFirst ? *operands.pSecondValue : *operands.pFirstValue;
                const Value& right = rightFirst ? *operands.pFirstValue : *operands.pSecondValue;
                if (ArePlainInts(left, right)) {
                    StoreIntsValue(result, ints(ReadInt(left), ReadInt(right), env));
                    return true;
                }
            }
        }
    }
    return CombineOperandsInOrder(operands, result, env, rightFirst, ints, combine);
}

// The operators' path beyond operands read as ints: one leaf beside another operand
// in value mode takes its own path, everything else the general one. Only the test
// is done here, so that neither path's frame is set up for the other.
template <class IntOperation, class Combination>
TARVO_NOINLINE bool ExecuteInfixBeyondInts(const kelForkNode& node, int mode, Value& result,
                                           kelInterpreterEnvironment& env, bool rightFirst, IntOperation ints,
                                           Combination combine)
{
    if (mode == EXECUTE_VALUE && (LeafOf(node.GetLeftKind()) == LEAF_NONE) != (LeafOf(node.GetRightKind()) == LEAF_NONE))
        return ExecuteInfixOfLeafAndOther(node, result, env, rightFirst, ints, combine);
    return ExecuteInfixInGeneral(node, mode, result, env, rightFirst, ints, combine);
}

// The bits of an int as the unsigned word that int arithmetic runs on.
TARVO_INLINE std::uint32_t Word(int value)
{
    return static_cast<std::uint32_t>(value);
}

// Whether a child kind is an int operator, whose value over two plain ints is a
// new plain int.
TARVO_INLINE bool IsIntOperatorKind(int kind)
{
    return kind >= CHILD_ADD && kind <= CHILD_BIN_OR;
}

// How deep the reading of int trees below goes; deeper trees are left to the
// operators' own execution, which reads each part as deep again.
constexpr int g_nMaxIntTreeDepth = 12;

bool ReadIntTree(kelInterpreterNode* node, int kind, kelInterpreterEnvironment& env, int depth, int& bits);

// The plain int that executing `node` (of the child kind `kind`) in value mode
// would give, read without executing anything: a literal, a variable, an expression
// in parentheses, or an int operator over such operands, all holding plain ints.
// Reading them has no effects, so the order does not matter. False where anything
// else is met (the general path then executes the node as usual).
TARVO_INLINE bool ReadIntTreeInline(kelInterpreterNode* node, int kind, kelInterpreterEnvironment& env, int depth,
                                    int& bits)
{
    const Value* leaf;
    switch (kind) {
    case CHILD_CONSTANT:
        leaf = &static_cast<kelConstantNode*>(node)->GetValue();
        break;
    case CHILD_VARIABLE:
        leaf = static_cast<kelVariableNode*>(node)->FindVariable(env);
        if (!leaf)
            return false;
        break;
    case CHILD_OTHER:
        return false;
    default:
        return ReadIntTree(node, kind, env, depth, bits);
    }
    // A plain int is no reference: it is the value the leaf's copy would be.
    if (!leaf->IsPlainInt())
        return false;
    bits = ReadInt(*leaf);
    return true;
}

// The plain int of a literal or a variable, read in place; false for any other node
// or value.
TARVO_INLINE bool ReadLeafInt(kelInterpreterNode* node, int kind, kelInterpreterEnvironment& env, int& bits)
{
    const Value* leaf;
    if (kind == CHILD_CONSTANT)
        leaf = &static_cast<kelConstantNode*>(node)->GetValue();
    else if (kind == CHILD_VARIABLE)
        leaf = static_cast<kelVariableNode*>(node)->FindVariable(env);
    else
        return false;
    if (!leaf || !leaf->IsPlainInt())
        return false;
    bits = ReadInt(*leaf);
    return true;
}

// ReadIntTreeInline for the index of an element access, read at `depth`: an int
// operator over two leaves, the usual index beside a leaf (a[j + 1]), is read here
// without a call, as ReadIntTree would read it.
TARVO_INLINE bool ReadIndexInt(const kelArrayElementNode& access, kelInterpreterEnvironment& env, int depth,
                               int& position)
{
    kelInterpreterNode* index = access.GetRightNode();
    if (!index)
        return false;
    const int kind = access.GetRightKind();
    if (IsIntOperatorKind(kind) && depth < g_nMaxIntTreeDepth) {
        const kelForkNode& fork = *static_cast<kelForkNode*>(index);
        const int leftKind = fork.GetLeftKind();
        const int rightKind = fork.GetRightKind();
        if ((leftKind == CHILD_VARIABLE || leftKind == CHILD_CONSTANT) &&
            (rightKind == CHILD_VARIABLE || rightKind == CHILD_CONSTANT)) {
            kelInterpreterNode* left = fork.GetLeftNode();
            kelInterpreterNode* right = fork.GetRightNode();
            int a;
            int b;
            return left && right && ReadLeafInt(left, leftKind, env, a) && ReadLeafInt(right, rightKind, env, b) &&
                   CombineIntOperands(index, kind, a, b, position);
        }
    }
    return ReadIntTreeInline(index, kind, env, depth, position);
}

// ReadIntTreeInline for the kinds that have operands.
TARVO_NOINLINE bool ReadIntTree(kelInterpreterNode* node, int kind, kelInterpreterEnvironment& env, int depth,
                                int& bits)
{
    if (kind == CHILD_PARENTHESIS) {
        kelInterpreterNode* inner = static_cast<kelParenthisNode*>(node)->GetInnerNode();
        return inner && ReadIntTreeInline(inner, static_cast<kelParenthisNode*>(node)->GetInnerKind(), env, depth, bits);
    }
    if (depth >= g_nMaxIntTreeDepth)
        return false;
    if (kind == CHILD_ARRAY_ELEMENT) {
        // The index first: the element it names is read in place.
        kelArrayElementNode& access = *static_cast<kelArrayElementNode*>(node);
        int position;
        bool bare;
        return ReadIndexInt(access, env, depth + 1, position) && access.ReadPlainIntElement(position, env, bits, bare);
    }
    const kelForkNode& fork = *static_cast<kelForkNode*>(node);
    kelInterpreterNode* left = fork.GetLeftNode();
    kelInterpreterNode* right = fork.GetRightNode();
    int a;
    int b;
    return left && right && ReadIntTreeInline(left, fork.GetLeftKind(), env, depth + 1, a) &&
           ReadIntTreeInline(right, fork.GetRightKind(), env, depth + 1, b) &&
           CombineIntOperands(node, kind, a, b, bits);
}

// Whether `node`, of the child kind `kind`, and everything below it are of the
// kinds ReadIntTree reads, within the depth it reads to.
bool HasIntTreeShape(const kelInterpreterNode* node, int kind, int depth)
{
    switch (kind) {
    case CHILD_CONSTANT:
    case CHILD_VARIABLE:
        return true;
    case CHILD_OTHER:
        return false;
    case CHILD_PARENTHESIS: {
        const kelParenthisNode& parenthesis = *static_cast<const kelParenthisNode*>(node);
        return parenthesis.GetInnerNode() &&
               HasIntTreeShape(parenthesis.GetInnerNode(), parenthesis.GetInnerKind(), depth);
    }
    default:
        break;
    }
    if (depth >= g_nMaxIntTreeDepth)
        return false;
    const kelForkNode& fork = *static_cast<const kelForkNode*>(node);
    const kelInterpreterNode* left = fork.GetLeftNode();
    const kelInterpreterNode* right = fork.GetRightNode();
    if (!left || !right)
        return false;
    if (kind == CHILD_ARRAY_ELEMENT)
        return fork.GetLeftKind() == CHILD_VARIABLE && HasIntTreeShape(right, fork.GetRightKind(), depth + 1);
    return HasIntTreeShape(left, fork.GetLeftKind(), depth + 1) && HasIntTreeShape(right, fork.GetRightKind(), depth + 1);
}

// The value that executing the element access `access` in value mode would copy,
// read in place, when it is an int whose type is int itself: a new int then makes
// the same value. False where the access has to run.
TARVO_NOINLINE bool ReadBareIntElement(kelArrayElementNode& access, kelInterpreterEnvironment& env, int& bits)
{
    int position;
    bool bare = false;
    return ReadIndexInt(access, env, 0, position) && access.ReadPlainIntElement(position, env, bits, bare) && bare;
}

// ReadIntTree for an operator that can also execute itself, which reads its
// operands the same way: a tree whose operands held other values than plain ints
// the last time is left to it, instead of being read twice.
TARVO_INLINE bool ReadIntTreeFirst(const kelForkNode& node, int kind, kelInterpreterEnvironment& env, int& bits)
{
    if (!node.IsIntTreeLikely())
        return false;
    kelInterpreterNode* tree = const_cast<kelForkNode*>(&node);
    if (ReadIntTree(tree, kind, env, 0, bits))
        return true;
    node.NoteIntTreeMissed();
    return false;
}

// Whether a value is a plain int of the type int itself, without a name or const,
// as a new int is.
TARVO_INLINE bool IsBareInt(const Value& value)
{
    return value.IsPlainInt() && !value.IsConst() && value.GetInterpreterTypeRef().HasSameName(kelInterpreterType(TYPE_INT));
}

// Assigns a new int to the element that `access` names, in place, when the index
// reads as a plain int and the element is a plain int; false, changing nothing,
// where the access has to run.
TARVO_NOINLINE bool AssignBareIntElement(kelArrayElementNode& access, kelInterpreterEnvironment& env, int bits)
{
    int position;
    return ReadIndexInt(access, env, 0, position) && access.AssignBareIntElement(position, env, bits);
}

// Executes an infix operator in value mode whose operands are neither leaves nor
// int trees (calls, say): both are evaluated in their order, then combined, as the
// general path does for them.
template <class IntOperation, class Combination>
TARVO_NOINLINE bool ExecuteInfixOfOtherOperands(const kelForkNode& node, Value& result, kelInterpreterEnvironment& env,
                                                bool rightFirst, IntOperation ints, Combination combine)
{
    kelInterpreterNode* leftNode = node.GetLeftNode();
    kelInterpreterNode* rightNode = node.GetRightNode();
    if (!leftNode || !rightNode)
        return false;
    Value firstValue;
    Value secondValue;
    if (!EvaluateOperand(rightFirst ? rightNode : leftNode, firstValue, env) ||
        !EvaluateOperand(rightFirst ? leftNode : rightNode, secondValue, env))
        return false;
    Value& left = rightFirst ? secondValue : firstValue;
    Value& right = rightFirst ? firstValue : secondValue;
    if (ArePlainInts(left, right)) {
        StoreIntsValue(result, ints(ReadInt(left), ReadInt(right), env));
        return true;
    }
    return combine(left, right, result, env);
}

// Executes an infix operator: two operands that read as plain ints without
// executing anything are combined here; everything else takes the general path.
template <class IntOperation, class Combination>
TARVO_INLINE bool ExecuteInfixOperator(const kelForkNode& node, int mode, Value& result, kelInterpreterEnvironment& env,
                                       bool rightFirst, IntOperation ints, Combination combine)
{
    if (mode == EXECUTE_VALUE && node.GetLeftKind() == CHILD_OTHER && node.GetRightKind() == CHILD_OTHER)
        return ExecuteInfixOfOtherOperands(node, result, env, rightFirst, ints, combine);
    int left;
    int right;
    if (mode == EXECUTE_VALUE && node.HasIntTreeOperands() &&
        ReadIntTreeInline(node.GetLeftNode(), node.GetLeftKind(), env, 0, left) &&
        ReadIntTreeInline(node.GetRightNode(), node.GetRightKind(), env, 0, right)) {
        node.NoteIntTreeFound();
        StoreIntsValue(result, ints(left, right, env));
        return true;
    }
    return ExecuteInfixBeyondInts(node, mode, result, env, rightFirst, ints, combine);
}

// The int results of two plain ints, as the general rules give them.

inline Value AddInts(int a, int b, kelInterpreterEnvironment&)
{
    return Value(ToInt(Word(a) + Word(b)));
}

inline Value SubInts(int a, int b, kelInterpreterEnvironment&)
{
    return Value(ToInt(Word(a) - Word(b)));
}

inline Value MultInts(int a, int b, kelInterpreterEnvironment&)
{
    return Value(ToInt(Word(a) * Word(b)));
}

inline Value DivInts(int a, int b, kelInterpreterEnvironment& env)
{
    if (b == 0)
        RaiseDivisionByZero(env);
    // The most negative int divided by -1 wraps to itself instead of trapping.
    return Value(b == -1 ? ToInt(0u - Word(a)) : a / b);
}

inline Value ModInts(int a, int b, kelInterpreterEnvironment& env)
{
    if (b == 0)
        RaiseDivisionByZero(env);
    return Value(b == -1 ? 0 : a % b);
}

inline Value BinAndInts(int a, int b, kelInterpreterEnvironment&)
{
    return Value(ToInt(Word(a) & Word(b)));
}

inline Value BinOrInts(int a, int b, kelInterpreterEnvironment&)
{
    return Value(ToInt(Word(a) | Word(b)));
}

inline Value EqualInts(int a, int b, kelInterpreterEnvironment&)
{
    return Value(a == b);
}

inline Value NotEqualInts(int a, int b, kelInterpreterEnvironment&)
{
    return Value(a != b);
}

// Executes the operand of a prefix operator, which is its right child.
bool ExecuteOperand(const kelForkNode& node, Value& operand, kelInterpreterEnvironment& env)
{
    kelInterpreterNode* operandNode = node.GetRightNode();
    return operandNode && EvaluateOperand(operandNode, operand, env);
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
    // A stored plain int, the usual loop counter, steps in place.
    Value* stored = target.GetAddress();
    if (stored && stored->IsPlainInt()) {
        const std::uint32_t old = Bits(*stored);
        if (!prefix)
            result.AssignInt(ToInt(old));
        stored->SetPlainInt(ToInt(old + static_cast<std::uint32_t>(step)));
        if (prefix)
            result.AssignInt(ReadInt(*stored));
        return;
    }
    const std::uint32_t old = Bits(target);
    if (!prefix)
        result = Value(ToInt(old));
    target.CastAndAssign(Value(ToInt(old + static_cast<std::uint32_t>(step))));
    if (prefix)
        result = Value(ReadInt(target));
}

// What the step of an array element needs, handed through the element store.
struct Step
{
    int nStep;
    bool bPrefix;
    Value* pResult;
};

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
    const bool prefix = node.GetRightNode() != nullptr;
    kelInterpreterNode* operandNode = prefix ? node.GetRightNode() : node.GetLeftNode();
    if (!operandNode)
        return false;
    const int kind = prefix ? node.GetRightKind() : node.GetLeftKind();
    if (kind == CHILD_ARRAY_ELEMENT) {
        Step context = {step, prefix, &result};
        return static_cast<kelArrayElementNode*>(operandNode)->UpdateElement(&StepElement, &context, env);
    }
    // A variable is stepped where it is stored, as through the reference its
    // l-value would be.
    if (kind == CHILD_VARIABLE) {
        if (Value* stored = static_cast<kelVariableNode*>(operandNode)->FindStoredValue(env)) {
            StepValue(*stored, step, prefix, result);
            return true;
        }
    }
    Value target;
    if (!operandNode->Execute(EXECUTE_LVALUE, target, env))
        return false;
    StepValue(target, step, prefix, result);
    return true;
}

// The values of the two-operand operators from their operands' values by the
// general rules, shared by their Execute and their CombineOperands. Execute
// combines two plain ints before it comes here, by the int operations above.

inline bool CombineAdd(Value& l, Value& r, Value& result, kelInterpreterEnvironment&)
{
    if (l.IsString() || r.IsString()) {
        // The left operand is a copy made for this sum, so its text may be taken over.
        result = Value::Concatenate(std::move(l), r);
    } else if (IsInt(l) && IsInt(r)) {
        result = Value(ToInt(Bits(l) + Bits(r)));
    } else {
        result = Value(l.GetDouble() + r.GetDouble());
    }
    return true;
}

inline bool CombineSub(Value& l, Value& r, Value& result, kelInterpreterEnvironment&)
{
    if (IsInt(l) && IsInt(r))
        result = Value(ToInt(Bits(l) - Bits(r)));
    else
        result = Value(l.GetDouble() - r.GetDouble());
    return true;
}

inline bool CombineMult(Value& l, Value& r, Value& result, kelInterpreterEnvironment&)
{
    if (IsInt(l) && IsInt(r))
        result = Value(ToInt(Bits(l) * Bits(r)));
    else
        result = Value(l.GetDouble() * r.GetDouble());
    return true;
}

inline bool CombineDiv(Value& l, Value& r, Value& result, kelInterpreterEnvironment& env)
{
    const double divisor = r.GetDouble();
    if (divisor == 0.0)
        RaiseDivisionByZero(env);
    if (IsInt(l) && IsInt(r)) {
        const int dividend = ReadInt(l);
        const int intDivisor = ReadInt(r);
        // The int reading of a pointer is never 0 when its double reading is not,
        // but a zero here must not reach the hardware division.
        if (intDivisor == 0)
            RaiseDivisionByZero(env);
        // The most negative int divided by -1 wraps to itself instead of trapping.
        result = Value(intDivisor == -1 ? ToInt(0u - Bits(l)) : dividend / intDivisor);
    } else {
        result = Value(l.GetDouble() / divisor);
    }
    return true;
}

inline bool CombineMod(Value& l, Value& r, Value& result, kelInterpreterEnvironment& env)
{
    const int divisor = ReadInt(r);
    if (divisor == 0)
        RaiseDivisionByZero(env);
    // Any int modulo -1 is 0; computing it for the most negative int would trap.
    result = Value(divisor == -1 ? 0 : ReadInt(l) % divisor);
    return true;
}

inline bool CombineShift(Value& l, Value& r, Value& result, kelInterpreterEnvironment&, bool leftShift)
{
    const unsigned places = Bits(r) & 31u;
    // The left shift runs on the bit pattern; the right shift keeps the sign.
    result = Value(leftShift ? ToInt(Bits(l) << places) : ReadInt(l) >> places);
    return true;
}

inline bool CombineLess(Value& l, Value& r, Value& result, kelInterpreterEnvironment&, bool orEqual)
{
    const double a = l.GetDouble();
    const double b = r.GetDouble();
    result = Value(orEqual ? a <= b : a < b);
    return true;
}

inline bool CombineMore(Value& l, Value& r, Value& result, kelInterpreterEnvironment&, bool orEqual)
{
    const double a = l.GetDouble();
    const double b = r.GetDouble();
    result = Value(orEqual ? a >= b : a > b);
    return true;
}

inline bool CombineEqual(Value& l, Value& r, Value& result, kelInterpreterEnvironment&)
{
    result = Value(l.GetDouble() == r.GetDouble());
    return true;
}

inline bool CombineNotEqual(Value& l, Value& r, Value& result, kelInterpreterEnvironment&)
{
    result = Value(l.GetDouble() != r.GetDouble());
    return true;
}

inline bool CombineBinAnd(Value& l, Value& r, Value& result, kelInterpreterEnvironment&)
{
    result = Value(ToInt(Bits(l) & Bits(r)));
    return true;
}

inline bool CombineBinOr(Value& l, Value& r, Value& result, kelInterpreterEnvironment&)
{
    result = Value(ToInt(Bits(l) | Bits(r)));
    return true;
}

inline bool CombineComma(Value&, Value& r, Value& result, kelInterpreterEnvironment&)
{
    result = r.CopyValue();
    return true;
}

} // namespace

kelForkNode::kelForkNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelInterpreterNode("ForkNode"), m_nLeftKind(static_cast<unsigned char>(KindOfChild(left))),
      m_nRightKind(static_cast<unsigned char>(KindOfChild(right))), m_pLeft(left), m_pRight(right)
{
}

int kelForkNode::KindOfChild(const kelInterpreterNode* node)
{
    if (!node)
        return CHILD_OTHER;
    const std::type_info* type = &typeid(*node);
    if (type == &typeid(kelVariableNode))
        return CHILD_VARIABLE;
    if (type == &typeid(kelConstantNode))
        return CHILD_CONSTANT;
    if (type == &typeid(kelArrayElementNode))
        return CHILD_ARRAY_ELEMENT;
    if (type == &typeid(kelAddOperatorNode))
        return CHILD_ADD;
    if (type == &typeid(kelSubOperatorNode))
        return CHILD_SUB;
    if (type == &typeid(kelMultOperatorNode))
        return CHILD_MULT;
    if (type == &typeid(kelParenthisNode))
        return CHILD_PARENTHESIS;
    if (type == &typeid(kelModOperatorNode))
        return CHILD_MOD;
    if (type == &typeid(kelDivOperatorNode))
        return CHILD_DIV;
    if (type == &typeid(kelShiftOperatorNode))
        return CHILD_SHIFT;
    if (type == &typeid(kelBinAndOperatorNode))
        return CHILD_BIN_AND;
    if (type == &typeid(kelBinOrOperatorNode))
        return CHILD_BIN_OR;
    return CHILD_OTHER;
}

bool kelForkNode::NoteIntTreeOperands() const
{
    if (m_nIntTree != INT_TREE_UNKNOWN)
        return m_nIntTree == INT_TREE_MISSED;
    const bool yes = m_pLeft && m_pRight && HasIntTreeShape(m_pLeft, m_nLeftKind, 0) &&
                     HasIntTreeShape(m_pRight, m_nRightKind, 0);
    m_nIntTree = yes ? INT_TREE_YES : INT_TREE_NO;
    return yes;
}

kelForkNode::~kelForkNode()
{
    kelInterpreterNode* left = m_pLeft;
    kelInterpreterNode* right = m_pRight;
    if (!dynamic_cast<kelForkNode*>(left) && !dynamic_cast<kelForkNode*>(right)) {
        delete left;
        delete right;
        return;
    }
    // The forks below are taken apart here, one after the other, so that deleting a
    // long chain of operators does not nest one destructor call per node.
    std::vector<kelInterpreterNode*> pending{right, left};
    while (!pending.empty()) {
        kelInterpreterNode* node = pending.back();
        pending.pop_back();
        if (kelForkNode* fork = dynamic_cast<kelForkNode*>(node)) {
            pending.push_back(fork->m_pRight);
            pending.push_back(fork->m_pLeft);
            fork->m_pLeft = nullptr;
            fork->m_pRight = nullptr;
        }
        delete node;
    }
}

kelOperatorNode::kelOperatorNode(const std::string& operatorText, int level, kelInterpreterNode* left,
                                 kelInterpreterNode* right)
    : kelForkNode(left, right), m_nLevel(level), m_strOperator(operatorText)
{
}

kelOperatorNode::~kelOperatorNode() = default;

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

bool kelOperatorNode::CombineOperands(kelInterpreterValue&, kelInterpreterValue&, kelInterpreterValue&,
                                      kelInterpreterEnvironment&)
{
    return false;
}

bool kelOperatorNode::GenerateCppCode(std::string& out)
{
    kelInterpreterNode* left = GetLeftNode();
    kelInterpreterNode* right = GetRightNode();
    if (!left && !right)
        return false;
    if (IsChainOperator(left) || IsChainOperator(right))
        return AppendChainText(*this, out);
    std::string leftText;
    std::string rightText;
    if (left && !left->GenerateCppCode(leftText))
        return false;
    if (right && !right->GenerateCppCode(rightText))
        return false;
    out += leftText;
    AppendCppOperator(*this, out);
    out += rightText;
    return true;
}

// The operator line with text and level, then "L:" and "R:" with the children, two
// spaces further in. Chain operators below are dumped in the same loop, without
// recursion; other children dump themselves.
bool kelOperatorNode::Dump(std::ostream& out, const std::string& indent) const
{
    struct DumpFrame
    {
        const kelOperatorNode* node;
        std::size_t depth;
        int step;
    };
    // The indent of the frame on top; consecutive frames differ by one level, so it
    // changes by two spaces at a time.
    std::string pad(indent);
    std::vector<DumpFrame> frames{{this, 0, 0}};
    while (!frames.empty()) {
        DumpFrame& frame = frames.back();
        const kelOperatorNode& node = *frame.node;
        const std::size_t depth = frame.depth;
        pad.resize(indent.size() + 2 * depth, ' ');
        kelInterpreterNode* child = nullptr;
        const char* label = nullptr;
        switch (frame.step++) {
        case 0:
            out << pad << "Node=OperatorNode(" << node.m_strOperator << ") [" << node.m_nLevel << "]";
            if (node.m_nLevel == OPERATOR_LEVEL_PREFIX)
                out << " [UNARY]";
            out << std::endl;
            child = node.GetLeftNode();
            label = "L:";
            break;
        case 1:
            child = node.GetRightNode();
            label = "R:";
            break;
        default:
            frames.pop_back();
            continue;
        }
        if (!child)
            continue;
        out << pad << label << std::endl;
        if (IsChainOperator(child)) {
            frames.push_back({static_cast<const kelOperatorNode*>(child), depth + 1, 0});
            continue;
        }
        pad.append(2, ' ');
        child->Dump(out, pad);
    }
    return true;
}

kelAddOperatorNode::kelAddOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("+", OPERATOR_LEVEL_ADDITIVE, left, right)
{
    SetChainKind(CHAIN_LEFT_FIRST);
}

bool kelAddOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    return ExecuteInfixOperator(
        *this, mode, result, env, false,
        [](int a, int b, kelInterpreterEnvironment& environment) { return AddInts(a, b, environment); },
        [](Value& l, Value& r, Value& out, kelInterpreterEnvironment& environment) {
            return CombineAdd(l, r, out, environment);
        });
}

bool kelAddOperatorNode::CombineOperands(kelInterpreterValue& left, kelInterpreterValue& right,
                                         kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    return CombineAdd(left, right, result, env);
}

kelSubOperatorNode::kelSubOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("-", OPERATOR_LEVEL_ADDITIVE, left, right)
{
    SetChainKind(CHAIN_LEFT_FIRST);
}

bool kelSubOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    return ExecuteInfixOperator(
        *this, mode, result, env, false,
        [](int a, int b, kelInterpreterEnvironment& environment) { return SubInts(a, b, environment); },
        [](Value& l, Value& r, Value& out, kelInterpreterEnvironment& environment) {
            return CombineSub(l, r, out, environment);
        });
}

bool kelSubOperatorNode::CombineOperands(kelInterpreterValue& left, kelInterpreterValue& right,
                                         kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    return CombineSub(left, right, result, env);
}

kelMultOperatorNode::kelMultOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("*", OPERATOR_LEVEL_MULTIPLICATIVE, left, right)
{
    SetChainKind(CHAIN_LEFT_FIRST);
}

bool kelMultOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    return ExecuteInfixOperator(
        *this, mode, result, env, false,
        [](int a, int b, kelInterpreterEnvironment& environment) { return MultInts(a, b, environment); },
        [](Value& l, Value& r, Value& out, kelInterpreterEnvironment& environment) {
            return CombineMult(l, r, out, environment);
        });
}

bool kelMultOperatorNode::CombineOperands(kelInterpreterValue& left, kelInterpreterValue& right,
                                          kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    return CombineMult(left, right, result, env);
}

kelDivOperatorNode::kelDivOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("/", OPERATOR_LEVEL_MULTIPLICATIVE, left, right)
{
    SetChainKind(CHAIN_LEFT_FIRST);
}

bool kelDivOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    return ExecuteInfixOperator(
        *this, mode, result, env, false,
        [](int a, int b, kelInterpreterEnvironment& environment) { return DivInts(a, b, environment); },
        [](Value& l, Value& r, Value& out, kelInterpreterEnvironment& environment) {
            return CombineDiv(l, r, out, environment);
        });
}

bool kelDivOperatorNode::CombineOperands(kelInterpreterValue& left, kelInterpreterValue& right,
                                         kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    return CombineDiv(left, right, result, env);
}

kelModOperatorNode::kelModOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("%", OPERATOR_LEVEL_MULTIPLICATIVE, left, right)
{
    SetChainKind(CHAIN_LEFT_FIRST);
}

bool kelModOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    return ExecuteInfixOperator(
        *this, mode, result, env, false,
        [](int a, int b, kelInterpreterEnvironment& environment) { return ModInts(a, b, environment); },
        [](Value& l, Value& r, Value& out, kelInterpreterEnvironment& environment) {
            return CombineMod(l, r, out, environment);
        });
}

bool kelModOperatorNode::CombineOperands(kelInterpreterValue& left, kelInterpreterValue& right,
                                         kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    return CombineMod(left, right, result, env);
}

kelShiftOperatorNode::kelShiftOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("<<", OPERATOR_LEVEL_SHIFT, left, right), m_bLeft(true)
{
    SetChainKind(CHAIN_LEFT_FIRST);
}

void kelShiftOperatorNode::SetLeftShift(bool leftShift)
{
    NoteTreeEdit();
    m_bLeft = leftShift;
    SetOperatorText(leftShift ? "<<" : ">>");
}

bool kelShiftOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    const bool leftShift = m_bLeft;
    return ExecuteInfixOperator(
        *this, mode, result, env, false,
        [leftShift](int a, int b, kelInterpreterEnvironment&) {
            const unsigned places = Word(b) & 31u;
            return Value(leftShift ? ToInt(Word(a) << places) : a >> places);
        },
        [leftShift](Value& l, Value& r, Value& out, kelInterpreterEnvironment& environment) {
            return CombineShift(l, r, out, environment, leftShift);
        });
}

bool kelShiftOperatorNode::CombineOperands(kelInterpreterValue& left, kelInterpreterValue& right,
                                           kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    return CombineShift(left, right, result, env, m_bLeft);
}

kelLessOperatorNode::kelLessOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("<", OPERATOR_LEVEL_RELATIONAL, left, right), m_bOrEqual(false)
{
    SetChainKind(CHAIN_RIGHT_FIRST);
}

void kelLessOperatorNode::SetOrEqual(bool orEqual)
{
    NoteTreeEdit();
    m_bOrEqual = orEqual;
    SetOperatorText(orEqual ? "<=" : "<");
}

bool kelLessOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    const bool orEqual = m_bOrEqual;
    return ExecuteInfixOperator(
        *this, mode, result, env, true,
        [orEqual](int a, int b, kelInterpreterEnvironment&) { return Value(orEqual ? a <= b : a < b); },
        [orEqual](Value& l, Value& r, Value& out, kelInterpreterEnvironment& environment) {
            return CombineLess(l, r, out, environment, orEqual);
        });
}

bool kelLessOperatorNode::CombineOperands(kelInterpreterValue& left, kelInterpreterValue& right,
                                          kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    return CombineLess(left, right, result, env, m_bOrEqual);
}

kelMoreOperatorNode::kelMoreOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode(">", OPERATOR_LEVEL_RELATIONAL, left, right), m_bOrEqual(false)
{
    SetChainKind(CHAIN_RIGHT_FIRST);
}

void kelMoreOperatorNode::SetOrEqual(bool orEqual)
{
    NoteTreeEdit();
    m_bOrEqual = orEqual;
    SetOperatorText(orEqual ? ">=" : ">");
}

bool kelMoreOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    const bool orEqual = m_bOrEqual;
    return ExecuteInfixOperator(
        *this, mode, result, env, true,
        [orEqual](int a, int b, kelInterpreterEnvironment&) { return Value(orEqual ? a >= b : a > b); },
        [orEqual](Value& l, Value& r, Value& out, kelInterpreterEnvironment& environment) {
            return CombineMore(l, r, out, environment, orEqual);
        });
}

bool kelMoreOperatorNode::CombineOperands(kelInterpreterValue& left, kelInterpreterValue& right,
                                          kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    return CombineMore(left, right, result, env, m_bOrEqual);
}

kelEqualOperatorNode::kelEqualOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("==", OPERATOR_LEVEL_EQUALITY, left, right)
{
    SetChainKind(CHAIN_RIGHT_FIRST);
}

bool kelEqualOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    return ExecuteInfixOperator(
        *this, mode, result, env, true,
        [](int a, int b, kelInterpreterEnvironment& environment) { return EqualInts(a, b, environment); },
        [](Value& l, Value& r, Value& out, kelInterpreterEnvironment& environment) {
            return CombineEqual(l, r, out, environment);
        });
}

bool kelEqualOperatorNode::CombineOperands(kelInterpreterValue& left, kelInterpreterValue& right,
                                           kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    return CombineEqual(left, right, result, env);
}

kelNotEqualOperatorNode::kelNotEqualOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("!=", OPERATOR_LEVEL_EQUALITY, left, right)
{
    SetChainKind(CHAIN_RIGHT_FIRST);
}

bool kelNotEqualOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    return ExecuteInfixOperator(
        *this, mode, result, env, true,
        [](int a, int b, kelInterpreterEnvironment& environment) { return NotEqualInts(a, b, environment); },
        [](Value& l, Value& r, Value& out, kelInterpreterEnvironment& environment) {
            return CombineNotEqual(l, r, out, environment);
        });
}

bool kelNotEqualOperatorNode::CombineOperands(kelInterpreterValue& left, kelInterpreterValue& right,
                                              kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    return CombineNotEqual(left, right, result, env);
}

kelBinAndOperatorNode::kelBinAndOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("&", OPERATOR_LEVEL_BIT_AND, left, right)
{
    SetChainKind(CHAIN_LEFT_FIRST);
}

bool kelBinAndOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    return ExecuteInfixOperator(
        *this, mode, result, env, false,
        [](int a, int b, kelInterpreterEnvironment& environment) { return BinAndInts(a, b, environment); },
        [](Value& l, Value& r, Value& out, kelInterpreterEnvironment& environment) {
            return CombineBinAnd(l, r, out, environment);
        });
}

bool kelBinAndOperatorNode::CombineOperands(kelInterpreterValue& left, kelInterpreterValue& right,
                                            kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    return CombineBinAnd(left, right, result, env);
}

kelBinOrOperatorNode::kelBinOrOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("|", OPERATOR_LEVEL_BIT_OR, left, right)
{
    SetChainKind(CHAIN_LEFT_FIRST);
}

bool kelBinOrOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    return ExecuteInfixOperator(
        *this, mode, result, env, false,
        [](int a, int b, kelInterpreterEnvironment& environment) { return BinOrInts(a, b, environment); },
        [](Value& l, Value& r, Value& out, kelInterpreterEnvironment& environment) {
            return CombineBinOr(l, r, out, environment);
        });
}

bool kelBinOrOperatorNode::CombineOperands(kelInterpreterValue& left, kelInterpreterValue& right,
                                           kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    return CombineBinOr(left, right, result, env);
}

kelLogAndOperatorNode::kelLogAndOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("&&", OPERATOR_LEVEL_LOGICAL_AND, left, right)
{
    SetChainKind(CHAIN_LOGICAL_AND);
}

bool kelLogAndOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    kelInterpreterNode* left = GetLeftNode();
    kelInterpreterNode* right = GetRightNode();
    if (!left || !right)
        return false;
    Value l;
    if (!EvaluateOperand(left, l, env))
        return false;
    if (!l.GetBool()) {
        result = Value(false);
        return true;
    }
    Value r;
    if (!EvaluateOperand(right, r, env))
        return false;
    result = Value(r.GetBool());
    return true;
}

kelLogOrOperatorNode::kelLogOrOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("||", OPERATOR_LEVEL_LOGICAL_OR, left, right)
{
    SetChainKind(CHAIN_LOGICAL_OR);
}

bool kelLogOrOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    kelInterpreterNode* left = GetLeftNode();
    kelInterpreterNode* right = GetRightNode();
    if (!left || !right)
        return false;
    Value l;
    if (!EvaluateOperand(left, l, env))
        return false;
    if (l.GetBool()) {
        result = Value(true);
        return true;
    }
    Value r;
    if (!EvaluateOperand(right, r, env))
        return false;
    result = Value(r.GetBool());
    return true;
}

kelAssignOperatorNode::kelAssignOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("=", OPERATOR_LEVEL_ASSIGNMENT, left, right)
{
    SetChainKind(CHAIN_ASSIGNMENT);
}

bool kelAssignOperatorNode::Execute(int, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    kelInterpreterNode* left = GetLeftNode();
    kelInterpreterNode* right = GetRightNode();
    if (!left || !right)
        return false;
    if (env.IsDebugMode())
        TraceAssignment(*left, *right);

    // A literal is assigned from where it is stored, as the copy it would give.
    Value copy;
    const Value* source = &copy;
    const int rightKind = GetRightKind();
    int bits;
    if (rightKind == CHILD_CONSTANT && !static_cast<kelConstantNode*>(right)->GetValue().IsReference()) {
        source = &static_cast<kelConstantNode*>(right)->GetValue();
    } else if (IsIntOperatorKind(rightKind) && ReadIntTreeFirst(*static_cast<kelForkNode*>(right), rightKind, env, bits)) {
        // A new plain int for a variable that holds a plain int is written in place,
        // as converting it would write it.
        if (GetLeftKind() == CHILD_VARIABLE) {
            Value* stored = static_cast<kelVariableNode*>(left)->FindStoredValue(env);
            if (stored && stored->IsPlainInt()) {
                stored->SetPlainInt(bits);
                result.AssignInt(bits);
                return true;
            }
        }
        copy = Value(bits);
    } else if (rightKind == CHILD_ARRAY_ELEMENT && ReadBareIntElement(*static_cast<kelArrayElementNode*>(right), env, bits)) {
        copy = Value(bits);
    } else if (const int reading = kelNumberTree::ReadAssignment(*this, env, copy, result)) {
        if (reading == kelNumberTree::ASSIGNMENT_DONE)
            return true;
    } else if (!EvaluateOperand(right, copy, env)) {
        return false;
    }
    const Value& value = *source;
    // An array element takes the value in its array's store, without a reference.
    if (GetLeftKind() == CHILD_ARRAY_ELEMENT) {
        if (IsBareInt(value) && AssignBareIntElement(*static_cast<kelArrayElementNode*>(left), env, ReadInt(value))) {
            result.AssignInt(ReadInt(value));
            return true;
        }
        bool assigned = false;
        if (!static_cast<kelArrayElementNode*>(left)->AssignElement(value, assigned, env))
            RaiseNoLValue(env);
        if (!assigned)
            RaiseCanNotCast(env);
        result = value.CopyValue();
        return true;
    }
    // A variable takes the value where it is stored, as through the reference its
    // l-value would be.
    Value* stored = nullptr;
    if (GetLeftKind() == CHILD_VARIABLE)
        stored = static_cast<kelVariableNode*>(left)->FindStoredValue(env);
    Value target;
    if (!stored) {
        if (!left->Execute(EXECUTE_LVALUE, target, env))
            RaiseNoLValue(env);
        stored = &target;
    }
    if (!stored->CastAndAssign(value))
        RaiseCanNotCast(env);
    // The expression's value is the right side as it was, not the converted target
    // (a reference's target's value); a plain value is assigned without a temporary.
    if (value.IsReference())
        result = value.CopyValue();
    else
        result = value;
    return true;
}

kelCommaOperatorNode::kelCommaOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode(",", OPERATOR_LEVEL_COMMA, left, right)
{
    SetChainKind(CHAIN_LEFT_FIRST);
}

bool kelCommaOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    Value l;
    Value r;
    if (!ExecuteInfix(*this, mode, l, r, env, false))
        return false;
    return CombineComma(l, r, result, env);
}

bool kelCommaOperatorNode::CombineOperands(kelInterpreterValue& left, kelInterpreterValue& right,
                                           kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    return CombineComma(left, right, result, env);
}

kelPlusOperatorNode::kelPlusOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode(std::string("+") + g_szSignSuffix, OPERATOR_LEVEL_PREFIX, left, right)
{
}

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
    : kelOperatorNode(std::string("-") + g_szSignSuffix, OPERATOR_LEVEL_PREFIX, left, right)
{
}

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
        result = Value(ToInt(0u - Bits(operand)));
        return true;
    default:
        return false;
    }
}

kelNotOperatorNode::kelNotOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("!", OPERATOR_LEVEL_PREFIX, left, right)
{
}

bool kelNotOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    // An operand that reads as a plain int is tested without a value of its own.
    int bits;
    if (GetRightNode() && ReadIntTreeInline(GetRightNode(), GetRightKind(), env, 0, bits)) {
        result = Value(bits == 0);
        return true;
    }
    Value operand;
    if (!ExecuteOperand(*this, operand, env))
        return false;
    result = Value(operand.GetInt() == 0);
    return true;
}

kelInvertOperatorNode::kelInvertOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("~", OPERATOR_LEVEL_PREFIX, left, right)
{
}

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
    : kelOperatorNode("++", OPERATOR_LEVEL_PREFIX, left, right)
{
}

bool kelIncOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    return ExecuteStep(*this, 1, mode, result, env);
}

kelDecOperatorNode::kelDecOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("--", OPERATOR_LEVEL_PREFIX, left, right)
{
}

bool kelDecOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    return ExecuteStep(*this, -1, mode, result, env);
}

// --- int readings for statements -------------------------------------------------

int ComparisonKindOf(const kelInterpreterNode* node)
{
    if (!node)
        return COMPARISON_NONE;
    const std::type_info* type = &typeid(*node);
    if (type == &typeid(kelLessOperatorNode))
        return COMPARISON_LESS;
    if (type == &typeid(kelMoreOperatorNode))
        return COMPARISON_MORE;
    if (type == &typeid(kelEqualOperatorNode))
        return COMPARISON_EQUAL;
    if (type == &typeid(kelNotEqualOperatorNode))
        return COMPARISON_NOT_EQUAL;
    return COMPARISON_NONE;
}

bool ReadIntComparison(kelInterpreterNode* node, int comparisonKind, kelInterpreterEnvironment& env, bool& truth)
{
    const kelForkNode& fork = *static_cast<kelForkNode*>(node);
    // Operands that are no plain ints may still read as numbers.
    if (!fork.IsIntTreeLikely())
        return kelNumberTree::ReadComparison(node, comparisonKind, env, truth);
    int a;
    int b;
    if (!ReadIntTreeInline(fork.GetLeftNode(), fork.GetLeftKind(), env, 0, a) ||
        !ReadIntTreeInline(fork.GetRightNode(), fork.GetRightKind(), env, 0, b)) {
        fork.NoteIntTreeMissed();
        return kelNumberTree::ReadComparison(node, comparisonKind, env, truth);
    }
    fork.NoteIntTreeFound();
    switch (comparisonKind) {
    case COMPARISON_LESS:
        truth = static_cast<kelLessOperatorNode*>(node)->IsOrEqual() ? a <= b : a < b;
        return true;
    case COMPARISON_MORE:
        truth = static_cast<kelMoreOperatorNode*>(node)->IsOrEqual() ? a >= b : a > b;
        return true;
    case COMPARISON_EQUAL:
        truth = a == b;
        return true;
    case COMPARISON_NOT_EQUAL:
        truth = a != b;
        return true;
    default:
        return false;
    }
}
