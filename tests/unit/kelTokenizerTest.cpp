// Unit tests of kelTokenizer: the language's token set, scanning of every token
// class with its edge cases and error codes, real-token reading, saved states,
// replay of a token vector, the utilities, and robustness against arbitrary bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kelToken.h"
#include "kelTokenizer.h"
#include "syntax/kelSyntaxErrors.h"

namespace {

using namespace std::string_literals;

// Feeds script text to a tokenizer and compares the result with tokens written as kind, id and
// text. MakeTokenizer prepares the table of fixed tokens and sets the text; ReadAll and
// ReadAllReal then drain it until a read fails, after which the tests look at the error code and
// position. A table of scan cases covers the lexical rules one text per row, while separate tests
// cover look-ahead, saved states, replay from a vector and random bytes. Each test builds its own
// tokenizers, and each saved state is handed back once, through RestoreState or DeleteState.
struct ExpectedToken
{
    kelTokenType type;
    int id;
    std::string text;
};

// Compares all three fields, unlike kelToken's own comparison, which looks at the text only. A
// keyword delivered as an identifier with the same text therefore fails a test. EXPECT_EQ on
// vectors of expected tokens needs this operator.
bool operator==(const ExpectedToken& a, const ExpectedToken& b)
{
    return a.type == b.type && a.id == b.id && a.text == b.text;
}

// Used by the test framework to print mismatches. Line ends and tabs are shown as escapes, so
// "\r\n" and "\n\r" can be told apart in a failure message that stays on one line.
std::ostream& operator<<(std::ostream& out, const ExpectedToken& token)
{
    std::string shown;
    for (char c : token.text)
    {
        if (c == '\n')
            shown += "\\n";
        else if (c == '\r')
            shown += "\\r";
        else if (c == '\t')
            shown += "\\t";
        else
            shown += c;
    }
    return out << "(" << token.type << "," << token.id << ",\"" << shown << "\")";
}

// These helpers keep the expectation tables short. Whitespace, identifiers and comments carry id
// 0, while separators, operators and keywords get their id from the caller.
ExpectedToken Ws(const std::string& text) { return {TOKEN_WHITESPACE, 0, text}; }
ExpectedToken Sep(const std::string& text, int id) { return {TOKEN_SPECIAL_CHAR, id, text}; }
ExpectedToken Op(const std::string& text, int id) { return {TOKEN_OPERATOR, id, text}; }
ExpectedToken Kw(const std::string& text, int id) { return {TOKEN_KEYWORD, id, text}; }
// For constants the id gives the type of value, from 1 for bool to 5 for char, so Int("2") stands
// for kind TOKEN_CONSTANT, id 3 and text "2".
ExpectedToken Bool(const std::string& text) { return {TOKEN_CONSTANT, 1, text}; }
ExpectedToken Str(const std::string& text) { return {TOKEN_CONSTANT, 2, text}; }
ExpectedToken Int(const std::string& text) { return {TOKEN_CONSTANT, 3, text}; }
ExpectedToken Float(const std::string& text) { return {TOKEN_CONSTANT, 4, text}; }
ExpectedToken Chr(const std::string& text) { return {TOKEN_CONSTANT, 5, text}; }
ExpectedToken Id(const std::string& text) { return {TOKEN_IDENTIFIER, 0, text}; }
ExpectedToken Comment(const std::string& text) { return {TOKEN_COMMENT, 0, text}; }

// Drops the offset, so comparisons made through this helper say nothing about positions; the
// offset tests check those directly.
ExpectedToken FromToken(const kelToken& token)
{
    return {token.GetType(), token.GetId(), token.GetString()};
}

// Filling must come before sorting, since the sort arranges the entries already in the table.
// Without the fill not even a blank is recognised.
kelTokenizer MakeTokenizer(const std::string& text = "")
{
    kelTokenizer tokenizer;
    FillTokenContainer(tokenizer);
    tokenizer.SortTokenContainer();
    tokenizer.SetText(text);
    return tokenizer;
}

// Stops at the end of the text and at an error alike. A caller that needs to tell the two apart
// has to ask for the error code afterwards.
std::vector<ExpectedToken> ReadAll(kelTokenizer& tokenizer)
{
    std::vector<ExpectedToken> tokens;
    kelToken token;
    while (tokenizer.GetNextToken(token))
        tokens.push_back(FromToken(token));
    return tokens;
}

// Works like ReadAll but without comments and blanks; line ends are left out as well when
// skipNewLines is true and come back as whitespace tokens when it is false.
std::vector<ExpectedToken> ReadAllReal(kelTokenizer& tokenizer, bool skipNewLines)
{
    std::vector<ExpectedToken> tokens;
    kelToken token;
    while (tokenizer.GetRealToken(token, skipNewLines))
        tokens.push_back(FromToken(token));
    return tokens;
}

// The language's token set, written out independently of the tokenizer's own table.
const std::vector<ExpectedToken> kTokenSet = {
    Ws(" "), Ws("\t"), Ws("\n"), Ws("\r"), Ws("\r\n"), Ws("\n\r"),
    Sep("(", 220), Sep(")", 221), Sep(";", 222), Sep("{", 223), Sep("}", 224),
    Sep("]", 225), Sep("#", 226), Sep(":", 227), Sep("\\", 228), Sep("##", 229),
    Op("+", 100), Op("-", 101), Op("*", 102), Op("/", 103), Op("%", 104), Op("=", 105),
    Op("<", 106), Op(">", 107), Op("==", 108), Op("!=", 109), Op("&&", 110), Op("||", 111),
    Op("!", 112), Op("++", 113), Op("--", 114), Op(",", 115), Op("&", 116), Op(".", 117),
    Op("[", 118), Op("~", 119), Op("->", 120), Op("?", 121), Op("<=", 122), Op(">=", 123),
    Op("|", 124), Op("<<", 129), Op(">>", 130), Op("sizeof", 132), Op("new", 42),
    Op("delete", 43), Op("typeof", 61), Op("__exists", 62), Op("_*exists", 63),
    Op("__dbghalt", 64),
    Kw("void", 10), Kw("bool", 11), Kw("char", 12), Kw("int", 14), Kw("short", 16),
    Kw("long", 18), Kw("unsigned", 20), Kw("float", 21), Kw("double", 22), Kw("string", 23),
    Kw("while", 30), Kw("do", 31), Kw("for", 32), Kw("if", 33), Kw("else", 34),
    Kw("return", 35), Kw("break", 36), Kw("continue", 37), Kw("class", 38), Kw("struct", 39),
    Kw("this", 40), Kw("typedef", 41), Kw("const", 44), Kw("virtual", 45), Kw("private", 46),
    Kw("protected", 47), Kw("public", 48), Kw("extern", 49), Kw("static", 50),
    Kw("switch", 125), Kw("case", 126), Kw("default", 127), Kw("goto", 128),
    Kw("operator", 131), Kw("template", 133),
};

TEST(kelTokenizerTest, TokenSetHoldsTheLanguagesFixedTokensSorted)
{
    const kelTokenizer tokenizer = MakeTokenizer();
    const std::vector<kelToken>& table = tokenizer.GetTokenContainer();
    // The lookup loop below only proves that the listed tokens are in the table; an extra table
    // entry would show up in these size checks. They are fatal assertions, so front() and back()
    // are not reached on an empty table.
    ASSERT_EQ(kTokenSet.size(), 85u);
    ASSERT_EQ(table.size(), 85u);
    EXPECT_EQ(table.front().GetString(), "\t");
    EXPECT_EQ(table.back().GetString(), "~");
    // The predicate matches a neighbouring pair that is equal or descending, so reaching the end
    // means strictly ascending order without duplicates. The binary search below relies on that
    // order.
    EXPECT_TRUE(std::adjacent_find(table.begin(), table.end(),
                                   [](const kelToken& a, const kelToken& b) { return !(a < b); }) ==
                table.end())
        << "the table is not strictly ascending";
    for (const ExpectedToken& expected : kTokenSet)
    {
        // The kind and id of the probe do not matter, because tokens compare by text. The kind and
        // id of the entry that was found are checked afterwards.
        const kelToken probe(TOKEN_EMPTY, expected.text, 0);
        const auto found = std::lower_bound(table.begin(), table.end(), probe);
        // lower_bound answers the first entry not less than the probe, which may be a different
        // token or the end, so both have to be ruled out before the entry is used.
        ASSERT_TRUE(found != table.end() && *found == probe) << "missing " << expected;
        EXPECT_EQ(FromToken(*found), expected);
    }
}

TEST(kelTokenizerTest, EveryFixedTokenScansAloneAsItself)
{
    for (const ExpectedToken& expected : kTokenSet)
    {
        kelTokenizer tokenizer = MakeTokenizer(expected.text);
        const std::vector<ExpectedToken> tokens = ReadAll(tokenizer);
        // A bare "unsigned" at the end of the text means unsigned int.
        const ExpectedToken wanted = expected.text == "unsigned" ? Kw("unsigned int", 15) : expected;
        // Comparing with a one-element list also catches a token that falls apart: "\r\n" must
        // come back as one line end and "##" as one separator, not as two tokens each.
        EXPECT_EQ(tokens, std::vector<ExpectedToken>{wanted});
        EXPECT_FALSE(tokenizer.IsError()) << expected;
    }
}

TEST(kelTokenizerTest, WithoutTheTokenSetNoFixedTokenIsRecognised)
{
    kelTokenizer tokenizer;
    tokenizer.SetText("a b");
    // Names are scanned without the table, so "a" is still read. The blank at index 1 is a table
    // entry, and with the table empty it counts as unreadable text.
    EXPECT_EQ(ReadAll(tokenizer), std::vector<ExpectedToken>{Id("a")});
    EXPECT_EQ(tokenizer.GetErrorCode(), TOKENIZER_UNREADABLE_TEXT);
    EXPECT_EQ(tokenizer.GetErrorPos(), 1);
}

// One text with the tokens, error code and position expected after reading it to the end or to the
// first failure. The defaults describe a text that is read completely without an error.
struct ScanCase
{
    std::string name;
    std::string text;
    std::vector<ExpectedToken> tokens;
    int errorCode = 0; // code after reading with GetNextToken until it fails
    int errorPos = -1; // GetErrorPos at that moment; -1 means the whole text
    // Rows are filled by position, so a row that turns this off must also spell out the error code
    // 0 and the position -1 before it.
    bool replaceEscapes = true;
};

// The C++ escapes lie on top of the script's own: "\"a\\tb\"" is a script string holding a
// backslash and a t, which becomes a tab or stays two characters depending on the last field. The
// row with the nul byte needs the s suffix, or the text would end at that byte. Some keywords
// swallow what follows: "unsigned x" yields "unsigned int" and the name, with no blank between
// them, whereas a comment after "unsigned" prevents the joining with "char".
const std::vector<ScanCase> kScanCases = {
    {"empty text", "", {}, 0, 0},
    {"statement", "a = b;", {Id("a"), Ws(" "), Op("=", 105), Ws(" "), Id("b"), Sep(";", 222)}},
    {"every class",
     "if(x[2]>=1.5){s=\"t\";c='q';b=false;}//e",
     {Kw("if", 33), Sep("(", 220), Id("x"), Op("[", 118), Int("2"), Sep("]", 225), Op(">=", 123),
      Float("1.5"), Sep(")", 221), Sep("{", 223), Id("s"), Op("=", 105), Str("t"), Sep(";", 222),
      Id("c"), Op("=", 105), Chr("q"), Sep(";", 222), Id("b"), Op("=", 105), Bool("false"),
      Sep(";", 222), Sep("}", 224), Comment("//e")}},
    // The longest text of the token set wins; what the set lacks comes as single characters.
    {"longest operator first", "a<<=b->c", {Id("a"), Op("<<", 129), Op("=", 105), Id("b"), Op("->", 120), Id("c")}},
    {"no compound assignment", "a+=1", {Id("a"), Op("+", 100), Op("=", 105), Int("1")}},
    {"or operators", "a||b|c", {Id("a"), Op("||", 111), Id("b"), Op("|", 124), Id("c")}},
    {"scope is two colons", "A::b", {Id("A"), Sep(":", 227), Sep(":", 227), Id("b")}},
    {"preprocessor separators", "#a##b\\", {Sep("#", 226), Id("a"), Sep("##", 229), Id("b"), Sep("\\", 228)}},
    {"line ends", "\r\n\n\r\r \t", {Ws("\r\n"), Ws("\n\r"), Ws("\r"), Ws(" "), Ws("\t")}},
    {"signs are operators", "-7+.5", {Op("-", 101), Int("7"), Op("+", 100), Op(".", 117), Int("5")}},
    // Combined keywords.
    {"unsigned before a name", "unsigned x", {Kw("unsigned int", 15), Id("x")}},
    {"unsigned across line end", "unsigned\n char c", {Kw("unsigned char", 13), Ws(" "), Id("c")}},
    {"unsigned int", "unsigned int", {Kw("unsigned int", 15)}},
    {"unsigned short", "unsigned\tshort", {Kw("unsigned short", 17)}},
    {"unsigned long int", "unsigned long int", {Kw("unsigned long", 19), Ws(" "), Kw("int", 14)}},
    {"unsigned const", "unsigned const", {Kw("unsigned", 20), Kw("const", 44)}},
    {"unsigned before comment", "unsigned /*c*/char",
     {Kw("unsigned", 20), Comment("/*c*/"), Kw("char", 12)}},
    {"unsigned before number", "unsigned 5", {Kw("unsigned int", 15), Int("5")}},
    {"unsigned before longer name", "unsigned charx", {Kw("unsigned int", 15), Id("charx")}},
    {"short int", "short int", {Kw("short", 16)}},
    {"long int name", "long int x", {Kw("long", 18), Ws(" "), Id("x")}},
    {"short name", "short\tx", {Kw("short", 16), Id("x")}},
    {"long alone", "long", {Kw("long", 18)}},
    // Word boundaries: letters and underscores count, digits do not.
    {"int2", "int2", {Kw("int", 14), Int("2")}},
    {"for1", "for1", {Kw("for", 32), Int("1")}},
    {"doX", "doX", {Id("doX")}},
    {"do and double", "do double", {Kw("do", 31), Ws(" "), Kw("double", 22)}},
    {"newX", "newX", {Id("newX")}},
    {"new X", "new X", {Op("new", 42), Ws(" "), Id("X")}},
    {"delete_me", "delete_me", {Id("delete_me")}},
    {"typeof call", "typeof(x)", {Op("typeof", 61), Sep("(", 220), Id("x"), Sep(")", 221)}},
    {"__existsX", "__existsX", {Id("__existsX")}},
    {"sizeofX", "sizeofX", {Op("sizeof", 132), Id("X")}},
    {"__dbghaltx", "__dbghaltx", {Op("__dbghalt", 64), Id("x")}},
    {"thistle", "thistle", {Id("thistle")}},
    {"if_x", "if_x", {Id("if_x")}},
    {"trueValue", "trueValue", {Bool("true"), Id("Value")}},
    {"falsehood", "falsehood", {Bool("false"), Id("hood")}},
    {"identifier with digits", "_a1b2 x9", {Id("_a1b2"), Ws(" "), Id("x9")}},
    // Numbers.
    {"0x alone", "0x", {Int("0x")}},
    {"hex digits", "0x1fA9g", {Int("0x1fA9"), Id("g")}},
    {"upper-case X", "0X10", {Int("0"), Id("X10")}},
    {"hex then point", "0x1.5", {Int("0x1"), Op(".", 117), Int("5")}},
    {"leading zeros", "007", {Int("007")}},
    {"exponent without digits", "1e", {Float("1e")}},
    {"point without digits", "5.", {Float("5.")}},
    {"float suffix", "1.5f", {Float("1.5"), Id("f")}},
    {"two points", "1.2.3", {Float("1.2"), Op(".", 117), Int("3")}},
    {"signed exponents", "1e-5 2E+3x", {Float("1e-5"), Ws(" "), Float("2E+3"), Id("x")}},
    // Character constants.
    {"char", "'a'", {Chr("a")}},
    {"escaped char", "'\\n'", {Chr("\\n")}},
    {"escaped quote char", "'\\''", {Chr("\\'")}},
    {"three quotes", "'''", {Chr("'")}},
    {"char unclosed", "'a", {}, TOKENIZER_UNCLOSED_CHAR, 0},
    {"quote alone", "x '", {Id("x"), Ws(" ")}, TOKENIZER_UNCLOSED_CHAR, 2},
    {"escape at end", "'\\", {}, TOKENIZER_UNCLOSED_CHAR, 0},
    {"two characters", "'ab'", {}, TOKENIZER_UNCLOSED_CHAR, 0},
    // String constants.
    {"escapes translated", "\"a\\tb\"", {Str("a\tb")}},
    {"escapes kept", "\"a\\tb\"", {Str("a\\tb")}, 0, -1, false},
    {"escaped quotes", "\"say \\\"hi\\\"\"", {Str("say \"hi\"")}},
    {"escaped quotes kept", "\"say \\\"hi\\\"\"", {Str("say \\\"hi\\\"")}, 0, -1, false},
    {"two escaped quotes", "\"\\\"\\\"\"", {Str("\"\"")}},
    {"trailing double backslash", "\"ab\\\\\" x", {Str("ab\\"), Ws(" "), Id("x")}},
    {"trailing double backslash kept", "\"ab\\\\\"", {Str("ab\\\\")}, 0, -1, false},
    {"produced backslash not read again", "\"\\\\n\\x\\0\"", {Str("\\nx0")}},
    {"string spans lines", "\"a\nb\"", {Str("a\nb")}},
    {"empty string", "\"\"", {Str("")}},
    {"string unclosed", "x \"abc", {Id("x"), Ws(" ")}, TOKENIZER_UNCLOSED_STRING, 2},
    {"string ends in escaped quote", "\"abc\\\"", {}, TOKENIZER_UNCLOSED_STRING, 0},
    {"string ends in backslash", "\"abc\\", {}, TOKENIZER_UNCLOSED_STRING, 0},
    // Comments.
    {"line comment at end", "// end", {Comment("// end")}},
    {"line comment then line end", "a // c\nb", {Id("a"), Ws(" "), Comment("// c"), Ws("\n"), Id("b")}},
    {"line comment then carriage return", "//x\r\ny", {Comment("//x"), Ws("\r\n"), Id("y")}},
    {"block comments do not nest", "/* a /* b */c", {Comment("/* a /* b */"), Id("c")}},
    {"unclosed block comment goes on as operators", "/*/ x",
     {Op("/", 103), Op("*", 102), Op("/", 103), Ws(" "), Id("x")}, TOKENIZER_UNCLOSED_COMMENT},
    // Unreadable text: nothing is consumed.
    {"dollar", "$", {}, TOKENIZER_UNREADABLE_TEXT, 0},
    {"caret", "a ^ b", {Id("a"), Ws(" ")}, TOKENIZER_UNREADABLE_TEXT, 2},
    {"byte above 0x7f", "a\xE9", {Id("a")}, TOKENIZER_UNREADABLE_TEXT, 1},
    {"nul byte", "a\0b"s, {Id("a")}, TOKENIZER_UNREADABLE_TEXT, 1},
    {"form feed", "\f", {}, TOKENIZER_UNREADABLE_TEXT, 0},
};

TEST(kelTokenizerTest, ScansEachCaseIntoTheExpectedTokens)
{
    for (const ScanCase& scanCase : kScanCases)
    {
        SCOPED_TRACE(scanCase.name);
        kelTokenizer tokenizer = MakeTokenizer();
        // Set before the text, so that the mode is in place before any part of the row is read.
        tokenizer.SetReplaceStringEscapesModus(scanCase.replaceEscapes);
        tokenizer.SetText(scanCase.text);
        EXPECT_EQ(ReadAll(tokenizer), scanCase.tokens);
        // The code is read after the last failed read. For the unclosed block comment it was set
        // earlier, at the first slash, and must still be there once the rest has been read as
        // ordinary tokens.
        EXPECT_EQ(tokenizer.GetErrorCode(), scanCase.errorCode);
        EXPECT_EQ(tokenizer.IsError(), scanCase.errorCode != 0);
        // Without a given position the whole text must have been consumed: "a = b;" expects 6.
        // Rows that stop early name the index of the text that could not be read.
        const int expectedPos =
            scanCase.errorPos >= 0 ? scanCase.errorPos : static_cast<int>(scanCase.text.size());
        EXPECT_EQ(tokenizer.GetErrorPos(), expectedPos);
    }
}

TEST(kelTokenizerTest, UnreadableTextFailsAgainWithoutBeingConsumed)
{
    kelTokenizer tokenizer = MakeTokenizer("a$");
    kelToken token;
    ASSERT_TRUE(tokenizer.GetNextToken(token));
    // The second pass shows that failing changes nothing: both kinds of read fail again with the
    // same code, and the position stays on the "$" at index 1. Peeking first also shows that a
    // failed peek leaves no token waiting for the next read.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        EXPECT_FALSE(tokenizer.PeekNextToken(token));
        EXPECT_FALSE(tokenizer.GetNextToken(token));
        EXPECT_EQ(tokenizer.GetErrorCode(), TOKENIZER_UNREADABLE_TEXT);
        EXPECT_EQ(tokenizer.GetErrorPos(), 1);
    }
    // Only a restart clears the error.
    EXPECT_TRUE(tokenizer.InitProcessing());
    EXPECT_FALSE(tokenizer.IsError());
    EXPECT_EQ(tokenizer.GetErrorCode(), 0);
    // The restart rewinds as well, so reading begins with "a" again.
    ASSERT_TRUE(tokenizer.GetNextToken(token));
    EXPECT_EQ(token.GetString(), "a");
}

