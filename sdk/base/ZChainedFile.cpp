/*
 * Passes file operations down a chain of layers: a layer hands a call to the next one, and the
 * last layer, which has none, to the end file it created on opening. A second layer type builds on
 * this to protect content with a CRC-32 trailer, added on closing after a write and checked on
 * request after a read. The access mode recorded by the open methods decides which of the two
 * applies.
 */
#include "sdk/base/ZChainedFile.h"

#include "sdk/base/ZCrc32.h"

#include <cstring>

namespace vyxplugins_200602_ZBaselib
{
ZChainedFile::ZChainedFile(ZFilePos startOffset, ZChainedFile* next, int accessMode, bool ownsNext)
    : mStartOffset(startOffset), mNext(next), mAccessMode(accessMode), mOwnsNext(ownsNext)
{
}

ZChainedFile::~ZChainedFile()
{
    if (mOwnsNext) delete mNext;
}

// A failed open leaves the mode closed, which keeps ZCrcFile::Close from writing a trailer.
void ZChainedFile::SetAccessModeFromOpen(bool ok, int mode)
{
    mAccessMode = ok ? mode : kAccessClosed;
}

bool ZChainedFile::OpenMemory(void* buffer, size_t size)
{
    bool ok;
    if (mNext)
        ok = mNext->OpenMemory(buffer, size);
    else
    {
        ZHookUniquePtr<ZMemoryFile> memory = ZMakeHookUnique<ZMemoryFile>();
        ok = memory && memory->SetBuffer(buffer, size);
        mEndFile = std::move(memory);
    }
    SetAccessModeFromOpen(ok, kAccessRead);
    return ok;
}

bool ZChainedFile::Open(const char* name, const char* mode)
{
    bool ok;
    if (mNext)
        ok = mNext->Open(name, mode);
    else
    {
        mEndFile = ZMakeHookUnique<ZFile>();
        ok = mEndFile && mEndFile->Open(name, mode);
    }
    // An r anywhere in the mode counts as reading, so "r+" is read, while "wb" and "ab" are write.
    SetAccessModeFromOpen(ok, mode && std::strchr(mode, 'r') ? kAccessRead : kAccessWrite);
    return ok;
}

bool ZChainedFile::Open(const char* name, int mode, bool text)
{
    bool ok;
    if (mNext)
        ok = mNext->Open(name, mode, text);
    else
    {
        mEndFile = ZMakeHookUnique<ZFile>();
        ok = mEndFile && mEndFile->Open(name, mode, text);
    }
    SetAccessModeFromOpen(ok, mode == 0 ? kAccessRead : kAccessWrite);
    return ok;
}

bool ZChainedFile::Close()
{
    bool ok = mNext ? mNext->Close() : (mEndFile ? mEndFile->Close() : true);
    mAccessMode = kAccessClosed;
    return ok;
}

size_t ZChainedFile::Read(void* buffer, size_t count)
{
    return mNext ? mNext->Read(buffer, count) : mEndFile ? mEndFile->Read(buffer, count) : 0;
}

char* ZChainedFile::ReadString(char* buffer, int size)
{
    return mNext ? mNext->ReadString(buffer, size) : mEndFile ? mEndFile->ReadString(buffer, size) : nullptr;
}

size_t ZChainedFile::Write(const void* buffer, size_t count)
{
    return WriteBelow(buffer, count);
}

// Skips this layer's own Write, so VPrintf and the CRC trailer go straight to the next layer or
// the end file.
size_t ZChainedFile::WriteBelow(const void* buffer, size_t count)
{
    return mNext ? mNext->Write(buffer, count) : mEndFile ? mEndFile->Write(buffer, count) : 0;
}

bool ZChainedFile::Seek(int origin, ZFilePos offset)
{
    return mNext ? mNext->Seek(origin, offset) : mEndFile ? mEndFile->Seek(origin, offset) : false;
}

ZFilePos ZChainedFile::Tell()
{
    return mNext ? mNext->Tell() : mEndFile ? mEndFile->Tell() : 0;
}

bool ZChainedFile::SeekAbsolute(ZFilePos offset)
{
    return mNext ? mNext->SeekAbsolute(offset) : mEndFile ? mEndFile->SeekAbsolute(offset) : false;
}

bool ZChainedFile::IsOpen()
{
    return mNext ? mNext->IsOpen() : mEndFile ? mEndFile->IsOpen() : false;
}

int ZChainedFile::GetError()
{
    return mNext ? mNext->GetError() : mEndFile ? mEndFile->GetError() : 0;
}

void ZChainedFile::ClearError()
{
    if (mNext)
        mNext->ClearError();
    else if (mEndFile)
        mEndFile->ClearError();
}

bool ZChainedFile::IsEndOfFile()
{
    return mNext ? mNext->IsEndOfFile() : mEndFile ? mEndFile->IsEndOfFile() : false;
}

int ZChainedFile::Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = VPrintf(format, args);
    va_end(args);
    return n;
}

