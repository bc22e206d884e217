// Facade: reading script files through include directories, splitting paths and
// writing text files, for the console program, the preprocessor and the built-ins.
#ifndef TARVO_KELSCRIPTFILE_H
#define TARVO_KELSCRIPTFILE_H

#include <cstddef>
#include <list>
#include <string>

#include "dllexport.h"

/// The largest script or include file that ReadScript reads, in bytes (64 MB).
inline constexpr std::size_t kelMaxScriptFileSize = 64 * 1024 * 1024;

/// Reads the file `fileName`, trying the name as given first and then the name
/// behind each of `includeDirs` in list order. Every line read is appended to the
/// text followed by "\n". Returns true when a file was found and read; the text is
/// replaced only then. Only regular files are read: a directory, a device or a pipe
/// of the name is passed over and the search goes on. Lines are read whole, whatever
/// their length, up to the size limit of the whole file; a carriage return that
/// ends a line is dropped with the line end. A file larger than
/// kelMaxScriptFileSize or a read error fails the read, and the text is unchanged.
/// Where a file of the name exists but cannot be read for one of these reasons, the
/// reason is written to standard error.
TARVO_API bool ReadScript(const char* fileName, std::string& text, const std::list<std::string>& includeDirs);

/// Splits `path` into drive ("X:" when the second character is a colon), directory
/// (up to and including the last "/" or "\\"), file name and extension (from the
/// last "." behind the directory, the dot included). Always returns true.
TARVO_API bool SplitPath(const char* path, std::string& drive, std::string& directory, std::string& fileName,
                         std::string& extension);

/// Writes `text` up to its first NUL character into `fileName`, replacing any
/// earlier content. False, without a message, when the file cannot be opened.
TARVO_API bool WriteAsciiFile(const char* fileName, const std::string& text);

#endif
