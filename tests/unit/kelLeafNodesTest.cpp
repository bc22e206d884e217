// Unit tests of the expression leaves: constants, variables, `this`, parentheses
// and `sizeof`: lookup through the call stack, the l-value modes, errors, C++ text
// of literals, dumps and the live-node count.
#include <gtest/gtest.h>

#include "kelTestSupport.h"

#include <climits>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kelCallStackItem.h"
#include "kelInterpreterEnvironment.h"
#include "kelInterpreterValue.h"
#include "runtime/kelRuntimeError.h"
#include "runtime/kelRuntimeException.h"
#include "tree/kelLeafNodes.h"
#include "tree/kelOperatorNodes.h"

namespace {

// Builds expression leaves by hand, executes them against the environment of a test script and
// compares the result value, the last error code and message, the C++ text and the dump. A leaf is
// asked for a value, for an l-value, or for an l-value if possible, and the tests pin down how the
// answers differ, including what is left untouched when a leaf refuses. Table-driven tests that
// execute leaves make a new Script for each row, so an error code or variable from one row cannot
// satisfy the next. A parent node owns the child given to its constructor, so only the root of a
// tree is held here.
typedef kelInterpreterType T;
typedef kelInterpreterValue V;
typedef std::unique_ptr<kelInterpreterNode> Tree;

typedef TestScript Script;

// Joins type and text so that one comparison covers both: an int 7 gives "int 7", and a string
// with the same text would not match it.
std::string Describe(const V& value)
{
    return value.GetTypeString() + " " + value.GetString();
}

// Constness is part of the value's type, so it is switched on through the type reference after the
// int has been constructed.
V ConstInt(int number)
{
    V value(number);
    value.GetInterpreterTypeRef().SetConst(true);
    return value;
}

TEST(kelVariableNodeTest, ConstantYieldsCopiesOfItsLiteral)
{
    Script script;
    kelConstantNode node(V("text"));
    V first;
    ASSERT_TRUE(node.Execute(EXECUTE_VALUE, first, script.env));
    // Overwrites the first result between two executions; if the node had handed out its own
    // literal, the second execution would show "changed".
    first = V("changed");
    V second;
    ASSERT_TRUE(node.Execute(EXECUTE_VALUE, second, script.env));
    EXPECT_EQ(Describe(second), "string text");
    EXPECT_EQ(node.GetClassName(), "ConstantNode");
    EXPECT_EQ(node.GetInfo(), "?");
}

TEST(kelVariableNodeTest, LeavesWithoutLValueRefuseTheLValueModes)
{
    // Factories instead of finished nodes, so that each leaf is created inside the loop and owned
    // by the Tree there.
    const std::vector<std::function<kelInterpreterNode*()>> leaves = {
        [] { return new kelConstantNode(V(1)); },
        [] { return new kelThisNode(); },
        [] { return new kelSizeofNode(new kelVariableNode("x")); },
        [] { return new kelParenthisNode(new kelConstantNode(V(1))); },
    };
    for (const auto& make : leaves) {
        Script script;
        // The operand of the sizeof leaf exists, so that leaf cannot fail over an unknown name
        // instead of the missing l-value.
        script.Add("x", V(1));
        Tree leaf(make());
        V result(7);
        // The "if possible" mode refuses quietly, with false and no error code, while
        // EXECUTE_LVALUE raises one. The quiet mode has to be tried first, because the check for
        // code 0 would fail after the throw.
        EXPECT_FALSE(leaf->Execute(EXECUTE_LVALUE_IF_POSSIBLE, result, script.env)) << leaf->GetClassName();
        EXPECT_EQ(script.env.GetLastErrorCode(), 0);
        EXPECT_THROW(leaf->Execute(EXECUTE_LVALUE, result, script.env), kelRuntimeException);
        EXPECT_EQ(script.env.GetLastErrorCode(), RTE_CONST_NO_LVALUE);
        EXPECT_EQ(script.env.GetLastErrorMsg(), kelRuntimeErrors::ConstNoLValue());
        // The 7 put in beforehand is still there, so neither kind of refusal writes to the result.
        EXPECT_EQ(Describe(result), "int 7");
    }
}

TEST(kelVariableNodeTest, VariableModes)
{
    struct Row
    {
        int mode;
        bool isConst;
        bool reference;
    };
    // A const variable differs from a plain one only in the "if possible" mode, where it falls
    // back to a copy. Plain EXECUTE_LVALUE gives a reference to a const variable too, so this node
    // does not enforce constness. The mode 7 row expects the same copy as EXECUTE_VALUE.
    const std::vector<Row> rows = {
        {EXECUTE_VALUE, false, false},
        {EXECUTE_VALUE, true, false},
        {EXECUTE_LVALUE, false, true},
        {EXECUTE_LVALUE, true, true},
        {EXECUTE_LVALUE_IF_POSSIBLE, false, true},
        {EXECUTE_LVALUE_IF_POSSIBLE, true, false},
        {7, false, false},
    };
    for (const Row& row : rows) {
        Script script;
        V* x = script.Add("x", row.isConst ? ConstInt(5) : V(5));
        kelVariableNode node("x");
        V result;
        ASSERT_TRUE(node.Execute(row.mode, result, script.env));
        EXPECT_EQ(result.IsReference(), row.reference) << row.mode << " " << row.isConst;
        EXPECT_EQ(result.GetInt(), 5);
        // Writes through the result to see what it is tied to: with a reference x turns from 5
        // into 9, with a copy x stays 5.
        result = V(9);
        EXPECT_EQ(x->GetInt(), row.reference ? 9 : 5) << row.mode << " " << row.isConst;
    }
}

TEST(kelVariableNodeTest, LookupRunsThroughTheWholeCallStackNearestFirst)
{
    Script script;
    script.Add("x", V("main"));
    script.Add("onlyMain", V(1));
    script.env.PushCallStackItem("?f()", true);
    script.Add("x", V("f"));
    script.env.PushCallStackItem("block", false);

    V result;
    ASSERT_TRUE(kelVariableNode("x").Execute(EXECUTE_VALUE, result, script.env));
    EXPECT_EQ(result.GetString(), "f");
    // The frame of f was pushed with true, yet a variable of the main frame is still found behind
    // it.
    ASSERT_TRUE(kelVariableNode("onlyMain").Execute(EXECUTE_VALUE, result, script.env));
    EXPECT_EQ(result.GetInt(), 1);

    // The two pops match the two pushes above and uncover the x of the main frame again.
    script.env.PopCallStackItem();
    script.env.PopCallStackItem();
    ASSERT_TRUE(kelVariableNode("x").Execute(EXECUTE_VALUE, result, script.env));
    EXPECT_EQ(result.GetString(), "main");
}

TEST(kelVariableNodeTest, ReadingThroughAReferenceVariableCopiesItsTarget)
{
    Script script;
    V* target = script.Add("target", V(2.5));
    V reference;
    // The variable r will hold a reference to the target instead of a value of its own; the
    // target's type is passed along with its address.
    reference.SetRef(target, target->GetInterpreterType());
    script.Add("r", reference);

    V result;
    ASSERT_TRUE(kelVariableNode("r").Execute(EXECUTE_VALUE, result, script.env));
    // A value read must not hand out the reference itself, or a later write to the result would
    // change the target.
    EXPECT_FALSE(result.IsReference());
    EXPECT_EQ(Describe(result), Describe(V(2.5)));
}

TEST(kelVariableNodeTest, AReferenceVariableWhoseTargetDiedReports5028InEveryMode)
{
    Script script;
    V* target = new V(4);
    V reference;
    reference.SetRef(target, target->GetInterpreterType());
    // The value stored in the script is anchored, not the local `reference`, and this happens
    // while the target is still alive. After the delete, reads are expected to report the dead
    // target instead of touching its memory.
    script.Add("r", reference)->AnchorReference();
    V result;
    ASSERT_TRUE(kelVariableNode("r").Execute(EXECUTE_LVALUE, result, script.env));
    // The l-value of a reference variable is the target's address, not the address of r.
    EXPECT_EQ(result.GetAddress(), target);
    delete target;
    for (int mode : {EXECUTE_VALUE, EXECUTE_LVALUE, EXECUTE_LVALUE_IF_POSSIBLE}) {
        // A new value for each mode starts out as TYPE_VOID, so the last check shows that nothing
        // was stored before the exception.
        V value;
        EXPECT_THROW(kelVariableNode("r").Execute(mode, value, script.env), kelRuntimeException) << mode;
        EXPECT_EQ(script.env.GetLastErrorCode(), RTE_DANGLING_REFERENCE) << mode;
        EXPECT_EQ(script.env.GetLastErrorMsg(), kelRuntimeErrors::DanglingReference("r")) << mode;
        EXPECT_EQ(value.GetType(), TYPE_VOID) << mode;
    }
}

TEST(kelVariableNodeTest, UnknownNameReports5001)
{
    Script script;
    // The test looks at the printed report as well as the error state, so reporting has to be
    // switched on.
    script.env.SetSilentMode(false);
    kelVariableNode node("nowhere");
    V result(3);
    std::string report;
    {
        // The capture is confined to this block, and its text is copied out while the capture
        // still exists.
        CoutCapture capture;
        EXPECT_THROW(node.Execute(EXECUTE_LVALUE, result, script.env), kelRuntimeException);
        report = capture.Text();
    }
    EXPECT_EQ(script.env.GetLastErrorCode(), RTE_VARIABLE_NOT_FOUND);
    EXPECT_EQ(script.env.GetLastErrorMsg(), kelRuntimeErrors::VariableNotFound("nowhere"));
    EXPECT_NE(report.find("ErrorMsg = " + kelRuntimeErrors::VariableNotFound("nowhere")), std::string::npos);
    // The failed lookup leaves the 3 from the declaration in place.
    EXPECT_EQ(result.GetInt(), 3);
}

TEST(kelVariableNodeTest, AssignmentThroughParenthesesChangesTheVariable)
{
    Script script;
    V* x = script.Add("x", V(1));
    // The assignment needs an l-value from its left side, so both pairs of parentheses must pass
    // that request down to the variable and its reference back up.
    Tree tree(new kelAssignOperatorNode(new kelParenthisNode(new kelParenthisNode(new kelVariableNode("x"))),
                                        new kelConstantNode(V(8))));
    V result;
    ASSERT_TRUE(tree->Execute(EXECUTE_VALUE, result, script.env));
    EXPECT_EQ(x->GetInt(), 8);

    // With a literal inside, the parentheses have no l-value to pass on, and the assignment fails
    // with the same error as a bare constant.
    Tree literal(new kelAssignOperatorNode(new kelParenthisNode(new kelConstantNode(V(1))), new kelConstantNode(V(8))));
    EXPECT_THROW(literal->Execute(EXECUTE_VALUE, result, script.env), kelRuntimeException);
    EXPECT_EQ(script.env.GetLastErrorCode(), RTE_CONST_NO_LVALUE);
}

TEST(kelVariableNodeTest, ParenthesesPassTheInnerResultThrough)
{
    Script script;
    int executions = 0;
    // The fake operand counts its executions. Parentheses must run their operand once and return
    // its outcome, true with a value or false without one; two nodes therefore give a count of 2.
    kelParenthisNode yields(FakeNode::Yielding(V(4))->Counting(&executions));
    V result;
    EXPECT_TRUE(yields.Execute(EXECUTE_VALUE, result, script.env));
    EXPECT_EQ(result.GetInt(), 4);
    kelParenthisNode silent((new FakeNode())->Counting(&executions));
    EXPECT_FALSE(silent.Execute(EXECUTE_VALUE, result, script.env));
    EXPECT_EQ(executions, 2);
}

TEST(kelVariableNodeTest, ThisNeedsAVisibleObject)
{
    struct Row
    {
        std::string name;
        bool pushObject;
        bool hideObject;
    };
    // The first row has no object on the stack at all. The second has one, but the frame pushed
    // above it with true hides it, and `this` must fail in the same way.
    const std::vector<Row> rows = {
        {"top level", false, false},
        {"object behind a frame that hides it", true, true},
    };
    for (const Row& row : rows) {
        Script script;
        if (row.pushObject) {
            kelHandle<kelCallStackItem> object(new kelCallStackItem("Object", false));
            object->SetUserName("A");
            script.env.PushCallStackItem(object);
        }
        if (row.hideObject)
            script.env.PushCallStackItem("?f()", true);
        kelThisNode node;
        V result;
        EXPECT_THROW(node.Execute(EXECUTE_VALUE, result, script.env), kelRuntimeException) << row.name;
        EXPECT_EQ(script.env.GetLastErrorCode(), RTE_NO_THIS);
        EXPECT_EQ(script.env.GetLastErrorMsg(), kelRuntimeErrors::NoObjectForThis());
    }
}

TEST(kelVariableNodeTest, ThisIsAPointerToTheNearestObject)
{
    Script script;
    kelHandle<kelCallStackItem> object(new kelCallStackItem("Object", false));
    object->SetUserName("A");
    script.env.PushCallStackItem(object);
    // This frame is pushed with false, so the object below it stays visible to `this`.
    script.env.PushCallStackItem("?A#f()", false);

    kelThisNode node;
    V first;
    ASSERT_TRUE(node.Execute(EXECUTE_VALUE, first, script.env));
    EXPECT_EQ(first.GetType(), TYPE_OBJECT);
    EXPECT_EQ(first.GetPointerLevel(), 1);
    // An assertion that stops the test, because the next line goes through this pointer.
    ASSERT_NE(first.GetDereference(), nullptr);
    kelHandle<kelCallStackItem>* item = first.GetDereference()->GetObjectCallStackItem();
    ASSERT_NE(item, nullptr);
    // Compares addresses: `this` must lead to the very item on the call stack, not to a copy of
    // it.
    EXPECT_EQ(item->GetPtr(), object.GetPtr());

    V second;
    ASSERT_TRUE(node.Execute(EXECUTE_VALUE, second, script.env));
    // Evaluating `this` twice gives the same pointee, so two such pointers compare equal by
    // address.
    EXPECT_EQ(second.GetDereference(), first.GetDereference());
}

TEST(kelVariableNodeTest, SizeofEvaluatesItsOperand)
{
    // Declared before the rows because the pointer row stores its address, so it must outlive
    // them.
    V pointee(1);
    struct Row
    {
        std::string name;
        V value;
        int size;
    };
    // The sizes are those of the script language, not of the host compiler: a char counts 4 where
    // C++ has 1, and the string "abc" counts 16.
    const std::vector<Row> rows = {
        {"int", V(5), 4},
        {"double", V(5.5), 8},
        {"string", V("abc"), 16},
        {"char", V('c'), 4},
        {"pointer", V(T(TYPE_INT, 1), &pointee), 4},
        {"object pointer", V(T(TYPE_OBJECT, 1, false, "A"), nullptr), 4},
    };
    for (const Row& row : rows) {
        Script script;
        script.Add("v", row.value);
        kelSizeofNode node(new kelVariableNode("v"));
        V result;
        ASSERT_TRUE(node.Execute(EXECUTE_VALUE, result, script.env));
        EXPECT_EQ(Describe(result), Describe(V(row.size))) << row.name;
    }

    Script script;
    int executions = 0;
    // Unlike in C++, the operand is really executed: the counter goes to 1, and the double it
    // yields gives the size 8.
    kelSizeofNode call(FakeNode::Yielding(V(2.0))->Counting(&executions));
    V result;
    ASSERT_TRUE(call.Execute(EXECUTE_VALUE, result, script.env));
    EXPECT_EQ(result.GetInt(), 8);
    EXPECT_EQ(executions, 1);

    // An operand that yields nothing and a missing operand both give false without raising an
    // error, so the last code is still 0.
    kelSizeofNode silent((new FakeNode())->Counting(&executions));
    EXPECT_FALSE(silent.Execute(EXECUTE_VALUE, result, script.env));
    kelSizeofNode empty(nullptr);
    EXPECT_FALSE(empty.Execute(EXECUTE_VALUE, result, script.env));
    EXPECT_EQ(script.env.GetLastErrorCode(), 0);
}

TEST(kelVariableNodeTest, ConstantCppText)
{
    struct Row
    {
        V value;
        std::string text;
    };
    // A double gets as many digits as it needs to read back unchanged: 0.1 stays short, 0.1 + 0.2
    // takes 17. The ".0" keeps 3.0 a floating literal. Control characters become three-digit octal
    // escapes, which end by themselves: byte 0x1b followed by '1' gives \0331, where a hex escape
    // would swallow the 1. Bytes above 0x7f pass unchanged in a string but are escaped in a char.
    const std::vector<Row> rows = {
        {V(42), "42"},
        {V(-5), "-5"},
        {V(INT_MIN), "-2147483648"},
        {V(2.5), "2.5"},
        {V(3.0), "3.0"},
        {V(0.1), "0.1"},
        {V(1e20), "1e+20"},
        {V(1.0 / 3.0), "0.3333333333333333"},
        {V(0.1 + 0.2), "0.30000000000000004"},
        {V(true), "true"},
        {V(false), "false"},
        {V('a'), "'a'"},
        {V('\''), "'\\''"},
        {V('"'), "'\"'"},
        {V('\n'), "'\\n'"},
        {V('\\'), "'\\\\'"},
        {V('\x01'), "'\\001'"},
        {V(static_cast<char>(0xe9)), "'\\351'"},
        {V("plain"), "\"plain\""},
        {V(""), "\"\""},
        {V("say \"hi\"\n\tpath\\x\r"), "\"say \\\"hi\\\"\\n\\tpath\\\\x\\r\""},
        {V("it's"), "\"it's\""},
        {V(std::string("a\x1b" "1\x7f", 4)), "\"a\\0331\\177\""},
        {V("\xc3\xa9t\xc3\xa9"), "\"\xc3\xa9t\xc3\xa9\""},
    };
    for (const Row& row : rows) {
        kelConstantNode node(row.value);
        // The leading "<" shows that the node appends to the text it is given and does not replace
        // it.
        std::string out = "<";
        EXPECT_TRUE(node.GenerateCppCode(out)) << row.text;
        EXPECT_EQ(out, "<" + row.text);
    }
}

TEST(kelVariableNodeTest, CppTextOfTheOtherLeaves)
{
    struct Row
    {
        std::function<kelInterpreterNode*()> leaf;
        bool translates;
        std::string text;
    };
    // A leaf that cannot be translated must leave the text as it was. In the last row the
    // parentheses fail because of their operand, and no stray "(" may remain.
    const std::vector<Row> rows = {
        {[] { return new kelVariableNode("count"); }, true, "count"},
        {[] { return new kelParenthisNode(new kelVariableNode("x")); }, true, "(x)"},
        {[] { return new kelParenthisNode(new kelConstantNode(V(1))); }, true, "(1)"},
        {[] { return new kelThisNode(); }, false, ""},
        {[] { return new kelSizeofNode(new kelVariableNode("x")); }, false, ""},
        {[] { return new kelParenthisNode(new kelSizeofNode(new kelVariableNode("x"))); }, false, ""},
    };
    for (const Row& row : rows) {
        Tree leaf(row.leaf());
        std::string out = "<";
        EXPECT_EQ(leaf->GenerateCppCode(out), row.translates) << leaf->GetClassName();
        EXPECT_EQ(out, "<" + row.text);
    }
}

TEST(kelVariableNodeTest, Dumps)
{
    struct Row
    {
        std::function<kelInterpreterNode*()> leaf;
        std::string dump;
    };
    // The double shows its script text 2.500000 here, not the 2.5 of the C++ text. Parentheses
    // dump their operand two columns deeper, whereas sizeof prints only its own line.
    const std::vector<Row> rows = {
        {[] { return new kelConstantNode(V(5)); }, "  Node=ConstantNode 5\n"},
        {[] { return new kelConstantNode(V(2.5)); }, "  Node=ConstantNode 2.500000\n"},
        {[] { return new kelConstantNode(V("two words")); }, "  Node=ConstantNode two words\n"},
        {[] { return new kelVariableNode("x"); }, "  Node=VariableNode x\n"},
        {[] { return new kelParenthisNode(new kelVariableNode("x")); },
         "  Node=ParenthisNode\n    Node=VariableNode x\n"},
        {[] { return new kelThisNode(); }, "  Node=ThisNode\n"},
        {[] { return new kelSizeofNode(new kelVariableNode("x")); }, "  Node=SizeofNode\n"},
    };
    for (const Row& row : rows) {
        Tree leaf(row.leaf());
        std::ostringstream out;
        EXPECT_TRUE(leaf->Dump(out, "  "));
        EXPECT_EQ(out.str(), row.dump);
    }
}

TEST(kelVariableNodeTest, LiveNodeCountReturnsToItsStart)
{
    // The counter is shared by every node in the process, so the test compares against its
    // starting value instead of zero.
    const long start = kelInterpreterNode::GetCountRef();
    {
        Tree tree(new kelParenthisNode(new kelSizeofNode(new kelParenthisNode(new kelVariableNode("x")))));
        Tree self(new kelThisNode());
        kelConstantNode constant(V("c"));
        // Four nested nodes, the `this` node and the constant make six.
        EXPECT_EQ(kelInterpreterNode::GetCountRef(), start + 6);
    }
    // Only the roots were released explicitly, so an equal count shows that each parent deleted
    // its child.
    EXPECT_EQ(kelInterpreterNode::GetCountRef(), start);
}

} // namespace
