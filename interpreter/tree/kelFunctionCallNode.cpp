// Syntax tree: the function call node: choosing the function, binding the
// arguments in a new frame, running constructors with their initialiser lists and
// base classes, and receiving the returned value.
#include "tree/kelFunctionCallNode.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "kelCallStackItem.h"
#include "kelInterpreterEnvironment.h"
#include "kelInterpreterType.h"
#include "kelInterpreterValue.h"
#include "kelShortText.h"
#include "runtime/kelNameSeparators.h"
#include "runtime/kelRuntimeError.h"
#include "tree/kelAccessOperatorNode.h"
#include "tree/kelClassNodes.h"
#include "tree/kelFunctionDeclarationNode.h"
#include "tree/kelImplException.h"
#include "tree/kelJumpStatus.h"
#include "tree/kelLeafNodes.h"
#include "tree/kelOperatorNodes.h"
#include "tree/kelSlotCode.h"
#include "tree/kelVariableDeclarationNode.h"

namespace {

typedef kelInterpreterValue Value;

// Small helpers of the call path that an optimising build inlines into it. An
// unoptimised build keeps them apart: inlined there, each would add its own locals
// to the frame that every nested call repeats.
#if defined(__OPTIMIZE__)
#define HOT_INLINE [[gnu::always_inline]] inline
#else
#define HOT_INLINE inline
#endif

// Script calls nest native frames of the executing thread, so deep or endless
// script recursion is bounded before it can overflow the native stack: by the
// number of nested calls and by the native stack they have used. Measured per
// nested call of a small body (an if and a return), 1.5 KB in a plain build and
// 5.5 KB under AddressSanitizer; of a body nested in a loop, blocks and an if,
// 5 KB and 16 KB. The count alone keeps small bodies inside an 8 MB stack; the
// stack budget keeps larger ones there too and leaves room for the code beneath
// the first call and for the statements of the deepest one.
// The stack position of the outermost running call and the lowest position within
// the budget around it are kept in the tree's state: a position is within the
// budget when its distance above the lowest, wrapping as unsigned numbers do, is at
// most twice the budget.
const int g_nMaxCallDepth = 1000;
const std::uintptr_t g_nStackBudget = 6u * 1024u * 1024u;

// The current position on the native stack, as a number.
std::uintptr_t StackPosition()
{
#if defined(__GNUC__) || defined(__clang__)
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
#else
    volatile char marker = 0;
    return reinterpret_cast<std::uintptr_t>(&marker);
#endif
}

// Whether one more call may start: within the nesting count and the stack budget.
bool MayNestAnotherCall()
{
    const std::uintptr_t position = StackPosition();
    if (kelTreeState::s_nScriptCallDepth == 0) {
        kelTreeState::s_nStackBase = position;
        kelTreeState::s_nStackLowest = position - g_nStackBudget;
        return true;
    }
    return kelTreeState::s_nScriptCallDepth < g_nMaxCallDepth &&
           position - kelTreeState::s_nStackLowest <= 2 * g_nStackBudget;
}

const std::string& EmptyString()
{
    static const std::string empty;
    return empty;
}

// The plain void type: what a function without a result declares.
const kelInterpreterType& PlainVoidType()
{
    static const kelInterpreterType voidType(TYPE_VOID);
    return voidType;
}

// Whether `type` equals the plain void type, read from its fields.
bool IsPlainVoid(const kelInterpreterType& type)
{
    return type.GetType() == TYPE_VOID && type.GetPointerLevel() == 0 && !type.IsReference();
}

// The value a reference designates, or the value itself; null for a reference to nothing.
const Value* StoredValue(Value& value)
{
    return value.IsReference() ? value.GetAddress() : &value;
}

// The registered method `className` + "#" + `method`, the first of its overloads,
// or null. The key is built in one buffer kept for the process: the method search
// runs no script code, so nothing can reenter it while the key is in use.
const kelFunctionDeclarationNode* FindMethod(const kelInterpreterEnvironment& env, const std::string& className,
                                             const std::string& method)
{
    static std::string key;
    key.assign(className);
    key += GetMethodSeparatorStrg();
    key += method;
    // The table keeps its own share, so the pointer outlives the handle copy.
    return env.GetFunction(key).GetPtr();
}

// The method search behind FindMethodClass. It answers a pointer to the name of
// the class found (the caller's scope or search class, or a base name stored in a
// class declaration, all of which outlive the search), so no name is copied. A
// class can be reached through at most as many levels of bases as there are
// registered classes, so a deeper search is a cycle among the bases and ends.
// `scoped`, when given, is set when the answer depends on the scope class: only the
// search again from it, for a method found first as non-virtual, reads it.
const std::string* FindMethodClassIn(const kelInterpreterEnvironment& env, const std::string& scopeClass,
                                     const std::string& searchClass, const std::string& method, bool nested,
                                     bool virtualPass, int depth, int maxDepth, bool* scoped = nullptr)
{
    if (depth > maxDepth)
        return nullptr;
    const std::string& start =
        (!virtualPass && !nested && !scopeClass.empty() && scopeClass != searchClass) ? scopeClass : searchClass;
    const kelHandle<kelClassDeclarationNode> classDecl = env.GetClass(start);
    if (!classDecl.GetPtr())
        return nullptr;

    // A method found first as non-virtual binds statically: search again without
    // the virtual pass, which starts from the class whose method is running.
    if (const kelFunctionDeclarationNode* own = FindMethod(env, start, method)) {
        if (virtualPass && !own->IsVirtual()) {
            if (scoped && !nested)
                *scoped = true;
            return FindMethodClassIn(env, scopeClass, searchClass, method, nested, false, depth, maxDepth);
        }
        return &start;
    }
    const std::list<std::string>& bases = classDecl->GetBaseClassNames();
    for (const std::string& base : bases) {
        if (const kelFunctionDeclarationNode* inherited = FindMethod(env, base, method)) {
            if (virtualPass && !inherited->IsVirtual()) {
                if (scoped && !nested)
                    *scoped = true;
                return FindMethodClassIn(env, scopeClass, searchClass, method, nested, false, depth, maxDepth);
            }
            return &base;
        }
    }
    for (const std::string& base : bases) {
        const std::string* found =
            FindMethodClassIn(env, scopeClass, base, method, true, virtualPass, depth + 1, maxDepth, scoped);
        if (found)
            return found;
    }
    return nullptr;
}

const std::string* FindMethodClassFrom(const kelInterpreterEnvironment& env, const std::string& scopeClass,
                                       const std::string& searchClass, const std::string& method, bool& scoped)
{
    return FindMethodClassIn(env, scopeClass, searchClass, method, false, true, 0,
                             static_cast<int>(env.GetClassTable().size()), &scoped);
}

// The nearest object item that no frame hides, as the environment's
// GetLatestVisibleObjectOnStack(0) finds it, but answered as a pointer to the
// stack's own handle: every call asks, and most find none, where an empty handle
// would cost an allocation. The item stays on the stack, beneath the frames the
// call pushes, until the call is over.
const kelHandle<kelCallStackItem>* FindVisibleObject(const kelInterpreterEnvironment& env)
{
    const kelInterpreterEnvironment::CallStack& stack = env.GetCallStack();
    for (kelInterpreterEnvironment::CallStack::const_reverse_iterator it = stack.rbegin(); it != stack.rend(); ++it) {
        const kelCallStackItem* item = it->GetPtr();
        if (!item)
            continue;
        if (item->IsObject())
            return &*it;
        if (item->HidesObject())
            break;
    }
    return nullptr;
}

// Ends the life of `value` and begins that of a void value, or of an int value
// `number`, in its place: what destroying the value and making a new one would do,
// pointers and references to it included, without giving its storage back.
HOT_INLINE void RenewValue(Value& value)
{
    value.~kelInterpreterValue();
    new (&value) Value();
}

void RenewValue(Value& value, int number)
{
    value.~kelInterpreterValue();
    new (&value) Value(number);
}

// The frame name `name` as a text kept for the process, one for each name: frames
// refer to it instead of copying it. Scripts have few of them.
const std::string& LastingFrameName(const std::string& name)
{
    static std::unordered_set<std::string>* names = new std::unordered_set<std::string>();
    return *names->insert(name).first;
}

// The nodes of argument lists that are over, each holding a void value. Never
// destroyed, like the registries of the values.
std::list<Value>& SpareArguments()
{
    static std::list<Value>* spare = new std::list<Value>();
    return *spare;
}

// The argument values of calls without arguments: a list that stays empty, for a
// call only reads its arguments. Never destroyed.
std::list<Value>& NoArguments()
{
    static std::list<Value>* none = new std::list<Value>();
    return *none;
}

// The most argument values kept for reuse.
const std::size_t g_nMaxSpareArguments = 1024;

// The argument lists of the calls whose arguments are evaluated or that run now,
// one per level of their nesting: a call takes the list of the next level and
// gives it back when it is over, and the list keeps its nodes for the next call
// of that level, so that a call of as many arguments as the last one moves no node.
// Calls nested deeper take their nodes from the spare ones, and so do calls run
// while the library is loaded, before the lists are made. Never destroyed.
const std::size_t g_nMaxArgumentLevels = 256;
std::size_t g_nArgumentLevels = 0;
std::size_t g_nArgumentLevel = 0;
std::list<Value>* const g_pArgumentLists = [] {
    std::list<Value>* lists = new std::list<Value>[g_nMaxArgumentLevels];
    g_nArgumentLevels = g_nMaxArgumentLevels;
    return lists;
}();

// The list of the next level with `count` void values, for as long as a call runs;
// the values are ended front to back when it is over, however it is left, as those
// of any list end.
class LevelArguments
{
public:
    explicit LevelArguments(std::size_t count) : m_Values(g_pArgumentLists[g_nArgumentLevel])
    {
        if (m_Values.size() != count)
            Resize(count);
        ++g_nArgumentLevel;
    }
    ~LevelArguments()
    {
        for (Value& value : m_Values)
            RenewValue(value);
        --g_nArgumentLevel;
    }
    LevelArguments(const LevelArguments&) = delete;
    LevelArguments& operator=(const LevelArguments&) = delete;

