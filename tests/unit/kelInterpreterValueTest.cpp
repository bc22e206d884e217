// Unit tests of kelInterpreterValue: construction, ownership and sharing of the
// payload, accessors, sizeof, representation addresses, SetType, pointer
// operations, creators and anchored references.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <list>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "kelCallStackItem.h"
#include "runtime/kelCreatorInterface.h"
#include "kelInterpreterValue.h"

namespace {

typedef kelInterpreterType T;
typedef kelHandle<kelInterpreterValue> ValueHandle;

// Gives null for a value without an item handle. The item stays owned by the handles that share
// it, so the returned pointer is good only while one of them lives.
kelCallStackItem* ItemOf(const kelInterpreterValue& value)
{
    kelHandle<kelCallStackItem>* handle = value.GetObjectCallStackItem();
    return handle ? handle->GetPtr() : nullptr;
}

// Puts a copy on the heap under a handle, the form in which AddNewVariable takes the members of an
// item.
ValueHandle NewValue(const kelInterpreterValue& value)
{
    return ValueHandle(new kelInterpreterValue(value));
}

// Tells whether an address lies within an object's own bytes. The end is exclusive: for a size of
// 32, offset 31 is inside and offset 32 is not.
bool Inside(const void* address, const void* object, size_t size)
{
    const char* p = static_cast<const char*>(address);
    const char* begin = static_cast<const char*>(object);
    return p >= begin && p < begin + size;
}

// A creator that does as little as the interface demands; the tests need only its address, to see
// which items it was given to.
class TestCreator : public kelCreatorInterface
{
public:
    const std::list<std::string>& GetAllTemplateTypes() const override { return m_Types; }

private:
    // A member, because the getter returns a reference and the list has to outlive the call.
    std::list<std::string> m_Types;
};

TEST(kelInterpreterValueTest, ScalarConstructors)
{
    // A default value is void, whereas a default type is unknown.
    kelInterpreterValue none;
    EXPECT_EQ(none.GetType(), TYPE_VOID);

    kelInterpreterValue real(2.5);
    EXPECT_EQ(real.GetType(), TYPE_DOUBLE);
    EXPECT_EQ(real.GetDouble(), 2.5);

    kelInterpreterValue truth(true);
    EXPECT_EQ(truth.GetType(), TYPE_BOOL);
    EXPECT_TRUE(truth.GetBool());

    kelInterpreterValue number(-7);
    EXPECT_EQ(number.GetType(), TYPE_INT);
    EXPECT_EQ(number.GetInt(), -7);

    // The character literal must select the char constructor; read as an int it would become a
    // number.
    kelInterpreterValue letter('q');
    EXPECT_EQ(letter.GetType(), TYPE_CHAR);
    EXPECT_EQ(letter.GetChar(), 'q');

    kelInterpreterValue text(std::string("abc"));
    EXPECT_EQ(text.GetType(), TYPE_STRING);
    EXPECT_EQ(text.GetString(), "abc");

    kelInterpreterValue cText("xyz");
    EXPECT_EQ(cText.GetType(), TYPE_STRING);
    EXPECT_EQ(cText.GetString(), "xyz");

    for (const kelInterpreterValue* v : {&none, &real, &truth, &number, &letter, &text, &cText}) {
        EXPECT_EQ(v->GetPointerLevel(), 0);
        EXPECT_FALSE(v->IsReference());
        EXPECT_FALSE(v->IsConst());
    }
}

TEST(kelInterpreterValueTest, AddressConstructorHoldsTheAddressAsAnInt)
{
    // The cast selects the address constructor, since a bare nullptr could also mean a text
    // pointer.
    kelInterpreterValue null(static_cast<void*>(nullptr));
    EXPECT_EQ(null.GetType(), TYPE_INT);
    EXPECT_EQ(null.GetPointerLevel(), 0);
    EXPECT_EQ(null.GetInt(), 0);

    // This address fits into 31 bits, so the int holds it without loss and the conversion back to
    // a pointer gives the same address.
    kelInterpreterValue address(reinterpret_cast<void*>(static_cast<uintptr_t>(0x12345678)));
    EXPECT_EQ(address.GetType(), TYPE_INT);
    EXPECT_EQ(address.GetInt(), 0x12345678);
    EXPECT_EQ(static_cast<void*>(address), reinterpret_cast<void*>(static_cast<uintptr_t>(0x12345678)));
    EXPECT_EQ(static_cast<void*>(kelInterpreterValue(0)), nullptr);
}

TEST(kelInterpreterValueTest, TypeConstructorGivesZeroNumbersEmptyTextsAndNullPointers)
{
    // The type alone is given, so what is read here is the starting content of each kind.
    EXPECT_EQ(kelInterpreterValue(T(TYPE_INT)).GetInt(), 0);
    EXPECT_EQ(kelInterpreterValue(T(TYPE_DOUBLE)).GetDouble(), 0.0);
    EXPECT_FALSE(kelInterpreterValue(T(TYPE_BOOL)).GetBool());
    EXPECT_EQ(kelInterpreterValue(T(TYPE_CHAR)).GetChar(), 0);
    EXPECT_EQ(kelInterpreterValue(T(TYPE_STRING)).GetString(), "");
    EXPECT_EQ(kelInterpreterValue(T(TYPE_VOID)).GetType(), TYPE_VOID);

    kelInterpreterValue constInt(T(TYPE_INT, 0, false, "", true));
    EXPECT_TRUE(constInt.IsConst());
    EXPECT_EQ(constInt.GetInt(), 0);

    kelInterpreterValue pointer(T(TYPE_INT, 1));
    EXPECT_TRUE(pointer.IsPointer());
    EXPECT_EQ(pointer.GetDereference(), nullptr);

    kelInterpreterValue objectPointer(T(TYPE_OBJECT, 1, false, "A"));
    EXPECT_EQ(objectPointer.GetDereference(), nullptr);

    // An unbound reference reports no address at all, whereas a plain value reports its own.
    kelInterpreterValue reference(T(TYPE_INT, 0, true));
    EXPECT_TRUE(reference.IsReference());
    EXPECT_EQ(reference.GetAddress(), nullptr);

    // Objects get an item when built from their type, but a reference to an object owns none and,
    // unbound, has no target to ask.
    kelInterpreterValue objectReference(T(TYPE_OBJECT, 0, true, "A"));
    EXPECT_EQ(objectReference.GetObjectCallStackItem(), nullptr);

    // The braces matter: with parentheses this line would declare a function taking a parameter
    // named TYPE_FUNCTION, not a value. Other one-argument lines of this form use braces for the
    // same reason.
    kelInterpreterValue function{T(TYPE_FUNCTION)};
    EXPECT_TRUE(function.IsFunction());
    EXPECT_EQ(function.GetFunction().GetPtr(), nullptr);

    kelInterpreterValue placeholder(T(TYPE_TEMPLATE, 0, false, "T"));
    EXPECT_EQ(placeholder.GetType(), TYPE_TEMPLATE);
    EXPECT_EQ(placeholder.GetTypeString(), "T");
}

TEST(kelInterpreterValueTest, TypeConstructorGivesObjectsAndArraysAFreshItem)
{
    // The second row has level -1, as dereferencing a plain object type gives, and it still gets
    // an item like a level 0 object.
    const std::vector<std::pair<T, const char*>> cases = {
        {T(TYPE_OBJECT, 0, false, "A"), "Object"},
        {T(TYPE_OBJECT, -1, false, "A"), "Object"},
        {T(TYPE_ARRAY), "Array"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        kelInterpreterValue value(c.first);
        kelInterpreterValue other(c.first);
        kelCallStackItem* item = ItemOf(value);
        ASSERT_NE(item, nullptr);
        // Two values built from the same type must not share an item; sharing begins with copying.
        EXPECT_NE(item, ItemOf(other));
        EXPECT_EQ(item->GetItemName(), c.second);
        EXPECT_TRUE(item->GetVariables().empty());
        EXPECT_FALSE(item->HidesObject());
        EXPECT_EQ(value.GetObjectCallStackItem()->GetShareCount(), 1);
        EXPECT_TRUE(value.GetObjectCallStackItem()->IsOwner());
        EXPECT_EQ(value.GetSizeofValue(), 4);
    }
}

TEST(kelInterpreterValueTest, TargetConstructorPointsWithoutOwning)
{
    // Declared outside the block, so that it can be read after the pointer and the reference to it
    // have ended. Had either owned it, it would be gone by then.
    kelInterpreterValue target(5);
    {
        kelInterpreterValue pointer(T(TYPE_INT, 1), &target);
        EXPECT_TRUE(pointer.IsPointer());
        EXPECT_EQ(pointer.GetDereference(), &target);

        kelInterpreterValue reference(T(TYPE_INT, 0, true), &target);
        EXPECT_TRUE(reference.IsReference());
        EXPECT_EQ(reference.GetAddress(), &target);
        EXPECT_EQ(reference.GetInt(), 5);
    }
    EXPECT_EQ(target.GetInt(), 5);
}

TEST(kelInterpreterValueTest, FunctionValuesShareTheDeclarationHandle)
{
    // An empty handle is enough, because sharing can be followed through its count and through ==
    // without any declaration.
    kelHandle<kelFunctionDeclarationNode> function;
    {
        kelInterpreterValue value(function);
        EXPECT_EQ(value.GetType(), TYPE_FUNCTION);
        EXPECT_EQ(value.GetPointerLevel(), 0);
        EXPECT_FALSE(value.IsReference());
        EXPECT_EQ(function.GetShareCount(), 2);
        {
            // The handle is returned as a share of its own: with the local handle and the value's,
            // that makes 3. The count falls back when the block ends.
            kelHandle<kelFunctionDeclarationNode> share = value.GetFunction();
            EXPECT_TRUE(share == function);
            EXPECT_EQ(function.GetShareCount(), 3);
        }
        kelInterpreterValue copy(value);
        EXPECT_EQ(function.GetShareCount(), 3);
        // Replacing a function value with an int gives up its share, so the count returns from 3
        // to 2.
        copy = kelInterpreterValue(1);
        EXPECT_EQ(function.GetShareCount(), 2);
        // GetFunction goes through the reference to the target's handle.
        kelInterpreterValue reference(T(TYPE_FUNCTION, 0, true), &value);
        EXPECT_TRUE(reference.GetFunction() == function);
    }
    EXPECT_EQ(function.GetShareCount(), 1);
    // An unbound function reference gives an empty handle.
    EXPECT_EQ(kelInterpreterValue(T(TYPE_FUNCTION, 0, true)).GetFunction().GetPtr(), nullptr);

    // A function value owns its handle at every pointer level.
    kelInterpreterValue functionPointer(T(TYPE_FUNCTION, 1));
    // Copying and then assigning over an already filled function pointer covers both taking and
    // giving up the handle at level 1.
    kelInterpreterValue pointerCopy(functionPointer);
    pointerCopy = functionPointer;
    EXPECT_EQ(pointerCopy.GetFunction().GetPtr(), nullptr);
    EXPECT_EQ(pointerCopy.GetPointerLevel(), 1);
}

TEST(kelInterpreterValueTest, CopyingAStringCopiesTheText)
{
    kelInterpreterValue original("abc");
    kelInterpreterValue copy(original);
    copy = kelInterpreterValue("changed");
    EXPECT_EQ(original.GetString(), "abc");
    EXPECT_EQ(copy.GetString(), "changed");
    // Each string value has a representation address of its own, even when one is a copy of the
    // other.
    EXPECT_NE(original.GetRepAddr(), kelInterpreterValue(original).GetRepAddr());
}

// --- shared texts -------------------------------------------------------------------

// A string value over a text with room for `capacity` characters.
kelInterpreterValue Roomy(const std::string& text, std::size_t capacity)
{
    std::string stored;
    // The room is reserved first and the text assigned afterwards; moving the string into the
    // value hands over the buffer with its spare room, which a copy of the string need not keep.
    stored.reserve(capacity);
    stored = text;
    return kelInterpreterValue(std::move(stored));
}

// Concatenates through a copy of the left value, so the left value stays alive and keeps sharing
// the text while the join runs. Tests that want the left side given up call Concatenate with
// std::move themselves.
kelInterpreterValue Joined(const kelInterpreterValue& left, const kelInterpreterValue& right)
{
    return kelInterpreterValue::Concatenate(kelInterpreterValue(left), right);
}

// Used for its address: equal results mean that two values read the same storage. It is null when
// the value has no text that can be read in place.
const char* StoredText(const kelInterpreterValue& value)
{
    std::size_t length = 0;
    return value.GetStoredText(length);
}

TEST(kelInterpreterValueTest, ConcatenationLeavesEveryCopyOfAnEarlierStateAsItWas)
{
    // Copies of every state are kept, as statement values and loop results keep them,
    // and some of them go on growing on their own.
    kelInterpreterValue s = Roomy("ab", 16);
    // Grows alongside the value as a plain std::string and serves as the reference result for
    // every state.
    std::string expected = "ab";
    std::vector<std::pair<kelInterpreterValue, std::string>> kept;
    std::vector<std::pair<kelInterpreterValue, std::string>> branches;
    for (int i = 0; i < 200; ++i) {
        // Each pair holds a copy of the state before this step and the text it must still show at
        // the end.
        kept.emplace_back(s, expected);
        // True for 0, 37, 74, 111, 148 and 185. Each branch joins "!" to the same state that the
        // main value extends right after, so two different endings compete for the place behind
        // one shared start.
        if (i % 37 == 0)
            branches.emplace_back(Joined(s, kelInterpreterValue("!")), expected + "!");
        // Even steps add one character and odd steps add three, so 200 steps take the text from 2
        // to 402 characters. That is far beyond the initial room, so growth within the storage and
        // moves to a larger one both occur.
        s = Joined(s, kelInterpreterValue(i % 2 ? "xyz" : "q"));
        expected += i % 2 ? "xyz" : "q";
    }
    EXPECT_EQ(s.GetString(), expected);
    for (const auto& copy : kept)
        EXPECT_EQ(copy.first.GetString(), copy.second);
    for (const auto& branch : branches)
        EXPECT_EQ(branch.first.GetString(), branch.second);

    // A text joined to itself, and to a copy of an earlier state of itself.
    kelInterpreterValue twice = Joined(s, s);
    EXPECT_EQ(twice.GetString(), expected + expected);
    // Entry 3 was kept before the fourth step, when the text was "abqxyzq". It is a start of the
    // very text it is appended to.
    EXPECT_EQ(Joined(s, kept[3].first).GetString(), expected + kept[3].second);
    EXPECT_EQ(s.GetString(), expected);
}

TEST(kelInterpreterValueTest, AppendingToAllOfASharedTextExtendsItInPlace)
{
    // Room for 64 characters leaves space for the "!" below, so the append has no need of new
    // storage.
    kelInterpreterValue s = Roomy("start", 64);
    const char* storage = StoredText(s);
    ASSERT_NE(storage, nullptr);
    // Two copies are kept: one to be read later and one to be appended to after the text has
    // grown.
    const kelInterpreterValue kept(s);
    const kelInterpreterValue alsoKept(s);
    // At this moment all sharers see the whole text, so the new character can go behind it without
    // changing what the copies show. They keep their own length of 5.
    s = Joined(s, kelInterpreterValue("!"));
    EXPECT_EQ(StoredText(s), storage);
    EXPECT_EQ(s.GetString(), "start!");
    EXPECT_EQ(kept.GetString(), "start");
    // The copies now see only the start of the text, which no NUL ends in storage.
    EXPECT_EQ(StoredText(kept), nullptr);
    EXPECT_EQ(kept.GetStoredString(), nullptr);
    // The conversion must still deliver a terminated "start", although the shared storage now has
    // a "!" as its sixth character.
    EXPECT_STREQ(static_cast<const char*>(kept), "start");

    // A copy that no longer sees all of the text appends into a text of its own.
    const kelInterpreterValue branch = Joined(alsoKept, kelInterpreterValue("?"));
    EXPECT_EQ(branch.GetString(), "start?");
    // The place after "start" is already taken by "!", so writing "?" there would change the other
    // value; hence the separate storage.
    EXPECT_NE(StoredText(branch), storage);
    EXPECT_EQ(s.GetString(), "start!");

    // Growing out of its storage while shared, a text moves to one with room to
    // go on growing, so that appending stays cheap on average.
    const std::size_t capacity = s.GetStoredString()->capacity();
    // Appending as many characters as the whole capacity to the 6 already there cannot fit, so
    // this join is bound to move the text.
    s = Joined(s, kelInterpreterValue(std::string(capacity, 'x')));
    EXPECT_EQ(s.GetString(), "start!" + std::string(capacity, 'x'));
    ASSERT_NE(s.GetStoredString(), nullptr);
    // At least doubling the room is what keeps repeated appends cheap: the number of moves then
    // grows with the logarithm of the length.
    EXPECT_GE(s.GetStoredString()->capacity(), 2 * capacity);
    EXPECT_EQ(kept.GetString(), "start");
}

TEST(kelInterpreterValueTest, AValueLeftAloneWithTheStartOfATextDropsTheRestWhenItAppends)
{
    kelInterpreterValue a = Roomy("abc", 32);
    // Remembered to show at the end that the append reuses this storage instead of taking another.
    const char* storage = StoredText(a);
    {
        // Extends the shared storage to "abcXYZ" while the first value goes on seeing "abc". When
        // the block ends, the first value is the sole user of a text longer than what it sees.
        const kelInterpreterValue longer = Joined(a, kelInterpreterValue("XYZ"));
        EXPECT_EQ(longer.GetString(), "abcXYZ");
    }
    EXPECT_EQ(a.GetString(), "abc");
    // Moving the value in avoids a second share, so the unseen "XYZ" can be cut off and "d"
    // written in its place. With a copy, as Joined makes, the text would still be shared.
    a = kelInterpreterValue::Concatenate(std::move(a), kelInterpreterValue("d"));
    EXPECT_EQ(StoredText(a), storage);
    ASSERT_NE(a.GetStoredString(), nullptr);
    // Reads the whole stored string, which would show any remainder of "XYZ" behind the part the
    // value sees.
    EXPECT_EQ(*a.GetStoredString(), "abcd");
}

TEST(kelInterpreterValueTest, StoredTextIsReadInPlaceUpToTheFirstNul)
{
    const kelInterpreterValue plain("abc");
    // The explicit length keeps the NUL and the "cd" after it. GetStoredText reports 2 characters
    // for this value, GetStoredString all 5.
    const kelInterpreterValue withNul(std::string("ab\0cd", 5));
    const kelInterpreterValue empty("");
    kelInterpreterValue target("target");
    const kelInterpreterValue reference(T(TYPE_STRING, 0, true), &target);
    const kelInterpreterValue unbound(T(TYPE_STRING, 0, true));
    struct Case
    {
        const char* what;
        // A reference, so that the loop asks the named values themselves and not copies of them.
        const kelInterpreterValue& value;
        const char* text;
        std::size_t length;
    } cases[] = {
        {"a plain text", plain, "abc", 3},
        {"a text with a NUL", withNul, "ab", 2},
        {"an empty text", empty, "", 0},
        {"a reference", reference, "target", 6},
    };
    for (const Case& c : cases) {
        // The 99 shows that the call sets the length in every row, also where the result is 0.
        std::size_t length = 99;
        const char* text = c.value.GetStoredText(length);
        ASSERT_NE(text, nullptr) << c.what;
        EXPECT_EQ(length, c.length) << c.what;
        EXPECT_EQ(std::string(text, length), c.text) << c.what;
        // In each row a NUL follows the reported length, so the result also works as a C string.
        EXPECT_EQ(text[length], '\0') << c.what;
        EXPECT_EQ(StoredText(kelInterpreterValue(c.value)), text) << c.what << ": a copy reads the same storage";
    }
    // A reference to a string has no text of its own and hands out the target's storage.
    EXPECT_EQ(StoredText(reference), StoredText(target));
    EXPECT_EQ(reference.GetStoredString(), target.GetStoredString());
    EXPECT_EQ(*withNul.GetStoredString(), std::string("ab\0cd", 5));
    const kelInterpreterValue number(12);
    const kelInterpreterValue letter('c');
    // Numbers, chars and an unbound reference have no stored text; they answer null instead of
    // converting.
    for (const kelInterpreterValue* other : {&unbound, &number, &letter}) {
        EXPECT_EQ(StoredText(*other), nullptr);
        EXPECT_EQ(other->GetStoredString(), nullptr);
    }

    // A value that sees a start holding a NUL still reads in place; appending finds
    // a NUL in the appended part.
    const kelInterpreterValue start(withNul);
    // The shared text is now "ab", NUL, "cdef", of which the earlier copy sees 5 characters. The
    // NUL within that part ends the reading at 2, so unlike the copies of "start" above it needs
    // no terminator at its own end.
    const kelInterpreterValue extended = Joined(withNul, kelInterpreterValue("ef"));
    std::size_t length = 0;
    EXPECT_NE(start.GetStoredText(length), nullptr);
    EXPECT_EQ(length, 2u);
    kelInterpreterValue grown("abc");
    // Asked before the append as well, so an answer of 3 has been given once and must not be
    // repeated: the text becomes "abcd", NUL, "e", which reads as 4 characters.
    ASSERT_NE(grown.GetStoredText(length), nullptr);
    EXPECT_EQ(length, 3u);
    grown = Joined(grown, kelInterpreterValue(std::string("d\0e", 3)));
    ASSERT_NE(grown.GetStoredText(length), nullptr);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(grown.GetString(), std::string("abcd\0e", 6));
}

TEST(kelInterpreterValueTest, ConcatenationGivesAPlainStringOfBothReadings)
{
    kelInterpreterValue target("ref");
    const kelInterpreterValue reference(T(TYPE_STRING, 0, true), &target);
    kelInterpreterValue constText("const");
    // Const is set on the value's type after construction, since the text constructor gives a type
    // without it.
    constText.GetInterpreterTypeRef().SetConst(true);
    struct Case
    {
        const char* what;
        // Held by value, so the loop can move the left operand away without touching the values
        // declared above.
        kelInterpreterValue left;
        kelInterpreterValue right;
        const char* text;
    } cases[] = {
        {"two texts", kelInterpreterValue("ab"), kelInterpreterValue("cd"), "abcd"},
        {"a const text on the left", constText, kelInterpreterValue("!"), "const!"},
        {"a char on the right", kelInterpreterValue("ab"), kelInterpreterValue('x'), "abx"},
        {"an int on the left", kelInterpreterValue(5), kelInterpreterValue("x"), "5x"},
        {"a double on the right", kelInterpreterValue("d="), kelInterpreterValue(2.5), "d=2.500000"},
        {"a reference on the right", kelInterpreterValue("a "), reference, "a ref"},
        {"a reference on the left", reference, kelInterpreterValue("!"), "ref!"},
        {"a reference without target", kelInterpreterValue(""), kelInterpreterValue(T(TYPE_STRING, 0, true)),
         "void"},
    };
    // Each operand contributes what GetString gives for it: 5 gives "5", 2.5 gives "2.500000" and
    // an unbound reference gives "void". The result is a plain string whatever the left operand
    // was, so const and reference do not carry over.
    for (Case& c : cases) {
        const kelInterpreterValue joined = kelInterpreterValue::Concatenate(std::move(c.left), c.right);
        EXPECT_EQ(joined.GetString(), c.text) << c.what;
        EXPECT_EQ(joined.GetTypeString(), "string") << c.what;
        EXPECT_FALSE(joined.IsConst()) << c.what;
        EXPECT_FALSE(joined.IsReference()) << c.what;
    }
    // Joining onto a reference builds a new value and does not write through to the target.
    EXPECT_EQ(target.GetString(), "ref");
    EXPECT_EQ(constText.GetString(), "const");

    kelInterpreterValue both("ab");
    // The left operand is given up by move while the right one names the same value, and both
    // halves must still arrive: "ab" twice gives "abab".
    EXPECT_EQ(kelInterpreterValue::Concatenate(std::move(both), both).GetString(), "abab");
}

TEST(kelInterpreterValueTest, CopyingAnObjectSharesTheItem)
{
    kelInterpreterValue original(T(TYPE_OBJECT, 0, false, "A"));
    // The item is filled before the copies are made, so they can be checked for seeing an existing
    // member as well as later changes.
    ItemOf(original)->AddNewVariable("x", NewValue(kelInterpreterValue(1)));
    kelInterpreterValue copy(original);
    kelInterpreterValue assigned;
    assigned = original;
    EXPECT_EQ(ItemOf(copy), ItemOf(original));
    EXPECT_EQ(ItemOf(assigned), ItemOf(original));
    // The three shares are the first value, the copy and the assigned value.
    EXPECT_EQ(original.GetObjectCallStackItem()->GetShareCount(), 3);

    *ItemOf(copy)->GetValueForVariable("x").GetPtr() = kelInterpreterValue(9);
    EXPECT_EQ(ItemOf(original)->GetValueForVariable("x")->GetInt(), 9);
    // Adding a member through one value shows in the others too, as they refer to one item and not
    // to equal ones. Strings differ here: a change to one copy never shows in another.
    ItemOf(assigned)->AddNewVariable("y", NewValue(kelInterpreterValue(2)));
    EXPECT_TRUE(ItemOf(original)->ExistsVariable("y"));
}

TEST(kelInterpreterValueTest, SettingAnArrayElementThroughACopyChangesTheOriginal)
{
    kelInterpreterValue array{T(TYPE_ARRAY)};
    // Array elements are variables of the item, named by their index as text.
    ItemOf(array)->AddNewVariable("0", NewValue(kelInterpreterValue(1)));
    ItemOf(array)->AddNewVariable("1", NewValue(kelInterpreterValue(2)));
    kelInterpreterValue copy(array);
    *ItemOf(copy)->GetValueForVariable("0").GetPtr() = kelInterpreterValue(42);
    EXPECT_EQ(ItemOf(array)->GetValueForVariable("0")->GetInt(), 42);
    EXPECT_EQ(ItemOf(array)->GetValueForVariable("1")->GetInt(), 2);
}

TEST(kelInterpreterValueTest, TheLastValueSharingAnItemDestroysIt)
{
    // Serves as a probe: the item will hold a second share of this handle, so the count tells
    // whether the item still exists.
    ValueHandle member = NewValue(kelInterpreterValue(1));
    kelInterpreterValue* copy = nullptr;
    {
        kelInterpreterValue object(T(TYPE_OBJECT, 0, false, "A"));
        ItemOf(object)->AddNewVariable("m", member);
        EXPECT_EQ(member.GetShareCount(), 2);
        // On the heap, so that it outlives the block and its end can be chosen.
        copy = new kelInterpreterValue(object);
    }
    // The first object is gone, but the copy keeps the item and with it the member, so the count
    // stays at 2.
    EXPECT_EQ(member.GetShareCount(), 2);
    *copy = kelInterpreterValue("replaced");
    // Assigning another kind gave up the last share of the item. The item's end released the
    // member, leaving the local handle alone.
    EXPECT_EQ(member.GetShareCount(), 1);
    delete copy;
}

TEST(kelInterpreterValueTest, AssignmentReplacesKindAndData)
{
    kelInterpreterValue value("text");
    // The value passes through string, array, const int and double. Each step has to release the
    // previous payload and take over the whole type.
    value = kelInterpreterValue(T(TYPE_ARRAY));
    EXPECT_TRUE(value.IsArray());
    EXPECT_NE(ItemOf(value), nullptr);
    value = kelInterpreterValue(T(TYPE_INT, 0, false, "", true));
    EXPECT_EQ(value.GetType(), TYPE_INT);
    EXPECT_TRUE(value.IsConst());
    // Assignment replaces the type as well, so the const int above does not refuse the new value
    // and its const flag does not survive.
    value = kelInterpreterValue(2.5);
    EXPECT_EQ(value.GetType(), TYPE_DOUBLE);
    EXPECT_FALSE(value.IsConst());
    EXPECT_EQ(value.GetDouble(), 2.5);
}

TEST(kelInterpreterValueTest, SelfAssignmentLeavesTheValueUnchanged)
{
    kelInterpreterValue text("abc");
    // The alias gives a self-assignment without writing the same name on both sides, which some
    // compilers warn about.
    kelInterpreterValue& textAlias = text;
    text = textAlias;
    EXPECT_EQ(text.GetString(), "abc");

    kelInterpreterValue object(T(TYPE_OBJECT, 0, false, "A"));
    ItemOf(object)->AddNewVariable("x", NewValue(kelInterpreterValue(3)));
    kelCallStackItem* item = ItemOf(object);
    kelInterpreterValue& objectAlias = object;
    object = objectAlias;
    EXPECT_EQ(ItemOf(object), item);
    // The value holds the only share here. Giving it up before taking the new one would destroy
    // the item that is being assigned.
    EXPECT_EQ(object.GetObjectCallStackItem()->GetShareCount(), 1);
    EXPECT_EQ(item->GetValueForVariable("x")->GetInt(), 3);
}

TEST(kelInterpreterValueTest, TypeQueriesReadTheValuesOwnType)
{
    kelInterpreterValue text("abc");
    // The queries describe the reference itself, flag included, while the accessors in the next
    // test read the target.
    kelInterpreterValue reference(T(TYPE_STRING, 0, true), &text);
    EXPECT_TRUE(reference.IsString());
    EXPECT_TRUE(reference.IsReference());
    EXPECT_EQ(reference.GetTypeString(), "string&");
    EXPECT_TRUE(reference.GetInterpreterType() == T(TYPE_STRING, 0, true));
    // GetInterpreterTypeRef gives access to the value's own type, so const set here stays with the
    // reference and does not reach the target.
    reference.GetInterpreterTypeRef().SetConst(true);
    EXPECT_TRUE(reference.IsConst());
    EXPECT_FALSE(text.IsConst());

    kelInterpreterValue pointer(T(TYPE_STRING, 1, false, "", true), &text);
    // A pointer to a string is not a string, but a pointer to a function, checked below, still
    // counts as a function.
    EXPECT_FALSE(pointer.IsString());
    EXPECT_TRUE(pointer.IsPointer());
    EXPECT_TRUE(pointer.IsConst());
    EXPECT_EQ(pointer.GetPointerLevel(), 1);
    EXPECT_FALSE(kelInterpreterValue(T(TYPE_OBJECT, 1, false, "A")).IsObject());
    EXPECT_TRUE(kelInterpreterValue(T(TYPE_FUNCTION, 1)).IsFunction());
}

TEST(kelInterpreterValueTest, AccessorsFollowReferences)
{
    kelInterpreterValue target(5);
    kelInterpreterValue reference(T(TYPE_INT, 0, true), &target);
    EXPECT_EQ(reference.GetInt(), 5);
    EXPECT_EQ(reference.GetDouble(), 5.0);
    EXPECT_TRUE(reference.GetBool());
    // The number becomes the character with code 5, not the digit "5".
    EXPECT_EQ(reference.GetChar(), 5);
    EXPECT_EQ(reference.GetString(), "5");

    kelInterpreterValue text("2.5");
    kelInterpreterValue textReference(T(TYPE_STRING, 0, true), &text);
    // A reference to a reference: the reading passes through both to the text "2.5", which then
    // converts to 2.5 or, cut off, to 2.
    kelInterpreterValue outer(T(TYPE_STRING, 0, true), &textReference);
    EXPECT_EQ(outer.GetString(), "2.5");
    EXPECT_EQ(outer.GetDouble(), 2.5);
    EXPECT_EQ(outer.GetInt(), 2);
}

// A value and what each accessor must return for it, the last field standing for both text
// accessors.
struct ReadingCase
{
    const char* what;
    kelInterpreterValue value;
    long asInt;
    double asDouble;
    char asChar;
    bool asBool;
    std::string asString;
};

TEST(kelInterpreterValueTest, AccessorsConvertOtherKinds)
{
    // A string gives the number at its start, so "12abc" reads as 12 and "3.7" as int 3. Its char
    // reading is that number too, not its first letter. Among these strings "true" alone reads as
    // true; "12abc" is false despite its number. For int 300 the char keeps the low byte: 300 -
    // 256 = 44. A function reads as -1 and as true.
    const std::vector<ReadingCase> cases = {
        {"string 12abc", kelInterpreterValue("12abc"), 12, 12.0, 12, false, "12abc"},
        {"string true", kelInterpreterValue("true"), 0, 0.0, 0, true, "true"},
        {"string 3.7", kelInterpreterValue("3.7"), 3, 3.7, 3, false, "3.7"},
        {"double 2.5", kelInterpreterValue(2.5), 2, 2.5, 2, true, "2.500000"},
        {"int 300", kelInterpreterValue(300), 300, 300.0, 44, true, "300"},
        {"int 0", kelInterpreterValue(0), 0, 0.0, 0, false, "0"},
        {"char A", kelInterpreterValue('A'), 65, 65.0, 'A', true, "A"},
        {"bool true", kelInterpreterValue(true), 1, 1.0, 1, true, "true"},
        {"bool false", kelInterpreterValue(false), 0, 0.0, 0, false, "false"},
        {"void", kelInterpreterValue(), 0, 0.0, 0, false, "void"},
        {"unknown", kelInterpreterValue(T(TYPE_UNKNOWN)), 0, 0.0, 0, false, "void"},
        {"function", kelInterpreterValue(T(TYPE_FUNCTION)), -1, -1.0, -1, true, "function"},
    };
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.value.GetInt(), c.asInt);
        EXPECT_DOUBLE_EQ(c.value.GetDouble(), c.asDouble);
        EXPECT_EQ(c.value.GetChar(), c.asChar);
        EXPECT_EQ(c.value.GetBool(), c.asBool);
        EXPECT_EQ(c.value.GetString(), c.asString);
        EXPECT_EQ(c.value.GetInfoString(), c.asString);
    }
}

