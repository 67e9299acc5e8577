/*
 * Keeps one camera index channel in the curve tree of a take and gives access to its value in the
 * node's default take. TakeNodeAdded finds or creates the channel and sets its starting value, and
 * TakeNodeRemoved deletes it again. The default index getter and setter work directly on the value
 * of that curve, so nothing is cached here. The camera names are separate heap strings that live
 * until they are cleared or the object is destroyed.
 */
#include "sdk/scene/ZVyxCameraSwitcher.h"

#include "sdk/scene/ZVyxNode.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;

namespace
{
const char* const kCameraIndex = "Camera Index";

// Null when the node, its default take or the curve is missing, so callers test one pointer.
ZFCurve* DefaultCameraIndexCurve(const ZVyxNode* node)
{
    ZVyxTakeNode* take = node ? node->GetDefaultTakeNode() : nullptr;
    return take ? take->GetCameraIndex() : nullptr;
}
} // namespace

ZVyxCameraSwitcher::~ZVyxCameraSwitcher()
{
    ZStringArrayDeleteAll(mCameraNames);
}

void ZVyxCameraSwitcher::TakeNodeAdded(ZVyxTakeNode* takeNode)
{
    ZVyxNodeAttribute::TakeNodeAdded(takeNode);
    ZFCurveNode* root = takeNode ? takeNode->GetCurveNode() : nullptr;
    ZFCurveNode* channel = root ? root->FindOrCreate(kCameraIndex, true) : nullptr;
    if (channel && channel->GetFCurve()) channel->GetFCurve()->SetValue(static_cast<float>(kNewCameraIndex));
}

void ZVyxCameraSwitcher::TakeNodeRemoved(ZVyxTakeNode* takeNode)
{
    ZFCurveNode* root = takeNode ? takeNode->GetCurveNode() : nullptr;
    // A missing root also gives -1, so Delete runs just for a channel that was found.
    const int index = root ? root->FindIndex(kCameraIndex) : -1;
    if (index >= 0) root->Delete(index);
    ZVyxNodeAttribute::TakeNodeRemoved(takeNode);
}

int ZVyxCameraSwitcher::GetDefaultCameraIndex() const
{
    ZFCurve* curve = DefaultCameraIndexCurve(GetNode());
    return curve ? static_cast<int>(curve->GetValue()) : 0;
}

void ZVyxCameraSwitcher::SetDefaultCameraIndex(int index)
{
    if (ZFCurve* curve = DefaultCameraIndexCurve(GetNode())) curve->SetValue(static_cast<float>(index));
}

const char* ZVyxCameraSwitcher::GetCameraName(int index) const
{
    ZString* name = mCameraNames.GetAt(index);
    return name ? name->Buffer() : nullptr;
}

void ZVyxCameraSwitcher::AddCameraName(const char* name)
{
    ZString* copy = new ZString(name ? name : "");
    // The array owns the string once Add returns an index; after a negative result it is still
    // ours to free.
    if (copy && mCameraNames.Add(copy) < 0) delete copy;
}

void ZVyxCameraSwitcher::ClearCameraNames()
{
    ZStringArrayDeleteAll(mCameraNames);
}

void ZVyxCameraSwitcher::Copy(const ZVyxCameraSwitcher& other)
{
    if (&other == this) return;
    for (int i = 0; i < other.GetCameraNameCount(); ++i) AddCameraName(other.GetCameraName(i));
}
} // namespace vyxplugins_200602
