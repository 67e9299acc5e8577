/*
 * Turns the user properties of a scene node into host custom attributes, and later carries their
 * values and curves over to the parameters. Both passes build the same definition list: properties
 * are grouped by name, paired with parameters the host already has, and the rest are filled in
 * from the property itself. The per-property lists in a definition run in parallel, so one index k
 * means the same property in each. The import pass evaluates a script for definitions that are not
 * fully matched; the animation pass then looks the attributes up again by name. It does not split
 * vectors itself, so import has to run first.
 */
#include "plugin/import/VyxOrvImportCustAttrib.h"

#include "host/HostControl.h"
#include "plugin/common/VyxOrvCustAttrib.h"
#include "plugin/common/VyxOrvKeyChannels.h"
#include "plugin/common/VyxOrvVyxSdkManager.h"
#include "plugin/common/ZVyxWarning.h"
#include "plugin/common/VyxOrvNode.h"
#include "plugin/options/VyxOrvUserParams.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/object/ZVyxProperty.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTakeNode.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>

namespace vyxplugins_200602
{
namespace
{
using orvhost::CustAttrib;
using orvhost::ParamDef;
using vyxplugins_200602_ZFCurve::ZFCurve;
using vyxplugins_200602_ZFCurve::ZFCurveNode;

// Name of the group for properties whose name carries no attribute part; in create mode it takes
// them all.
constexpr char kCustAttribGroupZero[] = "Custom_Attributes";

std::string CaText(const ZString& s)
{
    return s.Buffer() ? s.Buffer() : "";
}

std::string CaLabelOrName(const ZVyxProperty* p)
{
    return CaText(p->GetLabel(true));
}

bool CaIsUser(const ZVyxProperty* p)
{
    return p && p->GetFlag(ZVyxProperty::kFlagUser);
}

// The property's full name is its path in the current take's curve tree. The result is null when
// there is no take, no tree or no such entry, and callers test for that.
ZFCurveNode* CaChannel(VyxOrvNode* node, const ZVyxProperty* p)
{
    ZVyxTakeNode* take = node->GetCurrentTakeNode();
    ZFCurveNode* tree = take ? take->GetCurveNode() : nullptr;
    return tree ? tree->FindByPath(p->GetName().Buffer()) : nullptr;
}

bool CaMayImport(VyxOrvNode* node)
{
    return node && node->GetNodeAttribute() && orvhost::GetCOREInterface()->GetAppID() != 2;
}

// A limit as a single-precision value: an infinite or out-of-range one becomes the lowest or
// highest float.
float CaFloatLimit(double v)
{
    // This has to come before the clamp: fmin and fmax drop a NaN operand in favour of the other
    // one, so a NaN would come out as the highest float.
    if (std::isnan(v)) return 0.0f;
    return float(std::fmax(-double(FLT_MAX), std::fmin(double(FLT_MAX), v)));
}

// Goes through the host's own value conversion, because a plain C++ cast of a number outside the
// int range is undefined.
int CaIntLimit(double v)
{
    return orvhost::Value::MakeFloat(v).AsInt();
}

// Gives the range text for a spinner, with the lower limit repeated as the third number: limits 0
// and 10 give "range:[0,10,0] " for an integer. Equal limits mean no range, and the text is empty.
std::string CaRange(const ZVyxProperty* p, int hostType)
{
    const double lo = p->GetLowerLimit(), hi = p->GetUpperLimit();
    if (lo == hi) return "";
    // 64 characters are enough because the limits are clamped to float first: the longest "%f"
    // text of a float has a sign, 39 digits, a point and 6 decimals.
    char a[64], b[64];
    if (hostType == orvhost::TYPE_FLOAT) {
        std::snprintf(a, sizeof a, "%f", double(CaFloatLimit(lo)));
        std::snprintf(b, sizeof b, "%f", double(CaFloatLimit(hi)));
    } else {
        std::snprintf(a, sizeof a, "%d", CaIntLimit(CaFloatLimit(lo)));
        std::snprintf(b, sizeof b, "%d", CaIntLimit(CaFloatLimit(hi)));
    }
    return std::string("range:[") + a + "," + b + "," + a + "] ";
}

// 32-bit FNV-1a over the bytes, wrapping on overflow. The result becomes part of script names that
// are later compared with names stored in the host, so a change here would stop existing
// parameters from matching.
uint32_t CaHash(const std::string& text)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : text)
        h = (h ^ c) * 16777619u;
    return h;
}

