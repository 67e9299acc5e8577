#pragma once
// The SDK's file interface: ZFile over a C stream named in UTF-8, and ZMemoryFile over a
// caller's buffer. Positions and sizes are 64-bit.
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/base/ZString.h"

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace vyxplugins_200602_ZBaselib
{
using ZFilePos = int64_t;

// Position arithmetic for seeks: a sum beyond the 64-bit range stops at its end instead of
// overflowing, so a wild offset is clamped or refused like any other position out of range.
inline ZFilePos ZFilePosAdd(ZFilePos a, ZFilePos b)
{
    ZFilePos sum;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b < 0 ? INT64_MIN : INT64_MAX;
}
inline ZFilePos ZFilePosSubtract(ZFilePos a, ZFilePos b)
{
    ZFilePos difference;
    if (!__builtin_sub_overflow(a, b, &difference)) return difference;
    return b > 0 ? INT64_MIN : INT64_MAX;
}

// Seek origins.
enum
{
    kSeekFromStart = 0,
    kSeekFromCurrent = 1,
    kSeekFromEnd = 2
};

// The stream record of a ZFile.
struct ZFileHandle
{
    FILE* mStream = nullptr;
    bool mOpen = false;
    // Last transfer (0 none, 1 read, 2 write): the C library needs a flush or seek between a
    // write and a read on one stream, which ZFile inserts itself.
    int mLastTransfer = 0;
    // Something was written since the open; written bytes were lost (a short write, or a flush
    // that failed while seeking or when the error flag was cleared). Close reports a loss even
    // when a layer above cleared the stream's error flag.
    bool mWritten = false;
    bool mLost = false;
    // The system's reason (errno) for the first loss, which a failed Close leaves in errno.
    int mLostReason = 0;
    void MarkLost()
    {
        if (!mLost) mLostReason = errno;
        mLost = true;
    }
};

// Opens the stream of a handle record; name and mode are UTF-8 (passed to the system as they
// are). Stores the stream (null on failure) and answers whether one was opened; the open
// flag is left to the caller. A "t" in the mode is accepted and means nothing on Linux.
bool OpenFileUtf8(ZFileHandle* handle, const char* name, const char* mode);

// Formats printf-style text: into an inline buffer of kInline bytes when it fits, else into
// one hook-allocated block of the exact size, so no text is ever cut.
class ZFormattedText
{
public:
    static constexpr int kInline = 16384;
    ZFormattedText(const char* format, va_list args);
    ~ZFormattedText();
    ZFormattedText(const ZFormattedText&) = delete;
    ZFormattedText& operator=(const ZFormattedText&) = delete;
    // False when the format was invalid or the block could not be allocated.
    bool IsValid() const { return mLength >= 0; }
    const char* Text() const { return mText; }
    int Length() const { return mLength; }

private:
    char mInline[kInline];
    char* mHeap = nullptr;
    const char* mText = mInline;
    int mLength = -1;
};

class ZFile : public ZHookAllocated
{
public:
    ZFile();
    virtual ~ZFile();
    ZFile(const ZFile&) = delete;
    ZFile& operator=(const ZFile&) = delete;

    // Mode text as the C library reads it ("rb", "w+b", "r+b", ...). The name is kept even when
    // the open fails. An open file is closed first.
    virtual bool Open(const char* name, const char* mode);
    // Mode number 0 "r", 1 "w", 2 "w+", 3 "a", then "t" or "b"; false for another number.
    virtual bool Open(const char* name, int mode, bool text);
    // False when closing the stream failed or any written bytes were lost since the open (a
    // buffered write that failed at a seek or flush, also when ClearError ran after it).
    virtual bool Close();
    virtual size_t Read(void* buffer, size_t count);
    // One line, newline kept, at most size - 1 characters; null at end of file, when not open
    // or for a size below 1.
    virtual char* ReadString(char* buffer, int size);
    // Fixed-size reads: the value read (byte order reversed when swap is set); what the value
    // holds after a short read, 0 when not open. A null pointer reads into a local.
    virtual int32_t ReadInt32(int32_t* value, bool swap);
    virtual uint32_t ReadUInt32(uint32_t* value, bool swap);
    virtual int16_t ReadInt16(int16_t* value, bool swap);
    virtual uint16_t ReadUInt16(uint16_t* value, bool swap);
    virtual int8_t ReadInt8(int8_t* value);
    virtual uint8_t ReadUInt8(uint8_t* value);
    virtual size_t Write(const void* buffer, size_t count);
    // Origin 1 from the current position, 2 from the end, anything else from the start.
    virtual bool Seek(int origin, ZFilePos offset);
    virtual ZFilePos Tell();
    virtual bool SeekAbsolute(ZFilePos offset);
    virtual bool IsOpen();
    virtual const ZString& GetFileName();
    virtual int GetError();
    virtual void ClearError();
    virtual bool IsEndOfFile();
    // Writes the formatted text whole (without its terminator): the byte count, or -1 when the
    // text could not be formatted or not all of it was written.
    virtual int Printf(const char* format, ...);
    virtual int VPrintf(const char* format, va_list args);
    // Sets the length of the open file: 0 on success, -1 on failure or when not open.
    virtual int SetSize(ZFilePos size);

protected:
    template <class T> T ReadValue(T* value, bool swap);

    ZFileHandle* mHandle;
    ZString mFileName;
};

// Reads and writes a caller's buffer, which it never frees or grows. Open while a buffer is set.
class ZMemoryFile : public ZFile
{
public:
    ZMemoryFile();
    ~ZMemoryFile() override;

    // A memory file is never opened by name.
    bool Open(const char* name, const char* mode) override;
    bool Open(const char* name, int mode, bool text) override;
    // The forms that take ZString values refuse as well; every mix of ZString and plain text has
    // a form of its own, so no call is ambiguous.
    bool Open(const ZString&, const ZString&) { return false; }
    bool Open(const ZString&, const char*) { return false; }
    bool Open(const char*, const ZString&) { return false; }
    bool Open(const ZString&, int, bool) { return false; }
    bool Close() override;
    size_t Read(void* buffer, size_t count) override;
    char* ReadString(char* buffer, int size) override;
    // Fixed-size reads with too few bytes left return 0 and change neither value nor position.
    int32_t ReadInt32(int32_t* value, bool swap) override;
    uint32_t ReadUInt32(uint32_t* value, bool swap) override;
    int16_t ReadInt16(int16_t* value, bool swap) override;
    uint16_t ReadUInt16(uint16_t* value, bool swap) override;
    int8_t ReadInt8(int8_t* value) override;
    uint8_t ReadUInt8(uint8_t* value) override;
    // Writes at most up to the end of the buffer.
    size_t Write(const void* buffer, size_t count) override;
    // The target is clamped to 0 .. size; origin 2 counts back from the end (size - offset).
    bool Seek(int origin, ZFilePos offset) override;
    ZFilePos Tell() override;
    // Moves only to 0 .. size.
    bool SeekAbsolute(ZFilePos offset) override;
    bool IsOpen() override;
    int GetError() override;
    void ClearError() override;
    bool IsEndOfFile() override;
    int VPrintf(const char* format, va_list args) override;
    int SetSize(ZFilePos size) override;

    // Takes the buffer and rewinds; false for a null pointer.
    virtual bool SetBuffer(void* data, size_t size);
    // Reads count bytes; with wholeOnly, nothing unless all of them remain.
    size_t ReadBlock(void* buffer, size_t count, bool wholeOnly);

    size_t GetSize() const { return mSize; }
    // One past the last byte written since SetBuffer (kept after Close): how much of the buffer
    // a writer used.
    size_t GetWrittenEnd() const { return mWrittenEnd; }
    uint8_t* GetData() const { return mData; }

private:
    // Copies n bytes from the position when that many remain.
    bool ReadFixed(void* value, size_t n, bool swap);
    template <class T> T ReadValue(T* value, bool swap);

    uint8_t* mData = nullptr;
    size_t mSize = 0;
    size_t mPosition = 0;
    size_t mWrittenEnd = 0;
};
} // namespace vyxplugins_200602_ZBaselib
