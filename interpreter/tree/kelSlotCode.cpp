#include "tree/kelSlotCode.h"

#include <typeinfo>
#include <utility>

#include "kelInterpreterType.h"
#include "kelInterpreterValue.h"
#include "kelParser.h"
#include "runtime/kelRuntimeError.h"
#include "tree/kelBlockNode.h"
#include "tree/kelFunctionCallNode.h"
#include "tree/kelIfNode.h"
#include "tree/kelOperatorNode.h"
#include "tree/kelVariableDeclarationNode.h"
#include "tree/kelVariableNode.h"

namespace {

enum SlotOperation
{
    OP_CONSTANT,
    OP_SLOT,
    OP_ADD,
    OP_SUB,
    OP_MULT,
    OP_DIV,
    OP_MOD,
    OP_BIN_AND,
    OP_BIN_OR,
    OP_NEGATE,
    OP_CALL,
    // The conditions, 0 or 1: only the tests of `if`, `&&`, `||` and `!` use them.
    OP_LESS,
    OP_LESS_EQUAL,
    OP_MORE,
    OP_MORE_EQUAL,
    OP_EQUAL,
    OP_NOT_EQUAL,
    OP_LOG_AND,
    OP_LOG_OR,
    OP_NOT
};

enum SlotStatementKind
{
    ST_DECLARE,
    ST_RETURN,
    ST_IF,
    ST_BLOCK,
    ST_NOTHING
};

// An index that stands for no entry, and for a failed compilation.
const std::uint32_t g_nNone = ~std::uint32_t(0);
// The trail entry of a block item; other entries are the slots declared.
const std::uint32_t g_nTrailItem = ~std::uint32_t(0);
// The most entries of a trail, the deepest nesting of statements and of
// expressions, and of functions compiled inside one another's compilation. The
// nesting stays where the tree's own execution of a call needs little native
// stack, so both reach the call-count limit at the same depth.
const std::size_t g_nMaxTrail = 48;
const int g_nMaxStatementDepth = 6;
const int g_nMaxExpressionDepth = 12;
const int g_nMaxCompileDepth = 32;

// Whether `type` is a plain int that is not const. The word it was written with
// (int or a typedef of it) is seen nowhere: types of numbers show their kind.
bool IsBareIntType(const kelInterpreterType& type)
{
    return type.GetType() == TYPE_INT && type.GetPointerLevel() == 0 && !type.IsReference() && !type.IsConst();
}

// The int that a word of 32 bits stands for.
inline std::int32_t ToInt(std::uint32_t word)
{
    return static_cast<std::int32_t>(word);
}

} // namespace

struct kelSlotCode::Expression
{
    std::uint8_t nOperation;
    // The literal, the slot or the call site.
    std::int32_t nValue;
    std::uint32_t nLeft;
    std::uint32_t nRight;
    // The operands and the call site, linked once the code is complete.
    const Expression* pLeft;
    const Expression* pRight;
    const CallSite* pCall;
};

struct kelSlotCode::Statement
{
    std::uint8_t nKind;
    bool bOwnItem;
    std::uint32_t nSlot;
    std::uint32_t nExpression;
    std::uint32_t nFirst;
    std::uint32_t nCount;
    std::uint32_t nThen;
    std::uint32_t nElse;
    const Expression* pExpression;
};

struct kelSlotCode::CallSite
{
    const kelSlotCode* pCode;
    std::string strQualifiedName;
    std::uint32_t nFirstArgument;
    std::uint32_t nArguments;
    // The argument expressions, linked once the code is complete.
    const Expression* pArguments[MAX_PARAMETERS];
};

struct kelSlotCode::Variable
{
    std::string strName;
    // Whether the name is declared where the statement being compiled runs.
    bool bVisible;
};

// One running call: its code, slots and trail, and the call it runs in.
struct kelSlotCode::Activation
{
    const kelSlotCode* pCode;
    std::int32_t* pSlots;
    std::uint32_t* pTrail;
    std::size_t nTrail;
    Activation* pCaller;
};

