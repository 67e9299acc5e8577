/*
 * Implements the scene node, which holds its transform and visibility in a property object, its
 * place in the tree in the connections between those objects, and its content in one attribute
 * that several nodes may share. Property handles and the default take are put off until first use,
 * so much of the code makes a late start give the same result as an early one. Walks over the tree
 * use explicit stacks instead of recursion. Scene membership, attribute ownership and channels are
 * tied together: a change of owner or scene is checked first, then applied in a fixed order.
 * Failures are recorded in mError and reported by the return value.
 */
#include "sdk/scene/ZVyxNode.h"

#include "sdk/fcurve/ZFCurveBlock.h"
#include "sdk/object/ZDataType.h"
#include "sdk/object/ZVyxProperty.h"
#include "sdk/scene/ZVyxCameraSwitcher.h"
#include "sdk/scene/ZVyxGeometry.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNodeFinder.h"
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxNurb.h"
#include "sdk/scene/ZVyxSceneClasses.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxVideo.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxSkeleton.h"

#include <cstring>
#include <strings.h>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;

namespace
{
// A text is found by its error code, so the order here has to follow the error enumeration. An
// added code needs its text at the same position, as the array is sized by eErrorCount and a
// forgotten entry would be a null pointer.
const char* const kNodeErrors[ZVyxNode::eErrorCount] = {
    "Take node error",
    "Node name clash",
    "Material name clash",
    "Texture name clash",
    "Video name clash",
    "Index out of range",
    "Child already belongs to the scene",
    "Operation with a target of the entity would generate a cyclic graph",
};

// The class check guards the downcast, since a plug may be something other than a node's
// properties. Null and foreign plugs both answer null, which lets callers pass on the result of a
// connection lookup without testing it first.
ZVyxNode* NodeOf(ZPlug* plug)
{
    return plug && plug->Is(ZClassIdOf_ZVyxNodeProperties) ? static_cast<ZVyxNodeProperties*>(plug)->GetNode()
                                                            : nullptr;
}

// The node's list of children: one lookup of the connection view serves a whole walk of them.
ZPlug* ChildListOf(ZVyxNodeProperties* properties)
{
    return properties ? properties->GetConnectionList(ZClassIdOf_ZVyxNodeProperties) : nullptr;
}

// Sources of other kinds are passed over, so the answer is the first source that belongs to a
// node, not simply source 0. A null list answers null, which the target getters rely on for
// references that are not made yet.
ZVyxNode* FirstNodeSource(const ZPropertyObjectList* list)
{
    for (int i = 0; list && i < list->GetSrcCount(); ++i)
        if (ZVyxNode* node = NodeOf(list->GetSrc(i))) return node;
    return nullptr;
}

bool ConnectTarget(ZPropertyObjectList* list, ZVyxNode* target)
{
    if (!list || !target) return false;
    ZPlug* plug = target->GetProperties();
    // A repeated request counts as success and adds no second connection.
    if (list->IsSrcConnected(plug)) return true;
    return list->ConnectSrc(plug, 0);
}

// The fourth component is set to 1, not 0, so vectors built here match the homogeneous form used
// for points.
ZgeTVector Triple(double x, double y, double z)
{
    return ZgeTVector(x, y, z, 1.0);
}
} // namespace

ZVyxNode::ZVyxNode(ZVyxSdkManager* manager, const char* name)
    : ZVyxTakeNodeContainer(manager, name, &mError), mError(kNodeErrors, eErrorCount)
{
    // The transform data is made on first use (Transform()).
    mProperties = new ZVyxNodeProperties(this);
    // These two calls set the starting state that the deferred default take is later rebuilt from:
    // translation and rotation 0, scaling 1, visibility 1. The same numbers are written out in
    // IsDefaultTakeAsBuilt, InitChannels and ReplayBuiltHandleCopies, so a changed default must be
    // changed in all of them.
    ResetTransformProperties();
    SetVisibility(true);
    mShadingMode = 3;
    // The handles are made when first asked for (MakeDeferredPropertyHandles), as they would have
    // been here: with no take yet they touch no channel, and the default take, made on first
    // use, replays what they did to its channels (FillBuiltDefaultTake).
    DeferPropertyHandles();
    // The take keeps a plain pointer to this node for its later fill, which is why
    // PrepareForDestroy and the destructor begin by cancelling fills that are still pending.
    CreateDefaultTakeNodeOnFirstUse(&ZVyxNode::FillBuiltDefaultTake, this, true);
}

// The order of the steps matters. Everything that points at this node or writes into its
// properties lets go first: pending fills, characters, takes, the attribute, the scene and the
// handles. The properties go after them, and the plain owned data goes last.
ZVyxNode::~ZVyxNode()
{
    // A fill that ran later would build channels from properties that are being taken apart.
    CancelPendingTakeNodeFills();
    for (const CharacterLink& link : mCharacterLinks)
        ClearCharacterSlot(link.mCharacter, link.mKind, link.mIndex, link.mSubIndex, this);
    mCharacterLinks.Clear();
    // Links write into the properties: they go first, with the takes, whose trees hold the
    // attribute's channels too, so that the attribute need not take those out one by one.
    ClearTakeNodes();
    // The attribute outlives the node (the manager owns it): it must not keep pointing here.
    LeaveAttribute();
    // Nor may the scene's registry.
    if (mSceneRoot) mSceneRoot->RemoveNode(this);
    if (mRegistry) mRegistry->RemoveNode(this);
    mSceneRoot = nullptr;
    // The manager's handles wrap the properties: they let go before these go.
    ForgetPropertyHandles();
    // The member is cleared before the properties are destroyed, so that a call coming back into
    // the node meanwhile finds null and stops at the usual test of mProperties.
    if (ZVyxNodeProperties* properties = mProperties)
    {
        mProperties = nullptr;
        properties->SetOwnerLeaving();
        properties->Destroy();
    }
    ZStringArrayDeleteAll(mChildNames);
    delete mTransform;
    mTransform = nullptr;
    delete mPendingLimits;
    mPendingLimits = nullptr;
}

// A first stage of destruction that only cuts connections: the properties are unlinked but not
// deleted, and mProperties stays set, so the destructor still has them to destroy. The destructor
// repeats the cancelling and the forgetting of handles because a node may also be deleted without
// this call.
void ZVyxNode::PrepareForDestroy()
{
    CancelPendingTakeNodeFills();
    ForgetPropertyHandles();
    // The links go in one sweep, so the properties leave without unlinking one by one.
    RemoveAllPropertyLinks();
    if (mProperties)
    {
        mProperties->SetOwnerLeaving();
        mProperties->Unlink();
    }
}

void ZVyxNode::MakeDeferredPropertyHandles()
{
    CreatePropertyHandles(true);
}

// The flag is recorded so that ForgetPropertyHandleOf returns at once for each property that goes
// afterwards, instead of searching handles that were already let go.
void ZVyxNode::ForgetPropertyHandles()
{
    ZVyxTakeNodeContainer::ForgetPropertyHandles();
    mHandlesForgotten = true;
}

