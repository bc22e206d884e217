// Facade: the one object through which a host drives the interpreter library.
#ifndef TARVO_KELSCRIPTINTERPRETER_H
#define TARVO_KELSCRIPTINTERPRETER_H

#include <list>
#include <ostream>
#include <string>
#include <vector>

#include "dllexport.h"
#include "kelHandle.h"
#include "kelInterpreterEnvironment.h"
#include "kelInterpreterValue.h"
#include "kelParser.h"
#include "kelToken.h"
#include "kelTokenizer.h"

class kelInterpreterNode;
class kelInterpreterOutputInterface;

/// The interpreter facade. It owns an environment, a tokenizer and a parser, and
/// runs, checks and translates script texts. A script text is one braced block.
class TARVO_API kelScriptInterpreter
{
public:
    /// A facade with its tokenizer filled; it becomes the current interpreter.
    explicit kelScriptInterpreter(bool debugMode = false);
    ~kelScriptInterpreter();
    kelScriptInterpreter(const kelScriptInterpreter&) = delete;
    kelScriptInterpreter& operator=(const kelScriptInterpreter&) = delete;

    /// The facade's debug mode, copied into the environment at every run.
    void SetDebugModus(bool debugMode) { m_bDebugMode = debugMode; }
    bool GetDebugModus() const { return m_bDebugMode; }
    /// Sets the library's process-wide debug switch (off when it is loaded), which
    /// every facade shares.
    static void SetProcessDebugModus(bool on);

    /// Parses and executes a script. A non-empty `tokens` vector is replayed
    /// instead of the text. The result value receives the program block's value;
    /// the durations (milliseconds) are stored through the pointers that are not null.
    bool Run(const std::string& script, kelInterpreterValue& result, unsigned long* executionTime,
             unsigned long* parseTime, const std::vector<kelToken>& tokens);
    /// Syntax check of a script text; the parsed tree stays in the parser.
    bool ParseOnly(const std::string& script);
    /// Translates a script text into C++ text.
    bool GenerateCppCode(const std::string& script, std::string& out);
    /// Preprocesses a script text: `out` receives the preprocessed text and `tokens`
    /// the surviving tokens for a later Run. `keepEscapes` leaves string escapes as
    /// written in the tokens. The facade's own tokenizer is left unchanged.
    bool RunPreProcessor(bool keepEscapes, const std::string& script, std::string& out,
                         const std::list<std::string>& includeDirs, std::vector<kelToken>& tokens);

    /// The top-level function declarations of the last successfully parsed script.
    bool GetAllFunctionPrototypes(std::list<kelHandle<kelInterpreterNode>>& nodes);
    /// The top-level class declarations of the last successfully parsed script.
    bool GetAllClassPrototypes(std::list<kelHandle<kelInterpreterNode>>& nodes);
    /// Dumps the program node of the last successful parse; false when there is none.
    bool DumpParser(std::ostream& out);
    /// 10000 when the last run did not succeed, else the tokenizer's or the parser's code, else 0.
    int GetErrorCode() const;

    /// Installs the output sink that sees what the print built-ins write, for every
    /// facade of the process (g_pOutputInterface); null removes it. Not owned.
    void SetInterpreterOutputInterface(kelInterpreterOutputInterface* sink);
    /// The sink last installed through this facade, null when none.
    kelInterpreterOutputInterface* GetInterpreterOutputInterface() const { return m_pOutputInterface; }

    /// Loads the extension module `fileName` and calls its registration function
    /// with this facade's environment. The module's handle is stored through
    /// `handle` (may be null) once the module is loaded, also when its entry point
    /// is missing. False, with a message on standard error, when it fails.
    bool LoadModule(const std::string& fileName, long* handle);
    /// Unloads a module that LoadModule loaded; false for 0 or an unknown handle.
    bool UnLoadModule(long handle);

    /// The environment, for hosts and tests that inspect it after a run.
    kelInterpreterEnvironment& GetEnvironment() { return m_Environment; }

private:
    void ShowErrorPosition();
    bool GetAllNodes(const std::string& className, std::list<kelHandle<kelInterpreterNode>>& nodes);
    kelInterpreterNode* GetProgramNodeForScript(const std::string& script);
    void InitTokenizer();
    bool ExecuteProgram(kelInterpreterNode* program, kelInterpreterValue& result);
    // Registers the built-in functions; every run starts with them.
    void InitRuntimeEnvironment();

    kelInterpreterEnvironment m_Environment;
    kelTokenizer m_Tokenizer;
    kelParser m_Parser;
    bool m_bLastExecutionResult;
    bool m_bDebugMode;
    kelInterpreterOutputInterface* m_pOutputInterface = nullptr;
};

/// The current interpreter: the facade whose Run is executing, else the most recently
/// constructed facade that is still alive.
TARVO_API kelScriptInterpreter* GetCurrentInterpreter();

#endif
