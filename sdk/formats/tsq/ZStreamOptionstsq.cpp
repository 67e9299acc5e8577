/*
 * Defines the TSQ option table and its defaults: every switch starts at 1 except Create Reference
 * Node and Reduce Keys. The constructor hands the rows to ZStreamOptionsTable, and Reset runs that
 * base's reset before clearing the one array this class adds.
 */
#include "sdk/formats/tsq/ZStreamOptionstsq.h"

#include "sdk/formats/vyx/ZVyxFormatClasses.h"
#include "sdk/object/ZClassInfo.h"

#include <iterator>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Every entry a switch: index, value, label, direction, parent.
using Tsq = ZStreamOptionstsq;
// The index column holds EOption values, which jump from 2 to 7, so a row's position is not its
// option index. Parents chain: Copy Textures sits under Texture Mapping, which sits under
// Materials.
const ZStreamOptionsTable::Row kTsqOptionRows[] = {
    {Tsq::eCreateReferenceNode, 0, "Create Reference Node", 2, 0},
    {Tsq::eCopyTextures, 1, "Copy Textures", 1, Tsq::eTextureMapping},
    {Tsq::eMaterials, 1, "Materials", 2, 0},
    {Tsq::eTextureMapping, 1, "Texture Mapping", 2, Tsq::eMaterials},
    {Tsq::eAnim, 1, "Anim", 2, 0},
    {Tsq::eGeometries, 1, "Geometries", 2, 0},
    {Tsq::eLights, 1, "Lights", 2, 0},
    {Tsq::eCamera, 1, "Camera", 2, 0},
    {Tsq::eAmbientLight, 1, "Ambient Light", 2, 0},
    {Tsq::eRescale, 1, "Rescale", 2, 0},
    {Tsq::eReduceKeys, 0, "Reduce Keys", 0, 0},
    {Tsq::eSmoothGroup, 1, "Smooth Group", 2, 0},
    {Tsq::eUVPerPolygon, 1, "UV per polygon", 1, 0}};
} // namespace

ZStreamOptionstsq::ZStreamOptionstsq() : ZStreamOptionsTable(kTsqOptionRows, std::size(kTsqOptionRows))
{
}

ZStreamOptionstsq::~ZStreamOptionstsq()
{
    TearDown();
}

VYX_DEFINE_CLASS_IDENTITY(ZStreamOptionstsq, ZStreamOptionsBase, ZClassIdOf_ZStreamOptionstsq,
                          ZClassInfoOf_ZStreamOptionstsq)

void ZStreamOptionstsq::Reset()
{
    ZStreamOptionsTable::Reset();
    // The base class cannot reach this private array, so it is zeroed here.
    for (int& reserved : mReserved)
        reserved = 0;
}
} // namespace vyxplugins_200602

namespace vyxplugins_200602_ZBaselib
{
VYX_TSQ_CLASSES(VYX_DEFINE_CLASS_RECORD)
VYX_REGISTER_START_UP_CLASSES(VYX_TSQ_CLASSES, Tsq)
} // namespace vyxplugins_200602_ZBaselib
