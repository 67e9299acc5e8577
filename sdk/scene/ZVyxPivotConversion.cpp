// Pivot sets and properties kept in step, pivot conversion and baking, transform snapshots.
#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/fcurve/ZFCurveFilterMatrixConverter.h"
#include "sdk/object/ZVyxProperty.h"
#include "sdk/scene/ZVyxGeometry.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeFinder.h"
#include "sdk/scene/ZVyxNodeTransformMath.h"

#include <algorithm>
#include <cmath>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;
using namespace vyxtransform;

namespace
{
// The tolerance is absolute and per component, with exactly 1e-6 still counting as near. A NaN
// component fails its comparison, so such a vector is reported as not near.
bool Near(const ZgeTVector& a, double x, double y, double z)
{
    return std::fabs(a[0] - x) <= 1e-6 && std::fabs(a[1] - y) <= 1e-6 && std::fabs(a[2] - z) <= 1e-6;
}

// An exact test, unlike Near: a component of 1e-9 is already not zero here, while Near would let
// it pass as zero.
bool IsZero(const ZgeTVector& a)
{
    return a[0] == 0.0 && a[1] == 0.0 && a[2] == 0.0;
}

bool NearVector(const ZgeTVector& a, const ZgeTVector& b)
{
    return Near(a, b[0], b[1], b[2]);
}

// Takes the three limits into the records, unless every record already holds them (within 1e-6).
void TakeLimits(ZVyxLimitRecord* records, const ZVyxLimitRecord* taken)
{
    // Flags must match exactly and bounds within 1e-6. The loop stops at the first record that
    // differs, and then all three are rewritten; a bound that moved by only 5e-7 leaves the stored
    // value as it is.
    bool same = true;
    for (int c = 0; c < 3 && same; ++c)
        same = records[c].mFlags == taken[c].mFlags && NearVector(records[c].mMinimum, taken[c].mMinimum) &&
               NearVector(records[c].mMaximum, taken[c].mMaximum);
    if (same) return;
    for (int c = 0; c < 3; ++c)
    {
        records[c].mFlags = taken[c].mFlags;
        records[c].SetMinimum(taken[c].mMinimum);
        records[c].SetMaximum(taken[c].mMaximum);
    }
}

// The result gets w = 1 rather than the difference of the two w values, so it can be used as a
// point or vector like the others here.
ZgeTVector Minus(const ZgeTVector& a, const ZgeTVector& b)
{
    return ZgeTVector(a[0] - b[0], a[1] - b[1], a[2] - b[2], 1.0);
}

bool BeyondTolerance(const ZgeTVector& v)
{
    return !Near(v, 0.0, 0.0, 0.0);
}

// Points are row vectors in this code, so the translation goes into row 3, the elements 12 to 14
// that the raw arrays below use for the same purpose.
ZgeMatrix TranslationMatrix(const ZgeTVector& v)
{
    ZgeMatrix m;
    m.Set(3, 0, v[0]);
    m.Set(3, 1, v[1]);
    m.Set(3, 2, v[2]);
    return m;
}

// The identity is written first so that the elements outside the rotation have defined values
// whatever the conversion itself fills in.
void EulerXyz(double* m, const ZgeTVector& angles)
{
    ZgeMatrixSetIdentity(m);
    ZgeEulerToMatrix(m, angles[0], angles[1], angles[2]);
}

// Of the affine part: the matrix products leave the fourth column as it was.
bool IsIdentity(const double m[16])
{
    // The test skips indices 3, 7 and 11 and stops before 15; the diagonal of the rest is 0, 5 and
    // 10. It is exact, so a rounding residue of 1e-17 makes the matrix count as a real change.
    for (int i = 0; i < 15; ++i)
        if (i % 4 != 3 && m[i] != (i % 5 == 0 ? 1.0 : 0.0)) return false;
    return true;
}

// A null attribute gets type -1 and is refused. The conversions rely on this test before they cast
// the attribute to ZVyxGeometry.
bool IsGeometry(const ZVyxNodeAttribute* attribute)
{
    const int type = attribute ? attribute->GetAttributeType() : -1;
    return type == ZVyxNodeAttribute::eMESH || type == ZVyxNodeAttribute::eNURB || type == ZVyxNodeAttribute::ePATCH;
}

// diag(S)·R(Rg)·T(Tg), a point through scaling first.
void GeometricTransform(double* m, const ZVyxPivotSet& p, bool enabled)
{
    // A disabled set yields scaling 1 and zero angles and translation, hence an identity
    // transform. The translation is written after the product, so it is neither scaled nor
    // rotated.
    const ZgeTVector zero(0.0, 0.0, 0.0, 1.0);
    const ZgeTVector s = enabled ? p.mGeometricScaling : ZgeTVector(1.0, 1.0, 1.0, 1.0);
    double r[16], d[16];
    EulerXyz(r, enabled ? p.mGeometricRotation : zero);
    Diagonal(d, s[0], s[1], s[2]);
    Mul33(m, d, r);
    const ZgeTVector t = enabled ? p.mGeometricTranslation : zero;
    m[12] = t[0];
    m[13] = t[1];
    m[14] = t[2];
}

// Moves a whole curve by a constant: the default value first, also on a curve without keys, then
// each key between KeyModifyBegin and KeyModifyEnd. A null curve or a delta of exactly zero is
// left alone.
void ShiftCurve(ZFCurve* curve, double delta)
{
    if (!curve || delta == 0.0) return;
    ZVyxTakeNodeContainer::SetDefaultWithoutEcho(curve, curve->GetValue() + delta);
    const int count = curve->KeyGetCount();
    if (count == 0) return;
    curve->KeyModifyBegin();
    for (int i = 0; i < count; ++i) curve->KeyIncValue(i, static_cast<float>(delta));
    curve->KeyModifyEnd();
}

// One frame of sampling, rotation resampled, translation curves replaced only when moved.
void ConfigureConverter(ZFCurveFilterMatrixConverter& converter, double frameRate, bool reduceKeys)
{
    // The period is the length of one frame, so 30 frames per second sample every 1/30 second. The
    // division needs a rate above zero, which both conversions check before they start.
    ZTime period;
    period.SetSeconds(1.0 / frameRate);
    converter.SetPeriod(period);
    converter.SetKeyAtStop(true);
    converter.SetResampleRotation(true);
    converter.SetReduceKeys(reduceKeys);
    converter.SetTranslationChanged(false);
}

// Every take: the translation curves shifted, then the converter when anything changed.
void ShiftAndConvertTakes(ZVyxNode* node, const ZgeTVector& shift, ZFCurveFilterMatrixConverter& converter,
                          bool changed)
{
    // The shift goes first because the converter reads the same curves and must see the moved
    // translations. The shift is also made when nothing else changed; only the converter depends
    // on the flag.
    for (int i = 0; i < node->GetTakeNodeCount(); ++i)
    {
        ZVyxTakeNode* take = node->GetTakeNode(i);
        if (!take) continue;
        ShiftCurve(take->GetLclTranslationX(), shift[0]);
        ShiftCurve(take->GetLclTranslationY(), shift[1]);
        ShiftCurve(take->GetLclTranslationZ(), shift[2]);
        if (changed && take->GetCurveNode()) converter.Apply(*take->GetCurveNode(), true);
    }
}

// Angles of a 3x3 rotation in the order object's terms.
ZgeTVector AnglesOf(const ZgeRotationOrder& order, const double* m)
{
    // The inverse of EulerToMatrix for the same order object. Different angle triples can describe
    // one rotation, so the angles that come back may differ from those the matrix was built from.
    double angles[4] = {0.0, 0.0, 0.0, 0.0};
    order.MatrixToEuler(angles, m);
    return ZgeTVector(angles[0], angles[1], angles[2], 1.0);
}

// Rebuilds the combined matrix from its parts: scaling, then rotation, then translation. With an x
// scaling of 2, row 0 is twice the first rotation row. It has to run after every change to mS, mR
// or mT, because mMatrix is not updated by itself.
void ComposeSnapshot(ZVyxTransformSnapshot& snapshot)
{
    double* m = snapshot.mMatrix.GetData();
    Mul33(m, snapshot.mS, snapshot.mR);
    m[12] = snapshot.mT[0];
    m[13] = snapshot.mT[1];
    m[14] = snapshot.mT[2];
    m[15] = 1.0;
}
} // namespace

