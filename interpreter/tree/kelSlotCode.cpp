#include "tree/kelSlotCode.h"

#include <list>
#include <typeinfo>
#include <utility>

#include "kelInterpreterType.h"
#include "kelInterpreterValue.h"
#include "runtime/kelNameSeparators.h"
#include "runtime/kelRuntimeError.h"
#include "tree/kelAccessOperatorNode.h"
#include "tree/kelControlNodes.h"
#include "tree/kelFunctionCallNode.h"
#include "tree/kelJumpNodes.h"
#include "tree/kelLeafNodes.h"
#include "tree/kelOperatorNodes.h"
#include "tree/kelStatementNodes.h"
#include "tree/kelTreeState.h"
#include "tree/kelVariableDeclarationNode.h"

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
    // A loop's variable found when it starts, and an element of an int array.
    OP_VALUE,
    OP_ELEMENT,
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
    ST_NOTHING,
    // The statements of loops: an int assigned to a variable or an element, a
    // variable stepped, the loops, and a statement run as the tree's node.
    ST_ASSIGN_VALUE,
    ST_ASSIGN_ELEMENT,
    ST_STEP_VALUE,
    ST_FOR,
    ST_WHILE,
    ST_TREE,
    // A local of a loop's block, declared in the block's item.
    ST_DECLARE_VALUE,
    // An int assigned to a function's variable, and a step of one.
    ST_ASSIGN_SLOT,
    ST_STEP_SLOT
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

// Whether `type` is a plain int or double that is not const.
bool IsPlainNumberType(const kelInterpreterType& type)
{
    return IsBareIntType(type) || (type.GetType() == TYPE_DOUBLE && type.GetPointerLevel() == 0 &&
                                   !type.IsReference() && !type.IsConst());
}

// The truth, 0 or 1, of the comparison `op` of two numbers of one kind.
template <class Number>
inline std::int32_t Compared(int op, Number a, Number b)
{
    switch (op) {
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

// The int that a word of 32 bits stands for.
inline std::int32_t ToInt(std::uint32_t word)
{
    return static_cast<std::int32_t>(word);
}

// `value` stepped by `step`, wrapping as the steps of the tree do.
inline std::int32_t Stepped(std::int32_t value, std::int32_t step)
{
    return ToInt(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(step));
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
    // The element access an element reading is made for.
    kelArrayElementNode* pElement;
    // Whether the value is a double (an int otherwise), and a double literal; for a
    // comparison, whether it compares doubles.
    bool bDouble;
    double dValue;
};

// One statement. Its fields serve the kinds as follows: a declaration, assignment
// or step names its variable's slot (nSlot) and the value (nExpression); a block
// lists its statements (nFirst, nCount into m_Lists) and tells whether it has an
// item; `if` has its test (nExpression) and branches (nThen, nElse); `for` its init
// (nFirst), test, body (nThen) and step (nElse); `while` its test and body; a
// loop's local names its variable (nFirst into m_Variables).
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
    // A loop's statements: the node that runs where the code cannot, the element
    // assigned and its index, and the step of a variable.
    kelInterpreterNode* pNode;
    kelArrayElementNode* pElement;
    std::uint32_t nIndex;
    const Expression* pIndex;
    std::int32_t nStep;
    // Whether the variable assigned holds a double.
    bool bDouble;
};

struct kelSlotCode::CallSite
{
    const kelSlotCode* pCode;
    std::string strQualifiedName;
    std::uint32_t nFirstArgument;
    std::uint32_t nArguments;
    // The argument expressions, linked once the code is complete.
    const Expression* pArguments[MAX_PARAMETERS];
    // A call of a native function whose body needs no frame, in a loop: the function,
    // its body, the call's node, which runs the call where that body cannot, and the
    // argument values handed to it, one per argument, kept between calls.
    const kelFunctionDeclarationNode* pNative;
    kelFramelessBody* pFrameless;
    kelInterpreterNode* pNode;
    std::list<kelInterpreterValue> nativeArguments;
};

struct kelSlotCode::Variable
{
    std::string strName;
    // Whether the name is declared where the statement being compiled runs.
    bool bVisible;
    // A loop's local: where its value is kept among the loop's variables, and the
    // type it is declared with.
    std::uint32_t nValue;
    kelInterpreterType type;
};

// One running call: its code, slots and trail, and the call it runs in.
struct kelSlotCode::Activation
{
    const kelSlotCode* pCode;
    std::int32_t* pSlots;
    std::uint32_t* pTrail;
    std::size_t nTrail;
    Activation* pCaller;
    // A loop's variables, where they are stored.
    kelInterpreterValue** pValues;
};

// The codes made by one preparation, and the environment whose tables they use.
struct kelSlotCode::Session
{
    const kelInterpreterEnvironment& env;
    std::vector<kelSlotCode*> made;
    int nDepth;
};

namespace {

// The innermost call running as slot code, kept in the tree's state; null when none runs.
kelSlotCode::Activation* Innermost()
{
    return static_cast<kelSlotCode::Activation*>(kelTreeState::s_pInnermostSlotCall);
}

} // namespace

kelSlotCode::~kelSlotCode() = default;

// --- compilation ---------------------------------------------------------------

namespace {

// A statement of `kind` with nothing else set.
kelSlotCode::Statement NewStatement(int kind)
{
    kelSlotCode::Statement statement{};
    statement.nKind = static_cast<std::uint8_t>(kind);
    statement.nExpression = g_nNone;
    statement.nThen = g_nNone;
    statement.nElse = g_nNone;
    statement.nIndex = g_nNone;
    return statement;
}

} // namespace

void kelSlotCode::SetMadeFor(const kelInterpreterEnvironment& env)
{
    m_nTreeEdits = kelInterpreterNode::GetTreeEdits();
    m_nFunctionVersion = env.GetFunctionTable().GetVersion();
    m_nClassVersion = env.GetClassTableVersion();
}

const kelSlotCode* kelSlotCode::Prepare(kelInterpreterFunctionDeclarationNode& function,
                                        const kelInterpreterEnvironment& env)
{
    // Codes are made again only between runs of slot code, never under one.
    if (Innermost())
        return nullptr;
    Session session{env, {}, 0};
    kelSlotCode* code = CodeFor(function, session);
    return SettleSession(session) && code ? code : nullptr;
}

bool kelSlotCode::SettleSession(Session& session)
{
    // A code may call one that was still being made when it was done: when any of
    // them fails, none of them runs.
    bool runs = true;
    for (const kelSlotCode* made : session.made)
        runs = runs && made->m_bRuns;
    if (!runs)
        for (kelSlotCode* made : session.made)
            made->m_bRuns = false;
    return runs;
}

const kelSlotCode* kelSlotCode::PrepareLoop(kelInterpreterNode& loop, kelSlotCode*& kept,
                                            kelInterpreterEnvironment& env)
{
    if (Innermost())
        return nullptr;
    delete kept;
    kept = new kelSlotCode();
    kelSlotCode& code = *kept;
    code.SetMadeFor(env);
    code.m_bLoop = true;
    Session session{env, {}, 0};
    code.m_pCompiling = &env;
    code.m_nBody = code.CompileLoop(&loop, 0, session);
    code.m_pCompiling = nullptr;
    // The functions it calls run as slot code, every one of them.
    code.m_bRuns = SettleSession(session) && code.m_nBody != g_nNone && code.m_Names.size() <= MAX_SLOTS &&
                   !code.m_bUnbound;
    if (code.m_bRuns) {
        code.Link();
        const Statement& statement = code.m_Statements[code.m_nBody];
        code.m_bEndsWithBool = code.m_Expressions[statement.nExpression].nOperation >= OP_LESS;
    }
    return code.m_bRuns ? &code : nullptr;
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
    code->SetMadeFor(session.env);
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
        if (!declaration || !IsBareIntType(declaration->GetType()) || !IsPlainDeclarator(*declaration) ||
            declaration->m_pInitializer || DeclaresName(declaration->GetName()))
            return false;
        m_Variables.push_back(Variable{declaration->GetName(), true, g_nNone, declaration->GetType()});
    }
    m_nParameters = parameters.size();
    m_pFrameName = &ScriptCallFrameName(GetQualifiedMethodName(std::string(), function.GetName()));
    m_nBody = CompileBlock(function.m_pBody, 0, session);
    if (m_nBody == g_nNone || m_nTrail > g_nMaxTrail || !AlwaysReturns(m_nBody))
        return false;
    Link();
    return true;
}

