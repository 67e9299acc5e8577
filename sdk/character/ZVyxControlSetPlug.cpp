/*
 * Exposes a control set as properties: a use-axis flag, a type, and object lists for links and
 * effectors. The property object builds these from a table and stores each list with the tag of
 * its row, which ZVyxControlSet uses as node id or effector id when it copies in either direction.
 * The plug owns the property object, creates it before its first take node, and receives its
 * change notices to update channel defaults.
 */
#include "sdk/character/ZVyxControlSetPlug.h"

#include "sdk/character/ZControlSetTables.h"
#include "sdk/character/ZVyxCharacterClasses.h"
#include "sdk/character/ZVyxConstraint.h"
#include "sdk/object/ZPropertyType.h"
#include "sdk/object/ZVyxProperty.h"
#include "sdk/scene/ZVyxSdkManager.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The plug's constructor passes the count 1 along with this array, so adding a text means raising
// that number.
const char* const kControlSetPlugErrors[] = {"Error"};
}

VYX_DEFINE_CLASS_IDENTITY(ZVyxControlSetPlugProperties, ZVyxPropertyHandler,
                          ZClassIdOf_ZVyxControlSetPlugProperties, ZClassInfoOf_ZVyxControlSetPlugProperties)

ZVyxControlSetPlugProperties::ZVyxControlSetPlugProperties(ZVyxControlSetPlug* owner) : mOwner(owner)
{
    // Properties are added in table order, and a row that cannot be fetched is skipped.
    for (int i = 0; i < kControlSetPlugPropertyCount; ++i)
    {
        ZControlSetPlugProperty row{};
        if (!GetControlSetPlugProperty(i, row)) continue;
        switch (row.mKind)
        {
        case eControlSetPlugUseAxis:
            mUseAxis.Set(true);
            mUseAxis.BindTo(row.mName, this, &ZVyxControlSetPlugProperties::GetUseAxis,
                            &ZVyxControlSetPlugProperties::SetUseAxis);
            AddProperty(&mUseAxis);
            break;
        case eControlSetPlugType:
            mControlSetType.Set(0);
            mControlSetType.BindTo(row.mName, this, &ZVyxControlSetPlugProperties::GetControlSetType,
                                   &ZVyxControlSetPlugProperties::SetControlSetType);
            AddProperty(&mControlSetType);
            // The type is held as a number, so it is marked as an enum here and given a callback
            // that supplies the names of its values.
            mControlSetType.SetPropertyType(ePropertyTypeEnum);
            mControlSetType.GetInfo().SetEnumNameCallback(
                static_cast<ZEnumNameCallback>(&ZVyxControlSetPlugProperties::GetControlSetTypeName));
            break;
        case eControlSetPlugNodeList:
        case eControlSetPlugEffectorList:
        {
            // Items are read on the source side: both side bits set, 0x4 cleared. The names are the
            // tables' own.
            ZPropertyObjectList* list = CreateObjectListProperty(
                this, row.mName, false, kClassIdNone, row.mMaximumObjects, kControlSetPlugListSideBits, 0, true);
            // This leaves the switch, not the loop: the row is dropped and the next one follows. A
            // list's index can therefore differ from its place in the table, and callers must go
            // by the tag.
            if (!list) break;
            // Bound by reference so that the entry is added to the member array and not to a copy.
            auto& lists = row.mKind == eControlSetPlugNodeList ? mLinkLists : mEffectorLists;
            lists.Add(TaggedList{list, row.mTag});
            break;
        }
        }
    }
}

ZVyxControlSetPlugProperties::~ZVyxControlSetPlugProperties()
{
    // The flag and type properties are members, so this has to happen before they are destroyed.
    TearDown();
}

int ZVyxControlSetPlugProperties::GetRunTimeClassId()
{
    return ZClassIdOf_ZVyxControlSetPlugProperties;
}

void ZVyxControlSetPlugProperties::OnPropertyChanged(ZVyxProperty* handle)
{
    // Passes the changed property's handle on, so the plug can bring the channel defaults in line
    // with the new value.
    if (mOwner) mOwner->UpdateChannelDefaults(handle);
}

ZVyxObject* ZVyxControlSetPlugProperties::GetOwnerObject()
{
    return mOwner;
}

ZPropertyObjectList* ZVyxControlSetPlugProperties::GetTagged(const ZDynamicArrayTemplate<TaggedList>& lists,
                                                             int index, int& tag)
{
    if (!lists.IsValidIndex(index))
    {
        // The tag is set on failure too, so a caller that ignores the null list still holds an id
        // that ZVyxControlSet refuses.
        tag = -1;
        return nullptr;
    }
    tag = lists[index].mTag;
    return lists[index].mList;
}

ZPropertyObjectList* ZVyxControlSetPlugProperties::GetLinkList(int index, int& tag) const
{
    return GetTagged(mLinkLists, index, tag);
}

ZPropertyObjectList* ZVyxControlSetPlugProperties::GetEffectorList(int index, int& tag) const
{
    return GetTagged(mEffectorLists, index, tag);
}

ZVyxControlSetPlug::ZVyxControlSetPlug(ZVyxSdkManager* manager, const char* name)
    : ZVyxTakeNodeContainer(manager, name, &mError), mError(kControlSetPlugErrors, 1)
{
    // InitTakeNodeChannels reads mProperties, so the property object has to exist before the take
    // node is created.
    mProperties = new ZVyxControlSetPlugProperties(this);
    CreateDefaultTakeNode();
}

ZVyxControlSetPlug::~ZVyxControlSetPlug()
{
    // Links and handles refer to the properties, so they go first, while the property object is
    // still there.
    RemoveAllPropertyLinks();
    DestroyManagerHandles(*this);
    if (ZVyxControlSetPlugProperties* properties = mProperties)
    {
        // The member is cleared before Destroy, so a call that comes back to the plug meanwhile
        // finds null and not an object that is half gone.
        mProperties = nullptr;
        properties->Destroy();
    }
}

void ZVyxControlSetPlug::PrepareForDestroy()
{
    // Unlinks the properties but keeps the object; the destructor destroys it later.
    if (mProperties) mProperties->Unlink();
}

ZStringList ZVyxControlSetPlug::GetTypeFlags() const
{
    ZStringList flags;
    flags.Add("ControlSetPlug");
    return flags;
}

void ZVyxControlSetPlug::InitTakeNodeChannels(ZVyxTakeNode* takeNode)
{
    AddAnimatableChannels(mProperties, takeNode);
}

ZVyxProperty* ZVyxControlSetPlug::CreatePropertyHandle(ZProperty* property)
{
    // Handles made here are the plug's to clean up, which its destructor does through
    // DestroyManagerHandles.
    return CreateManagerHandle(*this, property);
}
} // namespace vyxplugins_200602
