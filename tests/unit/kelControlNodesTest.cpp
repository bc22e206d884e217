// Unit tests of the control statements if, while, do, for and switch with its case
// labels: conditions by integer value, loop ends and the jumps they catch, switch
// fall-through and default handling, l-value refusals, debug traces, C++ texts and dumps.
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
#include "tree/kelControlNodes.h"
#include "tree/kelImplException.h"
#include "tree/kelJumpNodes.h"
#include "tree/kelLeafNodes.h"
#include "tree/kelOperatorNodes.h"
#include "tree/kelStatementNodes.h"

namespace {

typedef kelInterpreterValue V;
typedef kelBlockNode::NodeList NodeList;

// Appends `word` to `log` and yields it; answers `flag`.
FakeNode* Note(std::string& log, const std::string& word, bool flag = true)
{
    // The lambda keeps a reference to `log` but copies `word` and `flag`, so the string must
    // outlive the node. The result is written even when `flag` is false, so a failing node still
    // leaves its word behind.
    return new FakeNode([&log, word, flag](V& result, kelInterpreterEnvironment&) {
        log += word;
        result = V(word);
        return flag;
    });
}

FakeNode* Yield(const V& value)
{
    return FakeNode::Yielding(value);
}

// Yields `counter < limit` and counts its own executions in `tests`.
FakeNode* Below(const int& counter, int limit, int& tests)
{
    // Both counters are captured by reference, so the node sees changes that other nodes make
    // between two evaluations. `tests` goes up first, so the 100th evaluation yields false
    // whatever `counter` holds; a loop whose counter stops moving therefore ends with a failed
    // expectation instead of hanging.
    return new FakeNode([&counter, limit, &tests](V& result, kelInterpreterEnvironment&) {
        ++tests;
        result = V(counter < limit && tests < 100);
        return true;
    });
}

// Adds 1 to `counter` and yields the new value.
FakeNode* Increment(int& counter)
{
    return new FakeNode([&counter](V& result, kelInterpreterEnvironment&) {
        result = V(++counter);
        return true;
    });
}

FakeNode* Cpp(const std::string& text, bool translatable = true)
{
    // Executing this node succeeds without writing a result; it serves the translation and dump
    // tests, which never execute it. Passing false for `translatable` gives a child whose
    // translation fails, which the tables below use to make the whole statement fail.
    return (new FakeNode([](V&, kelInterpreterEnvironment&) { return true; }))->WithCpp(text, translatable);
}

// The order of the arguments is the order of the list, and so the order in which statements run
// and labels are tried.
NodeList List(std::initializer_list<kelInterpreterNode*> nodes)
{
    NodeList list;
    for (kelInterpreterNode* node : nodes)
        list.push_back(kelHandle<kelInterpreterNode>(node));
    return list;
}

kelBlockNode* Block(std::initializer_list<kelInterpreterNode*> nodes)
{
    return new kelBlockNode(List(nodes));
}

// Shared by the tests of all control statements, not just of `if`. A fresh fixture is made for
// each test, and its members outlive the nodes built in the test body, so nodes may hold
// references to `log`.
class kelIfNodeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env.SetSilentMode(true);
        // This is the single call stack item present when a test starts; the case label test that
        // expects a depth of 1 counts on it.
        env.PushCallStackItem("__main()", false);
    }

    kelInterpreterEnvironment env;
    V result;
    std::string log;
};

// --- if ------------------------------------------------------------------------

TEST_F(kelIfNodeTest, ConditionIsTestedByItsIntegerValue)
{
    // The condition is reduced to an integer before it is tested: 0.5 becomes 0 and takes the else
    // branch, while -1.5 becomes -1 and takes the then branch. Text counts by its leading digits,
    // so "3x" is 3 and "abc" is 0.
    const struct
    {
        V condition;
        const char* branch;
    } cases[] = {
        {V(1), "then"},    {V(0), "else"},    {V(0.5), "else"},  {V(-1.5), "then"}, {V(true), "then"},
        {V("12"), "then"}, {V("0"), "else"},  {V("abc"), "else"}, {V("3x"), "then"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition.GetTypeString() + " " + c.condition.GetString());
        log.clear();
        kelIfNode node(Yield(c.condition), Note(log, "then"), Note(log, "else"));
        EXPECT_TRUE(node.Execute(EXECUTE_VALUE, result, env));
        EXPECT_EQ(log, c.branch);
        // Since each branch yields its own word, this also checks that the value of the condition
        // has been replaced by that of the branch.
        EXPECT_EQ(result.GetString(), c.branch);
    }
}

