// Syntax tree: variable declarations (locals, globals, class members and parameters).
#include "tree/kelVariableDeclarationNode.h"

#include <cstdint>
#include <utility>

#include "kelCallStackItem.h"
#include "kelHandle.h"
#include "kelInterpreterEnvironment.h"
#include "kelInterpreterValue.h"
#include "runtime/kelRuntimeError.h"
#include "tree/kelClassNodes.h"
#include "tree/kelFunctionCallNode.h"
#include "tree/kelLeafNodes.h"
#include "tree/kelOperatorNodes.h"

#if defined(__GNUC__)
#define TARVO_DECLARATION_INLINE __attribute__((always_inline)) inline
#define TARVO_DECLARATION_COLD __attribute__((noinline, cold))
#define TARVO_DECLARATION_OUT_OF_LINE __attribute__((noinline))
#else
#define TARVO_DECLARATION_INLINE inline
#define TARVO_DECLARATION_COLD
#define TARVO_DECLARATION_OUT_OF_LINE
#endif

namespace {

// Makes `value` a fresh void value. Moving the content out also drops a reference
// without writing through it, which assignment would do.
TARVO_DECLARATION_INLINE void ResetValue(kelInterpreterValue& value)
{
    kelInterpreterValue spent(std::move(value));
}

// Whether a new value of `type` starts with storage of its own (an object's or an
// array's item); every other value starts as its type with a zero payload.
bool StartsWithStorage(const kelInterpreterType& type)
{
    const InterpreterValueType kind = type.GetType();
    return (kind == TYPE_OBJECT || kind == TYPE_ARRAY) && !type.IsReference() && type.GetPointerLevel() <= 0;
}

// Whether a void value keeps its own type when it is given `type`, which equals it.
bool IsPlainVoid(const kelInterpreterType& type)
{
    return type.GetType() == TYPE_VOID && type.GetPointerLevel() == 0 && !type.IsReference();
}

// Makes `value` a fresh void value as ResetValue does, where what it holds asks for
// more than overwriting: a reference, or a kind that may own storage.
TARVO_DECLARATION_INLINE void ClearValue(kelInterpreterValue& value)
{
    if (value.IsReference() || value.GetType() >= TYPE_STRING)
        ResetValue(value);
}

// Whether a node kind (a `kelChildKind`) is one of the int operators.
TARVO_DECLARATION_INLINE bool IsIntOperatorKind(int kind)
{
    return kind >= CHILD_ADD && kind <= CHILD_BIN_OR;
}

// The value of a literal or of a variable, read in place; null for any other node.
// A variable is found by the node's remembered lookup alone (null where it does not
// hold), or with `search` by the search that executing the node makes.
// `variableFirst` asks first for the kind an operator's left operand usually is.
template <bool search>
TARVO_DECLARATION_INLINE const kelInterpreterValue* LeafValue(kelInterpreterNode* node, int kind,
                                                              kelInterpreterEnvironment& env, bool variableFirst)
{
    if (variableFirst && kind == CHILD_VARIABLE)
        return search ? static_cast<kelVariableNode*>(node)->FindVariable(env)
                      : static_cast<kelVariableNode*>(node)->FindRememberedVariable(env);
    if (kind == CHILD_CONSTANT)
        return &static_cast<kelConstantNode*>(node)->GetValue();
    if (!variableFirst && kind == CHILD_VARIABLE)
        return search ? static_cast<kelVariableNode*>(node)->FindVariable(env)
                      : static_cast<kelVariableNode*>(node)->FindRememberedVariable(env);
    return nullptr;
}

// The alias of a declared variable: none. Made when the library is loaded, it
// outlives everything that the library's users make.
const std::string g_NoAlias;

// The errors of a declaration, out of line: their messages are built only here.
[[noreturn]] TARVO_DECLARATION_COLD void RaiseNoInitialValue(kelInterpreterEnvironment& env, const std::string& name)
{
    env.RaiseError(RTE_EXPRESSION_BEFORE_DECLARATION, kelRuntimeErrors::ExpressionBeforeDeclaration(name));
}

[[noreturn]] TARVO_DECLARATION_COLD void RaiseCanNotCast(kelInterpreterEnvironment& env)
{
    env.RaiseError(RTE_CAN_NOT_CAST, kelRuntimeErrors::CanNotCast());
}

[[noreturn]] TARVO_DECLARATION_COLD void RaiseVariableExists(kelInterpreterEnvironment& env, const std::string& name)
{
    env.RaiseError(RTE_VARIABLE_EXISTS, kelRuntimeErrors::VariableExists(name));
}

} // namespace

