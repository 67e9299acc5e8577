/*
 * Stores and applies per-axis bounds for a node's translation, rotation and scaling, and derives
 * default values for them from the node's pose. Views built on one evaluation state share it, and
 * the channel of each view picks the record it works on. The accessor sits on top of a set of
 * three such views; for rotation it also goes to the node, which keeps the default as pre-rotation
 * and the axis as post-rotation. ComputeAutoLimits reads the default-take pose, looks for a point
 * the node aims at among its children or control points, and writes the results back through the
 * same setters.
 */
#include "sdk/scene/ZVyxLimits.h"

#include "sdk/base/ZgeMatrix.h"
#include "sdk/base/ZgeQuaternion.h"
#include "sdk/scene/ZVyxGeometryBase.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeTransformMath.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxSkeleton.h"

#include <cmath>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxtransform;

namespace
{
// Leaves out the fourth component, which is 1 in some of the vectors used here and 0 in others and
// must not count towards the length.
double Length3(const ZgeTVector& v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// The argument order sets the sign: swapping a and b reverses the result, which would flip the
// frame built in ComputeAutoLimits.
ZgeTVector Cross(const ZgeTVector& a, const ZgeTVector& b)
{
    return ZgeTVector(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0.0);
}

// Row i of the 3x3 part, each row divided by its length.
void NormalizedRows(double* out, const double* m)
{
    // Fills the fourth row and column, so the translation of m is dropped. Since out is written
    // before m is read, the two must not overlap.
    ZgeMatrixSetIdentity(out);
    for (int i = 0; i < 3; ++i)
    {
        const double l = std::sqrt(m[i * 4] * m[i * 4] + m[i * 4 + 1] * m[i * 4 + 1] + m[i * 4 + 2] * m[i * 4 + 2]);
        // A row (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). A zero row stays zero instead of
        // being divided by zero.
        for (int j = 0; j < 3; ++j) out[i * 4 + j] = l > 0.0 ? m[i * 4 + j] / l : 0.0;
    }
}

ZgeTVector RowOf(const double* m, int i)
{
    return ZgeTVector(m[i * 4], m[i * 4 + 1], m[i * 4 + 2], 0.0);
}

} // namespace

// ---------------------------------------------------------------- record

void ZVyxLimitRecord::SetMinimum(const ZgeTVector& v)
{
    // The stored fourth component keeps its value; GetMinimum puts 0 in that place whatever is
    // stored.
    for (int i = 0; i < 3; ++i) mMinimum[i] = v[i];
}

void ZVyxLimitRecord::SetMaximum(const ZgeTVector& v)
{
    for (int i = 0; i < 3; ++i) mMaximum[i] = v[i];
}

// The minimum is applied before the maximum, so the maximum wins when the two are crossed: with
// minimum 5 and maximum 3, an input of 4 goes to 5 and then to 3. The fourth component of out is
// not written.
void ZVyxLimitRecord::Apply(const ZgeTVector& in, ZgeTVector& out) const
{
    // Copying first lets the clamps work on out alone, so in and out may be the same vector.
    for (int i = 0; i < 3; ++i) out[i] = in[i];
    if ((mFlags & kBounds) == 0) return;
    // The flag bits for y and z follow the one for x, so a shift by the axis index selects them:
    // kMinX << 2 is 0x8, kMinZ, and kMaxX << 1 is 0x20, kMaxY. Reordering the enum would break
    // this.
    for (int i = 0; i < 3; ++i)
    {
        // Comparisons written so that a NaN passes unchanged.
        if ((mFlags & (kMinX << i)) && mMinimum[i] > out[i]) out[i] = mMinimum[i];
        if ((mFlags & (kMaxX << i)) && mMaximum[i] < out[i]) out[i] = mMaximum[i];
    }
}

// The active bit travels with the bound bits, while the fourth components of the target's bounds
// stay as they were.
ZVyxLimitRecord& ZVyxLimitRecord::operator=(const ZVyxLimitRecord& other)
{
    mFlags = other.mFlags;
    SetMinimum(other.mMinimum);
    SetMaximum(other.mMaximum);
    return *this;
}

ZVyxEvaluationState::ZVyxEvaluationState()
{
    // The two matrices have no initialiser in the struct, so without these calls their elements
    // would be indeterminate.
    ZgeMatrixSetIdentity(mPre);
    ZgeMatrixSetIdentity(mPost);
    // With both bounds at 1, switching the scaling limits on before setting values holds the scale
    // at 1; the record's usual 0 would collapse it.
    mLimits[eLIMIT_SCALING].mMinimum = ZgeTVector(1.0, 1.0, 1.0, 1.0);
    mLimits[eLIMIT_SCALING].mMaximum = ZgeTVector(1.0, 1.0, 1.0, 1.0);
}

// ---------------------------------------------------------------- view

ZVyxLimits::ZVyxLimits(ZVyxEvaluationState* state) : mOwnsState(state == nullptr), mState(state)
{
    // Ownership was decided from the argument, so the destructor deletes a state made here but not
    // one passed in, which has to outlive the view.
    if (!mState) mState = new ZVyxEvaluationState();
}

ZVyxLimits::~ZVyxLimits()
{
    if (mOwnsState) delete mState;
}

// The view being const does not protect the state: the record returned is writable. Callers in
// this class answer a null record by doing nothing or by returning false or zeros.
ZVyxLimitRecord* ZVyxLimits::GetRecord() const
{
    if (!mState || mChannel < eLIMIT_TRANSLATION || mChannel > eLIMIT_SCALING) return nullptr;
    return &mState->mLimits[mChannel];
}

ZVyxLimits& ZVyxLimits::operator=(const ZVyxLimits& other)
{
    // Two views on the same state have nothing to copy. The target keeps its own channel and
    // ownership in every case.
    if (&other == this || !mState || !other.mState || mState == other.mState) return *this;
    ZVyxEvaluationState& to = *mState;
    const ZVyxEvaluationState& from = *other.mState;
    for (int i = 0; i < 3; ++i)
    {
        to.mRotationOffset[i] = from.mRotationOffset[i];
        to.mRotationPivot[i] = from.mRotationPivot[i];
        to.mScalingOffset[i] = from.mScalingOffset[i];
        to.mScalingPivot[i] = from.mScalingPivot[i];
    }
    to.mPivotFlags = from.mPivotFlags;
    to.mInheritType = from.mInheritType;
    to.mLimitSpace = from.mLimitSpace;
    to.mRotationFlags = from.mRotationFlags;
    // Copies the 3x3 part; the fourth row and column keep the target's values.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            to.mPre[i * 4 + j] = from.mPre[i * 4 + j];
            to.mPost[i * 4 + j] = from.mPost[i * 4 + j];
        }
    to.mOrder = from.mOrder;
    // Takes all three records, whichever channels the two views are set to.
    for (int i = 0; i < 3; ++i) to.mLimits[i] = from.mLimits[i];
    return *this;
}