TEST_F(kelIfNodeTest, ComparisonsOfVariablesAndLiteralsChooseTheBranchByTheirNumbers)
{
    // Each operator, with the variable k on either side of the literal 2; a value of k
    // that is no plain int is compared by its number as well.
    enum Op { LESS, LESS_EQUAL, MORE, MORE_EQUAL, EQUAL, NOT_EQUAL };
    // The strict and the or-equal form share one node class and differ in the SetOrEqual flag, so
    // four operators come from two classes. The return type is spelled out because the returned
    // pointers have different types.
    const auto makeComparison = [](Op op, kelInterpreterNode* left, kelInterpreterNode* right) -> kelForkNode* {
        switch (op) {
        case LESS:
        case LESS_EQUAL: {
            kelLessOperatorNode* node = new kelLessOperatorNode(left, right);
            node->SetOrEqual(op == LESS_EQUAL);
            return node;
        }
        case MORE:
        case MORE_EQUAL: {
            kelMoreOperatorNode* node = new kelMoreOperatorNode(left, right);
            node->SetOrEqual(op == MORE_EQUAL);
            return node;
        }
        case EQUAL:
            return new kelEqualOperatorNode(left, right);
        default:
            return new kelNotEqualOperatorNode(left, right);
        }
    };
    // Computes the expected answer with plain C++ doubles, independently of the interpreter's
    // operators.
    const auto holds = [](Op op, double a, double b) {
        switch (op) {
        case LESS: return a < b;
        case LESS_EQUAL: return a <= b;
        case MORE: return a > b;
        case MORE_EQUAL: return a >= b;
        case EQUAL: return a == b;
        default: return a != b;
        }
    };
    // An assertion rather than an expectation, because the pointer fetched next is dereferenced in
    // every round of the loops.
    ASSERT_TRUE(env.AddNewVariable("k", kelHandle<V>(new V(0))));
    V* k = env.FindValueForVariable("k");
    // 2.0 must equal the integer literal 2 although its type differs, and 1.5 would give a wrong
    // answer if it were rounded up: 1.5 < 2 holds, 2 < 2 does not.
    for (const V& value : {V(1), V(2), V(3), V(-7), V(1.5), V(2.0)}) {
        for (Op op : {LESS, LESS_EQUAL, MORE, MORE_EQUAL, EQUAL, NOT_EQUAL}) {
            for (bool variableFirst : {true, false}) {
                SCOPED_TRACE(value.GetString() + " op " + std::to_string(op) + (variableFirst ? " k first" : " k second"));
                *k = value;
                kelInterpreterNode* variable = new kelVariableNode("k");
                kelInterpreterNode* literal = new kelConstantNode(V(2));
                // Swapping the sides matters for the ordering operators: with k = 3, LESS asks 3 <
                // 2 and fails when k comes first, but asks 2 < 3 and holds when k comes second.
                kelIfNode node(variableFirst ? makeComparison(op, variable, literal) : makeComparison(op, literal, variable),
                               Note(log, "then"), nullptr);
                const bool expected =
                    variableFirst ? holds(op, value.GetDouble(), 2.0) : holds(op, 2.0, value.GetDouble());
                // The same node runs twice, so that anything a comparison might keep from its
                // first run would show in the second.
                for (int run = 0; run < 2; ++run) {
                    log.clear();
                    // Clearing the result makes sure that the bool checked below was written by
                    // this run and not left over from an earlier one.
                    result = V();
                    EXPECT_TRUE(node.Execute(EXECUTE_VALUE, result, env));
                    EXPECT_EQ(log, expected ? "then" : "");
                    // With no else branch, a false comparison leaves its own bool as the result.
                    // When it holds, the then branch has already overwritten that bool with its
                    // word, so there is nothing to check.
                    if (!expected) {
                        EXPECT_EQ(result.GetType(), TYPE_BOOL);
                        EXPECT_FALSE(result.GetBool());
                    }
                }
            }
        }
    }
}

