/*
 * Offers two byte files with much the same calls: one over a C stdio stream, one over a caller's
 * memory block. Typed reads go through ReadValue, and VPrintf formats the whole text with
 * ZFormattedText before handing it to Write. The stream file remembers the direction of the last
 * transfer, because stdio needs a flush or seek between writing and reading, and notes lost output
 * in its handle so that Close still reports it after the stream's error flag was cleared. The
 * memory file keeps mPosition at or below mSize, and its subtractions for the remaining space rely
 * on that.
 */
#include "sdk/base/ZFile.h"

#include <cstring>
#include <unistd.h>

namespace vyxplugins_200602_ZBaselib
{
namespace
{
void ReverseBytes(void* p, size_t n)
{
    uint8_t* b = static_cast<uint8_t*>(p);
    for (size_t i = 0; i < n / 2; ++i)
    {
        uint8_t t = b[i];
        b[i] = b[n - 1 - i];
        b[n - 1 - i] = t;
    }
}
} // namespace

bool OpenFileUtf8(ZFileHandle* handle, const char* name, const char* mode)
{
    if (!handle) return false;
    handle->mStream = nullptr;
    if (!name || !name[0] || !mode) return false;
    // Text mode means nothing here; drop the "t" so only the characters the C library defines
    // reach it.
    char plain[16];
    // At most 15 characters are kept, leaving room for the zero. "w+t" becomes "w+", while "t"
    // alone becomes empty and is refused below.
    size_t n = 0;
    for (const char* m = mode; *m && n + 1 < sizeof plain; ++m)
        if (*m != 't') plain[n++] = *m;
    plain[n] = 0;
    if (n == 0 || (plain[0] != 'r' && plain[0] != 'w' && plain[0] != 'a')) return false;
    handle->mStream = fopen(name, plain);
    return handle->mStream != nullptr;
}

ZFormattedText::ZFormattedText(const char* format, va_list args)
{
    if (!format) return;
    // The first vsnprintf uses up args, so the second pass needs its own copy.
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(mInline, sizeof mInline, format, args);
    // The result is the length without the zero, so a text of exactly sizeof mInline characters
    // already needs the heap. A formatting error or a failed allocation ends as a negative
    // mLength.
    if (n >= static_cast<int>(sizeof mInline))
    {
        mHeap = static_cast<char*>(ZMalloc(static_cast<size_t>(n) + 1));
        if (mHeap && vsnprintf(mHeap, static_cast<size_t>(n) + 1, format, copy) == n)
            mText = mHeap;
        else
            n = -1;
    }
    va_end(copy);
    mLength = n;
}

ZFormattedText::~ZFormattedText()
{
    ZFree(mHeap);
}

// ---------------------------------------------------------------------------------------------

ZFile::ZFile() : mHandle(ZNew<ZFileHandle>()) {}

ZFile::~ZFile()
{
    // The result of fclose is dropped here; a caller who must know whether the last bytes were
    // written has to call Close first.
    if (mHandle && mHandle->mOpen) fclose(mHandle->mStream);
    ZDelete(mHandle);
}

bool ZFile::Open(const char* name, const char* mode)
{
    // The previous file is closed and the new name stored even when this open fails.
    if (mHandle && mHandle->mOpen) Close();
    mFileName = name ? name : "";
    if (!mHandle) return false;
    mHandle->mOpen = OpenFileUtf8(mHandle, name, mode);
    return mHandle->mOpen;
}

bool ZFile::Open(const char* name, int mode, bool text)
{
    static const char* const kModes[] = {"r", "w", "w+", "a"};
    if (mode < 0 || mode > 3)
    {
        if (mHandle && mHandle->mOpen) Close();
        mFileName = name ? name : "";
        return false;
    }
    // Two mode characters, the t or b and the zero fill it exactly: mode 2 without text gives
    // "w+b".
    char modeText[4];
    snprintf(modeText, sizeof modeText, "%s%c", kModes[mode], text ? 't' : 'b');
    return Open(name, modeText);
}

bool ZFile::Close()
{
    // A closed file answers true, so a failure is reported by the first Close only.
    if (!mHandle || !mHandle->mOpen) return true;
    mHandle->mOpen = false;
    mHandle->mLastTransfer = 0;
    // A failed flush (before or now) leaves only the error flag: fclose alone would answer 0.
    bool ok = !mHandle->mLost && fflush(mHandle->mStream) == 0 && !ferror(mHandle->mStream);
    // Taken before fclose can overwrite errno. After an earlier loss, the reason stored then wins.
    int reason = mHandle->mLost ? mHandle->mLostReason : ok ? 0 : errno;
    if (fclose(mHandle->mStream) != 0)
    {
        if (ok) reason = errno;
        ok = false;
    }
    mHandle->mStream = nullptr;
    mHandle->mWritten = mHandle->mLost = false;
    mHandle->mLostReason = 0;
    // The reason of the first failure, not of a later call that found the stream broken.
    if (!ok && reason) errno = reason;
    return ok;
}

size_t ZFile::Read(void* buffer, size_t count)
{
    if (!IsOpen() || !buffer || !count) return 0;
    // C streams need a flush or a seek between a write and a following read; a failure here is
    // noted for Close.
    if (mHandle->mLastTransfer == 2 && fflush(mHandle->mStream) != 0) mHandle->MarkLost();
    mHandle->mLastTransfer = 1;
    // The unlocked form takes no stream lock, so threads sharing one file have to lock around it.
    return fread_unlocked(buffer, 1, count, mHandle->mStream);
}

char* ZFile::ReadString(char* buffer, int size)
{
    if (!IsOpen() || !buffer || size < 1) return nullptr;
    if (mHandle->mLastTransfer == 2 && fflush(mHandle->mStream) != 0) mHandle->MarkLost();
    mHandle->mLastTransfer = 1;
    return fgets(buffer, size, mHandle->mStream);
}

// A short read leaves in the value whatever the stream delivered; callers check
// IsEndOfFile or GetError.
template <class T> T ZFile::ReadValue(T* value, bool swap)
{
    // Stands in for a null value, so the bytes are consumed either way.
    T local = 0;
    T* v = value ? value : &local;
    if (!IsOpen()) return 0;
    Read(v, sizeof(T));
    // On a little-endian machine the bytes 01 02 03 04 give 0x04030201, and with swap 0x01020304.
    if (swap) ReverseBytes(v, sizeof(T));
    return *v;
}

int32_t ZFile::ReadInt32(int32_t* value, bool swap)
{
    return ReadValue(value, swap);
}
uint32_t ZFile::ReadUInt32(uint32_t* value, bool swap)
{
    return ReadValue(value, swap);
}
int16_t ZFile::ReadInt16(int16_t* value, bool swap)
{
    return ReadValue(value, swap);
}
uint16_t ZFile::ReadUInt16(uint16_t* value, bool swap)
{
    return ReadValue(value, swap);
}
int8_t ZFile::ReadInt8(int8_t* value)
{
    return ReadValue(value, false);
}
uint8_t ZFile::ReadUInt8(uint8_t* value)
{
    return ReadValue(value, false);
}

size_t ZFile::Write(const void* buffer, size_t count)
{
    if (!IsOpen() || !buffer || !count) return 0;
    // A seek by 0 satisfies the C rule for writing after reading and leaves the position where it
    // is.
    if (mHandle->mLastTransfer == 1) fseeko(mHandle->mStream, 0, SEEK_CUR);
    mHandle->mLastTransfer = 2;
    mHandle->mWritten = true;
    size_t n = fwrite_unlocked(buffer, 1, count, mHandle->mStream);
    if (n != count) mHandle->MarkLost();
    return n;
}

bool ZFile::Seek(int origin, ZFilePos offset)
{
    if (!IsOpen()) return false;
    int whence = origin == kSeekFromCurrent ? SEEK_CUR : origin == kSeekFromEnd ? SEEK_END : SEEK_SET;
    mHandle->mLastTransfer = 0;
    if (fseeko(mHandle->mStream, static_cast<off_t>(offset), whence) == 0) return true;
    // The seek flushes first; when that failed the C library dropped the buffered bytes.
    if (ferror(mHandle->mStream) && mHandle->mWritten) mHandle->MarkLost();
    return false;
}

ZFilePos ZFile::Tell()
{
    if (!IsOpen()) return 0;
    return static_cast<ZFilePos>(ftello(mHandle->mStream));
}

bool ZFile::SeekAbsolute(ZFilePos offset)
{
    return Seek(kSeekFromStart, offset);
}

bool ZFile::IsOpen()
{
    return mHandle && mHandle->mOpen;
}

const ZString& ZFile::GetFileName()
{
    return mFileName;
}

int ZFile::GetError()
{
    return IsOpen() ? ferror(mHandle->mStream) : 0;
}

void ZFile::ClearError()
{
    if (!IsOpen()) return;
    // Clearing the flag would hide a failed write from Close, so the loss is noted in the handle
    // first.
    if (ferror(mHandle->mStream) && mHandle->mWritten) mHandle->MarkLost();
    clearerr(mHandle->mStream);
}

bool ZFile::IsEndOfFile()
{
    return IsOpen() && feof(mHandle->mStream) != 0;
}

int ZFile::Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = VPrintf(format, args);
    va_end(args);
    return n;
}

