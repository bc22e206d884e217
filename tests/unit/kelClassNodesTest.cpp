// Unit tests of class declarations, class blocks and template classes: registration
// and removal, object construction (items, base objects, members, constructor call),
// destruction order over the whole base hierarchy, template parameter resolution,
// errors, cyclic class graphs, dumps and the missing C++ translation.
#include <gtest/gtest.h>

#include "kelTestSupport.h"

#include <functional>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kelCallStackItem.h"
#include "kelInterpreterEnvironment.h"
#include "kelInterpreterValue.h"
#include "runtime/kelRuntimeError.h"
#include "runtime/kelRuntimeException.h"
#include "tree/kelClassNodes.h"
#include "tree/kelFunctionCallNode.h"
#include "tree/kelFunctionDeclarationNode.h"
#include "tree/kelStatementNodes.h"
#include "tree/kelVariableDeclarationNode.h"

namespace {

typedef kelInterpreterValue V;
typedef kelClassBlockNode::NodeList NodeList;

// Return type of the function declarations built here, constructors and destructors included.
kelInterpreterType Void()
{
    return kelInterpreterType(TYPE_VOID, 0, false, "", false);
}

// The class is given only as text, so the type can be made for a class that is declared later or
// not at all, as the error tests do with "X".
kelInterpreterType ObjectType(const std::string& className)
{
    return kelInterpreterType(TYPE_OBJECT, 0, false, className, false);
}

// A method, constructor or destructor declaration whose body appends `word` to `log`.
kelHandle<kelInterpreterNode> LoggingFunction(const std::string& qualifiedName, std::string& log,
                                              const std::string& word)
{
    // `log` is captured by reference and must outlive the declaration, while `word` is copied
    // because callers pass temporaries such as name + "()". The words come out in the order in
    // which the bodies run.
    FakeNode* body = new FakeNode([&log, word](kelInterpreterEnvironment&) {
        log += word;
        return true;
    });
    return kelHandle<kelInterpreterNode>(new kelInterpreterFunctionDeclarationNode(
        qualifiedName, false, false, Void(), std::vector<kelHandle<kelVariableDeclarationNode>>(), body,
        std::list<kelHandle<kelInterpreterNode>>()));
}

// A declaration with no parameters and a body without statements.
kelHandle<kelInterpreterNode> EmptyFunction(const std::string& qualifiedName)
{
    // The body is a real kelBlockNode with an empty statement list, not a FakeNode that does
    // nothing. The destruction tests expect this form to count as an empty destructor, and a
    // FakeNode body to count as one that must run.
    return kelHandle<kelInterpreterNode>(new kelInterpreterFunctionDeclarationNode(
        qualifiedName, false, false, Void(), std::vector<kelHandle<kelVariableDeclarationNode>>(),
        new kelBlockNode(kelBlockNode::NodeList()), std::list<kelHandle<kelInterpreterNode>>()));
}

kelHandle<kelInterpreterNode> IntMember(const std::string& name)
{
    return kelHandle<kelInterpreterNode>(new kelVariableDeclarationNode(
        name, kelInterpreterType(TYPE_INT), -1, nullptr, nullptr, nullptr, std::list<std::string>()));
}

// A member object of class `className`, declared without constructor arguments.
kelHandle<kelInterpreterNode> ObjectMember(const std::string& name, const std::string& className)
{
    // The constructor call names the class and has an empty argument list, so building the
    // enclosing object also runs the member's own constructor. The class is looked up only then,
    // which lets Outer name Holder before Holder is declared.
    return kelHandle<kelInterpreterNode>(new kelVariableDeclarationNode(
        name, ObjectType(className), -1, nullptr, nullptr,
        CreateFunctionCallNode(className, std::list<kelHandle<kelInterpreterNode>>()), std::list<std::string>()));
}

// Lists the item's own variables in declaration order. Those of its base objects are left out, so
// a test can tell at which level a member was stored.
std::vector<std::string> VariableNames(const kelCallStackItem& item)
{
    std::vector<std::string> names;
    for (const kelInterpreterVariable& variable : item.GetVariables())
        names.push_back(variable.GetName());
    return names;
}

// An item without bases may have a null base list, which gives an empty result. Only direct bases
// are listed; to see a deeper level, call this again on one of the base items.
std::vector<std::string> BaseItemNames(const kelCallStackItem& item)
{
    std::vector<std::string> names;
    if (item.GetBaseObjects())
        for (const kelHandle<kelCallStackItem>& base : *item.GetBaseObjects())
            names.push_back(base->GetItemName());
    return names;
}

// Each test starts with its own environment, an empty log and no declarations. The function bodies
// made by the helpers append to the log, so comparing one string checks both which bodies ran and
// in what order.
class kelClassDeclarationNodeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env.SetSilentMode(true);
        // This item is in place before the test body starts. The tests that compare call stack
        // sizes therefore measure against a stack that already has an active function.
        env.PushCallStackItem("__main()", false);
    }

    // A class whose constructor logs name + "()" and whose destructor logs "~" + name.
    kelClassDeclarationNode* MakeClass(const std::string& name, const std::list<std::string>& bases,
                                       const NodeList& members = NodeList(), const NodeList& methods = NodeList())
    {
        NodeList constructors;
        // Functions carry qualified names of the form class#function. For the name "A" this
        // registers "A#A", which logs "A()", and "A#~A", which logs "~A".
        constructors.push_back(LoggingFunction(name + "#" + name, log, name + "()"));
        kelHandle<kelInterpreterNode> destructor = LoggingFunction(name + "#~" + name, log, "~" + name);
        // The caller receives a bare pointer and must hand it to an owner: Declare, a unique_ptr
        // or a kelTemplateNode.
        return new kelClassDeclarationNode(name, new kelClassBlockNode(methods, members, constructors, destructor),
                                           bases);
    }

    // Keeps the declaration (destroyed before the environment) and executes it.
    kelClassDeclarationNode* Declare(kelClassDeclarationNode* declaration)
    {
        // The node is owned before it is executed, so it is released whatever the execution does.
        // The returned pointer is valid until m_Declarations is cleared, and the class stays
        // registered just as long.
        m_Declarations.emplace_back(declaration);
        V value;
        EXPECT_TRUE(declaration->Execute(EXECUTE_VALUE, value, env));
        return declaration;
    }

    // A new object of `className` built with its default constructor call.
    V Construct(const std::string& className)
    {
        V object(ObjectType(className));
        // The call node lives only for this construction. With an empty argument list it selects
        // the constructor without parameters.
        kelFunctionCallNode call(className, std::list<kelHandle<kelInterpreterNode>>(), nullptr);
        // A run-time error thrown in here leaves Construct before the return. RaisedError relies
        // on that when it wraps a call to Construct.
        EXPECT_TRUE(ConstructObject(className, object, &call, env));
        return object;
    }

    bool Destroy(V& object, kelClassDeclarationNode* declaration)
    {
        // CallDestructors gets no object as an argument; it works on the one on top of the call
        // stack. The object is therefore pushed first and popped afterwards, and `declaration` has
        // to be the object's own class.
        env.PushCallStackItem(*object.GetObjectCallStackItem());
        const bool ok = declaration->CallDestructors(env);
        env.PopCallStackItem();
        return ok;
    }

    // Runs `action`, which must raise a run-time error, and gives its code and message.
    std::pair<int, std::string> RaisedError(const std::function<void()>& action)
    {
        // The environment keeps the code and message after the exception has been caught, so they
        // can be read afterwards. If nothing is thrown, the expectation fails and the pair holds
        // whatever the environment recorded last.
        EXPECT_THROW(action(), kelRuntimeException);
        return std::make_pair(env.GetLastErrorCode(), env.GetLastErrorMsg());
    }

    // The order of these three members matters. They are destroyed in reverse, so the declarations
    // go first and can still remove their entries from `env`, and the bodies that refer to `log`
    // are gone before the string is.
    kelInterpreterEnvironment env;
    std::string log;
    std::vector<std::unique_ptr<kelInterpreterNode>> m_Declarations;
};

