// The unique-name table under many equal names, and property access through the handle.
#include "sdk/object/ZHandle.h"
#include "sdk/object/ZNameTable.h"
#include "sdk/object/ZVyxProperty.h"
#include "sdk/object/ZVyxPropertyHandler.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace vyxplugins_200602_ZBaselib;
using vyxplugins_200602::ZVyxProperty;
using vyxplugins_200602::ZVyxPropertyHandler;

namespace
{
// 10,000 additions of the name "Cube" to one table of 1,024 buckets.
void BM_NameTableCube10k(benchmark::State& state)
{
    std::vector<int> objects(10000);
    for (auto _ : state)
    {
        ZNameTable table(10, 64);
        for (int& o : objects)
            benchmark::DoNotOptimize(table.AddUnique("Cube", &o));
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_NameTableCube10k)->Unit(benchmark::kMillisecond);

class Handler : public ZVyxPropertyHandler
{
public:
    void OnPropertyChanged(ZVyxProperty*) override {}
    vyxplugins_200602::ZVyxObject* GetOwnerObject() override { return nullptr; }
};

// One set and one read of a double property through the handle per item.
void BM_PropertyHandleDoubleAccess(benchmark::State& state)
{
    const bool ownPool = ZHandlePool::GetGlobal() == nullptr;
    if (ownPool) ZHandlePool::CreateGlobal();
    {
        Handler handler;
        ZProperty* p =
            handler.CreateProperty("Value", ePropertyTypeDouble, nullptr, false, false, nullptr, false);
        ZVyxProperty handle(nullptr, p);
        handle.SetOwner(&handler);
        double sum = 0.0;
        for (auto _ : state)
        {
            for (int i = 0; i < 1000000; ++i)
            {
                handle.SetDouble(static_cast<double>(i));
                double out = 0.0;
                handle.GetDouble(out);
                sum += out;
            }
            benchmark::DoNotOptimize(sum);
        }
        state.SetItemsProcessed(state.iterations() * 1000000);
    }
    if (ownPool) ZHandlePool::DestroyGlobal();
}
BENCHMARK(BM_PropertyHandleDoubleAccess)->Unit(benchmark::kMillisecond);
} // namespace
