// Unit tests of kelPreProcessor, through the facade's RunPreProcessor and directly:
// macros, conditional sections, includes, the message directives, the text and the
// token vector it produces, a run that replays that vector, and the bounds that
// keep self-including files and self-expanding macros from running away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kelScriptInterpreter.h"
#include "kelTestSupport.h"
#include "preprocessor/kelPreProcessor.h"
#include "kelInterpreterValue.h"
#include "kelToken.h"
#include "kelTokenizer.h"

namespace {

// What one run of the preprocessor leaves behind. Text and tokens are filled as the run goes, so
// both still hold the part before a failure when ok is false.
struct Preprocessed
{
    bool ok = false;
    std::string text;
    // Starts empty because RunPreProcessor appends to the vector it is given; Join relies on this
    // when it expects the first offset to be 0.
    std::vector<kelToken> tokens;
    // Standard error, where the preprocessor's own errors, warnings and message directives arrive.
    // Standard output is kept apart, since a failing condition script may report there.
    std::string errors;
    std::string output;
};

// Each call builds its own interpreter, so definitions of one test case cannot reach the next.
// With keepEscapes true, string tokens hold their escapes as written; with false they hold the
// translated characters.
Preprocessed Preprocess(const std::string& script, bool keepEscapes = true,
                        const std::list<std::string>& includeDirs = {})
{
    kelScriptInterpreter interpreter;
    Preprocessed result;
    // Both captures must stand before the run starts, or its messages would go to the console and
    // the two strings would stay empty.
    CoutCapture out;
    CerrCapture err;
    result.ok = interpreter.RunPreProcessor(keepEscapes, script, result.text, includeDirs, result.tokens);
    result.errors = err.Text();
    result.output = out.Text();
    return result;
}

// The text the tokens spell. Each token must carry its offset in that text.
std::string Join(const std::vector<kelToken>& tokens)
{
    std::string text;
    for (const kelToken& token : tokens)
    {
        // The size of the text before the token is appended is the offset the token must carry:
        // for "1 + 2" the tokens stand at 0, 1, 2, 3 and 4. EXPECT lets the loop go on, so the
        // caller still gets the whole text.
        EXPECT_EQ(token.GetOffset(), static_cast<int>(text.size())) << "token " << token.GetRepresentationString();
        text += token.GetRepresentationString();
    }
    return text;
}

// One script and the exact text it must become. The name goes into the trace, so a failing row of
// a table can be told from its neighbours.
struct TextCase
{
    const char* name;
    std::string script;
    std::string expected;
};

// Holds for scripts that must succeed. All three checks run even if the first one fails, and the
// captured messages of both streams are printed with it.
void ExpectText(const TextCase& c)
{
    SCOPED_TRACE(c.name);
    const Preprocessed result = Preprocess(c.script);
    EXPECT_TRUE(result.ok) << result.errors << result.output;
    EXPECT_EQ(result.text, c.expected);
    // The text is always what the vector's tokens spell.
    EXPECT_EQ(Join(result.tokens), result.text);
}

// ---------------------------------------------------------------------------
// Plain text and object-like symbols

TEST(kelPreProcessorTextTest, PlainTextPassesThroughWithEveryToken)
{
    const std::string script = "a = b; // c\n\t\"s\\n\" 'x' /* d */\r\n";
    const Preprocessed result = Preprocess(script);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.text, script);
    // Whitespace, comments and line ends count as tokens too, and "\r\n" is one of them: six
    // tokens up to the semicolon, a blank, the comment at 7, the line end at 8, then a tab, the
    // string, a blank, the character, a blank, the block comment and the last line end. The size
    // is asserted because the next lines use indexes.
    ASSERT_EQ(result.tokens.size(), 16u);
    EXPECT_EQ(result.tokens[1].GetString(), " ");
    EXPECT_TRUE(result.tokens[7].IsComment());
    EXPECT_TRUE(result.tokens[8].IsNewLine());
}

TEST(kelPreProcessorTextTest, ObjectLikeSymbols)
{
    // A #define with a value takes its line end with it, so "x = 10;" starts the text. A #define
    // without a value and an #undef leave theirs, which is why those expected texts begin with
    // "\n".
    const TextCase cases[] = {
        {"value", "#define N 10\nx = N;", "x = 10;"},
        {"blank before parenthesis", "#define F (x) x\nF", "(x) x"},
        {"empty value vanishes, its line end stays", "#define E\n[E]", "\n[]"},
        {"trailing line comment", "#define N 10 // count\nx = N;", "x = 10;"},
        {"trailing block comment", "#define N 10 /* count */\n(N)", "(10)"},
        {"inner comment keeps tokens apart", "#define A x/**/y\nA", "x y"},
        {"chained", "#define A B + 1\n#define B 2\nA", "2 + 1"},
        {"undef", "#define N 1\n#undef N\nN", "\nN"},
        {"only identifiers expand", "#define N 1\n\"N\" 'N' N", "\"N\" 'N' 1"},
        {"combined keywords keep their whitespace", "unsigned x; short y; long\tz; unsigned int w; unsigned\nv;",
         "unsigned int x; short y; long\tz; unsigned int w; unsigned int\nv;"},
        {"combined keyword in a value", "#define T unsigned x\nT;", "unsigned int x;"},
        {"combined keyword ends a value at the line end", "#define T unsigned\nx = 1; T y;", "x = 1; unsigned int y;"},
        {"second word stays on its line", "#define T long\nint x; T y;", "int x; long y;"},
        {"second word and its indent stay", "#define T unsigned\n  char c; T d;", "  char c; unsigned int d;"},
    };
    for (const TextCase& c : cases)
        ExpectText(c);
}