kelVariableDeclarationNode::kelVariableDeclarationNode(const std::string& name, kelInterpreterType type,
                                                       int arraySize, kelInterpreterNode* sizeExpression,
                                                       kelInterpreterNode* initializer,
                                                       kelInterpreterNode* constructorCall,
                                                       const std::list<std::string>& templateArgs)
    : kelInterpreterNode("VariableDeclarationNode"),
      m_strName(name),
      m_Type(type),
      m_nArraySize(arraySize),
      m_eClassScope(SCOPE_NONE),
      m_ePlan(PLAN_UNDECIDED),
      m_nInitializerKind(CHILD_OTHER),
      m_pSizeExpression(sizeExpression),
      m_pInitializer(initializer),
      m_pConstructorCall(constructorCall),
      m_pNextDeclaration(nullptr),
      m_TemplateArgs(templateArgs)
{
}

kelVariableDeclarationNode::kelVariableDeclarationNode(const kelVariableDeclarationNode& other)
    : kelInterpreterNode(other),
      kelCreatorInterface(other),
      m_strName(other.m_strName),
      m_Type(other.m_Type),
      m_nArraySize(other.m_nArraySize),
      m_eClassScope(other.m_eClassScope),
      m_ePlan(PLAN_UNDECIDED),
      m_nInitializerKind(CHILD_OTHER),
      m_pSizeExpression(nullptr),
      m_pInitializer(nullptr),
      m_pConstructorCall(nullptr),
      m_pNextDeclaration(nullptr),
      m_TemplateArgs(other.m_TemplateArgs)
{
}

kelVariableDeclarationNode& kelVariableDeclarationNode::operator=(const kelVariableDeclarationNode& other)
{
    if (&other == this)
        return *this;
    kelInterpreterNode::operator=(other);
    DeleteChildren();
    m_strName = other.m_strName;
    m_Type = other.m_Type;
    m_nArraySize = other.m_nArraySize;
    m_eClassScope = other.m_eClassScope;
    m_TemplateArgs = other.m_TemplateArgs;
    m_ePlan = PLAN_UNDECIDED;
    return *this;
}

kelVariableDeclarationNode::~kelVariableDeclarationNode()
{
    DeleteChildren();
}

// The plan follows from the type, the array size's presence and the initializer,
// which only the constructors and the assignment set; the assignment leaves the
// plan undecided again.
void kelVariableDeclarationNode::ChoosePlan()
{
    const InterpreterValueType kind = m_Type.GetType();
    const bool converted = m_pInitializer && kind != TYPE_TEMPLATE && !m_Type.IsReference() && !IsArray() &&
                           !StartsWithStorage(m_Type) && !IsPlainVoid(m_Type);
    const bool number = kind >= TYPE_BOOL && kind <= TYPE_DOUBLE && m_Type.GetPointerLevel() == 0;
    m_ePlan = !converted ? PLAN_GENERAL : number ? PLAN_NUMBER : PLAN_CONVERTED;
    if (!m_pInitializer && kind != TYPE_TEMPLATE && !m_Type.IsReference() && !IsArray() && !IsPlainVoid(m_Type) &&
        !m_Type.IsObject())
        m_ePlan = kind >= TYPE_VOID && kind <= TYPE_DOUBLE ? PLAN_NEW_NUMBER : PLAN_NEW;
    if (m_ePlan == PLAN_NUMBER && kind == TYPE_INT) {
        m_nInitializerKind = static_cast<unsigned char>(kelForkNode::KindOfChild(m_pInitializer));
        ChooseIntReadPlan();
    }
}

