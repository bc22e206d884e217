// Native functions: the out-of-line part of the wrapper base, its exception and
// the one wrapper that is no template.
#include "kelnativehlp.h"

namespace {

[[noreturn]] void ThrowNoOperator(const char* message)
{
    throw kelNotImplementedException(message);
}

} // namespace

// --- kelNotImplementedException -------------------------------------------------

kelNotImplementedException::kelNotImplementedException(const std::string& message) : m_strMessage(message) {}

kelNotImplementedException::kelNotImplementedException(const kelNotImplementedException& other) = default;

kelNotImplementedException& kelNotImplementedException::operator=(const kelNotImplementedException& other) = default;

kelNotImplementedException::~kelNotImplementedException() = default;

// --- NativeFcnWrapperBase -----------------------------------------------------------

NativeFcnWrapperBase::NativeFcnWrapperBase(const std::string& prototype) : m_strPrototype(prototype) {}

NativeFcnWrapperBase::~NativeFcnWrapperBase() = default;

kelInterpreterValue NativeFcnWrapperBase::operator()(kelInterpreterValue&, kelInterpreterValue&, kelInterpreterValue&,
                                                     kelInterpreterValue&, kelInterpreterValue&, kelInterpreterValue&,
                                                     kelInterpreterValue&, kelInterpreterValue&, kelInterpreterValue&)
{
    ThrowNoOperator("no (9) operator");
}

kelInterpreterValue NativeFcnWrapperBase::operator()(kelInterpreterValue&, kelInterpreterValue&, kelInterpreterValue&,
                                                     kelInterpreterValue&, kelInterpreterValue&, kelInterpreterValue&,
                                                     kelInterpreterValue&, kelInterpreterValue&)
{
    ThrowNoOperator("no (8) operator");
}

kelInterpreterValue NativeFcnWrapperBase::operator()(kelInterpreterValue&, kelInterpreterValue&, kelInterpreterValue&,
                                                     kelInterpreterValue&, kelInterpreterValue&, kelInterpreterValue&,
                                                     kelInterpreterValue&)
{
    ThrowNoOperator("no (7) operator");
}

kelInterpreterValue NativeFcnWrapperBase::operator()(kelInterpreterValue&, kelInterpreterValue&, kelInterpreterValue&,
                                                     kelInterpreterValue&, kelInterpreterValue&, kelInterpreterValue&)
{
    ThrowNoOperator("no (6) operator");
}

kelInterpreterValue NativeFcnWrapperBase::operator()(kelInterpreterValue&, kelInterpreterValue&, kelInterpreterValue&,
                                                     kelInterpreterValue&, kelInterpreterValue&)
{
    ThrowNoOperator("no (5) operator");
}

kelInterpreterValue NativeFcnWrapperBase::operator()(kelInterpreterValue&, kelInterpreterValue&, kelInterpreterValue&,
                                                     kelInterpreterValue&)
{
    ThrowNoOperator("no (4) operator");
}

kelInterpreterValue NativeFcnWrapperBase::operator()(kelInterpreterValue&, kelInterpreterValue&, kelInterpreterValue&)
{
    ThrowNoOperator("no (3) operator");
}

kelInterpreterValue NativeFcnWrapperBase::operator()(kelInterpreterValue&, kelInterpreterValue&)
{
    ThrowNoOperator("no (2) operator");
}

kelInterpreterValue NativeFcnWrapperBase::operator()(kelInterpreterValue&)
{
    ThrowNoOperator("no (1) operator");
}

kelInterpreterValue NativeFcnWrapperBase::operator()()
{
    ThrowNoOperator("no (0) operator");
}

// --- NativeVoidFcnWrapper0 ----------------------------------------------------------

NativeVoidFcnWrapper0::NativeVoidFcnWrapper0(FunctionPointer function, const std::string& prototype)
    : NativeFcnWrapperBase(prototype), m_pFunction(function)
{
}

NativeVoidFcnWrapper0::~NativeVoidFcnWrapper0() = default;

kelInterpreterValue NativeVoidFcnWrapper0::operator()()
{
    if (!m_pFunction)
        return NativeFcnWrapperBase::operator()();
    m_pFunction();
    return kelInterpreterValue();
}
