// Syntax tree: the function call node, which runs free functions, overloads,
// methods with static or virtual binding, calls through function values, native
// functions, constructors with their initialiser lists and base classes, and
// destructors.
#ifndef TARVO_KELFUNCTIONCALLNODE_H
#define TARVO_KELFUNCTIONCALLNODE_H

#include <list>
#include <ostream>
#include <string>
#include <vector>

#include "dllexport.h"
#include "kelCallStackItem.h"
#include "kelHandle.h"
#include "tree/kelInterpreterNode.h"
#include "tree/kelTreeState.h"

class kelFunctionDeclarationNode;
class kelInterpreterEnvironment;
class kelInterpreterValue;

/// A function body that a call may run without a frame of its own: it neither
/// reads nor changes the call stack, takes every parameter by value, runs no script
/// code and raises no error. Such a call converts the arguments to the parameter
/// types exactly as binding them would and hands the converted values to the body;
/// whatever could show the frame (an error before the body runs, debug mode) still
/// takes the path with the frame.
class TARVO_API kelFramelessBody
{
public:
    /// The most parameters a body run without a frame takes.
    static const int MAX_FRAMELESS_ARGUMENTS = 4;

    /// Whether calls of this body may run without a frame.
    virtual bool RunsWithoutFrame() const = 0;
    /// Runs the body with one converted value per parameter, in order, and gives the
    /// call's result as running it in a frame would; false when it gives none.
    virtual bool RunWithoutFrame(kelInterpreterValue* const* arguments, kelInterpreterValue& result) = 0;

protected:
    kelFramelessBody() = default;
    ~kelFramelessBody() = default;
    kelFramelessBody(const kelFramelessBody&) = default;
    kelFramelessBody& operator=(const kelFramelessBody&) = default;
};

/// One call. It chooses the function (by name, by overload key or through a
/// function value), pushes a frame "?" + qualified name + "()", binds the argument
/// values as the frame's variables, runs the function, receives its `return` and
/// pops the frame. Arguments are always evaluated in the caller's scope: callers
/// that must push an object's item before the call runs (member access) evaluate
/// them first and hand them in through `ExecuteWithArguments`, and a call executed
/// right on top of an object item (a constructor call) evaluates them beneath it.
class TARVO_API kelFunctionCallNode : public kelInterpreterNode
{
public:
    typedef std::list<kelHandle<kelInterpreterNode>> NodeList;

    /// Shares the argument handles and takes ownership of `functionExpression`
    /// (null for a call by name). The overload key cache starts as "!".
    kelFunctionCallNode(const std::string& name, const NodeList& args, kelInterpreterNode* functionExpression);
    /// Releases the arguments and deletes the function expression.
    ~kelFunctionCallNode() override;
    // The node owns its function expression, which a copy must not share.
    kelFunctionCallNode(const kelFunctionCallNode&) = delete;
    kelFunctionCallNode& operator=(const kelFunctionCallNode&) = delete;

    /// "call=" + called name + "()".
    std::string GetInfo() const override;
    /// Evaluates the arguments in the caller's scope (beneath an object item on top),
    /// then runs the call as `ExecuteWithArguments`. Refuses the l-value modes before
    /// anything runs.
    bool Execute(int mode, kelInterpreterValue& result, kelInterpreterEnvironment& env) override;
    /// The called name, "(", the arguments' texts joined by ",", ")"; always true.
    bool GenerateCppCode(std::string& out) override;
    /// One line: indent + "Node=FunctionCallNode " + called name + "(...)".
    bool Dump(std::ostream& out, const std::string& indent) const override;

    /// Runs the call with argument values that the caller has already evaluated
    /// (one per argument node, as `EvaluateCallArguments` makes them). The object
    /// context is taken from the call stack as it is now, so a caller may push an
    /// object's item in between. Mode 1 raises 5022 and mode 2 answers false, both
    /// before anything runs. The values may be moved from.
    bool ExecuteWithArguments(int mode, std::list<kelInterpreterValue>& arguments, kelInterpreterValue& result,
                              kelInterpreterEnvironment& env);

    /// Runs the call in mode 0 as a member of the object whose item `object` holds (not
    /// null): the arguments are evaluated in the current scope, then the call runs with
    /// a share of the item pushed, which is popped again when the call is over or a
    /// jump passes (a run-time error leaves it for the error report). What member
    /// access does to call a method of an object.
    bool ExecuteOnObject(const kelHandle<kelCallStackItem>& object, kelInterpreterValue& result,
                         kelInterpreterEnvironment& env);

