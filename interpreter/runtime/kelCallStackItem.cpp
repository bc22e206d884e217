// Runtime: call-stack items, the one scope class behind frames, objects and arrays.
#include "runtime/kelCallStackItem.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <utility>

#include "runtime/kelDestructionQueue.h"

std::uint64_t kelCallStackItem::s_nLookupGeneration = 0;

namespace {

// The elements that the arrays of a process may hold together, and those that living
// arrays hold. One element costs some 300 bytes, so the budget bounds what arrays
// take to a few gigabytes, however many a script declares.
std::size_t g_nArrayElementBudget = 10000000;
std::size_t g_nReservedArrayElements = 0;

} // namespace

kelCallStackItem::kelCallStackItem(const std::string& itemName, bool hidesObject)
    : m_bHidesObject(hidesObject), m_strItemName(itemName), m_pBaseObjects(nullptr),
      m_pThisObject(nullptr), m_pCreator(nullptr), m_pIndex(nullptr), m_nReservedElements(0),
      m_pDestructionQueue(nullptr), m_bDestructorsDone(false)
{
}

kelCallStackItem::kelCallStackItem(const kelCallStackItem& other)
    : m_bHidesObject(false), m_pBaseObjects(nullptr), m_pThisObject(nullptr), m_pCreator(nullptr),
      m_pIndex(nullptr), m_nReservedElements(0),
      m_pDestructionQueue(nullptr), m_bDestructorsDone(false)
{
    Assign(other);
}

kelCallStackItem& kelCallStackItem::operator=(const kelCallStackItem& other)
{
    if (&other != this) {
        // Copy first: the source may be reachable only through what this item holds.
        kelCallStackItem copy(other);
        Release();
        Assign(copy);
        ++s_nLookupGeneration;
    }
    return *this;
}

kelCallStackItem::~kelCallStackItem()
{
    if (m_pDestructionQueue)
        m_pDestructionQueue->Forget(this);
    Release();
}

void kelCallStackItem::Assign(const kelCallStackItem& other)
{
    m_bHidesObject = other.m_bHidesObject;
    m_strItemName = other.m_strItemName;
    m_strUserName = other.m_strUserName;
    m_Variables = other.m_Variables;
    if (other.m_pBaseObjects)
        m_pBaseObjects = new BaseObjectList(*other.m_pBaseObjects);
    m_pCreator = other.m_pCreator;
    if (m_Variables.size() > m_nIndexThreshold)
        BuildIndex();
}

void kelCallStackItem::Release()
{
    g_nReservedArrayElements -= m_nReservedElements;
    m_nReservedElements = 0;
    delete m_pBaseObjects;
    m_pBaseObjects = nullptr;
    delete m_pThisObject;
    m_pThisObject = nullptr;
    delete m_pIndex;
    m_pIndex = nullptr;
    m_Variables.clear();
}

void kelCallStackItem::ReleaseForReuse(VariableList& spare, std::size_t maxSpare)
{
    g_nReservedArrayElements -= m_nReservedElements;
    m_nReservedElements = 0;
    delete m_pBaseObjects;
    m_pBaseObjects = nullptr;
    delete m_pThisObject;
    m_pThisObject = nullptr;
    delete m_pIndex;
    m_pIndex = nullptr;
    // Front to back, as clearing the list would release them. A kept value ends its
    // life and a void one begins in its place: pointers and references to it notice
    // the end as they notice the deletion of a value.
    while (!m_Variables.empty()) {
        const kelHandle<kelInterpreterValue>& value = m_Variables.front().m_Value;
        kelInterpreterValue* stored = value.GetPtr();
        if (spare.size() < maxSpare && stored && value.GetShareCount() == 1 && value.IsOwner()) {
            stored->~kelInterpreterValue();
            new (stored) kelInterpreterValue();
            spare.splice(spare.begin(), m_Variables, m_Variables.begin());
        } else {
            m_Variables.pop_front();
        }
    }
    m_strUserName.clear();
    m_pCreator = nullptr;
    m_bDestructorsDone = false;
}

