// Syntax: the tokenizer, which turns script text into tokens on demand, or replays
// a vector of ready tokens, for the preprocessor and the parser.
#include "kelTokenizer.h"

#include <algorithm>
#include <climits>
#include <string>

#include "syntax/kelSyntaxErrors.h"

namespace {

const std::string kHexPrefix = "0x";
const std::string kLineCommentStart = "//";
const std::string kBlockCommentStart = "/*";
const std::string kBlockCommentEnd = "*/";
const std::string kTrueText = "true";
const std::string kFalseText = "false";

// Script text is classified as ASCII only; bytes of 0x80 and above are never letters
// or digits, whatever the locale, and a signed char never reaches <cctype>.
bool IsAsciiLetter(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool IsDecimalDigit(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= '0' && u <= '9';
}

bool IsHexLetter(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

char EscapedChar(char c)
{
    switch (c)
    {
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        return c;
    }
}

// The table is sorted by std::string's byte-wise order, which compares characters as
// unsigned, so the first-character key must be unsigned too to partition it the same
// way. An empty text (never in the token set) gets a key no character has.
int FirstCharKey(const std::string& text)
{
    return text.empty() ? -1 : static_cast<unsigned char>(text[0]);
}

struct FirstCharLess
{
    bool operator()(const kelToken& token, int key) const { return FirstCharKey(token.GetString()) < key; }
    bool operator()(int key, const kelToken& token) const { return key < FirstCharKey(token.GetString()); }
};

struct TokenSetEntry
{
    kelTokenType type;
    const char* text;
    kelTokenId id;
};

const TokenSetEntry kTokenSet[] = {
    // Whitespace.
    {TOKEN_WHITESPACE, " ", TOKEN_ID_NONE},
    {TOKEN_WHITESPACE, "\t", TOKEN_ID_NONE},
    {TOKEN_WHITESPACE, "\n", TOKEN_ID_NONE},
    {TOKEN_WHITESPACE, "\r", TOKEN_ID_NONE},
    {TOKEN_WHITESPACE, "\r\n", TOKEN_ID_NONE},
    {TOKEN_WHITESPACE, "\n\r", TOKEN_ID_NONE},
    // Separators; "[" is an operator, "]" a separator.
    {TOKEN_SPECIAL_CHAR, "(", TOKEN_ID_PARENTHESIS_OPEN},
    {TOKEN_SPECIAL_CHAR, ")", TOKEN_ID_PARENTHESIS_CLOSE},
    {TOKEN_SPECIAL_CHAR, ";", TOKEN_ID_TERMINATOR},
    {TOKEN_SPECIAL_CHAR, "{", TOKEN_ID_BLOCK_OPEN},
    {TOKEN_SPECIAL_CHAR, "}", TOKEN_ID_BLOCK_CLOSE},
    {TOKEN_SPECIAL_CHAR, "]", TOKEN_ID_BRACKET_CLOSE},
    {TOKEN_SPECIAL_CHAR, "#", TOKEN_ID_HASH},
    {TOKEN_SPECIAL_CHAR, ":", TOKEN_ID_COLON},
    {TOKEN_SPECIAL_CHAR, "\\", TOKEN_ID_BACKSLASH},
    {TOKEN_SPECIAL_CHAR, "##", TOKEN_ID_HASH_HASH},
    // Operators, the operator words included.
    {TOKEN_OPERATOR, "+", TOKEN_ID_PLUS},
    {TOKEN_OPERATOR, "-", TOKEN_ID_MINUS},
    {TOKEN_OPERATOR, "*", TOKEN_ID_STAR},
    {TOKEN_OPERATOR, "/", TOKEN_ID_SLASH},
    {TOKEN_OPERATOR, "%", TOKEN_ID_PERCENT},
    {TOKEN_OPERATOR, "=", TOKEN_ID_ASSIGN},
    {TOKEN_OPERATOR, "<", TOKEN_ID_LESS},
    {TOKEN_OPERATOR, ">", TOKEN_ID_MORE},
    {TOKEN_OPERATOR, "==", TOKEN_ID_EQUAL},
    {TOKEN_OPERATOR, "!=", TOKEN_ID_NOT_EQUAL},
    {TOKEN_OPERATOR, "&&", TOKEN_ID_LOGICAL_AND},
    {TOKEN_OPERATOR, "||", TOKEN_ID_LOGICAL_OR},
    {TOKEN_OPERATOR, "!", TOKEN_ID_NOT},
    {TOKEN_OPERATOR, "++", TOKEN_ID_INCREMENT},
    {TOKEN_OPERATOR, "--", TOKEN_ID_DECREMENT},
    {TOKEN_OPERATOR, ",", TOKEN_ID_COMMA},
    {TOKEN_OPERATOR, "&", TOKEN_ID_AMPERSAND},
    {TOKEN_OPERATOR, ".", TOKEN_ID_DOT},
    {TOKEN_OPERATOR, "[", TOKEN_ID_BRACKET_OPEN},
    {TOKEN_OPERATOR, "~", TOKEN_ID_TILDE},
    {TOKEN_OPERATOR, "->", TOKEN_ID_ARROW},
    {TOKEN_OPERATOR, "?", TOKEN_ID_QUESTION},
    {TOKEN_OPERATOR, "<=", TOKEN_ID_LESS_EQUAL},
    {TOKEN_OPERATOR, ">=", TOKEN_ID_MORE_EQUAL},
    {TOKEN_OPERATOR, "|", TOKEN_ID_BAR},
    {TOKEN_OPERATOR, "<<", TOKEN_ID_SHIFT_LEFT},
    {TOKEN_OPERATOR, ">>", TOKEN_ID_SHIFT_RIGHT},
    {TOKEN_OPERATOR, "sizeof", TOKEN_ID_SIZEOF},
    {TOKEN_OPERATOR, "new", TOKEN_ID_NEW},
    {TOKEN_OPERATOR, "delete", TOKEN_ID_DELETE},
    {TOKEN_OPERATOR, "typeof", TOKEN_ID_TYPEOF},
    {TOKEN_OPERATOR, "__exists", TOKEN_ID_EXISTS},
    {TOKEN_OPERATOR, "_*exists", TOKEN_ID_DEREFERENCE_EXISTS},
    {TOKEN_OPERATOR, "__dbghalt", TOKEN_ID_DEBUG_HALT},
    // Keywords; the type words take ids 10 to 23, the odd ids 13 to 19 being left
    // for the combined "unsigned" keywords.
    {TOKEN_KEYWORD, "void", TOKEN_ID_VOID},
    {TOKEN_KEYWORD, "bool", TOKEN_ID_BOOL},
    {TOKEN_KEYWORD, "char", TOKEN_ID_CHAR},
    {TOKEN_KEYWORD, "int", TOKEN_ID_INT},
    {TOKEN_KEYWORD, "short", TOKEN_ID_SHORT},
    {TOKEN_KEYWORD, "long", TOKEN_ID_LONG},
    {TOKEN_KEYWORD, "unsigned", TOKEN_ID_UNSIGNED},
    {TOKEN_KEYWORD, "float", TOKEN_ID_FLOAT},
    {TOKEN_KEYWORD, "double", TOKEN_ID_DOUBLE},
    {TOKEN_KEYWORD, "string", TOKEN_ID_STRING},
    {TOKEN_KEYWORD, "while", TOKEN_ID_WHILE},
    {TOKEN_KEYWORD, "do", TOKEN_ID_DO},
    {TOKEN_KEYWORD, "for", TOKEN_ID_FOR},
    {TOKEN_KEYWORD, "if", TOKEN_ID_IF},
    {TOKEN_KEYWORD, "else", TOKEN_ID_ELSE},
    {TOKEN_KEYWORD, "return", TOKEN_ID_RETURN},
    {TOKEN_KEYWORD, "break", TOKEN_ID_BREAK},
    {TOKEN_KEYWORD, "continue", TOKEN_ID_CONTINUE},
    {TOKEN_KEYWORD, "class", TOKEN_ID_CLASS},
    {TOKEN_KEYWORD, "struct", TOKEN_ID_STRUCT},
    {TOKEN_KEYWORD, "this", TOKEN_ID_THIS},
    {TOKEN_KEYWORD, "typedef", TOKEN_ID_TYPEDEF},
    {TOKEN_KEYWORD, "const", TOKEN_ID_CONST},
    {TOKEN_KEYWORD, "virtual", TOKEN_ID_VIRTUAL},
    {TOKEN_KEYWORD, "private", TOKEN_ID_PRIVATE},
    {TOKEN_KEYWORD, "protected", TOKEN_ID_PROTECTED},
    {TOKEN_KEYWORD, "public", TOKEN_ID_PUBLIC},
    {TOKEN_KEYWORD, "extern", TOKEN_ID_EXTERN},
    {TOKEN_KEYWORD, "static", TOKEN_ID_STATIC},
    {TOKEN_KEYWORD, "switch", TOKEN_ID_SWITCH},
    {TOKEN_KEYWORD, "case", TOKEN_ID_CASE},
    {TOKEN_KEYWORD, "default", TOKEN_ID_DEFAULT},
    {TOKEN_KEYWORD, "goto", TOKEN_ID_GOTO},
    {TOKEN_KEYWORD, "operator", TOKEN_ID_OPERATOR},
    {TOKEN_KEYWORD, "template", TOKEN_ID_TEMPLATE},
};

} // namespace

kelTokenizer::kelTokenizer()
    : m_nRemainingPos(0), m_bPeeked(false), m_bReplaceEscapes(true), m_bReplayMode(false),
      m_bError(false), m_nErrorCode(0), m_pParsedTokens(nullptr), m_nReplayPos(0),
      m_nReplayCount(0), m_bKeywordConsumedWhitespace(false)
{
}

kelTokenizer::kelTokenizer(const kelTokenizer& other) = default;
kelTokenizer& kelTokenizer::operator=(const kelTokenizer& other) = default;
kelTokenizer::~kelTokenizer() = default;

void kelTokenizer::SetText(const std::string& text)
{
    m_strText = text;
    InitProcessing();
}

std::string kelTokenizer::GetText() const
{
    return m_strText;
}

bool kelTokenizer::InitProcessing()
{
    m_bError = false;
    m_nErrorCode = 0;
    m_nRemainingPos = 0;
    m_bPeeked = false;
    m_PeekedToken = kelToken();
    m_nReplayPos = 0;
    m_nReplayCount = 0;
    m_bKeywordConsumedWhitespace = false;
    return true;
}

void kelTokenizer::SetParsedTokens(const std::vector<kelToken>* tokens)
{
    m_pParsedTokens = tokens;
    m_bReplayMode = tokens != nullptr;
}

void kelTokenizer::SetReplaceStringEscapesModus(bool replace)
{
    m_bReplaceEscapes = replace;
}

bool kelTokenizer::GetReplaceStringEscapesModus() const
{
    return m_bReplaceEscapes;
}

void kelTokenizer::AddToken(const kelToken& token)
{
    m_TokenContainer.push_back(token);
}

void kelTokenizer::SortTokenContainer()
{
    std::sort(m_TokenContainer.begin(), m_TokenContainer.end());
}

const std::vector<kelToken>& kelTokenizer::GetTokenContainer() const
{
    return m_TokenContainer;
}

bool kelTokenizer::IsError() const
{
    return m_bError;
}

int kelTokenizer::GetErrorCode() const
{
    return m_nErrorCode;
}

int kelTokenizer::GetErrorPos() const
{
    if (!IsReplaying())
        return static_cast<int>(m_nRemainingPos);
    const kelToken* last = LastReplayedToken();
    if (!last || last->GetOffset() < 0)
        return 0;
    const long long end =
        static_cast<long long>(last->GetOffset()) + static_cast<long long>(last->GetRepresentationLength());
    return end <= INT_MAX ? static_cast<int>(end) : INT_MAX;
}

std::string kelTokenizer::GetConsumedText() const
{
    const std::size_t position = static_cast<std::size_t>(GetErrorPos());
    if (!IsReplaying())
        return m_strText.substr(0, position);
    std::string text;
    for (std::size_t i = 0; i < m_pParsedTokens->size() && text.size() < position; ++i)
        text += (*m_pParsedTokens)[i].GetRepresentationString();
    if (text.size() > position)
        text.resize(position);
    return text;
}

const kelToken* kelTokenizer::LastReplayedToken() const
{
    if (m_bPeeked)
        return &m_PeekedToken;
    if (m_nReplayPos == 0 || m_nReplayPos > m_pParsedTokens->size())
        return nullptr;
    return &(*m_pParsedTokens)[m_nReplayPos - 1];
}

std::size_t kelTokenizer::GetReadPosition() const
{
    if (IsReplaying())
        return m_nReplayPos;
    // A looked-ahead token ends at the offset reached but is not consumed yet; the
    // odd value places it between the text before it and the text after it.
    return 2 * m_nRemainingPos - (m_bPeeked && m_nRemainingPos > 0 ? 1 : 0);
}

void kelTokenizer::RecordError(int code)
{
    m_bError = true;
    m_nErrorCode = code;
}

bool kelTokenizer::PeekNextToken(kelToken& out)
{
    if (!m_bPeeked)
    {
        if (!FetchToken(m_PeekedToken))
            return false;
        m_bPeeked = true;
    }
    out = m_PeekedToken;
    return true;
}

bool kelTokenizer::GetNextToken(kelToken& out)
{
    if (m_bPeeked)
        out = std::move(m_PeekedToken);
    else if (!FetchToken(out))
        return false;
    ConsumeToken();
    return true;
}

bool kelTokenizer::ReadNextToken()
{
    kelToken discarded;
    return GetNextToken(discarded);
}

bool kelTokenizer::PeekRealToken(kelToken& out, bool skipNewLines)
{
    if (!SkipToRealToken(skipNewLines))
        return false;
    out = m_PeekedToken;
    return true;
}

bool kelTokenizer::GetRealToken(kelToken& out, bool skipNewLines)
{
    if (!SkipToRealToken(skipNewLines))
        return false;
    out = std::move(m_PeekedToken);
    ConsumeToken();
    return true;
}

bool kelTokenizer::SkipToRealToken(bool skipNewLines)
{
    // The skipped tokens are inspected in the cache and never copied out.
    for (;;)
    {
        if (m_bError)
            return false;
        if (!m_bPeeked)
        {
            if (!FetchToken(m_PeekedToken))
                return false;
            m_bPeeked = true;
        }
        // An unclosed block comment records its error but still delivers the "/" as an
        // operator; a real-token reader must not hand that on as if nothing happened.
        if (m_bError)
            return false;
        const kelToken& token = m_PeekedToken;
        const bool skip = token.IsComment() || (token.IsWhitespace() && (skipNewLines || !token.IsNewLine()));
        if (!skip)
            return true;
        ConsumeToken();
    }
}

kelTokenizerState* kelTokenizer::SaveState()
{
    kelTokenizerState* state = new kelTokenizerState;
    state->m_nRemainingPos = m_nRemainingPos;
    state->m_bPeeked = m_bPeeked;
    state->m_PeekedToken = m_PeekedToken;
    state->m_nReplayPos = m_nReplayPos;
    state->m_bKeywordConsumedWhitespace = m_bKeywordConsumedWhitespace;
    return state;
}

bool kelTokenizer::RestoreState(kelTokenizerState* state)
{
    if (state == nullptr)
        return false;
    m_nRemainingPos = state->m_nRemainingPos;
    m_bPeeked = state->m_bPeeked;
    m_PeekedToken = std::move(state->m_PeekedToken);
    m_nReplayPos = state->m_nReplayPos;
    m_bKeywordConsumedWhitespace = state->m_bKeywordConsumedWhitespace;
    delete state;
    return true;
}

bool kelTokenizer::DeleteState(kelTokenizerState* state)
{
    if (state == nullptr)
        return false;
    delete state;
    return true;
}

bool kelTokenizer::LastKeywordConsumedWhitespace() const
{
    return m_bKeywordConsumedWhitespace;
}

std::string kelTokenizer::GetStringEscapeChar(char c)
{
    return std::string(1, EscapedChar(c));
}

std::string kelTokenizer::MakeStringLiteral(const std::string& text)
{
    std::string literal;
    literal.reserve(text.size() + 2);
    literal += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
        case '\\':
            literal += kelEscapeChar;
            literal += c;
            break;
        case '\n':
            literal += "\\n";
            break;
        case '\r':
            literal += "\\r";
            break;
        default:
            literal += c;
        }
    }
    literal += '"';
    return literal;
}

