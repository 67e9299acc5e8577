/*
 * Keeps a material's four colours and three factors in two places: stored values on its properties
 * object, and curves on the default take node, which the material's own getters and setters work
 * on. Until that take is first used, mPendingDefaults stands in for its curves, and a write goes
 * both there and to the matching property. FillDefaultTake later turns those floats into real
 * channels, after which reads and writes go to the curves. Property objects are made late too, so
 * either half can be absent, and the code checks for that before using it.
 */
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
// The constructor hands this table to mError with a count of 1, so a message added here needs that
// count raised as well.
const char* const kMaterialErrors[] = {"Take node error"};
// Callers see shininess in [0, 1] while the curve holds it times this scale: 0.05 is stored as
// 6.4, the value a new material starts with.
const double kShininessScale = 128.0;

// The "X", "Y", "Z" curves of a colour channel of a take.
void ColorCurves(ZVyxTakeNode* take, int which, ZFCurve* curves[3])
{
    // The cases follow the order of EColor, so its values can be passed straight in; a number
    // outside 0 to 2 falls through to specular.
    switch (which)
    {
    case 0: curves[0] = take->GetEmissiveX(), curves[1] = take->GetEmissiveY(), curves[2] = take->GetEmissiveZ(); break;
    case 1: curves[0] = take->GetAmbientX(), curves[1] = take->GetAmbientY(), curves[2] = take->GetAmbientZ(); break;
    case 2: curves[0] = take->GetDiffuseX(), curves[1] = take->GetDiffuseY(), curves[2] = take->GetDiffuseZ(); break;
    default: curves[0] = take->GetSpecularX(), curves[1] = take->GetSpecularY(), curves[2] = take->GetSpecularZ(); break;
    }
}

// -0.5 gives 0 and 1.5 gives 1. A NaN fails both comparisons and comes back unchanged.
double Clamp01(double value)
{
    return value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
}
} // namespace

// ---------------------------------------------------------------- properties

VYX_DEFINE_CLASS_IDENTITY(ZVyxMaterialProperties, ZVyxPropertyHandler, ZClassIdOf_ZVyxMaterialProperties,
                          ZClassInfoOf_ZVyxMaterialProperties)

struct ZVyxMaterialProperties::BoundProperties : public ZHookAllocated
{
// The property lists in the header drive the members here, the binding and the accessors, so these
// stay in step. GetChannelProperty, WriteChannelComponent and AddChannels count four colours and
// three factors by hand and must be changed along with the lists.
#define VYX_MATERIAL_PROPERTY_OBJECT(T, Name) ZPropertyTemplate<T> mProperty##Name;
    VYX_MATERIAL_COLOR_PROPERTIES(VYX_MATERIAL_PROPERTY_OBJECT)
    VYX_MATERIAL_NUMBER_PROPERTIES(VYX_MATERIAL_PROPERTY_OBJECT)
#undef VYX_MATERIAL_PROPERTY_OBJECT
};

ZVyxMaterialProperties::ZVyxMaterialProperties(ZVyxMaterial* owner) : ZVyxOwnedProperties(owner)
{
    mValueEmissive = ZgeRGBVector(0.0, 0.0, 0.0);
    mValueAmbient = ZgeRGBVector(0.2, 0.2, 0.2);
    mValueDiffuse = ZgeRGBVector(0.8, 0.8, 0.8);
    mValueSpecular = ZgeRGBVector(0.2, 0.2, 0.2);
    mValueOpacity = 1.0;
    mValueReflectivity = 0.3;
    // Already in curve units, unlike what ZVyxMaterial::SetShininess takes.
    mValueShininess = 6.4;
    DeferProperties();
}

ZVyxMaterialProperties::~ZVyxMaterialProperties()
{
    // The property list was given the addresses of objects inside mBound, so the teardown runs
    // while they still exist.
    TearDown();
    delete mBound;
    mBound = nullptr;
}

