// Console program: the command line of tarvo, its help text, version line and
// licence notice, and where the texts it generates go.
#include "tarvoOptions.h"

#include <cstddef>
#include <cstring>
#include <iostream>

#include "facade/kelScriptFile.h"
#include "tarvoVersion.h"

namespace {

// One row of the option table: the spellings of an option and what it does.
// Options with a value receive the next argument, whatever it looks like.
struct OptionRow
{
    // Unused places hold nullptr, which FindOption skips. The row for "-c" fills all four, so a
    // fifth spelling needs a larger array.
    const char* forms[4];
    // Captureless lambdas convert to this plain function pointer. `value` is null for a row
    // without a value, so only rows with takesValue set may read it.
    void (*apply)(CommandLineOptions& options, const char* value);
    bool takesValue;
};

// The rows are tried in this order and the first match applies. Every spelling is
// compared as a whole, exactly and case-sensitively.
const OptionRow kOptionTable[] = {
    {{"-v", "--ver", "--version", nullptr}, [](CommandLineOptions& o, const char*) { o.m_bVersion = true; }, false},
    {{"-?", "-h", "--help", nullptr}, [](CommandLineOptions& o, const char*) { o.m_bHelp = true; }, false},
    {{"-c", "--check", "--syntax-check", "--parse"},
     [](CommandLineOptions& o, const char*) {
         // RunDriver looks at this flag last, so a generator option given as well decides the
         // mode.
         o.m_bCheck = true;
         // No row sets m_bRun, so once a mode option has cleared it, it stays cleared whatever
         // options follow.
         o.m_bRun = false;
     },
     false},
    {{"--nopreproc", nullptr, nullptr, nullptr}, [](CommandLineOptions& o, const char*) { o.m_bPreProcess = false; },
     false},
    {{"--onlypreproc", nullptr, nullptr, nullptr},
     [](CommandLineOptions& o, const char*) {
         // Takes back an earlier "--nopreproc"; a later one switches preprocessing off again, so
         // the last of the two wins.
         o.m_bPreProcess = true;
         o.m_bRun = false;
     },
     false},
    {{"--codegen", nullptr, nullptr, nullptr},
     [](CommandLineOptions& o, const char*) {
         o.m_bCodegen = true;
         o.m_bRun = false;
     },
     false},
    {{"--makestubs", nullptr, nullptr, nullptr},
     [](CommandLineOptions& o, const char*) {
         o.m_bMakeStubs = true;
         // Together with "--makewrappers" both outputs are generated in one pass, as GenerateGlue
         // tests the two flags separately.
         o.m_bRun = false;
     },
     false},
    {{"--makewrappers", nullptr, nullptr, nullptr},
     [](CommandLineOptions& o, const char*) {
         o.m_bMakeWrappers = true;
         o.m_bRun = false;
     },
     false},
    {{"--makemakefile", nullptr, nullptr, nullptr},
     [](CommandLineOptions& o, const char*) {
         o.m_bMakeMakefile = true;
         o.m_bRun = false;
     },
     false},
    {{"--makedll", nullptr, nullptr, nullptr},
     [](CommandLineOptions& o, const char*) {
         // Answered before a script is asked for, so this option works without script files.
         o.m_bMakeDll = true;
         o.m_bRun = false;
     },
     false},
    {{"--debug", nullptr, nullptr, nullptr}, [](CommandLineOptions& o, const char*) { o.m_bDebug = true; }, false},
    {{"--dump", nullptr, nullptr, nullptr}, [](CommandLineOptions& o, const char*) { o.m_bDump = true; }, false},
    {{"--license", nullptr, nullptr, nullptr}, [](CommandLineOptions& o, const char*) { o.m_bLicense = true; }, false},
    {{"--profile", nullptr, nullptr, nullptr}, [](CommandLineOptions& o, const char*) { o.m_bProfile = true; }, false},
    {{"-g", nullptr, nullptr, nullptr}, [](CommandLineOptions& o, const char*) { o.m_bDebugBuild = true; }, false},
    {{"-s", "--script", nullptr, nullptr}, [](CommandLineOptions& o, const char* v) { o.m_sScript = v; }, true},
    {{"-a", "--arg", nullptr, nullptr}, [](CommandLineOptions& o, const char* v) { o.m_aScriptArgs.push_back(v); },
     true},
    {{"-d", "-D", nullptr, nullptr}, [](CommandLineOptions& o, const char* v) { o.m_aDefines.push_back(v); }, true},
    {{"-i", "-I", nullptr, nullptr}, [](CommandLineOptions& o, const char* v) { o.m_aIncludeDirs.push_back(v); },
     true},
    {{"-o", "--output", nullptr, nullptr}, [](CommandLineOptions& o, const char* v) { o.m_sOutputFile = v; }, true},
};

// The result points into the static table and stays valid for the whole run; null means that no
// spelling matches. Joined forms such as "-Idir" are not split and therefore match nothing.
const OptionRow* FindOption(const char* argument)
{
    for (const OptionRow& row : kOptionTable)
        for (const char* form : row.forms)
            if (form && std::strcmp(form, argument) == 0)
                return &row;
    return nullptr;
}

// The option column of the help text: each line is two blanks, the option forms
// filled up to 34 characters in all, ": " and the description.
const char* const kHelpLines[][2] = {
    {"-?, -h, --help", "show help for the program"},
    {"-v, --ver, --version", "show program version"},
    {"-d definesymbol", "define a symbol for preprocessor"},
    {"-i directory", "sets an aditional path for include files"},
    {"-g", "enable debug execution"},
    {"-s \"script\", --script \"script\"", "script to execute"},
    {"-o output, --output output", "write output to file with name output"},
    {"-c, --check, --parse", "do only syntax check for script (parsing)"},
    {"-a argument, --arg argument", "argument for script execution"},
    {"--makestubs", "generate stubfile for headerfile"},
    {"--makewrappers", "generate wrapper classes for headerfile"},
    {"--makemakefile", "generate a makefile to build a module"},
    {"--makedll", "show compiler options to compile stubfiles"},
    {"--codegen", "generate c++ code for script"},
    {"--nopreproc", "do not run preprocessor"},
    {"--onlypreproc", "run only preprocessor"},
    {"--profile", "profile script execution"},
    {"--dump", "show processing information"},
    {"--debug", "show debugging output"},
    {"--license", "show license information"},
    {"scriptfilename", "script file to execute"},
};

constexpr std::size_t kHelpColumnWidth = 34;

} // namespace