void kelCallStackItem::Rename(const std::string& itemName, bool hidesObject)
{
    // A kept frame mostly comes back for a call of the same function.
    if (m_strItemName != itemName)
        m_strItemName = itemName;
    m_bHidesObject = hidesObject;
}

template <class Construct>
kelInterpreterValue& kelCallStackItem::AppendSpareVariable(const std::string& name, const std::string& aliasName,
                                                           VariableList& spare, bool noteChange, Construct construct)
{
    // The names are set while the variable is still spare, so a failure leaves this
    // item as it was; a spare variable mostly had the same names before.
    kelInterpreterVariable& variable = spare.front();
    if (variable.m_strName != name)
        variable.m_strName = name;
    if (variable.m_strAliasName != aliasName)
        variable.m_strAliasName = aliasName;
    kelInterpreterValue* stored = variable.m_Value.GetPtr();
    stored->~kelInterpreterValue();
    try {
        construct(stored);
    } catch (...) {
        new (stored) kelInterpreterValue();
        throw;
    }
    m_Variables.splice(m_Variables.end(), spare, spare.begin());
    if (noteChange)
        ++s_nLookupGeneration;
    if (m_pIndex)
        IndexVariable(m_Variables.back());
    else if (m_Variables.size() > m_nIndexThreshold)
        BuildIndex();
    return *stored;
}

kelInterpreterValue& kelCallStackItem::AppendNewValue(const std::string& name, kelInterpreterValue&& value,
                                                      const std::string& aliasName, VariableList& spare,
                                                      bool noteChange)
{
    if (spare.empty()) {
        AppendVariable(name, kelHandle<kelInterpreterValue>(new kelInterpreterValue(std::move(value))), aliasName,
                       noteChange);
        return *m_Variables.back().m_Value.GetPtr();
    }
    return AppendSpareVariable(name, aliasName, spare, noteChange,
                               [&value](kelInterpreterValue* storage) { new (storage) kelInterpreterValue(std::move(value)); });
}

kelInterpreterValue& kelCallStackItem::AppendNewValue(const std::string& name, const kelInterpreterType& type,
                                                      const std::string& aliasName, VariableList& spare,
                                                      bool noteChange)
{
    if (spare.empty()) {
        AppendVariable(name, kelHandle<kelInterpreterValue>(new kelInterpreterValue(type)), aliasName, noteChange);
        return *m_Variables.back().m_Value.GetPtr();
    }
    return AppendSpareVariable(name, aliasName, spare, noteChange,
                               [&type](kelInterpreterValue* storage) { new (storage) kelInterpreterValue(type); });
}

kelInterpreterValue& kelCallStackItem::AppendNewValue(const std::string& name, const kelInterpreterValue& copied,
                                                      const std::string& aliasName, VariableList& spare,
                                                      bool noteChange)
{
    if (spare.empty()) {
        AppendVariable(name, kelHandle<kelInterpreterValue>(new kelInterpreterValue(copied)), aliasName, noteChange);
        return *m_Variables.back().m_Value.GetPtr();
    }
    return AppendSpareVariable(name, aliasName, spare, noteChange,
                               [&copied](kelInterpreterValue* storage) { new (storage) kelInterpreterValue(copied); });
}

void kelCallStackItem::AddBaseObject(kelHandle<kelCallStackItem> baseObject)
{
    if (!m_pBaseObjects)
        m_pBaseObjects = new BaseObjectList;
    m_pBaseObjects->push_back(baseObject);
    ++s_nLookupGeneration;
}

void kelCallStackItem::IndexVariable(const kelInterpreterVariable& variable)
{
    // emplace keeps an existing entry, so each key maps to its first variable.
    m_pIndex->emplace(variable.GetName(), &variable);
    m_pIndex->emplace(variable.GetAliasName(), &variable);
}

void kelCallStackItem::BuildIndex()
{
    delete m_pIndex;
    m_pIndex = new VariableIndex;
    m_pIndex->reserve(m_Variables.size() * 2);
    for (const kelInterpreterVariable& variable : m_Variables)
        IndexVariable(variable);
}

