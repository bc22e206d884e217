// Runtime: the environment's function and class tables, the overload matcher and
// the resolution of type words, template parameters included.
#include "kelInterpreterEnvironment.h"

#include <algorithm>
#include <cstring>

#include "runtime/kelCreatorInterface.h"
#include "runtime/kelRuntimeState.h"
#include "tree/kelClassNodes.h"
#include "tree/kelFunctionDeclarationNode.h"

namespace {

// A table entry may own or merely share its declaration; the code below compares entries by the
// address they hold.
typedef kelHandle<kelFunctionDeclarationNode> FunctionHandle;

// Orders table entries against a name, for the binary searches of the sorted table.
struct EntryNameLess
{
    // Both argument orders are needed because `equal_range` and `upper_bound` compare entry with
    // name and name with entry. Each entry is dereferenced, so the table must hold no empty
    // handle.
    bool operator()(const FunctionHandle& entry, const std::string& name) const { return entry->GetName() < name; }
    bool operator()(const std::string& name, const FunctionHandle& entry) const { return name < entry->GetName(); }
};

// One type token of an overload key, as a range of the key's text.
struct TokenRange
{
    // Points into the key's own text, so a range is valid only while that string lives unchanged.
    const char* begin;
    const char* end;
};

// The token scan of `ExtractNextManglingType` over a key's text without copying
// it: a call is matched on every execution, so the matcher must not allocate.
bool NextToken(const char*& cursor, const char* keyEnd, TokenRange& token)
{
    // Reads one token and leaves the cursor on the next '%' or at the end. "%C$int%string" gives
    // "int", then "string", then false. Text that does not start with '%' gives no token at all.
    if (cursor == keyEnd || *cursor != '%')
        return false;
    token.begin = cursor + 1;
    token.end = std::find(token.begin, keyEnd, '%');
    cursor = token.end;
    // The search ends at `constMark + 2` to leave out the terminating zero. With the mark cut off,
    // "C$int" and "int" are the same token, so const does not tell overloads apart.
    static const char constMark[] = "C$";
    if (std::search(token.begin, token.end, constMark, constMark + 2) != token.end)
        token.begin += 2;
    return true;
}

bool SameText(const char* firstBegin, const char* firstEnd, const char* secondBegin, const char* secondEnd)
{
    // The lengths are compared first because `std::equal` reads as many characters from the second
    // range as the first one has.
    return firstEnd - firstBegin == secondEnd - secondBegin &&
           std::equal(firstBegin, firstEnd, secondBegin);
}

// Takes the ranges by value, so that trimming a trailing '&' does not disturb the caller's tokens.
// One '&' at most is dropped from each side: "int&" matches "int", while "int*" does not. The
// emptiness tests guard the reads of `end[-1]`.
bool TokensMatch(TokenRange first, TokenRange second)
{
    if (SameText(first.begin, first.end, second.begin, second.end))
        return true;
    if (first.end != first.begin && first.end[-1] == '&')
        --first.end;
    if (second.end != second.begin && second.end[-1] == '&')
        --second.end;
    return SameText(first.begin, first.end, second.begin, second.end);
}

// Gives null for a null pointer and for a declaration of another kind; callers then skip the link
// bookkeeping.
kelInterpreterFunctionDeclarationNode* AsScriptFunction(kelFunctionDeclarationNode* function)
{
    return dynamic_cast<kelInterpreterFunctionDeclarationNode*>(function);
}

// The built-in type words. Only these spellings are types; "unsigned" alone,
// "long long" or "signed char" name nothing.
struct TypeWord
{
    const char* word;
    InterpreterValueType type;
};

// Several spellings share one run-time type: "short" and "unsigned long" both become TYPE_INT, and
// "float" becomes TYPE_DOUBLE. Words are compared whole, so "unsigned int" needs exactly one
// blank.
const TypeWord g_TypeWords[] = {
    {"void", TYPE_VOID},           {"bool", TYPE_BOOL},           {"string", TYPE_STRING},
    {"char", TYPE_CHAR},           {"unsigned char", TYPE_CHAR},  {"unsigned long", TYPE_INT},
    {"unsigned short", TYPE_INT},  {"unsigned int", TYPE_INT},    {"long", TYPE_INT},
    {"short", TYPE_INT},           {"int", TYPE_INT},             {"float", TYPE_DOUBLE},
    {"double", TYPE_DOUBLE},       {"function", TYPE_FUNCTION},
};

} // namespace

// --- matcher -------------------------------------------------------------------

