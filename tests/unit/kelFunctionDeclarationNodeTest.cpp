// Unit tests of function declarations: overload keys, prototype and C++ text,
// registration by execution and removal on destruction, running the body, dumps,
// and function names used as values.
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kelInterpreterEnvironment.h"
#include "kelInterpreterValue.h"
#include "runtime/kelRuntimeError.h"
#include "runtime/kelRuntimeException.h"
#include "tree/kelFunctionDeclarationNode.h"
#include "tree/kelLeafNodes.h"
#include "tree/kelStatementNodes.h"
#include "tree/kelVariableDeclarationNode.h"

namespace {

typedef kelInterpreterType T;
typedef kelInterpreterValue V;
typedef kelHandle<kelFunctionDeclarationNode> FunctionHandle;
typedef kelFunctionDeclarationNode::ArgumentList Arguments;
typedef std::list<kelHandle<kelInterpreterNode>> NodeList;
typedef std::unique_ptr<kelInterpreterFunctionDeclarationNode> Function;

struct Parameter
{
    T type;
    const char* name;
};

Arguments MakeArguments(const std::vector<Parameter>& parameters)
{
    Arguments arguments;
    for (const Parameter& parameter : parameters)
        arguments.emplace_back(new kelVariableDeclarationNode(parameter.name, parameter.type, -1, nullptr, nullptr,
                                                              nullptr, std::list<std::string>()));
    return arguments;
}

Function MakeFunction(const std::string& name, const std::vector<Parameter>& parameters,
                      kelInterpreterNode* body = new kelBlockNode(NodeList()), bool isConst = false,
                      bool isVirtual = false, const NodeList& initList = NodeList())
{
    return Function(new kelInterpreterFunctionDeclarationNode(name, isConst, isVirtual, T(TYPE_INT),
                                                              MakeArguments(parameters), body, initList));
}

Function MakePrototype(const std::string& name, const std::vector<Parameter>& parameters)
{
    return MakeFunction(name, parameters, nullptr);
}

// The base declaration alone, as native functions use it.
class BareFunction : public kelFunctionDeclarationNode
{
public:
    BareFunction() : kelFunctionDeclarationNode("n", false, false, T(TYPE_VOID), Arguments()) {}
};

// An environment as a script run sees it: the main frame pushed, reports silenced.
struct Script
{
    Script()
    {
        env.PushCallStackItem("__main()", false);
        env.SetSilentMode(true);
    }

    // Executes `node` in `mode`, expecting a run-time error, and gives its code.
    int ErrorOf(kelInterpreterNode& node, int mode)
    {
        V result;
        EXPECT_THROW(node.Execute(mode, result, env), kelRuntimeException);
        return env.GetLastErrorCode();
    }

