#pragma once
// Shared pieces of the motion-file tests: text held in memory for a file object, and curves
// the tests own.
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/formats/motion/ZTextFile.h"

#include <cstdlib>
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

// The public samples; the environment variable VYX_SAMPLES_DIR overrides the built-in folder
// (for a checkout that does not sit beside the shared folder).
inline std::string SamplePath(const char* relative)
{
    const char* env = std::getenv("VYX_SAMPLES_DIR");
    return std::string(env && env[0] ? env : VYX_SAMPLES_DIR) + "/" + relative;
}
} // namespace motiontest
