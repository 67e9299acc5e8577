/*
 * Implements a texture as a pair of objects: a properties object for mapping, blending and use,
 * and the texture itself for file names, cropping and takes. Texture setters convert their
 * numbering where it differs and write into the properties object. Translation, rotation, scaling
 * and alpha are kept twice, as defaults of the default take and as values in the properties
 * object, and their setters update both. Curves and property objects are made late; until then
 * plain arrays hold the values, which are handed over on creation. The constructor therefore
 * arranges both deferrals before it sets the defaults.
 */
#include "sdk/scene/ZVyxTexture.h"
#include "sdk/scene/ZVyxEnumNames.h"

#include "sdk/object/ZPropertyType.h"
#include "sdk/scene/ZVyxChannelBuilder.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSceneClasses.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxVideo.h"

#include <cctype>
#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
const char* const kTextureErrors[] = {"Take node error"};
const char* const kTextureUseNames[] = {"Color",     "Spherical Reflection Map", "Sphere Map",
                                        "Shadow Map", "Light Map",                "Bump Map (NormalMap)"};
const char* const kBlendModeNames[] = {"Translucent", "Additive", "Modulate", "Modulate2"};
// Indexed by EUnifiedMappingType. Planes are named by their normal: entry 1 (XY) is "Z", entry 2
// (YZ) is "X", entry 3 (XZ) is "Y".
const char* const kMappingTypeNames[] = {"UV",          "Z",          "X",   "Y",    "Spherical", "Cylindrical",
                                         "Environment", "Projection", "Box", "Face", "None"};
const char* const kWrapModeNames[] = {"Repeat", "Clamp"};

// The name without a trailing run of digits and white space.
ZString WithoutTrailingNumber(const char* name)
{
    size_t length = strlen(name);
    // Digits and spaces may alternate: "wood 1 2" shrinks to "wood", and "123" to an empty name.
    // The casts matter because isdigit and isspace are undefined for negative char values.
    while (length > 0 && (isdigit(static_cast<unsigned char>(name[length - 1])) ||
                          isspace(static_cast<unsigned char>(name[length - 1]))))
        --length;
    return ZString(name, static_cast<int>(length));
}
} // namespace

// ---------------------------------------------------------------- properties

VYX_DEFINE_CLASS_IDENTITY(ZVyxTextureProperties, ZVyxPropertyHandler, ZClassIdOf_ZVyxTextureProperties,
                          ZClassInfoOf_ZVyxTextureProperties)

struct ZVyxTextureProperties::BoundProperties : public ZHookAllocated
{
#define VYX_TEXTURE_PROPERTY_OBJECT(T, Name) ZPropertyTemplate<T> mProperty##Name;
    VYX_TEXTURE_BOUND_PROPERTIES(VYX_TEXTURE_PROPERTY_OBJECT)
#undef VYX_TEXTURE_PROPERTY_OBJECT
};

ZVyxTextureProperties::ZVyxTextureProperties(ZVyxTexture* owner) : ZVyxOwnedProperties(owner)
{
    mValueTextureRotationPivot = ZgeTVector(0.0, 0.0, 0.0, 1.0);
    mValueTextureScalingPivot = ZgeTVector(0.0, 0.0, 0.0, 1.0);
    DeferProperties();
}

ZVyxTextureProperties::~ZVyxTextureProperties()
{
    // The property objects inside mBound were inserted into this handler's list, so the tear-down
    // runs while they still exist and their storage is freed afterwards.
    TearDown();
    delete mBound;
    mBound = nullptr;
}