void kelTokenizer::DumpTokenContainer(std::ostream& out, const std::vector<kelToken>& tokens) const
{
    for (std::size_t i = 0; i < tokens.size(); ++i)
        out << i << " >" << tokens[i].GetRepresentationString() << "<\n";
}

bool kelTokenizer::FetchToken(kelToken& out)
{
    m_bKeywordConsumedWhitespace = false;
    if (IsReplaying())
    {
        if (m_nReplayPos >= m_pParsedTokens->size())
            return false;
        out = (*m_pParsedTokens)[m_nReplayPos];
        return true;
    }
    return ScanToken(out);
}

void kelTokenizer::ConsumeToken()
{
    m_bPeeked = false;
    if (IsReplaying() && m_nReplayPos < m_pParsedTokens->size())
    {
        ++m_nReplayPos;
        ++m_nReplayCount;
    }
}

bool kelTokenizer::ScanToken(kelToken& out)
{
    const std::size_t start = m_nRemainingPos;
    // The order matters: comments before the "/" operator, fixed tokens before numbers
    // (so "-" and "+" are operators), and bool constants before identifiers.
    if (CheckForCommentToken(out) || CheckForKnownTokenReplaceInt(out) || CheckForNumberToken(out) ||
        CheckForCharToken(out) || CheckForStringToken(out) || CheckForBoolToken(out) ||
        CheckForIdentifierToken(out))
    {
        out.SetOffset(start <= static_cast<std::size_t>(INT_MAX) ? static_cast<int>(start) : -1);
        return true;
    }
    if (m_nRemainingPos >= m_strText.size())
        return false;
    // Only the two quote recognisers can fail on a text that begins with a quote, and
    // they have then recorded the more telling unclosed-string or unclosed-char code themselves.
    const char first = m_strText[m_nRemainingPos];
    if (first != '"' && first != '\'')
        RecordError(TOKENIZER_UNREADABLE_TEXT);
    return false;
}