// Like ReadingCase but without the text, as these rows are about numeric limits.
struct NumberReadingCase
{
    const char* what;
    kelInterpreterValue value;
    long asInt;
    double asDouble;
    char asChar;
    bool asBool;
};

TEST(kelInterpreterValueTest, NumbersReadAlikeDirectlyAndThroughAReference)
{
    const double nan = std::nan("");
    // Doubles lose their fraction toward zero, so -3.99 gives -3. Beyond 32 bits the low part
    // remains: 4294967297 is 2 to the power 32 plus 1 and gives 1, while 1e30 gives 0. The char
    // takes the low byte, so -129 becomes 127 and the smallest int becomes 0. NaN reads as int 0
    // but as true.
    const std::vector<NumberReadingCase> cases = {
        {"double -3.99", kelInterpreterValue(-3.99), -3, -3.99, -3, true},
        {"double 300.7", kelInterpreterValue(300.7), 300, 300.7, 44, true},
        {"double beyond 32 bits", kelInterpreterValue(4294967297.0), 1, 4294967297.0, 1, true},
        {"double beyond 64 bits", kelInterpreterValue(1e30), 0, 1e30, 0, true},
        {"double NaN", kelInterpreterValue(nan), 0, nan, 0, true},
        {"double -0.0", kelInterpreterValue(-0.0), 0, -0.0, 0, false},
        {"int -129", kelInterpreterValue(-129), -129, -129.0, 127, true},
        {"int min", kelInterpreterValue(INT32_MIN), INT32_MIN, INT32_MIN, 0, true},
        {"char -1", kelInterpreterValue(static_cast<char>(-1)), -1, -1.0, -1, true},
        {"char 0", kelInterpreterValue('\0'), 0, 0.0, 0, false},
        {"bool true", kelInterpreterValue(true), 1, 1.0, 1, true},
    };
    for (const NumberReadingCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The constructor takes a target that is not const, hence the cast; the reference is used
        // for reading and never written through.
        const kelInterpreterValue reference(T(c.value.GetType(), 0, true), const_cast<kelInterpreterValue*>(&c.value));
        for (const kelInterpreterValue* value : {&c.value, &reference}) {
            EXPECT_EQ(value->GetInt(), c.asInt);
            // NaN compares unequal even to itself, so it needs a check of its own.
            if (std::isnan(c.asDouble))
                EXPECT_TRUE(std::isnan(value->GetDouble()));
            else
                EXPECT_EQ(value->GetDouble(), c.asDouble);
            EXPECT_EQ(value->GetChar(), c.asChar);
            EXPECT_EQ(value->GetBool(), c.asBool);
        }
    }
}