// ---------------------------------------------------------------- properties and pivot set 0

void ZVyxNode::MakeTransform() const
{
    // The method is const because a transform is made on first need, even from a getter. If the
    // allocation fails it returns before touching the waiting limits, so a later attempt still
    // finds them.
    mTransform = new ZVyxNodeTransform(const_cast<ZVyxNode*>(this));
    if (!mTransform) return;
    if (mResetLimitsPending)
    {
        mResetLimitsPending = false;
        // A fresh state bounds scaling by one; reset properties hold zero there as everywhere.
        for (ZVyxLimitRecord& record : mTransform->mState.mLimits)
        {
            record.SetMinimum(ZgeTVector(0.0, 0.0, 0.0, 1.0));
            record.SetMaximum(ZgeTVector(0.0, 0.0, 0.0, 1.0));
        }
    }
    // Comes after the reset above so that waiting limits win over the zero bounds, just as a later
    // update would on a transform that already existed. The pointer is cleared first, then the
    // records are taken over and freed.
    if (ZVyxPendingLimits* pending = mPendingLimits)
    {
        mPendingLimits = nullptr;
        TakeLimits(mTransform->mState.mLimits, pending->mRecords);
        delete pending;
    }
}

// Carries the properties into pivot set 0 and the limit records. The pivot sets are written only
// when some property differs from its default, which lets a plain node do without a transform.
// Limits then take one of three ways: a reset flag, a small waiting record, or the transform
// itself.
void ZVyxNode::UpdatePivotsAndLimitsFromProperties()
{
    ZVyxNodeProperties* p = mProperties;
    if (!p) return;
    const bool quaternion = p->GetQuaternionInterpolate();
    // The default is zero for each vector except geometric scaling, where it is one. Quaternion
    // interpolation alone also counts as a change.
    const bool changed =
        !Near(p->GetRotationOffset(), 0, 0, 0) || !Near(p->GetRotationPivot(), 0, 0, 0) ||
        !Near(p->GetRotationPivotUpdateOffset(), 0, 0, 0) || !Near(p->GetScalingOffset(), 0, 0, 0) ||
        !Near(p->GetScalingPivot(), 0, 0, 0) || !Near(p->GetScalingPivotUpdateOffset(), 0, 0, 0) ||
        !Near(p->GetPreRotation(), 0, 0, 0) || !Near(p->GetPostRotation(), 0, 0, 0) ||
        !Near(p->GetGeometricTranslation(), 0, 0, 0) || !Near(p->GetGeometricRotation(), 0, 0, 0) ||
        !Near(p->GetGeometricScaling(), 1, 1, 1) || p->GetRotationOrder() != 0 || quaternion;
    if (changed)
    {
        SetRotationOrder(0, p->GetRotationOrder());
        SetRotationOffset(0, p->GetRotationOffset());
        SetRotationPivot(0, p->GetRotationPivot());
        SetRotationPivotUpdateOffset(0, p->GetRotationPivotUpdateOffset());
        SetPreRotation(0, p->GetPreRotation());
        SetPostRotation(0, p->GetPostRotation());
        SetScalingOffset(0, p->GetScalingOffset());
        SetScalingPivot(0, p->GetScalingPivot());
        SetScalingPivotUpdateOffset(0, p->GetScalingPivotUpdateOffset());
        SetGeometricTranslation(0, p->GetGeometricTranslation());
        SetGeometricRotation(0, p->GetGeometricRotation());
        SetGeometricScaling(0, p->GetGeometricScaling());
        SetRotationSpaceForLimitOnly(0, p->GetRotationSpaceForLimitOnly());
        SetQuaternionInterpolate(0, quaternion);
        // State 0 is the one both conversions read as enabled. Set 1 then returns to its default
        // values, so nothing from an earlier conversion target stays behind.
        SetPivotState(0, 0);
        Transform()->mPivotSets[1] = ZVyxPivotSet();
    }

    struct LimitProperties
    {
        bool active, minX, minY, minZ, maxX, maxY, maxZ;
        ZgeTVector minimum, maximum;
    };
    const LimitProperties wanted[3] = {
        {p->GetTranslationActive(), p->GetTranslationMinX(), p->GetTranslationMinY(), p->GetTranslationMinZ(),
         p->GetTranslationMaxX(), p->GetTranslationMaxY(), p->GetTranslationMaxZ(), p->GetTranslationMin(),
         p->GetTranslationMax()},
        {p->GetRotationActive(), p->GetRotationMinX(), p->GetRotationMinY(), p->GetRotationMinZ(),
         p->GetRotationMaxX(), p->GetRotationMaxY(), p->GetRotationMaxZ(), p->GetRotationMin(), p->GetRotationMax()},
        {p->GetScalingActive(), p->GetScalingMinX(), p->GetScalingMinY(), p->GetScalingMinZ(), p->GetScalingMaxX(),
         p->GetScalingMaxY(), p->GetScalingMaxZ(), p->GetScalingMin(), p->GetScalingMax()}};
    // Packs the booleans by position: bit 0 is active, bits 1 to 3 the minimums, bits 4 to 6 the
    // maximums. Active with only a maximum on x gives 1 + 16 = 17. The order has to agree with the
    // ZVyxLimitRecord flags that UpdatePropertiesFromPivotsAndLimits reads back.
    auto flagsOf = [](const LimitProperties& l)
    {
        const bool bits[7] = {l.active, l.minX, l.minY, l.minZ, l.maxX, l.maxY, l.maxZ};
        uint32_t flags = 0;
        for (int i = 0; i < 7; ++i)
            if (bits[i]) flags |= 1u << i;
        return flags;
    };
    // Reset properties give a node without a transform nothing to take now: it takes their
    // limits when something first makes it.
    bool reset = !changed && !mTransform;
    // Reset means no flag at all and bounds of exactly zero in each of the three records; one
    // active bit or a tiny bound sends the limits down the ordinary path.
    for (int c = 0; c < 3 && reset; ++c)
        reset = flagsOf(wanted[c]) == 0 && IsZero(wanted[c].minimum) && IsZero(wanted[c].maximum);
    if (reset)
    {
        mResetLimitsPending = true;
        // The newest update wins. Limits left waiting from an earlier call would otherwise be
        // applied over the zero bounds when MakeTransform runs.
        delete mPendingLimits;
        mPendingLimits = nullptr;
        return;
    }
    ZVyxLimitRecord taken[3];
    for (int c = 0; c < 3; ++c)
    {
        taken[c].mFlags = flagsOf(wanted[c]);
        taken[c].SetMinimum(wanted[c].minimum);
        taken[c].SetMaximum(wanted[c].maximum);
    }
    // Nothing else needs the transform yet: the limits wait for it in a few hundred bytes rather
    // than the transform's few thousand.
    if (!changed && !mTransform)
    {
        // Limits already waiting are taken over as a made transform's would be.
        if (mPendingLimits)
        {
            TakeLimits(mPendingLimits->mRecords, taken);
            return;
        }
        // If even this small allocation fails, control falls through to the transform below, which
        // then takes the limits directly.
        if ((mPendingLimits = new ZVyxPendingLimits) != nullptr)
        {
            std::copy(taken, taken + 3, mPendingLimits->mRecords);
            return;
        }
    }
    // Reached when a pivot property changed, when the transform already exists, or when the
    // waiting record could not be allocated.
    if (!Transform()) return;
    TakeLimits(Transform()->mState.mLimits, taken);

    // Quaternion interpolation is one of the terms of changed, so neither the reset path nor the
    // waiting path can return before this step. It switches the mode on for the rotation node of
    // each take that has one and does not switch it off.
    if (quaternion)
        for (int i = 0; i < GetTakeNodeCount(); ++i)
        {
            ZVyxTakeNode* take = GetTakeNode(i);
            ZFCurveNode* root = take ? take->GetCurveNode() : nullptr;
            if (ZFCurveNode* rotation = root ? root->FindByPath("R") : nullptr)
                rotation->SetQuaternionInterpolation(true);
        }
}