// The codes made by one preparation, and the environment whose tables they use.
struct kelSlotCode::Session
{
    const kelInterpreterEnvironment& env;
    std::vector<kelSlotCode*> made;
    int nDepth;
};

namespace {

// The innermost call running as slot code; null when none runs.
kelSlotCode::Activation* g_pInnermost = nullptr;

} // namespace

kelSlotCode::~kelSlotCode() = default;

// --- compilation ---------------------------------------------------------------

const kelSlotCode* kelSlotCode::Prepare(kelInterpreterFunctionDeclarationNode& function,
                                        const kelInterpreterEnvironment& env)
{
    // Codes are made again only between runs of slot code, never under one.
    if (g_pInnermost)
        return nullptr;
    Session session{env, {}, 0};
    kelSlotCode* code = CodeFor(function, session);
    // A code may call one that was still being made when it was done: when any of
    // them fails, none of them runs.
    bool failed = !code;
    for (const kelSlotCode* made : session.made)
        failed = failed || !made->m_bRuns;
    if (failed) {
        for (kelSlotCode* made : session.made)
            made->m_bRuns = false;
        return nullptr;
    }
    return code;
}

kelSlotCode* kelSlotCode::CodeFor(kelInterpreterFunctionDeclarationNode& function, Session& session)
{
    kelSlotCode* code = function.m_pSlotCode;
    if (code && code->IsCurrent(session.env))
        return code->m_bRuns || code->m_bBuilding ? code : nullptr;
    delete code;
    function.m_pSlotCode = nullptr;
    code = new kelSlotCode();
    function.m_pSlotCode = code;
    code->m_nTreeEdits = kelInterpreterNode::GetTreeEdits();
    code->m_nFunctionVersion = session.env.GetFunctionTable().GetVersion();
    code->m_nClassVersion = session.env.GetClassTableVersion();
    session.made.push_back(code);
    if (session.nDepth >= g_nMaxCompileDepth)
        return nullptr;
    ++session.nDepth;
    code->m_bBuilding = true;
    const bool built = code->Build(function, session);
    code->m_bBuilding = false;
    --session.nDepth;
    code->m_bRuns = built;
    if (!built) {
        // Nothing of a failed code is kept but the answer.
        code->m_Variables.clear();
        code->m_Expressions.clear();
        code->m_Statements.clear();
        code->m_Lists.clear();
        code->m_Calls.clear();
    }
    return built ? code : nullptr;
}

bool kelSlotCode::Build(const kelInterpreterFunctionDeclarationNode& function, Session& session)
{
    if (function.IsMethod() || !function.m_InitList.empty() || !function.m_pBody ||
        typeid(*function.m_pBody) != typeid(kelBlockNode) || !IsBareIntType(function.GetReturnTypeRef()))
        return false;
    const kelFunctionDeclarationNode::ArgumentList& parameters = function.GetArgumentsList();
    if (parameters.size() > MAX_PARAMETERS)
        return false;
    for (const kelHandle<kelVariableDeclarationNode>& parameter : parameters) {
        const kelVariableDeclarationNode* declaration = parameter.GetPtr();
        if (!declaration || !IsBareIntType(declaration->GetType()) || declaration->IsArray() ||
            declaration->m_pInitializer || declaration->m_pSizeExpression || declaration->m_pConstructorCall ||
            declaration->m_pNextDeclaration || declaration->GetName().empty())
            return false;
        for (const Variable& variable : m_Variables)
            if (variable.strName == declaration->GetName())
                return false;
        m_Variables.push_back(Variable{declaration->GetName(), true});
    }
    m_nParameters = parameters.size();
    m_pFrameName = &ScriptCallFrameName(GetQualifiedMethodName(std::string(), function.GetName()));
    m_nBody = CompileBlock(function.m_pBody, 0, session);
    if (m_nBody == g_nNone || m_nTrail > g_nMaxTrail || !AlwaysReturns(m_nBody))
        return false;
    // The vectors are complete: their entries are linked by address from here on.
    for (Expression& expression : m_Expressions) {
        expression.pLeft = expression.nLeft == g_nNone ? nullptr : &m_Expressions[expression.nLeft];
        expression.pRight = expression.nRight == g_nNone ? nullptr : &m_Expressions[expression.nRight];
        if (expression.nOperation == OP_CALL)
            expression.pCall = &m_Calls[static_cast<std::size_t>(expression.nValue)];
    }
    for (CallSite& call : m_Calls)
        for (std::uint32_t index = 0; index < call.nArguments; ++index)
            call.pArguments[index] = &m_Expressions[m_Lists[call.nFirstArgument + index]];
    for (Statement& statement : m_Statements)
        statement.pExpression = statement.nExpression == g_nNone ? nullptr : &m_Expressions[statement.nExpression];
    return true;
}

