// Unit tests of the interpreter facade: whole scripts parsed and run end to end,
// parse errors with their reports, translation, dumps and the error code.
#include <gtest/gtest.h>

#include <sstream>

#include "kelTestSupport.h"

#include "kelScriptInterpreter.h"
#include "runtime/kelDebug.h"

namespace {

// An empty token list makes Run read the script text; a list with tokens is replayed in place of
// the text, as ReplayedTokensReplaceTheText checks.
const std::vector<kelToken> kNoTokens;

struct RunOutcome
{
    bool ok;
    kelInterpreterValue result;
    std::string out;
    std::string err;
};

// Runs on the facade of the caller, so that what outlives the run, such as the error code, the
// call stack size or known typedefs, can be checked afterwards or met by a second run.
RunOutcome RunScript(kelScriptInterpreter& interpreter, const std::string& script)
{
    RunOutcome outcome;
    CoutCapture out;
    CerrCapture err;
    outcome.ok = interpreter.Run(script, outcome.result, nullptr, nullptr, kNoTokens);
    outcome.out = out.Text();
    outcome.err = err.Text();
    return outcome;
}

RunOutcome RunScript(const std::string& script)
{
    kelScriptInterpreter interpreter;
    return RunScript(interpreter, script);
}

TEST(kelScriptInterpreterTest, ScriptsComputeTheirValue)
{
    struct Case
    {
        const char* script;
        int value;
    };
    // The value of a script is that of its last statement or of a return. Several rows fix
    // precedence: 1 << 3 + 1 is 1 << 4 = 16, and 1 | 2 & 3 is 1 | 2 = 3. The switch on 2 enters at
    // case 2 and falls through to the break, so x = 0 + 2 + 3 = 5. The condition 0.5 counts as
    // false, so the else branch gives 2. The string "4" + 1 joins to "41", which equals the number
    // 41.
    const Case cases[] = {
        {"{ 5; }", 5},
        {"{ 1 + 2 * 3; }", 7},
        {"{ (1 + 2) * 3; }", 9},
        {"{ 10 - 4 - 3; }", 3},
        {"{ 7 / 2; }", 3},
        {"{ -7 % 2; }", -1},
        {"{ 1 << 3 + 1; }", 16},
        {"{ 2 < 3 == 1; }", 1},
        {"{ 1 | 2 & 3; }", 3},
        {"{ !0 && 0 || 1; }", 1},
        {"{ - -4 * 2; }", 8},
        {"{ int a = 1, b = a + 1; b; }", 2},
        {"{ int a; int b; a = b = 5; a + b; }", 10},
        {"{ int a = 1; (a = 2) + a; }", 4},
        {"{ int i = 0; int s = 0; while (i < 5) { s = s + i; i++; } s; }", 10},
        {"{ int i; int s = 0; for (i = 0; i < 10; i++) { if (i % 2) continue; s = s + i; } s; }", 20},
        {"{ int i = 0; do { i++; } while (i < 3); i; }", 3},
        {"{ int x = 0; switch (2) { case 1: x = 1; case 2: x = x + 2; case 3: x = x + 3; break; default: x = 9; } x; }", 5},
        {"{ int x = 0; if (0.5) x = 1; else x = 2; x; }", 2},
        {"{ double d = 1.5; d++; d == 2.0; }", 1},
        {"{ string s = \"4\"; s + 1 == 41; }", 1},
        {"{ int a[3]; a[1] = 7; a[1] + a[0]; }", 7},
        {"{ typedef int Int; Int x = 3; x * x; }", 9},
        {"{ int x = 1; { int x = 2; } x; }", 1},
        {"{ int x = 1; int& r = x; r = 4; x; }", 4},
        {"{ sizeof(1.5) + sizeof(1); }", 12},
        {"{ int f(int a) { return a * 2; } f(21); }", 42},
        {"{ int fact(int n) { if (n < 2) return 1; return n * fact(n - 1); } fact(5); }", 120},
        {"{ return 3; 4; }", 3},
    };
    for (const Case& c : cases) {
        RunOutcome outcome = RunScript(c.script);
        EXPECT_TRUE(outcome.ok) << c.script << "\n" << outcome.out << outcome.err;
        EXPECT_EQ(outcome.result.GetInt(), c.value) << c.script;
    }
}

TEST(kelScriptInterpreterTest, ProcessDebugSwitchIsTheLibrarysOwn)
{
    kelScriptInterpreter interpreter;
    // This switch is static and process-wide, while GetDebugModus answers for one facade; setting
    // the first must leave the second false.
    kelScriptInterpreter::SetProcessDebugModus(true);
    EXPECT_TRUE(IsDebugOn());
    EXPECT_FALSE(interpreter.GetDebugModus());
    // Turned off again because a process-wide switch would stay on for the tests that run later in
    // this process.
    kelScriptInterpreter::SetProcessDebugModus(false);
    EXPECT_FALSE(IsDebugOn());
}

TEST(kelScriptInterpreterTest, ParseErrorsReportCodeAndPosition)
{
    kelScriptInterpreter interpreter;
    RunOutcome outcome = RunScript(interpreter, "{ break }");
    EXPECT_FALSE(outcome.ok);
    // Run leaves 10000 for a parse error as well as for a run-time error; the parser's own number,
    // 1005 here, stands in the printed report. After ParseOnly, GetErrorCode gives the parser's
    // number instead, see ErrorCodeFollowsTheLastRunAndParse.
    EXPECT_EQ(interpreter.GetErrorCode(), 10000);
    EXPECT_NE(outcome.out.find("Parser-Error occured !!!\n  ErrorNo  = 1005\n"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("\nERROR in Parser: code = "), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("\nERROR:\nError Code: 0\nError Pos.: "), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("Script until Error:  { break"), std::string::npos) << outcome.out;
}

TEST(kelScriptInterpreterTest, AScriptWithTypedefsRunsTwiceOnOneFacade)
{
    kelScriptInterpreter interpreter;
    const std::string script = "{ typedef int Int; typedef int* PInt; typedef int (*Fn)(int); "
                               "typedef struct S { int a; } T; int twice(int v) { return v * 2; } "
                               "Int x = 3; PInt p = &x; Fn f = twice; T t; t.a = 1; f(*p) + t.a; }";
    // The second pass meets the aliases left by the first; declaring them again with the same type
    // must be accepted. The value is twice(3) + 1 = 7.
    for (int run = 0; run < 2; ++run) {
        RunOutcome outcome = RunScript(interpreter, script);
        EXPECT_TRUE(outcome.ok) << "run " << run << "\n" << outcome.out << outcome.err;
        EXPECT_EQ(outcome.result.GetInt(), 7) << "run " << run;
    }
    // A later script may still not give a known alias another type.
    RunOutcome outcome = RunScript(interpreter, "{ typedef double Int; }");
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.out.find("  ErrorNo  = 2000\n"), std::string::npos) << outcome.out;
}

TEST(kelScriptInterpreterTest, RuntimeErrorsFailTheRunAndRestoreTheStack)
{
    kelScriptInterpreter interpreter;
    // Taken before the run as the yardstick: the division fails inside a nested block, and
    // whatever the run put on the stack must be gone again afterwards.
    const int depth = interpreter.GetEnvironment().GetCallStackSize();
    RunOutcome outcome = RunScript(interpreter, "{ int x = 1; { int y = 2; x = y / 0; } }");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(interpreter.GetEnvironment().GetCallStackSize(), depth);
    EXPECT_NE(outcome.out.find("EXCEPTION occured !!!\n  ErrorNo  = 5005\n  ErrorMsg = div with 0\nCallstack:\n"),
              std::string::npos)
        << outcome.out;
    EXPECT_EQ(outcome.err, "\nRuntime exception: div with 0\n\n");
    EXPECT_EQ(interpreter.GetErrorCode(), 10000);
}

TEST(kelScriptInterpreterTest, JumpsOutsideLoopsFailCleanly)
{
    for (const char* script : {"{ break; }", "{ continue; }", "{ int i = 1; if (i) break; }"}) {
        kelScriptInterpreter interpreter;
        RunOutcome outcome = RunScript(interpreter, script);
        EXPECT_FALSE(outcome.ok) << script;
        EXPECT_EQ(outcome.err, "\nRuntime exception: continue or break not allowed\n\n") << script;
        EXPECT_EQ(interpreter.GetEnvironment().GetCallStackSize(), 0) << script;
    }
}

TEST(kelScriptInterpreterTest, ARunStoppedByAStatementWithoutValueSaysWhere)
{
    struct Case
    {
        const char* script;
        const char* err;
    };
    // In the first row an operator without its left operand gets through the parser but gives no
    // value when run, and the script stops there. The report names the operator of the failing
    // statement: in the last row k = / 3 is named by its =, although f() + 1 comes to nothing too.
    const Case cases[] = {
        {"{ int x = 1; / 2; x; }", "\nScript stopped: a statement yields no value (ForkNode: op:/)\n\n"},
        {"{ int x; __exists (x); }", "\nScript stopped: a statement yields no value (ForkNode: op:__exists)\n\n"},
        // The innermost statement is named, not the call that failed because of it.
        {"{ int f() { int k; k = / 3; return 1; } f() + 1; }",
         "\nScript stopped: a statement yields no value (ForkNode: op:=)\n\n"},
    };
    for (const Case& c : cases) {
        kelScriptInterpreter interpreter;
        RunOutcome outcome = RunScript(interpreter, c.script);
        EXPECT_FALSE(outcome.ok) << c.script;
        EXPECT_EQ(outcome.err, c.err) << c.script;
        EXPECT_EQ(interpreter.GetErrorCode(), 10000) << c.script;
    }
    // A later run that succeeds reports nothing of the earlier one.
    kelScriptInterpreter interpreter;
    // Run only to leave a failure behind on this facade. A note of the stopping statement that was
    // not cleared would show up in the err of the next run.
    RunScript(interpreter, "{ / 2; }");
    RunOutcome outcome = RunScript(interpreter, "{ 1; }");
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.err, "");
}