// Compares counts before times, so that each index k is valid in all three curves. Times must be
// exactly equal; three curves without keys count as the same.
bool CaSameKeyTimes(ZFCurve* const* curves)
{
    const int n = curves[0]->KeyGetCount();
    for (int c = 1; c < 3; ++c) {
        if (curves[c]->KeyGetCount() != n) return false;
        for (int k = 0; k < n; ++k)
            if (curves[c]->KeyGetTime(k) != curves[0]->KeyGetTime(k)) return false;
    }
    return true;
}

// Three new curves keyed at the union of the three curves' key times, each sampled there;
// false (nothing left allocated) when memory ran out.
bool CaAlignKeyTimes(ZFCurve* const* curves, ZFCurve** out)
{
    std::vector<vyxplugins_200602_ZBaselib::ZTime> times;
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < curves[c]->KeyGetCount(); ++k)
            times.push_back(curves[c]->KeyGetTime(k));
    std::sort(times.begin(), times.end());
    // unique removes only neighbouring duplicates, hence the sort before it. Keys at 0 and 10, at
    // 5, and at 0 give the times 0, 5, 10.
    times.erase(std::unique(times.begin(), times.end()), times.end());
    bool ok = true;
    for (int c = 0; c < 3; ++c) {
        out[c] = ZFCurve::Create();
        // After a failure the loop still runs on, but adds no more keys; each out entry is
        // therefore set by the time the cleanup below reads it.
        ok = ok && out[c] && out[c]->ResizeKeyBuffer(int(times.size()));
        for (size_t t = 0; ok && t < times.size(); ++t)
            ok = out[c]->KeyAppendFast(times[t], float(curves[c]->Evaluate(times[t]))) >= 0;
        if (out[c]) out[c]->SetValue(curves[c]->GetValue());
    }
    if (!ok)
        for (int c = 0; c < 3; ++c) {
            if (out[c]) ZFCurve::Destroy(out[c]);
            out[c] = nullptr;
        }
    return ok;
}

// Shared by both passes so that they group and match alike. Matching comes before filling, because
// filling skips whatever was matched. A null container leaves every property unmatched.
std::vector<VyxOrvCustAttribDefinition> CaDefinitionsFor(VyxOrvNode* node, orvhost::ICustAttribContainer* container,
                                                         VyxOrvScriptNames& names, const VyxOrvUserParams& params)
{
    std::vector<VyxOrvCustAttribDefinition> list = BuildAttributeDefinitions(node, names, params);
    if (!list.empty()) {
        if (container) MatchExistingAttributes(*container, list, names);
        FillUnmatchedParameters(list, names);
    }
    return list;
}
} // namespace

bool IsScriptIdentifier(const std::string& name)
{
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
    // The test for 0x80 is needed as well as isalnum, which can accept high bytes in some locales.
    // It also rejects a high first byte that isalpha let through above.
    for (unsigned char c : name)
        if (!(std::isalnum(c) || c == '_') || c >= 0x80) return false;
    return true;
}

// Replaces each byte that is not allowed by an underscore and appends a hash of the original text.
// "a b" and "a-b" both become "a_b", and the hash tells them apart. A leading digit gets an
// underscore in front, so "2 a" starts as "_2_a". A valid name passes unchanged.
std::string MapScriptIdentifier(const std::string& name)
{
    if (IsScriptIdentifier(name)) return name;
    std::string out;
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) out += '_';
    for (unsigned char c : name)
        out += c < 0x80 && (std::isalnum(c) || c == '_') ? char(c) : '_';
    char hash[16];
    std::snprintf(hash, sizeof hash, "_%08x", unsigned(CaHash(name)));
    return out + hash;
}

// The table makes a repeated name return early, so its warning is added once per table. The mapped
// text depends on the name alone, which lets the import and animation passes use separate tables
// and still agree.
std::string VyxOrvScriptNames::Map(const std::string& name)
{
    if (IsScriptIdentifier(name)) return name;
    auto found = mTable.find(name);
    if (found != mTable.end()) return found->second;
    const std::string mapped = MapScriptIdentifier(name);
    mTable.emplace(name, mapped);
    if (mWarnings)
        mWarnings->AddDetail(eWarningNodeNaming,
                             ZString(("Custom attribute name \"" + name + "\" used as " + mapped).c_str()));
    return mapped;
}