// In "unsigned\nchar c;" the line end moves behind the keyword and the blank before c follows it,
// giving "unsigned char\n c;". At most two words are combined: after "unsigned\nlong" the int on
// the third line stays a word of its own.
TEST(kelPreProcessorTextTest, CombinedKeywordAcrossLineEndsIsWrittenOnce)
{
    // The second word belongs to the combined keyword; the swallowed whitespace
    // follows it, and the word must not appear a second time.
    const TextCase cases[] = {
        {"unsigned char", "unsigned\nchar c;", "unsigned char\n c;"},
        {"unsigned short, several line ends", "unsigned\r\n\n  short s;", "unsigned short\r\n\n   s;"},
        {"unsigned long, then int on the next line", "unsigned\nlong\nint u;", "unsigned long\n\nint u;"},
        {"short int", "short\nint s;", "short\n s;"},
        {"long int, blanks around the line ends", "long \n\n\tint l;", "long \n\n\t l;"},
        {"in a macro argument", "#define ID(a) a\nID(unsigned\nchar) c;", "unsigned char\n c;"},
        {"in a function-like body", "#define T() unsigned\\\nchar\nT() c;", "unsigned char\n c;"},
    };
    for (const TextCase& c : cases)
        ExpectText(c);
}

TEST(kelPreProcessorTextTest, ShortOrLongBeforeASeparateIntStaysApartInTheText)
{
    // The vector holds "short" and "int" apart; written back to back they would be
    // read again as the one keyword "short", so a comment keeps them apart.
    const TextCase cases[] = {
        {"repeated int", "short int int x;", "short /**/int x;"},
        {"int from a macro", "#define I int\nlong\nI l;", "long\n/**/int l;"},
        {"one int is taken in", "long int l;", "long l;"},
    };
    for (const TextCase& c : cases)
        ExpectText(c);

    // So checking the text and running the tokens fail alike.
    kelScriptInterpreter interpreter;
    std::string text;
    std::vector<kelToken> tokens;
    // The preprocessor accepts the repeated int, since judging the declaration is left to the
    // parser. That gives the text and the tokens that the two checks below compare.
    ASSERT_TRUE(interpreter.RunPreProcessor(false, "{ short int int x; }", text, {}, tokens));
    std::string checked;
    {
        // The inner block ends this capture before the next one begins, so the output of the two
        // checks does not mix.
        CoutCapture out;
        EXPECT_FALSE(interpreter.ParseOnly(text));
        checked = out.Text();
    }
    CoutCapture out;
    kelInterpreterValue result;
    // The vector is not empty, so this run works from the tokens, while ParseOnly above had to
    // read the text again.
    EXPECT_FALSE(interpreter.Run(text, result, nullptr, nullptr, tokens));
    // This also proves that checked is not empty; an empty string would make the prefix comparison
    // below pass whatever the run printed.
    EXPECT_NE(checked.find("ErrorNo  = 2005"), std::string::npos) << checked;
    // The run may print more after the parser's message, so just the beginning is compared.
    EXPECT_EQ(out.Text().substr(0, checked.size()), checked);
}

TEST(kelPreProcessorTextTest, BuiltinNames)
{
    const TextCase cases[] = {
        {"file", "__FILE__", "\"TODO: DATEINAME\""},
        {"line", "__LINE__", "\"TODO: ZEILE_NUMMER\""},
        {"time", "__TIME__", "\"TODO: ZEITANGABE\""},
        {"date", "__DATE__", "\"TODO: DATUMSANGABE\""},
        {"symbol wins, undef brings it back", "#define __LINE__ 7\n__LINE__\n#undef __LINE__\n__LINE__",
         "7\n\n\"TODO: ZEILE_NUMMER\""},
    };
    for (const TextCase& c : cases)
        ExpectText(c);
}

