#pragma once
// A material: emissive, ambient, diffuse and specular colours, opacity, reflectivity and shininess
// as properties and as channels of every take (the default take's linked to the properties), a
// shading model and a multi-layer flag.
#include "sdk/base/ZgeVector.h"
#include "sdk/object/ZVyxColor.h"
#include "sdk/scene/ZVyxOwnedProperties.h"
#include "sdk/scene/ZVyxTakeNodeContainer.h"

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZgeRGBVector;
using vyxplugins_200602_ZBaselib::ZPlugChain;
using vyxplugins_200602_ZBaselib::ZPropertyTemplate;

class ZVyxMaterial;

#define VYX_MATERIAL_COLOR_PROPERTIES(X)                                                                     \
    X(ZgeRGBVector, Emissive)                                                                                 \
    X(ZgeRGBVector, Ambient)                                                                                  \
    X(ZgeRGBVector, Diffuse)                                                                                  \
    X(ZgeRGBVector, Specular)
#define VYX_MATERIAL_NUMBER_PROPERTIES(X)                                                                    \
    X(double, Opacity)                                                                                        \
    X(double, Reflectivity)                                                                                   \
    X(double, Shininess)

class ZVyxMaterialProperties : public ZVyxOwnedProperties<ZVyxMaterial>
{
public:
    explicit ZVyxMaterialProperties(ZVyxMaterial* owner);
    ~ZVyxMaterialProperties() override;
    VYX_DECLARE_CLASS_IDENTITY()

    bool HandleEvent(const ZPlugChain* chain, int code, ZPlug* plug, int index, ZPlug* other, int flags,
                     void* data) override;

    // A setter and a getter per property, on its own stored value; the property object, made
    // with the others on first use.
#define VYX_MATERIAL_PROPERTY_ACCESSORS(T, Name)                                                             \
    virtual void Set##Name(T value) { mValue##Name = value; }                                                 \
    virtual T Get##Name() { return mValue##Name; }                                                            \
    ZProperty* Get##Name##Property();
    VYX_MATERIAL_COLOR_PROPERTIES(VYX_MATERIAL_PROPERTY_ACCESSORS)
    VYX_MATERIAL_NUMBER_PROPERTIES(VYX_MATERIAL_PROPERTY_ACCESSORS)
#undef VYX_MATERIAL_PROPERTY_ACCESSORS

    // The properties in channel order: the four colours, then the three factors.
    ZProperty* GetChannelProperty(int index);
    // Writes a component of a property as a link from its curve would: through the property once
    // made, straight into the stored value before.
    void WriteChannelComponent(int index, int component, double value);

private:
    // The property objects, made when the property array is first read or changed: a material
    // nobody animates, connects or lists is read and written through its stored values alone.
    struct BoundProperties;
    void MakeDeferredProperties() override;

    BoundProperties* mBound = nullptr;
#define VYX_MATERIAL_PROPERTY_MEMBERS(T, Name) T mValue##Name{};
    VYX_MATERIAL_COLOR_PROPERTIES(VYX_MATERIAL_PROPERTY_MEMBERS)
    VYX_MATERIAL_NUMBER_PROPERTIES(VYX_MATERIAL_PROPERTY_MEMBERS)
#undef VYX_MATERIAL_PROPERTY_MEMBERS
};

class ZVyxMaterial : public ZVyxTakeNodeContainer
{
public:
    ZVyxMaterial(ZVyxSdkManager* manager, const char* name);
    ~ZVyxMaterial() override;

    void PrepareForDestroy() override;
    int GetObjectType() const override { return eVyxObjectMaterial; }
    ZObject* GetPropertyHandler() const override { return mProperties; }
    void InitTakeNodeChannels(ZVyxTakeNode* takeNode) override;
    ZVyxProperty* CreatePropertyHandle(ZProperty* property) override;

    ZVyxMaterialProperties* GetProperties() const { return mProperties; }