TEST(kelTokenizerTest, UnclosedBlockCommentFailsRealReadsJustAfterTheSlash)
{
    kelTokenizer tokenizer = MakeTokenizer("x /* abc");
    kelToken token;
    ASSERT_TRUE(tokenizer.GetRealToken(token, true));
    EXPECT_EQ(token.GetString(), "x");
    EXPECT_FALSE(tokenizer.PeekRealToken(token, true));
    EXPECT_EQ(tokenizer.GetErrorCode(), TOKENIZER_UNCLOSED_COMMENT);
    // The slash is at index 2, and position 3 counts it as consumed. The following read, which
    // asks for line ends too, fails without moving any further.
    EXPECT_EQ(tokenizer.GetErrorPos(), 3);
    EXPECT_FALSE(tokenizer.GetRealToken(token, false));
    EXPECT_EQ(tokenizer.GetErrorPos(), 3);

    // A plain read hands out the "/" with the error flag set.
    tokenizer.InitProcessing();
    // These three reads deliver "x", the blank and the slash. Unlike the real reads above, a plain
    // read succeeds here, so its caller has to check the error flag as well as the return value.
    ASSERT_TRUE(tokenizer.GetNextToken(token));
    ASSERT_TRUE(tokenizer.GetNextToken(token));
    ASSERT_TRUE(tokenizer.GetNextToken(token));
    EXPECT_EQ(FromToken(token), Op("/", 103));
    EXPECT_TRUE(tokenizer.IsError());
    EXPECT_EQ(tokenizer.GetErrorCode(), TOKENIZER_UNCLOSED_COMMENT);
}

