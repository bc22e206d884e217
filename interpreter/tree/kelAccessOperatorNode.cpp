// Syntax tree: the operators that reach into storage rather than compute: member
// access with "." and "->", element access, dereference and address-of, and the
// script operators `typeof`, `__exists`, `_*exists` and `__dbghalt`.
#include "tree/kelAccessOperatorNode.h"

#include <charconv>
#include <cstdint>
#include <iostream>
#include <utility>

#include "kelCallStackItem.h"
#include "kelInterpreterEnvironment.h"
#include "kelInterpreterValue.h"
#include "runtime/kelRuntimeError.h"
#include "tree/kelFunctionCallNode.h"
#include "tree/kelImplException.h"
#include "tree/kelLeafNodes.h"
#include "tree/kelOperatorLevels.h"
#include "tree/kelStoredValues.h"

namespace {

typedef kelInterpreterValue Value;

using kelStoredValues::IsPlainObject;
using kelStoredValues::StoredValue;

// Evaluates the left side of a member or element access: as an l-value where it has
// one, so that the access reaches the stored object, otherwise as a value. The
// l-value attempt of every node runs nothing before it refuses.
bool EvaluateContainer(kelInterpreterNode* left, Value& container, kelInterpreterEnvironment& env)
{
    if (left->Execute(EXECUTE_LVALUE_IF_POSSIBLE, container, env))
        return true;
    return left->Execute(EXECUTE_VALUE, container, env);
}

// True when the container is a value of the evaluation alone (the result of a call,
// say): nothing else shares its item, so references into it would outlive it.
bool IsTemporaryContainer(const Value& container, const kelHandle<kelCallStackItem>& item)
{
    return !container.IsReference() && item.GetShareCount() <= 1;
}

// Gives `result` a copy of `source`'s value. A reference left in `result` is dropped
// first instead of being written through.
void AssignCopy(Value& result, const Value& source)
{
    if (result.IsReference()) {
        Value spent(std::move(result));
    }
    result = source.CopyValue();
}

// Runs `body` with `item` pushed on the call stack. A jump (`return`, `break`,
// `continue`) passing through pops it again; a run-time error leaves it for the
// error report, like every frame.
template <class Body>
bool WithPushedItem(const kelHandle<kelCallStackItem>& item, kelInterpreterEnvironment& env, Body body)
{
    env.PushCallStackItem(item);
    bool ok;
    try {
        ok = body();
    } catch (const kelImplException&) {
        env.PopCallStackItem();
        throw;
    }
    env.PopCallStackItem();
    return ok;
}

// A member name that the object's item holds, read as the name's node reads it with
// the item pushed: the item is then the top of the stack, where the search of the
// name ends. False, with nothing done, for a name the item does not hold or one the
// node has to report (a dangling reference).
bool ReadMemberInPlace(int mode, const kelCallStackItem& item, const std::string& name, Value& result)
{
    Value* value = item.FindValue(name);
    if (!value || value->IsDanglingReference())
        return false;
    if (mode == EXECUTE_LVALUE || (mode == EXECUTE_LVALUE_IF_POSSIBLE && !value->IsConst())) {
        result.SetRef(value, value->GetInterpreterTypeRef());
        return true;
    }
    const Value* source = value->IsReference() ? value->GetAddress() : value;
    if (source)
        result = *source;
    else
        result = Value();
    return true;
}


// The member as a call, or null: a plain name and a plain call, the most frequent
// members, are told apart by their class alone.
kelFunctionCallNode* MemberCallOf(kelInterpreterNode& member)
{
    const std::type_info& kind = typeid(member);
    if (&kind == &typeid(kelVariableNode))
        return nullptr;
    if (&kind == &typeid(kelFunctionCallNode))
        return static_cast<kelFunctionCallNode*>(&member);
    return AsFunctionCallNode(&member);
}

// ExecuteInObjectScope with `call`, the member as a call (null for none), known.
bool RunInObjectScope(int mode, const Value& object, Value& result, kelInterpreterNode* member,
                      kelFunctionCallNode* call, kelInterpreterEnvironment& env)
{
    const kelHandle<kelCallStackItem>* itemHandle = object.GetObjectCallStackItem();
    if (!member || !itemHandle || !itemHandle->GetPtr())
        return false;
    if (call && mode != EXECUTE_LVALUE) {
        // The arguments belong to the caller: with a.set(x) and both a local and a
        // member x, the argument is the local. A call has no l-value, so in the mode
        // "l-value if possible" it yields its value at once instead of refusing and
        // having the whole access, object expression included, evaluated again.
        // The call runs with a share of the item, so that the object survives its
        // own reassignment or deletion by the method.
        const kelHandle<kelCallStackItem> item(*itemHandle);
        return call->ExecuteOnObject(item, result, env);
    }
    // A member read in place runs no script code: it needs no share of the item.
    if (&typeid(*member) == &typeid(kelVariableNode) &&
        ReadMemberInPlace(mode, **itemHandle, static_cast<const kelVariableNode*>(member)->GetName(), result))
        return true;
    // A share of the item, so that the object survives its own reassignment or
    // deletion by the member that runs inside it.
    const kelHandle<kelCallStackItem> item(*itemHandle);
    return WithPushedItem(item, env, [&]() { return member->Execute(mode, result, env); });
}

// Runs the member of an object reached by "." or "->". A container that ends with
// the evaluation hands out no references into itself (see IsTemporaryContainer).
bool ExecuteMember(int mode, const Value& object, Value& result, kelInterpreterNode* member,
                          kelInterpreterEnvironment& env)
{
    const kelHandle<kelCallStackItem>* item = object.GetObjectCallStackItem();
    if (item && mode != EXECUTE_VALUE && IsTemporaryContainer(object, *item)) {
        if (mode == EXECUTE_LVALUE)
            env.RaiseError(RTE_CONST_NO_LVALUE, kelRuntimeErrors::ConstNoLValue());
        mode = EXECUTE_VALUE;
    }
    return RunInObjectScope(mode, object, result, member, MemberCallOf(*member), env);
}

} // namespace

