/*
 * Holds an object's animation channels for one take and builds their tree as late as possible. A
 * take starts with a root, a pending fill or a pending snapshot; GetCurveNode calls Fill to turn
 * the pending states into a real tree, so the curve lookups see a finished one. Defaults that
 * arrive while a repeatable fill waits are queued by path and handed out again once the owner's
 * fill has run. The lazy members are mutable, so even const reads can build the tree. Lookups that
 * miss record an error code and return null.
 */
#include "sdk/scene/ZVyxTakeNode.h"

#include "sdk/base/ZgeMatrix.h"
#include "sdk/object/ZDataType.h"
#include "sdk/object/ZVyxProperty.h"
#include "sdk/scene/ZVyxTakeNodeContainer.h"

#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;

namespace
{
// Indexed by EError and sized by eErrorCount: a new error code needs its text here in the same
// position, or its entry is null.
const char* const kTakeNodeErrors[ZVyxTakeNode::eErrorCount] = {"Curve not found"};

ZFCurveNode* MakeRoot()
{
    return ZFCurveNode::Create("Defaults", static_cast<ZDataType*>(nullptr), 0, 0);
}

// Children that are not owned by their parent but carry the same mark are deleted here, deepest
// and last first; the others go with the tree.
void DeleteUnownedChildren(ZFCurveNode* node)
{
    // Counting down keeps the indices still to visit valid after Remove(i).
    for (int i = node->GetCount() - 1; i >= 0; --i)
    {
        ZFCurveNode* child = node->Get(i);
        if (!child || !child->AreChildrenNotOwned()) continue;
        // The child does not own its marked children, so they must go before it does; after the
        // delete they could no longer be reached.
        DeleteUnownedChildren(child);
        node->Remove(i);
        delete child;
    }
}
} // namespace

void CopyTimeWarps(const ZFCurveNode* source, ZFCurveNode* copy)
{
    if (!source || !copy) return;
    // A warp the copy already has is kept.
    if (source->GetTimeWarp() && !copy->GetTimeWarp()) copy->SetTimeWarp(source->GetTimeWarp());
    // Nodes are paired by index, not by name, so the copy must list its children in the source's
    // order; surplus children on either side are left alone.
    const int n = source->GetCount() < copy->GetCount() ? source->GetCount() : copy->GetCount();
    for (int i = 0; i < n; ++i) CopyTimeWarps(source->Get(i), copy->Get(i));
}

ZVyxTakeNode::ZVyxTakeNode(const char* name)
    : mName(name ? name : ""), mRoot(MakeRoot()), mError(kTakeNodeErrors, eErrorCount)
{
}

ZVyxTakeNode::ZVyxTakeNode(const char* name, FillFunction fill, void* owner)
    : mName(name ? name : ""), mRoot(nullptr), mError(kTakeNodeErrors, eErrorCount), mFill(fill), mFillOwner(owner)
{
}

void ZVyxTakeNode::Fill() const
{
    // The snapshot comes first because ExpandCopy overwrites mRoot without freeing it; a root made
    // before it would leak.
    if (mCopy) ExpandCopy();
    // A take made waiting has no root yet, nor one whose fill was cancelled.
    if (!mRoot) mRoot = MakeRoot();
    if (!mFill || !mRoot) return;
    const FillFunction fill = mFill;
    // Cleared before the call: the fill reaches the tree through GetCurveNode, which would
    // otherwise enter Fill again and run the fill without end.
    mFill = nullptr;
    fill(mFillOwner, const_cast<ZVyxTakeNode*>(this));
}

// A pending fill is not carried over: asking the other for its tree runs that fill first, and the
// clone holds the result. Deferred defaults and the last error are not copied either.
ZVyxTakeNode::ZVyxTakeNode(const ZVyxTakeNode& other)
    : ZHookAllocated(other), mName(other.mName), mRoot(nullptr), mError(kTakeNodeErrors, eErrorCount)
{
    if (ZFCurveNode* root = other.GetCurveNode())
    {
        mRoot = root->Clone();
        CopyTimeWarps(root, mRoot);
    }
    if (!mRoot) mRoot = MakeRoot();
}

