#pragma once
// The attribute of a scene's "Camera Switcher" node: the "Camera Index" channel of every take
// says which camera is active; the camera names read from files are kept here.
#include "sdk/base/ZStringArray.h"
#include "sdk/scene/ZVyxNodeAttribute.h"

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZStringArray;

class ZVyxCameraSwitcher : public ZVyxNodeAttribute
{
public:
    // The camera index every new take's channel starts at.
    static constexpr int kNewCameraIndex = 1;

    explicit ZVyxCameraSwitcher(ZVyxSdkManager* manager) : ZVyxNodeAttribute(manager) {}
    ~ZVyxCameraSwitcher() override;

    EAttributeType GetAttributeType() const override { return eCAMERA_SWITCHER; }
    void TakeNodeAdded(ZVyxTakeNode* takeNode) override;
    void TakeNodeRemoved(ZVyxTakeNode* takeNode) override;

    // The default of the default take's "Camera Index" curve, truncated; 0 without one.
    int GetDefaultCameraIndex() const;
    void SetDefaultCameraIndex(int index);
    int GetCameraNameCount() const { return mCameraNames.GetCount(); }
    // Null for an index out of range.
    const char* GetCameraName(int index) const;
    void AddCameraName(const char* name);
    void ClearCameraNames();
    void Copy(const ZVyxCameraSwitcher& other);

private:
    ZStringArray mCameraNames{16};
};
} // namespace vyxplugins_200602
