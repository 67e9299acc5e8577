/*
 * Rewrites the translation, rotation and scaling curves of a node from one set of pivot matrices
 * and rotation order to another. At each sample time Compose builds one matrix from the source set
 * and Decompose splits it again for the destination set. Apply drives this: it inverts the
 * destination slots, lets Convert sample into nine new curves, inverts the slots back, then tidies
 * the rotation and removes surplus keys. Decompose relies on the slots being inverted, so it may
 * only run between those two calls. A positive period must be set before Apply.
 */
#include "sdk/fcurve/ZFCurveFilterMatrixConverter.h"

#include "sdk/fcurve/ZFCurveClasses.h"
#include "sdk/fcurve/ZFCurveFilterResample.h"
#include "sdk/fcurve/ZFCurveFilterUnroll.h"
#include "sdk/object/ZClassInfo.h"
#include "sdk/object/ZDataType.h"

#include <cstring>

namespace vyxplugins_200602_ZFCurve
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
const char* const kMatrixConverterMessages[] = {
    "No key", "Left unchanged",
    "Invalid Apply method.  Use ZFCurveFilterMatrixConverter::Apply(ZFCurveNode&, bool)",
    // One message on two lines.
    ("Missing at least a transform ZFCurve.  pCurveNode must possess T(x, y, z), R(x, y, z), S(x, y, z) "
     "ZFCurves")};

// A 4x4 matrix value for the chains below.
struct M4
{
    double v[16];
    // The default is identity, and the chains below count on it when they start from an empty M4
    // and multiply in only the slots in use.
    M4() { ZgeMatrixSetIdentity(v); }
    explicit M4(const double* m) { std::memcpy(v, m, sizeof(v)); }
};

M4 Mul(const M4& a, const M4& b)
{
    M4 out;
    ZgeMatrixMultiply(out.v, a.v, b.v);
    return out;
}

M4 Inverse(const M4& a)
{
    M4 out;
    ZgeMatrixInverse(out.v, a.v);
    return out;
}

M4 Translation(const double* t)
{
    M4 m;
    ZgeMatrixSetTranslation(m.v, t);
    return m;
}

M4 Scaling(const double* s)
{
    M4 m;
    ZgeMatrixScaling(m.v, s);
    return m;
}

// The rotation part of a matrix with scaling, as a pure rotation.
M4 PureRotation(const double* m)
{
    // Going through Euler angles and back leaves the scaling and translation of the input behind.
    double angles[4] = {0.0, 0.0, 0.0, 0.0};
    ZgeMatrixGetRotation(angles, m);
    M4 out;
    ZgeEulerToMatrix(out.v, angles);
    return out;
}

// Identity with only the translation row of a.
M4 TranslationOf(const M4& a)
{
    M4 out;
    out.v[12] = a.v[12];
    out.v[13] = a.v[13];
    out.v[14] = a.v[14];
    return out;
}

// The curves of "T", "R" and "S" and the channel nodes that hold them.
struct TransformChannels
{
    // Channels are stored at k * 3 + c, with k choosing T, R or S and c the axis, so R's Y is
    // entry 4.
    ZFCurveNode* groups[3] = {nullptr, nullptr, nullptr};
    ZFCurveNode* nodes[9] = {};
    ZFCurve* curves[9] = {};

    bool Find(ZFCurveNode& node)
    {
        static const char* const kPaths[] = {"T", "R", "S"};
        static const char* const kTypes[] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};
        static const char* const kAxes[] = {"X", "Y", "Z"};
        bool all = true;
        for (int k = 0; k < 3; ++k)
        {
            ZFCurveNode* group = node.FindByPath(kPaths[k]);
            // The data type search is the fallback when no node lies at the short path.
            if (!group) group = node.FindByDataTypeRecursive(ZDataType::FindByName(kTypes[k]));
            groups[k] = group;
            for (int c = 0; c < 3; ++c)
            {
                int index = group ? group->FindIndex(kAxes[c]) : -1;
                nodes[k * 3 + c] = index >= 0 ? group->Get(index) : nullptr;
                curves[k * 3 + c] = nodes[k * 3 + c] ? nodes[k * 3 + c]->GetFCurve() : nullptr;
                // One missing curve makes the result false, but the loop still fills the other
                // entries, with null for what was not found.
                all = all && curves[k * 3 + c];
            }
        }
        return all;
    }
};

