// Unit tests of the tarvo command line: option parsing, the help text, the
// version line, the licence notice and where generated texts go.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "kelTestSupport.h"

#include "tarvoOptions.h"

namespace {

// Parses the given arguments as they would follow the program name.
bool Parse(std::vector<std::string> args, CommandLineOptions& options)
{
    args.insert(args.begin(), "tarvo");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    return ParseOptions(static_cast<int>(args.size()), argv.data(), options);
}

using List = std::list<std::string>;

TEST(tarvoOptionsTest, NoArgumentsGiveTheDefaults)
{
    CommandLineOptions o;
    ASSERT_TRUE(Parse({}, o));
    EXPECT_TRUE(o.m_aScriptFiles.empty() && o.m_aDefines.empty() && o.m_aIncludeDirs.empty() &&
                o.m_aScriptArgs.empty());
    EXPECT_TRUE(o.m_sScript.empty() && o.m_sOutputFile.empty());
    EXPECT_TRUE(o.m_bRun && o.m_bPreProcess);
    EXPECT_FALSE(o.m_bVersion || o.m_bHelp || o.m_bDebug || o.m_bLicense || o.m_bDump || o.m_bProfile ||
                 o.m_bDebugBuild || o.m_bCheck || o.m_bCodegen || o.m_bMakeStubs || o.m_bMakeWrappers ||
                 o.m_bMakeMakefile || o.m_bMakeDll);
}

TEST(tarvoOptionsTest, EveryFlagFormSetsItsField)
{
    struct Case
    {
        const char* form;
        std::function<bool(const CommandLineOptions&)> isSet;
        bool stopsRun;
    };
    const Case cases[] = {
        {"-v", [](const CommandLineOptions& o) { return o.m_bVersion; }, false},
        {"--ver", [](const CommandLineOptions& o) { return o.m_bVersion; }, false},
        {"--version", [](const CommandLineOptions& o) { return o.m_bVersion; }, false},
        {"-?", [](const CommandLineOptions& o) { return o.m_bHelp; }, false},
        {"-h", [](const CommandLineOptions& o) { return o.m_bHelp; }, false},
        {"--help", [](const CommandLineOptions& o) { return o.m_bHelp; }, false},
        {"-c", [](const CommandLineOptions& o) { return o.m_bCheck; }, true},
        {"--check", [](const CommandLineOptions& o) { return o.m_bCheck; }, true},
        {"--syntax-check", [](const CommandLineOptions& o) { return o.m_bCheck; }, true},
        {"--parse", [](const CommandLineOptions& o) { return o.m_bCheck; }, true},
        {"--nopreproc", [](const CommandLineOptions& o) { return !o.m_bPreProcess; }, false},
        {"--onlypreproc", [](const CommandLineOptions& o) { return o.m_bPreProcess; }, true},
        {"--codegen", [](const CommandLineOptions& o) { return o.m_bCodegen; }, true},
        {"--makestubs", [](const CommandLineOptions& o) { return o.m_bMakeStubs; }, true},
        {"--makewrappers", [](const CommandLineOptions& o) { return o.m_bMakeWrappers; }, true},
        {"--makemakefile", [](const CommandLineOptions& o) { return o.m_bMakeMakefile; }, true},
        {"--makedll", [](const CommandLineOptions& o) { return o.m_bMakeDll; }, true},
        {"--debug", [](const CommandLineOptions& o) { return o.m_bDebug; }, false},
        {"--dump", [](const CommandLineOptions& o) { return o.m_bDump; }, false},
        {"--license", [](const CommandLineOptions& o) { return o.m_bLicense; }, false},
        {"--profile", [](const CommandLineOptions& o) { return o.m_bProfile; }, false},
        {"-g", [](const CommandLineOptions& o) { return o.m_bDebugBuild; }, false},
    };
    for (const Case& c : cases) {
        CommandLineOptions o;
        ASSERT_TRUE(Parse({c.form}, o)) << c.form;
        EXPECT_TRUE(c.isSet(o)) << c.form;
        EXPECT_EQ(o.m_bRun, !c.stopsRun) << c.form;
        EXPECT_TRUE(o.m_aScriptFiles.empty()) << c.form;
    }
}

TEST(tarvoOptionsTest, ValueOptionsTakeTheNextArgumentWhateverItIs)
{
    CommandLineOptions o;
    ASSERT_TRUE(Parse({"-s", "-x", "--script", "x*7", "-a", "1", "--arg", "-h", "-d", "A", "-D", "B 5", "-i", "inc",
                       "-I", "", "-o", "first", "--output", "second", "-a", "1"},
                      o));
    EXPECT_EQ(o.m_sScript, "x*7");
    EXPECT_EQ(o.m_aScriptArgs, (List{"1", "-h", "1"}));
    EXPECT_FALSE(o.m_bHelp);
    EXPECT_EQ(o.m_aDefines, (List{"A", "B 5"}));
    EXPECT_EQ(o.m_aIncludeDirs, (List{"inc", ""}));
    EXPECT_EQ(o.m_sOutputFile, "second");
    EXPECT_TRUE(o.m_aScriptFiles.empty());
}

TEST(tarvoOptionsTest, NonOptionsAreScriptFilesInOrder)
{
    CommandLineOptions o;
    ASSERT_TRUE(Parse({"b.tvs", "--debug", "", "a.tvs", "b.tvs"}, o));
    EXPECT_EQ(o.m_aScriptFiles, (List{"b.tvs", "", "a.tvs", "b.tvs"}));
    EXPECT_TRUE(o.m_bDebug);
}

TEST(tarvoOptionsTest, UnknownOptionsAndMissingValuesFail)
{
    const std::vector<std::vector<std::string>> failing = {
        {"-x"}, {"--foo"}, {"-"}, {"-vh"}, {"--Help"}, {"--arg=1"}, {"-s"}, {"-c", "-o"}, {"-a"}, {"-d"}, {"-i"},
    };
    for (const std::vector<std::string>& args : failing) {
        CommandLineOptions o;
        EXPECT_FALSE(Parse(args, o)) << args.front();
    }
    // The walk stops at the bad argument; what came before it stays set.
    CommandLineOptions o;
    EXPECT_FALSE(Parse({"--debug", "a.tvs", "-x", "b.tvs", "--dump"}, o));
    EXPECT_TRUE(o.m_bDebug);
    EXPECT_EQ(o.m_aScriptFiles, (List{"a.tvs"}));
    EXPECT_FALSE(o.m_bDump);
}

TEST(tarvoOptionsTest, TheLaterPreprocessorOptionDecides)
{
    CommandLineOptions on;
    ASSERT_TRUE(Parse({"--nopreproc", "--onlypreproc"}, on));
    EXPECT_TRUE(on.m_bPreProcess);
    EXPECT_FALSE(on.m_bRun);

    CommandLineOptions off;
    ASSERT_TRUE(Parse({"--onlypreproc", "--nopreproc"}, off));
    EXPECT_FALSE(off.m_bPreProcess);
    EXPECT_FALSE(off.m_bRun);
}

TEST(tarvoOptionsTest, HelpTextHasItsTitleAndAlignedOptionLines)
{
    std::ostringstream out;
    ShowHelp(out);
    std::istringstream in(out.str());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "Help for tarvo:");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "Options:");
    EXPECT_EQ(lines[4], "  -?, -h, --help                  : show help for the program");
    EXPECT_EQ(lines[9], "  -s \"script\", --script \"script\"  : script to execute");
    EXPECT_EQ(lines[24], "  scriptfilename                  : script file to execute");
    for (std::size_t i = 4; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].compare(0, 2, "  "), 0) << lines[i];
        EXPECT_EQ(lines[i].find(": "), 34u) << lines[i];
    }
    EXPECT_EQ(out.str().find("--syntax-check"), std::string::npos);
}