// Redefining is a warning and not a failure, and the later definition wins for symbols and macros
// alike. The warning quotes the old and the new value, and the tests match its wording character
// by character.
TEST(kelPreProcessorTextTest, RedefinitionWarns)
{
    const Preprocessed result = Preprocess("#define N 10\n#define N 20\nN\n#define F(a) a\n#define F(a) -a\nF(1)");
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.text, "20\n-1");
    EXPECT_NE(result.errors.find("WARNING: N allready defined as 10 now redifined as 20\n"), std::string::npos);
    EXPECT_NE(result.errors.find("WARNING: F allready defined as a now redifined as -a\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Function-like macros

TEST(kelPreProcessorMacroTest, Calls)
{
    // A call whose number of arguments does not fit is no error: name and arguments stay in the
    // text. A macro name that comes out of a symbol does not look for its arguments behind that
    // symbol, so with G defined as F the text G(1) becomes F(1) and stops there.
    const TextCase cases[] = {
        {"arguments", "#define ADD(a,b) ((a)+(b))\nADD(1, 2)", "((1)+(2))"},
        {"blank after an argument belongs to it", "#define ADD(a,b) ((a)+(b))\nADD(1 ,2)", "((1 )+(2))"},
        {"nested parentheses", "#define F(a) [a]\nF((1, 2))", "[(1, 2)]"},
        {"empty argument", "#define F(a,b,c) a|b|c\nF(1,,3)", "1||3"},
        {"no parameters", "#define F() 5\nF()", "5"},
        {"parameters without commas", "#define F(a b) a-b\nF(1,2)", "1-2"},
        {"call across a line end", "#define F(a) [a]\nF\n(1)", "[1]"},
        {"name without call stands", "#define F(a) [a]\nF x", "F x"},
        {"too many arguments stands", "#define F(a) [a]\nF(1,2)", "F(1,2)"},
        {"too few arguments stands", "#define F(a,b) [a]\nF(1)", "F(1)"},
        {"call inside an argument", "#define F(x) (x+1)\nF(F(1))", "((1+1)+1)"},
        {"macro from a symbol takes no arguments", "#define F(x) [x]\n#define G F\nG(1)", "F(1)"},
        {"parameter before symbol", "#define A 1\n#define F(A) A\nF(2)", "2"},
        {"symbol in the body", "#define A 1\n#define F(x) x+A\nF(2)", "2+1"},
        {"string constant is no parameter", "#define F(x) \"x\" x\nF(1)", "\"x\" 1"},
        {"argument is expanded", "#define N 3\n#define F(x) [x]\nF(N)", "[3]"},
        {"continued body keeps its line end", "#define F(x) x \\\n+1\nF(2)", "2 \n+1"},
        {"trailing comment is no part of the body", "#define F(x) x // twice\nF(1);", "1;"},
        {"undef removes a function-like macro", "#define F(x) x\n#undef F\nF(1)", "\nF(1)"},
    };
    for (const TextCase& c : cases)
        ExpectText(c);
}

TEST(kelPreProcessorMacroTest, StringizeAndJoin)
{
    // Both operators take the argument before expansion, unlike a plain parameter. With x defined
    // as 0, CAT(x,1) gives x1 and not 01; the joined name is then looked up again, so it becomes 7
    // where x1 is defined as 7.
    const TextCase cases[] = {
        {"stringize", "#define STR(a) #a\nSTR(hi)", "\"hi\""},
        {"stringize trims and keeps inner blanks", "#define STR(a) # a\nSTR( x + y )", "\"x + y\""},
        {"stringize escapes quotes and backslashes", "#define STR(a) #a\nSTR(\"q\\n\")", "\"\\\"q\\\\n\\\"\""},
        {"stringize takes the argument as written", "#define N 1\n#define STR(a) #a\nSTR(N)", "\"N\""},
        {"join", "#define CAT(a,b) a##b\nCAT(x,1)", "x1"},
        {"join with blanks", "#define CAT(a,b) a ## b\nCAT(x ,1)", "x1"},
        {"joined name expands again", "#define x1 7\n#define CAT(a,b) a##b\nCAT(x,1)", "7"},
        {"joined arguments are not expanded first", "#define x 0\n#define CAT(a,b) a##b\nCAT(x,1)", "x1"},
    };
    for (const TextCase& c : cases)
        ExpectText(c);
}

TEST(kelPreProcessorMacroTest, DefinitionsAreStoredAsWritten)
{
    // Without the facade the test has to prepare the tokenizer itself: the container is filled
    // first and sorted afterwards, before the preprocessor gets to use it.
    kelTokenizer tokenizer;
    FillTokenContainer(tokenizer);
    tokenizer.SortTokenContainer();
    std::vector<kelToken> tokens;
    kelPreProcessor preprocessor(false, tokenizer, "#define N 10 // count\n#define S \"a\\n\"\n#define F(a, b) a+b\n",
                                 {}, tokens);
    std::string out;
    ASSERT_TRUE(preprocessor.GenerateOutput(out));
    EXPECT_TRUE(preprocessor.IsOk());
    EXPECT_FALSE(preprocessor.GetKeepEscapes());
    // The values are stored without the trailing comment. S keeps its backslash and n as two
    // characters although keepEscapes is false, so the stored text can be read again when the
    // symbol is used.
    const std::map<std::string, std::string> expected = {{"N", "10"}, {"S", "\"a\\n\""}};
    EXPECT_EQ(preprocessor.GetDefinedSymbols(), expected);
    // Asserted, because at() below throws for a missing name.
    ASSERT_EQ(preprocessor.GetDefinedFunctions().count("F"), 1u);
    const kelDefineFunction& macro = preprocessor.GetDefinedFunctions().at("F");
    // Blanks in the parameter list are not parameters: "(a, b)" gives two entries. The size is
    // asserted before back() is called, which needs a list that is not empty.
    ASSERT_EQ(macro.GetParameters().size(), 2u);
    EXPECT_EQ(macro.GetParameters().back().GetString(), "b");
    EXPECT_EQ(macro.GetBodyText(), "a+b");
    // Definitions with values swallow their line ends, so a script of nothing else leaves neither
    // text nor tokens.
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(tokens.empty());
}

TEST(kelPreProcessorMacroTest, TokensToTextJoinsRepresentations)
{
    // The two constants differ in their last argument, and that decides the quotes: 2 is written
    // as a string in double quotes, 5 as a character in single quotes.
    const std::list<kelToken> tokens = {kelToken(TOKEN_IDENTIFIER, "a", 0), kelToken(TOKEN_WHITESPACE, " ", 0),
                                        kelToken(TOKEN_CONSTANT, "s", 2), kelToken(TOKEN_CONSTANT, "c", 5)};
    EXPECT_EQ(kelDefineFunction::TokensToText(tokens), "a \"s\"'c'");
}

TEST(kelPreProcessorMacroTest, IsNumericSymbolValue)
{
    // The beginning of the value decides: a leading blank or minus is accepted, and so is text
    // after the digits, as in "12abc". A true answer therefore does not mean that the whole value
    // is a number.
    for (const char* value : {"0", "0.0", "0x1F", "-5", " 12", "1.5", "12abc"})
        EXPECT_TRUE(IsNumericSymbolValue(value)) << value;
    // Digits inside quotes do not count, since the value then begins with the quote.
    for (const char* value : {"", "abc", "true", "\"1\""})
        EXPECT_FALSE(IsNumericSymbolValue(value)) << value;
}

// ---------------------------------------------------------------------------
// Conditional sections

TEST(kelPreProcessorConditionTest, Sections)
{
    // The line ends in the expected texts follow the directive. A true #if or #elif swallows its
    // own, while a true #ifdef, an #else in effect and an outer #endif leave theirs. So "#if
    // 1\nx\n#endif\n" gives "x\n\n", but the same lines under a true #ifdef give "\nx\n\n". Lines
    // and directives inside a false section add nothing.
    const TextCase cases[] = {
        {"if 0 drops its lines", "#if 0\nx\n#endif\ny", "\ny"},
        {"if 1 keeps them", "#if 1\nx\n#endif\n", "x\n\n"},
        {"else", "#if 0\na\n#else\nb\n#endif\n", "\nb\n\n"},
        {"elif chain takes the first true branch", "#define N 3\n#if N > 5\na\n#elif N > 2\nb\n#elif N > 1\nc\n#else\nd\n#endif\n",
         "b\n\n"},
        {"elif chain falls to else", "#if 0\na\n#elif 0\nb\n#else\nc\n#endif\n", "\nc\n\n"},
        {"second else changes nothing", "#if 1\na\n#else\nb\n#else\nc\n#endif\n", "a\n\n"},
        {"ifdef", "#define A 1\n#ifdef A\na\n#endif\n#ifndef A\nb\n#endif\n", "\na\n\n\n"},
        {"ifdef of a function-like macro is false", "#define F(x) x\n#ifdef F\na\n#endif\n", "\n"},
        {"ifdef of a built-in name is true", "#ifdef __FILE__\na\n#endif\n", "\na\n\n"},
        {"defined", "#define A 1\n#if defined(A) && !defined(B)\na\n#endif\n", "a\n\n"},
        {"inner true section stays off inside a false one", "#if 0\n#if 1\nx\n#endif\n#endif\ny", "\ny"},
        {"inner else stays off inside a false one", "#if 0\n#if 0\n#else\nx\n#endif\n#endif\n", "\n"},
        {"conditions inside a false section are not evaluated", "#ifdef FOO\n#if FOO > 1\nx\n#endif\n#endif\n", "\n"},
        {"directives in a false section", "#if 0\n#define N 1\n#error no\n#include \"none.h\"\n#endif\nN", "\nN"},
        {"symbol values as numbers", "#define A -5\n#define D 1.5\n#define H 0x10\n#if A < 0 && D > 1.2 && H == 16\na\n#endif\n",
         "a\n\n"},
        {"bool and string symbols", "#define B true\n#define S \"x\"\n#if B && defined(S)\na\n#endif\n", "a\n\n"},
        {"comments are no part of a condition", "#if 1 // on\na\n#endif\n#if 0 /* off */ || 1\nb\n#endif\n",
         "a\n\nb\n\n"},
        {"a value that is no constant breaks no condition",
         "#define W 12abc\n#define Q a \"b\\\\\" \\ c\n#define V\n#if 1\na\n#endif\n#if defined(Q) && defined(W)\nb\n#endif\n",
         "\na\n\nb\n\n"},
    };
    for (const TextCase& c : cases)
        ExpectText(c);
}

TEST(kelPreProcessorConditionTest, ConditionsAreEvaluatedByAScript)
{
    // A condition may use any expression of the language.
    const Preprocessed result = Preprocess("#define N 4\n#if (N * 3) % 5 == 2 && N << 1 == 8\nyes\n#endif\n");
    ASSERT_TRUE(result.ok) << result.errors << result.output;
    // With N as 4, (4 * 3) % 5 is 2 and 4 << 1 is 8, so both halves hold. The first line end
    // belongs to "yes", the second to #endif.
    EXPECT_EQ(result.text, "yes\n\n");
}

// ---------------------------------------------------------------------------
// Message directives and failures

struct FailureCase
{
    const char* name;
    std::string script;
    // A part of what standard error must contain. SilentFailures leaves it empty and does not read
    // it.
    std::string message;
};

TEST(kelPreProcessorFailureTest, FailuresEndPreprocessing)
{
    // Positions count from 0: in x = "abc the opening quote is at 4. Sections left open are listed
    // from the inside out, so the #if comes before the #ifdef around it. In a cycle the message
    // names the macro the script used, which is A for A and B defined as each other. An unknown
    // directive fails even inside a false section.
    const FailureCase cases[] = {
        {"bad directive", "a\n#foo\nb", "ERROR: bad preprocessor directive found: #foo\n"},
        {"bad directive in a false section", "#if 0\n#foo\n#endif\n", "ERROR: bad preprocessor directive found: #foo\n"},
        {"error", "#error stop  here // now\nb", "#error directive found: stop here\n"},
        {"missing endif", "#ifdef A\n#if 1 > 0\n", "ERROR: missing #endif for:  1 > 0, A\n"},
        {"ifdef of a constant", "#ifdef 5\n#endif\n", "ERROR: need identifier for #ifdef\n"},
        {"missing include file", "#include \"no-such-file.h\"\n", "ERROR: include file no-such-file.h not found.\n"},
        {"missing include file in brackets", "#include <no/such.h>\n", "ERROR: include file no/such.h not found.\n"},
        {"unclosed block comment", "a /* open", "preprocessor: tokenizer error 101 at position 3\n"},
        {"unclosed string", "x = \"abc", "preprocessor: tokenizer error 102 at position 4\n"},
        {"unclosed character", "x = 'a", "preprocessor: tokenizer error 103 at position 4\n"},
        {"unreadable character", "x = $", "preprocessor: tokenizer error 100 at position 4\n"},
        {"unreadable text in a directive", "#define N \"abc\n", "preprocessor: tokenizer error 102 at position 10\n"},
        {"self-referring symbol", "#define X X + 1\nX", "ERROR: macro X expands into itself\n"},
        {"mutually referring symbols", "#define A B\n#define B A\nA", "ERROR: macro A expands into itself\n"},
        {"self-calling macro", "#define F(x) F(x)\nF(1)", "ERROR: macro F expands into itself\n"},
        {"macro through a symbol", "#define X F(X)\n#define F(x) [x]\nX", "ERROR: macro X expands into itself\n"},
        {"join into unreadable text", "#define C(a,b) a##b\nC(/,*)", "expands into unreadable text"},
    };
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Preprocessed result = Preprocess(c.script);
        EXPECT_FALSE(result.ok);
        // Searched for and not compared as a whole, because the last case gives just the part of
        // its message that matters here.
        EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
    }
}

TEST(kelPreProcessorFailureTest, SilentFailures)
{
    // These scripts fail without a word on standard error, so a caller learns of the failure from
    // the return value alone.
    const FailureCase cases[] = {
        {"endif without if", "#endif\n", ""},
        {"else without if", "#else\n", ""},
        {"define of a keyword", "#define int 1\n", ""},
        {"define without a name", "#define\n", ""},
        {"bad parameter", "#define F(1) x\n", ""},
        {"backslash not at the line end", "#define F(x) a \\ b\n", ""},
        {"undef of a constant", "#undef 5\n", ""},
        {"include of a name", "#include name\n", ""},
        {"include without closing bracket", "#include <a.h\n>\n", ""},
    };
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Preprocessed result = Preprocess(c.script);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.errors, "");
    }
}

