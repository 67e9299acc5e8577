// TIFF pictures read and written through libtiff: 8-bit samples, contiguous planes, one row per
// strip when written.
#include "sdk/base/ZFileUtils.h"
#include "sdk/base/ZHookMemory.h"
#include "sdk/io/ZVyxMediaConverter.h"

#include <cstring>
#include <strings.h>
#include <tiffio.h>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
struct TiffCloser
{
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// The layout of the rows of a picture we read: bytes per row in a strip, and the subsampling.
struct TiffLayout
{
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    uint16_t mSamples = 0;
    uint16_t mPhotometric = 0;
    uint16_t mHorizontal = 1;
    uint32_t mRowsPerStrip = 0;
    uint64_t mRowBytes = 0; // one row as stored
};

// The tags that decide whether we can read the picture; false for anything we do not read.
bool ReadTiffLayout(TIFF* tif, TiffLayout& layout)
{
    uint16_t bits = 0, planar = PLANARCONFIG_CONTIG, vertical = 1;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &layout.mWidth) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &layout.mHeight) ||
        !TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &layout.mPhotometric))
        return false;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &layout.mSamples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &layout.mRowsPerStrip);
    // Absent, the subsampling is taken as none (libtiff's own default would be 2 by 2).
    if (!TIFFGetField(tif, TIFFTAG_YCBCRSUBSAMPLING, &layout.mHorizontal, &vertical))
        layout.mHorizontal = vertical = 1;
    if (TIFFIsTiled(tif) || bits != 8 || planar != PLANARCONFIG_CONTIG || layout.mRowsPerStrip < 1) return false;
    if (layout.mWidth < 1 || layout.mHeight < 1 || layout.mWidth > uint32_t(INT32_MAX) ||
        layout.mHeight > uint32_t(INT32_MAX))
        return false;
    if (layout.mPhotometric == PHOTOMETRIC_RGB)
    {
        layout.mHorizontal = 1;
        if (layout.mSamples != 3 && layout.mSamples != 4) return false;
        layout.mRowBytes = uint64_t(layout.mWidth) * layout.mSamples;
        return true;
    }
    if (layout.mPhotometric != PHOTOMETRIC_YCBCR || layout.mSamples != 3) return false;
    if (layout.mHorizontal > 2 || layout.mHorizontal < 1 || vertical != 1) return false;
    // Groups of h luma samples, then Cb and Cr; the last group is padded to h samples.
    const uint64_t groups = (uint64_t(layout.mWidth) + layout.mHorizontal - 1) / layout.mHorizontal;
    layout.mRowBytes = groups * (layout.mHorizontal + 2);
    return true;
}

// One stored row into pixels of Y, Cb, Cr triples (or the row as it is for RGB).
void UnpackTiffRow(const TiffLayout& layout, const unsigned char* row, unsigned char* out)
{
    if (layout.mPhotometric == PHOTOMETRIC_RGB || layout.mHorizontal == 1)
    {
        std::memcpy(out, row, size_t(layout.mWidth) * layout.mSamples);
        return;
    }
    const uint32_t h = layout.mHorizontal;
    for (uint32_t x = 0; x < layout.mWidth; ++x)
    {
        const unsigned char* group = row + size_t(x / h) * (h + 2);
        out[0] = group[x % h];
        out[1] = group[h];
        out[2] = group[h + 1];
        out += 3;
    }
}
} // namespace

