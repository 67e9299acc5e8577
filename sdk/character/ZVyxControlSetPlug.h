/*
 * Couples a scene object with a handler object that carries its properties. ZVyxControlSetPlug
 * keeps a pointer to its ZVyxControlSetPlugProperties and gives it out both as the generic
 * property handler and under its own type, while the handler points back at the object through
 * mOwner. The control set type and the axis switch are plain values behind virtual accessors; the
 * object lists sit in two arrays whose entries carry an id. Errors are recorded per object, in
 * mError.
 */
#pragma once
// The stand-alone scene-object form of a control set: an object whose properties connect the
// nodes of the rig, one object list per named node id and per effector id.
#include "sdk/base/ZErrorStatus.h"
#include "sdk/character/ZVyxControlSet.h"
#include "sdk/object/ZPropertyList.h"
#include "sdk/object/ZVyxPropertyHandler.h"
#include "sdk/scene/ZVyxTakeNodeContainer.h"

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZErrorStatus;
using vyxplugins_200602_ZBaselib::ZPropertyObjectList;
using vyxplugins_200602_ZBaselib::ZPropertyTemplate;

// Declared ahead because the handler keeps a pointer to the object, while the object's
// GetPropertyHandler needs the full handler class to convert its pointer to ZObject.
class ZVyxControlSetPlug;

class ZVyxControlSetPlugProperties : public ZVyxPropertyHandler
{
public:
    explicit ZVyxControlSetPlugProperties(ZVyxControlSetPlug* owner);
    ~ZVyxControlSetPlugProperties() override;
    VYX_DECLARE_CLASS_IDENTITY()
    static int GetRunTimeClassId();

    void OnPropertyChanged(ZVyxProperty* handle) override;
    ZVyxObject* GetOwnerObject() override;

    virtual void SetControlSetType(ZVyxControlSet::EType value) { mControlSetTypeValue = value; }
    virtual ZVyxControlSet::EType GetControlSetType() { return mControlSetTypeValue; }
    virtual void SetUseAxis(bool value) { mUseAxisValue = value; }
    virtual bool GetUseAxis() { return mUseAxisValue; }
    // The type has no value names.
    const char* GetControlSetTypeName(int) { return nullptr; }

    // The per-node and per-effector lists in creation order, each with its node or effector id.
    int GetLinkListCount() const { return mLinkLists.GetCount(); }
    // index is a position in creation order, not an id; the id of that entry comes back through
    // tag.
    ZPropertyObjectList* GetLinkList(int index, int& tag) const;
    int GetEffectorListCount() const { return mEffectorLists.GetCount(); }
    ZPropertyObjectList* GetEffectorList(int index, int& tag) const;

private:
    struct TaggedList
    {
        ZPropertyObjectList* mList;
        int mTag;
    };
    static ZPropertyObjectList* GetTagged(const ZDynamicArrayTemplate<TaggedList>& lists, int index,
                                          int& tag);

    ZVyxControlSetPlug* mOwner;
    ZPropertyTemplate<ZVyxControlSet::EType> mControlSetType;
    ZPropertyTemplate<bool> mUseAxis;
    ZDynamicArrayTemplate<TaggedList> mLinkLists{16};
    ZDynamicArrayTemplate<TaggedList> mEffectorLists{16};
    // These two hold the values that the accessors above read and write; a new handler starts with
    // type 0 and the axis switch on.
    ZVyxControlSet::EType mControlSetTypeValue = 0;
    bool mUseAxisValue = true;
};

class ZVyxControlSetPlug : public ZVyxTakeNodeContainer
{
public:
    ZVyxControlSetPlug(ZVyxSdkManager* manager, const char* name);
    ~ZVyxControlSetPlug() override;

    void PrepareForDestroy() override;
    int GetObjectType() const override { return eVyxObjectControlSetPlug; }
    ZObject* GetPropertyHandler() const override { return mProperties; }
    ZString GetTypeName() const override { return ZString("ControlSetPlug"); }
    ZStringList GetTypeFlags() const override;
    void InitTakeNodeChannels(ZVyxTakeNode* takeNode) override;
    ZVyxProperty* CreatePropertyHandle(ZProperty* property) override;

    ZVyxControlSetPlugProperties* GetProperties() const { return mProperties; }
    ZErrorStatus& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetErrorCode(); }
    const char* GetLastErrorString() const { return mError.GetErrorText(); }

private:
    // Null until it is assigned, and the two getters pass it on unchecked.
    ZVyxControlSetPlugProperties* mProperties = nullptr;
    ZErrorStatus mError;
};
} // namespace vyxplugins_200602