void ZVyxMaterialProperties::MakeDeferredProperties()
{
    if (mBound) return;
    mBound = new BoundProperties;
    // With no object made, mBound stays null and the property getters return null, which is why
    // AddChannels tests what it gets.
    if (!mBound) return;
    BoundProperties& b = *mBound;
    // First in the list, ahead of any property added since.
    int at = 0;
// Binding to the getter and setter keeps the stored value as the one copy, so what was written
// before the objects existed needs no transfer. The counter gives positions 0 to 6 in list order,
// emissive first and shininess last.
#define VYX_MATERIAL_PROPERTY_BIND(T, Name)                                                                  \
    b.mProperty##Name.BindTo(#Name, this, &ZVyxMaterialProperties::Get##Name, &ZVyxMaterialProperties::Set##Name); \
    InsertDeclaredProperty(at++, &b.mProperty##Name);                                                         \
    b.mProperty##Name.GetInfo().ModifyFlag(ZPropertyInfo::kAnimatable, true);                                 \
    b.mProperty##Name.ModifyFlag(ZProperty::kStateAnimated, true);
    VYX_MATERIAL_COLOR_PROPERTIES(VYX_MATERIAL_PROPERTY_BIND)
    VYX_MATERIAL_NUMBER_PROPERTIES(VYX_MATERIAL_PROPERTY_BIND)
#undef VYX_MATERIAL_PROPERTY_BIND
}

#define VYX_MATERIAL_PROPERTY_ACCESS(T, Name)                                                                \
    ZProperty* ZVyxMaterialProperties::Get##Name##Property()                                                 \
    {                                                                                                         \
        MakeDeferredPropertiesNow();                                                                          \
        return mBound ? &mBound->mProperty##Name : nullptr;                                                   \
    }
VYX_MATERIAL_COLOR_PROPERTIES(VYX_MATERIAL_PROPERTY_ACCESS)
VYX_MATERIAL_NUMBER_PROPERTIES(VYX_MATERIAL_PROPERTY_ACCESS)
#undef VYX_MATERIAL_PROPERTY_ACCESS

ZProperty* ZVyxMaterialProperties::GetChannelProperty(int index)
{
    // Any index outside 0 to 5 gives shininess, so the caller has to keep the range; AddChannels
    // runs from 0 to 6.
    switch (index)
    {
    case 0: return GetEmissiveProperty();
    case 1: return GetAmbientProperty();
    case 2: return GetDiffuseProperty();
    case 3: return GetSpecularProperty();
    case 4: return GetOpacityProperty();
    case 5: return GetReflectivityProperty();
    default: return GetShininessProperty();
    }
}

void ZVyxMaterialProperties::WriteChannelComponent(int index, int component, double value)
{
    // Testing mBound first matters: GetChannelProperty would create the objects, and a plain write
    // to an unused material should not. The direct path below sets the value without calling the
    // virtual setters.
    if (mBound)
    {
        ZVyxTakeNodeContainer::WriteLinkedValue(GetChannelProperty(index), component, value);
        return;
    }
    ZgeRGBVector* const colors[4] = {&mValueEmissive, &mValueAmbient, &mValueDiffuse, &mValueSpecular};
    double* const factors[3] = {&mValueOpacity, &mValueReflectivity, &mValueShininess};
    // Index 2 with component 1 writes the green of diffuse. Index 6 writes factors[2], shininess;
    // for factors the component is ignored.
    if (index < 4)
        colors[index]->mData[component] = value;
    else
        *factors[index - 4] = value;
}

bool ZVyxMaterialProperties::HandleEvent(const ZPlugChain* chain, int code, ZPlug* plug, int index,
                                         ZPlug* other, int flags, void* data)
{
    // When the event brings a scene root, the owner joins it unless a material of that name is
    // found there already. The base handler gets the event in either case.
    ZVyxSceneRoot* root = mOwner ? GetSceneRootOfNewUser(code, this, plug, other) : nullptr;
    if (root && !root->FindMaterial(mOwner->GetName())) root->AddMaterial(mOwner);
    return ZVyxPropertyHandler::HandleEvent(chain, code, plug, index, other, flags, data);
}

// ---------------------------------------------------------------- material

ZVyxMaterial::ZVyxMaterial(ZVyxSdkManager* manager, const char* name)
    : ZVyxTakeNodeContainer(manager, name, &mError), mError(kMaterialErrors, 1)
{
    // Must come first: the pending defaults are read from this object, and AddChannels does
    // nothing without it.
    mProperties = new ZVyxMaterialProperties(this);
    // A material nobody animates pays for no channels: its default take makes them when first
    // used, from the defaults its curves would hold by then, kept here meanwhile.
    ZVyxMaterialProperties* p = mProperties;
    const ZgeRGBVector colors[4] = {p->GetEmissive(), p->GetAmbient(), p->GetDiffuse(), p->GetSpecular()};
    // Entries run colour by colour, so diffuse green is 2 * 3 + 1 = 7 and the three factors follow
    // at 12 to 14. The setters and getters below rely on the same layout.
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c) mPendingDefaults[i * 3 + c] = static_cast<float>(colors[i].mData[c]);
    mPendingDefaults[12] = static_cast<float>(p->GetOpacity());
    mPendingDefaults[13] = static_cast<float>(p->GetReflectivity());
    mPendingDefaults[14] = static_cast<float>(p->GetShininess());
    CreateDefaultTakeNodeOnFirstUse(&ZVyxMaterial::FillDefaultTake, this);
    InitDefaults();
}

