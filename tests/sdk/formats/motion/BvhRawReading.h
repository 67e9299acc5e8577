#pragma once
// An independent reading of BVH files for the tests: the hierarchy by tokens and braces, and
// global joint positions from raw channel values by the usual column-vector formulas.
#include "MotionTestUtil.h"

#include <array>
#include <cstdlib>
#include <istream>
#include <string>
#include <vector>

namespace motiontest
{
// Hips with six channels, Chest with Z X Y rotations, an end site; three frames in which
// Chest turns about X from 179 to -179 and -178.
inline const char kHandMadeBvh[] = "HIERARCHY\n"
                                   "ROOT Hips\n"
                                   "{\n"
                                   "  OFFSET 1 2 3\n"
                                   "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                                   "  JOINT Chest\n"
                                   "  {\n"
                                   "    OFFSET 0 10 0\n"
                                   "    CHANNELS 3 Zrotation Xrotation Yrotation\n"
                                   "    End Site\n"
                                   "    {\n"
                                   "      OFFSET 0 5 0\n"
                                   "    }\n"
                                   "  }\n"
                                   "}\n"
                                   "MOTION\n"
                                   "Frames: 3\n"
                                   "Frame Time: 0.0333333\n"
                                   "0 90 0 0 0 0 0 179 0\n"
                                   "1 91 2 5 0 0 0 -179 0\n"
                                   "2 92 4 0 0 0 0 -178 0\n";

struct RawJoint
{
    int parent;
    double offset[3];
    std::vector<std::string> channels;
    bool endSite;
};

// A reading of the hierarchy of its own: tokens, braces and a parent stack.
inline std::vector<RawJoint> RawHierarchy(std::istream& in, int& frames)
{
    std::vector<RawJoint> joints;
    std::vector<int> stack;
    std::string tok;
    int pending = -1;
    while (in >> tok)
    {
        if (tok == "ROOT" || tok == "JOINT" || tok == "End")
        {
            in >> tok; // name, or "Site"
            joints.push_back({stack.empty() ? -1 : stack.back(), {0, 0, 0}, {}, tok == "Site"});
            pending = static_cast<int>(joints.size()) - 1;
        }
        else if (tok == "{")
            stack.push_back(pending);
        else if (tok == "}")
            stack.pop_back();
        else if (tok == "OFFSET")
            for (double& o : joints[stack.back()].offset)
            {
                in >> tok;
                o = std::strtod(tok.c_str(), nullptr);
            }
        else if (tok == "CHANNELS")
        {
            int n = 0;
            in >> n;
            for (int i = 0; i < n; ++i)
            {
                in >> tok;
                joints[stack.back()].channels.push_back(tok);
            }
        }
        else if (tok == "Frames:")
            in >> frames;
        else if (tok == "Time:")
        {
            in >> tok;
            break;
        }
    }
    return joints;
}

// Global joint positions from raw values: p = G_parent (R v + t); position channels replace the
// OFFSET, or with addOffset are added to it (as many readers do).
inline std::vector<std::array<double, 3>> RawPositions(const std::vector<RawJoint>& joints, const std::vector<double>& values,
                                                       bool addOffset = false)
{
    std::vector<Mat3> rot(joints.size());
    std::vector<std::array<double, 3>> pos(joints.size());
    size_t at = 0;
    for (size_t i = 0; i < joints.size(); ++i)
    {
        const RawJoint& j = joints[i];
        double t[3] = {j.offset[0], j.offset[1], j.offset[2]};
        Mat3 r = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (const std::string& ch : j.channels)
        {
            double v = values[at++];
            int axis = ch[0] - 'X';
            if (ch.find("position") != std::string::npos)
                t[axis] = addOffset ? j.offset[axis] + v : v;
            else
                r = Mul(r, AxisRotation(axis, v));
        }
        if (j.parent < 0)
        {
            rot[i] = r;
            pos[i] = {t[0], t[1], t[2]};
            continue;
        }
        const Mat3& pr = rot[j.parent];
        for (int a = 0; a < 3; ++a)
            pos[i][a] = pos[j.parent][a] + pr[a * 3] * t[0] + pr[a * 3 + 1] * t[1] + pr[a * 3 + 2] * t[2];
        rot[i] = Mul(pr, r);
    }
    return pos;
}
} // namespace motiontest
