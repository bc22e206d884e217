// Unit tests of the environment: call stack, lookups through every item, the
// searches for the current object and class, the error report and the debug switch.
#include <gtest/gtest.h>

#include "kelTestSupport.h"

#include <random>
#include <sstream>
#include <vector>

#include "runtime/kelDebug.h"
#include "runtime/kelNameSeparators.h"
#include "kelInterpreterEnvironment.h"
#include "runtime/kelRuntimeError.h"
#include "runtime/kelRuntimeException.h"

namespace {

typedef kelHandle<kelInterpreterValue> ValueHandle;
typedef kelHandle<kelCallStackItem> ItemHandle;

ItemHandle MakeObjectItem(const std::string& className)
{
    ItemHandle item(new kelCallStackItem("Object", false));
    item->SetUserName(className);
    return item;
}

// Binds `values` in the top frame, aliased by their positions, as a call binds its
// parameters: ints that the frame kept the variables for in one step, every other one
// by itself, the texts moved in. Answers how many were bound in the one step.
struct Parameter
{
    const std::string& GetName() const { return name; }
    const kelInterpreterType& GetType() const { return type; }
    std::string name;
    kelInterpreterType type;
};

std::size_t BindAsParameters(kelInterpreterEnvironment& env, const std::vector<std::string>& names,
                             const std::vector<kelInterpreterValue>& values, bool isConst = false)
{
    std::vector<Parameter> parameters;
    for (const std::string& name : names)
        parameters.push_back(Parameter{name, kelInterpreterType(TYPE_INT, 0, false, "", isConst)});
    const std::size_t taken = env.BindKeptParameters(names.size(), [&](std::size_t at) {
        typedef std::pair<const Parameter*, const kelInterpreterValue*> Given;
        return values[at].GetType() == TYPE_INT ? Given(&parameters[at], &values[at]) : Given(nullptr, nullptr);
    });
    std::size_t bound = taken;
    for (std::size_t at = taken; at < names.size(); ++at) {
        const std::string alias = std::to_string(at + 1);
        kelInterpreterValue* added = values[at].GetType() == TYPE_INT
                                         ? env.AddNewFrameCopy(names[at], values[at], alias)
                                         : env.AddNewFrameVariable(names[at], kelInterpreterValue(values[at]), alias);
        if (added) {
            added->GetInterpreterTypeRef().SetConst(isConst);
            ++bound;
        }
    }
    if (bound == names.size())
        env.NoteBoundParameters(bound);
    return taken;
}

TEST(kelInterpreterEnvironmentTest, PushPopAndTopItems)
{
    kelInterpreterEnvironment env;
    EXPECT_FALSE(env.PopCallStackItem());
    EXPECT_EQ(env.GetCallStackSize(), 0);
    EXPECT_EQ(env.GetActCallStackItem().GetPtr(), nullptr);

    env.PushCallStackItem("__main()", false);
    EXPECT_EQ(env.GetActCallStackItemMinusOne().GetPtr(), nullptr);
    env.PushCallStackItem("?f()", true);
    EXPECT_EQ(env.GetCallStackSize(), 2);
    EXPECT_EQ(env.GetActCallStackItem()->GetItemName(), "?f()");
    EXPECT_TRUE(env.GetActCallStackItem()->HidesObject());
    EXPECT_EQ(env.GetActCallStackItemMinusOne()->GetItemName(), "__main()");

    EXPECT_TRUE(env.PopCallStackItem());
    EXPECT_EQ(env.GetActCallStackItem()->GetItemName(), "__main()");
}

TEST(kelInterpreterEnvironmentTest, PushedSharedItemOutlivesItsPop)
{
    kelInterpreterEnvironment env;
    ItemHandle object = MakeObjectItem("A");
    env.PushCallStackItem(object);
    EXPECT_EQ(object.GetShareCount(), 2);
    env.PopCallStackItem();
    EXPECT_EQ(object.GetShareCount(), 1);
    EXPECT_EQ(object->GetUserName(), "A");
}

TEST(kelInterpreterEnvironmentTest, LookupRunsThroughEveryItemNearestFirst)
{
    kelInterpreterEnvironment env;
    env.PushCallStackItem("__main()", false);
    ASSERT_TRUE(env.AddNewVariable("x", ValueHandle(new kelInterpreterValue(1))));
    ASSERT_TRUE(env.AddNewVariable("g", ValueHandle(new kelInterpreterValue(7))));
    EXPECT_FALSE(env.AddNewVariable("x", ValueHandle(new kelInterpreterValue(2))));

    env.PushCallStackItem("?f()", true);
    ASSERT_TRUE(env.AddNewVariable("x", ValueHandle(new kelInterpreterValue(3))));

    // The nearer x wins; a caller's variable is found through a hiding frame.
    EXPECT_EQ(env.GetValueForVariable("x")->GetInt(), 3);
    EXPECT_EQ(env.FindValueForVariable("x")->GetInt(), 3);
    kelInterpreterValue* g = env.FindValueForVariable("g");
    ASSERT_NE(g, nullptr);
    *g = kelInterpreterValue(8);
    env.PopCallStackItem();
    EXPECT_EQ(env.GetValueForVariable("g")->GetInt(), 8);
    EXPECT_EQ(env.GetValueForVariable("x")->GetInt(), 1);
    EXPECT_EQ(env.GetValueForVariable("nope").GetPtr(), nullptr);
    EXPECT_EQ(env.FindValueForVariable("nope"), nullptr);
}

TEST(kelInterpreterEnvironmentTest, AddNewVariableNeedsAnItem)
{
    kelInterpreterEnvironment env;
    EXPECT_FALSE(env.AddNewVariable("x", ValueHandle(new kelInterpreterValue(1))));
}

TEST(kelInterpreterEnvironmentTest, MembersOfPushedObjectComeBeforeCallers)
{
    kelInterpreterEnvironment env;
    env.PushCallStackItem("__main()", false);
    env.AddNewVariable("m", ValueHandle(new kelInterpreterValue(1)));
    ItemHandle object = MakeObjectItem("A");
    object->AddNewVariable("m", ValueHandle(new kelInterpreterValue(2)));
    env.PushCallStackItem(object);
    env.PushCallStackItem("?A#f()", false);
    EXPECT_EQ(env.GetValueForVariable("m")->GetInt(), 2);
}

TEST(kelInterpreterEnvironmentTest, VisibleObjectAndClassScope)
{
    kelInterpreterEnvironment env;
    EXPECT_EQ(env.GetLatestVisibleObjectOnStack(0).GetPtr(), nullptr);
    EXPECT_EQ(env.GetLatestClassScopeForLatestObject(), "");

    env.PushCallStackItem("__main()", false);
    ItemHandle object = MakeObjectItem("A");
    env.PushCallStackItem(object);
    env.PushCallStackItem("?A#f()", false);
    EXPECT_EQ(env.GetLatestVisibleObjectOnStack(0).GetPtr(), object.GetPtr());
    EXPECT_EQ(env.GetLatestClassScopeForLatestObject(), "A");

    // A free function's frame hides the object, but the class scope still comes
    // from the method frame below it.
    env.PushCallStackItem("?g()", true);
    EXPECT_EQ(env.GetLatestVisibleObjectOnStack(0).GetPtr(), nullptr);
    EXPECT_EQ(env.GetLatestClassScopeForLatestObject(), "A");
    EXPECT_EQ(env.GetLatestVisibleObjectOnStack(2).GetPtr(), object.GetPtr());
}

TEST(kelInterpreterEnvironmentTest, VisibleObjectSkipsTopItemsEvenObjects)
{
    kelInterpreterEnvironment env;
    ItemHandle lower = MakeObjectItem("Lower");
    ItemHandle upper = MakeObjectItem("Upper");
    env.PushCallStackItem(lower);
    env.PushCallStackItem(upper);
    EXPECT_EQ(env.GetLatestVisibleObjectOnStack(0).GetPtr(), upper.GetPtr());
    EXPECT_EQ(env.GetLatestVisibleObjectOnStack(1).GetPtr(), lower.GetPtr());
    EXPECT_EQ(env.GetLatestVisibleObjectOnStack(5).GetPtr(), nullptr);
    EXPECT_EQ(env.GetLatestClassScopeForLatestObject(), "Upper");
}

TEST(kelInterpreterEnvironmentTest, ClassScopeFromFrameNamesOnly)
{
    struct Case
    {
        const char* frame;
        const char* scope;
    };
    const Case cases[] = {
        {"?B#g()", "B"}, {"?#()", ""}, {"?f()", ""}, {"block", ""}, {"?", ""}, {"x#y", ""},
    };
    for (const Case& c : cases) {
        kelInterpreterEnvironment env;
        env.PushCallStackItem(c.frame, false);
        EXPECT_EQ(env.GetLatestClassScopeForLatestObject(), c.scope) << c.frame;
    }
}

TEST(kelInterpreterEnvironmentTest, CopiesShareItems)
{
    kelInterpreterEnvironment env;
    env.PushCallStackItem("__main()", false);
    kelInterpreterEnvironment copy(env);
    copy.AddNewVariable("x", ValueHandle(new kelInterpreterValue(1)));
    EXPECT_EQ(env.GetValueForVariable("x")->GetInt(), 1);
}

// --- frames kept for reuse ----------------------------------------------------------

TEST(kelInterpreterEnvironmentTest, PoppedFramesComeBackAsNewItems)
{
    kelInterpreterEnvironment env;
    env.PushCallStackItem("__main()", false);
    static const std::string lastingF = "?f()";
    static const std::string lastingG = "?g()";
    for (int round = 0; round < 4; ++round) {
        // Frames pushed with lasting names and with names of their own take turns.
        const bool lasting = round % 2 == 1;
        if (lasting)
            env.PushCallStackItemWithLastingName(lastingF, true);
        else
            env.PushCallStackItem("?f()", true);
        EXPECT_EQ(env.GetActCallStackItem()->GetItemName(), "?f()");
        ASSERT_TRUE(env.AddNewVariable("a", ValueHandle(new kelInterpreterValue(1))));
        ASSERT_NE(env.AddNewFrameVariable("b", kelInterpreterValue("text"), "1"), nullptr);
        env.PushCallStackItem("block", false);
        ASSERT_NE(env.AddNewFrameVariable("c", kelInterpreterType(TYPE_INT), "2"), nullptr);
        const kelInterpreterValue copied(2.5);
        ASSERT_NE(env.AddNewFrameVariable("d", copied, ""), nullptr);
        EXPECT_EQ(env.AddNewFrameVariable("c", copied, ""), nullptr);
        EXPECT_EQ(env.GetActCallStackItem()->GetInfoString(), "block: c{int}=0; d{double}=2.500000");
        EXPECT_EQ(env.FindValueForVariable("1")->GetString(), "text");
        env.PopCallStackItem();
        env.PopCallStackItem();

        // Whatever was kept, a new item starts empty, with its own name and flag.
        const bool hides = round % 2 == 0;
        if (lasting)
            env.PushCallStackItem("?g()", hides);
        else
            env.PushCallStackItemWithLastingName(lastingG, hides);
        {
            const ItemHandle top = env.GetActCallStackItem();
            EXPECT_EQ(top->GetInfoString(), "?g(): ");
            EXPECT_EQ(kelCallStackItem(*top).GetItemName(), "?g()");
            EXPECT_EQ(top->HidesObject(), hides);
            EXPECT_FALSE(top->IsObject());
            EXPECT_EQ(top->GetBaseObjects(), nullptr);
            EXPECT_EQ(env.FindValueForVariable("a"), nullptr);
            EXPECT_EQ(env.FindValueForVariable("2"), nullptr);
            top->GetThis();
        }
        env.PopCallStackItem();
        EXPECT_EQ(env.GetCallStackSize(), 1);
    }
}

// A frame that gained what plain frames do not hold while on the stack gives it all
// back when it is popped: the next frame, pushed in its place, is a plain one again.
TEST(kelInterpreterEnvironmentTest, FramesThatGainedMoreThanVariablesComeBackPlain)
{
    const kelInterpreterType intType(TYPE_INT);
    const std::size_t reservedBefore = kelCallStackItem::GetReservedArrayElements();
    const std::vector<std::pair<const char*, void (*)(kelCallStackItem&)>> changes = {
        {"class name", [](kelCallStackItem& item) { item.SetUserName("C"); }},
        {"base object", [](kelCallStackItem& item) { item.AddBaseObject(MakeObjectItem("B")); }},
        {"this", [](kelCallStackItem& item) { item.GetThis(); }},
        {"reserved elements", [](kelCallStackItem& item) { ASSERT_TRUE(item.ReserveArrayElements(3)); }},
        {"elements",
         [](kelCallStackItem& item) { ASSERT_TRUE(item.CreateArrayElements(2, kelInterpreterType(TYPE_INT))); }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.first);
        kelInterpreterEnvironment env;
        for (int round = 0; round < 3; ++round) {
            env.PushCallStackItem("?f()", true);
            change.second(*env.GetActCallStackItem());
            env.AddNewFrameVariable("a", intType, "1");
            env.PopCallStackItem();
            EXPECT_EQ(kelCallStackItem::GetReservedArrayElements(), reservedBefore);
            env.PushCallStackItem("?g()", true);
            ASSERT_NE(env.AddNewFrameVariable("a", intType, "1"), nullptr);
            const ItemHandle top = env.GetActCallStackItem();
            EXPECT_EQ(top->GetInfoString(), "?g(): a{int}=0");
            EXPECT_FALSE(top->IsObject());
            EXPECT_EQ(top->GetBaseObjects(), nullptr);
            EXPECT_EQ(top->GetArrayElementCount(), 0u);
            EXPECT_EQ(env.FindValueForVariable("this"), nullptr);
            env.PopCallStackItem();
        }
    }
}

TEST(kelInterpreterEnvironmentTest, FramesAndValuesStillHeldAreNotReused)
{
    kelInterpreterEnvironment env;
    env.PushCallStackItem("?f()", true);
    ASSERT_NE(env.AddNewFrameVariable("x", kelInterpreterValue(1), "1"), nullptr);
    const ItemHandle kept = env.GetActCallStackItem();
    env.PopCallStackItem();
    env.PushCallStackItem("?g()", true);
    ASSERT_NE(env.AddNewFrameVariable("y", kelInterpreterValue(2), "1"), nullptr);
    EXPECT_NE(env.GetActCallStackItem().GetPtr(), kept.GetPtr());
    EXPECT_EQ(kept->GetInfoString(), "?f(): x{int}=1");
    EXPECT_EQ(kept.GetShareCount(), 1);
    env.PopCallStackItem();

    env.PushCallStackItem("?h()", true);
    ASSERT_NE(env.AddNewFrameVariable("z", kelInterpreterValue(5), "1"), nullptr);
    const ValueHandle value = env.GetValueForVariable("z");
    env.PopCallStackItem();
    env.PushCallStackItem("?k()", true);
    kelInterpreterValue* other = env.AddNewFrameVariable("w", kelInterpreterValue(6), "1");
    EXPECT_NE(other, value.GetPtr());
    EXPECT_EQ(value->GetInt(), 5);
    EXPECT_EQ(value.GetShareCount(), 1);
}

// A frame that comes back for a call gets the names of its last call, some of them,
// others or the same in another order: it shows exactly what it was given since the
// push, with the values given now, and what it held before stays unseen.
TEST(kelInterpreterEnvironmentTest, FramesPushedAgainShowOnlyWhatTheyAreGiven)
{
    kelInterpreterEnvironment env;
    env.PushCallStackItem("__main()", false);
    struct Round
    {
        std::vector<std::pair<std::string, int>> frame;
        // The variable whose value is held from outside when the frame ends; -1: none.
        int hold;
        const char* info;
    } rounds[] = {
        {{{"a", 1}, {"b", 2}, {"c", 3}}, -1, "?f(): a{int}=1; b{int}=2; c{int}=3"},
        {{{"a", 4}}, -1, "?f(): a{int}=4"},
        {{{"a", 5}, {"b", 6}}, 0, "?f(): a{int}=5; b{int}=6"},
        {{{"a", 7}, {"b", 8}, {"c", 9}}, -1, "?f(): a{int}=7; b{int}=8; c{int}=9"},
        {{{"a", 16}, {"b", 17}, {"c", 18}}, 1, "?f(): a{int}=16; b{int}=17; c{int}=18"},
        {{{"a", 19}, {"b", 20}, {"c", 21}}, -1, "?f(): a{int}=19; b{int}=20; c{int}=21"},
        {{{"b", 10}, {"a", 11}}, -1, "?f(): b{int}=10; a{int}=11"},
        {{}, -1, "?f(): "},
        {{{"x", 12}, {"a", 13}}, -1, "?f(): x{int}=12; a{int}=13"},
        {{{"x", 14}, {"a", 15}}, -1, "?f(): x{int}=14; a{int}=15"},
    };
    const std::string names[] = {"a", "b", "c", "x"};
    kelLookupCache caches[4];
    std::vector<ValueHandle> held;
    // Every round twice: the values moved in, then copied by the inline binding.
    for (std::size_t turn = 0; turn < 2 * (sizeof rounds / sizeof rounds[0]); ++turn) {
        const Round& round = rounds[turn % (sizeof rounds / sizeof rounds[0])];
        const bool copied = turn >= sizeof rounds / sizeof rounds[0];
        SCOPED_TRACE(round.info);
        SCOPED_TRACE(copied ? "copied" : "moved");
        env.PushCallStackItem("?f()", true);
        // Held only while the round runs, so that the frame is kept when it is popped.
        ItemHandle top = env.GetActCallStackItem();
        int position = 0;
        for (const auto& variable : round.frame) {
            const std::string alias = std::to_string(++position);
            kelInterpreterValue* added =
                copied ? env.AddNewFrameCopy(variable.first, kelInterpreterValue(variable.second), alias)
                       : env.AddNewFrameVariable(variable.first, kelInterpreterValue(variable.second), alias);
            ASSERT_NE(added, nullptr);
            for (const ValueHandle& value : held)
                EXPECT_NE(added, value.GetPtr());
        }
        EXPECT_EQ(top->GetInfoString(), round.info);
        EXPECT_EQ(top->GetVariables().size(), round.frame.size());
        for (std::size_t index = 0; index < 4; ++index) {
            int expected = -1;
            for (const auto& variable : round.frame)
                if (variable.first == names[index])
                    expected = variable.second;
            kelInterpreterValue* found = env.FindValueForVariable(names[index], caches[index]);
            if (expected < 0) {
                EXPECT_EQ(found, nullptr) << names[index];
                EXPECT_FALSE(top->ExistsVariable(names[index]));
            } else {
                ASSERT_NE(found, nullptr) << names[index];
                EXPECT_EQ(found->GetInt(), expected);
            }
        }
        if (!round.frame.empty()) {
            // A name or a position alias already there is refused.
            EXPECT_EQ(env.AddNewFrameVariable(round.frame.front().first, kelInterpreterValue(0), ""), nullptr);
            EXPECT_EQ(env.AddNewFrameVariable("1", kelInterpreterValue(0), ""), nullptr);
            EXPECT_EQ(top->GetVariables().size(), round.frame.size());
        }
        if (round.hold >= 0)
            held.push_back(env.GetValueForVariable(round.frame[static_cast<std::size_t>(round.hold)].first));
        top = ItemHandle();
        env.PopCallStackItem();
    }
    // A value still held when its frame ended is not taken back.
    ASSERT_EQ(held.size(), 4u);
    for (std::size_t index = 0; index < held.size(); ++index) {
        ASSERT_NE(held[index].GetPtr(), nullptr);
        EXPECT_EQ(held[index]->GetInt(), index % 2 == 0 ? 5 : 17);
        EXPECT_EQ(held[index].GetShareCount(), 1);
    }

    // A name that the frame got otherwise first is refused, as are the ones after it.
    env.PushCallStackItem("?f()", true);
    ASSERT_TRUE(env.AddNewVariable("x", ValueHandle(new kelInterpreterValue(16))));
    EXPECT_EQ(env.AddNewFrameVariable("x", kelInterpreterValue(17), "1"), nullptr);
    ASSERT_NE(env.AddNewFrameVariable("a", kelInterpreterValue(18), "2"), nullptr);
    EXPECT_EQ(env.GetActCallStackItem()->GetInfoString(), "?f(): x{int}=16; a{int}=18");
    env.PopCallStackItem();
}

// A frame takes back in one step the variables it kept for the parameters of a call
// when the next call binds numbers to parameters of the same names in the same
// positions, and it shows and finds exactly what the call bound.
TEST(kelInterpreterEnvironmentTest, FramesTakeBackTheParametersTheyKept)
{
    kelInterpreterEnvironment env;
    env.PushCallStackItem("__main()", false);
    struct Round
    {
        std::vector<std::string> names;
        std::vector<int> values;
        // The parameter whose value is held from outside when the frame ends; -1: none.
        int hold;
        std::size_t taken;
        const char* info;
    } rounds[] = {
        {{"a", "b", "c"}, {1, 2, 3}, -1, 0, "?f(): a{int}=1; b{int}=2; c{int}=3"},
        {{"a", "b", "c"}, {4, 5, 6}, -1, 3, "?f(): a{int}=4; b{int}=5; c{int}=6"},
        {{"a"}, {7}, -1, 1, "?f(): a{int}=7"},
        {{"a", "b", "c"}, {8, 9, 10}, -1, 3, "?f(): a{int}=8; b{int}=9; c{int}=10"},
        {{"a", "x"}, {11, 12}, -1, 1, "?f(): a{int}=11; x{int}=12"},
        {{"a", "x"}, {13, 14}, -1, 2, "?f(): a{int}=13; x{int}=14"},
        {{"x", "a"}, {15, 16}, -1, 0, "?f(): x{int}=15; a{int}=16"},
        {{"x", "a"}, {17, -1}, -1, 1, "?f(): x{int}=17; a{string}=text"},
        {{"x", "a"}, {18, 19}, 1, 0, "?f(): x{int}=18; a{int}=19"},
        {{"x", "a"}, {20, 21}, -1, 0, "?f(): x{int}=20; a{int}=21"},
        {{"x", "a"}, {26, 27}, -1, 2, "?f(): x{int}=26; a{int}=27"},
        {{"a", "a"}, {22, 23}, -1, 0, "?f(): a{int}=22"},
        {{"a", "a"}, {24, 25}, -1, 0, "?f(): a{int}=24"},
        {{}, {}, -1, 0, "?f(): "},
    };
    const std::string lookedUp[] = {"a", "b", "c", "x", "1", "2", "3"};
    kelLookupCache caches[7];
    ValueHandle held;
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.info);
        std::vector<kelInterpreterValue> values;
        for (int value : round.values)
            values.push_back(value < 0 ? kelInterpreterValue("text") : kelInterpreterValue(value));
        env.PushCallStackItem("?f()", true);
        EXPECT_EQ(BindAsParameters(env, round.names, values), round.taken);
        EXPECT_EQ(env.GetActCallStackItem()->GetInfoString(), round.info);
        for (std::size_t index = 0; index < 7; ++index) {
            // The first parameter of a name, by its name or its position.
            const kelInterpreterValue* expected = nullptr;
            for (std::size_t at = 0; at < round.names.size() && !expected; ++at)
                if (round.names[at] == lookedUp[index] || std::to_string(at + 1) == lookedUp[index])
                    expected = &values[at];
            kelInterpreterValue* found = env.FindValueForVariable(lookedUp[index], caches[index]);
            EXPECT_EQ(found, env.FindValueForVariable(lookedUp[index])) << lookedUp[index];
            if (!expected) {
                EXPECT_EQ(found, nullptr) << lookedUp[index];
            } else if (found && lookedUp[index] != "2") {
                EXPECT_EQ(found->GetString(), expected->GetString()) << lookedUp[index];
                EXPECT_FALSE(found->GetInterpreterTypeRef().IsConst());
            }
        }
        if (round.hold >= 0)
            held = env.GetValueForVariable(round.names[static_cast<std::size_t>(round.hold)]);
        env.PopCallStackItem();
    }
    // A value still held when its frame ended is not taken back.
    ASSERT_NE(held.GetPtr(), nullptr);
    EXPECT_EQ(held->GetInt(), 19);
    EXPECT_EQ(held.GetShareCount(), 1);

    // Parameters taken back get the const flag they are bound with.
    for (int turn = 0; turn < 2; ++turn) {
        env.PushCallStackItem("?f()", true);
        EXPECT_EQ(BindAsParameters(env, {"a", "b"}, {kelInterpreterValue(1), kelInterpreterValue(2)}, turn == 1),
                  turn == 1 ? 2u : 0u);
        EXPECT_EQ(env.FindValueForVariable("b")->GetInterpreterTypeRef().IsConst(), turn == 1);
        env.PopCallStackItem();
    }
}

