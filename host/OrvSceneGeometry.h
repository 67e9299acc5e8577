#pragma once
// The geometry lines of the stand-in host's scene file: mesh objects with their vertices, faces
// and map channels, primitives, NURBS CV surfaces and patches.
#include "host/HostApp.h"

#include <string>
#include <vector>

namespace orvhost
{
struct OrvGeometryLimits
{
    // Vertices, faces, map vertices and faces, control vertices or patches of one object.
    static constexpr size_t kMaxItems = size_t(1) << 24;
    static constexpr int kMaxGridSide = 4096;
    static constexpr int kMaxPatchSteps = 64;
    static constexpr int kMaxMapChannel = 99;
};

// The keyword begins a geometry line.
bool IsOrvGeometryLine(const std::string& keyword);
// Reads one geometry line into the node's object (a mesh object line makes the object; the
// others add to the base object under its modifiers). False with err set on a bad line.
bool ReadOrvGeometryLine(INode* node, const std::vector<std::string>& words, std::string& err);
// Appends the object's lines when it is geometry of this slice; false otherwise.
bool WriteOrvGeometry(const HostObject* object, const std::string& indent, std::string& out);
} // namespace orvhost
