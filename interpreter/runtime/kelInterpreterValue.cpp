// Runtime: the script value, its payload and ownership rules, and its conversions.
#include "kelInterpreterValue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "kelCallStackItem.h"
#include "runtime/kelBlockCache.h"
#include "runtime/kelValueAddressSet.h"

namespace {

// Reads a decimal integer the way a C runtime with 32-bit longs reads it with
// `atol`: leading white space, an optional sign, digits; out-of-range values
// saturate at the 32-bit bounds.
std::int32_t ReadAtol(std::string_view text)
{
    std::size_t pos = 0;
    const std::size_t size = text.size();
    while (pos < size && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r')))
        ++pos;
    bool negative = false;
    if (pos < size && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    std::int64_t value = 0;
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT32_MIN) : INT32_MAX;
    for (; pos < size && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10 + (text[pos] - '0');
        if (value > limit) {
            value = limit;
            break;
        }
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

// Whether atof can read anything but 0 from a text that begins with `first`: white
// space, a sign, a digit, a point, or the first letter of "inf", "infinity" or "nan".
bool MayBeginNumber(char first)
{
    switch (first) {
    case ' ': case '\t': case '\n': case '\v': case '\f': case '\r':
    case '+': case '-': case '.':
    case 'i': case 'I': case 'n': case 'N':
        return true;
    default:
        return first >= '0' && first <= '9';
    }
}

// Truncates toward zero to a 64-bit integer; NaN and out-of-range values give the
// integer indefinite, as the processor's conversion does.
std::int64_t TruncateToInt64(double value)
{
    if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0))
        return INT64_MIN;
    return static_cast<std::int64_t>(value);
}

std::int32_t LowWord(std::int64_t value)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

char LowByte(std::int64_t value)
{
    return static_cast<char>(static_cast<signed char>(static_cast<std::uint8_t>(value)));
}

// The script's 32-bit reading of an address. A non-null address never reads as 0,
// so the reading keeps its one promise: 0 stands for null.
std::int32_t AddressToScriptInt(const void* address)
{
    if (!address)
        return 0;
    std::int32_t low = LowWord(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(address)));
    return low != 0 ? low : 1;
}

std::string FormatHex(const char* prefix, const void* address)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%s0x%x", prefix,
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(address)));
    return buffer;
}

std::string FormatInt(std::int32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return buffer;
}

std::string FormatDouble(double value)
{
    // "%lf" of the largest doubles needs over 300 characters.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%lf", value);
    return buffer;
}

// Every value that some pointer value was made to point at, while it is alive. A
// pointer whose target has died (a local variable whose block ended, a member of
// a deleted object) reads as null through it instead of reaching freed memory.
// The set is never destroyed, so values that outlive static destruction stay safe.
kelValueAddressSet& PointerTargets()
{
    static kelValueAddressSet* targets = new kelValueAddressSet();
    return *targets;
}

typedef kelHandle<kelCallStackItem> ItemHandle;

// The item handles that object and array values hold, kept when a value ends for
// the next value that needs one: every object made, copied or ended would otherwise
// allocate or free one. A handle that was the last of its cells is kept empty with
// them, so that the next new item takes them over without an allocation either.
// Made once and never destroyed.
class ItemHandleStorage
{
public:
    ItemHandleStorage() { m_Empty.reserve(kMaxBlocks); }

    // A new handle owning `item` (null allowed).
    ItemHandle* Own(kelCallStackItem* item)
    {
        if (!m_Empty.empty()) {
            ItemHandle* handle = m_Empty.back();
            m_Empty.pop_back();
            *handle = item;
            return handle;
        }
        void* block = Take();
        try {
            return new (block) ItemHandle(item);
        } catch (...) {
            Give(block);
            throw;
        }
    }

    // A new handle sharing the cells of `other`.
    ItemHandle* Share(const ItemHandle& other) { return new (Take()) ItemHandle(other); }

    void Delete(ItemHandle* handle)
    {
        // Under AddressSanitizer every handle goes back at once, so that a use of an
        // ended handle is still reported.
        if (!kelAddressSanitizerBuild && handle->GetShareCount() == 1) {
            // Ends the item as the handle's end would.
            *handle = static_cast<kelCallStackItem*>(nullptr);
            if (m_Empty.size() < kMaxBlocks) {
                m_Empty.push_back(handle);
                return;
            }
        }
        handle->~ItemHandle();
        Give(handle);
    }

private:
    void* Take() { return m_Blocks.Take(); }
    void Give(void* block) { m_Blocks.Give(block); }

    static constexpr std::size_t kMaxBlocks = 256;
    // Storage without a handle.
    kelBlockCache<sizeof(ItemHandle), kMaxBlocks> m_Blocks;
    // Handles without an object, each the only one of its cells.
    std::vector<ItemHandle*> m_Empty;
};

ItemHandleStorage& ItemHandles()
{
    static ItemHandleStorage* storage = new ItemHandleStorage();
    return *storage;
}

ItemHandle* NewItemHandle(kelCallStackItem* item)
{
    return ItemHandles().Own(item);
}

ItemHandle* NewItemHandle(const ItemHandle& other)
{
    return ItemHandles().Share(other);
}

void DeleteItemHandle(ItemHandle* handle)
{
    if (handle)
        ItemHandles().Delete(handle);
}