TEST(kelScriptInterpreterTest, CompoundAssignmentIsASyntaxError)
{
    for (const char* script : {"{ int y = 1; y += 2; y; }", "{ int y = 8; y /= 2; }", "{ int y = 1; y <<= 2; }"}) {
        kelScriptInterpreter interpreter;
        RunOutcome outcome = RunScript(interpreter, script);
        EXPECT_FALSE(outcome.ok) << script;
        EXPECT_NE(outcome.out.find("Parser-Error occured !!!\n  ErrorNo  = 1000\n"), std::string::npos)
            << script << "\n" << outcome.out;
        EXPECT_NE(outcome.out.find("\nERROR in Parser: code = 1000\n"), std::string::npos) << outcome.out;
    }
}

// Counts what is written without keeping it.
class CountingBuffer : public std::streambuf
{
public:
    // Wide enough for the longest dump below, which exceeds 100000 * 100000 = 10000000000 bytes
    // and so does not fit in 32 bits.
    unsigned long long bytes = 0;

protected:
    // The buffer sets up no put area, so a character put singly arrives here. An eof is no
    // character and is not counted; not_eof turns it into another value, because returning eof
    // would report a failed write.
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof())
            ++bytes;
        return traits_type::not_eof(c);
    }
    // Returning n claims that the whole block was taken; a smaller number would put the stream
    // into an error state, and later output would not be counted.
    std::streamsize xsputn(const char*, std::streamsize n) override
    {
        bytes += static_cast<unsigned long long>(n);
        return n;
    }
};

