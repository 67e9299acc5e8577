// ZVyxIO, the base of the two front ends.
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/object/ZStream.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

ZVyxIO::ZVyxIO(ZVyxSdkManager* manager)
    : mStatus(kStatusNumbers.Messages(), kStatusNumbers.kCount), mManager(manager)
{
}

ZVyxIO::~ZVyxIO() = default;

// A null name is stored as an empty one, which the importer's OpenReader later refuses.
bool ZVyxIO::Initialize(const char* fileName)
{
    mFileName = fileName ? fileName : "";
    mStatus.ClearError();
    return true;
}

void ZVyxIO::ReportProgress(int step, const char* text, const char* detail, float value)
{
    if (!mCurrentOptions) return;
    ZString joined(text ? text : "");
    if (detail && *detail)
    {
        joined += " - ";
        joined += detail;
    }
    mCurrentOptions->mCallback1(intptr_t(step), reinterpret_cast<intptr_t>(joined.Buffer()),
                                intptr_t(std::bit_cast<uint32_t>(value)), 0, 0, 0);
}

// Relies on row returning null past the last row. An extension already met in an earlier row is
// skipped, so rows with vyx, vyx and bvh give "vyx, bvh".
ZString ZVyxIO::ExtensionList(const ZVyxFormatDescriptor* (*row)(int))
{
    ZString list;
    for (int i = 0; const ZVyxFormatDescriptor* format = row(i); ++i)
    {
        bool listed = false;
        for (int earlier = 0; earlier < i && !listed; ++earlier)
            listed = std::strcmp(row(earlier)->mExtension, format->mExtension) == 0;
        if (listed) continue;
        if (!list.IsEmpty()) list += ", ";
        list += format->mExtension;
    }
    return list;
}

// Plain-function bridge for readers: frontEnd is the pointer registered with the callback and must
// be a ZVyxIO.
void ZVyxIO::ForwardProgress(void* frontEnd, int step, const char* text, const char* detail, float value)
{
    if (frontEnd) static_cast<ZVyxIO*>(frontEnd)->ReportProgress(step, text, detail, value);
}

void ZVyxIO::DestroyStreamOptions(ZStreamOptions* options)
{
    if (options) options->Destroy();
}

// Splits thousands, hundreds and the last two digits: 6000 gives 6, 0, 0.
void ZVyxIO::GetCurrentVersion(int& major, int& minor, int& revision) const
{
    const int version = 6000;
    major = version / 1000;
    minor = (version % 1000) / 100;
    revision = version % 100;
}

} // namespace vyxplugins_200602