// Every value that an anchored reference was bound to, while it is alive, with the
// epoch at which it was registered. The epoch counts the deaths of registered
// values: an anchored reference that last found its target alive at the current
// epoch knows without a lookup that it still is. A reference that looks its target
// up accepts it only if it was registered no later than the reference last saw it
// alive, so a new value at a dead target's address is not taken for it. After 2^32
// deaths the epoch stays put: every check then looks the target up, and only its
// being registered counts (a new value at the address, if any, is live storage).
//
// Values are registered and forgotten as often as reference parameters are bound
// to fresh locals, so the table is an open-addressing one that allocates only when
// it grows: linear probing, and deletion by moving later entries back, which
// leaves no tombstones behind.
class ReferenceRegistry
{
public:
    std::uint32_t GetEpoch() const { return m_nEpoch; }
    // Whether the epoch no longer tells deaths apart.
    bool IsExhausted() const { return m_bExhausted; }

    // Forgets a registered value that dies.
    void Forget(const kelInterpreterValue* target)
    {
        Erase(target);
        if (m_nEpoch == UINT32_MAX)
            m_bExhausted = true;
        else
            ++m_nEpoch;
    }

    void Insert(const kelInterpreterValue* target, std::uint32_t registered)
    {
        if ((m_nCount + 1) * 4 > m_Slots.size() * 3)
            Grow();
        std::size_t index = Home(target);
        while (m_Slots[index].target)
            index = (index + 1) & m_nMask;
        m_Slots[index] = Slot{target, registered};
        ++m_nCount;
    }

    // The epoch at which `target` was registered; false when it is not registered.
    bool Find(const kelInterpreterValue* target, std::uint32_t& registered) const
    {
        if (m_Slots.empty())
            return false;
        for (std::size_t index = Home(target); m_Slots[index].target; index = (index + 1) & m_nMask) {
            if (m_Slots[index].target == target) {
                registered = m_Slots[index].registered;
                return true;
            }
        }
        return false;
    }

private:
    struct Slot
    {
        const kelInterpreterValue* target;
        std::uint32_t registered;
    };

    void Erase(const kelInterpreterValue* target)
    {
        if (m_Slots.empty())
            return;
        std::size_t hole = Home(target);
        while (m_Slots[hole].target != target) {
            if (!m_Slots[hole].target)
                return;
            hole = (hole + 1) & m_nMask;
        }
        // Entries after the hole that could not take their home slot move back into
        // it, so that every probe sequence stays unbroken.
        for (std::size_t index = (hole + 1) & m_nMask; m_Slots[index].target; index = (index + 1) & m_nMask) {
            const std::size_t home = Home(m_Slots[index].target);
            if (((index - home) & m_nMask) >= ((index - hole) & m_nMask)) {
                m_Slots[hole] = m_Slots[index];
                hole = index;
            }
        }
        m_Slots[hole] = Slot{nullptr, 0};
        --m_nCount;
    }

    std::size_t Home(const kelInterpreterValue* target) const
    {
        const std::uint64_t bits = reinterpret_cast<std::uintptr_t>(target);
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & m_nMask;
    }

    void Grow()
    {
        std::vector<Slot> old;
        old.swap(m_Slots);
        m_Slots.assign(old.empty() ? 64 : old.size() * 2, Slot{nullptr, 0});
        m_nMask = m_Slots.size() - 1;
        m_nCount = 0;
        for (const Slot& slot : old)
            if (slot.target)
                Insert(slot.target, slot.registered);
    }

    std::vector<Slot> m_Slots;
    std::size_t m_nMask = 0;
    std::size_t m_nCount = 0;
    std::uint32_t m_nEpoch = 1;
    bool m_bExhausted = false;
};

// Never destroyed, like the pointer targets.
ReferenceRegistry& ReferenceTargets()
{
    static ReferenceRegistry* registry = new ReferenceRegistry();
    return *registry;
}

const kelInterpreterType& VoidType()
{
    static const kelInterpreterType type(TYPE_VOID);
    return type;
}

// The names of the items of new objects and arrays, made once.
const std::string& ItemName(InterpreterValueType kind)
{
    static const std::string* object = new std::string("Object");
    static const std::string* array = new std::string("Array");
    return kind == TYPE_OBJECT ? *object : *array;
}

// The length a string value records for a text it sees whole but cannot count.
constexpr std::uint32_t g_nWholeText = UINT32_MAX;

const std::string& EmptyText()
{
    static const std::string* empty = new std::string();
    return *empty;
}

} // namespace

// A text shared by string values, each of which sees some start of it. While
// other values share it, only appending by the value that sees all of it changes
// it, so what each value sees stays as it was.
struct kelInterpreterValue::SharedText
{
    explicit SharedText(std::string&& text) : strText(std::move(text)) {}

    // The position of the first NUL, looked for once (npos: there is none).
    std::size_t FirstNul() const
    {
        if (!bFirstNulKnown) {
            const void* found = std::memchr(strText.data(), 0, strText.size());
            nFirstNul = found ? static_cast<std::size_t>(static_cast<const char*>(found) - strText.data())
                              : std::string::npos;
            bFirstNulKnown = true;
        }
        return nFirstNul;
    }

