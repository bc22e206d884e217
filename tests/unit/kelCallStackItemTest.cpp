// Unit tests of kelInterpreterVariable and kelCallStackItem: shared values,
// lookup by name and alias (own variables first, then base objects depth first),
// small and large items, info strings, sizes, copies and the "this" variable.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include "kelCallStackItem.h"
#include "runtime/kelCreatorInterface.h"
#include "kelInterpreterValue.h"
#include "kelInterpreterVariable.h"

namespace {

typedef kelInterpreterType T;
typedef kelInterpreterValue V;
// Handles count their sharers. Many tests below read that count to see who still holds a value or
// an item.
typedef kelHandle<kelInterpreterValue> ValueHandle;
typedef kelHandle<kelCallStackItem> ItemHandle;

// Copies the value to the heap. The returned handle is its only sharer, so counts in the tests
// start at 1.
ValueHandle NewValue(const V& value)
{
    return ValueHandle(new V(value));
}

// Writes an address the way info strings show it: cut to the width of unsigned and without leading
// zeros. With 32-bit unsigned, 0x7ffc00001234 becomes "0x1234".
std::string Hex(const void* address)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(address)));
    return text;
}

// The int held by the variable that a lookup finds; "none" when nothing is found.
std::string Lookup(const kelCallStackItem& item, const std::string& name)
{
    // The value is read as an int, so a double of 1.5 is reported as "1". Tests that care about
    // the fraction read the value themselves.
    ValueHandle value = item.GetValueForVariable(name);
    return value.GetPtr() ? std::to_string(value->GetInt()) : "none";
}

// The least that the interface asks for. The tests compare its address and never use the list.
class TestCreator : public kelCreatorInterface
{
public:
    const std::list<std::string>& GetAllTemplateTypes() const override { return m_Types; }

private:
    std::list<std::string> m_Types;
};

TEST(kelInterpreterVariableTest, DefaultVariableHasNoNamesAndNoValue)
{
    kelInterpreterVariable variable;
    EXPECT_EQ(variable.GetName(), "");
    EXPECT_EQ(variable.GetAliasName(), "");
    // No value means a null handle here, not a value of some default type.
    EXPECT_EQ(variable.GetValue().GetPtr(), nullptr);
}

// Follows the share count: 1 for the handle alone, 2 with the variable, 3 with the handle that
// GetValue returns, and 1 again once the block has ended.
TEST(kelInterpreterVariableTest, HoldsASharedValue)
{
    ValueHandle value = NewValue(V(5));
    {
        kelInterpreterVariable variable("x", value, "1");
        EXPECT_EQ(variable.GetName(), "x");
        EXPECT_EQ(variable.GetAliasName(), "1");
        EXPECT_EQ(value.GetShareCount(), 2);
        ValueHandle share = variable.GetValue();
        EXPECT_TRUE(share == value);
        EXPECT_EQ(value.GetShareCount(), 3);
    }
    EXPECT_EQ(value.GetShareCount(), 1);
}

// Copying a variable copies the handle and not the value, so a write through the copy is seen by
// the original. Assignment replaces name, alias and value together.
TEST(kelInterpreterVariableTest, CopiesShareTheValue)
{
    kelInterpreterVariable original("x", NewValue(V(1)), "a");
    kelInterpreterVariable copy(original);
    EXPECT_EQ(copy.GetName(), "x");
    EXPECT_EQ(copy.GetAliasName(), "a");
    *copy.GetValue() = V(2);
    EXPECT_EQ(original.GetValue()->GetInt(), 2);

    kelInterpreterVariable assigned("other", NewValue(V(9)), "b");
    assigned = original;
    EXPECT_EQ(assigned.GetName(), "x");
    EXPECT_EQ(assigned.GetAliasName(), "a");
    EXPECT_TRUE(assigned.GetValue() == original.GetValue());
    // Four sharers: original, copy, assigned, and the temporary handle that GetValue returns for
    // this very call.
    EXPECT_EQ(original.GetValue().GetShareCount(), 4);
}

struct MatchCase
{
    const char* name;
    const char* alias;
    const char* probe;
    // The expected answer of both operator== and Matches; operator!= must give the opposite.
    bool found;
};

// An empty alias is compared like any other, so the empty probe finds {"x", ""} but not {"x",
// "1"}. Case counts: "X" does not find "x".
TEST(kelInterpreterVariableTest, StoredVariableMatchesAProbeByNameOrAlias)
{
    const std::vector<MatchCase> cases = {
        {"x", "1", "x", true},  {"x", "1", "1", true},  {"x", "1", "2", false},
        {"x", "", "", true},    {"x", "1", "", false},  {"", "", "", true},
        {"x", "y", "X", false},
    };
    for (const MatchCase& c : cases) {
        // Matching looks at names alone, so a null value handle will do.
        kelInterpreterVariable stored(c.name, ValueHandle(), c.alias);
        kelInterpreterVariable probe(c.probe);
        EXPECT_EQ(stored == probe, c.found) << c.name << "/" << c.alias << " probe " << c.probe;
        EXPECT_EQ(stored != probe, !c.found) << c.name << "/" << c.alias << " probe " << c.probe;
        EXPECT_EQ(stored.Matches(c.probe), c.found);
    }
}

// The comparison is not symmetric. The left side offers its name and its alias, the right side its
// name only. "y" with alias "x" equals the probe "x", but turned round, the probe's "x" and empty
// alias are compared with "y" and fail.
TEST(kelInterpreterVariableTest, MatchingIgnoresTheProbesAlias)
{
    kelInterpreterVariable stored("y", ValueHandle(), "x");
    kelInterpreterVariable probe("x");
    EXPECT_TRUE(stored == probe);
    EXPECT_FALSE(probe == stored);
    kelInterpreterVariable probeWithAlias("z", ValueHandle(), "y");
    EXPECT_FALSE(stored == probeWithAlias);
}

// The aliases run against the names, "z" for "a" and "a" for "b", so an ordering that looked at
// them would give the opposite answers.
TEST(kelInterpreterVariableTest, OrderingComparesNames)
{
    kelInterpreterVariable a("a", ValueHandle(), "z");
    kelInterpreterVariable b("b", ValueHandle(), "a");
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(b > a);
    EXPECT_FALSE(a > b);
    EXPECT_FALSE(a < a);
}