TEST(kelTokenizerTest, RealTokensSkipCommentsBlanksAndLineEndsAsAsked)
{
    kelTokenizer tokenizer = MakeTokenizer("a = b;");
    EXPECT_EQ(ReadAllReal(tokenizer, true), (std::vector<ExpectedToken>{Id("a"), Op("=", 105), Id("b"), Sep(";", 222)}));

    // Setting a new text restarts the reading, so the same tokenizer and its table serve several
    // texts.
    tokenizer.SetText("x\ny");
    EXPECT_EQ(ReadAllReal(tokenizer, false), (std::vector<ExpectedToken>{Id("x"), Ws("\n"), Id("y")}));
    // The text has been read to its end, so it must be rewound before it can be read in the other
    // mode.
    tokenizer.InitProcessing();
    EXPECT_EQ(ReadAllReal(tokenizer, true), (std::vector<ExpectedToken>{Id("x"), Id("y")}));

    tokenizer.SetText("x /*c*/\t// d\r\n y");
    // The block comment, the tab, the line comment and the blank all disappear, but the line end
    // after the line comment is not part of that comment and stays a token of its own.
    EXPECT_EQ(ReadAllReal(tokenizer, false), (std::vector<ExpectedToken>{Id("x"), Ws("\r\n"), Id("y")}));
    EXPECT_FALSE(tokenizer.IsError());
}