TEST_F(kelIfNodeTest, TheBoolOfAComparisonReplacesTheResultOrTheTargetOfAReferenceResult)
{
    ASSERT_TRUE(env.AddNewVariable("k", kelHandle<V>(new V(3))));
    // The earlier contents are an empty value, a text and a double, so the bool has to replace the
    // type as well as the value.
    for (const V& before : {V(), V("abc"), V(2.5)}) {
        for (bool throughReference : {false, true}) {
            SCOPED_TRACE(before.GetTypeString() + (throughReference ? " through a reference" : ""));
            // Both values start as equal copies. Without a reference, `target` must come out with
            // its old type, which shows that the write went to `outcome` alone.
            V target(before);
            V outcome(before);
            if (throughReference)
                outcome.SetRef(&target, target.GetInterpreterType());
            // k is 3, so 3 < 2 is false and, without an else branch, the comparison's bool is the
            // last thing written. The then node exists only to fill its place.
            kelIfNode node(new kelLessOperatorNode(new kelVariableNode("k"), new kelConstantNode(V(2))), new FakeNode(),
                           nullptr);
            EXPECT_TRUE(node.Execute(EXECUTE_VALUE, outcome, env));
            // Writing through the reference must change the target and leave the reference itself
            // in place.
            EXPECT_EQ(outcome.IsReference(), throughReference);
            const V& written = throughReference ? target : outcome;
            EXPECT_EQ(written.GetType(), TYPE_BOOL);
            EXPECT_FALSE(written.GetBool());
            EXPECT_EQ(target.GetType(), throughReference ? TYPE_BOOL : before.GetType());
        }
    }
}

