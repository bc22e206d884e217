// Unit tests of value conversion and assignment: the conversion table from every
// source kind to every target kind, pointer sources, assignment with conversion
// (CastAndAssign), reference binding (SetRef) and copying through references.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "kelCallStackItem.h"
#include "kelInterpreterValue.h"

namespace {

// The constructor arguments run in this order in the tests: kind, pointer level, reference flag,
// class name, const flag. T(TYPE_INT, 1) prints as "int*", T(TYPE_INT, 0, true) as "int&" and
// T(TYPE_INT, 0, false, "", true) as "const int".
typedef kelInterpreterType T;
typedef kelInterpreterValue V;
typedef std::function<V()> Maker;

// Gives the raw item behind an object or array so that tests can compare identity: two values
// share data when their pointers are equal. The value's handle keeps ownership, and a value
// without a handle gives null.
kelCallStackItem* ItemOf(const V& value)
{
    kelHandle<kelCallStackItem>* handle = value.GetObjectCallStackItem();
    return handle ? handle->GetPtr() : nullptr;
}

// The script's 32-bit int reading of an address.
long Low32(const void* address)
{
    // The unsigned cast drops the bits above 32 and the signed cast then reads bit 31 as the sign,
    // so an address ending in 80000000 hex reads as -2147483648. A null address reads as 0.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(reinterpret_cast<uintptr_t>(address)));
}

std::string Hex(const void* address)
{
    char text[32];
    // The cast to unsigned keeps the low 32 bits, the same part that Low32 reads. At most "0x",
    // eight digits and the terminator are written, 11 bytes of the 32, and null gives "0x0".
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(address)));
    return text;
}

// Prints a double in as few digits as read back to the same number, so that expected cells can be
// written as a person would write them.
std::string Shortest(double number)
{
    // NaN is unequal to itself, so neither the whole-number test nor the round-trip test below
    // could recognise it.
    if (std::isnan(number))
        return "nan";
    char text[64];
    // Whole numbers take this path because "%.1g" would print 300 as "3e+02", which already reads
    // back as 300 and would end the loop. Infinity equals its own floor but fails the size limit,
    // so it goes to the loop and prints as "inf".
    if (number == std::floor(number) && std::fabs(number) < 1e15) {
        std::snprintf(text, sizeof text, "%.0f", number);
        return text;
    }
    // For 3.7, one digit gives "4", which reads back differently, and two digits give "3.7", which
    // matches and stops the loop. Seventeen digits are enough for an IEEE double to round-trip, so
    // the last pass matches at the latest.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, number);
        if (std::strtod(text, nullptr) == number)
            break;
    }
    return text;
}

// A value as "type reading", read with the accessor of its own kind.
std::string Describe(const V& value)
{
    const std::string type = value.GetTypeString();
    // References are tested before pointers and kinds, so the text tells a binding apart from the
    // value it leads to. A copy of a reference refers to the same target, so the alias's address
    // answers for the value itself.
    if (value.IsReference()) {
        V alias(value);
        return type + (alias.GetAddress() ? " bound" : " unbound");
    }
    // Without this step an int* would reach the switch by its kind and be described as a number. A
    // negative pointer level does reach the switch.
    if (value.IsPointer())
        return type + (value.GetDereference() ? " pointer" : " null");
    switch (value.GetType()) {
    case TYPE_BOOL:
        return type + (value.GetBool() ? " true" : " false");
    case TYPE_CHAR:
        // The cast to int prints the code and not the character, so 'A' becomes "char 65" and a
        // NUL stays visible as "char 0".
        return type + " " + std::to_string(static_cast<int>(value.GetChar()));
    case TYPE_INT:
        return type + " " + std::to_string(value.GetInt());
    case TYPE_DOUBLE:
        return type + " " + Shortest(value.GetDouble());
    case TYPE_STRING:
        return type + " \"" + value.GetString() + "\"";
    default:
        // Objects, arrays, functions and void are described by type alone. Tests that care which
        // item an object or array holds compare ItemOf as well.
        return type;
    }
}

// Runs one conversion and describes the outcome; "throws <message>" for a cast error.
std::string Convert(const V& source, const T& target)
{
    // Only kelCastError becomes text. Another exception type would pass through and fail the
    // running test, so it cannot be mistaken for an expected cell.
    try {
        return Describe(source.ConvertTo(target));
    } catch (const kelCastError& error) {
        return "throws " + error.GetMessage();
    }
}

// One source kind and its outcomes. The cells match the targets by position, so a new target needs
// a new cell at the same place in each row.
struct GridRow
{
    const char* what;
    Maker make;
    std::vector<std::string> cells;
};

// Compared character for character with what Convert returns, "throws " prefix included, so any
// change to the wording thrown by the conversion must be repeated here.
const char* const kObjects = "throws can not convert objects into other objects";
const char* const kArrays = "throws can not convert arrrays into objects";

