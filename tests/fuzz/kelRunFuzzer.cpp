// Fuzz target: a whole run through the facade, parse and execution. Any script
// must end in a result or an error report, never in a crash, a leak, a hang or a
// sanitizer finding.
//
// The input is the text of the script's top-level block. Before it runs, the
// harness rewrites its tokens so that every run is bounded: one counter of steps
// is declared around the script, every loop test (`while`, `do ... while`, the
// condition of `for`) first counts a step and ends the loop once the budget is
// spent, and every function body first counts a step and stops the run with an
// error once it is spent (that bounds recursion). Scripts that name a built-in
// with effects outside the process's memory (files, processes, environment,
// modules, sleeping, exiting, reading standard input) are not run. Printed output
// and error reports go to a sink; a run that fails without reporting why aborts,
// unless TARVO_FUZZ_ALLOW_SILENT_FAILURES is set (for a search past a fault of
// that kind, which most mutations hit once it exists).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kelScriptInterpreter.h"
#include "kelFuzzSupport.h"
#include "kelInterpreterValue.h"

namespace {

// Loop tests and function entries of one run together.
constexpr int kStepBudget = 2000;

const char* const kCounter = "__fuzz_steps";

const char* const kForbiddenNames[] = {
    "string_read", "fopen", "fclose", "feof", "ferror", "fputs", "fgets", "getenv", "putenv", "exit",
    "system", "__sleep", "__loaddll", "__unloaddll",
};

bool IsForbiddenName(const std::string& name)
{
    if (name.find("__fuzz") != std::string::npos)
        return true;
    return std::find(std::begin(kForbiddenNames), std::end(kForbiddenNames), name) != std::end(kForbiddenNames);
}

// The rewritten script: the tokens of `text` inserted before each position of
// the original token vector.
class Rewriter
{
public:
    explicit Rewriter(const std::vector<kelToken>& tokens) : m_Tokens(tokens), m_Before(tokens.size() + 1)
    {
        for (std::size_t i = 0; i < tokens.size(); ++i)
            if (!fuzz::IsBlank(tokens[i]))
                m_Real.push_back(i);
    }

    // Marks the insertions; false when a loop head cannot be read, so the guard
    // could not be placed.
    bool Plan()
    {
        for (std::size_t r = 0; r < m_Real.size(); ++r) {
            const kelToken& token = At(r);
            if (token.IsKeyword() && token.GetString() == "while") {
                if (!GuardWhile(r))
                    return false;
            } else if (token.IsKeyword() && token.GetString() == "for") {
                if (!GuardFor(r))
                    return false;
            } else if (token.IsBlockOpen()) {
                GuardFunctionBody(r);
            }
        }
        return true;
    }

    std::vector<kelToken> Build(kelTokenizer& tokenizer) const
    {
        std::vector<kelToken> out;
        Append(tokenizer, std::string("{ int ") + kCounter + " = 0;\n{\n", out);
        for (std::size_t i = 0; i <= m_Tokens.size(); ++i) {
            if (!m_Before[i].empty())
                Append(tokenizer, m_Before[i], out);
            if (i < m_Tokens.size())
                out.push_back(m_Tokens[i]);
        }
        Append(tokenizer, "\n}\n}", out);
        return out;
    }

private:
    const kelToken& At(std::size_t r) const { return m_Tokens[m_Real[r]]; }

    void InsertBefore(std::size_t r, const std::string& text) { m_Before[m_Real[r]] += " " + text + " "; }
    void InsertAfter(std::size_t r, const std::string& text) { m_Before[m_Real[r] + 1] += " " + text + " "; }

    static std::string LoopTest() { return std::string("(++") + kCounter + " < " + std::to_string(kStepBudget) + ") && ("; }

    // The real-token index of the ")" that closes the "(" at `open`, or 0.
    std::size_t MatchingClose(std::size_t open) const
    {
        int depth = 0;
        for (std::size_t r = open; r < m_Real.size(); ++r) {
            if (At(r).IsParenthisOpen())
                ++depth;
            else if (At(r).IsParenthisClose() && --depth == 0)
                return r;
        }
        return 0;
    }

