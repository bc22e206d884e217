// Syntax tree: the node base class and the execution protocol shared by all nodes.
#ifndef TARVO_KELINTERPRETERNODE_H
#define TARVO_KELINTERPRETERNODE_H

#include <cstdint>
#include <ostream>
#include <string>

#include "dllexport.h"
#include "tree/kelTreeState.h"

class kelInterpreterEnvironment;
class kelInterpreterValue;

/// Execute modes: what the caller wants of a node.
enum kelExecuteMode
{
    /// A value is wanted.
    EXECUTE_VALUE = 0,
    /// An l-value is required: the result becomes a reference to the stored value.
    EXECUTE_LVALUE = 1,
    /// An l-value if the node has one; otherwise false without an error.
    EXECUTE_LVALUE_IF_POSSIBLE = 2
};

/// The root of every node of a parsed script. Each node executes itself against an
/// environment, translates itself into C++ text and dumps itself. The class-name
/// text is the node's kind word; the parser, the facade and `__exists` dispatch on it.
class TARVO_API kelInterpreterNode
{
public:
    explicit kelInterpreterNode(const std::string& className);
    kelInterpreterNode(const kelInterpreterNode& other);
    /// Copies the class-name text only.
    kelInterpreterNode& operator=(const kelInterpreterNode& other);
    virtual ~kelInterpreterNode();

    /// A short description for debug traces; "?" unless a node says more.
    virtual std::string GetInfo() const;
    /// Whether executing this node needs a call-stack item of the enclosing block's own.
    virtual bool NeedStackItem() const;
    virtual bool IsOperator() const;
    /// The precedence level of an operator (lower binds tighter); -1 otherwise.
    virtual int GetOperatorLevel() const;
    /// Executes the node in `mode`; true when it produced its value or completed.
    /// Run-time errors leave by `kelRuntimeException`, jumps by the control-flow exceptions.
    virtual bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env);
    /// Appends the node's C++ text to `out`; false when it has none.
    virtual bool GenerateCppCode(std::string& out);
    /// Writes the node's lines, each beginning with `indent`.
    virtual bool Dump(std::ostream& out, const std::string& indent) const;

    const std::string& GetClassName() const { return m_strClassName; }
    /// The number of node objects currently alive.
    static long& GetCountRef();

    /// How an operator node takes part in the chains of operators that the tree walks
    /// follow without recursion (`kelOperatorChainKind`); 0 for every other node.
    int GetChainKind() const { return m_nChainKind; }

    /// A count that grows with every change made to a tree once built (a child
    /// attached anew, a statement list handed out for change, a declaration or a
    /// function head changed): what is worked out from a tree holds while the count
    /// stays the same. Internal to the library.
    static std::uint64_t GetTreeEdits() { return kelTreeState::s_nTreeEdits; }
    /// Counts one change to a tree; a function of the library's own, so that nodes
    /// changed from outside it count too.
    static void NoteTreeEdit();

protected:
    /// Set by the operator classes whose evaluation the chain walks know.
    void SetChainKind(int kind) { m_nChainKind = kind; }

private:
    std::string m_strClassName;
    int m_nChainKind = 0;
};

/// The part of `RejectLValueMode` for the modes other than the value mode.
TARVO_API bool RejectNonValueMode(int mode, kelInterpreterEnvironment& env);

/// The common refusal of the l-value modes by nodes that have no l-value: mode 1
/// raises error 5022, mode 2 answers false; true means "go on in value mode".
inline bool RejectLValueMode(int mode, kelInterpreterEnvironment& env)
{
    return mode == EXECUTE_VALUE || RejectNonValueMode(mode, env);
}

#endif
