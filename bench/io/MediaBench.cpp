// Embedded media and TIFF pictures: a 100 MB file embedded into a binary file and extracted
// from it (200 MB/s or more each way), and a 4096 x 4096 RGBA picture written as an
// uncompressed TIFF (under one second, so 64 MB/s or more).
#include "bench/BenchTemp.h"
#include "bench/BenchLimit.h"
#include "sdk/base/ZString.h"
#include "sdk/io/ZVyx.h"
#include "sdk/io/ZVyxMediaConverter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace vyxplugins_200602;
using vyxplugins_200602_ZBaselib::ZString;

namespace
{
constexpr size_t kMediaBytes = size_t(100) << 20;
constexpr double kMediaLimit = 200.0 * (1 << 20);

// The folder and everything in it (the 100 MB source, the scenes and what was extracted) go
// when the program ends.
struct MediaFolderRemoval
{
    std::string folder;
    ~MediaFolderRemoval()
    {
        if (!folder.empty())
            nftw(folder.c_str(), [](const char* path, const struct stat*, int, FTW*) { return std::remove(path); }, 16,
                 FTW_DEPTH | FTW_PHYS);
    }
} gMediaFolderRemoval;

std::string MediaBenchFolder()
{
    static const std::string folder = []
    {
        std::string made = benchtemp::Path("media");
        mkdir(made.c_str(), 0700);
        gMediaFolderRemoval.folder = made;
        return made;
    }();
    return folder;
}

// A 100 MB picture file (a PNG signature, then a pattern), made once.
const std::string& MediaSource()
{
    static const std::string path = []
    {
        const std::string name = MediaBenchFolder() + "/source.png";
        std::vector<char> bytes(kMediaBytes);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 31 + (i >> 12));
        FILE* out = std::fopen(name.c_str(), "wb");
        if (out)
        {
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        }
        return name;
    }();
    return path;
}

// Into a file on disk, or into the memory buffer when one is given.
void EmbedMedia(const std::string& scene, std::vector<char>* memory = nullptr)
{
    ZVyx f;
    if (memory)
        f.FileCreateMemory(memory->data(), memory->size(), true, false, nullptr);
    else
        f.FileCreate(scene.c_str(), true, false, nullptr);
    f.FieldWriteBegin("Content");
    f.FieldWriteFileContent(ZString(MediaSource().c_str()), ZString("source.png"));
    f.FieldWriteEnd();
    f.FileClose();
}
} // namespace

// Argument 0: the source's bytes copied into a binary file in memory, beside 200 MB/s.
// Argument 1: into a new file on disk, saved as the SDK saves (synced, renamed), beside the
// same bytes written to a new file, synced and renamed: the disk's own rate of the moment.
static void BM_EmbedMedia(benchmark::State& state)
{
    const std::string scene = MediaBenchFolder() + "/embed.vyx";
    const std::string& source = MediaSource();
    if (state.range(0) == 0)
    {
        std::vector<char> memory(kMediaBytes + (1 << 20));
        benchlimit::RunAgainstLimit(state, double(kMediaBytes), kMediaLimit, [&] { EmbedMedia(scene, &memory); });
        return;
    }
    std::vector<char> bytes(kMediaBytes);
    if (FILE* in = std::fopen(source.c_str(), "rb"))
    {
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
        std::fclose(in);
    }
    const std::string raw = MediaBenchFolder() + "/raw";
    const double limit = benchlimit::BestRate(
        [&]
        {
            FILE* out = std::fopen((raw + ".new").c_str(), "wb");
            if (!out) return;
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fflush(out);
            fsync(fileno(out));
            std::fclose(out);
            std::rename((raw + ".new").c_str(), raw.c_str());
        },
        double(kMediaBytes), 2);
    std::remove(raw.c_str());
    benchlimit::RunAgainstLimit(state, double(kMediaBytes), limit, [&] { EmbedMedia(scene); });
    std::remove(scene.c_str());
}
BENCHMARK(BM_EmbedMedia)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The embedded bytes opened and written out as a new file in the media folder.
static void BM_ExtractMedia(benchmark::State& state)
{
    const std::string scene = MediaBenchFolder() + "/extract.vyx";
    EmbedMedia(scene);
    const std::string extracted = MediaBenchFolder() + "/extract.rlm/source.png";
    benchlimit::RunAgainstLimit(state, double(kMediaBytes), kMediaLimit,
                                [&]
                                {
                                    std::remove(extracted.c_str());
                                    ZVyx f;
                                    f.FileOpen(scene.c_str(), false, true, nullptr);
                                    f.FieldReadBegin("Content");
                                    ZString name(MediaSource().c_str()), relative("source.png");
                                    bool made = false;
                                    f.ExtractEmbeddedMedia(name, relative, nullptr, &made);
                                    f.FieldReadEnd();
                                    f.FileClose();
                                    if (!made) state.SkipWithError("nothing extracted");
                                });
    std::remove(extracted.c_str());
    std::remove(scene.c_str());
}
BENCHMARK(BM_ExtractMedia)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A 4096 x 4096 RGBA picture written without compression; the limit is its size per second.
static void BM_WriteTiff4096(benchmark::State& state)
{
    ZImageInfo image;
    image.SetImage(4096, 4096, true, ZImageInfo::eRGB, 4);
    for (size_t i = 0; i < image.GetPixelSize(); ++i)
        image.GetPixels()[i] = static_cast<unsigned char>(i * 7);
    const ZString path((MediaBenchFolder() + "/picture.tif").c_str());
    const double bytes = double(image.GetPixelSize());
    benchlimit::RunAgainstLimit(state, bytes, bytes, [&] { WriteTiffImage(path, false, &image); });
    std::remove(path.Buffer());
}
BENCHMARK(BM_WriteTiff4096)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
