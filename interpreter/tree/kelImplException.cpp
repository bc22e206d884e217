// Syntax tree: the control-flow exceptions by which return, break and continue leave the nodes.
#include "tree/kelImplException.h"

// The destructors are defined here, so the classes' type information lives in the library.
kelImplException::~kelImplException() = default;

kelReturnException::kelReturnException(const kelInterpreterValue& value) : m_Value(value) {}

kelReturnException::kelReturnException(const kelReturnException& other)
    : kelImplException(other), m_Value(other.m_Value)
{
}

kelReturnException::~kelReturnException() = default;

kelBreakException::~kelBreakException() = default;

kelContinueException::~kelContinueException() = default;