    void Append(const char* text, std::size_t length)
    {
        const std::size_t start = strText.size();
        strText.append(text, length);
        if (bFirstNulKnown && nFirstNul == std::string::npos) {
            const void* found = std::memchr(strText.data() + start, 0, length);
            if (found)
                nFirstNul = static_cast<std::size_t>(static_cast<const char*>(found) - strText.data());
        }
    }

    // Drops what lies beyond `length`, which no value sees any longer.
    void Truncate(std::size_t length)
    {
        strText.resize(length);
        if (bFirstNulKnown && nFirstNul != std::string::npos && nFirstNul >= length)
            nFirstNul = std::string::npos;
    }

    std::string strText;
    std::size_t nShares = 1;
    mutable std::size_t nFirstNul = std::string::npos;
    mutable bool bFirstNulKnown = false;
};

// --- kelCastError -------------------------------------------------------------

kelCastError::kelCastError(const std::string& message) : m_strMessage(message) {}
kelCastError::kelCastError(const kelCastError& other) = default;

// --- construction and ownership -------------------------------------------------

kelInterpreterValue::kelInterpreterValue(void* address) : m_Type(TYPE_INT)
{
    m_Payload.nRaw = 0;
    m_Payload.words.nLow = AddressToScriptInt(address);
}

kelInterpreterValue::kelInterpreterValue(const std::string& text) : m_Type(TYPE_STRING)
{
    m_Payload.pText = nullptr;
    AppendText(text.data(), text.size());
}

kelInterpreterValue::kelInterpreterValue(const char* text) : m_Type(TYPE_STRING)
{
    m_Payload.pText = nullptr;
    if (text)
        AppendText(text, std::strlen(text));
}

kelInterpreterValue::kelInterpreterValue(std::string&& text) : m_Type(TYPE_STRING)
{
    // An empty text needs no storage.
    m_Payload.pText = text.empty() ? nullptr : new SharedText(std::move(text));
    SetTextLength(m_Payload.pText ? m_Payload.pText->strText.size() : 0);
}

kelInterpreterValue::kelInterpreterValue(kelInterpreterType type) : m_Type(type)
{
    InitStorage();
}

kelInterpreterValue::kelInterpreterValue(kelInterpreterType type, kelInterpreterValue* target)
    : m_Type(type)
{
    if (target && m_Type.IsReference())
        target = target->GetAddress();
    m_Payload.pTarget = target;
    if (target && !m_Type.IsReference() && !m_Type.IsFunction() && m_Type.GetPointerLevel() > 0 &&
        !target->HasMark(kPointerTargetMark)) {
        target->SetMark(kPointerTargetMark);
        PointerTargets().insert(target);
    }
}

kelInterpreterValue::kelInterpreterValue(kelHandle<kelFunctionDeclarationNode> function)
    : m_Type(TYPE_FUNCTION)
{
    m_Payload.pFunction = new kelHandle<kelFunctionDeclarationNode>(function);
}

kelInterpreterValue::kelInterpreterValue(kelHandle<kelCallStackItem>* item, kelInterpreterType type)
    : m_Type(type)
{
    m_Payload.pItem = NewItemHandle(*item);
}

void kelInterpreterValue::ReleaseMarks()
{
    if (HasMark(kPointerTargetMark))
        PointerTargets().erase(this);
    if (HasMark(kReferenceTargetMark))
        ReferenceTargets().Forget(this);
    delete reinterpret_cast<std::string*>(m_nMarks & ~kMarkBits);
    m_nMarks = 0;
}

std::string& kelInterpreterValue::ConversionText() const
{
    std::string* text = reinterpret_cast<std::string*>(m_nMarks & ~kMarkBits);
    if (!text) {
        text = new std::string();
        m_nMarks |= reinterpret_cast<std::uintptr_t>(text);
    }
    return *text;
}

kelInterpreterValue* kelInterpreterValue::AnchoredTarget() const
{
    const ReferenceRegistry& registry = ReferenceTargets();
    if (m_nAnchorEpoch == registry.GetEpoch() && !registry.IsExhausted())
        return m_Payload.pTarget;
    // Only the registry is asked: a dead target must not be read.
    std::uint32_t registered = 0;
    if (!registry.Find(m_Payload.pTarget, registered) ||
        (registered > m_nAnchorEpoch && !registry.IsExhausted()))
        return nullptr;
    m_nAnchorEpoch = registry.GetEpoch();
    return m_Payload.pTarget;
}

void kelInterpreterValue::AnchorReference()
{
    if (!m_Type.IsReference() || m_nAnchorEpoch != 0 || !m_Payload.pTarget)
        return;
    ReferenceRegistry& registry = ReferenceTargets();
    kelInterpreterValue* target = m_Payload.pTarget;
    if (!target->HasMark(kReferenceTargetMark)) {
        target->SetMark(kReferenceTargetMark);
        registry.Insert(target, registry.GetEpoch());
    }
    m_nAnchorEpoch = registry.GetEpoch();
}

kelInterpreterValue* kelInterpreterValue::GetLivePointerTarget() const
{
    // Only the set is asked: a dead target must not be read, not even its flag.
    kelInterpreterValue* target = m_Payload.pTarget;
    return (target && PointerTargets().count(target) != 0) ? target : nullptr;
}

