// Syntax tree: the operators that make and end values on the heap, `new` and
// `delete`, and the registry of the values `new` made.
#include "tree/kelStorageNodes.h"

#include <list>
#include <memory>
#include <new>
#include <typeinfo>
#include <utility>

#include "kelCallStackItem.h"
#include "kelInterpreterEnvironment.h"
#include "kelInterpreterValue.h"
#include "runtime/kelBlockCache.h"
#include "runtime/kelRuntimeError.h"
#include "runtime/kelValueAddressSet.h"
#include "tree/kelClassNodes.h"
#include "tree/kelFunctionCallNode.h"
#include "tree/kelLeafNodes.h"
#include "tree/kelOperatorLevels.h"
#include "tree/kelStoredValues.h"
#include "tree/kelTreeState.h"

namespace {

typedef kelInterpreterValue Value;

using kelStoredValues::IsPlainObject;
using kelStoredValues::StoredValue;

// The values made by `new` and not yet deleted. `delete` frees nothing else, so a
// pointer taken with "&" from a variable, or a second pointer to a value already
// deleted, can never free storage that is not its own to free. The set is made once
// and never destroyed: values a script did not delete stay reachable through it until
// the process ends, instead of being torn down in the middle of static destruction.
kelValueAddressSet& NewValueRegistry()
{
    kelValueAddressSet*& registry = kelTreeState::s_pNewValues;
    if (!registry)
        registry = new kelValueAddressSet();
    return *registry;
}

// The storage of values that `delete` ended, kept for the next values made by
// `new`. Like the registry, it is made once and never destroyed.
kelBlockCache<sizeof(Value)>& FreedValues()
{
    kelBlockCache<sizeof(Value)>*& storage = kelTreeState::s_pFreedValues;
    if (!storage)
        storage = new kelBlockCache<sizeof(Value)>();
    return *storage;
}

// A value made by `new`; only such values may be deleted.
Value* MakeNewValue(const kelInterpreterType& type)
{
    void* block = FreedValues().Take();
    Value* value;
    try {
        value = new (block) Value(type);
    } catch (...) {
        FreedValues().Give(block);
        throw;
    }
    NewValueRegistry().insert(value);
    return value;
}

// Ends a value made by `new` and no longer in the registry.
void FreeNewValue(Value* value)
{
    value->~Value();
    FreedValues().Give(value);
}

// Frees a value made by `new`. Other pointers to it then read as null: the value
// layer knows which pointer targets are alive.
void ReleaseNewValue(Value* value)
{
    NewValueRegistry().erase(value);
    FreeNewValue(value);
}

// Holds a value made by `new` until the expression hands it out, so that a run-time
// error during its construction or initialisation leaves nothing behind.
class NewValueGuard
{
public:
    explicit NewValueGuard(const kelInterpreterType& type) : m_pValue(MakeNewValue(type)) {}
    ~NewValueGuard()
    {
        if (m_pValue)
            ReleaseNewValue(m_pValue);
    }
    NewValueGuard(const NewValueGuard&) = delete;
    NewValueGuard& operator=(const NewValueGuard&) = delete;

    Value* Get() const { return m_pValue; }
    Value* Release()
    {
        Value* value = m_pValue;
        m_pValue = nullptr;
        return value;
    }

private:
    Value* m_pValue;
};

// Releases a value that `delete` took out of the registry when it goes out of scope,
// also when the value's destructor raises a run-time error. The pointer is nulled
// first, for it may be stored inside the value itself; a destructor that pointed it
// elsewhere keeps its choice, and one that freed the pointer's own storage (by
// assigning the array that holds it, say) leaves nothing to null: the reference to
// the pointer is anchored for this before destructor code runs.
class DeletedValue
{
public:
    DeletedValue(Value* target, Value& pointer) : m_pTarget(target), m_Pointer(pointer) {}
    ~DeletedValue()
    {
        Value* stored = StoredValue(m_Pointer);
        if (stored && stored->GetDereference() == m_pTarget)
            *stored = Value(stored->GetInterpreterTypeRef(), nullptr);
        // Out of the registry since `delete` took it; no value made meanwhile can
        // have its address, so there is nothing to erase.
        FreeNewValue(m_pTarget);
    }
    DeletedValue(const DeletedValue&) = delete;
    DeletedValue& operator=(const DeletedValue&) = delete;

private:
    Value* m_pTarget;
    Value& m_Pointer;
};

// A constructor call whose argument values were evaluated before the object's item
// was pushed; the object construction executes it like the call itself. It lives only
// for the one construction and never enters a tree.
class PreparedCallNode : public kelInterpreterNode
{
public:
    PreparedCallNode(kelFunctionCallNode& call, std::list<Value> arguments)
        : kelInterpreterNode(ClassName()), m_Call(call)
    {
        m_Arguments.GetValues().splice(m_Arguments.GetValues().end(), arguments);
    }

