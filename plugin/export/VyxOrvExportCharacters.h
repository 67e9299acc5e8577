#pragma once
// The character stage of the export: every Walkon skeleton among the exported nodes becomes a
// VYX character with its links, a control rig of effector and FK markers, and the skeleton's
// animation from the add-on's key lists as TCB keys.
#include "host/HostWalkon.h"
#include "plugin/common/VyxOrvNode.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace vyxplugins_200602
{
class VyxOrvVyxSdkManager;
class ZVyxScene;

// The rig data of one skeleton, attached to each of its nodes (owned by the root's node).
class VyxOrvRigData : public VyxOrvCharacterData
{
public:
    orvhost::INode* root = nullptr; // the skeleton root's host node
    orvhost::WalkonRigData data;
    // Key records A, C and B of each element, made on first use.
    mutable std::map<std::string, std::array<std::vector<const orvhost::WalkonElementKey*>, 3>> keyIndex;
    mutable bool keyIndexBuilt = false;
};

// An element of the add-on's (limb, link) tables; node and effector ids -1 for none.
struct VyxOrvWalkonElement
{
    const char* name;
    int nodeId;
    int effectorId;
};
// The table entry at (limb, link); an empty entry (null name, ids -1) outside the tables.
VyxOrvWalkonElement GetWalkonElement(int limb, int link);

// Element lookups through the add-on: none / -1 when the add-on denies the node's pair.
const char* GetElementName(orvhost::IWalkonExport& walkon, orvhost::INode* node);
int GetCharacterNodeId(orvhost::IWalkonExport& walkon, orvhost::INode* node);
int GetEffectorId(orvhost::IWalkonExport& walkon, orvhost::INode* node, const VyxOrvRigData* rig);

void ExportCharacters(orvhost::Interface* ip, VyxOrvVyxSdkManager* manager, ZVyxScene* scene, ZVyxNode* rootNode);
} // namespace vyxplugins_200602