TEST(kelTokenizerTest, PeekedTokensWaitAndCountAsConsumed)
{
    kelTokenizer tokenizer = MakeTokenizer("  abc def");
    kelToken token;
    ASSERT_TRUE(tokenizer.PeekRealToken(token, true));
    EXPECT_EQ(token.GetString(), "abc");
    // "abc" occupies indexes 2 to 4. It is only waiting, yet the position is already 5, just
    // behind it.
    EXPECT_EQ(tokenizer.GetErrorPos(), 5);
    // A plain peek answers the token that is already waiting, not the blanks that the real peek
    // skipped before it.
    ASSERT_TRUE(tokenizer.PeekNextToken(token));
    EXPECT_EQ(token.GetString(), "abc");
    // Drops the waiting "abc" without handing it out, so the next token is the blank at index 5
    // and the position moves to 6.
    EXPECT_TRUE(tokenizer.ReadNextToken());
    ASSERT_TRUE(tokenizer.GetNextToken(token));
    EXPECT_EQ(token.GetString(), " ");
    EXPECT_EQ(tokenizer.GetErrorPos(), 6);
}

TEST(kelTokenizerTest, RestoredStateHidesTheLookAheadInText)
{
    kelTokenizer tokenizer = MakeTokenizer("a b c");
    kelToken token;
    ASSERT_TRUE(tokenizer.GetRealToken(token, true));
    ASSERT_TRUE(tokenizer.PeekRealToken(token, true)); // b waits in the cache
    kelTokenizerState* state = tokenizer.SaveState();
    // "b" is at index 2 and already counts as consumed, so the saved position is 3.
    const int savedPos = tokenizer.GetErrorPos();
    EXPECT_EQ(ReadAllReal(tokenizer, true), (std::vector<ExpectedToken>{Id("b"), Id("c")}));
    EXPECT_TRUE(tokenizer.RestoreState(state));
    EXPECT_EQ(tokenizer.GetErrorPos(), savedPos);
    // Even a plain read starts with "b" and not with the blank before it: the look-ahead had
    // passed that blank before the state was saved. The blank before "c" had not been reached and
    // is delivered.
    EXPECT_EQ(ReadAll(tokenizer), (std::vector<ExpectedToken>{Id("b"), Ws(" "), Id("c")}));
}