ZVyxTakeNode* ZVyxTakeNode::CreateCopy(const ZVyxTakeNode& other, const char* name)
{
    if (other.IsWaitingRepeatably())
    {
        // The copy waits too: its fill makes the tree the other's would, and the defaults kept
        // for the other are its own.
        ZVyxTakeNode* take = new ZVyxTakeNode(name, other.mFill, other.mFillOwner);
        if (!take) return nullptr;
        // Must precede the loop, since DeferDefault refuses a take that is not waiting repeatably.
        take->SetFillRepeatable();
        for (int i = 0; i < other.mDeferredCount; ++i)
        {
            const DeferredDefault& kept = other.mDeferred[i];
            if (!take->DeferDefault(kept.mPath.Buffer(), kept.mVector, kept.mValues))
            {
                delete take;
                return nullptr;
            }
        }
        return take;
    }
    // The other's tree is filled first, as the copy constructor fills it.
    const ZFCurveNode* root = other.GetCurveNode();
    ZFCurveNodeSnapshot* snapshot = root ? ZFCurveNodeSnapshot::Take(*root) : nullptr;
    // Without a snapshot the tree is cloned at once by the copy constructor.
    ZVyxTakeNode* take = snapshot ? new ZVyxTakeNode(name, snapshot) : new ZVyxTakeNode(other);
    if (!take)
    {
        // With no take made, the snapshot still belongs to this function.
        ZFCurveNodeSnapshot::Destroy(snapshot);
        return nullptr;
    }
    // The copy constructor took the other's name, so the requested one is set here.
    take->SetName(name);
    return take;
}

ZVyxTakeNode::ZVyxTakeNode(const char* name, ZFCurveNodeSnapshot* copy)
    : mName(name ? name : ""), mRoot(nullptr), mCopy(copy), mError(kTakeNodeErrors, eErrorCount)
{
}

void ZVyxTakeNode::ExpandCopy() const
{
    ZFCurveNodeSnapshot* copy = mCopy;
    // Ownership moves to the local pointer, so the take no longer counts as a pending copy and the
    // destructor cannot destroy the snapshot twice.
    mCopy = nullptr;
    // A snapshot keeps no time warp, so there are none to reference again.
    mRoot = copy->Expand();
    ZFCurveNodeSnapshot::Destroy(copy);
    if (!mRoot) mRoot = MakeRoot();
}

bool ZVyxTakeNode::DeferDefault(const char* path, bool vector, const double* values)
{
    if (!IsWaitingRepeatably() || !path) return false;
    int at = 0;
    while (at < mDeferredCount && std::strcmp(mDeferred[at].mPath.Buffer(), path) != 0)
        ++at;
    if (at == mDeferredCount)
    {
        // A node's take keeps a few (its translation, rotation, scaling, visibility).
        DeferredDefault* grown = new DeferredDefault[mDeferredCount + 1];
        // The old array is still untouched here, so a failed allocation loses no kept default.
        if (!grown) return false;
        for (int i = 0; i < mDeferredCount; ++i)
            grown[i] = mDeferred[i];
        delete[] mDeferred;
        mDeferred = grown;
        ++mDeferredCount;
        mDeferred[at].mPath = path;
    }
    // A path kept before is overwritten in its old place: "T", "R", then "T" again leaves two
    // entries, with "T" still first.
    DeferredDefault& kept = mDeferred[at];
    kept.mVector = vector;
    // For a scalar only values[0] is read, so the caller may pass a single double; the other two
    // are stored as 0.
    for (int i = 0; i < 3; ++i)
        kept.mValues[i] = vector || i == 0 ? values[i] : 0.0;
    return true;
}

bool ZVyxTakeNode::TakeDeferredDefault(ZString& path, bool& vector, double values[3])
{
    if (mDeferredCount == 0) return false;
    const DeferredDefault& first = mDeferred[0];
    path = first.mPath;
    vector = first.mVector;
    for (int i = 0; i < 3; ++i)
        values[i] = first.mValues[i];
    // This shift overwrites slot 0, which first refers to, so the outputs have to be copied before
    // it.
    for (int i = 1; i < mDeferredCount; ++i)
        mDeferred[i - 1] = mDeferred[i];
    // Emptying the queue also frees the array, so the next DeferDefault starts from null.
    if (--mDeferredCount == 0) ClearDeferredDefaults();
    return true;
}

void ZVyxTakeNode::ClearDeferredDefaults()
{
    delete[] mDeferred;
    mDeferred = nullptr;
    mDeferredCount = 0;
}

// Works on the members directly rather than through GetCurveNode, so destroying a waiting take
// neither runs its fill nor expands its snapshot.
ZVyxTakeNode::~ZVyxTakeNode()
{
    ClearDeferredDefaults();
    ZFCurveNodeSnapshot::Destroy(mCopy);
    if (!mRoot) return;
    if (mRoot->AreChildrenNotOwned()) DeleteUnownedChildren(mRoot);
    delete mRoot;
}

