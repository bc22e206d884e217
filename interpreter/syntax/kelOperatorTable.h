// Syntax: the operator table, the one list of the operator tokens that make operator
// nodes, with the meaning, the node and the precedence level of each. The parser's
// factory (CreateOperatorNode) reads it.
#ifndef TARVO_KELOPERATORTABLE_H
#define TARVO_KELOPERATORTABLE_H

#include <string>

#include "tree/kelAccessOperatorNode.h"
#include "tree/kelOperatorLevels.h"
#include "tree/kelOperatorNodes.h"
#include "tree/kelStorageNodes.h"

/// Where an operator stands. "+", "-", "*" and "&" have two meanings, one row each; any
/// other token has one, which the parser's prefix request does not change.
enum kelOperatorForm
{
    /// Between two operands, the token's one meaning.
    OPERATOR_FORM_INFIX,
    /// In front of its operand, the token's one meaning: after a complete operand such
    /// an operator has no meaning (a ! b is a mistake, not a negation of b).
    OPERATOR_FORM_PREFIX,
    /// The infix meaning of a token that has a prefix one too.
    OPERATOR_FORM_INFIX_OF_TWO,
    /// The prefix meaning of a token that has an infix one too.
    OPERATOR_FORM_PREFIX_OF_TWO
};

/// One row: the token's text, the meaning, the text the node carries, its level, and
/// the function that makes the node with both children empty.
struct kelOperatorTableEntry
{
    const char* text;
    kelOperatorForm form;
    const char* nodeText;
    kelOperatorLevel level;
    kelOperatorNode* (*create)();
};

namespace kelOperatorFactory {

template <class Node> kelOperatorNode* Make()
{
    return new Node();
}

template <bool left> kelOperatorNode* MakeShift()
{
    kelShiftOperatorNode* node = new kelShiftOperatorNode();
    node->SetLeftShift(left);
    return node;
}

template <class Node, bool orEqual> kelOperatorNode* MakeComparison()
{
    Node* node = new Node();
    node->SetOrEqual(orEqual);
    return node;
}

} // namespace kelOperatorFactory