void ZVyxLimits::SetLimitMinimumActive(bool x, bool y, bool z)
{
    if (ZVyxLimitRecord* r = GetRecord())
    {
        r->SetMinimumX(x);
        r->SetMinimumY(y);
        r->SetMinimumZ(z);
    }
}

// Without a record the arguments are left untouched, so the caller should initialise them.
void ZVyxLimits::GetLimitMinimumActive(bool& x, bool& y, bool& z) const
{
    if (const ZVyxLimitRecord* r = GetRecord())
    {
        x = r->GetFlag(ZVyxLimitRecord::kMinX);
        y = r->GetFlag(ZVyxLimitRecord::kMinY);
        z = r->GetFlag(ZVyxLimitRecord::kMinZ);
    }
}

void ZVyxLimits::SetLimitMaximumActive(bool x, bool y, bool z)
{
    if (ZVyxLimitRecord* r = GetRecord())
    {
        r->SetMaximumX(x);
        r->SetMaximumY(y);
        r->SetMaximumZ(z);
    }
}

void ZVyxLimits::GetLimitMaximumActive(bool& x, bool& y, bool& z) const
{
    if (const ZVyxLimitRecord* r = GetRecord())
    {
        x = r->GetFlag(ZVyxLimitRecord::kMaxX);
        y = r->GetFlag(ZVyxLimitRecord::kMaxY);
        z = r->GetFlag(ZVyxLimitRecord::kMaxZ);
    }
}

bool ZVyxLimits::IsAnyLimitActive() const
{
    const ZVyxLimitRecord* r = GetRecord();
    // Looks at the six bound bits and not at kActive: flags of 0x1 give false, flags of 0x3 give
    // true because of kMinX.
    return r && (r->mFlags & ZVyxLimitRecord::kBounds) != 0;
}

void ZVyxLimits::SetLimitMinimum(const ZgeTVector& v)
{
    if (ZVyxLimitRecord* r = GetRecord()) r->SetMinimum(v);
}

