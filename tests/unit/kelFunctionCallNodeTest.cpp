// Unit tests of the function call node: choosing the function by name, by overload
// key and through function values, binding parameters, return values, errors,
// methods with static and virtual binding, constructors with initialiser lists and
// base classes, argument evaluation, the call-depth bound, C++ text and dump, and
// calls of int functions whose tree or table changes between the calls.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <iterator>
#include <list>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kelCallStackItem.h"
#include "kelClassScope.h"
#include "kelInterpreterEnvironment.h"
#include "kelInterpreterValue.h"
#include "kelParser.h"
#include "kelScriptInterpreter.h"
#include "kelTestSupport.h"
#include "kelTokenizer.h"
#include "runtime/kelRuntimeError.h"
#include "runtime/kelRuntimeException.h"
#include "tree/kelAccessOperatorNode.h"
#include "tree/kelClassNodes.h"
#include "tree/kelControlNodes.h"
#include "tree/kelFunctionCallNode.h"
#include "tree/kelFunctionDeclarationNode.h"
#include "tree/kelImplException.h"
#include "tree/kelJumpNodes.h"
#include "tree/kelLeafNodes.h"
#include "tree/kelOperatorNodes.h"
#include "tree/kelStatementNodes.h"
#include "tree/kelVariableDeclarationNode.h"

namespace {

typedef kelInterpreterValue V;
typedef std::list<kelHandle<kelInterpreterNode>> NodeList;
typedef std::vector<kelHandle<kelVariableDeclarationNode>> Params;

const kelInterpreterType kInt(TYPE_INT);
const kelInterpreterType kDouble(TYPE_DOUBLE);
const kelInterpreterType kString(TYPE_STRING);
const kelInterpreterType kVoid(TYPE_VOID);
const kelInterpreterType kIntRef(TYPE_INT, 0, true);
const kelInterpreterType kConstIntRef(TYPE_INT, 0, true, "", true);
const kelInterpreterType kConstInt(TYPE_INT, 0, false, "", true);

kelInterpreterNode* Const(const V& value)
{
    return new kelConstantNode(value);
}

kelInterpreterNode* Var(const std::string& name)
{
    return new kelVariableNode(name);
}

kelInterpreterNode* Return(kelInterpreterNode* expression)
{
    return new kelReturnNode(expression);
}

kelInterpreterNode* Block(std::initializer_list<kelInterpreterNode*> statements)
{
    NodeList list;
    for (kelInterpreterNode* statement : statements)
        list.push_back(kelHandle<kelInterpreterNode>(statement));
    return new kelBlockNode(list);
}

NodeList Args(std::initializer_list<kelInterpreterNode*> nodes)
{
    NodeList list;
    for (kelInterpreterNode* node : nodes)
        list.push_back(kelHandle<kelInterpreterNode>(node));
    return list;
}

kelFunctionCallNode* CallOf(const std::string& name, std::initializer_list<kelInterpreterNode*> args = {})
{
    return CreateFunctionCallNode(name, Args(args));
}

kelHandle<kelVariableDeclarationNode> Param(const std::string& name, const kelInterpreterType& type)
{
    return kelHandle<kelVariableDeclarationNode>(
        new kelVariableDeclarationNode(name, type, -1, nullptr, nullptr, nullptr, std::list<std::string>()));
}

// A body that appends `word` to `log` and completes.
kelInterpreterNode* Note(std::string& log, const std::string& word)
{
    return new FakeNode([&log, word](int, V&, kelInterpreterEnvironment&) {
        log += word;
        return true;
    });
}

// The environment of a running script with "__main()" pushed, and the parsed tree
// that the tests build by hand; the tree goes before the environment.
class FunctionCallTest : public ::testing::Test
{
protected:
    FunctionCallTest()
    {
        env.SetSilentMode(true);
        env.PushCallStackItem("__main()", false);
    }

    kelInterpreterFunctionDeclarationNode* MakeFunction(const std::string& name, const kelInterpreterType& ret,
                                                        const Params& params, kelInterpreterNode* body,
                                                        bool isVirtual = false,
                                                        const NodeList& initList = NodeList())
    {
        return new kelInterpreterFunctionDeclarationNode(name, false, isVirtual, ret, params, body, initList);
    }

    // Builds a function and executes its declaration, which registers it.
    kelInterpreterFunctionDeclarationNode* Define(const std::string& name, const kelInterpreterType& ret,
                                                  const Params& params, kelInterpreterNode* body)
    {
        kelInterpreterFunctionDeclarationNode* function = MakeFunction(name, ret, params, body);
        tree.emplace_back(function);
        V ignored;
        EXPECT_TRUE(function->Execute(EXECUTE_VALUE, ignored, env));
        return function;
    }

    // A method, constructor or destructor of `className`, still to be put in a class block.
    kelHandle<kelInterpreterNode> Method(const std::string& className, const std::string& name,
                                         const kelInterpreterType& ret, const Params& params,
                                         kelInterpreterNode* body, bool isVirtual = false,
                                         const NodeList& initList = NodeList())
    {
        kelInterpreterFunctionDeclarationNode* method = MakeFunction(name, ret, params, body, isVirtual, initList);
        method->SetNewMethodName(className + "#" + name, SCOPE_PUBLIC);
        return kelHandle<kelInterpreterNode>(method);
    }

    // Declares and registers a class with a default constructor (unless `constructors`
    // gives its own), the given methods and member variables.
    void DefineClass(const std::string& name, const std::list<std::string>& bases, const NodeList& methods,
                     NodeList constructors = NodeList(), const NodeList& members = NodeList())
    {
        if (constructors.empty())
            constructors.push_back(Method(name, name, kVoid, Params(), Block({})));
        kelHandle<kelInterpreterNode> destructor = Method(name, "~" + name, kVoid, Params(), Block({}));
        kelClassDeclarationNode* decl =
            new kelClassDeclarationNode(name, new kelClassBlockNode(methods, members, constructors, destructor), bases);
        tree.emplace_back(decl);
        V ignored;
        EXPECT_TRUE(decl->Execute(EXECUTE_VALUE, ignored, env));
    }

    // A constructed object of `className`, built with the constructor call `constructor`.
    V MakeObject(const std::string& className, kelFunctionCallNode* constructor)
    {
        std::unique_ptr<kelFunctionCallNode> call(constructor);
        V object(kelInterpreterType(TYPE_OBJECT, 0, false, className));
        EXPECT_TRUE(ConstructObject(className, object, call.get(), env));
        return object;
    }

    void AddVariable(const std::string& name, const V& value)
    {
        ASSERT_TRUE(env.AddNewVariable(name, kelHandle<V>(new V(value))));
    }

    // Executes `node` in mode 0; the node is deleted afterwards.
    V Run(kelInterpreterNode* node, bool expected = true)
    {
        std::unique_ptr<kelInterpreterNode> owned(node);
        V result;
        EXPECT_EQ(expected, node->Execute(EXECUTE_VALUE, result, env));
        return result;
    }

    // Executes `node` in mode 0 and expects the run-time error `code` with `message`.
    void ExpectError(kelInterpreterNode* node, int code, const std::string& message)
    {
        std::unique_ptr<kelInterpreterNode> owned(node);
        V result;
        EXPECT_THROW(node->Execute(EXECUTE_VALUE, result, env), kelRuntimeException);
        EXPECT_EQ(code, env.GetLastErrorCode());
        EXPECT_EQ(message, env.GetLastErrorMsg());
    }