bool kelTokenizer::CheckForCommentToken(kelToken& token)
{
    if (m_nRemainingPos >= m_strText.size() || m_strText[m_nRemainingPos] != '/')
        return false;
    const std::size_t start = m_nRemainingPos;
    if (ReadStringIfFound(kLineCommentStart))
    {
        // The line end stays in the text and becomes the next token.
        std::size_t end = m_strText.find_first_of("\r\n", m_nRemainingPos);
        if (end == std::string::npos)
            end = m_strText.size();
        m_nRemainingPos = end;
        token = kelToken(TOKEN_COMMENT, m_strText.substr(start, end - start), TOKEN_ID_NONE);
        return true;
    }
    if (ReadStringIfFound(kBlockCommentStart))
    {
        const std::size_t close = m_strText.find(kBlockCommentEnd, m_nRemainingPos);
        if (close == std::string::npos)
        {
            m_nRemainingPos = start;
            RecordError(TOKENIZER_UNCLOSED_COMMENT);
            return false;
        }
        m_nRemainingPos = close + kBlockCommentEnd.size();
        token = kelToken(TOKEN_COMMENT, m_strText.substr(start, m_nRemainingPos - start), TOKEN_ID_NONE);
        return true;
    }
    return false;
}

bool kelTokenizer::CheckForKnownTokenReplaceInt(kelToken& token)
{
    if (!CheckForKnownToken(token, true))
        return false;
    if (!token.IsKeyword())
        return true;
    const int id = token.GetId();
    if (id != TOKEN_ID_UNSIGNED && id != TOKEN_ID_SHORT && id != TOKEN_ID_LONG)
        return true;

    // Every whitespace token after the word is swallowed, line ends included, so the
    // second word is found across them; comments are not skipped.
    bool consumedWhitespace = false;
    kelToken next;
    bool haveNext = CheckForKnownToken(next, false);
    while (haveNext && next.IsWhitespace())
    {
        m_nRemainingPos += next.GetString().size();
        consumedWhitespace = true;
        haveNext = CheckForKnownToken(next, false);
    }

    bool tookSecondWord = false;
    const int nextId = haveNext && next.IsKeyword() ? next.GetId() : -1;
    if (id == TOKEN_ID_UNSIGNED)
    {
        int combinedId = -1;
        switch (nextId)
        {
        case TOKEN_ID_CHAR:
            combinedId = TOKEN_ID_UNSIGNED_CHAR;
            break;
        case TOKEN_ID_INT:
            combinedId = TOKEN_ID_UNSIGNED_INT;
            break;
        case TOKEN_ID_SHORT:
            combinedId = TOKEN_ID_UNSIGNED_SHORT;
            break;
        case TOKEN_ID_LONG:
            combinedId = TOKEN_ID_UNSIGNED_LONG;
            break;
        default:
            break;
        }
        if (combinedId != -1)
        {
            token = kelToken(TOKEN_KEYWORD, "unsigned " + next.GetString(), combinedId);
            tookSecondWord = true;
        }
        else if (!haveNext)
        {
            // A bare "unsigned" before a name, a number or the end means unsigned int.
            token = kelToken(TOKEN_KEYWORD, "unsigned int", TOKEN_ID_UNSIGNED_INT);
        }
    }
    else if (nextId == TOKEN_ID_INT)
    {
        // "short int" and "long int" are "short" and "long".
        tookSecondWord = true;
    }
    if (tookSecondWord)
        m_nRemainingPos += next.GetString().size();
    m_bKeywordConsumedWhitespace = consumedWhitespace && !tookSecondWord;
    return true;
}

