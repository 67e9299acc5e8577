#pragma once
// The host's maths: points act as row vectors, so A * B applies A first, then B.
namespace orvhost
{
struct Point3
{
    float x = 0, y = 0, z = 0;
    Point3() = default;
    Point3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    float operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
    Point3 operator-(const Point3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    float Length() const;
};

struct Quat
{
    float x = 0, y = 0, z = 0, w = 1;
    Quat() = default;
    Quat(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
    // The rotation matrix of the (normalised) quaternion, translation zero.
    void MakeMatrix(class Matrix3& out) const;
};

class Matrix3
{
public:
    Matrix3() { IdentityMatrix(); }
    void IdentityMatrix();
    Point3 GetRow(int r) const { return {m[r][0], m[r][1], m[r][2]}; }
    void SetRow(int r, const Point3& p)
    {
        m[r][0] = p.x;
        m[r][1] = p.y;
        m[r][2] = p.z;
    }
    Point3 GetTrans() const { return GetRow(3); }
    void SetTrans(const Point3& p) { SetRow(3, p); }
    // Pre-operations act before this transform, the plain ones after it.
    void PreTranslate(const Point3& p);
    void PreRotate(const Quat& q);
    void Scale(const Point3& s);
    float Det3() const;
    Matrix3 operator*(const Matrix3& b) const;
    Point3 Transform(const Point3& p) const;

    float m[4][3];
};

Matrix3 Inverse(const Matrix3& a);
Quat QuatFromMatrix(const Matrix3& rotation);
// Euler angles in radians, applied about X, then Y, then Z.
Quat EulerToQuat(const Point3& xyz);
Point3 QuatToEuler(const Quat& q);
// Scale rows, then rotate, then translate.
Matrix3 MatrixFromTRS(const Point3& t, const Quat& q, const Point3& s);

struct AffineParts
{
    Point3 t;       // translation
    Quat q;         // rotation
    Quat u;         // stretch axes
    Point3 k;       // stretch factors
    float f = 1.0f; // -1 for a mirroring matrix, else 1
};
// Splits m into f * k (along u) then q then t, with q a proper rotation also for mirrors.
void decomp_affine(const Matrix3& m, AffineParts* parts);
// The matrix rebuilt from its parts (what decomp_affine took apart).
Matrix3 MatrixFromParts(const AffineParts& parts);
} // namespace orvhost
