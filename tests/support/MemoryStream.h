#pragma once
// A ZVyxStream over a growable byte vector, for tests and fuzzers of the codec without files.
#include "sdk/io/ZVyxStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vyxtest
{
class VectorStream : public vyxplugins_200602::ZVyxStream
{
public:
    VectorStream() = default;
    // A stream that starts with a copy of the bytes, read through the buffer.
    VectorStream(const uint8_t* data, size_t size) : mBytes(data, data + size) {}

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
} // namespace vyxtest
