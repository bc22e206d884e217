// The fixture the parser tests share: an environment, a tokenizer with the language's
// token set and a parser over it, with readers of what a parse printed and built.
#ifndef TARVO_KELPARSERFIXTURE_H
#define TARVO_KELPARSERFIXTURE_H

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kelTestSupport.h"

#include "kelInterpreterEnvironment.h"
#include "kelInterpreterValue.h"
#include "kelParser.h"
#include "kelToken.h"
#include "kelTokenizer.h"
#include "runtime/kelRuntimeException.h"
#include "syntax/kelSyntaxErrors.h"
#include "tree/kelInterpreterNode.h"
#include "tree/kelStatementNodes.h"

// The environment is declared first so that it outlives every parsed tree, whose class
// and function declarations take themselves out of its tables when they are freed.
class kelParserFixture : public ::testing::Test
{
protected:
    kelParserFixture()
    {
        FillTokenContainer(m_Tokenizer);
        m_Tokenizer.SortTokenContainer();
        NewParser();
    }

    // A parser never forgets its typedefs, so independent cases may want a new one.
    void NewParser() { m_pParser.reset(new kelParser(&m_Tokenizer)); }

    // Parses `text` as a program: what the parse prints is captured, and the nodes the
    // new tree holds are counted.
    bool Parse(const std::string& text)
    {
        m_Tokenizer.SetText(text);
        return RunParse();
    }

    // Parses the tokens of `text` replayed instead of scanned; they stay in
    // m_ReplayTokens.
    bool ParseReplayed(const std::string& text)
    {
        m_Tokenizer.SetText(text);
        m_ReplayTokens.clear();
        kelToken token;
        while (m_Tokenizer.GetNextToken(token))
            m_ReplayTokens.push_back(token);
        m_Tokenizer.SetParsedTokens(&m_ReplayTokens);
        const bool ok = RunParse();
        m_Tokenizer.SetParsedTokens(nullptr);
        return ok;
    }

    // Parses what the tokenizer holds.
    bool RunParse()
    {
        const long before = kelInterpreterNode::GetCountRef();
        CoutCapture capture;
        const bool ok = m_pParser->Parse();
        m_strOutput = capture.Text();
        m_nNewNodes = kelInterpreterNode::GetCountRef() - before;
        return ok;
    }

    // The codes of the printed error blocks, in order.
    std::vector<int> PrintedCodes() const { return PrintedErrorCodes(m_strOutput); }

    // The statement at `index` of the parsed program block, or null.
    kelInterpreterNode* Statement(std::size_t index) const
    {
        auto* block = dynamic_cast<kelBlockNode*>(m_pParser->GetProgramNode());
        if (block == nullptr || index >= block->GetNodeList().size())
            return nullptr;
        return std::next(block->GetNodeList().begin(), static_cast<long>(index))->GetPtr();
    }

    // The node kinds of the program block's statements.
    std::vector<std::string> StatementKinds() const
    {
        std::vector<std::string> kinds;
        if (auto* block = dynamic_cast<kelBlockNode*>(m_pParser->GetProgramNode()))
            for (const kelHandle<kelInterpreterNode>& statement : block->GetNodeList())
                kinds.push_back(statement->GetClassName());
        return kinds;
    }

    static std::string DumpOf(const kelInterpreterNode* node)
    {
        std::ostringstream out;
        if (node != nullptr)
            node->Dump(out, "");
        return out.str();
    }

    std::string DumpProgram() const { return DumpOf(m_pParser->GetProgramNode()); }

    // Runs the parsed program in m_Env in a new "__main()" frame, its output captured;
    // false with the error's code and text in `error` when it throws.
    bool Execute(kelInterpreterValue& result, std::string& error)
    {
        m_Env.PushCallStackItem("__main()", false);
        CoutCapture capture;
        try {
            return m_pParser->GetProgramNode()->Execute(EXECUTE_VALUE, result, m_Env);
        } catch (const kelRuntimeException& e) {
            error = "error " + std::to_string(m_Env.GetLastErrorCode()) + ": " + e.GetInfoString();
            return false;
        }
    }

    kelInterpreterEnvironment m_Env;
    kelTokenizer m_Tokenizer;
    std::unique_ptr<kelParser> m_pParser;
    std::vector<kelToken> m_ReplayTokens;
    std::string m_strOutput;
    long m_nNewNodes = 0;
};

#endif
