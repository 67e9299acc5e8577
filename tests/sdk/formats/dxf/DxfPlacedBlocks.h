#pragma once
// Hand-laid DXF files of block inserts nested, mirrored, stretched and extruded, each with the
// world corners of its faces worked out by hand as the product of the insert matrices (the
// block's base point taken off, scaled, turned about the insert's z, moved to the insertion point,
// then taken from the insert's own coordinate system, by the arbitrary-axis rule, into its
// parent's). The reader's tests check our nodes against the corners, the peer test ezdxf's
// reading of the same files.
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace vyxtest
{
namespace dxfblocks
{
using vyxplugins_200602::ZVyxMesh;
using vyxplugins_200602::ZVyxNode;
using Corner = std::array<double, 3>;
using Face = std::array<Corner, 3>;

struct Case
{
    const char* what;
    std::string file;
    std::vector<Face> faces; // world corners in the file's axes, Z up
};

inline std::string Group(int code, const std::string& value) { return std::to_string(code) + "\n" + value + "\n"; }

inline std::string Point(int code, const Corner& p)
{
    std::string out;
    for (int a = 0; a < 3; ++a) out += Group(code + 10 * a, std::to_string(p[a]));
    return out;
}

inline std::string Face3(const Face& f, const Corner* extrusion = nullptr)
{
    return Group(0, "3DFACE") + Group(8, "0") + Point(10, f[0]) + Point(11, f[1]) + Point(12, f[2]) + Point(13, f[2]) +
           (extrusion ? Point(210, *extrusion) : "");
}

inline std::string Block(const char* name, const Corner& base, const std::string& content)
{
    return Group(0, "BLOCK") + Group(8, "0") + Group(2, name) + Group(70, "0") + Point(10, base) + content +
           Group(0, "ENDBLK");
}

// An insert at point, scaled, turned by angle degrees, with an extrusion when it is not +Z.
inline std::string Insert(const char* name, const Corner& point, const Corner& scale = {1, 1, 1}, double angle = 0,
                          const Corner& extrusion = {0, 0, 1})
{
    std::string out = Group(0, "INSERT") + Group(8, "0") + Group(2, name) + Point(10, point);
    for (int a = 0; a < 3; ++a) out += Group(41 + a, std::to_string(scale[a]));
    out += Group(50, std::to_string(angle));
    if (extrusion != Corner{0, 0, 1}) out += Point(210, extrusion);
    return out;
}

inline std::string File(const std::string& blocks, const std::string& entities)
{
    return Group(0, "SECTION") + Group(2, "BLOCKS") + blocks + Group(0, "ENDSEC") + Group(0, "SECTION") +
           Group(2, "ENTITIES") + entities + Group(0, "ENDSEC") + Group(0, "EOF");
}

inline std::vector<Case> Cases()
{
    const double h = std::sqrt(3.0) / 2; // cos 30
    const Face unit = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    const std::string b = Block("B", {0, 0, 0}, Face3(unit));
    // A polyface of one triangle, its extrusion -Z.
    std::string polyface = Group(0, "POLYLINE") + Group(8, "0") + Group(66, "1") + Group(70, "64") +
                           Point(10, {0, 0, 0}) + Point(210, {0, 0, -1});
    for (const Corner& p : {Corner{5, 0, 1}, Corner{6, 0, 1}, Corner{5, 1, 1}})
        polyface += Group(0, "VERTEX") + Group(8, "0") + Point(10, p) + Group(70, "192");
    polyface += Group(0, "VERTEX") + Group(8, "0") + Point(10, {0, 0, 0}) + Group(70, "128") + Group(71, "1") +
                Group(72, "2") + Group(73, "3") + Group(0, "SEQEND");
    const Corner down = {0, 0, -1};
    return {
        // B turned 30 degrees inside C, C mirrored in y.
        {"turned inside mirrored", File(b + Block("C", {0, 0, 0}, Insert("B", {0, 0, 0}, {1, 1, 1}, 30)),
                                        Insert("C", {0, 0, 0}, {1, -1, 1})),
         {{{{0, 0, 0}, {h, -0.5, 0}, {-0.5, -h, 0}}}}},
        // B turned 90 degrees inside C, C stretched twice along x and moved.
        {"turned inside stretched", File(b + Block("C", {0, 0, 0}, Insert("B", {0, 0, 0}, {1, 1, 1}, 90)),
                                         Insert("C", {5, 0, 0}, {2, 1, 1})),
         {{{{5, 0, 0}, {5, 1, 0}, {3, 0, 0}}}}},
        // The base point lies off both axes; the insert turns about it.
        {"base point turned", File(Block("A", {1, 2, 0}, Face3({{{1, 2, 0}, {2, 2, 0}, {1, 3, 0}}})),
                                   Insert("A", {10, 0, 0}, {1, 1, 1}, 90)),
         {{{{10, 0, 0}, {10, 1, 0}, {9, 0, 0}}}}},
        // Extrusion -Z: the insert's x is the world's -x, and so is its insertion point's.
        {"extruded down", File(Block("A", {1, 0, 0}, Face3({{{1, 0, 0}, {2, 0, 0}, {1, 1, 0}}})),
                               Insert("A", {10, 2, 0}, {1, 1, 1}, 0, down)),
         {{{{-10, 2, 0}, {-11, 2, 0}, {-10, 3, 0}}}}},
        // Extrusion +Y: its axes are (-1, 0, 0), (0, 0, 1), (0, 1, 0); stretched and turned in them.
        {"extruded along y", File(b, Insert("B", {1, 2, 3}, {2, 1, 1}, 90, {0, 1, 0})),
         {{{{-1, 3, 2}, {-1, 3, 4}, {0, 3, 2}}}}},
        // An extruded insert inside one mirrored in y and turned 90 degrees.
        {"extruded inside mirrored", File(b + Block("C", {0, 0, 0}, Insert("B", {1, 0, 0}, {1, 1, 1}, 0, down)),
                                          Insert("C", {0, 0, 0}, {1, -1, 1}, 90)),
         {{{{0, -1, 0}, {0, -2, 0}, {1, -1, 0}}}}},
        // A 3DFACE's corners and a polyface's vertices are world points whatever their extrusion.
        {"faces extruded", File("", Face3({{{1, 0, 0}, {2, 0, 0}, {1, 1, 0}}}, &down) + polyface),
         {{{{1, 0, 0}, {2, 0, 0}, {1, 1, 0}}}, {{{5, 0, 1}, {6, 0, 1}, {5, 1, 1}}}}},
    };
}

// Every face below node in the world, corners in the file's order and axes: the scene's
// (x, y, z) is the file's (x, -z, y) unless the nodes are read under the reference node, whose
// turn gives the file's axes back.
inline void WorldFaces(ZVyxNode* node, bool fileAxes, std::vector<Face>& out)
{
    if (ZVyxMesh* mesh = node->GetMesh())
    {
        const auto g = node->GetGlobalFromDefaultTake(0);
        for (int p = 0; p < mesh->GetPolygonCount(); ++p)
        {
            Face face{};
            const int n = std::min(mesh->GetPolygonSize(p), 3);
            for (int k = 0; k < n; ++k)
            {
                // Stored last corner first.
                const auto w = g.TransformPoint(mesh->GetControlPoints()[mesh->GetPolygonVertex(p, n - 1 - k)]);
                face[k] = fileAxes ? Corner{w[0], w[1], w[2]} : Corner{w[0], -w[2], w[1]};
            }
            out.push_back(face);
        }
    }
    for (int i = 0; i < node->GetChildCount(); ++i) WorldFaces(node->GetChild(i), fileAxes, out);
}

// Whether every face of wanted has one of got within tolerance, corner by corner, and no face
// is left over.
inline bool SameFaces(std::vector<Face> got, const std::vector<Face>& wanted, double tolerance)
{
    if (got.size() != wanted.size()) return false;
    for (const Face& w : wanted)
    {
        const auto near = [&](const Face& g) {
            for (int k = 0; k < 3; ++k)
                for (int a = 0; a < 3; ++a)
                    if (!(std::fabs(g[k][a] - w[k][a]) <= tolerance)) return false;
            return true;
        };
        const auto found = std::find_if(got.begin(), got.end(), near);
        if (found == got.end()) return false;
        got.erase(found);
    }
    return true;
}

inline std::string Describe(const std::vector<Face>& faces)
{
    std::string out;
    for (const Face& f : faces)
    {
        out += "|";
        for (const Corner& c : f)
            out += " (" + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + ")";
    }
    return out;
}
} // namespace dxfblocks
} // namespace vyxtest
