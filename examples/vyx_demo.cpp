// The bundled example: builds an animation curve, saves it in a binary and an ASCII VYX
// file, loads both back and checks that every key and the default value survived. It grows
// with the SDK until the stand-in host takes over.
//
//   vyx_demo [output-folder]     (default: a new folder under $TMPDIR; created when missing)
#include "sdk/base/ZFileUtils.h"
#include "sdk/base/ZString.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/io/ZVyx.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;
using vyxplugins_200602::ZVyx;

namespace
{
ZTime Seconds(double s)
{
    ZTime t;
    t.SetSeconds(s);
    return t;
}

// A ball bouncing for two seconds: cubic auto keys at the tops, linear keys at the floor. The
// default value is the rest height, used where the curve has no keys.
void BuildBounce(ZFCurve& curve)
{
    curve.SetValue(1.5f);
    for (int i = 0; i <= 8; ++i)
    {
        bool floor = i % 2 == 0;
        float height = floor ? 0.0f : 10.0f / float(i);
        curve.KeySet(i, Seconds(i * 0.25), height,
                     floor ? KFCURVE_INTERPOLATION_LINEAR : KFCURVE_INTERPOLATION_CUBIC,
                     floor ? 0 : KFCURVE_TANGEANT_AUTO);
    }
}

bool Save(const ZFCurve& curve, const std::string& path, bool binary)
{
    ZVyx file;
    if (!file.FileCreate(path.c_str(), binary, false, nullptr))
    {
        std::fprintf(stderr, "cannot create %s: %s\n", path.c_str(), file.GetLastErrorString());
        return false;
    }
    file.FieldWriteBegin("Curve");
    file.FieldWriteS("Bounce");
    file.FieldWriteBlockBegin();
    curve.Store(file);
    file.FieldWriteBlockEnd();
    file.FieldWriteEnd();
    if (!file.FileClose())
    {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), file.GetLastErrorString());
        return false;
    }
    return true;
}

bool Load(ZFCurve& curve, const std::string& path)
{
    ZVyx file;
    if (!file.FileOpen(path.c_str(), false, true, nullptr) || !file.FieldReadBegin("Curve") ||
        !file.FieldReadBlockBegin())
    {
        std::fprintf(stderr, "cannot read %s: %s\n", path.c_str(), file.GetLastErrorString());
        return false;
    }
    // "Default" opens the curve's fields: RetrieveIfPresent selects it before reading.
    bool ok = curve.RetrieveIfPresent(file);
    if (!ok) std::fprintf(stderr, "no curve in %s\n", path.c_str());
    file.FieldReadBlockEnd();
    file.FieldReadEnd();
    file.FileClose();
    return ok;
}

// The largest difference between two curves over the animation, sampled at 30 fps.
double Difference(const ZFCurve& a, const ZFCurve& b)
{
    double worst = 0;
    for (int frame = 0; frame <= 60; ++frame)
        worst = std::fmax(worst, std::fabs(a.Evaluate(Seconds(frame / 30.0)) - b.Evaluate(Seconds(frame / 30.0))));
    return worst;
}
} // namespace

int main(int argc, char** argv)
{
    std::string folder;
    if (argc > 1)
    {
        folder = argv[1];
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec || !std::filesystem::is_directory(folder))
        {
            std::fprintf(stderr, "cannot make the output folder %s: %s\n", folder.c_str(),
                         ec ? ec.message().c_str() : "a file of that name is in the way");
            return 1;
        }
    }
    else
    {
        folder = MakeTempDirectory(nullptr, "vyx-demo").Buffer();
        if (folder.empty())
        {
            std::fprintf(stderr, "cannot make a temporary folder\n");
            return 1;
        }
    }

    ZFCurve curve;
    BuildBounce(curve);
    std::printf("Curve \"Bounce\": %d keys, default %.3f; height at 0.5 s = %.3f, at 0.6 s = %.3f\n",
                curve.KeyGetCount(), curve.GetValue(), curve.Evaluate(Seconds(0.5)), curve.Evaluate(Seconds(0.6)));

    int failures = 0;
    for (bool binary : {true, false})
    {
        std::string path = folder + (binary ? "/bounce.vyx" : "/bounce_ascii.vyx");
        ZFCurve loaded;
        if (!Save(curve, path, binary) || !Load(loaded, path))
        {
            ++failures;
            continue;
        }
        double diff = Difference(curve, loaded);
        bool same = loaded.KeyGetCount() == curve.KeyGetCount() && diff < 1e-6 &&
                    loaded.GetValue() == curve.GetValue();
        failures += same ? 0 : 1;
        std::printf("%-6s %s: %lld bytes, %d keys and default %.3f read back, largest difference %.2g: %s\n",
                    binary ? "binary" : "ASCII", path.c_str(), (long long)GetFileSizeBytes(path.c_str()),
                    loaded.KeyGetCount(), loaded.GetValue(), diff, same ? "same curve" : "DIFFERENT");
    }
    if (failures == 0)
    {
        std::printf("\n--- %s/bounce_ascii.vyx ---\n", folder.c_str());
        if (FILE* f = std::fopen((folder + "/bounce_ascii.vyx").c_str(), "r"))
        {
            char line[4096];
            while (std::fgets(line, sizeof line, f))
                std::fputs(line, stdout);
            std::fclose(f);
        }
    }
    return failures == 0 ? 0 : 1;
}
