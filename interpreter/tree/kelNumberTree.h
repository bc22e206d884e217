// Syntax tree: the reading of number trees: the int or double that arithmetic over
// literals and variables gives, and the truth of a comparison of such operands,
// read without executing any node.
#ifndef TARVO_KELNUMBERTREE_H
#define TARVO_KELNUMBERTREE_H

#include "dllexport.h"
#include "tree/kelOperatorNodes.h"

class kelInterpreterEnvironment;
class kelInterpreterNode;
class kelInterpreterValue;

/// Reads number trees in place: literals and variables that hold plain ints or
/// doubles, expressions in parentheses and the operators + - * / over them. A tree's
/// value follows the operators' own rules exactly (int op int wraps to an int, int
/// op double is a double of the int's double), and a comparison's truth is that of
/// the operands' double readings, as executing the nodes in value mode gives them.
/// Reading has no effects; where anything else is met (another kind of node or
/// value, a reference, a zero divisor) nothing is read and the caller executes the
/// node, which then evaluates, raises and converts as always.
///
/// Each operator and comparison at the top of a reading keeps a note of how its
/// readings went, so that a tree of another shape is not looked at again and a
/// tree whose operands held other values is looked at only now and then.
class TARVO_API kelNumberTree
{
public:
    /// Whether a `kelChildKind` is an operator whose trees are read here: + - * /.
    static bool IsOperatorKind(int kind) { return kind >= CHILD_ADD && kind <= CHILD_DIV; }

    /// The value of the operator `node` of the child kind `kind`, as executing it in
    /// value mode would give it (a new int or double), read into `value`. False,
    /// with `value` unchanged, where the node has to execute.
    static bool ReadValue(kelInterpreterNode* node, int kind, kelInterpreterEnvironment& env,
                          kelInterpreterValue& value)
    {
        return IsOperatorKind(kind) && IsWorthReading(*static_cast<kelForkNode*>(node)) &&
               ReadOperatorValue(node, kind, env, value);
    }

    /// The truth of the comparison `node` of the `kelComparisonKind` `comparisonKind`
    /// (none gives false), as the bool its execution in value mode would give. False,
    /// with `truth` unchanged, where the node has to execute.
    static bool ReadComparison(kelInterpreterNode* node, int comparisonKind, kelInterpreterEnvironment& env,
                               bool& truth)
    {
        return comparisonKind != COMPARISON_NONE && IsWorthReading(*static_cast<kelForkNode*>(node)) &&
               ReadComparisonTruth(node, comparisonKind, env, truth);
    }

    /// What `ReadAssignment` did.
    enum AssignmentReading
    {
        /// Nothing: the assignment has to evaluate its right side.
        ASSIGNMENT_NOT_READ = 0,
        /// The right side's value is read into `value`; the assignment stores it.
        ASSIGNMENT_READ,
        /// The value is stored in the variable on the left and is in `result`.
        ASSIGNMENT_DONE
    };
    /// For an assignment (a `kelAssignOperatorNode`) whose right side is a number
    /// tree: reads the right side's value as `ReadValue` does and, where the left
    /// side is a variable that holds a plain number of the value's kind, stores it
    /// there as the assignment converts it and gives `result` the assignment's value.
    static int ReadAssignment(kelForkNode& assignment, kelInterpreterEnvironment& env, kelInterpreterValue& value,
                              kelInterpreterValue& result)
    {
        const int kind = assignment.GetRightKind();
        return IsOperatorKind(kind) && IsWorthReading(*static_cast<kelForkNode*>(assignment.GetRightNode()))
                   ? ReadAssignmentTree(assignment, env, value, result)
                   : ASSIGNMENT_NOT_READ;
    }

private:
    // The notes: not looked at yet, not of a shape that is read, of such a shape;
    // above that, the readings that are skipped before the next try after one that
    // met other values.
    enum Note { NOTE_UNKNOWN = 0, NOTE_NO = 1, NOTE_YES = 2, NOTE_MISSED = NOTE_YES + 64 };

    // Whether to try a reading of the operands of `node` now, by its note.
    static bool IsWorthReading(const kelForkNode& node)
    {
        unsigned char& note = node.NumberTreeNote();
        if (note == NOTE_YES)
            return true;
        if (note > NOTE_YES)
            return --note == NOTE_YES;
        return note == NOTE_UNKNOWN && NoteShape(node);
    }
    // Notes whether both operands of `node` are of the shape that is read.
    static bool NoteShape(const kelForkNode& node);
    static bool ReadOperatorValue(kelInterpreterNode* node, int kind, kelInterpreterEnvironment& env,
                                  kelInterpreterValue& value);
    static bool ReadComparisonTruth(kelInterpreterNode* node, int comparisonKind, kelInterpreterEnvironment& env,
                                    bool& truth);
    static int ReadAssignmentTree(kelForkNode& assignment, kelInterpreterEnvironment& env, kelInterpreterValue& value,
                                  kelInterpreterValue& result);
};

#endif