    std::string GetInfo() const override { return m_Call.GetInfo(); }
    bool Execute(int mode, Value& result, kelInterpreterEnvironment& env) override
    {
        return m_Call.ExecuteWithArguments(mode, m_Arguments.GetValues(), result, env);
    }

private:
    // Made once: one node is made for every construction by `new`. The name is
    // short enough for a string to hold it without an allocation of its own; no
    // dump, trace or report shows it, for the node never enters a tree.
    static const std::string& ClassName()
    {
        static const std::string name("PreparedCall");
        return name;
    }

    kelFunctionCallNode& m_Call;
    // The list's nodes go back to those that argument lists are taken from.
    kelCallArguments m_Arguments;
};

} // namespace

// --- registry ----------------------------------------------------------------

bool IsValueMadeByNew(const kelInterpreterValue* value)
{
    return value && NewValueRegistry().count(value) != 0;
}

std::size_t GetNumberOfValuesMadeByNew()
{
    return NewValueRegistry().size();
}

// --- kelNewOperatorNode ------------------------------------------------------

kelNewOperatorNode::kelNewOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("new", OPERATOR_LEVEL_PREFIX, left, right),
      m_strTypeText(m_Type.GetTypeString()),
      m_pInitializer(nullptr),
      m_pClassToMake(nullptr),
      m_nClassToMakeVersion(0),
      m_pInitializerCall(nullptr),
      m_bInitializerCallKnown(false)
{
}

kelNewOperatorNode::~kelNewOperatorNode()
{
    delete m_pInitializer;
}

const std::list<std::string>& kelNewOperatorNode::GetAllTemplateTypes() const
{
    return m_TemplateArguments;
}

void kelNewOperatorNode::SetNewType(kelInterpreterType type)
{
    m_Type = type;
    m_strTypeText = m_Type.GetTypeString();
    m_nClassToMakeVersion = 0;
}

void kelNewOperatorNode::SetInitializer(kelInterpreterNode* initializer)
{
    if (initializer == m_pInitializer)
        return;
    delete m_pInitializer;
    m_pInitializer = initializer;
    m_bInitializerCallKnown = false;
}

void kelNewOperatorNode::SetTemplateArguments(const std::list<std::string>& templateArguments)
{
    m_TemplateArguments = templateArguments;
}

bool kelNewOperatorNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    kelInterpreterType type(m_Type);
    const bool placeholder = m_Type.GetType() == TYPE_TEMPLATE;
    if (placeholder)
        env.CheckForTemplateType(type);

    NewValueGuard value(type);
    value.Get()->SetCreator(this);
    if (!m_Type.IsReference()) {
        if (m_Type.IsObject()) {
            ConstructNewObject(*value.Get(), env);
        } else {
            // A placeholder that stands for a class is built with its default
            // constructor, like any object; a written argument is then assigned.
            if (placeholder && type.IsObject()) {
                const std::unique_ptr<kelFunctionCallNode> defaultConstructor(
                    CreateFunctionCallNode(type.GetName(), kelFunctionCallNode::NodeList()));
                ConstructObject(type.GetName(), *value.Get(), defaultConstructor.get(), env);
            }
            if (m_pInitializer) {
                Value initial;
                if (m_pInitializer->Execute(EXECUTE_VALUE, initial, env) && !value.Get()->CastAndAssign(initial))
                    env.RaiseError(RTE_CAN_NOT_CAST, kelRuntimeErrors::CanNotCast());
            }
        }
    }
    // The pointer has the type of what was made, so that `new T` assigns to a `T*`
    // whose placeholder has been resolved the same way.
    result = Value(type.GetPointerType(), value.Release());
    return true;
}

