/*
 * Holds a tree of bones and turns per-frame values of their degrees of freedom into translation
 * and rotation curves relative to the parent bone. ComputeRestPose first derives offsets and axes
 * down the tree, and CollapseBonesWithoutDof can then remove bones that don't move. CreateCurves,
 * BeginKeys, ApplyFrame for each bone and frame, and FinishCurves follow in that order. The name
 * index holds plain pointers into the tree, so it has to be rebuilt after bones are added or
 * removed.
 */
#include "sdk/formats/motion/ZVyxAsfScene.h"

#include "sdk/base/ZgeEuler.h"
#include "sdk/formats/motion/ZVyxMotionScene.h"
#include "sdk/fcurve/ZFCurveTangent.h"

#include <algorithm>
#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;

namespace
{
// Rows: the last rotation axis; columns: the one before it.
const int kOrderFromLastAxes[3][3] = {{10, 10, 4}, {8, 8, 2}, {6, 0, 0}};

void DestroyTriple(ZFCurve** curves)
{
    for (int i = 0; i < 3; ++i)
    {
        ZFCurve::Destroy(curves[i]);
        curves[i] = nullptr;
    }
}

// v times the 3x3 part of m (a row vector).
ZgeTVector Rotate(const ZgeTVector& v, const ZgeAffineMatrix& m)
{
    ZgeTVector out(0.0, 0.0, 0.0, 1.0);
    ZgeMatrixRotateVector(out.mData, m.mData, v.mData);
    return out;
}
} // namespace

// Searches from the back for the last two rotations. For rx, ry, rz it finds axes 2 and 1, and
// entry [2][1] is code 0. With fewer rotations the defaults fill in: a lone ry leaves 1 as the
// second axis too, which is why the table's diagonal is used, here [1][1], code 8.
int GetRotationOrderFromDofs(int dofCount, const int* dofs)
{
    int axes[2] = {2, 1}; // last, before last
    int found = 0;
    for (int i = dofCount - 1; i >= 0 && found < 2; --i)
    {
        if (dofs[i] < kAsfRz || dofs[i] > kAsfRx) continue;
        axes[found++] = kAsfRx - dofs[i]; // rx X, ry Y, rz Z
    }
    return kOrderFromLastAxes[axes[0]][axes[1]];
}

// Rows 0 and 1 are the unit vectors of the first two axes. Taking row 2 as their cross product
// keeps the matrix a rotation and never a mirror: p = 0 and q = 2 give X, Z and -Y. Only the 3x3
// part is set; the other elements, m[15] included, stay 0.
double* GetAxisPermutationMatrix(double* m, int code)
{
    int p = 0, q = 1, r = 2;
    ZgeRotationOrderAxes(code, &p, &q, &r);
    for (int i = 0; i < 16; ++i)
        m[i] = 0.0;
    m[0 * 4 + p] = 1.0;
    m[1 * 4 + q] = 1.0;
    // row 2 = row 0 x row 1
    const double* a = m;
    const double* b = m + 4;
    m[8] = a[1] * b[2] - a[2] * b[1];
    m[9] = a[2] * b[0] - a[0] * b[2];
    m[10] = a[0] * b[1] - a[1] * b[0];
    return m;
}

// Takes angles listed in rotation order and puts each at its axis, in place: with p, q, r = 2, 1,
// 0, angles 10, 20, 30 become 30, 20, 10.
void ConvertEulerToAxes(double* angles, int code)
{
    int p = 0, q = 1, r = 2;
    ZgeRotationOrderAxes(code, &p, &q, &r);
    const double in[3] = {angles[0], angles[1], angles[2]};
    angles[p] = in[0];
    angles[q] = in[1];
    angles[r] = in[2];
}

// ---- bones ----

ZVyxAsfBone::ZVyxAsfBone() : mChildren(16) {}

ZVyxAsfBone::~ZVyxAsfBone()
{
    DestroyCurves();
    // The tree's depth is bounded when it is read, so this recursion is too.
    for (int i = 0; i < mChildren.GetCount(); ++i)
        delete mChildren[i];
    mChildren.Clear();
}

void ZVyxAsfBone::DestroyCurves()
{
    DestroyTriple(mTranslationCurves);
    DestroyTriple(mRotationCurves);
}

