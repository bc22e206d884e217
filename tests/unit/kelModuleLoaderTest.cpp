// Unit tests of the module loader: extension modules loaded and unloaded by
// scripts and by the facade, their functions, and the loader's messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>

#include "kelTestSupport.h"

#include "facade/kelModuleLoader.h"
#include "kelScriptInterpreter.h"

namespace {

// Loads real shared libraries, whose paths the build passes in as macros, and follows them from
// loading through calls to unloading. Some tests drive the interpreter's own load and unload
// methods, others run scripts that call __loaddll and __unloaddll. The number of mapped modules is
// state beyond a single interpreter, so it is compared with a value taken at the start of the
// test. Unloading a module whose functions are registered takes effect only when the next run has
// dropped them, so the order of runs and checks matters.
const std::string kModule = TARVO_TEST_MODULE_PATH;
const std::string kNoEntryModule = TARVO_TEST_NOENTRY_MODULE_PATH;

struct Outcome
{
    bool ok;
    kelInterpreterValue result;
    std::string out;
    std::string err;
};

// Wraps the body in braces to make it a block and captures both output streams for just this run.
// The value of the block's last expression ends up in `result`.
Outcome RunBody(kelScriptInterpreter& interpreter, const std::string& body)
{
    Outcome outcome;
    CoutCapture out;
    CerrCapture err;
    outcome.ok = interpreter.Run("{ " + body + " }", outcome.result, nullptr, nullptr, std::vector<kelToken>());
    outcome.out = out.Text();
    outcome.err = err.Text();
    return outcome;
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

TEST(kelModuleLoaderTest, LoadedFunctionsAreCallableUntilTheNextRun)
{
    kelScriptInterpreter interpreter;
    // The functions are called before the unload. "hello you" and 42 are joined, the positive
    // handle gives true, the first unload 1 and the second 0, since a handle can be given up only
    // once.
    const Outcome loaded = RunBody(interpreter, "int h = __loaddll(" + Quoted(kModule) + "); "
                                                "string s = module_greet(\"you\") + module_twice(21); "
                                                "int u = __unloaddll(h); "
                                                "s + \"|\" + (h > 0) + \"|\" + u + \"|\" + __unloaddll(h);");
    ASSERT_TRUE(loaded.ok) << loaded.out << loaded.err;
    EXPECT_EQ(loaded.result.GetString(), "hello you42|true|1|0");
    EXPECT_EQ(loaded.err, "");

    // The next run starts without the module's functions.
    const Outcome later = RunBody(interpreter, "module_twice(1);");
    EXPECT_FALSE(later.ok);
    // The same call that worked in the run before now fails, because its function is no longer
    // registered.
    EXPECT_EQ(interpreter.GetEnvironment().GetLastErrorCode(), 5006);
}

TEST(kelModuleLoaderTest, UnloadIsCompletedOnceTheFunctionsAreGone)
{
    // Taken before loading, so modules that are already mapped do not disturb the comparison.
    const int before = GetMappedModuleCount();
    kelScriptInterpreter interpreter;
    long handle = 0;
    ASSERT_TRUE(interpreter.LoadModule(kModule, &handle));
    EXPECT_GT(handle, 0);
    EXPECT_EQ(interpreter.GetEnvironment().GetNoOfFunctions("module_twice"), 1);
    EXPECT_EQ(GetMappedModuleCount(), before + 1);

    EXPECT_TRUE(interpreter.UnLoadModule(handle));
    // The handle is spent at the first unload, even though the library itself is still mapped.
    EXPECT_FALSE(interpreter.UnLoadModule(handle));
    // Its wrappers are still in the table, so the module stays mapped.
    EXPECT_EQ(GetMappedModuleCount(), before + 1);

    // Any script will do here: starting a run drops the old functions, and only then can the
    // module be unmapped.
    const Outcome next = RunBody(interpreter, "1;");
    ASSERT_TRUE(next.ok);
    EXPECT_EQ(GetMappedModuleCount(), before);
    EXPECT_EQ(interpreter.GetEnvironment().GetNoOfFunctions("module_twice"), 0);
}

TEST(kelModuleLoaderTest, LoadingTwiceRefusesTheDuplicates)
{
    kelScriptInterpreter interpreter;
    // The same file gets two different handles, and both can be unloaded. The sum is 8 from
    // module_twice(4), 1 for a != b and 1 for each unload, so 11.
    const Outcome outcome = RunBody(interpreter, "int a = __loaddll(" + Quoted(kModule) + "); int b = __loaddll(" +
                                                     Quoted(kModule) + "); module_twice(4) + (a != b) + "
                                                     "__unloaddll(a) + __unloaddll(b);");
    ASSERT_TRUE(outcome.ok) << outcome.out << outcome.err;
    EXPECT_EQ(outcome.result.GetInt(), 11);
    EXPECT_EQ(interpreter.GetEnvironment().GetNoOfFunctions("module_twice"), 1);
}

TEST(kelModuleLoaderTest, FailuresPrintTheLoaderMessages)
{
    kelScriptInterpreter interpreter;
    {
        CerrCapture err;
        // The -5 shows that a failed load does not write to the caller's handle.
        long handle = -5;
        EXPECT_FALSE(interpreter.LoadModule("/nonexistent/libmodule.so", &handle));
        EXPECT_EQ(handle, -5);
        EXPECT_EQ(err.Text(), "Error opening dll: /nonexistent/libmodule.so (/nonexistent/libmodule.so: cannot open "
                              "shared object file: No such file or directory)\n");
    }
    {
        CerrCapture err;
        // A caller that does not want the handle may pass null.
        EXPECT_FALSE(interpreter.LoadModule("", nullptr));
        EXPECT_EQ(err.Text(), "Error opening dll:  (no file name)\n");
    }

    const int before = GetMappedModuleCount();
    CerrCapture err;
    long handle = 0;
    EXPECT_FALSE(interpreter.LoadModule(kNoEntryModule, &handle));
    EXPECT_EQ(err.Text(), "Error getting init-function from dll: " + kNoEntryModule + "\n");
    // The module stays loaded and its handle was stored, so it can be unloaded.
    EXPECT_GT(handle, 0);
    EXPECT_EQ(GetMappedModuleCount(), before + 1);
    EXPECT_TRUE(interpreter.UnLoadModule(handle));
    // No functions were registered from this module, so here the unload takes effect at once,
    // without another run.
    EXPECT_EQ(GetMappedModuleCount(), before);
}

TEST(kelModuleLoaderTest, ScriptsSeeZeroForEveryFailure)
{
    kelScriptInterpreter interpreter;
    // Two failed loads and two refused unloads each count as 0, so the script goes on to the end
    // and the sum is 0. Only the loads print a message, in the order of the calls.
    const Outcome outcome = RunBody(interpreter, "__loaddll(\"/nonexistent/x.so\") + __loaddll(" +
                                                     Quoted(kNoEntryModule) + ") + __unloaddll(0) + __unloaddll(-1);");
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.result.GetInt(), 0);
    EXPECT_EQ(outcome.err, "Error opening dll: /nonexistent/x.so (/nonexistent/x.so: cannot open shared object file: "
                           "No such file or directory)\nError getting init-function from dll: " +
                               kNoEntryModule + "\n");
}

// A fresh directory that is the working directory for the object's lifetime.
class WorkingDirectory
{
public:
    WorkingDirectory()
    {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // chose.
        char pattern[] = "/tmp/tarvomodulesXXXXXX";
        EXPECT_NE(mkdtemp(pattern), nullptr);
        m_Path = pattern;
        // The old directory has to be read before the change, or there would be nothing to go back
        // to.
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(m_Path);
    }
    ~WorkingDirectory()
    {
        // Leaves the directory first, so that the process does not stand in a directory that is
        // being removed.
        std::filesystem::current_path(m_Previous);
        std::filesystem::remove_all(m_Path);
    }
    // A copy would restore the working directory and delete the same tree a second time.
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

