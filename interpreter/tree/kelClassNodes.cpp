// Syntax tree: class and struct declarations, their bodies and template classes,
// and the construction and destruction of script objects.
#include "tree/kelClassNodes.h"

#include "kelCallStackItem.h"
#include "kelInterpreterEnvironment.h"
#include "kelInterpreterValue.h"
#include "runtime/kelNameSeparators.h"
#include "runtime/kelRuntimeError.h"
#include "tree/kelFunctionCallNode.h"
#include "tree/kelFunctionDeclarationNode.h"
#include "tree/kelImplException.h"
#include "tree/kelStatementNodes.h"
#include "tree/kelVariableDeclarationNode.h"

#include <typeinfo>

namespace {

const char* const g_strConstPrefix = "const ";
const std::size_t g_nConstPrefixLength = 6;
const char* const g_strBaseItemPrefix = "BaseClass";

// Base classes and member objects nest at most this deep. A finite class hierarchy
// never comes near it, and it keeps filling and destroying well inside the native stack.
const int g_nMaxNestingDepth = 256;

bool HasConstPrefix(const std::string& typeText)
{
    return typeText.compare(0, g_nConstPrefixLength, g_strConstPrefix) == 0;
}

// Executes each declaration in value mode into one shared value until one answers
// false; the answer of the last one executed, true for none.
bool ExecuteDeclarations(const kelClassBlockNode::NodeList& declarations, kelInterpreterEnvironment& env)
{
    kelInterpreterValue value;
    bool ok = true;
    for (kelClassBlockNode::NodeList::const_iterator it = declarations.begin(); ok && it != declarations.end();
         ++it)
        ok = (*it)->Execute(EXECUTE_VALUE, value, env);
    return ok;
}

// A member declaration whose declarators are all plain variables: no initialiser,
// no array, no object to construct, no reference, no template parameter, not void.
// Executing it makes each declarator a new value of its type in the object being
// filled and has no other effect; null for any other node.
const kelVariableDeclarationNode* AsPlainMemberDeclaration(const kelInterpreterNode* node)
{
    if (!node || &typeid(*node) != &typeid(kelVariableDeclarationNode))
        return nullptr;
    const kelVariableDeclarationNode* declaration = static_cast<const kelVariableDeclarationNode*>(node);
    if (!declaration->IsValidMemberDeclaration())
        return nullptr;
    for (const kelVariableDeclarationNode* d = declaration; d; d = d->GetNextDeclaration()) {
        const kelInterpreterType& type = d->GetType();
        if (type.GetType() == TYPE_TEMPLATE || type.IsReference() || type.IsObject() || d->GetArraySize() != -1 ||
            (type.GetType() == TYPE_VOID && type.GetPointerLevel() == 0))
            return nullptr;
    }
    return declaration;
}

[[noreturn, gnu::noinline]] void RaiseMemberExists(const std::string& name, kelInterpreterEnvironment& env)
{
    env.RaiseError(RTE_VARIABLE_EXISTS, kelRuntimeErrors::VariableExists(name));
}

// Makes the variables of a plain member declaration as its execution would, without
// a statement value. kelVariableDeclarationNode::Declare makes such a declarator the
// same way; a change to one belongs in the other.
void DeclarePlainMembers(const kelVariableDeclarationNode& declaration, kelInterpreterEnvironment& env)
{
    static const std::string noAlias;
    for (const kelVariableDeclarationNode* d = &declaration; d; d = d->GetNextDeclaration()) {
        if (!env.AddNewFrameVariable(d->GetName(), d->GetType(), noAlias))
            RaiseMemberExists(d->GetName(), env);
    }
}

// Whether `function` is a script function that does nothing when called: no
// parameters, no initialiser list, a plain block without statements.
bool IsEmptyFunction(const kelFunctionDeclarationNode& function)
{
    if (&typeid(function) != &typeid(kelInterpreterFunctionDeclarationNode))
        return false;
    const kelInterpreterFunctionDeclarationNode& script =
        static_cast<const kelInterpreterFunctionDeclarationNode&>(function);
    const kelInterpreterNode* body = script.GetBody();
    return script.GetArgumentsList().empty() && script.GetInitList().empty() && body &&
           &typeid(*body) == &typeid(kelBlockNode) && static_cast<const kelBlockNode*>(body)->GetNodeList().empty();
}

// Whether the destructor call of `className` in an object can bind nothing but the
// class's own destructor, and that one is empty. A call of "~" + name binds to some
// registered function whose name ends in it; only the class's own may exist, once.
bool HasEmptyOwnDestructor(const std::string& className, const kelInterpreterEnvironment& env)
{
    const std::string name = "~" + className;
    const std::string own = className + GetMethodSeparatorStrg() + name;
    const kelFunctionTable& table = env.GetFunctionTable();
    std::size_t found = 0;
    for (const kelHandle<kelFunctionDeclarationNode>& function : table) {
        const std::string& entry = function->GetName();
        if (entry.size() < name.size() || entry.compare(entry.size() - name.size(), name.size(), name) != 0)
            continue;
        if (entry != own || !IsEmptyFunction(*function))
            return false;
        ++found;
    }
    return found == 1;
}

} // namespace

