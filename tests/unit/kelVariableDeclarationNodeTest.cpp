// Unit tests of variable declarations: values with conversion, references, chained
// declarators, arrays with fixed and run-time sizes, class objects and template
// members, the run-time errors, the C++ text and the dump.
#include <gtest/gtest.h>

#include "kelTestSupport.h"

#include <functional>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kelCallStackItem.h"
#include "kelInterpreterEnvironment.h"
#include "kelInterpreterValue.h"
#include "runtime/kelRuntimeError.h"
#include "runtime/kelRuntimeException.h"
#include "tree/kelAccessOperatorNode.h"
#include "tree/kelClassNodes.h"
#include "tree/kelFunctionCallNode.h"
#include "tree/kelFunctionDeclarationNode.h"
#include "tree/kelLeafNodes.h"
#include "tree/kelOperatorNodes.h"
#include "tree/kelVariableDeclarationNode.h"

namespace {

typedef kelInterpreterType T;
typedef kelInterpreterValue V;
typedef kelVariableDeclarationNode Decl;
// Owns a declaration that a test runs several times by calling Execute itself. Run takes a raw
// pointer into m_Nodes instead, so a pointer held here must not be handed to it as well, or it
// would be deleted twice.
typedef std::unique_ptr<Decl> DeclPtr;
typedef std::list<kelHandle<kelInterpreterNode>> NodeList;

// An initializer that gives the same value at each execution. The counter, when one is passed,
// lets a test tell a node that ran from one that was skipped, which the value alone does not show.
FakeNode* Yield(const V& value, int* executions = nullptr)
{
    return FakeNode::Yielding(value)->Counting(executions);
}

// A node that runs but gives no value. The declaration answers this differently by place: as an
// initializer it raises RTE_EXPRESSION_BEFORE_DECLARATION, as a run-time size it counts as 0, and
// in the C++ text it makes the generation fail.
FakeNode* YieldNothing()
{
    return new FakeNode();
}

kelConstantNode* Constant(const V& value)
{
    return new kelConstantNode(value);
}

// Puts the arguments in another order than the constructor, which takes the array size and its
// expression before the initializer. An arraySize of -1 declares no array, and -2 declares one
// whose size comes from sizeExpression. The new declaration receives the raw node pointers, so a
// node must not be given to two declarations.
Decl* Make(const std::string& name, const T& type, kelInterpreterNode* initializer = nullptr, int arraySize = -1,
           kelInterpreterNode* sizeExpression = nullptr, kelInterpreterNode* constructorCall = nullptr,
           const std::list<std::string>& templateArgs = std::list<std::string>())
{
    return new Decl(name, type, arraySize, sizeExpression, initializer, constructorCall, templateArgs);
}

Decl* MakeArray(const std::string& name, const T& type, int arraySize, kelInterpreterNode* sizeExpression = nullptr)
{
    return Make(name, type, nullptr, arraySize, sizeExpression);
}

// The arguments of T after the base type are the pointer depth, the reference flag, the class name
// and the const flag: T(TYPE_INT, 1) reads as "int*" and T(TYPE_INT, 0, false, "", true) as "const
// int".
const T kInt(TYPE_INT);
const T kIntRef(TYPE_INT, 0, true);
const T kClassA(TYPE_OBJECT, 0, false, "A");

class kelVariableDeclarationNodeTest : public ::testing::Test
{
protected:
    // The pushed item receives the variables that the tests declare or add. Without one on the
    // stack a declaration fails with RTE_VARIABLE_EXISTS, as the test with the empty call stack
    // shows.
    void SetUp() override
    {
        env.SetSilentMode(true);
        env.PushCallStackItem("__main()", false);
    }

    // Takes ownership of the declaration and executes it into the shared result. What one run
    // leaves in result is therefore what the next run finds there, which several tests use on
    // purpose. A pointer may be passed only once; to run the same declaration again, call its
    // Execute.
    bool Run(Decl* declaration, int mode = EXECUTE_VALUE)
    {
        // Stored before the execution, so that a declaration that throws still has an owner. It
        // must also stay alive afterwards, since an object's item keeps the declaration's address
        // as its creator.
        m_Nodes.emplace_back(declaration);
        return declaration->Execute(mode, result, env);
    }

    // The error code a declaration raises; 0 when it raises none.
    int ErrorOf(Decl* declaration)
    {
        try {
            Run(declaration);
        } catch (const kelRuntimeException&) {
            return env.GetLastErrorCode();
        }
        // A literal 0 and not the environment's last code, because that one can still be the code
        // of an earlier failure in the same test.
        return 0;
    }

    V* Find(const std::string& name) const { return env.FindValueForVariable(name); }

    // Puts a copy of the value into the topmost item. The returned pointer is borrowed: it is good
    // as long as the item keeps the variable, so tests add what must outlast a block before they
    // push that block.
    V* Add(const std::string& name, const V& value)
    {
        kelHandle<V> handle(new V(value));
        env.AddNewVariable(name, handle);
        return handle.GetPtr();
    }

    // The elements of an array variable as "name:type" texts.
    std::vector<std::string> Elements(const std::string& name) const
    {
        std::vector<std::string> texts;
        const V* array = Find(name);
        // A missing variable and one without an object item give an empty list, just as an array
        // without elements does. Tests that expect no elements in a refused or empty array
        // therefore check Find and IsArray too.
        if (!array || !array->GetObjectCallStackItem())
            return texts;
        for (const kelInterpreterVariable& element : array->GetObjectCallStackItem()->GetPtr()->GetVariables())
            texts.push_back(element.GetName() + ":" + element.GetValuePtr()->GetTypeString());
        return texts;
    }