TEST(kelPreProcessorFailureTest, FailingConditionScriptReportsThroughTheInterpreter)
{
    // FOO has no definition, so the name stays in the condition and the script that evaluates it
    // fails.
    const Preprocessed result = Preprocess("#if FOO > 1\n#endif\n");
    EXPECT_FALSE(result.ok);
    // Which stream carries the report is left open; the check fails if both are empty.
    EXPECT_FALSE(result.output.empty() && result.errors.empty());
}

TEST(kelPreProcessorFailureTest, TextBeforeTheFailureIsKept)
{
    const Preprocessed result = Preprocess("a b\n#error x\nc");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, "a b\n");
    // The two names, the blank between them and the line end. Nothing of the #error line or of
    // what follows reaches the vector.
    EXPECT_EQ(result.tokens.size(), 4u);
}

TEST(kelPreProcessorFailureTest, DeepExpansionIsBounded)
{
    // Builds F(F(...F(1)...)) with 300 calls inside each other, more than the 256 levels allowed.
    // The macro itself is harmless and does not refer to itself, so it is the depth that ends the
    // run and not the check for macros expanding into themselves.
    std::string script = "#define F(x) x\n";
    for (int i = 0; i < 300; ++i)
        script += "F(";
    script += "1";
    script += std::string(300, ')');
    const Preprocessed result = Preprocess(script);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.errors.find("ERROR: macro expansion nested deeper than 256 levels\n"), std::string::npos);

    // A long chain below the bound expands.
    std::string chain;
    for (int i = 0; i < 100; ++i)
        chain += "#define M" + std::to_string(i) + " M" + std::to_string(i + 1) + "\n";
    // M0 leads through M1 to M100 and then to ok, 101 replacements in a row. Each value names a
    // macro defined later, which works because values are expanded when they are used and not when
    // they are defined.
    chain += "#define M100 ok\nM0";
    const Preprocessed expanded = Preprocess(chain);
    EXPECT_TRUE(expanded.ok) << expanded.errors;
    EXPECT_EQ(expanded.text, "ok");
}

TEST(kelPreProcessorFailureTest, ExpansionAndOutputAreBounded)
{
    // Macros that double each other fail once one use copies more than the bound;
    // what came before stays.
    const std::string leaf = "#define A0 \"" + std::string(4000, 'y') + "\"\n";
    std::string doubling = leaf;
    // Every level holds the one before it twice, so A24 stands for 2^24 = 16777216 copies of a
    // string of 4002 characters, about 67 billion in all. The bound has to stop the expansion
    // while it is under way; a check of the finished text would come too late.
    for (int i = 1; i <= 24; ++i)
    {
        const std::string previous = "A" + std::to_string(i - 1);
        doubling += "#define A" + std::to_string(i) + " " + previous + " " + previous + "\n";
    }
    const Preprocessed exploding = Preprocess(doubling + "x A24 z");
    EXPECT_FALSE(exploding.ok);
    // The message names the macro used in the script, not the inner one at which the count ran
    // over.
    EXPECT_EQ(exploding.errors, "ERROR: macro A24 expands into more than 4194304 characters\n");
    EXPECT_EQ(exploding.text, "x ");
    // Far below the bound the same macros expand.
    const Preprocessed small = Preprocess(doubling + "A6");
    ASSERT_TRUE(small.ok) << small.errors;
    // A6 holds 2^6 = 64 strings of 4000 characters and two quotes, with 63 blanks between them:
    // 256191 characters, well below 4194304.
    EXPECT_EQ(small.text.size(), 64 * 4002 + 63u);

    // Many uses below the bound each still add up to too much text.
    std::string many = "#define S \"" + std::string(1024 * 1024, 's') + "\"\n";
    // One S is 1048578 characters with its quotes, which a single expansion may produce. With the
    // blanks, 63 uses make 66060477 characters, so the 64th crosses the limit of 67108864 and the
    // 70 written here are enough.
    for (int i = 0; i < 70; ++i)
        many += "S ";
    const Preprocessed large = Preprocess(many);
    EXPECT_FALSE(large.ok);
    EXPECT_EQ(large.errors, "ERROR: preprocessed text exceeds 67108864 characters\n");
    // Just the upper limit is checked; where exactly the text is cut off is left open.
    EXPECT_LE(large.text.size(), kelPreProcessor::kMaxOutputSize);

    // The token vector is bounded too, whatever it held before.
    kelScriptInterpreter interpreter;
    // Filling the vector beforehand leaves room for two tokens without preprocessing millions of
    // them. The name a and the blank fit, b does not, and the text stops at the same place. The
    // entries already there count towards the limit.
    std::vector<kelToken> tokens(kelPreProcessor::kMaxOutputTokens - 2);
    std::string text;
    CerrCapture err;
    EXPECT_FALSE(interpreter.RunPreProcessor(true, "a b c", text, {}, tokens));
    EXPECT_EQ(err.Text(), "ERROR: preprocessed text exceeds 4194304 tokens\n");
    EXPECT_EQ(tokens.size(), kelPreProcessor::kMaxOutputTokens);
    EXPECT_EQ(text, "a ");
}

