// Unit tests of the object table through which generated stubs hand C++ objects
// to scripts as int handles.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "kelCppObjectTable.h"

namespace {

struct Circle
{
    int radius = 1;
};

struct Square
{
    int side = 2;
};

TEST(kelCppObjectTableTest, HandleReachesItsObjectUntilReleased)
{
    const int before = kelCppObjectHandles::GetCount();
    Circle* circle = new Circle;
    const int handle = kelCppObjectTable<Circle>::Add(circle);
    EXPECT_GT(handle, 0);
    EXPECT_EQ(kelCppObjectTable<Circle>::Get(handle), circle);
    EXPECT_EQ(kelCppObjectHandles::GetCount(), before + 1);

    EXPECT_EQ(kelCppObjectTable<Circle>::Release(handle), circle);
    EXPECT_EQ(kelCppObjectTable<Circle>::Get(handle), nullptr);
    EXPECT_EQ(kelCppObjectTable<Circle>::Release(handle), nullptr);
    EXPECT_EQ(kelCppObjectHandles::GetCount(), before);
    delete circle;
}

TEST(kelCppObjectTableTest, HandleOfAnotherClassOrUnknownReachesNothing)
{
    const std::unique_ptr<Circle> circle(new Circle);
    const int handle = kelCppObjectTable<Circle>::Add(circle.get());
    EXPECT_EQ(kelCppObjectTable<Square>::Get(handle), nullptr);
    // A release under the wrong class keeps the handle.
    EXPECT_EQ(kelCppObjectTable<Square>::Release(handle), nullptr);
    EXPECT_EQ(kelCppObjectTable<Circle>::Get(handle), circle.get());
    for (const int unknown : {0, -1, handle + 1})
        EXPECT_EQ(kelCppObjectTable<Circle>::Get(unknown), nullptr) << unknown;
    kelCppObjectTable<Circle>::Release(handle);
}

TEST(kelCppObjectTableTest, NullObjectGetsNoHandle)
{
    const int before = kelCppObjectHandles::GetCount();
    EXPECT_EQ(kelCppObjectTable<Circle>::Add(nullptr), 0);
    EXPECT_EQ(kelCppObjectHandles::GetCount(), before);
}

// A released number is not handed out again, so a stale handle never reaches an
// object made after it, of any class.
TEST(kelCppObjectTableTest, ReleasedHandlesAreNotReused)
{
    const std::unique_ptr<Circle> circle(new Circle);
    const std::unique_ptr<Square> square(new Square);
    std::set<int> seen;
    for (int i = 0; i < 100; ++i) {
        const int a = kelCppObjectTable<Circle>::Add(circle.get());
        const int b = kelCppObjectTable<Square>::Add(square.get());
        EXPECT_TRUE(seen.insert(a).second) << a;
        EXPECT_TRUE(seen.insert(b).second) << b;
        kelCppObjectTable<Circle>::Release(a);
        kelCppObjectTable<Square>::Release(b);
    }
    for (const int stale : seen) {
        EXPECT_EQ(kelCppObjectTable<Circle>::Get(stale), nullptr);
        EXPECT_EQ(kelCppObjectTable<Square>::Get(stale), nullptr);
    }
}

} // namespace
