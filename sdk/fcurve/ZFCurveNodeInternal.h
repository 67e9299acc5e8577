#pragma once
// Shared pieces of the channel-tree implementation files.
#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/base/ZgeQuaternion.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/object/ZDataType.h"

#include <cmath>
#include <cstring>

namespace vyxplugins_200602_ZFCurve
{

// Values of a tree as one array: on the stack for the usual sizes, else through the hooks.
class ZFCurveNodeValues
{
public:
    explicit ZFCurveNodeValues(int count)
    {
        mData = mLocal;
        if (count > kLocal)
        {
            void* p = vyxplugins_200602_ZBaselib::ZMalloc(sizeof(double) * static_cast<size_t>(count));
            if (p)
            {
                mData = static_cast<double*>(p);
                mCount = count;
            }
            else
                mCount = 0;
        }
        else
            mCount = count < 0 ? 0 : count;
        for (int i = 0; i < mCount; ++i)
            mData[i] = 0.0;
    }
    ~ZFCurveNodeValues()
    {
        if (mData != mLocal) vyxplugins_200602_ZBaselib::ZFree(mData);
    }
    ZFCurveNodeValues(const ZFCurveNodeValues&) = delete;
    ZFCurveNodeValues& operator=(const ZFCurveNodeValues&) = delete;

    // False when the memory could not be had.
    bool IsValid() const { return mCount > 0 || mData == mLocal; }
    int GetCount() const { return mCount; }
    double* Data() { return mData; }
    double& operator[](int i) { return mData[i]; }

private:
    static constexpr int kLocal = 32;
    double mLocal[kLocal];
    double* mData;
    int mCount = 0;
};

// True when the type is the one of that name.
inline bool ZFCurveNodeTypeIs(const ZDataType* type, const char* name)
{
    return type && type->GetName() && std::strcmp(type->GetName(), name) == 0;
}

// The next hint of a hint array (null stays null).
inline int* ZFCurveNodeNextHint(int*& hints)
{
    return hints ? hints++ : nullptr;
}

// Room for the values of a node or of any following member of its chain (members read from a
// file need not have the first member's shape), plus a quaternion's spare.
inline int ZFCurveNodeValueCapacity(const ZFCurveNode* node)
{
    int largest = 0;
    for (const ZFCurveNode* m = node; m; m = m->GetNextLayer())
    {
        const int count = m->GetChannelCount();
        if (count > largest) largest = count;
    }
    return largest + 4;
}

// The key of a curve lying exactly at a time, or -1.
inline int ZFCurveNodeKeyAt(const ZFCurve* curve, ZTime time)
{
    const double index = curve->KeyFind(time);
    if (index < 0.0 || index > curve->KeyGetCount() - 1) return -1;
    const int k = static_cast<int>(std::floor(index));
    return index == static_cast<double>(k) && curve->KeyGetTime(k) == time ? k : -1;
}

// Rotation arithmetic shared by the layer, merge and rotation sources.
inline double ZFCurveNodeDot4(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

// The identity matrix, as a copy rather than ZgeMatrixSetIdentity's loop: rotations are
// composed on every layered evaluation.
inline void ZFCurveNodeSetIdentity(double* m)
{
    static constexpr double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(m, kIdentity, sizeof kIdentity);
}

inline void ZFCurveNodeEulerToRotation(double* m, const double* euler, int order)
{
    ZFCurveNodeSetIdentity(m);
    vyxplugins_200602_ZBaselib::ZgeRotationOrder(order).EulerToMatrix(m, euler);
}

inline void ZFCurveNodeRotationToEuler(double* euler, const double* m, int order)
{
    vyxplugins_200602_ZBaselib::ZgeRotationOrder(order).MatrixToEuler(euler, m);
}

// Euler XYZ angles (degrees) to a quaternion through a rotation matrix, and back.
inline void ZFCurveNodeEulerXYZToQuaternion(double* q, const double* euler)
{
    double m[16];
    vyxplugins_200602_ZBaselib::ZgeMatrixSetIdentity(m);
    vyxplugins_200602_ZBaselib::ZgeEulerToMatrix(m, euler);
    vyxplugins_200602_ZBaselib::ZgeMatrixToQuaternion(q, m);
}

inline void ZFCurveNodeQuaternionToEulerXYZ(double* euler, const double* q)
{
    double m[16];
    vyxplugins_200602_ZBaselib::ZgeMatrixSetIdentity(m);
    vyxplugins_200602_ZBaselib::ZgeQuaternionToMatrix(m, q);
    vyxplugins_200602_ZBaselib::ZgeMatrixToEuler(euler, m);
}

} // namespace vyxplugins_200602_ZFCurve