void kelSlotCode::Link()
{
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
    for (Statement& statement : m_Statements) {
        statement.pExpression = statement.nExpression == g_nNone ? nullptr : &m_Expressions[statement.nExpression];
        statement.pIndex = statement.nIndex == g_nNone ? nullptr : &m_Expressions[statement.nIndex];
    }
}

bool kelSlotCode::IsPlainDeclarator(const kelVariableDeclarationNode& declaration)
{
    // One declarator of a plain variable: no array, no constructor, no further
    // declarators, no member, no template, a name.
    return !declaration.IsArray() && !declaration.m_pSizeExpression && !declaration.m_pConstructorCall &&
           !declaration.m_pNextDeclaration && declaration.GetClassScope() == SCOPE_NONE &&
           declaration.m_TemplateArgs.empty() && !declaration.GetName().empty();
}

bool kelSlotCode::DeclaresName(const std::string& name) const
{
    for (const Variable& variable : m_Variables)
        if (variable.strName == name)
            return true;
    return false;
}

std::uint32_t kelSlotCode::VisibleSlot(const std::string& name) const
{
    // Every name is declared once: where it is not visible no variable of the
    // function is found by it.
    for (std::size_t index = 0; index < m_Variables.size(); ++index)
        if (m_Variables[index].strName == name)
            return m_Variables[index].bVisible ? static_cast<std::uint32_t>(index) : g_nNone;
    return g_nNone;
}

std::uint32_t kelSlotCode::AddStatement(const Statement& statement)
{
    m_Statements.push_back(statement);
    return static_cast<std::uint32_t>(m_Statements.size() - 1);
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
    Statement statement = NewStatement(ST_BLOCK);
    statement.bOwnItem = ownItem;
    statement.nFirst = static_cast<std::uint32_t>(m_Lists.size());
    statement.nCount = static_cast<std::uint32_t>(children.size());
    m_Lists.insert(m_Lists.end(), children.begin(), children.end());
    return AddStatement(statement);
}

std::uint32_t kelSlotCode::CompileStatement(kelInterpreterNode* node, bool inBlock, int depth, Session& session)
{
    if (!node || depth > g_nMaxStatementDepth)
        return g_nNone;
    const std::type_info& type = typeid(*node);
    if (type == typeid(kelBlockNode))
        return CompileBlock(node, depth, session);
    if (type == typeid(kelEmptyNode) || type == typeid(kelCommentNode))
        return AddStatement(NewStatement(ST_NOTHING));
    if (type == typeid(kelIfNode)) {
        const kelIfNode& test = *static_cast<kelIfNode*>(node);
        Statement statement = NewStatement(ST_IF);
        statement.nExpression = CompileCondition(test.m_pCondition, 0, session);
        if (statement.nExpression == g_nNone)
            return g_nNone;
        statement.nThen = CompileStatement(test.m_pThenBranch, false, depth + 1, session);
        if (statement.nThen == g_nNone)
            return g_nNone;
        if (test.m_pElseBranch) {
            statement.nElse = CompileStatement(test.m_pElseBranch, false, depth + 1, session);
            if (statement.nElse == g_nNone)
                return g_nNone;
        }
        return AddStatement(statement);
    }
    if (m_bLoop) {
        if (type == typeid(kelForNode) || type == typeid(kelWhileNode))
            return CompileLoop(node, depth, session);
        if (type == typeid(kelVariableDeclarationNode))
            return inBlock ? CompileLoopDeclaration(node, session) : g_nNone;
        return CompileEffect(node, session);
    }
    if (type == typeid(kelVariableDeclarationNode))
        return inBlock ? CompileDeclaration(node, session) : g_nNone;
    if (type == typeid(kelForNode) || type == typeid(kelWhileNode))
        return CompileLoop(node, depth, session);
    if (type == typeid(kelAssignOperatorNode) || type == typeid(kelIncOperatorNode) ||
        type == typeid(kelDecOperatorNode))
        return CompileEffect(node, session);
    if (type == typeid(kelReturnNode)) {
        Statement statement = NewStatement(ST_RETURN);
        statement.nExpression = CompileInt(static_cast<kelReturnNode*>(node)->m_pExpression, 0, session);
        return statement.nExpression == g_nNone ? g_nNone : AddStatement(statement);
    }
    return g_nNone;
}

