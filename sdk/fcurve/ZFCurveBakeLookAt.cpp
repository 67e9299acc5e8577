/*
 * Resamples a node's rotation in up to two passes and writes the samples back as curve keys. The
 * first pass turns the node's x axis towards the look-at node and rewrites all three rotation
 * curves. The second starts from that result and measures the remaining twist about x against an
 * up direction, writing it to the X rotation or, in roll mode, to the roll curve. Copies taken
 * before the first pass are put back at the end unless the baked keys are to be kept.
 */
#include "sdk/fcurve/ZFCurveBakeLookAt.h"

#include "sdk/fcurve/ZFCurveFilterUnroll.h"

namespace vyxplugins_200602_ZFCurve
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Frees the curve on each return path. Copying an owner would destroy the same curve twice, so
// owners stay where they are declared.
struct CurveOwner
{
    ZFCurve* curve = nullptr;
    ~CurveOwner()
    {
        if (curve) ZFCurve::Destroy(curve);
    }
};

void AddBakedKey(ZFCurve& curve, ZTime time, double value)
{
    ZFCurveKey key;
    key.Init();
    key.Set(time, static_cast<float>(value), KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO);
    curve.KeyAdd(time, key);
}

void ReplaceWhole(ZFCurve& target, const ZFCurve& source)
{
    // Infinite ends stand for the source's own first and last key times, so the keys replaced are
    // those within the source's key range.
    target.Replace(source, ZTime(KTIME_MINUS_INFINITE), ZTime(KTIME_INFINITE));
}

// The interval asked with both ends at 0 first.
void NodeInterval(ZFCurveBakeLookAtNode& node, ZTime& start, ZTime& stop)
{
    // The node widens the interval from 0, so it contains time 0, and a node without curves gives
    // 0 to 0, which is one sample.
    start = ZTime(0);
    stop = ZTime(0);
    node.GetAnimationInterval(start, stop);
}

// m = rotation r (Euler XYZ degrees) applied after g, in world space.
ZgeAffineMatrix TurnInWorld(const ZgeTVector& r, const ZgeAffineMatrix& g)
{
    double rm[16];
    ZgeMatrixSetIdentity(rm);
    ZgeEulerToMatrix(rm, r.GetConstData());
    ZgeAffineMatrix out;
    // The callers read only angles from what they derive from this matrix, so the effect of the
    // turn on the translation does not matter to them.
    ZgeMatrixMultiply(out.GetData(), rm, g.GetConstData());
    return out;
}

// The node's matrix relative to its parent at a time.
ZgeAffineMatrix ToLocal(ZFCurveBakeLookAtNode& node, const ZgeAffineMatrix& global, ZTime time)
{
    ZFCurveBakeLookAtNode* parent = node.GetParent();
    // Without a parent the global matrix is already the local one.
    if (!parent) return global;
    ZgeAffineMatrix parentGlobal = parent->GetGlobalFromCurrentTake(time, 0);
    ZgeAffineMatrix out;
    ZgeMatrixInverseMultiply(out.GetData(), parentGlobal.GetConstData(), global.GetConstData());
    return out;
}

ZgeTVector Row(const ZgeAffineMatrix& m, int row, double w)
{
    return ZgeTVector(m.Get(row, 0), m.Get(row, 1), m.Get(row, 2), w);
}

ZgeTVector Difference(const ZgeTVector& a, const ZgeTVector& b)
{
    return ZgeTVector(a[0] - b[0], a[1] - b[1], a[2] - b[2], 0.0);
}

// v with its component along x removed (x is not normalised).
ZgeTVector RemoveAlong(const ZgeTVector& v, const ZgeTVector& x)
{
    // With x of length 1 the component goes completely: x (1, 0, 0) and v (3, 4, 0) give d = 3 and
    // the result (0, 4, 0).
    const double d = v[0] * x[0] + v[1] * x[1] + v[2] * x[2];
    return ZgeTVector(v[0] - d * x[0], v[1] - d * x[1], v[2] - d * x[2], 0.0);
}

} // namespace