TEST(kelInterpreterValueTest, ObjectAndArrayReadings)
{
    kelInterpreterValue object(T(TYPE_OBJECT, 0, false, "A"));
    kelInterpreterValue array{T(TYPE_ARRAY)};
    char text[64];
    // The expected text ends in the item's address cut to 32 bits, which is why the pointer is
    // narrowed before printing. The word is lower case for objects and capitalised for arrays.
    std::snprintf(text, sizeof text, "object 0x%x",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(ItemOf(object))));
    EXPECT_EQ(object.GetString(), text);
    std::snprintf(text, sizeof text, "Array 0x%x",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(ItemOf(array))));
    EXPECT_EQ(array.GetString(), text);
    for (const kelInterpreterValue* v : {&object, &array}) {
        EXPECT_EQ(v->GetInt(), -1);
        EXPECT_EQ(v->GetDouble(), -1.0);
        EXPECT_EQ(v->GetChar(), -1);
        EXPECT_TRUE(v->GetBool());
    }
}

TEST(kelInterpreterValueTest, PointersOfAnAccessorsOwnKindReadTheirAddress)
{
    // All targets hold zero, so a reading other than zero can only come from the pointer's address
    // and not from what it points to.
    kelInterpreterValue number(0);
    kelInterpreterValue truth(false);
    kelInterpreterValue real(0.0);
    kelInterpreterValue letter('\0');

    kelInterpreterValue intPointer(T(TYPE_INT, 1), &number);
    kelInterpreterValue boolPointer(T(TYPE_BOOL, 1), &truth);
    kelInterpreterValue doublePointer(T(TYPE_DOUBLE, 1), &real);
    kelInterpreterValue charPointer(T(TYPE_CHAR, 2), &letter);
    EXPECT_NE(intPointer.GetInt(), 0);
    EXPECT_TRUE(boolPointer.GetBool());
    EXPECT_NE(doublePointer.GetDouble(), 0.0);
    EXPECT_NE(charPointer.GetChar(), 0);

    // Null pointers of the same kinds read as zero and false, which makes a pointer usable as a
    // condition.
    EXPECT_EQ(kelInterpreterValue(T(TYPE_INT, 1)).GetInt(), 0);
    EXPECT_FALSE(kelInterpreterValue(T(TYPE_BOOL, 1)).GetBool());
    EXPECT_EQ(kelInterpreterValue(T(TYPE_DOUBLE, 1)).GetDouble(), 0.0);
    EXPECT_EQ(kelInterpreterValue(T(TYPE_CHAR, 2)).GetChar(), 0);
}

