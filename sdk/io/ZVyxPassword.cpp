#include "sdk/io/ZVyx.h"
#include "sdk/io/ZVyxChainedStream.h"

// The password field and the enciphered layer with its clear block.
#include "sdk/base/ZEncryptedFile.h"

#include <cstring>
#include <sys/random.h>

using namespace vyxplugins_200602_ZBaselib;

namespace vyxplugins_200602
{
using namespace ZVyxFormat;

namespace
{
constexpr int kClearBlockSize = 160;
constexpr int kKeyOffset = 38;
} // namespace

bool ZVyx::BeginEnciphering()
{
    mWriter.WriteNullRecord();
    mWriter.ForgetPending(0);
    // The clear block carries the key: random bytes from the system's source.
    uint8_t clear[kClearBlockSize];
    size_t got = 0;
    while (got < sizeof clear)
    {
        ssize_t n = getrandom(clear + got, sizeof clear - got, 0);
        if (n <= 0) break;
        got += size_t(n);
    }
    if (got != sizeof clear)
    {
        SetErrorf(eNotCreated, "Unable to create file %s", mTargetName.Buffer());
        return false;
    }
    mWriter.WriteBytes(clear, sizeof clear);
    mStream->Flush();
    if (!AttachEnciphered(clear + kKeyOffset, mStream->Tell(), kAccessWrite))
    {
        SetErrorf(eNotCreated, "Unable to create file %s", mTargetName.Buffer());
        return false;
    }
    return true;
}

bool ZVyx::OpenEnciphered(bool checkCrc, uint64_t* position)
{
    if (checkCrc)
    {
        mStream->Invalidate();
        ZCrcFile crc(0, mBaseStream, kAccessRead, false);
        if (!crc.CheckCrc())
        {
            mStatus.SetErrorCode(eCrcCheckFailed);
            return false;
        }
    }
    uint8_t clear[kClearBlockSize];
    if (!mStream->ReadAt(*position, clear, sizeof clear))
    {
        mStatus.SetErrorCodeWithText(eCorrupted, "File is corrupted : the clear block is missing");
        return false;
    }
    *position += kClearBlockSize;
    mStream->Invalidate();
    mBaseStream->SeekAbsolute(ZFilePos(*position));
    if (!AttachEnciphered(clear + kKeyOffset, *position, kAccessRead))
    {
        mStatus.SetErrorCode(eReadError);
        return false;
    }
    return true;
}

bool ZVyx::ReadPasswordField()
{
    mStoredPassword.Release();
    mProtected = false;
    if (!mRoot) return true;
    const char* names[2] = {"NodeId", "Param2a"};
    for (const char* name : names)
    {
        int entry = mRoot->FindEntry(name);
        if (entry < 0 || !mRoot->Begin(entry, 0)) continue;
        size_t length = 0;
        const char* bytes = mRoot->PeekStringBytes(&length);
        mRoot->CloseOpen();
        mProtected = true;
        // A password field without its text would be unlocked by the empty password.
        if (!bytes || !mStoredPassword.Append(bytes, length)) return false;
        return true;
    }
    return true;
}

bool ZVyx::WritePassword(const char* password)
{
    if (mPasswordWritten || !mBinary || !password || mCurrent != mRoot || !mWriter.Guard()) return false;
    size_t length = std::strlen(password);
    ZVyxBytes scrambled;
    if (!scrambled.Reserve(length + 1)) return false;
    ScramblePassword(reinterpret_cast<const uint8_t*>(password), length,
                     reinterpret_cast<uint8_t*>(scrambled.mData));
    // The stored form marks a split name with 00 01; a scrambled text holding that pair could
    // not be told apart from one, so such a password is refused rather than stored wrong.
    if (FindStoredSeparator(reinterpret_cast<const uint8_t*>(scrambled.mData), length) >= 0)
    {
        mStatus.SetErrorCodeWithText(eInvalidData, "Write field error : this password cannot be stored");
        return false;
    }
    FieldWriteBegin("NodeId");
    mWriter.WriteS(scrambled.mData, length);
    FieldWriteEnd();
    mPasswordWritten = true;
    mProtected = true;
    return GetLastErrorID() < 0;
}

bool ZVyx::CheckPassword(const char* password)
{
    if (!mProtected) return true;
    size_t length = password ? std::strlen(password) : 0;
    bool match = length == mStoredPassword.mSize;
    ZVyxBytes plain;
    if (match && !plain.Reserve(length + 1))
    {
        mStatus.SetErrorCode(eReadError);
        return false;
    }
    if (match)
    {
        DescramblePassword(reinterpret_cast<const uint8_t*>(mStoredPassword.mData), length,
                           reinterpret_cast<uint8_t*>(plain.mData));
        match = length == 0 || std::memcmp(plain.mData, password, length) == 0;
    }
    if (!match)
    {
        mStatus.SetErrorCodeWithText(eWrongPassword,
                                     "File is password protected and the provided password is wrong.");
        return false;
    }
    // A later right password (a handler unlocking the file) clears what the wrong one set.
    if (GetLastErrorID() == eWrongPassword) mStatus.ClearError();
    mProtected = false;
    return true;
}
} // namespace vyxplugins_200602