bool ExtractNextManglingType(std::string& key, std::string& token)
{
    // Consumes the key from the front: "%int%C$string" gives "int" and leaves "%C$string"; the
    // next call gives "string" and leaves the key empty. On false, both strings are unchanged.
    if (key.empty() || key[0] != '%')
        return false;
    const std::string::size_type next = key.find('%', 1);
    // The token starts at index 1, so its length is `next - 1`; without a further '%' it runs to
    // the end.
    token.assign(key, 1, next == std::string::npos ? std::string::npos : next - 1);
    if (next == std::string::npos)
        key.clear();
    else
        key.erase(0, next);
    if (token.find("C$") != std::string::npos)
        token.erase(0, 2);
    return true;
}

bool CompareManglingTypes(const std::string& first, const std::string& second)
{
    const TokenRange a = {first.data(), first.data() + first.size()};
    const TokenRange b = {second.data(), second.data() + second.size()};
    return TokensMatch(a, b);
}

// Walks both keys in step and compares them token by token, so "%C$int&%string" matches
// "%int%string". The comparison is symmetric; the equality test in front only saves the walk for
// identical keys.
bool CompareManglingNames(const std::string& candidate, const std::string& requested)
{
    if (candidate == requested)
        return true;
    const char* candidateCursor = candidate.data();
    const char* const candidateEnd = candidateCursor + candidate.size();
    const char* requestedCursor = requested.data();
    const char* const requestedEnd = requestedCursor + requested.size();
    for (;;) {
        TokenRange candidateToken;
        TokenRange requestedToken;
        const bool candidateHas = NextToken(candidateCursor, candidateEnd, candidateToken);
        const bool requestedHas = NextToken(requestedCursor, requestedEnd, requestedToken);
        // When either key runs out, the keys match only if both did: "%int" against "%int%int"
        // fails here in the second round.
        if (!candidateHas || !requestedHas)
            return candidateHas == requestedHas;
        if (!TokensMatch(candidateToken, requestedToken))
            return false;
    }
}

// --- kelFunctionTable ------------------------------------------------------------

std::uint64_t NewTableVersion()
{
    // One counter serves function and class tables alike, so a number given to one state of a
    // table is not given again to another state or another table.
    return ++kelRuntimeState::s_nLastTableVersion;
}

kelFunctionTable::kelFunctionTable() : m_nVersion(NewTableVersion()) {}

// The copy shares the declarations but takes a version of its own. It must also link itself,
// because script declarations list every table that holds them.
kelFunctionTable::kelFunctionTable(const kelFunctionTable& other)
    : m_Entries(other.m_Entries), m_nVersion(NewTableVersion())
{
    for (const FunctionHandle& entry : m_Entries)
        Link(entry.GetPtr());
}

kelFunctionTable& kelFunctionTable::operator=(const kelFunctionTable& other)
{
    // Self-assignment returns early and so keeps the version and the links as they are.
    if (this == &other)
        return *this;
    // The copy is made before anything is cleared, so a failure while copying leaves this table as
    // it was.
    Entries entries(other.m_Entries);
    clear();
    m_Entries.swap(entries);
    m_nVersion = NewTableVersion();
    for (const FunctionHandle& entry : m_Entries)
        Link(entry.GetPtr());
    return *this;
}

kelFunctionTable::~kelFunctionTable()
{
    // Clearing also unlinks, so a declaration that outlives the table keeps no pointer to it.
    clear();
}

kelFunctionTable::Range kelFunctionTable::EqualRange(const std::string& name) const
{
    // Relies on the entries being sorted by name. An unknown name gives an empty range; any change
    // to the table invalidates the result.
    return std::equal_range(m_Entries.begin(), m_Entries.end(), name, EntryNameLess());
}

void kelFunctionTable::Insert(const FunctionHandle& function)
{
    // The upper bound places a new overload behind those of the same name, so overloads stay in
    // order of registration and lookups meet the earliest first. No duplicate test happens here;
    // `AddFunction` makes it beforehand.
    Entries::iterator position = std::upper_bound(m_Entries.begin(), m_Entries.end(), function->GetName(),
                                                  EntryNameLess());
    m_Entries.insert(position, function);
    m_nVersion = NewTableVersion();
    Link(function.GetPtr());
}

bool kelFunctionTable::Remove(const kelFunctionDeclarationNode* function)
{
    // Unlinking comes first because `Erase` may release the last share, after which the pointer
    // must not be dereferenced. The result is true even when the table did not hold the function.
    Unlink(function);
    Erase(function);
    return true;
}

