// Syntax: the recursive-descent parser that turns the token stream of one
// tokenizer into a tree of nodes. The class is one parser; its operations are
// implemented in several files by area: core and statements (kelParser.cpp),
// type words and typedefs (kelParserType.cpp), declarations
// (kelParserDeclaration.cpp), classes and templates (kelParserClass.cpp) and
// expressions (kelParserExpression.cpp).
#ifndef TARVO_KELPARSER_H
#define TARVO_KELPARSER_H

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "dllexport.h"
#include "kelHandle.h"
#include "kelInterpreterType.h"
#include "kelToken.h"
#include "kelTokenizer.h"
#include "kelClassScope.h"

class kelClassBlockNode;
class kelClassDeclarationNode;
class kelInterpreterNode;
class kelOperatorNode;
class kelVariableDeclarationNode;

/// One entry of the parser's typedef registry: an alias and the type it stands for.
class TARVO_API kelTypedefItem
{
public:
    kelTypedefItem(const kelInterpreterType& type, const std::string& alias);
    const kelInterpreterType& GetType() const { return m_Type; }
    const std::string& GetAlias() const { return m_strAlias; }

private:
    kelInterpreterType m_Type;
    std::string m_strAlias;
};

/// The parser. Every parse operation returns true with its new node in the
/// out-parameter, which the caller then owns, or false after recording an error
/// code (some failures record none: that is how the end of a block, a class body
/// or a case label is found). Recording an error prints the parser's error block
/// at once; a later code replaces an earlier one.
class TARVO_API kelParser
{
    // The native-function adapter parses prototype texts with ParseFunction.
    friend class kelNativeFcnWrapperBaseAdapter;

public:
    /// A parser over `tokenizer`, which it never owns.
    explicit kelParser(kelTokenizer* const tokenizer);
    ~kelParser();
    // The parser owns its program tree, which a copy must not share.
    kelParser(const kelParser&) = delete;
    kelParser& operator=(const kelParser&) = delete;

    /// Parses the tokenizer's whole input as one braced block and keeps it as the
    /// program node. False when the block fails or any error was recorded.
    bool Parse();
    /// The program node of the last successful parse, or null; the parser keeps it.
    kelInterpreterNode* GetProgramNode() const { return m_pProgramNode; }
    bool IsError() const { return m_bError; }
    int GetErrorCode() const { return m_nErrorCode; }

private:
    // --- core (kelParser.cpp) ---
    // The deepest nesting of statements and expressions the parser accepts; one
    // budget, counted in m_nNestingDepth by the statement and expression readers.
    static constexpr int m_nMaxNestingDepth = 1000;

    bool ParseFunction();
    void Init();
    void SetError(int code);
    // Records `code` and fails: a reader that cannot go on ends with `return Fail(code);`.
    bool Fail(int code);
    // As Fail, but keeps the code of an error recorded before, which tells more.
    bool FailFirst(int code);
    // Consumes the next real token when its text is `text` (of whatever kind, as
    // ParseForStringToken compares), or when it passes `test`; otherwise fails with `code`.
    bool Expect(const std::string& text, int code);
    bool Expect(bool (kelToken::*test)() const, int code);
    // Consumes the next real token when it is an identifier, its text into `name`;
    // otherwise fails with `code`.
    bool ExpectIdentifier(std::string& name, int code);
    void HandleError();
    void SetProgramNode(kelInterpreterNode* node);
    bool PeekRealToken(kelToken& token);
    bool ReadToken();
    bool ParseForStringToken(const std::string& text);
    // The token is an operator of the text `text`.
    static bool IsOperatorText(const kelToken& token, const char* text);
    bool ParseStatement(kelInterpreterNode*& out, const std::string* className);
    bool ParseBlock(kelInterpreterNode*& out, bool bracesRequired);
    // The statements of a block or a case label, up to the first that fails; false
    // when that statement consumed tokens (or one succeeded without consuming any).
    bool ParseStatementList(std::list<kelHandle<kelInterpreterNode>>& statements);

