// Native functions: the declaration that puts a wrapped C++ function into the
// function table, where script calls reach it like a script-defined function.
#ifndef TARVO_KELNATIVEFUNCTIONDECLARATIONNODE_H
#define TARVO_KELNATIVEFUNCTIONDECLARATIONNODE_H

#include <ostream>
#include <string>
#include <vector>

#include "dllexport.h"
#include "kelHandle.h"
#include "kelInterpreterType.h"
#include "kelInterpreterValue.h"
#include "tree/kelFunctionCallNode.h"
#include "tree/kelFunctionDeclarationNode.h"

class NativeFcnWrapperBase;
class kelInterpreterEnvironment;
class kelVariableDeclarationNode;

/// Marks a wrapper of the library's own built-ins whose function cannot see the
/// call stack: it reads only its arguments, which it takes by value, and changes
/// nothing else (no output, files, environment or modules) and raises no error.
/// Calls of such a function run without a frame of their own.
class kelStackFreeWrapper
{
public:
    virtual ~kelStackFreeWrapper() = default;
};

/// Binds one wrapper to the declaration parsed from its prototype text. The
/// prototype is parsed once, at construction, with a private tokenizer and
/// parser, so a prototype can name only the language's built-in type words. The
/// parse also decides which arguments the wrapper writes back: those declared as
/// non-const references.
class TARVO_API kelNativeFcnWrapperBaseAdapter
{
public:
    typedef std::vector<kelHandle<kelVariableDeclarationNode>> ArgumentList;

    /// Takes ownership of `wrapper` (null allowed) and parses its prototype. When
    /// it declares no function the name stays empty, the return type invalid and
    /// the argument list empty.
    explicit kelNativeFcnWrapperBaseAdapter(NativeFcnWrapperBase* wrapper);
    /// Releases the argument declarations and deletes the wrapper.
    virtual ~kelNativeFcnWrapperBaseAdapter();
    // The adapter owns its wrapper, which a copy must not share.
    kelNativeFcnWrapperBaseAdapter(const kelNativeFcnWrapperBaseAdapter&) = delete;
    kelNativeFcnWrapperBaseAdapter& operator=(const kelNativeFcnWrapperBaseAdapter&) = delete;

    /// The function name of the prototype; empty when it did not parse.
    const std::string& GetFunctionName() const { return m_strFunctionName; }
    /// A copy of the declared return type.
    kelInterpreterType GetReturnType() const { return m_ReturnType; }
    /// The parameter declarations, shared with the parse that made them.
    const ArgumentList& GetArgumentList() const { return m_Arguments; }
    /// The number of parameters.
    int GetFunctionTyp() const { return static_cast<int>(m_Arguments.size()); }
    /// The wrapper, or null.
    NativeFcnWrapperBase* GetWrapper() const { return m_pWrapper; }

    /// Call the wrapper's operator of the same argument count with the same
    /// values; without a wrapper they throw `kelNotImplementedException`.
    kelInterpreterValue operator()();
    kelInterpreterValue operator()(kelInterpreterValue& v1);
    kelInterpreterValue operator()(kelInterpreterValue& v1, kelInterpreterValue& v2);
    kelInterpreterValue operator()(kelInterpreterValue& v1, kelInterpreterValue& v2, kelInterpreterValue& v3);
    kelInterpreterValue operator()(kelInterpreterValue& v1, kelInterpreterValue& v2, kelInterpreterValue& v3,
                                   kelInterpreterValue& v4);
    kelInterpreterValue operator()(kelInterpreterValue& v1, kelInterpreterValue& v2, kelInterpreterValue& v3,
                                   kelInterpreterValue& v4, kelInterpreterValue& v5);
    kelInterpreterValue operator()(kelInterpreterValue& v1, kelInterpreterValue& v2, kelInterpreterValue& v3,
                                   kelInterpreterValue& v4, kelInterpreterValue& v5, kelInterpreterValue& v6);
    kelInterpreterValue operator()(kelInterpreterValue& v1, kelInterpreterValue& v2, kelInterpreterValue& v3,
                                   kelInterpreterValue& v4, kelInterpreterValue& v5, kelInterpreterValue& v6,
                                   kelInterpreterValue& v7);
    kelInterpreterValue operator()(kelInterpreterValue& v1, kelInterpreterValue& v2, kelInterpreterValue& v3,
                                   kelInterpreterValue& v4, kelInterpreterValue& v5, kelInterpreterValue& v6,
                                   kelInterpreterValue& v7, kelInterpreterValue& v8);
    kelInterpreterValue operator()(kelInterpreterValue& v1, kelInterpreterValue& v2, kelInterpreterValue& v3,
                                   kelInterpreterValue& v4, kelInterpreterValue& v5, kelInterpreterValue& v6,
                                   kelInterpreterValue& v7, kelInterpreterValue& v8, kelInterpreterValue& v9);

private:
    void ParsePrototype();

    NativeFcnWrapperBase* m_pWrapper;
    std::string m_strFunctionName;
    kelInterpreterType m_ReturnType;
    ArgumentList m_Arguments;
};

/// A function declaration whose body is a call into a wrapped C++ function. The
/// call node matches, checks and binds the arguments as for any function; this
/// node reads them back from the call's frame by their positions and hands them
/// to the wrapper. Free function: no class scope, not const, not virtual.
class TARVO_API kelNativeFunctionDeclarationNode : public kelFunctionDeclarationNode, public kelFramelessBody
{
public:
    /// Takes ownership of `adapter` (null allowed) and declares its function.
    explicit kelNativeFunctionDeclarationNode(kelNativeFcnWrapperBaseAdapter* adapter);
    /// Deletes the adapter, and with it the wrapper.
    ~kelNativeFunctionDeclarationNode() override;
    // The node owns its adapter and its table entry refers to this object.
    kelNativeFunctionDeclarationNode(const kelNativeFunctionDeclarationNode&) = delete;
    kelNativeFunctionDeclarationNode& operator=(const kelNativeFunctionDeclarationNode&) = delete;

    /// The adapter, or null.
    kelNativeFcnWrapperBaseAdapter* GetAdapter() const { return m_pAdapter; }

    /// A native function has no C++ text of its own: false, nothing appended.
    bool GenerateCppCode(std::string& out) override;
    /// One line: indent + "Node=FunctionDeclarationNode [native: " + name + "]".
    bool Dump(std::ostream& out, const std::string& indent) const override;

    /// Calls the wrapper with the arguments bound in the frame on top of the call
    /// stack (aliases "1" to "9"). More than nine parameters raise 5009; a missing
    /// argument gives false without a call; a wrapper that does not implement the
    /// count throws `kelNotImplementedException`.
    bool DoExecuteFcnBlock(kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// True with a wrapper: a wrapper that succeeds assigns its whole result.
    bool AssignsWholeResult() const override { return m_pAdapter != nullptr; }

    /// True for a wrapper marked `kelStackFreeWrapper` whose prototype declares at
    /// most `MAX_FRAMELESS_ARGUMENTS` parameters, each a number or a string taken by
    /// value, of distinct names.
    bool RunsWithoutFrame() const override { return m_bRunsWithoutFrame; }
    /// Calls the wrapper with the given values, one per parameter; always true.
    bool RunWithoutFrame(kelInterpreterValue* const* arguments, kelInterpreterValue& result) override;

private:
    kelNativeFcnWrapperBaseAdapter* m_pAdapter;
    bool m_bRunsWithoutFrame;
};

#endif
