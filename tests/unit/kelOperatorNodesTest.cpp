// Unit tests of the operator nodes: result kinds and values over operand kinds,
// 32-bit wrapping, division by zero, evaluation order and short circuits, the
// l-value modes, assignment with its errors and debug trace, increment and
// decrement, C++ text, dumps and the live-node count.
#include <gtest/gtest.h>

#include "kelTestSupport.h"

#include <climits>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kelInterpreterEnvironment.h"
#include "kelInterpreterValue.h"
#include "runtime/kelRuntimeError.h"
#include "runtime/kelRuntimeException.h"
#include "tree/kelLeafNodes.h"
#include "tree/kelOperatorNodes.h"

namespace {

typedef kelInterpreterType T;
typedef kelInterpreterValue V;
// Owning the root is enough: a parent node frees its children, so the raw pointers nested inside a
// tree expression need no owner of their own. A node must therefore have one parent only, and must
// not be put in a second Tree while it still has one.
typedef std::unique_ptr<kelInterpreterNode> Tree;

typedef TestScript Script;

// A leaf that records `tag` in `log` (unless null) when it runs and yields `value`;
// it can refuse to yield at all or to be an l-value.
FakeNode* Probe(const std::string& tag, const V& value, std::vector<std::string>* log, bool yields = true,
                bool hasLValue = true)
{
    // The captures are copies, but the copied log is a pointer, so the vector must outlive each
    // run of the tree. The tests declare the log before the tree for that reason.
    return new FakeNode([=](int mode, V& result, kelInterpreterEnvironment&) {
        if (log)
            log->push_back(tag);
        // The tag is already logged here, so a refusing leaf still counts as executed and the
        // tests can tell "ran without a value" from "did not run". The l-value refusal covers
        // EXECUTE_LVALUE alone; no error is raised and the caller's result stays as it was.
        if (!yields || (mode == EXECUTE_LVALUE && !hasLValue))
            return false;
        result = value;
        return true;
    });
}

kelInterpreterNode* C(const V& value)
{
    return new kelConstantNode(value);
}

kelInterpreterNode* Var(const std::string& name)
{
    return new kelVariableNode(name);
}


// Builds one operator node over two children and hands both to it. A null child stands for an
// absent operand: prefix operators get theirs on the right, postfix ++ and -- on the left.
kelOperatorNode* Op(const std::string& text, kelInterpreterNode* left, kelInterpreterNode* right)
{
    kelOperatorNode* node = MakeOperator(text);
    node->SetLeftNode(left);
    node->SetRightNode(right);
    return node;
}

// These spellings are keys for MakeOperator as well as the texts the nodes report. The unary signs
// are written "+sign" and "-sign" because plain "+" and "-" already select the binary nodes.
const std::vector<std::string> g_InfixOperators = {"+", "-", "*", "/", "%", "<<", ">>", "<", "<=", ">", ">=",
                                                   "==", "!=", "&", "|", "&&", "||", "=", ","};
// Tests that walk this list put the operand on the right, so ++ and -- appear here in their prefix
// form.
const std::vector<std::string> g_PrefixOperators = {"+sign", "-sign", "!", "~", "++", "--"};

// Joins kind and text so that one string comparison checks both. The int 1, the double 1.0 and the
// bool true compare equal under the script's own ==, but they give three different descriptions
// here.
std::string Describe(const V& value)
{
    return value.GetTypeString() + " " + value.GetString();
}

TEST(kelOperatorNodeTest, EveryOperatorCarriesItsTextAndLevel)
{
    // A lower level binds tighter: * has 2, + has 3 and the comma has 16. The same number shows up
    // in brackets in the dumps.
    struct Row
    {
        std::string text;
        int level;
    };
    const std::vector<Row> rows = {
        {"+", 3},  {"-", 3},  {"*", 2},  {"/", 2},  {"%", 2},  {"<<", 4},    {">>", 4},    {"<", 5},
        {"<=", 5}, {">", 5},  {">=", 5}, {"==", 6}, {"!=", 6}, {"&", 7},     {"|", 9},     {"&&", 10},
        {"||", 11}, {"=", 13}, {",", 16}, {"+sign", 1}, {"-sign", 1}, {"!", 1}, {"~", 1}, {"++", 1}, {"--", 1}};
    for (const Row& row : rows) {
        Tree node(MakeOperator(row.text));
        kelOperatorNode& op = static_cast<kelOperatorNode&>(*node);
        EXPECT_EQ(op.GetOperatorText(), row.text);
        EXPECT_EQ(op.GetOperatorLevel(), row.level) << row.text;
        EXPECT_TRUE(op.IsOperator());
        EXPECT_EQ(op.GetInfo(), "op:" + row.text);
        // The operators share one class name and are told apart by GetInfo. The debug trace of
        // assignments prints both, for example "ForkNode op:=".
        EXPECT_EQ(op.GetClassName(), "ForkNode");
    }
}

// One node class serves two spellings, chosen by a flag that can be switched after construction. A
// new shift node starts as a left shift and a new "more" node starts strict.
TEST(kelOperatorNodeTest, FlagSettersSwitchTheSpelling)
{
    kelShiftOperatorNode shift;
    EXPECT_TRUE(shift.IsLeftShift());
    shift.SetLeftShift(false);
    EXPECT_FALSE(shift.IsLeftShift());
    EXPECT_EQ(shift.GetOperatorText(), ">>");
    shift.SetLeftShift(true);
    EXPECT_EQ(shift.GetOperatorText(), "<<");

    kelLessOperatorNode less;
    less.SetOrEqual(true);
    EXPECT_TRUE(less.IsOrEqual());
    EXPECT_EQ(less.GetOperatorText(), "<=");

    kelMoreOperatorNode more;
    EXPECT_FALSE(more.IsOrEqual());
    more.SetOrEqual(true);
    EXPECT_EQ(more.GetOperatorText(), ">=");
    more.SetOrEqual(false);
    EXPECT_EQ(more.GetOperatorText(), ">");
}

// Runs each operator on constant operands and compares kind and value together, so V(98) would
// fail where V(98.0) is expected. The rows near INT_MIN and INT_MAX pin results that plain C++ int
// arithmetic leaves undefined, such as INT_MIN / -1, which must wrap to INT_MIN here.
TEST(kelOperatorNodeTest, ResultKindAndValueOverOperandKinds)
{
    struct Row
    {
        std::string op;
        V left;
        V right;
        V expected;
    };
    // Some rows worked out: 'a' + 1 is 97 + 1 as a double, 98.0. 65536 * 65536 is 2^32, whose low
    // 32 bits are 0. 1 << 33 shifts by 33 & 31 = 1 and gives 2; 3 << -1 shifts by 31, leaves only
    // the top bit and gives INT_MIN. 256 >> 36 shifts by 4 and gives 16. "abc" == "xyz" holds
    // because both read as 0, and "1" && 1 is false because the bool reading accepts "true" but
    // not "1".
    const std::vector<Row> rows = {
        // Addition: strings concatenate, two ints stay int, everything else is double.
        {"+", V(1), V(2), V(3)},
        {"+", V(1), V(2.5), V(3.5)},
        {"+", V('a'), V(1), V(98.0)},
        {"+", V(true), V(1), V(2.0)},
        {"+", V("ab"), V(1), V("ab1")},
        {"+", V(1), V("ab"), V("1ab")},
        {"+", V("1"), V("2"), V("12")},
        {"+", V("x"), V(2.5), V("x2.500000")},
        {"+", V(INT_MAX), V(1), V(INT_MIN)},
        {"-", V(5), V(7), V(-2)},
        {"-", V(5), V(0.5), V(4.5)},
        {"-", V('b'), V(1), V(97.0)},
        {"-", V("7"), V(2), V(5.0)},
        {"-", V(INT_MIN), V(1), V(INT_MAX)},
        {"*", V(6), V(7), V(42)},
        {"*", V(2), V(1.5), V(3.0)},
        {"*", V("3"), V(2), V(6.0)},
        {"*", V(65536), V(65536), V(0)},
        {"*", V(INT_MIN), V(-1), V(INT_MIN)},
        {"/", V(7), V(2), V(3)},
        {"/", V(7.0), V(2), V(3.5)},
        {"/", V(-7), V(2), V(-3)},
        {"/", V(7), V("2"), V(3.5)},
        {"/", V(INT_MIN), V(-1), V(INT_MIN)},
        {"/", V(1), V(0.5), V(2.0)},
        {"/", V(-7), V(-2), V(3)},
        {"/", V(7), V(-1), V(-7)},
        {"%", V(7), V(3), V(1)},
        {"%", V(-7), V(2), V(-1)},
        {"%", V(7.5), V(2), V(1)},
        {"%", V("17"), V(5.9), V(2)},
        {"%", V(INT_MIN), V(-1), V(0)},
        {"%", V(-7), V(-3), V(-1)},
        // Shifts take the low five bits of the count; right shifts keep the sign.
        {"<<", V(1), V(33), V(2)},
        {"<<", V(1), V(31), V(INT_MIN)},
        {"<<", V(3), V(-1), V(INT_MIN)},
        {"<<", V(2.9), V(1), V(4)},
        {">>", V(-8), V(1), V(-4)},
        {">>", V(INT_MIN), V(31), V(-1)},
        {">>", V(256), V(36), V(16)},
        // Comparisons are numeric for every kind.
        {"<", V(1), V(2), V(true)},
        {"<", V(2), V(2), V(false)},
        {"<", V("10"), V("9"), V(false)},
        {"<=", V(2), V(2), V(true)},
        {">", V(3), V(2.5), V(true)},
        {">", V('a'), V(96), V(true)},
        {">=", V(2), V(3), V(false)},
        {">=", V(3.0), V(3), V(true)},
        {"<", V(INT_MIN), V(INT_MAX), V(true)},
        {"<=", V(INT_MAX), V(INT_MIN), V(false)},
        {">", V(-1), V(0), V(false)},
        {">=", V(INT_MIN), V(INT_MIN), V(true)},
        {"==", V("abc"), V("xyz"), V(true)},
        {"==", V(1), V(1.0), V(true)},
        {"==", V(true), V(1), V(true)},
        {"==", V("12abc"), V(12), V(true)},
        {"!=", V(1), V(2), V(true)},
        {"==", V(INT_MIN), V(INT_MIN), V(true)},
        {"!=", V(INT_MAX), V(INT_MIN), V(true)},
        {"!=", V("abc"), V("xyz"), V(false)},
        // Bit operators always give an int of the int readings.
        {"&", V(6), V(3), V(2)},
        {"&", V(6.9), V(3), V(2)},
        {"&", V(true), V(3), V(1)},
        {"|", V(4), V(1), V(5)},
        {"|", V('@'), V(1), V(65)},
        // Logical operators follow the bool readings.
        {"&&", V(0.5), V(1), V(true)},
        {"&&", V(0), V(1), V(false)},
        {"&&", V("true"), V(1), V(true)},
        {"&&", V("1"), V(1), V(false)},
        {"||", V(0), V(0), V(false)},
        {"||", V(0), V(2), V(true)},
        {"||", V(0), V(0.0), V(false)},
        {",", V(1), V("b"), V("b")},
        {",", V("a"), V(2.5), V(2.5)},
    };
    for (const Row& row : rows) {
        Script script;
        Tree tree(Op(row.op, C(row.left), C(row.right)));
        V result;
        // ASSERT rather than EXPECT: without a yielded value, result would hold only its default
        // and the comparison below would report a misleading second failure.
        ASSERT_TRUE(tree->Execute(EXECUTE_VALUE, result, script.env)) << row.op;
        EXPECT_EQ(Describe(result), Describe(row.expected))
            << Describe(row.left) << " " << row.op << " " << Describe(row.right);
    }
}

// The operand sits on the right and the left child is null. Complement works on the int reading:
// 5.7 reads as 5 and ~5 is -6, 'A' reads as 65 and ~65 is -66. Negating INT_MIN wraps back to
// INT_MIN.
TEST(kelOperatorNodeTest, PrefixOperatorResults)
{
    struct Row
    {
        std::string op;
        V operand;
        V expected;
    };
    const std::vector<Row> rows = {
        {"+sign", V(5), V(5)},
        {"+sign", V(2.5), V(2.5)},
        {"-sign", V(5), V(-5)},
        {"-sign", V(-2.5), V(2.5)},
        {"-sign", V(INT_MIN), V(INT_MIN)},
        {"!", V(0.5), V(true)},
        {"!", V(2), V(false)},
        {"!", V("abc"), V(true)},
        {"!", V(false), V(true)},
        {"~", V(0), V(-1)},
        {"~", V(5.7), V(-6)},
        {"~", V('A'), V(-66)},
    };
    for (const Row& row : rows) {
        Script script;
        Tree tree(Op(row.op, nullptr, C(row.operand)));
        V result;
        ASSERT_TRUE(tree->Execute(EXECUTE_VALUE, result, script.env)) << row.op;
        EXPECT_EQ(Describe(result), Describe(row.expected)) << row.op << " " << Describe(row.operand);
    }
}

// The unary signs accept int and double only. For a string, char or bool they return false without
// an error code, so the caller has to look at the return value and not at the environment.
TEST(kelOperatorNodeTest, UnaryPlusAndMinusYieldNothingForOtherKinds)
{
    for (const std::string op : {"+sign", "-sign"}) {
        for (const V& operand : {V("5"), V('a'), V(true)}) {
            Script script;
            Tree tree(Op(op, nullptr, C(operand)));
            // The 7 is a marker: it must still be there after the refused call, which shows that a
            // failing operator does not write to its result.
            V result(7);
            EXPECT_FALSE(tree->Execute(EXECUTE_VALUE, result, script.env)) << op << " " << Describe(operand);
            EXPECT_EQ(Describe(result), Describe(V(7)));
            EXPECT_EQ(script.env.GetLastErrorCode(), 0);
        }
    }
}

// The zero check follows the reading the operator works with. 7 % 0.4 fails because the int
// reading of 0.4 is 0, "abc" and false read as 0 too, and 7 / 0.0 raises the error instead of
// giving an infinity.
TEST(kelOperatorNodeTest, DivisionAndModuloByZeroReport5005)
{
    struct Row
    {
        std::string op;
        V left;
        V right;
    };
    const std::vector<Row> rows = {
        {"/", V(7), V(0)}, {"/", V(7), V(0.0)}, {"/", V(1), V("0")}, {"/", V(7.5), V(false)},
        {"%", V(7), V(0)}, {"%", V(7), V(0.4)}, {"%", V(7.5), V("abc")},
    };
    const std::string report = "EXCEPTION occured !!!\n  ErrorNo  = 5005\n  ErrorMsg = div with 0\n";
    for (const Row& row : rows) {
        Script script;
        // The report goes to std::cout only when silent mode is off, so it is switched off before
        // the run whose output is captured.
        script.env.SetSilentMode(false);
        Tree tree(Op(row.op, C(row.left), C(row.right)));
        V result(3);
        CoutCapture capture;
        EXPECT_THROW(tree->Execute(EXECUTE_VALUE, result, script.env), kelRuntimeException);
        EXPECT_EQ(script.env.GetLastErrorCode(), RTE_DIVISION_BY_ZERO);
        // Only the start of the output is compared; whatever is printed after the message line is
        // left open by this test.
        EXPECT_EQ(capture.Text().substr(0, report.size()), report) << Describe(row.left) << row.op;
        EXPECT_EQ(result.GetInt(), 3);
    }
}

// Compares operators over variables, references and mixed operands with the same operators over
// constants. The constant tree supplies the expected result, so no table of values is needed: 16
// operators over 7 by 7 values give 784 cases, each with four operand pairs.
TEST(kelOperatorNodeTest, VariableOperandsGiveWhatTheirCopiesGive)
{
    const std::vector<V> values = {V(7), V(-3), V(INT_MIN), V(2.5), V('a'), V(true), V("12")};
    const std::vector<std::string> ops = {"+", "-", "*", "/", "%", "<<", ">>", "<", "<=", ">",
                                          ">=", "==", "!=", "&", "|", ","};
    for (const std::string& op : ops) {
        for (const V& left : values) {
            for (const V& right : values) {
                Script script;
                script.Add("a", left);
                // The pointer to t is kept because b refers to this very value. Reading b must
                // give what t holds, and the check at the end of the loop looks through the
                // pointer to see that t was not changed.
                V* target = script.Add("t", right);
                V reference;
                reference.SetRef(target, target->GetInterpreterType());
                script.Add("b", reference);
                // c starts from a bare type of the right operand's kind and receives its value
                // through CastAndAssign, so it takes another path to the same content than a and
                // t, which are added with the value itself.
                script.Add("c", V(T(right.GetType(), 0, false, "", true)))->CastAndAssign(right);
                const std::string what = Describe(left) + " " + op + " " + Describe(right);
                V expected;
                Tree constants(Op(op, C(left), C(right)));
                // The constants are run once for the error code and, if that is 0, a second time
                // for the value. Running twice does no harm since constants have no side effects.
                const int error = script.ErrorOf(*constants);
                if (error == 0) {
                    ASSERT_TRUE(constants->Execute(EXECUTE_VALUE, expected, script.env)) << what;
                }
                // All eight nodes are created here as raw pointers. Each pair then goes to exactly
                // one Op call in the loop, whose Tree frees it, also when the loop continues
                // early.
                const std::vector<std::pair<kelInterpreterNode*, kelInterpreterNode*>> operands = {
                    {Var("a"), Var("b")}, {Var("a"), C(right)}, {C(left), Var("c")}, {Var("a"), Var("t")}};
                for (const auto& pair : operands) {
                    Tree tree(Op(op, pair.first, pair.second));
                    if (error != 0) {
                        EXPECT_EQ(script.ErrorOf(*tree), error) << what;
                        continue;
                    }
                    V result;
                    ASSERT_TRUE(tree->Execute(EXECUTE_VALUE, result, script.env)) << what;
                    EXPECT_EQ(Describe(result), Describe(expected)) << what;
                }
                // The operators must only read their operands. A result built in place inside an
                // operand's storage would show up here as a changed a or t.
                EXPECT_EQ(Describe(*script.env.FindValueForVariable("a")), Describe(left)) << what;
                EXPECT_EQ(Describe(*target), Describe(right)) << what;
            }
        }
    }
}

// An operand that is a variable must be read at its turn, not when the operator starts and not
// after the other side has run. With x = 1, x + (x = 5) is 1 + 5 = 6, while (x = 5) + x is 5 + 5 =
// 10.
TEST(kelOperatorNodeTest, AnOperandReadsItsVariableWhenItIsEvaluated)
{
    struct Row
    {
        std::string op;
        bool assignmentOnTheLeft;
        V expected;
    };
    // For comparisons the right side runs first: x == (x = 5) assigns, then reads 5 on the left,
    // and is true. (x = 5) == x reads 1 on the right, then assigns, compares 5 with 1, and is
    // false. In the same way (x = 5) > x is 5 > 1.
    const std::vector<Row> rows = {
        // Left first: x + (x = 5) reads x before the assignment, (x = 5) + x after it.
        {"+", false, V(6)}, {"+", true, V(10)}, {"-", false, V(-4)}, {"-", true, V(0)},
        // Comparisons evaluate the right operand first.
        {"<", false, V(false)}, {"<", true, V(false)}, {">", false, V(false)}, {">", true, V(true)},
        {"==", false, V(true)}, {"==", true, V(false)},
    };
    for (const Row& row : rows) {
        Script script;
        script.Add("x", V(1));
        kelInterpreterNode* assignment = Op("=", Var("x"), C(V(5)));
        // Only the chosen branch of the conditional is evaluated, so the assignment node ends up
        // in one tree and is freed once.
        Tree tree(row.assignmentOnTheLeft ? Op(row.op, assignment, Var("x")) : Op(row.op, Var("x"), assignment));
        V result;
        ASSERT_TRUE(tree->Execute(EXECUTE_VALUE, result, script.env));
        EXPECT_EQ(Describe(result), Describe(row.expected)) << row.op << row.assignmentOnTheLeft;
    }
}

// A variable node of a derived class that executes otherwise: it yields 100 in
// value mode and has no l-value.
class HundredVariableNode : public kelVariableNode
{
public:
    explicit HundredVariableNode(const std::string& name) : kelVariableNode(name) {}

