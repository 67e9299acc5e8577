#include "sdk/scene/ZVyxTakeNodeContainer.h"

#include "sdk/base/ZHookMemory.h"
#include "sdk/object/ZDataType.h"
#include "sdk/object/ZPropertyType.h"
#include "sdk/object/ZVyxProperty.h"
#include "sdk/object/ZVyxPropertyHandler.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;

const char* const ZVyxTakeNodeContainer::kTakeNodeDoesNotExist = "Take node does not exist";
const char* const ZVyxTakeNodeContainer::kIndexOutOfRange = "Index out of range";
const char* const ZVyxTakeNodeContainer::kUnknownTakeNodeName = "Unknown take node name";
const char* const ZVyxTakeNodeContainer::kTakeNodeAlreadyExists = "Take node already exists";
const char* const ZVyxTakeNodeContainer::kCannotRemoveDefaultTakeNode = "Cannot remove default take node";

namespace
{
const char* const kComponentNames[4] = {"X", "Y", "Z", "toto"};

bool IsDefaultTakeName(const char* name)
{
    return name && strcasecmp(name, "Default") == 0;
}

bool IsVectorHandle(const ZVyxProperty* handle)
{
    const int type = handle->GetUserPropertyType();
    return type == eUserPropertyVector || type == eUserPropertyColor;
}

// GetPropertyChannelName without the copy.
const char* ChannelNameOf(const char* propertyName)
{
    if (!propertyName) return "";
    // Most names are not local transforms: their first byte, or four, settle them.
    if (propertyName[0] != 'L' || std::strncmp(propertyName, "Lcl ", 4) != 0) return propertyName;
    if (std::strcmp(propertyName, "Lcl Translation") == 0) return "T";
    if (std::strcmp(propertyName, "Lcl Rotation") == 0) return "R";
    if (std::strcmp(propertyName, "Lcl Scaling") == 0) return "S";
    return propertyName;
}

// A channel tree listed in the order a path search of one name meets its nodes (parents before
// their children, depth first) and filed by the hash of each name folded as ASCII, so that a
// name is found by FindByPath's rules without a walk of the tree: the first node whose name
// equals it ignoring case or, for "T", "R" and "S", whose type is that local transform's.
class DefaultTakeChannelList
{
public:
    explicit DefaultTakeChannelList(ZFCurveNode* root) : mChannels(64), mByHash(64), mOddNames(4)
    {
        Add(root);
        std::sort(mByHash.Data(), mByHash.Data() + mByHash.GetCount(),
                  [](const Filed& a, const Filed& b) { return a.mHash != b.mHash ? a.mHash < b.mHash : a.mIndex < b.mIndex; });
    }

