#pragma once
// Channel trees: a named node that may own one function curve and holds ordered child
// channels, with animation layers (a chain of parallel trees combined by a layer type), time
// warps, layered evaluation with a one-entry cache, pending values, rotation interpolation,
// layer merging and storage in VYX files.
//
// Channel value arrays: every operation that reads or writes a tree's values as one array
// takes the node's own curve first, then each child's values in child order, depth first.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/base/ZString.h"
#include "sdk/base/ZTime.h"
#include "sdk/fcurve/ZFCurve.h"

#include <atomic>
#include <cstdint>

namespace vyxplugins_200602_ZBaselib
{
class ZDataType;
class ZProperty;
class ZSortedKeyValueSet;
} // namespace vyxplugins_200602_ZBaselib

namespace vyxplugins_200602
{
class ZVyx;
}

namespace vyxplugins_200602_ZFCurve
{
using vyxplugins_200602_ZBaselib::ZDataType;
using vyxplugins_200602_ZBaselib::ZProperty;
using vyxplugins_200602_ZBaselib::ZString;
using vyxplugins_200602_ZBaselib::ZTime;

class ZFCurveNode;
struct ZFCurveNodeCallbackRecord;

// Node flags.
enum : int
{
    KFCURVENODE_FLAG_01 = 0x01,
    KFCURVENODE_MARKED = 0x02,
    KFCURVENODE_CHILDREN_NOT_OWNED = 0x08,
    KFCURVENODE_FLAG_10 = 0x10,
    KFCURVENODE_FLAG_20 = 0x20,
    KFCURVENODE_MULTI_LAYER = 0x40,
    KFCURVENODE_CACHE_IGNORES_TIME = 0x80,
    KFCURVENODE_DEFAULT_FLAGS = KFCURVENODE_FLAG_20 | KFCURVENODE_MULTI_LAYER,
};

// Change bits passed to node callbacks.
enum : int
{
    KFCURVENODE_CHANGE_MARKED = 1,
    KFCURVENODE_CHANGE_DESTROY = 2,
    KFCURVENODE_CHANGE_FCURVE = 4,
    KFCURVENODE_CHANGE_TIMEWARP = 8,
    KFCURVENODE_CHANGE_LAYERS = 16,
};

// Layer types: how the members of a layer chain compose.
enum : int
{
    KFCL_NOLAYER = 0,
    KFCL_ADD = 1,
    KFCL_EULER_XYZ = 2,
    KFCL_MULT = 3,
    KFCL_QUAT = 4,
};

// Flags of MergeLayers.
enum : int
{
    KFCURVENODE_MERGE_REMOVE_LAYERS = 2,
    KFCURVENODE_MERGE_NEUTRALISE_LAYERS = 4,
    KFCURVENODE_MERGE_INTO_TARGET_SPAN = 8,
    KFCURVENODE_MERGE_REPLACE_TARGET = 16,
};

// The cache and pending states.
enum : int
{
    KFCURVENODE_PENDING_NONE = 1,
    KFCURVENODE_PENDING_WAITING = 2,
    KFCURVENODE_PENDING_APPLIED = 3,
    KFCURVENODE_CACHE_EMPTY = 1,
    KFCURVENODE_CACHE_VALID = 2,
};

// Rotation-order index of the spherical convention.
constexpr int KFCURVENODE_SPHERIC_ORDER = vyxplugins_200602_ZBaselib::kZgeSphericOrderIndex;

// The deepest nesting of channel blocks a reader accepts.
constexpr int KFCURVENODE_MAX_READ_DEPTH = 200;

using ZFCurveNodeCallback = void (*)(ZFCurveNode* node, ZFCurveNodeCallbackRecord* record, void* userData);

// Saved cache state of a node, its children (up to 4) and its next layers.
struct ZFCurveNodeCacheRecord : public vyxplugins_200602_ZBaselib::ZHookAllocated
{
    ZFCurveNodeCacheRecord() = default;
    ~ZFCurveNodeCacheRecord();
    ZFCurveNodeCacheRecord(const ZFCurveNodeCacheRecord&) = delete;
    ZFCurveNodeCacheRecord& operator=(const ZFCurveNodeCacheRecord&) = delete;
    void Clear();

