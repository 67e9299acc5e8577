/*
 * Instantiates the records and start-up registration of the format layer's option classes.
 */
#include "sdk/formats/vyx/ZVyxFormatClasses.h"

namespace vyxplugins_200602_ZBaselib
{
VYX_FORMAT_CLASSES(VYX_DEFINE_CLASS_RECORD)
VYX_REGISTER_START_UP_CLASSES(VYX_FORMAT_CLASSES, Format)
} // namespace vyxplugins_200602_ZBaselib
