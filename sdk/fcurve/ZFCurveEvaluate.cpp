// Locating times among keys, extrapolation, segment interpolation, slopes at a time and a
// few queries built on evaluation.
#include "sdk/fcurve/ZFCurve.h"

#include "sdk/base/ZSystemInfo.h"
#include "sdk/fcurve/ZFCurveInternal.h"
#include "sdk/fcurve/ZFCurveTangent.h"

#include <cmath>
#include <cstddef>
#include <bit>
#include <cstring>

namespace vyxplugins_200602_ZFCurve
{
using namespace detail;

double ZFCurve::KeyFind(ZTime time, int* lastIndex) const
{
    const int n = mKeyCount;
    if (n == 0) return -1.0;
    int* hint = Hint(lastIndex);
    int s = *hint;
    if (s < 0) s = 0;
    if (s > n - 1) s = n - 1;
    const int64_t t = Ticks(time);
    int64_t ts = Ticks(KeyGetPtr(s)->mTime);
    if (t >= ts)
    {
        if (t == ts)
        {
            *hint = s;
            return s;
        }
        for (int j = s; j < n - 1; ++j)
        {
            int64_t tj1 = Ticks(KeyGetPtr(j + 1)->mTime);
            if (t <= tj1)
            {
                int64_t tj = Ticks(KeyGetPtr(j)->mTime);
                *hint = j;
                double f = j + SecondsBetween(tj, t) / SecondsBetween(tj, tj1);
                return f < -0.5 ? -0.5 : f;
            }
        }
        *hint = n;
        return n - 0.5;
    }
    for (int j = s - 1; j >= 0; --j)
    {
        int64_t tj = Ticks(KeyGetPtr(j)->mTime);
        if (t >= tj)
        {
            int64_t tj1 = Ticks(KeyGetPtr(j + 1)->mTime);
            *hint = j;
            return j + SecondsBetween(tj, t) / SecondsBetween(tj, tj1);
        }
    }
    *hint = 0;
    return -0.5;
}

double ZFCurve::KeyFindWithExtrapolation(ZTime time, int* lastIndex) const
{
    // Tick arithmetic in 128 bits: key times and counts come from files, and their sums and
    // products must neither overflow nor lose ticks.
    using Wide = __int128;
    const int n = mKeyCount;
    if (n == 0) return -1.0;
    {
        const int64_t ticks = Ticks(time);
        if (ticks >= Ticks(KeyGetPtr(0)->mTime) && ticks <= Ticks(KeyGetPtr(n - 1)->mTime))
            return KeyFind(time, lastIndex);
    }
    const Wide t = Ticks(time);
    const Wide t0 = Ticks(KeyGetPtr(0)->mTime);
    const Wide tn = Ticks(KeyGetPtr(n - 1)->mTime);
    const Wide span = tn - t0;
    const Wide lowest = INT64_MIN;
    if (t < t0)
    {
        if (mPreExtrapolation == KFCURVE_EXTRAPOLATION_CONST || span <= 0)
        {
            if (lastIndex) *lastIndex = 0;
            return 0.0;
        }
        Wide limit = t0 - Wide(static_cast<uint32_t>(mPreExtrapolationCount)) * span;
        if (limit < lowest) limit = t0 + ((lowest - t0) / span + 1) * span;
        if (t <= limit)
        {
            if (lastIndex) *lastIndex = 0;
            return 0.0;
        }
        const Wide x = t - t0; // negative
        const Wide m = -x / span;
        const Wide r = x + m * span; // in (-span, 0]
        Wide folded = t;
        if (mPreExtrapolation == KFCURVE_EXTRAPOLATION_REPETITION)
            folded = t0 + span + r;
        else if (mPreExtrapolation == KFCURVE_EXTRAPOLATION_MIRROR_REPETITION)
            folded = m % 2 == 0 ? t0 - r : t0 + span + r;
        return KeyFind(MakeTime(static_cast<int64_t>(folded)), lastIndex);
    }
    if (t > tn)
    {
        if (mPostExtrapolation == KFCURVE_EXTRAPOLATION_CONST || span <= 0)
        {
            if (lastIndex) *lastIndex = n - 1;
            return n - 1;
        }
        Wide limit = tn + Wide(static_cast<uint32_t>(mPostExtrapolationCount)) * span;
        if (limit > Wide(INT64_MAX)) limit = INT64_MAX;
        if (t >= limit)
        {
            if (lastIndex) *lastIndex = n - 1;
            return n - 1;
        }
        const Wide d = t - tn;
        const Wide q = d / span;
        const Wide r = d - q * span; // in [0, span)
        Wide folded = t;
        if (mPostExtrapolation == KFCURVE_EXTRAPOLATION_REPETITION)
            folded = t0 + r;
        else if (mPostExtrapolation == KFCURVE_EXTRAPOLATION_MIRROR_REPETITION)
            folded = (q % 2 == 0) ? tn - r : t0 + r;
        return KeyFind(MakeTime(static_cast<int64_t>(folded)), lastIndex);
    }
    return KeyFind(time, lastIndex);
}

namespace
{
// The bits in which two keys differ (zero when they are byte-equal), as two 64-bit lanes from three
// overlapping 16-byte loads, so the cache folds up to four key comparisons into one branch on every
// evaluation. Padding bytes take part: a difference there only costs a recomputation.
using KeyLanes = uint64_t __attribute__((vector_size(16)));

[[gnu::always_inline]] inline KeyLanes KeyDifference(const ZFCurveKey& a, const ZFCurveKey& b)
{
    static_assert(sizeof(ZFCurveKey) == 40, "keys compare as 16-byte loads at 0, 16 and 24");
    const auto* pa = reinterpret_cast<const unsigned char*>(&a);
    const auto* pb = reinterpret_cast<const unsigned char*>(&b);
    KeyLanes x[3], y[3];
    for (int i = 0; i < 3; ++i)
    {
        std::memcpy(&x[i], pa + (i < 2 ? 16 * i : 24), 16);
        std::memcpy(&y[i], pb + (i < 2 ? 16 * i : 24), 16);
    }
    return (x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]);
}

inline bool NoLaneSet(KeyLanes d) { return (d[0] | d[1]) == 0; }

using WideLanes = uint64_t __attribute__((vector_size(32)));

[[gnu::always_inline]] inline KeyLanes Lanes(const unsigned char* p)
{
    KeyLanes x;
    std::memcpy(&x, p, 16);
    return x;
}

// Lanes for 16 bytes at a 16-byte boundary.
[[gnu::always_inline]] inline KeyLanes AlignedLanes(const unsigned char* p)
{
    KeyLanes x;
    std::memcpy(&x, __builtin_assume_aligned(p, 16), 16);
    return x;
}

// Bezier above for the points p[0] to p[3] (at a 16-byte boundary), its three levels each done
// at once.
[[gnu::always_inline]] inline float Bezier4(const float* p, float u)
{
    using Floats = float __attribute__((vector_size(16)));
    Floats a;
    std::memcpy(&a, __builtin_assume_aligned(p, 16), 16);
    const Floats uu = {u, u, u, u};
    Floats b = __builtin_shufflevector(a, a, 1, 2, 3, 3);
    a = a + (b - a) * uu; // lanes 0-2: a, b, c of Bezier
    b = __builtin_shufflevector(a, a, 1, 2, 3, 3);
    a = a + (b - a) * uu; // lanes 0-1: d, e
    return a[0] + (a[1] - a[0]) * u;
}

// The bits in which two keys' first 32 bytes differ: all that evaluation reads of a segment's own
// keys (value, time, flags, auto parameters, weights) but the velocities, which it never reads.
[[gnu::always_inline]] inline KeyLanes EvaluatedDifference(const ZFCurveKey& a, const ZFCurveKey& b)
{
    static_assert(offsetof(ZFCurveKey, mData16) + 2 * sizeof(int16_t) == 32, "velocities follow byte 32");
    KeyLanes x[2], y[2];
    std::memcpy(x, &a, 32);
    std::memcpy(y, &b, 32);
    return (x[0] ^ y[0]) | (x[1] ^ y[1]);
}

// The bits in which two keys' first 16 bytes differ: value, padding and time. A difference in
// the padding only costs a recomputation.
[[gnu::always_inline]] inline KeyLanes ValueAndTimeDifference(const ZFCurveKey& a, const ZFCurveKey& b)
{
    static_assert(offsetof(ZFCurveKey, mValue) == 0 && offsetof(ZFCurveKey, mTime) == 8,
                  "value and time lie in the first 16 bytes");
    KeyLanes x, y;
    std::memcpy(&x, &a, 16);
    std::memcpy(&y, &b, 16);
    return x ^ y;
}

// The bits in which two keys' times and values differ.
inline uint64_t TimeAndValueDifference(const ZFCurveKey& a, const ZFCurveKey& b)
{
    static_assert(sizeof(ZTime) == 8, "a time compares as one 64-bit word");
    uint32_t va, vb;
    uint64_t ta, tb;
    std::memcpy(&va, &a.mValue, 4);
    std::memcpy(&vb, &b.mValue, 4);
    std::memcpy(&ta, &a.mTime, 8);
    std::memcpy(&tb, &b.mTime, 8);
    return (ta ^ tb) | (va ^ vb);
}

// Bit equality of two keys' times and values.
inline bool SameTimeAndValue(const ZFCurveKey& a, const ZFCurveKey& b)
{
    return TimeAndValueDifference(a, b) == 0;
}

// KeyGetPtr for an index known not to be negative: unsigned division by the block size is a
// multiply and a shift, without the sign corrections.
inline const ZFCurveKey* KeyAt(ZFCurveKey* const* blocks, int index)
{
    const unsigned i = static_cast<unsigned>(index);
    return blocks[i / ZFCurve::KEY_BLOCK_COUNT] + i % ZFCurve::KEY_BLOCK_COUNT;
}

// Key index + step (step -1 to 2) from key index at k, whose place in its block is slot: within
// the block a pointer step.
inline const ZFCurveKey* KeyNear(ZFCurveKey* const* blocks, const ZFCurveKey* k, int index, int slot, int step)
{
    return slot + step >= 0 && slot + step < ZFCurve::KEY_BLOCK_COUNT ? k + step : KeyAt(blocks, index + step);
}

inline int SlotOf(int index)
{
    return static_cast<int>(static_cast<unsigned>(index) % ZFCurve::KEY_BLOCK_COUNT);
}

// As SecondsBetween(a, b) for b >= a.
inline double SecondsForward(int64_t a, int64_t b)
{
    return static_cast<double>(static_cast<uint64_t>(b) - static_cast<uint64_t>(a)) /
           static_cast<double>(ZTime::kTicksPerSecond);
}
// The index x of the time "since" seconds into segment g, "seconds" long, and its part past g
// as the segment's parameter u: true when x lies strictly inside the segment.
[[gnu::always_inline]] inline bool SegmentPosition(int g, double since, double seconds, double& x, float& u)
{
    const double dg = g;
    x = dg + since / seconds;
    if (!(x > dg && x < dg + 1)) return false;
    u = static_cast<float>(x - dg);
    return true;
}

[[gnu::always_inline]] inline float LinearValue(const ZFCurveKey& kg, const ZFCurveKey& kh, float u)
{
    return kg.mValue + (kh.mValue - kg.mValue) * u;
}

// Out of line, so that the hinted path stays a leaf.
[[gnu::noinline]] double IndexValue(const ZFCurve& curve, double x)
{
    return curve.EvaluateIndex(x);
}

[[gnu::noinline]] double SearchedValue(const ZFCurve& curve, ZTime time, int* lastIndex)
{
    return curve.EvaluateIndex(curve.KeyFind(time, lastIndex));
}

// The value of cubic segment g (keys kg and kh) at "since" seconds past key g, from its filled
// segment cache c: what EvaluateIndex gives at the index KeyFind computes.
template <class Cache>
[[gnu::always_inline]] inline double CubicValue(const ZFCurve& curve, const Cache& c, int g, const ZFCurveKey& kg,
                                                const ZFCurveKey& kh, double since)
{
    const double dg = g;
    const double x = dg + since / c.mSeconds;
    if (!(x > dg && x < dg + 1)) return IndexValue(curve, x);
    const float u = static_cast<float>(x - dg);
    if ((kg.mFlags & KFCURVE_WEIGHTED_ALL) == 0) return Bezier(kg.mValue, c.mP1, c.mP2, kh.mValue, u);
    return Bezier(kg.mValue, c.mP1, c.mP2, kh.mValue, SolveWeightedTime(c.mRightWeight, c.mLeftWeight, u));
}

} // namespace

