#pragma once
// Walks over everything a VYX file holds through the public read path: every field, value and
// block, and every curve and channel tree. Shared by the fuzzers and the tests that replay
// their inputs.
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/io/ZVyx.h"
#include "sdk/object/ZDataType.h"

#include <vector>

namespace vyxtest
{
using vyxplugins_200602::ZVyx;

// Reads every field of the current list, every value in several types, every block.
inline void WalkFields(ZVyx& f, int depth)
{
    for (int i = 0; i < f.FieldGetCount() && i < 64; ++i)
    {
        const char* name = f.FieldGetName(i);
        int instances = f.FieldGetInstanceCount(name);
        for (int k = 0; k < instances && k < 64; ++k)
        {
            if (!f.FieldReadBegin(i, k)) break;
            int n = 0;
            while (f.FieldReadGetRemain() > 0 && n++ < 256)
            {
                switch (f.FieldReadGetType())
                {
                case 'S':
                    f.FieldReadS();
                    break;
                case 'R':
                {
                    int count;
                    f.FieldReadR(&count);
                    break;
                }
                case 'L':
                    f.FieldReadT();
                    break;
                case 'I':
                    f.FieldReadL(); // a mismatch: refused, not read past the value
                    break;
                default:
                    f.FieldReadD();
                    f.FieldReadI();
                }
            }
            if (f.FieldReadBlockBegin())
            {
                WalkFields(f, depth + 1);
                f.FieldReadBlockEnd();
            }
            f.FieldReadEnd();
        }
    }
}

// What a curve walk read.
struct CurveWalkCounts
{
    int curves = 0;
    int keys = 0;
    int channels = 0;
};

// Evaluates a curve over and beyond its keys, as a player would.
inline void ExerciseCurve(const vyxplugins_200602_ZFCurve::ZFCurve& curve)
{
    using vyxplugins_200602_ZBaselib::ZTime;
    const int n = curve.KeyGetCount();
    if (n == 0)
    {
        curve.Evaluate(ZTime(0));
        return;
    }
    const int64_t first = curve.KeyGetTime(0).Get(), last = curve.KeyGetTime(n - 1).Get();
    const uint64_t span = static_cast<uint64_t>(last) - static_cast<uint64_t>(first);
    for (int i = -2; i <= 10; ++i)
        curve.Evaluate(ZTime(static_cast<int64_t>(static_cast<uint64_t>(first) + span / 8 * static_cast<uint64_t>(i))));
}

// Evaluates a channel tree at a few times.
inline void ExerciseTree(vyxplugins_200602_ZFCurve::ZFCurveNode& tree)
{
    std::vector<double> values(static_cast<size_t>(tree.GetChannelCount()) + 8);
    for (int64_t t : {int64_t(0), int64_t(46186158000), int64_t(-1539538600), int64_t(1) << 50})
        tree.Evaluate(values.data(), vyxplugins_200602_ZBaselib::ZTime(t));
}

// Reads every curve ("Default" opens one) and every channel tree ("Channel" blocks) of the
// current field list and of the blocks below it, and evaluates what it read.
inline void WalkCurves(ZVyx& f, int depth, CurveWalkCounts& counts)
{
    using namespace vyxplugins_200602_ZFCurve;
    if (depth > 32) return;
    for (int n = 0; n < 64; ++n)
    {
        ZFCurve* curve = ZFCurve::CreateFromFile(f, false, true);
        if (!curve) break;
        ++counts.curves;
        counts.keys += curve->KeyGetCount();
        ExerciseCurve(*curve);
        ZFCurve::Destroy(curve);
    }
    ZFCurveNode* root = ZFCurveNode::Create("Root", static_cast<vyxplugins_200602_ZBaselib::ZDataType*>(nullptr));
    if (root)
    {
        for (int n = 0; n < 64 && ZFCurveNode::ReadChannel(f, root, false, true, true); ++n)
            ++counts.channels;
        ExerciseTree(*root);
        delete root;
    }
    for (int i = 0; i < f.FieldGetCount() && i < 64; ++i)
    {
        const char* name = f.FieldGetName(i);
        int instances = f.FieldGetInstanceCount(name);
        for (int k = 0; k < instances && k < 16; ++k)
        {
            if (!f.FieldReadBegin(i, k)) break;
            if (f.FieldReadBlockBegin())
            {
                WalkCurves(f, depth + 1, counts);
                f.FieldReadBlockEnd();
            }
            f.FieldReadEnd();
        }
    }
}

// Opens a whole file from memory and walks the curves and channel trees of every section.
inline CurveWalkCounts WalkCurveFile(const uint8_t* data, size_t size)
{
    CurveWalkCounts counts;
    ZVyx f;
    if (!f.FileOpen(data, size, false, false, nullptr)) return counts;
    for (int s = 0; s < f.GetSectionCount() && s < 8; ++s)
    {
        if (f.OpenSection(s))
        {
            WalkCurves(f, 0, counts);
            f.CloseSection();
        }
        f.GetErrorStatus().ClearError();
    }
    return counts;
}
} // namespace vyxtest
