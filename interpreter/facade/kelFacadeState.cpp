// Facade: the process-wide state of the facade layer.
#include "facade/kelFacadeState.h"

#include "kelInterpreterOutputInterface.h"

std::vector<kelScriptInterpreter*> kelFacadeState::s_CurrentClaims;
kelHandleTable<FILE*> kelFacadeState::s_Files;
kelHandleTable<kelModuleEntry> kelFacadeState::s_Modules;
kelPreProcessorRun kelFacadeState::s_pPreProcessorRun = nullptr;

kelInterpreterOutputInterface* g_pOutputInterface = nullptr;