bool kelTokenizer::CheckForKnownToken(kelToken& token, bool consume)
{
    if (m_nRemainingPos >= m_strText.size())
        return false;
    const char* rest = m_strText.data() + m_nRemainingPos;
    const std::size_t restLength = m_strText.size() - m_nRemainingPos;
    const int key = static_cast<unsigned char>(rest[0]);
    const auto range = std::equal_range(m_TokenContainer.begin(), m_TokenContainer.end(), key, FirstCharLess());
    // Longer texts sort after their prefixes, so walking back tries the longest first.
    for (auto it = range.second; it != range.first;)
    {
        --it;
        const std::string& text = it->GetString();
        // The first characters are equal by construction of the range.
        if (text.size() > restLength || std::char_traits<char>::compare(text.data() + 1, rest + 1, text.size() - 1) != 0)
            continue;
        if (it->IsKeyword() || it->IsKeywordAsOperator())
        {
            // Words need a boundary so that names like "thistle" or "newX" stay whole;
            // digits do not count, which makes "int2" the keyword int and the number 2.
            const std::size_t end = m_nRemainingPos + text.size();
            if (end < m_strText.size() && IsIdentifierChar(m_strText[end]))
                continue;
        }
        token = *it;
        if (consume)
            m_nRemainingPos += text.size();
        return true;
    }
    return false;
}

