// Console program: the generators of the script wrapper classes, the module
// makefile and the compiler line of an extension module.
#ifndef TARVO_TARVOGLUEGENERATORS_H
#define TARVO_TARVOGLUEGENERATORS_H

#include <list>
#include <ostream>
#include <string>

#include "kelHandle.h"
#include "tarvoOptions.h"

class kelInterpreterNode;

/// Writes the script file that loads the module and declares one wrapper class
/// per C++ class, to the output file or to standard output. A file that cannot
/// be written is reported on standard error and answered false.
bool GenerateWrapperFile(const CommandLineOptions& options, std::list<kelHandle<kelInterpreterNode>>& classes);

/// Appends the module-loading line for the module named after `outputFile` and
/// every wrapper class to `out`. Always true.
bool GenerateWrapperClasses(const std::string& outputFile, std::string& out,
                            std::list<kelHandle<kelInterpreterNode>>& classes);

/// Sets `moduleName` to `outputFile` up to its first "." (all of it when it has
/// none). Always true.
bool GetModuleName(const std::string& outputFile, std::string& moduleName);

/// Writes the makefile of the module built from the script files to standard
/// output: g++ compiles each source into an object and links the objects with
/// the library into the module file. Always true.
bool GenerateMakefile(const CommandLineOptions& options);

/// Writes the compiler line that builds stub files into a module, ending in a
/// blank, and a line end to `out`.
void ShowCompilerOptions(std::ostream& out);

/// Where modules find the library's public headers and the library itself.
struct ModuleBuildDirs
{
    std::string includeDir;
    std::string libraryDir;
};

/// The directories of the installation that the running program belongs to (its
/// bin directory's neighbours hold the public headers and the library); for a
/// program run from its build tree, the source tree's include/ and the build's
/// library.
const ModuleBuildDirs& GetModuleBuildDirs();

/// The compiler flags that find the library's public headers.
std::string GetModuleIncludeFlags();

/// The linker flags that link a module against the library.
std::string GetModuleLinkFlags();

/// The module file that the makefile links: the first script file's name up to
/// its first "." (as the wrapper file names its module) with ".so"; "module.so"
/// without a script file.
std::string GetMakefileModuleFile(const CommandLineOptions& options);

#endif