    int mPendingState = 1;
    int mCacheState = 1;
    double mCachedValues[4] = {0, 0, 0, 0};
    ZTime mCachedTime = ZTime(KTIME_INFINITE);
    bool mHasCurve = false;
    float mCurveCacheValue = 0.0f;
    ZTime mCurveCacheTime = ZTime(KTIME_INFINITE);
    float mDefaultValue = 0.0f;
    ZFCurveNodeCacheRecord* mChildren[4] = {nullptr, nullptr, nullptr, nullptr};
    ZFCurveNodeCacheRecord* mNext = nullptr;
    int mLayerId = 0;
};

struct ZFCurveNodeCallbackRecord : public vyxplugins_200602_ZBaselib::ZHookAllocated
{
    int mChangeBits = 0;
    int mEventCount = 0;
    int mReserved = 0;
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<ZFCurveNodeCallback> mCallbacks;
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<void*> mUserData;
    bool mEnabled = true;
};

// Options of the optional merge passes (no caller of this system passes any).
struct ZFCurveNodeRefineOptions
{
    bool mEnabled = false;
    bool mFitTangents = true;
    double mTangentFitTolerance = 1.0;
    ZTime mTangentFitStep = ZTime(ZTime::kTicksPerSecond / 120);
    bool mRefineSegments = true;
    double mRefineTolerance = 0.25;
    bool mRefineAllChannels = true;
    int mSubdivisions = 2;
    bool mUnused = true;
    bool mUseSampledCurves = false;
};

struct ZFCurveNodeMergeSettings
{
    ZTime mStart = ZTime(KTIME_MINUS_INFINITE);
    ZTime mStop = ZTime(KTIME_INFINITE);
    ZTime mPeriod = ZTime(1539538600);
    ZFCurveNodeRefineOptions mOptions;
};

class ZFCurveNode : public vyxplugins_200602_ZBaselib::ZHookAllocated
{
public:
    // ---- construction ----
    ZFCurveNode(const char* name, const char* userName, ZDataType* dataType, int layerType = KFCL_NOLAYER,
                int layerId = 0);
    // Shares the source's names; copies neither children nor curve.
    ZFCurveNode(const ZFCurveNode& source);
    ZFCurveNode& operator=(const ZFCurveNode&) = delete;
    virtual ~ZFCurveNode();

    // Null when memory runs out. The user name is the name, except for time warps.
    static ZFCurveNode* Create(const char* name, ZDataType* dataType, int layerType = KFCL_NOLAYER,
                               int layerId = 0);
    static ZFCurveNode* Create(const char* name, const char* dataTypeName, int layerType = KFCL_NOLAYER,
                               int layerId = 0);
    static ZFCurveNode* Create(const ZFCurveNode& source);
    // In the block when it has room, else alone.
    static ZFCurveNode* Create(ZFCurveBlock* block, const char* name, ZDataType* dataType,
                               int layerType = KFCL_NOLAYER);
    // Made alone or in a block of a channel tree: deletion frees either.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* object) noexcept;
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}
    // A node shaped for a data type: the layer type by the type, one child per component.
    static ZFCurveNode* CreateForDataType(ZDataType* dataType, const char* name);

    // ---- children (virtual, in this order) ----
    virtual void Clear();
    virtual int Add(ZFCurveNode* node);
    virtual void Remove(int index);
    virtual void Delete(int index);
    virtual int GetCount() const;
    virtual ZFCurveNode* Get(int index) const;
    virtual bool IsChild(const ZFCurveNode* node, bool recursive = false) const;
    virtual ZFCurveNode* FindByDataType(const ZDataType* dataType) const;
    virtual int GetIndex(const ZFCurveNode* node) const;
    virtual int FindIndex(const char* name) const;
    virtual void SetParent(ZFCurveNode* parent);
    virtual ZFCurveNode* GetParent() const;
    virtual int AddSorted(ZFCurveNode* node);

    // ---- names and navigation ----
    // The linked property's name when one is linked, else the node's name.
    const char* GetName() const
    {
        if (!mNameBlock) return "";
        return mNameBlock->mProperty ? GetLinkedName() : mNameBlock->Name();
    }
    const char* GetUserName() const;
    void SetUserName(const char* userName);
    ZDataType* GetDataType() const;
    const char* GetDataTypeName() const;
    ZProperty* GetLinkedProperty() const;
    void SetLinkedProperty(ZProperty* property);
    // How a linked property's name is read: the property's own name unless another function is
    // installed; null puts the property's own name back.
    using PropertyNameFunction = const char* (*)(const ZProperty* property);
    static void SetPropertyNameFunction(PropertyNameFunction function);

    ZFCurveNode* FindByPath(const char* path) const;
    ZFCurveNode* FindByDataTypeRecursive(const ZDataType* dataType) const;
    ZFCurveNode* FindOrCreate(const char* name, bool withCurve = false);
    // FindOrCreate's new child, for a caller that knows none of that name is there.
    ZFCurveNode* AddNew(const char* name, bool withCurve = false);
    bool GetTRSCurves(ZFCurve** t, ZFCurve** r, ZFCurve** s) const;
    void RemoveChild(ZFCurveNode* node);