kelInterpreterValue& kelInterpreterValue::AssignOwned(const kelInterpreterValue& source)
{
    if (&source == this)
        return *this;
    if (IsReference()) {
        WriteThrough(source);
        return *this;
    }
    // The old data is released only after the copy is made: the source may live
    // inside what this value owns (a member of its own object, say).
    const OwnedData owned = GetOwnedData();
    const Payload old = m_Payload;
    Assign(source);
    ReleaseData(owned, old);
    return *this;
}

// Assignment to a reference assigns its target. A reference source gives its
// target's value, so that a stored value never turns into a reference.
void kelInterpreterValue::WriteThrough(const kelInterpreterValue& source)
{
    kelInterpreterValue* target = ReferenceTarget();
    if (!target)
        return;
    if (!source.IsReference()) {
        *target = source;
    } else if (const kelInterpreterValue* value = source.ReferenceTarget()) {
        *target = *value;
    } else {
        *target = kelInterpreterValue();
    }
}

void kelInterpreterValue::Assign(const kelInterpreterValue& source)
{
    if (IsReference()) {
        WriteThrough(source);
        return;
    }
    m_Type = source.m_Type;
    m_Payload = source.m_Payload;
    m_nAnchorEpoch = source.m_nAnchorEpoch;
    CopyOwnedData(source);
}

// Gives a value whose type and payload were just copied from `source` copies of
// what the source owns: its text, and shares of its item or function handle.
void kelInterpreterValue::CopyOwnedData(const kelInterpreterValue& source)
{
    switch (GetOwnedData()) {
    case OWNS_FUNCTION:
        if (source.m_Payload.pFunction)
            m_Payload.pFunction = new kelHandle<kelFunctionDeclarationNode>(*source.m_Payload.pFunction);
        break;
    case OWNS_TEXT:
        // The text is shared; the length came with the payload.
        if (m_Payload.pText)
            ++m_Payload.pText->nShares;
        break;
    case OWNS_ITEM:
        m_Payload.pItem = source.m_Payload.pItem ? NewItemHandle(*source.m_Payload.pItem)
                                                 : NewItemHandle(static_cast<kelCallStackItem*>(nullptr));
        break;
    case OWNS_NOTHING:
        break;
    }
}

void kelInterpreterValue::ReleaseData(OwnedData owned, const Payload& payload)
{
    switch (owned) {
    case OWNS_TEXT:
        if (payload.pText && --payload.pText->nShares == 0)
            delete payload.pText;
        break;
    case OWNS_ITEM:
        DeleteItemHandle(payload.pItem);
        break;
    case OWNS_FUNCTION:
        delete payload.pFunction;
        break;
    case OWNS_NOTHING:
        break;
    }
}

void kelInterpreterValue::DeleteDataIfOwner()
{
    const OwnedData owned = GetOwnedData();
    const Payload old = m_Payload;
    m_Payload.nRaw = 0;
    ReleaseData(owned, old);
}

void kelInterpreterValue::InitStorage()
{
    m_Payload.nRaw = 0;
    m_nAnchorEpoch = 0;
    if (m_Type.IsReference() || m_Type.GetPointerLevel() > 0)
        return;
    switch (m_Type.GetType()) {
    case TYPE_OBJECT:
        m_Payload.pItem = NewItemHandle(new kelCallStackItem(ItemName(TYPE_OBJECT), false));
        break;
    case TYPE_ARRAY:
        m_Payload.pItem = NewItemHandle(new kelCallStackItem(ItemName(TYPE_ARRAY), false));
        break;
    default:
        // A string starts empty, which needs no storage.
        break;
    }
}

// --- string texts ------------------------------------------------------------------

std::size_t kelInterpreterValue::TextLength() const
{
    const SharedText* text = m_Payload.pText;
    if (!text)
        return 0;
    return m_nTextLength == g_nWholeText ? text->strText.size() : m_nTextLength;
}

void kelInterpreterValue::SetTextLength(std::size_t length)
{
    m_nTextLength = length < g_nWholeText ? static_cast<std::uint32_t>(length) : g_nWholeText;
}

const char* kelInterpreterValue::TextData() const
{
    return m_Payload.pText ? m_Payload.pText->strText.data() : "";
}

std::size_t kelInterpreterValue::CTextLength(bool& terminated) const
{
    const SharedText* text = m_Payload.pText;
    if (!text) {
        terminated = true;
        return 0;
    }
    const std::size_t length = TextLength();
    const std::size_t nul = text->FirstNul();
    if (nul <= length) {
        terminated = true;
        return nul;
    }
    // The stored text ends in a NUL of its own.
    terminated = length == text->strText.size();
    return length;
}

