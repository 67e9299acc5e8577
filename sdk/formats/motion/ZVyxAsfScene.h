#pragma once
// The ASF skeleton in memory: a name, unit factors and a tree of bones, each owning its
// children. Matrices use row vectors (v' = v M); "A then B" is ZgeMatrixMultiply(out, B, A).
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZTime.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/base/ZgeVector.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/object/ZClassInfo.h"
#include "sdk/object/ZObject.h"

namespace vyxplugins_200602_ZBaselib
{
// The folder's start-up class, registered by its own initialiser (ZClassInfo.h).
#define VYX_MOTION_CLASSES(X) X(ZVyxAsfScene, ZObject, 52)
VYX_MOTION_CLASSES(VYX_DECLARE_CLASS_RECORD)
} // namespace vyxplugins_200602_ZBaselib

namespace vyxplugins_200602_ZFCurve
{
class ZFCurveNode;
}

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZClassInfo;
class ZVyxNode;
class ZVyxSdkManager;

// Degrees of freedom in the order of the ASF dof words.
enum EAsfDof
{
    kAsfTx = 0,
    kAsfTy,
    kAsfTz,
    kAsfRz,
    kAsfRy,
    kAsfRx
};

class ZVyxAsfBone : public vyxplugins_200602_ZBaselib::ZHookAllocated
{
public:
    static constexpr int kNameSize = 256;
    static constexpr int kMaxDofs = 6;

    ZVyxAsfBone();
    // Deletes the bone's curves and, depth first, its children.
    ~ZVyxAsfBone();
    ZVyxAsfBone(const ZVyxAsfBone&) = delete;
    ZVyxAsfBone& operator=(const ZVyxAsfBone&) = delete;

    // False when the child array could not grow (the child then stays unattached).
    bool AddChild(ZVyxAsfBone* child);
    void RemoveChild(ZVyxAsfBone* child);
    // Depth first, this bone first; case counts.
    ZVyxAsfBone* FindBone(const char* name);
    // Levels from this bone to the root (0 for the root).
    int GetDepth() const;
    // Levels below this bone (0 for a leaf).
    int GetHeight() const;
    bool IsAncestorOf(const ZVyxAsfBone* bone) const;
    bool HasDof(int first, int last) const;

    void ComputeRestPose();
    void CollapseBonesWithoutDof();

    // Curves for the AMC values of this bone and its subtree: translation curves when a
    // translation dof is listed, rotation curves when a rotation dof is.
    bool CreateCurves();
    void BeginKeys();
    // values: one per dof, in dof order; ft: centimetres per file length unit, fa: degrees per
    // file angle unit. Keys append after the last; a time that is not after it is sorted in.
    void ApplyFrame(const double* values, vyxplugins_200602_ZBaselib::ZTime time, double ft, double fa);
    // Closes the batches; curves with fewer than two keys go, the others are filtered.
    void FinishCurves();
    void DestroyCurves();

    // ---- nodes (ZVyxAsfSceneNodes.cpp) ----
    // This bone's node (named after it, LimbNode skeleton) with its curves and, with limits,
    // its limits; the children's nodes below it, or an end node for a leaf of some length.
    ZVyxNode* CreateNodes(ZVyxSdkManager* manager, const char* takeName, bool limits);
    // The bone's curves onto the nodes below parent that carry its name; missing ones are made.
    bool MergeNodes(ZVyxSdkManager* manager, ZVyxNode* parent, const char* takeName, bool limits);
    // The take of that name made current on the node, its T and R defaults the rest values, and
    // the bone's curves handed to it (the bone lets go of them). An empty name: the default take.
    bool AttachCurves(ZVyxNode* node, const char* takeName);
    void SetLimits(ZVyxNode* node);
    // A bone "root" with the dofs tx ty tz rx ry rz and the channels of the node.
    static ZVyxAsfBone* CreateRoot(ZVyxNode* node);
    // The "Transform" T, R and S channels of the node's current take (none for the default take).
    void CacheChannels(ZVyxNode* node);
    void MatchChildren(ZVyxNode* node, ZVyxAsfBone* reference);
    // Removes leaves of length 0 whose channels hold no keys, deepest first.
    void PruneStillLeaves();
    // Appends a child and gives it this bone's offset and axis as its parent values.
    bool AdoptChild(ZVyxAsfBone* child);