    // ---- curves ----
    ZFCurve* GetFCurve() const { return mFCurve; }
    ZFCurve* SetFCurve(ZFCurve* curve, bool destroyOld = false);
    void ReplaceFCurve(ZFCurve* curve);
    void CreateMissingCurves();
    bool HasAllLeafCurves() const;
    ZFCurveNode* Clone(bool asCopy, bool withKeys, bool withEmptyCurves, int layerId = -1) const;
    ZFCurveNode* Clone() const { return Clone(false, true, false, -1); }

    // ---- values over the tree ----
    double* GetDefaultValues(double* values) const;
    const double* SetDefaultValues(const double* values);
    double* EvaluateChannels(double* values, ZTime time, int* hints = nullptr) const;
    const double* AddKeyToChannels(ZTime time, const double* values);
    int KeyGetCount(bool withLayers = false) const;
    int ChildKeyCountWithLayers(int index) const;
    void GetKeyStatistics(int& curveCount, int& keyTotal, int& minimumKeys, int& maximumKeys) const;
    int GetChangeCount() const;
    int GetChangeCountWithLayers() const;
    bool GetFirstKey(ZFCurveKey*& key, const char* channelMask = nullptr, bool withLayers = false) const;
    bool GetLastKey(ZFCurveKey*& key, const char* channelMask = nullptr, bool withLayers = false) const;
    ZTime GetFirstKeyTime(const char* channelMask = nullptr, bool withLayers = false) const;
    ZTime GetLastKeyTime(const char* channelMask = nullptr, bool withLayers = false) const;
    void SetColor(const float* rgb);
    const float* GetColor() const;
    void RemoveKeysInRange(ZTime start, ZTime stop);
    bool HasUniformSplineCurve(ZTime longestPeriod) const;
    // Curves of the tree (not of other layers) in channel order.
    int GetCurves(vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<ZFCurve*>& curves) const;
    // Number of values the tree's curves hold.
    int GetChannelCount() const;
    // Number of values Evaluate writes for this node (a quaternion node gives three angles).
    int GetEvaluatedValueCount() const { return OutputCount(); }

    // ---- flags and links ----
    int GetFlags() const { return mFlags; }
    bool GetFlag01() const { return (mFlags & KFCURVENODE_FLAG_01) != 0; }
    void SetFlag01(bool on) { SetFlagBit(KFCURVENODE_FLAG_01, on); }
    bool IsMarked() const { return (mFlags & KFCURVENODE_MARKED) != 0; }
    bool AreChildrenNotOwned() const { return (mFlags & KFCURVENODE_CHILDREN_NOT_OWNED) != 0; }
    void SetChildrenNotOwned(bool on) { SetFlagBit(KFCURVENODE_CHILDREN_NOT_OWNED, on); }
    bool GetFlag10() const { return (mFlags & KFCURVENODE_FLAG_10) != 0; }
    void SetFlag10(bool on) { SetFlagBit(KFCURVENODE_FLAG_10, on); }
    bool GetFlag20() const { return (mFlags & KFCURVENODE_FLAG_20) != 0; }
    void SetFlag20(bool on) { SetFlagBit(KFCURVENODE_FLAG_20, on); }
    bool IsMultiLayer() const { return (mFlags & KFCURVENODE_MULTI_LAYER) != 0; }
    void SetMultiLayer(bool on);
    bool GetCacheIgnoresTime() const { return (mFlags & KFCURVENODE_CACHE_IGNORES_TIME) != 0; }
    void SetCacheIgnoresTime(bool on) { SetFlagBit(KFCURVENODE_CACHE_IGNORES_TIME, on); }
    void SetMarked(bool marked, bool withChildren = false, bool withLayers = false, int childIndex = -1);
    bool IsMarkedWithCurve() const { return IsMarked() && mFCurve != nullptr; }

    bool GetQuaternionInterpolation() const { return mQuaternionInterpolation; }
    void SetQuaternionInterpolation(bool on);
    int GetRotationOrder() const { return mRotationOrder; }
    void SetRotationOrder(int order);
    void SetReferenceNode(ZFCurveNode* node, bool recursive = false);
    ZFCurveNode* GetReferenceNode() const { return mLinks ? mLinks->mReferenceNode : nullptr; }
    ZFCurveNode* GetFinalReference() const;
    void LinkToSource(ZFCurveNode* source);
    void LockEvaluation();
    void UnlockEvaluation();
    bool IsEvaluationLocked() const { return mEvaluationLock != 0; }
    ZFCurveNode* GetSourceNode() const { return mLinks ? mLinks->mSourceNode : nullptr; }
    int GetChangeCounter() const { return mChangeCounter; }
    ZFCurveNode* GetLayer0Node() const { return mLayer0Node; }
    void SetLayer0Node(ZFCurveNode* node) { mLayer0Node = node ? node : this; }
    int GetReferenceCount() const { return mReferenceCount; }
    void AddReference() { ++mReferenceCount; }
    // Lowers the count and deletes the node when it is then 0 or below.
    static void ReleaseReference(ZFCurveNode* node);

