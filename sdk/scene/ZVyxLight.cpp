/*
 * Implements the light attribute, its property object and the take channels for its animatable
 * values. The switches live as plain values in ZVyxLightProperties, and the property objects bound
 * to them are made later, on demand. Colour, intensity, cone angle and fog are properties from the
 * start, because TakeNodeAdded links each take's channels to them. Colour reads prefer the default
 * take's curves, while colour writes go to both the curves and the property, so the two stores
 * have to be kept in step.
 */
#include "sdk/scene/ZVyxLight.h"

#include "sdk/object/ZPropertyType.h"
#include "sdk/object/ZVyxPropertyHandler.h"
#include "sdk/scene/ZVyxAttributeChannels.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSceneClasses.h"
#include "sdk/scene/ZVyxSdkManager.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Indexed by the light type value, so the order has to follow ELightType: 0 is the point light, 2
// the spot light.
const char* const kLightTypeNames[] = {"Point Light", "Infinite Light", "Spot Light"};
// Shared by TakeNodeAdded and TakeNodeRemoved, so that both use the same channel name.
const char* const kColorChannel = "Color";

// Name, starting value and curve colour of a channel that has a single curve.
struct ScalarChannel
{
    const char* mName;
    double mDefault;
    float mColor[3];
};
// Row order is tied to scalarProperties in TakeNodeAdded, which pairs them by index: row 1 is
// "Cone angle" with 45.0, and entry 1 there is GetConeAngle().
const ScalarChannel kScalarChannels[] = {{"Intensity", 100.0, {0.97f, 0.91f, 0.11f}},
                                         {"Cone angle", 45.0, {0.82f, 0.10f, 0.71f}},
                                         {"Fog", 50.0, {0.82f, 0.38f, 0.10f}}};
} // namespace

// ---------------------------------------------------------------- properties

VYX_DEFINE_CLASS_IDENTITY(ZVyxLightProperties, ZObject, ZClassIdOf_ZVyxLightProperties,
                          ZClassInfoOf_ZVyxLightProperties)

struct ZVyxLightProperties::BoundProperties : public ZHookAllocated
{
// Expands to one member for each declared switch, for instance mPropertyLightType of type
// ZPropertyTemplate<int>.
#define VYX_LIGHT_PROPERTY_OBJECT(T, Name) ZPropertyTemplate<T> mProperty##Name;
    VYX_LIGHT_BOUND_PROPERTIES(VYX_LIGHT_PROPERTY_OBJECT)
#undef VYX_LIGHT_PROPERTY_OBJECT
};

// Creates the gobo list and the four animatable properties at once; the switches wait for
// MakeDeferredProperties.
ZVyxLightProperties::ZVyxLightProperties()
{
    mGobo = CreateObjectListProperty(this, "GoboProperty", false, ZClassIdOf_ZVyxLightProperties, 1,
                                     ZPlug::kAcceptsSources, 0);
    if (mGobo) mGobo->SetFilter(ZClassInfoTable::GetFilter(ZClassIdOf_ZVyxLightProperties), 0);
    mColor = CreateAnimatedProperty(this, "Color", "Color", true);
    mIntensity = CreateAnimatedProperty(this, "Intensity", "Intensity", true);
    mConeAngle = CreateAnimatedProperty(this, "Cone angle", "Cone angle", true);
    mFog = CreateAnimatedProperty(this, "Fog", "Fog", true);
    // Last: the properties above went through the array without making the bound ones.
    DeferProperties();
}

ZVyxLightProperties::~ZVyxLightProperties()
{
    // The property list was given addresses inside mBound, so it is torn down while those objects
    // still exist.
    TearDown();
    delete mBound;
    mBound = nullptr;
}