// --- registration -------------------------------------------------------------

TEST_F(kelClassDeclarationNodeTest, ExecutionRegistersTheClassAndItsFunctionsUntilTheNodeIsDestroyed)
{
    kelClassDeclarationNode* a = Declare(MakeClass("A", {}, NodeList(), {LoggingFunction("A#f", log, "f")}));

    EXPECT_EQ(env.GetClass("A").GetPtr(), a);
    // The table's handle does not own the class; m_Declarations does. The node must therefore
    // remove its own entry when it dies, or the table would be left with a dangling pointer.
    EXPECT_FALSE(env.GetClass("A").IsOwner());
    for (const char* name : {"A#f", "A#A", "A#~A"})
        EXPECT_NE(env.GetFunction(name).GetPtr(), nullptr) << name;

    // Destroying the node has to take out the class and the functions of its block together:
    // method, constructor and destructor.
    m_Declarations.clear();
    EXPECT_EQ(env.GetClass("A").GetPtr(), nullptr);
    for (const char* name : {"A#f", "A#A", "A#~A"})
        EXPECT_EQ(env.GetFunction(name).GetPtr(), nullptr) << name;
}

TEST_F(kelClassDeclarationNodeTest, ForwardDeclarationRegistersNothing)
{
    // A null class block makes this a forward declaration. Executing it succeeds, yet the name
    // stays unknown, so constructing an object reports a missing class and does not meet a class
    // without a body.
    kelClassDeclarationNode forward("A", nullptr, {});
    V value;
    EXPECT_TRUE(forward.Execute(EXECUTE_VALUE, value, env));
    EXPECT_EQ(env.GetClass("A").GetPtr(), nullptr);
    EXPECT_EQ(RaisedError([&] { Construct("A"); }),
              std::make_pair(static_cast<int>(RTE_CLASS_NOT_FOUND), std::string("class A not found")));
}

