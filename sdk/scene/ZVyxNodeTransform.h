#pragma once
// The transform data of a node: its two pivot sets, the evaluation state that mirrors the
// applied set, the per-take caches of local and global values, and the two transform snapshots.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/base/ZgeVector.h"
#include "sdk/base/ZTime.h"
#include "sdk/fcurve/ZFCurveBakeLookAt.h"
#include "sdk/scene/ZVyxLimits.h"

#include <atomic>
#include <cstdint>

namespace vyxplugins_200602_ZFCurve
{
class ZFCurveNode;
}

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZgeAffineMatrix;
using vyxplugins_200602_ZBaselib::ZTime;

enum ERotationOrder
{
    eEULER_XYZ = 0,
    eEULER_XZY = 1,
    eEULER_YZX = 2,
    eEULER_YXZ = 3,
    eEULER_ZXY = 4,
    eEULER_ZYX = 5,
    eSPHERIC_XYZ = 6
};

enum ETransformInheritType
{
    eINHERIT_RrSs = 0,
    eINHERIT_RSrs = 1,
    eINHERIT_Rrs = 2
};

struct ZVyxPivotSet
{
    ZgeTVector mRotationOffset{0.0, 0.0, 0.0, 1.0};
    ZgeTVector mRotationPivot{0.0, 0.0, 0.0, 1.0};
    ZgeTVector mRotationPivotUpdateOffset{0.0, 0.0, 0.0, 1.0};
    ZgeTVector mPreRotation{0.0, 0.0, 0.0, 1.0};
    ZgeTVector mPostRotation{0.0, 0.0, 0.0, 1.0};
    ZgeTVector mScalingOffset{0.0, 0.0, 0.0, 1.0};
    ZgeTVector mScalingPivot{0.0, 0.0, 0.0, 1.0};
    ZgeTVector mScalingPivotUpdateOffset{0.0, 0.0, 0.0, 1.0};
    ZgeTVector mGeometricTranslation{0.0, 0.0, 0.0, 1.0};
    ZgeTVector mGeometricRotation{0.0, 0.0, 0.0, 1.0};
    ZgeTVector mGeometricScaling{1.0, 1.0, 1.0, 1.0};
    int mRotationOrder = eEULER_XYZ;
    bool mLimitSpace = false;
    bool mQuaternion = false;
    // 0 enabled, 1 disabled.
    int mPivotState = 1;
};

// A global result: translation, rotation and scaling parts and the composed matrix.
struct ZVyxGlobalTransform
{
    bool mValid = false;
    ZTime mTime;
    int mPivotSet = 0;
    ZgeTVector mT;
    double mR[16];
    double mS[16];
    ZgeAffineMatrix mMatrix;

    // The result for the pivot set at the time (at any time with anyTime, as for the default
    // take): the pivot set is part of the key, a set-1 query must not answer the set-0 matrix.
    bool Holds(ZTime time, int pivotSet, bool anyTime) const
    {
        return mValid && mPivotSet == pivotSet && (anyTime || mTime == time);
    }
};

// One channel's values at one time: the curves' values, and the values within the limits
// (worked out from those when first asked for, so that either form costs one evaluation of the
// curves).
struct ZVyxLocalCacheEntry
{
    bool mValid = false;
    bool mLimitedValid = false;
    ZTime mTime;
    ZgeTVector mValue;
    ZgeTVector mLimited;
    int mHints[4] = {0, 0, 0, 0};
};

// Where the current take's "T", "R" and "S" channels were found, and for a channel in the shape
// the node builds its curves. Kept while the take's tree is the same and the curve nodes'
// structure stamp has not moved since (nothing kept is dereferenced before that check); a
// channel found only by a search of the whole tree, or through nodes of a derived class, is
// looked up again at each use.
struct ZVyxChannelCache
{
    vyxplugins_200602_ZFCurve::ZFCurveNode* mRoot = nullptr;
    // The stamp the channels were found at; 0 (never current): nothing kept.
    uint64_t mStamp = 0;
    // The take stamp at which mRoot was seen to be the current take's tree (0: not seen).
    uint64_t mTakeStamp = 0;
    bool mKept[3] = {false, false, false};
    vyxplugins_200602_ZFCurve::ZFCurveNode* mChannels[3] = {nullptr, nullptr, nullptr};
    // The number of curves of a channel of the direct shape, else -1; its curves.
    int mDirectCounts[3] = {-1, -1, -1};
    vyxplugins_200602_ZFCurve::ZFCurve* mDirectCurves[3][3] = {};
    // All three channels kept, each of the direct shape with three curves.
    bool mNineCurves = false;
    // The first of the nine kept a segment for the fast path when last evaluated: a guess at
    // what the next evaluation reads, for prefetching only.
    bool mKeptSegments = false;
};

struct ZVyxTransformSnapshot
{
    int mStamp = -1;
    ZgeAffineMatrix mMatrix;
    ZgeTVector mT;
    double mR[16];
    double mS[16];
};