    bool Execute(int mode, V& result, kelInterpreterEnvironment&) override
    {
        // Both l-value modes are refused without raising an error. The operator above decides
        // whether that becomes one: assignment raises it, ++ does not.
        if (mode != EXECUTE_VALUE)
            return false;
        result = V(100);
        return true;
    }
};

// Guards any shortcut by which an operator reads a plain variable directly instead of calling
// Execute on it. Such a shortcut must not apply to a derived node: x holds 1, so x + derived must
// be 1 + 100 = 101, and a direct read would give 2. The children are swapped after construction,
// so a decision taken once for the first child would be caught too.
TEST(kelOperatorNodeTest, OperandsAreReadInPlaceOnlyAsTheClassesTheyAre)
{
    struct Row
    {
        std::string op;
        bool derivedOnTheLeft;
        V expected;
    };
    const std::vector<Row> rows = {
        {"+", false, V(101)}, {"+", true, V(101)},   {"-", false, V(-99)}, {"*", true, V(100)},
        {"<", false, V(true)}, {"<", true, V(false)}, {"%", true, V(0)},
    };
    for (const Row& row : rows) {
        Script script;
        script.Add("x", V(1));
        // Built over two plain variables, then one of them replaced.
        kelOperatorNode& node = *MakeOperator(row.op);
        Tree tree(&node);
        node.SetLeftNode(Var("x"));
        node.SetRightNode(Var("x"));
        // The setter only replaces the pointer and does not free the former child, so that child
        // is remembered here and deleted by the test once the new one is in place.
        kelInterpreterNode* replaced = row.derivedOnTheLeft ? node.GetLeftNode() : node.GetRightNode();
        if (row.derivedOnTheLeft)
            node.SetLeftNode(new HundredVariableNode("x"));
        else
            node.SetRightNode(new HundredVariableNode("x"));
        delete replaced;
        V result;
        ASSERT_TRUE(tree->Execute(EXECUTE_VALUE, result, script.env)) << row.op;
        EXPECT_EQ(Describe(result), Describe(row.expected)) << row.op << row.derivedOnTheLeft;
    }

    // Stepping and assigning execute a derived operand, which refuses the l-value.
    for (const std::string op : {"++", "="}) {
        Script script;
        script.Add("x", V(1));
        // Built with a plain variable, then given the derived one.
        Tree tree(op == "=" ? static_cast<kelOperatorNode*>(new kelAssignOperatorNode(Var("x"), C(V(5))))
                            : new kelIncOperatorNode(Var("x"), nullptr));
        kelOperatorNode& node = static_cast<kelOperatorNode&>(*tree);
        // Between this delete and the next statement the node still points to the freed child, so
        // nothing that walks the tree may run in between.
        delete node.GetLeftNode();
        node.SetLeftNode(new HundredVariableNode("x"));
        V result;
        if (op == "=")
            EXPECT_EQ(script.ErrorOf(*tree), RTE_LVALUE_REQUIRED);
        else
            EXPECT_FALSE(tree->Execute(EXECUTE_VALUE, result, script.env));
        // Neither the refused assignment nor the refused step may reach the variable by its name:
        // x must still be the int 1.
        EXPECT_EQ(Describe(*script.env.FindValueForVariable("x")), "int 1") << op;
    }
}

// One tree is run four times while the variables around it change, so a node that remembered where
// it once found x or y would fail. For "*" the runs give 3 * 2 = 6, then 10 * 2 = 20 with the
// inner x, 10 * 20 = 200 after y changes, and 3 * 20 = 60 once the frame is gone.
TEST(kelOperatorNodeTest, LeafOperandsReadTheNearestVariableEachTime)
{
    Script script;
    script.Add("x", V(3));
    script.Add("y", V(2));
    const std::vector<std::string> ops = {"*", "+", "<"};
    for (const std::string& op : ops) {
        Tree tree(Op(op, Var("x"), Var("y")));
        V before;
        ASSERT_TRUE(tree->Execute(EXECUTE_VALUE, before, script.env)) << op;
        // A frame with an x of its own, then a changed y, then the frame gone again.
        // (y is set back for the next operator.)
        script.env.PushCallStackItem("block", false);
        // This x hides the outer one only until PopCallStackItem. y has no counterpart in the new
        // frame, so lookups and the change below still reach the outer y.
        script.env.AddNewVariable("x", kelHandle<V>(new V(10)));
        V shadowed;
        ASSERT_TRUE(tree->Execute(EXECUTE_VALUE, shadowed, script.env)) << op;
        script.env.FindValueForVariable("y")->CastAndAssign(V(20));
        V changed;
        ASSERT_TRUE(tree->Execute(EXECUTE_VALUE, changed, script.env)) << op;
        script.env.PopCallStackItem();
        V after;
        ASSERT_TRUE(tree->Execute(EXECUTE_VALUE, after, script.env)) << op;
        script.env.FindValueForVariable("y")->CastAndAssign(V(2));

        // The expected values come from the same operator over constants, with the operand values
        // that each of the four runs should have seen.
        Tree expected(Op(op, C(V(3)), C(V(2))));
        V value;
        ASSERT_TRUE(expected->Execute(EXECUTE_VALUE, value, script.env));
        EXPECT_EQ(Describe(before), Describe(value)) << op;
        Tree afterExpected(Op(op, C(V(3)), C(V(20))));
        ASSERT_TRUE(afterExpected->Execute(EXECUTE_VALUE, value, script.env));
        EXPECT_EQ(Describe(after), Describe(value)) << op;
        Tree shadowedExpected(Op(op, C(V(10)), C(V(2))));
        ASSERT_TRUE(shadowedExpected->Execute(EXECUTE_VALUE, value, script.env));
        EXPECT_EQ(Describe(shadowed), Describe(value)) << op;
        Tree changedExpected(Op(op, C(V(10)), C(V(20))));
        ASSERT_TRUE(changedExpected->Execute(EXECUTE_VALUE, value, script.env));
        EXPECT_EQ(Describe(changed), Describe(value)) << op;
    }
}

// When both operands are faulty, the one evaluated first decides the error. "*" with an unknown
// left and a dangling right reports the unknown name, and with the sides exchanged it reports the
// dangling reference. "==" takes its right side first, so of two unknown names the message carries
// "second".
TEST(kelOperatorNodeTest, VariableOperandsRaiseTheirErrorsInEvaluationOrder)
{
    Script script;
    V* target = new V(4);
    V reference;
    reference.SetRef(target, target->GetInterpreterType());
    // The reference is anchored while its target still exists. Deleting the target afterwards
    // leaves r dangling, and reading or assigning through r must then raise an error instead of
    // touching the freed value.
    script.Add("r", reference)->AnchorReference();
    delete target;
    script.Add("x", V(1));
    struct Row
    {
        std::string op;
        const char* left;
        const char* right;
        int error;
        std::string message;
    };
    const std::vector<Row> rows = {
        {"+", "r", "x", RTE_DANGLING_REFERENCE, kelRuntimeErrors::DanglingReference("r")},
        {"<", "x", "r", RTE_DANGLING_REFERENCE, kelRuntimeErrors::DanglingReference("r")},
        {"*", "nothing", "r", RTE_VARIABLE_NOT_FOUND, kelRuntimeErrors::VariableNotFound("nothing")},
        {"*", "r", "nothing", RTE_DANGLING_REFERENCE, kelRuntimeErrors::DanglingReference("r")},
        {"==", "first", "second", RTE_VARIABLE_NOT_FOUND, kelRuntimeErrors::VariableNotFound("second")},
        {"=", "r", "x", RTE_DANGLING_REFERENCE, kelRuntimeErrors::DanglingReference("r")},
        {"++", "r", nullptr, RTE_DANGLING_REFERENCE, kelRuntimeErrors::DanglingReference("r")},
    };
    for (const Row& row : rows) {
        // A null right name marks the postfix row: "++" gets its operand on the left and no right
        // child.
        Tree tree(Op(row.op, Var(row.left), row.right ? Var(row.right) : nullptr));
        EXPECT_EQ(script.ErrorOf(*tree), row.error) << row.op << row.left;
        EXPECT_EQ(script.env.GetLastErrorMsg(), row.message) << row.op << row.left;
    }
}

// The log shows which operands ran and in what order. Arithmetic, bit and shift operators and the
// comma go left to right, comparisons right to left. The logical operators leave out the right
// side when the left one decides, judged by its bool reading: 0.0 stops "&&" and "true" stops
// "||".
TEST(kelOperatorNodeTest, EvaluationOrder)
{
    struct Row
    {
        std::string op;
        V left;
        std::vector<std::string> order;
    };
    const std::vector<Row> rows = {
        {"+", V(1), {"L", "R"}},   {"-", V(1), {"L", "R"}},    {"*", V(1), {"L", "R"}},  {"/", V(1), {"L", "R"}},
        {"%", V(1), {"L", "R"}},   {"<<", V(1), {"L", "R"}},   {">>", V(1), {"L", "R"}}, {"&", V(1), {"L", "R"}},
        {"|", V(1), {"L", "R"}},   {",", V(1), {"L", "R"}},    {"<", V(1), {"R", "L"}},  {"<=", V(1), {"R", "L"}},
        {">", V(1), {"R", "L"}},   {">=", V(1), {"R", "L"}},   {"==", V(1), {"R", "L"}}, {"!=", V(1), {"R", "L"}},
        {"&&", V(1), {"L", "R"}},  {"&&", V(0), {"L"}},        {"||", V(0), {"L", "R"}}, {"||", V(1), {"L"}},
        {"&&", V(0.0), {"L"}},     {"||", V("true"), {"L"}},
    };
    for (const Row& row : rows) {
        Script script;
        std::vector<std::string> log;
        Tree tree(Op(row.op, Probe("L", row.left, &log), Probe("R", V(1), &log)));
        V result;
        EXPECT_TRUE(tree->Execute(EXECUTE_VALUE, result, script.env));
        EXPECT_EQ(log, row.order) << row.op;
        // The result is a bool even if only the left operand ran; the int 1 or the string "true"
        // on the left must not come through as it is.
        if (row.op == "&&" || row.op == "||") {
            EXPECT_EQ(result.GetType(), TYPE_BOOL);
        }
    }
}

TEST(kelOperatorNodeTest, AnOperandWithoutValueStopsTheOperator)
{
    for (const std::string& op : g_InfixOperators) {
        // Names the operators that run their right side first. The probe that runs first is the
        // one made to refuse, so a log of length 1 proves that the other side was not run after
        // the refusal. A new operator with this order has to be added here.
        const bool rightFirst =
            op == "<" || op == "<=" || op == ">" || op == ">=" || op == "==" || op == "!=" || op == "=";
        Script script;
        std::vector<std::string> log;
        Tree tree(Op(op, Probe("L", V(1), &log, rightFirst), Probe("R", V(1), &log, !rightFirst)));
        V result(7);
        EXPECT_FALSE(tree->Execute(EXECUTE_VALUE, result, script.env)) << op;
        EXPECT_EQ(log.size(), 1u) << op;
        EXPECT_EQ(result.GetInt(), 7);
        EXPECT_EQ(script.env.GetLastErrorCode(), 0);
    }
    for (const std::string& op : g_PrefixOperators) {
        Script script;
        Tree tree(Op(op, nullptr, Probe("R", V(1), nullptr, false)));
        V result;
        EXPECT_FALSE(tree->Execute(EXECUTE_VALUE, result, script.env)) << op;
    }
}

// Both children are checked before either runs. The log stays empty even for "||" with a true left
// operand and no right one, where short-circuiting alone would have produced a result.
TEST(kelOperatorNodeTest, AbsentChildrenYieldNothingWithoutError)
{
    for (const std::string& op : g_InfixOperators) {
        for (int missing = 0; missing < 2; ++missing) {
            Script script;
            std::vector<std::string> log;
            kelInterpreterNode* probe = Probe("X", V(1), &log);
            Tree tree(missing == 0 ? Op(op, nullptr, probe) : Op(op, probe, nullptr));
            V result;
            EXPECT_FALSE(tree->Execute(EXECUTE_VALUE, result, script.env)) << op;
            EXPECT_TRUE(log.empty()) << op;
            EXPECT_EQ(script.env.GetLastErrorCode(), 0);
        }
    }
    for (const std::string& op : g_PrefixOperators) {
        Script script;
        Tree tree(Op(op, nullptr, nullptr));
        V result;
        EXPECT_FALSE(tree->Execute(EXECUTE_VALUE, result, script.env)) << op;
    }
}

// The result of these operators is a temporary, which cannot be assigned to. The "if possible"
// mode says so by returning false, the strict mode by throwing, and neither runs an operand first.
// Even ++x is refused, although x itself has an l-value.
TEST(kelOperatorNodeTest, LValueModesAreRefusedByEveryOperatorButAssignment)
{
    std::vector<std::string> ops = g_InfixOperators;
    ops.insert(ops.end(), g_PrefixOperators.begin(), g_PrefixOperators.end());
    for (const std::string& op : ops) {
        if (op == "=")
            continue;
        Script script;
        script.Add("x", V(1));
        std::vector<std::string> log;
        Tree tree(Op(op, Probe("L", V(1), &log), Var("x")));

        V result(7);
        // The quiet mode has to be tried first: the strict call below sets the last error code,
        // after which the check for 0 would fail.
        EXPECT_FALSE(tree->Execute(EXECUTE_LVALUE_IF_POSSIBLE, result, script.env)) << op;
        EXPECT_EQ(script.env.GetLastErrorCode(), 0);

        EXPECT_THROW(tree->Execute(EXECUTE_LVALUE, result, script.env), kelRuntimeException) << op;
        EXPECT_EQ(script.env.GetLastErrorCode(), RTE_CONST_NO_LVALUE);
        EXPECT_EQ(script.env.GetLastErrorMsg(), kelRuntimeErrors::ConstNoLValue());
        EXPECT_TRUE(log.empty()) << op;
        EXPECT_EQ(result.GetInt(), 7);
    }
}

// The variable stores the converted value, the expression yields the one from the right side: i =
// 2.5 leaves 2 in i and yields 2.5. The result is no reference, so later changes to i do not show
// through it. The mode asked for makes no difference.
TEST(kelOperatorNodeTest, AssignmentServesEveryModeAndYieldsTheUnconvertedValue)
{
    for (int mode : {EXECUTE_VALUE, EXECUTE_LVALUE, EXECUTE_LVALUE_IF_POSSIBLE}) {
        Script script;
        V* i = script.Add("i", V(0));
        Tree tree(Op("=", Var("i"), C(V(2.5))));
        V result;
        ASSERT_TRUE(tree->Execute(mode, result, script.env));
        EXPECT_EQ(Describe(result), Describe(V(2.5)));
        EXPECT_FALSE(result.IsReference());
        EXPECT_EQ(Describe(*i), Describe(V(2)));
    }
}

// The right side runs before the target is looked at. If it yields nothing, the target is not run
// at all and the assignment returns false without an error of its own.
TEST(kelOperatorNodeTest, AssignmentExecutesTheRightSideFirst)
{
    Script script;
    std::vector<std::string> log;
    Tree tree(Op("=", Probe("L", V(0), &log), Probe("R", V(1), &log)));
    V result;
    EXPECT_TRUE(tree->Execute(EXECUTE_VALUE, result, script.env));
    EXPECT_EQ(log, (std::vector<std::string>{"R", "L"}));

    log.clear();
    Tree noValue(Op("=", Probe("L", V(0), &log), Probe("R", V(1), &log, false)));
    EXPECT_FALSE(noValue->Execute(EXECUTE_VALUE, result, script.env));
    EXPECT_EQ(log, (std::vector<std::string>{"R"}));
    EXPECT_EQ(script.env.GetLastErrorCode(), 0);
}

// b is a string and stores "7", but the inner assignment yields the int 7, and that is what a and
// the outer result get. Yielding the stored value instead would make the result a string.
TEST(kelOperatorNodeTest, NestedAssignmentAssignsBothTargets)
{
    Script script;
    V* a = script.Add("a", V(0));
    V* b = script.Add("b", V("old"));
    Tree tree(Op("=", Var("a"), Op("=", Var("b"), C(V(7)))));
    V result;
    ASSERT_TRUE(tree->Execute(EXECUTE_VALUE, result, script.env));
    EXPECT_EQ(Describe(*a), Describe(V(7)));
    EXPECT_EQ(Describe(*b), Describe(V("7")));
    EXPECT_EQ(Describe(result), Describe(V(7)));
}

TEST(kelOperatorNodeTest, AppendingToAStringVariableExtendsItsTextInPlace)
{
    // s = s + "x", with the value of every assignment kept, as a loop's result keeps
    // the last one while the next runs; and t = s + "!" at the end.
    Script script;
    std::string room;
    // 64 characters leave room for the final text of 2 + 20 = 22, so growth alone gives no cause
    // to reallocate, and a changed address means that the text was copied. The string is moved
    // into the value below because a copy need not keep the reserved capacity.
    room.reserve(64);
    room = "s:";
    V* s = script.Add("s", V(std::move(room)));
    V* t = script.Add("t", V(""));
    std::size_t length = 0;
    const char* storage = s->GetStoredText(length);
    ASSERT_NE(storage, nullptr);
    Tree append(Op("=", Var("s"), Op("+", Var("s"), C(V("x")))));
    // Every intermediate result is kept alive while s goes on growing. Extending the text in place
    // must not change values handed out earlier.
    std::vector<V> kept;
    std::string expected = "s:";
    for (int i = 0; i < 20; ++i) {
        V result;
        ASSERT_TRUE(append->Execute(EXECUTE_VALUE, result, script.env));
        expected += "x";
        EXPECT_EQ(result.GetString(), expected);
        kept.push_back(result);
    }
    EXPECT_EQ(s->GetString(), expected);
    EXPECT_EQ(s->GetStoredText(length), storage) << "the text was copied";
    // Result i must still have its own length: kept[0] is "s:x" and kept[19] has 20 x's, whatever
    // has been appended to s since.
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i].GetString(), "s:" + std::string(i + 1, 'x'));

    // Here the target is not the left operand of the sum, so the "!" must go into a new text for t
    // and leave s as it is.
    Tree sum(Op("=", Var("t"), Op("+", Var("s"), C(V("!")))));
    V result;
    ASSERT_TRUE(sum->Execute(EXECUTE_VALUE, result, script.env));
    EXPECT_EQ(t->GetString(), expected + "!");
    EXPECT_EQ(s->GetString(), expected);
}