TEST(tarvoOptionsTest, VersionLineAndLicenceNotice)
{
    const std::string version = GetVersionLine();
    EXPECT_EQ(version.rfind("tarvo, version 1.2.2 from " __DATE__, 0), 0u) << version;
    EXPECT_EQ(version.find('\n'), std::string::npos);

    std::ostringstream out;
    ShowLicense(out);
    const std::string licence = out.str();
    EXPECT_EQ(licence.rfind("\n", 0), 0u);  // the notice starts with an empty line
    EXPECT_NE(licence.find("Tarvo project"), std::string::npos);
    EXPECT_GE(std::count(licence.begin(), licence.end(), '\n'), 4);
}

TEST(tarvoOptionsTest, GeneratedTextGoesToTheOutputFileOrStandardOutput)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("tarvo_generated_" + std::to_string(getpid()) + ".txt");
    std::ofstream(file) << "older and longer content";
    struct Case
    {
        std::string outputFile;
        bool written;
        const char* printed;
        const char* reported;
    };
    const Case cases[] = {
        {"", true, "a\nb\n", ""},
        {file.string(), true, "", ""},
        {"no/such/dir/out.txt", false, "", "error writing output file no/such/dir/out.txt.\n"},
    };
    for (const Case& c : cases) {
        CommandLineOptions options;
        options.m_sOutputFile = c.outputFile;
        CoutCapture out;
        CerrCapture err;
        EXPECT_EQ(WriteGeneratedText(options, "a\nb"), c.written) << c.outputFile;
        EXPECT_EQ(out.Text(), c.printed) << c.outputFile;
        EXPECT_EQ(err.Text(), c.reported) << c.outputFile;
    }
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "a\nb");
    std::filesystem::remove(file);
}

} // namespace