// The opposite direction: reads pivot set 0 and the limit records and overwrites the matching
// properties. Set 1 has no counterpart in the properties and is not consulted.
void ZVyxNode::UpdatePropertiesFromPivotsAndLimits()
{
    ZVyxNodeProperties* p = mProperties;
    if (!p || !Transform()) return;
    const ZVyxPivotSet& s = Transform()->mPivotSets[0];
    p->SetRotationOffset(s.mRotationOffset);
    p->SetRotationPivot(s.mRotationPivot);
    p->SetRotationPivotUpdateOffset(s.mRotationPivotUpdateOffset);
    p->SetPreRotation(s.mPreRotation);
    p->SetPostRotation(s.mPostRotation);
    p->SetScalingOffset(s.mScalingOffset);
    p->SetScalingPivot(s.mScalingPivot);
    p->SetScalingPivotUpdateOffset(s.mScalingPivotUpdateOffset);
    p->SetGeometricTranslation(s.mGeometricTranslation);
    p->SetGeometricRotation(s.mGeometricRotation);
    p->SetGeometricScaling(s.mGeometricScaling);
    p->SetRotationOrder(s.mRotationOrder);
    p->SetRotationSpaceForLimitOnly(s.mLimitSpace);
    p->SetQuaternionInterpolate(s.mQuaternion);
    const ZVyxLimitRecord* l = Transform()->mState.mLimits;
// Unpacks one record into the nine setters of a property group, undoing the bit packing of
// UpdatePivotsAndLimitsFromProperties. Name is pasted into the setter names, so it must be spelled
// exactly as in ZVyxNodeProperties.
#define VYX_LIMIT_TO_PROPERTIES(Name, r)                                                                      \
    p->Set##Name##Active(r.GetFlag(ZVyxLimitRecord::kActive));                                                \
    p->Set##Name##MinX(r.GetFlag(ZVyxLimitRecord::kMinX));                                                    \
    p->Set##Name##MinY(r.GetFlag(ZVyxLimitRecord::kMinY));                                                    \
    p->Set##Name##MinZ(r.GetFlag(ZVyxLimitRecord::kMinZ));                                                    \
    p->Set##Name##MaxX(r.GetFlag(ZVyxLimitRecord::kMaxX));                                                    \
    p->Set##Name##MaxY(r.GetFlag(ZVyxLimitRecord::kMaxY));                                                    \
    p->Set##Name##MaxZ(r.GetFlag(ZVyxLimitRecord::kMaxZ));                                                    \
    p->Set##Name##Min(r.mMinimum);                                                                            \
    p->Set##Name##Max(r.mMaximum);
    VYX_LIMIT_TO_PROPERTIES(Translation, l[eLIMIT_TRANSLATION])
    VYX_LIMIT_TO_PROPERTIES(Rotation, l[eLIMIT_ROTATION])
    VYX_LIMIT_TO_PROPERTIES(Scaling, l[eLIMIT_SCALING])
#undef VYX_LIMIT_TO_PROPERTIES
}

// Gives one set neutral values across the subtree; an index other than 0 or 1 does nothing.
// Neutral geometric scaling is one, not zero. Neither the limits nor the set's enabled state is
// among what it sets.
void ZVyxNode::ResetPivotSet(int set)
{
    if (set != 0 && set != 1) return;
    ZDynamicArrayTemplate<ZVyxNode*> nodes{16};
    CollectSubtree(nodes);
    const ZgeTVector zero(0.0, 0.0, 0.0, 1.0);
    for (ZVyxNode* n : nodes)
    {
        n->SetRotationOrder(set, 0);
        n->SetRotationOffset(set, zero);
        n->SetRotationPivot(set, zero);
        n->SetPreRotation(set, zero);
        n->SetPostRotation(set, zero);
        n->SetScalingOffset(set, zero);
        n->SetScalingPivot(set, zero);
        n->SetGeometricTranslation(set, zero);
        n->SetGeometricRotation(set, zero);
        n->SetGeometricScaling(set, ZgeTVector(1.0, 1.0, 1.0, 1.0));
        n->SetRotationSpaceForLimitOnly(set, false);
        n->SetQuaternionInterpolate(set, false);
    }
}

// ---------------------------------------------------------------- pivot conversion

void ZVyxNode::ConvertPivotAnimation(int targetSet, double frameRate, bool reduceKeys)
{
    // Written as a negated comparison so that a NaN rate is refused along with zero and negative
    // ones; the rate is divided by later.
    if (!(frameRate > 0.0)) return;
    ZDynamicArrayTemplate<ZVyxNode*> nodes{16};
    CollectSubtree(nodes);
    // A target other than 0 means set 1, and the source is the remaining set. Within each node the
    // work is to express the source set's effect in terms of the destination set and push the
    // difference into curves and geometry.
    const int dst = targetSet != 0 ? 1 : 0;
    const int src = 1 - dst;
    const ZgeTVector zero(0.0, 0.0, 0.0, 1.0);
    for (ZVyxNode* node : nodes)
    {
        const ZVyxPivotSet& S = node->Transform()->mPivotSets[src];
        const ZVyxPivotSet& D = node->Transform()->mPivotSets[dst];
        const bool srcOn = S.mPivotState == 0, dstOn = D.mPivotState == 0;
        // A disabled set contributes zero vectors whatever values it holds, so converting to or
        // from it behaves as if its pivots and offsets were not there.
        auto of = [&](bool on, const ZgeTVector& v) { return on ? v : zero; };
        ZFCurveFilterMatrixConverter converter;
        bool changed = false;

        // A source pivot of (5, 0, 0) against a zero destination gives the translation (5, 0, 0).
        // This difference is tested exactly, while the scaling pivot and scaling offset below use
        // the 1e-6 tolerance.
        const ZgeTVector rp = Minus(of(srcOn, S.mRotationPivot), of(dstOn, D.mRotationPivot));
        if (rp[0] != 0.0 || rp[1] != 0.0 || rp[2] != 0.0)
        {
            converter.SetSourceMatrix(11, TranslationMatrix(rp));
            changed = true;
        }
        if (IsGeometry(node->mAttribute))
        {
            ZVyxGeometry* geometry = static_cast<ZVyxGeometry*>(node->mAttribute);
            double f[16], h[16], hi[16], pivot[16] = {}, fh[16] = {};
            // f is the source set's geometric transform and h the destination's. When both are
            // equal, inverse h times f cancels out and the old pivot comes back, apart from
            // rounding.
            GeometricTransform(f, S, srcOn);
            GeometricTransform(h, D, dstOn);
            ZgeMatrixInverse(hi, h);
            ZgeAffineMatrix old;
            geometry->GetPivot(old);
            // Points go through the old pivot, the source geometric transform, then out of the
            // destination one.
            ZgeMatrixMultiply(fh, hi, f);
            // ZgeMatrixMultiply applies its right factor first, the reverse of Mul33, where the
            // left one acts first; swapping the arguments would change the result. With an
            // identity old pivot, a source geometric translation of (0, 0, 10) and a neutral
            // destination, the new pivot translates by (0, 0, 10).
            ZgeMatrixMultiply(pivot, fh, old.GetConstData());
            // A mesh other nodes show is moved for this node alone, in a copy.
            if (geometry->GetNodeCount() < 2 || (!IsIdentity(pivot) && node->UnshareNodeAttribute()))
            {
                // Unsharing gives the node another attribute, so the pointer taken earlier may
                // still lead to the shared mesh and has to be fetched again.
                geometry = static_cast<ZVyxGeometry*>(node->mAttribute);
                ZgeAffineMatrix updated;
                ZgeMatrixCopy(updated.GetData(), pivot);
                geometry->SetPivot(updated);
                // Must follow SetPivot, as it works on the pivot just stored. If the mesh is
                // shared and the copy cannot be made, this whole step is skipped and the shared
                // geometry stays as it was.
                geometry->ApplyPivot();
            }
        }
        const ZgeTVector sp = Minus(of(srcOn, S.mScalingPivot), of(dstOn, D.mScalingPivot));
        if (BeyondTolerance(sp))
        {
            converter.SetSourceMatrix(12, TranslationMatrix(sp));
            changed = true;
        }
        // The rotation offset difference does not go to the converter: it is added to the
        // translation curves and the translation property further down. A source offset of (3, 0,
        // 0) against zero raises x by 3 throughout.
        const ZgeTVector r = Minus(of(srcOn, S.mRotationOffset), of(dstOn, D.mRotationOffset));
        const ZgeTVector q = Minus(of(srcOn, S.mScalingOffset), of(dstOn, D.mScalingOffset));
        if (BeyondTolerance(q))
        {
            converter.SetSourceMatrix(8, TranslationMatrix(q));
            changed = true;
        }
        const bool rotationActive = node->GetRotationActive();
        if (rotationActive)
        {
            // Pre- and post-rotations of a set count while it is enabled and not in limit space.
            const bool srcCounts = srcOn && !S.mLimitSpace, dstCounts = dstOn && !D.mLimitSpace;
            // The first pass handles the pre-rotations, the second the post-rotations. Both are
            // left out when the node's rotation limits are inactive.
            for (int which = 0; which < 2; ++which)
            {
                const ZgeTVector& a = which == 0 ? S.mPreRotation : S.mPostRotation;
                const ZgeTVector& b = which == 0 ? D.mPreRotation : D.mPostRotation;
                const ZgeTVector sv = srcCounts ? a : zero, dv = dstCounts ? b : zero;
                const bool none = sv[0] == 0.0 && sv[1] == 0.0 && sv[2] == 0.0 && dv[0] == 0.0 && dv[1] == 0.0 &&
                                  dv[2] == 0.0;
                if (none) continue;
                // Pre: SrcPre·DstPre⁻¹; post: DstPost·SrcPost⁻¹ (left factor first).
                double first[16], second[16], inverse[16], c[16];
                // For a source pre-rotation of -90 about x and a neutral destination, c is that
                // same rotation. The post pass swaps the roles: a source post-rotation of 90 about
                // x and a neutral destination give -90 about x.
                EulerXyz(first, which == 0 ? sv : dv);
                EulerXyz(second, which == 0 ? dv : sv);
                // For a pure rotation the transpose is the inverse, so no general inversion is
                // needed.
                Transpose33(inverse, second);
                Mul33(c, first, inverse);
                double angles[4] = {0.0, 0.0, 0.0, 0.0}, back[16], identity[16];
                ZgeMatrixToEuler(angles, c);
                EulerXyz(back, ZgeTVector(angles[0], angles[1], angles[2], 1.0));
                ZgeMatrixSetIdentity(identity);
                // The product goes through angles and back before it is compared with the identity
                // within 1e-6. Equal rotations in both sets cancel here and do not count as a
                // change; the rotation itself is still handed to the converter under another
                // index, in case something else makes it run.
                if (ZgeMatrixCompare(back, identity, 1e-6) != 0)
                {
                    converter.SetSourceMatrix(which == 0 ? 3 : 4, ZgeMatrix(c));
                    changed = true;
                }
                else if (which == 0)
                    converter.SetSourceMatrix(9, ZgeMatrix(first));
                else
                {
                    // In the post pass, first is the destination's post-rotation, which at this
                    // point equals the source's because their product was the identity. Its
                    // inverse is what is handed over.
                    Transpose33(inverse, first);
                    converter.SetSourceMatrix(10, ZgeMatrix(inverse));
                }
            }
        }
        ConfigureConverter(converter, frameRate, reduceKeys);
        // Angles are in the order only while it is used: with rotation limits active and
        // outside limit space (otherwise the node evaluates Euler XYZ).
        const int srcOrder = rotationActive && !S.mLimitSpace ? 2 * S.mRotationOrder : 0;
        // The converter is given twice the set's order value, so order 1 is passed as 2; both
        // sides must be doubled alike for the comparison below to hold.
        const int dstOrder = rotationActive && !D.mLimitSpace ? 2 * D.mRotationOrder : 0;
        converter.SetSourceRotationOrder(srcOrder);
        converter.SetDestinationRotationOrder(dstOrder);
        // A different order or interpolation mode sets no matrix, so the flag has to be raised
        // here; otherwise ShiftAndConvertTakes would pass the converter by and the curves would
        // keep angles in the old order.
        if (srcOrder != dstOrder || S.mQuaternion != D.mQuaternion)
        {
            converter.SetForce(true);
            changed = true;
        }

        ShiftAndConvertTakes(node, r, converter, changed);
        // The property holds a value of its own and gets the same shift as the curves. When
        // something changed, RelinkDefaultTransform afterwards replaces it with the default take's
        // curve values.
        if (ZProperty* translation = node->mProperties ? node->mProperties->GetLclTranslation() : nullptr)
        {
            double v[ZProperty::kValueBufferSize / sizeof(double)] = {};
            if (translation->GetValueAsDoubles(v))
            {
                for (int c = 0; c < 3; ++c) v[c] += r[c];
                translation->SetValueAsDoubles(v);
            }
        }
        if (changed) node->RelinkDefaultTransform();
    }
}

