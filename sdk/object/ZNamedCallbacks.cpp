/*
 * Keeps callbacks registered under a group path and a name, and separately a list of class ids
 * contributed by libraries. gRegistry maps a path to a Group, whose own map leads from a name to
 * the first of a chain of entries; repeated registrations of one name differ by their position in
 * that chain. Callers look up a group index, then an entry index, and read or call the entry at a
 * position. Class names wait in gPendingClasses until a query turns them into ids. The maps and
 * sets are created on first use, and DestroyNamedCallbackRegistry releases them all.
 */
#include "sdk/object/ZNamedCallbacks.h"

#include "sdk/base/ZNamePointerMap.h"
#include "sdk/base/ZSortedKeyValueSet.h"

#include <cstring>

namespace vyxplugins_200602_ZBaselib
{
// One registration, owned by its group through the chain. The key handed to the group's map is the
// mName buffer of the chain's first entry, so mName must not change while the entry is registered.
class ZNamedEntry : public ZHookAllocated
{
public:
    ZString mName;
    ZString mDescription;
    ZString mLibrary;
    ZString mExtraText;
    HdlZObject mOwner;
    bool mFlag = false;
    ZNamedCallback mCallback = nullptr;
    ZNamedEntry* mNext = nullptr;
};

namespace
{
struct Group : public ZHookAllocated
{
    ZString mPath;
    ZNamePointerMap mNames; // name -> first entry of the chain
};

ZNamePointerMap* gRegistry = nullptr;
ZString gCurrentLibrary;
// Each id is stored as both key and value, so a nonzero answer from Find means that the id is
// present.
ZSortedKeyValueSet* gLibraryClasses = nullptr;
ZSortedKeyValueSet* gPendingClasses = nullptr; // keys: owned ZString pointers

Group* GroupAt(int index)
{
    return gRegistry ? static_cast<Group*>(gRegistry->GetAt(index)) : nullptr;
}

Group* FindGroup(const char* path)
{
    return gRegistry && path ? static_cast<Group*>(gRegistry->Find(path)) : nullptr;
}

Group* EnsureGroup(const char* path, int length)
{
    ZString text(path, length);
    if (Group* g = FindGroup(text.Buffer())) return g;
    Group* g = new Group;
    if (!g) return nullptr;
    g->mPath = text;
    if (gRegistry->Add(g->mPath.Buffer(), g) < 0)
    {
        delete g;
        return nullptr;
    }
    return g;
}

void DeleteChain(ZNamedEntry* entry)
{
    while (entry)
    {
        ZNamedEntry* next = entry->mNext;
        delete entry;
        entry = next;
    }
}

void DeleteGroup(Group* g)
{
    for (int i = 0; i < g->mNames.GetCount(); ++i)
        DeleteChain(static_cast<ZNamedEntry*>(g->mNames.GetAt(i)));
    delete g;
}

bool AddEntry(const char* path, const char* name, const char* description, ZNamedCallback callback, bool flag,
              const char* extraText, ZObject* owner)
{
    if (!name) return false;
    if (!path) path = "";
    if (!gRegistry)
    {
        gRegistry = new ZNamePointerMap;
        if (!gRegistry) return false;
    }
    const int length = static_cast<int>(std::strlen(path));
    // Every prefix that ends before a '/' gets its group, then the whole path.
    for (int i = 0; i < length - 1; ++i)
    {
        if (path[i] == '/' && i > 0 && !EnsureGroup(path, i)) return false;
    }
    Group* g = EnsureGroup(path, length);
    if (!g) return false;
    ZNamedEntry* entry = new ZNamedEntry;
    if (!entry) return false;
    entry->mName = name;
    entry->mDescription = description ? description : "";
    entry->mLibrary = gCurrentLibrary;
    entry->mExtraText = extraText ? extraText : "";
    entry->mOwner.Set(owner);
    entry->mFlag = flag;
    entry->mCallback = callback;
    // A name already present is not replaced: the new entry goes to the end of the chain, so
    // positions follow the order of registration and the map's key stays untouched.
    if (ZNamedEntry* first = static_cast<ZNamedEntry*>(g->mNames.Find(name)))
    {
        while (first->mNext)
            first = first->mNext;
        first->mNext = entry;
        return true;
    }
    if (g->mNames.Add(entry->mName.Buffer(), entry) < 0)
    {
        delete entry;
        return false;
    }
    return true;
}

// Called first by the three functions that query the class list. A name that has no class id yet
// is dropped with the set and not tried again, so the class must be known before the first query
// after its name was added.
void ResolvePendingClasses()
{
    if (!gPendingClasses) return;
    if (!gLibraryClasses) gLibraryClasses = new ZSortedKeyValueSet;
    for (int i = 0; i < gPendingClasses->GetCount(); ++i)
    {
        uintptr_t key = 0;
        gPendingClasses->GetAt(i, &key);
        ZString* name = reinterpret_cast<ZString*>(key);
        const int id = ZClassInfoTable::FindClassId(name->Buffer());
        if (id != 0 && gLibraryClasses && !gLibraryClasses->Find(static_cast<uintptr_t>(id)))
            gLibraryClasses->Add(static_cast<uintptr_t>(id), static_cast<uintptr_t>(id));
        delete name;
    }
    delete gPendingClasses;
    gPendingClasses = nullptr;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Registry

const ZString& GetCurrentLibraryName()
{
    return gCurrentLibrary;
}

void SetCurrentLibraryName(const char* name)
{
    gCurrentLibrary = name ? name : "";
}

bool RegisterNamedCallback(const char* path, const char* name, const char* description,
                           ZNamedCallback callback, bool flag, const char* extraText, ZObject* owner)
{
    return AddEntry(path, name, description, callback, flag, extraText, owner);
}

// Copies the callback that the source's first entry has now; removing the source later does not
// change the synonym. If the source is not found, the entry is still registered, with a null
// callback, and calling it gives null.
bool RegisterNamedSynonym(const char* path, const char* name, const char* description, const char* sourcePath,
                          const char* sourceName, const char* extraText, ZObject* owner)
{
    ZNamedCallback callback = nullptr;
    if (Group* g = FindGroup(sourcePath ? sourcePath : ""))
    {
        if (ZNamedEntry* first = sourceName ? static_cast<ZNamedEntry*>(g->mNames.Find(sourceName)) : nullptr)
            callback = first->mCallback;
    }
    return AddEntry(path, name, description, callback, false, extraText, owner);
}

// Position counts along the chain from 0, and a negative one means the first entry. An unknown
// path answers false, but an unknown name in a known group answers true.
bool UnregisterNamedCallback(const char* path, const char* name, int position)
{
    int groupIndex = -1;
    Group* g = gRegistry && path ? static_cast<Group*>(gRegistry->Find(path, &groupIndex)) : nullptr;
    if (!g) return false;
    int nameIndex = -1;
    ZNamedEntry* first = name ? static_cast<ZNamedEntry*>(g->mNames.Find(name, &nameIndex)) : nullptr;
    if (!first) return true;
    if (!first->mNext)
    {
        if (position > 0) return false;
        g->mNames.RemoveAt(nameIndex);
        delete first;
        // An emptied group goes as well, while the groups of its path prefixes stay. groupIndex
        // still holds because gRegistry has not changed since Find.
        if (g->mNames.GetCount() == 0)
        {
            gRegistry->RemoveAt(groupIndex);
            delete g;
        }
        return true;
    }
    if (position <= 0)
    {
        // The successor takes the first place; the map's key must then be its own copy.
        ZNamedEntry* next = first->mNext;
        g->mNames.RemoveAt(nameIndex);
        delete first;
        g->mNames.Add(next->mName.Buffer(), next);
        return true;
    }
    ZNamedEntry* before = first;
    // Stops at the entry before the victim: in a chain A, B, C, position 2 moves before to B and
    // removes C; position 5 stops at C, finds no successor and answers false.
    for (int p = 1; p < position && before->mNext; ++p)
        before = before->mNext;
    ZNamedEntry* victim = before->mNext;
    if (!victim) return false;
    before->mNext = victim->mNext;
    delete victim;
    return true;
}

int FindNamedGroup(const char* path)
{
    if (!gRegistry || !path) return -1;
    int index = -1;
    gRegistry->Find(path, &index);
    return index;
}

int FindNamedEntry(int group, const char* name)
{
    Group* g = GroupAt(group);
    if (!g || !name) return -1;
    int index = -1;
    g->mNames.Find(name, &index);
    return index;
}

const char* GetNamedGroupPath(int group)
{
    Group* g = GroupAt(group);
    return g ? g->mPath.Buffer() : nullptr;
}

int GetNamedGroupCount()
{
    return gRegistry ? gRegistry->GetCount() : 0;
}

int GetNamedEntryCount(int group)
{
    Group* g = GroupAt(group);
    return g ? g->mNames.GetCount() : 0;
}

// A negative position or one past the end of the chain gives null, which the accessors below pass
// on as null or false.
ZNamedEntry* GetNamedEntry(int group, int entry, int position)
{
    Group* g = GroupAt(group);
    if (!g || position < 0) return nullptr;
    ZNamedEntry* e = static_cast<ZNamedEntry*>(g->mNames.GetAt(entry));
    for (int p = 0; e && p < position; ++p)
        e = e->mNext;
    return e;
}

namespace
{
// The field argument picks which text member is read. The answer points into the entry, so it must
// not be used after that entry is unregistered or the registry destroyed.
const char* TextOfEntry(int group, int entry, int position, ZString ZNamedEntry::*field)
{
    const ZNamedEntry* e = GetNamedEntry(group, entry, position);
    return e ? (e->*field).Buffer() : nullptr;
}
} // namespace

const char* GetNamedEntryName(int group, int entry)
{
    return TextOfEntry(group, entry, 0, &ZNamedEntry::mName);
}

const char* GetNamedEntryDescription(int group, int entry, int position)
{
    return TextOfEntry(group, entry, position, &ZNamedEntry::mDescription);
}

ZNamedCallback GetNamedEntryCallback(int group, int entry, int position)
{
    ZNamedEntry* e = GetNamedEntry(group, entry, position);
    return e ? e->mCallback : nullptr;
}

const char* GetNamedEntryLibrary(int group, int entry, int position)
{
    return TextOfEntry(group, entry, position, &ZNamedEntry::mLibrary);
}

const char* GetNamedEntryExtraText(int group, int entry, int position)
{
    return TextOfEntry(group, entry, position, &ZNamedEntry::mExtraText);
}

bool GetNamedEntryFlag(int group, int entry, int position)
{
    ZNamedEntry* e = GetNamedEntry(group, entry, position);
    return e ? e->mFlag : false;
}

ZObject* GetNamedEntryOwner(int group, int entry, int position)
{
    ZNamedEntry* e = GetNamedEntry(group, entry, position);
    return e ? CastToZObject(e->mOwner.Get()) : nullptr;
}

ZObject* CallNamedEntry(int group, int entry, int a, const char* text, int b, int position)
{
    ZNamedEntry* e = GetNamedEntry(group, entry, position);
    return e && e->mCallback ? e->mCallback(a, text, b) : nullptr;
}

// A null path is taken as the empty path, just as AddEntry does when registering; FindNamedGroup
// by itself would answer -1 for it.
ZObject* CallNamedCallback(const char* path, const char* name, int a, const char* text, int b, int position)
{
    const int group = FindNamedGroup(path ? path : "");
    if (group < 0) return nullptr;
    const int entry = FindNamedEntry(group, name);
    if (entry < 0) return nullptr;
    return CallNamedEntry(group, entry, a, text, b, position);
}

// The class lists go before the early return, as they can exist without a registry. Resetting the
// pointer lets a later registration start a new registry.
void DestroyNamedCallbackRegistry()
{
    DestroyLibraryClassLists();
    if (!gRegistry) return;
    for (int i = 0; i < gRegistry->GetCount(); ++i)
        DeleteGroup(static_cast<Group*>(gRegistry->GetAt(i)));
    delete gRegistry;
    gRegistry = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Library classes

bool AddLibraryClass(int classId)
{
    if (!gLibraryClasses) gLibraryClasses = new ZSortedKeyValueSet;
    if (!gLibraryClasses) return false;
    if (gLibraryClasses->Find(static_cast<uintptr_t>(classId))) return true;
    return gLibraryClasses->Add(static_cast<uintptr_t>(classId), static_cast<uintptr_t>(classId));
}

// On success the set owns the string, held as an integer key, until ResolvePendingClasses or
// DestroyLibraryClassLists deletes it. On failure it is deleted here.
bool AddPendingLibraryClass(const char* className)
{
    if (!className) return false;
    if (!gPendingClasses) gPendingClasses = new ZSortedKeyValueSet;
    ZString* name = new ZString(className);
    if (!gPendingClasses || !name)
    {
        delete name;
        return false;
    }
    const uintptr_t key = reinterpret_cast<uintptr_t>(name);
    if (!gPendingClasses->Add(key, key))
    {
        delete name;
        return false;
    }
    return true;
}

bool IsLibraryClass(int classId)
{
    ResolvePendingClasses();
    return gLibraryClasses && gLibraryClasses->Find(static_cast<uintptr_t>(classId)) != 0;
}

int GetLibraryClassCount()
{
    ResolvePendingClasses();
    return gLibraryClasses ? gLibraryClasses->GetCount() : 0;
}

int GetLibraryClass(int index)
{
    ResolvePendingClasses();
    return gLibraryClasses ? static_cast<int>(gLibraryClasses->GetAt(index)) : 0;
}

void DestroyLibraryClassLists()
{
    delete gLibraryClasses;
    gLibraryClasses = nullptr;
    if (gPendingClasses)
    {
        // These names were not resolved by a query, so their strings still exist and are deleted
        // before the set that holds the pointers to them.
        for (int i = 0; i < gPendingClasses->GetCount(); ++i)
        {
            uintptr_t key = 0;
            gPendingClasses->GetAt(i, &key);
            delete reinterpret_cast<ZString*>(key);
        }
        delete gPendingClasses;
        gPendingClasses = nullptr;
    }
}
} // namespace vyxplugins_200602_ZBaselib
