/*
 * Splits the attribute in two: a properties object stores the size and offers it as a bound
 * property, while the attribute forwards to that object and remembers whether its own SetSize was
 * used.
 */
#pragma once
// The null attribute: an empty locator with a display size.
#include "sdk/object/ZObject.h"
#include "sdk/object/ZProperty.h"
#include "sdk/scene/ZVyxNodeAttribute.h"

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZPropertyTemplate;

class ZVyxNullProperties : public ZObject
{
public:
    ZVyxNullProperties();
    ~ZVyxNullProperties() override;
    VYX_DECLARE_CLASS_IDENTITY()

    virtual void SetSize(double value) { mSizeValue = value; }
    virtual double GetSize() { return mSizeValue; }

private:
    ZPropertyTemplate<double> mSize;
    // The attribute's constructor writes over this through Reset, so it shows only in a properties
    // object used by itself.
    double mSizeValue = 100.0;
};

class ZVyxNull : public ZVyxNodeAttribute
{
public:
    explicit ZVyxNull(ZVyxSdkManager* manager);
    ~ZVyxNull() override;

    EAttributeType GetAttributeType() const override { return eNULL; }
    void GetPropertyList(ZDynamicArrayTemplate<ZProperty*>& properties) const override;
    ZString GetTypeName() const override { return ZString("Null"); }
    ZStringList GetTypeFlags() const override;

    void SetSize(double size);
    double GetSize() const { return mProperties ? mProperties->GetSize() : GetSizeDefaultValue(); }
    bool IsSizeSet() const { return mSizeSet; }
    static double GetSizeDefaultValue() { return 100.0; }
    ZVyxNullProperties* GetProperties() const { return mProperties; }
    void Reset();
    void Copy(const ZVyxNull& other);

private:
    bool mSizeSet = false;
    // Owned by the attribute, whose destructor calls Destroy on it; a pointer taken from
    // GetProperties must not be used after that.
    ZVyxNullProperties* mProperties;
};
} // namespace vyxplugins_200602