// The form is name{type}=value, with six decimals for a double and "const" as part of the type.
// The alias is not shown.
TEST(kelInterpreterVariableTest, InfoStringAndSize)
{
    EXPECT_EQ(kelInterpreterVariable("x", NewValue(V(5))).GetInfoString(), "x{int}=5");
    EXPECT_EQ(kelInterpreterVariable("s", NewValue(V("abc")), "1").GetInfoString(), "s{string}=abc");
    EXPECT_EQ(kelInterpreterVariable("d", NewValue(V(2.5))).GetInfoString(), "d{double}=2.500000");
    // A value built from a type alone starts at 0 for an int.
    EXPECT_EQ(kelInterpreterVariable("c", NewValue(V(T(TYPE_INT, 0, false, "", true)))).GetInfoString(),
              "c{const int}=0");

    EXPECT_EQ(kelInterpreterVariable("x", NewValue(V(5))).GetSizeofValue(), 4);
    // A string counts a fixed 16, whatever its length; "s" counts the same in the size test of the
    // items.
    EXPECT_EQ(kelInterpreterVariable("s", NewValue(V("abc"))).GetSizeofValue(), 16);
    EXPECT_EQ(kelInterpreterVariable("d", NewValue(V(2.5))).GetSizeofValue(), 8);
}

// The user name decides whether an item is an object. The item name "Object" alone does not make
// it one, as the check before SetUserName shows.
TEST(kelCallStackItemTest, ConstructionAndNames)
{
    kelCallStackItem empty;
    EXPECT_EQ(empty.GetItemName(), "");
    EXPECT_EQ(empty.GetUserName(), "");
    EXPECT_FALSE(empty.HidesObject());
    EXPECT_FALSE(empty.IsObject());
    EXPECT_TRUE(empty.GetVariables().empty());
    EXPECT_EQ(empty.GetBaseObjects(), nullptr);
    EXPECT_EQ(empty.GetCreator(), nullptr);

    // The second argument is the flag that HidesObject returns; without it the flag is false.
    kelCallStackItem frame("?f()", true);
    EXPECT_EQ(frame.GetItemName(), "?f()");
    EXPECT_TRUE(frame.HidesObject());

    kelCallStackItem object("Object");
    EXPECT_FALSE(object.IsObject());
    object.SetUserName("Shape");
    EXPECT_EQ(object.GetUserName(), "Shape");
    EXPECT_TRUE(object.IsObject());

    TestCreator creator;
    // The item keeps the pointer without owning it: the creator is a local variable here and must
    // not be deleted by the item.
    object.SetCreator(&creator);
    EXPECT_EQ(object.GetCreator(), &creator);
}

// Two items with the same name are still different items. Neither is less or greater than the
// other, so these operators give no order to sort by.
TEST(kelCallStackItemTest, ComparisonIsIdentity)
{
    kelCallStackItem a("same");
    kelCallStackItem b("same");
    EXPECT_TRUE(a == a);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(a != a);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(a > b);
    EXPECT_FALSE(a < a);
}

TEST(kelCallStackItemTest, AddNewVariableAppendsInOrderAndSharesTheValue)
{
    kelCallStackItem item("block");
    ValueHandle value = NewValue(V(1));
    EXPECT_TRUE(item.AddNewVariable("a", value));
    EXPECT_TRUE(item.AddNewVariable("b", NewValue(V(2)), "1"));
    EXPECT_TRUE(item.AddNewVariable("c", NewValue(V(3))));
    // The item took a share of the handle it was given and did not copy the value, hence two
    // sharers.
    EXPECT_EQ(value.GetShareCount(), 2);

    std::vector<std::string> names;
    for (const kelInterpreterVariable& variable : item.GetVariables())
        names.push_back(variable.GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));

    // The lookup returns a share of the same value, so writing through it changes what the item
    // holds.
    ValueHandle found = item.GetValueForVariable("a");
    EXPECT_TRUE(found == value);
    *found = V(10);
    EXPECT_EQ(value->GetInt(), 10);
}

// A new name is checked against the aliases as well as the names of the item. "1" is the alias of
// "x", so it cannot become a name, and a refused call leaves the item unchanged.
TEST(kelCallStackItemTest, AddNewVariableRefusesNamesAndAliasesThatExist)
{
    kelCallStackItem item("block");
    EXPECT_TRUE(item.AddNewVariable("x", NewValue(V(1)), "1"));
    EXPECT_FALSE(item.AddNewVariable("x", NewValue(V(2))));
    EXPECT_FALSE(item.AddNewVariable("1", NewValue(V(3))));
    EXPECT_EQ(item.GetVariables().size(), 1u);
    EXPECT_EQ(Lookup(item, "x"), "1");
    EXPECT_EQ(Lookup(item, "1"), "1");

    // An ordinary variable has an empty alias, so the empty name exists once one does.
    EXPECT_TRUE(item.AddNewVariable("y", NewValue(V(4))));
    EXPECT_TRUE(item.ExistsVariable(""));
    EXPECT_FALSE(item.AddNewVariable("", NewValue(V(5))));
    EXPECT_EQ(Lookup(item, ""), "4");
}

// Lookups of one item, from a frame of a few variables up to large items with many.
class kelCallStackItemLookupTest : public testing::TestWithParam<int>
{
protected:
    // "x" (alias "ax") = 1, "p" (alias "q") = 3, "m" (alias "k") = 4, fillers
    // "f<i>" (alias "fa<i>") = 100 + i, then "y" (alias "x") = 2, "n" (alias "k") = 5
    // and "e" (no alias) = 6.
    static void Fill(kelCallStackItem& item, int fillers)
    {
        // An assertion that fails in a helper like this leaves the helper and not the test that
        // called it; the test still counts as failed.
        ASSERT_TRUE(item.AddNewVariable("x", NewValue(V(1)), "ax"));
        ASSERT_TRUE(item.AddNewVariable("p", NewValue(V(3)), "q"));
        ASSERT_TRUE(item.AddNewVariable("m", NewValue(V(4)), "k"));
        for (int i = 0; i < fillers; ++i) {
            const std::string n = std::to_string(i);
            ASSERT_TRUE(item.AddNewVariable("f" + n, NewValue(V(100 + i)), "fa" + n));
        }
        // The new name is checked but the new alias is not: "x" is already a name and "k" already
        // an alias, yet both calls succeed. Lookups of "x" and "k" keep finding the earlier
        // variables.
        ASSERT_TRUE(item.AddNewVariable("y", NewValue(V(2)), "x"));
        ASSERT_TRUE(item.AddNewVariable("n", NewValue(V(5)), "k"));
        ASSERT_TRUE(item.AddNewVariable("e", NewValue(V(6))));
    }