std::uint32_t kelSlotCode::CompileLoop(kelInterpreterNode* node, int depth, Session& session)
{
    if (!node || depth > g_nMaxStatementDepth)
        return g_nNone;
    const std::type_info& type = typeid(*node);
    if (type == typeid(kelWhileNode)) {
        const kelWhileNode& loop = *static_cast<kelWhileNode*>(node);
        Statement statement = NewStatement(ST_WHILE);
        statement.nExpression = CompileCondition(loop.m_pCondition, 0, session);
        if (statement.nExpression == g_nNone)
            return g_nNone;
        statement.nThen = CompileStatement(loop.m_pBody, false, depth + 1, session);
        return statement.nThen == g_nNone ? g_nNone : AddStatement(statement);
    }
    if (type != typeid(kelForNode))
        return g_nNone;
    const kelForNode& loop = *static_cast<kelForNode*>(node);
    Statement statement = NewStatement(ST_FOR);
    statement.nFirst = CompileStatement(loop.m_pInit, false, depth + 1, session);
    if (statement.nFirst == g_nNone)
        return g_nNone;
    statement.nExpression = CompileCondition(loop.m_pCondition, 0, session);
    if (statement.nExpression == g_nNone)
        return g_nNone;
    statement.nThen = CompileStatement(loop.m_pBody, false, depth + 1, session);
    if (statement.nThen == g_nNone)
        return g_nNone;
    statement.nElse = CompileStatement(loop.m_pStep, false, depth + 1, session);
    return statement.nElse == g_nNone ? g_nNone : AddStatement(statement);
}

std::uint32_t kelSlotCode::CompileEffect(kelInterpreterNode* node, Session& session)
{
    // An assignment or a step: of a function's variable where it is declared, or of
    // a loop's variable or an element of an int array.
    const std::type_info& type = typeid(*node);
    const bool assignment = type == typeid(kelAssignOperatorNode);
    if (!assignment && type != typeid(kelIncOperatorNode) && type != typeid(kelDecOperatorNode))
        return g_nNone;
    const kelForkNode& fork = *static_cast<kelForkNode*>(node);
    // A prefix step has its operand on the right, a postfix one on the left.
    kelInterpreterNode* target = assignment || !fork.GetRightNode() ? fork.GetLeftNode() : fork.GetRightNode();
    if (!target || (assignment && !fork.GetRightNode()))
        return g_nNone;
    // The right side first, as the assignment evaluates it.
    const std::uint32_t value = assignment ? CompileInt(fork.GetRightNode(), 0, session) : g_nNone;
    if (assignment && value == g_nNone)
        return g_nNone;
    Statement statement = NewStatement(assignment ? ST_ASSIGN_VALUE : ST_STEP_VALUE);
    statement.nExpression = value;
    statement.nStep = type == typeid(kelIncOperatorNode) ? 1 : -1;
    statement.pNode = node;
    if (typeid(*target) == typeid(kelVariableNode)) {
        if (!m_bLoop) {
            statement.nKind = assignment ? ST_ASSIGN_SLOT : ST_STEP_SLOT;
            statement.nSlot = VisibleSlot(static_cast<kelVariableNode*>(target)->GetName());
            return statement.nSlot == g_nNone ? g_nNone : AddStatement(statement);
        }
        statement.nSlot = BindName(target);
        statement.bDouble = m_NameIsDouble[statement.nSlot];
        // A double converted to an int variable, and a double stepped, are left to the tree.
        if (statement.bDouble ? !assignment : assignment && IsDouble(value))
            return g_nNone;
        return AddStatement(statement);
    }
    const kelInterpreterNode* array =
        typeid(*target) == typeid(kelArrayElementNode) ? static_cast<kelArrayElementNode*>(target)->GetLeftNode()
                                                      : nullptr;
    if (!m_bLoop || !assignment || !array || typeid(*array) != typeid(kelVariableNode) || IsDouble(value))
        return g_nNone;
    statement.nKind = ST_ASSIGN_ELEMENT;
    statement.nIndex = CompileInt(static_cast<kelArrayElementNode*>(target)->GetRightNode(), 0, session);
    if (statement.nIndex == g_nNone || IsDouble(statement.nIndex))
        return g_nNone;
    statement.pElement = static_cast<kelArrayElementNode*>(target);
    m_Arrays.push_back(target);
    return AddStatement(statement);
}

std::uint32_t kelSlotCode::CompileLoopDeclaration(kelInterpreterNode* node, Session& session)
{
    const kelVariableDeclarationNode& declaration = *static_cast<kelVariableDeclarationNode*>(node);
    const kelInterpreterType& type = declaration.GetType();
    const bool isDouble = type.GetType() == TYPE_DOUBLE;
    // The loop's locals have names of their own, so that each is declared once in
    // its block's item and read there, and names read outside it are the others.
    if (!IsPlainNumberType(type) || !IsPlainDeclarator(declaration) || m_Names.size() >= MAX_SLOTS ||
        DeclaresName(declaration.GetName()))
        return g_nNone;
    for (const kelInterpreterNode* name : m_Names)
        if (name && static_cast<const kelVariableNode*>(name)->GetName() == declaration.GetName())
            return g_nNone;
    Statement statement = NewStatement(ST_DECLARE_VALUE);
    if (declaration.m_pInitializer) {
        statement.nExpression = CompileInt(declaration.m_pInitializer, 0, session);
        if (statement.nExpression == g_nNone)
            return g_nNone;
    }
    m_Names.push_back(nullptr);
    m_NameIsDouble.push_back(isDouble);
    statement.nSlot = static_cast<std::uint32_t>(m_Names.size() - 1);
    statement.bDouble = isDouble;
    statement.nFirst = static_cast<std::uint32_t>(m_Variables.size());
    m_Variables.push_back(Variable{declaration.GetName(), true, statement.nSlot, type});
    return AddStatement(statement);
}

std::uint32_t kelSlotCode::BindName(kelInterpreterNode* node)
{
    const std::string& name = static_cast<kelVariableNode*>(node)->GetName();
    // A local of the loop where it is declared, otherwise a variable found at the start.
    for (const Variable& variable : m_Variables)
        if (variable.bVisible && variable.strName == name)
            return variable.nValue;
    for (std::size_t index = 0; index < m_Names.size(); ++index)
        if (m_Names[index] && static_cast<kelVariableNode*>(m_Names[index])->GetName() == name)
            return static_cast<std::uint32_t>(index);
    // The kind the variable has now; the loop runs as this code only while it has it.
    const kelInterpreterValue* value = static_cast<kelVariableNode*>(node)->FindVariable(*m_pCompiling);
    if (!value || (!value->IsPlainInt() && !value->IsPlainDouble()))
        m_bUnbound = true;
    m_Names.push_back(node);
    m_NameIsDouble.push_back(value && value->IsPlainDouble());
    return static_cast<std::uint32_t>(m_Names.size() - 1);
}

bool kelSlotCode::IsDouble(std::uint32_t expression) const
{
    return m_Expressions[expression].bDouble;
}

std::uint32_t kelSlotCode::CompileDeclaration(kelInterpreterNode* node, Session& session)
{
    const kelVariableDeclarationNode& declaration = *static_cast<kelVariableDeclarationNode*>(node);
    // Every name of the function is its own, so that a lookup of it finds the one
    // variable it stands for or, where that is not declared, none of the function's.
    if (!IsBareIntType(declaration.GetType()) || !IsPlainDeclarator(declaration) ||
        m_Variables.size() >= MAX_SLOTS || DeclaresName(declaration.GetName()))
        return g_nNone;
    // The initializer runs before the variable exists.
    Statement statement = NewStatement(ST_DECLARE);
    if (declaration.m_pInitializer) {
        statement.nExpression = CompileInt(declaration.m_pInitializer, 0, session);
        if (statement.nExpression == g_nNone)
            return g_nNone;
    }
    m_Variables.push_back(Variable{declaration.GetName(), true, g_nNone, declaration.GetType()});
    ++m_nTrail;
    statement.nSlot = static_cast<std::uint32_t>(m_Variables.size() - 1);
    return AddStatement(statement);
}

std::uint32_t kelSlotCode::AddExpression(int op, std::int32_t value, std::uint32_t left, std::uint32_t right)
{
    m_Expressions.push_back(Expression{static_cast<std::uint8_t>(op), value, left, right, nullptr, nullptr, nullptr,
                                       nullptr, false, 0.0});
    return static_cast<std::uint32_t>(m_Expressions.size() - 1);
}

