// Syntax: the parser's core (entry points, error reporting, token helpers, the
// statement dispatcher and the block reader) and the readers of the statements that
// begin with a keyword.
#include "kelParser.h"

#include <cstddef>
#include <iostream>
#include <memory>
#include <string>

#include "syntax/kelParserNesting.h"
#include "syntax/kelSyntaxErrors.h"
#include "tree/kelControlNodes.h"
#include "tree/kelJumpNodes.h"
#include "tree/kelStatementNodes.h"

kelParser::kelParser(kelTokenizer* const tokenizer)
    : m_pTokenizer(tokenizer), m_pProgramNode(nullptr), m_bError(false), m_nErrorCode(0), m_nNestingDepth(0),
      m_bQuiet(false)
{
}

kelParser::~kelParser()
{
    // The tree goes before the registries, which only point into it.
    SetProgramNode(nullptr);
}

// program := block
bool kelParser::Parse()
{
    Init();
    m_pTokenizer->InitProcessing();
    kelInterpreterNode* block = nullptr;
    // A parse that recorded any error fails, even when the block itself was closed:
    // a statement that failed directly in front of a "}" is missing from the block.
    if (ParseBlock(block, true) && !m_bError)
    {
        SetProgramNode(block);
        return true;
    }
    delete block;
    // The classes of the failed parse are gone with its nodes.
    ClearUserTypes();
    return false;
}

// prototype := declaration
bool kelParser::ParseFunction()
{
    Init();
    m_pTokenizer->InitProcessing();
    kelInterpreterNode* declaration = nullptr;
    if (!ParseVarDeclarationOrFunction(declaration, false, false, nullptr, false))
    {
        ClearUserTypes();
        return false;
    }
    if (m_bError)
    {
        delete declaration;
        ClearUserTypes();
        return false;
    }
    SetProgramNode(declaration);
    return true;
}

void kelParser::Init()
{
    m_bError = false;
    m_nErrorCode = 0;
    m_nNestingDepth = 0;
    // The registered classes belong to the earlier tree, which the new parse replaces
    // (and deletes when it succeeds); the typedef registry holds no pointers and stays.
    ClearUserTypes();
}

void kelParser::SetError(int code)
{
    m_bError = true;
    m_nErrorCode = code;
    HandleError();
}

bool kelParser::Fail(int code)
{
    SetError(code);
    return false;
}

bool kelParser::FailFirst(int code)
{
    if (!m_bError)
        SetError(code);
    return false;
}

bool kelParser::Expect(const std::string& text, int code)
{
    return ParseForStringToken(text) || Fail(code);
}

bool kelParser::ExpectIdentifier(std::string& name, int code)
{
    kelToken token;
    if (!PeekRealToken(token) || !token.IsIdentifier())
        return Fail(code);
    name = token.GetString();
    return ReadToken();
}

bool kelParser::Expect(bool (kelToken::*test)() const, int code)
{
    kelToken token;
    if (!PeekRealToken(token) || !(token.*test)())
        return Fail(code);
    return ReadToken();
}

void kelParser::HandleError()
{
    if (m_bQuiet)
        return;
    std::cout << "Parser-Error occured !!!" << std::endl;
    std::cout << "  ErrorNo  = " << m_nErrorCode << std::endl;
    std::cout << "  ErrorPos = " << m_pTokenizer->GetErrorPos() << std::endl;
}

void kelParser::SetProgramNode(kelInterpreterNode* node)
{
    delete m_pProgramNode;
    m_pProgramNode = node;
}

bool kelParser::PeekRealToken(kelToken& token)
{
    return m_pTokenizer->PeekRealToken(token, true);
}

bool kelParser::ReadToken()
{
    // Consumes the next real token: after a PeekRealToken that is the token peeked,
    // and without one no whitespace or comment is taken in its place.
    kelToken consumed;
    return m_pTokenizer->GetRealToken(consumed, true);
}

bool kelParser::ParseForStringToken(const std::string& text)
{
    kelToken token;
    if (!PeekRealToken(token) || token.GetString() != text)
        return false;
    return ReadToken();
}

bool kelParser::IsOperatorText(const kelToken& token, const char* text)
{
    return token.IsOperator() && token.GetString() == text;
}

