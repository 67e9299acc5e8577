/*
 * Keeps a marker's display settings in a property object and its type-dependent channels in the
 * curve tree of each take. The setters and getters forward to the property object and fall back to
 * fixed values when there is none. TakeNodeAdded and TakeNodeRemoved both derive the channels from
 * mType, so the type must not change between adding and removing them; SetType keeps to this by
 * leaving the node first and joining it again afterwards. The default-value accessors find their
 * curve by the same data type names in the node's default take.
 */
#include "sdk/character/ZVyxMarker.h"

#include "sdk/character/ZVyxCharacterClasses.h"
#include "sdk/object/ZPropertyType.h"
#include "sdk/scene/ZVyxNode.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The same string finds the data type, names the new channel and finds it again for removal and
// for the default values, so it has to match the registered data type name.
const char* const kOcclusion = "Occlusion";
const char* const kIKReachTranslation = "IK Reach Translation";
const char* const kIKReachRotation = "IK Reach Rotation";

// The channels a marker type adds to each take, with their layer type.
struct MarkerChannel
{
    const char* mDataType;
    int mLayerType;
};
// Fills as many entries as it returns and leaves the rest unset, so callers must not read past the
// count. Standard markers and FK effectors get 0.
int GetMarkerChannels(int type, MarkerChannel (&channels)[2])
{
    switch (type)
    {
    case ZVyxMarker::eOptical:
        channels[0] = {kOcclusion, 0};
        return 1;
    case ZVyxMarker::eIKEffector:
        channels[0] = {kIKReachTranslation, 1};
        channels[1] = {kIKReachRotation, 1};
        return 2;
    default:
        return 0;
    }
}
} // namespace

VYX_DEFINE_CLASS_IDENTITY(ZVyxMarkerProperties, ZObject, ZClassIdOf_ZVyxMarkerProperties,
                          ZClassInfoOf_ZVyxMarkerProperties)

ZVyxMarkerProperties::ZVyxMarkerProperties()
{
    mLook.BindTo("Look", this, &ZVyxMarkerProperties::GetLook, &ZVyxMarkerProperties::SetLook);
    AddProperty(&mLook);
    mLook.SetPropertyType(ePropertyTypeEnum);
    // Gives the text for a look value through GetLookText, for example "Light Cross" for 2.
    mLook.GetInfo().SetEnumNameCallback(static_cast<ZEnumNameCallback>(&ZVyxMarkerProperties::GetLookText));
    mSize.BindTo("Size", this, &ZVyxMarkerProperties::GetSize, &ZVyxMarkerProperties::SetSize);
    AddProperty(&mSize);
    mColor.BindTo("Color", this, &ZVyxMarkerProperties::GetColor, &ZVyxMarkerProperties::SetColor);
    AddProperty(&mColor);
    mShowLabel.BindTo("ShowLabel", this, &ZVyxMarkerProperties::GetShowLabel,
                      &ZVyxMarkerProperties::SetShowLabel);
    AddProperty(&mShowLabel);
    mIKPivot.BindTo("IKPivot", this, &ZVyxMarkerProperties::GetIKPivot, &ZVyxMarkerProperties::SetIKPivot);
    AddProperty(&mIKPivot);
}

ZVyxMarkerProperties::~ZVyxMarkerProperties()
{
    // Runs in the destructor body, while the property members still exist.
    TearDown();
}

int ZVyxMarkerProperties::GetRunTimeClassId()
{
    return ZClassIdOf_ZVyxMarkerProperties;
}

ZVyxMarker::ZVyxMarker(ZVyxSdkManager* manager)
    : ZVyxNodeAttribute(manager), mProperties(new ZVyxMarkerProperties)
{
    Reset();
}

ZVyxMarker::~ZVyxMarker()
{
    if (ZVyxMarkerProperties* properties = mProperties)
    {
        // Cleared before Destroy, so that an accessor called during the teardown finds no property
        // object and takes its fallback.
        mProperties = nullptr;
        properties->Destroy();
    }
}