TEST_F(kelClassDeclarationNodeTest, LValueModesAreRefusedBeforeRegistering)
{
    std::unique_ptr<kelClassDeclarationNode> a(MakeClass("A", {}));
    std::unique_ptr<kelTemplateNode> t(new kelTemplateNode({"T"}, MakeClass("T1", {})));
    V value;
    // The two lvalue modes are refused differently: EXECUTE_LVALUE_IF_POSSIBLE quietly answers
    // false, while EXECUTE_LVALUE raises an error.
    EXPECT_FALSE(a->Execute(EXECUTE_LVALUE_IF_POSSIBLE, value, env));
    EXPECT_EQ(RaisedError([&] { a->Execute(EXECUTE_LVALUE, value, env); }).first, RTE_CONST_NO_LVALUE);
    EXPECT_EQ(RaisedError([&] { t->Execute(EXECUTE_LVALUE, value, env); }).first, RTE_CONST_NO_LVALUE);
    // Unlike a plain class, the template answers true in this mode. It still registers nothing, as
    // the last check on "T1" shows.
    EXPECT_TRUE(t->Execute(EXECUTE_LVALUE_IF_POSSIBLE, value, env));
    EXPECT_EQ(env.GetClass("A").GetPtr(), nullptr);
    EXPECT_EQ(env.GetClass("T1").GetPtr(), nullptr);
}

TEST_F(kelClassDeclarationNodeTest, TemplateExecutionRegistersItsClass)
{
    kelTemplateNode* t = new kelTemplateNode({"T"}, MakeClass("V", {}));
    m_Declarations.emplace_back(t);
    V value;
    EXPECT_TRUE(t->Execute(EXECUTE_VALUE, value, env));
    // The class is registered under its plain name, without the template parameters, and the table
    // points at the very node that the template holds.
    EXPECT_EQ(env.GetClass("V").GetPtr(), t->GetClassDeclaration());
    EXPECT_EQ(t->GetClassDeclaration()->GetTemplateNode(), t);
}

// --- construction -------------------------------------------------------------

TEST_F(kelClassDeclarationNodeTest, ObjectHoldsBaseObjectsThenItsOwnMembers)
{
    Declare(MakeClass("A", {}, {IntMember("a")}));
    Declare(MakeClass("B", {}, {IntMember("b")}));
    Declare(MakeClass("D", {"A", "B"}, {IntMember("d1"), IntMember("d2")}));
    // Taken before the construction, to show at the end that the items pushed while bases and
    // members were built have been popped again.
    const int depth = env.GetCallStackSize();

    V object = Construct("D");
    const kelCallStackItem& item = **object.GetObjectCallStackItem();
    // The object's item and its base items are told apart by name: "Object" with the class as user
    // name for the whole, "BaseClass#" plus the class with an empty user name for a base.
    EXPECT_EQ(item.GetItemName(), "Object");
    EXPECT_EQ(item.GetUserName(), "D");
    EXPECT_EQ(VariableNames(item), (std::vector<std::string>{"d1", "d2"}));
    EXPECT_EQ(BaseItemNames(item), (std::vector<std::string>{"BaseClass#A", "BaseClass#B"}));
    const kelCallStackItem& baseA = *item.GetBaseObjects()->front();
    EXPECT_EQ(baseA.GetUserName(), "");
    EXPECT_EQ(VariableNames(baseA), (std::vector<std::string>{"a"}));
    // FindValue searches the base objects too, although the item's own variable list holds only d1
    // and d2.
    EXPECT_NE(item.FindValue("a"), nullptr);
    EXPECT_NE(item.FindValue("b"), nullptr);
    EXPECT_EQ(env.GetCallStackSize(), depth);
}

TEST_F(kelClassDeclarationNodeTest, MembersOfAllLevelsComeBeforeTheConstructors)
{
    // The member classes have to be registered before an object containing them is built, because
    // each member is constructed through the class table.
    for (const char* name : {"MA", "MB", "MD"})
        Declare(MakeClass(name, {}));
    Declare(MakeClass("A", {}, {ObjectMember("ma", "MA")}));
    Declare(MakeClass("B", {"A"}, {ObjectMember("mb", "MB")}));
    Declare(MakeClass("D", {"B"}, {ObjectMember("md", "MD")}));
    log.clear();

    V object = Construct("D");
    // Construction has two passes, both running from the deepest base to the derived class. The
    // first makes the members ma, mb and md, whose constructors log at once; the second runs the
    // constructors of A, B and D. A constructor body can thus use members of any level.
    EXPECT_EQ(log, "MA()MB()MD()A()B()D()");
    // A is not a direct base of D, so its item hangs below that of B and not in the object's own
    // list.
    const kelCallStackItem& baseB = *(*object.GetObjectCallStackItem())->GetBaseObjects()->front();
    EXPECT_EQ(BaseItemNames(baseB), (std::vector<std::string>{"BaseClass#A"}));
}

