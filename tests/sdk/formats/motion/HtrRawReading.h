#pragma once
// An independent reading of HTR files (ZYX order, millimetres, degrees) for the tests: section
// titles, hierarchy pairs, base rows and frame rows, and global positions composed from them.
#include "MotionTestUtil.h"

#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace motiontest
{
// ZYX order: the first value turns about X first, then Y, then Z.
inline Mat3 ZyxRotation(const double* v)
{
    return Mul(AxisRotation(2, v[2]), Mul(AxisRotation(1, v[1]), AxisRotation(0, v[0])));
}

struct RawSegment
{
    std::string parent;
    double base[7];
    std::vector<std::array<double, 6>> frames;
};

struct RawHtr
{
    std::map<std::string, RawSegment> segs;
    std::vector<std::string> order; // hierarchy lines in file order (parents first in the samples)
    int frames = 0;
};

inline bool ReadRawHtr(const std::string& path, RawHtr& out)
{
    std::ifstream raw(path);
    if (!raw) return false;
    std::string line, section, current;
    while (std::getline(raw, line))
    {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        if (line[0] == '[')
        {
            section = line.substr(0, line.find(']') + 1);
            current = section.substr(1, section.size() - 2);
            continue;
        }
        std::string a, b;
        if (section == "[Header]")
        {
            ls >> a >> b;
            if (a == "NumFrames") out.frames = std::stoi(b);
        }
        else if (section == "[SegmentNames&Hierarchy]")
        {
            ls >> a >> b;
            out.segs[a].parent = b;
            out.order.push_back(a);
        }
        else if (section == "[BasePosition]")
        {
            ls >> a;
            for (double& v : out.segs[a].base)
                ls >> v;
        }
        else if (out.segs.count(current))
        {
            int number;
            std::array<double, 6> v;
            ls >> number;
            for (double& x : v)
                ls >> x;
            out.segs[current].frames.push_back(v);
        }
    }
    return true;
}

// Composes local (rotation, translation) pairs down the hierarchy: p = p_parent + R_parent t.
using GlobalTable = std::map<std::string, std::pair<Mat3, std::array<double, 3>>>;
inline void ComposeGlobal(GlobalTable& table, const std::string& name, const std::string& parent, const Mat3& rot,
                          const std::array<double, 3>& tr)
{
    auto p = table.find(parent);
    if (p == table.end())
    {
        table[name] = {rot, tr};
        return;
    }
    const Mat3& pr = p->second.first;
    std::array<double, 3> pos;
    for (int a = 0; a < 3; ++a)
        pos[a] = p->second.second[a] + pr[a * 3] * tr[0] + pr[a * 3 + 1] * tr[1] + pr[a * 3 + 2] * tr[2];
    table[name] = {Mul(pr, rot), pos};
}

// Global segment positions of frame j in millimetres: the line's rotation is the frame's, then
// the base's.
inline GlobalTable RawHtrGlobal(const RawHtr& htr, int j)
{
    GlobalTable table;
    for (const std::string& name : htr.order)
    {
        const RawSegment& s = htr.segs.at(name);
        const auto& fr = s.frames[j];
        const Mat3 r = Mul(ZyxRotation(s.base + 3), ZyxRotation(fr.data() + 3));
        const std::array<double, 3> t = {s.base[0] + fr[0], s.base[1] + fr[1], s.base[2] + fr[2]};
        ComposeGlobal(table, name, s.parent, r, t);
    }
    return table;
}
} // namespace motiontest
