// The embedding page shows the files of the consumer project as they are: every
// block after a file marker equals that file, and every source of the project is
// shown once. The project itself is built and run by the consumer tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tarvoDocsSupport.h"

namespace {

const char kMarkerStart[] = "<!-- file: ";
const char kMarkerEnd[] = " -->";

struct ShownFile
{
    std::string path;
    std::string code;
    std::size_t line;
};

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The files the page shows: each marker's path and the lines of the fenced block
// right after it. A marker not followed by a block, or a block that is not
// closed, fails the test.
std::vector<ShownFile> ShownFiles(const std::vector<std::string>& lines)
{
    std::vector<ShownFile> shown;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!StartsWith(lines[i], kMarkerStart))
            continue;
        std::string path = lines[i].substr(sizeof kMarkerStart - 1);
        const std::string::size_type end = path.rfind(kMarkerEnd);
        EXPECT_NE(end, std::string::npos) << "line " << i + 1 << ": unclosed marker";
        path = path.substr(0, end);
        const bool fenced = i + 1 < lines.size() && StartsWith(lines[i + 1], "```") && lines[i + 1] != "```";
        EXPECT_TRUE(fenced) << "line " << i + 1 << ": the marker for " << path
                            << " is not followed by a fenced block";
        if (!fenced)
            continue;
        ShownFile file{path, std::string(), i + 1};
        std::size_t j = i + 2;
        for (; j < lines.size() && lines[j] != "```"; ++j)
            file.code += lines[j] + "\n";
        EXPECT_LT(j, lines.size()) << "line " << i + 2 << ": the block is not closed";
        shown.push_back(file);
        i = j;
    }
    return shown;
}

TEST(tarvoEmbeddingPageTest, ShowsTheConsumerProjectAsItIs)
{
    const std::vector<ShownFile> shown = ShownFiles(SplitLines(ReadSourceFile("docs/embedding.md")));
    std::map<std::string, int> timesShown;
    for (const ShownFile& file : shown) {
        ++timesShown[file.path];
        EXPECT_EQ(file.code, ReadSourceFile(file.path))
            << "docs/embedding.md line " << file.line << " differs from " << file.path;
    }

    const std::filesystem::path directory = std::filesystem::path(TARVO_SOURCE_DIR) / "tests" / "consumer";
    int sources = 0;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        const std::string extension = entry.path().extension().string();
        if (name != "CMakeLists.txt" && name != "expected.txt" && extension != ".cpp" && extension != ".h" &&
            extension != ".tvs")
            continue;
        ++sources;
        EXPECT_EQ(timesShown["tests/consumer/" + name], 1) << "tests/consumer/" << name << " is not shown once";
    }
    EXPECT_EQ(sources, 7);
}

} // namespace
