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

#include "kelInterpreterValue.h"
#include "kelParser.h"
#include "syntax/kelOperatorTable.h"
#include "syntax/kelParserNesting.h"
#include "syntax/kelSyntaxErrors.h"
#include "tree/kelAccessOperatorNode.h"
#include "tree/kelFunctionCallNode.h"
#include "tree/kelLeafNodes.h"
#include "tree/kelOperatorLevels.h"
#include "tree/kelOperatorNodes.h"
#include "tree/kelStorageNodes.h"

namespace {

// Assignment is the one level that associates to the right, as in C++: a = b = 5
// stores 5 in b and then in a.
bool IsRightAssociative(int level)
{
    return level == OPERATOR_LEVEL_ASSIGNMENT;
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

// The separators that end an expression without belonging to it.
bool IsClosingSeparator(const kelToken& token)
{
    if (!token.IsSpecialChar())
        return false;
    const std::string& text = token.GetString();
    return text == ":" || text == "]" || text == ")";
}

// The operators that only ever stand in front of their operand. After a complete
// operand they have no meaning: a ! b is a mistake, not a negation of b.
bool IsPrefixOnly(const kelToken& token)
{
    const kelOperatorTableEntry* entry = FindOperatorTableEntry(token.GetString(), false);
    return entry && entry->form == OPERATOR_FORM_PREFIX;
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

// The operators of one flat chain (a + -b * c ...) waiting for their right sides:
// infix operators holding their left operand, prefix operators (and operators
// written without a left operand) holding none. They are owned until the chain is
// folded.
typedef std::vector<std::unique_ptr<kelOperatorNode>> PendingOperators;

// Appends the operators on the left spine of `node` that have a left child: the
// nodes the rotation walk may pass.
void AppendLeftSpine(kelInterpreterNode* node, std::vector<kelOperatorNode*>& spine)
{
    for (kelOperatorNode* op = AsOperator(node); op && op->GetLeftNode(); op = AsOperator(op->GetLeftNode()))
        spine.push_back(op);
}

// Combines the pending operators, the last first, with `tree` by the rotation rule,
// as a parse that recursed for every operator would: each operator, of level L, takes
// the tree built to its right as its right child, unless that tree's leftmost operand
// is held by operators that bind tighter than L (or as tight, for a level that
// associates to the left); it then takes that operand and slides in below them. The
// fold gives the same trees in time linear in the chain.
//
// The walk of each rotation passes the nodes at the top of the tree's left spine that
// stay below the new operator. The spine is kept in a vector: on top the infix
// operators (the levels beyond the prefix level), whose levels do not grow downwards,
// then the postfix, index and member nodes of the access and prefix levels in any
// order. So an infix operator passes what remains once the nodes it may not pass are
// taken off the spine's bottom; a member or prefix word of the access level passes
// every node; a prefix operator passes the upper part and the prefix-level nodes below
// it down to the first node of the access level.
kelInterpreterNode* FoldByRotation(PendingOperators& pending, kelInterpreterNode* tree)
{
    std::vector<kelOperatorNode*> spine;
    // The number of infix operators on the spine, all at its top.
    std::size_t upper = 0;
    AppendLeftSpine(tree, spine);
    while (!pending.empty()) {
        kelOperatorNode* op = pending.back().release();
        pending.pop_back();
        const int level = op->GetOperatorLevel();
        if (level > OPERATOR_LEVEL_PREFIX) {
            while (!spine.empty() && !StaysBelow(spine.back()->GetOperatorLevel(), level))
                spine.pop_back();
            upper = spine.size();
        } else if (level == OPERATOR_LEVEL_PREFIX) {
            std::size_t passed = upper;
            while (passed < spine.size() && StaysBelow(spine[passed]->GetOperatorLevel(), level))
                ++passed;
            spine.resize(passed);
        }
        kelInterpreterNode* operand = op->GetLeftNode();
        if (spine.empty()) {
            op->SetRightNode(tree);
            tree = op;
        } else {
            kelOperatorNode* pivot = spine.back();
            op->SetRightNode(pivot->GetLeftNode());
            pivot->SetLeftNode(op);
        }
        if (operand) {
            spine.push_back(op);
            if (level > OPERATOR_LEVEL_PREFIX)
                upper = spine.size();
            AppendLeftSpine(operand, spine);
        }
    }
    return tree;
}

} // namespace

kelOperatorNode* CreateOperatorNode(const kelToken& token, bool prefix)
{
    if (!token.IsOperator())
        return nullptr;
    const kelOperatorTableEntry* entry = FindOperatorTableEntry(token.GetString(), prefix);
    return entry ? entry->create() : nullptr;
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

// The state of one expression level while its flat chain is read: the nesting it
// counts, the operators waiting for the fold, and the reader's flags. A flat chain
// of operators counts no nesting: the walks of the tree follow such chains without
// recursion. Within one term of the chain, though, a chain of indices or member
// accesses, or of operators without a left operand (- - a), deepens the tree with
// every link just as nesting does, and counts once per link until the next term.
struct kelParser::ExpressionChain
{
    ExpressionChain(int& depth, int maxDepth, bool stopAtCommaFlag, bool keepTerminatorFlag, bool isIndexFlag)
        : nesting(depth, maxDepth), stopAtComma(stopAtCommaFlag), keepTerminator(keepTerminatorFlag),
          isIndex(isIndexFlag)
    {
    }

    // Pends an operator without a left operand; one more such operator right after
    // another nests inside it. False when that nests too deeply.
    bool PendWithoutOperand(std::unique_ptr<kelOperatorNode> op)
    {
        if (lastWithoutOperand && !nesting.Deepen())
            return false;
        lastWithoutOperand = true;
        pending.push_back(std::move(op));
        return true;
    }

    kelNestingScope nesting;
    PendingOperators pending;
    // The last pending operator has no left operand.
    bool lastWithoutOperand = false;
    const bool stopAtComma;
    const bool keepTerminator;
    const bool isIndex;
};

// expression := operand { infix-operator operand } ( ";" | ":" | "]" | ")" )
// operand    := primary [ "(" arguments ")" ] [ "++" | "--" ] { "[" expression "]" ... }
//
// The operators of a flat chain, prefix operators included, wait in a list until its
// end and are then folded by the rotation rule (FoldByRotation), which gives the tree
// that parsing everything to the right of each operator by a recursive call would
// give. Only what deepens the tree counts as nesting: parentheses, indices, member
// accesses and operators without a left operand directly after one another.
bool kelParser::ParseExpression(kelInterpreterNode*& out, bool stopAtComma, bool keepTerminator, bool isIndex)
{
    out = nullptr;
    ExpressionChain chain(m_nNestingDepth, m_nMaxNestingDepth, stopAtComma, keepTerminator, isIndex);
    if (chain.nesting.TooDeep())
        return Fail(PARSE_PARENTHESISED_EXPRESSION);
    for (;;) {
        std::unique_ptr<kelInterpreterNode> operand;
        std::string name;
        bool pendedPrefix = false;
        if (!ParsePrimary(chain, operand, name, pendedPrefix))
            return false;
        if (pendedPrefix)
            continue;
        ExpressionStep step = EXPRESSION_SAME_TERM;
        while (step == EXPRESSION_SAME_TERM) {
            if (!ParsePostfix(operand, name) || !ParseInfixOrEnd(chain, operand, out, step))
                return false;
        }
        if (step == EXPRESSION_END)
            return true;
    }
}

// primary := "this" | sizeof | name-primary | constant | prefix-operator expression
//          | "new" type [ "(" arguments ")" ] | "(" expression ")" | (nothing before an operator)
bool kelParser::ParsePrimary(ExpressionChain& chain, std::unique_ptr<kelInterpreterNode>& operand, std::string& name,
                             bool& pendedPrefix)
{
    kelToken token;
    if (!PeekRealToken(token))
        return false;
    if (token.IsKeyword() && token.GetString() == "this") {
        ReadToken();
        operand.reset(new kelThisNode());
        return true;
    }
    if (IsOperatorText(token, "sizeof")) {
        kelInterpreterNode* node = nullptr;
        if (!ParseSizeof(node))
            return false;
        operand.reset(node);
        return true;
    }
    if (token.IsIdentifier()) {
        name = token.GetString();
        ReadToken();
        return ParseNamePrimary(name, operand);
    }
    if (token.IsConstant()) {
        operand.reset(new kelConstantNode(ReadConstant(token)));
        ReadToken();
        return true;
    }
    if (token.IsOperator()) {
        // Any other operator word stays unread: it becomes an operator with an empty
        // left operand, which is how typeof, __exists and the like take theirs.
        if (!IsUnaryOperator(token))
            return true;
        ReadToken();
        if (token.GetString() == "new") {
            kelInterpreterNode* node = nullptr;
            if (!ParseNewOperator(node))
                return false;
            operand.reset(node);
            return true;
        }
        std::unique_ptr<kelOperatorNode> prefixOp(CreateOperatorNode(token, true));
        if (!prefixOp)
            return Fail(PARSE_NO_OPERATOR_NODE);
        // The rest of the chain is its operand; the fold puts it around the leftmost
        // operand of that rest.
        if (!chain.PendWithoutOperand(std::move(prefixOp)))
            return Fail(PARSE_PARENTHESISED_EXPRESSION);
        pendedPrefix = true;
        return true;
    }
    if (token.IsParenthisOpen()) {
        ReadToken();
        kelInterpreterNode* inner = nullptr;
        if (!ParseExpression(inner, chain.stopAtComma, chain.keepTerminator, chain.isIndex))
            return Fail(PARSE_PARENTHESISED_EXPRESSION);
        std::unique_ptr<kelInterpreterNode> innerOwner(inner);
        if (!PeekRealToken(token) || !token.IsParenthisClose())
            return Fail(PARSE_PARENTHESIS_NOT_CLOSED);
        operand.reset(new kelParenthisNode(innerOwner.release()));
        ReadToken();
        return true;
    }
    return Fail(PARSE_NO_OPERAND);
}

// name-primary := "defined" [ "(" ] name [ ")" ]
//               | identifier [ "(" arguments ")" | "[" expression "]" ]   (the name already read)
bool kelParser::ParseNamePrimary(const std::string& name, std::unique_ptr<kelInterpreterNode>& operand)
{
    kelToken token;
    if (name == "defined") {
        // The preprocessor's defined(X) and defined X: an exists test of the name.
        const bool parenthesised = PeekRealToken(token) && token.IsParenthisOpen();
        if (parenthesised)
            ReadToken();
        if (PeekRealToken(token)) {
            ReadToken();
            operand.reset(new kelExistsOperatorNode(nullptr, new kelVariableNode(token.GetString())));
        }
        return !parenthesised || Expect(&kelToken::IsParenthisClose, PARSE_DEFINED_NOT_CLOSED);
    }
    if (PeekRealToken(token) && token.IsParenthisOpen()) {
        std::list<kelHandle<kelInterpreterNode>> arguments;
        if (!ParseArgumentList(arguments))
            return Fail(PARSE_ARGUMENT_LIST);
        operand.reset(new kelFunctionCallNode(name, arguments, nullptr));
        return true;
    }
    if (PeekRealToken(token) && token.IsArrayOperator()) {
        ReadToken();
        kelInterpreterNode* index = nullptr;
        if (!ParseExpression(index, false, false, true))
            return Fail(PARSE_NAME_INDEX);
        std::unique_ptr<kelInterpreterNode> indexOwner(index);
        if (!Expect(&kelToken::IsArrayStop, PARSE_ARRAY_NOT_CLOSED))
            return false;
        operand.reset(new kelArrayElementNode(new kelVariableNode(name), indexOwner.release(), "]"));
        return true;
    }
    operand.reset(new kelVariableNode(name));
    return true;
}

// postfix := [ "(" arguments ")" ] [ "++" | "--" ]: one call on the operand so far,
// then one increment or decrement.
bool kelParser::ParsePostfix(std::unique_ptr<kelInterpreterNode>& operand, const std::string& name)
{
    kelToken token;
    if (PeekRealToken(token) && token.IsParenthisOpen()) {
        std::list<kelHandle<kelInterpreterNode>> arguments;
        if (!ParseArgumentList(arguments))
            return Fail(PARSE_ARGUMENT_LIST);
        operand.reset(new kelFunctionCallNode(name, arguments, operand.release()));
    }
    if (PeekRealToken(token) && (IsOperatorText(token, "++") || IsOperatorText(token, "--"))) {
        ReadToken();
        kelOperatorNode* postfix = CreateOperatorNode(token, true);
        postfix->SetLeftNode(operand.release());
        operand.reset(postfix);
    }
    return true;
}

// The step after an operand: the end of the expression, with the chain folded into
// `out`, or an infix operator, which the chain takes with the operand as its left
// side. An index "[" expression "]" after anything but a plain name (f()[2], a[1][2])
// becomes the operand itself and continues the term.
bool kelParser::ParseInfixOrEnd(ExpressionChain& chain, std::unique_ptr<kelInterpreterNode>& operand,
                                kelInterpreterNode*& out, ExpressionStep& step)
{
    step = EXPRESSION_END;
    kelToken token;
    if (!PeekRealToken(token))
        return false;
    if (token.IsStatementTerminator()) {
        if (!chain.keepTerminator)
            ReadToken();
        out = FoldByRotation(chain.pending, operand.release());
        return true;
    }
    if (IsClosingSeparator(token)) {
        out = FoldByRotation(chain.pending, operand.release());
        return true;
    }
    if (!token.IsOperator())
        return false;
    if (chain.stopAtComma && token.GetString() == ",") {
        if (!operand)
            return false;
        out = FoldByRotation(chain.pending, operand.release());
        return true;
    }
    ReadToken();
    // An assignment needs something to assign to. The language has no compound
    // assignment, so y += 2 (read as y + (= 2)) stops here instead of at run time.
    if (!operand && token.GetString() == "=")
        return Fail(PARSE_NO_OPERAND);
    std::unique_ptr<kelOperatorNode> infix(operand && IsPrefixOnly(token) ? nullptr : CreateOperatorNode(token, false));
    if (!infix)
        return Fail(PARSE_NO_OPERATOR_NODE);
    const bool hasOperand = operand != nullptr;
    infix->SetLeftNode(operand.release());
    if (token.IsArrayOperator()) {
        kelInterpreterNode* index = nullptr;
        if (!ParseExpression(index, chain.stopAtComma, chain.keepTerminator, true))
            return false;
        infix->SetRightNode(index);
        if (!Expect(&kelToken::IsArrayStop, PARSE_ARRAY_NOT_CLOSED))
            return false;
        operand.reset(infix.release());
        if (!chain.nesting.Deepen())
            return Fail(PARSE_PARENTHESISED_EXPRESSION);
        step = EXPRESSION_SAME_TERM;
        return true;
    }
    step = EXPRESSION_NEXT_TERM;
    if (!hasOperand) {
        // Without a left operand the operator is a prefix word (typeof x) and takes the
        // rest of the expression, like a prefix operator.
        return chain.PendWithoutOperand(std::move(infix)) || Fail(PARSE_PARENTHESISED_EXPRESSION);
    }
    // Member access deepens the tree with every link (the walks of the tree recurse
    // along it); any other infix operator begins a new term.
    if (infix->GetOperatorLevel() == OPERATOR_LEVEL_ACCESS) {
        if (!chain.nesting.Deepen())
            return Fail(PARSE_PARENTHESISED_EXPRESSION);
    } else {
        chain.nesting.NextTerm();
    }
    chain.lastWithoutOperand = false;
    chain.pending.push_back(std::move(infix));
    return true;
}

// new-expression := "new" type [ "(" arguments ")" ]   ("new" already read)
bool kelParser::ParseNewOperator(kelInterpreterNode*& out)
{
    out = nullptr;
    std::list<std::string> templateArguments;
    const kelInterpreterType type = ReadAndSubstitueTypeToken(false, nullptr, templateArguments);
    if (!type.IsValidType() || type.IsReference())
        return Fail(PARSE_NEW_TYPE);
    // Without "(" there are simply no arguments; a list that is there must be sound.
    std::vector<kelInterpreterNode*> arguments;
    kelToken token;
    const bool hasArguments = PeekRealToken(token) && token.IsParenthisOpen();
    if (hasArguments && !ParseArgumentNodes(arguments)) {
        for (kelInterpreterNode* argument : arguments)
            delete argument;
        return Fail(PARSE_ARGUMENT_LIST);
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
        if (PeekRealToken(token) && IsOperatorText(token, ","))
            ReadToken();
    }
    return false;
}

// sizeof-expression := "sizeof" "(" expression ")"
bool kelParser::ParseSizeof(kelInterpreterNode*& out)
{
    out = nullptr;
    kelToken token;
    if (!PeekRealToken(token) || !IsOperatorText(token, "sizeof"))
        return Fail(PARSE_SIZEOF);
    ReadToken();
    kelInterpreterNode* inner = nullptr;
    if (!ParseForStringToken("(") || !ParseExpression(inner, false, true, false) || !ParseForStringToken(")")) {
        delete inner;
        return Fail(PARSE_SIZEOF);
    }
    out = new kelSizeofNode(inner);
    return true;
}
