#pragma once
// A function curve: keys in blocks of 25, extrapolation, evaluation, tangent editing,
// key-change batches with callbacks, and storage in VYX files.
//
// Blocks are carved out of larger allocations that grow geometrically, so a long curve costs a
// few dozen allocations however it is built; the block table and the rule that keys never move
// when the curve grows stay as they were. To build a long curve in time order, either reserve
// with ResizeKeyBuffer and append with KeyAppendFast, or append whole runs with the array form
// of KeyAppendFast.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZHookMemory.h"
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/fcurve/ZFCurveKey.h"

#include <cstdint>

namespace vyxplugins_200602
{
class ZVyx;
}

namespace vyxplugins_200602_ZFCurve
{
class ZFCurve;
class ZFCurveBlock;

// Extrapolation types before the first and after the last key.
enum : int
{
    KFCURVE_EXTRAPOLATION_CONST = 1,
    KFCURVE_EXTRAPOLATION_REPETITION = 2,
    KFCURVE_EXTRAPOLATION_MIRROR_REPETITION = 3,
    KFCURVE_EXTRAPOLATION_KEEP_SLOPE = 4,
};

// Event bits passed to curve callbacks.
enum : int
{
    KFCURVEEVENT_NONE = 0,
    KFCURVEEVENT_CANDIDATE = 0x0001, // default value changed
    KFCURVEEVENT_UNUSED1 = 0x0002,
    KFCURVEEVENT_SELECTION = 0x0100,
    KFCURVEEVENT_DESTROY = 0x0200,
    KFCURVEEVENT_KEY = 0x0010,
    KFCURVEEVENT_KEYADD = 0x0800 | KFCURVEEVENT_KEY,
    KFCURVEEVENT_KEYREMOVE = 0x1000 | KFCURVEEVENT_KEY,
    KFCURVEEVENT_EDITVALUE = 0x2000 | KFCURVEEVENT_KEY,
    KFCURVEEVENT_EDITTIME = 0x4000 | KFCURVEEVENT_KEY,
    KFCURVEEVENT_EDITOTHER = 0x8000 | KFCURVEEVENT_KEY,
    KFCURVEEVENT_KEYREPLACE = KFCURVEEVENT_EDITVALUE | KFCURVEEVENT_EDITTIME | KFCURVEEVENT_EDITOTHER,
};

// Modes of KeyAddFromCache.
enum : int
{
    KFCURVE_SETKEY_PLAIN = 0,
    KFCURVE_SETKEY_STEP_TENSION = 0x100000,
    KFCURVE_SETKEY_STEP_CONTINUITY = 0x200000,
    KFCURVE_SETKEY_KEEP_SHAPE = 0x400000,
};

// The infinite span bounds: as span arguments they mean "from the first key" and "to the last key".
constexpr int64_t KTIME_MINUS_INFINITE = INT64_MIN + 1;
constexpr int64_t KTIME_INFINITE = INT64_MAX;

// What callbacks receive: the events recorded since the last send.
struct ZFCurveEvent
{
    int mEventType = 0;
    int mKeyIndexStart = -1;
    int mKeyIndexStop = -1;
    int mEventCount = 0;

    void Clear()
    {
        mEventType = 0;
        mKeyIndexStart = -1;
        mKeyIndexStop = -1;
        mEventCount = 0;
    }
};

using ZFCurveCallback = void (*)(ZFCurve* curve, ZFCurveEvent* event, void* userData);

// One side of a key: what key removal and moves save and re-apply.
struct ZFCurveTangentInfo
{
    float mDerivative = 0.0f;
    float mWeight = KFCURVE_DEFAULT_WEIGHT_FLOAT;
    bool mWeighted = false;
    float mVelocity = 0.0f;
    bool mHasVelocity = false;
    float mAuto = 0.0f;
};

// A tangent handle as a point.
struct ZFCurvePoint
{
    float mX = 0.0f;
    float mY = 0.0f;

