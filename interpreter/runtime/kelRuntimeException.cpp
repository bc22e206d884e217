// Runtime: the exception that carries a run-time error out of the node tree.
#include "runtime/kelRuntimeException.h"

kelRuntimeException::kelRuntimeException(const std::string& message) : m_strMessage(message) {}
kelRuntimeException::kelRuntimeException(const kelRuntimeException& other) = default;
kelRuntimeException& kelRuntimeException::operator=(const kelRuntimeException& other) = default;
kelRuntimeException::~kelRuntimeException() = default;