    ZFCurveNode* Find(ZFCurveNode* root, const char* name) const
    {
        // Most property names have no channel: the first two bytes of their first path element
        // show it without a pass over the whole name.
        if (!MayMatch(name)) return nullptr;
        uint32_t hash;
        // A path, a name too long for one, a name whose folding depends on the locale or a list
        // left short: the tree's own search.
        if (!mComplete || !FoldHash(name, &hash, true)) return root->FindByPath(name);
        uint32_t best = UINT32_MAX;
        if (name[0] != '\0' && name[1] == '\0')
        {
            const char* const letters = "TRS";
            if (const char* at = std::strchr(letters, name[0])) best = mFirstTransform[at - letters];
        }
        const Filed* end = mByHash.Data() + mByHash.GetCount();
        const Filed* at = std::lower_bound(mByHash.Data(), end, hash, [](const Filed& f, uint32_t h) { return f.mHash < h; });
        for (; at != end && at->mHash == hash && at->mIndex < best; ++at)
            if (strcasecmp(mChannels[int(at->mIndex)]->GetName(), name) == 0)
            {
                best = at->mIndex;
                break;
            }
        for (uint32_t odd : mOddNames)
        {
            if (odd >= best) break;
            if (strcasecmp(mChannels[int(odd)]->GetName(), name) == 0) best = odd;
        }
        return best == UINT32_MAX ? nullptr : mChannels[int(best)];
    }

private:
    struct Filed
    {
        uint32_t mHash;
        uint32_t mIndex; // in mChannels
    };
    // False when a byte lies outside ASCII or, for one element of a path (element), when the
    // name holds a '/' or is kLongName bytes or longer.
    static bool FoldHash(const char* name, uint32_t* hash, bool element = false)
    {
        uint32_t h = 2166136261u;
        unsigned bytes = 0; // every byte or'ed: bit 7 set when one lies outside ASCII
        bool slash = false;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
        for (; *p; ++p)
        {
            const unsigned c = *p;
            bytes |= c;
            slash |= c == '/';
            h = (h ^ (c - 'A' < 26u ? c + ('a' - 'A') : c)) * 16777619u;
        }
        *hash = h;
        if (bytes >= 0x80) return false;
        return !element || (!slash && size_t(p - reinterpret_cast<const unsigned char*>(name)) < kLongName);
    }
    // The filter's bit of a name's first two bytes, ASCII letters folded (a name of one byte
    // pairs it with 0).
    static uint32_t PairBit(unsigned char first, unsigned char second)
    {
        const uint32_t key = uint32_t(Folded(first)) | uint32_t(Folded(second)) << 8;
        return (key * 0x9E3779B1u) >> (32 - kPairBitsLog2);
    }
    static unsigned char Folded(unsigned char c) { return unsigned(c - 'A') < 26u ? static_cast<unsigned char>(c + ('a' - 'A')) : c; }
    // False only when no channel can match the name: no channel's name starts with the two bytes
    // the name's first path element starts with, that element is no transform letter ("T", "R",
    // "S", matched by type), and every byte looked at, and every channel's name, lies in ASCII
    // (whose folding is the locale's concern otherwise).
    bool MayMatch(const char* name) const
    {
        if (!mComplete || mOddNames.GetCount() > 0) return true;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
        const unsigned char first = p[0] == '/' ? 0 : p[0];
        const unsigned char second = first == 0 || p[1] == '/' ? 0 : p[1];
        if ((first | second) >= 0x80) return true;
        if (second == 0 && (first == 'T' || first == 'R' || first == 'S')) return true;
        const uint32_t bit = PairBit(first, second);
        return (mPairs[bit / 64] >> (bit % 64)) & 1u;
    }
    // 0, 1, 2 for the local translation, rotation and scaling types; -1 for any other.
    static int TransformOf(const ZFCurveNode* node)
    {
        static const char* const kTypes[3] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};
        const ZDataType* type = node->GetDataType();
        const char* name = type ? type->GetName() : nullptr;
        for (int i = 0; name && i < 3; ++i)
            if (std::strcmp(name, kTypes[i]) == 0) return i;
        return -1;
    }
    void Add(const ZFCurveNode* node)
    {
        for (int i = 0; i < node->GetCount(); ++i)
        {
            ZFCurveNode* child = node->Get(i);
            if (!child) continue;
            const uint32_t index = uint32_t(mChannels.GetCount());
            if (mChannels.Add(child) < 0) mComplete = false;
            const int transform = TransformOf(child);
            if (transform >= 0 && mFirstTransform[transform] == UINT32_MAX) mFirstTransform[transform] = index;
            Filed filed{0, index};
            const unsigned char* name = reinterpret_cast<const unsigned char*>(child->GetName());
            const uint32_t bit = PairBit(name[0], name[0] ? name[1] : 0);
            mPairs[bit / 64] |= uint64_t(1) << (bit % 64);
            if (!FoldHash(child->GetName(), &filed.mHash))
            {
                if (mOddNames.Add(index) < 0) mComplete = false;
            }
            else if (mByHash.Add(filed) < 0)
                mComplete = false;
            Add(child);
        }
    }

    static constexpr size_t kLongName = 1024; // FindByPath's bound on one element
    static constexpr int kPairBitsLog2 = 10;
    uint64_t mPairs[(1 << kPairBitsLog2) / 64] = {}; // a bit per first two bytes of a channel's name
    ZDynamicArrayTemplate<ZFCurveNode*> mChannels;
    ZDynamicArrayTemplate<Filed> mByHash;
    ZDynamicArrayTemplate<uint32_t> mOddNames; // names outside ASCII, in list order
    uint32_t mFirstTransform[3] = {UINT32_MAX, UINT32_MAX, UINT32_MAX};
    bool mComplete = true;
};

// Components a property's value holds: by data type, else by property type.
int ComponentCount(const ZProperty* property)
{
    if (ZDataType* type = property->GetDataType()) return type->GetComponentCount();
    switch (property->GetPropertyType())
    {
    case ePropertyTypeVector3D:
    case ePropertyTypeColorRGB: return 3;
    case ePropertyTypeVector4D:
    case ePropertyTypeColorRGBA: return 4;
    default: return 1;
    }
}

