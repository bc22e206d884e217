// Console program: the stub generator, which turns the declarations of a C++
// header into the C++ source of an extension module with its registration
// function.
#ifndef TARVO_TARVOSTUBGENERATOR_H
#define TARVO_TARVOSTUBGENERATOR_H

#include <list>
#include <string>
#include <vector>

#include "kelHandle.h"
#include "tarvoOptions.h"

class kelFunctionDeclarationNode;
class kelInterpreterNode;
class kelVariableDeclarationNode;

/// Writes the stub file of the parsed header to the output file, or to standard
/// output when there is none. A file that cannot be written is reported on
/// standard error and answered false.
bool GenerateStubFile(const CommandLineOptions& options, std::list<kelHandle<kelInterpreterNode>>& functions,
                      std::list<kelHandle<kelInterpreterNode>>& classes);

/// Appends the stubs of every class (public constructors, destructor, public
/// methods) to `out` and their registration statements to `registrations`.
/// Empty handles and forward declarations are passed over. Always true.
bool GenerateClassStubs(std::string& out, std::list<kelHandle<kelInterpreterNode>>& classes,
                        std::string& registrations);

/// Appends the module entry point, which registers every free function and then
/// the class stubs collected in `registrations`. Always true.
bool GenerateRegistrationFunction(std::string& out, std::list<kelHandle<kelInterpreterNode>>& functions,
                                  const std::string& registrations);

/// Appends the statements that create the wrapper of `declaration` and register
/// it. An empty name or prototype is taken from the declaration. Always true.
bool GenerateRegistrationStatement(std::string& out, kelHandle<kelFunctionDeclarationNode> declaration,
                                   const std::string& name, const std::string& prototype);

/// Returns the C++ parameter list ("int arg0, double arg1") and appends the
/// matching argument list ("arg0, arg1") to `arguments`.
std::string GenerateParameterLists(std::string& arguments,
                                   const std::vector<kelHandle<kelVariableDeclarationNode>>& params);

/// The decimal text of `value`.
std::string IntToString(int value);

/// True when the declaration returns plain void (a void pointer does not).
bool ReturnsVoid(const kelFunctionDeclarationNode& declaration);

/// The stub name of a method: its stored name with the first method separator
/// replaced by "_". `methodName` receives the text after the separator.
std::string GetStubName(const kelFunctionDeclarationNode& method, std::string& methodName);

/// A copy of the declaration that takes the object handle "int pThis" first.
kelHandle<kelFunctionDeclarationNode> CloneWithThisParameter(kelHandle<kelFunctionDeclarationNode> declaration);
/// A copy of the declaration that returns int.
kelHandle<kelFunctionDeclarationNode> CloneWithIntReturn(kelHandle<kelFunctionDeclarationNode> declaration);
/// A copy of the declaration that returns void.
kelHandle<kelFunctionDeclarationNode> CloneWithVoidReturn(kelHandle<kelFunctionDeclarationNode> declaration);

#endif