    static void ExpectLookups(const kelCallStackItem& item, int fillers)
    {
        // The shadowed aliases are the cases to watch: "x" gives 1 and not the 2 of "y", and "k"
        // gives 4 and not 5. The empty name gives 6 because "e" is the one variable with an empty
        // alias, and "f" shows that the start of a name is not enough.
        const std::vector<std::pair<const char*, const char*>> expected = {
            {"x", "1"}, {"ax", "1"}, {"y", "2"}, {"p", "3"}, {"q", "3"}, {"m", "4"},
            {"k", "4"}, {"n", "5"}, {"e", "6"}, {"", "6"},   {"missing", "none"}, {"f", "none"},
        };
        for (const auto& e : expected) {
            EXPECT_EQ(Lookup(item, e.first), e.second) << "lookup of '" << e.first << "'";
            // ExistsVariable has to agree with the lookup, found or not.
            EXPECT_EQ(item.ExistsVariable(e.first), std::string(e.second) != "none") << e.first;
        }
        for (int i = 0; i < fillers; ++i) {
            const std::string n = std::to_string(i);
            const std::string value = std::to_string(100 + i);
            ASSERT_EQ(Lookup(item, "f" + n), value);
            ASSERT_EQ(Lookup(item, "fa" + n), value);
        }
        // One number past the last filler, so this name was never added; with 0 fillers it is
        // "f0".
        EXPECT_EQ(Lookup(item, "f" + std::to_string(fillers)), "none");
        // Six variables are added around the fillers.
        EXPECT_EQ(static_cast<int>(item.GetVariables().size()), fillers + 6);
    }
};

// The same answers are expected at each size, so an item that switches to another way of searching
// when it grows must keep the order of the first match.
TEST_P(kelCallStackItemLookupTest, FirstMatchByNameOrAliasInOrderOfAddition)
{
    const int fillers = GetParam();
    kelCallStackItem item("frame");
    Fill(item, fillers);
    ExpectLookups(item, fillers);
}

TEST_P(kelCallStackItemLookupTest, NamesTakenByAnEarlierAliasAreRefused)
{
    const int fillers = GetParam();
    kelCallStackItem item("frame");
    Fill(item, fillers);
    for (const char* taken : {"x", "ax", "q", "k", "p", "e", ""})
        EXPECT_FALSE(item.AddNewVariable(taken, NewValue(V(-1)))) << taken;
    // Without fillers "fa0" is free and the call would succeed, so these checks need at least one.
    if (fillers > 0) {
        EXPECT_FALSE(item.AddNewVariable("fa0", NewValue(V(-1))));
        EXPECT_FALSE(item.AddNewVariable("f" + std::to_string(fillers - 1), NewValue(V(-1))));
    }
    // Run again to show that the refused calls left neither a variable nor a changed lookup
    // behind.
    ExpectLookups(item, fillers);

    // The alias "q" already belongs to "p". The variable is accepted and found by its name, while
    // "q" still leads to "p".
    EXPECT_TRUE(item.AddNewVariable("late", NewValue(V(7)), "q"));
    EXPECT_EQ(Lookup(item, "late"), "7");
    EXPECT_EQ(Lookup(item, "q"), "3");
}

// A copy shares the values but has a list of variables of its own. Additions on one side must stay
// unseen on the other, while a change of a value is seen on each.
TEST_P(kelCallStackItemLookupTest, CopiesLookUpAlikeAndGrowApart)
{
    const int fillers = GetParam();
    kelCallStackItem original("frame");
    Fill(original, fillers);

    kelCallStackItem copy(original);
    ExpectLookups(copy, fillers);
    EXPECT_TRUE(copy.AddNewVariable("z", NewValue(V(8)), "zz"));
    EXPECT_EQ(Lookup(copy, "zz"), "8");
    EXPECT_EQ(Lookup(original, "z"), "none");
    EXPECT_EQ(Lookup(original, "zz"), "none");

    kelCallStackItem assigned("other");
    // The target holds 20 variables of its own before the assignment. They must vanish from the
    // lookup too, so "old3" is first not found and can then be added anew.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(assigned.AddNewVariable("old" + std::to_string(i), NewValue(V(i))));
    assigned = original;
    EXPECT_EQ(assigned.GetItemName(), "frame");
    ExpectLookups(assigned, fillers);
    EXPECT_EQ(Lookup(assigned, "old3"), "none");
    EXPECT_TRUE(assigned.AddNewVariable("old3", NewValue(V(33))));
    EXPECT_EQ(Lookup(assigned, "old3"), "33");
    EXPECT_EQ(Lookup(original, "old3"), "none");

    // The copies share the values.
    *copy.GetValueForVariable("x") = V(11);
    // The new value was written through the copy; reading it by name in one item and by alias in
    // another shows that the three share it.
    EXPECT_EQ(Lookup(original, "x"), "11");
    EXPECT_EQ(Lookup(assigned, "ax"), "11");
}

// Class C derived from A and B in that order; A derived from A1. Every item also
// holds `fillers` variables of its own.
class kelCallStackItemBaseTest : public testing::TestWithParam<int>
{
protected:
    // The items are filled before they are linked, because a derived item refuses a name that one
    // of its bases already answers. Linking items that hold the same name is allowed; the search
    // order then decides which one is seen.
    void SetUp() override
    {
        const int fillers = GetParam();
        Add(*c, "x", 1);
        Add(*a, "x", 2);
        Add(*a, "u", 3);
        Add(*a1, "u", 4);
        Add(*a1, "z", 5);
        Add(*b, "z", 6);
        Add(*b, "w", 7);
        ASSERT_TRUE(b->AddNewVariable("bb", NewValue(V(8)), "balias"));
        // The alias "bb" equals the name of a variable in b. Seen from c it hides that variable
        // and gives 12, while b itself still answers 8.
        ASSERT_TRUE(c->AddNewVariable("cv", NewValue(V(12)), "bb"));
        for (int i = 0; i < fillers; ++i) {
            const std::string n = std::to_string(i);
            Add(*c, "c" + n, 1000 + i);
            Add(*a, "a" + n, 2000 + i);
            Add(*a1, "a1_" + n, 3000 + i);
            Add(*b, "b" + n, 4000 + i);
            // The same name goes into a1 and b, so each filler also checks that a1, reached
            // through a, comes before b.
            Add(*a1, "shared" + n, 5000 + i);
            Add(*b, "shared" + n, 6000 + i);
        }
        a->AddBaseObject(a1);
        // The order of these two calls is the order of the search: a with its own bases first,
        // then b.
        c->AddBaseObject(a);
        c->AddBaseObject(b);
    }

    static void Add(kelCallStackItem& item, const std::string& name, int value)
    {
        ASSERT_TRUE(item.AddNewVariable(name, NewValue(V(value))));
    }

