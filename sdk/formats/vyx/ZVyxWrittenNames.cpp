/*
 * Makes node names unique for as long as an object of this class lives. The constructor lists the
 * nodes in writing order, gathers all their names, then renames each later holder of a name and
 * records its own one. The destructor walks the records and undoes the renames, so the nodes must
 * still exist then.
 */
#include "sdk/formats/vyx/ZVyxWrittenNames.h"

#include "sdk/base/ZHookMemory.h"
#include "sdk/scene/ZVyxGlobalCameraSettings.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeFinder.h"
#include "sdk/scene/ZVyxScene.h"

#include <string>
#include <string_view>
#include <unordered_set>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
using Text = std::basic_string<char, std::char_traits<char>, ZHookAllocator<char>>;
struct TextHash
{
    size_t operator()(const Text& text) const { return std::hash<std::string_view>()(text); }
};
using TextSet = std::unordered_set<Text, TextHash, std::equal_to<Text>, ZHookAllocator<Text>>;
} // namespace

ZVyxWrittenNames::ZVyxWrittenNames(ZVyxScene* scene)
{
    if (!scene) return;
    ZDynamicArrayTemplate<ZVyxNode*> written{64};
    if (ZVyxGlobalCameraSettings* cameras = scene->GetGlobalCameraSettings())
        for (int i = ZVyxGlobalCameraSettings::ePerspective; i <= ZVyxGlobalCameraSettings::eLeft; ++i)
            if (ZVyxNode* producer = cameras->GetProducerNode(i)) written.Add(producer);
    if (ZVyxNode* switcher = scene->GetCameraSwitcherNode()) written.Add(switcher);
    ForEachNodeBelow(scene->GetRootNode(), [&](ZVyxNode* node) { written.Add(node); });

    // Every name in the file first, so that a free name is free of later nodes' names too; the
    // root is "Model::Scene" in the file whatever its own name.
    TextSet taken;
    taken.insert(Text("Model::Scene"));
    for (ZVyxNode* node : written)
        taken.insert(Text(node->GetName()));
    // Unlike taken, this grows as nodes are passed, and so tells the first holder of a name from
    // later ones.
    TextSet seen;
    seen.insert(Text("Model::Scene"));
    std::unordered_set<ZVyxNode*, std::hash<ZVyxNode*>, std::equal_to<ZVyxNode*>, ZHookAllocator<ZVyxNode*>> met;
    for (ZVyxNode* node : written)
    {
        const Text own(node->GetName());
        // A node listed twice is skipped the second time; otherwise it would clash with its own
        // name.
        if (!met.insert(node).second || seen.insert(own).second) continue;
        Text free;
        for (int n = 2;; ++n)
        {
            // For nodes "Box", "Box" and "Box 2", the second tries "Box 2", finds it taken and
            // becomes "Box 3", so the third can keep its name.
            free = own + " " + Text(std::to_string(n).c_str());
            if (taken.insert(free).second) break;
        }
        seen.insert(free);
        Renamed* renamed = ZNew<Renamed>(Renamed{node, ZString(own.c_str())});
        // The rename comes only after the record is kept, since a node without one could not get
        // its name back.
        if (!renamed || mRenamed.Add(renamed) < 0)
        {
            ZDelete(renamed);
            continue;
        }
        node->SetName(free.c_str(), false);
    }
}

ZVyxWrittenNames::~ZVyxWrittenNames()
{
    for (Renamed* renamed : mRenamed)
    {
        renamed->mNode->SetName(renamed->mOwnName.Buffer(), false);
        ZDelete(renamed);
    }
}

ZString ZVyxWrittenNames::GetReport() const
{
    ZString report;
    for (Renamed* renamed : mRenamed)
    {
        report += "Node name taken, written as another: ";
        report += renamed->mOwnName;
        report += " -> ";
        // Read from the node itself, so the report has to be made before the destructor restores
        // the names.
        report += renamed->mNode->GetName();
        report += "\n";
    }
    return report;
}
} // namespace vyxplugins_200602