TEST(kelTokenizerTest, StatesKeepNeitherErrorNorText)
{
    kelTokenizer tokenizer = MakeTokenizer("a $");
    kelTokenizerState* state = tokenizer.SaveState();
    ReadAll(tokenizer);
    ASSERT_EQ(tokenizer.GetErrorCode(), TOKENIZER_UNREADABLE_TEXT);
    EXPECT_TRUE(tokenizer.RestoreState(state));
    // The state was saved before the error occurred, but restoring it only moves the position back
    // to 0. The error stays set until processing is restarted.
    EXPECT_TRUE(tokenizer.IsError());
    EXPECT_EQ(tokenizer.GetErrorCode(), TOKENIZER_UNREADABLE_TEXT);
    EXPECT_EQ(tokenizer.GetErrorPos(), 0);

    kelTokenizerState* kept = tokenizer.SaveState();
    kelToken token;
    // Reading goes on from the restored position although the error flag is still set.
    ASSERT_TRUE(tokenizer.GetNextToken(token));
    EXPECT_TRUE(tokenizer.DeleteState(kept));
    // Deleting a state discards it without rewinding, so the position stays behind the "a" that
    // was read after saving.
    EXPECT_EQ(tokenizer.GetErrorPos(), 1);
    EXPECT_FALSE(tokenizer.RestoreState(nullptr));
    EXPECT_FALSE(tokenizer.DeleteState(nullptr));
}

