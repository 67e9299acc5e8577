#pragma once
// A ZVyxStream over a growable byte vector, for tests of the codec without files.
#include "sdk/io/ZVyxStream.h"
#include "sdk/io/ZVyxTokenWriter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vyxtest
{
class VectorStream : public vyxplugins_200602::ZVyxStream
{
public:
    std::vector<unsigned char> mBytes;
    size_t mAt = 0;
    bool mOpen = true;
    size_t mFailAfter = SIZE_MAX; // writes fail once the data would pass this size

protected:
    size_t BackRead(void* bytes, size_t count) override
    {
        size_t n = mAt < mBytes.size() ? std::min(count, mBytes.size() - mAt) : 0;
        if (n) std::memcpy(bytes, mBytes.data() + mAt, n);
        mAt += n;
        return n;
    }
    size_t BackWrite(const void* bytes, size_t count) override
    {
        size_t n = count;
        if (mAt + n > mFailAfter) n = mAt < mFailAfter ? mFailAfter - mAt : 0;
        if (mAt + n > mBytes.size()) mBytes.resize(mAt + n);
        if (n) std::memcpy(mBytes.data() + mAt, bytes, n);
        mAt += n;
        return n;
    }
    bool BackSeek(uint64_t position) override
    {
        mAt = size_t(position);
        return true;
    }
    uint64_t BackSize() override { return mBytes.size(); }
    bool BackSetSize(uint64_t size) override
    {
        mBytes.resize(size_t(size));
        return true;
    }
    bool BackIsOpen() override { return mOpen; }
};

inline const char* const kTestErrorTable[13] = {"0", "1", "2", "3",  "4",  "5", "6",
                                                "7", "8", "9", "10", "11", "12"};

// An error status and the codec's sink over it.
struct TestErrors : vyxplugins_200602::ZVyxErrorSink
{
    vyxplugins_200602_ZBaselib::ZErrorStatus mOwn{kTestErrorTable, 13};
    TestErrors() : ZVyxErrorSink(mOwn) {}
    int Code() const { return mOwn.GetErrorCode(); }
    std::string Text() const { return mOwn.GetErrorText(); }
};
} // namespace vyxtest
