/*
 * Reads C3D header fields and parameter entries through a one-block buffer, and writes entries in
 * DEC form. To read, a caller opens a stream, sets mProcessor, calls ReadHeaderBlock, moves to the
 * first entry and calls NextParameter until it returns null. Words and floats pass through
 * SwapWord and ConvertFloat on the way in, so stored values are in Intel form whatever the file
 * uses. Writing goes straight to mStream without the buffer; mWriteFailed gathers errors across
 * calls, and CloseStream commits a new file only when there were none.
 */
#include "sdk/formats/motion/ZViconLoader.h"

#include "platform/Folders.h"

#include <cmath>
#include <cstring>
#include <sys/stat.h>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The bytes an entry whose offset ends the list may still hold: what an offset can announce.
constexpr long long kLastEntryLimit = 32767 - 2;

int SignByte(int type)
{
    return type == kViconDec ? 1 : type == kViconMips ? 0 : 3;
}

bool IsViconZero(int type, const uint8_t* p)
{
    // Zero whatever the sign: every bit but the sign bit clear, in the type's own layout.
    switch (type)
    {
    case kViconDec: return p[0] == 0 && (p[1] & 0x7F) == 0 && p[2] == 0 && p[3] == 0;
    case kViconMips: return (p[0] & 0x7F) == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0;
    default: return p[0] == 0 && p[1] == 0 && p[2] == 0 && (p[3] & 0x7F) == 0;
    }
}
} // namespace

// ---- parameters ----