TEST(kelPreProcessorMessageTest, MessageAndPragmaGoToStandardError)
{
    // Runs of blanks shrink to one and the comment is dropped before a message is printed. The
    // message in the false section is not printed. The one line end left in the text is that of
    // #endif.
    const Preprocessed result = Preprocess("#message hello  world\n#pragma once /* c */\n#if 0\n#message no\n#endif\nx");
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.errors, "#message: hello world\n#pragma: once\n");
    EXPECT_EQ(result.text, "\nx");
}

// ---------------------------------------------------------------------------
// Includes

class kelPreProcessorIncludeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X at the end in place, so it needs a string it can write to and
        // not a constant. Every test thus gets a directory of its own, even when several run at
        // the same time.
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvo-pp-XXXXXX").string();
        // A fatal failure in SetUp keeps the test body from running, so no test writes below an
        // empty root.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // Taken after the call, when pattern holds the name that was really created.
        m_Root = pattern;
        std::filesystem::create_directory(m_Root / "one");
        std::filesystem::create_directory(m_Root / "two");
    }
    void TearDown() override { std::filesystem::remove_all(m_Root); }

    // The directory part must already exist; SetUp makes "one" and "two". The returned path lets a
    // test include the file by its full name.
    std::string Write(const std::string& relative, const std::string& text)
    {
        const std::filesystem::path path = m_Root / relative;
        // The stream is a temporary and closes at the end of this statement, so the file is
        // written out before the preprocessor opens it.
        std::ofstream(path) << text;
        return path.string();
    }
    std::string Dir(const std::string& relative) const { return (m_Root / relative).string(); }

    std::filesystem::path m_Root;
};

TEST_F(kelPreProcessorIncludeTest, DirectoriesAreSearchedInOrder)
{
    Write("one/a.h", "one");
    Write("two/a.h", "two");
    Write("two/b.h", "bee");
    // a.h exists in both directories, so the order decides which one is read, while b.h shows that
    // the search goes on after a miss. Angle brackets and quotes search the same list.
    const std::list<std::string> oneFirst = {Dir("one"), Dir("two")};
    const std::list<std::string> twoFirst = {Dir("two"), Dir("one")};
    // The script has no line end after the directive, yet the text has one: a line end is added
    // after the content of an included file.
    EXPECT_EQ(Preprocess("#include <a.h>", true, oneFirst).text, "one\n");
    EXPECT_EQ(Preprocess("#include \"a.h\"", true, twoFirst).text, "two\n");
    EXPECT_EQ(Preprocess("#include <b.h>", true, oneFirst).text, "bee\n");
    // A name that opens as written is taken before any directory.
    const std::string direct = Write("a.h", "direct");
    EXPECT_EQ(Preprocess("#include \"" + direct + "\"", true, oneFirst).text, "direct\n");
}

TEST_F(kelPreProcessorIncludeTest, MacrosCrossTheInclude)
{
    Write("one/defs.h", "#define N 5\n#define TWICE(x) ((x)*2)\n#undef GONE\nM");
    const Preprocessed result =
        Preprocess("#define M inner\n#define GONE 1\n#include <defs.h>\nN TWICE(N)\n#ifdef GONE\ngone\n#endif\n", true,
                   {Dir("one")});
    // The leading line end comes from #undef in the file. M then expands to the value set by the
    // including script, followed by the added line end and that of the #include line. GONE was
    // removed inside the file, so the #ifdef section is dropped and just the line end of #endif
    // remains.
    ASSERT_TRUE(result.ok) << result.errors;
    EXPECT_EQ(result.text, "\ninner\n\n5 ((5)*2)\n\n");
    EXPECT_EQ(Join(result.tokens), result.text);
}

TEST_F(kelPreProcessorIncludeTest, TokensArriveAtThePointOfInclusion)
{
    Write("one/mid.h", "2");
    const Preprocessed result = Preprocess("1 \n#include \"mid.h\"\n 3", true, {Dir("one")});
    ASSERT_TRUE(result.ok);
    // After the 2 come two line ends, the added one and the one of the #include line. The offsets
    // checked by Join run on through the included part instead of starting again at 0.
    EXPECT_EQ(result.text, "1 \n2\n\n 3");
    EXPECT_EQ(Join(result.tokens), result.text);
}

