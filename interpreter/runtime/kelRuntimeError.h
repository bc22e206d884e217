// Runtime: the one table of run-time error codes and their messages.
#ifndef TARVO_KELRUNTIMEERROR_H
#define TARVO_KELRUNTIMEERROR_H

#include <string>

#include "dllexport.h"

/// Run-time error codes. Some codes serve several messages (5002, 5004, 5021, 5024, 5028).
enum kelRuntimeErrorCode
{
    // The enumerators are unscoped, so they convert to int without a cast and their names share
    // the scope around the enum.
    RTE_VARIABLE_NOT_FOUND = 5001,
    // Equal in value to RTE_BAD_ARGUMENT_COUNT: a test of 5002 against either name succeeds, only
    // the message tells the two cases apart, and one switch can't have both names as case labels.
    RTE_VARIABLE_EXISTS = 5002,
    RTE_BAD_ARGUMENT_COUNT = 5002,
    // 5003 has no name in this table; the values are written out, so the gap shifts no other code.
    RTE_LVALUE_REQUIRED = 5004,
    RTE_DIVISION_BY_ZERO = 5005,
    RTE_FUNCTION_NOT_FOUND = 5006,
    RTE_EXPRESSION_BEFORE_DECLARATION = 5007,
    RTE_JUMP_NOT_ALLOWED = 5008,
    RTE_NO_NATIVE_FUNCTION = 5009,
    RTE_NO_OBJECT = 5010,
    RTE_NO_ARRAY_OBJECT = 5011,
    RTE_CLASS_NOT_FOUND = 5012,
    RTE_BAD_ARRAY_INDEX = 5013,
    RTE_FUNCTION_ALREADY_DEFINED = 5014,
    RTE_METHOD_WITHOUT_THIS = 5015,
    RTE_CONSTRUCTOR_NOT_FOUND = 5016,
    RTE_NULL_DEREFERENCE = 5017,
    RTE_NO_POINTER_FOR_DELETE = 5018,
    RTE_CAN_NOT_CAST = 5019,
    RTE_NO_OBJECT_POINTER = 5020,
    // Give a new enumerator its value explicitly: one inserted after this line without a value
    // would become 5022 and silently equal RTE_CONST_NO_LVALUE.
    RTE_NO_THIS = 5021,
    RTE_CONST_NO_LVALUE = 5022,
    RTE_CONSTRUCTOR_INIT = 5024,
    RTE_USER_BREAKPOINT = 5025,
    RTE_RETURN_NOT_ALLOWED = 5026,
    RTE_CALL_DEPTH_EXCEEDED = 5027,
    RTE_DANGLING_REFERENCE = 5028
};

/// The messages of the run-time errors, one function per message; the arguments
/// are the names the raiser fills in.
namespace kelRuntimeErrors {

// Returns the text alone, without its code, so the raiser has to pair it with the matching
// enumerator. The string is returned by value and belongs to the caller.
TARVO_API std::string VariableNotFound(const std::string& variable);
TARVO_API std::string VariableExists(const std::string& variable);
TARVO_API std::string BadArgumentCount(const std::string& qualifiedFunction);
TARVO_API std::string LValueForParameter(const std::string& variable);
// Both arguments are strings, so swapping parameter and function still compiles and only garbles
// the message.
TARVO_API std::string LValueForParameterInFunction(const std::string& parameter,
                                                   const std::string& qualifiedFunction);
TARVO_API std::string BadReferenceForParameter(const std::string& parameter,
                                               const std::string& qualifiedFunction);
TARVO_API std::string NoLValue();
TARVO_API std::string LValueForDelete();
TARVO_API std::string DivisionByZero();
// The qualified name comes first and the mangling key second; the compiler can't catch a swap.
TARVO_API std::string FunctionNotFound(const std::string& qualifiedFunction, const std::string& manglingKey);
TARVO_API std::string ExpressionBeforeDeclaration(const std::string& variable);
TARVO_API std::string JumpNotAllowed();
TARVO_API std::string NoNativeFunction();
TARVO_API std::string NoObject();
TARVO_API std::string NoArrayObject();
TARVO_API std::string ClassNotFound(const std::string& className);
TARVO_API std::string BadArrayIndex();
TARVO_API std::string FunctionAlreadyDefined(const std::string& function);
TARVO_API std::string MethodWithoutThis(const std::string& qualifiedFunction);
TARVO_API std::string ConstructorNotFound(const std::string& className);
TARVO_API std::string NullDereference();
TARVO_API std::string NoPointerForDelete();
TARVO_API std::string CanNotCast();
TARVO_API std::string NoObjectPointer();
TARVO_API std::string NoObjectForThis();
TARVO_API std::string NoThisForObject();
TARVO_API std::string ConstNoLValue();
TARVO_API std::string ConstructorInit();
// Has its own name instead of overloading ConstructorInit, so the call shows which message is
// meant.
TARVO_API std::string ConstructorInitForBase(const std::string& baseClass);
TARVO_API std::string UserBreakpoint();
TARVO_API std::string ReturnNotAllowed(const std::string& function);
TARVO_API std::string CallDepthExceeded(const std::string& qualifiedFunction);
TARVO_API std::string DanglingReference(const std::string& variable);
// Takes the parameter before the function, the same order as LValueForParameterInFunction and
// BadReferenceForParameter.
TARVO_API std::string DanglingArgument(const std::string& parameter, const std::string& qualifiedFunction);
TARVO_API std::string ReplacedWhileIndexed();

} // namespace kelRuntimeErrors

#endif