    // Colours as three doubles and plain factors; no clamping of colours.
    void SetEmissive(const ZgeRGBVector& c);
    void SetAmbient(const ZgeRGBVector& c);
    void SetDiffuse(const ZgeRGBVector& c);
    void SetSpecular(const ZgeRGBVector& c);
    void GetEmissive(ZgeRGBVector& c) const;
    void GetAmbient(ZgeRGBVector& c) const;
    void GetDiffuse(ZgeRGBVector& c) const;
    void GetSpecular(ZgeRGBVector& c) const;
    void SetOpacity(double value);
    double GetOpacity() const;
    void SetReflectivity(double value);
    double GetReflectivity() const;
    // In [0, 1]; the curve holds 128 times the value.
    void SetShininess(double value);
    double GetShininess() const;

    // The same curves through ZVyxColor values.
    void SetEmissiveColor(ZVyxColor c) { SetColor(eEmissive, c); }
    void SetAmbientColor(ZVyxColor c) { SetColor(eAmbient, c); }
    void SetDiffuseColor(ZVyxColor c) { SetColor(eDiffuse, c); }
    void SetSpecularColor(ZVyxColor c) { SetColor(eSpecular, c); }
    ZVyxColor GetEmissiveColor() const { return GetColor(eEmissive); }
    ZVyxColor GetAmbientColor() const { return GetColor(eAmbient); }
    ZVyxColor GetDiffuseColor() const { return GetColor(eDiffuse); }
    ZVyxColor GetSpecularColor() const { return GetColor(eSpecular); }
    void SetOpacityFactor(double value) { SetOpacity(value); }
    void SetReflectivityFactor(double value) { SetReflectivity(value); }
    void SetShininessFactor(double value) { SetShininess(value); }
    double GetOpacityFactor() const { return GetOpacity(); }
    double GetReflectivityFactor() const { return GetReflectivity(); }
    double GetShininessFactor() const { return GetShininess(); }

    void SetShadingModel(const char* model) { mShadingModel = model ? model : ""; }
    const char* GetShadingModel() const { return mShadingModel.Buffer(); }
    void SetMultiLayer(bool on) { mMultiLayer = on; }
    bool GetMultiLayer() const { return mMultiLayer; }

    bool IsDuplicateOf(const ZVyxMaterial& other) const;
    void InitDefaults();
    void Reset();
    ZVyxMaterial& operator=(const ZVyxMaterial& other);

    static int GetClassId();
    ZErrorStatus& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetErrorCode(); }
    const char* GetLastErrorString() const { return mError.GetErrorText(); }

private:
    enum EColor
    {
        eEmissive,
        eAmbient,
        eDiffuse,
        eSpecular
    };
    enum EFactor
    {
        eOpacity,
        eReflectivity,
        eShininess
    };
    // The default take's channels, made when first used from the defaults kept meanwhile.
    static void FillDefaultTake(void* owner, ZVyxTakeNode* take);
    void AddChannels(ZVyxTakeNode* takeNode, const float* defaults);
    // True while the default take waits for its channels: mPendingDefaults stands for its curves.
    bool DefaultsPending() const;
    // Sets a pending curve default as the curve would, its link writing it into component of the
    // property of channel index.
    void SetPendingDefault(int curve, int index, int component, double value);
    void SetColorValues(EColor which, const double* rgb);
    void GetColorValues(EColor which, double* rgb) const;
    void SetColor(EColor which, const ZVyxColor& c);
    ZVyxColor GetColor(EColor which) const;
    ZFCurve* FactorCurve(EFactor which) const;
    // A factor's curve default (shininess times 128), pending or not.
    void SetFactor(EFactor which, double curveValue);
    double GetFactor(EFactor which) const;

    ZErrorStatus mError;
    ZString mShadingModel;
    bool mMultiLayer = false;
    ZVyxMaterialProperties* mProperties = nullptr;
    // Red, green, blue of each colour, then opacity, reflectivity and shininess as the curve
    // holds it (times 128).
    static constexpr int kCurveCount = 15;
    float mPendingDefaults[kCurveCount] = {};
};
} // namespace vyxplugins_200602
