// Platform layer: the few operating-system services the library needs beyond the
// C++ standard library (shared-library loading, sleeping, the process
// environment, running commands), behind one small portable interface.
#ifndef TARVO_PLATFORM_H
#define TARVO_PLATFORM_H

#include <string>

#include "dllexport.h"

/// Loads the shared library `fileName` with the loader's own search; null when
/// it cannot be loaded.
TARVO_API void* PlatformLoadLibrary(const char* fileName);
/// Loads the extension module `name`: the file of that name, then that name with
/// ".so", then "lib" + name + ".so", first in the working directory (or in the
/// directory that `name` gives) and then, for a name without a directory, along
/// the loader's own search path. Null when none loads; `reason` then holds the
/// loader's explanation of the most telling failure.
TARVO_API void* PlatformLoadModule(const char* name, std::string& reason);
/// The address of the exported symbol `name` of a loaded library; null when missing.
TARVO_API void* PlatformGetProcAddress(void* library, const char* name);
/// Releases one load of a library; true when the loader reports success.
TARVO_API bool PlatformFreeLibrary(void* library);
/// Suspends the calling thread for `milliseconds`; a negative delay sleeps 0.
TARVO_API void PlatformSleep(int milliseconds);
/// Sets the variable of a "name=value" text in the process environment, or
/// removes it when the value is empty. The environment keeps its own copy.
/// 0 on success, -1 when the text holds no "=" or no name, or the change fails.
TARVO_API int PlatformPutEnv(const char* nameValue);
/// Runs `command` through the command processor; the command's exit code, or
/// -1 when it could not be run or did not end normally.
TARVO_API int PlatformSystem(const char* command);

#endif
