// Native functions: the one view of the run-time environment that extension
// modules get, through which they register their wrapped C++ functions.
#ifndef TARVO_KELINTERPRETERENVIRONMENTINTERFACE_H
#define TARVO_KELINTERPRETERENVIRONMENTINTERFACE_H

#include "dllexport.h"

class NativeFcnWrapperBase;

/// What a module's registration function may do with the environment it is
/// handed: register functions, nothing else. The environment is never deleted
/// through this interface, so its destructor is protected and not virtual.
class TARVO_API kelInterpreterEnvironmentInterface
{
public:
    /// Registers a wrapped C++ function under the prototype the wrapper carries.
    /// The environment owns the wrapper from this call on, also when it refuses
    /// it (a duplicate, a prototype that declares no function, a null wrapper):
    /// a refused wrapper is deleted at once and the result is false.
    virtual bool AddNativeFunction(NativeFcnWrapperBase* function) = 0;

protected:
    kelInterpreterEnvironmentInterface() = default;
    kelInterpreterEnvironmentInterface(const kelInterpreterEnvironmentInterface&) = default;
    kelInterpreterEnvironmentInterface& operator=(const kelInterpreterEnvironmentInterface&) = default;
    ~kelInterpreterEnvironmentInterface() = default;
};

#endif
