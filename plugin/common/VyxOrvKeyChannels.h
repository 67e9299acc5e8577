#pragma once
// Controller key channels: adapters between the host's keyframe controllers (TCB, Bezier and
// linear keys over float, Point3, rotation and scale values) and SDK function curves, and the
// animation transfer object that copies whole controllers into one or three curves and back,
// key by key or sampled at the export sampling rate. The character and custom-attribute
// transfers use the same operations (CopyControllerToCurves, CopyCurvesToController).
#include "host/HostControl.h"
#include "sdk/base/ZTime.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveFilter.h"

#include <cstdint>
#include <memory>

namespace vyxplugins_200602
{
class ZVyxNode;
class ZVyxTakeNode;
class ZVyxWarning;
class VyxOrvNode;
class VyxOrvUserParams;
class VyxOrvVyxSdkManager;
using vyxplugins_200602_ZBaselib::ZTime;
using vyxplugins_200602_ZFCurve::ZFCurve;
using vyxplugins_200602_ZFCurve::ZFCurveKey;

// Host ticks and SDK times.
ZTime HostToZTime(orvhost::TimeValue ticks);
orvhost::TimeValue ZTimeToHost(ZTime time);

// The nine local transform curves of a take (translation, rotation, scaling; X, Y, Z each), the
// ones its GetLclTranslationX() ... GetLclScalingZ() answer, found with one walk of the channel
// tree instead of three searches per curve.
void GetTakeTransformCurves(ZVyxTakeNode* take, ZFCurve* curves[9]);

class VyxOrvChannel
{
public:
    VyxOrvChannel(orvhost::AnimControl* controller, orvhost::IKeyControl* keys)
        : mController(controller), mKeys(keys)
    {
    }
    virtual ~VyxOrvChannel() = default;
    virtual ZTime GetKeyTime(int index) = 0;
    int GetKeyCount() { return mKeys->GetNumKeys(); }
    void SetKeyCount(int count) { mKeys->SetNumKeys(count); }
    // 1 for float channels, 3 for the others.
    virtual int GetComponentCount() const = 0;
    // Key i's value as three floats: a Point3, the scale factors, or a rotation's Euler angles
    // in radians; false (out untouched) for float channels.
    virtual bool GetKeyVector(int index, float out[3]) = 0;
    // Key i's value on a float channel; 0 on the others.
    virtual float GetKeyFloat(int index) = 0;
    // The controller's value at a time as three floats (a rotation as Euler angles: degrees on
    // the TCB rotation channel, radians on the linear and Bezier ones); false for float channels.
    virtual bool EvaluateVector(ZTime time, float out[3]) = 0;
    // The controller's value at a time on a float channel; 0 on the others.
    virtual float EvaluateFloat(ZTime time) = 0;
    // Host key i from the SDK key of each component (the curves give derivatives and weights).
    virtual void WriteHostKey(int index, ZFCurve** curves, ZFCurveKey** keys) = 0;
    // Host key i into the SDK key of each component; the in-tangent goes into previous.
    virtual void ReadHostKey(int index, ZFCurveKey** previous, ZFCurveKey** keys) = 0;
    virtual void SampleHostValue(ZTime time, ZFCurveKey** keys) = 0;
    // Bezier channels: true at the first key whose out-tangent kind does not meet the next
    // key's in-tangent kind; counts[kind] counts the out kinds examined.
    virtual bool HasTangentMismatch(int counts[7]);
    orvhost::AnimControl* GetController() const { return mController; }
    // Bezier keys read with user tangents kept as they are (the option kExportSmoothKeyAsUser).
    void SetSmoothAsUser(bool asUser) { mSmoothAsUser = asUser; }

protected:
    orvhost::AnimControl* mController;
    orvhost::IKeyControl* mKeys;
    bool mSmoothAsUser = false;
};

// A channel of the named class on a controller (its key interface must be of that class's
// record type); null without key interface.
std::unique_ptr<VyxOrvChannel> CreateBezierFloatChannel(orvhost::AnimControl* controller);
std::unique_ptr<VyxOrvChannel> CreateBezierPoint3Channel(orvhost::AnimControl* controller);
std::unique_ptr<VyxOrvChannel> CreateBezierQuatChannel(orvhost::AnimControl* controller);

// The constant-key reducer of the export and the import, its precisions from the option set;
// on import it keeps one key of a constant curve.
class MyZFCurveFilterConstantKeyReducer : public vyxplugins_200602_ZFCurve::ZFCurveFilterConstantKeyReducer
{
public:
    MyZFCurveFilterConstantKeyReducer(const VyxOrvUserParams& params, bool exportSide);
    ~MyZFCurveFilterConstantKeyReducer() override;
};

// The most samples one sampling run may take; more (or a rate of 0 or below) and the curves are
// left as they were, the node noted under "Resampling FCurves".
inline constexpr int64_t kMaxSamplesPerRun = 10000000;

class VyxOrvAnimation
{
public:
    VyxOrvAnimation(orvhost::Interface* host, VyxOrvVyxSdkManager* manager, ZVyxWarning* warnings,
                    const VyxOrvUserParams& params);