// The key type a sample takes from a source curve at time t.
void SampleKeyType(const ZFCurve& curve, ZTime t, int* hint, int& interpolation, int& mode)
{
    // These defaults apply to a curve without keys and to times before its first key.
    interpolation = KFCURVE_INTERPOLATION_CUBIC;
    mode = KFCURVE_TANGEANT_AUTO;
    const int n = curve.KeyGetCount();
    if (n == 0) return;
    double x = curve.KeyFind(t, hint);
    // The sign is tested before the cast because the cast cuts towards zero and would turn -0.5
    // into key 0. A result of 2.7 gives key 2, the key that opens the segment.
    int j = x < 0.0 ? -1 : static_cast<int>(x);
    if (j < 0) return;
    if (j > n - 1) j = n - 1;
    interpolation = curve.KeyGetInterpolation(j);
    mode = curve.KeyGetTangentMode(j);
    if (mode != KFCURVE_TANGEANT_AUTO && mode != KFCURVE_TANGEANT_TCB && mode != KFCURVE_TANGEANT_USER &&
        mode != KFCURVE_TANGEANT_AUTO_BREAK && mode != KFCURVE_TANGEANT_BREAK)
        mode = KFCURVE_TANGEANT_AUTO;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// ZFCurvePivotSet

ZFCurvePivotSet::ZFCurvePivotSet() : mAllIdentity(true)
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        ZgeMatrixSetIdentity(mMatrices[i]);
        mIdentity[i] = true;
    }
}

void ZFCurvePivotSet::SetMatrix(int slot, const double* matrix)
{
    // A slot outside the range is ignored here, while GetMatrix answers it with an identity
    // matrix.
    if (slot < 0 || slot >= kSlotCount) return;
    std::memcpy(mMatrices[slot], matrix, sizeof(mMatrices[slot]));
    M4 identity;
    // A zero result of the comparison means equal within the tolerance, so tiny rounding noise
    // still counts as identity and Compose and Decompose can leave the slot out.
    mIdentity[slot] = ZgeMatrixCompare(matrix, identity.v, 1e-6) == 0;
    // The summary flag is only cleared here. Putting an identity back into the last used slot
    // leaves it false, and Decompose then takes its general path with no slots to undo.
    if (!mIdentity[slot]) mAllIdentity = false;
}

void ZFCurvePivotSet::GetMatrix(int slot, double* matrix) const
{
    if (slot < 0 || slot >= kSlotCount)
    {
        ZgeMatrixSetIdentity(matrix);
        return;
    }
    std::memcpy(matrix, mMatrices[slot], sizeof(mMatrices[slot]));
}

void ZFCurvePivotSet::MarkIdentity()
{
    for (bool& flag : mIdentity)
        flag = true;
    mAllIdentity = true;
}

bool ZFCurvePivotSet::IsEqual(const ZFCurvePivotSet& other, double tolerance) const
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        if (ZgeMatrixCompare(mMatrices[i], other.mMatrices[i], tolerance) != 0) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// ZFCurveFilterMatrixConverter

ZFCurveFilterMatrixConverter::ZFCurveFilterMatrixConverter()
    : ZFCurveFilter("FCurve Matrix Converter", kMatrixConverterMessages, 4), mPeriod(0)
{
    ZFCurveFilterMatrixConverter::Reset();
}

ZFCurveFilterMatrixConverter::~ZFCurveFilterMatrixConverter()
{
    TearDown();
}

VYX_DEFINE_CLASS_IDENTITY(ZFCurveFilterMatrixConverter, ZFCurveFilter,
                          ZClassIdOf_ZFCurveFilterMatrixConverter, ZClassInfoOf_ZFCurveFilterMatrixConverter)

