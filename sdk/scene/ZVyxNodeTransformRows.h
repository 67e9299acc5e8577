#pragma once
// The composition of a node's global transform, inline, for the functions that compose it in the
// registers of one processor kind or another (see ComposeGlobal). Internal to the node transform.
#include "sdk/base/ZgeEuler.h"
#include "sdk/scene/ZVyxNodeTransform.h"
#include "sdk/scene/ZVyxNodeTransformMath.h"

#include <cstdint>
#include <cstring>

namespace vyxplugins_200602
{
namespace vyxtransform
{
namespace rows
{
using namespace vyxplugins_200602_ZBaselib;

[[gnu::always_inline]] inline bool RotationOrderInUse(const ZVyxEvaluationState& state)
{
    return state.mLimits[eLIMIT_ROTATION].GetFlag(ZVyxLimitRecord::kActive) && !state.mLimitSpace;
}

// The pivot terms before the rotation into d (see PivotShift); answers whether d is rotated.
[[gnu::always_inline]] inline bool PivotBeforeRotation(const ZVyxEvaluationState& state, const double* s, double* d)
{
    const uint8_t f = state.mPivotFlags;
    d[0] = d[1] = d[2] = 0.0;
    if (f & ZVyxEvaluationState::kScalingPivot)
#pragma GCC unroll 3
        for (int i = 0; i < 3; ++i) d[i] = (1.0 - s[i]) * state.mScalingPivot[i];
    if (f & ZVyxEvaluationState::kScalingOffset)
#pragma GCC unroll 3
        for (int i = 0; i < 3; ++i) d[i] += state.mScalingOffset[i];
    if (f & ZVyxEvaluationState::kRotationPivot)
#pragma GCC unroll 3
        for (int i = 0; i < 3; ++i) d[i] -= state.mRotationPivot[i];
    return (f & (ZVyxEvaluationState::kRotationPivot | ZVyxEvaluationState::kScalingOffset |
                 ZVyxEvaluationState::kScalingPivot)) != 0;
}

// The pivot terms after the rotation.
[[gnu::always_inline]] inline void PivotAfterRotation(const ZVyxEvaluationState& state, double* d)
{
    const uint8_t f = state.mPivotFlags;
    if (f & ZVyxEvaluationState::kRotationPivot)
#pragma GCC unroll 3
        for (int i = 0; i < 3; ++i) d[i] += state.mRotationPivot[i];
    if (f & ZVyxEvaluationState::kRotationOffset)
#pragma GCC unroll 3
        for (int i = 0; i < 3; ++i) d[i] += state.mRotationOffset[i];
}

// 3x3 matrices held as three rows. Every lane is worked out with the products and sums of the
// plain formula in its order (a row vector times a matrix: x·row 0 + y·row 1, then + z·row 2),
// zeros included, so that the bits stay those of the plain formula; only the instructions are
// fewer. A row is either columns 0 and 1 as one pair of lanes and column 2 alone (128-bit
// registers), or all three in one 256-bit register whose fourth lane is unused (it never reaches
// the other three, and is stored as the identity's). The composition below is written once for
// either kind of row.
using Pair = double __attribute__((vector_size(16)));
using Quad = double __attribute__((vector_size(32)));

struct PairRow
{
    Pair xy;
    double z;
};

// Goes by reference only: no function takes or answers a 256-bit value, whose passing differs
// with the registers the caller has.
struct QuadRow
{
    Quad v;
};

[[gnu::always_inline]] inline void Load(PairRow& r, const double* p)
{
    std::memcpy(&r.xy, p, sizeof r.xy);
    r.z = p[2];
}

[[gnu::always_inline]] inline void Load(QuadRow& r, const double* p)
{
    std::memcpy(&r.v, p, sizeof r.v);
}

[[gnu::always_inline]] inline void Set(PairRow& r, double x, double y, double z)
{
    r.xy = Pair{x, y};
    r.z = z;
}

[[gnu::always_inline]] inline void Set(QuadRow& r, double x, double y, double z)
{
    r.v = Quad{x, y, z, 0.0};
}

// The row with w after it, into p[0] to p[3].
[[gnu::always_inline]] inline void Store(double* p, const PairRow& r, double w)
{
    const Pair zw = {r.z, w};
    std::memcpy(p, &r.xy, sizeof r.xy);
    std::memcpy(p + 2, &zw, sizeof zw);
}

[[gnu::always_inline]] inline void Store(double* p, const QuadRow& r, double w)
{
    const Quad o = __builtin_shufflevector(r.v, Quad{w, w, w, w}, 0, 1, 2, 7);
    std::memcpy(p, &o, sizeof o);
}

[[gnu::always_inline]] inline double At(const PairRow& r, int i)
{
    return i < 2 ? r.xy[i] : r.z;
}

[[gnu::always_inline]] inline double At(const QuadRow& r, int i)
{
    return r.v[i];
}

// o = x·a + y·b + z·c, summed from the left.
[[gnu::always_inline]] inline void Sum(PairRow& o, double x, const PairRow& a, double y, const PairRow& b, double z,
                                       const PairRow& c)
{
    o.xy = x * a.xy + y * b.xy + z * c.xy;
    o.z = x * a.z + y * b.z + z * c.z;
}

[[gnu::always_inline]] inline void Sum(QuadRow& o, double x, const QuadRow& a, double y, const QuadRow& b, double z,
                                       const QuadRow& c)
{
    o.v = x * a.v + y * b.v + z * c.v;
}

[[gnu::always_inline]] inline void Add(PairRow& o, const PairRow& a)
{
    o.xy = o.xy + a.xy;
    o.z = o.z + a.z;
}

[[gnu::always_inline]] inline void Add(QuadRow& o, const QuadRow& a)
{
    o.v = o.v + a.v;
}

template <class Row> struct Rows3
{
    Row r[3];
};

// The 3x3 part of a 16-double matrix.
template <class Row> [[gnu::always_inline]] inline void LoadRows(Rows3<Row>& rows, const double* m)
{
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) Load(rows.r[i], m + 4 * i);
}

// Into a 16-double matrix, with row and column 3 of the identity.
template <class Row> [[gnu::always_inline]] inline void StoreRows(double* out, const Rows3<Row>& m)
{
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) Store(out + 4 * i, m.r[i], 0.0);
    Row zero;
    Set(zero, 0.0, 0.0, 0.0);
    Store(out + 12, zero, 1.0);
}

// o = (x, y, z)·m: x·row 0 + y·row 1 + z·row 2, as RotateVector sums it.
template <class Row>
[[gnu::always_inline]] inline void RowTimes(Row& o, double x, double y, double z, const Rows3<Row>& m)
{
    Sum(o, x, m.r[0], y, m.r[1], z, m.r[2]);
}

// o = a·b (a first).
template <class Row> [[gnu::always_inline]] inline void Product(Rows3<Row>& o, const Rows3<Row>& a, const Rows3<Row>& b)
{
    Rows3<Row> p;
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) RowTimes(p.r[i], At(a.r[i], 0), At(a.r[i], 1), At(a.r[i], 2), b);
    o = p;
}