ZFCurve::EvaluationCaches* ZFCurve::Caches() const
{
    if (mCaches) return mCaches.get();
    // Not for the first cubic segment evaluated: a curve evaluated once (a reader's or a writer's
    // single pose) works that segment out without them, as when memory is short.
    if (!mCubicEvaluated)
    {
        mCubicEvaluated = true;
        return nullptr;
    }
    mCaches = vyxplugins_200602_ZBaselib::ZMakeHookUnique<EvaluationCaches>();
    return mCaches.get();
}

double ZFCurve::EvaluateRefilled(int g, const ZFCurveKey* kg, const ZFCurveKey* kh, double seconds) const
{
    if (EvaluationCaches* caches = Caches())
    {
        FillSegmentCache(caches->mSegmentCache, g, *kg, *kh);
        return CubicValue(*this, caches->mSegmentCache, g, *kg, *kh, seconds);
    }
    // No memory for the caches: the segment is worked out for this call alone.
    SegmentCache once;
    FillSegmentCache(once, g, *kg, *kh);
    return CubicValue(*this, once, g, *kg, *kh, seconds);
}

[[gnu::always_inline]] inline bool ZFCurve::SegmentCacheHolds(int g, const ZFCurveKey& kg, const ZFCurveKey& kh,
                                                               const ZFCurveKey* before,
                                                               const ZFCurveKey* after) const
{
    // The handles depend on keys g - 1 to g + 2 (secants around both ends), the key count (the
    // end rules) and, for a TCB key g + 1, the TCB setting.
    if (!mCaches) return false;
    const SegmentCache& c = mCaches->mSegmentCache;
    if (c.mSegment != g || c.mKeyCount != mKeyCount) return false;
    // A missing neighbour (at either end) is compared with its own cache slot, which always
    // matches, so that all comparisons fold into one branch.
    const ZFCurveKey& b = before ? *before : c.mKeys[0];
    const ZFCurveKey& a = after ? *after : c.mKeys[3];
    // Two plain auto keys (not TCB): of their neighbours only times and values count.
    if (c.mFromSecants)
        return NoLaneSet(EvaluatedDifference(c.mKeys[1], kg) | EvaluatedDifference(c.mKeys[2], kh) |
                         ValueAndTimeDifference(c.mKeys[0], b) | ValueAndTimeDifference(c.mKeys[3], a));
    if (c.mTcbLeftEqualsRight != (IsCubicTcb(kh) && GetTcbLeftEqualsRight())) return false;
    return NoLaneSet(KeyDifference(c.mKeys[1], kg) | KeyDifference(c.mKeys[2], kh) | KeyDifference(c.mKeys[0], b) |
                     KeyDifference(c.mKeys[3], a));
}