void kelFunctionTable::clear()
{
    // The links are cut while the entries still keep their declarations alive.
    for (const FunctionHandle& entry : m_Entries)
        Unlink(entry.GetPtr());
    // Owned declarations are deleted only once the table is empty, so nothing that
    // their destruction does can meet a half-cleared table.
    Entries entries;
    entries.swap(m_Entries);
    // Set before `entries` goes out of scope, so code run by the deletions already sees the new
    // version.
    m_nVersion = NewTableVersion();
}

void kelFunctionTable::Link(const kelFunctionDeclarationNode* function)
{
    // The cast drops const only to reach the declaration's list of tables. Each insertion adds one
    // link, so a declaration entered twice is listed twice.
    if (kelInterpreterFunctionDeclarationNode* script =
            AsScriptFunction(const_cast<kelFunctionDeclarationNode*>(function)))
        script->m_Tables.push_back(this);
}

void kelFunctionTable::Unlink(const kelFunctionDeclarationNode* function)
{
    if (kelInterpreterFunctionDeclarationNode* script =
            AsScriptFunction(const_cast<kelFunctionDeclarationNode*>(function))) {
        std::vector<kelFunctionTable*>& tables = script->m_Tables;
        // Drops every link to this table at once and leaves those to other tables alone.
        tables.erase(std::remove(tables.begin(), tables.end(), this), tables.end());
    }
}

void kelFunctionTable::Erase(const kelFunctionDeclarationNode* function)
{
    if (!function)
        return;
    // The entries of a declaration lie in the range of its name, unless the name
    // was changed after registration; only then is the whole table searched.
    const Range range = EqualRange(function->GetName());
    // `EqualRange` gives const iterators; the offsets turn them into the mutable ones that erasing
    // needs.
    Entries::iterator first = m_Entries.begin() + (range.first - m_Entries.cbegin());
    Entries::iterator last = m_Entries.begin() + (range.second - m_Entries.cbegin());
    const auto holdsFunction = [function](const FunctionHandle& entry) { return entry.GetPtr() == function; };
    if (std::find_if(first, last, holdsFunction) == last) {
        first = m_Entries.begin();
        last = m_Entries.end();
    }
    // Moved out first, then released, so that deleting an owned declaration
    // happens when the table is consistent again.
    Entries removed;
    for (Entries::iterator it = first; it != last; ++it) {
        if (holdsFunction(*it))
            removed.push_back(*it);
    }
    // With nothing removed the version stays, since the content is unchanged.
    if (removed.empty())
        return;
    // Erases only up to `last`, so entries of other names behind the range survive and keep their
    // order.
    m_Entries.erase(std::remove_if(first, last, holdsFunction), last);
    m_nVersion = NewTableVersion();
}

// --- environment: functions ------------------------------------------------------

int kelInterpreterEnvironment::GetNoOfFunctions(const std::string& name) const
{
    const kelFunctionTable::Range range = m_FunctionTable.EqualRange(name);
    return static_cast<int>(range.second - range.first);
}

kelHandle<kelFunctionDeclarationNode> kelInterpreterEnvironment::GetFunction(const std::string& name) const
{
    const kelFunctionTable::Range range = m_FunctionTable.EqualRange(name);
    // With several overloads this is the one registered first.
    return range.first != range.second ? *range.first : FunctionHandle();
}

kelHandle<kelFunctionDeclarationNode> kelInterpreterEnvironment::GetFunctionForManglingName(
    const std::string& name, const std::string& key) const
{
    const kelFunctionTable::Range range = m_FunctionTable.EqualRange(name);
    for (kelFunctionTable::const_iterator it = range.first; it != range.second; ++it) {
        // The first match wins, with const marks and a trailing '&' ignored; no closer overload is
        // looked for.
        if (CompareManglingNames((*it)->GetManglingName(), key))
            return *it;
    }
    return FunctionHandle();
}

bool kelInterpreterEnvironment::AddFunction(kelHandle<kelFunctionDeclarationNode> function)
{
    // An empty handle must be refused, as the sorted searches dereference every entry.
    if (!function.GetPtr())
        return false;
    // The test uses the matcher's loose rule: once "%int" is registered under a name, "%C$int&"
    // under that name is refused.
    if (GetFunctionForManglingName(function->GetName(), function->GetManglingName()).GetPtr())
        return false;
    m_FunctionTable.Insert(function);
    return true;
}

bool kelInterpreterEnvironment::RemoveFunction(kelHandle<kelFunctionDeclarationNode> function)
{
    return m_FunctionTable.Remove(function.GetPtr());
}

