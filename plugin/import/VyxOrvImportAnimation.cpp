// The import's animation stage: nodes visited plain ones first, Limbra rig nodes after them
// inside their rig's begin and end; per node the transform controllers replaced by per-axis
// ones, the static transform, and the take's curves written into the controllers (key by key or
// resampled); cameras and lights get their own values.
#include "plugin/import/VyxOrvImport.h"

#include "host/HostModifiers.h"
#include "plugin/common/VyxOrvKeyChannels.h"
#include "plugin/host/ClassDescs.h"
#include "plugin/host/HostUtilities.h"
#include "plugin/import/VyxOrvImportCustAttrib.h"
#include "plugin/common/VyxOrvNode.h"
#include "plugin/options/VyxOrvUserParams.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/fcurve/ZFCurveBakeLookAt.h"
#include "sdk/fcurve/ZFCurveFilterKeySync.h"
#include "sdk/fcurve/ZFCurveFilterUnroll.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxGeometry.h"
#include "sdk/scene/ZVyxTakeNode.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZFCurve;
using orvhost::AnimControl;
using orvhost::Point3;

namespace
{
constexpr double kImportAnimDegToRad = 0.017453292519943295;

// Tells the controllers the import must leave as they are: Replace does not swap them,
// ImportVector writes no keys to them and ImportRotation does not resample curves for them.
bool IsWalkonAnim(const AnimControl* c)
{
    // An empty slot counts as not being one of these, so Replace goes on to fill it. ImportVector
    // needs its own null test later for the same reason.
    if (!c) return false;
    const Class_ID id = c->ClassID();
    return id == Class_ID{0x9154, 0} || id == Class_ID{0x9156, 0} || id == Class_ID{0x3011, 0};
}

// Channels only on controllers whose key records are the channel's.
std::unique_ptr<VyxOrvChannel> ImportFloatChannel(AnimControl* c)
{
    // A null result is a normal answer, for a missing controller as well as for one of another
    // class. Callers test it and then leave the controller's keys alone.
    return c && c->ClassID() == Class_ID{0x2007, 0} ? CreateBezierFloatChannel(c) : nullptr;
}

// Removes every key of a controller and of its X, Y, Z sub-controllers.
void ImportClearKeys(AnimControl* c)
{
    if (!c) return;
    if (orvhost::IKeyControl* k = orvhost::GetKeyControl(c)) k->SetNumKeys(0);
    for (int i = 0; i < 3; ++i)
        if (AnimControl* sub = c->GetSubController(i))
            if (orvhost::IKeyControl* k = orvhost::GetKeyControl(sub)) k->SetNumKeys(0);
}

// Joins the interpolation flags of the keys. The result equals one flag when the keys agree, and
// is a mix otherwise: keys of kinds 2 and 8 give 10, which matches neither. A curve without keys
// gives 0, and the curve must not be null.
int InterpolationOr(const ZFCurve* c)
{
    int bits = 0;
    for (int i = 0; i < c->KeyGetCount(); ++i)
        bits |= c->KeyGetInterpolation(i);
    return bits;
}

// The same joining for tangent modes. CurveSummary compares the joined values of the three axes,
// so it sees whether the axes use the same set of modes, not whether each key matches its
// neighbour.
int TangentModeOr(const ZFCurve* c)
{
    int bits = 0;
    for (int i = 0; i < c->KeyGetCount(); ++i)
        bits |= c->KeyGetTangentMode(i);
    return bits;
}

// 0: one kind for all (out), or one curve alone with keys; 1: no keys; 2: otherwise.
int CurveSummary(ZFCurve** curves, int& out)
{
    int keyed = 0, lone = -1;
    int ors[3];
    for (int i = 0; i < 3; ++i) {
        // A missing curve counts as one without keys, so the pointer is not touched again below
        // unless its curve was counted as keyed.
        ors[i] = curves[i] ? InterpolationOr(curves[i]) : 0;
        if (curves[i] && curves[i]->KeyGetCount() > 0) ++keyed, lone = i;
    }
    if (keyed == 0) return 1;
    // A lone keyed curve passes with whatever it holds, even a mix such as 10, so a result of 0
    // does not promise a single kind. ImportVector tests the value for 2, 4 and 8 again because of
    // this.
    if (keyed == 1) {
        out = ors[lone];
    } else if (keyed == 3 && ors[0] == ors[1] && ors[1] == ors[2] && (ors[0] == 2 || ors[0] == 4 || ors[0] == 8)) {
        out = ors[0];
    } else {
        // Reached with two keyed axes, or with three whose kinds differ or are mixed within an
        // axis. The value of out is not set here.
        return 2;
    }
    if (out != KFCURVE_INTERPOLATION_CUBIC) return 0;
    // This return must stay ahead of the tangent comparison: with one keyed axis the other two
    // pointers may be null, while past this point the three curves are known to exist and to have
    // keys.
    if (keyed == 1) return 0;
    const int m0 = TangentModeOr(curves[0]);
    return m0 == TangentModeOr(curves[1]) && m0 == TangentModeOr(curves[2]) ? 0 : 2;
}
} // namespace

