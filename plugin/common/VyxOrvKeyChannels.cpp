#include "plugin/common/VyxOrvKeyChannels.h"

#include "plugin/common/ZVyxWarning.h"
#include "plugin/options/VyxOrvUserParams.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxTakeNode.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZFCurve;
using orvhost::AnimControl;
using orvhost::IKeyControl;
using orvhost::Point3;
using orvhost::Quat;

ZTime HostToZTime(orvhost::TimeValue ticks)
{
    ZTime t;
    t.SetSeconds(double(ticks) * orvhost::kSecondsPerTick);
    return t;
}

void GetTakeTransformCurves(ZVyxTakeNode* take, ZFCurve* curves[9])
{
    static const char* const kChannels[3] = {"T", "R", "S"};
    static const char* const kComponents[3] = {"X", "Y", "Z"};
    using vyxplugins_200602_ZFCurve::ZFCurveNode;
    ZFCurveNode* root = take ? take->GetCurveNode() : nullptr;
    ZFCurveNode* transform = root ? root->FindByPath("Transform") : nullptr;
    for (int k = 0; k < 3; ++k) {
        ZFCurveNode* channel = transform ? transform->FindByPath(kChannels[k]) : nullptr;
        for (int c = 0; c < 3; ++c) {
            ZFCurveNode* component = channel ? channel->FindByPath(kComponents[c]) : nullptr;
            curves[3 * k + c] = component ? component->GetFCurve() : nullptr;
        }
    }
    if (!take) return;
    // A missing curve is asked for again the way its accessor (GetLclTranslationX() ...) asks,
    // which records the take's error. By names, not through an array of member pointers, whose
    // indexing the sanitizer's bounds check misreads.
    for (int i = 0; i < 9; ++i)
        if (!curves[i]) curves[i] = take->GetCurve("Transform", kChannels[i / 3], kComponents[i % 3]);
}

orvhost::TimeValue ZTimeToHost(ZTime time)
{
    // The nearest tick: a file's time printed in decimals (0.033333 s for frame 1) lies a hair
    // either side of its tick, and truncating puts it on the tick before.
    const double ticks = std::round(time.GetSeconds() * orvhost::kTicksPerSecond);
    if (!(ticks > -2147483648.0)) return INT32_MIN;
    if (!(ticks < 2147483647.0)) return INT32_MAX;
    return orvhost::TimeValue(ticks);
}

MyZFCurveFilterConstantKeyReducer::MyZFCurveFilterConstantKeyReducer(const VyxOrvUserParams& params,
                                                                     bool exportSide)
{
    SetTranslationPrecision(params.GetNumber(exportSide ? kExportCstKeyRedTPrec : kImportCstKeyRedTPrec));
    SetRotationPrecision(params.GetNumber(exportSide ? kExportCstKeyRedRPrec : kImportCstKeyRedRPrec));
    SetScalingPrecision(params.GetNumber(exportSide ? kExportCstKeyRedSPrec : kImportCstKeyRedSPrec));
    SetDefaultPrecision(params.GetNumber(exportSide ? kExportCstKeyRedOPrec : kImportCstKeyRedOPrec));
    if (!exportSide) SetKeepOneKey(true);
}

MyZFCurveFilterConstantKeyReducer::~MyZFCurveFilterConstantKeyReducer() = default;

bool VyxOrvChannel::HasTangentMismatch(int*)
{
    return false;
}