// Separates errors raised by the target from the one raised by the assignment. A literal or a sum
// reports its own error in l-value mode; a target that merely returns false makes the assignment
// raise RTE_LVALUE_REQUIRED. In every case the result and the object variable stay as they were.
TEST(kelOperatorNodeTest, AssignmentErrors)
{
    struct Row
    {
        std::string name;
        // A factory instead of a node: the tree built from it owns and frees the target, so the
        // table must not hold the node itself.
        std::function<kelInterpreterNode*()> target;
        int code;
        std::string message;
    };
    const std::vector<Row> rows = {
        {"no l-value without an error of its own",
         [] { return Probe("L", V(1), nullptr, true, false); }, RTE_LVALUE_REQUIRED,
         kelRuntimeErrors::NoLValue()},
        {"int into an object variable", [] { return Var("object"); }, RTE_CAN_NOT_CAST, kelRuntimeErrors::CanNotCast()},
        {"a literal", [] { return C(V(1)); }, RTE_CONST_NO_LVALUE, kelRuntimeErrors::ConstNoLValue()},
        {"a sum", [] { return Op("+", Var("object"), C(V(1))); }, RTE_CONST_NO_LVALUE,
         kelRuntimeErrors::ConstNoLValue()},
    };
    for (const Row& row : rows) {
        Script script;
        V* object = script.Add("object", V(T(TYPE_OBJECT, 0, false, "A")));
        Tree tree(Op("=", row.target(), C(V(5))));
        V result(3);
        EXPECT_THROW(tree->Execute(EXECUTE_VALUE, result, script.env), kelRuntimeException) << row.name;
        EXPECT_EQ(script.env.GetLastErrorCode(), row.code) << row.name;
        EXPECT_EQ(script.env.GetLastErrorMsg(), row.message) << row.name;
        EXPECT_EQ(result.GetInt(), 3);
        EXPECT_TRUE(object->IsObject()) << row.name;
        EXPECT_EQ(object->GetTypeString(), "A");
    }
}