    char mName[kNameSize] = {};
    int mDofCount = 0;
    int mDof[kMaxDofs] = {};
    int mAxisOrder = 0;
    double mAxis[3] = {};
    vyxplugins_200602_ZBaselib::ZgeTVector mOffset{0.0, 0.0, 0.0, 1.0};
    vyxplugins_200602_ZBaselib::ZgeTVector mDirection{0.0, 0.0, 0.0, 1.0};
    double mLength = 0.0;
    ZVyxAsfBone* mParent = nullptr;
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<ZVyxAsfBone*> mChildren;
    vyxplugins_200602_ZBaselib::ZgeAffineMatrix mAxisMatrix;
    vyxplugins_200602_ZBaselib::ZgeAffineMatrix mAxisInverse;
    vyxplugins_200602_ZBaselib::ZgeAffineMatrix mParentAxis;
    vyxplugins_200602_ZBaselib::ZgeAffineMatrix mParentAxisInverse;
    vyxplugins_200602_ZBaselib::ZgeTVector mParentOffset{0.0, 0.0, 0.0, 1.0};
    vyxplugins_200602_ZBaselib::ZgeTVector mRestTranslation{0.0, 0.0, 0.0, 1.0};
    double mRestRotation[3] = {};
    vyxplugins_200602_ZFCurve::ZFCurveNode* mTranslationChannel = nullptr;
    vyxplugins_200602_ZFCurve::ZFCurveNode* mRotationChannel = nullptr;
    vyxplugins_200602_ZFCurve::ZFCurveNode* mScalingChannel = nullptr;
    vyxplugins_200602_ZFCurve::ZFCurve* mTranslationCurves[3] = {};
    vyxplugins_200602_ZFCurve::ZFCurve* mRotationCurves[3] = {};

private:
    void AppendKeys(vyxplugins_200602_ZFCurve::ZFCurve** curves, vyxplugins_200602_ZBaselib::ZTime time,
                    const double* values);
};

// The skeleton, an object of the object model so that the motion options can carry it from
// the ASF reader or writer to the AMC one.
class ZVyxAsfScene : public vyxplugins_200602_ZBaselib::ZObject
{
public:
    static constexpr int kNameSize = 1024;

    ZVyxAsfScene() = default;
    ~ZVyxAsfScene() override;
    ZVyxAsfScene(const ZVyxAsfScene&) = delete;
    ZVyxAsfScene& operator=(const ZVyxAsfScene&) = delete;

    VYX_DECLARE_CLASS_IDENTITY()
    // Deletes the object only while it is destroyable (as objects are made; an object on the
    // stack clears the flag).
    void Destroy() override;
    // Frees the bone tree, then unlinks as every object does.
    void Unlink() override;

    // The ASF file's own name; the object's name stays reachable beside it.
    using ZObject::GetName;
    char* GetName() { return mName; }

    // ---- nodes (ZVyxAsfSceneNodes.cpp) ----
    // The root bone's node tree; null when a node cannot be made.
    ZVyxNode* CreateNodes(ZVyxSdkManager* manager, const char* takeName, bool limits);
    bool MergeIntoNodes(ZVyxSdkManager* manager, ZVyxNode* parent, const char* takeName, bool limits);
    // The skeleton of the tree below rootNode: scale is the scaling applied above it; fromGlobal
    // takes the root's rest from its place in the scene rather than under its parent; the bones'
    // offsets are the nodes' at time pose of their current takes (null: their rest pose). False
    // when memory runs out or, with tooDeep set, the tree is deeper than the ASF reader accepts.
    bool BuildFromScene(ZVyxNode* rootNode, bool translation, bool fromGlobal, const double* scale,
                        const vyxplugins_200602_ZBaselib::ZTime* pose, bool& tooDeep);
    bool BuildFromNode(ZVyxNode* node, ZVyxAsfBone* bone, bool translation, const double* scale,
                       const vyxplugins_200602_ZBaselib::ZTime* pose, int depth, bool& tooDeep);
    void SetBoneFromTransform(ZVyxAsfBone* bone, const double* t, const double* r, const double* scale);
    void MatchBonesToScene(ZVyxNode* rootNode);
    // The node name of the reference node of an import: the skeleton name + ":reference".
    vyxplugins_200602_ZBaselib::ZString GetReferenceName() const;
    ZVyxAsfBone* GetRoot() const { return mRoot; }
    // Takes the bone; a root held before is deleted with its bones.
    void SetRoot(ZVyxAsfBone* root);

    char mName[kNameSize] = {};
    double mMassUnit = 1.0;
    double mLengthUnit = 1.0;
    double mAngleFactor = 1.0;

private:
    ZVyxAsfBone* mRoot = nullptr;
};

// Bones by name for lookups in large skeletons. A name that one bone alone has is answered
// from the index; a repeated name is searched in the tree as FindBone does (its first bone in
// depth-first order may change while the hierarchy is built).
class ZVyxAsfBoneIndex
{
public:
    // False when memory ran out (Find then searches the tree).
    bool Build(ZVyxAsfBone* root);
    ZVyxAsfBone* Find(ZVyxAsfBone* root, const char* name) const;

private:
    bool Collect(ZVyxAsfBone* bone);
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<ZVyxAsfBone*> mSorted{256};
};

// The rotation-order code whose last two axes are those of the bone's last two rotation dofs.
int GetRotationOrderFromDofs(int dofCount, const int* dofs);
// Rows: the code's first axis, its second, and their cross product.
double* GetAxisPermutationMatrix(double* m, int code);
// Angles listed in the code's order of application, rewritten as angles about x, y, z.
void ConvertEulerToAxes(double* angles, int code);
} // namespace vyxplugins_200602
