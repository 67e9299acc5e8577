#pragma once
// Samples a tensor-product spline surface on a regular grid: for every sample the point, a normal
// (V tangent x U tangent, not normalised) and, on request, the weight of every control point that
// contributes to it. The patch evaluator works from a 4 x 4 basis matrix per direction; the NURBS
// evaluator derives from it and takes its basis from knot vectors.
//
// Control points are four doubles each (x, y, z, w), point (u, v) at v * U count + u; the point
// and normal buffers are the caller's, four doubles per sample, sample (i, j) at j * U samples +
// i, of which x, y and z are written.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZMemoryHooks.h"

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate;
using vyxplugins_200602_ZBaselib::ZHookAllocated;

class ZVyxWeightedMapping;

class ZVYXSurfaceEvaluator : public ZHookAllocated
{
public:
    // No grid larger than this many samples is evaluated (the tangent buffers are owned).
    static constexpr long long kMaxSamples = 1LL << 23;

    ZVYXSurfaceEvaluator();
    ZVYXSurfaceEvaluator(const ZVYXSurfaceEvaluator&) = delete;
    ZVYXSurfaceEvaluator& operator=(const ZVYXSurfaceEvaluator&) = delete;
    virtual ~ZVYXSurfaceEvaluator();

    // Computes the whole grid and, with a mapping, adds every control point's contribution to
    // every sample. False, nothing written, when the set-up gives no grid (no control points or
    // point buffer, an open direction with fewer control points than its order, no basis, a grid
    // past kMaxSamples) or memory runs out.
    virtual bool Evaluate(ZVyxWeightedMapping* mapping);
    virtual void SetUClosed(bool closed);
    virtual void SetVClosed(bool closed);
    // A step below 1 is taken as 1.
    virtual void SetUStep(int step);
    virtual void SetVStep(int step);
    virtual bool IsUStartCollapsed();
    virtual bool IsUEndCollapsed();
    virtual bool IsVStartCollapsed();
    virtual bool IsVEndCollapsed();
    virtual void SetPointBuffer(double* points) { mPoints = points; }
    // 0 when the direction gives no samples.
    virtual int GetUSampleCount();
    virtual int GetVSampleCount();
    // A null buffer: no normals are written.
    virtual void SetNormalBuffer(double* normals) { mNormals = normals; }
    virtual bool SetUTension(double tension);
    virtual bool SetVTension(double tension);
    // 0; -1 (nothing stored) for a null array or a count below 1.
    virtual int SetControlPoints(const double* points, int uCount, int vCount);
    virtual void SetArray(int kind, double* array);
    virtual bool BuildUTable();
    virtual bool BuildVTable();
    virtual void EvaluateGrid();
    virtual void FillMapping(ZVyxWeightedMapping* mapping);

    // Basis, order and stride of patch type 0 to 4, then step 4; false, nothing changed, for any
    // other type.
    bool SetUType(int type);
    bool SetVType(int type);
    void SetUBasis(const double* matrix);
    void SetVBasis(const double* matrix);
    // Orders outside 1 to 4 are refused.
    bool SetUOrder(int order);
    bool SetVOrder(int order);
    // A stride below 1 is taken as 1.
    void SetUStride(int stride);
    void SetVStride(int stride);
    void DetectCollapsedEdges();
    void FixCollapsedEdgeNormals();

    int GetUOrder() const { return mU.mOrder; }
    int GetVOrder() const { return mV.mOrder; }
    int GetUStep() const { return mU.mStep; }
    int GetVStep() const { return mV.mStep; }
    // How many times the tables were built (they are reused while the settings stay).
    int GetTableBuildCount() const { return mTableBuilds; }
    // The tangents of sample (i, j); null outside the last evaluated grid.
    const double* GetUTangent(int i, int j) const;
    const double* GetVTangent(int i, int j) const;

protected:
    // One parameter direction: its settings and, once built, one entry per sample of the
    // direction (the four control-point indices of its window and four basis values and
    // derivatives).
    struct Direction
    {
        bool mClosed = false;
        int mOrder = 4;
        int mStep = 4;
        int mStride = 1;
        bool mHasBasis = false;
        double mBasis[16] = {};
        double mDerivative[12] = {};
        double mTension = 0.0;
        int mCount = 0;       // control points
        int mSampleCount = 0; // cached; -1 while to be computed
        ZDynamicArrayTemplate<int> mWindow{256};
        ZDynamicArrayTemplate<double> mValues{256};
        ZDynamicArrayTemplate<double> mDerivatives{256};

        // Appends one sample: the window from first (wrapped by the count) and its basis rows.
        bool AddSample(int first, const double* values, const double* derivatives);
        void ClearSamples();
    };

    // The samples of a direction from its settings; 0 when it gives none.
    virtual int CountSamples(const Direction& direction) const;
    // Fills the direction's samples; false when it gives none or memory runs out.
    virtual bool BuildDirection(Direction& direction);
    // The homogeneous control points the grid is summed over, four doubles each.
    virtual bool FillHomogeneous();
    // The factor a control point's basis product is multiplied by in the mapping.
    virtual double GetMappingFactor(int point) const;

    int SampleCount(Direction& direction);
    void SetStep(Direction& direction, int step);
    void SetClosed(Direction& direction, bool closed);
    void MarkDirty(Direction& direction);
    // The window weights and control-point indices of sample (i, j).
    void GatherWindow(int i, int j, double* weights, int* indices) const;
    void AddWindowToMapping(ZVyxWeightedMapping* mapping, const double* weights, const int* indices,
                            int sample) const;

    Direction mU;
    Direction mV;
    const double* mControlPoints = nullptr;
    double* mPoints = nullptr;
    double* mNormals = nullptr;
    // Divide by the homogeneous coordinate (rational surfaces).
    bool mRational = false;
    ZDynamicArrayTemplate<double> mHomogeneous{1024};

private:
    static bool SetType(Direction& direction, int type);
    static void SetBasis(Direction& direction, const double* matrix);
    static void SetTension(Direction& direction, double tension);
    // A line of control points whose summed steps stay below 1e-8 in x, y and z; uLine picks a
    // column (fixed u) rather than a row.
    bool IsLineCollapsed(bool uLine, int line) const;
    // The collapsed flag of edge 0 to 3 (u start, u end, v start, v end), detected when due.
    bool IsCollapsed(int edge);
    void SetNormalFromTangents(int target, int vTangent, int uTangent);
    bool PrepareTables();
    // Tables built for the present counts and the homogeneous points filled.
    bool IsReady() const;

    bool mTablesDirty = true;
    bool mPointsChanged = true;
    bool mCollapsed[4] = {false, false, false, false}; // u start, u end, v start, v end
    int mTableBuilds = 0;
    int mGridU = 0; // the grid of the last evaluation
    int mGridV = 0;
    ZDynamicArrayTemplate<double> mUTangents{1024};
    ZDynamicArrayTemplate<double> mVTangents{1024};
};

// An evaluator of the two patch types; delete it with DeleteSurfaceEvaluator. Null when memory
// runs out.
ZVYXSurfaceEvaluator* CreatePatchSurfaceEvaluator(int uType, int vType);
void DeleteSurfaceEvaluator(ZVYXSurfaceEvaluator* evaluator);
} // namespace vyxplugins_200602
