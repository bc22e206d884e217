// Unit tests of the environment's function and class tables: order and lookup by
// name and overload key, refusal of matching keys, removal and ownership, the
// overload matcher, type words and template parameters.
#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kelCallStackItem.h"
#include "kelInterpreterEnvironment.h"
#include "kelInterpreterValue.h"
#include "runtime/kelCreatorInterface.h"
#include "tree/kelClassNodes.h"
#include "tree/kelFunctionDeclarationNode.h"
#include "tree/kelStatementNodes.h"
#include "tree/kelVariableDeclarationNode.h"

namespace {

typedef kelInterpreterType T;
// Built from a pointer alone, a handle owns the node and deletes it; with a second argument of
// false it only refers to it. Tables take both forms, so each call below has to choose by who is
// to delete the node.
typedef kelHandle<kelFunctionDeclarationNode> FunctionHandle;
typedef kelFunctionDeclarationNode::ArgumentList Arguments;

// Names the parameters by the list's length before each insertion, so {Int, Double} gives p0 of
// type int and p1 of type double. The names do not show up in the keys the tests expect; these are
// built from the types.
Arguments MakeArguments(const std::vector<T>& types)
{
    Arguments arguments;
    for (const T& type : types)
        arguments.emplace_back(new kelVariableDeclarationNode("p" + std::to_string(arguments.size()), type, -1,
                                                              nullptr, nullptr, nullptr, std::list<std::string>()));
    return arguments;
}

// A script function definition with an empty body.
kelInterpreterFunctionDeclarationNode* ScriptFunction(const std::string& name, const std::vector<T>& types)
{
    // The caller takes over the returned node and must delete it. The return type int is no part
    // of the expected keys: a function f with one int parameter appears as "f" with key "%int".
    return new kelInterpreterFunctionDeclarationNode(name, false, false, T(TYPE_INT), MakeArguments(types),
                                                     new kelEmptyNode(), std::list<kelHandle<kelInterpreterNode>>());
}

// A declaration the table owns, as native functions are held; counts its deletion.
class OwnedFunction : public kelFunctionDeclarationNode
{
public:
    // `deletions` must point to a counter that outlives the node. The tests therefore declare the
    // counter before the environment, whose destructor may still delete nodes.
    OwnedFunction(const std::string& name, const std::vector<T>& types, int* deletions)
        : kelFunctionDeclarationNode(name, false, false, T(TYPE_DOUBLE), MakeArguments(types)),
          m_pnDeletions(deletions)
    {
    }
    ~OwnedFunction() override { ++*m_pnDeletions; }

private:
    int* m_pnDeletions;
};

// Script declarations owned by the test, entered through non-owning handles.
struct Functions
{
    // Returns the declaration even when the table refused it, because `owned` keeps it either way.
    // That keeps `owned` and `added` in step: index 1 in both belongs to the second call.
    kelInterpreterFunctionDeclarationNode* Add(const std::string& name, const std::vector<T>& types)
    {
        owned.emplace_back(ScriptFunction(name, types));
        added.push_back(env.AddFunction(FunctionHandle(owned.back().get(), false)));
        return owned.back().get();
    }

    // Joins name and key of each entry in table order, with a space after each. An f taking int
    // and a g without parameters give "f%int g%void "; an empty parameter list has the key
    // "%void".
    std::string Order() const
    {
        std::string text;
        for (const FunctionHandle& entry : env.GetFunctionTable())
            text += entry->GetName() + entry->GetManglingName() + " ";
        return text;
    }

