#pragma once
// What describes a scene rather than models it: take information, thumbnails and the scene's
// document information.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/base/ZString.h"
#include "sdk/base/ZTime.h"

#include <cstddef>

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate;
using vyxplugins_200602_ZBaselib::ZHookAllocated;
using vyxplugins_200602_ZBaselib::ZString;
using vyxplugins_200602_ZBaselib::ZTime;
using vyxplugins_200602_ZBaselib::ZTimeSpan;

// A square picture of 64 or 128 pixels a side, three bytes a pixel for format 0, else four.
class ZVyxThumbnail : public ZHookAllocated
{
public:
    ZVyxThumbnail() = default;
    ~ZVyxThumbnail();
    ZVyxThumbnail(const ZVyxThumbnail&) = delete;
    ZVyxThumbnail& operator=(const ZVyxThumbnail&) = delete;

    int GetDataFormat() const { return mFormat; }
    // A buffer that exists already is resized for the new format, so that it always holds
    // GetSizeInBytes bytes.
    void SetDataFormat(int format);
    int GetSize() const { return mSize; }
    void SetSize(int size);
    int GetSizeInBytes() const { return BytesFor(mFormat, mSize); }
    unsigned char* GetThumbnailImage() const { return mPixels; }
    // False for size 0; otherwise copies GetSizeInBytes bytes from the source.
    bool SetThumbnailImage(const unsigned char* source);

private:
    static int BytesFor(int format, int size);

    int mFormat = 0;
    int mSize = 0;
    unsigned char* mPixels = nullptr;
    int mAllocated = 0; // bytes of mPixels
};

class ZVyxTakeInfo : public ZHookAllocated
{
public:
    ZVyxTakeInfo() = default;
    ZVyxTakeInfo(const ZVyxTakeInfo& other) = default;
    ZVyxTakeInfo& operator=(const ZVyxTakeInfo& other) = default;
    ~ZVyxTakeInfo() = default;

    ZVyxThumbnail* GetTakeThumbnail() const { return mTakeThumbnail; }
    ZVyxThumbnail* SetTakeThumbnail(ZVyxThumbnail* thumbnail) { return mTakeThumbnail = thumbnail; }

    ZString mName;
    ZString mSecondName;
    ZString mComments;
    int mSelected = 1;
    ZTimeSpan mLocalTimeSpan;
    ZTimeSpan mReferenceTimeSpan;
    ZTime mImportOffset;
    int mImportOffsetMode = 1;
    double mFrameRate = 0.0; // frames per second of a take read from a motion file; 0 unknown

private:
    ZVyxThumbnail* mTakeThumbnail = nullptr; // the manager owns thumbnails
};

// Deletes every take information of the array, the last first, and empties it.
void ClearTakeInfoArray(ZDynamicArrayTemplate<ZVyxTakeInfo*>& array);

class ZVyxSceneInfo : public ZHookAllocated
{
public:
    ZVyxSceneInfo() = default;
    ZVyxSceneInfo& operator=(const ZVyxSceneInfo& other) = default;
    ~ZVyxSceneInfo() = default;

    ZVyxThumbnail* GetSceneThumbnail() const { return mSceneThumbnail; }
    void SetSceneThumbnail(ZVyxThumbnail* thumbnail) { mSceneThumbnail = thumbnail; }
    // Empties the texts and forgets the thumbnail (which stays with the manager).
    void Clear();

    ZString mTitle;
    ZString mSubject;
    ZString mAuthor;
    ZString mKeywords;
    ZString mRevision;
    ZString mComment;

private:
    ZVyxThumbnail* mSceneThumbnail = nullptr;
};
} // namespace vyxplugins_200602