// The child at index, or a new child of the component's name with a curve appended.
ZFCurveNode* ComponentChild(ZFCurveNode* channel, int index)
{
    if (index < channel->GetCount())
    {
        ZFCurveNode* child = channel->Get(index);
        if (child && !child->GetFCurve()) child->SetFCurve(ZFCurve::Create());
        return child;
    }
    ZFCurveNode* child = ZFCurveNode::Create(kComponentNames[index], static_cast<ZDataType*>(nullptr), 0, 0);
    if (!child) return nullptr;
    if (channel->Add(child) < 0)
    {
        delete child;
        return nullptr;
    }
    child->SetFCurve(ZFCurve::Create());
    return child;
}

bool TreeHoldsCurve(const ZFCurveNode* node, const ZFCurve* curve)
{
    if (!node) return false;
    if (node->GetFCurve() == curve) return true;
    for (int i = 0; i < node->GetCount(); ++i)
        if (TreeHoldsCurve(node->Get(i), curve)) return true;
    return false;
}
} // namespace

ZVyxTakeNodeContainer::ZVyxTakeNodeContainer(ZVyxSdkManager* manager, const char* name, ZErrorStatus* error)
    : ZVyxObject(manager, name), mError(error)
{
}

ZVyxTakeNodeContainer::~ZVyxTakeNodeContainer()
{
    CancelPendingTakeNodeFills();
    // Links go before their curves: a curve reporting its end to a link already removed is
    // harmless, a link left to a freed curve is not.
    RemoveAllPropertyLinks();
    ClearTakeNodes();
    mCurrentTake = -1;
}

void ZVyxTakeNodeContainer::Report(const char* text)
{
    if (mError) mError->SetErrorCodeWithText(0, text);
}

ZVyxPropertyHandler* ZVyxTakeNodeContainer::GetHandler() const
{
    ZObject* handler = GetPropertyHandler();
    return handler && handler->Is(ZClassIdOf_ZVyxPropertyHandler) ? static_cast<ZVyxPropertyHandler*>(handler)
                                                                    : nullptr;
}

void ZVyxTakeNodeContainer::GetPropertyList(ZDynamicArrayTemplate<ZProperty*>& properties) const
{
    ZObject* handler = GetPropertyHandler();
    if (!handler) return;
    const int n = handler->GetPropertyCount();
    ReserveItems(properties, n);
    for (int i = 0; i < n; ++i) properties.Add(handler->GetProperty(i));
}

// ---------------------------------------------------------------- take nodes

ZVyxTakeNode* ZVyxTakeNodeContainer::GetTakeNode(int index)
{
    if (!mTakeNodes.IsValidIndex(index))
    {
        Report(kTakeNodeDoesNotExist);
        return nullptr;
    }
    return mTakeNodes[index];
}

const char* ZVyxTakeNodeContainer::GetTakeNodeName(int index)
{
    ZVyxTakeNode* take = GetTakeNode(index);
    return take ? take->GetName() : nullptr;
}

bool ZVyxTakeNodeContainer::HasTakeNode(const char* name) const
{
    for (int i = 0; name && i < mTakeNodes.GetCount(); ++i)
        if (std::strcmp(mTakeNodes[i]->GetName(), name) == 0) return true;
    return false;
}

const char* ZVyxTakeNodeContainer::GetCurrentTakeNodeName()
{
    return GetTakeNodeName(mCurrentTake);
}

ZVyxTakeNode* ZVyxTakeNodeContainer::CreateTakeNode(const char* name)
{
    if (!name) name = "";
    for (ZVyxTakeNode* take : mTakeNodes)
    {
        if (take && std::strcmp(take->GetName(), name) == 0)
        {
            Report(kTakeNodeAlreadyExists);
            return nullptr;
        }
    }
    ZVyxTakeNode* take = nullptr;
    if (ZVyxTakeNode* first = mTakeNodes.GetAt(0))
    {
        take = ZVyxTakeNode::CreateCopy(*first, name);
    }
    else
    {
        take = new ZVyxTakeNode(name);
        if (take && take->GetCurveNode()) InitTakeNodeChannels(take);
    }
    // A pending copy has its tree made when first used.
    if (!take || (!take->GetPendingCopy() && !take->IsFillPending() && !take->GetCurveNode()) || mTakeNodes.Add(take) < 0)
    {
        delete take;
        return nullptr;
    }
    TakesChanged();
    return take;
}

ZVyxTakeNode* ZVyxTakeNodeContainer::CreateDefaultTakeNode()
{
    ZVyxTakeNode* take = CreateTakeNode("Default");
    // A refused take (one named "Default" exists) leaves the current take as it was.
    if (!take) return nullptr;
    mCurrentTake = 0;
    TakesChanged();
    return take;
}

