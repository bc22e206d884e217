// Syntax tree: the leaves of expressions: literal constants, named variables,
// `this`, parenthesised expressions and `sizeof`.
#ifndef TARVO_KELLEAFNODES_H
#define TARVO_KELLEAFNODES_H

#include <ostream>
#include <string>

#include "dllexport.h"
#include "kelCallStackItem.h"
#include "kelInterpreterEnvironment.h"
#include "kelInterpreterValue.h"
#include "tree/kelInterpreterNode.h"

/// A literal written in the script. The node keeps its own copy of the value and
/// hands out copies, so executing it never changes the literal; it has no l-value.
class TARVO_API kelConstantNode : public kelInterpreterNode
{
public:
    /// Stores a copy of the literal (bool, char, int, double or string).
    explicit kelConstantNode(const kelInterpreterValue& value);
    ~kelConstantNode() override;

    /// A copy of the literal in value mode; mode 1 raises 5022, mode 2 answers false.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// Appends the literal as C++ text; false for a value that is no literal kind.
    bool GenerateCppCode(std::string& out) override;
    /// One line: "Node=ConstantNode " and the value's text.
    bool Dump(std::ostream& out, const std::string& indent) const override;

    /// The stored literal.
    const kelInterpreterValue& GetValue() const { return m_Value; }

private:
    kelInterpreterValue m_Value;
};

/// A script name used as an expression. This is where a name meets the call stack:
/// the nearest variable of that name wins, and the l-value modes hand out a
/// reference to it so that assignments and increments change the variable itself.
class TARVO_API kelVariableNode : public kelInterpreterNode
{
public:
    /// Takes the name as written in the script.
    explicit kelVariableNode(const std::string& name);
    ~kelVariableNode() override;

    /// The variable name.
    std::string GetInfo() const override;
    /// A copy in mode 0 (and in mode 2 for a const variable), a reference otherwise;
    /// a name that no call-stack item holds yields the function of that name as a
    /// value, and raises 5001 when there is none.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// Appends the name.
    bool GenerateCppCode(std::string& out) override;
    /// One line: "Node=VariableNode " and the name.
    bool Dump(std::ostream& out, const std::string& indent) const override;

    /// The name as written.
    const std::string& GetName() const { return m_strName; }
    /// The stored value that `Execute` hands out, found in place: the variable's own
    /// value, or a reference variable's target. Raises what `Execute` raises for a
    /// dangling reference; null when no variable has the name, or a reference reaches
    /// nothing, where `Execute` gives the value.
    /// The variable that `Execute` finds, itself (a reference variable is not
    /// followed), by the node's remembered lookup; null when no variable has the name.
    kelInterpreterValue* FindVariable(kelInterpreterEnvironment& env)
    {
        return env.FindValueForVariable(m_strName, m_Lookup);
    }
    /// The variable as `FindVariable` finds it where the node's remembered lookup
    /// still holds; null otherwise (then `FindVariable` searches).
    kelInterpreterValue* FindRememberedVariable(const kelInterpreterEnvironment& env) const
    {
        return env.FindRememberedValue(m_Lookup);
    }
    kelInterpreterValue* FindStoredValue(kelInterpreterEnvironment& env)
    {
        kelInterpreterValue* value = env.FindValueForVariable(m_strName, m_Lookup);
        if (!value)
            return nullptr;
        if (value->IsDanglingReference())
            RaiseDanglingReference(env);
        return value->GetAddress();
    }

private:
    // Raises 5028 for the variable, a reference whose target has died.
    [[noreturn]] void RaiseDanglingReference(kelInterpreterEnvironment& env) const;

    std::string m_strName;
    kelLookupCache m_Lookup;
};

/// The keyword `this`: a pointer to the nearest visible object on the call stack.
/// Method calls and member access push the object's item, so the ordinary search
/// finds the object a method runs on.
class TARVO_API kelThisNode : public kelInterpreterNode
{
public:
    kelThisNode();
    ~kelThisNode() override;

    /// The object pointer; raises 5021 when no object is visible or it yields no `this`.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
};

/// An expression in parentheses. It passes the mode through, so a parenthesised
/// l-value stays an l-value, and it restores the parentheses in C++ text.
class TARVO_API kelParenthisNode : public kelInterpreterNode
{
public:
    /// Takes ownership of the inner expression.
    explicit kelParenthisNode(kelInterpreterNode* inner);
    ~kelParenthisNode() override;

    /// Executes the inner node with the same mode and result.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// Appends "(" + inner text + ")"; false when the inner node has no text.
    bool GenerateCppCode(std::string& out) override;
    /// The base line, then the inner node two spaces further in.
    bool Dump(std::ostream& out, const std::string& indent) const override;

    /// The parenthesised expression.
    kelInterpreterNode* GetInnerNode() const { return m_pInner; }
    /// The node class of the inner expression as operators tell their children's
    /// (a `kelChildKind`), known from the construction.
    int GetInnerKind() const { return m_nInnerKind; }

private:
    kelParenthisNode(const kelParenthisNode&) = delete;
    kelParenthisNode& operator=(const kelParenthisNode&) = delete;

    kelInterpreterNode* m_pInner;
    int m_nInnerKind;
};

/// The script's `sizeof`: it really evaluates its operand, effects included, and
/// answers the size of the resulting value as an int.
class TARVO_API kelSizeofNode : public kelInterpreterNode
{
public:
    /// Takes ownership of the operand (null is tolerated and yields no value).
    explicit kelSizeofNode(kelInterpreterNode* operand);
    ~kelSizeofNode() override;

    /// The int size of the operand's value; false when the operand yields none.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// `sizeof` has no C++ text: appends nothing and answers false.
    bool GenerateCppCode(std::string& out) override;

    /// The operand expression, or null.
    kelInterpreterNode* GetOperand() const { return m_pOperand; }

private:
    kelSizeofNode(const kelSizeofNode&) = delete;
    kelSizeofNode& operator=(const kelSizeofNode&) = delete;

    kelInterpreterNode* m_pOperand;
};

#endif