int ZFile::VPrintf(const char* format, va_list args)
{
    if (!IsOpen()) return -1;
    ZFormattedText text(format, args);
    if (!text.IsValid()) return -1;
    size_t n = static_cast<size_t>(text.Length());
    if (n == 0) return 0;
    return Write(text.Text(), n) == n ? text.Length() : -1;
}

int ZFile::SetSize(ZFilePos size)
{
    if (!IsOpen() || size < 0) return -1;
    // Buffered bytes go out first; written after the cut, they could land past it and make the
    // file grow again.
    if (fflush(mHandle->mStream) != 0)
    {
        if (mHandle->mWritten) mHandle->MarkLost();
        return -1;
    }
    return ftruncate(fileno(mHandle->mStream), static_cast<off_t>(size)) == 0 ? 0 : -1;
}

// ---------------------------------------------------------------------------------------------

ZMemoryFile::ZMemoryFile() = default;

ZMemoryFile::~ZMemoryFile()
{
    ZMemoryFile::Close();
}

bool ZMemoryFile::Open(const char*, const char*)
{
    return false;
}

bool ZMemoryFile::Open(const char*, int, bool)
{
    return false;
}

// Only lets go of the block, which still belongs to the caller. mWrittenEnd keeps its value until
// the next SetBuffer.
bool ZMemoryFile::Close()
{
    mData = nullptr;
    mSize = 0;
    mPosition = 0;
    return true;
}