TEST(kelValueConversionTest, TableOfEverySourceKindToEveryTargetKind)
{
    // The object target is of class "B" while the object row's source is of class "A", so that
    // cell covers the clash of classes. A copy within one class is checked in the next test.
    const std::vector<T> targets = {
        T(TYPE_BOOL),     T(TYPE_CHAR),  T(TYPE_INT),     T(TYPE_DOUBLE),
        T(TYPE_STRING),   T(TYPE_OBJECT, 0, false, "B"),  T(TYPE_VOID),
        T(TYPE_FUNCTION), T(TYPE_ARRAY), T(TYPE_UNKNOWN), T(TYPE_TEMPLATE, 0, false, "T")};
    const std::string v = "void";
    // Two markers are resolved in the loop: "copy" means the source's own description, and "%x"
    // stands for the address of its item. Among the number cells, -3.99 loses its fraction and
    // gives -3, and 300 as a char keeps its low byte, 300 - 256 = 44. A void source gives an int
    // even where a char or a double was asked for.
    const std::vector<GridRow> rows = {
        {"string", [] { return V("3.7"); },
         {"bool false", "char 3", "int 3", "double 3.7", "copy", v, v, v, v, v, v}},
        {"double", [] { return V(-3.99); },
         {"bool true", "char -3", "int -3", "copy", "string \"-3.990000\"", v, v, v, v, v, v}},
        {"int", [] { return V(300); },
         {"bool true", "char 44", "copy", "double 300", "string \"300\"", v, v, v, v, v, v}},
        {"char", [] { return V('A'); },
         {"bool true", "copy", "int 65", "double 65", "string \"A\"", v, v, v, v, v, v}},
        {"bool", [] { return V(true); },
         {"copy", "char 1", "int 1", "double 1", "string \"true\"", v, v, v, v, v, v}},
        {"void", [] { return V(); },
         {v, "int 0", "int 0", "int 0", "string \"void\"", v, "copy", v, v, v, v}},
        {"object", [] { return V(T(TYPE_OBJECT, 0, false, "A")); },
         {v, "char -1", "int -1", "double -1", "string \"object %x\"", kObjects, v, v, v, v, v}},
        {"array", [] { return V(T(TYPE_ARRAY)); },
         {v, "char -1", "int -1", "double -1", "string \"Array %x\"", kArrays, v, v, "copy", v, v}},
        {"function", [] { return V(T(TYPE_FUNCTION)); },
         {v, "char -1", "int -1", "double -1", "string \"function\"", v, v, "copy", v, v, v}},
        {"unknown", [] { return V(T(TYPE_UNKNOWN)); },
         {v, v, v, v, v, v, v, v, v, "copy", v}},
        {"template", [] { return V(T(TYPE_TEMPLATE, 0, false, "T")); },
         {v, v, v, v, v, v, v, v, v, v, "copy"}},
    };
    for (const GridRow& row : rows) {
        // A fatal check, because the inner loop indexes the cells by target and a short row would
        // be read past its end.
        ASSERT_EQ(row.cells.size(), targets.size()) << row.what;
        // Built once per row: the address put in for "%x" must belong to the very value that is
        // converted.
        const V source = row.make();
        for (size_t i = 0; i < targets.size(); ++i) {
            SCOPED_TRACE(std::string(row.what) + " -> " + targets[i].GetTypeString());
            std::string expected = row.cells[i];
            if (expected == "copy")
                expected = Describe(source);
            // Addresses are known only at run time, so "object %x" becomes, for instance, "object
            // 0x1a2b" just before the comparison.
            const size_t mark = expected.find("%x");
            if (mark != std::string::npos)
                expected.replace(mark, 2, Hex(ItemOf(source)));
            EXPECT_EQ(Convert(source, targets[i]), expected);
        }
    }
}

TEST(kelValueConversionTest, SameTypeGivesACopyThatKeepsTheSourcesType)
{
    // Const plays no part in deciding that two types are the same. A const int converted to plain
    // int stays const, and below a plain string converted to const string stays plain, since the
    // copy takes its type from the source.
    V constInt(T(TYPE_INT, 0, false, "", true));
    V copy = constInt.ConvertTo(T(TYPE_INT));
    EXPECT_TRUE(copy.IsConst());
    EXPECT_EQ(Describe(copy), "const int 0");

    V text("abc");
    V textCopy = text.ConvertTo(T(TYPE_STRING, 0, false, "", true));
    EXPECT_EQ(Describe(textCopy), "string \"abc\"");
    // Text is duplicated into storage of its own, while the object copy below shares the source's
    // item.
    EXPECT_NE(textCopy.GetRepAddr(), text.GetRepAddr());

    V object(T(TYPE_OBJECT, 0, false, "A"));
    V objectCopy = object.ConvertTo(T(TYPE_OBJECT, 0, false, "A"));
    EXPECT_EQ(objectCopy.GetTypeString(), "A");
    EXPECT_EQ(ItemOf(objectCopy), ItemOf(object));

    // The braces matter: V array(T(TYPE_ARRAY)) would declare a function with a parameter named
    // TYPE_ARRAY, not a value.
    V array{T(TYPE_ARRAY)};
    EXPECT_EQ(ItemOf(array.ConvertTo(T(TYPE_ARRAY, 0, false, "ignored"))), ItemOf(array));

    kelHandle<kelFunctionDeclarationNode> declaration;
    V function(declaration);
    V functionCopy = function.ConvertTo(T(TYPE_FUNCTION));
    EXPECT_TRUE(functionCopy.GetFunction() == declaration);
}

struct ValueCase
{
    const char* what;
    V source;
    T target;
    const char* expected;
};

