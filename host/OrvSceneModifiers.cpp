/*
 * Reads and writes skin and morph modifiers as runs of lines. A "skin" or "morph" line adds a new
 * modifier to the node's stack, and the lines after it fill whichever modifier was added last, so
 * a run must not be broken by another modifier. Bones and targets may name nodes that are not read
 * yet: their names are collected with the place they belong to, and ResolveOrvDeformerNames fills
 * in the node pointers afterwards. The writer emits each run in the order the reader depends on.
 */
#include "host/OrvSceneModifiers.h"

#include "host/HostModifiers.h"
#include "host/OrvScene.h"
#include "host/OrvTextInternal.h"

#include <algorithm>

namespace orvhost
{
namespace
{
constexpr const char* kDeformerWords[] = {"skin", "skinbase", "skinbone", "skinpoint", "morph", "channel", "cpt"};

// Gives the twelve numbers row by row, each with a leading space, so the text can be appended
// straight to a keyword or name.
std::string DeformerMatrix(const Matrix3& m)
{
    std::string out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            out += " " + FormatOrvFloat(m.m[r][c]);
    return out;
}

// The matrix must be the end of the line: 13 words for skinbase, where it starts at word 1, and 14
// for skinbone, where it starts at word 2. On failure m may be partly overwritten.
bool DeformerReadMatrix(const std::vector<std::string>& w, size_t first, Matrix3& m)
{
    if (w.size() != first + 12) return false;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            if (!ParseFloat(w[first + size_t(r * 3 + c)], m.m[r][c])) return false;
    return true;
}

// The deformer of that kind last added to the node's stack (the bottom), or null.
template <typename T> T* LastDeformer(INode* node)
{
    // If the last modifier is of another kind the result is null, even when a T stands elsewhere
    // in the stack. That is what refuses a skinbone line after a morph line.
    auto* derived = dynamic_cast<DerivedObject*>(node->GetObjectRef());
    const int n = derived ? derived->NumModifiers() : 0;
    return n > 0 ? dynamic_cast<T*>(derived->GetModifier(n - 1)) : nullptr;
}
} // namespace

bool IsOrvDeformerLine(const std::string& keyword)
{
    return std::find(std::begin(kDeformerWords), std::end(kDeformerWords), keyword) != std::end(kDeformerWords);
}

bool ReadOrvDeformerLine(INode* node, OrvDeformerNames& names, const std::vector<std::string>& w, std::string& err)
{
    const std::string& k = w[0];
    auto* derived = dynamic_cast<DerivedObject*>(node->GetObjectRef());
    // The node's object must already be a DerivedObject, since that holds the stack; otherwise the
    // line ends in the error at the bottom.
    if ((k == "skin" || k == "morph") && derived && w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
        if (derived->NumModifiers() >= OrvSceneLimits::kMaxModifiers) {
            err = "more than " + std::to_string(OrvSceneLimits::kMaxModifiers) + " modifiers";
            return false;
        }
        std::unique_ptr<Modifier> m;
        if (k == "skin")
            m = std::make_unique<SkinModifier>();
        else
            m = std::make_unique<MorphModifier>();
        if (w[1] == "off") m->flags |= 0x20;
        derived->AddModifier(std::move(m));
        return true;
    }
    long long a, b;
    float f[3];
    if (auto* skin = LastDeformer<SkinModifier>(node)) {
        Matrix3 m;
        // Reads into a local matrix, so a bad line leaves baseTM unchanged.
        if (k == "skinbase" && DeformerReadMatrix(w, 1, m)) {
            skin->baseTM = m;
            return true;
        }
        if (k == "skinbone" && DeformerReadMatrix(w, 2, m)) {
            if (skin->bones.size() >= OrvDeformerLimits::kMaxBones) {
                err = "more than " + std::to_string(OrvDeformerLimits::kMaxBones) + " bones";
                return false;
            }
            // The index is taken before the push below, so it is the position this bone is about
            // to get. An empty name stands for a slot without a node and is not queued for
            // resolving.
            if (!w[1].empty()) names.bones.push_back(OrvDeformerNames::Bone{skin, skin->bones.size(), w[1]});
            // The null entry holds the place until names are resolved. bones and boneInitTMs must
            // grow together, because the writer reads both with one index.
            skin->bones.push_back(nullptr);
            skin->boneInitTMs.push_back(m);
            return true;
        }
        // An odd count means the keyword plus whole pairs of bone index and weight. "skinpoint 0
        // 0.75 2 0.25" has five words and gives two pairs; the keyword alone gives a point without
        // weights.
        if (k == "skinpoint" && w.size() % 2 == 1 && skin->points.size() < OrvDeformerLimits::kMaxItems) {
            std::vector<std::pair<int, float>> point;
            for (size_t i = 1; i + 1 < w.size(); i += 2) {
                // Indexes are checked against the bones read so far, so the skinbone lines must
                // come before the points that use them.
                if (!ParseInt(w[i], 0, (long long)skin->bones.size() - 1, a) || !ParseFloat(w[i + 1], f[0])) {
                    err = "bad skin point";
                    return false;
                }
                point.emplace_back(int(a), f[0]);
            }
            // The point is added only once all its pairs have parsed; its position in the list is
            // its point number.
            skin->points.push_back(std::move(point));
            return true;
        }
    }
    if (auto* morph = LastDeformer<MorphModifier>(node)) {
        // The index is range-checked before it is used on channels, so the order of these tests
        // matters. A channel already in use is refused, which keeps a second line from overwriting
        // it.
        if (k == "channel" && w.size() == 6 && ParseInt(w[1], 0, kMorphChannels - 1, a) && ParseInt(w[3], 0, 1, b) &&
            ParseFloat(w[4], f[0]) && !morph->channels[a].inUse) {
            MorphChannel& c = morph->channels[a];
            c.inUse = true;
            c.name = w[2];
            c.active = b != 0;
            c.weight = f[0];
            if (!w[5].empty()) names.targets.push_back(OrvDeformerNames::Target{morph, int(a), w[5]});
            return true;
        }
        // Points are accepted only for a channel opened by its own line, and are kept in file
        // order.
        if (k == "cpt" && w.size() == 5 && ParseInt(w[1], 0, kMorphChannels - 1, a) && morph->channels[a].inUse &&
            ParseFloat(w[2], f[0]) && ParseFloat(w[3], f[1]) && ParseFloat(w[4], f[2])) {
            MorphChannel& c = morph->channels[a];
            if (c.points.size() >= OrvDeformerLimits::kMaxItems) {
                err = "too many channel points";
                return false;
            }
            c.points.emplace_back(f[0], f[1], f[2]);
            return true;
        }
    }
    err = "bad deformer line \"" + k + "\"";
    return false;
}

// Call it once the nodes are all in the scene and while the modifiers still exist, because the
// entries hold plain pointers to them. It stops at the first missing name; pointers set before
// that stay set.
bool ResolveOrvDeformerNames(const Interface& scene, OrvDeformerNames& names, std::string& err)
{
    for (const OrvDeformerNames::Bone& bone : names.bones) {
        INode* found = scene.FindNode(bone.name);
        if (!found) {
            err = "skin bone \"" + bone.name + "\" not found";
            return false;
        }
        bone.skin->bones[bone.index] = found;
    }
    for (const OrvDeformerNames::Target& target : names.targets) {
        INode* found = scene.FindNode(target.name);
        if (!found) {
            err = "morph target \"" + target.name + "\" not found";
            return false;
        }
        target.morph->channels[target.channel].target = found;
    }
    return true;
}

bool WriteOrvDeformer(const Modifier* modifier, const std::string& in, std::string& out)
{
    // Holds the line end too, so the keyword line is complete once this is appended. The modifier
    // is used before any cast and must not be null.
    const char* state = modifier->IsEnabled() ? " on\n" : " off\n";
    if (auto* skin = dynamic_cast<const SkinModifier*>(modifier)) {
        out += in + "skin" + state;
        out += in + "skinbase" + DeformerMatrix(skin->baseTM) + "\n";
        // A bone without a node is written with an empty name, which the reader takes as an empty
        // slot. Skipping it would shift the indexes in the skinpoint lines.
        for (size_t b = 0; b < skin->bones.size(); ++b)
            out += in + "skinbone " + QuoteOrvWord(skin->bones[b] ? skin->bones[b]->GetName() : "") +
                   DeformerMatrix(skin->boneInitTMs[b]) + "\n";
        for (const auto& point : skin->points) {
            out += in + "skinpoint";
            for (const auto& [bone, weight] : point)
                out += " " + std::to_string(bone) + " " + FormatOrvFloat(weight);
            out += "\n";
        }
        return true;
    }
    if (auto* morph = dynamic_cast<const MorphModifier*>(modifier)) {
        out += in + "morph" + state;
        for (int i = 0; i < kMorphChannels; ++i) {
            const MorphChannel& c = morph->channels[i];
            // Unused channels are left out, yet the numbers survive because each line carries its
            // own: channels 0 and 7 come back as 0 and 7.
            if (!c.inUse) continue;
            out += in + "channel " + std::to_string(i) + " " + QuoteOrvWord(c.name) + " " +
                   std::to_string(int(c.active)) + " " + FormatOrvFloat(c.weight) + " " +
                   QuoteOrvWord(c.target ? c.target->GetName() : "") + "\n";
            for (const Point3& p : c.points)
                out += in + "cpt " + std::to_string(i) + " " + FormatOrvFloat(p.x) + " " + FormatOrvFloat(p.y) + " " +
                       FormatOrvFloat(p.z) + "\n";
        }
        return true;
    }
    return false;
}
} // namespace orvhost
