// The image record, the picture converters by extension, and which files may be embedded.
#include "sdk/io/ZVyxMediaConverter.h"

#include "sdk/base/ZFileUtils.h"

#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

ZImageInfo::~ZImageInfo()
{
    ZFree(mPixels);
    mPixels = nullptr;
    mValid = false;
}

// The description is stored before it is checked, so a refused request still leaves its sizes
// readable and IsValid is what tells them apart. Earlier pixels are freed in every case, so
// pointers from GetPixels do not survive this call.
void ZImageInfo::SetImage(int width, int height, bool allocate, int pixelFormat, int channelCount)
{
    ZFree(mPixels);
    mPixels = nullptr;
    mWidth = width;
    mHeight = height;
    mPixelFormat = pixelFormat;
    mChannelCount = channelCount;
    mHasPixels = false;
    mValid = true;
    if (!allocate) return;
    const bool described = width > 0 && height > 0 && (pixelFormat == eRGB || pixelFormat == eYCbCr) && channelCount >= 1;
    // Each factor is below 2^31, so the product of the first two fits; the third is checked.
    const uint64_t row = described ? uint64_t(width) * uint64_t(channelCount) : 0;
    // Dividing the limit by the row avoids a product that could wrap, and testing described first
    // keeps a zero row out of the division. For 20000 x 20000 with 3 channels the row is 60000
    // bytes, the limit allows 17895 rows, and the picture is refused.
    if (!described || row > kMaxPixelBytes || uint64_t(height) > kMaxPixelBytes / row)
    {
        mValid = false;
        return;
    }
    mPixels = static_cast<unsigned char*>(ZMalloc(size_t(row * uint64_t(height))));
    // When the allocation fails the record stays valid but has no buffer, so HasPixels must be
    // asked before the pixels are used.
    mHasPixels = mPixels != nullptr;
}

void ZImageInfo::Reset()
{
    SetImage(0, 0, false, eRGB, 4);
    // SetImage without a buffer marks the record valid, so the flag is cleared after it. The file
    // name and the use-original flag are left as they were.
    mValid = false;
}

size_t ZImageInfo::GetRowSize() const
{
    return mPixels ? size_t(mWidth) * size_t(mChannelCount) : 0;
}

size_t ZImageInfo::GetPixelSize() const
{
    return GetRowSize() * size_t(mPixels ? mHeight : 0);
}

// ---------------------------------------------------------------------------------------------

void ZMediaConverterRegistry::Register(const ZString& formatName, ZMediaConverterFunction converter)
{
    if (!converter || formatName.IsEmpty() || mConverters.Find(formatName.Buffer())) return;
    mConverters.Add(formatName.Buffer(), reinterpret_cast<void*>(converter));
}

// One call removes one entry, so a converter registered under several extensions needs a call for
// each. Returning at once also keeps the loop off indexes shifted by the removal.
void ZMediaConverterRegistry::Unregister(ZMediaConverterFunction converter)
{
    for (int i = 0; converter && i < mConverters.GetCount(); ++i)
        if (mConverters.GetAt(i) == reinterpret_cast<void*>(converter))
        {
            mConverters.RemoveAt(i);
            return;
        }
}

bool ZMediaConverterRegistry::Convert(int direction, ZString& fileName, ZImageInfo* image)
{
    // The extension is copied before the converter runs, because the converter may change
    // fileName.
    const ZString extension = ExtractFileExtension(fileName.Buffer());
    void* found = extension.IsEmpty() ? nullptr : mConverters.Find(extension.Buffer());
    if (!found) return false;
    return reinterpret_cast<ZMediaConverterFunction>(found)(direction, fileName, image) == 0;
}

// ---------------------------------------------------------------------------------------------

namespace
{
const char* const kMediaExtensions[] = {"tif", "tiff", "jpg", "jpeg", "jpe", "png", "bmp", "dib", "tga",
                                        "gif", "psd", "dds", "exr", "hdr", "sgi", "rgb", "rgba", "pic",
                                        "iff", "yuv", "jp2", "webp", "avi", "mov", "qt",  "mp4", "m4v",
                                        "mpg", "mpeg", "wmv", "mkv", "webm", "flv", "swf"};

// First bytes of picture and movie files: the bytes at an offset.
struct ZMediaMagic
{
    size_t mOffset;
    const char* mBytes;
    size_t mLength;
};
// Lengths are given explicitly because some patterns contain zero bytes, where a string length
// would stop early. An entry must end within the 16 bytes that HasMediaHeader reads.
const ZMediaMagic kMediaMagics[] = {
    {0, "II*\0", 4},       {0, "MM\0*", 4},           {0, "\xFF\xD8\xFF", 3}, {0, "\x89PNG", 4},
    {0, "GIF8", 4},        {0, "BM", 2},              {0, "8BPS", 4},         {0, "DDS ", 4},
    {0, "\x76\x2F\x31\x01", 4}, {0, "#?RADIANCE", 10}, {8, "AVI ", 4},       {4, "ftyp", 4},
    {4, "moov", 4},        {4, "mdat", 4},            {0, "\x1A\x45\xDF\xA3", 4}, {0, "\0\0\x01\xBA", 4},
};

bool HasMediaExtension(const char* path)
{
    const ZString extension = ExtractFileExtension(path);
    for (const char* known : kMediaExtensions)
        if (!extension.IsEmpty() && strcasecmp(extension.Buffer(), known) == 0) return true;
    return false;
}

bool HasMediaHeader(int fd)
{
    unsigned char head[16] = {};
    ssize_t got = ::pread(fd, head, sizeof head, 0);
    if (got <= 0) return false;
    // A short file is compared only with patterns that fit the bytes read: with 10 bytes, an entry
    // at offset 4 of length 4 is tried, one at offset 8 of length 4 is not.
    for (const ZMediaMagic& magic : kMediaMagics)
        if (magic.mOffset + magic.mLength <= size_t(got) &&
            std::memcmp(head + magic.mOffset, magic.mBytes, magic.mLength) == 0)
            return true;
    return false;
}
} // namespace

bool IsEmbeddableMediaFile(const char* path)
{
    if (!path || !*path) return false;
    // The file as named, never what a link points to.
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    // Type and header are both read through the open descriptor, so they describe the same file
    // even if the path is replaced meanwhile. A known extension settles the answer without reading
    // any bytes.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (HasMediaExtension(path) || HasMediaHeader(fd));
    ::close(fd);
    return ok;
}
} // namespace vyxplugins_200602
