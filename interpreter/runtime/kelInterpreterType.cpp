// Runtime: the type descriptor of script values.
#include "kelInterpreterType.h"

namespace {

// Type words of the kinds 0 to 9; objects use their class name instead.
const char* const kTypeWords[] = {"unknown", "void", "bool", "char", "int", "double",
                                  "string", "",  "function", "array"};

} // namespace

bool kelInterpreterType::operator==(const kelInterpreterType& other) const
{
    if (m_eType != other.m_eType || m_nPointerLevel != other.m_nPointerLevel ||
        m_bReference != other.m_bReference)
        return false;
    return m_eType != TYPE_OBJECT || m_strName == other.m_strName;
}

bool kelInterpreterType::operator!=(const kelInterpreterType& other) const
{
    return !(*this == other);
}

bool kelInterpreterType::operator<(const kelInterpreterType& other) const
{
    return m_strName < other.m_strName;
}

bool kelInterpreterType::operator>(const kelInterpreterType& other) const
{
    return m_strName > other.m_strName;
}

kelInterpreterType kelInterpreterType::GetDereferenceType() const
{
    return kelInterpreterType(m_eType, m_nPointerLevel - 1, m_bReference, m_strName, false);
}

kelInterpreterType kelInterpreterType::GetPointerType() const
{
    return kelInterpreterType(m_eType, m_nPointerLevel + 1, false, m_strName, false);
}

kelInterpreterType kelInterpreterType::GetPointerRefType() const
{
    return kelInterpreterType(m_eType, m_nPointerLevel + 1, true, m_strName, false);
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
    if (m_eType < TYPE_UNKNOWN || m_eType > TYPE_ARRAY)
        return m_strName;

    std::string text;
    if (m_bConst)
        text = mangling ? "C$" : "const ";
    if (m_eType == TYPE_OBJECT)
        text += m_strName;
    else
        text += kTypeWords[m_eType];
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