void ZFCurveFilterMatrixConverter::Reset()
{
    // The period is not among these settings. It starts at 0 in the constructor, and Apply refuses
    // to run until it has been made positive.
    mAlignToPeriod = true;
    mResampleRotation = true;
    mReduceKeys = true;
    mKeyAtStop = true;
    mTranslationChanged = true;
    mSourceOrder = 0;
    mDestinationOrder = 0;
    mForce = false;
    mSource.MarkIdentity();
    mDestination.MarkIdentity();
    ZFCurveFilter::Reset();
}

void ZFCurveFilterMatrixConverter::SetSourceMatrix(int slot, const ZgeMatrix& matrix)
{
    mSource.SetMatrix(slot, matrix.GetConstData());
}

void ZFCurveFilterMatrixConverter::GetSourceMatrix(int slot, ZgeMatrix& matrix) const
{
    mSource.GetMatrix(slot, matrix.GetData());
}

void ZFCurveFilterMatrixConverter::SetDestinationMatrix(int slot, const ZgeMatrix& matrix)
{
    mDestination.SetMatrix(slot, matrix.GetConstData());
}

void ZFCurveFilterMatrixConverter::GetDestinationMatrix(int slot, ZgeMatrix& matrix) const
{
    mDestination.GetMatrix(slot, matrix.GetData());
}

bool ZFCurveFilterMatrixConverter::Apply(ZFCurve&)
{
    mStatus.SetErrorCodeWithText(2, "MatrixConverter, invalid apply method.");
    return false;
}

bool ZFCurveFilterMatrixConverter::Apply(ZFCurve**, int)
{
    mStatus.SetErrorCodeWithText(2, "MatrixConverter, invalid apply method.");
    return false;
}

void ZFCurveFilterMatrixConverter::RotationToMatrix(const double* r, double* m, bool source) const
{
    ZgeMatrixSetIdentity(m);
    ZgeRotationOrder(source ? mSourceOrder : mDestinationOrder).EulerToMatrix(m, r);
}

void ZFCurveFilterMatrixConverter::MatrixToRotation(const double* m, double* r) const
{
    // Order 0 goes through the plain matrix conversion; the other orders need a rotation order
    // object.
    if (mDestinationOrder == 0)
        ZgeMatrixToEuler(r, m);
    else
        ZgeRotationOrder(mDestinationOrder).MatrixToEuler(r, m);
}

void ZFCurveFilterMatrixConverter::InvertDestination()
{
    if (mDestination.IsAllIdentity()) return;
    // A second call undoes the first, apart from rounding, and Apply uses it that way. Identity
    // slots are skipped and the flags stay as they are, since the inverse of a matrix other than
    // identity is not identity either.
    for (int i = 0; i < ZFCurvePivotSet::kSlotCount; ++i)
    {
        if (mDestination.IsIdentity(i)) continue;
        M4 inverse = Inverse(M4(mDestination.GetData(i)));
        std::memcpy(mDestination.GetData(i), inverse.v, sizeof(inverse.v));
    }
}

