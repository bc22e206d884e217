// Unit tests of the parser's type vocabulary and declaration parsing: type words and
// their kinds, typedef forms and substitution, template arguments,
// variable declarators with arrays and initialisers, objects, function
// pointers, functions, constructors, destructors, parameter and initialiser lists,
// parse-time array sizes and the error codes of all of them.
#include <gtest/gtest.h>

#include "kelParserFixture.h"

#include <cstddef>
#include <iterator>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kelInterpreterEnvironment.h"
#include "kelInterpreterType.h"
#include "kelInterpreterValue.h"
#include "kelParser.h"
#include "kelTokenizer.h"
#include "runtime/kelRuntimeException.h"
#include "tree/kelClassNodes.h"
#include "tree/kelFunctionCallNode.h"
#include "tree/kelFunctionDeclarationNode.h"
#include "tree/kelInterpreterNode.h"
#include "tree/kelStatementNodes.h"
#include "tree/kelVariableDeclarationNode.h"

namespace {

// The shared parser fixture with readers of the declarations of the program.
class DeclarationFixture : public kelParserFixture
{
protected:
    // The size of the tree that a fresh parser builds from `text`.
    long TreeSize(const std::string& text)
    {
        // A new parser keeps aliases and classes of an earlier text out of the count. The tree
        // stays in place afterwards, and tests go on to read it with Variable(0) and the like.
        NewParser();
        EXPECT_TRUE(Parse(text)) << text;
        return m_nNewNodes;
    }

    // Null, from dynamic_cast, when the statement is of another kind, which a test can assert on.
    // The pointer belongs to the tree and ends when the next Parse replaces it.
    kelVariableDeclarationNode* Variable(std::size_t index) const
    {
        return dynamic_cast<kelVariableDeclarationNode*>(Statement(index));
    }

    kelFunctionDeclarationNode* Function(std::size_t index) const
    {
        return dynamic_cast<kelFunctionDeclarationNode*>(Statement(index));
    }

    // Null both for a statement that is no class and for a class without a body.
    kelClassBlockNode* ClassBlock(std::size_t index) const
    {
        auto* classNode = dynamic_cast<kelClassDeclarationNode*>(Statement(index));
        return classNode == nullptr ? nullptr : classNode->GetClassBlock();
    }

    // Parses and executes `text`; the value of its last statement.
    kelInterpreterValue Run(const std::string& text)
    {
        kelInterpreterValue result;
        EXPECT_TRUE(Parse(text)) << text << m_strOutput;
        // EXPECT records a failure and goes on, so a text without a tree must return here with the
        // default value; there would be nothing to execute. A run-time error is recorded too, and
        // the value is then returned as it stands.
        if (m_pParser->GetProgramNode() == nullptr)
            return result;
        std::string error;
        EXPECT_TRUE(Execute(result, error)) << text << ": " << error;
        return result;
    }
};

// `codes` is the full sequence in recording order, innermost first, so an extra or missing code
// fails as well as a wrong one.
struct ErrorCase
{
    const char* text;
    std::vector<int> codes;
};

void ExpectFailure(const ErrorCase& c, bool ok, const std::vector<int>& printed)
{
    EXPECT_FALSE(ok);
    EXPECT_EQ(printed, c.codes);
}

struct TypeCase
{
    const char* text;
    InterpreterValueType kind;
    int pointerLevel;
    bool isReference;
    bool isConst;
};

void ExpectType(const kelInterpreterType& type, const TypeCase& c)
{
    EXPECT_EQ(type.GetType(), c.kind);
    EXPECT_EQ(type.GetPointerLevel(), c.pointerLevel);
    EXPECT_EQ(type.IsReference(), c.isReference);
    EXPECT_EQ(type.IsConst(), c.isConst);
}

// --- type words and typedefs -------------------------------------------------

using kelParserTypeTest = DeclarationFixture;

// TEST_F takes its suite name from the first argument, so the alias puts these tests in a suite of
// their own while the shared fixture does the work.
TEST_F(kelParserTypeTest, TypeWordsMapToTheirKinds)
{
    // Several words fold into one kind: long, short, int and their unsigned forms become TYPE_INT,
    // float joins double, and unsigned char stays TYPE_CHAR. Sign and width are not visible in the
    // kind. const and the stars are kept beside it, so `const int**` is TYPE_INT, level 2, const.
    const TypeCase cases[] = {
        {"{ void x; }", TYPE_VOID, 0, false, false},
        {"{ bool x; }", TYPE_BOOL, 0, false, false},
        {"{ string x; }", TYPE_STRING, 0, false, false},
        {"{ char x; }", TYPE_CHAR, 0, false, false},
        {"{ unsigned char x; }", TYPE_CHAR, 0, false, false},
        {"{ unsigned long x; }", TYPE_INT, 0, false, false},
        {"{ unsigned short x; }", TYPE_INT, 0, false, false},
        {"{ unsigned int x; }", TYPE_INT, 0, false, false},
        {"{ long x; }", TYPE_INT, 0, false, false},
        {"{ short x; }", TYPE_INT, 0, false, false},
        {"{ int x; }", TYPE_INT, 0, false, false},
        {"{ float x; }", TYPE_DOUBLE, 0, false, false},
        {"{ double x; }", TYPE_DOUBLE, 0, false, false},
        {"{ const int** x; }", TYPE_INT, 2, false, true},
        {"{ int y; int&x = y; }", TYPE_INT, 0, true, false},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.text);
        NewParser();
        ASSERT_TRUE(Parse(c.text)) << m_strOutput;
        // A reference must be initialised, so its script declares y first and x is statement 1;
        // elsewhere x is statement 0.
        const kelVariableDeclarationNode* x = Variable(c.isReference ? 1 : 0);
        ASSERT_NE(x, nullptr);
        ExpectType(x->GetType(), c);
    }
}