    ZFCurvePoint operator*(float s) const { return {mX * s, mY * s}; }
    ZFCurvePoint operator+(const ZFCurvePoint& o) const { return {mX + o.mX, mY + o.mY}; }
    ZFCurvePoint operator-(const ZFCurvePoint& o) const { return {mX - o.mX, mY - o.mY}; }
    ZFCurvePoint& operator*=(float s)
    {
        mX *= s;
        mY *= s;
        return *this;
    }
    ZFCurvePoint& operator+=(const ZFCurvePoint& o)
    {
        mX += o.mX;
        mY += o.mY;
        return *this;
    }
    ZFCurvePoint& operator-=(const ZFCurvePoint& o)
    {
        mX -= o.mX;
        mY -= o.mY;
        return *this;
    }
};

// |a - b| <= tolerance.
inline bool ZFCurveFloatEqual(double a, double b, double tolerance)
{
    double d = a - b;
    return (d < 0 ? -d : d) <= tolerance;
}

class ZFCurve : public vyxplugins_200602_ZBaselib::ZHookAllocated
{
public:
    static constexpr int KEY_BLOCK_COUNT = 25;
    static constexpr int KEY_BLOCK_SIZE = 1024; // bytes per block of 25 keys, as counted
    static constexpr int KEY_TABLE_STEP = 64;   // table entries per step (1600 keys)

    ZFCurve();
    virtual ~ZFCurve();
    ZFCurve(const ZFCurve&) = delete;
    ZFCurve& operator=(const ZFCurve&) = delete;

    static ZFCurve* Create();
    // In the block when it has room, else alone.
    static ZFCurve* Create(ZFCurveBlock* block);
    static void Destroy(ZFCurve* curve);
    // Made alone or in a block of a channel tree: deletion frees either.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* object) noexcept;
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}

    // Copies another curve's settings and, with keys, its keys.
    void CopyFrom(const ZFCurve& source, bool withKeys = true);
    // A new curve holding this one's keys within [start, stop] (the infinite span: all keys).
    ZFCurve* Copy(ZTime start = ZTime(KTIME_MINUS_INFINITE), ZTime stop = ZTime(KTIME_INFINITE)) const;

    // Curve-level values.
    float GetValue() const { return mDefaultValue; }
    void SetValue(float value);
    const float* GetColor() const { return mColor; }
    void SetColor(const float* rgb);
    int GetPreExtrapolation() const { return mPreExtrapolation; }
    void SetPreExtrapolation(int type);
    int GetPreExtrapolationCount() const { return mPreExtrapolationCount; }
    void SetPreExtrapolationCount(int count);
    int GetPostExtrapolation() const { return mPostExtrapolation; }
    void SetPostExtrapolation(int type);
    int GetPostExtrapolationCount() const { return mPostExtrapolationCount; }
    void SetPostExtrapolationCount(int count);
    int GetTag() const { return mTag; }
    void SetTag(int tag) { mTag = tag; }
    // The process-wide count of key storage bytes: 256 per 64 table entries and 1024 per block
    // allocated, including blocks allocated ahead of need by geometric growth.
    static int GetAllocatedBytes();
    int GetChangeCount() const { return mChangeCount; }
    int GetChangeCountLow() const { return mChangeCount & 0xFFFF; }

    // Key storage.
    int KeyGetCount() const { return mKeyCount; }
    ZFCurveKey* KeyGetPtr(int index) const
    {
        return mBlocks[index / KEY_BLOCK_COUNT] + (index % KEY_BLOCK_COUNT);
    }
    ZFCurveKey KeyGet(int index) const { return *KeyGetPtr(index); }
    // Makes room for count keys (existing keys stay where they are); false when the memory could
    // not be had. Growing by small steps allocates ahead geometrically.
    bool ResizeKeyBuffer(int count);
    void KeyShrink();
    void KeyClear();
    bool IsKeyStorageValid() const;

