// Unit tests of the built-in library: every built-in called from scripts run
// through the facade, the output hook, files, the process environment and the
// positions of the string built-ins at and beyond the ends of their texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

#include "kelTestSupport.h"

#include "facade/kelBuiltinLibrary.h"
#include "facade/kelNativeFunctionDeclarationNode.h"
#include "kelInterpreterEnvironment.h"
#include "kelInterpreterOutputInterface.h"
#include "kelScriptInterpreter.h"

namespace {

// What one script run left behind. The two streams are kept apart so that a test can tell which
// one a built-in wrote to, and errorCode lets a test tell which error stopped a script that was
// refused.
struct Outcome
{
    bool ok;
    kelInterpreterValue result;
    std::string out;
    std::string err;
    int errorCode;
};

// Wraps the body in braces, so the text runs as one block and the value of its last statement
// becomes the result. Each call has an interpreter of its own, so script variables and functions
// do not carry over, but changes to the process, such as putenv, do.
Outcome RunBody(const std::string& body)
{
    Outcome outcome;
    kelScriptInterpreter interpreter;
    // The captures must exist before Run starts, and their texts are taken before they end with
    // the function.
    CoutCapture out;
    CerrCapture err;
    outcome.ok = interpreter.Run("{ " + body + " }", outcome.result, nullptr, nullptr, std::vector<kelToken>());
    outcome.out = out.Text();
    outcome.err = err.Text();
    outcome.errorCode = interpreter.GetEnvironment().GetLastErrorCode();
    return outcome;
}

// A script whose last statement's value is compared as text.
struct TextCase
{
    const char* script;
    // Compared with the result's GetString, so numbers and truth values are written as text here,
    // such as "-1" or "true".
    const char* expected;
};

// GoogleTest finds this overload by the parameter's type and uses it to show a case by its script
// in the test's messages.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.script;
}

// Both tables below run through the one test body of this fixture; a new row needs no code of its
// own.
class kelBuiltinLibraryTextTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(kelBuiltinLibraryTextTest, ScriptYieldsValue)
{
    const TextCase& c = GetParam();
    const Outcome outcome = RunBody(c.script);
    // Stops at a failed run, with the captured streams in the message, before the value is
    // compared.
    ASSERT_TRUE(outcome.ok) << c.script << "\n" << outcome.out << outcome.err;
    EXPECT_EQ(outcome.result.GetString(), c.expected) << c.script;
}

// The rows fix how positions outside the text behave, which differs by function. For "abc",
// string_setchar appends at 5 and at -1, while string_insert appends at 9 but inserts in front at
// -4. For "abcdef", string_erase at -2 changes nothing, string_substr at -1 gives an empty text,
// and string_replace at -3 works from position 0: it takes out "a" and gives "Xbcdef". A count of
// -1 means up to the end.
const TextCase kStringCases[] = {
    {"string_npos();", "-1"},
    {"string_length(\"abc\");", "3"},
    {"string_length(\"\");", "0"},
    {"string_length(1234);", "4"},
    {"string_at(\"abc\", 1) == 'b';", "true"},
    {"string_at(\"abc\", 3) == 0;", "true"},
    {"string_at(\"abc\", -1) == 0;", "true"},
    {"string_setchar(\"abc\", 1, 'x');", "axc"},
    {"string_setchar(\"abc\", 5, 'x');", "abcx"},
    {"string_setchar(\"abc\", -1, 'x');", "abcx"},
    {"string_find(\"abcabc\", \"\");", "0"},
    {"string_find(\"abcabc\", \"xy\");", "-1"},
    {"string_find(\"abcabc\", \"bc\");", "1"},
    {"string_substr(\"abcdef\", 1, -1);", "bcdef"},
    {"string_substr(\"abcdef\", 2, 3);", "cde"},
    {"string_substr(\"abcdef\", 4, 10);", "ef"},
    {"string_substr(\"abcdef\", 6, 2);", ""},
    {"string_substr(\"abcdef\", 9, 2);", ""},
    {"string_substr(\"abcdef\", -1, 2);", ""},
    {"string_insert(\"abc\", 1, \"XY\");", "aXYbc"},
    {"string_insert(\"abc\", 3, \"XY\");", "abcXY"},
    {"string_insert(\"abc\", 9, \"XY\");", "abcXY"},
    {"string_insert(\"abc\", -4, \"XY\");", "XYabc"},
    {"string_erase(\"abcdef\", 2, 2);", "abef"},
    {"string_erase(\"abcdef\", 2, -1);", "ab"},
    {"string_erase(\"abcdef\", 4, 9);", "abcd"},
    {"string_erase(\"abcdef\", 6, 1);", "abcdef"},
    {"string_erase(\"abcdef\", -2, 1);", "abcdef"},
    {"string_replace(\"abcdef\", 1, 2, \"XYZ\");", "aXYZdef"},
    {"string_replace(\"abcdef\", 4, -1, \"X\");", "abcdX"},
    {"string_replace(\"abcdef\", 6, 3, \"X\");", "abcdefX"},
    {"string_replace(\"abcdef\", 9, 3, \"X\");", "abcdefX"},
    {"string_replace(\"abcdef\", -3, 1, \"X\");", "Xbcdef"},
};
INSTANTIATE_TEST_SUITE_P(Strings, kelBuiltinLibraryTextTest, ::testing::ValuesIn(kStringCases));

