#pragma once
// Custom attributes of host objects as user properties "node.attribute.parameter" of the VYX
// node, and their animation as the properties' curves in the current take.
#include "host/HostCustAttrib.h"

namespace vyxplugins_200602_ZFCurve
{
class ZFCurve;
}

namespace vyxplugins_200602
{
class VyxOrvNode;
class ZVyxSdkManager;

// The attribute class exported only with kExportMRCustomAttributes on.
inline constexpr orvhost::Class_ID kMRCustAttribClass{0x218AB459, 0x25DC8980};

// The key transfer between a parameter's controller and one or three curves belongs to the
// animation stage (its one- and three-channel copies); until it installs these, attribute
// animation moves no keys, while values and structure travel all the same.
struct VyxOrvCustAttribAnimationHooks
{
    // Fills count (1 or 3) empty curves from the controller.
    void (*controllerToCurves)(orvhost::ParamController* controller, vyxplugins_200602_ZFCurve::ZFCurve** curves,
                               int count) = nullptr;
    // Writes count (1 or 3) curves into the controller.
    void (*curvesToController)(orvhost::ParamController* controller,
                               vyxplugins_200602_ZFCurve::ZFCurve* const* curves, int count) = nullptr;
};
VyxOrvCustAttribAnimationHooks& GetCustAttribAnimationHooks();

// The user property type of a host parameter type (0 for none) and back (integer for others).
int GetCustAttribUserPropertyType(int hostType);
int GetCustAttribHostType(int userPropertyType);

void ExportCustomAttributes(VyxOrvNode* node, ZVyxSdkManager& manager, orvhost::Interface* ip);
void ExportCustomAttributeAnimation(VyxOrvNode* node, ZVyxSdkManager& manager);
} // namespace vyxplugins_200602
