// Test support shared by the unit tests.
#ifndef TARVO_KELTESTSUPPORT_H
#define TARVO_KELTESTSUPPORT_H

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "kelHandle.h"
#include "kelInterpreterEnvironment.h"
#include "kelInterpreterValue.h"
#include "kelParser.h"
#include "kelToken.h"
#include "runtime/kelRuntimeError.h"
#include "runtime/kelRuntimeException.h"
#include "tree/kelInterpreterNode.h"
#include "tree/kelOperatorNodes.h"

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

// A node whose behaviour the test gives, so that trees of any shape can be built
// without the nodes they would hold. Its execution is a callable taking (mode,
// result, env), (result, env) or (env); without one it yields nothing. Its kind
// word is "TestNode"; its trace info, C++ text, dump line, need of a stack item
// and an execution counter are set by the With... calls, which answer the node.
class FakeNode : public kelInterpreterNode
{
public:
    typedef std::function<bool(int, kelInterpreterValue&, kelInterpreterEnvironment&)> Action;

    FakeNode() : FakeNode([](kelInterpreterEnvironment&) { return false; }) {}
    template <class F>
    explicit FakeNode(F action) : kelInterpreterNode("TestNode"), m_Action(Adapt(std::move(action)))
    {
    }

    /// A node that yields a copy of `value` in every mode.
    static FakeNode* Yielding(const kelInterpreterValue& value)
    {
        return new FakeNode([value](kelInterpreterValue& result, kelInterpreterEnvironment&) {
            result = value;
            return true;
        });
    }

    FakeNode* WithInfo(const std::string& info)
    {
        m_strInfo = info;
        return this;
    }
    /// Appends `text` as its C++ text, answering `translatable`.
    FakeNode* WithCpp(const std::string& text, bool translatable = true)
    {
        m_strCpp = text;
        m_bTranslatable = translatable;
        return this;
    }
    /// Dumps as the one line `indent` + `line` instead of the node's base line.
    FakeNode* WithDump(const std::string& line)
    {
        m_strDump = line;
        m_bOwnDump = true;
        return this;
    }
    /// Asks for a call-stack item of the enclosing block, as a declaration does.
    FakeNode* Declaring()
    {
        m_bDeclaring = true;
        return this;
    }
    /// Counts its executions in `*executions`.
    FakeNode* Counting(int* executions)
    {
        m_pnExecutions = executions;
        return this;
    }

    std::string GetInfo() const override { return m_strInfo; }
    bool NeedStackItem() const override { return m_bDeclaring; }
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override
    {
        if (m_pnExecutions)
            ++*m_pnExecutions;
        return m_Action(mode, result, env);
    }
    bool GenerateCppCode(std::string& out) override
    {
        out += m_strCpp;
        return m_bTranslatable;
    }
    bool Dump(std::ostream& out, const std::string& indent) const override
    {
        if (!m_bOwnDump)
            return kelInterpreterNode::Dump(out, indent);
        out << indent << m_strDump << std::endl;
        return true;
    }

private:
    template <class F>
    static Action Adapt(F action)
    {
        typedef kelInterpreterValue V;
        typedef kelInterpreterEnvironment E;
        if constexpr (std::is_invocable_r_v<bool, F&, int, V&, E&>)
            return Action(std::move(action));
        else if constexpr (std::is_invocable_r_v<bool, F&, V&, E&>)
            return [action](int, V& result, E& env) mutable { return action(result, env); };
        else
            return [action](int, V&, E& env) mutable { return action(env); };
    }

    Action m_Action;
    std::string m_strInfo = "?";
    std::string m_strCpp;
    bool m_bTranslatable = false;
    std::string m_strDump;
    bool m_bOwnDump = false;
    bool m_bDeclaring = false;
    int* m_pnExecutions = nullptr;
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

// Expects `node` to refuse the l-value modes as a statement does, in an
// environment of its own: mode 2 answers false without an error, mode 1 raises
// 5022, and the call stack is left as it was.
inline void ExpectRefusesLValueModes(kelInterpreterNode& node)
{
    kelInterpreterEnvironment quiet;
    quiet.SetSilentMode(true);
    kelInterpreterValue result;
    EXPECT_FALSE(node.Execute(EXECUTE_LVALUE_IF_POSSIBLE, result, quiet));
    EXPECT_EQ(quiet.GetLastErrorCode(), 0);
    EXPECT_EQ(quiet.GetCallStackSize(), 0);

    EXPECT_THROW(node.Execute(EXECUTE_LVALUE, result, quiet), kelRuntimeException);
    EXPECT_EQ(quiet.GetLastErrorCode(), RTE_CONST_NO_LVALUE);
    EXPECT_EQ(quiet.GetLastErrorMsg(), kelRuntimeErrors::ConstNoLValue());
}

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
