// Unit tests of kelDestructionQueue: owed objects outlive their last share until
// their destructors are taken, settled objects end as usual, and nothing the queue
// links to outlives it.
#include <gtest/gtest.h>

#include "kelCallStackItem.h"
#include "kelDestructionQueue.h"
#include "kelHandle.h"
#include "kelInterpreterValue.h"

namespace {

// Checks how a queue takes over the end of an item. Defer makes the queue watch it, and dropping
// the last handle then moves the item to the dead ones instead of deleting it, until
// TakeDeadObject hands it out. Settle, Clear, EndLastDeferred and the queue's own end each break
// that link, which the tests read through GetDestructionQueue. Whether an item still exists is
// judged by the share count of a value it holds, not by touching the item.
typedef kelHandle<kelCallStackItem> ItemHandle;

// An object item with one member whose value the test keeps a share of: the item
// holds the other share exactly while it is alive.
struct Object
{
    Object() : item(new kelCallStackItem("Object")), member(new kelInterpreterValue(1))
    {
        item->SetUserName("A");
        item->AddNewVariable("v", member);
    }
    // While the item lives, member and the item's variable "v" make two shares; once it is
    // destroyed, only member is left and the count is 1.
    bool ItemAlive() const { return member.GetShareCount() > 1; }

    ItemHandle item;
    kelHandle<kelInterpreterValue> member;
};

TEST(kelDestructionQueueTest, AnOwedObjectOutlivesItsLastShareUntilItIsTaken)
{
    kelDestructionQueue queue;
    Object object;
    // A raw pointer adds no share, so the assignment of an empty handle below really drops the
    // last one.
    kelCallStackItem* item = object.item.GetPtr();
    ASSERT_TRUE(queue.Defer(object.item));
    EXPECT_TRUE(queue.IsDeferred(item));
    EXPECT_EQ(item->GetDestructionQueue(), &queue);
    EXPECT_EQ(queue.GetNoOfDeferred(), 1u);

    // The item moves from deferred to dead here: it still exists, but IsDeferred no longer reports
    // it.
    object.item = ItemHandle();
    EXPECT_TRUE(object.ItemAlive());
    EXPECT_FALSE(queue.IsDeferred(item));
    ASSERT_TRUE(queue.HasDeadObjects());
    {
        // The item comes out already unlinked, so when this handle leaves the block the item is
        // destroyed rather than queued again.
        const ItemHandle dead = queue.TakeDeadObject();
        EXPECT_EQ(dead.GetPtr(), item);
        EXPECT_EQ(dead->GetDestructionQueue(), nullptr);
        EXPECT_FALSE(queue.HasDeadObjects());
    }
    EXPECT_FALSE(object.ItemAlive());
}

TEST(kelDestructionQueueTest, ASettledObjectEndsWithItsLastShare)
{
    kelDestructionQueue queue;
    Object object;
    ASSERT_TRUE(queue.Defer(object.item));
    queue.Settle(object.item.GetPtr());
    EXPECT_EQ(queue.GetNoOfDeferred(), 0u);
    EXPECT_EQ(object.item->GetDestructionQueue(), nullptr);
    object.item = ItemHandle();
    EXPECT_FALSE(object.ItemAlive());
    EXPECT_FALSE(queue.HasDeadObjects());
}

TEST(kelDestructionQueueTest, RefusesWhatItCannotWatch)
{
    kelDestructionQueue queue;
    kelDestructionQueue other;
    ItemHandle empty;
    EXPECT_FALSE(queue.Defer(empty));

    kelCallStackItem stored("Object");
    // The false makes the handle non-owning: the item lives on the stack, and dropping the handle
    // would not end it.
    ItemHandle notOwning(&stored, false);
    EXPECT_FALSE(queue.Defer(notOwning));
    EXPECT_EQ(stored.GetDestructionQueue(), nullptr);

    Object object;
    ASSERT_TRUE(other.Defer(object.item));
    // An item belongs to one queue at a time. A second queue refuses it, while deferring it again
    // to its own queue succeeds without counting it twice.
    EXPECT_FALSE(queue.Defer(object.item));
    EXPECT_TRUE(other.Defer(object.item));
    EXPECT_EQ(other.GetNoOfDeferred(), 1u);
    other.Settle(object.item.GetPtr());
}

TEST(kelDestructionQueueTest, DeadObjectsAreTakenInTheOrderTheyDied)
{
    kelDestructionQueue queue;
    Object first;
    Object second;
    ASSERT_TRUE(queue.Defer(first.item));
    ASSERT_TRUE(queue.Defer(second.item));
    kelCallStackItem* secondItem = second.item.GetPtr();
    kelCallStackItem* firstItem = first.item.GetPtr();
    // Released in the reverse of the Defer order, so the checks below can tell order of death from
    // order of deferral.
    second.item = ItemHandle();
    first.item = ItemHandle();
    EXPECT_EQ(queue.TakeDeadObject().GetPtr(), secondItem);
    EXPECT_EQ(queue.TakeDeadObject().GetPtr(), firstItem);
    EXPECT_FALSE(queue.HasDeadObjects());
    // With nothing dead left, the result is an empty handle, not an error.
    EXPECT_EQ(queue.TakeDeadObject().GetPtr(), nullptr);
}

TEST(kelDestructionQueueTest, TheLastDeferredLivesThroughItsDestructorsAndEndsAfterThem)
{
    kelDestructionQueue queue;
    Object first;
    Object second;
    ASSERT_TRUE(queue.Defer(first.item));
    ASSERT_TRUE(queue.Defer(second.item));

    // The latest deferred comes first, so second runs before first. The returned handle owns
    // nothing, which leaves second.item as the only share.
    ItemHandle running = queue.BeginLastDeferred();
    ASSERT_EQ(running.GetPtr(), second.item.GetPtr());
    EXPECT_FALSE(running.IsOwner());
    EXPECT_FALSE(queue.IsDeferred(running.GetPtr()));
    // Settling the running object (its destructors start) keeps it watched.
    queue.Settle(running.GetPtr());
    // Only one object runs at a time: first is still deferred, yet nothing is handed out until
    // EndLastDeferred.
    EXPECT_EQ(queue.BeginLastDeferred().GetPtr(), nullptr);
    // Its last share goes while its destructors run: it stays until they end.
    second.item = ItemHandle();
    EXPECT_TRUE(second.ItemAlive());
    EXPECT_FALSE(queue.HasDeadObjects());
    // No share is left by now, so ending the run destroys the item; it was never listed as dead,
    // so it cannot be taken a second time.
    queue.EndLastDeferred();
    EXPECT_FALSE(second.ItemAlive());

    // One still shared after its destructors no longer owes anything.
    running = queue.BeginLastDeferred();
    ASSERT_EQ(running.GetPtr(), first.item.GetPtr());
    queue.EndLastDeferred();
    EXPECT_EQ(first.item->GetDestructionQueue(), nullptr);
    EXPECT_EQ(queue.GetNoOfDeferred(), 0u);
    first.item = ItemHandle();
    EXPECT_FALSE(first.ItemAlive());
    EXPECT_FALSE(queue.HasDeadObjects());
    EXPECT_EQ(queue.BeginLastDeferred().GetPtr(), nullptr);
}

TEST(kelDestructionQueueTest, ClearForgetsOwedObjectsAndFreesDeadOnes)
{
    kelDestructionQueue queue;
    Object alive;
    Object dead;
    ASSERT_TRUE(queue.Defer(alive.item));
    ASSERT_TRUE(queue.Defer(dead.item));
    dead.item = ItemHandle();
    ASSERT_TRUE(dead.ItemAlive());

    // Both outcomes of one call: dead, which only the queue still held, is destroyed, while alive
    // is merely unlinked and later ends with its own handle.
    queue.Clear();
    EXPECT_FALSE(dead.ItemAlive());
    EXPECT_FALSE(queue.HasDeadObjects());
    EXPECT_EQ(alive.item->GetDestructionQueue(), nullptr);
    alive.item = ItemHandle();
    EXPECT_FALSE(alive.ItemAlive());
}

TEST(kelDestructionQueueTest, ObjectsOutliveTheirQueueSafely)
{
    Object object;
    {
        // The inner block ends the queue before the object, so the item must lose its link there;
        // otherwise dropping the handle later would reach a destroyed queue.
        kelDestructionQueue queue;
        ASSERT_TRUE(queue.Defer(object.item));
        // A copy of a queue owes nothing.
        const kelDestructionQueue copy(queue);
        EXPECT_EQ(copy.GetNoOfDeferred(), 0u);
    }
    EXPECT_EQ(object.item->GetDestructionQueue(), nullptr);
    object.item = ItemHandle();
    EXPECT_FALSE(object.ItemAlive());
}

// Plain deleter that knows nothing of the queue.
void DeleteItem(kelCallStackItem* item)
{
    delete item;
}

TEST(kelDestructionQueueTest, AnOwedItemThatEndsAnotherWayLeavesTheQueue)
{
    kelDestructionQueue queue;
    ItemHandle item(new kelCallStackItem("Object"));
    ASSERT_TRUE(queue.Defer(item));
    // An end that bypasses the queue's deleter must still unlink the item.
    item.SetDeleter(&DeleteItem);
    item = ItemHandle();
    // A count of 1 here would mean that the queue still refers to a deleted item.
    EXPECT_EQ(queue.GetNoOfDeferred(), 0u);
    EXPECT_FALSE(queue.HasDeadObjects());
}

} // namespace
