// Console program: the generators of the script wrapper classes, the module
// makefile and the compiler line of an extension module.
#include "tarvoGlueGenerators.h"

#include <filesystem>
#include <iostream>
#include <system_error>

#ifndef TARVO_PUBLIC_INCLUDE_DIR
#  error "TARVO_PUBLIC_INCLUDE_DIR, TARVO_LIBRARY_DIR and the installed directories must name the built library"
#endif

#include "facade/kelScriptFile.h"
#include "tree/kelClassNodes.h"
#include "kelClassScope.h"
#include "tree/kelFunctionDeclarationNode.h"
#include "tarvoStubGenerator.h"

namespace {

// The label that opens a section of the given member access; none for a scope
// that C++ has no word for.
const char* ScopeLabel(InterpreterClassScope scope)
{
    switch (scope) {
    case SCOPE_PRIVATE:
        return "private:\n";
    case SCOPE_PROTECTED:
        return "protected:\n";
    case SCOPE_PUBLIC:
        return "public:\n";
    default:
        return "";
    }
}

// A path as one word of a shell command line (make runs its commands through
// the shell): quoted only when it holds characters the shell would read.
std::string ShellWord(const std::string& path)
{
    const char* const plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._+-,=:@%";
    if (!path.empty() && path.find_first_not_of(plain) == std::string::npos)
        return path;
    std::string word = "'";
    for (const char c : path)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

kelFunctionDeclarationNode* AsFunction(const kelHandle<kelInterpreterNode>& node)
{
    return dynamic_cast<kelFunctionDeclarationNode*>(node.GetPtr());
}

void GenerateWrapperConstructor(std::string& out, const std::string& className,
                                const kelFunctionDeclarationNode& constructor)
{
    std::string arguments;
    const std::string params = GenerateParameterLists(arguments, constructor.GetArgumentsList());
    out += "\t" + className + "( " + params + " )\n";
    out += "\t{\n";
    out += "\t\tm_pCppThis = " + className + "_" + className + "( " + arguments + " );\n";
    out += "\t}\n";
}

void GenerateWrapperMethod(std::string& out, const kelFunctionDeclarationNode& method)
{
    std::string methodName;
    const std::string stubName = GetStubName(method, methodName);
    std::string arguments;
    const std::string params = GenerateParameterLists(arguments, method.GetArgumentsList());
    out += "\t";
    if (method.IsVirtual())
        out += "virtual ";
    out += method.GetReturnType().GetTypeString();
    out += " ";
    out += methodName;
    out += "( " + params + " )";
    if (method.IsConstant())
        out += " const";
    out += "\n\t{\n";
    out += "\t\t";
    if (!ReturnsVoid(method))
        out += "return ";
    out += stubName;
    out += "( m_pCppThis";
    if (!method.GetArgumentsList().empty())
        out += ", " + arguments;
    out += " );\n";
    out += "\t}\n";
}

// A script class that holds the C++ object's handle and forwards every public
// member to the stub of the same name and parameter order.
void GenerateWrapperClass(std::string& out, const kelClassDeclarationNode& declaration)
{
    const kelClassBlockNode& block = *declaration.GetClassBlock();
    const std::string& className = declaration.GetName();
    out += "class " + className + "\n{\n";
    out += "public:\n";
    InterpreterClassScope current = SCOPE_PUBLIC;
    for (const kelHandle<kelInterpreterNode>& node : block.GetConstructors()) {
        const kelFunctionDeclarationNode* constructor = AsFunction(node);
        if (constructor && constructor->GetClassScope() == SCOPE_PUBLIC)
            GenerateWrapperConstructor(out, className, *constructor);
    }
    out += "\t~" + className + "()\n";
    out += "\t{\n";
    out += "\t\t__Destructor_" + className + "( m_pCppThis );\n";
    out += "\t}\n";
    out += "\n";
    for (const kelHandle<kelInterpreterNode>& node : block.GetMethods()) {
        const kelFunctionDeclarationNode* method = AsFunction(node);
        if (!method)
            continue;
        if (method->GetClassScope() != current) {
            current = method->GetClassScope();
            out += ScopeLabel(current);
        }
        if (current == SCOPE_PUBLIC)
            GenerateWrapperMethod(out, *method);
    }
    out += "private:\n";
    out += "\tint\tm_pCppThis;\n";
    out += "};\n";
}

} // namespace

bool GetModuleName(const std::string& outputFile, std::string& moduleName)
{
    moduleName = outputFile.substr(0, outputFile.find('.'));
    return true;
}

bool GenerateWrapperClasses(const std::string& outputFile, std::string& out,
                            std::list<kelHandle<kelInterpreterNode>>& classes)
{
    std::string moduleName;
    GetModuleName(outputFile, moduleName);
    out += "// load the needed module\n";
    out += "__loaddll( \"";
    out += moduleName;
    out += "\" );\n\n";
    for (const kelHandle<kelInterpreterNode>& node : classes) {
        const kelClassDeclarationNode* declaration = dynamic_cast<kelClassDeclarationNode*>(node.GetPtr());
        if (declaration && declaration->GetClassBlock())
            GenerateWrapperClass(out, *declaration);
    }
    return true;
}

bool GenerateWrapperFile(const CommandLineOptions& options, std::list<kelHandle<kelInterpreterNode>>& classes)
{
    std::string out = "\n";
    out += "// WARNING: This file is automatically generated by tarvo with option \"--makewrappers\".\n";
    out += "//          This file will be overwritten, do not change it manually!\n";
    out += "\n";
    GenerateWrapperClasses(options.m_sOutputFile, out, classes);
    return WriteGeneratedText(options, out);
}

// Every script file gets an object rule under its name as given and one under
// its bare file name, and the module links all of them. The module file is named
// after the first script file as the wrapper file names its module, so that the
// wrapper file's __loaddll finds it next to the script.
bool GenerateMakefile(const CommandLineOptions& options)
{
    std::string out = "# // WARNING: This file is automatically generated by tarvo with option \"--makemakefile\".\n";
    out += "\n";
    out += "CXX = g++\n";
    out += "CXXFLAGS = -c -std=c++17 -fPIC " + GetModuleIncludeFlags() + "\n";
    out += "LINKFLAGS = -shared " + GetModuleLinkFlags() + "\n";
    out += "\n";
    out += "all: module\n\n";
    std::string objects;
    for (const std::string& file : options.m_aScriptFiles) {
        std::string drive;
        std::string directory;
        std::string baseName;
        std::string extension;
        SplitPath(file.c_str(), drive, directory, baseName, extension);
        const std::string* names[] = {&file, &baseName};
        for (const std::string* name : names) {
            // The object is named explicitly: the compiler would put it into the
            // working directory, not next to a source in another directory.
            out += *name + ".o: " + *name + ".cpp\n";
            out += "\t$(CXX) $(CXXFLAGS) " + *name + ".cpp -o " + *name + ".o\n";
            out += "\n";
            objects += *name + ".o ";
        }
    }
    out += "module: " + objects + "\n";
    out += "\t$(CXX) $(LINKFLAGS) " + objects + " -o " + GetMakefileModuleFile(options) + "\n";
    out += "\n";
    std::cout << out << std::endl;
    return true;
}

// One command that compiles stub files (and the sources they need) into a module;
// the files and "-o module.so" follow it.
void ShowCompilerOptions(std::ostream& out)
{
    out << "g++ -std=c++17 -O2 -fPIC -shared " << GetModuleIncludeFlags() << " " << GetModuleLinkFlags() << " "
        << std::endl;
}

const ModuleBuildDirs& GetModuleBuildDirs()
{
    static const ModuleBuildDirs dirs = [] {
        ModuleBuildDirs found{TARVO_PUBLIC_INCLUDE_DIR, TARVO_LIBRARY_DIR};
        // An installed program lies in the installation's bin directory, with the
        // public headers and the library at fixed places relative to it.
        std::error_code error;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error)
            return found;
        const std::filesystem::path binDir = program.parent_path();
        const std::filesystem::path includeDir = (binDir / TARVO_INSTALLED_INCLUDE_DIR).lexically_normal();
        const std::filesystem::path libraryDir = (binDir / TARVO_INSTALLED_LIBRARY_DIR).lexically_normal();
        if (std::filesystem::is_regular_file(includeDir / "kelnativehlp.h", error) &&
            std::filesystem::exists(libraryDir / "libTarvoDll.so", error)) {
            found.includeDir = includeDir.string();
            found.libraryDir = libraryDir.string();
        }
        return found;
    }();
    return dirs;
}

std::string GetModuleIncludeFlags()
{
    return "-I" + ShellWord(GetModuleBuildDirs().includeDir);
}

// The library is named before the objects, so it is kept as a dependency also
// where the linker drops libraries that nothing before them needs.
std::string GetModuleLinkFlags()
{
    return "-Wl,--no-as-needed -L" + ShellWord(GetModuleBuildDirs().libraryDir) + " -lTarvoDll";
}

std::string GetMakefileModuleFile(const CommandLineOptions& options)
{
    std::string moduleName;
    if (!options.m_aScriptFiles.empty()) {
        std::string drive;
        std::string directory;
        std::string baseName;
        std::string extension;
        SplitPath(options.m_aScriptFiles.front().c_str(), drive, directory, baseName, extension);
        GetModuleName(baseName + extension, moduleName);
    }
    if (moduleName.empty())
        moduleName = "module";
    return moduleName + ".so";
}
