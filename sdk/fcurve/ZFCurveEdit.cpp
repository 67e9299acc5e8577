// Editing that moves keys or takes keys from another curve: inserting on the curve, setting
// a key from the cached value, moving and offsetting keys, removing ranges, appending and
// replacing spans. The tangents next to a change are saved and re-applied.
#include "sdk/fcurve/ZFCurve.h"

#include "sdk/base/ZHookMemory.h"
#include "sdk/fcurve/ZFCurveInternal.h"
#include "sdk/fcurve/ZFCurveTangent.h"

#include <cmath>

namespace vyxplugins_200602_ZFCurve
{
using namespace detail;

namespace
{

bool IsInfiniteStart(ZTime t)
{
    // Values below the constant count as infinite too, whereas the stop test asks for an exact
    // match.
    return Ticks(t) <= KTIME_MINUS_INFINITE;
}
bool IsInfiniteStop(ZTime t)
{
    return Ticks(t) == KTIME_INFINITE;
}

// Index of the key at exactly this time, or -1.
int FindExact(const ZFCurve& c, int64_t t)
{
    // Binary search that relies on the keys being in rising time order. An empty curve starts with
    // hi = -1, skips the loop and gives -1.
    int lo = 0, hi = c.KeyGetCount() - 1;
    while (lo <= hi)
    {
        int mid = (lo + hi) / 2;
        int64_t tm = Ticks(c.KeyGetPtr(mid)->mTime);
        if (tm == t) return mid;
        if (tm < t)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

// Index of the first key at or after a time (the count when none).
int FirstAtOrAfter(const ZFCurve& c, int64_t t)
{
    // hi starts at the count, as that is a possible answer. Keys at 10, 20 and 30 give 1 for time
    // 20 and 3 for time 31.
    int lo = 0, hi = c.KeyGetCount();
    while (lo < hi)
    {
        int mid = (lo + hi) / 2;
        if (Ticks(c.KeyGetPtr(mid)->mTime) < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void StepParameters(int mode, float& tension, float& continuity)
{
    tension = 0.0f;
    continuity = 0.0f;
    // In the Kochanek-Bartels form a tension of 1 scales the tangents to zero, while a continuity
    // of -1 lets each side follow its own segment.
    if (mode == KFCURVE_SETKEY_STEP_TENSION)
        tension = 1.0f;
    else if (mode == KFCURVE_SETKEY_STEP_CONTINUITY)
        continuity = -1.0f;
}

bool IsStepMode(int mode)
{
    return mode == KFCURVE_SETKEY_STEP_TENSION || mode == KFCURVE_SETKEY_STEP_CONTINUITY;
}

// Sets a key that already lies at the cached time; its sides stay, flattened for step modes.
void SetExistingKeyFromCache(ZFCurve& curve, int e, ZTime time, float value, int interp, int tmode, int mode,
                             bool wholeKey)
{
    const bool cubic = interp == KFCURVE_INTERPOLATION_CUBIC;
    // TCB is settled first, and auto and user are tested only for keys that are not TCB. Auto must
    // match exactly under the mask; the other two just need their bit set.
    const bool targetTcb = cubic && (tmode & KFCURVE_TANGEANT_TCB);
    const bool targetAuto = cubic && !targetTcb && (tmode & 0x700) == KFCURVE_TANGEANT_AUTO;
    const bool targetUser = cubic && !targetTcb && (tmode & KFCURVE_TANGEANT_USER);
    // Both sides are read before the key is rewritten, because the setters below replace its
    // tangent data.
    ZFCurveTangentInfo left = curve.KeyGetLeftTangentInfo(e);
    ZFCurveTangentInfo right = curve.KeyGetRightTangentInfo(e);
    if (!wholeKey)
    {
        // Without wholeKey the key keeps its interpolation and takes only the cached value and
        // time.
        curve.KeySetValue(e, value);
        curve.KeySetTime(e, time);
    }
    else if (targetTcb)
    {
        float t, c;
        StepParameters(mode, t, c);
        curve.KeySetTCB(e, time, value, t, c, 0.0f);
    }
    else
    {
        // The zero slopes and default weights only fill the call; the saved sides are applied
        // again at the end.
        curve.KeySet(e, time, value, interp, tmode, 0.0f, 0.0f, KFCURVE_WEIGHTED_NONE, KFCURVE_DEFAULT_WEIGHT_FLOAT,
                     KFCURVE_DEFAULT_WEIGHT_FLOAT, 0.0f, 0.0f);
    }
    // This also runs when wholeKey is false, so a step mode changes the tangents even of a key
    // that otherwise keeps its settings.
    if (IsStepMode(mode))
    {
        left.mDerivative = right.mDerivative = 0.0f;
        left.mAuto = right.mAuto = 100.0f;
        if (targetAuto)
            curve.KeySetTangentMode(e, tmode | KFCURVE_GENERIC_BREAK);
        else if (targetUser)
            curve.KeySetTangentMode(e, KFCURVE_TANGEANT_USER);
        else if (targetTcb)
        {
            float t, c;
            StepParameters(mode, t, c);
            // Slots 0, 1 and 2 of a TCB key hold tension, continuity and bias. They are written
            // here as well because the KeySetTCB call above is skipped without wholeKey.
            curve.KeySetDataFloat(e, 0, t);
            curve.KeySetDataFloat(e, 1, c);
            curve.KeySetDataFloat(e, 2, 0.0f);
        }
    }
    curve.KeySetLeftTangentInfo(e, left, false);
    curve.KeySetRightTangentInfo(e, right, false);
}

// TCB keys among the given ones keep their tension and refit continuity and bias to their sides.
void RefitTcbKeys(ZFCurve& curve, const int (&idx)[3], const ZFCurveTangentInfo* const (&lefts)[3],
                  const ZFCurveTangentInfo* const (&rights)[3])
{
    // The three arrays run in parallel: lefts[k] and rights[k] hold the slopes that key idx[k] is
    // to have on its two sides.
    for (int k = 0; k < 3; ++k)
    {
        const ZFCurveKey& key = *curve.KeyGetPtr(idx[k]);
        if (!IsCubicTcb(key)) continue;
        double tension = key.mData0, continuity = 0.0, bias = 0.0;
        ComputeTcbFromDerivatives(curve, idx[k], lefts[k]->mDerivative, rights[k]->mDerivative, tension,
                                  continuity, bias);
        curve.KeySetDataFloat(idx[k], 0, static_cast<float>(tension));
        curve.KeySetDataFloat(idx[k], 1, static_cast<float>(continuity));
        curve.KeySetDataFloat(idx[k], 2, static_cast<float>(bias));
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Inserting and setting keys

int ZFCurve::KeyInsert(ZTime time, int* lastIndex)
{
    mCacheTime = KTIME_INFINITE;
    ZFCurveKey key;
    key.Init();
    // Evaluated before the key is added, so the key lies on the present curve. Its auto tangents
    // can still change the shape around it, which KeyInsertKeepShape is there to prevent.
    key.Set(time, static_cast<float>(Evaluate(time, lastIndex)), KFCURVE_INTERPOLATION_CUBIC,
            KFCURVE_TANGEANT_AUTO);
    return KeyAdd(time, key, lastIndex);
}

int ZFCurve::KeyInsertKeepShape(ZTime time, int* lastIndex)
{
    const int n = mKeyCount;
    // An empty curve has no shape to keep, so a plain insert does and the new key has index 0.
    if (n == 0)
    {
        KeyInsert(time, lastIndex);
        return 0;
    }
    // Rounding up gives the key at or after the time. With four keys and a fractional index of
    // 1.4, j is 2 and key 1, where the split segment begins, becomes the model for the new key.
    double f = KeyFind(time, lastIndex);
    int j = static_cast<int>(std::ceil(f));
    if (j > n - 1) j = n - 1;
    if (j < 0) j = 0;
    // A key at exactly this time is returned unchanged.
    if (KeyGetPtr(j)->mTime == time) return j;
    const ZFCurveKey& model = *KeyGetPtr(j >= 1 ? j - 1 : 0);
    int interpolation = model.GetInterpolation();
    int tangentMode = model.GetTangentMode(true);
    // A value already cached for this time is used as it is.
    if (mCacheTime != Ticks(time)) CacheSet(time, Evaluate(time, lastIndex));
    // The shape-keeping mode re-fits the neighbours' tangents to the split segment.
    KeyAddFromCache(lastIndex, interpolation, tangentMode, KFCURVE_SETKEY_KEEP_SHAPE, true,
                    MakeTime(KTIME_INFINITE), 0.0);
    // KeyAddFromCache reports only success, so the new key is looked up by its tick count.
    int index = FindExact(*this, Ticks(time));
    return index >= 0 ? index : j;
}

bool ZFCurve::KeyAddFromCache(int* lastIndex, int interpolation, int tangentMode, int mode, bool wholeKey,
                              ZTime time, double tolerance)
{
    // An infinite time means the cached time stays. Another time replaces it while the cached
    // value remains, so the value can be placed at a time other than the one it was read at.
    if (!IsInfiniteStop(time)) mCacheTime = Ticks(time);
    if (!CacheIsValid()) return false;
    Batch batch(*this);
    return KeyAddFromCacheImpl(lastIndex, interpolation, tangentMode, mode, wholeKey, time, tolerance);
}

// Finds the keys around the cached time, then either resets a key already there or adds one
// between them. The neighbours' sides are saved before the insertion and re-applied after it, or
// refitted in the shape-keeping mode. The unnamed time is not needed, since the caller has already
// put it into the cache.
bool ZFCurve::KeyAddFromCacheImpl(int* lastIndex, int interp, int tmode, int mode, bool wholeKey, ZTime,
                                  double tolerance)
{
    // Held in locals because edits can reset the cache.
    const ZTime cachedTime = MakeTime(mCacheTime);
    const float cachedValue = mCacheValue;
    const int n = mKeyCount;
    const bool cubic = interp == KFCURVE_INTERPOLATION_CUBIC;
    const bool targetTcb = cubic && (tmode & KFCURVE_TANGEANT_TCB);
    const bool targetAuto = cubic && !targetTcb && (tmode & 0x700) == KFCURVE_TANGEANT_AUTO;

    // These starting values describe an empty curve: no key on the left and, as hi equals the
    // count, none on the right.
    double x = -0.5;
    int lo = -1, hi = 0, existing = -1;
    if (n > 0)
    {
        x = KeyFind(cachedTime, nullptr);
        // The tolerance is a fraction of the distance between keys. With 0.05, an index of 2.03
        // gives lo = 2 and hi = 2, so key 2 is reused; 2.4 gives 2 and 3, so a key is added
        // between them.
        lo = static_cast<int>(std::floor(x + tolerance));
        hi = static_cast<int>(std::ceil(x - tolerance));
        if (!(tolerance > 0.0))
        {
            // Without a tolerance only a key at exactly the cached time is set: settle on tick
            // counts, as the fractional index is rounded and can land on a key one tick away.
            const int after = FirstAtOrAfter(*this, mCacheTime);
            // lo and hi become equal only when a key has exactly the cached tick count; otherwise
            // they are the two neighbours.
            hi = after;
            lo = after < n && Ticks(KeyGetPtr(after)->mTime) == mCacheTime ? after : after - 1;
        }
        if (lo == hi)
        {
            existing = lo;
            // With a key already at this place there is no segment to split.
            if (mode == KFCURVE_SETKEY_KEEP_SHAPE) return false;
        }
        if (lo < -1) lo = -1;
        if (hi > n) hi = n;
    }

    if (existing >= 0)
    {
        SetExistingKeyFromCache(*this, existing, cachedTime, cachedValue, interp, tmode, mode, wholeKey);
        return true;
    }

    // A new key between lo and hi (either may be missing).
    const bool hasLeft = lo >= 0;
    const bool hasRight = hi < n;
    ZFCurveTangentInfo leftOfLeft, rightOfLeft, leftOfRight, rightOfRight;
    // The sides must be read before KeyAdd, because a key also stores the left side of the key
    // after it and a new key in between disturbs that.
    if (hasLeft)
    {
        leftOfLeft = KeyGetLeftTangentInfo(lo);
        rightOfLeft = KeyGetRightTangentInfo(lo);
    }
    if (hasRight)
    {
        leftOfRight = KeyGetLeftTangentInfo(hi);
        rightOfRight = KeyGetRightTangentInfo(hi);
    }
    if (hasLeft && !hasRight) leftOfRight = leftOfLeft;
    if (hasRight && !hasLeft) rightOfLeft = rightOfRight;

    // Taken while the curve still has its old shape. Using it for both sides lets the curve pass
    // through the new key without a corner.
    float slope = EvaluateLeftDerivative(cachedTime);
    ZFCurveTangentInfo newLeft, newRight;
    newLeft.mDerivative = newRight.mDerivative = slope;

    ZFCurveKey key;
    key.Init();
    if (!cubic)
    {
        key.Set(cachedTime, cachedValue, interp, tmode, 0.0f, 0.0f);
    }
    else if (targetTcb)
    {
        float t, c;
        StepParameters(mode, t, c);
        key.SetTCB(cachedTime, cachedValue, t, c, 0.0f);
    }
    else if (targetAuto && IsStepMode(mode))
    {
        key.Set(cachedTime, cachedValue, interp, tmode | KFCURVE_GENERIC_BREAK, 100.0f, 0.0f);
    }
    else
    {
        // The zero slopes are replaced once the key is in place, when its sides can be set by
        // index.
        key.Set(cachedTime, cachedValue, interp, tmode, 0.0f, 0.0f);
    }
    int e = KeyAdd(cachedTime, key, lastIndex);
    if (e < 0) return false;

    // Step modes override the measured slope, so both sides become flat.
    if (IsStepMode(mode))
    {
        newLeft.mDerivative = newRight.mDerivative = 0.0f;
        newLeft.mAuto = newRight.mAuto = 100.0f;
    }

    // Refitting needs a cubic segment with a key at both ends, and a TCB key cannot take a slope
    // directly. Outside these conditions the mode adds an ordinary key.
    const bool keepShape = mode == KFCURVE_SETKEY_KEEP_SHAPE && cubic && !targetTcb && hasLeft && hasRight;
    if (keepShape)
    {
        // Auto sides are applied as the auto parameters that give the slope at the new key.
        newLeft.mAuto = static_cast<float>(KeyAutoLeftParameter(*this, e, slope));
        newRight.mAuto = static_cast<float>(KeyAutoRightParameter(*this, e, slope));
    }
    KeySetLeftTangentInfo(e, newLeft, false);
    KeySetRightTangentInfo(e, newRight, false);
    // The former key hi now sits at e + 1 and gets back the left side it had. When the shape is
    // kept, the refit below sets it instead.
    if (hasRight && !keepShape) KeySetLeftTangentInfo(e + 1, leftOfRight, false);

    if (hasLeft && !hasRight && e >= 1)
    {
        // The old last key now has a right side: take it from its left side.
        const int end = e - 1;
        const ZFCurveKey& k = *KeyGetPtr(end);
        // User and broken keys, and auto keys with a parameter other than 0, carry a side of their
        // own that has to be forced through. For an unbroken key the left side is then written
        // again, so both sides hold the same values.
        bool force = IsCubicUserOrBreak(k) || (IsCubicAuto(k) && leftOfLeft.mAuto != 0.0f);
        KeySetRightTangentInfo(end, leftOfLeft, force);
        // 100 is also the parameter the step modes give to their flat sides.
        if (IsCubicAuto(k) && (k.mFlags & KFCURVE_GENERIC_BREAK)) KeySetRightAuto(end, 100.0f);
        if (force && !(k.mFlags & KFCURVE_GENERIC_BREAK)) KeySetLeftTangentInfo(end, leftOfLeft, force);
    }
    else if (hasRight && !hasLeft && e + 1 < mKeyCount)
    {
        const int end = e + 1;
        const ZFCurveKey& k = *KeyGetPtr(end);
        // Mirror case of the one above: a key was added before the first one, so the old first key
        // gains a left side, copied from its right.
        bool force = IsCubicUserOrBreak(k) || (IsCubicAuto(k) && rightOfRight.mAuto != 0.0f);
        KeySetLeftTangentInfo(end, rightOfRight, force);
        if (force && !(k.mFlags & KFCURVE_GENERIC_BREAK)) KeySetRightTangentInfo(end, rightOfRight, force);
    }

    if (keepShape)
    {
        const int nIndex = e - 1;
        const int rIndex = e + 1;
        ZFCurveKey& nk = *KeyGetPtr(nIndex);
        ZFCurveKey& ek = *KeyGetPtr(e);
        bool split = false;
        float newNRight = 0.0f, newRLeft = 0.0f;
        // A weighted segment is a Bezier curve in time as well, so splitting it needs new weights
        // on both halves.
        if (IsCubic(nk) && !IsTcb(nk) && ((nk.mFlags | ek.mFlags) & KFCURVE_WEIGHTED_ALL))
        {
            split = true;
            // Position of the new key within the segment, from 0 to 1: an index of 2.4 with lo = 2
            // gives 0.4.
            float u = static_cast<float>(x - lo);
            float wR = rightOfLeft.mWeight;
            float wL = leftOfRight.mWeight;
            // Finds the curve parameter t at which the time polynomial, with control points 0, wR,
            // 1 - wL and 1, reaches u.
            float t = SolveWeightedTime(wR, wL, u);
            // De Casteljau subdivision of those four control times at t. x0123 is the split point
            // itself, and the other results are the control times of the two halves.
            float x01 = t * wR;
            float x12 = wR + t * (1.0f - wL - wR);
            float x23 = 1.0f - (1.0f - t) * wL;
            float x012 = x01 + t * (x12 - x01);
            float x123 = x12 + t * (x23 - x12);
            float x0123 = x012 + t * (x123 - x012);
            // Weights are relative to the length of their own segment, so the left half divides by
            // u and the right half by 1 - u. With both weights 0.5 and u = 0.5, t is 0.5 and the
            // outer weights stay 0.5, while those at the new key become 0.25.
            newNRight = x01 / u;
            newRLeft = (1.0f - x23) / (1.0f - u);
            KeySetRightTangentWeight(nIndex, newNRight);
            KeySetLeftTangentWeight(e, (x0123 - x012) / u);
            KeySetRightTangentWeight(e, (x123 - x0123) / (1.0f - u));
            KeySetLeftTangentWeight(rIndex, newRLeft);
        }
        // Computed again now that the weights may have changed.
        if (IsCubicAuto(ek))
        {
            KeySetLeftAuto(e, static_cast<float>(KeyAutoLeftParameter(*this, e, slope)));
            KeySetRightAuto(e, static_cast<float>(KeyAutoRightParameter(*this, e, slope)));
        }
        ZFCurveTangentInfo nRight = rightOfLeft;
        ZFCurveTangentInfo rLeft = leftOfRight;
        if (split)
        {
            nRight.mWeight = newNRight;
            nRight.mWeighted = true;
            rLeft.mWeight = newRLeft;
            rLeft.mWeighted = true;
        }
        // The new key has changed the distance to the neighbour, so an auto key needs another
        // parameter to give the slope it had before.
        if (IsCubicAuto(nk))
        {
            KeySetLeftAuto(nIndex,
                           static_cast<float>(KeyAutoLeftParameter(*this, nIndex, leftOfLeft.mDerivative)));
            KeySetRightAuto(
                nIndex, static_cast<float>(KeyAutoRightParameter(*this, nIndex, rightOfLeft.mDerivative)));
        }
        else if (split)
        {
            // A key that is not auto stores its slope itself, so it needs writing only when the
            // split changed its weight.
            KeySetRightTangentInfo(nIndex, nRight, true);
        }
        const ZFCurveKey& rk = *KeyGetPtr(rIndex);
        // The left side of the right neighbour is stored on the new key. For a neighbour that is
        // not cubic, it is therefore the new key's auto mode that decides.
        if (IsCubicAuto(rk) || (!IsCubic(rk) && IsCubicAuto(ek)))
        {
            KeySetLeftAuto(rIndex,
                           static_cast<float>(KeyAutoLeftParameter(*this, rIndex, leftOfRight.mDerivative)));
            if (IsCubicAuto(rk))
                KeySetRightAuto(rIndex, static_cast<float>(
                                            KeyAutoRightParameter(*this, rIndex, rightOfRight.mDerivative)));
        }
        else
        {
            KeySetLeftTangentInfo(rIndex, rLeft, true);
        }
        const int idx[3] = {nIndex, rIndex, e};
        const ZFCurveTangentInfo* lefts[3] = {&leftOfLeft, &leftOfRight, &newLeft};
        const ZFCurveTangentInfo* rights[3] = {&rightOfLeft, &rightOfRight, &newRight};
        // Comes last, as the fit works from the curve with its new key and weights in place.
        RefitTcbKeys(*this, idx, lefts, rights);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Moving keys

int ZFCurve::KeyMove(int i, ZTime newTime)
{
    if (i < 0 || i >= mKeyCount) return -1;
    Batch batch(*this);
    // The move step is the smallest gap allowed between a moved key and its neighbour.
    const int64_t step = Ticks(GetMoveStep());
    const int64_t target = Ticks(newTime);
    const int64_t old = Ticks(KeyGetPtr(i)->mTime);
    if (target <= old)
    {
        // Moving back, only the previous key can be in the way. With a step of 100 and that key at
        // 1000, a target of 1100 is accepted, and 1099 takes the slower path below. A target
        // before the previous key gives a negative gap and goes there too.
        if (i == 0 || TickGap(Ticks(KeyGetPtr(i - 1)->mTime), target) >= step)
        {
            // The order does not change, so the key keeps its index and can be moved in place.
            KeySetTime(i, newTime);
            return i;
        }
    }
    else if (i == mKeyCount - 1 || TickGap(target, Ticks(KeyGetPtr(i + 1)->mTime)) >= step)
    {
        KeySetTime(i, newTime);
        return i;
    }

    ZFCurveKey copy = *KeyGetPtr(i);
    // The first free time: never at a key or less than one step after one.
    int64_t freeTime = target;
    // Each round looks for another key in the step before freeTime or exactly at it, and moves on
    // to one step after that key. With a step of 100, keys at 1000 and 1100 and a target of 1050,
    // freeTime becomes 1100, then 1200, where it stays.
    for (;;)
    {
        int k = FirstAtOrAfter(*this, freeTime > INT64_MIN + step ? freeTime - step + 1 : INT64_MIN);
        // The moved key is still in the curve and must not block its own move.
        while (k < mKeyCount && k == i)
            ++k;
        if (k >= mKeyCount || Ticks(KeyGetPtr(k)->mTime) > freeTime) break;
        int64_t occupied = Ticks(KeyGetPtr(k)->mTime);
        // Adding another step would overflow, so the search ends here.
        if (occupied > INT64_MAX - step) break;
        freeTime = occupied + step;
    }

    // Removing and adding a key disturbs the left sides of the key after the old place and of the
    // one after the new place. Both are saved together with their times, because their indices
    // shift.
    ZFCurveTangentInfo ownLeft = KeyGetLeftTangentInfo(i);
    bool hasNext = i + 1 < mKeyCount;
    int64_t nextTime = hasNext ? Ticks(KeyGetPtr(i + 1)->mTime) : 0;
    ZFCurveTangentInfo nextLeft = hasNext ? KeyGetLeftTangentInfo(i + 1) : ZFCurveTangentInfo();
    int dest = FirstAtOrAfter(*this, freeTime);
    bool hasDest = dest < mKeyCount && dest != i;
    int64_t destTime = hasDest ? Ticks(KeyGetPtr(dest)->mTime) : 0;
    ZFCurveTangentInfo destLeft = hasDest ? KeyGetLeftTangentInfo(dest) : ZFCurveTangentInfo();

    KeyRemove(i);
    int v = KeyAdd(MakeTime(freeTime), copy);
    if (v < 0) return -1;
    if (hasDest)
    {
        // Looked up by time, as the index from before the move no longer holds.
        int d = FindExact(*this, destTime);
        if (d >= 0) KeySetLeftTangentInfo(d, destLeft);
    }
    if (hasNext)
    {
        int d = FindExact(*this, nextTime);
        if (d >= 0) KeySetLeftTangentInfo(d, nextLeft);
    }
    // The first key has no segment on its left, so there is no side to restore.
    if (v > 0) KeySetLeftTangentInfo(v, ownLeft);
    return v;
}

void ZFCurve::KeyOffset(bool selectedOnly, ZTime delta, float valueDelta)
{
    Batch batch(*this);
    const int64_t d = Ticks(delta);
    if (!selectedOnly)
    {
        // The same shift for each key leaves the gaps as they are, so no check for free room is
        // needed.
        for (int i = 0; i < mKeyCount; ++i)
        {
            KeyIncTime(i, delta);
            KeyIncValue(i, valueDelta);
        }
        return;
    }
    const int64_t step = Ticks(GetMoveStep());
    // The selected keys are remembered by time: moves change indices but not the other keys' times.
    int selected = KeyGetSelectionCount();
    if (selected == 0) return;
    // Without memory for the times nothing is moved.
    auto times = vyxplugins_200602_ZBaselib::ZMakeHookBuffer<int64_t>(static_cast<size_t>(selected));
    if (!times) return;
    int m = 0;
    // The second condition keeps the writes inside the buffer, which has room for exactly the
    // counted selection.
    for (int i = 0; i < mKeyCount && m < selected; ++i)
    {
        if (KeyGetSelected(i)) times[m++] = Ticks(KeyGetPtr(i)->mTime);
    }
    // Visit towards the direction of the move so that keys do not overtake each other.
    const bool forward = d <= 0;
    // With selected keys at 0 and 100 and a shift of 100, the last one goes first: 100 moves to
    // 200, which frees 100 for the key from 0.
    for (int visited = 0; visited < m; ++visited)
    {
        int i = FindExact(*this, times[forward ? visited : m - 1 - visited]);
        if (i < 0) continue;
        int64_t t = TickSum(Ticks(KeyGetPtr(i)->mTime), d);
        // Only the neighbour in the direction of the move can be in the way; an end key has none.
        bool free = forward ? (i == 0 || TickGap(Ticks(KeyGetPtr(i - 1)->mTime), t) >= step)
                            : (i == mKeyCount - 1 || TickGap(t, Ticks(KeyGetPtr(i + 1)->mTime)) >= step);
        // The value is changed first, while i still names this key; KeyMove can give it another
        // index.
        KeyIncValue(i, valueDelta);
        if (free)
            KeyIncTime(i, delta);
        else
            KeyMove(i, MakeTime(t));
    }
}

// ---------------------------------------------------------------------------------------------
// Removing ranges

bool ZFCurve::KeyRemove(int first, int last)
{
    const int n = mKeyCount;
    if (n == 0) return false;
    // Indices outside the curve are cut to its ends. If that leaves first after last, nothing is
    // removed and the result is still true.
    if (first < 0) first = 0;
    if (last > n - 1) last = n - 1;
    Batch batch(*this);
    // Kept in case the last key goes: an emptied curve then takes this value as its constant.
    float firstValue = KeyGetPtr(0)->mValue;
    if (first == last)
    {
        KeyRemove(first);
    }
    else if (first == 0 && last == n - 1)
    {
        KeyClear();
    }
    else if (first < last)
    {
        // The left side of the key after the range is stored on the last key to be removed, so it
        // has to be read first.
        ZFCurveTangentInfo info = last + 1 < n ? KeyGetLeftTangentInfo(last + 1) : ZFCurveTangentInfo();
        RemoveSlots(first, last - first + 1);
        // The argument is the number of blocks still needed: up to KEY_BLOCK_COUNT keys give 1,
        // one key more gives 2.
        if (mKeyCount > 0) FreeBlocks((mKeyCount - 1) / KEY_BLOCK_COUNT + 1);
        // The key that followed the range has moved down to index first.
        if (first < mKeyCount) KeySetLeftTangentInfo(first, info);
        mCacheTime = KTIME_INFINITE;
        CallbackAddEvent(KFCURVEEVENT_KEYREMOVE, first);
        CallbackAddEvent(KFCURVEEVENT_KEYREMOVE, last);
    }
    if (mKeyCount == 0) SetValue(firstValue);
    return true;
}

bool ZFCurve::KeyRemoveSpan(ZTime start, ZTime stop)
{
    const int n = mKeyCount;
    if (n == 0) return false;
    // Exactly the keys strictly between the two times, found on tick counts: a fractional
    // index is a rounded double and would take a key one tick outside the span for one at its end.
    const int64_t t0 = Ticks(start);
    // The test for INT64_MAX keeps t0 + 1 from overflowing. With keys at 10, 20 and 30 and a span
    // from 10 to 30, a and b are both 1 and only the key at 20 goes.
    const int a = t0 == INT64_MAX ? n : FirstAtOrAfter(*this, t0 + 1);
    const int b = FirstAtOrAfter(*this, Ticks(stop)) - 1;
    // No key in between still counts as success; false means the curve was empty.
    if (a > b) return true;
    return KeyRemove(a, b);
}

// ---------------------------------------------------------------------------------------------
// Appending and replacing

int ZFCurve::AppendCurve(const ZFCurve& source, ZTime time, float leftSlope, bool weighted, float weight)
{
    ZFCurveTangentInfo info;
    info.mDerivative = leftSlope;
    info.mWeighted = weighted;
    info.mWeight = weight;
    return AppendCurve(source, time, info);
}

int ZFCurve::AppendCurve(const ZFCurve& source, ZTime time, const ZFCurveTangentInfo& firstLeft)
{
    const int sn = source.mKeyCount;
    // Appending a curve to itself is refused, as its keys would grow while they are being read.
    if (sn == 0 || &source == this) return 0;
    // Key times of either curve may come from files: the shifted times saturate instead of
    // overflowing, and keys pushed beyond the time range are not appended.
    const int64_t sourceStart = Ticks(source.KeyGetPtr(0)->mTime);
    // The first source key lands on the given time and the others keep their distance from it:
    // source keys at 100 and 150 appended at 500 go to 500 and 550.
    auto shifted = [&](int g)
    { return TickSum(Ticks(time), TickGap(sourceStart, Ticks(source.KeyGetPtr(g)->mTime))); };
    if (!ResizeKeyBuffer(mKeyCount + sn)) return 0;
    Batch batch(*this);
    const bool hadKeys = mKeyCount > 0;
    int added = 0;
    // When the last key lies at or after the given time the new keys may fall among existing ones,
    // so each is placed by KeyAdd. Otherwise they can simply be put at the end.
    if (hadKeys && Ticks(KeyGetPtr(mKeyCount - 1)->mTime) >= Ticks(time))
    {
        int hint = 0;
        for (int g = 0; g < sn; ++g)
        {
            int o = KeyAdd(MakeTime(shifted(g)), source, g, &hint);
            if (o < 0) break;
            ++added;
            if (o >= 1)
            {
                // The segment after the new key keeps the left side it had.
                ZFCurveKey& prev = *KeyGetPtr(o - 1);
                // A key keeps the left side of its successor in mData1, mData16[1] and the
                // next-left flag. The previous key still holds the side for the key after the new
                // one, so it is handed on before the previous key receives the new key's own left
                // side.
                ZFCurveKey& cur = *KeyGetPtr(o);
                cur.mData1 = prev.mData1;
                cur.mData16[1] = prev.mData16[1];
                cur.mFlags =
                    (cur.mFlags & ~KFCURVE_WEIGHTED_NEXT_LEFT) | (prev.mFlags & KFCURVE_WEIGHTED_NEXT_LEFT);
                KeySetLeftTangentInfo(o, g > 0 ? source.KeyGetLeftTangentInfo(g) : firstLeft);
            }
        }
    }
    else
    {
        for (int g = 0; g < sn; ++g)
        {
            // Saturated times stop rising, and KeyAppend needs each key to come after the one
            // before it.
            if (g > 0 && shifted(g) <= shifted(g - 1)) break;
            int o = KeyAppend(MakeTime(shifted(g)), source, g);
            if (o < 0) break;
            ++added;
            // firstLeft shapes the joint to the old keys, so it has no use on a curve that was
            // empty.
            if (g == 0 && hadKeys) KeySetLeftTangentInfo(o, firstLeft);
        }
    }
    mCacheTime = KTIME_INFINITE;
    mCacheValue = 0.0f;
    // Can be less than the source's key count when the loop stopped early.
    return added;
}

// Tells ReplaceImpl how to change values while pasting. valueOffset and mirror act on the pasted
// keys, restOffset and mirrorRest on the keys after them, and the two factors are blended across
// the span. The defaults paste the keys unchanged.
struct ZFCurve::ReplaceOptions
{
    enum Kind
    {
        Plain,
        Offset,
        Scale
    } kind = Plain;
    float valueOffset = 0.0f;
    float restOffset = 0.0f;
    bool mirror = false;
    bool mirrorRest = false;
    float startFactor = 1.0f;
    float endFactor = 1.0f;
};

namespace
{
// value -> offset - value with the stored slopes of user and break keys negated.
void MirrorKey(ZFCurveKey& k, float offset)
{
    // With an offset of 10 a value of 3 becomes 7 and a slope of 2 becomes -2. mData1 belongs to
    // the left side of the next key, so callers also have to treat the key before a mirrored run.
    k.mValue = offset - k.mValue;
    if (IsCubicUserOrBreak(k))
    {
        k.mData0 = -k.mData0;
        k.mData1 = -k.mData1;
    }
}
} // namespace

void ZFCurve::Replace(const ZFCurve& source, ZTime start, ZTime stop, bool keepSpan, bool fillWhenEmpty,
                      ZTime offset)
{
    ReplaceImpl(source, start, stop, keepSpan, fillWhenEmpty, offset, ReplaceOptions());
}

void ZFCurve::ReplaceAndOffset(const ZFCurve& source, ZTime start, ZTime stop, float valueOffset,
                               float restOffset, bool mirror, bool mirrorRest, bool keepSpan,
                               bool fillWhenEmpty, ZTime offset)
{
    ReplaceOptions o;
    o.kind = ReplaceOptions::Offset;
    o.valueOffset = valueOffset;
    o.restOffset = restOffset;
    o.mirror = mirror;
    o.mirrorRest = mirrorRest;
    ReplaceImpl(source, start, stop, keepSpan, fillWhenEmpty, offset, o);
}

void ZFCurve::ReplaceAndScale(const ZFCurve& source, ZTime start, ZTime stop, float startFactor,
                              float endFactor, bool keepSpan, bool fillWhenEmpty, ZTime offset)
{
    ReplaceOptions o;
    o.kind = ReplaceOptions::Scale;
    o.startFactor = startFactor;
    o.endFactor = endFactor;
    ReplaceImpl(source, start, stop, keepSpan, fillWhenEmpty, offset, o);
}

void ZFCurve::ReplaceImpl(const ZFCurve& source, ZTime start, ZTime stop, bool keepSpan, bool fillWhenEmpty,
                          ZTime offset, const ReplaceOptions& options)
{
    // The source would lose its keys in the removal below before they are read.
    if (&source == this) return;
    Batch batch(*this);
    const int sn = source.mKeyCount;
    int64_t s0 = Ticks(start), s1 = Ticks(stop);
    const int64_t off = sn > 0 ? Ticks(offset) : 0;
    bool startFinite = !IsInfiniteStart(start);
    bool stopFinite = !IsInfiniteStop(stop);
    int lo = -1, hi = -1;
    if (sn > 0)
    {
        // An infinite end becomes the time of the source's first or last key, so from here on a
        // source with keys has a finite span.
        if (!startFinite) s0 = Ticks(source.KeyGetPtr(0)->mTime);
        if (!stopFinite) s1 = Ticks(source.KeyGetPtr(sn - 1)->mTime);
        int h = 0;
        lo = static_cast<int>(std::ceil(source.KeyFind(MakeTime(s0), &h)));
        hi = static_cast<int>(std::floor(source.KeyFind(MakeTime(s1), &h)));
        if (lo < 0) lo = 0;
        if (hi > sn - 1) hi = sn - 1;
        // Without keepSpan the span shrinks to the keys inside it. Source keys at 10, 20 and 30
        // with a span from 12 to 28 give lo = hi = 1, so both ends become 20.
        if (!keepSpan && lo <= hi)
        {
            s0 = Ticks(source.KeyGetPtr(lo)->mTime);
            s1 = Ticks(source.KeyGetPtr(hi)->mTime);
        }
    }
    const int64_t ts = TickSum(s0, off);
    const int64_t te = TickSum(s1, off);
    // One tick outside the target span on either side, saturating at the limits of the time range.
    const int64_t beforeStart = TickSum(ts, -1);
    const int64_t afterStop = TickSum(te, 1);
    const bool tsFinite = sn > 0 || startFinite;
    const bool teFinite = sn > 0 || stopFinite;
    const bool hadKeys = mKeyCount > 0;

    // Slopes and values at the edges must be read before the keys are removed, as they describe
    // the old curve.
    float ls = EvaluateLeftDerivative(MakeTime(ts));
    float rs = EvaluateRightDerivative(MakeTime(te));
    float before = tsFinite ? static_cast<float>(Evaluate(MakeTime(beforeStart))) : 0.0f;
    float after = teFinite ? static_cast<float>(Evaluate(MakeTime(afterStop))) : 0.0f;

    // KeyRemoveSpan spares keys exactly at its ends. Scaling passes the span itself and so leaves
    // those at ts and te, while the other kinds pass one tick more on each side to remove them as
    // well.
    if (options.kind == ReplaceOptions::Scale)
        KeyRemoveSpan(MakeTime(ts), MakeTime(te));
    else
        KeyRemoveSpan(MakeTime(tsFinite ? beforeStart : ts), MakeTime(teFinite ? afterStop : te));

    if (sn == 0)
    {
        // A source without keys leaves a gap, or the span is filled with its default value. Then
        // the keys one tick outside hold the old values, so the change happens within a single
        // tick.
        if (!fillWhenEmpty) return;
        ZFCurveKey key;
        key.Init();
        auto addUser = [&](int64_t t, float v)
        {
            key.Set(MakeTime(t), v, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 0.0f, 0.0f);
            return KeyAdd(MakeTime(t), key);
        };
        if (tsFinite) addUser(beforeStart, before);
        if (teFinite) addUser(afterStop, after);
        if (tsFinite)
        {
            int a = addUser(ts, source.mDefaultValue);
            if (a >= 0)
            {
                KeySetLeftDerivative(a, 0.0f);
                KeySetRightDerivative(a, 0.0f);
            }
        }
        if (teFinite)
        {
            int b = addUser(te, source.mDefaultValue);
            if (b >= 0)
            {
                KeySetRightDerivative(b, 0.0f);
                KeySetLeftDerivative(b, 0.0f);
            }
        }
        return;
    }

    mCacheTime = KTIME_INFINITE;
    int hint = 0;
    // Rounds to the nearest key because KeyFind can be slightly off: 1.9999 gives 2, where
    // rounding down would give 1.
    int g = static_cast<int>(std::floor(source.KeyFind(MakeTime(s0), &hint) + 0.5));
    if (g < 0) g = 0;
    const bool offsetValues =
        options.kind == ReplaceOptions::Offset && std::fabs(options.valueOffset) > 0.0000001f;
    // INT64_MIN stands for no key pasted so far.
    int64_t firstPasted = INT64_MIN, lastPasted = INT64_MIN;
    int addHint = 0;
    for (; g < sn && Ticks(source.KeyGetPtr(g)->mTime) <= s1; ++g)
    {
        // Works on a copy, so the source keeps its values.
        ZFCurveKey key = *source.KeyGetPtr(g);
        int64_t t = TickSum(Ticks(key.mTime), off);
        if (offsetValues)
        {
            if (options.mirror)
                MirrorKey(key, options.valueOffset);
            else
                key.mValue += options.valueOffset;
        }
        else if (options.kind == ReplaceOptions::Scale && s1 != s0)
        {
            // u runs from 0 at s0 to 1 at s1. With factors 1 and 3, a value of 4 halfway is
            // multiplied by 2 and becomes 8. The test above excludes a span of zero length, which
            // would divide by zero.
            double u = SecondsBetween(s0, Ticks(key.mTime)) / SecondsBetween(s0, s1);
            key.mValue =
                static_cast<float>(key.mValue * ((1.0 - u) * options.startFactor + u * options.endFactor));
        }
        if (KeyAdd(MakeTime(t), key, &addHint) < 0) break;
        if (firstPasted == INT64_MIN) firstPasted = t;
        lastPasted = t;
    }
    if (firstPasted == INT64_MIN) return;
    // Found again by time, since each KeyAdd can shift indices.
    int fp = FindExact(*this, firstPasted);
    int lp = FindExact(*this, lastPasted);
    // The key before the pasted ones stores the left slope of the first of them, which has to
    // change sign with it.
    if (offsetValues && options.mirror && fp >= 1 && IsCubicUserOrBreak(*KeyGetPtr(fp - 1)))
        KeyGetPtr(fp - 1)->mData1 = -KeyGetPtr(fp - 1)->mData1;
    // Gives the curve its old slope again where it enters the span. An infinite start has no such
    // edge.
    if (options.kind == ReplaceOptions::Scale && startFinite)
    {
        int a = FirstAtOrAfter(*this, ts);
        if (a < mKeyCount) KeySetLeftDerivative(a, ls);
    }
    else if (startFinite && hadKeys && fp >= 0 && (KeyGetPtr(fp)->mFlags & 0x500))
    {
        KeySetLeftDerivative(fp, ls);
    }
    // The same for the slope at which the curve leaves the span.
    if (stopFinite && lp >= 0 && (KeyGetPtr(lp)->mFlags & 0x500)) KeySetRightDerivative(lp, rs);
    if (options.kind == ReplaceOptions::Offset && std::fabs(options.restOffset) > 0.0000001f && lp >= 0)
    {
        // Moves the keys after the pasted run so that they can follow on from it.
        for (int i = lp + 1; i < mKeyCount; ++i)
        {
            ZFCurveKey& k = *KeyGetPtr(i);
            if (options.mirrorRest)
                MirrorKey(k, options.restOffset);
            else
                k.mValue += options.restOffset;
            // The value is written straight into the key, so the change has to be reported here.
            CallbackAddEvent(KFCURVEEVENT_EDITVALUE, i);
        }
        // The last pasted key holds the left slope of the first key after it, so it is negated
        // together with the mirrored rest.
        if (options.mirrorRest && IsCubicUserOrBreak(*KeyGetPtr(lp)))
            KeyGetPtr(lp)->mData1 = -KeyGetPtr(lp)->mData1;
    }
}

} // namespace vyxplugins_200602_ZFCurve