    // Must stay declared before `owned`: members are destroyed in reverse order, so the
    // declarations go first and take themselves out of a table that still exists.
    kelInterpreterEnvironment env;
    std::vector<std::unique_ptr<kelInterpreterFunctionDeclarationNode>> owned;
    std::vector<bool> added;
};

const T Int(TYPE_INT);
const T Double(TYPE_DOUBLE);
const T String(TYPE_STRING);

TEST(kelInterpreterEnvironmentTablesTest, TableIsSortedByNameWithOverloadsInOrderOfAddition)
{
    Functions functions;
    kelFunctionDeclarationNode* fInt = functions.Add("f", {Int});
    functions.Add("g", {});
    // Added after g on purpose: the new overload has to land directly behind the first f and ahead
    // of g, which plain appending would not do.
    functions.Add("f", {Double});
    functions.Add("F", {});
    functions.Add("f#x", {});

    // Byte order: upper case before lower case, "f" before "f#x".
    EXPECT_EQ(functions.Order(), "F%void f%int f%double f#x%void g%void ");
    // With several overloads the lookup by name alone answers the one added first, here the int
    // version.
    EXPECT_EQ(functions.env.GetFunction("f").GetPtr(), fInt);
    // The entry went in without ownership, and the handle handed out must not own it either, or
    // dropping it would delete a node that `owned` deletes again.
    EXPECT_FALSE(functions.env.GetFunction("f").IsOwner());
    EXPECT_EQ(functions.env.GetNoOfFunctions("f"), 2);
    EXPECT_EQ(functions.env.GetNoOfFunctions("g"), 1);
    EXPECT_EQ(functions.env.GetNoOfFunctions("h"), 0);
    EXPECT_EQ(functions.env.GetFunction("h").GetPtr(), nullptr);
    EXPECT_EQ(functions.env.GetFunction("").GetPtr(), nullptr);
}

TEST(kelInterpreterEnvironmentTablesTest, OverloadsAreFoundByKey)
{
    Functions functions;
    // The longer overload goes in first, so a search for "%int" that stopped at the first f would
    // answer the wrong declaration.
    kelFunctionDeclarationNode* two = functions.Add("f", {Int, Double});
    kelFunctionDeclarationNode* one = functions.Add("f", {Int});
    ASSERT_EQ(functions.added, std::vector<bool>({true, true}));

    // A requested key finds an overload although const marks or a single reference differ:
    // "%C$int&" reaches the function declared with plain int. The number of types must agree, so
    // "%int%double%int" finds nothing, and neither does an empty key.
    const struct
    {
        const char* key;
        kelFunctionDeclarationNode* found;
    } cases[] = {
        {"%int", one},        {"%int%double", two}, {"%C$int&", one}, {"%int&%double&", two},
        {"%double", nullptr}, {"%void", nullptr},   {"", nullptr},    {"%int%double%int", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(functions.env.GetFunctionForManglingName("f", c.key).GetPtr(), c.found) << c.key;
    EXPECT_EQ(functions.env.GetFunctionForManglingName("g", "%int").GetPtr(), nullptr);
}

TEST(kelInterpreterEnvironmentTablesTest, AddingAMatchingKeyIsRefused)
{
    // The arguments after the type are pointer level, reference, type name and const, so
    // T(TYPE_INT, 0, true, "", true) is a const int&.
    const T intPointer(TYPE_INT, 1);
    const T stringRef(TYPE_STRING, 0, true);
    const T constIntRef(TYPE_INT, 0, true, "", true);
    const T plainVoid(TYPE_VOID);
    // Pairs that differ only in const or a reference are refused, as is an empty parameter list
    // against a single void parameter, since both have the key "%void". A pointer level, another
    // base type or another number of parameters makes a separate overload.
    const struct
    {
        std::vector<T> first;
        std::vector<T> second;
        bool added;
    } cases[] = {
        {{String}, {stringRef}, false},  {{Int}, {constIntRef}, false}, {{}, {plainVoid}, false},
        {{Int}, {Int}, false},           {{Int}, {intPointer}, true},   {{Int}, {Int, Int}, true},
        {{Int}, {Double}, true},         {{}, {Int}, true},
    };
    for (const auto& c : cases) {
        // A new environment for each row, as an f left from an earlier row would change both the
        // refusal and the count.
        Functions functions;
        functions.Add("f", c.first);
        functions.Add("f", c.second);
        EXPECT_EQ(functions.added[1], c.added) << functions.owned[1]->GetManglingName();
        EXPECT_EQ(functions.env.GetNoOfFunctions("f"), c.added ? 2 : 1);
    }
}

TEST(kelInterpreterEnvironmentTablesTest, OwnedEntriesAreDeletedWhenRefusedOrCleared)
{
    // Declared outside the inner block so that it can still be read, and written by the
    // destructors, when the environment goes.
    int deletions = 0;
    {
        kelInterpreterEnvironment env;
        EXPECT_TRUE(env.AddFunction(FunctionHandle(new OwnedFunction("sqrt", {Double}, &deletions))));
        // The refused handle is the only owner of the second node and deletes it by the end of
        // this statement. That makes one deletion, while the first sqrt stays in the table.
        EXPECT_FALSE(env.AddFunction(FunctionHandle(new OwnedFunction("sqrt", {Double}, &deletions))));
        EXPECT_EQ(deletions, 1);
        // A null handle is refused and must not leave an entry, which the count for the empty name
        // checks.
        EXPECT_FALSE(env.AddFunction(FunctionHandle()));
        EXPECT_EQ(env.GetNoOfFunctions(""), 0);

        std::unique_ptr<kelInterpreterFunctionDeclarationNode> script(ScriptFunction("f", {}));
        EXPECT_TRUE(env.AddFunction(FunctionHandle(script.get(), false)));
        // Clearing deletes the remaining sqrt, which raises the count from 1 to 2, but must leave
        // the script function alone: `script` still owns it and would delete it a second time.
        env.RemoveAllFunctions();
        EXPECT_EQ(deletions, 2);
        EXPECT_TRUE(env.GetFunctionTable().empty());

        // A cleared table takes new entries again. This node is left for the environment's
        // destructor, the third deletion.
        EXPECT_TRUE(env.AddFunction(FunctionHandle(new OwnedFunction("abs", {Int}, &deletions))));
    }
    // The environment's destruction releases what its table owns.
    EXPECT_EQ(deletions, 3);
}

TEST(kelInterpreterEnvironmentTablesTest, RemoveFunctionRemovesOnlyThatDeclaration)
{
    Functions functions;
    functions.Add("f", {Int});
    kelFunctionDeclarationNode* fDouble = functions.Add("f", {Double});
    functions.Add("g", {});

    // The entry is found by the declaration it refers to, so a handle made anew for the same node
    // is enough to remove it.
    EXPECT_TRUE(functions.env.RemoveFunction(FunctionHandle(fDouble, false)));
    EXPECT_EQ(functions.Order(), "f%int g%void ");
    // Removing a declaration that is no longer in the table, or a null handle, also answers true
    // and changes nothing. The result therefore does not tell whether an entry was removed.
    EXPECT_TRUE(functions.env.RemoveFunction(FunctionHandle(fDouble, false)));
    EXPECT_TRUE(functions.env.RemoveFunction(FunctionHandle()));
    EXPECT_EQ(functions.Order(), "f%int g%void ");
}

TEST(kelInterpreterEnvironmentTablesTest, DestroyedDeclarationsLeaveEveryTableThatHoldsThem)
{
    kelInterpreterEnvironment env;
    std::unique_ptr<kelInterpreterFunctionDeclarationNode> f(ScriptFunction("f", {Int}));
    std::unique_ptr<kelInterpreterFunctionDeclarationNode> g(ScriptFunction("g", {}));
    ASSERT_TRUE(env.AddFunction(FunctionHandle(f.get(), false)));
    ASSERT_TRUE(env.AddFunction(FunctionHandle(g.get(), false)));
    // Copying and assigning give further tables that refer to the same declarations without owning
    // them. Each must hear of a declaration's end, or it would keep a dangling pointer.
    kelInterpreterEnvironment copy(env);
    kelInterpreterEnvironment assigned;
    assigned = env;

    f.reset();
    for (const kelInterpreterEnvironment* table : {&env, &copy, &assigned}) {
        EXPECT_EQ(table->GetNoOfFunctions("f"), 0);
        EXPECT_EQ(table->GetFunction("g").GetPtr(), g.get());
    }

    // An environment that goes first leaves nothing behind for the declaration to reach.
    std::unique_ptr<kelInterpreterFunctionDeclarationNode> h(ScriptFunction("h", {}));
    {
        kelInterpreterEnvironment shortLived;
        ASSERT_TRUE(shortLived.AddFunction(FunctionHandle(h.get(), false)));
        // g is now in this table as well as in the three older ones, so its later destruction has
        // to reach those and skip this one, which is gone by then.
        ASSERT_TRUE(shortLived.AddFunction(FunctionHandle(g.get(), false)));
    }
    h.reset();
    g.reset();
    // f left the table when it was destroyed above, h was never in it, and g was the last entry.
    EXPECT_TRUE(env.GetFunctionTable().empty());
}

// Calls keep what they found in the tables while the versions stay: every change,
// also one that a declaration's destruction makes, must give a version never seen.
TEST(kelInterpreterEnvironmentTablesTest, EveryChangeOfATableGivesItANewVersion)
{
    int deletions = 0;
    kelInterpreterEnvironment env;
    std::vector<std::uint64_t> seen;
    // Compares with the versions seen so far from either table and from other environments, then
    // remembers the new one. A version must thus be unique across tables, not just higher than the
    // last one of its own table.
    const auto expectNew = [&seen](std::uint64_t version, const char* change) {
        for (std::uint64_t earlier : seen)
            EXPECT_NE(version, earlier) << change;
        seen.push_back(version);
    };
    expectNew(env.GetFunctionTable().GetVersion(), "new environment");
    expectNew(env.GetClassTableVersion(), "new environment");

    std::unique_ptr<kelInterpreterFunctionDeclarationNode> f(ScriptFunction("f", {Int}));
    ASSERT_TRUE(env.AddFunction(FunctionHandle(f.get(), false)));
    expectNew(env.GetFunctionTable().GetVersion(), "AddFunction");
    std::unique_ptr<kelInterpreterFunctionDeclarationNode> g(ScriptFunction("g", {}));
    ASSERT_TRUE(env.AddFunction(FunctionHandle(g.get(), false)));
    expectNew(env.GetFunctionTable().GetVersion(), "AddFunction");
    // The copy has the same entries as its source but needs a version of its own, because the two
    // tables can change separately from here on.
    const kelInterpreterEnvironment copy(env);
    expectNew(copy.GetFunctionTable().GetVersion(), "copy");
    f.reset();
    expectNew(env.GetFunctionTable().GetVersion(), "destroyed declaration");
    expectNew(copy.GetFunctionTable().GetVersion(), "destroyed declaration, in the copy");
    // g itself lives on and stays in `copy`; only the table of `env` changes.
    EXPECT_TRUE(env.RemoveFunction(FunctionHandle(g.get(), false)));
    expectNew(env.GetFunctionTable().GetVersion(), "RemoveFunction");
    ASSERT_TRUE(env.AddFunction(FunctionHandle(new OwnedFunction("sqrt", {Double}, &deletions))));
    expectNew(env.GetFunctionTable().GetVersion(), "AddFunction");
    env.RemoveAllFunctions();
    expectNew(env.GetFunctionTable().GetVersion(), "RemoveAllFunctions");

    kelClassDeclarationNode a("A", nullptr, {});
    // Kept to show at the end that changes of the class table leave the function table's version
    // as it is.
    const std::uint64_t before = env.GetFunctionTable().GetVersion();
    // The class node is a local variable, so the handle must not own it.
    ASSERT_TRUE(env.AddClass(kelHandle<kelClassDeclarationNode>(&a, false)));
    expectNew(env.GetClassTableVersion(), "AddClass");
    EXPECT_TRUE(env.RemoveClass(kelHandle<kelClassDeclarationNode>(&a, false)));
    expectNew(env.GetClassTableVersion(), "RemoveClass");
    // The table is already empty here, since its only class was just removed; clearing it must
    // give a new version all the same.
    env.RemoveAllClasses();
    expectNew(env.GetClassTableVersion(), "RemoveAllClasses");
    EXPECT_EQ(env.GetFunctionTable().GetVersion(), before);

    // Its tables are as empty as those of `env` were at the start, yet the version must differ
    // from the one seen then.
    const kelInterpreterEnvironment other;
    expectNew(other.GetFunctionTable().GetVersion(), "other environment");
}

TEST(kelInterpreterEnvironmentTablesTest, DumpListsNameAndKeyPerEntry)
{
    int deletions = 0;
    Functions functions;
    // Gives the key "%C$string&%int*": C$ marks const, & the reference of the first type, and %
    // starts the next type. The entries are added as f, sqrt, a, but the dump follows the sorted
    // table.
    functions.Add("f", {T(TYPE_STRING, 0, true, "", true), T(TYPE_INT, 1)});
    functions.env.AddFunction(FunctionHandle(new OwnedFunction("sqrt", {Double}, &deletions)));
    functions.Add("a", {});
    std::ostringstream out;
    functions.env.DumpAllFunctions(out);
    EXPECT_EQ(out.str(), "a args=%void\nf args=%C$string&%int*\nsqrt args=%double\n");
}

// --- matcher -------------------------------------------------------------------

TEST(kelInterpreterEnvironmentTablesTest, ExtractNextManglingType)
{
    // A call cuts the first type off the front of the key and hands it back without its % and
    // const mark: "%C$string&%int*" gives "string&" and leaves "%int*". A lone % still counts as a
    // type with an empty name. A key that does not start with % is refused.
    const struct
    {
        const char* key;
        bool taken;
        const char* token;
        const char* rest;
    } cases[] = {
        {"%int%double", true, "int", "%double"},
        {"%double", true, "double", ""},
        {"%C$string&%int*", true, "string&", "%int*"},
        {"%void", true, "void", ""},
        {"%", true, "", ""},
        {"%%int", true, "", "%int"},
        {"", false, "old", ""},
        {"int%double", false, "old", "int%double"},
    };
    for (const auto& c : cases) {
        std::string key = c.key;
        // A value that no key here contains, so a refused call that overwrites the token shows up.
        std::string token = "old";
        EXPECT_EQ(ExtractNextManglingType(key, token), c.taken) << c.key;
        EXPECT_EQ(token, c.token) << c.key;
        EXPECT_EQ(key, c.rest) << c.key;
    }
}

TEST(kelInterpreterEnvironmentTablesTest, CompareManglingTypes)
{
    // The rows behave as if one trailing & were dropped on each side before comparing. So "int&"
    // matches "int", but "int&&" against "int&" leaves "int&" against "int" and fails. Pointer
    // marks count in full.
    const struct
    {
        const char* first;
        const char* second;
        bool match;
    } cases[] = {
        {"int", "int", true},       {"int&", "int", true},     {"int", "int&", true},
        {"int&&", "int&", false},   {"int&&", "int&&", true},   {"int*", "int", false},
        {"int*&", "int*", true},    {"double", "int", false},  {"", "", true},
        {"&", "", true},            {"A", "B", false},         {"string&", "string&", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareManglingTypes(c.first, c.second), c.match) << c.first << " / " << c.second;
}

TEST(kelInterpreterEnvironmentTablesTest, CompareManglingNames)
{
    // The keys are matched type by type and must end together, so "%int%double" fails against
    // "%int" in either order. "%void" counts as one type and does not match an empty key. In the
    // last row neither string starts with %, so no type is taken from either and they match.
    const struct
    {
        const char* candidate;
        const char* requested;
        bool match;
    } cases[] = {
        {"%int", "%int", true},
        {"%C$int&", "%int", true},
        {"%int", "%C$int", true},
        {"%C$string&%int*", "%string%int*", true},
        {"%string&", "%string", true},
        {"%int%double", "%int", false},
        {"%int", "%int%double", false},
        {"%void", "%void", true},
        {"%void", "", false},
        {"%void", "%int", false},
        {"%int*", "%int", false},
        {"%A", "%B", false},
        {"", "", true},
        {"garbage", "other", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareManglingNames(c.candidate, c.requested), c.match) << c.candidate << " / " << c.requested;
}

// --- classes ---------------------------------------------------------------------

TEST(kelInterpreterEnvironmentTablesTest, ClassTableKeepsOrderOfAdditionAndFindsTheFirst)
{
    kelInterpreterEnvironment env;
    kelClassDeclarationNode first("A", nullptr, {});
    kelClassDeclarationNode second("A", nullptr, {});
    kelClassDeclarationNode other("B", nullptr, {});
    EXPECT_TRUE(env.AddClass(kelHandle<kelClassDeclarationNode>(&first, false)));
    EXPECT_TRUE(env.AddClass(kelHandle<kelClassDeclarationNode>(&other, false)));
    EXPECT_TRUE(env.AddClass(kelHandle<kelClassDeclarationNode>(&second, false)));
    // Unlike the function table, the class table takes a name again, and even the same node twice.
    // Only the null handle below is refused.
    EXPECT_TRUE(env.AddClass(kelHandle<kelClassDeclarationNode>(&first, false)));
    EXPECT_FALSE(env.AddClass(kelHandle<kelClassDeclarationNode>()));
    EXPECT_EQ(env.GetClassTable().size(), 4u);
    EXPECT_EQ(env.GetClass("A").GetPtr(), &first);
    EXPECT_EQ(env.GetClass("C").GetPtr(), nullptr);

    // Removes both entries of this node, which takes the size from 4 to 2. The other class of the
    // same name stays and is now the one found.
    EXPECT_TRUE(env.RemoveClass(kelHandle<kelClassDeclarationNode>(&first, false)));
    EXPECT_EQ(env.GetClassTable().size(), 2u);
    EXPECT_EQ(env.GetClass("A").GetPtr(), &second);

    env.RemoveAllClasses();
    EXPECT_TRUE(env.GetClassTable().empty());
    EXPECT_EQ(env.GetClass("B").GetPtr(), nullptr);
}

// --- types -----------------------------------------------------------------------

TEST(kelInterpreterEnvironmentTablesTest, TypeWords)
{
    kelInterpreterEnvironment env;
    kelClassDeclarationNode point("Point", nullptr, {});
    env.AddClass(kelHandle<kelClassDeclarationNode>(&point, false));

    // Words match as a whole and with their case: "long" is known but "long long" is not, and
    // "Int" is not "int". "unsigned char" becomes char, the other known integer words int, and
    // float becomes double. "Point" resolves because its class was added above; "T" does not, as
    // no object on the stack gives it a meaning.
    const struct
    {
        const char* word;
        InterpreterValueType type;
    } cases[] = {
        {"void", TYPE_VOID},         {"bool", TYPE_BOOL},           {"string", TYPE_STRING},
        {"char", TYPE_CHAR},         {"unsigned char", TYPE_CHAR},  {"unsigned long", TYPE_INT},
        {"unsigned short", TYPE_INT}, {"unsigned int", TYPE_INT},   {"long", TYPE_INT},
        {"short", TYPE_INT},         {"int", TYPE_INT},             {"float", TYPE_DOUBLE},
        {"double", TYPE_DOUBLE},     {"function", TYPE_FUNCTION},   {"Point", TYPE_OBJECT},
        {"", TYPE_UNKNOWN},          {"unsigned", TYPE_UNKNOWN},    {"long long", TYPE_UNKNOWN},
        {"signed char", TYPE_UNKNOWN}, {"Int", TYPE_UNKNOWN},       {"T", TYPE_UNKNOWN},
    };
    for (const auto& c : cases) {
        const T type = env.ResolveTypeFromString(c.word, 0);
        EXPECT_EQ(type.GetType(), c.type) << c.word;
        // A word alone gives a bare type, without pointer level, reference or const.
        EXPECT_EQ(type.GetPointerLevel(), 0) << c.word;
        EXPECT_FALSE(type.IsReference()) << c.word;
        EXPECT_FALSE(type.IsConst()) << c.word;
    }
    EXPECT_EQ(env.ResolveTypeFromString("Point", 0).GetName(), "Point");
}

// The declaration an object was created by, with its template arguments.
class Creator : public kelCreatorInterface
{
public:
    explicit Creator(const std::list<std::string>& arguments) : m_Arguments(arguments) {}
    // Hands out a reference to the member list, so a creator must outlive its use. The tests
    // declare their creators before the scope whose items point to them.
    const std::list<std::string>& GetAllTemplateTypes() const override { return m_Arguments; }

private:
    std::list<std::string> m_Arguments;
};

// A template class `Stack<T>` registered in an environment, and objects of it.
struct TemplateScope
{
    TemplateScope() : stack({"T"}, new kelClassDeclarationNode("Stack", nullptr, {}))
    {
        env.AddClass(kelHandle<kelClassDeclarationNode>(stack.GetClassDeclaration(), false));
        env.PushCallStackItem("__main()", false);
    }

    // Puts an object of the template class on top of the stack. `creator` supplies the arguments
    // for the template's parameters; null is allowed and leaves T unresolved.
    void PushObject(const kelCreatorInterface* creator)
    {
        kelHandle<kelCallStackItem> item(new kelCallStackItem("Object", false));
        item->SetUserName("Stack");
        item->SetCreator(creator);
        env.PushCallStackItem(item);
    }

    // Declared before `env`, so the environment, whose table refers to the class without owning
    // it, is destroyed first.
    kelTemplateNode stack;
    kelInterpreterEnvironment env;
};

TEST(kelInterpreterEnvironmentTablesTest, TemplateParametersResolveAgainstTheObjectsArguments)
{
    const Creator ofDouble({"double"});
    const Creator ofT({"T"});
    const Creator ofTwo({"int", "int"});

    TemplateScope scope;
    EXPECT_EQ(scope.env.ResolveTypeFromString("T", 0).GetType(), TYPE_UNKNOWN);
    scope.PushObject(nullptr);
    EXPECT_EQ(scope.env.ResolveTypeFromString("T", 0).GetType(), TYPE_UNKNOWN);
    scope.env.PopCallStackItem();

    // T is the only parameter of Stack and the creator's only argument is "double", so T resolves
    // to double while U, which is no parameter, stays unknown.
    scope.PushObject(&ofDouble);
    EXPECT_EQ(scope.env.ResolveTypeFromString("T", 0).GetType(), TYPE_DOUBLE);
    EXPECT_EQ(scope.env.ResolveTypeFromString("U", 0).GetType(), TYPE_UNKNOWN);
    // An inner object whose argument is the outer template's parameter.
    scope.PushObject(&ofT);
    // The inner object turns T into "T" again, so the search has to go on to the outer object,
    // whose argument is "double". Stopping at the inner one would give unknown.
    EXPECT_EQ(scope.env.ResolveTypeFromString("T", 0).GetType(), TYPE_DOUBLE);
    // A frame that hides objects ends the search.
    scope.env.PushCallStackItem("?f()", true);
    EXPECT_EQ(scope.env.ResolveTypeFromString("T", 0).GetType(), TYPE_UNKNOWN);
    // Three pops for the hiding frame, the inner and the outer object, so that the next case
    // starts above the main frame alone.
    scope.env.PopCallStackItem();
    scope.env.PopCallStackItem();
    scope.env.PopCallStackItem();

    // Two arguments for a template with one parameter do not fit, so T stays unknown although both
    // of them are int.
    scope.PushObject(&ofTwo);
    EXPECT_EQ(scope.env.ResolveTypeFromString("T", 0).GetType(), TYPE_UNKNOWN);
}

TEST(kelInterpreterEnvironmentTablesTest, CheckForTemplateTypeKeepsThePlaceholdersMarks)
{
    const Creator ofInt({"int"});
    TemplateScope scope;
    scope.PushObject(&ofInt);

    T plain(TYPE_INT, 1, true, "", true);
    // False means the type was no placeholder, and it must come back unchanged with its marks.
    EXPECT_FALSE(scope.env.CheckForTemplateType(plain));
    EXPECT_EQ(plain.GetTypeString(), "const int*&");

    // Pointer level, reference and const come from the placeholder, the base type from the
    // argument: T at level 1 with argument "int" becomes "int*". The unknown U also answers true
    // and keeps its two levels, so true means that the type was a placeholder, not that it was
    // resolved.
    const struct
    {
        T placeholder;
        const char* resolved;
    } cases[] = {
        {T(TYPE_TEMPLATE, 0, false, "T"), "int"},
        {T(TYPE_TEMPLATE, 1, false, "T"), "int*"},
        {T(TYPE_TEMPLATE, 0, true, "T", true), "const int&"},
        {T(TYPE_TEMPLATE, 2, false, "U"), "unknown**"},
    };
    for (const auto& c : cases) {
        // Works on a copy because the call rewrites its argument in place and the table of cases
        // is const.
        T type = c.placeholder;
        EXPECT_TRUE(scope.env.CheckForTemplateType(type)) << c.resolved;
        EXPECT_EQ(type.GetTypeString(), c.resolved);
    }
}

} // namespace