    kelInterpreterEnvironment env;
};

const T Int(TYPE_INT);
const T IntRef(TYPE_INT, 0, true);
const T ConstIntRef(TYPE_INT, 0, true, "", true);
const T ConstStringRef(TYPE_STRING, 0, true, "", true);
const T IntPointer(TYPE_INT, 1);

TEST(kelFunctionDeclarationNodeTest, KeysPrototypesAndReferenceParameters)
{
    const struct
    {
        std::vector<Parameter> parameters;
        const char* key;
        const char* prototype;
        bool referenceArgs;
        std::size_t count;
    } cases[] = {
        {{}, "%void", "int f(  );", false, 0},
        {{{T(TYPE_VOID), "v"}}, "%void", "int f(  );", false, 0},
        {{{T(TYPE_VOID, 1), "p"}}, "%void*", "int f( void* );", false, 1},
        {{{ConstStringRef, "s"}, {IntPointer, "p"}}, "%C$string&%int*", "int f( const string&, int* );", false, 2},
        {{{IntRef, "r"}}, "%int&", "int f( int& );", true, 1},
        {{{ConstIntRef, "r"}, {T(TYPE_DOUBLE), "d"}}, "%C$int&%double", "int f( const int&, double );", false, 2},
        {{{T(TYPE_OBJECT, 0, false, "A"), "a"}, {IntRef, "r"}}, "%A%int&", "int f( A, int& );", true, 2},
        {{{T(TYPE_TEMPLATE, 0, false, "T"), "t"}}, "%T", "int f( T );", false, 1},
    };
    for (const auto& c : cases) {
        Function f = MakePrototype("f", c.parameters);
        EXPECT_EQ(f->GetManglingName(), c.key);
        EXPECT_EQ(f->GetPrototypeString(), c.prototype);
        EXPECT_EQ(f->HasReferenceArgs(), c.referenceArgs) << c.key;
        EXPECT_EQ(f->GetArgumentsList().size(), c.count) << c.key;
    }
}

TEST(kelFunctionDeclarationNodeTest, NamesScopesAndMarks)
{
    Function f = MakeFunction("f", {}, nullptr, true, true);
    EXPECT_EQ(f->GetClassName(), "FunctionDeclarationNode");
    EXPECT_EQ(f->GetInfo(), "name=f()");
    EXPECT_EQ(f->GetClassScope(), SCOPE_NONE);
    EXPECT_FALSE(f->IsMethod());
    EXPECT_TRUE(f->IsConstant());
    EXPECT_TRUE(f->IsVirtual());
    EXPECT_EQ(f->GetReturnType().GetTypeString(), "int");

    f->SetNewMethodName("C#m", SCOPE_PROTECTED);
    EXPECT_EQ(f->GetName(), "C#m");
    EXPECT_EQ(f->GetClassScope(), SCOPE_PROTECTED);
    EXPECT_TRUE(f->IsMethod());
    EXPECT_EQ(f->GetPrototypeString(), "int C#m(  );");
}

TEST(kelFunctionDeclarationNodeTest, ReplacedParametersAndReturnTypeChangeKeyAndPrototype)
{
    Function f = MakePrototype("f", {});
    Arguments arguments = MakeArguments({{T(TYPE_VOID), "v"}});
    f->SetArgumentsList(arguments);
    f->SetReturnType(T(TYPE_STRING));
    // A lone void parameter given here is kept: only construction drops it.
    EXPECT_EQ(f->GetArgumentsList().size(), 1u);
    EXPECT_EQ(f->GetArgumentsList().front().GetPtr(), arguments.front().GetPtr());
    EXPECT_EQ(f->GetManglingName(), "%void");
    EXPECT_EQ(f->GetPrototypeString(), "string f( void );");

    arguments = MakeArguments({{Int, "a"}, {IntRef, "b"}});
    f->SetArgumentsList(arguments);
    EXPECT_EQ(f->GetManglingName(), "%int%int&");
    EXPECT_TRUE(f->HasReferenceArgs());
}

TEST(kelFunctionDeclarationNodeTest, ExecutionRegistersTheDefinitionOnce)
{
    Script script;
    Function f = MakeFunction("f", {{Int, "a"}});
    V result(5);
    EXPECT_TRUE(f->Execute(EXECUTE_VALUE, result, script.env));
    EXPECT_EQ(result.GetInt(), 5);
    const FunctionHandle entry = script.env.GetFunction("f");
    EXPECT_EQ(entry.GetPtr(), f.get());
    EXPECT_FALSE(entry.IsOwner());

    EXPECT_EQ(script.ErrorOf(*f, EXECUTE_VALUE), RTE_FUNCTION_ALREADY_DEFINED);
    EXPECT_EQ(script.env.GetLastErrorMsg(), "function f allready defined");
    EXPECT_EQ(script.env.GetNoOfFunctions("f"), 1);

    // The keys differ only by the reference mark, which does not tell overloads apart.
    Function byReference = MakeFunction("f", {{IntRef, "a"}});
    EXPECT_EQ(script.ErrorOf(*byReference, EXECUTE_VALUE), RTE_FUNCTION_ALREADY_DEFINED);
    Function other = MakeFunction("f", {{T(TYPE_DOUBLE), "a"}});
    EXPECT_TRUE(other->Execute(EXECUTE_VALUE, result, script.env));
    EXPECT_EQ(script.env.GetNoOfFunctions("f"), 2);
}

TEST(kelFunctionDeclarationNodeTest, PrototypesAndLValueModesRegisterNothing)
{
    Script script;
    Function prototype = MakePrototype("p", {});
    V result;
    EXPECT_TRUE(prototype->Execute(EXECUTE_VALUE, result, script.env));
    EXPECT_TRUE(prototype->Execute(EXECUTE_VALUE, result, script.env));
    EXPECT_EQ(script.env.GetNoOfFunctions("p"), 0);

    Function f = MakeFunction("f", {});
    EXPECT_FALSE(f->Execute(EXECUTE_LVALUE_IF_POSSIBLE, result, script.env));
    EXPECT_EQ(script.ErrorOf(*f, EXECUTE_LVALUE), RTE_CONST_NO_LVALUE);
    EXPECT_EQ(script.env.GetNoOfFunctions("f"), 0);
}

TEST(kelFunctionDeclarationNodeTest, DestroyedDeclarationLeavesTheTable)
{
    Script script;
    Function first = MakeFunction("f", {{Int, "a"}});
    Function second = MakeFunction("f", {});
    V result;
    first->Execute(EXECUTE_VALUE, result, script.env);
    second->Execute(EXECUTE_VALUE, result, script.env);

    first.reset();
    EXPECT_EQ(script.env.GetNoOfFunctions("f"), 1);
    EXPECT_EQ(script.env.GetFunction("f").GetPtr(), second.get());

    // A new tree may define the same function again.
    Function again = MakeFunction("f", {{Int, "b"}});
    EXPECT_TRUE(again->Execute(EXECUTE_VALUE, result, script.env));
    EXPECT_EQ(script.env.GetFunctionForManglingName("f", "%int").GetPtr(), again.get());
}

TEST(kelFunctionDeclarationNodeTest, BodyRunsIntoTheResult)
{
    Script script;
    Function f = MakeFunction("f", {}, new kelConstantNode(V(7)));
    V result;
    EXPECT_TRUE(f->DoExecuteFcnBlock(result, script.env));
    EXPECT_EQ(result.GetInt(), 7);

    Function prototype = MakePrototype("g", {});
    EXPECT_FALSE(prototype->DoExecuteFcnBlock(result, script.env));
    BareFunction bare;
    EXPECT_FALSE(bare.DoExecuteFcnBlock(result, script.env));
    EXPECT_TRUE(bare.GetInitList().empty());
    EXPECT_EQ(result.GetInt(), 7);
}

TEST(kelFunctionDeclarationNodeTest, InitialiserListIsSharedWithItsCopies)
{
    NodeList initList;
    initList.emplace_back(new kelEmptyNode());
    initList.emplace_back(new kelEmptyNode());
    Function constructor = MakeFunction("C#C", {}, new kelBlockNode(NodeList()), false, false, initList);
    const NodeList copy = constructor->GetInitList();
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy.front().GetPtr(), initList.front().GetPtr());
    EXPECT_EQ(initList.front().GetShareCount(), 3);
}