// The trace is printed only in debug mode. The first capture sits in its own block so that it ends
// before the second one starts. Each side is printed as class name and info; a constant shows "?"
// instead of its value.
TEST(kelOperatorNodeTest, AssignmentTraceInDebugMode)
{
    Script script;
    script.Add("x", V(0));
    Tree tree(Op("=", Var("x"), C(V(5))));
    V result;
    {
        CoutCapture capture;
        ASSERT_TRUE(tree->Execute(EXECUTE_VALUE, result, script.env));
        EXPECT_EQ(capture.Text(), "");
    }
    script.env.SetDebugMode(true);
    CoutCapture capture;
    ASSERT_TRUE(tree->Execute(EXECUTE_VALUE, result, script.env));
    EXPECT_EQ(capture.Text(), "assign l=VariableNode x r= ConstantNode ?\n");
}

// The step works on the int reading and yields an int, while the variable keeps its kind. x++ on
// 1.5 reads 1, yields 1 and stores 2.0; --x on -0.5 reads 0, yields -1 and stores -1.0; ++x on 'a'
// yields 98 and stores 'b'. At the int limits the step wraps.
TEST(kelOperatorNodeTest, IncrementAndDecrementStepTheIntReading)
{
    struct Row
    {
        std::string op;
        bool prefix;
        V start;
        V expected;
        V after;
    };
    const std::vector<Row> rows = {
        {"++", false, V(5), V(5), V(6)},
        {"++", true, V(5), V(6), V(6)},
        {"--", false, V(5), V(5), V(4)},
        {"--", true, V(5), V(4), V(4)},
        {"++", false, V(1.5), V(1), V(2.0)},
        {"++", true, V(2.0), V(3), V(3.0)},
        {"--", true, V(-0.5), V(-1), V(-1.0)},
        {"++", true, V('a'), V(98), V('b')},
        {"++", false, V(INT_MAX), V(INT_MAX), V(INT_MIN)},
        {"--", true, V(INT_MIN), V(INT_MAX), V(INT_MAX)},
        {"++", true, V("41"), V(42), V("42")},
    };
    for (const Row& row : rows) {
        Script script;
        V* x = script.Add("x", row.start);
        // Prefix or postfix is not a flag but follows from the side on which the operand hangs:
        // right for ++x, left for x++.
        Tree tree(row.prefix ? Op(row.op, nullptr, Var("x")) : Op(row.op, Var("x"), nullptr));
        V result;
        ASSERT_TRUE(tree->Execute(EXECUTE_VALUE, result, script.env));
        const std::string what = (row.prefix ? row.op : "") + Describe(row.start) + (row.prefix ? "" : row.op);
        EXPECT_EQ(Describe(result), Describe(row.expected)) << what;
        EXPECT_EQ(Describe(*x), Describe(row.after)) << what;
    }
}

// A literal raises its own error when asked for an l-value. A target that only returns false makes
// the step return false as well, unlike an assignment, which turns this into an error.
TEST(kelOperatorNodeTest, IncrementOfAnOperandWithoutLValue)
{
    Script script;
    Tree literal(Op("++", nullptr, C(V(1))));
    V result;
    EXPECT_THROW(literal->Execute(EXECUTE_VALUE, result, script.env), kelRuntimeException);
    EXPECT_EQ(script.env.GetLastErrorCode(), RTE_CONST_NO_LVALUE);

    Tree quiet(Op("--", Probe("L", V(1), nullptr, true, false), nullptr));
    // A second environment is used because the first one already holds the error code of the
    // literal, and the check below needs to start from 0.
    Script other;
    EXPECT_FALSE(quiet->Execute(EXECUTE_VALUE, result, other.env));
    EXPECT_EQ(other.env.GetLastErrorCode(), 0);
}

// The text follows the tree as it is and adds no parentheses; those come only from a parenthesis
// node, as in (a-b)*2.5. The unary signs are written without the "sign" of their key.
TEST(kelOperatorNodeTest, CppText)
{
    struct Row
    {
        std::function<kelInterpreterNode*()> tree;
        std::string text;
    };
    const std::vector<Row> rows = {
        {[] { return Op("+", Var("x"), Var("y")); }, "x+y"},
        {[] { return Op("++", Var("x"), nullptr); }, "x++"},
        {[] { return Op("--", nullptr, Var("x")); }, "--x"},
        {[] { return Op("-sign", nullptr, Var("x")); }, "-x"},
        {[] { return Op("+sign", nullptr, Var("x")); }, "+x"},
        {[] { return Op("<<", Var("a"), Var("b")); }, "a<<b"},
        {[] { return Op("<=", Var("a"), Var("b")); }, "a<=b"},
        {[] { return Op("=", Var("x"), Op("+", Var("x"), C(V(1)))); }, "x=x+1"},
        {[] { return Op("*", new kelParenthisNode(Op("-", Var("a"), Var("b"))), C(V(2.5))); }, "(a-b)*2.5"},
        {[] { return Op(",", Op("!", nullptr, Var("a")), Op("~", nullptr, Var("b"))); }, "!a,~b"},
    };
    for (const Row& row : rows) {
        Tree tree(row.tree());
        // The leading "<" shows that the text is appended to what the caller already has and does
        // not replace it.
        std::string out = "<";
        EXPECT_TRUE(tree->GenerateCppCode(out));
        EXPECT_EQ(out, "<" + row.text);
    }
}