ZVyxTakeNode* ZVyxTakeNodeContainer::CreateDefaultTakeNodeOnFirstUse(ZVyxTakeNode::FillFunction fill, void* owner,
                                                                     bool repeatable)
{
    if (mTakeNodes.GetCount() > 0)
    {
        Report(kTakeNodeAlreadyExists);
        return nullptr;
    }
    ZVyxTakeNode* take = new ZVyxTakeNode("Default", fill, owner);
    if (!take || mTakeNodes.Add(take) < 0)
    {
        delete take;
        return nullptr;
    }
    if (repeatable) take->SetFillRepeatable();
    mCurrentTake = 0;
    TakesChanged();
    return take;
}

void ZVyxTakeNodeContainer::FillPendingTakeNodes() const
{
    for (ZVyxTakeNode* take : mTakeNodes)
        if (take && take->IsFillPending()) take->GetCurveNode();
}

void ZVyxTakeNodeContainer::CancelPendingTakeNodeFills()
{
    for (ZVyxTakeNode* take : mTakeNodes)
        if (take) take->CancelPendingFill();
}

ZVyxTakeNode* ZVyxTakeNodeContainer::ResetTakeNodes()
{
    ClearTakeNodes();
    return CreateDefaultTakeNode();
}

void ZVyxTakeNodeContainer::ClearTakeNodes()
{
    // Takes about to go need no channels: a take that never made its links has none to remove.
    CancelPendingTakeNodeFills();
    RemoveAllPropertyLinks();
    for (int i = mTakeNodes.GetCount() - 1; i >= 0; --i) delete mTakeNodes[i];
    mTakeNodes.Clear();
    TakesChanged();
}

bool ZVyxTakeNodeContainer::SetCurrentTakeNode(int index)
{
    if (!mTakeNodes.IsValidIndex(index))
    {
        Report(kIndexOutOfRange);
        mCurrentTake = 0;
        TakesChanged();
        return false;
    }
    mCurrentTake = index;
    TakesChanged();
    return true;
}

bool ZVyxTakeNodeContainer::SetCurrentTakeNode(const char* name)
{
    for (int i = 0; name && i < mTakeNodes.GetCount(); ++i)
    {
        if (std::strcmp(mTakeNodes[i]->GetName(), name) == 0)
        {
            mCurrentTake = i;
            TakesChanged();
            return true;
        }
    }
    Report(kUnknownTakeNodeName);
    mCurrentTake = 0;
    TakesChanged();
    return false;
}

void ZVyxTakeNodeContainer::AfterTakeNodeRemoved(int index)
{
    // The current take stays the same take; when it was the removed one, the take before it
    // becomes current. Through the virtual setter, so a node drops its cached transforms.
    if (index <= mCurrentTake) SetCurrentTakeNode(mCurrentTake - 1);
}

bool ZVyxTakeNodeContainer::RemoveTakeNode(int index)
{
    if (index == 0)
    {
        Report(kCannotRemoveDefaultTakeNode);
        return false;
    }
    if (!mTakeNodes.IsValidIndex(index))
    {
        Report(kIndexOutOfRange);
        return false;
    }
    ZVyxTakeNode* take = mTakeNodes[index];
    mTakeNodes.RemoveAt(index);
    TakesChanged();
    delete take;
    AfterTakeNodeRemoved(index);
    return true;
}

bool ZVyxTakeNodeContainer::RemoveTakeNode(const char* name)
{
    int index = -1;
    for (int i = 0; name && i < mTakeNodes.GetCount() && index < 0; ++i)
        if (std::strcmp(mTakeNodes[i]->GetName(), name) == 0) index = i;
    if (index < 0)
    {
        Report(kUnknownTakeNodeName);
        return false;
    }
    return RemoveTakeNode(index);
}

void ZVyxTakeNodeContainer::CopyTakeNodes(const ZVyxTakeNodeContainer& other)
{
    if (&other == this) return;
    CopyName(other);
    ClearTakeNodes();
    for (ZVyxTakeNode* source : other.mTakeNodes)
    {
        ZVyxTakeNode* copy = source ? new ZVyxTakeNode(*source) : nullptr;
        if (copy && mTakeNodes.Add(copy) < 0) delete copy;
    }
    mCurrentTake = other.mCurrentTake;
    TakesChanged();
}

bool ZVyxTakeNodeContainer::IsAnimatedInAnyTake(const char* name1, const char* name2, const char* name3)
{
    for (int i = 1; i < mTakeNodes.GetCount(); ++i)
        if (mTakeNodes[i]->IsAnimated(name1, name2, name3)) return true;
    return false;
}

bool ZVyxTakeNodeContainer::IsAnimatedInAnyTake(const char* name1, const char* name2, ZDataType* type)
{
    for (int i = 1; i < mTakeNodes.GetCount(); ++i)
        if (mTakeNodes[i]->IsAnimated(name1, name2, type)) return true;
    return false;
}

