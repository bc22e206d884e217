// Syntax tree: the operator nodes: the two-child fork, the operator base with its
// text and precedence level, and the value operators (arithmetic, comparison, bit,
// logical, assignment, comma, increment and decrement, unary plus, minus, not and
// invert).
#ifndef TARVO_KELOPERATORNODES_H
#define TARVO_KELOPERATORNODES_H

#include <cstdint>
#include <ostream>
#include <string>

#include "dllexport.h"
#include "tree/kelInterpreterNode.h"

class kelInterpreterEnvironment;
class kelInterpreterValue;

/// How an operator evaluates its two operands, for the walks that follow chains of
/// such operators without recursion: a flat expression of any length (1 + 1 + ... + 1)
/// is a chain of as many nodes, which would otherwise nest one native call per node
/// in `Execute`, `GenerateCppCode`, `Dump` and the destructor. A node of a chain kind
/// is a `kelOperatorNode` that keeps that class's C++ text and dump.
enum kelOperatorChainKind
{
    /// No chain operator.
    CHAIN_NONE = 0,
    /// Both operands, the left first, then `CombineOperands`.
    CHAIN_LEFT_FIRST,
    /// Both operands, the right first, then `CombineOperands`.
    CHAIN_RIGHT_FIRST,
    /// "&&": the right operand only when the left one is true.
    CHAIN_LOGICAL_AND,
    /// "||": the right operand only when the left one is false.
    CHAIN_LOGICAL_OR,
    /// "=": the right operand's value, then the left operand as an l-value.
    CHAIN_ASSIGNMENT
};

/// The node classes that operators read or reach in place instead of executing
/// them, as a fork knows its children. Only these very classes count, since a
/// derived class may execute otherwise.
enum kelChildKind
{
    /// Any other node, or none.
    CHILD_OTHER = 0,
    /// A `kelVariableNode`.
    CHILD_VARIABLE,
    /// A `kelConstantNode`.
    CHILD_CONSTANT,
    /// A `kelArrayElementNode`.
    CHILD_ARRAY_ELEMENT,
    /// A `kelAddOperatorNode`.
    CHILD_ADD,
    /// A `kelSubOperatorNode`.
    CHILD_SUB,
    /// A `kelMultOperatorNode`.
    CHILD_MULT,
    /// A `kelDivOperatorNode`.
    CHILD_DIV,
    /// A `kelModOperatorNode`.
    CHILD_MOD,
    /// A `kelShiftOperatorNode`.
    CHILD_SHIFT,
    /// A `kelBinAndOperatorNode`.
    CHILD_BIN_AND,
    /// A `kelBinOrOperatorNode`.
    CHILD_BIN_OR,
    /// A `kelParenthisNode`.
    CHILD_PARENTHESIS
};

/// A node with two owned children, left and right, either of which may be absent.
/// It is the storage every operator builds on; on its own it executes nothing.
class TARVO_API kelForkNode : public kelInterpreterNode
{
public:
    /// Takes ownership of both children (either may be null).
    kelForkNode(kelInterpreterNode* left, kelInterpreterNode* right);
    /// Deletes the left child, then the right child.
    ~kelForkNode() override;