    // Batches and callbacks.
    bool KeyModifyBegin();
    void KeyModifyEnd();
    bool KeyBulkBegin(int count);
    void KeyBulkEnd(int count);
    void CallbackRegister(ZFCurveCallback callback, void* userData);
    void CallbackUnregister(ZFCurveCallback callback, void* userData);
    void CallbackEnable(bool enable);
    bool IsCallbackEnabled() const { return mCallbackEnabled; }
    void EventEnable(bool enable) { mEventEnabled = enable; }
    bool IsEventEnabled() const { return mEventEnabled; }
    int CallbackAddEvent(int eventBits, int keyIndex);
    void ClearPendingEvents() { mPendingEvent.Clear(); }
    const ZFCurveEvent& GetPendingEvents() const { return mPendingEvent; }

    // Adding, replacing, removing keys.
    int KeyAdd(ZTime time, const ZFCurveKey& key, int* lastIndex = nullptr);
    int KeyAdd(ZTime time, const ZFCurve& source, int sourceIndex, int* lastIndex = nullptr);
    bool KeyReplace(int index, const ZFCurveKey& key);
    bool KeyReplace(int index, const ZFCurve& source, int sourceIndex);
    void KeySet(int index, ZTime time, float value, int interpolation = KFCURVE_INTERPOLATION_CUBIC,
                int tangentMode = KFCURVE_TANGEANT_AUTO, float data0 = 0.0f, float data1 = 0.0f,
                int weightMode = KFCURVE_WEIGHTED_NONE, float rightWeight = KFCURVE_DEFAULT_WEIGHT_FLOAT,
                float nextLeftWeight = KFCURVE_DEFAULT_WEIGHT_FLOAT, float rightVelocity = 0.0f,
                float nextLeftVelocity = 0.0f);
    void KeySetTCB(int index, ZTime time, float value, float tension = 0.0f, float continuity = 0.0f,
                   float bias = 0.0f);
    int KeyAppend(ZTime time, const ZFCurve& source, int sourceIndex);
    // Appends a plain cubic auto key without event; -1 when out of memory.
    int KeyAppendFast(ZTime time, float value);
    // Appends count plain cubic auto keys as the form above does, one per time and value; the
    // times must increase and follow the last key. Returns the index of the first new key, or
    // -1 with nothing appended when the order is broken, count is negative or memory is short.
    int KeyAppendFast(const ZTime* times, const float* values, int count);
    bool KeyRemove(int index);
    bool KeyRemove(int first, int last);
    bool KeyRemoveSpan(ZTime start, ZTime stop);

    // Per-key fields.
    int KeyGetInterpolation(int index) const { return KeyGetPtr(index)->GetInterpolation(); }
    void KeySetInterpolation(int index, int interpolation);
    int KeyGetConstantMode(int index) const { return KeyGetPtr(index)->GetConstantMode(); }
    void KeySetConstantMode(int index, int mode);
    int KeyGetTangentMode(int index, bool includeClamp = false) const
    {
        return KeyGetPtr(index)->GetTangentMode(includeClamp);
    }
    void KeySetTangentMode(int index, int mode);
    int KeyGetTangentWeightMode(int index) const { return KeyGetPtr(index)->GetTangentWeightMode(); }
    void KeySetTangentWeightMode(int index, int bits, int mask = KFCURVE_WEIGHTED_ALL);
    int KeyGetTangentVelocityMode(int index) const { return KeyGetPtr(index)->GetTangentVelocityMode(); }
    void KeySetTangentVelocityMode(int index, int bits, int mask = KFCURVE_VELOCITY_ALL);
    double KeyGetDataDouble(int index, int dataIndex) const
    {
        return KeyGetPtr(index)->GetDataDouble(dataIndex);
    }
    void KeySetDataDouble(int index, int dataIndex, double value);
    float KeyGetDataFloat(int index, int dataIndex) const
    {
        return KeyGetPtr(index)->GetDataFloat(dataIndex);
    }
    void KeySetDataFloat(int index, int dataIndex, float value);
    float KeyGetValue(int index) const { return KeyGetPtr(index)->mValue; }
    void KeySetValue(int index, float value);
    void KeyIncValue(int index, float delta);
    void KeyMultValue(int index, float factor);
    void KeyMultDerivative(int index, float factor);
    ZTime KeyGetTime(int index) const { return KeyGetPtr(index)->mTime; }
    void KeySetTime(int index, ZTime time);
    void KeyIncTime(int index, ZTime delta);
    bool KeyGetSelected(int index) const { return KeyGetPtr(index)->GetSelected(); }
    void KeySetSelected(int index, bool selected);
    bool KeyGetBreak(int index) const { return KeyGetPtr(index)->GetBreak(); }
    void KeySetBreak(int index, bool on);
    bool KeyGetMark(int index) const { return KeyGetPtr(index)->GetMark(); }
    void KeySetMark(int index, bool on) { KeyGetPtr(index)->SetMark(on); }
    int KeyGetStateBits(int index) const { return KeyGetPtr(index)->GetStateBits(); }
    void KeySetStateBits(int index, int bits);

