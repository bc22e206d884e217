// Runtime: the process-wide debug switch and the stream debug output goes to.
#ifndef TARVO_KELDEBUG_H
#define TARVO_KELDEBUG_H

#include <ostream>

#include "dllexport.h"

/// Sets the process-wide debug switch (off when the library is loaded).
TARVO_API void SetDebugModus(bool on);
/// The process-wide debug switch.
TARVO_API bool IsDebugOn();
/// The stream for debug output: standard error.
TARVO_API std::ostream& GetDebugStream();

#endif
