#pragma once
// One object's animation for one take: the take's name and the tree of animation channels,
// with lookups of the curves by channel path.
#include "sdk/base/ZErrorStatus.h"
#include "sdk/base/ZString.h"
#include "sdk/base/ZgeVector.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/scene/ZVyxObject.h"

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZDataType;
using vyxplugins_200602_ZBaselib::ZErrorStatus;
using vyxplugins_200602_ZBaselib::ZgeTVector;
using vyxplugins_200602_ZBaselib::ZTime;
using vyxplugins_200602_ZFCurve::ZFCurve;
using vyxplugins_200602_ZFCurve::ZFCurveNode;
using vyxplugins_200602_ZFCurve::ZFCurveNodeSnapshot;

class ZVyxProperty;

// Accessors of the channels of a vector "Name" / "X", "Y", "Z".
#define VYX_TAKE_VECTOR_ACCESSORS(Accessor, channel)                                                          \
    ZFCurve* Get##Accessor##X() { return GetCurve(channel, "X", static_cast<const char*>(nullptr)); }        \
    ZFCurve* Get##Accessor##Y() { return GetCurve(channel, "Y", static_cast<const char*>(nullptr)); }        \
    ZFCurve* Get##Accessor##Z() { return GetCurve(channel, "Z", static_cast<const char*>(nullptr)); }
#define VYX_TAKE_SCALAR_ACCESSOR(Accessor, channel)                                                           \
    ZFCurve* Get##Accessor() { return GetCurve(channel, static_cast<const char*>(nullptr), static_cast<const char*>(nullptr)); }
// Accessors of the per-source channels of constraints: the source name followed by a suffix.
#define VYX_TAKE_SOURCE_VECTOR_ACCESSORS(Accessor, suffix)                                                    \
    ZFCurve* Get##Accessor##X(const ZVyxObject* source) { return GetSourceCurve(source, suffix, "X"); }     \
    ZFCurve* Get##Accessor##Y(const ZVyxObject* source) { return GetSourceCurve(source, suffix, "Y"); }     \
    ZFCurve* Get##Accessor##Z(const ZVyxObject* source) { return GetSourceCurve(source, suffix, "Z"); }

class ZVyxTakeNode : public ZHookAllocated
{
public:
    enum EError
    {
        eCurveNotFound = 0,
        eErrorCount
    };

    explicit ZVyxTakeNode(const char* name);
    // A take whose tree, root included, is made on first use, by the fill (see SetPendingFill).
    ZVyxTakeNode(const char* name, void (*fill)(void* owner, ZVyxTakeNode* take), void* owner);
    // A deep copy of the other's channel tree, with its time warps referenced again.
    ZVyxTakeNode(const ZVyxTakeNode& other);
    // The same copy, made of other's tree as it is now when first used (see GetPendingCopy); null
    // when out of memory.
    static ZVyxTakeNode* CreateCopy(const ZVyxTakeNode& other, const char* name);
    ZVyxTakeNode& operator=(const ZVyxTakeNode&) = delete;
    ~ZVyxTakeNode();

    void SetName(const char* name) { mName = name ? name : ""; }
    const char* GetName() const { return mName.Buffer(); }
    // The channel tree; one whose channels are made on first use is filled first.
    ZFCurveNode* GetCurveNode() const
    {
        if (mCopy || mFill || !mRoot) Fill();
        return mRoot;
    }

    // Channels made on first use: the owner's fill runs once, before anything reads or changes the
    // tree (or copies the take), so that an object nobody animates pays for no channels.
    using FillFunction = void (*)(void* owner, ZVyxTakeNode* take);
    void SetPendingFill(FillFunction fill, void* owner)
    {
        mFill = fill;
        mFillOwner = owner;
    }
    bool IsFillPending() const { return mFill != nullptr; }
    // The owner is going: the channels it would have made are not needed.
    void CancelPendingFill()
    {
        mFill = nullptr;
        ClearDeferredDefaults();
    }
    // A fill that makes the same tree whenever it runs (a node's take as built) lets the take wait
    // on: the defaults copied into its channels meanwhile are kept, by channel path, for the fill's
    // owner to apply after it (TakeDeferredDefault), and a copy of the take waits too.
    void SetFillRepeatable() { mFillRepeatable = true; }
    bool IsWaitingRepeatably() const { return mFill && mFillRepeatable; }
    // Keeps the values (three for a vector channel, else one) copied into the channel at path,
    // in place of those kept for it before; false, with nothing kept, unless the take waits
    // repeatably or without memory.
    bool DeferDefault(const char* path, bool vector, const double* values);
    // The first kept copy, removed; false when none is left.
    bool TakeDeferredDefault(ZString& path, bool& vector, double values[3]);
    bool HasDeferredDefaults() const { return mDeferred != nullptr && mDeferredCount > 0; }
    // A copy of a keyless tree is kept as a snapshot until its tree is first asked for: while it
    // is, the snapshot writes the channels the tree would write, and the take has no key.
    const ZFCurveNodeSnapshot* GetPendingCopy() const { return mCopy; }

