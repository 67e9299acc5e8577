// Layered, cached evaluation of a rotation channel tree at increasing times: the cost per call
// stays flat whatever the number of keys.
#include "bench/fcurve/FCurveBenchTime.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/object/ZDataType.h"

#include <benchmark/benchmark.h>

using namespace vyxplugins_200602_ZFCurve;
using vyxplugins_200602_ZBaselib::ZDataType;
using vyxplugins_200602_ZBaselib::ZTime;

namespace
{
using fcurvebench::kFrame;

// A rotation node with keys one frame apart on X, Y and Z, and a second layer adding 5 degrees.
ZFCurveNode* BuildRotation(int keys, int interpolation)
{
    ZFCurveNode* node = ZFCurveNode::CreateForDataType(ZDataType::FindByName("Lcl Rotation"), "Lcl Rotation");
    node->CreateMissingCurves();
    for (int c = 0; c < 3; ++c)
    {
        ZFCurve* curve = node->Get(c)->GetFCurve();
        // Every index from 0 to keys - 1 is filled through its pointer before KeyBulkEnd gets the
        // same count, so the times rise strictly, one frame per key.
        curve->KeyBulkBegin(keys);
        for (int i = 0; i < keys; ++i)
        {
            ZFCurveKey* k = curve->KeyGetPtr(i);
            k->Init();
            // 7919 % 360 is 359, so the value drops by 1 from key to key: X runs 0, 359, 358.
            // Adding c puts Y and Z one and two keys ahead.
            k->Set(ZTime(i * kFrame), static_cast<float>(((i + c) * 7919) % 360), interpolation);
        }
        curve->KeyBulkEnd(keys);
    }
    const double five[3] = {5, 5, 5};
    node->CreateLayer(1)->SetDefaultValues(five);
    return node;
}

void Run(benchmark::State& state, bool quaternion, int interpolation)
{
    const int keys = static_cast<int>(state.range(0));
    ZFCurveNode* node = BuildRotation(keys, interpolation);
    node->SetQuaternionInterpolation(quaternion);
    // The division truncates to 513179533, so three steps end one unit short of the next key and
    // the samples slowly drift off the key times.
    const int64_t step = kFrame / 3;
    const int64_t last = static_cast<int64_t>(keys - 1) * kFrame;
    int hints[3] = {0, 0, 0};
    int64_t t = 0;
    double values[3];
    for (auto _ : state)
    {
        node->Evaluate(values, ZTime(t), hints);
        benchmark::DoNotOptimize(values);
        t += step;
        // The last key's own time is still evaluated. Past it time jumps back to 0, so the hints
        // carried from call to call restart with it.
        if (t > last)
        {
            t = 0;
            hints[0] = hints[1] = hints[2] = 0;
        }
    }
    state.SetItemsProcessed(state.iterations());
    delete node;
}
} // namespace

static void BM_LayeredRotationEuler(benchmark::State& state)
{
    Run(state, false, KFCURVE_INTERPOLATION_CUBIC);
}
// A pass over 100000 keys takes about 300000 calls, so a shorter run samples only the curve's
// start.
BENCHMARK(BM_LayeredRotationEuler)->Arg(1000)->Arg(10000)->Arg(100000);

static void BM_LayeredRotationQuaternionLinear(benchmark::State& state)
{
    Run(state, true, KFCURVE_INTERPOLATION_LINEAR);
}
BENCHMARK(BM_LayeredRotationQuaternionLinear)->Arg(1000)->Arg(10000)->Arg(100000);

static void BM_LayeredRotationQuaternionCubic(benchmark::State& state)
{
    Run(state, true, KFCURVE_INTERPOLATION_CUBIC);
}
BENCHMARK(BM_LayeredRotationQuaternionCubic)->Arg(1000)->Arg(10000)->Arg(100000);