// The work on one node, built on the stack by ImportNodeAnimation and dropped with it. Slots are
// numbered alike throughout: 0 position, 1 rotation, 2 scale. Several methods change the take's
// curves in place, so the order in which ImportNodeAnimation calls them matters.
struct VyxOrvAnimationImport
{
    explicit VyxOrvAnimationImport(VyxOrvAnimation& animation) : a(animation) {}

    VyxOrvAnimation& a;
    // One reducer for the node's vectors: a use reads only its precisions, and setting one up
    // (its precisions from the options) costs more than reducing a vector.
    std::optional<MyZFCurveFilterConstantKeyReducer> reducer;

    // Puts a per-axis controller into one slot of the transform controller. ImportVector relies on
    // it, as it writes each axis through GetSubController.
    void Replace(Control* tm, int slot)
    {
        static const orvhost::SClass_ID kSupers[] = {orvhost::CTRL_POSITION_CLASS_ID, orvhost::CTRL_ROTATION_CLASS_ID,
                                                     orvhost::CTRL_SCALE_CLASS_ID};
        static const Class_ID kClasses[] = {orvhost::kPositionXYZClass, orvhost::kEulerXYZClass, orvhost::kScaleXYZClass};
        if (!tm || IsWalkonAnim(tm->sub[slot].get())) return;
        auto made = orvhost::CreateControl(kSupers[slot], kClasses[slot]);
        // The new controller starts from the value of the one it replaces.
        if (AnimControl* old = tm->sub[slot].get()) {
            // One buffer serves the three slots. A ScaleValue holds a scale and a quaternion, so
            // it has room for a position or a rotation too, and the bytes go to the new
            // controller's SetValue just as the old one filled them in.
            orvhost::ScaleValue v;
            orvhost::Interval valid;
            old->GetValue(0, &v, valid);
            made->SetValue(0, &v);
        } else if (slot == 0) {
            // Without an old controller the value comes from the transform's own stored field, so
            // filling an empty slot does not move the node.
            made->SetValue(0, &tm->position);
        } else if (slot == 1) {
            made->SetValue(0, &tm->rotation);
        } else {
            orvhost::ScaleValue s{tm->scale, orvhost::Quat()};
            made->SetValue(0, &s);
        }
        if (slot == 0) orvhost::SetPositionController(tm, made);
        if (slot == 1) orvhost::SetRotationController(tm, made);
        if (slot == 2) orvhost::SetScaleController(tm, made);
    }

    void CopyCurveToFloatController(ZFCurve* curve, AnimControl* c, double factor)
    {
        if (!c || !curve) return;
        // Scales the curve itself, not a copy, so whoever reads the curve afterwards gets the
        // scaled values. The narrow band around 1 skips this for positions and scales, whose
        // factor is exactly 1.
        if (factor < 0.9999999999999998 || factor > 1.0000000000000002) curve->ScaleValues(false, float(factor));
        if (curve->KeyGetCount() > 0) {
            std::unique_ptr<VyxOrvChannel> channel(ImportFloatChannel(c));
            if (!channel) return;
            // Keys are copied one by one when they are purely constant or purely cubic. Anything
            // else is resampled, which includes purely linear curves as well as mixes such as
            // constant with cubic.
            const int bits = InterpolationOr(curve);
            if (bits == KFCURVE_INTERPOLATION_CONSTANT || bits == KFCURVE_INTERPOLATION_CUBIC)
                a.CopyCurveToController(curve, channel.get());
            else
                a.ResampleCurveToController(curve, channel.get());
        } else {
            // An axis without keys beside a keyed one. The keys go first so that the value set
            // next is what the controller holds, and the kind is tested because SetValue is handed
            // a pointer to a float.
            ImportClearKeys(c);
            if (c->Kind() == orvhost::ValueKind::Float) {
                float v = curve->GetValue();
                c->SetValue(0, &v);
            }
        }
    }

