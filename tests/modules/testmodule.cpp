// Unit-test support: a small extension module whose registration function adds
// two native functions to the environment it is handed.
#include <string>

#include "kelInterpreterEnvironmentInterface.h"
#include "kelnativehlp.h"

namespace {

int Twice(int value)
{
    return 2 * value;
}

std::string Greet(char* name)
{
    return std::string("hello ") + name;
}

} // namespace

extern "C" __attribute__((visibility("default"))) bool kelRegisterNativeFunctions(
    kelInterpreterEnvironmentInterface* environment)
{
    environment->AddNativeFunction(new NativeFcnWrapper1<int, int>(&Twice, "int module_twice( int i );"));
    environment->AddNativeFunction(
        new NativeFcnWrapper1<std::string, char*>(&Greet, "string module_greet( string s );"));
    return true;
}