    /// Appends the values of this call's arguments, evaluated in the current scope as
    /// `EvaluateCallArguments` does, with the mode of each argument node decided once
    /// per node: the cheaper way for callers of `ExecuteWithArguments`.
    void EvaluateArguments(std::list<kelInterpreterValue>& values, kelInterpreterEnvironment& env);

    /// The called name as written (methods without their class part).
    const std::string& GetName() const { return m_strName; }
    /// The argument nodes in written order.
    const NodeList& GetArguments() const { return m_Arguments; }
    /// The function expression, or null for a call by name.
    kelInterpreterNode* GetFunctionExpression() const { return m_pFunctionExpression; }
    /// The overload key cache: "!" until a call of an overloaded name computed it.
    const std::string& GetManglingCache() const { return m_strManglingCache; }

    /// The number of script calls running right now, nested in one another.
    static int GetCallDepth();
    /// The most calls that may run nested in one another; one more raises 5027, as
    /// does a call when the calls it is nested in have used up their native stack budget.
    static int GetMaxCallDepth();
    /// Whether a call started a little deeper on the native stack than the asker
    /// (by at most 64 KB) would stay within both limits and not raise 5027.
    static bool MayStartCallNearby();

private:
    struct Target;
    struct ArgumentPlan;

    Target& ResolveTarget(const kelCallStackItem* object, const kelInterpreterEnvironment& env);
    Target& FindObjectTarget(const kelCallStackItem& object, const kelInterpreterEnvironment& env);
    Target& SearchTarget(const kelCallStackItem* object, const kelInterpreterEnvironment& env);
    void PlanArguments();
    template <class NextValue>
    void EvaluatePlanned(std::list<kelInterpreterValue>& values, NextValue next, kelInterpreterEnvironment& env);
    void FillArguments(std::list<kelInterpreterValue>& values, kelInterpreterEnvironment& env);
    void EvaluateArgumentsBeneathTop(std::list<kelInterpreterValue>& values, bool fill, kelInterpreterEnvironment& env);
    bool ExecuteWithOwnArguments(kelInterpreterValue& result, kelInterpreterEnvironment& env);
    bool Call(std::list<kelInterpreterValue>& arguments, kelInterpreterValue& result, kelInterpreterEnvironment& env);
    bool ExecuteOnObjectWithOwnArguments(const kelHandle<kelCallStackItem>& object, kelInterpreterValue& result,
                                         kelInterpreterEnvironment& env);
    bool RunOnPushedObject(std::list<kelInterpreterValue>& arguments, kelInterpreterValue& result,
                           kelInterpreterEnvironment& env);
    bool CallTarget(Target& target, const kelHandle<kelCallStackItem>* object,
                    std::list<kelInterpreterValue>& arguments, kelInterpreterValue& result,
                    kelInterpreterEnvironment& env);
    kelHandle<kelFunctionDeclarationNode> FindFunction(std::list<kelInterpreterValue>& arguments, Target& target,
                                                       bool& yielded, kelInterpreterEnvironment& env);
    void BindArguments(const kelFunctionDeclarationNode& function, std::list<kelInterpreterValue>& arguments,
                       const std::string& qualifiedName, kelInterpreterEnvironment& env);
    bool HasConstructorInit(const kelFunctionDeclarationNode& function, const kelInterpreterEnvironment& env) const;
    void RunConstructorInit(const kelFunctionDeclarationNode& function, const std::string& className,
                            const kelHandle<kelCallStackItem>& object, kelInterpreterEnvironment& env);

    std::string m_strName;
    std::string m_strManglingCache;
    NodeList m_Arguments;
    kelInterpreterNode* m_pFunctionExpression;

    // What the call found in the function and class tables for the object classes it
    // was made in lately (a few, the oldest replaced first).
    std::vector<Target> m_Targets;
    unsigned m_nNextTarget;
    // The lookup of a variable of the called name that holds a function value.
    kelLookupCache m_FunctionVariable;
    // Each argument node with its execute mode and whether it may run script code,
    // decided on first use, and whether an argument after the first may run script
    // code (only then may the values need anchoring while they are evaluated).
    bool m_bArgumentModesValid;
    bool m_bLaterArgumentRunsCode;
    std::vector<ArgumentPlan> m_ArgumentPlan;
};

/// Argument values in a list whose nodes come from, and go back to, the argument
/// lists of calls that are over, so that evaluating the arguments of a call
/// allocates nothing once a run is under way. The values end front to back when the
/// list does, as those of any list do.
class TARVO_API kelCallArguments
{
public:
    kelCallArguments() = default;
    ~kelCallArguments();
    kelCallArguments(const kelCallArguments&) = delete;
    kelCallArguments& operator=(const kelCallArguments&) = delete;

    std::list<kelInterpreterValue>& GetValues() { return m_Values; }

private:
    std::list<kelInterpreterValue> m_Values;
};

