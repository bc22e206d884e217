// Syntax: the parser's readers of class and struct declarations (head, base list and
// body with its access sections) and of template classes with their parameter lists.
#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kelParser.h"
#include "runtime/kelNameSeparators.h"
#include "syntax/kelSyntaxErrors.h"
#include "tree/kelClassNodes.h"
#include "tree/kelFunctionDeclarationNode.h"
#include "tree/kelStatementNodes.h"
#include "tree/kelVariableDeclarationNode.h"

namespace {

// The class scope an access keyword opens; SCOPE_NONE for any other token.
InterpreterClassScope GetAccessScope(const kelToken& token)
{
    if (!token.IsKeyword())
        return SCOPE_NONE;
    switch (token.GetId()) {
    case TOKEN_ID_PRIVATE:
        return SCOPE_PRIVATE;
    case TOKEN_ID_PROTECTED:
        return SCOPE_PROTECTED;
    case TOKEN_ID_PUBLIC:
        return SCOPE_PUBLIC;
    default:
        return SCOPE_NONE;
    }
}

// Whether the class `base`, as far as the registry knows it, is `ancestor` or derives
// from it. A class declared with itself among its ancestors could never be built,
// and every walk over its bases would go round in circles. The search visits every
// registered class at most once.
bool DerivesFrom(const std::vector<const kelClassDeclarationNode*>& userTypes, const std::string& base,
                 const std::string& ancestor)
{
    std::unordered_multimap<std::string_view, const kelClassDeclarationNode*> byName;
    for (const kelClassDeclarationNode* node : userTypes)
        byName.emplace(node->GetName(), node);
    std::unordered_set<std::string_view> visited;
    std::vector<std::string_view> pending(1, base);
    while (!pending.empty()) {
        const std::string_view name = pending.back();
        pending.pop_back();
        if (name == ancestor)
            return true;
        if (!visited.insert(name).second)
            continue;
        const auto range = byName.equal_range(name);
        for (auto it = range.first; it != range.second; ++it)
            for (const std::string& next : it->second->GetBaseClassNames())
                pending.push_back(next);
    }
    return false;
}

// A method, constructor or destructor the class body declares none of: no
// parameters, no initialiser list, an empty body, no return value.
kelHandle<kelInterpreterNode> MakeDefaultMember(const std::string& qualifiedName)
{
    return kelHandle<kelInterpreterNode>(new kelInterpreterFunctionDeclarationNode(
        qualifiedName, false, false, kelInterpreterType(TYPE_VOID, 0, false, "", false),
        std::vector<kelHandle<kelVariableDeclarationNode>>(), new kelBlockNode(kelBlockNode::NodeList()),
        std::list<kelHandle<kelInterpreterNode>>()));
}

} // namespace

// class := ( "class" | "struct" ) identifier
//          [ ":" access identifier { "," access identifier } ] class-body
// access := "private" | "protected" | "public"
bool kelParser::ParseClass(bool isStruct, kelInterpreterNode*& out, std::string& className)
{
    out = nullptr;
    kelToken token;
    if (!ExpectIdentifier(className, PARSE_CLASS_NAME))
        return false;
    if (IsUserTypeDefined(className))
        return Fail(PARSE_CLASS_REDEFINED);

    const bool forwardDeclared = IsUserType(className);
    std::list<std::string> baseNames;
    if (ParseForStringToken(":")) {
        for (;;) {
            if (!PeekRealToken(token) || GetAccessScope(token) == SCOPE_NONE)
                return Fail(PARSE_BASE_ACCESS);
            ReadToken();
            std::string base;
            if (!ExpectIdentifier(base, PARSE_BASE_NAME))
                return false;
            // A base must be declared already, and it must not be the class itself
            // or derive from it, which only a class declared forward can come to.
            if (!IsUserType(base) || (forwardDeclared && DerivesFrom(m_UserTypes, base, className)))
                return Fail(PARSE_BASE_UNKNOWN);
            baseNames.push_back(base);
            if (!ParseForStringToken(","))
                break;
        }
    }

    kelClassBlockNode* block = nullptr;
    if (!ParseClassBlock(className, block, isStruct))
        return Fail(PARSE_CLASS_BODY);
    kelClassDeclarationNode* declaration = new kelClassDeclarationNode(className, block, baseNames);
    RegisterUserType(declaration);
    out = declaration;
    return true;
}

