// An extension module written by hand: C++ functions wrapped with the wrapper
// templates and registered by the module's entry point.
#include <cctype>
#include <string>

#include "kelInterpreterEnvironmentInterface.h"
#include "kelnativehlp.h"
#include "tarvo_cpp.h"

namespace {

int Twice(int value)
{
    return 2 * value;
}

std::string Shout(const std::string& text)
{
    std::string loud = text;
    for (char& c : loud)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return loud + "!";
}

// Changes its argument: the prototype declares it by reference, so the script's
// variable receives the new text.
void Trim(std::string& text)
{
    const std::string::size_type first = text.find_first_not_of(' ');
    const std::string::size_type last = text.find_last_not_of(' ');
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

} // namespace

extern "C" bool CPPDLLEXPORT kelRegisterNativeFunctions(kelInterpreterEnvironmentInterface* pEnvironment)
{
    pEnvironment->AddNativeFunction(new NativeFcnWrapper1<int, int>(&Twice, "int text_twice( int i );"));
    pEnvironment->AddNativeFunction(
        new NativeFcnWrapper1<std::string, const std::string&>(&Shout, "string text_shout( string s );"));
    pEnvironment->AddNativeFunction(
        new RefNativeVoidFcnWrapper1<_Ref<std::string>>(&Trim, "void text_trim( string & s );"));
    return true;
}