std::uint32_t kelSlotCode::CompileInt(kelInterpreterNode* node, int depth, Session& session)
{
    if (!node || depth > g_nMaxExpressionDepth)
        return g_nNone;
    const std::type_info& type = typeid(*node);
    if (type == typeid(kelConstantNode)) {
        const kelInterpreterValue& value = static_cast<kelConstantNode*>(node)->GetValue();
        if (m_bLoop && value.IsPlainDouble() && !value.IsConst()) {
            const std::uint32_t literal = AddExpression(OP_CONSTANT, 0, g_nNone, g_nNone);
            m_Expressions[literal].bDouble = true;
            m_Expressions[literal].dValue = value.GetPlainDoubleBits();
            return literal;
        }
        if (!IsBareIntType(value.GetInterpreterTypeRef()))
            return g_nNone;
        return AddExpression(OP_CONSTANT, value.GetInt(), g_nNone, g_nNone);
    }
    if (type == typeid(kelVariableNode)) {
        if (m_bLoop) {
            const std::uint32_t name = BindName(node);
            const std::uint32_t reading = AddExpression(OP_VALUE, static_cast<std::int32_t>(name), g_nNone, g_nNone);
            m_Expressions[reading].bDouble = m_NameIsDouble[name];
            return reading;
        }
        const std::uint32_t slot = VisibleSlot(static_cast<kelVariableNode*>(node)->GetName());
        return slot == g_nNone ? g_nNone : AddExpression(OP_SLOT, static_cast<std::int32_t>(slot), g_nNone, g_nNone);
    }
    if (type == typeid(kelParenthisNode))
        return CompileInt(static_cast<kelParenthisNode*>(node)->GetInnerNode(), depth + 1, session);
    if (type == typeid(kelFunctionCallNode))
        return CompileCall(node, depth, session);
    if (type == typeid(kelArrayElementNode)) {
        // An element of an array that a variable holds, in a loop.
        const kelArrayElementNode& element = *static_cast<kelArrayElementNode*>(node);
        const kelInterpreterNode* array = element.GetLeftNode();
        if (!m_bLoop || !array || typeid(*array) != typeid(kelVariableNode))
            return g_nNone;
        const std::uint32_t index = CompileInt(element.GetRightNode(), depth + 1, session);
        if (index == g_nNone || IsDouble(index))
            return g_nNone;
        const std::uint32_t reading = AddExpression(OP_ELEMENT, 0, g_nNone, index);
        m_Expressions[reading].pElement = static_cast<kelArrayElementNode*>(node);
        m_Arrays.push_back(node);
        return reading;
    }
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
        if (operand == g_nNone)
            return g_nNone;
        const std::uint32_t negated = AddExpression(op, 0, g_nNone, operand);
        m_Expressions[negated].bDouble = IsDouble(operand);
        return negated;
    }
    const std::uint32_t left = CompileInt(fork.GetLeftNode(), depth + 1, session);
    if (left == g_nNone)
        return g_nNone;
    const std::uint32_t right = CompileInt(fork.GetRightNode(), depth + 1, session);
    if (right == g_nNone)
        return g_nNone;
    // With a double on either side + - * / give doubles; % & | read int bits, which
    // is left to the tree.
    const bool doubles = IsDouble(left) || IsDouble(right);
    if (doubles && (op == OP_MOD || op == OP_BIN_AND || op == OP_BIN_OR))
        return g_nNone;
    const std::uint32_t combined = AddExpression(op, 0, left, right);
    m_Expressions[combined].bDouble = doubles;
    return combined;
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
    else {
        // A double tests its int reading, which is left to the tree.
        const std::uint32_t value = CompileInt(node, depth, session);
        return value == g_nNone || IsDouble(value) ? g_nNone : value;
    }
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
    if (right == g_nNone)
        return g_nNone;
    const std::uint32_t condition = AddExpression(op, 0, left, right);
    // A comparison with a double on either side compares doubles.
    m_Expressions[condition].bDouble = IsDouble(left) || IsDouble(right);
    return condition;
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
    if (range.second - range.first != 1)
        return g_nNone;
    kelFunctionDeclarationNode* found = range.first->GetPtr();
    if (!found || found->GetArgumentsList().size() != call.GetArguments().size())
        return g_nNone;
    if (typeid(*found) != typeid(kelInterpreterFunctionDeclarationNode))
        return m_bLoop ? CompileNativeCall(node, *found, std::move(qualifiedName), depth, session) : g_nNone;
    if (range.first->IsOwner())
        return g_nNone;
    std::vector<std::uint32_t> arguments;
    for (const kelHandle<kelInterpreterNode>& argument : call.GetArguments()) {
        const std::uint32_t compiled = CompileInt(argument.GetPtr(), depth + 1, session);
        if (compiled == g_nNone || IsDouble(compiled))
            return g_nNone;
        arguments.push_back(compiled);
    }
    const kelSlotCode* callee = CodeFor(*static_cast<kelInterpreterFunctionDeclarationNode*>(found), session);
    if (!callee)
        return g_nNone;
    m_Calls.push_back(CallSite{callee, std::move(qualifiedName), static_cast<std::uint32_t>(m_Lists.size()),
                               static_cast<std::uint32_t>(arguments.size()), {}, nullptr, nullptr, nullptr, {}});
    m_Lists.insert(m_Lists.end(), arguments.begin(), arguments.end());
    return AddExpression(OP_CALL, static_cast<std::int32_t>(m_Calls.size() - 1), g_nNone, g_nNone);
}

std::uint32_t kelSlotCode::CompileNativeCall(kelInterpreterNode* node, kelFunctionDeclarationNode& function,
                                             std::string qualifiedName, int depth, Session& session)
{
    // A native body that cannot see the stack, returning a plain int or double, as
    // its call from the loop would run it without a frame.
    kelFramelessBody* frameless = dynamic_cast<kelFramelessBody*>(&function);
    const kelInterpreterType& returned = function.GetReturnTypeRef();
    const bool isDouble = returned.GetType() == TYPE_DOUBLE;
    if (!function.AssignsWholeResult() || !frameless || !frameless->RunsWithoutFrame() ||
        function.GetArgumentsList().size() > static_cast<std::size_t>(kelFramelessBody::MAX_FRAMELESS_ARGUMENTS) ||
        (returned.GetType() != TYPE_INT && !isDouble) || returned.GetPointerLevel() != 0 || returned.IsReference())
        return g_nNone;
    const kelFunctionCallNode& call = *static_cast<kelFunctionCallNode*>(node);
    std::vector<std::uint32_t> arguments;
    for (const kelHandle<kelInterpreterNode>& argument : call.GetArguments()) {
        const std::uint32_t compiled = CompileInt(argument.GetPtr(), depth + 1, session);
        if (compiled == g_nNone)
            return g_nNone;
        arguments.push_back(compiled);
    }
    CallSite site{nullptr, std::move(qualifiedName), static_cast<std::uint32_t>(m_Lists.size()),
                  static_cast<std::uint32_t>(arguments.size()), {}, &function, frameless, node, {}};
    site.nativeArguments.resize(arguments.size());
    m_Calls.push_back(std::move(site));
    m_Lists.insert(m_Lists.end(), arguments.begin(), arguments.end());
    const std::uint32_t reading = AddExpression(OP_CALL, static_cast<std::int32_t>(m_Calls.size() - 1), g_nNone, g_nNone);
    m_Expressions[reading].bDouble = isDouble;
    return reading;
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
    explicit InnermostScope(kelSlotCode::Activation* activation) : m_pCaller(Innermost())
    {
        kelTreeState::s_pInnermostSlotCall = activation;
    }
    ~InnermostScope() { kelTreeState::s_pInnermostSlotCall = m_pCaller; }
    InnermostScope(const InnermostScope&) = delete;
    InnermostScope& operator=(const InnermostScope&) = delete;

private:
    kelSlotCode::Activation* m_pCaller;
};


} // namespace