    // Items that serve as bases are held by handles, since a derived item keeps a share of each.
    // The fixture's own share keeps them alive when c is dropped.
    ItemHandle c = ItemHandle(new kelCallStackItem("Object"));
    ItemHandle a = ItemHandle(new kelCallStackItem("BaseClass#A"));
    ItemHandle a1 = ItemHandle(new kelCallStackItem("BaseClass#A1"));
    ItemHandle b = ItemHandle(new kelCallStackItem("BaseClass#B"));
};

// "u" is 3 because a is searched before its base a1. "z" is 5, from a1, although b is a direct
// base of c: the search goes down one branch completely before it takes the next. It never goes
// sideways or upwards, so a does not find the "w" of b.
TEST_P(kelCallStackItemBaseTest, OwnVariablesFirstThenBasesDepthFirstInOrder)
{
    EXPECT_EQ(Lookup(*c, "x"), "1");
    EXPECT_EQ(Lookup(*c, "u"), "3");
    EXPECT_EQ(Lookup(*c, "z"), "5");
    EXPECT_EQ(Lookup(*c, "w"), "7");
    EXPECT_EQ(Lookup(*c, "balias"), "8");
    EXPECT_EQ(Lookup(*c, "bb"), "12");
    EXPECT_EQ(Lookup(*b, "bb"), "8");
    EXPECT_EQ(Lookup(*c, "missing"), "none");
    EXPECT_EQ(Lookup(*a, "z"), "5");
    EXPECT_EQ(Lookup(*a, "w"), "none");
    for (int i = 0; i < GetParam(); ++i) {
        const std::string n = std::to_string(i);
        ASSERT_EQ(Lookup(*c, "c" + n), std::to_string(1000 + i));
        ASSERT_EQ(Lookup(*c, "a" + n), std::to_string(2000 + i));
        ASSERT_EQ(Lookup(*c, "a1_" + n), std::to_string(3000 + i));
        ASSERT_EQ(Lookup(*c, "b" + n), std::to_string(4000 + i));
        ASSERT_EQ(Lookup(*c, "shared" + n), std::to_string(5000 + i));
    }
}

TEST_P(kelCallStackItemBaseTest, NamesOfBaseObjectsExistAndCannotBeAddedAgain)
{
    for (const char* name : {"x", "u", "z", "w", "bb", "balias"}) {
        EXPECT_TRUE(c->ExistsVariable(name)) << name;
        EXPECT_FALSE(c->AddNewVariable(name, NewValue(V(-1)))) << name;
    }
    EXPECT_FALSE(c->ExistsVariable("missing"));
    EXPECT_FALSE(a->ExistsVariable("w"));
    // c refuses "w" because its base b has it, but a knows nothing of b and accepts it. From then
    // on c finds the 9 in a before the 7 in b.
    EXPECT_TRUE(a->AddNewVariable("w", NewValue(V(9))));
    EXPECT_EQ(Lookup(*c, "w"), "9");

    // Bases are shared, not copied: later members of a base are found too.
    Add(*a1, "late", 10);
    // The variable was added two levels down after the links were made, and c still finds it, so
    // no stale result of an earlier search may be used.
    EXPECT_EQ(Lookup(*c, "late"), "10");
    EXPECT_EQ(Lookup(*c, "x"), "1");
}

// Copying an item adds a share to each direct base and does not copy the bases. The count of a is
// 2 for the fixture and c, and 3 while the copy lives.
TEST_P(kelCallStackItemBaseTest, CopiesShareTheBaseItems)
{
    EXPECT_EQ(a.GetShareCount(), 2);
    {
        kelCallStackItem copy(*c);
        EXPECT_EQ(a.GetShareCount(), 3);
        EXPECT_EQ(b.GetShareCount(), 3);
        ASSERT_NE(copy.GetBaseObjects(), nullptr);
        EXPECT_EQ(copy.GetBaseObjects()->size(), 2u);
        EXPECT_EQ(copy.GetBaseObjects()->front().GetPtr(), a.GetPtr());
        EXPECT_EQ(Lookup(copy, "z"), "5");
        // Added to the base after the copy was made, and still found through the copy.
        Add(*b, "w2", 11);
        EXPECT_EQ(Lookup(copy, "w2"), "11");
    }
    EXPECT_EQ(a.GetShareCount(), 2);
    // Dropping the only handle to c destroys it, and its shares of a and b go with it. a1 keeps
    // two sharers, the fixture and a, which is still alive.
    c = ItemHandle();
    EXPECT_EQ(a.GetShareCount(), 1);
    EXPECT_EQ(b.GetShareCount(), 1);
    EXPECT_EQ(a1.GetShareCount(), 2);
}

// From no fillers to a thousand, so that small and large items have to give the same results.
INSTANTIATE_TEST_SUITE_P(Sizes, kelCallStackItemLookupTest, testing::Values(0, 3, 50, 1000));
INSTANTIATE_TEST_SUITE_P(Sizes, kelCallStackItemBaseTest, testing::Values(0, 50, 1000));

// Two ways a name can meet a base. When the base is linked first, the same name is refused and the
// base's value 1 is seen. When the item has the name first, linking is allowed and its own value 3
// wins.
TEST(kelCallStackItemTest, OwnMemberHidesTheBaseMember)
{
    ItemHandle base(new kelCallStackItem("BaseClass#A"));
    ASSERT_TRUE(base->AddNewVariable("x", NewValue(V(1))));
    kelCallStackItem object("Object");
    object.SetUserName("B");
    object.AddBaseObject(base);
    EXPECT_TRUE(object.ExistsVariable("x"));
    EXPECT_FALSE(object.AddNewVariable("x", NewValue(V(2))));
    EXPECT_TRUE(object.GetVariables().empty());
    EXPECT_EQ(Lookup(object, "x"), "1");

    // A member that was already there before the base was added wins.
    kelCallStackItem other("Object");
    ASSERT_TRUE(other.AddNewVariable("x", NewValue(V(3))));
    other.AddBaseObject(base);
    EXPECT_EQ(Lookup(other, "x"), "3");
}

