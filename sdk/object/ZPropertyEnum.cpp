// Enum names and data types of properties.
#include "sdk/base/ZStringList.h"
#include "sdk/object/ZDataType.h"
#include "sdk/object/ZProperty.h"
#include "sdk/object/ZPropertyType.h"

namespace vyxplugins_200602_ZBaselib
{
ZStringList* ZProperty::GetEnumList(bool create)
{
    return create ? mInfo.MakeEnumList() : mInfo.GetEnumList();
}

const char* ZProperty::GetEnumName(int index)
{
    if (!TestFlag(ZPropertyInfo::kUser) && TestFlag(ZPropertyInfo::kEnumCallback))
    {
        ZObject* owner = GetOwner();
        const ZEnumNameCallback callback = mInfo.GetEnumNameCallback();
        return owner && callback ? (owner->*callback)(index) : nullptr;
    }
    ZStringList* list = mInfo.GetEnumList();
    if (list && index >= 0 && index < list->GetCount())
    {
        ZString* text = list->GetStringAt(index);
        return text ? text->Buffer() : nullptr;
    }
    return nullptr;
}

void ZProperty::ReleaseEnumList()
{
    // The list is made by this property on request, so it is freed with it whatever its kind
    // (the owner's enum names come through the callback, not this field).
    mInfo.FreeEnumList();
}

ZDataType* ZProperty::GetDataType() const
{
    if (mInfo.mDataType) return mInfo.mDataType;
    // Only the numeric and vector kinds have a default data type.
    switch (mInfo.mType)
    {
    case ePropertyTypeInt:
    case ePropertyTypeBool:
    case ePropertyTypeEnum:
    case ePropertyTypeAction:
        return nullptr;
    default:
        return PropertyTypeToDataType(mInfo.mType);
    }
}
} // namespace vyxplugins_200602_ZBaselib