size_t ZMemoryFile::Read(void* buffer, size_t count)
{
    if (!buffer || !mData) return 0;
    // Cut to what is left: at position 8 of 10, a request for 5 gives 2.
    size_t n = count < mSize - mPosition ? count : mSize - mPosition;
    if (n) std::memcpy(buffer, mData + mPosition, n);
    mPosition += n;
    return n;
}

size_t ZMemoryFile::ReadBlock(void* buffer, size_t count, bool wholeOnly)
{
    if (!buffer || !mData) return 0;
    // With wholeOnly, a block that is not there in full gives 0 and the position stays.
    if (wholeOnly && mSize - mPosition < count) return 0;
    return Read(buffer, count);
}

char* ZMemoryFile::ReadString(char* buffer, int size)
{
    if (!buffer || !mData || size < 1) return nullptr;
    size_t limit = static_cast<size_t>(size) - 1, n = 0;
    while (n < limit && mPosition < mSize)
    {
        char c = static_cast<char>(mData[mPosition++]);
        buffer[n++] = c;
        if (c == '\n') break;
    }
    // At the end of the data this yields an empty text, not null, so a loop over lines has to test
    // IsEndOfFile.
    buffer[n] = 0;
    return buffer;
}

bool ZMemoryFile::ReadFixed(void* value, size_t n, bool swap)
{
    if (!mData || mSize - mPosition < n) return false;
    std::memcpy(value, mData + mPosition, n);
    if (swap) ReverseBytes(value, n);
    mPosition += n;
    return true;
}