    // Extrapolation of the own curve; false without a curve or, with the lock test, while
    // evaluation is locked.
    bool SetPreExtrapolation(int type, bool lockTest = false);
    bool SetPreExtrapolationCount(int count, bool lockTest = false);
    bool SetPostExtrapolation(int type, bool lockTest = false);
    bool SetPostExtrapolationCount(int count, bool lockTest = false);

    // ---- structure stamp ----
    // Moves on at every change of any node's structure: its children, curve, time warp, next
    // layer, layer type, quaternion interpolation or name, and its destruction. While it holds
    // still, what was found in a tree of plain nodes (pointers included) is still what a new
    // look-up finds; a class derived from this one may answer otherwise and is not covered.
    static uint64_t GetStructureStamp() { return sStructureStamp.load(std::memory_order_relaxed); }

    // ---- change notification ----
    void NotifyChange(int bits);
    void AddCallback(ZFCurveNodeCallback callback, void* userData);
    void RemoveCallback(ZFCurveNodeCallback callback, void* userData);
    void EnableCallbacks(bool enable);
    bool AreCallbacksEnabled() const;

    // ---- layer chain ----
    ZFCurveNode* GetNextLayer() const { return mNextLayer; }
    void SetNextLayer(ZFCurveNode* node, bool destroyOld = true);
    int GetLayerId() const { return mLayerId; }
    int GetLayerType() const { return mLayerType; }
    void SetLayerType(int type, ZFCurveNode* layer0Node = nullptr);
    int GetEffectiveLayerId(int id) const { return IsMultiLayer() ? id : 0; }
    ZFCurveNode* FindLayer(int id) const;
    ZFCurveNode* FindEffectiveLayer(int id) const { return FindLayer(GetEffectiveLayerId(id)); }
    ZFCurveNode* FindOrCreateLayer(int id, bool create);
    void EnsureLayer(int id);
    ZFCurveNode* CreateLayer(int id, bool destroyOld = true);
    ZFCurveNode* RemoveLayer(int id, bool deleteIt = true);
    ZFCurveNode* FindLayerInsertPoint(int id) const;
    // Refuses (false) a warp that would make the evaluation of this tree reach itself.
    bool SetTimeWarp(ZFCurveNode* timeWarp);
    ZFCurveNode* GetTimeWarp() const { return mTimeWarp; }

    // ---- layered evaluation ----
    double* Evaluate(double* values, ZTime time, int* hints = nullptr);
    double* EvaluateLayered(double* values, ZTime time, int* hints = nullptr, bool useCache = true);
    double* EvaluateLayer(double* values, ZTime time, int layerId, int* hints = nullptr);
    double* EvaluateLayerCached(double* values, ZTime time, int layerId, int* hints = nullptr);
    bool GetAnimationInterval(ZTime& start, ZTime& stop) const;
    bool GetKeyInterval(ZTime& first, ZTime& last) const;
    int FillIdentity(double* values) const;

    double* AddOtherLayers(double* values, ZTime time, int layerId, int* hints = nullptr);
    double* MultiplyOtherLayers(double* values, ZTime time, int layerId, int* hints = nullptr);
    void RotationOfLayersBelow(double* matrix, ZTime time, int layerId);
    void RotationOfLayersAbove(double* matrix, ZTime time, int layerId);
    void QuaternionOfLayersBelow(double* quaternion, ZTime time, int layerId);
    void QuaternionOfLayersAbove(double* quaternion, ZTime time, int layerId);
    double* LayerValueForTotal(double* out, const double* total, ZTime time, int layerId,
                               int* hints = nullptr);