// On success this bone owns the child and deletes it in its destructor; on failure the caller
// still owns it. The child is not taken off a former parent's list, which the caller has to do or
// it would be deleted twice.
bool ZVyxAsfBone::AddChild(ZVyxAsfBone* child)
{
    if (!child || mChildren.Add(child) < 0) return false;
    child->mParent = this;
    return true;
}

void ZVyxAsfBone::RemoveChild(ZVyxAsfBone* child)
{
    if (mChildren.RemoveValue(child)) child->mParent = nullptr;
}

ZVyxAsfBone* ZVyxAsfBone::FindBone(const char* name)
{
    if (!name) return nullptr;
    if (strcmp(mName, name) == 0) return this;
    for (int i = 0; i < mChildren.GetCount(); ++i)
        if (ZVyxAsfBone* found = mChildren[i]->FindBone(name)) return found;
    return nullptr;
}

int ZVyxAsfBone::GetDepth() const
{
    int depth = 0;
    for (const ZVyxAsfBone* b = mParent; b; b = b->mParent)
        ++depth;
    return depth;
}

int ZVyxAsfBone::GetHeight() const
{
    int height = 0;
    for (int i = 0; i < mChildren.GetCount(); ++i)
    {
        int h = mChildren[i]->GetHeight() + 1;
        if (h > height) height = h;
    }
    return height;
}

bool ZVyxAsfBone::IsAncestorOf(const ZVyxAsfBone* bone) const
{
    for (const ZVyxAsfBone* b = bone ? bone->mParent : nullptr; b; b = b->mParent)
        if (b == this) return true;
    return false;
}

bool ZVyxAsfBone::HasDof(int first, int last) const
{
    for (int i = 0; i < mDofCount; ++i)
        if (mDof[i] >= first && mDof[i] <= last) return true;
    return false;
}

// Works from the root down, because a bone copies its parent's finished offset and axes. A parent
// of length 2 along Y with an identity axis puts its child at (0, 2, 0). Run it once per tree: the
// root's offset is cleared after use, so a second run would lose its position.
void ZVyxAsfBone::ComputeRestPose()
{
    if (!mParent)
    {
        // The root's offset is its position; its bones start there, not that far beyond it.
        mRestTranslation = mOffset;
        mOffset = ZgeTVector(0.0, 0.0, 0.0, 1.0);
        ZgeMatrixToEuler(mRestRotation, mAxisMatrix.mData);
    }
    else
    {
        for (int a = 0; a < 3; ++a)
            mOffset[a] = mLength * mDirection[a];
        mOffset[3] = 1.0;
        mParentOffset = mParent->mOffset;
        ZgeMatrixCopy3x3(mParentAxis.mData, mParent->mAxisMatrix.mData);
        ZgeMatrixCopy3x3(mParentAxisInverse.mData, mParent->mAxisInverse.mData);
        mRestTranslation = Rotate(mParentOffset, mParentAxisInverse);
        double relative[16];
        ZgeMatrixSetIdentity(relative);
        ZgeMatrixMultiply3x3(relative, mParentAxisInverse.mData, mAxisMatrix.mData); // axis, then parent inverse
        ZgeMatrixToEuler(mRestRotation, relative);
    }
    for (int i = 0; i < mChildren.GetCount(); ++i)
        mChildren[i]->ComputeRestPose();
}

// Children are collapsed before their parent, so the bones moved up have been through this
// already. Needs ComputeRestPose first, since the offsets it set are added up: a bone 2 above c,
// with c 3 above this bone, ends up 5 above. The loop runs backwards so that removing entry i, or
// appending bones at the end, leaves the entries still to visit in place. A bone without dofs or
// children is simply deleted, and the bone the call starts on always stays.
void ZVyxAsfBone::CollapseBonesWithoutDof()
{
    for (int i = mChildren.GetCount() - 1; i >= 0; --i)
    {
        ZVyxAsfBone* c = mChildren[i];
        c->CollapseBonesWithoutDof();
        if (c->mDofCount > 0) continue;
        for (int k = c->mChildren.GetCount() - 1; k >= 0; --k)
        {
            ZVyxAsfBone* g = c->mChildren[k];
            ZgeMatrixCopy3x3(g->mParentAxis.mData, c->mParentAxis.mData);
            ZgeMatrixCopy3x3(g->mParentAxisInverse.mData, c->mParentAxisInverse.mData);
            for (int a = 0; a < 3; ++a)
                g->mParentOffset[a] += c->mParentOffset[a];
            g->mRestTranslation = Rotate(g->mParentOffset, g->mParentAxisInverse);
            if (!AddChild(g)) break; // out of memory: c keeps what is left
            // Takes g off c's list, or deleting c would delete g as well.
            c->mChildren.SetCount(k);
        }
        if (c->mChildren.GetCount() > 0) continue;
        mChildren.RemoveAt(i);
        delete c;
    }
}