    std::list<Value>& GetValues() const { return m_Values; }

private:
    [[gnu::noinline]] void Resize(std::size_t count)
    {
        std::list<Value>& spare = SpareArguments();
        while (m_Values.size() > count) {
            if (spare.size() >= g_nMaxSpareArguments)
                m_Values.pop_back();
            else
                spare.splice(spare.begin(), m_Values, std::prev(m_Values.end()));
        }
        while (m_Values.size() < count) {
            if (spare.empty())
                m_Values.emplace_back();
            else
                m_Values.splice(m_Values.end(), spare, spare.begin());
        }
    }

    std::list<Value>& m_Values;
};

// Raises the run-time error `code` of a call with its message about `name` (and
// the overload key `key`). Kept out of the call itself, whose frame every nested
// call repeats on the native stack.
[[noreturn, gnu::noinline]] void RaiseCallError(kelInterpreterEnvironment& env, int code, const std::string& name,
                                               const std::string& key = EmptyString())
{
    switch (code) {
    case RTE_CALL_DEPTH_EXCEEDED:
        env.RaiseError(code, kelRuntimeErrors::CallDepthExceeded(name));
    case RTE_FUNCTION_NOT_FOUND:
        env.RaiseError(code, kelRuntimeErrors::FunctionNotFound(name, key));
    case RTE_METHOD_WITHOUT_THIS:
        env.RaiseError(code, kelRuntimeErrors::MethodWithoutThis(name));
    case RTE_BAD_ARGUMENT_COUNT:
        env.RaiseError(code, kelRuntimeErrors::BadArgumentCount(name));
    case RTE_RETURN_NOT_ALLOWED:
        env.RaiseError(code, kelRuntimeErrors::ReturnNotAllowed(name));
    default:
        env.RaiseError(RTE_JUMP_NOT_ALLOWED, kelRuntimeErrors::JumpNotAllowed());
    }
}

// Raises the error that makes a call of `function` impossible, if any: no function,
// a method called outside any object, a wrong number of arguments.
void CheckCall(const kelFunctionDeclarationNode* function, bool isMethodCall, std::size_t argumentCount,
               const std::string& qualifiedName, const std::string& manglingCache, kelInterpreterEnvironment& env)
{
    if (!function)
        RaiseCallError(env, RTE_FUNCTION_NOT_FOUND, qualifiedName,
                       manglingCache == "!" ? EmptyString() : manglingCache);
    if (function->IsMethod() && !isMethodCall)
        RaiseCallError(env, RTE_METHOD_WITHOUT_THIS, qualifiedName);
    if (function->GetArgumentsList().size() != argumentCount)
        RaiseCallError(env, RTE_BAD_ARGUMENT_COUNT, qualifiedName);
}

// Gives `value` the type `type` by the value's own means, outside the call.
[[gnu::noinline]] void SetTypeOf(Value& value, const kelInterpreterType& type)
{
    value.SetType(type);
}

// Gives a call's result the declared return type of the function.
HOT_INLINE void SetResultType(Value& result, const kelFunctionDeclarationNode& function)
{
    // Only a change of type needs the copy that SetType takes.
    const kelInterpreterType& declared = function.GetReturnTypeRef();
    if (result.GetInterpreterTypeRef() == declared)
        return;
    // A plain number over a value that owns nothing (not a reference) becomes a zero
    // of that type, as SetType makes it, without its storage calls.
    const InterpreterValueType kind = declared.GetType();
    if (static_cast<unsigned>(kind - TYPE_BOOL) <= TYPE_DOUBLE - TYPE_BOOL && declared.GetPointerLevel() == 0 &&
        result.GetType() <= TYPE_DOUBLE && (int(declared.IsReference()) | int(result.IsReference())) == 0) {
        result = Value(0);
        result.GetInterpreterTypeRef() = declared;
        return;
    }
    SetTypeOf(result, declared);
}

// Whether the result of a call of `function`, a native one or not, may be left
// without the declared return type until the body runs: a native body with a
// wrapper that succeeds assigns the whole result, type included, so the type that a
// plain value (not a reference) would be given first is replaced unseen.
bool MayDeferResultType(const kelFunctionDeclarationNode& function, bool native, const Value& result)
{
    return native && !result.IsReference() && !function.GetReturnTypeRef().IsReference() &&
           function.AssignsWholeResult();
}

// Runs a native body whose result type was deferred. When it gives no result (no
// arguments found, an error raised) the result gets the declared type after all, as
// it would have had before the body ran.
[[gnu::noinline]] bool RunNativeBody(kelFunctionDeclarationNode& function, Value& result,
                                     kelInterpreterEnvironment& env)
{
    bool success;
    try {
        success = function.DoExecuteFcnBlock(result, env);
    } catch (...) {
        SetResultType(result, function);
        throw;
    }
    if (!success)
        SetResultType(result, function);
    return success;
}

// Takes the value a `return` in the body of `function` carried as the call's result;
// only a plain void value may leave a void function. True when this one may not.
[[gnu::always_inline]] inline bool TakeReturnedValueChecked(const kelFunctionDeclarationNode& function,
                                                             const Value& returned, Value& result)
{
    result = returned;
    return IsPlainVoid(function.GetReturnTypeRef()) && !IsPlainVoid(returned.GetInterpreterTypeRef());
}

// The same, raising the error of a value that may not be returned.
[[gnu::noinline]] void TakeReturnedValue(const kelFunctionDeclarationNode& function, const Value& returned,
                                         Value& result, kelInterpreterEnvironment& env)
{
    if (TakeReturnedValueChecked(function, returned, result))
        RaiseCallError(env, RTE_RETURN_NOT_ALLOWED, function.GetName());
}

// Takes the jump that is pending after the body of `function`: a `return` gives the
// result, a `break` or `continue` that no loop took is an error.
[[gnu::noinline]] bool TakePendingJump(const kelFunctionDeclarationNode& function, Value& result,
                                       kelInterpreterEnvironment& env)
{
    if (kelJumpStatus::Pending() == JUMP_RETURN) {
        // The value is read where the return left it; it ends before an error is raised.
        const bool refused = TakeReturnedValueChecked(function, kelJumpStatus::PeekReturnValue(), result);
        kelJumpStatus::DropReturnValue();
        if (refused)
            RaiseCallError(env, RTE_RETURN_NOT_ALLOWED, function.GetName());
        return true;
    }
    kelJumpStatus::Clear();
    RaiseCallError(env, RTE_JUMP_NOT_ALLOWED, EmptyString());
}

// The same, with a `return` from a function with a result taken in place: the
// value is read where the return left it and ends there.
HOT_INLINE bool TakeJump(const kelFunctionDeclarationNode& function, Value& result, kelInterpreterEnvironment& env)
{
    if (kelJumpStatus::Pending() == JUMP_RETURN && !IsPlainVoid(function.GetReturnTypeRef())) {
        result = kelJumpStatus::PeekReturnValue();
        kelJumpStatus::DropReturnValue();
        return true;
    }
    return TakePendingJump(function, result, env);
}

// Runs the body of `function` (`run`, which answers its flag) in the frame the
// call pushed, and pops the frame: a `return` gives the call's result, any other
// jump that leaves the body raises its error. The body's flag, true after a `return`.
template <class Run>
HOT_INLINE bool RunInFrame(const kelFunctionDeclarationNode& function, Value& result, kelInterpreterEnvironment& env,
                           Run run)
{
    bool success;
    try {
        const kelJumpStatus::Scope jumps;
        success = run();
        if (!success && kelJumpStatus::Pending() != JUMP_NONE)
            success = TakeJump(function, result, env);
    } catch (const kelReturnException& returned) {
        TakeReturnedValue(function, returned.GetValue(), result, env);
        success = true;
    } catch (const kelImplException&) {
        RaiseCallError(env, RTE_JUMP_NOT_ALLOWED, EmptyString());
    }
    env.PopCallStackItem();
    return success;
}

// The alias of the parameter at 1-based `position`: its number as text. The texts
// of the first positions are made once; a later one is made in a buffer kept for
// the process, read before the next parameter is bound.
const std::string& PositionAlias(int position)
{
    static const std::vector<std::string> first = [] {
        std::vector<std::string> texts;
        for (int number = 0; number <= 16; ++number)
            texts.push_back(std::to_string(number));
        return texts;
    }();
    if (position >= 0 && position < static_cast<int>(first.size()))
        return first[static_cast<std::size_t>(position)];
    static std::string other;
    char digits[16];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, position);
    other.assign(digits, written.ptr);
    return other;
}

