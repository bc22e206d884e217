// Syntax tree: return, break and continue as a pending status instead of an exception.
#ifndef TARVO_KELJUMPSTATUS_H
#define TARVO_KELJUMPSTATUS_H

#include <new>
#include <utility>

#include "kelInterpreterValue.h"

// A jump travels through the library's own constructs as a pending status: the
// jump node records it and answers false, every statement on the way stops at
// once, and the loop, switch, call or program that owns the jump takes it. That
// costs a few instructions where an exception costs tens of thousands.
//
// The status is used only while one of those constructs is executing on the
// native stack above the jump node; otherwise (a host calling a node directly,
// or code running under a native function) the jump is thrown as the exception
// it always was. The outermost construct that sees a jump it does not own turns
// it back into that exception, so a host never sees the status.
enum kelJumpKind { JUMP_NONE, JUMP_RETURN, JUMP_BREAK, JUMP_CONTINUE };

namespace kelJumpStatus {

// The state of the run on the native stack (the interpreter runs in one thread),
// read and changed inline by every statement and loop.
namespace detail {
extern int g_nScopeDepth;
extern kelJumpKind g_Pending;
// The value of a pending `return`; void whenever none is pending, and nothing
// outside refers to it.
extern kelInterpreterValue g_ReturnValue;
} // namespace detail

/// The jump now pending, JUMP_NONE when there is none.
inline kelJumpKind Pending()
{
    return detail::g_Pending;
}
/// True when a jump node may record its jump instead of throwing it.
inline bool IsTaken()
{
    return detail::g_nScopeDepth > 0;
}
/// Records a `return` carrying `value` (taken over, `value` is left void).
inline void SetReturn(kelInterpreterValue& value)
{
    // Without a pending return the held value is void and owns nothing: the value
    // is moved into its place without a temporary and without ending it first.
    if (detail::g_Pending == JUMP_RETURN)
        detail::g_ReturnValue.~kelInterpreterValue();
    new (&detail::g_ReturnValue) kelInterpreterValue(std::move(value));
    detail::g_Pending = JUMP_RETURN;
}
/// Records a `break` or a `continue`.
inline void Set(kelJumpKind kind)
{
    detail::g_Pending = kind;
}
/// Clears the pending jump.
void Clear();
/// Clears a pending `return` and hands its value out.
kelInterpreterValue TakeReturnValue();
/// The value of the pending `return`, to be read before `DropReturnValue`.
inline const kelInterpreterValue& PeekReturnValue()
{
    return detail::g_ReturnValue;
}
/// Clears a pending `return` and ends its value.
inline void DropReturnValue()
{
    detail::g_Pending = JUMP_NONE;
    detail::g_ReturnValue.~kelInterpreterValue();
    new (&detail::g_ReturnValue) kelInterpreterValue();
}

/// Held by every construct that takes jumps while it executes.
class Scope
{
public:
    Scope() { ++detail::g_nScopeDepth; }
    ~Scope() { --detail::g_nScopeDepth; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    /// Passes a pending jump that this construct does not own on to its caller:
    /// false when an enclosing construct takes the status, otherwise the jump is
    /// thrown as its exception.
    bool PassOn() const;
};

/// Held while code outside the tree runs (a native function): jumps of nodes that
/// it executes travel as exceptions again, and a jump pending around it is kept.
class Boundary
{
public:
    Boundary() : m_nSavedDepth(detail::g_nScopeDepth) { detail::g_nScopeDepth = 0; }
    ~Boundary() { detail::g_nScopeDepth = m_nSavedDepth; }
    Boundary(const Boundary&) = delete;
    Boundary& operator=(const Boundary&) = delete;

private:
    int m_nSavedDepth;
};

/// Keeps a pending jump aside while cleanup code runs script code of its own
/// (destructors at a block's end), and puts it back afterwards.
class Suspension
{
public:
    Suspension();
    ~Suspension();
    Suspension(const Suspension&) = delete;
    Suspension& operator=(const Suspension&) = delete;

private:
    kelJumpKind m_Kind;
    int m_nUncaught;
    kelInterpreterValue m_Value;
};

} // namespace kelJumpStatus

#endif