void ZFCurve::FillSegmentCache(SegmentCache& c, int g, const ZFCurveKey& kg, const ZFCurveKey& kh) const
{
    const int n = mKeyCount;
    const int h = g + 1;
    const int slot = SlotOf(g);
    // The neighbours the handles depend on, where they exist.
    const ZFCurveKey* before = g > 0 ? KeyNear(mBlocks, &kg, g, slot, -1) : nullptr;
    const ZFCurveKey* after = h < n - 1 ? KeyNear(mBlocks, &kg, g, slot, 2) : nullptr;
    // Plain cubic auto keys without clamping (most segments) take their slopes from the three
    // secants around the segment, as KeyGetRightDerivative and KeyGetLeftDerivative do.
    auto plain = [](const ZFCurveKey& k)
    { return IsCubic(k) && IsAuto(k) && (k.mFlags & KFCURVE_GENERIC_CLAMP) == 0; };
    const bool fromSecants = plain(kg) && plain(kh);
    // Time moving on by one segment: segment g - 1 copied keys g - 2 to g + 1 and knows the
    // length of segment g and the secants over g - 1 and g; while those keys are unchanged only
    // key g + 2 is new.
    const bool shift = fromSecants && c.mFromSecants && before && c.mSegment == g - 1 && c.mKeyCount == n &&
                       NoLaneSet(KeyDifference(c.mKeys[2], kg) | KeyDifference(c.mKeys[3], kh)) &&
                       SameTimeAndValue(c.mKeys[1], *before);
    const double seconds = shift ? c.mNextSeconds : SecondsBetween(Ticks(kg.mTime), Ticks(kh.mTime));
    float r, l;
    if (fromSecants)
    {
        const double secantBefore = shift ? c.mSecants[1] : (before ? Secant(*before, kg) : 0.0);
        const double middle = shift ? c.mSecants[2] : Secant(kg, kh, seconds);
        double secantAfter = middle;
        if (after)
        {
            c.mNextSeconds = SecondsBetween(Ticks(kh.mTime), Ticks(after->mTime));
            secantAfter = Secant(kh, *after, c.mNextSeconds);
        }
        c.mSecants[0] = before ? secantBefore : middle;
        c.mSecants[1] = middle;
        c.mSecants[2] = secantAfter;
        // As AutoRightDerivative and AutoLeftDerivative take them.
        r = static_cast<float>(AutoDerivative(kg.mData0, middle, c.mSecants[0], false));
        l = static_cast<float>(AutoDerivative(kg.mData1, middle, secantAfter, true));
    }
    else
    {
        r = KeyGetRightDerivative(g);
        l = KeyGetLeftDerivative(h);
    }
    const float d = static_cast<float>(seconds);
    if ((kg.mFlags & KFCURVE_WEIGHTED_ALL) == 0)
    {
        c.mP1 = kg.mValue + r * d / 3.0f;
        c.mP2 = kh.mValue - l * d / 3.0f;
        c.mRightWeight = c.mLeftWeight = 0.0f;
    }
    else
    {
        c.mRightWeight = KeyGetRightWeight(g);
        c.mLeftWeight = KeyGetLeftWeight(h);
        c.mP1 = kg.mValue + r * d * c.mRightWeight;
        c.mP2 = kh.mValue - l * d * c.mLeftWeight;
    }
    if (shift)
    {
        for (int i = 0; i < 3; ++i)
            std::memcpy(&c.mKeys[i], &c.mKeys[i + 1], sizeof(ZFCurveKey));
    }
    else
    {
        if (before) std::memcpy(&c.mKeys[0], before, sizeof(ZFCurveKey));
        std::memcpy(&c.mKeys[1], &kg, sizeof(ZFCurveKey));
        std::memcpy(&c.mKeys[2], &kh, sizeof(ZFCurveKey));
    }
    if (after) std::memcpy(&c.mKeys[3], after, sizeof(ZFCurveKey));
    c.mSegment = g;
    c.mKeyCount = n;
    c.mTcbLeftEqualsRight = IsCubicTcb(kh) && GetTcbLeftEqualsRight();
    c.mFromSecants = fromSecants;
    c.mSeconds = seconds;
}

void ZFCurve::FillFastSegment(int g, const ZFCurveKey& kg, const ZFCurveKey& kh, const ZFCurveKey* before,
                              const ZFCurveKey* after) const
{
    // Called once the segment cache holds segment g, so the caches exist.
    FastSegment& f = mCaches->mFast;
    const SegmentCache& c = mCaches->mSegmentCache;
    const int64_t tg = Ticks(kg.mTime);
    const int64_t th = Ticks(kh.mTime);
    // The fast path takes tick differences below th - tg as signed numbers.
    if (!c.mFromSecants || (kg.mFlags & KFCURVE_WEIGHTED_ALL) != 0 || th <= tg ||
        static_cast<uint64_t>(th) - static_cast<uint64_t>(tg) > static_cast<uint64_t>(INT64_MAX))
    {
        mFastSegment = -1;
        return;
    }
    const int n = mKeyCount;
    auto place = [](int index)
    {
        const unsigned block = static_cast<unsigned>(index) / KEY_BLOCK_COUNT;
        return FastSegment::Place{static_cast<int>(block), (index - static_cast<int>(block) * KEY_BLOCK_COUNT) *
                                                               static_cast<int>(sizeof(ZFCurveKey))};
    };
    f.mLast = place(n - 1);
    f.mBefore = place(before ? g - 1 : g);
    const int slot = f.mBefore.mOffset / static_cast<int>(sizeof(ZFCurveKey));
    f.mSideBySide = before && after && slot + 3 < KEY_BLOCK_COUNT;
    if (!f.mSideBySide)
    {
        f.mOthers[0] = place(g);
        f.mOthers[1] = place(g + 1);
        f.mOthers[2] = place(after ? g + 2 : g + 1);
    }
    std::memcpy(f.mBytes, before ? before : &kg, 16);
    std::memcpy(f.mBytes + 16, after ? after : &kh, 16);
    std::memcpy(f.mBytes + 32, &kg, 32);
    std::memcpy(f.mBytes + 64, &kh, 32);
    f.mSeconds = c.mSeconds;
    f.mP[0] = kg.mValue;
    f.mP[1] = c.mP1;
    f.mP[2] = c.mP2;
    f.mP[3] = kh.mValue;
    f.mKeyCount = n;
    mFastSegment = g;
}

