// Syntax: the tokenizer, which turns script text into tokens on demand, or replays
// a vector of ready tokens, for the preprocessor and the parser.
#ifndef TARVO_KELTOKENIZER_H
#define TARVO_KELTOKENIZER_H

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "dllexport.h"
#include "kelToken.h"

/// The escape character of string and character constants, shared by the
/// tokenizer and the parser so that both agree on what starts an escape.
inline constexpr char kelEscapeChar = '\\';

/// A saved reading position of a tokenizer. The parser backtracks with it: it takes
/// a state before trying one reading of the tokens and hands it back to the
/// tokenizer either to undo the attempt (RestoreState) or to keep it (DeleteState).
/// Only the tokenizer can create or read one; the error state and the text are not
/// part of it, so an error recorded during an attempt survives a restore.
class TARVO_API kelTokenizerState
{
private:
    friend class kelTokenizer;
    kelTokenizerState() = default;

    std::size_t m_nRemainingPos = 0;
    bool m_bPeeked = false;
    kelToken m_PeekedToken;
    std::size_t m_nReplayPos = 0;
    bool m_bKeywordConsumedWhitespace = false;
};

/// The tokenizer. It reads one token at a time from its text, with a one-token
/// look-ahead cache, saved states for backtracking, and an error code for text it
/// cannot read. After preprocessing it replays the preprocessor's token vector
/// instead, so the parser reads both sources through the same calls. The fixed
/// tokens come from a sorted known-token table (see FillTokenContainer); constants,
/// identifiers and comments are recognised by rules. Copies are independent except
/// for the replayed vector, which they share, so the preprocessor can scan macro
/// texts with a copy that keeps the table and the escape mode.
class TARVO_API kelTokenizer
{
public:
    /// Empty text and table, escape translation on, no replay, no error.
    kelTokenizer();
    /// Copies everything, the table included; the copy shares the replayed vector
    /// and continues from the same position.
    kelTokenizer(const kelTokenizer& other);
    kelTokenizer& operator=(const kelTokenizer& other);
    ~kelTokenizer();

    /// Makes `text` the whole text and restarts reading at its beginning.
    void SetText(const std::string& text);
    /// A copy of the whole text.
    std::string GetText() const;
    /// Restarts reading: clears the error, the look-ahead cache and the replay count,
    /// and goes back to the beginning of the text or of the replayed vector.
    bool InitProcessing();
    /// Replays `tokens` instead of scanning the text, from the next InitProcessing on.
    /// The vector is not copied and must outlive its use; a null pointer goes back to
    /// scanning the text.
    void SetParsedTokens(const std::vector<kelToken>* tokens);
    /// Whether string constants get their backslash escapes translated.
    void SetReplaceStringEscapesModus(bool replace);
    bool GetReplaceStringEscapesModus() const;
    /// Appends a fixed token to the known-token table, unsorted and without a duplicate test.
    void AddToken(const kelToken& token);
    /// Sorts the known-token table by text; required before scanning.
    void SortTokenContainer();
    /// The known-token table, in its current order.
    const std::vector<kelToken>& GetTokenContainer() const;

    /// An error has been recorded since the last restart.
    bool IsError() const;
    /// The last recorded error: 100 unreadable text, 101 unclosed block comment,
    /// 102 unclosed string constant, 103 unclosed character constant; 0 after a restart.
    int GetErrorCode() const;
    /// Characters of the text consumed so far, a look-ahead token included. While
    /// replaying, the same count in the text that the replayed tokens spell: the end
    /// of the last token consumed or looked ahead, by the offset it carries; 0 after a
    /// restart and for a token without an offset.
    int GetErrorPos() const;
    /// The text that GetErrorPos counts: its first GetErrorPos() characters, or while
    /// replaying the representations of the replayed tokens up to that position.
    std::string GetConsumedText() const;
    /// A measure of reading progress that rises with every consumed token and that a
    /// repeated look-ahead leaves unchanged, so a reader can tell whether a failed
    /// attempt consumed anything: the index of the next token while replaying, and
    /// otherwise twice the text offset reached, less one while a token is looked ahead.
    std::size_t GetReadPosition() const;

