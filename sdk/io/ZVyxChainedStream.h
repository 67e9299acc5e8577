#pragma once
// The file object's buffered stream over the top layer of its file chain (used by the ZVyx
// sources only).
#include "sdk/base/ZChainedFile.h"
#include "sdk/io/ZVyxStream.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>

namespace vyxplugins_200602
{
// The buffered stream over the file object's top layer.
class ZVyxChainedStream : public ZVyxStream
{
public:
    vyxplugins_200602_ZBaselib::ZChainedFile* mFile = nullptr;
    // A disk file being written: its descriptor, whose written pieces are handed to the disk
    // while the rest is made (the sync at the end then waits only for the last of them); -1.
    void SetWritebackFile(int fd)
    {
        mWritebackFd = fd;
        mWritebackFrom = mAt = 0;
    }

protected:
    size_t BackRead(void* bytes, size_t count) override
    {
        const size_t n = mFile ? mFile->Read(bytes, count) : 0;
        mAt += n;
        return n;
    }
    size_t BackWrite(const void* bytes, size_t count) override
    {
        const size_t n = mFile ? mFile->Write(bytes, count) : 0;
        mAt += n;
        if (mWritebackFd >= 0 && mAt >= mWritebackFrom + kWritebackPiece)
        {
            // Only a hint: the bytes still in the C library's buffer go with the next piece.
            sync_file_range(mWritebackFd, off_t(mWritebackFrom), off_t(mAt - mWritebackFrom), SYNC_FILE_RANGE_WRITE);
            mWritebackFrom = mAt;
        }
        return n;
    }
    bool BackSeek(uint64_t position) override
    {
        mAt = position;
        return mFile && position <= uint64_t(INT64_MAX) &&
               mFile->SeekAbsolute(vyxplugins_200602_ZBaselib::ZFilePos(position));
    }
    uint64_t BackSize() override
    {
        if (!mFile) return 0;
        // The seek flushes what the C library holds: its failure is a failed write.
        errno = 0;
        if (!mFile->Seek(vyxplugins_200602_ZBaselib::kSeekFromEnd, 0))
        {
            SetWriteError(errno);
            return 0;
        }
        vyxplugins_200602_ZBaselib::ZFilePos size = mFile->Tell();
        return size < 0 ? 0 : uint64_t(size);
    }
    bool BackSetSize(uint64_t size) override
    {
        return mFile && mFile->SetSize(vyxplugins_200602_ZBaselib::ZFilePos(size)) == 0;
    }
    bool BackIsOpen() override { return mFile && mFile->IsOpen(); }

private:
    static constexpr uint64_t kWritebackPiece = uint64_t(4) << 20;
    int mWritebackFd = -1;
    uint64_t mWritebackFrom = 0; // where the bytes not yet handed to the disk start
    uint64_t mAt = 0;            // the layer's position after the last transfer
};
} // namespace vyxplugins_200602