// The plan of an int by its initializer's kind.
void kelVariableDeclarationNode::ChooseIntReadPlan()
{
    if (IsIntOperatorKind(m_nInitializerKind))
        m_ePlan = PLAN_INT_OPERATOR;
    else if (m_nInitializerKind == CHILD_CONSTANT || m_nInitializerKind == CHILD_VARIABLE)
        m_ePlan = PLAN_INT_LEAF;
    else
        m_ePlan = PLAN_NUMBER;
}

// Deletes the owned nodes. The chain of further declarators is taken apart in a loop,
// so a statement with very many declarators cannot exhaust the stack.
void kelVariableDeclarationNode::DeleteChildren()
{
    delete m_pSizeExpression;
    delete m_pInitializer;
    delete m_pConstructorCall;
    m_pSizeExpression = nullptr;
    m_pInitializer = nullptr;
    m_pConstructorCall = nullptr;
    for (kelFunctionCallNode* call : m_ClassConstructorCalls)
        delete call;
    m_ClassConstructorCalls.clear();

    kelVariableDeclarationNode* next = m_pNextDeclaration;
    m_pNextDeclaration = nullptr;
    while (next) {
        kelVariableDeclarationNode* following = next->m_pNextDeclaration;
        next->m_pNextDeclaration = nullptr;
        delete next;
        next = following;
    }
}

std::string kelVariableDeclarationNode::GetManglingTypeName() const
{
    return m_Type.GetManglingString();
}

void kelVariableDeclarationNode::SetNextDeclaration(kelVariableDeclarationNode* next)
{
    NoteTreeEdit();
    if (next == m_pNextDeclaration || next == this)
        return;
    kelVariableDeclarationNode* old = m_pNextDeclaration;
    m_pNextDeclaration = next;
    delete old;
}

bool kelVariableDeclarationNode::IsValidMemberDeclaration() const
{
    for (const kelVariableDeclarationNode* node = this; node; node = node->m_pNextDeclaration) {
        if (node->m_pInitializer)
            return false;
    }
    return true;
}

const std::list<std::string>& kelVariableDeclarationNode::GetAllTemplateTypes() const
{
    return m_TemplateArgs;
}

std::string kelVariableDeclarationNode::GetInfo() const
{
    return "name=" + m_strName;
}

bool kelVariableDeclarationNode::NeedStackItem() const
{
    return true;
}

// The variable is the initializer's value converted to the declared type, which
// starts as the type with a zero payload; it is const exactly when it was declared
// so, since the assignment takes the initializer's const flag along. The
// statement's value is made first and the variable is a copy of it. For a `Number`
// nothing of what the statement's value held before stays: a number's value is its
// type and payload.
template <bool Number>
TARVO_DECLARATION_INLINE void kelVariableDeclarationNode::DeclareInitialized(kelInterpreterValue& result,
                                                                            kelInterpreterEnvironment& env)
{
    MakeInitialized<Number>(result, env);
    if (!env.AddNewFrameVariable(m_strName, static_cast<const kelInterpreterValue&>(result), g_NoAlias))
        RaiseVariableExists(env, m_strName);
}

// The statement's value of DeclareInitialized, without the variable.
template <bool Number>
TARVO_DECLARATION_INLINE void kelVariableDeclarationNode::MakeInitialized(kelInterpreterValue& result,
                                                                         kelInterpreterEnvironment& env)
{
    if (Number) {
        ClearValue(result);
        result.AssignInt(0);
    } else {
        ResetValue(result);
        result = kelInterpreterValue();
    }
    result.GetInterpreterTypeRef() = m_Type;
    {
        kelInterpreterValue value;
        if (!m_pInitializer->Execute(EXECUTE_VALUE, value, env))
            RaiseNoInitialValue(env, m_strName);
        // An int that the initializer gives is read in place again.
        if (Number && m_ePlan == PLAN_INT_MISSED && value.IsPlainInt())
            ChooseIntReadPlan();
        if (!result.CastAndAssign(value))
            RaiseCanNotCast(env);
    }
    result.GetInterpreterTypeRef().SetConst(m_Type.IsConst());
}

