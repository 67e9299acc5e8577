#pragma once
// NURBS and patch surfaces: a grid of U count x V count control points (point (u, v) is entry
// v * U count + u) with the description of each direction; the converter turns them into meshes.
#include "sdk/scene/ZVyxGeometry.h"

namespace vyxplugins_200602
{
class ZVyxNurb : public ZVyxGeometry
{
public:
    enum ENurbType
    {
        ePERIODIC = 0,
        eCLOSED = 1,
        eOPEN = 2,
    };

    explicit ZVyxNurb(ZVyxSdkManager* manager);
    ~ZVyxNurb() override;

    EAttributeType GetAttributeType() const override { return eNURB; }
    ZString GetTypeName() const override { return ZString("Nurb"); }

    void Reset();
    // Orders below 1 are refused (false, error 0, nothing changed). The knot vectors follow the
    // new orders: they are reallocated to the new knot counts, their values kept where they fit.
    bool SetOrder(int uOrder, int vOrder);
    void SetStep(int uStep, int vStep)
    {
        mUStep = uStep;
        mVStep = vStep;
    }
    void SetSurfaceMode(int mode) { mSurfaceMode = mode; }
    void SetApplyFlipUV(bool flag) { mApplyFlipUV = flag; }
    bool GetApplyFlipUV() const { return mApplyFlipUV; }
    void SetApplyFlipLinks(bool flag) { mApplyFlipLinks = flag; }
    bool GetApplyFlipLinks() const { return mApplyFlipLinks; }
    bool IsFlipped() const { return mApplyFlipUV || mApplyFlipLinks; }
    int GetUOrder() const { return mUOrder; }
    int GetVOrder() const { return mVOrder; }
    int GetUCount() const { return mUCount; }
    int GetVCount() const { return mVCount; }
    int GetUStep() const { return mUStep; }
    int GetVStep() const { return mVStep; }
    ENurbType GetNurbUType() const { return mUType; }
    ENurbType GetNurbVType() const { return mVType; }
    int GetSurfaceMode() const { return mSurfaceMode; }

    // Negative counts and a grid past what an int holds are refused (false, error 0).
    bool InitControlPoints(int uCount, ENurbType uType, int vCount, ENurbType vType);
    int GetUKnotCount() const { return KnotCount(mUCount, mUOrder, mUType); }
    int GetVKnotCount() const { return KnotCount(mVCount, mVOrder, mVType); }
    int GetUSpanCount() const;
    int GetVSpanCount() const;
    // The arrays hold exactly what the getters below report: the knot count of each direction
    // (null when it is not positive) and one multiplicity per control point of the direction.
    double* GetUKnotVector() { return mUKnots; }
    double* GetVKnotVector() { return mVKnots; }
    int* GetUMultiplicity() { return mUMultiplicity; }
    int* GetVMultiplicity() { return mVMultiplicity; }
    int GetUKnotVectorSize() const { return mUKnotSize; }
    int GetVKnotVectorSize() const { return mVKnotSize; }
    int GetUMultiplicitySize() const { return mUMultiplicitySize; }
    int GetVMultiplicitySize() const { return mVMultiplicitySize; }

    void Copy(const ZVyxNurb& other);

    static int KnotCount(int count, int order, ENurbType type);

private:
    void FreeArrays();
    bool ResizeKnots();

    int mUOrder = 0;
    int mVOrder = 0;
    int mUCount = 0;
    int mVCount = 0;
    int mUStep = 0;
    int mVStep = 0;
    ENurbType mUType = eOPEN;
    ENurbType mVType = eOPEN;
    double* mUKnots = nullptr;
    double* mVKnots = nullptr;
    int* mUMultiplicity = nullptr;
    int* mVMultiplicity = nullptr;
    int mUKnotSize = 0;
    int mVKnotSize = 0;
    int mUMultiplicitySize = 0;
    int mVMultiplicitySize = 0;
    int mSurfaceMode = 4;
    bool mApplyFlipUV = false;
    bool mApplyFlipLinks = false;
};

class ZVyxPatch : public ZVyxGeometry
{
public:
    enum EPatchType
    {
        eBEZIER = 0,
        eBEZIER_QUADRIC = 1,
        eCARDINAL = 2,
        eBSPLINE = 3,
        eLINEAR = 4,
    };

    explicit ZVyxPatch(ZVyxSdkManager* manager) : ZVyxGeometry(manager) { Reset(); }
    ~ZVyxPatch() override { Reset(); }

    EAttributeType GetAttributeType() const override { return ePATCH; }
    ZString GetTypeName() const override { return ZString("Patch"); }

    // Counts, steps and flags 0, both types linear, display mode 4; the points stay.
    void Reset();
    // Negative counts and a grid past what an int holds are refused (false, error 0).
    bool InitControlPoints(int uCount, EPatchType uType, int vCount, EPatchType vType);
    void SetStep(int uStep, int vStep)
    {
        mUStep = uStep;
        mVStep = vStep;
    }
    void SetClosed(bool u, bool v)
    {
        mUClosed = u;
        mVClosed = v;
    }
    void SetUCapped(bool first, bool second)
    {
        mUCapped[0] = first;
        mUCapped[1] = second;
    }
    void SetVCapped(bool first, bool second)
    {
        mVCapped[0] = first;
        mVCapped[1] = second;
    }
    void SetSurfaceMode(int mode) { mSurfaceMode = mode; }
    EPatchType GetPatchUType() const { return mUType; }
    EPatchType GetPatchVType() const { return mVType; }
    int GetUCount() const { return mUCount; }
    int GetVCount() const { return mVCount; }
    int GetUStep() const { return mUStep; }
    int GetVStep() const { return mVStep; }
    bool GetUClosed() const { return mUClosed; }
    bool GetVClosed() const { return mVClosed; }
    bool GetUCappedBottom() const { return mUCapped[0]; }
    bool GetUCappedTop() const { return mUCapped[1]; }
    bool GetVCappedBottom() const { return mVCapped[0]; }
    bool GetVCappedTop() const { return mVCapped[1]; }
    int GetSurfaceMode() const { return mSurfaceMode; }

    void Copy(const ZVyxPatch& other);

private:
    EPatchType mUType = eLINEAR;
    EPatchType mVType = eLINEAR;
    int mUCount = 0;
    int mVCount = 0;
    int mUStep = 0;
    int mVStep = 0;
    bool mUClosed = false;
    bool mVClosed = false;
    bool mUCapped[2] = {false, false};
    bool mVCapped[2] = {false, false};
    int mSurfaceMode = 4;
};
} // namespace vyxplugins_200602
