/*
 * Ties the "dae" format to two captureless factories, one for the writer and one for the reader;
 * each passes on only the manager and ignores the descriptor, the reader's also an integer.
 */
#include "sdk/formats/collada/ZColladaFormat.h"

#include "sdk/formats/collada/ZStreamOptionsCollada.h"
#include "sdk/formats/collada/ZVyxReaderCollada.h"
#include "sdk/formats/collada/ZVyxWriterCollada.h"
#include "sdk/formats/vyx/ZVyxFormat.h"

namespace vyxplugins_200602
{
void RegisterColladaFormat()
{
    RegisterFormatMakers(
        "dae", &vyxplugins_200602_ZBaselib::ZClassIdOf_ZStreamOptionsCollada,
        [](ZVyxSdkManager* manager, const ZVyxFormatDescriptor&) -> ZVyxWriter* { return CreateColladaWriter(manager); },
        [](ZVyxSdkManager* manager, const ZVyxFormatDescriptor&, int) -> ZVyxReader* { return CreateColladaReader(manager); });
}
} // namespace vyxplugins_200602