ZVyxMarker& ZVyxMarker::operator=(const ZVyxMarker& other)
{
    if (&other == this || !mProperties) return *this;
    mType = other.mType;
    SetLook(other.GetLook());
    SetSize(other.GetSize());
    SetColor(other.GetColor());
    SetShowLabel(other.GetShowLabel());
    return *this;
}

void ZVyxMarker::Reset()
{
    // Writes the type directly and moves no channels; SetType is the one that swaps them.
    mType = eStandard;
    if (!mProperties) return;
    mProperties->SetLook(eCube);
    mProperties->SetSize(100.0);
    mProperties->SetColor(ZgeRGBVector(1.0, 0.0, 0.0));
    mProperties->SetShowLabel(false);
    mProperties->SetIKPivot(ZgeTVector(0.0, 0.0, 0.0, 1.0));
}

void ZVyxMarker::GetPropertyList(ZDynamicArrayTemplate<ZProperty*>& properties) const
{
    AppendPropertiesOf(mProperties, properties);
}

ZString ZVyxMarker::GetTypeName() const
{
    switch (mType)
    {
    case eOptical:
        return ZString("OpticalMarker");
    case eIKEffector:
        return ZString("IKEffector");
    case eFKEffector:
        return ZString("FKEffector");
    default:
        return ZString("Marker");
    }
}

ZStringList ZVyxMarker::GetTypeFlags() const
{
    ZStringList flags;
    flags.Add("Marker");
    return flags;
}

void ZVyxMarker::TakeNodeAdded(ZVyxTakeNode* takeNode)
{
    // The base class goes first here and last in TakeNodeRemoved, so the channels exist only
    // within its own handling of the take.
    ZVyxNodeAttribute::TakeNodeAdded(takeNode);
    ZFCurveNode* root = takeNode ? takeNode->GetCurveNode() : nullptr;
    MarkerChannel channels[2];
    // Without a curve root the count is 0, which keeps the loop from touching a null root.
    const int count = root ? GetMarkerChannels(mType, channels) : 0;
    for (int i = 0; i < count; ++i)
    {
        ZDataType* dataType = ZDataType::FindByName(channels[i].mDataType);
        // A take that has the channel already (the marker connected twice) keeps its one.
        if (!dataType || root->FindByDataType(dataType)) continue;
        ZFCurveNode* channel =
            ZFCurveNode::Create(channels[i].mDataType, dataType, channels[i].mLayerType, 0);
        ZFCurve* curve = channel ? ZFCurve::Create() : nullptr;
        // A channel without a curve is given up, but the loop still tries the next one.
        if (!curve)
        {
            delete channel;
            continue;
        }
        channel->SetFCurve(curve);
        curve->SetValue(0.0f);
        const float red[3] = {0.75f, 0.0f, 0.0f};
        curve->SetColor(red);
        // Until Add accepts the channel it belongs to this method, which must delete it on
        // failure.
        if (root->Add(channel) < 0) delete channel;
    }
}

void ZVyxMarker::TakeNodeRemoved(ZVyxTakeNode* takeNode)
{
    ZFCurveNode* root = takeNode ? takeNode->GetCurveNode() : nullptr;
    MarkerChannel channels[2];
    const int count = root ? GetMarkerChannels(mType, channels) : 0;
    for (int i = 0; i < count; ++i)
    {
        ZFCurveNode* channel = root->FindByDataType(ZDataType::FindByName(channels[i].mDataType));
        const int index = channel ? root->GetIndex(channel) : -1;
        if (index >= 0) root->Delete(index);
    }
    ZVyxNodeAttribute::TakeNodeRemoved(takeNode);
}

void ZVyxMarker::SetType(EMarkerType type)
{
    if (type == mType) return;
    // Remembered before disconnecting, because the marker has to go back to the same node. An
    // unattached marker just changes its type.
    ZVyxNode* node = GetNode();
    // The old type's channels leave while the old type is still known.
    if (node) DisconnectFromNode();
    mType = type;
    if (node) ConnectToNode(node);
}