void ZFCurveBakeLookAt(ZFCurveBakeLookAtNode& node, bool keepBaked, bool useUpVector, bool rollMode,
                       float frameRate, const ZgeTVector* upReference, const ZgeTVector* upTarget)
{
    ZFCurve* rx = node.GetLclRotationX();
    ZFCurve* ry = node.GetLclRotationY();
    ZFCurve* rz = node.GetLclRotationZ();
    if (!rx || !ry || !rz) return;
    ZTime step;
    // A frame rate of 25 gives a step of 0.04 seconds; a rate of zero or less gives 0, which ends
    // the call below before a curve is touched.
    step.SetSeconds(frameRate > 0.0f ? 1.0 / frameRate : 0.0);
    // Without a positive step the sampling would never advance.
    if (step.Get() <= 0) return;

    // Copied before either pass writes, as the restore at the end needs the curves as they were.
    CurveOwner saved[3];
    ZFCurve* take[3] = {rx, ry, rz};
    for (int i = 0; i < 3; ++i)
    {
        saved[i].curve = ZFCurve::Create();
        if (!saved[i].curve) return;
        saved[i].curve->CopyFrom(*take[i], true);
    }
    const ZgeTVector zero;
    ZFCurveBakeLookAtNode* target = node.GetLookAtNode();

    if (target)
    {
        ZTime s0, e0, s1, e1;
        NodeInterval(node, s0, e0);
        NodeInterval(*target, s1, e1);
        // Movement of either node changes the aim, so the samples cover both intervals.
        const ZTime start = ZTimeEarlier(s0, s1);
        const ZTime stop = ZTimeLater(e0, e1);
        // Samples are collected aside and written after the loop. Writing them straight into the
        // node's curves would change the transforms that later samples read.
        CurveOwner aimed[3];
        for (CurveOwner& c : aimed)
            if (!(c.curve = ZFCurve::Create())) return;
        for (int64_t t = start.Get(); t <= stop.Get(); t += step.Get())
        {
            const ZTime time(t);
            ZgeAffineMatrix g = node.GetGlobalFromCurrentTake(time, 0);
            const ZgeAffineMatrix gt = target->GetGlobalFromCurrentTake(time, 0);
            const ZgeTVector x = Row(g, 0, 1.0);
            const ZgeTVector d = Difference(gt.GetT(), g.GetT());
            ZgeTVector r;
            // r becomes the rotation that brings the x axis onto the direction to the target.
            ZgeVectorRotationBetween(zero, x, d, r);
            g = TurnInWorld(r, g);
            const ZgeTVector angles = ToLocal(node, g, time).GetR();
            for (int i = 0; i < 3; ++i)
                AddBakedKey(*aimed[i].curve, time, angles[i]);
            // Stops before t += step could pass INT64_MAX, which would overflow when stop lies
            // close to it.
            if (t > INT64_MAX - step.Get()) break;
        }
        for (int i = 0; i < 3; ++i)
            ReplaceWhole(*take[i], *aimed[i].curve);
    }

    if (useUpVector && target)
    {
        ZFCurveBakeLookAtNode* up = node.GetUpVectorNode();
        ZTime start, stop;
        // Asked again because the first pass has written keys since.
        NodeInterval(node, start, stop);
        if (up)
        {
            ZTime s1, e1;
            NodeInterval(*up, s1, e1);
            start = ZTimeEarlier(start, s1);
            stop = ZTimeLater(stop, e1);
        }
        ZFCurve* roll = rollMode ? node.GetRoll() : nullptr;
        CurveOwner twist;
        if (!(twist.curve = ZFCurve::Create())) return;
        for (int64_t t = start.Get(); t <= stop.Get(); t += step.Get())
        {
            const ZTime time(t);
            ZgeAffineMatrix g = node.GetGlobalFromCurrentTake(time, 0);
            const ZgeTVector x = Row(g, 0, 1.0);
            ZgeTVector u = Row(g, 1, 0.0);
            // The reference direction is the node's own y axis unless roll mode runs without
            // keeping the baked keys; then it is upReference, or world Y when that is null.
            if (rollMode && !keepBaked) u = upReference ? *upReference : ZgeTVector(0.0, 1.0, 0.0, 0.0);
            ZgeTVector v = ZgeTVector(0.0, 1.0, 0.0, 0.0);
            if (up)
                v = Difference(up->GetGlobalFromCurrentTake(time, 0).GetT(),
                               node.GetGlobalFromCurrentTake(time, 0).GetT());
            else if (upTarget)
                v = *upTarget;
            // Both directions are projected onto the plane across x, so the rotation between them
            // is a twist about x and leaves the aim as it is.
            const ZgeTVector uPlane = RemoveAlong(u, x);
            const ZgeTVector vPlane = RemoveAlong(v, x);
            // A sample whose projections agree within 1e-6 adds no key.
            if (ZgeVectorCompare(uPlane.GetConstData(), vPlane.GetConstData(), 1e-6) != 0)
            {
                ZgeTVector r;
                ZgeVectorRotationBetween(zero, uPlane, vPlane, r);
                g = TurnInWorld(r, g);
                const ZgeAffineMatrix local = ToLocal(node, g, time);
                if (!rollMode)
                {
                    AddBakedKey(*twist.curve, time, local.GetR()[0]);
                }
                else
                {
                    ZgeAffineMatrix own;
                    own.SetTRS(node.EvaluateLocalTranslation(time), node.EvaluateLocalRotation(time),
                               node.EvaluateLocalScaling(time));
                    ZgeAffineMatrix difference;
                    // What remains of the wanted local matrix after taking out the node's own one
                    // is the extra turn. Its X angle is added to the present roll: a roll of 10
                    // and a difference of 25 give a key of 35.
                    ZgeMatrixInverseMultiply(difference.GetData(), own.GetConstData(), local.GetConstData());
                    const double base = roll ? roll->Evaluate(time) : 0.0;
                    AddBakedKey(*twist.curve, time, base + difference.GetR()[0]);
                }
            }
            if (t > INT64_MAX - step.Get()) break;
        }
        if (!rollMode)
        {
            ReplaceWhole(*rx, *twist.curve);
            // Angles read back from matrices can jump by a whole turn, for example from 179 to
            // -179, so the finished curve is unrolled.
            ZFCurveUnrollAngles(*rx);
        }
        else if (roll)
        {
            ReplaceWhole(*roll, *twist.curve);
            rx->KeyClear();
            rx->SetValue(0.0f);
            ZFCurveUnrollAngles(*roll);
        }
    }

    // Puts back those saved curves that had keys. The X rotation is put back outside roll mode
    // only.
    if (!keepBaked)
    {
        if (saved[1].curve->KeyGetCount() > 0) ReplaceWhole(*ry, *saved[1].curve);
        if (saved[2].curve->KeyGetCount() > 0) ReplaceWhole(*rz, *saved[2].curve);
        if (!rollMode && saved[0].curve->KeyGetCount() > 0) ReplaceWhole(*rx, *saved[0].curve);
    }
}

} // namespace vyxplugins_200602_ZFCurve