    // Whole-curve key operations.
    int KeyGetSelectionCount() const;
    void KeySelectAll();
    void KeyUnselectAll();
    void KeyClearStateBits();
    void KeySetValueAll(bool selectedOnly, float value);
    void KeyMultValueAll(bool selectedOnly, float factor);
    void ScaleValues(bool selectedOnly, float factor);
    void KeyMultDerivativeAll(bool selectedOnly, float factor);

    // Evaluation.
    double KeyFind(ZTime time, int* lastIndex = nullptr) const;
    double KeyFindWithExtrapolation(ZTime time, int* lastIndex = nullptr) const;
    float EvaluateIndex(double index) const;
    // The value at a time; computed in single precision, returned without loss as a double.
    double Evaluate(ZTime time, int* lastIndex = nullptr) const;
    // Each of count curves at one time, values[i] as curves[i]->Evaluate(time, &hints[i]) gives
    // it. Where curves' segments share their key times (as exporters key them), where the time
    // lies in the segment is worked out once for all of them.
    static void EvaluateEach(const ZFCurve* const* curves, int count, ZTime time, int* hints, double* values);
    // The same for count groups of three curves (a vector's x, y and z): curve i of group g
    // evaluated with hints[g][i] into values[g][i], so that each group's values and hints stay in
    // the vector and the hints they belong with.
    static void EvaluateTriples(ZFCurve* const (*curves)[3], int count, ZTime time, int* const* hints,
                                double* const* values);
    // Asks the processor for the fields EvaluateEach and EvaluateTriples read of the curve before its keys (with
    // kept, those of a kept segment too), so that they arrive while other work goes on. Reads and
    // changes nothing.
    void PrefetchFields(bool kept) const
    {
        __builtin_prefetch(&mBlocks);
        __builtin_prefetch(&mFastSegment);
        if (!kept || !mCaches) return;
        const char* record = reinterpret_cast<const char*>(&mCaches->mFast);
        for (size_t at = 64; at < sizeof(FastSegment); at += 64) __builtin_prefetch(record + at);
        __builtin_prefetch(record + sizeof(FastSegment) - 1);
    }
    // Whether the curve keeps a segment for the fast path (see PrefetchFields).
    bool HasKeptSegment() const { return mFastSegment >= 0; }
    double EvaluateCached(ZTime time, int* lastIndex = nullptr);
    bool CacheClear();
    bool CacheSet(ZTime time, double value);
    bool CacheIsValid() const { return mCacheTime != KTIME_INFINITE; }
    float CacheGetValue() const { return mCacheValue; }
    ZTime CacheGetTime() const { return ZTime(mCacheTime); }
    float EvaluateLeftDerivative(ZTime time, int* lastIndex = nullptr) const;
    float EvaluateRightDerivative(ZTime time, int* lastIndex = nullptr) const;
    int KeyGetExtremumTimes(int index, ZTime& first, ZTime& second) const;
    int KeyGetExtremumValues(int index, float& first, float& second) const;
    int KeyGetExtrema(int index, ZTime& firstTime, float& firstValue, ZTime& secondTime,
                      float& secondValue) const;
    void KeyGetPeriods(ZTime& average, ZTime& smallest, ZTime& largest) const;
    ZTime KeyGetPeriods(bool* isUniform = nullptr, ZTime* average = nullptr, ZTime* largest = nullptr) const;
    int KeyCheckUniform(ZTime& firstTime, ZTime& firstPeriod) const;
    bool HasPlainAutoKeys() const;
    bool KeyIsPlainAuto(int index) const;
    int KeyGetCountAll() const;
    int ExtendedKeyToKey(int extendedIndex, int* region = nullptr) const;
    ZFCurveKey* ExtendedKeyGetPtr(int extendedIndex) const;
    ZTime ExtendedKeyGetTime(int extendedIndex) const;

