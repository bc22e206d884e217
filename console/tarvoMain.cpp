// Console program: the tarvo driver, which reads a script from the command line
// or from files, wraps and preprocesses it, and runs, checks or translates it.
#include <ctime>
#include <exception>
#include <iostream>
#include <list>
#include <string>
#include <vector>

#include "facade/kelScriptFile.h"
#include "facade/kelScriptText.h"
#include "kelScriptInterpreter.h"
#include "tarvoGlueGenerators.h"
#include "tarvoOptions.h"
#include "tarvoStubGenerator.h"

/// Puts the predefined preprocessor symbols in front of `script` and, when
/// preprocessing is on, replaces `script` by the preprocessed text and fills
/// `tokens`; a preprocessor failure ends the program with its exit code.
void PreProcessScript(bool keepEscapes, const CommandLineOptions& options, kelScriptInterpreter& interpreter,
                      std::string& script, std::vector<kelToken>& tokens);

namespace {

constexpr int kExitBadArguments = -1;
constexpr int kExitFailed = -2;
constexpr int kExitNoScript = -3;
constexpr int kExitPreProcessor = -4;
constexpr int kExitRunFailed = -5;

// Set when an output file could not be written. The program goes on with its mode
// and then exits with kExitFailed, so a caller can tell that the file is missing.
bool g_bOutputFileFailed = false;

// Thrown when preprocessing fails, so that the process ends with its exit code
// at once but still releases the interpreter and everything else main holds.
struct PreProcessorFailure
{
};

unsigned long ElapsedMilliseconds(std::clock_t from, std::clock_t to)
{
    return static_cast<unsigned long>(static_cast<double>(to - from) * 1000.0 / CLOCKS_PER_SEC);
}

// The declarations of argc and argv that every script sees.
std::string BuildPrologue(const std::list<std::string>& arguments)
{
    const std::string count = std::to_string(arguments.size());
    std::string prologue = "int argc = " + count + ";\n";
    if (arguments.empty())
        return prologue;
    prologue += "string argv[" + count + "];\n";
    std::size_t index = 0;
    for (const std::string& argument : arguments)
        prologue += "argv[" + std::to_string(index++) + "] = " + MakeScriptStringLiteral(argument) + ";\n";
    return prologue;
}

// The parser accepts one braced block as a program. The closing brace gets a line
// of its own, so that a script ending in a line comment or a directive keeps it.
std::string WrapScript(const std::string& prologue, const std::string& script)
{
    return "{ " + prologue + script + "\n }";
}

// Concatenates the script files in command-line order. Script files are looked up
// only under their own names, never in the include directories.
std::string ReadScriptFiles(const CommandLineOptions& options)
{
    std::string script;
    const std::list<std::string> noDirectories;
    for (const std::string& name : options.m_aScriptFiles) {
        if (options.m_bDebug)
            std::cout << "reading: " << name << std::endl;
        std::string text;
        if (ReadScript(name.c_str(), text, noDirectories))
            script += text;
        else
            std::cerr << "script file " << name << " not found." << std::endl;
    }
    return script;
}

int GenerateCode(const CommandLineOptions& options, kelScriptInterpreter& interpreter, const std::string& script)
{
    std::string code;
    if (!interpreter.GenerateCppCode(script, code)) {
        std::cerr << "error generating C++ code for script." << std::endl;
        return kExitFailed;
    }
    return WriteGeneratedText(options, code) ? 0 : kExitFailed;
}

// The glue generators read the top-level declarations of the parsed header: the
// stub file first, then the wrapper classes.
int GenerateGlue(const CommandLineOptions& options, kelScriptInterpreter& interpreter, const std::string& script)
{
    if (!interpreter.ParseOnly(script)) {
        std::cerr << "error parsing script." << std::endl;
        return kExitFailed;
    }
    std::list<kelHandle<kelInterpreterNode>> functions;
    std::list<kelHandle<kelInterpreterNode>> classes;
    if (!interpreter.GetAllFunctionPrototypes(functions) || !interpreter.GetAllClassPrototypes(classes)) {
        std::cerr << "no function or class prototypes found" << std::endl;
        return kExitFailed;
    }
    bool generated = true;
    if (options.m_bMakeStubs)
        generated = GenerateStubFile(options, functions, classes) && generated;
    if (options.m_bMakeWrappers)
        generated = GenerateWrapperFile(options, classes) && generated;
    return generated ? 0 : kExitFailed;
}

// A successful run's int result becomes the exit code; a failed run has printed
// its report and exits with kExitRunFailed.
int RunScript(const CommandLineOptions& options, kelScriptInterpreter& interpreter, const std::string& script,
              const std::vector<kelToken>& tokens)
{
    kelInterpreterValue result;
    unsigned long executionTime = 0;
    unsigned long parseTime = 0;
    if (!interpreter.Run(script, result, &executionTime, &parseTime, tokens)) {
        std::cerr << "error executing script " << interpreter.GetErrorCode() << std::endl;
        return kExitRunFailed;
    }
    if (options.m_bProfile || options.m_bDebug)
        std::cout << "EXECUTING (time=" << executionTime << "ms parse=" << parseTime
                  << "ms): result=" << result.GetDouble() << " Strg=" << result.GetString() << std::endl;
    return static_cast<int>(result.GetInt());
}

int CheckScript(const CommandLineOptions& options, kelScriptInterpreter& interpreter, const std::string& script)
{
    if (!interpreter.ParseOnly(script)) {
        std::cerr << "error parsing script." << std::endl;
        return kExitFailed;
    }
    std::cout << "parsing script ok." << std::endl;
    if (options.m_bDump)
        interpreter.DumpParser(std::cout);
    return 0;
}

// Answers the options that only print a text. True when one was answered.
bool AnswerInformationalOption(const CommandLineOptions& options)
{
    if (options.m_bHelp)
        ShowHelp(std::cout);
    else if (options.m_bLicense)
        ShowLicense(std::cout);
    else if (options.m_bVersion)
        std::cout << GetVersionLine() << std::endl;
    else if (options.m_bMakeDll)
        ShowCompilerOptions(std::cout);
    else
        return false;
    return true;
}

// The mode's own exit code; an output file that could not be written turns a
// success into kExitFailed.
int ModeExitCode(int code)
{
    return code == 0 && g_bOutputFileFailed ? kExitFailed : code;
}

// One pass of the program: the command line, the informational options, the
// script text, the preprocessing before or after wrapping, and one mode.
int RunDriver(int argc, char** argv, kelScriptInterpreter& interpreter)
{
    CommandLineOptions options;
    if (!ParseOptions(argc, argv, options)) {
        std::cerr << "wrong argument found." << std::endl;
        ShowHelp(std::cerr);
        return kExitBadArguments;
    }
    if (AnswerInformationalOption(options))
        return 0;

    std::string script;
    if (!options.m_sScript.empty()) {
        script = options.m_sScript;
    } else if (options.m_aScriptFiles.empty()) {
        std::cerr << "error: no script files." << std::endl;
        ShowHelp(std::cerr);
        return kExitNoScript;
    } else {
        script = ReadScriptFiles(options);
    }

    if (options.m_bDebug)
        std::cout << "Executing script:" << std::endl << script << std::endl;
    kelScriptInterpreter::SetProcessDebugModus(options.m_bDebug);
    interpreter.SetDebugModus(options.m_bDebug);

    // The makefile is made from the file names alone; its script files (headers,
    // generated stub files) need not preprocess, and without an output file no one
    // sees the preprocessed text.
    const bool onlyMakefile = options.m_bMakeMakefile && !options.m_bCodegen && !options.m_bMakeStubs &&
                              !options.m_bMakeWrappers && options.m_sOutputFile.empty();
    std::vector<kelToken> tokens;
    if (options.m_bPreProcess && !options.m_bRun && !onlyMakefile)
        PreProcessScript(true, options, interpreter, script, tokens);
    script = WrapScript(BuildPrologue(options.m_aScriptArgs), script);
    if (options.m_bPreProcess && options.m_bRun)
        PreProcessScript(false, options, interpreter, script, tokens);

    if (options.m_bCodegen)
        return ModeExitCode(GenerateCode(options, interpreter, script));
    if (options.m_bMakeStubs || options.m_bMakeWrappers)
        return ModeExitCode(GenerateGlue(options, interpreter, script));
    if (options.m_bMakeMakefile)
        return ModeExitCode(GenerateMakefile(options) ? 0 : kExitFailed);
    if (options.m_bRun)
        return RunScript(options, interpreter, script, tokens);
    if (options.m_bCheck)
        return ModeExitCode(CheckScript(options, interpreter, script));
    return ModeExitCode(0);
}

} // namespace

