// Facade: the output hook through which a host program sees what the print
// built-ins write.
#ifndef TARVO_KELINTERPRETEROUTPUTINTERFACE_H
#define TARVO_KELINTERPRETEROUTPUTINTERFACE_H

#include "dllexport.h"

/// The sink a host derives from to receive the text that scripts print. The
/// library never creates or deletes a sink: the host keeps the object, installs it
/// with kelScriptInterpreter::SetInterpreterOutputInterface and removes it by
/// installing null before the object dies. The destructor is protected so that no
/// one deletes a sink through this base, which has no virtual destructor.
class TARVO_API kelInterpreterOutputInterface
{
public:
    /// Receives one printed text.
    virtual void WriteText(const char* text) = 0;
    /// Ends the current line.
    virtual void WriteLineEnd() = 0;

protected:
    kelInterpreterOutputInterface() = default;
    kelInterpreterOutputInterface(const kelInterpreterOutputInterface&) = default;
    kelInterpreterOutputInterface& operator=(const kelInterpreterOutputInterface&) = default;
    ~kelInterpreterOutputInterface() = default;
};

/// The installed output sink of the process, null when there is none. Set only by
/// kelScriptInterpreter::SetInterpreterOutputInterface; read by the print built-ins.
extern TARVO_API kelInterpreterOutputInterface* g_pOutputInterface;

#endif
