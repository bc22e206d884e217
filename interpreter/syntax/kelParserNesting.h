// Syntax: the parser's nesting guard.
#ifndef TARVO_KELPARSERNESTING_H
#define TARVO_KELPARSERNESTING_H

/// Counts one level of the parser's nesting depth for as long as a reader runs and
/// restores the depth when the reader is left, whichever way it is left (an exception
/// included), so deep input is refused before it can exhaust the native stack. Within
/// one level a reader may count links that deepen the tree as nesting does (a chain
/// of indices or member accesses); they are given back together with the level.
class kelNestingScope
{
public:
    kelNestingScope(int& depth, int maxDepth) : m_rDepth(depth), m_nSaved(depth), m_nMax(maxDepth), m_nLinks(0)
    {
        ++m_rDepth;
    }
    ~kelNestingScope() { m_rDepth = m_nSaved; }
    kelNestingScope(const kelNestingScope&) = delete;
    kelNestingScope& operator=(const kelNestingScope&) = delete;

    /// The depth is beyond the budget.
    bool TooDeep() const { return m_rDepth > m_nMax; }
    /// One more link in the current term; false when that nests too deeply.
    bool Deepen()
    {
        ++m_nLinks;
        m_rDepth = m_nSaved + 1 + m_nLinks;
        return !TooDeep();
    }
    /// The links end: the chain goes on with a new term.
    void NextTerm()
    {
        m_nLinks = 0;
        m_rDepth = m_nSaved + 1;
    }

private:
    int& m_rDepth;
    const int m_nSaved;
    const int m_nMax;
    int m_nLinks;
};

#endif
