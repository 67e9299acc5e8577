/*
 * Turns the animation controllers of a node into indented text lines and reads such lines back one
 * at a time. Writing visits the transform, visibility, camera or light, morph and custom attribute
 * slots and descends into the axes of an XYZ controller. Reading keeps its place between lines: a
 * "ctrl" line makes a controller, puts it in a slot and becomes the target of the "key" and
 * "value" lines after it, while "x", "y" and "z" go into the last controller opened in another
 * slot. The node's object, modifiers and attributes must exist before lines that name their slots.
 */
#include "host/OrvSceneControl.h"

#include "host/HostControlSlots.h"
#include "host/HostControlStore.h"
#include "host/HostCustAttrib.h"
#include "host/HostLimbraControl.h"
#include "host/HostModifiers.h"
#include "host/OrvTextInternal.h"

#include <cstdio>
#include <memory>

namespace orvhost
{
namespace
{
// Nine significant digits bring a 32-bit float back to the same value: 0.1f becomes 0.100000001,
// which parses to 0.1f again.
std::string ControlFloat(float v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", double(v));
    return buf;
}

// Each number brings its own leading blank, so the result goes straight after a keyword or another
// field; a count of zero gives an empty string.
std::string ControlFloats(const float* f, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += " " + ControlFloat(f[i]);
    return out;
}

// Takes the first morph modifier in the list, and null when the object carries no modifiers.
// Writer and reader both look it up here, so "morphN" means the same modifier to both.
MorphModifier* ControlNodeMorph(const INode* node)
{
    auto* derived = dynamic_cast<DerivedObject*>(node->GetObjectRef());
    for (int i = 0; derived && i < derived->NumModifiers(); ++i)
        if (auto* morph = dynamic_cast<MorphModifier*>(derived->GetModifier(i))) return morph;
    return nullptr;
}

// The holder of a morph channel's weight controller ("morphN") or of a custom attribute
// parameter's controller ("caA.P"), with the value kind it takes; null for no such slot.
std::shared_ptr<AnimControl>* ControlOwnedSlot(INode* node, const std::string& slot, ValueKind& kind)
{
    long long a, p;
    if (slot.rfind("morph", 0) == 0) {
        MorphModifier* morph = ControlNodeMorph(node);
        if (!morph || !ParseInt(slot.substr(5), 0, kMorphChannels - 1, a)) return nullptr;
        kind = ValueKind::Float;
        return &morph->channels[a].weightController;
    }
    // In "ca1.3" the 1 is the attribute's position in the container and the 3 the parameter's
    // position in its block, not its id. The "ca" prefix and the dot are tested before the substr
    // call, so dot is at least 2 and dot - 2 cannot wrap.
    const size_t dot = slot.find('.');
    ICustAttribContainer* container = GetCustAttribContainer(node, false);
    if (slot.rfind("ca", 0) != 0 || dot == std::string::npos || !container ||
        !ParseInt(slot.substr(2, dot - 2), 0, container->GetNumCustAttribs() - 1, a))
        return nullptr;
    IParamBlock2* block = container->GetCustAttrib(int(a))->GetParamBlock(0);
    if (!block || !ParseInt(slot.substr(dot + 1), 0, block->NumParams() - 1, p)) return nullptr;
    ParamDef* param = block->GetParam(int(p));
    // A string parameter has no controller slot. A colour takes a Point3 controller, and float,
    // int and bool parameters a Float one.
    if (param->type == TYPE_STRING) return nullptr;
    kind = param->type == TYPE_RGBA ? ValueKind::Point3 : ValueKind::Float;
    // The pointer leads into the parameter itself, so use it at once and do not keep it while
    // parameters are added to the block.
    return &param->controller;
}

// The "ctrl" line has to come first, because the reader applies "order", "key" and "value" to a
// controller already opened. An empty slot writes nothing.
void WriteControllerLines(AnimControl* c, const char* slot, const std::string& in, std::string& out)
{
    if (!c) return;
    out += in + "ctrl " + slot + " " + std::to_string(c->SuperClassID()) + " " + std::to_string(c->ClassID().a) + " " +
           std::to_string(c->ClassID().b) + "\n";
    if (const int order = StoredXYZOrder(c); order >= 0) {
        // Order 0 is left out; the reader then leaves the order as CreateControl set it.
        if (order != 0) out += in + "order " + std::to_string(order) + "\n";
        static const char* const kAxes[] = {"x", "y", "z"};
        for (int i = 0; i < 3; ++i)
            WriteControllerLines(c->GetSubController(i), kAxes[i], in, out);
        return;
    }
    // A keyframe controller's keys; its value only while it has none.
    IKey key;
    const float* floats = nullptr;
    const int keyFloats = StoredKeyFloats(c);
    int keys = 0;
    // The loop index doubles as the key count, so keys is still 0 afterwards exactly when no key
    // was written.
    for (; StoredKey(c, keys, key, floats); ++keys)
        out += in + "key " + std::to_string(key.time) + " " + std::to_string(key.flags) +
               ControlFloats(floats, keyFloats) + "\n";
    // The reader refuses "value" on a controller that holds keys, so writing both would make a
    // file that cannot be loaded.
    if (const float* value = StoredConstant(c); value && keys == 0)
        out += in + "value" + ControlFloats(value, ControlFloatCount(c->Kind())) + "\n";
}
} // namespace

// The order of the lines matters to the reader: "limbra" replaces the transform controller and is
// accepted only while its four slots are empty, so it goes before "pos", "rot", "scale" and
// "roll".
void WriteNodeControllers(const INode* node, const std::string& in, std::string& out)
{
    Control* tm = node->GetTMController();
    if (auto* limbra = dynamic_cast<LimbraControl*>(tm)) out += in + "limbra " + std::to_string(limbra->state) + "\n";
    if (tm) {
        // The position in this list is the index into sub, and Line maps the names back to the
        // same indices 0 to 3.
        static const char* const kSlots[] = {"pos", "rot", "scale", "roll"};
        for (int i = 0; i < 4; ++i)
            WriteControllerLines(tm->sub[i].get(), kSlots[i], in, out);
    }
    WriteControllerLines(node->visController.get(), "vis", in, out);
    HostObject* o = node->GetObjectRef();
    if (auto* cam = dynamic_cast<GenCamera*>(o)) {
        // A distance of 160 is not written; on reading, a camera without this line keeps the
        // distance it was made with.
        if (cam->targetDistance != 160.0f) out += in + "tdist " + ControlFloat(cam->targetDistance) + "\n";
        WriteControllerLines(cam->fovController.get(), "fov", in, out);
    } else if (auto* light = dynamic_cast<GenLight*>(o)) {
        static const char* const kSlots[] = {"color", "intensity", "hotspot", "falloff"};
        for (int i = 0; i < 4; ++i)
            WriteControllerLines(light->controllers[i].get(), kSlots[i], in, out);
    }
    if (const MorphModifier* morph = ControlNodeMorph(node))
        for (int i = 0; i < kMorphChannels; ++i)
            WriteControllerLines(morph->channels[i].weightController.get(), ("morph" + std::to_string(i)).c_str(), in,
                                 out);
    // The numbers in "caA.P" are positions, so an attribute without a block or a parameter without
    // a controller leaves a gap and does not shift later names.
    if (ICustAttribContainer* container = GetCustAttribContainer(const_cast<INode*>(node), false))
        for (int a = 0; a < container->GetNumCustAttribs(); ++a)
            if (IParamBlock2* block = container->GetCustAttrib(a)->GetParamBlock(0))
                for (int p = 0; p < block->NumParams(); ++p)
                    WriteControllerLines(block->GetParam(p)->controller.get(),
                                         ("ca" + std::to_string(a) + "." + std::to_string(p)).c_str(), in, out);
}

// Line handles a keyword it does not recognise as "key", so pass it only lines accepted here.
bool OrvControlReader::IsControlLine(const std::string& k)
{
    return k == "ctrl" || k == "key" || k == "value" || k == "limbra" || k == "tdist" || k == "order";
}

namespace
{
// Parsing through long long covers the full unsigned range: 4294967295 is accepted and 4294967296
// refused, where a plain int would already fail above 2147483647.
bool ControlParseU32(const std::string& w, uint32_t& out)
{
    long long v;
    if (!ParseInt(w, 0, 0xFFFFFFFFll, v)) return false;
    out = uint32_t(v);
    return true;
}

// The word count must match exactly, so missing and surplus numbers both fail: "value 1 2 3" has
// four words for first 1 and count 3. A failure may leave out partly filled, so callers parse into
// locals.
bool ControlParseFloats(const std::vector<std::string>& w, size_t first, int count, float* out)
{
    if (w.size() != first + size_t(count)) return false;
    for (int i = 0; i < count; ++i)
        if (!ParseFloat(w[first + size_t(i)], out[i])) return false;
    return true;
}
} // namespace

// Lines must arrive in file order, since the meaning of "key", "value", "order" and the axis slots
// depends on the lines before. Use one reader for a whole scene, as the key and scene controller
// counts run across its nodes.
bool OrvControlReader::Line(INode* node, const std::vector<std::string>& w, std::string& err)
{
    // A new node forgets the open controllers, so a stray "key" cannot land in the previous node.
    // Only the per-node count restarts; mKeys and mSceneControllers keep adding up.
    if (node != mNode) {
        mNode = node;
        mLast = mParent = nullptr;
        mControllers = 0;
    }
    const std::string& k = w[0];
    if (k == "limbra") {
        long long state;
        Control* tm = node->GetTMController();
        // Only the position, rotation and scale values are carried over below, so a controller
        // already in a slot would be lost; hence the four slots must be empty. A second "limbra"
        // line is refused too.
        if (w.size() != 2 || !ParseInt(w[1], 0, 1000, state) || !tm || dynamic_cast<LimbraControl*>(tm) ||
            tm->sub[0] || tm->sub[1] || tm->sub[2] || tm->sub[3]) {
            err = "bad limbra line";
            return false;
        }
        auto limbra = std::make_unique<LimbraControl>();
        limbra->position = tm->position;
        limbra->rotation = tm->rotation;
        limbra->scale = tm->scale;
        limbra->state = int(state);
        node->SetTMController(std::move(limbra));
        return true;
    }
    if (k == "tdist") {
        auto* cam = dynamic_cast<GenCamera*>(node->GetObjectRef());
        float f;
        if (!cam || !ControlParseFloats(w, 1, 1, &f)) {
            err = "bad tdist line";
            return false;
        }
        cam->targetDistance = f;
        return true;
    }
    if (k == "order") {
        long long order;
        // Goes to mParent, which the axis lines leave alone, so "order" may stand before or after
        // "x", "y" and "z".
        if (w.size() != 2 || !ParseInt(w[1], 0, 5, order) || !SetStoredEulerOrder(mParent, int(order))) {
            err = "bad order line";
            return false;
        }
        return true;
    }
    if (k == "ctrl") {
        uint32_t u[3];
        if (w.size() != 5 || !ControlParseU32(w[2], u[0]) || !ControlParseU32(w[3], u[1]) ||
            !ControlParseU32(w[4], u[2])) {
            err = "expected ctrl SLOT SUPER A B";
            return false;
        }
        // Counted before anything is created, and axes count too: an XYZ rotation with three axes
        // uses 4 of the 64, and the 65th "ctrl" line of a node fails.
        if (++mControllers > OrvControlLimits::kMaxControllers) {
            err = "more than " + std::to_string(OrvControlLimits::kMaxControllers) + " controllers on a node";
            return false;
        }
        if (++mSceneControllers > OrvControlLimits::kMaxSceneControllers) {
            err = "more than " + std::to_string(OrvControlLimits::kMaxSceneControllers) + " controllers in a scene";
            return false;
        }
        std::shared_ptr<AnimControl> c = CreateControl(u[0], Class_ID{u[1], u[2]});
        if (!c) {
            err = "bad controller class";
            return false;
        }
        const std::string& slot = w[1];
        Control* tm = node->GetTMController();
        HostObject* o = node->GetObjectRef();
        auto* cam = dynamic_cast<GenCamera*>(o);
        auto* light = dynamic_cast<GenLight*>(o);
        static const char* const kLightSlots[] = {"color", "intensity", "hotspot", "falloff"};
        bool ok = false, taken = false;
        // Only the slot keeps the controller alive once c goes out of scope; mLast and mParent do
        // not own it.
        AnimControl* made = c.get();
        if (slot == "x" || slot == "y" || slot == "z") {
            // 'y' - 'x' gives 1. mParent stays as it is, so "ctrl rot", "ctrl x", "ctrl y" puts
            // both axes into the rotation controller, while mLast moves to each axis for its keys.
            const int axis = slot[0] - 'x';
            taken = !mParent;
            ok = mParent && mParent->SetSubController(axis, c);
        } else if (slot == "pos" || slot == "rot" || slot == "scale" || slot == "roll") {
            const int i = slot == "pos" ? 0 : slot == "rot" ? 1 : slot == "scale" ? 2 : 3;
            // An occupied slot is an error, so a repeated line cannot silently replace an earlier
            // controller.
            taken = tm && tm->sub[i];
            ok = !taken && (i == 0 ? SetPositionController(tm, c)
                            : i == 1 ? SetRotationController(tm, c)
                            : i == 2 ? SetScaleController(tm, c)
                                     : SetRollController(tm, c));
            mParent = made;
        } else if (slot == "vis") {
            taken = node->visController != nullptr;
            ok = !taken && SetVisController(node, c);
            mParent = made;
        } else if (slot == "fov") {
            taken = cam && cam->fovController;
            ok = !taken && SetFOVController(cam, c);
            mParent = made;
        } else if (ValueKind kind; auto* owned = ControlOwnedSlot(node, slot, kind)) {
            taken = *owned != nullptr;
            // This slot is assigned directly, so the value kind has to be compared here: a morph
            // weight must not receive a Point3 controller.
            ok = !taken && c->Kind() == kind;
            if (ok) *owned = c;
            mParent = made;
        } else {
            // A name that matches nothing leaves ok false and ends in the error below.
            for (int i = 0; i < 4; ++i)
                if (slot == kLightSlots[i]) {
                    taken = light && light->controllers[i];
                    ok = !taken && SetLightController(light, LightControllerSlot(i), c);
                    mParent = made;
                }
        }
        if (!ok) {
            err = "controller slot \"" + slot + "\" not taken";
            return false;
        }
        mLast = made;
        return true;
    }
    // "key" and "value": the last opened controller.
    if (!mLast) {
        err = "\"" + k + "\" without a controller";
        return false;
    }
    if (k == "value") {
        IKeyControl* keys = GetKeyControl(mLast);
        const int n = ControlFloatCount(mLast->Kind());
        float v[7];
        if (!StoredConstant(mLast) || (keys && keys->GetNumKeys() > 0) || !ControlParseFloats(w, 1, n, v)) {
            err = "bad value line";
            return false;
        }
        SetStoredConstant(mLast, v);
        return true;
    }
    const int n = StoredKeyFloats(mLast);
    // This test must precede the word count check, where a negative n turned into size_t would
    // become a huge number.
    if (n < 0) {
        err = "\"key\" on a controller without keys";
        return false;
    }
    long long t;
    IKey key;
    float f[kMaxKeyFloats];
    if (w.size() != 3 + size_t(n) || !ParseInt(w[1], INT32_MIN, INT32_MAX, t) || !ControlParseU32(w[2], key.flags) ||
        !ControlParseFloats(w, 3, n, f)) {
        err = "bad key line";
        return false;
    }
    // Times must rise strictly: after a key at 100 the next may be at 101 but not at 100. With no
    // keys yet the index asked for is -1, which has to yield no key so that the first one may have
    // any time.
    IKey last;
    const float* lastFloats = nullptr;
    if (StoredKey(mLast, GetKeyControl(mLast)->GetNumKeys() - 1, last, lastFloats) && last.time >= t) {
        err = "key times not increasing";
        return false;
    }
    // Checked before appending and raised only after it, so mKeys counts the keys really stored by
    // this reader.
    if (mKeys >= OrvControlLimits::kMaxKeys) {
        err = "more than " + std::to_string(OrvControlLimits::kMaxKeys) + " keys in a scene";
        return false;
    }
    key.time = TimeValue(t);
    AppendStoredKey(mLast, key, f);
    ++mKeys;
    return true;
}
} // namespace orvhost
