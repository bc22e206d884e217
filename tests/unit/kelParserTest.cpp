// Unit tests of the parser's core and of statement parsing: the block reader and the
// statement dispatcher, the keyword statements and their error codes, the printed
// error block, text and replay mode, and hostile input (deep nesting, random bytes).
#include <gtest/gtest.h>

#include "kelParserFixture.h"

#include <cstddef>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kelHandle.h"
#include "kelInterpreterEnvironment.h"
#include "kelInterpreterValue.h"
#include "kelParser.h"
#include "kelToken.h"
#include "kelTokenizer.h"
#include "tree/kelInterpreterNode.h"

namespace {

struct ParseCase
{
    const char* text;
    bool ok;
    std::vector<int> codes;
};

// A failed parse always leaves a code behind, a successful one none.
void ExpectOutcome(const ParseCase& c, bool ok, const kelParser& parser, const std::vector<int>& printed)
{
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(printed, c.codes);
    EXPECT_EQ(parser.IsError(), !c.codes.empty());
    EXPECT_EQ(parser.GetErrorCode(), c.codes.empty() ? 0 : c.codes.back());
}

// --- blocks and the dispatcher -----------------------------------------------

using kelParserBlockTest = kelParserFixture;

TEST_F(kelParserBlockTest, BlockShapesAndTheirCodes)
{
    const ParseCase cases[] = {
        {"{}", true, {}},
        {"{ ; }", true, {}},
        {"{ { ; } ; }", true, {}},
        {"{ } trailing $ text is never read", true, {}},
        {"", false, {PARSE_BLOCK}},
        {"x { }", false, {PARSE_BLOCK}},
        {"{ ;", false, {PARSE_BLOCK}},
        {"{ { ; }", false, {PARSE_BLOCK}},
        {"{ ) }", false, {PARSE_BLOCK}},
        {"{ ] }", false, {PARSE_BLOCK}},
        {"{ case 1: x; }", false, {PARSE_BLOCK}},
        {"{ default: x; }", false, {PARSE_BLOCK}},
        {"{ x = \"open }", false, {PARSE_BLOCK}},
        {"{ while (a) { x;", false, {PARSE_BLOCK, PARSE_WHILE}},
    };
    for (const ParseCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        const bool ok = Parse(c.text);
        ExpectOutcome(c, ok, *m_pParser, PrintedCodes());
    }
}

TEST_F(kelParserBlockTest, DumpShowsNestedBlocksAndEmptyStatements)
{
    ASSERT_TRUE(Parse("{}"));
    EXPECT_EQ(DumpProgram(), "Node=BlockNode\nBlock done.\n");

    ASSERT_TRUE(Parse("{ { ; } ; }"));
    EXPECT_EQ(DumpProgram(), "Node=BlockNode\n"
                             "  Node=BlockNode\n"
                             "    Node=EmptyNode\n"
                             "  Block done.\n"
                             "  Node=EmptyNode\n"
                             "Block done.\n");

    // Comments and line ends never reach the dispatcher.
    ASSERT_TRUE(Parse("{\n // note\n ; /* more */\r\n}"));
    EXPECT_EQ(DumpProgram(), "Node=BlockNode\n  Node=EmptyNode\nBlock done.\n");
}

TEST_F(kelParserBlockTest, ErrorBlockTextAndPosition)
{
    EXPECT_FALSE(Parse("{ ) }"));
    EXPECT_EQ(m_strOutput, "Parser-Error occured !!!\n  ErrorNo  = 2007\n  ErrorPos = 3\n");

    EXPECT_FALSE(Parse(""));
    EXPECT_EQ(m_strOutput, "Parser-Error occured !!!\n  ErrorNo  = 2007\n  ErrorPos = 0\n");
}

TEST_F(kelParserBlockTest, ReplayedTokensReportTheirPositionInTheirText)
{
    EXPECT_TRUE(ParseReplayed("{ ; { } }"));
    EXPECT_EQ(m_strOutput, "");
    EXPECT_EQ(DumpProgram(), "Node=BlockNode\n  Node=EmptyNode\n  Node=BlockNode\n  Block done.\nBlock done.\n");

    // Replayed tokens carry their offsets, so the error blocks read as in text mode.
    EXPECT_FALSE(ParseReplayed("{ do x = 1; while (c); }"));
    EXPECT_EQ(PrintedCodes(), (std::vector<int>{PARSE_BLOCK, PARSE_DO}));
    EXPECT_EQ(m_strOutput, "Parser-Error occured !!!\n  ErrorNo  = 2007\n  ErrorPos = 6\n"
                           "Parser-Error occured !!!\n  ErrorNo  = 2002\n  ErrorPos = 6\n");
    const std::string replayed = m_strOutput;
    EXPECT_FALSE(Parse("{ do x = 1; while (c); }"));
    EXPECT_EQ(m_strOutput, replayed);

    // Tokens without an offset cannot be located.
    for (kelToken& token : m_ReplayTokens)
        token.SetOffset(-1);
    m_Tokenizer.SetParsedTokens(&m_ReplayTokens);
    EXPECT_FALSE(RunParse());
    m_Tokenizer.SetParsedTokens(nullptr);
    EXPECT_EQ(m_strOutput, "Parser-Error occured !!!\n  ErrorNo  = 2007\n  ErrorPos = 0\n"
                           "Parser-Error occured !!!\n  ErrorNo  = 2002\n  ErrorPos = 0\n");
}

TEST_F(kelParserBlockTest, FailedParseKeepsProgramAndNextParseStartsClean)
{
    ASSERT_TRUE(Parse("{ ; }"));
    const std::string before = DumpProgram();

    EXPECT_FALSE(Parse("{ ) }"));
    EXPECT_TRUE(m_pParser->IsError());
    EXPECT_EQ(DumpProgram(), before);

    EXPECT_TRUE(Parse("{ }"));
    EXPECT_FALSE(m_pParser->IsError());
    EXPECT_EQ(m_pParser->GetErrorCode(), 0);
    EXPECT_EQ(DumpProgram(), "Node=BlockNode\nBlock done.\n");
}

// A statement that fails after it consumed tokens must not vanish from its block
// while the parse succeeds; in text and in replay mode alike.
TEST_F(kelParserBlockTest, StatementFailingBeforeCloseFailsTheParse)
{
    const ParseCase cases[] = {
        {"{ break }", false, {PARSE_JUMP_WITHOUT_TERMINATOR}},
        {"{ x + 41 }", false, {PARSE_BLOCK}},
        {"{ x = 1; y }", false, {PARSE_BLOCK}},
        {"{ { x } }", false, {PARSE_BLOCK}},
        {"{ else }", false, {PARSE_KEYWORD_CANNOT_START_STATEMENT}},
        {"{ switch (a) { case 1: x + 41 } }", false, {PARSE_BLOCK}},
        {"{ switch (a) { case 1; } }", false, {PARSE_COLON_MISSING}},
    };
    for (const ParseCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        bool ok = Parse(c.text);
        ExpectOutcome(c, ok, *m_pParser, PrintedCodes());
        EXPECT_EQ(m_pParser->GetProgramNode(), nullptr);
        ok = ParseReplayed(c.text);
        ExpectOutcome(c, ok, *m_pParser, PrintedCodes());
        EXPECT_EQ(m_pParser->GetProgramNode(), nullptr);
    }
}

// --- keyword statements --------------------------------------------------------

using kelParserStatementTest = kelParserFixture;

TEST_F(kelParserStatementTest, KeywordStatementsAndTheirCodes)
{
    const ParseCase cases[] = {
        // jumps
        {"{ return; }", true, {}},
        {"{ return x; }", true, {}},
        {"{ return", false, {PARSE_RETURN_AT_END_OF_INPUT}},
        {"{ return x }", false, {PARSE_KEYWORD_CANNOT_START_STATEMENT}},
        {"{ break; continue; }", true, {}},
        {"{ break x; }", false, {PARSE_JUMP_WITHOUT_TERMINATOR}},
        {"{ continue }", false, {PARSE_JUMP_WITHOUT_TERMINATOR}},
        {"{ goto x; }", false, {PARSE_KEYWORD_CANNOT_START_STATEMENT}},
        {"{ operator; }", false, {PARSE_KEYWORD_CANNOT_START_STATEMENT}},
        {"{ private: }", false, {PARSE_KEYWORD_CANNOT_START_STATEMENT}},
        {"{ unsigned (x); }", false, {PARSE_KEYWORD_CANNOT_START_STATEMENT}},
        // declarations and expressions that begin with a keyword
        {"{ int x; const int c = 1; this; }", true, {}},
        {"{ static int x; extern int y; extern \"C\" int f(); }", true, {}},
        // if
        {"{ if (a) x; }", true, {}},
        {"{ if (a) x; else y; }", true, {}},
        {"{ if (a;) x; }", true, {}},
        {"{ if a) x; }", false, {PARSE_IF}},
        {"{ if (a x; }", false, {PARSE_IF}},
        {"{ if (a) }", false, {PARSE_IF}},
        {"{ if (a) x; else }", false, {PARSE_IF}},
        // while
        {"{ while (a) x; }", true, {}},
        {"{ while a) x; }", false, {PARSE_WHILE}},
        {"{ while (a;) x; }", false, {PARSE_WHILE}},
        {"{ while (a) }", false, {PARSE_WHILE}},
        // do
        {"{ do { x; } while (a); }", true, {}},
        {"{ do x = 1; while (c); }", false, {PARSE_BLOCK, PARSE_DO}},
        {"{ do { } (a); }", false, {PARSE_DO}},
        {"{ do { } while a); }", false, {PARSE_DO}},
        {"{ do { } while (a;); }", false, {PARSE_DO}},
        {"{ do { } while (a) }", false, {PARSE_DO}},
        // for
        {"{ for (i = 0; i < 3; i = i + 1) x; }", true, {}},
        {"{ for i = 0; i < 3; i) x; }", false, {PARSE_FOR}},
        {"{ for (; i < 3; i) x; }", false, {PARSE_NO_OPERAND, PARSE_FOR}},
        {"{ for (int i = 0; i < 3; i) x; }", false, {PARSE_NO_OPERAND, PARSE_FOR}},
        {"{ for (a; b; c }", false, {PARSE_FOR}},
        {"{ for (a; b; c) }", false, {PARSE_FOR}},
        // switch
        {"{ switch (a) { } }", true, {}},
        {"{ switch (a) { case 1: x; break; case 2: default: y; } }", true, {}},
        {"{ switch (a) { default: x; default: y; } }", false, {PARSE_SECOND_DEFAULT}},
        {"{ switch (a) { x; case 1: y; } }", false, {PARSE_SWITCH}},
        {"{ switch (a;) { } }", false, {PARSE_SWITCH}},
        {"{ switch a { } }", false, {PARSE_SWITCH}},
        {"{ switch (a) x; }", false, {PARSE_SWITCH}},
        {"{ switch (a) { case 1: x; }", false, {PARSE_BLOCK}},
        {"{ switch (a) { default x; } }", false, {PARSE_COLON_MISSING, PARSE_SWITCH}},
        {"{ switch (a) { case 1 x } }", false, {PARSE_CASE_EXPRESSION, PARSE_SWITCH}},
        {"{ switch (a) { case 1: x; ", false, {PARSE_SWITCH}},
    };
    for (const ParseCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        const bool ok = Parse(c.text);
        ExpectOutcome(c, ok, *m_pParser, PrintedCodes());
    }
}

TEST_F(kelParserStatementTest, DumpShowsStatementNodes)
{
    ASSERT_TRUE(Parse("{ return; break; continue; while (a) b; }"));
    EXPECT_EQ(DumpProgram(), "Node=BlockNode\n"
                             "  Node=ReturnNode\n"
                             "  Node=BreakNode\n"
                             "  Node=ContinueNode\n"
                             "  Node=WhileNode\n"
                             "    Node=VariableNode a\n"
                             "    Node=VariableNode b\n"
                             "Block done.\n");

    ASSERT_TRUE(Parse("{ if (a) x; do { } while (a); for (a; b; c) d; switch (a) { } }"));
    EXPECT_EQ(DumpProgram(), "Node=BlockNode\n"
                             "  Node=IfNode\n"
                             "  Node=DoNode\n"
                             "  Node=ForNode\n"
                             "  Node=SwitchNode\n"
                             "    Node=VariableNode a\n"
                             "Block done.\n");
}

// The parsed trees are run against variables of a fresh environment, which shows
// their shape where dumps do not: else binding, labels and loop parts.
class kelParserExecutionTest : public kelParserFixture
{
protected:
    int RunAndRead(const std::string& text, const std::vector<std::pair<std::string, int>>& variables,
                   const std::string& resultName)
    {
        if (!Parse(text))
        {
            ADD_FAILURE() << "parse failed: " << m_strOutput;
            return -1;
        }
        kelInterpreterEnvironment env;
        env.PushCallStackItem("__main()", false);
        for (const auto& variable : variables)
            env.AddNewVariable(variable.first, kelHandle<kelInterpreterValue>(new kelInterpreterValue(variable.second)));
        kelInterpreterValue result;
        m_pParser->GetProgramNode()->Execute(EXECUTE_VALUE, result, env);
        return static_cast<int>(env.FindValueForVariable(resultName)->GetInt());
    }
};

TEST_F(kelParserExecutionTest, ElseBelongsToTheNearestIf)
{
    const std::string text = "{ if (a) if (b) x = 1; else x = 2; }";
    const struct
    {
        int a;
        int b;
        int x;
    } cases[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 2}, {1, 1, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "a=" << c.a << " b=" << c.b);
        EXPECT_EQ(RunAndRead(text, {{"a", c.a}, {"b", c.b}, {"x", 0}}, "x"), c.x);
    }
}

