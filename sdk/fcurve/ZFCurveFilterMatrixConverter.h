#pragma once
// Re-expresses the transform animation of a node ("T", "R" and "S" channels) from one set of
// auxiliary matrices (pivots, offsets, pre- and post-rotations) to another, so that the node
// moves as before: sample, compose with the source set, take apart with the destination set.
#include "sdk/base/ZgeMatrix.h"
#include "sdk/fcurve/ZFCurveFilter.h"

namespace vyxplugins_200602_ZFCurve
{
using vyxplugins_200602_ZBaselib::ZgeMatrix;

// Thirteen matrix slots, each with an is-identity flag, and an all-identity flag.
class ZFCurvePivotSet
{
public:
    static constexpr int kSlotCount = 13;

    ZFCurvePivotSet();
    // Copies the matrix; a slot that is not the identity clears the all-identity flag for good.
    void SetMatrix(int slot, const double* matrix);
    void GetMatrix(int slot, double* matrix) const;
    const double* GetData(int slot) const { return mMatrices[slot]; }
    double* GetData(int slot) { return mMatrices[slot]; }
    bool IsIdentity(int slot) const { return mIdentity[slot]; }
    bool IsAllIdentity() const { return mAllIdentity; }
    // Sets every flag without touching the matrices.
    void MarkIdentity();
    bool IsEqual(const ZFCurvePivotSet& other, double tolerance) const;

private:
    double mMatrices[kSlotCount][16];
    bool mIdentity[kSlotCount];
    bool mAllIdentity;
};

class ZFCurveFilterMatrixConverter : public ZFCurveFilter
{
public:
    ZFCurveFilterMatrixConverter();
    ~ZFCurveFilterMatrixConverter() override;

    VYX_DECLARE_CLASS_IDENTITY()

    bool Apply(ZFCurve& curve) override;
    bool Apply(ZFCurve** curves, int count) override;
    // The conversion; recursive is not used.
    bool Apply(ZFCurveNode& node, bool recursive) override;
    void Reset() override;

    // Slots outside 0..12 are ignored (and read as the identity).
    void SetSourceMatrix(int slot, const ZgeMatrix& matrix);
    void GetSourceMatrix(int slot, ZgeMatrix& matrix) const;
    void SetDestinationMatrix(int slot, const ZgeMatrix& matrix);
    void GetDestinationMatrix(int slot, ZgeMatrix& matrix) const;
    void SetPeriod(const ZTime& period) { mPeriod = period; }
    ZTime GetPeriod() const { return mPeriod; }
    void SetAlignToPeriod(bool on) { mAlignToPeriod = on; }
    bool GetAlignToPeriod() const { return mAlignToPeriod; }
    void SetResampleRotation(bool on) { mResampleRotation = on; }
    bool GetResampleRotation() const { return mResampleRotation; }
    void SetReduceKeys(bool on) { mReduceKeys = on; }
    bool GetReduceKeys() const { return mReduceKeys; }
    void SetKeyAtStop(bool on) { mKeyAtStop = on; }
    bool GetKeyAtStop() const { return mKeyAtStop; }
    void SetTranslationChanged(bool on) { mTranslationChanged = on; }
    bool GetTranslationChanged() const { return mTranslationChanged; }
    // Rotation-order indices (ZgeRotationOrder, twice the node's order) in which the source
    // curves hold their angles and the destination curves are to hold them; both 0 (Euler XYZ)
    // after Reset.
    void SetSourceRotationOrder(int index) { mSourceOrder = index; }
    int GetSourceRotationOrder() const { return mSourceOrder; }
    void SetDestinationRotationOrder(int index) { mDestinationOrder = index; }
    int GetDestinationRotationOrder() const { return mDestinationOrder; }
    // Converts even when the two sets are equal (a change of rotation order or interpolation).
    void SetForce(bool on) { mForce = on; }
    bool GetForce() const { return mForce; }

protected:
    // Where rotation angles become matrices and back: source angles in the source order,
    // destination angles in the destination order.
    virtual void RotationToMatrix(const double* r, double* m, bool source) const;
    virtual void MatrixToRotation(const double* m, double* r) const;

private:
    bool Convert(ZFCurveNode& node);
    // The matrix of translation t, rotation r (Euler degrees) and scaling s through the source
    // set, and the values that give m through the destination set (its slots inverted).
    void Compose(const double* t, const double* r, const double* s, double* m);
    void Decompose(const double* m, double* t, double* r, double* s) const;
    void InvertDestination();

    ZFCurvePivotSet mSource;
    ZFCurvePivotSet mDestination;
    ZTime mPeriod;
    bool mAlignToPeriod;
    bool mResampleRotation;
    bool mReduceKeys;
    bool mKeyAtStop;
    bool mTranslationChanged;
    int mSourceOrder = 0;
    int mDestinationOrder = 0;
    bool mForce = false;
};

} // namespace vyxplugins_200602_ZFCurve