// splitpath cuts the extension at the last dot, so name.tar.gz gives "name.tar" and ".gz"; the
// drive keeps its colon and the directory both outer slashes. system yields the exit code itself,
// 3, and not the wait status, which would be 768 on Linux. __sleep hands back its argument, also a
// negative one.
const TextCase kOtherCases[] = {
    {"string d; string p; string f; string e; splitpath(\"C:/dir/sub/name.tar.gz\", d, p, f, e); "
     "d + \"|\" + p + \"|\" + f + \"|\" + e;",
     "C:|/dir/sub/|name.tar|.gz"},
    {"string d; string p; string f = \"x\"; string e; splitpath(\"name\", d, p, f, e); f + \"|\" + e;", "name|"},
    {"__sleep(1);", "1"},
    {"__sleep(-5);", "-5"},
    {"system(\"exit 3\");", "3"},
    {"system(\"true\");", "0"},
    {"__unloaddll(0);", "0"},
    {"__unloaddll(12345);", "0"},
};
INSTANTIATE_TEST_SUITE_P(Misc, kelBuiltinLibraryTextTest, ::testing::ValuesIn(kOtherCases));

// The expected values mostly come from the same C functions, so the test checks that each name
// reaches the right function with its arguments in order, not the mathematics. Integer arguments,
// as in pow(2, 10), also check the conversion to double.
TEST(kelBuiltinLibraryTest, MathematicsMatchesTheCRuntime)
{
    struct Case
    {
        const char* script;
        double expected;
    };
    const Case cases[] = {
        {"fabs(-2.5);", 2.5},        {"sin(0.5);", std::sin(0.5)},     {"asin(0.5);", std::asin(0.5)},
        {"sinh(0.5);", std::sinh(0.5)}, {"cos(0.5);", std::cos(0.5)},  {"acos(0.5);", std::acos(0.5)},
        {"cosh(0.5);", std::cosh(0.5)}, {"tan(0.5);", std::tan(0.5)},  {"atan(0.5);", std::atan(0.5)},
        {"atan2(1.0, 2.0);", std::atan2(1.0, 2.0)}, {"tanh(0.5);", std::tanh(0.5)},
        {"sqrt(2);", std::sqrt(2.0)}, {"exp(1);", std::exp(1.0)},      {"log(10);", std::log(10.0)},
        {"log10(1000);", 3.0},       {"pow(2, 10);", 1024.0},
    };
    for (const Case& c : cases) {
        const Outcome outcome = RunBody(c.script);
        ASSERT_TRUE(outcome.ok) << c.script;
        // Allows a difference of up to four units in the last place, as GoogleTest defines
        // equality of doubles.
        EXPECT_DOUBLE_EQ(outcome.result.GetDouble(), c.expected) << c.script;
    }
}

// __print adds no line end, PrintLn and __println do, and __errorln writes to the error stream
// alone. The missing line end after "a" and "c" in the expected text shows this.
TEST(kelBuiltinLibraryTest, PrintBuiltinsWriteToTheirStreams)
{
    const Outcome outcome = RunBody("__print(\"a\"); PrintLn(\"b\"); __println(12); __errorln(\"e\"); __print(\"c\");");
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.out, "ab\n12\nc");
    EXPECT_EQ(outcome.err, "e\n");
    // The script ends with a __print call, so this is the value that call returns.
    EXPECT_EQ(outcome.result.GetInt(), 0);
}

