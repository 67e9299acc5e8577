#pragma once
// The in-memory stream and an error sink for tests of the codec without files.
#include "sdk/io/ZVyxTokenWriter.h"
#include "tests/support/MemoryStream.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace vyxtest
{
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

// Keeps only the position: lets a test write near the end of the 32-bit range.
class PositionOnlyStream : public vyxplugins_200602::ZVyxStream
{
protected:
    size_t BackRead(void*, size_t) override { return 0; }
    size_t BackWrite(const void*, size_t count) override { return count; }
    bool BackSeek(uint64_t) override { return true; }
    uint64_t BackSize() override { return 0; }
    bool BackSetSize(uint64_t) override { return true; }
    bool BackIsOpen() override { return true; }
};

// A binary little-endian writer over such a stream, placed at start.
struct PositionedWriter
{
    PositionOnlyStream stream;
    TestErrors errors;
    vyxplugins_200602::ZVyxTokenWriter writer;
    explicit PositionedWriter(uint64_t start)
    {
        writer.Attach(&stream, &errors);
        writer.SetEncoding(true, false);
        writer.ResetState();
        stream.Seek(start);
    }
};
// Where the binary record head of a field lies (end offset, count, length, name length, name),
// found by its name and count: a file's time-derived header bytes may hold the name too.
inline size_t FindRecordHead(const std::string& bytes, const std::string& name, uint32_t count)
{
    const std::string key = std::string(1, char(name.size())) + name;
    for (size_t at = bytes.find(key); at != std::string::npos; at = bytes.find(key, at + 1))
    {
        uint32_t stored = 0;
        if (at >= 12) std::memcpy(&stored, &bytes[at - 8], 4);
        if (at >= 12 && stored == count) return at - 12;
    }
    return std::string::npos;
}
} // namespace vyxtest
