#pragma once
// The plug-in's SDK manager: its factory makes the plug-in's node, mesh, material and texture
// classes, so that every one of them can carry the host object it stands for.
#include "host/HostApp.h"
#include "sdk/scene/ZVyxSdkManager.h"

namespace vyxplugins_200602
{
class VyxOrvNode;

class VyxOrvVyxSdkManager : public ZVyxSdkManager
{
public:
    // The exporter passes 0, the importer 1; nothing depends on it.
    explicit VyxOrvVyxSdkManager(int kind);

    ZVyxNode* AllocateNode(const char* name) override;
    ZVyxMesh* AllocateMesh() override;
    ZVyxMaterial* AllocateMaterial(const char* name) override;
    ZVyxTexture* AllocateTexture(const char* name) override;

    int GetKind() const { return mKind; }
    // A new node bound to the host node; null when none could be made.
    VyxOrvNode* CreateBoundNode(const char* name, orvhost::INode* hostNode);
    // The first node, in creation order, bound to the host node; null when none is (or for null).
    VyxOrvNode* FindBoundNode(const orvhost::INode* hostNode) const;
    // After renaming: every node, material and texture takes its current name, class prefix
    // included, as both its initial and its current name; pose entries drop their prefixes.
    void SyncInitialNames();

private:
    int mKind;
};
} // namespace vyxplugins_200602