/// Marks, for its lifetime, a value that a call will receive as its result and that
/// nothing reads (the value of a constructor call): the call then leaves it without
/// giving it the function's result type, which for a class type would make an object.
class kelDiscardedCallResult
{
public:
    explicit kelDiscardedCallResult(const kelInterpreterValue& result);
    ~kelDiscardedCallResult();
    kelDiscardedCallResult(const kelDiscardedCallResult&) = delete;
    kelDiscardedCallResult& operator=(const kelDiscardedCallResult&) = delete;

    /// Whether `result` is the value marked now.
    static bool IsDiscarded(const kelInterpreterValue& result) { return &result == s_pDiscarded; }

private:
    static const kelInterpreterValue* s_pDiscarded;
    const kelInterpreterValue* m_pPrevious;
};

/// A new call node named `name` with the given arguments and no function expression.
TARVO_API kelFunctionCallNode* CreateFunctionCallNode(const std::string& name,
                                                      const std::list<kelHandle<kelInterpreterNode>>& args);

/// `node` as a call node when it is one (a `kelFunctionCallNode` or of a class
/// derived from it), otherwise null: what `dynamic_cast` answers, found once per
/// node class.
TARVO_API kelFunctionCallNode* AsFunctionCallNode(kelInterpreterNode* node);

/// The mode in which a call argument is evaluated: `EXECUTE_LVALUE_IF_POSSIBLE`
/// for a node that designates a stored value by its kind alone (a variable, a
/// parenthesised one, an element, a member reached by "." or "->", a dereference),
/// `EXECUTE_VALUE` for everything else, so that no argument needs a second run.
TARVO_API int GetCallArgumentMode(const kelInterpreterNode* node);

/// One value per argument node, in order: the node executed once in the mode that
/// `GetCallArgumentMode` gives it; a node that yields nothing gives int 0. References
/// evaluated before an argument that may run script code are anchored.
TARVO_API std::list<kelInterpreterValue> EvaluateCallArguments(kelInterpreterEnvironment& env,
                                                               const std::list<kelHandle<kelInterpreterNode>>& args);

/// Anchors every reference among argument values (`kelInterpreterValue::AnchorReference`),
/// for callers that run script code between evaluating the arguments and the call:
/// binding then refuses an argument whose target that code freed (5028).
TARVO_API void AnchorCallArguments(std::list<kelInterpreterValue>& args);

/// The call-side overload key: "%" + the mangling text of each value's own type,
/// or "%void" for no values. Always true.
TARVO_API bool BuildArgumentMangling(const std::list<kelInterpreterValue>& args, std::string& key);

/// The class whose method `methodName` a call on an object of `searchClass` runs,
/// from code running in the scope of `scopeClass`: a method found first as
/// virtual binds to the object's hierarchy, one found first as non-virtual is
/// searched again from the scope class. "" when no class has the method.
TARVO_API std::string FindMethodClass(const kelInterpreterEnvironment& env, const std::string& scopeClass,
                                      const std::string& searchClass, const std::string& methodName, bool nested,
                                      bool virtualPass);

// The steps of script calls that slot code (`kelSlotCode`) takes as calls of the
// tree take them. Internal to the library.

/// Whether one more call may start: within the call count and the native stack budget.
bool MayNestScriptCall();
/// Whether a call made now would be made in an object, the top item or the nearest
/// object that no frame hides.
bool IsObjectVisibleToCalls(const kelInterpreterEnvironment& env);
/// Counts one running call (kelTreeState::s_nScriptCallDepth) for as long as it
/// lives, however it is left.
class kelCallDepthGuard
{
public:
    kelCallDepthGuard() { ++kelTreeState::s_nScriptCallDepth; }
    ~kelCallDepthGuard() { --kelTreeState::s_nScriptCallDepth; }
    kelCallDepthGuard(const kelCallDepthGuard&) = delete;
    kelCallDepthGuard& operator=(const kelCallDepthGuard&) = delete;
};
/// Runs a call of `function`, whose body `body` needs no frame, without one, as a
/// call by name does; false, with nothing done, when the call needs its frame.
bool CallNativeWithoutFrame(const kelFunctionDeclarationNode& function, kelFramelessBody& body,
                            std::list<kelInterpreterValue>& arguments, kelInterpreterValue& result,
                            kelInterpreterEnvironment& env);
/// The name of the frame of a call of `qualifiedName`, kept for the process.
const std::string& ScriptCallFrameName(const std::string& qualifiedName);
/// The alias of the parameter at 1-based `position`: its number as text, valid
/// until the next parameter is bound.
const std::string& ParameterAlias(int position);

#endif
