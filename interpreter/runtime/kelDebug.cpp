// Runtime: the process-wide debug switch and the stream debug output goes to.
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
