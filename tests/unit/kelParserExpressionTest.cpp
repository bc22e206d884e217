// Unit tests of the parser's expression reader: tree shapes, flags, constants,
// argument lists, `new`, error codes and silent failures, deep nesting, and the
// values of parsed trees executed against an environment.
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <utility>

#include "kelInterpreterEnvironment.h"
#include "kelInterpreterValue.h"
#include "kelParser.h"
#include "kelParserFixture.h"
#include "kelTokenizer.h"
#include "runtime/kelRuntimeException.h"
#include "syntax/kelOperatorTable.h"
#include "tree/kelAccessOperatorNode.h"
#include "tree/kelClassNodes.h"
#include "tree/kelFunctionCallNode.h"
#include "tree/kelLeafNodes.h"
#include "tree/kelOperatorNodes.h"
#include "tree/kelStorageNodes.h"

namespace {

// A compact rendering of a tree: infix "(op L R)", prefix "(op R)", postfix "(L op)",
// calls "name[args]" or "(call name F [args])" with a function expression, parentheses
// "(paren X)", `new` "(new type init <templates>)", constants by kind.
std::string Render(const kelInterpreterNode* node)
{
    // A null node becomes "_", so a failed parse can go straight into Render and shows up as a
    // readable text mismatch instead of a crash.
    if (!node)
        return "_";
    // The branches run from special node kinds to general ones, and the first match decides the
    // text. Keep that order: a kind that is also a kelOperatorNode would otherwise be printed by
    // the generic operator branch and lose its own details.
    if (const auto* call = dynamic_cast<const kelFunctionCallNode*>(node)) {
        std::string args;
        for (const kelHandle<kelInterpreterNode>& arg : call->GetArguments())
            args += (args.empty() ? "" : ",") + Render(arg.GetPtr());
        // A plain call such as f(a, b) gives "f[a,b]". With a function expression the callee is
        // rendered too: f(1)(2) gives "(call f f[1] [2])", and (a)(2) has an empty name, which is
        // why its expected text has two spaces after "call".
        if (!call->GetFunctionExpression())
            return call->GetName() + "[" + args + "]";
        return "(call " + call->GetName() + " " + Render(call->GetFunctionExpression()) + " [" + args + "])";
    }
    if (const auto* created = dynamic_cast<const kelNewOperatorNode*>(node)) {
        std::string text = "(new " + created->GetNewType().GetTypeString();
        if (created->GetInitializer())
            text += " " + Render(created->GetInitializer());
        std::string templates;
        for (const std::string& name : created->GetAllTemplateTypes())
            templates += (templates.empty() ? "" : ",") + name;
        if (!templates.empty())
            text += " <" + templates + ">";
        return text + ")";
    }
    // The form is read from which child is set, not from the operator: both children mean infix,
    // only the right one prefix, only the left one postfix. So "--i" gives "(-- i)" and "i--"
    // gives "(i --)", while "/ 2", parsed without a left operand, comes out as "(/ 2)".
    if (const auto* op = dynamic_cast<const kelOperatorNode*>(node)) {
        const kelInterpreterNode* left = op->GetLeftNode();
        const kelInterpreterNode* right = op->GetRightNode();
        const std::string& text = op->GetOperatorText();
        if (left && right)
            return "(" + text + " " + Render(left) + " " + Render(right) + ")";
        if (right)
            return "(" + text + " " + Render(right) + ")";
        if (left)
            return "(" + Render(left) + " " + text + ")";
        return "(" + text + ")";
    }
    if (const auto* constant = dynamic_cast<const kelConstantNode*>(node)) {
        const kelInterpreterValue& value = constant->GetValue();
        // Quotes keep the constant 'a', the string "a" and the variable a apart in the expected
        // texts. Numbers take the default branch and appear as GetString() formats them, so 1.5 is
        // "1.500000".
        switch (value.GetType()) {
        case TYPE_CHAR:
            return "'" + value.GetString() + "'";
        case TYPE_STRING:
            return "\"" + value.GetString() + "\"";
        case TYPE_BOOL:
            return value.GetBool() ? "true" : "false";
        default:
            return value.GetString();
        }
    }
    if (const auto* variable = dynamic_cast<const kelVariableNode*>(node))
        return variable->GetName();
    if (const auto* paren = dynamic_cast<const kelParenthisNode*>(node))
        return "(paren " + Render(paren->GetInnerNode()) + ")";
    if (const auto* size = dynamic_cast<const kelSizeofNode*>(node))
        return "(sizeof " + Render(size->GetOperand()) + ")";
    if (dynamic_cast<const kelThisNode*>(node))
        return "this";
    // A node kind without a branch yields a text starting with "?", which matches no expected
    // tree, so a test that meets a new kind fails and names it. Add a branch above when that
    // happens.
    return "?" + node->GetClassName();
}

// One row: the source text to parse and the exact text Render must give for its tree.
struct ShapeCase
{
    const char* text;
    const char* tree;
};

// One row for an expression that must fail. A code of 0 means that the parser gives up without
// reporting an error.
struct ErrorCase
{
    const char* text;
    bool stopAtComma;
    int code;
};

// One row: an expression and the integer it must yield when executed in the environment of
// PrepareEnvironment.
struct ValueCase
{
    const char* text;
    long value;
};

} // namespace

