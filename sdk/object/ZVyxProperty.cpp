/*
 * Gives one handle two possible backings. With mProperty set, description and value calls work on
 * the live property; without it, name, label, type, flags and limits come from mRecord, while
 * value and enum calls do nothing or report failure. Flag and limit writes go to both when both
 * exist. A value setter stores the value first and then announces it through Notify to the owning
 * properties object. Handles are allocated singly or many to a block, and the destroying operator
 * delete tells the two apart by mBlock.
 */
#include "sdk/object/ZVyxProperty.h"

#include "sdk/base/ZStringList.h"
#include "sdk/object/ZVyxPropertyHandler.h"

#include <cmath>
#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Indexed by EUserPropertyType, so the order must match the enum: "Color" sits at 3, the value of
// eUserPropertyColor. kUserTypeCount has to follow when a name is added.
const char* const kUserTypeNames[] = {"Unidentified", "Bool", "Real", "Color", "Integer", "Vector", "Enum"};
constexpr int kUserTypeCount = 7;

// Each bit is translated on its own, so combined flags work: 5 yields kAnimatable | kUndeclared.
// Bits without a counterpart add nothing.
uint32_t DescriptionFlags(int flag)
{
    uint32_t mask = 0;
    if (flag & ZVyxProperty::kFlagAnimatable) mask |= ZPropertyInfo::kAnimatable;
    if (flag & ZVyxProperty::kFlagUser) mask |= ZPropertyInfo::kUser;
    if (flag & ZVyxProperty::kFlagUndeclared) mask |= ZPropertyInfo::kUndeclared;
    return mask;
}
} // namespace

ZVyxUserPropertyRecord::ZVyxUserPropertyRecord() : mMinimum(-HUGE_VAL), mMaximum(HUGE_VAL) {}

// The property is borrowed: the destructor deletes only mRecord, which stays null for this kind of
// handle.
ZVyxProperty::ZVyxProperty(ZVyxSdkManager* manager, ZProperty* property)
    : mProperty(property), mManager(manager)
{
}

ZVyxProperty::ZVyxProperty(ZVyxSdkManager* manager, const char* name, int type, const char* label, int flags)
    : mManager(manager)
{
    mRecord = new ZVyxUserPropertyRecord;
    // A handle without a record still answers: empty name and label, the unidentified type and
    // infinite limits.
    if (!mRecord) return;
    mRecord->mName = name ? name : "";
    mRecord->mType = type;
    mRecord->mLabel = label ? label : "";
    mRecord->mFlags = flags;
}

ZVyxProperty::ZVyxProperty(ZVyxSdkManager* manager, const char* name, const char* typeName, const char* label)
    : ZVyxProperty(manager, name, TypeFromName(typeName), label, 0)
{
}

ZVyxProperty::~ZVyxProperty()
{
    delete mRecord;
}

// The count of a block's handles not yet deleted, ahead of the handles.
struct ZVyxPropertyBlock
{
    size_t mLive;
};

namespace
{
// Rounds the header up to a multiple of the handle's alignment, so that the first handle is
// correctly aligned: an 8-byte count with 16-byte alignment gives (8 + 15) / 16 * 16 = 16.
constexpr size_t kPropertyBlockHeader = (sizeof(ZVyxPropertyBlock) + alignof(ZVyxProperty) - 1) / alignof(ZVyxProperty) *
                                alignof(ZVyxProperty);
} // namespace

ZVyxProperty* ZVyxProperty::CreateBlock(ZVyxSdkManager* manager, ZProperty* const* properties, int n)
{
    // The size is tested by division, because header + n * size could itself wrap round size_t and
    // ask for too little memory.
    if (!properties || n <= 0 || static_cast<size_t>(n) > (SIZE_MAX - kPropertyBlockHeader) / sizeof(ZVyxProperty))
        return nullptr;
    void* memory = ZAllocate(kPropertyBlockHeader + static_cast<size_t>(n) * sizeof(ZVyxProperty));
    if (!memory) return nullptr;
    ZVyxPropertyBlock* block = ::new (memory) ZVyxPropertyBlock{static_cast<size_t>(n)};
    ZVyxProperty* first = reinterpret_cast<ZVyxProperty*>(static_cast<char*>(memory) + kPropertyBlockHeader);
    for (int i = 0; i < n; ++i)
    {
        ZVyxProperty* handle = ::new (first + i) ZVyxProperty(manager, properties[i]);
        // Only the block's start can be given back to ZDeallocate, so each handle keeps a pointer
        // to it.
        handle->mBlock = block;
    }
    return first;
}