// Whether `value` is a plain number (bool, char, int or double, no pointer) of the
// kind that `declared`, a plain number type as well, gives.
bool IsSameKindOfNumber(const kelInterpreterType& declared, const Value& value)
{
    // The kinds are neighbours, and the flags of both are tested at once.
    const InterpreterValueType kind = declared.GetType();
    return value.GetType() == kind && static_cast<unsigned>(kind - TYPE_BOOL) <= TYPE_DOUBLE - TYPE_BOOL &&
           (declared.GetPointerLevel() | value.GetPointerLevel()) == 0 &&
           (int(declared.IsReference()) | int(value.IsReference())) == 0;
}

// The parameter values of a call run without a frame: values made in place on the
// native stack, ended front to back when the call is over, however it is left, or
// values that are already what the parameter would hold.
class FramelessArguments
{
public:
    FramelessArguments() = default;
    ~FramelessArguments()
    {
        for (int i = 0; i < m_nCount; ++i) {
            if (m_pValues[i] == Slot(i))
                m_pValues[i]->~kelInterpreterValue();
        }
    }
    FramelessArguments(const FramelessArguments&) = delete;
    FramelessArguments& operator=(const FramelessArguments&) = delete;

    // The next value, made from `initial`, counted once it is made.
    template <class Initial>
    Value& Add(const Initial& initial)
    {
        Value* made = new (Slot(m_nCount)) Value(initial);
        m_pValues[m_nCount++] = made;
        return *made;
    }
    // The next value: `value` itself, which the call does not change.
    void Use(const Value& value) { m_pValues[m_nCount++] = const_cast<Value*>(&value); }
    Value* const* GetValues() const { return m_pValues; }

private:
    Value* Slot(int index)
    {
        return reinterpret_cast<Value*>(&m_Storage[static_cast<std::size_t>(index) * sizeof(Value)]);
    }

    alignas(Value) unsigned char m_Storage[kelFramelessBody::MAX_FRAMELESS_ARGUMENTS * sizeof(Value)];
    Value* m_pValues[kelFramelessBody::MAX_FRAMELESS_ARGUMENTS];
    int m_nCount = 0;
};

// Whether a parameter of type `declared` (a number or a string, by value) that is
// given `source` would hold a copy of it: `source` is a plain number or string of
// the same kind, which binding copies with its own type, and as const as the
// parameter.
bool HoldsCopyOf(const kelInterpreterType& declared, const Value& source)
{
    const kelInterpreterType& type = source.GetInterpreterTypeRef();
    return type.GetType() == declared.GetType() && type.GetPointerLevel() == 0 && !type.IsReference() &&
           type.IsConst() == declared.IsConst();
}

// Adds to `bound` a value of type `declared` (a number or a string) with `source`
// (null for a reference to nothing) cast into it, const exactly when declared so.
// A number type starts as a zero of that type, which is what making a value of the
// type gives.
void CastInto(FramelessArguments& bound, const kelInterpreterType& declared, const Value* source)
{
    const InterpreterValueType kind = declared.GetType();
    Value* value;
    if (kind == TYPE_DOUBLE && declared.GetPointerLevel() == 0 && !declared.IsReference() && source &&
        source->GetType() >= TYPE_BOOL && source->GetType() <= TYPE_INT && source->GetPointerLevel() == 0 &&
        !source->IsReference()) {
        // A bool, char or int cast into a double is its int reading as a double.
        value = &bound.Add(source->GetDouble());
        value->GetInterpreterTypeRef() = declared;
        value->GetInterpreterTypeRef().SetConst(declared.IsConst());
        return;
    }
    if (kind >= TYPE_BOOL && kind <= TYPE_DOUBLE && declared.GetPointerLevel() == 0 && !declared.IsReference()) {
        value = &bound.Add(0);
        value->GetInterpreterTypeRef() = declared;
    } else {
        value = &bound.Add(declared);
    }
    if (source)
        value->CastAndAssign(*source);
    else
        value->CastAndAssign(Value());
    value->GetInterpreterTypeRef().SetConst(declared.IsConst());
}

// Runs a call of `function`, whose body `body` needs no frame, without pushing one:
// each argument is converted to its parameter's type as binding it in a frame would
// (a number of the declared kind copied, anything else cast into a value of the
// declared type, const exactly when declared so) and the result is typed as in a
// frame. An argument that the parameter would hold a copy of is handed over itself,
// since the body changes none of them. False, with nothing done, when the call could
// show a frame: a wrong number of arguments or a dangling one raises an error whose
// report lists the frame, and debug mode runs every call in its frame.
[[gnu::noinline]] bool CallWithoutFrame(const kelFunctionDeclarationNode& function, kelFramelessBody& body,
                                        std::list<Value>& arguments, Value& result, kelInterpreterEnvironment& env)
{
    const std::vector<kelHandle<kelVariableDeclarationNode>>& parameters = function.GetArgumentsList();
    if (env.IsDebugMode() || parameters.size() != arguments.size() ||
        parameters.size() > static_cast<std::size_t>(kelFramelessBody::MAX_FRAMELESS_ARGUMENTS))
        return false;
    FramelessArguments bound;
    std::list<Value>::iterator argument = arguments.begin();
    for (const kelHandle<kelVariableDeclarationNode>& parameter : parameters) {
        Value& given = *argument++;
        if (given.IsDanglingReference())
            return false;
        const kelInterpreterType& declared = parameter->GetType();
        const Value* source = StoredValue(given);
        if (source && HoldsCopyOf(declared, *source))
            bound.Use(*source);
        else if (source && IsSameKindOfNumber(declared, *source))
            bound.Add(*source).GetInterpreterTypeRef().SetConst(declared.IsConst());
        else
            CastInto(bound, declared, source);
    }
    bool deferredType = false;
    if (!kelDiscardedCallResult::IsDiscarded(result)) {
        deferredType = MayDeferResultType(function, true, result);
        if (!deferredType)
            SetResultType(result, function);
    }
    bool success;
    try {
        success = body.RunWithoutFrame(bound.GetValues(), result);
    } catch (...) {
        if (deferredType)
            SetResultType(result, function);
        throw;
    }
    if (!success && deferredType)
        SetResultType(result, function);
    return true;
}

// Executes one argument node once, in `mode`, into a new last element of `values`;
// a node that yields nothing contributes int 0.
void AppendArgument(kelInterpreterNode* node, int mode, std::list<Value>& values, kelInterpreterEnvironment& env)
{
    std::list<Value>& spare = SpareArguments();
    if (spare.empty())
        values.emplace_back();
    else
        values.splice(values.end(), spare, spare.begin());
    if (node && node->Execute(mode, values.back(), env))
        return;
    RenewValue(values.back(), 0);
}

// What evaluating an argument needs to know of its node's class, which the class
// alone decides: whether it is a parenthesis (its inner node decides), the mode it is
// evaluated in, and whether it may run script code.
enum RunsCode
{
    RUNS_NO_CODE,
    // An element or a member: only through its operands.
    RUNS_CODE_OF_OPERANDS,
    RUNS_CODE
};