// A failure must leave the caller's string as it was. In the second tree the left child x can
// produce its text before the right child fails, and still nothing of it may remain in out.
TEST(kelOperatorNodeTest, CppTextFailsWhenAChildHasNone)
{
    const std::vector<std::function<kelInterpreterNode*()>> trees = {
        [] { return Op("+", new kelSizeofNode(Var("x")), Var("y")); },
        [] { return Op("+", Var("x"), new kelThisNode()); },
        [] { return Op("-sign", nullptr, new kelSizeofNode(Var("x"))); },
        [] { return Op("+", nullptr, nullptr); },
    };
    for (const auto& make : trees) {
        Tree tree(make());
        std::string out = "<";
        EXPECT_FALSE(tree->GenerateCppCode(out));
        EXPECT_EQ(out, "<");
    }
}

// The bracketed number is the operator level. "L:" and "R:" stand at the indent of their operator,
// the child two spaces deeper, and an absent child gets no heading. [UNARY] marks the operators
// with one child; ">=" without children does not carry it.
TEST(kelOperatorNodeTest, Dumps)
{
    struct Row
    {
        std::function<kelInterpreterNode*()> tree;
        std::string indent;
        std::string dump;
    };
    const std::vector<Row> rows = {
        {[] { return Op("+", Var("a"), Var("b")); }, "",
         "Node=OperatorNode(+) [3]\nL:\n  Node=VariableNode a\nR:\n  Node=VariableNode b\n"},
        {[] { return Op("-sign", nullptr, Var("x")); }, "",
         "Node=OperatorNode(-sign) [1] [UNARY]\nR:\n  Node=VariableNode x\n"},
        {[] { return Op("++", Var("x"), nullptr); }, "  ",
         "  Node=OperatorNode(++) [1] [UNARY]\n  L:\n    Node=VariableNode x\n"},
        {[] { return Op("=", Var("x"), Op("*", C(V(2)), Var("y"))); }, "",
         "Node=OperatorNode(=) [13]\nL:\n  Node=VariableNode x\nR:\n  Node=OperatorNode(*) [2]\n"
         "  L:\n    Node=ConstantNode 2\n  R:\n    Node=VariableNode y\n"},
        {[] { return Op(">=", nullptr, nullptr); }, "", "Node=OperatorNode(>=) [5]\n"},
    };
    for (const Row& row : rows) {
        Tree tree(row.tree());
        std::ostringstream out;
        EXPECT_TRUE(tree->Dump(out, row.indent));
        EXPECT_EQ(out.str(), row.dump);
    }
}