// Replaces each vector property by three "Real" ones: "Offset" becomes "OffsetX", "OffsetY" and
// "OffsetZ", each with its component's value and curve. A vector with an empty label is removed
// without replacements.
void SplitVectorUserProperties(VyxOrvNode* node, ZVyxSdkManager& manager)
{
    // Collected up front because the second loop adds and removes properties, which would upset a
    // walk by index.
    std::vector<ZVyxProperty*> vectors;
    for (int i = 0; i < node->GetPropertyCount(); ++i) {
        ZVyxProperty* p = node->GetProperty(i);
        if (CaIsUser(p) && p->GetUserPropertyType() == eUserPropertyVector) vectors.push_back(p);
    }
    static const char* const kSuffixes[3] = {"X", "Y", "Z"};
    for (ZVyxProperty* vector : vectors) {
        ZFCurveNode* channel = CaChannel(node, vector);
        const std::string name = CaText(vector->GetName());
        const std::string label = CaLabelOrName(vector);
        if (!label.empty()) {
            double xyz[3];
            vector->GetVector3(xyz[0], xyz[1], xyz[2]);
            // Animatable like the vector, so that the components keep its channel curves.
            const bool animatable = vector->GetFlag(ZVyxProperty::kFlagAnimatable);
            for (int c = 0; c < 3; ++c) {
                ZVyxProperty* part =
                    manager.CreateUserProperty((name + kSuffixes[c]).c_str(), "Real", (label + kSuffixes[c]).c_str());
                if (!part) continue;
                part->SetFlag(ZVyxProperty::kFlagUser, true);
                part->SetFlag(ZVyxProperty::kFlagAnimatable, animatable);
                node->AddProperty(part);
                part->SetDouble(xyz[c]);
                // Looked up once the part belongs to the node, since the search goes by the part's
                // own name in the node's current take.
                ZFCurveNode* target = CaChannel(node, part);
                ZFCurveNode* source = channel && c < channel->GetCount() ? channel->Get(c) : nullptr;
                if (target && target->GetFCurve() && source && source->GetFCurve())
                    target->GetFCurve()->CopyFrom(*source->GetFCurve(), true);
            }
        }
        // Comes after the copying, which reads the vector's channel, and takes the property off
        // the node before its handle is destroyed.
        node->RemoveProperty(vector);
        manager.DestroyPropertyHandle(vector);
    }
}

// Sorts labelled user properties into groups and makes one definition per group that has members.
// Outside create mode the text between the first and last dot names the group: "n.attr.size" goes
// to "attr" and "n.a.b.size" to "a.b". With fewer than two dots, as in "n.size", the property goes
// to group zero.
std::vector<VyxOrvCustAttribDefinition> BuildAttributeDefinitions(VyxOrvNode* node, VyxOrvScriptNames& names,
                                                                  const VyxOrvUserParams& params)
{
    const bool create = params.GetImportMode() == kCreate;
    struct Group
    {
        std::string name;
        std::vector<ZVyxProperty*> properties;
    };
    std::vector<Group> groups{{kCustAttribGroupZero, {}}};
    for (int i = 0; i < node->GetPropertyCount(); ++i) {
        ZVyxProperty* p = node->GetProperty(i);
        if (!CaIsUser(p) || CaLabelOrName(p).empty()) continue;
        const std::string name = CaText(p->GetName());
        const size_t lastDot = name.rfind('.');
        // Changes the property itself: its label becomes the part after the last dot, and
        // parameter names are later taken from that label.
        if (lastDot != std::string::npos) p->SetLabel(ZString(name.substr(lastDot + 1).c_str()));
        const size_t firstDot = name.find('.');
        const std::string cut = firstDot == std::string::npos ? name : name.substr(firstDot + 1);
        const size_t cutDot = cut.rfind('.');
        size_t group = 0;
        if (!create && firstDot != std::string::npos && cutDot != std::string::npos) {
            const std::string attribute = cut.substr(0, cutDot);
            // Starts at 1 because group zero is reserved. When nothing is found, group ends equal
            // to the size, which is the index the new entry then gets.
            for (group = 1; group < groups.size() && groups[group].name != attribute; ++group) {
            }
            if (group == groups.size()) groups.push_back(Group{attribute, {}});
        }
        groups[group].properties.push_back(p);
    }
    std::vector<VyxOrvCustAttribDefinition> list;
    for (size_t g = 0; g < groups.size(); ++g) {
        // Group zero exists from the start and may be empty. Since index keeps the group number,
        // the indexes in the list can have gaps.
        if (groups[g].properties.empty()) continue;
        VyxOrvCustAttribDefinition d;
        d.name = names.Map(groups[g].name);
        d.index = int(g);
        d.count = int(groups[g].properties.size());
        d.properties = groups[g].properties;
        // Placeholders until matching or filling overwrites them: nothing matched, integer type,
        // positions in order.
        d.matched.assign(size_t(d.count), 0);
        d.hostTypes.assign(size_t(d.count), orvhost::TYPE_INT);
        for (int k = 0; k < d.count; ++k) {
            d.positions.push_back(k);
            d.parameterNames.push_back("Param " + std::to_string(k));
        }
        list.push_back(std::move(d));
    }
    return list;
}

