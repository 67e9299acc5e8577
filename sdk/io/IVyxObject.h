#pragma once
// IVyxObject: the VYX file as the scene writers and readers use it. A ZVyx with a registry of the
// objects met in a file by name (connections and relations name their ends), and the storing of
// an object's properties in the "Properties60" block, or the "Properties" block of version-5
// files.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZHookMemory.h"
#include "sdk/base/ZNamePointerMap.h"
#include "sdk/io/ZVyx.h"
#include "sdk/object/ZHandle.h"
#include "sdk/object/ZObject.h"
#include "sdk/object/ZProperty.h"
#include "sdk/object/ZPropertyNameTable.h"

#include <cstring>

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::HdlZObject;
using vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate;
using vyxplugins_200602_ZBaselib::ZObject;
using vyxplugins_200602_ZBaselib::ZProperty;

// The properties of a list by name (case matters), filed once in a hash table: a reader looks
// up each line of a block without walking the list. The entries of one name keep the list's
// order, so the first is the one a walk of the list finds. For a few look-ups (a block of a
// line or two) the list is walked instead: filing it would cost more.
class ZPropertiesByName
{
public:
    static constexpr int kWalkedLookups = 4;
    // lookups: how many are to come, when known.
    explicit ZPropertiesByName(const ZDynamicArrayTemplate<ZProperty*>& properties, int lookups = -1);
    // The first property of the name in the list's order; null when none.
    ZProperty* FindFirst(const char* name) const;
    // FindFirst, looking first at the list's place after the one found before (*next, moved
    // past the property found): a file lists the properties in the list's order.
    ZProperty* FindFirstFrom(const char* name, int* next) const;
    // Calls f with every property of the name, in the list's order.
    template <class F> void ForEachNamed(const char* name, F&& f) const
    {
        if (!mNames.IsBuilt())
        {
            for (int at = FirstIndex(name); at >= 0; at = NextByWalk(name, at + 1))
                f(mProperties.GetAt(at));
            return;
        }
        for (int at = FirstIndex(name); at >= 0; at = mNextOfName[size_t(at)])
            f(mProperties.GetAt(at));
    }

private:
    // The list index of the name's first property, or -1.
    int FirstIndex(const char* name) const;
    // The list index of the name's first property from `from` on, or -1.
    int NextByWalk(const char* name, int from) const;
    const ZDynamicArrayTemplate<ZProperty*>& mProperties;
    vyxplugins_200602_ZBaselib::ZPropertyNameTable mNames; // first list index of a name; not made for a walk
    vyxplugins_200602_ZBaselib::ZHookVector<int> mNextOfName; // by list index: the next of its name, or -1
    vyxplugins_200602_ZBaselib::ZHookVector<uint8_t> mFirstOfName; // by list index
};

class IVyxObject : public ZVyx
{
public:
    // The weak handle kept for an object read under a name ({0, null} for other objects).
    struct HandleRecord
    {
        HdlZObject mHandle;
    };

    IVyxObject();
    ~IVyxObject() override;
    // Allocates one through the memory hooks; null when memory runs out.
    static IVyxObject* Create();
    void Destroy();

    // --- Registry of objects by name (names compare exactly) ----------------------------------
    // Registers the name for the object; a name ending in a five-character "&xxx&" suffix is
    // registered without it. A ZObject is also registered under its name with its name space.
    void RegisterObject(const char* name, void* object);
    void RegisterObject(const char* name, ZObject* object);
    // The object registered under the name (the "&xxx&" suffix ignored); null when none.
    void* FindObject(const char* name) const;
    // Removes every entry of the object and takes it off the legacy object list.
    void UnregisterObject(const void* object);
    // The record kept for the name, added for the object when none is kept yet; null when
    // memory runs out.
    HandleRecord* RegisterHandle(const char* name, ZObject* object);
    HandleRecord* FindHandle(const char* name) const;
    // FindObject of the first string of the field (suffix appended); the field is ended.
    void* FindObjectByField(const char* field, const char* suffix = nullptr);
    // FindObject of the next string of the open field (suffix appended).
    void* FindObjectByValue(const char* suffix = nullptr);
    int GetRegisteredCount() const { return mObjects.GetCount(); }

