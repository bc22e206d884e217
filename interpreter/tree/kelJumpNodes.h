// Syntax tree: the jump statements return, break and continue.
#ifndef TARVO_KELJUMPNODES_H
#define TARVO_KELJUMPNODES_H

#include <string>

#include "dllexport.h"
#include "tree/kelInterpreterNode.h"

/// A `return`: it leaves by `kelReturnException`, which carries the value to the call.
class TARVO_API kelReturnNode : public kelInterpreterNode
{
public:
    /// Takes the returned expression (owned), or null for a bare `return`.
    explicit kelReturnNode(kelInterpreterNode* expression);
    kelReturnNode(const kelReturnNode&) = delete;
    kelReturnNode& operator=(const kelReturnNode&) = delete;
    ~kelReturnNode() override;

    /// Refuses the l-value modes; otherwise never returns: throws `kelReturnException`
    /// with the expression's value, or with a void value when there is none.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// Appends "return", " " + the expression's text when it has one, and ";\n".
    bool GenerateCppCode(std::string& out) override;

private:
    friend class kelSlotCode;

    kelInterpreterNode* m_pExpression;
    // Whether the expression is a plain variable, known from the construction.
    bool m_bVariableExpression;
};

/// A `break`: it leaves by `kelBreakException`.
class TARVO_API kelBreakNode : public kelInterpreterNode
{
public:
    kelBreakNode();
    ~kelBreakNode() override;

    /// Refuses the l-value modes; otherwise throws `kelBreakException`.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// Appends "break;".
    bool GenerateCppCode(std::string& out) override;
};

/// A `continue`: it leaves by `kelContinueException`.
class TARVO_API kelContinueNode : public kelInterpreterNode
{
public:
    kelContinueNode();
    ~kelContinueNode() override;

    /// Refuses the l-value modes; otherwise throws `kelContinueException`.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// Appends "continue;".
    bool GenerateCppCode(std::string& out) override;
};

#endif