TEST(kelInterpreterValueTest, ConversionOperators)
{
    // A const value, to show that these conversions are available without changing it.
    const kelInterpreterValue value(65);
    EXPECT_TRUE(static_cast<bool>(value));
    EXPECT_EQ(static_cast<int>(value), 65);
    EXPECT_EQ(static_cast<char>(value), 'A');
    EXPECT_EQ(static_cast<double>(value), 65.0);
    EXPECT_EQ(static_cast<std::string>(value), "65");
    const kelInterpreterValue no("no");
    EXPECT_FALSE(static_cast<bool>(no));
    const kelInterpreterValue null{T(TYPE_INT, 1)};
    EXPECT_FALSE(static_cast<bool>(null));
}

TEST(kelInterpreterValueTest, TruthOfANonConstValueIsItsBoolReading)
{
    // Repeats the check on values that are not const. The class also converts to pointers, and had
    // such a conversion been chosen here, the text "no" could count as true because its pointer is
    // not null.
    kelInterpreterValue no("no");
    kelInterpreterValue zero(0);
    EXPECT_FALSE(static_cast<bool>(no));
    EXPECT_FALSE(static_cast<bool>(zero));
    bool taken = false;
    if (zero)
        taken = true;
    EXPECT_FALSE(taken);
}

TEST(kelInterpreterValueTest, TextPointerStaysValidWhileTheValueIsUnchanged)
{
    kelInterpreterValue value(2.5);
    // A double has no stored text, so the value has to keep the converted one somewhere for the
    // pointer to remain usable after the call.
    const char* first = static_cast<const char*>(value);
    EXPECT_STREQ(first, "2.500000");
    const char* second = static_cast<const char*>(value);
    // The same address twice means that the second conversion did not replace the text the first
    // pointer refers to.
    EXPECT_EQ(second, first);
    EXPECT_STREQ(second, "2.500000");
}