    // ---- pending values and keying ----
    void SetPendingValue(ZTime time, const double* values, int layerId);
    void SetLayerValue(ZTime time, const double* values, int layerId);
    void ApplyPendingValue(int layerId);
    const double* GetPendingLayerValue(double* values, ZTime& time, int layerId);
    bool KeyPendingValue(int* hints, int layerId, const char* channelMask, int keyOptions,
                         ZTime time = ZTime(KTIME_INFINITE));
    void ResetLayerCache(int layerId, bool withFollowing);
    // Resets the caches of the chain's first member and all its members.
    void ResetChainCaches();
    ZTime GetCachedValues(double* values) const;
    bool HasCachedValues() const { return mCacheState == KFCURVENODE_CACHE_VALID; }
    ZTime GetCurveCacheValues(double* values) const;
    double* CopyCachedValues(double* values) const;
    // Saves and restores the caches of the tree and its chain; restoring with the flag first
    // deletes the members whose id has no record.
    bool SnapshotCache(ZFCurveNodeCacheRecord& record) const;
    void RestoreCache(const ZFCurveNodeCacheRecord& record, bool removeAbsentLayers);
    int GetPendingState() const { return mPendingState; }
    int GetCacheState() const { return mCacheState; }

    // ---- copying and alignment ----
    void CopyNodeValues(ZFCurveNode* source, bool moveCurves);
    void MatchLayers(ZFCurveNode* source, bool moveCurves);
    ZFCurveNode* CopyValuesToLayer(int layerId, ZFCurveNode* source);
    ZFCurveNode* CloneRange(ZTime start, ZTime stop) const;
    ZFCurveNode* CloneRangeWithLayers(ZTime start, ZTime stop) const;

    // ---- rotation interpolation and multi-channel key operations ----
    double* EvaluateRotation(double* values, ZTime time, int* hints = nullptr, bool updateCache = false);
    bool ClosestEulerOffsets(double* offsets, const double* triple, const double* reference) const;
    void UnrollToPreviousKey(double* out, const double* in, ZTime time) const;
    const double* AppendKeyValues(ZTime time, const double* values, bool unroll);
    ZTime GetPreviousKeyTime(ZTime time, const char* channelMask = nullptr, bool withLayers = false) const;
    ZTime GetNextKeyTime(ZTime time, const char* channelMask = nullptr, bool withLayers = false) const;
    int CountKeysAtTime(ZTime time, int* hints, const char* channelMask, double tolerance, double lowest,
                        double highest) const;
    bool RemoveKeysAtTime(ZTime time, const char* channelMask = nullptr, double tolerance = 0.0);
    void ReplaceSpan(ZFCurveNode* source, ZTime start, ZTime stop, bool keepSpan = true,
                     bool fillWhenEmpty = false, ZTime offset = ZTime());
    void ReplaceSpanScaled(ZFCurveNode* source, ZTime start, ZTime stop, double startScale, double stopScale,
                           bool keepSpan = true, bool fillWhenEmpty = false, ZTime offset = ZTime());
    // Bakes the layers (and with applyTimeWarp the time warp) of a node into plain curves by
    // sampling; false when nothing could be sampled.
    static bool MergeLayers(ZFCurveNode* node,
                            const vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<int>* layers,
                            int targetId, int flags, ZTime start, ZTime stop, ZTime period,
                            ZFCurveNode* result, ZFCurveNode* reference, bool applyTimeWarp,
                            const ZFCurveNodeRefineOptions* options = nullptr);

    // ---- storage ----
    // The block of this node, its children and (unless only defaults are written) its next
    // layer. The read flag and data of the readers are the curve reader's only-defaults and
    // with-colour arguments.
    bool Store(vyxplugins_200602::ZVyx& file, bool onlyDefaults, bool shortNames, bool noUserName,
               const char* blockName, bool writeColor, bool curveFlag) const;
    // As Store with keys but without the "LayerChannel" blocks (what the version-5 writer
    // stores for default-take channels).
    bool StoreWithoutLayerChannel(vyxplugins_200602::ZVyx& file, bool shortNames, bool noUserName,
                                  const char* blockName, bool writeColor, bool curveFlag) const;
    static ZFCurveNode* ReadChannel(vyxplugins_200602::ZVyx& file, ZFCurveNode* parent, bool readFlag,
                                    bool create, bool data);
    static ZFCurveNode* ReadTopChannel(vyxplugins_200602::ZVyx& file, bool readFlag, bool data);
    bool RetrieveInto(vyxplugins_200602::ZVyx& file, bool readFlag, bool create, bool data);
    bool Retrieve(vyxplugins_200602::ZVyx& file, bool readFlag, bool create, bool data);
    static ZFCurveNode* ReadLayerChannel(vyxplugins_200602::ZVyx& file, ZFCurveNode* node, bool readFlag);

private:
    // The names shared by a node, its copies and its layers, in one small block: a channel tree
    // holds many nodes and looks them up by name, so the usual short names live inside the block
    // (next to the linked property that GetName reads first) and the user name, nearly always the
    // name itself, is no second copy. A node keeps its block inside itself until another node
    // shares it; the block then moves to its own memory. A text that cannot be stored reads as
    // empty.
    struct NameBlock : public vyxplugins_200602_ZBaselib::ZHookAllocated
    {
        NameBlock() = default;
        NameBlock(const NameBlock&) = delete;
        NameBlock& operator=(const NameBlock&) = delete;
        ~NameBlock();

