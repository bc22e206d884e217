// Export macro of the TarvoDll shared library.
#ifndef TARVO_DLLEXPORT_H
#define TARVO_DLLEXPORT_H

/// Marks a class or function as part of the library's exported interface.
/// The library is built with hidden visibility, so only what carries this macro
/// can be linked from the console program, the tests and extension modules.
#if defined(_WIN32)
#  if defined(TARVO_BUILDING_DLL)
#    define TARVO_API __declspec(dllexport)
#  else
#    define TARVO_API __declspec(dllimport)
#  endif
#else
#  define TARVO_API __attribute__((visibility("default")))
#endif

#endif