    void ImportVector(Control* tm, int slot, ZFCurve** curves)
    {
        AnimControl* c = tm ? tm->sub[slot].get() : nullptr;
        if (!tm || IsWalkonAnim(c)) return;
        // The summary starts as "no keys", so with the animation option off the method clears the
        // controller's keys and leaves the value that ImportStaticTransform wrote.
        int out = 0, summary = 1;
        if (a.GetParams().GetBool(kImportAnimation)) {
            if (a.GetParams().GetBool(kImportApplyCstKeyRed)) {
                if (!reducer) reducer.emplace(a.GetParams(), false);
                // An array of curves is reduced within the key-value precision: each vector
                // within its own band (a translation's is a hundredth of the default one).
                const double band[3] = {reducer->GetTranslationPrecision(), reducer->GetRotationPrecision(),
                                        reducer->GetScalingPrecision()};
                // The reducer is kept between the node's vectors, so the precision of the previous
                // slot is still in it and must be set again before each use.
                reducer->SetKeyValuePrecision(band[slot]);
                reducer->Apply(curves, 3);
            }
            summary = CurveSummary(curves, out);
        }
        if (summary == 1) {
            ImportClearKeys(c);
            return;
        }
        if (!c) return;
        // Rotation curves hold degrees and the axis controllers take radians, so a key of 180 is
        // written as about 3.14159. Positions and scales pass unchanged.
        const double factor = slot == 1 ? kImportAnimDegToRad : 1.0;
        // A rotation whose lone keyed curve mixes kinds, for example an out of 10, cannot go key
        // by key into a controller that is a single quaternion. The three curves are then sampled
        // together into its one channel.
        if (slot == 1 && summary == 0 && out != 2 && out != 4 && out != 8 && c->ClassID() == Class_ID{0x2009, 0}) {
            std::unique_ptr<VyxOrvChannel> channel(CreateBezierQuatChannel(c));
            if (channel) a.ResampleCurvesToController(curves, channel.get());
            return;
        }
        // The axes are written independently, each by the method its own keys allow. A missing
        // curve or sub-controller is passed over inside the call.
        for (int i = 0; i < 3; ++i)
            CopyCurveToFloatController(curves[i], c->GetSubController(i), factor);
    }

    void ImportRotation(Control* tm, ZVyxTakeNode* take)
    {
        ZFCurve* curves[3] = {take->GetLclRotationX(), take->GetLclRotationY(), take->GetLclRotationZ()};
        ImportRotation(tm, curves);
    }

    void ImportRotation(Control* tm, ZFCurve** curves)
    {
        if (!curves[0] || !curves[1] || !curves[2]) return;
        // Unrolling rewrites the curves, so it is done just where their keys will be used. It has
        // to come before ImportVector, which reduces the keys and then turns the values into
        // radians.
        if (tm && !IsWalkonAnim(tm->sub[1].get()) && a.GetParams().GetBool(kImportAnimation) &&
            a.GetParams().GetBool(kImportApplyUnroll))
            Unroll(curves);
        ImportVector(tm, 1, curves);
    }

    // One cubic auto key per step over the common span of the curves, then gimbal-lock removal.
    void Unroll(ZFCurve** curves)
    {
        bool any = false;
        ZTime first, last;
        for (int i = 0; i < 3; ++i) {
            const int n = curves[i]->KeyGetCount();
            if (n == 0) continue;
            const ZTime s = curves[i]->KeyGetTime(0), e = curves[i]->KeyGetTime(n - 1);
            // Widens the span to cover the keyed curves: keys over 0 to 50 on X and 20 to 90 on Y
            // give 0 to 90. The flag is needed because the first keyed curve has nothing to be
            // compared with.
            first = any ? std::min(first, s) : s;
            last = any ? std::max(last, e) : e;
            any = true;
        }
        ZTime step;
        // Curves without keys, or with keys at one single time, are left untouched, as there is no
        // span to sample.
        if (!any || last <= first || !a.GetSamplingStep(first, last, step)) return;
        // The added one counts the first sample: a span of 0 to 90 with a step of 30 gives 4
        // samples, at 0, 30, 60 and 90.
        const int64_t count = (last.Get() - first.Get()) / step.Get() + 1;
        for (int i = 0; i < 3; ++i) {
            // The samples are read from a copy because the curve is cleared before it is filled
            // again. An axis without keys is also given samples here, so that the three axes have
            // keys at the same times for the filter.
            ZFCurve copy;
            copy.CopyFrom(*curves[i]);
            // The evaluation hint belongs to one curve, so it starts afresh for each axis and is
            // carried along as the time moves forward.
            int hint = -1;
            curves[i]->KeyClear();
            if (!curves[i]->KeyBulkBegin(int(count))) {
                curves[i]->KeyBulkEnd(0);
                continue;
            }
            for (int64_t k = 0; k < count; ++k) {
                const ZTime t = first + step * k;
                curves[i]->KeyGetPtr(int(k))->Set(t, float(copy.Evaluate(t, &hint)));
            }
            curves[i]->KeyBulkEnd(int(count));
        }
        ZFCurveFilterGimbleKiller killer;
        killer.Apply(curves, 3);
    }

