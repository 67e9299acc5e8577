#include "sdk/formats/tsq/ZStreamOptionstsq.h"

#include "sdk/object/ZClassInfo.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

ZStreamOptionstsq::ZStreamOptionstsq()
{
    ZStreamOptionstsq::Reset();
}

ZStreamOptionstsq::~ZStreamOptionstsq()
{
    TearDown();
}

ZStreamOptionstsq* ZStreamOptionstsq::Create()
{
    ZStreamOptionstsq* options = new ZStreamOptionstsq();
    if (options) options->SetDestroyable(true);
    return options;
}

void ZStreamOptionstsq::Destroy()
{
    if (IsDestroyable()) delete this;
}

VYX_DEFINE_CLASS_IDENTITY(ZStreamOptionstsq, ZStreamOptionsBase, ZClassIdOf_ZStreamOptionstsq,
                          ZClassInfoOf_ZStreamOptionstsq)

void ZStreamOptionstsq::Reset()
{
    ZStreamOptions::Reset();
    static const struct
    {
        int index;
        int value;
        int direction;
        int parent;
        const char* label;
    } kOptions[] = {{eCreateReferenceNode, 0, 2, 0, "Create Reference Node"},
                    {eCopyTextures, 1, 1, eTextureMapping, "Copy Textures"},
                    {eMaterials, 1, 2, 0, "Materials"},
                    {eTextureMapping, 1, 2, eMaterials, "Texture Mapping"},
                    {eAnim, 1, 2, 0, "Anim"},
                    {eGeometries, 1, 2, 0, "Geometries"},
                    {eLights, 1, 2, 0, "Lights"},
                    {eCamera, 1, 2, 0, "Camera"},
                    {eAmbientLight, 1, 2, 0, "Ambient Light"},
                    {eRescale, 1, 2, 0, "Rescale"},
                    {eReduceKeys, 0, 0, 0, "Reduce Keys"},
                    {eSmoothGroup, 1, 2, 0, "Smooth Group"},
                    {eUVPerPolygon, 1, 1, 0, "UV per polygon"}};
    for (const auto& option : kOptions)
    {
        SetOptionValue(option.index, option.value);
        SetOptionDefined(option.index, true);
        SetOptionDirection(option.index, option.direction);
        SetOptionStyle(option.index, 1); // a switch: highest value 1
        SetOptionLabel(option.index, ZString(option.label));
        SetOptionParent(option.index, option.parent);
    }
    for (int& reserved : mReserved)
        reserved = 0;
}
} // namespace vyxplugins_200602
