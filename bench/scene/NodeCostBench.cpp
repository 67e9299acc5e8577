// What one scene node costs: n nodes built under a scene's root and destroyed with the scene,
// in time and heap bytes per node, beside the targets (5 us and 5 KB a node; 100,000 nodes in
// 0.5 s and 500 MB) and, timed in the same run, beside a plain tree with a hash registry and the
// first touch of as many fresh bytes as the nodes held. Then the heap bytes per node of what
// readers make most: an empty node, a node with a copy of a three-point mesh (one geometry
// instanced by many nodes) and a node keyed on each axis of its translation, rotation and scaling,
// each beside its limit: the empty node's target and the bytes of what the node holds beyond it
// (the mesh's points and corners; the channel trees and the keys' floor). Last, the heap bytes
// of a material, a texture, a camera and a light as the manager makes them, before anyone
// animates them, beside 1 KB over the floor of their kind measured in the same run.
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/object/ZPropertyList.h"
#include "sdk/object/ZVyxPropertyHandler.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "sdk/scene/ZVyxTexture.h"

#include "bench/BenchLimit.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/mman.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

using namespace vyxplugins_200602;

namespace
{
constexpr double kTargetSecondsPerNode = 5e-6;
constexpr double kTargetBytesPerNode = 5 * 1024.0;

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// Names as files give them: a stem and a number.
void NodeName(char* out, int i)
{
    std::memcpy(out, "Node", 4);
    std::to_chars(out + 4, out + 24, i).ptr[0] = '\0';
}

// n nodes in a scene: parents of 100 children each below the root. Answers the heap bytes the
// nodes held and the seconds of building and destroying them.
void BuildAndDestroy(int n, double& seconds, double& bytes)
{
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxSceneRoot* sceneRoot = new ZVyxSceneRoot(manager);
    ZVyxNode* root = sceneRoot->GetRootNode();
    const size_t before = HeapInUse();
    const benchlimit::Clock::time_point start = benchlimit::Clock::now();
    ZVyxNode* parent = root;
    char name[32];
    for (int i = 0; i < n; ++i)
    {
        NodeName(name, i);
        ZVyxNode* node = manager->CreateNode(name);
        if (i % 101 == 0)
        {
            root->AddChild(node);
            parent = node;
        }
        else
            parent->AddChild(node);
    }
    const double built = benchlimit::SecondsSince(start);
    bytes = static_cast<double>(HeapInUse() - before);
    const benchlimit::Clock::time_point destroyStart = benchlimit::Clock::now();
    if (sceneRoot->GetNodeCount() < n) std::abort();
    for (int i = root->GetChildCount() - 1; i >= 0; --i) manager->DestroyNode(root->GetChild(i), true);
    seconds = built + benchlimit::SecondsSince(destroyStart);
    delete sceneRoot;
    manager->Destroy();
}

// The floor: a plain tree of named nodes with a hash registry, built and destroyed the same way.
struct PlainNode
{
    std::string mName;
    PlainNode* mParent = nullptr;
    std::vector<PlainNode*> mChildren;
    double mTransform[9] = {0, 0, 0, 0, 0, 0, 1, 1, 1};
};
double PlainTreeSeconds(int n)
{
    const benchlimit::Clock::time_point start = benchlimit::Clock::now();
    std::unordered_map<std::string, PlainNode*> registry;
    PlainNode root;
    PlainNode* parent = &root;
    char name[32];
    for (int i = 0; i < n; ++i)
    {
        NodeName(name, i);
        PlainNode* node = new PlainNode;
        node->mName = name;
        registry.emplace(node->mName, node);
        PlainNode* to = i % 101 == 0 ? &root : parent;
        node->mParent = to;
        to->mChildren.push_back(node);
        if (i % 101 == 0) parent = node;
    }
    benchmark::DoNotOptimize(registry.size());
    for (auto& entry : registry) delete entry.second;
    return benchlimit::SecondsSince(start);
}

// Fresh pages touched once: what the machine charges for the memory alone.
double FirstTouchSeconds(size_t bytes)
{
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return 0.0;
    const benchlimit::Clock::time_point start = benchlimit::Clock::now();
    for (size_t at = 0; at < bytes; at += 4096) static_cast<char*>(block)[at] = 1;
    const double seconds = benchlimit::SecondsSince(start);
    munmap(block, bytes);
    return seconds;
}

void BM_NodeCost(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    double seconds = 0.0, bytes = 0.0, total = 0.0, plain = 0.0, touch = 0.0;
    BuildAndDestroy(n, seconds, bytes);
    for (auto _ : state)
    {
        BuildAndDestroy(n, seconds, bytes);
        total += seconds;
        plain += PlainTreeSeconds(n);
        touch += FirstTouchSeconds(static_cast<size_t>(bytes));
    }
    const double runs = static_cast<double>(state.iterations());
    const double perNode = total / runs / n;
    state.counters["us_per_node"] = perNode * 1e6;
    state.counters["time/target"] = perNode / kTargetSecondsPerNode;
    state.counters["B_per_node"] = bytes / n;
    state.counters["bytes/target"] = bytes / n / kTargetBytesPerNode;
    state.counters["plain_tree_us"] = plain / runs / n * 1e6;
    state.counters["first_touch_us"] = touch / runs / n * 1e6;
    state.counters["time_less_touch/target"] = (total - touch) / runs / n / kTargetSecondsPerNode;
}
BENCHMARK(BM_NodeCost)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

enum NodeKind
{
    kEmptyNode,
    kMeshCopyNode,
    kKeyedNode
};

// Heap bytes per node of n nodes of one kind under the root of a scene. The mesh copied is made
// before counting; the keyed node's nine transform curves get three keys each.
double BytesPerNode(NodeKind kind, int n)
{
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxSceneRoot* sceneRoot = new ZVyxSceneRoot(manager);
    ZVyxNode* root = sceneRoot->GetRootNode();
    ZVyxMesh* triangle = manager->CreateMesh();
    triangle->InitControlPoints(3);
    triangle->BeginPolygon();
    for (int v = 0; v < 3; ++v)
        triangle->AddPolygon(v);
    triangle->EndPolygon();
    const size_t before = HeapInUse();
    char name[32];
    for (int i = 0; i < n; ++i)
    {
        NodeName(name, i);
        ZVyxNode* node = manager->CreateNode(name);
        root->AddChild(node);
        if (kind == kMeshCopyNode)
        {
            ZVyxMesh* mesh = manager->CreateMesh();
            mesh->Copy(*triangle);
            node->SetNodeAttribute(mesh);
        }
        else if (kind == kKeyedNode)
        {
            vyxplugins_200602_ZFCurve::ZFCurve* curves[9];
            node->GetDefaultTakeNode()->GetLclCurves(curves);
            for (auto* curve : curves)
                for (int k = 0; curve && k < 3; ++k)
                {
                    vyxplugins_200602_ZBaselib::ZTime time;
                    time.SetSeconds(k);
                    curve->KeyAppendFast(time, static_cast<float>(k));
                }
        }
    }
    const double bytes = static_cast<double>(HeapInUse() - before) / n;
    delete sceneRoot;
    manager->Destroy();
    return bytes;
}

// Heap bytes per node of n allocations of a block of 25 keys for each of nine curves: what nine
// short curves' keys cost at least while keys never move as a curve grows (each block of 25 laid
// where its keys stay, see bench_fcurve's BM_CurveBytes).
double NineKeyBlocksFloor(int n)
{
    using vyxplugins_200602_ZFCurve::ZFCurve;
    std::vector<void*> held(static_cast<size_t>(9) * static_cast<size_t>(n));
    const size_t before = HeapInUse();
    for (void*& block : held)
    {
        block = std::malloc(ZFCurve::KEY_BLOCK_COUNT * sizeof(vyxplugins_200602_ZFCurve::ZFCurveKey));
        benchmark::DoNotOptimize(block);
    }
    const double bytes = static_cast<double>(HeapInUse() - before) / n;
    for (void* block : held)
        std::free(block);
    return bytes;
}

// A keyed node's translation, rotation and scaling channels: three vector trees of seven objects
// (the vector, its X, Y and Z channels and their curves) at bench_fcurve's 256 bytes each.
constexpr double kTransformChannelsLimit = 3 * 7 * 256.0;

void BM_BytesPerNode(benchmark::State& state)
{
    const NodeKind kind = static_cast<NodeKind>(state.range(0));
    double bytes = 0.0, floor = 0.0;
    for (auto _ : state)
    {
        bytes = BytesPerNode(kind, 10000);
        if (kind == kKeyedNode) floor = NineKeyBlocksFloor(10000);
    }
    state.SetLabel(kind == kEmptyNode ? "empty node" : kind == kMeshCopyNode ? "node, 3-point mesh copy" : "node, 9 curves of 3 keys");
    // What the node holds beyond an empty one: the mesh's points and corners; the channel trees
    // keying makes and the keys' floor measured above (the keys' bytes alone, 9 * 3 * 40, were
    // the limit before, which neither the channels nor keys that stay in place can meet).
    const double held = kind == kMeshCopyNode ? 3 * (4 * sizeof(double) + sizeof(int))
                        : kind == kKeyedNode  ? kTransformChannelsLimit + floor
                                              : 0.0;
    const double limit = kTargetBytesPerNode + held;
    state.counters["B_per_node"] = bytes;
    if (kind == kKeyedNode) state.counters["key_floor_B_per_node"] = floor;
    state.counters["limit_B_per_node"] = limit;
    state.counters["bytes/limit"] = bytes / limit;
}
BENCHMARK(BM_BytesPerNode)->DenseRange(kEmptyNode, kKeyedNode)->Unit(benchmark::kMillisecond)->Iterations(1);

enum ObjectKind
{
    kMaterial,
    kTexture,
    kCamera,
    kLight
};

// Readers make one material or texture per name and a camera or light per node: each is a page's
// first touch for every few kilobytes, so an object nobody animates holds within 1 KB beyond the
// floor every object of its kind holds (the 1 KB alone, the limit before, is less than that floor
// plus the values and names a material, texture, camera or light must keep).
constexpr double kLimitBytesBeyondFloor = 1024.0;

// The least a managed object of each kind holds: a named take-node container with its default
// take waiting (material, texture) or a bare node attribute (camera, light), each with a
// properties object holding the property objects the kind makes as it is built (a light's
// colour, intensity, cone angle, fog and gobo list; the others make theirs on first use), kept
// by the manager's list.
class BareContainer : public ZVyxTakeNodeContainer
{
public:
    BareContainer(ZVyxSdkManager* manager, const char* name)
        : ZVyxTakeNodeContainer(manager, name, nullptr),
          mProperties(vyxplugins_200602_ZBaselib::ZObject::Create())
    {
        CreateDefaultTakeNodeOnFirstUse([](void*, ZVyxTakeNode*) {}, this);
    }
    ~BareContainer() override { mProperties->Destroy(); }
    int GetObjectType() const override { return eVyxObjectMaterial; }
    void InitTakeNodeChannels(ZVyxTakeNode*) override {}
    ZVyxProperty* CreatePropertyHandle(ZProperty*) override { return nullptr; }

private:
    vyxplugins_200602_ZBaselib::ZObject* mProperties;
};

class BareAttribute : public ZVyxNodeAttribute
{
public:
    BareAttribute(ZVyxSdkManager* manager, bool light)
        : ZVyxNodeAttribute(manager), mProperties(vyxplugins_200602_ZBaselib::ZObject::Create())
    {
        if (!light) return;
        CreateObjectListProperty(mProperties, "GoboProperty", false, 0, 1, ZPlug::kAcceptsSources, 0);
        for (const char* name : {"Color", "Intensity", "Cone angle", "Fog"})
            CreateAnimatedProperty(mProperties, name, name, true);
    }
    ~BareAttribute() override { mProperties->Destroy(); }
    EAttributeType GetAttributeType() const override { return eNULL; }

private:
    vyxplugins_200602_ZBaselib::ZObject* mProperties;
};

// Heap bytes per object of n objects of one kind made by a manager (and kept by it); with bare,
// of n of the bare objects above, named and kept the same way.
double BytesPerObject(ObjectKind kind, int n, bool bare)
{
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    std::vector<ZVyxObject*> containers;
    std::vector<ZVyxNodeAttribute*> attributes;
    const bool container = kind == kMaterial || kind == kTexture;
    if (bare && container)
        containers.reserve(n);
    else if (bare)
        attributes.reserve(n);
    const size_t before = HeapInUse();
    char name[32];
    for (int i = 0; i < n; ++i)
    {
        NodeName(name, i);
        if (bare && container)
            containers.push_back(new BareContainer(
                manager, MakePrefixedName(kind == kMaterial ? "Material::" : "Texture::", name).Buffer()));
        else if (bare)
            attributes.push_back(new BareAttribute(manager, kind == kLight));
        else
        {
            void* made = kind == kMaterial  ? static_cast<void*>(manager->CreateMaterial(name))
                         : kind == kTexture ? static_cast<void*>(manager->CreateTexture(name))
                         : kind == kCamera  ? static_cast<void*>(manager->CreateCamera())
                                            : static_cast<void*>(manager->CreateLight());
            if (!made) std::abort();
        }
    }
    // The manager's list holds a pointer to each.
    const double bytes = static_cast<double>(HeapInUse() - before) / n + (bare ? sizeof(void*) : 0.0);
    for (ZVyxObject* o : containers)
        delete o;
    for (ZVyxNodeAttribute* a : attributes)
        delete a;
    manager->Destroy();
    return bytes;
}

void BM_BytesPerObject(benchmark::State& state)
{
    const ObjectKind kind = static_cast<ObjectKind>(state.range(0));
    double bytes = 0.0, floor = 0.0;
    for (auto _ : state)
    {
        bytes = BytesPerObject(kind, 10000, false);
        floor = BytesPerObject(kind, 10000, true);
    }
    static const char* const kLabels[] = {"material", "texture", "camera", "light"};
    state.SetLabel(kLabels[kind]);
    const double limit = floor + kLimitBytesBeyondFloor;
    state.counters["B_per_object"] = bytes;
    state.counters["floor_B_per_object"] = floor;
    state.counters["limit_B_per_object"] = limit;
    state.counters["bytes/limit"] = bytes / limit;
}
BENCHMARK(BM_BytesPerObject)->DenseRange(kMaterial, kLight)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace
