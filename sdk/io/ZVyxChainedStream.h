#pragma once
// The file object's buffered stream over the top layer of its file chain (used by the ZVyx
// sources only).
#include "sdk/base/ZChainedFile.h"
#include "sdk/io/ZVyxStream.h"

#include <cerrno>
#include <cstdint>

namespace vyxplugins_200602
{
// The buffered stream over the file object's top layer.
class ZVyxChainedStream : public ZVyxStream
{
public:
    vyxplugins_200602_ZBaselib::ZChainedFile* mFile = nullptr;

protected:
    size_t BackRead(void* bytes, size_t count) override { return mFile ? mFile->Read(bytes, count) : 0; }
    size_t BackWrite(const void* bytes, size_t count) override
    {
        return mFile ? mFile->Write(bytes, count) : 0;
    }
    bool BackSeek(uint64_t position) override
    {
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
};
} // namespace vyxplugins_200602