TEST_F(kelPreProcessorIncludeTest, ShortBeforeAnIncludedIntStaysApart)
{
    Write("one/i.h", "int s;");
    const Preprocessed result = Preprocess("short\n#include <i.h>\n", true, {Dir("one")});
    ASSERT_TRUE(result.ok) << result.errors;
    // Read again as text, "short\nint" would become one keyword, though the two words come from
    // different files. The check below shows that the vector spells the separating comment as
    // well.
    EXPECT_EQ(result.text, "short\n/**/int s;\n\n");
    EXPECT_EQ(Join(result.tokens), result.text);
}

TEST_F(kelPreProcessorIncludeTest, SectionsCloseInTheirOwnFile)
{
    Write("one/open.h", "#if 1\nx\n");
    // The #endif here cannot close the section opened in open.h, because open sections are checked
    // at the end of each file. The run fails there, before this line is reached.
    const Preprocessed result = Preprocess("#include <open.h>\n#endif\n", true, {Dir("one")});
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.errors.find("ERROR: missing #endif for:  1\n"), std::string::npos);
}

TEST_F(kelPreProcessorIncludeTest, SelfInclusionIsBoundedAndGuardsWork)
{
    // No guard, so every copy includes the next one until the limit of 64 levels ends the run.
    Write("one/self.h", "x\n#include <self.h>\n");
    const Preprocessed looping = Preprocess("#include <self.h>", true, {Dir("one")});
    EXPECT_FALSE(looping.ok);
    EXPECT_NE(looping.errors.find("ERROR: include file self.h nested deeper than 64 levels.\n"), std::string::npos);

    Write("one/guarded.h", "#ifndef GUARD\n#define GUARD\ng\n#include <guarded.h>\n#endif\n");
    const Preprocessed guarded = Preprocess("#include <guarded.h>\n#include <guarded.h>\n", true, {Dir("one")});
    ASSERT_TRUE(guarded.ok) << guarded.errors;
    // The file includes itself and is included twice, yet its g appears once. GUARD is defined
    // before the inner #include and stays defined for the second outer one. File names do not
    // enter the text, so no other g can be counted.
    EXPECT_EQ(std::count(guarded.text.begin(), guarded.text.end(), 'g'), 1);
}

TEST_F(kelPreProcessorIncludeTest, IncludeFilesHeldAtOnceAreBounded)
{
    // Each copy of the file stays held while the next one is read.
    Write("one/big.h", "#include <big.h>\n" + std::string(40 * 1024 * 1024, ' '));
    // One copy has a little over 40 MiB and fits below 67108864 characters; a second one held with
    // it does not. The #include stands on the first line, so the second copy is asked for while
    // the first is still held, long before the depth limit could act.
    const Preprocessed result = Preprocess("#include <big.h>\n", true, {Dir("one")});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.errors,
              "ERROR: include file big.h makes the include files read at once larger than 67108864 characters.\n");
}

