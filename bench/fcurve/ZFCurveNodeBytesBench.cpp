// Heap bytes of the channel nodes and curves a scene holds by the thousand, beside a limit of
// 256 bytes for each node and each curve: a leaf node made alone, a vector's tree (a node with
// X, Y and Z leaves, each with a curve) made node by node, and the same tree in one channel block.
#include "sdk/fcurve/ZFCurveBlock.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/object/ZDataType.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <vector>

using namespace vyxplugins_200602_ZFCurve;
using vyxplugins_200602_ZBaselib::ZDataType;

namespace
{
enum Shape
{
    kLeaf,
    kVectorTree,
    kVectorTreeInBlock
};

ZFCurveNode* Build(Shape shape, ZDataType* type)
{
    if (shape == kLeaf) return ZFCurveNode::Create("X", static_cast<ZDataType*>(nullptr));
    if (shape == kVectorTree)
    {
        ZFCurveNode* node = ZFCurveNode::CreateForDataType(type, "Lcl Translation");
        node->CreateMissingCurves();
        return node;
    }
    ZFCurveBlock* block = ZFCurveBlock::Open(4 * ZFCurveBlock::SlotBytes(sizeof(ZFCurveNode)) +
                                             3 * ZFCurveBlock::SlotBytes(sizeof(ZFCurve)));
    ZFCurveNode* node = ZFCurveNode::Create(block, "Lcl Translation", type);
    for (const char* name : {"X", "Y", "Z"})
    {
        ZFCurveNode* leaf = ZFCurveNode::Create(block, name, nullptr);
        leaf->SetFCurve(ZFCurve::Create(block));
        node->Add(leaf);
    }
    if (block) block->Close();
    return node;
}

void BM_CurveNodeBytes(benchmark::State& state)
{
    const Shape shape = static_cast<Shape>(state.range(0));
    ZDataType* type = ZDataType::FindByName("Lcl Translation");
    const int count = 10000;
    double bytes = 0.0;
    for (auto _ : state)
    {
        std::vector<ZFCurveNode*> nodes(count);
        const size_t before = mallinfo2().uordblks;
        for (ZFCurveNode*& node : nodes)
            node = Build(shape, type);
        bytes = static_cast<double>(mallinfo2().uordblks - before) / count;
        for (ZFCurveNode* node : nodes)
            delete node;
    }
    const double objects = shape == kLeaf ? 1.0 : 7.0;
    const double limit = objects * 256.0;
    state.SetLabel(shape == kLeaf ? "leaf node" : shape == kVectorTree ? "vector tree" : "vector tree in a block");
    state.counters["B_per_tree"] = bytes;
    state.counters["B_per_object"] = bytes / objects;
    state.counters["limit_B_per_tree"] = limit;
    state.counters["bytes/limit"] = bytes / limit;
}
BENCHMARK(BM_CurveNodeBytes)->DenseRange(kLeaf, kVectorTreeInBlock)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace
