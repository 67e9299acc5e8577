#pragma once
// The module's dialog templates (its resources): the warnings dialog (105) and the shape-node
// dialog (106). The entry point hands them to the module handle.
#include "platform/HeadlessDialogs.h"

namespace vyxplugins_200602
{
enum EModuleDialog
{
    kWarningsDialog = 105,
    kShapeNodeDialog = 106,
    kImportDialog = 101,
    kBoneParametersDialog = 107,
    kEnvelopeSystemDialog = 108,
    kAnimationFilterDialog = 110,
    kAdvancedExportDialog = 109,
    kExportDialog = 2009,
};

// Control ids of the two dialogs; labels without a use have kStaticControl.
enum EModuleControl
{
    kStaticControl = -1,
    kWarningCounter = 1194,
    kWarningElements = 1195,
    kWarningDescription = 1196,
    kWarningSummary = 1197,
    kWarningPrevious = 1198,
    kWarningNext = 1199,
    kShapeNodeList = 1199,
    kShapeNodeDescription = 1200,
};

extern const vyxplatform::DialogTemplate kModuleDialogs[8];
} // namespace vyxplugins_200602
