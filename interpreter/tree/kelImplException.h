// Syntax tree: the control-flow exceptions by which return, break and continue leave the nodes.
#ifndef TARVO_KELIMPLEXCEPTION_H
#define TARVO_KELIMPLEXCEPTION_H

#include "dllexport.h"
#include "kelInterpreterValue.h"

/// The common base of the jump exceptions. Jumps unwind the node tree as exceptions
/// rather than as return codes, so only the construct that owns the jump target and
/// the blocks on the way (which clean up and throw on) need to know about them. The
/// class is exported with its virtual destructor so that its type information is one
/// and the same on both sides of the shared-library boundary.
class TARVO_API kelImplException
{
public:
    kelImplException() = default;
    kelImplException(const kelImplException&) = default;
    kelImplException& operator=(const kelImplException&) = default;
    virtual ~kelImplException();
};

/// Carries the value of a `return` statement up to the function call that receives it.
class TARVO_API kelReturnException : public kelImplException
{
public:
    /// Carries a copy of `value` (void for a bare `return`).
    explicit kelReturnException(const kelInterpreterValue& value);
    /// Copies the carried value by copy construction.
    kelReturnException(const kelReturnException& other);
    /// Exceptions are copied, never assigned: assigning a value would write through a reference.
    kelReturnException& operator=(const kelReturnException&) = delete;
    ~kelReturnException() override;

    /// The returned value.
    const kelInterpreterValue& GetValue() const { return m_Value; }

private:
    kelInterpreterValue m_Value;
};

/// Leaves the innermost loop or `switch`.
class TARVO_API kelBreakException : public kelImplException
{
public:
    kelBreakException() = default;
    kelBreakException(const kelBreakException&) = default;
    kelBreakException& operator=(const kelBreakException&) = default;
    ~kelBreakException() override;
};

/// Starts the next iteration of the innermost loop; it passes through a `switch`.
class TARVO_API kelContinueException : public kelImplException
{
public:
    kelContinueException() = default;
    kelContinueException(const kelContinueException&) = default;
    kelContinueException& operator=(const kelContinueException&) = default;
    ~kelContinueException() override;
};

#endif
