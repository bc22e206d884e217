// The language page shows its examples as they are: every C++ block of the page is
// an example file, preceded by a marker that names it, and every example file is
// shown. The example files themselves run as script tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tarvoDocsSupport.h"

namespace {

const char kMarkerStart[] = "<!-- example: ";
const char kMarkerEnd[] = " -->";

struct ShownExample
{
    std::string name;
    std::string code;
    std::size_t line;
};

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The examples of the page, each the marker's file name and the lines of the
// block after it. A C++ block without a marker, a marker without a block right
// after it and a block that is not closed fail the test.
std::vector<ShownExample> ShownExamples(const std::vector<std::string>& lines)
{
    std::vector<ShownExample> examples;
    std::string pending;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (StartsWith(line, kMarkerStart)) {
            EXPECT_TRUE(pending.empty()) << "line " << i + 1 << ": marker after a marker";
            pending = line.substr(sizeof kMarkerStart - 1);
            const std::string::size_type end = pending.rfind(kMarkerEnd);
            EXPECT_NE(end, std::string::npos) << "line " << i + 1 << ": unclosed marker";
            pending = pending.substr(0, end);
            continue;
        }
        if (line == "```cpp") {
            EXPECT_FALSE(pending.empty()) << "line " << i + 1 << ": a C++ block without an example marker";
            ShownExample example{pending, std::string(), i + 1};
            std::size_t j = i + 1;
            for (; j < lines.size() && lines[j] != "```"; ++j)
                example.code += lines[j] + "\n";
            EXPECT_LT(j, lines.size()) << "line " << i + 1 << ": the block is not closed";
            examples.push_back(example);
            pending.clear();
            i = j;
            continue;
        }
        EXPECT_TRUE(pending.empty()) << "line " << i + 1 << ": the marker for " << pending
                                     << " is not followed by a ```cpp block";
        pending.clear();
    }
    return examples;
}

TEST(tarvoLanguagePageTest, ShowsEveryExampleFileAsItIs)
{
    const std::vector<ShownExample> shown = ShownExamples(SplitLines(ReadSourceFile("docs/language.md")));
    std::map<std::string, int> timesShown;
    for (const ShownExample& example : shown) {
        ++timesShown[example.name];
        EXPECT_EQ(example.code, ReadSourceFile("docs/examples/" + example.name))
            << "docs/language.md line " << example.line << " differs from docs/examples/" << example.name;
    }

    const std::filesystem::path directory = std::filesystem::path(TARVO_SOURCE_DIR) / "docs" / "examples";
    int files = 0;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(directory)) {
        if (entry.path().extension() != ".tvs")
            continue;
        ++files;
        EXPECT_EQ(timesShown[entry.path().filename().string()], 1)
            << "docs/examples/" << entry.path().filename().string() << " is not shown exactly once";
    }
    EXPECT_EQ(static_cast<std::size_t>(files), shown.size()) << "the page shows examples that are no files";
    EXPECT_GT(files, 0);
}

} // namespace