// The text is the item name, ": " and the variables joined by "; ". An item with a user name adds
// that name and its address in braces. Aliases and the variables of base objects do not appear.
TEST(kelCallStackItemTest, InfoStrings)
{
    kelCallStackItem array("Array");
    ASSERT_TRUE(array.AddNewVariable("0", NewValue(V(1))));
    ASSERT_TRUE(array.AddNewVariable("1", NewValue(V(2))));
    EXPECT_EQ(array.GetInfoString(), "Array: 0{int}=1; 1{int}=2");

    // The colon and the space stay when there are no variables.
    EXPECT_EQ(kelCallStackItem("__main()").GetInfoString(), "__main(): ");

    kelCallStackItem object("Object");
    object.SetUserName("Point");
    EXPECT_EQ(object.GetInfoString(), "Object{Point " + Hex(&object) + "}: ");
    ASSERT_TRUE(object.AddNewVariable("x", NewValue(V(3)), "1"));
    ASSERT_TRUE(object.AddNewVariable("name", NewValue(V("p"))));
    EXPECT_EQ(object.GetInfoString(), "Object{Point " + Hex(&object) + "}: x{int}=3; name{string}=p");

    ItemHandle base(new kelCallStackItem("BaseClass#A"));
    ASSERT_TRUE(base->AddNewVariable("hidden", NewValue(V(4))));
    object.AddBaseObject(base);
    EXPECT_EQ(object.GetInfoString(), "Object{Point " + Hex(&object) + "}: x{int}=3; name{string}=p");
}

TEST(kelCallStackItemTest, SizeCountsOwnVariablesOnly)
{
    kelCallStackItem item("Object");
    // An item counts 4 by itself, before any variable.
    EXPECT_EQ(item.GetSizeofValue(), 4);
    ASSERT_TRUE(item.AddNewVariable("i", NewValue(V(1))));
    ASSERT_TRUE(item.AddNewVariable("s", NewValue(V("s"))));
    ASSERT_TRUE(item.AddNewVariable("d", NewValue(V(1.0))));
    // The item's own 4, then 4 for the int, 16 for the string and 8 for the double: 32. Linking a
    // base with an int of its own leaves it at that.
    EXPECT_EQ(item.GetSizeofValue(), 4 + 4 + 16 + 8);

    ItemHandle base(new kelCallStackItem("BaseClass#A"));
    ASSERT_TRUE(base->AddNewVariable("b", NewValue(V(1))));
    item.AddBaseObject(base);
    EXPECT_EQ(item.GetSizeofValue(), 4 + 4 + 16 + 8);
}

// The first call adds an ordinary variable named "this" to the item and later calls return the
// same value. It therefore shows up in the list, in the size and in the info string.
TEST(kelCallStackItemTest, GetThisMakesOneThisVariable)
{
    kelCallStackItem item("?method()");
    ASSERT_TRUE(item.AddNewVariable("x", NewValue(V(1))));
    // Taken before "this" exists, so the later check can show that the pointer adds 4.
    const int size = item.GetSizeofValue();

    ValueHandle first = item.GetThis();
    ValueHandle second = item.GetThis();
    ASSERT_NE(first.GetPtr(), nullptr);
    EXPECT_EQ(first.GetPtr(), second.GetPtr());
    EXPECT_EQ(item.GetVariables().size(), 2u);
    EXPECT_EQ(item.GetVariables().back().GetName(), "this");
    EXPECT_EQ(item.GetVariables().back().GetAliasName(), "");
    EXPECT_EQ(item.GetValueForVariable("this").GetPtr(), first.GetPtr());
    EXPECT_EQ(item.GetSizeofValue(), size + 4);

    // The value is a pointer to an object. Its type has no name because the item was given no user
    // name.
    EXPECT_EQ(first->GetType(), TYPE_OBJECT);
    EXPECT_EQ(first->GetPointerLevel(), 1);
    EXPECT_FALSE(first->IsReference());
    EXPECT_EQ(first->GetInterpreterType().GetName(), "");

    V* self = first->GetDereference();
    ASSERT_NE(self, nullptr);
    EXPECT_TRUE(self->IsObject());
    EXPECT_EQ(self->GetPointerLevel(), 0);
    EXPECT_EQ(self->GetInterpreterType().GetName(), "");
    ASSERT_NE(self->GetObjectCallStackItem(), nullptr);
    EXPECT_EQ(self->GetObjectCallStackItem()->GetPtr(), &item);
    // The way back to the item is a handle that does not own it. An owning one would keep the item
    // alive through its own variable, and here it would also claim an item that lives on the
    // stack.
    EXPECT_FALSE(self->GetObjectCallStackItem()->IsOwner());

    EXPECT_EQ(item.GetInfoString(), "?method(): x{int}=1; this{*}=" + Hex(&item));
}

// The same rule for an item that an object value owns. If "this" counted as a sharer, the item
// would outlive the object and "m" would keep its second share after the block.
TEST(kelCallStackItemTest, ThisOfAnObjectValueDoesNotOwnTheItem)
{
    ValueHandle member = NewValue(V(1));
    {
        V object(T(TYPE_OBJECT, 0, false, "A"));
        kelCallStackItem* item = object.GetObjectCallStackItem()->GetPtr();
        ASSERT_TRUE(item->AddNewVariable("m", member));
        {
            ValueHandle self = item->GetThis();
            EXPECT_EQ(self->GetDereference()->GetObjectCallStackItem()->GetPtr(), item);
        }
        // The handle is gone but the item still holds its "this" variable, and the count shows the
        // object as sole owner.
        EXPECT_EQ(object.GetObjectCallStackItem()->GetShareCount(), 1);
        // 4 for the item, 4 for "m" and 4 for the "this" pointer, which stays in the item: 12.
        EXPECT_EQ(object.GetSizeofValue(), 4 + 4 + 4);
        EXPECT_EQ(member.GetShareCount(), 2);
    }
    EXPECT_EQ(member.GetShareCount(), 1);
}

// GetThis searches by name, and that search includes the bases. A "this" already made in a base is
// returned as it is, and the derived item gets none of its own.
TEST(kelCallStackItemTest, GetThisFindsAThisOfABaseObject)
{
    ItemHandle base(new kelCallStackItem("BaseClass#A"));
    ValueHandle baseThis = base->GetThis();
    kelCallStackItem derived("Object");
    derived.AddBaseObject(base);
    EXPECT_EQ(derived.GetThis().GetPtr(), baseThis.GetPtr());
    EXPECT_TRUE(derived.GetVariables().empty());
}

