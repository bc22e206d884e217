// Syntax: declaration parsing. Everything that begins with a type: variables with
// several declarators, array sizes and initialisers, objects with constructor
// arguments, function-pointer variables, and functions, methods, constructors and
// destructors with their parameter and initialiser lists.
#include <memory>
#include <string>
#include <vector>

#include "kelInterpreterEnvironment.h"
#include "kelInterpreterValue.h"
#include "runtime/kelRuntimeException.h"
#include "kelParser.h"
#include "syntax/kelSyntaxErrors.h"
#include "tree/kelFunctionCallNode.h"
#include "tree/kelFunctionDeclarationNode.h"
#include "tree/kelVariableDeclarationNode.h"

namespace {

// Array-size markers of a variable declaration.
constexpr int kNoArray = -1;
constexpr int kSizeAtRunTime = -2;

// A size written in brackets is computed at once, with no script context, in a
// silent environment of its own: constant arithmetic gives a fixed size and frees
// the expression. Whatever needs the script's state throws there; the size is then
// -2 and the expression stays, to be computed when the declaration executes.
int EvaluateArraySize(std::unique_ptr<kelInterpreterNode>& sizeExpression)
{
    int size = 0;
    try {
        kelInterpreterEnvironment env;
        env.SetSilentMode(true);
        kelInterpreterValue value;
        if (sizeExpression && sizeExpression->Execute(EXECUTE_VALUE, value, env))
            size = static_cast<int>(value.GetInt());
    } catch (const kelRuntimeException&) {
        return kSizeAtRunTime;
    } catch (...) {
        return kSizeAtRunTime;
    }
    sizeExpression.reset();
    return size;
}

// A lone void parameter declares no parameter at all: f(void) is f().
bool HasParameters(const std::vector<kelHandle<kelVariableDeclarationNode>>& parameters)
{
    if (parameters.size() != 1)
        return !parameters.empty();
    return parameters.front()->GetType() != kelInterpreterType(TYPE_VOID);
}

} // namespace

// declaration := type [ "<" { ( identifier | keyword ) [ "," ] } ">" ]
//                ( "(" "*" identifier ")" parameters
//                | name "(" arguments ")" ";"
//                | name parameters [ "const" ] [ ":" init-list ] ( block | ";" )
//                | declarator { "," declarator } ";" )
bool kelParser::ParseVarDeclarationOrFunction(kelInterpreterNode*& out, bool isConst, bool isVirtual,
                                               const std::string* className, bool isDestructor)
{
    out = nullptr;
    std::list<std::string> templateArgs;
    kelInterpreterType type;
    if (!ReadTypeToken(isConst, className, templateArgs, type))
        return false;

    if (ParseForStringToken("<") && !ParseTemplateArguments(templateArgs))
        return false;

    kelToken token;

    const std::string typeText = type.GetTypeString();
    const bool parenthesisFollows = PeekRealToken(token) && token.IsParenthisOpen();
    const bool isConstructor =
        !isDestructor && className != nullptr && typeText == *className && parenthesisFollows;
    if (!isConstructor && !isDestructor && parenthesisFollows)
        return ParseFunctionPointerDeclarator(out, templateArgs);

    std::string name;
    if (isConstructor) {
        name = typeText;
    } else if (isDestructor) {
        name = "~" + typeText;
    } else {
        if (!ExpectIdentifier(name, PARSE_NO_DECLARED_NAME))
            return false;
    }

    if (!PeekRealToken(token))
        return Fail(PARSE_END_OF_INPUT);
    if (token.IsParenthisOpen()) {
        if (type.IsReference())
            return Fail(PARSE_REFERENCE_FUNCTION);
        // An object with constructor arguments, Foo f(1, 2);, differs from a function
        // prototype, Foo f(int a);, only by what stands behind the "(". Constructors
        // and destructors are always functions.
        if (type.GetType() == TYPE_OBJECT && !isConstructor && !isDestructor) {
            kelTokenizerState* state = m_pTokenizer->SaveState();
            ReadToken();
            kelToken first;
            const bool isObject = PeekRealToken(first) && !IsTokenValidType(first) && !first.IsParenthisClose() &&
                                  !first.IsKeyword(TOKEN_ID_CONST);
            m_pTokenizer->RestoreState(state);
            if (isObject) {
                std::list<kelHandle<kelInterpreterNode>> arguments;
                if (!ParseArgumentList(arguments) || !ParseForStringToken(";"))
                    return Fail(PARSE_OBJECT_ARGUMENTS);
                out = new kelVariableDeclarationNode(name, type, kNoArray, nullptr, nullptr,
                                                     CreateFunctionCallNode(typeText, arguments), templateArgs);
                return true;
            }
        }
        return ParseFunctionDeclarationRest(out, name, type, isVirtual, isDestructor);
    }
    // A destructor is nothing but a function; a "~Foo" variable cannot be declared.
    if (isDestructor || (!token.IsStatementTerminator() && !token.IsOperator()))
        return Fail(PARSE_BAD_FOLLOWER);
    return ParseDeclarators(out, name, type, templateArgs);
}