// statement := keyword-statement | declaration | expression ";" | block | ";"
bool kelParser::ParseStatement(kelInterpreterNode*& out, const std::string* className)
{
    out = nullptr;
    // After a recorded error the parse can no longer succeed; beginning no further
    // statement lets it unwind at once and keeps later statements from looking up
    // classes whose nodes a failed construct has already freed.
    if (m_pTokenizer->IsError() || m_bError)
        return false;

    const kelNestingScope nesting(m_nNestingDepth, m_nMaxNestingDepth);
    if (nesting.TooDeep())
        return Fail(PARSE_BLOCK);

    kelToken token;
    if (!PeekRealToken(token))
        return false;

    bool parsed = false;
    const bool scopeModifier = IsVariableScopeModifier(token);
    if (token.IsKeyword() && !scopeModifier)
    {
        parsed = ParseKeyword(token, out, className);
    }
    else if (IsUserType(token.GetString()) || IsTemplateType(token.GetString()) ||
             IsTypedefType(token.GetString()) || scopeModifier ||
             (className != nullptr && token.GetString() == *className) ||
             (className != nullptr && IsOperatorText(token, "~")))
    {
        if (scopeModifier)
        {
            const bool isExtern = token.IsKeyword(TOKEN_ID_EXTERN);
            ReadToken();
            if (!PeekRealToken(token))
                token = kelToken();
            if (isExtern && token.IsString() && token.GetString() == "C")
            {
                ReadToken();
                if (!PeekRealToken(token))
                    token = kelToken();
            }
        }
        bool isDestructor = false;
        if (className != nullptr && IsOperatorText(token, "~"))
        {
            ReadToken();
            isDestructor = true;
        }
        parsed = ParseVarDeclarationOrFunction(out, false, false, className, isDestructor);
    }
    else if (token.IsIdentifier() || token.IsConstant() || token.IsOperator())
    {
        parsed = ParseExpression(out, false, false, false);
    }
    else if (token.IsSpecialChar())
    {
        if (token.GetString() == "{")
        {
            parsed = ParseBlock(out, true);
        }
        else if (token.GetString() == ";")
        {
            ReadToken();
            out = new kelEmptyNode();
            return true;
        }
        else if (token.GetString() == "(")
        {
            parsed = ParseExpression(out, false, false, false);
        }
        else
        {
            // "}", ")", "]", ":" and the preprocessor characters begin no statement;
            // "}" is how a block, a class body and a case label find their end.
            return false;
        }
    }

    if (!parsed)
    {
        out = nullptr;
        return false;
    }
    if (m_pTokenizer->IsError())
    {
        delete out;
        out = nullptr;
        return false;
    }
    return true;
}

// block := "{" { statement } "}" | ";" (the ";" only where braces are optional)
bool kelParser::ParseBlock(kelInterpreterNode*& out, bool bracesRequired)
{
    out = nullptr;
    if (!ParseForStringToken("{"))
    {
        if (!bracesRequired && ParseForStringToken(";"))
            return true;
        return FailFirst(PARSE_BLOCK);
    }

    kelBlockNode::NodeList statements;
    if (!ParseStatementList(statements))
        return false;
    if (!ParseForStringToken("}"))
        return FailFirst(PARSE_BLOCK);
    out = new kelBlockNode(statements);
    return true;
}

// The statement loop of blocks and case labels. A statement that fails without
// consuming a token marks the normal end of the list (a "}", `case`, `default` or
// anything else the caller then checks for); one that fails after consuming tokens,
// or one that succeeds without consuming any, leaves the list unfinished and fails it.
bool kelParser::ParseStatementList(std::list<kelHandle<kelInterpreterNode>>& statements)
{
    for (;;)
    {
        // The look-ahead is taken first, so that the position compared below counts
        // only what the statement consumes, not the whitespace in front of it.
        kelToken next;
        PeekRealToken(next);
        const std::size_t before = m_pTokenizer->GetReadPosition();
        kelInterpreterNode* statement = nullptr;
        const bool parsed = ParseStatement(statement, nullptr);
        const bool consumed = m_pTokenizer->GetReadPosition() != before;
        if (parsed && consumed)
        {
            statements.push_back(kelHandle<kelInterpreterNode>(statement));
            continue;
        }
        if (parsed)
            delete statement;
        else if (!consumed)
            return true;
        return FailFirst(PARSE_BLOCK);
    }
}

