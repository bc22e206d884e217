// Runtime: named variables, as held by frames, objects and arrays.
#ifndef TARVO_KELINTERPRETERVARIABLE_H
#define TARVO_KELINTERPRETERVARIABLE_H

#include <cstdint>
#include <cstring>
#include <string>

#include "dllexport.h"
#include "kelHandle.h"
#include "kelInterpreterValue.h"

/// A named variable: a name, an alias name (call arguments carry their 1-based
/// position, which native functions use to find them) and a shared value.
class TARVO_API kelInterpreterVariable
{
public:
    kelInterpreterVariable(const std::string& name = "",
                           kelHandle<kelInterpreterValue> value = kelHandle<kelInterpreterValue>(),
                           const std::string& aliasName = "");
    kelInterpreterVariable(const kelInterpreterVariable& other);
    kelInterpreterVariable& operator=(const kelInterpreterVariable& other);
    ~kelInterpreterVariable();

    const std::string& GetName() const { return m_strName; }
    const std::string& GetAliasName() const { return m_strAliasName; }
    /// A new share of the value handle.
    kelHandle<kelInterpreterValue> GetValue() const { return m_Value; }
    /// The value itself, without taking a share.
    kelInterpreterValue* GetValuePtr() const { return m_Value.GetPtr(); }
    int GetSizeofValue() const;
    /// name + "{" + type text + "}=" + value text, as in x{int}=5.
    std::string GetInfoString() const;

    /// True when this variable's name or alias equals the other's name: lookups
    /// compare stored variables with a probe that carries the wanted name.
    bool operator==(const kelInterpreterVariable& other) const;
    bool operator!=(const kelInterpreterVariable& other) const;
    bool operator<(const kelInterpreterVariable& other) const;
    bool operator>(const kelInterpreterVariable& other) const;

    /// True when the variable answers to `name` by its name or its alias.
    bool Matches(const std::string& name) const { return m_strName == name || m_strAliasName == name; }
    /// True when the variable is named `name` and aliased `aliasName`.
    bool HasNames(const std::string& name, const std::string& aliasName) const
    {
        return SameName(m_strName, name) && SameName(m_strAliasName, aliasName);
    }

private:
    // Items reuse the storage of variables they no longer hold; the environment
    // remembers in a variable the stack state that adding it led to.
    friend class kelCallStackItem;
    friend class kelInterpreterEnvironment;

    // The `Word` at `text`, which may be unaligned.
    template <class Word>
    static Word LoadWord(const char* text)
    {
        Word word;
        std::memcpy(&word, text, sizeof word);
        return word;
    }
    // Whether the `size` characters at `x` and `y` are equal, for a size from
    // sizeof(Word) to twice that: the first and the last words cover them.
    template <class Word>
    static bool SameWords(const char* x, const char* y, std::size_t size)
    {
        return LoadWord<Word>(x) == LoadWord<Word>(y) &&
               LoadWord<Word>(x + size - sizeof(Word)) == LoadWord<Word>(y + size - sizeof(Word));
    }
    // Whether two names are equal. Names are short: they are compared a word or two
    // at a time, reading no character beyond either name.
    static bool SameName(const std::string& a, const std::string& b)
    {
        const std::size_t size = a.size();
        if (size != b.size())
            return false;
        const char* x = a.data();
        const char* y = b.data();
        if (size <= 1)
            return size == 0 || *x == *y;
        if (size < 4)
            return SameWords<std::uint16_t>(x, y, size);
        if (size < 8)
            return SameWords<std::uint32_t>(x, y, size);
        return size <= 16 ? SameWords<std::uint64_t>(x, y, size) : std::memcmp(x, y, size) == 0;
    }

    std::string m_strName;
    std::string m_strAliasName;
    kelHandle<kelInterpreterValue> m_Value;
    // The shape of the item this variable extended last, and the shape it made
    // (0: none yet); names and aliases alone decide it, so reuse with the same
    // names needs no search of the shapes.
    std::uint64_t m_nShapeBefore = 0;
    std::uint64_t m_nShapeAfter = 0;
    // The stack state in which this variable, with these names and value, was added
    // last to a frame of a name shape on top of a stack, and the state that led to
    // (0: none); the same addition in the same state leads to the same content.
    std::uint64_t m_nStateBefore = 0;
    std::uint64_t m_nStateAfter = 0;
};

#endif