// Records the calls of the output hook as one text.
class RecordingSink : public kelInterpreterOutputInterface
{
public:
    // The brackets make the borders between calls visible: PrintLn("two") is logged as "[two]$",
    // one text call followed by one line end call.
    void WriteText(const char* text) override { m_strLog += std::string("[") + text + "]"; }
    void WriteLineEnd() override { m_strLog += "$"; }
    std::string m_strLog;
};

// The hook gets the printed text in addition to standard output, not instead of it, and sees
// nothing of __errorln. The interpreter holds a plain pointer to the sink, which is declared first
// and so outlives it.
TEST(kelBuiltinLibraryTest, OutputSinkSeesPrintsUntilRemoved)
{
    RecordingSink sink;
    kelScriptInterpreter interpreter;
    interpreter.SetInterpreterOutputInterface(&sink);
    kelInterpreterValue result;
    {
        // These captures end with the inner block, so the later capture starts empty and sees the
        // second run alone.
        CoutCapture out;
        CerrCapture err;
        ASSERT_TRUE(interpreter.Run("{ __print(\"one\"); PrintLn(\"two\"); __errorln(\"no\"); __println(\"3\"); }",
                                    result, nullptr, nullptr, std::vector<kelToken>()));
        EXPECT_EQ(out.Text(), "onetwo\n3\n");
    }
    EXPECT_EQ(sink.m_strLog, "[one][two]$[3]$");

    // A null pointer removes the hook; the second run then prints as usual and the log stays as it
    // was.
    interpreter.SetInterpreterOutputInterface(nullptr);
    CoutCapture out;
    ASSERT_TRUE(interpreter.Run("{ PrintLn(\"later\"); }", result, nullptr, nullptr, std::vector<kelToken>()));
    EXPECT_EQ(out.Text(), "later\n");
    EXPECT_EQ(sink.m_strLog, "[one][two]$[3]$");
}

// Gives each test an existing, empty file of its own and removes it afterwards.
class kelBuiltinLibraryFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkstemp replaces the six X characters in place, so this must be a writable array and not
        // a pointer to a literal. It also opens the file; the descriptor is closed because the
        // tests open the file by its path.
        char name[] = "/tmp/tarvo_builtin_XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_NE(fd, -1);
        close(fd);
        m_strPath = name;
    }
    void TearDown() override { std::remove(m_strPath.c_str()); }
    // The path as a string literal for a script. Nothing is escaped, which works because the path
    // holds neither quotes nor backslashes.
    std::string Quoted() const { return "\"" + m_strPath + "\""; }
    std::string m_strPath;
};

TEST_F(kelBuiltinLibraryFileTest, WriteThenReadRoundTrip)
{
    // The last expression folds five checks into one number: ferror and fclose give 0, and the
    // three true comparisons count 1 each, so success is 3.
    const Outcome written = RunBody("int h = fopen(" + Quoted() + ", \"w\"); int a = fputs(\"line 1\\n\", h); "
                                "int b = fputs(\"end\", h); ferror(h) + fclose(h) + (h > 0) + (a >= 0) + (b >= 0);");
    ASSERT_TRUE(written.ok) << written.out;
    EXPECT_EQ(written.result.GetInt(), 3);

    // Reads the file without the script's own fgets, so that an error in writing cannot be hidden
    // by a matching one in reading.
    std::ifstream file(m_strPath);
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_EQ(content.str(), "line 1\nend");

    const Outcome read = RunBody("int h = fopen(" + Quoted() + ", \"r\"); string s = \"old\"; string all; int n; "
                             "n = fgets(s, h); all = s + \"|\" + n; n = fgets(s, h); all = all + s + \"|\" + n; "
                             "n = fgets(s, h); all = all + \"|\" + s + \"|\" + n + \"|\" + (feof(h) != 0); "
                             "fclose(h); all;");
    ASSERT_TRUE(read.ok) << read.out;
    EXPECT_EQ(read.result.GetString(), "line 1\n|7end|3|end|0|true");
}