// Pairs properties with the parameters of an attribute of the same name. Type and mapped label
// must both agree, and a property already taken is passed over, so two parameters cannot claim the
// same one. Matched entries take over the host's type, name and position.
void MatchExistingAttributes(orvhost::ICustAttribContainer& container, std::vector<VyxOrvCustAttribDefinition>& list,
                             VyxOrvScriptNames& names)
{
    for (VyxOrvCustAttribDefinition& d : list) {
        for (int a = 0; a < container.GetNumCustAttribs(); ++a) {
            CustAttrib* attrib = container.GetCustAttrib(a);
            if (!attrib) continue;
            if (attrib->GetName() == d.name) {
                d.attribute = attrib;
                orvhost::IParamBlock2* block = attrib->GetParamBlock(0);
                for (int i = 0; block && i < block->NumParams(); ++i) {
                    const ParamDef* p = block->GetParam(i);
                    const int userType = GetCustAttribUserPropertyType(p->type);
                    if ((p->id & 0x8000) || userType == 0) continue;
                    for (int k = 0; k < d.count; ++k) {
                        ZVyxProperty* property = d.properties[size_t(k)];
                        if (d.matched[size_t(k)] || property->GetUserPropertyType() != userType ||
                            names.Map(CaLabelOrName(property)) != p->localName)
                            continue;
                        d.matched[size_t(k)] = 1;
                        d.hostTypes[size_t(k)] = p->type;
                        d.positions[size_t(k)] = i;
                        d.parameterNames[size_t(k)] = p->localName;
                        break;
                    }
                }
                // Unmatched properties are counted afresh from 0, the order in which the script
                // declares them in the additional attribute. With three properties and the middle
                // one matched at 4, the positions are 0, 4, 1.
                int position = 0;
                for (int k = 0; k < d.count; ++k)
                    if (!d.matched[size_t(k)]) d.positions[size_t(k)] = position++;
            }
            if (!IsFullyMatched(d) && attrib->GetName() == d.name + "_1") d.secondAttribute = attrib;
        }
    }
}

void FillUnmatchedParameters(std::vector<VyxOrvCustAttribDefinition>& list, VyxOrvScriptNames& names)
{
    for (VyxOrvCustAttribDefinition& d : list)
        for (int k = 0; k < d.count; ++k) {
            if (d.matched[size_t(k)]) continue;
            ZVyxProperty* property = d.properties[size_t(k)];
            d.hostTypes[size_t(k)] = GetCustAttribHostType(property->GetUserPropertyType());
            d.parameterNames[size_t(k)] = names.Map(CaLabelOrName(property));
        }
}

bool IsFullyMatched(const VyxOrvCustAttribDefinition& definition)
{
    for (uint8_t m : definition.matched)
        if (!m) return false;
    return true;
}

