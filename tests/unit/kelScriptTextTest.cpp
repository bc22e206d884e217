// Unit tests of the script texts and name parts the facade offers the console:
// string literals that a script reads back as the text they were made of, and the
// split of a method's stored name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelTestSupport.h"

#include "facade/kelScriptText.h"
#include "kelScriptInterpreter.h"

namespace {

TEST(kelScriptTextTest, ALiteralReadsBackAsItsText)
{
    const char* const texts[] = {"", "plain", "a \"quoted\" word", "back\\slash\\", "two\nlines\r\n", "tab\tkept"};
    for (const char* text : texts) {
        kelScriptInterpreter interpreter;
        kelInterpreterValue result;
        CoutCapture out;
        CerrCapture err;
        const std::string script = "{ string s = " + MakeScriptStringLiteral(text) + "; s; }";
        ASSERT_TRUE(interpreter.Run(script, result, nullptr, nullptr, std::vector<kelToken>())) << script;
        EXPECT_EQ(result.GetString(), text) << script;
        EXPECT_EQ(MakeScriptStringLiteral(text).find('\n'), std::string::npos) << script;
    }
}

TEST(kelScriptTextTest, MethodNameSplitsAtTheFirstSeparator)
{
    struct Case
    {
        const char* name;
        bool isMethod;
        const char* className;
        const char* methodName;
    };
    const Case cases[] = {
        {"f", false, "", "f"},
        {"A#f", true, "A", "f"},
        {"A#~A", true, "A", "~A"},
        {"A#b#c", true, "A", "b#c"},
        {"#f", true, "", "f"},
    };
    for (const Case& c : cases) {
        std::string className = "stale";
        std::string methodName = "stale";
        EXPECT_EQ(SplitMethodName(c.name, className, methodName), c.isMethod) << c.name;
        EXPECT_EQ(className, c.className) << c.name;
        EXPECT_EQ(methodName, c.methodName) << c.name;
    }
}

} // namespace
