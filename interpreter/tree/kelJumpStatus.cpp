// Syntax tree: return, break and continue as a pending status instead of an exception.
#include "tree/kelJumpStatus.h"

#include <exception>
#include <new>
#include <utility>

#include "tree/kelImplException.h"

namespace kelJumpStatus {
namespace detail {

int g_nScopeDepth = 0;
kelJumpKind g_Pending = JUMP_NONE;
kelInterpreterValue g_ReturnValue;

} // namespace detail
} // namespace kelJumpStatus

namespace {

using kelJumpStatus::detail::g_nScopeDepth;
using kelJumpStatus::detail::g_Pending;
using kelJumpStatus::detail::g_ReturnValue;

} // namespace

namespace kelJumpStatus {

void Clear()
{
    g_Pending = JUMP_NONE;
    kelInterpreterValue spent(std::move(g_ReturnValue));
}

kelInterpreterValue TakeReturnValue()
{
    g_Pending = JUMP_NONE;
    return kelInterpreterValue(std::move(g_ReturnValue));
}

bool Scope::PassOn() const
{
    if (g_nScopeDepth > 1)
        return false;
    const kelJumpKind kind = g_Pending;
    if (kind == JUMP_RETURN) {
        const kelInterpreterValue value = TakeReturnValue();
        throw kelReturnException(value);
    }
    Clear();
    if (kind == JUMP_BREAK)
        throw kelBreakException();
    throw kelContinueException();
}

Suspension::Suspension() : m_Kind(g_Pending), m_nUncaught(std::uncaught_exceptions())
{
    if (m_Kind == JUMP_NONE)
        return;
    if (m_Kind == JUMP_RETURN)
        m_Value = TakeReturnValue();
    g_Pending = JUMP_NONE;
}

Suspension::~Suspension()
{
    // A run-time error raised by the cleanup replaces the jump.
    if (m_Kind == JUMP_NONE || std::uncaught_exceptions() > m_nUncaught)
        return;
    // Cleanup that ended in a jump of its own has been handled by now; the
    // suspended jump goes on.
    if (m_Kind == JUMP_RETURN)
        SetReturn(m_Value);
    else
        g_Pending = m_Kind;
}

} // namespace kelJumpStatus
