#pragma once
// Matrix helpers of the node transform evaluation. Row vectors: p' = p·M, a product A·B applies A
// first; matrices are 16 doubles with the translation in row 3.
#include "sdk/base/ZgeVector.h"
#include "sdk/scene/ZVyxLimits.h"

namespace vyxplugins_200602
{
namespace vyxtransform
{
using vyxplugins_200602_ZBaselib::ZgeTVector;

// out = a·b (a first) over the 3x3 parts; row 3 of out is 0.
void Mul33(double* out, const double* a, const double* b);
void Transpose33(double* out, const double* m);
// Inverse of the 3x3 part; a singular matrix gives zeros (no infinities).
void Inverse33(double* out, const double* m);
ZgeTVector TransformPoint(const ZgeTVector& p, const double* m);
ZgeTVector RotateVector(const ZgeTVector& v, const double* m);
void Diagonal(double* m, double x, double y, double z);

// withOrder: Post⁻¹·R_o(r)·Pre with the state's order and flags; otherwise R_X·R_Y·R_Z(r).
void ComposeRotation(const ZVyxEvaluationState& state, const double* angles, double* m, bool withOrder);
// The reverse: the angles in the rotation order of Post·M·Pre⁻¹, or Euler XYZ of M.
void RotationToAngles(const ZVyxEvaluationState& state, const double* m, double* angles, bool withOrder);
// The node rotation matrix M(r): with the order and pre/post rotations while rotation limits
// are active and the limit-space mirror is clear.
bool UsesRotationOrder(const ZVyxEvaluationState& state);
void NodeRotationMatrix(const ZVyxEvaluationState& state, const double* angles, double* m);
// Pivot translation d of the state for rotation matrix rm and scaling s.
ZgeTVector PivotShift(const ZVyxEvaluationState& state, const double* rm, const ZgeTVector& s);

// A parent's global parts (null pointers: no parent).
struct ParentGlobal
{
    const double* mR = nullptr;
    const double* mS = nullptr;
    const double* mG = nullptr;
    ZgeTVector mLocalScaling{1.0, 1.0, 1.0, 1.0};
};

// Global T, R, S and composed matrix of local t, r, s under a parent; false (outputs of the
// scaling and matrix untouched) for an inherit type outside 0 to 2.
void ComposeGlobal(const ZVyxEvaluationState& state, const ZgeTVector& t, const ZgeTVector& r, const ZgeTVector& s,
                   const ParentGlobal& parent, ZgeTVector& gt, double* gr, double* gs, double* g);
} // namespace vyxtransform
void ApplyChannelLimits(const ZVyxEvaluationState& state, bool limitSpace, int channel, ZgeTVector& v);
} // namespace vyxplugins_200602
