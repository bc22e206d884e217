// Extension modules: what the generated stub files of an extension module
// include besides the wrapper templates, so that a C++ header written in the
// script language's words compiles as C++, objects reach scripts by handle and
// the entry point is exported.
#ifndef TARVO_TARVO_CPP_H
#define TARVO_TARVO_CPP_H

#include <string>

#include "dllexport.h"
#include "kelCppObjectTable.h"
#include "kelInterpreterEnvironmentInterface.h"

/// The script language's string type is the standard string.
using std::string;

/// Exports a module's entry point from the shared library built from the stubs,
/// which the module loader finds by its name.
#if defined(_WIN32)
#  define CPPDLLEXPORT __declspec(dllexport)
#else
#  define CPPDLLEXPORT __attribute__((visibility("default")))
#endif

#endif