TEST(kelValueConversionTest, NumberAndTextCells)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Text is true only when it is exactly "true". Text beyond the int range stops at the limits,
    // whereas a double wraps: 4294967297.0 is 2^32 + 1 and its low 32 bits give 1. Narrowing to
    // char keeps the low byte, so 300.7 drops to 300 and then 44, and -129 becomes -129 + 256 =
    // 127. A const target makes a converted result const. At level -1 an int has no cell for its
    // own kind and gives void, yet still converts to double.
    const std::vector<ValueCase> cases = {
        {"text true", V("true"), T(TYPE_BOOL), "bool true"},
        {"text True", V("True"), T(TYPE_BOOL), "bool false"},
        {"text 1", V("1"), T(TYPE_BOOL), "bool false"},
        {"text with digits first", V("12abc"), T(TYPE_INT), "int 12"},
        {"text without digits", V("abc"), T(TYPE_INT), "int 0"},
        {"text without digits", V("abc"), T(TYPE_DOUBLE), "double 0"},
        {"leading blanks", V("  42"), T(TYPE_INT), "int 42"},
        {"text 3.7", V("3.7"), T(TYPE_DOUBLE), "double 3.7"},
        {"exponent", V("2.5e1"), T(TYPE_DOUBLE), "double 25"},
        {"text 65", V("65"), T(TYPE_CHAR), "char 65"},
        {"text 300", V("300"), T(TYPE_CHAR), "char 44"},
        {"int saturates high", V("99999999999"), T(TYPE_INT), "int 2147483647"},
        {"int saturates low", V("-99999999999"), T(TYPE_INT), "int -2147483648"},
        {"double 3.99", V(3.99), T(TYPE_INT), "int 3"},
        {"double -3.99", V(-3.99), T(TYPE_INT), "int -3"},
        {"double 0.5", V(0.5), T(TYPE_INT), "int 0"},
        {"double 0.5", V(0.5), T(TYPE_BOOL), "bool true"},
        {"double 0.0", V(0.0), T(TYPE_BOOL), "bool false"},
        {"double -0.0", V(-0.0), T(TYPE_BOOL), "bool false"},
        {"double 2.5", V(2.5), T(TYPE_STRING), "string \"2.500000\""},
        {"tiny double", V(1e-7), T(TYPE_STRING), "string \"0.000000\""},
        {"double 300.7", V(300.7), T(TYPE_CHAR), "char 44"},
        {"double -1.5", V(-1.5), T(TYPE_CHAR), "char -1"},
        {"low 32 bits", V(4294967297.0), T(TYPE_INT), "int 1"},
        {"NaN", V(nan), T(TYPE_INT), "int 0"},
        {"int 0", V(0), T(TYPE_BOOL), "bool false"},
        {"int -5", V(-5), T(TYPE_STRING), "string \"-5\""},
        {"int -129", V(-129), T(TYPE_CHAR), "char 127"},
        {"int max", V(2147483647), T(TYPE_DOUBLE), "double 2147483647"},
        {"char -1", V(static_cast<char>(-1)), T(TYPE_INT), "int -1"},
        {"char -1", V(static_cast<char>(-1)), T(TYPE_DOUBLE), "double -1"},
        {"char 0", V('\0'), T(TYPE_BOOL), "bool false"},
        {"bool false", V(false), T(TYPE_CHAR), "char 0"},
        {"bool false", V(false), T(TYPE_INT), "int 0"},
        {"bool false", V(false), T(TYPE_DOUBLE), "double 0"},
        {"bool false", V(false), T(TYPE_STRING), "string \"false\""},
        {"const target", V(7), T(TYPE_DOUBLE, 0, false, "", true), "const double 7"},
        {"const target", V(2.9), T(TYPE_INT, 0, false, "", true), "const int 2"},
        {"const target", V("true"), T(TYPE_BOOL, 0, false, "", true), "const bool true"},
        {"const target", V(true), T(TYPE_CHAR, 0, false, "", true), "const char 1"},
        {"own kind at a negative level", V(T(TYPE_INT, -1)), T(TYPE_INT), "void"},
        {"other kind at a negative level", V(T(TYPE_INT, -1)), T(TYPE_DOUBLE), "double 0"},
    };
    for (const ValueCase& c : cases)
        EXPECT_EQ(Convert(c.source, c.target), c.expected) << c.what;
}

// A text reads as a double exactly as atof reads it, whatever its first character.
TEST(kelValueConversionTest, TextReadsAsDoubleAsAtofReadsIt)
{
    // The list mixes words that merely start like "inf" or "nan" with real ones, and adds hex
    // forms, bare signs and points, all the leading blanks atof skips, and numbers that overflow
    // or lie at the smallest subnormal. A shortcut that judges a text by its first character would
    // differ from atof on some of these.
    const std::vector<std::string> texts = {
        "", "abc", "gamma", "zeta9", "_1", "#5", "x1.5", "Inf", "inf", "-infinity", "infinite", "NaN", "nan(1)",
        "nope", "Nx", "i", "42", "0x1F", "0X1p3", ".5", "-.5e1", "+7", "-", "+", ".", " 12", "\t-3.5", "\n8",
        "\v9", "\f1e2", "\r4", "  x", "1e400", "-1e400", "4.9e-324", "9abc",
    };
    for (const std::string& text : texts) {
        // Expected values come from the running library and not from constants, so the test
        // demands agreement with atof even where platforms differ.
        const double expected = std::atof(text.c_str());
        const double read = V(text).GetDouble();
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(read)) << text;
        else
            EXPECT_EQ(read, expected) << text;
        // EXPECT_EQ treats 0.0 and -0.0 as equal, so the sign needs a check of its own. A lone "-"
        // holds no number and reads as +0.0.
        EXPECT_EQ(std::signbit(read), std::signbit(expected)) << text;
    }
    // A text that holds a NUL is read up to it.
    EXPECT_EQ(V(std::string("5\0" "7", 3)).GetDouble(), 5.0);
    // The literal is split because "\07" would be a single octal escape. The explicit length keeps
    // the NUL and the digit after it in the string; reading stops at once and gives 0.
    EXPECT_EQ(V(std::string("\0" "7", 2)).GetDouble(), 0.0);
}