// --- shared helpers ----------------------------------------------------------

bool ExecuteInObjectScope(int mode, const kelInterpreterValue& object, kelInterpreterValue& result,
                          kelInterpreterNode* member, kelInterpreterEnvironment& env)
{
    return RunInObjectScope(mode, object, result, member, member ? MemberCallOf(*member) : nullptr, env);
}

// --- kelObjectElementNode ----------------------------------------------------

kelObjectElementNode::kelObjectElementNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode(".", OPERATOR_LEVEL_ACCESS, left, right)
{
}

bool kelObjectElementNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    kelInterpreterNode* left = GetLeftNode();
    kelInterpreterNode* right = GetRightNode();
    if (!left || !right)
        return false;
    if (env.IsDebugMode())
        std::cout << "element-op l=" << left->GetClassName() << " " << left->GetInfo() << " r="
                  << right->GetClassName() << " " << right->GetInfo() << std::endl;
    // A plain variable that is not const is read in place: its node would yield a
    // reference to it, through which the stored object is reached, never a
    // temporary one.
    if (&typeid(*left) == &typeid(kelVariableNode)) {
        Value* variable = static_cast<kelVariableNode*>(left)->FindVariable(env);
        if (variable && !variable->IsDanglingReference() && !variable->IsConst()) {
            const Value* stored = StoredValue(*variable);
            if (!IsPlainObject(stored))
                env.RaiseError(RTE_NO_OBJECT, kelRuntimeErrors::NoObject());
            return RunInObjectScope(mode, *stored, result, right, MemberCallOf(*right), env);
        }
    }
    Value object;
    if (!EvaluateContainer(left, object, env))
        return false;
    if (!IsPlainObject(StoredValue(object)))
        env.RaiseError(RTE_NO_OBJECT, kelRuntimeErrors::NoObject());
    return ExecuteMember(mode, object, result, right, env);
}

// --- kelPointerDereferenceOperatorNode ---------------------------------------

kelPointerDereferenceOperatorNode::kelPointerDereferenceOperatorNode(kelInterpreterNode* left,
                                                                     kelInterpreterNode* right)
    : kelOperatorNode("->", OPERATOR_LEVEL_ACCESS, left, right), m_pMemberType(nullptr), m_bMemberIsCall(false)
{
}