TEST(kelTokenizerTest, ReplaysAGivenTokenVector)
{
    const std::vector<kelToken> replayed = {kelToken(TOKEN_IDENTIFIER, "x", 0),
                                            kelToken(TOKEN_WHITESPACE, "\n", 0),
                                            kelToken(TOKEN_CONSTANT, "abc", 2)};
    kelTokenizer tokenizer = MakeTokenizer("ignored text");
    // The tokenizer is given the address of the vector, which must therefore outlive its use. Here
    // the vector is declared first and so is destroyed last.
    tokenizer.SetParsedTokens(&replayed);
    tokenizer.InitProcessing();

    kelToken token;
    ASSERT_TRUE(tokenizer.GetNextToken(token));
    EXPECT_EQ(FromToken(token), Id("x"));
    kelTokenizerState* state = tokenizer.SaveState();
    ASSERT_TRUE(tokenizer.GetNextToken(token));
    EXPECT_EQ(FromToken(token), Ws("\n"));
    ASSERT_TRUE(tokenizer.GetNextToken(token));
    EXPECT_EQ(FromToken(token), Str("abc"));
    // The end of the vector behaves like the end of a text: the read fails, but no error is set.
    EXPECT_FALSE(tokenizer.GetNextToken(token));
    EXPECT_FALSE(tokenizer.IsError());
    // These tokens were built by hand and have no offsets, so the position stays 0 throughout the
    // replay.
    EXPECT_EQ(tokenizer.GetErrorPos(), 0);

    EXPECT_TRUE(tokenizer.RestoreState(state));
    // Leaves the line end waiting, so the copy made next takes over a pending token as well as the
    // position.
    ASSERT_TRUE(tokenizer.PeekNextToken(token));
    EXPECT_EQ(FromToken(token), Ws("\n"));

    // A copy shares the vector and goes on from the same position on its own.
    kelTokenizer copy(tokenizer);
    // The copy drops its waiting line end because line ends are skipped. The original still
    // delivers its own, which shows that the waiting token is not shared.
    EXPECT_EQ(ReadAllReal(copy, true), std::vector<ExpectedToken>{Str("abc")});
    EXPECT_EQ(ReadAllReal(tokenizer, false), (std::vector<ExpectedToken>{Ws("\n"), Str("abc")}));

    tokenizer.InitProcessing();
    // Restarting goes back to the first token of the vector and does not switch to the text.
    EXPECT_EQ(ReadAll(tokenizer).size(), 3u);

    // Without a vector the text is scanned again.
    tokenizer.SetParsedTokens(nullptr);
    tokenizer.InitProcessing();
    EXPECT_EQ(ReadAllReal(tokenizer, true), (std::vector<ExpectedToken>{Id("ignored"), Id("text")}));
}

