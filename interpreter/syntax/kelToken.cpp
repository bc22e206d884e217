// Syntax: the token, the unit of script text that the tokenizer produces and the
// preprocessor and the parser consume.
#include "kelToken.h"

kelToken::kelToken() : m_eType(TOKEN_EMPTY), m_nId(TOKEN_ID_NONE), m_nOffset(-1) {}

kelToken::kelToken(kelTokenType type, const std::string& text, int id)
    : m_eType(type), m_nId(id), m_strText(text), m_nOffset(-1)
{
}

std::string kelToken::GetRepresentationString() const
{
    if (IsString())
        return '"' + m_strText + '"';
    if (IsChar())
        return '\'' + m_strText + '\'';
    return m_strText;
}

bool kelToken::IsNewLine() const
{
    return m_eType == TOKEN_WHITESPACE &&
           (m_strText == "\n" || m_strText == "\r" || m_strText == "\r\n" || m_strText == "\n\r");
}

bool kelToken::IsKeywordAsOperator() const
{
    // new, delete, typeof, __exists and _*exists read like words, so the tokenizer
    // must not find them inside a longer name; sizeof and __dbghalt never needed that.
    return IsOperator(TOKEN_ID_NEW) || IsOperator(TOKEN_ID_DELETE) || IsOperator(TOKEN_ID_TYPEOF) ||
           IsOperator(TOKEN_ID_EXISTS) || IsOperator(TOKEN_ID_DEREFERENCE_EXISTS);
}

bool kelToken::IsHexConstant() const
{
    return IsIntNumber() && m_strText.compare(0, 2, "0x") == 0;
}
