#pragma once
// What the fuzz targets do with an input: open it as a VYX file in memory and read all of it,
// and parse it again through a stream that is not in memory; or read the curves and channel
// trees it holds. The tests that replay the committed inputs call the same functions.
#include "sdk/io/ZVyx.h"
#include "tests/support/MemoryStream.h"
#include "tests/support/VyxWalk.h"

namespace vyxfuzz
{
using namespace vyxplugins_200602;

inline void WalkParser(ZVyxFieldParser& p, int depth)
{
    for (int i = 0; i < p.GetEntryCount() && i < 64; ++i)
        for (int k = 0; k < p.GetInstanceCount(i) && k < 64; ++k)
        {
            if (!p.Begin(i, k)) break;
            while (p.GetRemain() > 0)
                p.ReadS();
            bool damaged;
            if (ZVyxFieldParser* child = p.CreateChild(&damaged))
            {
                WalkParser(*child, depth + 1);
                p.DestroyChild();
            }
        }
}

inline void Run(const uint8_t* data, size_t size, bool binary, uint64_t start)
{
    {
        ZVyx f;
        if (f.FileOpen(data, size, false, false, nullptr))
        {
            for (int s = 0; s < f.GetSectionCount() && s < 8; ++s)
            {
                if (f.OpenSection(s))
                {
                    vyxtest::WalkFields(f, 0);
                    f.CheckPassword("secret");
                    f.CloseSection();
                }
                f.GetErrorStatus().ClearError();
            }
        }
    }
    const char* table[13] = {"", "", "", "", "", "", "", "", "", "", "", "", ""};
    vyxplugins_200602_ZBaselib::ZErrorStatus status(table, 13);
    ZVyxErrorSink sink(status);
    vyxtest::VectorStream stream(data, size);
    ZVyxFieldParser parser(&stream, &sink, start, size, binary, false, nullptr, 1);
    if (parser.Parse()) WalkParser(parser, 0);
}

// fuzz_vyx_binary: the input follows a valid 27-byte header, and is read as a whole file too.
inline void RunBinaryInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> file(27);
    ZVyxFormat::WriteBinaryHeader(file.data(), 6000);
    file.insert(file.end(), data, data + size);
    Run(file.data(), file.size(), true, 27);
    Run(data, size, true, 27);
}

// fuzz_vyx_ascii: the input follows a valid header line.
inline void RunAsciiInput(const uint8_t* data, size_t size)
{
    static const char kHeader[] = "; VYX 6.0.0 project file\n";
    std::vector<uint8_t> file(kHeader, kHeader + sizeof kHeader - 1);
    file.insert(file.end(), data, data + size);
    Run(file.data(), file.size(), false, 0);
}

// fuzz_vyx_curves: the input is a whole file, binary or ASCII; its curves and channel trees
// are read and evaluated.
inline void RunCurvesInput(const uint8_t* data, size_t size)
{
    vyxtest::WalkCurveFile(data, size);
}
} // namespace vyxfuzz
