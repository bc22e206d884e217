// Console program: the stub generator, which turns the declarations of a C++
// header into the C++ source of an extension module with its registration
// function.
#include "tarvoStubGenerator.h"

#include "facade/kelScriptText.h"
#include "kelInterpreterType.h"
#include "tree/kelClassNodes.h"
#include "kelClassScope.h"
#include "tree/kelFunctionDeclarationNode.h"
#include "tree/kelVariableDeclarationNode.h"

namespace {

// The parameter type the wrapper template is instantiated with: a writable
// reference travels as _Ref so that the script variable receives the change.
void AppendWrapperArgumentType(std::string& out, const kelInterpreterType& type)
{
    if (type.IsReference() && !type.IsConst()) {
        out += "_Ref<";
        out += type.GetRealTypeString();
        out += "> ";
    } else {
        out += type.GetTypeString();
    }
}

// Objects cross into scripts as handles of the module's object table, never as
// addresses, which an int can neither hold nor check.
std::string ObjectTable(const std::string& className)
{
    return "kelCppObjectTable<" + className + ">";
}

// The start of every stub that works on an object: the handle is looked up in
// the object table, and nothing is called for a handle that names no live
// object of the class.
std::string ObjectPrologue(const std::string& className)
{
    return "\t" + className + " * pClass = " + ObjectTable(className) + "::Get( pThis );\n\n" + "\tif( pClass )\n" +
           "\t{\n";
}

// Node lists hold any node; the generators work on the function declarations.
kelFunctionDeclarationNode* AsFunction(const kelHandle<kelInterpreterNode>& node)
{
    return dynamic_cast<kelFunctionDeclarationNode*>(node.GetPtr());
}

// A handle that only looks at a declaration of the parse, which stays owned by the tree.
kelHandle<kelFunctionDeclarationNode> ShareOf(kelFunctionDeclarationNode* declaration)
{
    return kelHandle<kelFunctionDeclarationNode>(declaration, false);
}

// The plain copy that the other copies start from; its parameters are shared.
kelFunctionDeclarationNode* CopyOf(const kelHandle<kelFunctionDeclarationNode>& declaration)
{
    return new kelFunctionDeclarationNode(*declaration);
}

void GenerateConstructorStub(std::string& out, std::string& registrations, const std::string& className,
                             kelFunctionDeclarationNode* constructor)
{
    std::string arguments;
    const std::string params = GenerateParameterLists(arguments, constructor->GetArgumentsList());
    const std::string stubName = className + "_" + className;
    const std::string proto = "int " + stubName + "( " + params + " )";
    out += proto;
    out += "\n{\n";
    out += "\treturn " + ObjectTable(className) + "::Add( new " + className + "( " + arguments + " ) );\n";
    out += "}\n\n";
    GenerateRegistrationStatement(registrations, CloneWithIntReturn(ShareOf(constructor)), stubName, proto + ";");
}

void GenerateDestructorStub(std::string& out, std::string& registrations, const std::string& className,
                            kelFunctionDeclarationNode* destructor)
{
    const std::string stubName = "__Destructor_" + className;
    const std::string proto = "void " + stubName + "( int pThis )";
    out += proto;
    out += "\n{\n";
    out += ObjectPrologue(className);
    out += "\t\t" + ObjectTable(className) + "::Release( pThis );\n";
    out += "\t\tdelete pClass;\n";
    out += "\t}\n";
    out += "}\n\n";
    GenerateRegistrationStatement(registrations, CloneWithVoidReturn(CloneWithThisParameter(ShareOf(destructor))),
                                  stubName, proto + ";");
}

void GenerateMethodStub(std::string& out, std::string& registrations, const std::string& className,
                        kelFunctionDeclarationNode* method)
{
    std::string methodName;
    const std::string stubName = GetStubName(*method, methodName);
    std::string arguments;
    const std::string params = GenerateParameterLists(arguments, method->GetArgumentsList());
    std::string proto = method->GetReturnType().GetTypeString() + " " + stubName + "( int pThis";
    if (!method->GetArgumentsList().empty())
        proto += ", " + params;
    proto += " )";
    const bool isVoid = ReturnsVoid(*method);
    out += proto;
    out += "\n{\n";
    out += ObjectPrologue(className);
    out += "\t\t";
    if (!isVoid)
        out += "return ";
    out += "pClass->" + methodName + "( " + arguments + " );\n";
    out += "\t}\n";
    if (!isVoid)
        out += "\treturn 0;\n";
    out += "}\n";
    GenerateRegistrationStatement(registrations, CloneWithThisParameter(ShareOf(method)), stubName, proto + ";");
}

} // namespace

