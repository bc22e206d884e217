// Runtime: the objects whose destructors wait for the end of their last share.
#ifndef TARVO_KELDESTRUCTIONQUEUE_H
#define TARVO_KELDESTRUCTIONQUEUE_H

#include <deque>
#include <list>
#include <unordered_map>

#include "dllexport.h"
#include "kelHandle.h"

class kelCallStackItem;

/// The objects of one environment whose destructors are owed but must wait. Objects
/// are shared between values, so a block's local object may still be held by a
/// global, a member, an array element or a returned value when the block ends; its
/// destructors then run when its last share goes, or at the latest when the run
/// ends.
///
/// An owed object's item is handed to `Defer`. From then on the end of its last share
/// does not free it but moves it to the dead objects, which the tree takes with
/// `TakeDeadObject` at the next statement boundary, runs the destructors of and then
/// frees. An object whose destructors ran in the meantime (`Settle`) owes nothing any
/// more and is freed as usual when its last share goes.
class TARVO_API kelDestructionQueue
{
public:
    kelDestructionQueue();
    /// A copy starts empty: owed objects stay with the queue they were handed to.
    kelDestructionQueue(const kelDestructionQueue& other);
    /// Keeps this queue's own objects.
    kelDestructionQueue& operator=(const kelDestructionQueue& other);
    /// `Clear`.
    ~kelDestructionQueue();

    /// Makes the destructors of the object `item` holds wait for the end of its last
    /// share. False, changing nothing, for an empty or non-owning handle or an object
    /// owed to another queue.
    bool Defer(kelHandle<kelCallStackItem>& item);
    /// Whether the object's destructors are owed to this queue.
    bool IsDeferred(const kelCallStackItem* item) const;
    /// The object's destructors are running or have run: nothing is owed any more.
    void Settle(kelCallStackItem* item);
    /// Called by an owed item that ends by another way than its last share.
    void Forget(const kelCallStackItem* item);
    /// The number of owed objects that are still alive.
    std::size_t GetNoOfDeferred() const { return m_Owed.size(); }

    /// Whether an owed object has died and waits for its destructors.
    bool HasDeadObjects() const { return !m_Dead.empty(); }
    /// The dead object that died first; it is freed with the last copy of the answer.
    kelHandle<kelCallStackItem> TakeDeadObject();
    /// Set while the dead objects' destructors run, so that the statement boundaries
    /// inside those destructors leave the further dead objects to the running loop.
    bool IsRunningDeadObjects() const { return m_bRunningDead; }
    void SetRunningDeadObjects(bool running) { m_bRunningDead = running; }

    /// For the end of a run: takes the owed object that was deferred last and is still
    /// alive, and answers a handle on it that does not own it; empty when none is left.
    /// Until `EndLastDeferred`, the end of its last share keeps the item alive, so its
    /// destructors may run through that handle.
    kelHandle<kelCallStackItem> BeginLastDeferred();
    /// Ends what `BeginLastDeferred` began: the object owes nothing any more, and it is
    /// freed now if its last share went meanwhile.
    void EndLastDeferred();

    /// Forgets every owed object without running its destructors (they are then freed
    /// as usual) and frees the dead ones: what a failed run or the environment's end does.
    void Clear();

private:
    typedef std::list<kelCallStackItem*> OwedOrder;

    friend void ReleaseDeferredItem(kelCallStackItem* item);
    void OnLastShareGone(kelCallStackItem* item);
    void Unlink(const kelCallStackItem* item);

    // Owed objects in order of deferral, and where each one stands in that order.
    OwedOrder m_Order;
    std::unordered_map<const kelCallStackItem*, OwedOrder::iterator> m_Owed;
    std::deque<kelHandle<kelCallStackItem>> m_Dead;
    // The object between BeginLastDeferred and EndLastDeferred, and its item when its
    // last share went meanwhile.
    kelCallStackItem* m_pRunning;
    kelHandle<kelCallStackItem> m_Held;
    bool m_bRunningDead;
};

/// The deleter of an owed object's item: queues the item when it is still owed to a
/// queue, frees it otherwise.
void ReleaseDeferredItem(kelCallStackItem* item);

#endif
