/*
 * Turns materials into numbered text lines and back, with OrvMaterialTable carrying the numbering
 * on both ways. When writing, WriteOrvMaterials walks the nodes and then the editor slots, and
 * MtlDefine gives each material a number after its maps and sub-materials have theirs;
 * WriteOrvNodeMaterial only looks numbers up, so it has to run afterwards with the same table.
 * When reading, a definition must carry the next free number, which makes the number its index in
 * the table, and later lines refer back to it. A line that fits no branch of a reader ends in that
 * reader's "bad line" error.
 */
#include "host/OrvSceneMaterial.h"

#include "host/HostMaterial.h"
#include "host/OrvScene.h"
#include "host/OrvTextInternal.h"

#include <algorithm>
#include <cstdint>

namespace orvhost
{
namespace
{
constexpr const char* kMaterialWords[] = {"bitmap", "stdmtl", "stdmap", "multimtl", "submtl", "editor"};

std::string MtlPoint(const Point3& p)
{
    return FormatOrvFloat(p.x) + " " + FormatOrvFloat(p.y) + " " + FormatOrvFloat(p.z);
}

// Parses count neighbouring words starting at first. On failure out may already be partly filled,
// so callers use it only after true.
bool MtlReals(const std::vector<std::string>& w, size_t first, size_t count, float* out)
{
    if (w.size() < first + count) return false;
    for (size_t i = 0; i < count; ++i)
        if (!ParseFloat(w[first + i], out[i])) return false;
    return true;
}

// Parses the words at the listed positions, all against the same inclusive range. Results are
// packed into out in list order, not by position: {12, 13} with n + 2 fills n[2] and n[3].
bool MtlInts(const std::vector<std::string>& w, std::initializer_list<size_t> at, long long lo, long long hi,
             long long* out)
{
    for (size_t i : at)
        if (i >= w.size() || !ParseInt(w[i], lo, hi, *out++)) return false;
    return true;
}

// A number naming a definition made before: index into items, or -1 for "none" when allowed.
template <typename T>
bool MtlRef(const std::string& word, const std::vector<T>& items, bool noneAllowed, long long& out)
{
    // An empty table gives an upper bound of -1, so no number passes, and with noneAllowed just -1
    // does.
    return ParseInt(word, noneAllowed ? -1 : 0, (long long)items.size() - 1, out);
}

// Numbers a material's maps and sub-materials before itself, then the material.
void MtlDefine(const Mtl* mtl, OrvMaterialTable& t, std::string& out)
{
    // A material shared by several nodes or slots is defined once; later visits stop here. Null is
    // never entered in ids, so looking up a null pointer later finds nothing.
    if (!mtl || t.ids.count(mtl)) return;
    if (auto* std = dynamic_cast<const StdMat*>(mtl)) {
        for (int i = 0; i < kStdMapSlots; ++i) {
            // Maps of another kind than bitmap get no number, and their slots are therefore left
            // out of the stdmap lines below.
            auto* bitmap = dynamic_cast<const BitmapTex*>(std->maps[i].get());
            if (!bitmap || t.ids.count(bitmap)) continue;
            const UVGen& g = bitmap->uvGen;
            // Fourteen words in all, in the order and count that ReadOrvMaterialLine checks; both
            // sides must change together.
            out += "bitmap " + std::to_string(t.maps.size()) + " " + QuoteOrvWord(bitmap->GetName()) + " " +
                   QuoteOrvWord(bitmap->mapName) + " " + std::to_string(bitmap->alphaSource) + " " +
                   FormatOrvFloat(g.uTiling) + " " + FormatOrvFloat(g.vTiling) + " " + FormatOrvFloat(g.uOffset) +
                   " " + FormatOrvFloat(g.vOffset) + " " + FormatOrvFloat(g.uAngle) + " " +
                   FormatOrvFloat(g.vAngle) + " " + FormatOrvFloat(g.wAngle) + " " + std::to_string(g.mappingKind) +
                   " " + std::to_string(g.axis) + "\n";
            t.ids[bitmap] = int(t.maps.size());
            // The null entry keeps size() equal to the next free number. Maps and materials are
            // counted apart, so map 0 and material 0 can both exist.
            t.maps.push_back(nullptr); // only counted when writing
        }
        const std::string id = std::to_string(t.materials.size());
        out += "stdmtl " + id + " " + std::to_string(mtl->ClassID().a) + " " + std::to_string(mtl->ClassID().b) +
               " " + QuoteOrvWord(mtl->GetName()) + " " + std::to_string(std->shading) + " " + MtlPoint(std->ambient) +
               " " + MtlPoint(std->diffuse) + " " + MtlPoint(std->specular) + " " + FormatOrvFloat(std->shininess) +
               " " + FormatOrvFloat(std->shineStrength) + " " + FormatOrvFloat(std->opacity) + " " +
               FormatOrvFloat(std->selfIllum) + " " + std::to_string(int(std->selfIllumColorOn)) + " " +
               MtlPoint(std->selfIllumColor) + " " + std::to_string(int(std->lockAmbientDiffuse)) + " " +
               std::to_string(std->flags) + "\n";
        // These lines follow the stdmtl line because the reader looks the material up by number.
        // Two slots holding the same bitmap name the same map number.
        for (int i = 0; i < kStdMapSlots; ++i) {
            auto found = t.ids.find(std->maps[i].get());
            if (found == t.ids.end()) continue;
            out += "stdmap " + id + " " + std::to_string(i) + " " + std::to_string(found->second) + " " +
                   FormatOrvFloat(std->mapAmount[i]) + " " + std::to_string(int(std->mapEnabled[i])) + "\n";
        }
    } else if (auto* multi = dynamic_cast<const MultiMtl*>(mtl)) {
        // The subs go first and the own number is taken after them, since each new sub uses up a
        // number. A multi-material with two new standard subs gives them 0 and 1 and becomes 2
        // itself.
        for (const auto& sub : multi->subs)
            MtlDefine(sub.get(), t, out);
        const std::string id = std::to_string(t.materials.size());
        out += "multimtl " + id + " " + std::to_string(mtl->ClassID().a) + " " + std::to_string(mtl->ClassID().b) +
               " " + QuoteOrvWord(mtl->GetName()) + " " + std::to_string(multi->NumSubMtls()) + "\n";
        for (int i = 0; i < multi->NumSubMtls(); ++i) {
            // An empty slot, or a sub of a kind that is not kept, is written as -1, so the other
            // slots keep their positions and the switch is still stored.
            auto found = t.ids.find(multi->subs[size_t(i)].get());
            out += "submtl " + id + " " + std::to_string(i) + " " +
                   std::to_string(found == t.ids.end() ? -1 : found->second) + " " +
                   std::to_string(int(multi->SubSwitch(i))) + "\n";
        }
    } else {
        return; // a material of no known kind is not kept
    }
    // Uses the size before the push, the same value as the id written in the lines above.
    t.ids[mtl] = int(t.materials.size());
    t.materials.push_back(nullptr);
}

void MtlCollect(const INode* node, OrvMaterialTable& t, std::string& out)
{
    VisitNodes(node, [&](const INode* n) {
        MtlDefine(n->material.get(), t, out);
        return true;
    });
}
} // namespace

bool IsOrvMaterialLine(const std::string& keyword)
{
    return std::find(std::begin(kMaterialWords), std::end(kMaterialWords), keyword) != std::end(kMaterialWords);
}

// Expects at least one word. Each branch tests its whole line before it changes anything, so a
// refused line leaves scene and table as they were; n and f are scratch space that each branch
// fills anew.
bool ReadOrvMaterialLine(Interface& scene, OrvMaterialTable& t, const std::vector<std::string>& w, std::string& err)
{
    const std::string& k = w[0];
    long long n[4];
    float f[20];
    const long long nextMap = (long long)t.maps.size(), nextMtl = (long long)t.materials.size();
    // The limit counts maps and materials together.
    if ((k == "bitmap" || k == "stdmtl" || k == "multimtl") &&
        t.maps.size() + t.materials.size() >= OrvMaterialLimits::kMaxDefinitions) {
        err = "more than " + std::to_string(OrvMaterialLimits::kMaxDefinitions) + " material definitions";
        return false;
    }
    // Passing nextMap as both bounds accepts a single number: with two maps read, the line must
    // say 2. This keeps numbers and vector indexes equal.
    if (k == "bitmap" && w.size() == 14 && ParseInt(w[1], nextMap, nextMap, n[0]) && MtlInts(w, {4}, 0, 3, n + 1) &&
        MtlReals(w, 5, 7, f) && MtlInts(w, {12, 13}, 0, 2, n + 2)) {
        auto bitmap = NewDefaultBitmapTex();
        bitmap->SetName(w[2]);
        bitmap->mapName = w[3];
        bitmap->alphaSource = int(n[1]);
        // The seven reals arrive in the writer's order: two tilings, two offsets, three angles.
        // The last member has no word in the line and is set to 0.
        bitmap->uvGen = UVGen{f[0], f[1], f[2], f[3], f[4], f[5], f[6], int(n[2]), int(n[3]), 0};
        t.maps.push_back(std::move(bitmap));
        return true;
    }
    // stdmtl: number, class, name, shading, ambient, diffuse, specular, shininess, strength,
    // opacity, self-illumination, its colour switch and colour, the lock and the flag word.
    long long id[2], shading, colorOn, lock, flags;
    // Runs ahead of the full checks so that an unknown class gets the message from OrvKnownClass.
    // If the class words are not numbers, the line goes on to the general error at the end.
    if ((k == "stdmtl" || k == "multimtl") && w.size() >= 4 && MtlInts(w, {2, 3}, 0, 0xFFFFFFFFll, id) &&
        !OrvKnownClass(k, (unsigned long long)id[0], (unsigned long long)id[1], err))
        return false;
    // f[0] to f[12] come from words 6 to 18 and f[13] to f[15] from words 20 to 22, because the
    // colour switch stands between them as word 19.
    if (k == "stdmtl" && w.size() == 25 && ParseInt(w[1], nextMtl, nextMtl, n[0]) &&
        MtlInts(w, {2, 3}, 0, 0xFFFFFFFFll, id) && ParseInt(w[5], 0, 3, shading) && MtlReals(w, 6, 13, f) &&
        ParseInt(w[19], 0, 1, colorOn) && MtlReals(w, 20, 3, f + 13) && ParseInt(w[23], 0, 1, lock) &&
        ParseInt(w[24], 0, 0xFFFFFFFFll, flags)) {
        auto std = std::make_shared<StdMat>(Class_ID{uint32_t(id[0]), uint32_t(id[1])});
        std->SetName(w[4]);
        std->shading = int(shading);
        std->ambient = Point3(f[0], f[1], f[2]);
        std->diffuse = Point3(f[3], f[4], f[5]);
        std->specular = Point3(f[6], f[7], f[8]);
        std->shininess = f[9];
        std->shineStrength = f[10];
        std->opacity = f[11];
        std->selfIllum = f[12];
        std->selfIllumColorOn = colorOn != 0;
        std->selfIllumColor = Point3(f[13], f[14], f[15]);
        std->lockAmbientDiffuse = lock != 0;
        std->flags = uint32_t(flags);
        t.materials.push_back(std::move(std));
        // nesting grows in step with materials and is read by the same index; a standard material
        // counts as level 0.
        t.nesting.push_back(0);
        return true;
    }
    if (k == "stdmap" && w.size() == 6 && MtlRef(w[1], t.materials, false, n[0]) &&
        MtlInts(w, {2}, 0, kStdMapSlots - 1, n + 1) && MtlRef(w[3], t.maps, false, n[2]) && MtlReals(w, 4, 1, f) &&
        MtlInts(w, {5}, 0, 1, n + 3)) {
        auto* std = dynamic_cast<StdMat*>(t.materials[size_t(n[0])].get());
        // The number may belong to a multi-material, in which case the line drops through to the
        // error below.
        if (std) {
            // The pointer is shared, so slots naming the same number hold one bitmap. A repeated
            // line for a slot replaces the earlier one.
            std->maps[n[1]] = t.maps[size_t(n[2])];
            std->mapAmount[n[1]] = f[0];
            std->mapEnabled[n[1]] = n[3] != 0;
            return true;
        }
    }
    // The two class words land in n[1] and n[2], the slot count in n[3].
    if (k == "multimtl" && w.size() == 6 && ParseInt(w[1], nextMtl, nextMtl, n[0]) &&
        MtlInts(w, {2, 3}, 0, 0xFFFFFFFFll, n + 1) && MtlInts(w, {5}, 0, OrvMaterialLimits::kMaxSubMaterials, n + 3)) {
        auto multi = std::make_shared<MultiMtl>(Class_ID{uint32_t(n[1]), uint32_t(n[2])});
        multi->SetName(w[4]);
        multi->SetNumSubMtls(int(n[3]));
        t.materials.push_back(std::move(multi));
        // A multi-material is level 1 even while its slots are empty.
        t.nesting.push_back(1);
        return true;
    }
    if (k == "submtl" && w.size() == 5 && MtlRef(w[1], t.materials, false, n[0]) && MtlRef(w[3], t.materials, true, n[2]) &&
        MtlInts(w, {4}, 0, 1, n + 3)) {
        auto* multi = dynamic_cast<MultiMtl*>(t.materials[size_t(n[0])].get());
        // A sub-material is defined before its multi-material: materials form no cycle.
        const int level = n[2] < 0 ? 1 : t.nesting[size_t(n[2])] + 1;
        if (level > OrvMaterialLimits::kMaxNesting) {
            err = "multi-materials nested deeper than " + std::to_string(OrvMaterialLimits::kMaxNesting);
            return false;
        }
        // Requiring a smaller number rules out the material itself and later ones, while -1
        // passes. For a multi-material without slots the upper bound is -1, so no slot number
        // fits.
        if (multi && n[2] < n[0] && ParseInt(w[2], 0, multi->NumSubMtls() - 1, n[1])) {
            // The deepest sub decides the level, whatever order the slots come in.
            t.nesting[size_t(n[0])] = std::max(t.nesting[size_t(n[0])], level);
            multi->subs[size_t(n[1])] = n[2] < 0 ? nullptr : t.materials[size_t(n[2])];
            multi->on[size_t(n[1])] = n[3] != 0;
            return true;
        }
    }
    if (k == "editor" && w.size() == 3 && MtlInts(w, {1}, 0, kMtlEditorSlots - 1, n) &&
        MtlRef(w[2], t.materials, false, n[1])) {
        scene.mtlEditorSlots[n[0]] = t.materials[size_t(n[1])];
        return true;
    }
    err = "bad material line \"" + k + "\"";
    return false;
}

bool ReadOrvMaterialNodeLine(INode* node, const OrvMaterialTable& t, const std::vector<std::string>& w,
                             std::string& err)
{
    long long n[3];
    // A node takes one material: a second mtl line is refused, as is a number not yet defined.
    if (w[0] == "mtl" && w.size() == 2 && !node->material && MtlRef(w[1], t.materials, false, n[0])) {
        node->material = t.materials[size_t(n[0])];
        return true;
    }
    // Null when the node has no object or one without a modifier stack; a uvwmap line is then
    // refused.
    auto* derived = dynamic_cast<DerivedObject*>(node->GetObjectRef());
    if (w[0] == "uvwmap" && derived && w.size() == 4 && MtlInts(w, {1}, 0, 1000, n) && MtlInts(w, {2}, 0, 2, n + 1) &&
        (w[3] == "on" || w[3] == "off")) {
        if (derived->NumModifiers() >= OrvSceneLimits::kMaxModifiers) {
            err = "more than " + std::to_string(OrvSceneLimits::kMaxModifiers) + " modifiers";
            return false;
        }
        auto m = std::make_unique<UVWMapModifier>();
        m->mapping = int(n[0]);
        m->axis = int(n[1]);
        // Just the off state touches the flags; an "on" modifier keeps those it was made with.
        if (w[3] == "off") m->flags |= 0x20;
        derived->AddModifier(std::move(m));
        return true;
    }
    err = "bad node line \"" + w[0] + "\"";
    return false;
}

std::string WriteOrvMaterials(const Interface* host, OrvMaterialTable& t)
{
    std::string out;
    // Both passes of definitions come before the editor lines, which can only name numbers already
    // defined. Materials reached from the nodes get the lower numbers.
    MtlCollect(host->GetRootNode(), t, out);
    for (int i = 0; i < kMtlEditorSlots; ++i)
        MtlDefine(host->mtlEditorSlots[i].get(), t, out);
    for (int i = 0; i < kMtlEditorSlots; ++i) {
        auto found = t.ids.find(host->mtlEditorSlots[i].get());
        if (found != t.ids.end()) out += "editor " + std::to_string(i) + " " + std::to_string(found->second) + "\n";
    }
    return out;
}

void WriteOrvNodeMaterial(const INode* node, const OrvMaterialTable& t, const std::string& in, std::string& out)
{
    // Writes nothing for a node without a material or with one of a kind that is not kept, since
    // neither has a number.
    auto found = t.ids.find(node->material.get());
    if (found != t.ids.end()) out += in + "mtl " + std::to_string(found->second) + "\n";
}

bool WriteOrvMaterialModifier(const Modifier* modifier, const std::string& in, std::string& out)
{
    auto* uvw = dynamic_cast<const UVWMapModifier*>(modifier);
    if (!uvw) return false;
    out += in + "uvwmap " + std::to_string(uvw->mapping) + " " + std::to_string(uvw->axis) +
           (uvw->IsEnabled() ? " on\n" : " off\n");
    return true;
}
} // namespace orvhost