// The value is updated only after a complete read, so a short read leaves it untouched.
template <class T> T ZMemoryFile::ReadValue(T* value, bool swap)
{
    T v;
    if (!ReadFixed(&v, sizeof v, swap)) return 0;
    if (value) *value = v;
    return v;
}

int32_t ZMemoryFile::ReadInt32(int32_t* value, bool swap)
{
    return ReadValue(value, swap);
}
uint32_t ZMemoryFile::ReadUInt32(uint32_t* value, bool swap)
{
    return ReadValue(value, swap);
}
int16_t ZMemoryFile::ReadInt16(int16_t* value, bool swap)
{
    return ReadValue(value, swap);
}
uint16_t ZMemoryFile::ReadUInt16(uint16_t* value, bool swap)
{
    return ReadValue(value, swap);
}
int8_t ZMemoryFile::ReadInt8(int8_t* value)
{
    return ReadValue(value, false);
}
uint8_t ZMemoryFile::ReadUInt8(uint8_t* value)
{
    return ReadValue(value, false);
}

size_t ZMemoryFile::Write(const void* buffer, size_t count)
{
    if (!buffer || !mData) return 0;
    size_t n = count < mSize - mPosition ? count : mSize - mPosition;
    // memmove, because the source may lie in the same block.
    if (n) std::memmove(mData + mPosition, buffer, n);
    mPosition += n;
    // A high-water mark: 10 bytes written from the start, then 3 rewritten at offset 2, leave it
    // at 10.
    if (n && mPosition > mWrittenEnd) mWrittenEnd = mPosition;
    return n;
}

bool ZMemoryFile::Seek(int origin, ZFilePos offset)
{
    if (!mData) return false;
    const ZFilePos size = static_cast<ZFilePos>(mSize);
    ZFilePos target;
    switch (origin)
    {
    case kSeekFromStart:
        target = offset;
        break;
    case kSeekFromCurrent:
        target = ZFilePosAdd(static_cast<ZFilePos>(mPosition), offset);
        break;
    case kSeekFromEnd:
        // Counts back from the end: offset 30 in 100 bytes gives 70.
        target = ZFilePosSubtract(size, offset);
        break;
    default:
        target = 0;
        break;
    }
    // Clamped rather than refused: 30 past position 90 of 100 ends at 100. SeekAbsolute refuses
    // such a target and leaves the position alone.
    mPosition = static_cast<size_t>(target < 0 ? 0 : target > size ? size : target);
    return true;
}

ZFilePos ZMemoryFile::Tell()
{
    return mData ? static_cast<ZFilePos>(mPosition) : 0;
}

bool ZMemoryFile::SeekAbsolute(ZFilePos offset)
{
    if (!mData || offset < 0 || offset > static_cast<ZFilePos>(mSize)) return false;
    mPosition = static_cast<size_t>(offset);
    return true;
}

bool ZMemoryFile::IsOpen()
{
    return mData != nullptr;
}

int ZMemoryFile::GetError()
{
    return 0;
}

void ZMemoryFile::ClearError() {}

bool ZMemoryFile::IsEndOfFile()
{
    return !mData || mPosition >= mSize;
}

int ZMemoryFile::VPrintf(const char* format, va_list args)
{
    if (!mData) return -1;
    ZFormattedText text(format, args);
    if (!text.IsValid()) return -1;
    size_t n = static_cast<size_t>(text.Length());
    // Nothing is written unless the whole text fits.
    if (n > mSize - mPosition) return -1;
    return Write(text.Text(), n) == n ? text.Length() : -1;
}

int ZMemoryFile::SetSize(ZFilePos)
{
    return -1;
}

bool ZMemoryFile::SetBuffer(void* data, size_t size)
{
    // A null block is refused and the former one stays attached. The data is not copied, so the
    // block has to stay valid until Close or another SetBuffer.
    if (!data) return false;
    mData = static_cast<uint8_t*>(data);
    mSize = size;
    mPosition = 0;
    mWrittenEnd = 0;
    return true;
}
} // namespace vyxplugins_200602_ZBaselib
