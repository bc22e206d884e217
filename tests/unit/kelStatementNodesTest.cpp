// Unit tests of blocks, the empty, comment and typedef statements and the jump
// statements: statement order and early stop, the block's own call-stack item and its
// removal when a jump leaves the block, return values, l-value refusals, debug traces,
// C++ texts and dumps.
#include <gtest/gtest.h>

#include "kelTestSupport.h"

#include <functional>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kelInterpreterEnvironment.h"
#include "kelInterpreterValue.h"
#include "runtime/kelRuntimeError.h"
#include "runtime/kelRuntimeException.h"
#include "tree/kelImplException.h"
#include "tree/kelJumpNodes.h"
#include "tree/kelStatementNodes.h"

namespace {

// Runs real block, jump and typedef nodes around scripted FakeNode children and checks what they
// do to four things: the result value, the call stack, the output text and a log of the children
// that ran. The helpers below build those children, and List() packs them into the list a block
// takes. Execution tests share a fixture with one call-stack item already pushed, so they judge a
// block by whether the stack returns to depth 1. Translation and dump tests need no environment
// and compare whole strings.
typedef kelInterpreterValue V;
typedef kelBlockNode::NodeList NodeList;

// Appends `word` to `log` and yields it; answers `flag`.
FakeNode* Note(std::string& log, const std::string& word, bool flag = true)
{
    // The word and flag are copied into the lambda but the log is held by reference, so the string
    // passed in must outlive the node.
    return new FakeNode([&log, word, flag](int, V& result, kelInterpreterEnvironment&) {
        log += word;
        result = V(word);
        return flag;
    });
}

FakeNode* Yield(const V& value)
{
    return FakeNode::Yielding(value);
}

// Adds the variable `name` to the top call-stack item, as a declaration does.
FakeNode* Declare(const std::string& name)
{
    // The answer of AddNewVariable becomes the node's own answer. Declaring() marks the node up
    // front, because a block decides whether it needs its own stack item before its statements
    // run.
    return (new FakeNode([name](int, V&, kelInterpreterEnvironment& env) {
               // A new value is made on each run, so a block executed twice does not share one
               // variable between its runs.
               return env.AddNewVariable(name, kelHandle<V>(new V(1)));
           }))->Declaring();
}

// Yields a node that raises a division by zero, which reaches the caller as a kelRuntimeException.
FakeNode* Fail()
{
    // The return type is spelled out because the body has no return statement and would otherwise
    // be deduced as void; RaiseError leaves by throwing, so the end of the body is not reached.
    return new FakeNode([](int, V&, kelInterpreterEnvironment& env) -> bool {
        env.RaiseError(RTE_DIVISION_BY_ZERO, kelRuntimeErrors::DivisionByZero());
    });
}

// Yields a node for the translation tests. With `translatable` false its text is still written,
// but the translation answers false, which is how a block is made to stop early.
FakeNode* Cpp(const std::string& text, bool translatable = true)
{
    return (new FakeNode([](int, V&, kelInterpreterEnvironment&) { return true; }))->WithCpp(text, translatable);
}

// Wraps each raw pointer in a handle, keeping the order given, so tests can write their statements
// inline with new.
NodeList List(std::initializer_list<kelInterpreterNode*> nodes)
{
    NodeList list;
    for (kelInterpreterNode* node : nodes)
        list.push_back(kelHandle<kelInterpreterNode>(node));
    return list;
}

// Gives each test a fresh environment, result and log, so an item left on the stack by one test
// cannot disturb the next.
class kelBlockNodeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env.SetSilentMode(true);
        // This item is the baseline for the depth checks: a size of 1 means that the blocks
        // removed what they pushed, and a size of 2 that one block item is still there.
        env.PushCallStackItem("__main()", false);
    }

    std::string TopItemName() const { return env.GetActCallStackItem()->GetItemName(); }

    kelInterpreterEnvironment env;
    V result;
    // Fake nodes hold a reference to this string. As a fixture member it outlives the blocks that
    // the test bodies create.
    std::string log;
};