void kelInterpreterValue::AppendText(const char* text, std::size_t length)
{
    SharedText* shared = m_Payload.pText;
    const std::size_t seen = TextLength();
    if (!shared) {
        if (length != 0)
            m_Payload.pText = new SharedText(std::string(text, length));
    } else if (shared->nShares == 1) {
        if (seen < shared->strText.size())
            shared->Truncate(seen);
        shared->Append(text, length);
    } else {
        std::string& stored = shared->strText;
        // Only the value that sees all of a shared text may extend it, and only
        // within its storage: the others keep seeing their start, and no text
        // that others see is moved.
        const bool sole = m_nTextLength != g_nWholeText && seen == stored.size();
        if (sole && length <= stored.capacity() - seen && seen + length < g_nWholeText) {
            shared->Append(text, length);
        } else {
            // A text of its own; one that grows out of its storage gets room to go on growing.
            std::string own;
            own.reserve(sole ? std::max(seen + length, 2 * stored.capacity()) : seen + length);
            own.append(stored.data(), seen);
            own.append(text, length);
            SharedText* fresh = new SharedText(std::move(own));
            // What is known of the start's NUL holds for the new text; only the
            // appended part is new.
            if (shared->bFirstNulKnown) {
                fresh->bFirstNulKnown = true;
                if (shared->nFirstNul < seen) {
                    fresh->nFirstNul = shared->nFirstNul;
                } else if (const void* found = std::memchr(fresh->strText.data() + seen, 0, length)) {
                    fresh->nFirstNul =
                        static_cast<std::size_t>(static_cast<const char*>(found) - fresh->strText.data());
                }
            }
            // Still shared by others: this only gives up this value's share.
            --shared->nShares;
            m_Payload.pText = fresh;
        }
    }
    SetTextLength(seen + length);
}

// Appends the string reading of `tail`, read in place where it is a string.
void kelInterpreterValue::AppendReading(const kelInterpreterValue& tail)
{
    const kelInterpreterValue* source = tail.IsReference() ? tail.ReferenceTarget() : &tail;
    if (source && source->GetOwnedData() == OWNS_TEXT) {
        AppendText(source->TextData(), source->TextLength());
    } else if (source && source->GetOwnedData() == OWNS_NOTHING && !source->IsPointer() &&
               source->m_Type.GetType() == TYPE_CHAR) {
        const char character = static_cast<char>(source->m_Payload.words.nLow);
        AppendText(&character, 1);
    } else {
        const std::string text = tail.GetString();
        AppendText(text.data(), text.size());
    }
}

kelInterpreterValue kelInterpreterValue::Concatenate(kelInterpreterValue&& left, const kelInterpreterValue& right)
{
    kelInterpreterValue joined(std::string{});
    if (&left == &right) {
        // One value on both sides is read twice and taken over by neither.
        joined.AppendReading(right);
    } else if (left.GetOwnedData() == OWNS_TEXT) {
        // The left text is taken over: the result is a plain string whatever the left's type.
        joined.m_Payload = left.m_Payload;
        joined.m_nTextLength = left.m_nTextLength;
        left.m_Type = VoidType();
        left.m_Payload.nRaw = 0;
    } else {
        joined.AppendReading(left);
    }
    joined.AppendReading(right);
    return joined;
}

const char* kelInterpreterValue::GetStoredText(std::size_t& length) const
{
    const kelInterpreterValue* source = IsReference() ? ReferenceTarget() : this;
    if (!source || source->GetOwnedData() != OWNS_TEXT)
        return nullptr;
    bool terminated = false;
    const std::size_t count = source->CTextLength(terminated);
    if (!terminated)
        return nullptr;
    length = count;
    return source->TextData();
}

const std::string* kelInterpreterValue::GetStoredString() const
{
    const kelInterpreterValue* source = IsReference() ? ReferenceTarget() : this;
    if (!source || source->GetOwnedData() != OWNS_TEXT)
        return nullptr;
    const SharedText* text = source->m_Payload.pText;
    if (!text)
        return &EmptyText();
    return source->TextLength() == text->strText.size() ? &text->strText : nullptr;
}

// --- readings -------------------------------------------------------------------

std::int32_t kelInterpreterValue::ReadPlainInt() const
{
    switch (m_Type.GetType()) {
    case TYPE_BOOL:
    case TYPE_CHAR:
    case TYPE_INT:
        return m_Payload.words.nLow;
    case TYPE_DOUBLE:
        return LowWord(TruncateToInt64(m_Payload.dValue));
    case TYPE_STRING:
        return ReadAtol(std::string_view(TextData(), TextLength()));
    case TYPE_OBJECT:
    case TYPE_ARRAY:
    case TYPE_FUNCTION:
        return -1;
    default:
        return 0;
    }
}

double kelInterpreterValue::ReadPlainDouble() const
{
    switch (m_Type.GetType()) {
    case TYPE_DOUBLE:
        return m_Payload.dValue;
    case TYPE_STRING: {
        // Most texts are words, which atof reads as 0 without a call.
        if (TextLength() == 0 || !MayBeginNumber(TextData()[0]))
            return 0.0;
        // atof reads up to the first NUL.
        bool terminated = false;
        const std::size_t length = CTextLength(terminated);
        return terminated ? std::atof(TextData()) : std::atof(std::string(TextData(), length).c_str());
    }
    default:
        return ReadPlainInt();
    }
}

char kelInterpreterValue::ReadPlainChar() const
{
    switch (m_Type.GetType()) {
    case TYPE_DOUBLE:
        return LowByte(TruncateToInt64(m_Payload.dValue));
    default:
        return LowByte(ReadPlainInt());
    }
}

bool kelInterpreterValue::ReadPlainBool() const
{
    switch (m_Type.GetType()) {
    case TYPE_STRING:
        return std::string_view(TextData(), TextLength()) == "true";
    case TYPE_DOUBLE:
        return m_Payload.dValue != 0.0;
    default:
        // Kinds without a bool conversion take the truth of their int reading:
        // void and unknown are false; objects, arrays and functions are true.
        return ReadPlainInt() != 0;
    }
}