TEST_F(kelClassDeclarationNodeTest, ConstTypeTextConstructsAnObjectOfThePlainClass)
{
    Declare(MakeClass("A", {}, {IntMember("x")}));
    V object(ObjectType("A"));
    kelFunctionCallNode call("A", std::list<kelHandle<kelInterpreterNode>>(), nullptr);
    // The leading "const " is removed before the lookup, so the object becomes a plain A and
    // remembers that name as its user name.
    EXPECT_TRUE(ConstructObject("const A", object, &call, env));
    EXPECT_EQ((*object.GetObjectCallStackItem())->GetUserName(), "A");
    EXPECT_EQ(log, "A()");
    EXPECT_EQ(FindClassForTypeText("const A", env).GetPtr(), env.GetClass("A").GetPtr());
    // The prefix counts only with its space. "constA" is a class name of its own, which nobody
    // declared, so the result is null and not class A.
    EXPECT_EQ(FindClassForTypeText("constA", env).GetPtr(), nullptr);
}

TEST_F(kelClassDeclarationNodeTest, ConstructorCallAnswerIsTheAnswer)
{
    Declare(MakeClass("A", {}));
    // Takes the place of the constructor call and refuses. Bases and members have been dealt with
    // by then, so a false result must come back as the answer, with no exception, and with the
    // stack back at its former depth.
    FakeNode refusingCall([](kelInterpreterEnvironment&) { return false; });
    V object(ObjectType("A"));
    const int depth = env.GetCallStackSize();
    EXPECT_FALSE(ConstructObject("A", object, &refusingCall, env));
    EXPECT_EQ(env.GetCallStackSize(), depth);
}

// Argument values evaluated before reach the constructor's parameters, after the
// members were made, with the object on top.
TEST_F(kelClassDeclarationNodeTest, ConstructionWithEvaluatedArgumentsBindsThem)
{
    FakeNode* body = new FakeNode([this](kelInterpreterEnvironment& e) {
        const kelHandle<kelCallStackItem> object = e.GetLatestVisibleObjectOnStack(0);
        // The parameter is read from the active function item and the object is looked up
        // separately on the stack. Both must be in place when the body starts.
        log += std::to_string(e.GetActCallStackItem()->FindValue("v")->GetInt()) + " in " +
               object->GetUserName() + " with x";
        // "x" is found only if the members were made before the constructor ran; otherwise "
        // missing" would spoil the expected text.
        log += object->FindValue("x") ? "" : " missing";
        return true;
    });
    std::vector<kelHandle<kelVariableDeclarationNode>> params = {kelHandle<kelVariableDeclarationNode>(
        new kelVariableDeclarationNode("v", kelInterpreterType(TYPE_INT), -1, nullptr, nullptr, nullptr, {}))};
    const NodeList constructors = {kelHandle<kelInterpreterNode>(new kelInterpreterFunctionDeclarationNode(
        "A#A", false, false, Void(), params, body, std::list<kelHandle<kelInterpreterNode>>()))};
    kelClassDeclarationNode* a = Declare(new kelClassDeclarationNode(
        "A", new kelClassBlockNode(NodeList(), {IntMember("x")}, constructors, EmptyFunction("A#~A")), {}));
    V object(ObjectType("A"));
    // The call has no arguments of its own. The 6 in the log can only come from the `arguments`
    // list, which shows that the values evaluated beforehand are bound to `v`.
    kelFunctionCallNode call("A", std::list<kelHandle<kelInterpreterNode>>(), nullptr);
    std::list<V> arguments = {V(6)};
    const int depth = env.GetCallStackSize();
    EXPECT_TRUE(a->ConstructObjectWithArguments(object, call, arguments, env));
    EXPECT_EQ(log, "6 in A with x");
    EXPECT_EQ(env.GetCallStackSize(), depth);
}

TEST_F(kelClassDeclarationNodeTest, ConstructionErrors)
{
    Declare(MakeClass("A", {}));
    // Declaring a class with an unknown base succeeds, because bases are looked up only when an
    // object is built.
    Declare(MakeClass("B", {"Missing"}));
    const std::pair<int, std::string> notFound(RTE_CLASS_NOT_FOUND, "class X not found");
    EXPECT_EQ(RaisedError([&] { Construct("X"); }), notFound);
    // The message names the class without the const prefix, the same as for the plain name.
    EXPECT_EQ(RaisedError([&] { Construct("const X"); }), notFound);
    // The error names the base that could not be found, not the class under construction.
    EXPECT_EQ(RaisedError([&] { Construct("B"); }),
              std::make_pair(static_cast<int>(RTE_CLASS_NOT_FOUND), std::string("class Missing not found")));
    EXPECT_EQ(RaisedError([&] {
                  V object(ObjectType("A"));
                  // A has a constructor, but without a call node there is nothing to select it, so
                  // this is reported as a missing constructor and not as a missing class.
                  ConstructObject("A", object, nullptr, env);
              }),
              std::make_pair(static_cast<int>(RTE_CONSTRUCTOR_NOT_FOUND),
                             std::string("constructor for class A not found")));
}

