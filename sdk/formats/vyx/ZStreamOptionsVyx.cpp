/*
 * Holds the choices a VYX reader or writer runs with, the content counts and the list of takes.
 * Reset defines the defaults, and the constructor gets them there. The take list owns heap copies:
 * AddTakeInfo makes them, ClearTakeInfos frees them, and CopyFrom uses both to rebuild the list.
 * The scene information is a plain pointer that is copied and dropped here without being deleted.
 */
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"

#include "sdk/formats/vyx/ZVyxFormatClasses.h"
#include "sdk/object/ZClassInfo.h"
#include "sdk/scene/ZVyxTakeInfo.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

ZStreamOptionsVyx::ZStreamOptionsVyx()
{
    ZStreamOptionsVyx::Reset();
}

ZStreamOptionsVyx::~ZStreamOptionsVyx()
{
    TearDown();
    ClearTakeInfos();
}

ZStreamOptionsVyx* ZStreamOptionsVyx::Create()
{
    ZStreamOptionsVyx* options = new ZStreamOptionsVyx();
    if (options) options->SetDestroyable(true);
    return options;
}

void ZStreamOptionsVyx::Destroy()
{
    // Without the mark that Create sets, this does nothing, so an object on the stack or inside
    // another one is not deleted.
    if (IsDestroyable()) delete this;
}

void ZStreamOptionsVyx::Unlink()
{
    ClearTakeInfos();
    ZStreamOptions::Unlink();
}

VYX_DEFINE_CLASS_IDENTITY(ZStreamOptionsVyx, ZStreamOptions, ZClassIdOf_ZStreamOptionsVyx,
                          ZClassInfoOf_ZStreamOptionsVyx)

void ZStreamOptionsVyx::ClearTakeInfos()
{
    for (ZVyxTakeInfo* info : mTakes)
        ZDelete(info);
    // Until this call the array still holds the pointers just freed.
    mTakes.Clear();
}

void ZStreamOptionsVyx::Reset()
{
    ZStreamOptions::Reset();
    ClearTakeInfos();
    mCurrentTakeName = "";
    mSceneInfo = nullptr;
    mPasswordEnabled = false;
    mPassword = "";
    mTemplate = false;
    for (int& value : mIntOptions)
        value = 0;
    // Time warp baking and media embedding start off; the other options start on.
    for (int i = 0; i < eOptionCount; ++i)
        mOptions[i] = i != eBakeTimeWarps && i != eEmbedMedia;
}

void ZStreamOptionsVyx::CopyFrom(const ZStreamOptionsVyx& other)
{
    // Copying onto itself would otherwise empty the very list that is about to be read.
    if (&other == this) return;
    ZStreamOptions::operator=(other);
    ClearTakeInfos();
    for (const ZVyxTakeInfo* info : other.mTakes)
        if (info) AddTakeInfo(*info);
    mSceneInfo = other.mSceneInfo;
    mCurrentTakeName = other.mCurrentTakeName;
    mPasswordEnabled = other.mPasswordEnabled;
    mPassword = other.mPassword;
    mTemplate = other.mTemplate;
    for (int i = 0; i < eIntOptionCount; ++i)
        mIntOptions[i] = other.mIntOptions[i];
    for (int i = 0; i < eOptionCount; ++i)
        mOptions[i] = other.mOptions[i];
}

void ZStreamOptionsVyx::SetOption(int index, bool value)
{
    if (index >= 0 && index < eOptionCount) mOptions[index] = value;
}

bool ZStreamOptionsVyx::GetOption(int index) const
{
    return index >= 0 && index < eOptionCount && mOptions[index];
}

void ZStreamOptionsVyx::SetIntOption(int index, int value)
{
    if (index >= 0 && index < eIntOptionCount) mIntOptions[index] = value;
}

int ZStreamOptionsVyx::GetIntOption(int index) const
{
    return index >= 0 && index < eIntOptionCount ? mIntOptions[index] : 0;
}

bool ZStreamOptionsVyx::AddTakeInfo(const ZVyxTakeInfo& info)
{
    ZVyxTakeInfo* copy = ZNew<ZVyxTakeInfo>(info);
    if (!copy) return false;
    // A negative index means the list did not take the copy, which is therefore still owned here
    // and must be freed.
    if (mTakes.Add(copy) < 0)
    {
        ZDelete(copy);
        return false;
    }
    return true;
}

int ZStreamOptionsVyx::GetSelectedTakeCount() const
{
    int count = 0;
    for (const ZVyxTakeInfo* info : mTakes)
        if (info && info->mSelected) ++count;
    return count;
}
} // namespace vyxplugins_200602