/// The operator table. Rows of one text follow each other; "?" and "sizeof" make no node.
inline constexpr kelOperatorTableEntry kelOperatorTable[] = {
    // Access and the operator words that take their operand like a prefix.
    {".", OPERATOR_FORM_INFIX, ".", OPERATOR_LEVEL_ACCESS, &kelOperatorFactory::Make<kelObjectElementNode>},
    {"->", OPERATOR_FORM_INFIX, "->", OPERATOR_LEVEL_ACCESS,
     &kelOperatorFactory::Make<kelPointerDereferenceOperatorNode>},
    {"[", OPERATOR_FORM_INFIX, "[", OPERATOR_LEVEL_ACCESS, &kelOperatorFactory::Make<kelArrayElementNode>},
    {"typeof", OPERATOR_FORM_PREFIX, "typeof", OPERATOR_LEVEL_ACCESS, &kelOperatorFactory::Make<kelTypeofOperatorNode>},
    {"__exists", OPERATOR_FORM_PREFIX, "__exists", OPERATOR_LEVEL_ACCESS,
     &kelOperatorFactory::Make<kelExistsOperatorNode>},
    {"_*exists", OPERATOR_FORM_PREFIX, "_*exists", OPERATOR_LEVEL_ACCESS,
     &kelOperatorFactory::Make<kelDereferenceExistsOperatorNode>},
    // The tokens with a prefix and an infix meaning.
    {"+", OPERATOR_FORM_PREFIX_OF_TWO, "+sign", OPERATOR_LEVEL_PREFIX, &kelOperatorFactory::Make<kelPlusOperatorNode>},
    {"+", OPERATOR_FORM_INFIX_OF_TWO, "+", OPERATOR_LEVEL_ADDITIVE, &kelOperatorFactory::Make<kelAddOperatorNode>},
    {"-", OPERATOR_FORM_PREFIX_OF_TWO, "-sign", OPERATOR_LEVEL_PREFIX, &kelOperatorFactory::Make<kelMinusOperatorNode>},
    {"-", OPERATOR_FORM_INFIX_OF_TWO, "-", OPERATOR_LEVEL_ADDITIVE, &kelOperatorFactory::Make<kelSubOperatorNode>},
    {"*", OPERATOR_FORM_PREFIX_OF_TWO, "*", OPERATOR_LEVEL_PREFIX,
     &kelOperatorFactory::Make<kelDereferenceOperatorNode>},
    {"*", OPERATOR_FORM_INFIX_OF_TWO, "*", OPERATOR_LEVEL_MULTIPLICATIVE,
     &kelOperatorFactory::Make<kelMultOperatorNode>},
    {"&", OPERATOR_FORM_PREFIX_OF_TWO, "&", OPERATOR_LEVEL_PREFIX, &kelOperatorFactory::Make<kelAddressOperatorNode>},
    {"&", OPERATOR_FORM_INFIX_OF_TWO, "&", OPERATOR_LEVEL_BIT_AND, &kelOperatorFactory::Make<kelBinAndOperatorNode>},
    // The other prefix operators; "++" and "--" also stand after their operand.
    {"!", OPERATOR_FORM_PREFIX, "!", OPERATOR_LEVEL_PREFIX, &kelOperatorFactory::Make<kelNotOperatorNode>},
    {"~", OPERATOR_FORM_PREFIX, "~", OPERATOR_LEVEL_PREFIX, &kelOperatorFactory::Make<kelInvertOperatorNode>},
    {"++", OPERATOR_FORM_PREFIX, "++", OPERATOR_LEVEL_PREFIX, &kelOperatorFactory::Make<kelIncOperatorNode>},
    {"--", OPERATOR_FORM_PREFIX, "--", OPERATOR_LEVEL_PREFIX, &kelOperatorFactory::Make<kelDecOperatorNode>},
    {"new", OPERATOR_FORM_PREFIX, "new", OPERATOR_LEVEL_PREFIX, &kelOperatorFactory::Make<kelNewOperatorNode>},
    {"delete", OPERATOR_FORM_PREFIX, "delete", OPERATOR_LEVEL_PREFIX, &kelOperatorFactory::Make<kelDeleteOperatorNode>},
    {"__dbghalt", OPERATOR_FORM_PREFIX, "__dbghalt", OPERATOR_LEVEL_PREFIX, &kelOperatorFactory::Make<kelDebugHaltNode>},
    // The infix operators.
    {"/", OPERATOR_FORM_INFIX, "/", OPERATOR_LEVEL_MULTIPLICATIVE, &kelOperatorFactory::Make<kelDivOperatorNode>},
    {"%", OPERATOR_FORM_INFIX, "%", OPERATOR_LEVEL_MULTIPLICATIVE, &kelOperatorFactory::Make<kelModOperatorNode>},
    {"<<", OPERATOR_FORM_INFIX, "<<", OPERATOR_LEVEL_SHIFT, &kelOperatorFactory::MakeShift<true>},
    {">>", OPERATOR_FORM_INFIX, ">>", OPERATOR_LEVEL_SHIFT, &kelOperatorFactory::MakeShift<false>},
    {"<", OPERATOR_FORM_INFIX, "<", OPERATOR_LEVEL_RELATIONAL,
     &kelOperatorFactory::MakeComparison<kelLessOperatorNode, false>},
    {"<=", OPERATOR_FORM_INFIX, "<=", OPERATOR_LEVEL_RELATIONAL,
     &kelOperatorFactory::MakeComparison<kelLessOperatorNode, true>},
    {">", OPERATOR_FORM_INFIX, ">", OPERATOR_LEVEL_RELATIONAL,
     &kelOperatorFactory::MakeComparison<kelMoreOperatorNode, false>},
    {">=", OPERATOR_FORM_INFIX, ">=", OPERATOR_LEVEL_RELATIONAL,
     &kelOperatorFactory::MakeComparison<kelMoreOperatorNode, true>},
    {"==", OPERATOR_FORM_INFIX, "==", OPERATOR_LEVEL_EQUALITY, &kelOperatorFactory::Make<kelEqualOperatorNode>},
    {"!=", OPERATOR_FORM_INFIX, "!=", OPERATOR_LEVEL_EQUALITY, &kelOperatorFactory::Make<kelNotEqualOperatorNode>},
    {"|", OPERATOR_FORM_INFIX, "|", OPERATOR_LEVEL_BIT_OR, &kelOperatorFactory::Make<kelBinOrOperatorNode>},
    {"&&", OPERATOR_FORM_INFIX, "&&", OPERATOR_LEVEL_LOGICAL_AND, &kelOperatorFactory::Make<kelLogAndOperatorNode>},
    {"||", OPERATOR_FORM_INFIX, "||", OPERATOR_LEVEL_LOGICAL_OR, &kelOperatorFactory::Make<kelLogOrOperatorNode>},
    {"=", OPERATOR_FORM_INFIX, "=", OPERATOR_LEVEL_ASSIGNMENT, &kelOperatorFactory::Make<kelAssignOperatorNode>},
    {",", OPERATOR_FORM_INFIX, ",", OPERATOR_LEVEL_COMMA, &kelOperatorFactory::Make<kelCommaOperatorNode>},
};

/// The row for the operator text `text`, the prefix meaning asked for where the token
/// has two; null for a text without a node.
inline const kelOperatorTableEntry* FindOperatorTableEntry(const std::string& text, bool prefix)
{
    for (const kelOperatorTableEntry& entry : kelOperatorTable) {
        if (text != entry.text)
            continue;
        if (entry.form == OPERATOR_FORM_INFIX || entry.form == OPERATOR_FORM_PREFIX ||
            (entry.form == OPERATOR_FORM_PREFIX_OF_TWO) == prefix)
            return &entry;
    }
    return nullptr;
}

#endif