void kelInterpreterEnvironment::RemoveAllFunctions()
{
    m_FunctionTable.clear();
}

void kelInterpreterEnvironment::DumpAllFunctions(std::ostream& out) const
{
    for (const FunctionHandle& entry : m_FunctionTable)
        out << entry->GetName() << " args=" << entry->GetManglingName() << std::endl;
}

// --- environment: classes --------------------------------------------------------

kelHandle<kelClassDeclarationNode> kelInterpreterEnvironment::GetClass(const std::string& name) const
{
    // Searches in order of registration, so the earliest of several classes with one name is
    // returned.
    for (const kelHandle<kelClassDeclarationNode>& entry : m_ClassTable) {
        if (entry->GetName() == name)
            return entry;
    }
    return kelHandle<kelClassDeclarationNode>();
}

bool kelInterpreterEnvironment::AddClass(kelHandle<kelClassDeclarationNode> classDecl)
{
    if (!classDecl.GetPtr())
        return false;
    m_ClassTable.push_back(classDecl);
    m_nClassTableVersion = NewTableVersion();
    return true;
}

bool kelInterpreterEnvironment::RemoveClass(kelHandle<kelClassDeclarationNode> classDecl)
{
    // Entries are matched by identity, not by name. The parameter's handle stays in place
    // throughout the removal.
    const kelClassDeclarationNode* target = classDecl.GetPtr();
    m_ClassTable.remove_if(
        [target](const kelHandle<kelClassDeclarationNode>& entry) { return entry.GetPtr() == target; });
    // Renewed, and true returned, whether or not an entry was removed.
    m_nClassTableVersion = NewTableVersion();
    return true;
}

void kelInterpreterEnvironment::RemoveAllClasses()
{
    m_ClassTable.clear();
    m_nClassTableVersion = NewTableVersion();
}

// --- environment: types ----------------------------------------------------------

kelInterpreterType kelInterpreterEnvironment::ResolveTypeFromString(const std::string& word, int depth) const
{
    // Tries built-in words, then registered classes, then template parameters. A class named like
    // a built-in word is therefore not reached by that word. Whatever cannot be resolved gives
    // TYPE_UNKNOWN, not an error.
    if (word.empty())
        return kelInterpreterType(TYPE_UNKNOWN);
    for (const TypeWord& entry : g_TypeWords) {
        if (std::strcmp(word.c_str(), entry.word) == 0)
            return kelInterpreterType(entry.type);
    }
    if (GetClass(word).GetPtr())
        return kelInterpreterType(TYPE_OBJECT, 0, false, word);

    // A template parameter of the class of the object in whose scope the code runs,
    // resolved against the arguments that the object's declaration was written with.
    const kelHandle<kelCallStackItem> object = GetLatestVisibleObjectOnStack(depth);
    // `depth` was the number of stack items passed over before the search for the object. Without
    // a visible object there are no template arguments to resolve against.
    if (!object.GetPtr())
        return kelInterpreterType(TYPE_UNKNOWN);
    const kelCreatorInterface* creator = object->GetCreator();
    if (!creator)
        return kelInterpreterType(TYPE_UNKNOWN);
    const kelHandle<kelClassDeclarationNode> classDecl = GetClass(object->GetUserName());
    if (!classDecl.GetPtr())
        return kelInterpreterType(TYPE_UNKNOWN);
    // The same `depth` is handed on, so further resolving can start from the same place in the
    // stack.
    return classDecl->ResolveTemplateType(word, creator->GetAllTemplateTypes(), *this, depth);
}

// Replaces a placeholder type in place and leaves other types untouched, returning false for them.
// True means that the type was a placeholder, even if its name resolved to TYPE_UNKNOWN.
bool kelInterpreterEnvironment::CheckForTemplateType(kelInterpreterType& type) const
{
    if (type.GetType() != TYPE_TEMPLATE)
        return false;
    // Depth 0 starts at the top item. Pointer levels add up: T* with T resolved to a type of level
    // 1 gives level 2, while reference and const hold if either side has them.
    const kelInterpreterType resolved = ResolveTypeFromString(type.GetName(), 0);
    // The placeholder's own marks stay: a member declared T* remains a pointer.
    type = kelInterpreterType(resolved.GetType(), resolved.GetPointerLevel() + type.GetPointerLevel(),
                              resolved.IsReference() || type.IsReference(), resolved.GetName(),
                              resolved.IsConst() || type.IsConst());
    return true;
}