// o = diag(d)·b, every product of the full sum kept: row i is d_i·(row i of b) plus 0·(each other
// row).
template <class Row>
[[gnu::always_inline]] inline void DiagonalProduct(Rows3<Row>& o, const double* d, const Rows3<Row>& b)
{
    Sum(o.r[0], d[0], b.r[0], 0.0, b.r[1], 0.0, b.r[2]);
    Sum(o.r[1], 0.0, b.r[0], d[1], b.r[1], 0.0, b.r[2]);
    Sum(o.r[2], 0.0, b.r[0], 0.0, b.r[1], d[2], b.r[2]);
}

template <class Row> [[gnu::always_inline]] inline void DiagonalRows(Rows3<Row>& o, const double* d)
{
    Set(o.r[0], d[0], 0.0, 0.0);
    Set(o.r[1], 0.0, d[1], 0.0);
    Set(o.r[2], 0.0, 0.0, d[2]);
}

// Pivot translation into d (see PivotShift) for the rotation rows rm and scaling s.
template <class Row>
[[gnu::always_inline]] inline void PivotShiftRows(const ZVyxEvaluationState& state, const Rows3<Row>& rm,
                                                  const double* s, double* d)
{
    if (PivotBeforeRotation(state, s, d))
    {
        Row v;
        RowTimes(v, d[0], d[1], d[2], rm);
        d[0] = At(v, 0);
        d[1] = At(v, 1);
        d[2] = At(v, 2);
    }
    PivotAfterRotation(state, d);
}

// o = mᵀ.
template <class Row> [[gnu::always_inline]] inline void Transposed(Rows3<Row>& o, const Rows3<Row>& m)
{
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) Set(o.r[i], At(m.r[0], i), At(m.r[1], i), At(m.r[2], i));
}

// The scaling part of inherit types 1 and 2 (and of types outside 0 to 2, which inherit as 1):
// S·(R·(X·Rᵀ)) with X the parent's scaling, or for type 2 its scaling without its own.
template <class Row>
[[gnu::always_inline]] inline void InheritedScaling(Rows3<Row>& o, const ZVyxEvaluationState& state,
                                                    const double* scaling, const Rows3<Row>& rotation,
                                                    const ParentGlobal& parent)
{
    Rows3<Row> ps{}, rt{}, inner{}, diagonal{};
    LoadRows(ps, parent.mS);
    Transposed(rt, rotation);
    if (state.mInheritType == eINHERIT_Rrs)
    {
        // The parent's own scaling is taken out; a zero component gives 0, not infinity.
        const ZgeTVector& ls = parent.mLocalScaling;
        const double inverse[3] = {ls[0] != 0.0 ? 1.0 / ls[0] : 0.0, ls[1] != 0.0 ? 1.0 / ls[1] : 0.0,
                                   ls[2] != 0.0 ? 1.0 / ls[2] : 0.0};
        DiagonalRows(diagonal, inverse);
        Product(inner, diagonal, ps);
        Product(inner, inner, rt);
    }
    else
        Product(inner, ps, rt);
    Product(inner, rotation, inner);
    DiagonalRows(diagonal, scaling);
    Product(o, diagonal, inner);
}

