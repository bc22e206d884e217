// Runtime: the script value, its payload and ownership rules, and its conversions.
#ifndef TARVO_KELINTERPRETERVALUE_H
#define TARVO_KELINTERPRETERVALUE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "dllexport.h"
#include "kelHandle.h"
#include "kelInterpreterType.h"

// The small members that copy, destroy and read plain values are inlined wherever
// they are used, however large the caller.
#if defined(__GNUC__)
#define TARVO_VALUE_INLINE __attribute__((always_inline)) inline
#else
#define TARVO_VALUE_INLINE inline
#endif

class kelCallStackItem;
class kelCreatorInterface;
class kelFunctionDeclarationNode;

/// Raised inside assignment when an object or array cannot be converted into an
/// object of another class; it never leaves `CastAndAssign`.
class TARVO_API kelCastError
{
public:
    explicit kelCastError(const std::string& message);
    kelCastError(const kelCastError& other);
    const std::string& GetMessage() const { return m_strMessage; }

private:
    std::string m_strMessage;
};

/// One script value: a type plus an eight-byte payload whose meaning depends on it,
/// 32 bytes in all; numbers are copied and destroyed without a call.
///
/// Numbers are held inline; a string holds a text (see below); objects and arrays share a
/// call-stack item through a handle, so copies see the same members; function
/// values share a declaration through a handle; references and pointers point at
/// other values without owning them. Pointers stay real addresses: only their
/// numeric readings (an int, a "0x%x" text) are cut down to the script's 32 bits.
///
/// Copies of a string share one stored text, and each copy knows how many of its
/// characters it sees. A text is never changed while it is shared, except that the
/// one copy that sees all of it may append to it: the others go on seeing the start
/// they saw. So copying a string costs nothing, and building a string by appending
/// to it costs what is appended, wherever copies of its earlier states are kept.
///
/// A reference always designates a value that is not itself a reference: binding
/// to a reference binds to its target. A reference that is kept (a reference
/// variable or parameter) is anchored: its target is registered, and a target that
/// has died since reads as none instead of being reached.
class TARVO_API kelInterpreterValue
{
    friend class kelCallStackItem;

public:
    /// A void value.
    TARVO_VALUE_INLINE kelInterpreterValue() : m_Type(TYPE_VOID) { m_Payload.nRaw = 0; }
    TARVO_VALUE_INLINE kelInterpreterValue(double value) : m_Type(TYPE_DOUBLE) { m_Payload.dValue = value; }
    TARVO_VALUE_INLINE kelInterpreterValue(bool value) : m_Type(TYPE_BOOL) { SetWord(value ? 1 : 0); }
    TARVO_VALUE_INLINE kelInterpreterValue(int value) : m_Type(TYPE_INT) { SetWord(value); }
    /// Chars are signed 8-bit, whatever the compiler's default for char.
    TARVO_VALUE_INLINE kelInterpreterValue(char value) : m_Type(TYPE_CHAR) { SetWord(static_cast<signed char>(value)); }
    /// An int value holding the address as a 32-bit number (null gives 0).
    kelInterpreterValue(void* address);
    kelInterpreterValue(const std::string& text);
    /// A string value taking the text over.
    kelInterpreterValue(std::string&& text);
    kelInterpreterValue(const char* text);
    /// A value of `type` in its initial state: objects and arrays get a fresh item,
    /// strings an empty text, everything else a zero payload.
    kelInterpreterValue(kelInterpreterType type);
    /// A pointer or reference value of `type` whose payload is `target` (not owned).
    kelInterpreterValue(kelInterpreterType type, kelInterpreterValue* target);
    /// A function value sharing the declaration handle.
    kelInterpreterValue(kelHandle<kelFunctionDeclarationNode> function);
    TARVO_VALUE_INLINE kelInterpreterValue(const kelInterpreterValue& source)
        : m_Type(source.m_Type), m_nAnchorEpoch(source.m_nAnchorEpoch)
    {
        m_Payload = source.m_Payload;
        if (source.GetOwnedData() != OWNS_NOTHING)
            CopyOwnedData(source);
    }
    /// Takes over the source's payload; the source is left a void value.
    TARVO_VALUE_INLINE kelInterpreterValue(kelInterpreterValue&& source) noexcept
        : m_Type(source.m_Type), m_nAnchorEpoch(source.m_nAnchorEpoch)
    {
        m_Payload = source.m_Payload;
        source.m_Type = kelInterpreterType(TYPE_VOID);
        source.m_Payload.nRaw = 0;
    }
    TARVO_VALUE_INLINE ~kelInterpreterValue()
    {
        if (m_nMarks != 0)
            ReleaseMarks();
        const OwnedData owned = GetOwnedData();
        if (owned != OWNS_NOTHING)
            ReleaseData(owned, m_Payload);
    }

