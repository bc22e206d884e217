// Extension modules: the process-wide table of loaded modules behind the facade's
// LoadModule and UnLoadModule.
#ifndef TARVO_KELMODULELOADER_H
#define TARVO_KELMODULELOADER_H

#include "dllexport.h"

class kelInterpreterEnvironment;

/// The name of the entry point every extension module exports with C linkage.
TARVO_API extern const char* const g_szModuleEntryPointName;

/// Finishes the unloads that scripts asked for in `environment`. A module's
/// wrappers live in the module's code, so UnLoadModule only retires the handle
/// and the module stays mapped until its functions have left the function table;
/// the facade calls this right after it has emptied the table at the start of a
/// run, and only then is the module released.
TARVO_API void ReleaseUnloadedModules(const kelInterpreterEnvironment& environment);

/// The number of modules still mapped in the process, retired ones included.
TARVO_API int GetMappedModuleCount();

#endif
