// Console program: the command line of tarvo, its help text, version line and
// licence notice, and where the texts it generates go.
#ifndef TARVO_TARVOOPTIONS_H
#define TARVO_TARVOOPTIONS_H

#include <list>
#include <ostream>
#include <string>

/// Everything the command line asks for. The console driver reads it to choose
/// its mode; the glue generators read the script files and the output name.
struct CommandLineOptions
{
    /// Every argument that is no option, in command-line order.
    std::list<std::string> m_aScriptFiles;
    /// Preprocessor symbols of -d / -D, each a line of a #define.
    std::list<std::string> m_aDefines;
    /// Include directories of -i / -I, searched in this order.
    std::list<std::string> m_aIncludeDirs;
    /// Values of -a / --arg, handed to the script as argv.
    std::list<std::string> m_aScriptArgs;
    /// The script text of -s / --script; the last one wins.
    std::string m_sScript;
    /// The output file of -o / --output; the last one wins.
    std::string m_sOutputFile;
    /// -v, --ver, --version: print the version line.
    bool m_bVersion = false;
    /// -?, -h, --help: print the help text.
    bool m_bHelp = false;
    /// --debug: trace reading, the script and its execution.
    bool m_bDebug = false;
    /// --license: print the licence notice.
    bool m_bLicense = false;
    /// --dump: print the parsed tree after a successful check.
    bool m_bDump = false;
    /// --profile: print the preprocessing time and the timing and result line.
    bool m_bProfile = false;
    /// -g: the script is preprocessed with _DEBUG instead of _NDEBUG.
    bool m_bDebugBuild = false;
    /// Cleared by every option that asks for another mode than running.
    bool m_bRun = true;
    /// -c, --check, --syntax-check, --parse: only parse the script.
    bool m_bCheck = false;
    /// Cleared by --nopreproc, set by --onlypreproc; the later one decides.
    bool m_bPreProcess = true;
    /// --codegen: translate the script into C++.
    bool m_bCodegen = false;
    /// --makestubs: generate the stub file of a header.
    bool m_bMakeStubs = false;
    /// --makewrappers: generate the wrapper classes of a header.
    bool m_bMakeWrappers = false;
    /// --makemakefile: generate a makefile for an extension module.
    bool m_bMakeMakefile = false;
    /// --makedll: print the compiler line for the stub files.
    bool m_bMakeDll = false;
};

/// Fills `options` from the arguments after the program name. False on the first
/// argument that cannot be accepted: an unknown option, or an option lacking its
/// value; the fields set before it keep their values. Prints nothing.
bool ParseOptions(int argc, char** argv, CommandLineOptions& options);

/// Writes the help text.
void ShowHelp(std::ostream& out);

/// Writes the licence notice.
void ShowLicense(std::ostream& out);

/// The version line, without its line end.
std::string GetVersionLine();

/// Writes a generated text to the output file of -o, replacing its content, or to
/// standard output with a line end when there is none. A file that cannot be
/// written is reported on standard error and answered false.
bool WriteGeneratedText(const CommandLineOptions& options, const std::string& text);

#endif
