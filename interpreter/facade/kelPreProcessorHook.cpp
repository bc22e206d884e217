// Facade: the hook through which the facade preprocesses a script.
#include "facade/kelPreProcessorHook.h"

namespace {

// Kept in a function so that an installation during the library's static
// initialisation finds the hook constructed, whatever the order of the files.
kelPreProcessorRun& InstalledRun()
{
    static kelPreProcessorRun run = nullptr;
    return run;
}

} // namespace

void SetPreProcessorRun(kelPreProcessorRun run)
{
    InstalledRun() = run;
}

kelPreProcessorRun GetPreProcessorRun()
{
    return InstalledRun();
}