float ZFCurve::CubicSegment(int g, int h, float u) const
{
    const ZFCurveKey& kg = *KeyGetPtr(g);
    const ZFCurveKey& kh = *KeyGetPtr(h);
    const int slot = SlotOf(g);
    const ZFCurveKey* before = g > 0 ? KeyNear(mBlocks, &kg, g, slot, -1) : nullptr;
    const ZFCurveKey* after = h < mKeyCount - 1 ? KeyNear(mBlocks, &kg, g, slot, 2) : nullptr;
    EvaluationCaches* caches = Caches();
    SegmentCache once; // without memory for the caches
    SegmentCache& c = caches ? caches->mSegmentCache : once;
    if (!caches || !SegmentCacheHolds(g, kg, kh, before, after)) FillSegmentCache(c, g, kg, kh);
    if ((kg.mFlags & KFCURVE_WEIGHTED_ALL) == 0) return Bezier(kg.mValue, c.mP1, c.mP2, kh.mValue, u);
    return Bezier(kg.mValue, c.mP1, c.mP2, kh.mValue, SolveWeightedTime(c.mRightWeight, c.mLeftWeight, u));
}

float ZFCurve::EvaluateIndex(double x) const
{
    const int n = mKeyCount;
    if (n == 0) return mDefaultValue;
    if (n == 1 || !(x > 0.0)) return KeyGetPtr(0)->mValue;
    if (x >= n - 1) return KeyGetPtr(n - 1)->mValue;
    // x lies in (0, n - 1): truncation is its floor.
    int g = static_cast<int>(x);
    int h = x > g ? g + 1 : g;
    if (g == h) return KeyGetPtr(g)->mValue;
    float u = static_cast<float>(x - g);
    const ZFCurveKey& kg = *KeyGetPtr(g);
    const ZFCurveKey& kh = *KeyGetPtr(h);
    switch (kg.GetInterpolation())
    {
    case KFCURVE_INTERPOLATION_CONSTANT:
        return (kg.mFlags & KFCURVE_CONSTANT_NEXT) ? kh.mValue : kg.mValue;
    case KFCURVE_INTERPOLATION_LINEAR:
        return kg.mValue + (kh.mValue - kg.mValue) * u;
    case KFCURVE_INTERPOLATION_CUBIC:
        return CubicSegment(g, h, u);
    default:
        return 0.0f;
    }
}

namespace
{
// Whether keys g - 1 to g + 2 hold the kept bytes (see FastSegment): compared in 16-byte lanes,
// or with Wide in 32-byte ones, for 256-bit registers.
template <bool Wide>
[[gnu::always_inline]] inline bool KeptBytesHold(const unsigned char* kept, const unsigned char* before,
                                                 const unsigned char* kg, const unsigned char* kh,
                                                 const unsigned char* after)
{
    if constexpr (Wide)
    {
        const KeyLanes first = Lanes(before), last = Lanes(after);
        WideLanes keys[3], copies[3];
        keys[0] = __builtin_shufflevector(first, last, 0, 1, 2, 3);
        std::memcpy(&keys[1], kg, 32);
        std::memcpy(&keys[2], kh, 32);
        for (int i = 0; i < 3; ++i) std::memcpy(&copies[i], kept + 32 * i, 32);
        const WideLanes d = (keys[0] ^ copies[0]) | (keys[1] ^ copies[1]) | (keys[2] ^ copies[2]);
        return NoLaneSet(__builtin_shufflevector(d, d, 0, 1) | __builtin_shufflevector(d, d, 2, 3));
    }
    return NoLaneSet((Lanes(before) ^ AlignedLanes(kept)) | (Lanes(after) ^ AlignedLanes(kept + 16)) |
                     (Lanes(kg) ^ AlignedLanes(kept + 32)) | (Lanes(kg + 16) ^ AlignedLanes(kept + 48)) |
                     (Lanes(kh) ^ AlignedLanes(kept + 64)) | (Lanes(kh + 16) ^ AlignedLanes(kept + 80)));
}

// Time strictly inside the kept segment g, its keys unchanged and the time within the first and
// last keys: false when the kept segment cannot answer. With keys side by side, keys g - 1 to
// g + 2 follow each other in one block.
template <bool SideBySide, bool Wide, class Fast>
[[gnu::always_inline]] inline bool FastSegmentHolds(const Fast& f, ZFCurveKey* const* blocks, int64_t t, int64_t& tg)
{
    auto key = [&](const auto& place)
    { return reinterpret_cast<const unsigned char*>(blocks[place.mBlock]) + place.mOffset; };
    constexpr int size = sizeof(ZFCurveKey);
    const unsigned char* before = key(f.mBefore);
    const unsigned char* kg = SideBySide ? before + size : key(f.mOthers[0]);
    const unsigned char* kh = SideBySide ? before + 2 * size : key(f.mOthers[1]);
    const unsigned char* after = SideBySide ? before + 3 * size : key(f.mOthers[2]);
    const unsigned char* kept = f.mBytes;
    int64_t th, tn;
    std::memcpy(&tg, kept + 32 + offsetof(ZFCurveKey, mTime), 8);
    std::memcpy(&th, kept + 64 + offsetof(ZFCurveKey, mTime), 8);
    std::memcpy(&tn, key(f.mLast) + offsetof(ZFCurveKey, mTime), 8);
    return KeptBytesHold<Wide>(kept, before, kg, kh, after) && t > tg && t < th && t >= Ticks(blocks[0]->mTime) &&
           t <= tn;
}

// Where t lies in kept segment g (key g at tg, "seconds" long) as the parameter of its Bezier;
// false where the hinted path would not take it as inside. t - tg lies below the segment's tick
// span, which the fill made sure fits 64 signed bits.
[[gnu::always_inline]] inline bool FastSegmentPosition(int g, int64_t tg, double seconds, int64_t t, float& u)
{
    const double dg = g;
    const double since = static_cast<double>(t - tg) / static_cast<double>(ZTime::kTicksPerSecond);
    // x - dg is exact (x lies in [dg, dg + 1]), so the test is the hinted path's x > dg && x < dg + 1.
    const double w = (dg + since / seconds) - dg;
    if (!(w > 0.0 && w < 1.0)) return false;
    u = static_cast<float>(w);
    return true;
}

// The value the hinted path computes inside the kept segment, from the kept segment alone.
template <bool SideBySide, class Fast>
[[gnu::always_inline]] inline bool FastValue(const Fast& f, ZFCurveKey* const* blocks, int g, int64_t t,
                                             double& value)
{
    int64_t tg;
    float u;
    if (!FastSegmentHolds<SideBySide, false>(f, blocks, t, tg) || !FastSegmentPosition(g, tg, f.mSeconds, t, u))
        return false;
    value = Bezier4(f.mP, u);
    return true;
}
} // namespace