bool kelTokenizer::CheckForIntToken(kelToken& token)
{
    const std::size_t start = m_nRemainingPos;
    if (ReadStringIfFound(kHexPrefix))
    {
        // "0x" without digits is accepted as it is written.
        while (ReadDigitIfFound(true) != '\0')
        {
        }
    }
    else
    {
        if (ReadDigitIfFound(false) == '\0')
            return false;
        while (ReadDigitIfFound(false) != '\0')
        {
        }
    }
    token = kelToken(TOKEN_CONSTANT, m_strText.substr(start, m_nRemainingPos - start), TOKEN_ID_INT_CONSTANT);
    return true;
}

bool kelTokenizer::CheckForNumberToken(kelToken& token)
{
    const std::size_t start = m_nRemainingPos;
    // With the token set loaded, "-" and "+" are always taken as operators first; a sign
    // becomes part of a number only in a tokenizer without the fixed tokens.
    if (!ReadCharIfFound('-'))
        ReadCharIfFound('+');

    kelToken integerPart;
    bool haveDigits = CheckForIntToken(integerPart);
    if (haveDigits && integerPart.IsHexConstant())
    {
        token = kelToken(TOKEN_CONSTANT, m_strText.substr(start, m_nRemainingPos - start), TOKEN_ID_INT_CONSTANT);
        return true;
    }
    bool isFloat = false;
    if (ReadCharIfFound('.'))
    {
        isFloat = true;
        while (ReadDigitIfFound(false) != '\0')
            haveDigits = true;
    }
    if (!haveDigits)
    {
        m_nRemainingPos = start;
        return false;
    }
    if (ReadCharIfFound('e') || ReadCharIfFound('E'))
    {
        // The exponent's digits may be missing: "1e" is a floating constant as written.
        isFloat = true;
        if (!ReadCharIfFound('-'))
            ReadCharIfFound('+');
        while (ReadDigitIfFound(false) != '\0')
        {
        }
    }
    token = kelToken(TOKEN_CONSTANT, m_strText.substr(start, m_nRemainingPos - start),
                     isFloat ? TOKEN_ID_FLOAT_CONSTANT : TOKEN_ID_INT_CONSTANT);
    return true;
}