ZgeTVector ZVyxLimits::GetLimitMinimum() const
{
    const ZVyxLimitRecord* r = GetRecord();
    return r ? r->GetMinimum() : ZgeTVector(0.0, 0.0, 0.0, 0.0);
}

void ZVyxLimits::SetLimitMaximum(const ZgeTVector& v)
{
    if (ZVyxLimitRecord* r = GetRecord()) r->SetMaximum(v);
}

ZgeTVector ZVyxLimits::GetLimitMaximum() const
{
    const ZVyxLimitRecord* r = GetRecord();
    return r ? r->GetMaximum() : ZgeTVector(0.0, 0.0, 0.0, 0.0);
}

// ---------------------------------------------------------------- node set

ZVyxNodeLimitSet::ZVyxNodeLimitSet(ZVyxNode* node) : ZVyxNodeLimitSet(node, node ? node->GetEvaluationState() : nullptr)
{
}

// With a null state each view creates a separate one, so the three channels then share nothing.
ZVyxNodeLimitSet::ZVyxNodeLimitSet(ZVyxNode* node, ZVyxEvaluationState* state)
    : mTranslationLimits(state), mRotationLimits(state), mScalingLimits(state), mNode(node)
{
    mTranslationLimits.SetChannel(eLIMIT_TRANSLATION);
    mRotationLimits.SetChannel(eLIMIT_ROTATION);
    mScalingLimits.SetChannel(eLIMIT_SCALING);
    // This clears the flags in the state itself, so building another set on the same state
    // switches off what was enabled through an earlier one. The minimum and maximum values remain.
    for (ZVyxLimits* limits : {&mTranslationLimits, &mRotationLimits, &mScalingLimits})
        if (ZVyxLimitRecord* r = limits->GetRecord()) r->mFlags = 0;
}

// These pairs handle kActive alone and leave the bound bits as they are. The accessor reads the
// same bit, inverted, as its auto setting.
#define VYX_LIMIT_SET_ACTIVE(Name, view)                                                                     \
    void ZVyxNodeLimitSet::Set##Name##Active(bool on)                                                       \
    {                                                                                                         \
        if (ZVyxLimitRecord* r = view.GetRecord()) r->SetActive(on);                                        \
    }                                                                                                         \
    bool ZVyxNodeLimitSet::Get##Name##Active() const                                                        \
    {                                                                                                         \
        const ZVyxLimitRecord* r = view.GetRecord();                                                        \
        return r && r->GetFlag(ZVyxLimitRecord::kActive);                                                   \
    }
VYX_LIMIT_SET_ACTIVE(Translation, mTranslationLimits)
VYX_LIMIT_SET_ACTIVE(Rotation, mRotationLimits)
VYX_LIMIT_SET_ACTIVE(Scaling, mScalingLimits)
#undef VYX_LIMIT_SET_ACTIVE

// ---------------------------------------------------------------- accessor

ZVyxLimits* ZVyxLimitsAccessor::View(ELimitChannel channel) const
{
    if (!mLimits) return nullptr;
    switch (channel)
    {
    case eLIMIT_TRANSLATION: return &mLimits->mTranslationLimits;
    case eLIMIT_ROTATION: return &mLimits->mRotationLimits;
    case eLIMIT_SCALING: return &mLimits->mScalingLimits;
    }
    // Reached when a number outside the enum was cast to a channel; callers treat it like a
    // missing set.
    return nullptr;
}

// Auto is the inverse of kActive: isAuto true clears the bit. Making rotation manual also calls
// SetRotationSpaceForLimitOnly on the node; going back to auto does not undo that call.
void ZVyxLimitsAccessor::SetAuto(ELimitChannel channel, bool isAuto)
{
    ZVyxLimits* view = View(channel);
    if (!view) return;
    view->GetRecord()->SetActive(!isAuto);
    if (channel == eLIMIT_ROTATION && !isAuto && mLimits->GetNode())
        mLimits->GetNode()->SetRotationSpaceForLimitOnly(0, true);
}

// A missing view counts as auto. So does each channel of a newly built set, because its flags
// start at 0.
bool ZVyxLimitsAccessor::GetAuto(ELimitChannel channel) const
{
    ZVyxLimits* view = View(channel);
    return !view || !view->GetRecord()->GetFlag(ZVyxLimitRecord::kActive);
}

