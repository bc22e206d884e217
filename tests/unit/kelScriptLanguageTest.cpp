// Whole-language tests: functions, classes, templates and storage operators run
// through the facade as scripts, with their values and their run-time errors.
#include <gtest/gtest.h>

#include <sstream>

#include "kelTestSupport.h"

#include "kelScriptInterpreter.h"

namespace {

const std::vector<kelToken> kNoTokens;

// What a table row is judged by: value is what GetInt makes of the result, and out is the text
// written to cout. Text sent to cerr is dropped.
struct Outcome
{
    bool ok;
    long value;
    std::string out;
};

// Runs the body as the block of a whole script on a facade of its own, so that rows cannot meet
// each other's facade state. The output is read while result still exists: the destructor line of
// an object held by the result is seen only because the run itself has ended that object, see
// HeldByTheRunsResult.
Outcome RunBody(const std::string& body)
{
    kelScriptInterpreter interpreter;
    kelInterpreterValue result;
    Outcome outcome;
    CoutCapture out;
    std::ostringstream err;
    // The stream cerr outlives err, so its old buffer is put back before err is destroyed;
    // otherwise later writes to cerr would go through a dangling pointer.
    std::streambuf* oldErr = std::cerr.rdbuf(err.rdbuf());
    outcome.ok = interpreter.Run("{ " + body + " }", result, nullptr, nullptr, kNoTokens);
    std::cerr.rdbuf(oldErr);
    outcome.value = result.GetInt();
    outcome.out = out.Text();
    return outcome;
}

// One row of the value table. The name becomes part of the test's name, so it has to be unique in
// the table and made of letters, digits or underscores, as googletest demands.
struct ValueCase
{
    const char* name;
    const char* script;
    // Many rows pack several results into the digits of one number, so that a wrong digit tells
    // which part failed: Overloads gives f(1) * 100 + f(1.5) * 10 + f("x") = 100 + 20 + 3 = 123.
    long value;
};

// Empty because TestWithParam brings the parameter; the class gives the suite the name that TEST_P
// and INSTANTIATE_TEST_SUITE_P refer to.
class kelScriptLanguageValueTest : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(kelScriptLanguageValueTest, ComputesItsValue)
{
    const ValueCase& c = GetParam();
    const Outcome outcome = RunBody(c.script);
    // Checked apart from the value, because a failed run also yields some number, and comparing
    // that alone could hide the error that stopped the script.
    EXPECT_TRUE(outcome.ok) << c.script << "\n" << outcome.out;
    EXPECT_EQ(outcome.value, c.value) << c.script;
}

// Assigning an array shares its elements. In ReferenceParameterOfASharedArray c keeps the old
// elements of a alive while f gives a those of b, so x stays valid and c[0] becomes 5; without c
// such a call fails with 5028, see ReferenceParameterReplacedByCallee. In ElementSteps the loop
// leaves h at 3, 2, 2 and the next two steps make it 4, 1, 2; the sum, taken from left to right,
// is 400 + 10 + 2 + 2000 + 20000 = 22412. In DestructorOnReturn the destructor runs before log is
// read, so the value is 5 + 1 = 6.
const ValueCase kValueCases[] = {
    {"Overloads", "int f(int a) { return 1; } int f(double d) { return 2; } int f(string s) { return 3; } "
                  "f(1) * 100 + f(1.5) * 10 + f(\"x\");", 123},
    {"Recursion", "int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } fib(15);", 610},
    {"ReferenceParameter", "void inc(int& a) { a++; } int x = 4; inc(x); inc(x); x;", 6},
    {"PointerParameterWritesCaller", "void set(int* p) { *p = 9; } int x = 1; set(&x); x;", 9},
    {"AddressOfElement", "int a[3]; a[1] = 2; int* p = &a[1]; *p = 8; a[1];", 8},
    {"AddressThenDereference", "int x = 3; *&x = 4; *&x + x;", 8},
    {"CallerVariablesVisible", "int g = 5; int f() { return g * 2; } f();", 10},
    {"FunctionValue", "int twice(int a) { return a * 2; } typedef int (*Fn)(int); Fn h = twice; h(21);", 42},
    {"ReturnValueUnconverted", "int f() { return \"7\"; } string s = f(); s == 7;", 1},
    {"MemberAccess", "class P { public: int x; int y; }; P p; p.x = 3; p.y = 4; p.x * p.y;", 12},
    {"MethodSeesMembers", "class P { public: int x; int get() { return x + 1; } }; P p; p.x = 4; p.get();", 5},
    {"ConstructorArguments", "class P { public: int x; P(int v) { x = v; } }; P p(6); p.x;", 6},
    {"ConstructorInitList", "class B { public: int b; B(int v) { b = v; } }; "
                            "class D : public B { public: D(int v) : B(v + 1) { } }; D d(4); d.b;", 5},
    {"VirtualDispatch", "class A { public: virtual int f() { return 1; } int g() { return f(); } }; "
                        "class B : public A { public: virtual int f() { return 2; } }; B b; b.g();", 2},
    {"StaticDispatch", "class A { public: int f() { return 1; } int g() { return f(); } }; "
                       "class B : public A { public: int f() { return 2; } }; B b; b.g();", 1},
    {"ArgumentsInCallerScope", "class C { public: int x; void set(int v) { x = v; } }; C c; c.x = 1; int x = 7; "
                               "c.set(x); c.x;", 7},
    {"NewWithConstructor", "class P { public: int x; P(int v) { x = v; } }; P* p = new P(8); int r = p->x; delete p; r;", 8},
    {"NewInt", "int* p = new int(5); int r = *p; delete p; r;", 5},
    {"ConstObject", "class A { public: int v; A() { v = 3; } }; const A a; a.v;", 3},
    {"Template", "template <class T> class Box { public: T v; }; Box<int> b; b.v = 2.7; b.v;", 2},
    {"DestructorsReverseOrder", "int log = 0; class A { public: int id; ~A() { log = log * 10 + id; } }; "
                                "{ A a; a.id = 1; A b; b.id = 2; } log;", 21},
    {"DestructorsOfEveryBase", "int log = 0; class A { public: ~A() { log = log * 10 + 1; } }; "
                               "class B : public A { public: ~B() { log = log * 10 + 2; } }; "
                               "class C : public B { public: ~C() { log = log * 10 + 3; } }; { C c; } log;", 321},
    {"DestructorOnReturn", "int log = 0; class A { public: ~A() { log = 1; } }; int f() { A a; return 5; } f() + log;", 6},
    {"ArgumentRunsOnce", "int n = 0; class M { public: int m() { return 1; } }; M mk() { n++; M r; return r; } "
                         "int f(int a) { return a; } f(mk().m()); n;", 1},
    {"TypeofAndExists", "int x; (typeof x == \"int\") + __exists x * 10 + __exists nothere * 100;", 11},
    {"PointerToObjectMember", "class P { public: int x; }; P p; P* q = &p; q->x = 6; p.x;", 6},
    {"ReferenceToReferenceKeepsTheValue", "int a = 6; int& y = a; int& z = y; 5;", 5},
    {"ReferenceToReferenceInABlock", "int a = 6; { int& y = a; int& z = y; 5; } a;", 6},
    {"ReferenceToReferenceParameterReturned", "int f(int& x) { int& y = x; return y; } int a = 6; f(a);", 6},
    {"ReferenceToReferenceParameterWritten",
     "int f(int& x) { int& y = x; y = 9; return 0; } int a = 6; f(a); a;", 9},
    {"ObjectReferenceToReference", "class A { public: int v; }; A o; A& r1 = o; A& r2 = r1; 7; o.v = 1; o.v;", 1},
    {"ReferencesOutliveOtherTargets",
     "int a = 1; int& r = a; int* p = new int; int& q = *p; delete p; { int t; int& u = t; } r = 4; a;", 4},
    {"ReferenceArgumentBeforeACall",
     "int a = 2; int g() { return 3; } void f(int& x, int y) { x = x * y; } f(a, g()); a;", 6},
    {"DestructorReplacesTheDeletedPointer",
     "class A { public: ~A() { arr = other; } }; A* arr[1]; A* other[1]; arr[0] = new A; delete arr[0]; 7;", 7},
    {"ReferenceParameterOfASharedArray",
     "int a[1]; int b[1]; int c[1]; c = a; void f(int& x) { a = b; x = 5; } f(a[0]); c[0];", 5},
    {"ElementWritesReachPointersAndReferences",
     "int a[3]; int* p = &a[1]; int& r = a[2]; a[1] = 5; a[2] = 6; a[2]++; *p * 10 + r;", 57},
    {"ElementSteps", "int h[3]; int i; for (i = 0; i < 7; i++) h[i % 3]++; ++h[0]; h[1]--; "
                     "h[0] * 100 + h[1] * 10 + h[2] + (h[2]++) * 1000 + (--h[2]) * 10000;", 22412},
    {"ElementsKeepTheirTypeOrTakeTheAssignedOne",
     "double d[2]; d[0] = 3; d[0] = d[0] / 2; const int k = 4; int a[2]; a[0] = k; a[1] = \"12\"; "
     "string_length(typeof(a[0])) * 1000 + d[0] * 100 + a[1];", 9162},
    {"ArrayAssignmentSharesTheElements", "int a[2]; int b[2]; b = a; a[1] = 4; b[1]++; a[1];", 5},
    {"SizeofFollowsTheElementTypes", "double d[2]; int a[2]; a[0] = 1.5; string s[1]; "
                                     "sizeof(d) * 10000 + sizeof(a) * 100 + sizeof(s);", 201220},
    {"StringAndPointerElements", "string s[2]; s[0] = \"ab\"; s[1] = s[0] + 1; int x = 3; int* p[2]; p[1] = &x; "
                                 "*p[1] = 8; (s[1] == \"ab1\") * 100 + x + (p[0] == 0) * 10;", 118},
    {"ElementsOfALocalArrayPerCall", "int f(int k) { int a[3]; a[k]++; a[k] = a[k] + k; return a[k] + a[0]; } "
                                     "f(1) * 100 + f(2) * 10 + f(0);", 232},
    // Calls reuse the storage of finished calls' arguments and frames: nothing of a
    // finished call may reach the next one.
    {"ArgumentsAfterReferenceArguments",
     "int x = 1; void r(int& a) { a = a + 1; } void v(int b) { b = 50; } string t(string s) { return s; } "
     "r(x); v(7); t(\"s\"); v(x); r(x); v(9); x;", 3},
    {"PointerToAParameterDiesWithItsFrame",
     "int* p; void keep(int c) { p = &c; } void other(int d) { d = 7; } keep(3); int gone = p == 0; other(4); "
     "gone * 10 + (p == 0);", 11},
    // A call site keeps what it found in the tables only while they are unchanged.
    {"FunctionValueFollowedAtEveryCall",
     "int inc(int v) { return v + 1; } int dec(int v) { return v - 1; } typedef int (*Fn)(int); Fn h = inc; "
     "int s = 0; int i; for (i = 0; i < 4; i++) { s = s * 10 + h(5); if (i % 2 == 0) h = dec; else h = inc; } s;",
     6464},
    {"FunctionDefinedAfterAVariableOfItsName",
     "typedef int (*Fn)(int); int twice(int a) { return a * 2; } Fn handler = twice; "
     "int apply(int v) { return handler(v); } int r = apply(5); int handler(int a) { return a + 100; } "
     "r * 1000 + apply(5);", 10105},
};

// The lambda makes the row's name the end of the test name, as in
// Scripts/kelScriptLanguageValueTest.ComputesItsValue/Overloads, so that a single row can be
// picked with a filter.
INSTANTIATE_TEST_SUITE_P(Scripts, kelScriptLanguageValueTest, ::testing::ValuesIn(kValueCases),
                         [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// Destruction of objects that values share: a local object's destructors run when its
// last share goes (at the latest when the run ends), exactly once, and never while a
// live value still holds the object.
struct OutputCase
{
    const char* name;
    const char* script;
    // The whole expected text of cout. The script itself prints the word after, which splits the
    // output in time: a ~ line before it belongs to a block, call or statement that had ended, one
    // behind it to the end of the run.
    const char* out;
};

class kelScriptLanguageDestructionTest : public ::testing::TestWithParam<OutputCase>
{
};

TEST_P(kelScriptLanguageDestructionTest, RunsEachDestructorOnceWhenTheObjectEnds)
{
    const OutputCase& c = GetParam();
    // The destructor prints ~ and v as one line, so a script that gives its objects different
    // numbers shows which one ended and when. The class is part of each script because each row
    // runs on a new facade.
    const std::string prelude = "class A { public: int v; ~A() { __print(\"~\"); __println(v); } }; ";
    const Outcome outcome = RunBody(prelude + c.script);
    EXPECT_TRUE(outcome.ok) << c.script << "\n" << outcome.out;
    // Comparing the whole output catches a missing, doubled or misplaced destructor line as well
    // as a wrong number.
    EXPECT_EQ(outcome.out, c.out) << c.script;
}

// In KeptByArrayElements each pass ends its local a while arr[i] still holds the object, so
// nothing is printed until the run ends and the elements go in the order 0, 1, 2. Locals of one
// block end last first, so UnsharedLocalsAtBlockEnd prints 2, then 1. In LastSharerReassigned g is
// the last holder of object 10, which f left behind; g = h takes that share away, so ~10 stands
// between mid and after, while object 11, held by both g and h, is printed once at the end.
const OutputCase kDestructionCases[] = {
    {"UnsharedLocalsAtBlockEnd", "{ A a; a.v = 1; A b; b.v = 2; } __println(\"after\");", "~2\n~1\nafter\n"},
    {"SharedWithAnOuterVariable", "A outer; { A inner; inner.v = 3; outer = inner; } __println(\"after\");",
     "after\n~3\n"},
    {"FunctionLocalKeptByAGlobal", "A g; void f() { A a; a.v = 4; g = a; } f(); __println(\"after\");",
     "after\n~4\n"},
    {"ReturnedFromAFunction", "A make() { A a; a.v = 5; return a; } A g = make(); __println(\"after\");",
     "after\n~5\n"},
    {"TwoVariablesOfOneBlock", "A x; x.v = 1; A y; y.v = 6; x = y; __println(\"after\");", "after\n~6\n"},
    {"KeptByAMember", "class B { public: A m; }; B b; { A a; a.v = 7; b.m = a; } __println(\"after\");",
     "after\n~7\n"},
    {"KeptByArrayElements", "A arr[3]; int i; for (i = 0; i < 3; i++) { A a; a.v = i; arr[i] = a; } "
                            "__println(\"after\");",
     "after\n~0\n~1\n~2\n"},
    {"PassedByValue", "int f(A x) { return x.v; } { A a; a.v = 8; f(a); } __println(\"after\");", "~8\nafter\n"},
    {"PassedByValueAndKept", "A g; void keep(A x) { g = x; } { A a; a.v = 9; keep(a); } __println(\"after\");",
     "after\n~9\n"},
    {"LastSharerReassigned", "A g; void f() { A a; a.v = 10; g = a; } f(); __println(\"mid\"); A h; h.v = 11; "
                             "g = h; __println(\"after\");",
     "mid\n~10\nafter\n~11\n"},
    {"TemporaryEndsWithItsStatement", "A make() { A a; a.v = 12; return a; } make().v; __println(\"after\");",
     "~12\nafter\n"},
    {"HeldByTheRunsResult", "A make() { A a; a.v = 13; return a; } make();", "~13\n"},
    {"DeletedThroughAPointer", "A* p = new A; { A a; a.v = 14; *p = a; } __println(\"mid\"); delete p; "
                               "__println(\"after\");",
     "mid\n~14\nafter\n"},
    {"HeldByAnUndeletedValue", "A* p = new A; { A a; a.v = 15; *p = a; } __println(\"after\");", "after\n~15\n"},
    {"KeptAcrossABreak", "A g; while (1) { A a; a.v = 16; g = a; break; } __println(\"after\");", "after\n~16\n"},
    {"DestructorEndsAnotherSharedObject", "class B { public: A m; ~B() { __println(\"~B\"); } }; "
                                          "{ B b; { A a; a.v = 17; b.m = a; } __println(\"mid\"); } "
                                          "__println(\"after\");",
     "mid\n~B\n~17\nafter\n"},
    {"TwoDeletedValuesSharingOneObject", "A* p = new A; A* q = new A; p->v = 18; *q = *p; delete p; "
                                         "__println(\"mid\"); delete q;",
     "mid\n~18\n"},
    {"DestructorDeletesTheLastSharerAtTheEnd", "class C { public: C* self; ~C() { __println(\"~C\"); delete self; } }; "
                                               "C* p = new C; { C c; *p = c; p->self = p; }",
     "~C\n"},
};

INSTANTIATE_TEST_SUITE_P(Scripts, kelScriptLanguageDestructionTest, ::testing::ValuesIn(kDestructionCases),
                         [](const ::testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

// Stands outside the table because the rows there have to succeed. The variable g still holds the
// object made in f when 1 / 0 fails; the run then ends without calling its destructor, so ~A may
// appear nowhere in the output, which holds the error report too.
TEST(kelScriptLanguageDestructionTest, NoDestructorRunsAfterARunTimeError)
{
    const Outcome outcome = RunBody("class A { public: int v; ~A() { __println(\"~A\"); } }; A g; "
                                    "void f() { A a; g = a; } f(); 1 / 0;");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.out.find("~A"), std::string::npos) << outcome.out;
}

struct ErrorCase
{
    const char* name;
    const char* script;
    // The number expected as ErrorNo in the report on cout. The facade's own error code would not
    // tell the rows apart, since the interpreter tests show it to be 10000 after a run-time error.
    int code;
};

class kelScriptLanguageErrorTest : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(kelScriptLanguageErrorTest, FailsWithItsCode)
{
    const ErrorCase& c = GetParam();
    const Outcome outcome = RunBody(c.script);
    EXPECT_FALSE(outcome.ok) << c.script;
    // The line feed behind the number is part of the pattern, so that an expected 500 would not
    // match a reported 5001.
    EXPECT_NE(outcome.out.find("  ErrorNo  = " + std::to_string(c.code) + "\n"), std::string::npos)
        << c.script << "\n" << outcome.out;
}

// Code 5017 is met for a pointer that is null or whose target is gone, 5018 for deleting a
// variable's address or the same value twice, 5028 for a reference whose value was deleted or
// replaced. In ArgumentFreedByALaterArgument a[0] is taken first, then g() assigns b to a, nothing
// holds the old element any more, and the call fails although x is passed by value. The rows after
// it hide g() in an operator, a sign, a method call and a constructor call. FunctionDefinedTwice
// fails in the second pass, because the first f is still known.
const ErrorCase kErrorCases[] = {
    {"UndeclaredVariable", "y + 1;", 5001},
    {"WrongArgumentCount", "int f(int a) { return a; } f(1, 2);", 5002},
    {"ReferenceNeedsLValue", "void f(int& a) { } f(3);", 5004},
    {"ReferenceOfOtherType", "void f(int& a) { } double d = 1; f(d);", 5004},
    {"DivisionByZero", "1 / 0;", 5005},
    {"NoSuchFunction", "g();", 5006},
    {"NoMatchingOverload", "int f(int a) { return 1; } int f(double a) { return 2; } f(\"s\");", 5006},
    {"BreakInFunction", "void f() { break; } f();", 5008},
    {"UnknownClassMember", "int x; x.y = 1;", 5010},
    {"IndexOutOfRange", "int a[2]; a[2] = 1;", 5013},
    {"NegativeIndex", "int a[2]; a[-1];", 5013},
    {"FunctionDefinedTwice", "int i; for (i = 0; i < 2; i++) { int f() { return 1; } }", 5014},
    {"NullDereference", "int* p = 0; *p = 1;", 5017},
    {"DanglingPointer", "int* p; { int x = 1; p = &x; } *p = 5;", 5017},
    {"DeleteOfAddress", "int x; int* p = &x; delete p;", 5018},
    {"DoubleDelete", "int* p = new int; int* q = p; delete p; delete q;", 5018},
    {"CannotCast", "class A { }; A a; a = 1;", 5019},
    {"ThisOutsideObject", "this;", 5021},
    {"AssignToConstant", "1 = 2;", 5022},
    {"VoidReturnsValue", "void f() { return 1; } f();", 5026},
    {"EndlessRecursion", "int f(int n) { return f(n + 1); } f(0);", 5027},
    {"ReferenceToDeletedValue", "int* p = new int; int& r = *p; delete p; r = 1;", 5028},
    {"ReferenceToDeletedMember", "class A { public: int v; }; A* p = new A; int& r = p->v; delete p; r = 1;", 5028},
    {"ReferenceToDeletedBaseMember",
     "class B { public: int x; }; class D : public B { }; D* p = new D; int& r = p->x; delete p; r;", 5028},
    {"ReferenceToReplacedElement", "int a[1]; int b[1]; int& r = a[0]; a = b; r;", 5028},
    {"ReferenceToReplacedMember", "class A { public: int v; }; A a; A b; int& r = a.v; a = b; r = 5;", 5028},
    {"ReferenceToMemberOfAReplacedMember",
     "class A { public: int v; }; class B { public: A m; }; B o; B n; int& r = o.m.v; o = n; r;", 5028},
    {"DanglingReferencePassedOn", "int* p = new int; int& r = *p; delete p; int f(int x) { return x; } f(r);", 5028},
    {"ReferenceParameterDeletedByCallee", "int* p = new int; void f(int& x) { delete p; x = 1; } f(*p);", 5028},
    {"ReferenceParameterReplacedByCallee", "int a[1]; int b[1]; void f(int& x) { a = b; x = 1; } f(a[0]);", 5028},
    {"ArgumentFreedByALaterArgument",
     "int a[1]; int b[1]; int g() { a = b; return 1; } int f(int x, int y) { return x; } f(a[0], g());", 5028},
    {"ArgumentFreedByACallInsideALaterOperator",
     "int a[1]; int b[1]; int g() { a = b; return 1; } int f(int x, int y) { return x; } f(a[0], 2 * (1 + g()));",
     5028},
    {"ArgumentFreedByACallUnderALaterSign",
     "int a[1]; int b[1]; int g() { a = b; return 1; } int f(int x, int y) { return x; } f(a[0], -g() < 3);", 5028},
    {"MethodArgumentFreedByALaterArgument",
     "class A { public: int get(int& x, int y) { return x; } }; int a[1]; int b[1]; "
     "int g() { a = b; return 1; } A o; o.get(a[0], g());", 5028},
    {"ConstructorArgumentFreedByALaterArgument",
     "class A { public: int v; A(int& x, int y) { v = x; } }; int a[1]; int b[1]; "
     "int g() { a = b; return 1; } A* p = new A(a[0], g());", 5028},
    {"ArrayReplacedByItsIndex", "int a[1]; int b[1]; int g() { a = b; return 0; } a[g()] = 5;", 5028},
    {"ReferenceToArrayReplacedByItsIndex", "int a[1]; int b[1]; int g() { a = b; return 0; } int& r = a[g()];",
     5028},
    {"ArrayReplacedByTheIndexOfAStep", "int a[1]; int b[1]; int g() { a = b; return 0; } a[g()]++;", 5028},
    {"StepOfAnElementOutsideTheArray", "int a[2]; a[2]++;", 5013},
    {"ElementOfAnotherClass", "class A { }; class B { }; A as[2]; B b; as[1] = b;", 5019},
    {"StepOfAnElementOfATemporaryArray", "int h() { int z[2]; return z; } h()[1]++;", 5022},
};

INSTANTIATE_TEST_SUITE_P(Scripts, kelScriptLanguageErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// Each nested block of a body adds native frames to every call, so a recursion
// whose body nests 80 blocks would overflow the native stack long before the
// nesting count is reached; the stack budget ends it with the same error.
TEST(kelScriptLanguageDepthTest, RecursionThroughDeeplyNestedBlocksEndsInCallDepthError)
{
    // The braces wrap the recursive call in 80 blocks, and f has no end condition, so nothing but
    // a depth limit can stop it.
    const std::string body =
        "int f(int n) { " + std::string(80, '{') + " return f(n + 1); " + std::string(80, '}') + " } f(0);";
    const Outcome outcome = RunBody(body);
    EXPECT_FALSE(outcome.ok);
    // The message names f, the function whose call was refused. Just the first 300 characters are
    // shown on failure, as the report of so deep a recursion can be very long.
    EXPECT_NE(outcome.out.find("  ErrorNo  = 5027\n  ErrorMsg = call depth exceeded in function f\n"),
              std::string::npos)
        << outcome.out.substr(0, 300);
}

// An object deleted in the deepest call that the nesting count allows still calls
// its (empty) destructor, which is one call too many. Where the native stack budget
// ends the recursion before (sanitizer builds), the recursion's own call fails.
TEST(kelScriptLanguageDepthTest, DeletingAnObjectInTheDeepestCallEndsInCallDepthError)
{
    // The argument d starts at 1 and grows by one per call, so it equals the depth: call 1000
    // deletes g, and the destructor would be call 1001. If the delete did not fail, f(1001) would,
    // and the report would name f.
    const Outcome outcome = RunBody("class N { public: int v; }; N* g = new N; "
                                    "void f(int d) { if (d == 1000) delete g; f(d + 1); } f(1);");
    EXPECT_FALSE(outcome.ok);
    // The report lists calls with their arguments, so a line for f with d = 1000 shows that the
    // deepest call was reached. Without it the recursion ended earlier, nothing was deleted, and
    // the failure itself is all that can be checked.
    const bool endedByBudget = outcome.out.find("?f(): d{int}=1000\n") == std::string::npos;
    if (!endedByBudget) {
        // Class N declares no destructor, yet the delete counts as a call of N#~N, and that call
        // has to be the one refused.
        EXPECT_NE(outcome.out.find("  ErrorNo  = 5027\n  ErrorMsg = call depth exceeded in function N#~N\n"),
                  std::string::npos)
            << outcome.out.substr(0, 300);
    }
}

} // namespace
