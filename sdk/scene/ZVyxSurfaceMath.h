#pragma once
// Free math helpers that travel with the surface evaluators (used for cameras and views). Arrays
// of doubles; matrices are 16 doubles, row-major, translation in the last row. The cross product,
// the identity, the Euler XYZ rotation and its inverse are the base library's ZgeVectorCross,
// ZgeMatrixSetIdentity, ZgeEulerToMatrix and ZgeMatrixToEuler.

namespace vyxplugins_200602
{
// out = in divided by its Euclidean length (n values); out is left untouched when the length is 0.
double* ZgeNormalizeArray(double* out, const double* in, int n);
// out's 3 x 3 part = left's times right's (row i of out = row i of left times right); out's
// translation and fourth column are zero, its corner 1. out may be either input.
double* ZgeMatrixMultiplyRotation(double* out, const double* right, const double* left);
// X axis toward the target, Z = X x up, Y = Z x X (normalised), rolled about X by roll degrees,
// translated to the eye.
double* ZgeLookAtMatrix(double* out, const double* eye, const double* target, double roll, const double* up);
// The eye (the translation), a target one X axis ahead of it and the roll (the x angle).
void ZgeMatrixToLookAt(double* target, double* roll, double* eye, const double* m);
// Fits a width x height rectangle at (x, y) into the target size: kept when fit is false; scaled
// to the target when fit without keepAspect; otherwise scaled by one factor so that it fits
// (or, with fill, covers). With centre the position centres it in the target. A width or height
// that is not positive keeps its size.
void ZgeFitRectangle(double width, double height, double x, double y, double targetWidth, double targetHeight,
                     bool centre, bool fit, bool keepAspect, bool fill, double* xOut, double* yOut, double* widthOut,
                     double* heightOut);
} // namespace vyxplugins_200602
