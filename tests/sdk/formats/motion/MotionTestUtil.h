#pragma once
// Shared pieces of the motion-file tests: text held in memory for a file object, and curves
// the tests own.
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/formats/motion/ZTextFile.h"
#include "sdk/formats/vyx/ZStreamOptionsMotion.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace motiontest
{
// Keeps the text alive for the file object that reads it.
struct TextSource
{
    explicit TextSource(std::string text) : mText(std::move(text)) {}
    bool OpenIn(vyxplugins_200602::ZTextFile& file) const { return file.OpenMemory(mText.data(), mText.size()); }
    std::string mText;
};

// Motion options that destroy themselves.
struct OptionsDeleter
{
    void operator()(vyxplugins_200602::ZStreamOptionsMotion* o) const { o->Destroy(); }
};
using Options = std::unique_ptr<vyxplugins_200602::ZStreamOptionsMotion, OptionsDeleter>;

// Three curves that destroy themselves.
struct CurveTriple
{
    CurveTriple()
    {
        for (auto*& c : mCurves)
            c = vyxplugins_200602_ZFCurve::ZFCurve::Create();
    }
    ~CurveTriple()
    {
        for (auto* c : mCurves)
            vyxplugins_200602_ZFCurve::ZFCurve::Destroy(c);
    }
    CurveTriple(const CurveTriple&) = delete;
    CurveTriple& operator=(const CurveTriple&) = delete;
    vyxplugins_200602_ZFCurve::ZFCurve* mCurves[3];
};

// The public samples, read where they are; the environment variable VYX_SAMPLES_DIR overrides the
// built-in folder (for a checkout that does not sit beside the shared folder).
inline std::string SamplePath(const char* relative)
{
    const char* env = std::getenv("VYX_SAMPLES_DIR");
    return std::string(env && env[0] ? env : VYX_SAMPLES_DIR) + "/" + relative;
}
// A test over a public sample skips where the samples do not lie beside the checkout.
#define MOTIONTEST_SKIP_WITHOUT(path)                                                                   \
    if (!std::ifstream(path)) GTEST_SKIP() << "no sample " << (path)

inline void SpillText(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}
inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Reads text with a fresh file object; answers whether read succeeded and the first error.
template <class File, class Read> bool ReadText(const std::string& text, Read read, std::string* error = nullptr)
{
    TextSource src(text);
    File f(false);
    if (!src.OpenIn(f)) return false;
    bool ok = read(f);
    if (error) *error = f.GetFirstError();
    return ok;
}

// 3x3 rotations of the tests' own forward kinematics, column-vector convention (v' = M v).
using Mat3 = std::array<double, 9>;
using Vec3 = std::array<double, 3>;
inline const Mat3 kIdentity3 = {1, 0, 0, 0, 1, 0, 0, 0, 1};
inline Mat3 Mul(const Mat3& a, const Mat3& b)
{
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r[i * 3 + j] += a[i * 3 + k] * b[k * 3 + j];
    return r;
}
inline Vec3 Apply(const Mat3& m, const Vec3& v)
{
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}
// A turn of degrees about axis 0 (X), 1 (Y) or 2 (Z).
inline Mat3 AxisRotation(int axis, double degrees)
{
    const double t = degrees * M_PI / 180.0, c = std::cos(t), s = std::sin(t);
    if (axis == 0) return {1, 0, 0, 0, c, -s, 0, s, c};
    if (axis == 1) return {c, 0, s, 0, 1, 0, -s, 0, c};
    return {c, -s, 0, s, c, 0, 0, 0, 1};
}
} // namespace motiontest