// Copy construction and assignment must carry over the same things, so one loop checks both
// results. The target of the assignment starts with another name and flag, which have to be
// replaced.
TEST(kelCallStackItemTest, CopyAndAssignmentCopyNamesFlagCreatorAndVariables)
{
    TestCreator creator;
    ValueHandle value = NewValue(V(1));
    kelCallStackItem original("?f()", true);
    original.SetUserName("A");
    original.SetCreator(&creator);
    ASSERT_TRUE(original.AddNewVariable("v", value, "1"));

    kelCallStackItem copy(original);
    kelCallStackItem assigned("old", false);
    assigned = original;
    for (const kelCallStackItem* item : {&copy, &assigned}) {
        EXPECT_EQ(item->GetItemName(), "?f()");
        EXPECT_EQ(item->GetUserName(), "A");
        EXPECT_TRUE(item->HidesObject());
        EXPECT_EQ(item->GetCreator(), &creator);
        EXPECT_EQ(item->GetBaseObjects(), nullptr);
        ASSERT_EQ(item->GetVariables().size(), 1u);
        EXPECT_EQ(item->GetVariables().front().GetAliasName(), "1");
        EXPECT_TRUE(item->GetValueForVariable("v") == value);
    }
    // Sharers are the handle here and one variable each in original, copy and assigned.
    EXPECT_EQ(value.GetShareCount(), 4);

    // Assigning an item to itself through a reference must keep its variable. Clearing the list
    // before copying from it would lose the variable and lower the count.
    kelCallStackItem& alias = assigned;
    assigned = alias;
    EXPECT_EQ(assigned.GetVariables().size(), 1u);
    EXPECT_EQ(value.GetShareCount(), 4);
}

// A "this" made by a copy has to lead to the copy and not to the item it came from, and making it
// leaves the original untouched.
TEST(kelCallStackItemTest, CopiesHaveNoThisObjectOfTheirOwn)
{
    kelCallStackItem original("Object");
    kelCallStackItem copy(original);
    ValueHandle copyThis = copy.GetThis();
    EXPECT_EQ(copyThis->GetDereference()->GetObjectCallStackItem()->GetPtr(), &copy);
    EXPECT_FALSE(original.ExistsVariable("this"));

    kelCallStackItem withThis("Object");
    ValueHandle oldThis = withThis.GetThis();
    // Gives up the outside share, so the item alone holds its old "this" when the assignment
    // replaces its variables.
    oldThis = ValueHandle();
    withThis = original;
    EXPECT_FALSE(withThis.ExistsVariable("this"));
    // The item made a "this" before the assignment, and it must make a new one now that leads to
    // itself, not return the dropped one.
    ValueHandle newThis = withThis.GetThis();
    EXPECT_EQ(newThis->GetDereference()->GetObjectCallStackItem()->GetPtr(), &withThis);
}

TEST(kelCallStackItemTest, DestroyingAnItemReleasesItsVariablesAndBases)
{
    ValueHandle value = NewValue(V(1));
    ItemHandle base(new kelCallStackItem("BaseClass#A"));
    {
        kelCallStackItem item("block");
        ASSERT_TRUE(item.AddNewVariable("v", value));
        item.AddBaseObject(base);
        // Makes the item refer to itself before it goes, so the counts after the block also show
        // that this reference keeps nothing alive.
        item.GetThis();
        EXPECT_EQ(value.GetShareCount(), 2);
        EXPECT_EQ(base.GetShareCount(), 2);
    }
    EXPECT_EQ(value.GetShareCount(), 1);
    EXPECT_EQ(base.GetShareCount(), 1);
}

// --- the element store of declared arrays ----------------------------------------------

// The same array built two ways: as the declaration builds it, in the element store,
// and as a host builds it, by adding the variables "0", "1", ... one by one.
struct TwinArrays
{
    // The element store is made in one call, the twin by one call for each element. Both start
    // from a value made from the type alone, which keeps them comparable before the first
    // assignment.
    TwinArrays(std::size_t count, const T& type) : stored("Array"), named("Array")
    {
        EXPECT_TRUE(stored.CreateArrayElements(count, type));
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_TRUE(named.AddNewVariable(std::to_string(i), NewValue(V(type))));
    }

    // Assigns `value` to element `index` of both, as an assignment to the element does.
    void Assign(std::size_t index, const V& value)
    {
        // One twin is reached by index, the other by the index written as a name; both calls have
        // to report success.
        EXPECT_TRUE(stored.AssignArrayElement(index, value));
        EXPECT_TRUE(named.FindValue(std::to_string(index))->CastAndAssign(value));
    }

    kelCallStackItem stored;
    kelCallStackItem named;
};

// Everything a lookup, an info string or a size tells of the item; the element
// values with their types.
std::string Describe(const kelCallStackItem& item)
{
    std::string text = item.GetInfoString() + " | " + std::to_string(item.GetSizeofValue()) + " |";
    // Besides the plain numbers there are spellings that a number parser might accept or overflow
    // on, such as "01", "+1", " 1" and a 20-digit number. Elements are found by their exact names,
    // so "01" must not find element 1.
    for (const char* probe : {"0", "1", "2", "3", "x", "7", "", "00", "01", "-0", "+1", " 1", "1 ", "4", "-1",
                              "2147483647", "99999999999999999999", "1x"}) {
        const V* value = item.FindValue(probe);
        // Each probe adds its type and value and then + or - for ExistsVariable: an int element 1
        // holding 3 gives " 1=int:3+", an unknown name " 4=none-".
        text += std::string(" ") + probe + "=" + (value ? value->GetTypeString() + ":" + value->GetString() : "none");
        text += item.ExistsVariable(probe) ? "+" : "-";
    }
    return text;
}

// The element values with their types, read without taking an element's address.
std::string Copies(const kelCallStackItem& item)
{
    std::string text = item.GetInfoString() + " | " + std::to_string(item.GetSizeofValue()) + " |";
    for (std::size_t i = 0; i < item.GetArrayElementCount(); ++i) {
        V copy;
        item.CopyArrayElement(i, copy);
        text += " " + copy.GetTypeString() + ":" + copy.GetString();
    }
    return text;
}

