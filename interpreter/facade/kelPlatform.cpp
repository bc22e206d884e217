// Platform layer: the POSIX implementation of the operating-system services.
#include "platform.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include <dlfcn.h>
#include <sys/wait.h>

void* PlatformLoadLibrary(const char* fileName)
{
    if (!fileName || !*fileName)
        return nullptr;
    return dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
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