struct NodeKind
{
    bool bParenthesis;
    int nMode;
    RunsCode eRunsCode;
    bool bCall;
};

// Whether the node is one of the operators that compute a fresh value from their
// operands' values and change nothing (arithmetic, comparison, bit and logical
// operators, the signs, not and invert): the classes themselves, since a derived
// class may execute otherwise.
bool IsValueOperator(const kelInterpreterNode& node)
{
    static const std::type_info* const operators[] = {
        &typeid(kelAddOperatorNode),    &typeid(kelSubOperatorNode),    &typeid(kelMultOperatorNode),
        &typeid(kelDivOperatorNode),    &typeid(kelModOperatorNode),    &typeid(kelShiftOperatorNode),
        &typeid(kelLessOperatorNode),   &typeid(kelMoreOperatorNode),   &typeid(kelEqualOperatorNode),
        &typeid(kelNotEqualOperatorNode), &typeid(kelBinAndOperatorNode), &typeid(kelBinOrOperatorNode),
        &typeid(kelLogAndOperatorNode), &typeid(kelLogOrOperatorNode),  &typeid(kelPlusOperatorNode),
        &typeid(kelMinusOperatorNode),  &typeid(kelNotOperatorNode),    &typeid(kelInvertOperatorNode),
    };
    const std::type_info& type = typeid(node);
    for (const std::type_info* candidate : operators)
        if (*candidate == type)
            return true;
    return false;
}

NodeKind ClassifyNode(const kelInterpreterNode& node)
{
    const kelInterpreterNode* p = &node;
    NodeKind kind{dynamic_cast<const kelParenthisNode*>(p) != nullptr, EXECUTE_VALUE, RUNS_CODE,
                  dynamic_cast<const kelFunctionCallNode*>(p) != nullptr};
    // These kinds offer an l-value where there is one and fall back to their value
    // by themselves, without refusing after they ran code.
    if (dynamic_cast<const kelVariableNode*>(p) || dynamic_cast<const kelArrayElementNode*>(p) ||
        dynamic_cast<const kelObjectElementNode*>(p) || dynamic_cast<const kelPointerDereferenceOperatorNode*>(p) ||
        dynamic_cast<const kelDereferenceOperatorNode*>(p))
        kind.nMode = EXECUTE_LVALUE_IF_POSSIBLE;
    if (dynamic_cast<const kelConstantNode*>(p) || dynamic_cast<const kelVariableNode*>(p) ||
        dynamic_cast<const kelThisNode*>(p))
        kind.eRunsCode = RUNS_NO_CODE;
    else if (dynamic_cast<const kelArrayElementNode*>(p) || dynamic_cast<const kelObjectElementNode*>(p) ||
             IsValueOperator(node))
        kind.eRunsCode = RUNS_CODE_OF_OPERANDS;
    return kind;
}

// The kind of `node`'s class, found by its casts once per class and then by its
// type identity: calls whose arguments are evaluated without a node of their own to
// keep the answers ask for every argument of every call, member accesses for every
// member. The few classes of a run fit; a class beyond them is classified by its
// casts each time.
NodeKind KindOf(const kelInterpreterNode& node)
{
    struct Entry
    {
        const std::type_info* pType;
        NodeKind kind;
    };
    static Entry entries[32];
    static std::size_t used = 0;
    const std::type_info* type = &typeid(node);
    for (std::size_t index = 0; index < used; ++index)
        if (entries[index].pType == type)
            return entries[index].kind;
    const NodeKind kind = ClassifyNode(node);
    if (used < sizeof entries / sizeof entries[0])
        entries[used++] = Entry{type, kind};
    return kind;
}

// The node beneath any parentheses; null stays null.
const kelInterpreterNode* SkipParentheses(const kelInterpreterNode* node)
{
    while (node && KindOf(*node).bParenthesis)
        node = static_cast<const kelParenthisNode*>(node)->GetInnerNode();
    return node;
}

// Whether evaluating `node` may run script code (a function, a constructor or a
// destructor), which can free what an argument evaluated before it refers to.
// Constants, variables, elements or members reached through them and the value
// operators over them run none.
bool MayRunScriptCode(const kelInterpreterNode* node)
{
    node = SkipParentheses(node);
    if (!node)
        return false;
    switch (KindOf(*node).eRunsCode) {
    case RUNS_NO_CODE:
        return false;
    case RUNS_CODE_OF_OPERANDS: {
        const kelOperatorNode* access = static_cast<const kelOperatorNode*>(node);
        return MayRunScriptCode(access->GetLeftNode()) || MayRunScriptCode(access->GetRightNode());
    }
    default:
        return true;
    }
}

} // namespace

// What the default construction of a base class needs: the name of the item it runs
// in, base + "#" + base, and a call of the base's constructor. Both are kept for the
// process, one for each base name, so that no construction builds the name and the
// call keeps what it found in the tables (it checks their versions).
struct BaseConstruction
{
    explicit BaseConstruction(const std::string& base)
        : strScopeName(base + GetMethodSeparatorStrg() + base), call(base, kelFunctionCallNode::NodeList(), nullptr)
    {
    }

    const std::string strScopeName;
    kelFunctionCallNode call;
};

BaseConstruction& BaseConstructionOf(const std::string& base)
{
    static std::unordered_map<std::string, std::unique_ptr<BaseConstruction>>* constructions =
        new std::unordered_map<std::string, std::unique_ptr<BaseConstruction>>();
    std::unique_ptr<BaseConstruction>& construction = (*constructions)[base];
    if (!construction)
        construction.reset(new BaseConstruction(base));
    return *construction;
}

// --- kelDiscardedCallResult ----------------------------------------------------

const kelInterpreterValue* kelDiscardedCallResult::s_pDiscarded = nullptr;

kelDiscardedCallResult::kelDiscardedCallResult(const kelInterpreterValue& result) : m_pPrevious(s_pDiscarded)
{
    s_pDiscarded = &result;
}

kelDiscardedCallResult::~kelDiscardedCallResult()
{
    s_pDiscarded = m_pPrevious;
}

// --- kelCallArguments ----------------------------------------------------------

kelCallArguments::~kelCallArguments()
{
    if (m_Values.empty())
        return;
    std::list<Value>& spare = SpareArguments();
    while (!m_Values.empty()) {
        if (spare.size() >= g_nMaxSpareArguments) {
            m_Values.pop_front();
            continue;
        }
        RenewValue(m_Values.front());
        spare.splice(spare.begin(), m_Values, m_Values.begin());
    }
}

namespace {

// The int of an argument that slot code takes: a plain int, const or not (a
// parameter is const only when declared so), or a reference to one that did not
// dangle, whose target a value parameter copies. False for every other argument.
inline bool ReadSlotArgument(Value& argument, std::int32_t& bits)
{
    const Value* stored = &argument;
    if (argument.IsReference()) {
        if (argument.IsDanglingReference())
            return false;
        stored = argument.GetAddress();
    }
    if (!stored || !stored->IsPlainInt())
        return false;
    bits = stored->GetInt();
    return true;
}

// Runs a call of the plain script function `function` as slot code, when its body
// has it and the call meets what it needs: ints for arguments, no debug trace and
// no destructors owed at the body's first statement. False, with nothing done,
// otherwise.
[[gnu::noinline]] bool RunsAsSlotCode(kelFunctionDeclarationNode& function, std::list<Value>& arguments,
                                      Value& result, kelInterpreterEnvironment& env)
{
    const kelSlotCode* code =
        kelSlotCode::Find(static_cast<kelInterpreterFunctionDeclarationNode&>(function), env);
    if (!code || arguments.size() != code->GetParameterCount() || !kelSlotCode::MayRun(env))
        return false;
    std::int32_t bits[kelSlotCode::MAX_PARAMETERS];
    std::size_t index = 0;
    for (Value& argument : arguments) {
        if (!ReadSlotArgument(argument, bits[index++]))
            return false;
    }
    if (!kelDiscardedCallResult::IsDiscarded(result))
        SetResultType(result, function);
    const Value returned(code->Run(bits, env));
    result = returned;
    return true;
}

} // namespace

bool MayNestScriptCall()
{
    return MayNestAnotherCall();
}

bool CallNativeWithoutFrame(const kelFunctionDeclarationNode& function, kelFramelessBody& body,
                            std::list<kelInterpreterValue>& arguments, kelInterpreterValue& result,
                            kelInterpreterEnvironment& env)
{
    return CallWithoutFrame(function, body, arguments, result, env);
}

