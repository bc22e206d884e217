// Runtime: the one table of run-time error messages.
#include "runtime/kelRuntimeError.h"

namespace kelRuntimeErrors {

std::string VariableNotFound(const std::string& variable)
{
    return "variable " + variable + " not found";
}

std::string VariableExists(const std::string& variable)
{
    return "variable " + variable + " already exists or error in constructor";
}

std::string BadArgumentCount(const std::string& qualifiedFunction)
{
    return "bad number of arguments in function " + qualifiedFunction;
}

std::string LValueForParameter(const std::string& variable)
{
    return "require l-value for parameter " + variable;
}

std::string LValueForParameterInFunction(const std::string& parameter, const std::string& qualifiedFunction)
{
    return "require l-value for parameter " + parameter + " in function " + qualifiedFunction;
}

std::string BadReferenceForParameter(const std::string& parameter, const std::string& qualifiedFunction)
{
    return "bad reference for parameter " + parameter + " in function " + qualifiedFunction;
}

std::string NoLValue() { return "no l-value"; }
std::string LValueForDelete() { return "need l-value for delete"; }
std::string DivisionByZero() { return "div with 0"; }

std::string FunctionNotFound(const std::string& qualifiedFunction, const std::string& manglingKey)
{
    return "function " + qualifiedFunction + manglingKey + "() not found";
}

std::string ExpressionBeforeDeclaration(const std::string& variable)
{
    return "error in expression before var-declaration " + variable;
}

std::string JumpNotAllowed() { return "continue or break not allowed"; }
std::string NoNativeFunction() { return "no such native function"; }
std::string NoObject() { return "no object"; }
std::string NoArrayObject() { return "no array object"; }

std::string ClassNotFound(const std::string& className)
{
    return "class " + className + " not found";
}

std::string BadArrayIndex() { return "bad array index"; }

std::string FunctionAlreadyDefined(const std::string& function)
{
    return "function " + function + " allready defined";
}

std::string MethodWithoutThis(const std::string& qualifiedFunction)
{
    return "calling method " + qualifiedFunction + " without this";
}

std::string ConstructorNotFound(const std::string& className)
{
    return "constructor for class " + className + " not found";
}

std::string NullDereference() { return "dereference on NULL pointer"; }
std::string NoPointerForDelete() { return "no pointer for delete"; }
std::string CanNotCast() { return "can not cast"; }
std::string NoObjectPointer() { return "no object-pointer for ptr-dereference"; }
std::string NoObjectForThis() { return "no object for this"; }
std::string NoThisForObject() { return "no this for object"; }
std::string ConstNoLValue() { return "const is no l-value"; }
std::string ConstructorInit() { return "error in constructor init"; }

std::string ConstructorInitForBase(const std::string& baseClass)
{
    return "error in constructor init for base class " + baseClass;
}

std::string UserBreakpoint() { return "user breakpoint"; }

std::string ReturnNotAllowed(const std::string& function)
{
    return "return not allowed in function " + function + "()";
}

std::string CallDepthExceeded(const std::string& qualifiedFunction)
{
    return "call depth exceeded in function " + qualifiedFunction;
}

std::string DanglingReference(const std::string& variable)
{
    return "reference " + variable + " refers to a value that no longer exists";
}

std::string DanglingArgument(const std::string& parameter, const std::string& qualifiedFunction)
{
    return "argument for parameter " + parameter + " in function " + qualifiedFunction +
           " refers to a value that no longer exists";
}

std::string ReplacedWhileIndexed()
{
    return "array replaced while its element was being reached";
}

} // namespace kelRuntimeErrors