std::string kelInterpreterValue::ReadPlainString() const
{
    switch (m_Type.GetType()) {
    case TYPE_STRING:
        return std::string(TextData(), TextLength());
    case TYPE_DOUBLE:
        return FormatDouble(m_Payload.dValue);
    case TYPE_INT:
        return FormatInt(m_Payload.words.nLow);
    case TYPE_CHAR:
        return std::string(1, static_cast<char>(m_Payload.words.nLow));
    case TYPE_BOOL:
        return m_Payload.words.nLow ? "true" : "false";
    case TYPE_OBJECT:
        return FormatHex("object ", m_Payload.pItem ? m_Payload.pItem->GetPtr() : nullptr);
    case TYPE_ARRAY:
        return FormatHex("Array ", m_Payload.pItem ? m_Payload.pItem->GetPtr() : nullptr);
    case TYPE_FUNCTION:
        return "function";
    default:
        return "void";
    }
}

// The int reading of a pointer: its own address for a pointer of the asked kind,
// otherwise the representation address of what it points at.
std::int32_t kelInterpreterValue::ReadPointerInt() const
{
    const kelInterpreterValue* target = GetLivePointerTarget();
    return target ? AddressToScriptInt(target->GetRepAddr()) : 0;
}

long kelInterpreterValue::ReadInt() const
{
    if (IsReference()) {
        const kelInterpreterValue* target = ReferenceTarget();
        return target ? target->GetInt() : 0;
    }
    if (IsFunction())
        return -1;
    if (IsPointer())
        return m_Type.GetType() == TYPE_INT ? AddressToScriptInt(m_Payload.pTarget) : ReadPointerInt();
    return ReadPlainInt();
}

double kelInterpreterValue::ReadDouble() const
{
    if (IsReference()) {
        const kelInterpreterValue* target = ReferenceTarget();
        return target ? target->GetDouble() : 0.0;
    }
    if (IsFunction())
        return -1.0;
    if (IsPointer())
        return m_Type.GetType() == TYPE_DOUBLE ? AddressToScriptInt(m_Payload.pTarget) : ReadPointerInt();
    return ReadPlainDouble();
}

bool kelInterpreterValue::ReadBool() const
{
    if (IsReference()) {
        const kelInterpreterValue* target = ReferenceTarget();
        return target && target->GetBool();
    }
    if (IsFunction())
        return true;
    if (IsPointer())
        return m_Payload.pTarget != nullptr;
    return ReadPlainBool();
}

char kelInterpreterValue::ReadChar() const
{
    if (IsReference()) {
        const kelInterpreterValue* target = ReferenceTarget();
        return target ? target->GetChar() : 0;
    }
    if (IsFunction())
        return -1;
    if (IsPointer()) {
        // A char pointer read as a char reads its own address, which must not read as
        // 0 unless null; a pointer of another kind converts through its int reading.
        if (m_Type.GetType() != TYPE_CHAR)
            return LowByte(ReadPointerInt());
        const char low = LowByte(AddressToScriptInt(m_Payload.pTarget));
        return (low == 0 && m_Payload.pTarget) ? 1 : low;
    }
    return ReadPlainChar();
}

std::string kelInterpreterValue::GetString() const
{
    if (IsReference()) {
        const kelInterpreterValue* target = ReferenceTarget();
        return target ? target->GetString() : std::string("void");
    }
    if (IsFunction())
        return "function";
    if (IsPointer()) {
        const kelInterpreterValue* target = GetLivePointerTarget();
        return target ? FormatHex("", target->GetRepAddr()) : std::string("0");
    }
    return ReadPlainString();
}

kelInterpreterValue::operator void*() const
{
    if (IsReference()) {
        const kelInterpreterValue* target = ReferenceTarget();
        return target ? static_cast<void*>(*target) : nullptr;
    }
    if (IsPointer() && !IsFunction())
        return m_Payload.pTarget;
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(GetInt()));
}

kelInterpreterValue::operator const char*() const
{
    const kelInterpreterValue* source = IsReference() ? ReferenceTarget() : this;
    std::string& text = ConversionText();
    if (source && source->GetOwnedData() == OWNS_TEXT)
        text.assign(source->TextData(), source->TextLength());
    else
        text = GetString();
    return text.c_str();
}

// --- other members ----------------------------------------------------------------

int kelInterpreterValue::GetSizeofValue() const
{
    if (IsPointer())
        return 4;
    if (IsReference()) {
        const kelInterpreterValue* target = ReferenceTarget();
        return target ? target->GetSizeofValue() : 0;
    }
    switch (m_Type.GetType()) {
    case TYPE_BOOL:
    case TYPE_CHAR:
    case TYPE_INT:
        return 4;
    case TYPE_STRING:
        return 16;
    case TYPE_FUNCTION:
        return 12;
    case TYPE_OBJECT:
    case TYPE_ARRAY:
        return (m_Payload.pItem && m_Payload.pItem->GetPtr()) ? m_Payload.pItem->GetPtr()->GetSizeofValue() : 4;
    default:
        return 8;
    }
}

