/*
 * Builds a file image as a growing byte string, with words and floats written in the form of the
 * processor chosen at construction. The header has to come first, since its padding counts from
 * the start of the buffer; the section start, entries and frame data follow it. Values for an
 * entry are prepared with Words or Floats of the same object, so that they share its number
 * format.
 */
#pragma once
// C3D files laid out by hand in any of the three processor formats: a header block, a
// parameter section of entries and the point frames.
#include "sdk/formats/motion/ZViconLoader.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace motiontest
{
class C3dBytes
{
public:
    explicit C3dBytes(int processor) : mProcessor(processor) {}
    std::string mBytes;

    void Byte(int v) { mBytes.push_back(static_cast<char>(v & 0xFF)); }
    void Word(int v)
    {
        const char lo = static_cast<char>(v & 0xFF), hi = static_cast<char>((v >> 8) & 0xFF);
        if (mProcessor == vyxplugins_200602::kViconMips)
        {
            mBytes.push_back(hi);
            mBytes.push_back(lo);
        }
        else
        {
            mBytes.push_back(lo);
            mBytes.push_back(hi);
        }
    }
    void Float(float f)
    {
        uint8_t in[4], out[4];
        std::memcpy(in, &f, 4);
        // The source is declared as Intel, so the bytes copied from the host's float must be
        // little-endian.
        vyxplugins_200602::ZViconLoaderBase::ConvertFloat(vyxplugins_200602::kViconIntel, mProcessor, in, out);
        mBytes.append(reinterpret_cast<const char*>(out), 4);
    }
    void PadTo(size_t size) { mBytes.resize(size, '\0'); }
    // Rounds up to whole 512-byte blocks: 513 bytes grow to 1024, while 512 stay as they are.
    void PadToBlock() { PadTo((mBytes.size() + 511) / 512 * 512); }

    // An entry; values already laid in the file's form. offset < 0 computes the real one.
    void Entry(const std::string& name, int number, int type, const std::vector<int>& dims, const std::string& values,
               int offset = -1, int nameLength = 0)
    {
        // A non-zero nameLength changes only the length byte; the name still goes out whole.
        Byte(nameLength ? nameLength : static_cast<int>(name.size()));
        Byte(number);
        mBytes += name;
        std::string rest;
        C3dBytes tail(mProcessor);
        if (number > 0)
        {
            tail.Byte(type);
            tail.Byte(static_cast<int>(dims.size()));
            for (int d : dims)
                tail.Byte(d);
            tail.mBytes += values;
        }
        tail.Byte(0); // no description
        // The offset counts from its own two bytes to the end of the entry, hence the + 2. One
        // word without dimensions makes a tail of 1 + 1 + 2 + 1 = 5 bytes, so 7 is written.
        Word(offset >= 0 ? offset : static_cast<int>(tail.mBytes.size()) + 2);
        mBytes += tail.mBytes;
    }
    std::string Words(const std::vector<int>& values) const
    {
        C3dBytes b(mProcessor);
        for (int v : values)
            b.Word(v);
        return b.mBytes;
    }
    std::string Floats(const std::vector<float>& values) const
    {
        C3dBytes b(mProcessor);
        for (float v : values)
            b.Float(v);
        return b.mBytes;
    }

    // Header block: parameters from block 2, data from dataBlock.
    void Header(int points, int first, int last, float scale, float rate, int dataBlock, int events = 0,
                int analog = 0)
    {
        Byte(2);
        Byte(0x50);
        Word(points);
        Word(analog);
        Word(first);
        Word(last);
        Word(0);
        Float(scale);
        Word(dataBlock);
        Word(1);
        Float(rate);
        // The fields above take 24 bytes; the padding puts the next two words at bytes 298 and
        // 300, provided the buffer was empty at the start.
        PadTo(298);
        Word(12345);
        Word(events);
        PadTo(512);
    }
    void SectionStart(int blocks)
    {
        Byte(1);
        Byte(80);
        Byte(blocks);
        Byte(83 + mProcessor);
    }

private:
    int mProcessor;
};
} // namespace motiontest