    /// The left child, or null.
    kelInterpreterNode* GetLeftNode() const { return m_pLeft; }
    /// The right child, or null.
    kelInterpreterNode* GetRightNode() const { return m_pRight; }
    /// Takes ownership of `left`; the previous left child is not deleted, so the
    /// parser can move children between nodes while it arranges a tree.
    void SetLeftNode(kelInterpreterNode* left)
    {
        NoteTreeEdit();
        m_pLeft = left;
        m_nLeftKind = static_cast<unsigned char>(KindOfChild(left));
        m_nIntTree = INT_TREE_UNKNOWN;
        m_nNumberTree = 0;
    }
    /// Takes ownership of `right`; the previous right child is not deleted.
    void SetRightNode(kelInterpreterNode* right)
    {
        NoteTreeEdit();
        m_pRight = right;
        m_nRightKind = static_cast<unsigned char>(KindOfChild(right));
        m_nIntTree = INT_TREE_UNKNOWN;
        m_nNumberTree = 0;
    }
    /// The `kelChildKind` of the left child.
    int GetLeftKind() const { return m_nLeftKind; }
    /// The `kelChildKind` of the right child.
    int GetRightKind() const { return m_nRightKind; }
    /// The `kelChildKind` of any node (`CHILD_OTHER` for null).
    static int KindOfChild(const kelInterpreterNode* node);
    /// Whether both children and all nodes below them are of the classes whose int
    /// values operators read without executing them (literals, variables,
    /// parentheses, int operators, element accesses of a variable), so that
    /// reading them may give the operands' ints. Worked out on the first call and
    /// kept; a child attached anew is looked at again.
    bool HasIntTreeOperands() const
    {
        return m_nIntTree == INT_TREE_YES || (m_nIntTree != INT_TREE_NO && NoteIntTreeOperands());
    }
    /// HasIntTreeOperands, unless the operands held other values than plain ints
    /// when a reading was last noted as missed and no reading has found ints since:
    /// whether a caller that can also let the node execute is to read them first.
    bool IsIntTreeLikely() const
    {
        return m_nIntTree == INT_TREE_YES || (m_nIntTree == INT_TREE_UNKNOWN && NoteIntTreeOperands());
    }
    /// Notes that reading the operands found other values than plain ints.
    void NoteIntTreeMissed() const
    {
        if (m_nIntTree == INT_TREE_YES)
            m_nIntTree = INT_TREE_MISSED;
    }
    /// Notes that reading the operands found plain ints.
    void NoteIntTreeFound() const
    {
        if (m_nIntTree == INT_TREE_MISSED)
            m_nIntTree = INT_TREE_YES;
    }
    /// What the reading of number trees (`kelNumberTree`) notes about this node's
    /// operands, in its own terms; 0 until it looks, and again once a child is
    /// attached anew.
    unsigned char& NumberTreeNote() const { return m_nNumberTree; }

private:
    kelForkNode(const kelForkNode&) = delete;
    kelForkNode& operator=(const kelForkNode&) = delete;

    enum IntTree { INT_TREE_UNKNOWN, INT_TREE_YES, INT_TREE_NO, INT_TREE_MISSED };
    // HasIntTreeOperands beyond a known yes: a known no or a miss, or the first look.
    bool NoteIntTreeOperands() const;

    // The kinds of the children, known when they are attached, and what
    // HasIntTreeOperands found, and the note of the number tree reading. Declared
    // first, they fill the room the base class leaves at its end.
    unsigned char m_nLeftKind;
    unsigned char m_nRightKind;
    mutable unsigned char m_nIntTree = INT_TREE_UNKNOWN;
    mutable unsigned char m_nNumberTree = 0;
    kelInterpreterNode* m_pLeft;
    kelInterpreterNode* m_pRight;
};

/// The base of every operator: the operator text and the precedence level (lower
/// binds tighter) on top of the fork. The parser arranges trees by the level; the
/// text serves the C++ translation, the dump and the debug traces.
///
/// Infix operators use both children, prefix operators only the right one, and the
/// postfix forms of "++" and "--" only the left one.
class TARVO_API kelOperatorNode : public kelForkNode
{
public:
    /// Takes ownership of both children (either may be null).
    kelOperatorNode(const std::string& operatorText, int level, kelInterpreterNode* left, kelInterpreterNode* right);
    ~kelOperatorNode() override;

    /// "op:" followed by the operator text.
    std::string GetInfo() const override;
    /// True.
    bool IsOperator() const override;
    /// The precedence level.
    int GetOperatorLevel() const override;
    /// Appends left text, operator, right text without blanks (unary plus and minus
    /// write their bare sign); false when a child has no text or there is no child.
    bool GenerateCppCode(std::string& out) override;
    /// The operator line with text and level, then "L:" and "R:" with the children.
    bool Dump(std::ostream& out, const std::string& indent) const override;

    /// The operator text as stored ("+sign" and "-sign" for unary plus and minus).
    const std::string& GetOperatorText() const { return m_strOperator; }
    /// For the chain kinds that evaluate both operands: the node's value from the
    /// operands' values, as its `Execute` computes it after evaluating them. False
    /// (nothing computed) for any other operator.
    virtual bool CombineOperands(kelInterpreterValue& left, kelInterpreterValue& right, kelInterpreterValue& result,
                                 kelInterpreterEnvironment& env);

protected:
    /// Replaces the operator text; used where a flag decides between two spellings.
    void SetOperatorText(const std::string& operatorText) { m_strOperator = operatorText; }

private:
    int m_nLevel;
    std::string m_strOperator;
};

