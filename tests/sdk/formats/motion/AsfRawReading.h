/*
 * Splits the text files into words, gathers them into a skeleton and per-frame value tables, and
 * combines both into bone positions by walking down the hierarchy. ReadRawAsf keeps bone data by
 * name until the hierarchy lines give each bone its parent and its place in the order. ReadRawAmc
 * gives one table per frame, keyed by bone name. RawStarts joins the two in that order, because a
 * parent's rotation and end point must exist before its children use them.
 */
#pragma once
// An independent reading of ASF/AMC pairs for the tests: bones with their axis frames, the
// frames' values, and bone start positions by the formulas of the format.
#include "MotionTestUtil.h"

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace motiontest
{
inline const Mat3 kAsfIdentity = kIdentity3;
inline Mat3 Transposed(const Mat3& a)
{
    return {a[0], a[3], a[6], a[1], a[4], a[7], a[2], a[5], a[8]};
}
inline Mat3 Axis(int a, double deg)
{
    return AxisRotation(a, deg);
}

struct RawBone
{
    std::string parent;
    Vec3 dir{};
    double length = 0;
    Mat3 c = kAsfIdentity; // the bone's axis frame
    std::vector<std::string> dofs;
};
struct RawSkeleton
{
    double lengthUnit = 1;
    Vec3 position{};
    std::map<std::string, RawBone> bones;
    std::vector<std::string> order; // parents before children
};

inline std::vector<std::string> Words(std::string line)
{
    // Blanking brackets and commas lets a pair like "(-10,20)" split into two words, and blanking
    // the carriage return keeps it off the last word of a line.
    for (char& ch : line)
        if (ch == '(' || ch == ')' || ch == ',' || ch == '\t' || ch == '\r') ch = ' ';
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;)
        w.push_back(s);
    return w;
}
inline std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
// Axis angles in their order word's sequence (the first letter's rotation applied first).
inline Mat3 AxisFrame(const double* angles, const std::string& order)
{
    Mat3 m = kAsfIdentity;
    // Angles are picked by letter, not by position: for "zyx" the first turn takes angles[2]. Each
    // later turn multiplies on the left, so "xyz" gives Rz Ry Rx.
    for (char ch : Lower(order))
        m = Mul(Axis(ch - 'x', angles[ch - 'x']), m);
    return m;
}

inline RawSkeleton ReadRawAsf(const std::string& path)
{
    RawSkeleton s;
    std::ifstream in(path);
    std::string line, section, current;
    std::map<std::string, RawBone> pending;
    while (std::getline(in, line))
    {
        std::vector<std::string> w = Words(line);
        if (w.empty() || w[0][0] == '#') continue;
        if (w[0][0] == ':')
        {
            section = w[0];
            continue;
        }
        if (section == ":units" && w[0] == "length") s.lengthUnit = std::stod(w[1]);
        if (section == ":root" && w[0] == "position")
            s.position = {std::stod(w[1]), std::stod(w[2]), std::stod(w[3])};
        if (section == ":bonedata")
        {
            if (w[0] == "name") current = w[1];
            // Looked up after a name line has switched current, so that line already selects its
            // own bone.
            RawBone& b = pending[current];
            if (w[0] == "direction") b.dir = {std::stod(w[1]), std::stod(w[2]), std::stod(w[3])};
            if (w[0] == "length") b.length = std::stod(w[1]);
            if (w[0] == "axis")
            {
                double a[3] = {std::stod(w[1]), std::stod(w[2]), std::stod(w[3])};
                b.c = AxisFrame(a, w[4]);
            }
            if (w[0] == "dof") b.dofs.assign(w.begin() + 1, w.end());
        }
        // The first word is the parent and the rest are its children, so "root a b" adds a and b
        // but not root. The order is that of the file's lines.
        if (section == ":hierarchy" && w[0] != "begin" && w[0] != "end")
            for (size_t i = 1; i < w.size(); ++i)
            {
                RawBone b = pending[w[i]];
                b.parent = w[0];
                s.bones[w[i]] = b;
                s.order.push_back(w[i]);
            }
    }
    return s;
}

// Bone start positions (file length units) of one frame: G_b = G_p C_b L_b C_b^-1,
// start_b = end_p, end_b = start_b + G_b (length x direction).
inline std::map<std::string, Vec3> RawStarts(const RawSkeleton& s, const std::map<std::string, std::vector<double>>& frame)
{
    std::map<std::string, Mat3> g;
    std::map<std::string, Vec3> start, end;
    const std::vector<double>& rv = frame.at("root");
    Mat3 l = kAsfIdentity;
    for (int i = 3; i < 6; ++i) // root order TX TY TZ RX RY RZ
        l = Mul(Axis(i - 3, rv[i]), l);
    // The root has no length, so its start and end coincide and its children begin there.
    g["root"] = l;
    start["root"] = end["root"] = {s.position[0] + rv[0], s.position[1] + rv[1], s.position[2] + rv[2]};
    for (const std::string& name : s.order)
    {
        const RawBone& b = s.bones.at(name);
        Mat3 motion = kAsfIdentity;
        auto it = frame.find(name);
        // A bone absent from the frame keeps the identity and just follows its parent; dofs
        // without a value are left out. The dof's second letter picks the axis: "ry" gives 'y' -
        // 'x' = 1.
        for (size_t i = 0; it != frame.end() && i < b.dofs.size() && i < it->second.size(); ++i)
            motion = Mul(Axis(Lower(b.dofs[i])[1] - 'x', it->second[i]), motion);
        // The transpose serves as the inverse because C is a pure rotation. Without motion the
        // product collapses to the parent's rotation.
        g[name] = Mul(g.at(b.parent), Mul(b.c, Mul(motion, Transposed(b.c))));
        start[name] = end.at(b.parent);
        Vec3 ext = Apply(g[name], {b.dir[0] * b.length, b.dir[1] * b.length, b.dir[2] * b.length});
        end[name] = {start[name][0] + ext[0], start[name][1] + ext[1], start[name][2] + ext[2]};
    }
    return start;
}

// The frames of an AMC file: per frame the values of each bone line.
using RawFrame = std::map<std::string, std::vector<double>>;
inline std::vector<RawFrame> ReadRawAmc(const std::string& path)
{
    std::vector<RawFrame> frames;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
    {
        std::vector<std::string> w = Words(line);
        if (w.empty() || w[0][0] == '#' || w[0][0] == ':') continue;
        // A leading digit opens a new frame. The number itself is not kept, so frames are indexed
        // from 0 in file order.
        if (std::isdigit(static_cast<unsigned char>(w[0][0])))
        {
            frames.emplace_back();
            continue;
        }
        // Bone lines ahead of the first frame number have no table to go into.
        if (frames.empty()) continue;
        std::vector<double>& v = frames.back()[w[0]];
        for (size_t i = 1; i < w.size(); ++i)
            v.push_back(std::stod(w[i]));
    }
    return frames;
}
} // namespace motiontest
