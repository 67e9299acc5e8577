#pragma once
// Registers a format descriptor for one scope: the descriptor it replaced (or none) is back when
// the guard goes, so that no test leaves its rows behind for the next one.
#include "sdk/formats/vyx/ZVyxFormat.h"

#include <gtest/gtest.h>

namespace vyxtest
{
class FormatGuard
{
public:
    explicit FormatGuard(const vyxplugins_200602::ZVyxFormatDescriptor& format) : mId(format.mId)
    {
        if (const vyxplugins_200602::ZVyxFormatDescriptor* previous = vyxplugins_200602::FindFormat(mId))
        {
            mPrevious = *previous;
            mHadPrevious = true;
        }
        EXPECT_TRUE(vyxplugins_200602::RegisterFormat(format)) << mId;
    }
    ~FormatGuard()
    {
        if (mHadPrevious)
            vyxplugins_200602::RegisterFormat(mPrevious);
        else
            vyxplugins_200602::UnregisterFormat(mId);
    }
    FormatGuard(const FormatGuard&) = delete;
    FormatGuard& operator=(const FormatGuard&) = delete;

private:
    const char* mId;
    vyxplugins_200602::ZVyxFormatDescriptor mPrevious{};
    bool mHadPrevious = false;
};

// The standard descriptor of the id with another writer or reader maker.
inline vyxplugins_200602::ZVyxFormatDescriptor WithMakers(const char* id, vyxplugins_200602::ZVyxWriterMaker writer,
                                                          vyxplugins_200602::ZVyxReaderMaker reader)
{
    vyxplugins_200602::ZVyxFormatDescriptor format = *vyxplugins_200602::FindFormat(id);
    format.mMakeWriter = writer;
    format.mMakeReader = reader;
    return format;
}
} // namespace vyxtest