/// "+" (level 3): concatenation when either side is a string, else an int or double sum.
class TARVO_API kelAddOperatorNode : public kelOperatorNode
{
public:
    /// Takes ownership of both children; the parser passes none and attaches them later.
    explicit kelAddOperatorNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Executes left, then right, and stores the sum or the concatenation.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// The value from the operands' values.
    bool CombineOperands(kelInterpreterValue& left, kelInterpreterValue& right, kelInterpreterValue& result,
                         kelInterpreterEnvironment& env) override;
};

/// "-" (level 3): an int difference of two ints, else a double difference.
class TARVO_API kelSubOperatorNode : public kelOperatorNode
{
public:
    /// Takes ownership of both children; the parser passes none and attaches them later.
    explicit kelSubOperatorNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Executes left, then right, and stores the difference.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// The value from the operands' values.
    bool CombineOperands(kelInterpreterValue& left, kelInterpreterValue& right, kelInterpreterValue& result,
                         kelInterpreterEnvironment& env) override;
};

/// "*" (level 2): an int product of two ints, else a double product.
class TARVO_API kelMultOperatorNode : public kelOperatorNode
{
public:
    /// Takes ownership of both children; the parser passes none and attaches them later.
    explicit kelMultOperatorNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Executes left, then right, and stores the product.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// The value from the operands' values.
    bool CombineOperands(kelInterpreterValue& left, kelInterpreterValue& right, kelInterpreterValue& result,
                         kelInterpreterEnvironment& env) override;
};

/// "/" (level 2): an int quotient truncated toward zero of two ints, else a double
/// quotient; a right side that reads as 0.0 raises 5005.
class TARVO_API kelDivOperatorNode : public kelOperatorNode
{
public:
    /// Takes ownership of both children; the parser passes none and attaches them later.
    explicit kelDivOperatorNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Executes left, then right, and stores the quotient.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// The value from the operands' values.
    bool CombineOperands(kelInterpreterValue& left, kelInterpreterValue& right, kelInterpreterValue& result,
                         kelInterpreterEnvironment& env) override;
};

/// "%" (level 2): the int remainder of the integer readings of both sides, whatever
/// their kinds; a right side that reads as the int 0 raises 5005.
class TARVO_API kelModOperatorNode : public kelOperatorNode
{
public:
    /// Takes ownership of both children; the parser passes none and attaches them later.
    explicit kelModOperatorNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Executes left, then right, and stores the remainder.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// The value from the operands' values.
    bool CombineOperands(kelInterpreterValue& left, kelInterpreterValue& right, kelInterpreterValue& result,
                         kelInterpreterEnvironment& env) override;
};

/// "<<" and ">>" (level 4): an int shifted by the low five bits of the right side;
/// the right shift is arithmetic.
class TARVO_API kelShiftOperatorNode : public kelOperatorNode
{
public:
    /// A left shift ("<<") until `SetLeftShift` says otherwise; owns both children.
    explicit kelShiftOperatorNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Executes left, then right, and stores the shifted int.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// The value from the operands' values.
    bool CombineOperands(kelInterpreterValue& left, kelInterpreterValue& right, kelInterpreterValue& result,
                         kelInterpreterEnvironment& env) override;

    /// Chooses "<<" (true) or ">>" (false); the operator text follows the flag.
    void SetLeftShift(bool leftShift);
    /// True for "<<".
    bool IsLeftShift() const { return m_bLeft; }

private:
    bool m_bLeft;
};

/// "<" and "<=" (level 5): a numeric comparison of the double readings; the right
/// side is evaluated first.
class TARVO_API kelLessOperatorNode : public kelOperatorNode
{
public:
    /// "<" until `SetOrEqual` says otherwise; owns both children.
    explicit kelLessOperatorNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Executes right, then left, and stores the bool.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// The value from the operands' values.
    bool CombineOperands(kelInterpreterValue& left, kelInterpreterValue& right, kelInterpreterValue& result,
                         kelInterpreterEnvironment& env) override;

    /// Chooses "<=" (true) or "<" (false); the operator text follows the flag.
    void SetOrEqual(bool orEqual);
    /// True for "<=".
    bool IsOrEqual() const { return m_bOrEqual; }

private:
    bool m_bOrEqual;
};

/// ">" and ">=" (level 5): a numeric comparison of the double readings; the right
/// side is evaluated first.
class TARVO_API kelMoreOperatorNode : public kelOperatorNode
{
public:
    /// ">" until `SetOrEqual` says otherwise; owns both children.
    explicit kelMoreOperatorNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Executes right, then left, and stores the bool.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// The value from the operands' values.
    bool CombineOperands(kelInterpreterValue& left, kelInterpreterValue& right, kelInterpreterValue& result,
                         kelInterpreterEnvironment& env) override;