        const char* Name() const { return mName ? mName : ""; }
        const char* UserName() const { return mUserName ? mUserName : ""; }
        // Both texts at once (null reads as empty).
        void Assign(const char* name, const char* userName);
        void AssignUserName(const char* userName);

        ZProperty* mProperty = nullptr;
        ZDataType* mDataType = nullptr;

    private:
        bool IsOwnText(const char* text) const { return text && (text == mName || text == mUserName); }
        void FreeName();
        void FreeUserName();

        char* mName = nullptr;
        char* mUserName = nullptr; // the name's own text while the two are equal

    public:
        int mShareCount = 1;

    private:
        bool mUserNameOwned = false;
        // Names up to 18 characters, which channel names nearly all are; the block fills 56 bytes.
        char mInline[19];
    };
    friend struct ZFCurveNodeAccess;
    // FindByPath's search, which walks the children arrays themselves.
    friend struct ZFCurveNodePathSearch;
    friend class ZFCurveNodeLayerMerge;
    friend class ZFCurveNodeSnapshot;

    // What Clone() makes of one node before its curve and children: a node of these names, type
    // and layer settings, unlinked, with the state a copy carries; null when out of memory.
    static ZFCurveNode* MakeUnlinkedCopy(const char* name, const char* userName, ZDataType* dataType,
                                         int layerType, int layerId, int evaluationLock,
                                         bool quaternionInterpolation, int rotationOrder, bool marked,
                                         ZFCurveBlock* block = nullptr);
    // Gives the node a new curve copied from source; false when out of memory.
    bool TakeCurveCopy(const ZFCurve& source, bool withKeys, ZFCurveBlock* block = nullptr);

    void SetFlagBit(int bit, bool on) { mFlags = on ? (mFlags | bit) : (mFlags & ~bit); }
    // Called by every change GetStructureStamp() covers. Starts at 1, so 0 is never current.
    static void StructureChanged() { sStructureStamp.fetch_add(1, std::memory_order_relaxed); }
    static inline std::atomic<uint64_t> sStructureStamp{1};
    // GetName of a node linked to a property.
    const char* GetLinkedName() const;
    void ReleaseNameBlock();
    // Shares the source's names (a null source leaves the node without any).
    void ShareNameBlock(const ZFCurveNode* source);
    // The block other nodes can share: the node's own moves out of it first (null when memory
    // runs out).
    NameBlock* SharableNameBlock() const;
    void SetLayerIdRecursive(int id);
    void SetLayer0Recursive(ZFCurveNode* layer0);
    ZFCurveNode* NewLayerMember(int id) const;
    bool WouldFormCycle(const ZFCurveNode* timeWarp) const;
    // The time through the time warp, if any (the flag stops a warp that reaches back to this
    // node from recursing).
    ZTime MapTime(ZTime time) { return !mTimeWarp || mEvaluatingTimeWarp ? time : MapTimeWarped(time); }
    ZTime MapTimeWarped(ZTime time);
    int OutputCount() const;
    bool IsFirstMember() const { return mLayerId == 0; }

    bool SnapshotMember(ZFCurveNodeCacheRecord& record) const;
    void RestoreMember(const ZFCurveNodeCacheRecord& record);
    double* EvaluateLayeredImpl(double* out, ZTime time, int*& hints, bool useCache);
    // The usual rotation shape: a chain of Euler members, each three plain curve leaves, no time
    // warps and no quaternion interpolation. Then EvaluateEulerChain gives what the layered walk
    // gives, without the walk.
    static constexpr int kFlatChainMembers = 8;
    bool IsFlatEulerChain() const;
    double* EvaluateEulerChain(double* out, ZTime time, int*& hints, bool useCache);
    double* EvaluateMember(double* out, ZTime time, int*& hints, bool cached);
    double* EvaluateChildrenEach(double* out, ZTime time, int*& hints, bool useCache, bool layered);
    bool EvaluateQuaternionRotation(double* out, ZTime time, int* hint, bool updateCache);
    void ComposeNext(double* values, int count, const double* next) const;
    void SkipHints(int*& hints) const;