int ZChainedFile::VPrintf(const char* format, va_list args)
{
    ZFormattedText text(format, args);
    if (!text.IsValid()) return -1;
    size_t n = static_cast<size_t>(text.Length());
    if (n == 0) return 0;
    return WriteBelow(text.Text(), n) == n ? text.Length() : -1;
}

int ZChainedFile::SetSize(ZFilePos size)
{
    return mNext ? mNext->SetSize(size) : mEndFile ? mEndFile->SetSize(size) : -1;
}

// ---------------------------------------------------------------------------------------------

ZFilePos ZChainedFile::SizeBelow()
{
    // Every call names the plain layer's operation, so it reaches the layer below.
    const ZFilePos saved = ZChainedFile::Tell();
    // The end position is the size. Finding it moves the file position, hence the save and restore
    // around it.
    ZChainedFile::Seek(kSeekFromEnd, 0);
    const ZFilePos size = ZChainedFile::Tell();
    ZChainedFile::SeekAbsolute(saved);
    return size;
}

ZCrcFile::ZCrcFile(ZFilePos startOffset, ZChainedFile* next, int accessMode, bool ownsNext)
    : ZChainedFile(startOffset, next, accessMode, ownsNext)
{
    Crc32BuildTable(mTable);
}

ZCrcFile::~ZCrcFile() = default;

// Returns the raw register, not yet complemented, over the whole content from position 0. Empty
// content gives kCrc32Start with ok true; a negative size gives ok false.
uint32_t ZCrcFile::ComputeCrc(bool* ok)
{
    // Every call names the plain layer's operation, so it reaches the layer below.
    const ZFilePos saved = ZChainedFile::Tell();
    const ZFilePos size = SizeBelow();
    ZChainedFile::Seek(kSeekFromStart, 0);
    uint32_t reg = kCrc32Start;
    // Read in large pieces; the register is the same as byte by byte.
    uint8_t small[4096];
    const size_t bigSize = 1 << 16;
    uint8_t* big = static_cast<uint8_t*>(ZMalloc(bigSize));
    uint8_t* buffer = big ? big : small;
    const size_t capacity = big ? bigSize : sizeof small;
    ZFilePos done = 0;
    while (done < size)
    {
        // With the 65536-byte buffer, 70000 bytes are read as 65536 and then 4464.
        size_t want =
            static_cast<size_t>(size - done < static_cast<ZFilePos>(capacity) ? size - done : capacity);
        size_t got = ZChainedFile::Read(buffer, want);
        reg = Crc32Update(mTable, reg, buffer, got);
        done += static_cast<ZFilePos>(got);
        // A short read leaves done below size, so ok becomes false.
        if (got != want) break;
    }
    ZFree(big);
    ZChainedFile::SeekAbsolute(saved);
    if (ok) *ok = size >= 0 && done == size;
    return reg;
}

bool ZCrcFile::CheckCrc()
{
    if (mAccessMode != kAccessRead) return false;
    // Content shorter than a trailer cannot carry one.
    if (SizeBelow() < 4) return false;
    bool ok = false;
    // The register also runs over the trailer; a matching one brings it to the fixed CRC residue,
    // so the stored value need not be split off.
    uint32_t reg = ComputeCrc(&ok);
    return ok && reg == kCrc32Residue;
}

bool ZCrcFile::Close()
{
    bool ok = true;
    if (mAccessMode == kAccessWrite)
    {
        bool read = false;
        // Reads the written content back, so the layers below must allow reading while open for
        // writing. The position then returns to where it was and the trailer goes there, so it
        // must be at the end.
        uint32_t crc = ~ComputeCrc(&read);
        // Highest byte first, so 0x12345678 is stored as 12 34 56 78; the residue test in CheckCrc
        // depends on this order.
        const uint8_t trailer[4] = {static_cast<uint8_t>(crc >> 24), static_cast<uint8_t>(crc >> 16),
                                    static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc)};
        ok = read && WriteBelow(trailer, 4) == 4;
    }
    // Closes even when the trailer failed. The mode is closed afterwards, so a second Close adds
    // no second trailer.
    return ZChainedFile::Close() && ok;
}
} // namespace vyxplugins_200602_ZBaselib
