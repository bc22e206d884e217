// Syntax tree: the statements that choose and repeat: if, while, do, for and switch with its labels.
#ifndef TARVO_KELCONTROLNODES_H
#define TARVO_KELCONTROLNODES_H

#include <list>
#include <ostream>
#include <string>
#include <vector>

#include "dllexport.h"
#include "kelHandle.h"
#include "tree/kelInterpreterNode.h"

class kelCaseLabelNode;
class kelSlotCode;

/// `if` with an optional `else`. A condition is true when its integer value is not 0,
/// so 0.5 is false; a condition that yields nothing also takes the else-branch.
class TARVO_API kelIfNode : public kelInterpreterNode
{
public:
    /// Takes the condition, the then-branch and the else-branch (null without `else`), all owned.
    kelIfNode(kelInterpreterNode* condition, kelInterpreterNode* thenBranch, kelInterpreterNode* elseBranch);
    kelIfNode(const kelIfNode&) = delete;
    kelIfNode& operator=(const kelIfNode&) = delete;
    ~kelIfNode() override;

    /// Refuses the l-value modes; runs the chosen branch into `result` and answers its
    /// flag, or the condition's flag when no branch runs.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// Appends "if( cond )\n" + then + ";\n" [+ "else\n" + else + ";\n"]; false, appending
    /// nothing, when a child has no translation.
    bool GenerateCppCode(std::string& out) override;

private:
    friend class kelSlotCode;

    // Execute, with the comparison of two leaves read in place where `LeafOperands`.
    template <bool LeafOperands>
    bool Run(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env);

    kelInterpreterNode* m_pCondition;
    kelInterpreterNode* m_pThenBranch;
    kelInterpreterNode* m_pElseBranch;
    // The comparison kind of the condition and whether its operands were leaves,
    // known from the construction.
    int m_nConditionKind;
};

/// The part that `while`, `do` and `for` share: the condition and the body, both
/// owned, and the run of the loop with the jumps its body makes.
class TARVO_API kelLoopNode : public kelInterpreterNode
{
public:
    kelLoopNode(const kelLoopNode&) = delete;
    kelLoopNode& operator=(const kelLoopNode&) = delete;
    ~kelLoopNode() override;

protected:
    /// Where a loop tests its condition, and whether a step follows each body run.
    enum LoopShape { LOOP_TEST_BEFORE, LOOP_TEST_AFTER, LOOP_TEST_BEFORE_WITH_STEP };

    /// Takes the condition and the body, both owned.
    kelLoopNode(const std::string& className, kelInterpreterNode* condition, kelInterpreterNode* body);

    /// Runs the loop from its first test (its first body run for `LOOP_TEST_AFTER`):
    /// false when the condition yields nothing; true when the condition or a `break`
    /// ends it; with a step, the last body flag when the step yields nothing. A
    /// `continue` goes on with the step or the test; a `return` passes on.
    template <LoopShape Shape>
    bool RunLoop(kelInterpreterNode* step, kelInterpreterValue& result, kelInterpreterEnvironment& env);

    kelInterpreterNode* m_pCondition;
    kelInterpreterNode* m_pBody;
    // The comparison kind of the condition and whether its operands were leaves,
    // known from the construction.
    int m_nConditionKind;

private:
    // RunLoop, with the comparison of two leaves read in place where `LeafOperands`.
    template <bool LeafOperands, LoopShape Shape>
    bool Run(kelInterpreterNode* step, kelInterpreterValue& result, kelInterpreterEnvironment& env);
};

/// `while`. Only the condition ends the loop (or a `break`): a body that yields
/// nothing does not.
class TARVO_API kelWhileNode : public kelLoopNode
{
public:
    /// Takes the condition and the body, both owned.
    kelWhileNode(kelInterpreterNode* condition, kelInterpreterNode* body);

    /// Refuses the l-value modes; false when the condition yields nothing, true otherwise.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// Appends "while( cond )\n" + body.
    bool GenerateCppCode(std::string& out) override;
    /// The base line, then the condition and the body indented by two more spaces.
    bool Dump(std::ostream& out, const std::string& indent) const override;

private:
    friend class kelSlotCode;
};