// The live count is shared by all nodes, so only the difference to the start is checked: one fork
// and two variables make 3. The variable a exists in the script, so the false from Execute comes
// from the fork itself and not from a failing child. Its dump is a single line and does not
// descend.
TEST(kelOperatorNodeTest, ForkNodeOwnsBothChildrenAndExecutesNothing)
{
    const long start = kelInterpreterNode::GetCountRef();
    {
        kelForkNode fork(Var("a"), Var("b"));
        EXPECT_EQ(kelInterpreterNode::GetCountRef(), start + 3);
        EXPECT_EQ(fork.GetClassName(), "ForkNode");
        EXPECT_FALSE(fork.IsOperator());
        Script script;
        script.Add("a", V(1));
        V result;
        EXPECT_FALSE(fork.Execute(EXECUTE_VALUE, result, script.env));
        std::ostringstream out;
        fork.Dump(out, "  ");
        EXPECT_EQ(out.str(), "  Node=ForkNode\n");
    }
    EXPECT_EQ(kelInterpreterNode::GetCountRef(), start);
}

// Checks that a mixed tree frees each node once, after a real run. i becomes 0 + 2 = 2, the comma
// yields 2 * 3 = 6, 6 < 10 is true, so "||" skips -i and "n=" + true gives "n=true".
TEST(kelOperatorNodeTest, LiveNodeCountReturnsToItsStart)
{
    const long start = kelInterpreterNode::GetCountRef();
    {
        Script script;
        V* i = script.Add("i", V(0));
        script.Add("s", V("n="));
        // s = s + (i = i + 2, i * 3) < 10 || -i
        Tree tree(Op("=", Var("s"),
                     Op("+", Var("s"),
                        Op("||",
                           Op("<", new kelParenthisNode(Op(",", Op("=", Var("i"), Op("+", Var("i"), C(V(2)))),
                                                          Op("*", Var("i"), C(V(3))))),
                              C(V(10))),
                           Op("-sign", nullptr, Var("i"))))));
        EXPECT_GT(kelInterpreterNode::GetCountRef(), start);
        V result;
        ASSERT_TRUE(tree->Execute(EXECUTE_VALUE, result, script.env));
        EXPECT_EQ(result.GetString(), "n=true");
        EXPECT_EQ(i->GetInt(), 2);
    }
    EXPECT_EQ(kelInterpreterNode::GetCountRef(), start);
}

// --- chains ------------------------------------------------------------------
// Operators whose children are operators again are followed without recursion; the
// results, orders, failures and texts must be those of the nodes one by one.

TEST(kelOperatorNodeTest, ChainedOperatorsEvaluateInTheOrderOfTheirNodes)
{
    struct Row
    {
        std::function<kelInterpreterNode*(std::vector<std::string>*)> tree;
        std::vector<std::string> order;
        long value;
    };
    // Shortens the rows and fills in the defaults of Probe. The rows capture it by reference, so
    // it has to stay alive as long as they are called.
    auto P = [](const char* tag, const V& value, std::vector<std::string>* log) {
        return Probe(tag, value, log);
    };
    // In (a + b) < (c + d) the right sum runs first, but inside each sum the order is left to
    // right, hence c, d, a, b. (a < b) + c gives 1 + 3 = 4. In the last row 1 == 1 is true, which
    // equals 1, so "!=" yields 0.
    const std::vector<Row> rows = {
        // (a + b) - c, left first all the way.
        {[&](auto* log) { return Op("-", Op("+", P("a", V(1), log), P("b", V(2), log)), P("c", V(4), log)); },
         {"a", "b", "c"}, -1},
        // (a < b) < c: the comparison takes its right side first, at every level.
        {[&](auto* log) { return Op("<", Op("<", P("a", V(1), log), P("b", V(2), log)), P("c", V(3), log)); },
         {"c", "b", "a"}, 1},
        // (a + b) < (c + d), and (a < b) + c.
        {[&](auto* log) {
             return Op("<", Op("+", P("a", V(1), log), P("b", V(2), log)),
                       Op("+", P("c", V(3), log), P("d", V(4), log)));
         },
         {"c", "d", "a", "b"}, 1},
        {[&](auto* log) { return Op("+", Op("<", P("a", V(1), log), P("b", V(2), log)), P("c", V(3), log)); },
         {"b", "a", "c"}, 4},
        // (a && b) || c short-circuits at each level; (a || b) && c too.
        {[&](auto* log) { return Op("||", Op("&&", P("a", V(0), log), P("b", V(1), log)), P("c", V(1), log)); },
         {"a", "c"}, 1},
        {[&](auto* log) { return Op("&&", Op("||", P("a", V(1), log), P("b", V(0), log)), P("c", V(0), log)); },
         {"a", "c"}, 0},
        // a, b, c yields c; a == b != c from the right.
        {[&](auto* log) { return Op(",", Op(",", P("a", V(1), log), P("b", V(2), log)), P("c", V(3), log)); },
         {"a", "b", "c"}, 3},
        {[&](auto* log) { return Op("!=", Op("==", P("a", V(1), log), P("b", V(1), log)), P("c", V(1), log)); },
         {"c", "b", "a"}, 0},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Script script;
        std::vector<std::string> log;
        Tree tree(rows[i].tree(&log));
        V result;
        ASSERT_TRUE(tree->Execute(EXECUTE_VALUE, result, script.env)) << i;
        EXPECT_EQ(log, rows[i].order) << i;
        // Comparing the int reading lets one column serve both int and bool results, with true as
        // 1 and false as 0.
        EXPECT_EQ(result.GetInt(), rows[i].value) << i;
    }
}