TEST_F(kelParserExecutionTest, SwitchLabelsKeepTheirStatements)
{
    const std::string text =
        "{ switch (a) { case 1: x = 10; case 2: x = x + 1; break; case 3: case 4: x = 40; break; default: x = 99; } }";
    const struct
    {
        int a;
        int x;
    } cases[] = {{1, 11}, {2, 1}, {3, 40}, {4, 40}, {5, 99}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "a=" << c.a);
        EXPECT_EQ(RunAndRead(text, {{"a", c.a}, {"x", 0}}, "x"), c.x);
    }
}

TEST_F(kelParserExecutionTest, LoopsRunTheirParts)
{
    EXPECT_EQ(RunAndRead("{ while (a) { a = a - 1; x = x + 1; } }", {{"a", 3}, {"x", 0}}, "x"), 3);
    EXPECT_EQ(RunAndRead("{ do { x = x + 1; } while (x < 5); }", {{"x", 0}}, "x"), 5);
    EXPECT_EQ(RunAndRead("{ for (i = 0; i < 3; i = i + 1) x = x + 2; }", {{"i", 0}, {"x", 0}}, "x"), 6);
    EXPECT_EQ(RunAndRead("{ for (i = 0; i < 9; i = i + 1) { if (i == 4) break; x = i; } }", {{"i", 0}, {"x", 0}}, "x"),
              3);
}

