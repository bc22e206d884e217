// Tree: the precedence levels of the operators.
#ifndef TARVO_KELOPERATORLEVELS_H
#define TARVO_KELOPERATORLEVELS_H

/// The precedence level every operator node carries; a lower level binds tighter. The
/// parser arranges its trees by these levels, and dumps print them, so the numbers must
/// never change. They follow the C++ order and skip the levels of operators the language
/// does not have.
enum kelOperatorLevel
{
    /// ".", "->", "[", and the operator words typeof, __exists and _*exists.
    OPERATOR_LEVEL_ACCESS = 0,
    /// The prefix operators: signs, "*", "&", "!", "~", "++", "--", new, delete and
    /// __dbghalt; "++" and "--" also after their operand.
    OPERATOR_LEVEL_PREFIX = 1,
    /// "*", "/" and "%".
    OPERATOR_LEVEL_MULTIPLICATIVE = 2,
    /// "+" and "-".
    OPERATOR_LEVEL_ADDITIVE = 3,
    /// "<<" and ">>".
    OPERATOR_LEVEL_SHIFT = 4,
    /// "<", "<=", ">" and ">=".
    OPERATOR_LEVEL_RELATIONAL = 5,
    /// "==" and "!=".
    OPERATOR_LEVEL_EQUALITY = 6,
    /// "&" between two operands.
    OPERATOR_LEVEL_BIT_AND = 7,
    /// "|".
    OPERATOR_LEVEL_BIT_OR = 9,
    /// "&&".
    OPERATOR_LEVEL_LOGICAL_AND = 10,
    /// "||".
    OPERATOR_LEVEL_LOGICAL_OR = 11,
    /// "=", the one level that associates to the right.
    OPERATOR_LEVEL_ASSIGNMENT = 13,
    /// ",".
    OPERATOR_LEVEL_COMMA = 16
};

#endif
