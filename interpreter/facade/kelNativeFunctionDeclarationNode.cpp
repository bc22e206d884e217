// Native functions: the adapter that parses a wrapper's prototype and the
// declaration node through which script calls reach the wrapper.
#include "facade/kelNativeFunctionDeclarationNode.h"

#include "kelnativehlp.h"
#include "kelCallStackItem.h"
#include "kelInterpreterEnvironment.h"
#include "kelInterpreterVariable.h"
#include "runtime/kelRuntimeError.h"
#include "kelParser.h"
#include "kelTokenizer.h"
#include "tree/kelJumpStatus.h"
#include "tree/kelVariableDeclarationNode.h"

namespace {

// The most arguments a wrapper operator takes.
const int kMaxNativeArguments = 9;

// The aliases under which the call node binds the arguments, by position.
const std::string g_ArgumentAliases[kMaxNativeArguments] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};

const std::string& EmptyName()
{
    static const std::string empty;
    return empty;
}

const kelFunctionDeclarationNode::ArgumentList& NoArguments()
{
    static const kelFunctionDeclarationNode::ArgumentList none;
    return none;
}

// The language's token table is the same for every prototype, and the built-ins
// are registered anew at every run, so the table is filled and sorted once per
// thread and the tokenizer only gets each prototype's text. Parsing a prototype
// never registers a function, so no parse can reach this tokenizer while
// another one uses it.
kelTokenizer MakePrototypeTokenizer()
{
    kelTokenizer tokenizer;
    FillTokenContainer(tokenizer);
    tokenizer.SortTokenContainer();
    return tokenizer;
}

kelTokenizer& PrototypeTokenizer()
{
    thread_local kelTokenizer tokenizer = MakePrototypeTokenizer();
    return tokenizer;
}

// Takes `variable` for the argument whose alias `text` is, unless one was taken
// for it before; answers 1 when it did.
int TakeArgument(const std::string& text, const kelInterpreterVariable& variable, int count, bool* taken,
                 kelInterpreterValue** values)
{
    if (text.size() != 1)
        return 0;
    const int index = text[0] - '1';
    if (index < 0 || index >= count || taken[index])
        return 0;
    taken[index] = true;
    values[index] = variable.GetValuePtr();
    return 1;
}

// The values bound under the aliases "1" to `count`, each as the frame's FindValue
// finds it. A frame holds only variables, so one pass over them finds, for every
// alias, the first variable that answers to it by its name or its alias. False when
// an argument has no value.
bool FindArguments(const kelCallStackItem& frame, int count, kelInterpreterValue** values)
{
    if (frame.GetBaseObjects() || frame.GetArrayElementCount() != 0) {
        for (int i = 0; i < count; ++i) {
            values[i] = frame.FindValue(g_ArgumentAliases[i]);
            if (!values[i])
                return false;
        }
        return true;
    }
    // As the call node binds them, the arguments are the first variables in order,
    // each under its alias and none named like an alias: the first to answer to it.
    const kelCallStackItem::VariableList& variables = frame.GetVariables();
    kelCallStackItem::VariableList::const_iterator it = variables.begin();
    int inOrder = 0;
    for (; inOrder < count && it != variables.end(); ++inOrder, ++it) {
        const std::string& alias = it->GetAliasName();
        const std::string& name = it->GetName();
        if (alias.size() != 1 || alias[0] != '1' + inOrder || (name.size() == 1 && name[0] >= '1' && name[0] <= '9') ||
            !it->GetValuePtr())
            break;
        values[inOrder] = it->GetValuePtr();
    }
    if (inOrder == count)
        return true;
    bool taken[kMaxNativeArguments] = {};
    int missing = count;
    for (const kelInterpreterVariable& variable : frame.GetVariables()) {
        missing -= TakeArgument(variable.GetName(), variable, count, taken, values);
        missing -= TakeArgument(variable.GetAliasName(), variable, count, taken, values);
        if (missing == 0)
            break;
    }
    if (missing != 0)
        return false;
    for (int i = 0; i < count; ++i) {
        if (!values[i])
            return false;
    }
    return true;
}

// Whether calls of the function that `adapter` declares may run without a frame:
// its wrapper is marked as one that cannot see the stack, and every parameter is
// a number or a string taken by value, of a name no other one has.
bool MayRunWithoutFrame(const kelNativeFcnWrapperBaseAdapter* adapter)
{
    if (!adapter || !dynamic_cast<const kelStackFreeWrapper*>(adapter->GetWrapper()))
        return false;
    const kelNativeFcnWrapperBaseAdapter::ArgumentList& parameters = adapter->GetArgumentList();
    if (parameters.size() > static_cast<std::size_t>(kelFramelessBody::MAX_FRAMELESS_ARGUMENTS))
        return false;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const kelVariableDeclarationNode* parameter = parameters[i].GetPtr();
        if (!parameter)
            return false;
        const kelInterpreterType& type = parameter->GetType();
        const InterpreterValueType kind = type.GetType();
        if (type.IsReference() || type.GetPointerLevel() != 0 || kind < TYPE_BOOL || kind > TYPE_STRING)
            return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (parameters[j]->GetName() == parameter->GetName())
                return false;
        }
    }
    return true;
}

