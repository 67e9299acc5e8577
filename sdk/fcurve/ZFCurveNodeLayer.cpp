// Channel layers: the layer chain, layer types and their composition, and time warps.
#include "sdk/base/ZHookMemory.h"
#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/base/ZgeQuaternion.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/fcurve/ZFCurveNodeInternal.h"

#include <cstring>
#include <unordered_map>

namespace vyxplugins_200602_ZFCurve
{
using namespace vyxplugins_200602_ZBaselib;

// ---------------------------------------------------------------- free composition

double* ComposeLayerAdd(double* out, const double* a, const double* b, int count)
{
    // Each element depends only on its own index, so out may be the same array as a or b; the
    // stack functions below rely on this and accumulate in place.
    for (int i = 0; i < count; ++i)
        out[i] = a[i] + b[i];
    return out;
}

double* ComposeLayerMultiply(double* out, const double* a, const double* b, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = a[i] * b[i];
    return out;
}

namespace
{
// The matrix of the last upper rotation composed on this thread: a layer above the base mostly
// holds one rotation over a whole playback, so its matrix is made once, from the same angles
// (compared bit for bit) and order, and is then the very matrix they would give.
struct UpperRotation
{
    double mEuler[3];
    int mOrder;
    // Starts false because tUpper is zero-initialized. Without it, a first request for angles 0,
    // 0, 0 in order 0 would match the zeroed fields and return an all-zero matrix.
    bool mValid;
    double mMatrix[16];
};
thread_local UpperRotation tUpper{};

// The returned pointer refers to per-thread storage that the next call with other angles or
// another order overwrites, so use it before calling again.
const double* UpperRotationMatrix(const double* euler, int order)
{
    UpperRotation& u = tUpper;
    // A bitwise compare can only err towards rebuilding: 0.0 and -0.0 count as different, while a
    // NaN with the same bits still matches.
    if (!u.mValid || u.mOrder != order || std::memcmp(u.mEuler, euler, sizeof u.mEuler) != 0)
    {
        ZFCurveNodeEulerToRotation(u.mMatrix, euler, order);
        std::memcpy(u.mEuler, euler, sizeof u.mEuler);
        u.mOrder = order;
        u.mValid = true;
    }
    return u.mMatrix;
}
} // namespace

// Both inputs become matrices before out is written, so out may overlap a or b. The product is a
// times b, with a as the lower layer; swapping them changes the result, since rotations do not
// commute.
double* ComposeLayerRotation(double* out, const double* a, const double* b, int rotationOrder)
{
    double ma[16], m[16];
    ZFCurveNodeEulerToRotation(ma, a, rotationOrder);
    const double* mb = UpperRotationMatrix(b, rotationOrder);
    ZFCurveNodeSetIdentity(m);
    ZgeMatrixMultiply3x3(m, ma, mb);
    ZFCurveNodeRotationToEuler(out, m, rotationOrder);
    return out;
}

double* ComposeLayerQuaternion(double* out, const double* a, const double* b)
{
    // EvaluateLayerStack gets here with out and a being the same array, so the multiply has to
    // tolerate that overlap.
    return ZgeQuaternionMultiply(out, a, b);
}

double* ComposeByLayerType(int layerType, double* out, const double* a, const double* b, int count,
                           int rotationOrder)
{
    // Rotation and quaternion composition need at least 3 and 4 values. A node with fewer channels
    // falls back to adding, as InvertLayerValue falls back to negating, so the two stay a matching
    // pair.
    switch (layerType)
    {
    case KFCL_EULER_XYZ:
        if (count >= 3) return ComposeLayerRotation(out, a, b, rotationOrder);
        return ComposeLayerAdd(out, a, b, count);
    case KFCL_MULT:
        return ComposeLayerMultiply(out, a, b, count);
    case KFCL_QUAT:
        if (count >= 4) return ComposeLayerQuaternion(out, a, b);
        return ComposeLayerAdd(out, a, b, count);
    default:
        return ComposeLayerAdd(out, a, b, count);
    }
}

// Gives the value that cancels a under the same layer type: an additive 30 becomes -30, a
// multiplicative 4 becomes 0.25. A multiplicative 0 has no inverse and yields 1, which leaves the
// other operand unchanged.
double* InvertLayerValue(int layerType, double* out, const double* a, int count)
{
    switch (layerType)
    {
    case KFCL_EULER_XYZ:
        if (count >= 3)
        {
            // The transposed rotation, in the XYZ order.
            double m[16], t[16];
            ZFCurveNodeEulerToRotation(m, a, 0);
            ZgeMatrixSetIdentity(t);
            ZgeMatrixTranspose3x3(t, m);
            ZFCurveNodeRotationToEuler(out, t, 0);
            return out;
        }
        break;
    case KFCL_MULT:
        for (int i = 0; i < count; ++i)
            out[i] = a[i] != 0.0 ? 1.0 / a[i] : 1.0;
        return out;
    case KFCL_QUAT:
        if (count >= 4)
        {
            // Negating the vector part gives the conjugate, which equals the inverse only for a
            // unit quaternion. The scalar sits at index 3.
            out[0] = -a[0];
            out[1] = -a[1];
            out[2] = -a[2];
            out[3] = a[3];
            return out;
        }
        break;
    default:
        break;
    }
    for (int i = 0; i < count; ++i)
        out[i] = -a[i];
    return out;
}

namespace
{
// Inverse of a rotation value in the node's own order.
void InvertInOrder(int layerType, double* out, const double* a, int count, int order)
{
    // InvertLayerValue works in order 0 for Euler angles, so a node with another rotation order
    // must have its angles converted both ways here; other types do not depend on the order.
    if (layerType == KFCL_EULER_XYZ && count >= 3)
    {
        double m[16], t[16];
        ZFCurveNodeEulerToRotation(m, a, order);
        ZgeMatrixSetIdentity(t);
        ZgeMatrixTranspose3x3(t, m);
        ZFCurveNodeRotationToEuler(out, t, order);
        return;
    }
    InvertLayerValue(layerType, out, a, count);
}

bool IsListed(int id, const int* ids, int count)
{
    for (int i = 0; i < count; ++i)
        if (ids[i] == id) return true;
    return false;
}
} // namespace

// Rotations compose in the node's own rotation order, so that a merge gives what the layered
// evaluation gives.
int EvaluateLayerStack(ZFCurveNode* node, double* out, ZTime time, const int* excludedIds, int excludedCount)
{
    if (!node || !out) return 0;
    // out holds the identity from here on, so the count returned is meaningful and out is defined
    // even if the scratch buffer cannot be allocated or every layer is excluded.
    const int n = node->FillIdentity(out);
    ZFCurveNodeValues member(ZFCurveNodeValueCapacity(node));
    if (!member.IsValid()) return n;
    for (ZFCurveNode* m = node; m; m = m->GetNextLayer())
    {
        if (IsListed(m->GetLayerId(), excludedIds, excludedCount)) continue;
        // Cleared for each layer so that a channel the member does not write cannot carry over the
        // previous layer's value.
        for (int i = 0; i < n; ++i)
            member[i] = 0.0;
        m->EvaluateLayer(member.Data(), time, m->GetLayerId());
        // The first member's type and rotation order govern the whole chain. Layers are applied
        // from the bottom up: additive layers of 10, 5 and 2 with the second excluded give 12.
        ComposeByLayerType(node->GetLayerType(), out, out, member.Data(), n, node->GetRotationOrder());
    }
    return n;
}

// Solves total = below * value * above for the value one layer must hold, where * is the
// composition of the node's layer type. Returns 0 and leaves out untouched on null input or when a
// buffer cannot be had.
int LayerValueFromStack(ZFCurveNode* node, double* out, const double* total, ZTime time, const int* belowIds,
                        int belowCount, const int* aboveIds, int aboveCount, const double* referenceTriple)
{
    if (!node || !out || !total) return 0;
    const int type = node->GetLayerType();
    const int order = node->GetRotationOrder();
    ZFCurveNodeValues below(ZFCurveNodeValueCapacity(node)), above(ZFCurveNodeValueCapacity(node)),
        member(ZFCurveNodeValueCapacity(node)), inverse(ZFCurveNodeValueCapacity(node));
    if (!below.IsValid() || !above.IsValid() || !member.IsValid() || !inverse.IsValid()) return 0;
    const int n = node->FillIdentity(below.Data());
    node->FillIdentity(above.Data());
    for (ZFCurveNode* m = node; m; m = m->GetNextLayer())
    {
        // The layer being solved for must be in neither list, as members in neither are skipped.
        // An id in both lists counts as below.
        const bool isBelow = IsListed(m->GetLayerId(), belowIds, belowCount);
        const bool isAbove = IsListed(m->GetLayerId(), aboveIds, aboveCount);
        if (!isBelow && !isAbove) continue;
        m->EvaluateLayer(member.Data(), time, m->GetLayerId());
        double* target = isBelow ? below.Data() : above.Data();
        ComposeByLayerType(type, target, target, member.Data(), n, order);
    }
    // The inverse of below goes on the left and the inverse of above on the right, which matters
    // for rotations. Additive with below 10, above 5 and total 40: -10 + 40 = 30, then 30 - 5 =
    // 25.
    InvertInOrder(type, inverse.Data(), below.Data(), n, order);
    ComposeByLayerType(type, out, inverse.Data(), total, n, order);
    InvertInOrder(type, inverse.Data(), above.Data(), n, order);
    ComposeByLayerType(type, out, out, inverse.Data(), n, order);
    // Many Euler triples describe the same rotation, and the matrix conversion picks one without
    // regard to neighbouring keys. Choosing the triple closest to the reference avoids jumps
    // between equivalent angles.
    if (type == KFCL_EULER_XYZ && n >= 3 && referenceTriple && order != KFCURVENODE_SPHERIC_ORDER)
    {
        int p, q, r;
        if (ZgeRotationOrderAxes(order, &p, &q, &r)) ZgeClosestEuler(out, out, referenceTriple, p, q, r);
    }
    return n;
}

// ---------------------------------------------------------------- layer type and chain

void ZFCurveNode::SetLayerType(int type, ZFCurveNode* layer0Node)
{
    if (type == mLayerType) return;
    // Going to quaternion from three channels adds a fourth, W; going from quaternion to Euler
    // removes it again. Other type changes keep the channels as they are.
    if (GetCount() == 3 && type == KFCL_QUAT)
    {
        ZFCurveNode* w = Create("W", ZDataType::FindByName("Number"), KFCL_NOLAYER, mLayerId);
        if (w)
        {
            if (ZFCurve* curve = ZFCurve::Create())
            {
                curve->SetValue(1.0f); // the identity rotation
                w->SetFCurve(curve);
            }
            if (layer0Node) w->mLayer0Node = layer0Node;
            // A negative index means the channel was not taken over, so it still belongs to this
            // function and is deleted here.
            if (Add(w) < 0) delete w;
        }
    }
    else if (GetCount() == 4 && mLayerType == KFCL_QUAT && type == KFCL_EULER_XYZ)
        Delete(3);
    // Assigned only after the branches, because the one that drops the fourth channel tests the
    // old type.
    mLayerType = type;
    StructureChanged();
}

void ZFCurveNode::SetNextLayer(ZFCurveNode* node, bool destroyOld)
{
    // Setting the same node again must stop here, otherwise destroyOld would release the node that
    // stays linked.
    if (node == mNextLayer) return;
    ZFCurveNode* old = mNextLayer;
    mNextLayer = node;
    StructureChanged();
    if (destroyOld) ReleaseReference(old);
    mLayer0Node->NotifyChange(KFCURVENODE_CHANGE_LAYERS);
}

ZFCurveNode* ZFCurveNode::FindLayer(int id) const
{
    for (const ZFCurveNode* m = this; m; m = m->mNextLayer)
    {
        if (m->mLayerId == id) return const_cast<ZFCurveNode*>(m);
        // The chain is kept in ascending id order, so a larger id ends the search. With ids 0, 2
        // and 5, looking for 3 stops at 5. Code that links members must preserve this order.
        if (m->mLayerId > id) return nullptr;
    }
    return nullptr;
}

ZFCurveNode* ZFCurveNode::FindOrCreateLayer(int id, bool create)
{
    const int effective = GetEffectiveLayerId(id);
    ZFCurveNode* member = FindLayer(effective);
    if (!member && create)
    {
        EnsureLayer(effective);
        // Searched again rather than assumed, since EnsureLayer may decline to create the member;
        // the result can still be null.
        member = FindLayer(effective);
    }
    return member;
}

void ZFCurveNode::SetLayerIdRecursive(int id)
{
    mLayerId = id;
    for (int i = 0; i < GetCount(); ++i)
        Get(i)->SetLayerIdRecursive(id);
}

void ZFCurveNode::SetLayer0Recursive(ZFCurveNode* layer0)
{
    // Walks both trees in step, pairing child i with child i of the first layer. With null, every
    // node of the subtree becomes its own first layer, which is how RemoveLayer detaches a member.
    mLayer0Node = layer0 ? layer0 : this;
    for (int i = 0; i < GetCount(); ++i)
        Get(i)->SetLayer0Recursive(layer0 ? layer0->Get(i) : nullptr);
}

// Builds a member with this node's shape but does not link it; the caller places it in the chain,
// or gets null if cloning fails.
ZFCurveNode* ZFCurveNode::NewLayerMember(int id) const
{
    ZFCurveNode* member = Clone(true, false, true, id);
    if (!member) return nullptr;
    member->SetLayer0Recursive(mLayer0Node);
    // Evaluation state belongs to the node it was computed for, so the new member starts with
    // nothing pending and an empty cache.
    member->mPendingState = KFCURVENODE_PENDING_NONE;
    member->mCacheState = KFCURVENODE_CACHE_EMPTY;
    member->mCachedTime = ZTime(KTIME_INFINITE);
    ZFCurveNodeValues identity(ZFCurveNodeValueCapacity(this));
    if (identity.IsValid())
    {
        // Identity defaults, such as 0 for an additive layer, keep a new layer from altering the
        // composed result until it is given values.
        member->FillIdentity(identity.Data());
        member->SetDefaultValues(identity.Data());
    }
    ZDynamicArrayTemplate<ZFCurve*> mine, theirs;
    CollectCurves(mine);
    member->CollectCurves(theirs);
    // Curves are paired by their position in the two collected lists, stopping at the shorter one.
    for (int i = 0; i < mine.GetCount() && i < theirs.GetCount(); ++i)
        theirs[i]->SetColor(mine[i]->GetColor());
    return member;
}

void ZFCurveNode::EnsureLayer(int id)
{
    if (!IsMultiLayer() || id == mLayerId || id <= 0) return;
    ZFCurveNode* before = nullptr;
    // Ends on the last member with a smaller id. With ids 0, 2 and 5, a request for 3 stops at 2
    // and the new member goes between 2 and 5. It stays null when this node's own id is already
    // larger.
    for (ZFCurveNode* m = this; m && m->mLayerId < id; m = m->mNextLayer)
        before = m;
    if (!before) return;
    if (before->mNextLayer && before->mNextLayer->mLayerId == id) return;
    ZFCurveNode* member = mLayer0Node->NewLayerMember(id);
    if (!member) return;
    // The new member takes over the rest of the chain before it is linked in; the other order
    // would lose the members that follow.
    member->mNextLayer = before->mNextLayer;
    before->mNextLayer = member;
    StructureChanged();
    mLayer0Node->NotifyChange(KFCURVENODE_CHANGE_LAYERS);
}

ZFCurveNode* ZFCurveNode::CreateLayer(int id, bool destroyOld)
{
    if (!IsMultiLayer()) return nullptr;
    ZFCurveNode* member = NewLayerMember(id);
    if (!member) return nullptr;
    // Replaces whatever follows this node, without looking for the right position as EnsureLayer
    // does. The caller must choose an id that keeps the chain ascending.
    SetNextLayer(member, destroyOld);
    return member;
}

ZFCurveNode* ZFCurveNode::RemoveLayer(int id, bool deleteIt)
{
    // Looks only at members after this one, so the node it is called on is never removed.
    for (ZFCurveNode* m = this; m && m->mNextLayer; m = m->mNextLayer)
    {
        ZFCurveNode* member = m->mNextLayer;
        if (member->mLayerId != id) continue;
        m->mNextLayer = member->mNextLayer;
        member->mNextLayer = nullptr;
        StructureChanged();
        member->SetLayer0Recursive(nullptr);
        mLayer0Node->NotifyChange(KFCURVENODE_CHANGE_LAYERS);
        if (deleteIt)
        {
            ReleaseReference(member);
            // Null is returned both after a deletion and when no member has the id; only with
            // deleteIt false does a returned node show that something was removed, and the caller
            // then holds it.
            return nullptr;
        }
        return member;
    }
    return nullptr;
}

// Returns the member after which the id belongs. With ids 0, 2 and 5, both 3 and 5 give member 2,
// so the caller must check whether the next member already has the id. Id 0 has no predecessor.
ZFCurveNode* ZFCurveNode::FindLayerInsertPoint(int id) const
{
    if (id == 0) return nullptr;
    const ZFCurveNode* m = this;
    while (m->mNextLayer && m->mNextLayer->mLayerId < id)
        m = m->mNextLayer;
    return const_cast<ZFCurveNode*>(m);
}

// ---------------------------------------------------------------- time warp

bool ZFCurveNode::WouldFormCycle(const ZFCurveNode* timeWarp) const
{
    // Evaluating a node evaluates its children, its next layer and its time warp. With the new
    // warp in place, a cycle through this node is reachable from the top of its tree.
    const ZFCurveNode* root = this;
    // The step limit ends the climb even if the parent and first-layer links themselves form a
    // loop.
    for (int steps = 0; steps < 1000000; ++steps)
    {
        if (root->mParent)
            root = root->mParent;
        else if (root->mLayer0Node && root->mLayer0Node != root)
            root = root->mLayer0Node;
        else
            break;
    }
    enum
    {
        kOpen = 1,
        kDone = 2
    };
    // A node absent from the map reads as 0, meaning not visited. Open nodes lie on the current
    // path, done nodes have been fully explored.
    std::unordered_map<const ZFCurveNode*, int> state;
    struct Frame
    {
        const ZFCurveNode* node;
        int edge;
    };
    ZHookVector<Frame> stack;
    stack.push_back({root, 0});
    state[root] = kOpen;
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        const ZFCurveNode* node = frame.node;
        const int childCount = node->GetCount();
        const ZFCurveNode* next = nullptr;
        bool exhausted = false;
        // Edges are numbered children first, then next layer, then time warp. With two children, 0
        // and 1 are children, 2 the next layer, 3 the warp, and 4 means finished. For this node
        // the proposed warp stands in for the current one.
        if (frame.edge < childCount)
            next = node->Get(frame.edge);
        else if (frame.edge == childCount)
            next = node->mNextLayer;
        else if (frame.edge == childCount + 1)
            next = node == this ? timeWarp : node->mTimeWarp;
        else
            exhausted = true;
        // Advanced before the push below, which can reallocate the stack and leave this reference
        // dangling.
        ++frame.edge;
        if (exhausted)
        {
            state[node] = kDone;
            stack.pop_back();
            continue;
        }
        if (!next) continue;
        int& s = state[next];
        // Reaching an open node closes a loop. Reaching a done node is only sharing, for example
        // one warp used by two channels, and is allowed.
        if (s == kOpen) return true;
        if (s == 0)
        {
            s = kOpen;
            stack.push_back({next, 0});
        }
    }
    return false;
}

