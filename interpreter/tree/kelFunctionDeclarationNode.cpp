// Syntax tree: function declarations: overload keys, prototypes, registration of
// script functions and running their bodies.
#include "tree/kelFunctionDeclarationNode.h"
#include "tree/kelSlotCode.h"

#include "kelInterpreterEnvironment.h"
#include "kelInterpreterValue.h"
#include "runtime/kelRuntimeError.h"
#include "tree/kelVariableDeclarationNode.h"

// --- kelFunctionDeclarationNode ------------------------------------------------

kelFunctionDeclarationNode::kelFunctionDeclarationNode(const std::string& name, bool isConst, bool isVirtual,
                                                       kelInterpreterType returnType, const ArgumentList& params)
    : kelInterpreterNode("FunctionDeclarationNode"),
      m_ReturnType(returnType),
      m_eClassScope(SCOPE_NONE),
      m_Arguments(params),
      m_strName(name),
      m_bConst(isConst),
      m_bVirtual(isVirtual)
{
    UpdateArgumentList();
}

kelFunctionDeclarationNode::kelFunctionDeclarationNode(const kelFunctionDeclarationNode& other) = default;

kelFunctionDeclarationNode& kelFunctionDeclarationNode::operator=(const kelFunctionDeclarationNode& other) = default;

kelFunctionDeclarationNode::~kelFunctionDeclarationNode() = default;

void kelFunctionDeclarationNode::SetArgumentsList(ArgumentList& arguments)
{
    NoteTreeEdit();
    m_Arguments = arguments;
    UpdateManglingName();
}

void kelFunctionDeclarationNode::SetNewMethodName(const std::string& qualifiedName, InterpreterClassScope scope)
{
    NoteTreeEdit();
    m_strName = qualifiedName;
    m_eClassScope = scope;
}

void kelFunctionDeclarationNode::UpdateArgumentList()
{
    if (m_Arguments.size() == 1 && m_Arguments.front().GetPtr() &&
        m_Arguments.front()->GetType() == kelInterpreterType(TYPE_VOID))
        m_Arguments.clear();
    UpdateManglingName();
}

void kelFunctionDeclarationNode::UpdateManglingName()
{
    if (m_Arguments.empty()) {
        m_strManglingName = "%void";
        return;
    }
    m_strManglingName.clear();
    for (const kelHandle<kelVariableDeclarationNode>& argument : m_Arguments) {
        m_strManglingName += '%';
        if (argument.GetPtr())
            m_strManglingName += argument->GetManglingTypeName();
    }
}

bool kelFunctionDeclarationNode::HasReferenceArgs() const
{
    for (const kelHandle<kelVariableDeclarationNode>& argument : m_Arguments) {
        if (argument.GetPtr() && argument->IsReference() && !argument->IsConst())
            return true;
    }
    return false;
}

std::string kelFunctionDeclarationNode::GetPrototypeString() const
{
    std::string text = m_ReturnType.GetTypeString();
    text += ' ';
    text += m_strName;
    text += "( ";
    bool first = true;
    for (const kelHandle<kelVariableDeclarationNode>& argument : m_Arguments) {
        if (!first)
            text += ", ";
        first = false;
        if (argument.GetPtr())
            text += argument->GetType().GetTypeString();
    }
    text += " );";
    return text;
}

std::string kelFunctionDeclarationNode::GetInfo() const
{
    return "name=" + m_strName + "()";
}

bool kelFunctionDeclarationNode::Dump(std::ostream& out, const std::string& indent) const
{
    out << indent << "Arguments:" << std::endl;
    const std::string argumentIndent = indent + "  ";
    for (const kelHandle<kelVariableDeclarationNode>& argument : m_Arguments) {
        if (argument.GetPtr())
            argument->Dump(out, argumentIndent);
    }
    out << indent << "Arguments done." << std::endl;
    return true;
}

bool kelFunctionDeclarationNode::DoExecuteFcnBlock(kelInterpreterValue&, kelInterpreterEnvironment&)
{
    return false;
}

std::list<kelHandle<kelInterpreterNode>> kelFunctionDeclarationNode::GetInitList() const
{
    return std::list<kelHandle<kelInterpreterNode>>();
}

bool kelFunctionDeclarationNode::AssignsWholeResult() const
{
    return false;
}

// --- kelInterpreterFunctionDeclarationNode -------------------------------------

kelInterpreterFunctionDeclarationNode::kelInterpreterFunctionDeclarationNode(
    const std::string& name, bool isConst, bool isVirtual, kelInterpreterType returnType, const ArgumentList& params,
    kelInterpreterNode* body, const std::list<kelHandle<kelInterpreterNode>>& initList)
    : kelFunctionDeclarationNode(name, isConst, isVirtual, returnType, params), m_pBody(body), m_InitList(initList)
{
}

kelInterpreterFunctionDeclarationNode::~kelInterpreterFunctionDeclarationNode()
{
    // The tables are told to drop their entries without reporting back here.
    std::vector<kelFunctionTable*> tables;
    tables.swap(m_Tables);
    for (kelFunctionTable* table : tables)
        table->Erase(this);
    delete m_pSlotCode;
    delete m_pBody;
}

bool kelInterpreterFunctionDeclarationNode::Execute(int mode, kelInterpreterValue&, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    // A prototype only announces the function; the definition registers it.
    if (!m_pBody)
        return true;
    if (!env.AddFunction(kelHandle<kelFunctionDeclarationNode>(this, false)))
        env.RaiseError(RTE_FUNCTION_ALREADY_DEFINED, kelRuntimeErrors::FunctionAlreadyDefined(GetName()));
    return true;
}

bool kelInterpreterFunctionDeclarationNode::GenerateCppCode(std::string& out)
{
    out += GetReturnType().GetTypeString();
    out += ' ';
    out += GetName();
    out += '(';
    bool first = true;
    for (const kelHandle<kelVariableDeclarationNode>& argument : GetArgumentsList()) {
        if (!first)
            out += ',';
        first = false;
        std::string text;
        if (argument.GetPtr())
            argument->GenerateCppCode(text);
        out += text;
    }
    out += ")\n";
    if (!m_pBody) {
        out += ';';
        return true;
    }
    // A body without a translation leaves the head alone; the function still counts
    // as translated.
    std::string body;
    if (m_pBody->GenerateCppCode(body))
        out += body;
    return true;
}

bool kelInterpreterFunctionDeclarationNode::Dump(std::ostream& out, const std::string& indent) const
{
    out << indent << "Node=" << GetClassName();
    if (IsVirtual())
        out << " (virtual)";
    out << " [" << GetName() << "]";
    if (IsConstant())
        out << " (const)";
    out << " : " << std::endl;
    kelFunctionDeclarationNode::Dump(out, indent);
    if (m_pBody)
        m_pBody->Dump(out, indent + "  ");
    return true;
}

bool kelInterpreterFunctionDeclarationNode::DoExecuteFcnBlock(kelInterpreterValue& result,
                                                              kelInterpreterEnvironment& env)
{
    return m_pBody && m_pBody->Execute(EXECUTE_VALUE, result, env);
}

std::list<kelHandle<kelInterpreterNode>> kelInterpreterFunctionDeclarationNode::GetInitList() const
{
    return m_InitList;
}
