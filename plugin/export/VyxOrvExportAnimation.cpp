// The animation export: a node's default transform, its "Take 001" curves from the host's
// controllers (copied key by key, or sampled), camera and light animation, and the
// constant-key reducer the export and import run on what they make.
#include "plugin/common/VyxOrvCustAttrib.h"
#include "plugin/common/VyxOrvKeyChannels.h"

#include "plugin/common/VyxOrvVyxSdkManager.h"
#include "plugin/common/ZVyxWarning.h"
#include "plugin/host/HostUtilities.h"
#include "plugin/common/VyxOrvNode.h"
#include "plugin/options/VyxOrvUserParams.h"
#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/fcurve/ZFCurveFilterKeyReducer.h"
#include "sdk/fcurve/ZFCurveFilterResample.h"
#include "sdk/fcurve/ZFCurveFilterUnroll.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxGeometry.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxTakeNode.h"

#include <cmath>
#include <memory>
#include <string>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZFCurve;
using vyxplugins_200602_ZBaselib::ZgeMatrix;
using vyxplugins_200602_ZBaselib::ZgeMatrixGetRotation;
using vyxplugins_200602_ZBaselib::ZgeMatrixGetScaling;
using orvhost::AnimControl;
using orvhost::Point3;

namespace
{
// The take name is shared by the transform, camera, light and shape weight exports, so their
// curves meet in one take.
constexpr char kAnimTakeName[] = "Take 001";
constexpr double kAnimRadToDeg = 57.29577951308232;
constexpr float kAnimRadToDegF = 57.29578f;

// The take "Take 001" of a node or node attribute, made current (made when missing).
ZVyxTakeNode* AnimExportTake(ZVyxTakeNodeContainer* node)
{
    // Selecting the take is a lasting side effect: code that later asks the node for its current
    // take gets this one. ExportCameraAnimation relies on that when it reads the position. A null
    // result means the selection failed, and callers then skip their curves.
    node->CreateTakeNode(kAnimTakeName);
    if (!node->SetCurrentTakeNode(kAnimTakeName)) return nullptr;
    return node->GetCurrentTakeNode();
}

// The controller table of one node: position, rotation, scale and visibility.
struct AnimControllerTable
{
    // Row order is position, rotation, scale, visibility. Rows 0 to 2 of sub hold the
    // sub-controllers of the matching main entry, one per axis, and stay null where that entry is
    // missing.
    AnimControl* main[4] = {};
    AnimControl* sub[3][3] = {};
    // No transform controller, or one without sub-controllers: the stand-in's static transform
    // (what a keyless position/rotation/scale controller is on the host).
    bool plain = false;

