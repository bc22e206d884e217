// Syntax tree: slot code, the compiled form of small script functions over ints and
// of loops over numbers.
#ifndef TARVO_KELSLOTCODE_H
#define TARVO_KELSLOTCODE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kelInterpreterEnvironment.h"
#include "tree/kelFunctionDeclarationNode.h"
#include "tree/kelInterpreterNode.h"

class kelInterpreterValue;
class kelVariableDeclarationNode;

/// The body of a script function compiled, on its first call, into code over int
/// slots: a function of int parameters that returns an int, whose body declares
/// int locals and is made of blocks, `if`, `return` and int arithmetic, comparisons
/// and logic over its own variables, literals and calls of such functions. Such a
/// body reads no name beyond its own variables and calls no other code, so nothing
/// can look at its frames while it runs: the calls run without frames, their
/// variables in slots on the native stack. When a run-time error is raised in one
/// (a division by zero, the call-depth limit), the frames and block items that the
/// tree's own execution would have on the call stack are built first, with exactly
/// the variables declared so far, so the report is the same.
///
/// A `for` loop over int and double variables and elements of int arrays, made of
/// assignments, steps, `if`, blocks (whose int and double locals are declared in
/// their items as the tree declares them), nested `for` and `while` loops, calls of
/// such functions and of built-ins that need no frame, runs as slot code too: its
/// variables are found once when it starts, in place, and each pass reads and writes
/// them there. Nothing else runs while it does, so the same lookups would find them
/// again; a statement that meets anything else (an element beyond its array, a const
/// variable) runs as the tree's own node.
///
/// The code holds while the tree is not edited and the function and class tables
/// keep their versions; it is made again otherwise. Internal to the library.
class kelSlotCode
{
public:
    /// The most parameters, and the most variables, a function run as slot code has.
    static const std::size_t MAX_PARAMETERS = 8;
    static const std::size_t MAX_SLOTS = 32;

    ~kelSlotCode();
    kelSlotCode(const kelSlotCode&) = delete;
    kelSlotCode& operator=(const kelSlotCode&) = delete;

    /// The slot code of `function` for the tree and the tables of `env` as they are
    /// now, made when there is none for them yet; null when its body cannot run so.
    static const kelSlotCode* Find(kelInterpreterFunctionDeclarationNode& function,
                                   const kelInterpreterEnvironment& env)
    {
        const kelSlotCode* code = function.m_pSlotCode;
        if (code && code->IsCurrent(env))
            return code->m_bRuns ? code : nullptr;
        return Prepare(function, env);
    }
    /// The slot code of `loop`, a `kelForNode` whose code is kept in `kept`, in the
    /// same way.
    static const kelSlotCode* FindLoop(kelInterpreterNode& loop, kelSlotCode*& kept, kelInterpreterEnvironment& env)
    {
        const kelSlotCode* code = kept;
        if (code && code->IsCurrent(env))
            return code->m_bRuns ? code : nullptr;
        return PrepareLoop(loop, kept, env);
    }
    /// Runs a loop's code with its variables found in the environment as they are
    /// now; false, with nothing done, when one does not hold a plain number of the
    /// kind it held when the loop was compiled, when an array's first element is no
    /// plain int, or when calls would be made in an object.
    bool RunLoop(kelInterpreterEnvironment& env) const;
    /// Whether the loop's condition gives a bool (a comparison or logic), so that a
    /// loop that ended leaves false as its value; otherwise the int 0.
    bool EndsWithBool() const { return m_bEndsWithBool; }
    /// Whether slot code may run now in place of the tree: no debug trace would show
    /// its statements and no destructors are owed at their boundaries.
    static bool MayRun(kelInterpreterEnvironment& env)
    {
        return !env.IsDebugMode() && !env.GetDestructionQueue().HasDeadObjects();
    }
    /// The number of parameters.
    std::size_t GetParameterCount() const { return m_nParameters; }
    /// Runs the body with the parameters `arguments` as the innermost of the calls
    /// running, which counted it already; the int it returns.
    std::int32_t Run(const std::int32_t* arguments, kelInterpreterEnvironment& env) const;

    /// One running call of slot code, and the parts of the code.
    struct Activation;
    struct Statement;

private:
    struct Expression;
    struct CallSite;
    struct Variable;
    struct Session;

    kelSlotCode() = default;