TEST_F(kelClassDeclarationNodeTest, ClassesThatContainOrDeriveFromThemselvesFailCleanly)
{
    // Declaring cyclic classes is allowed. Self derives from itself, P and Q derive from each
    // other, Box holds a Box, and Outer and Holder hold each other. Building such an object would
    // never end, so the construction must notice the cycle and raise an error before the native
    // stack runs out.
    Declare(MakeClass("Self", {"Self"}));
    Declare(MakeClass("P", {"Q"}));
    Declare(MakeClass("Q", {"P"}));
    Declare(MakeClass("Box", {}, {ObjectMember("inner", "Box")}));
    Declare(MakeClass("Outer", {}, {ObjectMember("holder", "Holder")}));
    Declare(MakeClass("Holder", {}, {ObjectMember("back", "Outer")}));
    for (const char* name : {"Self", "P", "Box", "Outer"})
        EXPECT_EQ(RaisedError([&] { Construct(name); }).first, RTE_CLASS_NOT_FOUND) << name;
}

TEST_F(kelClassDeclarationNodeTest, ObjectsMadeInAConstructorMayBeOfTheSameClass)
{
    // Node's constructor builds one more Node while the first is still under construction.
    int made = 0;
    NodeList constructors;
    FakeNode* body = new FakeNode([this, &made](kelInterpreterEnvironment&) {
        // The first and second runs each build one more object, and the third (made == 3) stops.
        // Unlike a cyclic member this recursion can end, so a class may count as under
        // construction only while bases and members are made, not while its constructor body runs.
        if (++made < 3)
            Construct("Node");
        return true;
    });
    constructors.push_back(kelHandle<kelInterpreterNode>(new kelInterpreterFunctionDeclarationNode(
        "Node#Node", false, false, Void(), std::vector<kelHandle<kelVariableDeclarationNode>>(), body,
        std::list<kelHandle<kelInterpreterNode>>())));
    // The destructor is an empty handle: a class block may go without one.
    Declare(new kelClassDeclarationNode(
        "Node", new kelClassBlockNode(NodeList(), {IntMember("v")}, constructors, kelHandle<kelInterpreterNode>()),
        {}));
    Construct("Node");
    EXPECT_EQ(made, 3);
}

// --- destruction --------------------------------------------------------------

struct DestructionCase
{
    const char* title;
    // Each entry is a class name with its direct bases. Bases are listed before the classes that
    // derive from them, and the last entry is the class that gets constructed and destroyed.
    std::vector<std::pair<std::string, std::list<std::string>>> classes;
    std::string expected;
};

TEST_F(kelClassDeclarationNodeTest, DestructorsRunForEveryBaseInReverseOrderOfConstruction)
{
    // In the last case B and C each bring their own A. The constructors run as A, B, A, C, D, so
    // the destructors run as D, C, A, B, A, and A's runs once for each of its two base objects.
    const std::vector<DestructionCase> cases = {
        {"single base", {{"B", {}}, {"D", {"B"}}}, "~D~B"},
        {"base of a base", {{"A", {}}, {"B", {"A"}}, {"D", {"B"}}}, "~D~B~A"},
        {"two bases", {{"A", {}}, {"B", {}}, {"D", {"A", "B"}}}, "~D~B~A"},
        {"bases with bases", {{"A", {}}, {"B", {"A"}}, {"C", {}}, {"D", {"B", "C"}}}, "~D~C~B~A"},
        {"shared base twice", {{"A", {}}, {"B", {"A"}}, {"C", {"A"}}, {"D", {"B", "C"}}}, "~D~C~A~B~A"},
    };
    for (const DestructionCase& c : cases) {
        // The cases reuse the class names, so the nodes of the previous case must leave the tables
        // before the same names are registered again.
        m_Declarations.clear();
        kelClassDeclarationNode* last = nullptr;
        for (const auto& cls : c.classes)
            last = Declare(MakeClass(cls.first, cls.second));
        V object = Construct(last->GetName());
        // Drops what the constructors logged, leaving only destructor words to compare.
        log.clear();
        const int depth = env.GetCallStackSize();
        EXPECT_TRUE(Destroy(object, last)) << c.title;
        EXPECT_EQ(log, c.expected) << c.title;
        EXPECT_EQ(env.GetCallStackSize(), depth) << c.title;
    }
}