// Makes the whole set in one go; mBound marks it as done, so a repeated call changes nothing. The
// animatable properties are created first because the positions of the bound ones are counted on
// from them.
void ZVyxTextureProperties::MakeDeferredProperties()
{
    if (mBound) return;
    mBound = new BoundProperties;
    if (!mBound) return;
    BoundProperties& b = *mBound;
    // In the list's order: the animatable values, the bound ones, the video.
    mTranslation = CreateAnimatedProperty(this, "Translation", "Vector", true);
    mRotation = CreateAnimatedProperty(this, "Rotation", "Vector", true);
    mScaling = CreateAnimatedProperty(this, "Scaling", "Vector", true);
    mTextureAlpha = CreateAnimatedProperty(this, "Texture alpha", "Number", true);
    // The values set meanwhile, as the setters would have set them.
    for (int i = 0; i < 4; ++i)
        if (ZProperty* property = TransformProperty(i))
        {
            // Each vector takes three slots, so i = 2 (scaling) reads from offset 6, and alpha is
            // the single value at 9.
            if (i < 3)
                property->SetValueAsDoubles(mTransformValues + 3 * i);
            else
                property->SetValueAsDouble(mTransformValues[9]);
        }
    int at = GetMadePropertyCount();
#define VYX_TEXTURE_PROPERTY_BIND(T, Name)                                                                   \
    b.mProperty##Name.BindTo(#Name, this, &ZVyxTextureProperties::Get##Name, &ZVyxTextureProperties::Set##Name); \
    InsertDeclaredProperty(at++, &b.mProperty##Name);
    VYX_TEXTURE_BOUND_PROPERTIES(VYX_TEXTURE_PROPERTY_BIND)
#undef VYX_TEXTURE_PROPERTY_BIND
    const struct
    {
        ZProperty* mProperty;
        const char* (ZVyxTextureProperties::*mNames)(int);
    } enums[] = {{&b.mPropertyTextureTypeUse, &ZVyxTextureProperties::GetTextureUseName},
                 {&b.mPropertyCurrentTextureBlendMode, &ZVyxTextureProperties::GetBlendModeName},
                 {&b.mPropertyCurrentMappingType, &ZVyxTextureProperties::GetMappingTypeName},
                 {&b.mPropertyWrapModeU, &ZVyxTextureProperties::GetWrapModeName},
                 {&b.mPropertyWrapModeV, &ZVyxTextureProperties::GetWrapModeName}};
    for (const auto& e : enums)
    {
        // These five are bound as plain ints; switching the type to enum and attaching a name
        // callback lets each number be shown as text.
        e.mProperty->SetPropertyType(ePropertyTypeEnum);
        e.mProperty->GetInfo().SetEnumNameCallback(static_cast<ZEnumNameCallback>(e.mNames));
    }
    mVideoProperty = CreateObjectListProperty(this, "VideoProperty", false, ZClassIdOf_ZVyxTextureProperties, 1,
                                              ZPlug::kAcceptsSources, 0);
    if (mVideoProperty) mVideoProperty->SetFilter(ZClassInfoTable::GetFilter(ZClassIdOf_ZVyxTextureProperties), 0);
}

ZProperty* ZVyxTextureProperties::TransformProperty(int index) const
{
    ZProperty* const properties[4] = {mTranslation, mRotation, mScaling, mTextureAlpha};
    return properties[index];
}

// Index 0 to 2 takes three values and index 3 takes one. While deferred, they go to
// mTransformValues from 3 * index, so alpha lands in slot 9. Once the properties are made, that
// array is no longer written and a missing property drops the value.
void ZVyxTextureProperties::SetTransformValue(int index, const double* values)
{
    ZProperty* property = ArePropertiesDeferred() ? nullptr : TransformProperty(index);
    if (ArePropertiesDeferred())
        for (int i = 0; i < (index < 3 ? 3 : 1); ++i) mTransformValues[3 * index + i] = values[i];
    else if (property && index < 3)
        property->SetValueAsDoubles(values);
    else if (property)
        property->SetValueAsDouble(values[0]);
}

void ZVyxTextureProperties::GetTransformValue(int index, double* values) const
{
    ZProperty* property = ArePropertiesDeferred() ? nullptr : TransformProperty(index);
    if (ArePropertiesDeferred())
        for (int i = 0; i < (index < 3 ? 3 : 1); ++i) values[i] = mTransformValues[3 * index + i];
    else if (property && index < 3)
    {
        // The property writes into a buffer of the full value size, and just three doubles are
        // copied out, so callers need room for no more than three.
        double read[ZProperty::kValueBufferSize / sizeof(double)] = {};
        property->GetValueAsDoubles(read);
        for (int i = 0; i < 3; ++i) values[i] = read[i];
    }
    else
        values[0] = property ? property->GetValueAsDouble() : 1.0;
}

const char* ZVyxTextureProperties::GetTextureUseName(int value)
{
    return NameAt(kTextureUseNames, value);
}

const char* ZVyxTextureProperties::GetBlendModeName(int value)
{
    return NameAt(kBlendModeNames, value);
}

const char* ZVyxTextureProperties::GetMappingTypeName(int value)
{
    return NameAt(kMappingTypeNames, value);
}

const char* ZVyxTextureProperties::GetWrapModeName(int value)
{
    return NameAt(kWrapModeNames, value);
}

// When the event yields a scene root, the texture is registered there, unless a texture of the
// same name is already found. The base class gets the event in either case, so its result is what
// the caller sees.
bool ZVyxTextureProperties::HandleEvent(const ZPlugChain* chain, int code, ZPlug* plug, int index, ZPlug* other,
                                        int flags, void* data)
{
    ZVyxSceneRoot* root = mOwner ? GetSceneRootOfNewUser(code, this, plug, other) : nullptr;
    if (root && !root->FindTexture(mOwner->GetName())) root->AddTexture(mOwner);
    return ZVyxPropertyHandler::HandleEvent(chain, code, plug, index, other, flags, data);
}

// ---------------------------------------------------------------- texture

ZErrorStatus& ZVyxTexture::GetError()
{
    static ZErrorStatus error(kTextureErrors, 1);
    return error;
}

int ZVyxTexture::GetClassId()
{
    return ZClassIdOf_ZVyxTextureProperties;
}

ZVyxTexture::ZVyxTexture(ZVyxSdkManager* manager, const char* name)
    : ZVyxTakeNodeContainer(manager, name, &GetError())
{
    mProperties = new ZVyxTextureProperties(this);
    // A texture nobody animates pays for no channels: its default take makes them when first
    // used, from the defaults its curves would hold by then, kept here meanwhile.
    CreateDefaultTakeNodeOnFirstUse(&ZVyxTexture::FillDefaultTake, this);
    // Must stay last: it writes through mProperties, and with the default take already waiting,
    // the defaults go into mPendingDefaults instead of forcing the channels into being.
    InitDefaults();
}

ZVyxTexture::~ZVyxTexture()
{
    // A waiting fill holds a pointer to this texture and would read mPendingDefaults, so it is
    // cancelled before anything is destroyed.
    CancelPendingTakeNodeFills();
    DestroyOwnProperties(mProperties);
}

ZVyxProperty* ZVyxTexture::CreatePropertyHandle(ZProperty* property)
{
    return GetSdkManager() ? GetSdkManager()->CreateProperty(property) : nullptr;
}

void ZVyxTexture::InitTakeNodeChannels(ZVyxTakeNode* takeNode)
{
    static const float kInitial[10] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    AddChannels(takeNode, kInitial);
}

// Receives the pointer given in the constructor. Whatever the default setters stored in
// mPendingDefaults up to this moment becomes the starting values of the curves.
void ZVyxTexture::FillDefaultTake(void* owner, ZVyxTakeNode* take)
{
    ZVyxTexture* texture = static_cast<ZVyxTexture*>(owner);
    texture->AddChannels(take, texture->mPendingDefaults);
}

void ZVyxTexture::AddChannels(ZVyxTakeNode* takeNode, const float* defaults)
{
    ZFCurveNode* root = takeNode ? takeNode->GetCurveNode() : nullptr;
    double values[10];
    for (int i = 0; i < 10; ++i) values[i] = defaults[i];
    const ZVyxChannelSpec channels[] = {{"Translation", "Translation", 1, values, true, nullptr},
                                        {"Rotation", "Rotation", 2, values + 3, true, nullptr},
                                        {"Scaling", "Scaling", 3, values + 6, true, nullptr},
                                        {"Alpha", "Number", 1, values + 9, false, nullptr}};
    for (const ZVyxChannelSpec& channel : channels) AddTakeChannel(root, channel, nullptr);
}

bool ZVyxTexture::DefaultsPending() const
{
    const ZVyxTakeNode* take = DefaultTake();
    return take && take->IsFillPending();
}

// Looks at the first source connection alone. The type check is what makes the static_cast valid;
// any other kind of owner gives null.
ZVyxVideo* ZVyxTexture::GetConnectedVideo() const
{
    ZVyxObject* owner = mProperties && mProperties->GetSrcCount() > 0 ? GetOwnerOfPlug(mProperties->GetSrc(0)) : nullptr;
    return owner && owner->GetObjectType() == eVyxObjectVideo ? static_cast<ZVyxVideo*>(owner) : nullptr;
}

// The video's own setters pass the name back to every texture; they stop once the names agree.
bool ZVyxTexture::SetFileName(const char* name)
{
    if (!name || !*name) return false;
    mFileName = name;
    ZVyxVideo* video = GetConnectedVideo();
    const char* videoName = video ? video->GetFileName() : nullptr;
    // The own name is stored before the video is told, so when the video passes the same name
    // back, that inner call finds both equal and ends the exchange.
    if (video && (!videoName || strcmp(videoName, name) != 0)) video->SetFileName(name);
    return true;
}

bool ZVyxTexture::SetRelativeFileName(const char* name)
{
    if (!name || !*name) return false;
    mRelativeFileName = name;
    ZVyxVideo* video = GetConnectedVideo();
    const char* videoName = video ? video->GetRelativeFileName() : nullptr;
    if (video && (!videoName || strcmp(videoName, name) != 0)) video->SetRelativeFileName(name);
    return true;
}

// Folds the mapping type and the planar normal into the one number the property uses. Type 6 gives
// eUMT_UV; type 1 with normal 2 gives kPlanar[2], eUMT_XY. A type outside 0 to 7 means no mapping,
// while a planar type with a normal outside 0 to 2 yields -1 and leaves the property as it was.
void ZVyxTexture::UpdateCurrentMappingType()
{
    static const int kPlanar[3] = {eUMT_YZ, eUMT_XZ, eUMT_XY};
    static const int kByType[8] = {eUMT_NO_MAPPING, -1, eUMT_SPHERICAL, eUMT_CYLINDRICAL,
                                   eUMT_BOX,        eUMT_FACE, eUMT_UV, eUMT_ENVIRONMENT};
    int unified = mMappingType >= 0 && mMappingType < 8 ? kByType[mMappingType] : eUMT_NO_MAPPING;
    if (mMappingType == 1) unified = mPlanarNormal >= 0 && mPlanarNormal < 3 ? kPlanar[mPlanarNormal] : -1;
    if (unified >= 0 && mProperties) mProperties->SetCurrentMappingType(unified);
}

void ZVyxTexture::SetMappingType(int type)
{
    mMappingType = type;
    UpdateCurrentMappingType();
}

// The normal is stored for any type but affects the property only while the type is planar (1); a
// later SetMappingType(1) picks it up.
void ZVyxTexture::SetPlanarMappingNormal(int normal)
{
    mPlanarNormal = normal;
    if (mMappingType == 1) UpdateCurrentMappingType();
}

// Converts to the property's numbering: use 1 is stored as 3 ("Shadow Map") and 3 as 1. The table
// swaps pairs, so it is its own inverse and GetTextureUse can apply the same one. Numbers outside
// 0 to 5 become 0.
void ZVyxTexture::SetTextureUse(int use)
{
    static const int kUse6[6] = {0, 3, 4, 1, 2, 5};
    if (mProperties) mProperties->SetTextureTypeUse(use >= 0 && use < 6 ? kUse6[use] : 0);
}

int ZVyxTexture::GetTextureUse() const
{
    static const int kUse5[6] = {0, 3, 4, 1, 2, 5};
    const int use = mProperties ? mProperties->GetTextureTypeUse() : 0;
    return use >= 0 && use < 6 ? kUse5[use] : 0;
}

// The sense is inverted: mode 0 turns UseMaterial on, and any other mode turns it off and reads
// back as 1.
void ZVyxTexture::SetMaterialMode(int mode)
{
    if (mProperties) mProperties->SetUseMaterial(mode == 0);
}

int ZVyxTexture::GetMaterialMode() const
{
    return mProperties && mProperties->GetUseMaterial() ? 0 : 1;
}

void ZVyxTexture::SetSwapUV(bool swap)
{
    if (mProperties) mProperties->SetUVSwap(swap);
}

bool ZVyxTexture::GetSwapUV() const
{
    return mProperties && mProperties->GetUVSwap();
}

void ZVyxTexture::SetWrapMode(int u, int v)
{
    if (!mProperties) return;
    mProperties->SetWrapModeU(u);
    mProperties->SetWrapModeV(v);
}

int ZVyxTexture::GetWrapModeU() const
{
    return mProperties ? mProperties->GetWrapModeU() : 0;
}

int ZVyxTexture::GetWrapModeV() const
{
    return mProperties ? mProperties->GetWrapModeV() : 0;
}

void ZVyxTexture::SetBlendMode(int mode)
{
    if (mProperties) mProperties->SetCurrentTextureBlendMode(mode);
}

int ZVyxTexture::GetBlendMode() const
{
    return mProperties ? mProperties->GetCurrentTextureBlendMode() : 0;
}

// SetCropping(1, 2, 3, 4) stores {1, 3, 2, 4}, so GetCropping2 returns 3 and GetCropping3 returns
// 2.
void ZVyxTexture::SetCropping(int c1, int c2, int c3, int c4)
{
    mCropping[0] = c1;
    mCropping[1] = c3;
    mCropping[2] = c2;
    mCropping[3] = c4;
}

void ZVyxTexture::GetVectorCurves(EVectorChannel which, ZFCurve* curves[3]) const
{
    ZVyxTakeNode* take = DefaultTake();
    curves[0] = curves[1] = curves[2] = nullptr;
    if (!take) return;
    switch (which)
    {
    case eTranslationChannel:
        curves[0] = take->GetTranslationX(), curves[1] = take->GetTranslationY(), curves[2] = take->GetTranslationZ();
        break;
    case eRotationChannel:
        curves[0] = take->GetRotationX(), curves[1] = take->GetRotationY(), curves[2] = take->GetRotationZ();
        break;
    case eScalingChannel:
        curves[0] = take->GetScalingX(), curves[1] = take->GetScalingY(), curves[2] = take->GetScalingZ();
        break;
    }
}

// The enum value serves as an index in two places, so its order must match both layouts:
// eScalingChannel (2) means slots 6 to 8 of mPendingDefaults and index 2 of SetTransformValue. The
// take side narrows to float; the properties object receives the doubles.
void ZVyxTexture::SetDefaultVector(EVectorChannel which, const ZgeTVector& v)
{
    if (DefaultsPending())
    {
        for (int i = 0; i < 3; ++i) mPendingDefaults[which * 3 + i] = static_cast<float>(v.mData[i]);
    }
    else
    {
        ZFCurve* curves[3];
        GetVectorCurves(which, curves);
        SetVectorDefaults(curves[0], curves[1], curves[2], v.mData);
    }
    if (mProperties) mProperties->SetTransformValue(which, v.mData);
}

ZgeTVector ZVyxTexture::GetDefaultVector(EVectorChannel which) const
{
    // Stays the result when no curve exists, for scaling as well: zeros with a fourth component of
    // 1.
    ZgeTVector v(0.0, 0.0, 0.0, 1.0);
    if (DefaultsPending())
    {
        for (int i = 0; i < 3; ++i) v.mData[i] = mPendingDefaults[which * 3 + i];
        return v;
    }
    ZFCurve* curves[3];
    GetVectorCurves(which, curves);
    if (curves[0] || curves[1] || curves[2]) GetVectorDefaults(curves[0], curves[1], curves[2], v.mData);
    return v;
}

void ZVyxTexture::SetDefaultTranslationVector(const ZgeTVector& v)
{
    SetDefaultVector(eTranslationChannel, v);
}

void ZVyxTexture::SetDefaultRotationVector(const ZgeTVector& v)
{
    SetDefaultVector(eRotationChannel, v);
}

void ZVyxTexture::SetDefaultScalingVector(const ZgeTVector& v)
{
    SetDefaultVector(eScalingChannel, v);
}

ZgeTVector ZVyxTexture::GetDefaultTranslationVector() const
{
    return GetDefaultVector(eTranslationChannel);
}

ZgeTVector ZVyxTexture::GetDefaultRotationVector() const
{
    return GetDefaultVector(eRotationChannel);
}

ZgeTVector ZVyxTexture::GetDefaultScalingVector() const
{
    return GetDefaultVector(eScalingChannel);
}

void ZVyxTexture::SetDefaultAlpha(double alpha)
{
    if (DefaultsPending())
        mPendingDefaults[9] = static_cast<float>(alpha);
    else if (ZVyxTakeNode* take = DefaultTake())
        if (ZFCurve* curve = take->GetAlpha()) curve->SetValue(static_cast<float>(alpha));
    if (mProperties) mProperties->SetTransformValue(3, &alpha);
}

// Reads the properties object, not the take as the vector getters do. An alpha of 0.1 therefore
// does not pass through the float in mPendingDefaults while the properties are deferred. Without
// properties the result is 1.
double ZVyxTexture::GetDefaultAlpha() const
{
    double alpha = 1.0;
    if (mProperties) mProperties->GetTransformValue(3, &alpha);
    return alpha;
}

// Restores settings but leaves the file names, the media name, the mip map flag and the pivots
// alone.
void ZVyxTexture::InitDefaults()
{
    SetCropping(0, 0, 0, 0);
    mAlphaSource = 0;
    // Assigned directly, since the SetMappingType call that follows recomputes the property
    // anyway.
    mPlanarNormal = 0;
    SetMappingType(6);
    SetDefaultTranslationVector(ZgeTVector(0.0, 0.0, 0.0));
    SetDefaultRotationVector(ZgeTVector(0.0, 0.0, 0.0));
    SetDefaultScalingVector(ZgeTVector(1.0, 1.0, 1.0));
    SetDefaultAlpha(1.0);
    if (mProperties)
    {
        mProperties->SetTextureTypeUse(0);
        mProperties->SetCurrentTextureBlendMode(eADDITIVE);
        mProperties->SetUseMaterial(false);
        mProperties->SetUVSwap(false);
    }
    SetWrapMode(eREPEAT, eREPEAT);
    mTypeString = "TextureVideoClip";
    mUVScaling = ZgeVector2(1.0, 1.0);
    mUVTranslation = ZgeVector2(0.0, 0.0);
}

void ZVyxTexture::Reset()
{
    ResetTakeNodes();
    InitDefaults();
}

// Names match when they differ only in a trailing number, such as "wood 1" and "wood 2". Numbers
// are compared exactly, without tolerance. The third components of translation and scaling, the
// relative file name, and the blend and wrap modes take no part in the comparison.
bool ZVyxTexture::IsDuplicateOf(const ZVyxTexture& other) const
{
    if (WithoutTrailingNumber(GetName()) != WithoutTrailingNumber(other.GetName())) return false;
    const ZgeTVector t = GetDefaultTranslationVector(), ot = other.GetDefaultTranslationVector();
    const ZgeTVector r = GetDefaultRotationVector(), orr = other.GetDefaultRotationVector();
    const ZgeTVector s = GetDefaultScalingVector(), os = other.GetDefaultScalingVector();
    if (t[0] != ot[0] || t[1] != ot[1] || r[0] != orr[0] || r[1] != orr[1] || r[2] != orr[2] || s[0] != os[0] ||
        s[1] != os[1] || GetDefaultAlpha() != other.GetDefaultAlpha())
        return false;
    if (memcmp(mCropping, other.mCropping, sizeof mCropping) != 0 || mAlphaSource != other.mAlphaSource ||
        mMappingType != other.mMappingType || mPlanarNormal != other.mPlanarNormal ||
        GetMaterialMode() != other.GetMaterialMode() ||
        (mProperties ? mProperties->GetTextureTypeUse() : 0) !=
            (other.mProperties ? other.mProperties->GetTextureTypeUse() : 0) ||
        GetSwapUV() != other.GetSwapUV())
        return false;
    return mFileName == other.mFileName && mMediaName == other.mMediaName && mTypeString == other.mTypeString &&
           mUVScaling[0] == other.mUVScaling[0] && mUVScaling[1] == other.mUVScaling[1] &&
           mUVTranslation[0] == other.mUVTranslation[0] && mUVTranslation[1] == other.mUVTranslation[1];
}

ZVyxTexture& ZVyxTexture::operator=(const ZVyxTexture& other)
{
    if (&other == this) return *this;
    CopyTakeNodes(other);
    // Going through SetFileName also passes the name to a video connected to this texture. An
    // empty source name leaves the present one in place.
    if (!other.mFileName.IsEmpty()) SetFileName(other.mFileName.Buffer());
    mMediaName = other.mMediaName;
    SetSwapUV(other.GetSwapUV());
    SetAlphaSource(other.mAlphaSource);
    // For a planar type this first uses the old normal; the next call then sets the property from
    // the copied one.
    SetMappingType(other.mMappingType);
    SetPlanarMappingNormal(other.mPlanarNormal);
    // Copied raw because SetCropping swaps the middle values: feeding it the stored {1, 3, 2, 4}
    // would give {1, 2, 3, 4}.
    memcpy(mCropping, other.mCropping, sizeof mCropping);
    SetMaterialMode(other.GetMaterialMode());
    SetTextureUse(other.GetTextureUse());
    SetBlendMode(other.GetBlendMode());
    SetWrapMode(other.GetWrapModeU(), other.GetWrapModeV());
    mTypeString = other.mTypeString;
    mUVScaling = other.mUVScaling;
    mUVTranslation = other.mUVTranslation;
    return *this;
}
} // namespace vyxplugins_200602