// The parser grants this fixture access to the expression members, so the tests can
// drive them with every combination of flags.
class kelParserExpressionTest : public kelParserFixture
{
protected:
    // Starts a new parser over `text`; what it prints is captured.
    void Start(const std::string& text)
    {
        // The tokenizer gets its text before the parser is created. Anything stored in the parser
        // itself, such as declared classes or template parameters, has to be added after this
        // call, because each Start() begins with a new parser.
        m_Tokenizer.SetText(text);
        m_Tokenizer.InitProcessing();
        NewParser();
    }

    // Parses one expression of `text`; the tree, or null after a failure.
    std::unique_ptr<kelInterpreterNode> Parse(const std::string& text, bool stopAtComma = false,
                                              bool keepTerminator = false)
    {
        Start(text);
        return ParseNext(stopAtComma, keepTerminator);
    }

    // Parses the next expression of the current text.
    std::unique_ptr<kelInterpreterNode> ParseNext(bool stopAtComma = false, bool keepTerminator = false)
    {
        // The output pointer starts out non-null on purpose. If the parser fails without clearing
        // it, the check that `parsed` agrees with `out != nullptr` reports that. On failure the
        // function returns null whatever `out` holds, so the stack node is not handed to the
        // unique_ptr.
        kelVariableNode sentinel("sentinel");
        kelInterpreterNode* out = &sentinel;
        CoutCapture capture;
        const bool parsed = m_pParser->ParseExpression(out, stopAtComma, keepTerminator, false);
        // The captured text is kept in the fixture because the error tests inspect it after this
        // function has returned: they look for the printed error number, or for no output.
        m_strOutput = capture.Text();
        EXPECT_EQ(parsed, out != nullptr);
        return std::unique_ptr<kelInterpreterNode>(parsed ? out : nullptr);
    }

    // `text` has to start at the opening parenthesis, as the list is read without a function name
    // before it. Output is captured only to keep the test log quiet and is then dropped.
    bool ParseArguments(const std::string& text, std::list<kelHandle<kelInterpreterNode>>& arguments)
    {
        Start(text);
        CoutCapture capture;
        return m_pParser->ParseArgumentList(arguments);
    }

    // These wrappers are needed because friendship is not inherited in C++: each TEST_F body
    // belongs to a class derived from this fixture and cannot use the access that the parser
    // grants to the fixture itself.
    bool IsUnary(const kelToken& token) const { return m_pParser->IsUnaryOperator(token); }
    int ErrorCode() const { return m_pParser->GetErrorCode(); }

    // The text of the next unread real token, or "" at the end.
    std::string NextToken()
    {
        kelToken token;
        return m_Tokenizer.PeekRealToken(token, true) ? token.GetString() : "";
    }

    // Makes `name` a user type of the current parser, as a parsed class would be.
    void DeclareClass(const std::string& name)
    {
        // m_Classes owns the declaration and the parser's list receives its raw pointer, so the
        // declaration must stay alive while the parser uses it. Call this after Start(), or the
        // name goes to the parser that Start() replaces.
        m_Classes.emplace_back(new kelClassDeclarationNode(name, nullptr, std::list<std::string>()));
        m_pParser->m_UserTypes.push_back(m_Classes.back().get());
    }

    // Makes a name such as T acceptable after `new`. Unlike a declared class it gets no
    // constructor call: "new T" renders as "(new T)", but "new Foo" as "(new Foo Foo[])". Like
    // DeclareClass it has to follow Start().
    void DeclareTemplateParameter(const std::string& name) { m_pParser->m_TemplateParameters.push_back(name); }

    // A "__main()" frame with the ints a = 2, b = 3, c = 4, x = 0 and y = 0.
    static void PrepareEnvironment(kelInterpreterEnvironment& env)
    {
        // The frame is pushed first so that the variables added below belong to it.
        env.PushCallStackItem("__main()", false);
        const std::pair<const char*, int> variables[] = {{"a", 2}, {"b", 3}, {"c", 4}, {"x", 0}, {"y", 0}};
        for (const auto& variable : variables)
            env.AddNewVariable(variable.first, kelHandle<kelInterpreterValue>(new kelInterpreterValue(variable.second)));
    }

    // Grows with each DeclareClass() call and is not cleared between the rows of a table, so
    // declarations made for earlier parsers stay valid until the test ends.
    std::list<std::unique_ptr<kelClassDeclarationNode>> m_Classes;
};