TEST_F(kelParserTypeTest, TypedefAliasesSubstituteToTheirFinalType)
{
    // Stars add up through the chain. PInt is level 1, `PInt*` is 2, and with PPInt for `PInt*`
    // the declaration `PPInt* x` has 3. Function aliases are TYPE_FUNCTION at level 0, whether the
    // name was written with a star or not. In the last row S means `S*`; replaced once, it gives
    // class S at level 1.
    const TypeCase cases[] = {
        {"{ typedef int Int; Int x; }", TYPE_INT, 0, false, false},
        {"{ typedef unsigned U; U x; }", TYPE_INT, 0, false, false},
        {"{ typedef int* PInt; PInt* x; }", TYPE_INT, 2, false, false},
        {"{ int y; typedef int& RInt; RInt x = y; }", TYPE_INT, 0, true, false},
        {"{ typedef int (*Fn)(int, string); Fn x; }", TYPE_FUNCTION, 0, false, false},
        {"{ typedef void (Fn2)(int); Fn2 x; }", TYPE_FUNCTION, 0, false, false},
        {"{ typedef struct S { int a; } T; T x; }", TYPE_OBJECT, 0, false, false},
        {"{ typedef struct S { int a; } S; S x; }", TYPE_OBJECT, 0, false, false},
        // A const typedef and a typedef of a typedef keep their real kind.
        {"{ typedef const int CInt; CInt x; }", TYPE_INT, 0, false, true},
        {"{ typedef int Int; typedef Int MyInt; MyInt x; }", TYPE_INT, 0, false, false},
        {"{ typedef int* PInt; typedef PInt* PPInt; PPInt* x; }", TYPE_INT, 3, false, false},
        // An alias that leads back to itself is applied once and then stops.
        {"{ class S { }; typedef S* S; S x; }", TYPE_OBJECT, 1, false, false},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.text);
        NewParser();
        ASSERT_TRUE(Parse(c.text)) << m_strOutput;
        auto* block = dynamic_cast<kelBlockNode*>(m_pParser->GetProgramNode());
        ASSERT_NE(block, nullptr);
        // The number of statements in front of x differs from row to row, so x is taken from the
        // end of the block.
        const auto* x = dynamic_cast<kelVariableDeclarationNode*>(block->GetNodeList().back().GetPtr());
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->GetName(), "x");
        ExpectType(x->GetType(), c);
        // The kind says object without saying which class, so T must also have turned into S.
        if (c.kind == TYPE_OBJECT) {
            EXPECT_EQ(x->GetType().GetName(), "S");
        }
    }
}

TEST_F(kelParserTypeTest, TypedefStatementsBuildTypedefNodes)
{
    ASSERT_TRUE(Parse("{ typedef int Int; typedef int (*Fn)(int); typedef struct S { int a; } T; }"))
        << m_strOutput;
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(Statement(i)->GetClassName(), "TypedefNode");
    // The class form's node owns the class: it is the bulk of the tree.
    const long withClass = TreeSize("{ typedef struct S { int a; } T; }");
    // A plain alias has no class below it, so the surplus comes from the class form. More than two
    // extra nodes are asked for, and the exact number is left open.
    EXPECT_GT(withClass, TreeSize("{ typedef int T; }") + 2);
}