const kelInterpreterVariable* kelCallStackItem::FindOwnVariable(const std::string& name) const
{
    if (m_pIndex) {
        VariableIndex::const_iterator found = m_pIndex->find(name);
        return found != m_pIndex->end() ? found->second : nullptr;
    }
    for (const kelInterpreterVariable& variable : m_Variables)
        if (variable.Matches(name))
            return &variable;
    return nullptr;
}

const kelInterpreterVariable* kelCallStackItem::FindVariable(const std::string& name) const
{
    if (const kelInterpreterVariable* variable = FindOwnVariable(name))
        return variable;
    if (m_pBaseObjects) {
        for (const kelHandle<kelCallStackItem>& base : *m_pBaseObjects) {
            if (const kelCallStackItem* item = base.GetPtr())
                if (const kelInterpreterVariable* variable = item->FindVariable(name))
                    return variable;
        }
    }
    return nullptr;
}

bool kelCallStackItem::ExistsVariable(const std::string& name) const
{
    return FindVariable(name) != nullptr;
}

kelHandle<kelInterpreterValue> kelCallStackItem::GetValueForVariable(const std::string& name) const
{
    const kelInterpreterVariable* variable = FindVariable(name);
    return variable ? variable->GetValue() : kelHandle<kelInterpreterValue>();
}

kelInterpreterValue* kelCallStackItem::FindValue(const std::string& name) const
{
    const kelInterpreterVariable* variable = FindVariable(name);
    return variable ? variable->GetValuePtr() : nullptr;
}

bool kelCallStackItem::AddNewVariable(const std::string& name, kelHandle<kelInterpreterValue> value,
                                      const std::string& aliasName)
{
    if (ExistsVariable(name))
        return false;
    AppendVariable(name, value, aliasName);
    return true;
}

void kelCallStackItem::AppendVariable(const std::string& name, const kelHandle<kelInterpreterValue>& value,
                                      const std::string& aliasName, bool noteChange)
{
    m_Variables.emplace_back(name, value, aliasName);
    if (noteChange)
        ++s_nLookupGeneration;
    if (m_pIndex)
        IndexVariable(m_Variables.back());
    else if (m_Variables.size() > m_nIndexThreshold)
        BuildIndex();
}

std::string kelCallStackItem::GetInfoString() const
{
    std::string info = m_strItemName;
    if (IsObject()) {
        char address[24];
        std::snprintf(address, sizeof address, "0x%x",
                      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this)));
        info += '{';
        info += m_strUserName;
        info += ' ';
        info += address;
        info += '}';
    }
    info += ": ";
    bool first = true;
    for (const kelInterpreterVariable& variable : m_Variables) {
        if (!first)
            info += "; ";
        first = false;
        info += variable.GetInfoString();
    }
    return info;
}

int kelCallStackItem::GetSizeofValue() const
{
    int size = 4;
    for (const kelInterpreterVariable& variable : m_Variables)
        size += variable.GetSizeofValue();
    return size;
}

kelHandle<kelInterpreterValue> kelCallStackItem::GetThis()
{
    if (const kelInterpreterVariable* variable = FindVariable("this"))
        return variable->GetValue();

    kelHandle<kelCallStackItem> self(this, false);
    m_pThisObject = new kelInterpreterValue(&self, kelInterpreterType(TYPE_OBJECT, 0, false, "", false));
    kelHandle<kelInterpreterValue> pointer(
        new kelInterpreterValue(kelInterpreterType(TYPE_OBJECT, 1, false, "", false), m_pThisObject));
    AppendVariable("this", pointer, "");
    return pointer;
}

bool kelCallStackItem::ReserveArrayElements(std::size_t count)
{
    if (count > g_nArrayElementBudget - std::min(g_nReservedArrayElements, g_nArrayElementBudget))
        return false;
    g_nReservedArrayElements += count;
    m_nReservedElements += count;
    return true;
}

std::size_t kelCallStackItem::GetArrayElementBudget()
{
    return g_nArrayElementBudget;
}

void kelCallStackItem::SetArrayElementBudget(std::size_t budget)
{
    g_nArrayElementBudget = budget;
}

std::size_t kelCallStackItem::GetReservedArrayElements()
{
    return g_nReservedArrayElements;
}