void ZFCurveFilterMatrixConverter::Compose(const double* t, const double* r, const double* s, double* out)
{
    const ZFCurvePivotSet& p = mSource;
    auto P = [&](int n) { return M4(p.GetData(n)); };
    auto has = [&](int n) { return !p.IsIdentity(n); };
    M4 rm;
    RotationToMatrix(r, rm.v, true);

    M4 m = P(0);
    if (has(1)) m = Mul(m, P(1));
    m = Mul(m, Translation(t));
    if (has(2)) m = Mul(m, P(2));
    if (has(8))
    {
        // Slot 8 adds an offset that turns with the rotation, but no rotation of its own, because
        // only the translation of this product is kept. An offset of (1, 0, 0) under a quarter
        // turn about Z adds (0, 1, 0) when the other slots are identity. Slots 9 and 10 take part
        // only here, in place of 3 and 4 when those are identity.
        M4 a = has(3) ? P(3) : (has(9) ? P(9) : M4());
        a = Mul(a, rm);
        if (has(4))
            a = Mul(a, P(4));
        else if (has(10))
            a = Mul(a, P(10));
        a = Mul(a, P(8));
        m = Mul(m, TranslationOf(a));
        // The offset changes with the rotation, so the translation curves can no longer be kept as
        // they were.
        mTranslationChanged = true;
    }
    // Slot 11 stands before the rotation and its inverse after it, which moves the centre of
    // rotation. With no rotation and slots 3 and 4 at identity the pair cancels out.
    if (has(11)) m = Mul(m, P(11));
    if (has(3)) m = Mul(m, P(3));
    m = Mul(m, rm);
    if (has(4)) m = Mul(m, P(4));
    if (has(11))
    {
        m = Mul(m, Inverse(P(11)));
        mTranslationChanged = true;
    }
    if (has(12)) m = Mul(m, P(12));
    if (has(5)) m = Mul(m, P(5));
    m = Mul(m, Scaling(s));
    if (has(6)) m = Mul(m, P(6));
    // Slot 12 encloses the scaling in the same way as slot 11 encloses the rotation.
    if (has(12))
    {
        m = Mul(m, Inverse(P(12)));
        mTranslationChanged = true;
    }
    if (has(7)) m = Mul(m, P(7));
    std::memcpy(out, m.v, sizeof(m.v));
}

void ZFCurveFilterMatrixConverter::Decompose(const double* in, double* t, double* r, double* s) const
{
    const ZFCurvePivotSet& d = mDestination;
    const M4 m(in);
    if (d.IsAllIdentity())
    {
        ZgeMatrixGetScaling(s, m.v);
        // Taking the scaling off the right side leaves translation times rotation, so entries 12
        // to 14 are the translation itself.
        M4 q = Mul(m, Inverse(Scaling(s)));
        MatrixToRotation(PureRotation(q.v).v, r);
        t[0] = q.v[12];
        t[1] = q.v[13];
        t[2] = q.v[14];
        return;
    }
    auto D = [&](int n) { return M4(d.GetData(n)); };
    auto has = [&](int n) { return !d.IsIdentity(n); };

    M4 q;
    // In the chain, slots 6 and 7 follow the scaling, so their inverses go on the right with that
    // of 7 first: 6 * 7 * inv7 * inv6 cancels from the middle outwards.
    if (has(6)) q = D(6);
    if (has(7)) q = Mul(D(7), q);
    q = Mul(m, q);
    if (has(1)) q = Mul(D(1), q);
    if (has(0)) q = Mul(D(0), q);

    // Collects the scale that the destination slots 2 to 5 contribute by themselves. If slot 5
    // scales by 2, its inverse holds 0.5, and a total scale of 6 leaves 3 for the scaling curve.
    double g[4] = {1.0, 1.0, 1.0, 0.0};
    if (has(5)) ZgeMatrixGetScaling(g, D(5).v);
    for (int n : {4, 3, 2})
    {
        if (!has(n)) continue;
        double k[4];
        ZgeMatrixGetScaling(k, D(n).v);
        for (int c = 0; c < 3; ++c)
            g[c] *= k[c];
    }
    // The slots are already inverted: their scalings undo the destination's by multiplying.
    double qs[4];
    ZgeMatrixGetScaling(qs, q.v);
    for (int c = 0; c < 3; ++c)
        g[c] = qs[c] * g[c];
    M4 sg = Scaling(g);
    ZgeMatrixGetScaling(s, sg.v);
    M4 n = Inverse(sg);

    // What remains ends in rotation * 4 * 5 * scaling. Multiplying by the inverses of scaling, 5
    // and 4, in that order, strips everything to the right of the rotation.
    M4 w;
    if (has(4)) w = D(4);
    if (has(5)) w = Mul(D(5), w);
    w = Mul(n, w);
    q = Mul(q, w);

    // D[2] and D[3] are already inverted: they undo the destination's rotations as they are
    // (transposing them again would undo the inversion and double the rotation).
    M4 e;
    if (has(2)) e = PureRotation(D(2).v);
    if (has(3)) e = Mul(PureRotation(D(3).v), e);
    M4 pq = PureRotation(q.v);
    M4 er;
    // Only the 3x3 part is multiplied, so er stays a rotation without translation and can be
    // inverted below to take the rotation off.
    ZgeMatrixMultiply3x3(er.v, e.v, pq.v);
    MatrixToRotation(er.v, r);

    // The same peeling once more: the inverses of the rotation, slot 3 and slot 2 are applied on
    // the right, after which only the translation remains in q.
    M4 w2 = has(2) ? D(2) : M4();
    if (has(3)) w2 = Mul(D(3), w2);
    w2 = Mul(Inverse(er), w2);
    q = Mul(q, w2);
    t[0] = q.v[12];
    t[1] = q.v[13];
    t[2] = q.v[14];
}