// The older form: pivot and offset differences go straight into the translation curves.
void ZVyxNode::ConvertPivotTranslations(int targetSet, double frameRate, bool reduceKeys)
{
    if (!(frameRate > 0.0)) return;
    ZDynamicArrayTemplate<ZVyxNode*> nodes{16};
    CollectSubtree(nodes);
    const int dst = targetSet != 0 ? 1 : 0;
    const int src = 1 - dst;
    const ZgeTVector zero(0.0, 0.0, 0.0, 1.0);
    auto of = [&](const ZVyxPivotSet& p, const ZgeTVector& v) { return p.mPivotState == 0 ? v : zero; };
    // A pivot through the inverse of the set's post-rotation.
    auto unposted = [&](const ZVyxPivotSet& p)
    {
        // A disabled set has zero pivot and zero post-rotation here, so the result is the zero
        // vector.
        double post[16], inverse[16];
        EulerXyz(post, of(p, p.mPostRotation));
        Transpose33(inverse, post);
        return RotateVector(of(p, p.mRotationPivot), inverse);
    };
    for (ZVyxNode* node : nodes)
    {
        const ZVyxPivotSet& S = node->Transform()->mPivotSets[src];
        const ZVyxPivotSet& D = node->Transform()->mPivotSets[dst];
        // Pivot and offset differences are summed into one translation. A source rotation pivot of
        // (5, 0, 0) with nothing else set gives l = (5, 0, 0).
        ZgeTVector l(0.0, 0.0, 0.0, 1.0);
        for (int i = 0; i < 3; ++i)
            l[i] = of(S, S.mRotationPivot)[i] - of(D, D.mRotationPivot)[i] + of(S, S.mRotationOffset)[i] -
                   of(D, D.mRotationOffset)[i];
        if (ZVyxNode* parent = node->GetParent())
        {
            // The parent's difference enters with the opposite sign, since moving the parent's
            // pivot carries its children along. If the parent loses a pivot of (2, 0, 0), the
            // child's l of (5, 0, 0) becomes (3, 0, 0). The parent counts even when it lies
            // outside the converted subtree.
            const ZgeTVector ps = unposted(parent->Transform()->mPivotSets[src]);
            const ZgeTVector pd = unposted(parent->Transform()->mPivotSets[dst]);
            for (int i = 0; i < 3; ++i) l[i] += pd[i] - ps[i];
        }
        if (IsGeometry(node->mAttribute))
        {
            ZVyxGeometry* geometry = static_cast<ZVyxGeometry*>(node->mAttribute);
            // The geometry moves back by what the node moves forward, divided by the node's
            // scaling because the pivot is applied before it: l = 3 with a scaling of 2 gives
            // -1.5. A scaling of zero is taken as one to avoid the division.
            const ZgeTVector scaling = node->GetDefaultLclScaling();
            ZgeTVector move(0.0, 0.0, 0.0, 1.0);
            for (int i = 0; i < 3; ++i) move[i] = -l[i] / (scaling[i] != 0.0 ? scaling[i] : 1.0);
            double post[16], inverse[16];
            EulerXyz(post, of(S, S.mPostRotation));
            Transpose33(inverse, post);
            move = RotateVector(move, inverse);
            // A mesh other nodes show takes this node's pivot in a copy.
            if (move[0] != 0.0 || move[1] != 0.0 || move[2] != 0.0)
                if (geometry->GetNodeCount() < 2 || node->UnshareNodeAttribute())
                {
                    geometry = static_cast<ZVyxGeometry*>(node->mAttribute);
                    ZgeAffineMatrix pivot;
                    geometry->GetPivot(pivot);
                    // Only the translation of the pivot changes; its rotation and scaling stay.
                    // The new pivot is stored but not applied to the points, unlike in
                    // ConvertPivotAnimation.
                    for (int i = 0; i < 3; ++i) pivot.GetData()[12 + i] += move[i];
                    geometry->SetPivot(pivot);
                }
        }
        ZFCurveFilterMatrixConverter converter;
        bool changed = false;
        const ZgeTVector srcPre = of(S, S.mPreRotation), dstPre = of(D, D.mPreRotation);
        const ZgeTVector srcPost = of(S, S.mPostRotation), dstPost = of(D, D.mPostRotation);
        double a[16], b[16], inverse[16], c[16];
        // The test looks at each set by itself, not at their difference, so equal non-zero
        // pre-rotations still run the converter with a product that is the identity. Rotation
        // limits and limit space play no part in this form.
        if (BeyondTolerance(srcPre) || BeyondTolerance(dstPre))
        {
            EulerXyz(a, srcPre);
            EulerXyz(b, dstPre);
            Transpose33(inverse, b);
            Mul33(c, a, inverse);
            converter.SetSourceMatrix(3, ZgeMatrix(c));
            changed = true;
        }
        if (BeyondTolerance(srcPost) || BeyondTolerance(dstPost))
        {
            EulerXyz(a, dstPost);
            EulerXyz(b, srcPost);
            Transpose33(inverse, a);
            Mul33(c, inverse, b);
            converter.SetSourceMatrix(4, ZgeMatrix(c));
            changed = true;
        }
        ConfigureConverter(converter, frameRate, reduceKeys);
        ShiftAndConvertTakes(node, l, converter, changed);
        if (changed) node->RelinkDefaultTransform();
    }
}

