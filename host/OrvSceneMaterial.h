#pragma once
// The material lines of the stand-in host's scene file: bitmaps, standard and multi materials
// defined once at the top level by number (a number is defined before it is used, so materials
// form no cycle), the node's material, the material editor's slots and the UVW-map modifier.
#include "host/HostApp.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvhost
{
class Texmap;

struct OrvMaterialLimits
{
    static constexpr size_t kMaxDefinitions = 100000;
    static constexpr int kMaxSubMaterials = 1000;
    static constexpr int kMaxNesting = 16; // multi-materials inside multi-materials
};

// The numbered definitions of one file being read or written.
struct OrvMaterialTable
{
    std::vector<std::shared_ptr<Texmap>> maps;
    std::vector<std::shared_ptr<Mtl>> materials;
    std::vector<int> nesting; // reading: multi-material levels of each material
    std::map<const void*, int> ids; // writing: material or map -> number
};

bool IsOrvMaterialLine(const std::string& keyword);
// A top-level line (definitions, editor slots) into the scene and the table.
bool ReadOrvMaterialLine(Interface& scene, OrvMaterialTable& table, const std::vector<std::string>& words,
                         std::string& err);
// A node line ("mtl", "uvwmap").
bool ReadOrvMaterialNodeLine(INode* node, const OrvMaterialTable& table, const std::vector<std::string>& words,
                             std::string& err);
// The definitions of every material the nodes and the editor use, numbered in the table.
std::string WriteOrvMaterials(const Interface* host, OrvMaterialTable& table);
// The node's "mtl" line.
void WriteOrvNodeMaterial(const INode* node, const OrvMaterialTable& table, const std::string& indent,
                          std::string& out);
// The modifier's line when it is a modifier of this slice; false otherwise.
bool WriteOrvMaterialModifier(const Modifier* modifier, const std::string& indent, std::string& out);
} // namespace orvhost