    ZFCurve* GetCurve(const char* name1, const char* name2, const char* name3);
    ZFCurve* GetCurve(const char* name1, const char* name2, ZDataType* type);
    bool IsAnimated(const char* name1, const char* name2, const char* name3);
    bool IsAnimated(const char* name1, const char* name2, ZDataType* type);
    ZFCurve* GetPropertyCurve(const ZVyxProperty* property, unsigned component);
    bool GetAnimationInterval(ZTime& start, ZTime& stop) const;

    ZErrorStatus& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetErrorCode(); }
    const char* GetLastErrorString() const { return mError.GetErrorText(); }

    // Node transform.
    ZFCurve* GetLclTranslationX() { return GetCurve("Transform", "T", "X"); }
    ZFCurve* GetLclTranslationY() { return GetCurve("Transform", "T", "Y"); }
    ZFCurve* GetLclTranslationZ() { return GetCurve("Transform", "T", "Z"); }
    ZFCurve* GetLclRotationX() { return GetCurve("Transform", "R", "X"); }
    ZFCurve* GetLclRotationY() { return GetCurve("Transform", "R", "Y"); }
    ZFCurve* GetLclRotationZ() { return GetCurve("Transform", "R", "Z"); }
    ZFCurve* GetLclScalingX() { return GetCurve("Transform", "S", "X"); }
    ZFCurve* GetLclScalingY() { return GetCurve("Transform", "S", "Y"); }
    ZFCurve* GetLclScalingZ() { return GetCurve("Transform", "S", "Z"); }
    // The nine curves above in their order (translation, rotation, scaling by X, Y, Z), each
    // path element found once rather than once per curve; a missing one is null, as above.
    void GetLclCurves(ZFCurve* curves[9]);
    // Channels found by data type.
    ZFCurve* GetVisibility() { return GetCurveOfDataType("Visibility"); }
    ZFCurve* GetOcclusion() { return GetCurveOfDataType("Occlusion"); }
    ZFCurve* GetIKReachTranslation() { return GetCurveOfDataType("IK Reach Translation"); }
    ZFCurve* GetIKReachRotation() { return GetCurveOfDataType("IK Reach Rotation"); }
    // Light.
    VYX_TAKE_VECTOR_ACCESSORS(Color, "Color")
    VYX_TAKE_SCALAR_ACCESSOR(Intensity, "Intensity")
    VYX_TAKE_SCALAR_ACCESSOR(ConeAngle, "Cone angle")
    VYX_TAKE_SCALAR_ACCESSOR(Fog, "Fog")
    // Camera and camera switcher.
    VYX_TAKE_SCALAR_ACCESSOR(FieldOfView, "FieldOfView")
    VYX_TAKE_SCALAR_ACCESSOR(FieldOfViewX, "FieldOfViewX")
    VYX_TAKE_SCALAR_ACCESSOR(FieldOfViewY, "FieldOfViewY")
    VYX_TAKE_SCALAR_ACCESSOR(FocalLength, "FocalLength")
    VYX_TAKE_SCALAR_ACCESSOR(OpticalCenterX, "OpticalCenterX")
    VYX_TAKE_SCALAR_ACCESSOR(OpticalCenterY, "OpticalCenterY")
    VYX_TAKE_SCALAR_ACCESSOR(Roll, "Roll")
    VYX_TAKE_SCALAR_ACCESSOR(TurnTable, "TurnTable")
    VYX_TAKE_VECTOR_ACCESSORS(BackgroundColor, "BackgroundColor")
    VYX_TAKE_SCALAR_ACCESSOR(CameraIndex, "Camera Index")
    // Texture.
    VYX_TAKE_VECTOR_ACCESSORS(Translation, "Translation")
    VYX_TAKE_VECTOR_ACCESSORS(Rotation, "Rotation")
    VYX_TAKE_VECTOR_ACCESSORS(Scaling, "Scaling")
    VYX_TAKE_SCALAR_ACCESSOR(Alpha, "Alpha")
    // Material.
    VYX_TAKE_VECTOR_ACCESSORS(Emissive, "Emissive")
    VYX_TAKE_VECTOR_ACCESSORS(Ambient, "Ambient")
    VYX_TAKE_VECTOR_ACCESSORS(Diffuse, "Diffuse")
    VYX_TAKE_VECTOR_ACCESSORS(Specular, "Specular")
    VYX_TAKE_SCALAR_ACCESSOR(Opacity, "Opacity")
    VYX_TAKE_SCALAR_ACCESSOR(Reflectivity, "Reflectivity")
    VYX_TAKE_SCALAR_ACCESSOR(Shininess, "Shininess")
    // Constraints.
    ZFCurve* GetConstraintWeight(const ZVyxObject* source) { return GetSourceCurve(source, ".Weight", nullptr); }
    VYX_TAKE_VECTOR_ACCESSORS(ConstraintTranslation, "Translation")
    VYX_TAKE_VECTOR_ACCESSORS(ConstraintRotation, "Rotation")
    VYX_TAKE_VECTOR_ACCESSORS(ConstraintScaling, "Scaling")
    VYX_TAKE_SOURCE_VECTOR_ACCESSORS(OffsetTranslation, ".Offset T")
    VYX_TAKE_SOURCE_VECTOR_ACCESSORS(OffsetRotation, ".Offset R")
    VYX_TAKE_VECTOR_ACCESSORS(RotationOffset, "RotationOffset")
    VYX_TAKE_VECTOR_ACCESSORS(WorldUpVector, "WorldUpVector")
    VYX_TAKE_VECTOR_ACCESSORS(AimVector, "AimVector")
    VYX_TAKE_VECTOR_ACCESSORS(UpVector, "UpVector")
    VYX_TAKE_VECTOR_ACCESSORS(PoleVector, "PoleVector")
    VYX_TAKE_SCALAR_ACCESSOR(Weight, "Weight")
    VYX_TAKE_SCALAR_ACCESSOR(Twist, "Twist")

    // Rotates the translation animation (defaults and keys) by Euler angles in degrees; false,
    // with nothing changed, when one of the three translation curves is missing.
    bool RotateTranslation(const ZgeTVector& rotation);

    // The name of a source's channels: its initial name without its class prefix.
    static ZString GetSourceChannelName(const ZVyxObject* source);

