// Facade: the pieces of script text and of declared names that the console program
// composes and takes apart, so that it needs neither the tokenizer nor the marks
// that the runtime composes names with.
#ifndef TARVO_KELSCRIPTTEXT_H
#define TARVO_KELSCRIPTTEXT_H

#include <string>

#include "dllexport.h"

/// A string constant of the script language whose value, once the tokenizer
/// translates its escapes, is exactly `text`; it stays on one line.
TARVO_API std::string MakeScriptStringLiteral(const std::string& text);

/// Splits the stored name of a method ("class#method") at its first separator into
/// the class name and the method name; true then. For a name without a separator
/// (a free function) `className` is emptied, `methodName` gets the whole name and
/// the result is false.
TARVO_API bool SplitMethodName(const std::string& name, std::string& className, std::string& methodName);

#endif