// One class of a chain of classes being filled or destroyed, innermost first. The
// links live on the native stack of the operations that made them.
struct kelClassDeclarationNode::ClassChain
{
    const kelClassDeclarationNode* pClass;
    const ClassChain* pParent;
    int nDepth;

    bool Contains(const kelClassDeclarationNode* cls) const
    {
        for (const ClassChain* link = this; link; link = link->pParent)
            if (link->pClass == cls)
                return true;
        return false;
    }
};

// Makes a link the innermost fill for its lifetime and restores the previous one,
// also when an error unwinds the fill. A null link opens an empty chain: objects
// made by a constructor body are no members of the object being built, so they
// may well be of the same class.
class kelClassDeclarationNode::FillScope
{
public:
    explicit FillScope(const ClassChain* link) : m_pSaved(m_pFillChain) { m_pFillChain = link; }
    ~FillScope() { m_pFillChain = m_pSaved; }
    FillScope(const FillScope&) = delete;
    FillScope& operator=(const FillScope&) = delete;

private:
    const ClassChain* m_pSaved;
};

const kelClassDeclarationNode::ClassChain* kelClassDeclarationNode::m_pFillChain = nullptr;

// --- kelClassBlockNode -------------------------------------------------------

kelClassBlockNode::kelClassBlockNode(const NodeList& methods, const NodeList& members, const NodeList& constructors,
                                     kelHandle<kelInterpreterNode> destructor)
    : kelInterpreterNode("ClassBlockNode"),
      m_Methods(methods),
      m_Members(members),
      m_Constructors(constructors),
      m_Destructor(destructor)
{
}

kelClassBlockNode::~kelClassBlockNode() = default;

bool kelClassBlockNode::Execute(int, kelInterpreterValue&, kelInterpreterEnvironment&)
{
    return true;
}

bool kelClassBlockNode::GenerateCppCode(std::string&)
{
    return false;
}

bool kelClassBlockNode::Dump(std::ostream& out, const std::string& indent) const
{
    out << indent << "Node=" << GetClassName() << std::endl;
    const std::string inner = indent + "  ";
    for (const kelHandle<kelInterpreterNode>& member : m_Members)
        member->Dump(out, inner);
    for (const kelHandle<kelInterpreterNode>& constructor : m_Constructors)
        constructor->Dump(out, inner);
    if (m_Destructor.GetPtr())
        m_Destructor->Dump(out, inner);
    for (const kelHandle<kelInterpreterNode>& method : m_Methods)
        method->Dump(out, inner);
    out << indent << "ClassBlock done." << std::endl;
    return true;
}

bool kelClassBlockNode::ExecuteMemberDeclarations(kelInterpreterEnvironment& env)
{
    kelInterpreterValue value;
    bool ok = true;
    for (NodeList::const_iterator it = m_Members.begin(); ok && it != m_Members.end(); ++it) {
        if (const kelVariableDeclarationNode* plain = AsPlainMemberDeclaration(it->GetPtr()))
            DeclarePlainMembers(*plain, env);
        else
            ok = (*it)->Execute(EXECUTE_VALUE, value, env);
    }
    return ok;
}

bool kelClassBlockNode::ExecuteMethods(kelInterpreterEnvironment& env)
{
    return ExecuteDeclarations(m_Methods, env);
}

