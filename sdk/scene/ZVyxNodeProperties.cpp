/*
 * Keeps a node's transform settings as plain values and makes property objects for them only on
 * demand. The constructor makes the four animatable properties and defers the rest;
 * MakeDeferredProperties later binds one object per table entry to the getters and setters, while
 * MakeReferences can add the two object references alone. Before that, FindBound,
 * GetBoundAsDoubles and SetBoundFromDoubles reach the values by name and index. The property
 * tables in the header generate the members, indices, names and switches, so these share one
 * order. PropertyListChanged and HandleEvent pass list and connection changes on to the owning
 * node.
 */
#include "sdk/scene/ZVyxNodeProperties.h"

#include "sdk/object/ZPropertyType.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSceneClasses.h"

#include <bit>
#include <cstring>
#include <initializer_list>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Indexed by the stored enumeration value, so the order is fixed; 0, the first, is what a reset
// gives.
const char* const kRotationOrderNames[] = {"Euler XYZ", "Euler XZY", "Euler YZX", "Euler YXZ",
                                           "Euler ZXY", "Euler ZYX", "Spheric XYZ"};
const char* const kInheritTypeNames[] = {"RrSs", "RrSs", "Rrs"};

template <class T, size_t N> const char* NameAt(const T (&names)[N], int value)
{
    // Values outside the table give null: among the seven rotation orders 6 is "Spheric XYZ",
    // while 7 and -1 have no name.
    return value >= 0 && static_cast<size_t>(value) < N ? names[value] : nullptr;
}

// Made without an owner: the owner places it in its array itself. The name is a literal.
ZPropertyObjectList* CreateNodeReference(ZObject* owner, const char* name)
{
    ZPropertyObjectList* list =
        CreateObjectListProperty(nullptr, name, false, ZClassIdOf_ZVyxNodeProperties, 1, ZPlug::kAcceptsSources, 0, true);
    if (!list) return nullptr;
    owner->ConnectReferenceTo(list);
    // The filter is built from the class of ZVyxNodeProperties, so a reference is meant for
    // another node's property object, from which GetNode leads to the node.
    list->SetFilter(ZClassInfoTable::GetFilter(ZClassIdOf_ZVyxNodeProperties), 0);
    list->InitStateFlags(0x1);
    return list;
}

// The bound properties and the two object references.
#define VYX_NODE_PROPERTY_COUNT(T, Name, flags) +1
// Each table entry expands to +1, so this sums to 2 + 61 + 2 = 65. The four animatable properties
// are not counted.
constexpr int kNodeDeclaredCount = 2 VYX_NODE_BOUND_PROPERTIES(VYX_NODE_PROPERTY_COUNT)
    VYX_NODE_BOUND_PROPERTIES_AFTER_REFERENCES(VYX_NODE_PROPERTY_COUNT);
#undef VYX_NODE_PROPERTY_COUNT
} // namespace

VYX_DEFINE_CLASS_IDENTITY(ZVyxNodeProperties, ZVyxPropertyHandler, ZClassIdOf_ZVyxNodeProperties,
                          ZClassInfoOf_ZVyxNodeProperties)

struct ZVyxNodeProperties::BoundProperties : public ZHookAllocated
{
// The entry for RotationOrder becomes ZPropertyTemplate<int> mPropertyRotationOrder. The property
// array is given the addresses of these members, so the block must stay in place for as long as
// the array refers to them.
#define VYX_NODE_PROPERTY_OBJECT(T, Name, flags) ZPropertyTemplate<T> mProperty##Name;
    VYX_NODE_BOUND_PROPERTIES(VYX_NODE_PROPERTY_OBJECT)
    VYX_NODE_BOUND_PROPERTIES_AFTER_REFERENCES(VYX_NODE_PROPERTY_OBJECT)
#undef VYX_NODE_PROPERTY_OBJECT
};

const ZVyxNodeProperties::BoundValues& ZVyxNodeProperties::GetNewValues()
{
    // Built once, on the first call, and read by all nodes that have no values of their own. The
    // damping numbers and preferred angles are not set here; they keep the 0 of their member
    // initialisers.
    static const BoundValues values = []
    {
        BoundValues v;
        v.mShow = true;
        v.mNegativePercentShapeSupport = true;
        ResetTransformValuesOf(v);
        return v;
    }();
    return values;
}