TEST(kelFunctionDeclarationNodeTest, CppText)
{
    const struct
    {
        const char* name;
        std::vector<Parameter> parameters;
        bool prototype;
        kelInterpreterNode* body;
        const char* text;
    } cases[] = {
        {"f", {{Int, "a"}, {ConstStringRef, "s"}}, true, nullptr, "int f(int a,const string & s)\n;"},
        {"g", {}, false, new kelBlockNode(NodeList()), "int g()\n{\n}\n"},
        {"C#m", {{IntPointer, "p"}}, false, new kelBlockNode(NodeList()), "int C#m(int * p)\n{\n}\n"},
        {"h", {}, false, new kelSizeofNode(nullptr), "int h()\n"},
    };
    for (const auto& c : cases) {
        Function f = c.prototype ? MakePrototype(c.name, c.parameters) : MakeFunction(c.name, c.parameters, c.body);
        std::string out = "x;";
        EXPECT_TRUE(f->GenerateCppCode(out)) << c.name;
        EXPECT_EQ(out, std::string("x;") + c.text);
    }
}

TEST(kelFunctionDeclarationNodeTest, Dumps)
{
    Function plain = MakePrototype("f", {{Int, "a"}});
    std::ostringstream out;
    EXPECT_TRUE(plain->Dump(out, "  "));
    EXPECT_EQ(out.str(), "  Node=FunctionDeclarationNode [f] : \n"
                         "  Arguments:\n"
                         "    Node=VariableDeclarationNode int a\n"
                         "  Arguments done.\n");

    Function marked = MakeFunction("C#m", {}, new kelBlockNode(NodeList()), true, true);
    out.str("");
    EXPECT_TRUE(marked->Dump(out, ""));
    EXPECT_EQ(out.str(), "Node=FunctionDeclarationNode (virtual) [C#m] (const) : \n"
                         "Arguments:\n"
                         "Arguments done.\n"
                         "  Node=BlockNode\n"
                         "  Block done.\n");
}

TEST(kelFunctionDeclarationNodeTest, CopiesShareTheParameters)
{
    BareFunction original;
    Arguments arguments = MakeArguments({{Int, "a"}});
    original.SetArgumentsList(arguments);
    original.SetNewMethodName("C#n", SCOPE_PUBLIC);
    BareFunction copy(original);
    EXPECT_EQ(copy.GetName(), "C#n");
    EXPECT_EQ(copy.GetClassScope(), SCOPE_PUBLIC);
    EXPECT_EQ(copy.GetManglingName(), "%int");
    EXPECT_EQ(copy.GetArgumentsList().front().GetPtr(), arguments.front().GetPtr());
}

// --- function names as values ------------------------------------------------------

TEST(kelFunctionDeclarationNodeTest, UnknownVariableNameYieldsTheEarliestFunctionOfThatName)
{
    Script script;
    Function first = MakeFunction("f", {{Int, "a"}});
    Function second = MakeFunction("f", {});
    V ignored;
    first->Execute(EXECUTE_VALUE, ignored, script.env);
    second->Execute(EXECUTE_VALUE, ignored, script.env);

    kelVariableNode name("f");
    for (int mode : {EXECUTE_VALUE, EXECUTE_LVALUE, EXECUTE_LVALUE_IF_POSSIBLE}) {
        V result;
        EXPECT_TRUE(name.Execute(mode, result, script.env)) << mode;
        EXPECT_TRUE(result.IsFunction()) << mode;
        EXPECT_FALSE(result.IsReference()) << mode;
        EXPECT_EQ(result.GetFunction().GetPtr(), first.get()) << mode;
    }

    // A variable of the same name comes first.
    script.env.AddNewVariable("f", kelHandle<V>(new V(3)));
    V result;
    EXPECT_TRUE(name.Execute(EXECUTE_VALUE, result, script.env));
    EXPECT_EQ(result.GetInt(), 3);

    kelVariableNode unknown("g");
    EXPECT_EQ(script.ErrorOf(unknown, EXECUTE_VALUE), RTE_VARIABLE_NOT_FOUND);
    EXPECT_EQ(script.env.GetLastErrorMsg(), kelRuntimeErrors::VariableNotFound("g"));
}

} // namespace