// A frame pushed again for a name that differs from its last one in any character
// binds the new name.
TEST(kelInterpreterEnvironmentTest, FramesPushedAgainTellNamesApartByEveryCharacter)
{
    kelInterpreterEnvironment env;
    env.PushCallStackItem("__main()", false);
    const std::string letters = "abcdefghijklmnopqrstu";
    for (std::size_t size = 1; size <= letters.size(); ++size) {
        const std::string name = letters.substr(0, size);
        for (std::size_t changed = 0; changed < size; ++changed) {
            std::string other = name;
            other[changed] = 'Z';
            for (const std::string* bound : {&name, static_cast<const std::string*>(&other)}) {
                env.PushCallStackItem("?f()", true);
                ASSERT_NE(env.AddNewFrameVariable(*bound, kelInterpreterValue(1), "1"), nullptr);
                EXPECT_EQ(env.GetActCallStackItem()->GetInfoString(), "?f(): " + *bound + "{int}=1");
                env.PopCallStackItem();
            }
        }
    }
}

// A frame variable of a type, new or in storage that a frame kept, starts as a new
// value of that type.
TEST(kelInterpreterEnvironmentTest, FrameVariablesOfATypeStartAsNewValuesOfIt)
{
    const kelInterpreterType types[] = {
        kelInterpreterType(TYPE_INT),
        kelInterpreterType(TYPE_DOUBLE, 0, false, "", true),
        kelInterpreterType(TYPE_STRING),
        kelInterpreterType(TYPE_CHAR, 1),
        kelInterpreterType(TYPE_OBJECT, 0, false, "A"),
        kelInterpreterType(TYPE_OBJECT, 1, false, "A"),
        kelInterpreterType(TYPE_OBJECT, -1, false, "A"),
        kelInterpreterType(TYPE_ARRAY),
        kelInterpreterType(TYPE_INT, 0, true),
        kelInterpreterType(TYPE_FUNCTION),
    };
    kelInterpreterEnvironment env;
    env.PushCallStackItem("__main()", false);
    for (int round = 0; round < 3; ++round) {
        env.PushCallStackItem("?f()", true);
        int index = 0;
        for (const kelInterpreterType& type : types) {
            SCOPED_TRACE(type.GetTypeString());
            const kelInterpreterValue expected(type);
            // The first round's names, then others twice.
            const std::string name = "v" + std::to_string(++index) + "_" + std::to_string((round + 1) / 2);
            kelInterpreterValue* made = env.AddNewFrameVariable(name, type, "");
            ASSERT_NE(made, nullptr);
            EXPECT_TRUE(made->GetInterpreterTypeRef() == expected.GetInterpreterTypeRef());
            EXPECT_EQ(made->IsConst(), expected.IsConst());
            EXPECT_EQ(made->GetSizeofValue(), expected.GetSizeofValue());
            EXPECT_EQ(made->GetObjectCallStackItem() != nullptr, expected.GetObjectCallStackItem() != nullptr);
            if (!type.IsReference() && type.GetType() != TYPE_OBJECT && type.GetType() != TYPE_ARRAY) {
                EXPECT_EQ(made->GetString(), expected.GetString());
            }
        }
        env.PopCallStackItem();
    }
}