// What a node's composition takes of its own values alone, whatever its parent: the rotation's
// rows, the scaling and the translation with the pivots applied.
template <class Row> struct LocalRows
{
    Rows3<Row> rotation;
    double scaling[3];
    double p[3];
};

// The part of the composition (see ComposeGlobal) that does not depend on the parent.
template <class Row>
[[gnu::always_inline]] inline void Local(LocalRows<Row>& local, const ZVyxEvaluationState& state,
                                         const ZgeTVector& t, const ZgeTVector& r, const ZgeTVector& s)
{
    Rows3<Row>& rotation = local.rotation;
    if (RotationOrderInUse(state))
    {
        double rm[16];
        const double angles[4] = {r[0], r[1], r[2], 0.0};
        ComposeRotation(state, angles, rm, true);
        LoadRows(rotation, rm);
    }
    else
    {
        // The plain XYZ rotation writes only the 3x3 part; its entries go to the rows in
        // registers rather than through memory.
        double rm[16];
        ZgeEulerToMatrix(rm, r[0], r[1], r[2]);
#pragma GCC unroll 3
        for (int i = 0; i < 3; ++i)
            Set(rotation.r[i], rm[4 * i], rm[4 * i + 1], rm[4 * i + 2]);
    }
    double* scaling = local.scaling;
    scaling[0] = s[0], scaling[1] = s[1], scaling[2] = s[2];
    double d[3];
    PivotShiftRows(state, rotation, scaling, d);
    local.p[0] = t[0] + d[0], local.p[1] = t[1] + d[1], local.p[2] = t[2] + d[2];
}

// The rest of the composition: the node's own part under the parent's.
template <class Row>
[[gnu::always_inline]] inline void Place(const ZVyxEvaluationState& state, const LocalRows<Row>& local,
                                         const ParentGlobal& parent, ZgeTVector& gt, double* gr, double* gs,
                                         double* g)
{
    const Rows3<Row>& rotation = local.rotation;
    const double* scaling = local.scaling;
    const double* p = local.p;
    Rows3<Row> world, scale;
    bool diagonal = true;
    double diag[3];
    Row translation;
    if (!parent.mG)
    {
        Set(translation, p[0], p[1], p[2]);
        world = rotation;
        diag[0] = scaling[0], diag[1] = scaling[1], diag[2] = scaling[2];
        DiagonalRows(scale, diag);
    }
    else
    {
        Rows3<Row> above;
        LoadRows(above, parent.mR);
        Product(world, rotation, above);
        if (state.mInheritType == eINHERIT_RrSs)
        {
            const double* ps = parent.mS;
            diag[0] = ps[0] * scaling[0], diag[1] = ps[5] * scaling[1], diag[2] = ps[10] * scaling[2];
            DiagonalRows(scale, diag);
        }
        else
        {
            diagonal = false;
            InheritedScaling(scale, state, scaling, rotation, parent);
        }
        // p·G: the rotated point plus the parent's translation.
        const double* m = parent.mG;
        Rows3<Row> rows;
        LoadRows(rows, m);
        Row row3;
        Load(row3, m + 12);
        RowTimes(translation, p[0], p[1], p[2], rows);
        Add(translation, row3);
    }
    Store(gt.GetData(), translation, 1.0);
    StoreRows(gr, world);
    Rows3<Row> matrix;
    if (diagonal)
        DiagonalProduct(matrix, diag, world);
    else
        Product(matrix, scale, world);
    StoreRows(gs, scale);
    StoreRows(g, matrix);
    Store(g + 12, translation, 1.0);
}

// The composition itself (see ComposeGlobal), with rows of either kind.
template <class Row>
[[gnu::always_inline]] inline void
Compose(const ZVyxEvaluationState& state, const ZgeTVector& t, const ZgeTVector& r, const ZgeTVector& s,
        const ParentGlobal& parent, ZgeTVector& gt, double* gr, double* gs, double* g)
{
    LocalRows<Row> local;
    Local(local, state, t, r, s);
    Place(state, local, parent, gt, gr, gs, g);
}
} // namespace rows
} // namespace vyxtransform
} // namespace vyxplugins_200602
