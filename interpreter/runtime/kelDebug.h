// Runtime: library-wide switches and names shared by every subsystem: the debug
// switch with its stream, the method separator and the call-frame prefix.
#ifndef TARVO_KELDEBUG_H
#define TARVO_KELDEBUG_H

#include <ostream>
#include <string>

#include "dllexport.h"

/// Sets the process-wide debug switch (off when the library is loaded).
TARVO_API void SetDebugModus(bool on);
/// The process-wide debug switch.
TARVO_API bool IsDebugOn();
/// The stream for debug output: standard error.
TARVO_API std::ostream& GetDebugStream();
/// "#", the separator between a class name and a method name.
TARVO_API const std::string& GetMethodSeparatorStrg();
/// "?", the text that begins the name of every call frame.
TARVO_API const std::string& GetCallFramePrefixStrg();

#endif