    // currentCurves: the current take's nine local transform curves (GetLclCurves), or null.
    void ImportStaticTransform(VyxOrvNode* node, ZFCurve* const* currentCurves)
    {
        orvhost::INode* host = node->GetHostNode();
        if (!host) return;
        ZVyxTakeNode* take = node->GetDefaultTakeNode();
        ZVyxTakeNode* current = node->GetCurrentTakeNode();
        // When the current take is not the default one its curves are evaluated at the host's
        // present time. Otherwise the plain stored value of the default take's curves is used.
        const bool evaluate = current && current != take;
        ZTime now;
        now.SetSeconds(double(float(a.mHost->GetTime()) * float(orvhost::kSecondsPerTick)));
        ZVyxTakeNode* from = evaluate ? current : take;
        if (!from) return;
        ZFCurve* own[9];
        ZFCurve* const* curves = currentCurves;
        // The curves handed in belong to the current take, so they may stand in for a new lookup
        // just when that is the take being read.
        if (from != current || !curves)
        {
            from->GetLclCurves(own);
            curves = own;
        }
        // Values for missing curves: no translation, no rotation and a scale of one. A zero scale
        // would collapse the node.
        double v[9] = {0, 0, 0, 0, 0, 0, 1, 1, 1};
        for (int i = 0; i < 9; ++i)
            if (curves[i]) v[i] = evaluate ? curves[i]->EvaluateCached(now) : curves[i]->GetValue();
        // A scale on a camera node is dropped here, whatever its curves say.
        if (node->GetNodeAttribute() && node->GetNodeAttribute()->GetAttributeType() == ZVyxNodeAttribute::eCAMERA)
            v[6] = v[7] = v[8] = 1.0;
        vyxplugins_200602_ZBaselib::ZgeMatrix m;
        vyxplugins_200602_ZBaselib::ZgeMatrixFromTRS(m.GetData(), v, v + 3, v + 6);
        orvhost::Matrix3 local;
        ZgeToHostMatrix(local, m);
        orvhost::INode* parent = host->GetParentNode();
        // The local matrix is put under the parent's world matrix at time 0, so the parent must
        // have been placed already. CollectAnimatedNodes lists parents before their children for
        // this.
        const orvhost::Matrix3 world = parent ? local * parent->GetNodeTM(0) : local;
        if (node->HasImpNode())
            orvhost::SetImpNodeTransform(node->GetImpNode(), 0, world);
        else
            orvhost::SetNodeTM(host, 0, world);
    }

    void ImportVisibility(VyxOrvNode* node)
    {
        ZVyxTakeNode* current = node->GetCurrentTakeNode();
        orvhost::INode* host = node->GetHostNode();
        if (!host || !current || current == node->GetDefaultTakeNode()) return;
        ZFCurve* curve = current->GetVisibility();
        if (!curve || curve->KeyGetCount() == 0) return;
        AnimControl* vis = orvhost::GetVisController(host);
        if (!vis) {
            auto made = orvhost::CreateControl(orvhost::CTRL_FLOAT_CLASS_ID, Class_ID{0x2007, 0});
            // If the host refuses the new controller there is nowhere to write the curve, and the
            // node's visibility stays as it was.
            if (!orvhost::SetVisController(host, made)) return;
            vis = made.get();
        }
        std::unique_ptr<VyxOrvChannel> channel(ImportFloatChannel(vis));
        if (channel) a.CopyCurveToController(curve, channel.get());
    }

    // A float controller with Bezier keys set in its slot when the slot is empty; its value
    // starts at initial.
    template <typename Get, typename Set> AnimControl* FloatSlot(Get&& get, Set&& set, float initial)
    {
        // A controller already in the slot is returned with its own value, and initial is ignored.
        // Null means the slot refused the new controller, so callers must test the result.
        if (AnimControl* c = get()) return c;
        auto made = orvhost::CreateControl(orvhost::CTRL_FLOAT_CLASS_ID, Class_ID{0x2007, 0});
        made->SetValue(0, &initial);
        return set(made) ? made.get() : nullptr;
    }

