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

/// The ids of the tokens: the entries of the language's token set (the fixed tokens
/// that FillTokenContainer loads, and the combined "unsigned ..." keywords the tokenizer
/// makes), and the kinds of constants. The numbers are compared as integers throughout
/// the library and by hosts, so they must never change.
enum kelTokenId
{
    // Whitespace, identifiers, comments and the empty token.
    TOKEN_ID_NONE = 0,

    // The kinds of constants.
    TOKEN_ID_BOOL_CONSTANT = 1,
    TOKEN_ID_STRING_CONSTANT = 2,
    TOKEN_ID_INT_CONSTANT = 3,
    TOKEN_ID_FLOAT_CONSTANT = 4,
    TOKEN_ID_CHAR_CONSTANT = 5,

    // The type words; the odd ids 13 to 19 are the combined "unsigned" keywords.
    TOKEN_ID_VOID = 10,
    TOKEN_ID_BOOL = 11,
    TOKEN_ID_CHAR = 12,
    TOKEN_ID_UNSIGNED_CHAR = 13,
    TOKEN_ID_INT = 14,
    TOKEN_ID_UNSIGNED_INT = 15,
    TOKEN_ID_SHORT = 16,
    TOKEN_ID_UNSIGNED_SHORT = 17,
    TOKEN_ID_LONG = 18,
    TOKEN_ID_UNSIGNED_LONG = 19,
    TOKEN_ID_UNSIGNED = 20,
    TOKEN_ID_FLOAT = 21,
    TOKEN_ID_DOUBLE = 22,
    TOKEN_ID_STRING = 23,
    TOKEN_ID_FIRST_TYPE_WORD = TOKEN_ID_VOID,
    TOKEN_ID_LAST_TYPE_WORD = TOKEN_ID_STRING,

    // Keywords and the operator words among them.
    TOKEN_ID_WHILE = 30,
    TOKEN_ID_DO = 31,
    TOKEN_ID_FOR = 32,
    TOKEN_ID_IF = 33,
    TOKEN_ID_ELSE = 34,
    TOKEN_ID_RETURN = 35,
    TOKEN_ID_BREAK = 36,
    TOKEN_ID_CONTINUE = 37,
    TOKEN_ID_CLASS = 38,
    TOKEN_ID_STRUCT = 39,
    TOKEN_ID_THIS = 40,
    TOKEN_ID_TYPEDEF = 41,
    TOKEN_ID_NEW = 42,
    TOKEN_ID_DELETE = 43,
    TOKEN_ID_CONST = 44,
    TOKEN_ID_VIRTUAL = 45,
    TOKEN_ID_PRIVATE = 46,
    TOKEN_ID_PROTECTED = 47,
    TOKEN_ID_PUBLIC = 48,
    TOKEN_ID_EXTERN = 49,
    TOKEN_ID_STATIC = 50,
    TOKEN_ID_TYPEOF = 61,
    TOKEN_ID_EXISTS = 62,
    TOKEN_ID_DEREFERENCE_EXISTS = 63,
    TOKEN_ID_DEBUG_HALT = 64,

    // Operators, with a few keywords that came later.
    TOKEN_ID_PLUS = 100,
    TOKEN_ID_MINUS = 101,
    TOKEN_ID_STAR = 102,
    TOKEN_ID_SLASH = 103,
    TOKEN_ID_PERCENT = 104,
    TOKEN_ID_ASSIGN = 105,
    TOKEN_ID_LESS = 106,
    TOKEN_ID_MORE = 107,
    TOKEN_ID_EQUAL = 108,
    TOKEN_ID_NOT_EQUAL = 109,
    TOKEN_ID_LOGICAL_AND = 110,
    TOKEN_ID_LOGICAL_OR = 111,
    TOKEN_ID_NOT = 112,
    TOKEN_ID_INCREMENT = 113,
    TOKEN_ID_DECREMENT = 114,
    TOKEN_ID_COMMA = 115,
    TOKEN_ID_AMPERSAND = 116,
    TOKEN_ID_DOT = 117,
    TOKEN_ID_BRACKET_OPEN = 118,
    TOKEN_ID_TILDE = 119,
    TOKEN_ID_ARROW = 120,
    TOKEN_ID_QUESTION = 121,
    TOKEN_ID_LESS_EQUAL = 122,
    TOKEN_ID_MORE_EQUAL = 123,
    TOKEN_ID_BAR = 124,
    TOKEN_ID_SWITCH = 125,
    TOKEN_ID_CASE = 126,
    TOKEN_ID_DEFAULT = 127,
    TOKEN_ID_GOTO = 128,
    TOKEN_ID_SHIFT_LEFT = 129,
    TOKEN_ID_SHIFT_RIGHT = 130,
    TOKEN_ID_OPERATOR = 131,
    TOKEN_ID_SIZEOF = 132,
    TOKEN_ID_TEMPLATE = 133,