TEST(kelInterpreterEnvironmentTest, CopiesKeepFramesOfTheirOwn)
{
    kelInterpreterEnvironment env;
    env.PushCallStackItem("?f()", true);
    env.PopCallStackItem();
    kelInterpreterEnvironment copy(env);
    kelInterpreterEnvironment assigned;
    assigned = env;
    env.PushCallStackItem("a", false);
    copy.PushCallStackItem("b", false);
    assigned.PushCallStackItem("c", false);
    EXPECT_NE(env.GetActCallStackItem().GetPtr(), copy.GetActCallStackItem().GetPtr());
    EXPECT_NE(env.GetActCallStackItem().GetPtr(), assigned.GetActCallStackItem().GetPtr());
    EXPECT_EQ(env.GetActCallStackItem()->GetItemName(), "a");
    EXPECT_EQ(copy.GetActCallStackItem()->GetItemName(), "b");
    EXPECT_EQ(assigned.GetActCallStackItem()->GetItemName(), "c");
}

// A variable added to the top frame changes what a remembered lookup must answer,
// whether the frame is the stack's alone or shared.
TEST(kelInterpreterEnvironmentTest, RememberedLookupsSeeVariablesAddedToTheTop)
{
    kelInterpreterEnvironment env;
    env.PushCallStackItem("__main()", false);
    env.AddNewVariable("x", ValueHandle(new kelInterpreterValue(1)));
    kelLookupCache inMain;
    EXPECT_EQ(env.FindValueForVariable("x", inMain)->GetInt(), 1);

    env.PushCallStackItem("?f()", true);
    kelLookupCache cache;
    EXPECT_EQ(env.FindValueForVariable("x", cache)->GetInt(), 1);
    env.AddNewFrameVariable("x", kelInterpreterValue(2), "1");
    EXPECT_EQ(env.FindValueForVariable("x", cache)->GetInt(), 2);
    env.PushCallStackItem("block", false);
    EXPECT_EQ(env.FindValueForVariable("x", cache)->GetInt(), 2);
    env.AddNewVariable("x", ValueHandle(new kelInterpreterValue(3)));
    EXPECT_EQ(env.FindValueForVariable("x", cache)->GetInt(), 3);
    env.PopCallStackItem();
    EXPECT_EQ(env.FindValueForVariable("x", cache)->GetInt(), 2);
    env.PopCallStackItem();
    EXPECT_EQ(env.FindValueForVariable("x", inMain)->GetInt(), 1);

    env.PushCallStackItem("?g()", true);
    const ItemHandle shared = env.GetActCallStackItem();
    EXPECT_EQ(env.FindValueForVariable("x", cache)->GetInt(), 1);
    env.AddNewVariable("x", ValueHandle(new kelInterpreterValue(4)));
    EXPECT_EQ(env.FindValueForVariable("x", cache)->GetInt(), 4);
    env.PopCallStackItem();
    EXPECT_EQ(env.FindValueForVariable("x", inMain)->GetInt(), 1);
}

