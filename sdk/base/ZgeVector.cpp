/*
 * Compares vectors by bytes or by tolerance and produces Euler angles, taking two normalised
 * directions through a quaternion and then a matrix unless an early return applies.
 */
#include "sdk/base/ZgeVector.h"

#include <cstring>

#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/base/ZgeQuaternion.h"

namespace vyxplugins_200602_ZBaselib
{

int ZgeVectorCompare(const double* a, const double* b, double tolerance)
{
    if (tolerance == 0.0)
    {
        // Byte order is not numeric order, so a nonzero result only means "different"; 0.0 and
        // -0.0 differ here too.
        const int r = std::memcmp(a, b, 3 * sizeof(double));
        return r == 0 ? 0 : (r < 0 ? -1 : 1);
    }
    for (int i = 0; i < 3; ++i)
    {
        if (std::fabs(a[i] - b[i]) > tolerance) return 1;
    }
    return 0;
}

bool ZgeVectorRotationBetween(ZgeTVector p0, ZgeTVector p1, ZgeTVector p2, ZgeTVector& out)
{
    ZgeTVector u = p1 - p0;
    ZgeTVector v = p2 - p0;
    u[3] = 1.0;
    v[3] = 1.0;
    u.Normalize();
    v.Normalize();
    const ZgeTVector minusV = -v;
    // Nearly equal directions need no rotation. Coinciding points p0, p1 and p2 also end here,
    // because Normalize leaves both zero vectors at zero.
    if (ZgeVectorCompare(u.mData, v.mData, 0.001) == 0)
    {
        out[0] = out[1] = out[2] = 0.0;
        return true;
    }
    if (ZgeVectorCompare(u.mData, minusV.mData, 0.001) == 0)
    {
        out[0] = 180.0;
        out[1] = out[2] = 0.0;
        return true;
    }
    double q[4];
    ZgeQuaternionBetween(q, u.mData, v.mData);
    double m[16];
    ZgeMatrixSetIdentity(m);
    ZgeQuaternionToMatrix(m, q);
    ZgeMatrixToEuler(out.mData, m);
    return true;
}

ZgeTVector ZgeVectorQuaternionToEuler(const ZgeTVector& q)
{
    ZgeTVector angles(0.0, 0.0, 0.0, 0.0);
    ZgeQuaternionToEuler(angles.mData, q.mData);
    return angles;
}

} // namespace vyxplugins_200602_ZBaselib
