// Runtime: the exception that carries a run-time error out of the node tree.
#ifndef TARVO_KELRUNTIMEEXCEPTION_H
#define TARVO_KELRUNTIMEEXCEPTION_H

#include <string>

#include "dllexport.h"

/// Thrown by the environment's error report; it unwinds the whole tree up to the
/// facade's run, which prints the message.
class TARVO_API kelRuntimeException
{
public:
    explicit kelRuntimeException(const std::string& message);
    kelRuntimeException(const kelRuntimeException& other);
    kelRuntimeException& operator=(const kelRuntimeException& other);
    ~kelRuntimeException();

    /// A copy of the error message.
    std::string GetInfoString() const { return m_strMessage; }

private:
    std::string m_strMessage;
};

#endif