TEST(kelTokenizerTest, ScannedTokensCarryTheirOffsets)
{
    // The string's offset is that of its opening quote, 2, although its text is only "s". The
    // comment covers 6 to 12 and the line end 13 and 14, so "unsigned" starts at 15. It takes the
    // line end and the blank behind it along, which puts "x" at 25.
    kelTokenizer tokenizer = MakeTokenizer("a \"s\" /* c */\r\nunsigned\n x");
    std::vector<int> offsets;
    kelToken token;
    while (tokenizer.GetNextToken(token))
        offsets.push_back(token.GetOffset());
    // The combined keyword begins at "unsigned"; the line end it swallowed has no token.
    EXPECT_EQ(offsets, (std::vector<int>{0, 1, 2, 5, 6, 13, 15, 25}));
}

// While replaying, the position is the end of the last token handed out or looked
// ahead, in the text that the tokens' offsets refer to, as text mode counts it.
TEST(kelTokenizerTest, ReplayPositionFollowsTheTokensOffsets)
{
    const std::string text = "{ \"ab\"\n x; }";
    kelTokenizer scanner = MakeTokenizer(text);
    std::vector<kelToken> replayed;
    kelToken token;
    // Plain reads keep the whitespace tokens. The replay needs them to give back the complete text
    // at the end.
    while (scanner.GetNextToken(token))
        replayed.push_back(token);

    // The tokenizer's own text differs from the replayed one, so the consumed text expected below
    // can come only from the tokens.
    kelTokenizer tokenizer = MakeTokenizer("ignored");
    tokenizer.SetParsedTokens(&replayed);
    tokenizer.InitProcessing();
    EXPECT_EQ(tokenizer.GetErrorPos(), 0);
    EXPECT_EQ(tokenizer.GetConsumedText(), "");
    ASSERT_TRUE(tokenizer.GetRealToken(token, true));
    ASSERT_TRUE(tokenizer.PeekRealToken(token, true));
    // The string starts at offset 2 and its end at 6 includes both quotes, although the token's
    // text has just two characters.
    EXPECT_EQ(tokenizer.GetErrorPos(), 6);
    EXPECT_EQ(tokenizer.GetConsumedText(), "{ \"ab\"");
    kelTokenizerState* state = tokenizer.SaveState();
    ASSERT_TRUE(tokenizer.GetRealToken(token, true));
    ASSERT_TRUE(tokenizer.PeekRealToken(token, true));
    // The read hands out the waiting string, and the peek then passes the line end and the blank
    // to reach "x" at index 8, so the position becomes 9.
    EXPECT_EQ(tokenizer.GetErrorPos(), 9);
    EXPECT_EQ(tokenizer.GetConsumedText(), "{ \"ab\"\n x");
    EXPECT_TRUE(tokenizer.RestoreState(state));
    // Restoring brings back the position of the look-ahead too, not just that of the last token
    // handed out.
    EXPECT_EQ(tokenizer.GetErrorPos(), 6);
    // Discards the waiting string and then every token up to the end of the vector, so the final
    // position must be 12, the length of the text.
    while (tokenizer.ReadNextToken())
    {
    }
    EXPECT_EQ(tokenizer.GetErrorPos(), static_cast<int>(text.size()));
    EXPECT_EQ(tokenizer.GetConsumedText(), text);

    // The same text scanned gives the same positions.
    kelTokenizer scanning = MakeTokenizer(text);
    ASSERT_TRUE(scanning.GetRealToken(token, true));
    ASSERT_TRUE(scanning.PeekRealToken(token, true));
    EXPECT_EQ(scanning.GetErrorPos(), 6);
    EXPECT_EQ(scanning.GetConsumedText(), "{ \"ab\"");
}

TEST(kelTokenizerTest, CopiesScanIndependently)
{
    kelTokenizer tokenizer = MakeTokenizer("a b");
    kelToken token;
    ASSERT_TRUE(tokenizer.GetNextToken(token));
    kelTokenizer copy(tokenizer);
    copy.SetReplaceStringEscapesModus(false);
    // The copy reads to its end before the original goes on. If they shared a position, the
    // original would find nothing left.
    EXPECT_EQ(ReadAll(copy), (std::vector<ExpectedToken>{Ws(" "), Id("b")}));
    EXPECT_EQ(ReadAll(tokenizer), (std::vector<ExpectedToken>{Ws(" "), Id("b")}));
    // The mode was switched off in the copy only, so the original must still have it on.
    EXPECT_TRUE(tokenizer.GetReplaceStringEscapesModus());
    EXPECT_EQ(copy.GetText(), "a b");
    EXPECT_EQ(copy.GetTokenContainer().size(), 85u);
}

