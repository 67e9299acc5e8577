#pragma once
// The host's polygon mesh, reduced to what the plug-in reads: vertex positions and faces with
// their corners and smoothing groups.
#include "host/HostMath.h"

#include <cstdint>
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

    std::vector<MNVert> v;
    std::vector<MNFace> f;
};
} // namespace orvhost