TEST(kelOperatorNodeTest, AChainStopsAtTheFirstOperandWithoutValue)
{
    Script script;
    std::vector<std::string> log;
    // ((a + b) * c) - d where b yields nothing: c and d never run.
    Tree tree(Op("-",
                 Op("*", Op("+", Probe("a", V(1), &log), Probe("b", V(1), &log, false)),
                    Probe("c", V(1), &log)),
                 Probe("d", V(1), &log)));
    V result(7);
    EXPECT_FALSE(tree->Execute(EXECUTE_VALUE, result, script.env));
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(result.GetInt(), 7);
    // A chained operator without a child yields nothing, without error.
    Tree missing(Op("+", Op("*", Var("x"), nullptr), C(V(1))));
    // x is not declared in this script. That no "variable not found" arises shows that the inner
    // "*" notices its missing child before it runs x.
    EXPECT_FALSE(missing->Execute(EXECUTE_VALUE, result, script.env));
    EXPECT_EQ(script.env.GetLastErrorCode(), 0);
}

// The outer assignment is traced before its right side runs, so the line for a comes before the
// line for b although b is assigned first. a receives the unconverted 2.5 and stores 2.
TEST(kelOperatorNodeTest, ChainedAssignmentsAssignFromTheRightAndTraceEachNode)
{
    Script script;
    V* a = script.Add("a", V(0));
    V* b = script.Add("b", V(0.0));
    Tree tree(Op("=", Var("a"), Op("=", Var("b"), C(V(2.5)))));
    V result;
    script.env.SetDebugMode(true);
    CoutCapture capture;
    ASSERT_TRUE(tree->Execute(EXECUTE_VALUE, result, script.env));
    EXPECT_EQ(capture.Text(), "assign l=VariableNode a r= ForkNode op:=\nassign l=VariableNode b r= ConstantNode ?\n");
    EXPECT_EQ(b->GetDouble(), 2.5);
    EXPECT_EQ(a->GetInt(), 2);
    EXPECT_EQ(result.GetDouble(), 2.5);
}

// Counts what is written without keeping it: the dump of a chain of n nodes is
// quadratic in n by its indentation.
class CountingBuffer : public std::streambuf
{
public:
    unsigned long long bytes = 0;
    unsigned long long lines = 0;

protected:
    // No buffer is set up, so characters written one at a time arrive here. Returning a value
    // other than eof tells the stream that the write succeeded; otherwise it would go into a
    // failed state and stop writing.
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof()) {
            ++bytes;
            if (c == '\n')
                ++lines;
        }
        return traits_type::not_eof(c);
    }
    // Whole blocks are counted by length without being searched for newlines. The line count is
    // therefore right only as long as the dump writes its line ends as single characters.
    std::streamsize xsputn(const char*, std::streamsize n) override
    {
        bytes += static_cast<unsigned long long>(n);
        return n;
    }
};

// Builds chains that would need about 100000 nested calls if each node called its child, and runs,
// prints, dumps and frees them. The trees are built bottom up in loops so that the test itself
// does not recurse either.
TEST(kelOperatorNodeTest, ChainsOfAHundredThousandNodesNeedNoDeepNativeStack)
{
    const int n = 100000;
    const long start = kelInterpreterNode::GetCountRef();
    {
        Script script;
        script.Add("a", V(0));
        // 1 + 1 + ... + 1, leaning to the left as the parser builds it.
        kelInterpreterNode* sum = C(V(1));
        // Odd steps add 1 and even steps subtract it, so the value swings between 2 and 1. The
        // last step, 99999, is odd and leaves 2.
        for (int i = 1; i < n; ++i)
            sum = Op(i % 2 ? "+" : "-", sum, C(V(1)));
        Tree left(sum);
        V result;
        ASSERT_TRUE(left->Execute(EXECUTE_VALUE, result, script.env));
        EXPECT_EQ(result.GetInt(), 2);

        std::string text;
        ASSERT_TRUE(left->GenerateCppCode(text));
        // n digits with n - 1 operators between them.
        ASSERT_EQ(text.size(), static_cast<std::size_t>(2 * n - 1));
        EXPECT_EQ(text.substr(0, 8), "1+1-1+1-");

        CountingBuffer counter;
        std::ostream out(&counter);
        EXPECT_TRUE(left->Dump(out, ""));
        // Three lines per operator, one per constant; node k from the top is indented
        // by 2k, its constants by 2k + 2.
        unsigned long long bytes = 0;
        // 25 is the length of an operator line such as "Node=OperatorNode(+) [3]" with its
        // newline, 3 that of "L:" or "R:", and 20 that of a constant line, each plus its indent.
        // For n = 2 the sum is 25 + 6 + 22 = 53, and the last constant adds 2 + 20, giving 75. For
        // the real n the total is about 4 * 10^10, which needs 64 bits.
        for (unsigned long long k = 0; k + 1 < static_cast<unsigned long long>(n); ++k)
            bytes += (2 * k + 25) + 2 * (2 * k + 3) + (2 * k + 2 + 20);
        // The innermost left child is a constant instead of an operator; it hangs under n - 1
        // operators and is indented by 2 * (n - 1).
        bytes += 2 * (n - 1) + 20;
        EXPECT_EQ(counter.lines, 4ull * (n - 1) + 1);
        EXPECT_EQ(counter.bytes, bytes);

        // a = a = ... = a = 5, leaning to the right; and comparisons and logic mixed.
        kelInterpreterNode* assignment = C(V(5));
        for (int i = 0; i < n; ++i)
            assignment = Op("=", Var("a"), assignment);
        Tree right(assignment);
        ASSERT_TRUE(right->Execute(EXECUTE_VALUE, result, script.env));
        EXPECT_EQ(result.GetInt(), 5);
        text.clear();
        ASSERT_TRUE(right->GenerateCppCode(text));
        // Each of the n assignments writes "a=", and the final 5 adds one character.
        EXPECT_EQ(text.size(), static_cast<std::size_t>(2 * n + 1));

        // Starting from 1, the seven operators give 0, 0, 0, 1, 1, 1, 1, so each round begins with
        // 1 again. 100000 leaves a remainder of 5 when divided by 7, so the chain ends with a
        // comma, which yields 1.
        const char* mixed[] = {"<", "&&", "==", "||", ",", "*", "|"};
        kelInterpreterNode* chain = C(V(1));
        for (int i = 0; i < n; ++i)
            chain = Op(mixed[i % 7], chain, C(V(1)));
        Tree logic(chain);
        ASSERT_TRUE(logic->Execute(EXECUTE_VALUE, result, script.env));
        EXPECT_EQ(result.GetInt(), 1);
    }
    // Reached after the three chains are destroyed, so this also shows that freeing them loses no
    // node and copes with their depth.
    EXPECT_EQ(kelInterpreterNode::GetCountRef(), start);
}

} // namespace