// The local and global snapshots of a node, made when first used: most nodes never take one.
struct ZVyxTransformSnapshots : public ZHookAllocated
{
    ZVyxTransformSnapshot mLocal;
    ZVyxTransformSnapshot mGlobal;
};

// Limits a node took from its properties before anything made its transform: the transform
// takes them when made, as it would have then (most nodes of a read file are never evaluated).
struct ZVyxPendingLimits : public ZHookAllocated
{
    ZVyxLimitRecord mRecords[3];
};

class ZVyxNode;

// Serves the look-at baking of the curve library with the node's transforms and curves.
class ZVyxNodeLookAtAdapter : public vyxplugins_200602_ZFCurve::ZFCurveBakeLookAtNode
{
public:
    explicit ZVyxNodeLookAtAdapter(ZVyxNode* node) : mNode(node) {}
    ZFCurveBakeLookAtNode* GetLookAtNode() override;
    ZFCurveBakeLookAtNode* GetUpVectorNode() override;
    ZFCurveBakeLookAtNode* GetParent() override;
    const ZgeAffineMatrix& GetGlobalFromCurrentTake(ZTime time, int pivotSet) override;
    ZgeTVector EvaluateLocalTranslation(ZTime time) override;
    ZgeTVector EvaluateLocalRotation(ZTime time) override;
    ZgeTVector EvaluateLocalScaling(ZTime time) override;
    bool GetAnimationInterval(ZTime& start, ZTime& stop) override;
    vyxplugins_200602_ZFCurve::ZFCurve* GetLclRotationX() override;
    vyxplugins_200602_ZFCurve::ZFCurve* GetLclRotationY() override;
    vyxplugins_200602_ZFCurve::ZFCurve* GetLclRotationZ() override;
    vyxplugins_200602_ZFCurve::ZFCurve* GetRoll() override;

private:
    ZVyxNode* mNode;
};

struct ZVyxNodeTransform : public ZHookAllocated
{
    explicit ZVyxNodeTransform(ZVyxNode* node) : mLimitSet(node, &mState), mLookAt(node), mNode(node) {}
    // A node going takes its transform with it: no ancestor list kept anywhere may still hold it,
    // however its connections were undone.
    ~ZVyxNodeTransform()
    {
        ParentsChanged();
        delete mSnapshots;
    }
    ZVyxNodeTransform(const ZVyxNodeTransform&) = delete;
    ZVyxNodeTransform& operator=(const ZVyxNodeTransform&) = delete;
    void ClearCaches();
    // Values within the limits are worked out again from the cached curve values.
    void ClearLimitedValues();
    // Moves whenever any node may have got another parent (see ZVyxNode::ForgetParent): while it
    // holds, the ancestors a node found are still its ancestors.
    static uint64_t GetParentStamp() { return sParentStamp.load(std::memory_order_relaxed); }
    static void ParentsChanged() { sParentStamp.fetch_add(1, std::memory_order_relaxed); }

    ZVyxPivotSet mPivotSets[2];
    ZVyxEvaluationState mState;
    ZVyxNodeLimitSet mLimitSet;
    // Current take: T, R, S at a time, and the global result.
    ZVyxLocalCacheEntry mCurrent[3];
    ZVyxGlobalTransform mCurrentGlobal;
    ZVyxChannelCache mChannels;
    // Curves evaluated for T, R and S, for callers that check the caches (beside the channels,
    // which every evaluation reads).
    int64_t mCurveEvaluations = 0;
    // Default take: T, R, S (as the current take's entries, the time unused), and the global result.
    ZVyxLocalCacheEntry mDefault[3];
    ZVyxGlobalTransform mDefaultGlobal;
    ZVyxTransformSnapshot& LocalSnapshot() { return Snapshots().mLocal; }
    ZVyxTransformSnapshot& GlobalSnapshot() { return Snapshots().mGlobal; }
    // Both back to not taken (a stamp of -1); none made for that.
    void ForgetSnapshots()
    {
        if (mSnapshots) mSnapshots->mLocal.mStamp = mSnapshots->mGlobal.mStamp = -1;
    }
    ZVyxTransformSnapshots& Snapshots();
    ZVyxTransformSnapshots* mSnapshots = nullptr;
    ZVyxNodeLookAtAdapter mLookAt;
    ZVyxNode* mNode;
    // The chain of a global evaluation that starts at this node: this node's transform, then its
    // parent's and so on up to the first one found evaluated (or the root), as found at the
    // parent stamp mChainStamp (0: to be found again). Kept so that the next evaluation reads
    // the ancestors from this list instead of going from node to node.
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<ZVyxNodeTransform*> mChain{64};
    uint64_t mChainStamp = 0;

private:
    // Starts at 1, so 0 is never current.
    static inline std::atomic<uint64_t> sParentStamp{1};
};
} // namespace vyxplugins_200602
