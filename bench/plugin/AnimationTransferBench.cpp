// Animation export and import against their limits: 500 nodes animated over 3,000 frames, every
// node needing sampling (a TCB rotation on export; on import the rotation curves unrolled into
// one key per step), each way under 3 s. Rates are in samples per second (nodes x frames); the
// cost per sample is the counter "ns/sample".
#include "bench/BenchLimit.h"
#include "host/HostApp.h"
#include "host/HostControl.h"
#include "host/SceneIO.h"
#include "plugin/export/VyxOrvExport.h"
#include "plugin/import/VyxOrvImport.h"
#include "plugin/options/VyxOrvUserParams.h"
#include "platform/Registry.h"
#include "sdk/formats/vyx/ZVyxFormat.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace
{
using namespace vyxplugins_200602;

// Nodes times frames gives 1,500,000 samples, the amount of work both benchmarks report. Divided
// by the 3 s allowed, that is a limit of 500,000 samples per second, so changing either count
// moves the load and the limit together.
constexpr int kAnimNodes = 500;
constexpr int kAnimFrames = 3000;
constexpr int kAnimFrameTicks = 160; // 30 frames per second

// Scratch folder and process-wide settings for one benchmark. It is constructed before the host is
// filled or an option is set, because its destructor resets the shared options and removes the
// folder with the exported file.
struct AnimationHome
{
    AnimationHome()
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array, not a
        // pointer to a literal. If it fails, path stays empty.
        char folder[] = "/tmp/vyxanimation.XXXXXX";
        if (mkdtemp(folder)) path = folder;
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
        setenv("XDG_STATE_HOME", path.c_str(), 1);
        vyxplatform::RegSetStoreFile(nullptr);
        RegisterStandardFormats();
    }
    ~AnimationHome()
    {
        ResetVyxOrvUserParamsForTests();
        std::string command = "rm -rf '" + path + "'";
        // With an empty path there is no folder to remove, and the command is not run.
        if (!path.empty() && std::system(command.c_str()) != 0) path.clear();
    }
    std::string path;
};

// Nodes with a per-axis Bezier position (two keys) and a TCB rotation (five keys) over the range.
void FillAnimatedHost(orvhost::Interface* host)
{
    using namespace orvhost;
    host->ResetScene();
    const TimeValue end = kAnimFrames * kAnimFrameTicks;
    host->SetAnimRange(Interval{0, end});
    for (int i = 0; i < kAnimNodes; ++i) {
        INode* node = host->GetRootNode()->AddChild(std::make_unique<INode>("Node" + std::to_string(i)));
        node->SetTMController(std::make_unique<Control>());
        Control* tm = node->GetTMController();
        auto pos = CreateControl(CTRL_POSITION_CLASS_ID, kPositionXYZClass);
        IKeyControl* x = GetKeyControl(pos->GetSubController(0));
        x->SetNumKeys(2);
        IBezFloatKey a{}, b{};
        b.time = end;
        // Key a stays all zero, so node i moves along one axis from 0 at tick 0 to i at the last
        // tick. Only sub-controller 0 gets keys here.
        b.val = float(i);
        x->SetKey(0, &a), x->SetKey(1, &b);
        SetPositionController(tm, pos);
        auto rot = CreateControl(CTRL_ROTATION_CLASS_ID, Class_ID{0x442313, 0});
        IKeyControl* r = GetKeyControl(rot.get());
        r->SetNumKeys(5);
        for (int k = 0; k < 5; ++k) {
            ITCBRotKey key{};
            // With end at 480,000 ticks the keys fall at 0, 120,000, 240,000, 360,000 and 480,000.
            // The division comes first, so a range that is not a multiple of 4 would leave the
            // last key short of the end.
            key.time = end / 4 * k;
            key.val = AngAxis(Point3(k % 2 ? 1.0f : 0.0f, k % 2 ? 0.0f : 1.0f, 0.0f), 0.3f + 0.001f * float(i));
            r->SetKey(k, &key);
        }
        SetRotationController(tm, rot);
        SetScaleController(tm, CreateControl(CTRL_SCALE_CLASS_ID, kScaleXYZClass));
    }
}

// Turns the rate left in the state's counters into a cost: 500,000 samples per second gives 2,000
// ns. It must follow RunAgainstLimit; reading a counter that is absent yields 0, which the guard
// reports as 0 instead of dividing by it.
void AnimationCostPerSample(benchmark::State& state, double samples)
{
    const double rate = state.counters["real_B/s"];
    state.counters["ns/sample"] = rate > 0 ? 1e9 / rate : 0.0;
    (void)samples;
}

void BM_ExportAnimation(benchmark::State& state)
{
    AnimationHome home;
    orvhost::Interface* host = orvhost::GetCOREInterface();
    FillAnimatedHost(host);
    const std::string file = home.path + "/animated.vyx";
    const double samples = double(kAnimNodes) * kAnimFrames;
    benchlimit::RunAgainstLimit(state, samples, samples / 3.0, [&] {
        // Cleared on each run so that entries of one export do not pile up into the next.
        host->progressLog.clear();
        VyxOrvExport exporter;
        if (exporter.DoExport(file.c_str(), nullptr, host, 1, 0) != 1) state.SkipWithError("export failed");
    });
    AnimationCostPerSample(state, samples);
}
BENCHMARK(BM_ExportAnimation)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportAnimation(benchmark::State& state)
{
    AnimationHome home;
    orvhost::Interface* host = orvhost::GetCOREInterface();
    FillAnimatedHost(host);
    const std::string file = home.path + "/animated.vyx";
    {
        // The file is written once, before the measured callable, so the export's time stays out
        // of the import's figure.
        VyxOrvExport exporter;
        if (exporter.DoExport(file.c_str(), nullptr, host, 1, 0) != 1) state.SkipWithError("export failed");
    }
    GetVyxOrvUserParams()->SetImportMode(kCreate);
    GetVyxOrvUserParams()->SetBool(kImportApplyUnroll, true);
    const double samples = double(kAnimNodes) * kAnimFrames;
    benchlimit::RunAgainstLimit(state, samples, samples / 3.0, [&] {
        // Each run starts by resetting the scene, which drops both the source nodes and those of
        // the previous import.
        host->ResetScene();
        orvhost::ImpInterface ii(host);
        VyxOrvImport importer;
        if (importer.DoImport(file.c_str(), &ii, host, 1) != 1) state.SkipWithError("import failed");
    });
    AnimationCostPerSample(state, samples);
}
BENCHMARK(BM_ImportAnimation)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