// Builds one script that defines an attribute and adds it to the node; i only keeps the variable
// names apart. Attribute and parameter names go in unquoted, so they must have been through the
// name mapping, while captions and the node path are quoted.
std::string ComposeAttributeScript(const VyxOrvCustAttribDefinition& d, int i, const std::string& nodeName)
{
    struct TypeTexts
    {
        int type;
        const char* typeText;
        const char* defaultText;
        const char* control;
        const char* tail;
        bool range;
    };
    static const TypeTexts kTexts[] = {
        {orvhost::TYPE_FLOAT, " type:#float ui:", " default:0.0 ", "spinner ", "type:#float ", true},
        {orvhost::TYPE_INT, " type:#integer ui:", " default:0 ", "spinner ", "type:#integer ", true},
        {orvhost::TYPE_RGBA, " type:#color ui:", " default:[255,255,255] ", "colorpicker ", " type:#color ", false},
        {orvhost::TYPE_BOOL, " type:#boolean ui:", " default:false ", "checkbox ", " type:#boolean ", false},
    };
    // An attribute that already exists is left as it is, and the properties it lacks go into a
    // second one with "_1" added, the name that matching looks for.
    const std::string attribute = d.name + (d.attribute ? "_1" : "");
    std::string declarations, controls;
    for (int k = 0; k < d.count; ++k) {
        if (d.attribute && d.matched[size_t(k)]) continue;
        // The integer row serves any type the table does not list.
        const TypeTexts* t = &kTexts[1];
        for (const TypeTexts& row : kTexts)
            if (row.type == d.hostTypes[size_t(k)]) t = &row;
        const std::string& n = d.parameterNames[size_t(k)];
        // The parameter and its control share the name, which is what ties them together through
        // "ui:". A float called Mass gives "Mass type:#float ui:Mass default:0.0 ".
        declarations += n + t->typeText + n + t->defaultText;
        controls += t->control + n + " " + orvhost::QuoteScriptString(n);
        if (t->range) controls += " " + CaRange(d.properties[size_t(k)], t->type);
        controls += t->tail;
    }
    const std::string var = "_ca" + std::to_string(i);
    return var + "=attributes " + attribute + " (parameters main rollout:params (" + declarations + ") " +
           "rollout params " + orvhost::QuoteScriptString(attribute) + " (" + controls + "));" +
           "custAttributes.add " + orvhost::QuoteScriptNodePath(nodeName) + " " + var + " #unique";
}

// Vectors are split before the definitions are built, so that their components are grouped and
// matched like other properties. Without a host node there is no container to match against, and
// the script uses the node's name without prefix.
void ImportCustomAttributes(VyxOrvNode* node, ZVyxSdkManager& manager, VyxOrvScriptNames& names,
                            const VyxOrvUserParams& params)
{
    // Only user properties become attributes: a node without any keeps its properties unmade.
    if (!CaMayImport(node) || !node->MayHaveUserProperties()) return;
    SplitVectorUserProperties(node, manager);
    if (node->GetPropertyCount() == 0) return;
    orvhost::INode* host = node->GetHostNode();
    std::vector<VyxOrvCustAttribDefinition> list =
        CaDefinitionsFor(node, host ? orvhost::GetCustAttribContainer(host, false) : nullptr, names, params);
    const std::string nodeName = host ? host->GetName() : CaText(node->GetNameWithoutPrefix());
    for (size_t i = 0; i < list.size(); ++i)
        if (!IsFullyMatched(list[i])) EvaluateHostScript(ComposeAttributeScript(list[i], int(i), nodeName).c_str());
}

void CopyCustAttribCurvesToController(VyxOrvAnimation& animation, orvhost::AnimControl* controller,
                                      ZFCurve* const* curves, int count)
{
    bool sample = false;
    const std::unique_ptr<VyxOrvChannel> channel = animation.CreateChannel(controller, sample);
    // Only one curve or three are accepted. With a count of 1 the other two entries of curves are
    // not read.
    if (!channel || (count != 1 && count != 3)) return;
    ZFCurve* in[3] = {curves[0], count == 3 ? curves[1] : nullptr, count == 3 ? curves[2] : nullptr};
    if (count == 1)
        animation.CopyCurveToController(in[0], channel.get());
    else
        animation.CopyCurvesToController(in, channel.get());
}

// Writes each property's current value to its parameter, and adds a controller only where there
// are keys. Definitions are built anew, because attributes created by the import scripts can only
// be found by matching again.
void ImportCustomAttributeAnimation(VyxOrvNode* node, VyxOrvAnimation& animation)
{
    if (!CaMayImport(node) || !node->MayHaveUserProperties() || node->GetPropertyCount() == 0 || !node->GetHostNode())
        return;
    orvhost::ICustAttribContainer* container = orvhost::GetCustAttribContainer(node->GetHostNode(), false);
    if (!container) return;
    VyxOrvScriptNames names;
    std::vector<VyxOrvCustAttribDefinition> list = CaDefinitionsFor(node, container, names, animation.GetParams());
    const VyxOrvCustAttribAnimationHooks& hooks = GetCustAttribAnimationHooks();
    const auto curvesToController =
        hooks.curvesToController ? hooks.curvesToController : CopyCustAttribCurvesToController;
    for (const VyxOrvCustAttribDefinition& d : list) {
        for (int k = 0; k < d.count; ++k) {
            // The position counts within one particular attribute: for a matched property the
            // first, for an unmatched one the second if it exists. Choosing the wrong attribute
            // would address another parameter.
            CustAttrib* attrib = !d.matched[size_t(k)] && d.secondAttribute ? d.secondAttribute : d.attribute;
            orvhost::IParamBlock2* block = attrib ? attrib->GetParamBlock(0) : nullptr;
            ParamDef* param = block ? block->GetParam(d.positions[size_t(k)]) : nullptr;
            ZFCurveNode* channel = param ? CaChannel(node, d.properties[size_t(k)]) : nullptr;
            if (!channel) continue;
            const int type = d.hostTypes[size_t(k)];
            ZFCurve* curves[3] = {channel->GetFCurve(), nullptr, nullptr};
            int count = 1;
            if (type == orvhost::TYPE_RGBA) {
                count = 3;
                // A colour is read from the channel's first three children, replacing the
                // channel's own curve. If one of them is missing, the property is skipped below.
                for (int c = 0; c < 3; ++c)
                    curves[c] = c < channel->GetCount() ? channel->Get(c)->GetFCurve() : nullptr;
            }
            if (!curves[0] || (count == 3 && (!curves[1] || !curves[2]))) continue;
            const float v = curves[0]->GetValue();
            switch (type) {
            case orvhost::TYPE_BOOL: param->i = v != 0.0f ? 1 : 0; break;
            case orvhost::TYPE_FLOAT: param->f = v; break;
            case orvhost::TYPE_RGBA:
                param->color = orvhost::Point3(curves[0]->GetValue(), curves[1]->GetValue(), curves[2]->GetValue());
                break;
            default: param->i = CaIntLimit(v); break;
            }
            bool keys = false;
            for (int c = 0; c < count; ++c)
                keys = keys || curves[c]->KeyGetCount() > 0;
            if (!keys) continue;
            // Colour channels need not share key times: the copy gets the three sampled at
            // every time any of them has a key, so that none is read past its own keys.
            ZFCurve* aligned[3] = {nullptr, nullptr, nullptr};
            if (count == 3 && !CaSameKeyTimes(curves)) {
                if (!CaAlignKeyTimes(curves, aligned)) continue;
                // From here curves points to the temporary copies, and aligned remains their
                // owner. Red keyed at 0 and 10, green at 5 and blue without keys gives all three
                // keys at 0, 5 and 10.
                for (int c = 0; c < 3; ++c)
                    curves[c] = aligned[c];
            }
            // A controller already on the parameter is reused. Integers and booleans get the same
            // float controller as floats.
            if (!param->controller)
                param->controller =
                    type == orvhost::TYPE_RGBA
                        ? orvhost::CreateControl(orvhost::CTRL_POINT3_CLASS_ID, orvhost::Class_ID{0x2011, 0})
                        : orvhost::CreateControl(orvhost::CTRL_FLOAT_CLASS_ID, orvhost::Class_ID{0x2007, 0});
            curvesToController(animation, param->controller.get(), curves, count);
            // Frees just the temporary copies; without alignment the entries are null and the
            // scene's own curves stay untouched. A replacement hook must therefore not hold on to
            // the curves after it returns.
            for (ZFCurve* c : aligned)
                if (c) ZFCurve::Destroy(c);
        }
    }
}
} // namespace vyxplugins_200602