std::uint32_t kelSlotCode::CompileBlock(kelInterpreterNode* node, int depth, Session& session)
{
    const kelBlockNode& block = *static_cast<kelBlockNode*>(node);
    // A list handed out for change may change under a run.
    if (block.m_nOwnItem == kelBlockNode::OWN_ITEM_ASK || depth > g_nMaxStatementDepth)
        return g_nNone;
    const bool ownItem = block.StatementsNeedStackItem();
    const std::size_t visibleBefore = m_Variables.size();
    std::vector<std::uint32_t> children;
    for (const kelHandle<kelInterpreterNode>& statement : block.m_Statements) {
        const std::uint32_t child = CompileStatement(statement.GetPtr(), true, depth + 1, session);
        if (child == g_nNone)
            return g_nNone;
        children.push_back(child);
    }
    // The block's variables end with it.
    for (std::size_t index = visibleBefore; index < m_Variables.size(); ++index)
        m_Variables[index].bVisible = false;
    if (ownItem)
        ++m_nTrail;
    Statement statement{ST_BLOCK, ownItem, 0, g_nNone, static_cast<std::uint32_t>(m_Lists.size()),
                        static_cast<std::uint32_t>(children.size()), g_nNone, g_nNone, nullptr};
    m_Lists.insert(m_Lists.end(), children.begin(), children.end());
    m_Statements.push_back(statement);
    return static_cast<std::uint32_t>(m_Statements.size() - 1);
}

std::uint32_t kelSlotCode::CompileStatement(kelInterpreterNode* node, bool inBlock, int depth, Session& session)
{
    if (!node || depth > g_nMaxStatementDepth)
        return g_nNone;
    const std::type_info& type = typeid(*node);
    if (type == typeid(kelBlockNode))
        return CompileBlock(node, depth, session);
    if (type == typeid(kelVariableDeclarationNode))
        return inBlock ? CompileDeclaration(node, session) : g_nNone;
    if (type == typeid(kelEmptyNode) || type == typeid(kelCommentNode)) {
        m_Statements.push_back(Statement{ST_NOTHING, false, 0, g_nNone, 0, 0, g_nNone, g_nNone, nullptr});
        return static_cast<std::uint32_t>(m_Statements.size() - 1);
    }
    if (type == typeid(kelReturnNode)) {
        const kelReturnNode& returned = *static_cast<kelReturnNode*>(node);
        const std::uint32_t expression = CompileInt(returned.m_pExpression, 0, session);
        if (expression == g_nNone)
            return g_nNone;
        m_Statements.push_back(Statement{ST_RETURN, false, 0, expression, 0, 0, g_nNone, g_nNone, nullptr});
        return static_cast<std::uint32_t>(m_Statements.size() - 1);
    }
    if (type == typeid(kelIfNode)) {
        const kelIfNode& test = *static_cast<kelIfNode*>(node);
        const std::uint32_t condition = CompileCondition(test.m_pCondition, 0, session);
        if (condition == g_nNone)
            return g_nNone;
        const std::uint32_t thenBranch = CompileStatement(test.m_pThenBranch, false, depth + 1, session);
        if (thenBranch == g_nNone)
            return g_nNone;
        std::uint32_t elseBranch = g_nNone;
        if (test.m_pElseBranch) {
            elseBranch = CompileStatement(test.m_pElseBranch, false, depth + 1, session);
            if (elseBranch == g_nNone)
                return g_nNone;
        }
        m_Statements.push_back(Statement{ST_IF, false, 0, condition, 0, 0, thenBranch, elseBranch, nullptr});
        return static_cast<std::uint32_t>(m_Statements.size() - 1);
    }
    return g_nNone;
}