    void ImportCameraAnimation(VyxOrvNode* node, Control* tm)
    {
        orvhost::INode* host = node->GetHostNode();
        auto* hostCamera = dynamic_cast<orvhost::GenCamera*>(host->GetObjectRef());
        auto* camera = dynamic_cast<ZVyxCamera*>(node->GetNodeAttribute());
        ZVyxTakeNode* take = node->GetCurrentTakeNode();
        if (!hostCamera || hostCamera->SuperClassID() != 0x20 || !take) return;
        const bool zUp = a.GetParams().GetBool(kImportZUPRotation);
        // With a look-at target the camera's aim is baked into curves first. Under the Z-up option
        // this is done just for cameras that also have an up-vector node, whose vector then
        // replaces the fixed Z axis.
        if ((!zUp || node->GetUpVectorNode()) && node->GetLookAtNode()) {
            ZTime start(KTIME_INFINITE), stop(KTIME_MINUS_INFINITE), step;
            bool keyed = node->GetAnimationInterval(start, stop);
            // The call stands on the left of the "or" so that it runs even when the camera itself
            // has keys. The other order would skip it and leave the target's keys out of the
            // interval.
            keyed = node->GetLookAtNode()->GetAnimationInterval(start, stop) || keyed;
            if (!keyed || a.GetSamplingStep(start, stop, step)) {
                const ZgeTVector up = zUp ? node->mUpVector : ZgeTVector(0, 0, 1, 0);
                ZFCurveBakeLookAt(node->GetLookAtBakingNode(), false, true, true,
                                  float(a.GetParams().GetSamplingRate(false)), &up, nullptr);
            }
        }
        // A free camera takes its rotation from the curves. One with a target gets a roll
        // controller instead.
        if (!node->GetLookAtNode()) {
            ImportRotation(tm, take);
        } else if (tm) {
            AnimControl* roll = FloatSlot([&] { return orvhost::GetRollController(tm); },
                                          [&](auto c) { return orvhost::SetRollController(tm, c); }, 0.0f);
            ZFCurve* curve = take->GetRoll();
            if (roll && curve) {
                // Turns degrees into radians and flips the sign: a roll of 90 becomes about
                // -1.5708.
                curve->ScaleValues(false, -0.017453292f);
                std::unique_ptr<VyxOrvChannel> channel(ImportFloatChannel(roll));
                if (channel && curve->KeyGetCount() > 0) {
                    a.CopyCurveToController(curve, channel.get());
                } else if (channel) {
                    // A roll without keys is still written, as one key at time 0 holding the
                    // curve's value, so the channel does not stay empty.
                    channel->SetKeyCount(1);
                    ZFCurveKey key;
                    key.Set(ZTime(0), curve->GetValue());
                    ZFCurveKey* keys[1] = {&key};
                    ZFCurve* curves[1] = {curve};
                    channel->WriteHostKey(0, curves, keys);
                }
            }
        }
        if (!camera) return;
        AnimControl* fovControl = FloatSlot([&] { return orvhost::GetFOVController(hostCamera); },
                                            [&](auto c) { return orvhost::SetFOVController(hostCamera, c); },
                                            hostCamera->fov);
        if (!fovControl) return;
        double f = camera->GetDefaultFieldOfView();
        const int mode = camera->GetApertureMode();
        // The aperture mode picks the curve that carries the angle: 0 the horizontal one, 3 the
        // focal length, and the others the general field of view.
        ZFCurve* curve = mode == 0 ? take->GetFieldOfViewX() : mode == 3 ? take->GetFocalLength() : take->GetFieldOfView();
        // The conversion comes before the scaling below, because ComputeFieldOfView needs the
        // untouched focal lengths and its result is then turned into radians like the other
        // curves.
        if (curve && mode == 3) FocalToFieldOfView(*camera, *curve);
        if (curve && curve->KeyGetCount() > 0) f = curve->GetValue();
        if (curve) curve->ScaleValues(false, 0.017453292f);
        f *= 0.017453292;
        if (mode == 2) {
            orvhost::Interface* h = a.mHost;
            const double ratio = h && h->renderHeight > 0 ? double(h->renderWidth) / h->renderHeight : 4.0 / 3.0;
            // Widens a vertical angle to a horizontal one through the render size. At 4:3 a
            // vertical 90 degrees becomes about 106.3, as the half angle's tangent grows from 1 to
            // 1.333. Angles must be in radians by now, and a missing render height falls back to
            // 4:3.
            auto horizontal = [ratio](double x) { return 2.0 * std::atan(std::tan(x / 2.0) * ratio); };
            f = horizontal(f);
            if (curve) {
                curve->SetValue(float(horizontal(curve->GetValue())));
                for (int i = 0; i < curve->KeyGetCount(); ++i)
                    curve->KeySetValue(i, float(horizontal(curve->KeyGetValue(i))));
            }
        }
        std::unique_ptr<VyxOrvChannel> channel(ImportFloatChannel(fovControl));
        if (curve && curve->KeyGetCount() > 0 && channel) {
            a.CopyCurveToController(curve, channel.get());
        } else {
            // Without keys, or when the controller takes no float channel, the single angle is
            // set. Old keys are cleared first so that they do not override it.
            float v = float(f);
            ImportClearKeys(fovControl);
            fovControl->SetValue(0, &v);
        }
    }

