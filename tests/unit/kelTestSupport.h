// Test support shared by the unit tests.
#ifndef TARVO_KELTESTSUPPORT_H
#define TARVO_KELTESTSUPPORT_H

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "kelHandle.h"
#include "kelInterpreterEnvironment.h"
#include "kelInterpreterValue.h"
#include "kelParser.h"
#include "kelToken.h"
#include "runtime/kelRuntimeException.h"
#include "tree/kelInterpreterNode.h"
#include "tree/kelOperatorNode.h"

// Redirects standard output into a string for the lifetime of the object.
class CoutCapture
{
public:
    CoutCapture() : m_pOld(std::cout.rdbuf(m_Buffer.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(m_pOld); }
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;
    std::string Text() const { return m_Buffer.str(); }

private:
    std::ostringstream m_Buffer;
    std::streambuf* m_pOld;
};

// Redirects standard error into a string for the lifetime of the object.
class CerrCapture
{
public:
    CerrCapture() : m_pOld(std::cerr.rdbuf(m_Buffer.rdbuf())) {}
    ~CerrCapture() { std::cerr.rdbuf(m_pOld); }
    CerrCapture(const CerrCapture&) = delete;
    CerrCapture& operator=(const CerrCapture&) = delete;
    std::string Text() const { return m_Buffer.str(); }

private:
    std::ostringstream m_Buffer;
    std::streambuf* m_pOld;
};

// An environment as a script run sees it: the main frame pushed, reports silenced
// unless a test turns them on.
struct TestScript
{
    TestScript()
    {
        env.PushCallStackItem("__main()", false);
        env.SetSilentMode(true);
    }

    // Adds a variable to the main frame and answers its value.
    kelInterpreterValue* Add(const std::string& name, const kelInterpreterValue& value)
    {
        kelHandle<kelInterpreterValue> handle(new kelInterpreterValue(value));
        env.AddNewVariable(name, handle);
        return handle.GetPtr();
    }

    // Runs `tree` in `mode` and answers the run-time error code it raised, 0 for none.
    int ErrorOf(kelInterpreterNode& tree, int mode = EXECUTE_VALUE)
    {
        kelInterpreterValue result;
        try {
            tree.Execute(mode, result, env);
        } catch (const kelRuntimeException&) {
            return env.GetLastErrorCode();
        }
        return 0;
    }

    kelInterpreterEnvironment env;
};

// The codes of the error blocks ("  ErrorNo  = N") printed in `output`, in order.
inline std::vector<int> PrintedErrorCodes(const std::string& output)
{
    std::vector<int> codes;
    std::istringstream lines(output);
    const std::string prefix = "  ErrorNo  = ";
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, prefix.size(), prefix) == 0)
            codes.push_back(std::stoi(line.substr(prefix.size())));
    return codes;
}

// The operator for a text as the parser's factory makes it: empty children, flags
// set afterwards; "+sign" and "-sign" stand for the prefix signs.
inline kelOperatorNode* MakeOperator(const std::string& text)
{
    const bool sign = text == "+sign" || text == "-sign";
    return CreateOperatorNode(kelToken(TOKEN_OPERATOR, sign ? text.substr(0, 1) : text, 0), sign);
}

#endif
