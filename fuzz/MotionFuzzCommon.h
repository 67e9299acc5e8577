#pragma once
// What the motion-file fuzz targets share: a fixed skeleton for the AMC target and a fixed
// motion for the ASF target, curves that the targets own, and each target's run of one input
// (file layer and scene import), which the replay test runs on the seeds too.
#include "fuzz/SceneFuzzCommon.h"
#include "sdk/character/ZVyxCharacterClasses.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/formats/motion/ZVyxAsfScene.h"
#include "sdk/formats/motion/ZVyxFileAcclaimAmc.h"
#include "sdk/formats/motion/ZVyxFileAcclaimAsf.h"
#include "sdk/formats/motion/ZVyxFileBiovision.h"
#include "sdk/formats/motion/ZVyxFileAdaptiveOptics.h"
#include "sdk/formats/motion/ZVyxFileAscension.h"
#include "sdk/formats/motion/ZVyxFileMotionAnalysisHtr.h"
#include "sdk/formats/motion/ZVyxFilePuppeteer.h"
#include "sdk/formats/motion/ZVyxFileRollcrestMov.h"
#include "sdk/formats/motion/ZVyxFileMotionAnalysisTrc.h"
#include "sdk/formats/motion/ZVyxFileVicon.h"
#include "sdk/formats/motion/ZVyxMarkerIO.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace motionfuzz
{
using namespace vyxplugins_200602;
using vyxplugins_200602_ZBaselib::ZTime;
using vyxplugins_200602_ZFCurve::ZFCurve;

inline const ZTime kPeriod(ZTime::kTicksPerSecond / 30);

inline const char kSkeleton[] = ":root\n order TX TY TZ RX RY RZ\n axis XYZ\n:bonedata\n"
                                "begin\nname a\ndirection 0 1 0\nlength 2\naxis 0 0 30 XYZ\ndof rx ry rz\nend\n"
                                "begin\nname b\ndirection 1 0 0\nlength 1\naxis 0 0 0 XYZ\ndof tx rz\nend\n"
                                ":hierarchy\nbegin\nroot a\na b\nend\n";
inline const char kMotion[] = ":FULLY-SPECIFIED\n:DEGREES\n1\nroot 1 2 3 4 5 6\na 1 2 3\nb 1\n"
                              "2\nroot 0 0 0 0 0 0\na 3 2 1\nb 2 3\n";

// Curves set on records for the time of one input.
class Curves
{
public:
    ZFCurve* New()
    {
        ZFCurve* c = ZFCurve::Create();
        mCurves.push_back(c);
        return c;
    }
    ~Curves()
    {
        for (ZFCurve* c : mCurves)
            ZFCurve::Destroy(c);
    }

private:
    std::vector<ZFCurve*> mCurves;
};

// Reads an AMC text onto the skeleton: header, then the frames it claims. True when the header read.
inline bool ReadMotion(ZVyxAsfScene& scene, const void* data, size_t size)
{
    ZVyxFileAcclaimAmc amc(false);
    if (!amc.OpenMemory(data, size)) return false;
    ZVyxAmcHeader header;
    const bool read = amc.ReadHeader(header);
    if (!read) header.mFrameCount = 0;
    amc.ReadFrames(&scene, ZTime(0), kPeriod, header.mFrameCount);
    return read;
}
// The kept scene for one input, reset when this goes. Marker files make markers, as in a
// program that registered them: the classes are registered before the manager is made.
class SceneForInput : public scenefuzz::SceneForRead
{
public:
    SceneForInput() : SceneForRead(KeptScene()) {}

private:
    static scenefuzz::ReusedScene& KeptScene()
    {
        RegisterCharacterClasses();
        return scenefuzz::SharedScene();
    }
};

// The header's frame count and rate, then the import into a scene, as the readers do it.
template <class File> void ImportInput(File& f, const char* path)
{
    SceneForInput scene;
    if (!scene.Get()) return;
    ZVyxMotionImportSettings settings;
    if (f.ReadHeader()) settings.mFrameCount = f.GetFrameCount();
    vyxplugins_200602_ZBaselib::ZString report;
    f.Import(scene.Get(), path, settings, report);
}

inline void RunBvhInput(const uint8_t* data, size_t size)
{
    ZVyxFileBiovision f(false);
    if (f.OpenMemory(data, size)) ImportInput(f, "fuzz.bvh");
}

inline void RunHtrInput(const uint8_t* data, size_t size)
{
    ZVyxFileMotionAnalysisHtr f(false);
    if (f.OpenMemory(data, size)) ImportInput(f, "fuzz.htr");
}

// An ASF text and an AMC text imported into a scene, with and without collapsing. Only the
// passes asked for (by dummy nodes: false, true) run: one whose skeleton does not read, or whose
// motion has no header, would import nothing that depends on the input. Each pass imports into
// the kept scene as if it were new: a new scene is most of what an input would cost.
inline void ImportPair(const void* asfText, size_t asfSize, const void* amcText, size_t amcSize, const bool passes[2])
{
    if (!passes[false] && !passes[true]) return;
    for (bool dummies : {false, true})
    {
        if (!passes[dummies]) continue;
        const SceneForInput read;
        ZVyxScene* scene = read.Get();
        if (!scene) return;
        ZVyxMotionImportSettings settings;
        settings.mDummyNodes = dummies;
        settings.mLimits = dummies;
        ZVyxFileAcclaimAsf asf(false);
        if (!asf.OpenMemory(asfText, asfSize)) return;
        vyxplugins_200602_ZBaselib::ZString report;
        ZVyxAsfScene* skeleton = nullptr;
        if (asf.Import(scene, "fuzz.asf", settings, report, skeleton) != kMotionImportDone) continue;
        ZVyxFileAcclaimAmc amc(false);
        ZVyxAmcHeader header;
        if (amc.OpenMemory(amcText, amcSize) && amc.ReadHeader(header))
        {
            ZVyxFileAcclaimAmc::ApplyHeader(header, settings);
            amc.Import(scene, "fuzz.amc", skeleton, settings);
        }
        skeleton->Destroy();
    }
}

// ASF files: the skeleton with and without collapsing and a fixed motion on it, then both
// imported into a scene. The import reads the skeleton the same way (collapsed without dummy
// nodes), so a read that failed here fails there too.
inline void RunAsfInput(const uint8_t* data, size_t size)
{
    bool reads[2] = {false, false}; // by dummy nodes, as ImportPair takes them
    for (bool collapse : {false, true})
    {
        ZVyxAsfScene scene;
        ZVyxFileAcclaimAsf f(false);
        if (!f.OpenMemory(data, size)) return;
        reads[!collapse] = f.Read(&scene, collapse);
        if (reads[!collapse]) ReadMotion(scene, kMotion, sizeof kMotion - 1);
    }
    ImportPair(data, size, kMotion, sizeof kMotion - 1, reads);
}

// AMC files on the fixed skeleton: the header scan and the frames, then both imported into a
// scene when the header reads (without it the import would read the fixed skeleton only).
inline void RunAmcInput(const uint8_t* data, size_t size)
{
    ZVyxAsfScene scene;
    ZVyxFileAcclaimAsf asf(false);
    if (!asf.OpenMemory(kSkeleton, sizeof kSkeleton - 1) || !asf.Read(&scene, false)) return;
    const bool header = ReadMotion(scene, data, size);
    const bool passes[2] = {header, header};
    ImportPair(kSkeleton, sizeof kSkeleton - 1, data, size, passes);
}

// A marker file through its file class (header, names, frames), then through its reader into a
// scene with the reader's own options.
template <class File, class MakeReader>
void RunMarkerInput(const uint8_t* data, size_t size, const char* path, MakeReader makeReader)
{
    {
        File f(false);
        if (!f.OpenMemory(data, size)) return;
        int markers = 0, frames = 0;
        ZTime start;
        double rate = 0.0, scale = 0.0;
        if (f.ReadHeader(markers, start, frames, rate, scale))
        {
            // Names only for a file that can hold its frames, as the reader makes them: one that
            // cannot still has its parameters and the frames it holds read, without a name each.
            const int named = f.CanHoldFrames(markers, frames) ? markers : 0;
            std::vector<vyxplugins_200602_ZBaselib::ZString> names(static_cast<size_t>(named));
            if (f.ReadMarkerNames(names.data(), named, true))
            {
                ZMarkerPositions frame;
                ZTime time;
                int index = 0;
                for (int j = 0; j < frames && f.ReadFrame(frame, markers, time, index, kPeriod, true); ++j)
                    frame.Empty();
            }
        }
    }
    SceneForInput scene;
    if (!scene.Get()) return;
    File* file = new File(false);
    if (!file || !file->OpenMemory(data, size))
    {
        delete file;
        return;
    }
    ZVyxReaderMotionBase* reader = makeReader(GetSceneManager(scene.Get()));
    if (reader->FileOpen(file, path))
    {
        ZStreamOptions* options = reader->GetReadOptions(true);
        if (options)
        {
            reader->Read(scene.Get(), options);
            options->Destroy();
        }
    }
    delete reader;
}

inline void RunTrcInput(const uint8_t* data, size_t size)
{
    RunMarkerInput<ZVyxFileMotionAnalysisTrc>(data, size, "fuzz.trc",
                                              [](ZVyxSdkManager* m) { return new ZVyxReaderMotionAnalysisTrc(m); });
}

inline void RunAoaInput(const uint8_t* data, size_t size)
{
    RunMarkerInput<ZVyxFileAdaptiveOptics>(data, size, "fuzz.aoa",
                                           [](ZVyxSdkManager* m) { return new ZVyxReaderAdaptiveOptics(m, false); });
}

inline void RunC3dInput(const uint8_t* data, size_t size)
{
    RunMarkerInput<ZVyxFileVicon>(data, size, "fuzz.c3d", [](ZVyxSdkManager* m) { return new ZVyxReaderVicon(m); });
}
// A file read through its reader (which owns the file object) with the reader's own options.
template <class Reader, class File> void RunReaderInput(const uint8_t* data, size_t size, const char* path)
{
    SceneForInput scene;
    if (!scene.Get()) return;
    auto* file = new File(false);
    if (!file || !file->OpenMemory(data, size))
    {
        delete file;
        return;
    }
    Reader reader(GetSceneManager(scene.Get()));
    if (!reader.FileOpen(file, path)) return;
    if (ZStreamOptions* options = reader.GetReadOptions(true))
    {
        reader.Read(scene.Get(), options);
        options->Destroy();
    }
}

// BRD: the samples, then the reader's options and scene.
inline void RunBrdInput(const uint8_t* data, size_t size)
{
    RunReaderInput<ZVyxReaderAscension, ZVyxFileAscension>(data, size, "fuzz.brd");
}

inline void RunVpmInput(const uint8_t* data, size_t size)
{
    RunReaderInput<ZVyxReaderPuppeteer, ZVyxFilePuppeteer>(data, size, "fuzz.vpm");
}

inline void RunMovInput(const uint8_t* data, size_t size)
{
    RunReaderInput<ZVyxReaderRollcrestMov, ZVyxFileRollcrestMov>(data, size, "fuzz.mov");
}
} // namespace motionfuzz