// Shared exit of the failed lookups. A later successful lookup does not clear the code, so it
// tells of some earlier miss, not necessarily the last call.
ZFCurve* ZVyxTakeNode::NotFound()
{
    mError.SetErrorCode(eCurveNotFound);
    return nullptr;
}

ZFCurve* ZVyxTakeNode::GetCurve(const char* name1, const char* name2, const char* name3)
{
    ZFCurveNode* node = GetCurveNode();
    for (const char* name : {name1, name2, name3})
    {
        if (!node) break;
        // A null name is skipped, not treated as a miss: "Color", "X", null ends at the X channel
        // below Color.
        if (name) node = node->FindByPath(name);
    }
    ZFCurve* curve = node ? node->GetFCurve() : nullptr;
    return curve ? curve : NotFound();
}

void ZVyxTakeNode::GetLclCurves(ZFCurve* curves[9])
{
    static const char* const kParts[3] = {"T", "R", "S"};
    static const char* const kAxes[3] = {"X", "Y", "Z"};
    ZFCurveNode* root = GetCurveNode();
    ZFCurveNode* transform = root ? root->FindByPath("Transform") : nullptr;
    for (int p = 0; p < 3; ++p)
    {
        ZFCurveNode* part = transform ? transform->FindByPath(kParts[p]) : nullptr;
        for (int a = 0; a < 3; ++a)
        {
            ZFCurveNode* axis = part ? part->FindByPath(kAxes[a]) : nullptr;
            ZFCurve* curve = axis ? axis->GetFCurve() : nullptr;
            // Three slots per part: R (1) and Z (2) give index 1 * 3 + 2 = 5. Each missing curve
            // stores null and sets the error code.
            curves[p * 3 + a] = curve ? curve : NotFound();
        }
    }
}

ZFCurve* ZVyxTakeNode::GetCurve(const char* name1, const char* name2, ZDataType* type)
{
    ZFCurveNode* node = GetCurveNode();
    for (const char* name : {name1, name2})
    {
        if (!node) break;
        if (name) node = node->FindByPath(name);
    }
    // The names narrow the search to a subtree before the type is looked for; a null type keeps
    // the node the names reached.
    if (node && type) node = node->FindByDataTypeRecursive(type);
    ZFCurve* curve = node ? node->GetFCurve() : nullptr;
    return curve ? curve : NotFound();
}

bool ZVyxTakeNode::IsAnimated(const char* name1, const char* name2, const char* name3)
{
    ZFCurve* curve = GetCurve(name1, name2, name3);
    // A curve holding just a default value has no keys and does not count as animated. A missing
    // curve gives false too, but also records the error.
    return curve && curve->KeyGetCount() > 0;
}

bool ZVyxTakeNode::IsAnimated(const char* name1, const char* name2, ZDataType* type)
{
    ZFCurve* curve = GetCurve(name1, name2, type);
    return curve && curve->KeyGetCount() > 0;
}

ZFCurve* ZVyxTakeNode::GetCurveOfDataType(const char* typeName)
{
    ZDataType* type = ZDataType::FindByName(typeName);
    ZFCurveNode* root = GetCurveNode();
    // An unknown type name ends as a missing curve, like a type no channel has.
    ZFCurveNode* node = root && type ? root->FindByDataTypeRecursive(type) : nullptr;
    ZFCurve* curve = node ? node->GetFCurve() : nullptr;
    return curve ? curve : NotFound();
}

ZString ZVyxTakeNode::GetSourceChannelName(const ZVyxObject* source)
{
    if (!source) return ZString("");
    ZString name(source->GetInitialName());
    const ZString prefix = source->GetClassPrefix();
    if (!prefix.IsEmpty()) name.FindAndReplace(prefix.Buffer(), "");
    return name;
}

ZFCurve* ZVyxTakeNode::GetSourceCurve(const ZVyxObject* source, const char* suffix, const char* component)
{
    if (!source) return NotFound();
    ZString channel = GetSourceChannelName(source);
    // The suffix joins the channel name itself rather than forming a path level: source "Arm" with
    // ".Weight" looks up "Arm.Weight".
    channel += suffix;
    return GetCurve(channel.Buffer(), component, static_cast<const char*>(nullptr));
}

