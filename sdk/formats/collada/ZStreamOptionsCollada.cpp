#include "sdk/formats/collada/ZStreamOptionsCollada.h"

#include "sdk/object/ZClassInfo.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

ZStreamOptionsCollada::ZStreamOptionsCollada() : mText("")
{
    ZStreamOptionsCollada::Reset();
}

ZStreamOptionsCollada::~ZStreamOptionsCollada()
{
    TearDown();
}

ZStreamOptionsCollada& ZStreamOptionsCollada::operator=(const ZStreamOptionsCollada& other)
{
    CopyFrom(static_cast<const ZStreamOptionsBase&>(other));
    return *this;
}

ZStreamOptionsCollada* ZStreamOptionsCollada::Create()
{
    ZStreamOptionsCollada* options = new ZStreamOptionsCollada();
    if (options) options->SetDestroyable(true);
    return options;
}

void ZStreamOptionsCollada::Destroy()
{
    if (IsDestroyable()) delete this;
}

VYX_DEFINE_CLASS_IDENTITY(ZStreamOptionsCollada, ZStreamOptionsBase, ZClassIdOf_ZStreamOptionsCollada,
                          ZClassInfoOf_ZStreamOptionsCollada)

void ZStreamOptionsCollada::Reset()
{
    ZStreamOptions::Reset();
    static const struct
    {
        int index;
        const char* label;
        int value;
    } kOptions[] = {{eCreateReferenceNode, "Create Reference Node", 1},
                    {eForceTriangulation, "Force Triangulation", 0},
                    {eEvaluateDeformations, "Evaluate Link/Shape deformations", 1}};
    for (const auto& option : kOptions)
    {
        SetOptionValue(option.index, option.value);
        SetOptionLabel(option.index, ZString(option.label));
    }
}

void ZStreamOptionsCollada::SetTimeMode(int mode, double rate)
{
    ResolveFrameRate(mode, rate, mTimeMode, mFrameRate);
}

ZTime ZStreamOptionsCollada::GetFramePeriod() const
{
    return FramePeriodOf(mTimeMode, mFrameRate);
}
} // namespace vyxplugins_200602