// Puts both twins through the same steps and expects the same description after each. The
// assignment converts to the element's type: 2.5 becomes 2 and the text "17" becomes the number
// 17.
TEST(kelCallStackItemElementTest, StoredElementsAnswerLikeAddedVariables)
{
    TwinArrays arrays(3, T(TYPE_INT));
    EXPECT_EQ(arrays.stored.GetArrayElementCount(), 3u);
    EXPECT_EQ(arrays.named.GetArrayElementCount(), 0u);

    // Conversions, and a type that the assignment takes along ("const int").
    arrays.Assign(0, V(2.5));
    arrays.Assign(1, V(T(TYPE_INT, 0, false, "", true)));
    arrays.Assign(2, V("17"));
    // Copies is checked before Describe, because Describe looks elements up with FindValue and so
    // hands out their addresses. The size is 4 for the item and 4 for each of three elements.
    EXPECT_EQ(Copies(arrays.stored), "Array: 0{int}=2; 1{const int}=0; 2{int}=17 | 16 | int:2 const int:0 int:17");
    EXPECT_EQ(arrays.stored.GetInfoString(), arrays.named.GetInfoString());
    // Element 1 is "const int" at this point. The assignment succeeds all the same and takes the
    // plain type along, so it reads as int afterwards.
    arrays.Assign(1, V(3));
    EXPECT_EQ(Copies(arrays.stored), "Array: 0{int}=2; 1{int}=3; 2{int}=17 | 16 | int:2 int:3 int:17");
    EXPECT_EQ(Describe(arrays.stored), Describe(arrays.named));
    arrays.Assign(1, V(T(TYPE_INT, 0, false, "", true)));
    for (kelCallStackItem* item : {&arrays.stored, &arrays.named}) {
        // Further variables come after the elements; names of elements are taken,
        // also the empty name, which the elements' empty aliases answer.
        EXPECT_TRUE(item->AddNewVariable("x", NewValue(V(5)), "7"));
        // "3" is the first number past the elements and so a free name. Its alias "1" is already
        // the name of an element, which keeps answering for it.
        EXPECT_TRUE(item->AddNewVariable("3", NewValue(V(6)), "1"));
        EXPECT_FALSE(item->AddNewVariable("1", NewValue(V(-1))));
        EXPECT_FALSE(item->AddNewVariable("", NewValue(V(-1))));
    }
    const std::string described = Describe(arrays.named);
    EXPECT_EQ(Describe(arrays.stored), described);
    // Five values of 4 and the item's own 4 make 24.
    EXPECT_NE(described.find("Array: 0{int}=2; 1{const int}=0; 2{int}=17; x{int}=5; 3{int}=6 | 24 |"),
              std::string::npos)
        << described;

    // The variable list shows the elements first, as variables of their own.
    std::vector<std::string> names;
    for (const kelInterpreterVariable& variable : arrays.stored.GetVariables())
        names.push_back(variable.GetName() + "=" + variable.GetValuePtr()->GetString());
    EXPECT_EQ(names, (std::vector<std::string>{"0=2", "1=0", "2=17", "x=5", "3=6"}));
    // Listing the variables must not change what lookups, sizes and info strings say.
    EXPECT_EQ(Describe(arrays.stored), described);
}

TEST(kelCallStackItemElementTest, NumbersOfTheElementKindWithOtherNamesAssignLikeToVariables)
{
    // A declared type that carries its name, and numbers of the same kind with and
    // without it, taken along in turn.
    const T named(TYPE_INT, 0, false, "int");
    TwinArrays arrays(2, named);
    // The values change the type in both directions, to const and back, and end with a character
    // and a truth value, which are numbers to an int element.
    for (const V& value : {V(4), V(named), V(T(TYPE_INT, 0, false, "int", true)), V(7), V('a'), V(true)}) {
        arrays.Assign(1, value);
        EXPECT_EQ(Describe(arrays.stored), Describe(arrays.named));
        // The expected type and text come from the twin built of variables, so the stored element
        // is measured against ordinary variable behaviour.
        const V* element = arrays.named.FindValue("1");
        const std::string type = element->GetTypeString(), text = element->GetString();
        // Element 0 is never assigned and must stay at 0 while its neighbour changes type. The
        // size is 4 and twice 4.
        EXPECT_EQ(Copies(arrays.stored),
                  "Array: 0{int}=0; 1{" + type + "}=" + text + " | 12 | int:0 " + type + ":" + text);
    }
}

// Once an element's address has been given out, it must stay valid and remain the one place of the
// value, whichever way the element is reached later.
TEST(kelCallStackItemElementTest, AnElementKeepsTheAddressItWasGiven)
{
    ValueHandle kept;
    {
        kelCallStackItem item("Array");
        ASSERT_TRUE(item.CreateArrayElements(3, T(TYPE_INT)));
        ASSERT_TRUE(item.AssignArrayElement(1, V(4)));
        V* element = item.GetArrayElement(1);
        EXPECT_EQ(element->GetInt(), 4);
        EXPECT_EQ(item.FindValue("1"), element);
        // Takes a share of the element itself; the handle is declared outside the block so that it
        // outlives the array.
        kept = item.GetValueForVariable("1");
        EXPECT_EQ(kept.GetPtr(), element);

        // Writes and reads of the element reach the value it was given.
        ASSERT_TRUE(item.AssignArrayElement(1, V(9)));
        EXPECT_EQ(element->GetInt(), 9);
        *element = V(10);
        V copy;
        // The value 10 was written through the pointer, so reading by copy has to look at the same
        // place.
        item.CopyArrayElement(1, copy);
        EXPECT_EQ(copy.GetInt(), 10);
        EXPECT_EQ(item.GetVariables().begin()->GetValuePtr(), item.FindValue("0"));
        EXPECT_EQ(std::next(item.GetVariables().begin())->GetValuePtr(), element);
    }
    // A handle keeps its element alive after the array.
    EXPECT_EQ(kept->GetInt(), 10);
    // The array gave up its share when it was destroyed, so the handle is the last one.
    EXPECT_EQ(kept.GetShareCount(), 1);
}

// A copied or assigned array refers to the same elements, as copies of ordinary items share their
// values. A write through one is seen in the others.
TEST(kelCallStackItemElementTest, CopiesShareTheElements)
{
    kelCallStackItem item("Array");
    ASSERT_TRUE(item.CreateArrayElements(2, T(TYPE_DOUBLE)));
    kelCallStackItem copy(item);
    kelCallStackItem assigned("Frame");
    assigned = item;
    ASSERT_TRUE(copy.AssignArrayElement(0, V(1.5)));
    // Lookup reads the value as an int, so 1.5 shows as "1" here; the next check reads the full
    // value.
    EXPECT_EQ(Lookup(item, "0"), "1");
    EXPECT_EQ(item.FindValue("0")->GetDouble(), 1.5);
    EXPECT_EQ(assigned.GetInfoString(), "Array: 0{double}=1.500000; 1{double}=0.000000");

    // Listing the variables of one sharer keeps the values shared.
    EXPECT_EQ(item.GetVariables().size(), 2u);
    ASSERT_TRUE(copy.AssignArrayElement(1, V(2)));
    EXPECT_EQ(item.FindValue("1")->GetDouble(), 2.0);
    // The same address, so the two arrays hold one element and not two equal ones.
    EXPECT_EQ(assigned.FindValue("1"), item.FindValue("1"));
}