TEST(kelScriptInterpreterTest, FlatExpressionsOfAnyLengthRunTranslateAndDump)
{
    // The expression gives a tree whose depth grows with the number of terms, so with 100000 of
    // them a step that went one native call deeper per level could overflow the stack. Running,
    // translating and dumping are each tried.
    for (int terms : {1000, 100000}) {
        std::string sum = "1";
        // The passes for i = 1 to 3 append + 1, + 1 and * 2, so four terms read 1 + 1 + 1 * 2 = 4.
        for (int i = 1; i < terms; ++i)
            sum += i % 3 ? " + 1" : " * 2";
        const std::string script = "{ int x = " + sum + "; x; }";
        // Every "* 2" doubles the 1 before it, so each term adds 1.
        const long expected = terms;

        kelScriptInterpreter interpreter;
        RunOutcome outcome = RunScript(interpreter, script);
        EXPECT_TRUE(outcome.ok) << terms << outcome.out << outcome.err;
        EXPECT_EQ(outcome.result.GetInt(), expected) << terms;

        std::string text;
        {
            CoutCapture silence;
            ASSERT_TRUE(interpreter.GenerateCppCode(script, text));
        }
        const std::string start = "{\nint x = 1+1+1*2+1+1*2";
        EXPECT_EQ(text.compare(0, start.size(), start), 0) << text.substr(0, 40);
        EXPECT_GT(text.size(), static_cast<std::size_t>(2 * terms));
        // The dump indents each level of the tree by two more spaces, so its size grows with the
        // square of the number of terms. That is too much to keep in a string, so only the bytes
        // are counted.
        CountingBuffer counter;
        std::ostream out(&counter);
        interpreter.DumpParser(out);
        EXPECT_GT(counter.bytes, static_cast<unsigned long long>(terms) * terms);
    }
}

