// Syntax: the expression half of the parser. It reads one expression into a tree of
// operator, call and leaf nodes and leaves the token stream just behind it. There is
// no precedence climbing: each infix operator parses everything to its right by a
// recursive call, and one rotation rule over the numeric operator levels (lower binds
// tighter) puts the tree in order afterwards.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "runtime/kelInterpreterValue.h"
#include "syntax/kelParser.h"
#include "tree/kelAccessOperatorNode.h"
#include "tree/kelFunctionCallNode.h"
#include "tree/kelOperatorNode.h"
#include "tree/kelVariableNode.h"

namespace {

// Parser error codes recorded by the expression reader.
constexpr int kErrorNoOperand = 1000;
constexpr int kErrorParenthesisNotClosed = 1001;
constexpr int kErrorParenthesisedExpression = 1002;
constexpr int kErrorIndexNotClosed = 1012;
constexpr int kErrorNameIndex = 1016;
constexpr int kErrorNewType = 1019;
constexpr int kErrorArgumentList = 1020;
constexpr int kErrorDefinedNotClosed = 1021;
constexpr int kErrorNoOperatorNode = 1026;
constexpr int kErrorSizeof = 2024;

// Assignment is the one level that associates to the right, as in C++: a = b = 5
// stores 5 in b and then in a.
constexpr int kAssignmentLevel = 13;

bool IsRightAssociative(int level)
{
    return level == kAssignmentLevel;
}

// Whether an operator of `childLevel` below an operator of `level` may stay below it
// when the two are rearranged: looser levels always, equal levels unless they
// associate to the right.
bool StaysBelow(int childLevel, int level)
{
    return childLevel > level || (childLevel == level && !IsRightAssociative(level));
}

kelOperatorNode* AsOperator(kelInterpreterNode* node)
{
    return node && node->IsOperator() ? dynamic_cast<kelOperatorNode*>(node) : nullptr;
}

bool IsOperatorToken(const kelToken& token, const char* text)
{
    return token.IsOperator() && token.GetString() == text;
}

// The separators that end an expression without belonging to it.
bool IsClosingSeparator(const kelToken& token)
{
    if (!token.IsSpecialChar())
        return false;
    const std::string& text = token.GetString();
    return text == ":" || text == "]" || text == ")";
}

// The operator words and signs that only ever stand in front of their operand. After
// a complete operand they have no meaning: a ! b is a mistake, not a negation of b.
bool IsPrefixOnly(const kelToken& token)
{
    const std::string& text = token.GetString();
    return text == "!" || text == "~" || text == "++" || text == "--" || text == "new" || text == "delete" ||
           text == "typeof" || text == "__exists" || text == "_*exists" || text == "__dbghalt";
}

// Script ints are 32 bits wide. A hexadecimal constant keeps the low 32 bits of
// its value, as a C int initialised with it does; a decimal constant saturates at
// the 32-bit bound the way the runtime's own reading of decimal text does.
int ReadIntConstant(const std::string& text)
{
    const std::size_t size = text.size();
    if (text.compare(0, 2, "0x") == 0) {
        std::uint32_t value = 0;
        for (std::size_t pos = 2; pos < size; ++pos) {
            const char c = text[pos];
            std::uint32_t digit;
            if (c >= '0' && c <= '9')
                digit = static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = static_cast<std::uint32_t>(c - 'A' + 10);
            else
                break;
            value = (value << 4) | digit;
        }
        return static_cast<std::int32_t>(value);
    }
    std::int64_t value = 0;
    for (std::size_t pos = 0; pos < size && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10 + (text[pos] - '0');
        if (value > INT32_MAX)
            return INT32_MAX;
    }
    return static_cast<std::int32_t>(value);
}

// The literal a constant token stands for, by its sub-kind.
kelInterpreterValue ReadConstant(const kelToken& token)
{
    const std::string& text = token.GetString();
    if (token.IsIntNumber())
        return kelInterpreterValue(ReadIntConstant(text));
    if (token.IsFloatNumber())
        return kelInterpreterValue(std::atof(text.c_str()));
    if (token.IsChar()) {
        if (text.empty())
            return kelInterpreterValue('\0');
        if (text.size() > 1 && text[0] == kelEscapeChar)
            return kelInterpreterValue(kelTokenizer::GetStringEscapeChar(text[1])[0]);
        return kelInterpreterValue(text[0]);
    }
    if (token.IsBool())
        return kelInterpreterValue(text == "true");
    return kelInterpreterValue(text);
}

// Combines operator `op` with the tree `right` parsed to its right and answers the
// new root. The right tree was built as if `op` were not there; when its leftmost
// operand is held by operators that bind tighter than `op` (or as tight, for a level
// that associates to the left), `op` takes that operand and slides in below them.
kelInterpreterNode* CombineByRotation(kelOperatorNode* op, kelInterpreterNode* right)
{
    const int level = op->GetOperatorLevel();
    kelOperatorNode* top = AsOperator(right);
    if (!top || !top->GetLeftNode() || !StaysBelow(top->GetOperatorLevel(), level)) {
        op->SetRightNode(right);
        return op;
    }
    kelOperatorNode* pivot = AsOperator(FindRotationNode(top, level));
    op->SetRightNode(pivot->GetLeftNode());
    pivot->SetLeftNode(op);
    return top;
}

// Restores the parser's nesting depth when an expression level is left, whichever
// way it is left. Each level counts once; a chain of indices inside one level counts
// once more per index, because it deepens the tree just as nesting does.
class NestingScope
{
public:
    explicit NestingScope(int& depth) : m_rDepth(depth), m_nSaved(depth) { ++m_rDepth; }
    ~NestingScope() { m_rDepth = m_nSaved; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;

    void Deepen() { ++m_rDepth; }

private:
    int& m_rDepth;
    const int m_nSaved;
};

} // namespace

kelOperatorNode* CreateOperatorNode(const kelToken& token, bool prefix)
{
    if (!token.IsOperator())
        return nullptr;
    const std::string& text = token.GetString();
    // Level 0: access.
    if (text == ".")
        return new kelObjectElementNode();
    if (text == "->")
        return new kelPointerDereferenceOperatorNode();
    if (text == "[")
        return new kelArrayElementNode();
    if (text == "typeof")
        return new kelTypeofOperatorNode();
    if (text == "__exists")
        return new kelExistsOperatorNode();
    if (text == "_*exists")
        return new kelDereferenceExistsOperatorNode();
    // Tokens with a prefix and an infix meaning.
    if (text == "+")
        return prefix ? static_cast<kelOperatorNode*>(new kelPlusOperatorNode()) : new kelAddOperatorNode();
    if (text == "-")
        return prefix ? static_cast<kelOperatorNode*>(new kelMinusOperatorNode()) : new kelSubOperatorNode();
    if (text == "*")
        return prefix ? static_cast<kelOperatorNode*>(new kelDereferenceOperatorNode()) : new kelMultOperatorNode();
    if (text == "&")
        return prefix ? static_cast<kelOperatorNode*>(new kelAddressOperatorNode()) : new kelBinAndOperatorNode();
    // Level 1: the other prefix operators.
    if (text == "!")
        return new kelNotOperatorNode();
    if (text == "~")
        return new kelInvertOperatorNode();
    if (text == "++")
        return new kelIncOperatorNode();
    if (text == "--")
        return new kelDecOperatorNode();
    if (text == "new")
        return new kelNewOperatorNode();
    if (text == "delete")
        return new kelDeleteOperatorNode();
    if (text == "__dbghalt")
        return new kelDebugHaltNode();
    // Levels 2 to 16: the infix operators.
    if (text == "/")
        return new kelDivOperatorNode();
    if (text == "%")
        return new kelModOperatorNode();
    if (text == "<<" || text == ">>") {
        kelShiftOperatorNode* node = new kelShiftOperatorNode();
        node->SetLeftShift(text == "<<");
        return node;
    }
    if (text == "<" || text == "<=") {
        kelLessOperatorNode* node = new kelLessOperatorNode();
        node->SetOrEqual(text == "<=");
        return node;
    }
    if (text == ">" || text == ">=") {
        kelMoreOperatorNode* node = new kelMoreOperatorNode();
        node->SetOrEqual(text == ">=");
        return node;
    }
    if (text == "==")
        return new kelEqualOperatorNode();
    if (text == "!=")
        return new kelNotEqualOperatorNode();
    if (text == "|")
        return new kelBinOrOperatorNode();
    if (text == "&&")
        return new kelLogAndOperatorNode();
    if (text == "||")
        return new kelLogOrOperatorNode();
    if (text == "=")
        return new kelAssignOperatorNode();
    if (text == ",")
        return new kelCommaOperatorNode();
    return nullptr;
}

kelInterpreterNode* FindRotationNode(kelInterpreterNode* node, int level)
{
    kelOperatorNode* current = AsOperator(node);
    if (!current)
        return nullptr;
    for (;;) {
        kelOperatorNode* child = AsOperator(current->GetLeftNode());
        if (!child || !child->GetLeftNode() || !StaysBelow(child->GetOperatorLevel(), level))
            return current;
        current = child;
    }
}

bool kelParser::IsUnaryOperator(const kelToken& token) const
{
    if (!token.IsOperator())
        return false;
    const std::string& text = token.GetString();
    return text == "+" || text == "-" || text == "*" || text == "&" || text == "!" || text == "~" ||
           text == "++" || text == "--" || text == "new" || text == "delete";
}

// expression := primary [ "(" arguments ")" ] [ "++" | "--" ]
//               ( "[" expression "]" ... | operator expression | ";" | ":" | "]" | ")" )
// primary    := "this" | sizeof | identifier [ "(" arguments ")" | "[" expression "]" ]
//             | "defined" [ "(" ] name [ ")" ] | constant | prefix-operator expression
//             | "new" type [ "(" arguments ")" ] | "(" expression ")" | (nothing before an operator)
bool kelParser::ParseExpression(kelInterpreterNode*& out, bool stopAtComma, bool keepTerminator, bool isIndex)
{
    out = nullptr;
    if (m_nNestingDepth >= m_nMaxNestingDepth) {
        SetError(kErrorParenthesisedExpression);
        return false;
    }
    NestingScope nesting(m_nNestingDepth);

    kelToken token;
    if (!PeekRealToken(token))
        return false;

    std::unique_ptr<kelInterpreterNode> operand;
    std::string name;

    // The primary.
    if (token.IsKeyword() && token.GetString() == "this") {
        ReadToken();
        operand.reset(new kelThisNode());
    } else if (IsOperatorToken(token, "sizeof")) {
        kelInterpreterNode* node = nullptr;
        if (!ParseSizeof(node))
            return false;
        operand.reset(node);
    } else if (token.IsIdentifier()) {
        name = token.GetString();
        ReadToken();
        if (name == "defined") {
            // The preprocessor's defined(X) and defined X: an exists test of the name.
            const bool parenthesised = PeekRealToken(token) && token.IsParenthisOpen();
            if (parenthesised)
                ReadToken();
            if (PeekRealToken(token)) {
                ReadToken();
                operand.reset(new kelExistsOperatorNode(nullptr, new kelVariableNode(token.GetString())));
            }
            if (parenthesised) {
                if (!PeekRealToken(token) || !token.IsParenthisClose()) {
                    SetError(kErrorDefinedNotClosed);
                    return false;
                }
                ReadToken();
            }
        } else if (PeekRealToken(token) && token.IsParenthisOpen()) {
            std::list<kelHandle<kelInterpreterNode>> arguments;
            if (!ParseArgumentList(arguments)) {
                SetError(kErrorArgumentList);
                return false;
            }
            operand.reset(new kelFunctionCallNode(name, arguments, nullptr));
        } else if (PeekRealToken(token) && token.IsArrayOperator()) {
            ReadToken();
            kelInterpreterNode* index = nullptr;
            if (!ParseExpression(index, false, false, true)) {
                SetError(kErrorNameIndex);
                return false;
            }
            std::unique_ptr<kelInterpreterNode> indexOwner(index);
            if (!PeekRealToken(token) || !token.IsArrayStop()) {
                SetError(kErrorIndexNotClosed);
                return false;
            }
            ReadToken();
            operand.reset(new kelArrayElementNode(new kelVariableNode(name), indexOwner.release(), "]"));
        } else {
            operand.reset(new kelVariableNode(name));
        }
    } else if (token.IsConstant()) {
        operand.reset(new kelConstantNode(ReadConstant(token)));
        ReadToken();
    } else if (token.IsOperator()) {
        // Any other operator word stays unread: it becomes an operator with an empty
        // left operand below, which is how typeof, __exists and the like take theirs.
        if (IsUnaryOperator(token)) {
            ReadToken();
            if (token.GetString() == "new") {
                kelInterpreterNode* node = nullptr;
                if (!ParseNewOperator(node))
                    return false;
                operand.reset(node);
            } else {
                std::unique_ptr<kelOperatorNode> prefixOp(CreateOperatorNode(token, true));
                if (!prefixOp) {
                    SetError(kErrorNoOperatorNode);
                    return false;
                }
                kelInterpreterNode* right = nullptr;
                if (!ParseExpression(right, stopAtComma, keepTerminator, isIndex))
                    return false;
                out = CombineByRotation(prefixOp.release(), right);
                return true;
            }
        }
    } else if (token.IsParenthisOpen()) {
        ReadToken();
        kelInterpreterNode* inner = nullptr;
        if (!ParseExpression(inner, stopAtComma, keepTerminator, isIndex)) {
            SetError(kErrorParenthesisedExpression);
            return false;
        }
        std::unique_ptr<kelInterpreterNode> innerOwner(inner);
        if (!PeekRealToken(token) || !token.IsParenthisClose()) {
            SetError(kErrorParenthesisNotClosed);
            return false;
        }
        operand.reset(new kelParenthisNode(innerOwner.release()));
        ReadToken();
    } else {
        SetError(kErrorNoOperand);
        return false;
    }

    for (;;) {
        // Postfix: one call on the operand so far, then one increment or decrement.
        if (PeekRealToken(token) && token.IsParenthisOpen()) {
            std::list<kelHandle<kelInterpreterNode>> arguments;
            if (!ParseArgumentList(arguments)) {
                SetError(kErrorArgumentList);
                return false;
            }
            operand.reset(new kelFunctionCallNode(name, arguments, operand.release()));
        }
        if (PeekRealToken(token) && (IsOperatorToken(token, "++") || IsOperatorToken(token, "--"))) {
            ReadToken();
            kelOperatorNode* postfix = CreateOperatorNode(token, true);
            postfix->SetLeftNode(operand.release());
            operand.reset(postfix);
        }

        // An infix operator, or the end of the expression.
        if (!PeekRealToken(token))
            return false;
        if (token.IsStatementTerminator()) {
            if (!keepTerminator)
                ReadToken();
            out = operand.release();
            return true;
        }
        if (IsClosingSeparator(token)) {
            out = operand.release();
            return true;
        }
        if (!token.IsOperator())
            return false;
        if (stopAtComma && token.GetString() == ",") {
            if (!operand)
                return false;
            out = operand.release();
            return true;
        }
        ReadToken();
        // An assignment needs something to assign to. The language has no compound
        // assignment, so y += 2 (read as y + (= 2)) stops here instead of at run time.
        if (!operand && token.GetString() == "=") {
            SetError(kErrorNoOperand);
            return false;
        }
        std::unique_ptr<kelOperatorNode> infix(operand && IsPrefixOnly(token) ? nullptr
                                                                               : CreateOperatorNode(token, false));
        if (!infix) {
            SetError(kErrorNoOperatorNode);
            return false;
        }
        infix->SetLeftNode(operand.release());
        if (!token.IsArrayOperator()) {
            kelInterpreterNode* right = nullptr;
            if (!ParseExpression(right, stopAtComma, keepTerminator, false))
                return false;
            out = CombineByRotation(infix.release(), right);
            return true;
        }
        // The operator form of indexing, after anything but a plain name: f()[2], a[1][2].
        kelInterpreterNode* index = nullptr;
        if (!ParseExpression(index, stopAtComma, keepTerminator, true))
            return false;
        infix->SetRightNode(index);
        if (!PeekRealToken(token) || !token.IsArrayStop()) {
            SetError(kErrorIndexNotClosed);
            return false;
        }
        ReadToken();
        operand.reset(infix.release());
        nesting.Deepen();
    }
}

// new-expression := "new" type [ "(" arguments ")" ]   ("new" already read)
bool kelParser::ParseNewOperator(kelInterpreterNode*& out)
{
    out = nullptr;
    std::list<std::string> templateArguments;
    const kelInterpreterType type = ReadAndSubstitueTypeToken(false, nullptr, templateArguments);
    if (!type.IsValidType() || type.IsReference()) {
        SetError(kErrorNewType);
        return false;
    }
    // Without "(" there are simply no arguments; a list that is there must be sound.
    std::vector<kelInterpreterNode*> arguments;
    kelToken token;
    const bool hasArguments = PeekRealToken(token) && token.IsParenthisOpen();
    if (hasArguments && !ParseArgumentNodes(arguments)) {
        for (kelInterpreterNode* argument : arguments)
            delete argument;
        SetError(kErrorArgumentList);
        return false;
    }

    std::unique_ptr<kelNewOperatorNode> node(new kelNewOperatorNode());
    node->SetNewType(type);
    if (type.GetType() == TYPE_OBJECT && type.GetPointerLevel() == 0) {
        // An object is built by its constructor, which takes every argument.
        std::list<kelHandle<kelInterpreterNode>> constructorArguments;
        for (kelInterpreterNode* argument : arguments)
            constructorArguments.push_back(kelHandle<kelInterpreterNode>(argument));
        node->SetInitializer(new kelFunctionCallNode(type.GetTypeString(), constructorArguments, nullptr));
    } else if (!arguments.empty()) {
        // Anything else is initialised by its first argument; the others are dropped.
        node->SetInitializer(arguments.front());
        for (std::size_t i = 1; i < arguments.size(); ++i)
            delete arguments[i];
    }
    node->SetTemplateArguments(templateArguments);
    out = node.release();
    return true;
}

// arguments := "(" [ expression { "," expression } [ "," ] ] ")"
bool kelParser::ParseArgumentList(std::list<kelHandle<kelInterpreterNode>>& arguments)
{
    std::vector<kelInterpreterNode*> nodes;
    const bool parsed = ParseArgumentNodes(nodes);
    for (kelInterpreterNode* node : nodes)
        arguments.push_back(kelHandle<kelInterpreterNode>(node));
    return parsed;
}

// arguments := "(" [ expression { "," expression } [ "," ] ] ")"
bool kelParser::ParseArgumentNodes(std::vector<kelInterpreterNode*>& arguments)
{
    kelToken token;
    if (!PeekRealToken(token) || !token.IsParenthisOpen())
        return false;
    ReadToken();
    while (PeekRealToken(token)) {
        if (token.IsParenthisClose()) {
            ReadToken();
            return true;
        }
        kelInterpreterNode* argument = nullptr;
        if (!ParseExpression(argument, true, false, false))
            return false;
        arguments.push_back(argument);
        if (PeekRealToken(token) && IsOperatorToken(token, ","))
            ReadToken();
    }
    return false;
}

// sizeof-expression := "sizeof" "(" expression ")"
bool kelParser::ParseSizeof(kelInterpreterNode*& out)
{
    out = nullptr;
    kelToken token;
    if (!PeekRealToken(token) || !IsOperatorToken(token, "sizeof")) {
        SetError(kErrorSizeof);
        return false;
    }
    ReadToken();
    kelInterpreterNode* inner = nullptr;
    if (!ParseForStringToken("(") || !ParseExpression(inner, false, true, false) || !ParseForStringToken(")")) {
        delete inner;
        SetError(kErrorSizeof);
        return false;
    }
    out = new kelSizeofNode(inner);
    return true;
}