TEST(kelInterpreterValueTest, EachValueHasATextPointerOfItsOwn)
{
    kelInterpreterValue original("first");
    const char* text = static_cast<const char*>(original);
    {
        // Copies may share a string's characters, but the pointer each hands out is its own.
        // Changing or destroying a copy therefore leaves the pointer taken from the first value
        // intact, as the check after the block shows.
        kelInterpreterValue copy(original);
        kelInterpreterValue assigned;
        assigned = original;
        EXPECT_NE(static_cast<const char*>(copy), text);
        EXPECT_NE(static_cast<const char*>(assigned), text);
        copy = kelInterpreterValue("second");
        EXPECT_STREQ(static_cast<const char*>(copy), "second");
        // The text must follow the value when it is moved, even though a pointer to it was handed
        // out before.
        kelInterpreterValue moved(std::move(copy));
        EXPECT_STREQ(static_cast<const char*>(moved), "second");
    }
    EXPECT_STREQ(text, "first");
    // The text's storage stays the value's across a change of its kind.
    original = kelInterpreterValue(7);
    EXPECT_STREQ(static_cast<const char*>(original), "7");
}

// Values are held by the million in frames and arrays.
static_assert(sizeof(kelInterpreterValue) <= 32, "a value is at most 32 bytes");

struct SizeCase
{
    const char* what;
    kelInterpreterValue value;
    int size;
};