std::uint32_t kelSlotCode::CompileDeclaration(kelInterpreterNode* node, Session& session)
{
    const kelVariableDeclarationNode& declaration = *static_cast<kelVariableDeclarationNode*>(node);
    if (!IsBareIntType(declaration.GetType()) || declaration.IsArray() || declaration.m_pSizeExpression ||
        declaration.m_pConstructorCall || declaration.m_pNextDeclaration ||
        declaration.GetClassScope() != SCOPE_NONE || !declaration.m_TemplateArgs.empty() ||
        declaration.GetName().empty() || m_Variables.size() >= MAX_SLOTS)
        return g_nNone;
    // Every name of the function is its own, so that a lookup of it finds the one
    // variable it stands for or, where that is not declared, none of the function's.
    for (const Variable& variable : m_Variables)
        if (variable.strName == declaration.GetName())
            return g_nNone;
    // The initializer runs before the variable exists.
    std::uint32_t initializer = g_nNone;
    if (declaration.m_pInitializer) {
        initializer = CompileInt(declaration.m_pInitializer, 0, session);
        if (initializer == g_nNone)
            return g_nNone;
    }
    m_Variables.push_back(Variable{declaration.GetName(), true});
    ++m_nTrail;
    m_Statements.push_back(Statement{ST_DECLARE, false, static_cast<std::uint32_t>(m_Variables.size() - 1),
                                     initializer, 0, 0, g_nNone, g_nNone, nullptr});
    return static_cast<std::uint32_t>(m_Statements.size() - 1);
}

std::uint32_t kelSlotCode::AddExpression(int op, std::int32_t value, std::uint32_t left, std::uint32_t right)
{
    m_Expressions.push_back(Expression{static_cast<std::uint8_t>(op), value, left, right, nullptr, nullptr, nullptr});
    return static_cast<std::uint32_t>(m_Expressions.size() - 1);
}