TEST_F(kelIfNodeTest, AComparisonWhoseVariableWasReplacedAfterwardsReadsItsNewOperand)
{
    ASSERT_TRUE(env.AddNewVariable("k", kelHandle<V>(new V(1))));
    // The raw pointer is kept beside the `if` node so that the operand can be exchanged between
    // two runs. First 1 < 2 logs "then", afterwards 5 < 2 logs "else"; a comparison still reading
    // k would log "then" twice.
    kelLessOperatorNode* less = new kelLessOperatorNode(new kelVariableNode("k"), new kelConstantNode(V(2)));
    kelIfNode node(less, Note(log, "then"), Note(log, "else"));
    EXPECT_TRUE(node.Execute(EXECUTE_VALUE, result, env));
    // The old operand is deleted before its place is overwritten, since the test holds no other
    // pointer to it.
    delete less->GetLeftNode();
    less->SetLeftNode(Yield(V(5)));
    EXPECT_TRUE(node.Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(log, "thenelse");
}

TEST_F(kelIfNodeTest, AnswersTheFlagOfTheBranchItRuns)
{
    kelIfNode thenFails(Yield(V(1)), Note(log, "then", false), Note(log, "else"));
    EXPECT_FALSE(thenFails.Execute(EXECUTE_VALUE, result, env));
    kelIfNode elseFails(Yield(V(0)), Note(log, "then"), Note(log, "else", false));
    EXPECT_FALSE(elseFails.Execute(EXECUTE_VALUE, result, env));
    // One word from each statement: the branch that was not chosen did not run, and a false flag
    // did not lead on to the other branch.
    EXPECT_EQ(log, "thenelse");
}

TEST_F(kelIfNodeTest, FalseConditionWithoutElseAnswersTheConditionsFlag)
{
    // The condition succeeds with the value 0, so the statement answers true and the 0 stays in
    // the result. A condition that yields nothing is a different case, tested next.
    kelIfNode node(Yield(V(0)), Note(log, "then"), nullptr);
    EXPECT_TRUE(node.Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(log, "");
    EXPECT_EQ(result.GetInt(), 0);
}

TEST_F(kelIfNodeTest, ConditionWithoutValueTakesTheElseBranchOrFails)
{
    // A FakeNode without arguments answers false and yields nothing. An else branch turns that
    // into a normal run with the else's flag; without one, the condition's false is passed on.
    kelIfNode withElse(new FakeNode(), Note(log, "then"), Note(log, "else"));
    EXPECT_TRUE(withElse.Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(log, "else");
    kelIfNode withoutElse(new FakeNode(), Note(log, "then"), nullptr);
    EXPECT_FALSE(withoutElse.Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(log, "else");
}

// --- while ---------------------------------------------------------------------

TEST_F(kelIfNodeTest, WhileRunsUntilTheConditionIsZero)
{
    int i = 0;
    int tests = 0;
    kelWhileNode node(Below(i, 3, tests), Increment(i));
    EXPECT_TRUE(node.Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(i, 3);
    // Four tests for three rounds: i = 0, 1 and 2 pass, and i = 3 ends the loop.
    EXPECT_EQ(tests, 4);
    // The 3 comes from the last Increment. The false condition evaluated after it must not replace
    // the body's value in the result.
    EXPECT_EQ(result.GetInt(), 3);
}

TEST_F(kelIfNodeTest, WhileIsNotEndedByABodyThatStopsEarly)
{
    int i = 0;
    int tests = 0;
    // The false flag ends the block before its third statement, but the loop ignores it and goes
    // on to the next round, hence one "s" for each of the three rounds.
    kelWhileNode node(Below(i, 3, tests), Block({Increment(i), Note(log, "s", false), Note(log, "unreached")}));
    EXPECT_TRUE(node.Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(log, "sss");
}

TEST_F(kelIfNodeTest, WhileConditionWithoutValueFails)
{
    // Failing to yield a condition makes the loop answer false, unlike a condition of zero, which
    // ends it with true.
    kelWhileNode node(new FakeNode(), Note(log, "body"));
    EXPECT_FALSE(node.Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(log, "");
}

TEST_F(kelIfNodeTest, WhileCatchesContinueAndBreakButNotReturn)
{
    int i = 0;
    int tests = 0;
    // The increment has to stand before the continue; behind it, i would stay 0 and the loop would
    // run until the cap in Below.
    kelWhileNode continuing(Below(i, 3, tests), Block({Increment(i), new kelContinueNode(), Note(log, "x")}));
    EXPECT_TRUE(continuing.Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(i, 3);
    EXPECT_EQ(log, "");

    // The nodes refer to these variables, so both must be reset before the next loop is built on
    // them.
    i = 0;
    tests = 0;
    kelWhileNode breaking(Below(i, 3, tests), Block({Increment(i), new kelBreakNode()}));
    EXPECT_TRUE(breaking.Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(i, 1);

    i = 0;
    tests = 0;
    // A return is not the loop's to handle, so its exception has to reach the caller.
    kelWhileNode returning(Below(i, 3, tests), new kelReturnNode(nullptr));
    EXPECT_THROW(returning.Execute(EXECUTE_VALUE, result, env), kelReturnException);
}

// --- do ------------------------------------------------------------------------

TEST_F(kelIfNodeTest, DoRunsTheBodyBeforeTheFirstTest)
{
    // i starts past the limit, so the condition fails at its first test, yet the body has run
    // once. The body's false flag does not affect the answer.
    int i = 5;
    int tests = 0;
    kelDoNode node(Below(i, 3, tests), Note(log, "b", false));
    EXPECT_TRUE(node.Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(log, "b");
    EXPECT_EQ(tests, 1);
}

TEST_F(kelIfNodeTest, DoContinueGoesStraightToTheCondition)
{
    int i = 0;
    int tests = 0;
    kelDoNode node(Below(i, 3, tests), Block({Increment(i), new kelContinueNode(), Note(log, "x")}));
    EXPECT_TRUE(node.Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(i, 3);
    // One test fewer than in a `while` loop, because the body comes first: the condition sees i =
    // 1, 2 and 3.
    EXPECT_EQ(tests, 3);
    EXPECT_EQ(log, "");
}

TEST_F(kelIfNodeTest, DoEndsOnBreakAndFailsOnAConditionWithoutValue)
{
    // The condition is constantly 1, so the break is the only way out of this loop.
    kelDoNode breaking(Yield(V(1)), Block({Note(log, "b"), new kelBreakNode()}));
    EXPECT_TRUE(breaking.Execute(EXECUTE_VALUE, result, env));
    kelDoNode noValue(new FakeNode(), Note(log, "n"));
    EXPECT_FALSE(noValue.Execute(EXECUTE_VALUE, result, env));
    // The "n" shows that the second loop ran its body before its condition failed.
    EXPECT_EQ(log, "bn");
}

// --- for -----------------------------------------------------------------------

TEST_F(kelIfNodeTest, ForRunsInitConditionBodyAndStep)
{
    // Starting at -1 makes a skipped init visible: the body would then run four times instead of
    // three.
    int i = -1;
    int tests = 0;
    kelForNode node(new FakeNode([&i](V& r, kelInterpreterEnvironment&) {
                        i = 0;
                        r = V(i);
                        return true;
                    }),
                    Below(i, 3, tests), Increment(i), Note(log, "b"));
    EXPECT_TRUE(node.Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(log, "bbb");
    EXPECT_EQ(tests, 4);
}

TEST_F(kelIfNodeTest, ForContinueRunsTheStepFirst)
{
    int i = 0;
    int tests = 0;
    // The step is the only node that moves i, so a continue that skipped it would leave i at 0
    // instead of 3.
    kelForNode node(Yield(V(0)), Below(i, 3, tests), Increment(i), Block({new kelContinueNode(), Note(log, "x")}));
    EXPECT_TRUE(node.Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(i, 3);
    EXPECT_EQ(log, "");
}

TEST_F(kelIfNodeTest, ForStepWithoutValueEndsAfterTheFirstBodyWithTheBodysFlag)
{
    const struct
    {
        const char* name;
        std::function<kelInterpreterNode*(std::string&)> body;
        bool ok;
    } cases[] = {
        {"body true", [](std::string& l) { return Note(l, "b"); }, true},
        {"body false", [](std::string& l) { return Note(l, "b", false); }, false},
        {"continue", [](std::string& l) { return Block({Note(l, "b"), new kelContinueNode()}); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // The condition stays 1, so the loop can end only through the step that yields nothing.
        // The answer is then the flag of the body that ran before it, and a body left by continue
        // counts as true.
        kelForNode node(Yield(V(0)), Yield(V(1)), new FakeNode(), c.body(log));
        EXPECT_EQ(node.Execute(EXECUTE_VALUE, result, env), c.ok);
        EXPECT_EQ(log, "b");
    }
}

TEST_F(kelIfNodeTest, ForFailsWhenInitOrConditionYieldNothing)
{
    // Without a value from the init, not even the condition is evaluated; without one from the
    // condition, neither body nor step runs.
    kelForNode noInit(new FakeNode(), Note(log, "c"), Note(log, "s"), Note(log, "b"));
    EXPECT_FALSE(noInit.Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(log, "");
    kelForNode noCondition(Yield(V(0)), new FakeNode(), Note(log, "s"), Note(log, "b"));
    EXPECT_FALSE(noCondition.Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(log, "");
}

TEST_F(kelIfNodeTest, ForEndsOnBreak)
{
    kelForNode node(Yield(V(0)), Yield(V(1)), Note(log, "s"), Block({Note(log, "b"), new kelBreakNode()}));
    EXPECT_TRUE(node.Execute(EXECUTE_VALUE, result, env));
    // No "s" in the log: a break leaves the loop without running the step.
    EXPECT_EQ(log, "b");
}

// --- switch --------------------------------------------------------------------

// One label of a table-built switch: `default` when isDefault, else `case value`;
// its statements log `word` and end with a break when asked.
struct LabelRow
{
    bool isDefault;
    int value;
    const char* word;
    bool withBreak;
};

LabelRow Case(int value, const char* word, bool withBreak = false)
{
    return LabelRow{false, value, word, withBreak};
}

LabelRow Default(const char* word, bool withBreak = false)
{
    // The -1 is never read when the switch is built, as a default label gets no expression; it is
    // the value that GetCaseValue answers for such a label.
    return LabelRow{true, -1, word, withBreak};
}

kelSwitchNode* Switch(kelInterpreterNode* expression, const std::vector<LabelRow>& labels, std::string& log)
{
    NodeList list;
    for (const LabelRow& label : labels) {
        NodeList statements = List({Note(log, label.word)});
        if (label.withBreak)
            statements.push_back(kelHandle<kelInterpreterNode>(new kelBreakNode()));
        // A null expression is what makes a label the default one.
        list.push_back(kelHandle<kelInterpreterNode>(
            new kelCaseLabelNode(label.isDefault ? nullptr : Yield(V(label.value)), statements)));
    }
    return new kelSwitchNode(expression, list);
}

TEST_F(kelIfNodeTest, SwitchFallsThroughFromTheFirstMatchingLabel)
{
    // When nothing matches, the default label runs alone, with no fall-through: selector 5 logs
    // "d" and not "d2". Its case value is -1, however, so selector -1 matches it like any other
    // label and then falls through, which gives "dm".
    const struct
    {
        const char* name;
        int selector;
        std::vector<LabelRow> labels;
        const char* runs;
    } cases[] = {
        {"no break", 2, {Case(1, "1"), Case(2, "2"), Case(3, "3")}, "23"},
        {"break after match", 2, {Case(1, "1"), Case(2, "2", true), Case(3, "3")}, "2"},
        {"break later", 1, {Case(1, "1"), Case(2, "2", true), Case(3, "3")}, "12"},
        {"only default", 5, {Case(1, "1"), Default("d"), Case(2, "2")}, "d"},
        {"default matches -1", -1, {Default("d"), Case(-1, "m")}, "dm"},
        {"through default", 2, {Case(2, "2"), Default("d"), Case(3, "3")}, "2d3"},
        {"first of equal labels", 1, {Case(1, "a", true), Case(1, "b")}, "a"},
        {"no match, no default", 4, {Case(1, "1"), Case(2, "2")}, ""},
        {"no labels", 1, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        kelHandle<kelInterpreterNode> node(Switch(Yield(V(c.selector)), c.labels, log));
        EXPECT_TRUE(node->Execute(EXECUTE_VALUE, result, env));
        EXPECT_EQ(log, c.runs);
    }
}

TEST_F(kelIfNodeTest, SwitchSelectsByIntegerValue)
{
    // 2.9 is cut to 2, not rounded to 3.
    kelHandle<kelInterpreterNode> node(Switch(Yield(V(2.9)), {Case(2, "2", true), Case(3, "3")}, log));
    EXPECT_TRUE(node->Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(log, "2");
}

TEST_F(kelIfNodeTest, CaseExpressionIsEvaluatedOnceForEveryLabelVisited)
{
    // One counter per label. Label 1 matches; label 2 is reached by falling through and still has
    // its expression evaluated; its break keeps label 3 at 0.
    std::vector<int> visits(3, 0);
    auto counted = [&visits](int index, int value) {
        return new FakeNode([&visits, index, value](V& r, kelInterpreterEnvironment&) {
            ++visits[index];
            r = V(value);
            return true;
        });
    };
    NodeList labels = List({new kelCaseLabelNode(counted(0, 1), List({Note(log, "1")})),
                            new kelCaseLabelNode(counted(1, 2), List({Note(log, "2"), new kelBreakNode()})),
                            new kelCaseLabelNode(counted(2, 3), List({Note(log, "3")}))});
    kelSwitchNode node(Yield(V(1)), labels);
    EXPECT_TRUE(node.Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(visits, std::vector<int>({1, 1, 0}));
    EXPECT_TRUE(node.Execute(EXECUTE_VALUE, result, env));
    // The counts double in the second run, so case values are computed anew each time rather than
    // remembered.
    EXPECT_EQ(visits, std::vector<int>({2, 2, 0}));
    EXPECT_EQ(log, "1212");
}

TEST_F(kelIfNodeTest, SwitchFailsWithoutAValueOrWhenALabelYieldsNothing)
{
    int visits = 0;
    NodeList labels = List({new kelCaseLabelNode(new FakeNode([&visits](V& r, kelInterpreterEnvironment&) {
                                                     ++visits;
                                                     r = V(1);
                                                     return true;
                                                 }),
                                                 List({Note(log, "1")}))});
    kelSwitchNode noValue(new FakeNode(), labels);
    EXPECT_FALSE(noValue.Execute(EXECUTE_VALUE, result, env));
    // The selector is evaluated first, and its failure ends the switch before any label is looked
    // at.
    EXPECT_EQ(visits, 0);

    // The first label's statement answers false, so the second label is neither tested nor run.
    kelHandle<kelInterpreterNode> stoppingByFlag(new kelSwitchNode(
        Yield(V(1)), List({new kelCaseLabelNode(Yield(V(1)), List({Note(log, "a", false), Note(log, "b")})),
                           new kelCaseLabelNode(Yield(V(2)), List({Note(log, "c")}))})));
    EXPECT_FALSE(stoppingByFlag->Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(log, "a");
}

TEST_F(kelIfNodeTest, DefaultLabelsFlagIsIgnoredWhenNothingMatched)
{
    // This differs from a matching label, whose false flag becomes the answer of the switch.
    kelSwitchNode node(Yield(V(9)), List({new kelCaseLabelNode(nullptr, List({Note(log, "d", false)}))}));
    EXPECT_TRUE(node.Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(log, "d");
}

TEST_F(kelIfNodeTest, BreakInASwitchEndsTheSwitchAndContinueReachesTheLoop)
{
    int i = 0;
    int tests = 0;
    // The switch catches the break itself, so the statement after it still runs in each round:
    // "sa" three times.
    kelWhileNode breaking(Below(i, 3, tests), Block({Increment(i), Switch(Yield(V(1)), {Case(1, "s", true)}, log),
                                                     Note(log, "a")}));
    EXPECT_TRUE(breaking.Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(log, "sasasa");

    i = 0;
    tests = 0;
    log.clear();
    // A continue passes through the switch to the loop, which skips "a". The increment before the
    // switch has already run, so the loop still ends at 3.
    kelSwitchNode* continuing = new kelSwitchNode(
        Yield(V(1)), List({new kelCaseLabelNode(Yield(V(1)), List({Note(log, "s"), new kelContinueNode()}))}));
    kelWhileNode looping(Below(i, 3, tests), Block({Increment(i), continuing, Note(log, "a")}));
    EXPECT_TRUE(looping.Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(i, 3);
    EXPECT_EQ(log, "sss");
}

TEST_F(kelIfNodeTest, ReturnPassesThroughASwitch)
{
    kelSwitchNode node(Yield(V(1)), List({new kelCaseLabelNode(Yield(V(1)), List({new kelReturnNode(nullptr)}))}));
    EXPECT_THROW(node.Execute(EXECUTE_VALUE, result, env), kelReturnException);
}

TEST_F(kelIfNodeTest, CaseLabelValueAndDefault)
{
    kelCaseLabelNode defaultLabel(nullptr, NodeList());
    EXPECT_TRUE(defaultLabel.IsDefault());
    EXPECT_EQ(defaultLabel.GetCaseValue(env), -1);
    // The text "7" is read as the integer 7, just as a condition is.
    kelCaseLabelNode textLabel(Yield(V("7")), NodeList());
    EXPECT_FALSE(textLabel.IsDefault());
    EXPECT_EQ(textLabel.GetCaseValue(env), 7);
    EXPECT_EQ(textLabel.GetClassName(), "CaseNode");
}

TEST_F(kelIfNodeTest, CaseLabelRunsItsStatementsLikeABlockWithoutAnItem)
{
    int depth = 0;
    kelCaseLabelNode label(Yield(V(1)), List({Note(log, "a"), new FakeNode([&depth](V&, kelInterpreterEnvironment& e) {
                                                  // Reads the depth while the label is running. It
                                                  // must still be 1, the item pushed in SetUp, because
                                                  // a label adds none of its own.
                                                  depth = e.GetCallStackSize();
                                                  return false;
                                              }),
                                              Note(log, "b")}));
    EXPECT_FALSE(label.Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(log, "a");
    EXPECT_EQ(depth, 1);
}

TEST_F(kelIfNodeTest, DebugModeTracesEachLabelAndItsStatements)
{
    NodeList labels;
    for (int value : {1, 2, 3})
        labels.push_back(kelHandle<kelInterpreterNode>(new kelCaseLabelNode(
            Yield(V(value)), List({Note(log, "x")->WithInfo("stmt " + std::to_string(value))}))));
    labels.push_back(kelHandle<kelInterpreterNode>(
        new kelCaseLabelNode(nullptr, List({Note(log, "d")->WithInfo("dflt")}))));
    kelSwitchNode node(Yield(V(3)), labels);
    // Both switches are built on the same list of labels, so the two traces differ only by the
    // selector.
    kelSwitchNode unmatched(Yield(V(7)), labels);
    env.SetDebugMode(true);
    {
        // The inner scope ends this capture before the second one starts, which keeps the two
        // texts apart.
        CoutCapture capture;
        node.Execute(EXECUTE_VALUE, result, env);
        // Labels 1 and 2 are compared but not executed, so they leave no trace. Label 3 matches
        // and falls through into the default label, giving two pairs of lines.
        EXPECT_EQ(capture.Text(),
                  "execute node: CaseNode: ?\nexecute node: TestNode: stmt 3\n"
                  "execute node: CaseNode: ?\nexecute node: TestNode: dflt\n");
    }
    CoutCapture capture;
    unmatched.Execute(EXECUTE_VALUE, result, env);
    EXPECT_EQ(capture.Text(), "execute node: CaseNode: ?\nexecute node: TestNode: dflt\n");
}

// --- common to all control statements --------------------------------------------

TEST_F(kelIfNodeTest, ControlStatementsRefuseTheLValueModes)
{
    // Each node is made inside the loop, as its children must refer to the log of the running
    // test.
    const struct
    {
        const char* name;
        std::function<kelInterpreterNode*(std::string&)> make;
    } nodes[] = {
        {"if", [](std::string& l) { return new kelIfNode(Note(l, "c"), Note(l, "t"), Note(l, "e")); }},
        {"while", [](std::string& l) { return new kelWhileNode(Note(l, "c"), Note(l, "b")); }},
        {"do", [](std::string& l) { return new kelDoNode(Note(l, "c"), Note(l, "b")); }},
        {"for", [](std::string& l) { return new kelForNode(Note(l, "i"), Note(l, "c"), Note(l, "s"), Note(l, "b")); }},
        {"switch", [](std::string& l) {
             return new kelSwitchNode(Note(l, "s"), List({new kelCaseLabelNode(Note(l, "c"), List({Note(l, "b")}))}));
         }},
        {"case", [](std::string& l) { return new kelCaseLabelNode(Note(l, "c"), List({Note(l, "b")})); }},
    };
    for (const auto& n : nodes) {
        SCOPED_TRACE(n.name);
        log.clear();
        kelHandle<kelInterpreterNode> node(n.make(log));
        ExpectRefusesLValueModes(*node);
        // An empty log means that the statement refused before it executed any of its children.
        EXPECT_EQ(log, "");
    }
}

TEST(kelIfNodeTextTest, Translations)
{
    // A `while` takes the text of its body as it is, whereas `if` and `for` add a semicolon and a
    // line end. `switch` and `case` answer false even though their children can be translated.
    const struct
    {
        const char* name;
        std::function<kelInterpreterNode*()> make;
        std::string expected;
        bool ok;
    } cases[] = {
        {"while", [] { return new kelWhileNode(Cpp("a"), Cpp("b=c")); }, "X while( a )\nb=c", true},
        {"if", [] { return new kelIfNode(Cpp("a"), Cpp("b"), nullptr); }, "X if( a )\nb;\n", true},
        {"if else", [] { return new kelIfNode(Cpp("a"), Cpp("b"), Cpp("c")); }, "X if( a )\nb;\nelse\nc;\n", true},
        {"do", [] { return new kelDoNode(Cpp("a"), Block({Cpp("b=c")})); }, "X do {\nb=c;\n}\nwhile( a );\n", true},
        {"for", [] { return new kelForNode(Cpp("i=0"), Cpp("i<3"), Cpp("i++"), Cpp("b")); },
         "X for( i=0; i<3; i++ )\nb;\n", true},
        {"if, else without text", [] { return new kelIfNode(Cpp("a"), Cpp("b"), Cpp("c", false)); }, "X ", false},
        {"while, condition without text", [] { return new kelWhileNode(Cpp("a", false), Cpp("b")); }, "X ", false},
        {"do, body without text", [] { return new kelDoNode(Cpp("a"), Cpp("b", false)); }, "X ", false},
        {"for, step without text", [] { return new kelForNode(Cpp("i"), Cpp("c"), Cpp("s", false), Cpp("b")); },
         "X ", false},
        {"switch", [] { return new kelSwitchNode(Cpp("a"), List({new kelCaseLabelNode(Cpp("1"), NodeList())})); }, "X ",
         false},
        {"case", [] { return new kelCaseLabelNode(Cpp("1"), List({Cpp("b")})); }, "X ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kelHandle<kelInterpreterNode> node(c.make());
        // The text starts non-empty to check two rules: a translation is appended to what is
        // there, and a failed one leaves it unchanged, even if earlier children had already given
        // their text.
        std::string out = "X ";
        EXPECT_EQ(node->GenerateCppCode(out), c.ok);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(kelIfNodeTextTest, Dumps)
{
    // `while` lists its condition and body, each indented by two more spaces, and `switch` lists
    // its expression but not its labels. The other statements print just their own line, though
    // they have children too.
    const struct
    {
        const char* name;
        std::function<kelInterpreterNode*()> make;
        std::string expected;
    } cases[] = {
        {"while", [] { return new kelWhileNode(Cpp("a"), new kelBreakNode()); },
         "> Node=WhileNode\n>   Node=TestNode\n>   Node=BreakNode\n"},
        {"switch", [] { return new kelSwitchNode(Cpp("a"), List({new kelCaseLabelNode(Cpp("1"), NodeList())})); },
         "> Node=SwitchNode\n>   Node=TestNode\n"},
        {"if", [] { return new kelIfNode(Cpp("a"), Cpp("b"), Cpp("c")); }, "> Node=IfNode\n"},
        {"do", [] { return new kelDoNode(Cpp("a"), Cpp("b")); }, "> Node=DoNode\n"},
        {"for", [] { return new kelForNode(Cpp("i"), Cpp("c"), Cpp("s"), Cpp("b")); }, "> Node=ForNode\n"},
        {"case", [] { return new kelCaseLabelNode(Cpp("1"), List({Cpp("b")})); }, "> Node=CaseNode\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kelHandle<kelInterpreterNode> node(c.make());
        std::ostringstream out;
        // The prefix must appear at the start of each line, in front of the indentation of the
        // children.
        EXPECT_TRUE(node->Dump(out, "> "));
        EXPECT_EQ(out.str(), c.expected);
    }
}

} // namespace