bool kelTokenizer::CheckForCharToken(kelToken& token)
{
    const std::size_t start = m_nRemainingPos;
    if (!ReadCharIfFound('\''))
        return false;
    // The escape pair is kept as written; the parser translates it.
    char c = '\0';
    bool closed = ReadChar(c);
    if (closed && c == kelEscapeChar)
        closed = ReadChar();
    closed = closed && ReadCharIfFound('\'');
    if (!closed)
    {
        m_nRemainingPos = start;
        RecordError(TOKENIZER_UNCLOSED_CHAR);
        return false;
    }
    token = kelToken(TOKEN_CONSTANT, m_strText.substr(start + 1, m_nRemainingPos - start - 2), TOKEN_ID_CHAR_CONSTANT);
    return true;
}

bool kelTokenizer::CheckForStringToken(kelToken& token)
{
    const std::size_t start = m_nRemainingPos;
    if (!ReadCharIfFound('"'))
        return false;
    // A backslash always pairs with the character after it, so an escaped quote never
    // closes the string and an escaped backslash never escapes the quote after it.
    std::size_t pos = m_nRemainingPos;
    for (;;)
    {
        pos = m_strText.find_first_of("\"\\", pos);
        if (pos == std::string::npos || (m_strText[pos] == kelEscapeChar && pos + 1 >= m_strText.size()))
        {
            m_nRemainingPos = start;
            RecordError(TOKENIZER_UNCLOSED_STRING);
            return false;
        }
        if (m_strText[pos] == '"')
            break;
        pos += 2;
    }
    m_nRemainingPos = pos + 1;
    std::string text = m_strText.substr(start + 1, pos - start - 1);
    if (m_bReplaceEscapes)
        ReplaceStringEscapeChars(text);
    token = kelToken(TOKEN_CONSTANT, text, TOKEN_ID_STRING_CONSTANT);
    return true;
}