ZFCurve* ZVyxTakeNode::GetPropertyCurve(const ZVyxProperty* property, unsigned component)
{
    ZFCurveNode* root = GetCurveNode();
    if (!property || !root) return nullptr;
    const ZString name = property->GetName();
    // Local transform properties live under short channel names, so "Lcl Translation" is searched
    // for as "T".
    ZFCurveNode* channel = root->FindByPath(ZVyxTakeNodeContainer::GetPropertyChannelName(name.Buffer()).Buffer());
    ZFCurve* curve = nullptr;
    if (channel)
    {
        const int count = channel->GetCount();
        if (count > 0)
        {
            // Compared as unsigned before the cast, so a huge component cannot turn into a
            // negative index.
            if (component < static_cast<unsigned>(count)) curve = channel->Get(static_cast<int>(component))->GetFCurve();
        }
        else if (component == 0)
            curve = channel->GetFCurve();
    }
    return curve ? curve : NotFound();
}

bool ZVyxTakeNode::GetAnimationInterval(ZTime& start, ZTime& stop) const
{
    // Answered before GetCurveNode, so asking for the interval does not expand the snapshot.
    if (mCopy) return false; // a pending copy has no key
    ZFCurveNode* root = GetCurveNode();
    return root && root->GetAnimationInterval(start, stop);
}

bool ZVyxTakeNode::RotateTranslation(const ZgeTVector& rotation)
{
    ZFCurve* curves[3] = {GetLclTranslationX(), nullptr, nullptr};
    if (!curves[0] || !(curves[1] = GetLclTranslationY()) || !(curves[2] = GetLclTranslationZ())) return false;

    ZgeAffineMatrix m;
    m.SetR(rotation);
    // Rotation mixes the axes: a quarter turn about Z carries X's values into Y. All three old
    // defaults are therefore read together, before any curve changes.
    const ZgeTVector defaults =
        m.TransformPoint(ZgeTVector(curves[0]->GetValue(), curves[1]->GetValue(), curves[2]->GetValue(), 1.0));

    // Results gather in temporary curves, because Evaluate must keep seeing the unrotated keys and
    // a failure must leave the originals as they were.
    ZFCurve* rotated[3] = {ZFCurve::Create(), ZFCurve::Create(), ZFCurve::Create()};
    bool ok = rotated[0] && rotated[1] && rotated[2];
    int cursor[3] = {0, 0, 0};
    while (ok)
    {
        // Each pass takes the earliest key time not yet handled on the three curves. With X keys
        // at 0 and 10 and Y keys at 10 and 20, the passes are 0, 10 and 20, and each rotated curve
        // gets three keys.
        ZTime next(KTIME_INFINITE);
        bool any = false;
        for (int c = 0; c < 3; ++c)
        {
            if (cursor[c] >= curves[c]->KeyGetCount()) continue;
            const ZTime t = curves[c]->KeyGetTime(cursor[c]);
            if (!any || t.Get() < next.Get()) next = t;
            any = true;
        }
        if (!any) break;
        // Every curve with a key at this time moves on, so a shared time is handled once.
        for (int c = 0; c < 3; ++c)
            if (cursor[c] < curves[c]->KeyGetCount() && curves[c]->KeyGetTime(cursor[c]).Get() == next.Get()) ++cursor[c];
        const ZgeTVector p = m.TransformPoint(ZgeTVector(curves[0]->Evaluate(next), curves[1]->Evaluate(next),
                                                         curves[2]->Evaluate(next), 1.0));
        for (int c = 0; c < 3; ++c)
        {
            ZFCurveKey key;
            // Keys are built anew from time and rotated value; nothing else of the old keys is
            // carried over.
            key.Set(next, static_cast<float>(p.mData[c]));
            if (rotated[c]->KeyAdd(next, key) < 0) ok = false;
        }
    }
    if (ok)
    {
        for (int c = 0; c < 3; ++c)
        {
            curves[c]->KeyModifyBegin();
            curves[c]->KeyRemoveSpan(ZTime(KTIME_MINUS_INFINITE), ZTime(KTIME_INFINITE));
            curves[c]->CopyFrom(*rotated[c], true);
            // Set after CopyFrom, so the rotated default stands whatever value the copy brought.
            curves[c]->SetValue(static_cast<float>(defaults.mData[c]));
            curves[c]->KeyModifyEnd();
        }
    }
    // Runs on success and failure alike; after a failed Create some entries may be null.
    for (ZFCurve* curve : rotated) ZFCurve::Destroy(curve);
    return ok;
}
} // namespace vyxplugins_200602