bool IsObjectVisibleToCalls(const kelInterpreterEnvironment& env)
{
    return FindVisibleObject(env) != nullptr;
}

const std::string& ScriptCallFrameName(const std::string& qualifiedName)
{
    return LastingFrameName(GetCallFramePrefixStrg() + qualifiedName + "()");
}

const std::string& ParameterAlias(int position)
{
    return PositionAlias(position);
}

// --- kelFunctionCallNode -------------------------------------------------------

// What a call found for the object class it was made in (none for a call outside
// objects): the class whose method runs, the names of the call and of its frame, and
// the table entry of the function. It holds while the function and class tables keep
// their versions, for the key is all that the search depends on besides them.
struct kelFunctionCallNode::Target
{
    std::uint64_t nFunctionVersion = 0;
    std::uint64_t nClassVersion = 0;
    // The key: whether an object was visible, its class and the class scope of the
    // code that called (not asked for a constructor call).
    bool bObject = false;
    std::string strObjectClass;
    std::string strScopeClass;
    // Whether the search found the same for any class scope (a constructor, or a
    // method bound by the virtual pass alone), so that the scope is not compared.
    bool bScopeFree = false;
    // Whether the class scope of the key is the object's class.
    bool bScopeIsObjectClass = false;
    // Whether a method runs, and whether it is a constructor of the object's class
    // or of one of its bases that may have an initialiser list or bases to run before
    // its body (cleared once the table entry found has neither).
    bool bMethod = false;
    bool bConstructor = false;
    std::string strQualifiedName;
    // "?" + the qualified name + "()", kept for the process.
    const std::string* pFrameName = nullptr;
    // Whether the table was searched for the qualified name, and the entry found: the
    // only definition, or the overload matching the call's key; null for none.
    bool bFunctionSearched = false;
    const kelHandle<kelFunctionDeclarationNode>* pFunction = nullptr;
    // Whether that entry's body assigns the whole result (a native function).
    bool bNative = false;
    // That entry's body when its calls may run without a frame, otherwise null.
    kelFramelessBody* pFrameless = nullptr;
    // The body of that entry when it is a script function of the plain kind, whose
    // run is the body's run in value mode; otherwise null.
    kelInterpreterNode* pScriptBody = nullptr;
    // That entry's function when a call needs nothing but its frame, its arguments
    // bound and its body run: a script function of the plain kind that the table
    // does not own (so no share of it need be held while it runs), and no constructor
    // with an initialiser list or bases to run; otherwise null.
    kelFunctionDeclarationNode* pPlainFunction = nullptr;
};

// The most targets a call keeps: a few, for call sites that meet objects of several
// classes (a virtual call through base pointers).
const std::size_t g_nMaxTargets = 4;

// How one argument node is evaluated: the mode it runs in, and whether it may run
// script code (which can free what an argument evaluated before it refers to).
struct kelFunctionCallNode::ArgumentPlan
{
    kelInterpreterNode* pNode;
    int nMode;
    bool bRunsCode;
};

// --- kelFunctionCallNode -------------------------------------------------------

kelFunctionCallNode::kelFunctionCallNode(const std::string& name, const NodeList& args,
                                         kelInterpreterNode* functionExpression)
    : kelInterpreterNode("FunctionCallNode"),
      m_strName(name),
      m_strManglingCache("!"),
      m_Arguments(args),
      m_pFunctionExpression(functionExpression),
      m_nNextTarget(0),
      m_bArgumentModesValid(false),
      m_bLaterArgumentRunsCode(false)
{
}

kelFunctionCallNode::~kelFunctionCallNode()
{
    delete m_pFunctionExpression;
}

std::string kelFunctionCallNode::GetInfo() const
{
    return "call=" + m_strName + "()";
}

int kelFunctionCallNode::GetCallDepth()
{
    return kelTreeState::s_nScriptCallDepth;
}

int kelFunctionCallNode::GetMaxCallDepth()
{
    return g_nMaxCallDepth;
}

bool kelFunctionCallNode::MayStartCallNearby()
{
    // The margin covers the native frames between the asker and the call.
    const std::uintptr_t margin = 64u * 1024u;
    if (kelTreeState::s_nScriptCallDepth == 0)
        return true;
    const std::uintptr_t position = StackPosition();
    const std::uintptr_t base = kelTreeState::s_nStackBase;
    const std::uintptr_t used = base > position ? base - position : position - base;
    return kelTreeState::s_nScriptCallDepth < g_nMaxCallDepth && used + margin <= g_nStackBudget;
}

namespace {

// Whether the top item is an object. Such an item was pushed for this call by the
// code that constructs the object or reaches its member: the call's arguments
// belong to the code beneath it.
inline bool IsObjectOnTop(const kelInterpreterEnvironment& env)
{
    const kelInterpreterEnvironment::CallStack& stack = env.GetCallStack();
    return !stack.empty() && stack.back().GetPtr() && stack.back()->IsObject();
}

} // namespace

bool kelFunctionCallNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    if (g_nArgumentLevel >= g_nArgumentLevels)
        return ExecuteWithOwnArguments(result, env);
    const LevelArguments arguments(m_Arguments.size());
    if (!m_Arguments.empty() && IsObjectOnTop(env))
        EvaluateArgumentsBeneathTop(arguments.GetValues(), true, env);
    else
        FillArguments(arguments.GetValues(), env);
    return Call(arguments.GetValues(), result, env);
}

bool kelFunctionCallNode::ExecuteWithOwnArguments(kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    kelCallArguments arguments;
    if (!m_Arguments.empty() && IsObjectOnTop(env))
        EvaluateArgumentsBeneathTop(arguments.GetValues(), false, env);
    else
        EvaluateArguments(arguments.GetValues(), env);
    return Call(arguments.GetValues(), result, env);
}

void kelFunctionCallNode::EvaluateArgumentsBeneathTop(std::list<kelInterpreterValue>& values, bool fill,
                                                      kelInterpreterEnvironment& env)
{
    // The item is taken off while they run and put back also when an argument
    // raises an error, so the report shows the stack as it was.
    const kelHandle<kelCallStackItem> top = env.GetCallStack().back();
    env.PopCallStackItem();
    try {
        if (fill)
            FillArguments(values, env);
        else
            EvaluateArguments(values, env);
    } catch (...) {
        env.PushCallStackItem(top);
        throw;
    }
    env.PushCallStackItem(top);
}

bool kelFunctionCallNode::ExecuteWithArguments(int mode, std::list<kelInterpreterValue>& arguments,
                                               kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    return Call(arguments, result, env);
}

bool kelFunctionCallNode::ExecuteOnObject(const kelHandle<kelCallStackItem>& object, kelInterpreterValue& result,
                                          kelInterpreterEnvironment& env)
{
    if (m_Arguments.empty()) {
        env.PushCallStackItem(object);
        return RunOnPushedObject(NoArguments(), result, env);
    }
    if (g_nArgumentLevel >= g_nArgumentLevels)
        return ExecuteOnObjectWithOwnArguments(object, result, env);
    const LevelArguments arguments(m_Arguments.size());
    FillArguments(arguments.GetValues(), env);
    env.PushCallStackItem(object);
    return RunOnPushedObject(arguments.GetValues(), result, env);
}

[[gnu::noinline]] bool kelFunctionCallNode::ExecuteOnObjectWithOwnArguments(const kelHandle<kelCallStackItem>& object,
                                                                           kelInterpreterValue& result,
                                                                           kelInterpreterEnvironment& env)
{
    kelCallArguments arguments;
    EvaluateArguments(arguments.GetValues(), env);
    env.PushCallStackItem(object);
    return RunOnPushedObject(arguments.GetValues(), result, env);
}

// The call of ExecuteOnObject once the object's item is pushed; pops it again.
HOT_INLINE bool kelFunctionCallNode::RunOnPushedObject(std::list<kelInterpreterValue>& arguments,
                                                       kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    bool ok;
    try {
        ok = Call(arguments, result, env);
    } catch (const kelImplException&) {
        env.PopCallStackItem();
        throw;
    }
    env.PopCallStackItem();
    return ok;
}

void kelFunctionCallNode::PlanArguments()
{
    // The argument nodes never change, so their modes are decided once per node.
    m_ArgumentPlan.clear();
    m_ArgumentPlan.reserve(m_Arguments.size());
    for (const kelHandle<kelInterpreterNode>& argument : m_Arguments)
        m_ArgumentPlan.push_back(ArgumentPlan{argument.GetPtr(), GetCallArgumentMode(argument.GetPtr()),
                                              MayRunScriptCode(argument.GetPtr())});
    m_bLaterArgumentRunsCode = false;
    for (std::size_t index = 1; index < m_ArgumentPlan.size(); ++index)
        m_bLaterArgumentRunsCode = m_bLaterArgumentRunsCode || m_ArgumentPlan[index].bRunsCode;
    m_bArgumentModesValid = true;
}

