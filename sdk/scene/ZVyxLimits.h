#pragma once
// Translation, rotation and scaling limits of a node: the per-channel record, the evaluation
// state that holds the three records with the node's applied pivot data, the views through
// which code reads and writes one channel, the node's set of three views, and the adapter that
// speaks in the terms of the VYX and motion-capture files.
#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeVector.h"
#include "sdk/base/ZHookMemory.h"

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZgeRotationOrder;
using vyxplugins_200602_ZBaselib::ZgeTVector;
using vyxplugins_200602_ZBaselib::ZHookAllocated;

class ZVyxNode;

enum ELimitChannel
{
    eLIMIT_TRANSLATION = 0,
    eLIMIT_ROTATION = 1,
    eLIMIT_SCALING = 2
};

struct ZVyxLimitRecord
{
    enum
    {
        kActive = 0x1,
        kMinX = 0x2,
        kMinY = 0x4,
        kMinZ = 0x8,
        kMaxX = 0x10,
        kMaxY = 0x20,
        kMaxZ = 0x40,
        kBounds = 0x7E
    };

    uint32_t mFlags = 0;
    ZgeTVector mMinimum{0.0, 0.0, 0.0, 1.0};
    ZgeTVector mMaximum{0.0, 0.0, 0.0, 1.0};

    void SetFlag(uint32_t bit, bool on) { mFlags = on ? (mFlags | bit) : (mFlags & ~bit); }
    bool GetFlag(uint32_t bit) const { return (mFlags & bit) != 0; }
    void SetActive(bool on) { SetFlag(kActive, on); }
    void SetMinimumX(bool on) { SetFlag(kMinX, on); }
    void SetMinimumY(bool on) { SetFlag(kMinY, on); }
    void SetMinimumZ(bool on) { SetFlag(kMinZ, on); }
    void SetMaximumX(bool on) { SetFlag(kMaxX, on); }
    void SetMaximumY(bool on) { SetFlag(kMaxY, on); }
    void SetMaximumZ(bool on) { SetFlag(kMaxZ, on); }
    void SetMinimum(const ZgeTVector& v);
    void SetMaximum(const ZgeTVector& v);
    ZgeTVector GetMinimum() const { return ZgeTVector(mMinimum[0], mMinimum[1], mMinimum[2], 0.0); }
    ZgeTVector GetMaximum() const { return ZgeTVector(mMaximum[0], mMaximum[1], mMaximum[2], 0.0); }
    // Clamps x, y, z of in into out by the bounds in force; the active bit is not consulted.
    void Apply(const ZgeTVector& in, ZgeTVector& out) const;
    ZVyxLimitRecord& operator=(const ZVyxLimitRecord& other);
};

// What a node evaluates with: the applied pivot set's offsets, pivots and rotations, the inherit
// type, and the three limit records.
struct ZVyxEvaluationState : public ZHookAllocated
{
    enum
    {
        kRotationOffset = 0x1,
        kRotationPivot = 0x2,
        kScalingOffset = 0x4,
        kScalingPivot = 0x8
    };
    enum
    {
        kPreRotation = 0x1,
        kPostRotation = 0x2
    };

    ZVyxEvaluationState();

    ZgeTVector mRotationOffset{0.0, 0.0, 0.0, 1.0};
    ZgeTVector mRotationPivot{0.0, 0.0, 0.0, 1.0};
    ZgeTVector mScalingOffset{0.0, 0.0, 0.0, 1.0};
    ZgeTVector mScalingPivot{0.0, 0.0, 0.0, 1.0};
    uint8_t mPivotFlags = 0;
    int mInheritType = 0;
    bool mLimitSpace = false;
    uint8_t mRotationFlags = 0;
    double mPre[16];
    double mPost[16];
    ZgeRotationOrder mOrder;
    ZVyxLimitRecord mLimits[3];
};

class ZVyxLimits : public ZHookAllocated
{
public:
    // With a state: a view on it; with null: a fresh state of its own.
    explicit ZVyxLimits(ZVyxEvaluationState* state = nullptr);
    virtual ~ZVyxLimits();
    ZVyxLimits(const ZVyxLimits&) = delete;
    // Copies the other's whole evaluation state into this one's.
    ZVyxLimits& operator=(const ZVyxLimits& other);

    void SetChannel(ELimitChannel channel) { mChannel = channel; }
    ELimitChannel GetChannel() const { return mChannel; }

    void SetLimitMinimumActive(bool x, bool y, bool z);
    void GetLimitMinimumActive(bool& x, bool& y, bool& z) const;
    void SetLimitMaximumActive(bool x, bool y, bool z);
    void GetLimitMaximumActive(bool& x, bool& y, bool& z) const;
    bool IsAnyLimitActive() const;
    void SetLimitMinimum(const ZgeTVector& v);
    ZgeTVector GetLimitMinimum() const;
    void SetLimitMaximum(const ZgeTVector& v);
    ZgeTVector GetLimitMaximum() const;

    // The channel's record; null on a channel other than 0, 1 or 2.
    ZVyxLimitRecord* GetRecord() const;

private:
    bool mOwnsState;
    ZVyxEvaluationState* mState;
    // A standalone object (a character link's) starts on rotation.
    ELimitChannel mChannel = eLIMIT_ROTATION;
};

class ZVyxNodeLimitSet : public ZHookAllocated
{
public:
    explicit ZVyxNodeLimitSet(ZVyxNode* node);
    // The views on a given state (the node's, while the node is being built).
    ZVyxNodeLimitSet(ZVyxNode* node, ZVyxEvaluationState* state);
    ZVyxNode* GetNode() const { return mNode; }
    void SetTranslationActive(bool on);
    bool GetTranslationActive() const;
    void SetRotationActive(bool on);
    bool GetRotationActive() const;
    void SetScalingActive(bool on);
    bool GetScalingActive() const;

    ZVyxLimits mTranslationLimits;
    ZVyxLimits mRotationLimits;
    ZVyxLimits mScalingLimits;

private:
    ZVyxNode* mNode;
};

class ZVyxLimitsAccessor
{
public:
    explicit ZVyxLimitsAccessor(ZVyxNodeLimitSet* limits) : mLimits(limits) {}

    void SetAuto(ELimitChannel channel, bool isAuto);
    bool GetAuto(ELimitChannel channel) const;
    void SetEnable(ELimitChannel channel, bool enable);
    bool GetEnable(ELimitChannel channel) const;
    void SetDefault(ELimitChannel channel, const ZgeTVector& value);
    ZgeTVector GetDefault(ELimitChannel channel) const;
    void SetMinimum(ELimitChannel channel, const ZgeTVector& value);
    ZgeTVector GetMinimum(ELimitChannel channel) const;
    void SetMaximum(ELimitChannel channel, const ZgeTVector& value);
    ZgeTVector GetMaximum(ELimitChannel channel) const;
    void SetRotationType(int type);
    int GetRotationType() const;
    void SetRotationClampType(int) {}
    int GetRotationClampType() const;
    void SetRotationAxis(const ZgeTVector& axis);
    ZgeTVector GetRotationAxis() const;
    void SetAxisLength(double length) { mAxisLength = length; }
    double GetAxisLength() const { return mAxisLength; }

    void ComputeAutoLimits(ZVyxNode* node);
    ZgeTVector FindAxisTarget(ZVyxNode* node);
    ZgeTVector FarthestControlPoint(ZVyxNode* node);

private:
    ZVyxLimits* View(ELimitChannel channel) const;

    ZVyxNodeLimitSet* mLimits;
    double mAxisLength = 1.0;
};
} // namespace vyxplugins_200602
