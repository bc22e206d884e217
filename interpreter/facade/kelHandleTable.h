// Facade: the table behind the small handle numbers that scripts hold for files
// and modules.
#ifndef TARVO_KELHANDLETABLE_H
#define TARVO_KELHANDLETABLE_H

#include <climits>
#include <map>

/// Entries under small handle numbers. Script ints are narrower than addresses, so
/// scripts hold numbers that a table maps to its entries. The numbers count up from
/// 1 and start again at 1 after INT_MAX, passing over those in use: a number is not
/// handed out again while fresh ones are left, so a stale handle finds no entry
/// rather than another one.
template <class Entry>
class kelHandleTable
{
public:
    typedef std::map<long, Entry> Entries;

    /// A table whose first number follows `last`.
    explicit kelHandleTable(long last = 0) : m_nLast(last) {}

    /// Enters `entry` under the next free number, which it answers.
    long Add(const Entry& entry)
    {
        do
            m_nLast = m_nLast >= INT_MAX ? 1 : m_nLast + 1;
        while (m_Entries.find(m_nLast) != m_Entries.end());
        m_Entries.emplace(m_nLast, entry);
        return m_nLast;
    }
    /// The entry under `handle`, or null.
    Entry* Find(long handle)
    {
        const typename Entries::iterator it = m_Entries.find(handle);
        return it == m_Entries.end() ? nullptr : &it->second;
    }
    void Remove(long handle) { m_Entries.erase(handle); }
    /// The entries by number, open to change and removal.
    Entries& All() { return m_Entries; }

private:
    Entries m_Entries;
    long m_nLast;
};

#endif