bool ZVyxTakeNodeContainer::GetAnimationInterval(ZTime& start, ZTime& stop)
{
    ZVyxTakeNode* take = GetCurrentTakeNode();
    ZTime first(KTIME_INFINITE), last(KTIME_MINUS_INFINITE);
    if (!take || !take->GetAnimationInterval(first, last)) return false;
    if (first.Get() < start.Get()) start = first;
    if (last.Get() > stop.Get()) stop = last;
    return true;
}

// ---------------------------------------------------------------- properties and channels

ZString ZVyxTakeNodeContainer::GetPropertyChannelName(const char* propertyName)
{
    if (!propertyName) return ZString("");
    if (std::strcmp(propertyName, "Lcl Translation") == 0) return ZString("T");
    if (std::strcmp(propertyName, "Lcl Rotation") == 0) return ZString("R");
    if (std::strcmp(propertyName, "Lcl Scaling") == 0) return ZString("S");
    return ZString(propertyName);
}

void ZVyxTakeNodeContainer::SetDefaultWithoutEcho(ZFCurve* curve, double value)
{
    if (!curve) return;
    const bool enabled = curve->IsCallbackEnabled();
    curve->CallbackEnable(false);
    curve->SetValue(static_cast<float>(value));
    if (enabled)
    {
        curve->ClearPendingEvents();
        curve->CallbackEnable(true);
    }
}

namespace
{
// The handle's value as a channel takes it: three for a vector, else one; true for a vector.
bool HandleValues(const ZVyxProperty* handle, double values[3])
{
    values[0] = values[1] = values[2] = 0.0;
    if (IsVectorHandle(handle))
    {
        handle->GetVector3(values[0], values[1], values[2]);
        return true;
    }
    handle->GetDouble(values[0]);
    return false;
}
} // namespace

void ZVyxTakeNodeContainer::CopyPropertyValueToChannel(const ZVyxProperty* handle, ZFCurveNode* channel)
{
    if (!handle || !channel) return;
    double values[3];
    const bool vector = HandleValues(handle, values);
    CopyValuesToChannel(vector, values, channel);
}

void ZVyxTakeNodeContainer::CopyValuesToChannel(bool vector, const double* values, ZFCurveNode* channel)
{
    if (!channel) return;
    if (vector)
    {
        for (int i = 0; i < 3; ++i)
        {
            ZFCurveNode* child = ComponentChild(channel, i);
            if (child) SetDefaultWithoutEcho(child->GetFCurve(), values[i]);
        }
        return;
    }
    if (!channel->GetFCurve()) channel->SetFCurve(ZFCurve::Create());
    SetDefaultWithoutEcho(channel->GetFCurve(), values[0]);
}

void ZVyxTakeNodeContainer::ApplyDeferredDefaults(ZVyxTakeNode* take)
{
    ZFCurveNode* root = take ? take->GetCurveNode() : nullptr;
    ZString path;
    bool vector = false;
    double values[3];
    while (take && take->TakeDeferredDefault(path, vector, values))
        if (root) CopyValuesToChannel(vector, values, root->FindByPath(path.Buffer()));
}

void ZVyxTakeNodeContainer::CopyPropertyValueToChannel(ZProperty* property, ZFCurveNode* channel)
{
    if (!property || !channel) return;
    const int n = ComponentCount(property);
    double values[ZProperty::kValueBufferSize / sizeof(double)] = {};
    if (n == 3 || n == 4)
    {
        if (!property->GetValueAsDoubles(values)) return;
        for (int i = 0; i < n && i < channel->GetCount(); ++i)
            if (ZFCurveNode* child = channel->Get(i)) SetDefaultWithoutEcho(child->GetFCurve(), values[i]);
        return;
    }
    SetDefaultWithoutEcho(channel->GetFCurve(), property->GetValueAsDouble());
}