// A destroying delete receives the handle still alive and must run the destructor itself. mBlock
// is read first because the members are gone afterwards. In a block of 3, mLive goes 3, 2, 1, 0 in
// whatever order the handles are deleted, and the third delete frees the memory.
void ZVyxProperty::operator delete(ZVyxProperty* handle, std::destroying_delete_t)
{
    ZVyxPropertyBlock* block = handle->mBlock;
    handle->~ZVyxProperty();
    if (!block)
        ZDeallocate(handle);
    else if (--block->mLive == 0)
        ZDeallocate(block);
}

void ZVyxProperty::SetOwner(ZVyxPropertyHandler* owner)
{
    mOwner.Set(owner);
}

ZVyxPropertyHandler* ZVyxProperty::GetOwner() const
{
    ZPlug* plug = mOwner.Get();
    // The link can hold any ZPlug, so the class id is checked before the cast; an owner of another
    // class gives null.
    return plug && plug->Is(ZClassIdOf_ZVyxPropertyHandler) ? static_cast<ZVyxPropertyHandler*>(plug)
                                                            : nullptr;
}

// The match is exact and case-sensitive: "Real" gives 2, while "real", null or an unknown name
// gives 0, the unidentified type.
int ZVyxProperty::TypeFromName(const char* text)
{
    if (!text) return eUserPropertyUnidentified;
    for (int i = 0; i < kUserTypeCount; ++i)
    {
        if (std::strcmp(kUserTypeNames[i], text) == 0) return i;
    }
    return eUserPropertyUnidentified;
}

const char* ZVyxProperty::GetUserPropertyTypeName(int type)
{
    return type >= 0 && type < kUserTypeCount ? kUserTypeNames[type] : nullptr;
}

ZString ZVyxProperty::GetName() const
{
    if (mProperty) return ZString(mProperty->GetName());
    return mRecord ? mRecord->mName : ZString();
}

ZString ZVyxProperty::GetLabel(bool useNameWhenEmpty) const
{
    ZString label;
    if (mProperty)
        label = mProperty->GetLabel() ? mProperty->GetLabel() : "";
    else if (mRecord)
        label = mRecord->mLabel;
    // A null label was turned into an empty one above, so both cases fall back to the name when
    // the caller asks for it.
    if (useNameWhenEmpty && label.IsEmpty()) return GetName();
    return label;
}

void ZVyxProperty::SetLabel(const ZString& label)
{
    // Unlike flags and limits, the label goes to one place only; once there is a property, the
    // record keeps its old label.
    if (mProperty)
        mProperty->SetLabel(label.Buffer());
    else if (mRecord)
        mRecord->mLabel = label;
}

// Several property types share one user type: float and double both become Real, RGB and RGBA both
// become Color. The result therefore does not tell how the value is stored.
int ZVyxProperty::GetUserPropertyType() const
{
    if (mProperty)
    {
        switch (mProperty->GetPropertyType())
        {
        case ePropertyTypeBool:
            return eUserPropertyBool;
        case ePropertyTypeFloat:
        case ePropertyTypeDouble:
            return eUserPropertyReal;
        case ePropertyTypeColorRGB:
        case ePropertyTypeColorRGBA:
            return eUserPropertyColor;
        case ePropertyTypeInt:
            return eUserPropertyInteger;
        case ePropertyTypeVector3D:
            return eUserPropertyVector;
        case ePropertyTypeEnum:
            return eUserPropertyEnum;
        default:
            return eUserPropertyUnidentified;
        }
    }
    return mRecord ? mRecord->mType : eUserPropertyUnidentified;
}

