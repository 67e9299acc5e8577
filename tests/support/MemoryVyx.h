#pragma once
// A VYX file in memory: written by one ZVyx, read by another.
#include "sdk/io/ZVyx.h"

#include <functional>
#include <string>
#include <vector>

namespace vyxtest
{
class MemoryVyx
{
public:
    explicit MemoryVyx(bool binary, size_t size = 1 << 20) : mBuffer(size), mBinary(binary) {}

    // Writes the fields that fill() writes into the main section.
    bool Write(const std::function<void(vyxplugins_200602::ZVyx&)>& fill)
    {
        vyxplugins_200602::ZVyx file;
        if (!file.FileCreateMemory(mBuffer.data(), mBuffer.size(), mBinary, false, nullptr)) return false;
        fill(file);
        bool ok = file.FileClose();
        mSize = static_cast<size_t>(file.GetWrittenSize());
        return ok;
    }
    bool Open(vyxplugins_200602::ZVyx& file) { return file.FileOpen(mBuffer.data(), mSize, true, true, nullptr); }
    size_t Size() const { return mSize; }
    std::string Text() const { return std::string(mBuffer.data(), mSize); }
    // Replaces the file by the given bytes (hand-made or damaged files).
    void SetText(const std::string& text)
    {
        mBuffer.assign(text.begin(), text.end());
        mSize = text.size();
    }

private:
    std::vector<char> mBuffer;
    size_t mSize = 0;
    bool mBinary;
};
} // namespace vyxtest
