// Extension modules: the process-wide table of C++ objects that scripts hold by
// handle.
#include "kelCppObjectTable.h"

#include <climits>
#include <unordered_map>

namespace {

struct ObjectEntry
{
    void* object;
    const void* type;
};

struct ObjectTable
{
    std::unordered_map<int, ObjectEntry> entries;
    int last = 0;
};

// Never destroyed: stubs may still release handles while the process ends, and
// objects that scripts never deleted stay reachable from here.
ObjectTable& Objects()
{
    static ObjectTable& table = *new ObjectTable;
    return table;
}

} // namespace

int kelCppObjectHandles::Add(void* object, const void* type)
{
    if (!object)
        return 0;
    ObjectTable& table = Objects();
    // Numbers count up and wrap only after INT_MAX of them, skipping live ones.
    do
        table.last = table.last >= INT_MAX ? 1 : table.last + 1;
    while (table.entries.find(table.last) != table.entries.end());
    table.entries.emplace(table.last, ObjectEntry{object, type});
    return table.last;
}

void* kelCppObjectHandles::Get(int handle, const void* type)
{
    const ObjectTable& table = Objects();
    const std::unordered_map<int, ObjectEntry>::const_iterator it = table.entries.find(handle);
    if (it == table.entries.end() || it->second.type != type)
        return nullptr;
    return it->second.object;
}

void* kelCppObjectHandles::Release(int handle, const void* type)
{
    ObjectTable& table = Objects();
    const std::unordered_map<int, ObjectEntry>::iterator it = table.entries.find(handle);
    if (it == table.entries.end() || it->second.type != type)
        return nullptr;
    void* const object = it->second.object;
    table.entries.erase(it);
    return object;
}

int kelCppObjectHandles::GetCount()
{
    return static_cast<int>(Objects().entries.size());
}
