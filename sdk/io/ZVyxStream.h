#pragma once
// The buffered byte stream under the token writer and the field parser. It batches the many
// small writes and reads of records into large transfers to the file layer below (a chain of
// ZChainedFile layers in a ZVyx file) and patches record heads in its buffer when it can.
#include "sdk/base/ZMemoryHooks.h"

#include <cstddef>
#include <cstdint>

namespace vyxplugins_200602
{

// A growable byte buffer whose growth failure is reported, not thrown.
struct ZVyxBytes
{
    char* mData = nullptr;
    size_t mSize = 0;
    size_t mCapacity = 0;

    ZVyxBytes() = default;
    ZVyxBytes(const ZVyxBytes&) = delete;
    ZVyxBytes& operator=(const ZVyxBytes&) = delete;
    ~ZVyxBytes() { vyxplugins_200602_ZBaselib::ZFree(mData); }

    bool Reserve(size_t capacity);
    bool Append(const void* bytes, size_t count)
    {
        if (count > mCapacity - mSize) return AppendGrowing(bytes, count);
        if (count) __builtin_memcpy(mData + mSize, bytes, count);
        mSize += count;
        return true;
    }
    bool Append(char c)
    {
        if (mSize == mCapacity) return AppendGrowing(&c, 1);
        mData[mSize++] = c;
        return true;
    }
    void Clear() { mSize = 0; }
    void Release();

private:
    bool AppendGrowing(const void* bytes, size_t count);
};

class ZVyxStream : public vyxplugins_200602_ZBaselib::ZHookAllocated
{
public:
    static constexpr size_t kBufferSize = 256 * 1024;
    static constexpr size_t kReadBufferSize = 64 * 1024;

    ZVyxStream();
    virtual ~ZVyxStream();
    ZVyxStream(const ZVyxStream&) = delete;
    ZVyxStream& operator=(const ZVyxStream&) = delete;

    bool IsOpen() { return BackIsOpen(); }

    // Writing: appends at the current position. A short write of the layer below sets the
    // write error, which stays until ClearWriteError.
    void Write(const void* bytes, size_t count)
    {
        if (mMode == kWriting && mLength + count <= mCapacity)
        {
            __builtin_memcpy(mBuffer + mLength, bytes, count);
            mLength += count;
            mPosition += count;
            return;
        }
        WriteSlow(bytes, count);
    }
    // Room for count bytes at the current position inside the buffer, or null (then Write).
    char* Claim(size_t count)
    {
        if (mMode != kWriting || mLength + count > mCapacity) return nullptr;
        char* at = mBuffer + mLength;
        mLength += count;
        mPosition += count;
        return at;
    }
    // Room for up to max items of size bytes each at the current position inside the buffer,
    // the buffered bytes flushed first when not one item fits; *got items claimed, null when none.
    char* ClaimItems(size_t size, size_t max, size_t* got)
    {
        if (mMode == kWriting && mCapacity - mLength >= size && max > 0)
        {
            size_t n = (mCapacity - mLength) / size;
            if (n > max) n = max;
            char* at = mBuffer + mLength;
            mLength += n * size;
            mPosition += n * size;
            *got = n;
            return at;
        }
        return ClaimItemsSlow(size, max, got);
    }
    // Overwrites count bytes at an earlier position; the current position stays.
    void Patch(uint64_t position, const void* bytes, size_t count)
    {
        // Most patches land in the buffer still being filled (the record just before).
        if (mMode == kWriting && position >= mBufferStart && position + count <= mBufferStart + mLength)
            __builtin_memcpy(mBuffer + (position - mBufferStart), bytes, count);
        else
            PatchSlow(position, bytes, count);
    }
    bool Flush();
    bool HasWriteError() const { return mWriteError; }
    // The system's reason (errno) for the first failed write, 0 when none is known.
    int GetWriteReason() const { return mWriteReason; }
    void ClearWriteError()
    {
        mWriteError = false;
        mWriteReason = 0;
    }

    // Reading: returns the count read (short at the end).
    size_t Read(void* bytes, size_t count);
    // Reads exactly count bytes at a position; false when fewer are there.
    bool ReadAt(uint64_t position, void* bytes, size_t count);
    // Appends the next line (with its line feed, when it has one) to out; false at the end.
    bool ReadLine(ZVyxBytes& out);
    // The next line: in place when the data is in memory, else read into scratch.
    bool NextLine(const char** line, size_t* length, ZVyxBytes& scratch);
    // Data that lies in memory as it is (a memory file that is not enciphered) can be read in
    // place: View gives a pointer to count bytes at a position, or null.
    void SetView(const void* data, uint64_t size)
    {
        mView = static_cast<const uint8_t*>(data);
        mViewSize = size;
    }
    // Reads all the data below into memory of its own, read in place from then on (a text file
    // is parsed where it lies); false, nothing changed, when that cannot be done.
    bool HoldInMemory();
    const uint8_t* View(uint64_t position, uint64_t count) const
    {
        if (!mView || position > mViewSize || count > mViewSize - position) return nullptr;
        return mView + position;
    }

    void Seek(uint64_t position);
    uint64_t Tell() const { return mPosition; }
    // Size of the data below, after flushing what is buffered.
    uint64_t GetSize();
    // Cuts or extends the data below; false on failure.
    bool SetSize(uint64_t size);
    // Forgets what is buffered for reading (the layer below changed under the stream).
    void Invalidate();

protected:
    // For a layer below whose failure shows outside a write (a flush while seeking); reason is
    // the system's (errno), 0 when none is known.
    void SetWriteError(int reason)
    {
        if (!mWriteError) mWriteReason = reason;
        mWriteError = true;
    }
    virtual size_t BackRead(void* bytes, size_t count) = 0;
    virtual size_t BackWrite(const void* bytes, size_t count) = 0;
    virtual bool BackSeek(uint64_t position) = 0;
    virtual uint64_t BackSize() = 0;
    virtual bool BackSetSize(uint64_t size) = 0;
    virtual bool BackIsOpen() = 0;

private:
    enum
    {
        kIdle,
        kReading,
        kWriting
    };
    void WriteSlow(const void* bytes, size_t count);
    char* ClaimItemsSlow(size_t size, size_t max, size_t* got);
    void PatchSlow(uint64_t position, const void* bytes, size_t count);
    // Switches to writing at the current position, a fresh buffer made when there is none.
    bool BeginWriting();
    bool EnsureBuffer(size_t size);
    bool SeekBack(uint64_t position);
    // Writes to the layer below at a position; a short write sets the write error.
    void WriteBack(uint64_t position, const void* bytes, size_t count);
    bool Fill();

    char* mBuffer = nullptr;
    size_t mCapacity = 0;
    int mMode = kIdle;
    uint64_t mBufferStart = 0; // position of mBuffer[0]
    size_t mLength = 0;        // bytes valid (reading) or pending (writing)
    uint64_t mPosition = 0;
    uint64_t mBackPosition = UINT64_MAX; // where the layer below stands, when known
    bool mWriteError = false;
    int mWriteReason = 0;
    bool mBufferFailed = false;
    const uint8_t* mView = nullptr;
    uint64_t mViewSize = 0;
    char* mHeld = nullptr;
};
} // namespace vyxplugins_200602