TEST_F(kelParserTypeTest, ClassTypedefRegistersTheClassAndItsAlias)
{
    // t is declared through the alias and s through the class name. They must be separate objects,
    // or t.a + s.a would read the same field twice and give 2 instead of 6.
    const kelInterpreterValue value = Run("{ typedef struct S { int a; } T; T t; S s; t.a = 5; s.a = 1; t.a + s.a; }");
    EXPECT_EQ(value.GetInt(), 6);
}

// The class name itself is no alias, so `typedef float S` has nothing to clash with even though
// class S exists.
TEST_F(kelParserTypeTest, ClassTypedefWithTheClassOwnNameMakesNoAlias)
{
    // Had the alias S been registered, the second typedef would be refused.
    ASSERT_TRUE(Parse("{ typedef struct S { int a; } S; typedef float S; }")) << m_strOutput;
}

TEST_F(kelParserTypeTest, TypedefErrors)
{
    // "Same" is stricter than the kind: `int` and `long` both become TYPE_INT, yet the second
    // typedef is refused, and so is a change in const or stars. A fault in a parameter list leaves
    // its own code below PARSE_TYPEDEF, while a nameless struct stops with PARSE_CLASS_NAME alone.
    const ErrorCase cases[] = {
        // A repeated alias must name the very same type.
        {"{ typedef int Int; typedef double Int; }", {PARSE_TYPEDEF}},
        {"{ typedef int Int; typedef long Int; }", {PARSE_TYPEDEF}},
        {"{ typedef int Int; typedef const int Int; }", {PARSE_TYPEDEF}},
        {"{ typedef int Int; typedef int* Int; }", {PARSE_TYPEDEF}},
        {"{ typedef int Int; typedef int (*Int)(int); }", {PARSE_TYPEDEF}},
        {"{ class A { }; class B { }; typedef A T; typedef B T; }", {PARSE_TYPEDEF}},
        {"{ typedef struct S { int a; } T; typedef struct R { int a; } T; }", {PARSE_TYPEDEF}},
        {"{ typedef int double; }", {PARSE_TYPEDEF}},
        {"{ typedef int 5; }", {PARSE_TYPEDEF}},
        {"{ typedef int I }", {PARSE_TYPEDEF}},
        {"{ typedef int", {PARSE_TYPEDEF}},
        {"{ typedef unsigned; }", {PARSE_TYPEDEF}},
        {"{ typedef nothing N; }", {PARSE_TYPEDEF}},
        {"{ typedef int (*Fn(int); }", {PARSE_TYPEDEF}},
        {"{ typedef int (*Fn)(x); }", {PARSE_PARAMETER_TYPE, PARSE_TYPEDEF}},
        {"{ typedef struct { int a; } T; }", {PARSE_CLASS_NAME}},
        {"{ typedef struct S { int a; }; }", {PARSE_TYPEDEF}},
        {"{ typedef struct S { int a; } int; }", {PARSE_TYPEDEF}},
        {"{ typedef struct S { int a; } T }", {PARSE_TYPEDEF}},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        NewParser();
        // The parse has to be finished before the codes are read. C++ leaves the evaluation order
        // of call arguments open, so Parse and PrintedCodes must not both stand in the call to
        // ExpectFailure.
        const bool ok = Parse(c.text);
        ExpectFailure(c, ok, PrintedCodes());
    }
}

TEST_F(kelParserTypeTest, ATypedefMayRepeatAnAliasForTheSameType)
{
    // `Int*` equals `int*` because Int is replaced before the comparison, and `typedef S T` equals
    // the alias made by the struct form. Ten typedefs come first, so x is statement 10.
    ASSERT_TRUE(Parse("{ typedef int Int; typedef int Int; typedef int* PInt; typedef Int* PInt; "
                      "typedef const int CInt; typedef const int CInt; typedef int (*Fn)(int); "
                      "typedef int (*Fn)(int); typedef struct S { int a; } T; typedef S T; PInt x; }"))
        << m_strOutput;
    EXPECT_EQ(Variable(10)->GetType().GetType(), TYPE_INT);
    EXPECT_EQ(Variable(10)->GetType().GetPointerLevel(), 1);
}

TEST_F(kelParserTypeTest, TypedefsOutliveTheirParse)
{
    // There is no NewParser between the two parses: the aliases are kept outside the tree that the
    // second Parse replaces.
    ASSERT_TRUE(Parse("{ typedef int Int; }"));
    ASSERT_TRUE(Parse("{ Int x; }")) << m_strOutput;
    EXPECT_EQ(Variable(0)->GetType().GetType(), TYPE_INT);
}

