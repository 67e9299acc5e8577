#pragma once
// A file layer that enciphers what is written through it and deciphers what is read, with
// Twofish (128-bit key) in ECB mode over 16-byte blocks counted from the start offset. The
// layer below always receives whole blocks; the unwritten bytes of the last block are zeros.
#include "sdk/base/ZChainedFile.h"
#include "sdk/base/ZString.h"
#include "sdk/base/ZTwofish.h"

namespace vyxplugins_200602_ZBaselib
{
class ZEncryptedFile : public ZChainedFile
{
public:
    static constexpr int kKeySize = 16;
    static constexpr int kBlockSize = 16;

    // The key is copied into the key schedule only. Over an open layer below (access mode not
    // 0), the position is that layer's current position.
    ZEncryptedFile(const uint8_t key[kKeySize], ZFilePos startOffset, ZChainedFile* next, int accessMode,
                   bool ownsNext);
    // Does not flush: close first. Wipes the key schedule.
    ~ZEncryptedFile() override;

    // Every open form resets the block state, finds the last block below and moves the layer
    // below to the start offset.
    bool OpenMemory(void* buffer, size_t size) override;
    // Writing ("w+") when the mode text holds no "r", else reading ("r"); "t" keeps text mode.
    bool Open(const char* name, const char* mode) override;
    bool Open(const char* name, int mode, bool text) override;
    // The forms that take ZString values: a name and a mode text as above, or a name with a
    // writing flag (true: "w+", false: "r") and a text flag. A ZString converts to and from a
    // text, so every mix of the two gets a form of its own and no call is ambiguous; a mode
    // number with a ZString name opens by number. A bool mode with a plain-text name is refused
    // at compile time, since it would read as a mode number.
    bool Open(const ZString& name, const ZString& mode) { return Open(name.Buffer(), mode.Buffer()); }
    bool Open(const ZString& name, const char* mode) { return Open(name.Buffer(), mode); }
    bool Open(const char* name, const ZString& mode) { return Open(name, mode.Buffer()); }
    bool Open(const ZString& name, bool writing, bool text) { return Open(name.Buffer(), writing ? 2 : 0, text); }
    bool Open(const ZString& name, int mode, bool text) { return Open(name.Buffer(), mode, text); }
    bool Open(const char* name, bool writing, bool text) = delete;
    // Writes the buffered block when it holds changes, then closes below. False when any block
    // could not be written or the close below failed.
    bool Close() override;
    // Stops at the end of the last block present below (padding included).
    size_t Read(void* buffer, size_t count) override;
    // One line through the deciphered bytes, newline kept, at most size - 1 characters; null
    // for a size below 1 or when nothing was left to read.
    char* ReadString(char* buffer, int size) override;
    // Bytes taken; fewer than count when a block could not be written below.
    size_t Write(const void* buffer, size_t count) override;
    bool Seek(int origin, ZFilePos offset) override;
    ZFilePos Tell() override;
    bool SeekAbsolute(ZFilePos offset) override;
    // Nonzero also after a block failed to reach the layer below.
    int GetError() override;
    void ClearError() override;
    // Writes the text followed by its terminating zero byte: length + 1, or -1.
    int VPrintf(const char* format, va_list args) override;

    ZFilePos GetLastBlock() const { return mLastBlock; }

private:
    void ResetBlockState();
    void UpdateLastBlock();
    bool FlushBlock(ZFilePos block);
    bool LoadBlock(ZFilePos block);
    // Makes block the buffered one, writing back the old one first when it holds changes.
    bool SwitchTo(ZFilePos block, bool load);
    bool OpenBelow(bool ok);

    int mDirection = 0; // 0 none, 1 last transfer was a read, 2 a write
    ZFilePos mPosition;
    ZFilePos mBufferedBlock = -1;
    ZFilePos mLastTransferred = -1;
    ZFilePos mLastBlock = -1;
    bool mDirty = false;
    bool mWriteFailed = false;
    uint8_t mPlain[kBlockSize] = {};
    uint8_t mCipherText[kBlockSize] = {};
    ZTwofishCipher mCipher;
    ZTwofishKey mKey;
};
} // namespace vyxplugins_200602_ZBaselib
