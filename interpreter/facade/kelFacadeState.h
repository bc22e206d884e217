// Facade: the process-wide state of the facade layer, in one object. The
// runtime's state is in runtime/kelRuntimeState.h, the tree's in
// tree/kelTreeState.h; every facade of the process shares all three.
#ifndef TARVO_KELFACADESTATE_H
#define TARVO_KELFACADESTATE_H

#include <cstdio>
#include <vector>

#include "facade/kelHandleTable.h"
#include "facade/kelPreProcessorHook.h"
#include "runtime/kelRuntimeState.h"

class kelInterpreterEnvironment;
class kelScriptInterpreter;

/// One load of an extension module. The environment is the one its functions went
/// to; a retired module is unloaded as far as scripts are concerned but still
/// mapped, because that environment may still hold wrappers whose code is the module's.
struct kelModuleEntry
{
    void* library;
    const kelInterpreterEnvironment* owner;
    bool retired;
};

/// The facade's process-wide state. Shared by all facades: a file opened by one
/// facade's script can be read by another's, and a module handle names the same
/// load in every facade. Internal to the library.
struct TARVO_LIBRARY_LOCAL kelFacadeState
{
    kelFacadeState() = delete;

    /// The live facades, and their claims on being the current interpreter
    /// (GetCurrentInterpreter), newest last: a facade claims it when it is
    /// constructed and again for each Run; a destroyed facade drops its claims.
    static std::vector<kelScriptInterpreter*> s_CurrentClaims;
    /// The files that scripts opened with `fopen`, under the handles they hold.
    static kelHandleTable<FILE*> s_Files;
    /// The loaded extension modules, under the handles `__loaddll` answers.
    static kelHandleTable<kelModuleEntry> s_Modules;
    /// The preprocessor's run, which the facade calls to preprocess a script; the
    /// preprocessor installs it as the library is loaded (a constant-initialised
    /// pointer, so it is in place before any installation runs).
    static kelPreProcessorRun s_pPreProcessorRun;
};

// Process-wide state of the facade that stays with the code it serves:
// - g_pOutputInterface (the public kelInterpreterOutputInterface.h, defined in
//   kelFacadeState.cpp): the output sink of the print built-ins, installed by
//   kelScriptInterpreter::SetInterpreterOutputInterface. A public name of its own,
//   for hosts read it.
// - Objects() (kelCppObjectTable.cpp): the C++ objects of modules under the
//   handles scripts hold; made once, never destroyed, because module stubs may
//   release handles while the process ends.
// - the prototype tokenizer (kelNativeFunctionDeclarationNode.cpp): one per thread,
//   for reading the prototypes of native functions.

#endif