template <class NextValue>
inline void kelFunctionCallNode::EvaluatePlanned(std::list<kelInterpreterValue>& values, NextValue next,
                                                 kelInterpreterEnvironment& env)
{
    if (!m_bArgumentModesValid)
        PlanArguments();
    // A node that yields nothing contributes int 0.
    if (!m_bLaterArgumentRunsCode) {
        for (const ArgumentPlan& argument : m_ArgumentPlan) {
            Value& value = next();
            if (!argument.pNode || !argument.pNode->Execute(argument.nMode, value, env))
                RenewValue(value, 0);
        }
        return;
    }
    // A reference among the values is anchored before an argument that may run
    // script code, so that binding notices a target that this code freed.
    bool unanchored = false;
    for (const ArgumentPlan& argument : m_ArgumentPlan) {
        if (unanchored && argument.bRunsCode) {
            AnchorCallArguments(values);
            unanchored = false;
        }
        Value& value = next();
        if (!argument.pNode || !argument.pNode->Execute(argument.nMode, value, env))
            RenewValue(value, 0);
        unanchored = unanchored || value.IsReference();
    }
}

void kelFunctionCallNode::EvaluateArguments(std::list<kelInterpreterValue>& values, kelInterpreterEnvironment& env)
{
    EvaluatePlanned(
        values,
        [&values]() -> Value& {
            std::list<Value>& spare = SpareArguments();
            if (spare.empty())
                values.emplace_back();
            else
                values.splice(values.end(), spare, spare.begin());
            return values.back();
        },
        env);
}

// Evaluates the arguments into the void values of `values`, one per argument node.
HOT_INLINE void kelFunctionCallNode::FillArguments(std::list<kelInterpreterValue>& values, kelInterpreterEnvironment& env)
{
    std::list<Value>::iterator slot = values.begin();
    EvaluatePlanned(
        values, [&slot]() -> Value& { return *slot++; }, env);
}

inline kelFunctionCallNode::Target& kelFunctionCallNode::ResolveTarget(const kelCallStackItem* object,
                                                                      const kelInterpreterEnvironment& env)
{
    // Outside objects the key is the tables' versions alone; in an object, a target
    // that no class scope changes needs only the object's class besides them.
    if (object)
        return FindObjectTarget(*object, env);
    const std::uint64_t functionVersion = env.GetFunctionTable().GetVersion();
    const std::uint64_t classVersion = env.GetClassTableVersion();
    for (Target& target : m_Targets) {
        if (target.nFunctionVersion == functionVersion && target.nClassVersion == classVersion && !target.bObject)
            return target;
    }
    return SearchTarget(object, env);
}

namespace {

// The prefix of frame names, read once when the library is loaded. Asked before
// that, it is empty, and every name longer than one character counts as having it.
const std::string_view g_FramePrefix = GetCallFramePrefixStrg();

// Whether the class scope of code running with the object item `object` on top of
// the stack is the object's own class: the scope search ends at the top item, which
// gives its class unless its name is that of a method frame (the prefix of frame
// names, the class part before the separator). Any name with the prefix counts.
inline bool GivesOwnClassScope(const kelCallStackItem& object)
{
    const std::string_view prefix = g_FramePrefix;
    const std::string_view name = object.GetItemName();
    if (name.size() <= 1 || name.size() < prefix.size())
        return true;
    // The prefix is short: compared in place.
    for (std::string_view::size_type i = 0; i < prefix.size(); ++i) {
        if (name[i] != prefix[i])
            return true;
    }
    return false;
}

// The same for `object` wherever it is: false unless it is the top item.
inline bool IsScopeOfObjectOnTop(const kelCallStackItem& object, const kelInterpreterEnvironment& env)
{
    return env.GetCallStack().back().GetPtr() == &object && GivesOwnClassScope(object);
}

} // namespace

kelFunctionCallNode::Target& kelFunctionCallNode::FindObjectTarget(const kelCallStackItem& object,
                                                                  const kelInterpreterEnvironment& env)
{
    const std::uint64_t functionVersion = env.GetFunctionTable().GetVersion();
    const std::uint64_t classVersion = env.GetClassTableVersion();
    const std::string& objectClass = object.GetUserName();
    // A target found under the object's own class as the class scope also serves
    // calls made with the object's item on top (member calls) where the item gives
    // that scope.
    for (Target& target : m_Targets) {
        if ((target.bScopeFree || (target.bScopeIsObjectClass && IsScopeOfObjectOnTop(object, env))) &&
            target.nFunctionVersion == functionVersion && target.nClassVersion == classVersion && target.bObject &&
            kelSameShortText(target.strObjectClass, objectClass))
            return target;
    }
    return SearchTarget(&object, env);
}

kelFunctionCallNode::Target& kelFunctionCallNode::SearchTarget(const kelCallStackItem* object,
                                                              const kelInterpreterEnvironment& env)
{
    const std::uint64_t functionVersion = env.GetFunctionTable().GetVersion();
    const std::uint64_t classVersion = env.GetClassTableVersion();
    const std::string* objectClass = object ? &object->GetUserName() : nullptr;
    const bool constructorOfObject = objectClass && kelSameShortText(*objectClass, m_strName);
    std::string_view scope;
    if (objectClass && !constructorOfObject)
        scope = env.FindLatestClassScope();

    for (Target& target : m_Targets) {
        if (target.nFunctionVersion == functionVersion && target.nClassVersion == classVersion &&
            target.bObject == (objectClass != nullptr) &&
            (!objectClass || (kelSameShortText(target.strObjectClass, *objectClass) &&
                              (constructorOfObject || kelSameShortText(target.strScopeClass, scope)))))
            return target;
    }

    // The search: the object's own class for its constructor, otherwise the class
    // whose method the object's class and the caller's class scope bind to. The
    // oldest target makes room once there are enough.
    Target* slot;
    if (m_Targets.size() < g_nMaxTargets) {
        m_Targets.emplace_back();
        slot = &m_Targets.back();
    } else {
        slot = &m_Targets[m_nNextTarget];
        m_nNextTarget = (m_nNextTarget + 1) % g_nMaxTargets;
    }
    Target& target = *slot;
    target.nFunctionVersion = functionVersion;
    target.nClassVersion = classVersion;
    target.bObject = objectClass != nullptr;
    target.strObjectClass = objectClass ? *objectClass : EmptyString();
    target.strScopeClass.assign(scope.data(), scope.size());
    const std::string* className = &EmptyString();
    bool scoped = false;
    if (constructorOfObject) {
        className = objectClass;
    } else if (objectClass) {
        if (const std::string* found = FindMethodClassFrom(env, target.strScopeClass, *objectClass, m_strName, scoped))
            className = found;
    }
    target.bScopeFree = objectClass && !scoped;
    target.bScopeIsObjectClass = objectClass && !constructorOfObject && kelSameShortText(scope, *objectClass);
    target.bMethod = !className->empty();
    target.bConstructor = target.bMethod && *className == m_strName;
    target.strQualifiedName = GetQualifiedMethodName(*className, m_strName);
    target.pFrameName = &ScriptCallFrameName(target.strQualifiedName);
    target.bFunctionSearched = false;
    target.pFunction = nullptr;
    target.bNative = false;
    target.pFrameless = nullptr;
    target.pScriptBody = nullptr;
    target.pPlainFunction = nullptr;
    return target;
}

