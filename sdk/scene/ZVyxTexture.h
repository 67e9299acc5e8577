#pragma once
// A texture: the image file and the clip that supplies it, how it is mapped, blended and used, and
// an animatable UV transform and alpha. Its settings live in its property object; it is connected
// to the nodes that use it through that object's connections.
#include "sdk/base/ZgeVector.h"
#include "sdk/object/ZPropertyList.h"
#include "sdk/scene/ZVyxOwnedProperties.h"
#include "sdk/scene/ZVyxTakeNodeContainer.h"

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZgeVector2;
using vyxplugins_200602_ZBaselib::ZPlugChain;
using vyxplugins_200602_ZBaselib::ZPropertyObjectList;
using vyxplugins_200602_ZBaselib::ZPropertyTemplate;

class ZVyxNode;
class ZVyxTexture;
class ZVyxVideo;

// The declared properties of a texture after its four animatable ones: value type, name.
#define VYX_TEXTURE_BOUND_PROPERTIES(X)                                                                      \
    X(int, TextureTypeUse)                                                                                    \
    X(int, CurrentTextureBlendMode)                                                                           \
    X(bool, UseMaterial)                                                                                      \
    X(bool, UseMipMap)                                                                                        \
    X(int, CurrentMappingType)                                                                                \
    X(bool, UVSwap)                                                                                           \
    X(int, WrapModeU)                                                                                         \
    X(int, WrapModeV)                                                                                         \
    X(ZgeTVector, TextureRotationPivot)                                                                       \
    X(ZgeTVector, TextureScalingPivot)

class ZVyxTextureProperties : public ZVyxOwnedProperties<ZVyxTexture>
{
public:
    explicit ZVyxTextureProperties(ZVyxTexture* owner);
    ~ZVyxTextureProperties() override;
    VYX_DECLARE_CLASS_IDENTITY()

    bool HandleEvent(const ZPlugChain* chain, int code, ZPlug* plug, int index, ZPlug* other, int flags,
                     void* data) override;

#define VYX_TEXTURE_PROPERTY_ACCESSORS(T, Name)                                                              \
    virtual void Set##Name(T value) { mValue##Name = value; }                                                 \
    virtual T Get##Name() { return mValue##Name; }
    VYX_TEXTURE_BOUND_PROPERTIES(VYX_TEXTURE_PROPERTY_ACCESSORS)
#undef VYX_TEXTURE_PROPERTY_ACCESSORS

    // The property objects, all made together on first use (of these or of the list).
    ZProperty* GetTranslation() const { return Made(mTranslation); }
    ZProperty* GetRotation() const { return Made(mRotation); }
    ZProperty* GetScaling() const { return Made(mScaling); }
    ZProperty* GetTextureAlpha() const { return Made(mTextureAlpha); }
    ZPropertyObjectList* GetVideoProperty() const { return Made(mVideoProperty); }

    // The values of translation, rotation, scaling (three each) and alpha (one), by index 0 to 3:
    // through the properties once made, their stored values before.
    void SetTransformValue(int index, const double* values);
    void GetTransformValue(int index, double* values) const;

    const char* GetTextureUseName(int value);
    const char* GetBlendModeName(int value);
    const char* GetMappingTypeName(int value);
    const char* GetWrapModeName(int value);

private:
    // The property objects, made when the property array is first read or changed: most textures
    // are read and written through their values alone.
    struct BoundProperties;
    void MakeDeferredProperties() override;
    template <class P> P* Made(P* const& property) const
    {
        MakeDeferredPropertiesNow();
        return property;
    }
    ZProperty* TransformProperty(int index) const;

    BoundProperties* mBound = nullptr;
    ZProperty* mTranslation = nullptr;
    ZProperty* mRotation = nullptr;
    ZProperty* mScaling = nullptr;
    ZProperty* mTextureAlpha = nullptr;
    // Translation, rotation, scaling and alpha while their properties are not made.
    double mTransformValues[10] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
#define VYX_TEXTURE_PROPERTY_MEMBERS(T, Name) T mValue##Name{};
    VYX_TEXTURE_BOUND_PROPERTIES(VYX_TEXTURE_PROPERTY_MEMBERS)
#undef VYX_TEXTURE_PROPERTY_MEMBERS
    ZPropertyObjectList* mVideoProperty = nullptr;
};

class ZVyxTexture : public ZVyxTakeNodeContainer
{
public:
    enum ETextureUse6
    {
        eSTANDARD = 0,
        eSPHERICAL_REFLEXION_MAP = 1,
        eSPHERE_REFLEXION_MAP = 2,
        eSHADOW_MAP = 3,
        eLIGHT_MAP = 4,
        eBUMP_NORMAL_MAP = 5,
    };
    enum EBlendMode
    {
        eTRANSLUCENT = 0,
        eADDITIVE = 1,
        eMODULATE = 2,
        eMODULATE2 = 3,
    };
    enum EUnifiedMappingType
    {
        eUMT_UV = 0,
        eUMT_XY = 1,
        eUMT_YZ = 2,
        eUMT_XZ = 3,
        eUMT_SPHERICAL = 4,
        eUMT_CYLINDRICAL = 5,
        eUMT_ENVIRONMENT = 6,
        eUMT_PROJECTION = 7,
        eUMT_BOX = 8,
        eUMT_FACE = 9,
        eUMT_NO_MAPPING = 10,
    };
    enum EWrapMode
    {
        eREPEAT = 0,
        eCLAMP = 1,
    };

    ZVyxTexture(ZVyxSdkManager* manager, const char* name);
    ~ZVyxTexture() override;