bool ZFCurveFilterMatrixConverter::Convert(ZFCurveNode& node)
{
    TransformChannels channels;
    if (!channels.Find(node))
    {
        mStatus.SetErrorCodeWithText(3, "MatrixConverter, Missing curve.");
        return false;
    }
    ZFCurve* fresh[9] = {};
    for (int i = 0; i < 9; ++i)
    {
        // Results go into new curves because the old ones are still evaluated for each sample. A
        // failure here releases those already made, and the node is left untouched.
        fresh[i] = ZFCurve::Create();
        if (!fresh[i])
        {
            for (ZFCurve* c : fresh)
                if (c) ZFCurve::Destroy(c);
            return false;
        }
        fresh[i]->CopyFrom(*channels.curves[i], false);
    }

    double values[9], m[16], out[9];
    // The static values are converted as well, so channels without keys also change to the new
    // pivots. The arrays hold translation at 0, rotation at 3 and scaling at 6.
    for (int i = 0; i < 9; ++i)
        values[i] = channels.curves[i]->GetValue();
    Compose(values, values + 3, values + 6, m);
    Decompose(m, out, out + 3, out + 6);
    for (int i = 0; i < 9; ++i)
        fresh[i]->SetValue(static_cast<float>(out[i]));

    bool anyKeys = false;
    ZTime first, last;
    for (ZFCurve* c : channels.curves)
    {
        const int n = c->KeyGetCount();
        if (n == 0) continue;
        // The first curve that has keys sets the range and the later ones widen it, so one range
        // covers the keys of all nine channels.
        first = anyKeys ? ZTimeEarlier(first, c->KeyGetTime(0)) : c->KeyGetTime(0);
        last = anyKeys ? ZTimeLater(last, c->KeyGetTime(n - 1)) : c->KeyGetTime(n - 1);
        anyKeys = true;
    }
    if (anyKeys)
    {
        const int64_t period = mPeriod.Get();
        const ZTime stop = ZTimeEarlier(mStop, last);
        ZTime start = ZTimeLater(mStart, first);
        // Moves the start down to a multiple of the period, for example from 25 to 20 with a
        // period of 10. The first sample can therefore lie before the first key.
        if (mAlignToPeriod) start = ZTime((start.Get() / period) * period);
        ZTime e;
        e.SetSeconds(mPeriod.GetSeconds() * 0.025);
        const double reserve = (stop.GetSeconds() - start.GetSeconds()) / mPeriod.GetSeconds() + 2.0 -
                               0.025 * mPeriod.GetSeconds();
        // This only reserves key space. The range is checked first because converting a double
        // that does not fit into an int is undefined; an unusable estimate becomes 0.
        const int count = reserve > 0.0 && reserve < 2.0e9 ? static_cast<int>(reserve) : 0;
        for (ZFCurve* c : fresh)
        {
            c->ResizeKeyBuffer(count);
            c->KeyModifyBegin();
        }
        int typeHints[9];
        for (int& h : typeHints)
            h = -1;
        // The groups cannot be null here, since Find succeeds only when all nine curves were found
        // below them.
        ZFCurveNode* s = channels.groups[2];
        ZFCurveNode* r = channels.groups[1];
        ZFCurveNode* tr = channels.groups[0];
        int index = 0;
        auto sample = [&](ZTime time)
        {
            // Each group has its own row, of which the first three values are taken as X, Y and Z.
            double evaluated[3][16] = {};
            s->EvaluateLayered(evaluated[2], time, nullptr, false);
            r->EvaluateLayered(evaluated[1], time, nullptr, false);
            tr->EvaluateLayered(evaluated[0], time, nullptr, false);
            double in[9];
            for (int k = 0; k < 3; ++k)
                for (int c = 0; c < 3; ++c)
                    in[k * 3 + c] = evaluated[k][c];
            double matrix[16], result[9];
            Compose(in, in + 3, in + 6, matrix);
            Decompose(matrix, result, result + 3, result + 6);
            for (int i = 0; i < 9; ++i)
            {
                int interpolation = 0, mode = 0;
                // The type comes from the source key that governs this time, so stepped or linear
                // stretches keep their interpolation after the conversion.
                SampleKeyType(*channels.curves[i], time, &typeHints[i], interpolation, mode);
                fresh[i]->KeySet(index, time, static_cast<float>(result[i]), interpolation, mode);
            }
            // Moves on only after all nine curves have their key, which keeps equal indices at
            // equal times.
            ++index;
        };
        ZTime t = start;
        // Stopping 2.5 percent of a period early avoids two nearly coincident keys at the end.
        // With a period of 1000 and a stop of 3010 the limit is 2985, so samples from 0 fall at 0,
        // 1000 and 2000, and the last one at 3010.
        const int64_t limit = stop.Get() - e.Get();
        while (t.Get() < limit)
        {
            sample(t);
            t = ZTime(t.Get() + period);
        }
        // Without a key at the stop, the last sample stays on the grid and can pass the stop: with
        // a period of 1000 and a stop of 3500 it lands on 4000.
        sample(mKeyAtStop ? stop : t);
        for (ZFCurve* c : fresh)
            c->KeyModifyEnd();
    }

    for (int i = 0; i < 9; ++i)
    {
        // When the translation is not marked as changed, its old curves stay and the new ones are
        // released. A curve given to a channel node is not destroyed here.
        if (i >= 3 || mTranslationChanged)
            channels.nodes[i]->ReplaceFCurve(fresh[i]);
        else
            ZFCurve::Destroy(fresh[i]);
    }
    return true;
}