/// `do ... while`: the body runs before the first test; `continue` goes to the test.
class TARVO_API kelDoNode : public kelLoopNode
{
public:
    /// Takes the condition and the body, both owned.
    kelDoNode(kelInterpreterNode* condition, kelInterpreterNode* body);

    /// Refuses the l-value modes; false when the condition yields nothing, true otherwise.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// Appends "do " + body + "while( cond );\n".
    bool GenerateCppCode(std::string& out) override;
};

/// `for`. The step runs after every body run, also after `continue`; a step that
/// yields nothing ends the loop.
class TARVO_API kelForNode : public kelLoopNode
{
public:
    /// Takes the init expression, the condition, the step expression and the body, all owned and present.
    kelForNode(kelInterpreterNode* init, kelInterpreterNode* condition, kelInterpreterNode* step, kelInterpreterNode* body);
    kelForNode(const kelForNode&) = delete;
    kelForNode& operator=(const kelForNode&) = delete;
    ~kelForNode() override;

    /// Refuses the l-value modes; false when init or condition yield nothing; true when
    /// the condition or a `break` ends the loop; the last body flag when the step ends it.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// Appends "for( init; cond; step )\n" + body + ";\n".
    bool GenerateCppCode(std::string& out) override;

private:
    friend class kelSlotCode;

    kelInterpreterNode* m_pInit;
    kelInterpreterNode* m_pStep;
    // The loop compiled to slot code, or what stands in for it; owned, null before
    // the first run that looked.
    kelSlotCode* m_pSlotCode = nullptr;
};

/// `switch`. Execution starts at the first label whose value equals the switch value
/// and falls through the later labels until a `break` or a label that yields nothing;
/// without a match it runs the default label alone. Case values need not be constant:
/// each label's expression is evaluated whenever the label is visited.
class TARVO_API kelSwitchNode : public kelInterpreterNode
{
public:
    /// The case labels, owned through shared handles.
    typedef std::list<kelHandle<kelInterpreterNode>> NodeList;

    /// Takes the switch expression (owned) and a copy of the label list, sharing the
    /// handles; the list holds `kelCaseLabelNode` objects.
    kelSwitchNode(kelInterpreterNode* expression, const NodeList& caseLabels);
    kelSwitchNode(const kelSwitchNode&) = delete;
    kelSwitchNode& operator=(const kelSwitchNode&) = delete;
    ~kelSwitchNode() override;

    /// Refuses the l-value modes; false when the switch expression or an executed label
    /// yields nothing, true otherwise (also after a `break`).
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// A switch has no translation: writes nothing and answers false.
    bool GenerateCppCode(std::string& out) override;
    /// The base line and the switch expression indented by two more spaces; the labels are not dumped.
    bool Dump(std::ostream& out, const std::string& indent) const override;

private:
    kelInterpreterNode* m_pExpression;
    NodeList m_CaseLabels;
    // The labels of m_CaseLabels seen as labels, resolved once instead of on every visit.
    std::vector<kelCaseLabelNode*> m_Labels;
};

/// One `case` or `default` label of a switch with the statements that follow it. It
/// runs them as a block does but pushes no call-stack item of its own.
class TARVO_API kelCaseLabelNode : public kelInterpreterNode
{
public:
    /// The label's statements, owned through shared handles.
    typedef std::list<kelHandle<kelInterpreterNode>> NodeList;

    /// Takes the case expression (owned; null for `default`) and a copy of the statement
    /// list, sharing the handles.
    kelCaseLabelNode(kelInterpreterNode* caseExpression, const NodeList& statements);
    kelCaseLabelNode(const kelCaseLabelNode&) = delete;
    kelCaseLabelNode& operator=(const kelCaseLabelNode&) = delete;
    ~kelCaseLabelNode() override;

    /// Refuses the l-value modes; runs the statements until one yields nothing, as a block does.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// A case label has no translation: writes nothing and answers false.
    bool GenerateCppCode(std::string& out) override;

    /// The integer value of the case expression, evaluated anew on every call; -1 for `default`.
    int GetCaseValue(kelInterpreterEnvironment& env);
    /// True for the `default` label.
    bool IsDefault() const { return m_pCaseExpression == nullptr; }

private:
    kelInterpreterNode* m_pCaseExpression;
    NodeList m_Statements;
};

#endif