    // --- Properties -----------------------------------------------------------------------------
    void WriteProperties(const ZDynamicArrayTemplate<ZProperty*>& properties);
    // A property an owner keeps as plain values while its object is not made: its line is what
    // the object's would be (not animatable, no user flag).
    struct PlainProperty
    {
        const char* mName;
        int mType;
        double mValues[4];
    };
    // "Properties60" with the plain lines ahead of the objects' (not for the legacy form).
    void WriteProperties(const PlainProperty* plain, int plainCount,
                         const ZDynamicArrayTemplate<ZProperty*>& properties);
    // Reads the block back into the list; properties missing from it are created on the owner
    // when one is given. Always true: lines that cannot be used are skipped.
    bool ReadProperties(const ZDynamicArrayTemplate<ZProperty*>& properties, ZObject* owner);
    // Properties an owner keeps as plain values while their objects are not made (PlainProperty
    // when writing). A line of one goes into the values; one the values cannot take (animated,
    // user, text) goes to its object, made then.
    class PlainPropertyTarget
    {
    public:
        virtual ~PlainPropertyTarget() = default;
        // The index of the name, or -1; the guess is looked at first.
        virtual int Find(const char* name, int guess) = 0;
        // Whether the values are still taken in place of the objects.
        virtual bool TakesValues() = 0;
        // The values as the object's GetValueAsDoubles gives them; its SetValueAsDouble
        // (single) or SetValueAsDoubles.
        virtual void Get(int index, double* values) = 0;
        virtual void Set(int index, const double* values, bool single) = 0;
        // The object, made with the others when not yet; null when out of memory.
        virtual ZProperty* Made(int index) = 0;
    };
    // ReadProperties where the list leaves out the plain ones (not for the legacy form, whose
    // lines are read into the list's properties only).
    bool ReadProperties(const ZDynamicArrayTemplate<ZProperty*>& properties, ZObject* owner,
                        PlainPropertyTarget* plain);
    bool FieldWriteProperty(ZProperty* property);
    bool FieldReadProperty(ZProperty* property);
    bool WriteObjectProperties(ZObject* object);
    bool ReadObjectProperties(ZObject* object);
    void SetLegacyProperties(bool on) { mLegacyProperties = on; }
    bool UsesLegacyProperties() const { return mLegacyProperties; }
    void FieldWriteVector4(double a, double b, double c, double d);
    void FieldReadNamedVector4(const char* name, double* out, const double* defaults);

    // --- Legacy objects and the object filter ---------------------------------------------------
    // In a legacy file only: remembers the object.
    void AddLegacyObject(void* object);
    int GetLegacyObjectCount() const { return mLegacyObjects.GetCount(); }
    void* GetLegacyObject(int index) const { return mLegacyObjects.GetAt(index); }
    // Keeps the filter object; when restrict is set only the ZObjects connected to it (as sources)
    // are accepted.
    void SetObjectFilter(ZObject* filter, bool restrict);
    bool IsObjectAccepted(const void* object) const;

    // The holder record: two words, both 0.
    intptr_t* GetHolderRecord() { return mHolder; }

    // The type names of the "Properties60" lines of properties that are not animatable.
    static const char* GetPropertyTypeText(int code);
    static int GetPropertyTypeCode(const char* text);

private:
    static bool HasSuffix(const char* name);
    struct PlainLines
    {
        PlainPropertyTarget* mTarget;
        int mNext; // the index after the one found last
    };
    void ReadPropertyLine(const ZPropertiesByName& properties, ZObject* owner, const char* name, int* next,
                          PlainLines* plain);
    // A line of a plain property into its values (code as ReadPropertyLine works it out).
    void ReadPlainLine(PlainPropertyTarget& target, int index, int code);
    bool ReadNumberLine(int code, double& value);
    void WritePropertyValue(ZProperty* property, int code);
    void WritePlainValue(int code, const double* values);
    // A plain line's "Property" head, laid once per file for the line at a position of the
    // plain list and reused while the line there keeps its name and type.
    struct LaidPlainHead
    {
        static constexpr size_t kNameRoom = 64;
        static constexpr size_t kHeadRoom = 128;
        int mType;
        uint32_t mNameLength;
        size_t mSize; // 0: not laid
        char mName[kNameRoom];
        char mHead[kHeadRoom];
    };
    static constexpr int kLaidPlainHeads = 128;
    const LaidPlainHead* FindLaidPlainHead(int index, const PlainProperty& line);
    void WritePlainHead(int index, const PlainProperty& line);

    intptr_t mHolder[2] = {0, 0};
    ZNamePointerMap mObjects{20};
    ZNamePointerMap mHandles{20};
    HdlZObject mFilter;
    ZDynamicArrayTemplate<const void*> mAccepted{16};
    bool mRestrict = false;
    ZDynamicArrayTemplate<void*> mLegacyObjects{16};
    bool mLegacyProperties = false;
    ZVyxBytes mLaidPlainHeads;
};
} // namespace vyxplugins_200602
