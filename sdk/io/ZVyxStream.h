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
    bool Append(const void* bytes, size_t count);
    bool Append(char c) { return Append(&c, 1); }
    void Clear() { mSize = 0; }
    void Release();
};

class ZVyxStream : public vyxplugins_200602_ZBaselib::ZHookAllocated
{
public:
    static constexpr size_t kBufferSize = 256 * 1024;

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
    // Overwrites count bytes at an earlier position; the current position stays.
    void Patch(uint64_t position, const void* bytes, size_t count);
    bool Flush();
    bool HasWriteError() const { return mWriteError; }
    void ClearWriteError() { mWriteError = false; }

    // Reading: returns the count read (short at the end).
    size_t Read(void* bytes, size_t count);
    // Reads exactly count bytes at a position; false when fewer are there.
    bool ReadAt(uint64_t position, void* bytes, size_t count);
    // Appends the next line (with its line feed, when it has one) to out; false at the end.
    bool ReadLine(ZVyxBytes& out);

    void Seek(uint64_t position);
    uint64_t Tell() const { return mPosition; }
    // Size of the data below, after flushing what is buffered.
    uint64_t GetSize();
    // Cuts or extends the data below; false on failure.
    bool SetSize(uint64_t size);
    // Forgets what is buffered for reading (the layer below changed under the stream).
    void Invalidate();

protected:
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
    bool SeekBack(uint64_t position);
    bool Fill();

    char* mBuffer = nullptr;
    size_t mCapacity = 0;
    int mMode = kIdle;
    uint64_t mBufferStart = 0; // position of mBuffer[0]
    size_t mLength = 0;        // bytes valid (reading) or pending (writing)
    uint64_t mPosition = 0;
    uint64_t mBackPosition = UINT64_MAX; // where the layer below stands, when known
    bool mWriteError = false;
};
} // namespace vyxplugins_200602
