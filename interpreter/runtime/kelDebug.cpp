// Runtime: the process-wide debug switch and the stream debug output goes to.
#include "runtime/kelDebug.h"

#include <iostream>

#include "runtime/kelRuntimeState.h"

void SetDebugModus(bool on)
{
    kelRuntimeState::s_bDebugOn = on;
}

bool IsDebugOn()
{
    return kelRuntimeState::s_bDebugOn;
}

std::ostream& GetDebugStream()
{
    return std::cerr;
}
