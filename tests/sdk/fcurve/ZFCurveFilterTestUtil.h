#pragma once
// Helpers of the curve filter tests: curves from value lists, key times in frames, samples.
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/object/ZDataType.h"

#include "tests/sdk/fcurve/FCurveTestUtil.h"

#include <initializer_list>
#include <memory>
#include <vector>

namespace filtertest
{
using namespace fctest;
using namespace vyxplugins_200602_ZFCurve;

struct CurveDeleter
{
    void operator()(ZFCurve* c) const { ZFCurve::Destroy(c); }
};
using CurvePtr = std::unique_ptr<ZFCurve, CurveDeleter>;
struct NodeDeleter
{
    void operator()(ZFCurveNode* n) const { delete n; }
};
using NodePtr = std::unique_ptr<ZFCurveNode, NodeDeleter>;

inline CurvePtr NewCurve()
{
    return CurvePtr(ZFCurve::Create());
}

// One frame of the global time mode.
inline int64_t Frame()
{
    ZTime t;
    t.SetTime(0, 0, 0, 1, 0, 0);
    return t.Get();
}

// Keys at whole seconds 0, 1, 2, ... with the given values.
inline CurvePtr CurveOf(std::initializer_list<double> values,
                        int interpolation = KFCURVE_INTERPOLATION_LINEAR)
{
    CurvePtr c = NewCurve();
    int i = 0;
    for (double v : values)
        AddKey(*c, i++, static_cast<float>(v), interpolation);
    return c;
}

inline std::vector<double> Values(const ZFCurve& c)
{
    std::vector<double> out;
    for (int i = 0; i < c.KeyGetCount(); ++i)
        out.push_back(c.KeyGetValue(i));
    return out;
}

inline std::vector<int64_t> Times(const ZFCurve& c)
{
    std::vector<int64_t> out;
    for (int i = 0; i < c.KeyGetCount(); ++i)
        out.push_back(c.KeyGetTime(i).Get());
    return out;
}

// A rotation node "R" (layer type rotation) with children X, Y, Z holding new curves.
inline NodePtr RotationNode(const char* name = "R")
{
    NodePtr node(ZFCurveNode::Create(name, static_cast<vyxplugins_200602_ZBaselib::ZDataType*>(nullptr),
                                     KFCL_EULER_XYZ));
    for (const char* axis : {"X", "Y", "Z"})
    {
        ZFCurveNode* child = ZFCurveNode::Create(axis, vyxplugins_200602_ZBaselib::gDataTypeNumber);
        child->SetFCurve(ZFCurve::Create());
        node->Add(child);
    }
    return node;
}

inline ZFCurve& Axis(ZFCurveNode& node, int i)
{
    return *node.Get(i)->GetFCurve();
}
} // namespace filtertest
