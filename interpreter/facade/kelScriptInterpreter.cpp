// Facade: running, checking and translating scripts, and the error position report.
#include "kelScriptInterpreter.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <iostream>

#include "facade/kelFacadeState.h"
#include "facade/kelPreProcessorHook.h"
#include "kelInterpreterOutputInterface.h"
#include "kelnativehlp.h"
#include "runtime/kelDebug.h"
#include "runtime/kelRuntimeError.h"
#include "runtime/kelRuntimeException.h"
#include "tree/kelImplException.h"
#include "tree/kelInterpreterNode.h"
#include "tree/kelJumpStatus.h"
#include "tree/kelStatementNodes.h"

namespace {

// Claims on being the current interpreter, newest last, kept in the facade's state:
// a facade claims it when it is constructed and again for the duration of each Run.
// A destroyed facade drops every claim of its own, so it never stays current,
// however facades nest.
std::vector<kelScriptInterpreter*>& CurrentClaims()
{
    return kelFacadeState::s_CurrentClaims;
}

kelScriptInterpreter* NewestClaim()
{
    const std::vector<kelScriptInterpreter*>& claims = CurrentClaims();
    return claims.empty() ? nullptr : claims.back();
}

// Makes a facade current while its Run executes (so `__loaddll` registers into it)
// and restores the one before when the run ends, whichever way it ends.
class CurrentInterpreterScope
{
public:
    explicit CurrentInterpreterScope(kelScriptInterpreter* interpreter);
    ~CurrentInterpreterScope();
    CurrentInterpreterScope(const CurrentInterpreterScope&) = delete;
    CurrentInterpreterScope& operator=(const CurrentInterpreterScope&) = delete;

private:
    kelScriptInterpreter* m_pInterpreter;
};

unsigned long TicksToMilliseconds(std::clock_t ticks)
{
    return static_cast<unsigned long>(static_cast<double>(ticks) * 1000.0 / CLOCKS_PER_SEC);
}

void ReportRuntimeException(const std::string& message)
{
    std::cerr << std::endl << "Runtime exception: " << message << std::endl << std::endl;
}

// A run that fails without a run-time error still says why.
void ReportStoppedRun(const std::string& reason)
{
    std::cerr << std::endl << "Script stopped: " << reason << std::endl << std::endl;
}

CurrentInterpreterScope::CurrentInterpreterScope(kelScriptInterpreter* interpreter) : m_pInterpreter(interpreter)
{
    CurrentClaims().push_back(interpreter);
}

CurrentInterpreterScope::~CurrentInterpreterScope()
{
    std::vector<kelScriptInterpreter*>& claims = CurrentClaims();
    const auto own = std::find(claims.rbegin(), claims.rend(), m_pInterpreter);
    if (own != claims.rend())
        claims.erase(std::next(own).base());
}

} // namespace

kelScriptInterpreter* GetCurrentInterpreter()
{
    return NewestClaim();
}

kelScriptInterpreter::kelScriptInterpreter(bool debugMode)
    : m_Parser(&m_Tokenizer), m_bLastExecutionResult(false), m_bDebugMode(debugMode)
{
    InitTokenizer();
    CurrentClaims().push_back(this);
}

kelScriptInterpreter::~kelScriptInterpreter()
{
    std::vector<kelScriptInterpreter*>& claims = CurrentClaims();
    claims.erase(std::remove(claims.begin(), claims.end(), this), claims.end());
}

void kelScriptInterpreter::SetProcessDebugModus(bool on)
{
    ::SetDebugModus(on);
}

void kelScriptInterpreter::InitTokenizer()
{
    FillTokenContainer(m_Tokenizer);
    m_Tokenizer.SortTokenContainer();
}

bool kelScriptInterpreter::Run(const std::string& script, kelInterpreterValue& result, unsigned long* executionTime,
                               unsigned long* parseTime, const std::vector<kelToken>& tokens)
{
    const CurrentInterpreterScope current(this);
    const bool replay = !tokens.empty();
    if (replay) {
        m_Tokenizer.SetParsedTokens(&tokens);
    } else {
        m_Tokenizer.SetText(script);
    }
    m_Tokenizer.InitProcessing();

    const std::clock_t t0 = std::clock();
    const bool parsed = m_Parser.Parse();
    // Reported while the tokens are still replayed: the position lies in the text they spell.
    if (!parsed)
        ShowErrorPosition();
    if (replay)
        m_Tokenizer.SetParsedTokens(nullptr);
    if (!parsed)
        return false;
    const std::clock_t t1 = std::clock();
    kelInterpreterNode* program = m_Parser.GetProgramNode();
    if (!program) {
        ReportStoppedRun("no program to execute");
        return false;
    }

    m_Environment.RemoveAllFunctions();
    InitRuntimeEnvironment();
    const int depth = m_Environment.GetCallStackSize();
    m_Environment.PushCallStackItem("__main()", false);
    m_Environment.SetDebugMode(m_bDebugMode);
    m_Environment.ClearStoppedStatement();

    const std::clock_t t2 = std::clock();
    m_bLastExecutionResult = ExecuteProgram(program, result);
    const std::clock_t t3 = std::clock();
    while (m_Environment.GetCallStackSize() > depth)
        m_Environment.PopCallStackItem();
    // Whatever destructors are still owed now (after a run-time error) do not run.
    m_Environment.GetDestructionQueue().Clear();

    if (executionTime)
        *executionTime = TicksToMilliseconds(t3 - t2);
    if (parseTime)
        *parseTime = TicksToMilliseconds(t1 - t0);
    return m_bLastExecutionResult;
}