// The int that the initializer would give, read in place without executing it:
// a literal or a variable, or an int operator over two of them, holding plain ints
// (a variable found as LeafValue finds it). `type` is the type of the literal's or variable's
// value, which converting it keeps, or null for an operator's new int. False where
// the initializer has to run; reading values other than plain ints is not tried
// again until an execution gives a plain int.
template <bool search>
TARVO_DECLARATION_INLINE bool kelVariableDeclarationNode::ReadInitializerInt(kelInterpreterEnvironment& env,
                                                                             int& bits,
                                                                             const kelInterpreterType*& type)
{
    if (m_ePlan == PLAN_INT_OPERATOR) {
        const kelForkNode& tree = *static_cast<const kelForkNode*>(m_pInitializer);
        const kelInterpreterValue* left = LeafValue<search>(tree.GetLeftNode(), tree.GetLeftKind(), env, true);
        const kelInterpreterValue* right =
            left ? LeafValue<search>(tree.GetRightNode(), tree.GetRightKind(), env, false) : nullptr;
        if (!right)
            return false;
        if (!left->IsPlainInt() || !right->IsPlainInt()) {
            m_ePlan = PLAN_INT_MISSED;
            return false;
        }
        type = nullptr;
        return CombineIntOperands(m_pInitializer, m_nInitializerKind, static_cast<int>(left->GetInt()),
                           static_cast<int>(right->GetInt()), bits);
    }
    const kelInterpreterValue* leaf = LeafValue<search>(m_pInitializer, m_nInitializerKind, env, false);
    if (!leaf)
        return false;
    if (!leaf->IsPlainInt()) {
        m_ePlan = PLAN_INT_MISSED;
        return false;
    }
    bits = static_cast<int>(leaf->GetInt());
    type = &leaf->GetInterpreterTypeRef();
    return true;
}

// Whether the plan reads the initializer's int in place.
TARVO_DECLARATION_INLINE bool kelVariableDeclarationNode::ReadsInt() const
{
    return m_ePlan == PLAN_INT_LEAF || m_ePlan == PLAN_INT_OPERATOR;
}

// Whether the statement's value holds nothing to release or write through, so that
// an int read in place makes it what converting the initializer's value makes of it.
TARVO_DECLARATION_INLINE bool kelVariableDeclarationNode::TakesReadInt(const kelInterpreterValue& result)
{
    return !result.IsReference() && result.GetType() < TYPE_STRING;
}

// Gives the statement's value the int that ReadInitializerInt read, with its type.
TARVO_DECLARATION_INLINE void kelVariableDeclarationNode::TakeReadInt(kelInterpreterValue& result, int bits,
                                                                      const kelInterpreterType* type) const
{
    result.AssignInt(bits);
    if (type)
        result.GetInterpreterTypeRef() = *type;
    result.GetInterpreterTypeRef().SetConst(m_Type.IsConst());
}

// DeclareInitialized for an int whose initializer reads in place, into a statement value
// that TakesReadInt accepts. False, with nothing changed, where DeclareInitialized has to run.
template <bool search>
TARVO_DECLARATION_INLINE bool kelVariableDeclarationNode::DeclareReadInt(kelInterpreterValue& result,
                                                                         kelInterpreterEnvironment& env)
{
    int bits;
    const kelInterpreterType* type;
    if (!ReadsInt() || !TakesReadInt(result) || !ReadInitializerInt<search>(env, bits, type))
        return false;
    TakeReadInt(result, bits, type);
    if (!env.AddNewFrameVariable(m_strName, static_cast<const kelInterpreterValue&>(result), g_NoAlias))
        RaiseNameExists(env);
    return true;
}

// The variable is made in place as a new value of its type, in storage that
// released frames left for reuse; the statement's value is a copy of it.
TARVO_DECLARATION_INLINE void kelVariableDeclarationNode::DeclareNew(kelInterpreterValue& result,
                                                                     kelInterpreterEnvironment& env)
{
    ResetValue(result);
    const kelInterpreterValue* made = env.AddNewFrameVariable(m_strName, m_Type, g_NoAlias);
    if (!made)
        RaiseNameTaken(result, env);
    result = *made;
}

// The statement's value of DeclareNew for a number or a pointer to one: the type
// with a zero payload, as the variable starts.
TARVO_DECLARATION_INLINE void kelVariableDeclarationNode::MakeNewNumber(kelInterpreterValue& result) const
{
    ResetValue(result);
    result = kelInterpreterValue();
    result.GetInterpreterTypeRef() = m_Type;
}