namespace
{
constexpr double kChannelRadToDeg = 57.29577951308232;
constexpr double kChannelDegToRad = 0.017453292519943295;
// Tangents are kept per tick by the host and per second in a file.
constexpr float kChannelTicksPerSecond = float(orvhost::kTicksPerSecond);

void ChannelKeyInit(ZFCurveKey& k, ZTime t, float v)
{
    k.Set(t, v, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0.0f, 0.0f, KFCURVE_WEIGHTED_NONE,
          KFCURVE_DEFAULT_WEIGHT_FLOAT, KFCURVE_DEFAULT_WEIGHT_FLOAT, 0.0f, 0.0f);
}

Point3 EulerDegrees(const Quat& q)
{
    const Point3 e = orvhost::QuatToEuler(q);
    return Point3(float(e.x * kChannelRadToDeg), float(e.y * kChannelRadToDeg), float(e.z * kChannelRadToDeg));
}

Quat QuatFromDegrees(ZFCurveKey** keys)
{
    return orvhost::EulerToQuat(Point3(float(keys[0]->GetValue() * kChannelDegToRad),
                                       float(keys[1]->GetValue() * kChannelDegToRad),
                                       float(keys[2]->GetValue() * kChannelDegToRad)));
}

uint32_t BothKinds(uint32_t flags, uint32_t clear, uint32_t set)
{
    return (flags & ~clear) | set;
}

// The Bezier key flags an SDK key's interpolation and tangent mode give, or -1 for the user
// treatment (tangents from the curve's derivatives).
int64_t BezierFlagsOf(const ZFCurveKey& k)
{
    switch (k.GetInterpolation()) {
    case KFCURVE_INTERPOLATION_CONSTANT: return 0x900;
    case KFCURVE_INTERPOLATION_LINEAR: return 0x480;
    case KFCURVE_INTERPOLATION_CUBIC: {
        const int mode = k.GetTangentMode();
        if (mode == KFCURVE_TANGEANT_AUTO) return 0;
        if (mode == KFCURVE_TANGEANT_TCB || mode == KFCURVE_TANGEANT_USER || mode == KFCURVE_TANGEANT_BREAK)
            return -1;
        return 0;
    }
    default: return 0;
    }
}

void DerivativeTangents(ZFCurve* curve, ZTime t, float& in, float& out)
{
    in = curve ? float(curve->EvaluateLeftDerivative(t) * -orvhost::kSecondsPerTick) : 0.0f;
    out = curve ? float(curve->EvaluateRightDerivative(t) * orvhost::kSecondsPerTick) : 0.0f;
}

template <typename K> class ChannelBase : public VyxOrvChannel
{
public:
    using VyxOrvChannel::VyxOrvChannel;
    ZTime GetKeyTime(int index) override
    {
        K k{};
        mKeys->GetKey(index, &k);
        return HostToZTime(k.time);
    }

protected:
    K HostKey(int index)
    {
        K k{};
        mKeys->GetKey(index, &k);
        return k;
    }
    // The controller's value at a time, as floats of its kind.
    template <typename V> V ValueAt(ZTime time)
    {
        V v{};
        if constexpr (std::is_same_v<V, orvhost::ScaleValue>) v = orvhost::ScaleValue{};
        orvhost::Interval valid{INT32_MIN, INT32_MAX};
        mController->GetValue(ZTimeToHost(time), &v, valid, orvhost::CTRL_ABSOLUTE);
        return v;
    }
};

// Sampling: what each family makes of a sample.
void SampledKind(ZFCurveKey& k, int family)
{
    if (family == 0) return; // TCB: cubic, auto
    if (family == 1) {
        k.SetTangentMode(KFCURVE_TANGEANT_BREAK);
        k.mData0 = k.mData1 = 0.0f;
    } else {
        k.SetInterpolation(KFCURVE_INTERPOLATION_LINEAR);
    }
}

// ------------------------------------------------------------------------------- float channels
template <typename K, int Family> class FloatChannel : public ChannelBase<K>
{
public:
    using ChannelBase<K>::ChannelBase;
    int GetComponentCount() const override { return 1; }
    bool GetKeyVector(int, float[3]) override { return false; }
    float GetKeyFloat(int index) override { return orvhost::ValueComponent(this->HostKey(index).val, 0); }
    bool EvaluateVector(ZTime, float[3]) override { return false; }
    float EvaluateFloat(ZTime time) override { return this->template ValueAt<float>(time); }
    void SampleHostValue(ZTime time, ZFCurveKey** keys) override
    {
        ChannelKeyInit(*keys[0], time, this->template ValueAt<float>(time));
        SampledKind(*keys[0], Family);
    }
};

template <typename K, int Family> class Point3Channel : public ChannelBase<K>
{
public:
    using ChannelBase<K>::ChannelBase;
    int GetComponentCount() const override { return 3; }
    // Point3 and scale keys; the rotation channels read their keys their own way.
    bool GetKeyVector(int index, float out[3]) override
    {
        if constexpr (std::is_same_v<decltype(K::val), Point3> || std::is_same_v<decltype(K::val), orvhost::ScaleValue>) {
            const K h = this->HostKey(index);
            for (int c = 0; c < 3; ++c)
                out[c] = orvhost::ValueComponent(h.val, c);
            return true;
        }
        return false;
    }
    float GetKeyFloat(int) override { return 0.0f; }
    bool EvaluateVector(ZTime time, float out[3]) override
    {
        Point3 v;
        if (this->mController->Kind() == orvhost::ValueKind::Scale)
            v = this->template ValueAt<orvhost::ScaleValue>(time).s;
        else if (this->mController->Kind() == orvhost::ValueKind::Rotation)
            v = Family == 0 ? EulerDegrees(this->template ValueAt<Quat>(time))
                            : orvhost::QuatToEuler(this->template ValueAt<Quat>(time));
        else
            v = this->template ValueAt<Point3>(time);
        for (int c = 0; c < 3; ++c)
            out[c] = v[c];
        return true;
    }
    float EvaluateFloat(ZTime) override { return 0.0f; }
    void SampleHostValue(ZTime time, ZFCurveKey** keys) override
    {
        Point3 v;
        if (this->mController->Kind() == orvhost::ValueKind::Scale)
            v = this->template ValueAt<orvhost::ScaleValue>(time).s;
        else if (this->mController->Kind() == orvhost::ValueKind::Rotation)
            v = EulerDegrees(this->template ValueAt<Quat>(time));
        else
            v = this->template ValueAt<Point3>(time);
        for (int c = 0; c < 3; ++c) {
            ChannelKeyInit(*keys[c], time, v[c]);
            SampledKind(*keys[c], Family);
        }
    }
};

template <typename K> float ScalarOf(const K& k, int c)
{
    return orvhost::ValueComponent(k.val, c);
}
template <typename K> void SetScalar(K& k, int c, float v)
{
    orvhost::SetValueComponent(k.val, c, v);
}

template <typename K> void TCBWrite(IKeyControl* keyControl, int index, ZFCurveKey** keys, int count)
{
    K h{};
    h.time = ZTimeToHost(keys[0]->GetTime());
    if constexpr (std::is_same_v<K, orvhost::ITCBScaleKey>) h.val.q = Quat();
    for (int c = 0; c < count; ++c)
        SetScalar(h, c, keys[c]->GetValue());
    if (keys[0]->GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC && keys[0]->GetTangentMode() == KFCURVE_TANGEANT_TCB) {
        h.tens = keys[0]->GetDataFloat(0);
        h.cont = keys[0]->GetDataFloat(1);
        h.bias = keys[0]->GetDataFloat(2);
    }
    keyControl->SetKey(index, &h);
}

// TCB float, Point3 and scale: values as cubic auto keys; TCB parameters written back from a
// TCB-mode key.
template <typename K, typename Base> class TCBValueChannel : public Base
{
public:
    using Base::Base;
    void ReadHostKey(int index, ZFCurveKey**, ZFCurveKey** keys) override
    {
        const K h = this->HostKey(index);
        for (int c = 0; c < this->GetComponentCount(); ++c)
            ChannelKeyInit(*keys[c], HostToZTime(h.time), ScalarOf(h, c));
    }
    void WriteHostKey(int index, ZFCurve**, ZFCurveKey** keys) override
    {
        TCBWrite<K>(this->mKeys, index, keys, this->GetComponentCount());
    }
};

// Linear float, Point3 and scale.
template <typename K, typename Base> class LinearValueChannel : public Base
{
public:
    using Base::Base;
    void ReadHostKey(int index, ZFCurveKey**, ZFCurveKey** keys) override
    {
        const K h = this->HostKey(index);
        for (int c = 0; c < this->GetComponentCount(); ++c) {
            ChannelKeyInit(*keys[c], HostToZTime(h.time), ScalarOf(h, c));
            keys[c]->SetInterpolation(KFCURVE_INTERPOLATION_LINEAR);
        }
    }
    void WriteHostKey(int index, ZFCurve**, ZFCurveKey** keys) override
    {
        K h{};
        h.time = ZTimeToHost(keys[0]->GetTime());
        if constexpr (std::is_same_v<K, orvhost::ILinScaleKey>) h.val.q = Quat();
        for (int c = 0; c < this->GetComponentCount(); ++c)
            SetScalar(h, c, keys[c]->GetValue());
        this->mKeys->SetKey(index, &h);
    }
};

// The twelve channel classes.
class VyxOrvChannelTCBFloat : public TCBValueChannel<orvhost::ITCBFloatKey, FloatChannel<orvhost::ITCBFloatKey, 0>>
{
public:
    using TCBValueChannel::TCBValueChannel;
};
class VyxOrvChannelTCBPoint3 : public TCBValueChannel<orvhost::ITCBPoint3Key, Point3Channel<orvhost::ITCBPoint3Key, 0>>
{
public:
    using TCBValueChannel::TCBValueChannel;
};
class VyxOrvChannelTCBScale : public TCBValueChannel<orvhost::ITCBScaleKey, Point3Channel<orvhost::ITCBScaleKey, 0>>
{
public:
    using TCBValueChannel::TCBValueChannel;
};

class VyxOrvChannelTCBRot : public Point3Channel<orvhost::ITCBRotKey, 0>
{
public:
    using Point3Channel::Point3Channel;
    bool GetKeyVector(int index, float out[3]) override
    {
        const Point3 e = orvhost::QuatToEuler(orvhost::QuatFromAngAxis(HostKey(index).val));
        for (int c = 0; c < 3; ++c)
            out[c] = e[c];
        return true;
    }
    void ReadHostKey(int index, ZFCurveKey**, ZFCurveKey** keys) override
    {
        const orvhost::ITCBRotKey h = HostKey(index);
        const Point3 e = EulerDegrees(orvhost::QuatFromAngAxis(h.val));
        for (int c = 0; c < 3; ++c)
            ChannelKeyInit(*keys[c], HostToZTime(h.time), e[c]);
    }
    void WriteHostKey(int index, ZFCurve**, ZFCurveKey** keys) override
    {
        orvhost::ITCBRotKey h{};
        h.time = ZTimeToHost(keys[0]->GetTime());
        const Quat q = QuatFromDegrees(keys);
        // Each key holds the rotation from the key written before.
        h.val.Set(orvhost::QuatRelative(q, mPrevious));
        mPrevious = q;
        if (keys[0]->GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC &&
            keys[0]->GetTangentMode() == KFCURVE_TANGEANT_TCB) {
            h.tens = keys[0]->GetDataFloat(0);
            h.cont = keys[0]->GetDataFloat(1);
            h.bias = keys[0]->GetDataFloat(2);
        }
        mKeys->SetKey(index, &h);
    }

private:
    Quat mPrevious;
};

class VyxOrvChannelLinearFloat : public LinearValueChannel<orvhost::ILinFloatKey, FloatChannel<orvhost::ILinFloatKey, 2>>
{
public:
    using LinearValueChannel::LinearValueChannel;
};
class VyxOrvChannelLinearPoint3
    : public LinearValueChannel<orvhost::ILinPoint3Key, Point3Channel<orvhost::ILinPoint3Key, 2>>
{
public:
    using LinearValueChannel::LinearValueChannel;
};
class VyxOrvChannelLinearScale
    : public LinearValueChannel<orvhost::ILinScaleKey, Point3Channel<orvhost::ILinScaleKey, 2>>
{
public:
    using LinearValueChannel::LinearValueChannel;
};

// Rotation keys held as quaternions (linear and Bezier): Euler degrees, linear or with break
// tangents of slope 0.
template <typename K, int Family> class QuatChannel : public Point3Channel<K, Family>
{
public:
    using Point3Channel<K, Family>::Point3Channel;
    bool GetKeyVector(int index, float out[3]) override
    {
        const Point3 e = orvhost::QuatToEuler(this->HostKey(index).val);
        for (int c = 0; c < 3; ++c)
            out[c] = e[c];
        return true;
    }
    void ReadHostKey(int index, ZFCurveKey**, ZFCurveKey** keys) override
    {
        const K h = this->HostKey(index);
        const Point3 e = EulerDegrees(h.val);
        for (int c = 0; c < 3; ++c) {
            ChannelKeyInit(*keys[c], HostToZTime(h.time), e[c]);
            SampledKind(*keys[c], Family);
        }
    }
    void WriteHostKey(int index, ZFCurve**, ZFCurveKey** keys) override
    {
        K h{};
        h.time = ZTimeToHost(keys[0]->GetTime());
        h.val = QuatFromDegrees(keys);
        this->mKeys->SetKey(index, &h);
    }
};

class VyxOrvChannelLinearRot : public QuatChannel<orvhost::ILinRotKey, 2>
{
public:
    using QuatChannel::QuatChannel;
};
class VyxOrvChannelBezierQuat : public QuatChannel<orvhost::IBezQuatKey, 1>
{
public:
    using QuatChannel::QuatChannel;
};

// Bezier tangent walk shared by the float, Point3 and scale channels.
template <typename K> bool BezierMismatch(IKeyControl* keyControl, int counts[7])
{
    for (int i = 0; i < 7; ++i)
        counts[i] = 0;
    const int n = keyControl->GetNumKeys();
    for (int i = 0; i + 1 < n; ++i) {
        K a{}, b{};
        keyControl->GetKey(i, &a);
        keyControl->GetKey(i + 1, &b);
        const int out = orvhost::GetOutTanType(a.flags), in = orvhost::GetInTanType(b.flags);
        ++counts[out];
        if ((out == 0 && in != 0) || (out == 1 && in != 1)) return true;
    }
    return false;
}

float* Comp(Point3& p, int c)
{
    return &p.x + c;
}

void SetRightWeighted(ZFCurveKey& k, float weight)
{
    k.SetTangentWeightMode(KFCURVE_WEIGHTED_RIGHT, KFCURVE_WEIGHTED_RIGHT);
    k.SetDataDouble(ZFCurveKey::RightWeight, weight);
}

void SetNextLeftWeighted(ZFCurveKey& k, float weight)
{
    k.SetTangentWeightMode(KFCURVE_WEIGHTED_NEXT_LEFT, KFCURVE_WEIGHTED_NEXT_LEFT);
    k.SetDataDouble(ZFCurveKey::NextLeftWeight, weight);
}

class VyxOrvChannelBezierFloat : public FloatChannel<orvhost::IBezFloatKey, 1>
{
public:
    using FloatChannel::FloatChannel;
    bool HasTangentMismatch(int counts[7]) override { return BezierMismatch<orvhost::IBezFloatKey>(mKeys, counts); }
    void ReadHostKey(int index, ZFCurveKey** previous, ZFCurveKey** keys) override
    {
        const orvhost::IBezFloatKey h = HostKey(index);
        float inLen = std::fabs(h.inLength), outLen = std::fabs(h.outLength);
        if (h.inLength == -1.0f && h.outLength == -1.0f) inLen = outLen = 0.3333f;
        const bool asUser = mSmoothAsUser;
        ZFCurveKey& k = *keys[0];
        ChannelKeyInit(k, HostToZTime(h.time), h.val);
        switch (const int out = orvhost::GetOutTanType(h.flags)) {
        case 0:
            k.mData0 = h.outtan * kChannelTicksPerSecond;
            if (asUser) {
                k.SetTangentMode(KFCURVE_TANGEANT_USER);
                SetRightWeighted(k, outLen);
            }
            break;
        case 1: k.SetInterpolation(KFCURVE_INTERPOLATION_LINEAR); break;
        case 2:
            k.SetInterpolation(KFCURVE_INTERPOLATION_CONSTANT);
            k.SetConstantMode(KFCURVE_CONSTANT_STANDARD);
            break;
        case 5:
        case 6:
            k.SetTangentMode(KFCURVE_TANGEANT_USER);
            k.mData0 = h.outtan * kChannelTicksPerSecond;
            SetRightWeighted(k, outLen);
            break;
        default:
            (void)out;
            k.SetTangentMode(KFCURVE_TANGEANT_USER);
            break;
        }
        if (index == 0 || previous[0]->GetInterpolation() != KFCURVE_INTERPOLATION_CUBIC) return;
        ZFCurveKey& p = *previous[0];
        const int in = orvhost::GetInTanType(h.flags);
        if (in == 0) {
            p.mData1 = h.intan * -kChannelTicksPerSecond;
            if (asUser) SetNextLeftWeighted(p, inLen);
        } else if (in == 5 || in == 6 || std::fabs(outLen - inLen) >= 0.0001f) {
            p.mData1 = h.intan * -kChannelTicksPerSecond;
            SetNextLeftWeighted(p, inLen);
        }
    }
    void WriteHostKey(int index, ZFCurve** curves, ZFCurveKey** keys) override
    {
        orvhost::IBezFloatKey h{};
        h.time = ZTimeToHost(keys[0]->GetTime());
        h.val = keys[0]->GetValue();
        h.inLength = h.outLength = 0.3333f;
        const ZFCurveKey& k = *keys[0];
        const int interpolation = k.GetInterpolation();
        const int mode = k.GetTangentMode();
        auto tcb = [&] {
            h.flags |= 0x10;
            DerivativeTangents(curves[0], k.GetTime(), h.intan, h.outtan);
            h.flags = BothKinds(h.flags, 0x900, 0x1680);
        };
        if (interpolation == KFCURVE_INTERPOLATION_CONSTANT) {
            h.flags = BothKinds(h.flags, 0x1680, 0x900);
        } else if (interpolation == KFCURVE_INTERPOLATION_LINEAR) {
            h.flags = BothKinds(h.flags, 0x1b00, 0x480);
        } else if (interpolation == KFCURVE_INTERPOLATION_CUBIC && mode == KFCURVE_TANGEANT_AUTO) {
            h.flags &= ~0x1f80u;
        } else if (interpolation == KFCURVE_INTERPOLATION_CUBIC && mode == KFCURVE_TANGEANT_TCB) {
            tcb();
        } else if (interpolation == KFCURVE_INTERPOLATION_CUBIC &&
                   (mode == KFCURVE_TANGEANT_USER || mode == KFCURVE_TANGEANT_BREAK)) {
            if (curves[0] && curves[0]->KeyIsLeftWeighted(index)) h.inLength = curves[0]->KeyGetLeftWeight(index);
            if (curves[0] && curves[0]->KeyIsRightWeighted(index)) h.outLength = curves[0]->KeyGetRightWeight(index);
            h.flags &= ~0x1f80u;
            mKeys->SetKey(index, &h);
            tcb();
        }
        mKeys->SetKey(index, &h);
    }
};

// Bezier Point3 and scale keys: three components of one host key.
template <typename K> void BezierVectorWrite(IKeyControl* keyControl, int index, ZFCurve** curves, ZFCurveKey** keys,
                                             Point3& intan, Point3& outtan, Point3& inLen, Point3& outLen, K& h)
{
    h.time = ZTimeToHost(keys[0]->GetTime());
    inLen = outLen = Point3(0.3333f, 0.3333f, 0.3333f);
    bool differ = false;
    for (int c = 1; c < 3; ++c) {
        differ = differ || keys[c]->GetInterpolation() != keys[0]->GetInterpolation();
        differ = differ || (keys[c]->GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC &&
                            keys[c]->GetTangentMode() != keys[0]->GetTangentMode());
    }
    const int64_t flags = differ ? -1 : BezierFlagsOf(*keys[0]);
    if (flags < 0) {
        h.flags = BothKinds(h.flags, 0x900, 0x1680);
        for (int c = 0; c < 3; ++c)
            DerivativeTangents(curves[c], keys[c]->GetTime(), *Comp(intan, c), *Comp(outtan, c));
    } else if (flags == 0x900) {
        h.flags = BothKinds(h.flags, 0x1680, 0x900);
    } else if (flags == 0x480) {
        h.flags = BothKinds(h.flags, 0x1b00, 0x480);
    } else {
        h.flags &= ~0x1f80u;
    }
    keyControl->SetKey(index, &h);
}

// Bezier Point3 reading of one component; scale reads its own way.
void BezierPoint3Read(float in, float out, float inLen, float outLen, uint32_t flags, bool asUser, ZFCurveKey* previous,
                      ZFCurveKey& k, ZTime time, float value)
{
    if (previous && previous->GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC) {
        const int mode = previous->GetTangentMode();
        if (mode == 0) {
            previous->mData1 = in * -kChannelTicksPerSecond;
            if (asUser) SetNextLeftWeighted(*previous, std::fabs(inLen));
        } else if (mode == KFCURVE_TANGEANT_USER || mode == KFCURVE_TANGEANT_BREAK) {
            previous->mData1 = in * -kChannelTicksPerSecond;
        }
    }
    ChannelKeyInit(k, time, value);
    switch (orvhost::GetOutTanType(flags)) {
    case 0:
        k.mData0 = out * kChannelTicksPerSecond;
        if (asUser) {
            k.SetTangentMode(KFCURVE_TANGEANT_USER);
            SetRightWeighted(k, std::fabs(outLen));
        }
        break;
    case 1: k.SetInterpolation(KFCURVE_INTERPOLATION_LINEAR); break;
    case 2:
        k.SetInterpolation(KFCURVE_INTERPOLATION_CONSTANT);
        k.SetConstantMode(KFCURVE_CONSTANT_STANDARD);
        break;
    case 3:
    case 4:
    case 5:
        k.SetTangentMode(-in == out ? KFCURVE_TANGEANT_USER : KFCURVE_TANGEANT_BREAK);
        k.mData0 = out * kChannelTicksPerSecond;
        break;
    default: break;
    }
}

class VyxOrvChannelBezierPoint3 : public Point3Channel<orvhost::IBezPoint3Key, 1>
{
public:
    using Point3Channel::Point3Channel;
    bool HasTangentMismatch(int counts[7]) override { return BezierMismatch<orvhost::IBezPoint3Key>(mKeys, counts); }
    void ReadHostKey(int index, ZFCurveKey** previous, ZFCurveKey** keys) override
    {
        orvhost::IBezPoint3Key h = HostKey(index);
        const bool asUser = mSmoothAsUser;
        for (int c = 0; c < 3; ++c)
            BezierPoint3Read(*Comp(h.intan, c), *Comp(h.outtan, c), *Comp(h.inLength, c), *Comp(h.outLength, c),
                             h.flags, asUser, index > 0 ? previous[c] : nullptr, *keys[c], HostToZTime(h.time),
                             *Comp(h.val, c));
    }
    void WriteHostKey(int index, ZFCurve** curves, ZFCurveKey** keys) override
    {
        orvhost::IBezPoint3Key h{};
        h.val = Point3(keys[0]->GetValue(), keys[1]->GetValue(), keys[2]->GetValue());
        BezierVectorWrite(mKeys, index, curves, keys, h.intan, h.outtan, h.inLength, h.outLength, h);
    }
};

class VyxOrvChannelBezierScale : public Point3Channel<orvhost::IBezScaleKey, 1>
{
public:
    using Point3Channel::Point3Channel;
    bool HasTangentMismatch(int counts[7]) override { return BezierMismatch<orvhost::IBezScaleKey>(mKeys, counts); }
    void ReadHostKey(int index, ZFCurveKey** previous, ZFCurveKey** keys) override
    {
        orvhost::IBezScaleKey h = HostKey(index);
        for (int c = 0; c < 3; ++c) {
            ChannelKeyInit(*keys[c], HostToZTime(h.time), *Comp(h.val.s, c));
            keys[c]->SetTangentMode(KFCURVE_TANGEANT_USER);
            keys[c]->mData0 = *Comp(h.outtan, c) * kChannelTicksPerSecond;
            previous[c]->mData1 = *Comp(h.intan, c) * -kChannelTicksPerSecond;
        }
    }
    void WriteHostKey(int index, ZFCurve** curves, ZFCurveKey** keys) override
    {
        orvhost::IBezScaleKey h{};
        h.val.s = Point3(keys[0]->GetValue(), keys[1]->GetValue(), keys[2]->GetValue());
        h.val.q = Quat();
        BezierVectorWrite(mKeys, index, curves, keys, h.intan, h.outtan, h.inLength, h.outLength, h);
    }
};

// What makes a channel kind take samples instead of its keys.
enum class ChannelSampling
{
    Keys,       // its keys have SDK counterparts
    Always,     // they have none (TCB keys, linear rotation)
    ByTangents, // Bezier keys whose tangent kinds the SDK keys cannot carry
};

struct ChannelKind
{
    uint32_t classA; // the controller class id's first part, the one that names its key records
    orvhost::ValueKind value;
    ChannelSampling sampling;
    std::unique_ptr<VyxOrvChannel> (*make)(AnimControl*, IKeyControl*);
};

template <typename C> std::unique_ptr<VyxOrvChannel> MakeChannel(AnimControl* c, IKeyControl* k)
{
    return std::make_unique<C>(c, k);
}

using orvhost::ValueKind;
constexpr ChannelKind kChannelKinds[] = {
    {0x2001, ValueKind::Float, ChannelSampling::Keys, MakeChannel<VyxOrvChannelLinearFloat>},
    {0x2002, ValueKind::Point3, ChannelSampling::Keys, MakeChannel<VyxOrvChannelLinearPoint3>},
    {0x2003, ValueKind::Rotation, ChannelSampling::Always, MakeChannel<VyxOrvChannelLinearRot>},
    {0x2004, ValueKind::Scale, ChannelSampling::Keys, MakeChannel<VyxOrvChannelLinearScale>},
    {0x2007, ValueKind::Float, ChannelSampling::ByTangents, MakeChannel<VyxOrvChannelBezierFloat>},
    {0x2008, ValueKind::Point3, ChannelSampling::ByTangents, MakeChannel<VyxOrvChannelBezierPoint3>},
    {0x200A, ValueKind::Point3, ChannelSampling::ByTangents, MakeChannel<VyxOrvChannelBezierPoint3>},
    {0x2011, ValueKind::Point3, ChannelSampling::ByTangents, MakeChannel<VyxOrvChannelBezierPoint3>},
    {0x2009, ValueKind::Rotation, ChannelSampling::Keys, MakeChannel<VyxOrvChannelBezierQuat>},
    {0x2010, ValueKind::Scale, ChannelSampling::ByTangents, MakeChannel<VyxOrvChannelBezierScale>},
    {0x442311, ValueKind::Float, ChannelSampling::Always, MakeChannel<VyxOrvChannelTCBFloat>},
    {0x442312, ValueKind::Point3, ChannelSampling::Always, MakeChannel<VyxOrvChannelTCBPoint3>},
    {0x442314, ValueKind::Point3, ChannelSampling::Always, MakeChannel<VyxOrvChannelTCBPoint3>},
    {0x442313, ValueKind::Rotation, ChannelSampling::Always, MakeChannel<VyxOrvChannelTCBRot>},
    {0x442315, ValueKind::Scale, ChannelSampling::Always, MakeChannel<VyxOrvChannelTCBScale>},
};

// A channel of class C on a controller whose values are of the given kind.
template <typename C> std::unique_ptr<VyxOrvChannel> ChannelOfValue(AnimControl* c, ValueKind value)
{
    IKeyControl* k = orvhost::GetKeyControl(c);
    if (!k || c->Kind() != value) return nullptr;
    return std::make_unique<C>(c, k);
}
} // namespace

