// Characters of an imported scene into new Limbra rigs.
#include "plugin/export/VyxOrvExportLimbra.h"

#include "host/HostScript.h"
#include "plugin/export/ZVyxWarning.h"
#include "sdk/character/ZCharacterPropertyDefinition.h"
#include "sdk/character/ZVyxCharacter.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"

namespace vyxplugins_200602
{
void ImportLimbraCharacters(ZVyxScene* scene, orvhost::Interface* ip)
{
    if (!scene || !ip) return;
    const int characters = scene->GetCharacterCount();
    orvhost::PrintToScriptOutput(LimbraFormat("Number of characters in the file %d\n", characters));
    for (int c = 0; c < characters; ++c) {
        ZVyxObject* object = scene->GetCharacter(c);
        if (!object || object->GetObjectType() != eVyxObjectCharacter) continue;
        auto* character = static_cast<ZVyxCharacter*>(object);
        bool rigged = false;
        for (int j = 0; j < ZVyxCharacter::kNodeIdCount && !rigged; ++j) {
            ZVyxCharacterLink link;
            if (!character->GetCharacterLink(j, &link) || !link.mNode) continue;
            rigged = BelongsToLimbraRig(FindHostNodeByName(ip->GetRootNode(), link.mNode->GetNameWithoutPrefix().Buffer()));
        }
        if (rigged) continue;
        const orvhost::Value created = EvaluateHostScript("LBR_CreateNewLimbra()");
        if (created.kind != orvhost::Value::Node || !created.node) continue;
        orvhost::INode* rig = created.node;
        rig->SetName(character->GetNameWithoutPrefix().Buffer());
        const std::string r = orvhost::QuoteScriptNodePath(rig->GetName());
        for (int j = 0; j < ZVyxCharacter::kNodeIdCount; ++j) {
            ZVyxCharacterLink link;
            if (!character->GetCharacterLink(j, &link) || !link.mNode) continue;
            const char* bone = GetLimbraBoneName(j);
            if (!bone) continue;
            const orvhost::Matrix3 m = LimbraLinkToHost(link);
            EvaluateHostScript((r + "." + bone + " = " +
                                orvhost::QuoteScriptNodePath(link.mNode->GetNameWithoutPrefix().Buffer()))
                                   .c_str());
            const std::string matrix =
                LimbraFormat("(Matrix3 [%f,%f,%f] [%f,%f,%f] [%f,%f,%f] [%f,%f,%f])", m.m[0][0], m.m[0][1], m.m[0][2],
                             m.m[1][0], m.m[1][1], m.m[1][2], m.m[2][0], m.m[2][1], m.m[2][2], m.m[3][0], m.m[3][1],
                             m.m[3][2]);
            EvaluateHostScript((r + LimbraFormat(".setBoneInitialPose %d ", j) + matrix).c_str());
        }
        EvaluateHostScript((r + ".characterize true getTStance:false").c_str());
        const ZCharacterPropertyValues& values = character->GetPropertyValues();
        const int count = vyxplugins_200602_ZCharacterDef::GetCharacterPropertyCount();
        for (int i = 0; i < count; ++i) {
            const char* p = GetLimbraPropertyOfDefinition(i);
            const int layout = vyxplugins_200602_ZCharacterDef::GetCharacterPropertyKind(i);
            if (!p || (layout != 0 && layout != 1)) continue;
            const std::string member = r + "." + p;
            EvaluateHostScript((member + LimbraFormat("_Mode = %d", values.GetMode(i))).c_str());
            if (layout == 0) {
                EvaluateHostScript((member + LimbraFormat(" = %f", values.GetValue(i, 0))).c_str());
                continue;
            }
            static const char* const kParts[3] = {"_x", "_y", "_z"};
            for (int k = 0; k < 3; ++k)
                EvaluateHostScript((member + kParts[k] + LimbraFormat(" = %f", values.GetValue(i, k))).c_str());
        }
    }
}
} // namespace vyxplugins_200602
