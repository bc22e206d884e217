// Unit tests of kelInterpreterType: construction, comparison, derived types,
// queries and the type, real, mangling and C++ texts.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "kelInterpreterType.h"

namespace {

typedef kelInterpreterType T;

TEST(kelInterpreterTypeTest, DefaultIsUnknownPlainValue)
{
    T type;
    EXPECT_EQ(type.GetType(), TYPE_UNKNOWN);
    EXPECT_EQ(type.GetPointerLevel(), 0);
    EXPECT_FALSE(type.IsReference());
    EXPECT_FALSE(type.IsConst());
    EXPECT_EQ(type.GetName(), "");
    EXPECT_FALSE(type.IsValidType());
}

TEST(kelInterpreterTypeTest, EnumeratorsHaveFixedNumbers)
{
    // The position in this list is the expected number, from 0 for TYPE_UNKNOWN to 10 for
    // TYPE_TEMPLATE. An enumerator inserted in the middle of the enum would shift the later ones
    // and fail here.
    const std::vector<InterpreterValueType> kinds = {
        TYPE_UNKNOWN, TYPE_VOID,   TYPE_BOOL,     TYPE_CHAR,  TYPE_INT,     TYPE_DOUBLE,
        TYPE_STRING,  TYPE_OBJECT, TYPE_FUNCTION, TYPE_ARRAY, TYPE_TEMPLATE};
    for (size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(static_cast<int>(kinds[i]), static_cast<int>(i));
}

TEST(kelInterpreterTypeTest, ConstructorArgumentOrderIsKindLevelReferenceNameConst)
{
    // Every argument differs from what a default type holds, so an argument that the constructor
    // dropped would show up as the default.
    T type(TYPE_OBJECT, 2, true, "Shape", true);
    EXPECT_EQ(type.GetType(), TYPE_OBJECT);
    EXPECT_EQ(type.GetPointerLevel(), 2);
    EXPECT_TRUE(type.IsReference());
    EXPECT_EQ(type.GetName(), "Shape");
    EXPECT_TRUE(type.IsConst());
    EXPECT_TRUE(type.IsValidType());
}

TEST(kelInterpreterTypeTest, CopyAndAssignmentAreMemberwise)
{
    // Again no field has its default value, so a field missed by copying or by assignment cannot
    // pass unnoticed.
    T source(TYPE_STRING, 1, true, "text", true);
    T copy(source);
    T assigned;
    assigned = source;
    for (const T* type : {&copy, &assigned}) {
        EXPECT_EQ(type->GetType(), TYPE_STRING);
        EXPECT_EQ(type->GetPointerLevel(), 1);
        EXPECT_TRUE(type->IsReference());
        EXPECT_EQ(type->GetName(), "text");
        EXPECT_TRUE(type->IsConst());
    }
}

// Types travel with every value: they copy as plain bytes and keep no text of their own.
static_assert(std::is_trivially_copyable<T>::value, "a type copies as plain bytes");
// The bound rests on the name being held as a number: with the usual 64-bit libraries a
// std::string member alone would exceed 12 bytes.
static_assert(sizeof(T) <= 12, "a type is a name number, a level, a kind and two flags");

TEST(kelInterpreterTypeTest, EqualNamesShareOneTextThatOutlivesEveryType)
{
    // Kept past the block, so that the text can be read after both types that used it are gone.
    const std::string* text = nullptr;
    {
        // The name is put together at run time, so its buffer is not that of the literal "Shape"
        // below. The equal addresses must therefore come from a lookup by content.
        const std::string built = std::string("Sha") + "pe";
        T first(TYPE_OBJECT, 0, false, built);
        T second(TYPE_INT, 2, true, "Shape", true);
        EXPECT_EQ(&first.GetName(), &second.GetName());
        // The address is taken from a temporary type. That works because the text belongs to no
        // single type and stays where it is.
        EXPECT_NE(&first.GetName(), &T(TYPE_OBJECT, 0, false, "Shapes").GetName());
        text = &first.GetName();
    }
    EXPECT_EQ(*text, "Shape");
    // The empty name follows the same rule: a default type and one given "" refer to a single
    // text.
    EXPECT_EQ(&T().GetName(), &T(TYPE_INT, 0, false, "").GetName());
}

TEST(kelInterpreterTypeTest, ThousandsOfNamesKeepTheirTexts)
{
    std::vector<T> types;
    // Records where each text was when its name was first used. The second loop looks every name
    // up again and expects the same address, so adding up to 2999 further names must not move an
    // earlier text. The types themselves may move when their vector grows, which does not matter
    // here.
    std::vector<const std::string*> texts;
    for (int i = 0; i < 3000; ++i) {
        types.emplace_back(TYPE_OBJECT, 0, false, "Class" + std::to_string(i));
        texts.push_back(&types.back().GetName());
    }
    for (int i = 0; i < 3000; ++i) {
        const std::string name = "Class" + std::to_string(i);
        EXPECT_EQ(types[i].GetName(), name);
        EXPECT_EQ(&T(TYPE_OBJECT, 0, false, name).GetName(), texts[i]);
        EXPECT_TRUE(types[i] == T(TYPE_OBJECT, 0, false, name));
        // Kind, level and reference flag all differ from the stored type, and the names still
        // count as the same. The operator== one line above would reject such a pair.
        EXPECT_TRUE(types[i].HasSameName(T(TYPE_INT, 1, true, name)));
        EXPECT_FALSE(types[i].HasSameName(T(TYPE_OBJECT, 0, false, name + "x")));
    }
}

TEST(kelInterpreterTypeTest, NamesWithAnyBytesKeepThem)
{
    // The explicit length 3 is needed because a std::string built from the bare literal would end
    // at the NUL. The first two names differ in the byte after it, so code that stopped at the NUL
    // would see "a" twice.
    const std::vector<std::string> names = {std::string("a\0b", 3), std::string("a\0c", 3), "\xff", " "};
    for (const std::string& name : names)
        EXPECT_EQ(T(TYPE_OBJECT, 0, false, name).GetName(), name);
    EXPECT_FALSE(T(TYPE_OBJECT, 0, false, names[0]) == T(TYPE_OBJECT, 0, false, names[1]));
    EXPECT_TRUE(T(TYPE_OBJECT, 0, false, names[0]) < T(TYPE_OBJECT, 0, false, names[1]));
}

// One pair of types with the expected outcome; the text identifies the row when a check fails.
struct EqualityCase
{
    const char* what;
    T left;
    T right;
    bool equal;
};

TEST(kelInterpreterTypeTest, EqualityComparesKindClassNameLevelAndReference)
{
    // The rows show when a name counts: "A" and "B" make two objects different, while for int,
    // template and unknown types the names are ignored. Const never separates two types in these
    // rows, but pointer level, reference flag and kind do.
    const std::vector<EqualityCase> cases = {
        {"same int", T(TYPE_INT), T(TYPE_INT), true},
        {"int names are ignored", T(TYPE_INT, 0, false, "long"), T(TYPE_INT, 0, false, "short"), true},
        {"const is ignored", T(TYPE_INT, 0, false, "", true), T(TYPE_INT), true},
        {"template names are ignored", T(TYPE_TEMPLATE, 0, false, "T"), T(TYPE_TEMPLATE, 0, false, "U"), true},
        {"same class", T(TYPE_OBJECT, 0, false, "A"), T(TYPE_OBJECT, 0, false, "A"), true},
        {"other class", T(TYPE_OBJECT, 0, false, "A"), T(TYPE_OBJECT, 0, false, "B"), false},
        {"other kind", T(TYPE_INT), T(TYPE_DOUBLE), false},
        {"other level", T(TYPE_INT, 1), T(TYPE_INT, 2), false},
        {"reference flag", T(TYPE_INT, 0, true), T(TYPE_INT), false},
        {"unknown defaults", T(), T(TYPE_UNKNOWN, 0, false, "x"), true},
    };
    for (const EqualityCase& c : cases) {
        EXPECT_EQ(c.left == c.right, c.equal) << c.what;
        // Inequality must be the exact opposite, and the swapped operands below must give the same
        // answer, so no row depends on which side a type stands.
        EXPECT_EQ(c.left != c.right, !c.equal) << c.what;
        EXPECT_EQ(c.right == c.left, c.equal) << c.what;
    }
}

TEST(kelInterpreterTypeTest, OrderingComparesNamesAlone)
{
    // The level is higher on the side that must come first, so an order that looked at it before
    // the name would fail.
    T a(TYPE_INT, 3, true, "a");
    T b(TYPE_BOOL, 0, false, "b");
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(b > a);
    EXPECT_FALSE(a > b);

    // Kind, level and reference flag differ from the first type, yet neither is less than the
    // other. Such types are unequal under == but equivalent under <, so an ordered container using
    // < would treat them as one key.
    T sameName(TYPE_DOUBLE, 1, false, "a");
    EXPECT_FALSE(a < sameName);
    EXPECT_FALSE(a > sameName);
}

TEST(kelInterpreterTypeTest, DerivedTypesChangeLevelReferenceAndConst)
{
    // Starts at level 1 with both flags set, so each derived type shows what it keeps and what it
    // clears.
    const T base(TYPE_OBJECT, 1, true, "A", true);

    // Dereferencing takes the level from 1 to 0 and keeps the reference flag, but drops const.
    T deref = base.GetDereferenceType();
    EXPECT_EQ(deref.GetType(), TYPE_OBJECT);
    EXPECT_EQ(deref.GetName(), "A");
    EXPECT_EQ(deref.GetPointerLevel(), 0);
    EXPECT_TRUE(deref.IsReference());
    EXPECT_FALSE(deref.IsConst());

    // Taking a pointer raises the level from 1 to 2 and clears both the reference flag and const.
    T pointer = base.GetPointerType();
    EXPECT_EQ(pointer.GetType(), TYPE_OBJECT);
    EXPECT_EQ(pointer.GetName(), "A");
    EXPECT_EQ(pointer.GetPointerLevel(), 2);
    EXPECT_FALSE(pointer.IsReference());
    EXPECT_FALSE(pointer.IsConst());

    T plain(TYPE_INT, 0, false, "int", true);
    // Unlike GetPointerType, this one sets the reference flag, even though the receiver has none.
    // The level goes from 0 to 1 and const is dropped.
    T address = plain.GetPointerRefType();
    EXPECT_EQ(address.GetType(), TYPE_INT);
    EXPECT_EQ(address.GetName(), "int");
    EXPECT_EQ(address.GetPointerLevel(), 1);
    EXPECT_TRUE(address.IsReference());
    EXPECT_FALSE(address.IsConst());

    // The receiver is unchanged.
    EXPECT_EQ(base.GetPointerLevel(), 1);
    EXPECT_TRUE(base.IsReference());
    EXPECT_TRUE(base.IsConst());
    EXPECT_EQ(plain.GetPointerLevel(), 0);
    EXPECT_FALSE(plain.IsReference());
    EXPECT_TRUE(plain.IsConst());
}

TEST(kelInterpreterTypeTest, DereferencingAPlainValueGivesANegativeLevel)
{
    // The level is not held at zero: 0 minus 1 gives -1. IsPointer needs a level above zero, so
    // the result is no pointer either.
    T deref = T(TYPE_INT).GetDereferenceType();
    EXPECT_EQ(deref.GetPointerLevel(), -1);
    EXPECT_FALSE(deref.IsPointer());

    // The kind queries accept levels below zero as well as zero, so a dereferenced string still
    // counts as a string, and objects and arrays behave alike.
    T text = T(TYPE_STRING).GetDereferenceType();
    EXPECT_EQ(text.GetPointerLevel(), -1);
    EXPECT_TRUE(text.IsString());
    EXPECT_TRUE(T(TYPE_OBJECT, -1, false, "A").IsObject());
    EXPECT_TRUE(T(TYPE_ARRAY, -2).IsArray());
}

// A type and the expected answer of each of the five queries.
struct QueryCase
{
    T type;
    bool isString;
    bool isObject;
    bool isArray;
    bool isFunction;
    bool isPointer;
};

TEST(kelInterpreterTypeTest, KindQueriesLookAtThePointerLevel)
{
    // String, object and array hold only while the type is no pointer. A function is the
    // exception: at level 1 it answers yes to both IsFunction and IsPointer. The reference flag
    // changes none of the answers.
    const std::vector<QueryCase> cases = {
        {T(TYPE_STRING), true, false, false, false, false},
        {T(TYPE_STRING, 1), false, false, false, false, true},
        {T(TYPE_STRING, 0, true), true, false, false, false, false},
        {T(TYPE_OBJECT, 0, false, "A"), false, true, false, false, false},
        {T(TYPE_OBJECT, 1, false, "A"), false, false, false, false, true},
        {T(TYPE_ARRAY), false, false, true, false, false},
        {T(TYPE_ARRAY, 2), false, false, false, false, true},
        {T(TYPE_FUNCTION), false, false, false, true, false},
        {T(TYPE_FUNCTION, 1), false, false, false, true, true},
        {T(TYPE_INT, 0, true), false, false, false, false, false},
        {T(TYPE_INT, 1, true), false, false, false, false, true},
    };
    for (const QueryCase& c : cases) {
        // Adds the type's text to each failure message, as the rows carry no description of their
        // own.
        SCOPED_TRACE(c.type.GetTypeString());
        EXPECT_EQ(c.type.IsString(), c.isString);
        EXPECT_EQ(c.type.IsObject(), c.isObject);
        EXPECT_EQ(c.type.IsArray(), c.isArray);
        EXPECT_EQ(c.type.IsFunction(), c.isFunction);
        EXPECT_EQ(c.type.IsPointer(), c.isPointer);
    }
}

TEST(kelInterpreterTypeTest, ValidityIsAnyKindButUnknown)
{
    // Level, name and both flags are set, and the type is still invalid: the kind alone decides.
    EXPECT_FALSE(T(TYPE_UNKNOWN, 1, true, "x", true).IsValidType());
    for (InterpreterValueType kind : {TYPE_VOID, TYPE_BOOL, TYPE_CHAR, TYPE_INT, TYPE_DOUBLE, TYPE_STRING,
                                      TYPE_OBJECT, TYPE_FUNCTION, TYPE_ARRAY, TYPE_TEMPLATE})
        EXPECT_TRUE(T(kind).IsValidType()) << kind;
}

TEST(kelInterpreterTypeTest, SettersReplaceOneFieldOnly)
{
    // Each setter is checked against the fields it must leave alone. Going from object to array
    // even keeps the class name "A".
    T type(TYPE_OBJECT, 2, true, "A", false);
    type.SetType(TYPE_ARRAY);
    EXPECT_EQ(type.GetType(), TYPE_ARRAY);
    EXPECT_EQ(type.GetPointerLevel(), 2);
    EXPECT_TRUE(type.IsReference());
    EXPECT_EQ(type.GetName(), "A");
    EXPECT_FALSE(type.IsConst());

    type.SetConst(true);
    EXPECT_TRUE(type.IsConst());
    EXPECT_EQ(type.GetType(), TYPE_ARRAY);
    EXPECT_EQ(type.GetPointerLevel(), 2);
    EXPECT_TRUE(type.IsReference());
    type.SetConst(false);
    EXPECT_FALSE(type.IsConst());
}

// A type with its four renderings: full text, text without pointers and reference, mangled text
// and C++ text.
struct TextCase
{
    T type;
    const char* typeText;
    const char* realText;
    const char* mangling;
    const char* cppText;
};

TEST(kelInterpreterTypeTest, TextsOfEveryKindAndDecoration)
{
    // For a const reference to a pointer to A the texts are "const A*&", "const A", "C$A*&" and
    // "const A * & ". Built-in kinds print a fixed word, so an int named "long" gives "int". A
    // negative level writes no star. A template prints its bare name in the first three texts, and
    // its C++ text adds stars and ampersand but no const.
    const std::vector<TextCase> cases = {
        {T(TYPE_UNKNOWN), "unknown", "unknown", "unknown", "unknown "},
        {T(TYPE_UNKNOWN, 0, false, "", true), "const unknown", "const unknown", "C$unknown", "const unknown "},
        {T(TYPE_VOID), "void", "void", "void", "void "},
        {T(TYPE_BOOL), "bool", "bool", "bool", "bool "},
        {T(TYPE_CHAR, 0, false, "unsigned char"), "char", "char", "char", "char "},
        {T(TYPE_INT, 0, false, "long"), "int", "int", "int", "int "},
        {T(TYPE_DOUBLE, 0, false, "float"), "double", "double", "double", "double "},
        {T(TYPE_STRING), "string", "string", "string", "string "},
        {T(TYPE_FUNCTION), "function", "function", "function", "function "},
        {T(TYPE_ARRAY), "array", "array", "array", "array "},
        {T(TYPE_OBJECT, 0, false, "Shape"), "Shape", "Shape", "Shape", "Shape "},
        {T(TYPE_STRING, 0, true, "", true), "const string&", "const string", "C$string&", "const string & "},
        {T(TYPE_INT, 2), "int**", "int", "int**", "int * * "},
        {T(TYPE_INT, 1), "int*", "int", "int*", "int * "},
        {T(TYPE_OBJECT, 1, false, "A"), "A*", "A", "A*", "A * "},
        {T(TYPE_OBJECT, 1, true, "A", true), "const A*&", "const A", "C$A*&", "const A * & "},
        {T(TYPE_DOUBLE, 0, true), "double&", "double", "double&", "double & "},
        {T(TYPE_INT, -1), "int", "int", "int", "int "},
        {T(TYPE_BOOL, -2, true), "bool&", "bool", "bool&", "bool & "},
        {T(TYPE_TEMPLATE, 0, false, "T"), "T", "T", "T", "T "},
        {T(TYPE_TEMPLATE, 2, true, "T", true), "T", "T", "T", "T * * & "},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.typeText);
        EXPECT_EQ(c.type.GetTypeString(), c.typeText);
        EXPECT_EQ(c.type.GetRealTypeString(), c.realText);
        EXPECT_EQ(c.type.GetManglingString(), c.mangling);
        // Starts with some text because GenerateCppCode must append to what is there and not
        // replace it.
        std::string out = "prefix:";
        EXPECT_TRUE(c.type.GenerateCppCode(out));
        EXPECT_EQ(out, std::string("prefix:") + c.cppText);
    }
}

} // namespace
