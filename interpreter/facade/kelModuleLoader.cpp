// Extension modules: loading a module, calling its registration function, and
// unloading it once nothing of its code is referenced any more.
#include "facade/kelModuleLoader.h"

#include <climits>
#include <iostream>
#include <map>
#include <string>

#include "kelScriptInterpreter.h"
#include "kelInterpreterEnvironmentInterface.h"
#include "platform.h"

const char* const g_szModuleEntryPointName = "kelRegisterNativeFunctions";

namespace {

typedef bool (*ModuleEntryPoint)(kelInterpreterEnvironmentInterface*);

// One load of a module. The environment is the one its functions went to; a
// retired module is unloaded as far as scripts are concerned but still mapped,
// because that environment may still hold wrappers whose code is the module's.
struct ModuleEntry
{
    void* library;
    const kelInterpreterEnvironment* owner;
    bool retired;
};

// Module handles are small numbers rather than addresses, so that they survive
// the trip through a script int. Numbers are not reused while fresh ones are
// left, so a stale handle names no module.
class ModuleTable
{
public:
    long Add(void* library, const kelInterpreterEnvironment* owner)
    {
        for (;;) {
            m_nNext = m_nNext >= INT_MAX ? 1 : m_nNext + 1;
            if (m_Modules.find(m_nNext) == m_Modules.end())
                break;
        }
        m_Modules[m_nNext] = ModuleEntry{library, owner, false};
        return m_nNext;
    }
    std::map<long, ModuleEntry>& Entries() { return m_Modules; }

private:
    std::map<long, ModuleEntry> m_Modules;
    long m_nNext = 0;
};

ModuleTable& Modules()
{
    static ModuleTable table;
    return table;
}

} // namespace

bool kelScriptInterpreter::LoadModule(const std::string& fileName, long* handle)
{
    std::string reason;
    void* const library = PlatformLoadModule(fileName.c_str(), reason);
    if (!library) {
        std::cerr << "Error opening dll: " << fileName << " (" << reason << ")" << std::endl;
        return false;
    }
    const long number = Modules().Add(library, &m_Environment);
    if (handle)
        *handle = number;

    void* const symbol = PlatformGetProcAddress(library, g_szModuleEntryPointName);
    if (!symbol) {
        // Without its entry point a module registers nothing, so no environment
        // holds its code and UnLoadModule may release it at once.
        Modules().Entries()[number].owner = nullptr;
        std::cerr << "Error getting init-function from dll: " << fileName << std::endl;
        return false;
    }
    ModuleEntryPoint entry = reinterpret_cast<ModuleEntryPoint>(symbol);
    entry(&m_Environment);
    return true;
}

bool kelScriptInterpreter::UnLoadModule(long handle)
{
    std::map<long, ModuleEntry>& modules = Modules().Entries();
    const std::map<long, ModuleEntry>::iterator it = modules.find(handle);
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
    std::map<long, ModuleEntry>& modules = Modules().Entries();
    for (std::map<long, ModuleEntry>::iterator it = modules.begin(); it != modules.end();) {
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
    return static_cast<int>(Modules().Entries().size());
}