// A matching handle is emptied but keeps its place in the list, so the loop's count and the
// indices of the other handles stay valid. The search goes on after a match, so every handle that
// wraps the property is emptied.
void ZVyxNode::ForgetPropertyHandleOf(const ZProperty* property)
{
    if (mHandlesForgotten) return;
    for (int i = 0; i < GetPropertyCount(); ++i)
    {
        ZVyxProperty* handle = GetProperty(i);
        if (handle && handle->IsProperty(property)) handle->SetProperty(nullptr);
    }
}

void ZVyxNode::GetPropertyList(ZDynamicArrayTemplate<ZProperty*>& properties) const
{
    // With a block to spare for the attribute's few.
    if (mAttribute) ReserveItems(properties, (mProperties ? mProperties->GetPropertyCount() : 0) + 16);
    ZVyxTakeNodeContainer::GetPropertyList(properties);
    if (mAttribute) mAttribute->GetPropertyList(properties);
}

// Lists what exists already and makes nothing, so a question about a node does not end its
// deferred state. The attribute's properties follow the node's own, as in GetPropertyList.
void ZVyxNode::GetMadePropertyList(ZDynamicArrayTemplate<ZProperty*>& properties) const
{
    for (int i = 0; mProperties && i < mProperties->GetMadePropertyCount(); ++i)
        properties.Add(mProperties->GetMadeProperty(i));
    if (mAttribute) mAttribute->GetPropertyList(properties);
}

// The answer errs towards true: once the bound properties are made, it is true without a search.
// False is given only after every property made so far, the attribute's included, has been looked
// at and none is a user property.
bool ZVyxNode::MayHaveUserProperties() const
{
    // Handles made imply bound properties made (the handles list them all).
    if (!mProperties || !mProperties->AreBoundPropertiesDeferred()) return true;
    ZDynamicArrayTemplate<ZProperty*> made(16);
    GetMadePropertyList(made);
    for (ZProperty* property : made)
        if (property && property->IsUserProperty()) return true;
    return false;
}

void ZVyxNode::GetChannelPropertyList(ZDynamicArrayTemplate<ZProperty*>& properties, HasChannel hasChannel,
                                      void* data) const
{
    // The flag stays true only while the bound properties are deferred and none of their names has
    // a channel. The first name with a channel ends the loop and leads to the full list, because
    // that channel needs its property. Otherwise the short list is enough and the bound properties
    // stay unmade.
    bool unmade = mProperties && mProperties->AreBoundPropertiesDeferred();
    for (int i = 0; unmade && i < ZVyxNodeProperties::kBoundCount; ++i)
        unmade = !hasChannel(data, ZVyxNodeProperties::GetBoundName(i));
    if (unmade)
        GetMadePropertyList(properties);
    else
        GetPropertyList(properties);
}

ZString ZVyxNode::GetTypeName() const
{
    return mAttribute ? mAttribute->GetTypeName() : ZString("Null");
}

ZStringList ZVyxNode::GetTypeFlags() const
{
    if (mAttribute) return mAttribute->GetTypeFlags();
    ZStringList flags;
    flags.Add("Null");
    return flags;
}

ZVyxProperty* ZVyxNode::CreatePropertyHandle(ZProperty* property)
{
    return GetSdkManager() ? GetSdkManager()->CreateProperty(property) : nullptr;
}

// Each of the n slots is written even without a manager, so the caller never reads an unset
// handle.
void ZVyxNode::CreatePropertyHandlesFor(ZProperty* const* properties, int n, ZVyxProperty** handles)
{
    if (GetSdkManager())
        GetSdkManager()->CreateProperties(properties, n, handles);
    else
        for (int i = 0; i < n; ++i) handles[i] = nullptr;
}

void ZVyxNode::ResetTransformProperties()
{
    if (mProperties) mProperties->ResetTransformValues();
}

// True only when filling the default take now would add nothing to what the constructor's values
// give. The fill must still be pending with no deferred defaults, translation and rotation must be
// 0, 0, 0, scaling 1, 1, 1 and visibility 1. The comparison is exact: a scaling of 1.0001 on one
// axis already answers false.
bool ZVyxNode::IsDefaultTakeAsBuilt() const
{
    const ZVyxTakeNode* take = GetDefaultTakeNode();
    if (!take || !take->IsFillPending() || take->HasDeferredDefaults() || !mProperties) return false;
    static const double kBuilt[3] = {0.0, 0.0, 1.0};
    ZProperty* const vectors[3] = {mProperties->GetLclTranslation(), mProperties->GetLclRotation(),
                                   mProperties->GetLclScaling()};
    for (int v = 0; v < 3; ++v)
    {
        // The buffer has the full size a property value may take, not just three doubles, because
        // GetValueAsDoubles is told no length.
        double values[ZProperty::kValueBufferSize / sizeof(double)] = {};
        if (!vectors[v] || !vectors[v]->GetValueAsDoubles(values)) return false;
        for (int i = 0; i < 3; ++i)
            if (values[i] != kBuilt[v]) return false;
    }
    ZProperty* visibility = mProperties->GetVisibility();
    return visibility && visibility->GetValueAsDouble() == 1.0;
}

// ---------------------------------------------------------------- channels