// One call reads at most 511 characters. The line has 600 characters and a line end, 601 together,
// so the first call gives 511 and the second the remaining 90.
TEST_F(kelBuiltinLibraryFileTest, LongLinesAreReadInChunks)
{
    {
        // The inner block closes the stream, which writes its buffer out before the script opens
        // the file.
        std::ofstream file(m_strPath);
        file << std::string(600, 'x') << "\n";
    }
    const Outcome read = RunBody("int h = fopen(" + Quoted() + ", \"r\"); string s; int a = fgets(s, h); "
                             "int b = fgets(s, h); fclose(h); a * 1000 + b;");
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.result.GetInt(), 511 * 1000 + 90);
}

// A bad handle is an ordinary result for the script, not a run error, so ok stays true. feof and
// ferror answer nonzero for a handle that is not open, and fgets leaves its string untouched. In
// the last case the second fclose and the fputs each give -1, together -2.
TEST(kelBuiltinLibraryTest, BadFileHandlesFailWithoutCrashing)
{
    struct Case
    {
        const char* script;
        int expected;
    };
    const Case cases[] = {
        {"fopen(\"/nonexistent/dir/file\", \"r\");", 0},
        {"fclose(0);", -1},
        {"fclose(777);", -1},
        {"feof(0) != 0;", 1},
        {"ferror(-3) != 0;", 1},
        {"fputs(\"x\", 99);", -1},
        {"string s = \"keep\"; fgets(s, 5); s == \"keep\";", 1},
        {"int h = fopen(\"/dev/null\", \"r\"); fclose(h); fclose(h) + fputs(\"x\", h);", -2},
    };
    for (const Case& c : cases) {
        const Outcome outcome = RunBody(c.script);
        ASSERT_TRUE(outcome.ok) << c.script;
        EXPECT_EQ(outcome.result.GetInt(), c.expected) << c.script;
    }
}

// A variable that is not set reads as an empty text, "NAME=" removes the variable, and a text
// without an equals sign is refused with -1. The brackets in the script's result keep empty texts
// visible.
TEST(kelBuiltinLibraryTest, EnvironmentVariablesAreSetReadAndRemoved)
{
    // The variable could be inherited from the shell that started the tests, and the first getenv
    // would then not be empty.
    unsetenv("TARVO_BUILTIN_TEST_VAR");
    const Outcome outcome = RunBody("string a = getenv(\"TARVO_BUILTIN_TEST_VAR\"); "
                                "int p = putenv(\"TARVO_BUILTIN_TEST_VAR=v1\"); string b = getenv(\"TARVO_BUILTIN_TEST_VAR\"); "
                                "int q = putenv(\"TARVO_BUILTIN_TEST_VAR=\"); string c = getenv(\"TARVO_BUILTIN_TEST_VAR\"); "
                                "int r = putenv(\"no_equals_sign\"); "
                                "\"[\" + a + \"]\" + p + \"[\" + b + \"]\" + q + \"[\" + c + \"]\" + r;");
    ASSERT_TRUE(outcome.ok) << outcome.out;
    EXPECT_EQ(outcome.result.GetString(), "[]0[v1]0[]-1");
    // The script cannot tell a removed variable from an empty one, so the process environment is
    // asked directly.
    EXPECT_EQ(std::getenv("TARVO_BUILTIN_TEST_VAR"), nullptr);
}

// Calls the function directly with stdin pointing at a temporary file. A line of 1030 characters
// comes back as 1023 and then 7; line ends are dropped, a last line without one still counts, and
// a read at the end gives an empty text.
TEST(kelBuiltinLibraryTest, StringReadSplitsLinesLongerThan1023Characters)
{
    std::FILE* const input = std::tmpfile();
    // Checked before stdin is exchanged, so leaving early here cannot leave it changed for later
    // tests.
    ASSERT_NE(input, nullptr);
    const std::string longLine(1030, 'x');
    std::fputs(("first\n" + longLine + "\nlast").c_str(), input);
    // Besides going to the start, this is the positioning call that C demands between writing and
    // reading one stream.
    std::rewind(input);
    std::FILE* const saved = stdin;
    stdin = input;
    std::vector<std::string> lines;
    for (int i = 0; i < 5; ++i)
        lines.push_back(BuiltinStringRead());
    // Restored before the file is closed, so stdin never names a closed stream.
    stdin = saved;
    std::fclose(input);
    const std::vector<std::string> expected = {"first", std::string(1023, 'x'), std::string(7, 'x'), "last", ""};
    EXPECT_EQ(lines, expected);
}