    // --- statements (kelParser.cpp) ---
    bool ParseKeyword(const kelToken& token, kelInterpreterNode*& out, const std::string* className);
    bool ParseIf(kelInterpreterNode*& out);
    bool ParseWhile(kelInterpreterNode*& out);
    bool ParseDo(kelInterpreterNode*& out);
    bool ParseFor(kelInterpreterNode*& out);
    bool ParseSwitch(kelInterpreterNode*& out);
    bool ParseCaseOrDefaultForSwitch(kelInterpreterNode*& out, bool& isDefault);
    bool ParseOpeningExpression(std::unique_ptr<kelInterpreterNode>& out, bool keepTerminator);
    bool ParseClosingStatement(std::unique_ptr<kelInterpreterNode>& out);
    // ParseExpression into an owner, neither stopping at a comma nor reading an index.
    bool ParseOwnedExpression(std::unique_ptr<kelInterpreterNode>& out, bool keepTerminator);

    // --- classes and templates (kelParserClass.cpp) ---
    bool ParseClass(bool isStruct, kelInterpreterNode*& out, std::string& className);
    bool ParseClassBlock(const std::string& className, kelClassBlockNode*& out, bool isStruct);
    bool PeekAndReadClassScope(InterpreterClassScope& scope);
    bool ParseTemplate(kelInterpreterNode*& out);
    bool ParseTemplateArgumentList(std::list<std::string>& names);

    // --- type words and typedefs (kelParserType.cpp) ---
    kelInterpreterType ReadAndSubstitueTypeToken(bool isConst, const std::string* className,
                                                 std::list<std::string>& templateArgs);
    void GetRefAndPointerLevel(int& pointerLevel, bool& isReference);
    bool ParseTemplateArguments(std::list<std::string>& templateArgs);
    InterpreterValueType GetTypeFromString(const std::string& typeWord, const std::string* className) const;
    bool ParseTypedef(kelInterpreterNode*& out);
    bool RegisterTypedefItem(const kelInterpreterType& type, const std::string& alias);
    bool IsTypedefType(const std::string& name) const;
    bool GetTypedefSubstitution(const std::string& name, kelInterpreterType& type) const;
    bool RegisterUserType(const kelClassDeclarationNode* node);
    bool IsUserType(const std::string& name) const;
    bool IsUserTypeDefined(const std::string& name) const;
    bool IsTemplateType(const std::string& name) const;
    bool IsBuildInType(const kelToken& token) const;
    bool IsTokenValidType(const kelToken& token) const;
    bool IsVariableScopeModifier(const kelToken& token);
    // Forgets every registered class. The registry points into the program tree, so
    // it must be emptied before a new parse replaces (and deletes) that tree.
    void ClearUserTypes();
    // ReadAndSubstitueTypeToken that tells a failure (an unclosed template argument
    // list, code 2026) from an unknown type, so declarations can stop right there.
    bool ReadTypeToken(bool isConst, const std::string* className, std::list<std::string>& templateArgs,
                       kelInterpreterType& type);
    // Class declarations of class-form typedefs that failed after their class was read.
    // They stay registered as user types, so the parser keeps them alive until the
    // registry is cleared.
    std::list<kelHandle<kelInterpreterNode>> m_OrphanClasses;

    // --- declarations (kelParserDeclaration.cpp) ---
    bool ParseVarDeclarationOrFunction(kelInterpreterNode*& out, bool isConst, bool isVirtual,
                                       const std::string* className, bool isDestructor);
    bool ParseArgumentDeclarationList(std::vector<kelHandle<kelVariableDeclarationNode>>& parameters);
    bool ParseConstructorInitList(const std::string& functionName, std::list<kelHandle<kelInterpreterNode>>& entries);
    // The three forms that ParseVarDeclarationOrFunction tells apart once it has read
    // the type (and the name, for the last two).
    bool ParseFunctionPointerDeclarator(kelInterpreterNode*& out, const std::list<std::string>& templateArgs);
    bool ParseFunctionDeclarationRest(kelInterpreterNode*& out, const std::string& name,
                                      const kelInterpreterType& returnType, bool isVirtual, bool isDestructor);
    bool ParseDeclarators(kelInterpreterNode*& out, const std::string& firstName, const kelInterpreterType& type,
                          const std::list<std::string>& templateArgs);