ZVyxNodeProperties::BoundValues* ZVyxNodeProperties::OwnValues()
{
    // Copy on first write: the block starts as a copy of a new node's values, so fields nobody has
    // set still read the same. Callers must test for null, which means the allocation failed.
    if (!mValues) mValues = ZNew<BoundValues>(GetNewValues());
    return mValues;
}

ZVyxNodeProperties::ZVyxNodeProperties(ZVyxNode* owner) : mOwner(owner)
{

    // These four are made at once, unlike the bound properties, which are later inserted ahead of
    // them from position 0.
    mLclTranslation = CreateAnimatedProperty(this, "Lcl Translation", "Lcl Translation", true);
    mLclRotation = CreateAnimatedProperty(this, "Lcl Rotation", "Lcl Rotation", true);
    mLclScaling = CreateAnimatedProperty(this, "Lcl Scaling", "Lcl Scaling", true);
    mVisibility = CreateAnimatedProperty(this, "Visibility", "Visibility", true);
    const double ones[3] = {1.0, 1.0, 1.0};
    // The neutral scale and the visible state are 1, so these two need a value of their own;
    // either pointer may be null if its creation failed.
    if (mLclScaling) mLclScaling->SetValueAsDoubles(ones);
    if (mVisibility) mVisibility->SetValueAsDouble(1.0);
    // Last: everything above went through the array without making them.
    DeferProperties();
}

ZVyxNodeProperties::~ZVyxNodeProperties()
{
    // Must come first: the array points at members of mBound, and those objects read their values
    // through getters that use mValues.
    TearDown();
    delete mBound;
    mBound = nullptr;
    ZDelete(mValues);
    mValues = nullptr;
}

