// Unit tests of kelHandle: shared cells, share counting, ownership, assignment,
// re-pointing and identity comparison.
#include <gtest/gtest.h>

#include "kelHandle.h"

namespace {

// Counts its destructor calls in a counter owned by the test.
class Tracked
{
public:
    explicit Tracked(int* destroyed) : m_pDestroyed(destroyed) {}
    ~Tracked() { ++*m_pDestroyed; }

private:
    int* m_pDestroyed;
};

typedef kelHandle<Tracked> Handle;

TEST(kelHandleTest, NewHandleOwnsItsObjectAndDeletesItOnce)
{
    int destroyed = 0;
    {
        Tracked* object = new Tracked(&destroyed);
        Handle handle(object);
        EXPECT_EQ(handle.GetPtr(), object);
        EXPECT_EQ(handle.GetShareCount(), 1);
        EXPECT_TRUE(handle.IsOwner());
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(kelHandleTest, NonOwningHandleNeverDeletes)
{
    int destroyed = 0;
    Tracked object(&destroyed);
    {
        Handle handle(&object, false);
        EXPECT_FALSE(handle.IsOwner());
        Handle copy(handle);
        EXPECT_FALSE(copy.IsOwner());
        EXPECT_EQ(copy.GetPtr(), &object);
    }
    EXPECT_EQ(destroyed, 0);
}

TEST(kelHandleTest, EmptyHandles)
{
    Handle byDefault;
    Handle fromNull(nullptr);
    Handle nonOwningNull(nullptr, false);
    EXPECT_EQ(byDefault.GetPtr(), nullptr);
    EXPECT_EQ(fromNull.GetPtr(), nullptr);
    EXPECT_EQ(nonOwningNull.GetPtr(), nullptr);
    EXPECT_EQ(fromNull.GetShareCount(), 1);
    EXPECT_TRUE(fromNull.IsOwner());
    EXPECT_FALSE(nonOwningNull.IsOwner());
}

TEST(kelHandleTest, CopiesShareCellsAndTheLastCopyDeletes)
{
    int destroyed = 0;
    Handle* first = new Handle(new Tracked(&destroyed));
    Handle second(*first);
    EXPECT_EQ(first->GetShareCount(), 2);
    EXPECT_EQ(second.GetShareCount(), 2);
    EXPECT_EQ(second.GetPtr(), first->GetPtr());
    {
        Handle third(second);
        EXPECT_EQ(first->GetShareCount(), 3);
    }
    EXPECT_EQ(second.GetShareCount(), 2);
    delete first;
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(second.GetShareCount(), 1);
    EXPECT_TRUE(second.IsOwner());
    second = nullptr;
    EXPECT_EQ(destroyed, 1);
}

TEST(kelHandleTest, EqualityMeansOneIsACopyOfTheOther)
{
    int destroyed = 0;
    Tracked object(&destroyed);
    Handle a(&object, false);
    Handle copy(a);
    Handle separate(&object, false);
    EXPECT_TRUE(a == copy);
    EXPECT_FALSE(a != copy);
    EXPECT_FALSE(a == separate);
    EXPECT_TRUE(a != separate);

    Handle emptyA;
    Handle emptyB;
    EXPECT_FALSE(emptyA == emptyB);
    Handle emptyCopy(emptyA);
    EXPECT_TRUE(emptyA == emptyCopy);
}

TEST(kelHandleTest, AssigningEmptyToEmptyKeepsOwnCells)
{
    Handle a;
    Handle b;
    a = b;
    EXPECT_EQ(a.GetShareCount(), 1);
    EXPECT_EQ(b.GetShareCount(), 1);
    EXPECT_FALSE(a == b);
}

TEST(kelHandleTest, AssigningAHandleOnTheSameObjectChangesNothing)
{
    int destroyed = 0;
    {
        Tracked* object = new Tracked(&destroyed);
        Handle owner(object);
        Handle other(object, false);
        other = owner;
        // Nothing changes, not even the cells: the handles stay separate.
        EXPECT_FALSE(other == owner);
        EXPECT_FALSE(other.IsOwner());
        EXPECT_EQ(owner.GetShareCount(), 1);
        EXPECT_EQ(other.GetShareCount(), 1);

        Handle copy(owner);
        Handle& alias = copy;
        copy = alias;
        copy = owner;
        EXPECT_EQ(owner.GetShareCount(), 2);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(kelHandleTest, AssigningAnotherHandleDropsTheOldShare)
{
    int destroyedOld = 0;
    int destroyedNew = 0;
    Handle receiver(new Tracked(&destroyedOld));
    Handle source(new Tracked(&destroyedNew));
    Handle keep(receiver);

    receiver = source;
    EXPECT_TRUE(receiver == source);
    EXPECT_EQ(source.GetShareCount(), 2);
    EXPECT_EQ(keep.GetShareCount(), 1);
    EXPECT_EQ(destroyedOld, 0);

    keep = source;
    EXPECT_EQ(destroyedOld, 1);
    EXPECT_EQ(source.GetShareCount(), 3);
    EXPECT_EQ(destroyedNew, 0);
}

TEST(kelHandleTest, AssignmentTakesOverTheOtherOwnerFlag)
{
    int destroyed = 0;
    Tracked object(&destroyed);
    Handle receiver(new Tracked(&destroyed));
    Handle nonOwning(&object, false);
    receiver = nonOwning;
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(receiver.IsOwner());
    EXPECT_EQ(nonOwning.GetShareCount(), 2);
}

TEST(kelHandleTest, RepointingTheOnlyCopyDeletesTheOldObject)
{
    int destroyedOld = 0;
    int destroyedNew = 0;
    Handle handle(new Tracked(&destroyedOld));
    Tracked* replacement = new Tracked(&destroyedNew);
    handle = replacement;
    EXPECT_EQ(destroyedOld, 1);
    EXPECT_EQ(handle.GetPtr(), replacement);
    EXPECT_EQ(handle.GetShareCount(), 1);
    EXPECT_TRUE(handle.IsOwner());
    handle = replacement;
    EXPECT_EQ(destroyedNew, 0);
    EXPECT_EQ(handle.GetPtr(), replacement);
}

TEST(kelHandleTest, RepointingANonOwningLastCopyKeepsTheOldObjectAndOwnsTheNewOne)
{
    int destroyedOld = 0;
    int destroyedNew = 0;
    Tracked object(&destroyedOld);
    {
        Handle handle(&object, false);
        handle = new Tracked(&destroyedNew);
        EXPECT_TRUE(handle.IsOwner());
        EXPECT_EQ(destroyedOld, 0);
    }
    EXPECT_EQ(destroyedOld, 0);
    EXPECT_EQ(destroyedNew, 1);
}

TEST(kelHandleTest, RepointingOneOfTwoCopiesLeavesTheOtherOnTheOldObject)
{
    int destroyedOld = 0;
    int destroyedNew = 0;
    Tracked* old = new Tracked(&destroyedOld);
    Handle first(old, false);
    Handle second(first);
    Tracked* replacement = new Tracked(&destroyedNew);
    second = replacement;
    EXPECT_EQ(destroyedOld, 0);
    EXPECT_EQ(first.GetPtr(), old);
    EXPECT_EQ(first.GetShareCount(), 1);
    EXPECT_FALSE(first.IsOwner());
    EXPECT_EQ(second.GetPtr(), replacement);
    EXPECT_EQ(second.GetShareCount(), 1);
    EXPECT_TRUE(second.IsOwner());
    EXPECT_FALSE(first == second);

    second = nullptr;
    EXPECT_EQ(destroyedNew, 1);
    EXPECT_EQ(second.GetPtr(), nullptr);
    delete old;
    EXPECT_EQ(destroyedOld, 1);
}

TEST(kelHandleTest, RepointingAnEmptyHandle)
{
    int destroyed = 0;
    Handle handle;
    Handle copy(handle);
    handle = nullptr;
    EXPECT_EQ(handle.GetShareCount(), 2);
    handle = new Tracked(&destroyed);
    EXPECT_EQ(copy.GetShareCount(), 1);
    EXPECT_EQ(copy.GetPtr(), nullptr);
    EXPECT_EQ(handle.GetShareCount(), 1);
    handle = Handle();
    EXPECT_EQ(destroyed, 1);
}

Tracked* g_pHandedOver = nullptr;

void HandOver(Tracked* object)
{
    g_pHandedOver = object;
}

TEST(kelHandleTest, ADeleterSetOnOneCopyDecidesTheEndForEveryCopy)
{
    int destroyed = 0;
    Tracked* object = new Tracked(&destroyed);
    {
        Handle first(object);
        Handle second(first);
        second.SetDeleter(&HandOver);
    }
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(g_pHandedOver, object);
    delete g_pHandedOver;
    g_pHandedOver = nullptr;
    EXPECT_EQ(destroyed, 1);
}

} // namespace