std::int32_t kelSlotCode::Run(const std::int32_t* arguments, kelInterpreterEnvironment& env) const
{
    std::int32_t slots[MAX_SLOTS];
    std::uint32_t trail[g_nMaxTrail];
    for (std::size_t index = 0; index < m_nParameters; ++index)
        slots[index] = arguments[index];
    Activation activation{this, slots, trail, 0, Innermost(), nullptr};
    const InnermostScope innermost(&activation);
    std::int32_t returned = 0;
    Execute(m_nBody, activation, env, returned);
    return returned;
}

// Whether an assignment of `value` is left to the tree: a variable that is const
// hands its mark over, which the assignment's own conversion does.
inline bool kelSlotCode::CarriesConst(const Expression& value, const Activation& activation)
{
    return value.nOperation == OP_VALUE && activation.pValues[value.nValue]->IsConst();
}

// The statements that loops repeat, inlined where the build optimises.
#if defined(__GNUC__) && defined(__OPTIMIZE__)
#define TARVO_SLOT_INLINE __attribute__((always_inline)) inline
#else
#define TARVO_SLOT_INLINE inline
#endif

// A loop's variable stepped in place.
TARVO_SLOT_INLINE void kelSlotCode::StepValue(const Statement& statement, Activation& activation)
{
    kelInterpreterValue& stored = *activation.pValues[statement.nSlot];
    stored.SetPlainInt(Stepped(stored.GetPlainIntBits(), statement.nStep));
}

// An int or a double assigned to a loop's variable in place; a const variable,
// assigned or assigning, is left to the assignment.
TARVO_SLOT_INLINE void kelSlotCode::AssignValue(const Statement& statement, Activation& activation, kelInterpreterEnvironment& env)
{
    kelInterpreterValue& stored = *activation.pValues[statement.nSlot];
    if (statement.bDouble) {
        const double value = DoubleOperand(statement.pExpression, activation, env);
        if (stored.IsConst() || CarriesConst(*statement.pExpression, activation))
            RunTreeStatement(*statement.pNode, env);
        else
            stored.SetPlainDouble(value);
        return;
    }
    const std::int32_t value = Evaluate(*statement.pExpression, activation, env);
    if (stored.IsConst() || CarriesConst(*statement.pExpression, activation))
        RunTreeStatement(*statement.pNode, env);
    else
        stored.SetPlainInt(value);
}

// Execute, with the statements that loops repeat most, an int assigned to or a
// variable stepped, run here in the loop that repeats them.
inline bool kelSlotCode::ExecuteNested(std::uint32_t index, Activation& activation, kelInterpreterEnvironment& env,
                                       std::int32_t& returned) const
{
    const Statement& statement = m_Statements[index];
    if (statement.nKind == ST_STEP_VALUE) {
        StepValue(statement, activation);
        return false;
    }
    if (statement.nKind == ST_ASSIGN_VALUE && !statement.bDouble) {
        AssignValue(statement, activation, env);
        return false;
    }
    return Execute(index, activation, env, returned);
}

// Execute for the statements of loops, kept apart where the build does not
// optimise, so that the recursion of calls runs in small native frames there too.
#if defined(__GNUC__) && defined(__OPTIMIZE__)
__attribute__((always_inline)) inline
#endif
bool kelSlotCode::ExecuteInLoop(const Statement& statement, Activation& activation, kelInterpreterEnvironment& env,
                                std::int32_t& returned) const
{
    switch (statement.nKind) {
    case ST_ASSIGN_VALUE:
        AssignValue(statement, activation, env);
        return false;
    case ST_ASSIGN_ELEMENT: {
        // The value first, then the index, as the assignment reads them.
        const std::int32_t value = Evaluate(*statement.pExpression, activation, env);
        const std::int32_t position = Evaluate(*statement.pIndex, activation, env);
        if (CarriesConst(*statement.pExpression, activation) ||
            !statement.pElement->AssignBareIntElement(position, env, value))
            RunTreeStatement(*statement.pNode, env);
        return false;
    }
    case ST_STEP_VALUE:
        StepValue(statement, activation);
        return false;
    case ST_FOR:
        // A `return` in a function's loop leaves the loop and the body.
        if (ExecuteNested(statement.nFirst, activation, env, returned))
            return true;
        while (Evaluate(*statement.pExpression, activation, env) != 0) {
            if (ExecuteNested(statement.nThen, activation, env, returned) ||
                ExecuteNested(statement.nElse, activation, env, returned))
                return true;
        }
        return false;
    case ST_WHILE:
        while (Evaluate(*statement.pExpression, activation, env) != 0)
            if (ExecuteNested(statement.nThen, activation, env, returned))
                return true;
        return false;
    case ST_ASSIGN_SLOT:
        activation.pSlots[statement.nSlot] = Evaluate(*statement.pExpression, activation, env);
        return false;
    case ST_STEP_SLOT:
        activation.pSlots[statement.nSlot] = Stepped(activation.pSlots[statement.nSlot], statement.nStep);
        return false;
    case ST_TREE:
        RunTreeStatement(*statement.pNode, env);
        return false;
    case ST_DECLARE_VALUE: {
        // The variable is declared, as the declaration declares it, once its
        // initializer has run.
        const Variable& variable = m_Variables[statement.nFirst];
        kelInterpreterValue made;
        if (statement.bDouble) {
            made = kelInterpreterValue(statement.pExpression ? DoubleOperand(statement.pExpression, activation, env)
                                                             : 0.0);
        } else if (statement.pExpression && statement.pExpression->bDouble) {
            // An int declared from a double takes it converted, as the declaration
            // converts it.
            const kelInterpreterValue initial(DoubleOperand(statement.pExpression, activation, env));
            made = kelInterpreterValue(0);
            made.GetInterpreterTypeRef() = variable.type;
            made.CastAndAssign(initial);
        } else {
            made = kelInterpreterValue(statement.pExpression ? Evaluate(*statement.pExpression, activation, env) : 0);
        }
        made.GetInterpreterTypeRef() = variable.type;
        activation.pValues[statement.nSlot] = env.AddNewFrameCopy(variable.strName, made, std::string());
        return false;
    }
    default:
        return false;
    }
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
    case ST_BLOCK:
        if (m_bLoop && statement.bOwnItem)
            return ExecuteBlockInItem(statement, activation, env, returned);
        {
        const std::size_t mark = activation.nTrail;
        if (statement.bOwnItem)
            activation.pTrail[activation.nTrail++] = g_nTrailItem;
        bool done = false;
        const std::uint32_t* child = m_Lists.data() + statement.nFirst;
        for (const std::uint32_t* end = child + statement.nCount; child != end && !done; ++child)
            done = Execute(*child, activation, env, returned);
        activation.nTrail = mark;
        return done;
        }
    default:
        return ExecuteInLoop(statement, activation, env, returned);
    }
}