    /// Assigns a copy of `source`; on a reference this writes through to the target.
    TARVO_VALUE_INLINE kelInterpreterValue& operator=(const kelInterpreterValue& source)
    {
        // Numbers, pointers and references own nothing: a plain copy does.
        if (&source != this && !m_Type.IsReference() && GetOwnedData() == OWNS_NOTHING &&
            source.GetOwnedData() == OWNS_NOTHING) {
            m_Type = source.m_Type;
            m_Payload = source.m_Payload;
            m_nAnchorEpoch = source.m_nAnchorEpoch;
            return *this;
        }
        return AssignOwned(source);
    }

    // Type queries; they read the value's own type, not a reference's target.
    kelInterpreterType& GetInterpreterTypeRef() { return m_Type; }
    const kelInterpreterType& GetInterpreterTypeRef() const { return m_Type; }
    kelInterpreterType GetInterpreterType() const { return m_Type; }
    InterpreterValueType GetType() const { return m_Type.GetType(); }
    std::string GetTypeString() const { return m_Type.GetTypeString(); }
    int GetPointerLevel() const { return m_Type.GetPointerLevel(); }
    bool IsConst() const { return m_Type.IsConst(); }
    bool IsReference() const { return m_Type.IsReference(); }
    bool IsPointer() const { return m_Type.IsPointer(); }
    bool IsFunction() const { return m_Type.IsFunction(); }
    bool IsString() const { return m_Type.IsString(); }
    bool IsObject() const { return m_Type.IsObject(); }
    bool IsArray() const { return m_Type.IsArray(); }

    // Accessors; each follows a reference first and converts other kinds. Plain
    // numbers are read here, everything else by the conversions out of line.
    TARVO_VALUE_INLINE long GetInt() const
    {
        if (IsPlainNumber())
            return m_Type.GetType() == TYPE_DOUBLE ? TruncatedInt(m_Payload.dValue) : m_Payload.words.nLow;
        return ReadInt();
    }
    TARVO_VALUE_INLINE double GetDouble() const
    {
        if (IsPlainNumber())
            return m_Type.GetType() == TYPE_DOUBLE ? m_Payload.dValue : m_Payload.words.nLow;
        return ReadDouble();
    }
    TARVO_VALUE_INLINE bool GetBool() const
    {
        if (IsPlainNumber())
            return m_Type.GetType() == TYPE_DOUBLE ? m_Payload.dValue != 0.0 : m_Payload.words.nLow != 0;
        return ReadBool();
    }
    TARVO_VALUE_INLINE char GetChar() const
    {
        if (IsPlainNumber())
            return CharOf(m_Type.GetType() == TYPE_DOUBLE ? TruncatedInt(m_Payload.dValue) : m_Payload.words.nLow);
        return ReadChar();
    }
    std::string GetString() const;
    std::string GetInfoString() const { return GetString(); }

    operator bool() const { return GetBool(); }
    operator int() const { return static_cast<int>(GetInt()); }
    /// A pointer's address; for any other value its int reading taken as an address.
    operator void*() const;
    operator char() const { return GetChar(); }
    operator double() const { return GetDouble(); }
    operator std::string() const { return GetString(); }
    /// The text of the value, valid until the next such call or the end of the value.
    /// Its storage is made on the first call and belongs to this value alone.
    operator const char*() const;

    /// The characters of a string's text (a reference's target's) read in place,
    /// without a copy, valid while the value and its text stay as they are.
    /// `length` counts them up to the first NUL, which each text looks for only
    /// once. Null for every other value, and for a value that sees only the start
    /// of a longer text and has no NUL in it: no NUL follows those characters in
    /// storage then, and `GetString()` gives them.
    const char* GetStoredText(std::size_t& length) const;
    /// The stored text object of a string (a reference's target's) when it holds
    /// exactly the value's text, read in place like `GetStoredText`; else null.
    const std::string* GetStoredString() const;
    /// The string made of the text of `left` followed by the text of `right` (their
    /// string readings, for other kinds). `left` is used up: its stored text is
    /// extended in place when no other value sees the extension, so that building
    /// a string by appending to it costs what is appended.
    static kelInterpreterValue Concatenate(kelInterpreterValue&& left, const kelInterpreterValue& right);

