/*
 * Walks node trees with explicit stacks to list nodes, look them up by name and bound their depth.
 * ZVyxNodeFinder::Find runs Apply, which passes the nodes it reaches to the virtual CheckNode and
 * keeps the ones accepted. The duplicate-name finder's CheckNode tests the node's name and then,
 * for a geometry, the materials, textures and videos used by its layers. What it has met and the
 * scene names it gathered carry over from one Find to the next, until Reset clears them.
 */
#include "sdk/scene/ZVyxNodeFinder.h"

#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxGeometry.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/object/ZVyxPropertyHandler.h"
#include "sdk/scene/ZVyxArrays.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxSceneClasses.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxTexture.h"
#include "sdk/scene/ZVyxVideo.h"

#include <cstring>

namespace vyxplugins_200602
{
namespace
{
// One use of a material, texture or video: compared with the scene root's registry (count and
// getter), else with those met so far, never with itself. Unchecked, every use is recorded.
template <class T, class Count, class Get>
bool CheckObjectName(T* object, bool check, ZVyxSceneRoot* root, Count count, Get get,
                     ZDynamicArrayTemplate<T*>& met, ZDynamicArrayTemplate<T*>& duplicated)
{
    if (!check)
    {
        met.Add(object);
        return false;
    }
    const char* name = object->GetName();
    bool found = false;
    const int registered = root ? (root->*count)() : 0;
    for (int i = 0; i < registered && !found; ++i)
    {
        ZVyxTakeNodeContainer* other = (root->*get)(i);
        found = other && other != object && strcmp(other->GetName(), name) == 0;
    }
    // Only objects met earlier are seen here, so the first of a name passes. Without a root, two
    // materials "Red" give one clash, the second; with both in the registry, each finds the other
    // and both clash.
    for (int i = 0; i < met.GetCount() && !found; ++i)
        found = met[i] != object && strcmp(met[i]->GetName(), name) == 0;
    if (found) duplicated.Add(object);
    // met takes a checked object once, while duplicated takes it at each clashing use: one used by
    // three meshes can stand three times in duplicated and once in met.
    if (met.Find(object) < 0) met.Add(object);
    return found;
}

// Calls visit on each entry of the direct arrays in use (not in index mode) of one element kind.
template <class Element, class Visit>
void ForEachDirect(ZVyxLayerContainer* layers, Element* (ZVyxLayer::*of)() const, Visit visit)
{
    for (int i = 0; layers && i < layers->GetLayerCount(); ++i)
    {
        ZVyxLayer* layer = layers->GetLayer(i);
        Element* element = layer ? (layer->*of)() : nullptr;
        if (!element || element->GetReferenceMode() == eINDEX) continue;
        for (auto* object : element->GetDirectArray())
            if (object) visit(object);
    }
}

// The texture's property handler has the video's property handler as a source, not the video
// itself. Is confirms the class before the cast, and the handler's owner is then the video. Null
// when the texture has no such source.
ZVyxVideo* VideoOf(ZVyxTexture* texture)
{
    vyxplugins_200602_ZBaselib::ZObject* properties = texture->GetPropertyHandler();
    vyxplugins_200602_ZBaselib::ZObject* source = properties ? properties->GetSrcObject(0, ZVyxVideo::GetClassId()) : nullptr;
    if (!source || !source->Is(vyxplugins_200602_ZBaselib::ZClassIdOf_ZVyxPropertyHandler)) return nullptr;
    return static_cast<ZVyxVideo*>(static_cast<ZVyxPropertyHandler*>(source)->GetOwnerObject());
}
} // namespace

void ForEachNodeBelow(ZVyxNode* root, const std::function<void(ZVyxNode*)>& visit)
{
    if (!root) return;
    // An explicit stack: a deep chain does not recurse once per level.
    ZDynamicArrayTemplate<ZVyxNode*> todo{16};
    // One lookup of a node's child list serves all its children.
    auto pushChildren = [&todo](ZVyxNode* node) {
        ZVyxNodeProperties* properties = node->GetProperties();
        ZPlug* children = properties ? properties->GetConnectionList(ZClassIdOf_ZVyxNodeProperties) : nullptr;
        // Pushed last to first, because the stack pops the newest entry. For children A and B,
        // where A has a child A1, the visits run A, A1, B.
        for (int i = children ? children->GetSrcCount() - 1 : -1; i >= 0; --i)
        {
            ZPlug* child = children->GetSrc(i);
            // A source that is not a node's properties goes in as null, which the loop below
            // skips.
            todo.Add(child && child->Is(ZClassIdOf_ZVyxNodeProperties) ? static_cast<ZVyxNodeProperties*>(child)->GetNode()
                                                                        : nullptr);
        }
    };
    pushChildren(root);
    while (todo.GetCount() > 0)
    {
        ZVyxNode* node = todo.GetLast();
        todo.RemoveAt(todo.GetCount() - 1);
        if (!node) continue;
        visit(node);
        pushChildren(node);
    }
}

// Siblings are met last first, which is harmless as only a yes or no comes out. In a chain root,
// A, B with limit 1, B stands at depth 2 and gives true; with limit 2 the answer is false.
bool HasNodeDeeperThan(ZVyxNode* root, int limit, const std::function<bool(ZVyxNode*)>& counts)
{
    if (!root) return false;
    struct Entry
    {
        ZVyxNode* node;
        int depth;
    };
    ZDynamicArrayTemplate<Entry> todo{16};
    todo.Add({root, 0});
    while (todo.GetCount() > 0)
    {
        const Entry entry = todo.GetLast();
        todo.RemoveAt(todo.GetCount() - 1);
        // A deep node that counts turns down does not end the search: its children are still
        // pushed and tested.
        if (entry.depth > limit && (!counts || counts(entry.node))) return true;
        for (int i = 0; i < entry.node->GetChildCount(false); ++i)
            if (ZVyxNode* child = entry.node->GetChild(i)) todo.Add({child, entry.depth + 1});
    }
    return false;
}

// Each pass first collects the nodes to cut and only then unlinks them, so that child indices do
// not shift during the walk. If the limit were 3, a chain n1 to n8 below root would lose n4 first.
// With rehang n4 then stands at depth 1 and n7 at 4, so a second pass cuts n7, a third finds
// nothing, and the answer is 2.
int RefuseLinksPastDepthLimit(ZVyxNode* root, const std::function<void(ZVyxNode*)>& refused, bool rehang)
{
    if (!root) return 0;
    struct Entry
    {
        ZVyxNode* node;
        int depth;
    };
    ZDynamicArrayTemplate<Entry> todo{16};
    ZDynamicArrayTemplate<ZVyxNode*> cut{4};
    int total = 0;
    do
    {
        cut.Clear();
        todo.Add({root, 0});
        while (todo.GetCount() > 0)
        {
            const Entry entry = todo.GetLast();
            todo.RemoveAt(todo.GetCount() - 1);
            for (int i = 0; entry.node && i < entry.node->GetChildCount(false); ++i)
            {
                ZVyxNode* child = entry.node->GetChild(i);
                if (!child) continue;
                if (entry.depth + 1 > kVyxMaxHierarchyDepth)
                    cut.Add(child);
                else
                    todo.Add({child, entry.depth + 1});
            }
        }
        for (ZVyxNode* node : cut)
        {
            if (refused) refused(node);
            if (ZVyxNode* parent = node->GetParent()) parent->RemoveChild(node);
            if (rehang) root->AddChild(node);
        }
        total += cut.GetCount();
    } while (rehang && cut.GetCount() > 0);
    return total;
}

namespace
{
constexpr std::string_view kModelPrefix = "Model::";
}

ZVyxNodeNameIndex::ZVyxNodeNameIndex(ZVyxNode* root)
{
    size_t count = 0;
    // A walk just to count, so that reserve makes room for every node at once and the second walk
    // never rehashes.
    ForEachNodeBelow(root, [&count](ZVyxNode*) { ++count; });
    mNodes.reserve(count);
    // emplace keeps the first node of a name, the one FindChild meets first.
    ForEachNodeBelow(root, [this](ZVyxNode* node) {
        const std::string_view name(node->GetName());
        if (name.substr(0, kModelPrefix.size()) == kModelPrefix) mNodes.emplace(name.substr(kModelPrefix.size()), node);
    });
}

ZVyxNode* ZVyxNodeNameIndex::Find(const char* name) const
{
    // The name FindChild seeks is "Model::" and what follows the first "::" ("Name" for nothing).
    const char* rest = name ? name : "";
    // "Model::Arm" and "Arm" both seek "Arm", and "A::B::C" seeks "B::C". Null, an empty text and
    // "Model::" all end up as "Name".
    if (const char* at = std::strstr(rest, "::")) rest = at + 2;
    if (!*rest) rest = "Name";
    const auto found = mNodes.find(std::string_view(rest));
    return found == mNodes.end() ? nullptr : found->second;
}

// Unlike ForEachNodeBelow, this tests the start node too.
int ZVyxNodeFinder::Apply(ZVyxNode* node)
{
    if (!node) return 0;
    // Pre-order with an explicit stack: a deep chain does not recurse once per level.
    ZDynamicArrayTemplate<ZVyxNode*> todo{16};
    todo.Add(node);
    while (todo.GetCount() > 0)
    {
        ZVyxNode* next = todo.GetLast();
        todo.RemoveAt(todo.GetCount() - 1);
        if (!next) continue;
        if (CheckNode(next)) AppendGrowing(mFound, next);
        // Read after CheckNode and pushed last first, so that the first child is popped next. Null
        // children are dropped when popped.
        for (int i = next->GetChildCount(false) - 1; i >= 0; --i) todo.Add(next->GetChild(i));
    }
    return node->GetChildCount(false);
}

ZDynamicArrayTemplate<ZVyxNode*>& ZVyxNodeFinder::Find(ZVyxNode* node)
{
    mStart = node;
    Apply(node);
    // The finder's own list, not a copy: a later Find or Reset changes what the caller holds.
    return mFound;
}

// sceneRoot may be null: names are then compared only with those met by the finder itself. It is
// kept as a bare pointer and must outlive the checks.
ZVyxNodeFinderDuplicateName::ZVyxNodeFinderDuplicateName(ZVyxSceneRoot* sceneRoot) : mSceneRoot(sceneRoot) {}

void ZVyxNodeFinderDuplicateName::Reset()
{
    mNodes.Clear();
    mDuplicatedNodes.Clear();
    mMaterials.Clear();
    mDuplicatedMaterials.Clear();
    mTextures.Clear();
    mDuplicatedTextures.Clear();
    mVideos.Clear();
    mDuplicatedVideos.Clear();
    mGenericNodes.Clear();
    mDuplicatedGenericNodes.Clear();
    mNamesMet.clear();
    mNodesMet.clear();
    mSceneNames.clear();
    // Goes together with the names: if it stayed set, the next walk would search an empty set and
    // miss clashes with the scene. The check flags are settings, not results, and stay as they
    // are.
    mSceneNamesGathered = false;
    ClearFoundNodes();
}

// The answer decides whether Find lists the node: true when its own name clashes or that of an
// object its layers use. Which of them clashed is told by the duplicated lists, filled on the way.
bool ZVyxNodeFinderDuplicateName::CheckNode(ZVyxNode* node)
{
    const bool a = CheckNodeName(node);
    ZVyxGeometry* geometry = node ? GetGeometryOf(node->GetNodeAttribute()) : nullptr;
    if (!geometry) return a;
    // All three run, so that every object in use is collected.
    const bool b = CheckMaterials(geometry);
    const bool c = CheckTextures(geometry);
    const bool d = CheckVideos(geometry);
    return a || b || c || d;
}

bool ZVyxNodeFinderDuplicateName::CheckMaterials(ZVyxLayerContainer* layers)
{
    bool found = false;
    ForEachDirect(layers, &ZVyxLayer::GetMaterials, [&](ZVyxMaterial* material) {
        // |= makes the call each time, where || would stop at the first clash and leave the later
        // materials unrecorded.
        found |= CheckObjectName(material, mChecks[eCheckMaterials], mSceneRoot, &ZVyxSceneRoot::GetMaterialCount,
                                 &ZVyxSceneRoot::GetMaterial, mMaterials, mDuplicatedMaterials);
    });
    return found;
}

bool ZVyxNodeFinderDuplicateName::CheckTextures(ZVyxLayerContainer* layers)
{
    bool found = false;
    ForEachDirect(layers, &ZVyxLayer::GetTextures, [&](ZVyxTexture* texture) {
        found |= CheckObjectName(texture, mChecks[eCheckTextures], mSceneRoot, &ZVyxSceneRoot::GetTextureCount,
                                 &ZVyxSceneRoot::GetTexture, mTextures, mDuplicatedTextures);
    });
    return found;
}

// Goes through the textures whatever the texture flag says. A video that feeds two textures is
// checked twice, but enters mVideos once when eCheckVideos is on and twice when it is off.
bool ZVyxNodeFinderDuplicateName::CheckVideos(ZVyxLayerContainer* layers)
{
    bool found = false;
    ForEachDirect(layers, &ZVyxLayer::GetTextures, [&](ZVyxTexture* texture) {
        if (ZVyxVideo* video = VideoOf(texture))
            found |= CheckObjectName(video, mChecks[eCheckVideos], mSceneRoot, &ZVyxSceneRoot::GetVideoCount,
                                     &ZVyxSceneRoot::GetVideo, mVideos, mDuplicatedVideos);
    });
    return found;
}

// The names hold as they were at this moment until Reset: a node added to the scene or renamed
// afterwards is not seen by later checks.
void ZVyxNodeFinderDuplicateName::GatherSceneNames()
{
    mSceneNamesGathered = true;
    ZVyxNode* root = mSceneRoot ? mSceneRoot->GetRootNode() : nullptr;
    if (root) ForEachNodeBelow(root, [this](ZVyxNode* node) { mSceneNames.insert(HookText(node->GetName())); });
}

bool ZVyxNodeFinderDuplicateName::CheckNodeName(ZVyxNode* node)
{
    if (!node) return false;
    if (!mChecks[eCheckNodes])
    {
        // With the check off, neither set is consulted or filled, so a node walked twice is listed
        // twice.
        AppendGrowing(mNodes, node);
        return false;
    }
    const HookText name(node->GetName());
    bool found = false;
    if (mSceneRoot && mSceneRoot->GetRootNode())
    {
        if (!mSceneNamesGathered) GatherSceneNames();
        found = mSceneNames.count(name) > 0;
    }
    // A node met for the first time files its name, which answers in the same lookup whether
    // the name was met before.
    if (mNodesMet.insert(node).second)
    {
        AppendGrowing(mNodes, node);
        // The insert fails when another node already filed the name. Without a scene root, nodes
        // "Arm", "Leg", "Arm" give one clash, the third; the first "Arm" is not reported
        // afterwards. The name is filed even if the scene has already given a clash.
        if (!mNamesMet.insert(name).second) found = true;
    }
    else if (!found)
        found = mNamesMet.count(name) > 0;
    if (found) mDuplicatedNodes.Add(node);
    return found;
}
} // namespace vyxplugins_200602
