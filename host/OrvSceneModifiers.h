#pragma once
// The deformer lines of the stand-in host's scene file: skin modifiers (bones by name with their
// bind transforms, per-point weights) and morph modifiers (channels with target points). Bone
// and target names are resolved once the whole tree is read.
#include "host/HostApp.h"

#include <string>
#include <vector>

namespace orvhost
{
class SkinModifier;
class MorphModifier;

struct OrvDeformerLimits
{
    static constexpr size_t kMaxBones = 4096;
    static constexpr size_t kMaxItems = size_t(1) << 24; // points of a skin or of a channel
};

// Names met while reading, resolved at the end.
struct OrvDeformerNames
{
    struct Bone
    {
        SkinModifier* skin;
        size_t index;
        std::string name;
    };
    struct Target
    {
        MorphModifier* morph;
        int channel;
        std::string name;
    };
    std::vector<Bone> bones;
    std::vector<Target> targets;
};

bool IsOrvDeformerLine(const std::string& keyword);
bool ReadOrvDeformerLine(INode* node, OrvDeformerNames& names, const std::vector<std::string>& words,
                         std::string& err);
// False with err naming the first name not found.
bool ResolveOrvDeformerNames(const Interface& scene, OrvDeformerNames& names, std::string& err);
bool WriteOrvDeformer(const Modifier* modifier, const std::string& indent, std::string& out);
} // namespace orvhost
