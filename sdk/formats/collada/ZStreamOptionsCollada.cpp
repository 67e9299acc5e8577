/*
 * Supplies the COLLADA stream options as a fixed row table handed to the shared options base, plus
 * a time mode and frame rate that SetTimeMode resolves and GetFramePeriod reads back.
 */
#include "sdk/formats/collada/ZStreamOptionsCollada.h"

#include "sdk/formats/vyx/ZVyxFormatClasses.h"
#include "sdk/object/ZClassInfo.h"

#include <iterator>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The constructor takes the row count from std::size, so a row added here needs no count changed.
const ZStreamOptionsTable::Row kColladaOptionRows[] = {
    {ZStreamOptionsCollada::eCreateReferenceNode, 1, "Create Reference Node"},
    {ZStreamOptionsCollada::eForceTriangulation, 0, "Force Triangulation"},
    {ZStreamOptionsCollada::eEvaluateDeformations, 1, "Evaluate Link/Shape deformations"}};
} // namespace

ZStreamOptionsCollada::ZStreamOptionsCollada()
    : ZStreamOptionsTable(kColladaOptionRows, std::size(kColladaOptionRows)), mText("")
{
}

ZStreamOptionsCollada::~ZStreamOptionsCollada()
{
    // Called here because virtual calls still reach this class's overrides; in a base destructor
    // they no longer would.
    TearDown();
}

ZStreamOptionsCollada& ZStreamOptionsCollada::operator=(const ZStreamOptionsCollada& other)
{
    // No member is assigned here, so whatever must be copied has to go through CopyFrom.
    CopyFrom(static_cast<const ZStreamOptionsBase&>(other));
    return *this;
}

VYX_DEFINE_CLASS_IDENTITY(ZStreamOptionsCollada, ZStreamOptionsBase, ZClassIdOf_ZStreamOptionsCollada,
                          ZClassInfoOf_ZStreamOptionsCollada)

void ZStreamOptionsCollada::SetTimeMode(int mode, double rate)
{
    ResolveFrameRate(mode, rate, mTimeMode, mFrameRate);
}

ZTime ZStreamOptionsCollada::GetFramePeriod() const
{
    return FramePeriodOf(mTimeMode, mFrameRate);
}
} // namespace vyxplugins_200602

namespace vyxplugins_200602_ZBaselib
{
VYX_COLLADA_CLASSES(VYX_DEFINE_CLASS_RECORD)
VYX_REGISTER_START_UP_CLASSES(VYX_COLLADA_CLASSES, Collada)
} // namespace vyxplugins_200602_ZBaselib
