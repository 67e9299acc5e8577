// Heap bytes of what every scene holds by the thousand: plugs, objects and their properties,
// each beside its limit (a plug 128 bytes, an object 384, a property 256).
#include "sdk/object/ZObject.h"
#include "sdk/object/ZProperty.h"
#include "sdk/object/ZWorld.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <vector>

using namespace vyxplugins_200602_ZBaselib;

namespace
{
constexpr int kCount = 10000;

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

void Report(benchmark::State& state, const char* label, double bytes, double limit)
{
    state.SetLabel(label);
    state.counters["B_each"] = bytes;
    state.counters["limit_B_each"] = limit;
    state.counters["bytes/limit"] = bytes / limit;
}

// Bytes per plug and per object, made alone.
void BM_PlugBytes(benchmark::State& state)
{
    const bool objects = state.range(0) != 0;
    InitSdkBase();
    double bytes = 0.0;
    for (auto _ : state)
    {
        std::vector<ZPlug*> made(kCount);
        const size_t before = HeapInUse();
        for (ZPlug*& p : made)
            p = objects ? ZObject::Create() : ZPlug::Create();
        bytes = static_cast<double>(HeapInUse() - before) / kCount;
        for (ZPlug* p : made)
            p->Destroy();
    }
    ShutdownSdkBase();
    Report(state, objects ? "object" : "plug", bytes, objects ? 384.0 : 128.0);
}
BENCHMARK(BM_PlugBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// Bytes per property of objects given four (a node's) or ten (a material's) animatable
// properties of one type, names kept as literals are, the objects' own bytes not counted.
void BM_PropertyBytes(benchmark::State& state)
{
    static const char* const kNames[] = {"Color",  "Factor", "Ambient",   "Emissive", "Specular",
                                         "Shine",  "Bump",   "Reflected", "Opacity",  "Gloss"};
    const int type = static_cast<int>(state.range(0));
    const int perObject = static_cast<int>(state.range(1));
    InitSdkBase();
    double bytes = 0.0;
    for (auto _ : state)
    {
        std::vector<ZObject*> objects(kCount / perObject);
        for (ZObject*& o : objects)
            o = ZObject::Create();
        const size_t before = HeapInUse();
        for (ZObject* o : objects)
            for (int i = 0; i < perObject; ++i)
                o->CreatePropertyKeepingName(kNames[i], type, nullptr, true, false, nullptr, false);
        bytes = static_cast<double>(HeapInUse() - before) / (static_cast<double>(objects.size()) * perObject);
        for (ZObject* o : objects)
            o->Destroy();
    }
    ShutdownSdkBase();
    Report(state, type == ePropertyTypeVector3D ? "vector property" : "double property", bytes, 256.0);
}
BENCHMARK(BM_PropertyBytes)
    ->Args({ePropertyTypeDouble, 4})
    ->Args({ePropertyTypeVector3D, 4})
    ->Args({ePropertyTypeDouble, 10})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
} // namespace
