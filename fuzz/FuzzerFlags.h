#pragma once
// Defaults for libFuzzer's own flags, set by a target in LLVMFuzzerInitialize (called before the
// flags are parsed). A default goes right after the program name, so that the same flag given on
// the command line, read later, still wins.
#include <initializer_list>
#include <vector>

namespace fuzzflags
{
// A slow target runs each edge fewer than 255 times in a short run, so libFuzzer's entropic
// schedule keeps nearly every feature as "rare" and searches that whole list for each feature of
// each run: its bookkeeping grows with the square of the coverage and took 60 % of the scene
// fuzzer's time. Below this frequency a feature counts as rare; the 100 rarest are kept anyway.
constexpr const char* kRareFeatureThreshold = "-entropic_feature_frequency_threshold=8";
// The scene fuzzer reaches ~65,000 features in a 15-second run, most of them seen fewer than eight
// times, so at eight the rare list still held nearly all of them and its search took ~40 % of the
// run. A feature seen twice stops being rare: the list stays near the 100 rarest, the schedule's
// bookkeeping falls to ~5 %, and a short run tries about 1.3 times the inputs for as many edges.
constexpr const char* kRareFeatureThresholdFirstSighting = "-entropic_feature_frequency_threshold=1";
// Every second (-reload=1) libFuzzer lists the corpus folder, reads each file and hashes it, to
// pick up what other processes added. A single process writing the folder alone finds nothing
// new there, and the scene fuzzer's corpus made that ~2 % of a short run. Parallel jobs sharing
// a folder give -reload=1 on the command line.
constexpr const char* kNoCorpusReload = "-reload=0";
// A scene file costs from under a millisecond to ~80 ms (sixteen characters) a run. Weighing
// each input's energy by its run time spends the schedule on the cheap ones: in 5 minutes from
// the seeds the scene fuzzer ran ~3.5 times the inputs (~700 a second) and reached as many edges
// (19.5k), its features 3-6 % fewer.
constexpr const char* kScalePerExecTime = "-entropic_scale_per_exec_time=1";

inline void AddDefaultFlags(int* argc, char*** argv, std::initializer_list<const char*> flags)
{
    if (!argc || !argv || *argc < 1) return;
    // Kept for the process's life: libFuzzer reads the arguments again for its child jobs.
    static std::vector<char*>* const args = new std::vector<char*>();
    args->assign(*argv, *argv + 1);
    for (const char* flag : flags) args->push_back(const_cast<char*>(flag));
    args->insert(args->end(), *argv + 1, *argv + *argc);
    args->push_back(nullptr);
    *argc = static_cast<int>(args->size()) - 1;
    *argv = args->data();
}
} // namespace fuzzflags