std::uint32_t kelSlotCode::CompileInt(kelInterpreterNode* node, int depth, Session& session)
{
    if (!node || depth > g_nMaxExpressionDepth)
        return g_nNone;
    const std::type_info& type = typeid(*node);
    if (type == typeid(kelConstantNode)) {
        const kelInterpreterValue& value = static_cast<kelConstantNode*>(node)->GetValue();
        if (!value.IsPlainInt() || !IsBareIntType(value.GetInterpreterTypeRef()))
            return g_nNone;
        return AddExpression(OP_CONSTANT, value.GetInt(), g_nNone, g_nNone);
    }
    if (type == typeid(kelVariableNode)) {
        const std::string& name = static_cast<kelVariableNode*>(node)->GetName();
        for (std::size_t index = 0; index < m_Variables.size(); ++index) {
            if (m_Variables[index].strName == name)
                return m_Variables[index].bVisible
                           ? AddExpression(OP_SLOT, static_cast<std::int32_t>(index), g_nNone, g_nNone)
                           : g_nNone;
        }
        return g_nNone;
    }
    if (type == typeid(kelParenthisNode))
        return CompileInt(static_cast<kelParenthisNode*>(node)->GetInnerNode(), depth + 1, session);
    if (type == typeid(kelFunctionCallNode))
        return CompileCall(node, depth, session);
    int op;
    if (type == typeid(kelAddOperatorNode))
        op = OP_ADD;
    else if (type == typeid(kelSubOperatorNode))
        op = OP_SUB;
    else if (type == typeid(kelMultOperatorNode))
        op = OP_MULT;
    else if (type == typeid(kelDivOperatorNode))
        op = OP_DIV;
    else if (type == typeid(kelModOperatorNode))
        op = OP_MOD;
    else if (type == typeid(kelBinAndOperatorNode))
        op = OP_BIN_AND;
    else if (type == typeid(kelBinOrOperatorNode))
        op = OP_BIN_OR;
    else if (type == typeid(kelMinusOperatorNode))
        op = OP_NEGATE;
    else
        return g_nNone;
    const kelForkNode& fork = *static_cast<kelForkNode*>(node);
    if (op == OP_NEGATE) {
        // The operand of a prefix operator is its right child.
        const std::uint32_t operand = CompileInt(fork.GetRightNode(), depth + 1, session);
        return operand == g_nNone ? g_nNone : AddExpression(op, 0, g_nNone, operand);
    }
    const std::uint32_t left = CompileInt(fork.GetLeftNode(), depth + 1, session);
    if (left == g_nNone)
        return g_nNone;
    const std::uint32_t right = CompileInt(fork.GetRightNode(), depth + 1, session);
    return right == g_nNone ? g_nNone : AddExpression(op, 0, left, right);
}

std::uint32_t kelSlotCode::CompileCondition(kelInterpreterNode* node, int depth, Session& session)
{
    if (!node || depth > g_nMaxExpressionDepth)
        return g_nNone;
    const std::type_info& type = typeid(*node);
    int op;
    if (type == typeid(kelLessOperatorNode))
        op = static_cast<kelLessOperatorNode*>(node)->IsOrEqual() ? OP_LESS_EQUAL : OP_LESS;
    else if (type == typeid(kelMoreOperatorNode))
        op = static_cast<kelMoreOperatorNode*>(node)->IsOrEqual() ? OP_MORE_EQUAL : OP_MORE;
    else if (type == typeid(kelEqualOperatorNode))
        op = OP_EQUAL;
    else if (type == typeid(kelNotEqualOperatorNode))
        op = OP_NOT_EQUAL;
    else if (type == typeid(kelLogAndOperatorNode))
        op = OP_LOG_AND;
    else if (type == typeid(kelLogOrOperatorNode))
        op = OP_LOG_OR;
    else if (type == typeid(kelNotOperatorNode))
        op = OP_NOT;
    else if (type == typeid(kelParenthisNode))
        return CompileCondition(static_cast<kelParenthisNode*>(node)->GetInnerNode(), depth + 1, session);
    else
        return CompileInt(node, depth, session);
    const kelForkNode& fork = *static_cast<kelForkNode*>(node);
    if (op == OP_NOT) {
        const std::uint32_t operand = CompileCondition(fork.GetRightNode(), depth + 1, session);
        return operand == g_nNone ? g_nNone : AddExpression(op, 0, g_nNone, operand);
    }
    const bool logical = op == OP_LOG_AND || op == OP_LOG_OR;
    const std::uint32_t left = logical ? CompileCondition(fork.GetLeftNode(), depth + 1, session)
                                       : CompileInt(fork.GetLeftNode(), depth + 1, session);
    if (left == g_nNone)
        return g_nNone;
    const std::uint32_t right = logical ? CompileCondition(fork.GetRightNode(), depth + 1, session)
                                        : CompileInt(fork.GetRightNode(), depth + 1, session);
    return right == g_nNone ? g_nNone : AddExpression(op, 0, left, right);
}