// One dof is enough to create all three curves of its group, because the axis matrices in
// ApplyFrame can spread it over X, Y and Z. A failed creation doesn't stop the rest: it leaves a
// null curve, which later steps pass over, and a false result.
bool ZVyxAsfBone::CreateCurves()
{
    DestroyCurves();
    bool ok = true;
    if (HasDof(kAsfTx, kAsfTz))
        for (auto*& c : mTranslationCurves)
            ok = (c = ZFCurve::Create()) != nullptr && ok;
    if (HasDof(kAsfRz, kAsfRx))
        for (auto*& c : mRotationCurves)
            ok = (c = ZFCurve::Create()) != nullptr && ok;
    static const float kColors[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a)
    {
        if (mTranslationCurves[a]) mTranslationCurves[a]->SetColor(kColors[a]);
        if (mRotationCurves[a]) mRotationCurves[a]->SetColor(kColors[a]);
    }
    for (int i = 0; i < mChildren.GetCount(); ++i)
        ok = mChildren[i]->CreateCurves() && ok;
    return ok;
}

void ZVyxAsfBone::BeginKeys()
{
    for (int a = 0; a < 3; ++a)
    {
        if (mTranslationCurves[a]) mTranslationCurves[a]->KeyModifyBegin();
        if (mRotationCurves[a]) mRotationCurves[a]->KeyModifyBegin();
    }
    for (int i = 0; i < mChildren.GetCount(); ++i)
        mChildren[i]->BeginKeys();
}

void ZVyxAsfBone::AppendKeys(ZFCurve** curves, ZTime time, const double* values)
{
    for (int a = 0; a < 3; ++a)
    {
        ZFCurve* c = curves[a];
        if (!c) continue;
        const int n = c->KeyGetCount();
        const float v = static_cast<float>(values[a]);
        if (n == 0 || c->KeyGetTime(n - 1) < time)
        {
            c->KeyAppendFast(time, v);
        }
        else
        {
            // Frames out of order (or repeated) are sorted in so the curve stays valid.
            ZFCurveKey key;
            key.Set(time, v);
            c->KeyAdd(time, key);
        }
    }
}

// Handles this bone only, with one value per dof in the order of mDof; ft scales translations and
// fa angles. The motion is built in the bone's own axes, turned by mAxisMatrix and then brought
// into the parent's axes by the inverse. For a bone with a parent, zero translations thus give
// mRestTranslation again. A dof above kAsfTz counts as a rotation and indexes angles, so it has to
// lie from kAsfRz to kAsfRx.
void ZVyxAsfBone::ApplyFrame(const double* values, ZTime time, double ft, double fa)
{
    double d[3] = {0.0, 0.0, 0.0};
    double q[16];
    ZgeMatrixSetIdentity(q);
    for (int i = 0; i < mDofCount; ++i)
    {
        const int dof = mDof[i];
        if (dof <= kAsfTz)
        {
            d[dof] += ft * values[i];
            continue;
        }
        double angles[3] = {0.0, 0.0, 0.0};
        angles[kAsfRx - dof] = fa * values[i];
        double r[16];
        ZgeEulerToMatrix(r, angles);
        ZgeMatrixMultiply3x3(q, r, q); // the dofs listed first turn first
    }
    ZgeTVector t = Rotate(ZgeTVector(d), mAxisMatrix);
    for (int a = 0; a < 3; ++a)
        t[a] += mParentOffset[a];
    t = Rotate(t, mParentAxisInverse);
    double m[16], e[3];
    ZgeMatrixSetIdentity(m);
    ZgeMatrixMultiply3x3(m, mAxisMatrix.mData, q);
    ZgeMatrixMultiply3x3(m, mParentAxisInverse.mData, m);
    ZgeMatrixToEuler(e, m);
    AppendKeys(mTranslationCurves, time, t.mData);
    AppendKeys(mRotationCurves, time, e);
}

void ZVyxAsfBone::FinishCurves()
{
    for (int a = 0; a < 3; ++a)
    {
        if (mTranslationCurves[a]) mTranslationCurves[a]->KeyModifyEnd();
        if (mRotationCurves[a]) mRotationCurves[a]->KeyModifyEnd();
    }
    // A group with fewer than two keys leaves the node its default value.
    if (mTranslationCurves[0] && mTranslationCurves[0]->KeyGetCount() < 2) DestroyTriple(mTranslationCurves);
    // Curve 0 can speak for its group because AppendKeys gives the three curves their keys at the
    // same times.
    if (mRotationCurves[0] && mRotationCurves[0]->KeyGetCount() < 2) DestroyTriple(mRotationCurves);
    FilterImportedCurves(mTranslationCurves, mRotationCurves);
    for (int i = 0; i < mChildren.GetCount(); ++i)
        mChildren[i]->FinishCurves();
}

// ---- the name index ----

bool ZVyxAsfBoneIndex::Collect(ZVyxAsfBone* bone)
{
    if (mSorted.Add(bone) < 0) return false;
    for (int i = 0; i < bone->mChildren.GetCount(); ++i)
        if (!Collect(bone->mChildren[i])) return false;
    return true;
}

// If memory runs out the index is left empty, and Find then walks the tree: slower, but with the
// same results.
bool ZVyxAsfBoneIndex::Build(ZVyxAsfBone* root)
{
    mSorted.Empty();
    if (!root) return true;
    if (!Collect(root))
    {
        mSorted.Clear();
        return false;
    }
    std::stable_sort(mSorted.begin(), mSorted.end(),
                     [](const ZVyxAsfBone* a, const ZVyxAsfBone* b) { return strcmp(a->mName, b->mName) < 0; });
    return true;
}

ZVyxAsfBone* ZVyxAsfBoneIndex::Find(ZVyxAsfBone* root, const char* name) const
{
    if (!root || !name) return nullptr;
    if (mSorted.GetCount() == 0) return root->FindBone(name);
    ZVyxAsfBone* const* end = mSorted.end();
    ZVyxAsfBone* const* at = std::lower_bound(
        mSorted.begin(), end, name, [](const ZVyxAsfBone* b, const char* key) { return strcmp(b->mName, key) < 0; });
    if (at == end || strcmp((*at)->mName, name) != 0) return nullptr;
    // For a name held more than once the tree search decides, so the bone found is the first in
    // tree order, as it is without an index.
    if (at + 1 != end && strcmp(at[1]->mName, name) == 0) return root->FindBone(name);
    return *at;
}

// ---- the scene ----

ZVyxAsfScene::~ZVyxAsfScene()
{
    TearDown();
    // Returns at once if Unlink has already emptied the scene, because the root is then null.
    SetRoot(nullptr);
}

VYX_DEFINE_CLASS_IDENTITY(ZVyxAsfScene, ZObject, ZClassIdOf_ZVyxAsfScene, ZClassInfoOf_ZVyxAsfScene)

void ZVyxAsfScene::Destroy()
{
    if (IsDestroyable()) delete this;
}

void ZVyxAsfScene::Unlink()
{
    SetRoot(nullptr);
    ZObject::Unlink();
}

void ZVyxAsfScene::SetRoot(ZVyxAsfBone* root)
{
    // The scene takes ownership of root and deletes the old tree. Without this test, setting the
    // current root again would delete the tree being kept. A new root must not be a bone inside
    // the old tree.
    if (root == mRoot) return;
    delete mRoot;
    mRoot = root;
}
} // namespace vyxplugins_200602

namespace vyxplugins_200602_ZBaselib
{
VYX_MOTION_CLASSES(VYX_DEFINE_CLASS_RECORD)
VYX_REGISTER_START_UP_CLASSES(VYX_MOTION_CLASSES, Motion)
} // namespace vyxplugins_200602_ZBaselib
