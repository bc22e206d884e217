// Unit tests of the reading of number trees: every operator and comparison over
// int, double and mixed operands reads what executing it gives, value and type,
// including -0.0, NaN, infinities, the int limits and ints that wrap inside a
// mixed tree; what it does not read (other kinds, references, a zero divisor) it
// leaves to the execution.
#include <gtest/gtest.h>

#include "kelTestSupport.h"

#include <climits>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kelInterpreterEnvironment.h"
#include "kelInterpreterValue.h"
#include "runtime/kelRuntimeError.h"
#include "runtime/kelRuntimeException.h"
#include "tree/kelLeafNodes.h"
#include "tree/kelNumberTree.h"
#include "tree/kelOperatorNodes.h"

namespace {

typedef kelInterpreterValue V;
// The tests hold the root of a tree this way, while the builders below hand out raw pointers. A
// nested call gives its result straight to the parent node, so just the outermost node is wrapped.
typedef std::unique_ptr<kelInterpreterNode> Tree;

kelInterpreterNode* Op(const std::string& text, kelInterpreterNode* left, kelInterpreterNode* right)
{
    kelOperatorNode* node = MakeOperator(text);
    node->SetLeftNode(left);
    node->SetRightNode(right);
    return node;
}

kelInterpreterNode* Var(const std::string& name)
{
    return new kelVariableNode(name);
}

kelInterpreterNode* C(const V& value)
{
    return new kelConstantNode(value);
}

// The shape of the tree already fixes the grouping. The extra node makes a reading pass through
// parentheses between an operator and its operand, as in a parsed expression.
kelInterpreterNode* Paren(kelInterpreterNode* inner)
{
    return new kelParenthisNode(inner);
}

const std::vector<std::string> g_Arithmetic = {"+", "-", "*", "/"};
const std::vector<std::string> g_Comparisons = {"<", "<=", ">", ">=", "==", "!="};

// Same type and the same payload: ints equal, doubles bit for bit (-0.0 is not
// 0.0, and a NaN only matches the same NaN).
::testing::AssertionResult SameValue(const V& fast, const V& general)
{
    // The type is compared before the payload, so a reading of int 1 does not pass for an executed
    // 1.0.
    bool same = fast.GetTypeString() == general.GetTypeString() && fast.GetType() == general.GetType();
    if (same && general.GetType() == TYPE_DOUBLE) {
        const double a = fast.GetDouble();
        const double b = general.GetDouble();
        // An == here would accept -0.0 for 0.0 and reject a NaN compared with itself.
        same = std::memcmp(&a, &b, sizeof a) == 0;
    } else if (same) {
        same = fast.GetInt() == general.GetInt();
    }
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "read " << fast.GetTypeString() << " " << fast.GetString()
                                         << ", executed " << general.GetTypeString() << " " << general.GetString();
}

// What executing a tree in value mode gives: its value, or the error it raised.
struct Execution
{
    // Holds a result only while error is 0, so callers check error first.
    V value;
    int error = 0;
};

Execution Execute(kelInterpreterNode& tree, kelInterpreterEnvironment& env)
{
    Execution execution;
    try {
        // A false return is a test failure but leaves error at 0; an exception is what marks an
        // execution as failed.
        EXPECT_TRUE(tree.Execute(EXECUTE_VALUE, execution.value, env));
    } catch (const kelRuntimeException&) {
        // The code is taken from the environment, not from the exception. Exceptions of other
        // types pass through and end the test.
        execution.error = env.GetLastErrorCode();
    }
    return execution;
}

// Reads `tree` (an arithmetic operator or a comparison) as the statements do,
// into the value its execution would give; false where it is not read.
bool Read(kelInterpreterNode& tree, kelInterpreterEnvironment& env, V& value)
{
    int comparison = COMPARISON_NONE;
    // The node's class decides the route: a match goes to ReadComparison, which gives a bool, and
    // the rest go to ReadValue with the kind that KindOfChild reports.
    if (dynamic_cast<kelLessOperatorNode*>(&tree))
        comparison = COMPARISON_LESS;
    else if (dynamic_cast<kelMoreOperatorNode*>(&tree))
        comparison = COMPARISON_MORE;
    else if (dynamic_cast<kelEqualOperatorNode*>(&tree))
        comparison = COMPARISON_EQUAL;
    else if (dynamic_cast<kelNotEqualOperatorNode*>(&tree))
        comparison = COMPARISON_NOT_EQUAL;
    if (comparison == COMPARISON_NONE)
        return kelNumberTree::ReadValue(&tree, kelForkNode::KindOfChild(&tree), env, value);
    bool truth = false;
    if (!kelNumberTree::ReadComparison(&tree, comparison, env, truth))
        return false;
    // The truth is wrapped as a bool value so that SameValue can compare its type with the
    // executed one. A refused comparison returns earlier and leaves value as it was.
    value = V(truth);
    return true;
}

// A fresh tree is read exactly where its execution gives a value, and the reading
// is that value; where the execution raises (a zero divisor) nothing is read.
void ExpectReadAsExecuted(kelInterpreterNode& tree, TestScript& script, const std::string& what)
{
    SCOPED_TRACE(what);
    V read;
    // The reading must come before the execution, or the tree would no longer be fresh when it is
    // read.
    const bool wasRead = Read(tree, script.env, read);
    const Execution executed = Execute(tree, script.env);
    if (executed.error != 0) {
        // A zero divisor is the one error accepted here. The function then returns, because there
        // is no executed value to compare.
        EXPECT_EQ(RTE_DIVISION_BY_ZERO, executed.error);
        EXPECT_FALSE(wasRead);
        return;
    }
    // A failure leaves this helper alone, so an unwritten reading is not compared and the caller's
    // loop goes on to its next tree.
    ASSERT_TRUE(wasRead);
    EXPECT_TRUE(SameValue(read, executed.value));
}

const double g_NaN = std::numeric_limits<double>::quiet_NaN();
const double g_Inf = std::numeric_limits<double>::infinity();

// The values are paired with each other to reach the edges: INT_MAX + 7 and INT_MIN / -1 leave the
// int range, 1e308 + 1e308 overflows to infinity, and 2147483648.0 is one past INT_MAX. Fifteen
// values give 225 pairs per operator.
const std::vector<V> g_Numbers = {V(0),         V(7),          V(-3),    V(-1),    V(INT_MAX),        V(INT_MIN),
                                  V(0.0),       V(-0.0),       V(2.5),   V(-1.5),  V(g_NaN),          V(g_Inf),
                                  V(-g_Inf),    V(1e308),      V(2147483648.0)};

TEST(kelNumberTreeTest, EveryOperatorOverIntsAndDoublesReadsWhatItsExecutionGives)
{
    TestScript script;
    // The returned pointers let the loops change the variables in place, without adding them
    // again.
    V* a = script.Add("a", V(0));
    V* b = script.Add("b", V(0));
    std::vector<std::string> operators = g_Arithmetic;
    operators.insert(operators.end(), g_Comparisons.begin(), g_Comparisons.end());
    for (const std::string& op : operators) {
        for (const V& left : g_Numbers) {
            for (const V& right : g_Numbers) {
                *a = left;
                *b = right;
                const std::string what = op + " over " + left.GetTypeString() + " " + left.GetString() + ", " +
                                         right.GetTypeString() + " " + right.GetString();
                Tree variables(Op(op, Var("a"), Var("b")));
                ExpectReadAsExecuted(*variables, script, what + " (variables)");
                // The right operand is computed, so it can differ from the one in the label: for
                // -0.0 the sum -0.0 + 0 is 0.0. The check still holds, as reading and execution
                // both start from the same tree.
                Tree literals(Op(op, C(left), Paren(Op("+", Var("b"), C(0)))));
                ExpectReadAsExecuted(*literals, script, what + " (a literal and a sum in parentheses)");
            }
        }
    }
}

TEST(kelNumberTreeTest, MixedTreesFollowEachOperatorsRules)
{
    TestScript script;
    // 65536 * 65536 is 2^32, which wraps to 0 as an int, so the first row gives 0.0; multiplying
    // as doubles would give 2147483648.0.
    script.Add("i", V(65536));
    // INT_MAX + 1 wraps to INT_MIN, so adding 0.5 gives -2147483647.5. The same sum supplies the
    // INT_MIN that a later row divides by -1.
    script.Add("big", V(INT_MAX));
    // 7 / 2 truncates to 3, so the row gives 1.5 and not 1.75.
    script.Add("seven", V(7));
    script.Add("two", V(2));
    script.Add("zero", V(0));
    script.Add("h", V(0.5));
    struct Row
    {
        const char* what;
        // Each pointer is taken over by one Tree in the loop below, so the rows can be walked only
        // once.
        kelInterpreterNode* tree;
    };
    const std::vector<Row> rows = {
        {"an int product wraps before it meets a double", Op("*", Paren(Op("*", Var("i"), Var("i"))), Var("h"))},
        {"an int sum wraps before it meets a double", Op("+", Paren(Op("+", Var("big"), C(1))), Var("h"))},
        {"int division truncates before it meets a double", Op("*", Op("/", Var("seven"), Var("two")), Var("h"))},
        {"a double divisor divides as a double", Op("/", Var("seven"), Paren(Op("*", Var("two"), Var("h"))))},
        {"the most negative int divided by -1 wraps", Op("-", Op("/", Paren(Op("+", Var("big"), C(1))), C(-1)), Var("h"))},
        {"a large int converts to its double", Op("-", Op("*", Var("big"), C(1.0)), Var("big"))},
        {"a double zero divisor inside", Op("+", Var("h"), Op("/", Var("h"), Paren(Op("-", Var("h"), Var("h")))))},
        {"an int zero divisor inside", Op("*", Paren(Op("/", Var("i"), Var("zero"))), Var("h"))},
        {"a comparison of mixed trees", Op("<", Op("*", Var("i"), Var("h")), Op("+", Var("big"), C(0.5)))},
        {"an equality of an int and a double tree", Op("==", Op("*", Var("two"), Var("h")), C(1))},
    };
    for (const Row& row : rows) {
        Tree tree(row.tree);
        ExpectReadAsExecuted(*tree, script, row.what);
    }
}

TEST(kelNumberTreeTest, OtherOperandsAreLeftToTheExecution)
{
    TestScript script;
    // The last two entries of the list below hold this address, so it must stay valid while more
    // variables are added.
    V* target = script.Add("target", V(2.5));
    const std::vector<V> others = {V('a'), V(true), V("2"), V(kelInterpreterType(TYPE_INT, 1), target),
                                   V(kelInterpreterType(TYPE_DOUBLE, 0, true), target)};
    for (std::size_t k = 0; k < others.size(); ++k) {
        const std::string name = "other" + std::to_string(k);
        script.Add(name, others[k]);
        for (const char* op : {"+", "/", "<", "=="}) {
            for (const V& number : {V(1), V(2.5)}) {
                V read;
                Tree left(Op(op, Var(name), C(number)));
                EXPECT_FALSE(Read(*left, script.env, read)) << op << " " << others[k].GetTypeString() << " on the left";
                // The other kind sits one level down, in a product, so the refusal has to travel
                // up to the root.
                Tree right(Op(op, C(number), Paren(Op("*", Var(name), C(1)))));
                EXPECT_FALSE(Read(*right, script.env, read)) << op << " " << others[k].GetTypeString() << " on the right";
                Tree literal(Op(op, C(others[k]), Var("target")));
                EXPECT_FALSE(Read(*literal, script.env, read)) << op << " " << others[k].GetTypeString() << " literal";
            }
        }
    }
    // A name that holds no variable is left to the execution, which looks for a function.
    V read;
    Tree unknown(Op("+", Var("nowhere"), C(1.5)));
    EXPECT_FALSE(Read(*unknown, script.env, read));
}

TEST(kelNumberTreeTest, ATreeReadAgainAfterItsVariablesChangeKindGivesTheirNewValue)
{
    // One tree over operands that change between ints, doubles and other kinds:
    // whenever it is read, the reading is what executing it gives then.
    TestScript script;
    V* a = script.Add("a", V(1));
    V* b = script.Add("b", V(0.5));
    const std::vector<V> values = {V(3), V(2.5), V("text"), V(-0.0), V('c'), V(INT_MIN), V(g_NaN), V(4)};
    for (const char* op : {"+", "*", "<", "!="}) {
        // One tree serves all rounds of an operator, so anything it kept from an earlier reading
        // would show up as a wrong value or type.
        Tree tree(Op(op, Paren(Op("-", Var("a"), Var("b"))), Var("b")));
        int reads = 0;
        // a changes every round and b every third, so the pairs repeat after 24 rounds. Round 9
        // has a = 2.5 and b = -0.0; round 10 has a = "text" and is skipped.
        for (int round = 0; round < 200; ++round) {
            *a = values[round % values.size()];
            *b = values[(round / 3) % values.size()];
            V read;
            if (!Read(*tree, script.env, read))
                continue;
            ++reads;
            const Execution executed = Execute(*tree, script.env);
            // None of these trees divides, so a tree that was read has no zero divisor to raise.
            ASSERT_EQ(0, executed.error);
            EXPECT_TRUE(SameValue(read, executed.value)) << op << " in round " << round;
        }
        // Without this count the test would pass even if every round were skipped.
        EXPECT_GT(reads, 0) << op;
    }
}

TEST(kelNumberTreeTest, OnlyTheArithmeticOperatorsAreReadAsTrees)
{
    TestScript script;
    script.Add("h", V(0.5));
    // The temporary Tree lives to the end of the whole expression, so the raw pointer stays valid
    // during the call.
    for (const char* op : {"+", "-", "*", "/"})
        EXPECT_TRUE(kelNumberTree::IsOperatorKind(kelForkNode::KindOfChild(Tree(Op(op, Var("h"), Var("h"))).get())));
    V read;
    Tree modulo(new kelModOperatorNode(Var("h"), C(2)));
    EXPECT_FALSE(kelNumberTree::ReadValue(modulo.get(), kelForkNode::KindOfChild(modulo.get()), script.env, read));
    Tree sumOfModulo(Op("+", Var("h"), new kelModOperatorNode(Var("h"), C(2))));
    EXPECT_FALSE(Read(*sumOfModulo, script.env, read));
    // Both refusals above were given the same variable. It must still equal a default value,
    // although the sum's left operand, 0.5, could be read by itself.
    EXPECT_TRUE(SameValue(V(), read));
}

} // namespace
