// The picture converters by extension and the TIFF routines: pictures written and read back,
// the subsampled YCbCr layout, and files whose tags the reader must not trust.
#include "sdk/io/ZVyxMediaConverter.h"
#include "tests/support/CappedHooks.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tiffio.h>
#include <unistd.h>
#include <vector>
#include <algorithm>

using namespace vyxplugins_200602;
using vyxplugins_200602_ZBaselib::ZString;

namespace
{
std::vector<unsigned char> TiffBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void SpillTiff(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Sets a tag of the first directory of a little-endian file to the value (SHORT or LONG).
void PatchTiffTag(std::vector<unsigned char>& b, uint16_t tag, uint32_t value)
{
    auto u16 = [&](size_t at) { return uint32_t(b[at] | b[at + 1] << 8); };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    const size_t ifd = u32(4);
    for (uint32_t i = 0; i < u16(ifd); ++i)
    {
        const size_t entry = ifd + 2 + 12 * i;
        if (u16(entry) != tag) continue;
        const bool shortValue = u16(entry + 2) == 3;
        for (int k = 0; k < (shortValue ? 2 : 4); ++k)
            b[entry + 8 + k] = static_cast<unsigned char>(value >> (8 * k));
        return;
    }
    ADD_FAILURE() << "no tag " << tag;
}

// A picture laid by libtiff itself, strip by strip from the bytes given.
struct TiffSpec
{
    uint32_t width = 4, height = 3;
    uint16_t samples = 3, bits = 8, photometric = PHOTOMETRIC_RGB;
    uint16_t h = 0, v = 0; // YCbCr subsampling; 0 leaves the tag out
    uint32_t rowsPerStrip = 1;
    size_t rowBytes = 12;
};

void LayTiff(const std::string& path, const TiffSpec& spec, const std::vector<unsigned char>& data)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, spec.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, spec.height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spec.samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, spec.bits);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, spec.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, spec.rowsPerStrip);
    if (spec.h) TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, spec.h, spec.v);
    for (uint32_t row = 0, strip = 0; row < spec.height; row += spec.rowsPerStrip, ++strip)
    {
        const uint32_t rows = std::min(spec.rowsPerStrip, spec.height - row);
        TIFFWriteRawStrip(tif, strip, const_cast<unsigned char*>(data.data() + row * spec.rowBytes),
                          tmsize_t(rows * spec.rowBytes));
    }
    TIFFClose(tif);
}

class TiffImageTest : public ::testing::Test
{
protected:
    std::string Path(const char* name) { return mHome.Path() + "/" + name; }
    vyxtest::TempHome mHome;
};

// A picture of the given size whose every byte says where it is.
void FillPicture(ZImageInfo& image, int width, int height, int channels)
{
    image.SetImage(width, height, true, ZImageInfo::eRGB, channels);
    for (size_t i = 0; i < image.GetPixelSize(); ++i)
        image.GetPixels()[i] = static_cast<unsigned char>(i * 7 + 3);
}
} // namespace

// RGB and RGBA, with and without Deflate: the pixels come back; RGBA carries its alpha as an
// extra sample, RGB none.
TEST_F(TiffImageTest, RgbAndRgbaRoundTripWithAndWithoutDeflate)
{
    for (int channels : {3, 4})
        for (bool compress : {false, true})
        {
            SCOPED_TRACE(testing::Message() << channels << " channels, compress " << compress);
            ZImageInfo written;
            FillPicture(written, 37, 11, channels);
            const ZString path(Path("picture.tif").c_str());
            ASSERT_TRUE(WriteTiffImage(path, compress, &written));
            EXPECT_EQ(IsCompressedTiff(path), compress);
            TIFF* tif = TIFFOpen(path.Buffer(), "r");
            uint16_t count = 0, *extra = nullptr;
            EXPECT_EQ(TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &extra) != 0, channels == 4);
            if (channels == 4)
            {
                EXPECT_EQ(extra[0], EXTRASAMPLE_ASSOCALPHA);
            }
            TIFFClose(tif);
            ZImageInfo read;
            ASSERT_TRUE(ReadTiffImage(path, &read, false));
            EXPECT_EQ(read.GetWidth(), 37);
            EXPECT_EQ(read.GetHeight(), 11);
            EXPECT_EQ(read.GetChannelCount(), channels);
            EXPECT_EQ(read.GetPixelFormat(), ZImageInfo::eRGB);
            ASSERT_EQ(read.GetPixelSize(), written.GetPixelSize());
            EXPECT_EQ(std::memcmp(read.GetPixels(), written.GetPixels(), read.GetPixelSize()), 0);
        }
}

