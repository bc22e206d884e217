// Syntax: the parser's type vocabulary. Reads written types (a type word with typedef
// substitution, template arguments, pointer stars and a reference mark), maps type
// words to value kinds, parses the typedef statement and keeps the typedef and
// user-type registries that decide whether a name is a type.
#include <cstddef>
#include <vector>

#include "kelParser.h"
#include "syntax/kelSyntaxErrors.h"
#include "tree/kelClassNodes.h"
#include "tree/kelStatementNodes.h"

namespace {

// The position of the first registry entry for `alias`, or the registry's size.
std::size_t FindTypedef(const std::vector<kelTypedefItem>& typedefs, const std::string& alias)
{
    std::size_t index = 0;
    while (index < typedefs.size() && typedefs[index].GetAlias() != alias)
        ++index;
    return index;
}

// Whether two aliased types are one type: the same kind, marks and const flag, and the
// same type word (so `int` and `long`, or two unknown words, stay apart).
bool IsSameAliasedType(const kelInterpreterType& first, const kelInterpreterType& second)
{
    return first == second && first.IsConst() == second.IsConst() && first.GetName() == second.GetName();
}

// The word a substituted type continues with: its own type word (the class name of an
// object, the parameter name of a placeholder), without marks and without "const ",
// whose flag travels separately. An unknown kind keeps its stored name, so that an
// alias of an alias goes on substituting.
std::string SubstitutedWord(const kelInterpreterType& type)
{
    if (type.GetType() == TYPE_UNKNOWN)
        return type.GetName();
    kelInterpreterType plain(type);
    plain.SetConst(false);
    return plain.GetRealTypeString();
}

// Replaces `word` by what its typedef stands for until it is no alias any more,
// collecting pointer levels, the reference mark and the const mark on the way. Every
// alias is applied at most once, so an alias that leads back to itself (typedef S* S;)
// ends the chain at the repeated word instead of looping.
void SubstituteTypedefs(const std::vector<kelTypedefItem>& typedefs, std::string& word, int& pointerLevel,
                        bool& isReference, bool& isConst)
{
    std::size_t index = FindTypedef(typedefs, word);
    if (index == typedefs.size())
        return;
    std::vector<bool> applied(typedefs.size(), false);
    while (index < typedefs.size() && !applied[index]) {
        applied[index] = true;
        const kelInterpreterType& substitute = typedefs[index].GetType();
        word = SubstitutedWord(substitute);
        pointerLevel += substitute.GetPointerLevel();
        isReference = isReference || substitute.IsReference();
        isConst = isConst || substitute.IsConst();
        index = FindTypedef(typedefs, word);
    }
}

} // namespace

kelTypedefItem::kelTypedefItem(const kelInterpreterType& type, const std::string& alias)
    : m_Type(type), m_strAlias(alias)
{
}

// type := word [ "<" { ( identifier | keyword ) [ "," ] } ">" ] { "*" } [ "&" ]
kelInterpreterType kelParser::ReadAndSubstitueTypeToken(bool isConst, const std::string* className,
                                                        std::list<std::string>& templateArgs)
{
    kelInterpreterType type;
    ReadTypeToken(isConst, className, templateArgs, type);
    return type;
}

bool kelParser::ReadTypeToken(bool isConst, const std::string* className, std::list<std::string>& templateArgs,
                              kelInterpreterType& type)
{
    type = kelInterpreterType();
    kelToken token;
    if (!PeekRealToken(token))
        return true;
    ReadToken();

    std::string word = token.GetString();
    int pointerLevel = 0;
    bool isReference = false;
    SubstituteTypedefs(m_Typedefs, word, pointerLevel, isReference, isConst);

    if (ParseForStringToken("<") && !ParseTemplateArguments(templateArgs))
        return Fail(PARSE_TEMPLATE_BRACKETS);

    int writtenLevel = 0;
    bool writtenReference = false;
    GetRefAndPointerLevel(writtenLevel, writtenReference);
    type = kelInterpreterType(GetTypeFromString(word, className), pointerLevel + writtenLevel,
                              isReference || writtenReference, word, isConst);
    return true;
}