kelNotImplementedException NoOperator(int count)
{
    return kelNotImplementedException("no (" + std::to_string(count) + ") operator");
}

} // namespace

// --- kelNativeFcnWrapperBaseAdapter ---------------------------------------------

kelNativeFcnWrapperBaseAdapter::kelNativeFcnWrapperBaseAdapter(NativeFcnWrapperBase* wrapper) : m_pWrapper(wrapper)
{
    if (!m_pWrapper)
        return;
    // A prototype that cannot be parsed declares nothing; the adapter then owns
    // its wrapper all the same, so construction never fails once it has begun.
    try {
        ParsePrototype();
    } catch (...) {
        m_strFunctionName.clear();
        m_ReturnType = kelInterpreterType();
        m_Arguments.clear();
    }
}

kelNativeFcnWrapperBaseAdapter::~kelNativeFcnWrapperBaseAdapter()
{
    m_Arguments.clear();
    delete m_pWrapper;
}

// prototype := return-type name "(" [ parameter { "," parameter } ] ")" ";"
void kelNativeFcnWrapperBaseAdapter::ParsePrototype()
{
    // The parser deletes the parsed declaration when it goes; the parameter
    // declarations live on in the shared handles.
    kelTokenizer& tokenizer = PrototypeTokenizer();
    tokenizer.SetText(m_pWrapper->GetPrototype());
    tokenizer.InitProcessing();
    kelParser parser(&tokenizer);
    parser.m_bQuiet = true;
    if (!parser.ParseFunction())
        return;
    const kelFunctionDeclarationNode* declaration =
        dynamic_cast<const kelFunctionDeclarationNode*>(parser.GetProgramNode());
    if (!declaration)
        return;

    // A const reference cannot be changed by the function, so only the other
    // references are written back; writing a const one back could change a
    // const variable when the wrapped C++ function takes it by plain reference.
    std::vector<char> flags;
    flags.reserve(declaration->GetArgumentsList().size());
    for (const kelHandle<kelVariableDeclarationNode>& argument : declaration->GetArgumentsList())
        flags.push_back(argument.GetPtr() && argument->IsReference() && !argument->IsConst() ? 1 : 0);

    m_ReturnType = declaration->GetReturnType();
    m_Arguments = declaration->GetArgumentsList();
    m_strFunctionName = declaration->GetName();
    m_pWrapper->SetReferenceFlags(flags);
}

kelInterpreterValue kelNativeFcnWrapperBaseAdapter::operator()()
{
    if (!m_pWrapper)
        throw NoOperator(0);
    return (*m_pWrapper)();
}

kelInterpreterValue kelNativeFcnWrapperBaseAdapter::operator()(kelInterpreterValue& v1)
{
    if (!m_pWrapper)
        throw NoOperator(1);
    return (*m_pWrapper)(v1);
}

kelInterpreterValue kelNativeFcnWrapperBaseAdapter::operator()(kelInterpreterValue& v1, kelInterpreterValue& v2)
{
    if (!m_pWrapper)
        throw NoOperator(2);
    return (*m_pWrapper)(v1, v2);
}

kelInterpreterValue kelNativeFcnWrapperBaseAdapter::operator()(kelInterpreterValue& v1, kelInterpreterValue& v2,
                                                               kelInterpreterValue& v3)
{
    if (!m_pWrapper)
        throw NoOperator(3);
    return (*m_pWrapper)(v1, v2, v3);
}

kelInterpreterValue kelNativeFcnWrapperBaseAdapter::operator()(kelInterpreterValue& v1, kelInterpreterValue& v2,
                                                               kelInterpreterValue& v3, kelInterpreterValue& v4)
{
    if (!m_pWrapper)
        throw NoOperator(4);
    return (*m_pWrapper)(v1, v2, v3, v4);
}

kelInterpreterValue kelNativeFcnWrapperBaseAdapter::operator()(kelInterpreterValue& v1, kelInterpreterValue& v2,
                                                               kelInterpreterValue& v3, kelInterpreterValue& v4,
                                                               kelInterpreterValue& v5)
{
    if (!m_pWrapper)
        throw NoOperator(5);
    return (*m_pWrapper)(v1, v2, v3, v4, v5);
}

kelInterpreterValue kelNativeFcnWrapperBaseAdapter::operator()(kelInterpreterValue& v1, kelInterpreterValue& v2,
                                                               kelInterpreterValue& v3, kelInterpreterValue& v4,
                                                               kelInterpreterValue& v5, kelInterpreterValue& v6)
{
    if (!m_pWrapper)
        throw NoOperator(6);
    return (*m_pWrapper)(v1, v2, v3, v4, v5, v6);
}

kelInterpreterValue kelNativeFcnWrapperBaseAdapter::operator()(kelInterpreterValue& v1, kelInterpreterValue& v2,
                                                               kelInterpreterValue& v3, kelInterpreterValue& v4,
                                                               kelInterpreterValue& v5, kelInterpreterValue& v6,
                                                               kelInterpreterValue& v7)
{
    if (!m_pWrapper)
        throw NoOperator(7);
    return (*m_pWrapper)(v1, v2, v3, v4, v5, v6, v7);
}

