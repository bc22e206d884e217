// Fuzz target: any text handed to the parser must end in a result or an error
// report, never in a crash, a hang or a sanitizer finding.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "kelScriptInterpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The parser reports every error on standard output; keep the fuzzer's own output readable.
    static std::ostringstream sink;
    static std::streambuf* const original = std::cout.rdbuf(sink.rdbuf());
    (void)original;
    sink.str(std::string());

    kelScriptInterpreter interpreter;
    interpreter.ParseOnly(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
