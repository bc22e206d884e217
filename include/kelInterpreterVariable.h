// Runtime: named variables, as held by frames, objects and arrays.
#ifndef TARVO_KELINTERPRETERVARIABLE_H
#define TARVO_KELINTERPRETERVARIABLE_H

#include <cstdint>
#include <string>

#include "dllexport.h"
#include "kelHandle.h"
#include "kelInterpreterValue.h"
#include "kelShortText.h"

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
    TARVO_VALUE_INLINE bool HasNames(const std::string& name, const std::string& aliasName) const
    {
        return kelSameShortText(m_strName, name) && kelSameShortText(m_strAliasName, aliasName);
    }

private:
    // Items reuse the storage of variables they no longer hold; the environment
    // remembers in a variable the stack state that adding it led to.
    friend class kelCallStackItem;
    friend class kelInterpreterEnvironment;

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
