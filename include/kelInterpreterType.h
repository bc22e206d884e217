// Runtime: the type descriptor of script values, variables and function results.
#ifndef TARVO_KELINTERPRETERTYPE_H
#define TARVO_KELINTERPRETERTYPE_H

#include <cstdint>
#include <string>

#include "dllexport.h"

/// The kinds of script values. The numbers are stored and compared as integers.
enum InterpreterValueType
{
    TYPE_UNKNOWN = 0,
    TYPE_VOID = 1,
    TYPE_BOOL = 2,
    TYPE_CHAR = 3,
    TYPE_INT = 4,
    TYPE_DOUBLE = 5,
    TYPE_STRING = 6,
    TYPE_OBJECT = 7,
    TYPE_FUNCTION = 8,
    TYPE_ARRAY = 9,
    TYPE_TEMPLATE = 10
};

/// The type of a script value: a kind, a name (class name of objects, parameter name
/// of template placeholders), a pointer level, a reference flag and a const flag.
/// A plain value class of twelve bytes, copied freely: the name is kept as the number
/// of its text in a process-wide table of names, each text stored once and never freed,
/// so copying a type copies no text and equal names compare as equal numbers.
class TARVO_API kelInterpreterType
{
public:
    /// Argument order (kind, level, reference, name, const) is part of the interface;
    /// every argument has a default. The form without a name builds no text.
    kelInterpreterType(InterpreterValueType type = TYPE_UNKNOWN, int pointerLevel = 0, bool isReference = false)
        : m_nName(0), m_nPointerLevel(pointerLevel), m_nType(static_cast<std::uint8_t>(type)),
          m_bReference(isReference), m_bConst(false), m_nSpare(0)
    {
    }
    kelInterpreterType(InterpreterValueType type, int pointerLevel, bool isReference, const std::string& name,
                       bool isConst = false)
        : m_nName(name.empty() ? 0 : InternName(name)), m_nPointerLevel(pointerLevel),
          m_nType(static_cast<std::uint8_t>(type)), m_bReference(isReference), m_bConst(isConst), m_nSpare(0)
    {
    }
    kelInterpreterType(const kelInterpreterType& other) = default;
    kelInterpreterType(kelInterpreterType&& other) noexcept = default;
    kelInterpreterType& operator=(const kelInterpreterType& other) = default;
    kelInterpreterType& operator=(kelInterpreterType&& other) noexcept = default;
    ~kelInterpreterType() = default;

    /// Equal kind, pointer level and reference flag, and equal names for objects.
    /// The const flag is never compared.
    bool operator==(const kelInterpreterType& other) const
    {
        return m_nType == other.m_nType && m_nPointerLevel == other.m_nPointerLevel &&
               m_bReference == other.m_bReference && (m_nType != TYPE_OBJECT || m_nName == other.m_nName);
    }
    bool operator!=(const kelInterpreterType& other) const { return !(*this == other); }
    /// Order by name alone.
    bool operator<(const kelInterpreterType& other) const;
    bool operator>(const kelInterpreterType& other) const;

    /// Pointer level minus one, reference kept, const cleared.
    kelInterpreterType GetDereferenceType() const;
    /// Pointer level plus one, reference and const cleared.
    kelInterpreterType GetPointerType() const;
    /// Pointer level plus one, reference set, const cleared: the type of an address.
    kelInterpreterType GetPointerRefType() const;

    bool IsValidType() const { return m_nType != TYPE_UNKNOWN; }
    bool IsString() const { return m_nType == TYPE_STRING && m_nPointerLevel <= 0; }
    bool IsObject() const { return m_nType == TYPE_OBJECT && m_nPointerLevel <= 0; }
    bool IsArray() const { return m_nType == TYPE_ARRAY && m_nPointerLevel <= 0; }
    bool IsFunction() const { return m_nType == TYPE_FUNCTION; }
    bool IsPointer() const { return m_nPointerLevel > 0; }
    bool IsReference() const { return m_bReference; }
    bool IsConst() const { return m_bConst; }
    int GetPointerLevel() const { return m_nPointerLevel; }
    InterpreterValueType GetType() const { return static_cast<InterpreterValueType>(m_nType); }
    /// The class name, template parameter name or the word the type was written with.
    const std::string& GetName() const;
    /// Whether both types have the same name, compared without reading the texts.
    bool HasSameName(const kelInterpreterType& other) const { return m_nName == other.m_nName; }

    /// Replaces the kind only.
    void SetType(const InterpreterValueType& type) { m_nType = static_cast<std::uint8_t>(type); }
    /// Replaces the const flag only.
    void SetConst(bool isConst) { m_bConst = isConst; }
    /// Replaces the reference flag only.
    void SetReference(bool isReference) { m_bReference = isReference; }

    /// The type without pointer and reference marks ("const string").
    std::string GetRealTypeString() const;
    /// The type text used in messages, dumps and generated glue ("const string&").
    std::string GetTypeString() const;
    /// The mangling text, one piece of a function's overload key ("C$string&").
    std::string GetManglingString() const;

    /// Appends the type as C++ text ("int *", "const string & "); the caller
    /// appends the declared name right after it.
    bool GenerateCppCode(std::string& out) const;

private:
    std::string GetTypeStringHelper(bool mangling, bool decorate) const;
    // The number of `name` in the table of names, entered there on its first use.
    static std::uint32_t InternName(const std::string& name);

    // The name's number in the table; 0 is the empty name.
    std::uint32_t m_nName;
    std::int32_t m_nPointerLevel;
    // An InterpreterValueType; the kinds need no more than a byte.
    std::uint8_t m_nType;
    bool m_bReference;
    bool m_bConst;
    // Always 0. It fills the last byte, so that a copy moves the type as whole words
    // that line up with the stores that built it, without overlapping parts.
    [[maybe_unused]] std::uint8_t m_nSpare;
};

#endif
