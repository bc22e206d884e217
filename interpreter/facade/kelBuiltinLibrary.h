// Built-in library: the native functions every run registers before the script
// executes (mathematics, strings, files, the process environment, console output,
// pausing and extension modules).
#ifndef TARVO_KELBUILTINLIBRARY_H
#define TARVO_KELBUILTINLIBRARY_H

#include <string>

#include "dllexport.h"

class kelInterpreterEnvironmentInterface;

/// Registers the 44 built-ins in `environment`, in their fixed order. Refused
/// registrations (a name the table already holds) are ignored.
TARVO_API void RegisterBuiltinFunctions(kelInterpreterEnvironmentInterface& environment);

/// One line of standard input, at most 1023 characters, without its line end;
/// "" at end of input. The rest of a longer line is what the next call returns.
TARVO_API std::string BuiltinStringRead();
/// The no-position value of the string built-ins: -1.
TARVO_API int BuiltinStringNpos();
/// The number of characters of `s` up to its first NUL.
TARVO_API int BuiltinStringLength(char* s);
/// The character at `pos`; the character 0 for a position outside the text.
TARVO_API char BuiltinStringAt(char* s, int pos);
/// A copy of `s` with the character at `pos` set to `ch`; `ch` is appended for a
/// position outside the text.
TARVO_API std::string BuiltinStringSetChar(char* s, int pos, char ch);
/// The position of the first `search` in `s`; 0 for an empty `search`; -1 when absent.
TARVO_API int BuiltinStringFind(char* s, char* search);
/// At most `length` characters of `s` from `start` on (all the rest for a negative
/// length); "" for a start outside the text.
TARVO_API std::string BuiltinStringSubstr(char* s, int start, int length);
/// `s` with `insert` put before the character at `pos`; a position beyond the end
/// appends, a negative one prepends.
TARVO_API std::string BuiltinStringInsert(char* s, int pos, char* insert);
/// `s` without at most `length` characters from `pos` on (to the end for a negative
/// length); unchanged for a position outside the text.
TARVO_API std::string BuiltinStringErase(char* s, int pos, int length);
/// `s` with at most `length` characters from `pos` on replaced by `replace` (to the
/// end for a negative length); a position beyond the end appends, a negative one
/// counts as 0.
TARVO_API std::string BuiltinStringReplace(char* s, int pos, int length, char* replace);

/// Opens a file with the C runtime's mode text; its script handle, 0 on failure.
TARVO_API int BuiltinFOpen(char* fileName, char* mode);
/// Closes the file of a handle: 0 on success, -1 for a failed close or a bad handle.
TARVO_API int BuiltinFClose(int file);
/// Non-zero at end of file, and for a bad handle.
TARVO_API int BuiltinFEof(int file);
/// Non-zero after a read or write error, and for a bad handle.
TARVO_API int BuiltinFError(int file);
/// Writes `text` without a line end: non-negative on success, -1 on error or a bad handle.
TARVO_API int BuiltinFPuts(char* text, int file);
/// Reads one line of at most 511 characters, the line end kept when it fits, into
/// `text`: the count read; 0 at end of file, on error or for a bad handle, and
/// `text` is then unchanged.
TARVO_API int BuiltinFGets(std::string& text, int file);

/// The value of an environment variable, "" when it is not set.
TARVO_API std::string BuiltinGetEnv(char* name);
/// Sets ("name=value") or removes ("name=") an environment variable: 0 or -1.
TARVO_API int BuiltinPutEnv(char* nameValue);
/// Flushes standard output and ends the process with `code`.
[[noreturn]] TARVO_API void BuiltinExit(int code);
/// Runs a command; its exit code, -1 when it could not be run.
TARVO_API int BuiltinSystem(char* command);
/// Splits a path into drive, directory, file name and extension; always true.
TARVO_API bool BuiltinSplitPath(char* path, std::string& drive, std::string& directory, std::string& fileName,
                                std::string& extension);

/// Writes `s` and a flushing line end to standard output, then to the output sink. 0.
TARVO_API int BuiltinPrintLn(char* s);
/// Writes `s` to standard output without a line end, then to the output sink. 0.
TARVO_API int BuiltinPrint(char* s);
/// Writes `s` and a line end to standard error only. 0.
TARVO_API int BuiltinErrorLn(char* s);
/// Sleeps `delay` milliseconds (0 for a negative one) and returns `delay`.
TARVO_API int BuiltinSleep(int delay);
/// Loads an extension module into the current interpreter: its handle, 0 on failure.
TARVO_API int BuiltinLoadDll(char* fileName);
/// Unloads a module of the current interpreter: 1 on success, else 0.
TARVO_API int BuiltinUnloadDll(int module);

#endif