TEST(kelScriptInterpreterTest, ErrorCodeFollowsTheLastRunAndParse)
{
    kelScriptInterpreter interpreter;
    EXPECT_EQ(interpreter.GetErrorCode(), 10000);
    RunOutcome outcome = RunScript(interpreter, "{ 1; }");
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(interpreter.GetErrorCode(), 0);
    {
        CoutCapture silence;
        // A declaration without its semicolon gives 1003, a string that is never closed gives 102;
        // each parse replaces the code left by the call before.
        EXPECT_FALSE(interpreter.ParseOnly("{ int x }"));
    }
    EXPECT_EQ(interpreter.GetErrorCode(), 1003);
    {
        CoutCapture silence;
        EXPECT_FALSE(interpreter.ParseOnly("{ \"abc"));
    }
    EXPECT_EQ(interpreter.GetErrorCode(), 102);
}

TEST(kelScriptInterpreterTest, DurationsAreStoredOnlyForExecutedRuns)
{
    kelScriptInterpreter interpreter;
    kelInterpreterValue result;
    // The value 777 marks a duration that was not written. The first script does not parse, so
    // nothing is executed and both marks must survive, that of the parse time included.
    unsigned long executionTime = 777;
    unsigned long parseTime = 777;
    {
        CoutCapture silence;
        EXPECT_FALSE(interpreter.Run("{ x x }", result, &executionTime, &parseTime, kNoTokens));
    }
    EXPECT_EQ(executionTime, 777u);
    EXPECT_EQ(parseTime, 777u);
    EXPECT_TRUE(interpreter.Run("{ 1; }", result, &executionTime, &parseTime, kNoTokens));
    EXPECT_LT(executionTime, 777u);
    EXPECT_LT(parseTime, 777u);
    EXPECT_TRUE(interpreter.Run("{ 1; }", result, nullptr, nullptr, kNoTokens));
}

TEST(kelScriptInterpreterTest, ReplayedTokensReplaceTheText)
{
    kelScriptInterpreter interpreter;
    // These tokens spell { 8; }. The text passed with them would not parse, so success and the
    // value 8 show that it was not read.
    const std::vector<kelToken> tokens = {kelToken(TOKEN_SPECIAL_CHAR, "{", 223), kelToken(TOKEN_CONSTANT, "8", 3),
                                          kelToken(TOKEN_SPECIAL_CHAR, ";", 222), kelToken(TOKEN_SPECIAL_CHAR, "}", 224)};
    kelInterpreterValue result;
    EXPECT_TRUE(interpreter.Run("{ this is not parsed", result, nullptr, nullptr, tokens));
    EXPECT_EQ(result.GetInt(), 8);

    const std::vector<kelToken> broken = {kelToken(TOKEN_SPECIAL_CHAR, "{", 223), kelToken(TOKEN_KEYWORD, "break", 36),
                                          kelToken(TOKEN_SPECIAL_CHAR, "}", 224)};
    CoutCapture out;
    EXPECT_FALSE(interpreter.Run("", result, nullptr, nullptr, broken));
    EXPECT_NE(out.Text().find("Error Pos.: 0\nScript until Error:  \n"), std::string::npos) << out.Text();
    // The next run reads its text again.
    EXPECT_TRUE(interpreter.Run("{ 9; }", result, nullptr, nullptr, kNoTokens));
    EXPECT_EQ(result.GetInt(), 9);
}

