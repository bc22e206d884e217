// Unit tests of kelToken: construction, text-only comparison, the kind and id
// predicates and the representation written back into script text.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "kelToken.h"

namespace {

// Checks tokens through two tables and a set of direct assertions. One table pairs predicate
// member pointers with their names, the other pairs sample tokens with the names that should hold,
// and a nested loop asks every sample every listed question, so an unexpected true fails just like
// a missing one. The other tests build tokens in place and check kind numbers, copying, id
// lookups, text ordering, quoting and offsets. The tests share only these constant tables, so they
// can run in any order.
typedef bool (kelToken::*Predicate)() const;

struct NamedPredicate
{
    // Serves both as the key looked up in a sample's expectedTrue set and as the label in the
    // failure message. The spelling must match in both tables: the loop walks this table, so a
    // name found only in an expectedTrue set is never looked at.
    const char* name;
    Predicate predicate;
};

// IsKeyword, IsOperator and IsSpecialChar also have overloads that take an id; the parameterless
// member pointer type of the field selects the right one here. A predicate added to this table
// needs its name added to every sample for which it holds.
const std::vector<NamedPredicate> kPredicates = {
    {"IsEmpty", &kelToken::IsEmpty},
    {"IsWhitespace", &kelToken::IsWhitespace},
    {"IsNewLine", &kelToken::IsNewLine},
    {"IsSpecialChar", &kelToken::IsSpecialChar},
    {"IsOperator", &kelToken::IsOperator},
    {"IsKeyword", &kelToken::IsKeyword},
    {"IsConstant", &kelToken::IsConstant},
    {"IsIdentifier", &kelToken::IsIdentifier},
    {"IsComment", &kelToken::IsComment},
    {"IsKeywordAsOperator", &kelToken::IsKeywordAsOperator},
    {"IsArrayOperator", &kelToken::IsArrayOperator},
    {"IsBool", &kelToken::IsBool},
    {"IsString", &kelToken::IsString},
    {"IsIntNumber", &kelToken::IsIntNumber},
    {"IsFloatNumber", &kelToken::IsFloatNumber},
    {"IsChar", &kelToken::IsChar},
    {"IsHexConstant", &kelToken::IsHexConstant},
    {"IsStatementTerminator", &kelToken::IsStatementTerminator},
    {"IsParenthisOpen", &kelToken::IsParenthisOpen},
    {"IsParenthisClose", &kelToken::IsParenthisClose},
    {"IsBlockOpen", &kelToken::IsBlockOpen},
    {"IsBlockClose", &kelToken::IsBlockClose},
    {"IsArrayStop", &kelToken::IsArrayStop},
    {"IsPreProcessorStart", &kelToken::IsPreProcessorStart},
    {"IsPreProcConcatenate", &kelToken::IsPreProcConcatenate},
    {"IsBackslash", &kelToken::IsBackslash},
};

// One sample token and the full list of its true predicates. The "\n" whitespace sample, for
// instance, names IsWhitespace and IsNewLine, so the other 24 of the 26 predicates have to answer
// false for it.
struct PredicateCase
{
    kelToken token;
    std::set<std::string> expectedTrue;
};

// Every token lists exactly the predicates that hold for it; all others must be false.
const std::vector<PredicateCase> kPredicateCases = {
    {kelToken(), {"IsEmpty"}},
    {kelToken(TOKEN_WHITESPACE, " ", 0), {"IsWhitespace"}},
    {kelToken(TOKEN_WHITESPACE, "\t", 0), {"IsWhitespace"}},
    {kelToken(TOKEN_WHITESPACE, "\n", 0), {"IsWhitespace", "IsNewLine"}},
    {kelToken(TOKEN_WHITESPACE, "\r", 0), {"IsWhitespace", "IsNewLine"}},
    {kelToken(TOKEN_WHITESPACE, "\r\n", 0), {"IsWhitespace", "IsNewLine"}},
    {kelToken(TOKEN_WHITESPACE, "\n\r", 0), {"IsWhitespace", "IsNewLine"}},
    {kelToken(TOKEN_IDENTIFIER, "\n", 0), {"IsIdentifier"}},
    {kelToken(TOKEN_COMMENT, "\n", 0), {"IsComment"}},
    {kelToken(TOKEN_SPECIAL_CHAR, "(", 220), {"IsSpecialChar", "IsParenthisOpen"}},
    {kelToken(TOKEN_SPECIAL_CHAR, ")", 221), {"IsSpecialChar", "IsParenthisClose"}},
    {kelToken(TOKEN_SPECIAL_CHAR, ";", 222), {"IsSpecialChar", "IsStatementTerminator"}},
    {kelToken(TOKEN_SPECIAL_CHAR, "{", 223), {"IsSpecialChar", "IsBlockOpen"}},
    {kelToken(TOKEN_SPECIAL_CHAR, "}", 224), {"IsSpecialChar", "IsBlockClose"}},
    {kelToken(TOKEN_SPECIAL_CHAR, "]", 225), {"IsSpecialChar", "IsArrayStop"}},
    {kelToken(TOKEN_SPECIAL_CHAR, "#", 226), {"IsSpecialChar", "IsPreProcessorStart"}},
    {kelToken(TOKEN_SPECIAL_CHAR, ":", 227), {"IsSpecialChar"}},
    {kelToken(TOKEN_SPECIAL_CHAR, "\\", 228), {"IsSpecialChar", "IsBackslash"}},
    {kelToken(TOKEN_SPECIAL_CHAR, "##", 229), {"IsSpecialChar", "IsPreProcConcatenate"}},
    {kelToken(TOKEN_OPERATOR, "[", 118), {"IsOperator", "IsArrayOperator"}},
    {kelToken(TOKEN_OPERATOR, "+", 100), {"IsOperator"}},
    {kelToken(TOKEN_OPERATOR, "new", 42), {"IsOperator", "IsKeywordAsOperator"}},
    {kelToken(TOKEN_OPERATOR, "delete", 43), {"IsOperator", "IsKeywordAsOperator"}},
    {kelToken(TOKEN_OPERATOR, "typeof", 61), {"IsOperator", "IsKeywordAsOperator"}},
    {kelToken(TOKEN_OPERATOR, "__exists", 62), {"IsOperator", "IsKeywordAsOperator"}},
    {kelToken(TOKEN_OPERATOR, "_*exists", 63), {"IsOperator", "IsKeywordAsOperator"}},
    {kelToken(TOKEN_OPERATOR, "sizeof", 132), {"IsOperator"}},
    {kelToken(TOKEN_OPERATOR, "__dbghalt", 64), {"IsOperator"}},
    // Ids decide only together with the kind.
    {kelToken(TOKEN_KEYWORD, "new", 42), {"IsKeyword"}},
    {kelToken(TOKEN_OPERATOR, ";", 222), {"IsOperator"}},
    {kelToken(TOKEN_KEYWORD, "int", 14), {"IsKeyword"}},
    {kelToken(TOKEN_IDENTIFIER, "int", 0), {"IsIdentifier"}},
    {kelToken(TOKEN_CONSTANT, "true", 1), {"IsConstant", "IsBool"}},
    {kelToken(TOKEN_CONSTANT, "abc", 2), {"IsConstant", "IsString"}},
    {kelToken(TOKEN_CONSTANT, "0x", 2), {"IsConstant", "IsString"}},
    {kelToken(TOKEN_CONSTANT, "10", 3), {"IsConstant", "IsIntNumber"}},
    {kelToken(TOKEN_CONSTANT, "0x", 3), {"IsConstant", "IsIntNumber", "IsHexConstant"}},
    {kelToken(TOKEN_CONSTANT, "0x1F", 3), {"IsConstant", "IsIntNumber", "IsHexConstant"}},
    {kelToken(TOKEN_CONSTANT, "0X1F", 3), {"IsConstant", "IsIntNumber"}},
    {kelToken(TOKEN_CONSTANT, "0x1.5", 4), {"IsConstant", "IsFloatNumber"}},
    {kelToken(TOKEN_CONSTANT, "a", 5), {"IsConstant", "IsChar"}},
};

// The position in the list is the expected number, from 0 for TOKEN_EMPTY to 7 for TOKEN_COMMENT.
// A kind inserted in the middle of the enumeration would shift the later ones and fail here.
TEST(kelTokenTest, KindsHaveFixedNumbers)
{
    const std::vector<kelTokenType> kinds = {TOKEN_EMPTY,    TOKEN_WHITESPACE, TOKEN_SPECIAL_CHAR,
                                             TOKEN_OPERATOR, TOKEN_KEYWORD,    TOKEN_CONSTANT,
                                             TOKEN_IDENTIFIER, TOKEN_COMMENT};
    for (size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(static_cast<int>(kinds[i]), static_cast<int>(i));
}

TEST(kelTokenTest, DefaultTokenIsEmpty)
{
    const kelToken token;
    EXPECT_EQ(token.GetType(), TOKEN_EMPTY);
    EXPECT_EQ(token.GetId(), 0);
    EXPECT_EQ(token.GetString(), "");
    // Nothing is written for an empty token, unlike an empty string constant, which is written as
    // two quote characters.
    EXPECT_EQ(token.GetRepresentationString(), "");
}

TEST(kelTokenTest, ConstructorTakesKindTextIdAndCopiesAreMemberwise)
{
    const kelToken token(TOKEN_KEYWORD, "while", 30);
    EXPECT_EQ(token.GetType(), TOKEN_KEYWORD);
    EXPECT_EQ(token.GetString(), "while");
    EXPECT_EQ(token.GetId(), 30);

    // Assignment comes first and the copy is then built from the assigned token, so a field lost
    // by either operation shows up in the checks on the copy.
    kelToken assigned;
    assigned = token;
    const kelToken copy(assigned);
    EXPECT_EQ(copy.GetType(), TOKEN_KEYWORD);
    EXPECT_EQ(copy.GetString(), "while");
    EXPECT_EQ(copy.GetId(), 30);
}

TEST(kelTokenTest, EachPredicateHoldsExactlyForItsKindAndId)
{
    for (const PredicateCase& testCase : kPredicateCases)
    {
        for (const NamedPredicate& named : kPredicates)
        {
            const bool expected = testCase.expectedTrue.count(named.name) != 0;
            // The parentheses around the member access are required, because a call binds more
            // tightly than the .* operator.
            EXPECT_EQ((testCase.token.*named.predicate)(), expected)
                << named.name << " of kind " << testCase.token.GetType() << ", id "
                << testCase.token.GetId() << ", text \"" << testCase.token.GetString() << "\"";
        }
    }
}

// The id tests hold for a token of their kind with that id only.
TEST(kelTokenTest, IdTestsNeedTheKindAndTheId)
{
    // Each row gives the answers expected from the three overloads that take an id, in the order
    // keyword, operator, special character.
    const struct
    {
        kelToken token;
        // The id that is asked about, which need not be the token's own. The fourth row asks a
        // "while" keyword for TOKEN_ID_DO and expects false three times; the last row asks for the
        // token's own id and still expects false, since a constant is none of the three kinds.
        kelTokenId id;
        bool keyword;
        bool op;
        bool separator;
    } cases[] = {
        {kelToken(TOKEN_KEYWORD, "while", TOKEN_ID_WHILE), TOKEN_ID_WHILE, true, false, false},
        {kelToken(TOKEN_OPERATOR, "new", TOKEN_ID_NEW), TOKEN_ID_NEW, false, true, false},
        {kelToken(TOKEN_SPECIAL_CHAR, ":", TOKEN_ID_COLON), TOKEN_ID_COLON, false, false, true},
        {kelToken(TOKEN_KEYWORD, "while", TOKEN_ID_WHILE), TOKEN_ID_DO, false, false, false},
        {kelToken(TOKEN_IDENTIFIER, "while", TOKEN_ID_NONE), TOKEN_ID_WHILE, false, false, false},
        {kelToken(TOKEN_CONSTANT, ",", TOKEN_ID_STRING_CONSTANT), TOKEN_ID_COMMA, false, false, false},
        {kelToken(TOKEN_CONSTANT, "x", TOKEN_ID_STRING_CONSTANT), TOKEN_ID_STRING_CONSTANT, false, false, false},
    };
    for (const auto& c : cases) {
        // Three assertions share the loop, so the trace tells which row failed.
        SCOPED_TRACE(testing::Message() << c.token.GetString() << " " << c.id);
        EXPECT_EQ(c.token.IsKeyword(c.id), c.keyword);
        EXPECT_EQ(c.token.IsOperator(c.id), c.op);
        EXPECT_EQ(c.token.IsSpecialChar(c.id), c.separator);
    }
}

TEST(kelTokenTest, ComparisonUsesTheTextOnly)
{
    const kelToken identifier(TOKEN_IDENTIFIER, "int", 0);
    const kelToken keyword(TOKEN_KEYWORD, "int", 14);
    EXPECT_TRUE(identifier == keyword);
    EXPECT_FALSE(identifier != keyword);
    // Equal text makes neither token less than the other, so ordering agrees with equality
    // although kind and id differ. Sorted lookups by text depend on this.
    EXPECT_FALSE(identifier < keyword);
    EXPECT_FALSE(identifier > keyword);

    // Byte-wise order: a prefix sorts first, and bytes above 0x7f sort after ASCII.
    const kelToken shorter(TOKEN_OPERATOR, "<", 106);
    const kelToken longer(TOKEN_OPERATOR, "<<", 129);
    const kelToken high(TOKEN_IDENTIFIER, "\xC3", 0);
    const kelToken tilde(TOKEN_OPERATOR, "~", 119);
    EXPECT_TRUE(shorter < longer);
    EXPECT_TRUE(longer > shorter);
    EXPECT_TRUE(shorter != longer);
    // "~" is 0x7E and the other byte is 0xC3. Where char is signed, 0xC3 is negative and would
    // sort first, so this holds only if bytes are compared as unsigned values.
    EXPECT_TRUE(tilde < high);
}

TEST(kelTokenTest, RepresentationQuotesOnlyStringAndCharConstants)
{
    // Quotes are put around the text and nothing inside is escaped: the inner quote, the backslash
    // and the real line end come out as they are, so seven characters become nine.
    EXPECT_EQ(kelToken(TOKEN_CONSTANT, "a\"b\\c\nd", 2).GetRepresentationString(), "\"a\"b\\c\nd\"");
    EXPECT_EQ(kelToken(TOKEN_CONSTANT, "", 2).GetRepresentationString(), "\"\"");
    EXPECT_EQ(kelToken(TOKEN_CONSTANT, "\\n", 5).GetRepresentationString(), "'\\n'");
    // Three quotes in a row are also what the tokenizer accepts as the constant for a single quote
    // character.
    EXPECT_EQ(kelToken(TOKEN_CONSTANT, "'", 5).GetRepresentationString(), "'''");
    EXPECT_EQ(kelToken(TOKEN_CONSTANT, "1.5", 4).GetRepresentationString(), "1.5");
    EXPECT_EQ(kelToken(TOKEN_CONSTANT, "true", 1).GetRepresentationString(), "true");
    // Id 2 marks a string only on a constant; an identifier with the same id stays unquoted.
    EXPECT_EQ(kelToken(TOKEN_IDENTIFIER, "abc", 2).GetRepresentationString(), "abc");
    EXPECT_EQ(kelToken(TOKEN_COMMENT, "// x", 0).GetRepresentationString(), "// x");
    // The reported length has to count the added quotes: "ab" gives 4, the two-character char
    // constant also 4, the identifier 3 and the empty token 0.
    for (const kelToken& token : {kelToken(TOKEN_CONSTANT, "ab", 2), kelToken(TOKEN_CONSTANT, "\\n", 5),
                                  kelToken(TOKEN_IDENTIFIER, "abc", 2), kelToken()})
        EXPECT_EQ(token.GetRepresentationLength(), token.GetRepresentationString().size());
}

TEST(kelTokenTest, OffsetIsUnknownUntilSetAndTakesNoPartInComparisons)
{
    kelToken token(TOKEN_IDENTIFIER, "x", 0);
    // Unknown is -1 rather than 0, because 0 is the real offset of a token at the start of a text.
    EXPECT_EQ(kelToken().GetOffset(), -1);
    EXPECT_EQ(token.GetOffset(), -1);
    token.SetOffset(12);
    const kelToken copy(token);
    EXPECT_EQ(copy.GetOffset(), 12);
    // The copy has offset 12 and the other token -1, yet they are equal and neither sorts first,
    // so tokens from different places can be looked up by text alone.
    EXPECT_TRUE(copy == kelToken(TOKEN_IDENTIFIER, "x", 0));
    EXPECT_FALSE(copy < kelToken(TOKEN_IDENTIFIER, "x", 0));
}

} // namespace