// Works from left to right and stores as it goes, so on false `options` keeps what was read before
// the bad argument. Repeated -a, -d and -i add to their lists, while a repeated -s or -o replaces
// the earlier value.
bool ParseOptions(int argc, char** argv, CommandLineOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i] ? argv[i] : "";
        const OptionRow* row = FindOption(argument);
        if (!row) {
            // A lone "-" is refused too. A script whose name starts with a dash has to be given
            // with a path, such as "./-x". An empty argument passes this test, its first character
            // being the terminator, and is kept as a file name.
            if (argument[0] == '-')
                return false;
            options.m_aScriptFiles.push_back(argument);
            continue;
        }
        const char* value = nullptr;
        if (row->takesValue) {
            if (i + 1 >= argc)
                return false;
            // Steps over the value so that the loop does not read it as an option: in "-a --help"
            // the script receives "--help" and no help is shown.
            ++i;
            value = argv[i] ? argv[i] : "";
        }
        row->apply(options, value);
    }
    return true;
}

void ShowHelp(std::ostream& out)
{
    out << std::endl << "Help for tarvo:" << std::endl << std::endl << "Options:" << std::endl;
    for (const auto& line : kHelpLines) {
        std::string column = "  ";
        column += line[0];
        // The sizes are unsigned, so without this test a longer column would wrap the difference
        // into a huge count. "--makestubs" makes 13 characters with its indent and gets 21 blanks.
        if (column.size() < kHelpColumnWidth)
            column.append(kHelpColumnWidth - column.size(), ' ');
        out << column << ": " << line[1] << std::endl;
    }
}

void ShowLicense(std::ostream& out)
{
    out << std::endl
        << "tarvo is free software of the Tarvo project, published under the MIT licence." << std::endl
        << "Permission is granted, free of charge, to use, copy, modify, merge, publish and" << std::endl
        << "distribute it, provided this notice is kept in all copies. It is provided \"as is\"," << std::endl
        << "without warranty of any kind." << std::endl
        << "Contact: the Tarvo project, through its public repository, where tarvo is published." << std::endl;
}

std::string GetVersionLine()
{
    // The std::string has to come first, because two character pointers cannot be added.
    // TARVO_VERSION must be a string literal to join its neighbours, and __DATE__ is the day this
    // source was compiled.
    return std::string("tarvo, version " TARVO_VERSION " from ") + __DATE__ + " (Tarvo project)";
}

// The result must reach the exit code: the driver turns false into kExitFailed.
bool WriteGeneratedText(const CommandLineOptions& options, const std::string& text)
{
    if (options.m_sOutputFile.empty()) {
        // Standard output gets an extra line end here; the file branch hands the text over without
        // one.
        std::cout << text << std::endl;
        return true;
    }
    if (!WriteAsciiFile(options.m_sOutputFile.c_str(), text)) {
        std::cerr << "error writing output file " << options.m_sOutputFile << "." << std::endl;
        return false;
    }
    return true;
}