std::unique_ptr<VyxOrvChannel> CreateBezierFloatChannel(AnimControl* c)
{
    return ChannelOfValue<VyxOrvChannelBezierFloat>(c, ValueKind::Float);
}

std::unique_ptr<VyxOrvChannel> CreateBezierPoint3Channel(AnimControl* c)
{
    return ChannelOfValue<VyxOrvChannelBezierPoint3>(c, ValueKind::Point3);
}

std::unique_ptr<VyxOrvChannel> CreateBezierQuatChannel(AnimControl* c)
{
    return ChannelOfValue<VyxOrvChannelBezierQuat>(c, ValueKind::Rotation);
}

// ------------------------------------------------------------------------------- the transfers
VyxOrvAnimation::VyxOrvAnimation(orvhost::Interface* host, VyxOrvVyxSdkManager* manager, ZVyxWarning* warnings,
                                 const VyxOrvUserParams& params)
    : mHost(host), mManager(manager), mWarnings(warnings), mParams(params)
{
}

std::unique_ptr<VyxOrvChannel> VyxOrvAnimation::CreateChannel(AnimControl* c, bool& mustSample)
{
    IKeyControl* k = orvhost::GetKeyControl(c);
    if (!k) return nullptr;
    const uint32_t classA = c->ClassID().a;
    const auto kind = std::find_if(std::begin(kChannelKinds), std::end(kChannelKinds),
                                   [classA](const ChannelKind& e) { return e.classA == classA; });
    if (kind == std::end(kChannelKinds) || c->Kind() != kind->value) return nullptr;
    std::unique_ptr<VyxOrvChannel> channel = kind->make(c, k);
    bool sample = kind->sampling == ChannelSampling::Always;
    if (kind->sampling == ChannelSampling::ByTangents) {
        int counts[7];
        sample = channel->HasTangentMismatch(counts) || counts[3] > 0 || counts[4] > 0;
    }
    if (sample) mustSample = true;
    return channel;
}