    kelInterpreterEnvironment env;
    V result;
    // Holds the declarations in the order of the Run calls, so front() is the first one run. The
    // test of objects made from an initializer depends on that to find the creator.
    std::vector<DeclPtr> m_Nodes;
};

// --- values, conversion and chaining -------------------------------------------------

TEST_F(kelVariableDeclarationNodeTest, ChainedDeclaratorsSeeTheEarlierOnesAndLeaveOnlyTheFirstValue)
{
    // int a = 1, b = a + 1;
    Decl* a = Make("a", kInt, Constant(V(1)));
    // The initializer of b reads a, so a has to be in the item before b's initializer runs: a
    // becomes 1, then b becomes 1 + 1 = 2.
    a->SetNextDeclaration(Make("b", kInt, new kelAddOperatorNode(new kelVariableNode("a"), Constant(V(1)))));
    EXPECT_TRUE(Run(a));
    EXPECT_EQ(1, Find("a")->GetInt());
    EXPECT_EQ(2, Find("b")->GetInt());
    EXPECT_EQ("int", result.GetTypeString());
    // The statement's value is that of a, 1, although b was computed last with the value 2.
    EXPECT_EQ(1, result.GetInt());
}

TEST_F(kelVariableDeclarationNodeTest, InitializerIsConvertedToTheDeclaredType)
{
    struct Case
    {
        T type;
        V initial;
        std::string typeText;
        std::string valueText;
    };
    // A const value as initializer. The declared type alone decides on const: this 7 gives a plain
    // int, while a plain 7 in a variable declared const gives "const int".
    V constSeven(7);
    constSeven.GetInterpreterTypeRef().SetConst(true);
    // The text form shows the conversion: 2.75 loses its fraction and reads "2", the int 4 becomes
    // "4.000000" as a double, the text "42" is parsed to a number, and a value without a type
    // gives 0.
    const std::vector<Case> cases = {
        {T(TYPE_STRING), V(3), "string", "3"},
        {T(TYPE_INT), V(2.75), "int", "2"},
        {T(TYPE_DOUBLE), V(4), "double", "4.000000"},
        {T(TYPE_INT), V(std::string("42")), "int", "42"},
        {T(TYPE_INT, 0, false, "", true), V(7), "const int", "7"},
        {T(TYPE_INT), constSeven, "int", "7"},
        {T(TYPE_INT), V(), "int", "0"},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Each case needs a name of its own, v0, v1 and so on, because they all declare into the
        // same item, where a second use of a name is an error.
        const std::string name = "v" + std::to_string(index++);
        Run(Make(name, c.type, Constant(c.initial)));
        const V* value = Find(name);
        ASSERT_NE(nullptr, value) << name;
        EXPECT_EQ(c.typeText, value->GetTypeString()) << name;
        EXPECT_EQ(c.valueText, value->GetString()) << name;
    }
}

TEST_F(kelVariableDeclarationNodeTest, DeclarationWithoutInitializerHoldsTheInitialValue)
{
    Run(Make("s", T(TYPE_STRING)));
    Run(Make("p", T(TYPE_INT, 1)));
    EXPECT_EQ("", Find("s")->GetString());
    EXPECT_EQ("int*", Find("p")->GetTypeString());
    // A pointer declared without an initializer points to nothing, so following it gives null.
    EXPECT_EQ(nullptr, Find("p")->GetDereference());
}

// The variable and the statement's value are both a new value of the declared
// type, whatever the statement's value held before, and the two are apart; also
// when the declaration runs again in a new item.
TEST_F(kelVariableDeclarationNodeTest, DeclarationWithoutInitializerLeavesANewValueOfTheTypeInBoth)
{
    struct Case
    {
        T type;
        std::string typeText;
        std::string valueText;
    };
    // A char starts as the character with code 0, and its text is one character long. It is built
    // with std::string(1, '\0') because a string made from the literal "\0" would end at that
    // character and be empty.
    const std::vector<Case> cases = {
        {T(TYPE_INT), "int", "0"},
        {T(TYPE_DOUBLE, 0, false, "", true), "const double", "0.000000"},
        {T(TYPE_CHAR), "char", std::string(1, '\0')},
        {T(TYPE_BOOL), "bool", "false"},
        {T(TYPE_STRING, 0, false, "", true), "const string", ""},
        {T(TYPE_INT, 2), "int**", "0"},
    };
    // Lives in the outer item, so it survives the blocks pushed below. It is the target through
    // which a wrong write would show: it must still be 1 after each run.
    V* held = Add("held", V(1));
    int index = 0;
    for (const Case& c : cases) {
        const std::string name = "v" + std::to_string(index++);
        Decl* declaration = Make(name, c.type);
        m_Nodes.emplace_back(declaration);
        // Each kind of earlier value comes twice, so the same declaration node meets it both in
        // the first round and after it has already run with all three.
        for (const int before : {0, 1, 2, 0, 1, 2}) {
            // A fresh item for each run. In the same item the second run would fail, because the
            // name would already be taken.
            env.PushCallStackItem("block", false);
            // A text, a reference or a number.
            result = before == 2 ? V(7) : V(std::string("stale"));
            // Makes result a reference to held. If the declaration assigned its new value instead
            // of replacing result, the value would pass through the reference into held.
            if (before == 1)
                result.SetRef(held, held->GetInterpreterType());
            ASSERT_TRUE(declaration->Execute(EXECUTE_VALUE, result, env)) << name;
            V* value = Find(name);
            ASSERT_NE(nullptr, value) << name;
            for (const V* seen : {static_cast<const V*>(value), static_cast<const V*>(&result)}) {
                EXPECT_EQ(c.typeText, seen->GetTypeString()) << name;
                EXPECT_EQ(c.valueText, seen->GetString()) << name;
                EXPECT_FALSE(seen->IsReference()) << name;
            }
            EXPECT_NE(value, &result);
            EXPECT_EQ(1, held->GetInt()) << name;
            env.PopCallStackItem();
        }
    }
}

// A declaration that runs again in a new block item on the same stack, as a
// function's body does at every call, gives the same variable and statement value
// as the first time, whatever the statement's value held before; a variable read
// by the initializer that holds a double between runs that hold ints is converted.
TEST_F(kelVariableDeclarationNodeTest, DeclarationsRunAgainGiveWhatTheirInitializersGive)
{
    typedef std::function<kelInterpreterNode*()> Maker;
    auto var = [](const char* name) { return new kelVariableNode(name); };
    // The node gets its direction from a separate call, so one helper covers both shifts; true
    // shifts left.
    auto shift = [](bool left, kelInterpreterNode* value, kelInterpreterNode* places) {
        kelShiftOperatorNode* node = new kelShiftOperatorNode(value, places);
        node->SetLeftShift(left);
        return node;
    };
    V constFive(5);
    constFive.GetInterpreterTypeRef().SetConst(true);
    // The smallest int, -2147483648. It is written as a subtraction because 2147483648 does not
    // fit an int, so the literal with a minus sign would have a wider type.
    Add("x", V(-2147483647 - 1));
    Add("y", V(-1));
    Add("k", constFive);
    V* h = Add("h", V(3));
    V* held = Add("held", V(1));
    struct Case
    {
        const char* what;
        T type;
        Maker initializer;
        std::string typeText;
        std::vector<std::string> valueTexts;  // while h holds 3, and 2.5 if they differ
    };
    const T constInt(TYPE_INT, 0, false, "", true);
    // Results outside the int range wrap by 2^32: -2147483648 + -1 = -2147483649 becomes
    // 2147483647, and both -2147483648 * -1 and -2147483648 / -1 give -2147483648 again. Division
    // cuts toward zero: -2147483648 / 3 is -715827882 with the remainder -2. Shift counts use
    // their low five bits: 33 acts as 1, so 5 << 33 is 10, and -1 acts as 31, so the smallest int
    // shifted right leaves -1.
    const std::vector<Case> cases = {
        {"x + y wraps", kInt, [=] { return new kelAddOperatorNode(var("x"), var("y")); }, "int", {"2147483647"}},
        {"x - y", kInt, [=] { return new kelSubOperatorNode(var("x"), var("y")); }, "int", {"-2147483647"}},
        {"x * y wraps", kInt, [=] { return new kelMultOperatorNode(var("x"), var("y")); }, "int", {"-2147483648"}},
        {"x / y wraps", kInt, [=] { return new kelDivOperatorNode(var("x"), var("y")); }, "int", {"-2147483648"}},
        {"x % y", kInt, [=] { return new kelModOperatorNode(var("x"), var("y")); }, "int", {"0"}},
        {"x / 3 toward zero", kInt, [=] { return new kelDivOperatorNode(var("x"), Constant(V(3))); }, "int",
         {"-715827882"}},
        {"x % 3 takes the sign", kInt, [=] { return new kelModOperatorNode(var("x"), Constant(V(3))); }, "int",
         {"-2"}},
        {"k << 33", kInt, [=] { return shift(true, var("k"), Constant(V(33))); }, "int", {"10"}},
        {"x >> y keeps the sign", kInt, [=] { return shift(false, var("x"), var("y")); }, "int", {"-1"}},
        {"k & 6", kInt, [=] { return new kelBinAndOperatorNode(var("k"), Constant(V(6))); }, "int", {"4"}},
        {"7 | k", kInt, [=] { return new kelBinOrOperatorNode(Constant(V(7)), var("k")); }, "int", {"7"}},
        {"const k gives a plain int", kInt, [=] { return var("k"); }, "int", {"5"}},
        {"a literal", kInt, [] { return Constant(V(9)); }, "int", {"9"}},
        {"declared const", constInt, [=] { return new kelMultOperatorNode(var("k"), var("y")); }, "const int",
         {"-5"}},
        {"h * 2", kInt, [=] { return new kelMultOperatorNode(var("h"), Constant(V(2))); }, "int", {"6", "5"}},
        {"h alone", kInt, [=] { return var("h"); }, "int", {"3", "2"}},
    };
    for (const Case& c : cases) {
        DeclPtr declaration(Make("v", c.type, c.initializer()));
        result = V();
        // Runs 0 to 2 see h as an int, run 3 sees it as a double, and run 4 is back to an int, so
        // nothing may stay behind from the type met before. Run 5 starts with a text in result and
        // run 6 with a reference.
        for (int run = 0; run < 7; ++run) {
            const bool half = run == 3;
            *h = half ? V(2.5) : V(3);
            if (run == 5)
                result = V(std::string("stale"));
            if (run == 6)
                result.SetRef(held, held->GetInterpreterType());
            env.PushCallStackItem("block", false);
            ASSERT_TRUE(declaration->Execute(EXECUTE_VALUE, result, env)) << c.what;
            // The second text counts only in the run where h is 2.5, and only for cases that have
            // one. For h * 2 it is "5": the product 2.5 * 2 = 5.0 is formed first and then
            // converted. Converting h first would give 2 * 2 = 4.
            const std::string& expected = c.valueTexts[half && c.valueTexts.size() > 1 ? 1 : 0];
            const V* value = Find("v");
            ASSERT_NE(nullptr, value) << c.what;
            for (const V* seen : {value, static_cast<const V*>(&result)}) {
                EXPECT_EQ(c.typeText, seen->GetTypeString()) << c.what << " run " << run;
                EXPECT_EQ(expected, seen->GetString()) << c.what << " run " << run;
                EXPECT_FALSE(seen->IsReference()) << c.what;
            }
            EXPECT_EQ(1, held->GetInt()) << c.what;
            env.PopCallStackItem();
        }
    }
}

// The same for further declarators, which see the earlier ones, and for a zero
// divisor, which raises its error every time without making the variable.
TEST_F(kelVariableDeclarationNodeTest, DeclarationsRunAgainKeepTheirChainAndErrors)
{
    // Both operands live in the outer item, so they are still there when each block with a, b and
    // the failed q is popped.
    Add("x", V(6));
    Add("zero", V(0));
    // With x = 6 this gives a = 7, and the next declarator doubles that to b = 14. The statement's
    // value stays 7, that of the first declarator.
    DeclPtr chain(Make("a", kInt, new kelAddOperatorNode(new kelVariableNode("x"), Constant(V(1)))));
    chain->SetNextDeclaration(Make("b", kInt, new kelMultOperatorNode(new kelVariableNode("a"), Constant(V(2)))));
    DeclPtr division(Make("q", kInt, new kelDivOperatorNode(new kelVariableNode("x"), new kelVariableNode("zero"))));
    for (int run = 0; run < 3; ++run) {
        env.PushCallStackItem("block", false);
        ASSERT_TRUE(chain->Execute(EXECUTE_VALUE, result, env));
        EXPECT_EQ(7, Find("a")->GetInt()) << run;
        EXPECT_EQ(14, Find("b")->GetInt()) << run;
        EXPECT_EQ(7, result.GetInt()) << run;
        // Runs in the block that already holds a and b. The divisor is found to be zero while the
        // initializer is evaluated, before q is made, so the name q stays free and the next round
        // meets the same error and not RTE_VARIABLE_EXISTS.
        EXPECT_THROW(division->Execute(EXECUTE_VALUE, result, env), kelRuntimeException) << run;
        EXPECT_EQ(RTE_DIVISION_BY_ZERO, env.GetLastErrorCode()) << run;
        EXPECT_EQ(nullptr, Find("q")) << run;
        env.PopCallStackItem();
    }
}

TEST_F(kelVariableDeclarationNodeTest, AReferenceLeftInTheResultIsNotWrittenThrough)
{
    V* x = Add("x", V(5));
    // Leaves result as a reference to x, as an earlier statement could. The declaration of y has
    // to replace result as a whole; an assignment through it would turn x from 5 into 9.
    result.SetRef(x, x->GetInterpreterType());
    Run(Make("y", kInt, Constant(V(9))));
    EXPECT_EQ(5, x->GetInt());
    EXPECT_EQ(9, Find("y")->GetInt());
}

TEST_F(kelVariableDeclarationNodeTest, TheVariableAndTheResultShareAnObjectItem)
{
    Run(MakeArray("a", kInt, 2));
    ASSERT_NE(nullptr, result.GetObjectCallStackItem());
    // The item pointers are compared, not the contents: the variable and the statement's value are
    // two values with one item of elements between them, so a change to an element is seen through
    // both.
    EXPECT_EQ(Find("a")->GetObjectCallStackItem()->GetPtr(), result.GetObjectCallStackItem()->GetPtr());
}

// --- references ----------------------------------------------------------------------

TEST_F(kelVariableDeclarationNodeTest, ReferenceBindsToTheVariableItNames)
{
    V* x = Add("x", V(1));
    Run(Make("r", kIntRef, new kelVariableNode("x")));
    V* r = Find("r");
    // Assigning to a reference value writes to its target, so after r = 8 it is x that holds 8.
    // This is why the address is compared first: it shows that r is bound to x and not to a copy.
    ASSERT_TRUE(r->IsReference());
    EXPECT_EQ(x, r->GetAddress());
    *r = V(8);
    EXPECT_EQ(8, x->GetInt());
}

TEST_F(kelVariableDeclarationNodeTest, ReferenceToAReferenceBindsToItsTargetAndLeavesAPlainValue)
{
    // int x = 1; int& y = x; int& z = y;
    V* x = Add("x", V(1));
    Run(Make("y", kIntRef, new kelVariableNode("x")));
    Run(Make("z", kIntRef, new kelVariableNode("y")));
    // z is bound to x itself and not to y, so no chain of references arises and z does not depend
    // on y.
    EXPECT_EQ(x, Find("z")->GetAddress());
    // The statement's value is a copy of x, not a reference through which the next
    // statement's value would be written into x.
    EXPECT_FALSE(result.IsReference());
    result = V(5);
    EXPECT_EQ(1, x->GetInt());
    *Find("z") = V(7);
    EXPECT_EQ(7, x->GetInt());
}

TEST_F(kelVariableDeclarationNodeTest, AReferenceWhoseTargetDiedIsRefusedWhenUsed)
{
    // int& y = a[0]; int& z = y; after a's elements are gone.
    V* array = Add("a", V(T(TYPE_ARRAY)));
    (*array->GetObjectCallStackItem())->AddNewVariable("0", kelHandle<V>(new V(3)));
    // Binds y to the element named "0" inside the array's item. The next statement gives the array
    // a new value with a new item, so the old item and its element go away and y is left without a
    // target.
    Run(Make("y", kIntRef, new kelArrayElementNode(new kelVariableNode("a"), Constant(V(0)), "]")));
    *array = V(T(TYPE_ARRAY));
    EXPECT_TRUE(Find("y")->IsDanglingReference());
    // The error arises while the initializer y is read, so its message names y, the reference that
    // lost its target, and not z, the one being declared.
    EXPECT_EQ(RTE_DANGLING_REFERENCE, ErrorOf(Make("z", kIntRef, new kelVariableNode("y"))));
    EXPECT_EQ("reference y refers to a value that no longer exists", env.GetLastErrorMsg());
}

TEST_F(kelVariableDeclarationNodeTest, ReferenceWithoutAStoredNonConstValueIsRefused)
{
    V constant(3);
    constant.GetInterpreterTypeRef().SetConst(true);
    Add("c", constant);
    Add("x", V(1));
    struct Case
    {
        const char* what;
        std::function<kelInterpreterNode*()> initializer;
    };
    // None of the four offers a stored value that may be changed: nothing at all, a literal, the
    // sum x + 1 that has no place of its own, and a const variable. They all end in the same error
    // and message.
    const std::vector<Case> cases = {
        {"no initializer", [] { return nullptr; }},
        {"a constant", [] { return Constant(V(5)); }},
        {"a computed value", [] { return new kelAddOperatorNode(new kelVariableNode("x"), Constant(V(1))); }},
        {"a const variable", [] { return new kelVariableNode("c"); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RTE_LVALUE_REQUIRED, ErrorOf(Make("r", kIntRef, c.initializer()))) << c.what;
        EXPECT_EQ("require l-value for parameter r", env.GetLastErrorMsg()) << c.what;
        // No half-made reference stays behind, which also lets all the cases use the name r in one
        // item.
        EXPECT_EQ(nullptr, Find("r")) << c.what;
    }
}

// --- errors --------------------------------------------------------------------------

TEST_F(kelVariableDeclarationNodeTest, RaisesTheErrorsOfFailedDeclarations)
{
    EXPECT_EQ(RTE_EXPRESSION_BEFORE_DECLARATION, ErrorOf(Make("n", kInt, YieldNothing())));
    EXPECT_EQ("error in expression before var-declaration n", env.GetLastErrorMsg());
    EXPECT_EQ(nullptr, Find("n"));

    // An array does not assign to an int... nor an int to an object.
    EXPECT_EQ(RTE_CAN_NOT_CAST, ErrorOf(Make("o", kClassA, Constant(V(1)))));
    EXPECT_EQ("can not cast", env.GetLastErrorMsg());
}

TEST_F(kelVariableDeclarationNodeTest, DeclaringANameTwiceInOneItemFails)
{
    Run(Make("a", kInt, Constant(V(1))));
    EXPECT_EQ(RTE_VARIABLE_EXISTS, ErrorOf(Make("a", kInt, Constant(V(2)))));
    EXPECT_EQ("variable a already exists or error in constructor", env.GetLastErrorMsg());
    EXPECT_EQ(1, Find("a")->GetInt());

    // The same name in a new item is a new variable.
    env.PushCallStackItem("block", false);
    // Find looks into the topmost item first and so gives the new a, 3. The outer a is hidden and
    // not replaced.
    EXPECT_EQ(0, ErrorOf(Make("a", kInt, Constant(V(3)))));
    EXPECT_EQ(3, Find("a")->GetInt());
}

// The same for declarations whose initializer runs, in a frame that took the
// variable back or not, and for a chained declarator after them.
TEST_F(kelVariableDeclarationNodeTest, ANameDeclaredTwiceFailsWhateverTheInitializerIs)
{
    const T kString(TYPE_STRING);
    struct Case
    {
        const char* what;
        T type;
        V value;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"an int", kInt, V(2), "2"},
        {"a converted double", kInt, V(2.75), "2"},
        {"a string", kString, V(std::string("s")), "s"},
    };
    for (const Case& c : cases) {
        DeclPtr first(Make("a", c.type, Yield(c.value)));
        DeclPtr again(Make("a", c.type, Yield(c.value)));
        // The failure comes in the second declarator, after b has been made. What a chain declared
        // before its error stays in the item, which is why b is expected to be 1 at the end of
        // each run.
        DeclPtr chained(Make("b", kInt, Constant(V(1))));
        chained->SetNextDeclaration(Make("a", c.type, Yield(c.value)));
        for (int run = 0; run < 3; ++run) {
            env.PushCallStackItem("block", false);
            ASSERT_TRUE(first->Execute(EXECUTE_VALUE, result, env)) << c.what;
            // Checked before the failing declarations run, because they are given the same result
            // and may change it.
            EXPECT_EQ(c.text, result.GetString()) << c.what;
            for (Decl* failing : {again.get(), chained.get()}) {
                EXPECT_THROW(failing->Execute(EXECUTE_VALUE, result, env), kelRuntimeException) << c.what;
                EXPECT_EQ(RTE_VARIABLE_EXISTS, env.GetLastErrorCode()) << c.what;
                EXPECT_EQ("variable a already exists or error in constructor", env.GetLastErrorMsg()) << c.what;
            }
            // The second declaration ran its initializer but must leave the first variable with
            // its own value.
            EXPECT_EQ(c.text, Find("a")->GetString()) << c.what << " run " << run;
            EXPECT_EQ(1, Find("b")->GetInt()) << c.what;
            env.PopCallStackItem();
        }
    }
}

// Items pushed again take back the variables they kept for their names: a
// declaration run again in one still makes its variable, in its place, and a name
// declared twice still fails, also where the item is shared or was pushed by handle.
TEST_F(kelVariableDeclarationNodeTest, DeclarationsRunAgainInAnItemRefuseANameTwice)
{
    Add("x", V(4));
    DeclPtr t(Make("t", kInt, new kelVariableNode("x")));
    DeclPtr u(Make("u", kInt, new kelMultOperatorNode(new kelVariableNode("t"), Constant(V(3)))));
    DeclPtr p(Make("p", T(TYPE_INT, 1)));
    DeclPtr tAgain(Make("t", kInt, Constant(V(1))));
    DeclPtr uAgain(Make("u", kInt));
    // The ways an item gets onto the stack: made by the environment from a name, the same with a
    // second handle held on it, or made here and passed in as a handle.
    enum Top { FRAME, SHARED_FRAME, PUSHED_BY_HANDLE };
    // A plain frame comes after another plain frame, after a shared one and after one pushed by
    // handle, so what each kind leaves behind is met by the next plain run.
    for (const Top top : {FRAME, FRAME, SHARED_FRAME, FRAME, PUSHED_BY_HANDLE, FRAME}) {
        // t and t again, then t, u and u again, each in an item of its own.
        for (const bool withU : {false, true}) {
            if (top == PUSHED_BY_HANDLE)
                env.PushCallStackItem(kelHandle<kelCallStackItem>(new kelCallStackItem("object")));
            else
                env.PushCallStackItem("block", false);
            // The handle lives until the end of the loop body, after the pop, so a shared item is
            // still in use when it leaves the stack. In the other cases the handle is empty.
            const kelHandle<kelCallStackItem> share =
                top == SHARED_FRAME ? env.GetActCallStackItem() : kelHandle<kelCallStackItem>();
            ASSERT_TRUE(t->Execute(EXECUTE_VALUE, result, env)) << top;
            if (withU) {
                // t takes 4 from x, so u becomes 4 * 3 = 12. The pointer p has no initializer and
                // its text is "0".
                ASSERT_TRUE(u->Execute(EXECUTE_VALUE, result, env)) << top;
                ASSERT_TRUE(p->Execute(EXECUTE_VALUE, result, env)) << top;
                EXPECT_EQ("int*", result.GetTypeString()) << top;
            }
            Decl* again = withU ? uAgain.get() : tAgain.get();
            EXPECT_THROW(again->Execute(EXECUTE_VALUE, result, env), kelRuntimeException) << top;
            EXPECT_EQ(RTE_VARIABLE_EXISTS, env.GetLastErrorCode()) << top;
            EXPECT_EQ("variable " + again->GetName() + " already exists or error in constructor",
                      env.GetLastErrorMsg())
                << top;
            // The whole list is compared, in the order of declaration. This shows that a refused
            // name adds no second entry and that a block with only t does not show the u and p of
            // the block before it.
            std::vector<std::string> variables;
            for (const kelInterpreterVariable& variable : env.GetCallStack().back()->GetVariables())
                variables.push_back(variable.GetName() + "=" + variable.GetValuePtr()->GetString());
            const std::vector<std::string> expected =
                withU ? std::vector<std::string>{"t=4", "u=12", "p=0"} : std::vector<std::string>{"t=4"};
            EXPECT_EQ(expected, variables) << top;
            env.PopCallStackItem();
        }
    }
}

TEST_F(kelVariableDeclarationNodeTest, DeclaringOnAnEmptyCallStackFailsWithoutCrashing)
{
    env.PopCallStackItem();
    // With no item to hold the variable, adding it fails, and this is reported with the same code
    // as a name that is already taken.
    EXPECT_EQ(RTE_VARIABLE_EXISTS, ErrorOf(Make("a", kInt)));
}

TEST_F(kelVariableDeclarationNodeTest, LValueModesAreRefused)
{
    int executions = 0;
    // The two l-value modes are refused in different ways: the optional one returns false and
    // leaves no error, while EXECUTE_LVALUE raises RTE_CONST_NO_LVALUE. Both happen before the
    // initializer runs, so executions stays 0 and no variable is made.
    EXPECT_FALSE(Run(Make("a", kInt, Yield(V(1), &executions)), EXECUTE_LVALUE_IF_POSSIBLE));
    EXPECT_EQ(0, env.GetLastErrorCode());
    EXPECT_THROW(Run(Make("b", kInt, Yield(V(1), &executions)), EXECUTE_LVALUE), kelRuntimeException);
    EXPECT_EQ(RTE_CONST_NO_LVALUE, env.GetLastErrorCode());
    EXPECT_EQ(0, executions);
    EXPECT_EQ(nullptr, Find("a"));
    EXPECT_EQ(nullptr, Find("b"));
}

// --- arrays --------------------------------------------------------------------------

TEST_F(kelVariableDeclarationNodeTest, ArrayHoldsNumberedElementsOfTheElementType)
{
    Run(MakeArray("a", kInt, 3));
    EXPECT_TRUE(Find("a")->IsArray());
    EXPECT_EQ((std::vector<std::string>{"0:int", "1:int", "2:int"}), Elements("a"));
}

TEST_F(kelVariableDeclarationNodeTest, ArrayWithAnArrayInitializerSharesItAndAddsWhatItLacks)
{
    // int b[2]; then int a[4] = b, which a host can build: a shares b's item, which
    // gets the elements "2" and "3" after its own two.
    Run(MakeArray("b", kInt, 2));
    // A reference to the item that b's value holds. It stays valid below because b is not
    // replaced.
    kelCallStackItem& elements = **Find("b")->GetObjectCallStackItem();
    // Gives element 1 a value that is not the initial one, so the text below tells elements that
    // were kept from elements that were made anew.
    ASSERT_TRUE(elements.AssignArrayElement(1, V(5)));
    Run(Make("a", kInt, new kelVariableNode("b"), 4));
    EXPECT_EQ(Find("a")->GetObjectCallStackItem()->GetPtr(), &elements);
    EXPECT_EQ(elements.GetInfoString(), "Array: 0{int}=0; 1{int}=5; 2{int}=0; 3{int}=0");
    EXPECT_EQ((std::vector<std::string>{"0:int", "1:int", "2:int", "3:int"}), Elements("b"));
}

TEST_F(kelVariableDeclarationNodeTest, ArrayOfPointersHasAnItemWithPointerElements)
{
    Run(MakeArray("p", T(TYPE_INT, 1), 2));
    EXPECT_TRUE(Find("p")->IsArray());
    EXPECT_EQ((std::vector<std::string>{"0:int*", "1:int*"}), Elements("p"));
}

TEST_F(kelVariableDeclarationNodeTest, RunTimeSizeIsComputedOnceAndKept)
{
    V* n = Add("n", V(2));
    int executions = 0;
    // The -2 makes the declaration execute the size expression, which reads n at that moment. The
    // node then stores the 2 in place of the -2, so later runs use the stored size and leave the
    // expression alone.
    Decl* declaration = MakeArray("a", kInt, -2,
                                  (new FakeNode([](int, V& result, kelInterpreterEnvironment& env) {
                                      result = *env.FindValueForVariable("n");
                                      return true;
                                  }))->Counting(&executions));
    Run(declaration);
    EXPECT_EQ(2u, Elements("a").size());
    EXPECT_EQ(2, declaration->GetArraySize());

    *n = V(5);
    env.PushCallStackItem("block", false);
    // Calls Execute directly because m_Nodes already owns this declaration. Although n is 5 by
    // now, the new array again gets 2 elements.
    declaration->Execute(EXECUTE_VALUE, result, env);
    EXPECT_EQ(2u, Elements("a").size());
    EXPECT_EQ(1, executions);
}

TEST_F(kelVariableDeclarationNodeTest, ArraySizesWithoutElementsOrBeyondTheBound)
{
    struct Case
    {
        const char* what;
        int fixedSize;
        std::function<kelInterpreterNode*()> sizeExpression;
        int error;
        int keptSize;
    };
    // keptSize is what the node holds after the run. A fixed size stays as given, even -5. A
    // run-time size that is missing, empty or negative is stored as 0. When the size is refused
    // nothing is stored, so the -2 remains.
    const std::vector<Case> cases = {
        {"fixed size 0", 0, [] { return nullptr; }, 0, 0},
        {"fixed negative size", -5, [] { return nullptr; }, 0, -5},
        {"run-time size without expression", -2, [] { return nullptr; }, 0, 0},
        {"run-time size yielding nothing", -2, [] { return YieldNothing(); }, 0, 0},
        {"negative run-time size", -2, [] { return Constant(V(-7)); }, 0, 0},
        {"largest run-time size", -2, [] { return Constant(V(10000001)); }, RTE_BAD_ARRAY_INDEX, -2},
        {"large fixed size", 20000000, [] { return nullptr; }, RTE_BAD_ARRAY_INDEX, 20000000},
    };
    for (const Case& c : cases) {
        // Each case declares a in an item of its own. The items stay on the stack, and Find gives
        // the newest a.
        env.PushCallStackItem("block", false);
        Decl* declaration = MakeArray("a", kInt, c.fixedSize, c.sizeExpression());
        EXPECT_EQ(c.error, ErrorOf(declaration)) << c.what;
        EXPECT_EQ(c.keptSize, declaration->GetArraySize()) << c.what;
        // Unlike a failed initializer, a refused size leaves the variable behind: a exists as an
        // array, but without elements.
        ASSERT_NE(nullptr, Find("a")) << c.what;
        EXPECT_TRUE(Find("a")->IsArray()) << c.what;
        EXPECT_TRUE(Elements("a").empty()) << c.what;
    }
}

TEST_F(kelVariableDeclarationNodeTest, LivingArraysShareOneElementBudget)
{
    // Puts the budget back when the test ends, also when a failed ASSERT leaves it early. The
    // budget is a static value that all arrays of the program share, so a small limit left in
    // place would affect later tests.
    struct Budget
    {
        std::size_t saved = kelCallStackItem::GetArrayElementBudget();
        ~Budget() { kelCallStackItem::SetArrayElementBudget(saved); }
    } budget;
    // Allows 5 elements more than are reserved now, so the counts below do not depend on arrays
    // that are already alive.
    kelCallStackItem::SetArrayElementBudget(kelCallStackItem::GetReservedArrayElements() + 5);
    env.PushCallStackItem("block", false);
    EXPECT_EQ(0, ErrorOf(MakeArray("a", kInt, 3)));
    // After a took 3 of the 5, only 2 are left and b cannot have its 3. The refused array must
    // reserve nothing, since c then needs exactly those 2.
    EXPECT_EQ(RTE_BAD_ARRAY_INDEX, ErrorOf(MakeArray("b", kInt, 3)));
    EXPECT_TRUE(Elements("b").empty());
    EXPECT_EQ(0, ErrorOf(MakeArray("c", kInt, 2)));
    // The elements of arrays that have died are given back.
    env.PopCallStackItem();
    env.PushCallStackItem("block", false);
    // Needs the whole allowance of 5. The popped block gave back its elements, but result still
    // shares the item of c, so these 2 have to be let go as well before the new ones are counted:
    // 2 + 5 would be too many.
    EXPECT_EQ(0, ErrorOf(MakeArray("b", kInt, 5)));
    EXPECT_EQ(5u, Elements("b").size());
    env.PopCallStackItem();
}

// --- a long statement ----------------------------------------------------------------

TEST_F(kelVariableDeclarationNodeTest, VeryLongChainRunsAndIsFreedWithoutDeepRecursion)
{
    // One nested call for each declarator would need 100000 stack frames at once. Running,
    // checking, writing and freeing the chain therefore have to go along it in a loop.
    const int count = 100000;
    Decl* first = Make("v0", kInt);
    Decl* last = first;
    for (int index = 1; index < count; ++index) {
        // Only the last declarator has an initializer. The 7 thus shows that the run reached the
        // end, and the member check has to walk the whole chain before it can answer false.
        Decl* next = Make("v" + std::to_string(index), kInt, index + 1 == count ? Constant(V(7)) : nullptr);
        // Each declarator is handed to the one before it, so the first owns the whole chain and is
        // the only one given to Run. Keeping the last one at hand avoids walking the chain for
        // each new link.
        last->SetNextDeclaration(next);
        last = next;
    }
    EXPECT_TRUE(Run(first));
    EXPECT_EQ(7, Find("v" + std::to_string(count - 1))->GetInt());
    EXPECT_FALSE(first->IsValidMemberDeclaration());
    std::string text;
    EXPECT_TRUE(first->GenerateCppCode(text));
    // Frees the chain inside the test, so the destruction belongs to what is tested here and does
    // not wait for the end of the fixture.
    m_Nodes.clear();
}

// --- C++ text, dump and queries ------------------------------------------------------

TEST_F(kelVariableDeclarationNodeTest, GeneratesTheCppTextOfTheStatement)
{
    struct Case
    {
        const char* what;
        std::function<Decl*()> make;
        // Selects the overload: true calls the form that writes the type before the name, false
        // passes false to the form that can leave it out.
        bool withType;
        bool ok;
        std::string text;
    };
    // The type is written once for the whole statement, as in "int a = 1,b". A declarator without
    // text makes the call return false and keeps only part of the statement: when c fails in the
    // chain a, b, c, the text is "int a", without b.
    const std::vector<Case> cases = {
        {"array without brackets", [] { return MakeArray("a", kInt, 3); }, true, true, "int a"},
        {"chained declarators",
         [] {
             Decl* a = Make("a", kInt, Constant(V(1)));
             a->SetNextDeclaration(Make("b", kInt));
             return a;
         },
         true, true, "int a = 1,b"},
        {"const reference parameter", [] { return Make("s", T(TYPE_STRING, 0, true, "", true)); }, true, true,
         "const string & s"},
        {"pointer without type", [] { return Make("p", T(TYPE_INT, 1)); }, false, true, "p"},
        {"initializer without text", [] { return Make("a", kInt, YieldNothing()); }, true, false, "int a"},
        {"later declarator without text",
         [] {
             Decl* a = Make("a", kInt);
             a->SetNextDeclaration(Make("b", kInt));
             a->GetNextDeclaration()->SetNextDeclaration(Make("c", kInt, YieldNothing()));
             return a;
         },
         true, false, "int a"},
    };
    for (const Case& c : cases) {
        DeclPtr declaration(c.make());
        // The text starts with a bracket that must survive, which shows that the generator appends
        // to the string and does not clear it, also when it fails.
        std::string text = "[";
        const bool ok = c.withType ? declaration->GenerateCppCode(text) : declaration->GenerateCppCode(false, text);
        EXPECT_EQ(c.ok, ok) << c.what;
        EXPECT_EQ("[" + c.text, text) << c.what;
    }
}

TEST_F(kelVariableDeclarationNodeTest, DumpsTheDeclarationItsInitializerAndTheChain)
{
    DeclPtr a(Make("a", kInt, Constant(V(1))));
    a->SetNextDeclaration(MakeArray("b", T(TYPE_STRING), 4));
    a->GetNextDeclaration()->SetNextDeclaration(MakeArray("c", kInt, -2));
    std::ostringstream out;
    // The initializer and the next declarator are each written two spaces deeper than the
    // declaration they belong to, so the chain a, b, c moves to the right step by step. The fixed
    // size 4 appears in brackets, while the -2 of c has none.
    EXPECT_TRUE(a->Dump(out, "  "));
    EXPECT_EQ("  Node=VariableDeclarationNode int a = \n"
              "    Node=ConstantNode 1\n"
              "    Node=VariableDeclarationNode string b[4]\n"
              "      Node=VariableDeclarationNode int c\n",
              out.str());
}

TEST_F(kelVariableDeclarationNodeTest, MemberDeclarationsMustNotHaveInitializers)
{
    DeclPtr plain(Make("a", kInt));
    plain->SetNextDeclaration(Make("b", kInt));
    DeclPtr first(Make("a", kInt, Constant(V(1))));
    DeclPtr chained(Make("a", kInt));
    chained->SetNextDeclaration(Make("b", kInt, Constant(V(1))));
    EXPECT_TRUE(plain->IsValidMemberDeclaration());
    EXPECT_FALSE(first->IsValidMemberDeclaration());
    // A single initializer in the chain is enough to refuse the whole declaration, although its
    // first declarator has none.
    EXPECT_FALSE(chained->IsValidMemberDeclaration());
}

TEST_F(kelVariableDeclarationNodeTest, AnswersItsQueries)
{
    DeclPtr declaration(Make("s", T(TYPE_STRING, 0, true, "", true), nullptr, -1, nullptr, nullptr, {"int", "A"}));
    declaration->SetClassScope(SCOPE_PROTECTED);
    EXPECT_EQ("VariableDeclarationNode", declaration->GetClassName());
    EXPECT_EQ("name=s", declaration->GetInfo());
    EXPECT_TRUE(declaration->NeedStackItem());
    EXPECT_TRUE(declaration->IsReference());
    EXPECT_TRUE(declaration->IsConst());
    // The mangled type name joins a mark for const, the base type and the reference sign.
    EXPECT_EQ("C$string&", declaration->GetManglingTypeName());
    EXPECT_EQ(-1, declaration->GetArraySize());
    EXPECT_EQ(SCOPE_PROTECTED, declaration->GetClassScope());
    EXPECT_EQ((std::list<std::string>{"int", "A"}), declaration->GetAllTemplateTypes());

    Decl copy(*declaration);
    EXPECT_EQ("s", copy.GetName());
    EXPECT_EQ(SCOPE_PROTECTED, copy.GetClassScope());
    EXPECT_EQ(declaration->GetAllTemplateTypes(), copy.GetAllTemplateTypes());
    EXPECT_EQ(nullptr, copy.GetNextDeclaration());
}

// --- class objects -------------------------------------------------------------------

// Registers the class `name` with the int members `members`; the class node lives as
// long as the test's fixture.
class kelVariableDeclarationNodeObjectTest : public kelVariableDeclarationNodeTest
{
protected:
    // Takes ownership of the class node and executes it, which makes the class known to the
    // environment. The value goes into a local variable so that the fixture's result is left as it
    // was.
    void Register(kelInterpreterNode* declaration)
    {
        m_Classes.emplace_back(declaration);
        V ignored;
        declaration->Execute(EXECUTE_VALUE, ignored, env);
    }