// The script goes on and gets 0 as its handle; the reason goes to the error stream. The part in
// parentheses is worded by the system's loader, so the expected text depends on the platform's C
// library.
TEST(kelBuiltinLibraryTest, LoadingAMissingModuleReportsIt)
{
    const Outcome outcome = RunBody("__loaddll(\"/nonexistent/libnothing.so\");");
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.result.GetInt(), 0);
    EXPECT_EQ(outcome.err, "Error opening dll: /nonexistent/libnothing.so (/nonexistent/libnothing.so: cannot open "
                           "shared object file: No such file or directory)\n");
}

// The same interpreter runs twice, and a count of 2 would mean that the second run had added its
// built-ins to those of the first.
TEST(kelBuiltinLibraryTest, BuiltinsAreRegisteredAtEveryRun)
{
    kelScriptInterpreter interpreter;
    kelInterpreterValue result;
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(interpreter.Run("{ string_length(\"ab\"); }", result, nullptr, nullptr, std::vector<kelToken>()));
        EXPECT_EQ(interpreter.GetEnvironment().GetNoOfFunctions("string_length"), 1);
    }
    EXPECT_EQ(interpreter.GetEnvironment().GetNoOfFunctions("PrintLn"), 1);
    EXPECT_EQ(interpreter.GetEnvironment().GetNoOfFunctions("__println"), 1);
}

// The built-ins whose calls run without a frame are exactly those that cannot see
// the call stack: the mathematics and the string functions, but reading a line.
TEST(kelBuiltinLibraryTest, OnlyMathematicsAndStringFunctionsRunWithoutFrame)
{
    kelInterpreterEnvironment env;
    RegisterBuiltinFunctions(env);
    std::set<std::string> frameless;
    std::size_t natives = 0;
    for (const kelHandle<kelFunctionDeclarationNode>& entry : env.GetFunctionTable()) {
        const kelNativeFunctionDeclarationNode* native =
            dynamic_cast<const kelNativeFunctionDeclarationNode*>(entry.GetPtr());
        // The table was filled by the built-in registration alone, so an entry of another kind
        // would be a mistake.
        ASSERT_NE(nullptr, native);
        ++natives;
        if (native->RunsWithoutFrame())
            frameless.insert(native->GetName());
    }
    // Counts entries and not names, so it also notices a built-in registered twice, which the set
    // of names would swallow. Of the 44, 25 run without a frame: 16 mathematical and 9 string
    // functions. Adding a built-in means changing this number, and the set below if it needs no
    // frame.
    EXPECT_EQ(44u, natives);
    const std::set<std::string> expected = {
        "acos", "asin", "atan", "atan2", "cos", "cosh", "exp", "fabs", "log", "log10", "pow", "sin", "sinh", "sqrt",
        "tan", "tanh", "string_at", "string_erase", "string_find", "string_insert", "string_length", "string_npos",
        "string_replace", "string_setchar", "string_substr"};
    EXPECT_EQ(expected, frameless);
}

// The parameter types decide. A second sin taking a double clashes with the built-in and fails
// with 5014, while a sin taking a string is an overload that is chosen for the call with "x".
TEST(kelBuiltinLibraryTest, ScriptCannotRedefineABuiltin)
{
    const Outcome clash = RunBody("double sin( double d ) { return d; } 1;");
    EXPECT_FALSE(clash.ok);
    EXPECT_EQ(clash.errorCode, 5014);

    const Outcome overload = RunBody("int sin( string s ) { return 7; } sin(\"x\");");
    ASSERT_TRUE(overload.ok) << overload.out;
    EXPECT_EQ(overload.result.GetInt(), 7);
}

// The statement runs in a child process, so exit ends that process and not the test program. If
// exit returned, the child would not end with code 7.
TEST(kelBuiltinLibraryDeathTest, ExitEndsTheProcessWithItsCode)
{
    EXPECT_EXIT(
        {
            kelScriptInterpreter interpreter;
            kelInterpreterValue result;
            interpreter.Run("{ exit(7); PrintLn(\"not reached\"); }", result, nullptr, nullptr,
                            std::vector<kelToken>());
        },
        ::testing::ExitedWithCode(7), "");
}

} // namespace