void ZVyxMarker::SetLook(ELook look)
{
    if (mProperties) mProperties->SetLook(look);
}

ZVyxMarker::ELook ZVyxMarker::GetLook() const
{
    return mProperties ? mProperties->GetLook() : eCube;
}

void ZVyxMarker::SetSize(double size)
{
    if (mProperties) mProperties->SetSize(size);
}

double ZVyxMarker::GetSize() const
{
    // The fallback is 0, not the 100 that Reset sets.
    return mProperties ? mProperties->GetSize() : 0.0;
}

void ZVyxMarker::SetColor(const ZVyxColor& color)
{
    if (mProperties) mProperties->SetColor(ZgeRGBVector(color.mRed, color.mGreen, color.mBlue));
}

ZVyxColor ZVyxMarker::GetColor() const
{
    if (!mProperties) return ZVyxColor();
    const ZgeRGBVector c = mProperties->GetColor();
    return ZVyxColor(c.mData[0], c.mData[1], c.mData[2], 1.0);
}

void ZVyxMarker::SetShowLabel(bool show)
{
    if (mProperties) mProperties->SetShowLabel(show);
}

bool ZVyxMarker::GetShowLabel() const
{
    return mProperties && mProperties->GetShowLabel();
}

void ZVyxMarker::SetIKPivot(const ZgeTVector& pivot)
{
    if (!mProperties) return;
    // Only x, y and z are taken from pivot; the stored fourth component stays. With (0, 0, 0, 1)
    // stored, setting (2, 3, 4, 0) gives (2, 3, 4, 1).
    ZgeTVector stored = mProperties->GetStoredIKPivot();
    for (int i = 0; i < 3; ++i)
        stored.mData[i] = pivot.mData[i];
    mProperties->SetIKPivot(stored);
}

ZgeTVector ZVyxMarker::GetIKPivot() const
{
    return mProperties ? mProperties->GetStoredIKPivot() : ZgeTVector(0.0, 0.0, 0.0, 1.0);
}

ZFCurve* ZVyxMarker::GetDefaultCurve(EMarkerType type, const char* dataTypeName) const
{
    // Any missing link gives null: another marker type, no node, no default take, no root or no
    // channel. Asking an IK effector for its occlusion curve therefore ends at the type test.
    ZVyxNode* node = GetNode();
    ZVyxTakeNode* take = mType == type && node ? node->GetDefaultTakeNode() : nullptr;
    ZFCurveNode* root = take ? take->GetCurveNode() : nullptr;
    ZFCurveNode* channel = root ? root->FindByDataType(ZDataType::FindByName(dataTypeName)) : nullptr;
    return channel ? channel->GetFCurve() : nullptr;
}

// Writes one getter and setter pair per channel, so Name must match the part after GetDefault and
// SetDefault in the class. Values pass through a float curve, so a double may come back rounded.
#define VYX_MARKER_DEFAULT_CURVE(Name, type, dataTypeName)                                                   \
    double ZVyxMarker::GetDefault##Name() const                                                              \
    {                                                                                                        \
        ZFCurve* curve = GetDefaultCurve(type, dataTypeName);                                                \
        return curve ? curve->GetValue() : 0.0;                                                              \
    }                                                                                                        \
    void ZVyxMarker::SetDefault##Name(double value)                                                          \
    {                                                                                                        \
        if (ZFCurve* curve = GetDefaultCurve(type, dataTypeName))                                            \
            curve->SetValue(static_cast<float>(value));                                                      \
    }
VYX_MARKER_DEFAULT_CURVE(Occlusion, eOptical, kOcclusion)
VYX_MARKER_DEFAULT_CURVE(IKReachTranslation, eIKEffector, kIKReachTranslation)
VYX_MARKER_DEFAULT_CURVE(IKReachRotation, eIKEffector, kIKReachRotation)
#undef VYX_MARKER_DEFAULT_CURVE
} // namespace vyxplugins_200602