// A block of a loop that declares locals runs in an item of its own, as the block
// does: pushed before its statements, popped after them.
bool kelSlotCode::ExecuteBlockInItem(const Statement& statement, Activation& activation, kelInterpreterEnvironment& env,
                                     std::int32_t& returned) const
{
    env.PushCallStackItemWithLastingName(BlockItemLastingName(), false);
    const std::uint32_t* child = m_Lists.data() + statement.nFirst;
    for (const std::uint32_t* end = child + statement.nCount; child != end; ++child)
        ExecuteNested(*child, activation, env, returned);
    // Its variables hold numbers, which own nothing.
    if (!env.PopFrameOwningNothing())
        env.PopCallStackItem();
    return false;
}

bool kelSlotCode::RunLoop(kelInterpreterEnvironment& env) const
{
    // Calls find the functions outside objects, as in the frame of a plain function.
    if (!m_Calls.empty() && IsObjectVisibleToCalls(env))
        return false;
    // Each name is found once, where the loop's nodes would find it on every pass.
    kelInterpreterValue* values[MAX_SLOTS];
    for (std::size_t index = 0; index < m_Names.size(); ++index) {
        if (!m_Names[index])
            continue;
        kelInterpreterValue* value = static_cast<kelVariableNode*>(m_Names[index])->FindVariable(env);
        if (!value || !(m_NameIsDouble[index] ? value->IsPlainDouble() : value->IsPlainInt()))
            return false;
        values[index] = value;
    }
    // The arrays are int arrays in a store of their own.
    for (kelInterpreterNode* node : m_Arrays) {
        int bits;
        bool bare;
        if (!static_cast<kelArrayElementNode*>(node)->ReadPlainIntElement(0, env, bits, bare))
            return false;
    }
    Activation activation{this, nullptr, nullptr, 0, nullptr, values};
    std::int32_t unused = 0;
    Execute(m_nBody, activation, env, unused);
    return true;
}

[[gnu::noinline]] void kelSlotCode::RunTreeStatement(kelInterpreterNode& node, kelInterpreterEnvironment& env)
{
    kelInterpreterValue value;
    node.Execute(EXECUTE_VALUE, value, env);
}

[[gnu::noinline]] void kelSlotCode::RunTreeExpression(kelInterpreterNode& node, kelInterpreterValue& value,
                                                      kelInterpreterEnvironment& env)
{
    node.Execute(EXECUTE_VALUE, value, env);
}

[[gnu::noinline]] std::int32_t kelSlotCode::ReadElement(const Expression& expression, std::int32_t position,
                                      kelInterpreterEnvironment& env)
{
    int bits;
    bool bare;
    if (expression.pElement->ReadPlainIntElement(position, env, bits, bare))
        return bits;
    // Beyond the elements the access itself raises its error.
    kelInterpreterValue value;
    expression.pElement->Execute(EXECUTE_VALUE, value, env);
    const kelInterpreterValue* stored = value.IsReference() ? value.GetAddress() : &value;
    return stored ? stored->GetInt() : 0;
}

// The value of an operand: a slot, a literal or a loop's variable is read here,
// where the operator that needs it inlines this; anything else is evaluated.
inline std::int32_t kelSlotCode::Operand(const Expression* operand, Activation& activation,
                                         kelInterpreterEnvironment& env)
{
    switch (operand->nOperation) {
    case OP_SLOT:
        return activation.pSlots[operand->nValue];
    case OP_CONSTANT:
        return operand->nValue;
    case OP_VALUE:
        return activation.pValues[operand->nValue]->GetPlainIntBits();
    default:
        return Evaluate(*operand, activation, env);
    }
}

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
    case OP_VALUE:
        return activation.pValues[expression.nValue]->GetPlainIntBits();
    case OP_ELEMENT:
        return ReadElement(expression, Operand(right, activation, env), env);
    case OP_CALL:
        return CallFrom(*expression.pCall, activation, env);
    case OP_NEGATE:
        return ToInt(0u - static_cast<std::uint32_t>(Operand(right, activation, env)));
    case OP_NOT:
        return Operand(right, activation, env) == 0;
    case OP_LOG_AND:
        return Operand(left, activation, env) != 0 && Operand(right, activation, env) != 0;
    case OP_LOG_OR:
        return Operand(left, activation, env) != 0 || Operand(right, activation, env) != 0;
    case OP_ADD: {
        const std::uint32_t x = static_cast<std::uint32_t>(Operand(left, activation, env));
        return ToInt(x + static_cast<std::uint32_t>(Operand(right, activation, env)));
    }
    case OP_SUB: {
        const std::uint32_t x = static_cast<std::uint32_t>(Operand(left, activation, env));
        return ToInt(x - static_cast<std::uint32_t>(Operand(right, activation, env)));
    }
    case OP_MULT: {
        const std::uint32_t x = static_cast<std::uint32_t>(Operand(left, activation, env));
        return ToInt(x * static_cast<std::uint32_t>(Operand(right, activation, env)));
    }
    case OP_BIN_AND: {
        const std::uint32_t x = static_cast<std::uint32_t>(Operand(left, activation, env));
        return ToInt(x & static_cast<std::uint32_t>(Operand(right, activation, env)));
    }
    case OP_BIN_OR: {
        const std::uint32_t x = static_cast<std::uint32_t>(Operand(left, activation, env));
        return ToInt(x | static_cast<std::uint32_t>(Operand(right, activation, env)));
    }
    case OP_DIV: {
        const std::int32_t a = Operand(left, activation, env);
        const std::int32_t b = Operand(right, activation, env);
        if (b == 0)
            RaiseDivisionByZero(env);
        // The most negative int divided by -1 wraps to itself instead of trapping.
        return b == -1 ? ToInt(0u - static_cast<std::uint32_t>(a)) : a / b;
    }
    case OP_MOD: {
        const std::int32_t a = Operand(left, activation, env);
        const std::int32_t b = Operand(right, activation, env);
        if (b == 0)
            RaiseDivisionByZero(env);
        return b == -1 ? 0 : a % b;
    }
    default:
        break;
    }
    // The comparisons evaluate their right operand first.
    if (expression.bDouble)
        return CompareDoubles(expression, activation, env);
    const std::int32_t b = Operand(right, activation, env);
    const std::int32_t a = Operand(left, activation, env);
    return Compared(expression.nOperation, a, b);
}