    // A new channel for the controller, null without key interface or for a class without
    // channel; mustSample is only ever set.
    std::unique_ptr<VyxOrvChannel> CreateChannel(orvhost::AnimControl* controller, bool& mustSample);

    int CopyControllerToCurve(ZFCurve* curve, VyxOrvChannel* channel, bool sample);
    int CopyControllerToCurves(ZFCurve** curves, VyxOrvChannel* channel, bool sample);
    // The key count is the first curve's; a curve that does not hold every key time of the
    // first is sampled instead, so nothing is read past a curve's keys.
    void CopyCurveToController(ZFCurve* curve, VyxOrvChannel* channel);
    void CopyCurvesToController(ZFCurve** curves, VyxOrvChannel* channel);
    void ResampleCurveToController(ZFCurve* curve, VyxOrvChannel* channel);
    void ResampleCurvesToController(ZFCurve** curves, VyxOrvChannel* channel);
    void CopyCurveToControllerOrValue(ZFCurve* curve, orvhost::AnimControl* controller);

    // The sampling step; false (the node noted) when the rate is 0 or below, or when the span
    // from start to stop would give more than kMaxSamplesPerRun samples.
    bool GetSamplingStep(ZTime start, ZTime stop, ZTime& step);
    // The node that sampling refusals are noted for.
    void SetCurrentNode(ZVyxNode* node) { mCurrentNode = node; }
    bool WasSamplingRefused() const { return mSamplingRefused; }

    // Animation export (one node) and import.
    void ExportNodeAnimation(VyxOrvNode* node, orvhost::TimeValue time, ZTime start, ZTime stop);
    void ImportNodeAnimation(VyxOrvNode* node);
    // A shape weight of the node's geometry: its default value, and with animation its keys
    // in "Take 001" (sampled when the controller asks); no reducer runs.
    void ExportShapeWeight(VyxOrvNode* node, orvhost::AnimControl* controller, int shapeIndex);

    orvhost::Interface* GetHost() const { return mHost; }
    const VyxOrvUserParams& GetParams() const { return mParams; }

private:
    friend struct VyxOrvAnimationExport;
    friend struct VyxOrvAnimationImport;
    int CopyToCurves(ZFCurve** curves, int count, VyxOrvChannel* channel, bool sample);
    void WriteCurvesToController(ZFCurve** curves, int count, VyxOrvChannel* channel);
    void ResampleToController(ZFCurve** curves, int count, VyxOrvChannel* channel);

    orvhost::Interface* mHost;
    VyxOrvVyxSdkManager* mManager;
    ZVyxWarning* mWarnings;
    const VyxOrvUserParams& mParams;
    ZVyxNode* mCurrentNode = nullptr;
    ZVyxNode* mNotedNode = nullptr;
    bool mSamplingRefused = false;
};
} // namespace vyxplugins_200602
