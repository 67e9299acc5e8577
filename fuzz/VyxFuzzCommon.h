#pragma once
// What both fuzz targets do with an input: open it as a VYX file in memory and read all of it,
// and parse it again through a stream that is not in memory.
#include "sdk/io/ZVyx.h"
#include "tests/support/MemoryStream.h"

namespace vyxfuzz
{
using namespace vyxplugins_200602;

// Reads every field of the current list, every value in several types, every block.
inline void Walk(ZVyx& f, int depth)
{
    for (int i = 0; i < f.FieldGetCount() && i < 64; ++i)
    {
        const char* name = f.FieldGetName(i);
        int instances = f.FieldGetInstanceCount(name);
        for (int k = 0; k < instances && k < 64; ++k)
        {
            if (!f.FieldReadBegin(i, k)) break;
            int n = 0;
            while (f.FieldReadGetRemain() > 0 && n++ < 256)
            {
                switch (f.FieldReadGetType())
                {
                case 'S':
                    f.FieldReadS();
                    break;
                case 'R':
                {
                    int count;
                    f.FieldReadR(&count);
                    break;
                }
                case 'L':
                    f.FieldReadT();
                    break;
                case 'I':
                    f.FieldReadL(); // a mismatch: refused, not read past the value
                    break;
                default:
                    f.FieldReadD();
                    f.FieldReadI();
                }
            }
            if (f.FieldReadBlockBegin())
            {
                Walk(f, depth + 1);
                f.FieldReadBlockEnd();
            }
            f.FieldReadEnd();
        }
    }
}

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
                    Walk(f, 0);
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
} // namespace vyxfuzz
