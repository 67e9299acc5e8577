// BRD loads of a million records (10 sensors x 100,000 frames), in frame order and shuffled,
// against their limits (2 s and 5 s), with from_chars over the same text timed beside them.
#include "bench/BenchLimit.h"
#include "sdk/formats/motion/ZVyxFileAscension.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace vyxplugins_200602;

namespace
{
std::string BrdText(bool shuffled)
{
    // Records are kept as separate lines until the end, so that a shuffle moves whole records and
    // both variants hold the same lines.
    std::vector<std::string> lines;
    lines.reserve(1000000);
    char line[160];
    for (int f = 0; f < 100000; ++f)
        for (int s = 0; s < 10; ++s)
        {
            // The last two columns split the frame by hundreds: frame 250 gives 2 and 500000, and
            // the final column stays below 1,000,000.
            std::snprintf(line, sizeof line, "%d\t%d\tP\t%g\t%g\t%g\tQ\t0\t0\t0\t1\t%d\t%d\n", f, s, f * 0.1,
                          s * 1.5, -2.25, f / 100, (f % 100) * 10000);
            lines.emplace_back(line);
        }
    // The fixed seed repeats the same order on each run, so timings can be compared.
    if (shuffled) std::shuffle(lines.begin(), lines.end(), std::mt19937(7));
    std::string text;
    for (const std::string& l : lines)
        text += l;
    return text;
}

void BM_BrdLoad(benchmark::State& state, bool shuffled, double limitSeconds)
{
    const std::string text = BrdText(shuffled);
    const double reference = benchlimit::BestRate(
        [&] { benchmark::DoNotOptimize(benchlimit::SumNumbers(text.data(), text.data() + text.size())); },
        static_cast<double>(text.size()), 3);
    double seconds = 0.0;
    for (auto _ : state)
    {
        ZVyxFileAscension file(false);
        ZVyxBrdSamples samples;
        // The clock starts once both objects are built and is read before they are destroyed, so
        // only opening and loading count.
        const benchlimit::Clock::time_point start = benchlimit::Clock::now();
        if (!file.OpenMemory(text.data(), text.size()) || !samples.Load(file))
            state.SkipWithError("load failed");
        const double one = benchlimit::SecondsSince(start);
        // The benchmarks are registered with manual time, so each iteration has to report its own.
        state.SetIterationTime(one);
        seconds += one;
        benchmark::DoNotOptimize(samples.GetFrameCount());
    }
    const double each = state.iterations() > 0 ? seconds / static_cast<double>(state.iterations()) : 0.0;
    state.counters["load_s"] = each;
    state.counters["limit_s"] = limitSeconds;
    state.counters["ratio"] = each / limitSeconds;
    // The reference is a rate in bytes a second, so the text's size over it gives the seconds
    // from_chars took.
    state.counters["from_chars_s"] = reference > 0.0 ? static_cast<double>(text.size()) / reference : 0.0;
}
} // namespace

BENCHMARK_CAPTURE(BM_BrdLoad, InOrder1M, false, 2.0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_BrdLoad, Shuffled1M, true, 5.0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