void ZVyxTakeNodeContainer::AddPropertyChannels(ZVyxProperty* handle)
{
    if (!handle) return;
    if (ZVyxPropertyHandler* handler = GetHandler()) handler->AddUserProperty(handle);
    if (!handle->GetFlag(ZVyxProperty::kFlagAnimatable)) return;
    ZProperty* property = handle->GetProperty();
    if (property) property->ModifyFlag(ZProperty::kStateAnimated, true);

    const ZString name = handle->GetName();
    const ZString channelName = GetPropertyChannelName(name.Buffer());
    const bool transform = channelName != name;
    const bool vector = IsVectorHandle(handle);
    for (int t = 0; t < mTakeNodes.GetCount(); ++t)
    {
        ZFCurveNode* root = mTakeNodes[t]->GetCurveNode();
        if (!root) continue;
        if (transform)
        {
            // The node's transform channels exist already and are linked by the node itself.
            CopyPropertyValueToChannel(handle, root->FindByPath(channelName.Buffer()));
            continue;
        }
        ZFCurveNode* channel = root->FindByPath(name.Buffer());
        if (!channel)
        {
            channel = root->FindOrCreate(name.Buffer(), !vector);
            if (channel && t == 0 && property)
            {
                if (vector)
                {
                    for (int i = 0; i < 3; ++i)
                        if (ZFCurveNode* child = ComponentChild(channel, i))
                            AddPropertyLink(property, i, child->GetFCurve());
                }
                else
                    AddPropertyLink(property, 0, channel->GetFCurve());
            }
        }
        CopyPropertyValueToChannel(handle, channel);
    }
}

void ZVyxTakeNodeContainer::AddPropertyChannel(ZProperty* property, ZVyxTakeNode* takeNode)
{
    AddPropertyChannel(property, takeNode, nullptr);
}

void ZVyxTakeNodeContainer::AddAnimatableChannels(ZObject* properties, ZVyxTakeNode* takeNode)
{
    if (!properties) return;
    ZFCurveNode* root = takeNode ? takeNode->GetCurveNode() : nullptr;
    ZFCurveNodeNameIndex names(root);
    for (int i = 0; i < properties->GetPropertyCount(); ++i)
    {
        ZProperty* property = properties->GetProperty(i);
        if (property && property->IsAnimatable()) AddPropertyChannel(property, takeNode, root ? &names : nullptr);
    }
}

void ZVyxTakeNodeContainer::AddPropertyChannel(ZProperty* property, ZVyxTakeNode* takeNode, ZFCurveNodeNameIndex* names)
{
    ZFCurveNode* root = takeNode ? takeNode->GetCurveNode() : nullptr;
    if (!property || !root) return;
    const bool defaultTake = IsDefaultTakeName(takeNode->GetName());
    const char* name = property->GetName();
    if (names ? names->Finds(name) : root->FindByPath(name) != nullptr) return;
    // Nothing of that name anywhere in the tree, so none among the root's children either.
    ZDataType* type = property->GetDataType();
    const int n = type && type->GetComponentCount() <= 1 ? 1 : ComponentCount(property);
    ZFCurveNode* channel = nullptr;
    if (n > 1)
    {
        channel = root->AddNew(name, false);
        if (!channel) return;
        for (int i = 0; i < n && i < 4; ++i)
        {
            ZFCurveNode* child = channel->Get(i);
            if (!child)
            {
                child = channel->FindOrCreate(kComponentNames[i], true);
                if (!child) continue;
            }
            if (defaultTake && child->GetFCurve()) AddPropertyLink(property, i, child->GetFCurve());
        }
    }
    else
    {
        channel = root->AddNew(name, true);
        if (!channel) return;
        if (defaultTake) AddPropertyLink(property, 0, channel->GetFCurve());
    }
    if (names) names->Added(channel);
    CopyPropertyValueToChannel(property, channel);
}

void ZVyxTakeNodeContainer::UpdateChannelDefaults(ZVyxProperty* handle)
{
    if (!handle || !handle->GetFlag(ZVyxProperty::kFlagAnimatable)) return;
    ZVyxTakeNode* current = GetCurrentTakeNode();
    if (!current) return;
    const ZString name = handle->GetName();
    const ZString channelName = GetPropertyChannelName(name.Buffer());
    double values[3];
    const bool vector = HandleValues(handle, values);
    // A take that waits repeatably keeps the copy for its fill rather than making its tree now.
    const auto copyTo = [&](ZVyxTakeNode* take) {
        if (take->DeferDefault(channelName.Buffer(), vector, values)) return true;
        if (!take->GetCurveNode()) return false;
        CopyValuesToChannel(vector, values, take->GetCurveNode()->FindByPath(channelName.Buffer()));
        return true;
    };
    if (!copyTo(current)) return;
    ZVyxTakeNode* first = GetDefaultTakeNode();
    if (first && first != current) copyTo(first);
}