ZFCurveNode* ZVyxNode::CreateTransformChannel(ZFCurveBlock* block, ZFCurveNode* transform, const char* name,
                                              const char* dataType, int layerType, ZProperty* property,
                                              double fallback, bool defaultTake, bool asBuilt)
{
    static const float kColors[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    static const char* const kNames[3] = {"X", "Y", "Z"};
    ZFCurveNode* channel = ZFCurveNode::Create(block, name, ZDataType::FindByName(dataType), layerType);
    if (!channel) return nullptr;
    // The channel joins the transform before it gets its components. If that fails it still
    // belongs to this function and is deleted here; afterwards the tree owns it.
    if (transform->Add(channel) < 0)
    {
        delete channel;
        return nullptr;
    }
    // The fallback stands for all three axes unless a current value is read over it. With asBuilt
    // the property is left unread, as it may have changed since construction: a translation set to
    // 5 before the first use of the default take still starts its curve at 0.
    double values[ZProperty::kValueBufferSize / sizeof(double)] = {fallback, fallback, fallback};
    if (property && !asBuilt) property->GetValueAsDoubles(values);
    for (int i = 0; i < 3; ++i)
    {
        ZFCurveNode* component = ZFCurveNode::Create(block, kNames[i], nullptr, 0);
        ZFCurve* curve = component ? ZFCurve::Create(block) : nullptr;
        // The component and its curve succeed or fail together. A failed axis is skipped and the
        // others are still built, so a channel can end with fewer than three components.
        if (!curve || channel->Add(component) < 0)
        {
            ZFCurve::Destroy(curve);
            delete component;
            continue;
        }
        curve->SetValue(static_cast<float>(values[i]));
        curve->SetColor(kColors[i]);
        component->SetFCurve(curve);
        // Only curves of the default take are tied to the property; curves of other takes just
        // start from its value. The link names the axis by i, not by the place in the channel, so
        // it stays right when an earlier axis was skipped.
        if (defaultTake) AddPropertyLink(property, i, curve);
    }
    return channel;
}

// A take made in the ordinary way starts from the values the properties hold now, and also gets
// channels for the other animatable properties and the attribute.
void ZVyxNode::InitTakeNodeChannels(ZVyxTakeNode* takeNode)
{
    InitChannels(takeNode, false);
}

// The owner is the node pointer that the constructor handed over, passed back as void because the
// callback is a plain function.
void ZVyxNode::FillBuiltDefaultTake(void* owner, ZVyxTakeNode* take)
{
    static_cast<ZVyxNode*>(owner)->InitChannels(take, true);
}

void ZVyxNode::InitChannels(ZVyxTakeNode* takeNode, bool asBuilt)
{
    // asBuilt: the default take of the constructor, made later from what the node held then (its
    // defaults, no attribute, no other animatable property), then given the values its property
    // handles copied into it, so that every curve ends as if made at once.
    ZFCurveNode* root = takeNode ? takeNode->GetCurveNode() : nullptr;
    if (!root || !mProperties) return;
    // The take's name decides whether its curves are linked to the properties, and letter case
    // does not count: "default" is treated like "Default".
    const bool defaultTake = strcasecmp(takeNode->GetName(), "Default") == 0;
    // What was built and added, for the replay below: the tree held nothing before.
    ZFCurveNode* built[4] = {nullptr, nullptr, nullptr, nullptr};
    // The transform's and visibility's 14 nodes and 10 curves in one allocation (each still
    // deleted alone): a node's channels are many small objects made and freed together.
    ZFCurveBlock* block = ZFCurveBlock::Open(14 * ZFCurveBlock::SlotBytes(sizeof(ZFCurveNode)) +
                                             10 * ZFCurveBlock::SlotBytes(sizeof(ZFCurve)));
    // The transform takes 13 of the 14 nodes counted above (itself, T, R and S, and three
    // components for each) and 9 of the 10 curves. Visibility takes the remaining node and curve.
    // A channel added here needs those two counts raised with it.
    if (ZFCurveNode* transform = ZFCurveNode::Create(block, "Transform", nullptr, 0))
    {
        built[0] = CreateTransformChannel(block, transform, "T", "Lcl Translation", 1,
                                          mProperties->GetLclTranslation(), 0.0, defaultTake, asBuilt);
        built[1] = CreateTransformChannel(block, transform, "R", "Lcl Rotation", 2, mProperties->GetLclRotation(),
                                          0.0, defaultTake, asBuilt);
        built[2] = CreateTransformChannel(block, transform, "S", "Lcl Scaling", 3, mProperties->GetLclScaling(),
                                          1.0, defaultTake, asBuilt);
        // The filled transform is added as a whole. When the root refuses it, its three channels
        // are deleted with it, so their entries in built are cleared before the replay could touch
        // them.
        if (root->Add(transform) < 0)
        {
            delete transform;
            built[0] = built[1] = built[2] = nullptr;
        }
    }
    if (ZFCurveNode* visibility = ZFCurveNode::Create(block, "Visibility", ZDataType::FindByName("Visibility"), 1))
    {
        ZProperty* property = mProperties->GetVisibility();
        ZFCurve* curve = ZFCurve::Create(block);
        if (curve)
        {
            static const float kColor[3] = {0.75f, 0.0f, 0.0f};
            // As with the transform, the property's value is read only for a take filled in the
            // ordinary way; the constructor's take begins at 1, the visibility that every new node
            // is given.
            curve->SetValue(static_cast<float>(property && !asBuilt ? property->GetValueAsDouble() : 1.0));
            curve->SetColor(kColor);
            visibility->SetFCurve(curve);
            if (defaultTake) AddPropertyLink(property, 0, curve);
        }
        if (root->Add(visibility) < 0)
            delete visibility;
        else
            built[3] = visibility;
    }
    // The block is closed only after the last node and curve have been made from it. It may be
    // null, so it is tested first.
    if (block) block->Close();
    if (asBuilt)
    {
        // The replay comes first and the deferred defaults second, so that a value set while the
        // take was pending wins over the default. The function returns here because the
        // constructor's take knows of no attribute and no further animatable property.
        ReplayBuiltHandleCopies(built);
        ApplyDeferredDefaults(takeNode);
        return;
    }
    // The bound properties are not animatable: while they are not made they stay so.
    for (int i = 0; i < mProperties->GetMadePropertyCount(); ++i)
    {
        ZProperty* property = mProperties->GetMadeProperty(i);
        // These four already have their channels from the code above; without the test they would
        // get a second one.
        if (!property || !property->IsAnimatable() || property == mProperties->GetLclTranslation() ||
            property == mProperties->GetLclRotation() || property == mProperties->GetLclScaling() ||
            property == mProperties->GetVisibility())
            continue;
        AddPropertyChannel(property, takeNode);
    }
    // The attribute is told last, when the node's own channels are in place.
    if (mAttribute) mAttribute->TakeNodeAdded(takeNode);
}

void ZVyxNode::ReplayBuiltHandleCopies(ZFCurveNode* const channels[4])
{
    // The constructor's handles of "Lcl Translation", "Lcl Rotation", "Lcl Scaling" and
    // "Visibility", in that order, each copied the property's value of that moment into its
    // channel: the node's defaults.
    static const double kVectorDefaults[3] = {0.0, 0.0, 1.0};
    // One constant serves all three axes of a vector, so the scaling gets 1 on X, Y and Z and the
    // other two get 0. Channels and components that could not be built are passed over.
    for (int v = 0; v < 3; ++v)
    {
        ZFCurveNode* channel = channels[v];
        for (int i = 0; channel && i < 3; ++i)
            if (ZFCurveNode* component = channel->Get(i)) SetDefaultWithoutEcho(component->GetFCurve(), kVectorDefaults[v]);
    }
    if (ZFCurveNode* visibility = channels[3]) SetDefaultWithoutEcho(visibility->GetFCurve(), 1.0);
}

bool ZVyxNode::GetAnimationInterval(ZTime& start, ZTime& stop)
{
    // The range starts inside out, so that the first interval found replaces both ends.
    ZTime first(KTIME_INFINITE), last(KTIME_MINUS_INFINITE);
    bool found = false;
    ZDynamicArrayTemplate<ZVyxNode*> nodes{16};
    CollectSubtree(nodes);
    // The base class version is named on purpose: it looks at one node's takes. The node's own
    // version would walk the subtree of each descendant again.
    for (ZVyxNode* node : nodes)
        if (node->ZVyxTakeNodeContainer::GetAnimationInterval(first, last)) found = true;
    if (!found) return false;
    // The caller's interval is only widened, never narrowed: 10 to 20 with 5 to 15 found becomes 5
    // to 20. When nothing in the subtree is animated, both values are left as they were and the
    // answer is false.
    if (first.Get() < start.Get()) start = first;
    if (last.Get() > stop.Get()) stop = last;
    return true;
}

// ---------------------------------------------------------------- hierarchy

void ZVyxNode::CollectSubtree(ZDynamicArrayTemplate<ZVyxNode*>& nodes)
{
    // Pre-order without recursion, so a deep chain cannot exhaust the stack.
    ZDynamicArrayTemplate<ZVyxNode*> todo{16};
    // Children are pushed from last to first, so the first child is popped next. With A above B
    // and C, and D below B, the stack gives A, B, D, C. The start node always comes first in the
    // result, which GetChildCount relies on.
    todo.Add(this);
    while (todo.GetCount() > 0)
    {
        ZVyxNode* node = todo.GetLast();
        todo.RemoveAt(todo.GetCount() - 1);
        nodes.Add(node);
        if (ZPlug* children = ChildListOf(node->mProperties))
            for (int i = children->GetSrcCount() - 1; i >= 0; --i) todo.Add(NodeOf(children->GetSrc(i)));
    }
}

int ZVyxNode::GetChildCount(bool recursive) const
{
    // The children are a view of the sources: none at all, no child, and no view made for a leaf.
    if (!mProperties || mProperties->GetSrcCount() == 0) return 0;
    const int count = mProperties->GetSrcObjectCount(ZClassIdOf_ZVyxNodeProperties);
    if (!recursive) return count;
    ZDynamicArrayTemplate<ZVyxNode*> nodes{16};
    const_cast<ZVyxNode*>(this)->CollectSubtree(nodes);
    // The walk lists this node too, so it is taken off the count.
    return nodes.GetCount() - 1;
}

ZVyxNode* ZVyxNode::GetChild(int index) const
{
    if (!mProperties || index < 0) return nullptr;
    return NodeOf(mProperties->GetSrcObject(index, ZClassIdOf_ZVyxNodeProperties));
}

// The parent is the first node that these properties feed, since a node has at most one. The
// result is remembered even when it is null, so a node at the top does not repeat the lookup on
// every question.
ZVyxNode* ZVyxNode::FindParent() const
{
    mParent = mProperties ? NodeOf(mProperties->GetDstObject(0, ZClassIdOf_ZVyxNodeProperties)) : nullptr;
    mParentKnown = true;
    return mParent;
}

bool ZVyxNode::IsAncestorOrSelf(const ZVyxNode* node) const
{
    // The question is whether the given node is this one or lies above it, in other words whether
    // hanging it below this node would close a loop. Null is no ancestor.
    if (!node) return false;
    if (node == this) return true;
    // A node without children is nobody's ancestor: a chain built link by link does not walk up
    // the whole chain for each new link.
    if (node->GetChildCount(false) == 0) return false;
    // Two walks in step, one node each per round: up from this node looking for the other, and
    // through the other's subtree looking for this one. The first to end answers, so a subtree
    // linked below a deep node costs its own size, not the depth, and a large subtree linked
    // below a shallow node costs the depth.
    struct Frame
    {
        const ZVyxNode* mNode;
        int mNext;
    };
    ZDynamicArrayTemplate<Frame> below{16};
    // Without memory for the subtree walk, the walk up alone answers.
    auto walkUp = [this, node] {
        for (const ZVyxNode* up = GetParent(); up; up = up->GetParent())
            if (up == node) return true;
        return false;
    };
    // Each entry holds a node of the other's subtree and the index of the child to visit next, so
    // the stack is the path from that node down to the present place.
    if (below.Add(Frame{node, 0}) < 0) return walkUp();
    for (const ZVyxNode* up = GetParent();; up = up->GetParent())
    {
        // Reaching the top without meeting the other node settles the question, however much of
        // its subtree is still unseen.
        if (!up) return false;
        if (up == node) return true;
        // Nodes whose children have all been visited are dropped. When the stack runs empty, this
        // node is not in the other's subtree. With a subtree of 3 nodes below a node 1000 levels
        // deep, that happens in the third round.
        while (below.GetCount() > 0 && below.GetLast().mNext >= below.GetLast().mNode->GetChildCount(false))
            below.RemoveAt(below.GetCount() - 1);
        if (below.GetCount() == 0) return false;
        // The index is advanced before the child is pushed, so the walk goes on with the next
        // sibling when it comes back. The reference must not be used after the push, because a
        // growing array may move its items.
        Frame& top = below[below.GetCount() - 1];
        const ZVyxNode* child = top.mNode->GetChild(top.mNext++);
        if (child == this) return true;
        if (child && below.Add(Frame{child, 0}) < 0) return walkUp();
    }
}

bool ZVyxNode::AcceptsChild(ZVyxNode* child)
{
    if (!child) return false;
    if (IsAncestorOrSelf(child))
    {
        mError.SetErrorCode(eCyclicGraph);
        return false;
    }
    // Two nodes outside any scene both have a null root, and that is not taken for membership of
    // the same scene.
    if (mSceneRoot && child->mSceneRoot == mSceneRoot)
    {
        mError.SetErrorCode(eChildRefused);
        return false;
    }
    return true;
}

bool ZVyxNode::AddChild(ZVyxNode* child)
{
    if (!child || !mProperties || !child->mProperties) return false;
    // Checked before the child leaves its parent, so a refused move changes nothing.
    if (IsAncestorOrSelf(child))
    {
        mError.SetErrorCode(eCyclicGraph);
        return false;
    }
    // The old parent is left before the new connection is made, because a node has one parent and
    // FindParent reads only the first destination.
    if (ZVyxNode* parent = child->GetParent()) mProperties->DisconnectPlugs(child->mProperties, parent->mProperties);
    if (!mProperties->ConnectSrc(child->mProperties, 0)) return false;
    // Connecting is what brings the child into this node's scene, so a differing root afterwards
    // shows that it was refused. The child's own error, a name clash for example, is copied here,
    // so that the caller can ask the node it called.
    if (child->mSceneRoot != mSceneRoot)
    {
        // The subtree could not enter this node's scene (a name clash): undo the connection.
        mError.SetErrorCode(child->GetLastErrorID() >= 0 ? child->GetLastErrorID() : eChildRefused);
        mProperties->DisconnectSrc(child->mProperties);
        return false;
    }
    return true;
}

// The child is handed back in every case, so the result does not tell whether it was connected
// here.
ZVyxNode* ZVyxNode::RemoveChild(ZVyxNode* child)
{
    if (child && mProperties && child->mProperties) mProperties->DisconnectSrc(child->mProperties);
    return child;
}

ZVyxNode* ZVyxNode::FindChild(const char* name, bool recursive, bool initialName) const
{
    // Names are stored with their class prefix, so the sought name gets it once before the
    // comparisons. These are exact and depend on letter case.
    const ZString sought = MakePrefixedName("Model::", name);
    auto matches = [&](const ZVyxNode* child) {
        return std::strcmp(initialName ? child->GetInitialName() : child->GetName(), sought.Buffer()) == 0;
    };
    if (!recursive)
    {
        const int count = GetChildCount(false);
        for (int i = 0; i < count; ++i)
            if (ZVyxNode* child = GetChild(i); child && matches(child)) return child;
        return nullptr;
    }
    // Pre-order with an explicit stack: a deep chain does not recurse once per level.
    ZDynamicArrayTemplate<ZVyxNode*> todo{16};
    // The search begins with the children, so a node does not find itself. As they are pushed in
    // reverse, the first match in tree order wins when a name occurs more than once.
    for (int i = GetChildCount(false) - 1; i >= 0; --i) todo.Add(GetChild(i));
    while (todo.GetCount() > 0)
    {
        ZVyxNode* node = todo.GetLast();
        todo.RemoveAt(todo.GetCount() - 1);
        if (!node) continue;
        if (matches(node)) return node;
        for (int i = node->GetChildCount(false) - 1; i >= 0; --i) todo.Add(node->GetChild(i));
    }
    return nullptr;
}

// The array owns the copy and the destructor deletes it. A null name is kept as an empty one, and
// a copy that the array cannot take is deleted at once.
void ZVyxNode::AddChildName(const char* name)
{
    ZString* copy = new ZString(name ? name : "");
    if (copy && mChildNames.Add(copy) < 0) delete copy;
}

const char* ZVyxNode::GetChildName(int index) const
{
    ZString* name = mChildNames.GetAt(index);
    return name ? name->Buffer() : nullptr;
}

// ---------------------------------------------------------------- scene membership

bool ZVyxNode::SetSceneRoot(ZVyxSceneRoot* root, int mode)
{
    if (root == mSceneRoot) return true;
    // A single node added to a scene cannot clash within itself: no walk needed.
    if (mode == eAddSubtree && GetChildCount(false) == 0 && !mAttribute)
    {
        // The old scene is left before the new one is entered. A null root means leaving only.
        if (mSceneRoot) mSceneRoot->RemoveNode(this);
        mSceneRoot = root;
        if (root) root->AddNode(this);
        return true;
    }
    ZVyxNodeFinderDuplicateName finder(mode == eMakeRootNode ? root : nullptr);
    finder.Find(this);
    // All four checks come before the first change, so a refused call leaves both scenes as they
    // were. Nodes are tested first, then textures, videos and materials, and only the first kind
    // that clashes is recorded.
    if (finder.GetDuplicatedNodes().GetCount() > 0)
    {
        mError.SetErrorCode(eNodeNameClash);
        return false;
    }
    if (finder.GetDuplicatedTextures().GetCount() > 0)
    {
        mError.SetErrorCode(eTextureNameClash);
        return false;
    }
    if (finder.GetDuplicatedVideos().GetCount() > 0)
    {
        mError.SetErrorCode(eVideoNameClash);
        return false;
    }
    if (finder.GetDuplicatedMaterials().GetCount() > 0)
    {
        mError.SetErrorCode(eMaterialNameClash);
        return false;
    }
    ZDynamicArrayTemplate<ZVyxNode*>& nodes = finder.GetNodes();
    // Materials and textures move with their geometries; the videos feeding the textures move
    // here, one count per referencing texture.
    ZDynamicArrayTemplate<ZVyxVideo*>& videos = finder.GetVideos();
    if (mSceneRoot)
    {
        for (ZVyxVideo* video : videos) mSceneRoot->RemoveVideo(video);
        mSceneRoot->RemoveNodes(nodes);
        // The old scene is kept in a local, because the loop that follows also clears this node's
        // own mSceneRoot.
        ZVyxSceneRoot* left = mSceneRoot;
        // The scene is cleared on all leaving nodes before any attribute is handled. Otherwise
        // HandOverAttributeWithin could pass a shared mesh to a node that is itself about to
        // leave.
        for (ZVyxNode* node : nodes) node->mSceneRoot = nullptr;
        // A shared mesh stays registered in the scene while a node there shows it.
        for (ZVyxNode* node : nodes)
            if (node->mAttribute && node->mAttribute->GetNode() == node && !node->HandOverAttributeWithin(left))
                SetSceneRootOfAttribute(node->mAttribute, nullptr);
    }
    if (!root) return true;
    if (mode == eMakeRootNode && root->GetRootNode())
    {
        // The scene's former tree moves out first, and only then is the rest of the scene cleared.
        // The nested call gets a null root, so it ends after the leaving part and goes no deeper.
        root->GetRootNode()->SetSceneRoot(nullptr, eMakeRootNode);
        root->Clear();
    }
    for (ZVyxVideo* video : videos) root->AddVideo(video);
    for (ZVyxNode* node : nodes)
    {
        root->AddNode(node);
        node->mSceneRoot = root;
    }
    // This is a second loop because it compares the scenes of owner and sharer. If both are in the
    // moved subtree, the owner must already carry the new root, or the sharer would take the
    // attribute over for nothing.
    for (ZVyxNode* node : nodes)
    {
        ZVyxNodeAttribute* attribute = node->mAttribute;
        // When the owner lives outside this scene, the arriving node becomes the owner. Only the
        // owner's turn sets the attribute's scene, so a shared one is handled once.
        if (attribute && attribute->GetNode() != node && attribute->GetNode()->mSceneRoot != root)
            node->TakeOverAttribute();
        else if (attribute && attribute->GetNode() == node)
            SetSceneRootOfAttribute(attribute, root);
    }
    if (mode == eMakeRootNode) root->SetRootNode(this);
    return true;
}

// ---------------------------------------------------------------- attribute

ZVyxNodeAttribute* ZVyxNode::SetNodeAttribute(ZVyxNodeAttribute* attribute)
{
    // The result is the replaced attribute if no node holds it any more, and the caller must then
    // decide what becomes of it. Null means there is nothing to dispose of: the attribute was the
    // same, there was none, or other nodes still show it.
    ZVyxNodeAttribute* old = mAttribute;
    if (attribute == old) return nullptr;
    const bool kept = LeaveAttribute();
    if (attribute)
    {
        // An attribute moves: it leaves every node that holds it.
        DetachFromAllNodes(attribute);
        mAttribute = attribute;
        attribute->ConnectToNode(this);
    }
    AttributeKindChanged();
    return kept ? nullptr : old;
}

bool ZVyxNode::ShareNodeAttribute(ZVyxNodeAttribute* attribute)
{
    if (attribute && attribute == mAttribute) return true;
    // Only what holds nothing per node is shared: a mesh's shapes have a channel in each take of
    // their node and its links bind it to one skeleton.
    const ZVyxMesh* mesh = attribute && attribute->GetAttributeType() == ZVyxNodeAttribute::eMESH
                               ? static_cast<const ZVyxMesh*>(attribute)
                               : nullptr;
    if (mAttribute || !mesh || !mesh->GetNode() || mesh->GetShapeCount() > 0 || mesh->GetLinkCount() > 0)
        return false;
    // The attribute records the sharer before the node points at it, so a failed add leaves both
    // sides unchanged.
    if (attribute->mSharers.Add(this) < 0) return false;
    mAttribute = attribute;
    AttributeKindChanged();
    return true;
}

bool ZVyxNode::UnshareNodeAttribute()
{
    // A node with no mesh, or with a mesh of its own, has nothing to separate, and that counts as
    // success. False means that no new mesh could be made, and the node goes on sharing the old
    // one.
    ZVyxMesh* shared = mAttribute && mAttribute->GetNodeCount() > 1 ? GetMesh() : nullptr;
    if (!shared) return true;
    ZVyxSdkManager* manager = shared->GetSdkManager();
    ZVyxMesh* own = manager ? manager->CreateMesh() : nullptr;
    if (!own) return false;
    // The copy is complete before the switch. The result of the switch can be ignored, since the
    // shared mesh still has at least one other holder.
    own->Copy(*shared);
    SetNodeAttribute(own);
    return true;
}

bool ZVyxNode::LeaveAttribute()
{
    ZVyxNodeAttribute* attribute = mAttribute;
    if (!attribute) return false;
    // The answer is true when the attribute still has a node afterwards. Three cases follow: a
    // sharer just drops out, a sole owner leaves the attribute without a node, and an owner with
    // sharers passes it on.
    mAttribute = nullptr;
    if (attribute->mNode != this)
    {
        attribute->RemoveSharer(this);
        return true;
    }
    if (attribute->mSharers.GetCount() == 0)
    {
        attribute->DisconnectFromNode();
        return false;
    }
    // The last sharer becomes the owner (taken off the end, so that owners leaving in turn cost
    // nothing each): the channels and the scene's registry follow it.
    ZVyxNode* next = attribute->mSharers.GetLast();
    // The heir is taken out of the sharers before it is connected, so that no node is listed as
    // sharer and owner at once.
    attribute->mSharers.RemoveLast();
    attribute->DisconnectFromNode();
    attribute->ConnectToNode(next);
    return true;
}

bool ZVyxNode::HandOverAttributeWithin(ZVyxSceneRoot* root)
{
    ZDynamicArrayTemplate<ZVyxNode*>& sharers = mAttribute->mSharers;
    // The sharer taking over is removed from this very array, so the loop has to end right after
    // it.
    for (int i = sharers.GetCount() - 1; i >= 0; --i)
        if (root && sharers[i]->mSceneRoot == root)
        {
            sharers[i]->TakeOverAttribute();
            return true;
        }
    return false;
}

// Owner and sharer change places, so the number of holders stays the same. The old owner keeps its
// mAttribute and goes on showing the attribute.
void ZVyxNode::TakeOverAttribute()
{
    ZVyxNodeAttribute* attribute = mAttribute;
    ZVyxNode* owner = attribute->mNode;
    attribute->RemoveSharer(this);
    attribute->DisconnectFromNode();
    attribute->mSharers.Add(owner);
    attribute->ConnectToNode(this);
}

void ZVyxNode::DetachFromAllNodes(ZVyxNodeAttribute* attribute)
{
    for (ZVyxNode* sharer : attribute->mSharers)
        if (sharer->mAttribute == attribute)
        {
            sharer->mAttribute = nullptr;
            sharer->AttributeKindChanged();
        }
    // The sharers are emptied before the owner lets go. Otherwise LeaveAttribute would make the
    // last sharer the new owner instead of leaving the attribute without a node.
    attribute->mSharers.Clear();
    if (ZVyxNode* owner = attribute->GetNode())
        if (owner->mAttribute == attribute) owner->SetNodeAttribute(nullptr);
}

// Both flags follow from the attribute alone and are worked out anew at each change, so values set
// by hand do not outlast one. Without an attribute the type is -1, which gives mMultiLayer false
// and mMultiTake 1.
void ZVyxNode::AttributeKindChanged()
{
    const int type = mAttribute ? mAttribute->GetAttributeType() : -1;
    const int markerType = type == ZVyxNodeAttribute::eMARKER ? GetMarkerTypeOf(mAttribute) : -1;
    mMultiLayer = markerType == 2 || markerType == 3;
    mMultiTake = (type == ZVyxNodeAttribute::eLIGHT || type == ZVyxNodeAttribute::eCAMERA || markerType == 1) ? 0 : 1;
}

// As in the similar getters below, the type code is compared before the cast, so an attribute of
// another kind answers null instead of being misread.
ZVyxNull* ZVyxNode::GetNull() const
{
    return mAttribute && mAttribute->GetAttributeType() == ZVyxNodeAttribute::eNULL ? static_cast<ZVyxNull*>(mAttribute)
                                                                                    : nullptr;
}

ZVyxSkeleton* ZVyxNode::GetSkeleton() const
{
    return mAttribute && mAttribute->GetAttributeType() == ZVyxNodeAttribute::eSKELETON
               ? static_cast<ZVyxSkeleton*>(mAttribute)
               : nullptr;
}

ZVyxGeometry* ZVyxNode::GetGeometry() const
{
    return GetGeometryOf(mAttribute);
}

ZVyxMesh* ZVyxNode::GetMesh() const
{
    return mAttribute && mAttribute->GetAttributeType() == ZVyxNodeAttribute::eMESH ? static_cast<ZVyxMesh*>(mAttribute)
                                                                                    : nullptr;
}

ZVyxNurb* ZVyxNode::GetNurb() const
{
    return mAttribute && mAttribute->GetAttributeType() == ZVyxNodeAttribute::eNURB ? static_cast<ZVyxNurb*>(mAttribute)
                                                                                    : nullptr;
}

ZVyxPatch* ZVyxNode::GetPatch() const
{
    return mAttribute && mAttribute->GetAttributeType() == ZVyxNodeAttribute::ePATCH
               ? static_cast<ZVyxPatch*>(mAttribute)
               : nullptr;
}

ZVyxOpticalReference* ZVyxNode::GetOpticalReference() const
{
    return mAttribute && mAttribute->GetAttributeType() == ZVyxNodeAttribute::eOPTICAL_REFERENCE
               ? static_cast<ZVyxOpticalReference*>(mAttribute)
               : nullptr;
}

ZVyxCameraSwitcher* ZVyxNode::GetCameraSwitcher() const
{
    return mAttribute && mAttribute->GetAttributeType() == ZVyxNodeAttribute::eCAMERA_SWITCHER
               ? static_cast<ZVyxCameraSwitcher*>(mAttribute)
               : nullptr;
}

// ---------------------------------------------------------------- targets

bool ZVyxNode::SetLookAtNode(ZVyxNode* target)
{
    return mProperties && ConnectTarget(mProperties->GetLookAtProperty(), target);
}

bool ZVyxNode::SetUpVectorNode(ZVyxNode* target)
{
    return mProperties && ConnectTarget(mProperties->GetUpVectorProperty(), target);
}

ZVyxNode* ZVyxNode::GetLookAtNode() const
{
    // References not made yet hold no target.
    return mProperties ? FirstNodeSource(mProperties->GetMadeLookAtProperty()) : nullptr;
}

ZVyxNode* ZVyxNode::GetUpVectorNode() const
{
    return mProperties ? FirstNodeSource(mProperties->GetMadeUpVectorProperty()) : nullptr;
}

// ---------------------------------------------------------------- visibility and display

void ZVyxNode::SetVisibility(bool visible)
{
    if (!mProperties) return;
    // Unmade, "Show" has no one to tell: its value is set directly.
    if (mProperties->AreBoundPropertiesDeferred())
        mProperties->SetShow(visible);
    else if (ZProperty* show = mProperties->FindProperty("Show"))
        show->SetValueAsInt(visible ? 1 : 0);
    if (ZProperty* visibility = mProperties->GetVisibility()) visibility->SetValueAsDouble(visible ? 1.0 : 0.0);
}

// Only "Visibility" is read, not "Show", although SetVisibility writes both. Any value other than
// 0 counts as visible, so 0.25 answers true.
bool ZVyxNode::GetVisibility() const
{
    ZProperty* visibility = mProperties ? mProperties->GetVisibility() : nullptr;
    return visibility && visibility->GetValueAsDouble() != 0.0;
}

void ZVyxNode::SetVisibilityValue(double value)
{
    WithHandleOf("Visibility", [&](ZVyxProperty& handle) { handle.SetDouble(value); });
}

double ZVyxNode::GetVisibilityValue() const
{
    // This value is returned when no handle and no property of that name is found.
    double value = 1.0;
    WithHandleOf("Visibility", [&](ZVyxProperty& handle) { handle.GetDouble(value); });
    return value;
}

// Each use defines a setter and a getter over three single-axis properties. The fourth component
// is ignored on setting and comes back as 1. Without properties the setter does nothing and the
// getter gives 0, 0, 0.
#define VYX_NODE_VECTOR_SHORTCUT(Name)                                                                       \
    void ZVyxNode::Set##Name(const ZgeTVector& v)                                                             \
    {                                                                                                         \
        if (!mProperties) return;                                                                             \
        mProperties->Set##Name##X(v.mData[0]);                                                                \
        mProperties->Set##Name##Y(v.mData[1]);                                                                \
        mProperties->Set##Name##Z(v.mData[2]);                                                                \
    }                                                                                                         \
    ZgeTVector ZVyxNode::Get##Name() const                                                                    \
    {                                                                                                         \
        if (!mProperties) return Triple(0.0, 0.0, 0.0);                                                       \
        return Triple(mProperties->Get##Name##X(), mProperties->Get##Name##Y(), mProperties->Get##Name##Z()); \
    }
VYX_NODE_VECTOR_SHORTCUT(RotationStiffness)
VYX_NODE_VECTOR_SHORTCUT(MinDampRange)
VYX_NODE_VECTOR_SHORTCUT(MaxDampRange)
VYX_NODE_VECTOR_SHORTCUT(MinDampStrength)
VYX_NODE_VECTOR_SHORTCUT(MaxDampStrength)
VYX_NODE_VECTOR_SHORTCUT(PreferedAngle)
#undef VYX_NODE_VECTOR_SHORTCUT

ZProperty* ZVyxNode::FindAnimatableProperty(const char* name) const
{
    // Searches just the four properties that exist from the start, by exact name, and makes
    // nothing. Any other name answers null.
    if (!mProperties || !name) return nullptr;
    for (ZProperty* property : {mProperties->GetLclTranslation(), mProperties->GetLclRotation(),
                                mProperties->GetLclScaling(), mProperties->GetVisibility()})
        if (property && std::strcmp(property->GetName(), name) == 0) return property;
    return nullptr;
}

template <class Use> void ZVyxNode::WithHandleOf(const char* name, Use&& use) const
{
    // Calls use at most once, and not at all when the name is unknown, so callers must set their
    // results beforehand. With the handles already made, the real one is used.
    if (!ArePropertyHandlesDeferred())
    {
        if (ZVyxProperty* handle = FindPropertyByName(name)) use(*handle);
        return;
    }
    // The handles are not made yet, and the properties are still those the node was built with:
    // a stand-in does what the handle of the property would do, without making them all.
    ZProperty* property = FindAnimatableProperty(name);
    if (!property) return;
    ZVyxProperty standIn(GetSdkManager(), property);
    standIn.SetOwner(mProperties);
    use(standIn);
}

void ZVyxNode::SetDefaultVector(const char* name, const ZgeTVector& v)
{
    WithHandleOf(name, [&](ZVyxProperty& handle) { handle.SetVector3(v.mData[0], v.mData[1], v.mData[2]); });
}

ZgeTVector ZVyxNode::GetDefaultVector(const char* name) const
{
    // A name that is not found leaves this zero vector as the answer.
    ZgeTVector v = Triple(0.0, 0.0, 0.0);
    WithHandleOf(name, [&](ZVyxProperty& handle) { handle.GetVector3(v.mData[0], v.mData[1], v.mData[2]); });
    return v;
}

void ZVyxNode::SetFlagged(bool value, bool recursive)
{
    if (!recursive)
    {
        mFlagged = value;
        return;
    }
    ZDynamicArrayTemplate<ZVyxNode*> nodes{16};
    CollectSubtree(nodes);
    for (ZVyxNode* node : nodes) node->mFlagged = value;
}

bool ZVyxNode::IsFlagged(bool recursive) const
{
    // The node's own flag settles the answer without a walk when it is set or when only this node
    // is asked about. Otherwise one flagged node anywhere below is enough.
    if (mFlagged || !recursive) return mFlagged;
    ZDynamicArrayTemplate<ZVyxNode*> nodes{16};
    // The walk only reads the nodes; the cast is needed because CollectSubtree hands out pointers
    // that are not const.
    const_cast<ZVyxNode*>(this)->CollectSubtree(nodes);
    for (ZVyxNode* node : nodes)
        if (node->mFlagged) return true;
    return false;
}

// ---------------------------------------------------------------- character links

void ZVyxNode::AddCharacterLink(ZVyxCharacter* character, int kind, int index, int subIndex)
{
    mCharacterLinks.Add(CharacterLink{character, kind, index, subIndex});
}

// All four values must match, because one character can hold this node in several slots. The first
// match is returned, or -1.
int ZVyxNode::IndexOfCharacterLink(const ZVyxCharacter* character, int kind, int index, int subIndex) const
{
    for (int i = 0; i < mCharacterLinks.GetCount(); ++i)
    {
        const CharacterLink& link = mCharacterLinks[i];
        if (link.mCharacter == character && link.mKind == kind && link.mIndex == index && link.mSubIndex == subIndex)
            return i;
    }
    return -1;
}

int ZVyxNode::FindCharacterLink(ZVyxCharacter* character, int kind, int index, int subIndex) const
{
    return character ? IndexOfCharacterLink(character, kind, index, subIndex) : -1;
}

// The result is the position the link had, or -1 when there was none. Positions taken earlier for
// use with GetCharacterLink should be read again after a removal.
int ZVyxNode::RemoveCharacterLink(ZVyxCharacter* character, int kind, int index, int subIndex)
{
    const int at = IndexOfCharacterLink(character, kind, index, subIndex);
    if (at >= 0) mCharacterLinks.RemoveAt(at);
    return at;
}

bool ZVyxNode::GetCharacterLink(int position, ZVyxCharacter** character, int* kind, int* index, int* subIndex) const
{
    // All four outputs are required, and nothing is written when the answer is false.
    if (!mCharacterLinks.IsValidIndex(position) || !character || !kind || !index || !subIndex) return false;
    const CharacterLink& link = mCharacterLinks[position];
    *character = link.mCharacter;
    *kind = link.mKind;
    *index = link.mIndex;
    *subIndex = link.mSubIndex;
    return true;
}

// ---------------------------------------------------------------- copying

ZVyxNode& ZVyxNode::CopyFrom(const ZVyxNode& source)
{
    if (&source == this) return *this;
    // A source without a target leaves this node's own target as it is.
    if (ZVyxNode* target = source.GetLookAtNode()) SetLookAtNode(target);
    mPostTargetRotation = source.mPostTargetRotation;
    mUpTargetRotation = source.mUpTargetRotation;

    ZVyxSdkManager* manager = GetSdkManager();
    const ZVyxNodeAttribute* from = source.mAttribute;
    // A source without an attribute gets -1 and so reaches the last branch, where this node's own
    // attribute is removed as well.
    const int type = from ? from->GetAttributeType() : -1;
    if (type == ZVyxNodeAttribute::eNULL || type == ZVyxNodeAttribute::eSKELETON || type == ZVyxNodeAttribute::eCAMERA ||
        type == ZVyxNodeAttribute::eLIGHT)
    {
        // An attribute of the right kind is kept and only overwritten, so pointers to it stay
        // valid. Only a different kind leads to a new one.
        const bool same = mAttribute && mAttribute->GetAttributeType() == type;
        ZVyxNodeAttribute* made = nullptr;
        if (!same && manager)
        {
            switch (type)
            {
            case ZVyxNodeAttribute::eNULL: made = manager->CreateNull(); break;
            case ZVyxNodeAttribute::eSKELETON: made = manager->CreateSkeleton(); break;
            case ZVyxNodeAttribute::eCAMERA: made = CreateCameraOf(manager); break;
            default: made = CreateLightOf(manager); break;
            }
            // Only an attribute that no node holds any more comes back from SetNodeAttribute, so
            // one still shared elsewhere is not destroyed.
            if (made)
                if (ZVyxNodeAttribute* replaced = SetNodeAttribute(made)) manager->DestroyNodeAttribute(replaced);
        }
        if (ZVyxNull* null = GetNull()) null->Copy(*static_cast<const ZVyxNull*>(from));
        if (ZVyxSkeleton* skeleton = GetSkeleton()) skeleton->Copy(*static_cast<const ZVyxSkeleton*>(from));
        CopyCameraOrLight(*this, source);
    }
    else if (type == ZVyxNodeAttribute::eCAMERA_SWITCHER)
    {
        if (ZVyxCameraSwitcher* switcher = GetCameraSwitcher())
            switcher->Copy(*static_cast<const ZVyxCameraSwitcher*>(from));
    }
    else if (mAttribute)
    {
        // Attributes of kinds this build cannot copy are not kept.
        if (ZVyxNodeAttribute* removed = SetNodeAttribute(nullptr))
            if (manager) manager->DestroyNodeAttribute(removed);
    }

    ZProperty* visibility = source.mProperties ? source.mProperties->GetVisibility() : nullptr;
    // The source's number is reduced to shown or hidden: 0.5 arrives as 1. A source without the
    // property makes this node hidden.
    SetVisibility(visibility && visibility->GetValueAsDouble() != 0.0);
    mShadingMode = source.mShadingMode;
    // These two flags have to be copied after the attribute, because SetNodeAttribute works them
    // out again and would overwrite them.
    mMultiLayer = source.mMultiLayer;
    mMultiTake = source.mMultiTake;
    mCullingMode = source.mCullingMode;
    CopyTakeNodes(source);
    if (Transform() && source.Transform())
    {
        // Set 0 through its setters, so that the evaluation follows; set 1 as it stands. The
        // scaling offset, geometric transform, rotation order and pivot state stay this node's.
        const ZVyxPivotSet& from0 = source.Transform()->mPivotSets[0];
        SetRotationOffset(0, from0.mRotationOffset);
        SetRotationPivot(0, from0.mRotationPivot);
        SetRotationPivotUpdateOffset(0, from0.mRotationPivotUpdateOffset);
        SetPreRotation(0, from0.mPreRotation);
        SetPostRotation(0, from0.mPostRotation);
        SetScalingPivot(0, from0.mScalingPivot);
        SetScalingPivotUpdateOffset(0, from0.mScalingPivotUpdateOffset);
        // The quaternion is assigned after the setters have run, so the source's value stands
        // whatever they did.
        Transform()->mPivotSets[0].mQuaternion = from0.mQuaternion;
        const ZVyxPivotSet& from1 = source.Transform()->mPivotSets[1];
        ZVyxPivotSet& to1 = Transform()->mPivotSets[1];
        to1.mRotationOffset = from1.mRotationOffset;
        to1.mRotationPivot = from1.mRotationPivot;
        to1.mRotationPivotUpdateOffset = from1.mRotationPivotUpdateOffset;
        to1.mPreRotation = from1.mPreRotation;
        to1.mPostRotation = from1.mPostRotation;
        to1.mScalingPivot = from1.mScalingPivot;
        to1.mScalingPivotUpdateOffset = from1.mScalingPivotUpdateOffset;
        to1.mQuaternion = from1.mQuaternion;
        // The three limits; the limit objects stay bound to this node.
        for (int k = 0; k < 3; ++k)
            Transform()->mState.mLimits[k] = source.Transform()->mState.mLimits[k];
    }
    if (Transform())
    {
        // This is done after the last direct write, as those writes go past the setters and
        // results worked out earlier could be stale. It stands outside the block above so that it
        // also happens when the source has no transform data.
        Transform()->ClearCaches();
        Transform()->ForgetSnapshots();
    }
    return *this;
}
} // namespace vyxplugins_200602
