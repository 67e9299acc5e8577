/*
 * Keeps a bone's type and was-set flags in the attribute, and its size, limb length and colour in
 * a separate property object that binds each value to a named property. The attribute's setters
 * check the type where that matters, write through to the property object and then raise a flag.
 * Reset restores defaults and lowers the flags, and Copy runs Reset and the setters before taking
 * over the source's flags. Both methods that change the type also refresh whether the colour gets
 * saved.
 */
#include "sdk/scene/ZVyxSkeleton.h"
#include "sdk/scene/ZVyxSceneClasses.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

VYX_DEFINE_CLASS_IDENTITY(ZVyxSkeletonProperties, ZObject, ZClassIdOf_ZVyxSkeletonProperties,
                          ZClassInfoOf_ZVyxSkeletonProperties)

ZVyxSkeletonProperties::ZVyxSkeletonProperties()
{
    mSize.BindTo("Size", this, &ZVyxSkeletonProperties::GetSize, &ZVyxSkeletonProperties::SetSize);
    AddProperty(&mSize);
    mLimbLength.BindTo("LimbLength", this, &ZVyxSkeletonProperties::GetLimbLength,
                       &ZVyxSkeletonProperties::SetLimbLength);
    AddProperty(&mLimbLength);
    mLimbLength.ModifyFlag(0x1, true);
    mColor.BindTo("Color", this, &ZVyxSkeletonProperties::GetColor, &ZVyxSkeletonProperties::SetColor);
    AddProperty(&mColor);
}

ZVyxSkeletonProperties::~ZVyxSkeletonProperties()
{
    // Runs in the destructor body because the property members still exist here; they are
    // destroyed right after it.
    TearDown();
}

ZVyxSkeleton::ZVyxSkeleton(ZVyxSdkManager* manager)
    : ZVyxNodeAttribute(manager), mProperties(new ZVyxSkeletonProperties)
{
    // The in-class defaults do not reach the colour property's not-saved flag, so Reset sets it
    // for the initial root type.
    Reset();
}

ZVyxSkeleton::~ZVyxSkeleton()
{
    if (mProperties) mProperties->Destroy();
}

void ZVyxSkeleton::GetPropertyList(ZDynamicArrayTemplate<ZProperty*>& properties) const
{
    AppendPropertiesOf(mProperties, properties);
}

ZString ZVyxSkeleton::GetTypeName() const
{
    // SetSkeletonType stores any int, so 3 can occur without an enumerator; it counts as a root
    // here and in GetTypeFlags. Other unknown values give an empty name and no flags.
    switch (mType)
    {
    case eROOT:
    case 3: return ZString("Root");
    case eLIMB: return ZString("Limb");
    case eLIMB_NODE: return ZString("LimbNode");
    default: return ZString("");
    }
}

ZStringList ZVyxSkeleton::GetTypeFlags() const
{
    ZStringList flags;
    if (mType == eROOT || mType == 3)
    {
        flags.Add("Null");
        flags.Add("Skeleton");
        flags.Add("Root");
    }
    else if (IsLimbType())
        flags.Add("Skeleton");
    return flags;
}

void ZVyxSkeleton::UpdateColorSaving()
{
    // The colour of a root is not written to files.
    if (mProperties) mProperties->GetColorProperty()->ModifyFlag(ZProperty::kStateNotSaved, !IsLimbType());
}

void ZVyxSkeleton::Reset()
{
    // The type comes first because UpdateColorSaving reads it below.
    mType = eROOT;
    if (mProperties)
    {
        // Written to the property object directly: this class's own SetLimbLength and
        // SetLimbNodeColor would refuse, as the type is now root.
        mProperties->SetColor(ZgeRGBVector(0.8, 0.8, 0.8));
        mProperties->SetSize(GetSizeDefaultValue());
        mProperties->SetLimbLength(GetLimbLengthDefaultValue());
    }
    UpdateColorSaving();
    mLimbLengthSet = mSizeSet = mColorSet = mTypeSet = false;
}

void ZVyxSkeleton::SetSkeletonType(int type)
{
    mType = type;
    mTypeSet = true;
    UpdateColorSaving();
}

bool ZVyxSkeleton::SetSize(double size)
{
    if (mProperties) mProperties->SetSize(size);
    mSizeSet = true;
    return true;
}

double ZVyxSkeleton::GetSize() const
{
    return mProperties ? mProperties->GetSize() : GetSizeDefaultValue();
}

bool ZVyxSkeleton::SetLimbLength(double length)
{
    // A refused call changes neither the stored length nor its flag.
    if (mType != eLIMB) return false;
    if (mProperties) mProperties->SetLimbLength(length);
    mLimbLengthSet = true;
    return true;
}

double ZVyxSkeleton::GetLimbLength() const
{
    return mProperties ? mProperties->GetLimbLength() : GetLimbLengthDefaultValue();
}

bool ZVyxSkeleton::SetLimbNodeColor(const ZVyxColor& color)
{
    if (!IsLimbType()) return false;
    if (mProperties) mProperties->SetColor(ZgeRGBVector(color.mRed, color.mGreen, color.mBlue));
    mColorSet = true;
    return true;
}

ZVyxColor ZVyxSkeleton::GetLimbNodeColor() const
{
    if (!mProperties) return GetLimbNodeColorDefaultValue();
    const ZgeRGBVector c = mProperties->GetColor();
    return ZVyxColor(c.mData[0], c.mData[1], c.mData[2], 1.0);
}

void ZVyxSkeleton::Copy(const ZVyxSkeleton& other)
{
    // Without this test Reset would wipe the values before they are read.
    if (&other == this) return;
    Reset();
    // The type must precede the length and colour, whose setters check it.
    SetSkeletonType(other.mType);
    SetSize(other.GetSize());
    if (other.mType == eLIMB) SetLimbLength(other.GetLimbLength());
    if (other.IsLimbType()) SetLimbNodeColor(other.GetLimbNodeColor());
    // The setters above raised flags of their own, so the source's flags go in last. A source
    // whose size was never set would otherwise leave a copy that reports it as set.
    mLimbLengthSet = other.mLimbLengthSet;
    mSizeSet = other.mSizeSet;
    mColorSet = other.mColorSet;
    mTypeSet = other.mTypeSet;
}
} // namespace vyxplugins_200602