TEST_F(kelParserTypeTest, ClassesOfAnEarlierParseAreNoTypes)
{
    ASSERT_TRUE(Parse("{ class A { }; A a; }")) << m_strOutput;
    // The first tree, and with it class A, is gone once the second parse replaces it.
    ASSERT_TRUE(Parse("{ class B { }; }")) << m_strOutput;
    // In contrast to an alias, A is unknown here, and declaring it anew in the next text is no
    // redefinition.
    EXPECT_FALSE(Parse("{ A a; }"));
    EXPECT_TRUE(Parse("{ class A { }; A a; }")) << m_strOutput;
}

TEST_F(kelParserTypeTest, TemplateArgumentsFollowTheTypeWord)
{
    // The class and its ";" are statements 0 and 1, so v and w are 2 and 3. Arguments are stored
    // as plain names: `Other` is declared nowhere and still passes the parser, and V takes
    // arguments although it is no template.
    ASSERT_TRUE(Parse("{ class V { }; V<int, string> v; V<Other> w; }")) << m_strOutput;
    const kelVariableDeclarationNode* v = Variable(2);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetAllTemplateTypes(), (std::list<std::string>{"int", "string"}));
    EXPECT_EQ(v->GetType().GetType(), TYPE_OBJECT);
    EXPECT_EQ(Variable(3)->GetAllTemplateTypes(), (std::list<std::string>{"Other"}));

    // A pointer is not accepted as an argument. In a parameter type the same fault gets
    // PARSE_FUNCTION recorded over it.
    const ErrorCase cases[] = {
        {"{ class V { }; V<int*> w; }", {PARSE_TEMPLATE_BRACKETS}},
        {"{ class V { }; V<int w; }", {PARSE_TEMPLATE_BRACKETS}},
        {"{ class V { }; void f(V<int*> w); }", {PARSE_TEMPLATE_BRACKETS, PARSE_FUNCTION}},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        NewParser();
        const bool ok = Parse(c.text);
        ExpectFailure(c, ok, PrintedCodes());
    }
}

TEST_F(kelParserTypeTest, ClassNameIsATypeInsideItsOwnBody)
{
    // Foo has to be known as a type before its body ends, or a class could not point to its own
    // kind.
    ASSERT_TRUE(Parse("{ class Foo { Foo* next; }; }")) << m_strOutput;
    kelClassBlockNode* block = ClassBlock(0);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->GetMemberDeclarations().size(), 1u);
    const auto* next = dynamic_cast<kelVariableDeclarationNode*>(block->GetMemberDeclarations().front().GetPtr());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetType().GetType(), TYPE_OBJECT);
    EXPECT_EQ(next->GetType().GetName(), "Foo");
    EXPECT_EQ(next->GetType().GetPointerLevel(), 1);
}

// --- variable declarators ----------------------------------------------------

using kelParserDeclarationTest = DeclarationFixture;

TEST_F(kelParserDeclarationTest, DeclaratorsAreChainedBehindTheFirst)
{
    // The star belongs to the type and not to the name, so unlike in C++ b and c carry the pointer
    // level as well.
    ASSERT_TRUE(Parse("{ int* a, b = 2, c[3]; }")) << m_strOutput;
    const kelVariableDeclarationNode* a = Variable(0);
    ASSERT_NE(a, nullptr);
    const kelVariableDeclarationNode* b = a->GetNextDeclaration();
    ASSERT_NE(b, nullptr);
    const kelVariableDeclarationNode* c = b->GetNextDeclaration();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetNextDeclaration(), nullptr);
    EXPECT_EQ(a->GetName(), "a");
    EXPECT_EQ(b->GetName(), "b");
    EXPECT_EQ(c->GetName(), "c");
    for (const kelVariableDeclarationNode* node : {a, b, c})
        EXPECT_EQ(node->GetType().GetPointerLevel(), 1);
    EXPECT_EQ(a->GetArraySize(), -1);
    EXPECT_EQ(b->GetArraySize(), -1);
    EXPECT_EQ(c->GetArraySize(), 3);
    EXPECT_FALSE(a->IsValidMemberDeclaration()); // b's initialiser counts for the chain
    // The check looks from a node towards the end of the chain, so c, the last one, is not
    // affected by b's initialiser.
    EXPECT_TRUE(c->IsValidMemberDeclaration());
    const std::string dump = DumpOf(a);
    EXPECT_EQ(dump.find("Node=VariableDeclarationNode int* a\n"), 0u) << dump;
    EXPECT_NE(dump.find("  Node=VariableDeclarationNode int* b = \n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Node=VariableDeclarationNode int* c[3]\n"), std::string::npos) << dump;
}

