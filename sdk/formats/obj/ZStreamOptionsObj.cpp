/*
 * Defines the option rows of the OBJ streams and the class record and start-up registration of
 * their options class.
 */
#include "sdk/formats/obj/ZStreamOptionsObj.h"

#include "sdk/formats/vyx/ZVyxFormatClasses.h"
#include "sdk/object/ZClassInfo.h"

#include <iterator>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Rows are keyed by the EOption values that callers pass to GetOptionValue.
const ZStreamOptionsTable::Row kObjOptionRows[] = {
    {ZStreamOptionsObj::eCreateReferenceNode, 1, "Create Reference Node"},
    {ZStreamOptionsObj::eForceTriangulation, 0, "Force Triangulation"},
    {ZStreamOptionsObj::eEvaluateDeformations, 1, "Evaluate Link/Shape deformations"}};
} // namespace

// The row count comes from the array, so a new row needs no change here.
ZStreamOptionsObj::ZStreamOptionsObj() : ZStreamOptionsTable(kObjOptionRows, std::size(kObjOptionRows))
{
}

ZStreamOptionsObj::~ZStreamOptionsObj()
{
    // Called here, while virtual calls still reach this class; in a base destructor they no longer
    // would.
    TearDown();
}

VYX_DEFINE_CLASS_IDENTITY(ZStreamOptionsObj, ZStreamOptionsBase, ZClassIdOf_ZStreamOptionsObj,
                          ZClassInfoOf_ZStreamOptionsObj)
} // namespace vyxplugins_200602

namespace vyxplugins_200602_ZBaselib
{
// Both macros walk the header's class list, so they cannot disagree.
VYX_OBJ_CLASSES(VYX_DEFINE_CLASS_RECORD)
VYX_REGISTER_START_UP_CLASSES(VYX_OBJ_CLASSES, Obj)
} // namespace vyxplugins_200602_ZBaselib