void ZVyxNodeProperties::MakeDeferredProperties()
{
    // mBound marks the work as done, so the properties cannot be inserted twice.
    if (mBound) return;
    mBound = new BoundProperties;
    if (!mBound) return;
    // Their arrival changes nothing the node's handles stand for.
    mMakingBound = true;
    BoundProperties& b = *mBound;
    // Ahead of the animatable properties, in the order files store them: the first table, the
    // two object references, the second table.
    int at = 0;
    ReserveProperties(kNodeDeclaredCount);
// Each object is bound to the getter and setter of the same name, so it works on the values in
// mValues or the shared defaults. The position at moves on by one per entry, which keeps the array
// in table order.
#define VYX_NODE_PROPERTY_BIND(T, Name, flags)                                                               \
    b.mProperty##Name.BindTo(#Name, this, &ZVyxNodeProperties::Get##Name, &ZVyxNodeProperties::Set##Name);    \
    InsertDeclaredProperty(at++, &b.mProperty##Name);                                                         \
    b.mProperty##Name.InitStateFlags(flags);
    // These 61 entries take positions 0 to 60. References that MakeReferences put at 0 and 1 are
    // pushed along to 61 and 62, which is where at points when the loop below reaches them.
    VYX_NODE_BOUND_PROPERTIES(VYX_NODE_PROPERTY_BIND)
    // References made before stand there already.
    for (ZPropertyObjectList** list : {&mLookAt, &mUpVector})
    {
        if (!*list)
        {
            *list = CreateNodeReference(this, list == &mLookAt ? "LookAtProperty" : "UpVectorProperty");
            if (*list) InsertDeclaredProperty(at, *list);
        }
        // Only a reference that exists takes up a position; if its creation failed, the next
        // property moves up and no gap is left.
        if (*list) ++at;
    }
    VYX_NODE_BOUND_PROPERTIES_AFTER_REFERENCES(VYX_NODE_PROPERTY_BIND)
#undef VYX_NODE_PROPERTY_BIND

    b.mPropertyRotationOrder.SetPropertyType(ePropertyTypeEnum);
    // The value itself is a plain int; the enumeration type and this callback let a reader of the
    // property get a name for it.
    b.mPropertyRotationOrder.GetInfo().SetEnumNameCallback(
        static_cast<ZEnumNameCallback>(&ZVyxNodeProperties::GetRotationOrderName));
    b.mPropertyInheritType.SetPropertyType(ePropertyTypeEnum);
    b.mPropertyInheritType.GetInfo().SetEnumNameCallback(
        static_cast<ZEnumNameCallback>(&ZVyxNodeProperties::GetInheritTypeName));
    // While the flag is set, PropertyListChanged skips preparing the node's handles, so a return
    // added above must clear it too or later arrivals would be missed.
    mMakingBound = false;
}

void ZVyxNodeProperties::MakeReferences()
{
    // Once the properties are no longer deferred, MakeDeferredProperties has dealt with the
    // references and there is nothing to do here.
    if (!ArePropertiesDeferred()) return;
    // Their arrival changes nothing the node's handles stand for, as with the bound ones.
    mMakingBound = true;
    int at = 0;
    // Inserts at the front of the array, LookAtProperty at 0 and UpVectorProperty at 1, ahead of
    // the animatable properties. On a repeated call both exist and the loop only counts.
    for (ZPropertyObjectList** list : {&mLookAt, &mUpVector})
    {
        if (!*list)
        {
            *list = CreateNodeReference(this, list == &mLookAt ? "LookAtProperty" : "UpVectorProperty");
            if (*list) InsertDeclaredProperty(at, *list);
        }
        if (*list) ++at;
    }
    mMakingBound = false;
}

namespace
{
// Follows the same sequence as BoundIndex in the header, so one index serves for the name, the
// value and the object: LookAtProperty is 61 in both.
const char* const kBoundNames[] = {
#define VYX_NODE_PROPERTY_NAME(T, Name, flags) #Name,
    VYX_NODE_BOUND_PROPERTIES(VYX_NODE_PROPERTY_NAME) "LookAtProperty",
    "UpVectorProperty",
    VYX_NODE_BOUND_PROPERTIES_AFTER_REFERENCES(VYX_NODE_PROPERTY_NAME)
#undef VYX_NODE_PROPERTY_NAME
};
// Checks the number of names only; a change of order in one place would still compile.
static_assert(sizeof(kBoundNames) / sizeof(kBoundNames[0]) == ZVyxNodeProperties::kBoundCount);

// What the property objects' double conversions do for each value type.
void BoundToDoubles(bool value, double* values)
{
    values[0] = value ? 1.0 : 0.0;
}
void BoundToDoubles(int value, double* values)
{
    values[0] = value;
}
void BoundToDoubles(double value, double* values)
{
    values[0] = value;
}
void BoundToDoubles(const ZgeTVector& value, double* values)
{
    // Writes three numbers where the other types write one, so a caller that does not know the
    // type must provide room for three. The w component is not passed on.
    for (int i = 0; i < 3; ++i) values[i] = value.mData[i];
}
bool BoundFromDoubles(const double* values, bool, bool& out)
{
    // The test is made on the truncated whole number, not on the double, so a fraction that
    // truncates to 0 counts as false.
    out = ZProperty::TruncateToInt(values[0]) != 0;
    return true;
}
bool BoundFromDoubles(const double* values, bool, int& out)
{
    out = ZProperty::TruncateToInt(values[0]);
    return true;
}
bool BoundFromDoubles(const double* values, bool, double& out)
{
    out = values[0];
    return true;
}
// A single number does not set a vector.
bool BoundFromDoubles(const double* values, bool single, ZgeTVector& out)
{
    // With single set, only values[0] is meant to be there, and the next line would read two more.
    if (single) return false;
    out = ZgeTVector(values[0], values[1], values[2], 1.0);
    return true;
}
} // namespace

int ZVyxNodeProperties::FindBound(const char* name, int guess)
{
    if (!name) return -1;
    // A reader going through a file in order can pass the last index plus one and pay for a single
    // comparison: "RotationOffset" with guess 1 returns at once, with guess 0 it is found by the
    // scan. A guess outside the table is allowed and just skipped.
    if (guess >= 0 && guess < kBoundCount && std::strcmp(kBoundNames[guess], name) == 0) return guess;
    for (int i = 0; i < kBoundCount; ++i)
        if (std::strcmp(kBoundNames[i], name) == 0) return i;
    return -1;
}

const char* ZVyxNodeProperties::GetBoundName(int index)
{
    return index >= 0 && index < kBoundCount ? kBoundNames[index] : nullptr;
}

bool ZVyxNodeProperties::TakesBoundValues() const
{
    // The setters raise no events. If one of these conditions fails, somebody may depend on
    // hearing of the change, and the value has to go through the property object.
    return AreBoundPropertiesDeferred() && !GetOwner() && !GetReference() && GetListenerCount() == 0;
}

void ZVyxNodeProperties::GetBoundAsDoubles(int index, double* values)
{
    // The references and indices outside the table reach the default case and leave the caller's
    // numbers as they were. The getters are virtual, so an override is respected.
    switch (index)
    {
#define VYX_NODE_PROPERTY_GET(T, Name, flags)                                                                \
    case kBound##Name: BoundToDoubles(Get##Name(), values); break;
        VYX_NODE_BOUND_PROPERTIES(VYX_NODE_PROPERTY_GET)
        VYX_NODE_BOUND_PROPERTIES_AFTER_REFERENCES(VYX_NODE_PROPERTY_GET)
#undef VYX_NODE_PROPERTY_GET
    default: break;
    }
}

void ZVyxNodeProperties::SetBoundFromDoubles(int index, const double* values, bool single)
{
    // When the conversion refuses, as for RotationPivot with a single number, the setter is not
    // called and the old value stays. Setting AxisLen to 10 on an untouched node allocates
    // nothing, because the setter sees that it equals the shared default.
    switch (index)
    {
#define VYX_NODE_PROPERTY_SET(T, Name, flags)                                                                \
    case kBound##Name:                                                                                        \
    {                                                                                                         \
        T value{};                                                                                            \
        if (BoundFromDoubles(values, single, value)) Set##Name(value);                                        \
        break;                                                                                                \
    }
        VYX_NODE_BOUND_PROPERTIES(VYX_NODE_PROPERTY_SET)
        VYX_NODE_BOUND_PROPERTIES_AFTER_REFERENCES(VYX_NODE_PROPERTY_SET)
#undef VYX_NODE_PROPERTY_SET
    default: break;
    }
}

ZProperty* ZVyxNodeProperties::GetBoundObject(int index)
{
    // Asking for one object makes the whole set. The references are answered before mBound is
    // tested, since they are separate objects and can exist when the block could not be allocated.
    MakeDeferredPropertiesNow();
    if (index == kBoundLookAtProperty) return mLookAt;
    if (index == kBoundUpVectorProperty) return mUpVector;
    if (!mBound) return nullptr;
    switch (index)
    {
#define VYX_NODE_PROPERTY_OBJECT_AT(T, Name, flags)                                                          \
    case kBound##Name: return &mBound->mProperty##Name;
        VYX_NODE_BOUND_PROPERTIES(VYX_NODE_PROPERTY_OBJECT_AT)
        VYX_NODE_BOUND_PROPERTIES_AFTER_REFERENCES(VYX_NODE_PROPERTY_OBJECT_AT)
#undef VYX_NODE_PROPERTY_OBJECT_AT
    default: return nullptr;
    }
}

void ZVyxNodeProperties::ResetTransformValues()
{
    // Straight into the values: the setters store without events. A new node's are reset.
    if (mValues) ResetTransformValuesOf(*mValues);
}

// GetNewValues calls this while building its static block, so nothing here may call GetNewValues
// in turn. Fields not named below keep what they hold: the damping ranges and strengths, the
// preferred angles, mShow and mNegativePercentShapeSupport.
void ZVyxNodeProperties::ResetTransformValuesOf(BoundValues& v)
{
    const ZgeTVector zero(0.0, 0.0, 0.0, 1.0);
    for (ZgeTVector* vector :
         {&v.mRotationOffset, &v.mRotationPivot, &v.mRotationPivotUpdateOffset, &v.mScalingOffset, &v.mScalingPivot,
          &v.mScalingPivotUpdateOffset, &v.mTranslationMin, &v.mTranslationMax, &v.mRotationMin, &v.mRotationMax,
          &v.mScalingMin, &v.mScalingMax, &v.mPreRotation, &v.mPostRotation, &v.mGeometricTranslation,
          &v.mGeometricRotation})
        *vector = zero;
    // Kept out of the loop above because the neutral scale is 1, not 0. The scaling limits do
    // become 0, but together with their switches, which go off below.
    v.mGeometricScaling = ZgeTVector(1.0, 1.0, 1.0, 1.0);
    for (bool* flag :
         {&v.mTranslationActive, &v.mRotationActive, &v.mScalingActive, &v.mRotationSpaceForLimitOnly,
          &v.mTranslationMinX, &v.mTranslationMinY, &v.mTranslationMinZ, &v.mTranslationMaxX, &v.mTranslationMaxY,
          &v.mTranslationMaxZ, &v.mRotationMinX, &v.mRotationMinY, &v.mRotationMinZ, &v.mRotationMaxX,
          &v.mRotationMaxY, &v.mRotationMaxZ, &v.mScalingMinX, &v.mScalingMinY, &v.mScalingMinZ, &v.mScalingMaxX,
          &v.mScalingMaxY, &v.mScalingMaxZ, &v.mQuaternionInterpolate})
        *flag = false;
    v.mRotationOrder = 0;
    v.mInheritType = 0;
    v.mAxisLen = 10.0;
    v.mRotationStiffnessX = 0.0;
    v.mRotationStiffnessY = 0.0;
    v.mRotationStiffnessZ = 0.0;
}

void ZVyxNodeProperties::OnPropertyChanged(ZVyxProperty* handle)
{
    // Passes a changed property on to the node, which brings the defaults of its animation
    // channels in line. The owner may be null.
    if (mOwner) mOwner->UpdateChannelDefaults(handle);
}

ZVyxObject* ZVyxNodeProperties::GetOwnerObject()
{
    return mOwner;
}

const char* ZVyxNodeProperties::GetRotationOrderName(int value)
{
    return NameAt(kRotationOrderNames, value);
}

const char* ZVyxNodeProperties::GetInheritTypeName(int value)
{
    return NameAt(kInheritTypeNames, value);
}

bool ZVyxNodeProperties::PropertyListChanged(int event, ZProperty* property, bool flag)
{
    // A property about to arrive finds the handles of the node as built made.
    if (event == 8 && mOwner && !mMakingBound) mOwner->MakePropertyHandlesBeforeChange();
    // A property about to leave takes its links along, so no curve writes into it afterwards,
    // and its handle forgets it.
    if (event == 9 && mOwner && property && !mOwnerLeaving)
    {
        // Skipped when the owner is leaving, because the node has then dropped its links and
        // handles already.
        mOwner->RemovePropertyLinksOf(property);
        mOwner->ForgetPropertyHandleOf(property);
    }
    // The base class gets the event last, after the node has adjusted its links and handles, and
    // its answer is the one returned.
    return ZVyxPropertyHandler::PropertyListChanged(event, property, flag);
}

bool ZVyxNodeProperties::HandleEvent(const ZPlugChain* chain, int code, ZPlug* plug, int index, ZPlug* other,
                                     int flags, void* data)
{
    // Done for any event on this object, before the code is looked at, so the node does not go on
    // using a parent it remembered from before a connection changed.
    if (plug == this && mOwner) mOwner->ForgetParent();
    if (plug == this && mOwner && other && other->Is(ZClassIdOf_ZVyxNodeProperties))
    {
        // In the events handled here the other end is the property object of a child node. It may
        // have no node, hence the null tests below.
        ZVyxNode* child = static_cast<ZVyxNodeProperties*>(other)->mOwner;
        if (child) child->ForgetParent();
        switch (code)
        {
        case kPlugEventAskSrc:
            // A child the node does not accept is answered with false here, without asking the
            // base class.
            if (child && !mOwner->AcceptsChild(child)) return false;
            break;
        case kPlugEventSrcConnected:
            // The child takes over its new parent's scene root on connecting and loses it on
            // disconnecting, so its root follows the hierarchy.
            if (child) child->SetSceneRoot(mOwner->GetSceneRoot(), 0);
            break;
        case kPlugEventSrcDisconnected:
            if (child) child->SetSceneRoot(nullptr, 0);
            break;
        default: break;
        }
    }
    // Reached in all cases but a refused child, so the base class still handles the events acted
    // on above.
    return ZVyxPropertyHandler::HandleEvent(chain, code, plug, index, other, flags, data);
}
} // namespace vyxplugins_200602