bool kelTokenizer::CheckForBoolToken(kelToken& token)
{
    // No word boundary: "trueValue" is the constant true followed by the name Value.
    if (ReadStringIfFound(kTrueText))
        token = kelToken(TOKEN_CONSTANT, kTrueText, TOKEN_ID_BOOL_CONSTANT);
    else if (ReadStringIfFound(kFalseText))
        token = kelToken(TOKEN_CONSTANT, kFalseText, TOKEN_ID_BOOL_CONSTANT);
    else
        return false;
    return true;
}

bool kelTokenizer::CheckForIdentifierToken(kelToken& token)
{
    const std::size_t start = m_nRemainingPos;
    if (ReadIdentifierCharIfFound() == '\0')
        return false;
    while (ReadIdentifierCharIfFound() != '\0' || ReadDigitIfFound(false) != '\0')
    {
    }
    token = kelToken(TOKEN_IDENTIFIER, m_strText.substr(start, m_nRemainingPos - start), TOKEN_ID_NONE);
    return true;
}

bool kelTokenizer::ReplaceStringEscapeChars(std::string& text) const
{
    std::size_t pos = text.find(kelEscapeChar);
    if (pos == std::string::npos)
        return false;
    // Built into a new string in one pass; the search goes on after each produced
    // character, so a backslash made from a pair is never read again.
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    while (pos != std::string::npos && pos + 1 < text.size())
    {
        result.append(text, from, pos - from);
        result += EscapedChar(text[pos + 1]);
        from = pos + 2;
        pos = text.find(kelEscapeChar, from);
    }
    result.append(text, from, std::string::npos);
    text.swap(result);
    return true;
}