// 4:2:2 YCbCr: groups of two luma samples, then Cb and Cr; an odd width pads its last group, and
// a strip of two rows puts its second row one stored row further (not one group short).
TEST_F(TiffImageTest, HorizontallySubsampledYCbCrIsUnpackedRowByRow)
{
    TiffSpec spec;
    spec.width = 3;
    spec.photometric = PHOTOMETRIC_YCBCR;
    spec.h = 2;
    spec.v = 1;
    spec.rowsPerStrip = 2;
    spec.rowBytes = 8; // two groups of Y Y Cb Cr
    std::vector<unsigned char> data;
    for (int row = 0; row < 3; ++row)
        for (int g = 0; g < 2; ++g)
            for (int k : {0, 1, 2, 3})
                data.push_back(static_cast<unsigned char>(100 * row + 10 * g + k));
    LayTiff(Path("yuv.tif"), spec, data);
    ZImageInfo image;
    ASSERT_TRUE(ReadTiffImage(ZString(Path("yuv.tif").c_str()), &image, false));
    EXPECT_EQ(image.GetPixelFormat(), ZImageInfo::eYCbCr);
    ASSERT_EQ(image.GetPixelSize(), 27u);
    std::vector<int> got(image.GetPixels(), image.GetPixels() + 27);
    std::vector<int> want;
    for (int row = 0; row < 3; ++row)
        for (int x = 0; x < 3; ++x)
        {
            const int group = 100 * row + 10 * (x / 2);
            want.insert(want.end(), {group + x % 2, group + 2, group + 3});
        }
    EXPECT_EQ(got, want);
}

// Pictures the reader does not take, and tags it must not trust: each is refused, quickly and
// without a large allocation, and leaves the image empty.
TEST_F(TiffImageTest, RefusedPicturesAndUntrustedTags)
{
    auto laid = [](std::function<void(TiffSpec&)> change) {
        return [change](const std::string& path) {
            TiffSpec spec;
            change(spec);
            LayTiff(path, spec, std::vector<unsigned char>(spec.height * spec.rowBytes, 9));
        };
    };
    auto patched = [](uint16_t tag, uint32_t value) {
        return [tag, value](const std::string& path) {
            ZImageInfo image;
            FillPicture(image, 4, 3, 3);
            ASSERT_TRUE(WriteTiffImage(ZString(path.c_str()), false, &image));
            std::vector<unsigned char> bytes = TiffBytes(path);
            PatchTiffTag(bytes, tag, value);
            SpillTiff(path, bytes);
        };
    };
    const struct
    {
        const char* what;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"4:1 YCbCr", laid([](TiffSpec& s) { s.photometric = PHOTOMETRIC_YCBCR, s.h = 4, s.v = 1, s.rowBytes = 6; })},
        {"2:2 YCbCr", laid([](TiffSpec& s) { s.photometric = PHOTOMETRIC_YCBCR, s.h = 2, s.v = 2, s.height = 2, s.rowBytes = 4; })},
        {"grey", laid([](TiffSpec& s) { s.photometric = PHOTOMETRIC_MINISBLACK, s.samples = 1, s.rowBytes = 4; })},
        {"palette", laid([](TiffSpec& s) { s.photometric = PHOTOMETRIC_PALETTE, s.samples = 1, s.rowBytes = 4; })},
        {"4-bit samples", laid([](TiffSpec& s) { s.bits = 4, s.rowBytes = 6; })},
        {"rows per strip 0", patched(TIFFTAG_ROWSPERSTRIP, 0)},
        {"4 GB of pixels", patched(TIFFTAG_IMAGELENGTH, 0x7fffffffu)},
        {"width past 2^31", patched(TIFFTAG_IMAGEWIDTH, 0x80000000u)},
        {"short strip",
         [](const std::string& path) {
             ZImageInfo image;
             FillPicture(image, 4, 3, 3);
             ASSERT_TRUE(WriteTiffImage(ZString(path.c_str()), false, &image));
             std::vector<unsigned char> bytes = TiffBytes(path);
             PatchTiffTag(bytes, TIFFTAG_STRIPBYTECOUNTS, 5); // three strips of 12 bytes; the first says 5
             SpillTiff(path, bytes);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = Path("refused.tif");
        c.make(path);
        vyxtest::CappedHooks cap(64 << 20);
        ZImageInfo image;
        FillPicture(image, 2, 2, 3);
        EXPECT_FALSE(ReadTiffImage(ZString(path.c_str()), &image, true));
        EXPECT_FALSE(image.IsValid());
        EXPECT_EQ(image.GetPixels(), nullptr);
        EXPECT_TRUE(std::ifstream(path).good()) << "removed after a failed read";
    }
}

// Removing after reading: only after a successful read.
TEST_F(TiffImageTest, RemovedOnlyAfterASuccessfulRead)
{
    ZImageInfo image;
    FillPicture(image, 3, 2, 3);
    const ZString path(Path("gone.tif").c_str());
    ASSERT_TRUE(WriteTiffImage(path, false, &image));
    ZImageInfo read;
    ASSERT_TRUE(ReadTiffImage(path, &read, true));
    EXPECT_FALSE(std::ifstream(path.Buffer()).good());
    EXPECT_FALSE(ReadTiffImage(path, &read, true));
}

// The extension decides before the file is opened: a compressed TIFF named .png is not one.
TEST_F(TiffImageTest, IsCompressedTiffGoesByTheExtensionFirst)
{
    ZImageInfo image;
    FillPicture(image, 3, 2, 4);
    for (const char* name : {"deflate.TIF", "deflate.tiff", "deflate.png", "deflate"})
    {
        SCOPED_TRACE(name);
        const ZString path(Path(name).c_str());
        ASSERT_TRUE(WriteTiffImage(path, true, &image));
        EXPECT_EQ(IsCompressedTiff(path), std::string(name) == "deflate.TIF" || std::string(name) == "deflate.tiff");
    }
    EXPECT_FALSE(IsCompressedTiff(ZString(Path("missing.tif").c_str())));
}

// The image record: a buffer only for a sound description below the size limit.
TEST(ImageInfo, DescriptionsAndTheirBuffers)
{
    const struct
    {
        int width, height, format, channels;
        bool valid;
    } rows[] = {{2, 3, 0, 3, true},  {2, 3, 1, 4, true},  {0, 3, 0, 3, false}, {2, -1, 0, 3, false},
                {2, 3, 2, 3, false}, {2, 3, 0, 0, false}, {1 << 14, 1 << 14, 0, 4, true},
                {1 << 14, 1 << 14, 0, 5, false}, {0x7fffffff, 0x7fffffff, 0, 4, false}};
    vyxtest::CappedHooks cap(size_t(ZImageInfo::kMaxPixelBytes) + 1);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.height << "x" << row.channels);
        ZImageInfo image;
        image.SetImage(row.width, row.height, true, row.format, row.channels);
        EXPECT_EQ(image.IsValid(), row.valid);
        EXPECT_EQ(image.HasPixels(), row.valid);
        EXPECT_EQ(image.GetPixelSize(), row.valid ? size_t(row.width) * row.height * row.channels : 0);
    }
    ZImageInfo described;
    described.SetImage(0, 0, false, 0, 4); // a description without a buffer is taken as it is
    EXPECT_TRUE(described.IsValid());
    EXPECT_FALSE(described.HasPixels());
}