TEST_F(kelParserExpressionTest, TreeShapes)
{
    // Some rows fix less obvious rules. "a+++b" splits into "a ++ + b". A member access binds
    // tighter than a sign, so -x.y negates x.y, but typeof a.b takes the member of (typeof a). A
    // postfix ++ applies to the signed operand in -a++. An index shows as "]" after a variable or
    // another index and as "[" after a call. Both spellings of defined give an __exists node, and
    // the parentheses leave no paren node behind.
    static const ShapeCase cases[] = {
        {"a - b + c;", "(+ (- a b) c)"},
        {"a + b * c;", "(+ a (* b c))"},
        {"a * b + c;", "(+ (* a b) c)"},
        {"a = 1, b = 2;", "(, (= a 1) (= b 2))"},
        {"-a * b;", "(* (-sign a) b)"},
        {"!a && b || c;", "(|| (&& (! a) b) c)"},
        {"!!a;", "(! (! a))"},
        {"- -a * b;", "(* (-sign (-sign a)) b)"},
        {"x.y.z;", "(. (. x y) z)"},
        {"a.b + 1;", "(+ (. a b) 1)"},
        {"typeof a == b;", "(== (typeof a) b)"},
        {"typeof a.b;", "(. (typeof a) b)"},
        {"-a++;", "((-sign a) ++)"},
        {"*p++;", "((* p) ++)"},
        {"a+++b;", "(+ (a ++) b)"},
        {"-x.y;", "(-sign (. x y))"},
        {"**pp;", "(* (* pp))"},
        {"+a - ~b;", "(- (+sign a) (~ b))"},
        {"&x;", "(& x)"},
        {"a & b | c && d;", "(&& (| (& a b) c) d)"},
        {"a << 1 < b >> 2;", "(< (<< a 1) (>> b 2))"},
        {"a <= b != c >= d;", "(!= (<= a b) (>= c d))"},
        {"a / b % c;", "(% (/ a b) c)"},
        {"p->q.r;", "(. (-> p q) r)"},
        {"x = f()[i + 1];", "(= x ([ f[] (+ i 1)))"},
        {"a[1][2] = 5;", "(= ([ (] a 1) 2) 5)"},
        {"a[i] + 1;", "(+ (] a i) 1)"},
        {"f(1)(2);", "(call f f[1] [2])"},
        {"(a)(2);", "(call  (paren a) [2])"},
        {"x = (a, b);", "(= x (paren (, a b)))"},
        {"(a + b) * c;", "(* (paren (+ a b)) c)"},
        {"sizeof(a + b) * 2;", "(* (sizeof (+ a b)) 2)"},
        {"this;", "this"},
        {"defined(X) && defined Y;", "(&& (__exists X) (__exists Y))"},
        {"__exists x;", "(__exists x)"},
        {"_*exists s;", "(_*exists s)"},
        {"delete p;", "(delete p)"},
        {"__dbghalt \"fcn\";", "(__dbghalt \"fcn\")"},
        {"--i;", "(-- i)"},
        {"i--;", "(i --)"},
        {"/ 2;", "(/ 2)"},
    };
    for (const ShapeCase& c : cases) {
        std::unique_ptr<kelInterpreterNode> tree = Parse(c.text);
        // Rendering comes before the error check, so a failed row shows "_" against the wanted
        // tree. The source text is streamed after each check because all rows share one test and
        // the message must tell which one failed.
        EXPECT_EQ(Render(tree.get()), c.tree) << c.text;
        EXPECT_EQ(ErrorCode(), 0) << c.text;
    }
}

// Assignment associates to the right, as in C++; every other operator keeps its
// left association, the comma included.
TEST_F(kelParserExpressionTest, AssignmentAssociatesToTheRight)
{
    // In "a = b = 1, c" the comma binds weaker than "=", so the whole chain becomes its left
    // operand. In "a = 1, b = c = 2" the second chain must stay to the right of the comma and not
    // reach back into the first assignment. The last row puts a member access and a signed operand
    // in target position, which must not disturb the grouping.
    static const ShapeCase cases[] = {
        {"a = b = c;", "(= a (= b c))"},
        {"a = b = c = 5;", "(= a (= b (= c 5)))"},
        {"a = b = c + 1;", "(= a (= b (+ c 1)))"},
        {"a = b = 1, c;", "(, (= a (= b 1)) c)"},
        {"a = 1, b = c = 2;", "(, (= a 1) (= b (= c 2)))"},
        {"a , b , c;", "(, (, a b) c)"},
        {"x.y = -z = 1;", "(= (. x y) (= (-sign z) 1))"},
    };
    for (const ShapeCase& c : cases) {
        std::unique_ptr<kelInterpreterNode> tree = Parse(c.text);
        EXPECT_EQ(Render(tree.get()), c.tree) << c.text;
    }
}

