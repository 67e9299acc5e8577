#include "sdk/formats/dxf/ZDxfFormat.h"

#include "sdk/formats/dxf/ZStreamOptionsDxf.h"
#include "sdk/formats/dxf/ZVyxReaderDxf.h"
#include "sdk/formats/dxf/ZVyxWriterDxf.h"
#include "sdk/formats/vyx/ZVyxFormat.h"

namespace vyxplugins_200602
{
void RegisterDxfFormat()
{
    RegisterFormatMakers(
        "dxf", &vyxplugins_200602_ZBaselib::ZClassIdOf_ZStreamOptionsDxf,
        [](ZVyxSdkManager* manager, const ZVyxFormatDescriptor&) -> ZVyxWriter* { return new ZVyxWriterDxf(manager); },
        [](ZVyxSdkManager* manager, const ZVyxFormatDescriptor&, int) -> ZVyxReader* { return new ZVyxReaderDxf(manager); });
}
} // namespace vyxplugins_200602