private:
    ZFCurve* GetCurveOfDataType(const char* typeName);
    ZFCurve* GetSourceCurve(const ZVyxObject* source, const char* suffix, const char* component);
    ZFCurve* NotFound();
    void Fill() const;

    ZVyxTakeNode(const char* name, ZFCurveNodeSnapshot* copy);
    void ExpandCopy() const;
    void ClearDeferredDefaults();

    struct DeferredDefault : ZHookAllocated
    {
        ZString mPath;
        bool mVector = false;
        double mValues[3] = {0.0, 0.0, 0.0};
    };

    ZString mName;
    mutable ZFCurveNode* mRoot;
    mutable ZFCurveNodeSnapshot* mCopy = nullptr;
    ZErrorStatus mError;
    mutable FillFunction mFill = nullptr;
    void* mFillOwner = nullptr;
    bool mFillRepeatable = false;
    DeferredDefault* mDeferred = nullptr; // mDeferredCount of them, oldest first
    int mDeferredCount = 0;
};

#undef VYX_TAKE_VECTOR_ACCESSORS
#undef VYX_TAKE_SCALAR_ACCESSOR
#undef VYX_TAKE_SOURCE_VECTOR_ACCESSORS

// Gives every channel of the copy the time warp of its counterpart in the source, referenced
// by the copy, so that either tree can go first without freeing a warp the other still uses.
void CopyTimeWarps(const ZFCurveNode* source, ZFCurveNode* copy);
} // namespace vyxplugins_200602