    // --- expressions (kelParserExpression.cpp) ---
    // The expression tests drive these members directly, flags included.
    friend class kelParserExpressionTest;
    bool ParseExpression(kelInterpreterNode*& out, bool stopAtComma, bool keepTerminator, bool isIndex);
    // The steps of ParseExpression, over the state of one expression level.
    struct ExpressionChain;
    enum ExpressionStep
    {
        // The expression has ended.
        EXPRESSION_END,
        // An infix operator was taken: the next term begins with a primary.
        EXPRESSION_NEXT_TERM,
        // An index continues the operand: its postfix forms and an operator follow.
        EXPRESSION_SAME_TERM
    };
    // The primary of a term; `pendedPrefix` when it was a prefix operator, which waits
    // for the rest of the chain. No operand for an operator word that takes its operand
    // like a prefix: the infix step makes it an operator without a left side.
    bool ParsePrimary(ExpressionChain& chain, std::unique_ptr<kelInterpreterNode>& operand, std::string& name,
                      bool& pendedPrefix);
    // A primary that begins with the name `name`, which is read already.
    bool ParseNamePrimary(const std::string& name, std::unique_ptr<kelInterpreterNode>& operand);
    bool ParsePostfix(std::unique_ptr<kelInterpreterNode>& operand, const std::string& name);
    bool ParseInfixOrEnd(ExpressionChain& chain, std::unique_ptr<kelInterpreterNode>& operand,
                         kelInterpreterNode*& out, ExpressionStep& step);
    bool ParseArgumentList(std::list<kelHandle<kelInterpreterNode>>& arguments);
    bool ParseSizeof(kelInterpreterNode*& out);
    bool IsUnaryOperator(const kelToken& token) const;
    // The argument list as raw nodes that the caller owns, also after a failure, so
    // that `new` can keep a single argument as its initialiser.
    bool ParseArgumentNodes(std::vector<kelInterpreterNode*>& arguments);
    // The rest of a `new` expression after the word: type, arguments, template arguments.
    bool ParseNewOperator(kelInterpreterNode*& out);

    kelTokenizer* const m_pTokenizer;
    kelInterpreterNode* m_pProgramNode;
    bool m_bError;
    int m_nErrorCode;
    std::vector<const kelClassDeclarationNode*> m_UserTypes;
    std::vector<kelTypedefItem> m_Typedefs;
    std::list<std::string> m_TemplateParameters;
    // Nesting depth of statements and expressions being parsed; deep nesting is
    // refused with an error before it can exhaust the native stack.
    int m_nNestingDepth;
    // Set by the native-function adapter: a prototype that does not parse is refused
    // without printing the error block.
    bool m_bQuiet;
};

/// The operator node for an operator token, both children empty; null when the
/// token has no operator node. `prefix` asks for the prefix form of "+", "-", "*"
/// and "&" (also used for postfix "++" and "--").
TARVO_API kelOperatorNode* CreateOperatorNode(const kelToken& token, bool prefix);

/// The rotation walk of the expression parser: from `node` down the chain of left
/// children while they are operators of at least `level` with a left child of their
/// own; the last node reached. At the assignment level, which associates to the right,
/// the walk does not enter a left child of that same level. Null for a null
/// node or a node that is no operator.
TARVO_API kelInterpreterNode* FindRotationNode(kelInterpreterNode* node, int level);

/// class + "#" + method, or the method alone when the class is empty. Defined with
/// the name separators of the runtime, which the tree uses; declared here as well
/// for hosts, which see only the public headers.
TARVO_API std::string GetQualifiedMethodName(const std::string& className, const std::string& methodName);

#endif
