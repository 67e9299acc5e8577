/*
 * Enciphers and deciphers a layered file through one buffered plaintext block that reads and
 * writes share. Read and Write turn the caller's position into a block number and an offset;
 * SwitchTo flushes a changed block before another takes its place. That position is kept apart
 * from the layer below's, which transfers whole blocks. Written bytes may wait in the buffer until
 * a switch, a seek from the end or Close, so Close must run before destruction.
 */
#include "sdk/base/ZEncryptedFile.h"

#include <cstring>

namespace vyxplugins_200602_ZBaselib
{
ZEncryptedFile::ZEncryptedFile(const uint8_t key[kKeySize], ZFilePos startOffset, ZChainedFile* next,
                               int accessMode, bool ownsNext)
    : ZChainedFile(startOffset, next, accessMode, ownsNext), mPosition(startOffset)
{
    // ECB ties no block to its neighbours, so a single block can be loaded or rewritten at its own
    // offset.
    TwofishCipherInit(&mCipher, eTwofishModeECB);
    uint8_t zero[kKeySize] = {};
    TwofishMakeKey(&mKey, key ? key : zero, 128, 16);
    if (accessMode != kAccessClosed && next && next->IsOpen())
    {
        // A layer put over an already open chain takes up its current position and finds the last
        // block here, without an open call.
        mPosition = next->Tell();
        UpdateLastBlock();
    }
}

ZEncryptedFile::~ZEncryptedFile()
{
    TwofishClearKey(&mKey);
    std::memset(mPlain, 0, sizeof mPlain);
}

// Drops the buffered block without flushing it, so a changed block is lost if a file is opened
// again before Close.
void ZEncryptedFile::ResetBlockState()
{
    mDirection = 0;
    mPosition = mStartOffset;
    mBufferedBlock = -1;
    mLastTransferred = -1;
    mDirty = false;
    mWriteFailed = false;
}

void ZEncryptedFile::UpdateLastBlock()
{
    const ZFilePos size = SizeBelow();
    // Subtracting one keeps an exactly full block from counting as two: with 16-byte blocks, 16
    // bytes of content give last block 0 and 17 give 1; empty content gives -1.
    mLastBlock = size <= mStartOffset ? -1 : (size - mStartOffset - 1) / kBlockSize;
}

bool ZEncryptedFile::OpenBelow(bool ok)
{
    if (!ok)
    {
        mLastBlock = -1;
        return false;
    }
    UpdateLastBlock();
    ZChainedFile::SeekAbsolute(mStartOffset);
    return true;
}

bool ZEncryptedFile::OpenMemory(void* buffer, size_t size)
{
    ResetBlockState();
    return OpenBelow(ZChainedFile::OpenMemory(buffer, size));
}

bool ZEncryptedFile::Open(const char* name, const char* mode)
{
    const bool writing = !mode || !std::strchr(mode, 'r');
    const bool text = mode && std::strchr(mode, 't');
    return Open(name, writing ? 2 : 0, text);
}

bool ZEncryptedFile::Open(const char* name, int mode, bool text)
{
    ResetBlockState();
    return OpenBelow(ZChainedFile::Open(name, mode, text));
}

bool ZEncryptedFile::FlushBlock(ZFilePos block)
{
    TwofishEncrypt(&mCipher, &mKey, mPlain, 1, mCipherText);
    // After block 4 has been written the layer below already stands at block 5, so the seek is
    // skipped; a read in between forces one.
    const bool sequential = mLastTransferred == block - 1 && mDirection == 2;
    if ((!sequential && !ZChainedFile::SeekAbsolute(mStartOffset + block * kBlockSize)) ||
        WriteBelow(mCipherText, kBlockSize) != static_cast<size_t>(kBlockSize))
    {
        mWriteFailed = true;
        mLastTransferred = -1;
        return false;
    }
    mLastTransferred = block;
    mDirection = 2;
    if (mLastBlock < block) mLastBlock = block;
    mDirty = false;
    return true;
}

bool ZEncryptedFile::LoadBlock(ZFilePos block)
{
    if (block > mLastBlock)
    {
        // A block past the end starts as zeros, so a partial write into it leaves zeros around the
        // new bytes.
        std::memset(mPlain, 0, sizeof mPlain);
        return true;
    }
    const bool sequential = mLastTransferred == block - 1 && mDirection == 1;
    if (!sequential && !ZChainedFile::SeekAbsolute(mStartOffset + block * kBlockSize))
    {
        mLastTransferred = -1;
        return false;
    }
    size_t got = ZChainedFile::Read(mCipherText, kBlockSize);
    mLastTransferred = block;
    mDirection = 1;
    if (got == 0)
    {
        mLastTransferred = -1;
        return false;
    }
    // A cut last block (a damaged file) deciphers as if zero-filled; the reader above judges.
    if (got < static_cast<size_t>(kBlockSize)) std::memset(mCipherText + got, 0, kBlockSize - got);
    TwofishDecrypt(&mCipher, &mKey, mCipherText, 1, mPlain);
    return true;
}

bool ZEncryptedFile::SwitchTo(ZFilePos block, bool load)
{
    if (mBufferedBlock >= 0 && mDirty && !FlushBlock(mBufferedBlock)) return false;
    // Loading overwrites the plaintext, so the old block number is dropped first; a failed load
    // then leaves no block claimed.
    mBufferedBlock = -1;
    if (load && !LoadBlock(block)) return false;
    mBufferedBlock = block;
    mDirty = false;
    return true;
}

bool ZEncryptedFile::Close()
{
    bool ok = true;
    if (mBufferedBlock >= 0 && mDirty) ok = FlushBlock(mBufferedBlock);
    // Closing comes first in the expression so that it runs even after a failed flush.
    ok = ZChainedFile::Close() && ok && !mWriteFailed;
    return ok;
}

size_t ZEncryptedFile::Read(void* buffer, size_t count)
{
    if (!buffer || !count) return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t copied = 0;
    while (copied < count && mPosition >= mStartOffset)
    {
        const ZFilePos rel = mPosition - mStartOffset;
        const ZFilePos block = rel / kBlockSize;
        const size_t offset = static_cast<size_t>(rel % kBlockSize);
        size_t chunk = kBlockSize - offset;
        if (chunk > count - copied) chunk = count - copied;
        // Content ends at the last block, except that a new block still waiting in the buffer can
        // be read back before its flush.
        if (block > mLastBlock && !(block == mBufferedBlock && mDirty)) break;
        if (block != mBufferedBlock && !SwitchTo(block, true)) break;
        std::memcpy(out + copied, mPlain + offset, chunk);
        mPosition += static_cast<ZFilePos>(chunk);
        copied += chunk;
    }
    return copied;
}

size_t ZEncryptedFile::Write(const void* buffer, size_t count)
{
    if (!buffer || !count) return 0;
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    size_t taken = 0;
    while (taken < count && mPosition >= mStartOffset)
    {
        const ZFilePos rel = mPosition - mStartOffset;
        const ZFilePos block = rel / kBlockSize;
        const size_t offset = static_cast<size_t>(rel % kBlockSize);
        size_t chunk = kBlockSize - offset;
        if (chunk > count - taken) chunk = count - taken;
        // A partial write loads the block first so its other bytes survive.
        if (block != mBufferedBlock &&
            !SwitchTo(block, offset != 0 || chunk < static_cast<size_t>(kBlockSize)))
            break;
        std::memcpy(mPlain + offset, in + taken, chunk);
        mDirty = true;
        mPosition += static_cast<ZFilePos>(chunk);
        taken += chunk;
    }
    return taken;
}

char* ZEncryptedFile::ReadString(char* buffer, int size)
{
    if (!buffer || size < 1) return nullptr;
    int n = 0;
    while (n < size - 1)
    {
        char c;
        if (Read(&c, 1) != 1) break;
        buffer[n++] = c;
        if (c == '\n') break;
    }
    // A size of 1 has room for the terminator only and succeeds with empty text; with more room,
    // null means that nothing was read.
    buffer[n] = 0;
    return n > 0 || size == 1 ? buffer : nullptr;
}

bool ZEncryptedFile::Seek(int origin, ZFilePos offset)
{
    if (origin == kSeekFromCurrent) return SeekAbsolute(ZFilePosAdd(mPosition, offset));
    if (origin == kSeekFromEnd)
    {
        // Changes waiting in the buffer belong to the content whose end is asked for: an end
        // found without them would be wrong.
        if (mBufferedBlock >= 0 && mDirty && !FlushBlock(mBufferedBlock)) return false;
        ZChainedFile::Seek(kSeekFromEnd, 0);
        // The end is that of whole blocks: with 16-byte blocks, 5 bytes written at the start of an
        // empty file put it at 16.
        return SeekAbsolute(ZFilePosAdd(ZChainedFile::Tell(), offset));
    }
    return SeekAbsolute(offset);
}

ZFilePos ZEncryptedFile::Tell()
{
    if (!ZChainedFile::IsOpen()) return 0;
    if (ZChainedFile::Tell() == -1) return -1;
    return mPosition;
}

bool ZEncryptedFile::SeekAbsolute(ZFilePos offset)
{
    if (!ZChainedFile::IsOpen()) return false;
    // This clears only the layer below, so an earlier failed flush stays on record.
    ZChainedFile::ClearError();
    const bool ok = ZChainedFile::SeekAbsolute(offset);
    mLastTransferred = -1;
    if (!ok || ZChainedFile::GetError()) return false;
    mPosition = offset;
    return true;
}

int ZEncryptedFile::GetError()
{
    return mWriteFailed ? 1 : ZChainedFile::GetError();
}

void ZEncryptedFile::ClearError()
{
    mWriteFailed = false;
    ZChainedFile::ClearError();
}

int ZEncryptedFile::VPrintf(const char* format, va_list args)
{
    ZFormattedText text(format, args);
    if (!text.IsValid()) return -1;
    // The terminator is written and counted too: "abc" writes 4 bytes and answers 4.
    const size_t n = static_cast<size_t>(text.Length()) + 1;
    return Write(text.Text(), n) == n ? static_cast<int>(n) : -1;
}
} // namespace vyxplugins_200602_ZBaselib