TEST_F(kelParserExpressionTest, TerminatorsAndFlags)
{
    // `next` is the first token left unread after the parse, which shows whether the terminator
    // was consumed.
    struct FlagCase
    {
        const char* text;
        bool stopAtComma;
        bool keepTerminator;
        const char* tree;
        const char* next;
    };
    // A ";" is consumed unless keepTerminator is set: "a + b; c" leaves "c" in the first row and
    // ";" in the second. A closing ")", "]" or ":" stays unread even without that flag, so that
    // the caller can check it. With stopAtComma the comma also ends the expression and stays, but
    // the comma inside f(a, b) belongs to the call and does not stop it.
    static const FlagCase cases[] = {
        {"a + b; c", false, false, "(+ a b)", "c"},
        {"a + b; c", false, true, "(+ a b)", ";"},
        {"a + b, c)", true, false, "(+ a b)", ","},
        {"a + b, c)", false, false, "(, (+ a b) c)", ")"},
        {"a) x", false, false, "a", ")"},
        {"a] x", false, false, "a", "]"},
        {"a: x", false, false, "a", ":"},
        {"f(a, b), c", true, false, "f[a,b]", ","},
        {"p = new T; q = 1;", false, false, "(= p (new T))", "q"},
    };
    for (const FlagCase& c : cases) {
        Start(c.text);
        // Only the last row uses T, but declaring it for all rows does no harm. It has to sit
        // between Start() and ParseNext(), so Parse(), which does both, cannot be used here.
        DeclareTemplateParameter("T");
        std::unique_ptr<kelInterpreterNode> tree = ParseNext(c.stopAtComma, c.keepTerminator);
        EXPECT_EQ(Render(tree.get()), c.tree) << c.text;
        EXPECT_EQ(NextToken(), c.next) << c.text;
    }
}

TEST_F(kelParserExpressionTest, Constants)
{
    // A leading zero does not mean octal: 017 is 17. Hexadecimal values keep their low 32 bits, so
    // 0xffffffff is -1 and 0x100000005 is 5, while a decimal number that is too large stops at
    // 2147483647. "0x" without digits is 0, and an unknown escape such as '\q' gives the character
    // after the backslash.
    static const ShapeCase cases[] = {
        {"0x1F;", "31"},
        {"017;", "17"},
        {"0x;", "0"},
        {"0xffffffff;", "-1"},
        {"0x100000005;", "5"},
        {"0x7FFFFFFF;", "2147483647"},
        {"2147483647;", "2147483647"},
        {"99999999999999999999;", "2147483647"},
        {"1.5;", "1.500000"},
        {"'a';", "'a'"},
        {"'\\n';", "'\n'"},
        {"'\\t';", "'\t'"},
        {"'\\q';", "'q'"},
        {"true;", "true"},
        {"false;", "false"},
        {"\"text\";", "\"text\""},
    };
    for (const ShapeCase& c : cases) {
        std::unique_ptr<kelInterpreterNode> tree = Parse(c.text);
        EXPECT_EQ(Render(tree.get()), c.tree) << c.text;
    }
    // The rendered text "31" does not show the type of the constant, so the type is checked
    // separately.
    std::unique_ptr<kelInterpreterNode> number = Parse("0x1F;");
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(static_cast<const kelConstantNode*>(number.get())->GetValue().GetType(), TYPE_INT);
}

TEST_F(kelParserExpressionTest, ArgumentLists)
{
    struct ArgumentCase
    {
        const char* text;
        bool parsed;
        const char* arguments;
    };
    // A trailing comma is accepted and adds no argument, and ";" separates arguments just as a
    // comma does. A leading comma or a missing parenthesis fails. After a failure the list must be
    // empty, even for "(a", where an argument comes before the missing parenthesis.
    static const ArgumentCase cases[] = {
        {"(a, b)", true, "a|b"},
        {"()", true, ""},
        {"(a,)", true, "a"},
        {"(a;b)", true, "a|b"},
        {"(a = 1, (b + c), f(d, e))", true, "(= a 1)|(paren (+ b c))|f[d,e]"},
        {"(,a)", false, ""},
        {"(a", false, ""},
        {"a)", false, ""},
    };
    for (const ArgumentCase& c : cases) {
        std::list<kelHandle<kelInterpreterNode>> arguments;
        EXPECT_EQ(ParseArguments(c.text, arguments), c.parsed) << c.text;
        std::string rendered;
        for (const kelHandle<kelInterpreterNode>& arg : arguments)
            rendered += (rendered.empty() ? "" : "|") + Render(arg.GetPtr());
        EXPECT_EQ(rendered, c.arguments) << c.text;
    }
    // A call node starts with an empty overload key.
    std::unique_ptr<kelInterpreterNode> call = Parse("f(a, b);");
    // dynamic_cast of a null pointer is null, so this stops the test both for a failed parse and
    // for a wrong node kind, before the unchecked cast below.
    ASSERT_NE(dynamic_cast<kelFunctionCallNode*>(call.get()), nullptr);
    EXPECT_EQ(static_cast<kelFunctionCallNode*>(call.get())->GetManglingCache(), "!");
}