const void* kelInterpreterValue::GetRepAddr() const
{
    switch (m_Type.GetType()) {
    case TYPE_BOOL:
    case TYPE_CHAR:
    case TYPE_INT:
    case TYPE_DOUBLE:
    case TYPE_STRING:
        // Copies of a string share their text but not this address.
        return &m_Payload;
    case TYPE_OBJECT:
        return m_Payload.pItem ? m_Payload.pItem->GetPtr() : nullptr;
    default:
        return nullptr;
    }
}

bool kelInterpreterValue::IsNull() const
{
    if (IsReference())
        return false;
    switch (m_Type.GetType()) {
    case TYPE_INT:
        return IsPointer() ? m_Payload.pTarget == nullptr : m_Payload.words.nLow == 0;
    case TYPE_DOUBLE:
        return IsPointer() ? m_Payload.pTarget == nullptr : m_Payload.dValue == 0.0;
    default:
        return false;
    }
}

kelHandle<kelCallStackItem>* kelInterpreterValue::ReferencedItem() const
{
    const kelInterpreterValue* target = ReferenceTarget();
    return target ? target->GetObjectCallStackItem() : nullptr;
}

kelHandle<kelFunctionDeclarationNode> kelInterpreterValue::GetFunction() const
{
    if (IsReference()) {
        const kelInterpreterValue* target = ReferenceTarget();
        return target ? target->GetFunction() : kelHandle<kelFunctionDeclarationNode>();
    }
    if (IsFunction() && m_Payload.pFunction)
        return *m_Payload.pFunction;
    return kelHandle<kelFunctionDeclarationNode>();
}

void kelInterpreterValue::SetType(kelInterpreterType type)
{
    if (type == m_Type)
        return;
    if (GetOwnedData() != OWNS_NOTHING)
        DeleteDataIfOwner();
    m_Type = type;
    // Only objects and arrays start with storage of their own.
    const InterpreterValueType kind = m_Type.GetType();
    if ((kind == TYPE_OBJECT || kind == TYPE_ARRAY) && !m_Type.IsReference() && m_Type.GetPointerLevel() <= 0) {
        InitStorage();
        return;
    }
    m_Payload.nRaw = 0;
    m_nAnchorEpoch = 0;
}

kelInterpreterValue* kelInterpreterValue::GetDereference() const
{
    if (IsReference()) {
        const kelInterpreterValue* target = ReferenceTarget();
        return target ? target->GetDereference() : nullptr;
    }
    if (IsPointer() && !IsFunction())
        return GetLivePointerTarget();
    return nullptr;
}

bool kelInterpreterValue::DeletePointer()
{
    if (IsReference()) {
        kelInterpreterValue* target = ReferenceTarget();
        return target && target->DeletePointer();
    }
    if (!IsPointer() || IsFunction())
        return false;
    if (!m_Payload.pTarget) {
        std::cerr << "Error: deleting 0 pointer !" << std::endl;
        return true;
    }
    kelInterpreterValue* target = GetLivePointerTarget();
    m_Payload.pTarget = nullptr;
    if (!target)
        return false;
    delete target;
    return true;
}

void kelInterpreterValue::SetCreator(const kelCreatorInterface* creator)
{
    if (IsReference() || m_Type.GetType() != TYPE_OBJECT || IsPointer())
        return;
    if (m_Payload.pItem && m_Payload.pItem->GetPtr())
        m_Payload.pItem->GetPtr()->SetCreator(creator);
}

// --- conversion and assignment ------------------------------------------------------

kelInterpreterValue kelInterpreterValue::ConvertTo(const kelInterpreterType& target) const
{
    if (IsReference()) {
        const kelInterpreterValue* referred = ReferenceTarget();
        return referred ? referred->ConvertTo(target) : kelInterpreterValue();
    }

    const InterpreterValueType kind = m_Type.GetType();
    const InterpreterValueType targetKind = target.GetType();

    if (IsFunction() || !IsPointer()) {
        if (m_Type == target)
            return *this;
        if (target.IsPointer() && !IsFunction()) {
            const bool zero = kind == TYPE_VOID ||
                              ((kind == TYPE_INT || kind == TYPE_BOOL || kind == TYPE_CHAR) &&
                               m_Payload.words.nLow == 0) ||
                              (kind == TYPE_DOUBLE && m_Payload.dValue == 0.0);
            if (zero)
                return kelInterpreterValue(target, nullptr);
        }

        // A numeric or text cell gives a plain value of the target's kind.
        const kelInterpreterType result(targetKind, 0, false, target.GetName(), target.IsConst());
        const bool convertible = kind == TYPE_STRING || kind == TYPE_DOUBLE || kind == TYPE_INT ||
                                 kind == TYPE_CHAR || kind == TYPE_BOOL || kind == TYPE_VOID ||
                                 kind == TYPE_OBJECT || kind == TYPE_ARRAY || kind == TYPE_FUNCTION;
        if (!convertible)
            return kelInterpreterValue();

        switch (targetKind) {
        case TYPE_BOOL: {
            if (kind == TYPE_BOOL || kind == TYPE_VOID || kind == TYPE_OBJECT || kind == TYPE_ARRAY ||
                kind == TYPE_FUNCTION)
                return kelInterpreterValue();
            kelInterpreterValue value(result);
            value.m_Payload.words.nLow = ReadPlainBool() ? 1 : 0;
            return value;
        }
        case TYPE_CHAR:
        case TYPE_INT:
        case TYPE_DOUBLE: {
            if (kind == targetKind)
                return kelInterpreterValue();
            if (kind == TYPE_VOID)
                return kelInterpreterValue(0);
            kelInterpreterValue value(result);
            if (targetKind == TYPE_DOUBLE)
                value.m_Payload.dValue = ReadPlainDouble();
            else if (targetKind == TYPE_INT)
                value.m_Payload.words.nLow = ReadPlainInt();
            else
                value.m_Payload.words.nLow = static_cast<signed char>(ReadPlainChar());
            return value;
        }
        case TYPE_STRING: {
            if (kind == TYPE_STRING)
                return kelInterpreterValue();
            kelInterpreterValue value(ReadPlainString());
            value.m_Type = result;
            return value;
        }
        case TYPE_OBJECT:
            if (kind == TYPE_OBJECT)
                throw kelCastError("can not convert objects into other objects");
            if (kind == TYPE_ARRAY)
                throw kelCastError("can not convert arrrays into objects");
            return kelInterpreterValue();
        default:
            return kelInterpreterValue();
        }
    }

    // Pointer source.
    if (m_Type == target)
        return *this;
    const kelInterpreterValue* pointee = GetLivePointerTarget();
    if (!pointee)
        return kelInterpreterValue(0);
    switch (targetKind) {
    case TYPE_BOOL:
        return kelInterpreterValue(1);
    case TYPE_CHAR:
    case TYPE_INT:
    case TYPE_DOUBLE:
        return kelInterpreterValue(AddressToScriptInt(pointee->GetRepAddr()));
    case TYPE_STRING:
        return kelInterpreterValue(FormatHex("", pointee->GetRepAddr()));
    case TYPE_OBJECT:
        if (target.IsPointer())
            return kelInterpreterValue(target, m_Payload.pTarget);
        return kelInterpreterValue();
    default:
        return kelInterpreterValue();
    }
}