TEST_F(kelClassDeclarationNodeTest, DestructorsRunAsMethodsOfTheObject)
{
    std::string seen;
    FakeNode* body = new FakeNode([&seen](kelInterpreterEnvironment& e) {
        // A base item has an empty user name. Reading "D" in B's destructor therefore shows that
        // it runs on the whole object and not on its B part.
        seen += e.GetLatestVisibleObjectOnStack(0)->GetUserName() + ";";
        return true;
    });
    kelHandle<kelInterpreterNode> baseDestructor(new kelInterpreterFunctionDeclarationNode(
        "B#~B", false, false, Void(), std::vector<kelHandle<kelVariableDeclarationNode>>(), body,
        std::list<kelHandle<kelInterpreterNode>>()));
    NodeList constructors;
    constructors.push_back(LoggingFunction("B#B", log, "B()"));
    Declare(new kelClassDeclarationNode("B", new kelClassBlockNode(NodeList(), NodeList(), constructors,
                                                                   baseDestructor),
                                        {}));
    kelClassDeclarationNode* d = Declare(MakeClass("D", {"B"}));
    V object = Construct("D");
    EXPECT_TRUE(Destroy(object, d));
    EXPECT_EQ(seen, "D;");
}

// Destroying an object whose destructors are all empty runs nothing and answers as
// the calls would; any destructor with a body, or a function that the destructor
// call of a class could bind instead, makes the destruction run them all.
TEST_F(kelClassDeclarationNodeTest, DestructionTellsEmptyDestructorsFromOthers)
{
    struct Class
    {
        std::string name;
        std::list<std::string> bases;
        bool emptyDestructor;
        // Fully qualified names, so that a case can give a class a method named like the
        // destructor of another class.
        std::vector<std::string> methods;
    };
    struct Case
    {
        const char* title;
        std::vector<Class> classes;
        bool onlyEmpty;
        std::string expected;
    };
    // In the fifth case, destroying the A part of an E finds the method "E#~A" ahead of A's own
    // empty destructor, so that method runs. In the last case "O#~E" has nothing to do with an E
    // object and nothing is logged, but the name alone makes the answer false; that costs a full
    // run and leaves the result unchanged.
    const std::vector<Case> cases = {
        {"empty destructor", {{"E", {}, true, {}}}, true, ""},
        {"destructor with a body", {{"E", {}, false, {}}}, false, "~E"},
        {"empty over empty", {{"A", {}, true, {}}, {"E", {"A"}, true, {}}}, true, ""},
        {"empty over a body", {{"A", {}, false, {}}, {"E", {"A"}, true, {}}}, false, "~A"},
        {"a base's destructor bound to a method", {{"A", {}, true, {}}, {"E", {"A"}, true, {"E#~A"}}}, false,
         "E#~A"},
        {"a method named as the destructor elsewhere", {{"E", {}, true, {}}, {"O", {}, true, {"O#~E"}}}, false,
         ""},
    };
    for (const Case& c : cases) {
        m_Declarations.clear();
        kelClassDeclarationNode* last = nullptr;
        for (const Class& cls : c.classes) {
            NodeList constructors;
            constructors.push_back(LoggingFunction(cls.name + "#" + cls.name, log, ""));
            NodeList methods;
            for (const std::string& method : cls.methods)
                methods.push_back(LoggingFunction(method, log, method));
            kelHandle<kelInterpreterNode> destructor = cls.emptyDestructor
                                                           ? EmptyFunction(cls.name + "#~" + cls.name)
                                                           : LoggingFunction(cls.name + "#~" + cls.name, log,
                                                                             "~" + cls.name);
            kelClassDeclarationNode* declaration = Declare(new kelClassDeclarationNode(
                cls.name, new kelClassBlockNode(methods, NodeList(), constructors, destructor), cls.bases));
            // The class under test is picked by name, not by position, because the last case
            // declares O after E.
            if (cls.name == "E")
                last = declaration;
        }
        EXPECT_EQ(last->HasOnlyEmptyDestructors(env), c.onlyEmpty) << c.title;
        V object = Construct("E");
        log.clear();
        const int depth = env.GetCallStackSize();
        // The class is not passed in: the destructors are found through the object's item. The
        // answer must be true even when the destructors are all empty and nothing has to be run.
        EXPECT_TRUE(CallItemDestructors(*object.GetObjectCallStackItem(), env)) << c.title;
        EXPECT_EQ(log, c.expected) << c.title;
        EXPECT_EQ(env.GetCallStackSize(), depth) << c.title;
        // They run once.
        EXPECT_FALSE(CallItemDestructors(*object.GetObjectCallStackItem(), env)) << c.title;
    }
}

