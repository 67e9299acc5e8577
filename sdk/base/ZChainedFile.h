#pragma once
// Layered files: each layer passes its operations to the layer below; the bottom layer
// passes them to a ZFile or ZMemoryFile that it creates when opened. ZCrcFile appends and
// checks a CRC-32/BZIP2 trailer over the whole content.
#include "sdk/base/ZFile.h"
#include "sdk/base/ZHookMemory.h"

namespace vyxplugins_200602_ZBaselib
{
// Access modes of a layer.
enum
{
    kAccessClosed = 0,
    kAccessRead = 1,
    kAccessWrite = 2
};

class ZChainedFile : public ZHookAllocated
{
public:
    ZChainedFile(ZFilePos startOffset, ZChainedFile* next, int accessMode, bool ownsNext);
    virtual ~ZChainedFile();
    ZChainedFile(const ZChainedFile&) = delete;
    ZChainedFile& operator=(const ZChainedFile&) = delete;

    // The open forms travel down to the bottom layer, which (re)creates its end file; every
    // layer on the way takes its access mode from the result: 1 reading, 2 writing, 0 failed.
    virtual bool OpenMemory(void* buffer, size_t size);
    // Reading when the mode text holds "r" ("r+b" included), else writing.
    virtual bool Open(const char* name, const char* mode);
    // Reading for mode number 0, else writing.
    virtual bool Open(const char* name, int mode, bool text);
    // The end file object stays for reuse. False when the layer below reported a failure.
    virtual bool Close();
    virtual size_t Read(void* buffer, size_t count);
    virtual char* ReadString(char* buffer, int size);
    virtual size_t Write(const void* buffer, size_t count);
    virtual bool Seek(int origin, ZFilePos offset);
    virtual ZFilePos Tell();
    virtual bool SeekAbsolute(ZFilePos offset);
    virtual bool IsOpen();
    virtual int GetError();
    virtual void ClearError();
    virtual bool IsEndOfFile();
    // Writes the formatted text whole (without its terminator) to the layer below: the byte
    // count, or -1 when it could not be formatted or not all of it was written.
    virtual int Printf(const char* format, ...);
    virtual int VPrintf(const char* format, va_list args);
    virtual int SetSize(ZFilePos size);

    ZFilePos GetStartOffset() const { return mStartOffset; }
    ZChainedFile* GetNext() const { return mNext; }
    int GetAccessMode() const { return mAccessMode; }
    // The bottom layer's file; null until its first open attempt.
    ZFile* GetEndFile() const { return mEndFile.get(); }

protected:
    // Write to the layer below this one, bypassing this layer's own Write.
    size_t WriteBelow(const void* buffer, size_t count);
    void SetAccessModeFromOpen(bool ok, int mode);
    // The size of the content below (its end position), this layer's position below unchanged.
    ZFilePos SizeBelow();

    ZFilePos mStartOffset;
    ZChainedFile* mNext;
    int mAccessMode;
    bool mOwnsNext;
    ZHookUniquePtr<ZFile> mEndFile;
};

class ZCrcFile : public ZChainedFile
{
public:
    ZCrcFile(ZFilePos startOffset, ZChainedFile* next, int accessMode, bool ownsNext);
    ~ZCrcFile() override;

    // In writing mode, appends the complemented CRC of everything written, most significant
    // byte first, at the current position; then closes. False when the trailer could not be
    // computed or written, or the close failed.
    bool Close() override;

    // The CRC register over the whole content below, position unchanged. ok (when given) is
    // false when the content could not be read in full.
    uint32_t ComputeCrc(bool* ok = nullptr);
    // True only in reading mode for content of at least 4 bytes whose register comes to the
    // residue of a correct trailer.
    bool CheckCrc();

private:
    uint32_t mTable[256];
};
} // namespace vyxplugins_200602_ZBaselib