    // Separators.
    TOKEN_ID_PARENTHESIS_OPEN = 220,
    TOKEN_ID_PARENTHESIS_CLOSE = 221,
    TOKEN_ID_TERMINATOR = 222,
    TOKEN_ID_BLOCK_OPEN = 223,
    TOKEN_ID_BLOCK_CLOSE = 224,
    TOKEN_ID_BRACKET_CLOSE = 225,
    TOKEN_ID_HASH = 226,
    TOKEN_ID_COLON = 227,
    TOKEN_ID_BACKSLASH = 228,
    TOKEN_ID_HASH_HASH = 229
};

/// One token: its kind, a numeric id and its text. Tokens are small values that
/// are copied freely between the tokenizer, the preprocessor's token vector and
/// the parser. The id is the token's entry in the language's token set, or the
/// constant kind for constants, or TOKEN_ID_NONE for whitespace, identifiers, comments
/// and the empty token (see kelTokenId).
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

    /// A keyword, an operator or a separator of the given id. The parser and the
    /// preprocessor tell the fixed tokens apart by these tests.
    bool IsKeyword(kelTokenId id) const { return Is(TOKEN_KEYWORD, id); }
    bool IsOperator(kelTokenId id) const { return Is(TOKEN_OPERATOR, id); }
    bool IsSpecialChar(kelTokenId id) const { return Is(TOKEN_SPECIAL_CHAR, id); }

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
    bool IsArrayOperator() const { return IsOperator(TOKEN_ID_BRACKET_OPEN); }
    /// A bool constant.
    bool IsBool() const { return Is(TOKEN_CONSTANT, TOKEN_ID_BOOL_CONSTANT); }
    /// A string constant.
    bool IsString() const { return Is(TOKEN_CONSTANT, TOKEN_ID_STRING_CONSTANT); }
    /// An integer constant, decimal or hexadecimal.
    bool IsIntNumber() const { return Is(TOKEN_CONSTANT, TOKEN_ID_INT_CONSTANT); }
    /// A floating-point constant.
    bool IsFloatNumber() const { return Is(TOKEN_CONSTANT, TOKEN_ID_FLOAT_CONSTANT); }
    /// A character constant.
    bool IsChar() const { return Is(TOKEN_CONSTANT, TOKEN_ID_CHAR_CONSTANT); }
    /// An integer constant whose text begins with "0x" (lower-case x).
    bool IsHexConstant() const;
    /// The separator ";".
    bool IsStatementTerminator() const { return IsSpecialChar(TOKEN_ID_TERMINATOR); }
    /// The separator "(".
    bool IsParenthisOpen() const { return IsSpecialChar(TOKEN_ID_PARENTHESIS_OPEN); }
    /// The separator ")".
    bool IsParenthisClose() const { return IsSpecialChar(TOKEN_ID_PARENTHESIS_CLOSE); }
    /// The separator "{".
    bool IsBlockOpen() const { return IsSpecialChar(TOKEN_ID_BLOCK_OPEN); }
    /// The separator "}".
    bool IsBlockClose() const { return IsSpecialChar(TOKEN_ID_BLOCK_CLOSE); }
    /// The separator "]".
    bool IsArrayStop() const { return IsSpecialChar(TOKEN_ID_BRACKET_CLOSE); }
    /// The separator "#" that starts a preprocessor directive.
    bool IsPreProcessorStart() const { return IsSpecialChar(TOKEN_ID_HASH); }
    /// The separator "##" that concatenates macro arguments.
    bool IsPreProcConcatenate() const { return IsSpecialChar(TOKEN_ID_HASH_HASH); }
    /// The separator "\" (one backslash).
    bool IsBackslash() const { return IsSpecialChar(TOKEN_ID_BACKSLASH); }

private:
    bool Is(kelTokenType type, int id) const { return m_eType == type && m_nId == id; }

    kelTokenType m_eType;
    int m_nId;
    std::string m_strText;
    int m_nOffset;
};

#endif