// Creates this one declarator's variable in the top call-stack item; every failure
// raises its run-time error.
TARVO_DECLARATION_INLINE void kelVariableDeclarationNode::Declare(kelInterpreterValue& result,
                                                                  kelInterpreterEnvironment& env)
{
    if (m_ePlan == PLAN_UNDECIDED)
        ChoosePlan();
    switch (m_ePlan) {
    case PLAN_INT_LEAF:
    case PLAN_INT_OPERATOR:
        // The variables of the initializer are searched for where the remembered
        // lookups did not hold.
        if (DeclareReadInt<true>(result, env))
            return;
        DeclareInitialized<true>(result, env);
        return;
    case PLAN_NUMBER:
    case PLAN_INT_MISSED:
        DeclareInitialized<true>(result, env);
        return;
    case PLAN_CONVERTED:
        DeclareInitialized<false>(result, env);
        return;
    case PLAN_NEW:
    case PLAN_NEW_NUMBER:
        DeclareNew(result, env);
        return;
    default:
        DeclareInGeneral(result, env);
        return;
    }
}

bool kelVariableDeclarationNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (mode != EXECUTE_VALUE)
        return ExecuteInOtherMode(mode, result, env);
    if (ReadsInt())
        return ExecuteReadInt(result, env);
    if (m_ePlan == PLAN_NEW_NUMBER)
        return ExecuteNewNumber(result, env);
    return ExecuteDeclaration(result, env);
}

// Execute for an int read in place. The usual case, an int that the frame binds in
// the variable it kept for the name, takes no call: every other case leaves for a
// function of its own before anything has changed.
TARVO_DECLARATION_OUT_OF_LINE bool kelVariableDeclarationNode::ExecuteReadInt(kelInterpreterValue& result,
                                                                             kelInterpreterEnvironment& env)
{
    int bits;
    const kelInterpreterType* type;
    if (!TakesReadInt(result) || !ReadInitializerInt<false>(env, bits, type))
        return ExecuteDeclaration(result, env);
    TakeReadInt(result, bits, type);
    return BindInPlace(result, env);
}

// Execute for a new number or pointer to one, in the same way, into a statement
// value that holds nothing to release or write through.
TARVO_DECLARATION_OUT_OF_LINE bool kelVariableDeclarationNode::ExecuteNewNumber(kelInterpreterValue& result,
                                                                               kelInterpreterEnvironment& env)
{
    if (!TakesReadInt(result))
        return ExecuteDeclaration(result, env);
    result.AssignInt(0);
    result.GetInterpreterTypeRef() = m_Type;
    return BindInPlace(result, env);
}

// The rest of Execute once the statement's value `result`, a value that owns
// nothing, is made: the variable, bound inline where the frame kept one for the
// name, and the further declarators.
TARVO_DECLARATION_INLINE bool kelVariableDeclarationNode::BindInPlace(const kelInterpreterValue& result,
                                                                      kelInterpreterEnvironment& env)
{
    if (!env.ReattachNewFrameCopy(m_strName, result, g_NoAlias))
        return BindAndDeclareFurther(result, env);
    if (m_pNextDeclaration)
        return DeclareFurther(env);
    return true;
}

// The rest of Execute once the statement's value `result` is made: the variable, a
// copy of it, and the further declarators; true. Called last, so that the frame of
// the caller, which ran the initializer, is gone when the binding runs.
TARVO_DECLARATION_OUT_OF_LINE bool kelVariableDeclarationNode::BindAndDeclareFurther(const kelInterpreterValue& result,
                                                                                    kelInterpreterEnvironment& env)
{
    if (!env.AddNewFrameCopy(m_strName, result, g_NoAlias))
        RaiseNameExists(env);
    if (m_pNextDeclaration)
        DeclareFurther(env);
    return true;
}

// Execute in the other modes: the l-value modes are refused.
TARVO_DECLARATION_OUT_OF_LINE bool kelVariableDeclarationNode::ExecuteInOtherMode(int mode, kelInterpreterValue& result,
                                                                                 kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    return ExecuteDeclaration(result, env);
}

