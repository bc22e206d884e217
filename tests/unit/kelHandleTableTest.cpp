// Unit tests of the handle table: the numbers it hands out and what a handle finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "facade/kelHandleTable.h"

namespace {

// One step on a table: add an entry and expect its number, or remove a number.
struct Step
{
    bool add;
    long number;
};

struct Case
{
    const char* name;
    long last;
    std::vector<Step> steps;
};

Step Add(long expected)
{
    return Step{true, expected};
}

Step Remove(long number)
{
    return Step{false, number};
}

} // namespace

TEST(kelHandleTableTest, HandsOutNumbersInOrderAndFindsOnlyLiveOnes)
{
    const std::vector<Case> cases = {
        {"counts up from 1", 0, {Add(1), Add(2), Add(3)}},
        {"a removed number is not handed out again", 0, {Add(1), Add(2), Remove(1), Add(3), Remove(3), Add(4)}},
        {"after INT_MAX it starts again at 1", INT_MAX - 2, {Add(INT_MAX - 1), Add(INT_MAX), Add(1), Add(2)}},
        {"a fresh table after INT_MAX starts at 1", INT_MAX, {Add(1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kelHandleTable<std::string> table(c.last);
        std::vector<long> live;
        for (const Step& step : c.steps) {
            if (step.add) {
                const std::string entry = "entry " + std::to_string(step.number);
                EXPECT_EQ(table.Add(entry), step.number);
                live.push_back(step.number);
            } else {
                table.Remove(step.number);
                live.erase(std::find(live.begin(), live.end(), step.number));
                EXPECT_EQ(table.Find(step.number), nullptr);
            }
        }
        for (long number : live) {
            ASSERT_NE(table.Find(number), nullptr) << number;
            EXPECT_EQ(*table.Find(number), "entry " + std::to_string(number));
        }
        EXPECT_EQ(table.All().size(), live.size());
        for (long stale : {0L, -1L, static_cast<long>(INT_MAX) + 1})
            EXPECT_EQ(table.Find(stale), nullptr) << stale;
    }
}
