// Facade: the pieces of script text and of declared names that the console program
// composes and takes apart.
#include "facade/kelScriptText.h"

#include "kelTokenizer.h"
#include "runtime/kelNameSeparators.h"

std::string MakeScriptStringLiteral(const std::string& text)
{
    return kelTokenizer::MakeStringLiteral(text);
}

bool SplitMethodName(const std::string& name, std::string& className, std::string& methodName)
{
    const std::string& separator = GetMethodSeparatorStrg();
    const std::string::size_type position = name.find(separator);
    if (position == std::string::npos) {
        className.clear();
        methodName = name;
        return false;
    }
    className = name.substr(0, position);
    methodName = name.substr(position + separator.size());
    return true;
}
