/*
 * Keeps the size of a null attribute in a separate properties object, made in the constructor and
 * destroyed with the attribute, next to a flag that Reset clears and SetSize raises.
 */
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxSceneClasses.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

VYX_DEFINE_CLASS_IDENTITY(ZVyxNullProperties, ZObject, ZClassIdOf_ZVyxNullProperties, ZClassInfoOf_ZVyxNullProperties)

ZVyxNullProperties::ZVyxNullProperties()
{
    mSize.BindTo("Size", this, &ZVyxNullProperties::GetSize, &ZVyxNullProperties::SetSize);
    AddProperty(&mSize);
}

ZVyxNullProperties::~ZVyxNullProperties()
{
    TearDown();
}

ZVyxNull::ZVyxNull(ZVyxSdkManager* manager) : ZVyxNodeAttribute(manager), mProperties(new ZVyxNullProperties)
{
    Reset();
}

ZVyxNull::~ZVyxNull()
{
    if (mProperties) mProperties->Destroy();
}

void ZVyxNull::GetPropertyList(ZDynamicArrayTemplate<ZProperty*>& properties) const
{
    AppendPropertiesOf(mProperties, properties);
}

ZStringList ZVyxNull::GetTypeFlags() const
{
    ZStringList flags;
    flags.Add("Null");
    return flags;
}

void ZVyxNull::SetSize(double size)
{
    if (mProperties) mProperties->SetSize(size);
    mSizeSet = true;
}

void ZVyxNull::Reset()
{
    if (mProperties) mProperties->SetSize(GetSizeDefaultValue());
    mSizeSet = false;
}

void ZVyxNull::Copy(const ZVyxNull& other)
{
    if (&other == this) return;
    // Goes straight to the properties object, since this class's SetSize would raise the flag even
    // when the other null's size was never set.
    if (mProperties) mProperties->SetSize(other.GetSize());
    mSizeSet = other.mSizeSet;
}
} // namespace vyxplugins_200602
