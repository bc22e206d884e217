// Runtime: the marks that compose the names of methods and call frames, shared by
// the tree, the parser and the environment's lookups.
#ifndef TARVO_KELNAMESEPARATORS_H
#define TARVO_KELNAMESEPARATORS_H

#include <string>

#include "dllexport.h"

/// "#", the separator between a class name and a method name.
TARVO_API const std::string& GetMethodSeparatorStrg();
/// "?", the text that begins the name of every call frame.
TARVO_API const std::string& GetCallFramePrefixStrg();

/// class + "#" + method, or the method alone when the class is empty.
TARVO_API std::string GetQualifiedMethodName(const std::string& className, const std::string& methodName);

#endif