TEST_F(kelClassDeclarationNodeTest, EmptyDestructorsAreAskedForAgainWhenTheTablesChange)
{
    kelClassDeclarationNode* e = Declare(new kelClassDeclarationNode(
        "E", new kelClassBlockNode(NodeList(), NodeList(), {LoggingFunction("E#E", log, "")}, EmptyFunction("E#~E")),
        {}));
    EXPECT_TRUE(e->HasOnlyEmptyDestructors(env));
    // This function has an empty body and belongs to another class, yet its name ends in the
    // destructor name of E. That is enough to change the answer.
    kelInterpreterFunctionDeclarationNode other("O#~E", false, false, Void(),
                                                std::vector<kelHandle<kelVariableDeclarationNode>>(),
                                                new kelBlockNode(kelBlockNode::NodeList()),
                                                std::list<kelHandle<kelInterpreterNode>>());
    V value;
    // Executing the declaration enters it in the function table. An answer remembered from the
    // first question would now be out of date, so it has to be worked out anew.
    other.Execute(EXECUTE_VALUE, value, env);
    EXPECT_FALSE(e->HasOnlyEmptyDestructors(env));
}

// Classes of one name in two environments each destroy their own objects.
TEST_F(kelClassDeclarationNodeTest, EachEnvironmentDestroysObjectsWithItsOwnClass)
{
    Declare(MakeClass("E", {}));
    kelInterpreterEnvironment other;
    other.SetSilentMode(true);
    other.PushCallStackItem("__main()", false);
    // Leaves the other environment's class table before that environment ends.
    std::unique_ptr<kelClassDeclarationNode> otherClass(new kelClassDeclarationNode(
        "E", new kelClassBlockNode(NodeList(), NodeList(), {LoggingFunction("E#E", log, "")},
                                   LoggingFunction("E#~E", log, "~other")),
        {}));
    V ignored;
    otherClass->Execute(EXECUTE_VALUE, ignored, other);
    kelFunctionCallNode call("E", std::list<kelHandle<kelInterpreterNode>>(), nullptr);
    // The second round repeats the work after both classes have been used once. Anything
    // remembered under the name "E" alone would then run the destructor of the wrong environment.
    for (int round = 0; round < 2; ++round) {
        V mine = Construct("E");
        V theirs(ObjectType("E"));
        ASSERT_TRUE(ConstructObject("E", theirs, &call, other));
        log.clear();
        EXPECT_TRUE(CallItemDestructors(*mine.GetObjectCallStackItem(), env));
        EXPECT_TRUE(CallItemDestructors(*theirs.GetObjectCallStackItem(), other));
        EXPECT_EQ(log, "~E~other");
    }
}

// --- templates ----------------------------------------------------------------

TEST_F(kelClassDeclarationNodeTest, TemplateParametersResolveByPosition)
{
    Declare(MakeClass("A", {}));
    // The template is not executed here: resolving a parameter needs only the node and its class.
    // A is declared because the argument "A" must be found as a class.
    kelTemplateNode t({"T", "U"}, MakeClass("V", {}));
    const kelClassDeclarationNode& v = *t.GetClassDeclaration();
    const std::list<std::string> args = {"int", "A"};

    EXPECT_EQ(v.ResolveTemplateType("T", args, env, 0), kelInterpreterType(TYPE_INT));
    EXPECT_EQ(v.ResolveTemplateType("U", args, env, 0), ObjectType("A"));
    // An unknown parameter name gives the type "unknown" and raises no error.
    EXPECT_EQ(v.ResolveTemplateType("W", args, env, 0).GetTypeString(), "unknown");
    // The number of arguments must match the number of parameters exactly. "T" stays unknown here
    // although its own position is filled, because "U" has no argument; one argument too many has
    // the same effect.
    EXPECT_EQ(v.ResolveTemplateType("T", {"int"}, env, 0).GetTypeString(), "unknown");
    EXPECT_EQ(v.ResolveTemplateType("T", {"int", "A", "int"}, env, 0).GetTypeString(), "unknown");

    // A class outside a template has no parameter names to match, so the same arguments lead
    // nowhere.
    std::unique_ptr<kelClassDeclarationNode> plain(MakeClass("P", {}));
    EXPECT_EQ(plain->ResolveTemplateType("T", args, env, 0).GetTypeString(), "unknown");
}