// Execute in value mode beyond an int read in place: Declare, with the binding of a
// converted value after the initializer's frame.
bool kelVariableDeclarationNode::ExecuteDeclaration(kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (m_ePlan == PLAN_UNDECIDED)
        ChoosePlan();
    switch (m_ePlan) {
    case PLAN_INT_LEAF:
    case PLAN_INT_OPERATOR:
        if (DeclareReadInt<true>(result, env))
            break;
        [[fallthrough]];
    case PLAN_NUMBER:
    case PLAN_INT_MISSED:
        MakeInitialized<true>(result, env);
        return BindAndDeclareFurther(result, env);
    case PLAN_CONVERTED:
        MakeInitialized<false>(result, env);
        return BindAndDeclareFurther(result, env);
    case PLAN_NEW_NUMBER:
        MakeNewNumber(result);
        return BindAndDeclareFurther(result, env);
    case PLAN_NEW:
        DeclareNew(result, env);
        break;
    default:
        DeclareInGeneral(result, env);
        break;
    }
    // The further declarators of the statement, in a loop rather than by recursion;
    // only the first declarator's value is left in `result`.
    if (m_pNextDeclaration)
        DeclareFurther(env);
    return true;
}

// The declarators chained behind the first one, each with a value of its own; true.
bool kelVariableDeclarationNode::DeclareFurther(kelInterpreterEnvironment& env)
{
    kelInterpreterValue value;
    for (kelVariableDeclarationNode* node = m_pNextDeclaration; node; node = node->m_pNextDeclaration) {
        ResetValue(value);
        if (!node->DeclareReadInt<false>(value, env))
            node->Declare(value, env);
    }
    return true;
}

// What DeclareNew leaves when the name is taken: a new value of the type as the
// statement's value, and the error.
TARVO_DECLARATION_COLD void kelVariableDeclarationNode::RaiseNameTaken(kelInterpreterValue& result,
                                                                      kelInterpreterEnvironment& env)
{
    result.SetType(m_Type);
    result.SetCreator(this);
    RaiseVariableExists(env, m_strName);
}

// The error of a name that the top call-stack item has already.
TARVO_DECLARATION_COLD void kelVariableDeclarationNode::RaiseNameExists(kelInterpreterEnvironment& env) const
{
    RaiseVariableExists(env, m_strName);
}

// Every other declarator.
void kelVariableDeclarationNode::DeclareInGeneral(kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    // The declared type, with a template parameter replaced by what it stands for in
    // the current object's scope; the copy is made only for a template parameter.
    const bool fromTemplate = m_Type.GetType() == TYPE_TEMPLATE;
    kelInterpreterType resolved;
    const kelInterpreterType* declared = &m_Type;
    if (fromTemplate) {
        resolved = m_Type;
        env.CheckForTemplateType(resolved);
        declared = &resolved;
    }

    ResetValue(result);
    bool ok;
    if (declared->IsReference()) {
        ok = DeclareReference(result, env);
    } else if (!m_pInitializer && !IsArray() && !IsPlainVoid(*declared)) {
        // The variable is made in place as a new value of its type, in storage that
        // released frames left for reuse; the statement's value is a copy of it.
        // Only a new object has this declaration as its creator. Objects fill their
        // plain members as this does (DeclarePlainMembers of the class declaration).
        const bool object = declared->IsObject();
        if (kelInterpreterValue* made = env.AddNewFrameVariable(m_strName, *declared, g_NoAlias)) {
            if (object)
                made->SetCreator(this);
            result = *made;
            ok = true;
        } else {
            result.SetType(*declared);
            result.SetCreator(this);
            ok = false;
        }
        // The construction runs also when the name was taken.
        if (object) {
            const bool constructed = ConstructClassObject(*declared, fromTemplate, result, env);
            ok = ok && constructed;
        }
    } else {
        if (IsArray()) {
            // The array value itself is never a pointer, whatever its elements are,
            // so that it always has an item for its elements.
            result.SetType(kelInterpreterType(TYPE_ARRAY, 0, false, declared->GetName(), declared->IsConst()));
        } else if (!StartsWithStorage(*declared) && !IsPlainVoid(*declared)) {
            // What giving the void value the type makes of it: the type with a zero
            // payload, as a plain assignment of a void value leaves it first.
            result = kelInterpreterValue();
            result.GetInterpreterTypeRef() = *declared;
        } else {
            result.SetType(*declared);
        }
        if (m_pInitializer) {
            kelInterpreterValue value;
            if (!m_pInitializer->Execute(EXECUTE_VALUE, value, env))
                RaiseNoInitialValue(env, m_strName);
            if (!result.CastAndAssign(value))
                RaiseCanNotCast(env);
            // The assignment takes the initializer's const flag along; the variable
            // is const exactly when it was declared so.
            result.GetInterpreterTypeRef().SetConst(declared->IsConst());
        } else {
            // Only a new object has this declaration as its creator; an object taken
            // from an initializer keeps its own.
            result.SetCreator(this);
        }
        // The variable's value is made in storage that released frames left for reuse.
        ok = env.AddNewFrameVariable(m_strName, static_cast<const kelInterpreterValue&>(result), g_NoAlias) != nullptr;

        if (IsArray()) {
            CreateArrayElements(*declared, result, env);
        } else if (declared->IsObject() && !m_pInitializer) {
            // An object given by an initializer already exists; only a new one is
            // constructed. The construction runs also when the name was taken.
            const bool constructed = ConstructClassObject(*declared, fromTemplate, result, env);
            ok = ok && constructed;
        }
    }

    if (!ok)
        RaiseVariableExists(env, m_strName);
}