bool kelPointerDereferenceOperatorNode::Execute(int mode, kelInterpreterValue& result,
                                                kelInterpreterEnvironment& env)
{
    kelInterpreterNode* left = GetLeftNode();
    kelInterpreterNode* right = GetRightNode();
    if (!left || !right)
        return false;
    // A plain name is read where it is stored, as its node reads it, without a copy;
    // otherwise the node yields the pointer.
    Value copy;
    const Value* pointer = nullptr;
    if (&typeid(*left) == &typeid(kelVariableNode))
        pointer = static_cast<kelVariableNode*>(left)->FindStoredValue(env);
    if (!pointer) {
        if (!left->Execute(EXECUTE_VALUE, copy, env))
            return false;
        pointer = &copy;
    }
    if (pointer->GetPointerLevel() < 1)
        env.RaiseError(RTE_NO_OBJECT_POINTER, kelRuntimeErrors::NoObjectPointer());
    const Value* target = pointer->GetDereference();
    if (!target)
        env.RaiseError(RTE_NULL_DEREFERENCE, kelRuntimeErrors::NullDereference());
    if (!IsPlainObject(target))
        env.RaiseError(RTE_NO_OBJECT_POINTER, kelRuntimeErrors::NoObjectPointer());
    // The pointee is stored elsewhere and outlives this access.
    // Whether the member is a call depends on its class alone.
    const std::type_info* memberType = &typeid(*right);
    if (memberType != m_pMemberType) {
        m_bMemberIsCall = MemberCallOf(*right) != nullptr;
        m_pMemberType = memberType;
    }
    return RunInObjectScope(mode, *target, result, right,
                            m_bMemberIsCall ? static_cast<kelFunctionCallNode*>(right) : nullptr, env);
}

// --- kelArrayElementNode -----------------------------------------------------

kelArrayElementNode::kelArrayElementNode(kelInterpreterNode* left, kelInterpreterNode* right,
                                         const std::string& operatorText)
    : kelOperatorNode(operatorText, OPERATOR_LEVEL_ACCESS, left, right)
{
}

namespace {

// The steps of an element access with plain operands are inlined into each access.
#if defined(__GNUC__)
#define TARVO_ACCESS_INLINE __attribute__((always_inline)) inline
#define TARVO_ACCESS_NOINLINE __attribute__((noinline))
#else
#define TARVO_ACCESS_INLINE inline
#define TARVO_ACCESS_NOINLINE
#endif

// The value that `variable` names, found as the node finds it, where that is cheap
// and exact: null for a name the node resolves otherwise (no variable, a dangling
// reference), which the node itself then handles.
TARVO_ACCESS_INLINE Value* LookUpVariable(kelVariableNode& variable, kelInterpreterEnvironment& env)
{
    Value* value = variable.FindVariable(env);
    return value && !value->IsDanglingReference() ? value : nullptr;
}

// The same for any node: null also for a node that is no plain variable.
TARVO_ACCESS_INLINE Value* FindPlainVariable(kelInterpreterNode* node, kelInterpreterEnvironment& env)
{
    if (&typeid(*node) != &typeid(kelVariableNode))
        return nullptr;
    return LookUpVariable(*static_cast<kelVariableNode*>(node), env);
}

// The array side as its l-value: a plain variable that is not const yields a
// reference to its value, so the stored value is what that reference designates.
// Null where the node has to run.
TARVO_ACCESS_INLINE Value* FindContainerVariable(kelInterpreterNode* left, kelInterpreterEnvironment& env)
{
    Value* value = FindPlainVariable(left, env);
    return value && !value->IsConst() ? value : nullptr;
}

// The bits of a plain int (no pointer) that a plain variable or a literal holds,
// as the operand's copy would give them to an int sum; false for anything else.
TARVO_ACCESS_INLINE bool ReadIntOperand(kelInterpreterNode* node, kelInterpreterEnvironment& env, std::uint32_t& bits)
{
    const Value* value;
    if (&typeid(*node) == &typeid(kelConstantNode)) {
        value = &static_cast<const kelConstantNode*>(node)->GetValue();
    } else {
        value = FindPlainVariable(node, env);
        if (!value)
            return false;
    }
    if (value->IsReference()) {
        value = const_cast<Value*>(value)->GetAddress();
        if (!value)
            return false;
    }
    if (value->GetType() != TYPE_INT || value->IsReference() || value->IsPointer() || value->IsFunction())
        return false;
    bits = static_cast<std::uint32_t>(value->GetInt());
    return true;
}

// The index a plain variable or a literal gives, or the int sum or difference of
// two of them holding plain ints, computed as those nodes compute it but without
// copying values; false where the node has to run.
TARVO_ACCESS_INLINE bool ReadDirectIndex(kelInterpreterNode* right, kelInterpreterEnvironment& env, int& position)
{
    const std::type_info& kind = typeid(*right);
    if (&kind == &typeid(kelVariableNode)) {
        const Value* value = LookUpVariable(*static_cast<kelVariableNode*>(right), env);
        if (!value)
            return false;
        position = static_cast<int>(value->GetInt());
        return true;
    }
    if (&kind == &typeid(kelConstantNode)) {
        position = static_cast<int>(static_cast<const kelConstantNode*>(right)->GetValue().GetInt());
        return true;
    }
    if (&kind == &typeid(kelAddOperatorNode) || &kind == &typeid(kelSubOperatorNode)) {
        const kelOperatorNode* sum = static_cast<const kelOperatorNode*>(right);
        std::uint32_t left = 0;
        std::uint32_t offset = 0;
        if (!sum->GetLeftNode() || !sum->GetRightNode() || !ReadIntOperand(sum->GetLeftNode(), env, left) ||
            !ReadIntOperand(sum->GetRightNode(), env, offset))
            return false;
        // Script ints wrap around in 32 bits.
        const std::uint32_t bits = &kind == &typeid(kelAddOperatorNode) ? left + offset : left - offset;
        position = static_cast<std::int32_t>(bits);
        return true;
    }
    return false;
}

// The variable of the item named by the decimal text of `position`; raises 5013
// when there is none. Out of line: it builds the name.
TARVO_ACCESS_NOINLINE Value* FindNamedElement(const kelCallStackItem& item, int position,
                                              kelInterpreterEnvironment& env)
{
    char digits[16];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, position);
    const std::string key(digits, written.ptr);