bool kelClassBlockNode::ExecuteConstructors(kelInterpreterEnvironment& env)
{
    kelInterpreterValue value;
    bool ok = true;
    for (NodeList::const_iterator it = m_Constructors.begin(); ok && it != m_Constructors.end(); ++it)
        ok = (*it)->Execute(EXECUTE_VALUE, value, env);
    if (m_Destructor.GetPtr() && !m_Destructor->Execute(EXECUTE_VALUE, value, env))
        ok = false;
    return ok;
}

bool kelClassBlockNode::RemoveMethods(kelInterpreterEnvironment&)
{
    return true;
}

bool kelClassBlockNode::RemoveConstructors(kelInterpreterEnvironment&)
{
    return true;
}

// --- kelClassDeclarationNode -------------------------------------------------

kelClassDeclarationNode::kelClassDeclarationNode(const std::string& name, kelClassBlockNode* block,
                                                 const std::list<std::string>& baseNames,
                                                 kelTemplateNode* templateNode)
    : kelInterpreterNode("ClassDeclarationNode"),
      m_strName(name),
      m_pClassBlock(block),
      m_BaseNames(baseNames),
      m_pEnvironment(nullptr),
      m_pTemplateNode(templateNode),
      m_pDestructorCall(nullptr),
      m_nEmptyDestructorsFunctionVersion(0),
      m_nEmptyDestructorsClassVersion(0),
      m_bOnlyEmptyDestructors(false)
{
    for (const std::string& base : m_BaseNames)
        m_BaseItemNames.push_back(g_strBaseItemPrefix + GetMethodSeparatorStrg() + base);
}

kelClassDeclarationNode::~kelClassDeclarationNode()
{
    if (m_pEnvironment) {
        m_pEnvironment->RemoveClass(kelHandle<kelClassDeclarationNode>(this, false));
        if (m_pClassBlock) {
            m_pClassBlock->RemoveMethods(*m_pEnvironment);
            m_pClassBlock->RemoveConstructors(*m_pEnvironment);
        }
    }
    delete m_pDestructorCall;
    delete m_pClassBlock;
}

std::string kelClassDeclarationNode::GetInfo() const
{
    return "name=" + m_strName;
}

bool kelClassDeclarationNode::Execute(int mode, kelInterpreterValue&, kelInterpreterEnvironment& env)
{
    if (!RejectLValueMode(mode, env))
        return false;
    m_pEnvironment = &env;
    if (!m_pClassBlock)
        return true;
    const bool added = env.AddClass(kelHandle<kelClassDeclarationNode>(this, false));
    const bool methods = m_pClassBlock->ExecuteMethods(env);
    const bool constructors = m_pClassBlock->ExecuteConstructors(env);
    return added && methods && constructors;
}

bool kelClassDeclarationNode::GenerateCppCode(std::string&)
{
    return false;
}

bool kelClassDeclarationNode::Dump(std::ostream& out, const std::string& indent) const
{
    out << indent << "Node=" << GetClassName() << " [" << m_strName << "] : " << std::endl;
    if (m_pClassBlock)
        m_pClassBlock->Dump(out, indent + "  ");
    return true;
}

kelInterpreterType kelClassDeclarationNode::ResolveTemplateType(const std::string& name,
                                                                const std::list<std::string>& templateArgs,
                                                                const kelInterpreterEnvironment& env,
                                                                int depth) const
{
    if (!m_pTemplateNode)
        return kelInterpreterType();
    return m_pTemplateNode->ResolveTemplateType(name, templateArgs, env, depth);
}