ZVyxMaterial::~ZVyxMaterial()
{
    // The fill callback registered in the constructor holds this material's address, so it is
    // cancelled before anything it would touch goes away.
    CancelPendingTakeNodeFills();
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
    // The class identity belongs to the properties object that GetPropertyHandler returns, so its
    // id stands for the material.
    return ZClassIdOf_ZVyxMaterialProperties;
}

void ZVyxMaterial::InitTakeNodeChannels(ZVyxTakeNode* takeNode)
{
    AddChannels(takeNode, nullptr);
}

void ZVyxMaterial::FillDefaultTake(void* owner, ZVyxTakeNode* take)
{
    // The array holds the constructor's values plus whatever was set while the take was waiting,
    // so early writes end up in the curves.
    ZVyxMaterial* material = static_cast<ZVyxMaterial*>(owner);
    material->AddChannels(take, material->mPendingDefaults);
}

// defaults: the curves' defaults in channel order, for the default take built with the material
// (linked as it was then); null for the properties' values.
void ZVyxMaterial::AddChannels(ZVyxTakeNode* takeNode, const float* defaults)
{
    ZFCurveNode* root = takeNode ? takeNode->GetCurveNode() : nullptr;
    if (!root || !mProperties) return;
    // Only the default take gets a linker, known by the defaults passed in or by its name in any
    // case. Channels of other takes get null and so are not tied to the property values.
    ZVyxTakeNodeContainer* linker = defaults || strcasecmp(takeNode->GetName(), "Default") == 0 ? this : nullptr;
    for (int i = 0, curve = 0; i < 7; ++i)
    {
        ZProperty* property = mProperties->GetChannelProperty(i);
        if (!property) return;
        double values[ZProperty::kValueBufferSize / sizeof(double)] = {};
        property->GetValueAsDoubles(values);
        // Replaces the values just read when defaults are given. The curve counter runs on across
        // channels: the four colours use up 0 to 11, so opacity starts at 12.
        for (int c = 0; defaults && c < (i < 4 ? 3 : 1); ++c) values[c] = defaults[curve++];
        property->GetInfo().ModifyFlag(ZPropertyInfo::kAnimatable, true);
        property->ModifyFlag(ZProperty::kStateAnimated, true);
        const ZVyxChannelSpec spec{property->GetName(), i < 4 ? "Color" : "Number", 1, values, i < 4, property};
        AddTakeChannel(root, spec, linker);
    }
}

bool ZVyxMaterial::DefaultsPending() const
{
    // A missing take counts as not pending, which sends callers to their curve path, where they
    // test for the take again.
    const ZVyxTakeNode* take = GetDefaultTakeNode();
    return take && take->IsFillPending();
}

void ZVyxMaterial::SetPendingDefault(int curve, int index, int component, double value)
{
    mPendingDefaults[curve] = static_cast<float>(value);
    // Passes on the value after its rounding to float, not the double it came from, so the
    // property and the later curve hold the same number.
    mProperties->WriteChannelComponent(index, component, mPendingDefaults[curve]);
}