    double* EvaluateChannelsImpl(double* out, ZTime time, int*& hints) const;
    double* GetDefaultValuesImpl(double* out) const;
    const double* SetDefaultValuesImpl(const double* in);
    const double* AddKeyToChannelsImpl(ZTime time, const double* in);
    const double* AppendKeyValuesImpl(ZTime time, const double* in);
    void CollectCurves(vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<ZFCurve*>& curves) const;
    void CollectCurveNodes(vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<ZFCurveNode*>& nodes);
    void CollectMaskedCurves(vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<ZFCurve*>& curves,
                             const char* channelMask, bool withLayers) const;
    double* ComposeMembers(double* out, ZTime time, int layerId, bool add);
    void RotationOfLayers(double* matrix, ZTime time, int layerId, bool below);
    void QuaternionOfLayers(double* quaternion, ZTime time, int layerId, bool below);
    // Calls compose(values) for each member below (or above) the layer, in chain order, whose
    // evaluation gives at least minCount values.
    template <class Compose> void ForEachMemberValue(ZTime time, int layerId, bool below, int minCount, Compose compose);
    void StoreImpl(vyxplugins_200602::ZVyx& file, bool onlyDefaults, bool layerChannel, bool shortNames,
                   bool noUserName, const char* blockName, bool writeColor, bool curveFlag) const;
    void RetrieveBody(vyxplugins_200602::ZVyx& file, bool readFlag, bool create, bool data, int depth);
    // The "Channel" fields are found by name, or with next given at entry (-1: none) from the
    // instance *next on, which each field begun moves past.
    static ZFCurveNode* ReadChannelImpl(vyxplugins_200602::ZVyx& file, ZFCurveNode* parent, bool readFlag,
                                        bool create, bool data, int depth, int entry = -1, int* next = nullptr);
    static ZFCurveNode* ReadLayerChannelImpl(vyxplugins_200602::ZVyx& file, ZFCurveNode* node, bool readFlag,
                                             int depth);
    void NormaliseLayerTypeAfterRead(int sectionVersion);

    // What few nodes have, made on the first of it: change callbacks, the node a copy was made
    // from and a reference node.
    struct Links : public vyxplugins_200602_ZBaselib::ZHookAllocated
    {
        ZFCurveNodeCallbackRecord* mCallbacks = nullptr;
        ZFCurveNode* mSourceNode = nullptr;
        ZFCurveNode* mReferenceNode = nullptr;
    };
    // The record, made when missing; null when memory runs out.
    Links* MakeLinks();
    ZFCurveNodeCallbackRecord* Callbacks() const { return mLinks ? mLinks->mCallbacks : nullptr; }

    // Fields ordered so that no padding falls between them: a channel tree of a transform holds
    // fourteen nodes, and a scene thousands of trees.
    mutable NameBlock* mNameBlock; // mOwnNames until another node shares the names
    NameBlock mOwnNames;
    int mFlags;
    int mReferenceCount;
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<ZFCurveNode*> mChildren;
    ZFCurve* mFCurve;
    ZFCurveNode* mTimeWarp;
    ZFCurveNode* mNextLayer;
    ZFCurveNode* mLayer0Node;
    ZFCurveNode* mParent;
    Links* mLinks;
    int mLayerType;
    int mLayerId;
    int mChangeCounter;
    int mRotationOrder;
    int mEvaluationLock;
    bool mQuaternionInterpolation;
    bool mEvaluatingTimeWarp;
    int8_t mPendingState; // a KFCURVENODE_PENDING_ state
    int8_t mCacheState;   // a KFCURVENODE_CACHE_ state
    double mCachedValues[4];
    ZTime mCachedTime;
};

// A keyless channel tree kept in one block: what Clone() copies of it, taken at once, so that a
// copy nobody reads or changes costs one allocation and no tree. Expand() makes the tree Clone()
// would have made when the snapshot was taken; StoreChildren() writes what Store() of each of that
// tree's children would write. Time warps, layer members and keys are not kept: Take() refuses
// such a tree (null), which is then cloned.
class ZFCurveNodeSnapshot
{
public:
    static ZFCurveNodeSnapshot* Take(const ZFCurveNode& root);
    static void Destroy(ZFCurveNodeSnapshot* snapshot);
    ZFCurveNodeSnapshot(const ZFCurveNodeSnapshot&) = delete;
    ZFCurveNodeSnapshot& operator=(const ZFCurveNodeSnapshot&) = delete;

    // Null when out of memory.
    ZFCurveNode* Expand() const;
    void StoreChildren(vyxplugins_200602::ZVyx& file, bool onlyDefaults, bool shortNames, bool noUserName,
                       const char* blockName, bool writeColor, bool curveFlag) const;