TEST(kelInterpreterValueTest, SizeofByKind)
{
    // Longer than 16 characters on purpose: the size of a string is a fixed 16 and does not follow
    // its text.
    kelInterpreterValue text("a long text that does not matter");
    kelInterpreterValue object(T(TYPE_OBJECT, 0, false, "A"));
    ItemOf(object)->AddNewVariable("i", NewValue(kelInterpreterValue(1)));
    ItemOf(object)->AddNewVariable("s", NewValue(kelInterpreterValue("s")));
    ItemOf(object)->AddNewVariable("d", NewValue(kelInterpreterValue(1.0)));
    kelInterpreterValue array{T(TYPE_ARRAY)};
    ItemOf(array)->AddNewVariable("0", NewValue(kelInterpreterValue('a')));
    ItemOf(array)->AddNewVariable("1", NewValue(kelInterpreterValue('b')));
    // Has a member of its own that the derived object must not count when this one is added as its
    // base.
    kelInterpreterValue base(T(TYPE_OBJECT, 0, false, "Base"));
    ItemOf(base)->AddNewVariable("hidden", NewValue(kelInterpreterValue(1)));
    kelInterpreterValue derived(T(TYPE_OBJECT, 0, false, "Derived"));
    ItemOf(derived)->AddBaseObject(*base.GetObjectCallStackItem());

    // An object or array costs 4 plus the sizes of its own members, so int, string and double give
    // 4 + 4 + 16 + 8 = 32 and two chars give 4 + 4 + 4 = 12. A reference has the size of its
    // target. A pointer is 4 at any level, and the last row shows that this is decided before a
    // reference is followed: its target is a string, yet the size is 4.
    const std::vector<SizeCase> cases = {
        {"bool", kelInterpreterValue(true), 4},
        {"char", kelInterpreterValue('c'), 4},
        {"int", kelInterpreterValue(1), 4},
        {"double", kelInterpreterValue(1.0), 8},
        {"void", kelInterpreterValue(), 8},
        {"unknown", kelInterpreterValue(T(TYPE_UNKNOWN)), 8},
        {"template", kelInterpreterValue(T(TYPE_TEMPLATE, 0, false, "T")), 8},
        {"string", kelInterpreterValue("abc"), 16},
        {"function", kelInterpreterValue(T(TYPE_FUNCTION)), 12},
        {"empty object", kelInterpreterValue(T(TYPE_OBJECT, 0, false, "A")), 4},
        {"object with int, string, double", object, 4 + 4 + 16 + 8},
        {"array of two chars", array, 4 + 4 + 4},
        {"base members are not counted", derived, 4},
        {"pointer to object", kelInterpreterValue(T(TYPE_OBJECT, 1, false, "A"), &object), 4},
        {"pointer to double", kelInterpreterValue(T(TYPE_DOUBLE, 2)), 4},
        {"pointer to function", kelInterpreterValue(T(TYPE_FUNCTION, 1)), 4},
        {"reference to string", kelInterpreterValue(T(TYPE_STRING, 0, true), &text), 16},
        {"reference to object", kelInterpreterValue(T(TYPE_OBJECT, 0, true, "A"), &object), 32},
        {"pointer reference", kelInterpreterValue(T(TYPE_INT, 1, true), &text), 4},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(c.value.GetSizeofValue(), c.size) << c.what;
}

TEST(kelInterpreterValueTest, RepresentationAddressByKind)
{
    kelInterpreterValue truth(true);
    kelInterpreterValue letter('x');
    kelInterpreterValue number(7);
    kelInterpreterValue real(1.5);
    for (const kelInterpreterValue* v : {&truth, &letter, &number, &real}) {
        ASSERT_NE(v->GetRepAddr(), nullptr);
        // For these kinds the data lies in the value itself, so the address moves with the value
        // and ends with it.
        EXPECT_TRUE(Inside(v->GetRepAddr(), v, sizeof *v));
    }
    // The address leads to data of the matching C++ type, which is what the casts in these three
    // lines rely on.
    EXPECT_EQ(*static_cast<const int*>(number.GetRepAddr()), 7);
    EXPECT_EQ(*static_cast<const double*>(real.GetRepAddr()), 1.5);
    EXPECT_EQ(*static_cast<const char*>(letter.GetRepAddr()), 'x');

    // Copies of a string share their text, but each has an address of its own,
    // which the text changing does not move.
    kelInterpreterValue text("abc");
    kelInterpreterValue textCopy(text);
    ASSERT_NE(text.GetRepAddr(), nullptr);
    EXPECT_TRUE(Inside(text.GetRepAddr(), &text, sizeof text));
    EXPECT_NE(textCopy.GetRepAddr(), text.GetRepAddr());
    // Taken before the value is replaced by a longer text, to compare with the address afterwards.
    const void* address = text.GetRepAddr();
    text = kelInterpreterValue::Concatenate(kelInterpreterValue(text), kelInterpreterValue("def"));
    EXPECT_EQ(text.GetRepAddr(), address);

    kelInterpreterValue object(T(TYPE_OBJECT, 0, false, "A"));
    // An object gives the address of its shared item, so copies of an object agree on it. An array
    // has an item as well but answers null below.
    EXPECT_EQ(object.GetRepAddr(), ItemOf(object));

    EXPECT_EQ(kelInterpreterValue().GetRepAddr(), nullptr);
    EXPECT_EQ(kelInterpreterValue(T(TYPE_ARRAY)).GetRepAddr(), nullptr);
    EXPECT_EQ(kelInterpreterValue(T(TYPE_FUNCTION)).GetRepAddr(), nullptr);
    EXPECT_EQ(kelInterpreterValue(T(TYPE_UNKNOWN)).GetRepAddr(), nullptr);
    EXPECT_EQ(kelInterpreterValue(T(TYPE_TEMPLATE, 0, false, "T")).GetRepAddr(), nullptr);

    // The kind alone decides: an int pointer gives the address of its stored word.
    kelInterpreterValue pointer(T(TYPE_INT, 1), &number);
    EXPECT_TRUE(Inside(pointer.GetRepAddr(), &pointer, sizeof pointer));
}

struct NullCase
{
    const char* what;
    kelInterpreterValue value;
    bool isNull;
};

TEST(kelInterpreterValueTest, IsNullOnlyForIntZeroAndDoubleZero)
{
    kelInterpreterValue target(1);
    // Just int and double can be null, and by their stored zero. An int pointer without target
    // qualifies through its kind, whereas null pointers of kind object or string do not. Zero
    // values of other kinds, such as false or an empty string, are not null either. Negative zero
    // counts because it compares equal to zero.
    const std::vector<NullCase> cases = {
        {"int 0", kelInterpreterValue(0), true},
        {"double 0.0", kelInterpreterValue(0.0), true},
        {"double -0.0", kelInterpreterValue(-0.0), true},
        {"null int pointer", kelInterpreterValue(T(TYPE_INT, 2)), true},
        {"int 1", kelInterpreterValue(1), false},
        {"double 0.5", kelInterpreterValue(0.5), false},
        {"bool false", kelInterpreterValue(false), false},
        {"char 0", kelInterpreterValue('\0'), false},
        {"void", kelInterpreterValue(), false},
        {"empty string", kelInterpreterValue(""), false},
        {"string 0", kelInterpreterValue("0"), false},
        {"null object pointer", kelInterpreterValue(T(TYPE_OBJECT, 1, false, "A")), false},
        {"null string pointer", kelInterpreterValue(T(TYPE_STRING, 1)), false},
        {"non-null int pointer", kelInterpreterValue(T(TYPE_INT, 1), &target), false},
    };
    for (const NullCase& c : cases)
        EXPECT_EQ(c.value.IsNull(), c.isNull) << c.what;
}

TEST(kelInterpreterValueTest, ObjectItemHandleThroughReferences)
{
    kelInterpreterValue object(T(TYPE_OBJECT, 0, false, "A"));
    kelInterpreterValue reference(T(TYPE_OBJECT, 0, true, "A"), &object);
    kelInterpreterValue outer(T(TYPE_OBJECT, 0, true, "A"), &reference);
    // The pointers to the handles are compared, not just the items: a reference passes on the
    // target's own handle and adds no share.
    EXPECT_EQ(reference.GetObjectCallStackItem(), object.GetObjectCallStackItem());
    EXPECT_EQ(outer.GetObjectCallStackItem(), object.GetObjectCallStackItem());
    EXPECT_EQ(kelInterpreterValue(T(TYPE_ARRAY, 0, true)).GetObjectCallStackItem(), nullptr);
}

TEST(kelInterpreterValueTest, SetTypeWithAnEqualTypeChangesNothing)
{
    kelInterpreterValue text("abc");
    // Types compare equal without regard to const or, for strings, the name. SetType therefore
    // sees nothing to do, and even the const flag of the new type is not taken over.
    text.SetType(T(TYPE_STRING, 0, false, "string", true));
    EXPECT_EQ(text.GetString(), "abc");
    EXPECT_FALSE(text.IsConst());

    // The same rule the other way round: an existing const is not removed by an equal type without
    // it.
    kelInterpreterValue constant(T(TYPE_INT, 0, false, "", true));
    constant.SetType(T(TYPE_INT));
    EXPECT_TRUE(constant.IsConst());

    kelInterpreterValue object(T(TYPE_OBJECT, 0, false, "A"));
    kelCallStackItem* item = ItemOf(object);
    object.SetType(T(TYPE_OBJECT, 0, false, "A"));
    // Still the same item, so the object's members would survive such a call.
    EXPECT_EQ(ItemOf(object), item);
}

TEST(kelInterpreterValueTest, SetTypeWithAnotherTypeGivesFreshStorage)
{
    kelInterpreterValue value(5);
    // The 5 is not converted: a different type means new storage, which starts at 0.0. The const
    // flag is taken over this time, as the types differ.
    value.SetType(T(TYPE_DOUBLE, 0, false, "", true));
    EXPECT_EQ(value.GetType(), TYPE_DOUBLE);
    EXPECT_TRUE(value.IsConst());
    EXPECT_EQ(value.GetDouble(), 0.0);

    value.SetType(T(TYPE_STRING));
    EXPECT_TRUE(value.IsString());
    EXPECT_FALSE(value.IsConst());
    EXPECT_EQ(value.GetString(), "");

    kelInterpreterValue text("abc");
    // A change of pointer level alone is enough to make the types differ, and the text gives way
    // to a null pointer.
    text.SetType(T(TYPE_STRING, 1));
    EXPECT_TRUE(text.IsPointer());
    EXPECT_EQ(text.GetDereference(), nullptr);

    kelInterpreterValue object(T(TYPE_OBJECT, 0, false, "A"));
    ItemOf(object)->AddNewVariable("x", NewValue(kelInterpreterValue(1)));
    // Holds a share of the first item, so what happens to that item can be seen after the object
    // has left it.
    kelInterpreterValue keep(object);
    // The class name alone differs. The object gets a new, empty item and gives up its share of
    // the old one, which stays with the other value, members included.
    object.SetType(T(TYPE_OBJECT, 0, false, "B"));
    EXPECT_EQ(object.GetTypeString(), "B");
    ASSERT_NE(ItemOf(object), nullptr);
    EXPECT_NE(ItemOf(object), ItemOf(keep));
    EXPECT_TRUE(ItemOf(object)->GetVariables().empty());
    EXPECT_EQ(ItemOf(object)->GetItemName(), "Object");
    EXPECT_EQ(keep.GetObjectCallStackItem()->GetShareCount(), 1);
    EXPECT_TRUE(ItemOf(keep)->ExistsVariable("x"));

    value.SetType(T(TYPE_ARRAY));
    ASSERT_NE(ItemOf(value), nullptr);
    EXPECT_EQ(ItemOf(value)->GetItemName(), "Array");
}

TEST(kelInterpreterValueTest, AddressAndDereference)
{
    // The four values cover a plain value, a pointer, a reference and a reference to a pointer.
    kelInterpreterValue target(5);
    kelInterpreterValue pointer(T(TYPE_INT, 1), &target);
    kelInterpreterValue reference(T(TYPE_INT, 0, true), &target);
    kelInterpreterValue pointerReference(T(TYPE_INT, 1, true), &pointer);

    // GetAddress follows references but not pointers: the pointer gives its own address, and a
    // reference gives that of its target.
    EXPECT_EQ(target.GetAddress(), &target);
    EXPECT_EQ(pointer.GetAddress(), &pointer);
    EXPECT_EQ(reference.GetAddress(), &target);
    EXPECT_EQ(pointerReference.GetAddress(), &pointer);

    EXPECT_EQ(pointer.GetDereference(), &target);
    // GetDereference first follows the reference to the pointer and then takes one step through
    // it. Without a pointer at that place, as in the two checks after this, the answer is null.
    EXPECT_EQ(pointerReference.GetDereference(), &target);
    EXPECT_EQ(target.GetDereference(), nullptr);
    EXPECT_EQ(reference.GetDereference(), nullptr);
    EXPECT_EQ(kelInterpreterValue(T(TYPE_INT, 1)).GetDereference(), nullptr);
}

TEST(kelInterpreterValueTest, DeletePointerDestroysThePointee)
{
    // The member's count shows whether the pointee has really been destroyed, as its item holds
    // the second share.
    ValueHandle member = NewValue(kelInterpreterValue(1));
    kelInterpreterValue* pointee = new kelInterpreterValue(T(TYPE_OBJECT, 0, false, "A"));
    ItemOf(*pointee)->AddNewVariable("m", member);
    EXPECT_EQ(member.GetShareCount(), 2);

    kelInterpreterValue pointer(T(TYPE_OBJECT, 1, false, "A"), pointee);
    // Captured to show that deleting a real target stays silent, unlike the null case further
    // down.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(pointer.DeletePointer());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(member.GetShareCount(), 1);
    EXPECT_TRUE(pointer.IsPointer());
    // The pointer is left null and does not keep the address of the destroyed value, so another
    // delete would take the null path.
    EXPECT_EQ(pointer.GetDereference(), nullptr);
}

TEST(kelInterpreterValueTest, DeletePointerThroughAReference)
{
    // The new value has no other owner: DeletePointer is what ends it, so the target of such a
    // pointer must come from new.
    kelInterpreterValue pointer(T(TYPE_STRING, 1), new kelInterpreterValue("heap"));
    kelInterpreterValue reference(T(TYPE_STRING, 1, true), &pointer);
    EXPECT_TRUE(reference.DeletePointer());
    // The reference was asked, but the pointer behind it is the one that must be cleared.
    EXPECT_EQ(pointer.GetDereference(), nullptr);
}

TEST(kelInterpreterValueTest, DeletePointerOnNullWarnsAndOnNonPointerRefuses)
{
    kelInterpreterValue null(T(TYPE_INT, 1));
    testing::internal::CaptureStderr();
    // Deleting null counts as success and only leaves a message on stderr; false is kept for
    // values that are no pointers.
    EXPECT_TRUE(null.DeletePointer());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: deleting 0 pointer !\n");

    kelInterpreterValue number(5);
    kelInterpreterValue reference(T(TYPE_INT, 0, true), &number);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(number.DeletePointer());
    // Refused because the target is a plain int: a reference does not count as a pointer. No
    // message is written in these cases, and the number is still there afterwards.
    EXPECT_FALSE(reference.DeletePointer());
    EXPECT_FALSE(kelInterpreterValue("text").DeletePointer());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(number.GetInt(), 5);
}

// --- anchored references ---------------------------------------------------------------

TEST(kelInterpreterValueTest, AnchoredReferencesNoticeTheirTargetDying)
{
    // On the heap, so that the test can end the target while the references to it live on.
    kelInterpreterValue* target = new kelInterpreterValue("text");
    kelInterpreterValue reference(T(TYPE_STRING, 0, true), target);
    reference.AnchorReference();
    // Copying and assigning carry the anchor along, which is why all three references notice the
    // target's end below without being anchored one by one.
    kelInterpreterValue copy(reference);
    kelInterpreterValue assigned;
    assigned = reference;
    EXPECT_FALSE(reference.IsDanglingReference());

    // Another registered target dying does not make this one look dead.
    {
        kelInterpreterValue other(1);
        kelInterpreterValue toOther(T(TYPE_INT, 0, true), &other);
        toOther.AnchorReference();
    }
    EXPECT_FALSE(copy.IsDanglingReference());
    EXPECT_EQ(copy.GetString(), "text");
    EXPECT_EQ(copy.GetAddress(), target);

    // From here on the three references must answer without touching the freed memory.
    delete target;
    for (kelInterpreterValue* dangling : {&reference, &copy, &assigned}) {
        EXPECT_TRUE(dangling->IsDanglingReference());
        // The type keeps its reference flag. What is lost is the target, so the readings become
        // those of void and the size becomes 0.
        EXPECT_TRUE(dangling->IsReference());
        EXPECT_EQ(dangling->GetAddress(), nullptr);
        EXPECT_EQ(dangling->GetString(), "void");
        EXPECT_EQ(dangling->GetInt(), 0);
        EXPECT_EQ(dangling->GetSizeofValue(), 0);
        EXPECT_EQ(dangling->GetObjectCallStackItem(), nullptr);
        EXPECT_EQ(dangling->CopyValue().GetType(), TYPE_VOID);
        // Writing through the reference has nowhere to go and is refused, whereas the readings
        // above simply give empty results.
        EXPECT_FALSE(dangling->CastAndAssign(kelInterpreterValue("new")));
        *dangling = kelInterpreterValue("new");
    }
    // Binding to a dead reference binds to nothing.
    kelInterpreterValue rebound;
    rebound.SetRef(&reference, reference.GetInterpreterTypeRef());
    EXPECT_EQ(rebound.GetAddress(), nullptr);
}

TEST(kelInterpreterValueTest, AValueBornWhereADeadTargetLivedIsNotTakenForIt)
{
    // Storage of its own makes sure that both values live at the same address, which two heap
    // allocations could not promise. It must have the alignment of the class for placement new.
    alignas(kelInterpreterValue) unsigned char storage[sizeof(kelInterpreterValue)];
    kelInterpreterValue* first = new (storage) kelInterpreterValue(1);
    kelInterpreterValue old(T(TYPE_INT, 0, true), first);
    old.AnchorReference();
    // Ends the value's life but keeps the bytes. Values made by placement new need this explicit
    // call, as nothing else destroys them.
    first->~kelInterpreterValue();

    kelInterpreterValue* second = new (storage) kelInterpreterValue(2);
    kelInterpreterValue fresh(T(TYPE_INT, 0, true), second);
    fresh.AnchorReference();
    // The address held by the old reference is in use again, so the address alone could not tell
    // the two lives apart. The old reference must read 0 and not the 2 that now lives there.
    EXPECT_TRUE(old.IsDanglingReference());
    EXPECT_EQ(old.GetInt(), 0);
    EXPECT_FALSE(fresh.IsDanglingReference());
    EXPECT_EQ(fresh.GetInt(), 2);
    second->~kelInterpreterValue();
    EXPECT_TRUE(fresh.IsDanglingReference());
}

TEST(kelInterpreterValueTest, ManyTargetsDyingInAnyOrderLeaveTheOthersAlive)
{
    const int count = 3000;
    std::vector<kelInterpreterValue*> targets;
    std::vector<kelInterpreterValue> references;
    // With the room reserved, the vector never has to relocate the references it already holds
    // while the loop adds more.
    references.reserve(count);
    for (int index = 0; index < count; ++index) {
        targets.push_back(new kelInterpreterValue(index));
        references.emplace_back(T(TYPE_INT, 0, true), targets.back());
        references.back().AnchorReference();
    }
    // About every third target dies, in an order unrelated to their addresses.
    std::vector<int> order;
    // Visits the 1000 multiples of 3. Multiplying by 7919, which shares no factor with 3000, and
    // taking the remainder reorders them without repeats: 3 becomes 2757 and 6 becomes 2514. No
    // target is thus deleted twice, and the largest product, about 23.7 million, fits an int.
    for (int index = 0; index < count; index += 3)
        order.push_back((index * 7919) % count / 3 * 3);
    for (int index : order) {
        delete targets[index];
        // The null marks the target as dead for the checks below and makes the final deletion of
        // all entries harmless, since deleting null does nothing.
        targets[index] = nullptr;
    }
    for (int index = 0; index < count; ++index) {
        // An assertion rather than an expectation, so that a mismatch stops the test instead of
        // printing up to 3000 failures.
        ASSERT_EQ(references[index].IsDanglingReference(), targets[index] == nullptr) << index;
        if (targets[index]) {
            EXPECT_EQ(references[index].GetInt(), index);
        }
    }
    for (kelInterpreterValue* target : targets)
        delete target;
}

TEST(kelInterpreterValueTest, ManyPointerTargetsDyingInAnyOrderLeaveTheOthersReachable)
{
    const int count = 3000;
    std::vector<kelInterpreterValue*> targets;
    std::vector<kelInterpreterValue> pointers;
    pointers.reserve(count);
    for (int index = 0; index < count; ++index) {
        targets.push_back(new kelInterpreterValue(index));
        // These are pointers and never get an AnchorReference call, yet they must notice the end
        // of their target as well.
        pointers.emplace_back(T(TYPE_INT, 1), targets.back());
    }
    // About every third target dies, in an order unrelated to their addresses.
    for (int index = 0; index < count; index += 3) {
        // The same reordering as in the test above, applied directly: each multiple of 3 below
        // 3000 comes up exactly once.
        const int dying = (index * 7919) % count / 3 * 3;
        delete targets[dying];
        targets[dying] = nullptr;
    }
    for (int index = 0; index < count; ++index) {
        // One comparison covers both cases, since the entry of a dead target is null and so must
        // be the pointer's answer.
        ASSERT_EQ(pointers[index].GetDereference(), targets[index]) << index;
        if (targets[index]) {
            EXPECT_EQ(pointers[index].GetDereference()->GetInt(), index);
        }
    }
    for (kelInterpreterValue* target : targets)
        delete target;
    // By now the remaining targets have been deleted too, so every pointer must have become null.
    for (const kelInterpreterValue& pointer : pointers)
        EXPECT_EQ(pointer.GetDereference(), nullptr);
}

// A global, because the deleter is a plain function and has no other place to count in.
static int g_nCountedItemEnds = 0;

// Takes over the ending of an item completely, so besides counting it must also delete the item.
static void CountItemEnd(kelCallStackItem* item)
{
    ++g_nCountedItemEnds;
    delete item;
}

TEST(kelInterpreterValueTest, ObjectItemsEndWithTheirLastShareAndNewObjectsGetFreshOnes)
{
    // Reset so that the count does not depend on an earlier run of this test in the same process.
    g_nCountedItemEnds = 0;
    kelHandle<kelCallStackItem> kept;
    for (int round = 0; round < 3; ++round) {
        kelInterpreterValue ended{T(TYPE_OBJECT)};
        // Set through the handle inside the value. The item goes at the end of the round, when its
        // only value ends.
        ended.GetObjectCallStackItem()->SetDeleter(&CountItemEnd);
        kelInterpreterValue shared{T(TYPE_OBJECT)};
        // Takes a share of this round's item and gives up the one from the round before, so after
        // the loop only the third item is left.
        kept = *shared.GetObjectCallStackItem();
    }
    // Each ended object's item went with its value, by the deleter it was given; the
    // last shared one lives on in its handle.
    EXPECT_EQ(g_nCountedItemEnds, 3);
    ASSERT_NE(kept.GetPtr(), nullptr);
    // The value that created the item ended with its round, which leaves this handle as the sole
    // share.
    EXPECT_EQ(kept.GetShareCount(), 1);
    kept->AddNewVariable("x", kelHandle<kelInterpreterValue>(new kelInterpreterValue(7)));

    // Later objects start empty, owning items of their own, and their end does not
    // take the deleter given to an earlier item.
    for (int round = 0; round < 3; ++round) {
        kelInterpreterValue fresh{T(TYPE_OBJECT)};
        const kelHandle<kelCallStackItem>* item = fresh.GetObjectCallStackItem();
        ASSERT_NE(item->GetPtr(), nullptr);
        EXPECT_NE(item->GetPtr(), kept.GetPtr());
        EXPECT_EQ(item->GetShareCount(), 1);
        EXPECT_TRUE(item->IsOwner());
        // The name "x" was added to the kept item, so finding it here would mean that the new
        // object shares or inherits earlier content.
        EXPECT_EQ((*item)->FindValue("x"), nullptr);
        kelInterpreterValue copy(fresh);
        EXPECT_EQ(item->GetShareCount(), 2);
    }
    // Three more objects have ended, but the count stays at 3: the counting deleter belonged to
    // the earlier items and not to objects in general.
    EXPECT_EQ(g_nCountedItemEnds, 3);
    EXPECT_EQ(kept->FindValue("x")->GetInt(), 7);
}

TEST(kelInterpreterValueTest, OnlyAnchoredReferencesCanDangle)
{
    kelInterpreterValue number(5);
    // Anchoring a plain value has no effect that could be seen here: it is no reference, so it
    // cannot dangle.
    number.AnchorReference();
    EXPECT_FALSE(number.IsDanglingReference());
    kelInterpreterValue unbound(T(TYPE_INT, 0, true));
    unbound.AnchorReference();
    // Having no target from the start is not the same as having lost one; both give a null
    // address, but this query tells them apart.
    EXPECT_FALSE(unbound.IsDanglingReference());
    kelInterpreterValue reference(T(TYPE_INT, 0, true), &number);
    // Answered before the reference has been anchored; the answer stays false after anchoring
    // while the target lives.
    EXPECT_FALSE(reference.IsDanglingReference());
    reference.AnchorReference();
    EXPECT_FALSE(reference.IsDanglingReference());
    EXPECT_EQ(reference.GetInt(), 5);
    // A copy of an anchored reference's target is a plain value.
    kelInterpreterValue value = reference.CopyValue();
    EXPECT_FALSE(value.IsReference());
    EXPECT_FALSE(value.IsDanglingReference());
}

TEST(kelInterpreterValueTest, SetCreatorReachesObjectItemsOnly)
{
    // Declared before the values, so it is destroyed after them and the pointer in the object's
    // item never outlives it.
    TestCreator creator;
    kelInterpreterValue object(T(TYPE_OBJECT, 0, false, "A"));
    object.SetCreator(&creator);
    EXPECT_EQ(ItemOf(object)->GetCreator(), &creator);

    kelInterpreterValue array{T(TYPE_ARRAY)};
    array.SetCreator(&creator);
    // An array has an item too, but SetCreator passes it by.
    EXPECT_EQ(ItemOf(array)->GetCreator(), nullptr);

    kelInterpreterValue number(3);
    number.SetCreator(&creator);
    EXPECT_EQ(number.GetInt(), 3);
    kelInterpreterValue pointer(T(TYPE_OBJECT, 1, false, "A"), &object);
    // The pointer is not followed: had the null reached the object, the creator set above would be
    // gone.
    pointer.SetCreator(nullptr);
    EXPECT_EQ(ItemOf(object)->GetCreator(), &creator);
}

TEST(kelInterpreterValueTest, ValuesNeverCompareEqualAndHaveNoCppText)
{
    kelInterpreterValue a(3);
    kelInterpreterValue b(3);
    // The comparison operators do not look at the contents: even a value compared with itself
    // gives false, and != gives true. They are therefore of no use for searching or sorting
    // values; tests compare what the accessors return.
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(a > b);
    EXPECT_FALSE(a == a);
    std::string out = "kept";
    EXPECT_FALSE(a.GenerateCppCode(out));
    EXPECT_EQ(out, "kept");
}

} // namespace