TEST(kelScriptInterpreterTest, ReplayedParseErrorIsReportedInThePreprocessedText)
{
    kelScriptInterpreter interpreter;
    std::string text;
    std::vector<kelToken> tokens;
    // The preprocessor drops the #define line and puts 5 for N, so the positions in its tokens
    // must count in the new text, not in the source.
    ASSERT_TRUE(interpreter.RunPreProcessor(false, "{\n#define N 5\nint x = N;\nint y N;\n}", text, {}, tokens));
    ASSERT_EQ(text, "{\nint x = 5;\nint y 5;\n}");
    kelInterpreterValue result;
    std::string replayed;
    {
        CoutCapture out;
        EXPECT_FALSE(interpreter.Run(text, result, nullptr, nullptr, tokens));
        replayed = out.Text();
    }
    // The second declaration lacks its =. Offset 13 is the i of its int, 19 the 5 and 20 the
    // semicolon behind it; the quoted script ends just before that offset.
    EXPECT_NE(replayed.find("  ErrorPos = 20\n"), std::string::npos) << replayed;
    EXPECT_NE(replayed.find("Error Pos.: 20\nScript until Error:  {\nint x = 5;\nint y 5\n"), std::string::npos)
        << replayed;
    // Exactly the report of the same text scanned.
    CoutCapture out;
    EXPECT_FALSE(interpreter.Run(text, result, nullptr, nullptr, kNoTokens));
    EXPECT_EQ(out.Text(), replayed);
}

TEST(kelScriptInterpreterTest, FunctionsDoNotSurviveIntoTheNextRun)
{
    kelScriptInterpreter interpreter;
    RunOutcome first = RunScript(interpreter, "{ int f() { return 1; } f(); }");
    EXPECT_TRUE(first.ok) << first.out;
    // Without a definition in its own text the call fails with 5006, although this facade knew f
    // one run earlier. Typedefs differ and stay known, see
    // AScriptWithTypedefsRunsTwiceOnOneFacade.
    RunOutcome second = RunScript(interpreter, "{ f(); }");
    EXPECT_FALSE(second.ok);
    EXPECT_NE(second.out.find("ErrorNo  = 5006"), std::string::npos) << second.out;
}

TEST(kelScriptInterpreterTest, AFunctionRedefinedInTheNextRunIsTheOneCalled)
{
    // Every run calls h three times from one call site, so that the later calls run
    // h compiled, calling the f of that run.
    const std::string calls =
        " int h(int x) { return f(x, 2); } int s = 0; int i = 0; while (i < 3) { s = s + h(i); i = i + 1; } s; }";
    // The loop adds h(0) + h(1) + h(2). With a * b + 1 that is 1 + 3 + 5 = 9, with a - b it is -2
    // - 1 + 0 = -3. Neighbouring rows differ in value, so an h still bound to the f of the run
    // before gives a wrong sum.
    const struct
    {
        const char* f;
        int value;
    } runs[] = {
        {"{ int f(int a, int b) { int t = a * b; return t + 1; }", 9},
        {"{ int f(int a, int b) { return a - b; }", -3},
        {"{ int f(int a, int b) { int t = a * b; return t + 1; }", 9},
    };
    kelScriptInterpreter interpreter;
    for (const auto& run : runs) {
        const RunOutcome outcome = RunScript(interpreter, run.f + calls);
        EXPECT_TRUE(outcome.ok) << run.f << "\n" << outcome.out;
        EXPECT_EQ(run.value, outcome.result.GetInt()) << run.f;
    }
}