// Methods run on objects in turn, each in a frame on top of its object, from the
// same place or from above another item: a lookup remembered in the method of one object answers
// for the object it runs on now and what lies below it, also after one of them changed.
TEST(kelInterpreterEnvironmentTest, RememberedLookupsAnswerForMethodsOfObjectsInTurn)
{
    kelInterpreterEnvironment env;
    env.PushCallStackItem("__main()", false);
    env.AddNewVariable("y", ValueHandle(new kelInterpreterValue(100)));
    static const std::string method = "?A#m()";
    std::vector<ItemHandle> objects;
    for (int index = 0; index < 3; ++index) {
        // Objects of classes with bases, and one without.
        ItemHandle object = MakeObjectItem("A");
        if (index < 2)
            object->AddBaseObject(MakeObjectItem("B"));
        object->AddNewVariable("x", ValueHandle(new kelInterpreterValue(index)));
        objects.push_back(object);
    }
    // An item between the objects and the frame of main, with a variable of its own.
    const ItemHandle block(new kelCallStackItem("block", false));
    block->AddNewVariable("y", ValueHandle(new kelInterpreterValue(200)));
    const std::string names[] = {"x", "y"};
    kelLookupCache caches[2];
    const struct
    {
        int object;
        bool inBlock;
    } turns[] = {{0, false}, {1, false}, {0, false}, {1, false}, {0, false}, {1, false}, {1, true},
                 {1, false}, {1, true},  {0, false}, {0, true},  {0, false}, {2, false}, {0, false},
                 {2, false}, {1, false}, {0, false}, {1, false}, {0, true},  {0, false}};
    for (std::size_t turn = 0; turn < sizeof turns / sizeof turns[0]; ++turn) {
        const ItemHandle& object = objects[turns[turn].object];
        if (turn == 13 || turn == 14)
            object->AddNewVariable("y", ValueHandle(new kelInterpreterValue(7)));
        if (turns[turn].inBlock)
            env.PushCallStackItem(block);
        env.PushCallStackItem(object);
        env.PushCallStackItemWithLastingName(method, false);
        for (std::size_t index = 0; index < 2; ++index) {
            const kelInterpreterValue* found = env.FindValueForVariable(names[index], caches[index]);
            EXPECT_EQ(found, env.FindValueForVariable(names[index])) << "turn " << turn << " " << names[index];
        }
        env.PopCallStackItem();
        env.PopCallStackItem();
        if (turns[turn].inBlock)
            env.PopCallStackItem();
    }
}