    /// Chooses ">=" (true) or ">" (false); the operator text follows the flag.
    void SetOrEqual(bool orEqual);
    /// True for ">=".
    bool IsOrEqual() const { return m_bOrEqual; }

private:
    bool m_bOrEqual;
};

/// "==" (level 6): numeric equality of the double readings, right side first.
class TARVO_API kelEqualOperatorNode : public kelOperatorNode
{
public:
    /// Takes ownership of both children; the parser passes none and attaches them later.
    explicit kelEqualOperatorNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Executes right, then left, and stores the bool.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// The value from the operands' values.
    bool CombineOperands(kelInterpreterValue& left, kelInterpreterValue& right, kelInterpreterValue& result,
                         kelInterpreterEnvironment& env) override;
};

/// "!=" (level 6): numeric inequality of the double readings, right side first.
class TARVO_API kelNotEqualOperatorNode : public kelOperatorNode
{
public:
    /// Takes ownership of both children; the parser passes none and attaches them later.
    explicit kelNotEqualOperatorNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Executes right, then left, and stores the bool.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// The value from the operands' values.
    bool CombineOperands(kelInterpreterValue& left, kelInterpreterValue& right, kelInterpreterValue& result,
                         kelInterpreterEnvironment& env) override;
};

/// "&" (level 7): the bitwise and of the int readings.
class TARVO_API kelBinAndOperatorNode : public kelOperatorNode
{
public:
    /// Takes ownership of both children; the parser passes none and attaches them later.
    explicit kelBinAndOperatorNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Executes left, then right, and stores the int.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// The value from the operands' values.
    bool CombineOperands(kelInterpreterValue& left, kelInterpreterValue& right, kelInterpreterValue& result,
                         kelInterpreterEnvironment& env) override;
};

/// "|" (level 9): the bitwise or of the int readings.
class TARVO_API kelBinOrOperatorNode : public kelOperatorNode
{
public:
    /// Takes ownership of both children; the parser passes none and attaches them later.
    explicit kelBinOrOperatorNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Executes left, then right, and stores the int.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// The value from the operands' values.
    bool CombineOperands(kelInterpreterValue& left, kelInterpreterValue& right, kelInterpreterValue& result,
                         kelInterpreterEnvironment& env) override;
};

/// "&&" (level 10): the bool readings, the right side evaluated only when the left is true.
class TARVO_API kelLogAndOperatorNode : public kelOperatorNode
{
public:
    /// Takes ownership of both children; the parser passes none and attaches them later.
    explicit kelLogAndOperatorNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Stores the bool; a false left side skips the right.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
};

/// "||" (level 11): the bool readings, the right side evaluated only when the left is false.
class TARVO_API kelLogOrOperatorNode : public kelOperatorNode
{
public:
    /// Takes ownership of both children; the parser passes none and attaches them later.
    explicit kelLogOrOperatorNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Stores the bool; a true left side skips the right.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
};

/// "=" (level 13): converts the right side's value to the target's type and stores
/// it through the left side's l-value. Its own value is the right side's value
/// before conversion. It is the one operator here that serves every mode.
class TARVO_API kelAssignOperatorNode : public kelOperatorNode
{
public:
    /// Takes ownership of both children; the parser passes none and attaches them later.
    explicit kelAssignOperatorNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Executes right, then left as an l-value; raises 5004 without an l-value and
    /// 5019 when the value cannot be converted to the target's type.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
};

/// "," (level 16): evaluates both sides and yields the right one's value.
class TARVO_API kelCommaOperatorNode : public kelOperatorNode
{
public:
    /// Takes ownership of both children; the parser passes none and attaches them later.
    explicit kelCommaOperatorNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Executes left, then right, and stores a copy of the right value.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// The value from the operands' values.
    bool CombineOperands(kelInterpreterValue& left, kelInterpreterValue& right, kelInterpreterValue& result,
                         kelInterpreterEnvironment& env) override;
};

/// Unary "+" (level 1, text "+sign"): an int or double operand unchanged; any other
/// kind yields no value.
class TARVO_API kelPlusOperatorNode : public kelOperatorNode
{
public:
    /// Takes ownership of both children; the parser passes none and attaches them later.
    explicit kelPlusOperatorNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Executes the right child and stores its value.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
};

