/*
 * Makes the plug-in's own scene classes whenever the SDK asks for a node, mesh, material or
 * texture, and ties nodes to host nodes. CreateBoundNode depends on this: the base class's
 * CreateNode is expected to come back with what AllocateNode made. SyncInitialNames belongs after
 * any renaming, since it copies the names current at that moment.
 */
#include "plugin/common/VyxOrvVyxSdkManager.h"

#include "plugin/common/VyxOrvMaterial.h"
#include "plugin/common/VyxOrvNode.h"
#include "sdk/scene/ZVyxPose.h"
#include "sdk/scene/ZVyxRenaming.h"

namespace vyxplugins_200602
{
namespace
{
void SyncName(ZVyxObject* object)
{
    if (!object) return;
    // Built as a string of its own before either setter runs. Taking the name without its prefix
    // keeps "Model::Hip" from becoming "Model::Model::Hip".
    const ZString name = object->GetClassPrefix() + object->GetNameWithoutPrefix();
    object->SetInitialName(name.Buffer());
    object->SetName(name.Buffer(), true);
}
} // namespace

VyxOrvVyxSdkManager::VyxOrvVyxSdkManager(int kind) : mKind(kind) {}

ZVyxNode* VyxOrvVyxSdkManager::AllocateNode(const char* name)
{
    return new VyxOrvNode(this, name);
}

ZVyxMesh* VyxOrvVyxSdkManager::AllocateMesh()
{
    return new VyxOrvMesh(this);
}

ZVyxMaterial* VyxOrvVyxSdkManager::AllocateMaterial(const char* name)
{
    return new VyxOrvMaterial(this, name);
}

ZVyxTexture* VyxOrvVyxSdkManager::AllocateTexture(const char* name)
{
    return new VyxOrvTexture(this, name);
}

VyxOrvNode* VyxOrvVyxSdkManager::CreateBoundNode(const char* name, orvhost::INode* hostNode)
{
    // The cast gives null both for a failed creation and for a node of another class.
    VyxOrvNode* node = dynamic_cast<VyxOrvNode*>(CreateNode(name));
    if (node) node->SetHostNode(hostNode);
    return node;
}

VyxOrvNode* VyxOrvVyxSdkManager::FindBoundNode(const orvhost::INode* hostNode) const
{
    if (!hostNode) return nullptr; // unbound nodes are bound to nothing
    for (int i = 0; i < GetNodeCount(); ++i)
        if (VyxOrvNode* node = dynamic_cast<VyxOrvNode*>(GetNode(i)); node && node->GetHostNode() == hostNode)
            return node;
    return nullptr;
}

void VyxOrvVyxSdkManager::SyncInitialNames()
{
    for (int i = 0; i < GetNodeCount(); ++i)
        SyncName(GetNode(i));
    for (int i = 0; i < GetMaterialCount(); ++i)
        SyncName(GetMaterial(i));
    for (int i = 0; i < GetTextureCount(); ++i)
        SyncName(GetTexture(i));
    for (int p = 0; p < GetPoseCount(); ++p) {
        ZVyxPose* pose = GetPose(p);
        for (int i = 0; pose && i < pose->GetCount(); ++i) {
            const ZString stripped(StripClassPrefix(pose->GetNodeName(i)));
            // A name that is nothing but a prefix is left as it was, so no entry becomes nameless.
            if (!stripped.IsEmpty()) pose->SetNodeName(i, stripped.Buffer());
        }
    }
}
} // namespace vyxplugins_200602
