/*
 * Stores grids of control points for two surface kinds and keeps the per-direction arrays of the
 * first in step with its counts, orders and types. The points themselves belong to the geometry
 * base, and GridSize vets the counts for both kinds before the base is asked for room. On a NURBS
 * surface, SetOrder and InitControlPoints may come in either order, as both resize the knots. Knot
 * and multiplicity values must be filled in after InitControlPoints, which discards the old ones.
 */
#include "sdk/scene/ZVyxNurb.h"

#include <climits>
#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Reallocates a hook-memory array to n items (freed for n <= 0), zero-filling new items; false,
// with the array and its size unchanged, when memory runs out.
template <class T> bool ResizeRaw(T*& array, int& size, int n)
{
    if (n <= 0)
    {
        ZFree(array);
        array = nullptr;
        size = 0;
        return true;
    }
    T* grown = static_cast<T*>(ZRealloc(array, static_cast<size_t>(n) * sizeof(T)));
    if (!grown) return false;
    if (n > size) memset(grown + size, 0, static_cast<size_t>(n - size) * sizeof(T));
    array = grown;
    size = n;
    return true;
}

template <class T> void FreeRaw(T*& array, int& size)
{
    ResizeRaw(array, size, 0);
}

// The number of points of a grid, or -1 for a negative count or one past an int.
int GridSize(int uCount, int vCount)
{
    if (uCount < 0 || vCount < 0) return -1;
    // Multiplied in 64 bits so that the range check sees the true product: 65536 x 65536 is
    // 4294967296, past an int, and gives -1.
    const long long n = static_cast<long long>(uCount) * vCount;
    return n > INT_MAX ? -1 : static_cast<int>(n);
}
} // namespace

ZVyxNurb::ZVyxNurb(ZVyxSdkManager* manager) : ZVyxGeometry(manager)
{
    Reset();
}

ZVyxNurb::~ZVyxNurb()
{
    Reset();
}

void ZVyxNurb::FreeArrays()
{
    FreeRaw(mUKnots, mUKnotSize);
    FreeRaw(mVKnots, mVKnotSize);
    FreeRaw(mUMultiplicity, mUMultiplicitySize);
    FreeRaw(mVMultiplicity, mVMultiplicitySize);
}

void ZVyxNurb::Reset()
{
    FreeArrays();
    mUOrder = mVOrder = 0;
    mUCount = mVCount = 0;
    mUStep = mVStep = 0;
    mUType = mVType = eOPEN;
    mSurfaceMode = 4;
    mApplyFlipUV = mApplyFlipLinks = false;
}

// With 5 points and order 4, an open direction has 9 knots, a closed one 10 and a periodic one 12.
// The sum is made in 64 bits; a result outside an int becomes -1, which ResizeRaw treats as an
// empty array.
int ZVyxNurb::KnotCount(int count, int order, ENurbType type)
{
    long long n;
    switch (type)
    {
    case ePERIODIC: n = static_cast<long long>(count) + 2LL * order - 1; break;
    case eCLOSED: n = static_cast<long long>(count) + order + 1; break;
    default: n = static_cast<long long>(count) + order; break;
    }
    return n > INT_MAX || n < INT_MIN ? -1 : static_cast<int>(n);
}

// With 5 points and order 4 this gives 2 spans open, 3 closed and 5 periodic. Having no control
// points at all gives -1, and a count well below the order can also bring the result to zero or
// less.
static int SpanCount(int points, int count, int order, ZVyxNurb::ENurbType type)
{
    if (points == 0) return -1;
    switch (type)
    {
    case ZVyxNurb::ePERIODIC: return count;
    case ZVyxNurb::eCLOSED: return count - order + 2;
    default: return count - order + 1;
    }
}

int ZVyxNurb::GetUSpanCount() const
{
    return SpanCount(GetControlPointCount(), mUCount, mUOrder, mUType);
}

int ZVyxNurb::GetVSpanCount() const
{
    return SpanCount(GetControlPointCount(), mVCount, mVOrder, mVType);
}

bool ZVyxNurb::ResizeKnots()
{
    // Both directions are resized before the results are combined, so a failure in one does not
    // skip the other. After false the two may disagree, and both callers then free the knots.
    const bool u = ResizeRaw(mUKnots, mUKnotSize, GetUKnotCount());
    const bool v = ResizeRaw(mVKnots, mVKnotSize, GetVKnotCount());
    return u && v;
}

bool ZVyxNurb::SetOrder(int uOrder, int vOrder)
{
    if (uOrder < 1 || vOrder < 1)
    {
        GetError().SetErrorCode(eParameterOutOfRange);
        return false;
    }
    mUOrder = uOrder;
    mVOrder = vOrder;
    if (ResizeKnots()) return true;
    // When memory runs out the new orders stay, but both knot arrays go, so no array is left with
    // a length belonging to the old orders.
    FreeRaw(mUKnots, mUKnotSize);
    FreeRaw(mVKnots, mVKnotSize);
    return false;
}

