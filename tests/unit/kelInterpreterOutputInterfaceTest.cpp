// Unit tests of the output hook: installing and removing the process-wide sink.
#include <gtest/gtest.h>

#include <string>

#include "kelInterpreterOutputInterface.h"
#include "kelScriptInterpreter.h"

namespace {

class RecordingSink : public kelInterpreterOutputInterface
{
public:
    void WriteText(const char* text) override { m_Text += text; }
    void WriteLineEnd() override { m_Text += '\n'; }
    std::string m_Text;
};

TEST(InterpreterOutputInterfaceTest, SinkIsProcessWideUntilRemoved)
{
    RecordingSink sink;
    {
        kelScriptInterpreter first;
        EXPECT_EQ(first.GetInterpreterOutputInterface(), nullptr);
        first.SetInterpreterOutputInterface(&sink);
        EXPECT_EQ(g_pOutputInterface, &sink);
        EXPECT_EQ(first.GetInterpreterOutputInterface(), &sink);
    }
    // The sink outlives the facade that installed it and serves every other one.
    EXPECT_EQ(g_pOutputInterface, &sink);
    kelScriptInterpreter second;
    EXPECT_EQ(second.GetInterpreterOutputInterface(), nullptr);
    g_pOutputInterface->WriteText("seen");
    g_pOutputInterface->WriteLineEnd();
    EXPECT_EQ(sink.m_Text, "seen\n");

    second.SetInterpreterOutputInterface(nullptr);
    EXPECT_EQ(g_pOutputInterface, nullptr);
}

} // namespace