// Inlined into its callers, so that a plain call runs in the caller's native frame.
HOT_INLINE bool kelFunctionCallNode::Call(std::list<kelInterpreterValue>& arguments, kelInterpreterValue& result,
                                          kelInterpreterEnvironment& env)
{
    // Deep recursions repeat this frame on the native stack: everything that is done
    // before or after the body runs is done in calls of their own, to keep it small,
    // and what the call finds decides once whether the general path is needed.

    // The object the call is made in, if any: the top item when it is an object,
    // otherwise the nearest object that no frame hides.
    const kelHandle<kelCallStackItem>* object = FindVisibleObject(env);
    // The target is this node's and holds only until script code runs, which may
    // execute this node again: what is needed afterwards is taken from it before.
    Target& target = ResolveTarget(object ? object->GetPtr() : nullptr, env);
    kelFunctionDeclarationNode* const function = target.pPlainFunction;
    if (!function) {
        // A body that cannot see the stack runs without a frame when nothing could
        // show it; otherwise, and for everything else, the general path runs.
        if (target.pFrameless && !target.bMethod) {
            if (!MayNestAnotherCall())
                RaiseCallError(env, RTE_CALL_DEPTH_EXCEEDED, target.strQualifiedName);
            const kelCallDepthGuard depthGuard;
            if (CallWithoutFrame(*target.pFunction->GetPtr(), *target.pFrameless, arguments, result, env))
                return true;
        }
        return CallTarget(target, object, arguments, result, env);
    }

    // A plain script function: the steps of the general path that apply to it, in
    // the same order.
    kelInterpreterNode* const body = target.pScriptBody;
    const std::string& qualifiedName = target.strQualifiedName;
    if (!MayNestAnotherCall())
        RaiseCallError(env, RTE_CALL_DEPTH_EXCEEDED, qualifiedName);
    const kelCallDepthGuard depthGuard;
    if (!target.bMethod && RunsAsSlotCode(*function, arguments, result, env))
        return true;
    env.PushCallStackItemWithLastingName(*target.pFrameName, !target.bMethod);
    if (function->IsMethod() && !target.bMethod)
        RaiseCallError(env, RTE_METHOD_WITHOUT_THIS, qualifiedName);
    if (function->GetArgumentsList().size() != arguments.size())
        RaiseCallError(env, RTE_BAD_ARGUMENT_COUNT, qualifiedName);
    BindArguments(*function, arguments, qualifiedName, env);
    if (!kelDiscardedCallResult::IsDiscarded(result))
        SetResultType(result, *function);
    return RunInFrame(*function, result, env, [&]() { return body->Execute(EXECUTE_VALUE, result, env); });
}

// The general path: function expressions, variables holding functions, constructors
// with an initialiser list or bases, natives run in a frame, errors found on the way.
[[gnu::noinline]] bool kelFunctionCallNode::CallTarget(Target& target, const kelHandle<kelCallStackItem>* object,
                                                       std::list<kelInterpreterValue>& arguments,
                                                       kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    const bool isMethodCall = target.bMethod;
    const bool runsConstructor = target.bConstructor;
    // A function expression is script code that runs before the function is known,
    // so such a call keeps its own copy of the name.
    std::optional<std::string> ownQualifiedName;
    const std::string* qualifiedName = &target.strQualifiedName;
    if (m_pFunctionExpression)
        qualifiedName = &ownQualifiedName.emplace(*qualifiedName);

    if (!MayNestAnotherCall())
        RaiseCallError(env, RTE_CALL_DEPTH_EXCEEDED, *qualifiedName);
    const kelCallDepthGuard depthGuard;

    // A body that cannot see the stack runs without a frame when nothing could show it.
    if (target.pFrameless && !isMethodCall && !m_pFunctionExpression &&
        CallWithoutFrame(*target.pFunction->GetPtr(), *target.pFrameless, arguments, result, env))
        return true;

    env.PushCallStackItemWithLastingName(*target.pFrameName, !isMethodCall);
    // A function expression is script code that runs after the arguments.
    if (m_pFunctionExpression)
        AnchorCallArguments(arguments);
    bool yielded = true;
    const kelHandle<kelFunctionDeclarationNode> function =
        !m_pFunctionExpression && target.pFunction ? *target.pFunction
                                                   : FindFunction(arguments, target, yielded, env);
    if (!yielded) {
        env.PopCallStackItem();
        return false;
    }
    // Read before the arguments are bound, which may run script code.
    const bool native = !m_pFunctionExpression && target.pFunction && target.bNative;
    kelInterpreterNode* const scriptBody = !m_pFunctionExpression && target.pFunction ? target.pScriptBody : nullptr;
    CheckCall(function.GetPtr(), isMethodCall, arguments.size(), *qualifiedName, m_strManglingCache, env);
    BindArguments(*function, arguments, *qualifiedName, env);
    bool deferredType = false;
    if (!kelDiscardedCallResult::IsDiscarded(result)) {
        deferredType = MayDeferResultType(*function, native, result);
        if (!deferredType)
            SetResultType(result, *function);
    }

    return RunInFrame(*function, result, env, [&]() {
        if (runsConstructor)
            RunConstructorInit(*function, m_strName, *object, env);
        if (scriptBody)
            return scriptBody->Execute(EXECUTE_VALUE, result, env);
        return deferredType ? RunNativeBody(*function, result, env) : function->DoExecuteFcnBlock(result, env);
    });
}

kelHandle<kelFunctionDeclarationNode> kelFunctionCallNode::FindFunction(std::list<kelInterpreterValue>& arguments,
                                                                        Target& target, bool& yielded,
                                                                        kelInterpreterEnvironment& env)
{
    if (m_pFunctionExpression) {
        Value callee;
        yielded = m_pFunctionExpression->Execute(EXECUTE_VALUE, callee, env) && callee.IsFunction();
        return callee.GetFunction();
    }

    // A single definition is taken without comparing keys; overloads are told
    // apart by the key of this call's first execution that met several.
    if (!target.bFunctionSearched) {
        const kelFunctionTable::Range range = env.GetFunctionTable().EqualRange(target.strQualifiedName);
        if (range.second - range.first == 1) {
            target.pFunction = &*range.first;
        } else if (range.first != range.second) {
            if (m_strManglingCache == "!")
                BuildArgumentMangling(arguments, m_strManglingCache);
            for (kelFunctionTable::const_iterator it = range.first; it != range.second; ++it) {
                if (CompareManglingNames((*it)->GetManglingName(), m_strManglingCache)) {
                    target.pFunction = &*it;
                    break;
                }
            }
        }
        target.bNative = target.pFunction && target.pFunction->GetPtr()->AssignsWholeResult();
        if (target.bNative) {
            kelFramelessBody* body = dynamic_cast<kelFramelessBody*>(target.pFunction->GetPtr());
            target.pFrameless = body && body->RunsWithoutFrame() ? body : nullptr;
        } else if (kelFunctionDeclarationNode* found = target.pFunction ? target.pFunction->GetPtr() : nullptr) {
            if (typeid(*found) == typeid(kelInterpreterFunctionDeclarationNode))
                target.pScriptBody = static_cast<kelInterpreterFunctionDeclarationNode*>(found)->GetBody();
        }
        // A constructor without initialiser list and bases runs its body alone.
        if (target.bConstructor && target.pFunction && !HasConstructorInit(*target.pFunction->GetPtr(), env))
            target.bConstructor = false;
        if (target.pScriptBody && !target.bConstructor && !target.pFunction->IsOwner())
            target.pPlainFunction = target.pFunction->GetPtr();
        target.bFunctionSearched = true;
    }
    if (target.pFunction)
        return *target.pFunction;

    // A variable of the called name may hold a function value.
    if (Value* variable = env.FindValueForVariable(m_strName, m_FunctionVariable)) {
        const Value* stored = StoredValue(*variable);
        if (stored && stored->IsFunction())
            return stored->GetFunction();
    }
    return kelHandle<kelFunctionDeclarationNode>();
}

namespace {

// What BindArguments does for the parameters from `index` on, given the arguments
// from `argument` on, after binding those before in order.
[[gnu::noinline]] void BindArgumentsFrom(std::size_t index,
                                         const std::vector<kelHandle<kelVariableDeclarationNode>>& parameters,
                                         std::list<Value>::iterator argument, const std::string& qualifiedName,
                                         kelInterpreterEnvironment& env)
{
    std::size_t boundCount = index;
    for (; index < parameters.size(); ++index) {
        const kelHandle<kelVariableDeclarationNode>& parameter = parameters[index];
        Value& given = *argument++;
        const kelInterpreterType& declared = parameter->GetType();
        if (given.IsDanglingReference())
            env.RaiseError(RTE_DANGLING_REFERENCE,
                           kelRuntimeErrors::DanglingArgument(parameter->GetName(), qualifiedName));
        const bool byReference = declared.IsReference();
        if (byReference) {
            if (!given.IsReference())
                env.RaiseError(RTE_LVALUE_REQUIRED,
                               kelRuntimeErrors::LValueForParameterInFunction(parameter->GetName(), qualifiedName));
            if (given.GetInterpreterTypeRef() != declared)
                env.RaiseError(RTE_LVALUE_REQUIRED,
                               kelRuntimeErrors::BadReferenceForParameter(parameter->GetName(), qualifiedName));
        }
        // The frame is the top item; the value is made in storage that earlier frames
        // left. A copy of a reference refers to the same target, and the parameter is
        // anchored, so that it notices when the function frees its target. A value
        // parameter starts as a value of its type, template placeholders resolved, and
        // takes the argument converted to that type.
        const std::string& alias = PositionAlias(static_cast<int>(index) + 1);
        Value* bound;
        if (byReference) {
            bound = env.AddNewFrameVariable(parameter->GetName(), std::move(given), alias);
            if (bound)
                bound->AnchorReference();
        } else {
            const Value* source = StoredValue(given);
            if (source && IsSameKindOfNumber(declared, *source)) {
                // Assigning a number of the declared kind takes its type and payload:
                // the parameter is a copy.
                bound = env.AddNewFrameCopy(parameter->GetName(), *source, alias);
            } else {
                if (declared.GetType() == TYPE_TEMPLATE) {
                    kelInterpreterType type(declared);
                    env.CheckForTemplateType(type);
                    bound = env.AddNewFrameVariable(parameter->GetName(), type, alias);
                } else {
                    bound = env.AddNewFrameVariable(parameter->GetName(), declared, alias);
                }
                if (bound && source)
                    bound->CastAndAssign(*source);
                else if (bound)
                    bound->CastAndAssign(Value());
            }
        }
        // The parameter is const exactly when it is declared so, whatever the
        // constness of the value it was given.
        if (bound) {
            bound->GetInterpreterTypeRef().SetConst(declared.IsConst());
            ++boundCount;
        }
    }
    // A frame that holds the parameters alone, in order, keeps them for the next call.
    if (boundCount == parameters.size())
        env.NoteBoundParameters(boundCount);
}

} // namespace