    explicit AnimControllerTable(orvhost::INode* host)
    {
        Control* tm = GetEffectiveTMController(host);
        main[0] = orvhost::GetPositionController(tm);
        main[1] = orvhost::GetRotationController(tm);
        main[2] = orvhost::GetScaleController(tm);
        main[3] = orvhost::GetVisController(host);
        // A Limbra node without these controllers is kept out of the plain case, because Classify
        // would otherwise report it as static and ExportTransform would skip the sampling it
        // needs.
        plain = !main[0] && !main[1] && !main[2] && !IsLimbraNode(host);
        for (int r = 0; r < 3; ++r)
            for (int a = 0; r < 3 && a < 3; ++a)
                sub[r][a] = main[r] ? main[r]->GetSubController(a) : nullptr;
    }
    bool HasXYZ(int r) const { return sub[r][0] && sub[r][1] && sub[r][2]; }
    // Result 0 means at least two keys, 1 a key interface with fewer, 2 no controller and 3 a
    // controller without a key interface. A single key counts as not animated because it cannot
    // change the value over time.
    static int State(AnimControl* c)
    {
        if (!c) return 2;
        orvhost::IKeyControl* k = orvhost::GetKeyControl(c);
        if (!k) return 3;
        return k->GetNumKeys() >= 2 ? 0 : 1;
    }
    // Result 0 means something animates, 1 that nothing does, 2 that a transform controller is
    // missing, and 3 that an axis sub-controller has no key interface. The order of tests matters:
    // a missing controller wins over an unkeyed axis. With five position keys and one key
    // everywhere else, the result is 0.
    int Classify() const
    {
        if (plain) return 1; // nothing of the transform animates; visibility is exported all the same
        for (int r = 0; r < 3; ++r)
            if (!main[r]) return 2;
        for (int r = 0; r < 3; ++r)
            for (int a = 0; a < 3; ++a)
                if (sub[r][a] && State(sub[r][a]) == 3) return 3;
        bool animated = false;
        for (int r = 0; r < 3; ++r) {
            animated = animated || State(main[r]) == 0;
            for (int a = 0; a < 3; ++a)
                animated = animated || (sub[r][a] && State(sub[r][a]) == 0);
        }
        // Visibility takes part here, so a node with a static transform but two or more visibility
        // keys is still classed 0 and has its transform controllers copied too.
        return !animated && State(main[3]) != 0 ? 1 : 0;
    }
};

// An object of superclass 2 is a derived object wrapped around the real one, so its base object is
// tested instead. A null node, a null object or an object of another class gives null.
orvhost::GenCamera* AnimCameraOf(orvhost::INode* host)
{
    orvhost::HostObject* o = host ? host->GetObjectRef() : nullptr;
    if (o && o->SuperClassID() == 2) o = static_cast<orvhost::DerivedObject*>(o)->GetBaseObject();
    return dynamic_cast<orvhost::GenCamera*>(o);
}

orvhost::GenLight* AnimLightOf(orvhost::INode* host)
{
    orvhost::HostObject* o = host ? host->GetObjectRef() : nullptr;
    if (o && o->SuperClassID() == 2) o = static_cast<orvhost::DerivedObject*>(o)->GetBaseObject();
    return dynamic_cast<orvhost::GenLight*>(o);
}

// The -1 for a node without an attribute matches neither the camera nor the light type, so callers
// can compare without a null test.
int AnimAttributeType(ZVyxNode* node)
{
    const ZVyxNodeAttribute* a = node->GetNodeAttribute();
    return a ? a->GetAttributeType() : -1;
}

// Rows 0-2 lengths, all negated for a mirroring matrix.
void AnimMatrixScaling(const ZgeMatrix& m, double* s)
{
    // The data is read as four doubles per row, so entry r * 4 starts row r and the fourth column
    // is skipped.
    const double* d = m.GetConstData();
    for (int r = 0; r < 3; ++r)
        s[r] = std::sqrt(d[r * 4] * d[r * 4] + d[r * 4 + 1] * d[r * 4 + 1] + d[r * 4 + 2] * d[r * 4 + 2]);
    const double det = d[0] * (d[5] * d[10] - d[6] * d[9]) - d[1] * (d[4] * d[10] - d[6] * d[8]) +
                       d[2] * (d[4] * d[9] - d[5] * d[8]);
    // Negating three factors keeps the sign of their product equal to that of the determinant.
    // Rows (2,0,0), (0,3,0) and (0,0,-1) have lengths 2, 3 and 1 and determinant -6, so the result
    // is -2, -3, -1.
    if (det < 0)
        for (int r = 0; r < 3; ++r)
            s[r] = -s[r];
}
} // namespace

// ------------------------------------------------------------------------------------------------
struct VyxOrvAnimationExport
{
    // The helper holds nothing but this reference, so it can be made on the stack for one call and
    // must not outlive the animation object.
    VyxOrvAnimation& a;

    // Copies one controller through a channel into one curve. False means no channel could be made
    // and the curve was not touched, which ExportTransform takes as the signal to sample the whole
    // transform instead.
    bool ExportControllerToCurve(AnimControl* c, ZFCurve* curve, bool sample)
    {
        bool must = sample;
        const std::unique_ptr<VyxOrvChannel> channel = a.CreateChannel(c, must);
        if (!channel) return false;
        a.CopyControllerToCurve(curve, channel.get(), must);
        if (a.GetParams().GetBool(kExportApplyCstKeyRed)) {
            MyZFCurveFilterConstantKeyReducer reducer(a.GetParams(), true);
            // The end keys are kept because ReplaceCurve takes its time span from the first and
            // last key. Losing them would shorten the span that is written to the take.
            reducer.SetKeepFirstAndLastKeys(true);
            reducer.Apply(*curve);
        }
        return true;
    }

    // The three-curve form serves controllers that yield a vector or a rotation, so curves must
    // point to three valid curves. Key count is judged by the first curve alone, and with no keys
    // there both filters are skipped.
    bool ExportControllerToCurves(AnimControl* c, ZFCurve** curves, bool gimbal, bool sample)
    {
        bool must = sample;
        const std::unique_ptr<VyxOrvChannel> channel = a.CreateChannel(c, must);
        if (!channel) return false;
        a.CopyControllerToCurves(curves, channel.get(), must);
        if (curves[0]->KeyGetCount() > 0) {
            // The gimbal filter is meant for Euler rotation curves and runs before the reducer, so
            // that the reducer judges the corrected values.
            if (gimbal) {
                ZFCurveFilterGimbleKiller killer;
                killer.Apply(curves, 3);
            }
            if (a.GetParams().GetBool(kExportApplyCstKeyRed)) {
                MyZFCurveFilterConstantKeyReducer reducer(a.GetParams(), true);
                reducer.SetKeepFirstAndLastKeys(true);
                reducer.Apply(curves, 3);
            }
        }
        return true;
    }