TEST_F(kelParserExpressionTest, NewExpressions)
{
    // A class type gets a constructor call as initializer, with an empty list if none is written.
    // A pointer to the class gets none. A built-in type keeps just the first argument as its
    // initial value: new int(5, 6) gives 5. What follows the parentheses applies to the whole
    // `new`: new Foo(1).a is a member of the new object, and new int(1) + 1 is a sum.
    static const ShapeCase cases[] = {
        {"new Foo(1, 2);", "(new Foo Foo[1,2])"},
        {"new Foo;", "(new Foo Foo[])"},
        {"new Foo*;", "(new Foo*)"},
        {"new int(5);", "(new int 5)"},
        {"new int(5, 6);", "(new int 5)"},
        {"new int;", "(new int)"},
        {"new int*(0);", "(new int* 0)"},
        {"new T(1);", "(new T 1)"},
        {"new Foo<int, string>(x);", "(new Foo Foo[x] <int,string>)"},
        {"new Foo(1).a;", "(. (new Foo Foo[1]) a)"},
        {"p = new int(1) + 1;", "(= p (+ (new int 1) 1))"},
    };
    for (const ShapeCase& c : cases) {
        // The text and parser are set up by hand because Foo and T must be known before parsing;
        // "new x" with an undeclared x fails, as the PARSE_NEW_TYPE rows of ErrorCodes show.
        Start(c.text);
        DeclareClass("Foo");
        DeclareTemplateParameter("T");
        std::unique_ptr<kelInterpreterNode> tree = ParseNext();
        EXPECT_EQ(Render(tree.get()), c.tree) << c.text;
        EXPECT_EQ(ErrorCode(), 0) << c.text;
    }
}

TEST_F(kelParserExpressionTest, ErrorCodes)
{
    // Where constructs are nested, the last code set is the one that counts: f(1 +) lacks an
    // operand, yet the call around it ends with PARSE_ARGUMENT_LIST. With stopAtComma, "(a, b)"
    // ends its inner expression at the comma, so ")" counts as missing. Operators that exist only
    // as prefixes, such as "!" or typeof, have no node when they follow an operand. "y += 2" is
    // read as "+" followed by "=", and that "=" has no left operand.
    static const ErrorCase cases[] = {
        {";", false, PARSE_NO_OPERAND},
        {"}", false, PARSE_NO_OPERAND},
        {"int;", false, PARSE_NO_OPERAND},
        {"a + ;", false, PARSE_NO_OPERAND},
        {"(a;", false, PARSE_PARENTHESIS_NOT_CLOSED},
        {"(a, b)", true, PARSE_PARENTHESIS_NOT_CLOSED},
        {"f((a, b));", false, PARSE_ARGUMENT_LIST},
        {"(a b);", false, PARSE_PARENTHESISED_EXPRESSION},
        {"(;);", false, PARSE_PARENTHESISED_EXPRESSION},
        {"((;));", false, PARSE_PARENTHESISED_EXPRESSION},
        {"a[1;", false, PARSE_ARRAY_NOT_CLOSED},
        {"f()[1;", false, PARSE_ARRAY_NOT_CLOSED},
        {"a[;];", false, PARSE_NAME_INDEX},
        {"new int&;", false, PARSE_NEW_TYPE},
        {"new x;", false, PARSE_NEW_TYPE},
        {"new 5;", false, PARSE_NEW_TYPE},
        {"new int(,5);", false, PARSE_ARGUMENT_LIST},
        {"f(,a);", false, PARSE_ARGUMENT_LIST},
        {"f(1 +);", false, PARSE_ARGUMENT_LIST},
        {"g(1)(;", false, PARSE_ARGUMENT_LIST},
        {"defined(X;", false, PARSE_DEFINED_NOT_CLOSED},
        {"defined(", false, PARSE_DEFINED_NOT_CLOSED},
        {"a ? b : c;", false, PARSE_NO_OPERATOR_NODE},
        {"a sizeof(b);", false, PARSE_NO_OPERATOR_NODE},
        {"a ! b;", false, PARSE_NO_OPERATOR_NODE},
        {"a typeof b;", false, PARSE_NO_OPERATOR_NODE},
        {"a++ ++;", false, PARSE_NO_OPERATOR_NODE},
        {"sizeof x;", false, PARSE_SIZEOF},
        {"sizeof(;);", false, PARSE_SIZEOF},
        {"sizeof(a;", false, PARSE_SIZEOF},
        // An assignment without a left operand; the language has no compound assignment.
        {"= 5;", false, PARSE_NO_OPERAND},
        {"x = = 5;", false, PARSE_NO_OPERAND},
        {"y += 2;", false, PARSE_NO_OPERAND},
        {"y -= 2;", false, PARSE_NO_OPERAND},
        {"y /= 2;", false, PARSE_NO_OPERAND},
        {"y <<= 2;", false, PARSE_NO_OPERAND},
        {"y |= 2;", false, PARSE_NO_OPERAND},
        {"f(y *= 2);", false, PARSE_ARGUMENT_LIST},
    };
    for (const ErrorCase& c : cases) {
        EXPECT_EQ(Parse(c.text, c.stopAtComma), nullptr) << c.text;
        EXPECT_EQ(ErrorCode(), c.code) << c.text;
        // The code must be printed as well as stored. The search text has to match the printed
        // format exactly, including the two spaces before "=".
        EXPECT_NE(m_strOutput.find("ErrorNo  = " + std::to_string(c.code)), std::string::npos) << c.text;
    }
    // Inside an argument list the inner comma ends the parenthesised expression: its
    // missing ")" is reported first, then the call's argument list code replaces it.
    EXPECT_EQ(Parse("f((a, b));"), nullptr);
    EXPECT_NE(m_strOutput.find("ErrorNo  = 1001"), std::string::npos);
    EXPECT_EQ(ErrorCode(), PARSE_ARGUMENT_LIST);
}

