#include "sdk/scene/ZVyxMaterial.h"

#include "sdk/scene/ZVyxChannelBuilder.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSceneClasses.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <strings.h>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
const char* const kMaterialErrors[] = {"Take node error"};
const double kShininessScale = 128.0;

// The "X", "Y", "Z" curves of a colour channel of a take.
void ColorCurves(ZVyxTakeNode* take, int which, ZFCurve* curves[3])
{
    switch (which)
    {
    case 0: curves[0] = take->GetEmissiveX(), curves[1] = take->GetEmissiveY(), curves[2] = take->GetEmissiveZ(); break;
    case 1: curves[0] = take->GetAmbientX(), curves[1] = take->GetAmbientY(), curves[2] = take->GetAmbientZ(); break;
    case 2: curves[0] = take->GetDiffuseX(), curves[1] = take->GetDiffuseY(), curves[2] = take->GetDiffuseZ(); break;
    default: curves[0] = take->GetSpecularX(), curves[1] = take->GetSpecularY(), curves[2] = take->GetSpecularZ(); break;
    }
}

double Clamp01(double value)
{
    return value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
}
} // namespace

// ---------------------------------------------------------------- properties

VYX_DEFINE_CLASS_IDENTITY(ZVyxMaterialProperties, ZVyxPropertyHandler, ZClassIdOf_ZVyxMaterialProperties,
                          ZClassInfoOf_ZVyxMaterialProperties)

