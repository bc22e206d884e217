// Runtime: library-wide switches and names shared by every subsystem.
#include "runtime/kelDebug.h"

#include <iostream>

namespace {
bool g_bDebugOn = false;
}

void SetDebugModus(bool on)
{
    g_bDebugOn = on;
}

bool IsDebugOn()
{
    return g_bDebugOn;
}

std::ostream& GetDebugStream()
{
    return std::cerr;
}

const std::string& GetMethodSeparatorStrg()
{
    static const std::string separator("#");
    return separator;
}

const std::string& GetCallFramePrefixStrg()
{
    static const std::string prefix("?");
    return prefix;
}