bool VyxOrvAnimation::GetSamplingStep(ZTime start, ZTime stop, ZTime& step)
{
    const double rate = mParams.GetSamplingRate(false);
    bool ok = rate > 0.0 && std::isfinite(rate);
    if (ok) {
        step.SetSeconds(1.0 / rate);
        ok = step.Get() > 0;
    }
    if (ok) {
        // In whole steps, so that the cap is exact at its boundary.
        const int64_t lo = std::min(start.Get(), stop.Get()), hi = std::max(start.Get(), stop.Get());
        const uint64_t span = uint64_t(hi) - uint64_t(lo); // no overflow for any two times
        ok = span / uint64_t(step.Get()) < uint64_t(kMaxSamplesPerRun);
    }
    if (!ok) {
        mSamplingRefused = true;
        if (mWarnings && mCurrentNode && mNotedNode != mCurrentNode) {
            mWarnings->AddObjectDetail(eWarningResampling, mCurrentNode);
            mNotedNode = mCurrentNode;
        }
    }
    return ok;
}

int VyxOrvAnimation::CopyToCurves(ZFCurve** curves, int count, VyxOrvChannel* channel, bool sample)
{
    if (!channel) return 0;
    const int n = channel->GetKeyCount();
    if (n <= 0) return 0;
    ZFCurveKey* prev[3];
    ZFCurveKey* keys[3];
    if (!sample) {
        for (int c = 0; c < count; ++c)
            if (!curves[c]->KeyBulkBegin(n)) {
                for (int d = 0; d <= c; ++d)
                    curves[d]->KeyBulkEnd(curves[d]->KeyGetCount());
                return 0;
            }
        channel->SetSmoothAsUser(mParams.GetBool(kExportSmoothKeyAsUser));
        for (int i = 0; i < n; ++i) {
            for (int c = 0; c < count; ++c) {
                keys[c] = curves[c]->KeyGetPtr(i);
                prev[c] = curves[c]->KeyGetPtr(i > 0 ? i - 1 : i);
            }
            channel->ReadHostKey(i, prev, keys);
        }
        for (int c = 0; c < count; ++c)
            curves[c]->KeyBulkEnd(n);
        return n;
    }
    ZTime step;
    const ZTime last = channel->GetKeyTime(n - 1);
    if (!GetSamplingStep(channel->GetKeyTime(0), last, step)) return 0;
    const ZTime first = (channel->GetKeyTime(0) / step) * step;
    const int64_t samples = int64_t((last.GetSeconds() - first.GetSeconds()) / step.GetSeconds());
    if (samples <= 0) return 0;
    const int room = int(samples + 2);
    for (int c = 0; c < count; ++c)
        if (!curves[c]->KeyBulkBegin(room)) {
            for (int d = 0; d <= c; ++d)
                curves[d]->KeyBulkEnd(curves[d]->KeyGetCount());
            return 0;
        }
    int written = 0;
    for (ZTime t = first; t < last + step && written < room; t += step, ++written) {
        for (int c = 0; c < count; ++c)
            keys[c] = curves[c]->KeyGetPtr(written);
        channel->SampleHostValue(t, keys);
    }
    for (int c = 0; c < count; ++c)
        curves[c]->KeyBulkEnd(written);
    return written;
}

