// Unit tests of native functions: the wrapper templates with their conversions
// and write-back, the adapter that parses a wrapper's prototype, the native
// declaration node, and registration in the environment with calls from scripts.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kelTestSupport.h"

#include "facade/kelNativeFunctionDeclarationNode.h"
#include "kelCallStackItem.h"
#include "kelInterpreterEnvironment.h"
#include "kelInterpreterEnvironmentInterface.h"
#include "kelInterpreterValue.h"
#include "kelParser.h"
#include "kelTokenizer.h"
#include "kelnativehlp.h"
#include "runtime/kelRuntimeError.h"
#include "runtime/kelRuntimeException.h"
#include "tree/kelFunctionCallNode.h"
#include "tree/kelStatementNodes.h"
#include "tree/kelVariableDeclarationNode.h"

namespace {

// Follows native C++ functions from the wrapper that converts their arguments up to calls made by
// scripts. A wrapper is called directly first, then through the adapter that parses its prototype,
// then through the declaration node that takes arguments from a call frame, and finally through an
// environment that scripts run against. Ownership goes the same way: each layer deletes what it
// was given, which the shared counter of live wrappers makes visible. Arguments are written back
// only where the flags say so, and the adapter sets these flags from the prototype.
typedef kelInterpreterValue V;

// --- the wrapped C++ functions ---------------------------------------------------

int g_nCalls = 0;

std::string Greeting() { return "hello"; }
int Seven() { return 7; }
// The only trace of this void function is the counter, which Calls reads back.
void Bump() { ++g_nCalls; }
int Calls() { return g_nCalls; }
int Length(char* text) { return static_cast<int>(std::strlen(text)); }
double Half(double value) { return value / 2; }
char CharAt(char* text, int position) { return text[position]; }
bool IsPositive(int value) { return value > 0; }
std::string Repeat(const std::string& text, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}
long Widen(float value, unsigned short count) { return static_cast<long>(value * count); }
const char* NullText() { return nullptr; }
// The returned pointer lies inside the argument, so the wrapper must make its result before it
// lets go of the argument's text.
const char* Suffix(const char* text, int from) { return text + from; }
void* Address(void* pointer) { return pointer; }
// Each argument becomes one decimal digit, so two swapped arguments change the number: 1 to 9 in
// order give 123456789.
int Digits9(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8, int a9)
{
    return (((((((a1 * 10 + a2) * 10 + a3) * 10 + a4) * 10 + a5) * 10 + a6) * 10 + a7) * 10 + a8) * 10 + a9;
}
std::string Describe(int i, double d, char c, bool b, char* s)
{
    std::ostringstream out;
    out << i << '|' << d << '|' << c << '|' << b << '|' << s;
    return out.str();
}
void Upper(char* text)
{
    // The character passes through unsigned char because toupper is undefined for negative values
    // other than EOF.
    for (; *text; ++text)
        *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}
int Fill(std::string& text, int count)
{
    text.assign(static_cast<std::string::size_type>(count), 'x');
    return count;
}
void Swap(int& first, int& second)
{
    const int kept = first;
    first = second;
    second = kept;
}
void AddTo(int& target, int amount) { target += amount; }
// Changes its parameter whatever the prototype says, so a test can see whether the change reaches
// the caller.
int Clobber(std::string& text)
{
    text = "changed";
    return 1;
}
int Identity(int value) { return value; }
// Holds the address a function last saw. It is only compared, not read through, so it may outlive
// the text.
const void* g_pSeenText = nullptr;
int SeeText(const char* text)
{
    g_pSeenText = text;
    return static_cast<int>(std::strlen(text));
}
int SeeString(const std::string& text)
{
    g_pSeenText = &text;
    return static_cast<int>(text.size());
}
// Returns the first text after replacing the second. When both come from the same variable, the
// result depends on the old text surviving the write-back.
const char* KeepText(const char* text, std::string& replaced)
{
    replaced = "replaced";
    return text;
}
// The two overloads return different numbers, so the result tells which one a call picked.
int OverInt(int) { return 1; }
int OverString(char*) { return 2; }

// A wrapper that counts the live instances, to see who deletes it and when.
int g_nLiveWrappers = 0;

class CountedWrapper : public NativeFcnWrapper1<double, double>
{
public:
    // Wraps Half whatever the prototype says, so tests can vary the prototype alone.
    explicit CountedWrapper(const std::string& prototype) : NativeFcnWrapper1<double, double>(Half, prototype)
    {
        ++g_nLiveWrappers;
    }
    // Runs also when the wrapper is deleted through a pointer to its base class, which is how its
    // owners hold it.
    ~CountedWrapper() override { --g_nLiveWrappers; }
};

// --- wrappers called directly -------------------------------------------------------

struct ConversionCase
{
    // Becomes the last part of the test's name, so it has to be made of letters and digits.
    const char* name;
    // A function, so that the wrapper is built and called inside the running test and not while
    // the table is set up.
    std::function<V()> call;
    InterpreterValueType type;
    // The result as script text, so a double shows six decimals and a void result reads "void".
    const char* text;
};

class kelNativeFcnWrapperConversionTest : public ::testing::TestWithParam<ConversionCase>
{
};

TEST_P(kelNativeFcnWrapperConversionTest, ConvertsArgumentsAndResult)
{
    const ConversionCase& c = GetParam();
    const V result = c.call();
    EXPECT_EQ(result.GetType(), c.type);
    EXPECT_EQ(result.GetString(), c.text);
}

// Each argument count has a call operator of its own, so a count known only at run time has to be
// mapped to one by hand. Anything above 8 passes nine values, so the array must then hold nine.
V CallWithArray(NativeFcnWrapperBase& w, V* a, std::size_t count)
{
    switch (count) {
    case 0: return w();
    case 1: return w(a[0]);
    case 2: return w(a[0], a[1]);
    case 3: return w(a[0], a[1], a[2]);
    case 4: return w(a[0], a[1], a[2], a[3]);
    case 5: return w(a[0], a[1], a[2], a[3], a[4]);
    case 6: return w(a[0], a[1], a[2], a[3], a[4], a[5]);
    case 7: return w(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    case 8: return w(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
    default: return w(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
    }
}

// Turns plain C++ values into interpreter values and calls the wrapper with exactly as many as
// were given.
template <class W, class... Args>
V CallWrapper(W&& wrapper, Args... values)
{
    // The call goes through the base class, which has an operator for each count, even those the
    // concrete wrapper does not support.
    NativeFcnWrapperBase& base = wrapper;
    // The extra empty value keeps the array from having zero length when there are no arguments;
    // it is not included in the count passed on.
    V arguments[] = {V(values)..., V()};
    return CallWithArray(base, arguments, sizeof...(Args));
}

// The wrapper converts according to its C++ types: 12345 reaches a char* parameter as text of
// length 5, and 5 reaches a double as 5.0, giving 2.500000. The prototype plays no part in a
// direct call, as the nine-argument row shows: its prototype declares no parameters.
const ConversionCase kConversionCases[] = {
    {"StringResult", [] { return CallWrapper(NativeFcnWrapper0<std::string>(Greeting, "string g();")); },
     TYPE_STRING, "hello"},
    {"IntResult", [] { return CallWrapper(NativeFcnWrapper0<int>(Seven, "int s();")); }, TYPE_INT, "7"},
    {"VoidResult", [] { return CallWrapper(NativeVoidFcnWrapper0(Bump, "void b();")); }, TYPE_VOID, "void"},
    {"NumberAsText", [] { return CallWrapper(NativeFcnWrapper1<int, char*>(Length, "int l( string s );"), 12345); },
     TYPE_INT, "5"},
    {"IntAsDouble", [] { return CallWrapper(NativeFcnWrapper1<double, double>(Half, "double h( double d );"), 5); },
     TYPE_DOUBLE, "2.500000"},
    {"CharResult",
     [] { return CallWrapper(NativeFcnWrapper2<char, char*, int>(CharAt, "char a( string s, int i );"), "abc", 1); },
     TYPE_CHAR, "b"},
    {"BoolResult", [] { return CallWrapper(NativeFcnWrapper1<bool, int>(IsPositive, "bool p( int i );"), -3); },
     TYPE_BOOL, "false"},
    {"StringByConstReference",
     [] {
         return CallWrapper(NativeFcnWrapper2<std::string, const std::string&, int>(Repeat, "string r( string s, int n );"),
                            "ab", 3);
     },
     TYPE_STRING, "ababab"},
    {"FloatAndUnsignedAndLong",
     [] {
         return CallWrapper(NativeFcnWrapper2<long, float, unsigned short>(Widen, "int w( double d, int n );"), 2.5, 4);
     },
     TYPE_INT, "10"},
    {"NullTextResultIsEmpty", [] { return CallWrapper(NativeFcnWrapper0<const char*>(NullText, "string n();")); },
     TYPE_STRING, ""},
    {"ResultPointsIntoArgument",
     [] {
         return CallWrapper(NativeFcnWrapper2<const char*, const char*, int>(Suffix, "string s( string s, int i );"),
                            "native", 3);
     },
     TYPE_STRING, "ive"},
    {"PointerRoundTrip",
     [] { return CallWrapper(NativeFcnWrapper1<void*, void*>(Address, "int a( int p );"), 4096); }, TYPE_INT,
     "4096"},
    {"NineArgumentsInOrder",
     [] {
         return CallWrapper(NativeFcnWrapper9<int, int, int, int, int, int, int, int, int, int>(Digits9, "int d();"), 1,
                            2, 3, 4, 5, 6, 7, 8, 9);
     },
     TYPE_INT, "123456789"},
};

INSTANTIATE_TEST_SUITE_P(Cases, kelNativeFcnWrapperConversionTest, ::testing::ValuesIn(kConversionCases),
                         [](const ::testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

// Every operator but the wrapper's own throws an exception that names its count.
TEST(kelNativeFcnWrapperTest, OtherArgumentCountsAreNotImplemented)
{
    NativeFcnWrapper1<int, int> wrapper(Identity, "int i( int v );");
    // Nine values cover the largest count tried below; smaller counts use only the front of the
    // array.
    V values[9] = {V(5), V(5), V(5), V(5), V(5), V(5), V(5), V(5), V(5)};
    for (std::size_t count = 0; count <= 9; ++count) {
        // The wrapper's own count must work, or the test would also pass for a wrapper that
        // refuses every call.
        if (count == 1) {
            EXPECT_EQ(CallWithArray(wrapper, values, count).GetInt(), 5);
            continue;
        }
        try {
            CallWithArray(wrapper, values, count);
            // Reached only when the call returned, which for these counts is the failure.
            ADD_FAILURE() << "no exception for " << count;
        } catch (const kelNotImplementedException& error) {
            EXPECT_EQ(error.GetInfoString(), "no (" + std::to_string(count) + ") operator");
        }
    }
}

TEST(kelNativeFcnWrapperTest, NullFunctionIsNotImplemented)
{
    // Construction with a null function succeeds; the refusal comes at the call, for wrappers with
    // and without a result.
    NativeFcnWrapper1<int, int> wrapper(nullptr, "int i( int v );");
    NativeVoidFcnWrapper0 plain(nullptr, "void v();");
    V value(1);
    EXPECT_THROW(wrapper(value), kelNotImplementedException);
    EXPECT_THROW(plain(), kelNotImplementedException);
}

TEST(kelNativeFcnWrapperTest, KeepsPrototypeAndFlags)
{
    NativeFcnWrapper1<int, int> wrapper(Identity, "int i( int v );");
    EXPECT_EQ(wrapper.GetPrototype(), "int i( int v );");
    EXPECT_TRUE(wrapper.GetReferenceFlags().empty());
    // One flag per argument in order. Index 2 lies beyond the two flags and counts as not being a
    // reference.
    wrapper.SetReferenceFlags({0, 1});
    EXPECT_FALSE(wrapper.IsReferenceArgument(0));
    EXPECT_TRUE(wrapper.IsReferenceArgument(1));
    EXPECT_FALSE(wrapper.IsReferenceArgument(2));
}

// Only flagged arguments are written back, whatever the function did to the others.
TEST(kelNativeFcnWrapperTest, WritesBackFlaggedArgumentsOnly)
{
    // No flags are set yet, so the "xxx" that Fill writes stays in the wrapper's own string and
    // `text` keeps "old".
    RefNativeFcnWrapper2<int, _Ref<std::string>, _Val<int>> fill(Fill, "int f( string & s, int n );");
    V text("old");
    V count(3);
    fill(text, count);
    EXPECT_EQ(text.GetString(), "old");

    // Now only the first argument is flagged, so the text comes back while the count stays as it
    // was.
    fill.SetReferenceFlags({1, 0});
    EXPECT_EQ(fill(text, count).GetInt(), 3);
    EXPECT_EQ(text.GetString(), "xxx");
    EXPECT_EQ(count.GetInt(), 3);

    // A plain by-value parameter that is flagged gets the value it received, as converted.
    NativeFcnWrapper1<int, int> identity(Identity, "int i( int & v );");
    identity.SetReferenceFlags({1});
    // 2.75 is converted to the int 2 for the call, and that 2 is written back, so the variable
    // changes its type from double to int.
    V number(2.75);
    identity(number);
    EXPECT_EQ(number.GetType(), TYPE_INT);
    EXPECT_EQ(number.GetInt(), 2);

    // A text changed in place comes back up to its first NUL.
    NativeVoidFcnWrapper1<char*> upper(Upper, "void u( string & s );");
    upper.SetReferenceFlags({1});
    V word("tarvo");
    upper(word);
    EXPECT_EQ(word.GetString(), "TARVO");
}

// Texts the function cannot change reach it in place, without a copy per call.
TEST(kelNativeFcnWrapperTest, ReadOnlyTextArgumentsAreReadInPlace)
{
    NativeFcnWrapper1<int, const char*> seeText(SeeText, "int t( string s );");
    NativeFcnWrapper1<int, const std::string&> seeString(SeeString, "int t( string s );");
    V text("in place");
    std::size_t length = 0;
    EXPECT_EQ(seeText(text).GetInt(), 8);
    // Equal addresses show that the function read the value's own storage and not a temporary
    // copy.
    EXPECT_EQ(g_pSeenText, text.GetStoredText(length));
    EXPECT_EQ(seeString(text).GetInt(), 8);
    EXPECT_EQ(g_pSeenText, text.GetStoredString());

    // A value that sees only the start of a longer text, and a number, are converted.
    V start(text);
    text = V::Concatenate(V(text), V(" and more"));
    EXPECT_EQ(seeText(start).GetInt(), 8);
    EXPECT_EQ(seeString(start).GetInt(), 8);
    V number(12345);
    // The number has no stored text to point to, so it is turned into "12345", five characters
    // long.
    EXPECT_EQ(seeText(number).GetInt(), 5);
    EXPECT_EQ(seeString(number).GetInt(), 5);

    // A writable text is the function's own copy.
    NativeVoidFcnWrapper1<char*> upper(Upper, "void u( string s );");
    // No flag is set, so the upper-case text is dropped with the copy and the original keeps its
    // letters.
    upper(text);
    EXPECT_EQ(text.GetString(), "in place and more");
}

// A text read in place stays alive until the result is made, also when a
// written-back argument replaces the value it was read from.
TEST(kelNativeFcnWrapperTest, ResultPointingIntoATextArgumentOutlivesTheWriteBack)
{
    RefNativeFcnWrapper2<const char*, _Val<const char*>, _Ref<std::string>> keep(KeepText,
                                                                                 "string k( string s, string & r );");
    // The first argument is only read, the second is written back.
    keep.SetReferenceFlags({0, 1});
    V text(std::string(40, 'k'));
    // One value serves as both arguments: the write-back replaces the text that the returned
    // pointer still refers to, and yet the result must hold the forty old characters.
    const V result = keep(text, text);
    EXPECT_EQ(result.GetString(), std::string(40, 'k'));
    EXPECT_EQ(text.GetString(), "replaced");
}

// --- the adapter ------------------------------------------------------------------

struct PrototypeCase
{
    const char* name;
    const char* prototype;
    const char* functionName;
    InterpreterValueType returnType;
    // One entry per declared parameter: 1 if the argument is written back, which needs a reference
    // that is not const.
    std::vector<char> flags;
};

class kelNativeFcnWrapperBaseAdapterTest : public ::testing::TestWithParam<PrototypeCase>
{
};

TEST_P(kelNativeFcnWrapperBaseAdapterTest, ParsesThePrototype)
{
    const PrototypeCase& c = GetParam();
    // The wrapped function is the same for each prototype and is not called; only the parsing
    // differs. The adapter below takes over the wrapper, so it is not deleted here.
    NativeFcnWrapperBase* wrapper = new NativeFcnWrapper1<int, int>(Identity, c.prototype);
    // Started before the adapter exists, because the prototype is parsed while the adapter is
    // constructed.
    CoutCapture out;
    const kelNativeFcnWrapperBaseAdapter adapter(wrapper);
    EXPECT_EQ(adapter.GetWrapper(), wrapper);
    EXPECT_EQ(adapter.GetFunctionName(), c.functionName);
    EXPECT_EQ(adapter.GetReturnType().GetType(), c.returnType);
    // Despite its name this gives the number of declared parameters.
    EXPECT_EQ(adapter.GetFunctionTyp(), static_cast<int>(c.flags.size()));
    EXPECT_EQ(wrapper->GetReferenceFlags(), c.flags);
    // Parameters left unnamed in the prototype, as in "int, double", still have to end up with a
    // name.
    for (const kelHandle<kelVariableDeclarationNode>& argument : adapter.GetArgumentList())
        EXPECT_FALSE(argument->GetName().empty());
    // A prototype that declares nothing is refused silently.
    EXPECT_EQ(out.Text(), "");
}

// A prototype that is no function declaration leaves an empty name, an unknown return type and no
// flags. A lone void counts as no parameter, and a const reference gets the flag 0 like a value.
const PrototypeCase kPrototypeCases[] = {
    {"OneDouble", "double sin( double d );", "sin", TYPE_DOUBLE, {0}},
    {"ReferenceFirst", "int fgets( string & sText, int hFile );", "fgets", TYPE_INT, {1, 0}},
    {"ConstReferenceNotWrittenBack", "int g( const string & s, int & n );", "g", TYPE_INT, {0, 1}},
    {"VoidParameterMeansNone", "void f( void );", "f", TYPE_VOID, {}},
    {"UnnamedParameters", "string h( int, double );", "h", TYPE_STRING, {0, 0}},
    {"NotADeclaration", "this is not C", "", TYPE_UNKNOWN, {}},
    {"VariableDeclaration", "int x;", "", TYPE_UNKNOWN, {}},
    {"Empty", "", "", TYPE_UNKNOWN, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, kelNativeFcnWrapperBaseAdapterTest, ::testing::ValuesIn(kPrototypeCases),
                         [](const ::testing::TestParamInfo<PrototypeCase>& info) { return info.param.name; });

TEST(kelNativeFcnWrapperBaseAdapterTest, OwnsAndForwardsToItsWrapper)
{
    {
        kelNativeFcnWrapperBaseAdapter adapter(new CountedWrapper("double half( double d );"));
        EXPECT_EQ(g_nLiveWrappers, 1);
        V value(9);
        // The adapter passes the call on: 9 is converted to a double and halved to 4.5.
        EXPECT_DOUBLE_EQ(adapter(value).GetDouble(), 4.5);
        // The adapter does not check the count itself; a second argument meets the wrapper's
        // missing operator.
        EXPECT_THROW(adapter(value, value), kelNotImplementedException);
    }
    EXPECT_EQ(g_nLiveWrappers, 0);

    // Without a wrapper the queries give empty answers, while a call throws.
    kelNativeFcnWrapperBaseAdapter empty(nullptr);
    EXPECT_EQ(empty.GetFunctionName(), "");
    EXPECT_EQ(empty.GetFunctionTyp(), 0);
    EXPECT_THROW(empty(), kelNotImplementedException);
}

// --- the declaration node ------------------------------------------------------------

TEST(kelNativeFunctionDeclarationNodeTest, DeclaresTheAdaptersFunction)
{
    // The node takes over the adapter, which in turn owns the wrapper, so nothing has to be
    // released here.
    kelNativeFunctionDeclarationNode node(
        new kelNativeFcnWrapperBaseAdapter(new CountedWrapper("double sin( double d );")));
    EXPECT_EQ(node.GetClassName(), "FunctionDeclarationNode");
    EXPECT_EQ(node.GetName(), "sin");
    EXPECT_EQ(node.GetReturnType().GetType(), TYPE_DOUBLE);
    // The key is made of the parameter types alone; neither the name nor the return type is part
    // of it.
    EXPECT_EQ(node.GetManglingName(), "%double");
    EXPECT_EQ(node.GetClassScope(), SCOPE_NONE);
    EXPECT_FALSE(node.IsConstant());
    EXPECT_FALSE(node.IsVirtual());
    EXPECT_TRUE(node.GetInitList().empty());

    std::ostringstream dump;
    EXPECT_TRUE(node.Dump(dump, "  "));
    EXPECT_EQ(dump.str(), "  Node=FunctionDeclarationNode [native: sin]\n");
    std::string cpp = "kept";
    // A native function has no C++ text to give, so the node returns false and leaves the string
    // alone.
    EXPECT_FALSE(node.GenerateCppCode(cpp));
    EXPECT_EQ(cpp, "kept");
}

TEST(kelNativeFunctionDeclarationNodeTest, WithoutAdapterDoesNothing)
{
    kelNativeFunctionDeclarationNode node(nullptr);
    kelInterpreterEnvironment env;
    V result(3);
    EXPECT_EQ(node.GetName(), "");
    // No adapter at all counts as success and leaves the result unchanged, unlike an adapter
    // without a wrapper, which throws.
    EXPECT_TRUE(node.DoExecuteFcnBlock(result, env));
    EXPECT_EQ(result.GetInt(), 3);
}

// An adapter without a wrapper declares nothing, and running it says so as the
// adapter's own call does, leaving the result as it was.
TEST(kelNativeFunctionDeclarationNodeTest, AdapterWithoutWrapperIsNotImplemented)
{
    kelNativeFunctionDeclarationNode node(new kelNativeFcnWrapperBaseAdapter(nullptr));
    kelInterpreterEnvironment env;
    V result(3);
    EXPECT_THROW(node.DoExecuteFcnBlock(result, env), kelNotImplementedException);
    EXPECT_EQ(result.GetInt(), 3);
}

// A frame without the bound arguments gives false and calls nothing.
TEST(kelNativeFunctionDeclarationNodeTest, MissingArgumentGivesFalse)
{
    kelNativeFunctionDeclarationNode node(
        new kelNativeFcnWrapperBaseAdapter(new CountedWrapper("double half( double d );")));
    kelInterpreterEnvironment env;
    V result(3);
    // Tried first without a pushed frame, then with a frame that has no variables; both give
    // false.
    EXPECT_FALSE(node.DoExecuteFcnBlock(result, env));
    env.PushCallStackItem("?half()", true);
    EXPECT_FALSE(node.DoExecuteFcnBlock(result, env));
    // The alias "1" marks the variable as the first argument. With it bound the call succeeds, and
    // 8.0 is halved to 4.0.
    env.GetActCallStackItem()->AddNewVariable("d", kelHandle<V>(new V(8.0)), "1");
    EXPECT_TRUE(node.DoExecuteFcnBlock(result, env));
    EXPECT_DOUBLE_EQ(result.GetDouble(), 4.0);
}

// Subtraction shows the order of the arguments: 9 and 4 give 5, the other way round -5.
int Minus(int a, int b)
{
    return a - b;
}

// Each argument is the first variable of the frame that answers to its position by
// name or alias, wherever it stands; so also in a frame whose variables are in base
// objects.
TEST(kelNativeFunctionDeclarationNodeTest, ArgumentsAreTheFirstVariablesOfTheirPositions)
{
    struct Variable
    {
        const char* name;
        const char* alias;
        int value;
    };
    struct Row
    {
        std::vector<Variable> frame;
        bool inBase;
        int expected;
    };
    // In the third row x answers to no position, and c comes after a for position 1, so 9 - 4
    // gives 5. In the fourth a variable named "1" stands before a and wins: 20 - 4 is 16. In the
    // fifth one variable answers to position 2 by name and to position 1 by alias, so 7 - 7 is 0.
    const std::vector<Row> rows = {
        {{{"a", "1", 9}, {"b", "2", 4}}, false, 5},
        {{{"b", "2", 4}, {"a", "1", 9}}, false, 5},
        {{{"x", "", 1}, {"a", "1", 9}, {"c", "1", 100}, {"b", "2", 4}}, false, 5},
        {{{"1", "", 20}, {"a", "1", 9}, {"b", "2", 4}}, false, 16},
        {{{"2", "1", 7}, {"b", "2", 4}}, false, 0},
        {{{"a", "1", 9}, {"b", "2", 4}}, true, 5},
    };
    kelNativeFunctionDeclarationNode node(
        new kelNativeFcnWrapperBaseAdapter(new NativeFcnWrapper2<int, int, int>(&Minus, "int minus( int a, int b );")));
    for (const Row& row : rows) {
        kelInterpreterEnvironment env;
        env.PushCallStackItem("?minus()", true);
        // The variables go into the frame itself, or, for the last row, into a base object
        // attached to it; the node must find them either way.
        kelHandle<kelCallStackItem> holder = env.GetActCallStackItem();
        if (row.inBase) {
            holder = kelHandle<kelCallStackItem>(new kelCallStackItem("base", false));
            env.GetActCallStackItem()->AddBaseObject(holder);
        }
        for (const Variable& variable : row.frame)
            holder->AddNewVariable(variable.name, kelHandle<V>(new V(variable.value)), variable.alias);
        V result;
        ASSERT_TRUE(node.DoExecuteFcnBlock(result, env)) << row.expected;
        EXPECT_EQ(result.GetInt(), row.expected);
    }
}

// A wrapper marked as one whose function cannot see the call stack.
template <class Wrapper>
class StackFreeWrapper : public Wrapper, public kelStackFreeWrapper
{
public:
    using Wrapper::Wrapper;
};

// Only a marked wrapper with a few distinct parameters, each a number or a string
// by value, runs without a frame.
TEST(kelNativeFunctionDeclarationNodeTest, RunsWithoutFrameForStackFreeWrappersOfValueParameters)
{
    // Four parameters are still accepted, five are not. A const value is fine, but a reference is
    // refused even when it is const, and so are a pointer and two parameters of the same name.
    struct Row
    {
        bool marked;
        const char* prototype;
        bool expected;
    } rows[] = {
        {true, "double half( double d );", true},
        {false, "double half( double d );", false},
        {true, "int none();", true},
        {true, "int f( bool b, char c, int i, string s );", true},
        {true, "int f( const int i );", true},
        {true, "int f( int a, int b, int c, int d, int e );", false},
        {true, "int f( string & s );", false},
        {true, "int f( const string & s );", false},
        {true, "int f( int * p );", false},
        {true, "int f( int a, int a );", false},
    };
    for (const Row& row : rows) {
        // Both kinds wrap the same function, so the answer can depend only on the marking and the
        // prototype.
        NativeFcnWrapperBase* wrapper = row.marked ? new StackFreeWrapper<CountedWrapper>(row.prototype)
                                                   : new CountedWrapper(row.prototype);
        kelNativeFunctionDeclarationNode node(new kelNativeFcnWrapperBaseAdapter(wrapper));
        // A prototype that failed to parse would also lead to false, so the test first makes sure
        // that it declared a function.
        ASSERT_FALSE(node.GetName().empty()) << row.prototype;
        EXPECT_EQ(row.expected, node.RunsWithoutFrame()) << row.marked << " " << row.prototype;
    }
    // With no adapter or no wrapper there is nothing to run, and the answer is false instead of an
    // exception.
    EXPECT_FALSE(kelNativeFunctionDeclarationNode(nullptr).RunsWithoutFrame());
    EXPECT_FALSE(kelNativeFunctionDeclarationNode(new kelNativeFcnWrapperBaseAdapter(nullptr)).RunsWithoutFrame());
}

// Without a frame the wrapper gets the values themselves and gives the result.
TEST(kelNativeFunctionDeclarationNodeTest, RunWithoutFrameCallsTheWrapperWithTheValues)
{
    kelNativeFunctionDeclarationNode node(new kelNativeFcnWrapperBaseAdapter(
        new StackFreeWrapper<NativeFcnWrapper2<int, int, int>>(&Minus, "int minus( int a, int b );")));
    V a(9);
    V b(4);
    // The values are passed as pointers in the order of the parameters. No count goes with them,
    // so the array needs one entry for each declared parameter.
    V* values[] = {&a, &b};
    // The old text shows that the call replaces the type as well as the value.
    V result("old");
    EXPECT_TRUE(node.RunWithoutFrame(values, result));
    EXPECT_EQ(TYPE_INT, result.GetType());
    EXPECT_EQ(5, result.GetInt());
}

// --- registration ---------------------------------------------------------------------

TEST(kelNativeRegistrationTest, EnvironmentOwnsEveryWrapperItIsGiven)
{
    {
        kelInterpreterEnvironment env;
        kelInterpreterEnvironmentInterface& registrar = env;
        CoutCapture out;
        EXPECT_TRUE(registrar.AddNativeFunction(new CountedWrapper("double sin( double d );")));
        // The environment owns a wrapper even when it refuses it, and must delete it at once; that
        // is why only one is alive after the refusals.
        EXPECT_FALSE(registrar.AddNativeFunction(new CountedWrapper("double sin( double d );")));
        // A reference to double counts as the same parameter type as double, so this is a
        // duplicate and not an overload.
        EXPECT_FALSE(registrar.AddNativeFunction(new CountedWrapper("double sin( double & d );")));
        EXPECT_FALSE(registrar.AddNativeFunction(new CountedWrapper("no prototype")));
        EXPECT_FALSE(registrar.AddNativeFunction(nullptr));
        EXPECT_EQ(g_nLiveWrappers, 1);
        EXPECT_EQ(env.GetNoOfFunctions("sin"), 1);
        EXPECT_EQ(env.GetNoOfFunctions(""), 0);

        // A different parameter type makes this a second function of the same name, so both
        // wrappers stay alive.
        EXPECT_TRUE(registrar.AddNativeFunction(new CountedWrapper("double sin( string s );")));
        EXPECT_EQ(g_nLiveWrappers, 2);
        env.RemoveAllFunctions();
        EXPECT_EQ(g_nLiveWrappers, 0);
        // Registered after the removal and left in place, so the environment's destructor has one
        // wrapper to delete.
        EXPECT_TRUE(registrar.AddNativeFunction(new CountedWrapper("double cos( double d );")));
    }
    EXPECT_EQ(g_nLiveWrappers, 0);
}

TEST(kelNativeRegistrationTest, DumpShowsThePrototypesKey)
{
    kelInterpreterEnvironment env;
    env.AddNativeFunction(new CountedWrapper("double sin( double d );"));
    env.AddNativeFunction(new RefNativeFcnWrapper2<int, _Ref<std::string>, _Val<int>>(
        Fill, "int fgets( string & sText, int hFile );"));
    env.AddNativeFunction(new NativeFcnWrapper0<int>(Seven, "int seven();"));
    std::ostringstream dump;
    env.DumpAllFunctions(dump);
    // The list is sorted by name, not by registration. Each parameter adds "%" and its type, with
    // "&" for a reference, and a function without parameters shows %void.
    EXPECT_EQ(dump.str(), "fgets args=%string&%int\nseven args=%void\nsin args=%double\n");
}

// --- calls from scripts -------------------------------------------------------------------

struct ScriptOutcome
{
    bool ok = false;
    V value;
    // Set only when a runtime exception ended the script; 0 otherwise.
    int error = 0;
    // Set only when a missing call operator ended the script, which is not reported as a runtime
    // error code.
    std::string exception;
};

// Registers a set of natives in an environment of its own and runs script
// blocks against it, as the facade does for one run.
class kelNativeFunctionScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The counter is global, so a script that counts its bump() calls needs it back at zero.
        g_nCalls = 0;
        // Some prototypes differ from their function on purpose. "ten" declares more parameters
        // than any wrapper takes, and "pair" declares two over a function of one. "fillcopy" runs
        // the same Fill as "fill" but by value, and "clobber" is declared const although it
        // changes its text, so neither may reach the script's variable.
        const std::vector<NativeFcnWrapperBase*> natives = {
            new NativeFcnWrapper0<int>(Seven, "int seven();"),
            new NativeFcnWrapper0<std::string>(Greeting, "string greeting();"),
            new NativeVoidFcnWrapper0(Bump, "void bump();"),
            new NativeFcnWrapper0<int>(Calls, "int calls();"),
            new NativeFcnWrapper1<int, char*>(Length, "int length( string s );"),
            new NativeFcnWrapper1<double, double>(Half, "double half( double d );"),
            new NativeFcnWrapper2<char, char*, int>(CharAt, "char charat( string s, int i );"),
            new NativeFcnWrapper1<bool, int>(IsPositive, "bool positive( int i );"),
            new NativeFcnWrapper5<std::string, int, double, char, bool, char*>(
                Describe, "string describe( int i, double d, char c, bool b, string s );"),
            new NativeFcnWrapper9<int, int, int, int, int, int, int, int, int, int>(
                Digits9, "int digits( int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8, int a9 );"),
            new NativeFcnWrapper9<int, int, int, int, int, int, int, int, int, int>(
                Digits9,
                "int ten( int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8, int a9, int a10 );"),
            new NativeVoidFcnWrapper1<char*>(Upper, "void upper( string & s );"),
            new RefNativeFcnWrapper2<int, _Ref<std::string>, _Val<int>>(Fill, "int fill( string & s, int n );"),
            new RefNativeFcnWrapper2<int, _Ref<std::string>, _Val<int>>(Fill, "int fillcopy( string s, int n );"),
            new RefNativeVoidFcnWrapper2<_Ref<int>, _Ref<int>>(Swap, "void swap( int & a, int & b );"),
            new NativeVoidFcnWrapper2<int&, int>(AddTo, "void addto( int & a, int n );"),
            new RefNativeFcnWrapper1<int, _Ref<std::string>>(Clobber, "int clobber( const string & s );"),
            new NativeFcnWrapper1<int, int>(Identity, "int pair( int a, int b );"),
            new NativeFcnWrapper1<int, int>(OverInt, "int over( int i );"),
            new NativeFcnWrapper1<int, char*>(OverString, "int over( string s );"),
        };
        for (NativeFcnWrapperBase* native : natives)
            ASSERT_TRUE(m_Env.AddNativeFunction(native)) << native->GetPrototype();
        m_Env.SetSilentMode(true);
    }

    // Parses the body as one block, executes it in a frame of its own and sorts the ending into
    // the outcome: finished, runtime error or missing operator. Functions and environment stay
    // between calls, so a test can run several scripts in a row.
    ScriptOutcome Run(const std::string& body)
    {
        kelTokenizer tokenizer;
        FillTokenContainer(tokenizer);
        // The tokenizer is prepared in a fixed order: fill the token table, sort it, set the text,
        // start processing. Only then does the parser get it.
        tokenizer.SortTokenContainer();
        tokenizer.SetText("{ " + body + " }");
        tokenizer.InitProcessing();
        kelParser parser(&tokenizer);
        ScriptOutcome outcome;
        if (!parser.Parse() || !parser.GetProgramNode()) {
            // Marks the test as failed right here, since the returned outcome with error 0 would
            // not tell a parse failure from other endings.
            ADD_FAILURE() << "parse failed: " << body;
            return outcome;
        }
        // Remembered before the push, so that unwinding to this depth removes the main frame too.
        const int depth = m_Env.GetCallStackSize();
        m_Env.PushCallStackItem("__main()", false);
        try {
            outcome.ok = parser.GetProgramNode()->Execute(EXECUTE_VALUE, outcome.value, m_Env);
        } catch (const kelRuntimeException&) {
            outcome.error = m_Env.GetLastErrorCode();
        } catch (const kelNotImplementedException& error) {
            outcome.exception = error.GetInfoString();
        }
        // An exception can leave the frames of unfinished calls on the stack, so it is unwound to
        // the old depth instead of popped once. Otherwise the next script would see leftover
        // variables.
        while (m_Env.GetCallStackSize() > depth)
            m_Env.PopCallStackItem();
        return outcome;
    }

    kelInterpreterEnvironment m_Env;
};

struct ScriptCase
{
    const char* name;
    const char* script;
    const char* value;
};

// Takes the registered natives and Run from the script fixture and adds the table row as
// parameter.
class kelNativeFunctionScriptValueTest : public kelNativeFunctionScriptTest,
                                         public ::testing::WithParamInterface<ScriptCase>
{
};

TEST_P(kelNativeFunctionScriptValueTest, ComputesItsValue)
{
    const ScriptCase& c = GetParam();
    const ScriptOutcome outcome = Run(c.script);
    EXPECT_TRUE(outcome.ok) << c.script;
    // Checked besides `ok` so that a failing script prints its error message.
    EXPECT_EQ(outcome.error, 0) << m_Env.GetLastErrorMsg();
    EXPECT_EQ(outcome.value.GetString(), c.value) << c.script;
}

// Write-back shows in the values: after the swap a is 2 and b is 1, so a * 10 + b is 21, and two
// additions of 3 to 5 give 11. Half of 3 times 4 is 6.000000, shown as a double. The overloads
// give 1 for the int and 2 for the string, together 12.
const ScriptCase kScriptCases[] = {
    {"NoArguments", "seven() * 2;", "14"},
    {"StringResult", "string s = greeting(); s;", "hello"},
    {"VoidFunction", "bump(); bump(); calls();", "2"},
    {"IntAsText", "length(12345);", "5"},
    {"DoubleResult", "half(5);", "2.500000"},
    {"CharResult", "charat(\"native\", 2);", "t"},
    {"BoolResult", "positive(5);", "true"},
    {"FiveMixedArguments", "describe(42, 2.5, 'A', true, \"s\");", "42|2.5|A|1|s"},
    {"NineArguments", "digits(1, 2, 3, 4, 5, 6, 7, 8, 9);", "123456789"},
    {"TextChangedInPlace", "string s = \"abc\"; upper(s); s;", "ABC"},
    {"StringReferenceWrittenBack", "string s; int n = fill(s, 3); s + n;", "xxx3"},
    {"IntReferencesWrittenBack", "int a = 1; int b = 2; swap(a, b); a * 10 + b;", "21"},
    {"PlainReferenceParameter", "int a = 5; addto(a, 3); addto(a, 3); a;", "11"},
    {"ByValueParameterNotWrittenBack", "string s = \"kept\"; fillcopy(s, 3); s;", "kept"},
    {"ConstReferenceNotWrittenBack", "string s = \"kept\"; clobber(s); s;", "kept"},
    {"CalledFromScriptFunction", "double twice(double d) { return half(d) * 4; } twice(3);", "6.000000"},
    {"NativeOverloads", "over(1) * 10 + over(\"x\");", "12"},
    {"ArrayElementByReference", "int a[2]; a[0] = 4; a[1] = 9; swap(a[0], a[1]); a[0];", "9"},
};

INSTANTIATE_TEST_SUITE_P(Cases, kelNativeFunctionScriptValueTest, ::testing::ValuesIn(kScriptCases),
                         [](const ::testing::TestParamInfo<ScriptCase>& info) { return info.param.name; });

struct ScriptErrorCase
{
    const char* name;
    const char* script;
    int error;
};

class kelNativeFunctionScriptErrorTest : public kelNativeFunctionScriptTest,
                                         public ::testing::WithParamInterface<ScriptErrorCase>
{
};

TEST_P(kelNativeFunctionScriptErrorTest, RaisesTheError)
{
    const ScriptErrorCase& c = GetParam();
    const ScriptOutcome outcome = Run(c.script);
    EXPECT_EQ(outcome.error, c.error) << c.script;
}

// A reference parameter needs a variable of exactly its type: the literal 2 is refused, and so are
// doubles for int references, although by value they would be converted.
const ScriptErrorCase kScriptErrorCases[] = {
    {"TenParameters", "ten(1, 2, 3, 4, 5, 6, 7, 8, 9, 10);", RTE_NO_NATIVE_FUNCTION},
    {"TooFewArguments", "half();", RTE_BAD_ARGUMENT_COUNT},
    {"TooManyArguments", "seven(1);", RTE_BAD_ARGUMENT_COUNT},
    {"ConstantForReference", "int a = 1; swap(a, 2);", RTE_LVALUE_REQUIRED},
    {"ReferenceOfOtherType", "double a = 1; double b = 2; swap(a, b);", RTE_LVALUE_REQUIRED},
};

INSTANTIATE_TEST_SUITE_P(Cases, kelNativeFunctionScriptErrorTest, ::testing::ValuesIn(kScriptErrorCases),
                         [](const ::testing::TestParamInfo<ScriptErrorCase>& info) { return info.param.name; });

TEST_F(kelNativeFunctionScriptTest, TenParameterFunctionFailsAtEachCall)
{
    EXPECT_EQ(Run("ten(1, 2, 3, 4, 5, 6, 7, 8, 9, 10);").error, RTE_NO_NATIVE_FUNCTION);
    EXPECT_EQ(m_Env.GetLastErrorMsg(), "no such native function");
    // Repeated because the first failure must neither remove the function nor leave the
    // environment unable to report the error again.
    EXPECT_EQ(Run("ten(1, 2, 3, 4, 5, 6, 7, 8, 9, 10);").error, RTE_NO_NATIVE_FUNCTION);
}

// A prototype declaring two parameters over a one-argument wrapper.
TEST_F(kelNativeFunctionScriptTest, PrototypeCountOtherThanWrappersThrows)
{
    // Two arguments match the prototype, so the count check of the call passes; the mismatch only
    // shows when the wrapper is asked for an operator with two arguments.
    const ScriptOutcome outcome = Run("pair(1, 2);");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.exception, "no (2) operator");
}

// The value a call of a native gives: the wrapper's result when it has one, and a
// value of the declared return type when the body gives none.
TEST_F(kelNativeFunctionScriptTest, CallResultIsTheWrappersOrOfTheDeclaredType)
{
    struct Case
    {
        const char* call;
        InterpreterValueType type;
        bool ok;
    };
    // The last two calls fail, one through a missing operator and one through a runtime error, yet
    // both must leave a value of the declared type int.
    const Case cases[] = {
        {"half(5);", TYPE_DOUBLE, true},
        {"bump();", TYPE_VOID, true},
        {"pair(1, 2);", TYPE_INT, false},
        {"ten(1, 2, 3, 4, 5, 6, 7, 8, 9, 10);", TYPE_INT, false},
    };
    for (const Case& c : cases) {
        kelTokenizer tokenizer;
        FillTokenContainer(tokenizer);
        tokenizer.SortTokenContainer();
        tokenizer.SetText(std::string("{ ") + c.call + " }");
        tokenizer.InitProcessing();
        kelParser parser(&tokenizer);
        ASSERT_TRUE(parser.Parse()) << c.call;
        // The program is a block whose first statement is the call. The test takes that node out
        // and executes it directly, so it sees the result of the call itself and not what the
        // block makes of it.
        kelBlockNode* block = dynamic_cast<kelBlockNode*>(parser.GetProgramNode());
        ASSERT_NE(block, nullptr);
        ASSERT_FALSE(block->GetNodeList().empty());
        kelFunctionCallNode* call = AsFunctionCallNode(block->GetNodeList().front().GetPtr());
        ASSERT_NE(call, nullptr) << c.call;
        // The result held a text before, which the call must not leave behind.
        V result(std::string("before"));
        const int depth = m_Env.GetCallStackSize();
        m_Env.PushCallStackItem("__main()", false);
        bool ok = false;
        try {
            // If the call throws, `ok` keeps its false, and the handlers below only let the checks
            // go on.
            ok = call->Execute(EXECUTE_VALUE, result, m_Env);
        } catch (const kelRuntimeException&) {
        } catch (const kelNotImplementedException&) {
        }
        while (m_Env.GetCallStackSize() > depth)
            m_Env.PopCallStackItem();
        EXPECT_EQ(ok, c.ok) << c.call;
        // Holds for failed calls too: the old text must be gone even when the wrapper gave no
        // result.
        EXPECT_EQ(result.GetType(), c.type) << c.call;
        EXPECT_FALSE(result.IsReference()) << c.call;
    }
}

TEST_F(kelNativeFunctionScriptTest, DuplicateRegistrationKeepsTheFirst)
{
    // The refused wrapper would return the call counter, which SetUp put to 0, so the 7 shows that
    // the first function is still in place.
    EXPECT_FALSE(m_Env.AddNativeFunction(new NativeFcnWrapper0<int>(Calls, "int seven();")));
    EXPECT_EQ(Run("seven();").value.GetInt(), 7);
}

} // namespace