    kelInterpreterEnvironment env;
    std::vector<std::unique_ptr<kelInterpreterNode>> tree;
};

// --- free functions and overloads ------------------------------------------------

TEST_F(FunctionCallTest, RunsAFunctionInItsOwnFrameAndPopsIt)
{
    Define("add", kInt, {Param("a", kInt), Param("b", kInt)},
           Block({Return(new kelAddOperatorNode(Var("a"), Var("b")))}));
    const int depth = env.GetCallStackSize();
    V result = Run(CallOf("add", {Const(V(2)), Const(V(3))}));
    EXPECT_EQ(TYPE_INT, result.GetType());
    EXPECT_EQ(5, result.GetInt());
    EXPECT_EQ(depth, env.GetCallStackSize());
    EXPECT_EQ(0, kelFunctionCallNode::GetCallDepth());
}

TEST_F(FunctionCallTest, ParametersAreVisibleByNameAndPositionInAFrameThatHidesObjects)
{
    std::string seen;
    Define("f", kVoid, {Param("a", kInt), Param("b", kString)},
           new FakeNode([&seen](int, V&, kelInterpreterEnvironment& e) {
               const kelHandle<kelCallStackItem> frame = e.GetActCallStackItem();
               seen += frame->GetItemName() + (frame->HidesObject() ? " hides " : " shows ") +
                       e.FindValueForVariable("a")->GetString() + e.FindValueForVariable("1")->GetString() +
                       e.FindValueForVariable("b")->GetString() + e.FindValueForVariable("2")->GetString() + ";";
               return true;
           }));
    // The same call site again, once it knows what it calls.
    std::unique_ptr<kelFunctionCallNode> call(CallOf("f", {Const(V(4)), Const(V("s"))}));
    for (int run = 0; run < 2; ++run) {
        V result;
        EXPECT_TRUE(call->Execute(EXECUTE_VALUE, result, env));
    }
    EXPECT_EQ("?f() hides 44ss;?f() hides 44ss;", seen);
}

TEST_F(FunctionCallTest, ArgumentsAreEvaluatedInTheCallersFrame)
{
    // int sum(int n) { if (n < 1) return 0; return n + sum(n - 1); }: each n - 1 reads the caller's n.
    kelInterpreterNode* next = CallOf("sum", {new kelSubOperatorNode(Var("n"), Const(V(1)))});
    Define("sum", kInt, {Param("n", kInt)},
           Block({new kelIfNode(new kelLessOperatorNode(Var("n"), Const(V(1))), Return(Const(V(0))), nullptr),
                  Return(new kelAddOperatorNode(Var("n"), next))}));
    AddVariable("n", V(4));
    EXPECT_EQ(10, Run(CallOf("sum", {Var("n")})).GetInt());
}

TEST_F(FunctionCallTest, OverloadKeyIsComputedOnFirstExecutionAndKept)
{
    Define("f", kString, {Param("v", kInt)}, Block({Return(Const(V("int")))}));
    Define("f", kString, {Param("v", kDouble)}, Block({Return(Const(V("double")))}));
    AddVariable("v", V(1));

    std::unique_ptr<kelFunctionCallNode> call(CallOf("f", {Var("v")}));
    EXPECT_EQ("!", call->GetManglingCache());
    V result;
    ASSERT_TRUE(call->Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ("int", result.GetString());
    // A variable is passed as an l-value, so its key carries the reference mark.
    EXPECT_EQ("%int&", call->GetManglingCache());

    // The variable now holds a double; the node keeps its key, a new node does not.
    *env.FindValueForVariable("v") = V(2.5);
    ASSERT_TRUE(call->Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ("int", result.GetString());
    EXPECT_EQ("%int&", call->GetManglingCache());
    EXPECT_EQ("double", Run(CallOf("f", {Var("v")})).GetString());
}

TEST_F(FunctionCallTest, SingleDefinitionIsCalledWithoutKeyComparison)
{
    Define("one", kInt, {Param("a", kInt)}, Block({Return(Var("a"))}));
    // A string argument still reaches the only definition, converted.
    EXPECT_EQ(7, Run(CallOf("one", {Const(V("7"))})).GetInt());

    std::unique_ptr<kelFunctionCallNode> call(CallOf("one"));
    V result;
    EXPECT_THROW(call->Execute(EXECUTE_VALUE, result, env), kelRuntimeException);
    EXPECT_EQ(RTE_BAD_ARGUMENT_COUNT, env.GetLastErrorCode());
    EXPECT_EQ("bad number of arguments in function one", env.GetLastErrorMsg());
    EXPECT_EQ("!", call->GetManglingCache());
}

TEST_F(FunctionCallTest, MissingFunctionsAreReportedWithTheirKey)
{
    ExpectError(CallOf("g"), RTE_FUNCTION_NOT_FOUND, "function g() not found");

    Define("f", kInt, {Param("a", kInt)}, Block({Return(Var("a"))}));
    Define("f", kInt, {Param("a", kDouble)}, Block({Return(Var("a"))}));
    ExpectError(CallOf("f", {Const(V("s"))}), RTE_FUNCTION_NOT_FOUND, "function f%string() not found");
}

TEST_F(FunctionCallTest, VariableHoldingAFunctionIsCalledByItsName)
{
    Define("inc", kInt, {Param("a", kInt)}, Block({Return(new kelAddOperatorNode(Var("a"), Const(V(1))))}));
    AddVariable("h", V(env.GetFunction("inc")));
    EXPECT_EQ(5, Run(CallOf("h", {Const(V(4))})).GetInt());

    // The variable is looked up at every call: a new value, a nearer variable.
    Define("dec", kInt, {Param("a", kInt)}, Block({Return(new kelSubOperatorNode(Var("a"), Const(V(1))))}));
    std::unique_ptr<kelFunctionCallNode> call(CallOf("h", {Const(V(4))}));
    V result;
    ASSERT_TRUE(call->Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(5, result.GetInt());
    *env.FindValueForVariable("h") = V(env.GetFunction("dec"));
    ASSERT_TRUE(call->Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(3, result.GetInt());
    env.PushCallStackItem("block", false);
    AddVariable("h", V(env.GetFunction("inc")));
    ASSERT_TRUE(call->Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(5, result.GetInt());
    env.PopCallStackItem();
    ASSERT_TRUE(call->Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(3, result.GetInt());

    AddVariable("notAFunction", V(3));
    ExpectError(CallOf("notAFunction"), RTE_FUNCTION_NOT_FOUND, "function notAFunction() not found");
}

TEST_F(FunctionCallTest, ACallFollowsTheFunctionTableBetweenItsRuns)
{
    kelInterpreterFunctionDeclarationNode* first = Define("f", kInt, Params(), Block({Return(Const(V(1)))}));
    std::unique_ptr<kelFunctionCallNode> call(CallOf("f"));
    V result;
    ASSERT_TRUE(call->Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(1, result.GetInt());

    // Replaced by another definition of the name.
    env.RemoveFunction(kelHandle<kelFunctionDeclarationNode>(first, false));
    Define("f", kInt, Params(), Block({Return(Const(V(2)))}));
    ASSERT_TRUE(call->Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(2, result.GetInt());

    // An overload added: the call tells them apart by its key from now on.
    Define("f", kInt, {Param("a", kInt)}, Block({Return(Const(V(3)))}));
    ASSERT_TRUE(call->Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(2, result.GetInt());
    EXPECT_EQ("%void", call->GetManglingCache());

    env.RemoveAllFunctions();
    EXPECT_THROW(call->Execute(EXECUTE_VALUE, result, env), kelRuntimeException);
    EXPECT_EQ(RTE_FUNCTION_NOT_FOUND, env.GetLastErrorCode());
    EXPECT_EQ("function f%void() not found", env.GetLastErrorMsg());
}

TEST_F(FunctionCallTest, FunctionExpressionSelectsTheFunction)
{
    Define("inc", kInt, {Param("a", kInt)}, Block({Return(new kelAddOperatorNode(Var("a"), Const(V(1))))}));
    AddVariable("h", V(env.GetFunction("inc")));
    EXPECT_EQ(10, Run(new kelFunctionCallNode("", Args({Const(V(9))}), Var("h"))).GetInt());

    // No function value: false, and the stack is as it was.
    AddVariable("n", V(3));
    const int depth = env.GetCallStackSize();
    Run(new kelFunctionCallNode("n", Args({Const(V(1))}), Var("n")), false);
    Run(new kelFunctionCallNode("n", NodeList(),
                                new FakeNode([](int, V&, kelInterpreterEnvironment&) { return false; })),
        false);
    EXPECT_EQ(depth, env.GetCallStackSize());
}

// --- parameters --------------------------------------------------------------------

TEST_F(FunctionCallTest, ReferenceParameterWritesThroughToTheCallersVariable)
{
    Define("bump", kVoid, {Param("r", kIntRef)},
           Block({new kelAssignOperatorNode(Var("r"), new kelAddOperatorNode(Var("r"), Const(V(1))))}));
    AddVariable("x", V(1));
    Run(CallOf("bump", {Var("x")}));
    Run(CallOf("bump", {new kelParenthisNode(Var("x"))}));
    EXPECT_EQ(3, env.FindValueForVariable("x")->GetInt());
}

TEST_F(FunctionCallTest, ReferenceParameterRequiresAnLValueOfTheSameType)
{
    Define("byRef", kVoid, {Param("r", kIntRef)}, Block({}));
    Define("byConstRef", kVoid, {Param("c", kConstIntRef)}, Block({}));
    AddVariable("d", V(1.5));
    struct Case
    {
        const char* function;
        kelInterpreterNode* argument;
        const char* message;
    } cases[] = {
        {"byRef", Const(V(3)), "require l-value for parameter r in function byRef"},
        {"byRef", Var("d"), "bad reference for parameter r in function byRef"},
        {"byConstRef", Const(V(3)), "require l-value for parameter c in function byConstRef"},
        {"byRef", new kelAddOperatorNode(Var("d"), Const(V(1))), "require l-value for parameter r in function byRef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ExpectError(CallOf(c.function, {c.argument}), RTE_LVALUE_REQUIRED, c.message);
    }
}

TEST_F(FunctionCallTest, ValueParameterIsAConvertedCopyConstOnlyWhenDeclaredSo)
{
    std::string seen;
    auto record = [&seen](int, V&, kelInterpreterEnvironment& e) {
        const V* a = e.FindValueForVariable("a");
        seen += a->GetTypeString() + "=" + a->GetString() + ";";
        return true;
    };
    Define("plain", kVoid, {Param("a", kDouble)}, new FakeNode(record));
    Define("same", kVoid, {Param("a", kInt)}, new FakeNode(record));
    Define("fixed", kVoid, {Param("a", kConstInt)}, new FakeNode(record));
    AddVariable("k", V(3));
    env.FindValueForVariable("k")->GetInterpreterTypeRef().SetConst(true);

    Run(CallOf("plain", {Var("k")}));
    Run(CallOf("same", {Var("k")}));
    Run(CallOf("fixed", {Const(V(2.75))}));
    EXPECT_EQ("double=3.000000;int=3;const int=2;", seen);
    // The caller's variable is untouched.
    EXPECT_EQ(3, env.FindValueForVariable("k")->GetInt());
}

// --- returns and jumps -------------------------------------------------------------

TEST_F(FunctionCallTest, ReturnValuesAreNotConvertedToTheReturnType)
{
    Define("text", kInt, Params(), Block({Return(Const(V("abc")))}));
    V result = Run(CallOf("text"));
    EXPECT_EQ(TYPE_STRING, result.GetType());
    EXPECT_EQ("abc", result.GetString());

    Define("nothing", kVoid, Params(), Block({Return(nullptr)}));
    EXPECT_EQ(TYPE_VOID, Run(CallOf("nothing")).GetType());

    // Without a return the result is what the body left, of the declared type.
    Define("silent", kDouble, Params(), Block({}));
    EXPECT_EQ(TYPE_DOUBLE, Run(CallOf("silent")).GetType());
}

TEST_F(FunctionCallTest, ValueReturnedFromAVoidFunctionIsAnError)
{
    Define("v", kVoid, Params(), Block({Return(Const(V(1)))}));
    ExpectError(CallOf("v"), RTE_RETURN_NOT_ALLOWED, "return not allowed in function v()");
}

TEST_F(FunctionCallTest, JumpsEscapingTheBodyAreErrors)
{
    Define("b", kVoid, Params(), Block({new kelBreakNode()}));
    Define("c", kVoid, Params(), Block({new kelContinueNode()}));
    ExpectError(CallOf("b"), RTE_JUMP_NOT_ALLOWED, "continue or break not allowed");
    ExpectError(CallOf("c"), RTE_JUMP_NOT_ALLOWED, "continue or break not allowed");
}

// What one run of `call` gives: the result's type and text, "nothing" when the call
// yields none, or the error's code and message. A failed run leaves the frames of the
// report on the stack; they are taken off again, so each run starts from `depth`.
std::string Outcome(kelFunctionCallNode& call, std::list<V>* arguments, int depth, kelInterpreterEnvironment& env)
{
    V result;
    std::string outcome;
    try {
        const bool yielded = arguments ? call.ExecuteWithArguments(EXECUTE_VALUE, *arguments, result, env)
                                       : call.Execute(EXECUTE_VALUE, result, env);
        outcome = yielded ? result.GetTypeString() + " " + result.GetString() : "nothing";
    } catch (const kelRuntimeException&) {
        outcome = std::to_string(env.GetLastErrorCode()) + " " + env.GetLastErrorMsg() + " in " +
                  env.GetActCallStackItem()->GetItemName();
    }
    while (env.GetCallStackSize() > depth)
        env.PopCallStackItem();
    return outcome + (kelFunctionCallNode::GetCallDepth() == 0 ? "" : " with calls left running");
}

TEST_F(FunctionCallTest, LaterRunsOfACallSiteGiveWhatTheFirstGave)
{
    // A call site keeps what it found in the tables: every later run gives what the
    // first one gave, results and errors alike, raised in the same frame.
    Define("text", kInt, Params(), Block({Return(Const(V("abc")))}));
    Define("silent", kDouble, Params(), Block({}));
    Define("none", kInt, Params(), new FakeNode([](int, V&, kelInterpreterEnvironment&) { return false; }));
    Define("v", kVoid, Params(), Block({Return(Const(V(1)))}));
    Define("b", kVoid, Params(), Block({new kelBreakNode()}));
    Define("one", kInt, {Param("a", kInt)}, Block({Return(Var("a"))}));
    Define("twice", kInt, {Param("a", kInt)}, Block({Return(new kelAddOperatorNode(Var("a"), Var("a")))}));
    std::list<V> noArguments;
    struct Case
    {
        kelFunctionCallNode* call;
        std::list<V>* arguments;
        std::string outcome;
    } cases[] = {
        {CallOf("text"), nullptr, "string abc"},
        {CallOf("silent"), nullptr, "double 0.000000"},
        {CallOf("none"), nullptr, "nothing"},
        {CallOf("v"), nullptr, "5026 return not allowed in function v() in ?v()"},
        {CallOf("b"), nullptr, "5008 continue or break not allowed in ?b()"},
        {CallOf("one", {Const(V("7"))}), nullptr, "int 7"},
        {CallOf("twice", {Const(V(4))}), nullptr, "int 8"},
        {CallOf("one", {Const(V(3))}), &noArguments, "5002 bad number of arguments in function one in ?one()"},
    };
    const int depth = env.GetCallStackSize();
    for (const Case& c : cases) {
        std::unique_ptr<kelFunctionCallNode> call(c.call);
        for (int run = 1; run <= 3; ++run)
            EXPECT_EQ(c.outcome, Outcome(*call, c.arguments, depth, env)) << call->GetName() << " run " << run;
    }
}

TEST_F(FunctionCallTest, AFunctionMadeAMethodAfterItsCallRanIsRefusedThere)
{
    kelInterpreterFunctionDeclarationNode* function = Define("late", kInt, Params(), Block({Return(Const(V(2)))}));
    std::unique_ptr<kelFunctionCallNode> call(CallOf("late"));
    const int depth = env.GetCallStackSize();
    EXPECT_EQ("int 2", Outcome(*call, nullptr, depth, env));
    // A host renames the function's kind in place; the table keeps the entry.
    function->SetNewMethodName("late", SCOPE_PUBLIC);
    EXPECT_EQ("5015 calling method late without this in ?late()", Outcome(*call, nullptr, depth, env));
}

TEST_F(FunctionCallTest, AFunctionOnlyTheTableOwnsOutlivesItsRemovalByItsOwnBody)
{
    // The body takes its function out of the table on its second run, and goes on.
    int runs = 0;
    kelInterpreterNode* remove = new FakeNode([&runs](int, V&, kelInterpreterEnvironment& e) {
        if (++runs == 2)
            e.RemoveFunction(e.GetFunction("own"));
        return true;
    });
    ASSERT_TRUE(env.AddFunction(kelHandle<kelFunctionDeclarationNode>(
        MakeFunction("own", kInt, Params(), Block({remove, Return(Const(V(5)))})))));
    std::unique_ptr<kelFunctionCallNode> call(CallOf("own"));
    const int depth = env.GetCallStackSize();
    EXPECT_EQ("int 5", Outcome(*call, nullptr, depth, env));
    EXPECT_EQ("int 5", Outcome(*call, nullptr, depth, env));
    EXPECT_EQ("5006 function own() not found in ?own()", Outcome(*call, nullptr, depth, env));
}

TEST_F(FunctionCallTest, BodyYieldingNothingGivesFalse)
{
    Define("none", kInt, Params(), new FakeNode([](int, V&, kelInterpreterEnvironment&) { return false; }));
    const int depth = env.GetCallStackSize();
    Run(CallOf("none"), false);
    EXPECT_EQ(depth, env.GetCallStackSize());
}

// --- modes and argument evaluation -------------------------------------------------

TEST_F(FunctionCallTest, LValueModesAreRefusedBeforeAnythingRuns)
{
    int runs = 0;
    Define("f", kInt, {Param("a", kInt)}, Block({Return(Var("a"))}));
    std::unique_ptr<kelFunctionCallNode> call(
        CallOf("f", {new FakeNode([&runs](int, V& r, kelInterpreterEnvironment&) {
                   ++runs;
                   r = V(1);
                   return true;
               })}));
    V result;
    EXPECT_FALSE(call->Execute(EXECUTE_LVALUE_IF_POSSIBLE, result, env));
    EXPECT_THROW(call->Execute(EXECUTE_LVALUE, result, env), kelRuntimeException);
    EXPECT_EQ(RTE_CONST_NO_LVALUE, env.GetLastErrorCode());
    EXPECT_EQ("const is no l-value", env.GetLastErrorMsg());
    EXPECT_EQ(0, runs);
}

TEST_F(FunctionCallTest, ArgumentModeIsDecidedByTheNodeKind)
{
    // A host's own kind of variable node is a variable node too.
    struct HostVariableNode : kelVariableNode
    {
        HostVariableNode() : kelVariableNode("x") {}
    };
    struct Case
    {
        const char* name;
        kelInterpreterNode* node;
        int mode;
    } cases[] = {
        {"variable", Var("x"), EXECUTE_LVALUE_IF_POSSIBLE},
        {"parenthesised variable", new kelParenthisNode(new kelParenthisNode(Var("x"))), EXECUTE_LVALUE_IF_POSSIBLE},
        {"element", new kelArrayElementNode(Var("a"), Const(V(0))), EXECUTE_LVALUE_IF_POSSIBLE},
        {"member", new kelObjectElementNode(Var("o"), Var("m")), EXECUTE_LVALUE_IF_POSSIBLE},
        {"pointer member", new kelPointerDereferenceOperatorNode(Var("p"), Var("m")), EXECUTE_LVALUE_IF_POSSIBLE},
        {"dereference", new kelDereferenceOperatorNode(nullptr, Var("p")), EXECUTE_LVALUE_IF_POSSIBLE},
        {"constant", Const(V(1)), EXECUTE_VALUE},
        {"parenthesised sum", new kelParenthisNode(new kelAddOperatorNode(Var("x"), Var("x"))), EXECUTE_VALUE},
        {"assignment", new kelAssignOperatorNode(Var("x"), Const(V(1))), EXECUTE_VALUE},
        {"call", CallOf("f"), EXECUTE_VALUE},
        {"empty parentheses", new kelParenthisNode(nullptr), EXECUTE_VALUE},
        {"host variable", new HostVariableNode(), EXECUTE_LVALUE_IF_POSSIBLE},
        {"parenthesised host variable", new kelParenthisNode(new HostVariableNode()), EXECUTE_LVALUE_IF_POSSIBLE},
    };
    // Asked again, each node of a class already seen gets the same answer.
    for (int pass = 0; pass < 2; ++pass)
        for (const Case& c : cases)
            EXPECT_EQ(c.mode, GetCallArgumentMode(c.node)) << c.name << " pass " << pass;
    for (const Case& c : cases)
        delete c.node;
    EXPECT_EQ(EXECUTE_VALUE, GetCallArgumentMode(nullptr));
}

TEST_F(FunctionCallTest, CallNodesAreToldFromOtherNodesByTheirClass)
{
    // A host's own kind of call node is a call node too.
    struct HostCallNode : kelFunctionCallNode
    {
        HostCallNode() : kelFunctionCallNode("g", NodeList(), nullptr) {}
    };
    const std::unique_ptr<kelInterpreterNode> call(CallOf("f"));
    const std::unique_ptr<kelInterpreterNode> hostCall(new HostCallNode());
    const std::unique_ptr<kelInterpreterNode> variable(Var("f"));
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(call.get(), AsFunctionCallNode(call.get()));
        EXPECT_EQ(hostCall.get(), AsFunctionCallNode(hostCall.get()));
        EXPECT_EQ(nullptr, AsFunctionCallNode(variable.get()));
    }
    EXPECT_EQ(nullptr, AsFunctionCallNode(nullptr));
}

TEST_F(FunctionCallTest, EveryArgumentRunsExactlyOnce)
{
    // A node that runs code and then yields nothing must not be run a second time.
    std::string modes;
    NodeList args = Args({new FakeNode([&modes](int mode, V&, kelInterpreterEnvironment&) {
                              modes += std::to_string(mode);
                              return false;
                          }),
                          Var("x"), Const(V(2.5))});
    AddVariable("x", V(1));
    std::list<V> values = EvaluateCallArguments(env, args);
    EXPECT_EQ("0", modes);
    ASSERT_EQ(3u, values.size());
    std::string key;
    EXPECT_TRUE(BuildArgumentMangling(values, key));
    // Nothing yielded gives int 0; the variable is a reference; the constant a value.
    EXPECT_EQ("%int%int&%double", key);
    EXPECT_EQ(0, values.front().GetInt());

    EXPECT_TRUE(BuildArgumentMangling(std::list<V>(), key));
    EXPECT_EQ("%void", key);
}

TEST_F(FunctionCallTest, CallsAsArgumentsRunOnce)
{
    int runs = 0;
    Define("count", kInt, Params(), new FakeNode([&runs](int, V&, kelInterpreterEnvironment&) -> bool {
               ++runs;
               throw kelReturnException(V(runs));
           }));
    Define("id", kInt, {Param("a", kInt)}, Block({Return(Var("a"))}));
    EXPECT_EQ(1, Run(CallOf("id", {new kelParenthisNode(CallOf("count"))})).GetInt());
    EXPECT_EQ(1, runs);
}

// --- call depth --------------------------------------------------------------------

// int down(int n) { if (n < limit) down(n + 1); }, with the least native stack per call.
kelInterpreterNode* CountingBody(int limit)
{
    std::shared_ptr<kelFunctionCallNode> inner(
        CallOf("down", {new kelAddOperatorNode(Var("n"), Const(V(1)))}));
    return new FakeNode([inner, limit](int, V& result, kelInterpreterEnvironment& e) {
        return e.FindValueForVariable("n")->GetInt() >= limit || inner->Execute(EXECUTE_VALUE, result, e);
    });
}

TEST_F(FunctionCallTest, CallDepthIsBoundedByTheNestingCount)
{
    const int limit = kelFunctionCallNode::GetMaxCallDepth();
    Define("down", kVoid, {Param("n", kInt)}, CountingBody(limit));
    Run(CallOf("down", {Const(V(1))}));
    EXPECT_EQ(0, kelFunctionCallNode::GetCallDepth());
    ExpectError(CallOf("down", {Const(V(0))}), RTE_CALL_DEPTH_EXCEEDED, "call depth exceeded in function down");
    EXPECT_EQ(0, kelFunctionCallNode::GetCallDepth());
}

// A script function class of a host's own that runs its body its own way.
class HostRunFunction : public kelInterpreterFunctionDeclarationNode
{
public:
    HostRunFunction(kelInterpreterNode* body)
        : kelInterpreterFunctionDeclarationNode("hosted", false, false, kInt, Params(), body, NodeList())
    {
    }
    bool DoExecuteFcnBlock(V& result, kelInterpreterEnvironment&) override
    {
        result = V(42);
        return true;
    }
};

TEST_F(FunctionCallTest, ACallRunsTheBodyOfTheFunctionClassAgainAndAgain)
{
    Define("plain", kInt, Params(), Block({Return(Const(V(7)))}));
    HostRunFunction* hosted = new HostRunFunction(Block({Return(Const(V(1)))}));
    tree.emplace_back(hosted);
    V ignored;
    ASSERT_TRUE(hosted->Execute(EXECUTE_VALUE, ignored, env));
    for (const char* name : {"plain", "hosted"}) {
        std::unique_ptr<kelInterpreterNode> call(CallOf(name));
        for (int run = 0; run < 3; ++run) {
            V result;
            ASSERT_TRUE(call->Execute(EXECUTE_VALUE, result, env));
            EXPECT_EQ(std::string(name) == "plain" ? 7 : 42, result.GetInt()) << name << " run " << run;
        }
    }
}

TEST_F(FunctionCallTest, EndlessRecursionEndsWithAnOrderlyError)
{
    // int forever() { return forever(); }
    Define("forever", kInt, Params(), Block({Return(CallOf("forever"))}));
    ExpectError(CallOf("forever"), RTE_CALL_DEPTH_EXCEEDED, "call depth exceeded in function forever");
    EXPECT_EQ(0, kelFunctionCallNode::GetCallDepth());

    // int deep(int n) { while (1) { { if (n < 1000000) { { int t; return 0 + 1 * deep(n + 1); } } } break; } }
    // uses far more native stack per call, which the bound covers as well.
    kelInterpreterNode* next = CallOf("deep", {new kelAddOperatorNode(Var("n"), Const(V(1)))});
    kelInterpreterNode* recurse = new kelAddOperatorNode(Const(V(0)), new kelMultOperatorNode(Const(V(1)), next));
    kelInterpreterNode* local =
        new kelVariableDeclarationNode("t", kInt, -1, nullptr, nullptr, nullptr, std::list<std::string>());
    kelInterpreterNode* branch = new kelIfNode(new kelLessOperatorNode(Var("n"), Const(V(1000000))),
                                               Block({Block({local, Return(recurse)})}), nullptr);
    Define("deep", kInt, {Param("n", kInt)},
           Block({new kelWhileNode(Const(V(1)), Block({Block({branch}), new kelBreakNode()}))}));
    ExpectError(CallOf("deep", {Const(V(1))}), RTE_CALL_DEPTH_EXCEEDED, "call depth exceeded in function deep");
    EXPECT_EQ(0, kelFunctionCallNode::GetCallDepth());
}

// --- bodies run without a frame -----------------------------------------------------

// A body that may run without a frame and describes what it is given: the stack
// size and each parameter value's type, constness and text, read from its frame
// when it runs in one.
class FramelessProbe : public kelFunctionDeclarationNode, public kelFramelessBody
{
public:
    FramelessProbe(const Params& params, kelInterpreterEnvironment& env)
        : kelFunctionDeclarationNode("probe", false, false, kDouble, params), m_Env(env)
    {
    }
    bool AssignsWholeResult() const override { return true; }
    bool RunsWithoutFrame() const override { return true; }
    bool GenerateCppCode(std::string&) override { return false; }
    bool DoExecuteFcnBlock(V& result, kelInterpreterEnvironment& env) override
    {
        V* values[MAX_FRAMELESS_ARGUMENTS] = {};
        for (std::size_t i = 0; i < GetArgumentsList().size(); ++i)
            values[i] = env.FindValueForVariable(std::to_string(i + 1));
        framed.push_back(Describe(values));
        result = V(1.5);
        return true;
    }
    bool RunWithoutFrame(V* const* arguments, V& result) override
    {
        frameless.push_back(Describe(arguments));
        result = V(1.5);
        return true;
    }

    std::vector<std::string> framed;
    std::vector<std::string> frameless;

private:
    std::string Describe(V* const* values) const
    {
        std::string text = std::to_string(m_Env.GetCallStackSize());
        for (std::size_t i = 0; i < GetArgumentsList().size(); ++i) {
            const V& value = *values[i];
            text += " " + value.GetInterpreterTypeRef().GetManglingString() +
                    (value.GetInterpreterTypeRef().IsConst() ? " const=" : "=") + value.GetString();
        }
        return text;
    }

    kelInterpreterEnvironment& m_Env;
};

class FramelessCallTest : public FunctionCallTest
{
protected:
    FramelessProbe& DefineProbe(const Params& params)
    {
        FramelessProbe* probe = new FramelessProbe(params, env);
        EXPECT_TRUE(env.AddFunction(kelHandle<kelFunctionDeclarationNode>(probe)));
        return *probe;
    }
};

TEST_F(FramelessCallTest, ArgumentsAreConvertedAsInAFrameWithoutOne)
{
    const kelInterpreterType kConstDouble(TYPE_DOUBLE, 0, false, "", true);
    FramelessProbe& probe =
        DefineProbe({Param("d", kDouble), Param("n", kConstInt), Param("s", kString), Param("e", kConstDouble)});
    AddVariable("x", V(7));
    AddVariable("t", V("text"));
    const std::vector<std::vector<V>> rows = {
        {V(3), V(7), V(2.5), V('A')},
        {V(true), V(2.9), V(-4), V(false)},
        {V('z'), V(true), V("s"), V(-1.25)},
        {V("12.5"), V('c'), V(), V("3")},
    };
    const int depth = env.GetCallStackSize();
    for (const std::vector<V>& row : rows) {
        // Each row is given once as constants and once through variables.
        std::unique_ptr<kelFunctionCallNode> call(
            CallOf("probe", {Const(row[0]), Const(row[1]), Const(row[2]), Const(row[3])}));
        std::unique_ptr<kelFunctionCallNode> byName(CallOf("probe", {Var("x"), Var("x"), Var("t"), Var("t")}));
        probe.framed.clear();
        probe.frameless.clear();
        for (kelFunctionCallNode* site : {call.get(), byName.get()}) {
            for (int i = 0; i < 3; ++i) {
                V result;
                ASSERT_TRUE(site->Execute(EXECUTE_VALUE, result, env));
                EXPECT_EQ(TYPE_DOUBLE, result.GetType());
                EXPECT_EQ(1.5, result.GetDouble());
                EXPECT_EQ(depth, env.GetCallStackSize());
            }
        }
        // The first call at a place finds the function in its frame; the later ones
        // run without one and see the values the frame held.
        ASSERT_EQ(2u, probe.framed.size());
        ASSERT_EQ(4u, probe.frameless.size());
        for (std::size_t site = 0; site < 2; ++site) {
            const std::string framed = probe.framed[site];
            EXPECT_EQ(std::to_string(depth + 1), framed.substr(0, framed.find(' ')));
            for (std::size_t i = 0; i < 2; ++i)
                EXPECT_EQ(std::to_string(depth) + framed.substr(framed.find(' ')), probe.frameless[site * 2 + i]);
        }
    }
}

TEST_F(FramelessCallTest, DebugModeAndErrorsTakeTheFrame)
{
    FramelessProbe& probe = DefineProbe({Param("d", kDouble)});
    std::unique_ptr<kelFunctionCallNode> call(CallOf("probe", {Const(V(4))}));
    V result;
    ASSERT_TRUE(call->Execute(EXECUTE_VALUE, result, env));
    env.SetDebugMode(true);
    ASSERT_TRUE(call->Execute(EXECUTE_VALUE, result, env));
    env.SetDebugMode(false);
    EXPECT_EQ(2u, probe.framed.size());
    EXPECT_TRUE(probe.frameless.empty());

    // A wrong number of values fails as it does in a frame.
    std::list<V> none;
    EXPECT_THROW(call->ExecuteWithArguments(EXECUTE_VALUE, none, result, env), kelRuntimeException);
    EXPECT_EQ(RTE_BAD_ARGUMENT_COUNT, env.GetLastErrorCode());
    EXPECT_EQ("bad number of arguments in function probe", env.GetLastErrorMsg());
    EXPECT_TRUE(probe.frameless.empty());
    EXPECT_EQ(0, kelFunctionCallNode::GetCallDepth());
}

TEST_F(FramelessCallTest, DepthLimitHoldsForACallWithoutFrame)
{
    // int down(int n) { if (n < limit) down(n + 1); else probe(2); }
    const int limit = kelFunctionCallNode::GetMaxCallDepth();
    FramelessProbe& probe = DefineProbe({Param("d", kDouble)});
    std::shared_ptr<kelFunctionCallNode> inner(CallOf("down", {new kelAddOperatorNode(Var("n"), Const(V(1)))}));
    std::shared_ptr<kelFunctionCallNode> leaf(CallOf("probe", {Const(V(2))}));
    Define("down", kVoid, {Param("n", kInt)},
           new FakeNode([inner, leaf, limit](int, V& result, kelInterpreterEnvironment& e) {
               if (e.FindValueForVariable("n")->GetInt() < limit)
                   return inner->Execute(EXECUTE_VALUE, result, e);
               return leaf->Execute(EXECUTE_VALUE, result, e);
           }));
    Run(CallOf("down", {Const(V(3))}));
    Run(CallOf("down", {Const(V(2))}));
    EXPECT_EQ(1u, probe.framed.size());
    EXPECT_EQ(1u, probe.frameless.size());
    // One call deeper the built-in fails before anything is pushed, so the report
    // shows the frames of every call of down and nothing above them.
    const int depth = env.GetCallStackSize();
    ExpectError(CallOf("down", {Const(V(1))}), RTE_CALL_DEPTH_EXCEEDED, "call depth exceeded in function probe");
    EXPECT_EQ(1u, probe.frameless.size());
    EXPECT_EQ(0, kelFunctionCallNode::GetCallDepth());
    EXPECT_EQ(depth + limit, env.GetCallStackSize());
    EXPECT_EQ("?down()", env.GetActCallStackItem()->GetItemName());
}

// --- text and dump -----------------------------------------------------------------

TEST_F(FunctionCallTest, TextAndDump)
{
    struct Case
    {
        kelFunctionCallNode* call;
        const char* cpp;
    } cases[] = {
        {CallOf("f"), "f()"},
        {CallOf("f", {Var("a"), Var("b")}), "f(a,b)"},
        // An argument without a translation of its own still adds what it wrote.
        {CallOf("g", {(new FakeNode([](int, V&, kelInterpreterEnvironment&) { return true; }))->WithCpp("z", false), Var("b")}),
         "g(z,b)"},
        {new kelFunctionCallNode("h", Args({Var("a")}), Var("fn")), "h(a)"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<kelFunctionCallNode> owned(c.call);
        std::string out = "x=";
        EXPECT_TRUE(c.call->GenerateCppCode(out));
        EXPECT_EQ(std::string("x=") + c.cpp, out);
    }

    std::unique_ptr<kelFunctionCallNode> call(CallOf("f", {Var("a")}));
    std::ostringstream dump;
    EXPECT_TRUE(call->Dump(dump, "  "));
    EXPECT_EQ("  Node=FunctionCallNode f(...)\n", dump.str());
    EXPECT_EQ("call=f()", call->GetInfo());
    EXPECT_EQ("FunctionCallNode", call->GetClassName());
    EXPECT_EQ("f", call->GetName());
    EXPECT_EQ(1u, call->GetArguments().size());
}

// --- methods -----------------------------------------------------------------------

class MethodCallTest : public FunctionCallTest
{
protected:
    // B { virtual f(); g() { return f(); } } and D : B { f(); }, D's f virtual as asked.
    void DefineDispatch(bool derivedVirtual)
    {
        DefineClass("B", {},
                    {Method("B", "f", kString, Params(), Block({Return(Const(V("B")))}), true),
                     Method("B", "g", kString, Params(), Block({Return(CallOf("f"))}))});
        DefineClass("D", {"B"},
                    {Method("D", "f", kString, Params(), Block({Return(Const(V("D")))}), derivedVirtual)});
    }

    // Calls `call` with the object's item pushed, as member access does.
    V CallOn(V& object, kelFunctionCallNode* call)
    {
        env.PushCallStackItem(*object.GetObjectCallStackItem());
        V result = Run(call);
        env.PopCallStackItem();
        return result;
    }
};

TEST_F(MethodCallTest, NonVirtualOverrideBindsStatically)
{
    DefineDispatch(false);
    V d = MakeObject("D", CallOf("D"));
    EXPECT_EQ("B", CallOn(d, CallOf("g")).GetString());
    // Called on the object directly, D's own f runs.
    EXPECT_EQ("D", CallOn(d, CallOf("f")).GetString());
}

TEST_F(MethodCallTest, VirtualOverrideBindsDynamically)
{
    DefineDispatch(true);
    V d = MakeObject("D", CallOf("D"));
    EXPECT_EQ("D", CallOn(d, CallOf("g")).GetString());
    V b = MakeObject("B", CallOf("B"));
    EXPECT_EQ("B", CallOn(b, CallOf("g")).GetString());
}

TEST_F(MethodCallTest, OneCallBindsForEachClassScopeItRunsIn)
{
    // f() on a D object: from B's methods B's f (D's is not virtual), from D's own
    // and on the object itself D's; a D object whose item is named like a frame of
    // B's methods is in B's scope.
    DefineDispatch(false);
    V d = MakeObject("D", CallOf("D"));
    const kelHandle<kelCallStackItem> object = *d.GetObjectCallStackItem();
    const kelHandle<kelCallStackItem> named(new kelCallStackItem("?B#g()", false));
    named->SetUserName("D");
    std::unique_ptr<kelFunctionCallNode> call(CallOf("f"));
    const auto runIn = [&](const std::string& frame) {
        env.PushCallStackItem(object);
        env.PushCallStackItem(frame, false);
        V result;
        EXPECT_TRUE(call->Execute(EXECUTE_VALUE, result, env));
        env.PopCallStackItem();
        env.PopCallStackItem();
        return result.GetString();
    };
    const auto runOn = [&](const kelHandle<kelCallStackItem>& item) {
        V result;
        EXPECT_TRUE(call->ExecuteOnObject(item, result, env));
        return result.GetString();
    };
    EXPECT_EQ("B", runIn("?B#g()"));
    EXPECT_EQ("D", runOn(object));
    EXPECT_EQ("B", runOn(named));
    EXPECT_EQ("D", runIn("?D#h()"));
    EXPECT_EQ("B", runIn("?B#g()"));
    EXPECT_EQ("D", runOn(object));
    EXPECT_EQ(1, env.GetCallStackSize());
}

TEST_F(MethodCallTest, MethodFrameShowsTheObject)
{
    std::string seen;
    kelInterpreterNode* body = new FakeNode([&seen](int, V&, kelInterpreterEnvironment& e) {
        const kelHandle<kelCallStackItem> frame = e.GetActCallStackItem();
        seen += frame->GetItemName() + (frame->HidesObject() ? " hides;" : " shows;");
        return true;
    });
    DefineClass("C", {}, {Method("C", "m", kVoid, Params(), body)});
    V c = MakeObject("C", CallOf("C"));
    // The same call site again, once it knows what it calls.
    std::unique_ptr<kelFunctionCallNode> call(CallOf("m"));
    for (int run = 0; run < 2; ++run) {
        env.PushCallStackItem(*c.GetObjectCallStackItem());
        V result;
        EXPECT_TRUE(call->Execute(EXECUTE_VALUE, result, env));
        env.PopCallStackItem();
    }
    EXPECT_EQ("?C#m() shows;?C#m() shows;", seen);
}

TEST_F(MethodCallTest, FindMethodClassFollowsVirtualAndStaticBinding)
{
    // A { virtual v(); n(); a(); }  B : A { v(); n(); }  W : A { virtual v(); }  C : B {}
    DefineClass("A", {},
                {Method("A", "v", kVoid, Params(), Block({}), true), Method("A", "n", kVoid, Params(), Block({})),
                 Method("A", "a", kVoid, Params(), Block({}), true)});
    DefineClass("B", {"A"},
                {Method("B", "v", kVoid, Params(), Block({})), Method("B", "n", kVoid, Params(), Block({}))});
    DefineClass("W", {"A"}, {Method("W", "v", kVoid, Params(), Block({}), true)});
    DefineClass("C", {"B"}, {});
    struct Case
    {
        const char* scope;
        const char* search;
        const char* method;
        const char* expected;
    } cases[] = {
        {"A", "B", "v", "A"},  // found first as non-virtual in B: searched again from A
        {"A", "W", "v", "W"},  // virtual in W: dynamic binding
        {"", "B", "v", "B"},   // no scope: the object's own class
        {"A", "C", "v", "A"},  // found in a direct base as non-virtual
        {"", "C", "n", "B"},   // inherited from the direct base
        {"", "C", "a", "A"},   // inherited from a base of a base
        {"", "C", "none", ""}, // no such method
        {"", "X", "v", ""},    // no such class
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FindMethodClass(env, c.scope, c.search, c.method, false, true))
            << c.scope << " " << c.search << " " << c.method;
    // A non-virtual pass starts from the scope class.
    EXPECT_EQ("A", FindMethodClass(env, "A", "B", "n", false, false));
}

TEST_F(MethodCallTest, FindMethodClassEndsOnCyclicBases)
{
    DefineClass("P", {"Q"}, {});
    DefineClass("Q", {"P"}, {});
    EXPECT_EQ("", FindMethodClass(env, "", "P", "m", false, true));
}

TEST_F(MethodCallTest, ACallInAnObjectFollowsTheClassTableBetweenItsRuns)
{
    // In an object of class K, m() runs the free function m until a class K with the
    // method is registered, and again once K is gone.
    Define("m", kString, Params(), Block({Return(Const(V("free")))}));
    kelInterpreterFunctionDeclarationNode* method =
        MakeFunction("m", kString, Params(), Block({Return(Const(V("method")))}));
    method->SetNewMethodName("K#m", SCOPE_PUBLIC);
    tree.emplace_back(method);
    kelClassDeclarationNode decl("K", nullptr, {});
    kelHandle<kelCallStackItem> object(new kelCallStackItem("Object", false));
    object->SetUserName("K");
    env.PushCallStackItem(object);

    std::unique_ptr<kelFunctionCallNode> call(CallOf("m"));
    const auto run = [&]() {
        V result;
        EXPECT_TRUE(call->Execute(EXECUTE_VALUE, result, env));
        return result.GetString();
    };
    EXPECT_EQ("free", run());
    V ignored;
    ASSERT_TRUE(method->Execute(EXECUTE_VALUE, ignored, env));
    EXPECT_EQ("free", run());
    ASSERT_TRUE(env.AddClass(kelHandle<kelClassDeclarationNode>(&decl, false)));
    EXPECT_EQ("method", run());
    ASSERT_TRUE(env.RemoveClass(kelHandle<kelClassDeclarationNode>(&decl, false)));
    EXPECT_EQ("free", run());
    env.PopCallStackItem();
}

TEST_F(MethodCallTest, MethodCalledWithoutObjectIsAnError)
{
    DefineClass("C", {}, {Method("C", "m", kVoid, Params(), Block({}))});
    AddVariable("h", V(env.GetFunction("C#m")));
    ExpectError(CallOf("h"), RTE_METHOD_WITHOUT_THIS, "calling method h without this");
}

TEST_F(MethodCallTest, MethodArgumentsHandedInSeeTheCallersVariables)
{
    // a.set(x) with a local x and a member x: the argument is the local.
    std::string seen;
    NodeList members;
    members.push_back(kelHandle<kelInterpreterNode>(
        new kelVariableDeclarationNode("x", kInt, -1, nullptr, nullptr, nullptr, std::list<std::string>())));
    DefineClass("S", {},
                {Method("S", "set", kVoid, {Param("v", kInt)},
                        new FakeNode([&seen](int, V&, kelInterpreterEnvironment& e) {
                            seen += e.FindValueForVariable("v")->GetString() + ";";
                            return true;
                        }))},
                NodeList(), members);
    V s = MakeObject("S", CallOf("S"));
    AddVariable("a", s);
    AddVariable("x", V(5));

    std::unique_ptr<kelFunctionCallNode> call(CallOf("set", {Var("x")}));
    std::list<V> arguments = EvaluateCallArguments(env, call->GetArguments());
    env.PushCallStackItem(*s.GetObjectCallStackItem());
    V result;
    EXPECT_FALSE(call->ExecuteWithArguments(EXECUTE_LVALUE_IF_POSSIBLE, arguments, result, env));
    EXPECT_TRUE(call->ExecuteWithArguments(EXECUTE_VALUE, arguments, result, env));
    env.PopCallStackItem();

    // Through member access as the parser builds it.
    Run(new kelObjectElementNode(Var("a"), CallOf("set", {Var("x")})));
    EXPECT_EQ("5;5;", seen);
}

// --- constructors ------------------------------------------------------------------

TEST_F(MethodCallTest, ConstructorRunsNamedBaseFirstThenTheOthersThenItsBody)
{
    std::string log;
    auto logParam = [&log](const std::string& word) {
        return new FakeNode([&log, word](int, V&, kelInterpreterEnvironment& e) {
            log += word + e.FindValueForVariable("v")->GetString() + " ";
            return true;
        });
    };
    DefineClass("A", {}, {}, {Method("A", "A", kVoid, Params(), Note(log, "A "))});
    DefineClass("B", {}, {}, {Method("B", "B", kVoid, {Param("v", kInt)}, logParam("B"))});
    // D(int v) : B(v) with a member v as well: the entry's argument is the parameter.
    NodeList members;
    members.push_back(kelHandle<kelInterpreterNode>(
        new kelVariableDeclarationNode("v", kInt, -1, nullptr, nullptr, nullptr, std::list<std::string>())));
    DefineClass("D", {"A", "B"}, {},
                {Method("D", "D", kVoid, {Param("v", kInt)}, logParam("D"), false, Args({CallOf("B", {Var("v")})}))},
                members);

    MakeObject("D", CallOf("D", {Const(V(7))}));
    EXPECT_EQ("B7 A D7 ", log);
}

TEST_F(MethodCallTest, ConstructorArgumentsSeeTheCallersVariables)
{
    // P p(x); with a local x and a member x: the constructor receives the local.
    std::string seen;
    NodeList members;
    members.push_back(kelHandle<kelInterpreterNode>(
        new kelVariableDeclarationNode("x", kInt, -1, nullptr, nullptr, nullptr, std::list<std::string>())));
    kelInterpreterNode* body = new FakeNode([&seen](int, V&, kelInterpreterEnvironment& e) {
        seen = e.FindValueForVariable("v")->GetString();
        return true;
    });
    DefineClass("P", {}, {}, {Method("P", "P", kVoid, {Param("v", kInt)}, body)}, members);
    AddVariable("x", V(5));
    const int depth = env.GetCallStackSize();
    MakeObject("P", CallOf("P", {Var("x")}));
    EXPECT_EQ("5", seen);
    EXPECT_EQ(depth, env.GetCallStackSize());
}

TEST_F(MethodCallTest, BaseConstructorsRunRecursively)
{
    std::string log;
    DefineClass("A", {}, {}, {Method("A", "A", kVoid, Params(), Note(log, "A"))});
    DefineClass("B", {"A"}, {}, {Method("B", "B", kVoid, Params(), Note(log, "B"))});
    DefineClass("C", {"B"}, {}, {Method("C", "C", kVoid, Params(), Note(log, "C"))});
    MakeObject("C", CallOf("C"));
    EXPECT_EQ("ABC", log);
}

TEST_F(MethodCallTest, InitListEntryNamingAMemberIsNoFunction)
{
    NodeList members;
    members.push_back(kelHandle<kelInterpreterNode>(
        new kelVariableDeclarationNode("x", kInt, -1, nullptr, nullptr, nullptr, std::list<std::string>())));
    DefineClass("M", {}, {},
                {Method("M", "M", kVoid, {Param("v", kInt)}, Block({}), false, Args({CallOf("x", {Var("v")})}))},
                members);
    std::unique_ptr<kelFunctionCallNode> call(CallOf("M", {Const(V(1))}));
    V object(kelInterpreterType(TYPE_OBJECT, 0, false, "M"));
    EXPECT_THROW(ConstructObject("M", object, call.get(), env), kelRuntimeException);
    EXPECT_EQ(RTE_FUNCTION_NOT_FOUND, env.GetLastErrorCode());
    EXPECT_EQ("function x() not found", env.GetLastErrorMsg());
}

TEST_F(MethodCallTest, FailingInitEntriesAreErrors)
{
    auto failing = []() { return new FakeNode([](int, V&, kelInterpreterEnvironment&) { return false; }); };
    DefineClass("A", {}, {}, {Method("A", "A", kVoid, Params(), failing())});
    DefineClass("D", {"A"}, {});
    DefineClass("E", {"A"}, {}, {Method("E", "E", kVoid, Params(), Block({}), false, Args({CallOf("A")}))});
    struct Case
    {
        const char* className;
        const char* message;
    } cases[] = {
        {"D", "error in constructor init for base class A"},
        {"E", "error in constructor init"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<kelFunctionCallNode> call(CallOf(c.className));
        V object(kelInterpreterType(TYPE_OBJECT, 0, false, c.className));
        EXPECT_THROW(ConstructObject(c.className, object, call.get(), env), kelRuntimeException);
        EXPECT_EQ(RTE_CONSTRUCTOR_INIT, env.GetLastErrorCode());
        EXPECT_EQ(c.message, env.GetLastErrorMsg());
    }
}

// --- int functions edited between their calls ------------------------------------

// Small int functions, as the tests edit them between calls; the nodes that the
// edits reach are kept. With `framed` every body starts with the statement `a;`,
// which changes nothing but keeps the calls out of the compiled form of int
// functions: they run in frames as the tree runs them, for comparison.
//   int f(int a, int b) { int t = a * b; return t + 1; }
//   int g(int a, int b) { if (a < b) return 1; return 0; }
//   int h(int a) { return f(a, 2); }
struct IntFunctions
{
    explicit IntFunctions(bool framed)
    {
        env.PushCallStackItem("__main()", false);
        depth = env.GetCallStackSize();
        product = new kelMultOperatorNode(Var("a"), Var("b"));
        one = new kelConstantNode(V(1));
        sum = new kelAddOperatorNode(Var("t"), one);
        local = new kelVariableDeclarationNode("t", kInt, -1, nullptr, product, nullptr, std::list<std::string>());
        less = new kelLessOperatorNode(Var("a"), Var("b"));
        f = Define("f", {Param("a", kInt), Param("b", kInt)}, {local, Return(sum)}, framed);
        body = static_cast<kelBlockNode*>(f->GetBody());
        Define("g", {Param("a", kInt), Param("b", kInt)},
               {new kelIfNode(less, Return(Const(V(1))), nullptr), Return(Const(V(0)))}, framed);
        Define("h", {Param("a", kInt)}, {Return(CallOf("f", {Var("a"), Const(V(2))}))}, framed);
        for (kelFunctionCallNode* call : {CallOf("f", {Const(V(3)), Const(V(4))}),
                                          CallOf("g", {Const(V(2)), Const(V(2))}), CallOf("h", {Const(V(5))})}) {
            calls.push_back(call);
            tree.emplace_back(call);
        }
    }

    kelInterpreterFunctionDeclarationNode* Define(const std::string& name, const Params& params,
                                                  std::initializer_list<kelInterpreterNode*> statements, bool framed)
    {
        NodeList list;
        if (framed)
            list.push_back(kelHandle<kelInterpreterNode>(Var("a")));
        for (kelInterpreterNode* statement : statements)
            list.push_back(kelHandle<kelInterpreterNode>(statement));
        kelInterpreterFunctionDeclarationNode* function = new kelInterpreterFunctionDeclarationNode(
            name, false, false, kInt, params, new kelBlockNode(list), NodeList());
        tree.emplace_back(function);
        V ignored;
        EXPECT_TRUE(function->Execute(EXECUTE_VALUE, ignored, env));
        return function;
    }

    // Keeps a node that an edit took out of the tree until the end.
    void Keep(kelInterpreterNode* node) { removed.emplace_back(node); }

    // The outcomes of f(3, 4), g(2, 2) and h(5) in turn, with the reports they print.
    std::string Outcomes()
    {
        CoutCapture out;
        CerrCapture err;
        std::string outcomes;
        for (kelFunctionCallNode* call : calls)
            outcomes += (outcomes.empty() ? "" : " | ") + Outcome(*call, nullptr, depth, env);
        // The addresses of the call-stack items differ from run to run.
        const std::string printed = std::regex_replace(out.Text() + err.Text(), std::regex("0x[0-9a-f]+"), "@");
        return outcomes + (printed.empty() ? "" : "\n" + printed);
    }

    kelInterpreterEnvironment env;
    // The nodes go before the environment whose tables hold the functions.
    std::vector<std::unique_ptr<kelInterpreterNode>> tree;
    std::vector<std::unique_ptr<kelInterpreterNode>> removed;
    std::vector<kelFunctionCallNode*> calls;
    int depth = 0;
    kelInterpreterFunctionDeclarationNode* f = nullptr;
    kelBlockNode* body = nullptr;
    kelVariableDeclarationNode* local = nullptr;
    kelForkNode* product = nullptr;
    kelForkNode* sum = nullptr;
    kelConstantNode* one = nullptr;
    kelLessOperatorNode* less = nullptr;
};

// The calls of f in the first call-stack report of `printed`.
int CallsOfFReported(const std::string& printed)
{
    const std::string report = printed.substr(0, printed.find("done."));
    int calls = 0;
    for (std::string::size_type at = report.find("?f():"); at != std::string::npos; at = report.find("?f():", at + 1))
        ++calls;
    return calls;
}

// Every edit of a function's tree between its calls is followed by the next call,
// from the call itself and from a function that calls it, results and errors alike;
// the reports of errors show the frames and variables that the tree's own run shows.
TEST(IntFunctionEditTest, CallsFollowEveryEditOfTheTree)
{
    const std::string before = "int 13 | int 0 | int 11";
    struct Case
    {
        const char* name;
        std::function<void(IntFunctions&)> edit;
        std::string outcomes;
    } cases[] = {
        {"right operand replaced",
         [](IntFunctions& s) {
             s.Keep(s.sum->GetRightNode());
             s.sum->SetRightNode(Const(V(100)));
         },
         "int 112 | int 0 | int 110"},
        {"left operand replaced",
         [](IntFunctions& s) {
             s.Keep(s.product->GetLeftNode());
             s.product->SetLeftNode(Var("b"));
         },
         "int 17 | int 0 | int 5"},
        {"comparison flipped", [](IntFunctions& s) { s.less->SetOrEqual(true); }, "int 13 | int 1 | int 11"},
        {"literal assigned", [](IntFunctions& s) { *s.one = kelConstantNode(V(7)); }, "int 19 | int 0 | int 17"},
        {"statement put in through the list",
         [](IntFunctions& s) {
             NodeList& statements = s.body->GetNodeList();
             statements.insert(std::prev(statements.end()),
                               kelHandle<kelInterpreterNode>(Return(new kelSubOperatorNode(Var("t"), Const(V(1))))));
         },
         "int 11 | int 0 | int 9"},
        {"local declared anew",
         [](IntFunctions& s) {
             *s.local = kelVariableDeclarationNode("u", kInt, -1, nullptr, nullptr, nullptr, std::list<std::string>());
         },
         "5001 variable t not found in block | int 0 | 5001 variable t not found in block"},
        {"result made void", [](IntFunctions& s) { s.f->SetReturnType(kVoid); },
         "5026 return not allowed in function f() in ?f() | int 0 | 5026 return not allowed in function f() in ?f()"},
        {"parameter renamed",
         [](IntFunctions& s) {
             Params params = {Param("a", kInt), Param("c", kInt)};
             s.f->SetArgumentsList(params);
         },
         "5001 variable b not found in block | int 0 | 5001 variable b not found in block"},
        {"made a method", [](IntFunctions& s) { s.f->SetNewMethodName("f", SCOPE_PUBLIC); },
         "5015 calling method f without this in ?f() | int 0 | 5015 calling method f without this in ?f()"},
        {"division by zero put in",
         [](IntFunctions& s) {
             s.Keep(s.sum->GetRightNode());
             s.sum->SetRightNode(new kelDivOperatorNode(Var("a"), Const(V(0))));
         },
         "5005 div with 0 in block | int 0 | 5005 div with 0 in block"},
        {"endless recursion put in",
         [](IntFunctions& s) {
             s.Keep(s.sum->GetRightNode());
             s.sum->SetRightNode(CallOf("f", {Var("t"), Var("b")}));
         },
         "5027 call depth exceeded in function f in block | int 0 | 5027 call depth exceeded in function f in block"},
    };
    for (const Case& c : cases) {
        IntFunctions compiled(false);
        IntFunctions framed(true);
        // A call site runs a function's compiled form from its second run on.
        for (int run = 0; run < 2; ++run) {
            ASSERT_EQ(before, compiled.Outcomes()) << c.name;
            ASSERT_EQ(before, framed.Outcomes()) << c.name;
        }
        c.edit(compiled);
        c.edit(framed);
        const std::string outcomes = compiled.Outcomes();
        const std::string inFrames = framed.Outcomes();
        EXPECT_EQ(c.outcomes, outcomes.substr(0, outcomes.find('\n'))) << c.name;
        // Where the native stack budget ends the tree's recursion before the
        // call-count limit (as in instrumented builds), its report lists fewer calls.
        if (c.outcomes.compare(0, 4, "5027") == 0 &&
            CallsOfFReported(inFrames) < kelFunctionCallNode::GetMaxCallDepth())
            EXPECT_EQ(inFrames.substr(0, inFrames.find('\n')), outcomes.substr(0, outcomes.find('\n'))) << c.name;
        else
            EXPECT_EQ(inFrames, outcomes) << c.name;
        // The second call after the edit gives what the first gave.
        EXPECT_EQ(outcomes, compiled.Outcomes()) << c.name;
    }
}

// A script parsed by a host and run in `env`; its tree lives as long as the object.
struct ParsedScript
{
    ParsedScript(const std::string& text, kelInterpreterEnvironment& env) : parser(&tokenizer)
    {
        FillTokenContainer(tokenizer);
        tokenizer.SortTokenContainer();
        tokenizer.SetText(text);
        tokenizer.InitProcessing();
        V result;
        EXPECT_TRUE(parser.Parse() && parser.GetProgramNode()->Execute(EXECUTE_VALUE, result, env)) << text;
    }

    kelTokenizer tokenizer;
    kelParser parser;
};

// Calls of parsed int functions follow a statement put into a body, the definition
// a call reaches dropped and replaced by another of the same name, and an overload.
TEST_F(FunctionCallTest, CallsOfParsedFunctionsFollowTheTreeAndTheTable)
{
    const int depth = env.GetCallStackSize();
    std::unique_ptr<kelFunctionCallNode> f(CallOf("f", {Const(V(3)), Const(V(4))}));
    std::unique_ptr<kelFunctionCallNode> f1(CallOf("f", {Const(V(5))}));
    std::unique_ptr<kelFunctionCallNode> h(CallOf("h", {Const(V(5))}));
    // Two runs of a call site, the second by the compiled form: both give the same.
    const auto outcome = [&](kelFunctionCallNode& call) {
        const std::string first = Outcome(call, nullptr, depth, env);
        const std::string second = Outcome(call, nullptr, depth, env);
        return first == second ? first : first + " then " + second;
    };
    std::unique_ptr<ParsedScript> first(
        new ParsedScript("{ int f(int a, int b) { int t = a * b; return t + 1; } }", env));
    const ParsedScript second("{ int h(int x) { return f(x, 2); } }", env);
    EXPECT_EQ("int 13", outcome(*f));
    EXPECT_EQ("int 11", outcome(*h));

    // The tree of f goes, and with it its entry in the table.
    first.reset();
    EXPECT_EQ("5006 function f() not found in ?f()", outcome(*f));
    EXPECT_EQ("5006 function f() not found in ?f()", outcome(*h));
    const ParsedScript replacement("{ int f(int a, int b) { int t = a - b; return t; } }", env);
    EXPECT_EQ("int -1", outcome(*f));
    EXPECT_EQ("int 3", outcome(*h));

    // return t - 1; put before the last statement of f.
    kelBlockNode& body = *static_cast<kelBlockNode*>(
        static_cast<kelInterpreterFunctionDeclarationNode*>(env.GetFunction("f").GetPtr())->GetBody());
    NodeList& statements = body.GetNodeList();
    statements.insert(std::prev(statements.end()),
                      kelHandle<kelInterpreterNode>(Return(new kelSubOperatorNode(Var("t"), Const(V(1))))));
    EXPECT_EQ("int -2", outcome(*f));
    EXPECT_EQ("int 2", outcome(*h));

    const ParsedScript overload("{ int f(int a) { return a * 100; } }", env);
    EXPECT_EQ("int 500", outcome(*f1));
    EXPECT_EQ("int -2", outcome(*f));
    EXPECT_EQ("int 2", outcome(*h));
}

} // namespace