int VyxOrvAnimation::CopyControllerToCurve(ZFCurve* curve, VyxOrvChannel* channel, bool sample)
{
    return curve && channel && channel->GetComponentCount() == 1 ? CopyToCurves(&curve, 1, channel, sample) : 0;
}

int VyxOrvAnimation::CopyControllerToCurves(ZFCurve** curves, VyxOrvChannel* channel, bool sample)
{
    if (!curves || !curves[0] || !curves[1] || !curves[2] || !channel || channel->GetComponentCount() != 3) return 0;
    return CopyToCurves(curves, 3, channel, sample);
}

void VyxOrvAnimation::WriteCurvesToController(ZFCurve** curves, int count, VyxOrvChannel* channel)
{
    if (!channel || channel->GetComponentCount() != count) return;
    const int n = curves[0]->KeyGetCount();
    // Keys are written together only where every curve has a key at each of the first's times.
    for (int c = 1; c < count; ++c) {
        bool shared = curves[c]->KeyGetCount() == n;
        for (int i = 0; shared && i < n; ++i)
            shared = curves[c]->KeyGetTime(i) == curves[0]->KeyGetTime(i);
        if (!shared) {
            ResampleToController(curves, count, channel);
            return;
        }
    }
    channel->SetKeyCount(n);
    ZFCurveKey keys[3];
    ZFCurveKey* pointers[3] = {&keys[0], &keys[1], &keys[2]};
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c < count; ++c)
            keys[c] = curves[c]->KeyGet(i);
        channel->WriteHostKey(i, curves, pointers);
    }
}