    int GetObjectType() const override { return eVyxObjectTexture; }
    ZObject* GetPropertyHandler() const override { return mProperties; }
    ZString GetTypeName() const override { return mTypeString; }
    void InitTakeNodeChannels(ZVyxTakeNode* takeNode) override;
    ZVyxProperty* CreatePropertyHandle(ZProperty* property) override;

    ZVyxTextureProperties* GetProperties() const { return mProperties; }

    // Files and video.
    const char* GetFileName() const { return mFileName.Buffer(); }
    const char* GetRelativeFileName() const { return mRelativeFileName.Buffer(); }
    bool SetFileName(const char* name);
    bool SetRelativeFileName(const char* name);
    // The video that supplies the image (owner of the first source connection); null if none.
    ZVyxVideo* GetConnectedVideo() const;
    ZString GetMediaName() const { return mMediaName; }
    void SetMediaName(const char* name) { mMediaName = name ? name : ""; }
    ZString GetTypeString() const { return mTypeString; }

    // Mapping and use (the VYX 5 numberings).
    void SetMappingType(int type);
    int GetMappingType() const { return mMappingType; }
    void SetPlanarMappingNormal(int normal);
    int GetPlanarMappingNormal() const { return mPlanarNormal; }
    void SetTextureUse(int use);
    int GetTextureUse() const;
    void SetMaterialMode(int mode);
    int GetMaterialMode() const;
    void SetSwapUV(bool swap);
    bool GetSwapUV() const;
    void SetWrapMode(int u, int v);
    int GetWrapModeU() const;
    int GetWrapModeV() const;
    void SetBlendMode(int mode);
    int GetBlendMode() const;
    void SetAlphaSource(int source) { mAlphaSource = source; }
    int GetAlphaSource() const { return mAlphaSource; }
    // The second and third values trade places, so the getters follow the file's field order.
    void SetCropping(int c1, int c2, int c3, int c4);
    int GetCropping1() const { return mCropping[0]; }
    int GetCropping2() const { return mCropping[1]; }
    int GetCropping3() const { return mCropping[2]; }
    int GetCropping4() const { return mCropping[3]; }
    void SetUVTranslation(const ZgeVector2& v) { mUVTranslation = v; }
    ZgeVector2 GetUVTranslation() const { return mUVTranslation; }
    void SetUVScaling(const ZgeVector2& v) { mUVScaling = v; }
    ZgeVector2 GetUVScaling() const { return mUVScaling; }

    // UV transform and alpha of the default take.
    void SetDefaultTranslationVector(const ZgeTVector& v);
    void SetDefaultRotationVector(const ZgeTVector& v);
    void SetDefaultScalingVector(const ZgeTVector& v);
    ZgeTVector GetDefaultTranslationVector() const;
    ZgeTVector GetDefaultRotationVector() const;
    ZgeTVector GetDefaultScalingVector() const;
    void SetDefaultTranslation(double u, double v) { SetDefaultTranslationVector(ZgeTVector(u, v, 0.0)); }
    void SetDefaultRotation(double u, double v, double w) { SetDefaultRotationVector(ZgeTVector(u, v, w)); }
    void SetDefaultScale(double u, double v) { SetDefaultScalingVector(ZgeTVector(u, v, 1.0)); }
    double GetDefaultTranslationU() const { return GetDefaultTranslationVector()[0]; }
    double GetDefaultTranslationV() const { return GetDefaultTranslationVector()[1]; }
    double GetDefaultRotationU() const { return GetDefaultRotationVector()[0]; }
    double GetDefaultRotationV() const { return GetDefaultRotationVector()[1]; }
    double GetDefaultRotationW() const { return GetDefaultRotationVector()[2]; }
    double GetDefaultScaleU() const { return GetDefaultScalingVector()[0]; }
    double GetDefaultScaleV() const { return GetDefaultScalingVector()[1]; }
    void SetDefaultAlpha(double alpha);
    double GetDefaultAlpha() const;

    void InitDefaults();
    void Reset();
    bool IsDuplicateOf(const ZVyxTexture& other) const;
    ZVyxTexture& operator=(const ZVyxTexture& other);

    static int GetClassId();
    static ZErrorStatus& GetError();
    static int GetLastErrorID() { return GetError().GetErrorCode(); }
    static const char* GetLastErrorString() { return GetError().GetErrorText(); }

private:
    // Which of the three vector channels: "Translation", "Rotation", "Scaling".
    enum EVectorChannel
    {
        eTranslationChannel,
        eRotationChannel,
        eScalingChannel
    };
    void GetVectorCurves(EVectorChannel which, ZFCurve* curves[3]) const;
    void SetDefaultVector(EVectorChannel which, const ZgeTVector& v);
    ZgeTVector GetDefaultVector(EVectorChannel which) const;
    ZVyxTakeNode* DefaultTake() const { return GetDefaultTakeNode(); }
    // The default take's channels, made when first used from the defaults kept meanwhile.
    static void FillDefaultTake(void* owner, ZVyxTakeNode* take);
    void AddChannels(ZVyxTakeNode* takeNode, const float* defaults);
    // True while the default take waits for its channels: mPendingDefaults stands for its curves.
    bool DefaultsPending() const;
    void UpdateCurrentMappingType();

    int mCropping[4] = {0, 0, 0, 0};
    int mAlphaSource = 0;
    int mMappingType = 6;
    int mPlanarNormal = 0;
    ZString mFileName;
    ZString mRelativeFileName;
    ZString mMediaName;
    ZString mTypeString;
    ZgeVector2 mUVScaling{1.0, 1.0};
    ZgeVector2 mUVTranslation;
    ZVyxTextureProperties* mProperties = nullptr;
    // X, Y, Z of translation, rotation and scaling, then alpha.
    float mPendingDefaults[10] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
};
} // namespace vyxplugins_200602