    // Slopes and auto parameters.
    float KeyGetRightDerivative(int index) const;
    float KeyGetLeftDerivative(int index) const;
    void KeySetRightDerivative(int index, float slope);
    void KeySetLeftDerivative(int index, float slope);
    float KeyGetRightAuto(int index, bool applyClamp = false) const;
    float KeyGetLeftAuto(int index, bool applyClamp = false) const;
    void KeySetRightAuto(int index, float parameter);
    void KeySetLeftAuto(int index, float parameter);
    void KeyIncRightDerivative(int index, float delta);
    void KeyIncLeftDerivative(int index, float delta);
    void KeyScaleDerivatives(int index, float factor);
    void KeyGetFlatSides(int index, bool& leftFlat, bool& rightFlat) const;

    // Weights, velocities, Bezier handles, side descriptions.
    bool KeyIsRightWeighted(int index) const;
    bool KeyIsLeftWeighted(int index) const;
    float KeyGetRightWeight(int index) const;
    float KeyGetLeftWeight(int index) const;
    bool KeyHasRightVelocity(int index) const;
    bool KeyHasLeftVelocity(int index) const;
    float KeyGetRightVelocity(int index) const;
    float KeyGetLeftVelocity(int index) const;
    float KeyGetRightBezierTangent(int index) const;
    float KeyGetLeftBezierTangent(int index) const;
    void KeySetRightBezierTangent(int index, float value);
    void KeySetLeftBezierTangent(int index, float value);
    void KeySetRightTangentWeightMode(int index, bool weighted);
    void KeySetLeftTangentWeightMode(int index, bool weighted);
    void KeySetRightTangentWeight(int index, float weight);
    void KeySetLeftTangentWeight(int index, float weight);
    void KeySetRightTangentVelocityMode(int index, bool on);
    void KeySetLeftTangentVelocityMode(int index, bool on);
    void KeySetRightTangentVelocity(int index, float velocity);
    void KeySetLeftTangentVelocity(int index, float velocity);
    ZFCurveTangentInfo KeyGetRightTangentInfo(int index) const;
    ZFCurveTangentInfo KeyGetLeftTangentInfo(int index) const;
    void KeySetRightTangentInfo(int index, const ZFCurveTangentInfo& info, bool forceSlope = false);
    void KeySetLeftTangentInfo(int index, const ZFCurveTangentInfo& info, bool forceSlope = false);
    void KeySetInterpolationAll(bool selectedOnly, int interpolation);
    void KeySetTangentModeAll(bool selectedOnly, int tangentMode);

    // Key moving and splicing.
    int KeyInsert(ZTime time, int* lastIndex = nullptr);
    int KeyInsertKeepShape(ZTime time, int* lastIndex = nullptr);
    bool KeyAddFromCache(int* lastIndex, int interpolation, int tangentMode, int mode, bool wholeKey,
                         ZTime time = ZTime(KTIME_INFINITE), double tolerance = 0.0);
    int KeyMove(int index, ZTime newTime);
    void KeyOffset(bool selectedOnly, ZTime delta, float valueDelta);
    int AppendCurve(const ZFCurve& source, ZTime time, const ZFCurveTangentInfo& firstLeft);
    int AppendCurve(const ZFCurve& source, ZTime time, float leftSlope, bool weighted = false,
                    float weight = KFCURVE_DEFAULT_WEIGHT_FLOAT);
    void Replace(const ZFCurve& source, ZTime start, ZTime stop, bool keepSpan = true,
                 bool fillWhenEmpty = false, ZTime offset = ZTime());
    void ReplaceAndOffset(const ZFCurve& source, ZTime start, ZTime stop, float valueOffset, float restOffset,
                          bool mirror, bool mirrorRest, bool keepSpan = true, bool fillWhenEmpty = false,
                          ZTime offset = ZTime());
    void ReplaceAndScale(const ZFCurve& source, ZTime start, ZTime stop, float startFactor, float endFactor,
                         bool keepSpan = true, bool fillWhenEmpty = false, ZTime offset = ZTime());