    // Local translation, rotation (Euler degrees) and scaling at t.
    void GetNodeLocalTRS(orvhost::INode* host, orvhost::TimeValue t, double* tr, double* rot, double* sc)
    {
        // Two routes lead to the result. Where the controllers exist and no Walkon is involved,
        // their values are read directly; otherwise the local matrix is taken apart. A Walkon
        // parent counts as well as the node itself, and either one makes the matrix come without
        // scale.
        Control* tm = GetEffectiveTMController(host);
        orvhost::INode* parent = host->GetParentNode();
        const bool walkon = IsWalkonController(tm) || (parent && IsWalkonController(GetEffectiveTMController(parent)));
        const AnimControllerTable table(host);
        if (!walkon && table.main[0] && (table.main[1] || table.HasXYZ(1)) && table.main[2]) {
            const Point3 p = orvhost::GetPoint3(table.main[0], t);
            // Controller rotation arrives in radians, so half of pi becomes 90 after the
            // conversion. Translation and scale are passed on unchanged.
            const Point3 e = orvhost::QuatToEuler(orvhost::GetRotation(table.main[1], t));
            const Point3 s = orvhost::GetScale(table.main[2], t).s;
            for (int i = 0; i < 3; ++i) {
                tr[i] = p[i];
                rot[i] = e[i] * kAnimRadToDeg;
                sc[i] = s[i];
            }
            return;
        }
        ZgeMatrix m;
        HostToZgeMatrix(m, walkon ? GetLocalTransformWithoutScale(host, t) : GetLocalTransform(host, t));
        // Translation sits in row 3 of the matrix.
        for (int i = 0; i < 3; ++i)
            tr[i] = m.Get(3, i);
        ZgeMatrixGetRotation(rot, m.GetConstData());
        ZgeMatrixGetScaling(sc, m.GetConstData());
    }

    // Writes the static values that a curve shows while it has no keys. It runs for the default
    // take and again for "Take 001", where it must come before the keyed curves are put in, so
    // that channels without keys still hold the right pose.
    void SetDefaultTransform(VyxOrvNode* node, ZVyxTakeNode* take, orvhost::TimeValue t)
    {
        orvhost::INode* host = node->GetHostNode();
        if (!host || !take) return;
        double tr[4] = {}, rot[4] = {}, sc[4] = {1, 1, 1, 0};
        GetNodeLocalTRS(host, t, tr, rot, sc);
        if (AnimAttributeType(node) == ZVyxNodeAttribute::eCAMERA) {
            // The camera's scaling cancels every ancestor's default scaling.
            double prod[3] = {1, 1, 1};
            // This reads the default take of the ancestors, so they must have been exported before
            // the camera. Ancestors scaled by 2 and 4 give 1/2/4 = 0.125. A missing take or curve
            // counts as 1, and a zero scale is skipped to avoid dividing by it.
            for (ZVyxNode* up = node->GetParent(); up; up = up->GetParent()) {
                ZVyxTakeNode* d = up->GetDefaultTakeNode();
                ZFCurve* s[3] = {d ? d->GetLclScalingX() : nullptr, d ? d->GetLclScalingY() : nullptr,
                                 d ? d->GetLclScalingZ() : nullptr};
                for (int i = 0; i < 3; ++i) {
                    const double v = s[i] ? s[i]->GetValue() : 1.0;
                    if (v != 0.0) prod[i] /= v;
                }
            }
            // The sign is dropped, so an ancestor scaled by -2 gives 0.5 and the camera itself is
            // not mirrored.
            for (int i = 0; i < 3; ++i)
                sc[i] = std::fabs(prod[i]);
        }
        ZFCurve* curves[9];
        // The nine entries come in the order translation, rotation, scaling, three axes each. An
        // entry may be null, hence the tests below.
        GetTakeTransformCurves(take, curves);
        for (int i = 0; i < 3; ++i) {
            if (curves[i]) curves[i]->SetValue(float(tr[i]));
            if (curves[3 + i]) curves[3 + i]->SetValue(float(rot[i]));
        }
        for (int i = 0; i < 3; ++i)
            if (curves[6 + i]) curves[6 + i]->SetValue(float(sc[i]));
        // The node's own default transform is kept in step with the default take alone; the values
        // of the animated take must not overwrite it.
        if (take == node->GetDefaultTakeNode()) {
            node->SetDefaultLclTranslation(ZgeTVector(tr[0], tr[1], tr[2], 0.0));
            node->SetDefaultLclRotation(ZgeTVector(rot[0], rot[1], rot[2], 0.0));
            node->SetDefaultLclScaling(ZgeTVector(sc[0], sc[1], sc[2], 0.0));
        }
    }

    // Start and stop rounded down to the step, and the sample count over them: ceiling of the
    // span in steps, plus one; -1 when the sampling is refused.
    int SampleCount(ZTime& start, ZTime& stop, ZTime& step)
    {
        if (!a.GetSamplingStep(start, stop, step)) return -1;
        start = (start / step) * step;
        stop = (stop / step) * step;
        const int64_t count = (stop.Get() - start.Get() + step.Get() - 1) / step.Get() + 1;
        // A reversed range gives 0 and not -1, so callers can tell an empty range, where old keys
        // are still cleared, from a refusal, where the curve is left as it was.
        return int(count > 0 ? count : 0);
    }