void ZVyxTakeNodeContainer::UpdateDefaultTakeChannels()
{
    ZVyxTakeNode* first = GetDefaultTakeNode();
    ZFCurveNode* root = first ? first->GetCurveNode() : nullptr;
    if (!root) return;
    // Every property's channel is found in one flat list of the tree rather than a walk of the
    // tree per property (a node has dozens of properties and channels).
    DefaultTakeChannelList channels(root);
    struct Search
    {
        const DefaultTakeChannelList& mChannels;
        ZFCurveNode* mRoot;
    } search{channels, root};
    ZDynamicArrayTemplate<ZProperty*> properties;
    GetChannelPropertyList(
        properties,
        [](void* data, const char* name)
        {
            const Search& s = *static_cast<const Search*>(data);
            return s.mChannels.Find(s.mRoot, ChannelNameOf(name)) != nullptr;
        },
        &search);
    for (ZProperty* property : properties)
    {
        if (!property) continue;
        if (ZFCurveNode* channel = channels.Find(root, ChannelNameOf(property->GetName())))
            CopyPropertyValueToChannel(property, channel);
    }
}

void ZVyxTakeNodeContainer::RemovePropertyChannels(ZVyxProperty* handle)
{
    if (!handle) return;
    const ZString name = handle->GetName();
    for (ZVyxTakeNode* take : mTakeNodes)
    {
        ZFCurveNode* root = take ? take->GetCurveNode() : nullptr;
        ZFCurveNode* channel = root ? root->FindByPath(name.Buffer()) : nullptr;
        ZFCurveNode* parent = channel ? channel->GetParent() : nullptr;
        if (!parent) continue;
        RemovePropertyLinksIn(channel);
        parent->Delete(parent->GetIndex(channel));
    }
    ZProperty* property = handle->GetProperty();
    if (!property) return;
    RemovePropertyLinksOf(property);
    if (ZVyxPropertyHandler* handler = GetHandler())
    {
        handler->DestroyProperty(property);
        handle->SetProperty(nullptr);
    }
}

namespace
{
// The properties that have a handle, for one pass: open addressing over twice as many slots as
// it can be given, on the stack for a node's few dozen.
class HandledPropertySet
{
public:
    explicit HandledPropertySet(int most)
    {
        while (mSize < 2 * static_cast<size_t>(most)) mSize *= 2;
        if (mSize > kInline)
        {
            mHeap.assign(mSize, nullptr);
            mSlots = mHeap.data();
        }
        else
            std::fill_n(mInline, mSize, nullptr);
        for (mShift = 64; (size_t(1) << (64 - mShift)) < mSize;) --mShift;
    }
    bool Contains(const ZProperty* property) const { return mSlots[Find(property)] == property; }
    void Insert(const ZProperty* property) { mSlots[Find(property)] = property; }

private:
    static constexpr size_t kInline = 256;
    size_t Find(const ZProperty* property) const
    {
        const uint64_t key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(property) >> 4);
        size_t at = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> mShift);
        while (mSlots[at] && mSlots[at] != property) at = (at + 1) & (mSize - 1);
        return at;
    }

    const ZProperty* mInline[kInline];
    ZHookVector<const ZProperty*> mHeap;
    const ZProperty** mSlots = mInline;
    size_t mSize = 64;
    int mShift = 64;
};
} // namespace

void ZVyxTakeNodeContainer::CreatePropertyHandles(bool asBuilt)
{
    ZObject* handler = GetPropertyHandler();
    if (!handler) return;
    const int handleCount = GetPropertyCount();
    const int count = handler->GetPropertyCount();
    // Handles made for the properties as they stood follow them in order and need no search:
    // after a read mostly nothing is left.
    int first = 0;
    for (; first < count && first < handleCount; ++first)
    {
        const ZVyxProperty* handle = GetProperty(first);
        const ZProperty* property = handler->GetProperty(first);
        if (!handle || !property || handle->GetProperty() != property) break;
    }
    if (first == count) return;
    // Searching the handles for each property would make every node's creation quadratic in its
    // property count.
    HandledPropertySet handled(handleCount + count - first);
    for (int i = 0; i < handleCount; ++i)
        if (ZVyxProperty* handle = GetProperty(i); handle && handle->GetProperty()) handled.Insert(handle->GetProperty());
    // A property listed twice gets one handle, at its first place.
    ZHookVector<ZProperty*> pending;
    pending.reserve(static_cast<size_t>(count - first));
    for (int i = first; i < count; ++i)
        if (ZProperty* property = handler->GetProperty(i); property && !handled.Contains(property))
        {
            handled.Insert(property);
            pending.push_back(property);
        }
    const int n = static_cast<int>(pending.size());
    ZHookVector<ZVyxProperty*> handles(pending.size(), nullptr);
    CreatePropertyHandlesFor(pending.data(), n, handles.data());
    ZVyxPropertyHandler* owner = GetHandler();
    ReservePropertyHandles(n);
    for (ZVyxProperty* handle : handles)
    {
        if (!handle) continue;
        handle->SetOwner(owner);
        if (asBuilt)
            AddBuiltProperty(handle);
        else
            AddNewProperty(handle);
    }
}