// The converter gives the default take new curves: the transform properties follow their
// defaults again and stay linked to them.
void ZVyxNode::RelinkDefaultTransform()
{
    ZVyxTakeNode* take = GetDefaultTakeNode();
    if (!take || !mProperties) return;
    // The rows of both tables run translation, rotation, scaling and must stay in step, as index k
    // pairs a property with its three curves.
    ZProperty* properties[3] = {mProperties->GetLclTranslation(), mProperties->GetLclRotation(),
                                mProperties->GetLclScaling()};
    ZFCurve* curves[3][3] = {{take->GetLclTranslationX(), take->GetLclTranslationY(), take->GetLclTranslationZ()},
                             {take->GetLclRotationX(), take->GetLclRotationY(), take->GetLclRotationZ()},
                             {take->GetLclScalingX(), take->GetLclScalingY(), take->GetLclScalingZ()}};
    for (int k = 0; k < 3; ++k)
    {
        ZProperty* property = properties[k];
        double v[ZProperty::kValueBufferSize / sizeof(double)] = {};
        // The current values are read first so that a component without a curve keeps what the
        // property holds. A property that cannot be read as doubles is skipped.
        if (!property || !property->GetValueAsDoubles(v)) continue;
        for (int c = 0; c < 3; ++c)
        {
            ZFCurve* curve = curves[k][c];
            if (!curve) continue;
            v[c] = curve->GetValue();
            bool linked = false;
            // Looks for an existing link to this curve before adding one, so repeated conversions
            // do not pile up duplicates for curves that were kept.
            for (int i = 0; i < GetPropertyLinkCount() && !linked; ++i)
                linked = GetPropertyLink(i) && GetPropertyLink(i)->mCurve == curve;
            if (!linked) AddPropertyLink(property, c, curve);
        }
        property->SetValueAsDoubles(v);
    }
}

// The order matters. Set 1 is made neutral so the conversion moves set 0's effect into the curves
// and geometry, and only then is set 0 cleared; clearing it earlier would lose the pivots, and
// keeping it would count them twice. Sampling is at 30 frames per second without key reduction.
void ZVyxNode::BakePivotsIntoAnimation()
{
    ResetPivotSet(1);
    ConvertPivotAnimation(1, 30.0, false);
    ResetPivotSet(0);
}

// ---------------------------------------------------------------- snapshots

void ZVyxNode::CollectSubtreeOrSelf(ZDynamicArrayTemplate<ZVyxNode*>& nodes, bool recursive)
{
    if (recursive)
        CollectSubtree(nodes);
    else
        nodes.Add(this);
}

// Stores the parts as matrices, the rotation through the node's current order. GetLocalSnapshot
// must read with the same order, so changing the order in between changes the angles it returns.
// The stamp is left alone.
void ZVyxNode::SetLocalSnapshot(const ZgeTVector& t, const ZgeTVector& r, const ZgeTVector& s)
{
    ZVyxTransformSnapshot& snapshot = Transform()->LocalSnapshot();
    snapshot.mT = ZgeTVector(t[0], t[1], t[2], 1.0);
    ZgeMatrixSetIdentity(snapshot.mR);
    Transform()->mState.mOrder.EulerToMatrix(snapshot.mR, r.GetConstData());
    Diagonal(snapshot.mS, s[0], s[1], s[2]);
    ComposeSnapshot(snapshot);
}

// Scaling is read back from the diagonal elements 0, 5 and 10 that Diagonal filled; the angles are
// recovered from the rotation matrix.
void ZVyxNode::GetLocalSnapshot(ZgeTVector& t, ZgeTVector& r, ZgeTVector& s) const
{
    const ZVyxTransformSnapshot& snapshot = Transform()->LocalSnapshot();
    t = snapshot.mT;
    r = AnglesOf(Transform()->mState.mOrder, snapshot.mR);
    s = ZgeTVector(snapshot.mS[0], snapshot.mS[5], snapshot.mS[10], 1.0);
}

void ZVyxNode::SetLocalSnapshotFromTake(ZTime time, bool recursive, bool applyLimits)
{
    ZDynamicArrayTemplate<ZVyxNode*> nodes{16};
    CollectSubtreeOrSelf(nodes, recursive);
    for (ZVyxNode* n : nodes)
    {
        // Limits are applied to the starting node alone; nodes below it use their unlimited values
        // even when applyLimits is set.
        const bool limits = n == this && applyLimits;
        // The take is chosen per node. Index 0 is the default take, whose values do not depend on
        // time; any other take is evaluated at the given time. The arguments 0, 1 and 2 select
        // translation, rotation and scaling.
        if (n->GetCurrentTakeNodeIndex() == 0)
            n->SetLocalSnapshot(n->DefaultLocal(0, limits), n->DefaultLocal(1, limits), n->DefaultLocal(2, limits));
        else
            n->SetLocalSnapshot(n->EvaluateLocal(0, time, limits), n->EvaluateLocal(1, time, limits),
                                n->EvaluateLocal(2, time, limits));
    }
}

// Like SetLocalSnapshotFromTake, but it reads the default values whichever take is current, so it
// needs no time.
void ZVyxNode::SetLocalSnapshotFromDefaultTake(bool recursive, bool applyLimits)
{
    ZDynamicArrayTemplate<ZVyxNode*> nodes{16};
    CollectSubtreeOrSelf(nodes, recursive);
    for (ZVyxNode* n : nodes)
    {
        const bool limits = n == this && applyLimits;
        n->SetLocalSnapshot(n->DefaultLocal(0, limits), n->DefaultLocal(1, limits), n->DefaultLocal(2, limits));
    }
}