    // Samples the node's local matrix into the curves (all nine, or the rotation only).
    void SampleNodeTransform(orvhost::INode* host, ZFCurve** curves, bool rotationOnly, ZTime start, ZTime stop)
    {
        ZTime step;
        const int count = SampleCount(start, stop, step);
        if (count < 0) return;
        const int first = rotationOnly ? 3 : 0, last = rotationOnly ? 6 : 9;
        for (int c = first; c < last; ++c) {
            curves[c]->KeyClear();
            // The bulk begin must succeed for the whole group. On failure the curves opened so
            // far, including the failing one, are closed with zero keys, so none stays in bulk
            // mode and no partial transform is left.
            if (!curves[c]->KeyBulkBegin(count)) {
                for (int d = first; d <= c; ++d)
                    curves[d]->KeyBulkEnd(0);
                return;
            }
        }
        const std::string text = "Resampling for: " + host->GetName();
        a.mHost->ProgressUpdate(0, text);
        int shown = 0;
        for (int i = 0; i < count; ++i) {
            const ZTime t = start + step * int64_t(i);
            const orvhost::TimeValue ticks = ZTimeToHost(t);
            ZgeMatrix m;
            // A light's rotation is taken from a matrix without scale, so scaling cannot disturb
            // the Euler angles.
            HostToZgeMatrix(m, rotationOnly ? GetLocalTransformWithoutScale(host, ticks) : GetLocalTransform(host, ticks));
            double v[9];
            for (int k = 0; k < 3; ++k)
                v[k] = m.Get(3, k);
            ZgeMatrixGetRotation(v + 3, m.GetConstData());
            // Unlike GetNodeLocalTRS, the sampling takes its factors from AnimMatrixScaling, which
            // carries the mirroring as a negative sign.
            AnimMatrixScaling(m, v + 6);
            for (int c = first; c < last; ++c)
                curves[c]->KeyGetPtr(i)->Set(t, float(v[c]));
            // The stand-in records every update: show whole percents only.
            const int percent = int(double(i + 1) / count * 100.0);
            // With 400 samples the first change is at i = 3, where 4 / 400 gives 1 percent, so the
            // host gets at most one hundred updates after the initial one.
            if (percent != shown) a.mHost->ProgressUpdate(shown = percent, text);
        }
        for (int c = first; c < last; ++c)
            curves[c]->KeyBulkEnd(count);
        // The rotation triple is part of both modes, so curves + 3 holds fresh keys here. An empty
        // range leaves nothing to filter.
        if (count != 0) {
            ZFCurveFilterGimbleKiller killer;
            killer.SetKeySync(false);
            killer.Apply(curves + 3, 3);
        }
        if (a.GetParams().GetBool(kExportApplyCstKeyRed)) {
            MyZFCurveFilterConstantKeyReducer reducer(a.GetParams(), true);
            reducer.SetKeepFirstAndLastKeys(true);
            // Translation, rotation and scaling are reduced as separate triples, so movement in
            // one does not hold back keys in another. With rotationOnly the loop runs once, for g
            // = 3.
            for (int g = first; g < last; g += 3)
                reducer.Apply(curves + g, 3);
        }
    }

    // Samples a value of the host at each step over the span into a curve (cubic, auto).
    template <typename Value> void SampleValue(ZFCurve& curve, ZTime start, ZTime stop, int interpolation, Value&& value)
    {
        ZTime step;
        const int count = SampleCount(start, stop, step);
        if (count < 0) return;
        curve.KeyClear();
        if (!curve.KeyBulkBegin(count)) {
            curve.KeyBulkEnd(0);
            return;
        }
        for (int i = 0; i < count; ++i) {
            const ZTime t = start + step * int64_t(i);
            curve.KeyGetPtr(i)->Set(t, value(ZTimeToHost(t)), interpolation);
        }
        curve.KeyBulkEnd(count);
    }

    // A controller with keys is copied; one without a key interface is sampled as a percentage, so
    // 0.25 becomes 25. With no visibility controller the curve stays empty and adds nothing to the
    // take.
    void ExportVisibility(orvhost::INode* host, ZFCurve& curve, ZTime start, ZTime stop)
    {
        AnimControl* vis = orvhost::GetVisController(host);
        if (vis && orvhost::GetKeyControl(vis)) {
            ExportControllerToCurve(vis, &curve, false);
        } else if (vis) {
            SampleValue(curve, start, stop, KFCURVE_INTERPOLATION_LINEAR,
                        [&](orvhost::TimeValue t) { return orvhost::GetVisibility(host, t) * 100.0f; });
        }
        if (curve.KeyGetCount() > 0 && a.GetParams().GetBool(kExportApplyCstKeyRed)) {
            MyZFCurveFilterConstantKeyReducer reducer(a.GetParams(), true);
            reducer.Apply(curve);
        }
    }