bool kelInterpreterValue::Convert(const kelInterpreterValue& source)
{
    if (IsReference()) {
        kelInterpreterValue* target = ReferenceTarget();
        return target && target->CastAndAssign(source);
    }

    if (!IsPointer()) {
        if (IsObject() && !source.IsObject())
            return false;
        if (IsArray() && !source.IsArray())
            return false;
    } else if (GetPointerLevel() != source.GetPointerLevel() && !source.IsNull()) {
        return false;
    } else if (!IsFunction() && m_Type == source.m_Type) {
        // A pointer of the same type, the most frequent case: it and this value
        // own nothing, so its type and payload are what the conversion gives.
        m_Type = source.m_Type;
        m_Payload = source.m_Payload;
        m_nAnchorEpoch = source.m_nAnchorEpoch;
        return true;
    }

    if (AssignNumber(source))
        return true;

    const OwnedData owned = GetOwnedData();
    const Payload old = m_Payload;
    try {
        kelInterpreterValue converted = source.ConvertTo(m_Type);
        m_Type = converted.m_Type;
        m_Payload = converted.m_Payload;
        m_nAnchorEpoch = converted.m_nAnchorEpoch;
        // The converted value is a temporary: take its payload over instead of copying.
        converted.m_Type = VoidType();
        converted.m_Payload.nRaw = 0;
    } catch (const kelCastError&) {
        m_Type = VoidType();
        m_Payload.nRaw = 0;
        ReleaseData(owned, old);
        return false;
    }
    ReleaseData(owned, old);
    return true;
}

namespace {

bool IsPlainNumberKind(InterpreterValueType kind)
{
    return kind == TYPE_BOOL || kind == TYPE_CHAR || kind == TYPE_INT || kind == TYPE_DOUBLE;
}

} // namespace

// The common case of assignment between plain numbers, done in place. It gives
// exactly what the conversion table gives, without building a temporary value.
bool kelInterpreterValue::AssignNumber(const kelInterpreterValue& source)
{
    const InterpreterValueType kind = m_Type.GetType();
    const InterpreterValueType sourceKind = source.m_Type.GetType();
    if (!IsPlainNumberKind(kind) || !IsPlainNumberKind(sourceKind) || m_Type.GetPointerLevel() != 0 ||
        source.m_Type.GetPointerLevel() != 0 || source.m_Type.IsReference())
        return false;
    if (kind == sourceKind) {
        m_Type = source.m_Type;
        m_Payload = source.m_Payload;
        return true;
    }
    switch (kind) {
    case TYPE_BOOL:
        SetWord(source.ReadPlainBool() ? 1 : 0);
        break;
    case TYPE_CHAR:
        SetWord(static_cast<signed char>(source.ReadPlainChar()));
        break;
    case TYPE_INT:
        SetWord(source.ReadPlainInt());
        break;
    default:
        m_Payload.dValue = source.ReadPlainDouble();
        break;
    }
    return true;
}

void kelInterpreterValue::SetRefReleasing(kelInterpreterValue* target, const kelInterpreterType& type)
{
    // The old data goes last: `type` may belong to a value that this one owns.
    const OwnedData owned = GetOwnedData();
    const Payload old = m_Payload;
    BindReference(target, type);
    ReleaseData(owned, old);
}

kelInterpreterValue kelInterpreterValue::CopyTarget() const
{
    const kelInterpreterValue* target = ReferenceTarget();
    return target ? kelInterpreterValue(*target) : kelInterpreterValue();
}