    // A negative index or one past the last element names no element.
    Value* element = item.FindValue(key);
    if (!element)
        env.RaiseError(RTE_BAD_ARRAY_INDEX, kelRuntimeErrors::BadArrayIndex());
    return element;
}

// Hands `use` the element `position` names in the item (see FindElement).
template <class Use>
TARVO_ACCESS_INLINE bool UseElement(const kelHandle<kelCallStackItem>& item, bool temporary, int position,
                kelInterpreterEnvironment& env, Use& use)
{
    // The elements of a declared array are reached by their index; any other name
    // "0", "1", ... (an element that an array built by adding variables holds, an
    // object's member) is looked up as the decimal text.
    if (position >= 0 && static_cast<std::size_t>(position) < item->GetArrayElementCount())
        return use(item, temporary, static_cast<std::size_t>(position), nullptr);
    return use(item, temporary, 0, FindNamedElement(*item, position, env));
}

// The part of FindElement after the array side: `stored` is the value it designates
// and `viaReference` tells whether it was reached through a reference.
template <class Use>
bool FindElementIn(const Value* stored, bool viaReference, kelInterpreterNode* right, kelInterpreterEnvironment& env,
                   Use& use)
{
    if (!stored || !(stored->IsArray() || stored->IsObject()))
        env.RaiseError(RTE_NO_ARRAY_OBJECT, kelRuntimeErrors::NoArrayObject());
    const kelHandle<kelCallStackItem>* itemHandle = stored->GetObjectCallStackItem();
    if (!itemHandle || !itemHandle->GetPtr())
        env.RaiseError(RTE_NO_ARRAY_OBJECT, kelRuntimeErrors::NoArrayObject());
    // A container that is a value of the evaluation alone (the result of a call, say)
    // has no other share of its item: references into it would outlive it.
    const bool temporary = !viaReference && itemHandle->GetShareCount() <= 1;
    // A share of the item keeps the elements alive while the index runs, even if the
    // index expression assigns a new array to the variable.
    const kelHandle<kelCallStackItem> item(*itemHandle);

    int position;
    if (ReadDirectIndex(right, env, position))
        return UseElement(item, temporary, position, env, use);
    Value index;
    if (!right->Execute(EXECUTE_VALUE, index, env))
        env.RaiseError(RTE_BAD_ARRAY_INDEX, kelRuntimeErrors::BadArrayIndex());
    return UseElement(item, temporary, static_cast<int>(index.GetInt()), env, use);
}