// function-pointer := "(" "*" identifier ")" parameters
bool kelParser::ParseFunctionPointerDeclarator(kelInterpreterNode*& out, const std::list<std::string>& templateArgs)
{
    out = nullptr;
    kelToken token;
    ReadToken();
    if (!PeekRealToken(token) || !token.IsOperator(TOKEN_ID_STAR))
        return Fail(PARSE_FUNCTION_POINTER);
    ReadToken();
    std::string name;
    if (!ExpectIdentifier(name, PARSE_FUNCTION_POINTER))
        return false;
    if (!Expect(&kelToken::IsParenthisClose, PARSE_FUNCTION_POINTER))
        return false;
    std::vector<kelHandle<kelVariableDeclarationNode>> parameters;
    if (!ParseArgumentDeclarationList(parameters)) {
        ParseForStringToken(";");
        return Fail(PARSE_FUNCTION_POINTER);
    }
    out = new kelVariableDeclarationNode(name, kelInterpreterType(TYPE_FUNCTION), kNoArray, nullptr, nullptr,
                                         nullptr, templateArgs);
    return true;
}

// function-rest := parameters [ "const" ] [ ":" init-list ] ( block | ";" )
bool kelParser::ParseFunctionDeclarationRest(kelInterpreterNode*& out, const std::string& name,
                                             const kelInterpreterType& returnType, bool isVirtual, bool isDestructor)
{
    out = nullptr;
    std::vector<kelHandle<kelVariableDeclarationNode>> parameters;
    if (!ParseArgumentDeclarationList(parameters))
        return Fail(PARSE_FUNCTION);
    kelToken token;
    bool isConstFunction = false;
    if (PeekRealToken(token) && token.IsKeyword(TOKEN_ID_CONST)) {
        ReadToken();
        isConstFunction = true;
    }
    std::list<kelHandle<kelInterpreterNode>> initList;
    if (PeekRealToken(token) && token.IsSpecialChar(TOKEN_ID_COLON)) {
        ReadToken();
        if (!ParseConstructorInitList(name, initList))
            return Fail(PARSE_FUNCTION_INIT_LIST);
    }
    kelInterpreterNode* body = nullptr;
    if (!ParseBlock(body, false))
        return Fail(PARSE_FUNCTION);
    if (isDestructor && HasParameters(parameters)) {
        delete body;
        return Fail(PARSE_DESTRUCTOR_PARAMETERS);
    }
    out = new kelInterpreterFunctionDeclarationNode(name, isConstFunction, isVirtual, returnType, parameters, body,
                                                    initList);
    return true;
}

// declarator := name { "[" expression "]" } [ "=" expression ]
// Every declarator has the type read once for the statement, marks included.
bool kelParser::ParseDeclarators(kelInterpreterNode*& out, const std::string& firstName,
                                 const kelInterpreterType& type, const std::list<std::string>& templateArgs)
{
    out = nullptr;
    const std::string typeText = type.GetTypeString();
    std::unique_ptr<kelVariableDeclarationNode> first;
    kelVariableDeclarationNode* last = nullptr;
    std::string name = firstName;
    kelToken token;
    for (;;) {
        int arraySize = kNoArray;
        bool hasBrackets = false;
        std::unique_ptr<kelInterpreterNode> sizeExpression;
        while (PeekRealToken(token) && token.IsArrayOperator()) {
            ReadToken();
            hasBrackets = true;
            kelInterpreterNode* expression = nullptr;
            if (!ParseExpression(expression, true, true, false))
                return Fail(PARSE_DECLARATION_EXPRESSION);
            sizeExpression.reset(expression);
            if (!Expect(&kelToken::IsArrayStop, PARSE_ARRAY_NOT_CLOSED))
                return false;
            arraySize = EvaluateArraySize(sizeExpression);
        }

        std::unique_ptr<kelInterpreterNode> initializer;
        if (PeekRealToken(token) && token.IsOperator(TOKEN_ID_ASSIGN)) {
            if (hasBrackets)
                return Fail(PARSE_ARRAY_INITIALIZER);
            ReadToken();
            kelInterpreterNode* expression = nullptr;
            if (!ParseExpression(expression, true, true, false))
                return Fail(PARSE_DECLARATION_EXPRESSION);
            initializer.reset(expression);
        }
        if (type.IsReference() && !initializer)
            return Fail(PARSE_REFERENCE_WITHOUT_INIT);

        kelInterpreterNode* constructorCall = nullptr;
        if (type.GetType() == TYPE_OBJECT)
            constructorCall = new kelFunctionCallNode(typeText, std::list<kelHandle<kelInterpreterNode>>(), nullptr);
        auto* node = new kelVariableDeclarationNode(name, type, arraySize, sizeExpression.release(),
                                                    initializer.release(), constructorCall, templateArgs);
        if (last == nullptr)
            first.reset(node);
        else
            last->SetNextDeclaration(node);
        last = node;

        if (!PeekRealToken(token))
            return Fail(PARSE_END_OF_INPUT);
        if (token.IsStatementTerminator()) {
            ReadToken();
            out = first.release();
            return true;
        }
        if (!token.IsOperator(TOKEN_ID_COMMA))
            return Fail(PARSE_BAD_FOLLOWER);
        ReadToken();
        if (!ExpectIdentifier(name, PARSE_MISSING_NAME))
            return false;
        if (!PeekRealToken(token))
            return Fail(PARSE_END_OF_INPUT);
    }
}

