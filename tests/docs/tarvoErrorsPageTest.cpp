// The error page lists the codes the program has and no others: the parser's and the
// tokenizer's codes as their enumeration defines them, the run-time codes with the messages
// their functions build, the texts the preprocessor writes when it fails, and the
// exit codes of tarvo.
#include <gtest/gtest.h>

#include <utility>

#include "tarvoDocsSupport.h"

#include "runtime/kelRuntimeError.h"

namespace {

// Checks docs/errors.md against the program's own sources. Codes are picked out of the source text
// with regular expressions, while run-time messages come from calling the functions of
// kelRuntimeErrors. The code tables are compared as sets in both directions, so row order and
// repeated rows make no difference, and a row too many fails like a missing one. The preprocessor
// test goes one way only, from the source texts to the page. No state is shared: each test reads
// its files anew.
std::string ErrorsPage()
{
    return ReadSourceFile("docs/errors.md");
}

// The texts are joined in list order with nothing between them; a file that cannot be read fails
// the test and adds no text.
std::string Concatenated(const std::vector<std::string>& files)
{
    std::string text;
    for (const std::string& file : files)
        text += ReadSourceFile(file);
    return text;
}

TEST(tarvoErrorsPageTest, ListsEveryParserCode)
{
    // Only enumerators written with an explicit number are seen, because the pattern needs "=" and
    // digits after the name; the digits are what ends up in the set.
    const std::set<int> codes =
        ToNumbers(AllMatches(ReadSourceFile("interpreter/syntax/kelSyntaxErrors.h"), R"(\bPARSE_\w*\s*=\s*([0-9]+)\s*,?)"));
    // Guards the extraction itself: if the pattern stopped matching, an empty set could otherwise
    // agree with an empty table. At least 41 different codes must be found.
    EXPECT_GT(codes.size(), 40u);
    ExpectSameCodes(TableCodes(PageSection(ErrorsPage(), "Parser errors")), codes, "the parser table of docs/errors.md");
}

TEST(tarvoErrorsPageTest, ListsEveryTokenizerCode)
{
    const std::set<int> codes =
        ToNumbers(AllMatches(ReadSourceFile("interpreter/syntax/kelSyntaxErrors.h"), R"(\bTOKENIZER_\w*\s*=\s*([0-9]+)\s*,?)"));
    // Pins the exact set, so a new tokenizer code has to be added here as well as to the page.
    EXPECT_EQ(codes, (std::set<int>{100, 101, 102, 103}));
    ExpectSameCodes(TableCodes(PageSection(ErrorsPage(), "Tokenizer errors")), codes, "the tokenizer table of docs/errors.md");
}

TEST(tarvoErrorsPageTest, ListsTheExitCodesOfTarvo)
{
    // Unlike the other code patterns, this one accepts a minus sign, as TableCodes does for the
    // page's first column.
    std::set<int> codes = ToNumbers(AllMatches(ReadSourceFile("console/tarvoMain.cpp"), R"(\bkExit\w*\s*=\s*(-?[0-9]+)\s*;)"));
    EXPECT_GE(codes.size(), 5u);
    // Makes 0 a required row of the page whether or not a kExit constant has that value; inserting
    // it twice changes nothing.
    codes.insert(0);
    ExpectSameCodes(TableCodes(PageSection(ErrorsPage(), "tarvo exit codes")), codes, "the exit code table of docs/errors.md");
}

// Every text that the preprocessor writes to standard error, or hands to the
// expansion failure, appears in the page's preprocessor section: each string
// constant of such a statement, up to its ";".
TEST(tarvoErrorsPageTest, ShowsEveryPreprocessorMessage)
{
    const std::string sources = Concatenated(
        {"interpreter/preprocessor/kelPreProcessor.cpp", "interpreter/preprocessor/kelPreProcessorMacros.cpp"});
    const std::string section = PageSection(ErrorsPage(), "Preprocessor failures");
    // The match may run over several lines, since [^;] also takes line breaks, so a chained output
    // statement is captured whole.
    const std::vector<std::string> statements =
        AllMatches(sources, R"(((?:std::cerr\s*<<|FailExpansion\()[^;]*);)");
    EXPECT_GT(statements.size(), 10u);
    for (const std::string& statement : statements) {
        // The raw string needs its own delimiter "re" because the pattern contains )" itself.
        // Texts are captured as spelled in the source: an escape such as \n stays a backslash and
        // an n, and the page is searched for those two characters.
        for (const std::string& text : AllMatches(statement, R"re("((?:[^"\\]|\\.)*)")re")) {
            if (text.empty())
                continue;
            EXPECT_NE(section.find(text), std::string::npos)
                << "\"" << text << "\" of\n  " << statement << "\nis not in the preprocessor section of docs/errors.md";
        }
    }
}

struct MessageRow
{
    int code;
    // Points to the string literal that #function makes, so it needs no freeing and outlives the
    // row.
    const char* function;
    std::string message;
};

// Each run-time message with the code it is raised with; the arguments are the
// placeholders the page writes.
#define TARVO_MESSAGE(code, function, ...) MessageRow{code, #function, kelRuntimeErrors::function(__VA_ARGS__)}

// TARVO_MESSAGE(RTE_NO_OBJECT, NoObject) becomes MessageRow{RTE_NO_OBJECT, "NoObject",
// kelRuntimeErrors::NoObject()}, so renaming a code or function breaks the build here. A code may
// have several rows, as RTE_LVALUE_REQUIRED has five. The placeholders must match the page's
// spelling, because whole messages are compared.
std::vector<MessageRow> RuntimeMessages()
{
    return {
        TARVO_MESSAGE(RTE_VARIABLE_NOT_FOUND, VariableNotFound, "<variable>"),
        TARVO_MESSAGE(RTE_VARIABLE_EXISTS, VariableExists, "<variable>"),
        TARVO_MESSAGE(RTE_BAD_ARGUMENT_COUNT, BadArgumentCount, "<function>"),
        TARVO_MESSAGE(RTE_LVALUE_REQUIRED, LValueForParameter, "<variable>"),
        TARVO_MESSAGE(RTE_LVALUE_REQUIRED, LValueForParameterInFunction, "<parameter>", "<function>"),
        TARVO_MESSAGE(RTE_LVALUE_REQUIRED, BadReferenceForParameter, "<parameter>", "<function>"),
        TARVO_MESSAGE(RTE_LVALUE_REQUIRED, NoLValue),
        TARVO_MESSAGE(RTE_LVALUE_REQUIRED, LValueForDelete),
        TARVO_MESSAGE(RTE_DIVISION_BY_ZERO, DivisionByZero),
        TARVO_MESSAGE(RTE_FUNCTION_NOT_FOUND, FunctionNotFound, "<function>", "<key>"),
        TARVO_MESSAGE(RTE_EXPRESSION_BEFORE_DECLARATION, ExpressionBeforeDeclaration, "<variable>"),
        TARVO_MESSAGE(RTE_JUMP_NOT_ALLOWED, JumpNotAllowed),
        TARVO_MESSAGE(RTE_NO_NATIVE_FUNCTION, NoNativeFunction),
        TARVO_MESSAGE(RTE_NO_OBJECT, NoObject),
        TARVO_MESSAGE(RTE_NO_ARRAY_OBJECT, NoArrayObject),
        TARVO_MESSAGE(RTE_CLASS_NOT_FOUND, ClassNotFound, "<class>"),
        TARVO_MESSAGE(RTE_BAD_ARRAY_INDEX, BadArrayIndex),
        TARVO_MESSAGE(RTE_FUNCTION_ALREADY_DEFINED, FunctionAlreadyDefined, "<function>"),
        TARVO_MESSAGE(RTE_METHOD_WITHOUT_THIS, MethodWithoutThis, "<function>"),
        TARVO_MESSAGE(RTE_CONSTRUCTOR_NOT_FOUND, ConstructorNotFound, "<class>"),
        TARVO_MESSAGE(RTE_NULL_DEREFERENCE, NullDereference),
        TARVO_MESSAGE(RTE_NO_POINTER_FOR_DELETE, NoPointerForDelete),
        TARVO_MESSAGE(RTE_CAN_NOT_CAST, CanNotCast),
        TARVO_MESSAGE(RTE_NO_OBJECT_POINTER, NoObjectPointer),
        TARVO_MESSAGE(RTE_NO_THIS, NoObjectForThis),
        TARVO_MESSAGE(RTE_NO_THIS, NoThisForObject),
        TARVO_MESSAGE(RTE_CONST_NO_LVALUE, ConstNoLValue),
        TARVO_MESSAGE(RTE_CONSTRUCTOR_INIT, ConstructorInit),
        TARVO_MESSAGE(RTE_CONSTRUCTOR_INIT, ConstructorInitForBase, "<baseClass>"),
        TARVO_MESSAGE(RTE_USER_BREAKPOINT, UserBreakpoint),
        TARVO_MESSAGE(RTE_RETURN_NOT_ALLOWED, ReturnNotAllowed, "<function>"),
        TARVO_MESSAGE(RTE_CALL_DEPTH_EXCEEDED, CallDepthExceeded, "<function>"),
        TARVO_MESSAGE(RTE_DANGLING_REFERENCE, DanglingReference, "<variable>"),
        TARVO_MESSAGE(RTE_DANGLING_REFERENCE, DanglingArgument, "<parameter>", "<function>"),
        TARVO_MESSAGE(RTE_DANGLING_REFERENCE, ReplacedWhileIndexed),
    };
}

#undef TARVO_MESSAGE

TEST(tarvoErrorsPageTest, ListsEveryRuntimeCodeWithItsMessages)
{
    const std::vector<MessageRow> known = RuntimeMessages();
    // Keyed by code and message together: the code alone would hide a missing message of a code
    // that has several.
    std::set<std::pair<int, std::string>> expected;
    std::set<std::string> functions;
    std::set<int> codes;
    for (const MessageRow& row : known) {
        expected.insert(std::make_pair(row.code, row.message));
        functions.insert(row.function);
        codes.insert(row.code);
    }

    // The list above covers the table of the code: every code and every message function.
    const std::string header = ReadSourceFile("interpreter/runtime/kelRuntimeError.h");
    ExpectSameCodes(codes, ToNumbers(AllMatches(header, R"(\bRTE_\w+\s*=\s*([0-9]+))")),
                    "RuntimeMessages() of this test");
    // Finds functions that return std::string by value; a parameter of type const std::string&
    // does not match, as the & stands where the pattern wants a space.
    const std::vector<std::string> declared = AllMatches(header, R"(\bstd::string\s+(\w+)\s*\()");
    EXPECT_EQ(std::set<std::string>(declared.begin(), declared.end()), functions)
        << "kelRuntimeError.h has message functions that the list of messages in this test lacks";

    // The page: one row per code and message, "| 5001 | `message` | cause |".
    const std::string section = PageSection(ErrorsPage(), "Run-time errors");
    std::set<std::pair<int, std::string>> listed;
    // Needs two captures, which AllMatches does not return. The row "| 5001 | `message` | cause |"
    // gives 5001 and "message". The match ends at the bar after the message, leaving the line
    // break that the next row's match begins with.
    const std::regex row(R"((?:^|\n)\| *([0-9]+) *\| *`([^`]*)` *\|)");
    for (std::sregex_iterator it(section.begin(), section.end(), row), end; it != end; ++it)
        listed.insert(std::make_pair(std::stoi((*it)[1].str()), (*it)[2].str()));
    // A message reworded only in the program fails twice: here as a missing row and in the next
    // loop as an unknown one.
    for (const std::pair<int, std::string>& message : expected)
        EXPECT_EQ(listed.count(message), 1u) << "docs/errors.md lacks the row " << message.first << " | `"
                                             << message.second << "`";
    for (const std::pair<int, std::string>& message : listed)
        EXPECT_EQ(expected.count(message), 1u) << "docs/errors.md lists " << message.first << " | `"
                                               << message.second << "`, which is not one of the program's messages";
}

} // namespace
