// The scene's Limbra rigs as characters of the exported scene.
#include "plugin/common/VyxOrvLimbra.h"

#include "host/HostScript.h"
#include "plugin/common/ZVyxWarning.h"
#include "sdk/character/ZVyxCharacter.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"

#include <algorithm>
#include <vector>

namespace vyxplugins_200602
{
namespace
{
// Walks the host's node tree for rigs, creates a character for each and fills it by evaluating
// script expressions built on the rig's quoted path. Bone links come first, between the two
// setInitialPose calls, then the property modes and values. A script result is used only when its
// kind fits, so an expression that yields something else leaves that link, mode or value
// untouched.
bool IsLimbraNumber(const orvhost::Value& v)
{
    return v.kind == orvhost::Value::Int || v.kind == orvhost::Value::Float;
}
} // namespace

void ExportLimbraCharacters(ZVyxScene* scene, orvhost::Interface* ip)
{
    if (!scene || !ip) return;
    std::vector<orvhost::INode*> rigs;
    std::vector<orvhost::INode*> work{ip->GetRootNode()};
    // An explicit stack instead of recursion; children are pushed last to first, so they are
    // popped, and the rigs listed, in scene order.
    while (!work.empty()) {
        orvhost::INode* n = work.back();
        work.pop_back();
        if (IsLimbraRig(n) && std::find(rigs.begin(), rigs.end(), n) == rigs.end()) rigs.push_back(n);
        for (int i = n->NumberOfChildren() - 1; i >= 0; --i)
            work.push_back(n->GetChildNode(i));
    }
    orvhost::PrintToScriptOutput(LimbraFormat("Number of Limbras in the scene %d\n", int(rigs.size())));
    for (orvhost::INode* rig : rigs) {
        const int index = scene->CreateCharacter(rig->GetName().c_str());
        ZVyxObject* object = index >= 0 ? scene->GetCharacter(index) : nullptr;
        // The type is checked before the static_cast below; a rig that gets no character is
        // skipped and the others go on.
        if (!object || object->GetObjectType() != eVyxObjectCharacter) continue;
        auto* character = static_cast<ZVyxCharacter*>(object);
        const std::string r = orvhost::QuoteScriptNodePath(rig->GetName());
        // The bones' transforms are read while this is on. Each continue in the loop drops a
        // single bone, so the matching call with false is still reached.
        EvaluateHostScript((r + ".setInitialPose true").c_str());
        for (int j = 0; j < ZVyxCharacter::kNodeIdCount; ++j) {
            const char* bone = GetLimbraBoneName(j);
            if (!bone) continue;
            const orvhost::Value v = EvaluateHostScript((r + "." + bone).c_str());
            if (v.kind != orvhost::Value::Node || !v.node) continue;
            ZVyxNode* node = FindVyxNodeByName(scene->GetRootNode(), v.node->GetName());
            if (!node) continue;
            ZVyxCharacterLink link;
            link.mNode = node;
            link.mName = node->GetNameWithoutPrefix();
            LimbraHostToLink(v.node->GetNodeTM(ip->GetTime()), link);
            character->SetCharacterLink(j, link, true);
        }
        EvaluateHostScript((r + ".setInitialPose false").c_str());
        ZCharacterPropertyValues& values = character->GetPropertyValues();
        ForEachLimbraProperty([&](int i, const char* p, int components) {
            const std::string member = r + "." + p;
            const orvhost::Value mode = EvaluateHostScript((member + "_Mode").c_str());
            if (IsLimbraNumber(mode)) values.SetMode(i, mode.AsInt());
            for (int c = 0; c < components; ++c) {
                const orvhost::Value v = EvaluateHostScript((member + GetLimbraComponentSuffix(components, c)).c_str());
                // The value passes through single precision: 0.1 is stored as about 0.100000001.
                if (IsLimbraNumber(v)) values.SetValue(i, double(float(v.AsFloat())), c);
            }
        });
    }
}
} // namespace vyxplugins_200602