bool ZFCurveNode::SetTimeWarp(ZFCurveNode* timeWarp)
{
    if (timeWarp == mTimeWarp) return true;
    // A refused warp leaves the node unchanged. Clearing with null skips the check, since removing
    // an edge cannot create a cycle.
    if (timeWarp && WouldFormCycle(timeWarp)) return false;
    ZFCurveNode* old = mTimeWarp;
    // The node holds a reference on its warp. The new one is taken before the old one is released,
    // and the old one is released only once mTimeWarp no longer points to it.
    if (timeWarp) timeWarp->AddReference();
    mTimeWarp = timeWarp;
    StructureChanged();
    ReleaseReference(old);
    NotifyChange(KFCURVENODE_CHANGE_TIMEWARP);
    return true;
}

ZTime ZFCurveNode::MapTimeWarped(ZTime time)
{
    // Set for the duration of the warp's evaluation and cleared on the single way out; an early
    // return added in between would leave it set. mTimeWarp must not be null here.
    mEvaluatingTimeWarp = true;
    ZFCurveNodeValues value(ZFCurveNodeValueCapacity(mTimeWarp));
    ZTime mapped = time;
    if (value.IsValid())
    {
        double* end = mTimeWarp->EvaluateLayered(value.Data(), time, nullptr, true);
        // The end pointer lies past the start only if at least one value was written. The first
        // value is taken as seconds, so 2.5 maps to 2.5 s; otherwise the time passes through
        // unmapped.
        if (end > value.Data()) mapped.SetSeconds(value[0]);
    }
    mEvaluatingTimeWarp = false;
    return mapped;
}

} // namespace vyxplugins_200602_ZFCurve
