// Unit tests of the script file functions: reading through include directories,
// splitting paths and writing text files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <list>
#include <string>

#include "facade/kelScriptFile.h"
#include "kelTestSupport.h"

namespace {

namespace fs = std::filesystem;

// A fresh directory for one test, removed with everything in it afterwards.
class ScriptFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Dir = fs::temp_directory_path() / (std::string("tarvo_scriptfile_") + info->name());
        fs::remove_all(m_Dir);
        fs::create_directories(m_Dir);
    }
    void TearDown() override { fs::remove_all(m_Dir); }

    std::string PathOf(const std::string& name) const { return (m_Dir / name).string(); }

    std::string Write(const std::string& name, const std::string& content) const
    {
        const std::string path = PathOf(name);
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    static std::string Slurp(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path m_Dir;
};

TEST_F(ScriptFileTest, ReadScriptEndsEveryLineWithALineFeed)
{
    struct Case
    {
        const char* content;
        const char* text;
    };
    const Case cases[] = {
        {"a\nb\n", "a\nb\n\n"},       // a final line end yields one more empty line
        {"a\nb", "a\nb\n"},           // a last line without line end gets none extra
        {"", "\n"},                   // an empty file
        {"a\r\nb\r\n", "a\nb\n\n"},   // carriage returns of line ends are dropped
        {"x\r y\n", "x\r y\n\n"},     // a carriage return inside a line is kept
    };
    for (const Case& c : cases) {
        const std::string path = Write("script.tvs", c.content);
        std::string text = "old";
        ASSERT_TRUE(ReadScript(path.c_str(), text, {})) << c.content;
        EXPECT_EQ(text, c.text) << c.content;
    }
}

TEST_F(ScriptFileTest, ReadScriptReadsLongLinesWhole)
{
    const std::string line(5000, 'x');
    const std::string path = Write("long.tvs", line + "\nend");
    std::string text;
    ASSERT_TRUE(ReadScript(path.c_str(), text, {}));
    EXPECT_EQ(text, line + "\nend\n");
}

TEST_F(ScriptFileTest, ReadScriptFailureLeavesTextUnchanged)
{
    std::string text = "kept";
    EXPECT_FALSE(ReadScript(PathOf("missing.tvs").c_str(), text, {PathOf("")}));
    EXPECT_FALSE(ReadScript(m_Dir.string().c_str(), text, {}));  // a directory is no script
    EXPECT_FALSE(ReadScript(nullptr, text, {}));
    EXPECT_EQ(text, "kept");
}

// Only regular files are read, so a device or a pipe can neither block the read
// nor grow the text without end; the reason is told when nothing else is found.
TEST_F(ScriptFileTest, ReadScriptReadsOnlyRegularFiles)
{
    const std::string pipe = PathOf("pipe.h");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::string text = "kept";
    {
        CerrCapture err;
        EXPECT_FALSE(ReadScript("/dev/zero", text, {}));
        EXPECT_FALSE(ReadScript(pipe.c_str(), text, {}));
        EXPECT_EQ(err.Text(), "ERROR: cannot read /dev/zero: not a regular file\n"
                              "ERROR: cannot read " + pipe + ": not a regular file\n");
    }
    EXPECT_EQ(text, "kept");

    // The search passes over a pipe to a file of the name further on.
    Write("regular/pipe.h", "found");
    CerrCapture err;
    ASSERT_TRUE(ReadScript("pipe.h", text, {m_Dir.string(), PathOf("regular")}));
    EXPECT_EQ(text, "found\n");
    // A directory of the name is passed over silently, as a missing file is.
    EXPECT_FALSE(ReadScript(PathOf("regular").c_str(), text, {}));
    EXPECT_EQ(err.Text(), "");
}

TEST_F(ScriptFileTest, ReadScriptRefusesAFileBeyondTheSizeLimit)
{
    const std::string path = PathOf("huge.tvs");
    std::ofstream(path).close();
    fs::resize_file(path, kelMaxScriptFileSize + 1);
    std::string text = "kept";
    CerrCapture err;
    EXPECT_FALSE(ReadScript(path.c_str(), text, {}));
    EXPECT_EQ(err.Text(), "ERROR: cannot read " + path + ": larger than 67108864 bytes\n");
    EXPECT_EQ(text, "kept");

    // A file of exactly the limit, one line of it, is read whole.
    fs::resize_file(path, kelMaxScriptFileSize);
    ASSERT_TRUE(ReadScript(path.c_str(), text, {}));
    EXPECT_EQ(text.size(), kelMaxScriptFileSize + 1);
}

TEST_F(ScriptFileTest, ReadScriptSearchesTheOwnNameThenTheDirectoriesInOrder)
{
    Write("first/inc.h", "first");
    Write("second/inc.h", "second");
    Write("second/only.h", "only");
    const std::list<std::string> dirs = {PathOf("none"), PathOf("first"), PathOf("second") + "/"};

    std::string text;
    ASSERT_TRUE(ReadScript("inc.h", text, dirs));
    EXPECT_EQ(text, "first\n");
    ASSERT_TRUE(ReadScript("only.h", text, dirs));
    EXPECT_EQ(text, "only\n");
    // The name as given is tried before any directory.
    ASSERT_TRUE(ReadScript(PathOf("second/inc.h").c_str(), text, dirs));
    EXPECT_EQ(text, "second\n");
    // Without directories only the name itself is tried.
    EXPECT_FALSE(ReadScript("only.h", text, {}));
    // An empty directory name leaves the plain file name.
    EXPECT_FALSE(ReadScript("only.h", text, {""}));
}

TEST_F(ScriptFileTest, ReadScriptAddsNoSecondSeparatorToADirectory)
{
    // With a trailing backslash the candidate is directory text + name, which here
    // names a file whose own name holds the backslash.
    Write("sub\\inc.h", "backslash");
    std::string text;
    ASSERT_TRUE(ReadScript("inc.h", text, {PathOf("sub\\")}));
    EXPECT_EQ(text, "backslash\n");
}

TEST(SplitPathTest, SplitsDriveDirectoryNameAndExtension)
{
    struct Case
    {
        const char* path;
        const char* drive;
        const char* dir;
        const char* name;
        const char* ext;
    };
    const Case cases[] = {
        {"script", "", "", "script", ""},
        {"script.tvs", "", "", "script", ".tvs"},
        {"c:\\dir\\sub/file.ext.tvs", "c:", "\\dir\\sub/", "file.ext", ".tvs"},
        {"/usr/lib/libx.so", "", "/usr/lib/", "libx", ".so"},
        {"dir.d/file", "", "dir.d/", "file", ""},
        {"dir/.hidden", "", "dir/", "", ".hidden"},
        {"dir/", "", "dir/", "", ""},
        {"d:", "d:", "", "", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        std::string drive = "x", dir = "x", name = "x", ext = "x";
        EXPECT_TRUE(SplitPath(c.path, drive, dir, name, ext));
        EXPECT_EQ(drive, c.drive) << c.path;
        EXPECT_EQ(dir, c.dir) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
        EXPECT_EQ(ext, c.ext) << c.path;
    }
}

TEST_F(ScriptFileTest, WriteAsciiFileReplacesContentUpToTheFirstNul)
{
    const std::string path = Write("out.txt", "an older and longer content");
    EXPECT_TRUE(WriteAsciiFile(path.c_str(), std::string("new\0hidden", 10)));
    EXPECT_EQ(Slurp(path), "new");

    std::string text;
    ASSERT_TRUE(ReadScript(path.c_str(), text, {}));
    EXPECT_EQ(text, "new\n");
}

TEST_F(ScriptFileTest, WriteAsciiFileFailsWhereNoFileCanBeCreated)
{
    EXPECT_FALSE(WriteAsciiFile(PathOf("no/such/dir/out.txt").c_str(), "text"));
    EXPECT_FALSE(WriteAsciiFile(m_Dir.string().c_str(), "text"));
    EXPECT_FALSE(WriteAsciiFile(nullptr, "text"));
}

} // namespace