// keyword-statement := typedef | while | do | for | if | switch | return | break ";"
//                    | continue ";" | class | struct | const declaration
//                    | virtual declaration | this expression | template | type declaration
bool kelParser::ParseKeyword(const kelToken& token, kelInterpreterNode*& out, const std::string* className)
{
    out = nullptr;
    switch (token.IsKeyword() ? token.GetId() : -1)
    {
    case TOKEN_ID_TYPEDEF:
        return ParseTypedef(out);
    case TOKEN_ID_WHILE:
        return ParseWhile(out);
    case TOKEN_ID_DO:
        return ParseDo(out);
    case TOKEN_ID_FOR:
        return ParseFor(out);
    case TOKEN_ID_IF:
        return ParseIf(out);
    case TOKEN_ID_SWITCH:
        return ParseSwitch(out);
    case TOKEN_ID_RETURN:
    {
        // return := "return" [ expression ] ";"
        ReadToken();
        kelToken next;
        if (!PeekRealToken(next))
            return Fail(PARSE_RETURN_AT_END_OF_INPUT);
        if (next.IsStatementTerminator())
        {
            ReadToken();
            out = new kelReturnNode(nullptr);
            return true;
        }
        kelInterpreterNode* expression = nullptr;
        if (!ParseExpression(expression, false, false, false))
            return Fail(PARSE_KEYWORD_CANNOT_START_STATEMENT);
        out = new kelReturnNode(expression);
        return true;
    }
    case TOKEN_ID_BREAK:
    case TOKEN_ID_CONTINUE:
        ReadToken();
        if (!Expect(";", PARSE_JUMP_WITHOUT_TERMINATOR))
            return false;
        if (token.GetId() == TOKEN_ID_BREAK)
            out = new kelBreakNode();
        else
            out = new kelContinueNode();
        return true;
    case TOKEN_ID_CLASS:
    case TOKEN_ID_STRUCT:
    {
        ReadToken();
        std::string declaredName;
        return ParseClass(token.GetId() == TOKEN_ID_STRUCT, out, declaredName);
    }
    case TOKEN_ID_CONST:
        ReadToken();
        return ParseVarDeclarationOrFunction(out, true, false, nullptr, false);
    case TOKEN_ID_VIRTUAL:
    {
        ReadToken();
        kelToken next;
        bool isDestructor = false;
        if (PeekRealToken(next) && IsOperatorText(next, "~"))
        {
            ReadToken();
            isDestructor = true;
        }
        return ParseVarDeclarationOrFunction(out, false, true, className, isDestructor);
    }
    case TOKEN_ID_THIS:
        return ParseExpression(out, false, false, false);
    case TOKEN_ID_TEMPLATE:
        return ParseTemplate(out);
    case TOKEN_ID_CASE:
    case TOKEN_ID_DEFAULT:
        // The silent end of the statements of a case label.
        return false;
    default:
        break;
    }
    if (token.IsKeyword() && IsTokenValidType(token))
        return ParseVarDeclarationOrFunction(out, false, false, nullptr, false);
    return Fail(PARSE_KEYWORD_CANNOT_START_STATEMENT);
}

// The head of if, while, for, switch and the tail of do: "(" expression, the ")" left
// to the caller.
bool kelParser::ParseOpeningExpression(std::unique_ptr<kelInterpreterNode>& out, bool keepTerminator)
{
    return ParseForStringToken("(") && ParseOwnedExpression(out, keepTerminator);
}

// The body of if, while and for: ")" statement.
bool kelParser::ParseClosingStatement(std::unique_ptr<kelInterpreterNode>& out)
{
    kelInterpreterNode* statement = nullptr;
    if (!ParseForStringToken(")") || !ParseStatement(statement, nullptr))
        return false;
    out.reset(statement);
    return true;
}

bool kelParser::ParseOwnedExpression(std::unique_ptr<kelInterpreterNode>& out, bool keepTerminator)
{
    kelInterpreterNode* expression = nullptr;
    if (!ParseExpression(expression, false, keepTerminator, false))
        return false;
    out.reset(expression);
    return true;
}

// if := "if" "(" expression ")" statement [ "else" statement ]
bool kelParser::ParseIf(kelInterpreterNode*& out)
{
    out = nullptr;
    ReadToken();
    std::unique_ptr<kelInterpreterNode> condition;
    std::unique_ptr<kelInterpreterNode> thenBranch;
    if (!ParseOpeningExpression(condition, false) || !ParseClosingStatement(thenBranch))
        return Fail(PARSE_IF);
    kelInterpreterNode* elseBranch = nullptr;
    kelToken next;
    if (PeekRealToken(next) && next.IsKeyword(TOKEN_ID_ELSE))
    {
        ReadToken();
        if (!ParseStatement(elseBranch, nullptr))
            return Fail(PARSE_IF);
    }
    out = new kelIfNode(condition.release(), thenBranch.release(), elseBranch);
    return true;
}