// Constructs the object a `new` made. A constructor call's arguments are evaluated
// here, in the scope of the `new` expression, before the object's item is pushed:
// with new C(x), a local x and a member x of C, the argument is the local.
void kelNewOperatorNode::ConstructNewObject(kelInterpreterValue& object, kelInterpreterEnvironment& env)
{
    if (!m_bInitializerCallKnown) {
        m_pInitializerCall = AsFunctionCallNode(m_pInitializer);
        m_bInitializerCallKnown = true;
    }
    kelFunctionCallNode* call = m_pInitializerCall;
    if (!call) {
        if (kelClassDeclarationNode* cls = FindClassToMake(env))
            cls->ConstructObject(object, m_pInitializer, env);
        else
            ConstructObject(m_strTypeText, object, m_pInitializer, env);
        return;
    }
    kelCallArguments arguments;
    call->EvaluateArguments(arguments.GetValues(), env);
    // The members' constructors run between these arguments and the call.
    AnchorCallArguments(arguments.GetValues());
    // The class is looked up after the arguments, which may run script code.
    if (kelClassDeclarationNode* cls = FindClassToMake(env)) {
        cls->ConstructObjectWithArguments(object, *call, arguments.GetValues(), env);
    } else {
        PreparedCallNode prepared(*call, std::move(arguments.GetValues()));
        ConstructObject(m_strTypeText, object, &prepared, env);
    }
}

// The registered class that the type text names, or null (the general construction
// then raises the error). Looked up again only when the class table has changed.
kelClassDeclarationNode* kelNewOperatorNode::FindClassToMake(const kelInterpreterEnvironment& env)
{
    const std::uint64_t version = env.GetClassTableVersion();
    if (version != m_nClassToMakeVersion) {
        m_pClassToMake = FindClassForTypeText(m_strTypeText, env).GetPtr();
        m_nClassToMakeVersion = version;
    }
    return m_pClassToMake;
}

// --- kelDeleteOperatorNode ---------------------------------------------------

kelDeleteOperatorNode::kelDeleteOperatorNode(kelInterpreterNode* left, kelInterpreterNode* right)
    : kelOperatorNode("delete", OPERATOR_LEVEL_PREFIX, left, right)
{
}

bool kelDeleteOperatorNode::Execute(int mode, kelInterpreterValue&, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    kelInterpreterNode* operand = GetRightNode();
    if (!operand)
        return false;
    Value pointer;
    // A plain name designates its variable, as its node would hand it out; the node
    // itself runs where it has more to do (no variable, a dangling reference).
    Value* variable = nullptr;
    if (&typeid(*operand) == &typeid(kelVariableNode))
        variable = static_cast<kelVariableNode*>(operand)->FindVariable(env);
    if (variable && !variable->IsDanglingReference())
        pointer.SetRef(variable, variable->GetInterpreterTypeRef());
    else if (!operand->Execute(EXECUTE_LVALUE, pointer, env))
        env.RaiseError(RTE_LVALUE_REQUIRED, kelRuntimeErrors::LValueForDelete());
    if (pointer.GetPointerLevel() <= 0)
        env.RaiseError(RTE_NO_POINTER_FOR_DELETE, kelRuntimeErrors::NoPointerForDelete());
    Value* target = pointer.GetDereference();
    if (!target) {
        // A pointer whose value is already gone may not be deleted again; a null
        // pointer only gets the warning.
        if (static_cast<void*>(pointer) != nullptr)
            env.RaiseError(RTE_NO_POINTER_FOR_DELETE, kelRuntimeErrors::NoPointerForDelete());
        pointer.DeletePointer();
        return true;
    }
    // Only a value made by `new` and not yet deleted may be freed; a variable's own
    // storage, or a value already deleted through another pointer, may not.
    if (NewValueRegistry().erase(target) == 0)
        env.RaiseError(RTE_NO_POINTER_FOR_DELETE, kelRuntimeErrors::NoPointerForDelete());
    // From here on the value is this node's: a destructor that deletes it again is
    // refused by the registry, and a run-time error inside it still releases it.
    const DeletedValue deleted(target, pointer);
    // An object that another live value still shares outlives the deleted value.
    if (IsPlainObject(target))
        DestroyObjectUnlessShared(*target, nullptr, env, &pointer);
    return true;
}

bool kelDeleteOperatorNode::GenerateCppCode(std::string& out)
{
    kelInterpreterNode* operand = GetRightNode();
    std::string text;
    if (!operand || !operand->GenerateCppCode(text))
        return false;
    out += "delete ";
    out += text;
    return true;
}
