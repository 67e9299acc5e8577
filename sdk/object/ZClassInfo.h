#pragma once
// Run-time class identity of the connectable classes: class ids, class-information records,
// class filters and the global class table.
#include <cstdint>

namespace vyxplugins_200602_ZBaselib
{
class ZPlug;

// Id record of the two root classes: the id, the family id and the family text.
struct ZClassId
{
    int mId;
    int mFamily;
    const char* mText;
};

// Accepts the plugs that are of its class. Reads the id through a pointer, so a filter built
// before its class id is assigned needs no rebuilding.
class ZPlugFilter
{
public:
    constexpr explicit ZPlugFilter(const int* classId) : mClassId(classId) {}
    constexpr virtual ~ZPlugFilter() {}

    virtual bool Accepts(const ZPlug* plug) const;
    virtual bool IsClassId(int classId) const { return classId == *mClassId; }
    virtual bool IsEqual(const ZPlugFilter* filter) const
    {
        return filter && filter->GetClassId() == GetClassId();
    }
    virtual int GetClassId() const { return *mClassId; }

private:
    friend class ZClassInfo;
    const int* mClassId;
};

class ZClassInfo
{
public:
    constexpr ZClassInfo(int* classId, const char* name, const ZClassInfo* parent, int value)
        : mClassId(classId), mParent(parent), mFilter(classId), mName(name), mHeapAllocated(false),
          mValue(value), mOwnId(0)
    {
    }
    ZClassInfo(const ZClassInfo&) = delete;
    ZClassInfo& operator=(const ZClassInfo&) = delete;
    constexpr ~ZClassInfo() {}

    int GetClassId() const { return *mClassId; }
    const char* GetClassName() const { return mName; }
    const ZClassInfo* GetParent() const { return mParent; }
    const ZPlugFilter* GetFilter() const { return &mFilter; }
    bool IsHeapAllocated() const { return mHeapAllocated; }
    int GetValue() const { return mValue; }

    // Initialises a caller-supplied run-time record: its own id storage, no parent, value 0,
    // heap-allocated flag set. Does not register it.
    static void InitRuntimeRecord(ZClassInfo* record, const char* name);

private:
    friend class ZClassInfoTable;
    int* mClassId;
    const ZClassInfo* mParent;
    ZPlugFilter mFilter;
    const char* mName;
    bool mHeapAllocated;
    int mValue;
    int mOwnId; // id storage of run-time records
};

class ZClassInfoTable
{
public:
    static constexpr int kCapacity = 700; // entries; entry n serves class id n - 1
    // Ids below are the start-up classes' (3 and up); RegisterRuntimeClass hands out the others.
    static constexpr int kFirstRuntimeClassId = 54;

    // Index -1: takes the next class id. Otherwise stores at the given id. Returns the id,
    // or 0 (no class) when the id has no room in the table.
    static int Register(ZClassInfo* record, int index);
    // Enters a layer's start-up records, each at the id its id variable holds. False, that
    // record left out, for an id outside the start-up range or one another record holds.
    static bool RegisterStartUpClasses(ZClassInfo* const* records, int count);
    static const ZClassInfo* GetClassInfo(int classId);
    static const ZPlugFilter* GetFilter(int classId);
    // Exact (case-sensitive) match, lowest entry first; 0 when no record has the name.
    static int FindClassId(const char* name);
    // The same lookup without regard to letter case.
    static int FindClassIdNoCase(const char* name);
    // A heap record with its own id storage, registered at the next id; null when refused.
    static ZClassInfo* RegisterRuntimeClass(const char* name);
    static int NextReservedId(int status);
    static int GetComponentClassId();
    // Frees the run-time records, last entry first (teardown of the object model).
    static void FreeRuntimeClasses();
};

// The start-up classes. Every layer lists its own as X(name, parent, id) and registers them
// from its own initialiser (RegisterStartUpClasses), so that this table knows none of the
// layers above it. The ids never appear in files; only "None" -1, ZObject 1 and ZPlug 2 are
// fixed, and each layer keeps the ids its classes have always had, between 3 and
// kFirstRuntimeClassId. Each class has an id variable ZClassIdOf_<name>, constant from load on
// (Is() needs no registration), and a record ZClassInfoOf_<name>; the root classes keep their
// id in a ZClassId record.
#define VYX_DECLARE_CLASS_RECORD(name, parent, id)                                                           \
    extern int ZClassIdOf_##name;                                                                            \
    extern ZClassInfo ZClassInfoOf_##name;
#define VYX_DEFINE_CLASS_RECORD(name, parent, id)                                                            \
    constinit int ZClassIdOf_##name = id;                                                                    \
    constinit ZClassInfo ZClassInfoOf_##name(&ZClassIdOf_##name, #name, &ZClassInfoOf_##parent, 0);
#define VYX_CLASS_RECORD_ADDRESS(name, parent, id) &ZClassInfoOf_##name,
// A layer's initialiser, in the source that defines its records: any use of the layer's classes
// links it in, and it runs before main (or when the module that holds the layer is loaded).
#define VYX_REGISTER_START_UP_CLASSES(list, tag)                                                             \
    namespace                                                                                                \
    {                                                                                                        \
    ZClassInfo* const k##tag##ClassRecords[] = {list(VYX_CLASS_RECORD_ADDRESS)};                             \
    [[maybe_unused]] const bool g##tag##ClassesRegistered = ZClassInfoTable::RegisterStartUpClasses(         \
        k##tag##ClassRecords, int(sizeof k##tag##ClassRecords / sizeof k##tag##ClassRecords[0]));            \
    }

// This layer's classes; the table holds them from load on.
#define VYX_OBJECT_CLASSES(X)                                                                                \
    X(ZGenericObjectList, ZObject, 5)                                                                        \
    X(ZObjectList, ZGenericObjectList, 6)                                                                    \
    X(ZPlugList, ZPlug, 7)                                                                                   \
    X(ZDataPlug, ZPlug, 8)                                                                                   \
    X(ZProperty, ZPlug, 25)                                                                                  \
    X(ZPropertyObjectList, ZProperty, 26)                                                                    \
    X(ZEntity, ZObjectSet, 27)                                                                               \
    X(ZEntityList, ZGenericObjectList, 28)                                                                   \
    X(ZVyxPropertyHandler, ZObject, 29)                                                                      \
    X(ZStream, ZObject, 46)                                                                                  \
    X(ZStreamOptions, ZObject, 47)                                                                           \
    X(ZObjectSet, ZRLObject, 48)                                                                             \
    X(ZRLObject, ZObject, 49)

extern ZClassId ZClassIdRecordOf_ZObject;
extern ZClassId ZClassIdRecordOf_ZPlug;
extern int ZClassIdOf_None;
extern ZClassInfo ZClassInfoOf_None;
extern ZClassInfo ZClassInfoOf_ZObject;
extern ZClassInfo ZClassInfoOf_ZPlug;
VYX_OBJECT_CLASSES(VYX_DECLARE_CLASS_RECORD)

constexpr int kClassIdNone = -1;
constexpr int kClassIdZObject = 1;
constexpr int kClassIdZPlug = 2;

// Interface ids answered by IZObject::GetInterface.
constexpr uint32_t kInterfaceIZObject = 0;
constexpr uint32_t kInterfaceICallback = 2;
constexpr uint32_t kInterfaceIRegister = 3;
constexpr uint32_t kInterfaceIProgress = 12;
constexpr uint32_t kInterfaceZPlug = 0xDE1947F3u;
constexpr uint32_t kInterfaceZObject = 0x98ABD146u;
} // namespace vyxplugins_200602_ZBaselib