std::string IntToString(int value)
{
    return std::to_string(value);
}

bool ReturnsVoid(const kelFunctionDeclarationNode& declaration)
{
    return declaration.GetReturnType() == kelInterpreterType(TYPE_VOID, 0, false, std::string(), false);
}

std::string GetStubName(const kelFunctionDeclarationNode& method, std::string& methodName)
{
    std::string className;
    if (!SplitMethodName(method.GetName(), className, methodName))
        return methodName;
    return className + "_" + methodName;
}

std::string GenerateParameterLists(std::string& arguments,
                                   const std::vector<kelHandle<kelVariableDeclarationNode>>& params)
{
    std::string declared;
    for (std::size_t i = 0; i < params.size(); ++i) {
        const std::string argument = "arg" + std::to_string(i);
        if (i > 0) {
            declared += ", ";
            arguments += ", ";
        }
        if (params[i].GetPtr())
            declared += params[i]->GetType().GetTypeString();
        declared += " ";
        declared += argument;
        arguments += argument;
    }
    return declared;
}

// The stem, the count and the template arguments name exactly one member of the
// wrapper families that extension modules compile.
bool GenerateRegistrationStatement(std::string& out, kelHandle<kelFunctionDeclarationNode> declaration,
                                   const std::string& name, const std::string& prototype)
{
    const kelFunctionDeclarationNode& function = *declaration;
    const bool isVoid = ReturnsVoid(function);
    const kelFunctionDeclarationNode::ArgumentList& params = function.GetArgumentsList();
    const int count = static_cast<int>(params.size());

    out += "\t";
    if (function.HasReferenceArgs())
        out += isVoid ? "pFcn = new RefNativeVoidFcnWrapper" : "pFcn = new RefNativeFcnWrapper";
    else
        out += isVoid ? "pFcn = new NativeVoidFcnWrapper" : "pFcn = new NativeFcnWrapper";
    out += IntToString(count);
    const bool withTemplateArguments = !isVoid || count > 0;
    if (withTemplateArguments)
        out += "<";
    if (!isVoid) {
        out += function.GetReturnType().GetTypeString();
        if (count > 0)
            out += ",";
    }
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += ",";
        if (params[static_cast<std::size_t>(i)].GetPtr())
            AppendWrapperArgumentType(out, params[static_cast<std::size_t>(i)]->GetType());
    }
    if (withTemplateArguments)
        out += ">";
    out += "( ";
    out += name.empty() ? function.GetName() : name;
    out += ", \"";
    out += prototype.empty() ? function.GetPrototypeString() : prototype;
    out += "\" );";
    out += "\n";
    out += "\tpEnvironment->AddNativeFunction( pFcn );\n";
    return true;
}

// Objects cross into scripts as int handles of the object table, so every public
// constructor, the destructor and every public method gets a free stub function
// taking or giving that handle.
bool GenerateClassStubs(std::string& out, std::list<kelHandle<kelInterpreterNode>>& classes,
                        std::string& registrations)
{
    for (const kelHandle<kelInterpreterNode>& node : classes) {
        const kelClassDeclarationNode* declaration = dynamic_cast<kelClassDeclarationNode*>(node.GetPtr());
        if (!declaration || !declaration->GetClassBlock())
            continue;
        const kelClassBlockNode& block = *declaration->GetClassBlock();
        const std::string& className = declaration->GetName();
        out += "\n";
        for (const kelHandle<kelInterpreterNode>& constructorNode : block.GetConstructors()) {
            kelFunctionDeclarationNode* constructor = AsFunction(constructorNode);
            if (constructor && constructor->GetClassScope() == SCOPE_PUBLIC)
                GenerateConstructorStub(out, registrations, className, constructor);
        }
        if (kelFunctionDeclarationNode* destructor = AsFunction(block.GetDestructor()))
            GenerateDestructorStub(out, registrations, className, destructor);
        for (const kelHandle<kelInterpreterNode>& methodNode : block.GetMethods()) {
            kelFunctionDeclarationNode* method = AsFunction(methodNode);
            if (method && method->GetClassScope() == SCOPE_PUBLIC)
                GenerateMethodStub(out, registrations, className, method);
            out += "\n";
        }
    }
    return true;
}