    // A class with the given members and, when `constructorBody` is given, a
    // constructor without parameters running it.
    kelClassDeclarationNode* MakeClass(const std::string& name, std::list<kelInterpreterNode*> members,
                                       kelInterpreterNode* constructorBody = nullptr)
    {
        NodeList memberList;
        for (kelInterpreterNode* member : members)
            memberList.push_back(kelHandle<kelInterpreterNode>(member));
        NodeList constructors;
        if (constructorBody)
            constructors.push_back(kelHandle<kelInterpreterNode>(new kelInterpreterFunctionDeclarationNode(
                name + "#" + name, false, false, T(TYPE_VOID), kelFunctionDeclarationNode::ArgumentList(),
                constructorBody, NodeList())));
        return new kelClassDeclarationNode(
            name, new kelClassBlockNode(NodeList(), memberList, constructors, kelHandle<kelInterpreterNode>()),
            std::list<std::string>());
    }

    // class A { int x; A() { x = 5; } };
    void RegisterClassSettingX()
    {
        // An int member without an initializer starts at 0, so an x of 5 proves that this
        // constructor really ran.
        Register(MakeClass("A", {Make("x", kInt)},
                           new kelAssignOperatorNode(new kelVariableNode("x"), Constant(V(5)))));
    }

    // A stand-in for the constructor call: records the object item it runs on.
    FakeNode* Constructor(int* executions)
    {
        return (new FakeNode([this](int, V&, kelInterpreterEnvironment& env) {
                   // During the constructor call the object's own item is the topmost one. Its
                   // name is copied and its creator's address noted here, because the test looks
                   // at them only after the call is over.
                   const kelCallStackItem* item = env.GetActCallStackItem().GetPtr();
                   m_strConstructed = item->GetUserName();
                   m_pConstructedCreator = item->GetCreator();
                   return true;
               }))->Counting(executions);
    }