void ZVyxProperty::SetFlag(int flag, bool on)
{
    // The record keeps the handle's own flag bits; the property gets the translated ones.
    if (mRecord) mRecord->mFlags = on ? (mRecord->mFlags | flag) : (mRecord->mFlags & ~flag);
    if (mProperty) mProperty->GetInfo().ModifyFlag(DescriptionFlags(flag), on);
}

bool ZVyxProperty::GetFlag(int flag) const
{
    // With a property, flag must be exactly one kFlag constant: 3 reaches the default and gives
    // false. The record instead answers true if at least one of the asked bits is set.
    if (mProperty)
    {
        switch (flag)
        {
        case kFlagAnimatable:
            return mProperty->TestFlag(ZPropertyInfo::kAnimatable);
        case kFlagUser:
            return mProperty->TestFlag(ZPropertyInfo::kUser);
        case kFlagUndeclared:
            return mProperty->TestFlag(ZPropertyInfo::kUndeclared);
        default:
            return false;
        }
    }
    return mRecord ? (mRecord->mFlags & flag) != 0 : false;
}

void ZVyxProperty::SetLowerLimit(double minimum)
{
    if (mRecord) mRecord->mMinimum = minimum;
    if (mProperty) mProperty->SetLowerLimit(minimum);
}

void ZVyxProperty::SetUpperLimit(double maximum)
{
    if (mRecord) mRecord->mMaximum = maximum;
    if (mProperty) mProperty->SetUpperLimit(maximum);
}

void ZVyxProperty::SetLimits(double minimum, double maximum)
{
    if (mRecord)
    {
        mRecord->mMinimum = minimum;
        mRecord->mMaximum = maximum;
    }
    if (mProperty) mProperty->SetLimits(minimum, maximum);
}

double ZVyxProperty::GetLowerLimit() const
{
    if (mProperty) return mProperty->GetLowerLimit();
    return mRecord ? mRecord->mMinimum : -HUGE_VAL;
}

double ZVyxProperty::GetUpperLimit() const
{
    if (mProperty) return mProperty->GetUpperLimit();
    return mRecord ? mRecord->mMaximum : HUGE_VAL;
}

// ---------------------------------------------------------------------------------------------
// Values

void ZVyxProperty::Notify()
{
    // The owner is looked up anew at each change. Without one the value stays written and nobody
    // is told.
    if (ZVyxPropertyHandler* owner = GetOwner()) owner->OnPropertyChanged(this);
}

// A true answer also means that mProperty is not null; SetColor and GetColor rely on this and make
// no check of their own.
bool ZVyxProperty::IsColorProperty() const
{
    const int type = mProperty ? mProperty->GetPropertyType() : -1;
    return type == ePropertyTypeColorRGB || type == ePropertyTypeColorRGBA;
}

bool ZVyxProperty::IsEnumProperty() const
{
    return mProperty && mProperty->GetPropertyType() == ePropertyTypeEnum;
}

void ZVyxProperty::SetBool(bool value)
{
    // A handle that has only a record stores no value, so the call is dropped without a
    // notification. The scalar setters do not look at the property's type.
    if (!mProperty) return;
    mProperty->SetValueAsInt(value ? 1 : 0);
    Notify();
}

void ZVyxProperty::SetInteger(int value)
{
    if (!mProperty) return;
    mProperty->SetValueAsInt(value);
    Notify();
}

void ZVyxProperty::SetDouble(double value)
{
    if (!mProperty) return;
    mProperty->SetValueAsDouble(value);
    Notify();
}

void ZVyxProperty::SetColor(const ZVyxColor& color)
{
    if (!IsColorProperty()) return;
    // A ColorRGBA property takes alpha 1, not the colour's own.
    const double values[4] = {color.mRed, color.mGreen, color.mBlue, 1.0};
    mProperty->SetValueAsDoubles(values);
    Notify();
}

