#pragma once
// Data types: what the value of a property or channel is (its size, its number of double
// components, its name and its base kind), registered by name in one global registry, with
// conversions of values to and from text and the names of their components.
//
// The 46 types are static singletons initialised at load time (constant initialisation), so
// they and the gDataType pointers are usable before any dynamic initialiser runs; the registry
// takes them in on its first use, in the order of the table below.
#include <cstddef>

namespace vyxplugins_200602_ZBaselib
{

class ZDataType
{
public:
    // The registry holds at most this many types.
    static constexpr int kMaxRegistered = 50;

    // A type of its own base kind with zero size and component count, registered when
    // registerType is true (for additional static types).
    ZDataType(const char* name, bool registerType);
    virtual ~ZDataType() {}

    // Each returns false (null) for the plain data type.
    virtual bool SetDefaultValue(void* value) const;
    virtual bool FromText(const char* text, void* value) const;
    // Writes at most size - 1 characters and a terminating zero; false for a null text or a
    // zero size.
    virtual bool ToText(char* text, size_t size, const void* value) const;
    virtual const char* GetComponentName(int index) const;

    int GetValueSize() const { return mValueSize; }
    int GetComponentCount() const { return mComponentCount; }
    const char* GetName() const { return mName; }
    const ZDataType* GetBaseType() const { return mBaseType; }

    // The registered type of that name (case-sensitive), or null. "Trigger" is the Action type.
    static ZDataType* FindByName(const char* name);
    // Adds the type and answers the one registered so far under the same name (or null). A
    // full registry, a null type or a type without a name is refused: nothing is added.
    static ZDataType* Register(ZDataType* type);
    static int GetRegisteredCount();
    // In name order; null outside 0 .. count - 1.
    static ZDataType* GetRegistered(int index);

    // Bool, Action, Integer, Enum, Camera Index and Visibility.
    bool IsIntegerValued() const;
    // Time for the Time kind, Number for every other type.
    const ZDataType* GetComponentType() const;
    // Component by component within the tolerance (a NaN difference counts as equal); Time
    // values and values without components compare their bytes.
    bool IsEqual(const void* a, const void* b, double tolerance) const;

    // Decimals of the numeric text forms: read once from the settings, clamped to 0 .. 17.
    static int GetNumericDecimals();
    // Replaces the value read from the settings (clamped like it); a negative value makes the
    // next use read the settings again.
    static void SetNumericDecimals(int decimals);

protected:
    constexpr ZDataType(const char* name, int valueSize, int componentCount)
        : mValueSize(valueSize), mComponentCount(componentCount), mName(name), mBaseType(this)
    {
    }

    int mValueSize;
    int mComponentCount;
    const char* mName;
    const ZDataType* mBaseType;
};

// ---- the five base kinds ----

class ZDataTypeNumber : public ZDataType
{
public:
    constexpr ZDataTypeNumber() : ZDataType("Number", 8, 1) {}
    bool SetDefaultValue(void* value) const override;
    bool FromText(const char* text, void* value) const override;
    bool ToText(char* text, size_t size, const void* value) const override;

protected:
    constexpr explicit ZDataTypeNumber(const char* name) : ZDataType(name, 8, 1) {}
};

// Values are ZTime tick counts.
class ZDataTypeTime : public ZDataType
{
public:
    constexpr ZDataTypeTime() : ZDataType("Time", 8, 0) {}
    bool SetDefaultValue(void* value) const override;
    bool FromText(const char* text, void* value) const override;
    bool ToText(char* text, size_t size, const void* value) const override;
    const char* GetComponentName(int index) const override;
};

class ZDataTypeVector : public ZDataType
{
public:
    constexpr ZDataTypeVector() : ZDataType("Vector", 24, 3) {}
    bool SetDefaultValue(void* value) const override;
    bool FromText(const char* text, void* value) const override;
    bool ToText(char* text, size_t size, const void* value) const override;
    const char* GetComponentName(int index) const override;

protected:
    constexpr explicit ZDataTypeVector(const char* name) : ZDataType(name, 24, 3) {}
};

class ZDataTypeVector4 : public ZDataType
{
public:
    constexpr ZDataTypeVector4() : ZDataType("Vector4", 32, 4) {}
    bool SetDefaultValue(void* value) const override;
    bool FromText(const char* text, void* value) const override;
    bool ToText(char* text, size_t size, const void* value) const override;
    const char* GetComponentName(int index) const override;

protected:
    constexpr explicit ZDataTypeVector4(const char* name) : ZDataType(name, 32, 4) {}
};

class ZDataTypeMatrix : public ZDataType
{
public:
    constexpr ZDataTypeMatrix() : ZDataType("Matrix", 128, 16) {}
    bool SetDefaultValue(void* value) const override;
    bool FromText(const char* text, void* value) const override;
    bool ToText(char* text, size_t size, const void* value) const override;

protected:
    constexpr explicit ZDataTypeMatrix(const char* name) : ZDataType(name, 128, 16) {}
};

// Component name from a table: "?" past its end (indexes compared as unsigned), null for a
// type without names.
const char* ZDataTypeComponentName(const char* const* names, unsigned count, int index);

// A named type of a base kind: size, components, text forms and default from the kind, base
// type the kind's singleton, component names of its own.
template <class Kind> class ZDataTypeNamed : public Kind
{
public:
    const char* GetComponentName(int index) const override
    {
        return ZDataTypeComponentName(mNames, mNameCount, index);
    }

protected:
    constexpr ZDataTypeNamed(const char* name, const ZDataType* kind, const char* const* names,
                             unsigned count)
        : Kind(name), mNames(names), mNameCount(count)
    {
        this->mBaseType = kind;
    }

private:
    const char* const* mNames;
    unsigned mNameCount;
};

// The forty-one named types, in the order of registration.
class ZDataTypeReal : public ZDataTypeNamed<ZDataTypeNumber>
{
public:
    constexpr ZDataTypeReal();
};
class ZDataTypeInteger : public ZDataTypeNamed<ZDataTypeNumber>
{
public:
    constexpr ZDataTypeInteger();
};
class ZDataTypeAction : public ZDataTypeNamed<ZDataTypeNumber>
{
public:
    constexpr ZDataTypeAction();
};
class ZDataTypeIntensity : public ZDataTypeNamed<ZDataTypeNumber>
{
public:
    constexpr ZDataTypeIntensity();
};
class ZDataTypeConeAngle : public ZDataTypeNamed<ZDataTypeNumber>
{
public:
    constexpr ZDataTypeConeAngle();
};
class ZDataTypeFog : public ZDataTypeNamed<ZDataTypeNumber>
{
public:
    constexpr ZDataTypeFog();
};
class ZDataTypeShape : public ZDataTypeNamed<ZDataTypeNumber>
{
public:
    constexpr ZDataTypeShape();
};
class ZDataTypeFieldOfView : public ZDataTypeNamed<ZDataTypeNumber>
{
public:
    constexpr ZDataTypeFieldOfView();
};
class ZDataTypeFieldOfViewX : public ZDataTypeNamed<ZDataTypeNumber>
{
public:
    constexpr ZDataTypeFieldOfViewX();
};
class ZDataTypeFieldOfViewY : public ZDataTypeNamed<ZDataTypeNumber>
{
public:
    constexpr ZDataTypeFieldOfViewY();
};
class ZDataTypeOpticalCenterX : public ZDataTypeNamed<ZDataTypeNumber>
{
public:
    constexpr ZDataTypeOpticalCenterX();
};
class ZDataTypeOpticalCenterY : public ZDataTypeNamed<ZDataTypeNumber>
{
public:
    constexpr ZDataTypeOpticalCenterY();
};
class ZDataTypeRoll : public ZDataTypeNamed<ZDataTypeNumber>
{
public:
    constexpr ZDataTypeRoll();
};
class ZDataTypeCameraIndex : public ZDataTypeNamed<ZDataTypeNumber>
{
public:
    constexpr ZDataTypeCameraIndex();
};
class ZDataTypeTimeWarp : public ZDataTypeNamed<ZDataTypeNumber>
{
public:
    constexpr ZDataTypeTimeWarp();
};
class ZDataTypeVisibility : public ZDataTypeNamed<ZDataTypeNumber>
{
public:
    constexpr ZDataTypeVisibility();
};
class ZDataTypeBool : public ZDataTypeNamed<ZDataTypeNumber>
{
public:
    constexpr ZDataTypeBool();
};
class ZDataTypeEnum : public ZDataTypeNamed<ZDataTypeNumber>
{
public:
    constexpr ZDataTypeEnum();
};
class ZDataTypeColor : public ZDataTypeNamed<ZDataTypeVector>
{
public:
    constexpr ZDataTypeColor();
};
class ZDataTypeColorAndAlpha : public ZDataTypeNamed<ZDataTypeVector4>
{
public:
    constexpr ZDataTypeColorAndAlpha();
};
class ZDataTypeTranslationUV : public ZDataTypeNamed<ZDataTypeVector>
{
public:
    constexpr ZDataTypeTranslationUV();
};
class ZDataTypeScalingUV : public ZDataTypeNamed<ZDataTypeVector>
{
public:
    constexpr ZDataTypeScalingUV();
};
class ZDataTypeColorHSB : public ZDataTypeNamed<ZDataTypeVector>
{
public:
    constexpr ZDataTypeColorHSB();
};
class ZDataTypeTranslation : public ZDataTypeNamed<ZDataTypeVector>
{
public:
    constexpr ZDataTypeTranslation();
};
class ZDataTypeScaling : public ZDataTypeNamed<ZDataTypeVector>
{
public:
    constexpr ZDataTypeScaling();
};
class ZDataTypeRotation : public ZDataTypeNamed<ZDataTypeVector>
{
public:
    constexpr ZDataTypeRotation();
};
class ZDataTypeLclTranslation : public ZDataTypeNamed<ZDataTypeVector>
{
public:
    constexpr ZDataTypeLclTranslation();
};
class ZDataTypeLclScaling : public ZDataTypeNamed<ZDataTypeVector>
{
public:
    constexpr ZDataTypeLclScaling();
};
class ZDataTypeLclRotation : public ZDataTypeNamed<ZDataTypeVector>
{
public:
    constexpr ZDataTypeLclRotation();
};
class ZDataTypeMatrixTranslation : public ZDataTypeNamed<ZDataTypeMatrix>
{
public:
    constexpr ZDataTypeMatrixTranslation();
};
class ZDataTypeMatrixScaling : public ZDataTypeNamed<ZDataTypeMatrix>
{
public:
    constexpr ZDataTypeMatrixScaling();
};
class ZDataTypeMatrixRotation : public ZDataTypeNamed<ZDataTypeMatrix>
{
public:
    constexpr ZDataTypeMatrixRotation();
};
class ZDataTypeMatrixTransformation : public ZDataTypeNamed<ZDataTypeMatrix>
{
public:
    constexpr ZDataTypeMatrixTransformation();
};
class ZDataTypeOrientation : public ZDataTypeNamed<ZDataTypeVector>
{
public:
    constexpr ZDataTypeOrientation();
};
class ZDataTypeLookAt : public ZDataTypeNamed<ZDataTypeVector>
{
public:
    constexpr ZDataTypeLookAt();
};
class ZDataTypeQuaternion : public ZDataTypeNamed<ZDataTypeVector4>
{
public:
    constexpr ZDataTypeQuaternion();
};
class ZDataTypeLclQuaternion : public ZDataTypeNamed<ZDataTypeVector4>
{
public:
    constexpr ZDataTypeLclQuaternion();
};
class ZDataTypeOcclusion : public ZDataTypeNamed<ZDataTypeNumber>
{
public:
    constexpr ZDataTypeOcclusion();
};
class ZDataTypeWeight : public ZDataTypeNamed<ZDataTypeNumber>
{
public:
    constexpr ZDataTypeWeight();
};
class ZDataTypeIKReachTranslation : public ZDataTypeNamed<ZDataTypeNumber>
{
public:
    constexpr ZDataTypeIKReachTranslation();
};
class ZDataTypeIKReachRotation : public ZDataTypeNamed<ZDataTypeNumber>
{
public:
    constexpr ZDataTypeIKReachRotation();
};

// The singletons, in the order of registration; valid from program load on.
extern ZDataType* const gDataTypeNumber;
extern ZDataType* const gDataTypeTime;
extern ZDataType* const gDataTypeVector;
extern ZDataType* const gDataTypeVector4;
extern ZDataType* const gDataTypeMatrix;
extern ZDataType* const gDataTypeReal;
extern ZDataType* const gDataTypeInteger;
extern ZDataType* const gDataTypeAction;
extern ZDataType* const gDataTypeIntensity;
extern ZDataType* const gDataTypeConeAngle;
extern ZDataType* const gDataTypeFog;
extern ZDataType* const gDataTypeShape;
extern ZDataType* const gDataTypeFieldOfView;
extern ZDataType* const gDataTypeFieldOfViewX;
extern ZDataType* const gDataTypeFieldOfViewY;
extern ZDataType* const gDataTypeOpticalCenterX;
extern ZDataType* const gDataTypeOpticalCenterY;
extern ZDataType* const gDataTypeRoll;
extern ZDataType* const gDataTypeCameraIndex;
extern ZDataType* const gDataTypeTimeWarp;
extern ZDataType* const gDataTypeVisibility;
extern ZDataType* const gDataTypeBool;
extern ZDataType* const gDataTypeEnum;
extern ZDataType* const gDataTypeColor;
extern ZDataType* const gDataTypeColorAndAlpha;
extern ZDataType* const gDataTypeTranslationUV;
extern ZDataType* const gDataTypeScalingUV;
extern ZDataType* const gDataTypeColorHSB;
extern ZDataType* const gDataTypeTranslation;
extern ZDataType* const gDataTypeScaling;
extern ZDataType* const gDataTypeRotation;
extern ZDataType* const gDataTypeLclTranslation;
extern ZDataType* const gDataTypeLclScaling;
extern ZDataType* const gDataTypeLclRotation;
extern ZDataType* const gDataTypeMatrixTranslation;
extern ZDataType* const gDataTypeMatrixScaling;
extern ZDataType* const gDataTypeMatrixRotation;
extern ZDataType* const gDataTypeMatrixTransformation;
extern ZDataType* const gDataTypeOrientation;
extern ZDataType* const gDataTypeLookAt;
extern ZDataType* const gDataTypeQuaternion;
extern ZDataType* const gDataTypeLclQuaternion;
extern ZDataType* const gDataTypeOcclusion;
extern ZDataType* const gDataTypeWeight;
extern ZDataType* const gDataTypeIKReachTranslation;
extern ZDataType* const gDataTypeIKReachRotation;

} // namespace vyxplugins_200602_ZBaselib
