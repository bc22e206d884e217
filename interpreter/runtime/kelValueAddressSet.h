// Runtime: a set of value addresses that allocates nothing per value.
#ifndef TARVO_KELVALUEADDRESSSET_H
#define TARVO_KELVALUEADDRESSSET_H

#include <cstddef>
#include <cstdint>
#include <vector>

class kelInterpreterValue;

/// A set of value addresses in one open-addressing table: linear probing, and
/// removal by moving later entries of a run back, which leaves no marks. Adding and
/// removing allocate nothing once the table has grown to the number held; the table
/// is made on the first addition.
class kelValueAddressSet
{
public:
    typedef const kelInterpreterValue* Address;

    std::size_t size() const { return m_nSize; }
    std::size_t count(Address value) const
    {
        if (m_Slots.empty())
            return 0;
        return m_Slots[Find(value)] ? 1 : 0;
    }
    void insert(Address value)
    {
        if (2 * (m_nSize + 1) > m_Slots.size())
            Grow();
        const std::size_t slot = Find(value);
        if (!m_Slots[slot]) {
            m_Slots[slot] = value;
            ++m_nSize;
        }
    }
    /// Removes `value`; answers the number removed.
    std::size_t erase(Address value)
    {
        if (m_Slots.empty())
            return 0;
        std::size_t hole = Find(value);
        if (!m_Slots[hole])
            return 0;
        const std::size_t mask = m_Slots.size() - 1;
        for (std::size_t next = (hole + 1) & mask; m_Slots[next]; next = (next + 1) & mask) {
            // An entry moves into the hole unless its home lies after the hole, up to
            // its own slot, in the cyclic order.
            const std::size_t home = Home(m_Slots[next]);
            if (((next - home) & mask) >= ((next - hole) & mask)) {
                m_Slots[hole] = m_Slots[next];
                hole = next;
            }
        }
        m_Slots[hole] = nullptr;
        --m_nSize;
        return 1;
    }

private:
    static constexpr unsigned kFirstBits = 6;
    static constexpr unsigned kAddressBits = 64;

    // Fibonacci hashing: the top bits of the address times 2^64 / phi.
    std::size_t Home(Address value) const
    {
        return static_cast<std::size_t>(
            (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(value)) * UINT64_C(0x9E3779B97F4A7C15)) >>
            m_nShift);
    }
    // The slot that holds `value`, or the empty slot where it would go.
    std::size_t Find(Address value) const
    {
        const std::size_t mask = m_Slots.size() - 1;
        std::size_t slot = Home(value);
        while (m_Slots[slot] && m_Slots[slot] != value)
            slot = (slot + 1) & mask;
        return slot;
    }
    void Grow()
    {
        std::vector<Address> old(m_Slots.empty() ? std::size_t(1) << kFirstBits : m_Slots.size() * 2, nullptr);
        old.swap(m_Slots);
        m_nShift = m_nShift == 0 ? kAddressBits - kFirstBits : m_nShift - 1;
        for (Address value : old) {
            if (value)
                m_Slots[Find(value)] = value;
        }
    }

    std::vector<Address> m_Slots;
    std::size_t m_nSize = 0;
    unsigned m_nShift = 0;
};

#endif
