/*
 * Buffers reads and writes between the callers and a lower layer reached through the Back
 * functions. One buffer serves both directions, and mMode says whether it holds bytes read or
 * bytes still to be written, so each change of direction flushes or drops it. mPosition is where
 * the caller stands and mBackPosition where the lower layer stands, which saves seeks while the
 * two agree. When no buffer can be had, mCapacity stays 0 and reads and writes go straight to the
 * layer.
 */
#include "sdk/io/ZVyxStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

using namespace vyxplugins_200602_ZBaselib;

namespace vyxplugins_200602
{

bool ZVyxBytes::Reserve(size_t capacity)
{
    if (capacity <= mCapacity) return true;
    size_t grown = mCapacity < 256 ? 256 : mCapacity;
    // Capacity doubles from at least 256, so a need of 1000 gives 256, 512, 1024. Near the limit
    // of size_t, where doubling would overflow, the exact need is taken.
    while (grown < capacity)
    {
        if (grown > SIZE_MAX / 2)
        {
            grown = capacity;
            break;
        }
        grown *= 2;
    }
    char* data = static_cast<char*>(ZRealloc(mData, grown));
    // On failure the old pointer, size and capacity stay as they were.
    if (!data) return false;
    mData = data;
    mCapacity = grown;
    return true;
}

bool ZVyxBytes::AppendGrowing(const void* bytes, size_t count)
{
    if (count > SIZE_MAX - mSize || !Reserve(mSize + count)) return false;
    if (count) std::memcpy(mData + mSize, bytes, count);
    mSize += count;
    return true;
}

void ZVyxBytes::Release()
{
    ZFree(mData);
    mData = nullptr;
    mSize = mCapacity = 0;
}

ZVyxStream::ZVyxStream() {}

bool ZVyxStream::EnsureBuffer(size_t size)
{
    // Made on first use: a stream that only reads memory in place never needs it, and one
    // that reads gets a smaller one (records are read in small pieces, value lists directly).
    if (!mBuffer && !mBufferFailed)
    {
        // The first caller's size stays for good: a stream that read first also writes through the
        // smaller buffer, so code must compare with mCapacity and not with kBufferSize. A failed
        // allocation is not tried again.
        mBuffer = static_cast<char*>(ZMalloc(size));
        mCapacity = mBuffer ? size : 0;
        mBufferFailed = mBuffer == nullptr;
    }
    return mBuffer != nullptr;
}

// Pending bytes are not written here, because the derived class with the Back functions is already
// gone. Flush has to be called earlier.
ZVyxStream::~ZVyxStream()
{
    ZFree(mBuffer);
    ZFree(mHeld);
}

bool ZVyxStream::HoldInMemory()
{
    if (mView) return true;
    const uint64_t size = GetSize();
    if (size >= SIZE_MAX) return false;
    // The extra byte keeps the request above zero for empty data, as a null view would mean there
    // is none.
    char* data = static_cast<char*>(ZMalloc(size_t(size) + 1));
    // This read leaves the position at the end of the data, so a caller must seek before reading
    // on.
    if (!data || !ReadAt(0, data, size_t(size)))
    {
        ZFree(data);
        return false;
    }
    ZFree(mHeld);
    mHeld = data;
    SetView(data, size);
    return true;
}

bool ZVyxStream::SeekBack(uint64_t position)
{
    if (mBackPosition == position) return true;
    if (!BackSeek(position))
    {
        // UINT64_MAX marks the lower position as unknown and forces a real seek next time.
        mBackPosition = UINT64_MAX;
        return false;
    }
    mBackPosition = position;
    return true;
}

void ZVyxStream::WriteBack(uint64_t position, const void* bytes, size_t count)
{
    // Cleared first so that a stale reason is not blamed; a layer that fails without one
    // (a full memory buffer) leaves 0.
    errno = 0;
    size_t n = 0;
    if (SeekBack(position)) n = BackWrite(bytes, count);
    if (n != count)
    {
        SetWriteError(errno);
        mBackPosition = UINT64_MAX;
    }
    else
        mBackPosition = position + count;
}

bool ZVyxStream::Flush()
{
    if (mMode != kWriting || mLength == 0) return !mWriteError;
    WriteBack(mBufferStart, mBuffer, mLength);
    // The buffer is emptied even if the write failed; the loss shows in mWriteError, which keeps
    // Flush returning false until it is cleared.
    mBufferStart += mLength;
    mLength = 0;
    return !mWriteError;
}

bool ZVyxStream::BeginWriting()
{
    const bool buffer = EnsureBuffer(kBufferSize);
    if (mMode != kWriting)
    {
        mMode = kWriting;
        // While writing, mPosition equals mBufferStart + mLength. Bytes left over from reading are
        // dropped here to make that true.
        mBufferStart = mPosition;
        mLength = 0;
    }
    return buffer;
}

void ZVyxStream::WriteSlow(const void* bytes, size_t count)
{
    BeginWriting();
    // Pending bytes go out first to keep the order. With 262000 of 262144 bytes used, a piece of
    // 200 does not fit, so the buffer is flushed and the piece starts it again.
    if (mLength + count > mCapacity) Flush();
    if (count >= mCapacity || count > mCapacity - mLength)
    {
        // Large pieces go straight to the layer below.
        WriteBack(mPosition, bytes, count);
        mPosition += count;
        mBufferStart = mPosition;
        return;
    }
    std::memcpy(mBuffer + mLength, bytes, count);
    mLength += count;
    mPosition += count;
}

char* ZVyxStream::ClaimItemsSlow(size_t size, size_t max, size_t* got)
{
    *got = 0;
    if (max == 0 || size == 0 || !BeginWriting()) return nullptr;
    if (mCapacity - mLength < size) Flush();
    if (mCapacity - mLength < size) return nullptr;
    // The checks above guarantee that ClaimItems now takes its fast path and does not come back
    // here.
    return ClaimItems(size, max, got);
}

void ZVyxStream::PatchSlow(uint64_t position, const void* bytes, size_t count)
{
    if (mMode == kWriting)
        Flush();
    else if (mMode == kReading)
    {
        // The read buffer may hold the old bytes of the patched range, so it is dropped.
        mMode = kIdle;
        mLength = 0;
    }
    WriteBack(position, bytes, count);
}

void ZVyxStream::Invalidate()
{
    // Pending writes are sent down, not forgotten; only read data is discarded.
    if (mMode == kWriting) Flush();
    mMode = kIdle;
    mLength = 0;
    mBackPosition = UINT64_MAX;
}

bool ZVyxStream::Fill()
{
    if (!EnsureBuffer(kReadBufferSize)) return false;
    mMode = kReading;
    mBufferStart = mPosition;
    mLength = 0;
    if (!SeekBack(mPosition)) return false;
    size_t n = BackRead(mBuffer, mCapacity);
    mBackPosition = mPosition + n;
    mLength = n;
    return n > 0;
}

size_t ZVyxStream::Read(void* bytes, size_t count)
{
    if (mMode == kWriting)
    {
        Flush();
        mMode = kIdle;
        mLength = 0;
    }
    char* out = static_cast<char*>(bytes);
    if (mView && mMode != kWriting)
    {
        size_t n = mPosition < mViewSize ? size_t(std::min<uint64_t>(count, mViewSize - mPosition)) : 0;
        if (n) std::memcpy(out, mView + mPosition, n);
        mPosition += n;
        return n;
    }
    EnsureBuffer(kReadBufferSize);
    size_t done = 0;
    while (done < count)
    {
        if (mMode == kReading && mPosition >= mBufferStart && mPosition < mBufferStart + mLength)
        {
            size_t offset = size_t(mPosition - mBufferStart);
            size_t n = mLength - offset;
            if (n > count - done) n = count - done;
            std::memcpy(out + done, mBuffer + offset, n);
            done += n;
            mPosition += n;
            continue;
        }
        // With 60000 bytes buffered and 200000 wanted, the remaining 140000 exceed the 65536 of a
        // read buffer and are read directly; had 100000 been wanted, the last 40000 would go
        // through Fill.
        if (count - done >= mCapacity)
        {
            // Large reads bypass the buffer.
            if (!SeekBack(mPosition)) break;
            size_t n = BackRead(out + done, count - done);
            mBackPosition = mPosition + n;
            done += n;
            mPosition += n;
            break;
        }
        if (!Fill()) break;
    }
    return done;
}

bool ZVyxStream::ReadAt(uint64_t position, void* bytes, size_t count)
{
    Seek(position);
    return Read(bytes, count) == count;
}

bool ZVyxStream::ReadLine(ZVyxBytes& out)
{
    if (mMode == kWriting)
    {
        Flush();
        mMode = kIdle;
        mLength = 0;
    }
    bool any = false;
    for (;;)
    {
        if (!(mMode == kReading && mPosition >= mBufferStart && mPosition < mBufferStart + mLength))
        {
            // At the end of the data a last line without a line feed still counts, and only an
            // empty rest gives false.
            if (!Fill()) return any;
        }
        size_t offset = size_t(mPosition - mBufferStart);
        const char* start = mBuffer + offset;
        size_t avail = mLength - offset;
        const void* nl = std::memchr(start, '\n', avail);
        size_t n = nl ? size_t(static_cast<const char*>(nl) - start) + 1 : avail;
        if (!out.Append(start, n)) return false;
        any = true;
        mPosition += n;
        if (nl) return true;
    }
}

bool ZVyxStream::NextLine(const char** line, size_t* length, ZVyxBytes& scratch)
{
    if (mView && mMode != kWriting)
    {
        if (mPosition >= mViewSize) return false;
        const char* start = reinterpret_cast<const char*>(mView + mPosition);
        size_t avail = size_t(mViewSize - mPosition);
        const void* nl = std::memchr(start, '\n', avail);
        size_t n = nl ? size_t(static_cast<const char*>(nl) - start) + 1 : avail;
        *line = start;
        *length = n;
        // The line points into the view and has no closing zero, so callers must go by its length.
        mPosition += n;
        return true;
    }
    scratch.Clear();
    if (!ReadLine(scratch)) return false;
    *line = scratch.mData;
    *length = scratch.mSize;
    return true;
}

void ZVyxStream::Seek(uint64_t position)
{
    // Only a real move ends writing. When reading, the buffer is kept, and Read tests whether the
    // new position falls inside it.
    if (mMode == kWriting && position != mPosition)
    {
        Flush();
        mMode = kIdle;
        mLength = 0;
    }
    mPosition = position;
}

uint64_t ZVyxStream::GetSize()
{
    if (mMode == kWriting) Flush();
    uint64_t size = BackSize();
    mBackPosition = UINT64_MAX;
    return size;
}

bool ZVyxStream::SetSize(uint64_t size)
{
    // Pending bytes must be written before the cut, since flushing them afterwards could lengthen
    // the data again.
    Invalidate();
    bool ok = BackSetSize(size);
    mBackPosition = UINT64_MAX;
    return ok;
}
} // namespace vyxplugins_200602