    // Order matters: both reductions come first and the resampling last, so the keys that remain
    // at the end are those aligned to the frame period.
    void OptionalFilters(ZFCurve& curve)
    {
        const VyxOrvUserParams* p = &a.GetParams();
        if (p->GetBool(kExportApplyKeyReduce)) {
            ZFCurveFilterKeyReducer reducer;
            reducer.SetPrecision(p->GetNumber(kExportKeyReducePrec));
            reducer.SetKeySync(false);
            reducer.Apply(curve);
        }
        if (p->GetBool(kExportApplyCstKeyRed)) {
            MyZFCurveFilterConstantKeyReducer reducer(a.GetParams(), true);
            reducer.Apply(curve);
        }
        if (p->GetBool(kExportApplyKeysOnFrm)) {
            const double rate = p->GetSamplingRate(false);
            // The rate is a divisor, so zero or less skips the resampling. A rate of 25 gives a
            // period of 0.04 seconds.
            if (rate > 0) {
                ZFCurveFilterResample resample;
                ZTime period;
                period.SetSeconds(1.0 / rate);
                resample.SetPeriod(period);
                resample.SetAlignToPeriod(true);
                resample.SetKeepTangents(true);
                resample.Apply(curve);
            }
        }
    }

    static void ReplaceCurve(ZFCurve* to, const ZFCurve& from)
    {
        // An empty source is skipped so that the static value already set in the target stays in
        // force. Otherwise the exchange covers exactly the span from the first to the last source
        // key.
        if (!to || from.KeyGetCount() == 0) return;
        to->Replace(from, from.KeyGetTime(0), from.KeyGetTime(from.KeyGetCount() - 1));
    }

    // Must follow ExportTransform: when that wrote keys it selected "Take 001" and put the static
    // pose there, and the position and rotation read here come from the current take.
    void ExportCameraAnimation(VyxOrvNode* node, orvhost::TimeValue t)
    {
        orvhost::INode* host = node->GetHostNode();
        auto* camera = dynamic_cast<ZVyxCamera*>(node->GetNodeAttribute());
        orvhost::GenCamera* hostCamera = AnimCameraOf(host);
        if (!camera || !hostCamera) return;
        ZVyxTakeNode* current = node->GetCurrentTakeNode();
        const ZgeTVector position(current->GetLclTranslationX()->GetValue(), current->GetLclTranslationY()->GetValue(),
                                  current->GetLclTranslationZ()->GetValue(), 0.0);
        camera->SetPosition(position);
        // The target is looked up by name among the scene nodes, so it has to be exported already.
        // When it is not found, the camera is treated like one without a target.
        ZVyxNode* target = host->target && a.mManager ? a.mManager->FindNode(host->target->GetName().c_str()) : nullptr;
        if (target) {
            node->SetLookAtNode(target);
            double tr[3], rot[3], sc[3];
            GetNodeLocalTRS(host->target, t, tr, rot, sc);
            camera->SetLookAt(ZgeTVector(tr[0], tr[1], tr[2], 0.0));
        } else {
            const ZgeTVector r(current->GetLclRotationX()->GetValue(), current->GetLclRotationY()->GetValue(),
                               current->GetLclRotationZ()->GetValue(), 0.0);
            const vyxplugins_200602_ZBaselib::ZgeRotationMatrix m(r);
            const double d = orvhost::GetTDist(hostCamera, t);
            // Without a target, the look-at point lies along the camera's X axis at the target
            // distance. At position (10,0,0) with no rotation and a distance of 100, it is
            // (110,0,0).
            const ZgeTVector x = m.GetRow(0);
            camera->SetLookAt(ZgeTVector(position[0] + x[0] * d, position[1] + x[1] * d, position[2] + x[2] * d, 0.0));
        }
        if (Control* tm = GetEffectiveTMController(host)) {
            ZFCurve roll;
            if (AnimControl* rc = orvhost::GetRollController(tm)) ExportControllerToCurve(rc, &roll, false);
            if (roll.KeyGetCount() > 0) {
                // The factor turns radians into degrees and reverses the direction of roll: 0.5
                // becomes about -28.65.
                roll.ScaleValues(false, -kAnimRadToDegF);
                OptionalFilters(roll);
                if (ZVyxTakeNode* take = AnimExportTake(node)) ReplaceCurve(take->GetRoll(), roll);
            } else if (ZFCurve* d = node->GetDefaultTakeNode()->GetRoll()) {
                d->SetValue(roll.GetValue());
            }
        }
        if (AnimControl* fc = orvhost::GetFOVController(hostCamera)) {
            ZFCurve fov;
            ExportControllerToCurve(fc, &fov, false);
            // The host angle is converted from horizontal to vertical while still in radians, as
            // tan and atan need. At a ratio of 0.75, a 90 degree angle becomes 2 * atan(1 * 0.75),
            // about 73.74 degrees.
            if (camera->GetApertureMode() == ZVyxCamera::eVERTICAL) {
                orvhost::Interface* h = a.mHost;
                // The fallback ratio also protects against a render width of zero. The cast keeps
                // the division from being done in integers.
                const double ratio = h && h->renderWidth > 0 ? double(h->renderHeight) / h->renderWidth : 0.75;
                auto vertical = [ratio](double x) { return float(2.0 * std::atan(std::tan(x / 2.0) * ratio)); };
                // The value outside the keys is converted as well, so the curve holds one kind of
                // angle throughout.
                fov.SetValue(vertical(fov.GetValue()));
                for (int i = 0; i < fov.KeyGetCount(); ++i)
                    fov.KeySetValue(i, vertical(fov.KeyGetValue(i)));
            }
            fov.ScaleValues(false, kAnimRadToDegF);
            OptionalFilters(fov);
            if (fov.KeyGetCount() > 0)
                if (ZVyxTakeNode* take = AnimExportTake(node)) {
                    // The three field of view channels receive the same curve, so a reader finds
                    // the animation whichever one the camera's aperture mode uses.
                    ReplaceCurve(take->GetFieldOfViewX(), fov);
                    ReplaceCurve(take->GetFieldOfViewY(), fov);
                    ReplaceCurve(take->GetFieldOfView(), fov);
                }
        }
    }