// Strings and objects own something, so each element has to start as a value of its own; two
// elements sharing one object would change together.
TEST(kelCallStackItemElementTest, ElementsOfOwningTypesStartAsNewValues)
{
    TwinArrays strings(2, T(TYPE_STRING));
    EXPECT_EQ(Describe(strings.stored), Describe(strings.named));
    // The number is converted to the element's type and kept as the text "3".
    strings.Assign(1, V(3));
    EXPECT_EQ(Describe(strings.stored), Describe(strings.named));
    EXPECT_EQ(strings.stored.GetInfoString(), "Array: 0{string}=; 1{string}=3");

    kelCallStackItem objects("Array");
    ASSERT_TRUE(objects.CreateArrayElements(2, T(TYPE_OBJECT, 0, false, "C")));
    // 4 for the array and 4 for each of the two objects, which have no variables yet.
    EXPECT_EQ(objects.GetSizeofValue(), 12);
    const kelHandle<kelCallStackItem>* first = objects.GetArrayElement(0)->GetObjectCallStackItem();
    const kelHandle<kelCallStackItem>* second = objects.GetArrayElement(1)->GetObjectCallStackItem();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->GetPtr(), second->GetPtr());
    EXPECT_EQ(objects.GetArrayElement(0)->GetTypeString(), "C");
    // A copy of an element shares its object.
    V copy;
    objects.CopyArrayElement(0, copy);
    EXPECT_EQ(copy.GetObjectCallStackItem()->GetPtr(), first->GetPtr());
}

TEST(kelCallStackItemElementTest, UpdatedElementKeepsWhatTheUpdateLeft)
{
    kelCallStackItem item("Array");
    ASSERT_TRUE(item.CreateArrayElements(2, T(TYPE_INT)));
    // The update gets the element itself and a pointer passed through from the caller. Its return
    // value becomes the result of UpdateArrayElement.
    auto addOne = [](V& element, void*) {
        element.CastAndAssign(V(static_cast<int>(element.GetInt()) + 1));
        return true;
    };
    EXPECT_TRUE(item.UpdateArrayElement(0, addOne, nullptr));
    // The second call starts from the 1 that the first one left, so the element ends at 2.
    EXPECT_TRUE(item.UpdateArrayElement(0, addOne, nullptr));
    // An update may leave a value that owns its text; the element then holds it.
    auto toText = [](V& element, void* text) {
        // Replaces the whole value, type included. Unlike AssignArrayElement, an update does not
        // convert the result back to int.
        element = V(static_cast<const char*>(text));
        return false;
    };
    char text[] = "text";
    // The false is handed on to the caller and does not undo the update: the element keeps its
    // text.
    EXPECT_FALSE(item.UpdateArrayElement(1, toText, text));
    EXPECT_EQ(item.GetInfoString(), "Array: 0{int}=2; 1{string}=text");
    // 4 for the item, 4 for the int and 16 for the element that has become a string.
    EXPECT_EQ(item.GetSizeofValue(), 4 + 4 + 16);
}

// Creating no elements in an empty item succeeds. An item that has a variable refuses even a count
// of 0, and an array that has its elements refuses a second set; neither is changed by the
// refusal.
TEST(kelCallStackItemElementTest, ElementsAreCreatedOnlyInAnItemWithoutVariables)
{
    kelCallStackItem empty("Array");
    EXPECT_TRUE(empty.CreateArrayElements(0, T(TYPE_INT)));
    EXPECT_EQ(empty.GetArrayElementCount(), 0u);
    EXPECT_EQ(empty.GetInfoString(), "Array: ");

    kelCallStackItem item("Array");
    ASSERT_TRUE(item.AddNewVariable("0", NewValue(V(1))));
    EXPECT_FALSE(item.CreateArrayElements(2, T(TYPE_INT)));
    EXPECT_FALSE(item.CreateArrayElements(0, T(TYPE_INT)));
    EXPECT_EQ(item.GetArrayElementCount(), 0u);
    EXPECT_EQ(item.GetInfoString(), "Array: 0{int}=1");

    kelCallStackItem twice("Array");
    ASSERT_TRUE(twice.CreateArrayElements(1, T(TYPE_INT)));
    EXPECT_FALSE(twice.CreateArrayElements(1, T(TYPE_INT)));
    EXPECT_EQ(twice.GetArrayElementCount(), 1u);
}

// --- the array element budget ------------------------------------------------------

// Sets a small budget for one test and puts the process's own back afterwards.
class ArrayBudget
{
public:
    // The budget belongs to the process and not to one item. The old value is read before the new
    // one is set, and the destructor restores it even when an assertion leaves the test early.
    explicit ArrayBudget(std::size_t budget) : m_nSaved(kelCallStackItem::GetArrayElementBudget())
    {
        kelCallStackItem::SetArrayElementBudget(budget);
    }
    ~ArrayBudget() { kelCallStackItem::SetArrayElementBudget(m_nSaved); }

private:
    std::size_t m_nSaved;
};

TEST(kelCallStackItemTest, LivingItemsShareTheArrayElementBudget)
{
    // The budget a process starts with. This check relies on other tests having put theirs back.
    EXPECT_EQ(kelCallStackItem::GetArrayElementBudget(), 10000000u);
    // The test counts from what is reserved already, so it does not depend on items that are still
    // alive elsewhere.
    const std::size_t before = kelCallStackItem::GetReservedArrayElements();
    const ArrayBudget budget(before + 10);
    {
        kelCallStackItem first("Array");
        ItemHandle second(new kelCallStackItem("Array"));
        EXPECT_TRUE(first.ReserveArrayElements(6));
        // 6 of 10 are taken, so 5 more do not fit. The refused call must take nothing, or the 4
        // that follow would fail as well.
        EXPECT_FALSE(second->ReserveArrayElements(5));
        EXPECT_TRUE(second->ReserveArrayElements(4));
        EXPECT_FALSE(first.ReserveArrayElements(1));
        // 6 and 4 use up the budget exactly, after the single further element was refused.
        EXPECT_EQ(kelCallStackItem::GetReservedArrayElements(), before + 10);

        // An item gives its elements back when it goes; a copy took none of them.
        kelCallStackItem copy(first);
        copy = *second;
        // Destroys the second array, which gives its 4 back although a copy of it lives on. The 6
        // of the first array remain.
        second = nullptr;
        EXPECT_EQ(kelCallStackItem::GetReservedArrayElements(), before + 6);
        // A copy starts without a reservation and can make one of its own: 6 and 4 fill the budget
        // again.
        EXPECT_TRUE(copy.ReserveArrayElements(4));
    }
    // The arrays are gone with the block, and each reservation must have been given back exactly
    // once.
    EXPECT_EQ(kelCallStackItem::GetReservedArrayElements(), before);
}

} // namespace