    std::string m_strConstructed;
    const kelCreatorInterface* m_pConstructedCreator = nullptr;
    std::vector<std::unique_ptr<kelInterpreterNode>> m_Classes;
};

TEST_F(kelVariableDeclarationNodeObjectTest, ObjectIsConstructedWithItsMembersAndCreator)
{
    Register(MakeClass("A", {Make("x", kInt)}));
    int executions = 0;
    Decl* declaration = Make("a", kClassA, nullptr, -1, nullptr, Constructor(&executions));
    Run(declaration);
    EXPECT_EQ(1, executions);
    EXPECT_EQ("A", m_strConstructed);
    // The item names the very declaration that made it as its creator, and already does so while
    // the constructor runs.
    EXPECT_EQ(declaration, m_pConstructedCreator);
    const kelCallStackItem* item = Find("a")->GetObjectCallStackItem()->GetPtr();
    EXPECT_TRUE(item->IsObject());
    EXPECT_NE(nullptr, item->FindValue("x"));
    ASSERT_NE(nullptr, result.GetObjectCallStackItem());
    EXPECT_EQ(item, result.GetObjectCallStackItem()->GetPtr());
}

TEST_F(kelVariableDeclarationNodeObjectTest, ConstObjectIsConstructedAsAnObjectOfItsClass)
{
    Register(MakeClass("A", {}));
    int executions = 0;
    // The const flag must not get into the search for the class: the object's item is named "A",
    // while the type of the variable still reads "const A".
    EXPECT_EQ(0, ErrorOf(Make("a", T(TYPE_OBJECT, 0, false, "A", true), nullptr, -1, nullptr,
                              Constructor(&executions))));
    EXPECT_EQ(1, executions);
    EXPECT_EQ("A", m_strConstructed);
    EXPECT_EQ("const A", Find("a")->GetTypeString());
}

TEST_F(kelVariableDeclarationNodeObjectTest, ObjectErrors)
{
    Register(MakeClass("A", {}));
    int executions = 0;
    EXPECT_EQ(RTE_CLASS_NOT_FOUND,
              ErrorOf(Make("b", T(TYPE_OBJECT, 0, false, "B"), nullptr, -1, nullptr, Constructor(&executions))));
    // The class is known here, but the declaration has no constructor call to run, and the class
    // has no constructor either.
    EXPECT_EQ(RTE_CONSTRUCTOR_NOT_FOUND, ErrorOf(Make("c", kClassA)));

    // The second object of one name fails although its constructor ran.
    Run(Make("a", kClassA, nullptr, -1, nullptr, Constructor(&executions)));
    EXPECT_EQ(RTE_VARIABLE_EXISTS, ErrorOf(Make("a", kClassA, nullptr, -1, nullptr, Constructor(&executions))));
    // The two are the calls for the two objects named a. The one given for the unknown class B did
    // not run, so the class is looked up before the constructor is called.
    EXPECT_EQ(2, executions);
}

TEST_F(kelVariableDeclarationNodeObjectTest, ObjectFromAnInitializerIsNotConstructedAgain)
{
    Register(MakeClass("A", {Make("x", kInt)}));
    int executions = 0;
    Run(Make("a", kClassA, nullptr, -1, nullptr, Constructor(&executions)));
    // The initializer already supplies an object, so b shares a's item and the constructor call
    // given here is skipped: the count stays 1, and the creator is still the declaration of a.
    Run(Make("b", kClassA, new kelVariableNode("a"), -1, nullptr, Constructor(&executions)));
    EXPECT_EQ(1, executions);
    EXPECT_EQ(Find("a")->GetObjectCallStackItem()->GetPtr(), Find("b")->GetObjectCallStackItem()->GetPtr());
    EXPECT_EQ(m_Nodes.front().get(), Find("a")->GetObjectCallStackItem()->GetPtr()->GetCreator());
}

TEST_F(kelVariableDeclarationNodeObjectTest, PointersAndArrayElementsOfClassTypeAreNotConstructed)
{
    Register(MakeClass("A", {Make("x", kInt)}));
    int executions = 0;
    Run(Make("p", T(TYPE_OBJECT, 1, false, "A"), nullptr, -1, nullptr, Constructor(&executions)));
    // The size 2 makes v an array. Its elements have the type A, but the constructor call is not
    // run for them, nor for the pointer p above.
    Run(Make("v", kClassA, nullptr, 2, nullptr, Constructor(&executions)));
    EXPECT_EQ(0, executions);
    EXPECT_TRUE(Find("p")->IsPointer());
    EXPECT_EQ((std::vector<std::string>{"0:A", "1:A"}), Elements("v"));
}

TEST_F(kelVariableDeclarationNodeObjectTest, TemplateMemberTakesTheTypeOfTheObjectsArgument)
{
    // template <class T> class Box { T value; };  Box<int> b;
    const T parameter(TYPE_TEMPLATE, 0, false, "T");
    // The member's type is a placeholder that carries the parameter name "T". When the object is
    // made, the argument "int" given with the declaration of b takes the place of this parameter.
    Register(new kelTemplateNode({"T"}, MakeClass("Box", {Make("value", parameter)})));
    int executions = 0;
    Run(Make("b", T(TYPE_OBJECT, 0, false, "Box"), nullptr, -1, nullptr, Constructor(&executions), {"int"}));
    const V* member = Find("b")->GetObjectCallStackItem()->GetPtr()->FindValue("value");
    ASSERT_NE(nullptr, member);
    EXPECT_EQ("int", member->GetTypeString());
}

TEST_F(kelVariableDeclarationNodeObjectTest, ConstObjectRunsTheConstructorOfItsClass)
{
    // const A a;  with the call named by the type text
    RegisterClassSettingX();
    // The call is named "const A", while the constructor is registered as "A#A". The const has to
    // be dropped to find it; the x of 5 shows that it was found and ran.
    Run(Make("a", T(TYPE_OBJECT, 0, false, "A", true), nullptr, -1, nullptr,
             new kelFunctionCallNode("const A", NodeList(), nullptr)));
    const V* x = Find("a")->GetObjectCallStackItem()->GetPtr()->FindValue("x");
    ASSERT_NE(nullptr, x);
    EXPECT_EQ(5, x->GetInt());
}

TEST_F(kelVariableDeclarationNodeObjectTest, TemplateMemberOfClassTypeIsConstructed)
{
    // template <class T> class Box { T item; };  Box<A> b;
    RegisterClassSettingX();
    Register(new kelTemplateNode({"T"}, MakeClass("Box", {Make("item", T(TYPE_TEMPLATE, 0, false, "T"))})));
    int executions = 0;
    Run(Make("b", T(TYPE_OBJECT, 0, false, "Box"), nullptr, -1, nullptr, Constructor(&executions), {"A"}));
    const V* item = Find("b")->GetObjectCallStackItem()->GetPtr()->FindValue("item");
    ASSERT_NE(nullptr, item);
    EXPECT_EQ("A", item->GetTypeString());
    // Looks two objects deep, from b to its item and from there to x. The 5 comes from A's
    // constructor, so the member was constructed and not merely given its type.
    const V* x = item->GetObjectCallStackItem()->GetPtr()->FindValue("x");
    ASSERT_NE(nullptr, x);
    EXPECT_EQ(5, x->GetInt());
}

} // namespace