// template-arguments := "<" { ( identifier | keyword ) [ "," ] } ">"   ("<" already read)
bool kelParser::ParseTemplateArguments(std::list<std::string>& templateArgs)
{
    kelToken token;
    while (PeekRealToken(token) && (token.IsIdentifier() || token.IsKeyword())) {
        ReadToken();
        templateArgs.push_back(token.GetString());
        ParseForStringToken(",");
    }
    return ParseForStringToken(">");
}

// marks := { "*" } [ "&" ]
void kelParser::GetRefAndPointerLevel(int& pointerLevel, bool& isReference)
{
    kelToken token;
    pointerLevel = 0;
    while (PeekRealToken(token) && token.IsOperator(TOKEN_ID_STAR)) {
        ReadToken();
        ++pointerLevel;
    }
    isReference = false;
    if (PeekRealToken(token) && token.IsOperator(TOKEN_ID_AMPERSAND)) {
        ReadToken();
        isReference = true;
    }
}

InterpreterValueType kelParser::GetTypeFromString(const std::string& typeWord, const std::string* className) const
{
    struct WordKind
    {
        const char* word;
        InterpreterValueType kind;
    };
    static const WordKind kWords[] = {
        {"void", TYPE_VOID},          {"bool", TYPE_BOOL},          {"string", TYPE_STRING},
        {"char", TYPE_CHAR},          {"unsigned char", TYPE_CHAR}, {"unsigned long", TYPE_INT},
        {"unsigned short", TYPE_INT}, {"unsigned int", TYPE_INT},   {"long", TYPE_INT},
        {"short", TYPE_INT},          {"int", TYPE_INT},            {"float", TYPE_DOUBLE},
        {"double", TYPE_DOUBLE},      {"function", TYPE_FUNCTION},
    };

    if (IsUserType(typeWord) || (className != nullptr && *className == typeWord))
        return TYPE_OBJECT;
    if (IsTemplateType(typeWord))
        return TYPE_TEMPLATE;
    for (const WordKind& entry : kWords) {
        if (typeWord == entry.word)
            return entry.kind;
    }
    return TYPE_UNKNOWN;
}

// typedef := "typedef" [ "const" ] ( type-word marks alias
//                                  | type-word marks "(" [ "*" ] alias ")" parameters
//                                  | ( "class" | "struct" ) class alias ) ";"
bool kelParser::ParseTypedef(kelInterpreterNode*& out)
{
    out = nullptr;
    kelToken token;
    PeekRealToken(token);
    ReadToken();

    bool isConst = false;
    if (PeekRealToken(token) && token.IsKeyword(TOKEN_ID_CONST)) {
        ReadToken();
        isConst = true;
    }

    kelToken typeToken;
    if (!PeekRealToken(typeToken))
        return Fail(PARSE_TYPEDEF);

    // An alias must be a plain name: a built-in type word, a keyword, a constant or
    // a separator can never be used as a type afterwards.
    auto readAlias = [this](std::string& alias) {
        kelToken aliasToken;
        if (!PeekRealToken(aliasToken) || !aliasToken.IsIdentifier() || IsBuildInType(aliasToken))
            return false;
        ReadToken();
        alias = aliasToken.GetString();
        return true;
    };

    if (typeToken.IsKeyword(TOKEN_ID_CLASS) || typeToken.IsKeyword(TOKEN_ID_STRUCT)) {
        ReadToken();
        kelInterpreterNode* classNode = nullptr;
        std::string className;
        if (!ParseClass(typeToken.GetId() == TOKEN_ID_STRUCT, classNode, className))
            return false;
        std::string alias;
        const kelInterpreterType type(TYPE_OBJECT, 0, false, className, false);
        if (readAlias(alias) && ParseForStringToken(";") && RegisterTypedefItem(type, alias)) {
            out = new kelTypedefNode(type, alias, classNode);
            return true;
        }
        // The class is registered as a user type by now; keep its node alive for as
        // long as the registry may refer to it.
        m_OrphanClasses.push_back(kelHandle<kelInterpreterNode>(classNode));
        return Fail(PARSE_TYPEDEF);
    }

    if (!IsTokenValidType(typeToken))
        return Fail(PARSE_TYPEDEF);
    ReadToken();
    int pointerLevel = 0;
    bool isReference = false;
    GetRefAndPointerLevel(pointerLevel, isReference);

    kelToken next;
    if (PeekRealToken(next) && next.IsParenthisOpen()) {
        ReadToken();
        if (PeekRealToken(next) && next.IsOperator(TOKEN_ID_STAR))
            ReadToken();
        std::string alias;
        std::vector<kelHandle<kelVariableDeclarationNode>> parameters;
        const kelInterpreterType type(TYPE_FUNCTION, 0, false, "", false);
        if (readAlias(alias) && ParseForStringToken(")") && ParseArgumentDeclarationList(parameters) &&
            ParseForStringToken(";") && RegisterTypedefItem(type, alias)) {
            out = new kelTypedefNode(type, alias, nullptr);
            return true;
        }
        return Fail(PARSE_TYPEDEF);
    }

    // The alias stands for the final type: a typedef of a typedef and a const
    // typedef resolve here, so every registry entry holds a type of a real kind.
    std::string word = typeToken.GetString();
    int aliasLevel = 0;
    bool aliasReference = false;
    SubstituteTypedefs(m_Typedefs, word, aliasLevel, aliasReference, isConst);
    const kelInterpreterType type(GetTypeFromString(word, nullptr), aliasLevel + pointerLevel,
                                  aliasReference || isReference, word, isConst);
    std::string alias;
    if (readAlias(alias) && ParseForStringToken(";") && RegisterTypedefItem(type, alias)) {
        out = new kelTypedefNode(type, alias, nullptr);
        return true;
    }
    return Fail(PARSE_TYPEDEF);
}