bool kelTokenizer::ReadChar()
{
    if (m_nRemainingPos >= m_strText.size())
        return false;
    ++m_nRemainingPos;
    return true;
}

bool kelTokenizer::ReadChar(char& c)
{
    if (m_nRemainingPos >= m_strText.size())
        return false;
    c = m_strText[m_nRemainingPos++];
    return true;
}

bool kelTokenizer::ReadCharIfFound(char c)
{
    if (m_nRemainingPos >= m_strText.size() || m_strText[m_nRemainingPos] != c)
        return false;
    ++m_nRemainingPos;
    return true;
}

bool kelTokenizer::ReadStringIfFound(const std::string& text)
{
    if (m_strText.compare(m_nRemainingPos, text.size(), text) != 0)
        return false;
    m_nRemainingPos += text.size();
    return true;
}

char kelTokenizer::ReadDigitIfFound(bool hex)
{
    if (m_nRemainingPos >= m_strText.size())
        return '\0';
    const char c = m_strText[m_nRemainingPos];
    if (!IsDecimalDigit(c) && !(hex && IsHexLetter(c)))
        return '\0';
    ++m_nRemainingPos;
    return c;
}

char kelTokenizer::ReadIdentifierCharIfFound()
{
    if (m_nRemainingPos >= m_strText.size() || !IsIdentifierChar(m_strText[m_nRemainingPos]))
        return '\0';
    return m_strText[m_nRemainingPos++];
}

bool kelTokenizer::IsIdentifierChar(char c)
{
    return IsAsciiLetter(c) || c == '_';
}

void FillTokenContainer(kelTokenizer& tokenizer)
{
    for (const TokenSetEntry& entry : kTokenSet)
        tokenizer.AddToken(kelToken(entry.type, entry.text, entry.id));
}