// Executes the program block. A run-time error ends the run as failed. A `return`
// outside any function ends the run with the returned value as its result; a
// `break` or `continue` outside any loop is reported as the run-time error it
// would be inside a function. No other exception may leave the library. A run that
// ends without error runs the destructors still owed by local objects that outlived
// their blocks (shared by the result, say).
bool kelScriptInterpreter::ExecuteProgram(kelInterpreterNode* program, kelInterpreterValue& result)
{
    kelJumpStatus::Clear();
    try {
        try {
            bool ok;
            try {
                const kelJumpStatus::Scope jumps;
                ok = program->Execute(EXECUTE_VALUE, result, m_Environment);
                if (!ok && kelJumpStatus::Pending() == JUMP_RETURN) {
                    result = kelJumpStatus::TakeReturnValue();
                    ok = true;
                } else if (!ok && kelJumpStatus::Pending() != JUMP_NONE) {
                    kelJumpStatus::Clear();
                    m_Environment.RaiseError(RTE_JUMP_NOT_ALLOWED, kelRuntimeErrors::JumpNotAllowed());
                }
            } catch (const kelReturnException& jump) {
                result = jump.GetValue();
                ok = true;
            }
            RunOwedObjectDestructors(m_Environment);
            if (!ok) {
                const std::string& statement = m_Environment.GetStoppedStatement();
                ReportStoppedRun(statement.empty() ? std::string("the program yields no value")
                                                   : "a statement yields no value (" + statement + ")");
            }
            return ok;
        } catch (const kelImplException&) {
            m_Environment.RaiseError(RTE_JUMP_NOT_ALLOWED, kelRuntimeErrors::JumpNotAllowed());
        }
    } catch (const kelRuntimeException& error) {
        ReportRuntimeException(error.GetInfoString());
    } catch (const kelNotImplementedException& error) {
        ReportRuntimeException(error.GetInfoString());
    } catch (const std::exception& error) {
        ReportRuntimeException(error.what());
    } catch (...) {
        ReportRuntimeException("unexpected exception");
    }
    kelJumpStatus::Clear();
    return false;
}

bool kelScriptInterpreter::ParseOnly(const std::string& script)
{
    m_Tokenizer.SetText(script);
    m_Tokenizer.InitProcessing();
    return m_Parser.Parse();
}

kelInterpreterNode* kelScriptInterpreter::GetProgramNodeForScript(const std::string& script)
{
    m_Tokenizer.SetText(script);
    m_Tokenizer.InitProcessing();
    if (!m_Parser.Parse())
        return nullptr;
    return m_Parser.GetProgramNode();
}

bool kelScriptInterpreter::GenerateCppCode(const std::string& script, std::string& out)
{
    kelInterpreterNode* program = GetProgramNodeForScript(script);
    if (!program) {
        ShowErrorPosition();
        return false;
    }
    return program->GenerateCppCode(out);
}

bool kelScriptInterpreter::RunPreProcessor(bool keepEscapes, const std::string& script, std::string& out,
                                           const std::list<std::string>& includeDirs, std::vector<kelToken>& tokens)
{
    // The preprocessor installs its run as the library is loaded.
    const kelPreProcessorRun run = GetPreProcessorRun();
    return run && run(keepEscapes, m_Tokenizer, script, out, includeDirs, tokens);
}

bool kelScriptInterpreter::GetAllNodes(const std::string& className, std::list<kelHandle<kelInterpreterNode>>& nodes)
{
    nodes.clear();
    kelInterpreterNode* program = m_Parser.GetProgramNode();
    if (!program || program->GetClassName() != "BlockNode")
        return false;
    for (const kelHandle<kelInterpreterNode>& statement : static_cast<kelBlockNode*>(program)->GetNodeList())
        if (statement->GetClassName() == className)
            nodes.push_back(statement);
    return true;
}

bool kelScriptInterpreter::GetAllFunctionPrototypes(std::list<kelHandle<kelInterpreterNode>>& nodes)
{
    return GetAllNodes("FunctionDeclarationNode", nodes);
}

bool kelScriptInterpreter::GetAllClassPrototypes(std::list<kelHandle<kelInterpreterNode>>& nodes)
{
    return GetAllNodes("ClassDeclarationNode", nodes);
}

bool kelScriptInterpreter::DumpParser(std::ostream& out)
{
    kelInterpreterNode* program = m_Parser.GetProgramNode();
    if (!program)
        return false;
    return program->Dump(out, "");
}

int kelScriptInterpreter::GetErrorCode() const
{
    if (!m_bLastExecutionResult)
        return 10000;
    if (m_Tokenizer.IsError())
        return m_Tokenizer.GetErrorCode();
    if (m_Parser.IsError())
        return m_Parser.GetErrorCode();
    return 0;
}

void kelScriptInterpreter::ShowErrorPosition()
{
    if (m_Parser.IsError())
        std::cout << std::endl << "ERROR in Parser: code = " << m_Parser.GetErrorCode() << std::endl;
    const int position = m_Tokenizer.GetErrorPos();
    std::cout << std::endl << "ERROR:" << std::endl;
    std::cout << "Error Code: " << m_Tokenizer.GetErrorCode() << std::endl;
    std::cout << "Error Pos.: " << position << std::endl;
    std::cout << "Script until Error:  " << m_Tokenizer.GetConsumedText() << std::endl;
    std::cout << std::endl;
}

void kelScriptInterpreter::SetInterpreterOutputInterface(kelInterpreterOutputInterface* sink)
{
    m_pOutputInterface = sink;
    g_pOutputInterface = sink;
}