std::uint32_t kelSlotCode::CompileCall(kelInterpreterNode* node, int depth, Session& session)
{
    const kelFunctionCallNode& call = *static_cast<kelFunctionCallNode*>(node);
    if (call.GetFunctionExpression())
        return g_nNone;
    // Outside objects, as in the frame of a plain function, the call takes the one
    // definition of its name, if there is exactly one.
    std::string qualifiedName = GetQualifiedMethodName(std::string(), call.GetName());
    const kelFunctionTable::Range range = session.env.GetFunctionTable().EqualRange(qualifiedName);
    if (range.second - range.first != 1 || range.first->IsOwner())
        return g_nNone;
    kelFunctionDeclarationNode* found = range.first->GetPtr();
    if (!found || typeid(*found) != typeid(kelInterpreterFunctionDeclarationNode) ||
        found->GetArgumentsList().size() != call.GetArguments().size())
        return g_nNone;
    std::vector<std::uint32_t> arguments;
    for (const kelHandle<kelInterpreterNode>& argument : call.GetArguments()) {
        const std::uint32_t compiled = CompileInt(argument.GetPtr(), depth + 1, session);
        if (compiled == g_nNone)
            return g_nNone;
        arguments.push_back(compiled);
    }
    const kelSlotCode* callee = CodeFor(*static_cast<kelInterpreterFunctionDeclarationNode*>(found), session);
    if (!callee)
        return g_nNone;
    m_Calls.push_back(CallSite{callee, std::move(qualifiedName), static_cast<std::uint32_t>(m_Lists.size()),
                               static_cast<std::uint32_t>(arguments.size()), {}});
    m_Lists.insert(m_Lists.end(), arguments.begin(), arguments.end());
    return AddExpression(OP_CALL, static_cast<std::int32_t>(m_Calls.size() - 1), g_nNone, g_nNone);
}

bool kelSlotCode::AlwaysReturns(std::uint32_t index) const
{
    const Statement& statement = m_Statements[index];
    switch (statement.nKind) {
    case ST_RETURN:
        return true;
    case ST_IF:
        return statement.nElse != g_nNone && AlwaysReturns(statement.nThen) && AlwaysReturns(statement.nElse);
    case ST_BLOCK:
        for (std::uint32_t child = 0; child < statement.nCount; ++child)
            if (AlwaysReturns(m_Lists[statement.nFirst + child]))
                return true;
        return false;
    default:
        return false;
    }
}

// --- execution -----------------------------------------------------------------

namespace {

// Makes an activation the innermost one for as long as it lives.
class InnermostScope
{
public:
    explicit InnermostScope(kelSlotCode::Activation* activation) : m_pCaller(g_pInnermost)
    {
        g_pInnermost = activation;
    }
    ~InnermostScope() { g_pInnermost = m_pCaller; }
    InnermostScope(const InnermostScope&) = delete;
    InnermostScope& operator=(const InnermostScope&) = delete;

private:
    kelSlotCode::Activation* m_pCaller;
};

// Counts one running call for as long as it lives.
class CallScope
{
public:
    CallScope() { EnterScriptCall(); }
    ~CallScope() { LeaveScriptCall(); }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
};

} // namespace

std::int32_t kelSlotCode::Run(const std::int32_t* arguments, kelInterpreterEnvironment& env) const
{
    std::int32_t slots[MAX_SLOTS];
    std::uint32_t trail[g_nMaxTrail];
    for (std::size_t index = 0; index < m_nParameters; ++index)
        slots[index] = arguments[index];
    Activation activation{this, slots, trail, 0, g_pInnermost};
    const InnermostScope innermost(&activation);
    std::int32_t returned = 0;
    Execute(m_nBody, activation, env, returned);
    return returned;
}

