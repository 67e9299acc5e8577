// Skeleton files of many sibling joints, 1k, 10k and 100k, imported into a scene (BVH, HTR) or
// read into their skeleton and imported (ASF); AMC files of 1k, 10k and 100k frames moving a
// one-bone skeleton. Readers refuse more than 4096 joints, bones or segments where they meet
// them, so time and memory stay bounded by what a file may hold: the counters give the file's
// bytes, the heap the read held at its end and at its peak per byte of file, and whether the
// file was taken. The limit beside each run is the plain scan of the same bytes for numbers; the
// peak per element is shown beside a margin over the least an element makes, measured in the
// same run.
#include "bench/BenchLimit.h"
#include "bench/BenchPeakHooks.h"
#include "sdk/formats/motion/ZVyxAsfScene.h"
#include "sdk/formats/motion/ZVyxFileAcclaimAsf.h"
#include "sdk/formats/motion/ZVyxFileAcclaimAmc.h"
#include "sdk/formats/motion/ZVyxFileBiovision.h"
#include "sdk/formats/motion/ZVyxFileMotionAnalysisHtr.h"
#include "sdk/formats/motion/ZVyxMotionScene.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>

using namespace vyxplugins_200602;

namespace
{
std::string BvhSiblings(int siblings)
{
    std::string s = "HIERARCHY\nROOT r\n{\nOFFSET 0 0 0\nCHANNELS 6 Xposition Yposition Zposition Zrotation "
                    "Xrotation Yrotation\n";
    for (int i = 0; i < siblings; ++i)
        s += "JOINT j" + std::to_string(i) + "\n{\nOFFSET 0 1 0\nCHANNELS 3 Zrotation Xrotation Yrotation\n"
             "End Site\n{\nOFFSET 0 1 0\n}\n}\n";
    s += "}\nMOTION\nFrames: 1\nFrame Time: 0.0333333\n";
    for (int i = 0; i < 6 + 3 * siblings; ++i)
        s += "0 ";
    return s + "\n";
}

std::string AsfSiblings(int bones)
{
    std::string s = ":root\n  order TX TY TZ RX RY RZ\n  axis XYZ\n  position 0 0 0\n  orientation 0 0 0\n:bonedata\n";
    for (int i = 0; i < bones; ++i)
        s += "begin\nname b" + std::to_string(i) + "\ndirection 0 1 0\nlength 1\naxis 0 0 0 XYZ\ndof rx ry rz\nend\n";
    s += ":hierarchy\nbegin\nroot";
    for (int i = 0; i < bones; ++i)
        s += " b" + std::to_string(i);
    return s + "\nend\n";
}

// Segments s1... under s0, a base position and a frame section of two frames each.
std::string HtrSiblings(int segments)
{
    std::string s = "[Header]\nFileType htr\nDataType HTRS\nFileVersion 1\nNumSegments " + std::to_string(segments) +
                    "\nNumFrames 2\nDataFrameRate 30\nEulerRotationOrder ZYX\n[SegmentNames&Hierarchy]\n";
    for (int i = 0; i < segments; ++i)
        s += "s" + std::to_string(i) + (i ? " s0\n" : " GLOBAL\n");
    s += "[BasePosition]\n";
    for (int i = 0; i < segments; ++i)
        s += "s" + std::to_string(i) + " 0 1 0 0 0 0 1\n";
    for (int i = 0; i < segments; ++i)
        s += "[s" + std::to_string(i) + "]\n1 0 0 0 0 0 0 1\n2 0 0 0 5 0 0 1\n";
    return s + "[EndOfFile]\n";
}

const char kOneBoneAsf[] = ":root\n  order TX TY TZ RX RY RZ\n  axis XYZ\n  position 0 0 0\n  orientation 0 0 0\n"
                           ":bonedata\nbegin\nname b\ndirection 0 1 0\nlength 1\naxis 0 0 0 XYZ\ndof rx ry rz\nend\n"
                           ":hierarchy\nbegin\nroot b\nend\n";

std::string AmcFrames(int frames)
{
    std::string s = ":FULLY-SPECIFIED\n:DEGREES\n";
    for (int i = 1; i <= frames; ++i)
        s += std::to_string(i) + "\nroot 0 0 " + std::to_string(i) + " 0 0 0\nb 1 2 " + std::to_string(i % 90) + "\n";
    return s;
}

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// The least an element of the richest of these files (an HTR segment; a BVH joint keys no
// scaling) makes, measured with the same hooks as the reads: a skeleton node under the root given
// its rest transform, in a take of its own, keyed with two frames on each axis of its translation,
// rotation and scaling and given its bone orientation, and an end node below it. The live bytes
// per element once n are made.
double SkeletonElementFloor(int n)
{
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = manager->CreateScene();
    ZVyxNode* root = scene->GetRootNode();
    int64_t live = 0;
    {
        benchpeak::PeakHooks hooks;
        const vyxplugins_200602_ZBaselib::ZTime period = MotionFramePeriod(30.0);
        const double angles[3] = {0.0, 0.0, 90.0};
        for (int i = 0; i < n; ++i)
        {
            const std::string name = "s" + std::to_string(i);
            ZVyxNode* node = CreateSkeletonNode(manager, name.c_str());
            ZVyxNode* end = CreateSkeletonNode(manager, (name + "_End").c_str());
            if (!node || !end || !root->AddChild(node) || !node->AddChild(end)) std::abort();
            node->SetDefaultLclTranslation(vyxplugins_200602_ZBaselib::ZgeTVector(0.0, 1.0, 0.0, 0.0));
            node->SetDefaultLclRotation(vyxplugins_200602_ZBaselib::ZgeTVector(0.0, 0.0, 0.0, 0.0));
            node->SetDefaultLclScaling(vyxplugins_200602_ZBaselib::ZgeTVector(1.0, 1.0, 1.0, 0.0));
            if (!UseTakeNode(node, "Take 001") || !UseTakeNode(end, "Take 001")) std::abort();
            vyxplugins_200602_ZFCurve::ZFCurve* curves[9] = {};
            GetTransformCurves(node, "T", curves);
            GetTransformCurves(node, "R", curves + 3);
            GetTransformCurves(node, "S", curves + 6);
            for (auto* curve : curves)
            {
                if (!curve) std::abort();
                curve->KeyModifyBegin();
                for (int frame = 0; frame < 2; ++frame)
                    curve->KeyAppendFast(period * static_cast<int64_t>(frame), static_cast<float>(frame));
                curve->KeyModifyEnd();
            }
            SetBoneOrientation(node, angles, 1.0);
        }
        live = benchpeak::PeakHooks::sLive;
    }
    manager->Destroy();
    return static_cast<double>(live) / n;
}

// What an element may hold at its peak beyond that floor, half as much again: the reader's record
// of it (names of up to 256 bytes, its rest matrices), its entry in the rest pose and the import
// filters' working copies of its curves.
constexpr double kSkeletonElementMargin = 1.5;
// Elements the floor is measured over: the most a file may hold takes more memory than needed.
constexpr int kSkeletonFloorElements = 1000;

// One import of text into a new scene: whether it was taken, and the heap it held at the end
// (before the scene goes). With perElement, the peak per element (joint, bone, segment) is shown
// beside its limit, a margin over the floor above measured in the same run: every page of fresh
// memory costs time to touch.
template <class Import>
void RunImport(benchmark::State& state, const std::string& text, Import import, bool perElement = false)
{
    const double limit = benchlimit::BestRate(
        [&] { benchmark::DoNotOptimize(benchlimit::SumNumbers(text.data(), text.data() + text.size())); },
        static_cast<double>(text.size()));
    double taken = 0.0, held = 0.0, peak = 0.0;
    benchlimit::RunAgainstLimit(state, static_cast<double>(text.size()), limit, [&] {
        ZVyxSdkManager* manager = ZVyxSdkManager::Create();
        ZVyxScene* scene = manager->CreateScene();
        const size_t before = HeapInUse();
        {
            benchpeak::PeakHooks hooks;
            taken = import(scene, text) ? 1.0 : 0.0;
            peak = static_cast<double>(benchpeak::PeakHooks::sPeak);
        }
        const size_t after = HeapInUse();
        held = after > before ? static_cast<double>(after - before) : 0.0;
        manager->Destroy();
    });
    state.counters["file_B"] = static_cast<double>(text.size());
    state.counters["held_per_file_B"] = held / static_cast<double>(text.size());
    state.counters["peak_per_file_B"] = peak / static_cast<double>(text.size());
    state.counters["taken"] = taken;
    if (perElement)
    {
        const double floor = SkeletonElementFloor(kSkeletonFloorElements);
        const double limitPerElement = kSkeletonElementMargin * floor;
        const double each = peak / static_cast<double>(state.range(0));
        state.counters["peak_per_element"] = each;
        state.counters["floor_per_element"] = floor;
        state.counters["limit_peak_per_element"] = limitPerElement;
        state.counters["peak_element_ratio"] = each / limitPerElement;
    }
}

void BM_BvhSiblings(benchmark::State& state)
{
    const std::string text = BvhSiblings(static_cast<int>(state.range(0)));
    RunImport(state, text, [](ZVyxScene* scene, const std::string& t) {
        ZVyxFileBiovision f(false);
        if (!f.OpenMemory(t.data(), t.size()) || !f.ReadHeader()) return false;
        ZVyxMotionImportSettings settings;
        settings.mFrameCount = 1;
        settings.mFramePeriod = MotionFramePeriod(30.0);
        vyxplugins_200602_ZBaselib::ZString report;
        return f.Import(scene, "bench.bvh", settings, report) == kMotionImportDone;
    }, true);
}
BENCHMARK(BM_BvhSiblings)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AsfSiblings(benchmark::State& state)
{
    const std::string text = AsfSiblings(static_cast<int>(state.range(0)));
    RunImport(state, text, [](ZVyxScene* scene, const std::string& t) {
        ZVyxFileAcclaimAsf f(false);
        if (!f.OpenMemory(t.data(), t.size())) return false;
        ZVyxMotionImportSettings settings;
        vyxplugins_200602_ZBaselib::ZString report;
        ZVyxAsfScene* skeleton = nullptr;
        const bool ok = f.Import(scene, "bench.asf", settings, report, skeleton) == kMotionImportDone;
        if (skeleton) skeleton->Destroy();
        return ok;
    }, true);
}
BENCHMARK(BM_AsfSiblings)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

namespace
{
void BM_HtrSiblings(benchmark::State& state)
{
    const std::string text = HtrSiblings(static_cast<int>(state.range(0)));
    RunImport(state, text, [](ZVyxScene* scene, const std::string& t) {
        ZVyxFileMotionAnalysisHtr f(false);
        if (!f.OpenMemory(t.data(), t.size()) || !f.ReadHeader()) return false;
        ZVyxMotionImportSettings settings;
        settings.mFrameCount = 2;
        settings.mFramePeriod = MotionFramePeriod(30.0);
        vyxplugins_200602_ZBaselib::ZString report;
        return f.Import(scene, "bench.htr", settings, report) == kMotionImportDone;
    }, true);
}
BENCHMARK(BM_HtrSiblings)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each run reads the one-bone skeleton into its scene, then the frames moving it.
void BM_AmcFrames(benchmark::State& state)
{
    const std::string text = AmcFrames(static_cast<int>(state.range(0)));
    RunImport(state, text, [](ZVyxScene* scene, const std::string& t) {
        ZVyxFileAcclaimAsf asf(false);
        ZVyxMotionImportSettings settings;
        vyxplugins_200602_ZBaselib::ZString report;
        ZVyxAsfScene* skeleton = nullptr;
        if (!asf.OpenMemory(kOneBoneAsf, sizeof kOneBoneAsf - 1) ||
            asf.Import(scene, "bench.asf", settings, report, skeleton) != kMotionImportDone || !skeleton)
            return false;
        ZVyxFileAcclaimAmc f(false);
        settings.mFramePeriod = MotionFramePeriod(120.0);
        const bool ok = f.OpenMemory(t.data(), t.size()) && f.Import(scene, "bench.amc", skeleton, settings) == kMotionImportDone;
        skeleton->Destroy();
        return ok;
    });
}
BENCHMARK(BM_AmcFrames)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