TEST_F(kelParserDeclarationTest, ArraySizesAreComputedWhileParsingWhenConstant)
{
    struct SizeCase
    {
        const char* text;
        int size;
        long treeSize; // block and declaration, plus a kept size expression
    };
    // -2 stands for a size left to run time. Of several brackets the last one decides: `a[2][3]`
    // gives 3, and so does `a[n][3]`, with the expression n dropped from the tree. `a[3][n]` ends
    // at -2 and keeps n, which makes the third node. Constant operators are worked out, so `2 <<
    // 3` becomes 16.
    const SizeCase cases[] = {
        {"{ int a[2 * 3]; }", 6, 2},
        {"{ int a[2 << 3]; }", 16, 2},
        {"{ int a[2][3]; }", 3, 2},
        {"{ int a[-1]; }", -1, 2},
        {"{ int a[n]; }", -2, 3},
        {"{ int a[f()]; }", -2, 3},
        {"{ int a[n][3]; }", 3, 2},
        {"{ int a[3][n]; }", -2, 3},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.text);
        NewParser();
        EXPECT_EQ(TreeSize(c.text), c.treeSize);
        ASSERT_NE(Variable(0), nullptr);
        EXPECT_EQ(Variable(0)->GetArraySize(), c.size);
        // The evaluation environment is silent: no report of its run-time errors.
        EXPECT_EQ(m_strOutput, "");
    }
    // Only the declarator that was written with the size keeps its expression.
    EXPECT_EQ(TreeSize("{ int a[n], b; }"), 4);
    // The four nodes counted above are the block, a, b and the size n; b itself is a plain
    // variable, which -1 marks.
    EXPECT_EQ(Variable(0)->GetNextDeclaration()->GetArraySize(), -1);
}

TEST_F(kelParserDeclarationTest, RunTimeArraySizeIsComputedOnExecution)
{
    // n is 4, so index 3 is the last element; reading back 7 shows that the array had its size by
    // then.
    EXPECT_EQ(Run("{ int n = 4; int a[n]; a[3] = 7; a[3]; }").GetInt(), 7);
}

TEST_F(kelParserDeclarationTest, ObjectsCarryAConstructorCall)
{
    const std::string foo = "{ class Foo { public: int v; Foo() { } Foo(int a, int b) { } }; ";
    // The class is the same in each text, so it cancels out against the `int f` text, and just the
    // nodes of f's initialisation remain.
    const long plainInt = TreeSize(foo + "int f; }");
    // The one extra node is the constructor call, and a pointer gets it as well. Two constants as
    // arguments make it three, and the single argument x makes it two.
    EXPECT_EQ(TreeSize(foo + "Foo f; }"), plainInt + 1);
    EXPECT_EQ(TreeSize(foo + "Foo* f; }"), plainInt + 1);
    EXPECT_EQ(TreeSize(foo + "Foo f(1, 2); }"), plainInt + 3);
    EXPECT_EQ(TreeSize(foo + "Foo f(x); }"), plainInt + 2);
    EXPECT_EQ(Variable(2)->GetType().GetName(), "Foo");
}

TEST_F(kelParserDeclarationTest, ObjectConstructorArgumentsReachTheConstructor)
{
    // 4 * 10 + 2 is 42; swapped arguments would give 24.
    EXPECT_EQ(Run("{ class Foo { public: int v; Foo(int a, int b) { v = a * 10 + b; } }; Foo f(4, 2); f.v; }")
                  .GetInt(),
              42);
}

TEST_F(kelParserDeclarationTest, ParenthesisAfterAnObjectNameDecidesObjectOrFunction)
{
    struct FormCase
    {
        const char* declaration;
        const char* className;
    };
    // An empty list, or one that starts with a type, `const` included, makes a function; other
    // contents make an object with constructor arguments. For `int f(x)` neither reading works, as
    // int is no class and x no type, so its null className marks an expected failure.
    const FormCase cases[] = {
        {"Foo f(1, 2);", "VariableDeclarationNode"},  {"Foo f(x);", "VariableDeclarationNode"},
        {"Foo f();", "FunctionDeclarationNode"},      {"Foo f(int a);", "FunctionDeclarationNode"},
        {"Foo f(const Foo o);", "FunctionDeclarationNode"}, {"Foo f(Foo o);", "FunctionDeclarationNode"},
        {"int f(x);", nullptr},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.declaration);
        // Foo can be declared in each round because a new parse replaces the classes of the one
        // before. Class and ";" come first, which puts f at index 2.
        const bool ok = Parse(std::string("{ class Foo { }; ") + c.declaration + " }");
        if (c.className == nullptr) {
            EXPECT_FALSE(ok);
            continue;
        }
        ASSERT_TRUE(ok) << m_strOutput;
        ASSERT_NE(Statement(2), nullptr);
        EXPECT_EQ(Statement(2)->GetClassName(), c.className);
    }
}

TEST_F(kelParserDeclarationTest, FunctionPointerVariableLeavesItsSemicolon)
{
    ASSERT_TRUE(Parse("{ int (*pf)(int, char); }")) << m_strOutput;
    const kelVariableDeclarationNode* pf = Variable(0);
    ASSERT_NE(pf, nullptr);
    EXPECT_EQ(pf->GetName(), "pf");
    EXPECT_EQ(pf->GetType().GetType(), TYPE_FUNCTION);
    // The star in `(*pf)` goes into the function type and is not counted as a pointer level.
    EXPECT_EQ(pf->GetType().GetPointerLevel(), 0);
    EXPECT_EQ(pf->GetArraySize(), -1);
    // An ordinary declaration takes its ";" along, but this form leaves it, and it becomes
    // statement 1.
    ASSERT_NE(Statement(1), nullptr);
    EXPECT_EQ(Statement(1)->GetClassName(), "EmptyNode");
}

TEST_F(kelParserDeclarationTest, DeclarationErrors)
{
    // Each declarator is checked for itself: in `int& a = y, b` the missing initialiser of b is
    // the error. After a name, a wrong token gives PARSE_BAD_FOLLOWER and the end of the text
    // gives PARSE_END_OF_INPUT. A missing operand or a bad parameter type is recorded first, with
    // the declaration's code over it.
    const ErrorCase cases[] = {
        {"{ int a[]; }", {PARSE_NO_OPERAND, PARSE_DECLARATION_EXPRESSION}},
        {"{ int a = ; }", {PARSE_NO_OPERAND, PARSE_DECLARATION_EXPRESSION}},
        {"{ int a[3] = x; }", {PARSE_ARRAY_INITIALIZER}},
        {"{ int a[3; }", {PARSE_ARRAY_NOT_CLOSED}},
        {"{ int& r; }", {PARSE_REFERENCE_WITHOUT_INIT}},
        {"{ int y; int& a = y, b; }", {PARSE_REFERENCE_WITHOUT_INIT}},
        {"{ int& f(); }", {PARSE_REFERENCE_FUNCTION}},
        {"{ int x }", {PARSE_BAD_FOLLOWER}},
        {"{ int x y; }", {PARSE_BAD_FOLLOWER}},
        {"{ int a, b(1); }", {PARSE_BAD_FOLLOWER}},
        {"{ int x", {PARSE_END_OF_INPUT}},
        {"{ int a, b", {PARSE_END_OF_INPUT}},
        {"{ int a = 1", {PARSE_DECLARATION_EXPRESSION}},
        {"{ int a, ; }", {PARSE_MISSING_NAME}},
        {"{ int a, 5; }", {PARSE_MISSING_NAME}},
        {"{ int ; }", {PARSE_NO_DECLARED_NAME}},
        {"{ int 5; }", {PARSE_NO_DECLARED_NAME}},
        {"{ class Foo { }; Foo f(1, 2) x }", {PARSE_OBJECT_ARGUMENTS}},
        {"{ class Foo { }; Foo f(1 2); }", {PARSE_OBJECT_ARGUMENTS}},
        {"{ int (x)(int); }", {PARSE_FUNCTION_POINTER}},
        {"{ int (*)(int); }", {PARSE_FUNCTION_POINTER}},
        {"{ int (*pf(int); }", {PARSE_FUNCTION_POINTER}},
        {"{ int (*pf)(x); }", {PARSE_PARAMETER_TYPE, PARSE_FUNCTION_POINTER}},
        {"{ int (*pf) x; }", {PARSE_FUNCTION_POINTER}},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        NewParser();
        const bool ok = Parse(c.text);
        ExpectFailure(c, ok, PrintedCodes());
    }
}

// --- functions, methods, parameters and initialiser lists ---------------------

using kelParserFunctionDeclarationTest = DeclarationFixture;

TEST_F(kelParserFunctionDeclarationTest, PrototypesAndDefinitions)
{
    ASSERT_TRUE(Parse("{ int add(int a, int b) { return a + b; } string name(); }")) << m_strOutput;
    const kelFunctionDeclarationNode* add = Function(0);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->GetName(), "add");
    EXPECT_EQ(add->GetReturnType().GetType(), TYPE_INT);
    // The mangling name has "%" and the type for each parameter, so add(int, int) gives
    // "%int%int"; parameter names leave no trace in it.
    EXPECT_EQ(add->GetManglingName(), "%int%int");
    EXPECT_FALSE(add->IsConstant());
    EXPECT_FALSE(add->IsVirtual());
    EXPECT_NE(DumpOf(add).find("Node=ReturnNode"), std::string::npos) << DumpOf(add);
    const auto* name = dynamic_cast<kelInterpreterFunctionDeclarationNode*>(Function(1));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetReturnType().GetType(), TYPE_STRING);
    EXPECT_TRUE(name->GetArgumentsList().empty());
    // A null body is what sets a prototype apart from a definition.
    EXPECT_EQ(name->GetBody(), nullptr);
    ASSERT_NE(dynamic_cast<kelInterpreterFunctionDeclarationNode*>(Function(0)), nullptr);
    EXPECT_NE(dynamic_cast<kelInterpreterFunctionDeclarationNode*>(Function(0))->GetBody(), nullptr);
}

TEST_F(kelParserFunctionDeclarationTest, ParameterLists)
{
    struct ParameterCase
    {
        const char* text;
        std::vector<std::string> names;
        std::vector<std::string> types;
    };
    // An unnamed parameter gets "___par_" and its position counted from 1, so S as the second one
    // is "___par_2". Commas may be missing or trail at the end. `struct` or `class` before a class
    // name is dropped and need not match the declaration: S is a struct, but `class S s` is
    // accepted. `void` alone means no parameters.
    const ParameterCase cases[] = {
        {"{ void f(int, char c); }", {"___par_1", "c"}, {"int", "char"}},
        {"{ void f(int a int b); }", {"a", "b"}, {"int", "int"}},
        {"{ void f(const string& s, int* p, ); }", {"s", "p"}, {"const string&", "int*"}},
        {"{ struct S { }; void f(struct S s); }", {"s"}, {"S"}},
        {"{ struct S { }; void f(class S s, S); }", {"s", "___par_2"}, {"S", "S"}},
        {"{ void f(void); }", {}, {}},
        {"{ void f(); }", {}, {}},
    };
    for (const ParameterCase& c : cases) {
        SCOPED_TRACE(c.text);
        NewParser();
        ASSERT_TRUE(Parse(c.text)) << m_strOutput;
        auto* block = dynamic_cast<kelBlockNode*>(m_pParser->GetProgramNode());
        ASSERT_NE(block, nullptr);
        const auto* f = dynamic_cast<kelFunctionDeclarationNode*>(block->GetNodeList().back().GetPtr());
        ASSERT_NE(f, nullptr);
        std::vector<std::string> names;
        std::vector<std::string> types;
        for (const kelHandle<kelVariableDeclarationNode>& parameter : f->GetArgumentsList()) {
            names.push_back(parameter->GetName());
            types.push_back(parameter->GetType().GetTypeString());
            EXPECT_EQ(parameter->GetArraySize(), -1);
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(types, c.types);
    }
}

TEST_F(kelParserFunctionDeclarationTest, MembersConstructorsAndDestructors)
{
    ASSERT_TRUE(Parse("{ class Base { public: Base(int i) { } }; "
                      "class Foo : public Base { public: int x; "
                      "Foo(int a) : x(a), Base(1) { } virtual ~Foo(void) { } int get() const; }; }"))
        << m_strOutput;
    kelClassBlockNode* block = ClassBlock(2);
    ASSERT_NE(block, nullptr);

    ASSERT_EQ(block->GetConstructors().size(), 1u);
    const auto* constructor = dynamic_cast<kelFunctionDeclarationNode*>(block->GetConstructors().front().GetPtr());
    ASSERT_NE(constructor, nullptr);
    EXPECT_EQ(constructor->GetName(), "Foo#Foo");
    const std::list<kelHandle<kelInterpreterNode>> initList = constructor->GetInitList();
    std::vector<std::string> entries;
    std::vector<std::size_t> argumentCounts;
    for (const kelHandle<kelInterpreterNode>& entry : initList) {
        // Each initialiser is stored as a call with the name in front of the parentheses, a member
        // and a base class alike.
        const auto* call = dynamic_cast<kelFunctionCallNode*>(entry.GetPtr());
        ASSERT_NE(call, nullptr);
        entries.push_back(call->GetName());
        argumentCounts.push_back(call->GetArguments().size());
    }
    // Written order is kept, x before Base, although C++ itself would build the base first.
    EXPECT_EQ(entries, (std::vector<std::string>{"x", "Base"}));
    EXPECT_EQ(argumentCounts, (std::vector<std::size_t>{1, 1}));

    const auto* destructor = dynamic_cast<kelFunctionDeclarationNode*>(block->GetDestructor().GetPtr());
    ASSERT_NE(destructor, nullptr);
    EXPECT_EQ(destructor->GetName(), "Foo#~Foo");
    EXPECT_TRUE(destructor->IsVirtual());
    // `(void)` counts as an empty list; a real parameter would be refused with
    // PARSE_DESTRUCTOR_PARAMETERS.
    EXPECT_TRUE(destructor->GetArgumentsList().empty());

    ASSERT_EQ(block->GetMethods().size(), 1u);
    const auto* get = dynamic_cast<kelFunctionDeclarationNode*>(block->GetMethods().front().GetPtr());
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(get->GetName(), "Foo#get");
    EXPECT_TRUE(get->IsConstant());
    ASSERT_NE(dynamic_cast<const kelInterpreterFunctionDeclarationNode*>(get), nullptr);
    EXPECT_EQ(dynamic_cast<const kelInterpreterFunctionDeclarationNode*>(get)->GetBody(), nullptr);
    EXPECT_TRUE(get->GetInitList().empty());
}

TEST_F(kelParserFunctionDeclarationTest, InitialiserListEndsAtTheBody)
{
    ASSERT_TRUE(Parse("{ void f() : a(1, 2) { } }")) << m_strOutput;
    ASSERT_NE(Function(0), nullptr);
    ASSERT_EQ(Function(0)->GetInitList().size(), 1u);
    const auto* entry = dynamic_cast<kelFunctionCallNode*>(Function(0)->GetInitList().front().GetPtr());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetArguments().size(), 2u);
    // An entry without "," after it ends the list, and what follows must be the body.
    EXPECT_FALSE(Parse("{ void f() : a(1) b() { } }"));
    // After a(1) the parser expects the body and finds b, so the missing block is recorded first
    // and the function's code over it.
    EXPECT_EQ(PrintedCodes(), (std::vector<int>{PARSE_BLOCK, PARSE_FUNCTION}));
    ASSERT_TRUE(Parse("{ void f() : { } }")) << m_strOutput;
    // A ":" with nothing behind it is an empty list and no error.
    EXPECT_TRUE(Function(0)->GetInitList().empty());
}