/// Unary "-" (level 1, text "-sign"): the negated int or double; any other kind
/// yields no value.
class TARVO_API kelMinusOperatorNode : public kelOperatorNode
{
public:
    /// Takes ownership of both children; the parser passes none and attaches them later.
    explicit kelMinusOperatorNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Executes the right child and stores the negation.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
};

/// "!" (level 1): true exactly when the operand's int reading is 0, so !0.5 is true.
class TARVO_API kelNotOperatorNode : public kelOperatorNode
{
public:
    /// Takes ownership of both children; the parser passes none and attaches them later.
    explicit kelNotOperatorNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Executes the right child and stores the bool.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
};

/// "~" (level 1): the bitwise complement of the operand's int reading.
class TARVO_API kelInvertOperatorNode : public kelOperatorNode
{
public:
    /// Takes ownership of both children; the parser passes none and attaches them later.
    explicit kelInvertOperatorNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Executes the right child and stores the int.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
};

/// "++" (level 1), prefix with the operand on the right, postfix with it on the
/// left. The step is taken on the int reading and converted back to the
/// variable's type; the expression's value is the old (postfix) or new (prefix) int.
class TARVO_API kelIncOperatorNode : public kelOperatorNode
{
public:
    /// Takes ownership of both children; the parser passes none and attaches them later.
    explicit kelIncOperatorNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Adds 1 to the operand's l-value and stores the old or new int.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
};

/// "--" (level 1), the counterpart of "++".
class TARVO_API kelDecOperatorNode : public kelOperatorNode
{
public:
    /// Takes ownership of both children; the parser passes none and attaches them later.
    explicit kelDecOperatorNode(kelInterpreterNode* left = nullptr, kelInterpreterNode* right = nullptr);
    /// Subtracts 1 from the operand's l-value and stores the old or new int.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
};

/// The comparisons whose truth `ReadIntComparison` tells. Internal to the library.
enum kelComparisonKind
{
    COMPARISON_NONE = 0,
    COMPARISON_LESS,
    COMPARISON_MORE,
    COMPARISON_EQUAL,
    COMPARISON_NOT_EQUAL
};

/// The `kelComparisonKind` of a node: only these very classes count (null gives
/// COMPARISON_NONE). Internal to the library.
int ComparisonKindOf(const kelInterpreterNode* node);
/// The truth of the comparison `node`, of the kind `comparisonKind`, when both its
/// operands read as plain ints, or else as numbers (`kelNumberTree`), without
/// executing anything: the bool its execution would give. False, with nothing changed, where the node has to execute. Internal
/// to the library.
bool ReadIntComparison(kelInterpreterNode* node, int comparisonKind, kelInterpreterEnvironment& env, bool& truth);

/// The int that the int operator `node`, of the `kelChildKind` `kind` (+ - * / % << >>
/// & |), gives for the plain ints `a` and `b`, by the operators' arithmetic on the
/// 32-bit pattern, into `bits`. False for a zero divisor, which only the operator's
/// execution raises, and for any other kind. Internal to the library; inlined into
/// each reading of ints, where the kind is often known.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline bool CombineIntOperands(const kelInterpreterNode* node, int kind, int a, int b, int& bits)
{
    const std::uint32_t x = static_cast<std::uint32_t>(a);
    const std::uint32_t y = static_cast<std::uint32_t>(b);
    switch (kind) {
    case CHILD_ADD:
        bits = static_cast<std::int32_t>(x + y);
        return true;
    case CHILD_SUB:
        bits = static_cast<std::int32_t>(x - y);
        return true;
    case CHILD_MULT:
        bits = static_cast<std::int32_t>(x * y);
        return true;
    case CHILD_DIV:
        if (b == 0)
            return false;
        // The most negative int divided by -1 wraps to itself instead of trapping.
        bits = b == -1 ? static_cast<std::int32_t>(0u - x) : a / b;
        return true;
    case CHILD_MOD:
        if (b == 0)
            return false;
        bits = b == -1 ? 0 : a % b;
        return true;
    case CHILD_SHIFT: {
        const unsigned places = y & 31u;
        bits = static_cast<const kelShiftOperatorNode*>(node)->IsLeftShift() ? static_cast<std::int32_t>(x << places)
                                                                              : a >> places;
        return true;
    }
    case CHILD_BIN_AND:
        bits = static_cast<std::int32_t>(x & y);
        return true;
    case CHILD_BIN_OR:
        bits = static_cast<std::int32_t>(x | y);
        return true;
    default:
        return false;
    }
}

#endif