    void ExportLightAnimation(VyxOrvNode* node, ZTime start, ZTime stop)
    {
        orvhost::GenLight* light = AnimLightOf(node->GetHostNode());
        if (!light || !dynamic_cast<ZVyxLight*>(node->GetNodeAttribute())) return;
        if (AnimControl* color = orvhost::GetLightController(light, orvhost::kLightColor)) {
            ZFCurve c[3];
            ZFCurve* curves[3] = {&c[0], &c[1], &c[2]};
            ExportControllerToCurves(color, curves, false, false);
            // One keyed component is enough to make the take. ReplaceCurve then skips the
            // components that have no keys.
            if (c[0].KeyGetCount() || c[1].KeyGetCount() || c[2].KeyGetCount())
                if (ZVyxTakeNode* take = AnimExportTake(node)) {
                    ReplaceCurve(take->GetColorX(), c[0]);
                    ReplaceCurve(take->GetColorY(), c[1]);
                    ReplaceCurve(take->GetColorZ(), c[2]);
                }
        }
        // The take is requested after the reduction and only if keys remain, so a curve reduced to
        // nothing neither makes a take nor selects one.
        auto reduceAndReplace = [&](ZFCurve& curve, ZFCurve* (ZVyxTakeNode::*channel)()) {
            if (a.GetParams().GetBool(kExportApplyCstKeyRed)) {
                MyZFCurveFilterConstantKeyReducer reducer(a.GetParams(), true);
                reducer.Apply(curve);
            }
            if (curve.KeyGetCount() > 0)
                if (ZVyxTakeNode* take = AnimExportTake(node)) ReplaceCurve((take->*channel)(), curve);
        };
        ZFCurve intensity;
        // Intensity is sampled over the range even where its controller has keys, and turned into
        // a percentage: 1.0 becomes 100.
        SampleValue(intensity, start, stop, KFCURVE_INTERPOLATION_CUBIC,
                    [&](orvhost::TimeValue t) { return orvhost::GetIntensity(light, t) * 100.0f; });
        reduceAndReplace(intensity, &ZVyxTakeNode::GetIntensity);
        if (light->kind == 1 || light->kind == 3) {
            ZFCurve cone;
            SampleValue(cone, start, stop, KFCURVE_INTERPOLATION_CUBIC, [&](orvhost::TimeValue t) {
                // The cone is the mean of hotspot and falloff, with the hotspot capped at the
                // falloff. Values 40 and 60 give 50, while 70 and 60 give 60, so the cone does not
                // exceed the falloff.
                const float h = orvhost::GetHotspot(light, t), f = orvhost::GetFalloff(light, t);
                return (std::fmin(f, h) + f) / 2.0f;
            });
            reduceAndReplace(cone, &ZVyxTakeNode::GetConeAngle);
        }
    }