void ZVyxProperty::SetVector3(double x, double y, double z)
{
    if (IsColorProperty())
    {
        // On a colour property x, y and z are red, green and blue. SetColor notifies, so returning
        // here keeps it to one notification.
        SetColor(ZVyxColor(x, y, z, 1.0));
        return;
    }
    if (!mProperty || mProperty->GetPropertyType() != ePropertyTypeVector3D) return;
    const double values[3] = {x, y, z};
    mProperty->SetValueAsDoubles(values);
    Notify();
}

void ZVyxProperty::GetBool(bool& out) const
{
    // Without a property out keeps what the caller put in it, so a default set beforehand
    // survives; the other getters do the same.
    if (mProperty) out = mProperty->GetValueAsInt() != 0;
}

void ZVyxProperty::GetInteger(int& out) const
{
    if (mProperty) out = mProperty->GetValueAsInt();
}

void ZVyxProperty::GetDouble(double& out) const
{
    if (mProperty) out = mProperty->GetValueAsDouble();
}

// The alpha of out is left as it was, even for a ColorRGBA property.
void ZVyxProperty::GetColor(ZVyxColor& out) const
{
    if (!IsColorProperty()) return;
    double values[4] = {0, 0, 0, 0};
    mProperty->GetValueAsDoubles(values);
    out.mRed = values[0];
    out.mGreen = values[1];
    out.mBlue = values[2];
}

void ZVyxProperty::GetVector3(double& x, double& y, double& z) const
{
    if (!mProperty) return;
    const int type = mProperty->GetPropertyType();
    if (!IsColorProperty() && type != ePropertyTypeVector3D) return;
    // Four entries leave room for the alpha of a colour, which is then dropped.
    double values[4] = {0, 0, 0, 0};
    mProperty->GetValueAsDoubles(values);
    x = values[0];
    y = values[1];
    z = values[2];
}

// ---------------------------------------------------------------------------------------------
// Enum values

int ZVyxProperty::AddEnumValue(const ZString& text)
{
    if (!IsEnumProperty() || text.IsEmpty()) return -1;
    ZStringList* list = mProperty->GetEnumList(true);
    return list ? list->Add(text.Buffer(), 0) : -1;
}

void ZVyxProperty::InsertEnumValue(int index, const ZString& text)
{
    if (!IsEnumProperty() || text.IsEmpty() || index < 0) return;
    ZStringList* list = mProperty->GetEnumList(true);
    // An index equal to the count is allowed and appends: with 3 entries, 3 is accepted and 4 is
    // ignored. SetEnumValue stops at 2, since it needs an existing entry.
    if (list && index <= list->GetCount()) list->InsertAt(index, text.Buffer(), 0);
}

void ZVyxProperty::SetEnumValue(int index, const ZString& text)
{
    if (!IsEnumProperty() || text.IsEmpty() || index < 0) return;
    ZStringList* list = mProperty->GetEnumList(true);
    if (list && index < list->GetCount()) list->SetStringAt(index, text.Buffer());
}

void ZVyxProperty::RemoveEnumValue(int index)
{
    if (!IsEnumProperty()) return;
    ZStringList* list = mProperty->GetEnumList(false);
    if (list && index >= 0 && index < list->GetCount()) list->RemoveAt(index);
}

// Tells two cases apart: -1 when this is not an enum property, 0 when it is one but has no list.
int ZVyxProperty::GetEnumCount() const
{
    if (!IsEnumProperty()) return -1;
    ZStringList* list = mProperty->GetEnumList(false);
    return list ? list->GetCount() : 0;
}

ZString ZVyxProperty::GetEnumValue(int index)
{
    if (!IsEnumProperty()) return ZString();
    ZStringList* list = mProperty->GetEnumList(true);
    if (!list || index < 0 || index >= list->GetCount()) return ZString();
    ZString* text = list->GetStringAt(index);
    return text ? *text : ZString();
}
} // namespace vyxplugins_200602
