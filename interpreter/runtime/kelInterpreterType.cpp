// Runtime: the type descriptor of script values.
#include "kelInterpreterType.h"

#include <mutex>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace {

// Type words of the kinds 0 to 9; objects use their class name instead.
const char* const kTypeWords[] = {"unknown", "void", "bool", "char", "int", "double",
                                  "string", "",  "function", "array"};

// The texts of type names, each stored once under a number. Texts are kept in
// blocks that never move and are never freed, so a name's text stays where it is
// for the life of the process, static destruction included, and reading it needs
// no lock: a number is only handed out once its text is in place. Entering a name
// takes the lock. Each block is twice the size of the one before, so a program
// with a few names keeps a small first block only.
class NameTable
{
public:
    static NameTable& Instance()
    {
        static NameTable* table = new NameTable();
        return *table;
    }

    std::uint32_t Intern(const std::string& name)
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        const auto found = m_Numbers.find(std::string_view(name));
        if (found != m_Numbers.end())
            return found->second;
        if (m_nCount == kCapacity)
            throw std::length_error("too many type names");
        const std::uint32_t number = static_cast<std::uint32_t>(m_nCount);
        std::string& text = Slot(number, true);
        text = name;
        m_Numbers.emplace(std::string_view(text), number);
        ++m_nCount;
        return number;
    }

    const std::string& Text(std::uint32_t number) { return Slot(number, false); }

private:
    static constexpr std::uint64_t kFirstBlockSize = 256;
    static constexpr int kBlockCount = 24;
    static constexpr std::uint64_t kCapacity = kFirstBlockSize * ((std::uint64_t(1) << kBlockCount) - 1);

    // Number 0 is the empty name, which the constructors give without asking.
    NameTable()
    {
        m_Numbers.emplace(std::string_view(Slot(0, true)), 0);
        m_nCount = 1;
    }

    // The place of the text numbered `number`; its block is made when `make` is set.
    std::string& Slot(std::uint32_t number, bool make)
    {
        int block = 0;
        std::uint64_t first = 0;
        std::uint64_t size = kFirstBlockSize;
        while (number >= first + size) {
            first += size;
            size *= 2;
            ++block;
        }
        if (make && !m_pBlocks[block])
            m_pBlocks[block] = new std::string[size];
        return m_pBlocks[block][number - first];
    }

    std::mutex m_Mutex;
    std::unordered_map<std::string_view, std::uint32_t> m_Numbers;
    std::string* m_pBlocks[kBlockCount] = {};
    std::uint64_t m_nCount = 0;
};

} // namespace

std::uint32_t kelInterpreterType::InternName(const std::string& name)
{
    return NameTable::Instance().Intern(name);
}

const std::string& kelInterpreterType::GetName() const
{
    return NameTable::Instance().Text(m_nName);
}

bool kelInterpreterType::operator<(const kelInterpreterType& other) const
{
    return m_nName != other.m_nName && GetName() < other.GetName();
}

bool kelInterpreterType::operator>(const kelInterpreterType& other) const
{
    return m_nName != other.m_nName && GetName() > other.GetName();
}

kelInterpreterType kelInterpreterType::GetDereferenceType() const
{
    kelInterpreterType type(*this);
    --type.m_nPointerLevel;
    type.m_bConst = false;
    return type;
}

kelInterpreterType kelInterpreterType::GetPointerType() const
{
    kelInterpreterType type(*this);
    ++type.m_nPointerLevel;
    type.m_bReference = false;
    type.m_bConst = false;
    return type;
}

kelInterpreterType kelInterpreterType::GetPointerRefType() const
{
    kelInterpreterType type(*this);
    ++type.m_nPointerLevel;
    type.m_bReference = true;
    type.m_bConst = false;
    return type;
}

std::string kelInterpreterType::GetRealTypeString() const
{
    return GetTypeStringHelper(false, false);
}

std::string kelInterpreterType::GetTypeString() const
{
    return GetTypeStringHelper(false, true);
}

std::string kelInterpreterType::GetManglingString() const
{
    return GetTypeStringHelper(true, true);
}

std::string kelInterpreterType::GetTypeStringHelper(bool mangling, bool decorate) const
{
    if (m_nType > TYPE_ARRAY)
        return GetName();

    std::string text;
    if (m_bConst)
        text = mangling ? "C$" : "const ";
    if (m_nType == TYPE_OBJECT)
        text += GetName();
    else
        text += kTypeWords[m_nType];
    if (decorate) {
        for (int level = 0; level < m_nPointerLevel; ++level)
            text += '*';
        if (m_bReference)
            text += '&';
    }
    return text;
}

bool kelInterpreterType::GenerateCppCode(std::string& out) const
{
    out += GetRealTypeString();
    for (int level = 0; level < m_nPointerLevel; ++level)
        out += " *";
    out += m_bReference ? " & " : " ";
    return true;
}
