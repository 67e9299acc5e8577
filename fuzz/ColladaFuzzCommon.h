#pragma once
// What the COLLADA fuzz target does with an input: write it to a file of a private folder (the
// reader parses by path), read it into a scene and count the nodes that came back. The test
// that replays the committed inputs calls the same function.
#include "ExchangeFuzzCommon.h"
#include "sdk/formats/collada/ZVyxReaderCollada.h"

#include <libxml/xmlerror.h>

namespace colladafuzz
{
// The nodes below the root (the root not counted); a walk without recursion.
inline long CountNodes(vyxplugins_200602::ZVyxNode* root)
{
    using namespace vyxplugins_200602;
    long nodes = -1;
    ZDynamicArrayTemplate<ZVyxNode*> stack{64};
    stack.Add(root);
    while (stack.GetCount() > 0)
    {
        ZVyxNode* node = stack.TakeAt(stack.GetCount() - 1);
        ++nodes;
        for (int i = 0; i < node->GetChildCount(); ++i) stack.Add(node->GetChild(i));
    }
    return nodes;
}

// The nodes read, -1 when the read failed.
inline long RunColladaInput(const uint8_t* data, size_t size)
{
    using namespace vyxplugins_200602;
    const std::string path = exchangefuzz::Spill("input.dae", data, size);
    long nodes = -1;
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    if (!manager) return nodes;
    {
        ZVyxScene* scene = manager->CreateScene();
        ZVyxReaderCollada reader(manager);
        ZStreamOptionsCollada options;
        if (scene && reader.FileOpen(path.c_str()) && reader.Read(scene, &options))
            nodes = CountNodes(scene->GetRootNode());
    }
    manager->Destroy();
    // The parser keeps a copy of its last error until the next parse. Freed here, an input frees
    // all it allocates; else libFuzzer runs the input a second time to look for a leak.
    xmlResetLastError();
    return nodes;
}
} // namespace colladafuzz
