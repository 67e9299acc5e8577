// Characters of an imported scene into new Limbra rigs.
#include "plugin/common/VyxOrvLimbra.h"

#include "host/HostScript.h"
#include "plugin/common/ZVyxWarning.h"
#include "sdk/character/ZVyxCharacter.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"

namespace vyxplugins_200602
{
void ImportLimbraCharacters(ZVyxScene* scene, orvhost::Interface* ip)
{
    // Without a scene or a host interface nothing is done, not even the count printed.
    if (!scene || !ip) return;
    const int characters = scene->GetCharacterCount();
    orvhost::PrintToScriptOutput(LimbraFormat("Number of characters in the file %d\n", characters));
    for (int c = 0; c < characters; ++c) {
        ZVyxObject* object = scene->GetCharacter(c);
        // The type is tested first because the cast below is unchecked.
        if (!object || object->GetObjectType() != eVyxObjectCharacter) continue;
        auto* character = static_cast<ZVyxCharacter*>(object);
        bool rigged = false;
        // One linked node whose host node already belongs to a rig is enough to skip the whole
        // character, so it does not get a second rig. The search stops at the first such node.
        for (int j = 0; j < ZVyxCharacter::kNodeIdCount && !rigged; ++j) {
            ZVyxCharacterLink link;
            if (!character->GetCharacterLink(j, &link) || !link.mNode) continue;
            rigged = BelongsToLimbraRig(FindHostNodeByName(ip->GetRootNode(), link.mNode->GetNameWithoutPrefix().Buffer()));
        }
        if (rigged) continue;
        const orvhost::Value created = EvaluateHostScript("LBR_CreateNewLimbra()");
        // The script has to give back a node; otherwise this character is left out and the next
        // one is tried.
        if (created.kind != orvhost::Value::Node || !created.node) continue;
        orvhost::INode* rig = created.node;
        rig->SetName(character->GetNameWithoutPrefix().Buffer());
        // Built after SetName, because the script lines below address the rig by the name it has
        // now.
        const std::string r = orvhost::QuoteScriptNodePath(rig->GetName());
        for (int j = 0; j < ZVyxCharacter::kNodeIdCount; ++j) {
            ZVyxCharacterLink link;
            if (!character->GetCharacterLink(j, &link) || !link.mNode) continue;
            const char* bone = GetLimbraBoneName(j);
            // Link numbers without a bone name have no counterpart on the rig.
            if (!bone) continue;
            const orvhost::Matrix3 m = LimbraLinkToHost(link);
            EvaluateHostScript((r + "." + bone + " = " +
                                orvhost::QuoteScriptNodePath(link.mNode->GetNameWithoutPrefix().Buffer()))
                                   .c_str());
            // Four rows of three numbers, the last row being the translation.
            const std::string matrix =
                LimbraFormat("(Matrix3 [%f,%f,%f] [%f,%f,%f] [%f,%f,%f] [%f,%f,%f])", m.m[0][0], m.m[0][1], m.m[0][2],
                             m.m[1][0], m.m[1][1], m.m[1][2], m.m[2][0], m.m[2][1], m.m[2][2], m.m[3][0], m.m[3][1],
                             m.m[3][2]);
            // The pose is set by link number j, after the bone has been assigned above.
            EvaluateHostScript((r + LimbraFormat(".setBoneInitialPose %d ", j) + matrix).c_str());
        }
        // Runs after the loop, when the bones and their initial poses are in place. The properties
        // follow it.
        EvaluateHostScript((r + ".characterize true getTStance:false").c_str());
        const ZCharacterPropertyValues& values = character->GetPropertyValues();
        ForEachLimbraProperty([&](int i, const char* p, int components) {
            const std::string member = r + "." + p;
            // The mode is written to the member's name with "_Mode" added, then each component to
            // the name with its own suffix.
            EvaluateHostScript((member + LimbraFormat("_Mode = %d", values.GetMode(i))).c_str());
            for (int k = 0; k < components; ++k)
                EvaluateHostScript(
                    (member + GetLimbraComponentSuffix(components, k) + LimbraFormat(" = %f", values.GetValue(i, k)))
                        .c_str());
        });
    }
}
} // namespace vyxplugins_200602