    // Storage in a VYX file. Store writes the fields "Default", then (with keys, unless only the
    // default is asked for) "KeyVer", "KeyCount", "Key" and the extrapolation blocks, then
    // "Color" when asked for, into the field list the file is in.
    bool Store(vyxplugins_200602::ZVyx& file, bool onlyDefaults = false, bool withColor = false,
               bool autoAsDerivatives = false) const;
    // The read forms, in the field list that Store wrote into:
    // - Retrieve reads the default value from the field the caller has already selected with
    //   FieldReadBegin("Default"), ends that field and reads the rest by name. Called without
    //   that selection it reads no value and the default becomes 0 while every key is read:
    //   use one of the forms below unless "Default" is already selected. Always true.
    // - RetrieveIfPresent selects "Default" itself and then reads as Retrieve; false (the curve
    //   unchanged) when the list has no "Default".
    // - RetrieveCurve selects "Default" and reads into the given curve (its keys cleared first)
    //   or into a new one; null when there is no "Default" or no memory.
    // - CreateFromFile selects "Default" and reads into a new curve; null as RetrieveCurve.
    // With onlyDefaults only the default value is read; with withColor "Color" is read too.
    bool Retrieve(vyxplugins_200602::ZVyx& file, bool onlyDefaults = false, bool withColor = false);
    bool RetrieveIfPresent(vyxplugins_200602::ZVyx& file, bool onlyDefaults = false, bool withColor = false);
    // The entries (ZVyx::FieldFindEntry) of the fields Retrieve reads after "Default" in a list
    // none of them was read from yet, -1 where absent: found by a caller in one pass over the list
    // with its own fields, so that Retrieve reads them without looking each up by name.
    struct FieldEntries
    {
        int mKeyVer = -1;
        int mKeyCount = -1;
        int mKey = -1;
        int mColor = -1;
    };
    // Retrieve with the fields at those entries; the same result.
    bool Retrieve(vyxplugins_200602::ZVyx& file, bool onlyDefaults, bool withColor, const FieldEntries& entries);
    static ZFCurve* RetrieveCurve(vyxplugins_200602::ZVyx& file, ZFCurve* curve, bool onlyDefaults = false,
                                  bool withColor = false);
    static ZFCurve* CreateFromFile(vyxplugins_200602::ZVyx& file, bool onlyDefaults = false,
                                   bool withColor = false);

    // The step by which key moves avoid occupied times (0.00001 s).
    static ZTime GetMoveStep();

private:
    friend class ZFCurveNodeSnapshot; // keeps and restores a keyless curve's settings
    friend struct ZFCurveBatch;       // the batches in the instructions of each processor kind
    struct ReplaceOptions;