void kelFunctionCallNode::BindArguments(const kelFunctionDeclarationNode& function,
                                        std::list<kelInterpreterValue>& arguments, const std::string& qualifiedName,
                                        kelInterpreterEnvironment& env)
{
    const std::vector<kelHandle<kelVariableDeclarationNode>>& parameters = function.GetArgumentsList();
    const std::size_t count = parameters.size();
    std::list<Value>::iterator argument = arguments.begin();
    if (count == 0)
        return;
    // A frame that kept the variables of parameters in these positions takes them back
    // for numbers given to value parameters of their kind, as long as each has the
    // name of its parameter; the first other one is bound in the general way.
    const std::size_t index =
        env.BindKeptParameters(count, [&parameters, &argument](std::size_t at) {
            typedef std::pair<const kelVariableDeclarationNode*, const Value*> Given;
            const kelVariableDeclarationNode* parameter = parameters[at].GetPtr();
            Value* source = &*argument;
            ++argument;
            if (source->IsReference()) {
                if (source->IsDanglingReference())
                    return Given(nullptr, nullptr);
                source = source->GetAddress();
            }
            if (!source || !IsSameKindOfNumber(parameter->GetType(), *source))
                return Given(nullptr, nullptr);
            return Given(parameter, source);
        });
    // Kept parameters that all came back stay kept for the next call.
    if (index == count)
        return;
    argument = std::next(arguments.begin(), static_cast<std::ptrdiff_t>(index));
    BindArgumentsFrom(index, parameters, argument, qualifiedName, env);
}

// Whether the constructor `function` of the class this call names has an initialiser
// list or bases to construct. A function keeps its list and a class its bases, so the
// answer holds as long as the target that found them.
bool kelFunctionCallNode::HasConstructorInit(const kelFunctionDeclarationNode& function,
                                             const kelInterpreterEnvironment& env) const
{
    const kelHandle<kelClassDeclarationNode> classDecl = env.GetClass(m_strName);
    return !function.GetInitList().empty() || (classDecl.GetPtr() && !classDecl->GetBaseClassNames().empty());
}

void kelFunctionCallNode::RunConstructorInit(const kelFunctionDeclarationNode& function, const std::string& className,
                                             const kelHandle<kelCallStackItem>& object, kelInterpreterEnvironment& env)
{
    const kelHandle<kelClassDeclarationNode> classDecl = env.GetClass(className);
    std::list<std::string> bases;
    if (classDecl.GetPtr())
        bases = classDecl->GetBaseClassNames();

    // Each entry's arguments are evaluated in the constructor's frame, where the
    // parameters come before the members; the entry itself runs in the object.
    const NodeList initList = function.GetInitList();
    for (const kelHandle<kelInterpreterNode>& entry : initList) {
        kelFunctionCallNode* call = AsFunctionCallNode(entry.GetPtr());
        Value ignored;
        const kelDiscardedCallResult discarded(ignored);
        bool ok;
        if (call) {
            bases.remove(call->GetName());
            kelCallArguments arguments;
            call->EvaluateArguments(arguments.GetValues(), env);
            env.PushCallStackItem(object);
            ok = call->Call(arguments.GetValues(), ignored, env);
        } else {
            env.PushCallStackItem(object);
            ok = entry.GetPtr() && entry->Execute(EXECUTE_VALUE, ignored, env);
        }
        if (!ok)
            env.RaiseError(RTE_CONSTRUCTOR_INIT, kelRuntimeErrors::ConstructorInit());
        env.PopCallStackItem();
    }

    // The bases that the list did not name get their default constructors, run as
    // methods of the object, in declaration order.
    for (const std::string& base : bases) {
        BaseConstruction& construction = BaseConstructionOf(base);
        env.PushCallStackItemWithLastingName(construction.strScopeName, false);
        Value ignored;
        const kelDiscardedCallResult discarded(ignored);
        if (!construction.call.Execute(EXECUTE_VALUE, ignored, env))
            env.RaiseError(RTE_CONSTRUCTOR_INIT, kelRuntimeErrors::ConstructorInitForBase(base));
        env.PopCallStackItem();
    }
}

bool kelFunctionCallNode::GenerateCppCode(std::string& out)
{
    out += m_strName;
    out += "(";
    bool first = true;
    for (const kelHandle<kelInterpreterNode>& argument : m_Arguments) {
        if (!first)
            out += ",";
        first = false;
        std::string text;
        if (argument.GetPtr())
            argument->GenerateCppCode(text);
        out += text;
    }
    out += ")";
    return true;
}

bool kelFunctionCallNode::Dump(std::ostream& out, const std::string& indent) const
{
    out << indent << "Node=" << GetClassName() << " " << m_strName << "(...)" << std::endl;
    return true;
}

// --- free functions ------------------------------------------------------------

kelFunctionCallNode* CreateFunctionCallNode(const std::string& name,
                                            const std::list<kelHandle<kelInterpreterNode>>& args)
{
    return new kelFunctionCallNode(name, args, nullptr);
}

kelFunctionCallNode* AsFunctionCallNode(kelInterpreterNode* node)
{
    if (!node)
        return nullptr;
    // A plain call node, the most asked, is told by its type identity alone.
    if (&typeid(*node) == &typeid(kelFunctionCallNode))
        return static_cast<kelFunctionCallNode*>(node);
    return KindOf(*node).bCall ? static_cast<kelFunctionCallNode*>(node) : nullptr;
}

int GetCallArgumentMode(const kelInterpreterNode* node)
{
    node = SkipParentheses(node);
    return node ? KindOf(*node).nMode : EXECUTE_VALUE;
}

std::list<kelInterpreterValue> EvaluateCallArguments(kelInterpreterEnvironment& env,
                                                     const std::list<kelHandle<kelInterpreterNode>>& args)
{
    std::list<Value> values;
    bool unanchored = false;
    for (const kelHandle<kelInterpreterNode>& argument : args) {
        if (unanchored && MayRunScriptCode(argument.GetPtr())) {
            AnchorCallArguments(values);
            unanchored = false;
        }
        AppendArgument(argument.GetPtr(), GetCallArgumentMode(argument.GetPtr()), values, env);
        unanchored = unanchored || values.back().IsReference();
    }
    return values;
}

void AnchorCallArguments(std::list<kelInterpreterValue>& args)
{
    for (Value& value : args)
        value.AnchorReference();
}

bool BuildArgumentMangling(const std::list<kelInterpreterValue>& args, std::string& key)
{
    key.clear();
    for (const Value& value : args) {
        key += "%";
        key += value.GetInterpreterTypeRef().GetManglingString();
    }
    if (key.empty()) {
        key = "%";
        key += PlainVoidType().GetManglingString();
    }
    return true;
}

std::string FindMethodClass(const kelInterpreterEnvironment& env, const std::string& scopeClass,
                            const std::string& searchClass, const std::string& methodName, bool nested,
                            bool virtualPass)
{
    const std::string* found = FindMethodClassIn(env, scopeClass, searchClass, methodName, nested, virtualPass, 0,
                                                 static_cast<int>(env.GetClassTable().size()));
    return found ? *found : std::string();
}