void ZVyxLimitsAccessor::SetEnable(ELimitChannel channel, bool enable)
{
    ZVyxLimits* view = View(channel);
    // One bound bit is enough to count as enabled. With just kMinX set, enabling returns here and
    // leaves the other five off, while disabling clears all six.
    if (!view || view->IsAnyLimitActive() == enable) return;
    view->SetLimitMinimumActive(enable, enable, enable);
    view->SetLimitMaximumActive(enable, enable, enable);
}

bool ZVyxLimitsAccessor::GetEnable(ELimitChannel channel) const
{
    ZVyxLimits* view = View(channel);
    return view && view->IsAnyLimitActive();
}

void ZVyxLimitsAccessor::SetDefault(ELimitChannel channel, const ZgeTVector& value)
{
    ZVyxLimits* view = View(channel);
    if (!view) return;
    // The rotation default lives on the node as pre-rotation, so the rotation record's bounds are
    // not changed.
    if (channel == eLIMIT_ROTATION)
    {
        if (mLimits->GetNode()) mLimits->GetNode()->SetPreRotation(0, value);
        return;
    }
    // A default is stored as an empty range, minimum equal to maximum. GetDefault reads back the
    // minimum, so a later SetMinimum changes the default as well.
    view->SetLimitMinimum(value);
    view->SetLimitMaximum(value);
}

ZgeTVector ZVyxLimitsAccessor::GetDefault(ELimitChannel channel) const
{
    ZVyxLimits* view = View(channel);
    if (!view) return ZgeTVector(0.0, 0.0, 0.0, 0.0);
    if (channel == eLIMIT_ROTATION)
        return mLimits->GetNode() ? mLimits->GetNode()->GetPreRotation(0) : ZgeTVector(0.0, 0.0, 0.0, 0.0);
    return view->GetLimitMinimum();
}

void ZVyxLimitsAccessor::SetMinimum(ELimitChannel channel, const ZgeTVector& value)
{
    if (ZVyxLimits* view = View(channel)) view->SetLimitMinimum(value);
}

ZgeTVector ZVyxLimitsAccessor::GetMinimum(ELimitChannel channel) const
{
    ZVyxLimits* view = View(channel);
    return view ? view->GetLimitMinimum() : ZgeTVector(0.0, 0.0, 0.0, 0.0);
}

void ZVyxLimitsAccessor::SetMaximum(ELimitChannel channel, const ZgeTVector& value)
{
    if (ZVyxLimits* view = View(channel)) view->SetLimitMaximum(value);
}

ZgeTVector ZVyxLimitsAccessor::GetMaximum(ELimitChannel channel) const
{
    ZVyxLimits* view = View(channel);
    return view ? view->GetLimitMaximum() : ZgeTVector(0.0, 0.0, 0.0, 0.0);
}

// Type 0 selects the spheric order and every other value the Euler XYZ order.
void ZVyxLimitsAccessor::SetRotationType(int type)
{
    if (mLimits && mLimits->GetNode()) mLimits->GetNode()->SetRotationOrder(0, type != 0 ? eEULER_XYZ : eSPHERIC_XYZ);
}

int ZVyxLimitsAccessor::GetRotationType() const
{
    int order = 0;
    if (mLimits && mLimits->GetNode()) mLimits->GetNode()->GetRotationOrder(0, order);
    // Orders other than eSPHERIC_XYZ all read as 1, so writing back the type of a node with a
    // different Euler order would replace that order with eEULER_XYZ.
    return order == eSPHERIC_XYZ ? 0 : 1;
}

// Derived from the rotation type, 0 giving 1 and 1 giving 0; SetRotationClampType has no effect on
// it.
int ZVyxLimitsAccessor::GetRotationClampType() const
{
    return GetRotationType() == 0 ? 1 : 0;
}

void ZVyxLimitsAccessor::SetRotationAxis(const ZgeTVector& axis)
{
    if (mLimits && mLimits->GetNode()) mLimits->GetNode()->SetPostRotation(0, axis);
}

ZgeTVector ZVyxLimitsAccessor::GetRotationAxis() const
{
    return mLimits && mLimits->GetNode() ? mLimits->GetNode()->GetPostRotation(0) : ZgeTVector(0.0, 0.0, 0.0, 0.0);
}

