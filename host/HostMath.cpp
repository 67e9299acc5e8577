/*
 * Composes, inverts, converts and splits affine matrices of three axis rows plus a translation
 * row. The inverse, the determinant and the decomposition copy the 3x3 part into doubles with ToD,
 * work there and round to float at the end. decomp_affine chains the helpers: InverseTransposeD
 * drives the iteration that finds the rotation, JacobiEigen finds the stretch axes, and
 * QuatFromRows turns both into quaternions. MatrixFromParts multiplies the parts together again.
 * The quaternion formulas use column form, so matrices are transposed on the way in and out.
 */
#include "host/HostMath.h"

#include <cmath>

namespace orvhost
{
namespace
{
using M3d = double[3][3];

// out must be a different array from a and b, because it is written while they are still being
// read.
void MulD(const M3d a, const M3d b, M3d out)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
}

double DetD(const M3d a)
{
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

// Inverse transpose through the cofactors; false when singular.
bool InverseTransposeD(const M3d a, M3d out)
{
    double det = DetD(a);
    // On failure out stays unwritten, so callers must test the result before using it.
    if (std::fabs(det) < 1e-30) return false;
    // The cofactors are stored without transposing, which makes this the inverse transpose. For
    // diag(2, 4, 5) det is 40 and the first entry is 20 / 40 = 0.5; a pure rotation comes back
    // unchanged.
    out[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det;
    out[0][1] = -(a[1][0] * a[2][2] - a[1][2] * a[2][0]) / det;
    out[0][2] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / det;
    out[1][0] = -(a[0][1] * a[2][2] - a[0][2] * a[2][1]) / det;
    out[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
    out[1][2] = -(a[0][0] * a[2][1] - a[0][1] * a[2][0]) / det;
    out[2][0] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
    out[2][1] = -(a[0][0] * a[1][2] - a[0][2] * a[1][0]) / det;
    out[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
    return true;
}

// Row-vector rotation matrix (3x3) to quaternion.
Quat QuatFromRows(const M3d r)
{
    // The column-form matrix is the transpose of the row form.
    double c[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c[i][j] = r[j][i];
    double x, y, z, w;
    double tr = c[0][0] + c[1][1] + c[2][2];
    // The branches keep the divisor s well away from zero by solving first for a component that is
    // large. A half turn about X has the diagonal (1, -1, -1) and trace -1, so the next branch
    // runs: s = 4, x = 1, w = 0.
    if (tr > 0) {
        double s = std::sqrt(tr + 1.0) * 2;
        w = 0.25 * s;
        x = (c[2][1] - c[1][2]) / s;
        y = (c[0][2] - c[2][0]) / s;
        z = (c[1][0] - c[0][1]) / s;
    } else if (c[0][0] > c[1][1] && c[0][0] > c[2][2]) {
        double s = std::sqrt(1.0 + c[0][0] - c[1][1] - c[2][2]) * 2;
        w = (c[2][1] - c[1][2]) / s;
        x = 0.25 * s;
        y = (c[0][1] + c[1][0]) / s;
        z = (c[0][2] + c[2][0]) / s;
    } else if (c[1][1] > c[2][2]) {
        double s = std::sqrt(1.0 + c[1][1] - c[0][0] - c[2][2]) * 2;
        w = (c[0][2] - c[2][0]) / s;
        x = (c[0][1] + c[1][0]) / s;
        y = 0.25 * s;
        z = (c[1][2] + c[2][1]) / s;
    } else {
        double s = std::sqrt(1.0 + c[2][2] - c[0][0] - c[1][1]) * 2;
        w = (c[1][0] - c[0][1]) / s;
        x = (c[0][2] + c[2][0]) / s;
        y = (c[1][2] + c[2][1]) / s;
        z = 0.25 * s;
    }
    // Removes the small length error left when the rows are not exactly orthonormal.
    double n = std::sqrt(x * x + y * y + z * z + w * w);
    return Quat(float(x / n), float(y / n), float(z / n), float(w / n));
}

// Eigenvectors (rows of v, a proper rotation) and eigenvalues of a symmetric matrix.
void JacobiEigen(const M3d sym, M3d v, double k[3])
{
    double a[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            a[i][j] = sym[i][j];
            v[i][j] = i == j ? 1.0 : 0.0;
        }
    // Clearing one off-diagonal pair disturbs the others, so the sweeps repeat until their sum is
    // negligible; 50 bounds the work.
    for (int sweep = 0; sweep < 50; ++sweep) {
        double off = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
        if (off < 1e-15) break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                // A zero entry needs no rotation and would divide by zero in theta.
                if (std::fabs(a[p][q]) < 1e-300) continue;
                double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                // Takes the smaller of the two possible tangents, so the angle stays within 45
                // degrees. With both diagonal entries 2 and a[p][q] = 1, theta is 0, t is 1, and
                // the diagonal becomes 1 and 3.
                double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                double c = 1 / std::sqrt(t * t + 1), s = t * c;
                for (int i = 0; i < 3; ++i) { // columns p, q
                    double aip = a[i][p], aiq = a[i][q];
                    a[i][p] = c * aip - s * aiq;
                    a[i][q] = s * aip + c * aiq;
                }
                for (int i = 0; i < 3; ++i) { // rows p, q
                    double api = a[p][i], aqi = a[q][i];
                    a[p][i] = c * api - s * aqi;
                    a[q][i] = s * api + c * aqi;
                }
                // Turning the rows of v along with a keeps sym = v^T * a * v true throughout, the
                // order MatrixFromParts relies on.
                for (int i = 0; i < 3; ++i) { // eigenvector rows
                    double vpi = v[p][i], vqi = v[q][i];
                    v[p][i] = c * vpi - s * vqi;
                    v[q][i] = s * vpi + c * vqi;
                }
            }
    }
    for (int i = 0; i < 3; ++i)
        k[i] = a[i][i];
    // A quaternion cannot hold a reflection. Negating one eigenvector leaves v^T * k * v the same.
    if (DetD(v) < 0)
        for (int i = 0; i < 3; ++i)
            v[2][i] = -v[2][i];
}

void ToD(const Matrix3& m, M3d out)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r][c] = m.m[r][c];
}
} // namespace

float Point3::Length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

void Matrix3::IdentityMatrix()
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = r == c ? 1.0f : 0.0f;
}

Matrix3 Matrix3::operator*(const Matrix3& b) const
{
    Matrix3 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            float v = m[r][0] * b.m[0][c] + m[r][1] * b.m[1][c] + m[r][2] * b.m[2][c];
            // The missing fourth column is taken as 0, 0, 0, 1, so only the translation row picks
            // up b's translation.
            out.m[r][c] = r == 3 ? v + b.m[3][c] : v;
        }
    return out;
}