// A reference binds to what a reference parameter binds to: a stored, non-const
// value that the initializer designates (the target itself when that is a
// reference). The initializer runs once, into the still void `result`, in the mode
// that offers its l-value when it has one, so a literal or a computed value is
// refused with an error naming the variable instead of failing inside the
// initializer. The variable's reference is anchored, so that it notices when its
// target dies; `result` is left a copy of the target's value, for a statement's
// value is never a reference.
bool kelVariableDeclarationNode::DeclareReference(kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (!m_pInitializer || !m_pInitializer->Execute(EXECUTE_LVALUE_IF_POSSIBLE, result, env) ||
        !result.IsReference() || !result.GetAddress())
        env.RaiseError(RTE_LVALUE_REQUIRED, kelRuntimeErrors::LValueForParameter(m_strName));
    kelHandle<kelInterpreterValue> reference(new kelInterpreterValue(result));
    reference->AnchorReference();
    kelInterpreterValue value(*result.GetAddress());
    ResetValue(result);
    result = value;
    return env.AddNewVariable(m_strName, reference);
}

// Constructs a class object. The class is named by the type's bare class name, so a
// const object is built like any other object of its class. The constructor call is
// the one written with the declaration when it names that class; otherwise (a call
// written as "const A", or a template parameter standing for a class, which has no
// written call) a call of the class's constructor with the written arguments is made
// and kept.
bool kelVariableDeclarationNode::ConstructClassObject(const kelInterpreterType& type, bool fromTemplate,
                                                      kelInterpreterValue& object, kelInterpreterEnvironment& env)
{
    const std::string& className = type.GetName();
    kelInterpreterNode* call = m_pConstructorCall;
    bool renamed = false;
    if (call && call->GetClassName() == "FunctionCallNode")
        renamed = static_cast<const kelFunctionCallNode*>(call)->GetName() != className;
    if (renamed || (!call && fromTemplate))
        call = GetClassConstructorCall(className);
    return ConstructObject(className, object, call, env);
}

// The kept constructor call of `className`, made on first use with the arguments
// of the written call, if there is one.
kelInterpreterNode* kelVariableDeclarationNode::GetClassConstructorCall(const std::string& className)
{
    for (kelFunctionCallNode* call : m_ClassConstructorCalls) {
        if (call->GetName() == className)
            return call;
    }
    kelFunctionCallNode::NodeList arguments;
    if (m_pConstructorCall && m_pConstructorCall->GetClassName() == "FunctionCallNode")
        arguments = static_cast<const kelFunctionCallNode*>(m_pConstructorCall)->GetArguments();
    kelFunctionCallNode* call = CreateFunctionCallNode(className, arguments);
    m_ClassConstructorCalls.push_back(call);
    return call;
}

