/*
 * Keeps the global table that maps class ids to class records, and the records of the root classes
 * and of this layer. The table is constant-initialised; other layers add their records through
 * RegisterStartUpClasses, and classes made at run time get heap records from RegisterRuntimeClass.
 * Lookups by id go through EntryOf, lookups by name walk the table. FreeRuntimeClasses ends the
 * life of the heap records, so pointers to them must not be used after it.
 */
#include "sdk/object/ZClassInfo.h"

#include "sdk/base/ZMemoryHooks.h"
#include "sdk/object/ZPlug.h"

#include <array>
#include <cstring>
#include <strings.h>

namespace vyxplugins_200602_ZBaselib
{
constinit ZClassId ZClassIdRecordOf_ZObject = {kClassIdZObject, kClassIdZObject, ""};
constinit ZClassId ZClassIdRecordOf_ZPlug = {kClassIdZPlug, kClassIdZPlug, ""};
constinit int ZClassIdOf_None = kClassIdNone;

constinit ZClassInfo ZClassInfoOf_None(&ZClassIdOf_None, "None", nullptr, 0);
// ZPlug is the top of the parent chain: ZObject names it as parent, and ZPlug itself has none.
constinit ZClassInfo ZClassInfoOf_ZObject(&ZClassIdRecordOf_ZObject.mId, "ZObject", &ZClassInfoOf_ZPlug, 0);
constinit ZClassInfo ZClassInfoOf_ZPlug(&ZClassIdRecordOf_ZPlug.mId, "ZPlug", nullptr, 0);

// Constant-initialised, so this layer's records and ids are in place before any dynamic
// initialiser of another library asks for one.
VYX_OBJECT_CLASSES(VYX_DEFINE_CLASS_RECORD)

namespace
{
using ClassTable = std::array<ZClassInfo*, ZClassInfoTable::kCapacity>;

// The table at load: "None", ZObject, ZPlug and this layer's classes, each at its id.
constexpr ClassTable InitialClassTable()
{
    ClassTable table{};
    table[kClassIdNone + 1] = &ZClassInfoOf_None;
    table[kClassIdZObject + 1] = &ZClassInfoOf_ZObject;
    table[kClassIdZPlug + 1] = &ZClassInfoOf_ZPlug;
#define VYX_OBJECT_TABLE_ENTRY(name, parent, id) table[id + 1] = &ZClassInfoOf_##name;
    VYX_OBJECT_CLASSES(VYX_OBJECT_TABLE_ENTRY)
#undef VYX_OBJECT_TABLE_ENTRY
    return table;
}

constinit ClassTable gClassTable = InitialClassTable();
constinit int gNextClassId = ZClassInfoTable::kFirstRuntimeClassId;
constinit int gNextReservedId = 3;
constinit int gComponentClassId = -1;

ZClassInfo** EntryOf(int classId)
{
    // The shift by one gives id -1 entry 0, so with 700 entries the valid ids run from -1 to 698.
    if (classId < -1 || classId >= ZClassInfoTable::kCapacity - 1) return nullptr;
    return &gClassTable[classId + 1];
}
} // namespace

bool ZPlugFilter::Accepts(const ZPlug* plug) const
{
    int id = *mClassId;
    // The "None" filter lets everything through, a null plug included; other filters refuse null.
    if (id == kClassIdNone) return true;
    return plug && plug->Is(id);
}

void ZClassInfo::InitRuntimeRecord(ZClassInfo* record, const char* name)
{
    ::new (record) ZClassInfo(nullptr, name, nullptr, 0);
    // The constructor got a null id pointer, so record and filter must both be pointed at the
    // record's own storage before either is asked for an id.
    record->mClassId = &record->mOwnId;
    record->mFilter.mClassId = &record->mOwnId;
    record->mHeapAllocated = true;
}

bool ZClassInfoTable::RegisterStartUpClasses(ZClassInfo* const* records, int count)
{
    bool all = true;
    for (int i = 0; i < count; ++i)
    {
        const int id = records[i]->GetClassId();
        // Ids 3 to 53 qualify. Entering the same record twice is harmless, and a refused record
        // does not stop the rest.
        ZClassInfo** entry = id > kClassIdZPlug && id < kFirstRuntimeClassId ? EntryOf(id) : nullptr;
        if (entry && (!*entry || *entry == records[i]))
            *entry = records[i];
        else
            all = false;
    }
    return all;
}

int ZClassInfoTable::Register(ZClassInfo* record, int index)
{
    if (index == -1)
    {
        ZClassInfo** entry = EntryOf(gNextClassId);
        if (!entry) return 0; // table full: refused
        *entry = record;
        // The counter moves only after a successful store, so a refusal uses up no id.
        return gNextClassId++;
    }
    // A given id replaces whatever record the entry held and leaves the running counter alone.
    ZClassInfo** entry = EntryOf(index);
    if (!entry) return 0;
    *entry = record;
    return index;
}

const ZClassInfo* ZClassInfoTable::GetClassInfo(int classId)
{
    ZClassInfo** entry = EntryOf(classId);
    return entry ? *entry : nullptr;
}

const ZPlugFilter* ZClassInfoTable::GetFilter(int classId)
{
    const ZClassInfo* info = GetClassInfo(classId);
    return info ? info->GetFilter() : nullptr;
}

namespace
{
int FindClassIdBy(const char* name, int (*compare)(const char*, const char*))
{
    if (!name) return 0;
    for (ZClassInfo* info : gClassTable)
    {
        if (info && info->GetClassName() && compare(info->GetClassName(), name) == 0)
            return info->GetClassId();
    }
    return 0;
}
} // namespace

int ZClassInfoTable::FindClassId(const char* name)
{
    return FindClassIdBy(name, &std::strcmp);
}
int ZClassInfoTable::FindClassIdNoCase(const char* name)
{
    return FindClassIdBy(name, &strcasecmp);
}

ZClassInfo* ZClassInfoTable::RegisterRuntimeClass(const char* name)
{
    // Checked before allocating, so a full table leaves no unregistered record behind.
    if (!EntryOf(gNextClassId)) return nullptr;
    void* mem = ZAllocate(sizeof(ZClassInfo));
    if (!mem) return nullptr;
    ZClassInfo* record = static_cast<ZClassInfo*>(mem);
    ZClassInfo::InitRuntimeRecord(record, name);
    // The record and its filter read their id from mOwnId, so this one assignment completes both.
    record->mOwnId = Register(record, -1);
    return record;
}

int ZClassInfoTable::NextReservedId(int status)
{
    // Only -1 asks for a new id: the first such call returns 3, the next 4. Any other status comes
    // back unchanged.
    return status == -1 ? gNextReservedId++ : status;
}

int ZClassInfoTable::GetComponentClassId()
{
    if (gComponentClassId == -1) gComponentClassId = FindClassId("ZComponent");
    return gComponentClassId;
}

void ZClassInfoTable::FreeRuntimeClasses()
{
    for (int i = kCapacity - 1; i >= 0; --i)
    {
        ZClassInfo* info = gClassTable[i];
        // Statically defined records have the flag clear and stay in the table.
        if (info && info->mHeapAllocated)
        {
            gClassTable[i] = nullptr; // no dangling entry once the record is freed
            info->~ZClassInfo();
            ZDeallocate(info);
        }
    }
}
} // namespace vyxplugins_200602_ZBaselib