TEST_F(kelParserExpressionTest, SilentFailures)
{
    // In these cases null is the only sign of failure: no code is set and nothing is printed. They
    // cover empty text, text that ends without a terminator, and two operands in a row. The
    // context matters: "a b;" is silent here, but "(a b);" is reported by the parentheses around
    // it, and "defined" is silent while "defined(" has its own code.
    static const ErrorCase cases[] = {
        {"", false, 0},
        {"   ", false, 0},
        {"x + y }", false, 0},
        {"x + y", false, 0},
        {"a b;", false, 0},
        {"a + b c;", false, 0},
        {"-a b;", false, 0},
        {"f()[a b];", false, 0},
        {", a", true, 0},
        {"defined", false, 0},
    };
    for (const ErrorCase& c : cases) {
        EXPECT_EQ(Parse(c.text, c.stopAtComma), nullptr) << c.text;
        EXPECT_EQ(ErrorCode(), 0) << c.text;
        EXPECT_EQ(m_strOutput, "") << c.text;
    }
}

// Nesting beyond the parser's limit is refused with the parenthesised-expression code
// before it can exhaust the native stack, however the nesting is written.
TEST_F(kelParserExpressionTest, DeepNestingFailsCleanly)
{
    // Each text nests in a different way: parentheses, prefix operators and repeated dots. The row
    // of minus signs is read in pairs as "--", so it gives 50000 nested prefix operators.
    const std::string deep[] = {
        std::string(100000, '(') + "a" + std::string(100000, ')') + ";",
        std::string(100000, '-') + "a;",
        std::string(50000, '!') + "a;",
        "x" + std::string(4000, '.') + "y;",
    };
    for (const std::string& text : deep) {
        // Only the first ten characters go into the message, as the whole text can be 200000
        // characters long.
        EXPECT_EQ(Parse(text), nullptr) << text.substr(0, 10);
        EXPECT_EQ(ErrorCode(), PARSE_PARENTHESISED_EXPRESSION) << text.substr(0, 10);
    }
    // Chains of indices and member accesses deepen the tree with every link.
    std::string indices = "a";
    // Each link takes the tree built so far as its left operand: a[0][0] is "(] (] a 0) 0)". 5000
    // links are therefore 5000 levels, although nothing in the text is visibly nested.
    std::string members = "a";
    for (int i = 0; i < 5000; ++i) {
        indices += "[0]";
        members += ".m";
    }
    for (const std::string& text : {indices, members}) {
        EXPECT_EQ(Parse(text + ";"), nullptr);
        EXPECT_EQ(ErrorCode(), PARSE_PARENTHESISED_EXPRESSION);
    }

    // Moderate nesting stays well inside the limit.
    std::unique_ptr<kelInterpreterNode> tree = Parse(std::string(900, '(') + "a" + std::string(900, ')') + ";");
    EXPECT_NE(tree, nullptr);
    EXPECT_EQ(ErrorCode(), 0);
    // These signs also pair up as "--", which makes 450 nested prefix operators.
    tree = Parse(std::string(900, '-') + "a;");
    EXPECT_NE(tree, nullptr);
}

// A flat chain of operators is no nesting: it parses at any length into the tree that
// the rotation gives, a chain leaning to the left (to the right for "=").
TEST_F(kelParserExpressionTest, FlatChainsOfAnyLengthParse)
{
    // The short chain shows that the shape is right; the long one has far more operators than the
    // nesting depth that DeepNestingFailsCleanly expects to be refused, so it passes only if chain
    // length does not count as depth.
    for (int terms : {1000, 100000}) {
        std::string sum = "1";
        std::string assignment = "a";
        for (int i = 1; i < terms; ++i) {
            // Odd positions add and even ones subtract, so operators in the wrong order are
            // noticed. Four terms give "1 + 1 - 1 + 1".
            sum += i % 2 ? " + 1" : " - 1";
            assignment += " = a";
        }
        std::unique_ptr<kelInterpreterNode> tree = Parse(sum + ";");
        ASSERT_NE(tree, nullptr) << terms;
        EXPECT_EQ(ErrorCode(), 0);
        // The operators from the top down are the written ones from the last back.
        std::string operators;
        // The left spine is followed in a loop because Render() recurses once per level and could
        // exhaust the stack at 100000 levels. The cast gives null at the first operand, a
        // constant, which ends the walk.
        for (const kelOperatorNode* node = dynamic_cast<kelOperatorNode*>(tree.get()); node;
             node = dynamic_cast<kelOperatorNode*>(node->GetLeftNode()))
            operators += node->GetOperatorText();
        std::string written;
        // Builds the operators from last to first, which is how a left-leaning tree lists them
        // from the top. For four terms both strings are "+-+".
        for (int i = terms - 1; i > 0; --i)
            written += i % 2 ? "+" : "-";
        EXPECT_EQ(operators, written);

        tree = Parse(assignment + " = 5;");
        ASSERT_NE(tree, nullptr) << terms;
        int depth = 0;
        for (const kelOperatorNode* node = dynamic_cast<kelOperatorNode*>(tree.get()); node;
             node = dynamic_cast<kelOperatorNode*>(node->GetRightNode()))
            ++depth;
        // The loop wrote terms - 1 signs and " = 5" adds one more, so a chain leaning fully to the
        // right has exactly `terms` assignments on its right spine: 1000 for the first length.
        EXPECT_EQ(depth, terms);
    }
    // Inside a chain, a prefix operator, parentheses and a member still nest, once each.
    std::string mixed = "-a.b";
    // Each round adds three operators to the outer chain, "*", "-" and "<". The parentheses, the
    // "!" and the index are complete before the next round starts, so their depth must not add up
    // over the 5000 rounds.
    for (int i = 0; i < 5000; ++i)
        mixed += " * (b + c) - !d[1] < e.f";
    EXPECT_NE(Parse(mixed + ";"), nullptr);
    EXPECT_EQ(ErrorCode(), 0);
}

