#pragma once
// The property object of a node: its transform settings, limits, pivots, display switches and
// two object references as bound properties, then its four animatable properties. The names,
// order, types and defaults are what VYX files store. The bound properties and the references
// are made when the property array is first read or changed; their values live here from the
// start.
#include "sdk/base/ZgeVector.h"
#include "sdk/object/ZProperty.h"
#include "sdk/object/ZPropertyList.h"
#include "sdk/object/ZPropertyType.h"
#include "sdk/object/ZVyxPropertyHandler.h"

#include <bit>
#include <cstdint>

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZgeTVector;
using vyxplugins_200602_ZBaselib::ZPlugChain;
using vyxplugins_200602_ZBaselib::ZPropertyObjectList;
using vyxplugins_200602_ZBaselib::ZPropertyTemplate;

class ZVyxNode;

// The bound properties in list order: value type, name, second-flags bits. The object references
// "LookAtProperty" and "UpVectorProperty" follow the first table, "Show" and
// "NegativePercentShapeSupport" the second.
#define VYX_NODE_BOUND_PROPERTIES(X)                                                                         \
    X(bool, QuaternionInterpolate, 0)                                                                         \
    X(ZgeTVector, RotationOffset, 0)                                                                          \
    X(ZgeTVector, RotationPivot, 0)                                                                           \
    X(ZgeTVector, RotationPivotUpdateOffset, ZProperty::kStateNotSaved)                                       \
    X(ZgeTVector, ScalingOffset, 0)                                                                           \
    X(ZgeTVector, ScalingPivot, 0)                                                                            \
    X(ZgeTVector, ScalingPivotUpdateOffset, ZProperty::kStateNotSaved)                                        \
    X(bool, TranslationActive, 0)                                                                             \
    X(ZgeTVector, TranslationMin, 0)                                                                          \
    X(ZgeTVector, TranslationMax, 0)                                                                          \
    X(bool, TranslationMinX, 0)                                                                               \
    X(bool, TranslationMinY, 0)                                                                               \
    X(bool, TranslationMinZ, 0)                                                                               \
    X(bool, TranslationMaxX, 0)                                                                               \
    X(bool, TranslationMaxY, 0)                                                                               \
    X(bool, TranslationMaxZ, 0)                                                                               \
    X(int, RotationOrder, 0)                                                                                  \
    X(bool, RotationSpaceForLimitOnly, 0)                                                                     \
    X(double, RotationStiffnessX, 0)                                                                          \
    X(double, RotationStiffnessY, 0)                                                                          \
    X(double, RotationStiffnessZ, 0)                                                                          \
    X(double, AxisLen, 0)                                                                                     \
    X(ZgeTVector, PreRotation, 0)                                                                             \
    X(ZgeTVector, PostRotation, 0)                                                                            \
    X(bool, RotationActive, 0)                                                                                \
    X(ZgeTVector, RotationMin, 0)                                                                             \
    X(ZgeTVector, RotationMax, 0)                                                                             \
    X(bool, RotationMinX, 0)                                                                                  \
    X(bool, RotationMinY, 0)                                                                                  \
    X(bool, RotationMinZ, 0)                                                                                  \
    X(bool, RotationMaxX, 0)                                                                                  \
    X(bool, RotationMaxY, 0)                                                                                  \
    X(bool, RotationMaxZ, 0)                                                                                  \
    X(int, InheritType, 0)                                                                                    \
    X(bool, ScalingActive, 0)                                                                                 \
    X(ZgeTVector, ScalingMin, 0)                                                                              \
    X(ZgeTVector, ScalingMax, 0)                                                                              \
    X(bool, ScalingMinX, 0)                                                                                   \
    X(bool, ScalingMinY, 0)                                                                                   \
    X(bool, ScalingMinZ, 0)                                                                                   \
    X(bool, ScalingMaxX, 0)                                                                                   \
    X(bool, ScalingMaxY, 0)                                                                                   \
    X(bool, ScalingMaxZ, 0)                                                                                   \
    X(ZgeTVector, GeometricTranslation, 0)                                                                    \
    X(ZgeTVector, GeometricRotation, 0)                                                                       \
    X(ZgeTVector, GeometricScaling, 0)                                                                        \
    X(double, MinDampRangeX, 0)                                                                               \
    X(double, MinDampRangeY, 0)                                                                               \
    X(double, MinDampRangeZ, 0)                                                                               \
    X(double, MaxDampRangeX, 0)                                                                               \
    X(double, MaxDampRangeY, 0)                                                                               \
    X(double, MaxDampRangeZ, 0)                                                                               \
    X(double, MinDampStrengthX, 0)                                                                            \
    X(double, MinDampStrengthY, 0)                                                                            \
    X(double, MinDampStrengthZ, 0)                                                                            \
    X(double, MaxDampStrengthX, 0)                                                                            \
    X(double, MaxDampStrengthY, 0)                                                                            \
    X(double, MaxDampStrengthZ, 0)                                                                            \
    X(double, PreferedAngleX, 0)                                                                              \
    X(double, PreferedAngleY, 0)                                                                              \
    X(double, PreferedAngleZ, 0)
#define VYX_NODE_BOUND_PROPERTIES_AFTER_REFERENCES(X)                                                        \
    X(bool, Show, 0)                                                                                          \
    X(bool, NegativePercentShapeSupport, 0)

class ZVyxNodeProperties : public ZVyxPropertyHandler
{
public:
    explicit ZVyxNodeProperties(ZVyxNode* owner);
    ~ZVyxNodeProperties() override;
    VYX_DECLARE_CLASS_IDENTITY()

    void OnPropertyChanged(ZVyxProperty* handle) override;
    ZVyxObject* GetOwnerObject() override;
    ZVyxNode* GetNode() const { return mOwner; }
    bool HandleEvent(const ZPlugChain* chain, int code, ZPlug* plug, int index, ZPlug* other, int flags,
                     void* data) override;
    bool PropertyListChanged(int event, ZProperty* property, bool flag) override;

    // A setter stores its value without events (x, y and z of a vector); a getter answers the
    // stored value, a vector with w 1. The values are held apart once one differs from a new
    // node's: most nodes keep every one of them.
#define VYX_NODE_PROPERTY_ACCESSORS(T, Name, flags)                                                          \
    virtual void Set##Name(T value)                                                                           \
    {                                                                                                         \
        if (!mValues && Same(GetNewValues().m##Name, value)) return;                                          \
        if (BoundValues* values = OwnValues()) Store(values->m##Name, value);                                 \
    }                                                                                                         \
    virtual T Get##Name() { return Load(GetBoundValues().m##Name); }
    VYX_NODE_BOUND_PROPERTIES(VYX_NODE_PROPERTY_ACCESSORS)
    VYX_NODE_BOUND_PROPERTIES_AFTER_REFERENCES(VYX_NODE_PROPERTY_ACCESSORS)
#undef VYX_NODE_PROPERTY_ACCESSORS

    // The object references, made alone when the bound properties are not made yet (a target
    // costs two lists, not the whole set); null when out of memory.
    ZPropertyObjectList* GetLookAtProperty()
    {
        MakeReferences();
        return mLookAt;
    }
    ZPropertyObjectList* GetUpVectorProperty()
    {
        MakeReferences();
        return mUpVector;
    }
    // The same as made so far (null before), for a reading that makes nothing.
    ZPropertyObjectList* GetMadeLookAtProperty() const { return mLookAt; }
    ZPropertyObjectList* GetMadeUpVectorProperty() const { return mUpVector; }
    bool IsReference(const ZProperty* property) const
    {
        return property && (property == mLookAt || property == mUpVector);
    }
    ZProperty* GetLclTranslation() const { return mLclTranslation; }
    ZProperty* GetLclRotation() const { return mLclRotation; }
    ZProperty* GetLclScaling() const { return mLclScaling; }
    ZProperty* GetVisibility() const { return mVisibility; }

    // The node is going and has dropped its links and handles in one sweep: its properties leave
    // without unlinking one by one.
    void SetOwnerLeaving() { mOwnerLeaving = true; }

    // Whether the bound property objects are still to be made: nothing can listen to them yet.
    bool AreBoundPropertiesDeferred() const { return ArePropertiesDeferred(); }

    // The bound values in one block, kept and put back around a change that is not to last.
    struct BoundValues
    {
#define VYX_NODE_PROPERTY_MEMBERS(T, Name, flags) T m##Name{};
        VYX_NODE_BOUND_PROPERTIES(VYX_NODE_PROPERTY_MEMBERS)
        VYX_NODE_BOUND_PROPERTIES_AFTER_REFERENCES(VYX_NODE_PROPERTY_MEMBERS)
#undef VYX_NODE_PROPERTY_MEMBERS
    };
    const BoundValues& GetBoundValues() const { return mValues ? *mValues : GetNewValues(); }
    void SetBoundValues(const BoundValues& values)
    {
        if (BoundValues* own = OwnValues()) *own = values;
    }
    // The values of a new node, after ResetTransformValues.
    static const BoundValues& GetNewValues();
    // The transform's offsets, pivots, limits and geometric transform to identity, its limits
    // off, rotation order and inheritance to their first kind, axis length 10.
    void ResetTransformValues();
    // The same on a block of values (a new node's are made so).
    static void ResetTransformValuesOf(BoundValues& values);
    // The bound properties a file stores, in list order, as their objects would give them:
    // visit(name, type, values), a flag as 0 or 1, a vector as x, y, z; the object references
    // with no values.
#define VYX_NODE_PROPERTY_SAVED(T, Name, flags) +((flags) & ZProperty::kStateNotSaved ? 0 : 1)
    static constexpr int kSavedBoundCount = 2 VYX_NODE_BOUND_PROPERTIES(VYX_NODE_PROPERTY_SAVED)
        VYX_NODE_BOUND_PROPERTIES_AFTER_REFERENCES(VYX_NODE_PROPERTY_SAVED);
#undef VYX_NODE_PROPERTY_SAVED
    template <class F> void ForEachSavedBoundValue(F&& visit) const
    {
#define VYX_NODE_PROPERTY_VISIT(T, Name, flags)                                                               \
        if (!((flags) & ZProperty::kStateNotSaved))                                                           \
        {                                                                                                     \
            double values[3] = {0.0, 0.0, 0.0};                                                               \
            const int type = PlainValue(GetBoundValues().m##Name, values);                                             \
            visit(#Name, type, static_cast<const double*>(values));                                           \
        }
        VYX_NODE_BOUND_PROPERTIES(VYX_NODE_PROPERTY_VISIT)
        const int object = vyxplugins_200602_ZBaselib::ePropertyTypeObject;
        visit("LookAtProperty", object, static_cast<const double*>(nullptr));
        visit("UpVectorProperty", object, static_cast<const double*>(nullptr));
        VYX_NODE_BOUND_PROPERTIES_AFTER_REFERENCES(VYX_NODE_PROPERTY_VISIT)
#undef VYX_NODE_PROPERTY_VISIT
    }

    // The bound properties and the two object references in list order, for a reader that
    // keeps them as values while their objects are not made (as ForEachSavedBoundValue does for
    // a writer).
    enum BoundIndex
    {
#define VYX_NODE_PROPERTY_INDEX(T, Name, flags) kBound##Name,
        VYX_NODE_BOUND_PROPERTIES(VYX_NODE_PROPERTY_INDEX) kBoundLookAtProperty,
        kBoundUpVectorProperty,
        VYX_NODE_BOUND_PROPERTIES_AFTER_REFERENCES(VYX_NODE_PROPERTY_INDEX) kBoundCount
#undef VYX_NODE_PROPERTY_INDEX
    };
    // The index of the name, or -1; the guess is looked at first (a file lists them in order).
    static int FindBound(const char* name, int guess);
    static const char* GetBoundName(int index);
    // Whether values may go straight into the bound values: the objects are not made and nobody
    // would hear of a change to them.
    bool TakesBoundValues() const;
    // The values as the object's GetValueAsDoubles gives them; its SetValueAsDouble (single) or
    // SetValueAsDoubles. The references have no values.
    void GetBoundAsDoubles(int index, double* values);
    void SetBoundFromDoubles(int index, const double* values, bool single);
    // The object at the index, all of them made first; null when out of memory.
    ZProperty* GetBoundObject(int index);

    const char* GetRotationOrderName(int value);
    const char* GetInheritTypeName(int value);

private:
    static void Store(ZgeTVector& to, const ZgeTVector& from)
    {
        to = ZgeTVector(from.mData[0], from.mData[1], from.mData[2], 1.0);
    }
    template <class T> static void Store(T& to, T from) { to = from; }
    static ZgeTVector Load(const ZgeTVector& from)
    {
        return ZgeTVector(from.mData[0], from.mData[1], from.mData[2], 1.0);
    }
    template <class T> static T Load(const T& from) { return from; }
    // Whether storing value would leave what is stored unchanged, to the bit.
    static bool Same(const ZgeTVector& stored, const ZgeTVector& value)
    {
        for (int i = 0; i < 3; ++i)
            if (!Same(stored.mData[i], value.mData[i])) return false;
        return true;
    }
    static bool Same(double stored, double value)
    {
        return std::bit_cast<uint64_t>(stored) == std::bit_cast<uint64_t>(value);
    }
    template <class T> static bool Same(T stored, T value) { return stored == value; }
    // The node's own values, made from a new node's when first changed; null without memory.
    BoundValues* OwnValues();
    static int PlainValue(bool value, double* values)
    {
        values[0] = value ? 1.0 : 0.0;
        return vyxplugins_200602_ZBaselib::ePropertyTypeBool;
    }
    // The two whole-number properties, "RotationOrder" and "InheritType", are enumerations.
    static int PlainValue(int value, double* values)
    {
        values[0] = double(value);
        return vyxplugins_200602_ZBaselib::ePropertyTypeEnum;
    }
    static int PlainValue(double value, double* values)
    {
        values[0] = value;
        return vyxplugins_200602_ZBaselib::ePropertyTypeDouble;
    }
    static int PlainValue(const ZgeTVector& value, double* values)
    {
        for (int i = 0; i < 3; ++i) values[i] = value.mData[i];
        return vyxplugins_200602_ZBaselib::ePropertyTypeVector3D;
    }

    // The bound property objects, made when the property array is first read or changed: most
    // nodes are built, placed and destroyed without anyone asking for them.
    struct BoundProperties;
    void MakeDeferredProperties() override;
    // The references first in the array, ahead of the bound properties still to be made there.
    void MakeReferences();

    ZVyxNode* mOwner;
    BoundProperties* mBound = nullptr;
    bool mMakingBound = false;
    bool mOwnerLeaving = false;
    BoundValues* mValues = nullptr;
    ZPropertyObjectList* mLookAt = nullptr;
    ZPropertyObjectList* mUpVector = nullptr;
    ZProperty* mLclTranslation = nullptr;
    ZProperty* mLclRotation = nullptr;
    ZProperty* mLclScaling = nullptr;
    ZProperty* mVisibility = nullptr;
};
} // namespace vyxplugins_200602