TEST_F(kelClassDeclarationNodeTest, TemplateMemberTakesTheTypeOfTheObjectsArgument)
{
    NodeList members;
    // The member's type is only the parameter name "T"; the real type is settled for each object
    // when its members are made.
    members.push_back(kelHandle<kelInterpreterNode>(new kelVariableDeclarationNode(
        "x", kelInterpreterType(TYPE_TEMPLATE, 0, false, "T"), -1, nullptr, nullptr, nullptr,
        std::list<std::string>())));
    kelTemplateNode* t = new kelTemplateNode({"T"}, MakeClass("V", {}, members));
    m_Declarations.emplace_back(t);
    V value;
    t->Execute(EXECUTE_VALUE, value, env);

    const struct
    {
        std::list<std::string> args;
        const char* type;
    } cases[] = {{{"string"}, "string"}, {{"double"}, "double"}, {{"int", "int"}, "unknown"}};
    for (const auto& c : cases) {
        // The template arguments belong to the variable declaration that creates the object, not
        // to the class. `creator` is declared before `object`, so it outlives the object that
        // points to it.
        kelVariableDeclarationNode creator("v", ObjectType("V"), -1, nullptr, nullptr, nullptr, c.args);
        V object(ObjectType("V"));
        // The creator must be set before the construction, since the member types are resolved
        // from its arguments at that point. With {"string"}, "T" becomes string and so does x;
        // with two arguments for one parameter, x ends up as "unknown".
        object.SetCreator(&creator);
        kelFunctionCallNode call("V", std::list<kelHandle<kelInterpreterNode>>(), nullptr);
        ASSERT_TRUE(ConstructObject("V", object, &call, env));
        const kelInterpreterValue* x = (*object.GetObjectCallStackItem())->FindValue("x");
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->GetTypeString(), c.type);

        env.PushCallStackItem(*object.GetObjectCallStackItem());
        // While the object is on the stack, the environment resolves "T" to the same type that the
        // member received.
        EXPECT_EQ(env.ResolveTypeFromString("T", 0).GetTypeString(), c.type);
        env.PopCallStackItem();
    }
}

// --- dumps and translation ------------------------------------------------------

TEST_F(kelClassDeclarationNodeTest, DumpListsMembersConstructorsDestructorAndMethods)
{
    // Builds a node that dumps as a single known line, so the expected text shows just the order
    // and indentation chosen by the class nodes.
    auto line = [](const std::string& label) {
        return kelHandle<kelInterpreterNode>(
            (new FakeNode([](kelInterpreterEnvironment&) { return true; }))->WithDump(label));
    };
    kelTemplateNode t({"T", "U"},
                      new kelClassDeclarationNode("V",
                                                  new kelClassBlockNode({line("method f"), line("method g")},
                                                                        {line("member x")}, {line("constructor")},
                                                                        line("destructor")),
                                                  {"Base"}));
    std::ostringstream out;
    EXPECT_TRUE(t.Dump(out, "  "));
    // Each level indents by two more blanks, from 2 for the template to 8 for the entries of the
    // block. Methods come last although the block's constructor takes them first, and the base
    // class does not appear.
    EXPECT_EQ(out.str(), "  Node=TemplateNode <T,U>\n"
                         "    Node=ClassDeclarationNode [V] : \n"
                         "      Node=ClassBlockNode\n"
                         "        member x\n"
                         "        constructor\n"
                         "        destructor\n"
                         "        method f\n"
                         "        method g\n"
                         "      ClassBlock done.\n");

    kelClassDeclarationNode forward("F", nullptr, {});
    std::ostringstream forwardOut;
    EXPECT_TRUE(forward.Dump(forwardOut, ""));
    // Without a class block only the header line is written, and the dump still counts as
    // successful.
    EXPECT_EQ(forwardOut.str(), "Node=ClassDeclarationNode [F] : \n");
    EXPECT_EQ(forward.GetInfo(), "name=F");
}

TEST_F(kelClassDeclarationNodeTest, ClassesHaveNoCppTranslation)
{
    kelTemplateNode t({"T"}, MakeClass("V", {}));
    kelClassDeclarationNode& v = *t.GetClassDeclaration();
    // The casts give the three different node types one common pointer type, which the braced list
    // of the loop needs.
    for (kelInterpreterNode* node : {static_cast<kelInterpreterNode*>(&t), static_cast<kelInterpreterNode*>(&v),
                                     static_cast<kelInterpreterNode*>(v.GetClassBlock())}) {
        std::string text;
        EXPECT_FALSE(node->GenerateCppCode(text)) << node->GetClassName();
        EXPECT_EQ(text, "");
    }
}

TEST_F(kelClassDeclarationNodeTest, ClassBlockExecutesToNothing)
{
    std::unique_ptr<kelClassDeclarationNode> a(MakeClass("A", {}, {IntMember("x")}));
    V value(5);
    // The block accepts the lvalue modes that the class declaration refuses, and it leaves the
    // value passed in untouched.
    for (int mode : {EXECUTE_VALUE, EXECUTE_LVALUE, EXECUTE_LVALUE_IF_POSSIBLE})
        EXPECT_TRUE(a->GetClassBlock()->Execute(mode, value, env));
    EXPECT_EQ(value.GetInt(), 5);
    // The block by itself registers no functions; that happens only when the class declaration is
    // executed.
    EXPECT_EQ(env.GetFunction("A#A").GetPtr(), nullptr);
    EXPECT_EQ(log, "");
}

} // namespace
