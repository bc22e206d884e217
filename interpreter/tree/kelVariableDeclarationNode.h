// Syntax tree: variable declarations (locals, globals, class members and parameters).
#ifndef TARVO_KELVARIABLEDECLARATIONNODE_H
#define TARVO_KELVARIABLEDECLARATIONNODE_H

#include <list>
#include <ostream>
#include <string>
#include <vector>

#include "dllexport.h"
#include "runtime/kelCreatorInterface.h"
#include "kelInterpreterType.h"
#include "kelClassScope.h"
#include "tree/kelInterpreterNode.h"

class kelFunctionCallNode;
class kelInterpreterValue;

/// One declarator of a declaration statement, with the further declarators of the
/// same statement chained behind it. The one class serves locals, globals, class
/// members and function parameters; executing it creates the variable in the top
/// call-stack item. It is also the creator that the objects it makes ask for the
/// template arguments written with their type.
class TARVO_API kelVariableDeclarationNode : public kelInterpreterNode, public kelCreatorInterface
{
public:
    /// Array size -1 means no array, -2 a size computed by `sizeExpression` on the
    /// first execution, 0 or more a fixed size. Takes ownership of the three nodes.
    kelVariableDeclarationNode(const std::string& name, kelInterpreterType type, int arraySize,
                               kelInterpreterNode* sizeExpression, kelInterpreterNode* initializer,
                               kelInterpreterNode* constructorCall,
                               const std::list<std::string>& templateArgs);
    /// Copies name, type, array size, scope and template arguments; the copy owns
    /// no child nodes and no next declarator.
    kelVariableDeclarationNode(const kelVariableDeclarationNode& other);
    /// Same fields as the copy constructor; the target's own child nodes and next
    /// declarator are deleted, so it ends like a copy.
    kelVariableDeclarationNode& operator=(const kelVariableDeclarationNode& other);
    ~kelVariableDeclarationNode() override;

    /// The declared name.
    const std::string& GetName() const { return m_strName; }
    /// The declared type; for an array, the element type.
    const kelInterpreterType& GetType() const { return m_Type; }
    /// The declared type's mangling text, as a function's overload key lists it.
    std::string GetManglingTypeName() const;
    /// Whether the declared type is a reference.
    bool IsReference() const { return m_Type.IsReference(); }
    /// Whether the declared type is const.
    bool IsConst() const { return m_Type.IsConst(); }
    /// -1 no array, -2 not yet computed, otherwise the number of elements.
    int GetArraySize() const { return m_nArraySize; }

    /// Sets a member's access.
    void SetClassScope(InterpreterClassScope scope)
    {
        NoteTreeEdit();
        m_eClassScope = scope;
    }
    /// A member's access; SCOPE_NONE outside classes.
    InterpreterClassScope GetClassScope() const { return m_eClassScope; }

    /// Chains the next declarator of the same statement; the node takes ownership
    /// (a previous next declarator is deleted).
    void SetNextDeclaration(kelVariableDeclarationNode* next);
    /// The next declarator of the same statement, or null.
    kelVariableDeclarationNode* GetNextDeclaration() const { return m_pNextDeclaration; }

    /// True when neither this declarator nor a chained one has an initializer.
    bool IsValidMemberDeclaration() const;

    /// The template arguments written with the declared type.
    const std::list<std::string>& GetAllTemplateTypes() const override;

    /// "name=" and the name.
    std::string GetInfo() const override;
    /// Always true: a block holding a declaration needs its own call-stack item.
    bool NeedStackItem() const override;
    /// Refuses the l-value modes; creates the variable, and those of the chained
    /// declarators, in the top call-stack item. Failures raise run-time errors.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// The C++ text with the type.
    bool GenerateCppCode(std::string& out) override;
    /// The C++ text, with or without the leading type; the array size is not written.
    bool GenerateCppCode(bool withType, std::string& out);
    /// The declaration line, its initializer and the chained declarators.
    bool Dump(std::ostream& out, const std::string& indent) const override;

private:
    friend class kelSlotCode;

