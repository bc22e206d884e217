// Unit tests of class, struct and template parsing: member lists and their access
// scopes, the default constructor and destructor, base lists, forward declarations,
// template parameters, every error code with the codes recorded over it, and scripts
// with classes parsed and then run (construction, destruction order, templates).
#include <gtest/gtest.h>

#include "kelParserFixture.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kelInterpreterEnvironment.h"
#include "kelInterpreterValue.h"
#include "kelParser.h"
#include "kelTokenizer.h"
#include "runtime/kelRuntimeException.h"
#include "tree/kelClassNodes.h"
#include "tree/kelFunctionDeclarationNode.h"
#include "tree/kelStatementNodes.h"
#include "tree/kelVariableDeclarationNode.h"

namespace {

// The shared parser fixture with a silent environment, the class declarations of
// the program and a run of the program as text.
class kelParserClassTest : public kelParserFixture
{
protected:
    kelParserClassTest() { m_Env.SetSilentMode(true); }

    // The class declaration at `index`; a test failure and a throw-away forward
    // declaration when the statement is none, so that a wrong shape cannot crash.
    kelClassDeclarationNode* ClassAt(std::size_t index)
    {
        // The cast below is static, so the class name has to be compared first. A null statement
        // and one of another kind both end in the failure branch.
        kelInterpreterNode* node = Statement(index);
        if (node && node->GetClassName() == "ClassDeclarationNode")
            return static_cast<kelClassDeclarationNode*>(node);
        ADD_FAILURE() << "no class declaration at " << index;
        // ADD_FAILURE does not leave the function, so a node is still needed to return. The
        // fixture owns it and the next failing call replaces it; on success the returned pointer
        // belongs to the parsed tree instead.
        m_Placeholder.reset(new kelClassDeclarationNode("?", nullptr, {}));
        return m_Placeholder.get();
    }

    // Runs the parsed program and gives its result as text, or the error it raised.
    // The call stack is emptied again afterwards, also after an error, so that no
    // object of this tree outlives it there.
    std::string Run()
    {
        kelInterpreterValue result;
        std::string error;
        Execute(result, error);
        // The text is copied first, because the lines below drop the value and empty the stack. A
        // non-empty error wins over the value, so callers can compare both outcomes as plain text.
        const std::string text = error.empty() ? result.GetString() : error;
        result = kelInterpreterValue();
        while (m_Env.GetCallStackSize() > 0)
            m_Env.PopCallStackItem();
        return text;
    }