// The factory makes for every row of the operator table the row's node, with the
// row's text and level and no children, and every operator token of the token set
// has rows except "?" and "sizeof".
TEST_F(kelParserExpressionTest, CreateOperatorNodeTable)
{
    std::set<std::string> texts;
    for (const kelOperatorTableEntry& row : kelOperatorTable) {
        texts.insert(row.text);
        // The row's own factory supplies the reference node; only its dynamic type is compared
        // with what CreateOperatorNode() returns.
        const std::unique_ptr<kelOperatorNode> expected(row.create());
        // A token with one meaning ignores the prefix request.
        const bool prefixes[] = {row.form != OPERATOR_FORM_INFIX_OF_TWO, row.form == OPERATOR_FORM_PREFIX_OF_TWO};
        for (const bool prefix : prefixes) {
            SCOPED_TRACE(testing::Message() << row.text << (prefix ? " prefix" : " infix"));
            // The tokens carry id 0 for every row, so the factory has to find the row by token
            // type and text, not by id.
            std::unique_ptr<kelOperatorNode> node(CreateOperatorNode(kelToken(TOKEN_OPERATOR, row.text, 0), prefix));
            ASSERT_NE(node, nullptr);
            // typeid applied to a reference to a polymorphic object gives its dynamic type, so the
            // concrete node classes are compared and not the common base.
            const kelOperatorNode& made = *node;
            const kelOperatorNode& wanted = *expected;
            EXPECT_EQ(typeid(made), typeid(wanted));
            EXPECT_EQ(node->GetOperatorText(), row.nodeText);
            EXPECT_EQ(node->GetOperatorLevel(), row.level);
            EXPECT_EQ(node->GetLeftNode(), nullptr);
            EXPECT_EQ(node->GetRightNode(), nullptr);
        }
    }
    std::set<std::string> tokenTexts;
    for (const kelToken& token : m_Tokenizer.GetTokenContainer())
        if (token.IsOperator())
            tokenTexts.insert(token.GetString());
    tokenTexts.erase("?");
    tokenTexts.erase("sizeof");
    // Comparing whole sets works in both directions: an operator token without a row fails, and so
    // does a row whose text is not an operator token. A new operator therefore has to be added in
    // both places.
    EXPECT_EQ(texts, tokenTexts);

    EXPECT_EQ(CreateOperatorNode(kelToken(TOKEN_OPERATOR, "?", TOKEN_ID_QUESTION), false), nullptr);
    EXPECT_EQ(CreateOperatorNode(kelToken(TOKEN_OPERATOR, "sizeof", TOKEN_ID_SIZEOF), true), nullptr);
    // The text "+" alone is not enough: a string constant that contains it must not become an
    // operator.
    EXPECT_EQ(CreateOperatorNode(kelToken(TOKEN_CONSTANT, "+", TOKEN_ID_STRING_CONSTANT), false), nullptr);
}

TEST_F(kelParserExpressionTest, UnaryOperators)
{
    // The text does not matter here; the call only provides a parser, and the tokens are passed to
    // it directly.
    Start("");
    for (const char* text : {"+", "-", "*", "&", "!", "~", "++", "--", "new", "delete"})
        EXPECT_TRUE(IsUnary(kelToken(TOKEN_OPERATOR, text, 0))) << text;
    // typeof, sizeof and __dbghalt are written before their operand and still do not count as
    // unary here. The two checks after this loop show that the token type matters too: an
    // identifier "new" or a constant "-" is not an operator.
    for (const char* text : {"/", "=", ",", "typeof", "sizeof", "__dbghalt", "[", "."})
        EXPECT_FALSE(IsUnary(kelToken(TOKEN_OPERATOR, text, 0))) << text;
    EXPECT_FALSE(IsUnary(kelToken(TOKEN_IDENTIFIER, "new", 0)));
    EXPECT_FALSE(IsUnary(kelToken(TOKEN_CONSTANT, "-", 2)));
}

