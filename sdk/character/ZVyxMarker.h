#pragma once
// The marker attribute: turns a node into a motion-capture marker or an IK or FK effector. Its
// display settings live in a property object; optical markers and IK effectors add channels of
// their own ("Occlusion"; "IK Reach Translation" and "IK Reach Rotation") to every take of the
// node.
#include "sdk/base/ZgeVector.h"
#include "sdk/character/ZVyxConstraint.h"
#include "sdk/object/ZObject.h"
#include "sdk/object/ZProperty.h"
#include "sdk/object/ZVyxColor.h"
#include "sdk/scene/ZVyxNodeAttribute.h"

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZgeRGBVector;

class ZVyxMarkerProperties;

class ZVyxMarker : public ZVyxNodeAttribute
{
public:
    enum EMarkerType : int
    {
        eStandard = 0,
        eOptical = 1,
        eIKEffector = 2,
        eFKEffector = 3
    };
    enum ELook : int
    {
        eCube = 0,
        eHardCross = 1,
        eLightCross = 2,
        eSphere = 3
    };

    explicit ZVyxMarker(ZVyxSdkManager* manager);
    ~ZVyxMarker() override;
    // Copies the type (without moving channels), look, size, colour and label switch; the IK
    // pivot stays.
    ZVyxMarker& operator=(const ZVyxMarker& other);

    EAttributeType GetAttributeType() const override { return eMARKER; }
    void TakeNodeAdded(ZVyxTakeNode* takeNode) override;
    void TakeNodeRemoved(ZVyxTakeNode* takeNode) override;
    void GetPropertyList(ZDynamicArrayTemplate<ZProperty*>& properties) const override;
    ZString GetTypeName() const override;
    ZStringList GetTypeFlags() const override;

    // Type 0 and the default settings.
    void Reset();
    // On an attached marker the channels of the old type leave the node's takes and those of
    // the new type come.
    void SetType(EMarkerType type);
    EMarkerType GetType() const { return mType; }
    void SetLook(ELook look);
    ELook GetLook() const;
    void SetSize(double size);
    double GetSize() const;
    void SetColor(const ZVyxColor& color);
    // Alpha is always 1.
    ZVyxColor GetColor() const;
    void GetColor(ZVyxColor& color) const { color = GetColor(); }
    void SetShowLabel(bool show);
    bool GetShowLabel() const;
    void SetIKPivot(const ZgeTVector& pivot);
    ZgeTVector GetIKPivot() const;

    // The default values of the type's curves in the node's default take: optical markers have
    // an occlusion, IK effectors a reach translation and rotation. 0, or nothing set, for other
    // types and for a marker without a node or channel.
    double GetDefaultOcclusion() const;
    void SetDefaultOcclusion(double value);
    double GetDefaultIKReachTranslation() const;
    void SetDefaultIKReachTranslation(double value);
    double GetDefaultIKReachRotation() const;
    void SetDefaultIKReachRotation(double value);

    ZVyxMarkerProperties* GetPropertyObject() const { return mProperties; }

private:
    ZFCurve* GetDefaultCurve(EMarkerType type, const char* dataTypeName) const;

    EMarkerType mType = eStandard;
    ZVyxMarkerProperties* mProperties;
};

template <> struct ZVyxEnumTexts<ZVyxMarker::ELook>
{
    static constexpr const char* kTexts[] = {"Cube", "Hard Cross", "Light Cross", "Sphere"};
};

// "Look", "Size", "Color", "ShowLabel" and "IKPivot", bound to the accessor pairs below.
class ZVyxMarkerProperties : public ZObject
{
public:
    ZVyxMarkerProperties();
    ~ZVyxMarkerProperties() override;
    VYX_DECLARE_CLASS_IDENTITY()
    static int GetRunTimeClassId();

    virtual void SetLook(ZVyxMarker::ELook value) { mLookValue = value; }
    virtual ZVyxMarker::ELook GetLook() { return mLookValue; }
    virtual void SetSize(double value) { mSizeValue = value; }
    virtual double GetSize() { return mSizeValue; }
    virtual void SetColor(ZgeRGBVector value)
    {
        mColorValue = ZgeRGBVector(value.mData[0], value.mData[1], value.mData[2]);
    }
    virtual ZgeRGBVector GetColor() { return mColorValue; }
    virtual void SetShowLabel(bool value) { mShowLabelValue = value; }
    virtual bool GetShowLabel() { return mShowLabelValue; }
    virtual void SetIKPivot(ZgeTVector value) { mIKPivotValue = value; }
    virtual ZgeTVector GetIKPivot()
    {
        return ZgeTVector(mIKPivotValue.mData[0], mIKPivotValue.mData[1], mIKPivotValue.mData[2], 1.0);
    }
    // The stored pivot with its fourth component.
    const ZgeTVector& GetStoredIKPivot() const { return mIKPivotValue; }
    const char* GetLookText(int value) { return GetEnumValueText<ZVyxMarker::ELook>(value); }

private:
    ZPropertyTemplate<ZVyxMarker::ELook> mLook;
    ZPropertyTemplate<double> mSize;
    ZPropertyTemplate<ZgeRGBVector> mColor;
    ZPropertyTemplate<bool> mShowLabel;
    ZPropertyTemplate<ZgeTVector> mIKPivot;
    ZVyxMarker::ELook mLookValue = ZVyxMarker::eCube;
    double mSizeValue = 100.0;
    ZgeRGBVector mColorValue{1.0, 0.0, 0.0};
    bool mShowLabelValue = false;
    ZgeTVector mIKPivotValue{0.0, 0.0, 0.0, 1.0};
};
} // namespace vyxplugins_200602