TEST(kelValueConversionTest, ReferenceSourcesConvertTheirTarget)
{
    V number(5);
    V text("8");
    V object(T(TYPE_OBJECT, 0, false, "A"));
    V numberRef(T(TYPE_INT, 0, true), &number);
    V outerRef(T(TYPE_INT, 0, true), &numberRef);
    EXPECT_EQ(Convert(numberRef, T(TYPE_DOUBLE)), "double 5");
    EXPECT_EQ(Convert(outerRef, T(TYPE_STRING)), "string \"5\"");
    EXPECT_EQ(Convert(V(T(TYPE_STRING, 0, true), &text), T(TYPE_INT)), "int 8");
    EXPECT_EQ(Convert(V(T(TYPE_OBJECT, 0, true, "A"), &object), T(TYPE_OBJECT, 0, false, "B")), kObjects);

    // Converting a reference to its target's type gives a detached plain value: the description is
    // "int 5", not "int& bound".
    V sameType = numberRef.ConvertTo(T(TYPE_INT));
    EXPECT_EQ(Describe(sameType), "int 5");

    // With no target there is nothing to convert, so the outcome is void for each of these types,
    // the reference's own type included, and no cast error is thrown.
    const V unbound(T(TYPE_INT, 0, true));
    for (const T& target : {T(TYPE_INT), T(TYPE_STRING), T(TYPE_BOOL), T(TYPE_INT, 0, true)})
        EXPECT_EQ(Convert(unbound, target), "void") << target.GetTypeString();
}