    // Puts a copy of the test module, or a file with `text`, at `name` below it.
    void PutModule(const std::string& name) const
    {
        // Makes "sub" for names such as "sub/geo.so"; for a plain name the parent already exists
        // and nothing happens.
        std::filesystem::create_directories((m_Path / name).parent_path());
        std::filesystem::copy_file(kModule, m_Path / name);
    }
    void PutText(const std::string& name, const std::string& text) const
    {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the loader looks at it.
        std::ofstream(m_Path / name) << text;
    }
    std::string Path() const { return m_Path.string(); }

private:
    std::filesystem::path m_Path;
    std::filesystem::path m_Previous;
};

// The name a script gives is tried as given, with ".so" and as "lib" + name +
// ".so", in the working directory or in the directory the name holds.
TEST(kelModuleLoaderTest, ModulesAreFoundUnderTheirShortNames)
{
    struct Case
    {
        const char* file;
        const char* name;
    };
    const Case cases[] = {{"geo", "geo"},         {"geo.so", "geo"},         {"libgeo.so", "geo"},
                          {"sub/geo.so", "sub/geo"}, {"sub/libgeo.so", "sub/geo"}};
    for (const Case& c : cases) {
        // A new directory for each case, so that a file of an earlier case cannot be found by
        // mistake. It is declared before the interpreter and therefore removed after the
        // interpreter is gone.
        WorkingDirectory directory;
        directory.PutModule(c.file);
        kelScriptInterpreter interpreter;
        CerrCapture err;
        long handle = 0;
        EXPECT_TRUE(interpreter.LoadModule(c.name, &handle)) << c.file << ": " << err.Text();
        EXPECT_EQ(interpreter.GetEnvironment().GetNoOfFunctions("module_twice"), 1) << c.file;
        EXPECT_TRUE(interpreter.UnLoadModule(handle));
    }
}

TEST(kelModuleLoaderTest, AFileThatIsNoModuleGivesWayToTheNextName)
{
    WorkingDirectory directory;
    directory.PutText("geo", "not a module");
    {
        kelScriptInterpreter interpreter;
        CerrCapture err;
        EXPECT_FALSE(interpreter.LoadModule("geo", nullptr));
        // The file that was there but did not load explains the failure.
        EXPECT_EQ(err.Text().rfind("Error opening dll: geo (./geo: ", 0), 0u) << err.Text();
    }
    // The useless "geo" is still there, so the load succeeds only if the search goes on past it to
    // "libgeo.so".
    directory.PutModule("libgeo.so");
    kelScriptInterpreter interpreter;
    long handle = 0;
    EXPECT_TRUE(interpreter.LoadModule("geo", &handle));
    EXPECT_TRUE(interpreter.UnLoadModule(handle));
}

TEST(kelModuleLoaderTest, UnknownHandlesAreRefused)
{
    kelScriptInterpreter interpreter;
    // Zero, a number that was not handed out and a negative number are each refused with false.
    EXPECT_FALSE(interpreter.UnLoadModule(0));
    EXPECT_FALSE(interpreter.UnLoadModule(987654));
    EXPECT_FALSE(interpreter.UnLoadModule(-1));
}

} // namespace
