/*
 * Splits a bone between two classes. ZVyxSkeletonProperties stores the values and exposes them as
 * bound properties; ZVyxSkeleton owns one such object, adds the type, decides which types accept a
 * length or colour, and records which setters ran. Code that writes through GetProperties reaches
 * the values without those type checks and without raising a flag.
 */
#pragma once
// The skeleton attribute: a bone (root, limb or limb node) with a display size, a limb length
// and a limb colour, each with a flag that records whether a caller set it.
#include "sdk/base/ZgeVector.h"
#include "sdk/object/ZObject.h"
#include "sdk/object/ZProperty.h"
#include "sdk/object/ZVyxColor.h"
#include "sdk/scene/ZVyxNodeAttribute.h"

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZgeRGBVector;
using vyxplugins_200602_ZBaselib::ZPropertyTemplate;

class ZVyxSkeletonProperties : public ZObject
{
public:
    ZVyxSkeletonProperties();
    ~ZVyxSkeletonProperties() override;
    VYX_DECLARE_CLASS_IDENTITY()

    virtual void SetSize(double value) { mSizeValue = value; }
    virtual double GetSize() { return mSizeValue; }
    virtual void SetLimbLength(double value) { mLimbLengthValue = value; }
    virtual double GetLimbLength() { return mLimbLengthValue; }
    virtual void SetColor(ZgeRGBVector value) { mColorValue = ZgeRGBVector(value.mData[0], value.mData[1], value.mData[2]); }
    virtual ZgeRGBVector GetColor() { return mColorValue; }
    // Points at a member, so it is valid only as long as this object; ZVyxSkeleton uses it to
    // switch the colour's not-saved flag.
    ZProperty* GetColorProperty() { return &mColor; }
    ZProperty* GetLimbLengthProperty() { return &mLimbLength; }

private:
    ZPropertyTemplate<double> mSize;
    ZPropertyTemplate<double> mLimbLength;
    ZPropertyTemplate<ZgeRGBVector> mColor;
    // These starting values match the defaults that ZVyxSkeleton::Reset writes; keep both in step.
    double mSizeValue = 100.0;
    double mLimbLengthValue = 1.0;
    ZgeRGBVector mColorValue{0.8, 0.8, 0.8};
};

class ZVyxSkeleton : public ZVyxNodeAttribute
{
public:
    enum ESkeletonType
    {
        eROOT = 0,
        eLIMB = 1,
        eLIMB_NODE = 2,
    };

    explicit ZVyxSkeleton(ZVyxSdkManager* manager);
    ~ZVyxSkeleton() override;

    EAttributeType GetAttributeType() const override { return eSKELETON; }
    void GetPropertyList(ZDynamicArrayTemplate<ZProperty*>& properties) const override;
    ZString GetTypeName() const override;
    ZStringList GetTypeFlags() const override;

    void Reset();
    // Takes any int unchecked and leaves the other values alone. A limb of length 5 turned into a
    // root still returns 5 from GetLimbLength, while SetLimbLength now refuses.
    void SetSkeletonType(int type);
    int GetSkeletonType() const { return mType; }
    bool IsSkeletonTypeSet() const { return mTypeSet; }
    static int GetSkeletonTypeDefaultValue() { return eROOT; }
    bool SetSize(double size);
    double GetSize() const;
    // Tells whether the setter ran, not whether the value differs from the default: SetSize(100.0)
    // makes it true.
    bool IsSizeSet() const { return mSizeSet; }
    static double GetSizeDefaultValue() { return 100.0; }
    // Only a limb has a limb length.
    bool SetLimbLength(double length);
    double GetLimbLength() const;
    bool IsLimbLengthSet() const { return mLimbLengthSet; }
    static double GetLimbLengthDefaultValue() { return 1.0; }
    // Only limbs and limb nodes have a colour; alpha is not kept.
    bool SetLimbNodeColor(const ZVyxColor& color);
    ZVyxColor GetLimbNodeColor() const;
    bool IsLimbNodeColorSet() const { return mColorSet; }
    static ZVyxColor GetLimbNodeColorDefaultValue() { return ZVyxColor(0.8, 0.8, 0.8, 1.0); }
    ZVyxSkeletonProperties* GetProperties() const { return mProperties; }
    void Copy(const ZVyxSkeleton& other);

private:
    // The value 3, which is named as a root, is not a limb type and so takes no colour.
    bool IsLimbType() const { return mType == eLIMB || mType == eLIMB_NODE; }
    void UpdateColorSaving();

    // Owned: created in the constructor and destroyed in the destructor. Copy transfers values,
    // never this pointer.
    ZVyxSkeletonProperties* mProperties;
    int mType = eROOT;
    bool mLimbLengthSet = false;
    bool mSizeSet = false;
    bool mColorSet = false;
    bool mTypeSet = false;
};
} // namespace vyxplugins_200602
