// Syntax tree: blocks and the statements that do nothing or nearly nothing.
#ifndef TARVO_KELSTATEMENTNODES_H
#define TARVO_KELSTATEMENTNODES_H

#include <list>
#include <ostream>
#include <string>

#include "dllexport.h"
#include "kelHandle.h"
#include "kelInterpreterType.h"
#include "tree/kelInterpreterNode.h"

/// A braced statement list: a program, a function body or a compound statement. It
/// runs its statements in order and stops at the first one that yields nothing. Only
/// a block that declares variables directly among its statements gets a call-stack
/// item of its own, so that blocks of plain expressions cost no frame.
class TARVO_API kelBlockNode : public kelInterpreterNode
{
public:
    /// The statements, owned through shared handles.
    typedef std::list<kelHandle<kelInterpreterNode>> NodeList;

    /// Keeps a copy of `statements`, sharing the handles.
    explicit kelBlockNode(const NodeList& statements);
    ~kelBlockNode() override;

    /// Refuses the l-value modes; runs the statements in value mode, each into a value
    /// of its own whose copy (never a reference) becomes `result`; false when a
    /// statement yields nothing. An empty block leaves `result` untouched. The objects
    /// declared in the block are destroyed when it ends and when a jump leaves it, not
    /// after a run-time error.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// Replaces `out` with the braced statements, each followed by ";\n"; stops after
    /// the first statement without a translation and then answers false.
    bool GenerateCppCode(std::string& out) override;
    /// The base line, the statements indented by two more spaces and "Block done.";
    /// answers false.
    bool Dump(std::ostream& out, const std::string& indent) const override;

    /// The statements in source order, open to change: from then on the block asks
    /// its statements on every run whether it needs an item of its own.
    NodeList& GetNodeList()
    {
        NoteTreeEdit();
        m_nOwnItem = OWN_ITEM_ASK;
        return m_Statements;
    }
    /// The statements in source order.
    const NodeList& GetNodeList() const { return m_Statements; }
    /// True when any statement needs a call-stack item of the block's own.
    bool StatementsNeedStackItem() const;
    /// Runs the destructors of the objects held by the variables of the top call-stack
    /// item (the block's own), from the last declared to the first; references and
    /// pointers are not touched. An object that another live value still shares is
    /// left alive: its destructors wait in the environment's destruction queue for the
    /// end of its last share.
    void DestroyLocalObjects(kelInterpreterEnvironment& env) const;
    /// The same; a share that `blockValue`, the block's own result, holds does not count
    /// as a live value, for it is the value of a statement of the block.
    void DestroyLocalObjects(kelInterpreterEnvironment& env, const kelInterpreterValue* blockValue) const;

private:
    friend class kelSlotCode;

    // Whether the block gets an item of its own: decided on the first run, since the
    // statements' answers do not change while nobody can change the list.
    enum OwnItem { OWN_ITEM_UNDECIDED, OWN_ITEM_NO, OWN_ITEM_YES, OWN_ITEM_ASK };
    // Execute where the answer of StatementsNeedStackItem is not known: it is noted
    // where the list stays as it is.
    bool ExecuteUndecided(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env);
    // Execute for a block without an item of its own, and for one with it.
    bool ExecuteWithoutItem(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env);
    bool ExecuteInOwnItem(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env);
    // The end of such a block, also when a jump leaves it: its objects are
    // destroyed, with a jump set aside while they end, and its item goes.
    void LeaveOwnItem(const kelInterpreterValue& result, kelInterpreterEnvironment& env) const;
    // The destruction of its objects there.
    void DestroyLocalObjectsOnLeaving(const kelInterpreterValue& result, kelInterpreterEnvironment& env) const;

    NodeList m_Statements;
    unsigned char m_nOwnItem = OWN_ITEM_UNDECIDED;
};

/// Runs `statements` in value mode in order until one answers false, writing the
/// statement trace in debug mode, and assigns the copy of each statement's value to
/// `result`; the shared statement loop of blocks and case labels. Internal to the library.
bool ExecuteStatementList(const kelBlockNode::NodeList& statements, kelInterpreterValue& result,
                          kelInterpreterEnvironment& env);

/// The name of the items of blocks, kept for the process. Internal to the library.
const std::string& BlockItemLastingName();

/// Runs the destructors of the owed objects whose last share went, in the order they
/// died; statement boundaries and block ends call it. Internal to the library.
void RunDeadObjectDestructors(kelInterpreterEnvironment& env);

/// The end of a run: runs the destructors of the dead owed objects, then those of the
/// owed objects that are still shared (by the run's result, say), the latest deferred
/// first, each once. Internal to the library.
void RunOwedObjectDestructors(kelInterpreterEnvironment& env);

/// The empty statement `;`; kept in the tree so that the translation shows it.
class TARVO_API kelEmptyNode : public kelInterpreterNode
{
public:
    kelEmptyNode();
    ~kelEmptyNode() override;

    /// True in every mode, without any effect.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// Replaces `out` with ";".
    bool GenerateCppCode(std::string& out) override;
};

/// A comment kept as a statement, for hosts that build trees themselves and want it
/// in the translation; the parser skips comments and never builds one.
class TARVO_API kelCommentNode : public kelInterpreterNode
{
public:
    /// Keeps the comment token's text.
    explicit kelCommentNode(const std::string& text);
    ~kelCommentNode() override;

    /// True in every mode, without any effect.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// Replaces `out` with the comment text.
    bool GenerateCppCode(std::string& out) override;

private:
    std::string m_strText;
};

/// A `typedef`. The parser resolves the alias itself, so at run time the node only
/// declares the class or struct that the typedef may declare in place.
class TARVO_API kelTypedefNode : public kelInterpreterNode
{
public:
    /// Takes the aliased type, the alias and the in-place class declaration (owned, may be null).
    kelTypedefNode(const kelInterpreterType& type, const std::string& alias, kelInterpreterNode* classDeclaration);
    kelTypedefNode(const kelTypedefNode&) = delete;
    kelTypedefNode& operator=(const kelTypedefNode&) = delete;
    ~kelTypedefNode() override;

    /// Executes the class declaration with the same arguments and answers its flag;
    /// true without one.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// Appends "typedef ", the class declaration's text or the type text, " ", the
    /// alias and ";\n"; answers false, so an enclosing block's text ends here.
    bool GenerateCppCode(std::string& out) override;

private:
    kelInterpreterType m_Type;
    std::string m_strAlias;
    kelInterpreterNode* m_pClassDeclaration;
};

#endif