    // Joins the axis turn v with the node's object offset rotation, inverts the result and stores
    // it as post rotation. With no offset, a light's turn of (90,0,0) gives (-90,0,0). Rotation
    // must be set active, since the post rotation belongs to that pivot machinery.
    void SetCameraLightPostRotation(VyxOrvNode* node, const ZgeTVector& v)
    {
        orvhost::INode* host = node->GetHostNode();
        const int rep = orvhost::GetLocalRotationRep(GetEffectiveTMController(host), 0);
        // The Euler angles must be taken in the order of the node's own rotation. Representations
        // outside 1 to 5 fall back to order 0.
        const vyxplugins_200602_ZBaselib::ZgeRotationOrder order(rep >= 1 && rep <= 5 ? rep : 0);
        ZgeMatrix offset;
        orvhost::Matrix3 r;
        host->objOffsetRot.MakeMatrix(r);
        HostToZgeMatrix(offset, r);
        const vyxplugins_200602_ZBaselib::ZgeRotationMatrix turn(v);
        double m[16], inv[16];
        vyxplugins_200602_ZBaselib::ZgeMatrixMultiply(m, turn.GetConstData(), offset.GetConstData());
        vyxplugins_200602_ZBaselib::ZgeMatrixInverse(inv, m);
        ZgeTVector post;
        order.MatrixToEuler(post, inv);
        node->SetPivotState(0, 0);
        node->SetPostRotation(0, post);
        node->SetRotationActive(true);
    }

    // Fills ten scratch curves, nine for the transform and one for visibility, by copying keys
    // where the controllers allow it and by sampling otherwise. Nothing touches the take until the
    // curves are ready, so a failed copy can be redone.
    void ExportTransform(VyxOrvNode* node, orvhost::TimeValue time, ZTime start, ZTime stop)
    {
        orvhost::INode* host = node->GetHostNode();
        // A Walkon bone leaves here before visibility is handled, so under this option it gets no
        // curves from this method.
        if (a.GetParams().GetBool(kExportWlk2Vyx) && node->IsWalkonBone()) return;
        const AnimControllerTable table(host);
        const int c = table.Classify();
        ZFCurve store[10];
        ZFCurve* curves[10];
        for (int i = 0; i < 10; ++i)
            curves[i] = &store[i];
        const int type = AnimAttributeType(node);
        orvhost::GenCamera* camera = type == ZVyxNodeAttribute::eCAMERA ? AnimCameraOf(host) : nullptr;
        orvhost::GenLight* light = type == ZVyxNodeAttribute::eLIGHT ? AnimLightOf(host) : nullptr;
        const bool targetCamera = camera && host->target;
        bool rotated = false;
        // Class 1 skips the transform work but not the visibility export further down.
        if (c != 1) {
            bool sampleAll = false, lightRotation = false, failed = false;
            if (camera) {
                // A target camera may lack a scale controller, because neither its rotation nor
                // its scaling is copied. A free camera needs both position and scale controllers,
                // or the whole transform is sampled.
                sampleAll = !table.main[0] || (!targetCamera && !table.main[2]);
            } else if (light && (light->kind == 1 || light->kind == 4)) {
                sampleAll = !table.main[0] || !table.main[2];
                // For these lights the position keys are copied while the rotation is sampled
                // separately, whatever rotation controller they have.
                lightRotation = true;
            } else {
                sampleAll = c == 2 || c == 3;
            }
            // A Limbra node is sampled whatever the tests above decided.
            sampleAll = sampleAll || IsLimbraNode(host);
            if (!sampleAll) {
                // Separate axis controllers are copied one by one, which lets each axis keep its
                // own key times. Otherwise the main controller fills the three curves together.
                if (table.HasXYZ(0)) {
                    for (int i = 0; i < 3 && !failed; ++i)
                        failed = !ExportControllerToCurve(table.sub[0][i], curves[i], false);
                } else {
                    failed = !ExportControllerToCurves(table.main[0], curves, false, false);
                }
                if (targetCamera) {
                    // rotation comes from the look-at
                } else if (lightRotation) {
                    SampleNodeTransform(host, curves, true, start, stop);
                    rotated = true;
                } else if (!failed && table.HasXYZ(1)) {
                    for (int i = 0; i < 3 && !failed; ++i)
                        failed = !ExportControllerToCurve(table.sub[1][i], curves[3 + i], false);
                    // The copied axis values are radians and are converted once all three copies
                    // have succeeded. After a failure the sampling below supplies degrees itself.
                    if (!failed)
                        for (int i = 0; i < 3; ++i)
                            curves[3 + i]->ScaleValues(false, kAnimRadToDegF);
                    rotated = true;
                } else if (!failed) {
                    failed = !ExportControllerToCurves(table.main[1], curves + 3, true, false);
                    rotated = true;
                }
                if (camera || failed) {
                    // a camera exports no scaling
                } else if (table.HasXYZ(2)) {
                    for (int i = 0; i < 3 && !failed; ++i)
                        failed = !ExportControllerToCurve(table.sub[2][i], curves[6 + i], false);
                } else {
                    failed = !ExportControllerToCurves(table.main[2], curves + 6, false, false);
                }
            }
            // Sampling clears the nine curves before filling them, so keys from a copy that failed
            // halfway do not mix with the samples.
            if (sampleAll || failed) SampleNodeTransform(host, curves, false, start, stop);
        }
        ExportVisibility(host, *curves[9], start, stop);
        bool any = false;
        for (ZFCurve* curve : curves)
            any = any || curve->KeyGetCount() > 0;
        // Without keys the take is not made, and the node keeps just its default transform.
        if (!any) return;
        ZVyxTakeNode* take = AnimExportTake(node);
        if (!take) return;
        // Static values go in first; the loop below then overwrites the channels that have keys.
        SetDefaultTransform(node, take, time);
        ZFCurve* targets[10];
        GetTakeTransformCurves(take, targets);
        targets[9] = take->GetVisibility();
        for (int i = 0; i < 10; ++i)
            ReplaceCurve(targets[i], *curves[i]);
        // Unrolling works on the rotation curves of the take itself, so it has to wait until they
        // have been replaced.
        if (rotated)
            if (ZFCurveNode* tree = take->GetCurveNode())
                if (ZFCurveNode* r = tree->FindByPath("R")) {
                    ZFCurveFilterUnroll unroll;
                    unroll.Apply(*r, true);
                }
    }
};