// while := "while" "(" expression ")" statement
bool kelParser::ParseWhile(kelInterpreterNode*& out)
{
    out = nullptr;
    ReadToken();
    std::unique_ptr<kelInterpreterNode> condition;
    std::unique_ptr<kelInterpreterNode> body;
    if (!ParseOpeningExpression(condition, true) || !ParseClosingStatement(body))
        return Fail(PARSE_WHILE);
    out = new kelWhileNode(condition.release(), body.release());
    return true;
}

// do := "do" block "while" "(" expression ")" ";"
bool kelParser::ParseDo(kelInterpreterNode*& out)
{
    out = nullptr;
    ReadToken();
    kelInterpreterNode* body = nullptr;
    if (!ParseBlock(body, true))
        return Fail(PARSE_DO);
    std::unique_ptr<kelInterpreterNode> bodyOwner(body);
    kelToken next;
    std::unique_ptr<kelInterpreterNode> condition;
    if (!PeekRealToken(next) || !next.IsKeyword(TOKEN_ID_WHILE) || !ReadToken() ||
        !ParseOpeningExpression(condition, true) || !ParseForStringToken(")") ||
        !ParseForStringToken(";"))
        return Fail(PARSE_DO);
    out = new kelDoNode(condition.release(), bodyOwner.release());
    return true;
}

// for := "for" "(" expression ";" expression ";" expression ")" statement
bool kelParser::ParseFor(kelInterpreterNode*& out)
{
    out = nullptr;
    ReadToken();
    std::unique_ptr<kelInterpreterNode> init;
    std::unique_ptr<kelInterpreterNode> condition;
    std::unique_ptr<kelInterpreterNode> step;
    std::unique_ptr<kelInterpreterNode> body;
    if (!ParseOpeningExpression(init, false) || !ParseOwnedExpression(condition, false) ||
        !ParseOwnedExpression(step, true) || !ParseClosingStatement(body))
        return Fail(PARSE_FOR);
    out = new kelForNode(init.release(), condition.release(), step.release(), body.release());
    return true;
}

// switch := "switch" "(" expression ")" "{" { label } "}"
bool kelParser::ParseSwitch(kelInterpreterNode*& out)
{
    out = nullptr;
    ReadToken();
    std::unique_ptr<kelInterpreterNode> expression;
    if (!ParseOpeningExpression(expression, true) || !ParseForStringToken(")") ||
        !ParseForStringToken("{"))
        return Fail(PARSE_SWITCH);

    kelSwitchNode::NodeList labels;
    bool haveDefault = false;
    kelInterpreterNode* label = nullptr;
    bool isDefault = false;
    while (ParseCaseOrDefaultForSwitch(label, isDefault))
    {
        kelHandle<kelInterpreterNode> labelOwner(label);
        if (isDefault && haveDefault)
            return Fail(PARSE_SECOND_DEFAULT);
        haveDefault = haveDefault || isDefault;
        labels.push_back(labelOwner);
    }

    if (!Expect("}", PARSE_SWITCH))
        return false;
    out = new kelSwitchNode(expression.release(), labels);
    return true;
}

// label := ( "case" expression | "default" ) ":" { statement }
bool kelParser::ParseCaseOrDefaultForSwitch(kelInterpreterNode*& out, bool& isDefault)
{
    out = nullptr;
    kelToken token;
    if (!PeekRealToken(token) || !(token.IsKeyword(TOKEN_ID_CASE) || token.IsKeyword(TOKEN_ID_DEFAULT)))
        return false;
    isDefault = token.IsKeyword(TOKEN_ID_DEFAULT);
    ReadToken();

    kelInterpreterNode* expression = nullptr;
    if (!isDefault && !ParseExpression(expression, false, false, false))
        return Fail(PARSE_CASE_EXPRESSION);
    std::unique_ptr<kelInterpreterNode> expressionOwner(expression);
    if (!Expect(":", PARSE_COLON_MISSING))
        return false;

    kelCaseLabelNode::NodeList statements;
    if (!ParseStatementList(statements))
        return false;
    out = new kelCaseLabelNode(expressionOwner.release(), statements);
    return true;
}
