// Syntax: the token, the unit of script text that the tokenizer produces and the
// preprocessor and the parser consume.
#ifndef TARVO_KELTOKEN_H
#define TARVO_KELTOKEN_H

#include <cstddef>
#include <string>

#include "dllexport.h"

/// The kinds of tokens. The numbers are compared as integers throughout the
/// library, so they must never change.
enum kelTokenType
{
    TOKEN_EMPTY = 0,
    TOKEN_WHITESPACE = 1,
    TOKEN_SPECIAL_CHAR = 2,
    TOKEN_OPERATOR = 3,
    TOKEN_KEYWORD = 4,
    TOKEN_CONSTANT = 5,
    TOKEN_IDENTIFIER = 6,
    TOKEN_COMMENT = 7
};

/// One token: its kind, a numeric id and its text. Tokens are small values that
/// are copied freely between the tokenizer, the preprocessor's token vector and
/// the parser. The id is the token's entry in the language's token set, or the
/// constant kind for constants (1 bool, 2 string, 3 integer, 4 floating point,
/// 5 character), or 0 for whitespace, identifiers, comments and the empty token.
/// Tokens compare by text alone, so the sorted token set can be searched by text.
/// A token may also carry its offset: where its representation begins in the text
/// it belongs to (the scanned text, or the preprocessed text for the tokens that
/// the preprocessor hands on), so a replayed token can still be located.
class TARVO_API kelToken
{
public:
    /// An empty token: kind TOKEN_EMPTY, id 0, no text.
    kelToken();
    /// A token of the given kind, text and id (the argument order is part of the interface).
    kelToken(kelTokenType type, const std::string& text, int id);
    kelToken(const kelToken& other) = default;
    kelToken(kelToken&& other) noexcept = default;
    kelToken& operator=(const kelToken& other) = default;
    kelToken& operator=(kelToken&& other) noexcept = default;
    ~kelToken() = default;

    /// Compare the texts only, byte-wise; kind and id take no part.
    bool operator==(const kelToken& other) const { return m_strText == other.m_strText; }
    bool operator!=(const kelToken& other) const { return m_strText != other.m_strText; }
    bool operator<(const kelToken& other) const { return m_strText < other.m_strText; }
    bool operator>(const kelToken& other) const { return m_strText > other.m_strText; }

    /// The token's kind.
    kelTokenType GetType() const { return m_eType; }
    /// The id from the token set, the constant kind, or 0.
    int GetId() const { return m_nId; }
    /// The token's text; string and character constants without their quotes.
    const std::string& GetString() const { return m_strText; }
    /// The token as it is written back into script text: string constants between
    /// double quotes, character constants between single quotes, anything else as
    /// its text. Nothing inside the text is escaped again.
    std::string GetRepresentationString() const;
    /// The length of GetRepresentationString(), without building it.
    std::size_t GetRepresentationLength() const
    {
        return m_strText.size() + (IsString() || IsChar() ? 2 : 0);
    }
    /// Where the token's representation begins in its text; -1 when unknown.
    /// Takes no part in comparisons.
    int GetOffset() const { return m_nOffset; }
    void SetOffset(int offset) { m_nOffset = offset; }

    /// Kind TOKEN_EMPTY.
    bool IsEmpty() const { return m_eType == TOKEN_EMPTY; }
    /// Kind TOKEN_WHITESPACE: blank, tab or line end.
    bool IsWhitespace() const { return m_eType == TOKEN_WHITESPACE; }
    /// A whitespace token that is a line end: "\n", "\r", "\r\n" or "\n\r".
    bool IsNewLine() const;
    /// Kind TOKEN_SPECIAL_CHAR: a separator.
    bool IsSpecialChar() const { return m_eType == TOKEN_SPECIAL_CHAR; }
    /// Kind TOKEN_OPERATOR, operator words included.
    bool IsOperator() const { return m_eType == TOKEN_OPERATOR; }
    /// Kind TOKEN_KEYWORD, type words included.
    bool IsKeyword() const { return m_eType == TOKEN_KEYWORD; }
    /// Kind TOKEN_CONSTANT.
    bool IsConstant() const { return m_eType == TOKEN_CONSTANT; }
    /// Kind TOKEN_IDENTIFIER.
    bool IsIdentifier() const { return m_eType == TOKEN_IDENTIFIER; }
    /// Kind TOKEN_COMMENT.
    bool IsComment() const { return m_eType == TOKEN_COMMENT; }
    /// An operator word that, like a keyword, needs a word boundary after it:
    /// new, delete, typeof, __exists and _*exists (not sizeof or __dbghalt).
    bool IsKeywordAsOperator() const;
    /// The operator "[".
    bool IsArrayOperator() const { return Is(TOKEN_OPERATOR, 118); }
    /// A bool constant.
    bool IsBool() const { return Is(TOKEN_CONSTANT, 1); }
    /// A string constant.
    bool IsString() const { return Is(TOKEN_CONSTANT, 2); }
    /// An integer constant, decimal or hexadecimal.
    bool IsIntNumber() const { return Is(TOKEN_CONSTANT, 3); }
    /// A floating-point constant.
    bool IsFloatNumber() const { return Is(TOKEN_CONSTANT, 4); }
    /// A character constant.
    bool IsChar() const { return Is(TOKEN_CONSTANT, 5); }
    /// An integer constant whose text begins with "0x" (lower-case x).
    bool IsHexConstant() const;
    /// The separator ";".
    bool IsStatementTerminator() const { return Is(TOKEN_SPECIAL_CHAR, 222); }
    /// The separator "(".
    bool IsParenthisOpen() const { return Is(TOKEN_SPECIAL_CHAR, 220); }
    /// The separator ")".
    bool IsParenthisClose() const { return Is(TOKEN_SPECIAL_CHAR, 221); }
    /// The separator "{".
    bool IsBlockOpen() const { return Is(TOKEN_SPECIAL_CHAR, 223); }
    /// The separator "}".
    bool IsBlockClose() const { return Is(TOKEN_SPECIAL_CHAR, 224); }
    /// The separator "]".
    bool IsArrayStop() const { return Is(TOKEN_SPECIAL_CHAR, 225); }
    /// The separator "#" that starts a preprocessor directive.
    bool IsPreProcessorStart() const { return Is(TOKEN_SPECIAL_CHAR, 226); }
    /// The separator "##" that concatenates macro arguments.
    bool IsPreProcConcatenate() const { return Is(TOKEN_SPECIAL_CHAR, 229); }
    /// The separator "\" (one backslash).
    bool IsBackslash() const { return Is(TOKEN_SPECIAL_CHAR, 228); }

private:
    bool Is(kelTokenType type, int id) const { return m_eType == type && m_nId == id; }

    kelTokenType m_eType;
    int m_nId;
    std::string m_strText;
    int m_nOffset;
};

#endif
