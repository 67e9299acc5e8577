#pragma once
// The light attribute: type and display switches, a gobo image path, and four animatable values
// (colour, intensity, cone angle, fog) that are also channels of every take of its node.
#include "sdk/object/ZObject.h"
#include "sdk/object/ZProperty.h"
#include "sdk/object/ZPropertyList.h"
#include "sdk/object/ZVyxColor.h"
#include "sdk/scene/ZVyxNodeAttribute.h"
#include "sdk/scene/ZVyxTakeNode.h"

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZPropertyObjectList;
using vyxplugins_200602_ZBaselib::ZPropertyTemplate;

// The declared switches of a light, in the order of its property list.
#define VYX_LIGHT_BOUND_PROPERTIES(X)                                                                        \
    X(int, LightType)                                                                                         \
    X(bool, CastLightOnObject)                                                                                \
    X(bool, DrawVolumetricLight)                                                                              \
    X(bool, DrawGroundProjection)                                                                             \
    X(bool, DrawFrontFacingVolumetricLight)

class ZVyxLightProperties : public ZObject
{
public:
    ZVyxLightProperties();
    ~ZVyxLightProperties() override;
    VYX_DECLARE_CLASS_IDENTITY()

#define VYX_LIGHT_ACCESSORS(T, Name)                                                                         \
    virtual void Set##Name(T value) { mValue##Name = value; }                                                 \
    virtual T Get##Name() { return mValue##Name; }                                                            \
    T& Stored##Name() { return mValue##Name; }
    VYX_LIGHT_BOUND_PROPERTIES(VYX_LIGHT_ACCESSORS)
#undef VYX_LIGHT_ACCESSORS

    const char* GetLightTypeName(int value);
    ZPropertyObjectList* GetGoboProperty() const { return mGobo; }
    ZProperty* GetColor() const { return mColor; }
    ZProperty* GetIntensity() const { return mIntensity; }
    ZProperty* GetConeAngle() const { return mConeAngle; }
    ZProperty* GetFog() const { return mFog; }

private:
    // The bound property objects, made when the property array is first read or changed: most
    // lights are read and written through their stored values alone.
    struct BoundProperties;
    void MakeDeferredProperties() override;

    BoundProperties* mBound = nullptr;
#define VYX_LIGHT_MEMBERS(T, Name) T mValue##Name{};
    VYX_LIGHT_BOUND_PROPERTIES(VYX_LIGHT_MEMBERS)
#undef VYX_LIGHT_MEMBERS
    ZPropertyObjectList* mGobo = nullptr;
    ZProperty* mColor = nullptr;
    ZProperty* mIntensity = nullptr;
    ZProperty* mConeAngle = nullptr;
    ZProperty* mFog = nullptr;
};

class ZVyxLight : public ZVyxNodeAttribute
{
public:
    enum ELightType
    {
        ePOINT = 0,
        eINFINITE = 1,
        eSPOT = 2,
    };

    explicit ZVyxLight(ZVyxSdkManager* manager);
    ~ZVyxLight() override;

    EAttributeType GetAttributeType() const override { return eLIGHT; }
    void TakeNodeAdded(ZVyxTakeNode* takeNode) override;
    void TakeNodeRemoved(ZVyxTakeNode* takeNode) override;
    void GetPropertyList(ZDynamicArrayTemplate<ZProperty*>& properties) const override;
    ZString GetTypeName() const override { return ZString("Light"); }
    ZStringList GetTypeFlags() const override;

    // Copies the type, the switches and the gobo path; colour, intensity, cone angle and fog stay.
    ZVyxLight& operator=(const ZVyxLight& other);
    ZVyxLightProperties* GetProperties() const { return mProperties; }

    // Stored values, read and written directly.
    int GetLightType() const { return mProperties->StoredLightType(); }
    void SetLightType(int type) { mProperties->StoredLightType() = type; }
    bool GetCastLightOnObject() const { return mProperties->StoredCastLightOnObject(); }
    void SetCastLightOnObject(bool on) { mProperties->StoredCastLightOnObject() = on; }
    bool GetDrawVolumetricLight() const { return mProperties->StoredDrawVolumetricLight(); }
    void SetDrawVolumetricLight(bool on) { mProperties->StoredDrawVolumetricLight() = on; }
    bool GetDrawGroundProjection() const { return mProperties->StoredDrawGroundProjection(); }
    void SetDrawGroundProjection(bool on) { mProperties->StoredDrawGroundProjection() = on; }
    bool GetDrawFrontFacingVolumetricLight() const { return mProperties->StoredDrawFrontFacingVolumetricLight(); }
    void SetDrawFrontFacingVolumetricLight(bool on) { mProperties->StoredDrawFrontFacingVolumetricLight() = on; }

    bool SetGoboPath(const char* path);
    // Null while the path is empty.
    const char* GetGoboPath() const { return mGoboPath.IsEmpty() ? nullptr : mGoboPath.Buffer(); }

    // Animatable values: the default take's curves when attached, else the properties. The
    // colour's alpha is left as the caller's colour had it.
    ZVyxColor& GetDefaultColor(ZVyxColor& color) const;
    double GetDefaultIntensity() const;
    double GetDefaultConeAngle() const;
    double GetDefaultFog() const;
    void SetDefaultColor(const ZVyxColor& color);
    void SetDefaultIntensity(double value);
    void SetDefaultConeAngle(double value);
    void SetDefaultFog(double value);

private:
    ZVyxLightProperties* mProperties;
    ZString mGoboPath;
};
} // namespace vyxplugins_200602