// Both statements yield a value, but the result holds "b": the later value replaces the earlier
// one instead of being combined with it.
TEST_F(kelBlockNodeTest, RunsItsStatementsInOrderAndKeepsTheLastValue)
{
    kelBlockNode block(List({Note(log, "a"), Note(log, "b")}));
    EXPECT_TRUE(block.Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(log, "ab");
    EXPECT_EQ(result.GetString(), "b");
}

TEST_F(kelBlockNodeTest, EveryStatementFindsAFreshVoidAndTheBlockKeepsTheLastValue)
{
    // Yields `value` (or leaves its value as it found it) after noting whether it was
    // handed a void value.
    const auto statement = [this](const V* value) {
        // The pointer is captured, not the value, so the constants declared below must live as
        // long as the block. A null pointer means that the statement writes nothing.
        return new FakeNode([this, value](int, V& given, kelInterpreterEnvironment&) {
            // A reference is logged as "!" even if its type reads as void, so a "v" stands for a
            // plain, unbound void value.
            log += given.GetType() == TYPE_VOID && !given.IsReference() ? "v" : "!";
            if (value)
                given = *value;
            return true;
        });
    };
    const V number(3);
    const V real(2.5);
    const V text("x");
    // The pairs change type, keep it, or end in a statement that writes nothing. In {number,
    // nullptr} the result must be void, not the 3 left by the first statement.
    const struct
    {
        std::vector<const V*> values;
        InterpreterValueType lastType;
    } cases[] = {
        {{&number, &real}, TYPE_DOUBLE}, {{&number, &text}, TYPE_STRING}, {{&text, &number}, TYPE_INT},
        {{&text, &text}, TYPE_STRING},   {{&number, nullptr}, TYPE_VOID}, {{&text, nullptr}, TYPE_VOID},
    };
    for (const auto& c : cases) {
        NodeList statements;
        for (const V* value : c.values)
            statements.push_back(kelHandle<kelInterpreterNode>(statement(value)));
        kelBlockNode block(statements);
        // The second run shows that nothing from the first is handed on to the statements. Two
        // statements must log "vv" each time.
        for (int run = 0; run < 2; ++run) {
            log.clear();
            result = V();
            EXPECT_TRUE(block.Execute(EXECUTE_VALUE, result, env));
            EXPECT_EQ(log, std::string(c.values.size(), 'v'));
            EXPECT_EQ(result.GetType(), c.lastType);
        }
    }
}

TEST_F(kelBlockNodeTest, StopsAfterAStatementThatYieldsNothing)
{
    // The failing statement still runs and logs its "b"; its false ends the loop before "c" and
    // becomes the block's own answer.
    kelBlockNode block(List({Note(log, "a"), Note(log, "b", false), Note(log, "c")}));
    EXPECT_FALSE(block.Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(log, "ab");
}

TEST_F(kelBlockNodeTest, EmptyBlockSucceedsAndLeavesTheResultUntouched)
{
    // A value set beforehand tells "left alone" from "reset to void": clearing the result belongs
    // to running a statement, and here there is none.
    result = V(7);
    kelBlockNode block{NodeList()};
    EXPECT_TRUE(block.Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(result.GetType(), TYPE_INT);
    EXPECT_EQ(result.GetInt(), 7);
}

TEST_F(kelBlockNodeTest, AReferenceLeftByAStatementReachesNeitherTheResultNorTheNextStatement)
{
    // As in "int& r = x; int y = 5;": the first statement leaves a reference to x.
    V x(1);
    // Starts at a type the check does not expect, so the test also fails if the second statement
    // never runs.
    InterpreterValueType seenByNext = TYPE_UNKNOWN;
    kelBlockNode bindOnly(List({new FakeNode([&x](int, V& value, kelInterpreterEnvironment&) {
        value.SetRef(&x, x.GetInterpreterType());
        return true;
    })}));
    EXPECT_TRUE(bindOnly.Execute(EXECUTE_VALUE, result, env));
    EXPECT_FALSE(result.IsReference());
    // Assigning to a value that is still bound would write through to its target, so x staying 1
    // confirms that the binding is gone.
    result = V(9);
    EXPECT_EQ(x.GetInt(), 1);

    kelBlockNode bindThenAssign(List({new FakeNode([&x](int, V& value, kelInterpreterEnvironment&) {
                                          value.SetRef(&x, x.GetInterpreterType());
                                          return true;
                                      }),
                                      new FakeNode([&seenByNext](int, V& value, kelInterpreterEnvironment&) {
                                          seenByNext = value.GetType();
                                          value = V(5);
                                          return true;
                                      })}));
    EXPECT_TRUE(bindThenAssign.Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(seenByNext, TYPE_VOID);
    // Had the second statement been handed the first one's reference, its 5 would have landed in
    // x.
    EXPECT_EQ(x.GetInt(), 1);
    EXPECT_FALSE(result.IsReference());
    EXPECT_EQ(result.GetInt(), 5);
}

TEST_F(kelBlockNodeTest, AReferenceHandedInAsTheResultIsDroppedNotWrittenThrough)
{
    V x(1);
    // Here the binding comes from the caller, before the block starts. The block must unbind the
    // result first, or the 5 would overwrite x.
    result.SetRef(&x, x.GetInterpreterType());
    kelBlockNode block(List({Yield(V(5))}));
    EXPECT_TRUE(block.Execute(EXECUTE_VALUE, result, env));
    EXPECT_FALSE(result.IsReference());
    EXPECT_EQ(result.GetInt(), 5);
    EXPECT_EQ(x.GetInt(), 1);
}

TEST_F(kelBlockNodeTest, BlockWithoutDeclarationsPushesNoItem)
{
    // Starts at 0, so the expected 1 can only come from the second statement having run with just
    // the fixture's item on the stack.
    int depth = 0;
    kelBlockNode block(List({Yield(V(1)), new FakeNode([&depth](int, V&, kelInterpreterEnvironment& e) {
                                 depth = e.GetCallStackSize();
                                 return true;
                             })}));
    EXPECT_FALSE(block.StatementsNeedStackItem());
    EXPECT_TRUE(block.Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(depth, 1);
}

TEST_F(kelBlockNodeTest, DeclaringBlockGetsABlockItemThatIsGoneAfterwards)
{
    std::string topName;
    bool found = false;
    // The stack is inspected from inside the block, since the item is gone by the time Execute
    // returns.
    kelBlockNode block(List({Declare("x"), new FakeNode([&](int, V&, kelInterpreterEnvironment& e) {
                                 topName = e.GetActCallStackItem()->GetItemName();
                                 found = e.GetActCallStackItem()->FindValue("x") != nullptr;
                                 return true;
                             })}));
    EXPECT_TRUE(block.StatementsNeedStackItem());
    EXPECT_TRUE(block.Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(topName, "block");
    EXPECT_TRUE(found);
    EXPECT_EQ(env.GetCallStackSize(), 1);
    // The name no longer resolves, so the variable went away together with the block's item.
    EXPECT_EQ(env.FindValueForVariable("x"), nullptr);
}

TEST_F(kelBlockNodeTest, StatementsAddedOrRemovedAfterARunDecideTheItemOfTheNextRun)
{
    std::vector<std::string> topNames;
    kelBlockNode block(List({new FakeNode([&topNames](int, V&, kelInterpreterEnvironment& e) {
        topNames.push_back(e.GetActCallStackItem()->GetItemName());
        return true;
    })}));
    EXPECT_TRUE(block.Execute(EXECUTE_VALUE, result, env));
    // This is a reference to the block's own list, so the changes below act on the block without a
    // further call to it.
    NodeList& statements = block.GetNodeList();
    statements.push_front(kelHandle<kelInterpreterNode>(Declare("x")));
    EXPECT_TRUE(block.Execute(EXECUTE_VALUE, result, env));
    // The list stays open to change after it was handed out.
    statements.pop_front();
    EXPECT_TRUE(block.Execute(EXECUTE_VALUE, result, env));
    // The probe statement records the top item once per run: no declaration, then one in front,
    // then none again. A decision remembered from an earlier run would break this sequence.
    EXPECT_EQ(topNames, (std::vector<std::string>{"__main()", "block", "__main()"}));
    EXPECT_EQ(env.GetCallStackSize(), 1);
}

// The early stop must take the same clean-up path as a normal end, or the depth would stay at 2.
TEST_F(kelBlockNodeTest, AStatementThatYieldsNothingStillRemovesTheItem)
{
    kelBlockNode block(List({Declare("x"), Note(log, "a", false)}));
    EXPECT_FALSE(block.Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(env.GetCallStackSize(), 1);
}

// Both blocks declare a variable, so the stack is three items deep when the jump is thrown: the
// fixture's, the outer block's and the inner block's. Each block must remove its own item and let
// the exception travel on.
TEST_F(kelBlockNodeTest, JumpsPassThroughNestedBlocksAndTakeTheirItemsAlong)
{
    const struct
    {
        const char* name;
        std::function<kelInterpreterNode*()> jump;
        // EXPECT_THROW needs the exception type at compile time, so each case carries its own
        // check instead of a type in the table.
        std::function<void(kelInterpreterNode&, V&, kelInterpreterEnvironment&)> expectThrow;
    } jumps[] = {
        {"break", [] { return new kelBreakNode(); },
         [](kelInterpreterNode& n, V& r, kelInterpreterEnvironment& e) {
             EXPECT_THROW(n.Execute(EXECUTE_VALUE, r, e), kelBreakException);
         }},
        {"continue", [] { return new kelContinueNode(); },
         [](kelInterpreterNode& n, V& r, kelInterpreterEnvironment& e) {
             EXPECT_THROW(n.Execute(EXECUTE_VALUE, r, e), kelContinueException);
         }},
        {"return", [] { return new kelReturnNode(nullptr); },
         [](kelInterpreterNode& n, V& r, kelInterpreterEnvironment& e) {
             EXPECT_THROW(n.Execute(EXECUTE_VALUE, r, e), kelReturnException);
         }},
    };
    for (const auto& jump : jumps) {
        SCOPED_TRACE(jump.name);
        log.clear();
        kelBlockNode outer(List({Declare("x"), new kelBlockNode(List({Declare("y"), jump.jump(), Note(log, "after")})),
                                 Note(log, "outer after")}));
        jump.expectThrow(outer, result, env);
        EXPECT_EQ(log, "");
        EXPECT_EQ(env.GetCallStackSize(), 1);
        // The depth alone would not show which item survived; the name proves it is the fixture's.
        EXPECT_EQ(TopItemName(), "__main()");
    }
}

// Unlike a jump, a run-time error must not unwind the stack: the block's item is still on top
// after the exception has passed, so the depth is 2 instead of 1.
TEST_F(kelBlockNodeTest, RunTimeErrorLeavesTheItemOnTheStack)
{
    kelBlockNode block(List({Declare("x"), Fail(), Note(log, "after")}));
    EXPECT_THROW(block.Execute(EXECUTE_VALUE, result, env), kelRuntimeException);
    EXPECT_EQ(log, "");
    EXPECT_EQ(env.GetCallStackSize(), 2);
    EXPECT_EQ(TopItemName(), "block");
}

TEST_F(kelBlockNodeTest, ReturnCarriesTheExpressionValueOrVoid)
{
    const struct
    {
        const char* name;
        std::function<kelInterpreterNode*()> expression;
        InterpreterValueType type;
        long value;
    } cases[] = {
        {"value", [] { return Yield(V(42)); }, TYPE_INT, 42},
        {"bare", [] { return nullptr; }, TYPE_VOID, 0},
        {"no value", [] { return new FakeNode([](int, V& r, kelInterpreterEnvironment&) {
                              r = V(3);
                              return false;
                          }); },
         TYPE_VOID, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kelReturnNode node(c.expression());
        // A plain try block is used instead of EXPECT_THROW because the value inside the exception
        // has to be examined.
        try {
            node.Execute(EXECUTE_VALUE, result, env);
            ADD_FAILURE() << "return did not throw";
        } catch (kelReturnException& e) {
            EXPECT_EQ(e.GetValue().GetType(), c.type);
            // For the two void cases this also pins that a void value reads as the integer 0.
            EXPECT_EQ(e.GetValue().GetInt(), c.value);
        }
    }
}

TEST_F(kelBlockNodeTest, JumpExceptionsShareTheCommonBase)
{
    kelBreakNode breakNode;
    kelContinueNode continueNode;
    kelReturnNode returnNode(nullptr);
    // The casts give the braced list a single element type; three different pointer types could
    // not be deduced as one list.
    for (kelInterpreterNode* node : {static_cast<kelInterpreterNode*>(&breakNode),
                                     static_cast<kelInterpreterNode*>(&continueNode),
                                     static_cast<kelInterpreterNode*>(&returnNode)}) {
        SCOPED_TRACE(node->GetClassName());
        EXPECT_THROW(node->Execute(EXECUTE_VALUE, result, env), kelImplException);
    }
}

TEST_F(kelBlockNodeTest, BlockAndJumpsRefuseTheLValueModes)
{
    const struct
    {
        const char* name;
        // The log is passed in so that the block and the return can hold a child that writes to
        // it; the other two have no children.
        std::function<kelInterpreterNode*(std::string&)> make;
    } nodes[] = {
        {"block", [](std::string& l) { return new kelBlockNode(List({Declare("x"), Note(l, "a")})); }},
        {"return", [](std::string& l) { return new kelReturnNode(Note(l, "a")); }},
        {"break", [](std::string&) { return new kelBreakNode(); }},
        {"continue", [](std::string&) { return new kelContinueNode(); }},
    };
    for (const auto& n : nodes) {
        SCOPED_TRACE(n.name);
        log.clear();
        kelHandle<kelInterpreterNode> node(n.make(log));
        ExpectRefusesLValueModes(*node);
        // An empty log shows that the refusal comes before the child is run, so a refused node has
        // no side effects.
        EXPECT_EQ(log, "");
    }
}

TEST_F(kelBlockNodeTest, EmptyCommentAndPlainTypedefSucceedInEveryMode)
{
    kelEmptyNode empty;
    kelCommentNode comment("// note");
    kelTypedefNode typedefNode(kelInterpreterType(TYPE_INT), "myint", nullptr);
    for (kelInterpreterNode* node : {static_cast<kelInterpreterNode*>(&empty),
                                     static_cast<kelInterpreterNode*>(&comment),
                                     static_cast<kelInterpreterNode*>(&typedefNode)}) {
        // These nodes yield no value that could be assigned to, so unlike blocks and jumps they
        // accept the l-value modes without raising an error.
        for (int mode : {EXECUTE_VALUE, EXECUTE_LVALUE, EXECUTE_LVALUE_IF_POSSIBLE}) {
            SCOPED_TRACE(node->GetClassName() + " mode " + std::to_string(mode));
            EXPECT_TRUE(node->Execute(mode, result, env));
            EXPECT_EQ(env.GetLastErrorCode(), 0);
        }
    }
}

TEST_F(kelBlockNodeTest, TypedefDeclaresItsClassWithTheSameArguments)
{
    int seenMode = -1;
    V* seenResult = nullptr;
    // The child answers false so that the typedef's answer can be told from a plain success, which
    // is what it gives without a class declaration.
    kelTypedefNode node(kelInterpreterType(TYPE_OBJECT, 0, false, "A"), "B",
                        new FakeNode([&](int mode, V& r, kelInterpreterEnvironment&) {
                            seenMode = mode;
                            seenResult = &r;
                            return false;
                        }));
    EXPECT_FALSE(node.Execute(EXECUTE_LVALUE_IF_POSSIBLE, result, env));
    EXPECT_EQ(seenMode, EXECUTE_LVALUE_IF_POSSIBLE);
    // Comparing addresses shows that the child was given the caller's own result object and not a
    // temporary.
    EXPECT_EQ(seenResult, &result);
}

TEST_F(kelBlockNodeTest, DebugModeTracesEachStatementBeforeItRuns)
{
    kelBlockNode block(List({Note(log, "a")->WithInfo("first"), Note(log, "b", false)->WithInfo("second"),
                             Note(log, "c")->WithInfo("third")}));
    {
        // The inner scope ends this capture before the second one is made. Without debug mode the
        // same block must print nothing.
        CoutCapture capture;
        block.Execute(EXECUTE_VALUE, result, env);
        EXPECT_EQ(capture.Text(), "");
    }
    env.SetDebugMode(true);
    CoutCapture capture;
    block.Execute(EXECUTE_VALUE, result, env);
    // The second statement is traced although it yields nothing, while the third is never reached
    // and so leaves no line.
    EXPECT_EQ(capture.Text(), "execute node: TestNode: first\nexecute node: TestNode: second\n");
}

TEST(kelBlockNodeTextTest, BlockTranslationEndsEveryStatementAndReplacesTheOutput)
{
    kelBlockNode block(List({Cpp("a=b"), new kelBreakNode()}));
    std::string out = "old";
    EXPECT_TRUE(block.GenerateCppCode(out));
    // The block puts ";\n" after each statement whatever its text ends with. The break already
    // brings its own semicolon, hence "break;;". The earlier "old" is gone because a block
    // overwrites the string.
    EXPECT_EQ(out, "{\na=b;\nbreak;;\n}\n");
}

TEST(kelBlockNodeTextTest, BlockTranslationStopsAfterAStatementWithoutText)
{
    kelBlockNode block(List({Cpp("a=b"), Cpp("half", false), Cpp("c=d")}));
    std::string out;
    EXPECT_FALSE(block.GenerateCppCode(out));
    // The text of the failing statement is kept and ended, "c=d" is left out, and the closing
    // brace is still written, so the braces stay balanced even when the answer is false.
    EXPECT_EQ(out, "{\na=b;\nhalf;\n}\n");
}

TEST(kelBlockNodeTextTest, StatementTranslations)
{
    const struct
    {
        const char* name;
        std::function<kelInterpreterNode*()> make;
        std::string expected;
        bool ok;
    } cases[] = {
        {"empty", [] { return new kelEmptyNode(); }, ";", true},
        {"comment", [] { return new kelCommentNode("// note"); }, "// note", true},
        {"typedef", [] { return new kelTypedefNode(kelInterpreterType(TYPE_INT), "myint", nullptr); },
         "X typedef int myint;\n", false},
        {"typedef class",
         [] { return new kelTypedefNode(kelInterpreterType(TYPE_OBJECT, 0, false, "A"), "B", Cpp("class A {}", false)); },
         "X typedef class A {} B;\n", false},
        {"return value", [] { return new kelReturnNode(Cpp("a+1")); }, "X return a+1;\n", true},
        {"return bare", [] { return new kelReturnNode(nullptr); }, "X return;\n", true},
        {"return untranslatable", [] { return new kelReturnNode(Cpp("lit", false)); }, "X return;\n", true},
        {"break", [] { return new kelBreakNode(); }, "X break;", true},
        {"continue", [] { return new kelContinueNode(); }, "X continue;", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kelHandle<kelInterpreterNode> node(c.make());
        // The prefix shows that these nodes append to the string they are given, where a block
        // replaces it.
        std::string out = "X ";
        EXPECT_EQ(node->GenerateCppCode(out), c.ok);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(kelBlockNodeTextTest, EmptyBlockDumpsTwoLinesAndAnswersFalse)
{
    kelBlockNode block{NodeList()};
    std::ostringstream out;
    // The false is the normal answer for an empty block and does not mean that the dump failed:
    // both lines are written.
    EXPECT_FALSE(block.Dump(out, ""));
    EXPECT_EQ(out.str(), "Node=BlockNode\nBlock done.\n");
}

TEST(kelBlockNodeTextTest, BlockDumpIndentsItsStatements)
{
    kelBlockNode block(List({new kelBreakNode(), new kelBlockNode(List({new kelEmptyNode()}))}));
    std::ostringstream out;
    block.Dump(out, "  ");
    // Each level adds two spaces to the indent passed in: 2 for the outer block, 4 for its
    // statements, 6 for the empty node. A closing line uses the indent of the block it ends.
    EXPECT_EQ(out.str(),
              "  Node=BlockNode\n"
              "    Node=BreakNode\n"
              "    Node=BlockNode\n"
              "      Node=EmptyNode\n"
              "    Block done.\n"
              "  Block done.\n");
}

} // namespace