Point3 Matrix3::Transform(const Point3& p) const
{
    float v[3];
    for (int c = 0; c < 3; ++c)
        v[c] = p.x * m[0][c] + p.y * m[1][c] + p.z * m[2][c] + m[3][c];
    return {v[0], v[1], v[2]};
}

void Matrix3::PreTranslate(const Point3& p)
{
    // The offset passes through the existing transform: with a scale of 2 already present, moving
    // by 3 shifts the result by 6.
    Matrix3 t;
    t.SetTrans(p);
    *this = t * *this;
}

void Matrix3::PreRotate(const Quat& q)
{
    Matrix3 r;
    q.MakeMatrix(r);
    *this = r * *this;
}

void Matrix3::Scale(const Point3& s)
{
    // Row 3 is included, so the translation scales too: (1, 2, 3) scaled by 2 becomes (2, 4, 6).
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] *= s[c];
}

float Matrix3::Det3() const
{
    double d[3][3];
    ToD(*this, d);
    return float(DetD(d));
}

Matrix3 Inverse(const Matrix3& a)
{
    double d[3][3], it[3][3];
    ToD(a, d);
    Matrix3 out;
    // A singular matrix gives the identity, translation included.
    if (!InverseTransposeD(d, it)) return out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.m[r][c] = float(it[c][r]);
    // The translation is the negated original one carried through the inverted 3x3 part: scale 2
    // with translation 6 inverts to scale 0.5 with translation -3.
    for (int c = 0; c < 3; ++c)
        out.m[3][c] = -float(a.m[3][0] * it[c][0] + a.m[3][1] * it[c][1] + a.m[3][2] * it[c][2]);
    return out;
}

void Quat::MakeMatrix(Matrix3& out) const
{
    // Any non-zero length is accepted; a zero quaternion would give NaN entries.
    double n = std::sqrt(double(x) * x + double(y) * y + double(z) * z + double(w) * w);
    double qx = x / n, qy = y / n, qz = z / n, qw = w / n;
    double c[3][3] = {{1 - 2 * (qy * qy + qz * qz), 2 * (qx * qy - qz * qw), 2 * (qx * qz + qy * qw)},
                      {2 * (qx * qy + qz * qw), 1 - 2 * (qx * qx + qz * qz), 2 * (qy * qz - qx * qw)},
                      {2 * (qx * qz - qy * qw), 2 * (qy * qz + qx * qw), 1 - 2 * (qx * qx + qy * qy)}};
    out.IdentityMatrix();
    // Swapped indices turn the column form into rows. A quarter turn about Z makes row 0 (0, 1,
    // 0), so X goes to Y.
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            out.m[r][col] = float(c[col][r]);
}

Quat QuatFromMatrix(const Matrix3& rotation)
{
    double d[3][3];
    ToD(rotation, d);
    return QuatFromRows(d);
}