// class-body := ";" | "{" { { access ":" } member } "}"
// member := variable-declaration | function-declaration | constructor | destructor | ";"
bool kelParser::ParseClassBlock(const std::string& className, kelClassBlockNode*& out, bool isStruct)
{
    out = nullptr;
    kelToken token;
    const bool hasToken = PeekRealToken(token);
    if (hasToken && token.GetString() == ";") {
        ReadToken();
        return true;
    }
    if (!hasToken || token.GetString() != "{")
        return Fail(PARSE_CLASS_BLOCK);
    ReadToken();

    kelClassBlockNode::NodeList methods;
    kelClassBlockNode::NodeList members;
    kelClassBlockNode::NodeList constructors;
    kelHandle<kelInterpreterNode> destructor;
    const std::string destructorName = "~" + className;
    InterpreterClassScope scope = isStruct ? SCOPE_PUBLIC : SCOPE_PRIVATE;

    for (;;) {
        if (!PeekAndReadClassScope(scope))
            return false;
        // The look-ahead comes first, so that the position compared below counts only
        // what the member consumes.
        PeekRealToken(token);
        const std::size_t before = m_pTokenizer->GetReadPosition();
        kelInterpreterNode* node = nullptr;
        if (!ParseStatement(node, &className)) {
            // A member that failed after reading part of itself (or after recording an
            // error) spoils the body even when a "}" follows; one that failed without
            // reading anything is the normal end of the members.
            if (m_pTokenizer->GetReadPosition() != before || m_bError)
                return FailFirst(PARSE_CLASS_BLOCK);
            break;
        }
        kelHandle<kelInterpreterNode> member(node);
        // A member that reads nothing would be read again for ever.
        if (m_pTokenizer->GetReadPosition() == before)
            return FailFirst(PARSE_CLASS_BLOCK);
        const std::string& kind = node->GetClassName();
        if (kind == "VariableDeclarationNode") {
            kelVariableDeclarationNode* variable = static_cast<kelVariableDeclarationNode*>(node);
            for (kelVariableDeclarationNode* declarator = variable; declarator;
                 declarator = declarator->GetNextDeclaration())
                declarator->SetClassScope(scope);
            if (!variable->IsValidMemberDeclaration())
                return Fail(PARSE_MEMBER_INITIALIZER);
            members.push_back(member);
        } else if (kind == "FunctionDeclarationNode") {
            kelFunctionDeclarationNode* function = static_cast<kelFunctionDeclarationNode*>(node);
            const std::string name = function->GetName();
            if (name == className) {
                constructors.push_back(member);
            } else if (name == destructorName) {
                if (destructor.GetPtr())
                    return Fail(PARSE_SECOND_DESTRUCTOR);
                destructor = member;
            } else {
                methods.push_back(member);
            }
            function->SetNewMethodName(GetQualifiedMethodName(className, name), scope);
        } else if (kind != "EmptyNode") {
            return Fail(PARSE_BAD_MEMBER);
        }
    }

    if (!ParseForStringToken("}"))
        return FailFirst(PARSE_CLASS_BLOCK);
    if (constructors.empty())
        constructors.push_back(MakeDefaultMember(GetQualifiedMethodName(className, className)));
    if (!destructor.GetPtr())
        destructor = MakeDefaultMember(GetQualifiedMethodName(className, destructorName));
    out = new kelClassBlockNode(methods, members, constructors, destructor);
    return true;
}

// access-sections := { ( "private" | "protected" | "public" ) ":" }
bool kelParser::PeekAndReadClassScope(InterpreterClassScope& scope)
{
    for (;;) {
        kelToken token;
        if (!PeekRealToken(token))
            return true;
        const InterpreterClassScope section = GetAccessScope(token);
        if (section == SCOPE_NONE)
            return true;
        ReadToken();
        scope = section;
        if (!ParseForStringToken(":"))
            return Fail(PARSE_COLON_MISSING);
    }
}

// template := "template" template-parameters "class" class
bool kelParser::ParseTemplate(kelInterpreterNode*& out)
{
    out = nullptr;
    ReadToken();
    kelInterpreterNode* classNode = nullptr;
    std::string className;
    if (!ParseTemplateArgumentList(m_TemplateParameters) || !ParseForStringToken("class") ||
        !ParseClass(false, classNode, className)) {
        return Fail(PARSE_TEMPLATE);
    }
    out = new kelTemplateNode(m_TemplateParameters, static_cast<kelClassDeclarationNode*>(classNode));
    m_TemplateParameters.clear();
    return true;
}

// template-parameters := "<" { "class" [ identifier ] [ "," ] } ">"
bool kelParser::ParseTemplateArgumentList(std::list<std::string>& names)
{
    names.clear();
    if (!ParseForStringToken("<"))
        return Fail(PARSE_TEMPLATE_BRACKETS);
    while (ParseForStringToken("class")) {
        kelToken token;
        if (PeekRealToken(token) && token.IsIdentifier()) {
            ReadToken();
            names.push_back(token.GetString());
        }
        ParseForStringToken(",");
    }
    if (!ParseForStringToken(">"))
        return Fail(PARSE_TEMPLATE_BRACKETS);
    return true;
}