// A remembered lookup is made in one call and asked again in later calls, whose
// frames are other items with the same or other names.
TEST(kelInterpreterEnvironmentTest, RememberedLookupsAnswerForTheFramesOfEachCall)
{
    kelInterpreterEnvironment env;
    env.PushCallStackItem("__main()", false);
    env.AddNewVariable("x", ValueHandle(new kelInterpreterValue(1)));
    kelLookupCache cache;

    struct Call
    {
        std::vector<std::pair<std::string, int>> frame;
        int expected;
    } calls[] = {
        {{{"a", 2}, {"x", 3}}, 3},
        {{{"a", 4}, {"x", 5}}, 5},
        {{{"x", 6}, {"a", 7}}, 6},
        {{{"a", 8}}, 1},
        {{{"a", 9}, {"x", 10}}, 10},
        {{}, 1},
    };
    for (const Call& call : calls) {
        env.PushCallStackItem("?f()", true);
        int position = 0;
        for (const auto& variable : call.frame)
            env.AddNewFrameVariable(variable.first, kelInterpreterValue(variable.second), std::to_string(++position));
        env.PushCallStackItem("block", false);
        EXPECT_EQ(env.FindValueForVariable("x", cache)->GetInt(), call.expected);
        EXPECT_EQ(env.FindValueForVariable("x", cache)->GetInt(), call.expected);
        env.PopCallStackItem();
        env.PopCallStackItem();
    }

    // A variable that a base object of an item passed over gains is found there.
    ItemHandle base = MakeObjectItem("B");
    ItemHandle object = MakeObjectItem("A");
    object->AddBaseObject(base);
    env.PushCallStackItem(object);
    env.PushCallStackItem("?A#f()", true);
    EXPECT_EQ(env.FindValueForVariable("x", cache)->GetInt(), 1);
    base->AddNewVariable("x", ValueHandle(new kelInterpreterValue(11)));
    EXPECT_EQ(env.FindValueForVariable("x", cache)->GetInt(), 11);
    env.PopCallStackItem();
    env.PopCallStackItem();

    // A variable without a value is passed over, in this frame and not in the next.
    env.PushCallStackItem("?f()", true);
    env.AddNewVariable("x", ValueHandle());
    EXPECT_EQ(env.FindValueForVariable("x", cache)->GetInt(), 1);
    env.PopCallStackItem();
    env.PushCallStackItem("?f()", true);
    env.AddNewVariable("x", ValueHandle(new kelInterpreterValue(12)));
    EXPECT_EQ(env.FindValueForVariable("x", cache)->GetInt(), 12);
    env.PopCallStackItem();
}

