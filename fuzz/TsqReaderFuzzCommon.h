#pragma once
// What the TSQ reader's fuzz target does with an input: put it in a file the reader opens by
// name, read it into scenes and walk the meshes that came back. The replay test calls the same.
#include "fuzz/ExchangeFuzzCommon.h"
#include "sdk/formats/tsq/ZVyxReaderTSQ.h"

namespace exchangefuzz
{
inline long RunTsqInput(const uint8_t* data, size_t size)
{
    using namespace vyxplugins_200602;
    const std::string path = Spill("input.tsq", data, size);
    long corners = -1;
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    if (!manager) return corners;
    // Once with the defaults, once with the reference node and key reduction on; one reader for
    // both, as a host may keep it.
    {
        ZVyxReaderTSQ reader(manager);
        for (const bool other : {false, true})
        {
            ZVyxScene* scene = manager->CreateScene();
            ZStreamOptionstsq options;
            options.SetOptionValue(ZStreamOptionstsq::eCreateReferenceNode, other ? 1 : 0);
            options.SetOptionValue(ZStreamOptionstsq::eReduceKeys, other ? 1 : 0);
            if (scene && reader.FileOpen(path.c_str()) && reader.Read(scene, &options) && !other)
                corners = CountCorners(scene->GetRootNode());
        }
    }
    manager->Destroy();
    return corners;
}
} // namespace exchangefuzz
