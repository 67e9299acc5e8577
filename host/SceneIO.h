#pragma once
// The host's scene exporter and importer interfaces: what File > Export and File > Import call
// on a plug-in's instance.
#include "host/HostApp.h"

namespace orvhost
{
// The export interface handed to an exporter (the host's own services stay on Interface).
class ExpInterface
{
public:
    virtual ~ExpInterface() = default;
};

// What the host shows of an exporter or importer in its file dialogs and about boxes.
class SceneIODescription
{
public:
    virtual ~SceneIODescription() = default;
    virtual int ExtCount() = 0;
    virtual const char* Ext(int n) = 0;
    virtual const char* LongDesc() = 0;
    virtual const char* ShortDesc() = 0;
    virtual const char* AuthorName() = 0;
    virtual const char* CopyrightMessage() = 0;
    virtual const char* OtherMessage1() = 0;
    virtual const char* OtherMessage2() = 0;
    virtual unsigned int Version() = 0;
    virtual void ShowAbout(void* window) = 0;
};

class SceneExport : public SceneIODescription
{
public:
    // suppressPrompts 1: no dialogs; options bit 0: the selection only.
    virtual int DoExport(const char* name, ExpInterface* ei, Interface* i, int suppressPrompts = 0,
                         unsigned long options = 0) = 0;
    virtual int SupportsOptions(int ext, unsigned long options) = 0;
};

constexpr unsigned long kExportSelected = 1;

// The import interface: nodes made for an import stay with it until added to the scene.
class ImpInterface
{
public:
    explicit ImpInterface(Interface* host) : mHost(host) {}
    virtual ~ImpInterface() = default;
    // A new node outside the scene; the interface owns it until AddNodeToScene.
    virtual ImpNode* CreateNode();
    // Puts the node under the scene's root node.
    virtual void AddNodeToScene(ImpNode* node);
    // Empties the host scene; 0 when refused.
    virtual int NewScene();
    bool refuseNewScene = false;
    int newSceneRequests = 0;

private:
    Interface* mHost;
    std::vector<std::unique_ptr<INode>> mPending;
    std::vector<std::unique_ptr<ImpNode>> mImpNodes;
};

class SceneImport : public SceneIODescription
{
public:
    virtual int DoImport(const char* name, ImpInterface* ii, Interface* i, int suppressPrompts = 0) = 0;
};

// Moves child (anywhere in the scene) under parent; with keepWorld its world transform at time
// 0 stays. False when child is parent or one of its ancestors.
bool AttachChild(INode* parent, INode* child, bool keepWorld);
} // namespace orvhost
