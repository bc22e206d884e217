// Runtime: named variables.
#include "kelInterpreterVariable.h"

kelInterpreterVariable::kelInterpreterVariable(const std::string& name,
                                               kelHandle<kelInterpreterValue> value,
                                               const std::string& aliasName)
    : m_strName(name), m_strAliasName(aliasName), m_Value(value)
{
}

kelInterpreterVariable::kelInterpreterVariable(const kelInterpreterVariable& other) = default;
kelInterpreterVariable& kelInterpreterVariable::operator=(const kelInterpreterVariable& other) = default;
kelInterpreterVariable::~kelInterpreterVariable() = default;

int kelInterpreterVariable::GetSizeofValue() const
{
    const kelInterpreterValue* value = m_Value.GetPtr();
    return value ? value->GetSizeofValue() : 0;
}

std::string kelInterpreterVariable::GetInfoString() const
{
    const kelInterpreterValue* value = m_Value.GetPtr();
    std::string info = m_strName;
    info += '{';
    if (value) {
        info += value->GetTypeString();
        info += "}=";
        info += value->GetString();
    } else {
        info += "}=";
    }
    return info;
}

bool kelInterpreterVariable::operator==(const kelInterpreterVariable& other) const
{
    return Matches(other.m_strName);
}

bool kelInterpreterVariable::operator!=(const kelInterpreterVariable& other) const
{
    return !(*this == other);
}

bool kelInterpreterVariable::operator<(const kelInterpreterVariable& other) const
{
    return m_strName < other.m_strName;
}

bool kelInterpreterVariable::operator>(const kelInterpreterVariable& other) const
{
    return m_strName > other.m_strName;
}