    // What executing the declaration takes, decided once from its type and initializer.
    enum Plan : unsigned char
    {
        // Not decided yet: the plan is made on the first execution.
        PLAN_UNDECIDED,
        // Every case beyond the ones below.
        PLAN_GENERAL,
        // A value of its declared type, neither a reference, an array, a template
        // parameter nor an object or array of its own storage, converted from an
        // initializer.
        PLAN_CONVERTED,
        // The same for a bool, char, int or double that is no pointer.
        PLAN_NUMBER,
        // The same for an int whose initializer is a literal or a variable, or an
        // int operator over two of them, which may read as a plain int in place;
        // and for such an int whose initializer read other values than plain ints
        // there, which runs until it gives a plain int again.
        PLAN_INT_LEAF,
        PLAN_INT_OPERATOR,
        PLAN_INT_MISSED,
        // A new value of its declared type, which is neither a reference, an
        // array, a template parameter nor an object, without an initializer; and
        // the same for a number or a pointer to one, whose value owns nothing.
        PLAN_NEW,
        PLAN_NEW_NUMBER
    };

    bool IsArray() const { return m_nArraySize != -1; }
    void ChoosePlan();
    void ChooseIntReadPlan();
    bool ExecuteReadInt(kelInterpreterValue& result, kelInterpreterEnvironment& env);
    bool ExecuteNewNumber(kelInterpreterValue& result, kelInterpreterEnvironment& env);
    bool BindInPlace(const kelInterpreterValue& result, kelInterpreterEnvironment& env);
    bool BindAndDeclareFurther(const kelInterpreterValue& result, kelInterpreterEnvironment& env);
    bool ExecuteInOtherMode(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env);
    bool ExecuteDeclaration(kelInterpreterValue& result, kelInterpreterEnvironment& env);
    bool DeclareFurther(kelInterpreterEnvironment& env);
    void Declare(kelInterpreterValue& result, kelInterpreterEnvironment& env);
    template <bool search>
    bool ReadInitializerInt(kelInterpreterEnvironment& env, int& bits, const kelInterpreterType*& type);
    bool ReadsInt() const;
    static bool TakesReadInt(const kelInterpreterValue& result);
    void TakeReadInt(kelInterpreterValue& result, int bits, const kelInterpreterType* type) const;
    template <bool search>
    bool DeclareReadInt(kelInterpreterValue& result, kelInterpreterEnvironment& env);
    template <bool Number>
    void DeclareInitialized(kelInterpreterValue& result, kelInterpreterEnvironment& env);
    template <bool Number>
    void MakeInitialized(kelInterpreterValue& result, kelInterpreterEnvironment& env);
    void DeclareNew(kelInterpreterValue& result, kelInterpreterEnvironment& env);
    void MakeNewNumber(kelInterpreterValue& result) const;
    void DeclareInGeneral(kelInterpreterValue& result, kelInterpreterEnvironment& env);
    [[noreturn]] void RaiseNameExists(kelInterpreterEnvironment& env) const;
    [[noreturn]] void RaiseNameTaken(kelInterpreterValue& result, kelInterpreterEnvironment& env);
    bool DeclareReference(kelInterpreterValue& result, kelInterpreterEnvironment& env);
    bool ConstructClassObject(const kelInterpreterType& type, bool fromTemplate, kelInterpreterValue& object,
                              kelInterpreterEnvironment& env);
    kelInterpreterNode* GetClassConstructorCall(const std::string& className);
    void CreateArrayElements(const kelInterpreterType& elementType, kelInterpreterValue& array,
                             kelInterpreterEnvironment& env);
    int ComputeArraySize(kelInterpreterEnvironment& env);
    bool GenerateOwnCppCode(bool withType, std::string& out);
    void DeleteChildren();

    std::string m_strName;
    kelInterpreterType m_Type;
    int m_nArraySize;
    InterpreterClassScope m_eClassScope;
    Plan m_ePlan;
    // The `kelChildKind` of the initializer.
    unsigned char m_nInitializerKind;
    kelInterpreterNode* m_pSizeExpression;
    kelInterpreterNode* m_pInitializer;
    kelInterpreterNode* m_pConstructorCall;
    kelVariableDeclarationNode* m_pNextDeclaration;
    std::list<std::string> m_TemplateArgs;
    // Constructor calls named by the bare class name, made when the written call
    // names the class otherwise ("const A") or a template parameter stands for a
    // class; one per class, kept until the node goes, because a call may still be
    // running when a nested construction needs the call of another class.
    std::vector<kelFunctionCallNode*> m_ClassConstructorCalls;
};

#endif
