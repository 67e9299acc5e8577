// Enum names and data types of properties.
#include "sdk/base/ZStringList.h"
#include "sdk/object/ZDataType.h"
#include "sdk/object/ZProperty.h"
#include "sdk/object/ZPropertyType.h"

namespace vyxplugins_200602_ZBaselib
{
ZStringList* ZProperty::GetEnumList(bool create)
{
    if (!mInfo.mEnumList && create) mInfo.mEnumList = new ZStringList;
    return mInfo.mEnumList;
}

const char* ZProperty::GetEnumName(int index)
{
    if (!TestFlag(ZPropertyInfo::kUser) && TestFlag(ZPropertyInfo::kEnumCallback))
    {
        ZObject* owner = GetOwner();
        return owner && mInfo.mEnumCallback ? (owner->*mInfo.mEnumCallback)(index) : nullptr;
    }
    if (mInfo.mEnumList && index >= 0 && index < mInfo.mEnumList->GetCount())
    {
        ZString* text = mInfo.mEnumList->GetStringAt(index);
        return text ? text->Buffer() : nullptr;
    }
    return nullptr;
}

void ZProperty::ReleaseEnumList()
{
    // The list is made by this property on request, so it is freed with it whatever its kind
    // (the owner's enum names come through the callback, not this field).
    if (mInfo.mEnumList)
    {
        delete mInfo.mEnumList;
        mInfo.mEnumList = nullptr;
    }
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
