#pragma once
// A skin link: a set of a geometry's control points, each with a weight, bound to a bone node,
// with the matrices of the bind configuration stored as translation, rotation and scaling.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZString.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/base/ZgeVector.h"

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate;
using vyxplugins_200602_ZBaselib::ZgeAffineMatrix;
using vyxplugins_200602_ZBaselib::ZgeTVector;
using vyxplugins_200602_ZBaselib::ZHookAllocated;
using vyxplugins_200602_ZBaselib::ZString;

class ZVyxNode;
class ZVyxDeformerProperties;

// One matrix kept as its parts; rebuilt with SetTRS, so shear does not survive.
struct ZVyxLinkMatrix
{
    ZgeTVector mT{0.0, 0.0, 0.0, 1.0};
    ZgeTVector mR{0.0, 0.0, 0.0, 1.0};
    ZgeTVector mS{1.0, 1.0, 1.0, 1.0};

    void Reset() { *this = ZVyxLinkMatrix(); }
    void Set(const ZgeAffineMatrix& matrix);
    ZgeAffineMatrix Get() const { return ZgeAffineMatrix(mT, mR, mS); }
};

class ZVyxLink : public ZHookAllocated
{
public:
    enum ELinkMode
    {
        eNORMALIZE = 0,
        eADDITIVE = 1,
        eTOTAL1 = 2,
    };

    ZVyxLink() { Reset(); }
    ZVyxLink(const ZVyxLink&) = delete;
    ZVyxLink& operator=(const ZVyxLink&) = delete;
    virtual ~ZVyxLink() = default;

    void Reset();
    // A null node changes nothing.
    void SetLink(ZVyxNode* node);
    ZVyxNode* GetLink() const { return mLinkNode; }
    ZString GetLinkName() const { return mLinkNodeName; }
    // The names alone, as a file read gives them before the nodes exist; the nodes are found later.
    void SetLinkName(const char* name) { mLinkNodeName = name ? name : ""; }
    void SetAssociateModelName(const char* name) { mAssociateModelName = name ? name : ""; }
    void SetAssociateModel(ZVyxNode* node);
    ZVyxNode* GetAssociateModel() const { return mAssociateModel; }
    ZString GetAssociateModelName();
    void SetLinkMode(ELinkMode mode) { mMode = mode; }
    ELinkMode GetLinkMode() const { return mMode; }
    void SetUserData(const char* id, const char* value);
    ZString GetUserDataID() const { return mUserDataId; }
    ZString GetUserData() const { return mUserData; }
    ZString GetUserDataByID(const char* id) const;

#define VYX_LINK_MATRIX_ACCESSORS(Name, member, parent)                                                      \
    void Set##Name##Matrix(const ZgeAffineMatrix& m) { member.Set(m), mParentSet |= parent; }               \
    ZgeAffineMatrix Get##Name##Matrix() const { return member.Get(); }                                        \
    void Set##Name##T(const ZgeTVector& v) { member.mT = v, mParentSet |= parent; }                          \
    ZgeTVector Get##Name##T() const { return member.mT; }                                                     \
    void Set##Name##R(const ZgeTVector& v) { member.mR = v, mParentSet |= parent; }                          \
    ZgeTVector Get##Name##R() const { return member.mR; }                                                     \
    void Set##Name##S(const ZgeTVector& v) { member.mS = v, mParentSet |= parent; }                          \
    ZgeTVector Get##Name##S() const { return member.mS; }
    VYX_LINK_MATRIX_ACCESSORS(Transform, mTransform, false)
    VYX_LINK_MATRIX_ACCESSORS(TransformLink, mTransformLink, false)
    VYX_LINK_MATRIX_ACCESSORS(TransformAssociateModel, mTransformAssociateModel, false)
    VYX_LINK_MATRIX_ACCESSORS(TransformParent, mTransformParent, true)
#undef VYX_LINK_MATRIX_ACCESSORS
    bool IsTransformParentSet() const { return mParentSet; }

    // A negative index is ignored.
    void AddControlPointIndex(int index, double weight);
    int GetControlPointIndicesCount() const { return mIndices.GetCount(); }
    int* GetControlPointIndices() { return mIndices.Data(); }
    const int* GetControlPointIndices() const { return mIndices.Data(); }
    double* GetControlPointWeights() { return mWeights.Data(); }
    const double* GetControlPointWeights() const { return mWeights.Data(); }

    // Keeps the pairs of the points below count and clears the user data (points were merged).
    void KeepControlPointsBelow(int count);
    // Every field of the other link.
    void CopyFrom(const ZVyxLink& other);
    // The set-up from a cluster deformer's properties; a skin deformer leaves the link reset.
    void CopyFrom(const ZVyxDeformerProperties* properties);

private:
    ZVyxNode* mLinkNode = nullptr;
    ZString mLinkNodeName;
    ELinkMode mMode = eADDITIVE;
    ZVyxNode* mAssociateModel = nullptr;
    ZString mAssociateModelName;
    ZString mUserDataId;
    ZString mUserData;
    ZVyxLinkMatrix mTransform;
    ZVyxLinkMatrix mTransformLink;
    ZVyxLinkMatrix mTransformAssociateModel;
    ZVyxLinkMatrix mTransformParent;
    bool mParentSet = false;
    ZDynamicArrayTemplate<int> mIndices{256};
    ZDynamicArrayTemplate<double> mWeights{256};
};
} // namespace vyxplugins_200602
