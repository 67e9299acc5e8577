#pragma once
// Curve filters: objects that rewrite the keys of function curves inside a time span, for one
// curve, an array of curves or a channel tree. Each filter reports through its own status
// object and message table. This header holds the base and the constant-key reducer.
#include "sdk/base/ZErrorStatus.h"
#include "sdk/base/ZTime.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/object/ZObject.h"

#include <cstdint>

namespace vyxplugins_200602_ZFCurve
{
using vyxplugins_200602_ZBaselib::ZClassInfo;
using vyxplugins_200602_ZBaselib::ZErrorStatus;
using vyxplugins_200602_ZBaselib::ZObject;

class ZFCurveFilter : public ZObject
{
public:
    ZFCurveFilter(const char* name, const char* const* messages, int count);
    ~ZFCurveFilter() override;
    ZFCurveFilter(const ZFCurveFilter&) = delete;
    ZFCurveFilter& operator=(const ZFCurveFilter&) = delete;

    VYX_DECLARE_CLASS_IDENTITY()
    // Deletes only heap-owned filters; filters usually live on the stack.
    void Destroy() override;

    virtual bool NeedApply(ZFCurve& curve);
    virtual bool NeedApply(ZFCurve** curves, int count);
    virtual bool NeedApply(ZFCurveNode& node, bool recursive);
    virtual bool Apply(ZFCurve& curve) = 0;
    virtual bool Apply(ZFCurve** curves, int count) = 0;
    virtual bool Apply(ZFCurveNode& node, bool recursive) = 0;
    virtual void Reset();
    virtual void NotifyInterval(int64_t firstKey, int64_t lastKey);

    // The display name (a static text) stands for the object's name.
    const char* GetName() const override { return mName; }
    const ZTime& GetStartTime() const { return mStart; }
    void SetStartTime(const ZTime& time) { mStart = time; }
    const ZTime& GetStopTime() const { return mStop; }
    void SetStopTime(const ZTime& time) { mStop = time; }
    ZErrorStatus& GetStatus() { return mStatus; }
    int GetLastErrorCode() const { return mStatus.GetErrorCode(); }
    const char* GetLastErrorText() const { return mStatus.GetErrorText(); }

    // First and last key index of the filter's span on a curve; -1 without keys.
    int GetStartKeyIndex(ZFCurve& curve) const;
    int GetStopKeyIndex(ZFCurve& curve) const;

protected:
    void SetUnboundedSpan();
    // The loops subclasses call from their array and node forms.
    bool ApplyCurveArrayLoop(ZFCurve** curves, int count);
    bool ApplyNodeLoop(ZFCurveNode& node, bool recursive);

    const char* mName;
    ZTime mStart;
    ZTime mStop;
    ZErrorStatus mStatus;
};

class ZFCurveFilterConstantKeyReducer : public ZFCurveFilter
{
public:
    ZFCurveFilterConstantKeyReducer();
    ~ZFCurveFilterConstantKeyReducer() override;

    VYX_DECLARE_CLASS_IDENTITY()

    bool Apply(ZFCurve& curve) override;
    bool Apply(ZFCurve** curves, int count) override;
    bool Apply(ZFCurveNode& node, bool recursive) override;
    void Reset() override;

    double GetTolerance() const { return mTolerance; }
    void SetTolerance(double value) { mTolerance = value; }
    double GetKeyValuePrecision() const { return mKeyValuePrecision; }
    void SetKeyValuePrecision(double value) { mKeyValuePrecision = value; }
    double GetTranslationPrecision() const { return mTranslationPrecision; }
    void SetTranslationPrecision(double value) { mTranslationPrecision = value; }
    double GetRotationPrecision() const { return mRotationPrecision; }
    void SetRotationPrecision(double value) { mRotationPrecision = value; }
    double GetScalingPrecision() const { return mScalingPrecision; }
    void SetScalingPrecision(double value) { mScalingPrecision = value; }
    double GetDefaultPrecision() const { return mDefaultPrecision; }
    void SetDefaultPrecision(double value) { mDefaultPrecision = value; }
    bool GetKeepFirstAndLastKeys() const { return mKeepFirstAndLastKeys; }
    void SetKeepFirstAndLastKeys(bool on) { mKeepFirstAndLastKeys = on; }
    bool GetKeepOneKey() const { return mKeepOneKey; }
    void SetKeepOneKey(bool on) { mKeepOneKey = on; }
    // With keep-shape a key of a flat stretch goes only when the curve without it still passes
    // within the key-value precision of its value at its time and of every key removed before
    // it, so that the reduction never moves the curve by more than the precision. Off by default.
    bool GetKeepShape() const { return mKeepShape; }
    void SetKeepShape(bool on) { mKeepShape = on; }

private:
    bool ApplyKeepingShape(ZFCurve& curve, int first, int last, int lower, int ref);

    double mTolerance;
    double mKeyValuePrecision;
    double mTranslationPrecision;
    double mRotationPrecision;
    double mScalingPrecision;
    double mDefaultPrecision;
    bool mKeepFirstAndLastKeys;
    bool mKeepOneKey;
    bool mKeepShape = false;
};

} // namespace vyxplugins_200602_ZFCurve
