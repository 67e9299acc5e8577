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

    // Index -1: takes the next class id. Otherwise stores at the given id. Returns the id,
    // or 0 (no class) when the id has no room in the table.
    static int Register(ZClassInfo* record, int index);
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

// Class ids and records of the classes the SDK registers at start-up. The ids never appear in
// files; only "None" -1, ZObject 1 and ZPlug 2 are fixed.
#define VYX_REGISTERED_CLASSES(X)                                                                            \
    X(ZFCurveFilter, ZObject)                                                                                \
    X(ZFCurveFilterConstantKeyReducer, ZFCurveFilter)                                                        \
    X(ZGenericObjectList, ZObject)                                                                           \
    X(ZObjectList, ZGenericObjectList)                                                                       \
    X(ZPlugList, ZPlug)                                                                                      \
    X(ZDataPlug, ZPlug)                                                                                      \
    X(ZFCurveFilterGimbleKiller, ZFCurveFilter)                                                              \
    X(ZVyxNodeProperties, ZVyxPropertyHandler)                                                               \
    X(ZVyxLightProperties, ZObject)                                                                          \
    X(ZFCurveFilterKeySync, ZFCurveFilter)                                                                   \
    X(ZVyxCameraProperties, ZObject)                                                                         \
    X(ZFCurveFilterResample, ZFCurveFilter)                                                                  \
    X(ZFCurveFilterKeyReducer, ZFCurveFilter)                                                                \
    X(ZFCurveFilterUnroll, ZFCurveFilter)                                                                    \
    X(ZVyxCharacterProperties, ZVyxConstraintProperty)                                                       \
    X(ZVyxControlSetPlugProperties, ZVyxPropertyHandler)                                                     \
    X(ZVyxMarkerProperties, ZObject)                                                                         \
    X(ZVyxTextureProperties, ZVyxPropertyHandler)                                                            \
    X(ZVyxSkeletonProperties, ZObject)                                                                       \
    X(ZVyxPoseProperties, ZVyxPropertyHandler)                                                               \
    X(ZStreamOptionsVyx, ZStreamOptions)                                                                     \
    X(ZVyxMaterialProperties, ZVyxPropertyHandler)                                                           \
    X(ZProperty, ZPlug)                                                                                      \
    X(ZPropertyObjectList, ZProperty)                                                                        \
    X(ZEntity, ZObjectSet)                                                                                   \
    X(ZEntityList, ZGenericObjectList)                                                                       \
    X(ZVyxPropertyHandler, ZObject)                                                                          \
    X(ZVyxNullProperties, ZObject)                                                                           \
    X(ZFCurveFilterMatrixConverter, ZFCurveFilter)                                                           \
    X(ZVyxConstraintProperty, ZVyxPropertyHandler)                                                           \
    X(ZVyxVideoProperties, ZVyxPropertyHandler)                                                              \
    X(ZVyxGenericNodeProperties, ZVyxPropertyHandler)                                                        \
    X(ZVyxDeformerProperties, ZVyxPropertyHandler)                                                           \
    X(ZVyxConstraintPositionProperties, ZVyxConstraintProperty)                                              \
    X(ZVyxConstraintRotationProperties, ZVyxConstraintProperty)                                              \
    X(ZVyxConstraintScaleProperties, ZVyxConstraintProperty)                                                 \
    X(ZVyxConstraintParentProperties, ZVyxConstraintProperty)                                                \
    X(ZVyxConstraintSingleChainIKProperties, ZVyxConstraintProperty)                                         \
    X(ZVyxConstraintAimProperties, ZVyxConstraintProperty)                                                   \
    X(ZStreamOptionsCollada, ZStreamOptionsBase)                                                             \
    X(ZStreamOptionsObj, ZStreamOptionsBase)                                                                 \
    X(ZStreamOptionstsq, ZStreamOptionsBase)                                                                 \
    X(ZStreamOptionsDxf, ZStreamOptionsBase)                                                                 \
    X(ZStream, ZObject)                                                                                      \
    X(ZStreamOptions, ZObject)                                                                               \
    X(ZObjectSet, ZRLObject)                                                                                 \
    X(ZRLObject, ZObject)                                                                                    \
    X(ZStreamOptionsMotion, ZStreamOptions)                                                                  \
    X(ZStreamOptionsBase, ZStreamOptions)                                                                    \
    X(ZVyxAsfScene, ZObject)                                                                                 \
    X(ZFCurveFilterTimeShiftAndScale, ZFCurveFilter)

// The class-id variable and class-information record of every class: ZClassIdOf_<name> and
// ZClassInfoOf_<name>. The root classes keep their id in a ZClassId record.
extern ZClassId ZClassIdRecordOf_ZObject;
extern ZClassId ZClassIdRecordOf_ZPlug;
extern int ZClassIdOf_None;
extern ZClassInfo ZClassInfoOf_None;
extern ZClassInfo ZClassInfoOf_ZObject;
extern ZClassInfo ZClassInfoOf_ZPlug;
#define VYX_DECLARE_CLASS_RECORD(name, parent)                                                               \
    extern int ZClassIdOf_##name;                                                                            \
    extern ZClassInfo ZClassInfoOf_##name;
VYX_REGISTERED_CLASSES(VYX_DECLARE_CLASS_RECORD)
#undef VYX_DECLARE_CLASS_RECORD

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
