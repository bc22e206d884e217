// Facade: the hook through which the facade preprocesses a script.
#include "facade/kelPreProcessorHook.h"

#include "facade/kelFacadeState.h"

void SetPreProcessorRun(kelPreProcessorRun run)
{
    kelFacadeState::s_pPreProcessorRun = run;
}

kelPreProcessorRun GetPreProcessorRun()
{
    return kelFacadeState::s_pPreProcessorRun;
}
