// How the marker and sampled-motion readers grow with what a file holds (the harness of ReadGrowth.h): each format imported
// into a scene with 1,000, 10,000 and 100,000 elements (markers, points, segments, sensors or
// nodes) of two frames each. A reader linear in the file shows a flat "ns_per_element" and a
// flat "peak_per_file_byte" (the most memory the read held at once over the file's size) across
// the three sizes. A file of more than 10,000 nodes is refused ("refused" 1), its cost shown
// beside; C3D's header holds at most 65,535 points.
#include "bench/formats/obj/ReadGrowth.h"
#include "sdk/character/ZVyxCharacterClasses.h"
#include "sdk/formats/motion/ZVyxFileAscension.h"
#include "sdk/formats/motion/ZVyxFilePuppeteer.h"
#include "sdk/formats/motion/ZVyxFileRollcrestMov.h"
#include "sdk/formats/motion/ZVyxMarkerIO.h"
#include "sdk/formats/motion/ZVyxMotionScene.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <string>

using namespace vyxplugins_200602;

namespace
{
std::string GrowthTrcText(int n)
{
    std::string t = "PathFileType\t4\t(X/Y/Z)\tg.trc\nDataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\t"
                    "OrigDataRate\tOrigDataStartFrame\tOrigNumFrames\n30\t30\t2\t" +
                    std::to_string(n) + "\tmm\t30\t1\t2\nFrame#\tTime";
    for (int i = 0; i < n; ++i)
        t += "\tM" + std::to_string(i) + "\t\t";
    t += "\n\t";
    for (int i = 1; i <= n; ++i)
        t += "\tX" + std::to_string(i) + "\tY" + std::to_string(i) + "\tZ" + std::to_string(i);
    t += "\n";
    for (int f = 1; f <= 2; ++f)
    {
        t += std::to_string(f) + "\t0." + std::to_string(f);
        for (int i = 0; i < n; ++i)
            t += "\t1\t2\t" + std::to_string(f);
        t += "\n";
    }
    return t;
}

std::string GrowthAoaText(int n)
{
    std::string t = "frames = 2 markers = " + std::to_string(n) + " Hz = 30\n";
    for (int f = 0; f < 2; ++f)
        for (int i = 0; i < n; ++i)
            t += "1 2 " + std::to_string(f + 1) + "\n";
    return t;
}

// Intel real form: header, a parameter section holding the POINT group, two frames of points.
std::string GrowthC3dText(int n)
{
    std::string b(1024, '\0');
    auto word = [&](size_t at, int v)
    {
        b[at] = static_cast<char>(v & 0xFF);
        b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    auto real = [](std::string& s, float v) { s.append(reinterpret_cast<const char*>(&v), 4); };
    b[0] = 2;
    b[1] = 0x50;
    word(2, n);
    word(6, 1);
    word(8, 2);
    const float scale = -1.0f, rate = 30.0f;
    std::memcpy(&b[12], &scale, 4);
    word(16, 3);
    word(18, 1);
    std::memcpy(&b[20], &rate, 4);
    const unsigned char section[] = {1, 80, 1, 84, 5, 0xFF, 'P', 'O', 'I', 'N', 'T', 3, 0, 0, 0, 0};
    std::memcpy(&b[512], section, sizeof section);
    for (int f = 0; f < 2; ++f)
        for (int i = 0; i < n; ++i)
            for (float v : {1.0f, 2.0f, static_cast<float>(f), 0.0f})
                real(b, v);
    return b;
}

std::string GrowthVpmText(int n)
{
    std::string t;
    for (int i = 0; i < n; ++i)
        t += "Segment:\tS" + std::to_string(i) +
             "\nFrames:\t2\nFrame "
             "Time:\t0.0333\nXTRAN\tYTRAN\tZTRAN\tXROT\tYROT\tZROT\tXSCALE\tYSCALE\tZSCALE\n"
             "INCHES\tINCHES\tINCHES\tDEGREES\tDEGREES\tDEGREES\tPERCENT\tPERCENT\tPERCENT\n"
             "1 2 3 0 0 0 100 100 100\n1 2 4 0 0 0 100 100 100\n";
    return t;
}

std::string GrowthBrdText(int n)
{
    std::string t;
    for (int f = 0; f < 2; ++f)
        for (int i = 0; i < n; ++i)
            t += std::to_string(f) + "\t" + std::to_string(i) + "\tP\t1\t2\t" + std::to_string(f) +
                 "\tQ\t0\t0\t0\t1\t0\t" + std::to_string(f * 33333) + "\n";
    return t;
}

std::string GrowthMovText(int n)
{
    std::string t;
    for (int f = 0; f < 2; ++f)
    {
        t += f ? "0.0333" : "0";
        for (int i = 0; i < n; ++i)
            t += " 1 2 " + std::to_string(f) + " 0 0 0 1 1 1";
        t += "\n";
    }
    return t;
}

// Reads a file through the reader the format makes; a refusal is measured too: what refusing a
// file of that many elements costs.
std::function<bool(ZVyxSdkManager*, ZVyxScene*, const std::string&)> ReadWith(ZVyxReader* (*make)(ZVyxSdkManager*))
{
    return [make](ZVyxSdkManager* manager, ZVyxScene* scene, const std::string& path) {
        static const bool registered = (RegisterCharacterClasses(), true);
        (void)registered;
        ZVyxReader* reader = make(manager);
        ZStreamOptions* options = reader->FileOpen(path.c_str()) ? reader->GetReadOptions(true) : nullptr;
        const bool read = options && reader->Read(scene, options);
        if (options) options->Destroy();
        delete reader;
        return read;
    };
}

// An element is a keyed node (its channels and a block of keys a curve): every page of fresh
// memory costs time to touch.
readgrowth::Format MarkerFormat(const char* extension, std::string (*text)(int), ZVyxReader* (*make)(ZVyxSdkManager*),
                                int most = 1 << 30)
{
    readgrowth::Format format{extension, [text](int n, const std::string&) { return text(n); }, ReadWith(make),
                              10000, 4096, 24.0 * 1024.0};
    format.most = most;
    return format;
}

const readgrowth::Format kGrowthTrc =
    MarkerFormat("trc", GrowthTrcText, [](ZVyxSdkManager* m) -> ZVyxReader* { return new ZVyxReaderMotionAnalysisTrc(m); });
const readgrowth::Format kGrowthAoa =
    MarkerFormat("aoa", GrowthAoaText, [](ZVyxSdkManager* m) -> ZVyxReader* { return new ZVyxReaderAdaptiveOptics(m, false); });
const readgrowth::Format kGrowthC3d =
    MarkerFormat("c3d", GrowthC3dText, [](ZVyxSdkManager* m) -> ZVyxReader* { return new ZVyxReaderVicon(m); }, 65535);
const readgrowth::Format kGrowthVpm =
    MarkerFormat("vpm", GrowthVpmText, [](ZVyxSdkManager* m) -> ZVyxReader* { return new ZVyxReaderPuppeteer(m); });
const readgrowth::Format kGrowthBrd =
    MarkerFormat("brd", GrowthBrdText, [](ZVyxSdkManager* m) -> ZVyxReader* { return new ZVyxReaderAscension(m); });
const readgrowth::Format kGrowthMov =
    MarkerFormat("mov", GrowthMovText, [](ZVyxSdkManager* m) -> ZVyxReader* { return new ZVyxReaderRollcrestMov(m); });

// The least a reader of n elements of two frames does: n marker nodes below one parent, each with
// its take and two keys on each translation curve.
void MarkerNodesFloor(ZVyxSdkManager* manager, ZVyxScene* scene, int n)
{
    ZVyxNode* parent = manager->CreateNode("Floor:optical");
    scene->GetRootNode()->AddChild(parent);
    const ZTime period = MotionFramePeriod(30.0);
    for (int i = 0; i < n; ++i)
    {
        ZVyxNode* node = CreateOpticalMarkerNode(manager, ("m" + std::to_string(i)).c_str());
        parent->AddChild(node);
        UseTakeNode(node, "take");
        vyxplugins_200602_ZFCurve::ZFCurve* t[3];
        GetTransformCurves(node, "T", t);
        for (int a = 0; a < 3; ++a)
            for (int f = 0; f < 2; ++f)
                if (t[a]) t[a]->KeyAppendFast(period * int64_t(f), static_cast<float>(a + f));
    }
}
} // namespace

// BM_ReadGrowthBesideFloor/<format>/<elements>, as the exchange readers' growth. An element is a
// keyed node of its own: on fresh pages (some microseconds each here) the node, its take and its
// curves cost the scene model about as much as the formats' 10 us limit, so each row is timed
// beside that floor, made in the same run; the readers, which parse every value as text and pass
// their curves through the import filters, took 1.0 to 2.1 times it.
VYX_READ_GROWTH_BESIDE_FLOOR(Trc, kGrowthTrc, MarkerNodesFloor, 2.5);
VYX_READ_GROWTH_BESIDE_FLOOR(Aoa, kGrowthAoa, MarkerNodesFloor, 2.5);
VYX_READ_GROWTH_BESIDE_FLOOR(C3d, kGrowthC3d, MarkerNodesFloor, 2.5);
VYX_READ_GROWTH_BESIDE_FLOOR(Vpm, kGrowthVpm, MarkerNodesFloor, 2.5);
VYX_READ_GROWTH_BESIDE_FLOOR(Brd, kGrowthBrd, MarkerNodesFloor, 2.5);
VYX_READ_GROWTH_BESIDE_FLOOR(Mov, kGrowthMov, MarkerNodesFloor, 2.5);