bool ZFCurveFilterMatrixConverter::Apply(ZFCurveNode& node, bool)
{
    // Without a positive period the sampling would never advance.
    if (mPeriod.Get() <= 0)
    {
        mStatus.SetErrorCodeWithText(1, "Bad Period");
        return false;
    }
    bool result = false;
    // Equal pivots and equal rotation orders mean that there is nothing to convert, unless forced.
    // The steps after this block still run, so the node can change even when the result is false.
    if (!mForce && mSource.IsEqual(mDestination, 1e-6) && mSourceOrder == mDestinationOrder)
    {
        mStatus.SetErrorCodeWithText(1, "MatrixConverter, No key were changed by filter.");
    }
    else
    {
        InvertDestination();
        result = Convert(node);
        // Restores the caller's destination matrices, also when Convert has failed, so nothing may
        // return between the two calls.
        InvertDestination();
    }
    if (mResampleRotation)
    {
        if (ZFCurveNode* rotation = node.FindByPath("R"))
        {
            // Unrolling has to come before resampling. Angles taken from matrices can jump from
            // 179 to -179 between samples, and resampling across such a jump would pick up values
            // near 0.
            ZFCurveFilterUnroll unroll;
            unroll.Apply(*rotation, true);
            ZFCurveFilterResample resample;
            resample.SetKeepTangents(true);
            resample.SetPeriod(mPeriod);
            resample.SetAlignToPeriod(mAlignToPeriod);
            resample.Apply(*rotation, true);
        }
    }
    if (mReduceKeys)
    {
        // Sampling put a key at each period on all channels, including those that never move, so
        // constant stretches are thinned out last.
        ZFCurveFilterConstantKeyReducer reducer;
        reducer.Apply(node, true);
    }
    node.ResetLayerCache(0, true);
    return result;
}

} // namespace vyxplugins_200602_ZFCurve