    // while ( C ) becomes while ( (++n < budget) && ( C ) ).
    bool GuardWhile(std::size_t r)
    {
        if (r + 1 >= m_Real.size() || !At(r + 1).IsParenthisOpen())
            return false;
        const std::size_t close = MatchingClose(r + 1);
        if (close == 0)
            return false;
        InsertAfter(r + 1, LoopTest());
        InsertBefore(close, ")");
        return true;
    }

    // for ( I ; C ; S ) becomes for ( I ; (++n < budget) && ( C ) ; S ).
    bool GuardFor(std::size_t r)
    {
        if (r + 1 >= m_Real.size() || !At(r + 1).IsParenthisOpen())
            return false;
        const std::size_t close = MatchingClose(r + 1);
        if (close == 0)
            return false;
        std::size_t terminators[2] = {0, 0};
        int found = 0;
        int depth = 0;
        for (std::size_t k = r + 2; k < close && found < 2; ++k) {
            if (At(k).IsParenthisOpen())
                ++depth;
            else if (At(k).IsParenthisClose())
                --depth;
            else if (depth == 0 && At(k).IsStatementTerminator())
                terminators[found++] = k;
        }
        if (found < 2)
            return false;
        InsertAfter(terminators[0], LoopTest());
        InsertBefore(terminators[1], ")");
        return true;
    }

    // A "{" after "name ( ... )", "name ( ... ) const" or a constructor's
    // initialiser list opens a function body; the other heads that end in ")"
    // (if, while, for, switch) start with a keyword.
    void GuardFunctionBody(std::size_t r)
    {
        if (r == 0)
            return;
        std::size_t close = r - 1;
        if (At(close).IsKeyword() && At(close).GetString() == "const" && close > 0)
            --close;
        if (!At(close).IsParenthisClose())
            return;
        int depth = 0;
        std::size_t k = close + 1;
        while (k-- > 0) {
            if (At(k).IsParenthisClose())
                ++depth;
            else if (At(k).IsParenthisOpen() && --depth == 0)
                break;
        }
        if (depth != 0 || k == 0 || !At(k - 1).IsIdentifier())
            return;
        InsertAfter(r, std::string("if (++") + kCounter + " > " + std::to_string(kStepBudget) +
                           ") __fuzz_step_budget_spent;");
    }

    static void Append(kelTokenizer& tokenizer, const std::string& text, std::vector<kelToken>& out)
    {
        fuzz::Tokenize(tokenizer, text, out);
    }

    const std::vector<kelToken>& m_Tokens;
    std::vector<std::size_t> m_Real;
    std::vector<std::string> m_Before;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::NullBuffer& console = fuzz::SilenceConsole();

    static kelTokenizer tokenizer = fuzz::MakeTokenizer(true);
    std::vector<kelToken> tokens;
    // Text the tokenizer refuses never reaches execution: the parse fuzzer covers it.
    if (!fuzz::Tokenize(tokenizer, fuzz::AsText(data, size), tokens))
        return -1;
    for (const kelToken& token : tokens)
        if (token.IsIdentifier() && IsForbiddenName(token.GetString()))
            return -1;

    Rewriter rewriter(tokens);
    if (!rewriter.Plan())
        return -1;
    const std::vector<kelToken> script = rewriter.Build(tokenizer);

    kelScriptInterpreter interpreter;
    kelInterpreterValue result;
    static const bool allowSilentFailures = std::getenv("TARVO_FUZZ_ALLOW_SILENT_FAILURES") != nullptr;
    const std::size_t reported = console.Written();
    if (!interpreter.Run(std::string(), result, nullptr, nullptr, script) && console.Written() == reported &&
        !allowSilentFailures) {
        std::fprintf(stderr, "the run failed without reporting why\n");
        std::abort();
    }
    return 0;
}
