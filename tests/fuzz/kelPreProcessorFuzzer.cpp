// Fuzz target: the preprocessor over a script text with an include folder. Any
// text must end in preprocessed output or an error message, never in a crash, a
// leak, a hang or a sanitizer finding.
//
// The harness makes the include folder in a temporary directory once per process:
// headers with include guards that include each other, headers that include each
// other or themselves without a guard (the nesting bound ends them), macro
// headers, a header with conditional sections, an empty header, and a link to
// /dev/zero, which is not a regular file and must be refused rather than read.
//
// `#if` conditions run as small scripts, and the values of object-like symbols
// are pasted into those scripts, so a text could smuggle statements into them.
// Texts that could make such a script loop or touch the world outside the process
// are not preprocessed: those that contain a loop keyword or the name of a
// built-in with outside effects (in any token, string constants included), those
// whose condition lines or symbol values contain ";", "{" or "}" while something
// could evaluate a condition, and those that include a name with a path in it
// (only the include folder and the working directory are searched).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <list>
#include <string>
#include <vector>

#include "kelScriptInterpreter.h"
#include "kelFuzzSupport.h"

namespace {

struct Header
{
    const char* name;
    const char* text;
};

const Header kHeaders[] = {
    {"a.h", "#ifndef A_H\n#define A_H\n#include \"b.h\"\nint fromA = B_VALUE + 1;\n#endif\n"},
    {"b.h", "#ifndef B_H\n#define B_H\n#define B_VALUE 2\n#include \"a.h\"\n#define TWICE(x) ((x) + (x))\n#endif\n"},
    {"ping.h", "int ping;\n#include \"pong.h\"\n"},
    {"pong.h", "int pong;\n#include <ping.h>\n"},
    {"self.h", "#define SELF SELF + 1\n#include \"self.h\"\n"},
    {"guarded_self.h", "#ifndef GUARDED_SELF_H\n#define GUARDED_SELF_H\n#include \"guarded_self.h\"\n"
                       "int guarded = 1;\n#endif\n"},
    {"macros.h", "#define CAT(a,b) a##b\n#define STR(a) #a\n#define ADD(a,b) ((a)+(b))\n"
                 "#define LIMIT 10 // bound\n#define NAME \"tarvo\"\n#define EMPTY\n"
                 "#define LONG_MACRO(x) x \\\n + x\n"},
    {"cond.h", "#if defined(B_VALUE) && B_VALUE > 1\nint bigB = 1;\n#elif defined(A_H)\nint onlyA = 1;\n"
               "#else\nint none = 1;\n#endif\n#ifdef LIMIT\nint limit = LIMIT;\n#endif\n"},
    {"undef.h", "#undef LIMIT\n#undef NAME\n#define NAME \"redefined\"\n"},
    {"error.h", "#error stopped in a header\n"},
    {"unclosed.h", "#ifdef A_H\nint open;\n"},
    {"empty.h", ""},
};

// The include folder's path; a plain array, so that the removal at exit never
// meets a destroyed string.
char g_IncludeFolder[] = "/tmp/tarvo-fuzz-include-XXXXXX";

void RemoveIncludeFolder()
{
    const std::string dir(g_IncludeFolder);
    for (const Header& header : kHeaders)
        std::remove((dir + "/" + header.name).c_str());
    std::remove((dir + "/zero.h").c_str());
    rmdir(dir.c_str());
}

// Makes the include folder on first use and returns its path.
std::string IncludeFolder()
{
    static const bool made = [] {
        if (!mkdtemp(g_IncludeFolder)) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::atexit(RemoveIncludeFolder);
        const std::string dir(g_IncludeFolder);
        for (const Header& header : kHeaders)
            std::ofstream(dir + "/" + header.name) << header.text;
        if (symlink("/dev/zero", (dir + "/zero.h").c_str()) != 0) {
            std::perror("include folder");
            std::abort();
        }
        return true;
    }();
    (void)made;
    return g_IncludeFolder;
}

const char* const kForbiddenWords[] = {
    "while", "for", "do", "string_read", "fopen", "fclose", "feof", "ferror", "fputs", "fgets",
    "getenv", "putenv", "exit", "system", "__sleep", "__loaddll", "__unloaddll",
};

bool IsWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool HasForbiddenWord(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        if (!IsWordChar(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && IsWordChar(text[end]))
            ++end;
        const std::string word = text.substr(i, end - i);
        for (const char* forbidden : kForbiddenWords)
            if (word == forbidden)
                return true;
        i = end;
    }
    return false;
}

bool HasStatementChar(const std::string& text)
{
    return text.find_first_of(";{}") != std::string::npos;
}

// Tests the tokens of the text as one reading (escapes as written or translated).
bool IsAcceptable(const std::vector<kelToken>& tokens)
{
    // Tokens pasted together, as the condition scripts paste texts and values.
    std::string texts;
    std::string representations;
    for (const kelToken& token : tokens) {
        texts += token.GetString();
        representations += token.GetRepresentationString();
    }
    if (HasForbiddenWord(texts) || HasForbiddenWord(representations))
        return false;

    bool conditionLines = false;
    bool statementValues = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].IsPreProcessorStart())
            continue;
        // The directive word may follow after blanks, comments and line ends.
        std::size_t w = i + 1;
        while (w < tokens.size() && fuzz::IsBlank(tokens[w]))
            ++w;
        if (w == tokens.size())
            break;
        const std::string& word = tokens[w].GetString();
        // The rest of the line: the condition, the value or the include name.
        std::string lineTexts;
        std::string lineRepresentations;
        std::size_t k = w + 1;
        for (; k < tokens.size() && !tokens[k].IsNewLine(); ++k) {
            lineTexts += tokens[k].GetString();
            lineRepresentations += tokens[k].GetRepresentationString();
        }
        if (word == "if" || word == "elif") {
            conditionLines = true;
            if (HasStatementChar(lineTexts) || HasStatementChar(lineRepresentations))
                return false;
        } else if (word == "define") {
            statementValues = statementValues || HasStatementChar(lineRepresentations);
        } else if (word == "include") {
            // An include name "<...>" may run over several lines up to its ">".
            for (; k < tokens.size() && !(tokens[k].IsOperator() && tokens[k].GetString() == ">"); ++k)
                lineTexts += tokens[k].GetString();
            if (lineTexts.find_first_of("/\\") != std::string::npos || lineTexts.find("..") != std::string::npos)
                return false;
        }
    }
    // The headers hold conditions too, so any include may evaluate one.
    const bool mayEvaluate = conditionLines || representations.find("include") != std::string::npos;
    return !(statementValues && mayEvaluate);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::SilenceConsole();
    const std::string text = fuzz::AsText(data, size);

    static kelTokenizer asWritten = fuzz::MakeTokenizer(false);
    static kelTokenizer translated = fuzz::MakeTokenizer(true);
    std::vector<kelToken> rawTokens;
    std::vector<kelToken> translatedTokens;
    fuzz::Tokenize(asWritten, text, rawTokens);
    fuzz::Tokenize(translated, text, translatedTokens);
    if (!IsAcceptable(rawTokens) || !IsAcceptable(translatedTokens))
        return -1;

    kelScriptInterpreter interpreter;
    const std::list<std::string> includeDirs{IncludeFolder()};
    std::string output;
    std::vector<kelToken> tokens;
    interpreter.RunPreProcessor(false, text, output, includeDirs, tokens);
    return 0;
}