double ZViconParameter::GetValue(int index) const
{
    if (index < 0 || index >= GetValueCount()) return 0.0;
    const uint8_t* p = mData.Data() + static_cast<size_t>(index) * GetElementSize();
    switch (mType)
    {
    case eWord:
    {
        int16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case eReal:
    {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    default: return *p;
    }
}

int ZViconParameter::GetRowWidth() const
{
    return mDimensions.GetCount() > 0 ? mDimensions[0] : 1;
}

// Multiplies the sizes after the first: {4, 10, 2} gives 20 rows, a single size {16} gives 1.
// Stopping once the product passes the int range keeps it from overflowing 64 bits.
int ZViconParameter::GetRowCount() const
{
    long long rows = 1;
    for (int i = 1; i < mDimensions.GetCount() && rows <= 0x7fffffff; ++i)
        rows *= mDimensions[i];
    return rows > 0x7fffffff ? 0x7fffffff : static_cast<int>(rows);
}

ZString ZViconParameter::GetRow(int r) const
{
    const long long width = GetRowWidth();
    const long long from = width * r;
    if (mType != eText || r < 0 || from >= mData.GetCount()) return ZString("");
    // The last row may be cut short: with width 4 and 10 bytes read, row 2 starts at 8 and has 2
    // bytes.
    const long long n = from + width <= mData.GetCount() ? width : mData.GetCount() - from;
    return ZString(reinterpret_cast<const char*>(mData.Data()) + from, static_cast<int>(n));
}

// ---- conversions ----

void ZViconLoaderBase::ConvertFloat(int from, int to, const uint8_t* in, uint8_t* out)
{
    if (from == to)
    {
        std::memcpy(out, in, 4);
        return;
    }
    struct Rule
    {
        int from, to;
        int position[4];
        int adjusted;
        int amount;
    };
    // Byte in[i] goes to out[position[i]], then amount is added to the byte holding the sign and
    // the upper exponent bits. One step there changes the exponent by 2, the difference between
    // the IEEE and DEC forms. Intel 1.0 is 00 00 80 3F; reordered it is 80 3F 00 00, and the +1
    // makes it DEC 80 40 00 00.
    static const Rule kRules[] = {
        {kViconIntel, kViconDec, {2, 3, 0, 1}, 1, +1}, {kViconDec, kViconIntel, {2, 3, 0, 1}, 3, -1},
        {kViconIntel, kViconMips, {3, 2, 1, 0}, 0, 0}, {kViconMips, kViconIntel, {3, 2, 1, 0}, 3, 0},
        {kViconDec, kViconMips, {1, 0, 3, 2}, 0, -1},  {kViconMips, kViconDec, {1, 0, 3, 2}, 1, +1},
    };
    // Zero has to be caught before the table: the +1 of a change to DEC would turn it into a small
    // nonzero number.
    if (IsViconZero(from, in))
    {
        // A zero keeps its sign, except in DEC, where a signed zero is a reserved operand.
        std::memset(out, 0, 4);
        if (to != kViconDec && (in[SignByte(from)] & 0x80)) out[SignByte(to)] = 0x80;
        return;
    }
    for (const Rule& r : kRules)
    {
        if (r.from != from || r.to != to) continue;
        for (int i = 0; i < 4; ++i)
            out[r.position[i]] = in[i];
        out[r.adjusted] = static_cast<uint8_t>(out[r.adjusted] + r.amount);
        return;
    }
    std::memcpy(out, in, 4);
}

// Intel and DEC both store the low byte first, so bytes change places only when exactly one side
// is MIPS.
void ZViconLoaderBase::SwapWord(int from, int to, uint8_t* bytes)
{
    if (from != to && (from == kViconMips || to == kViconMips))
    {
        const uint8_t b = bytes[0];
        bytes[0] = bytes[1];
        bytes[1] = b;
    }
}

void ZViconLoaderBase::ToDecFloat(float value, uint8_t* out)
{
    uint8_t in[4];
    std::memcpy(in, &value, 4);
    ConvertFloat(kViconIntel, kViconDec, in, out);
}

// A byte of 84 gives 1, Intel. A null stream, a failed seek or a file too short gives 0, and other
// bytes can give numbers outside the enum, so the caller has to check the result. The stream moves
// without the block buffer knowing, so this belongs before ReadHeaderBlock, which resets the
// buffer state.
int ZViconLoaderBase::GetProcessorType(FILE* stream)
{
    if (!stream || fseek(stream, 515, SEEK_SET) != 0) return 0;
    const int c = fgetc(stream);
    fseek(stream, 0, SEEK_SET);
    return c == EOF ? 0 : c - 83;
}

// ---- streams ----

ZViconLoaderBase::~ZViconLoaderBase()
{
    // An unfinished atomic write is dropped, not committed. This comes first because the writer
    // owns its stream: AbortStream sets mStream to null, which leaves fclose only the streams
    // opened directly.
    AbortStream();
    if (mStream) fclose(mStream);
}

bool ZViconLoaderBase::OpenStream(const char* path, const char* mode)
{
    // Closing commits a pending write if nothing failed; to drop it instead, AbortStream has to be
    // called before opening again.
    if (mStream || mAtomic) CloseStream();
    mWriteFailed = false;
    mBlock = -1;
    mValid = mPosition = 0;
    mEnd = false;
    mStreamSize = -1;
    if (!path || !mode) return false;
    struct stat st;
    const bool special = stat(path, &st) == 0 && !S_ISREG(st.st_mode);
    if (mode[0] == 'w' && !special)
    {
        mAtomic = ZNew<vyxplatform::AtomicFileWriter>();
        mStream = mAtomic ? mAtomic->Begin(path) : nullptr;
        if (!mStream) AbortStream();
    }
    else
    {
        mStream = fopen(path, mode);
        // The size of a regular file only: a device or pipe may answer a seek with no size.
        if (mStream && mode[0] == 'r' && !special && fseeko(mStream, 0, SEEK_END) == 0)
        {
            mStreamSize = ftello(mStream);
            if (fseeko(mStream, 0, SEEK_SET) != 0) mStreamSize = -1;
        }
    }
    return mStream != nullptr;
}

bool ZViconLoaderBase::OpenMemoryStream(const void* data, size_t size)
{
    if (mStream || mAtomic) CloseStream();
    mBlock = -1;
    mValid = mPosition = 0;
    mEnd = false;
    mStreamSize = -1;
    if (!data || size == 0) return false;
    // fmemopen works on the caller's bytes without copying them, so data has to stay alive until
    // the stream is closed.
    mStream = fmemopen(const_cast<void*>(data), size, "rb");
    if (mStream) mStreamSize = static_cast<long long>(size);
    return mStream != nullptr;
}

bool ZViconLoaderBase::CloseStream()
{
    bool ok = false;
    if (mAtomic)
    {
        ok = !mWriteFailed && mAtomic->Commit();
        if (!ok) mAtomic->Abort();
        ZDelete(mAtomic);
        mAtomic = nullptr;
    }
    else if (mStream)
    {
        ok = fclose(mStream) == 0 && !mWriteFailed;
    }
    mStream = nullptr;
    mStreamSize = -1;
    return ok;
}

void ZViconLoaderBase::AbortStream()
{
    if (!mAtomic) return;
    mAtomic->Abort();
    ZDelete(mAtomic);
    mAtomic = nullptr;
    mStream = nullptr;
}

// ---- block reader ----

bool ZViconLoaderBase::FillNext()
{
    if (mEnd || !mStream) return false;
    // A short read at the end of the file still succeeds, with mValid below kBlockSize; only an
    // empty read sets mEnd.
    const size_t n = fread(mBuffer, 1, kBlockSize, mStream);
    ++mBlock;
    mPosition = 0;
    mValid = static_cast<int>(n);
    if (n == 0) mEnd = true;
    return n > 0;
}

bool ZViconLoaderBase::SeekBlock(int n)
{
    if (!mStream || n < 0) return false;
    if (n == mBlock && !mEnd)
    {
        mPosition = 0;
        return mValid > 0;
    }
    mEnd = false;
    // After a full block the stream already stands at the next one.
    if (!(n == mBlock + 1 && mValid == kBlockSize))
    {
        if (fseeko(mStream, static_cast<off_t>(n) * kBlockSize, SEEK_SET) != 0)
        {
            mEnd = true;
            return false;
        }
    }
    mBlock = n - 1;
    return FillNext();
}

long long ZViconLoaderBase::Tell() const
{
    return mBlock < 0 ? 0 : mBlock * kBlockSize + mPosition;
}

bool ZViconLoaderBase::ReadBytes(void* out, int n)
{
    auto* to = static_cast<uint8_t*>(out);
    while (n > 0)
    {
        if (mPosition >= mValid && !FillNext()) return false;
        const int take = mValid - mPosition < n ? mValid - mPosition : n;
        std::memcpy(to, mBuffer + mPosition, static_cast<size_t>(take));
        mPosition += take;
        to += take;
        n -= take;
    }
    return true;
}

bool ZViconLoaderBase::ReadByte(uint8_t& value)
{
    if (mPosition < mValid)
    {
        value = mBuffer[mPosition++];
        return true;
    }
    return ReadBytes(&value, 1);
}

bool ZViconLoaderBase::Skip(long long n)
{
    while (n > 0)
    {
        if (mPosition >= mValid)
        {
            // Whole blocks are passed by seeking, up to the block of the last byte passed: the
            // next byte is the following block's first, and the last may end the file.
            if (n > kBlockSize && mValid == kBlockSize && !mEnd)
            {
                // With block 3 used up and 1024 bytes to pass, blocks is 1023 / 512 = 1: block 5
                // is loaded, n drops to 512 and the loop passes that block by position. Dividing n
                // itself would ask for block 6, which fails if the file ends with block 5.
                const long long blocks = (n - 1) / kBlockSize;
                if (blocks > 0x7fffffff - 1 - mBlock) return false;
                if (!SeekBlock(static_cast<int>(mBlock + 1 + blocks))) return false;
                n -= blocks * kBlockSize;
                continue;
            }
            if (!FillNext()) return false;
        }
        const long long take = mValid - mPosition < n ? mValid - mPosition : n;
        mPosition += static_cast<int>(take);
        n -= take;
    }
    return true;
}

bool ZViconLoaderBase::ReadWord(int16_t& value)
{
    uint8_t b[2];
    if (!ReadBytes(b, 2)) return false;
    SwapWord(mProcessor, kViconIntel, b);
    value = static_cast<int16_t>(b[0] | (b[1] << 8));
    return true;
}

bool ZViconLoaderBase::ReadFloat(float& value)
{
    uint8_t in[4], out[4];
    if (!ReadBytes(in, 4)) return false;
    ConvertFloat(mProcessor, kViconIntel, in, out);
    std::memcpy(&value, out, 4);
    return true;
}

// ---- header ----

bool ZViconLoaderBase::ReadHeaderBlock()
{
    if (!mStream) return false;
    mBlock = -1;
    mValid = mPosition = 0;
    mEnd = false;
    if (!SeekBlock(0)) return false;
    uint8_t first[2];
    // This word is taken low byte first whatever mProcessor says: 02 50 has the required 5 in its
    // top four bits and gives parameter block 2.
    if (!ReadBytes(first, 2) || (first[1] >> 4) != 5) return false;
    mParameterBlock = first[0] | ((first[1] & 0x0F) << 8);
    int16_t w[5];
    for (int16_t& v : w)
        if (!ReadWord(v)) return false;
    mPointCount = static_cast<uint16_t>(w[0]);
    mAnalogPerFrame = static_cast<uint16_t>(w[1]);
    mFirstFrame = static_cast<uint16_t>(w[2]);
    mLastFrame = static_cast<uint16_t>(w[3]);
    mMaxGap = static_cast<uint16_t>(w[4]);
    int16_t dataBlock = 0, analogSamples = 0, key = 0, events = 0;
    // The reads follow the layout byte for byte: 24 bytes are used up to the frame rate, and
    // skipping 274 lands on byte 298. A field added or dropped shifts all that follow.
    if (!ReadFloat(mScale) || !ReadWord(dataBlock) || !ReadWord(analogSamples) || !ReadFloat(mFrameRate) ||
        !Skip(274) || !ReadWord(key) || !ReadWord(events))
        return false;
    mDataBlock = static_cast<uint16_t>(dataBlock);
    mAnalogSamples = static_cast<uint16_t>(analogSamples);
    // The header block has room for 18 events; a larger count is not believed.
    mEventCount = events < 0 ? 0 : (events > 18 ? 18 : events);
    // A negative scale is kept, since in C3D its sign marks points stored as floats. Zero, NaN and
    // positive values out of range get the default; the negated comparisons are what catch NaN,
    // for which < and > are both false.
    if (!(mScale < 0.0f) && !(mScale > 0.001f && mScale < 1000.0f)) mScale = 0.1449f;
    if (!(mFrameRate > 0.001f && mFrameRate < 1000.0f)) mFrameRate = 30.0f;
    // Block numbers in the file start at 1: data block 10 begins at byte 9 * 512 = 4608, and no
    // entry may start there or later. When the data doesn't follow the parameters, -1 means no
    // limit.
    mSectionEnd = mDataBlock > mParameterBlock ? static_cast<long long>(mDataBlock - 1) * kBlockSize : -1;
    return true;
}

// ---- parameter entries ----

ZViconParameter* ZViconLoaderBase::NextParameter()
{
    // Reads the entry at the current position, so the reader must not be moved between calls. The
    // returned object is allocated here and is the caller's to delete. A zero name length or
    // number ends the list.
    if (mSectionEnd >= 0 && Tell() >= mSectionEnd) return nullptr;
    uint8_t head[2];
    if (!ReadBytes(head, 2) || head[0] == 0 || head[1] == 0) return nullptr;
    // The sign of the length marks a locked entry: 0xFB is -5, a locked name of 5 characters. The
    // longest, 128 from -128, exactly fills name.
    const int nameLength = static_cast<int8_t>(head[0]);
    auto* p = new ZViconParameter;
    if (!p) return nullptr;
    p->mLocked = nameLength < 0;
    p->mNumber = static_cast<int8_t>(head[1]);
    const int length = nameLength < 0 ? -nameLength : nameLength;
    char name[128];
    int16_t offset = 0;
    if (!ReadBytes(name, length) || !ReadWord(offset))
    {
        delete p;
        return nullptr;
    }
    std::memcpy(p->mName, name, length < 31 ? length : 31);
    // An offset below 2 cannot reach a next entry: this entry is the last.
    const bool last = offset < 2;
    // The offset counts from its own two bytes, so an offset of 7 leaves 5 for type, sizes, values
    // and description. What is read below is charged to left, and the rest is skipped to reach the
    // next entry.
    long long left = last ? kLastEntryLimit : offset - 2;
    auto take = [&](int n) {
        if (n > left) return false;
        left -= n;
        return true;
    };
    bool ok = true;
    if (!p->IsGroup())
    {
        uint8_t typeAndCount[2];
        ok = take(2) && ReadBytes(typeAndCount, 2);
        p->mType = ok ? static_cast<int8_t>(typeAndCount[0]) : 0;
        const int dimCount = ok ? typeAndCount[1] : 0;
        const int size = p->GetElementSize();
        if (ok && size != 1 && size != 2 && size != 4) ok = false;
        // The product of the sizes is taken in 64 bits and stopped once it exceeds what the
        // entry can hold: the values kept are those the entry's bytes really carry.
        unsigned long long product = 1;
        for (int d = 0; ok && d < dimCount; ++d)
        {
            uint8_t dim = 0;
            ok = take(1) && ReadByte(dim) && p->mDimensions.Add(dim) >= 0;
            if (product <= static_cast<unsigned long long>(kLastEntryLimit) + 1) product *= dim;
        }
        if (ok)
        {
            // A real with sizes {3, 100} declares 300 values, but with 400 bytes left only 100
            // fit, so 100 are kept.
            const unsigned long long fits = static_cast<unsigned long long>(left) / static_cast<unsigned>(size);
            const int count = static_cast<int>(product < fits ? product : fits);
            if (count > 0 && p->mData.SetCount(count * size) < 0) ok = false;
            for (int i = 0; ok && i < count; ++i)
            {
                uint8_t* at = p->mData.Data() + static_cast<size_t>(i) * size;
                if (size == 1)
                {
                    ok = ReadByte(*at);
                    if (ok && p->mType == ZViconParameter::eByte) *at = *at ? 1 : 0;
                }
                else if (size == 2)
                {
                    int16_t v = 0;
                    ok = ReadWord(v);
                    std::memcpy(at, &v, 2);
                }
                else
                {
                    float v = 0.0f;
                    ok = ReadFloat(v);
                    std::memcpy(at, &v, 4);
                }
            }
            left -= static_cast<long long>(count) * size;
        }
    }
    if (ok && left >= 1 && !last)
    {
        uint8_t descriptionLength = 0;
        char text[256];
        take(1);
        // A length beyond the entry's end is not followed: the entry is kept without a
        // description, and left still leads to the next entry.
        if (ReadByte(descriptionLength) && descriptionLength <= left && ReadBytes(text, descriptionLength))
        {
            left -= descriptionLength;
            p->mDescription = ZString(text, descriptionLength);
        }
    }
    if (!ok || last || !Skip(left))
    {
        // An entry cut short by the end of the file ends the list with it.
        if (!ok)
        {
            delete p;
            return nullptr;
        }
        // A limit at the current position makes the next call return null, while this entry is
        // still handed out.
        mSectionEnd = Tell();
    }
    return p;
}

// ---- writing ----

bool ZViconLoaderBase::WriteBytes(const void* data, size_t n)
{
    // The flag stays set until OpenStream clears it, so WriteParameter can ignore single results
    // and learn of an earlier failure from its last write.
    if (!mStream || (n > 0 && fwrite(data, 1, n, mStream) != n)) mWriteFailed = true;
    return !mWriteFailed;
}

bool ZViconLoaderBase::WriteByte(int value)
{
    const uint8_t b = static_cast<uint8_t>(value);
    return WriteBytes(&b, 1);
}

bool ZViconLoaderBase::WriteWord(int value)
{
    const uint8_t b[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF)};
    return WriteBytes(b, 2);
}

bool ZViconLoaderBase::WriteDecFloat(float value)
{
    uint8_t b[4];
    ToDecFloat(value, b);
    return WriteBytes(b, 4);
}

bool ZViconLoaderBase::WriteZeros(long long n)
{
    static const uint8_t kZeros[kBlockSize] = {};
    while (n > 0)
    {
        const long long part = n < kBlockSize ? n : kBlockSize;
        if (!WriteBytes(kZeros, static_cast<size_t>(part))) return false;
        n -= part;
    }
    return true;
}

long long ZViconLoaderBase::WritePosition() const
{
    return mStream ? ftello(mStream) : -1;
}

bool ZViconLoaderBase::WriteWordAt(long long position, int value)
{
    // The end is remembered so that the next write continues there; a stream left at the patched
    // place would overwrite finished data.
    const long long end = WritePosition();
    if (end < 0 || fseeko(mStream, position, SEEK_SET) != 0 || !WriteWord(value) ||
        fseeko(mStream, end, SEEK_SET) != 0)
        mWriteFailed = true;
    return !mWriteFailed;
}

bool ZViconLoaderBase::WriteByteAt(long long position, int value)
{
    const long long end = WritePosition();
    if (end < 0 || fseeko(mStream, position, SEEK_SET) != 0 || !WriteByte(value) ||
        fseeko(mStream, end, SEEK_SET) != 0)
        mWriteFailed = true;
    return !mWriteFailed;
}

// The entry's length isn't known until the values are out, so the offset word is written as 0 and
// filled in last. A group has neither type nor values. The name needs 1 to 127 characters, because
// NextParameter reads the length as a signed byte and stops at 0.
bool ZViconLoaderBase::WriteParameter(const char* name, int number, int type, const int* dims, int dimCount,
                                      const void* values, int valueCount)
{
    const int length = static_cast<int>(std::strlen(name));
    WriteByte(length);
    WriteByte(number);
    WriteBytes(name, static_cast<size_t>(length));
    const long long offsetAt = WritePosition();
    WriteWord(0);
    if (number > 0)
    {
        WriteByte(type);
        WriteByte(dimCount);
        for (int d = 0; d < dimCount; ++d)
            WriteByte(dims[d]);
        const auto* v = static_cast<const uint8_t*>(values);
        for (int i = 0; i < valueCount; ++i)
        {
            if (type == ZViconParameter::eWord)
            {
                int16_t w;
                std::memcpy(&w, v + 2 * i, 2);
                WriteWord(w);
            }
            else if (type == ZViconParameter::eReal)
            {
                float f;
                std::memcpy(&f, v + 4 * i, 4);
                WriteDecFloat(f);
            }
            else
            {
                WriteByte(v[i]);
            }
        }
    }
    WriteByte(0); // no description
    // The offset counts from its own position: a single word value without sizes gives 2 + 1 + 1 +
    // 2 + 1 = 7. It has to fit a signed word, and a longer entry returns false without setting
    // mWriteFailed, so the caller has to check this result.
    const long long end = WritePosition();
    if (offsetAt < 0 || end < 0 || end - offsetAt > 32767) return false;
    return WriteWordAt(offsetAt, static_cast<int>(end - offsetAt));
}
} // namespace vyxplugins_200602
