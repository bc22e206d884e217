// Syntax tree: the operators that reach into storage rather than compute: member
// access with "." and "->", element access, dereference and address-of, and the
// script operators `typeof`, `__exists`, `_*exists` and `__dbghalt`.
#ifndef TARVO_KELACCESSOPERATORNODE_H
#define TARVO_KELACCESSOPERATORNODE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <typeinfo>

#include "dllexport.h"
#include "kelCallStackItem.h"
#include "tree/kelLeafNodes.h"
#include "tree/kelOperatorNodes.h"

class kelInterpreterEnvironment;
class kelInterpreterValue;

/// "." (level 0): the member on the right evaluated inside the object on the left.
/// The object's own call-stack item is pushed while the member runs, so member names,
/// methods and `this` resolve through the ordinary lookups.
class TARVO_API kelObjectElementNode : public kelOperatorNode
{
public:
    /// Takes ownership of the object (left) and the member (right).
    explicit kelObjectElementNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Runs the member with the caller's mode; raises 5010 when the left side is no
    /// object. An object that ends with the evaluation offers its members as values
    /// only (mode 1 raises 5022).
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
};

/// "->" (level 0): the member on the right evaluated inside the object a pointer designates.
class TARVO_API kelPointerDereferenceOperatorNode : public kelOperatorNode
{
public:
    /// Takes ownership of the pointer (left) and the member (right).
    explicit kelPointerDereferenceOperatorNode(kelInterpreterNode* left = nullptr,
                                               kelInterpreterNode* right = nullptr);
    /// Runs the member with the caller's mode; raises 5020 for a non-pointer or a
    /// pointer to a non-object and 5017 for a null pointer.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;

private:
    // The class of the member node last run, and whether a node of it is a call.
    const std::type_info* m_pMemberType;
    bool m_bMemberIsCall;
};

/// Element access (level 0): the element of an array, or the member of an object
/// whose name is the decimal index. The parser's name[index] form is written "]".
class TARVO_API kelArrayElementNode : public kelOperatorNode
{
public:
    /// Takes ownership of the array (left) and the index (right).
    explicit kelArrayElementNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr,
                                 const std::string& operatorText = "[");
    /// A reference to the element in the l-value modes, a copy in mode 0; raises 5011
    /// when the left side is neither array nor object and 5013 for a missing index.
    /// An array that ends with the evaluation offers its elements as values only.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// Assigns `value` to the element as an assignment does to the reference of mode 1,
    /// with the errors of mode 1, but without making the element a value of its own.
    /// False when a child is missing or the array side yields nothing; otherwise true,
    /// with `assigned` the answer of the element's `CastAndAssign`.
    bool AssignElement(const kelInterpreterValue& value, bool& assigned, kelInterpreterEnvironment& env);
    /// Runs `update` on the element as on the reference of mode 1, with the errors of
    /// mode 1; `update` may be given a copy of the element that is kept afterwards, so
    /// it must keep no address of it and run no script code. False when a child is
    /// missing or the array side yields nothing.
    bool UpdateElement(bool (*update)(kelInterpreterValue& element, void* context), void* context,
                       kelInterpreterEnvironment& env);
    /// Appends array + "[" + index + "]"; false when a side has no text.
    bool GenerateCppCode(std::string& out) override;
    /// The element `position` of the array that a plain variable on the left holds,
    /// when it is a plain int, read in place as executing the node in value mode
    /// would copy it; false where the node has to run to tell (any other array side,
    /// a position beyond the declared elements, any other element). `bare` tells
    /// whether the element's type is int itself, without a name or const.
    bool ReadPlainIntElement(int position, kelInterpreterEnvironment& env, int& bits, bool& bare)
    {
        kelCallStackItem* item = position < 0 ? nullptr : FindPlainArrayItem(env);
        std::int32_t element;
        if (!item || !item->ReadPlainIntElement(static_cast<std::size_t>(position), element, bare))
            return false;
        bits = element;
        return true;
    }
    /// Assigns the new int `bits` to the element `position` of that array, as
    /// `AssignElement` does, when the element is a plain int; false, changing
    /// nothing, where `AssignElement` has to run.
    bool AssignBareIntElement(int position, kelInterpreterEnvironment& env, int bits)
    {
        kelCallStackItem* item = position < 0 ? nullptr : FindPlainArrayItem(env);
        return item && item->WriteBareIntElement(static_cast<std::size_t>(position), bits);
    }

