// Channel layers: the layer chain, layer types and their composition, time warps, layered
// evaluation with its one-entry cache, pending values, and copying and aligning layers.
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

namespace
{
double Dot4(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

void EulerToRotation(double* m, const double* euler, int order)
{
    ZgeMatrixSetIdentity(m);
    ZgeRotationOrder(order).EulerToMatrix(m, euler);
}

void RotationToEuler(double* euler, const double* m, int order)
{
    ZgeRotationOrder(order).MatrixToEuler(euler, m);
}

// Euler XYZ angles (degrees) to a quaternion through a rotation matrix.
void EulerXYZToQuaternion(double* q, const double* euler)
{
    double m[16];
    ZgeMatrixSetIdentity(m);
    ZgeEulerToMatrix(m, euler);
    ZgeMatrixToQuaternion(q, m);
}

void QuaternionToEulerXYZ(double* euler, const double* q)
{
    double m[16];
    ZgeMatrixSetIdentity(m);
    ZgeQuaternionToMatrix(m, q);
    ZgeMatrixToEuler(euler, m);
}
} // namespace

// ---------------------------------------------------------------- free composition

double* ComposeLayerAdd(double* out, const double* a, const double* b, int count)
{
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

double* ComposeLayerRotation(double* out, const double* a, const double* b, int rotationOrder)
{
    double ma[16], mb[16], m[16];
    EulerToRotation(ma, a, rotationOrder);
    EulerToRotation(mb, b, rotationOrder);
    ZgeMatrixSetIdentity(m);
    ZgeMatrixMultiply3x3(m, ma, mb);
    RotationToEuler(out, m, rotationOrder);
    return out;
}

double* ComposeLayerQuaternion(double* out, const double* a, const double* b)
{
    return ZgeQuaternionMultiply(out, a, b);
}

double* ComposeByLayerType(int layerType, double* out, const double* a, const double* b, int count,
                           int rotationOrder)
{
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

double* InvertLayerValue(int layerType, double* out, const double* a, int count)
{
    switch (layerType)
    {
    case KFCL_EULER_XYZ:
        if (count >= 3)
        {
            // The transposed rotation, in the XYZ order.
            double m[16], t[16];
            EulerToRotation(m, a, 0);
            ZgeMatrixSetIdentity(t);
            ZgeMatrixTranspose3x3(t, m);
            RotationToEuler(out, t, 0);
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
    if (layerType == KFCL_EULER_XYZ && count >= 3)
    {
        double m[16], t[16];
        EulerToRotation(m, a, order);
        ZgeMatrixSetIdentity(t);
        ZgeMatrixTranspose3x3(t, m);
        RotationToEuler(out, t, order);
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
    const int n = node->FillIdentity(out);
    ZFCurveNodeValues member(ZFCurveNodeValueCapacity(node));
    if (!member.IsValid()) return n;
    for (ZFCurveNode* m = node; m; m = m->GetNextLayer())
    {
        if (IsListed(m->GetLayerId(), excludedIds, excludedCount)) continue;
        for (int i = 0; i < n; ++i)
            member[i] = 0.0;
        m->EvaluateLayer(member.Data(), time, m->GetLayerId());
        ComposeByLayerType(node->GetLayerType(), out, out, member.Data(), n, node->GetRotationOrder());
    }
    return n;
}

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
        const bool isBelow = IsListed(m->GetLayerId(), belowIds, belowCount);
        const bool isAbove = IsListed(m->GetLayerId(), aboveIds, aboveCount);
        if (!isBelow && !isAbove) continue;
        m->EvaluateLayer(member.Data(), time, m->GetLayerId());
        double* target = isBelow ? below.Data() : above.Data();
        ComposeByLayerType(type, target, target, member.Data(), n, order);
    }
    InvertInOrder(type, inverse.Data(), below.Data(), n, order);
    ComposeByLayerType(type, out, inverse.Data(), total, n, order);
    InvertInOrder(type, inverse.Data(), above.Data(), n, order);
    ComposeByLayerType(type, out, out, inverse.Data(), n, order);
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
            if (Add(w) < 0) delete w;
        }
    }
    else if (GetCount() == 4 && mLayerType == KFCL_QUAT && type == KFCL_EULER_XYZ)
        Delete(3);
    mLayerType = type;
}

void ZFCurveNode::SetNextLayer(ZFCurveNode* node, bool destroyOld)
{
    if (node == mNextLayer) return;
    ZFCurveNode* old = mNextLayer;
    mNextLayer = node;
    if (destroyOld) ReleaseReference(old);
    mLayer0Node->NotifyChange(KFCURVENODE_CHANGE_LAYERS);
}

ZFCurveNode* ZFCurveNode::FindLayer(int id) const
{
    for (const ZFCurveNode* m = this; m; m = m->mNextLayer)
    {
        if (m->mLayerId == id) return const_cast<ZFCurveNode*>(m);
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
    mLayer0Node = layer0 ? layer0 : this;
    for (int i = 0; i < GetCount(); ++i)
        Get(i)->SetLayer0Recursive(layer0 ? layer0->Get(i) : nullptr);
}

ZFCurveNode* ZFCurveNode::NewLayerMember(int id) const
{
    ZFCurveNode* member = Clone(true, false, true, id);
    if (!member) return nullptr;
    member->SetLayer0Recursive(mLayer0Node);
    member->mPendingState = KFCURVENODE_PENDING_NONE;
    member->mCacheState = KFCURVENODE_CACHE_EMPTY;
    member->mCachedTime = ZTime(KTIME_INFINITE);
    ZFCurveNodeValues identity(ZFCurveNodeValueCapacity(this));
    if (identity.IsValid())
    {
        member->FillIdentity(identity.Data());
        member->SetDefaultValues(identity.Data());
    }
    ZDynamicArrayTemplate<ZFCurve*> mine, theirs;
    CollectCurves(mine);
    member->CollectCurves(theirs);
    for (int i = 0; i < mine.GetCount() && i < theirs.GetCount(); ++i)
        theirs[i]->SetColor(mine[i]->GetColor());
    return member;
}

void ZFCurveNode::EnsureLayer(int id)
{
    if (!IsMultiLayer() || id == mLayerId || id <= 0) return;
    ZFCurveNode* before = nullptr;
    for (ZFCurveNode* m = this; m && m->mLayerId < id; m = m->mNextLayer)
        before = m;
    if (!before) return;
    if (before->mNextLayer && before->mNextLayer->mLayerId == id) return;
    ZFCurveNode* member = mLayer0Node->NewLayerMember(id);
    if (!member) return;
    member->mNextLayer = before->mNextLayer;
    before->mNextLayer = member;
    mLayer0Node->NotifyChange(KFCURVENODE_CHANGE_LAYERS);
}

ZFCurveNode* ZFCurveNode::CreateLayer(int id, bool destroyOld)
{
    if (!IsMultiLayer()) return nullptr;
    ZFCurveNode* member = NewLayerMember(id);
    if (!member) return nullptr;
    SetNextLayer(member, destroyOld);
    return member;
}

ZFCurveNode* ZFCurveNode::RemoveLayer(int id, bool deleteIt)
{
    for (ZFCurveNode* m = this; m && m->mNextLayer; m = m->mNextLayer)
    {
        ZFCurveNode* member = m->mNextLayer;
        if (member->mLayerId != id) continue;
        m->mNextLayer = member->mNextLayer;
        member->mNextLayer = nullptr;
        member->SetLayer0Recursive(nullptr);
        mLayer0Node->NotifyChange(KFCURVENODE_CHANGE_LAYERS);
        if (deleteIt)
        {
            ReleaseReference(member);
            return nullptr;
        }
        return member;
    }
    return nullptr;
}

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
        if (frame.edge < childCount)
            next = node->Get(frame.edge);
        else if (frame.edge == childCount)
            next = node->mNextLayer;
        else if (frame.edge == childCount + 1)
            next = node == this ? timeWarp : node->mTimeWarp;
        else
            exhausted = true;
        ++frame.edge;
        if (exhausted)
        {
            state[node] = kDone;
            stack.pop_back();
            continue;
        }
        if (!next) continue;
        int& s = state[next];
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
    if (timeWarp && WouldFormCycle(timeWarp)) return false;
    ZFCurveNode* old = mTimeWarp;
    if (timeWarp) timeWarp->AddReference();
    mTimeWarp = timeWarp;
    ReleaseReference(old);
    NotifyChange(KFCURVENODE_CHANGE_TIMEWARP);
    return true;
}

ZTime ZFCurveNode::MapTime(ZTime time)
{
    // The flag stops a warp that reaches back to this node from recursing.
    if (!mTimeWarp || mEvaluatingTimeWarp) return time;
    mEvaluatingTimeWarp = true;
    ZFCurveNodeValues value(ZFCurveNodeValueCapacity(mTimeWarp));
    ZTime mapped = time;
    if (value.IsValid())
    {
        double* end = mTimeWarp->EvaluateLayered(value.Data(), time, nullptr, true);
        if (end > value.Data()) mapped.SetSeconds(value[0]);
    }
    mEvaluatingTimeWarp = false;
    return mapped;
}

// ---------------------------------------------------------------- evaluation

int ZFCurveNode::FillIdentity(double* values) const
{
    const int n = GetChannelCount();
    if (!values) return n;
    for (int i = 0; i < n; ++i)
        values[i] = mLayerType == KFCL_MULT ? 1.0 : 0.0;
    if (mLayerType == KFCL_QUAT && n >= 4) values[n - 1] = 1.0;
    return n;
}

int ZFCurveNode::OutputCount() const
{
    int count = mFCurve ? 1 : 0;
    if (mLayerType == KFCL_QUAT && IsFirstMember()) return count + 3;
    for (int i = 0; i < GetCount(); ++i)
        count += Get(i)->OutputCount();
    return count;
}

void ZFCurveNode::SkipHints(int*& hints) const
{
    if (hints) hints += GetChannelCount();
}

void ZFCurveNode::ComposeNext(double* values, int count, const double* next) const
{
    switch (mLayerType)
    {
    case KFCL_EULER_XYZ:
        if (count >= 3)
        {
            ComposeLayerRotation(values, values, next, mRotationOrder);
            return;
        }
        break;
    case KFCL_MULT:
        ComposeLayerMultiply(values, values, next, count);
        return;
    case KFCL_QUAT:
        if (count >= 4)
        {
            ZgeQuaternionMultiply(values, values, next);
            return;
        }
        break;
    default:
        break;
    }
    ComposeLayerAdd(values, values, next, count);
}

double* ZFCurveNode::EvaluateChildrenEach(double* out, ZTime time, int*& hints, bool useCache, bool layered)
{
    for (int i = 0; i < GetCount(); ++i)
        out = layered ? Get(i)->EvaluateLayeredImpl(out, time, hints, useCache)
                      : Get(i)->EvaluateMember(out, time, hints, useCache);
    return out;
}

double* ZFCurveNode::EvaluateLayeredImpl(double* out, ZTime time, int*& hints, bool useCache)
{
    time = MapTime(time);
    const bool first = IsFirstMember();
    if (useCache && first && mCacheState == KFCURVENODE_CACHE_VALID &&
        (time == mCachedTime || GetCacheIgnoresTime()))
    {
        const int n = OutputCount();
        if (n <= 4)
        {
            std::memcpy(out, mCachedValues, sizeof(double) * static_cast<size_t>(n));
            SkipHints(hints);
            return out + n;
        }
    }
    double* begin = out;
    if (mFCurve)
    {
        int* hint = ZFCurveNodeNextHint(hints);
        *out++ = useCache ? mFCurve->EvaluateCached(time, hint) : mFCurve->Evaluate(time, hint);
    }
    double* childBegin = out;
    const bool quaternionFirst = mLayerType == KFCL_QUAT && first;
    double quaternion[4] = {0.0, 0.0, 0.0, 1.0};
    if (mLayerType == KFCL_EULER_XYZ && GetCount() == 3)
    {
        int* rotationHints = hints;
        if (EvaluateQuaternionRotation(out, time, rotationHints, useCache))
        {
            out += 3;
            for (int i = 0; i < GetCount(); ++i)
                Get(i)->SkipHints(hints);
        }
        else
            out = EvaluateChildrenEach(out, time, hints, useCache, true);
    }
    else if (quaternionFirst)
    {
        for (int i = 0; i < GetCount(); ++i)
        {
            ZFCurveNodeValues child(ZFCurveNodeValueCapacity(Get(i)));
            if (!child.IsValid())
            {
                Get(i)->SkipHints(hints);
                continue;
            }
            double* end = Get(i)->EvaluateLayeredImpl(child.Data(), time, hints, useCache);
            if (i < 4 && end > child.Data()) quaternion[i] = child[0];
        }
    }
    else
        out = EvaluateChildrenEach(out, time, hints, useCache, true);

    if (mNextLayer)
    {
        ZFCurveNodeValues next(ZFCurveNodeValueCapacity(mNextLayer));
        if (next.IsValid())
        {
            int* nextHints = nullptr;
            const int n = static_cast<int>(
                mNextLayer->EvaluateLayeredImpl(next.Data(), time, nextHints, false) - next.Data());
            if (mFCurve)
            {
                if (n > 0) begin[0] = mLayerType == KFCL_MULT ? begin[0] * next[0] : begin[0] + next[0];
            }
            else if (quaternionFirst)
            {
                if (n >= 4) ZgeQuaternionMultiply(quaternion, quaternion, next.Data());
            }
            else
            {
                const int mine = static_cast<int>(out - childBegin);
                ComposeNext(childBegin, mine < n ? mine : n, next.Data());
            }
        }
    }
    if (quaternionFirst)
    {
        QuaternionToEulerXYZ(out, quaternion);
        out += 3;
    }
    if (useCache && first)
    {
        const int n = static_cast<int>(out - begin);
        if (n <= 4)
        {
            std::memcpy(mCachedValues, begin, sizeof(double) * static_cast<size_t>(n));
            mCachedTime = time;
            mCacheState = KFCURVENODE_CACHE_VALID;
        }
    }
    return out;
}

double* ZFCurveNode::Evaluate(double* values, ZTime time, int* hints)
{
    return EvaluateLayered(values, time, hints, true);
}

double* ZFCurveNode::EvaluateLayered(double* values, ZTime time, int* hints, bool useCache)
{
    if (!values) return nullptr;
    return EvaluateLayeredImpl(values, time, hints, useCache);
}

double* ZFCurveNode::EvaluateMember(double* out, ZTime time, int*& hints, bool cached)
{
    if (mFCurve)
    {
        int* hint = ZFCurveNodeNextHint(hints);
        *out++ = cached ? mFCurve->EvaluateCached(time, hint) : mFCurve->Evaluate(time, hint);
    }
    if (mLayerType == KFCL_EULER_XYZ && GetCount() == 3)
    {
        int* rotationHints = hints;
        if (EvaluateQuaternionRotation(out, time, rotationHints, false))
        {
            for (int i = 0; i < GetCount(); ++i)
                Get(i)->SkipHints(hints);
            return out + 3;
        }
    }
    return EvaluateChildrenEach(out, time, hints, cached, false);
}

double* ZFCurveNode::EvaluateLayer(double* values, ZTime time, int layerId, int* hints)
{
    ZFCurveNode* member = FindEffectiveLayer(layerId);
    if (!member || !values) return values;
    return member->EvaluateMember(values, time, hints, false);
}

double* ZFCurveNode::EvaluateLayerCached(double* values, ZTime time, int layerId, int* hints)
{
    ZFCurveNode* member = FindEffectiveLayer(layerId);
    if (!member || !values) return values;
    return member->EvaluateMember(values, time, hints, true);
}

bool ZFCurveNode::GetKeyInterval(ZTime& first, ZTime& last) const
{
    bool any = false;
    for (const ZFCurveNode* m = this; m; m = m->mNextLayer)
    {
        ZDynamicArrayTemplate<ZFCurve*> curves;
        m->CollectCurves(curves);
        for (int i = 0; i < curves.GetCount(); ++i)
        {
            const int n = curves[i]->KeyGetCount();
            if (n == 0) continue;
            ZTime a = curves[i]->KeyGetTime(0), b = curves[i]->KeyGetTime(n - 1);
            if (!any || a < first) first = a;
            if (!any || b > last) last = b;
            any = true;
        }
    }
    return any;
}

bool ZFCurveNode::GetAnimationInterval(ZTime& start, ZTime& stop) const
{
    ZTime first, last;
    if (!GetKeyInterval(first, last)) return false;
    if (first < start) start = first;
    if (last > stop) stop = last;
    return true;
}

// ---------------------------------------------------------------- composition by member

double* ZFCurveNode::ComposeMembers(double* out, ZTime time, int layerId, bool add)
{
    const int n = GetChannelCount();
    ZFCurveNodeValues member(ZFCurveNodeValueCapacity(this));
    if (!member.IsValid() || !out) return out;
    const int id = GetEffectiveLayerId(layerId);
    for (ZFCurveNode* m = this; m; m = m->mNextLayer)
    {
        if (m->mLayerId == id) continue;
        int* noHints = nullptr;
        const int count =
            static_cast<int>(m->EvaluateMember(member.Data(), time, noHints, false) - member.Data());
        for (int i = 0; i < n && i < count; ++i)
            out[i] = add ? out[i] + member[i] : out[i] * member[i];
    }
    return out + n;
}

double* ZFCurveNode::AddOtherLayers(double* values, ZTime time, int layerId, int*)
{
    return ComposeMembers(values, time, layerId, true);
}

double* ZFCurveNode::MultiplyOtherLayers(double* values, ZTime time, int layerId, int*)
{
    return ComposeMembers(values, time, layerId, false);
}

void ZFCurveNode::RotationOfLayers(double* matrix, ZTime time, int layerId, bool below)
{
    const int id = GetEffectiveLayerId(layerId);
    ZFCurveNodeValues member(ZFCurveNodeValueCapacity(this));
    if (!member.IsValid()) return;
    for (ZFCurveNode* m = this; m; m = m->mNextLayer)
    {
        if (below ? m->mLayerId >= id : m->mLayerId <= id) continue;
        int* noHints = nullptr;
        if (m->EvaluateMember(member.Data(), time, noHints, false) - member.Data() < 3) continue;
        double r[16];
        EulerToRotation(r, member.Data(), mRotationOrder);
        ZgeMatrixMultiply3x3(matrix, matrix, r);
    }
}

void ZFCurveNode::RotationOfLayersBelow(double* matrix, ZTime time, int layerId)
{
    RotationOfLayers(matrix, time, layerId, true);
}

void ZFCurveNode::RotationOfLayersAbove(double* matrix, ZTime time, int layerId)
{
    RotationOfLayers(matrix, time, layerId, false);
}

void ZFCurveNode::QuaternionOfLayers(double* quaternion, ZTime time, int layerId, bool below)
{
    const int id = GetEffectiveLayerId(layerId);
    ZFCurveNodeValues member(ZFCurveNodeValueCapacity(this));
    if (!member.IsValid()) return;
    for (ZFCurveNode* m = this; m; m = m->mNextLayer)
    {
        if (below ? m->mLayerId >= id : m->mLayerId <= id) continue;
        int* noHints = nullptr;
        if (m->EvaluateMember(member.Data(), time, noHints, false) - member.Data() < 4) continue;
        // Members compose in chain order, so both products are taken on the right.
        ZgeQuaternionMultiply(quaternion, quaternion, member.Data());
    }
}

void ZFCurveNode::QuaternionOfLayersBelow(double* quaternion, ZTime time, int layerId)
{
    QuaternionOfLayers(quaternion, time, layerId, true);
}

void ZFCurveNode::QuaternionOfLayersAbove(double* quaternion, ZTime time, int layerId)
{
    QuaternionOfLayers(quaternion, time, layerId, false);
}

double* ZFCurveNode::LayerValueForTotal(double* out, const double* total, ZTime time, int layerId, int* hints)
{
    if (!out || !total) return out;
    const int n = GetChannelCount();
    switch (mLayerType)
    {
    case KFCL_NOLAYER:
    case KFCL_ADD:
    {
        for (int i = 0; i < n; ++i)
            out[i] = 0.0;
        AddOtherLayers(out, time, layerId, hints);
        for (int i = 0; i < n; ++i)
            out[i] = total[i] - out[i];
        return out + n;
    }
    case KFCL_MULT:
    {
        for (int i = 0; i < n; ++i)
            out[i] = 1.0;
        MultiplyOtherLayers(out, time, layerId, hints);
        // A zero product leaves no value that reaches the total: the total itself is taken.
        for (int i = 0; i < n; ++i)
            out[i] = out[i] != 0.0 ? total[i] / out[i] : total[i];
        return out + n;
    }
    case KFCL_EULER_XYZ:
    {
        double r[16], b[16], a[16], bt[16], at[16], m[16];
        EulerToRotation(r, total, mRotationOrder);
        ZgeMatrixSetIdentity(b);
        ZgeMatrixSetIdentity(a);
        RotationOfLayersBelow(b, time, layerId);
        RotationOfLayersAbove(a, time, layerId);
        ZgeMatrixSetIdentity(bt);
        ZgeMatrixSetIdentity(at);
        ZgeMatrixTranspose3x3(bt, b);
        ZgeMatrixTranspose3x3(at, a);
        ZgeMatrixSetIdentity(m);
        ZgeMatrixMultiply3x3(m, bt, r);
        ZgeMatrixMultiply3x3(m, m, at);
        RotationToEuler(out, m, mRotationOrder);
        return out + 3;
    }
    case KFCL_QUAT:
    {
        double t[4] = {total[0], total[1], total[2], total[3]};
        double current[4] = {0.0, 0.0, 0.0, 1.0};
        for (int i = 0; i < 4 && i < GetCount(); ++i)
        {
            ZFCurveNodeValues v(ZFCurveNodeValueCapacity(Get(i)));
            int* noHints = nullptr;
            if (v.IsValid() && Get(i)->EvaluateMember(v.Data(), time, noHints, false) > v.Data())
                current[i] = v[0];
        }
        if (Dot4(t, current) < 0.0)
            for (double& c : t)
                c = -c;
        double qb[4] = {0.0, 0.0, 0.0, 1.0}, qa[4] = {0.0, 0.0, 0.0, 1.0};
        QuaternionOfLayersBelow(qb, time, layerId);
        QuaternionOfLayersAbove(qa, time, layerId);
        double cb[4] = {-qb[0], -qb[1], -qb[2], qb[3]}, ca[4] = {-qa[0], -qa[1], -qa[2], qa[3]};
        ZgeQuaternionMultiply(out, cb, t);
        ZgeQuaternionMultiply(out, out, ca);
        return out + 4;
    }
    default:
        std::memcpy(out, total, sizeof(double) * static_cast<size_t>(n));
        return out + n;
    }
}

// ---------------------------------------------------------------- pending values

void ZFCurveNode::SetPendingValue(ZTime time, const double* values, int layerId)
{
    if (mLayerId != 0 || !values) return;
    const int id = GetEffectiveLayerId(layerId);
    time = MapTime(time);
    const int own = mFCurve ? 1 : 0;
    double quaternion[4] = {0.0, 0.0, 0.0, 1.0};
    const double* total = values;
    ZFCurveNodeValues converted(ZFCurveNodeValueCapacity(this));
    if (mLayerType == KFCL_QUAT)
    {
        EulerXYZToQuaternion(quaternion, values + own);
        if (converted.IsValid())
        {
            if (own) converted[0] = values[0];
            for (int i = 0; i < 4; ++i)
                converted[own + i] = quaternion[i];
            total = converted.Data();
        }
    }

    // Channels without any key on any member take the value as their default.
    const bool maskOwn = mFCurve && !mParent && KeyGetCount(true) == 0;
    bool any = maskOwn;
    for (int i = 0; i < GetCount() && !any; ++i)
        any = ChildKeyCountWithLayers(i) == 0;
    if (any)
    {
        ZFCurveNodeValues layerValue(ZFCurveNodeValueCapacity(this));
        EnsureLayer(id);
        ZFCurveNode* member = FindLayer(id);
        if (layerValue.IsValid() && member)
        {
            LayerValueForTotal(layerValue.Data(), total, time, id);
            if (maskOwn && member->mFCurve)
            {
                member->mFCurve->SetValue(static_cast<float>(layerValue[0]));
                member->mFCurve->CacheClear();
            }
            int index = own;
            for (int i = 0; i < GetCount(); ++i)
            {
                const int width = Get(i)->GetChannelCount();
                ZFCurveNode* child = member->Get(i);
                if (ChildKeyCountWithLayers(i) == 0 && child && child->mFCurve)
                {
                    child->mFCurve->SetValue(static_cast<float>(layerValue[index]));
                    child->mFCurve->CacheClear();
                }
                index += width;
            }
        }
    }

    mPendingState = KFCURVENODE_PENDING_WAITING;
    mCacheState = KFCURVENODE_CACHE_VALID;
    mCachedTime = time;
    const int n = OutputCount();
    for (int i = 0; i < n && i < 4; ++i)
        mCachedValues[i] = values[i];
    const double* childValues = values + own;
    if (mLayerType == KFCL_QUAT) childValues = quaternion;
    for (int i = 0; i < GetCount(); ++i)
    {
        ZFCurveNode* child = Get(i);
        child->mPendingState = KFCURVENODE_PENDING_WAITING;
        child->mCacheState = KFCURVENODE_CACHE_VALID;
        child->mCachedTime = time;
        const int width = child->GetChannelCount();
        for (int k = 0; k < width && k < 4; ++k)
            child->mCachedValues[k] = childValues[k];
        childValues += width;
    }
}

namespace
{
const double* WriteCurveCaches(ZFCurveNode* node, ZTime time, const double* in)
{
    if (ZFCurve* curve = node->GetFCurve())
    {
        curve->CacheSet(time, *in);
        if (curve->KeyGetCount() == 0) curve->SetValue(static_cast<float>(*in));
        ++in;
    }
    for (int i = 0; i < node->GetCount(); ++i)
        in = WriteCurveCaches(node->Get(i), time, in);
    return in;
}
} // namespace

void ZFCurveNode::SetLayerValue(ZTime time, const double* values, int layerId)
{
    if (!values) return;
    time = MapTime(time);
    ZFCurveNode* member = FindOrCreateLayer(layerId, true);
    if (member) WriteCurveCaches(member, time, values);
    mPendingState = KFCURVENODE_PENDING_NONE;
    mCacheState = KFCURVENODE_CACHE_EMPTY;
}

void ZFCurveNode::ApplyPendingValue(int layerId)
{
    if (mLayerId != 0 || mPendingState != KFCURVENODE_PENDING_WAITING ||
        mCacheState != KFCURVENODE_CACHE_VALID)
        return;
    const int id = GetEffectiveLayerId(layerId);
    ZFCurveNodeValues total(ZFCurveNodeValueCapacity(this)), value(ZFCurveNodeValueCapacity(this));
    if (!total.IsValid() || !value.IsValid()) return;
    const int own = mFCurve ? 1 : 0;
    if (own) total[0] = mCachedValues[0];
    if (mLayerType == KFCL_QUAT)
    {
        for (int i = 0; i < 4 && i < GetCount(); ++i)
            total[own + i] = Get(i)->mCachedValues[0];
    }
    else
    {
        const int n = OutputCount();
        for (int i = own; i < n && i < 4; ++i)
            total[i] = mCachedValues[i];
    }
    LayerValueForTotal(value.Data(), total.Data(), mCachedTime, id);
    if (mLayerType == KFCL_QUAT)
    {
        double m[16];
        ZgeMatrixSetIdentity(m);
        ZgeQuaternionToMatrix(m, value.Data() + own);
        ZgeMatrixToQuaternion(value.Data() + own, m);
    }
    const ZTime at = mCachedTime;
    double cached[4];
    std::memcpy(cached, mCachedValues, sizeof(cached));
    if (ZFCurveNode* member = FindOrCreateLayer(id, true)) WriteCurveCaches(member, at, value.Data());
    mPendingState = KFCURVENODE_PENDING_APPLIED;
    mCacheState = KFCURVENODE_CACHE_VALID;
    mCachedTime = at;
    std::memcpy(mCachedValues, cached, sizeof(cached));
}

const double* ZFCurveNode::GetPendingLayerValue(double* values, ZTime& time, int layerId)
{
    if (!values) return nullptr;
    ApplyPendingValue(layerId);
    ZFCurveNode* member = FindEffectiveLayer(layerId);
    if (!member)
    {
        FillIdentity(values);
        return nullptr;
    }
    time = member->GetCurveCacheValues(values);
    return values;
}

bool ZFCurveNode::KeyPendingValue(int* hints, int layerId, const char* channelMask, int keyOptions,
                                  ZTime time)
{
    const int id = GetEffectiveLayerId(layerId);
    const ZTime at = time.Get() == KTIME_INFINITE ? mCachedTime : time;
    ZFCurveNodeValues total(ZFCurveNodeValueCapacity(this)), value(ZFCurveNodeValueCapacity(this));
    if (!total.IsValid() || !value.IsValid() || at.Get() == KTIME_INFINITE) return true;
    const int own = mFCurve ? 1 : 0;
    if (mCacheState == KFCURVENODE_CACHE_VALID)
    {
        if (mPendingState == KFCURVENODE_PENDING_NONE)
            GetCurveCacheValues(total.Data());
        else
        {
            const int n = OutputCount();
            for (int i = 0; i < n && i < 4; ++i)
                total[i] = mCachedValues[i];
        }
    }
    else
        EvaluateLayered(total.Data(), at, nullptr, false);
    if (mLayerType == KFCL_QUAT)
    {
        double q[4];
        EulerXYZToQuaternion(q, total.Data() + own);
        for (int i = 0; i < 4; ++i)
            total[own + i] = q[i];
    }
    LayerValueForTotal(value.Data(), total.Data(), at, id, hints);
    if (mLayerType == KFCL_EULER_XYZ && HasCachedValues())
    {
        double current[3] = {0.0, 0.0, 0.0};
        EvaluateLayer(current, at, id);
        ZgeRotationOrder(mRotationOrder).ClosestEuler(value.Data() + own, value.Data() + own, current);
    }
    ZFCurveNode* member = FindOrCreateLayer(id, true);
    if (!member) return true;
    WriteCurveCaches(member, at, value.Data());
    ZDynamicArrayTemplate<ZFCurve*> curves;
    member->CollectMaskedCurves(curves, channelMask, false);
    for (int i = 0; i < curves.GetCount(); ++i)
        curves[i]->KeyAddFromCache(nullptr, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, keyOptions,
                                   false, at);
    ResetChainCaches();
    return true;
}

void ZFCurveNode::ResetLayerCache(int layerId, bool withFollowing)
{
    ZFCurveNode* member = FindEffectiveLayer(layerId);
    for (; member; member = withFollowing ? member->mNextLayer : nullptr)
    {
        struct Reset
        {
            static void Run(ZFCurveNode* node)
            {
                if (node->mFCurve) node->mFCurve->CacheClear();
                node->mCachedTime = ZTime(KTIME_INFINITE);
                node->mPendingState = KFCURVENODE_PENDING_NONE;
                node->mCacheState = KFCURVENODE_CACHE_EMPTY;
                for (int i = 0; i < node->GetCount(); ++i)
                    Run(node->Get(i));
            }
        };
        Reset::Run(member);
    }
}

void ZFCurveNode::ResetChainCaches()
{
    mLayer0Node->ResetLayerCache(mLayer0Node->mLayerId, true);
}

ZTime ZFCurveNode::GetCachedValues(double* values) const
{
    if (values) std::memcpy(values, mCachedValues, sizeof(mCachedValues));
    return mCachedTime;
}

ZTime ZFCurveNode::GetCurveCacheValues(double* values) const
{
    ZDynamicArrayTemplate<ZFCurve*> curves;
    CollectCurves(curves);
    ZTime time(KTIME_INFINITE);
    for (int i = 0; i < curves.GetCount(); ++i)
    {
        if (values) values[i] = curves[i]->CacheGetValue();
        time = curves[i]->CacheGetTime();
    }
    return time;
}

double* ZFCurveNode::CopyCachedValues(double* values) const
{
    if (!values || mCacheState != KFCURVENODE_CACHE_VALID) return values;
    const int n = OutputCount();
    for (int i = 0; i < n && i < 4; ++i)
        *values++ = mCachedValues[i];
    return values;
}

// ---------------------------------------------------------------- cache snapshots

ZFCurveNodeCacheRecord::~ZFCurveNodeCacheRecord()
{
    Clear();
}

void ZFCurveNodeCacheRecord::Clear()
{
    for (ZFCurveNodeCacheRecord*& child : mChildren)
    {
        delete child;
        child = nullptr;
    }
    // The chain is released iteratively so that long chains do not recurse.
    ZFCurveNodeCacheRecord* next = mNext;
    mNext = nullptr;
    while (next)
    {
        ZFCurveNodeCacheRecord* after = next->mNext;
        next->mNext = nullptr;
        delete next;
        next = after;
    }
}

bool ZFCurveNode::SnapshotMember(ZFCurveNodeCacheRecord& record) const
{
    record.mPendingState = mPendingState;
    record.mCacheState = mCacheState;
    std::memcpy(record.mCachedValues, mCachedValues, sizeof(mCachedValues));
    record.mCachedTime = mCachedTime;
    record.mLayerId = mLayerId;
    record.mHasCurve = mFCurve != nullptr;
    if (mFCurve)
    {
        record.mCurveCacheValue = mFCurve->CacheGetValue();
        record.mCurveCacheTime = mFCurve->CacheGetTime();
        record.mDefaultValue = mFCurve->GetValue();
    }
    for (int i = 0; i < 4 && i < GetCount(); ++i)
    {
        record.mChildren[i] = new ZFCurveNodeCacheRecord;
        if (!record.mChildren[i] || !Get(i)->SnapshotMember(*record.mChildren[i])) return false;
    }
    return true;
}

bool ZFCurveNode::SnapshotCache(ZFCurveNodeCacheRecord& record) const
{
    record.Clear();
    ZFCurveNodeCacheRecord* current = &record;
    for (const ZFCurveNode* m = this; m; m = m->mNextLayer)
    {
        if (m != this)
        {
            current->mNext = new ZFCurveNodeCacheRecord;
            current = current->mNext;
            if (!current) return false;
        }
        if (!m->SnapshotMember(*current)) return false;
    }
    return true;
}

void ZFCurveNode::RestoreMember(const ZFCurveNodeCacheRecord& record)
{
    mPendingState = record.mPendingState;
    mCacheState = record.mCacheState;
    std::memcpy(mCachedValues, record.mCachedValues, sizeof(mCachedValues));
    mCachedTime = record.mCachedTime;
    if (mFCurve && record.mHasCurve)
    {
        mFCurve->SetValue(record.mDefaultValue);
        if (record.mCurveCacheTime.Get() == KTIME_INFINITE)
            mFCurve->CacheClear();
        else
            mFCurve->CacheSet(record.mCurveCacheTime, record.mCurveCacheValue);
    }
    for (int i = 0; i < 4 && i < GetCount(); ++i)
        if (record.mChildren[i]) Get(i)->RestoreMember(*record.mChildren[i]);
}

void ZFCurveNode::RestoreCache(const ZFCurveNodeCacheRecord& record, bool removeAbsentLayers)
{
    if (removeAbsentLayers)
    {
        for (ZFCurveNode* m = mNextLayer; m;)
        {
            ZFCurveNode* next = m->mNextLayer;
            bool present = false;
            for (const ZFCurveNodeCacheRecord* r = &record; r && !present; r = r->mNext)
                present = r->mLayerId == m->mLayerId;
            if (!present) RemoveLayer(m->mLayerId, true);
            m = next;
        }
    }
    for (ZFCurveNode* m = this; m; m = m->mNextLayer)
        for (const ZFCurveNodeCacheRecord* r = &record; r; r = r->mNext)
            if (r->mLayerId == m->mLayerId)
            {
                m->RestoreMember(*r);
                break;
            }
}

// ---------------------------------------------------------------- copying and alignment

void ZFCurveNode::CopyNodeValues(ZFCurveNode* source, bool moveCurves)
{
    if (!source || source == this) return;
    mPendingState = source->mPendingState;
    mCacheState = source->mCacheState;
    mCachedTime = source->mCachedTime;
    std::memcpy(mCachedValues, source->mCachedValues, sizeof(mCachedValues));
    if (moveCurves)
    {
        ZFCurve* curve = source->mFCurve;
        source->mFCurve = nullptr;
        source->NotifyChange(KFCURVENODE_CHANGE_FCURVE);
        ReplaceFCurve(curve);
    }
    else if (source->mFCurve)
    {
        if (mFCurve)
            mFCurve->CopyFrom(*source->mFCurve, true);
        else if (ZFCurve* curve = ZFCurve::Create())
        {
            curve->CopyFrom(*source->mFCurve, true);
            SetFCurve(curve);
        }
    }
    SetLayerType(source->mLayerType);
    for (int i = 0; i < GetCount() && i < source->GetCount(); ++i)
    {
        Get(i)->CopyNodeValues(source->Get(i), moveCurves);
        Get(i)->MatchLayers(source->Get(i), moveCurves);
    }
}

void ZFCurveNode::MatchLayers(ZFCurveNode* source, bool moveCurves)
{
    if (!source || source == this) return;
    ZFCurveNode* previous = this;
    for (ZFCurveNode* s = source->mNextLayer; s; s = s->mNextLayer)
    {
        while (previous->mNextLayer && previous->mNextLayer->mLayerId < s->mLayerId)
        {
            ZFCurveNode* surplus = previous->mNextLayer;
            previous->mNextLayer = surplus->mNextLayer;
            surplus->mNextLayer = nullptr;
            ReleaseReference(surplus);
            mLayer0Node->NotifyChange(KFCURVENODE_CHANGE_LAYERS);
        }
        if (!previous->mNextLayer || previous->mNextLayer->mLayerId != s->mLayerId)
        {
            ZFCurveNode* member = mLayer0Node->NewLayerMember(s->mLayerId);
            if (!member) return;
            member->mNextLayer = previous->mNextLayer;
            previous->mNextLayer = member;
            mLayer0Node->NotifyChange(KFCURVENODE_CHANGE_LAYERS);
        }
        previous = previous->mNextLayer;
        previous->CopyNodeValues(s, moveCurves);
    }
    if (previous->mNextLayer)
    {
        ZFCurveNode* surplus = previous->mNextLayer;
        previous->mNextLayer = nullptr;
        ReleaseReference(surplus);
        mLayer0Node->NotifyChange(KFCURVENODE_CHANGE_LAYERS);
    }
}

ZFCurveNode* ZFCurveNode::CopyValuesToLayer(int layerId, ZFCurveNode* source)
{
    EnsureLayer(layerId);
    ZFCurveNode* member = FindLayer(layerId);
    if (member) member->CopyNodeValues(source, false);
    return member;
}

ZFCurveNode* ZFCurveNode::CloneRange(ZTime start, ZTime stop) const
{
    ZFCurveNode* node = Clone(false, false, false, -1);
    if (!node) return nullptr;
    struct Fill
    {
        static void Run(const ZFCurveNode* from, ZFCurveNode* to, ZTime a, ZTime b)
        {
            to->mPendingState = from->mPendingState;
            to->mCacheState = from->mCacheState;
            to->mCachedTime = from->mCachedTime;
            std::memcpy(to->mCachedValues, from->mCachedValues, sizeof(to->mCachedValues));
            if (from->mFCurve) to->mFCurve = from->mFCurve->Copy(a, b);
            for (int i = 0; i < from->GetCount() && i < to->GetCount(); ++i)
                Run(from->Get(i), to->Get(i), a, b);
        }
    };
    Fill::Run(this, node, start, stop);
    return node;
}

ZFCurveNode* ZFCurveNode::CloneRangeWithLayers(ZTime start, ZTime stop) const
{
    ZFCurveNode* node = CloneRange(start, stop);
    if (!node) return nullptr;
    ZFCurveNode* previous = node;
    for (const ZFCurveNode* s = mNextLayer; s; s = s->mNextLayer)
    {
        ZFCurveNode* member = s->CloneRange(start, stop);
        if (!member) break;
        member->LinkToSource(node);
        member->SetLayerIdRecursive(s->mLayerId);
        member->SetLayer0Recursive(node);
        previous->mNextLayer = member;
        previous = member;
    }
    return node;
}

} // namespace vyxplugins_200602_ZFCurve
