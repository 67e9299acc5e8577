/*
 * Builds a look-at matrix from an eye, a target and a roll, reads those back from a matrix, and
 * fits rectangles into a target size. The look-at builder relies on the normalising and
 * multiplying helpers here, including what they do with zero lengths and with the translation.
 * Results go to the caller's arrays, and no state is kept between calls.
 */
#include "sdk/scene/ZVyxSurfaceMath.h"

#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/base/ZgeVector.h"

#include <cmath>
#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

double* ZgeNormalizeArray(double* out, const double* in, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += in[i] * in[i];
    const double length = std::sqrt(sum);
    // Avoids dividing by zero. The caller's old content survives, so ZgeLookAtMatrix clears its
    // axes before calling.
    if (length == 0.0) return out;
    for (int i = 0; i < n; ++i) out[i] = in[i] / length;
    return out;
}

double* ZgeMatrixMultiplyRotation(double* out, const double* right, const double* left)
{
    // Built in a local array so that out may overlap an input.
    double m[16];
    ZgeMatrixSetIdentity(m);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i * 4 + j] = left[i * 4] * right[j] + left[i * 4 + 1] * right[4 + j] + left[i * 4 + 2] * right[8 + j];
    memcpy(out, m, sizeof m);
    return out;
}

double* ZgeLookAtMatrix(double* out, const double* eye, const double* target, double roll, const double* up)
{
    double axes[16];
    ZgeMatrixSetIdentity(axes);
    double* x = axes;
    double* y = axes + 4;
    double* z = axes + 8;
    const double direction[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    // Cleared so that an eye equal to the target gives a zero axis, not the identity's row; z is
    // cleared below for an up vector parallel to the direction.
    x[0] = x[1] = x[2] = 0.0;
    ZgeNormalizeArray(x, direction, 3);
    double side[3];
    ZgeVectorCross(side, x, up);
    z[0] = z[1] = z[2] = 0.0;
    ZgeNormalizeArray(z, side, 3);
    // z and x are perpendicular unit vectors, so y already has length 1.
    ZgeVectorCross(y, z, x);
    double rolled[16];
    ZgeMatrixSetIdentity(rolled);
    ZgeEulerToMatrix(rolled, roll, 0.0, 0.0);
    // As the left factor, the roll acts in the view's own axes: its first row is (1, 0, 0), so the
    // X axis keeps pointing at the target.
    ZgeMatrixMultiplyRotation(out, axes, rolled);
    // Must follow the multiplication, which zeroes the translation.
    out[12] = eye[0], out[13] = eye[1], out[14] = eye[2];
    return out;
}

void ZgeMatrixToLookAt(double* target, double* roll, double* eye, const double* m)
{
    for (int i = 0; i < 3; ++i)
    {
        eye[i] = m[12 + i];
        target[i] = eye[i] + m[i];
    }
    double angles[3];
    ZgeMatrixToEuler(angles, m);
    *roll = angles[0];
}

void ZgeFitRectangle(double width, double height, double x, double y, double targetWidth, double targetHeight,
                     bool centre, bool fit, bool keepAspect, bool fill, double* xOut, double* yOut, double* widthOut,
                     double* heightOut)
{
    double w = width, h = height;
    if (fit && !keepAspect)
        w = targetWidth, h = targetHeight;
    else if (fit && width > 0.0 && height > 0.0 && targetHeight > 0.0)
    {
        const double aspect = width / height, targetAspect = targetWidth / targetHeight;
        // For 200 x 100 into 100 x 100 the aspects are 2 and 1. Fitting goes by width, scale 0.5,
        // giving 100 x 50; filling goes by height, scale 1, giving 200 x 100, which centring
        // shifts by -50 in x.
        const bool byWidth = fill ? aspect < targetAspect : aspect > targetAspect;
        const double scale = byWidth ? targetWidth / width : targetHeight / height;
        w = width * scale, h = height * scale;
    }
    *widthOut = w;
    *heightOut = h;
    *xOut = centre ? x + (targetWidth - w) / 2 : x;
    *yOut = centre ? y + (targetHeight - h) / 2 : y;
}
} // namespace vyxplugins_200602