// Puts the predefined symbols in front of the script and preprocesses both. In the
// modes that do not run, the result is also the program's output: written to the
// output file, or printed when no other mode follows.
void PreProcessScript(bool keepEscapes, const CommandLineOptions& options, kelScriptInterpreter& interpreter,
                      std::string& script, std::vector<kelToken>& tokens)
{
    std::string prelude = "#define __TARVO__ 1\n"
                          "#define __STDC__ 1\n"
                          "#define __cplusplus 1\n"
                          "#define _WIN32 1\n";
    prelude += options.m_bDebugBuild ? "#define _DEBUG 1\n" : "#define _NDEBUG 1\n";
    for (const std::string& define : options.m_aDefines)
        prelude += "#define " + define + "\n";
    if (!options.m_bPreProcess)
        return;

    const std::clock_t start = std::clock();
    std::string output;
    if (!interpreter.RunPreProcessor(keepEscapes, prelude + script, output, options.m_aIncludeDirs, tokens)) {
        std::cerr << "error in preprocessor" << std::endl;
        throw PreProcessorFailure();
    }
    script.swap(output);
    const std::clock_t end = std::clock();

    // Without an output file the text is printed only when no other mode follows.
    const bool otherMode = options.m_bCheck || options.m_bCodegen || options.m_bMakeStubs ||
                           options.m_bMakeWrappers || options.m_bMakeMakefile || options.m_bMakeDll;
    if (!options.m_bRun && (!options.m_sOutputFile.empty() || !otherMode) && !WriteGeneratedText(options, script))
        g_bOutputFileFailed = true;
    if (options.m_bProfile)
        std::cout << "time for preprocessing [ms]: " << ElapsedMilliseconds(start, end) << std::endl;
}

// The interpreter lives for the whole program and is destroyed last. No exception
// may end the process uncontrolled.
int main(int argc, char** argv)
{
    kelScriptInterpreter interpreter(false);
    try {
        return RunDriver(argc, argv, interpreter);
    } catch (const PreProcessorFailure&) {
        return kExitPreProcessor;
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << std::endl;
    }
    return kExitFailed;
}