TEST(kelScriptInterpreterTest, PrototypesAndDump)
{
    kelScriptInterpreter interpreter;
    std::list<kelHandle<kelInterpreterNode>> nodes;
    // Before the first parse there is nothing to search and the call fails; after a parse it
    // succeeds even when the list stays empty, as with { } below.
    EXPECT_FALSE(interpreter.GetAllFunctionPrototypes(nodes));
    std::ostringstream none;
    EXPECT_FALSE(interpreter.DumpParser(none));
    EXPECT_EQ(none.str(), "");

    ASSERT_TRUE(interpreter.ParseOnly("{ }"));
    EXPECT_TRUE(interpreter.GetAllFunctionPrototypes(nodes));
    EXPECT_TRUE(nodes.empty());

    ASSERT_TRUE(interpreter.ParseOnly("{ int f(int a); int x; void g() { } }"));
    EXPECT_TRUE(interpreter.GetAllFunctionPrototypes(nodes));
    EXPECT_EQ(nodes.size(), 2u);
    // The list still holds the two functions here; finding it empty afterwards shows that the call
    // replaces its content rather than appending.
    EXPECT_TRUE(interpreter.GetAllClassPrototypes(nodes));
    EXPECT_TRUE(nodes.empty());

    ASSERT_TRUE(interpreter.ParseOnly("{ x = 1; }"));
    std::ostringstream dump;
    EXPECT_FALSE(interpreter.DumpParser(dump));
    EXPECT_EQ(dump.str(), "Node=BlockNode\n"
                          "  Node=OperatorNode(=) [13]\n"
                          "  L:\n"
                          "    Node=VariableNode x\n"
                          "  R:\n"
                          "    Node=ConstantNode 1\n"
                          "Block done.\n");
}

TEST(kelScriptInterpreterTest, GeneratesCppText)
{
    kelScriptInterpreter interpreter;
    std::string text;
    EXPECT_TRUE(interpreter.GenerateCppCode("{ int x = 1; while (x) x = 0; }", text));
    EXPECT_EQ(text, "{\nint x = 1;\nwhile( x )\nx=0;\n}\n");
    CoutCapture silence;
    EXPECT_FALSE(interpreter.GenerateCppCode("{ x = ; }", text));
}

TEST(kelScriptInterpreterTest, HostileInputNeverCrashes)
{
    // A parser that went one native call deeper for each of 100000 brackets, with no limit, would
    // overflow the stack; the run must end in a report instead. The other inputs are empty, cut
    // off or hold bytes outside plain text.
    const std::string deepBlocks = std::string(100000, '{');
    const std::string deepParens = "{ " + std::string(100000, '(') + "1; }";
    const std::string deepMinus = "{ " + std::string(100000, '-') + "1; }";
    for (const std::string& script : {std::string(), std::string("{"), std::string("{ int"), std::string("\x01\xff{"),
                                      deepBlocks, deepParens, deepMinus, std::string("{ /* open")}) {
        kelScriptInterpreter interpreter;
        RunOutcome outcome = RunScript(interpreter, script);
        EXPECT_FALSE(outcome.ok);
        EXPECT_NE(outcome.out.find("ERROR:"), std::string::npos);
    }
}

} // namespace

namespace {

// A host with two facades: each run registers loaded modules into its own facade,
// and the facade current before a run is current again after it, also after a failure.
TEST(kelScriptInterpreterTest, RunningFacadeIsTheCurrentInterpreter)
{
    kelScriptInterpreter first;
    kelScriptInterpreter second;
    // Constructing a facade makes it the current one, so the later of the two is current here.
    ASSERT_EQ(GetCurrentInterpreter(), &second);

    // The facade called first runs while second is the current one outside the run. The call of
    // module_twice works only if the module registered its function with the running facade; 21 *
    // 2 = 42.
    const RunOutcome loaded =
        RunScript(first, "{ __loaddll(\"" + std::string(TARVO_TEST_MODULE_PATH) + "\"); module_twice(21); }");
    ASSERT_TRUE(loaded.ok) << loaded.out << loaded.err;
    EXPECT_EQ(loaded.result.GetInt(), 42);
    EXPECT_EQ(GetCurrentInterpreter(), &second);

    const RunOutcome failed = RunScript(first, "{ undefined_name; }");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(GetCurrentInterpreter(), &second);

    {
        kelScriptInterpreter inner;
        EXPECT_EQ(GetCurrentInterpreter(), &inner);
    }
    EXPECT_EQ(GetCurrentInterpreter(), &second);
}

} // namespace