    std::unique_ptr<kelClassDeclarationNode> m_Placeholder;
};

// "name:scope" of each declaration of a class block list.
std::vector<std::string> Functions(const kelClassBlockNode::NodeList& list)
{
    // The list must hold function declarations, as the static_cast checks nothing. Names come out
    // with their class, as in "A#f:1". The number is the access scope: the cases below tie 1 to
    // private, 2 to protected, 3 to public, and 0 to a constructor or destructor the parser added
    // itself.
    std::vector<std::string> names;
    for (const kelHandle<kelInterpreterNode>& node : list) {
        const kelFunctionDeclarationNode* function = static_cast<const kelFunctionDeclarationNode*>(node.GetPtr());
        names.push_back(function->GetName() + ":" + std::to_string(function->GetClassScope()));
    }
    return names;
}

// One list entry can stand for several variables, since `int y, z;` is a chain of declarators
// behind its first node. The inner loop follows the chain to its end, so that entry gives "y:1"
// and "z:1". Entries must be variable declarations, because the cast is unchecked.
std::vector<std::string> Members(const kelClassBlockNode::NodeList& list)
{
    std::vector<std::string> names;
    for (const kelHandle<kelInterpreterNode>& node : list) {
        for (const kelVariableDeclarationNode* variable = static_cast<const kelVariableDeclarationNode*>(node.GetPtr());
             variable; variable = variable->GetNextDeclaration())
            names.push_back(variable->GetName() + ":" + std::to_string(variable->GetClassScope()));
    }
    return names;
}

// Same "name:scope" form for the single destructor of a block, or an empty string when its handle
// holds no node, so that a comparison fails with readable text and without a null access.
std::string Destructor(const kelClassBlockNode& block)
{
    const kelHandle<kelInterpreterNode> destructor = block.GetDestructor();
    if (!destructor.GetPtr())
        return "";
    const kelFunctionDeclarationNode* function = static_cast<const kelFunctionDeclarationNode*>(destructor.GetPtr());
    return function->GetName() + ":" + std::to_string(function->GetClassScope());
}

typedef std::vector<std::string> Names;

// --- class bodies -------------------------------------------------------------

TEST_F(kelParserClassTest, ClassBodyGetsDefaultConstructorAndDestructorWithoutScope)
{
    ASSERT_TRUE(Parse("{ class A { int x; void f() {} }; }")) << m_strOutput;
    EXPECT_EQ(StatementKinds(), (Names{"ClassDeclarationNode", "EmptyNode"}));
    kelClassDeclarationNode* a = ClassAt(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetName(), "A");
    EXPECT_TRUE(a->GetBaseClassNames().empty());
    EXPECT_EQ(a->GetTemplateNode(), nullptr);
    const kelClassBlockNode& block = *a->GetClassBlock();
    // A class without an access label starts private, so x and f carry 1, while the constructor
    // and destructor that nobody wrote carry 0.
    EXPECT_EQ(Members(block.GetMemberDeclarations()), (Names{"x:1"}));
    EXPECT_EQ(Functions(block.GetMethods()), (Names{"A#f:1"}));
    EXPECT_EQ(Functions(block.GetConstructors()), (Names{"A#A:0"}));
    EXPECT_EQ(Destructor(block), "A#~A:0");
}

TEST_F(kelParserClassTest, WrittenConstructorAndDestructorReplaceTheDefaults)
{
    ASSERT_TRUE(Parse("{ class A { public: A(); A(int a) {} virtual ~A(); }; }")) << m_strOutput;
    const kelClassBlockNode& block = *ClassAt(0)->GetClassBlock();
    // Exactly two entries: the prototype A() and the defined A(int) are both kept, and no "A#A:0"
    // is added beside them.
    EXPECT_EQ(Functions(block.GetConstructors()), (Names{"A#A:3", "A#A:3"}));
    EXPECT_EQ(Destructor(block), "A#~A:3");
    EXPECT_TRUE(static_cast<const kelFunctionDeclarationNode*>(block.GetDestructor().GetPtr())->IsVirtual());
    EXPECT_TRUE(block.GetMethods().empty());
}

TEST_F(kelParserClassTest, AccessSectionsSetTheScopeOfWhatFollows)
{
    // A struct starts at 3 and a class at 1. A label holds until the next one, and of two labels
    // in a row the last counts: after `public: private:` c gets 1. A lone ";" in a body adds no
    // member and leaves the scope alone, so a stays at 3.
    const struct
    {
        const char* text;
        Names members;
        Names methods;
    } cases[] = {
        {"{ struct S { int x; }; }", {"x:3"}, {}},
        {"{ struct S { private: int x; int y, z; }; }", {"x:1", "y:1", "z:1"}, {}},
        {"{ class A { int a; protected: int b; public: private: int c; void g(); public: void h(); }; }",
         {"a:1", "b:2", "c:1"},
         {"A#g:1", "A#h:3"}},
        {"{ class A { ; public: ; int a; ; }; }", {"a:3"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(Parse(c.text)) << m_strOutput;
        const kelClassBlockNode& block = *ClassAt(0)->GetClassBlock();
        EXPECT_EQ(Members(block.GetMemberDeclarations()), c.members);
        EXPECT_EQ(Functions(block.GetMethods()), c.methods);
    }
}

TEST_F(kelParserClassTest, ForwardDeclarationsAndBaseLists)
{
    ASSERT_TRUE(Parse("{ class A; class A { }; struct B { }; class C : public A, private B { }; "
                      "class F; class G : protected F { }; }"))
        << m_strOutput;
    // A forward declaration takes its ";" along; a class body leaves it as an empty statement.
    EXPECT_EQ(StatementKinds(), (Names{"ClassDeclarationNode", "ClassDeclarationNode", "EmptyNode",
                                       "ClassDeclarationNode", "EmptyNode", "ClassDeclarationNode", "EmptyNode",
                                       "ClassDeclarationNode", "ClassDeclarationNode", "EmptyNode"}));
    // No body means a null class block, which sets a forward declaration apart from `class A { }`
    // with its empty but present block.
    EXPECT_EQ(ClassAt(0)->GetClassBlock(), nullptr);
    EXPECT_NE(ClassAt(1)->GetClassBlock(), nullptr);
    EXPECT_EQ(ClassAt(5)->GetBaseClassNames(), (std::list<std::string>{"A", "B"}));
    EXPECT_EQ(ClassAt(7)->GetClassBlock(), nullptr);
    // F has merely been forward declared at this point, and that is enough for it to be accepted
    // as a base while parsing.
    EXPECT_EQ(ClassAt(8)->GetBaseClassNames(), (std::list<std::string>{"F"}));
}

// --- templates ----------------------------------------------------------------

TEST_F(kelParserClassTest, TemplateOwnsItsClassAndItsParametersAreTypes)
{
    ASSERT_TRUE(Parse("{ template <class T> class V { T x; }; }")) << m_strOutput;
    ASSERT_EQ(Statement(0)->GetClassName(), "TemplateNode");
    const kelTemplateNode* t = static_cast<const kelTemplateNode*>(Statement(0));
    EXPECT_EQ(t->GetTemplateParameterNames(), (std::list<std::string>{"T"}));
    const kelClassDeclarationNode* v = t->GetClassDeclaration();
    EXPECT_EQ(v->GetName(), "V");
    EXPECT_EQ(v->GetTemplateNode(), t);
    const kelClassBlockNode::NodeList& members = v->GetClassBlock()->GetMemberDeclarations();
    ASSERT_EQ(members.size(), 1u);
    const kelInterpreterType& type = static_cast<const kelVariableDeclarationNode*>(members.front().GetPtr())->GetType();
    // Inside the class, T is a type of its own kind that keeps the parameter's name, since no
    // argument has been given yet.
    EXPECT_EQ(type.GetType(), TYPE_TEMPLATE);
    EXPECT_EQ(type.GetName(), "T");
}

TEST_F(kelParserClassTest, TemplateParameterListForms)
{
    // Commas between parameters are optional, and the list may be empty. A `class` with no name in
    // front of a comma adds nothing, so `<class, class U>` gives U alone.
    const struct
    {
        const char* text;
        std::list<std::string> names;
    } cases[] = {
        {"{ template <> class V { }; }", {}},
        {"{ template <class T class U> class V { }; }", {"T", "U"}},
        {"{ template <class T, class U> class V { }; }", {"T", "U"}},
        {"{ template <class, class U> class V { }; }", {"U"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(Parse(c.text)) << m_strOutput;
        EXPECT_EQ(static_cast<const kelTemplateNode*>(Statement(0))->GetTemplateParameterNames(), c.names);
    }
}

// --- errors -------------------------------------------------------------------

TEST_F(kelParserClassTest, ErrorCodesWithTheCodesRecordedOverThem)
{
    // Codes stand in the order they are recorded, from the innermost reader outwards: `int x = 1`
    // in a templated class gives the member code, then the class body code, then the template
    // code. Once A has a body, even `class A;` counts as a redefinition. A class whose body is
    // still to come cannot be a base of itself, directly or through B.
    const struct
    {
        const char* text;
        std::vector<int> codes;
    } cases[] = {
        {"{ class { }; }", {PARSE_CLASS_NAME}},
        {"{ class 5 { }; }", {PARSE_CLASS_NAME}},
        {"{ class A { }; class A; }", {PARSE_CLASS_REDEFINED}},
        {"{ class A { }; class A { }; }", {PARSE_CLASS_REDEFINED}},
        {"{ class A { }; class B : A { }; }", {PARSE_BASE_ACCESS}},
        {"{ class A { }; class B : }", {PARSE_BASE_ACCESS}},
        {"{ class A { }; class B : public A, { }; }", {PARSE_BASE_ACCESS}},
        {"{ class B : public { }; }", {PARSE_BASE_NAME}},
        {"{ class B : public C { }; }", {PARSE_BASE_UNKNOWN}},
        {"{ class A; class A : public A { }; }", {PARSE_BASE_UNKNOWN}},
        {"{ class A; class B : public A { }; class A : public B { }; }", {PARSE_BASE_UNKNOWN}},
        {"{ class A x; }", {PARSE_CLASS_BLOCK, PARSE_CLASS_BODY}},
        {"{ class A { int x = 1; }; }", {PARSE_MEMBER_INITIALIZER, PARSE_CLASS_BODY}},
        {"{ class A { int x, y = 2; }; }", {PARSE_MEMBER_INITIALIZER, PARSE_CLASS_BODY}},
        {"{ class A { ~A(); ~A(); }; }", {PARSE_SECOND_DESTRUCTOR, PARSE_CLASS_BODY}},
        {"{ class A { class B { }; }; }", {PARSE_BAD_MEMBER, PARSE_CLASS_BODY}},
        {"{ class A { x; }; }", {PARSE_BAD_MEMBER, PARSE_CLASS_BODY}},
        {"{ class A { { } }; }", {PARSE_BAD_MEMBER, PARSE_CLASS_BODY}},
        {"{ class A { private int x; }; }", {PARSE_COLON_MISSING, PARSE_CLASS_BODY}},
        {"{ template <class T> struct V { }; }", {PARSE_TEMPLATE}},
        {"{ template <typename T> class V { }; }", {PARSE_TEMPLATE_BRACKETS, PARSE_TEMPLATE}},
        {"{ template class V { }; }", {PARSE_TEMPLATE_BRACKETS, PARSE_TEMPLATE}},
        {"{ template <class T class V { }; }", {PARSE_TEMPLATE_BRACKETS, PARSE_TEMPLATE}},
        {"{ template <class T> class { }; }", {PARSE_CLASS_NAME, PARSE_TEMPLATE}},
        {"{ template <class T> class V { int x = 1; }; }", {PARSE_MEMBER_INITIALIZER, PARSE_CLASS_BODY, PARSE_TEMPLATE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(Parse(c.text));
        EXPECT_EQ(PrintedCodes(), c.codes);
        EXPECT_EQ(m_pParser->GetErrorCode(), c.codes.back());
    }
}

// A member that fails after reading part of itself fails the class, also right in
// front of the closing "}", and an input that ends inside a body fails without looping.
TEST_F(kelParserClassTest, UnfinishedMembersAndBodiesFailTheClass)
{
    // Each text breaks off or lacks a ";" at another point of a body. A reader that waited for "}"
    // without looking for the end of input would hang here instead of failing.
    const char* const texts[] = {
        "{ class A { int x }; }",
        "{ class A { int x; void f() { int y;",
        "{ class A { int",
        "{ class A {",
        "{ class A { public",
        "{ class A { public:",
        "{ template <class T> class V { T x",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Parse(text));
        const std::vector<int> codes = PrintedCodes();
        ASSERT_FALSE(codes.empty());
        // The break-off points differ, so the last code is accepted from a set of three, and no
        // full chain is fixed for them.
        EXPECT_TRUE(m_pParser->GetErrorCode() == PARSE_CLASS_BODY || m_pParser->GetErrorCode() == PARSE_TEMPLATE ||
                    m_pParser->GetErrorCode() == PARSE_COLON_MISSING)
            << m_pParser->GetErrorCode();
    }
    EXPECT_FALSE(Parse("{ class A {"));
    EXPECT_EQ(PrintedCodes(), (std::vector<int>{PARSE_CLASS_BLOCK, PARSE_CLASS_BODY}));
}

// --- parsed scripts at run time -----------------------------------------------------

TEST_F(kelParserClassTest, ParsedClassesConstructAndDestroyObjects)
{
    // A script's last statement gives the compared text. Objects to be destroyed sit in an inner
    // `{ }`, so their destructors have appended to `log` before `log;` is read. Bases are built in
    // list order and torn down in reverse: A, B, D give "abd", then "~d~b~a". Box<U> inside
    // Pair<int> takes U as int, so storing 2.5 leaves 2.
    const struct
    {
        const char* title;
        const char* text;
        const char* result;
    } cases[] = {
        {"destructors of every base level",
         "{ string log; class A { public: ~A() { log = log + \"A\"; } };"
         " class B : public A { public: ~B() { log = log + \"B\"; } };"
         " class D : public B { public: ~D() { log = log + \"D\"; } };"
         " { D d; } log; }",
         "DBA"},
        {"construction before destruction",
         "{ string log; class A { public: A() { log = log + \"a\"; } ~A() { log = log + \"~a\"; } };"
         " class B { public: B() { log = log + \"b\"; } ~B() { log = log + \"~b\"; } };"
         " class D : public A, public B { public: D() { log = log + \"d\"; } ~D() { log = log + \"~d\"; } };"
         " { D d; } log; }",
         "abd~d~b~a"},
        {"const object",
         "{ string log; class A { public: A() { log = log + \"c\"; } ~A() { log = log + \"d\"; } };"
         " { const A a; } log; }",
         "cd"},
        {"members and methods",
         "{ class A { public: int x; int get() { return x; } }; A a; a.x = 4; a.get(); }", "4"},
        {"template member",
         "{ template <class T> class V { public: T x; }; V<string> v; v.x = 5; v.x + \"!\"; }", "5!"},
        {"struct members are public", "{ struct S { int x; }; S s; s.x = 7; s.x; }", "7"},
        {"forward declared base without a body",
         "{ class A; class B : public A { }; B b; 1; }", "error 5012: class A not found"},
        {"classes that contain each other",
         "{ class B; class A { public: B b; }; class B { public: A a; }; A x; 1; }",
         "error 5012: class A not found"},
        {"nested templates resolve against the enclosing object",
         "{ template <class T> class Box { public: T v; }; template <class U> class Pair { public: Box<U> b; };"
         " Pair<int> p; p.b.v = 2.5; p.b.v; }",
         "2"},
        {"second declaration in one run",
         "{ int i = 0; while (i < 2) { class A { }; i = i + 1; } i; }",
         "error 5014: function A#A allready defined"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Rows reuse names such as A and B in the same environment, which works because a new
        // Parse removes the classes of the one before. The rows that expect error 5012 or 5014
        // must parse as well; those errors arise when the script runs.
        ASSERT_TRUE(Parse(c.text)) << m_strOutput;
        EXPECT_EQ(Run(), c.result);
    }
}

// A hierarchy of n classes, each deriving from the one before; the first counts its
// destructions. The object of the last class is made and destroyed in a block.
std::string Hierarchy(int n)
{
    // n must be at least 1: C0 is written in any case, and n = 1 skips the loop and declares `C0
    // x`. C0 alone has a written destructor, so for a larger n `count` can rise only if
    // destruction passes through the default destructors of the derived classes.
    std::string text = "{ int count = 0; class C0 { public: ~C0() { count = count + 1; } };";
    for (int i = 1; i < n; ++i)
        text += " class C" + std::to_string(i) + " : public C" + std::to_string(i - 1) + " { public: int m" +
                std::to_string(i) + "; };";
    return text + " { C" + std::to_string(n - 1) + " x; } count; }";
}

TEST_F(kelParserClassTest, DeepHierarchiesWorkAndAbsurdOnesFailCleanly)
{
    // With 64 classes the object is a C63, and "1" shows that C0's destructor is reached once and
    // not again at each level.
    ASSERT_TRUE(Parse(Hierarchy(64))) << m_strOutput;
    EXPECT_EQ(Run(), "1");
    // 400 levels still parse but end in an error at run time. The first ten characters are
    // compared, which is the length of "error 5012"; the text behind it is left open.
    ASSERT_TRUE(Parse(Hierarchy(400))) << m_strOutput;
    EXPECT_EQ(Run().compare(0, 10, "error 5012"), 0);
}

TEST_F(kelParserClassTest, ANewParseTakesTheOldClassesOutOfTheEnvironment)
{
    ASSERT_TRUE(Parse("{ class A { void f() { } }; }"));
    // The checks below build on this run: afterwards class and method are found by "A" and "A#f",
    // although Run has emptied the call stack.
    Run();
    EXPECT_NE(m_Env.GetClass("A").GetPtr(), nullptr);
    EXPECT_NE(m_Env.GetFunction("A#f").GetPtr(), nullptr);
    // This parse alone, without a run, must take both entries out; left in place they would
    // outlast the tree they were declared in.
    ASSERT_TRUE(Parse("{ }"));
    EXPECT_EQ(m_Env.GetClass("A").GetPtr(), nullptr);
    EXPECT_EQ(m_Env.GetFunction("A#f").GetPtr(), nullptr);
}

} // namespace
