#pragma once
// The C3D file at the level of its layout: 512-byte blocks, the header block, the parameter
// section of groups and parameters with typed multi-dimensional values, the point data, and the
// three processor formats (Intel, DEC, MIPS) with their byte orders and float formats. It knows
// nothing of scenes or markers.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/base/ZString.h"

#include <cstdint>
#include <cstdio>

namespace vyxplatform
{
class AtomicFileWriter;
}

namespace vyxplugins_200602
{
enum EViconProcessor
{
    kViconIntel = 1,
    kViconDec = 2,
    kViconMips = 3
};

// One parameter-section entry: a group (number < 0) or a parameter of group number.
class ZViconParameter : public vyxplugins_200602_ZBaselib::ZHookAllocated
{
public:
    enum EType
    {
        eText = -1,
        eByte = 1,
        eWord = 2,
        eReal = 4
    };
    char mName[32] = {};
    bool mLocked = false;
    int mNumber = 0;
    int mType = 0;
    // Sizes as the file gives them, the first varying fastest; empty for a single value.
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<int> mDimensions{8};
    // The values read (text and bytes as bytes, words as int16_t, reals as float); a declared
    // size beyond what the entry holds leaves the rest out.
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<uint8_t> mData{64};
    vyxplugins_200602_ZBaselib::ZString mDescription;

    bool IsGroup() const { return mNumber < 0; }
    int GetElementSize() const { return mType == eText || mType == eByte ? 1 : mType; }
    // Values read (at most the product of the sizes).
    int GetValueCount() const { return GetElementSize() > 0 ? mData.GetCount() / GetElementSize() : 0; }
    double GetValue(int index) const;
    // Rows of a text parameter: the first size is the width, the others the row count.
    int GetRowWidth() const;
    int GetRowCount() const;
    // Row r of a text parameter, as far as it was read ("" beyond).
    vyxplugins_200602_ZBaselib::ZString GetRow(int r) const;
};

class ZViconLoaderBase
{
public:
    static constexpr int kBlockSize = 512;
    ZViconLoaderBase() = default;
    virtual ~ZViconLoaderBase();
    ZViconLoaderBase(const ZViconLoaderBase&) = delete;
    ZViconLoaderBase& operator=(const ZViconLoaderBase&) = delete;

    // The four bytes of a float of one processor type in another's form; a zero stays zero.
    static void ConvertFloat(int from, int to, const uint8_t* in, uint8_t* out);
    // The two bytes of a word of one processor type in another's order.
    static void SwapWord(int from, int to, uint8_t* bytes);
    // An IEEE float in DEC bytes, as everything written is.
    static void ToDecFloat(float value, uint8_t* out);

    // The type byte at offset 515 less 83; the stream is put back at its start.
    static int GetProcessorType(FILE* stream);
    bool ReadHeaderBlock();
    // Makes 0-based block n current, its first byte next.
    bool SeekBlock(int n);
    // The next entry of the parameter section, or null at the end of the list (or of what the
    // section may hold).
    ZViconParameter* NextParameter();

    bool ReadByte(uint8_t& value);
    bool ReadBytes(void* out, int n);
    bool Skip(long long n);
    bool ReadWord(int16_t& value);
    bool ReadFloat(float& value);

    // Header values.
    int mParameterBlock = 0;
    int mPointCount = 0;
    int mAnalogPerFrame = 0;
    int mFirstFrame = 0;
    int mLastFrame = 0;
    int mMaxGap = 0;
    float mScale = 0.0f;
    int mDataBlock = 0;
    int mAnalogSamples = 0;
    float mFrameRate = 0.0f;
    int mEventCount = 0;
    int mProcessor = kViconIntel;

protected:
    // Opens for reading ("rb") or, for "wb", a file that replaces its target only when complete.
    bool OpenStream(const char* path, const char* mode);
    bool OpenMemoryStream(const void* data, size_t size);
    // False when the stream was not open or what was written did not reach the file.
    bool CloseStream();
    void AbortStream();
    bool IsStreamOpen() const { return mStream != nullptr; }
    // The stream position of the next byte to read.
    long long Tell() const;
    // The bytes of the stream being read; -1 when unknown (a pipe, or a stream being written).
    long long StreamSize() const { return mStreamSize; }

    // Writing: false once anything failed to reach the stream.
    bool WriteBytes(const void* data, size_t n);
    bool WriteByte(int value);
    bool WriteWord(int value);
    bool WriteDecFloat(float value);
    bool WriteZeros(long long n);
    bool WriteWordAt(long long position, int value);
    bool WriteByteAt(long long position, int value);
    long long WritePosition() const;
    bool WriteFailed() const { return mWriteFailed; }
    // An entry with its offset word; values given as they are to be stored.
    bool WriteParameter(const char* name, int number, int type, const int* dims, int dimCount, const void* values,
                        int valueCount);

    FILE* mStream = nullptr;

private:
    bool FillNext();

    vyxplatform::AtomicFileWriter* mAtomic = nullptr;
    uint8_t mBuffer[kBlockSize] = {};
    int mPosition = 0;
    int mValid = 0;
    long long mBlock = -1;
    bool mEnd = false;
    bool mWriteFailed = false;
    long long mStreamSize = -1;
    // Where the entries may not go: the data section when it follows the parameters.
    long long mSectionEnd = -1;
};
} // namespace vyxplugins_200602