Quat EulerToQuat(const Point3& e)
{
    double cx = std::cos(e.x / 2.0), sx = std::sin(e.x / 2.0);
    double cy = std::cos(e.y / 2.0), sy = std::sin(e.y / 2.0);
    double cz = std::cos(e.z / 2.0), sz = std::sin(e.z / 2.0);
    // qz * qy * qx: X acts first.
    return Quat(float(sx * cy * cz - cx * sy * sz), float(cx * sy * cz + sx * cy * sz),
                float(cx * cy * sz - sx * sy * cz), float(cx * cy * cz + sx * sy * sz));
}

Point3 QuatToEuler(const Quat& q)
{
    Matrix3 r;
    q.MakeMatrix(r);
    // Column form c[i][j] = r.m[j][i]; c = Rz * Ry * Rx.
    double c20 = r.m[0][2], c21 = r.m[1][2], c22 = r.m[2][2], c10 = r.m[0][1], c00 = r.m[0][0];
    double sy = -c20;
    // Rounding can push the sine slightly past 1, where asin returns NaN.
    if (sy > 1) sy = 1;
    if (sy < -1) sy = -1;
    double ay = std::asin(sy);
    // Close to 90 degrees the terms of the usual formulas all approach zero and only a combination
    // of X and Z is defined. With Z set to 0, c11 is cos X and c12 is -sin X.
    if (std::fabs(sy) > 0.999999) { // gimbal lock: Z folded into X
        double c12 = r.m[2][1], c11 = r.m[1][1];
        return Point3(float(std::atan2(-c12, c11)), float(ay), 0.0f);
    }
    return Point3(float(std::atan2(c21, c22)), float(ay), float(std::atan2(c10, c00)));
}

Matrix3 MatrixFromTRS(const Point3& t, const Quat& q, const Point3& s)
{
    Matrix3 r;
    q.MakeMatrix(r);
    Matrix3 out;
    // The factor goes with the row, so scaling acts along the axes before rotation; Matrix3::Scale
    // multiplies columns and acts after.
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            out.m[i][c] = s[i] * r.m[i][c];
    out.SetTrans(t);
    return out;
}

void decomp_affine(const Matrix3& m, AffineParts* parts)
{
    parts->t = m.GetTrans();
    double a[3][3], q[3][3];
    ToD(m, a);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            q[r][c] = a[r][c];
    // Polar decomposition a = s * q by averaging q with its inverse transpose.
    for (int iter = 0; iter < 100; ++iter) {
        double it[3][3];
        // A singular matrix has no inverse to average with, so only the translation and the row
        // lengths are kept, with no rotation.
        if (!InverseTransposeD(q, it)) {
            parts->q = Quat();
            parts->u = Quat();
            parts->k = Point3(m.GetRow(0).Length(), m.GetRow(1).Length(), m.GetRow(2).Length());
            parts->f = 1.0f;
            return;
        }
        double diff = 0;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                // Each step pulls the stretch towards 1 and keeps the sign of the determinant: a
                // uniform scale of 2 goes to 1.25, then 1.025, then about 1.0003.
                double nv = 0.5 * (q[r][c] + it[r][c]);
                diff += std::fabs(nv - q[r][c]);
                q[r][c] = nv;
            }
        if (diff < 1e-14) break;
    }
    double f = DetD(q) < 0 ? -1.0 : 1.0;
    // s = a * q^T, symmetric positive definite.
    double qt[3][3], s[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            qt[r][c] = q[c][r];
    MulD(a, qt, s);
    // Evens out rounding differences, since JacobiEigen expects a symmetric matrix.
    for (int r = 0; r < 3; ++r)
        for (int c = r + 1; c < 3; ++c)
            s[r][c] = s[c][r] = 0.5 * (s[r][c] + s[c][r]);
    // This must follow the computation of s, which needs the unflipped q to have positive factors.
    // For diag(-1, 1, 1), s is the identity, f is -1 and q becomes diag(1, -1, -1), a proper half
    // turn about X.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            q[r][c] *= f;
    double v[3][3], k[3];
    JacobiEigen(s, v, k);
    parts->q = QuatFromRows(q);
    parts->u = QuatFromRows(v);
    parts->k = Point3(float(k[0]), float(k[1]), float(k[2]));
    parts->f = float(f);
}

Matrix3 MatrixFromParts(const AffineParts& p)
{
    // f * (u^-1 * k * u) * q, then t.
    Matrix3 u, q;
    p.u.MakeMatrix(u);
    p.q.MakeMatrix(q);
    Matrix3 k;
    // k starts as the identity, so scaling it gives a diagonal matrix with the mirror sign in all
    // three factors.
    k.Scale(Point3(p.k.x * p.f, p.k.y * p.f, p.k.z * p.f));
    Matrix3 out = Inverse(u) * k * u * q;
    out.SetTrans(p.t);
    return out;
}
} // namespace orvhost