double ZFCurve::Evaluate(ZTime time, int* lastIndex) const
{
    const int g = *Hint(lastIndex);
    if (KeepsSegment(g))
    {
        if (!mCaches->mFast.mSideBySide) return EvaluateKept(time, lastIndex);
        double value;
        if (FastValue<true>(mCaches->mFast, mBlocks, g, Ticks(time), value)) return value;
    }
    return EvaluateHinted(time, lastIndex);
}

double ZFCurve::EvaluateKept(ZTime time, int* lastIndex) const
{
    double value;
    if (FastValue<false>(mCaches->mFast, mBlocks, *Hint(lastIndex), Ticks(time), value)) return value;
    return EvaluateHinted(time, lastIndex);
}

double ZFCurve::EvaluateHinted(ZTime time, int* lastIndex) const
{
    const int n = mKeyCount;
    if (n >= 2)
    {
        const int64_t t = Ticks(time);
        if (t >= Ticks(mBlocks[0]->mTime) && t <= Ticks(KeyAt(mBlocks, n - 1)->mTime))
        {
            // Strictly inside the hinted segment or the one after it (time stepping forward):
            // what KeyFind and EvaluateIndex compute, without their searches and calls.
            int* hint = Hint(lastIndex);
            int g = *hint;
            if (g >= 0 && g < n - 1)
            {
                const unsigned block = static_cast<unsigned>(g) / KEY_BLOCK_COUNT;
                int slot = g - static_cast<int>(block) * KEY_BLOCK_COUNT;
                const ZFCurveKey* kg = mBlocks[block] + slot;
                const ZFCurveKey* kh = KeyNear(mBlocks, kg, g, slot, 1);
                int64_t tg = Ticks(kg->mTime);
                int64_t th = Ticks(kh->mTime);
                if (t > th && t > tg && g + 2 < n)
                {
                    const ZFCurveKey* next = KeyNear(mBlocks, kg, g, slot, 2);
                    if (t == Ticks(next->mTime))
                    {
                        *hint = g + 1;
                        return next->mValue;
                    }
                    if (t < Ticks(next->mTime))
                    {
                        ++g;
                        slot = slot + 1 < KEY_BLOCK_COUNT ? slot + 1 : 0;
                        kg = kh;
                        kh = next;
                        tg = th;
                        th = Ticks(next->mTime);
                    }
                }
                if (t > tg && t < th)
                {
                    *hint = g;
                    const double since = SecondsForward(tg, t);
                    const int interpolation = kg->GetInterpolation();
                    if (interpolation == KFCURVE_INTERPOLATION_CUBIC)
                    {
                        const ZFCurveKey* before = g > 0 ? KeyNear(mBlocks, kg, g, slot, -1) : nullptr;
                        const ZFCurveKey* after = g + 2 < n ? KeyNear(mBlocks, kg, g, slot, 2) : nullptr;
                        if (!SegmentCacheHolds(g, *kg, *kh, before, after)) return EvaluateRefilled(g, kg, kh, since);
                        // The segment is evaluated a second time: keep it for the fast path (not
                        // at the first, so that time moving on a segment per call does not pay for it).
                        if (mFastSegment != g || mCaches->mFast.mKeyCount != n) FillFastSegment(g, *kg, *kh, before, after);
                        return CubicValue(*this, mCaches->mSegmentCache, g, *kg, *kh, since);
                    }
                    double x;
                    float u;
                    if (!SegmentPosition(g, since, SecondsForward(tg, th), x, u)) return IndexValue(*this, x);
                    switch (interpolation)
                    {
                    case KFCURVE_INTERPOLATION_CONSTANT:
                        return (kg->mFlags & KFCURVE_CONSTANT_NEXT) ? kh->mValue : kg->mValue;
                    case KFCURVE_INTERPOLATION_LINEAR:
                        return LinearValue(*kg, *kh, u);
                    default:
                        return 0.0f;
                    }
                }
                // At a key's time: what KeyFind and EvaluateIndex give there.
                if (tg < th && (t == th || t == tg))
                {
                    *hint = g;
                    return t == th ? kh->mValue : kg->mValue;
                }
            }
            return SearchedValue(*this, time, lastIndex);
        }
    }
    return EvaluateOutsideKeys(time, lastIndex);
}

namespace
{
// A segment's index, first key time and length (or last key time) with where one time lies in
// it: the same for every curve whose segment has the same index and times. Set first to a
// length no segment has.
struct PlacedSegment
{
    int mSegment = 0;
    int64_t mStart = 0;
    uint64_t mSpan = ~uint64_t(0);
    bool mInside = false;
    float mU = 0.0f;

    bool Holds(int g, int64_t start, uint64_t span) const
    {
        // One branch for the three comparisons.
        return ((static_cast<uint64_t>(static_cast<uint32_t>(mSegment ^ g)) |
                 (static_cast<uint64_t>(mStart) ^ static_cast<uint64_t>(start)) | (mSpan ^ span)) == 0);
    }
    void Set(int g, int64_t start, uint64_t span)
    {
        mSegment = g;
        mStart = start;
        mSpan = span;
    }
};

// Where key index mIndex lies: its block and its slot in the block. Worked out again only for
// another index: the curves of a batch mostly have as many keys and the same hint.
struct KeyPlace
{
    int mIndex = -1;
    unsigned mBlock = 0;
    int mSlot = 0;

    // For an index that is not negative.
    const KeyPlace& Of(int index)
    {
        if (index != mIndex)
        {
            mIndex = index;
            mBlock = static_cast<unsigned>(index) / ZFCurve::KEY_BLOCK_COUNT;
            mSlot = static_cast<int>(static_cast<unsigned>(index) % ZFCurve::KEY_BLOCK_COUNT);
        }
        return *this;
    }
    const ZFCurveKey* In(ZFCurveKey* const* blocks) const { return blocks[mBlock] + mSlot; }
};

// What the curves of one batch share: the time, and where it lies in the segment placed last
// of each kind. A kept segment's length is positive and a linear segment's last key lies
// after its first: neither matches the unset spans.
struct BatchShared
{
    explicit BatchShared(ZTime time) : mTime(time), mT(Ticks(time))
    {
        mLinear.mStart = INT64_MAX;
        mLinear.mSpan = static_cast<uint64_t>(INT64_MIN);
    }
    ZTime mTime;
    int64_t mT;
    PlacedSegment mCubic, mLinear;
    KeyPlace mLast, mAt;
};
} // namespace