bool kelParser::RegisterTypedefItem(const kelInterpreterType& type, const std::string& alias)
{
    // A typedef may repeat an alias for the very same type, as in C++ (a host that
    // parses one script twice meets its typedefs again): nothing changes then.
    const std::size_t index = FindTypedef(m_Typedefs, alias);
    if (index != m_Typedefs.size())
        return IsSameAliasedType(m_Typedefs[index].GetType(), type);
    if (type.GetType() == TYPE_OBJECT && type.GetPointerLevel() <= 0 && type.GetTypeString() == alias)
        return true;
    m_Typedefs.emplace_back(type, alias);
    return true;
}

bool kelParser::IsTypedefType(const std::string& name) const
{
    return FindTypedef(m_Typedefs, name) != m_Typedefs.size();
}

bool kelParser::GetTypedefSubstitution(const std::string& name, kelInterpreterType& type) const
{
    const std::size_t index = FindTypedef(m_Typedefs, name);
    if (index == m_Typedefs.size())
        return false;
    type = m_Typedefs[index].GetType();
    return true;
}

bool kelParser::RegisterUserType(const kelClassDeclarationNode* node)
{
    m_UserTypes.push_back(node);
    return true;
}

bool kelParser::IsUserType(const std::string& name) const
{
    for (const kelClassDeclarationNode* node : m_UserTypes) {
        if (node->GetName() == name)
            return true;
    }
    return false;
}

bool kelParser::IsUserTypeDefined(const std::string& name) const
{
    for (const kelClassDeclarationNode* node : m_UserTypes) {
        if (node->GetName() == name && node->GetClassBlock() != nullptr)
            return true;
    }
    return false;
}

bool kelParser::IsTemplateType(const std::string& name) const
{
    for (const std::string& parameter : m_TemplateParameters) {
        if (parameter == name)
            return true;
    }
    return false;
}

bool kelParser::IsBuildInType(const kelToken& token) const
{
    const int id = token.GetId();
    return id >= TOKEN_ID_FIRST_TYPE_WORD && id <= TOKEN_ID_LAST_TYPE_WORD && id != TOKEN_ID_UNSIGNED;
}

bool kelParser::IsTokenValidType(const kelToken& token) const
{
    if (IsBuildInType(token))
        return true;
    const std::string& text = token.GetString();
    return IsUserType(text) || IsTemplateType(text) || IsTypedefType(text);
}

bool kelParser::IsVariableScopeModifier(const kelToken& token)
{
    return token.IsKeyword(TOKEN_ID_STATIC) || token.IsKeyword(TOKEN_ID_EXTERN);
}

void kelParser::ClearUserTypes()
{
    m_UserTypes.clear();
    m_OrphanClasses.clear();
}