    // One node, in depth-first order; its children follow it, each with its own descendants.
    struct Record
    {
        const char* mName;
        const char* mUserName;
        ZDataType* mDataType;
        // The curve's settings that a copy takes (it has no key), when the node has a curve.
        bool mHasCurve;
        float mValue;
        float mColor[3];
        int mTag;
        int64_t mCacheTime;
        float mCacheValue;
        int mExtrapolation[4]; // pre, pre count, post, post count
        int mLayerType;
        int mEvaluationLock;
        int mRotationOrder;
        int mChildCount;
        int mSize; // records of the node and its descendants
        bool mQuaternionInterpolation;
        bool mMarked;
    };
    int GetRecordCount() const { return mCount; }
    const Record& GetRecord(int index) const { return mRecords[index]; }
    // Gives a curve without keys the settings kept in a record with a curve, without events: that
    // curve then copies and stores as the record's curve did.
    static void LoadCurve(const Record& record, ZFCurve& curve);

private:
    ZFCurveNodeSnapshot() = default;
    ~ZFCurveNodeSnapshot() = default;
    ZFCurveNode* ExpandAt(int index, ZFCurveBlock* block) const;
    // Counts what the snapshot of node's tree needs; false when it cannot be kept.
    static bool Measure(const ZFCurveNode* node, int& records, size_t& text);
    // Fills the records of node and its descendants from index on; answers the index after them.
    static int Fill(const ZFCurveNode* node, Record* records, int index, char*& pool);

    Record* mRecords = nullptr;
    int mCount = 0;
};

// True when the tree holds at least one key and every key's interpolation shares a bit with
// the mask; with layers, the next members of every chain in the tree are tested too.
bool AllKeysHaveInterpolation(const ZFCurveNode* node, int interpolationMask, bool withLayers);

// Free composition of layer values (rotations in the given order, XYZ by default).
double* ComposeLayerAdd(double* out, const double* a, const double* b, int count);
double* ComposeLayerMultiply(double* out, const double* a, const double* b, int count);
double* ComposeLayerRotation(double* out, const double* a, const double* b, int rotationOrder = 0);
double* ComposeLayerQuaternion(double* out, const double* a, const double* b);
double* ComposeByLayerType(int layerType, double* out, const double* a, const double* b, int count,
                           int rotationOrder = 0);
double* InvertLayerValue(int layerType, double* out, const double* a, int count);
// Composes every member of the node's chain whose id is not excluded, in chain order, from the
// identity; answers the number of values written.
int EvaluateLayerStack(ZFCurveNode* node, double* out, ZTime time, const int* excludedIds = nullptr,
                       int excludedCount = 0);
// inverse(below) composed with the total composed with inverse(above); rotations are then
// brought closest to the reference triple when one is given.
int LayerValueFromStack(ZFCurveNode* node, double* out, const double* total, ZTime time, const int* belowIds,
                        int belowCount, const int* aboveIds, int aboveCount, const double* referenceTriple);
// The shortest rotation (Euler XYZ degrees) taking direction a->b onto direction a->c.
void EulerBetweenDirections(double* euler, const double* a, const double* b, const double* c);

// The time-warp registry used while channels are read or written: ids to time-warp nodes.
void SetTimeWarpRegistry(vyxplugins_200602_ZBaselib::ZSortedKeyValueSet* registry);
vyxplugins_200602_ZBaselib::ZSortedKeyValueSet* GetTimeWarpRegistry();
ZFCurveNode* FindTimeWarpById(int id);
bool FindTimeWarpId(const ZFCurveNode* node, int& id);


// Whether root->FindByPath(name) finds a node, answered from the tree's names gathered once: for
// a caller that asks it of many names while adding channels under the root. Names the gathered
// set cannot answer alone (paths, T/R/S, bytes whose folding depends on the locale) and any
// change of structure since go to the search itself. A linked property renamed meanwhile is not
// seen: the caller renames nothing while it asks.
class ZFCurveNodeNameIndex
{
public:
    explicit ZFCurveNodeNameIndex(const ZFCurveNode* root) : mRoot(root) { Gather(); }
    bool Finds(const char* name);
    // The caller added this node (and its subtree) under the root.
    void Added(const ZFCurveNode* node);

private:
    void Gather();
    void Insert(const ZFCurveNode* node);
    void Grow();

    const ZFCurveNode* mRoot;
    // Open addressing by the hash of the name with ASCII letters folded; one node per name.
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<const ZFCurveNode*> mSlots{0};
    int mCount = 0;
    bool mSearchOnly = false;
    uint64_t mStamp = 0;
};

} // namespace vyxplugins_200602_ZFCurve