TEST(kelTokenizerTest, TellsWhenAKeywordSwallowedTheFollowingWhitespace)
{
    struct Case
    {
        std::string text;
        // Whether whitespace after the keyword vanished without a token of its own.
        bool consumed;
    };
    // True means that the blank was swallowed and the keyword did not join the next word. In
    // "short int x" and "unsigned\n char" the whitespace lies inside the combined keyword, "long("
    // has none, and "int" leaves its blank behind as a separate token.
    const std::vector<Case> cases = {
        {"unsigned x", true},  {"unsigned const", true}, {"long\nx", true},
        {"short int x", false}, {"unsigned int x", false}, {"unsigned\n char", false},
        {"long", false},        {"unsigned", false},      {"long(", false},
        {"int x", false},
    };
    for (const Case& c : cases)
    {
        kelTokenizer tokenizer = MakeTokenizer(c.text);
        kelToken token;
        ASSERT_TRUE(tokenizer.GetNextToken(token)) << c.text;
        EXPECT_EQ(tokenizer.LastKeywordConsumedWhitespace(), c.consumed) << c.text;
    }
    // The answer belongs to the token last read, also when it was peeked before a restore.
    kelTokenizer tokenizer = MakeTokenizer("long x");
    kelToken token;
    kelTokenizerState* state = tokenizer.SaveState();
    ASSERT_TRUE(tokenizer.PeekNextToken(token));
    // Saved while "long" is waiting, so this state has to carry the answer for a token that was
    // peeked but not yet read.
    kelTokenizerState* peeked = tokenizer.SaveState();
    EXPECT_TRUE(tokenizer.LastKeywordConsumedWhitespace());
    ASSERT_TRUE(tokenizer.ReadNextToken());
    // Reads "x", since the blank after "long" was swallowed together with the keyword. The answer
    // now belongs to "x" and is false.
    ASSERT_TRUE(tokenizer.GetNextToken(token));
    EXPECT_FALSE(tokenizer.LastKeywordConsumedWhitespace());
    EXPECT_TRUE(tokenizer.RestoreState(peeked));
    EXPECT_TRUE(tokenizer.LastKeywordConsumedWhitespace());
    // This state was never restored, so it is given back by deleting it.
    EXPECT_TRUE(tokenizer.DeleteState(state));
}

TEST(kelTokenizerTest, EscapeCharacters)
{
    EXPECT_EQ(kelEscapeChar, '\\');
    // The letters n, r and t turn into control characters, and every other character listed stands
    // for itself. So \0 yields the digit 0 and not a nul byte.
    const std::vector<std::pair<char, std::string>> cases = {
        {'n', "\n"}, {'r', "\r"}, {'t', "\t"}, {'\\', "\\"}, {'"', "\""}, {'\'', "'"}, {'0', "0"}, {'x', "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelTokenizer::GetStringEscapeChar(c.first), c.second) << c.first;
}

TEST(kelTokenizerTest, DumpsOneLinePerTokenWithItsRepresentation)
{
    const kelTokenizer tokenizer = MakeTokenizer();
    std::ostringstream out;
    // The dump shows the tokens passed in, not the tokenizer's own table, and numbers them from 0.
    // The string constant appears in its quotes because the representation is printed rather than
    // the bare text.
    tokenizer.DumpTokenContainer(out, {kelToken(TOKEN_IDENTIFIER, "x", 0), kelToken(TOKEN_CONSTANT, "abc", 2)});
    EXPECT_EQ(out.str(), "0 >x<\n1 >\"abc\"<\n");
}

TEST(kelTokenizerTest, ArbitraryBytesNeverCrashOrLoop)
{
    // Bytes that start or end tokens are drawn more often than the rest.
    const std::string interesting = "/*'\"\\\n\r \t0x.eE+-_aZ9u$^#<=>|&";
    // The fixed seed repeats the same inputs from run to run, so a reported round can be
    // reproduced with the same standard library. Another library may turn the same random numbers
    // into different values.
    std::mt19937 random(20240517u);
    std::uniform_int_distribution<int> lengthDistribution(0, 48);
    std::uniform_int_distribution<int> byteDistribution(0, 255);
    // The upper bound is inclusive, so it has to be the last valid index.
    std::uniform_int_distribution<size_t> pickDistribution(0, interesting.size() - 1);
    kelTokenizer tokenizer = MakeTokenizer();
    for (int round = 0; round < 4000; ++round)
    {
        std::string text;
        const int length = lengthDistribution(random);
        // A draw below 160 out of 256, about 62 percent, picks one of the interesting bytes.
        // Otherwise a second draw gives any byte value, including nul and those above 0x7f.
        for (int i = 0; i < length; ++i)
            text += byteDistribution(random) < 160 ? interesting[pickDistribution(random)]
                                                   : static_cast<char>(byteDistribution(random));
        tokenizer.SetReplaceStringEscapesModus(round % 2 == 0);
        tokenizer.SetText(text);

        // Every delivered token consumes text, so more reads than bytes mean a loop.
        kelToken token;
        int reads = 0;
        // Allows one read more than there are bytes. With 3 bytes, a fourth successful read makes
        // the count 4, which ends the loop and fails the assertion below instead of hanging the
        // test.
        while (reads <= length && tokenizer.GetNextToken(token))
            ++reads;
        ASSERT_LE(reads, length) << "endless reading of round " << round;
        ASSERT_LE(tokenizer.GetErrorPos(), length);

        // Rewinds the same text and clears any error from the plain pass, so the real reads start
        // afresh.
        tokenizer.InitProcessing();
        reads = 0;
        // Line ends are skipped in every third round, while escapes are replaced in every second,
        // so all four combinations of the two settings occur.
        while (reads <= length && tokenizer.GetRealToken(token, round % 3 == 0))
            ++reads;
        ASSERT_LE(reads, length) << "endless real reading of round " << round;
    }
}

} // namespace