bool GenerateRegistrationFunction(std::string& out, std::list<kelHandle<kelInterpreterNode>>& functions,
                                  const std::string& registrations)
{
    out += "extern \"C\" bool CPPDLLEXPORT kelRegisterNativeFunctions( kelInterpreterEnvironmentInterface * "
           "pEnvironment )\n";
    out += "{\n";
    out += "\tNativeFcnWrapperBase * pFcn;\n";
    out += "\n";
    for (const kelHandle<kelInterpreterNode>& node : functions) {
        if (kelFunctionDeclarationNode* function = AsFunction(node))
            GenerateRegistrationStatement(out, ShareOf(function), std::string(), std::string());
    }
    out += "\n\t// additional registrations\n";
    out += registrations;
    out += "\n";
    out += "\treturn true;\n";
    out += "}\n";
    return true;
}

bool GenerateStubFile(const CommandLineOptions& options, std::list<kelHandle<kelInterpreterNode>>& functions,
                      std::list<kelHandle<kelInterpreterNode>>& classes)
{
    std::string out = "\n";
    out += "// WARNING: This file is automatically generated by tarvo with option \"--makestubs\".\n";
    out += "//          This file will be overwritten, do not change it manually!\n";
    out += "\n";
    out += "#define _USE_DLL\n";
    out += "#include \"platform.h\"\n";
    out += "#include \"dllexport.h\"\n";
    out += "#include \"tarvo_cpp.h\"\n";
    out += "#include \"kelnativehlp.h\"\n";
    out += "\n";
    for (const std::string& file : options.m_aScriptFiles) {
        out += "#include \"";
        out += file;
        out += "\"\n";
    }
    out += "\n";
    std::string registrations;
    GenerateClassStubs(out, classes, registrations);
    GenerateRegistrationFunction(out, functions, registrations);
    return WriteGeneratedText(options, out);
}

kelHandle<kelFunctionDeclarationNode> CloneWithIntReturn(kelHandle<kelFunctionDeclarationNode> declaration)
{
    kelFunctionDeclarationNode* copy = CopyOf(declaration);
    copy->SetReturnType(kelInterpreterType(TYPE_INT, 0, false, std::string(), false));
    return kelHandle<kelFunctionDeclarationNode>(copy);
}

kelHandle<kelFunctionDeclarationNode> CloneWithVoidReturn(kelHandle<kelFunctionDeclarationNode> declaration)
{
    kelFunctionDeclarationNode* copy = CopyOf(declaration);
    copy->SetReturnType(kelInterpreterType(TYPE_VOID, 0, false, std::string(), false));
    return kelHandle<kelFunctionDeclarationNode>(copy);
}

kelHandle<kelFunctionDeclarationNode> CloneWithThisParameter(kelHandle<kelFunctionDeclarationNode> declaration)
{
    kelFunctionDeclarationNode* copy = CopyOf(declaration);
    kelFunctionDeclarationNode::ArgumentList params;
    params.reserve(declaration->GetArgumentsList().size() + 1);
    params.push_back(kelHandle<kelVariableDeclarationNode>(
        new kelVariableDeclarationNode("pThis", kelInterpreterType(TYPE_INT, 0, false, std::string(), false), -1,
                                       nullptr, nullptr, nullptr, std::list<std::string>())));
    params.insert(params.end(), declaration->GetArgumentsList().begin(), declaration->GetArgumentsList().end());
    copy->SetArgumentsList(params);
    return kelHandle<kelFunctionDeclarationNode>(copy);
}