void ZVyxLightProperties::MakeDeferredProperties()
{
    // A second run would bind and insert the same switches again.
    if (mBound) return;
    mBound = new BoundProperties;
    // After a failed allocation mBound stays null, so a later call can try again.
    if (!mBound) return;
    BoundProperties& b = *mBound;
    // First in the list, ahead of the gobo and the animatable values.
    int at = 0;
// Binding to the Get and Set methods makes each property object work on the same mValue field as
// the light's direct accessors, so neither side needs syncing. The counter places the switches at
// 0 to 4 in macro order, from LightType to DrawFrontFacingVolumetricLight.
#define VYX_LIGHT_BIND(T, Name)                                                                              \
    b.mProperty##Name.BindTo(#Name, this, &ZVyxLightProperties::Get##Name, &ZVyxLightProperties::Set##Name);  \
    InsertDeclaredProperty(at++, &b.mProperty##Name);
    VYX_LIGHT_BOUND_PROPERTIES(VYX_LIGHT_BIND)
#undef VYX_LIGHT_BIND
    b.mPropertyLightType.SetPropertyType(ePropertyTypeEnum);
    b.mPropertyLightType.GetInfo().SetEnumNameCallback(
        static_cast<ZEnumNameCallback>(&ZVyxLightProperties::GetLightTypeName));
}

// The limit 3 is the length of kLightTypeNames and has to grow with it; -1 or 3 gives null.
const char* ZVyxLightProperties::GetLightTypeName(int value)
{
    return value >= 0 && value < 3 ? kLightTypeNames[value] : nullptr;
}

// ---------------------------------------------------------------- light

ZVyxLight::ZVyxLight(ZVyxSdkManager* manager) : ZVyxNodeAttribute(manager), mProperties(new ZVyxLightProperties)
{
    SetCastLightOnObject(true);
    SetLightType(ePOINT);
    SetDefaultColor(ZVyxColor(1.0, 1.0, 1.0, 1.0));
    // These three values and the white above equal what TakeNodeAdded writes into new curves;
    // change them together.
    SetDefaultIntensity(100.0);
    SetDefaultConeAngle(45.0);
    SetDefaultFog(50.0);
    SetDrawGroundProjection(true);
    SetDrawVolumetricLight(true);
    SetDrawFrontFacingVolumetricLight(false);
    SetGoboPath("");
}

ZVyxLight::~ZVyxLight()
{
    // The light owns its property object and ends it through Destroy, not delete.
    if (mProperties) mProperties->Destroy();
}

ZStringList ZVyxLight::GetTypeFlags() const
{
    ZStringList flags;
    flags.Add("Light");
    return flags;
}

void ZVyxLight::GetPropertyList(ZDynamicArrayTemplate<ZProperty*>& properties) const
{
    AppendPropertiesOf(mProperties, properties);
}

// Builds the light's channels under the take's curve root, linked to the matching properties, then
// gives the curves their starting values and colours. Without a take or a curve root only the base
// class step happens.
void ZVyxLight::TakeNodeAdded(ZVyxTakeNode* takeNode)
{
    ZVyxNodeAttribute::TakeNodeAdded(takeNode);
    ZFCurveNode* root = takeNode ? takeNode->GetCurveNode() : nullptr;
    if (!root) return;
    ZVyxTakeNodeContainer* linker = GetChannelLinker(this, takeNode);
    // Starts as nulls, so an axis whose curve is not made is skipped by the loop that sets values.
    ZFCurve* axes[3] = {};
    AddVectorChannel(root, kColorChannel, linker, mProperties->GetColor(), axes);
    ZProperty* scalarProperties[3] = {mProperties->GetIntensity(), mProperties->GetConeAngle(), mProperties->GetFog()};
    ZFCurve* scalars[3] = {};
    for (int i = 0; i < 3; ++i)
        scalars[i] = AddChannelCurve(root, kScalarChannels[i].mName, linker, scalarProperties[i], 0);
    for (ZFCurve* axis : axes)
        if (axis) axis->SetValue(1.0f);
    // Writes the table's values whatever the properties hold at that moment: the new intensity
    // curve starts at 100 even if the property was set to 200 before.
    for (int i = 0; i < 3; ++i)
        if (scalars[i]) scalars[i]->SetValue(static_cast<float>(kScalarChannels[i].mDefault));
    SetAxisColors(axes);
    for (int i = 0; i < 3; ++i)
        if (scalars[i]) scalars[i]->SetColor(kScalarChannels[i].mColor);
}

void ZVyxLight::TakeNodeRemoved(ZVyxTakeNode* takeNode)
{
    // Has to list every channel name that TakeNodeAdded creates, and the count passed below must
    // match the list.
    static const char* const kChannels[] = {kColorChannel, "Intensity", "Cone angle", "Fog"};
    RemoveTakeChannels(takeNode, kChannels, 4);
    // The base class comes last here and first in TakeNodeAdded, so the channels are removed
    // before its own step.
    ZVyxNodeAttribute::TakeNodeRemoved(takeNode);
}

// Does not call the base class assignment, so what ZVyxNodeAttribute holds for this light is left
// as it was.
ZVyxLight& ZVyxLight::operator=(const ZVyxLight& other)
{
    if (&other == this) return *this;
    SetLightType(other.GetLightType());
    SetCastLightOnObject(other.GetCastLightOnObject());
    mGoboPath = other.mGoboPath;
    SetDrawGroundProjection(other.GetDrawGroundProjection());
    SetDrawVolumetricLight(other.GetDrawVolumetricLight());
    SetDrawFrontFacingVolumetricLight(other.GetDrawFrontFacingVolumetricLight());
    return *this;
}

bool ZVyxLight::SetGoboPath(const char* path)
{
    // Replaces null before assigning, so the string is not given a null pointer. The result is
    // true for any input.
    mGoboPath = path ? path : "";
    return true;
}

ZVyxColor& ZVyxLight::GetDefaultColor(ZVyxColor& color) const
{
    // Sized for the largest value a property can hold, not just three numbers, because
    // GetValueAsDoubles gets no length. The zeros give black if there is neither a take nor a
    // colour property.
    double rgb[ZProperty::kValueBufferSize / sizeof(double)] = {};
    if (ZVyxTakeNode* take = GetDefaultTakeOf(this))
    {
        ZFCurve* curves[3] = {take->GetColorX(), take->GetColorY(), take->GetColorZ()};
        // Once a default take exists the property is no longer consulted: a missing green curve
        // yields 0.0, not the property's green.
        for (int i = 0; i < 3; ++i) rgb[i] = curves[i] ? curves[i]->GetValue() : 0.0;
    }
    else if (mProperties->GetColor())
        mProperties->GetColor()->GetValueAsDoubles(rgb);
    color.mRed = rgb[0];
    color.mGreen = rgb[1];
    color.mBlue = rgb[2];
    return color;
}

double ZVyxLight::GetDefaultIntensity() const
{
    // The accessor is passed as a member pointer, which lets one helper serve intensity, cone
    // angle and fog.
    return GetAttributeDefault(this, mProperties->GetIntensity(), &ZVyxTakeNode::GetIntensity);
}

double ZVyxLight::GetDefaultConeAngle() const
{
    return GetAttributeDefault(this, mProperties->GetConeAngle(), &ZVyxTakeNode::GetConeAngle);
}

double ZVyxLight::GetDefaultFog() const
{
    return GetAttributeDefault(this, mProperties->GetFog(), &ZVyxTakeNode::GetFog);
}

void ZVyxLight::SetDefaultColor(const ZVyxColor& color)
{
    if (ZVyxTakeNode* take = GetDefaultTakeOf(this))
    {
        ZVyxTakeNodeContainer::SetDefaultWithoutEcho(take->GetColorX(), color.mRed);
        ZVyxTakeNodeContainer::SetDefaultWithoutEcho(take->GetColorY(), color.mGreen);
        ZVyxTakeNodeContainer::SetDefaultWithoutEcho(take->GetColorZ(), color.mBlue);
    }
    // Runs with or without a take, so GetDefaultColor finds the same colour in the property when
    // there is no default take.
    SetColorProperty(mProperties->GetColor(), color.mRed, color.mGreen, color.mBlue);
}

void ZVyxLight::SetDefaultIntensity(double value)
{
    SetAttributeDefault(this, mProperties->GetIntensity(), &ZVyxTakeNode::GetIntensity, value);
}

void ZVyxLight::SetDefaultConeAngle(double value)
{
    SetAttributeDefault(this, mProperties->GetConeAngle(), &ZVyxTakeNode::GetConeAngle, value);
}

void ZVyxLight::SetDefaultFog(double value)
{
    SetAttributeDefault(this, mProperties->GetFog(), &ZVyxTakeNode::GetFog, value);
}
} // namespace vyxplugins_200602

namespace vyxplugins_200602
{
ZVyxLight* ZVyxNode::GetLight() const
{
    ZVyxNodeAttribute* attribute = GetNodeAttribute();
    // The type test must precede the cast, which does no checking itself. A node with no
    // attribute, or with another kind, gives null.
    return attribute && attribute->GetAttributeType() == ZVyxNodeAttribute::eLIGHT ? static_cast<ZVyxLight*>(attribute)
                                                                                   : nullptr;
}
} // namespace vyxplugins_200602

namespace vyxplugins_200602
{
ZVyxNodeAttribute* ZVyxNode::CreateLightOf(ZVyxSdkManager* manager)
{
    // The manager makes the light; without one the result is null.
    return manager ? manager->CreateLight() : nullptr;
}
} // namespace vyxplugins_200602