// Fills in the channels still on auto and sets no record flags itself, so enabling the bounds is
// left to the caller. Pre-rotation and order are written to node, but the axis goes to the node
// held by mLimits, so both should be the same node.
void ZVyxLimitsAccessor::ComputeAutoLimits(ZVyxNode* node)
{
    const bool autoT = GetAuto(eLIMIT_TRANSLATION);
    const bool autoR = GetAuto(eLIMIT_ROTATION);
    const bool autoS = GetAuto(eLIMIT_SCALING);
    // A node without a parent is skipped, because the rotation part is worked out relative to the
    // parent.
    if (!node || !node->GetParent() || !(autoT || autoR || autoS)) return;
    double parentGlobal[16], nodeGlobal[16];
    ZgeMatrixCopyAll(parentGlobal, node->GetParent()->GetGlobalFromDefaultTake(0).GetConstData());
    ZgeMatrixCopyAll(nodeGlobal, node->GetGlobalFromDefaultTake(0).GetConstData());
    if (autoT)
    {
        // Both bounds take the current translation, so the range allows no movement once it is
        // enabled.
        const ZgeTVector t = node->GetLocalTFromDefaultTake(false);
        SetMinimum(eLIMIT_TRANSLATION, t);
        SetMaximum(eLIMIT_TRANSLATION, t);
    }
    if (autoR)
    {
        const ZgeTVector a = FindAxisTarget(node);
        const double la = Length3(a);
        const ZgeTVector d(nodeGlobal[12] - parentGlobal[12], nodeGlobal[13] - parentGlobal[13],
                           nodeGlobal[14] - parentGlobal[14], 0.0);
        const double ld = Length3(d);
        double mn[16], mp[16], f[16];
        NormalizedRows(mn, nodeGlobal);
        NormalizedRows(mp, parentGlobal);
        // Without an axis target the frame f remains the node's own orientation, and the axis
        // angles computed below come out as zero.
        ZgeMatrixCopyAll(f, mn);
        if (la > 0.0)
        {
            // The target is given in the node's space; the normalised matrix turns its direction
            // into global space, where d is measured as well.
            const ZgeTVector u = RotateVector(ZgeTVector(a[0] / la, a[1] / la, a[2] / la, 0.0), mn);
            bool built = false;
            if (ld > 0.0)
            {
                const ZgeTVector b(d[0] / ld, d[1] / ld, d[2] / ld, 0.0);
                // The normal of the plane through the parent-to-node direction b and the aim
                // direction u. Its length is 0 when the two are parallel, and then no plane is
                // defined and the fallback below is used.
                const ZgeTVector c = Cross(b, u);
                const double lc = Length3(c);
                if (lc > 0.0)
                {
                    const ZgeTVector z(c[0] / lc, c[1] / lc, c[2] / lc, 0.0);
                    // Completes a right-handed frame with u as its first row. For b = (1, 0, 0)
                    // and u = (0, 1, 0), z is (0, 0, 1) and y is (-1, 0, 0).
                    const ZgeTVector y = Cross(z, u);
                    ZgeMatrixSetIdentity(f);
                    for (int j = 0; j < 3; ++j)
                    {
                        f[j] = u[j];
                        f[4 + j] = y[j];
                        f[8 + j] = z[j];
                    }
                    built = true;
                }
            }
            if (!built)
            {
                // With no plane to go by, the node's frame is turned by the shortest rotation that
                // takes its first row onto u, which keeps the roll close to the node's own.
                const ZgeTVector r0 = RowOf(mn, 0);
                const ZgeTVector axis = Cross(r0, u);
                // Cross product plus dot product and lengths gives the half-angle quaternion
                // without trigonometry, though not at unit length. For perpendicular unit vectors
                // the cross product has length 1 and the last term is 1, a half angle of 45
                // degrees.
                const double q[4] = {axis[0], axis[1], axis[2],
                                     r0[0] * u[0] + r0[1] * u[1] + r0[2] * u[2] + Length3(r0) * Length3(u)};
                double r[16];
                ZgeMatrixSetIdentity(r);
                ZgeQuaternionToMatrix(r, q);
                Mul33(f, mn, r);
            }
        }
        double t[16], product[16];
        double angles[4] = {0.0, 0.0, 0.0, 0.0};
        // Transposing inverts a matrix whose rows are perpendicular unit vectors, so this product
        // is f relative to the parent, and its Euler angles become the pre-rotation.
        Transpose33(t, mp);
        Mul33(product, f, t);
        ZgeMatrixToEuler(angles, product);
        node->SetPreRotation(0, ZgeTVector(angles[0], angles[1], angles[2], 1.0));
        // The same step against the node's own orientation gives the turn between it and f, kept
        // as the rotation axis.
        Transpose33(t, mn);
        Mul33(product, f, t);
        ZgeMatrixToEuler(angles, product);
        SetRotationAxis(ZgeTVector(angles[0], angles[1], angles[2], 1.0));
        // Becomes 0 when no target was found, replacing the initial 1.
        mAxisLength = la;
        // A node lying on its parent's origin has no incoming direction, so it gets the spheric
        // order.
        node->SetRotationOrder(0, ld > 0.0 ? eEULER_XYZ : eSPHERIC_XYZ);
    }
    if (autoS)
    {
        const ZgeTVector s = node->GetLocalSFromDefaultTake(false);
        SetMinimum(eLIMIT_SCALING, s);
        SetMaximum(eLIMIT_SCALING, s);
    }
}