TEST_F(kelParserExpressionTest, FindRotationNodeWalk)
{
    EXPECT_EQ(FindRotationNode(nullptr, 3), nullptr);
    kelVariableNode leaf("a");
    EXPECT_EQ(FindRotationNode(&leaf, 3), nullptr);

    // (, (+ (- a b) c) d): from the top at level 3 the walk passes "+" and "-" and
    // stops at "-", whose left operand is no operator; at level 11 it cannot leave ",".
    auto* sub = new kelSubOperatorNode(new kelVariableNode("a"), new kelVariableNode("b"));
    auto* add = new kelAddOperatorNode(sub, new kelVariableNode("c"));
    kelCommaOperatorNode comma(add, new kelVariableNode("d"));
    EXPECT_EQ(FindRotationNode(&comma, 3), sub);
    EXPECT_EQ(FindRotationNode(&comma, 11), &comma);

    // A prefix-shaped left child (no left operand) ends the walk.
    kelMultOperatorNode mult(new kelMinusOperatorNode(nullptr, new kelVariableNode("a")), new kelVariableNode("b"));
    EXPECT_EQ(FindRotationNode(&mult, 1), &mult);

    // At the assignment level the walk does not enter an assignment.
    auto* assign = new kelAssignOperatorNode(new kelVariableNode("a"), new kelVariableNode("b"));
    kelCommaOperatorNode list(assign, new kelVariableNode("c"));
    // The results fit a walk that enters the left child only if its level is higher than the one
    // asked for. The assignment has level 13, so a search at 13 stays at the comma and one at 11
    // moves on into the assignment.
    EXPECT_EQ(FindRotationNode(&list, 13), &list);
    EXPECT_EQ(FindRotationNode(&list, 11), assign);
}

// Precedence and association, checked by executing the parsed trees.
TEST_F(kelParserExpressionTest, ParsedTreesEvaluate)
{
    // The values are chosen so that wrong grouping usually gives another number. With a = 2, b = 3
    // and c = 4, a + b * c is 14 but would be 20 if grouped from the left; c / a * b is 6 but
    // would be 0 if b were multiplied first; a << b + 1 shifts by 4 and gives 32. a++ + b is 5
    // because the old value of a is used, and a comma expression yields its last operand.
    static const ValueCase cases[] = {
        {"a + b * c;", 14},
        {"a * b + c;", 10},
        {"a - b + c;", 3},
        {"a - b - c;", -5},
        {"c / a * b;", 6},
        {"(a + b) * c;", 20},
        {"1 + 2 * 3 - 4 / 2;", 5},
        {"a << b + 1;", 32},
        {"a | b & c;", 2},
        {"a & b | c;", 6},
        {"-a * b;", -6},
        {"- -a;", 2},
        {"~a + 1;", -2},
        {"!a && b || c;", 1},
        {"a < b == 1;", 1},
        {"c % b * 2;", 2},
        {"a == 2 && b == 3;", 1},
        {"0x1F + 017;", 48},
        {"a++ + b;", 5},
        {"x = y = 5;", 5},
        {"x = 1, y = 2;", 2},
        {"x = (y = 3) + 1;", 4},
    };
    for (const ValueCase& c : cases) {
        // Each row gets its own environment, because rows such as a++ + b or x = y = 5 change
        // variables and would alter the results of later rows.
        kelInterpreterEnvironment env;
        PrepareEnvironment(env);
        std::unique_ptr<kelInterpreterNode> tree = Parse(c.text);
        ASSERT_NE(tree, nullptr) << c.text;
        kelInterpreterValue result;
        ASSERT_TRUE(tree->Execute(EXECUTE_VALUE, result, env)) << c.text;
        EXPECT_EQ(result.GetInt(), c.value) << c.text;
    }

    // -a++ increments -a, which is no l-value: a run-time error, not a parse error.
    kelInterpreterEnvironment env;
    PrepareEnvironment(env);
    env.SetSilentMode(true);
    std::unique_ptr<kelInterpreterNode> tree = Parse("-a++;");
    ASSERT_NE(tree, nullptr);
    kelInterpreterValue result;
    EXPECT_THROW(tree->Execute(EXECUTE_VALUE, result, env), kelRuntimeException);
}

// a = b = 5 stores 5 in both; a chain with a comma keeps both assignments.
TEST_F(kelParserExpressionTest, ChainedAssignmentStoresEverywhere)
{
    kelInterpreterEnvironment env;
    PrepareEnvironment(env);

    kelInterpreterValue result;
    std::unique_ptr<kelInterpreterNode> tree = Parse("a = b = 5;");
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(env.FindValueForVariable("a")->GetInt(), 5);
    EXPECT_EQ(env.FindValueForVariable("b")->GetInt(), 5);

    // This runs in the same environment, where a and b already hold 5. Finding 7 in both therefore
    // proves that this chain stored its value again.
    tree = Parse("a = b = 7, c = 8;");
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(env.FindValueForVariable("a")->GetInt(), 7);
    EXPECT_EQ(env.FindValueForVariable("b")->GetInt(), 7);
    EXPECT_EQ(env.FindValueForVariable("c")->GetInt(), 8);
    // The comma yields its right operand, so the result is the 8 assigned to c and not the 7 of
    // the chain before it.
    EXPECT_EQ(result.GetInt(), 8);
}