// The default transform is written even when animation export is switched off. The transform must
// come before the camera step, which reads the resulting take. mCurrentNode is valid during this
// call and cleared at the end.
void VyxOrvAnimation::ExportNodeAnimation(VyxOrvNode* node, orvhost::TimeValue time, ZTime start, ZTime stop)
{
    if (!node || !node->GetHostNode()) return;
    VyxOrvAnimationExport e{*this};
    mCurrentNode = node;
    e.SetDefaultTransform(node, node->GetDefaultTakeNode(), time);
    const int type = AnimAttributeType(node);
    if (mParams.GetBool(kExportAnimation)) {
        e.ExportTransform(node, time, start, stop);
        if (type == ZVyxNodeAttribute::eCAMERA)
            e.ExportCameraAnimation(node, time);
        else if (type == ZVyxNodeAttribute::eLIGHT)
            e.ExportLightAnimation(node, start, stop);
        ExportCustomAttributeAnimation(node, *this);
    }
    // The post rotation is set for lights and cameras regardless of the animation option, because
    // it corrects the axis and is not part of the motion.
    if (type == ZVyxNodeAttribute::eLIGHT) e.SetCameraLightPostRotation(node, ZgeTVector(90, 0, 0, 0));
    if (type == ZVyxNodeAttribute::eCAMERA) e.SetCameraLightPostRotation(node, ZgeTVector(0, 90, 0, 0));
    mCurrentNode = nullptr;
}

// Gives the default take the weight at the host's current time, then copies keys to "Take 001" if
// animation is on and the channel has at least one key. Controllers that do not yield a single
// float are ignored, as is a node whose attribute is no geometry.
void VyxOrvAnimation::ExportShapeWeight(VyxOrvNode* node, AnimControl* controller, int shapeIndex)
{
    auto* geometry = node ? dynamic_cast<ZVyxGeometry*>(node->GetNodeAttribute()) : nullptr;
    if (!geometry || !controller || controller->Kind() != orvhost::ValueKind::Float) return;
    const float value = orvhost::GetFloat(controller, mHost ? mHost->GetTime() : 0);
    ZFCurve* curve = geometry->GetShapeChannelCurve(node->GetDefaultTakeNode(), shapeIndex);
    if (!curve) return;
    SetCurveColorByIndex(*curve, shapeIndex);
    curve->SetValue(value);
    if (!mParams.GetBool(kExportAnimation)) return;
    bool sample = false;
    std::unique_ptr<VyxOrvChannel> channel(CreateChannel(controller, sample));
    if (!channel || channel->GetKeyCount() < 1) return;
    ZVyxTakeNode* take = AnimExportTake(node);
    ZFCurve* animated = take ? geometry->GetShapeChannelCurve(take, shapeIndex) : nullptr;
    if (!animated) return;
    SetCurveColorByIndex(*animated, shapeIndex);
    // The static value is set before the keys are copied, so the curve has a sensible value even
    // if the copy adds none.
    animated->SetValue(value);
    mCurrentNode = node;
    CopyControllerToCurve(animated, channel.get(), sample);
    mCurrentNode = nullptr;
}

// Lets the custom attribute export use the same copy and reduction as the node curves. Counts
// other than 1 and 3 do nothing, and curves must hold at least count valid entries. No gimbal
// filter is applied, since the values are not treated as rotations.
void CopyCustAttribControllerToCurves(VyxOrvAnimation& animation, AnimControl* controller, ZFCurve** curves, int count)
{
    VyxOrvAnimationExport e{animation};
    if (count == 1)
        e.ExportControllerToCurve(controller, curves[0], false);
    else if (count == 3)
        e.ExportControllerToCurves(controller, curves, false, false);
}
} // namespace vyxplugins_200602