kelInterpreterValue kelNativeFcnWrapperBaseAdapter::operator()(kelInterpreterValue& v1, kelInterpreterValue& v2,
                                                               kelInterpreterValue& v3, kelInterpreterValue& v4,
                                                               kelInterpreterValue& v5, kelInterpreterValue& v6,
                                                               kelInterpreterValue& v7, kelInterpreterValue& v8)
{
    if (!m_pWrapper)
        throw NoOperator(8);
    return (*m_pWrapper)(v1, v2, v3, v4, v5, v6, v7, v8);
}

kelInterpreterValue kelNativeFcnWrapperBaseAdapter::operator()(kelInterpreterValue& v1, kelInterpreterValue& v2,
                                                               kelInterpreterValue& v3, kelInterpreterValue& v4,
                                                               kelInterpreterValue& v5, kelInterpreterValue& v6,
                                                               kelInterpreterValue& v7, kelInterpreterValue& v8,
                                                               kelInterpreterValue& v9)
{
    if (!m_pWrapper)
        throw NoOperator(9);
    return (*m_pWrapper)(v1, v2, v3, v4, v5, v6, v7, v8, v9);
}

// --- kelNativeFunctionDeclarationNode ---------------------------------------------

kelNativeFunctionDeclarationNode::kelNativeFunctionDeclarationNode(kelNativeFcnWrapperBaseAdapter* adapter)
    : kelFunctionDeclarationNode(adapter ? adapter->GetFunctionName() : EmptyName(), false, false,
                                 adapter ? adapter->GetReturnType() : kelInterpreterType(),
                                 adapter ? adapter->GetArgumentList() : NoArguments()),
      m_pAdapter(adapter),
      m_bRunsWithoutFrame(MayRunWithoutFrame(adapter))
{
}

kelNativeFunctionDeclarationNode::~kelNativeFunctionDeclarationNode()
{
    delete m_pAdapter;
}

bool kelNativeFunctionDeclarationNode::GenerateCppCode(std::string&)
{
    return false;
}

bool kelNativeFunctionDeclarationNode::Dump(std::ostream& out, const std::string& indent) const
{
    out << indent << "Node=" << GetClassName() << " [native: " << GetName() << "]" << std::endl;
    return true;
}

namespace {

// Calls `call` (a wrapper, or an adapter without one) with the first `count` values.
template <class Callable>
kelInterpreterValue CallWith(Callable& call, int count, kelInterpreterValue* const* v)
{
    switch (count) {
    case 0: return call();
    case 1: return call(*v[0]);
    case 2: return call(*v[0], *v[1]);
    case 3: return call(*v[0], *v[1], *v[2]);
    case 4: return call(*v[0], *v[1], *v[2], *v[3]);
    case 5: return call(*v[0], *v[1], *v[2], *v[3], *v[4]);
    case 6: return call(*v[0], *v[1], *v[2], *v[3], *v[4], *v[5]);
    case 7: return call(*v[0], *v[1], *v[2], *v[3], *v[4], *v[5], *v[6]);
    case 8: return call(*v[0], *v[1], *v[2], *v[3], *v[4], *v[5], *v[6], *v[7]);
    default: return call(*v[0], *v[1], *v[2], *v[3], *v[4], *v[5], *v[6], *v[7], *v[8]);
    }
}

} // namespace

bool kelNativeFunctionDeclarationNode::DoExecuteFcnBlock(kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (!m_pAdapter)
        return true;
    kelNativeFcnWrapperBaseAdapter& call = *m_pAdapter;
    // Whatever the native code runs of the tree sees jumps as exceptions.
    const kelJumpStatus::Boundary boundary;
    const int count = call.GetFunctionTyp();
    if (count > kMaxNativeArguments)
        env.RaiseError(RTE_NO_NATIVE_FUNCTION, kelRuntimeErrors::NoNativeFunction());
    kelInterpreterValue* v[kMaxNativeArguments];
    if (count != 0) {
        // The call node bound argument i under the alias i, counted from 1; reference
        // parameters are bound as references to the caller's variables, so what the
        // wrapper writes back reaches them.
        const kelInterpreterEnvironment::CallStack& stack = env.GetCallStack();
        if (stack.empty() || !stack.back().GetPtr())
            return false;
        if (!FindArguments(*stack.back(), count, v))
            return false;
    }
    // The wrapper is called straight; the adapter answers for a missing one.
    if (NativeFcnWrapperBase* wrapper = call.GetWrapper())
        result = CallWith(*wrapper, count, v);
    else
        result = CallWith(call, count, v);
    return true;
}

bool kelNativeFunctionDeclarationNode::RunWithoutFrame(kelInterpreterValue* const* arguments,
                                                       kelInterpreterValue& result)
{
    // Only a marked wrapper gets here, and it implements its count.
    result = CallWith(*m_pAdapter->GetWrapper(), m_pAdapter->GetFunctionTyp(), arguments);
    return true;
}