// --- hostile input -------------------------------------------------------------

using kelParserHostileInputTest = kelParserFixture;

TEST_F(kelParserHostileInputTest, DeepNestingFailsWithAParserError)
{
    const std::size_t depth = 100000;
    EXPECT_FALSE(Parse(std::string(depth, '{') + std::string(depth, '}')));
    EXPECT_EQ(PrintedCodes(), std::vector<int>{PARSE_BLOCK});
    EXPECT_EQ(m_pParser->GetProgramNode(), nullptr);

    EXPECT_FALSE(Parse("{ x = " + std::string(depth, '(') + "1" + std::string(depth, ')') + "; }"));
    EXPECT_TRUE(m_pParser->IsError());
    EXPECT_EQ(m_pParser->GetErrorCode(), PARSE_PARENTHESISED_EXPRESSION);

    std::string ifs = "{ ";
    for (std::size_t i = 0; i < depth; ++i)
        ifs += "if (a) ";
    EXPECT_FALSE(Parse(ifs + "x; }"));
    EXPECT_TRUE(m_pParser->IsError());
    EXPECT_EQ(m_pParser->GetErrorCode(), PARSE_IF);

    // The parser is usable again afterwards.
    EXPECT_TRUE(Parse("{ { ; } }"));
}

TEST_F(kelParserHostileInputTest, NestingWithinTheLimitParses)
{
    const std::size_t depth = 150;
    EXPECT_TRUE(Parse(std::string(depth, '{') + std::string(depth, '}')));
    std::string ifs = "{ ";
    for (std::size_t i = 0; i < depth; ++i)
        ifs += "if (a) ";
    EXPECT_TRUE(Parse(ifs + "; }"));
}

TEST_F(kelParserHostileInputTest, RandomBytesNeverSucceedSilently)
{
    std::mt19937 random(20240611u);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 40; ++round)
    {
        std::string text(round % 2 == 0 ? "{" : "");
        for (int i = 0; i < 2000; ++i)
            text += static_cast<char>(byte(random));
        SCOPED_TRACE(round);
        const bool ok = Parse(text);
        EXPECT_EQ(ok, !m_pParser->IsError());
        EXPECT_TRUE(!ok || m_pParser->GetProgramNode() != nullptr);
    }
}

} // namespace
