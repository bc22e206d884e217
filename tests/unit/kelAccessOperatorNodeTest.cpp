// Unit tests of the access and storage operators: member access on objects built by
// hand, pointer member access, array elements, dereference and address-of, typeof,
// __exists and _*exists, new and delete with the registry of values made by new,
// __dbghalt, and the balance of the call stack around member access.
#include <gtest/gtest.h>

#include "kelTestSupport.h"

#include <functional>
#include <iostream>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kelCallStackItem.h"
#include "kelClassScope.h"
#include "kelInterpreterEnvironment.h"
#include "kelInterpreterValue.h"
#include "runtime/kelRuntimeError.h"
#include "runtime/kelRuntimeException.h"
#include "tree/kelAccessOperatorNode.h"
#include "tree/kelClassNodes.h"
#include "tree/kelFunctionCallNode.h"
#include "tree/kelFunctionDeclarationNode.h"
#include "tree/kelImplException.h"
#include "tree/kelJumpNodes.h"
#include "tree/kelLeafNodes.h"
#include "tree/kelOperatorNodes.h"
#include "tree/kelStatementNodes.h"
#include "tree/kelStorageNodes.h"
#include "tree/kelVariableDeclarationNode.h"

namespace {

// Short names for what nearly every test here builds: a type, a value, and an owner for a node
// tree. A Tree deletes its root when the test's scope ends, so a raw node handed to one must not
// be deleted by hand as well.
typedef kelInterpreterType T;
typedef kelInterpreterValue V;
typedef std::unique_ptr<kelInterpreterNode> Tree;

typedef TestScript Script;

// Makes a leaf with a fixed value. The node has no storage behind it, so running it in
// EXECUTE_LVALUE raises RTE_CONST_NO_LVALUE; the address-of and delete tests use it for exactly
// that. The raw pointer is meant to go straight into a parent node or a Tree.
kelInterpreterNode* C(const V& value)
{
    return new kelConstantNode(value);
}

// Makes a leaf that finds its variable by name when it runs, not when it is built. A tree may
// therefore be put together before the variable is added, as
// ElementsListedAsVariablesAreStillReached does with "p".
kelInterpreterNode* Var(const std::string& name)
{
    return new kelVariableNode(name);
}

// Builds `left = right`. The value of the whole expression is that of the right side before any
// conversion: assigning 2.5 to an int element stores 2 but yields a double.
kelInterpreterNode* Assign(kelInterpreterNode* left, kelInterpreterNode* right)
{
    return new kelAssignOperatorNode(left, right);
}

// An object of class `className` built the way construction leaves it: an "Object"
// item whose user name is the class name.
V MakeObject(const std::string& className)
{
    // The second argument of the type is the pointer depth: 0 gives the object itself, 1 gives a
    // pointer such as "C*", and 2 gives "Point**". Tests that need a pointer to an object build
    // the same type with depth 1 and pass the target's address.
    V object(T(TYPE_OBJECT, 0, false, className));
    (*object.GetObjectCallStackItem())->SetUserName(className);
    return object;
}

// Adds a named value to the item of an object or array and returns the address of the stored
// value. The item keeps the value after the local handle is gone, so a test can compare this
// address with what an access yields, or read through it after a write. The container may be const
// because the item is reached through a handle.
V* AddMember(const V& container, const std::string& name, const V& value)
{
    // The member is a fresh copy on the heap, so later changes to the caller's `value` do not
    // reach it.
    kelHandle<V> handle(new V(value));
    (*container.GetObjectCallStackItem())->AddNewVariable(name, handle);
    return handle.GetPtr();
}

// An array value with the elements "0", "1", ... holding `values`.
V MakeArray(const std::vector<V>& values)
{
    // Braces are needed here: `V array(T(TYPE_ARRAY));` would be parsed as the declaration of a
    // function named array that takes a T parameter called TYPE_ARRAY.
    V array{T(TYPE_ARRAY)};
    // The position itself is the variable name, so the third element is found again with
    // FindValue("2"), and an index has to be turned into that decimal text to reach it.
    for (std::size_t i = 0; i < values.size(); ++i)
        AddMember(array, std::to_string(i), values[i]);
    return array;
}

// Builds a `new` node for `type`. With no initializer the created value has its type's default, 0
// for an int. For a class the initializer is the constructor call, and for a plain type it is an
// expression whose value is converted.
kelNewOperatorNode* New(const T& type, kelInterpreterNode* initializer = nullptr)
{
    kelNewOperatorNode* node = new kelNewOperatorNode();
    node->SetNewType(type);
    node->SetInitializer(initializer);
    return node;
}

// Returns a value, not a type: an int* that points nowhere yet, so dereferencing it reports
// RTE_NULL_DEREFERENCE until something is assigned. Where a bare type is wanted, callers take
// GetInterpreterType() from it.
V IntPointerType()
{
    return V(T(TYPE_INT, 1));
}

// Checks the fixed properties of the operator nodes, with no script involved. In this table the
// postfix and word operators that read something have level 0, while `*`, `&`, new, delete and
// __dbghalt have level 1. The two array rows differ in the text passed to the constructor and in
// nothing else.
TEST(kelAccessOperatorNodeTest, EveryOperatorCarriesItsTextAndLevel)
{
    struct Row
    {
        // A factory rather than a node, so that each row's node is created inside the loop and is
        // owned by a unique_ptr from the start.
        std::function<kelOperatorNode*()> make;
        std::string text;
        int level;
    };
    const std::vector<Row> rows = {
        {[] { return new kelObjectElementNode(); }, ".", 0},
        {[] { return new kelPointerDereferenceOperatorNode(); }, "->", 0},
        {[] { return new kelArrayElementNode(); }, "[", 0},
        {[] { return new kelArrayElementNode(nullptr, nullptr, "]"); }, "]", 0},
        {[] { return new kelTypeofOperatorNode(); }, "typeof", 0},
        {[] { return new kelExistsOperatorNode(); }, "__exists", 0},
        {[] { return new kelDereferenceExistsOperatorNode(); }, "_*exists", 0},
        {[] { return new kelDereferenceOperatorNode(); }, "*", 1},
        {[] { return new kelAddressOperatorNode(); }, "&", 1},
        {[] { return new kelNewOperatorNode(); }, "new", 1},
        {[] { return new kelDeleteOperatorNode(); }, "delete", 1},
        {[] { return new kelDebugHaltNode(); }, "__dbghalt", 1},
    };
    for (const Row& row : rows) {
        std::unique_ptr<kelOperatorNode> node(row.make());
        EXPECT_EQ(node->GetOperatorText(), row.text);
        EXPECT_EQ(node->GetOperatorLevel(), row.level) << row.text;
        EXPECT_EQ(node->GetClassName(), "ForkNode");
    }
}

// An operator that lacks a child returns false and leaves the error code at 0, so a half-built
// tree yields nothing instead of stopping the script. The `new` and __dbghalt nodes are left out
// because they do act without a child: the one creates a default value, the other raises its
// error.
TEST(kelAccessOperatorNodeTest, AbsentChildrenYieldNothingWithoutError)
{
    Script script;
    std::vector<std::unique_ptr<kelOperatorNode>> nodes;
    // None of the names used in this list is declared in the script. Looking one up would raise
    // RTE_VARIABLE_NOT_FOUND, so the error code of 0 also shows that the child that is there was
    // not looked up.
    nodes.emplace_back(new kelObjectElementNode(Var("o")));
    nodes.emplace_back(new kelPointerDereferenceOperatorNode(nullptr, Var("x")));
    nodes.emplace_back(new kelArrayElementNode(Var("a")));
    nodes.emplace_back(new kelTypeofOperatorNode());
    nodes.emplace_back(new kelExistsOperatorNode());
    nodes.emplace_back(new kelDereferenceExistsOperatorNode());
    nodes.emplace_back(new kelDereferenceOperatorNode());
    nodes.emplace_back(new kelAddressOperatorNode());
    nodes.emplace_back(new kelDeleteOperatorNode());
    for (const std::unique_ptr<kelOperatorNode>& node : nodes) {
        V result;
        EXPECT_FALSE(node->Execute(EXECUTE_VALUE, result, script.env)) << node->GetOperatorText();
        EXPECT_EQ(script.env.GetLastErrorCode(), 0);
    }
}

// Translation works child by child, so one part that has no C++ text makes the whole node report
// false. `new` has none of its own, and an element access fails when its index, here a sizeof, has
// none. The "]" form of the element node still gives the ordinary a[1].
TEST(kelAccessOperatorNodeTest, CppText)
{
    struct Row
    {
        std::function<kelOperatorNode*()> make;
        bool translates;
        std::string text;
    };
    const std::vector<Row> rows = {
        {[] { return new kelObjectElementNode(Var("a"), Var("b")); }, true, "a.b"},
        {[] { return new kelPointerDereferenceOperatorNode(Var("p"), Var("m")); }, true, "p->m"},
        {[] { return new kelArrayElementNode(Var("a"), Var("i")); }, true, "a[i]"},
        {[] { return new kelArrayElementNode(Var("a"), C(V(1)), "]"); }, true, "a[1]"},
        {[] { return new kelDereferenceOperatorNode(nullptr, Var("p")); }, true, "*p"},
        {[] { return new kelAddressOperatorNode(nullptr, Var("x")); }, true, "&x"},
        {[] { return new kelDeleteOperatorNode(nullptr, Var("p")); }, true, "delete p"},
        {[] { return New(T(TYPE_INT)); }, false, ""},
        {[] { return new kelArrayElementNode(Var("a"), new kelSizeofNode(Var("x"))); }, false, ""},
    };
    for (const Row& row : rows) {
        std::unique_ptr<kelOperatorNode> node(row.make());
        // The output starts with a character of its own because GenerateCppCode must append to the
        // string it is given. For the first row the result has to be "<a.b", not "a.b". What a
        // failed translation leaves in the string is not checked.
        std::string out = "<";
        EXPECT_EQ(node->GenerateCppCode(out), row.translates) << row.text;
        if (row.translates) {
            EXPECT_EQ(out, "<" + row.text);
        }
    }
}

// --- member access -----------------------------------------------------------

TEST(kelAccessOperatorNodeMemberTest, MemberIsReadAndWrittenInsideTheObject)
{
    Script script;
    V* object = script.Add("obj", MakeObject("C"));
    V* x = AddMember(*object, "x", V(1));
    // Taken before any access, so the comparison at the end shows that each of the three runs
    // popped the object's item again.
    const int depth = script.env.GetCallStackSize();

    // One node serves for both the value read and the reference read. The mode passed to Execute
    // decides what comes back, so a node must not fix its kind of result on its first run.
    kelObjectElementNode read(Var("obj"), Var("x"));
    V value;
    ASSERT_TRUE(read.Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_EQ(value.GetInt(), 1);
    EXPECT_FALSE(value.IsReference());

    Tree write(Assign(new kelObjectElementNode(Var("obj"), Var("x")), C(V(5))));
    ASSERT_TRUE(write->Execute(EXECUTE_VALUE, value, script.env));
    // `x` is the address of the stored member from before the write. Seeing 5 through it shows
    // that the assignment changed that value in place and did not put a new one under the same
    // name.
    EXPECT_EQ(x->GetInt(), 5);

    // In an argument list the member arrives as a reference to the member itself.
    V reference;
    ASSERT_TRUE(read.Execute(EXECUTE_LVALUE_IF_POSSIBLE, reference, script.env));
    ASSERT_TRUE(reference.IsReference());
    EXPECT_EQ(reference.GetAddress(), x);
    EXPECT_EQ(script.env.GetCallStackSize(), depth);
}

// A member name reads as the name does with the object's item on top: a const
// member is a value where an l-value is only wanted, a reference member gives its
// target, and a dangling one is reported with the object's item on the stack.
TEST(kelAccessOperatorNodeMemberTest, MemberNamesReadAsTheNameWithTheObjectOnTop)
{
    Script script;
    V* object = script.Add("obj", MakeObject("C"));
    V* fixed = AddMember(*object, "k", V(3));
    fixed->GetInterpreterTypeRef().SetConst(true);
    // The reference member points at this local, so it has to be declared before the read and stay
    // in scope until after it. Reading obj.r gives its 8 as a plain value.
    V target(8);
    V reference;
    reference.SetRef(&target, target.GetInterpreterType());
    AddMember(*object, "r", reference);
    // Sets up a member whose target goes away. The order matters: the reference is stored, then
    // anchored on the stored copy that AddMember returns, and then the target is deleted. Reading
    // obj.d afterwards reports RTE_DANGLING_REFERENCE instead of touching the freed value.
    V* dying = new V(4);
    V dangling;
    dangling.SetRef(dying, dying->GetInterpreterType());
    AddMember(*object, "d", dangling)->AnchorReference();
    delete dying;

    kelObjectElementNode constant(Var("obj"), Var("k"));
    V value;
    ASSERT_TRUE(constant.Execute(EXECUTE_LVALUE_IF_POSSIBLE, value, script.env));
    EXPECT_FALSE(value.IsReference());
    EXPECT_EQ(value.GetInt(), 3);
    // The same const member, asked for strictly as an l-value, does give a reference.
    // EXECUTE_LVALUE_IF_POSSIBLE settles for a value with a const member, while EXECUTE_LVALUE
    // hands out the address and leaves the question of writing to the caller.
    V lvalue;
    ASSERT_TRUE(constant.Execute(EXECUTE_LVALUE, lvalue, script.env));
    EXPECT_EQ(lvalue.GetAddress(), fixed);

    kelObjectElementNode referenced(Var("obj"), Var("r"));
    V read;
    ASSERT_TRUE(referenced.Execute(EXECUTE_VALUE, read, script.env));
    EXPECT_FALSE(read.IsReference());
    EXPECT_EQ(read.GetInt(), 8);

    kelObjectElementNode gone(Var("obj"), Var("d"));
    EXPECT_EQ(script.ErrorOf(gone), RTE_DANGLING_REFERENCE);
    // Two items: the script's own one and that of the object. The pop is skipped when the member
    // raises an error, so code that carries on after a failed access cannot count on a balanced
    // stack.
    EXPECT_EQ(script.env.GetCallStackSize(), 2);
}

// Looks at the stack from inside the member. The fake member records which item is on top while it
// runs, and comparing addresses shows that the object's own item was pushed and not a copy of it.
// A copy would lose whatever the member writes. Afterwards the depth is back to 1.
TEST(kelAccessOperatorNodeMemberTest, MemberRunsWithTheObjectItemOnTop)
{
    Script script;
    V* object = script.Add("obj", MakeObject("C"));
    const kelCallStackItem* item = object->GetObjectCallStackItem()->GetPtr();
    const kelCallStackItem* seen = nullptr;
    kelObjectElementNode access(Var("obj"), new FakeNode([&](int, V& result, kelInterpreterEnvironment& env) {
                                    seen = env.GetActCallStackItem().GetPtr();
                                    result = V(7);
                                    return true;
                                }));
    V value;
    ASSERT_TRUE(access.Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_EQ(seen, item);
    EXPECT_EQ(value.GetInt(), 7);
    EXPECT_EQ(script.env.GetCallStackSize(), 1);
}

// A member name is resolved like any other name, with the object's item merely searched first. C
// has no y here, so the search goes on to the script's item and obj.y reads the variable y with
// its 3. A mistyped member can therefore quietly find a variable of the surrounding code.
TEST(kelAccessOperatorNodeMemberTest, NameMissingInTheObjectIsSearchedBelowIt)
{
    Script script;
    script.Add("obj", MakeObject("C"));
    script.Add("y", V(3));
    kelObjectElementNode outer(Var("obj"), Var("y"));
    V value;
    ASSERT_TRUE(outer.Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_EQ(value.GetInt(), 3);

    // Found nowhere: the member's own error, with the object's item left pushed.
    kelObjectElementNode missing(Var("obj"), Var("nowhere"));
    EXPECT_EQ(script.ErrorOf(missing), RTE_VARIABLE_NOT_FOUND);
    EXPECT_EQ(script.env.GetCallStackSize(), 2);
}

// The dot needs a plain object on its left. An array is refused although it has an item with named
// elements, and so is a pointer to an object, which needs `->`. Each value gets a script of its
// own, so neither the error code nor the message can come from the row before.
TEST(kelAccessOperatorNodeMemberTest, LeftSideThatIsNoObjectReports5010)
{
    const std::vector<V> values = {V(1), V("text"), MakeArray({V(1)}), V(T(TYPE_OBJECT, 1, false, "C"))};
    for (const V& left : values) {
        Script script;
        script.Add("v", left);
        kelObjectElementNode access(Var("v"), Var("x"));
        EXPECT_EQ(script.ErrorOf(access), RTE_NO_OBJECT) << left.GetTypeString();
        EXPECT_EQ(script.env.GetLastErrorMsg(), kelRuntimeErrors::NoObject());
    }
}

// The trace is one line with the class and name of both children, written once per access. The
// capture is opened after the set-up, so its text holds what Execute writes and nothing from the
// lines above it.
TEST(kelAccessOperatorNodeMemberTest, DebugModeTracesBothSidesBeforeTheObjectIsEvaluated)
{
    Script script;
    script.env.SetDebugMode(true);
    V* object = script.Add("obj", MakeObject("C"));
    AddMember(*object, "x", V(1));
    kelObjectElementNode access(Var("obj"), Var("x"));
    CoutCapture capture;
    V value;
    ASSERT_TRUE(access.Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_EQ(capture.Text(), "element-op l=VariableNode obj r=VariableNode x\n");
}

// The object lives in the evaluation's own result, so a reference to its member would outlast it.
// When an l-value is merely preferred, the access falls back to the value 4. When it is required,
// the access raises RTE_CONST_NO_LVALUE.
TEST(kelAccessOperatorNodeMemberTest, TemporaryObjectOffersNoReferenceIntoItself)
{
    Script script;
    std::vector<int> runs;
    // An object that only the evaluation holds, as a call's result is.
    auto temporary = [&](int, V& result, kelInterpreterEnvironment&) {
        runs.push_back(1);
        V object = MakeObject("C");
        AddMember(object, "x", V(4));
        result = object;
        return true;
    };
    kelObjectElementNode access(new FakeNode(temporary), Var("x"));
    V value;
    ASSERT_TRUE(access.Execute(EXECUTE_LVALUE_IF_POSSIBLE, value, script.env));
    EXPECT_FALSE(value.IsReference());
    EXPECT_EQ(value.GetInt(), 4);
    // The fallback to a value must not run the left side a second time. With a real call on the
    // left, its side effects would happen twice.
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(script.ErrorOf(access, EXECUTE_LVALUE), RTE_CONST_NO_LVALUE);
}

// --- pointer member access ---------------------------------------------------

TEST(kelAccessOperatorNodeMemberTest, PointerMemberAccessReachesThePointee)
{
    Script script;
    V* object = script.Add("obj", MakeObject("C"));
    V* x = AddMember(*object, "x", V(1));
    // `object` is the address of the value stored in the script, as returned by Add. The pointer
    // therefore refers to the variable obj itself, and a write through p->x shows up in the member
    // `x` looked up before.
    script.Add("p", V(T(TYPE_OBJECT, 1, false, "C"), object));
    Tree write(Assign(new kelPointerDereferenceOperatorNode(Var("p"), Var("x")), C(V(9))));
    V value;
    ASSERT_TRUE(write->Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_EQ(x->GetInt(), 9);
    EXPECT_EQ(script.env.GetCallStackSize(), 1);
}

// Tells the two failures of `->` apart. A left side whose type is not a pointer to an object gives
// RTE_NO_OBJECT_POINTER, even for an int pointer with a valid target. The right type with no
// target gives RTE_NULL_DEREFERENCE. Each row runs once with a constant and once with a variable,
// as the two may take different ways to the pointer.
TEST(kelAccessOperatorNodeMemberTest, PointerMemberAccessErrors)
{
    struct Row
    {
        std::string name;
        V pointer;
        int code;
    };
    Script script;
    V* object = script.Add("obj", MakeObject("C"));
    V* number = script.Add("n", V(2));
    const std::vector<Row> rows = {
        {"int pointer", V(T(TYPE_INT, 1), number), RTE_NO_OBJECT_POINTER},
        {"null object pointer", V(T(TYPE_OBJECT, 1, false, "C"), nullptr), RTE_NULL_DEREFERENCE},
        {"object without pointer", *object, RTE_NO_OBJECT_POINTER},
        {"int", V(3), RTE_NO_OBJECT_POINTER},
    };
    for (const Row& row : rows) {
        kelPointerDereferenceOperatorNode access(C(row.pointer), Var("x"));
        EXPECT_EQ(script.ErrorOf(access), row.code) << row.name;
        // The same pointer read from a variable where it is stored.
        script.Add("q" + row.name, row.pointer);
        // All rows share one script, so each pointer is stored under a name of its own, such as
        // "qint pointer". The blank does no harm, since the name is a lookup key here and is never
        // parsed.
        kelPointerDereferenceOperatorNode stored(Var("q" + row.name), Var("x"));
        EXPECT_EQ(script.ErrorOf(stored), row.code) << row.name;
    }
    // An error from evaluating the left side comes through unchanged and is not turned into one
    // about pointers.
    kelPointerDereferenceOperatorNode unknown(Var("nothing"), Var("x"));
    EXPECT_EQ(script.ErrorOf(unknown), RTE_VARIABLE_NOT_FOUND);
}

// --- element access ----------------------------------------------------------

TEST(kelAccessOperatorNodeElementTest, IndexReadsTheElementOfThatNumber)
{
    // The index is converted to an int before the lookup, whatever its type. 1.7 is cut to 1, the
    // string "1" is read as 1, and true counts as 1, so all three find 11. The array holds 10 plus
    // the position, so each expected value names its element.
    struct Row
    {
        V index;
        int expected;
    };
    const std::vector<Row> rows = {{V(0), 10}, {V(2), 12}, {V(1.7), 11}, {V("1"), 11}, {V(true), 11}};
    Script script;
    script.Add("a", MakeArray({V(10), V(11), V(12)}));
    for (const Row& row : rows) {
        kelArrayElementNode element(Var("a"), C(row.index), "]");
        V value;
        ASSERT_TRUE(element.Execute(EXECUTE_VALUE, value, script.env));
        EXPECT_EQ(value.GetInt(), row.expected) << row.index.GetString();
    }
}

// The valid range for three elements is 0 to 2. Both ends of the int range are tried as well,
// where arithmetic on the index could overflow, and a string that converts to a negative number.
// The smallest int is written as a subtraction because 2147483648 does not fit an int, which would
// make the literal a wider type.
TEST(kelAccessOperatorNodeElementTest, IndexOutsideTheArrayReports5013)
{
    Script script;
    script.Add("a", MakeArray({V(10), V(11), V(12)}));
    for (const V& index : {V(-1), V(3), V(2147483647), V(-2147483647 - 1), V("-5")}) {
        kelArrayElementNode element(Var("a"), C(index));
        EXPECT_EQ(script.ErrorOf(element), RTE_BAD_ARRAY_INDEX) << index.GetString();
        EXPECT_EQ(script.env.GetLastErrorMsg(), kelRuntimeErrors::BadArrayIndex());
    }
    // An index expression that returns false without raising anything is treated as a bad index
    // too; it does not silently become 0.
    kelArrayElementNode noIndex(Var("a"), new FakeNode([](int, V&, kelInterpreterEnvironment&) { return false; }));
    EXPECT_EQ(script.ErrorOf(noIndex), RTE_BAD_ARRAY_INDEX);
}

// Element 1 is read back beside element 2, which shows that the write reached the chosen element
// and left its neighbour alone.
TEST(kelAccessOperatorNodeElementTest, AssignmentChangesTheElement)
{
    Script script;
    V* array = script.Add("a", MakeArray({V(10), V(11), V(12)}));
    script.Add("i", V(2));
    Tree write(Assign(new kelArrayElementNode(Var("a"), Var("i")), C(V(42))));
    V value;
    ASSERT_TRUE(write->Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_EQ((*array->GetObjectCallStackItem())->FindValue("2")->GetInt(), 42);
    EXPECT_EQ((*array->GetObjectCallStackItem())->FindValue("1")->GetInt(), 11);
}

// Brackets accept any value that has an item, so on an object the index 0 becomes the member name
// "0". The reverse does not hold, since the dot refuses an array. An int has no item and gives
// RTE_NO_ARRAY_OBJECT.
TEST(kelAccessOperatorNodeElementTest, ObjectIndexedByNumberYieldsItsMemberOfThatName)
{
    Script script;
    V* object = script.Add("obj", MakeObject("C"));
    AddMember(*object, "0", V("zero"));
    kelArrayElementNode element(Var("obj"), C(V(0)));
    V value;
    ASSERT_TRUE(element.Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_EQ(value.GetString(), "zero");

    script.Add("n", V(5));
    kelArrayElementNode notArray(Var("n"), C(V(0)));
    EXPECT_EQ(script.ErrorOf(notArray), RTE_NO_ARRAY_OBJECT);
}

// The array and the index are looked up by the names of the children the node
// has now, in both directions of access, however often it ran before.
TEST(kelAccessOperatorNodeElementTest, ReplacedChildrenAreLookedUpByTheirNames)
{
    Script script;
    V* a = script.Add("a", MakeArray({V(10), V(11), V(12)}));
    V* b = script.Add("b", MakeArray({V(20), V(21), V(22)}));
    script.Add("i", V(1));
    script.Add("j", V(2));
    kelArrayElementNode element(Var("a"), Var("i"));
    V value;
    ASSERT_TRUE(element.Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_EQ(value.GetInt(), 11);

    // The setter does not delete the child it replaces, so the old one is deleted first. Between
    // the two calls the node still holds a pointer to a deleted child and must not be run.
    delete element.GetLeftNode();
    element.SetLeftNode(Var("b"));
    delete element.GetRightNode();
    element.SetRightNode(Var("j"));
    ASSERT_TRUE(element.Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_EQ(value.GetInt(), 22);
    // Starts as false so that a true afterwards can have come from AssignElement alone. The flag
    // is separate from the return value, so a caller has to look at both before it takes the
    // element as written.
    bool assigned = false;
    ASSERT_TRUE(element.AssignElement(V(42), assigned, script.env));
    EXPECT_TRUE(assigned);
    // The write must land in b[2], from the children the node has now. a[2] still being 12 shows
    // that nothing remembered from the first run, which used a and i, was used again.
    EXPECT_EQ((*b->GetObjectCallStackItem())->FindValue("2")->GetInt(), 42);
    EXPECT_EQ((*a->GetObjectCallStackItem())->FindValue("2")->GetInt(), 12);
}

// A const array offers its elements as values; an int variable, a double one and a
// reference to an int all index by their value.
TEST(kelAccessOperatorNodeElementTest, VariablesAsArrayAndIndexReadTheirValues)
{
    Script script;
    V* array = script.Add("a", MakeArray({V(10), V(11), V(12)}));
    // A copy of the array value, marked const and stored as "c". Every index below is tried on
    // both "a" and "c", and reading has to give the same elements.
    V constant(*array);
    constant.GetInterpreterTypeRef().SetConst(true);
    script.Add("c", constant);
    script.Add("i", V(2));
    script.Add("d", V(1.9));
    V target(0);
    V reference;
    reference.SetRef(&target, target.GetInterpreterTypeRef());
    script.Add("r", reference);
    // The three indexes are chosen to hit different elements: i is 2 and finds 12, d is 1.9, cut
    // to 1, and finds 11, and r refers to an int 0 and finds 10. Treating a double or a reference
    // like a plain int variable would show at once.
    for (const char* index : {"i", "d", "r"}) {
        for (const char* name : {"a", "c"}) {
            kelArrayElementNode element(Var(name), Var(index));
            V value;
            ASSERT_TRUE(element.Execute(EXECUTE_VALUE, value, script.env));
            EXPECT_EQ(value.GetInt(), index[0] == 'i' ? 12 : index[0] == 'd' ? 11 : 10) << name << "[" << index << "]";
        }
    }
    // An unknown name on either side keeps its own error, RTE_VARIABLE_NOT_FOUND, rather than
    // becoming a bad index or a missing array.
    kelArrayElementNode missing(Var("a"), Var("nowhere"));
    EXPECT_EQ(script.ErrorOf(missing), RTE_VARIABLE_NOT_FOUND);
    kelArrayElementNode noArray(Var("nowhere"), Var("i"));
    EXPECT_EQ(script.ErrorOf(noArray), RTE_VARIABLE_NOT_FOUND);
}

// A sum or difference as the index names the element that the expression's own
// value names, for operands of every kind: ints wrap around, other values are
// added as the operator adds them, and errors are the operands' own.
TEST(kelAccessOperatorNodeElementTest, SumAsIndexNamesTheElementOfItsValue)
{
    typedef std::function<kelInterpreterNode*()> Make;
    struct Row
    {
        const char* text;
        Make index;
    };
    // These helpers build makers, not nodes. Each row needs three separate trees, one run on its
    // own and one for each access mode, and a node cannot be shared between them. The captures are
    // copies, so a maker stays usable after the helper that produced it has returned.
    auto add = [](Make l, Make r) { return Make([=] { return new kelAddOperatorNode(l(), r()); }); };
    auto sub = [](Make l, Make r) { return Make([=] { return new kelSubOperatorNode(l(), r()); }); };
    auto var = [](const char* name) { return Make([=] { return Var(name); }); };
    auto lit = [](V value) { return Make([=] { return C(value); }); };
    const std::vector<Row> rows = {
        {"i + 1", add(var("i"), lit(V(1)))},
        {"i - 1", sub(var("i"), lit(V(1)))},
        {"1 + i", add(lit(V(1)), var("i"))},
        {"i + k", add(var("i"), var("k"))},
        {"k - i", sub(var("k"), var("i"))},
        {"big + 1", add(var("big"), lit(V(1)))},
        {"d + 1", add(var("d"), lit(V(1)))},
        {"i + 0.5", add(var("i"), lit(V(0.5)))},
        {"s + 1", add(var("s"), lit(V(1)))},
        {"r + 1", add(var("r"), lit(V(1)))},
        {"ch + 1", add(var("ch"), lit(V(1)))},
        {"p - p", sub(var("p"), var("p"))},
        {"nowhere + 1", add(var("nowhere"), lit(V(1)))},
        {"i + nowhere", add(var("i"), var("nowhere"))},
        {"gone + 1", add(var("gone"), lit(V(1)))},
    };
    Script script;
    script.Add("a", MakeArray({V(10), V(11), V(12)}));
    script.Add("i", V(1));
    script.Add("k", V(1));
    // The largest int: big + 1 wraps around to -2147483648, which is below 0, so the row has to
    // end in RTE_BAD_ARRAY_INDEX and not in an overflow.
    script.Add("big", V(2147483647));
    // Here the order of adding and cutting matters. 0.9 + 1 is 1.9, cut to 1, which names the
    // element 11. Cutting first would give 0 + 1, the same place, but for i + 0.5 the sum 1.5 also
    // has to be cut last.
    script.Add("d", V(0.9));
    script.Add("s", V("0"));
    script.Add("ch", V('\0'));
    V target(1);
    V reference;
    reference.SetRef(&target, target.GetInterpreterType());
    script.Add("r", reference);
    script.Add("p", V(IntPointerType().GetInterpreterType(), &target));
    V* dying = new V(1);
    V dangling;
    dangling.SetRef(dying, dying->GetInterpreterType());
    // Anchored on the stored variable before the target is deleted, so that gone + 1 fails with
    // the operand's own error on each of its runs.
    script.Add("gone", dangling)->AnchorReference();
    delete dying;
    // The expected outcome is not written in the table. Each index expression is first run by
    // itself, and what it gives is what the element access must agree with. The access can then
    // take a shortcut for sums and differences as long as no result differs from that of the
    // operators.
    for (const Row& row : rows) {
        const Tree alone(row.index());
        V own;
        // ErrorOf returns 0 when the expression runs through, and then it is run again to fetch
        // its value. This is fine because none of the expressions changes anything.
        const int ownError = script.ErrorOf(*alone);
        if (!ownError) {
            ASSERT_TRUE(alone->Execute(EXECUTE_VALUE, own, script.env)) << row.text;
        }
        for (int mode : {EXECUTE_VALUE, EXECUTE_LVALUE}) {
            kelArrayElementNode element(Var("a"), row.index());
            // The -1 is a filler for rows that fail by themselves; the first branch handles those
            // before the position is looked at. Otherwise the position decides between a bad index
            // and the element 10 + position: i + 1 gives 2 and therefore 12.
            const long position = ownError ? -1 : own.GetInt();
            if (ownError) {
                EXPECT_EQ(script.ErrorOf(element, mode), ownError) << row.text;
            } else if (position < 0 || position > 2) {
                EXPECT_EQ(script.ErrorOf(element, mode), RTE_BAD_ARRAY_INDEX) << row.text;
            } else {
                V value;
                ASSERT_TRUE(element.Execute(mode, value, script.env)) << row.text;
                EXPECT_EQ(value.GetInt(), 10 + position) << row.text;
            }
        }
    }
}

TEST(kelAccessOperatorNodeElementTest, IndexThatReplacesTheArrayStillReadsTheOldOne)
{
    Script script;
    script.Add("a", MakeArray({V(10), V(11)}));
    // a[(a = other, 1)]: the elements of the array first evaluated stay alive.
    kelArrayElementNode element(Var("a"), new FakeNode([](int, V& result, kelInterpreterEnvironment& env) {
                                    *env.FindValueForVariable("a") = MakeArray({V(20), V(21)});
                                    result = V(1);
                                    return true;
                                }));
    V value;
    ASSERT_TRUE(element.Execute(EXECUTE_VALUE, value, script.env));
    // 11 is element 1 of the array that was in `a` before the index ran. 21 would mean that the
    // array was looked up again afterwards, and a crash that the old elements had been freed by
    // the assignment.
    EXPECT_EQ(value.GetInt(), 11);
}

// The same rule as for members of a temporary object. The array ends with the evaluation, so
// element 1 comes back as the value 8, and a strict request for an l-value is refused.
TEST(kelAccessOperatorNodeElementTest, TemporaryArrayOffersNoReferenceIntoItself)
{
    Script script;
    kelArrayElementNode element(new FakeNode([](int, V& result, kelInterpreterEnvironment&) {
                                    result = MakeArray({V(7), V(8)});
                                    return true;
                                }),
                                C(V(1)));
    V value;
    ASSERT_TRUE(element.Execute(EXECUTE_LVALUE_IF_POSSIBLE, value, script.env));
    EXPECT_FALSE(value.IsReference());
    EXPECT_EQ(value.GetInt(), 8);
    EXPECT_EQ(script.ErrorOf(element, EXECUTE_LVALUE), RTE_CONST_NO_LVALUE);
}

// An array value as a declaration makes it: its elements in the item's element store.
V MakeDeclaredArray(const std::vector<V>& values, const T& elementType = T(TYPE_INT))
{
    V array{T(TYPE_ARRAY)};
    kelCallStackItem& item = **array.GetObjectCallStackItem();
    // The store has to be created with its size and element type before anything can be assigned
    // to it. EXPECT is used instead of ASSERT because the ASSERT macros return without a value,
    // which does not compile in a function that returns one.
    EXPECT_TRUE(item.CreateArrayElements(values.size(), elementType));
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_TRUE(item.AssignArrayElement(i, values[i]));
    return array;
}

// Element access behaves alike on a declared array and on one built by adding variables.
class kelAccessOperatorNodeArrayKindTest : public ::testing::TestWithParam<bool>
{
protected:
    // The parameter picks the storage: true for the element store of a declaration, false for
    // separately added variables. Tests of this fixture should build their arrays through this
    // method, or they run twice on the same kind.
    V Make(const std::vector<V>& values) const { return GetParam() ? MakeDeclaredArray(values) : MakeArray(values); }
};

// Bool() supplies false and true, so each TEST_P of this fixture runs once for either kind of
// array.
INSTANTIATE_TEST_SUITE_P(DeclaredOrBuilt, kelAccessOperatorNodeArrayKindTest, ::testing::Bool());

TEST_P(kelAccessOperatorNodeArrayKindTest, AssignmentsAndStepsReachTheElements)
{
    Script script;
    V* array = script.Add("a", Make({V(10), V(11), V(12)}));
    kelCallStackItem& item = **array->GetObjectCallStackItem();
    // A new node for each use, as every expression below takes over the one it is given.
    auto element = [](int index) { return new kelArrayElementNode(Var("a"), C(V(index)), "]"); };
    V value;
    // a[0] = 2.5; a[1]++; --a[2]; with the values of the expressions.
    Tree write(Assign(element(0), C(V(2.5))));
    ASSERT_TRUE(write->Execute(EXECUTE_VALUE, value, script.env));
    // The element is an int and keeps 2, yet the assignment yields the 2.5 it was given. The
    // conversion happens on storing and does not flow back into the expression's value.
    EXPECT_EQ(value.GetTypeString(), "double");
    // The operand's side selects the form. On the left it is a postfix step, which yields the old
    // 11 and leaves 12. On the right, as in the decrement below, it is a prefix step, which takes
    // 12 down to 11 and yields the new 11.
    Tree step(new kelIncOperatorNode(element(1), nullptr));
    ASSERT_TRUE(step->Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_EQ(value.GetInt(), 11);
    Tree prefix(new kelDecOperatorNode(nullptr, element(2)));
    ASSERT_TRUE(prefix->Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_EQ(value.GetInt(), 11);
    EXPECT_EQ(item.GetInfoString(), "Array: 0{int}=2; 1{int}=12; 2{int}=11");

    // The reference of mode 1 designates the element for good: later writes, also
    // those that need no reference, reach it.
    V reference;
    // The element holds 12 at this point. The assignment makes it 40 and the step 41, and the
    // reference taken before both must read 41. Neither write may move the element to another
    // address, even if it goes to the store directly.
    Tree read(element(1));
    ASSERT_TRUE(read->Execute(EXECUTE_LVALUE, reference, script.env));
    ASSERT_TRUE(reference.IsReference());
    EXPECT_EQ(reference.GetAddress(), item.FindValue("1"));
    Tree again(Assign(element(1), C(V(40))));
    ASSERT_TRUE(again->Execute(EXECUTE_VALUE, value, script.env));
    ASSERT_TRUE(step->Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_EQ(reference.GetInt(), 41);
    ASSERT_TRUE(read->Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_FALSE(value.IsReference());
    EXPECT_EQ(value.GetInt(), 41);

    // An index beyond the elements is 5013.
    Tree outside(Assign(element(3), C(V(1))));
    EXPECT_EQ(script.ErrorOf(*outside), RTE_BAD_ARRAY_INDEX);
    // A step checks its index as an assignment does; the position -1 must not reach the storage of
    // either kind of array.
    Tree outsideStep(new kelIncOperatorNode(element(-1), nullptr));
    EXPECT_EQ(script.ErrorOf(*outsideStep), RTE_BAD_ARRAY_INDEX);
}

TEST_P(kelAccessOperatorNodeArrayKindTest, TemporaryOrReplacedArrayTakesNoAssignment)
{
    Script script;
    // An array that only the evaluation holds.
    auto temporary = [this]() {
        return new kelArrayElementNode(new FakeNode([this](int, V& result, kelInterpreterEnvironment&) {
                                           result = Make({V(7), V(8)});
                                           return true;
                                       }),
                                       C(V(1)));
    };
    // The elements of a temporary array vanish with the evaluation, so writing to one would be
    // lost. Assignment and step both refuse it with RTE_CONST_NO_LVALUE instead of appearing to
    // succeed.
    Tree write(Assign(temporary(), C(V(1))));
    EXPECT_EQ(script.ErrorOf(*write), RTE_CONST_NO_LVALUE);
    Tree step(new kelIncOperatorNode(temporary(), nullptr));
    EXPECT_EQ(script.ErrorOf(*step), RTE_CONST_NO_LVALUE);

    // a[(a = other, 0)] = 1 and a[(a = other, 0)]++: the index leaves the node the
    // last holder of the elements.
    script.Add("a", Make({V(1)}));
    // The index puts a new array into `a` after the left side was evaluated. Reading in that
    // situation still gives the old element, as IndexThatReplacesTheArrayStillReadsTheOldOne
    // shows, but a write would go to elements that nobody can reach any more. It is therefore
    // reported as RTE_DANGLING_REFERENCE. Every run stores a new array, so the second case starts
    // from the same situation as the first.
    auto replacing = [this]() {
        return new kelArrayElementNode(Var("a"), new FakeNode([this](int, V& result, kelInterpreterEnvironment& env) {
                                           *env.FindValueForVariable("a") = Make({V(2)});
                                           result = V(0);
                                           return true;
                                       }));
    };
    Tree replace(Assign(replacing(), C(V(1))));
    EXPECT_EQ(script.ErrorOf(*replace), RTE_DANGLING_REFERENCE);
    Tree replaceStep(new kelIncOperatorNode(replacing(), nullptr));
    EXPECT_EQ(script.ErrorOf(*replaceStep), RTE_DANGLING_REFERENCE);
}

TEST(kelAccessOperatorNodeElementTest, ElementsListedAsVariablesAreStillReached)
{
    Script script;
    V* array = script.Add("a", MakeDeclaredArray({V(1), V(2)}));
    kelCallStackItem& item = **array->GetObjectCallStackItem();
    // The address of a[0] is taken while the elements are still in the array's store. The point of
    // the test is that this pointer stays right after the change below.
    Tree pointer(Assign(Var("p"), new kelAddressOperatorNode(nullptr, new kelArrayElementNode(Var("a"), C(V(0))))));
    V* p = script.Add("p", IntPointerType());
    V value;
    ASSERT_TRUE(pointer->Execute(EXECUTE_VALUE, value, script.env));
    // A host reads the variable list; the elements then are those variables.
    const kelCallStackItem::VariableList& variables = item.GetVariables();
    ASSERT_EQ(variables.size(), 2u);
    Tree write(Assign(new kelArrayElementNode(Var("a"), C(V(1))), C(V(5))));
    ASSERT_TRUE(write->Execute(EXECUTE_VALUE, value, script.env));
    Tree step(new kelIncOperatorNode(new kelArrayElementNode(Var("a"), C(V(0))), nullptr));
    ASSERT_TRUE(step->Execute(EXECUTE_VALUE, value, script.env));
    // Starting from 1 and 2, the assignment sets the second element to 5 and the step raises the
    // first to 2. The last two checks tie it together: the first variable is the very value p has
    // pointed at since before the listing.
    EXPECT_EQ(variables.back().GetValuePtr()->GetInt(), 5);
    EXPECT_EQ(variables.front().GetValuePtr(), p->GetDereference());
    EXPECT_EQ(p->GetDereference()->GetInt(), 2);
}

// --- dereference and address-of ----------------------------------------------

TEST(kelAccessOperatorNodePointerTest, AddressStoredInAPointerWritesTheVariable)
{
    Script script;
    V* x = script.Add("x", V(1));
    V* p = script.Add("p", IntPointerType());
    // int* p = &x; *p = 5;
    Tree take(Assign(Var("p"), new kelAddressOperatorNode(nullptr, Var("x"))));
    // This must run after `take`. Until then p is a null int*, and writing through it would raise
    // RTE_NULL_DEREFERENCE.
    Tree write(Assign(new kelDereferenceOperatorNode(nullptr, Var("p")), C(V(5))));
    V value;
    ASSERT_TRUE(take->Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_EQ(p->GetTypeString(), "int*");
    EXPECT_EQ(p->GetDereference(), x);
    ASSERT_TRUE(write->Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_EQ(x->GetInt(), 5);
}

// The result of `&` is a pointer value in all three modes and never a reference to one, since the
// pointer itself has no storage. Its type is the operand's type with one more level, so x gives
// int* and the pointer q gives int**.
TEST(kelAccessOperatorNodePointerTest, AddressIsAPlainPointerOneLevelUp)
{
    Script script;
    V* x = script.Add("x", V(1));
    V* q = script.Add("q", IntPointerType());
    for (int mode : {EXECUTE_VALUE, EXECUTE_LVALUE, EXECUTE_LVALUE_IF_POSSIBLE}) {
        kelAddressOperatorNode address(nullptr, Var("x"));
        V value;
        ASSERT_TRUE(address.Execute(mode, value, script.env));
        EXPECT_FALSE(value.IsReference());
        EXPECT_EQ(value.GetTypeString(), "int*");
        EXPECT_EQ(value.GetDereference(), x);
    }
    kelAddressOperatorNode pointerAddress(nullptr, Var("q"));
    V value;
    ASSERT_TRUE(pointerAddress.Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_EQ(value.GetTypeString(), "int**");
    EXPECT_EQ(value.GetDereference(), q);
}

TEST(kelAccessOperatorNodePointerTest, DereferencedAddressIsTheVariable)
{
    Script script;
    V* x = script.Add("x", V(3));
    // A maker, because one tree is kept for reading while the other goes into the assignment.
    // `*&x` has to behave like x itself: a plain value when read, the variable when written, and
    // the address of x when an l-value is asked for.
    auto starAmp = [] { return new kelDereferenceOperatorNode(nullptr, new kelAddressOperatorNode(nullptr, Var("x"))); };
    Tree read(starAmp());
    V value;
    ASSERT_TRUE(read->Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_FALSE(value.IsReference());
    EXPECT_EQ(value.GetInt(), 3);

    Tree write(Assign(starAmp(), C(V(8))));
    ASSERT_TRUE(write->Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_EQ(x->GetInt(), 8);

    V reference;
    ASSERT_TRUE(read->Execute(EXECUTE_LVALUE, reference, script.env));
    EXPECT_EQ(reference.GetAddress(), x);
}

TEST(kelAccessOperatorNodePointerTest, AddressOfAnElementPointsAtTheElement)
{
    Script script;
    V* array = script.Add("a", MakeArray({V(10), V(11), V(12)}));
    script.Add("p", IntPointerType());
    Tree take(Assign(Var("p"), new kelAddressOperatorNode(nullptr, new kelArrayElementNode(Var("a"), C(V(1))))));
    Tree write(Assign(new kelDereferenceOperatorNode(nullptr, Var("p")), C(V(99))));
    V value;
    ASSERT_TRUE(take->Execute(EXECUTE_VALUE, value, script.env));
    ASSERT_TRUE(write->Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_EQ((*array->GetObjectCallStackItem())->FindValue("1")->GetInt(), 99);
}

TEST(kelAccessOperatorNodePointerTest, DereferenceOfAPointerReturnedByAnExpression)
{
    Script script;
    V* x = script.Add("x", V(1));
    int runs = 0;
    // *f() = 6 with f returning &x: the pointer is no l-value, its pointee is.
    auto pointerToX = [&](int mode, V& result, kelInterpreterEnvironment&) {
        ++runs;
        // The fake refuses the l-value modes, as a function's returned pointer would. The
        // dereference must therefore ask its operand for a value, even when it is itself wanted as
        // an l-value.
        if (mode != EXECUTE_VALUE)
            return false;
        result = V(T(TYPE_INT, 1), x);
        return true;
    };
    Tree write(Assign(new kelDereferenceOperatorNode(nullptr, new FakeNode(pointerToX)), C(V(6))));
    V value;
    ASSERT_TRUE(write->Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_EQ(x->GetInt(), 6);
    kelDereferenceOperatorNode argument(nullptr, new FakeNode(pointerToX));
    ASSERT_TRUE(argument.Execute(EXECUTE_LVALUE_IF_POSSIBLE, value, script.env));
    EXPECT_EQ(value.GetAddress(), x);
    // Two executions, two runs. Had the dereference first tried an l-value mode and then fallen
    // back, the function behind the pointer would have been called more than once for each
    // expression.
    EXPECT_EQ(runs, 2);
}

TEST(kelAccessOperatorNodePointerTest, DereferenceErrorsAndFunctionValues)
{
    Script script;
    script.Add("n", V(4));
    script.Add("p", IntPointerType());
    // An int that is no pointer gets the same error code as a null pointer; there is no separate
    // code for a wrong type here.
    kelDereferenceOperatorNode nonPointer(nullptr, Var("n"));
    EXPECT_EQ(script.ErrorOf(nonPointer), RTE_NULL_DEREFERENCE);
    kelDereferenceOperatorNode null(nullptr, Var("p"));
    EXPECT_EQ(script.ErrorOf(null, EXECUTE_LVALUE), RTE_NULL_DEREFERENCE);
    EXPECT_EQ(script.env.GetLastErrorMsg(), kelRuntimeErrors::NullDereference());

    // A function value, built from an empty handle. Both `*f` and `&f` give the function value
    // back, without a reference and without a pointer level, and the null handle is not an error
    // for either.
    script.Add("f", V(kelHandle<kelFunctionDeclarationNode>()));
    // The casts give both entries one common type, which the braced list needs for its element
    // type to be deduced.
    for (kelOperatorNode* node : {static_cast<kelOperatorNode*>(new kelDereferenceOperatorNode(nullptr, Var("f"))),
                                  static_cast<kelOperatorNode*>(new kelAddressOperatorNode(nullptr, Var("f")))}) {
        Tree tree(node);
        V value;
        ASSERT_TRUE(tree->Execute(EXECUTE_VALUE, value, script.env));
        EXPECT_TRUE(value.IsFunction());
        EXPECT_FALSE(value.IsReference());
    }
}

TEST(kelAccessOperatorNodePointerTest, AddressOfAValueWithoutStorageIsRefused)
{
    Script script;
    script.Add("a", V(1));
    // &(a = 2): the assignment's value ends with the evaluation.
    kelAddressOperatorNode address(nullptr, new kelParenthisNode(Assign(Var("a"), C(V(2)))));
    EXPECT_EQ(script.ErrorOf(address), RTE_LVALUE_REQUIRED);
    // A constant fails with a different code than the assignment above. It refuses the l-value
    // itself, while the bracketed assignment does yield a value, just one that has no lasting
    // place to point at.
    kelAddressOperatorNode constant(nullptr, C(V(1)));
    EXPECT_EQ(script.ErrorOf(constant), RTE_CONST_NO_LVALUE);
}

// --- typeof, __exists, _*exists ----------------------------------------------

TEST(kelAccessOperatorNodeQueryTest, TypeofGivesTheTypeText)
{
    struct Row
    {
        V value;
        std::string text;
    };
    Script script;
    V* x = script.Add("x", V(1));
    // The text comes from the type, not from what the value holds: an object gives its class name,
    // and the null Point** is still named in full. The int* row points at `x` in the outer script,
    // which therefore has to outlive the loop.
    const std::vector<Row> rows = {
        {V(1), "int"},           {V(1.5), "double"}, {V("s"), "string"},           {V(true), "bool"},
        {V('c'), "char"},        {MakeObject("Point"), "Point"}, {V(T(TYPE_INT, 1), x), "int*"},
        {MakeArray({}), "array"}, {V(T(TYPE_OBJECT, 2, false, "Point"), nullptr), "Point**"},
    };
    for (const Row& row : rows) {
        Script own;
        own.Add("v", row.value);
        kelTypeofOperatorNode typeOf(nullptr, Var("v"));
        V value;
        ASSERT_TRUE(typeOf.Execute(EXECUTE_VALUE, value, own.env));
        EXPECT_TRUE(value.IsString());
        EXPECT_EQ(value.GetString(), row.text);
    }
}

// __exists looks at the operand node and does not run it. Anything other than a bare variable name
// gives false from Execute with no error and no result, even the same name in brackets. The fake's
// counter staying at 0 shows that it was not evaluated.
TEST(kelAccessOperatorNodeQueryTest, ExistsLooksUpABareNameOnly)
{
    Script script;
    script.Add("x", V(1));
    script.Add("name", V("x"));
    script.Add("other", V("nope"));
    struct Row
    {
        std::string name;
        kelInterpreterNode* operand;
        bool yields;
        bool exists;
    };
    int runs = 0;
    const std::vector<Row> rows = {
        {"declared", Var("x"), true, true},
        {"undeclared", Var("y"), true, false},
        {"parenthesised", new kelParenthisNode(Var("x")), false, false},
        {"constant", C(V("x")), false, false},
        {"other node", new FakeNode([&](int, V&, kelInterpreterEnvironment&) { return ++runs > 0; }), false, false},
    };
    for (const Row& row : rows) {
        kelExistsOperatorNode exists(nullptr, row.operand);
        V value;
        EXPECT_EQ(exists.Execute(EXECUTE_VALUE, value, script.env), row.yields) << row.name;
        if (row.yields) {
            EXPECT_EQ(value.GetType(), TYPE_BOOL);
            EXPECT_EQ(value.GetBool(), row.exists) << row.name;
        }
    }
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(script.env.GetLastErrorCode(), 0);

    // This operator does evaluate its operand and then looks up the variable that the resulting
    // string names. `name` holds "x", which exists, and `other` holds "nope", which does not. The
    // answer is about the named variable, not about the one that holds the text.
    kelDereferenceExistsOperatorNode byName(nullptr, Var("name"));
    kelDereferenceExistsOperatorNode byOther(nullptr, Var("other"));
    V value;
    ASSERT_TRUE(byName.Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_TRUE(value.GetBool());
    ASSERT_TRUE(byOther.Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_FALSE(value.GetBool());
}

// These operators produce values without storage. When an l-value is merely preferred they return
// false and leave the error code at 0, so the caller can ask again for a value. When it is
// required they raise RTE_CONST_NO_LVALUE. Element and member access differ here, as they fall
// back to the value by themselves.
TEST(kelAccessOperatorNodeQueryTest, WordOperatorsRefuseTheLValueModes)
{
    std::vector<std::function<kelOperatorNode*()>> makers = {
        [] { return new kelTypeofOperatorNode(nullptr, Var("x")); },
        [] { return new kelExistsOperatorNode(nullptr, Var("x")); },
        [] { return new kelDereferenceExistsOperatorNode(nullptr, C(V("x"))); },
        [] {
            kelNewOperatorNode* node = new kelNewOperatorNode();
            node->SetNewType(T(TYPE_INT));
            return node;
        },
        [] { return new kelDeleteOperatorNode(nullptr, Var("p")); },
    };
    for (const auto& make : makers) {
        Script script;
        script.Add("x", V(1));
        script.Add("p", IntPointerType());
        std::unique_ptr<kelOperatorNode> node(make());
        V value;
        EXPECT_FALSE(node->Execute(EXECUTE_LVALUE_IF_POSSIBLE, value, script.env)) << node->GetOperatorText();
        EXPECT_EQ(script.env.GetLastErrorCode(), 0);
        EXPECT_EQ(script.ErrorOf(*node, EXECUTE_LVALUE), RTE_CONST_NO_LVALUE) << node->GetOperatorText();
    }
}

// --- new and delete ----------------------------------------------------------

TEST(kelAccessOperatorNodeStorageTest, NewIntThenDeleteLeavesTheVariableNull)
{
    Script script;
    V* p = script.Add("p", IntPointerType());
    Tree make(Assign(Var("p"), New(T(TYPE_INT))));
    V value;
    ASSERT_TRUE(make->Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_EQ(p->GetTypeString(), "int*");
    // Kept for the registry check after the delete, where its address is all that is used. The
    // value behind it must not be read any more by then.
    V* made = p->GetDereference();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetTypeString(), "int");
    EXPECT_EQ(made->GetInt(), 0);
    EXPECT_TRUE(IsValueMadeByNew(made));

    kelDeleteOperatorNode remove(nullptr, Var("p"));
    // A delete succeeds but produces no value. The 17 has to survive, which shows that the result
    // argument was not written.
    V untouched(17);
    ASSERT_TRUE(remove.Execute(EXECUTE_VALUE, untouched, script.env));
    EXPECT_EQ(untouched.GetInt(), 17);
    EXPECT_EQ(p->GetDereference(), nullptr);
    EXPECT_EQ(p->GetTypeString(), "int*");
    EXPECT_FALSE(IsValueMadeByNew(made));

    // A second delete of the nulled pointer only warns.
    CerrCapture capture;
    ASSERT_TRUE(remove.Execute(EXECUTE_VALUE, untouched, script.env));
    EXPECT_EQ(capture.Text(), "Error: deleting 0 pointer !\n");
}

// Many values made by new and deleted in another order: each one is known as made by
// new exactly until its own delete.
TEST(kelAccessOperatorNodeStorageTest, ManyValuesAreKnownUntilTheirOwnDelete)
{
    const std::size_t count = 3000;
    Script script;
    V* p = script.Add("p", IntPointerType());
    // The registry is shared by the whole process and takes no environment, so values left by
    // other tests may be in it. All counts are therefore compared with this starting number, not
    // with 0.
    const std::size_t before = GetNumberOfValuesMadeByNew();
    Tree make(Assign(Var("p"), New(T(TYPE_INT))));
    // p is overwritten on every turn, so these addresses are the one way back to the values. All
    // are made before the first delete; otherwise the allocator could hand out a freed address
    // again and a deleted value would seem to be known.
    std::vector<V*> made;
    for (std::size_t i = 0; i < count; ++i) {
        V value;
        ASSERT_TRUE(make->Execute(EXECUTE_VALUE, value, script.env));
        made.push_back(p->GetDereference());
    }
    EXPECT_EQ(GetNumberOfValuesMadeByNew(), before + count);

    kelDeleteOperatorNode remove(nullptr, Var("p"));
    std::vector<bool> deleted(count, false);
    // Deletes in steps of 7 that wrap at 3000: turn 428 takes value 2996, and turn 429 takes 3003
    // % 3000 = 3. The registry thus shrinks neither from the front nor from the back, which would
    // put little strain on its bookkeeping.
    for (std::size_t step = 0; step < count; ++step) {
        // 7 and 3000 have no common divisor, so this visits every value once.
        const std::size_t which = (step * 7) % count;
        *p = V(IntPointerType().GetInterpreterType(), made[which]);
        V value;
        ASSERT_TRUE(remove.Execute(EXECUTE_VALUE, value, script.env));
        deleted[which] = true;
        EXPECT_FALSE(IsValueMadeByNew(made[which]));
        // One entry must go with each delete, neither more nor fewer. After the first turn, where
        // `step` is 0, 2999 of the new ones remain.
        EXPECT_EQ(GetNumberOfValuesMadeByNew(), before + count - step - 1);
        // Checking all remaining values after every delete would take millions of lookups. Doing
        // it each 250 turns gives 12 passes, which still catch an entry lost through the removal
        // of another. The `deleted` flags skip those already freed.
        if (step % 250 == 0) {
            for (std::size_t i = 0; i < count; ++i) {
                if (!deleted[i]) {
                    ASSERT_TRUE(IsValueMadeByNew(made[i])) << i << " after " << step;
                }
            }
        }
    }
    EXPECT_EQ(GetNumberOfValuesMadeByNew(), before);
}

TEST(kelAccessOperatorNodeStorageTest, NewConvertsItsInitialiserToTheCreatedType)
{
    struct Row
    {
        T type;
        V initial;
        std::string text;
        std::string pointerType;
    };
    // The initialiser is converted to the type being created, not the other way round: 2.5 becomes
    // the int 2, the int 2 becomes a double that prints as 2.000000, and the string "true" becomes
    // a bool.
    const std::vector<Row> rows = {
        {T(TYPE_INT), V(2.5), "2", "int*"},
        {T(TYPE_DOUBLE), V(2), "2.000000", "double*"},
        {T(TYPE_STRING), V(3), "3", "string*"},
        {T(TYPE_BOOL), V("true"), "true", "bool*"},
    };
    for (const Row& row : rows) {
        Script script;
        Tree make(New(row.type, C(row.initial)));
        V pointer;
        ASSERT_TRUE(make->Execute(EXECUTE_VALUE, pointer, script.env));
        EXPECT_EQ(pointer.GetTypeString(), row.pointerType);
        V* made = pointer.GetDereference();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetTypeString(), row.type.GetTypeString());
        EXPECT_EQ(made->GetString(), row.text);
        // delete needs an l-value to set to null, so the pointer from `new` first has to be stored
        // in a variable.
        script.Add("p", pointer);
        kelDeleteOperatorNode remove(nullptr, Var("p"));
        V ignored;
        ASSERT_TRUE(remove.Execute(EXECUTE_VALUE, ignored, script.env));
    }
}

TEST(kelAccessOperatorNodeStorageTest, DeleteFreesOnlyWhatNewMade)
{
    Script script;
    V* x = script.Add("x", V(1));
    script.Add("p", V(T(TYPE_INT, 1), x));
    // int x; int* p = &x; delete p; leaves x alone.
    kelDeleteOperatorNode addressTaken(nullptr, Var("p"));
    // The pointer is valid and has the right type; what is missing is an entry in the registry of
    // values made by new. This check keeps a script from freeing a variable that the environment
    // owns.
    EXPECT_EQ(script.ErrorOf(addressTaken), RTE_NO_POINTER_FOR_DELETE);
    EXPECT_EQ(script.env.GetLastErrorMsg(), kelRuntimeErrors::NoPointerForDelete());
    EXPECT_EQ(x->GetInt(), 1);

    // Two pointers to one value made by new: the second delete finds it gone.
    V* q = script.Add("q", IntPointerType());
    V* r = script.Add("r", IntPointerType());
    Tree make(Assign(Var("q"), New(T(TYPE_INT))));
    Tree copy(Assign(Var("r"), Var("q")));
    V value;
    ASSERT_TRUE(make->Execute(EXECUTE_VALUE, value, script.env));
    ASSERT_TRUE(copy->Execute(EXECUTE_VALUE, value, script.env));
    ASSERT_EQ(q->GetDereference(), r->GetDereference());
    kelDeleteOperatorNode first(nullptr, Var("q"));
    kelDeleteOperatorNode second(nullptr, Var("r"));
    // Sets q to null and frees the value. r is not touched and still holds the old address, which
    // is what the rest of the test is about.
    ASSERT_TRUE(first.Execute(EXECUTE_VALUE, value, script.env));
    // The error report lists r; its freed target reads as null, never as freed memory.
    script.env.SetSilentMode(false);
    CoutCapture report;
    EXPECT_EQ(script.ErrorOf(second), RTE_NO_POINTER_FOR_DELETE);
    EXPECT_NE(report.Text().find("no pointer for delete"), std::string::npos);
    // Reading through the stale pointer is answered as if it were null. The address has to be
    // checked before it is followed, since the memory behind it is gone.
    kelDereferenceOperatorNode readStale(nullptr, Var("r"));
    EXPECT_EQ(script.ErrorOf(readStale), RTE_NULL_DEREFERENCE);
}

TEST(kelAccessOperatorNodeStorageTest, DeleteErrors)
{
    Script script;
    script.Add("n", V(3));
    kelDeleteOperatorNode notPointer(nullptr, Var("n"));
    EXPECT_EQ(script.ErrorOf(notPointer), RTE_NO_POINTER_FOR_DELETE);
    // A constant refuses the l-value itself (5022); an operand that merely yields
    // nothing makes delete report its own 5004.
    kelDeleteOperatorNode constant(nullptr, C(V(0)));
    EXPECT_EQ(script.ErrorOf(constant), RTE_CONST_NO_LVALUE);
    kelDeleteOperatorNode nothing(nullptr, new FakeNode([](int, V&, kelInterpreterEnvironment&) { return false; }));
    // The operand raised nothing itself, so delete has to supply the error. The message is checked
    // too, because the code RTE_LVALUE_REQUIRED is also used by address-of.
    EXPECT_EQ(script.ErrorOf(nothing), RTE_LVALUE_REQUIRED);
    EXPECT_EQ(script.env.GetLastErrorMsg(), kelRuntimeErrors::LValueForDelete());
}

TEST(kelAccessOperatorNodeStorageTest, StorageReachedThroughReferenceVariables)
{
    Script script;
    V* array = script.Add("a", MakeArray({V(10), V(11)}));
    V* p = script.Add("p", IntPointerType());
    // int& style aliases, as reference parameters hold them: r refers to a, rp to p.
    kelHandle<V> r(new V());
    r->SetRef(array, array->GetInterpreterTypeRef());
    script.env.AddNewVariable("r", r);
    kelHandle<V> rp(new V());
    rp->SetRef(p, p->GetInterpreterTypeRef());
    script.env.AddNewVariable("rp", rp);

    Tree write(Assign(new kelArrayElementNode(Var("r"), C(V(1))), C(V(5))));
    V value;
    ASSERT_TRUE(write->Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_EQ((*array->GetObjectCallStackItem())->FindValue("1")->GetInt(), 5);

    Tree make(Assign(Var("rp"), New(T(TYPE_INT))));
    ASSERT_TRUE(make->Execute(EXECUTE_VALUE, value, script.env));
    ASSERT_NE(p->GetDereference(), nullptr);
    // Deleting through the alias has to reach p. Its target becomes null while p remains an
    // ordinary int* variable; setting rp itself to null would leave p with a freed address.
    kelDeleteOperatorNode remove(nullptr, Var("rp"));
    ASSERT_TRUE(remove.Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_EQ(p->GetDereference(), nullptr);
    EXPECT_FALSE(p->IsReference());
    EXPECT_EQ(p->GetTypeString(), "int*");
}

TEST(kelAccessOperatorNodeStorageTest, InitialiserErrorLeavesNothingBehind)
{
    Script script;
    const std::size_t before = GetNumberOfValuesMadeByNew();
    // The lambda states its return type because its body has no return statement: RaiseError does
    // not come back, and the error leaves the `new` node in the middle of its work.
    Tree make(New(T(TYPE_INT), new FakeNode([](int, V&, kelInterpreterEnvironment& env) -> bool {
                      env.RaiseError(RTE_DIVISION_BY_ZERO, kelRuntimeErrors::DivisionByZero());
                  })));
    EXPECT_EQ(script.ErrorOf(*make), RTE_DIVISION_BY_ZERO);
    // Creates an int* whose initialiser is the int 5, a conversion that is not allowed. The
    // registry count below has to match the starting number after both failures, so a value that
    // could not be initialised must not stay listed.
    Tree badCast(New(T(TYPE_INT, 1), C(V(5))));
    EXPECT_EQ(script.ErrorOf(*badCast), RTE_CAN_NOT_CAST);
    EXPECT_EQ(GetNumberOfValuesMadeByNew(), before);
}

// --- __dbghalt ---------------------------------------------------------------

TEST(kelAccessOperatorNodeHaltTest, HaltWritesTheBreakpointLineAndRaises5025)
{
    // The halt ignores the mode. It raises RTE_USER_BREAKPOINT even where an l-value is wanted,
    // whereas other operators without storage would return false or report RTE_CONST_NO_LVALUE.
    for (int mode : {EXECUTE_VALUE, EXECUTE_LVALUE, EXECUTE_LVALUE_IF_POSSIBLE}) {
        Script script;
        kelDebugHaltNode halt;
        CerrCapture capture;
        EXPECT_EQ(script.ErrorOf(halt, mode), RTE_USER_BREAKPOINT);
        EXPECT_EQ(script.env.GetLastErrorMsg(), kelRuntimeErrors::UserBreakpoint());
        EXPECT_EQ(capture.Text(), "user breakpoint\n");
    }
    Script script;
    kelDebugHaltNode other(nullptr, C(V("calls")));
    CerrCapture capture;
    EXPECT_EQ(script.ErrorOf(other), RTE_USER_BREAKPOINT);
    EXPECT_EQ(capture.Text(), "user breakpoint\n");
}

// --- scope helpers -----------------------------------------------------------

TEST(kelAccessOperatorNodeScopeTest, ExecuteInObjectScopeBalancesTheStack)
{
    Script script;
    V object = MakeObject("C");
    AddMember(object, "m", V(2));
    // A local node on the C++ stack, run several times: ExecuteInObjectScope uses the node it is
    // given and must not delete it.
    kelVariableNode member("m");
    V value;
    ASSERT_TRUE(ExecuteInObjectScope(EXECUTE_VALUE, object, value, &member, script.env));
    EXPECT_EQ(value.GetInt(), 2);
    EXPECT_EQ(script.env.GetCallStackSize(), 1);

    // A value without an item runs nothing.
    EXPECT_FALSE(ExecuteInObjectScope(EXECUTE_VALUE, V(1), value, &member, script.env));
    EXPECT_FALSE(ExecuteInObjectScope(EXECUTE_VALUE, object, value, nullptr, script.env));
    EXPECT_EQ(script.env.GetCallStackSize(), 1);
}

// A false from CallObjectDestructor means that there was nothing to run, not that something
// failed. It covers an object whose class is not registered as well as a value that is no object,
// and no item is left on the stack.
TEST(kelAccessOperatorNodeScopeTest, ObjectOfAnUnknownClassHasNoDestructorToRun)
{
    Script script;
    V object = MakeObject("Unknown");
    EXPECT_FALSE(CallObjectDestructor(object, script.env));
    V number(1);
    EXPECT_FALSE(CallObjectDestructor(number, script.env));
    EXPECT_EQ(script.env.GetCallStackSize(), 1);
}

// --- objects of a registered class -------------------------------------------

typedef std::list<kelHandle<kelInterpreterNode>> NodeList;
typedef kelFunctionDeclarationNode::ArgumentList Params;

kelHandle<kelVariableDeclarationNode> Param(const std::string& name, const T& type)
{
    return kelHandle<kelVariableDeclarationNode>(
        new kelVariableDeclarationNode(name, type, -1, nullptr, nullptr, nullptr, std::list<std::string>()));
}

kelInterpreterNode* Block(const NodeList& statements)
{
    return new kelBlockNode(statements);
}

// Wraps a raw node for the statement and argument lists. From then on the handle owns it, so the
// node must not be deleted or put into a Tree as well.
kelHandle<kelInterpreterNode> Statement(kelInterpreterNode* node)
{
    return kelHandle<kelInterpreterNode>(node);
}

// The same node adds numbers and joins strings. ClassScript uses it for a * 10 + b as well as for
// the text that the destructor appends to `log`.
kelInterpreterNode* Plus(kelInterpreterNode* left, kelInterpreterNode* right)
{
    return new kelAddOperatorNode(left, right);
}

// Builds a function with a block as its body. The function can be called by name once the
// declaration has been executed in an environment. Tests that do so own the declaration in a
// variable declared after the script, so it is destroyed before the environment.
kelInterpreterFunctionDeclarationNode* Function(const std::string& name, const T& returnType, const Params& params,
                                                const NodeList& body)
{
    return new kelInterpreterFunctionDeclarationNode(name, false, false, returnType, params, Block(body), NodeList());
}

// Turns a function into a public method of the class C by giving it a name of the form "C#set";
// the function table lists it that way. The class name is fixed in here, so the helper cannot be
// used for any other class. Constructors and the destructor are built through it too, under the
// names "C" and "~C".
kelHandle<kelInterpreterNode> Method(const std::string& name, const T& returnType, const Params& params,
                                     const NodeList& body)
{
    kelInterpreterFunctionDeclarationNode* method = Function(name, returnType, params, body);
    method->SetNewMethodName("C#" + name, SCOPE_PUBLIC);
    return kelHandle<kelInterpreterNode>(method);
}

kelFunctionCallNode* Call(const std::string& name, const NodeList& args = NodeList())
{
    return CreateFunctionCallNode(name, args);
}

// An object of C and a pointer to one; they differ in the pointer depth alone. The second is the
// type of a variable that receives the result of `new C`.
const T kObjectC(TYPE_OBJECT, 0, false, "C");
const T kPointerC(TYPE_OBJECT, 1, false, "C");

// A script with the class C registered:
//   class C { int x; string id;
//             C() {}  C(int v) { x = v; }  C(int a, int b) { x = a * 10 + b; }
//             ~C() { log = log + id + ";"; }
//             void set(int v) { x = v; }  int bump() { calls = calls + 1; return x; } };
// and the globals `string log` and `int calls`.
struct ClassScript : Script
{
    ClassScript()
    {
        // Both are variables of the script's bottom item. Methods find them by name below the
        // object's item, which lets a test see from outside what ran inside a method.
        log = Add("log", V(""));
        calls = Add("calls", V(0));
        const NodeList members = {
            Statement(new kelVariableDeclarationNode("x", T(TYPE_INT), -1, nullptr, nullptr, nullptr, {})),
            Statement(new kelVariableDeclarationNode("id", T(TYPE_STRING), -1, nullptr, nullptr, nullptr, {}))};
        // The three overloads set x in ways that can be told apart: no argument leaves it at 0,
        // one argument is stored as it is, and two give a * 10 + b, so C(1, 2) leaves 12.
        const NodeList constructors = {
            Method("C", T(TYPE_VOID), Params(), NodeList()),
            Method("C", T(TYPE_VOID), {Param("v", T(TYPE_INT))}, {Statement(Assign(Var("x"), Var("v")))}),
            Method("C", T(TYPE_VOID), {Param("a", T(TYPE_INT)), Param("b", T(TYPE_INT))},
                   {Statement(Assign(Var("x"), Plus(new kelMultOperatorNode(Var("a"), C(V(10))), Var("b"))))})};
        // Appends the object's id and a semicolon to `log`, which turns the order of destruction
        // into text. An object whose id was set to "gone" leaves "gone;".
        const kelHandle<kelInterpreterNode> destructor = Method(
            "~C", T(TYPE_VOID), Params(), {Statement(Assign(Var("log"), Plus(Plus(Var("log"), Var("id")), C(V(";")))))});
        const NodeList methods = {
            Method("set", T(TYPE_VOID), {Param("v", T(TYPE_INT))}, {Statement(Assign(Var("x"), Var("v")))}),
            Method("bump", T(TYPE_INT), Params(),
                   {Statement(Assign(Var("calls"), Plus(Var("calls"), C(V(1))))),
                    Statement(new kelReturnNode(Var("x")))})};
        // Executing the declaration is what registers the class in the environment. Without it,
        // ConstructObject and `new` would not find C. The node has to stay alive as long as the
        // class is used, hence the member that owns it.
        classDecl.reset(new kelClassDeclarationNode(
            "C", new kelClassBlockNode(methods, members, constructors, destructor), std::list<std::string>()));
        V ignored;
        classDecl->Execute(EXECUTE_VALUE, ignored, env);
    }

    // A new object of C built with the constructor that `args` select.
    V MakeC(const NodeList& args = NodeList())
    {
        // The value gets its type first, and ConstructObject then fills in the members and runs
        // the matching constructor. The call node serves to select and feed the constructor and is
        // freed when this method returns.
        V object(kObjectC);
        std::unique_ptr<kelFunctionCallNode> constructor(Call("C", args));
        ConstructObject("C", object, constructor.get(), env);
        return object;
    }

    // Finds a member in the object's own item. Most callers dereference the result directly, so
    // the name has to be one that the class declares; for a missing member the lookup gives no
    // value to point at.
    static V* Member(const V& object, const std::string& name)
    {
        return (*object.GetObjectCallStackItem())->FindValue(name);
    }

    // Declared after the environment, so it leaves the class table before the
    // environment ends.
    std::unique_ptr<kelClassDeclarationNode> classDecl;
    V* log = nullptr;
    V* calls = nullptr;
};

TEST(kelAccessOperatorNodeClassTest, MethodArgumentsAreEvaluatedInTheCallersScope)
{
    ClassScript script;
    V* a = script.Add("a", script.MakeC());
    script.Add("p", V(kPointerC, a));
    V* x = script.Add("x", V(7));
    // a.set(x) with a local x and a member x: the argument is the local.
    kelObjectElementNode viaObject(Var("a"), Call("set", {Statement(Var("x"))}));
    V value;
    ASSERT_TRUE(viaObject.Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_EQ(ClassScript::Member(*a, "x")->GetInt(), 7);

    *x = V(9);
    kelPointerDereferenceOperatorNode viaPointer(Var("p"), Call("set", {Statement(Var("x"))}));
    ASSERT_TRUE(viaPointer.Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_EQ(ClassScript::Member(*a, "x")->GetInt(), 9);
    EXPECT_EQ(script.env.GetCallStackSize(), 1);
}

// One access whose member is replaced runs each member as what it is: a name, a
// call without arguments, a call with them.
TEST(kelAccessOperatorNodeClassTest, PointerAccessRunsEachMemberItIsGiven)
{
    ClassScript script;
    V* a = script.Add("a", script.MakeC({Statement(C(V(3)))}));
    script.Add("p", V(kPointerC, a));
    kelPointerDereferenceOperatorNode access(Var("p"), Var("x"));
    // The access does not delete a child it gives up.
    const auto replaceMember = [&access](kelInterpreterNode* member) {
        std::unique_ptr<kelInterpreterNode> old(access.GetRightNode());
        access.SetRightNode(member);
    };
    V value;
    ASSERT_TRUE(access.Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_EQ(value.GetInt(), 3);
    // From a name to a call without arguments: bump returns x, still 3, so the value alone would
    // not prove that the method ran. The counter going to 1 does.
    replaceMember(Call("bump"));
    ASSERT_TRUE(access.Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_EQ(value.GetInt(), 3);
    EXPECT_EQ(script.calls->GetInt(), 1);
    replaceMember(Call("set", {Statement(C(V(8)))}));
    ASSERT_TRUE(access.Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_EQ(ClassScript::Member(*a, "x")->GetInt(), 8);
    replaceMember(Var("x"));
    // Back to a plain name and asked for as an l-value. The node must have dropped any memory of
    // having held a method call, since a call has no l-value and would be refused.
    ASSERT_TRUE(access.Execute(EXECUTE_LVALUE, value, script.env));
    EXPECT_EQ(value.GetAddress(), ClassScript::Member(*a, "x"));
    EXPECT_EQ(script.env.GetCallStackSize(), 1);
}

TEST(kelAccessOperatorNodeClassTest, MethodCallAsArgumentRunsOnceAndPassesItsResult)
{
    ClassScript script;
    std::unique_ptr<kelInterpreterFunctionDeclarationNode> identity(
        Function("identity", T(TYPE_INT), {Param("v", T(TYPE_INT))}, {Statement(new kelReturnNode(Var("v")))}));
    V value;
    identity->Execute(EXECUTE_VALUE, value, script.env);
    script.Add("a", script.MakeC({Statement(C(V(4)))}));
    // identity(a.bump())
    std::unique_ptr<kelFunctionCallNode> call(
        Call("identity", {Statement(new kelObjectElementNode(Var("a"), Call("bump")))}));
    ASSERT_TRUE(call->Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_EQ(value.GetInt(), 4);
    // Arguments may first be asked for as l-values. A method call has to turn that down without
    // running; otherwise bump would run for the attempt and again for the value, and the counter
    // would be 2.
    EXPECT_EQ(script.calls->GetInt(), 1);

    // A method call has no l-value.
    kelObjectElementNode bump(Var("a"), Call("bump"));
    EXPECT_EQ(script.ErrorOf(bump, EXECUTE_LVALUE), RTE_CONST_NO_LVALUE);
}

TEST(kelAccessOperatorNodeClassTest, NewRunsTheConstructorThatMatchesTheArguments)
{
    struct Row
    {
        std::string name;
        NodeList args;
        int x;
    };
    // The middle row has a trap: the class has a member x and the caller a variable x. The
    // argument must be the caller's 7, evaluated before the new object's scope is entered, and not
    // the fresh member's 0. The last row gives 1 * 10 + 2 = 12.
    const std::vector<Row> rows = {
        {"no arguments", NodeList(), 0},
        {"local x", {Statement(Var("x"))}, 7},
        {"two arguments", {Statement(C(V(1))), Statement(C(V(2)))}, 12},
    };
    for (const Row& row : rows) {
        ClassScript script;
        script.Add("x", V(7));
        V* p = script.Add("p", V(kPointerC, nullptr));
        // Kept as a raw pointer for the comparison with GetCreator below; the node itself belongs
        // to `assign`.
        kelNewOperatorNode* make = New(kObjectC, Call("C", row.args));
        Tree assign(Assign(Var("p"), make));
        V value;
        ASSERT_TRUE(assign->Execute(EXECUTE_VALUE, value, script.env)) << row.name;
        EXPECT_EQ(p->GetTypeString(), "C*");
        V* object = p->GetDereference();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ((*object->GetObjectCallStackItem())->GetUserName(), "C");
        // The object's item remembers the `new` node that made it, by address. That node therefore
        // has to stay alive while the object may still be asked for its creator.
        EXPECT_EQ((*object->GetObjectCallStackItem())->GetCreator(), make);
        EXPECT_EQ(ClassScript::Member(*object, "x")->GetInt(), row.x) << row.name;

        // delete runs the destructor, then frees the object and nulls the pointer.
        *ClassScript::Member(*object, "id") = V("gone");
        kelDeleteOperatorNode remove(nullptr, Var("p"));
        ASSERT_TRUE(remove.Execute(EXECUTE_VALUE, value, script.env));
        EXPECT_EQ(script.log->GetString(), "gone;");
        EXPECT_EQ(p->GetDereference(), nullptr);
        EXPECT_FALSE(IsValueMadeByNew(object));
        EXPECT_EQ(script.env.GetCallStackSize(), 1);
    }
}

TEST(kelAccessOperatorNodeClassTest, NewOfAnUnknownClassReports5012AndKeepsNothing)
{
    ClassScript script;
    // The object has to be set up before its class can be looked up for construction. The count
    // shows that a failure at that point leaves no entry behind in the registry.
    const std::size_t before = GetNumberOfValuesMadeByNew();
    Tree make(New(T(TYPE_OBJECT, 0, false, "Missing"), Call("Missing")));
    EXPECT_EQ(script.ErrorOf(*make), RTE_CLASS_NOT_FOUND);
    EXPECT_EQ(GetNumberOfValuesMadeByNew(), before);
}

// A creator that answers a fixed list of template arguments.
class FixedCreator : public kelCreatorInterface
{
public:
    explicit FixedCreator(const std::list<std::string>& types) : m_Types(types) {}
    // Returns a reference, so the list has to be stored in the creator; a list built on the spot
    // would be gone when the caller reads it.
    const std::list<std::string>& GetAllTemplateTypes() const override { return m_Types; }

private:
    std::list<std::string> m_Types;
};

TEST(kelAccessOperatorNodeClassTest, NewOfAPlaceholderStandingForAClassBuildsAnObjectOfIt)
{
    ClassScript script;
    kelTemplateNode box({"T"}, new kelClassDeclarationNode("Box", new kelClassBlockNode(NodeList(), NodeList(), NodeList(),
                                                                                        kelHandle<kelInterpreterNode>()),
                                                           std::list<std::string>()));
    V ignored;
    box.Execute(EXECUTE_VALUE, ignored, script.env);
    // Code running inside a Box<C> object.
    const FixedCreator creator({"C"});
    // Imitates the item of an object of Box<C>. The user name leads to the template and its
    // placeholder list, and the creator supplies the actual types in the same order, so the first
    // placeholder, T, stands for "C". The item keeps the creator's address, so the creator must
    // outlive its use.
    kelHandle<kelCallStackItem> boxItem(new kelCallStackItem("Object", false));
    boxItem->SetUserName("Box");
    boxItem->SetCreator(&creator);
    script.env.PushCallStackItem(boxItem);

    // There is no constructor call in the tree, as the class is not known until the placeholder is
    // resolved. The object must still be built as a C, with its member x, and the pointer has to
    // be typed C* and not after the placeholder.
    Tree make(New(T(TYPE_TEMPLATE, 0, false, "T")));
    V pointer;
    ASSERT_TRUE(make->Execute(EXECUTE_VALUE, pointer, script.env));
    EXPECT_EQ(pointer.GetTypeString(), "C*");
    V* object = pointer.GetDereference();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ((*object->GetObjectCallStackItem())->GetUserName(), "C");
    EXPECT_NE(ClassScript::Member(*object, "x"), nullptr);

    Tree intPlaceholder(New(T(TYPE_TEMPLATE, 0, false, "T"), C(V(3))));
    const FixedCreator intCreator({"int"});
    // Changing the creator changes what T means for the code that runs next. The same kind of node
    // now creates an int with the value 3, so the meaning has to be resolved on each run from the
    // item on the stack.
    boxItem->SetCreator(&intCreator);
    V intPointer;
    ASSERT_TRUE(intPlaceholder->Execute(EXECUTE_VALUE, intPointer, script.env));
    EXPECT_EQ(intPointer.GetTypeString(), "int*");
    EXPECT_EQ(intPointer.GetDereference()->GetInt(), 3);

    script.Add("p", pointer);
    script.Add("q", intPointer);
    kelDeleteOperatorNode removeObject(nullptr, Var("p"));
    kelDeleteOperatorNode removeInt(nullptr, Var("q"));
    ASSERT_TRUE(removeObject.Execute(EXECUTE_VALUE, ignored, script.env));
    ASSERT_TRUE(removeInt.Execute(EXECUTE_VALUE, ignored, script.env));
    // Undoes the push from above, so the environment ends with the stack it started with.
    script.env.PopCallStackItem();
}

TEST(kelAccessOperatorNodeClassTest, AddressPassedToAPointerParameterLetsTheCalleeWrite)
{
    ClassScript script;
    // void store(int* p) { *p = 5; }
    std::unique_ptr<kelInterpreterFunctionDeclarationNode> store(
        Function("store", T(TYPE_VOID), {Param("p", T(TYPE_INT, 1))},
                 {Statement(Assign(new kelDereferenceOperatorNode(nullptr, Var("p")), C(V(5))))}));
    V value;
    store->Execute(EXECUTE_VALUE, value, script.env);
    V* x = script.Add("x", V(1));
    std::unique_ptr<kelFunctionCallNode> call(
        Call("store", {Statement(new kelAddressOperatorNode(nullptr, Var("x")))}));
    ASSERT_TRUE(call->Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_EQ(x->GetInt(), 5);

    // Functions are no variables for __exists.
    kelExistsOperatorNode exists(nullptr, Var("store"));
    ASSERT_TRUE(exists.Execute(EXECUTE_VALUE, value, script.env));
    EXPECT_FALSE(value.GetBool());

    // __dbghalt "fcn" lists the function table before it stops.
    kelDebugHaltNode halt(nullptr, C(V("fcn")));
    CerrCapture capture;
    EXPECT_EQ(script.ErrorOf(halt), RTE_USER_BREAKPOINT);
    EXPECT_NE(capture.Text().find("store args=%int*\n"), std::string::npos);
    EXPECT_NE(capture.Text().find("C#set args=%int\n"), std::string::npos);
    // Checks that the output ends with the breakpoint line, whose length is 16 with the newline.
    // The function table has to come before it.
    EXPECT_EQ(capture.Text().substr(capture.Text().size() - 16), "user breakpoint\n");
}

// A statement that declares an object of C with the given id in the block's item.
kelHandle<kelInterpreterNode> DeclareC(ClassScript& script, const std::string& id)
{
    // The id is copied into the lambda, while the script is held by reference and has to outlive
    // the block. Declaring() marks the fake as a statement that adds variables to the block. The
    // id is also the variable's name, so the log tells which object was destroyed.
    return Statement((new FakeNode([&script, id](int, V&, kelInterpreterEnvironment& env) {
                          kelHandle<V> object(new V(script.MakeC()));
                          *ClassScript::Member(*object, "id") = V(id);
                          env.AddNewVariable(id, object);
                          return true;
                      }))->Declaring());
}

TEST(kelAccessOperatorNodeClassTest, BlockDestroysItsObjectsInReverseOrder)
{
    struct Row
    {
        std::string name;
        std::function<bool(int, V&, kelInterpreterEnvironment&)> last;
        std::string log;
        int depth;
    };
    // Three ways out of the block destroy its objects, the last one declared first, and restore
    // the depth of 1. A run-time error is different: no destructor runs, so the log is empty, and
    // the block's item stays on the stack, which makes the depth 2.
    const std::vector<Row> rows = {
        {"normal end", [](int, V&, kelInterpreterEnvironment&) { return true; }, "second;first;", 1},
        {"return", [](int, V&, kelInterpreterEnvironment&) -> bool { throw kelReturnException(V(1)); },
         "second;first;", 1},
        {"break", [](int, V&, kelInterpreterEnvironment&) -> bool { throw kelBreakException(); }, "second;first;", 1},
        {"run-time error",
         [](int, V&, kelInterpreterEnvironment& env) -> bool {
             env.RaiseError(RTE_DIVISION_BY_ZERO, kelRuntimeErrors::DivisionByZero());
         },
         "", 2},
    };
    for (const Row& row : rows) {
        ClassScript script;
        V* outer = script.Add("outer", script.MakeC());
        *ClassScript::Member(*outer, "id") = V("outer");
        // A reference and a pointer to an object of the block are not destroyed.
        kelBlockNode block({DeclareC(script, "first"), DeclareC(script, "second"),
                            Statement((new FakeNode([outer](int, V&, kelInterpreterEnvironment& env) {
                                          // Puts a reference and a pointer to `outer` into the
                                          // block's item. If leaving the block treated either as
                                          // an object of its own, the destructor would add
                                          // "outer;" to the log and the comparison would fail.
                                          kelHandle<V> reference(new V());
                                          reference->SetRef(outer, kObjectC);
                                          env.AddNewVariable("ref", reference);
                                          env.AddNewVariable("ptr", kelHandle<V>(new V(kPointerC, outer)));
                                          return true;
                                      }))->Declaring()),
                            Statement(new FakeNode(row.last))});
        V value;
        // The exceptions are part of what is tested: return and break pass on to the caller after
        // the block has cleaned up, and errors pass through as well. They are swallowed here so
        // that the log and the depth can be checked afterwards.
        try {
            block.Execute(EXECUTE_VALUE, value, script.env);
        } catch (const kelImplException&) {
        } catch (const kelRuntimeException&) {
        }
        EXPECT_EQ(script.log->GetString(), row.log) << row.name;
        EXPECT_EQ(script.env.GetCallStackSize(), row.depth) << row.name;
    }
}

} // namespace
