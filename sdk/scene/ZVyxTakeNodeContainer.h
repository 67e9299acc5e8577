#pragma once
// The scene object that can be animated: one take node per take, "Default" first, a current
// take, and the links through which the default take's channel defaults follow the object's
// animatable properties and write back into them.
#include "sdk/base/ZErrorStatus.h"
#include "sdk/scene/ZVyxObject.h"
#include "sdk/scene/ZVyxTakeNode.h"

#include <atomic>
#include <cstdint>

namespace vyxplugins_200602
{
class ZVyxTakeNodeContainer;
class ZVyxPropertyHandler;

// A default-take curve that drives one component of a property.
struct ZVyxPropertyLink : public ZHookAllocated
{
    ZProperty* mProperty;
    int mComponent;
    ZFCurve* mCurve;
    ZVyxTakeNodeContainer* mOwner;
};

class ZVyxTakeNodeContainer : public ZVyxObject
{
public:
    // The texts reported as error code 0 of the subclass's error object.
    static const char* const kTakeNodeDoesNotExist;
    static const char* const kIndexOutOfRange;
    static const char* const kUnknownTakeNodeName;
    static const char* const kTakeNodeAlreadyExists;
    static const char* const kCannotRemoveDefaultTakeNode;

    ZVyxTakeNodeContainer(ZVyxSdkManager* manager, const char* name, ZErrorStatus* error);
    ~ZVyxTakeNodeContainer() override;

    void GetPropertyList(ZDynamicArrayTemplate<ZProperty*>& properties) const override;
    // The properties whose values UpdateDefaultTakeChannels copies into the channels of their
    // names: all of them. A class whose properties are made on first use may leave out those not
    // made yet when hasChannel(data, name) answers false for each of their names.
    using HasChannel = bool (*)(void* data, const char* propertyName);
    virtual void GetChannelPropertyList(ZDynamicArrayTemplate<ZProperty*>& properties, HasChannel hasChannel,
                                        void* data) const
    {
        (void)hasChannel;
        (void)data;
        GetPropertyList(properties);
    }
    void AddPropertyChannels(ZVyxProperty* handle) override;
    void RemovePropertyChannels(ZVyxProperty* handle) override;

    virtual bool SetCurrentTakeNode(const char* name);
    virtual bool SetCurrentTakeNode(int index);
    // Widens start and stop by the first and last key of the current take; false, with both
    // unchanged, when it has no key.
    virtual bool GetAnimationInterval(ZTime& start, ZTime& stop);
    virtual void InitTakeNodeChannels(ZVyxTakeNode* takeNode) = 0;
    virtual ZVyxProperty* CreatePropertyHandle(ZProperty* property) = 0;
    // CreatePropertyHandle for n properties at once, handles[i] for properties[i].
    virtual void CreatePropertyHandlesFor(ZProperty* const* properties, int n, ZVyxProperty** handles);

    int GetTakeNodeCount() const { return mTakeNodes.GetCount(); }
    ZVyxTakeNode* GetTakeNode(int index);
    const char* GetTakeNodeName(int index);
    // Whether a take node has the name (byte for byte); false for null.
    bool HasTakeNode(const char* name) const;
    ZVyxTakeNode* GetDefaultTakeNode() const { return mTakeNodes.GetAt(0); }
    // Inline for the evaluation of every node and frame; an index out of range goes through
    // GetTakeNode, which reports it.
    ZVyxTakeNode* GetCurrentTakeNode()
    {
        return mTakeNodes.IsValidIndex(mCurrentTake) ? mTakeNodes[mCurrentTake] : GetTakeNode(mCurrentTake);
    }
    const char* GetCurrentTakeNodeName();
    int GetCurrentTakeNodeIndex() const { return mCurrentTake; }
    // Moves whenever any object's list of takes or current take changes: while it holds, an
    // object's current take is the one it was, so callers may keep what they found in it.
    static uint64_t GetTakeStamp() { return sTakeStamp.load(std::memory_order_relaxed); }
    ZVyxTakeNode* CreateTakeNode(const char* name);
    ZVyxTakeNode* CreateDefaultTakeNode();
    ZVyxTakeNode* ResetTakeNodes();
    bool RemoveTakeNode(int index);
    bool RemoveTakeNode(const char* name);
    void ClearTakeNodes();
    void CopyTakeNodes(const ZVyxTakeNodeContainer& other);
    bool IsAnimatedInAnyTake(const char* name1, const char* name2, const char* name3);
    bool IsAnimatedInAnyTake(const char* name1, const char* name2, ZDataType* type);

    void AddPropertyChannel(ZProperty* property, ZVyxTakeNode* takeNode);
    // AddPropertyChannel for each animatable property of the object in turn; the take's channel
    // names are gathered once rather than searched for each property.
    void AddAnimatableChannels(ZObject* properties, ZVyxTakeNode* takeNode);
    void UpdateChannelDefaults(ZVyxProperty* handle);
    void UpdateDefaultTakeChannels();
    // A handle for every property that has none. asBuilt: the handles of the object as built,
    // which only join the list (no take existed when they would have been made).
    void CreatePropertyHandles(bool asBuilt = false);
    void AddPropertyLink(ZProperty* property, int component, ZFCurve* curve);
    void RemovePropertyLink(ZVyxPropertyLink*& link);
    void RemoveAllPropertyLinks();
    // Drops every link that writes into the property; run before the property goes.
    void RemovePropertyLinksOf(const ZProperty* property);
    int GetPropertyLinkCount() const
    {
        FillPendingTakeNodes();
        return mLinks.GetCount();
    }
    ZVyxPropertyLink* GetPropertyLink(int index) const
    {
        FillPendingTakeNodes();
        return mLinks.GetAt(index);
    }
    static void PropertyLinkCallback(ZFCurve* curve, vyxplugins_200602_ZFCurve::ZFCurveEvent* event,
                                     void* record);
    // What a link does with a new default of its curve: the property's component takes it.
    static void WriteLinkedValue(ZProperty* property, int component, double value);

    // "Lcl Translation", "Lcl Rotation" and "Lcl Scaling" live in the channels "T", "R" and "S".
    static ZString GetPropertyChannelName(const char* propertyName);
    static void CopyPropertyValueToChannel(const ZVyxProperty* handle, ZFCurveNode* channel);
    // The same with the values given: three for a vector channel, else one.
    static void CopyValuesToChannel(bool vector, const double* values, ZFCurveNode* channel);
    static void CopyPropertyValueToChannel(ZProperty* property, ZFCurveNode* channel);
    // Sets a curve's default value without calling its callbacks, so no link writes it back.
    static void SetDefaultWithoutEcho(ZFCurve* curve, double value);

protected:
    // What a subclass's destructor does with its properties object: the links go first (they
    // write into the properties), the manager's handles forget the properties, then they go.
    template <class Properties> void DestroyOwnProperties(Properties*& properties)
    {
        RemoveAllPropertyLinks();
        ForgetPropertyHandles();
        if (Properties* going = properties)
        {
            properties = nullptr;
            going->Destroy();
        }
    }
    ZErrorStatus* GetContainerError() const { return mError; }
    // The default take with its channels made on first use by fill (see ZVyxTakeNode).
    // repeatable: the fill makes the same tree whenever it runs, so that the take may wait on
    // through default copies and copies of itself (ZVyxTakeNode::SetFillRepeatable).
    ZVyxTakeNode* CreateDefaultTakeNodeOnFirstUse(ZVyxTakeNode::FillFunction fill, void* owner, bool repeatable = false);
    // Copies into the take's tree, just filled, the defaults kept while it waited.
    static void ApplyDeferredDefaults(ZVyxTakeNode* take);
    // Makes the channels of a take still waiting for them; the links come with them.
    void FillPendingTakeNodes() const;
    // The object is going: takes still waiting for their channels get none.
    void CancelPendingTakeNodeFills();

private:
    void Report(const char* text);
    // As above; names, when given, answers the search of the take's tree.
    void AddPropertyChannel(ZProperty* property, ZVyxTakeNode* takeNode, vyxplugins_200602_ZFCurve::ZFCurveNodeNameIndex* names);
    ZVyxPropertyHandler* GetHandler() const;
    // Removes the links whose curve lies in the channel's tree.
    void RemovePropertyLinksIn(const ZFCurveNode* channel);
    // The current take after take index was removed: the same take stays current.
    void AfterTakeNodeRemoved(int index);
    // Called by every change GetTakeStamp() covers. Starts at 1, so 0 is never current.
    static void TakesChanged() { sTakeStamp.fetch_add(1, std::memory_order_relaxed); }
    static inline std::atomic<uint64_t> sTakeStamp{1};

    // Most objects have one take: room for a few at a time.
    ZDynamicArrayTemplate<ZVyxTakeNode*> mTakeNodes{4};
    ZDynamicArrayTemplate<ZVyxPropertyLink*> mLinks{16};
    int mCurrentTake = -1;
    ZErrorStatus* mError;
};
} // namespace vyxplugins_200602