    bool IsCurrent(const kelInterpreterEnvironment& env) const
    {
        return m_nTreeEdits == kelInterpreterNode::GetTreeEdits() &&
               m_nFunctionVersion == env.GetFunctionTable().GetVersion() &&
               m_nClassVersion == env.GetClassTableVersion();
    }
    static const kelSlotCode* Prepare(kelInterpreterFunctionDeclarationNode& function,
                                      const kelInterpreterEnvironment& env);
    static const kelSlotCode* PrepareLoop(kelInterpreterNode& loop, kelSlotCode*& kept,
                                          kelInterpreterEnvironment& env);
    void SetMadeFor(const kelInterpreterEnvironment& env);
    std::uint32_t CompileLoop(kelInterpreterNode* node, int depth, Session& session);
    std::uint32_t CompileEffect(kelInterpreterNode* node, Session& session);
    std::uint32_t CompileLoopDeclaration(kelInterpreterNode* node, Session& session);
    std::uint32_t BindName(kelInterpreterNode* node);
    static kelSlotCode* CodeFor(kelInterpreterFunctionDeclarationNode& function, Session& session);
    bool Build(const kelInterpreterFunctionDeclarationNode& function, Session& session);
    std::uint32_t CompileStatement(kelInterpreterNode* node, bool inBlock, int depth, Session& session);
    std::uint32_t CompileBlock(kelInterpreterNode* node, int depth, Session& session);
    std::uint32_t CompileDeclaration(kelInterpreterNode* node, Session& session);
    std::uint32_t CompileInt(kelInterpreterNode* node, int depth, Session& session);
    std::uint32_t CompileCondition(kelInterpreterNode* node, int depth, Session& session);
    std::uint32_t CompileCall(kelInterpreterNode* node, int depth, Session& session);
    std::uint32_t CompileNativeCall(kelInterpreterNode* node, kelFunctionDeclarationNode& function,
                                    std::string qualifiedName, int depth, Session& session);
    std::uint32_t AddExpression(int op, std::int32_t value, std::uint32_t left, std::uint32_t right);
    std::uint32_t AddStatement(const Statement& statement);
    void Link();
    static bool SettleSession(Session& session);
    static bool IsPlainDeclarator(const kelVariableDeclarationNode& declaration);
    bool DeclaresName(const std::string& name) const;
    std::uint32_t VisibleSlot(const std::string& name) const;
    bool AlwaysReturns(std::uint32_t statement) const;

    bool Execute(std::uint32_t statement, Activation& activation, kelInterpreterEnvironment& env,
                 std::int32_t& returned) const;
    bool ExecuteNested(std::uint32_t statement, Activation& activation, kelInterpreterEnvironment& env,
                       std::int32_t& returned) const;
    bool ExecuteInLoop(const Statement& statement, Activation& activation, kelInterpreterEnvironment& env,
                       std::int32_t& returned) const;
    bool ExecuteBlockInItem(const Statement& statement, Activation& activation, kelInterpreterEnvironment& env,
                            std::int32_t& returned) const;
    static std::int32_t Evaluate(const Expression& expression, Activation& activation, kelInterpreterEnvironment& env);
    static std::int32_t Operand(const Expression* operand, Activation& activation, kelInterpreterEnvironment& env);
    static double EvaluateDouble(const Expression& expression, Activation& activation,
                                 kelInterpreterEnvironment& env);
    static double DoubleOperand(const Expression* operand, Activation& activation, kelInterpreterEnvironment& env);
    static std::int32_t CompareDoubles(const Expression& expression, Activation& activation,
                                       kelInterpreterEnvironment& env);
    bool IsDouble(std::uint32_t expression) const;
    static bool CarriesConst(const Expression& value, const Activation& activation);
    static void StepValue(const Statement& statement, Activation& activation);
    static void AssignValue(const Statement& statement, Activation& activation, kelInterpreterEnvironment& env);
    static std::int32_t CallFrom(const CallSite& call, Activation& activation, kelInterpreterEnvironment& env);
    static void RunTreeStatement(kelInterpreterNode& node, kelInterpreterEnvironment& env);
    static void RunTreeExpression(kelInterpreterNode& node, kelInterpreterValue& value, kelInterpreterEnvironment& env);
    static kelInterpreterValue CallNative(const CallSite& call, Activation& activation, kelInterpreterEnvironment& env);
    static std::int32_t ReadElement(const Expression& expression, std::int32_t position,
                                    kelInterpreterEnvironment& env);
    [[noreturn]] static void RaiseDivisionByZero(kelInterpreterEnvironment& env);
    [[noreturn]] static void RaiseCallDepthExceeded(const std::string& qualifiedName, kelInterpreterEnvironment& env);
    static void BuildFrames(kelInterpreterEnvironment& env);

    // What the code was made for.
    std::uint64_t m_nTreeEdits = 0;
    std::uint64_t m_nFunctionVersion = 0;
    std::uint64_t m_nClassVersion = 0;
    // Whether the body runs as this code; false while it is made and for a body that cannot.
    bool m_bRuns = false;
    bool m_bBuilding = false;
    // Whether the code is a loop's, over variables found when it starts.
    bool m_bLoop = false;
    bool m_bEndsWithBool = false;
    // A loop's variables: the first node that names each, which finds it, and
    // whether it held a double (an int otherwise) when the loop was compiled.
    std::vector<kelInterpreterNode*> m_Names;
    std::vector<bool> m_NameIsDouble;
    // The environment a loop is compiled in, which tells its variables' kinds.
    kelInterpreterEnvironment* m_pCompiling = nullptr;
    // Whether a loop names a variable that holds neither an int nor a double.
    bool m_bUnbound = false;
    // A loop's element readings, checked when it starts.
    std::vector<kelInterpreterNode*> m_Arrays;

    std::size_t m_nParameters = 0;
    const std::string* m_pFrameName = nullptr;
    std::vector<Variable> m_Variables;
    std::vector<Expression> m_Expressions;
    std::vector<Statement> m_Statements;
    std::vector<std::uint32_t> m_Lists;
    std::vector<CallSite> m_Calls;
    std::uint32_t m_nBody = 0;
    // The most entries the trail of declarations and block items of a run can hold.
    std::size_t m_nTrail = 0;
};

#endif