// AssignInt gives what assigning a new int value gives, whatever the value held;
// SetPlainInt gives a plain int what converting a new int into it gives.
TEST(kelInterpreterValueTest, AssignIntAndSetPlainIntMatchAssigningANewInt)
{
    kelInterpreterValue target(7);
    const kelInterpreterType constInt(TYPE_INT, 0, false, "", true);
    // The starting states are void, double, string, const int and a reference to an int.
    std::vector<kelInterpreterValue> starts;
    starts.emplace_back();
    starts.emplace_back(2.5);
    starts.emplace_back("text");
    starts.emplace_back(constInt);
    kelInterpreterValue reference;
    // Binds the default value to the target, taking over the target's type for the reference.
    reference.SetRef(&target, target.GetInterpreterTypeRef());
    starts.push_back(reference);
    for (const kelInterpreterValue& start : starts) {
        kelInterpreterValue assigned(start);
        kelInterpreterValue expected(start);
        assigned.AssignInt(-42);
        // Ordinary assignment provides the expected result, so the two ways must agree for every
        // start, including whether the value is still a reference afterwards.
        expected = kelInterpreterValue(-42);
        EXPECT_EQ(assigned.GetTypeString(), expected.GetTypeString()) << start.GetTypeString();
        EXPECT_EQ(assigned.IsReference(), expected.IsReference()) << start.GetTypeString();
        EXPECT_EQ(assigned.GetString(), expected.GetString()) << start.GetTypeString();
    }

    // Both start as const ints. SetPlainInt and CastAndAssign must write the 9 despite the const
    // flag and end with the same type.
    kelInterpreterValue stepped(constInt);
    kelInterpreterValue converted(constInt);
    stepped.SetPlainInt(9);
    ASSERT_TRUE(converted.CastAndAssign(kelInterpreterValue(9)));
    EXPECT_EQ(stepped.GetTypeString(), converted.GetTypeString());
    EXPECT_EQ(stepped.GetInt(), 9);
    EXPECT_TRUE(stepped.IsPlainInt());
    // An int reference does not qualify as a plain int, while the const int above does.
    EXPECT_FALSE(reference.IsPlainInt());
}
