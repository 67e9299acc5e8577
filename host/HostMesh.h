#pragma once
// The host's polygon mesh, reduced to what the plug-in reads: vertex positions, faces with
// their corners, smoothing groups and material ids, and map channels (1 UVs, 0 vertex colours,
// -2 vertex alpha) whose faces parallel the mesh faces.
#include "host/HostMath.h"

#include <cstdint>
#include <map>
#include <vector>

namespace orvhost
{
struct MNVert
{
    Point3 p;
};

struct MNFace
{
    std::vector<int> vtx; // corner vertex indices, in order
    uint32_t smGroup = 0; // smoothing groups, one bit each
    int deg = 0;          // corner count
    int material = 0;     // material id
    bool dead = false;    // removed, skipped by readers
};

struct MNMapFace
{
    std::vector<int> tv; // map vertex of each corner
};

struct MNMap
{
    std::vector<Point3> v;
    std::vector<MNMapFace> f;
    int VNum() const { return int(v.size()); }
    int FNum() const { return int(f.size()); }
};

class MNMesh
{
public:
    int VNum() const { return int(v.size()); }
    int FNum() const { return int(f.size()); }
    MNVert* V(int i) { return &v[size_t(i)]; }
    const MNVert* V(int i) const { return &v[size_t(i)]; }
    MNFace* F(int i) { return &f[size_t(i)]; }
    const MNFace* F(int i) const { return &f[size_t(i)]; }
    // Appends a vertex; its index.
    int NewVert(const Point3& p)
    {
        v.push_back(MNVert{p});
        return VNum() - 1;
    }
    // Appends a face over the given corners; its index.
    int NewFace(std::vector<int> corners, uint32_t smoothing = 0)
    {
        MNFace face;
        face.deg = int(corners.size());
        face.vtx = std::move(corners);
        face.smGroup = smoothing;
        f.push_back(std::move(face));
        return FNum() - 1;
    }

    // A map channel, or null when the mesh has none of that number.
    MNMap* M(int channel)
    {
        auto it = maps.find(channel);
        return it == maps.end() ? nullptr : &it->second;
    }
    const MNMap* M(int channel) const
    {
        auto it = maps.find(channel);
        return it == maps.end() ? nullptr : &it->second;
    }
    // An empty channel of that number (emptied when it was there).
    MNMap& InitMap(int channel) { return maps[channel] = MNMap{}; }

    std::vector<MNVert> v;
    std::vector<MNFace> f;
    std::map<int, MNMap> maps;
    // Set when faces of more than three corners may be present.
    bool polygons = false;
};
} // namespace orvhost