    /// The next token, whitespace and comments included, without consuming it.
    /// False at the end of input and on an error.
    bool PeekNextToken(kelToken& out);
    /// The next token, whitespace and comments included, consumed.
    bool GetNextToken(kelToken& out);
    /// Consumes the next token and discards it.
    bool ReadNextToken();
    /// The next token that is not a comment or whitespace, without consuming it; line
    /// ends are skipped only when `skipNewLines` is true, otherwise they are returned.
    /// Fails once an error has been recorded.
    bool PeekRealToken(kelToken& out, bool skipNewLines);
    /// As PeekRealToken, then consumes the token.
    bool GetRealToken(kelToken& out, bool skipNewLines);

    /// A new saved state of the reading position; hand it back exactly once to
    /// RestoreState or DeleteState.
    kelTokenizerState* SaveState();
    /// Goes back to the saved position and deletes the state; false for null.
    bool RestoreState(kelTokenizerState* state);
    /// Deletes the state without going back; false for null.
    bool DeleteState(kelTokenizerState* state);

    /// True when the token last delivered by a read is a keyword ("unsigned", "short",
    /// "long" or a combined "unsigned ..." keyword) that swallowed the whitespace after
    /// it without taking a further word, so that whitespace is missing between this
    /// token and the next. Writers that turn tokens back into text use it to put a
    /// blank in again.
    bool LastKeywordConsumedWhitespace() const;

    /// The character an escape pair stands for: a line feed for 'n', a carriage return
    /// for 'r', a tab for 't', and any other character itself.
    static std::string GetStringEscapeChar(char c);
    /// A string constant of the script language whose value, once the tokenizer
    /// translates its escapes, is exactly `text`: quotes, backslashes and line ends
    /// are escaped, so the literal also stays on one line.
    static std::string MakeStringLiteral(const std::string& text);
    /// Writes one line per token: its index from 0, " >", its representation, "<".
    void DumpTokenContainer(std::ostream& out, const std::vector<kelToken>& tokens) const;

private:
    bool IsReplaying() const { return m_bReplayMode && m_pParsedTokens != nullptr; }
    // The replayed token that was handed out or looked ahead last; null before the first.
    const kelToken* LastReplayedToken() const;
    void RecordError(int code);
    // Hands out the next token from the replayed vector or from the text, uncached.
    bool FetchToken(kelToken& out);
    // Drops the cached token and moves the replay position past it.
    void ConsumeToken();
    // Leaves the next real token in the cache, consuming what comes before it.
    bool SkipToRealToken(bool skipNewLines);
    // Tries the recognisers in their fixed order and records error 100 when none fits.
    bool ScanToken(kelToken& out);

    bool CheckForCommentToken(kelToken& token);
    bool CheckForKnownTokenReplaceInt(kelToken& token);
    bool CheckForKnownToken(kelToken& token, bool consume);
    bool CheckForIntToken(kelToken& token);
    bool CheckForNumberToken(kelToken& token);
    bool CheckForCharToken(kelToken& token);
    bool CheckForStringToken(kelToken& token);
    bool CheckForBoolToken(kelToken& token);
    bool CheckForIdentifierToken(kelToken& token);
    bool ReplaceStringEscapeChars(std::string& text) const;

    bool ReadChar();
    bool ReadChar(char& c);
    bool ReadCharIfFound(char c);
    bool ReadStringIfFound(const std::string& text);
    char ReadDigitIfFound(bool hex);
    char ReadIdentifierCharIfFound();
    static bool IsIdentifierChar(char c);

    std::string m_strText;
    // The remaining text is m_strText from this offset on; the text itself is never cut.
    std::size_t m_nRemainingPos;
    bool m_bPeeked;
    kelToken m_PeekedToken;
    bool m_bReplaceEscapes;
    bool m_bReplayMode;
    bool m_bError;
    int m_nErrorCode;
    std::vector<kelToken> m_TokenContainer;
    const std::vector<kelToken>* m_pParsedTokens;
    // An index rather than an iterator, so a vector that grows between two replays
    // cannot leave a dangling position behind.
    std::size_t m_nReplayPos;
    int m_nReplayCount;
    bool m_bKeywordConsumedWhitespace;
};

/// Loads the language's 85 fixed tokens (whitespace, separators, operators and
/// keywords) into the tokenizer's known-token table; sort it afterwards with
/// SortTokenContainer.
TARVO_API void FillTokenContainer(kelTokenizer& tokenizer);

#endif