bool ZVyxNurb::InitControlPoints(int uCount, ENurbType uType, int vCount, ENurbType vType)
{
    const int points = GridSize(uCount, vCount);
    if (points < 0)
    {
        GetError().SetErrorCode(eParameterOutOfRange);
        return false;
    }
    // Comes before any member changes: if the base cannot make room, the counts, types and knot
    // arrays are still those of the previous grid.
    if (!ZVyxGeometryBase::InitControlPoints(points)) return false;
    mUCount = uCount;
    mVCount = vCount;
    mUType = uType;
    mVType = vType;
    // Emptying the arrays first makes ResizeRaw see a size of 0 and zero-fill them whole;
    // otherwise knots of the previous grid would survive in the new one.
    FreeArrays();
    if (!ResizeKnots() || !ResizeRaw(mUMultiplicity, mUMultiplicitySize, uCount) ||
        !ResizeRaw(mVMultiplicity, mVMultiplicitySize, vCount))
    {
        FreeArrays();
        return false;
    }
    for (int i = 0; i < mUMultiplicitySize; ++i) mUMultiplicity[i] = 1;
    for (int i = 0; i < mVMultiplicitySize; ++i) mVMultiplicity[i] = 1;
    return true;
}

void ZVyxNurb::Copy(const ZVyxNurb& other)
{
    if (&other == this) return;
    Reset();
    mApplyFlipUV = other.mApplyFlipUV;
    mApplyFlipLinks = other.mApplyFlipLinks;
    mSurfaceMode = other.mSurfaceMode;
    // The orders must be in place before InitControlPoints below, which works out the knot counts
    // from them.
    mUOrder = other.mUOrder;
    mVOrder = other.mVOrder;
    mUStep = other.mUStep;
    mVStep = other.mVStep;
    InitControlPoints(other.mUCount, other.mUType, other.mVCount, other.mVType);
    // Copies the shorter of the two lengths. If InitControlPoints failed, the sizes here are 0 and
    // nothing is copied; the test on n also keeps null arrays away from memcpy.
    auto copy = [](auto* to, int toSize, const auto* from, int fromSize) {
        const int n = toSize < fromSize ? toSize : fromSize;
        if (n > 0) memcpy(to, from, static_cast<size_t>(n) * sizeof(*to));
    };
    copy(mUKnots, mUKnotSize, other.mUKnots, other.mUKnotSize);
    copy(mVKnots, mVKnotSize, other.mVKnots, other.mVKnotSize);
    copy(mUMultiplicity, mUMultiplicitySize, other.mUMultiplicity, other.mUMultiplicitySize);
    copy(mVMultiplicity, mVMultiplicitySize, other.mVMultiplicity, other.mVMultiplicitySize);
    ZVyxGeometry::Copy(other);
}

// ---------------------------------------------------------------- patch

void ZVyxPatch::Reset()
{
    mUCount = mVCount = 0;
    mUStep = mVStep = 0;
    mUClosed = mVClosed = false;
    mUCapped[0] = mUCapped[1] = mVCapped[0] = mVCapped[1] = false;
    mUType = mVType = eLINEAR;
    mSurfaceMode = 4;
}

bool ZVyxPatch::InitControlPoints(int uCount, EPatchType uType, int vCount, EPatchType vType)
{
    const int points = GridSize(uCount, vCount);
    if (points < 0)
    {
        GetError().SetErrorCode(eParameterOutOfRange);
        return false;
    }
    if (!ZVyxGeometryBase::InitControlPoints(points)) return false;
    mUCount = uCount;
    mVCount = vCount;
    mUType = uType;
    mVType = vType;
    return true;
}

// Counts and types arrive through InitControlPoints and not by assignment, so if that fails they
// keep the zeros and eLINEAR that Reset gave them.
void ZVyxPatch::Copy(const ZVyxPatch& other)
{
    if (&other == this) return;
    Reset();
    mSurfaceMode = other.mSurfaceMode;
    mUStep = other.mUStep;
    mVStep = other.mVStep;
    mUClosed = other.mUClosed;
    mVClosed = other.mVClosed;
    memcpy(mUCapped, other.mUCapped, sizeof mUCapped);
    memcpy(mVCapped, other.mVCapped, sizeof mVCapped);
    InitControlPoints(other.mUCount, other.mUType, other.mVCount, other.mVType);
    ZVyxGeometry::Copy(other);
}
} // namespace vyxplugins_200602