bool kelClassDeclarationNode::CreateObjectMembers(kelInterpreterEnvironment& env)
{
    // A class met again inside its own fill derives from itself or contains an
    // object of itself: the object could never be completed.
    const int depth = m_pFillChain ? m_pFillChain->nDepth + 1 : 0;
    if (depth > g_nMaxNestingDepth || (m_pFillChain && m_pFillChain->Contains(this)))
        env.RaiseError(RTE_CLASS_NOT_FOUND, kelRuntimeErrors::ClassNotFound(m_strName));
    const kelHandle<kelCallStackItem> object = env.GetActCallStackItem();
    if (!object.GetPtr())
        env.RaiseError(RTE_NO_OBJECT, kelRuntimeErrors::NoObject());

    const ClassChain link = {this, m_pFillChain, depth};
    FillScope scope(&link);
    std::list<std::string>::const_iterator itemName = m_BaseItemNames.begin();
    for (const std::string& base : m_BaseNames) {
        const kelHandle<kelClassDeclarationNode> baseClass = env.GetClass(base);
        if (!baseClass.GetPtr())
            env.RaiseError(RTE_CLASS_NOT_FOUND, kelRuntimeErrors::ClassNotFound(base));
        const kelHandle<kelCallStackItem> baseItem(new kelCallStackItem(*itemName++, false));
        env.PushCallStackItem(baseItem);
        baseClass->CreateObjectMembers(env);
        env.PopCallStackItem();
        object->AddBaseObject(baseItem);
    }
    return m_pClassBlock ? m_pClassBlock->ExecuteMemberDeclarations(env) : true;
}

bool kelClassDeclarationNode::CallDestructors(kelInterpreterEnvironment& env)
{
    const ClassChain link = {this, nullptr, 0};
    const bool ok = RunOwnDestructor(env);
    RunBaseDestructors(env, link);
    return ok;
}

bool kelClassDeclarationNode::RunOwnDestructor(kelInterpreterEnvironment& env)
{
    if (!m_pDestructorCall)
        m_pDestructorCall = new kelFunctionCallNode("~" + m_strName, std::list<kelHandle<kelInterpreterNode>>(),
                                                    nullptr);
    kelInterpreterValue value;
    return m_pDestructorCall->Execute(EXECUTE_VALUE, value, env);
}

// Destruction mirrors construction: the bases in reverse declaration order, each
// destroyed completely (its own destructor, then its bases) before the next.
void kelClassDeclarationNode::RunBaseDestructors(kelInterpreterEnvironment& env, const ClassChain& chain)
{
    if (chain.nDepth >= g_nMaxNestingDepth)
        return;
    for (std::list<std::string>::const_reverse_iterator it = m_BaseNames.rbegin(); it != m_BaseNames.rend(); ++it) {
        const kelHandle<kelClassDeclarationNode> baseClass = env.GetClass(*it);
        if (!baseClass.GetPtr() || chain.Contains(baseClass.GetPtr()))
            continue;
        const ClassChain link = {baseClass.GetPtr(), &chain, chain.nDepth + 1};
        baseClass->RunOwnDestructor(env);
        baseClass->RunBaseDestructors(env, link);
    }
}

bool kelClassDeclarationNode::HasOnlyEmptyDestructors(const kelInterpreterEnvironment& env)
{
    const std::uint64_t functionVersion = env.GetFunctionTable().GetVersion();
    const std::uint64_t classVersion = env.GetClassTableVersion();
    if (functionVersion != m_nEmptyDestructorsFunctionVersion || classVersion != m_nEmptyDestructorsClassVersion) {
        m_bOnlyEmptyDestructors = FindOnlyEmptyDestructors(env);
        m_nEmptyDestructorsFunctionVersion = functionVersion;
        m_nEmptyDestructorsClassVersion = classVersion;
    }
    return m_bOnlyEmptyDestructors;
}

// Walks the classes as CallDestructors and RunBaseDestructors do.
bool kelClassDeclarationNode::FindOnlyEmptyDestructors(const kelInterpreterEnvironment& env) const
{
    const ClassChain link = {this, nullptr, 0};
    return HasEmptyOwnDestructor(m_strName, env) && BasesHaveOnlyEmptyDestructors(env, link);
}

bool kelClassDeclarationNode::BasesHaveOnlyEmptyDestructors(const kelInterpreterEnvironment& env,
                                                            const ClassChain& chain) const
{
    if (chain.nDepth >= g_nMaxNestingDepth)
        return true;
    for (const std::string& base : m_BaseNames) {
        const kelHandle<kelClassDeclarationNode> baseClass = env.GetClass(base);
        if (!baseClass.GetPtr() || chain.Contains(baseClass.GetPtr()))
            continue;
        const ClassChain link = {baseClass.GetPtr(), &chain, chain.nDepth + 1};
        if (!HasEmptyOwnDestructor(baseClass->GetName(), env) || !baseClass->BasesHaveOnlyEmptyDestructors(env, link))
            return false;
    }
    return true;
}