    // Turns a focal length curve into field of view in place. The relation is not linear, so user
    // tangents are rebuilt from the converted handle ends rather than scaled.
    static void FocalToFieldOfView(ZVyxCamera& camera, ZFCurve& curve)
    {
        auto F = [&](double x) { return camera.ComputeFieldOfView(x); };
        const int n = curve.KeyGetCount();
        for (int i = 0; i < n; ++i) {
            const double value = curve.KeyGetValue(i);
            if (curve.KeyGetInterpolation(i) == KFCURVE_INTERPOLATION_CUBIC &&
                (curve.KeyGetTangentMode(i) & KFCURVE_TANGEANT_USER)) {
                if (i + 1 < n) {
                    const double d = (curve.KeyGetTime(i + 1) - curve.KeyGetTime(i)).GetSeconds() *
                                     curve.KeyGetRightWeight(i);
                    if (d != 0.0) {
                        // The handle's end is found in focal length and then converted. With keys
                        // one second apart, a weight of one third and a slope of 6, a key at 50
                        // has its handle at 52, and the new slope is the difference of the two
                        // converted values divided by 0.333.
                        const double handle = value + d * curve.KeyGetRightDerivative(i);
                        curve.KeySetRightDerivative(i, float((F(handle) - F(value)) / d));
                    }
                }
                if (i > 0) {
                    const double d = (curve.KeyGetTime(i) - curve.KeyGetTime(i - 1)).GetSeconds() *
                                     curve.KeyGetLeftWeight(i);
                    if (d != 0.0) {
                        const double handle = value - d * curve.KeyGetLeftDerivative(i);
                        curve.KeySetLeftDerivative(i, float((F(value) - F(handle)) / d));
                    }
                }
            }
            // The key's value is replaced last, after both tangents were worked out from the old
            // one. Neighbouring keys are read just for their times, so converting them in sequence
            // does no harm.
            curve.KeySetValue(i, float(F(value)));
        }
        curve.SetValue(float(F(curve.GetValue())));
    }

    // Writes colour, intensity and cone angle from the current take. The caller must have made
    // sure that the node has a host node.
    void ImportLightAnimation(VyxOrvNode* node)
    {
        auto* hostLight = dynamic_cast<orvhost::GenLight*>(node->GetHostNode()->GetObjectRef());
        auto* light = dynamic_cast<ZVyxLight*>(node->GetNodeAttribute());
        ZVyxTakeNode* take = node->GetCurrentTakeNode();
        if (!hostLight || hostLight->SuperClassID() != 0x30 || !take) return;
        ZFCurve* color[3] = {take->GetColorX(), take->GetColorY(), take->GetColorZ()};
        if (color[0] && color[1] && color[2]) {
            AnimControl* c = orvhost::GetLightController(hostLight, orvhost::kLightColor);
            if (!c) {
                auto made = orvhost::CreateControl(orvhost::CTRL_POINT3_CLASS_ID, Class_ID{0x2011, 0});
                made->SetValue(0, &hostLight->color);
                if (orvhost::SetLightController(hostLight, orvhost::kLightColor, made)) c = made.get();
            }
            std::unique_ptr<VyxOrvChannel> channel(
                c && c->ClassID() == Class_ID{0x2011, 0} ? CreateBezierPoint3Channel(c) : nullptr);
            if (channel && (color[0]->KeyGetCount() || color[1]->KeyGetCount() || color[2]->KeyGetCount())) {
                // A colour key holds the three components at once, so the curves are first given
                // keys at common times.
                ZFCurveFilterKeySync sync;
                sync.Apply(color, 3);
                a.CopyCurvesToController(color, channel.get());
            }
        }
        ZFCurve* intensity = take->GetIntensity();
        ZTime step;
        if (intensity && intensity->KeyGetCount() > 0 &&
            a.GetSamplingStep(intensity->KeyGetTime(0), intensity->KeyGetTime(intensity->KeyGetCount() - 1), step)) {
            // Samples lie on whole steps. With keys at 25 and 47 and a step of 10 the start is
            // rounded down to 20 and the end is 57, so values are set at 20, 30, 40 and 50, which
            // encloses both keys.
            const ZTime first = (intensity->KeyGetTime(0) / step) * step;
            const ZTime end = intensity->KeyGetTime(intensity->KeyGetCount() - 1) + step;
            a.mHost->SuspendAnimate();
            a.mHost->AnimateOn();
            int hint = -1;
            // The file's intensity is a percentage and the host's a factor: 100 becomes 1.0.
            for (ZTime t = first; t < end; t += step)
                orvhost::SetIntensity(hostLight, ZTimeToHost(t), float(intensity->Evaluate(t, &hint) * 0.01));
            a.mHost->ResumeAnimate();
        }
        ZFCurve* cone = take->GetConeAngle();
        if (light && light->GetLightType() == ZVyxLight::eSPOT && cone && cone->KeyGetCount() > 0) {
            // The one cone curve is written to both the hotspot and the falloff, so the two angles
            // move together.
            for (auto slot : {orvhost::kLightHotspot, orvhost::kLightFalloff}) {
                const float initial = slot == orvhost::kLightHotspot ? hostLight->hotspot : hostLight->falloff;
                AnimControl* c = FloatSlot([&] { return orvhost::GetLightController(hostLight, slot); },
                                           [&](auto made) { return orvhost::SetLightController(hostLight, slot, made); },
                                           initial);
                std::unique_ptr<VyxOrvChannel> channel(ImportFloatChannel(c));
                if (channel) a.CopyCurveToController(cone, channel.get());
            }
        }
    }
};