// EvaluateEach and EvaluateTriples, compiled once for each processor kind.
struct ZFCurveBatch
{
    // Asks for the keys that evaluating c from the hint reads: the one before it to the second
    // after it. Only addresses are formed outside the block; a prefetch faults nothing.
    [[gnu::always_inline]] static void PrefetchKeysFrom(const ZFCurve& c, int hint)
    {
        if (static_cast<unsigned>(hint) >= static_cast<unsigned>(c.mKeyCount)) return;
        const uintptr_t at = reinterpret_cast<uintptr_t>(KeyAt(c.mBlocks, hint));
        __builtin_prefetch(reinterpret_cast<const void*>(at - sizeof(ZFCurveKey)));
        __builtin_prefetch(reinterpret_cast<const void*>(at + 2 * sizeof(ZFCurveKey)));
    }

    // One curve of the batch: value as c.Evaluate(time, &hint) gives it.
    template <bool Wide>
    [[gnu::always_inline]] static void One(BatchShared& s, const ZFCurve& c, int& hint, double& value)
    {
        const int64_t t = s.mT;
        const int g = hint;
        const int n = c.mKeyCount;
        int64_t tg;
        // The kept cubic segment, as Evaluate takes it first.
        if (c.KeepsSegment(g))
        {
            const ZFCurve::FastSegment& fast = c.mCaches->mFast;
            if (__builtin_expect(fast.mSideBySide, true) ? FastSegmentHolds<true, Wide>(fast, c.mBlocks, t, tg)
                                                          : FastSegmentHolds<false, Wide>(fast, c.mBlocks, t, tg))
            {
                PlacedSegment& cubic = s.mCubic;
                const double seconds = fast.mSeconds;
                const uint64_t span = std::bit_cast<uint64_t>(seconds);
                if (!cubic.Holds(g, tg, span))
                {
                    cubic.Set(g, tg, span);
                    cubic.mInside = FastSegmentPosition(g, tg, seconds, t, cubic.mU);
                }
                if (cubic.mInside)
                {
                    value = Bezier4(fast.mP, cubic.mU);
                    return;
                }
            }
        }
        // Strictly inside the hinted linear segment: the hinted path's value, which keeps the hint.
        else if (n >= 2 && g >= 0 && g < n - 1 && t >= Ticks(c.mBlocks[0]->mTime) &&
                 t <= Ticks(s.mLast.Of(n - 1).In(c.mBlocks)->mTime))
        {
            const ZFCurveKey* kg = s.mAt.Of(g).In(c.mBlocks);
            const ZFCurveKey* kh = KeyNear(c.mBlocks, kg, g, s.mAt.mSlot, 1);
            tg = Ticks(kg->mTime);
            const int64_t th = Ticks(kh->mTime);
            if (t > tg && t < th && kg->GetInterpolation() == KFCURVE_INTERPOLATION_LINEAR)
            {
                PlacedSegment& linear = s.mLinear;
                if (!linear.Holds(g, tg, static_cast<uint64_t>(th)))
                {
                    linear.Set(g, tg, static_cast<uint64_t>(th));
                    double x;
                    linear.mInside = SegmentPosition(g, SecondsForward(tg, t), SecondsForward(tg, th), x, linear.mU);
                }
                if (linear.mInside)
                {
                    value = LinearValue(*kg, *kh, linear.mU);
                    return;
                }
            }
        }
        value = c.Evaluate(s.mTime, &hint);
    }

    template <bool Wide>
    [[gnu::always_inline]] static void Each(const ZFCurve* const* curves, int count, ZTime time, int* hints,
                                            double* values)
    {
        BatchShared s(time);
        for (int i = 0; i < count; ++i) One<Wide>(s, *curves[i], hints[i], values[i]);
    }

    template <bool Wide>
    [[gnu::always_inline]] static void Triples(ZFCurve* const (*curves)[3], int count, ZTime time, int* const* hints,
                                               double* const* values)
    {
        BatchShared s(time);
        for (int g = 0; g < count; ++g)
        {
            // The next group's keys asked for while this group is worked out: in a deep chain
            // they have mostly left the caches since the last frame.
            if (g + 1 < count)
                for (int i = 0; i < 3; ++i)
                    PrefetchKeysFrom(*curves[g + 1][i], hints[g + 1][i]);
#pragma GCC unroll 3
            for (int i = 0; i < 3; ++i) One<Wide>(s, *curves[g][i], hints[g][i], values[g][i]);
        }
    }

#if VYX_WIDE_REGISTERS
    // The same in 256-bit registers. No fused multiply-add: the bits stay those of the separate
    // products and sums.
    [[gnu::target("avx2")]] static void EachWide(const ZFCurve* const* curves, int count, ZTime time, int* hints,
                                                 double* values)
    {
        Each<true>(curves, count, time, hints, values);
    }
    [[gnu::target("avx2")]] static void TriplesWide(ZFCurve* const (*curves)[3], int count, ZTime time,
                                                    int* const* hints, double* const* values)
    {
        Triples<true>(curves, count, time, hints, values);
    }
#endif
};

void ZFCurve::EvaluateEach(const ZFCurve* const* curves, int count, ZTime time, int* hints, double* values)
{
#if VYX_WIDE_REGISTERS
    if (vyxplugins_200602_ZBaselib::UseWideRegisters()) return ZFCurveBatch::EachWide(curves, count, time, hints, values);
#endif
    ZFCurveBatch::Each<false>(curves, count, time, hints, values);
}

void ZFCurve::EvaluateTriples(ZFCurve* const (*curves)[3], int count, ZTime time, int* const* hints,
                              double* const* values)
{
#if VYX_WIDE_REGISTERS
    if (vyxplugins_200602_ZBaselib::UseWideRegisters())
        return ZFCurveBatch::TriplesWide(curves, count, time, hints, values);
#endif
    ZFCurveBatch::Triples<false>(curves, count, time, hints, values);
}

double ZFCurve::EvaluateOutsideKeys(ZTime time, int* lastIndex) const
{
    const int n = mKeyCount;
    if (n == 0) return mDefaultValue;
    if (n >= 2)
    {
        const int64_t t = Ticks(time);
        const ZFCurveKey& first = *mBlocks[0];
        const ZFCurveKey& last = *KeyAt(mBlocks, n - 1);
        const int64_t t0 = Ticks(first.mTime);
        const int64_t tn = Ticks(last.mTime);
        using Wide = __int128;
        const Wide span = Wide(tn) - t0;
        // Keep slope: a straight line for c whole key spans (without end for -1), then held.
        if (mPreExtrapolation == KFCURVE_EXTRAPOLATION_KEEP_SLOPE && t < t0)
        {
            const int c = mPreExtrapolationCount;
            bool held = c != -1 && Wide(t) < Wide(t0) - span * c;
            double seconds = held ? -SecondsBetween(t0, tn) * c : SecondsBetween(t0, t);
            return static_cast<float>(first.mValue + KeyGetRightDerivative(0) * seconds);
        }
        if (mPostExtrapolation == KFCURVE_EXTRAPOLATION_KEEP_SLOPE && t > tn)
        {
            const int c = mPostExtrapolationCount;
            bool held = c != -1 && Wide(t) > Wide(tn) + span * c;
            double seconds = held ? SecondsBetween(t0, tn) * c : SecondsBetween(tn, t);
            return static_cast<float>(last.mValue + KeyGetLeftDerivative(n - 1) * seconds);
        }
    }
    return EvaluateIndex(KeyFindWithExtrapolation(time, lastIndex));
}