    /// The script's `sizeof` of this value.
    int GetSizeofValue() const;
    /// The address of the value's representation: its stored number or text
    /// pointer (inside the value), or its item.
    const void* GetRepAddr() const;
    /// True for an int 0 and a double 0.0: the null pointer constants.
    bool IsNull() const;
    /// The item handle of an object or array (a reference gives its target's).
    TARVO_VALUE_INLINE kelHandle<kelCallStackItem>* GetObjectCallStackItem() const
    {
        if (m_Type.IsReference())
            return ReferencedItem();
        return GetOwnedData() == OWNS_ITEM ? m_Payload.pItem : nullptr;
    }
    /// A new share of the function handle; empty when no function is held.
    kelHandle<kelFunctionDeclarationNode> GetFunction() const;
    /// Gives the value `type` with fresh storage, unless the types are already equal.
    void SetType(kelInterpreterType type);
    /// The target of a reference, otherwise the value itself.
    TARVO_VALUE_INLINE kelInterpreterValue* GetAddress() { return m_Type.IsReference() ? ReferenceTarget() : this; }
    /// The value a pointer points at (through references); null otherwise.
    kelInterpreterValue* GetDereference() const;
    /// Destroys what a pointer points at and makes it null.
    bool DeletePointer();
    /// Sets the creating declaration of an object's item.
    void SetCreator(const kelCreatorInterface* creator);

    // Script comparisons compare numbers; values themselves never compare equal.
    bool operator==(const kelInterpreterValue&) const { return false; }
    bool operator!=(const kelInterpreterValue&) const { return true; }
    bool operator<(const kelInterpreterValue&) const { return false; }
    bool operator>(const kelInterpreterValue&) const { return false; }

    /// Values have no C++ text of their own.
    bool GenerateCppCode(std::string&) const { return false; }

    /// Assigns `source` converted to this value's type; false when the kinds do not assign.
    TARVO_VALUE_INLINE bool CastAndAssign(const kelInterpreterValue& source)
    {
        kelInterpreterValue* target = this;
        if (m_Type.IsReference()) {
            target = ReferenceTarget();
            if (!target)
                return false;
        }
        // A plain number of the same kind takes the source's type and payload.
        if (target->IsPlainNumber() && source.IsPlainNumber() && target->m_Type.GetType() == source.m_Type.GetType()) {
            target->m_Type = source.m_Type;
            target->m_Payload = source.m_Payload;
            return true;
        }
        return target->Convert(source);
    }
    /// Makes this value a reference of `type` to `target` (to its target, when `target`
    /// is a reference); the only way to bind a reference.
    TARVO_VALUE_INLINE void SetRef(kelInterpreterValue* target, const kelInterpreterType& type)
    {
        if (GetOwnedData() != OWNS_NOTHING) {
            SetRefReleasing(target, type);
            return;
        }
        BindReference(target, type);
    }
    /// Anchors a reference that is kept beyond the expression that made it: its
    /// target is registered, so that the reference notices when the target dies.
    /// Copies of an anchored reference are anchored too. No effect on other values.
    void AnchorReference();
    /// True for a reference whose target has died (only anchored references know).
    TARVO_VALUE_INLINE bool IsDanglingReference() const
    {
        return m_nAnchorEpoch != 0 && m_Type.IsReference() && m_Payload.pTarget && !AnchoredTarget();
    }
    /// Whether the value is a plain int: kind int, neither a pointer nor a reference.
    TARVO_VALUE_INLINE bool IsPlainInt() const
    {
        return m_Type.GetType() == TYPE_INT && m_Type.GetPointerLevel() == 0 && !m_Type.IsReference();
    }
    /// The int of a value that `IsPlainInt`, read without looking at the type again.
    TARVO_VALUE_INLINE std::int32_t GetPlainIntBits() const { return m_Payload.words.nLow; }
    /// Whether the value is a double: no pointer, no reference.
    TARVO_VALUE_INLINE bool IsPlainDouble() const
    {
        return m_Type.GetType() == TYPE_DOUBLE && m_Type.GetPointerLevel() == 0 && !m_Type.IsReference();
    }
    /// The double of a value that `IsPlainDouble`, and a new one for it, as assigning
    /// a double to it stores it.
    TARVO_VALUE_INLINE double GetPlainDoubleBits() const { return m_Payload.dValue; }
    TARVO_VALUE_INLINE void SetPlainDouble(double value) { m_Payload.dValue = value; }
    /// Assigns `kelInterpreterValue(value)`, without making that value first.
    TARVO_VALUE_INLINE void AssignInt(int value)
    {
        if (!m_Type.IsReference() && GetOwnedData() == OWNS_NOTHING) {
            m_Type = kelInterpreterType(TYPE_INT);
            SetWord(value);
            m_nAnchorEpoch = 0;
            return;
        }
        *this = kelInterpreterValue(value);
    }
    /// For a plain int: what `CastAndAssign(kelInterpreterValue(value))` does to it.
    TARVO_VALUE_INLINE void SetPlainInt(int value)
    {
        m_Type = kelInterpreterType(TYPE_INT);
        SetWord(value);
    }
    /// A copy of a reference's target, or of the value itself.
    TARVO_VALUE_INLINE kelInterpreterValue CopyValue() const
    {
        if (m_Type.IsReference())
            return CopyTarget();
        return *this;
    }

