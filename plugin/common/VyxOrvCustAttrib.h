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
class VyxOrvAnimation;
class VyxOrvNode;
class VyxOrvUserParams;
class ZVyxSdkManager;

// The attribute class exported only with kExportMRCustomAttributes on.
inline constexpr orvhost::Class_ID kMRCustAttribClass{0x218AB459, 0x25DC8980};

// The animation stage's one- and three-channel copies between a parameter's controller and
// its curves: the export's (constant-key reduction as the options say, no gimbal filter) and
// the import's (three curves not sharing key times are sampled), each defined on its side.
void CopyCustAttribControllerToCurves(VyxOrvAnimation& animation, orvhost::AnimControl* controller,
                                      vyxplugins_200602_ZFCurve::ZFCurve** curves, int count);
void CopyCustAttribCurvesToController(VyxOrvAnimation& animation, orvhost::AnimControl* controller,
                                      vyxplugins_200602_ZFCurve::ZFCurve* const* curves, int count);

// The key transfers the attribute stages call in place of the copies above; tests may put
// their own in. Null (the default) leaves each side its own copy, so that neither side's code
// reaches the other's.
struct VyxOrvCustAttribAnimationHooks
{
    // Fills count (1 or 3) empty curves from the controller.
    void (*controllerToCurves)(VyxOrvAnimation& animation, orvhost::AnimControl* controller,
                               vyxplugins_200602_ZFCurve::ZFCurve** curves, int count) = nullptr;
    // Writes count (1 or 3) curves into the controller.
    void (*curvesToController)(VyxOrvAnimation& animation, orvhost::AnimControl* controller,
                               vyxplugins_200602_ZFCurve::ZFCurve* const* curves, int count) = nullptr;
};
VyxOrvCustAttribAnimationHooks& GetCustAttribAnimationHooks();

// The user property type of a host parameter type (0 for none) and back (integer for others).
int GetCustAttribUserPropertyType(int hostType);
int GetCustAttribHostType(int userPropertyType);

// Mental-ray attributes only with kExportMRCustomAttributes.
void ExportCustomAttributes(VyxOrvNode* node, ZVyxSdkManager& manager, orvhost::Interface* ip,
                            const VyxOrvUserParams& params);
// Called by the animation export for each node.
void ExportCustomAttributeAnimation(VyxOrvNode* node, VyxOrvAnimation& animation);
} // namespace vyxplugins_200602
