/*
 * Ties the name "obj" to its options class and to two makers, which build a new writer or reader
 * on the manager they are given.
 */
#include "sdk/formats/obj/ZObjFormat.h"

#include "sdk/formats/obj/ZStreamOptionsObj.h"
#include "sdk/formats/obj/ZVyxReaderObj.h"
#include "sdk/formats/obj/ZVyxWriterObj.h"
#include "sdk/formats/vyx/ZVyxFormat.h"

namespace vyxplugins_200602
{
void RegisterObjFormat()
{
    // Neither maker uses the descriptor, nor the reader's maker its int.
    RegisterFormatMakers(
        "obj", &vyxplugins_200602_ZBaselib::ZClassIdOf_ZStreamOptionsObj,
        [](ZVyxSdkManager* manager, const ZVyxFormatDescriptor&) -> ZVyxWriter* { return new ZVyxWriterObj(manager); },
        [](ZVyxSdkManager* manager, const ZVyxFormatDescriptor&, int) -> ZVyxReader* { return new ZVyxReaderObj(manager); });
}
} // namespace vyxplugins_200602
