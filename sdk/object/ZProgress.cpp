/*
 * Holds the state of the default progress reporter and hands out one shared instance. A request
 * made by RequestCancel shows in IsCancelled once CheckCancel has copied it, and Reset clears
 * both.
 */
#include "sdk/object/ZProgress.h"

namespace vyxplugins_200602_ZBaselib
{
namespace
{
ZProgress* gGlobalProgress = nullptr;
} // namespace

ZProgress::ZProgress() = default;

ZProgress::~ZProgress()
{
    // Lets the next GetGlobalProgress create a new instance after the shared one is destroyed.
    if (gGlobalProgress == this) gGlobalProgress = nullptr;
    mLists[0].Clear();
}

IZObject* ZProgress::GetInterface(uint32_t interfaceId)
{
    // IZObject is a base twice, once through each interface, so a direct cast would be ambiguous;
    // the IRegister path is the one used.
    if (interfaceId == kInterfaceIZObject || interfaceId == kInterfaceIRegister)
        return static_cast<IRegister*>(this);
    if (interfaceId == kInterfaceIProgress) return static_cast<IProgress*>(this);
    return nullptr;
}

void ZProgress::Destroy()
{
    delete this;
}

void ZProgress::Reset()
{
    mValue = 0;
    mCancelRequested = false;
    mCancelled = false;
    mCounter = 1;
    mReserved[0] = mReserved[1] = 0;
}

bool ZProgress::CheckCancel()
{
    mCancelled = mCancelRequested;
    return mCancelRequested;
}

void ZProgress::SetText(const char* text)
{
    mText = text ? text : "";
    mDetail = "";
}

void ZProgress::ClearText()
{
    mText = "";
    mDetail = "";
}

IZObject* QueryInterface(IZObject* object, uint32_t interfaceId, void*)
{
    return object ? object->GetInterface(interfaceId) : nullptr;
}

IProgress* GetGlobalProgress()
{
    if (!gGlobalProgress) gGlobalProgress = new ZProgress;
    return gGlobalProgress ? static_cast<IProgress*>(gGlobalProgress) : nullptr;
}
} // namespace vyxplugins_200602_ZBaselib