void ZVyxMaterial::SetColorValues(EColor which, const double* rgb)
{
    if (DefaultsPending())
    {
        // Diffuse is 2, so it fills entries 6 to 8 and components 0 to 2 of channel 2; a colour's
        // enum value is also its channel index.
        for (int i = 0; i < 3; ++i) SetPendingDefault(which * 3 + i, which, i, rgb[i]);
        return;
    }
    ZVyxTakeNode* take = GetDefaultTakeNode();
    if (!take) return;
    ZFCurve* curves[3];
    ColorCurves(take, which, curves);
    SetVectorDefaults(curves[0], curves[1], curves[2], rgb);
}

void ZVyxMaterial::GetColorValues(EColor which, double* rgb) const
{
    ZVyxTakeNode* take = GetDefaultTakeNode();
    // Zeroed up front so that a material without a default take reads as black, not as leftover
    // memory.
    rgb[0] = rgb[1] = rgb[2] = 0.0;
    if (!take) return;
    if (take->IsFillPending())
    {
        for (int i = 0; i < 3; ++i) rgb[i] = mPendingDefaults[which * 3 + i];
        return;
    }
    ZFCurve* curves[3];
    ColorCurves(take, which, curves);
    GetVectorDefaults(curves[0], curves[1], curves[2], rgb);
}

void ZVyxMaterial::SetColor(EColor which, const ZVyxColor& c)
{
    // There is no curve for alpha: it is dropped here, and GetColor reports 1.
    const double rgb[3] = {c.mRed, c.mGreen, c.mBlue};
    SetColorValues(which, rgb);
}

ZVyxColor ZVyxMaterial::GetColor(EColor which) const
{
    double rgb[3];
    GetColorValues(which, rgb);
    return ZVyxColor(rgb[0], rgb[1], rgb[2], 1.0);
}

// The name is pasted onto "e", so each use needs an EColor enumerator spelled the same way.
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

void ZVyxMaterial::SetFactor(EFactor which, double curveValue)
{
    if (DefaultsPending())
    {
        // Shininess is 2, so it goes to entry 14 and channel 6. Without a default take neither
        // branch stores anything.
        SetPendingDefault(12 + which, 4 + which, 0, curveValue);
    }
    else if (ZFCurve* curve = FactorCurve(which))
        curve->SetValue(static_cast<float>(curveValue));
}

double ZVyxMaterial::GetFactor(EFactor which) const
{
    if (DefaultsPending()) return mPendingDefaults[12 + which];
    const ZFCurve* curve = FactorCurve(which);
    return curve ? curve->GetValue() : 0.0;
}

void ZVyxMaterial::SetOpacity(double value)
{
    SetFactor(eOpacity, Clamp01(value));
}

double ZVyxMaterial::GetOpacity() const
{
    // Clamping happens on writing only, so a curve changed directly can give a result outside [0,
    // 1] here.
    return GetFactor(eOpacity);
}

void ZVyxMaterial::SetReflectivity(double value)
{
    SetFactor(eReflectivity, Clamp01(value));
}

double ZVyxMaterial::GetReflectivity() const
{
    return GetFactor(eReflectivity);
}

void ZVyxMaterial::SetShininess(double value)
{
    // The clamp comes before the scaling: 0.5 is stored as 64, and 2.0 as 128.
    SetFactor(eShininess, Clamp01(value) * kShininessScale);
}

double ZVyxMaterial::GetShininess() const
{
    // Clamped on reading too, so a curve value of 200 gives 1.
    return Clamp01(GetFactor(eShininess) / kShininessScale);
}

bool ZVyxMaterial::IsDuplicateOf(const ZVyxMaterial& other) const
{
    // Names must match in case, while the shading model below may differ in it. Colours and
    // factors are compared exactly, without a tolerance.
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
    // Colours and factors live on the take nodes, so they are reset there; InitDefaults covers
    // what is kept outside them.
    ResetTakeNodes();
    InitDefaults();
}

ZVyxMaterial& ZVyxMaterial::operator=(const ZVyxMaterial& other)
{
    if (&other == this) return *this;
    // Brings the colours and factors along, since they are held by the take nodes.
    CopyTakeNodes(other);
    mShadingModel = other.mShadingModel;
    return *this;
}
} // namespace vyxplugins_200602