// Finds the element of an access: evaluates the array (or object) and the index,
// raising what element access raises for them, and hands `use` a share of the item,
// whether the container is a temporary one, and the element: store element `index`
// when `element` is null, otherwise the value of the variable the index names. False
// when a child is missing or the array side yields nothing. A plain variable as the
// array or the index is read in place, as its node would read it.
template <class Use>
bool FindElement(kelInterpreterNode* left, kelInterpreterNode* right, kelInterpreterEnvironment& env, Use use)
{
    if (!left || !right)
        return false;
    if (Value* variable = FindContainerVariable(left, env))
        return FindElementIn(StoredValue(*variable), true, right, env, use);
    Value container;
    if (!EvaluateContainer(left, container, env))
        return false;
    return FindElementIn(StoredValue(container), container.IsReference(), right, env, use);
}

// The checks of the l-value modes before a reference into the item is handed out.
// An index that replaced the array (a = b in a function it calls) leaves this node
// the last holder of the old elements, which end with it.
void CheckElementLValue(const kelHandle<kelCallStackItem>& item, bool temporary, int mode,
                        kelInterpreterEnvironment& env)
{
    if (!temporary && item.GetShareCount() <= 1)
        env.RaiseError(RTE_DANGLING_REFERENCE, kelRuntimeErrors::ReplacedWhileIndexed());
    if (temporary && mode == EXECUTE_LVALUE)
        env.RaiseError(RTE_CONST_NO_LVALUE, kelRuntimeErrors::ConstNoLValue());
}

} // namespace

bool kelArrayElementNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    return FindElement(GetLeftNode(), GetRightNode(), env,
                       [&](const kelHandle<kelCallStackItem>& item, bool temporary, std::size_t index, Value* element) {
                           if (mode == EXECUTE_LVALUE || mode == EXECUTE_LVALUE_IF_POSSIBLE) {
                               CheckElementLValue(item, temporary, mode, env);
                               if (!temporary) {
                                   if (!element)
                                       element = item->GetArrayElement(index);
                                   result.SetRef(element, element->GetInterpreterTypeRef());
                                   return true;
                               }
                           }
                           if (element) {
                               AssignCopy(result, *element);
                           } else {
                               if (result.IsReference()) {
                                   Value spent(std::move(result));
                               }
                               item->CopyArrayElement(index, result);
                           }
                           return true;
                       });
}

const kelInterpreterValue* kelArrayElementNode::StoredTarget(kelInterpreterValue& variable)
{
    return StoredValue(variable);
}

bool kelArrayElementNode::AssignElement(const kelInterpreterValue& value, bool& assigned,
                                        kelInterpreterEnvironment& env)
{
    return FindElement(GetLeftNode(), GetRightNode(), env,
                       [&](const kelHandle<kelCallStackItem>& item, bool temporary, std::size_t index, Value* element) {
                           CheckElementLValue(item, temporary, EXECUTE_LVALUE, env);
                           if (element) {
                               Value target;
                               target.SetRef(element, element->GetInterpreterTypeRef());
                               assigned = target.CastAndAssign(value);
                           } else {
                               assigned = item->AssignArrayElement(index, value);
                           }
                           return true;
                       });
}

bool kelArrayElementNode::UpdateElement(bool (*update)(kelInterpreterValue& element, void* context), void* context,
                                        kelInterpreterEnvironment& env)
{
    return FindElement(GetLeftNode(), GetRightNode(), env,
                       [&](const kelHandle<kelCallStackItem>& item, bool temporary, std::size_t index, Value* element) {
                           CheckElementLValue(item, temporary, EXECUTE_LVALUE, env);
                           if (element) {
                               Value target;
                               target.SetRef(element, element->GetInterpreterTypeRef());
                               update(target, context);
                           } else {
                               item->UpdateArrayElement(index, update, context);
                           }
                           return true;
                       });
}

bool kelArrayElementNode::GenerateCppCode(std::string& out)
{
    kelInterpreterNode* left = GetLeftNode();
    kelInterpreterNode* right = GetRightNode();
    std::string array;
    std::string index;
    if (!left || !right || !left->GenerateCppCode(array) || !right->GenerateCppCode(index))
        return false;
    out += array;
    out += '[';
    out += index;
    out += ']';
    return true;
}

// --- kelTypeofOperatorNode ---------------------------------------------------

kelTypeofOperatorNode::kelTypeofOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("typeof", OPERATOR_LEVEL_ACCESS, left, right)
{
}