bool kelSlotCode::Execute(std::uint32_t index, Activation& activation, kelInterpreterEnvironment& env,
                          std::int32_t& returned) const
{
    const Statement& statement = m_Statements[index];
    switch (statement.nKind) {
    case ST_DECLARE: {
        // The variable exists once its initializer has run.
        const std::int32_t value = statement.pExpression ? Evaluate(*statement.pExpression, activation, env) : 0;
        activation.pSlots[statement.nSlot] = value;
        activation.pTrail[activation.nTrail++] = statement.nSlot;
        return false;
    }
    case ST_RETURN:
        returned = Evaluate(*statement.pExpression, activation, env);
        return true;
    case ST_IF:
        if (Evaluate(*statement.pExpression, activation, env) != 0)
            return Execute(statement.nThen, activation, env, returned);
        return statement.nElse != g_nNone && Execute(statement.nElse, activation, env, returned);
    case ST_BLOCK: {
        const std::size_t mark = activation.nTrail;
        if (statement.bOwnItem)
            activation.pTrail[activation.nTrail++] = g_nTrailItem;
        bool done = false;
        const std::uint32_t* child = &m_Lists[statement.nFirst];
        for (const std::uint32_t* end = child + statement.nCount; child != end && !done; ++child)
            done = Execute(*child, activation, env, returned);
        activation.nTrail = mark;
        return done;
    }
    default:
        return false;
    }
}

namespace {

// The value of an operand that is a slot or a literal, read without a call.
#define TARVO_SLOT_OPERAND(operand)                                                                                  \
    ((operand)->nOperation == OP_SLOT       ? activation.pSlots[(operand)->nValue]                                  \
     : (operand)->nOperation == OP_CONSTANT ? (operand)->nValue                                                     \
                                            : Evaluate(*(operand), activation, env))

} // namespace

std::int32_t kelSlotCode::Evaluate(const Expression& expression, Activation& activation,
                                   kelInterpreterEnvironment& env)
{
    const Expression* const left = expression.pLeft;
    const Expression* const right = expression.pRight;
    switch (expression.nOperation) {
    case OP_CONSTANT:
        return expression.nValue;
    case OP_SLOT:
        return activation.pSlots[expression.nValue];
    case OP_CALL:
        return CallFrom(*expression.pCall, activation, env);
    case OP_NEGATE:
        return ToInt(0u - static_cast<std::uint32_t>(TARVO_SLOT_OPERAND(right)));
    case OP_NOT:
        return TARVO_SLOT_OPERAND(right) == 0;
    case OP_LOG_AND:
        return TARVO_SLOT_OPERAND(left) != 0 && TARVO_SLOT_OPERAND(right) != 0;
    case OP_LOG_OR:
        return TARVO_SLOT_OPERAND(left) != 0 || TARVO_SLOT_OPERAND(right) != 0;
    case OP_ADD: {
        const std::uint32_t x = static_cast<std::uint32_t>(TARVO_SLOT_OPERAND(left));
        return ToInt(x + static_cast<std::uint32_t>(TARVO_SLOT_OPERAND(right)));
    }
    case OP_SUB: {
        const std::uint32_t x = static_cast<std::uint32_t>(TARVO_SLOT_OPERAND(left));
        return ToInt(x - static_cast<std::uint32_t>(TARVO_SLOT_OPERAND(right)));
    }
    case OP_MULT: {
        const std::uint32_t x = static_cast<std::uint32_t>(TARVO_SLOT_OPERAND(left));
        return ToInt(x * static_cast<std::uint32_t>(TARVO_SLOT_OPERAND(right)));
    }
    case OP_BIN_AND: {
        const std::uint32_t x = static_cast<std::uint32_t>(TARVO_SLOT_OPERAND(left));
        return ToInt(x & static_cast<std::uint32_t>(TARVO_SLOT_OPERAND(right)));
    }
    case OP_BIN_OR: {
        const std::uint32_t x = static_cast<std::uint32_t>(TARVO_SLOT_OPERAND(left));
        return ToInt(x | static_cast<std::uint32_t>(TARVO_SLOT_OPERAND(right)));
    }
    case OP_DIV: {
        const std::int32_t a = TARVO_SLOT_OPERAND(left);
        const std::int32_t b = TARVO_SLOT_OPERAND(right);
        if (b == 0)
            RaiseDivisionByZero(env);
        // The most negative int divided by -1 wraps to itself instead of trapping.
        return b == -1 ? ToInt(0u - static_cast<std::uint32_t>(a)) : a / b;
    }
    case OP_MOD: {
        const std::int32_t a = TARVO_SLOT_OPERAND(left);
        const std::int32_t b = TARVO_SLOT_OPERAND(right);
        if (b == 0)
            RaiseDivisionByZero(env);
        return b == -1 ? 0 : a % b;
    }
    default:
        break;
    }
    // The comparisons evaluate their right operand first.
    const std::int32_t b = TARVO_SLOT_OPERAND(right);
    const std::int32_t a = TARVO_SLOT_OPERAND(left);
    switch (expression.nOperation) {
    case OP_LESS:
        return a < b;
    case OP_LESS_EQUAL:
        return a <= b;
    case OP_MORE:
        return a > b;
    case OP_MORE_EQUAL:
        return a >= b;
    case OP_EQUAL:
        return a == b;
    default:
        return a != b;
    }
}