// Brings one node's transform, attribute values and visibility over. The order is binding:
// controllers are replaced first, the static transform gives them their values, and the keys come
// last, so a vector without keys keeps its static value.
void VyxOrvAnimation::ImportNodeAnimation(VyxOrvNode* node)
{
    orvhost::INode* host = node ? node->GetHostNode() : nullptr;
    if (!host) return;
    mCurrentNode = node;
    VyxOrvAnimationImport im{*this};
    Control* tm = GetEffectiveTMController(host);
    // Rig nodes keep the controllers they have, as their rig owns the transform.
    if (!IsLimbraNode(host))
        for (int slot = 0; slot < 3; ++slot)
            im.Replace(tm, slot);
    // The current take's transform curves are found once, for the static transform and the keys.
    ZVyxTakeNode* take = node->GetCurrentTakeNode();
    ZFCurve* curves[9] = {};
    if (take) take->GetLclCurves(curves);
    // Must come before the vectors are imported: ImportVector scales the rotation curves to
    // radians in place, and the static transform reads these same curves.
    im.ImportStaticTransform(node, take ? curves : nullptr);
    if (take) {
        ZFCurve** t = curves;
        ZFCurve** s = curves + 6;
        if (t[0] && t[1] && t[2]) im.ImportVector(tm, 0, t);
        const int type = node->GetNodeAttribute() ? node->GetNodeAttribute()->GetAttributeType() : -1;
        if (type == ZVyxNodeAttribute::eCAMERA) {
            im.ImportCameraAnimation(node, tm);
        } else {
            // A light with a target is aimed by it, so its rotation curves are left out.
            if (type != ZVyxNodeAttribute::eLIGHT || !host->target) im.ImportRotation(tm, curves + 3);
            if (s[0] && s[1] && s[2]) im.ImportVector(tm, 2, s);
            if (type == ZVyxNodeAttribute::eLIGHT) im.ImportLightAnimation(node);
        }
    }
    im.ImportVisibility(node);
    ImportCustomAttributeAnimation(node, *this);
    mCurrentNode = nullptr;
}

// ------------------------------------------------------------------------------------------------
// The stage
void VyxOrvImport::CollectAnimatedNodes(ZVyxNode* top, std::vector<ZVyxNode*>& plain, std::vector<ZVyxNode*>& limbra)
{
    // Walks the tree with a stack instead of recursion, so a deep hierarchy cannot exhaust the
    // call stack. Children are pushed last to first and come off in file order: A with children B
    // and C, and D under B, gives A, B, D, C.
    std::vector<ZVyxNode*> work{top};
    while (!work.empty()) {
        ZVyxNode* node = work.back();
        work.pop_back();
        orvhost::INode* host = static_cast<VyxOrvNode*>(node)->GetHostNode();
        (host && IsLimbraNode(host) ? limbra : plain).push_back(node);
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            work.push_back(node->GetChild(i));
    }
}

namespace
{
// The shape curves of a geometry in the node's current take, absent ones skipped.
std::vector<ZFCurve*> ShapeNodeCurves(ZVyxNode* node, int count)
{
    // The result may be shorter than count, and is empty for a node without geometry. A position
    // in it is therefore not a shape index.
    std::vector<ZFCurve*> curves;
    auto* geometry = dynamic_cast<ZVyxGeometry*>(node->GetNodeAttribute());
    ZVyxTakeNode* take = node->GetCurrentTakeNode();
    for (int i = 0; geometry && take && i < count; ++i)
        if (ZFCurve* c = geometry->GetShapeChannelCurve(take, i)) curves.push_back(c);
    return curves;
}

// Returns -1 without geometry, which keeps such a node apart from a geometry with zero shapes when
// the children are compared.
int ShapeNodeShapeCount(ZVyxNode* node)
{
    auto* geometry = dynamic_cast<ZVyxGeometry*>(node->GetNodeAttribute());
    return geometry ? geometry->GetShapeCount() : -1;
}
} // namespace