bool kelTypeofOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    kelInterpreterNode* operand = GetRightNode();
    Value value;
    if (!operand || !operand->Execute(EXECUTE_VALUE, value, env))
        return false;
    result = Value(value.GetTypeString());
    return true;
}

// --- kelExistsOperatorNode ---------------------------------------------------

kelExistsOperatorNode::kelExistsOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("__exists", OPERATOR_LEVEL_ACCESS, left, right)
{
}

bool kelExistsOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    const kelInterpreterNode* operand = GetRightNode();
    if (!operand || operand->GetClassName() != "VariableNode")
        return false;
    result = Value(env.FindValueForVariable(operand->GetInfo()) != nullptr);
    return true;
}

// --- kelDereferenceExistsOperatorNode ----------------------------------------

kelDereferenceExistsOperatorNode::kelDereferenceExistsOperatorNode(kelInterpreterNode* left,
                                                                   kelInterpreterNode* right)
    : kelOperatorNode("_*exists", OPERATOR_LEVEL_ACCESS, left, right)
{
}

bool kelDereferenceExistsOperatorNode::Execute(int mode, kelInterpreterValue& result,
                                               kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    kelInterpreterNode* operand = GetRightNode();
    Value name;
    if (!operand || !operand->Execute(EXECUTE_VALUE, name, env))
        return false;
    result = Value(env.FindValueForVariable(name.GetString()) != nullptr);
    return true;
}

// --- kelDereferenceOperatorNode ----------------------------------------------

kelDereferenceOperatorNode::kelDereferenceOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("*", OPERATOR_LEVEL_PREFIX, left, right)
{
}

bool kelDereferenceOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    kelInterpreterNode* operand = GetRightNode();
    if (!operand)
        return false;
    // The pointer is wanted as a value in every mode: its copy designates the same
    // pointee, and an operand without an l-value (a call returning a pointer) must
    // neither refuse nor run twice.
    Value pointer;
    if (!operand->Execute(EXECUTE_VALUE, pointer, env))
        return false;
    if (pointer.IsFunction()) {
        result = Value(pointer.GetFunction());
        return true;
    }
    Value* target = pointer.GetDereference();
    if (!target)
        env.RaiseError(RTE_NULL_DEREFERENCE, kelRuntimeErrors::NullDereference());
    if (mode == EXECUTE_LVALUE || mode == EXECUTE_LVALUE_IF_POSSIBLE)
        result.SetRef(target, target->GetInterpreterTypeRef());
    else
        AssignCopy(result, *target);
    return true;
}

// --- kelAddressOperatorNode --------------------------------------------------

kelAddressOperatorNode::kelAddressOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("&", OPERATOR_LEVEL_PREFIX, left, right)
{
}

bool kelAddressOperatorNode::Execute(int, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    kelInterpreterNode* operand = GetRightNode();
    if (!operand)
        return false;
    Value lvalue;
    if (!operand->Execute(EXECUTE_LVALUE, lvalue, env))
        return false;
    if (lvalue.IsFunction()) {
        result = Value(lvalue.GetFunction());
        return true;
    }
    // An operand that yields a value but no reference (an assignment expression, say)
    // designates storage that ends with this evaluation; no pointer to it is handed out.
    if (!lvalue.IsReference())
        env.RaiseError(RTE_LVALUE_REQUIRED, kelRuntimeErrors::NoLValue());
    // A plain pointer, not a reference: conversions follow references, and a pointer
    // must arrive in a pointer variable as the address it is.
    result = Value(lvalue.GetInterpreterTypeRef().GetPointerType(), StoredValue(lvalue));
    return true;
}

// --- kelDebugHaltNode --------------------------------------------------------

kelDebugHaltNode::kelDebugHaltNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("__dbghalt", OPERATOR_LEVEL_PREFIX, left, right)
{
}

bool kelDebugHaltNode::Execute(int, kelInterpreterValue&, kelInterpreterEnvironment& env)
{
    if (kelInterpreterNode* operand = GetRightNode()) {
        Value request;
        if (operand->Execute(EXECUTE_VALUE, request, env) && request.GetString() == "fcn")
            env.DumpAllFunctions(std::cerr);
    }
    std::cerr << kelRuntimeErrors::UserBreakpoint() << std::endl;
    env.RaiseError(RTE_USER_BREAKPOINT, kelRuntimeErrors::UserBreakpoint());
}
