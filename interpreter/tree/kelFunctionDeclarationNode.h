// Syntax tree: function declarations, the common base of script and native functions.
#ifndef TARVO_KELFUNCTIONDECLARATIONNODE_H
#define TARVO_KELFUNCTIONDECLARATIONNODE_H

#include <list>
#include <ostream>
#include <string>
#include <vector>

#include "dllexport.h"
#include "kelHandle.h"
#include "kelInterpreterType.h"
#include "kelClassScope.h"
#include "tree/kelInterpreterNode.h"

class kelFunctionTable;
class kelInterpreterEnvironment;
class kelInterpreterValue;
class kelSlotCode;
class kelVariableDeclarationNode;

/// What a call needs to know about any function, script or native: its name
/// (class + "#" + name for methods), return type, parameter declarations, member
/// scope and the const and virtual marks. It also builds the overload key that
/// the function table matches calls against.
class TARVO_API kelFunctionDeclarationNode : public kelInterpreterNode
{
public:
    typedef std::vector<kelHandle<kelVariableDeclarationNode>> ArgumentList;

    /// Copies every field; the parameter handles are shared.
    kelFunctionDeclarationNode(const kelFunctionDeclarationNode& other);
    /// Copies every field; the parameter handles are shared.
    kelFunctionDeclarationNode& operator=(const kelFunctionDeclarationNode& other);
    /// Releases the parameter handles.
    ~kelFunctionDeclarationNode() override;

    /// The function's name; qualified as class + "#" + name for methods.
    const std::string& GetName() const { return m_strName; }
    /// A copy of the declared return type.
    kelInterpreterType GetReturnType() const { return m_ReturnType; }
    /// The declared return type itself, for callers that only read it.
    const kelInterpreterType& GetReturnTypeRef() const { return m_ReturnType; }
    /// The member access; SCOPE_NONE for a free function.
    InterpreterClassScope GetClassScope() const { return m_eClassScope; }
    /// Whether the function is a method (it has a member access).
    bool IsMethod() const { return m_eClassScope != SCOPE_NONE; }
    /// Whether the method is declared const.
    bool IsConstant() const { return m_bConst; }
    /// Whether the function is declared virtual.
    bool IsVirtual() const { return m_bVirtual; }
    /// The parameter declarations in declaration order.
    const ArgumentList& GetArgumentsList() const { return m_Arguments; }

    /// Replaces the parameters (handles shared); a single void parameter is kept as given.
    void SetArgumentsList(ArgumentList& arguments);
    /// Replaces the return type.
    void SetReturnType(kelInterpreterType returnType)
    {
        NoteTreeEdit();
        m_ReturnType = returnType;
    }
    /// Gives the function its qualified method name and its member access.
    void SetNewMethodName(const std::string& qualifiedName, InterpreterClassScope scope);

    /// True when a parameter is a non-const reference.
    bool HasReferenceArgs() const;
    /// The overload key: "%" and each parameter's mangling text, or "%void". Kept
    /// with the parameters, because every call that is matched by key reads it.
    const std::string& GetManglingName() const { return m_strManglingName; }
    /// The prototype text: "int f( int, double );".
    std::string GetPrototypeString() const;

    /// "name=" + name + "()".
    std::string GetInfo() const override;
    /// The parameter declarations between "Arguments:" and "Arguments done.".
    bool Dump(std::ostream& out, const std::string& indent) const override;

    /// Runs the function's body into `result`; false when there is nothing to run.
    virtual bool DoExecuteFcnBlock(kelInterpreterValue& result, kelInterpreterEnvironment& env);
    /// The constructor initialiser list (handles shared); empty unless a constructor has one.
    virtual std::list<kelHandle<kelInterpreterNode>> GetInitList() const;
    /// Whether a body that succeeds assigns the whole result, its type included, so
    /// that a call need not give the result the return type first. False here.
    virtual bool AssignsWholeResult() const;

protected:
    /// Free function (scope none); the parameters are shared, then a lone void
    /// parameter is dropped.
    kelFunctionDeclarationNode(const std::string& name, bool isConst, bool isVirtual,
                               kelInterpreterType returnType, const ArgumentList& params);

    /// Drops a single plain void parameter, so f(void) declares the same function as f().
    void UpdateArgumentList();

private:
    void UpdateManglingName();

    kelInterpreterType m_ReturnType;
    InterpreterClassScope m_eClassScope;
    ArgumentList m_Arguments;
    std::string m_strName;
    bool m_bConst;
    bool m_bVirtual;
    std::string m_strManglingName;
};

/// A function, method, constructor or destructor written in a script. Executing
/// its definition registers it in the environment's function table, and the node
/// takes itself out of every table it is in when the tree that owns it is
/// destroyed, so no table refers to a dead declaration.
class TARVO_API kelInterpreterFunctionDeclarationNode : public kelFunctionDeclarationNode
{
public:
    /// `body` is owned and null for a prototype; the initialiser list holds the
    /// `name(args)` entries of a constructor as call nodes (handles shared).
    kelInterpreterFunctionDeclarationNode(const std::string& name, bool isConst, bool isVirtual,
                                          kelInterpreterType returnType, const ArgumentList& params,
                                          kelInterpreterNode* body,
                                          const std::list<kelHandle<kelInterpreterNode>>& initList);
    /// Removes the declaration from the tables it is in, then deletes the body.
    ~kelInterpreterFunctionDeclarationNode() override;

    /// The body, or null for a prototype.
    kelInterpreterNode* GetBody() const { return m_pBody; }
    /// The slot code of the body (`kelSlotCode`), null before a call looked for it.
    /// Internal to the library.
    kelSlotCode* GetSlotCode() const { return m_pSlotCode; }

    /// Registers the definition in the function table; a prototype registers nothing.
    /// A second definition with a matching overload key raises 5014.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// The function head, then the body's text or ";"; always true.
    bool GenerateCppCode(std::string& out) override;
    /// The head line with the marks and name, the parameters, then the body.
    bool Dump(std::ostream& out, const std::string& indent) const override;

    /// Executes the body in value mode into `result`; false for a prototype.
    bool DoExecuteFcnBlock(kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// A copy of the initialiser list (handles shared).
    std::list<kelHandle<kelInterpreterNode>> GetInitList() const override;

private:
    // Not copyable: the body is owned and the table entry refers to this object.
    kelInterpreterFunctionDeclarationNode(const kelInterpreterFunctionDeclarationNode&) = delete;
    kelInterpreterFunctionDeclarationNode& operator=(const kelInterpreterFunctionDeclarationNode&) = delete;

    friend class kelFunctionTable;
    friend class kelSlotCode;

    kelInterpreterNode* m_pBody;
    // The body compiled to slot code, or what stands in for it; owned, null before
    // the first call that looked.
    kelSlotCode* m_pSlotCode = nullptr;
    std::list<kelHandle<kelInterpreterNode>> m_InitList;
    // The function tables holding this declaration, one pointer per entry; kept
    // by the tables themselves.
    std::vector<kelFunctionTable*> m_Tables;
};

#endif
