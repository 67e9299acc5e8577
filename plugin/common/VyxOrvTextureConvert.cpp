/*
 * Reads and writes TIFF and TGA pictures and converts textures on their way into and out of a
 * scene file. RegisterMediaConverters ties the two converters to file extensions; each serves both
 * directions, told apart by its mode. Before embedding, both consult one module-wide wish, so
 * SetConvertTexturesToTiff has to be called before the export writes. They hand their result back
 * through the changed fileName, the image and its use-original flag. LoadHostBitmap and
 * WriteHostBitmap carry pixels from one format to the other, choosing the code by extension.
 */
#include "plugin/common/VyxOrvTextureConvert.h"

#include "sdk/base/ZFileUtils.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
constexpr int kTgaHeaderSize = 18;

bool ExtensionIs(const char* path, const char* a, const char* b = nullptr)
{
    const ZString extension = ExtractFileExtension(path);
    return extension.CompareNoCase(a) == 0 || (b && extension.CompareNoCase(b) == 0);
}

bool IsTiffPath(const char* path) { return ExtensionIs(path, "tif", "tiff"); }

bool ReadBytes(FILE* in, unsigned char* data, size_t size) { return std::fread(data, 1, size, in) == size; }

// Uncompressed true-colour TGA (type 2), 24 or 32 bits; pixels stored BGR(A).
bool LoadTga(const char* path, ZImageInfo* image)
{
    FILE* in = std::fopen(path, "rbe");
    if (!in) return false;
    unsigned char header[kTgaHeaderSize];
    // From here on ok carries any failure down to the end, so that the file is closed and the
    // image reset in one place.
    bool ok = ReadBytes(in, header, sizeof header);
    const int idLength = header[0];
    // Sizes are stored low byte first: the bytes 0x80, 0x02 give 0x80 | 0x02 << 8 = 640.
    const int width = header[12] | header[13] << 8;
    const int height = header[14] | header[15] << 8;
    const int bits = header[16];
    ok = ok && header[1] == 0 && header[2] == 2 && (bits == 24 || bits == 32) && width > 0 && height > 0;
    // The id length is a single byte, so 255 holds the longest id; reading it moves the file on to
    // the pixels.
    unsigned char skip[255];
    ok = ok && ReadBytes(in, skip, size_t(idLength));
    const int channels = bits / 8;
    if (ok) image->SetImage(width, height, true, ZImageInfo::eRGB, channels);
    ok = ok && image->IsValid() && image->HasPixels();
    // Bit 0x20 says that the first stored row is the top one. Without it the rows run bottom up:
    // with a height of 4, file row 0 goes to image row 3.
    const bool topFirst = (header[17] & 0x20) != 0;
    const size_t rowSize = size_t(width) * size_t(channels);
    for (int row = 0; ok && row < height; ++row)
    {
        unsigned char* line = image->GetPixels() + rowSize * size_t(topFirst ? row : height - 1 - row);
        ok = ReadBytes(in, line, rowSize);
        for (size_t i = 0; ok && i < rowSize; i += size_t(channels))
            std::swap(line[i], line[i + 2]);
    }
    std::fclose(in);
    if (!ok) image->Reset();
    return ok;
}

