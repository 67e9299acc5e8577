#pragma once
// The base of every named object the SDK manager creates and a scene holds: object type code,
// name record with its class prefix, the property handles attached to it and its manager.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/base/ZString.h"
#include "sdk/base/ZStringList.h"
#include "sdk/object/ZObject.h"
#include "sdk/object/ZProperty.h"

#include <cstdint>

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZClassInfo;
using vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate;
using vyxplugins_200602_ZBaselib::ZHookAllocated;
using vyxplugins_200602_ZBaselib::ZObject;
using vyxplugins_200602_ZBaselib::ZPlug;
using vyxplugins_200602_ZBaselib::ZProperty;
using vyxplugins_200602_ZBaselib::ZString;
using vyxplugins_200602_ZBaselib::ZStringList;

class ZVyxSdkManager;
class ZVyxProperty;

// Object type codes.
enum EVyxObjectType
{
    eVyxObjectNode = 1,
    eVyxObjectTexture = 2,
    eVyxObjectMaterial = 3,
    eVyxObjectVideo = 5,
    eVyxObjectCharacter = 8,
    eVyxObjectCharacterPose = 9,
    eVyxObjectGeneric = 10, // deformers and generic nodes
    eVyxObjectPose = 11,
    eVyxObjectControlSetPlug = 12,
    eVyxObjectConstraint = 13,
};

class ZVyxPlug : public ZHookAllocated
{
public:
    virtual void Hook() {}
    // Unlinks the object's property object from its connections before it is deleted.
    virtual void PrepareForDestroy() {}
    virtual ~ZVyxPlug() = default;
};

// Counts the changes of the current names that a name index may hold, made in the process, so
// that the index knows when it must be made again.
uint64_t GetVyxNameChangeCount();

class ZVyxObjectName
{
public:
    explicit ZVyxObjectName(const char* name);
    ZVyxObjectName(const ZString& initialName, const ZString& currentName);
    ZVyxObjectName(const ZVyxObjectName&) = default;
    ZVyxObjectName& operator=(const ZVyxObjectName& other);
    ~ZVyxObjectName() = default;

    void SetInitialName(const char* text);
    const char* GetInitialName() const { return mInitialName.Buffer(); }
    void SetCurrentName(const char* text);
    const char* GetCurrentName() const { return mCurrentName.Buffer(); }
    void SetNameSpace(const char* text) { mNameSpace = text ? text : ""; }
    const char* GetNameSpace() const { return mNameSpace.Buffer(); }
    void CopyNames(const ZVyxObjectName& other);
    bool IsUnchanged() const { return mCurrentName == mInitialName; }
    // The name space split at the separator, last part first; empty for an empty name space.
    ZStringList GetNameSpaceParts(char separator) const;
    // From now on the current name may be held by a name index: its changes are counted. Names
    // no index ever held (an object being made and named) change without making one stale.
    void MarkIndexed() { mIndexed = true; }

private:
    // Counts the change when an index may hold this name.
    void NameChanged() const;

    ZString mInitialName;
    ZString mCurrentName;
    ZString mNameSpace;
    bool mIndexed = false; // not copied by assignment: it belongs to the record's own text
};

class ZVyxObject : public ZVyxPlug
{
public:
    ZVyxObject(ZVyxSdkManager* manager, const char* name);
    ~ZVyxObject() override;
    ZVyxObject(const ZVyxObject&) = delete;
    ZVyxObject& operator=(const ZVyxObject&) = delete;

    virtual int GetObjectType() const = 0;
    virtual ZObject* GetPropertyHandler() const { return nullptr; }
    virtual void GetPropertyList(ZDynamicArrayTemplate<ZProperty*>& properties) const;
    virtual ZString GetTypeName() const { return ZString(""); }
    virtual ZStringList GetTypeFlags() const { return ZStringList(); }
    virtual void AddPropertyChannels(ZVyxProperty* handle);
    virtual void RemovePropertyChannels(ZVyxProperty* handle);

    const char* GetName() const { return mName.GetCurrentName(); }
    ZString GetNameAsString() const { return ZString(GetName()); }
    // Sets the current name only; with prefixed, the name gets the class prefix of the type.
    void SetName(const char* name, bool prefixed);
    const char* GetInitialName() const { return mName.GetInitialName(); }
    void SetInitialName(const char* name) { mName.SetInitialName(name); }
    // Copies the other's initial and current name when both have the same type code.
    void CopyName(const ZVyxObject& other);
    void SetNameSpace(const ZString& nameSpace) { mName.SetNameSpace(nameSpace.Buffer()); }
    const char* GetNameSpace() const { return mName.GetNameSpace(); }
    const ZVyxObjectName& GetNameRecord() const { return mName; }
    // Called by a name index about to hold a view of the current name.
    void MarkNameIndexed() { mName.MarkIndexed(); }
    ZString GetClassPrefix() const;
    ZString GetNameWithoutPrefix() const;
    ZString GetNameWithoutNameSpace() const;

    int GetUserData() const { return mUserData; }
    void SetUserData(int value) { mUserData = value; }
    ZVyxSdkManager* GetSdkManager() const { return mManager; }

    int GetPropertyCount() const
    {
        MakeDeferredPropertyHandlesNow();
        return mProperties.GetCount();
    }
    ZVyxProperty* GetProperty(int index) const
    {
        MakeDeferredPropertyHandlesNow();
        return mProperties.GetAt(index);
    }
    ZVyxProperty* FindPropertyByZProperty(const ZProperty* property) const;
    ZVyxProperty* FindPropertyByName(const char* name) const;
    int GetPropertyCountWithFlag(int flag) const;
    void AddProperty(ZVyxProperty* handle);
    void RemoveProperty(ZVyxProperty* handle);

protected:
    // AddProperty for a handle just made, which cannot be in the list yet.
    void AddNewProperty(ZVyxProperty* handle);
    // The same for a handle of the object as built: it only joins the list.
    void AddBuiltProperty(ZVyxProperty* handle);
    // Room for n more handles in one growth, ahead of a run of the two above.
    void ReservePropertyHandles(int n) { vyxplugins_200602_ZBaselib::ReserveItems(mProperties, n); }
    // Handles made on first use: MakeDeferredPropertyHandles makes them (with AddBuiltProperty)
    // the first time the handle list is read or changed. A class that defers them keeps its
    // properties object as built until then.
    void DeferPropertyHandles() { mHandlesDeferred = true; }
    bool ArePropertyHandlesDeferred() const { return mHandlesDeferred; }
    void DropDeferredPropertyHandles() { mHandlesDeferred = false; }
    // For a destructor: the manager keeps the handles (a caller may hold one), so they stop
    // pointing at the properties about to go. Handles never made have nothing to forget.
    void ForgetPropertyHandles();
    virtual void MakeDeferredPropertyHandles() {}
    void MakeDeferredPropertyHandlesNow() const
    {
        if (!mHandlesDeferred) return;
        mHandlesDeferred = false;
        const_cast<ZVyxObject*>(this)->MakeDeferredPropertyHandles();
    }

private:
    ZVyxObjectName mName;
    ZDynamicArrayTemplate<ZVyxProperty*> mProperties{16};
    mutable bool mHandlesDeferred = false;
    int mUserData = 0;
    ZVyxSdkManager* mManager;
};

ZString GetClassPrefixForType(int type);
// The name with anything up to its first "::" replaced by the prefix; "Name" when nothing is left.
ZString MakePrefixedName(const char* prefix, const char* name);
ZString GetNameAfterLastColon(const char* text);
ZString MakeZString(const char* text);
} // namespace vyxplugins_200602