    int* Hint(int* lastIndex) const { return lastIndex ? lastIndex : &mLastKeyHint; }
    ZFCurveKey* KeyForSet(int index);
    void KeySetDone(int index);
    void InsertSlot(int position);
    void RemoveSlots(int first, int count);
    void FreeBlocks(int fromBlock);
    // Puts blocks into the table up to lastNeeded, from the newest slab or a new one.
    bool AddBlocks(int lastNeeded);
    float CubicSegment(int g, int h, float u) const;
    // True when the segment cache holds segment g (keys kg and kh, neighbours before and after
    // or null where missing) of the keys as they are now.
    bool SegmentCacheHolds(int g, const ZFCurveKey& kg, const ZFCurveKey& kh, const ZFCurveKey* before,
                           const ZFCurveKey* after) const;
    // Fills the segment cache for segment g; from the cached neighbour segment g - 1 when time
    // moved on by one segment and its keys are unchanged.
    struct SegmentCache;
    void FillSegmentCache(SegmentCache& c, int g, const ZFCurveKey& kg, const ZFCurveKey& kh) const;
    float SegmentDerivative(int g, int h, double x) const;
    // Fills the kept segment from the segment cache, which holds segment g; empties it when the
    // fast path does not compute segment g.
    void FillFastSegment(int g, const ZFCurveKey& kg, const ZFCurveKey& kh, const ZFCurveKey* before,
                         const ZFCurveKey* after) const;
    // Evaluate for the kept segment when its keys do not lie side by side; then as below.
    [[gnu::noinline]] double EvaluateKept(ZTime time, int* lastIndex) const;
    // Evaluate from the hint for every case the kept segment does not answer.
    [[gnu::noinline]] double EvaluateHinted(ZTime time, int* lastIndex) const;
    // Evaluate for no keys, one key, or a time outside the keys (extrapolation).
    [[gnu::noinline]] double EvaluateOutsideKeys(ZTime time, int* lastIndex) const;
    // Evaluate inside cubic segment g at seconds past key g, refilling the segment cache first.
    [[gnu::noinline]] double EvaluateRefilled(int g, const ZFCurveKey* kg, const ZFCurveKey* kh,
                                              double seconds) const;
    void ReplaceImpl(const ZFCurve& source, ZTime start, ZTime stop, bool keepSpan, bool fillWhenEmpty,
                     ZTime offset, const ReplaceOptions& options);
    // Reading: the keys of a key-format version (true when some were damaged and marked), the
    // extrapolation blocks, the marked keys' removal and the oldest tangents' conversion.
    // Retrieve's reading, its fields by name when entries is null.
    bool RetrieveFields(vyxplugins_200602::ZVyx& file, bool onlyDefaults, bool withColor, const FieldEntries* entries);
    bool RetrieveKeys(vyxplugins_200602::ZVyx& file, int version, int count);
    // The keys go and their storage stays for the keys read next (KeyShrink gives back what
    // those do not fill): a curve read again does not pay for fresh memory.
    void KeyEmpty();
    void RetrieveExtrapolations(vyxplugins_200602::ZVyx& file);
    void ConvertLegacyKeys();
    void RemoveMarkedKeys(int mark);
    bool KeyAddFromCacheImpl(int* lastIndex, int interpolation, int tangentMode, int mode, bool wholeKey,
                             ZTime time, double tolerance);