// Any of these zeros, void included, becomes a null pointer that carries the target's full type,
// at level two as well as one. CastAndAssign is stricter: its pointer test below refuses false, a
// NUL char and void.
TEST(kelValueConversionTest, ZeroSourcesGiveANullPointerOfTheTargetType)
{
    const std::vector<std::pair<V, T>> cases = {
        {V(0), T(TYPE_INT, 1)},
        {V(0.0), T(TYPE_STRING, 1)},
        {V(false), T(TYPE_OBJECT, 1, false, "A")},
        {V('\0'), T(TYPE_DOUBLE, 2)},
        {V(), T(TYPE_INT, 1)},
        {V(0), T(TYPE_BOOL, 1, false, "", true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Describe(c.first) + " -> " + c.second.GetTypeString());
        V result = c.first.ConvertTo(c.second);
        EXPECT_TRUE(result.GetInterpreterType() == c.second);
        EXPECT_EQ(result.GetPointerLevel(), c.second.GetPointerLevel());
        EXPECT_TRUE(result.IsPointer());
        EXPECT_EQ(result.GetDereference(), nullptr);
    }
}

// The conversion goes by the target's kind alone here. 5 to int* is looked up as int to int, which
// has no cell, and gives void; 5 to double* gives a plain double. Text does not count as a zero
// source even when it reads as 0, so the result is "int 0" and not a null pointer.
TEST(kelValueConversionTest, NonZeroSourcesIgnoreThePointerLevelOfTheTarget)
{
    const std::vector<ValueCase> cases = {
        {"int to its own kind", V(5), T(TYPE_INT, 1), "void"},
        {"int to double", V(5), T(TYPE_DOUBLE, 1), "double 5"},
        {"text to int", V(""), T(TYPE_INT, 1), "int 0"},
        {"text to char", V("7"), T(TYPE_CHAR, 2), "char 7"},
        {"bool to string", V(true), T(TYPE_STRING, 1), "string \"true\""},
        {"double to object", V(1.5), T(TYPE_OBJECT, 1, false, "A"), "void"},
    };
    for (const ValueCase& c : cases)
        EXPECT_EQ(Convert(c.source, c.target), c.expected) << c.what;
}

struct Pointee
{
    const char* what;
    V* value;
    // The address that a pointer to this value is expected to read as: the data address for
    // numbers and text, the item for objects, and null for the other kinds.
    const void* repAddress;
};

TEST(kelValueConversionTest, PointerSourcesToEveryTargetKind)
{
    V number(5);
    V real(2.5);
    V text("abc");
    V object(T(TYPE_OBJECT, 0, false, "A"));
    V array{T(TYPE_ARRAY)};
    V none;
    V function{T(TYPE_FUNCTION)};
    V unknown{T(TYPE_UNKNOWN)};
    const std::vector<Pointee> pointees = {
        {"int", &number, number.GetRepAddr()},
        {"double", &real, real.GetRepAddr()},
        {"string", &text, text.GetRepAddr()},
        {"object", &object, ItemOf(object)},
        {"array", &array, nullptr},
        {"void", &none, nullptr},
        {"function", &function, nullptr},
        {"unknown", &unknown, nullptr},
    };
    const std::vector<T> voidTargets = {T(TYPE_VOID), T(TYPE_FUNCTION), T(TYPE_ARRAY), T(TYPE_UNKNOWN),
                                        T(TYPE_TEMPLATE, 0, false, "T"), T(TYPE_OBJECT, 0, false, "B")};
    // Pointer types and pointees are crossed on purpose. The numeric reading follows what is
    // pointed at, not the declared type, so an int* to a text reads the address of the text's
    // data.
    for (const T& pointerType : {T(TYPE_INT, 1), T(TYPE_OBJECT, 1, false, "A"), T(TYPE_STRING, 2)}) {
        for (const Pointee& p : pointees) {
            SCOPED_TRACE(pointerType.GetTypeString() + " to " + p.what);
            const V pointer(pointerType, p.value);
            const std::string address = "int " + std::to_string(Low32(p.repAddress));
            // A bound pointer gives 1 here even when its address reads as 0, as with an array
            // pointee. The result is an int although a bool was asked for, and char and double
            // targets below give an int too.
            EXPECT_EQ(Convert(pointer, T(TYPE_BOOL)), "int 1");
            EXPECT_EQ(Convert(pointer, T(TYPE_CHAR)), address);
            EXPECT_EQ(Convert(pointer, T(TYPE_INT)), address);
            EXPECT_EQ(Convert(pointer, T(TYPE_DOUBLE)), address);
            EXPECT_EQ(Convert(pointer, T(TYPE_STRING)), "string \"" + Hex(p.repAddress) + "\"");
            for (const T& target : voidTargets)
                EXPECT_EQ(Convert(pointer, target), "void") << target.GetTypeString();

            V same = pointer.ConvertTo(pointerType);
            EXPECT_TRUE(same.GetInterpreterType() == pointerType);
            EXPECT_EQ(same.GetDereference(), p.value);

            // Any of these pointers can be recast to a pointer to class "B". The pointee is
            // neither examined nor changed; only the type differs.
            const T objectPointer(TYPE_OBJECT, 1, false, "B");
            V cast = pointer.ConvertTo(objectPointer);
            EXPECT_TRUE(cast.GetInterpreterType() == objectPointer);
            EXPECT_EQ(cast.GetDereference(), p.value);
        }
    }
}

TEST(kelValueConversionTest, PointerSourcesReadTheirAddressAsANonZeroInt)
{
    V number(5);
    V text("abc");
    V intPointer(T(TYPE_INT, 1), &number);
    V textPointer(T(TYPE_STRING, 1), &text);
    EXPECT_NE(number.GetRepAddr(), nullptr);
    EXPECT_NE(intPointer.ConvertTo(T(TYPE_INT)).GetInt(), 0);
    EXPECT_NE(textPointer.ConvertTo(T(TYPE_INT)).GetInt(), 0);
    // The string reading of a pointer is the hex address of the pointee's data, not the text "abc"
    // it points to.
    EXPECT_EQ(textPointer.GetString(), Hex(text.GetRepAddr()));
    V objectPointerPointer(T(TYPE_OBJECT, 2, false, "A"), &intPointer);
    V cast = objectPointerPointer.ConvertTo(T(TYPE_OBJECT, 2, false, "B"));
    EXPECT_EQ(cast.GetPointerLevel(), 2);
    EXPECT_EQ(cast.GetDereference(), &intPointer);
}

TEST(kelValueConversionTest, CharReadingOfAPointerIsTheLowByteOfItsIntReading)
{
    std::vector<V> texts;
    // 256 separate texts give a spread of addresses, and so of low bytes, including values whose
    // top bit is set.
    texts.reserve(256);
    for (int i = 0; i < 256; ++i)
        texts.emplace_back(std::string("text"));
    int mismatches = 0;
    std::string first;
    for (V& text : texts) {
        const V pointer(T(TYPE_INT, 1), &text);
        const long reading = Low32(text.GetRepAddr());
        // The low byte is taken unsigned and then read as signed: a byte of f0 hex is 240 and
        // becomes -16.
        const char expected = static_cast<char>(static_cast<signed char>(static_cast<std::uint8_t>(reading)));
        // The counter moves only when the readings differ, because && skips its right side
        // otherwise. All mismatches are counted but just the first is described, which keeps a
        // failure to one message.
        if (pointer.GetChar() != expected && mismatches++ == 0)
            first = Hex(text.GetRepAddr()) + " reads as char " + std::to_string(pointer.GetChar());
    }
    EXPECT_EQ(mismatches, 0) << "first: " << first;
}

TEST(kelValueConversionTest, NullPointerSourcesGiveIntZeroForEveryOtherType)
{
    const std::vector<T> targets = {
        T(TYPE_BOOL),     T(TYPE_CHAR),  T(TYPE_INT),       T(TYPE_DOUBLE),
        T(TYPE_STRING),   T(TYPE_VOID),  T(TYPE_OBJECT, 0, false, "A"),
        T(TYPE_OBJECT, 1, false, "B"),   T(TYPE_ARRAY),     T(TYPE_UNKNOWN),
        T(TYPE_INT, 2),   T(TYPE_STRING, 1, true)};
    for (const T& pointerType : {T(TYPE_INT, 1), T(TYPE_OBJECT, 1, false, "A"), T(TYPE_STRING, 1)}) {
        const V null(pointerType);
        for (const T& target : targets) {
            // A pointer's own type is the exception to "int 0": it gives a null pointer of that
            // type, checked after the loop.
            if (target == pointerType)
                continue;
            EXPECT_EQ(Convert(null, target), "int 0")
                << pointerType.GetTypeString() << " -> " << target.GetTypeString();
        }
        V same = null.ConvertTo(pointerType);
        EXPECT_TRUE(same.GetInterpreterType() == pointerType);
        EXPECT_EQ(same.GetDereference(), nullptr);
    }
    // A null pointer reads as "0" without a prefix, unlike a bound pointer whose pointee has no
    // address, which reads as "0x0".
    EXPECT_EQ(V(T(TYPE_STRING, 1)).GetString(), "0");
}

TEST(kelValueConversionTest, CastErrorCarriesItsMessage)
{
    kelCastError error("message");
    // A thrown exception may be copied on its way to the handler, so the message has to survive
    // copying.
    kelCastError copy(error);
    EXPECT_EQ(copy.GetMessage(), "message");

    V object(T(TYPE_OBJECT, 0, false, "A"));
    EXPECT_THROW(object.ConvertTo(T(TYPE_OBJECT, 0, false, "B")), kelCastError);
    V array{T(TYPE_ARRAY)};
    EXPECT_THROW(array.ConvertTo(T(TYPE_OBJECT, 0, false, "")), kelCastError);
}

// Receiver and source are makers, so each case starts from a fresh receiver that the assignment
// may alter. "ok" is the returned flag and "expected" describes the receiver afterwards.
struct AssignCase
{
    const char* what;
    Maker receiver;
    Maker source;
    bool ok;
    const char* expected;
};

TEST(kelValueConversionTest, CastAndAssignConvertsToTheReceiversType)
{
    // Static so that the lambdas can use it without a capture. Two cases point or refer to it as a
    // source and none writes to it.
    static V pointee(1);
    // Success does not mean that the receiver keeps its kind: it takes whatever the conversion
    // yields, so void into double leaves "int 0" and int into function leaves void, both returning
    // true. Const does not block assignment either: a const int receiver accepts 2.9 as 2, and a
    // plain int becomes const by taking a const source of its type.
    const std::vector<AssignCase> cases = {
        {"text into int", [] { return V(1); }, [] { return V("12abc"); }, true, "int 12"},
        {"int into text", [] { return V("old"); }, [] { return V(5); }, true, "string \"5\""},
        {"double into text", [] { return V("old"); }, [] { return V(2.5); }, true, "string \"2.500000\""},
        {"bool into double", [] { return V(1.5); }, [] { return V(true); }, true, "double 1"},
        {"int into char", [] { return V('c'); }, [] { return V(300); }, true, "char 44"},
        {"double into int", [] { return V(0); }, [] { return V(-3.99); }, true, "int -3"},
        {"void into double", [] { return V(1.5); }, [] { return V(); }, true, "int 0"},
        {"void into char", [] { return V('c'); }, [] { return V(); }, true, "int 0"},
        {"void into int", [] { return V(4); }, [] { return V(); }, true, "int 0"},
        {"void into bool", [] { return V(true); }, [] { return V(); }, true, "void"},
        {"void into text", [] { return V("old"); }, [] { return V(); }, true, "string \"void\""},
        {"function into bool", [] { return V(true); }, [] { return V(T(TYPE_FUNCTION)); }, true, "void"},
        {"object into int", [] { return V(1); }, [] { return V(T(TYPE_OBJECT, 0, false, "A")); }, true, "int -1"},
        {"int into void", [] { return V(); }, [] { return V(5); }, true, "void"},
        {"int into function", [] { return V(T(TYPE_FUNCTION)); }, [] { return V(5); }, true, "void"},
        {"pointer into bool", [] { return V(false); }, [] { return V(T(TYPE_INT, 1), &pointee); }, true, "int 1"},
        {"null pointer into int", [] { return V(3); }, [] { return V(T(TYPE_INT, 1)); }, true, "int 0"},
        {"into a const receiver", [] { return V(T(TYPE_INT, 0, false, "", true)); }, [] { return V(2.9); },
         true, "const int 2"},
        {"a const source of the same type", [] { return V(1); },
         [] { return V(T(TYPE_INT, 0, false, "", true)); }, true, "const int 0"},
        {"through a reference source", [] { return V(1); },
         [] { return V(T(TYPE_INT, 0, true), &pointee); }, true, "int 1"},
    };
    for (const AssignCase& c : cases) {
        V receiver = c.receiver();
        const V source = c.source();
        EXPECT_EQ(receiver.CastAndAssign(source), c.ok) << c.what;
        EXPECT_EQ(Describe(receiver), c.expected) << c.what;
    }
}

TEST(kelValueConversionTest, CastAndAssignFromANegativeLevelFollowsTheTable)
{
    // A plain value at level -1 is not of the receiver's type, and the table has
    // no cell from a number kind to itself: the receiver becomes void.
    const std::vector<AssignCase> cases = {
        {"int from int", [] { return V(1); }, [] { return V(T(TYPE_INT, -1)); }, true, "void"},
        {"double from double", [] { return V(1.5); }, [] { return V(T(TYPE_DOUBLE, -1)); }, true, "void"},
        {"bool from bool", [] { return V(true); }, [] { return V(T(TYPE_BOOL, -1)); }, true, "void"},
        {"double from int", [] { return V(1.5); }, [] { return V(T(TYPE_INT, -1)); }, true, "double 0"},
        {"text from text", [] { return V("old"); }, [] { return V(T(TYPE_STRING, -1)); }, true, "void"},
    };
    for (const AssignCase& c : cases) {
        V receiver = c.receiver();
        const V source = c.source();
        // This must run before CastAndAssign, because the assignment may turn the receiver void
        // and its type would no longer be the conversion target.
        EXPECT_EQ(Describe(source.ConvertTo(receiver.GetInterpreterType())), c.expected) << c.what;
        EXPECT_EQ(receiver.CastAndAssign(source), c.ok) << c.what;
        EXPECT_EQ(Describe(receiver), c.expected) << c.what;
    }
}

TEST(kelValueConversionTest, CastAndAssignObjectsAndArrays)
{
    // The member's share count shows whether a's item is alive: it is 2 while the item holds the
    // variable and falls to 1 once the item is destroyed.
    kelHandle<kelInterpreterValue> member(new V(1));
    V a(T(TYPE_OBJECT, 0, false, "A"));
    ItemOf(a)->AddNewVariable("m", member);
    kelCallStackItem* aItem = ItemOf(a);
    V otherA(T(TYPE_OBJECT, 0, false, "A"));
    V array{T(TYPE_ARRAY)};
    kelCallStackItem* arrayItem = ItemOf(array);

    // Refused pairs leave the receiver as it was.
    const std::vector<std::pair<V*, V>> refused = {
        {&a, V(5)},
        {&a, V(T(TYPE_ARRAY))},
        {&a, V(T(TYPE_OBJECT, 1, false, "A"), &otherA)},
        {&a, V(T(TYPE_OBJECT, 1, false, "A"))},
        {&array, V(T(TYPE_OBJECT, 0, false, "A"))},
        {&array, V(5)},
        {&array, V("text")},
    };
    // All refusals run against the same two receivers, so the checks after the loop prove that no
    // refusal along the way changed them.
    for (const auto& c : refused) {
        EXPECT_FALSE(c.first->CastAndAssign(c.second)) << Describe(c.second);
    }
    EXPECT_EQ(a.GetTypeString(), "A");
    EXPECT_EQ(ItemOf(a), aItem);
    EXPECT_EQ(ItemOf(array), arrayItem);
    EXPECT_EQ(member.GetShareCount(), 2);

    // Same class: the receiver shares the source's item and drops its own.
    EXPECT_TRUE(a.CastAndAssign(otherA));
    EXPECT_EQ(ItemOf(a), ItemOf(otherA));
    // Assignment shares the item between both objects instead of duplicating it, so later changes
    // to its variables are seen through either.
    EXPECT_EQ(otherA.GetObjectCallStackItem()->GetShareCount(), 2);
    EXPECT_EQ(member.GetShareCount(), 1);

    V reference(T(TYPE_OBJECT, 0, true, "A"), &otherA);
    V third(T(TYPE_OBJECT, 0, false, "A"));
    EXPECT_TRUE(third.CastAndAssign(reference));
    EXPECT_EQ(ItemOf(third), ItemOf(otherA));

    V otherArray{T(TYPE_ARRAY)};
    EXPECT_TRUE(array.CastAndAssign(otherArray));
    EXPECT_EQ(ItemOf(array), ItemOf(otherArray));
}

// A false return does not always mean an untouched receiver. With another class the receiver loses
// its item and becomes void, as the member's count of 1 shows, while the source's item stays
// unshared.
TEST(kelValueConversionTest, CastAndAssignAnotherClassLeavesTheReceiverVoid)
{
    kelHandle<kelInterpreterValue> member(new V(1));
    V a(T(TYPE_OBJECT, 0, false, "A"));
    ItemOf(a)->AddNewVariable("m", member);
    V b(T(TYPE_OBJECT, 0, false, "B"));
    EXPECT_FALSE(a.CastAndAssign(b));
    EXPECT_EQ(a.GetType(), TYPE_VOID);
    EXPECT_EQ(member.GetShareCount(), 1);
    EXPECT_EQ(b.GetObjectCallStackItem()->GetShareCount(), 1);
}

TEST(kelValueConversionTest, CastAndAssignPointerReceivers)
{
    V target(1);
    V other(2);
    V otherPointer(T(TYPE_INT, 1), &other);
    V someObject(T(TYPE_OBJECT, 0, false, "B"));
    // Each case gets a new int* to the same target, so a refused assignment can be recognised by
    // the pointee still being that target.
    const Maker receiver = [&target] { return V(T(TYPE_INT, 1), &target); };

    struct PointerCase
    {
        const char* what;
        V source;
        bool ok;
        const char* expected;
        // Where the receiver should dereference to afterwards. Null covers both a null pointer and
        // a receiver that has become a plain int.
        const V* pointee;
    };
    // A zero int or double resets the pointer, while false, a NUL char and void are refused. For
    // pointers of another level the outcome depends on kind and content: a null int** converts to
    // "int 0" and replaces the pointer, but a bound int** or a null A** is refused.
    const std::vector<PointerCase> cases = {
        {"int 0", V(0), true, "int* null", nullptr},
        {"double 0.0", V(0.0), true, "int* null", nullptr},
        {"int 5", V(5), false, "int* pointer", &target},
        {"bool false", V(false), false, "int* pointer", &target},
        {"char 0", V('\0'), false, "int* pointer", &target},
        {"void", V(), false, "int* pointer", &target},
        {"null int pointer of another level", V(T(TYPE_INT, 2)), true, "int 0", nullptr},
        {"int pointer of another level", V(T(TYPE_INT, 2), &otherPointer), false, "int* pointer", &target},
        {"null object pointer of another level", V(T(TYPE_OBJECT, 2, false, "A")), false, "int* pointer",
         &target},
        {"int pointer of the same level", V(T(TYPE_INT, 1), &other), true, "int* pointer", &other},
        {"null int pointer of the same level", V(T(TYPE_INT, 1)), true, "int* null", nullptr},
    };
    for (const PointerCase& c : cases) {
        SCOPED_TRACE(c.what);
        V pointer = receiver();
        EXPECT_EQ(pointer.CastAndAssign(c.source), c.ok);
        EXPECT_EQ(Describe(pointer), c.expected);
        EXPECT_EQ(pointer.GetDereference(), c.pointee);
    }

    // Object pointers accept a pointee of another class. The receiver keeps its own type "A*" and
    // takes over only the address.
    V objectPointer(T(TYPE_OBJECT, 1, false, "A"));
    EXPECT_TRUE(objectPointer.CastAndAssign(V(T(TYPE_OBJECT, 1, false, "B"), &someObject)));
    EXPECT_EQ(objectPointer.GetTypeString(), "A*");
    EXPECT_EQ(objectPointer.GetDereference(), &someObject);
}

TEST(kelValueConversionTest, CastAndAssignThroughReferenceReceivers)
{
    V unbound(T(TYPE_INT, 0, true));
    // An unbound reference has no target to write to; the assignment fails and does not bind it.
    EXPECT_FALSE(unbound.CastAndAssign(V(5)));
    EXPECT_EQ(unbound.GetAddress(), nullptr);

    V target(1);
    V reference(T(TYPE_INT, 0, true), &target);
    // The value is converted to the target's type and stored there, so 2.5 arrives as 2 and the
    // reference itself stays bound as before.
    EXPECT_TRUE(reference.CastAndAssign(V(2.5)));
    EXPECT_EQ(Describe(target), "int 2");
    EXPECT_TRUE(reference.IsReference());
    EXPECT_EQ(reference.GetAddress(), &target);

    V object(T(TYPE_OBJECT, 0, false, "A"));
    kelCallStackItem* item = ItemOf(object);
    V objectReference(T(TYPE_OBJECT, 0, true, "A"), &object);
    EXPECT_FALSE(objectReference.CastAndAssign(V(3)));
    EXPECT_EQ(ItemOf(object), item);
}

TEST(kelValueConversionTest, CastAndAssignReadsASourceThatSharesTheReceiversData)
{
    // The source reads the very storage that the receiver is about to replace. If the old text
    // were released before the source had been read, the result would be lost.
    V text("shared text");
    V textReference(T(TYPE_STRING, 0, true), &text);
    EXPECT_TRUE(text.CastAndAssign(textReference));
    EXPECT_EQ(Describe(text), "string \"shared text\"");
    EXPECT_TRUE(text.CastAndAssign(text));
    EXPECT_EQ(Describe(text), "string \"shared text\"");

    kelHandle<kelInterpreterValue> member(new V(7));
    V object(T(TYPE_OBJECT, 0, false, "A"));
    ItemOf(object)->AddNewVariable("m", member);
    EXPECT_TRUE(object.CastAndAssign(object));
    V objectReference(T(TYPE_OBJECT, 0, true, "A"), &object);
    EXPECT_TRUE(object.CastAndAssign(objectReference));
    ASSERT_NE(ItemOf(object), nullptr);
    EXPECT_EQ(ItemOf(object)->GetValueForVariable("m")->GetInt(), 7);
    // Self-assignment must neither drop the item nor leave an extra handle behind: the item ends
    // with one owner and the member with two.
    EXPECT_EQ(object.GetObjectCallStackItem()->GetShareCount(), 1);
    EXPECT_EQ(member.GetShareCount(), 2);
}

TEST(kelValueConversionTest, SetRefBindsAndRebinds)
{
    V first(1);
    V second("two");
    V value("owned text");
    // The type given has no reference flag, yet the value becomes "int&": SetRef adds the
    // reference itself and discards the text held before.
    value.SetRef(&first, T(TYPE_INT));
    EXPECT_TRUE(value.IsReference());
    EXPECT_EQ(value.GetTypeString(), "int&");
    EXPECT_EQ(value.GetAddress(), &first);
    EXPECT_EQ(value.GetInt(), 1);

    value.SetRef(&second, T(TYPE_STRING, 0, true, "", true));
    EXPECT_EQ(value.GetTypeString(), "const string&");
    EXPECT_EQ(value.GetAddress(), &second);
    EXPECT_EQ(value.GetString(), "two");
    EXPECT_EQ(Describe(first), "int 1");

    V object(T(TYPE_OBJECT, 0, false, "A"));
    V other(T(TYPE_OBJECT, 0, false, "A"));
    // This extra handle keeps the item alive past the rebinding, so a count of 1 afterwards proves
    // that "other" has let go of it.
    kelHandle<kelCallStackItem> keep = *other.GetObjectCallStackItem();
    other.SetRef(&object, T(TYPE_OBJECT, 0, false, "A"));
    EXPECT_EQ(keep.GetShareCount(), 1);
    EXPECT_EQ(ItemOf(other), ItemOf(object));

    // Binding to a reference binds to its target.
    V alias;
    alias.SetRef(&value, value.GetInterpreterTypeRef());
    EXPECT_EQ(alias.GetAddress(), &second);
    alias = V("three");
    EXPECT_EQ(Describe(second), "string \"three\"");
    EXPECT_TRUE(value.IsReference());
}

TEST(kelValueConversionTest, AssigningToAReferenceWritesThroughWithoutRebinding)
{
    V target(1);
    V reference(T(TYPE_INT, 0, true), &target);
    // Plain assignment does not convert as CastAndAssign does: the target takes the new value's
    // type too, and an int reached through an int& becomes a string.
    reference = V("now text");
    EXPECT_TRUE(reference.IsReference());
    EXPECT_EQ(reference.GetAddress(), &target);
    EXPECT_EQ(Describe(target), "string \"now text\"");

    // A reference source gives its target's value: the target never turns into a
    // reference itself.
    V other(5);
    V otherReference(T(TYPE_INT, 0, true), &other);
    reference = otherReference;
    EXPECT_EQ(reference.GetAddress(), &target);
    EXPECT_EQ(Describe(target), "int 5");
    // The target received a copy of 5, not a link to "other", so this later change does not reach
    // it.
    other = V(6);
    EXPECT_EQ(Describe(target), "int 5");
}

TEST(kelValueConversionTest, CopyingAReferenceGivesAnotherReferenceToTheSameTarget)
{
    V target(1);
    V reference(T(TYPE_INT, 0, true), &target);
    V copy(reference);
    EXPECT_TRUE(copy.IsReference());
    EXPECT_EQ(copy.GetAddress(), &target);
    copy = V(9);
    EXPECT_EQ(Describe(target), "int 9");

    V plain("plain");
    // A receiver that is not a reference takes on the source's binding and becomes a reference
    // itself, unlike the bound receiver in the test above, which writes through to its target.
    plain = reference;
    EXPECT_TRUE(plain.IsReference());
    EXPECT_EQ(plain.GetAddress(), &target);
}

TEST(kelValueConversionTest, CopyValueCopiesTheTargetOfAReference)
{
    V text("abc");
    EXPECT_EQ(Describe(text.CopyValue()), "string \"abc\"");

    // The copy carries neither the reference nor its const flag: it takes the target's own type
    // and can be changed without touching the target.
    V reference(T(TYPE_STRING, 0, true, "", true), &text);
    V copy = reference.CopyValue();
    EXPECT_FALSE(copy.IsReference());
    EXPECT_EQ(Describe(copy), "string \"abc\"");
    copy = V("changed");
    EXPECT_EQ(Describe(text), "string \"abc\"");

    // A reference made to a reference refers to its target.
    V outer(T(TYPE_STRING, 0, true), &reference);
    EXPECT_EQ(outer.GetAddress(), &text);
    V inner = outer.CopyValue();
    EXPECT_FALSE(inner.IsReference());
    EXPECT_EQ(Describe(inner), "string \"abc\"");

    V object(T(TYPE_OBJECT, 0, false, "A"));
    V objectReference(T(TYPE_OBJECT, 0, true, "A"), &object);
    // For an object, CopyValue copies the value but shares the item, so the copy and the original
    // still see the same variables.
    EXPECT_EQ(ItemOf(objectReference.CopyValue()), ItemOf(object));
}

} // namespace