#undef TARVO_SLOT_OPERAND

std::int32_t kelSlotCode::CallFrom(const CallSite& call, Activation& activation, kelInterpreterEnvironment& env)
{
    // The arguments in order, then the depth check, as a call of the tree makes them.
    std::int32_t arguments[MAX_PARAMETERS];
    for (std::uint32_t index = 0; index < call.nArguments; ++index)
        arguments[index] = Evaluate(*call.pArguments[index], activation, env);
    if (!MayNestScriptCall())
        RaiseCallDepthExceeded(call.strQualifiedName, env);
    const CallScope counted;
    return call.pCode->Run(arguments, env);
}

// --- errors --------------------------------------------------------------------

void kelSlotCode::RaiseDivisionByZero(kelInterpreterEnvironment& env)
{
    BuildFrames(env);
    env.RaiseError(RTE_DIVISION_BY_ZERO, kelRuntimeErrors::DivisionByZero());
}

void kelSlotCode::RaiseCallDepthExceeded(const std::string& qualifiedName, kelInterpreterEnvironment& env)
{
    BuildFrames(env);
    env.RaiseError(RTE_CALL_DEPTH_EXCEEDED, kelRuntimeErrors::CallDepthExceeded(qualifiedName));
}

void kelSlotCode::BuildFrames(kelInterpreterEnvironment& env)
{
    // The runs from the outermost on, each with its frame, its parameters bound in
    // order, then its block items and variables in the order they were made.
    std::vector<const Activation*> runs;
    for (const Activation* activation = g_pInnermost; activation; activation = activation->pCaller)
        runs.push_back(activation);
    for (std::vector<const Activation*>::const_reverse_iterator it = runs.rbegin(); it != runs.rend(); ++it) {
        const Activation& activation = **it;
        const kelSlotCode& code = *activation.pCode;
        env.PushCallStackItemWithLastingName(*code.m_pFrameName, true);
        for (std::size_t index = 0; index < code.m_nParameters; ++index)
            env.AddNewFrameCopy(code.m_Variables[index].strName, kelInterpreterValue(activation.pSlots[index]),
                                ParameterAlias(static_cast<int>(index) + 1));
        for (std::size_t entry = 0; entry < activation.nTrail; ++entry) {
            const std::uint32_t slot = activation.pTrail[entry];
            if (slot == g_nTrailItem)
                env.PushCallStackItemWithLastingName(BlockItemLastingName(), false);
            else
                env.AddNewFrameCopy(code.m_Variables[slot].strName, kelInterpreterValue(activation.pSlots[slot]),
                                    std::string());
        }
    }
}
