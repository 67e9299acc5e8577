#include "sdk/formats/tsq/ZTsqFormat.h"

#include "sdk/formats/tsq/ZStreamOptionstsq.h"
#include "sdk/formats/tsq/ZVyxReaderTSQ.h"
#include "sdk/formats/tsq/ZVyxWriterTSQ.h"
#include "sdk/formats/vyx/ZVyxFormat.h"

namespace vyxplugins_200602
{
void RegisterTsqFormat()
{
    RegisterFormatMakers(
        "tsq", &vyxplugins_200602_ZBaselib::ZClassIdOf_ZStreamOptionstsq,
        [](ZVyxSdkManager* manager, const ZVyxFormatDescriptor&) -> ZVyxWriter* { return new ZVyxWriterTSQ(manager); },
        [](ZVyxSdkManager* manager, const ZVyxFormatDescriptor&, int) -> ZVyxReader* { return new ZVyxReaderTSQ(manager); });
}
} // namespace vyxplugins_200602