// Prefers the farthest child of the node's own kind, then the farthest child of whatever kind,
// then the farthest control point. A non-root bone with a non-root bone child at (10, 0, 0) and a
// child without attribute at (0, 50, 0) yields (10, 0, 0).
ZgeTVector ZVyxLimitsAccessor::FindAxisTarget(ZVyxNode* node)
{
    if (!node) return ZgeTVector(0.0, 0.0, 0.0, 1.0);
    enum
    {
        kAll,
        kPlain,
        kMarker,
        kRootBone,
        kOtherBone,
        kKinds
    };
    ZgeTVector best[kKinds];
    double length[kKinds] = {0.0, 0.0, 0.0, 0.0, 0.0};
    // The strict comparison keeps the first of equally distant children and passes over children
    // at the origin. An entry of best is therefore filled exactly when its length is above 0,
    // which the returns below rely on.
    auto keep = [&](int kind, const ZgeTVector& t, double len)
    {
        if (len > length[kind])
        {
            length[kind] = len;
            best[kind] = ZgeTVector(t[0], t[1], t[2], 1.0);
        }
    };
    // Returns -1 for nodes with other attributes, such as meshes; as children these compete under
    // kAll alone. Root bones are a separate kind, so a root with no root bone child falls back to
    // kAll.
    auto kindOf = [](ZVyxNode* n)
    {
        const ZVyxNodeAttribute* attribute = n->GetNodeAttribute();
        if (!attribute) return int(kPlain);
        if (attribute->GetAttributeType() == ZVyxNodeAttribute::eMARKER) return int(kMarker);
        if (const ZVyxSkeleton* bone = n->GetSkeleton())
            return bone->GetSkeletonType() == ZVyxSkeleton::eROOT ? int(kRootBone) : int(kOtherBone);
        return -1;
    };
    for (int i = 0; i < node->GetChildCount(false); ++i)
    {
        ZVyxNode* child = node->GetChild(i);
        if (!child) continue;
        const ZgeTVector t = child->GetLocalTFromDefaultTake(false);
        const double len = Length3(t);
        keep(kAll, t, len);
        const int kind = kindOf(child);
        if (kind >= 0) keep(kind, t, len);
    }
    const int own = kindOf(node);
    if (own >= 0 && own != kAll && length[own] > 0.0) return best[own];
    if (length[kAll] > 0.0) return best[kAll];
    return FarthestControlPoint(node);
}

// Measures from the origin of the points' own space. The fourth component of the result differs
// between the return paths, and ComputeAutoLimits reads just x, y and z.
ZgeTVector ZVyxLimitsAccessor::FarthestControlPoint(ZVyxNode* node)
{
    ZVyxNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
    const int type = attribute ? attribute->GetAttributeType() : -1;
    if (type != ZVyxNodeAttribute::eMESH && type != ZVyxNodeAttribute::eNURB && type != ZVyxNodeAttribute::ePATCH)
        return ZgeTVector(0.0, 0.0, 0.0, 1.0);
    // The cast relies on the type check above, which lets through just the three geometry types.
    const ZVyxGeometryBase* geometry = static_cast<const ZVyxGeometryBase*>(attribute);
    const ZgeTVector* points = geometry->GetControlPoints();
    const int count = geometry->GetControlPointCount();
    if (!points || count <= 0) return ZgeTVector(0.0, 0.0, 0.0, 1.0);
    // Stays zero if all points lie at the origin, which the caller takes as having no target.
    ZgeTVector best(0.0, 0.0, 0.0, 0.0);
    double bestLength = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double len = Length3(points[i]);
        if (len > bestLength)
        {
            bestLength = len;
            best = points[i];
        }
    }
    return best;
}
} // namespace vyxplugins_200602