double kelSlotCode::DoubleOperand(const Expression* operand, Activation& activation, kelInterpreterEnvironment& env)
{
    // An int taken as a double is converted, as reading its double does.
    if (!operand->bDouble)
        return static_cast<double>(Operand(operand, activation, env));
    if (operand->nOperation == OP_VALUE)
        return activation.pValues[operand->nValue]->GetPlainDoubleBits();
    if (operand->nOperation == OP_CONSTANT)
        return operand->dValue;
    return EvaluateDouble(*operand, activation, env);
}

double kelSlotCode::EvaluateDouble(const Expression& expression, Activation& activation,
                                   kelInterpreterEnvironment& env)
{
    switch (expression.nOperation) {
    case OP_CONSTANT:
        return expression.dValue;
    case OP_VALUE:
        return activation.pValues[expression.nValue]->GetPlainDoubleBits();
    case OP_NEGATE:
        return -DoubleOperand(expression.pRight, activation, env);
    case OP_CALL:
        return CallNative(*expression.pCall, activation, env).GetDouble();
    default:
        break;
    }
    const double a = DoubleOperand(expression.pLeft, activation, env);
    const double b = DoubleOperand(expression.pRight, activation, env);
    switch (expression.nOperation) {
    case OP_ADD:
        return a + b;
    case OP_SUB:
        return a - b;
    case OP_MULT:
        return a * b;
    default:
        if (b == 0.0)
            RaiseDivisionByZero(env);
        return a / b;
    }
}

std::int32_t kelSlotCode::CompareDoubles(const Expression& expression, Activation& activation,
                                         kelInterpreterEnvironment& env)
{
    const double b = DoubleOperand(expression.pRight, activation, env);
    const double a = DoubleOperand(expression.pLeft, activation, env);
    return Compared(expression.nOperation, a, b);
}

kelInterpreterValue kelSlotCode::CallNative(const CallSite& call, Activation& activation, kelInterpreterEnvironment& env)
{
    // The arguments in order, each an int or a double, then the call as the tree
    // makes it without a frame.
    std::list<kelInterpreterValue>& arguments = const_cast<CallSite&>(call).nativeArguments;
    std::list<kelInterpreterValue>::iterator argument = arguments.begin();
    for (std::uint32_t index = 0; index < call.nArguments; ++index, ++argument) {
        const Expression* expression = call.pArguments[index];
        if (expression->bDouble)
            *argument = kelInterpreterValue(DoubleOperand(expression, activation, env));
        else
            *argument = kelInterpreterValue(Operand(expression, activation, env));
    }
    if (!MayNestScriptCall())
        RaiseCallDepthExceeded(call.strQualifiedName, env);
    kelInterpreterValue result;
    {
        const kelCallDepthGuard counted;
        if (CallNativeWithoutFrame(*call.pNative, *call.pFrameless, arguments, result, env))
            return result;
    }
    // Where the body needs its frame, the call's node runs the call.
    RunTreeExpression(*call.pNode, result, env);
    return result;
}

std::int32_t kelSlotCode::CallFrom(const CallSite& call, Activation& activation, kelInterpreterEnvironment& env)
{
    if (call.pNative) {
        const kelInterpreterValue result = CallNative(call, activation, env);
        return result.IsPlainInt() ? result.GetPlainIntBits() : static_cast<std::int32_t>(result.GetInt());
    }
    // The arguments in order, then the depth check, as a call of the tree makes them.
    std::int32_t arguments[MAX_PARAMETERS];
    for (std::uint32_t index = 0; index < call.nArguments; ++index)
        arguments[index] = Evaluate(*call.pArguments[index], activation, env);
    if (!MayNestScriptCall())
        RaiseCallDepthExceeded(call.strQualifiedName, env);
    const kelCallDepthGuard counted;
    return call.pCode->Run(arguments, env);
}

// --- errors --------------------------------------------------------------------

[[gnu::noinline]] void kelSlotCode::RaiseDivisionByZero(kelInterpreterEnvironment& env)
{
    BuildFrames(env);
    env.RaiseError(RTE_DIVISION_BY_ZERO, kelRuntimeErrors::DivisionByZero());
}

[[gnu::noinline]] void kelSlotCode::RaiseCallDepthExceeded(const std::string& qualifiedName, kelInterpreterEnvironment& env)
{
    BuildFrames(env);
    env.RaiseError(RTE_CALL_DEPTH_EXCEEDED, kelRuntimeErrors::CallDepthExceeded(qualifiedName));
}

void kelSlotCode::BuildFrames(kelInterpreterEnvironment& env)
{
    // The runs from the outermost on, each with its frame, its parameters bound in
    // order, then its block items and variables in the order they were made.
    std::vector<const Activation*> runs;
    for (const Activation* activation = Innermost(); activation; activation = activation->pCaller)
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