double ZFCurve::EvaluateCached(ZTime time, int* lastIndex)
{
    if (Ticks(time) == mCacheTime && mCacheTime != KTIME_INFINITE) return mCacheValue;
    mCacheValue = static_cast<float>(Evaluate(time, lastIndex));
    mCacheTime = Ticks(time);
    return mCacheValue;
}

bool ZFCurve::CacheClear()
{
    mCacheTime = KTIME_INFINITE;
    mCacheValue = 0.0f;
    return true;
}

bool ZFCurve::CacheSet(ZTime time, double value)
{
    mCacheTime = Ticks(time);
    mCacheValue = static_cast<float>(value);
    return true;
}

float ZFCurve::SegmentDerivative(int g, int h, double x) const
{
    const ZFCurveKey& kg = *KeyGetPtr(g);
    const ZFCurveKey& kh = *KeyGetPtr(h);
    float u = static_cast<float>(x - g);
    double dSeconds = SecondsBetween(Ticks(kg.mTime), Ticks(kh.mTime));
    switch (kg.GetInterpolation())
    {
    case KFCURVE_INTERPOLATION_LINEAR:
        return static_cast<float>((kh.mValue - kg.mValue) / dSeconds);
    case KFCURVE_INTERPOLATION_CUBIC:
    {
        float d = static_cast<float>(dSeconds);
        float r = KeyGetRightDerivative(g);
        float l = KeyGetLeftDerivative(h);
        if ((kg.mFlags & KFCURVE_WEIGHTED_ALL) == 0)
        {
            float p1 = kg.mValue + r * d / 3.0f;
            float p2 = kh.mValue - l * d / 3.0f;
            return BezierDerivative(kg.mValue, p1, p2, kh.mValue, u) / d;
        }
        float wR = KeyGetRightWeight(g);
        float wL = KeyGetLeftWeight(h);
        float s = SolveWeightedTime(wR, wL, u);
        float p1 = kg.mValue + r * d * wR;
        float p2 = kh.mValue - l * d * wL;
        float dy = BezierDerivative(kg.mValue, p1, p2, kh.mValue, s);
        float dx = BezierDerivative(0.0f, wR, 1.0f - wL, 1.0f, s);
        return dx == 0.0f ? 0.0f : dy / (d * dx);
    }
    default:
        return 0.0f;
    }
}

float ZFCurve::EvaluateLeftDerivative(ZTime time, int* lastIndex) const
{
    const int n = mKeyCount;
    if (n < 2) return 0.0f;
    double x = KeyFind(time, lastIndex);
    int g = static_cast<int>(std::floor(x));
    int h = static_cast<int>(std::ceil(x));
    if (x < 0.0 || h > n - 1) return 0.0f;
    if (g == h) return KeyGetLeftDerivative(g);
    return SegmentDerivative(g, h, x);
}

float ZFCurve::EvaluateRightDerivative(ZTime time, int* lastIndex) const
{
    const int n = mKeyCount;
    if (n < 2) return 0.0f;
    double x = KeyFind(time, lastIndex);
    int g = static_cast<int>(std::floor(x));
    int h = static_cast<int>(std::ceil(x));
    if (h > n - 1 || x < 0.0) return 0.0f;
    if (g == h) return KeyGetRightDerivative(h);
    return SegmentDerivative(g, h, x);
}

// ---------------------------------------------------------------------------------------------
// Extrema of a cubic segment

int ZFCurve::KeyGetExtremumTimes(int a, ZTime& first, ZTime& second) const
{
    if (a < 0 || a >= mKeyCount - 1) return 0;
    const ZFCurveKey& ka = *KeyGetPtr(a);
    const ZFCurveKey& kb = *KeyGetPtr(a + 1);
    const int64_t ta = Ticks(ka.mTime);
    const int64_t tb = Ticks(kb.mTime);
    float d = static_cast<float>(SecondsBetween(ta, tb));
    float p0 = ka.mValue;
    float p1 = ka.mValue + KeyGetRightDerivative(a) * d / 3.0f;
    float p2 = kb.mValue - KeyGetLeftDerivative(a + 1) * d / 3.0f;
    float p3 = kb.mValue;
    float qa = 3 * p3 - 9 * p2 + 9 * p1 - 3 * p0;
    float qb = 6 * p2 - 12 * p1 + 6 * p0;
    float qc = 3 * p1 - 3 * p0;
    float roots[2];
    int count = 0;
    if (qa == 0.0f)
    {
        // A quadratic segment: its derivative is linear.
        if (qb == 0.0f) return 0;
        roots[count++] = -qc / qb;
    }
    else
    {
        float disc = qb * qb - 4 * qa * qc;
        if (disc < 0.0f) return 0;
        if (disc == 0.0f)
        {
            roots[count++] = -qb / (2 * qa);
        }
        else
        {
            float sq = std::sqrt(disc);
            float s1 = (sq - qb) / (2 * qa);
            float s2 = (-qb - sq) / (2 * qa);
            if (s1 > s2)
            {
                float t = s1;
                s1 = s2;
                s2 = t;
            }
            roots[count++] = s1;
            roots[count++] = s2;
        }
    }
    ZTime* outs[2] = {&first, &second};
    int found = 0;
    for (int i = 0; i < count; ++i)
    {
        if (!(roots[i] > 0.0f && roots[i] < 1.0f)) continue;
        __int128 t = static_cast<__int128>(ta) + TicksFromSeconds(static_cast<double>(roots[i]) * d);
        if (t > ta && t < tb) *outs[found++] = MakeTime(static_cast<int64_t>(t));
    }
    return found;
}

int ZFCurve::KeyGetExtremumValues(int index, float& first, float& second) const
{
    ZTime t1, t2;
    int count = KeyGetExtremumTimes(index, t1, t2);
    if (count > 0) first = static_cast<float>(Evaluate(t1));
    if (count > 1) second = static_cast<float>(Evaluate(t2));
    return count;
}

int ZFCurve::KeyGetExtrema(int index, ZTime& firstTime, float& firstValue, ZTime& secondTime,
                           float& secondValue) const
{
    int count = KeyGetExtremumTimes(index, firstTime, secondTime);
    if (count > 0) firstValue = static_cast<float>(Evaluate(firstTime));
    if (count > 1) secondValue = static_cast<float>(Evaluate(secondTime));
    return count;
}

