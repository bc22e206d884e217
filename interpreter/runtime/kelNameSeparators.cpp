// Runtime: the marks that compose the names of methods and call frames.
#include "runtime/kelNameSeparators.h"

const std::string& GetMethodSeparatorStrg()
{
    static const std::string separator("#");
    return separator;
}

const std::string& GetCallFramePrefixStrg()
{
    static const std::string prefix("?");
    return prefix;
}

std::string GetQualifiedMethodName(const std::string& className, const std::string& methodName)
{
    if (className.empty())
        return methodName;
    return className + GetMethodSeparatorStrg() + methodName;
}