// Splits a global matrix into snapshot parts. The stamp is not set: unless SetGlobalSnapshotStamp
// marks the node, ComputeGlobalSnapshot with another stamp composes it anew from the local
// snapshot and overwrites this.
void ZVyxNode::SetGlobalSnapshot(const ZgeAffineMatrix& matrix)
{
    ZVyxTransformSnapshot& snapshot = Transform()->GlobalSnapshot();
    const double* m = matrix.GetConstData();
    snapshot.mMatrix = matrix;
    snapshot.mT = ZgeTVector(m[12], m[13], m[14], 1.0);
    double length[3];
    ZgeMatrixSetIdentity(snapshot.mR);
    for (int i = 0; i < 3; ++i)
    {
        // Each row's length is its scaling and the normalised row its rotation: (0, 3, 4) gives 5
        // and (0, 0.6, 0.8). A zero row gives zeros instead of a division. Lengths carry no sign,
        // so mirroring stays in mR, as does any shear; mMatrix keeps the matrix exactly as given.
        length[i] = std::sqrt(m[i * 4] * m[i * 4] + m[i * 4 + 1] * m[i * 4 + 1] + m[i * 4 + 2] * m[i * 4 + 2]);
        for (int j = 0; j < 3; ++j) snapshot.mR[i * 4 + j] = length[i] > 0.0 ? m[i * 4 + j] / length[i] : 0.0;
    }
    Diagonal(snapshot.mS, length[0], length[1], length[2]);
}

// Derives global snapshots from local ones, parents before children. The stamp marks finished
// nodes, so calling again with the same stamp does nothing for them; use a new stamp after local
// snapshots change.
void ZVyxNode::ComputeGlobalSnapshot(int stamp, bool recursive, int pivotSet)
{
    ZDynamicArrayTemplate<ZVyxNode*> chain{16};
    auto compute = [&](ZVyxNode* top) {
        chain.Clear();
        // The ancestors not yet at this stamp first, from the top down.
        for (ZVyxNode* n = top; n && n->Transform()->GlobalSnapshot().mStamp != stamp; n = n->GetParent())
            chain.Add(n);
        // The chain was collected upwards, so it is walked backwards to have each parent's global
        // snapshot ready before its child reads it.
        for (int i = chain.GetCount() - 1; i >= 0; --i)
        {
            ZVyxNode* n = chain[i];
            ZVyxNodeTransform& x = *n->Transform();
            x.GlobalSnapshot().mStamp = stamp;
            // The pivot values of set 1 are put into force only while this node is composed. Set 0
            // is put back right after, so later evaluation finds the usual state.
            if (pivotSet == 1) n->ApplyPivotSet(1);
            // A node without a parent keeps the default values. Otherwise the pointers refer to
            // the parent's own snapshot, which was completed earlier and is only read here.
            ParentGlobal up;
            if (ZVyxNode* parent = n->GetParent())
            {
                const ZVyxTransformSnapshot& g = parent->Transform()->GlobalSnapshot();
                up.mR = g.mR;
                up.mS = g.mS;
                up.mG = g.mMatrix.GetConstData();
                // The parent's local scaling is passed beside its global one because an
                // inheritance type that leaves it out needs to tell the two apart.
                const double* ps = parent->Transform()->LocalSnapshot().mS;
                up.mLocalScaling = ZgeTVector(ps[0], ps[5], ps[10], 1.0);
            }
            const ZVyxTransformSnapshot& local = x.LocalSnapshot();
            const ZgeTVector r = AnglesOf(x.mState.mOrder, local.mR);
            const ZgeTVector s(local.mS[0], local.mS[5], local.mS[10], 1.0);
            ZVyxTransformSnapshot& global = x.GlobalSnapshot();
            ComposeGlobal(x.mState, local.mT, r, s, up, global.mT, global.mR, global.mS,
                          global.mMatrix.GetData());
            if (pivotSet == 1) n->ApplyPivotSet(0);
        }
    };
    // Pre-order with an explicit stack (a hierarchy a host built may be deeper than the call
    // stack allows); a node already at this stamp keeps its subtree as it is.
    ZDynamicArrayTemplate<ZVyxNode*> todo{16};
    todo.Add(this);
    while (todo.GetCount() > 0)
    {
        // Taking the last entry, together with pushing children in reverse below, visits the first
        // child first. Null entries are passed over.
        ZVyxNode* node = todo.GetLast();
        todo.RemoveAt(todo.GetCount() - 1);
        if (!node || node->Transform()->GlobalSnapshot().mStamp == stamp) continue;
        compute(node);
        // Without recursion only this node and its unfinished ancestors are computed.
        if (!recursive) break;
        for (int i = node->GetChildCount(false) - 1; i >= 0; --i) todo.Add(node->GetChild(i));
    }
}