// Always a new file: O_EXCL refuses any existing name, a planted link included.
bool WriteTga(const char* path, const ZImageInfo* image)
{
    const int channels = image->GetChannelCount();
    // The header has 16 bits for each side, hence the limit of 65535.
    if (!image->HasPixels() || image->GetPixelFormat() != ZImageInfo::eRGB || (channels != 3 && channels != 4) ||
        image->GetWidth() > 0xFFFF || image->GetHeight() > 0xFFFF)
        return false;
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // Once this succeeds the stream owns the descriptor and fclose closes both; only when it fails
    // must the descriptor be closed by hand.
    FILE* out = fdopen(fd, "wb");
    if (!out)
    {
        close(fd);
        RemoveFile(path);
        return false;
    }
    unsigned char header[kTgaHeaderSize] = {};
    header[2] = 2;
    header[12] = uint8_t(image->GetWidth());
    header[13] = uint8_t(image->GetWidth() >> 8);
    header[14] = uint8_t(image->GetHeight());
    header[15] = uint8_t(image->GetHeight() >> 8);
    header[16] = uint8_t(channels * 8);
    // Rows are written top first (0x20) and the low bits give the alpha depth: 0x28 for four
    // channels, 0x20 for three.
    header[17] = uint8_t(0x20 | (channels == 4 ? 8 : 0));
    bool ok = std::fwrite(header, 1, sizeof header, out) == sizeof header;
    const size_t rowSize = image->GetRowSize();
    // A scratch row, so that the swap leaves the caller's pixels alone. Asking for at least one
    // byte lets a null result mean failure only.
    unsigned char* line = static_cast<unsigned char*>(std::malloc(rowSize ? rowSize : 1));
    ok = ok && line;
    for (int row = 0; ok && row < image->GetHeight(); ++row)
    {
        std::memcpy(line, image->GetPixels() + rowSize * size_t(row), rowSize);
        for (size_t i = 0; i < rowSize; i += size_t(channels))
            std::swap(line[i], line[i + 2]);
        ok = std::fwrite(line, 1, rowSize, out) == rowSize;
    }
    std::free(line);
    // fclose stands first so that it runs even after a failure; its result counts because buffered
    // bytes may fail to reach the disk only then.
    ok = std::fclose(out) == 0 && ok;
    if (!ok) RemoveFile(path);
    return ok;
}

// The SDK calls the converters without a context: the export states its wish before writing.
bool gConvertToTiff = false;

bool ConvertToTiffWanted()
{
    return gConvertToTiff;
}

