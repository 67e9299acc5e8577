#pragma once
// Pictures of embedded media: the image record handed to the host's picture converters, the
// registry of those converters by file extension, and the TIFF files the library reads and
// writes itself (through libtiff).
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/base/ZNamePointerMap.h"
#include "sdk/base/ZString.h"

#include <cstddef>
#include <cstdint>

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZString;

class ZVyxSdkManager;

class ZImageInfo : public vyxplugins_200602_ZBaselib::ZHookAllocated
{
public:
    enum EPixelFormat
    {
        eRGB = 0,
        eYCbCr = 1
    };
    // A pixel buffer larger than this is refused (a picture's size comes from its file).
    static constexpr uint64_t kMaxPixelBytes = uint64_t(1) << 30;

    ZImageInfo() = default;
    ~ZImageInfo();
    ZImageInfo(const ZImageInfo&) = delete;
    ZImageInfo& operator=(const ZImageInfo&) = delete;

    // Frees the pixels and stores the description; valid unless a buffer is asked for and the
    // description is bad (a size not above 0, another pixel format, no channel) or its size is
    // above kMaxPixelBytes. SetImage(0, 0, false, 0, 4) clears the record.
    void SetImage(int width, int height, bool allocate, int pixelFormat, int channelCount);
    // Frees the pixels and leaves the record empty and not valid.
    void Reset();
    void SetUseOriginal(bool use) { mUseOriginal = use; }
    bool GetUseOriginal() const { return mUseOriginal; }
    void SetFileName(const ZString& name) { mFileName = name; }
    ZString GetFileName() const { return mFileName; }

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    int GetPixelFormat() const { return mPixelFormat; }
    int GetChannelCount() const { return mChannelCount; }
    unsigned char* GetPixels() const { return mPixels; }
    // Bytes of one row and of the whole buffer (0 without pixels).
    size_t GetRowSize() const;
    size_t GetPixelSize() const;
    bool IsValid() const { return mValid; }
    bool HasPixels() const { return mHasPixels; }

private:
    int mWidth = 0;
    int mHeight = 0;
    int mPixelFormat = eRGB;
    int mChannelCount = 3;
    unsigned char* mPixels = nullptr;
    bool mUseOriginal = true;
    ZString mFileName;
    bool mValid = false;
    bool mHasPixels = false;
};

// direction 0: the file is about to be embedded; 1: an embedded file has been extracted. The
// converter may replace the file name by a file it made; 0 means success.
using ZMediaConverterFunction = int (*)(int direction, ZString& fileName, ZImageInfo* image);

class ZMediaConverterRegistry : public vyxplugins_200602_ZBaselib::ZHookAllocated
{
public:
    explicit ZMediaConverterRegistry(ZVyxSdkManager* manager) : mManager(manager) {}
    ZMediaConverterRegistry(const ZMediaConverterRegistry&) = delete;
    ZMediaConverterRegistry& operator=(const ZMediaConverterRegistry&) = delete;

    ZVyxSdkManager* GetManager() const { return mManager; }
    // The format is a file extension without its dot, any letter case; a name already
    // registered keeps its first converter. Nothing for a null converter or an empty name.
    void Register(const ZString& formatName, ZMediaConverterFunction converter);
    // Removes the first entry, in name order, of this converter.
    void Unregister(ZMediaConverterFunction converter);
    // Runs the converter of the file name's extension; true when there is one and it answers
    // 0. The file name keeps whatever the converter put into it.
    bool Convert(int direction, ZString& fileName, ZImageInfo* image);
    int GetCount() const { return mConverters.GetCount(); }

private:
    ZVyxSdkManager* mManager;
    vyxplugins_200602_ZBaselib::ZNamePointerMap mConverters{20};
};

// Reads an 8-bit RGB, RGBA or YCbCr (1:1 or 2:1 horizontally subsampled) TIFF into the image,
// rows in file order; with removeAfterReading the file is deleted after a successful read.
// Anything else, a damaged file or a picture above the image's size limit: false, the image
// reset.
bool ReadTiffImage(const ZString& fileName, ZImageInfo* image, bool removeAfterReading);
// Writes the image's pixels as an 8-bit TIFF, one row per strip, Deflate when compress is set;
// true when every row was written and the file closed.
bool WriteTiffImage(const ZString& fileName, bool compress, ZImageInfo* image);
// True for a ".tif" or ".tiff" file (any letter case) whose compression is not "none"; any
// other name is answered without opening the file.
bool IsCompressedTiff(const ZString& fileName);

// Whether a file may be copied into a scene file as embedded media: a regular file (a link is
// not followed) with a picture or movie extension, or whose first bytes are those of one.
bool IsEmbeddableMediaFile(const char* path);
} // namespace vyxplugins_200602