void ZVyxTakeNodeContainer::CreatePropertyHandlesFor(ZProperty* const* properties, int n, ZVyxProperty** handles)
{
    for (int i = 0; i < n; ++i) handles[i] = CreatePropertyHandle(properties[i]);
}

// ---------------------------------------------------------------- property links

void ZVyxTakeNodeContainer::AddPropertyLink(ZProperty* property, int component, ZFCurve* curve)
{
    if (!property || !curve) return;
    // The links of a take made on first use go first, in the order they would have been made.
    FillPendingTakeNodes();
    ZVyxPropertyLink* link = new ZVyxPropertyLink{{}, property, component, curve, this};
    if (!link) return;
    if (mLinks.Add(link) < 0)
    {
        delete link;
        return;
    }
    curve->CallbackRegister(&PropertyLinkCallback, link);
}

void ZVyxTakeNodeContainer::RemovePropertyLink(ZVyxPropertyLink*& link)
{
    const int at = link ? mLinks.Find(link) : -1;
    if (at < 0) return;
    if (link->mCurve) link->mCurve->CallbackUnregister(&PropertyLinkCallback, link);
    mLinks.RemoveAt(at);
    delete link;
    link = nullptr;
}

void ZVyxTakeNodeContainer::RemoveAllPropertyLinks()
{
    FillPendingTakeNodes();
    // All at once: unregistering calls no callback, so the list stays as it is meanwhile.
    for (ZVyxPropertyLink* link : mLinks)
    {
        if (!link) continue;
        if (link->mCurve) link->mCurve->CallbackUnregister(&PropertyLinkCallback, link);
        delete link;
    }
    mLinks.Clear();
}

void ZVyxTakeNodeContainer::RemovePropertyLinksOf(const ZProperty* property)
{
    FillPendingTakeNodes();
    for (int i = mLinks.GetCount() - 1; i >= 0; --i)
    {
        ZVyxPropertyLink* link = mLinks[i];
        if (link && link->mProperty == property) RemovePropertyLink(link);
    }
}

void ZVyxTakeNodeContainer::RemovePropertyLinksIn(const ZFCurveNode* channel)
{
    for (int i = mLinks.GetCount() - 1; i >= 0; --i)
    {
        ZVyxPropertyLink* link = mLinks[i];
        if (link && TreeHoldsCurve(channel, link->mCurve)) RemovePropertyLink(link);
    }
}

void ZVyxTakeNodeContainer::PropertyLinkCallback(ZFCurve* curve, ZFCurveEvent* event, void* data)
{
    ZVyxPropertyLink* link = static_cast<ZVyxPropertyLink*>(data);
    if (!curve || !event || !link) return;
    if (event->mEventType & KFCURVEEVENT_CANDIDATE) WriteLinkedValue(link->mProperty, link->mComponent, curve->GetValue());
    if ((event->mEventType & KFCURVEEVENT_DESTROY) && link->mOwner)
    {
        // The curve is going: forget it before unregistering from it.
        link->mCurve = nullptr;
        link->mOwner->RemovePropertyLink(link);
    }
}

void ZVyxTakeNodeContainer::WriteLinkedValue(ZProperty* property, int component, double v)
{
    if (!property) return;
    double values[ZProperty::kValueBufferSize / sizeof(double)] = {};
    if (ZDataType* type = property->GetDataType())
    {
        if (type->GetValueSize() <= 32 && component >= 0 && type->GetComponentCount() > component && component < 4 &&
            property->GetValueAsDoubles(values))
        {
            values[component] = v;
            property->SetValueAsDoubles(values);
        }
        return;
    }
    switch (property->GetPropertyType())
    {
    case ePropertyTypeInt:
    case ePropertyTypeBool:
    case ePropertyTypeEnum: property->SetValueAsInt(static_cast<int>(v)); break;
    case ePropertyTypeFloat:
    case ePropertyTypeDouble: property->SetValueAsDouble(v); break;
    case ePropertyTypeVector4D:
    case ePropertyTypeVector3D:
    case ePropertyTypeColorRGB:
    case ePropertyTypeColorRGBA:
        if (component >= 0 && component < ZProperty::DoubleCount(property->GetPropertyType()) &&
            property->GetValueAsDoubles(values))
        {
            values[component] = v;
            property->SetValueAsDoubles(values);
        }
        break;
    default: break;
    }
}
} // namespace vyxplugins_200602