// Recursion: frames of the same names at each depth, each in a stack state of its
// own, asked by the same remembered lookups on the way down and up again, and frames
// of the same names in another order or without one of them on top.
TEST(kelInterpreterEnvironmentTest, RememberedLookupsAnswerAtEachDepthOfARecursion)
{
    kelInterpreterEnvironment env;
    env.PushCallStackItem("__main()", false);
    env.AddNewVariable("a", ValueHandle(new kelInterpreterValue(-1)));
    kelLookupCache first;
    kelLookupCache second;
    const auto expectTop = [&](int a, int b, int depth) {
        EXPECT_EQ(env.FindValueForVariable("a", first), env.FindValueForVariable("a")) << depth;
        EXPECT_EQ(env.FindValueForVariable("a", first)->GetInt(), a) << depth;
        EXPECT_EQ(env.FindValueForVariable("b", second)->GetInt(), b) << depth;
    };
    for (int round = 0; round < 2; ++round) {
        for (int depth = 0; depth < 4; ++depth) {
            env.PushCallStackItem("?gcd()", true);
            BindAsParameters(env, {"a", "b"}, {kelInterpreterValue(10 * depth), kelInterpreterValue(10 * depth + 1)});
            expectTop(10 * depth, 10 * depth + 1, depth);
        }
        env.PushCallStackItem("?gcd()", true);
        BindAsParameters(env, {"b", "a"}, {kelInterpreterValue(100), kelInterpreterValue(101)});
        expectTop(101, 100, 4);
        env.PopCallStackItem();
        env.PushCallStackItem("?gcd()", true);
        BindAsParameters(env, {"b"}, {kelInterpreterValue(200)});
        expectTop(30, 200, 4);
        env.PopCallStackItem();
        for (int depth = 3; depth >= 0; --depth) {
            expectTop(10 * depth, 10 * depth + 1, depth);
            env.PopCallStackItem();
        }
        EXPECT_EQ(env.FindValueForVariable("a", first)->GetInt(), -1);
    }
}

// A block entered again and again at the same place of the stack, declaring the
// same or other variables, some of them still held from outside when it ends: the
// remembered lookups answer what the search answers in every round.
TEST(kelInterpreterEnvironmentTest, RememberedLookupsAnswerForRepeatedBlocks)
{
    kelInterpreterEnvironment env;
    env.PushCallStackItem("__main()", false);
    env.AddNewVariable("x", ValueHandle(new kelInterpreterValue(1)));
    kelLookupCache x;
    kelLookupCache y;
    std::vector<ValueHandle> held;

    struct Round
    {
        std::vector<std::pair<std::string, int>> block;
        bool hold;      // the block's values are held beyond its end
        int addToMain;  // a new "y" in the frame below before the round, 0 for none
        int expectedX;
        int expectedY;  // 0: no "y" found
    } rounds[] = {
        {{{"x", 2}}, false, 0, 2, 0},
        {{{"x", 3}}, false, 0, 3, 0},
        {{{"x", 4}}, true, 0, 4, 0},
        {{{"x", 5}}, false, 0, 5, 0},
        {{{"a", 6}}, false, 0, 1, 0},
        {{{"a", 7}, {"x", 8}}, false, 0, 8, 0},
        {{{"a", 9}, {"x", 10}}, false, 0, 10, 0},
        {{{"x", 11}}, false, 12, 11, 12},
        {{{"x", 13}, {"y", 14}}, false, 0, 13, 14},
        {{{"x", 15}, {"y", 16}}, true, 0, 15, 16},
        {{{"x", 17}, {"y", 18}}, false, 0, 17, 18},
        {{}, false, 0, 1, 12},
    };
    for (const Round& round : rounds) {
        if (round.addToMain)
            env.AddNewVariable("y", ValueHandle(new kelInterpreterValue(round.addToMain)));
        env.PushCallStackItem("block", false);
        for (const auto& variable : round.block) {
            kelInterpreterValue* value = env.AddNewFrameVariable(variable.first, kelInterpreterValue(variable.second), "");
            if (round.hold)
                held.push_back(env.GetValueForVariable(variable.first));
            EXPECT_EQ(env.FindValueForVariable("x", x), env.FindValueForVariable("x"));
            EXPECT_EQ(value, env.FindValueForVariable(variable.first));
        }
        for (int twice = 0; twice < 2; ++twice) {
            EXPECT_EQ(env.FindValueForVariable("x", x), env.FindValueForVariable("x"));
            EXPECT_EQ(env.FindValueForVariable("x", x)->GetInt(), round.expectedX);
            kelInterpreterValue* foundY = env.FindValueForVariable("y", y);
            EXPECT_EQ(foundY, env.FindValueForVariable("y"));
            EXPECT_EQ(foundY ? foundY->GetInt() : 0, round.expectedY);
        }
        env.PopCallStackItem();
        EXPECT_EQ(env.FindValueForVariable("x", x)->GetInt(), 1);
    }
}