private:
    // The item of the array that a plain variable that is not const holds on the
    // left, found in place as the node's execution finds it; null where the node has
    // to run to find it (no variable, a dangling reference, anything but an array).
    // Inline in the element readings and writes above, which int trees make in place.
    kelCallStackItem* FindPlainArrayItem(kelInterpreterEnvironment& env)
    {
        kelInterpreterNode* left = GetLeftNode();
        if (!left || !GetRightNode() || GetLeftKind() != CHILD_VARIABLE)
            return nullptr;
        kelInterpreterValue* variable = static_cast<kelVariableNode*>(left)->FindVariable(env);
        if (!variable || variable->IsDanglingReference() || variable->IsConst())
            return nullptr;
        const kelInterpreterValue* stored = variable->IsReference() ? StoredTarget(*variable) : variable;
        if (!stored || !stored->IsArray())
            return nullptr;
        const kelHandle<kelCallStackItem>* item = stored->GetObjectCallStackItem();
        return item ? item->GetPtr() : nullptr;
    }
    // The final target of a reference variable, null for one without target.
    static const kelInterpreterValue* StoredTarget(kelInterpreterValue& variable);

public:

    /// The node as an element access when it is one of this very class; null otherwise.
    static kelArrayElementNode* FromNode(kelInterpreterNode* node)
    {
        // A derived class may execute otherwise, so it does not count.
        return (node && &typeid(*node) == &typeid(kelArrayElementNode)) ? static_cast<kelArrayElementNode*>(node)
                                                                          : nullptr;
    }

};

/// `typeof` (level 0): the type text of its operand's value as a string.
class TARVO_API kelTypeofOperatorNode : public kelOperatorNode
{
public:
    /// Takes ownership of the children; the operand is the right one.
    explicit kelTypeofOperatorNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Refuses the l-value modes; stores the operand value's type text.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
};

/// `__exists` (level 0): whether a variable of the bare name written as operand exists.
class TARVO_API kelExistsOperatorNode : public kelOperatorNode
{
public:
    /// Takes ownership of the children; the operand is the right one.
    explicit kelExistsOperatorNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Refuses the l-value modes; false without error unless the operand is a bare
    /// variable name, which is looked up but never executed.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
};

/// `_*exists` (level 0): whether a variable exists whose name is the operand's string value.
class TARVO_API kelDereferenceExistsOperatorNode : public kelOperatorNode
{
public:
    /// Takes ownership of the children; the operand is the right one.
    explicit kelDereferenceExistsOperatorNode(kelInterpreterNode* left = nullptr,
                                              kelInterpreterNode* right = nullptr);
    /// Refuses the l-value modes; stores the bool answer.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
};

/// Unary "*" (level 1): the value a pointer points at.
class TARVO_API kelDereferenceOperatorNode : public kelOperatorNode
{
public:
    /// Takes ownership of the children; the operand is the right one.
    explicit kelDereferenceOperatorNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// A reference to the pointee in the l-value modes, a copy in mode 0; a function
    /// value yields itself; raises 5017 for a null or non-pointer operand.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
};

/// Unary "&" (level 1): a pointer to the stored value its operand designates.
class TARVO_API kelAddressOperatorNode : public kelOperatorNode
{
public:
    /// Takes ownership of the children; the operand is the right one.
    explicit kelAddressOperatorNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Stores a pointer value (one pointer level more than the operand's type, no
    /// reference mark) to the operand's stored value, in every mode; a function value
    /// yields itself. False when the operand yields nothing; raises 5004 when it yields
    /// a value that is stored nowhere.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
};

/// `__dbghalt` (level 1): a script breakpoint. It always ends the run with error 5025,
/// after listing the function table when its operand is the string "fcn".
class TARVO_API kelDebugHaltNode : public kelOperatorNode
{
public:
    /// Takes ownership of the children; the optional operand is the right one.
    explicit kelDebugHaltNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Writes "user breakpoint" to standard error and raises 5025, whatever the mode.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
};

/// Executes `member` with `mode` and `result` while a share of the object's call-stack
/// item is pushed, and pops it again (also when a jump passes). A call node's
/// arguments are evaluated in the caller's scope before the push, and in the mode
/// "l-value if possible" a call yields its value. Answers the member's flag (false for
/// a value that has no item).
TARVO_API bool ExecuteInObjectScope(int mode, const kelInterpreterValue& object, kelInterpreterValue& result,
                                    kelInterpreterNode* member, kelInterpreterEnvironment& env);

#endif
