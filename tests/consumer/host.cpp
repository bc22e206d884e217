// A host program: runs the script files named on its command line as one script,
// sees what they print through an output sink and checks the script's result.
//
// Usage: host EXPECTED SCRIPT...   (exit code 0 when the run succeeds with EXPECTED)
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "kelInterpreterOutputInterface.h"
#include "kelInterpreterValue.h"
#include "kelScriptInterpreter.h"

// Collects the lines that the print built-ins write.
class CollectingSink : public kelInterpreterOutputInterface
{
public:
    void WriteText(const char* text) override { m_strLine += text; }
    void WriteLineEnd() override
    {
        m_Lines.push_back(m_strLine);
        m_strLine.clear();
    }
    const std::vector<std::string>& GetLines() const { return m_Lines; }

private:
    std::string m_strLine;
    std::vector<std::string> m_Lines;
};

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: host EXPECTED SCRIPT..." << std::endl;
        return 2;
    }
    const int expected = std::atoi(argv[1]);

    // A script is one braced block: the files become its statements, in order.
    std::string script = "{\n";
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i]);
        if (!in) {
            std::cerr << "host: cannot read " << argv[i] << std::endl;
            return 2;
        }
        std::ostringstream text;
        text << in.rdbuf();
        script += text.str() + "\n";
    }
    script += "}\n";

    kelScriptInterpreter interpreter;
    CollectingSink sink;
    interpreter.SetInterpreterOutputInterface(&sink);
    kelInterpreterValue result;
    unsigned long runMs = 0;
    unsigned long parseMs = 0;
    const bool ok = interpreter.Run(script, result, &runMs, &parseMs, std::vector<kelToken>());
    // The sink dies with main: remove it before that.
    interpreter.SetInterpreterOutputInterface(nullptr);

    for (const std::string& line : sink.GetLines())
        std::cout << "host: the script printed \"" << line << "\"" << std::endl;
    if (!ok) {
        std::cout << "host: the run failed with error code " << interpreter.GetErrorCode() << std::endl;
        return 1;
    }
    std::cout << "host: result " << result.GetInt() << ", error code " << interpreter.GetErrorCode() << std::endl;

    // A script with a mistake: the library reports it on the console, and the
    // error code tells the host that the run failed.
    kelInterpreterValue ignored;
    const bool faulty = interpreter.Run("{ int x = 1; x = missing_function( x ); }", ignored, nullptr, nullptr,
                                        std::vector<kelToken>());
    std::cout << "host: the faulty script " << (faulty ? "ran" : "failed") << " with error code "
              << interpreter.GetErrorCode() << std::endl;

    return !faulty && result.GetInt() == expected ? 0 : 1;
}
