#include "sdk/formats/dxf/ZStreamOptionsDxf.h"

#include "sdk/formats/vyx/ZVyxFormatClasses.h"
#include "sdk/object/ZClassInfo.h"

#include <iterator>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
const ZStreamOptionsTable::Row kDxfOptionRows[] = {
    {ZStreamOptionsDxf::eCreateReferenceNode, 1, "Create Reference Node"},
    {ZStreamOptionsDxf::eForceTriangulation, 1, "Force Triangulation"},
    {ZStreamOptionsDxf::eEvaluateDeformations, 1, "Evaluate Link/Shape deformations"},
    {ZStreamOptionsDxf::eWeldVertices, 1, "Weld Vertices"},
    {ZStreamOptionsDxf::eObjectDerivationUnused, 0, "Object Derivation"},
    {ZStreamOptionsDxf::eLayerBlockEntity, 0, "Layer~Block~Entity"}};
} // namespace

ZStreamOptionsDxf::ZStreamOptionsDxf() : ZStreamOptionsTable(kDxfOptionRows, std::size(kDxfOptionRows))
{
}

ZStreamOptionsDxf::~ZStreamOptionsDxf()
{
    TearDown();
}

VYX_DEFINE_CLASS_IDENTITY(ZStreamOptionsDxf, ZStreamOptionsBase, ZClassIdOf_ZStreamOptionsDxf,
                          ZClassInfoOf_ZStreamOptionsDxf)
} // namespace vyxplugins_200602

namespace vyxplugins_200602_ZBaselib
{
VYX_DXF_CLASSES(VYX_DEFINE_CLASS_RECORD)
VYX_REGISTER_START_UP_CLASSES(VYX_DXF_CLASSES, Dxf)
} // namespace vyxplugins_200602_ZBaselib