ZVyxNode* VyxOrvImport::ChooseShapeNodeOf(ZVyxNode* node, orvhost::INode* host, bool suppressPrompts)
{
    // The surfaces of a NURBS host node come as children of an attribute-less node; without
    // children the node keeps its own shapes.
    if (node->GetNodeAttribute() || !host || !IsNurbsObject(host, 0) || node->GetChildCount() == 0) return node;
    // The first child is the reference. The others are compared with it until one differs in shape
    // count, number of curves or a curve itself.
    ZVyxNode* first = node->GetChild(0);
    const int n = ShapeNodeShapeCount(first);
    const std::vector<ZFCurve*> reference = ShapeNodeCurves(first, n);
    bool differ = false;
    for (int i = 1; i < node->GetChildCount() && !differ; ++i) {
        ZVyxNode* child = node->GetChild(i);
        if (ShapeNodeShapeCount(child) != n) {
            differ = true;
            break;
        }
        // Lists of another length (a curve on one side only) differ too.
        const std::vector<ZFCurve*> curves = ShapeNodeCurves(child, n);
        // Lists of different length end the comparison here, so the loop below does not index past
        // the end of either.
        differ = curves.size() != reference.size();
        for (size_t k = 0; !differ && k < curves.size(); ++k)
            differ = !ZFCurveIsEqual(*reference[k], *curves[k]);
    }
    if (!differ || suppressPrompts) return first;
    VyxOrvShapeNodeList list;
    for (int i = 0; i < node->GetChildCount(); ++i)
        list.Add(node->GetChild(i));
    ZVyxNode* chosen = ChooseShapeNode(list, ImportSlot().instance, nullptr);
    // Closing the dialog without a choice falls back to the first child, the same answer as with
    // prompts suppressed.
    return chosen ? chosen : first;
}

void VyxOrvImport::ImportPlainNodeAnimation(ZVyxNode* scene, int& counter)
{
    auto* node = static_cast<VyxOrvNode*>(scene);
    ++counter;
    // The node count may be zero, so the division below uses 1 instead. Node 5 of 20 shows as 25
    // percent.
    const int count = mManager.GetNodeCount();
    mHost->ProgressUpdate(int(float(counter) / float(count > 0 ? count : 1) * 100.0f),
                          node->GetNameWithoutPrefix().Buffer());
    orvhost::INode* host = node->GetHostNode();
    if (!host) return;
    // A Carnix node keeps its animation and transform; its morph still takes the shapes and its
    // custom attributes their values, which come with the node's animation import otherwise.
    if (FindModifier(host, Class_ID{0x100, 0})) {
        ImportCustomAttributeAnimation(node, *mAnimation);
    } else {
        mAnimation->ImportNodeAnimation(node);
        // ImportNodeAnimation has just written the root's transform afresh, so the conversion is
        // applied to that result and has to follow it.
        if (IsRootNode(node)) {
            // The root conversion after the root's own transform.
            const orvhost::Matrix3 t = host->GetNodeTM(0) * mRootConversion;
            if (node->HasImpNode())
                orvhost::SetImpNodeTransform(node->GetImpNode(), 0, t);
            else
                orvhost::SetNodeTM(host, 0, t);
        }
    }
    ZVyxNode* shapeNode = ChooseShapeNodeOf(node, host, mSuppressPrompts);
    if (FindModifier(host, orvhost::kMorphModifierClass) && mParams->GetBool(kImportShapes))
        ImportShapeAnimation(static_cast<VyxOrvNode*>(shapeNode), host);
}

void VyxOrvImport::ImportCharacterNodeAnimation(ZVyxNode* scene, int& counter)
{
    // Without the animation option rig nodes are skipped entirely, static transform included,
    // unlike plain nodes.
    if (!mParams->GetBool(kImportAnimation)) return;
    auto* node = static_cast<VyxOrvNode*>(scene);
    ++counter;
    orvhost::INode* host = node->GetHostNode();
    if (!host) return;
    const int count = mManager.GetNodeCount();
    std::string text = "LBR: " + host->GetName();
    if (text.size() > 499) text.resize(499);
    mHost->ProgressUpdate(int(float(counter) / float(count > 0 ? count : 1) * 100.0f), text);
    // The rig is opened and closed around each node. No return may be added between the two calls,
    // or the rig would stay open.
    BeginLimbraRig(host);
    if (!IsRootNode(node)) mAnimation->ImportNodeAnimation(node);
    EndLimbraRig(host);
}

void VyxOrvImport::ImportAnimation(ZVyxNode* root)
{
    VyxOrvAnimation animation(mHost, &mManager, mWarnings, *mParams);
    // Points at a local object that the per-node methods use, so it is valid just during this call
    // and is reset at the end.
    mAnimation = &animation;
    std::vector<ZVyxNode*> plain, limbra;
    // Both lists are complete before a transform is written, so plain nodes are done as a whole
    // before the first rig node.
    CollectAnimatedNodes(root, plain, limbra);
    int counter = 0;
    for (ZVyxNode* node : plain)
        ImportPlainNodeAnimation(node, counter);
    // Progress starts again for the rig nodes, still measured against the count of the whole
    // scene.
    counter = 0;
    for (ZVyxNode* node : limbra)
        ImportCharacterNodeAnimation(node, counter);
    mAnimation = nullptr;
}
} // namespace vyxplugins_200602