    // Fields ordered so that no padding falls between them: a channel tree holds a curve per
    // component, and a scene thousands of trees.
    float mColor[3];
    float mDefaultValue;
    int mChangeCount;
    int mKeyModifyDepth;
    ZFCurveKey** mBlocks;
    // The newest of the allocations the blocks are carved from (each links to the one before).
    struct KeySlab;
    KeySlab* mLastSlab;
    int mKeyCount;
    // What the hinted path needs of the last plain cubic auto segment without weights it
    // evaluated, next to the curve's other fields that path reads: the segment's index (or -1),
    // its Bezier points and length, where its keys lie and copies of the bytes of them that its
    // value depends on. It answers only while the key count, the hint and those bytes are as they
    // were, so like the segment cache below it notices every change, also through KeyGetPtr.
    mutable int mFastSegment = -1;
    // The kept segment (mFast) answers only for a hint that is not negative, so that no curve
    // without caches is read through a stale or missing record.
    bool KeepsSegment(int g) const { return g == mFastSegment && g >= 0 && mKeyCount == mCaches->mFast.mKeyCount; }
    struct FastSegment
    {
        // Where a key lies: block index and byte offset in the block.
        struct Place
        {
            int mBlock = 0;
            int mOffset = 0;
        };
        int mKeyCount = -1;
        // Keys g - 1 to g + 2 follow each other in one block.
        bool mSideBySide = false;
        Place mLast;   // the last key
        Place mBefore; // key g - 1, or key g when there is none
        double mSeconds = 0.0;
        alignas(16) float mP[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // the Bezier points
        // Bytes 0-15 of keys g - 1 and g + 2, then 0-31 of keys g and g + 1.
        alignas(16) unsigned char mBytes[96] = {};
        // Keys g, g + 1 and g + 2 (key g + 1 when there is none), read only when not side by side.
        Place mOthers[3];
    };
    // Keys the table is counted for (GetAllocatedBytes); the table itself holds mTableEntries
    // block pointers, from four doubling up to that count, so a short curve has a small table.
    int mKeyCapacity;
    int mTableEntries = 0;
    int mLastBlock;
    int mPreExtrapolation;
    int mPreExtrapolationCount;
    int mPostExtrapolation;
    int mPostExtrapolationCount;
    int mTag;
    mutable int mLastKeyHint;
    float mCacheValue;
    bool mCallbackEnabled;
    bool mEventEnabled;
    bool mHasFirstCallback = false;
    // A cubic segment was evaluated: the next makes the evaluation caches.
    mutable bool mCubicEvaluated = false;
    int64_t mCacheTime;
    // The handles of the cubic segment evaluated last, with copies of the keys they were computed
    // from (the segment's two keys and their neighbours), the key count and the TCB setting. It
    // is used only while all of those compare equal, so a key changed by any path (also through
    // KeyGetPtr) is noticed without every writer having to clear it.
    struct SegmentCache
    {
        int mSegment = -1;
        int mKeyCount = 0;
        bool mTcbLeftEqualsRight = false;
        // Both keys plain cubic auto keys: the slopes came from the secants below.
        bool mFromSecants = false;
        double mSeconds = 0.0;     // the segment's length
        double mNextSeconds = 0.0; // the next segment's, with the secants
        // The secants before, over and after the segment, with the end rules applied.
        double mSecants[3] = {0.0, 0.0, 0.0};
        float mP1 = 0.0f;
        float mP2 = 0.0f;
        float mRightWeight = 0.0f;
        float mLeftWeight = 0.0f;
        ZFCurveKey mKeys[4]; // keys g - 1 to g + 2 of segment g
    };
    // Both caches, made at the second cubic segment evaluated: most curves are never evaluated
    // inside a cubic segment (no keys, one key, linear or constant keys) or only once, and a
    // curve without them is some 400 bytes smaller. mFastSegment is not negative only while they
    // exist.
    struct EvaluationCaches
    {
        FastSegment mFast;
        SegmentCache mSegmentCache;
    };
    mutable vyxplugins_200602_ZBaselib::ZHookUniquePtr<EvaluationCaches> mCaches;
    // The caches, made when missing from the second call on; null at the first and when there is
    // no memory for them.
    EvaluationCaches* Caches() const;
    ZFCurveEvent mPendingEvent;
    // The callbacks with their data, in the order registered: the first in the curve itself, as
    // most curves have one (a property link) or none, any more in an array made for the second.
    struct CallbackEntry
    {
        ZFCurveCallback mCallback;
        void* mData;
    };
    int MoreCallbackCount() const { return mMoreCallbacks ? mMoreCallbacks->GetCount() : 0; }
    int CallbackCount() const { return (mHasFirstCallback ? 1 : 0) + MoreCallbackCount(); }
    CallbackEntry CallbackAt(int index) const
    {
        return mHasFirstCallback && index == 0 ? mFirstCallback : mMoreCallbacks->GetAt(index - (mHasFirstCallback ? 1 : 0));
    }
    void CallbackRemoveAt(int index);
    void CallbackClear();
    // Hands the pending event to every callback and clears it.
    void CallbackDeliverPending();
    CallbackEntry mFirstCallback{};
    vyxplugins_200602_ZBaselib::ZHookUniquePtr<vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<CallbackEntry>> mMoreCallbacks;
};

} // namespace vyxplugins_200602_ZFCurve
