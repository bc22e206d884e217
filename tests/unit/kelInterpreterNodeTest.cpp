// Unit tests of the node base: defaults, the live-node counter, the l-value refusal
// and the base dump line.
#include <gtest/gtest.h>

#include "kelTestSupport.h"

#include <sstream>

#include "kelInterpreterEnvironment.h"
#include "runtime/kelRuntimeException.h"
#include "tree/kelInterpreterNode.h"

namespace {

TEST(kelInterpreterNodeTest, BaseBehaviour)
{
    // The name passed in serves as a label here: GetClassName returns it in the next test and the
    // dump line prints it after the given indent.
    kelInterpreterNode node("ForkNode");
    kelInterpreterEnvironment env;
    // The 5 is loaded beforehand, so a base Execute that returned false but still wrote to the
    // result would be noticed. The text "keep" does the same for GenerateCppCode.
    kelInterpreterValue result(5);
    EXPECT_EQ(node.GetInfo(), "?");
    EXPECT_FALSE(node.NeedStackItem());
    EXPECT_FALSE(node.IsOperator());
    EXPECT_EQ(node.GetOperatorLevel(), -1);
    EXPECT_FALSE(node.Execute(EXECUTE_VALUE, result, env));
    EXPECT_EQ(result.GetInt(), 5);
    std::string text = "keep";
    EXPECT_FALSE(node.GenerateCppCode(text));
    EXPECT_EQ(text, "keep");
    std::ostringstream dump;
    EXPECT_TRUE(node.Dump(dump, "  "));
    EXPECT_EQ(dump.str(), "  Node=ForkNode\n");
}

TEST(kelInterpreterNodeTest, CounterFollowsLiveNodes)
{
    // The counter is shared by the whole process, so the checks are relative to its value at the
    // start instead of assuming zero.
    const long start = kelInterpreterNode::GetCountRef();
    {
        kelInterpreterNode a("BlockNode");
        EXPECT_EQ(kelInterpreterNode::GetCountRef(), start + 1);
        kelInterpreterNode b(a);
        EXPECT_EQ(kelInterpreterNode::GetCountRef(), start + 2);
        EXPECT_EQ(b.GetClassName(), "BlockNode");
        kelInterpreterNode c("IfNode");
        // Assignment copies the name but creates no node: the count of start + 3 comes from a, b
        // and c alone.
        c = a;
        EXPECT_EQ(kelInterpreterNode::GetCountRef(), start + 3);
        EXPECT_EQ(c.GetClassName(), "BlockNode");
    }
    EXPECT_EQ(kelInterpreterNode::GetCountRef(), start);
}

TEST(kelInterpreterNodeTest, RejectLValueMode)
{
    kelInterpreterEnvironment env;
    EXPECT_TRUE(RejectLValueMode(EXECUTE_VALUE, env));
    EXPECT_TRUE(RejectLValueMode(7, env));
    EXPECT_FALSE(RejectLValueMode(EXECUTE_LVALUE_IF_POSSIBLE, env));
    EXPECT_EQ(env.GetLastErrorCode(), 0);

    CoutCapture silence;
    try {
        RejectLValueMode(EXECUTE_LVALUE, env);
        // Reached if the call above returns normally, which would mean the refusal did not throw.
        FAIL() << "no exception";
    } catch (const kelRuntimeException& e) {
        EXPECT_EQ(e.GetInfoString(), "const is no l-value");
    }
    // The code stays in the environment after the exception has been caught. It was still 0 after
    // the three accepted modes above.
    EXPECT_EQ(env.GetLastErrorCode(), 5022);
}

} // namespace
