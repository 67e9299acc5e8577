#pragma once
// What the TSQ reader's fuzz target does with an input: put it in a file the reader opens by
// name, read it into scenes and walk the meshes that came back. The replay test calls the same.
#include "fuzz/ExchangeFuzzCommon.h"
#include "fuzz/SceneFuzzCommon.h"
#include "sdk/formats/tsq/ZVyxReaderTSQ.h"

namespace exchangefuzz
{
// The corners of the first read's meshes, -1 when it failed; kept is back as made after.
inline long RunTsqInputIn(scenefuzz::ReusedScene& kept, const uint8_t* data, size_t size)
{
    using namespace vyxplugins_200602;
    const std::string path = Spill("input.tsq", data, size);
    long corners = -1;
    if (!kept.Get()) return corners;
    // Once with the defaults, once with the reference node and key reduction on, each into the
    // kept scene as if it were new; one reader for both, as a host may keep it.
    ZVyxReaderTSQ reader(kept.GetManager());
    for (const bool other : {false, true})
    {
        scenefuzz::SceneForRead scene(kept);
        ZStreamOptionstsq options;
        options.SetOptionValue(ZStreamOptionstsq::eCreateReferenceNode, other ? 1 : 0);
        options.SetOptionValue(ZStreamOptionstsq::eReduceKeys, other ? 1 : 0);
        if (reader.FileOpen(path.c_str()) && reader.Read(scene.Get(), &options) && !other)
            corners = CountCorners(scene.Get()->GetRootNode());
    }
    return corners;
}

inline long RunTsqInput(const uint8_t* data, size_t size)
{
    return RunTsqInputIn(scenefuzz::SharedScene(), data, size);
}
} // namespace exchangefuzz
