#include "plugin/host/ModuleDialogs.h"

#include <iterator>

namespace vyxplugins_200602
{
namespace
{
using vyxplatform::ControlKind;
using vyxplatform::DialogControlTemplate;

const DialogControlTemplate kWarningsControls[] = {
    {kWarningSummary, ControlKind::Label, ""},
    {kStaticControl, ControlKind::Label, "Description"},
    {kWarningDescription, ControlKind::Edit, ""},
    {kStaticControl, ControlKind::Label, "Affected elements"},
    {kWarningElements, ControlKind::List, ""},
    {kWarningCounter, ControlKind::Edit, ""},
    {kWarningPrevious, ControlKind::Button, "<"},
    {kWarningNext, ControlKind::Button, ">"},
    {vyxplatform::IDOK, ControlKind::Button, "Continue"},
    {vyxplatform::IDCANCEL, ControlKind::Button, "Abort"},
};

const DialogControlTemplate kShapeNodeControls[] = {
    {kStaticControl, ControlKind::Label, "Composited Nurbs Morphing Merge Back..."},
    {kStaticControl, ControlKind::Label, "Description"},
    {kShapeNodeDescription, ControlKind::Edit, ""},
    {kStaticControl, ControlKind::Label, "Select node to export shape animation from."},
    {kShapeNodeList, ControlKind::List, ""},
    {vyxplatform::IDOK, ControlKind::Button, "Ok"},
};
} // namespace

const vyxplatform::DialogTemplate kModuleDialogs[2] = {
    {kWarningsDialog, "VYX Import/Export Warning!", kWarningsControls, std::size(kWarningsControls)},
    {kShapeNodeDialog, "Composited Nurbs Morphing Merge Back...", kShapeNodeControls, std::size(kShapeNodeControls)},
};
} // namespace vyxplugins_200602