bool kelClassDeclarationNode::ConstructObject(kelInterpreterValue& object, kelInterpreterNode* constructorCall,
                                              kelInterpreterEnvironment& env)
{
    return BuildObject(object, constructorCall, nullptr, env);
}

bool kelClassDeclarationNode::ConstructObjectWithArguments(kelInterpreterValue& object,
                                                           kelFunctionCallNode& constructorCall,
                                                           std::list<kelInterpreterValue>& arguments,
                                                           kelInterpreterEnvironment& env)
{
    return BuildObject(object, &constructorCall, &arguments, env);
}

// With `arguments`, the constructor call is a call node that runs on them.
bool kelClassDeclarationNode::BuildObject(kelInterpreterValue& object, kelInterpreterNode* constructorCall,
                                          std::list<kelInterpreterValue>* arguments, kelInterpreterEnvironment& env)
{
    kelHandle<kelCallStackItem>* item = object.GetObjectCallStackItem();
    if (!item || !item->GetPtr())
        env.RaiseError(RTE_NO_OBJECT, kelRuntimeErrors::NoObject());
    (*item)->SetUserName(m_strName);
    env.PushCallStackItem(*item);
    CreateObjectMembers(env);
    if (!constructorCall)
        env.RaiseError(RTE_CONSTRUCTOR_NOT_FOUND, kelRuntimeErrors::ConstructorNotFound(m_strName));
    bool ok = false;
    {
        FillScope constructorBody(nullptr);
        kelInterpreterValue value;
        const kelDiscardedCallResult discarded(value);
        ok = arguments ? static_cast<kelFunctionCallNode*>(constructorCall)
                             ->ExecuteWithArguments(EXECUTE_VALUE, *arguments, value, env)
                       : constructorCall->Execute(EXECUTE_VALUE, value, env);
    }
    env.PopCallStackItem();
    return ok;
}

// --- kelTemplateNode ---------------------------------------------------------

kelTemplateNode::kelTemplateNode(const std::list<std::string>& names, kelClassDeclarationNode* classDecl)
    : kelInterpreterNode("TemplateNode"), m_Names(names), m_pClassDecl(classDecl)
{
    if (m_pClassDecl)
        m_pClassDecl->SetTemplateNode(this);
}

kelTemplateNode::~kelTemplateNode()
{
    delete m_pClassDecl;
}

bool kelTemplateNode::Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env)
{
    if (m_pClassDecl)
        m_pClassDecl->Execute(mode, result, env);
    return true;
}

bool kelTemplateNode::Dump(std::ostream& out, const std::string& indent) const
{
    out << indent << "Node=" << GetClassName() << " <";
    bool first = true;
    for (const std::string& name : m_Names) {
        if (!first)
            out << ",";
        out << name;
        first = false;
    }
    out << ">" << std::endl;
    if (m_pClassDecl)
        m_pClassDecl->Dump(out, indent + "  ");
    return true;
}

kelInterpreterType kelTemplateNode::ResolveTemplateType(const std::string& name,
                                                        const std::list<std::string>& templateArgs,
                                                        const kelInterpreterEnvironment& env, int depth) const
{
    if (m_Names.size() != templateArgs.size())
        return kelInterpreterType();
    std::list<std::string>::const_iterator argument = templateArgs.begin();
    for (const std::string& parameter : m_Names) {
        if (parameter == name)
            return env.ResolveTypeFromString(*argument, depth + 1);
        ++argument;
    }
    return kelInterpreterType();
}

// --- free functions ----------------------------------------------------------

kelHandle<kelClassDeclarationNode> FindClassForTypeText(const std::string& typeText,
                                                        const kelInterpreterEnvironment& env)
{
    if (HasConstPrefix(typeText))
        return env.GetClass(typeText.substr(g_nConstPrefixLength));
    return env.GetClass(typeText);
}

