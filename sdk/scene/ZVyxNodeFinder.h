#pragma once
// Node finders: a depth-first walk of a node tree that collects the nodes passing a test; the
// duplicate-name finder also collects every node it meets and the names that clash.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZHookMemory.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate;

class ZVyxNode;
class ZVyxSceneRoot;
class ZVyxMaterial;
class ZVyxTexture;
class ZVyxVideo;
class ZVyxGenericNode;
class ZVyxLayerContainer;

// Calls visit on every node below root (root itself left out), pre-order, in the order a
// recursive FindChild from root meets them.
void ForEachNodeBelow(ZVyxNode* root, const std::function<void(ZVyxNode*)>& visit);
// Whether a node below root that passes the test (every node without one) stands deeper than
// limit, root at depth 0. Writers ask it so as not to write a file their reader refuses.
bool HasNodeDeeperThan(ZVyxNode* root, int limit, const std::function<bool(ZVyxNode*)>& counts = nullptr);
// Unlinks from its parent each node below root that stands deeper than kVyxMaxHierarchyDepth
// (root at depth 0), telling refused about each first; answers how many were unlinked. Readers
// call it once their links are made, so that a file cannot build a hierarchy without bound. With
// rehang, each piece cut off goes below root (the place of a node whose parent refused it in
// formats that have one), and is cut again while still too deep.
int RefuseLinksPastDepthLimit(ZVyxNode* root, const std::function<void(ZVyxNode*)>& refused, bool rehang = false);

// The nodes below a root by name, answering what a recursive FindChild from that root would (the
// first node of the name in pre-order), built in one walk: one lookup per name instead of a walk
// of the tree, for readers that look up every node of a file. Holds until the tree or a name
// below the root changes.
class ZVyxNodeNameIndex
{
public:
    explicit ZVyxNodeNameIndex(ZVyxNode* root);
    // A name with or without its "Model::" prefix, as FindChild takes it.
    ZVyxNode* Find(const char* name) const;

private:
    // Keyed by what follows "Model::" in each node's own name, not a copy of it (a name without
    // that prefix is never sought): no text is made per node or per lookup.
    using Entry = std::pair<const std::string_view, ZVyxNode*>;
    std::unordered_map<std::string_view, ZVyxNode*, std::hash<std::string_view>, std::equal_to<std::string_view>,
                       vyxplugins_200602_ZBaselib::ZHookAllocator<Entry>>
        mNodes;
};

class ZVyxNodeFinder
{
public:
    ZVyxNodeFinder() = default;
    ZVyxNodeFinder(const ZVyxNodeFinder&) = delete;
    ZVyxNodeFinder& operator=(const ZVyxNodeFinder&) = delete;
    virtual ~ZVyxNodeFinder() = default;
    virtual void Reset() = 0;
    // Pre-order walk: the node, then each child's subtree; answers the child count last read.
    virtual int Apply(ZVyxNode* node);
    virtual bool CheckNode(ZVyxNode* node) = 0;

    // Adds to the results of an earlier Find unless Reset ran in between.
    ZDynamicArrayTemplate<ZVyxNode*>& Find(ZVyxNode* node);
    void ClearFoundNodes() { mFound.Clear(); }
    ZDynamicArrayTemplate<ZVyxNode*>& GetFoundNodes() { return mFound; }

private:
    ZVyxNode* mStart = nullptr;
    ZDynamicArrayTemplate<ZVyxNode*> mFound{16};
};

class ZVyxNodeFinderDuplicateName : public ZVyxNodeFinder
{
public:
    enum ECheck
    {
        eCheckNodes = 0,
        eCheckMaterials = 1,
        eCheckTextures = 2,
        eCheckVideos = 3,
        eCheckGenericNodes = 4,
        eCheckCount
    };

    explicit ZVyxNodeFinderDuplicateName(ZVyxSceneRoot* sceneRoot);
    void Reset() override;
    int Apply(ZVyxNode* node) override { return ZVyxNodeFinder::Apply(node); }
    bool CheckNode(ZVyxNode* node) override;

