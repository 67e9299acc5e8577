#include "sdk/formats/obj/ZStreamOptionsObj.h"

#include "sdk/object/ZClassInfo.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

ZStreamOptionsObj::ZStreamOptionsObj()
{
    ZStreamOptionsObj::Reset();
}

ZStreamOptionsObj::~ZStreamOptionsObj()
{
    TearDown();
}

ZStreamOptionsObj* ZStreamOptionsObj::Create()
{
    ZStreamOptionsObj* options = new ZStreamOptionsObj();
    if (options) options->SetDestroyable(true);
    return options;
}

void ZStreamOptionsObj::Destroy()
{
    if (IsDestroyable()) delete this;
}

VYX_DEFINE_CLASS_IDENTITY(ZStreamOptionsObj, ZStreamOptionsBase, ZClassIdOf_ZStreamOptionsObj,
                          ZClassInfoOf_ZStreamOptionsObj)

void ZStreamOptionsObj::Reset()
{
    ZStreamOptionsBase::Reset();
    SetOptionValue(eCreateReferenceNode, 1);
    SetOptionLabel(eCreateReferenceNode, ZString("Create Reference Node"));
    SetOptionValue(eForceTriangulation, 0);
    SetOptionLabel(eForceTriangulation, ZString("Force Triangulation"));
    SetOptionValue(eEvaluateDeformations, 1);
    SetOptionLabel(eEvaluateDeformations, ZString("Evaluate Link/Shape deformations"));
}
} // namespace vyxplugins_200602