TEST_F(kelParserFunctionDeclarationTest, FunctionErrors)
{
    // The first code names the part that failed, the second the function around it; initialiser
    // faults get PARSE_FUNCTION_INIT_LIST instead of PARSE_FUNCTION. As commas are optional, the
    // "{" in `f(int a { }` is taken for the start of another parameter, hence
    // PARSE_PARAMETER_TYPE.
    const ErrorCase cases[] = {
        {"{ void f(int a) x }", {PARSE_BLOCK, PARSE_FUNCTION}},
        {"{ void f(int a { } }", {PARSE_PARAMETER_TYPE, PARSE_FUNCTION}},
        {"{ void f(x); }", {PARSE_PARAMETER_TYPE, PARSE_FUNCTION}},
        {"{ void f(int 5); }", {PARSE_PARAMETER, PARSE_FUNCTION}},
        {"{ void f(int", {PARSE_PARAMETER, PARSE_FUNCTION}},
        {"{ void f() : x { } }", {PARSE_INIT_LIST, PARSE_FUNCTION_INIT_LIST}},
        {"{ void f() : x(1 2) { } }", {PARSE_INIT_LIST, PARSE_FUNCTION_INIT_LIST}},
        {"{ void f() : x(1; { } }", {PARSE_INIT_LIST, PARSE_FUNCTION_INIT_LIST}},
        {"{ void f() : x(, ) { } }", {PARSE_INIT_LIST, PARSE_FUNCTION_INIT_LIST}},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        NewParser();
        const bool ok = Parse(c.text);
        ExpectFailure(c, ok, PrintedCodes());
    }

    // Inside a class body the class reader may record its own code behind these.
    const ErrorCase memberCases[] = {
        {"{ class Foo { ~Foo(int a) { } }; }", {PARSE_DESTRUCTOR_PARAMETERS}},
        {"{ class Foo { ~Foo; }; }", {PARSE_BAD_FOLLOWER}},
        {"{ class Foo { ~Foo(x) { } }; }", {PARSE_PARAMETER_TYPE, PARSE_FUNCTION}},
    };
    for (const ErrorCase& c : memberCases) {
        SCOPED_TRACE(c.text);
        NewParser();
        EXPECT_FALSE(Parse(c.text));
        const std::vector<int> printed = PrintedCodes();
        // Guards the range below, since `begin() + size` past the end of a shorter list would be
        // undefined.
        ASSERT_GE(printed.size(), c.codes.size());
        // Just the leading codes are compared. With one expected code the first printed one
        // counts, and whatever the class reader adds is ignored.
        EXPECT_EQ(std::vector<int>(printed.begin(), printed.begin() + static_cast<long>(c.codes.size())), c.codes);
    }
}

} // namespace