// The members of an object that ended give their storage to the members of the
// next object; a member still held keeps its value and is not reused.
TEST(kelInterpreterEnvironmentTest, EndedObjectsLeaveTheirMembersForTheNext)
{
    kelInterpreterEnvironment env;
    env.PushCallStackItem("__main()", false);
    const kelInterpreterValue* first = nullptr;
    ValueHandle held;
    for (int round = 0; round < 4; ++round) {
        ItemHandle object = MakeObjectItem("A");
        env.PushCallStackItem(object);
        kelInterpreterValue* member = env.AddNewFrameVariable("m", kelInterpreterValue(round), "");
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(env.FindValueForVariable("m")->GetInt(), round);
        if (round == 0) {
            first = member;
        } else if (round < 3) {
            EXPECT_EQ(member, first);
        } else {
            EXPECT_NE(member, first);
        }
        if (round == 2)
            held = object->GetValueForVariable("m");
        env.PopCallStackItem();
    }
    EXPECT_EQ(held->GetInt(), 2);
}

// A remembered lookup answered from the shapes of other items than those its
// search went through depends on those items as well: a variable they gain later
// is found in them.
TEST(kelInterpreterEnvironmentTest, RememberedLookupsSeeWhatItemsOfTheSameShapeGain)
{
    kelInterpreterEnvironment env;
    env.PushCallStackItem("__main()", false);
    env.AddNewVariable("x", ValueHandle(new kelInterpreterValue(1)));
    for (int onStack = 0; onStack < 2; ++onStack) {
        kelLookupCache cache;
        ItemHandle searched = MakeObjectItem("A");
        searched->AddNewVariable("y", ValueHandle(new kelInterpreterValue(0)));
        env.PushCallStackItem(searched);
        EXPECT_EQ(env.FindValueForVariable("x", cache)->GetInt(), 1);
        env.PopCallStackItem();

        ItemHandle other = MakeObjectItem("A");
        other->AddNewVariable("y", ValueHandle(new kelInterpreterValue(0)));
        env.PushCallStackItem(other);
        EXPECT_EQ(env.FindValueForVariable("x", cache)->GetInt(), 1);
        if (onStack)
            env.AddNewFrameVariable("x", kelInterpreterValue(2), "");
        else
            other->AddNewVariable("x", ValueHandle(new kelInterpreterValue(2)));
        EXPECT_EQ(env.FindValueForVariable("x", cache)->GetInt(), 2) << onStack;
        env.PopCallStackItem();
    }
}

// Random pushes, pops and additions of frames, objects with bases and variables:
// every remembered lookup answers what the search of every item answers. With
// `sparse`, each remembered lookup is asked only now and then, so that items also
// change while no remembered lookup went through them since their last change,
// frames are also held from outside, and several lookups remember the same name.
void CheckRememberedLookupsAgainstTheSearch(bool sparse, unsigned seed)
{
    const char* const names[] = {"a", "b", "x", "1", "2"};
    const std::size_t nameCount = sizeof names / sizeof names[0];
    const std::size_t cachesPerName = sparse ? 2 : 1;
    std::mt19937 random(seed);
    for (int run = 0; run < 20; ++run) {
        kelInterpreterEnvironment env;
        env.PushCallStackItem("__main()", false);
        std::vector<kelLookupCache> caches(nameCount * cachesPerName);
        std::vector<ItemHandle> objects;
        std::vector<ItemHandle> heldFrames;
        for (int step = 0; step < 400; ++step) {
            const std::string name = names[random() % nameCount];
            const std::string alias = names[random() % nameCount];
            if (sparse && random() % 6 == 0) {
                // A share of the top item, kept for a while.
                if (random() % 2 && env.GetCallStackSize() > 0)
                    heldFrames.push_back(env.GetActCallStackItem());
                else if (!heldFrames.empty())
                    heldFrames.erase(heldFrames.begin() + random() % heldFrames.size());
            }
            switch (random() % 9) {
            case 0:
            case 1:
                env.PushCallStackItem(random() % 2 ? "?f()" : "block", random() % 2 == 0);
                if (random() % 2) {
                    // The parameters of a call, mostly numbers, with names that calls repeat.
                    static const std::vector<std::string> signatures[] = {
                        {"a"}, {"a", "b"}, {"b", "a"}, {"x", "a", "b"}, {"a", "a"}, {"1"}};
                    const std::vector<std::string>& names = signatures[random() % 6];
                    std::vector<kelInterpreterValue> values;
                    for (std::size_t at = 0; at < names.size(); ++at)
                        values.push_back(random() % 5 ? kelInterpreterValue(step) : kelInterpreterValue("text"));
                    BindAsParameters(env, names, values);
                }
                break;
            case 2:
                if (env.GetCallStackSize() > 1)
                    env.PopCallStackItem();
                break;
            case 3:
            case 4: {
                // A number or a text, moved in, copied, or copied by the inline binding.
                const kelInterpreterValue value =
                    random() % 4 ? kelInterpreterValue(step) : kelInterpreterValue(std::to_string(step));
                const std::string bound = random() % 2 ? alias : "";
                switch (random() % 3) {
                case 0:
                    env.AddNewFrameVariable(name, kelInterpreterValue(value), bound);
                    break;
                case 1:
                    env.AddNewFrameVariable(name, value, bound);
                    break;
                default:
                    env.AddNewFrameCopy(name, value, bound);
                    break;
                }
                break;
            }
            case 5:
                env.AddNewVariable(name, random() % 4 ? ValueHandle(new kelInterpreterValue(step)) : ValueHandle());
                break;
            case 6: {
                ItemHandle object = MakeObjectItem("A");
                if (random() % 2) {
                    ItemHandle base = MakeObjectItem("B");
                    object->AddBaseObject(base);
                    objects.push_back(base);
                }
                objects.push_back(object);
                env.PushCallStackItem(object);
                break;
            }
            case 7:
                if (!objects.empty())
                    objects[random() % objects.size()]->AddNewVariable(
                        name, ValueHandle(new kelInterpreterValue(step)), random() % 2 ? alias : "");
                break;
            default:
                // An object, or a frame held from outside, pushed again.
                if (!heldFrames.empty() && random() % 3 == 0)
                    env.PushCallStackItem(heldFrames[random() % heldFrames.size()]);
                else if (!objects.empty())
                    env.PushCallStackItem(objects[random() % objects.size()]);
                break;
            }
            // Sparse: one of the remembered lookups, or none, after a step.
            const std::size_t asked = sparse ? random() % (caches.size() + 1) : caches.size();
            for (std::size_t index = 0; index < caches.size(); ++index) {
                if (sparse && index != asked)
                    continue;
                const char* const lookedUp = names[index % nameCount];
                ASSERT_EQ(env.FindValueForVariable(lookedUp, caches[index]), env.FindValueForVariable(lookedUp))
                    << "run " << run << " step " << step << " name " << lookedUp;
            }
        }
    }
}

