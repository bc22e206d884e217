// Extension modules: loading a module, calling its registration function, and
// unloading it once nothing of its code is referenced any more.
#include "facade/kelModuleLoader.h"

#include <iostream>
#include <string>

#include "facade/kelFacadeState.h"
#include "kelScriptInterpreter.h"
#include "kelInterpreterEnvironmentInterface.h"
#include "platform.h"

const char* const g_szModuleEntryPointName = "kelRegisterNativeFunctions";

namespace {

typedef bool (*ModuleEntryPoint)(kelInterpreterEnvironmentInterface*);

typedef kelHandleTable<kelModuleEntry>::Entries ModuleEntries;

} // namespace

bool kelScriptInterpreter::LoadModule(const std::string& fileName, long* handle)
{
    std::string reason;
    void* const library = PlatformLoadModule(fileName.c_str(), reason);
    if (!library) {
        std::cerr << "Error opening dll: " << fileName << " (" << reason << ")" << std::endl;
        return false;
    }
    const long number = kelFacadeState::s_Modules.Add(kelModuleEntry{library, &m_Environment, false});
    if (handle)
        *handle = number;

    void* const symbol = PlatformGetProcAddress(library, g_szModuleEntryPointName);
    if (!symbol) {
        // Without its entry point a module registers nothing, so no environment
        // holds its code and UnLoadModule may release it at once.
        kelFacadeState::s_Modules.Find(number)->owner = nullptr;
        std::cerr << "Error getting init-function from dll: " << fileName << std::endl;
        return false;
    }
    ModuleEntryPoint entry = reinterpret_cast<ModuleEntryPoint>(symbol);
    entry(&m_Environment);
    return true;
}

bool kelScriptInterpreter::UnLoadModule(long handle)
{
    ModuleEntries& modules = kelFacadeState::s_Modules.All();
    const ModuleEntries::iterator it = modules.find(handle);
    if (handle == 0 || it == modules.end() || it->second.retired)
        return false;
    if (!it->second.owner) {
        void* const library = it->second.library;
        modules.erase(it);
        return PlatformFreeLibrary(library);
    }
    it->second.retired = true;
    return true;
}

void ReleaseUnloadedModules(const kelInterpreterEnvironment& environment)
{
    ModuleEntries& modules = kelFacadeState::s_Modules.All();
    for (ModuleEntries::iterator it = modules.begin(); it != modules.end();) {
        if (it->second.retired && it->second.owner == &environment) {
            PlatformFreeLibrary(it->second.library);
            it = modules.erase(it);
        } else {
            ++it;
        }
    }
}

int GetMappedModuleCount()
{
    return static_cast<int>(kelFacadeState::s_Modules.All().size());
}
