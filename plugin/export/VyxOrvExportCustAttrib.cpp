/*
 * Copies the parameters of a node's custom attributes into user properties, then gives those
 * properties curves filled from the parameters' controllers. ExportCustomAttributes must run
 * first: ExportCustomAttributeAnimation creates no properties and looks for the ones already on
 * the node. The two passes share no table. They match by order alone, so both walk attributes and
 * parameters in the same sequence with the same skip tests, and a test changed in one must be
 * changed in the other.
 */
#include "plugin/common/VyxOrvCustAttrib.h"

#include "plugin/common/VyxOrvNode.h"
#include "plugin/options/VyxOrvUserParams.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/object/ZVyxProperty.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTakeNode.h"

#include <string>
#include <vector>

namespace vyxplugins_200602
{
namespace
{
using orvhost::CustAttrib;
using orvhost::ParamDef;
using vyxplugins_200602_ZFCurve::ZFCurve;
using vyxplugins_200602_ZFCurve::ZFCurveNode;

constexpr char kCustAttribTake[] = "Take 001";

const char* CaUserTypeName(int userType)
{
    switch (userType) {
    case eUserPropertyBool: return "Bool";
    case eUserPropertyReal: return "Real";
    case eUserPropertyColor: return "Color";
    case eUserPropertyInteger: return "Integer";
    default: return nullptr;
    }
}

// The node's attribute container, when the export may read it at all.
orvhost::ICustAttribContainer* CaExportContainer(VyxOrvNode* node)
{
    // A null result covers both a node that can't be read and a container with no attributes, so
    // callers need just one test.
    if (!node || orvhost::GetCOREInterface()->GetAppID() == 2 || !node->GetHostNode() || !node->GetNodeAttribute())
        return nullptr;
    orvhost::ICustAttribContainer* c = orvhost::GetCustAttribContainer(node->GetHostNode(), false);
    return c && c->GetNumCustAttribs() > 0 ? c : nullptr;
}

// Both passes ask this, so they must be given the same option values; otherwise the parameter
// order no longer matches the properties.
bool CaExported(const CustAttrib* attrib, const VyxOrvUserParams& params)
{
    if (!attrib) return false;
    if (attrib->ClassID() != kMRCustAttribClass) return true;
    return params.GetBool(kExportMRCustomAttributes);
}
} // namespace

void ExportCustomAttributes(VyxOrvNode* node, ZVyxSdkManager& manager, orvhost::Interface* ip,
                            const VyxOrvUserParams& params)
{
    orvhost::ICustAttribContainer* container = CaExportContainer(node);
    if (!container) return;
    const int n = container->GetNumCustAttribs();
    for (int a = 0; a < n; ++a) {
        // Counts finished attributes: with n = 4 the calls report 0, 25, 50 and 75.
        if (ip) ip->ProgressUpdate(int(double(a) / n * 100.0), "Exporting Custom Attributes");
        CustAttrib* attrib = container->GetCustAttrib(a);
        if (!CaExported(attrib, params)) continue;
        // For node Box01, attribute Rig and parameter Speed the property is named
        // "Box01.Rig.Speed". The animation pass finds the curve channel by this full name.
        const std::string prefix =
            std::string(node->GetNameWithoutPrefix().Buffer()) + "." + attrib->GetName() + ".";
        orvhost::IParamBlock2* block = attrib->GetParamBlock(0);
        for (int i = 0; block && i < block->NumParams(); ++i) {
            const ParamDef* p = block->GetParam(i);
            // Skips ids with bit 15 set: 0x8001 is left out, 0x0001 goes on.
            if (p->id & 0x8000) continue;
            const int userType = GetCustAttribUserPropertyType(p->type);
            if (userType == 0) continue; // text parameters (type 8) and the rest stay behind
            ZVyxProperty* property =
                manager.CreateUserProperty((prefix + p->localName).c_str(), CaUserTypeName(userType), p->localName.c_str());
            if (!property) continue;
            // The animation pass collects properties by this flag, so one without it would get no
            // curves.
            property->SetFlag(ZVyxProperty::kFlagUser, true);
            property->SetFlag(ZVyxProperty::kFlagAnimatable, true);
            node->AddProperty(property);
            switch (p->type) {
            case orvhost::TYPE_FLOAT: property->SetDouble(double(p->f)); break;
            case orvhost::TYPE_INT: property->SetInteger(p->i); break;
            case orvhost::TYPE_RGBA: property->SetColor(ZVyxColor(p->color.x, p->color.y, p->color.z, 1.0)); break;
            default: property->SetBool(p->i != 0); break;
            }
        }
    }
}

void ExportCustomAttributeAnimation(VyxOrvNode* node, VyxOrvAnimation& animation)
{
    orvhost::ICustAttribContainer* container = CaExportContainer(node);
    if (!container) return;
    std::vector<ZVyxProperty*> user;
    for (int i = 0; i < node->GetPropertyCount(); ++i)
        if (node->GetProperty(i)->GetFlag(ZVyxProperty::kFlagUser)) user.push_back(node->GetProperty(i));
    // An installed hook takes precedence over the built-in copy.
    const VyxOrvCustAttribAnimationHooks& hooks = GetCustAttribAnimationHooks();
    const auto controllerToCurves =
        hooks.controllerToCurves ? hooks.controllerToCurves : CopyCustAttribControllerToCurves;
    // Index of the user property that belongs to the next accepted parameter.
    size_t next = 0;
    for (int a = 0; a < container->GetNumCustAttribs(); ++a) {
        CustAttrib* attrib = container->GetCustAttrib(a);
        if (!CaExported(attrib, animation.GetParams())) continue;
        orvhost::IParamBlock2* block = attrib->GetParamBlock(0);
        for (int i = 0; block && i < block->NumParams(); ++i) {
            const ParamDef* p = block->GetParam(i);
            if ((p->id & 0x8000) || GetCustAttribUserPropertyType(p->type) == 0) continue;
            ZVyxProperty* property = next < user.size() ? user[next] : nullptr;
            // Advances even when the parameter has no controller, because it still has a property.
            // If the second of three parameters is animated, it must read user[1].
            ++next;
            if (!property || !p->controller) continue;
            const char* current = node->GetCurrentTakeNodeName();
            // Index 0 or below counts as no usable take. Creation waits until a parameter with a
            // controller turns up, so a node without one gains no take here.
            if (node->GetCurrentTakeNodeIndex() <= 0 || !current) {
                node->CreateTakeNode(kCustAttribTake);
                node->SetCurrentTakeNode(kCustAttribTake);
            }
            ZVyxTakeNode* take = node->GetCurrentTakeNode();
            ZFCurveNode* channel = take && take->GetCurveNode()
                                       ? take->GetCurveNode()->FindByPath(property->GetName().Buffer())
                                       : nullptr;
            if (!channel) continue;
            const int type = property->GetUserPropertyType();
            const int count = type == eUserPropertyColor || type == eUserPropertyVector ? 3 : 1;
            // Tested before any curve is created, so this exit has nothing to free.
            if (count == 3 && channel->GetCount() < 3) continue;
            ZFCurve* curves[3] = {nullptr, nullptr, nullptr};
            for (int c = 0; c < count; ++c)
                curves[c] = ZFCurve::Create();
            // With count 1 the last two entries stay null by design. On a partial failure the
            // curves already made are destroyed and the channel keeps what it had.
            if (!curves[0] || (count == 3 && (!curves[1] || !curves[2]))) {
                for (ZFCurve* c : curves)
                    if (c) ZFCurve::Destroy(c);
                continue;
            }
            controllerToCurves(animation, p->controller.get(), curves, count);
            // The new curves keep the property's value as their default, which the import
            // gives back to the parameter.
            for (int c = 0; c < count; ++c) {
                ZFCurveNode* part = count == 1 ? channel : channel->Get(c);
                // Must come before SetFCurve, which puts the new curve in the old one's place.
                if (const ZFCurve* old = part->GetFCurve()) curves[c]->SetValue(old->GetValue());
                part->SetFCurve(curves[c], true);
            }
        }
    }
}
} // namespace vyxplugins_200602