void VyxOrvAnimation::CopyCurveToController(ZFCurve* curve, VyxOrvChannel* channel)
{
    if (curve) WriteCurvesToController(&curve, 1, channel);
}

void VyxOrvAnimation::CopyCurvesToController(ZFCurve** curves, VyxOrvChannel* channel)
{
    if (curves && curves[0] && curves[1] && curves[2]) WriteCurvesToController(curves, 3, channel);
}

void VyxOrvAnimation::ResampleToController(ZFCurve** curves, int count, VyxOrvChannel* channel)
{
    if (!channel || channel->GetComponentCount() != count) return;
    bool any = false;
    ZTime first, last;
    for (int c = 0; c < count; ++c) {
        const int n = curves[c]->KeyGetCount();
        if (n == 0) continue;
        const ZTime a = curves[c]->KeyGetTime(0), b = curves[c]->KeyGetTime(n - 1);
        first = any ? std::min(first, a) : a;
        last = any ? std::max(last, b) : b;
        any = true;
    }
    if (!any) return;
    ZTime step;
    if (!GetSamplingStep(first, last, step)) return;
    first = (first / step) * step;
    const int64_t count64 = int64_t((last.GetSeconds() - first.GetSeconds()) / step.GetSeconds() + 1);
    const int n = int(std::clamp<int64_t>(count64, 0, kMaxSamplesPerRun));
    ZFCurveKey keys[3];
    ZFCurveKey* pointers[3] = {&keys[0], &keys[1], &keys[2]};
    int hints[3] = {-1, -1, -1};
    channel->SetKeyCount(n);
    for (int i = 0; i < n; ++i) {
        const ZTime t = first + step * int64_t(i);
        for (int c = 0; c < count; ++c)
            ChannelKeyInit(keys[c], t, float(curves[c]->Evaluate(t, &hints[c])));
        channel->WriteHostKey(i, curves, pointers);
    }
}

void VyxOrvAnimation::ResampleCurveToController(ZFCurve* curve, VyxOrvChannel* channel)
{
    if (curve) ResampleToController(&curve, 1, channel);
}

void VyxOrvAnimation::ResampleCurvesToController(ZFCurve** curves, VyxOrvChannel* channel)
{
    if (curves && curves[0] && curves[1] && curves[2]) ResampleToController(curves, 3, channel);
}

void VyxOrvAnimation::CopyCurveToControllerOrValue(ZFCurve* curve, AnimControl* controller)
{
    if (!curve || !controller) return;
    if (curve->KeyGetCount() > 0) {
        bool sample = false;
        const std::unique_ptr<VyxOrvChannel> channel = CreateChannel(controller, sample);
        if (channel) CopyCurveToController(curve, channel.get());
        return;
    }
    if (controller->Kind() != orvhost::ValueKind::Float) return;
    float v = curve->GetValue();
    controller->SetValue(0, &v, 1, orvhost::CTRL_ABSOLUTE);
}
} // namespace vyxplugins_200602
