// Syntax tree: the operators that make and end values on the heap, `new` and
// `delete`, and the registry of the values `new` made.
#ifndef TARVO_KELSTORAGENODES_H
#define TARVO_KELSTORAGENODES_H

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#include "dllexport.h"
#include "kelInterpreterType.h"
#include "runtime/kelCreatorInterface.h"
#include "tree/kelOperatorNodes.h"

class kelClassDeclarationNode;
class kelFunctionCallNode;
class kelInterpreterEnvironment;
class kelInterpreterValue;

/// `new` (level 1): a value created on the heap, owned by nobody until a `delete`.
/// It is the creator of the objects it makes, so their classes find the template
/// arguments written after the type.
class TARVO_API kelNewOperatorNode : public kelOperatorNode, public kelCreatorInterface
{
public:
    /// Takes ownership of the children (the parser passes none).
    explicit kelNewOperatorNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Deletes the initialiser.
    ~kelNewOperatorNode() override;

    /// Refuses the l-value modes; stores a pointer to the new value.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// The template arguments written after the type.
    const std::list<std::string>& GetAllTemplateTypes() const override;

    /// Stores the type to create as written (a class name or template placeholder included).
    void SetNewType(kelInterpreterType type);
    /// The type to create as written.
    const kelInterpreterType& GetNewType() const { return m_Type; }
    /// Takes ownership of the initialiser: the constructor call for a class, otherwise
    /// the first written argument; a previous initialiser is deleted.
    void SetInitializer(kelInterpreterNode* initializer);
    /// The initialiser, or null.
    kelInterpreterNode* GetInitializer() const { return m_pInitializer; }
    /// Stores the template argument names written after the type.
    void SetTemplateArguments(const std::list<std::string>& templateArguments);

private:
    void ConstructNewObject(kelInterpreterValue& object, kelInterpreterEnvironment& env);
    kelClassDeclarationNode* FindClassToMake(const kelInterpreterEnvironment& env);

    kelNewOperatorNode(const kelNewOperatorNode&) = delete;
    kelNewOperatorNode& operator=(const kelNewOperatorNode&) = delete;

    kelInterpreterType m_Type;
    // The type's text, which names the class of an object to make.
    std::string m_strTypeText;
    kelInterpreterNode* m_pInitializer;
    std::list<std::string> m_TemplateArguments;
    // The class the type text names, as found in the class table of that version
    // (0: not looked up; versions start at 1).
    kelClassDeclarationNode* m_pClassToMake;
    std::uint64_t m_nClassToMakeVersion;
    // The initialiser as a constructor call (null for none), once asked for.
    kelFunctionCallNode* m_pInitializerCall;
    bool m_bInitializerCallKnown;
};

/// `delete` (level 1): destroys a value made by `new` and leaves the pointer null.
class TARVO_API kelDeleteOperatorNode : public kelOperatorNode
{
public:
    /// Takes ownership of the children; the operand is the right one.
    explicit kelDeleteOperatorNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Refuses the l-value modes; raises 5004 when the operand has no l-value and
    /// 5018 when it is no pointer or does not point at a value made by `new`.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// Appends "delete " + the operand's text; false when it has none.
    bool GenerateCppCode(std::string& out) override;
};

/// Whether `value` was made by `new` and not yet deleted: the one kind of value that
/// `delete` may free.
TARVO_API bool IsValueMadeByNew(const kelInterpreterValue* value);

/// The number of values made by `new` and not yet deleted.
TARVO_API std::size_t GetNumberOfValuesMadeByNew();

#endif