bool ConstructObject(const std::string& className, kelInterpreterValue& object, kelInterpreterNode* constructorCall,
                     kelInterpreterEnvironment& env)
{
    const kelHandle<kelClassDeclarationNode> cls = FindClassForTypeText(className, env);
    if (!cls.GetPtr())
        env.RaiseError(RTE_CLASS_NOT_FOUND, kelRuntimeErrors::ClassNotFound(
                                                HasConstPrefix(className) ? className.substr(g_nConstPrefixLength)
                                                                          : className));
    return cls->ConstructObject(object, constructorCall, env);
}

namespace {

// The registered class named `name`, as GetClass finds it. The answer for the last
// name asked is kept with the environment and the class table version it holds for:
// objects ended one after another are mostly of one class.
kelClassDeclarationNode* FindObjectClass(const std::string& name, const kelInterpreterEnvironment& env)
{
    struct Found
    {
        const kelInterpreterEnvironment* pEnvironment = nullptr;
        std::uint64_t nClassVersion = 0;
        std::string strName;
        kelClassDeclarationNode* pClass = nullptr;
    };
    // Made once and never destroyed, like the other registries.
    static Found* found = new Found();
    const std::uint64_t version = env.GetClassTableVersion();
    if (found->pEnvironment != &env || found->nClassVersion != version || found->strName != name) {
        found->pClass = env.GetClass(name).GetPtr();
        found->pEnvironment = &env;
        found->nClassVersion = version;
        found->strName = name;
    }
    return found->pClass;
}

// CallItemDestructors, anchoring `anchorFirst` (may be null) before code runs.
bool RunItemDestructors(const kelHandle<kelCallStackItem>& item, kelInterpreterValue* anchorFirst,
                        kelInterpreterEnvironment& env)
{
    kelCallStackItem* object = item.GetPtr();
    if (!object || object->AreDestructorsDone())
        return false;
    // Settled first: whatever the destructors do, they run once.
    object->SetDestructorsDone();
    if (kelDestructionQueue* queue = object->GetDestructionQueue())
        queue->Settle(object);
    kelClassDeclarationNode* classDecl = FindObjectClass(object->GetUserName(), env);
    if (!classDecl)
        return false;
    // Empty destructors would only be called and answer true; where a call may not
    // start, or nearly so, they are called and raise the error in the ordinary way.
    if (classDecl->HasOnlyEmptyDestructors(env) && kelFunctionCallNode::MayStartCallNearby())
        return true;
    if (anchorFirst)
        anchorFirst->AnchorReference();
    env.PushCallStackItem(item);
    bool ok;
    try {
        ok = classDecl->CallDestructors(env);
    } catch (const kelImplException&) {
        env.PopCallStackItem();
        throw;
    }
    env.PopCallStackItem();
    return ok;
}

} // namespace

bool CallItemDestructors(kelHandle<kelCallStackItem> item, kelInterpreterEnvironment& env)
{
    return RunItemDestructors(item, nullptr, env);
}

bool CallObjectDestructor(kelInterpreterValue& object, kelInterpreterEnvironment& env)
{
    const kelHandle<kelCallStackItem>* itemHandle = object.GetObjectCallStackItem();
    if (!itemHandle || !itemHandle->GetPtr())
        return false;
    return CallItemDestructors(*itemHandle, env);
}

void DestroyObjectUnlessShared(kelInterpreterValue& object, const kelInterpreterValue* notCounted,
                               kelInterpreterEnvironment& env)
{
    DestroyObjectUnlessShared(object, notCounted, env, nullptr);
}

void DestroyObjectUnlessShared(kelInterpreterValue& object, const kelInterpreterValue* notCounted,
                               kelInterpreterEnvironment& env, kelInterpreterValue* anchorFirst)
{
    kelHandle<kelCallStackItem>* item = object.GetObjectCallStackItem();
    if (!item || !item->GetPtr())
        return;
    int shares = item->GetShareCount();
    if (notCounted && !notCounted->IsReference()) {
        const kelHandle<kelCallStackItem>* other = notCounted->GetObjectCallStackItem();
        if (other && *other == *item)
            --shares;
    }
    if (shares > 1 && env.GetDestructionQueue().Defer(*item))
        return;
    // A share of its own, as the destructors may end the object's value.
    const kelHandle<kelCallStackItem> held(*item);
    RunItemDestructors(held, anchorFirst, env);
}