// Ours, a real folder and closed to others.
bool IsPrivateFolder(const ZString& folder)
{
    // lstat examines the name itself, so a symbolic link to a folder fails. The mask wants no
    // group or other rights: 0700 & 077 is 0, while 0750 leaves 050.
    struct stat info;
    return folder.IsValid() && !folder.IsEmpty() && lstat(folder.Buffer(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}
} // namespace

bool LoadHostBitmap(const char* path, ZImageInfo* image)
{
    if (!path || !image) return false;
    image->Reset();
    if (IsTiffPath(path)) return ReadTiffImage(ZString(path), image, false);
    return ExtensionIs(path, "tga") && LoadTga(path, image);
}

bool WriteHostBitmap(const char* path, ZImageInfo* image)
{
    if (!path || !image) return false;
    if (IsTiffPath(path)) return WriteTiffImage(ZString(path), false, image);
    return ExtensionIs(path, "tga") && WriteTga(path, image);
}

ZString GetTextureTempFolder()
{
    static ZString folder(nullptr);
    // Tested on each call, as the folder may have been deleted or its rights changed since the
    // last one.
    if (!IsPrivateFolder(folder)) folder = MakeTempDirectory(nullptr, "vyxtex.");
    return IsPrivateFolder(folder) ? folder : ZString(nullptr);
}

// Registered for many formats, but LoadHostBitmap reads only TGA among them: a png ends with
// use-original set and the answer 0, its fileName unchanged.
int ConvertImageToTiff(int mode, ZString& fileName, ZImageInfo* image)
{
    if (!image) return 1;
    if (mode == 1) return image->GetUseOriginal() ? 1 : 0;
    const bool keepOriginal = !ConvertToTiffWanted();
    image->SetImage(0, 0, false, ZImageInfo::eRGB, 4);
    image->SetFileName(fileName);
    image->SetUseOriginal(keepOriginal);
    if (keepOriginal) return 0;

    ZImageInfo bitmap;
    // A file the host cannot load goes in as it is, as when writing the TIFF fails.
    if (!LoadHostBitmap(fileName.Buffer(), &bitmap))
    {
        image->SetUseOriginal(true);
        return 0;
    }
    // A fresh name of ours in our own folder: nobody else's file is written over.
    ZString temp(nullptr);
    const ZString folder = GetTextureTempFolder();
    if (folder.IsValid())
    {
        ZString templ = folder + "/texfileXXXXXX.tif";
        // mkstemps fills in the six X within templ itself, keeps the 4 characters of ".tif" and
        // creates the file, which reserves the name. The extension matters: WriteHostBitmap picks
        // TIFF by it.
        const int fd = mkstemps(templ.Buffer(), 4);
        if (fd >= 0)
        {
            close(fd);
            temp = templ;
        }
    }
    if (temp.IsValid() && WriteHostBitmap(temp.Buffer(), &bitmap))
    {
        fileName = temp;
        return ReadTiffImage(temp, image, true) ? 0 : 1;
    }
    if (temp.IsValid()) RemoveFile(temp.Buffer());
    image->SetImage(0, 0, false, ZImageInfo::eRGB, 4);
    image->SetUseOriginal(true);
    return 0;
}

// Unlike ConvertImageToTiff, this answers 1 when the original is kept, as it is for a TIFF that is
// already compressed.
int ConvertTiff(int mode, ZString& fileName, ZImageInfo* image)
{
    if (!image) return 1;
    if (mode == 0)
    {
        const bool keepOriginal = !ConvertToTiffWanted() || IsCompressedTiff(fileName);
        image->SetImage(0, 0, false, ZImageInfo::eRGB, 4);
        image->SetFileName(fileName);
        image->SetUseOriginal(keepOriginal);
        if (keepOriginal) return 1;
        image->SetUseOriginal(false);
        if (!ReadTiffImage(fileName, image, false)) return 1;
        // A name only: the writer embeds the pixels from a copy of its own.
        const ZString folder = GetTextureTempFolder();
        if (!folder.IsValid()) return 1;
        fileName = folder + "/" + ExtractFileName(fileName.Buffer(), false) + ".tif";
        return 0;
    }

    if (image->GetUseOriginal()) return 1;
    if (!WriteTiffImage(fileName, false, image)) return 1;
    // A picture that was no TIFF before embedding is turned back: for "wood.tga" the TIFF just
    // written is loaded, saved as wood.tga and then removed. If that copy fails, the TIFF stays
    // and fileName still names it.
    const ZString original = image->GetFileName();
    if (IsTiffPath(original.Buffer())) return 0;

    // The stored image name loses any folder: the copy lands beside the written TIFF.
    const ZString name = ExtractFileName(original.Buffer(), true);
    if (name.IsEmpty() || name == "." || name == "..") return 1;
    const ZString folder = ExtractFilePath(fileName.Buffer());
    // Without the test an empty folder would give "/wood.tga", a file in the root folder.
    const ZString target = folder.IsEmpty() ? name : folder + "/" + name;
    ZImageInfo bitmap;
    if (!LoadHostBitmap(fileName.Buffer(), &bitmap) || !WriteHostBitmap(target.Buffer(), &bitmap)) return 1;
    RemoveFile(fileName.Buffer());
    fileName = target;
    return 0;
}

void SetConvertTexturesToTiff(bool convert)
{
    gConvertToTiff = convert;
}

bool RegisterMediaConverters(ZVyxSdkManager* manager)
{
    if (!manager) return false;
    ZMediaConverterRegistry* registry = manager->GetMediaConverterRegistryCount() > 0
                                            ? manager->GetMediaConverterRegistry(0)
                                            : manager->CreateMediaConverterRegistry();
    if (!registry) return false;
    static const char* const kImageFormats[] = {"bmp", "dds", "gif", "jpg", "jpe", "jpeg", "cin",
                                                "png", "psd", "rla", "rpf", "rgb", "sgi", "tga"};
    for (const char* format : kImageFormats)
        registry->Register(ZString(format), ConvertImageToTiff);
    registry->Register(ZString("tif"), ConvertTiff);
    registry->Register(ZString("tiff"), ConvertTiff);
    registry->Register(ZString("yuv"), ConvertImageToTiff);
    return true;
}
} // namespace vyxplugins_200602
