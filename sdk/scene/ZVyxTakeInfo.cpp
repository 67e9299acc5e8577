/*
 * Manages a thumbnail's pixel buffer, whose byte size follows from format and side length, and
 * clears take and scene information. SetSize allocates the buffer and discards old pixels, so it
 * must come before SetThumbnailImage.
 */
#include "sdk/scene/ZVyxTakeInfo.h"

#include <cstring>
#include <initializer_list>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

ZVyxThumbnail::~ZVyxThumbnail()
{
    ZFree(mPixels);
}

int ZVyxThumbnail::BytesFor(int format, int size)
{
    // Any other side length counts as 0 bytes, so SetSize allocates nothing for it. Side 64 in
    // format 0 takes 4096 * 3 = 12288 bytes.
    const int pixels = size == 64 ? 4096 : (size == 128 ? 16384 : 0);
    return pixels * (format == 0 ? 3 : 4);
}

void ZVyxThumbnail::SetDataFormat(int format)
{
    mFormat = format;
    const int bytes = GetSizeInBytes();
    if (!mPixels || bytes == mAllocated) return;
    // If resizing fails, the old buffer and its recorded size both stay, and SetThumbnailImage
    // limits its copy to that size.
    if (void* grown = ZRealloc(mPixels, static_cast<size_t>(bytes)))
    {
        mPixels = static_cast<unsigned char*>(grown);
        mAllocated = bytes;
    }
}

void ZVyxThumbnail::SetSize(int size)
{
    ZFree(mPixels);
    mPixels = nullptr;
    mAllocated = 0;
    mSize = size;
    const int bytes = GetSizeInBytes();
    if (bytes == 0) return;
    mPixels = static_cast<unsigned char*>(ZMalloc(static_cast<size_t>(bytes)));
    if (mPixels) mAllocated = bytes;
}

bool ZVyxThumbnail::SetThumbnailImage(const unsigned char* source)
{
    if (mSize == 0) return false;
    const int bytes = GetSizeInBytes();
    // Never more than the buffer holds, whatever happened to the format.
    const int count = bytes < mAllocated ? bytes : mAllocated;
    if (source && mPixels && count > 0) std::memcpy(mPixels, source, static_cast<size_t>(count));
    return true;
}

void ClearTakeInfoArray(ZDynamicArrayTemplate<ZVyxTakeInfo*>& array)
{
    ZDynamicArrayDeleteAll(array);
}

void ZVyxSceneInfo::Clear()
{
    for (ZString* text : {&mTitle, &mSubject, &mAuthor, &mKeywords, &mRevision, &mComment}) *text = "";
    mSceneThumbnail = nullptr;
}
} // namespace vyxplugins_200602
