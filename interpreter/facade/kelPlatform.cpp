// Platform layer: the POSIX implementation of the operating-system services.
#include "platform.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>

void* PlatformLoadLibrary(const char* fileName)
{
    if (!fileName || !*fileName)
        return nullptr;
    return dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
}

namespace {

bool IsRegularFile(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The loader's explanation of its last failure.
std::string LoadError()
{
    const char* const error = dlerror();
    return error ? error : "unknown error";
}

} // namespace

// A file that exists but does not load explains more than the search's failure
// to find one, so its reason wins.
void* PlatformLoadModule(const char* name, std::string& reason)
{
    reason.clear();
    const std::string given = name ? name : "";
    const std::string::size_type slash = given.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : given.substr(0, slash + 1);
    const std::string file = given.substr(directory.size());
    if (file.empty()) {
        reason = "no file name";
        return nullptr;
    }
    const std::string candidates[] = {file, file + ".so", "lib" + file + ".so"};
    // A path with a slash is never searched: "./" keeps the loader in the
    // working directory.
    const std::string place = directory.empty() ? std::string("./") : directory;
    for (const std::string& candidate : candidates) {
        const std::string path = place + candidate;
        if (!IsRegularFile(path))
            continue;
        if (void* const library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
            return library;
        if (reason.empty())
            reason = LoadError();
    }
    if (!directory.empty()) {
        // Nothing loadable is there; the loader says why in its own words.
        if (reason.empty()) {
            if (void* const library = dlopen(given.c_str(), RTLD_NOW | RTLD_LOCAL))
                return library;
            reason = LoadError();
        }
        return nullptr;
    }
    std::string searchReason;
    for (const std::string& candidate : candidates) {
        if (void* const library = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL))
            return library;
        if (searchReason.empty())
            searchReason = LoadError();
    }
    if (reason.empty())
        reason = searchReason;
    return nullptr;
}

void* PlatformGetProcAddress(void* library, const char* name)
{
    if (!library || !name)
        return nullptr;
    return dlsym(library, name);
}

bool PlatformFreeLibrary(void* library)
{
    return library && dlclose(library) == 0;
}

// nanosleep may wake early on a signal; the rest of the delay is slept again.
void PlatformSleep(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    timespec delay;
    delay.tv_sec = milliseconds / 1000;
    delay.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    timespec rest;
    while (nanosleep(&delay, &rest) != 0 && errno == EINTR)
        delay = rest;
}

// setenv and unsetenv copy the texts they are given, unlike putenv, so the
// caller's text may die right after the call.
int PlatformPutEnv(const char* nameValue)
{
    if (!nameValue)
        return -1;
    const std::string text(nameValue);
    const std::string::size_type equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        return -1;
    const std::string name = text.substr(0, equals);
    const std::string value = text.substr(equals + 1);
    if (value.empty())
        return unsetenv(name.c_str()) == 0 ? 0 : -1;
    return setenv(name.c_str(), value.c_str(), 1) == 0 ? 0 : -1;
}

// The C runtime's system answers a wait status here; scripts get the command's
// exit code, as they would from the command processor of other platforms.
int PlatformSystem(const char* command)
{
    if (!command)
        return -1;
    const int status = std::system(command);
    if (status == -1 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