// parameters := "(" { [ "const" ] [ "struct" | "class" ] type [ identifier ] [ "," ] } ")"
bool kelParser::ParseArgumentDeclarationList(std::vector<kelHandle<kelVariableDeclarationNode>>& parameters)
{
    if (!ParseForStringToken("("))
        return false;
    kelToken token;
    bool isConst = false;
    int count = 0;
    for (;;) {
        if (!PeekRealToken(token))
            return false;
        if (token.IsParenthisClose()) {
            ReadToken();
            return true;
        }
        if (token.IsKeyword(TOKEN_ID_CONST)) {
            ReadToken();
            isConst = true;
            continue;
        }
        if (token.IsKeyword(TOKEN_ID_STRUCT) || token.IsKeyword(TOKEN_ID_CLASS)) {
            ReadToken();
            continue;
        }
        if (!IsTokenValidType(token))
            return Fail(PARSE_PARAMETER_TYPE);
        ++count;
        std::list<std::string> templateArgs;
        kelInterpreterType type;
        if (!ReadTypeToken(isConst, nullptr, templateArgs, type))
            return false;
        if (!PeekRealToken(token) ||
            !(token.IsIdentifier() || token.IsOperator(TOKEN_ID_COMMA) || token.IsParenthisClose())) {
            return Fail(PARSE_PARAMETER);
        }
        std::string name;
        if (token.IsIdentifier()) {
            ReadToken();
            name = token.GetString();
        } else {
            name = "___par_" + std::to_string(count);
        }
        parameters.push_back(kelHandle<kelVariableDeclarationNode>(
            new kelVariableDeclarationNode(name, type, kNoArray, nullptr, nullptr, nullptr, std::list<std::string>())));
        isConst = false;
        if (PeekRealToken(token) && token.IsOperator(TOKEN_ID_COMMA))
            ReadToken();
    }
}

// init-list := [ identifier "(" [ expression { "," expression } ] ")" { "," init-list } ]
bool kelParser::ParseConstructorInitList(const std::string&,
                                         std::list<kelHandle<kelInterpreterNode>>& entries)
{
    kelToken token;
    for (;;) {
        if (!PeekRealToken(token) || !token.IsIdentifier())
            return true;
        ReadToken();
        const std::string entryName = token.GetString();
        if (!Expect(&kelToken::IsParenthisOpen, PARSE_INIT_LIST))
            return false;
        std::list<kelHandle<kelInterpreterNode>> arguments;
        while (PeekRealToken(token)) {
            if (token.IsParenthisClose()) {
                ReadToken();
                break;
            }
            kelInterpreterNode* argument = nullptr;
            if (!ParseExpression(argument, true, true, false))
                return Fail(PARSE_INIT_LIST);
            arguments.push_back(kelHandle<kelInterpreterNode>(argument));
            if (PeekRealToken(token)) {
                if (token.IsOperator(TOKEN_ID_COMMA))
                    ReadToken();
                else if (!token.IsParenthisClose()) {
                    return Fail(PARSE_INIT_LIST);
                }
            }
        }
        entries.push_back(kelHandle<kelInterpreterNode>(new kelFunctionCallNode(entryName, arguments, nullptr)));
        if (!PeekRealToken(token) || !token.IsOperator(TOKEN_ID_COMMA))
            return true;
        ReadToken();
    }
}