// ---------------------------------------------------------------------------------------------
// Key spacing

void ZFCurve::KeyGetPeriods(ZTime& average, ZTime& smallest, ZTime& largest) const
{
    if (mKeyCount < 2)
    {
        average = MakeTime(KTIME_INFINITE);
        smallest = MakeTime(KTIME_INFINITE);
        largest = MakeTime(0);
        return;
    }
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    __int128 sum = 0;
    for (int i = 1; i < mKeyCount; ++i)
    {
        int64_t d = TickGap(Ticks(KeyGetPtr(i - 1)->mTime), Ticks(KeyGetPtr(i)->mTime));
        lo = d < lo ? d : lo;
        hi = d > hi ? d : hi;
        sum += d;
    }
    average = MakeTime(static_cast<int64_t>(sum / (mKeyCount - 1)));
    smallest = MakeTime(lo);
    largest = MakeTime(hi);
}

ZTime ZFCurve::KeyGetPeriods(bool* isUniform, ZTime* average, ZTime* largest) const
{
    ZTime avg, lo, hi;
    KeyGetPeriods(avg, lo, hi);
    if (isUniform)
    {
        int64_t tolerance = TicksFromSeconds(0.0001);
        int64_t a = Ticks(avg);
        int64_t dl = Ticks(lo) - a, dh = Ticks(hi) - a;
        *isUniform = mKeyCount >= 2 && (dl < 0 ? -dl : dl) < tolerance && (dh < 0 ? -dh : dh) < tolerance;
    }
    if (average) *average = avg;
    if (largest) *largest = hi;
    return avg;
}

int ZFCurve::KeyCheckUniform(ZTime& firstTime, ZTime& firstPeriod) const
{
    if (mKeyCount == 0) return 1;
    firstTime = KeyGetPtr(0)->mTime;
    int64_t period = mKeyCount >= 2 ? TickGap(Ticks(firstTime), Ticks(KeyGetPtr(1)->mTime)) : 0;
    firstPeriod = MakeTime(period);
    bool uniform = mKeyCount >= 2;
    for (int i = 1; i < mKeyCount; ++i)
    {
        const ZFCurveKey& prev = *KeyGetPtr(i - 1);
        const ZFCurveKey& k = *KeyGetPtr(i);
        if (k.GetInterpolation() & ~prev.GetInterpolation()) return 0;
        int mode = k.GetTangentMode();
        if (IsCubic(k) && mode != KFCURVE_TANGEANT_AUTO && mode != KFCURVE_TANGEANT_AUTO_BREAK) return 0;
        __int128 d = static_cast<__int128>(TickGap(Ticks(prev.mTime), Ticks(k.mTime))) - period;
        if (d > 1 || d < -1) uniform = false;
    }
    return uniform ? 2 : 1;
}

bool ZFCurve::HasPlainAutoKeys() const
{
    for (int i = 1; i < mKeyCount; ++i)
    {
        const ZFCurveKey& k = *KeyGetPtr(i);
        if (IsCubic(k) && k.GetTangentMode() == KFCURVE_TANGEANT_AUTO && k.mData0 == 0.0f && k.mData1 == 0.0f)
            return true;
    }
    return false;
}

bool ZFCurve::KeyIsPlainAuto(int index) const
{
    const ZFCurveKey& k = *KeyGetPtr(index);
    return IsCubic(k) && (k.mFlags & KFCURVE_TANGEANT_AUTO) && KeyGetLeftAuto(index, false) == 0.0f &&
           KeyGetRightAuto(index, false) == 0.0f && !KeyIsLeftWeighted(index) && !KeyIsRightWeighted(index);
}

// ---------------------------------------------------------------------------------------------
// Extended key indices

int ZFCurve::KeyGetCountAll() const
{
    if (mKeyCount < 2) return mKeyCount;
    int pre = mPreExtrapolationCount > 0 ? mPreExtrapolationCount : 0;
    int post = mPostExtrapolationCount > 0 ? mPostExtrapolationCount : 0;
    int64_t all = mKeyCount + (static_cast<int64_t>(pre) + post) * (mKeyCount - 1);
    return all > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(all);
}

int ZFCurve::ExtendedKeyToKey(int e, int* region) const
{
    const int n = mKeyCount;
    int r = 0, key = 0;
    if (n < 2)
    {
        r = e < 0 ? 0 : (e == 0 ? 2 : 4);
    }
    else
    {
        int64_t pre = mPreExtrapolationCount > 0 ? mPreExtrapolationCount : 0;
        int64_t post = mPostExtrapolationCount > 0 ? mPostExtrapolationCount : 0;
        int64_t preKeys = pre * (n - 1);
        int64_t postKeys = post * (n - 1);
        if (e < 0)
        {
            r = 0;
            key = 0;
        }
        else if (e < preKeys)
        {
            r = 1;
            key = mPreExtrapolation == KFCURVE_EXTRAPOLATION_CONST ? 0 : static_cast<int>(e % (n - 1));
        }
        else if (e < preKeys + n)
        {
            r = 2;
            key = static_cast<int>(e - preKeys);
        }
        else if (e < preKeys + n + postKeys)
        {
            r = 3;
            int64_t k = e - preKeys - n;
            key =
                mPostExtrapolation == KFCURVE_EXTRAPOLATION_CONST ? n - 1 : static_cast<int>(k % (n - 1)) + 1;
        }
        else
        {
            r = 4;
            key = n - 1;
        }
    }
    if (region) *region = r;
    return key;
}

ZFCurveKey* ZFCurve::ExtendedKeyGetPtr(int e) const
{
    if (mKeyCount == 0) return nullptr;
    return KeyGetPtr(ExtendedKeyToKey(e));
}

ZTime ZFCurve::ExtendedKeyGetTime(int e) const
{
    if (mKeyCount == 0) return MakeTime(0);
    int region = 0;
    int key = ExtendedKeyToKey(e, &region);
    __int128 t = Ticks(KeyGetPtr(key)->mTime);
    const int n = mKeyCount;
    if (n < 2) return MakeTime(static_cast<int64_t>(t));
    const __int128 span = static_cast<__int128>(Ticks(KeyGetPtr(n - 1)->mTime)) - Ticks(KeyGetPtr(0)->mTime);
    const int64_t preKeys =
        static_cast<int64_t>(mPreExtrapolationCount > 0 ? mPreExtrapolationCount : 0) * (n - 1);
    if (region == 1 && mPreExtrapolation != KFCURVE_EXTRAPOLATION_CONST)
        t -= (preKeys / (n - 1) - e / (n - 1)) * span;
    else if (region == 3 && mPostExtrapolation != KFCURVE_EXTRAPOLATION_CONST)
        t += ((e - preKeys - n) / (n - 1) + 1) * span;
    if (t > INT64_MAX) t = INT64_MAX;
    if (t < INT64_MIN) t = INT64_MIN;
    return MakeTime(static_cast<int64_t>(t));
}

} // namespace vyxplugins_200602_ZFCurve