    bool GetCheckFlag(int index) const { return index >= 0 && index < eCheckCount && mChecks[index]; }
    void SetCheckFlag(int index, bool on)
    {
        if (index >= 0 && index < eCheckCount) mChecks[index] = on;
    }

    ZDynamicArrayTemplate<ZVyxNode*>& GetNodes() { return mNodes; }
    ZDynamicArrayTemplate<ZVyxNode*>& GetDuplicatedNodes() { return mDuplicatedNodes; }
    ZDynamicArrayTemplate<ZVyxMaterial*>& GetMaterials() { return mMaterials; }
    ZDynamicArrayTemplate<ZVyxMaterial*>& GetDuplicatedMaterials() { return mDuplicatedMaterials; }
    ZDynamicArrayTemplate<ZVyxTexture*>& GetTextures() { return mTextures; }
    ZDynamicArrayTemplate<ZVyxTexture*>& GetDuplicatedTextures() { return mDuplicatedTextures; }
    ZDynamicArrayTemplate<ZVyxVideo*>& GetVideos() { return mVideos; }
    ZDynamicArrayTemplate<ZVyxVideo*>& GetDuplicatedVideos() { return mDuplicatedVideos; }
    ZDynamicArrayTemplate<ZVyxGenericNode*>& GetGenericNodes() { return mGenericNodes; }
    ZDynamicArrayTemplate<ZVyxGenericNode*>& GetDuplicatedGenericNodes() { return mDuplicatedGenericNodes; }

    bool CheckNodeName(ZVyxNode* node);
    // The objects in use by the layers' direct arrays (a video through the textures it feeds).
    bool CheckMaterials(ZVyxLayerContainer* layers);
    bool CheckTextures(ZVyxLayerContainer* layers);
    bool CheckVideos(ZVyxLayerContainer* layers);

private:
    template <class T> using HookSet = std::unordered_set<T, std::hash<T>, std::equal_to<T>,
                                                          vyxplugins_200602_ZBaselib::ZHookAllocator<T>>;
    // Copies, so that a node renamed between two walks leaves no stale text behind.
    using HookText = std::basic_string<char, std::char_traits<char>, vyxplugins_200602_ZBaselib::ZHookAllocator<char>>;
    struct TextHash
    {
        size_t operator()(const HookText& text) const { return std::hash<std::string_view>()(text); }
    };
    using TextSet = std::unordered_set<HookText, TextHash, std::equal_to<HookText>,
                                       vyxplugins_200602_ZBaselib::ZHookAllocator<HookText>>;
    // The names below the scene root's root node, gathered once per walk, so that each node
    // costs one lookup instead of a search of the whole scene.
    void GatherSceneNames();

    bool mChecks[eCheckCount] = {true, false, false, false, true};
    ZDynamicArrayTemplate<ZVyxNode*> mNodes{16};
    ZDynamicArrayTemplate<ZVyxNode*> mDuplicatedNodes{16};
    ZDynamicArrayTemplate<ZVyxMaterial*> mMaterials{16};
    ZDynamicArrayTemplate<ZVyxMaterial*> mDuplicatedMaterials{16};
    ZDynamicArrayTemplate<ZVyxTexture*> mTextures{16};
    ZDynamicArrayTemplate<ZVyxTexture*> mDuplicatedTextures{16};
    ZDynamicArrayTemplate<ZVyxVideo*> mVideos{16};
    ZDynamicArrayTemplate<ZVyxVideo*> mDuplicatedVideos{16};
    ZDynamicArrayTemplate<ZVyxGenericNode*> mGenericNodes{16};
    ZDynamicArrayTemplate<ZVyxGenericNode*> mDuplicatedGenericNodes{16};
    ZVyxSceneRoot* mSceneRoot;

    TextSet mNamesMet;
    HookSet<const ZVyxNode*> mNodesMet;
    TextSet mSceneNames;
    bool mSceneNamesGathered = false;
};
} // namespace vyxplugins_200602