namespace
{
int gCalls = 0;
int FirstConverter(int, ZString& name, ZImageInfo*)
{
    ++gCalls;
    name = "first.tif";
    return 0;
}
int SecondConverter(int, ZString& name, ZImageInfo*)
{
    ++gCalls;
    name = "second.tif";
    return 1;
}
} // namespace

// Converters by extension: any letter case, the first registration of a name kept, a failed
// conversion keeps the name change, a dot in a folder is no extension.
TEST(MediaConverterRegistry, FindsConvertersByExtension)
{
    ZMediaConverterRegistry registry(nullptr);
    registry.Register(ZString("tif"), FirstConverter);
    registry.Register(ZString("TIF"), SecondConverter);
    registry.Register(ZString("jpg"), SecondConverter);
    registry.Register(ZString("png"), nullptr);
    EXPECT_EQ(registry.GetCount(), 2);
    const struct
    {
        const char* name;
        bool converted;
        const char* after;
        int calls;
    } rows[] = {{"/maps/wood.TIF", true, "first.tif", 1},    {"wood.tif", true, "first.tif", 1},
                {"wood.Jpg", false, "second.tif", 1},        {"/maps/a.b/wood", false, "/maps/a.b/wood", 0},
                {"wood.png", false, "wood.png", 0},          {"wood.", false, "wood.", 0}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        gCalls = 0;
        ZString name(row.name);
        EXPECT_EQ(registry.Convert(0, name, nullptr), row.converted);
        EXPECT_STREQ(name.Buffer(), row.after);
        EXPECT_EQ(gCalls, row.calls);
    }
    // One entry per call, in name order: "jpg" goes, "tif" stays.
    registry.Register(ZString("bmp"), SecondConverter);
    registry.Unregister(SecondConverter);
    ZString name("x.bmp");
    EXPECT_FALSE(registry.Convert(0, name, nullptr));
    name = "x.jpg";
    gCalls = 0;
    EXPECT_FALSE(registry.Convert(0, name, nullptr));
    EXPECT_EQ(gCalls, 1);
    registry.Unregister(FirstConverter);
    EXPECT_EQ(registry.GetCount(), 1);
}

// Which files may be embedded: regular picture or movie files by extension or first bytes;
// never a link, a folder or another kind of file.
TEST_F(TiffImageTest, EmbeddableFiles)
{
    auto spill = [this](const char* name, const std::string& text) {
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    };
    const struct
    {
        std::string path;
        bool embeddable;
    } rows[] = {
        {spill("wood.JPG", "anything"), true},
        {spill("clip.mov", ""), true},
        {spill("picture.bin", std::string("\x89PNG\r\n\x1a\n", 8)), true},
        {spill("movie.dat", std::string("\0\0\0\x18" "ftypmp42", 12)), true},
        {spill("notes.txt", "password=secret"), false},
        {spill("shadow", "root:x:0:0"), false},
        {mHome.Path(), false},
        {Path("missing.png"), false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(IsEmbeddableMediaFile(row.path.c_str()), row.embeddable) << row.path;
    ASSERT_EQ(symlink(Path("wood.JPG").c_str(), Path("link.jpg").c_str()), 0);
    EXPECT_FALSE(IsEmbeddableMediaFile(Path("link.jpg").c_str()));
    EXPECT_FALSE(IsEmbeddableMediaFile(nullptr));
}