ZVyxMaterialProperties::ZVyxMaterialProperties(ZVyxMaterial* owner) : ZVyxOwnedProperties(owner)
{
#define VYX_MATERIAL_PROPERTY_BIND(T, Name)                                                                  \
    mProperty##Name.BindTo(#Name, this, &ZVyxMaterialProperties::Get##Name, &ZVyxMaterialProperties::Set##Name); \
    AddProperty(&mProperty##Name);
    VYX_MATERIAL_COLOR_PROPERTIES(VYX_MATERIAL_PROPERTY_BIND)
    VYX_MATERIAL_NUMBER_PROPERTIES(VYX_MATERIAL_PROPERTY_BIND)
#undef VYX_MATERIAL_PROPERTY_BIND
    mPropertyEmissive.Set(ZgeRGBVector(0.0, 0.0, 0.0));
    mPropertyAmbient.Set(ZgeRGBVector(0.2, 0.2, 0.2));
    mPropertyDiffuse.Set(ZgeRGBVector(0.8, 0.8, 0.8));
    mPropertySpecular.Set(ZgeRGBVector(0.2, 0.2, 0.2));
    mPropertyOpacity.Set(1.0);
    mPropertyReflectivity.Set(0.3);
    mPropertyShininess.Set(6.4);
}

ZVyxMaterialProperties::~ZVyxMaterialProperties()
{
    TearDown();
}

bool ZVyxMaterialProperties::HandleEvent(const ZPlugChain* chain, int code, ZPlug* plug, int index,
                                         ZPlug* other, int flags, void* data)
{
    ZVyxSceneRoot* root = mOwner ? GetSceneRootOfNewUser(code, this, plug, other) : nullptr;
    if (root && !root->FindMaterial(mOwner->GetName())) root->AddMaterial(mOwner);
    return ZVyxPropertyHandler::HandleEvent(chain, code, plug, index, other, flags, data);
}

// ---------------------------------------------------------------- material

ZVyxMaterial::ZVyxMaterial(ZVyxSdkManager* manager, const char* name)
    : ZVyxTakeNodeContainer(manager, name, &mError), mError(kMaterialErrors, 1)
{
    mProperties = new ZVyxMaterialProperties(this);
    CreateDefaultTakeNode();
    InitDefaults();
}

ZVyxMaterial::~ZVyxMaterial()
{
    DestroyOwnProperties(mProperties);
}

void ZVyxMaterial::PrepareForDestroy()
{
    if (mProperties) mProperties->Unlink();
}

ZVyxProperty* ZVyxMaterial::CreatePropertyHandle(ZProperty* property)
{
    return GetSdkManager() ? GetSdkManager()->CreateProperty(property) : nullptr;
}

int ZVyxMaterial::GetClassId()
{
    return ZClassIdOf_ZVyxMaterialProperties;
}

void ZVyxMaterial::InitTakeNodeChannels(ZVyxTakeNode* takeNode)
{
    ZFCurveNode* root = takeNode ? takeNode->GetCurveNode() : nullptr;
    if (!root || !mProperties) return;
    ZVyxTakeNodeContainer* linker = strcasecmp(takeNode->GetName(), "Default") == 0 ? this : nullptr;
    ZProperty* const colors[4] = {mProperties->GetEmissiveProperty(), mProperties->GetAmbientProperty(),
                                  mProperties->GetDiffuseProperty(), mProperties->GetSpecularProperty()};
    ZProperty* const factors[3] = {mProperties->GetOpacityProperty(), mProperties->GetReflectivityProperty(),
                                   mProperties->GetShininessProperty()};
    for (int i = 0; i < 7; ++i)
    {
        ZProperty* property = i < 4 ? colors[i] : factors[i - 4];
        double values[ZProperty::kValueBufferSize / sizeof(double)] = {};
        property->GetValueAsDoubles(values);
        property->GetInfo().ModifyFlag(ZPropertyInfo::kAnimatable, true);
        property->ModifyFlag(ZProperty::kStateAnimated, true);
        const ZVyxChannelSpec spec{property->GetName(), i < 4 ? "Color" : "Number", 1, values, i < 4, property};
        AddTakeChannel(root, spec, linker);
    }
}

void ZVyxMaterial::SetColorValues(EColor which, const double* rgb)
{
    ZVyxTakeNode* take = GetDefaultTakeNode();
    if (!take) return;
    ZFCurve* curves[3];
    ColorCurves(take, which, curves);
    SetVectorDefaults(curves[0], curves[1], curves[2], rgb);
}

void ZVyxMaterial::GetColorValues(EColor which, double* rgb) const
{
    ZVyxTakeNode* take = GetDefaultTakeNode();
    rgb[0] = rgb[1] = rgb[2] = 0.0;
    if (!take) return;
    ZFCurve* curves[3];
    ColorCurves(take, which, curves);
    GetVectorDefaults(curves[0], curves[1], curves[2], rgb);
}

void ZVyxMaterial::SetColor(EColor which, const ZVyxColor& c)
{
    const double rgb[3] = {c.mRed, c.mGreen, c.mBlue};
    SetColorValues(which, rgb);
}

ZVyxColor ZVyxMaterial::GetColor(EColor which) const
{
    double rgb[3];
    GetColorValues(which, rgb);
    return ZVyxColor(rgb[0], rgb[1], rgb[2], 1.0);
}

#define VYX_MATERIAL_COLOR_FAMILY(Name)                                                                      \
    void ZVyxMaterial::Set##Name(const ZgeRGBVector& c) { SetColorValues(e##Name, c.GetConstData()); }     \
    void ZVyxMaterial::Get##Name(ZgeRGBVector& c) const                                                       \
    {                                                                                                         \
        double rgb[3];                                                                                        \
        GetColorValues(e##Name, rgb);                                                                         \
        c = ZgeRGBVector(rgb[0], rgb[1], rgb[2]);                                                             \
    }
VYX_MATERIAL_COLOR_FAMILY(Emissive)
VYX_MATERIAL_COLOR_FAMILY(Ambient)
VYX_MATERIAL_COLOR_FAMILY(Diffuse)
VYX_MATERIAL_COLOR_FAMILY(Specular)
#undef VYX_MATERIAL_COLOR_FAMILY

ZFCurve* ZVyxMaterial::FactorCurve(EFactor which) const
{
    ZVyxTakeNode* take = GetDefaultTakeNode();
    if (!take) return nullptr;
    switch (which)
    {
    case eOpacity: return take->GetOpacity();
    case eReflectivity: return take->GetReflectivity();
    default: return take->GetShininess();
    }
}

void ZVyxMaterial::SetOpacity(double value)
{
    if (ZFCurve* curve = FactorCurve(eOpacity)) curve->SetValue(static_cast<float>(Clamp01(value)));
}

double ZVyxMaterial::GetOpacity() const
{
    const ZFCurve* curve = FactorCurve(eOpacity);
    return curve ? curve->GetValue() : 0.0;
}

void ZVyxMaterial::SetReflectivity(double value)
{
    if (ZFCurve* curve = FactorCurve(eReflectivity)) curve->SetValue(static_cast<float>(Clamp01(value)));
}

double ZVyxMaterial::GetReflectivity() const
{
    const ZFCurve* curve = FactorCurve(eReflectivity);
    return curve ? curve->GetValue() : 0.0;
}

void ZVyxMaterial::SetShininess(double value)
{
    if (ZFCurve* curve = FactorCurve(eShininess))
        curve->SetValue(static_cast<float>(Clamp01(value) * kShininessScale));
}

double ZVyxMaterial::GetShininess() const
{
    const ZFCurve* curve = FactorCurve(eShininess);
    return curve ? Clamp01(curve->GetValue() / kShininessScale) : 0.0;
}

bool ZVyxMaterial::IsDuplicateOf(const ZVyxMaterial& other) const
{
    if (strcmp(GetName(), other.GetName()) != 0) return false;
    for (int which = eEmissive; which <= eSpecular; ++which)
    {
        double a[3], b[3];
        GetColorValues(static_cast<EColor>(which), a);
        other.GetColorValues(static_cast<EColor>(which), b);
        if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) return false;
    }
    return GetOpacity() == other.GetOpacity() && GetShininess() == other.GetShininess() &&
           GetReflectivity() == other.GetReflectivity() &&
           strcasecmp(mShadingModel.Buffer(), other.mShadingModel.Buffer()) == 0;
}

void ZVyxMaterial::InitDefaults()
{
    mShadingModel = "phong";
    mMultiLayer = false;
}

void ZVyxMaterial::Reset()
{
    ResetTakeNodes();
    InitDefaults();
}

ZVyxMaterial& ZVyxMaterial::operator=(const ZVyxMaterial& other)
{
    if (&other == this) return *this;
    CopyTakeNodes(other);
    mShadingModel = other.mShadingModel;
    return *this;
}
} // namespace vyxplugins_200602