TEST_F(kelPreProcessorIncludeTest, FailureInsideAnIncludeFileNamesIt)
{
    Write("one/bad.h", "ok\n\"open");
    const Preprocessed result = Preprocess("#include <bad.h>\nafter", true, {Dir("one")});
    EXPECT_FALSE(result.ok);
    // The position counts within the included file, where "ok" and the line end take 0 to 2 and
    // the quote is at 3. The file is named as the directive wrote it, without its directory.
    EXPECT_NE(result.errors.find("preprocessor: tokenizer error 102 at position 3 in bad.h\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The token vector, escapes and a run that replays the vector

TEST(kelPreProcessorTokenTest, ReplacementIsSplitIntoTokens)
{
    // The value goes into the vector as the tokens it consists of, blanks included, and not as one
    // token with the text "1 + 2". With the semicolon that makes six.
    const Preprocessed result = Preprocess("#define S 1 + 2\nS;");
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.tokens.size(), 6u);
    const char* texts[] = {"1", " ", "+", " ", "2", ";"};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(result.tokens[i].GetString(), texts[i]);
    EXPECT_TRUE(result.tokens[0].IsIntNumber());
    EXPECT_TRUE(result.tokens[2].IsOperator());
}

TEST(kelPreProcessorTokenTest, KeepEscapesDecidesTheTokensStrings)
{
    const std::string script = "\"a\\tb\" \"q\\\"\"";
    const Preprocessed kept = Preprocess(script, true);
    ASSERT_TRUE(kept.ok);
    EXPECT_EQ(kept.text, script);
    // Four characters, with the backslash and the t apart. The text keeps the escapes as the
    // script wrote them.
    EXPECT_EQ(kept.tokens[0].GetString(), "a\\tb");

    const Preprocessed translated = Preprocess(script, false);
    ASSERT_TRUE(translated.ok);
    EXPECT_EQ(translated.tokens[0].GetString(), "a\tb");
    // Index 2, because the blank between the two strings is a token of its own.
    EXPECT_EQ(translated.tokens[2].GetString(), "q\"");
}

TEST(kelPreProcessorTokenTest, EscapesAreTranslatedOnceThroughMacros)
{
    // The same constants, written directly, through a symbol and through an argument.
    const Preprocessed result =
        Preprocess("#define S \"a\\\\n\\\"q\"\n#define F(x) x\n\"a\\\\n\\\"q\" S F(\"a\\\\n\\\"q\")", false);
    ASSERT_TRUE(result.ok) << result.errors;
    std::vector<std::string> strings;
    for (const kelToken& token : result.tokens)
        if (token.IsString())
            strings.push_back(token.GetString());
    // The script writes an escaped backslash followed by n. Translated once it is a backslash and
    // an n; translated a second time it would turn into a line end. All three ways into the vector
    // must therefore give the same string.
    EXPECT_EQ(strings, std::vector<std::string>(3, "a\\n\"q"));
}

// Preprocesses a script, runs the resulting tokens and returns the result as a string. Escapes are
// translated here, since the strings of the replayed tokens become values of the script. The flag
// ran is true if both steps succeeded; when preprocessing fails, the run is skipped.
std::string RunPreprocessed(const std::string& script, bool& ran)
{
    kelScriptInterpreter interpreter;
    std::string text;
    std::vector<kelToken> tokens;
    CoutCapture out;
    CerrCapture err;
    ran = interpreter.RunPreProcessor(false, script, text, {}, tokens);
    kelInterpreterValue result;
    // The text is ignored: the run replays the tokens.
    ran = ran && interpreter.Run("{ 0; }", result, nullptr, nullptr, tokens);
    // A run that took the text "{ 0; }" instead of the tokens would not give any of the values the
    // table below expects.
    return result.GetString();
}

TEST(kelPreProcessorTokenTest, RunReplaysThePreprocessedTokens)
{
    struct RunCase
    {
        const char* name;
        std::string script;
        std::string expected;
    };
    // The last expression of each script is its result. For the keywords split across lines that
    // is 65 + 1 + 2 + 3 = 71, so a wrongly combined or repeated word would show up as a failed run
    // or another sum. In the last case the quotes are part of the value, because the stringized
    // argument contained them.
    const RunCase cases[] = {
        {"symbols and macros", "{\n#define N 6\n#define MUL(a,b) ((a)*(b))\nint x = N;\nMUL(x, 7);\n}", "42"},
        {"conditional section", "{\n#define N 2\nint x = 1;\n#if N > 1\nx = 5;\n#else\nx = 9;\n#endif\nx;\n}", "5"},
        {"combined keyword", "{\n#define U unsigned\nU y = 3; unsigned z = 4; y + z;\n}", "7"},
        {"combined keywords across line ends",
         "{\nunsigned\nchar c = 65; unsigned\r\n\n short u = 1; short\nint s = 2; long\n\n int l = 3;\n"
         "int r = c; r + u + s + l;\n}",
         "71"},
        {"escaped string through a macro", "{\n#define S \"a\\\"b\\\\\"\nstring s = S;\ns;\n}", "a\"b\\"},
        {"stringized argument", "{\n#define STR(a) #a\nstring s = STR(\"x\");\ns;\n}", "\"x\""},
    };
    for (const RunCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool ran = false;
        const std::string value = RunPreprocessed(c.script, ran);
        EXPECT_TRUE(ran);
        EXPECT_EQ(value, c.expected);
    }
}

TEST(kelPreProcessorTokenTest, FacadeTokenizerIsLeftUnchanged)
{
    kelScriptInterpreter interpreter;
    std::string text;
    std::vector<kelToken> tokens;
    // Preprocessing with keepEscapes true must not switch the interpreter's own tokenizer to that
    // mode.
    ASSERT_TRUE(interpreter.RunPreProcessor(true, "#define N 1\n{ N; }", text, {}, tokens));
    kelInterpreterValue result;
    // An empty vector makes the run read the text with the interpreter's tokenizer. Had the
    // earlier setting stayed in force, the result would hold a backslash and a t instead of a tab.
    std::vector<kelToken> none;
    CoutCapture out;
    EXPECT_TRUE(interpreter.Run("{ \"a\\tb\"; }", result, nullptr, nullptr, none));
    EXPECT_EQ(result.GetString(), "a\tb");
}

TEST(kelPreProcessorRobustnessTest, RandomDirectiveSoupNeverCrashes)
{
    // Fragments that combine into every kind of broken and odd input.
    const std::vector<std::string> fragments = {
        "#define A 1\n", "#define F(x) x##x #x\n", "#define G(y) F(y) G\n", "#define H(a,b) a b\n",
        "#if A\n", "#ifdef A\n", "#elif 0\n", "#else\n", "#endif\n", "#undef A\n", "#undef F\n",
        "#include <no-such.h>\n", "#message m\n", "#x\n", "#", "##", "F(", "G(A)", "H(1,", ")", "(", ",",
        "A", "F", "\"s\\\"\"", "'c'", "/*", "*/", "//c", "\\", "unsigned", "long", "int", " ", "\n", "\t",
        "x", "1.5", "\"",
    };
    // A fixed seed gives the same scripts on every run with the same standard library, so a
    // failing round can be repeated.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
    std::uniform_int_distribution<int> length(1, 24);
    for (int round = 0; round < 400; ++round)
    {
        std::string script;
        // The length is drawn once per script, from 1 to 24 fragments, and the loop counts down
        // from it.
        for (int i = length(random); i > 0; --i)
            script += fragments[pick(random)];
        SCOPED_TRACE(script);
        // Even rounds keep the escapes, odd ones translate them. Whether the run succeeds is not
        // checked, since many of these scripts have to fail. What must hold in either case is that
        // text and tokens agree, also where a failure cut them short.
        const Preprocessed result = Preprocess(script, round % 2 == 0);
        EXPECT_EQ(Join(result.tokens), result.text);
    }
}

} // namespace