    /// The value converted to `target` by the fixed conversion table.
    kelInterpreterValue ConvertTo(const kelInterpreterType& target) const;

private:
    // What a payload owns, so it can be released after its replacement is in place.
    enum OwnedData { OWNS_NOTHING, OWNS_TEXT, OWNS_ITEM, OWNS_FUNCTION };

    // A text and the number of string values that share it.
    struct SharedText;

    union Payload
    {
        struct
        {
            std::int32_t nLow;
            std::int32_t nHigh;
        } words;
        double dValue;
        kelInterpreterValue* pTarget;
        SharedText* pText;
        kelHandle<kelCallStackItem>* pItem;
        kelHandle<kelFunctionDeclarationNode>* pFunction;
        std::uint64_t nRaw;
    };

    kelInterpreterValue(kelHandle<kelCallStackItem>* item, kelInterpreterType type);

    void Assign(const kelInterpreterValue& source);
    void WriteThrough(const kelInterpreterValue& source);
    kelInterpreterValue& AssignOwned(const kelInterpreterValue& source);
    void CopyOwnedData(const kelInterpreterValue& source);
    // The target of a reference: null for a reference without target or for an
    // anchored one whose target has died.
    TARVO_VALUE_INLINE kelInterpreterValue* ReferenceTarget() const
    {
        kelInterpreterValue* target = m_Payload.pTarget;
        return (m_nAnchorEpoch == 0 || !target) ? target : AnchoredTarget();
    }
    kelInterpreterValue* AnchoredTarget() const;
    // The low word `word`, the high word 0, written as one store: a later read of the
    // whole payload then comes straight from that store.
    TARVO_VALUE_INLINE void SetWord(std::int32_t word)
    {
        const std::uint64_t low = static_cast<std::uint32_t>(word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        m_Payload.nRaw = low << 32;
#else
        m_Payload.nRaw = low;
#endif
    }
    TARVO_VALUE_INLINE OwnedData GetOwnedData() const
    {
        // Numbers, void and the other kinds own nothing at any level.
        const InterpreterValueType kind = m_Type.GetType();
        if (kind < TYPE_STRING || kind > TYPE_ARRAY)
            return OWNS_NOTHING;
        if (m_Type.IsReference())
            return OWNS_NOTHING;
        if (m_Type.IsFunction())
            return OWNS_FUNCTION;
        if (m_Type.GetPointerLevel() > 0)
            return OWNS_NOTHING;
        switch (m_Type.GetType()) {
        case TYPE_STRING:
            return OWNS_TEXT;
        case TYPE_OBJECT:
        case TYPE_ARRAY:
            return OWNS_ITEM;
        default:
            return OWNS_NOTHING;
        }
    }
    bool AssignNumber(const kelInterpreterValue& source);
    // CastAndAssign on a value that is no reference, beyond the same-kind numbers.
    bool Convert(const kelInterpreterValue& source);
    void SetRefReleasing(kelInterpreterValue* target, const kelInterpreterType& type);
    // Makes this value a reference of `type` to `target`'s target; what the value
    // owned is the caller's to release.
    TARVO_VALUE_INLINE void BindReference(kelInterpreterValue* target, const kelInterpreterType& type)
    {
        if (target)
            target = target->GetAddress();
        m_Type = type;
        m_Type.SetReference(true);
        m_Payload.pTarget = target;
        m_nAnchorEpoch = 0;
    }
    kelInterpreterValue CopyTarget() const;
    kelHandle<kelCallStackItem>* ReferencedItem() const;
    // A bool, char, int or double that is neither a reference nor a pointer.
    TARVO_VALUE_INLINE bool IsPlainNumber() const
    {
        const InterpreterValueType kind = m_Type.GetType();
        return kind >= TYPE_BOOL && kind <= TYPE_DOUBLE && m_Type.GetPointerLevel() == 0 && !m_Type.IsReference();
    }
    // The script's int of a double: truncated toward zero to 64 bits, of which the
    // low 32 count; NaN and values out of the 64-bit range give the integer
    // indefinite, whose low word is 0, as the processor's conversion does.
    TARVO_VALUE_INLINE static std::int32_t TruncatedInt(double value)
    {
        if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0))
            return 0;
        const std::uint64_t bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
    }
    TARVO_VALUE_INLINE static char CharOf(std::int32_t value)
    {
        return static_cast<char>(static_cast<signed char>(static_cast<std::uint8_t>(value)));
    }
    // The accessors beyond plain numbers.
    long ReadInt() const;
    double ReadDouble() const;
    bool ReadBool() const;
    char ReadChar() const;
    void DeleteDataIfOwner();
    void InitStorage();
    static void ReleaseData(OwnedData owned, const Payload& payload);

    // The text of a string value that is neither a reference nor a pointer.
    std::size_t TextLength() const;
    void SetTextLength(std::size_t length);
    const char* TextData() const;
    // The characters up to the first NUL; `terminated` tells whether a NUL
    // follows them in storage.
    std::size_t CTextLength(bool& terminated) const;
    // Appends to the text of a plain string value: in place where no other value
    // sees the change, otherwise into a text of its own.
    void AppendText(const char* text, std::size_t length);
    void AppendReading(const kelInterpreterValue& tail);

    // Readings of a value that is neither a reference nor a pointer, by kind.
    std::int32_t ReadPlainInt() const;
    double ReadPlainDouble() const;
    char ReadPlainChar() const;
    bool ReadPlainBool() const;
    std::string ReadPlainString() const;
    std::int32_t ReadPointerInt() const;
    // The target of a pointer while it is alive; null for a null or dangling pointer.
    kelInterpreterValue* GetLivePointerTarget() const;

    // What this value's address carries beyond its type and payload, in one word
    // that is zero for nearly every value: the storage of `operator const char*`
    // (allocated on its first use) with two marks in the low bits, which its
    // alignment leaves free. Never copied: it belongs to this value's address.
    static constexpr std::uintptr_t kPointerTargetMark = 1;
    static constexpr std::uintptr_t kReferenceTargetMark = 2;
    static constexpr std::uintptr_t kMarkBits = kPointerTargetMark | kReferenceTargetMark;
    bool HasMark(std::uintptr_t mark) const { return (m_nMarks & mark) != 0; }
    void SetMark(std::uintptr_t mark) { m_nMarks |= mark; }
    std::string& ConversionText() const;
    void ReleaseMarks();

    kelInterpreterType m_Type;
    // Copied with the type and payload; read only for the kinds named here.
    union
    {
        // For an anchored reference, the registry epoch at which its target was
        // last known alive.
        mutable std::uint32_t m_nAnchorEpoch = 0;
        // For a string, how many characters of the shared text it sees;
        // g_nWholeText for a text too long to count here, which it sees whole.
        std::uint32_t m_nTextLength;
    };
    Payload m_Payload;
    // The marks: set once a pointer value points here (such a value is known to be
    // alive), and once an anchored reference refers here (the value is then
    // registered). The rest is the conversion text, or null.
    mutable std::uintptr_t m_nMarks = 0;
};

#endif