TEST(kelInterpreterEnvironmentTest, RememberedLookupsAnswerAsTheSearch)
{
    CheckRememberedLookupsAgainstTheSearch(false, 20261230u);
}

TEST(kelInterpreterEnvironmentTest, RememberedLookupsAskedNowAndThenAnswerAsTheSearch)
{
    for (unsigned seed = 1; seed <= 5; ++seed) {
        CheckRememberedLookupsAgainstTheSearch(true, seed);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST(kelInterpreterEnvironmentTest, ErrorReportIsExact)
{
    kelInterpreterEnvironment env;
    env.PushCallStackItem("__main()", false);
    env.AddNewVariable("x", ValueHandle(new kelInterpreterValue(5)));
    env.PushCallStackItem("?f()", true);
    const kelCallStackItem* top = env.GetActCallStackItem().GetPtr();
    const kelCallStackItem* bottom = env.GetActCallStackItemMinusOne().GetPtr();

    CoutCapture capture;
    try {
        env.RaiseError(RTE_VARIABLE_NOT_FOUND, kelRuntimeErrors::VariableNotFound("y"));
        FAIL() << "no exception";
    } catch (const kelRuntimeException& e) {
        EXPECT_EQ(e.GetInfoString(), "variable y not found");
    }
    char topLine[64];
    char bottomLine[64];
    std::snprintf(topLine, sizeof topLine, "\t2 0x%x ?f(): \n",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(top)));
    std::snprintf(bottomLine, sizeof bottomLine, "\t1 0x%x __main(): x{int}=5\n",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(bottom)));
    EXPECT_EQ(capture.Text(), std::string("EXCEPTION occured !!!\n"
                                          "  ErrorNo  = 5001\n"
                                          "  ErrorMsg = variable y not found\n"
                                          "Callstack:\n") +
                                  topLine + bottomLine + "done.\n\n");
    EXPECT_EQ(env.GetLastErrorCode(), 5001);
    EXPECT_EQ(env.GetLastErrorMsg(), "variable y not found");
    EXPECT_EQ(env.GetCallStackSize(), 2);
}

TEST(kelInterpreterEnvironmentTest, EmptyStackAndSilentReports)
{
    kelInterpreterEnvironment env;
    {
        CoutCapture capture;
        EXPECT_THROW(env.RaiseError(RTE_DIVISION_BY_ZERO, kelRuntimeErrors::DivisionByZero()), kelRuntimeException);
        EXPECT_EQ(capture.Text(), "EXCEPTION occured !!!\n  ErrorNo  = 5005\n  ErrorMsg = div with 0\n"
                                  "Callstack:\ndone.\n\n");
    }
    env.SetSilentMode(true);
    CoutCapture capture;
    env.SetError(RTE_CAN_NOT_CAST, kelRuntimeErrors::CanNotCast());
    try {
        env.ProcessError();
    } catch (const kelRuntimeException& e) {
        EXPECT_EQ(e.GetInfoString(), "can not cast");
    }
    EXPECT_EQ(capture.Text(), "");
    EXPECT_EQ(env.GetLastErrorCode(), 5019);
}

TEST(kelInterpreterEnvironmentTest, ErrorMessagesFillTheirNames)
{
    struct Case
    {
        std::string message;
        const char* expected;
    };
    const Case cases[] = {
        {kelRuntimeErrors::VariableExists("v"), "variable v already exists or error in constructor"},
        {kelRuntimeErrors::BadArgumentCount("A#f"), "bad number of arguments in function A#f"},
        {kelRuntimeErrors::LValueForParameterInFunction("p", "f"), "require l-value for parameter p in function f"},
        {kelRuntimeErrors::BadReferenceForParameter("p", "f"), "bad reference for parameter p in function f"},
        {kelRuntimeErrors::FunctionNotFound("f", "%int"), "function f%int() not found"},
        {kelRuntimeErrors::FunctionNotFound("f", ""), "function f() not found"},
        {kelRuntimeErrors::FunctionAlreadyDefined("f"), "function f allready defined"},
        {kelRuntimeErrors::ConstructorInitForBase("B"), "error in constructor init for base class B"},
        {kelRuntimeErrors::ReturnNotAllowed("A#A"), "return not allowed in function A#A()"},
        {kelRuntimeErrors::NoObjectPointer(), "no object-pointer for ptr-dereference"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.message, c.expected);
}

TEST(kelDebugTest, SwitchAndNames)
{
    EXPECT_FALSE(IsDebugOn());
    SetDebugModus(true);
    EXPECT_TRUE(IsDebugOn());
    SetDebugModus(false);
    EXPECT_EQ(&GetDebugStream(), &std::cerr);
    EXPECT_EQ(GetMethodSeparatorStrg(), "#");
    EXPECT_EQ(GetCallFramePrefixStrg(), "?");
}

TEST(kelNameSeparatorsTest, QualifiedMethodNameJoinsClassAndMethodWithTheSeparator)
{
    struct Case
    {
        const char* className;
        const char* methodName;
        const char* expected;
    };
    const Case cases[] = {{"", "f", "f"}, {"A", "f", "A#f"}, {"A", "A", "A#A"}, {"A", "~A", "A#~A"}};
    for (const Case& c : cases)
        EXPECT_EQ(GetQualifiedMethodName(c.className, c.methodName), c.expected) << c.className << " " << c.methodName;
}

} // namespace