// Fills the array's item with the elements "0", "1", ...; elements of class type
// are not constructed. The elements come out of the budget that all living arrays
// share: a size computed from script data can be anything, and beyond the budget the
// declaration is an error instead of an allocation that exhausts the process. A new
// array keeps them in its item's element store; one that shares the item of its
// initializer gets those the item lacks as further variables.
void kelVariableDeclarationNode::CreateArrayElements(const kelInterpreterType& elementType,
                                                     kelInterpreterValue& array, kelInterpreterEnvironment& env)
{
    const int size = m_nArraySize == -2 ? ComputeArraySize(env) : m_nArraySize;
    if (size > 0 && static_cast<std::size_t>(size) > kelCallStackItem::GetArrayElementBudget())
        env.RaiseError(RTE_BAD_ARRAY_INDEX, kelRuntimeErrors::BadArrayIndex());
    kelHandle<kelCallStackItem>* item = array.GetObjectCallStackItem();
    if (!item || !item->GetPtr())
        return;
    kelCallStackItem& elements = **item;
    if (size > 0 && !elements.ReserveArrayElements(static_cast<std::size_t>(size)))
        env.RaiseError(RTE_BAD_ARRAY_INDEX, kelRuntimeErrors::BadArrayIndex());
    if (size <= 0 || elements.CreateArrayElements(static_cast<std::size_t>(size), elementType))
        return;
    for (int index = 0; index < size; ++index)
        elements.AddNewVariable(std::to_string(index),
                                kelHandle<kelInterpreterValue>(new kelInterpreterValue(elementType)));
}

// Computes a run-time array size on the first execution and keeps it. A size
// expression that yields nothing or a negative number gives an empty array; a size
// beyond the bound is an error and is not kept.
int kelVariableDeclarationNode::ComputeArraySize(kelInterpreterEnvironment& env)
{
    long size = 0;
    if (m_pSizeExpression) {
        kelInterpreterValue value;
        if (m_pSizeExpression->Execute(EXECUTE_VALUE, value, env))
            size = value.GetInt();
    }
    if (size < 0)
        size = 0;
    if (static_cast<std::size_t>(size) > kelCallStackItem::GetArrayElementBudget())
        env.RaiseError(RTE_BAD_ARRAY_INDEX, kelRuntimeErrors::BadArrayIndex());
    m_nArraySize = static_cast<int>(size);
    return m_nArraySize;
}

bool kelVariableDeclarationNode::GenerateCppCode(std::string& out)
{
    return GenerateCppCode(true, out);
}

bool kelVariableDeclarationNode::GenerateCppCode(bool withType, std::string& out)
{
    if (!GenerateOwnCppCode(withType, out))
        return false;
    if (!m_pNextDeclaration)
        return true;
    // The further declarators are written into one string that is appended only
    // when all of them have a translation.
    std::string rest;
    std::string text;
    for (kelVariableDeclarationNode* node = m_pNextDeclaration; node; node = node->m_pNextDeclaration) {
        text.clear();
        if (!node->GenerateOwnCppCode(false, text))
            return false;
        rest += ',';
        rest += text;
    }
    out += rest;
    return true;
}

// This declarator's C++ text without the further declarators.
bool kelVariableDeclarationNode::GenerateOwnCppCode(bool withType, std::string& out)
{
    if (withType)
        m_Type.GenerateCppCode(out);
    out += m_strName;
    if (m_pInitializer) {
        std::string text;
        if (!m_pInitializer->GenerateCppCode(text))
            return false;
        out += " = ";
        out += text;
    }
    return true;
}

bool kelVariableDeclarationNode::Dump(std::ostream& out, const std::string& indent) const
{
    // Each further declarator is indented two spaces deeper than the one before it.
    std::string lineIndent = indent;
    for (const kelVariableDeclarationNode* node = this; node; node = node->m_pNextDeclaration) {
        out << lineIndent << "Node=" << node->GetClassName() << " " << node->m_Type.GetTypeString() << " "
            << node->m_strName;
        if (node->m_nArraySize > 0)
            out << "[" << node->m_nArraySize << "]";
        lineIndent += "  ";
        if (node->m_pInitializer) {
            out << " = " << std::endl;
            node->m_pInitializer->Dump(out, lineIndent);
        } else {
            out << std::endl;
        }
    }
    return true;
}