bool ReadTiffImage(const ZString& fileName, ZImageInfo* image, bool removeAfterReading)
{
    if (!image) return false;
    TiffHandle tif(TIFFOpen(fileName.Buffer(), "r"));
    TiffLayout layout;
    if (!tif)
    {
        image->Reset();
        return false;
    }
    if (!ReadTiffLayout(tif.get(), layout))
    {
        image->Reset();
        return false;
    }
    const int format = layout.mPhotometric == PHOTOMETRIC_YCBCR ? ZImageInfo::eYCbCr : ZImageInfo::eRGB;
    image->SetImage(int(layout.mWidth), int(layout.mHeight), true, format, layout.mSamples);
    if (!image->GetPixels())
    {
        image->Reset();
        return false;
    }
    // A strip never holds more rows than the picture, whose size the image bounds already.
    const uint32_t stripRows = layout.mRowsPerStrip < layout.mHeight ? layout.mRowsPerStrip : layout.mHeight;
    const uint64_t stripBytes = uint64_t(stripRows) * layout.mRowBytes;
    if (stripBytes > ZImageInfo::kMaxPixelBytes * 2 || stripBytes > uint64_t(INT32_MAX))
    {
        image->Reset();
        return false;
    }
    ZHookBuffer<unsigned char> strip = ZMakeHookBuffer<unsigned char>(size_t(stripBytes));
    bool ok = strip != nullptr;
    unsigned char* out = image->GetPixels();
    const size_t outRow = image->GetRowSize();
    for (uint32_t row = 0; ok && row < layout.mHeight; row += stripRows)
    {
        const uint32_t rows = layout.mHeight - row < stripRows ? layout.mHeight - row : stripRows;
        const tmsize_t want = tmsize_t(uint64_t(rows) * layout.mRowBytes);
        const uint32_t index = TIFFComputeStrip(tif.get(), row, 0);
        // A strip that is missing, damaged or short ends the read.
        ok = index < TIFFNumberOfStrips(tif.get()) && TIFFReadEncodedStrip(tif.get(), index, strip.get(), want) == want;
        for (uint32_t r = 0; ok && r < rows; ++r)
        {
            UnpackTiffRow(layout, strip.get() + size_t(r) * layout.mRowBytes, out);
            out += outRow;
        }
    }
    tif.reset();
    if (!ok)
    {
        image->Reset();
        return false;
    }
    if (removeAfterReading) RemoveFile(fileName.Buffer());
    return true;
}

bool WriteTiffImage(const ZString& fileName, bool compress, ZImageInfo* image)
{
    if (!image || image->GetWidth() < 1 || image->GetChannelCount() < 1 || image->GetHeight() < 0 ||
        (image->GetHeight() > 0 && !image->GetPixels()))
        return false;
    TiffHandle tif(TIFFOpen(fileName.Buffer(), "w"));
    if (!tif) return false;
    TIFF* t = tif.get();
    const bool ycbcr = image->GetPixelFormat() == ZImageInfo::eYCbCr;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(image->GetWidth()));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(image->GetHeight()));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(image->GetChannelCount()));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(t, TIFFTAG_COMPRESSION, compress ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, ycbcr ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB);
    // Our YCbCr pixels are whole triples; without the tag a reader assumes 2 by 2.
    if (ycbcr) TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, uint16_t(1), uint16_t(1));
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(1));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 72.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 72.0f);
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, uint32_t(0));
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (image->GetChannelCount() == 4)
    {
        const uint16_t extra[1] = {EXTRASAMPLE_ASSOCALPHA};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
    }
    const size_t rowBytes = size_t(image->GetWidth()) * size_t(image->GetChannelCount());
    // A codec may change the row it is given: it gets a copy, never the image's pixels.
    ZHookBuffer<unsigned char> row = ZMakeHookBuffer<unsigned char>(rowBytes);
    bool ok = row != nullptr;
    for (int y = 0; ok && y < image->GetHeight(); ++y)
    {
        std::memcpy(row.get(), image->GetPixels() + size_t(y) * rowBytes, rowBytes);
        if (TIFFWriteScanline(t, row.get(), uint32_t(y), 0) < 0)
        {
            TIFFError("WriteFile", "failure in WriteScanline\n");
            ok = false;
        }
    }
    // The close writes the directory: a failure there is a failed write too.
    ok = TIFFFlush(t) == 1 && ok;
    tif.reset();
    return ok;
}

bool IsCompressedTiff(const ZString& fileName)
{
    const ZString extension = ExtractFileExtension(fileName.Buffer());
    if (strcasecmp(extension.Buffer(), "tif") != 0 && strcasecmp(extension.Buffer(), "tiff") != 0) return false;
    TiffHandle tif(TIFFOpen(fileName.Buffer(), "r"));
    if (!tif) return false;
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &compression);
    return compression != COMPRESSION_NONE;
}
} // namespace vyxplugins_200602