// The reverse of ComputeGlobalSnapshot: finds the local parts that produce the global snapshots. A
// node's own global snapshot is used as it stands, but a parent not at this stamp is recomputed
// from its local one, so parents with prescribed globals must be stamped first.
void ZVyxNode::ComputeLocalSnapshot(int stamp, bool recursive)
{
    auto compute = [stamp](ZVyxNode* node) {
        ZVyxNodeTransform& x = *node->Transform();
        if (x.LocalSnapshot().mStamp != stamp)
        {
            x.LocalSnapshot().mStamp = stamp;
            ZVyxNode* parent = node->GetParent();
            if (parent) parent->ComputeGlobalSnapshot(stamp, false);
            const ZVyxTransformSnapshot& global = x.GlobalSnapshot();
            ZVyxTransformSnapshot& local = x.LocalSnapshot();
            double rl[16], rm[16], angles[4] = {0.0, 0.0, 0.0, 0.0};
            if (parent)
            {
                // Rotations compose as local times parent, so the parent is removed by multiplying
                // its transpose from the right. A root's global rotation is already its local one.
                double pt[16];
                Transpose33(pt, parent->Transform()->GlobalSnapshot().mR);
                Mul33(rl, global.mR, pt);
            }
            else
                ZgeMatrixCopyAll(rl, global.mR);
            // Two rotations come out of this. local.mR holds the angles alone, in the node's
            // order; rm is the rotation NodeRotationMatrix makes from the node's state and those
            // angles, and the scaling and translation below are worked out with it.
            RotationToAngles(x.mState, rl, angles, UsesRotationOrder(x.mState));
            ZgeMatrixSetIdentity(local.mR);
            x.mState.mOrder.EulerToMatrix(local.mR, angles);
            NodeRotationMatrix(x.mState, angles, rm);

            double s[3] = {global.mS[0], global.mS[5], global.mS[10]};
            if (parent)
            {
                const ZVyxTransformSnapshot& pg = parent->Transform()->GlobalSnapshot();
                if (x.mState.mInheritType == eINHERIT_RrSs)
                {
                    // With this inheritance the scalings multiply component by component, so they
                    // divide back the same way: a global 6 under a parent's 2 leaves 3. A parent
                    // scaling of zero gives 0 rather than a division by zero.
                    for (int i = 0; i < 3; ++i)
                    {
                        const double p = pg.mS[i * 5];
                        s[i] = p != 0.0 ? global.mS[i * 5] / p : 0.0;
                    }
                }
                else
                {
                    // The other types bring the parent's scaling into the node's rotated axes
                    // before it acts, so it is turned by rm and removed by an inverse product.
                    // Under a uniform parent scaling of 2, a global 6 leaves a local 3.
                    double inherited[16], rt[16], inverse[16], ls[16];
                    ZgeMatrixCopyAll(inherited, pg.mS);
                    if (x.mState.mInheritType == eINHERIT_Rrs)
                    {
                        // For this type the parent's own local scaling is not passed on, so it is
                        // divided out first: a parent with global 6 and local 2 hands down 3. The
                        // product writes into one of its inputs, so Mul33 has to allow that.
                        const double* ps = parent->Transform()->LocalSnapshot().mS;
                        double dm[16];
                        Diagonal(dm, ps[0] != 0.0 ? 1.0 / ps[0] : 0.0, ps[5] != 0.0 ? 1.0 / ps[5] : 0.0,
                                 ps[10] != 0.0 ? 1.0 / ps[10] : 0.0);
                        Mul33(inherited, dm, inherited);
                    }
                    Transpose33(rt, rm);
                    Mul33(inherited, inherited, rt);
                    Mul33(inherited, rm, inherited);
                    Inverse33(inverse, inherited);
                    Mul33(ls, global.mS, inverse);
                    // Only the diagonal is kept, as a local scaling has just three components;
                    // off-diagonal terms, which a turned non-uniform scaling produces, are
                    // dropped.
                    s[0] = ls[0];
                    s[1] = ls[5];
                    s[2] = ls[10];
                }
            }
            Diagonal(local.mS, s[0], s[1], s[2]);
            // The global position is taken into the parent's space with the inverse of its full
            // matrix, scaling included. For a root it stays as it is.
            ZgeTVector t = global.mT;
            if (parent)
            {
                double inverse[16];
                ZgeMatrixInverse(inverse, parent->Transform()->GlobalSnapshot().mMatrix.GetConstData());
                t = TransformPoint(global.mT, inverse);
            }
            // Depends on both rm and the scaling just found, so it comes after them. The shift is
            // removed from the position to leave the plain translation: a position of 10 with a
            // shift of 4 gives 6.
            const ZgeTVector d = PivotShift(x.mState, rm, ZgeTVector(s[0], s[1], s[2], 1.0));
            local.mT = ZgeTVector(t[0] - d[0], t[1] - d[1], t[2] - d[2], 1.0);
            // Last, because it combines the rotation, scaling and translation set above.
            ComposeSnapshot(local);
        }
    };
    compute(this);
    // Without recursion: a hierarchy a host built may be deeper than the call stack allows.
    if (recursive) ForEachNodeBelow(this, compute);
}

// Marks snapshots without computing them. Setting the stamp that will be passed to
// ComputeGlobalSnapshot makes it keep the present values; setting a different one makes it compute
// them again.
void ZVyxNode::SetGlobalSnapshotStamp(int stamp, bool recursive)
{
    ZDynamicArrayTemplate<ZVyxNode*> nodes{16};
    CollectSubtreeOrSelf(nodes, recursive);
    for (ZVyxNode* n : nodes) n->Transform()->GlobalSnapshot().mStamp = stamp;
}

// The same for local snapshots: a node already at the stamp given to ComputeLocalSnapshot keeps
// its present local parts.
void ZVyxNode::SetLocalSnapshotStamp(int stamp, bool recursive)
{
    ZDynamicArrayTemplate<ZVyxNode*> nodes{16};
    CollectSubtreeOrSelf(nodes, recursive);
    for (ZVyxNode* n : nodes) n->Transform()->LocalSnapshot().mStamp = stamp;
}

// Writes the snapshot as the nodes' default values, whichever take is current; no keys are made.
void ZVyxNode::WriteLocalSnapshotToProperties(bool recursive)
{
    ZDynamicArrayTemplate<ZVyxNode*> nodes{16};
    CollectSubtreeOrSelf(nodes, recursive);
    for (ZVyxNode* n : nodes)
    {
        ZgeTVector t, r, s;
        n->GetLocalSnapshot(t, r, s);
        n->SetDefaultLclTranslation(t);
        n->SetDefaultLclRotation(r);
        n->SetDefaultLclScaling(s);
    }
}

void ZVyxNode::WriteLocalSnapshotToTake(ZTime time, bool recursive)
{
    ZDynamicArrayTemplate<ZVyxNode*> nodes{16};
    CollectSubtreeOrSelf(nodes, recursive);
    for (ZVyxNode* n : nodes)
    {
        // Each node writes to its own current take, and a node without one is skipped.
        ZVyxTakeNode* take = n->GetCurrentTakeNode();
        if (!take) continue;
        ZgeTVector values[3];
        n->GetLocalSnapshot(values[0], values[1], values[2]);
        ZFCurve* curves[3][3] = {{take->GetLclTranslationX(), take->GetLclTranslationY(), take->GetLclTranslationZ()},
                                 {take->GetLclRotationX(), take->GetLclRotationY(), take->GetLclRotationZ()},
                                 {take->GetLclScalingX(), take->GetLclScalingY(), take->GetLclScalingZ()}};
        // In the default take the values replace the curves' own values and the time is ignored;
        // in another take they become keys at that time. Both are narrowed to float.
        const bool defaultTake = n->GetCurrentTakeNodeIndex() == 0;
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
            {
                ZFCurve* curve = curves[k][c];
                if (!curve) continue;
                const float value = static_cast<float>(values[k][c]);
                if (defaultTake)
                {
                    curve->SetValue(value);
                    continue;
                }
                // A negative index means no key was inserted, and then no value is set for that
                // curve.
                const int index = curve->KeyInsert(time);
                if (index >= 0) curve->KeySetValue(index, value);
            }
    }
}

// Returns a reference into the node's snapshot, so its contents change with the next
// SetGlobalSnapshot or ComputeGlobalSnapshot; copy it to keep the values.
const ZgeAffineMatrix& ZVyxNode::GetGlobalSnapshotMatrix() const
{
    return Transform()->GlobalSnapshot().mMatrix;
}

int ZVyxNode::GetGlobalSnapshotStamp() const
{
    return Transform()->GlobalSnapshot().mStamp;
}

int ZVyxNode::GetLocalSnapshotStamp() const
{
    return Transform()->LocalSnapshot().mStamp;
}
} // namespace vyxplugins_200602
