// Runtime: the objects whose destructors wait for the end of their last share.
#include "kelDestructionQueue.h"

#include <iterator>
#include <utility>

#include "kelCallStackItem.h"

void ReleaseDeferredItem(kelCallStackItem* item)
{
    if (kelDestructionQueue* queue = item->GetDestructionQueue()) {
        queue->OnLastShareGone(item);
        return;
    }
    delete item;
}

kelDestructionQueue::kelDestructionQueue() : m_pRunning(nullptr), m_bRunningDead(false) {}

kelDestructionQueue::kelDestructionQueue(const kelDestructionQueue&) : m_pRunning(nullptr), m_bRunningDead(false) {}

kelDestructionQueue& kelDestructionQueue::operator=(const kelDestructionQueue&)
{
    return *this;
}

kelDestructionQueue::~kelDestructionQueue()
{
    Clear();
}

bool kelDestructionQueue::Defer(kelHandle<kelCallStackItem>& item)
{
    kelCallStackItem* object = item.GetPtr();
    if (!object || !item.IsOwner())
        return false;
    if (object->GetDestructionQueue())
        return object->GetDestructionQueue() == this && object != m_pRunning;
    // Only the handles of this one owning set of cells ever free the item, so the
    // deleter decides its end for every share.
    item.SetDeleter(&ReleaseDeferredItem);
    object->SetDestructionQueue(this);
    m_Order.push_back(object);
    m_Owed.emplace(object, std::prev(m_Order.end()));
    return true;
}

bool kelDestructionQueue::IsDeferred(const kelCallStackItem* item) const
{
    return m_Owed.count(item) != 0;
}

void kelDestructionQueue::Unlink(const kelCallStackItem* item)
{
    const std::unordered_map<const kelCallStackItem*, OwedOrder::iterator>::iterator found = m_Owed.find(item);
    if (found == m_Owed.end())
        return;
    m_Order.erase(found->second);
    m_Owed.erase(found);
}

void kelDestructionQueue::Settle(kelCallStackItem* item)
{
    if (!item || item->GetDestructionQueue() != this)
        return;
    Unlink(item);
    // The object whose destructors BeginLastDeferred handed out keeps its link, so
    // that its item outlives them.
    if (item != m_pRunning)
        item->SetDestructionQueue(nullptr);
}

void kelDestructionQueue::Forget(const kelCallStackItem* item)
{
    Unlink(item);
    if (item == m_pRunning)
        m_pRunning = nullptr;
}

void kelDestructionQueue::OnLastShareGone(kelCallStackItem* item)
{
    item->SetDestructionQueue(nullptr);
    if (item == m_pRunning) {
        m_Held = kelHandle<kelCallStackItem>(item);
        return;
    }
    Unlink(item);
    m_Dead.emplace_back(item);
}

kelHandle<kelCallStackItem> kelDestructionQueue::TakeDeadObject()
{
    if (m_Dead.empty())
        return kelHandle<kelCallStackItem>();
    kelHandle<kelCallStackItem> item = m_Dead.front();
    m_Dead.pop_front();
    return item;
}

kelHandle<kelCallStackItem> kelDestructionQueue::BeginLastDeferred()
{
    if (m_pRunning || m_Order.empty())
        return kelHandle<kelCallStackItem>();
    kelCallStackItem* item = m_Order.back();
    Unlink(item);
    m_pRunning = item;
    return kelHandle<kelCallStackItem>(item, false);
}

void kelDestructionQueue::EndLastDeferred()
{
    kelCallStackItem* item = m_pRunning;
    m_pRunning = nullptr;
    if (!item)
        return;
    if (m_Held.GetPtr()) {
        // The last share went while the destructors ran: the item ends now.
        const kelHandle<kelCallStackItem> held(std::move(m_Held));
        m_Held = kelHandle<kelCallStackItem>();
        return;
    }
    item->SetDestructionQueue(nullptr);
}

void kelDestructionQueue::Clear()
{
    for (kelCallStackItem* item : m_Order)
        item->SetDestructionQueue(nullptr);
    m_Order.clear();
    m_Owed.clear();
    if (m_pRunning && !m_Held.GetPtr())
        m_pRunning->SetDestructionQueue(nullptr);
    m_pRunning = nullptr;
    // Freeing a dead object frees what it holds; nothing of that is owed any more.
    while (!m_Dead.empty() || m_Held.GetPtr()) {
        std::deque<kelHandle<kelCallStackItem>> dead;
        dead.swap(m_Dead);
        const kelHandle<kelCallStackItem> held = m_Held;
        m_Held = kelHandle<kelCallStackItem>();
    }
}
