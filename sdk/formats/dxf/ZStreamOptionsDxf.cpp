#include "sdk/formats/dxf/ZStreamOptionsDxf.h"

#include "sdk/object/ZClassInfo.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

ZStreamOptionsDxf::ZStreamOptionsDxf()
{
    ZStreamOptionsDxf::Reset();
}

ZStreamOptionsDxf::~ZStreamOptionsDxf()
{
    TearDown();
}

ZStreamOptionsDxf* ZStreamOptionsDxf::Create()
{
    ZStreamOptionsDxf* options = new ZStreamOptionsDxf();
    if (options) options->SetDestroyable(true);
    return options;
}

void ZStreamOptionsDxf::Destroy()
{
    if (IsDestroyable()) delete this;
}

VYX_DEFINE_CLASS_IDENTITY(ZStreamOptionsDxf, ZStreamOptionsBase, ZClassIdOf_ZStreamOptionsDxf,
                          ZClassInfoOf_ZStreamOptionsDxf)

void ZStreamOptionsDxf::Reset()
{
    ZStreamOptionsBase::Reset();
    const struct
    {
        int value;
        const char* label;
    } options[] = {{1, "Create Reference Node"},  {1, "Force Triangulation"}, {1, "Evaluate Link/Shape deformations"},
                   {1, "Weld Vertices"},          {0, "Object Derivation"},   {0, "Layer~Block~Entity"}};
    for (int i = 0; i < 6; ++i)
    {
        SetOptionValue(i + 1, options[i].value);
        SetOptionLabel(i + 1, ZString(options[i].label));
    }
}
} // namespace vyxplugins_200602
