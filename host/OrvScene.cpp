/*
 * Turns a host scene into line-based text and back. Writing emits the settings, then the
 * materials, then the node tree depth first; the material table filled on the way is what the node
 * lines are written against. Reading feeds the split lines one by one to a Reader, which builds a
 * scene of its own. Names that refer to other nodes are resolved once the whole tree exists, and
 * only then is the result moved into the host, so text that is refused leaves the host's scene as
 * it was. The load and save functions put file access around these two halves.
 */
#include "host/OrvScene.h"

#include "host/OrvSceneGeometry.h"
#include "host/OrvSceneMaterial.h"
#include "host/OrvSceneModifiers.h"
#include "host/OrvSceneControl.h"
#include "host/OrvSceneSkinPose.h"
#include "host/OrvTextInternal.h"
#include "host/HostCustAttrib.h"
#include "platform/Folders.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace orvhost
{
namespace
{
// Reader::Line tests the two words of this header as separate literals, so a change here needs the
// same change there.
constexpr const char* kMagic = "orvscene 1";

std::string FormatFloat(float v)
{
    return FormatOrvFloat(v);
}

// The shortest of %.15g and %.17g that reads back as the same double.
std::string FormatDouble(double v)
{
    // The longest %.17g result has a sign, 17 digits, a point and an exponent such as e-308: 24
    // characters and the terminator.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    // 0.1 reads back from its 15-digit form and stays "0.1". The sum 0.1 + 0.2 prints as "0.3" at
    // 15 digits, which is a different double, so it is written as 0.30000000000000004.
    if (std::strtod(buf, nullptr) != v) std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::string Quote(const std::string& s)
{
    return QuoteOrvWord(s);
}

// Two blanks a level, up to a level past which deeper nodes line up: a chain as deep as the
// reader takes stays a file of a size in proportion to its nodes.
std::string Indent(int depth)
{
    return std::string(size_t(std::min(depth, OrvSceneLimits::kMaxIndentLevels)) * 2, ' ');
}

// A node's opening line and every line of its own, before its children.
void WriteNodeHead(const INode* node, int depth, const OrvMaterialTable& materials, std::string& out)
{
    std::string pad = Indent(depth);
    out += pad + "node " + Quote(node->GetName()) + " {\n";
    std::string in = pad + "  ";
    if (const Control* c = node->GetTMController()) {
        // This line has to precede pos, rot and scale, because the reader accepts those only on a
        // node that already has a controller.
        out += in + "controller " + std::to_string(c->ClassID().a) + " " + std::to_string(c->ClassID().b) + "\n";
        out += in + "pos " + FormatFloat(c->position.x) + " " + FormatFloat(c->position.y) + " " + FormatFloat(c->position.z) + "\n";
        out += in + "rot " + FormatFloat(c->rotation.x) + " " + FormatFloat(c->rotation.y) + " " +
               FormatFloat(c->rotation.z) + " " + FormatFloat(c->rotation.w) + "\n";
        out += in + "scale " + FormatFloat(c->scale.x) + " " + FormatFloat(c->scale.y) + " " + FormatFloat(c->scale.z) + "\n";
    }
    const HostObject* o = node->GetObjectRef();
    // Superclass 2 marks an object that carries a modifier stack. Its base object is written
    // before the "derived" line because the reader wraps whatever object the node holds when it
    // meets that line. With no base, "derived" stands alone.
    if (o && o->SuperClassID() == 2) {
        auto* d = static_cast<const DerivedObject*>(o);
        o = d->GetBaseObject();
        if (o && !WriteOrvGeometry(o, in, out))
            out += in + "object " + std::to_string(o->SuperClassID()) + " " + std::to_string(o->ClassID().a) + " " +
                   std::to_string(o->ClassID().b) + "\n";
        out += in + "derived\n";
        for (int i = 0; i < d->NumModifiers(); ++i) {
            const Modifier* m = d->GetModifier(i);
            // The material and deformer writers are tried first and report whether they took the
            // modifier. One that both decline keeps only its class ID and its on or off state.
            if (!WriteOrvMaterialModifier(m, in, out) && !WriteOrvDeformer(m, in, out))
                out += in + "modifier " + std::to_string(m->ClassID().a) + " " + std::to_string(m->ClassID().b) +
                   (m->IsEnabled() ? " on\n" : " off\n");
        }
    } else if (auto* cam = dynamic_cast<const GenCamera*>(o)) {
        // dynamic_cast of a null pointer gives null, so a node without an object falls past all
        // four casts and reaches WriteOrvGeometry with a null object; that function has to accept
        // one.
        out += in + "camera " + FormatFloat(cam->fov) + " " + std::to_string(cam->fovType) + " " +
               std::to_string(int(cam->ortho)) + " " + std::to_string(cam->projection) + " " +
               std::to_string(int(cam->manualClip)) + " " + FormatFloat(cam->hither) + " " + FormatFloat(cam->yon) + "\n";
    } else if (auto* light = dynamic_cast<const GenLight*>(o)) {
        out += in + "light " + std::to_string(light->kind) + " " + std::to_string(int(light->on)) + " " +
               FormatFloat(light->color.x) + " " + FormatFloat(light->color.y) + " " + FormatFloat(light->color.z) + " " +
               FormatFloat(light->intensity) + " " + FormatFloat(light->hotspot) + " " + FormatFloat(light->falloff) + "\n";
    } else if (auto* dummy = dynamic_cast<const DummyObject*>(o)) {
        out += in + "dummy " + FormatFloat(dummy->size) + " " + FormatFloat(dummy->color.x) + " " +
               FormatFloat(dummy->color.y) + " " + FormatFloat(dummy->color.z) + "\n";
    } else if (auto* bone = dynamic_cast<const BoneObject*>(o)) {
        out += in + "bone " + FormatFloat(bone->width) + " " + FormatFloat(bone->height) + " " +
               FormatFloat(bone->taper) + " " + FormatFloat(bone->length) + "\n";
    } else if (WriteOrvGeometry(o, in, out)) {
    } else if (o) {
        out += in + "object " + std::to_string(o->SuperClassID()) + " " + std::to_string(o->ClassID().a) + " " +
               std::to_string(o->ClassID().b) + "\n";
    }
    WriteOrvSceneCustAttribs(node, in, out);
    // Only the name is stored. The target may be written later in the file, which is why the
    // reader waits for the full tree before looking it up.
    if (node->target) out += in + "target " + Quote(node->target->GetName()) + "\n";
    if (node->boneFlag) out += in + "bone-flag\n";
    WriteOrvNodeMaterial(node, materials, in, out);
    const Point3& p = node->objOffsetPos;
    const Quat& q = node->objOffsetRot;
    const Point3& s = node->objOffsetScale;
    // Ten numbers in a fixed order: three of position, four of rotation, three of scale. The
    // reader unpacks them by index and refuses any other count.
    out += in + "offset " + FormatFloat(p.x) + " " + FormatFloat(p.y) + " " + FormatFloat(p.z) + " " + FormatFloat(q.x) +
           " " + FormatFloat(q.y) + " " + FormatFloat(q.z) + " " + FormatFloat(q.w) + " " + FormatFloat(s.x) + " " +
           FormatFloat(s.y) + " " + FormatFloat(s.z) + "\n";
    if (node->hidden) out += in + "hidden\n";
    if (node->selected) out += in + "selected\n";
    WriteOrvSkinPose(node, in, out);
    WriteNodeControllers(node, in, out);
}

// The nodes below root, each closed after its children; the walk keeps its own stack.
void WriteNodes(const INode* root, const OrvMaterialTable& materials, std::string& out)
{
    // An explicit stack keeps a very deep chain of nodes from using up the call stack. The root
    // sits at the bottom with depth 0, so its children are written without indentation.
    std::vector<std::pair<const INode*, int>> open{{root, 0}}; // a node and its next child
    while (!open.empty()) {
        const INode* node = open.back().first;
        const int next = open.back().second;
        const int depth = int(open.size()) - 1;
        if (next < node->NumberOfChildren()) {
            // Advanced before the child is pushed, since back() refers to the child afterwards.
            ++open.back().second;
            const INode* child = node->GetChildNode(next);
            WriteNodeHead(child, depth, materials, out);
            open.emplace_back(child, 0);
        } else {
            open.pop_back();
            // The depth was taken before the pop, so the closing brace is one level less: a
            // top-level node is popped at depth 1 and closes at indent 0. The root has no opening
            // line and gets no brace.
            if (!open.empty()) out += Indent(depth - 1) + "}\n";
        }
    }
}

bool ParseU32(const std::string& w, uint32_t& out)
{
    // Parsed in a wider type because the range runs to 4294967295, beyond a 32-bit int. The output
    // is set only on success.
    long long v;
    if (!ParseInt(w, 0, 0xFFFFFFFFll, v)) return false;
    out = uint32_t(v);
    return true;
}

bool Floats(const std::vector<std::string>& words, size_t first, size_t count, float* out)
{
    // The word count must match exactly, so "pos 1 2" and "pos 1 2 3 4" both fail. When a later
    // word does not parse, earlier entries of out are already overwritten; use them only after a
    // true result.
    if (words.size() != first + count) return false;
    for (size_t i = 0; i < count; ++i)
        if (!ParseFloat(words[first + i], out[i])) return false;
    return true;
}

// The words at the given positions as integers in [0, 1000] (kinds, modes and flags).
bool SmallInts(const std::vector<std::string>& words, std::initializer_list<size_t> at, long long* out)
{
    // Results are stored in the order the positions are listed: {2, 3, 4, 5} fills ints[0] to
    // ints[3]. The caller's array must hold as many entries as the list.
    for (size_t i : at)
        if (i >= words.size() || !ParseInt(words[i], 0, 1000, *out++)) return false;
    return true;
}

} // namespace

// Both outputs are assigned together after both checks, so a failed call leaves the caller's unit
// unchanged and puts the reason in why.
bool ParseOrvUnit(const std::string& type, const std::string& scale, int& unitType, double& unitScale,
                  std::string& why)
{
    long long t = 0;
    double d = 0;
    if (!ParseInt(type, 0, 6, t)) {
        why = "TYPE " + type + " is not 0 to 6";
        return false;
    }
    // Written as !(d > 0) rather than d <= 0 so that a NaN is refused as well.
    if (!ParseDouble(scale, d) || !(d > 0)) {
        why = "SCALE " + scale + " is not a positive number";
        return false;
    }
    unitType = int(t);
    unitScale = d;
    return true;
}

namespace
{
// Parser state carried from line to line. The header comes first; after that an empty stack means
// a line is a setting or opens a top-level node, and a non-empty stack means it belongs to the
// innermost open node. Settings are therefore also accepted between top-level nodes.
struct Reader
{
    Interface scene; // settings and tree read so far
    // Open nodes, outermost first. The pointers do not own: each node belongs to its parent in the
    // scene's tree.
    std::vector<INode*> stack;
    // Counts every node opened so far and never goes down, unlike the stack size, which measures
    // only the current depth.
    size_t nodes = 0;
    DerivedObject* derived = nullptr; // of the node on top of the stack
    OrvMaterialTable materials;
    bool sawMagic = false;
    // Look-at targets, named in the file, resolved once the tree is read.
    std::vector<std::pair<INode*, std::string>> targets;
    // Collected while deformer lines are read and resolved after the last line, like the targets.
    OrvDeformerNames deformerNames;
    OrvControlReader controls;

    // Handles one line. It needs at least one word, which ReadOrvScene ensures by skipping blank
    // lines; q tells for each word whether it was quoted. On false, err holds the reason without a
    // line number, which the caller adds.
    bool Line(const std::vector<std::string>& w, const std::vector<bool>& q, std::string& err)
    {
        const std::string& k = w[0];
        if (!sawMagic) {
            if (w.size() != 2 || k != "orvscene" || w[1] != "1") {
                err = "not an orvscene 1 file";
                return false;
            }
            sawMagic = true;
            return true;
        }
        if (k == "}") {
            if (w.size() != 1 || stack.empty()) {
                err = "unmatched \"}\"";
                return false;
            }
            stack.pop_back();
            // The parent's stack is not picked up again when a child closes, so a node's plain
            // modifier lines have to come before its children. WriteNodes produces that order.
            derived = nullptr;
            return true;
        }
        if (k == "node") {
            if (w.size() != 3 || !q[1] || w[2] != "{") {
                err = "expected node \"name\" {";
                return false;
            }
            // Tested before the push, so exactly kMaxDepth nodes may be open at once and the next
            // one is refused.
            if (stack.size() >= size_t(OrvSceneLimits::kMaxDepth)) {
                err = "nodes nested deeper than " + std::to_string(OrvSceneLimits::kMaxDepth);
                return false;
            }
            if (nodes >= OrvSceneLimits::kMaxNodes) {
                err = "more than " + std::to_string(OrvSceneLimits::kMaxNodes) + " nodes";
                return false;
            }
            ++nodes;
            INode* parent = stack.empty() ? scene.GetRootNode() : stack.back();
            stack.push_back(parent->AddChild(std::make_unique<INode>(w[1])));
            derived = nullptr;
            return true;
        }
        if (stack.empty()) return Setting(w, err);
        return NodeLine(stack.back(), w, q, err);
    }

    // Each condition tests the keyword and its arguments together, so a known keyword with a bad
    // value falls through to the same "bad setting" error as an unknown one. The unit and material
    // branches match on less and report their own reasons.
    bool Setting(const std::vector<std::string>& w, std::string& err)
    {
        const std::string& k = w[0];
        long long a, b;
        float f[3];
        if (k == "fps" && w.size() == 2 && ParseInt(w[1], 1, 10000, a)) {
            scene.SetFrameRate(int(a));
        } else if (k == "unit" && w.size() == 3) {
            if (!ParseOrvUnit(w[1], w[2], scene.unitType, scene.unitScale, err)) {
                // ParseOrvUnit has left its reason in err, and the prefix is put before it: "unit
                // 9 1" gives bad setting "unit": TYPE 9 is not 0 to 6.
                err = "bad setting \"unit\": " + err;
                return false;
            }
        } else if (k == "app-id" && w.size() == 2 && ParseInt(w[1], 0, 1000, a)) {
            scene.SetAppID(int(a));
        } else if (k == "range" && w.size() == 3 && ParseInt(w[1], INT32_MIN, INT32_MAX, a) &&
                   ParseInt(w[2], INT32_MIN, INT32_MAX, b) && a <= b) {
            // Equal ends are accepted, reversed ends are not. The parse limits keep both values
            // within 32 bits before the conversion.
            scene.SetAnimRange(Interval{TimeValue(a), TimeValue(b)});
        } else if (k == "time" && w.size() == 2 && ParseInt(w[1], INT32_MIN, INT32_MAX, a)) {
            scene.SetTime(TimeValue(a));
        } else if (k == "ambient" && Floats(w, 1, 3, f)) {
            scene.ambient = Point3(f[0], f[1], f[2]);
        } else if (IsOrvMaterialLine(k)) {
            return ReadOrvMaterialLine(scene, materials, w, err);
        } else if (k == "render" && w.size() == 3 && ParseInt(w[1], 1, 100000, a) && ParseInt(w[2], 1, 100000, b)) {
            scene.renderWidth = int(a);
            scene.renderHeight = int(b);
        } else {
            err = "bad setting \"" + k + "\"";
            return false;
        }
        return true;
    }

    // Applies one line to the innermost open node. As in Setting, the conditions include what the
    // node must already have or lack, so "pos" before "controller", or a second object on one
    // node, ends in the "bad node line" error. Branches that return directly leave the argument
    // checks and the message to their helper.
    bool NodeLine(INode* n, const std::vector<std::string>& w, const std::vector<bool>& q, std::string& err)
    {
        const std::string& k = w[0];
        float f[10];
        uint32_t u[3];
        long long ints[4];
        // The controller as it stood before this line: its absence is required for "controller"
        // and its presence for pos, rot and scale.
        Control* c = n->GetTMController();
        if (k == "controller" && w.size() == 3 && !c && ParseU32(w[1], u[0]) && ParseU32(w[2], u[1])) {
            if (!OrvKnownClass(k, u[0], u[1], err)) return false;
            n->SetTMController(std::make_unique<Control>(Class_ID{u[0], u[1]}));
        } else if (k == "pos" && c && Floats(w, 1, 3, f)) {
            c->position = Point3(f[0], f[1], f[2]);
        } else if (k == "rot" && c && Floats(w, 1, 4, f)) {
            c->rotation = Quat(f[0], f[1], f[2], f[3]);
        } else if (k == "scale" && c && Floats(w, 1, 3, f)) {
            c->scale = Point3(f[0], f[1], f[2]);
        } else if (k == "object" && w.size() == 4 && !n->GetObjectRef() && ParseU32(w[1], u[0]) &&
                   ParseU32(w[2], u[1]) && ParseU32(w[3], u[2]) && u[0] != 2) {
            // Superclass 2 was refused in the condition because WriteNodeHead casts any object
            // with that ID to DerivedObject without a further check, and a plain HostObject is not
            // one.
            n->SetObjectRef(std::make_unique<HostObject>(u[0], Class_ID{u[1], u[2]}));
        } else if (k == "derived" && w.size() == 1 && !derived &&
                   (!n->GetObjectRef() || n->GetObjectRef()->SuperClassID() != 2)) {
            // The base object moves under the stack.
            auto d = std::make_unique<DerivedObject>(n->TakeObjectRef());
            // The raw pointer is taken before the move empties d, and later modifier lines add to
            // the stack through it.
            derived = d.get();
            n->SetObjectRef(std::move(d));
        } else if (k == "modifier" && derived && w.size() == 4 && ParseU32(w[1], u[0]) && ParseU32(w[2], u[1]) &&
                   (w[3] == "on" || w[3] == "off")) {
            if (derived->NumModifiers() >= OrvSceneLimits::kMaxModifiers) {
                err = "more than " + std::to_string(OrvSceneLimits::kMaxModifiers) + " modifiers";
                return false;
            }
            auto m = std::make_unique<Modifier>(Class_ID{u[0], u[1]});
            // A new modifier is left as constructed for "on"; only "off" changes its flags.
            if (w[3] == "off") m->flags |= 0x20;
            derived->AddModifier(std::move(m));
        } else if (k == "offset" && Floats(w, 1, 10, f)) {
            n->objOffsetPos = Point3(f[0], f[1], f[2]);
            n->objOffsetRot = Quat(f[3], f[4], f[5], f[6]);
            n->objOffsetScale = Point3(f[7], f[8], f[9]);
        } else if (k == "camera" && !n->GetObjectRef() && Floats(w, 1, 7, f) && SmallInts(w, {2, 3, 4, 5}, ints)) {
            // Floats has parsed all seven words, and SmallInts parses words 2 to 5 again as
            // integers. So f[1] to f[4] go unused, while f[5] and f[6] hold words 6 and 7.
            auto cam = std::make_unique<GenCamera>();
            cam->fov = f[0];
            cam->fovType = int(ints[0]);
            cam->ortho = ints[1] != 0;
            cam->projection = int(ints[2]);
            cam->manualClip = ints[3] != 0;
            cam->hither = f[5];
            cam->yon = f[6];
            n->SetObjectRef(std::move(cam));
        } else if (k == "light" && !n->GetObjectRef() && Floats(w, 1, 8, f) && SmallInts(w, {1, 2}, ints)) {
            auto light = std::make_unique<GenLight>();
            light->kind = int(ints[0]);
            // Any non-zero value up to 1000 counts as on; the writer puts out 0 or 1.
            light->on = ints[1] != 0;
            light->color = Point3(f[2], f[3], f[4]);
            light->intensity = f[5];
            light->hotspot = f[6];
            light->falloff = f[7];
            n->SetObjectRef(std::move(light));
        } else if (k == "dummy" && !n->GetObjectRef() && Floats(w, 1, 4, f)) {
            auto dummy = std::make_unique<DummyObject>();
            dummy->size = f[0];
            dummy->color = Point3(f[1], f[2], f[3]);
            n->SetObjectRef(std::move(dummy));
        } else if (k == "target" && w.size() == 2 && !n->target) {
            // Only queued here, since the named node may not have been read yet.
            targets.emplace_back(n, w[1]);
        } else if (k == "bone" && !n->GetObjectRef() && Floats(w, 1, 4, f)) {
            auto bone = std::make_unique<BoneObject>();
            bone->width = f[0];
            bone->height = f[1];
            bone->taper = f[2];
            bone->length = f[3];
            n->SetObjectRef(std::move(bone));
        } else if (IsOrvDeformerLine(k)) {
            return ReadOrvDeformerLine(n, deformerNames, w, err);
        } else if (k == "skinpose") {
            return ReadOrvSkinPoseLine(n, w, err);
        } else if (k == "mtl" || k == "uvwmap") {
            return ReadOrvMaterialNodeLine(n, materials, w, err);
        } else if (IsOrvGeometryLine(k)) {
            return ReadOrvGeometryLine(n, w, err);
        } else if (k == "bone-flag" && w.size() == 1) {
            n->boneFlag = true;
        } else if (k == "hidden" && w.size() == 1) {
            n->hidden = true;
        } else if (k == "selected" && w.size() == 1) {
            n->selected = true;
        } else if (k == "custattrib" || k == "param") {
            return ReadOrvSceneCustAttribLine(n, w, q, err);
        } else if (OrvControlReader::IsControlLine(k)) {
            return controls.Line(n, w, err);
        } else {
            err = "bad node line \"" + k + "\"";
            return false;
        }
        return true;
    }
};

// Replaces the host's scene with the one just read. Call it only when nothing can fail any more,
// because ResetScene runs first and the old scene cannot be brought back. The reader's tree is
// emptied by the move.
void MoveSceneInto(Interface* host, Reader& r)
{
    host->ResetScene();
    host->SetFrameRate(r.scene.GetFrameRate());
    host->unitType = r.scene.unitType;
    host->unitScale = r.scene.unitScale;
    host->SetAppID(r.scene.GetAppID());
    host->SetAnimRange(r.scene.GetAnimRange());
    host->SetTime(r.scene.GetTime());
    host->ambient = r.scene.ambient;
    host->renderWidth = r.scene.renderWidth;
    host->renderHeight = r.scene.renderHeight;
    for (int i = 0; i < 24; ++i)
        host->mtlEditorSlots[i] = r.scene.mtlEditorSlots[i];
    INode* from = r.scene.GetRootNode();
    INode* to = host->GetRootNode();
    // Taking a child shortens the source list, which is what ends the loop, and index 0 is then
    // the next child. The nodes themselves change hands rather than being copied, so target
    // pointers set earlier stay valid.
    while (from->NumberOfChildren() > 0)
        to->AddChild(from->TakeChild(0));
}
} // namespace

// Works on a local Reader and touches the host only in the last step. Errors found in a line carry
// its number, counted from 1 with blank and comment lines included.
bool ReadOrvScene(Interface* host, const std::string& text, std::string& error)
{
    Reader r;
    size_t lineNo = 0, pos = 0;
    std::vector<std::string> words;
    std::vector<bool> quoted;
    while (pos < text.size()) {
        ++lineNo;
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string err;
        // Checked before the line is copied, and a trailing carriage return counts towards the
        // length.
        if (end - pos > OrvSceneLimits::kMaxLine) {
            error = "line " + std::to_string(lineNo) + ": line longer than " +
                    std::to_string(OrvSceneLimits::kMaxLine) + " bytes";
            return false;
        }
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines and lines whose first word starts with # are skipped, even ahead of the
        // header. If the first word is an empty quoted string, words[0][0] is the terminating
        // null, which is valid to read, and the line goes on to the Reader.
        if (!SplitOrvWords(line, OrvSceneLimits::kMaxName, words, quoted, err) || (!words.empty() && words[0][0] != '#' && !r.Line(words, quoted, err))) {
            error = "line " + std::to_string(lineNo) + ": " + err;
            return false;
        }
    }
    if (!r.sawMagic) {
        error = "line " + std::to_string(lineNo + 1) + ": not an orvscene 1 file";
        return false;
    }
    if (!r.stack.empty()) {
        // Names the innermost node still open.
        error = "line " + std::to_string(lineNo + 1) + ": node \"" + r.stack.back()->GetName() + "\" not closed";
        return false;
    }
    for (auto& [node, name] : r.targets) {
        node->target = r.scene.FindNode(name);
        if (!node->target) {
            error = "target \"" + name + "\" of \"" + node->GetName() + "\" not found";
            return false;
        }
    }
    // Also done before the move, so an unresolved name still leaves the host alone.
    if (!ResolveOrvDeformerNames(r.scene, r.deformerNames, error)) return false;
    MoveSceneInto(host, r);
    return true;
}

bool LoadOrvScene(Interface* host, const std::string& path, std::string& error)
{
    // Binary mode passes the bytes through unchanged; ReadOrvScene drops carriage returns itself.
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    // Read to the end, whatever size the file claims; a scene of the node cap at a full line
    // each is far below the cap.
    constexpr size_t kMaxFile = size_t(1) << 31;
    std::string text;
    char block[65536];
    size_t got = 0;
    // The size is tested after each read, so the text may pass the cap by up to one block before
    // the loop stops. That excess is what the later check sees; a file of exactly 2147483648 bytes
    // still passes.
    while ((got = std::fread(block, 1, sizeof block, in)) > 0 && text.size() <= kMaxFile)
        text.append(block, got);
    // A read that stopped short of the end is an error, not a shorter scene.
    const bool failed = std::ferror(in) != 0;
    // Saved before fclose, which may change errno.
    const int readErrno = errno;
    std::fclose(in);
    if (failed) {
        error = "cannot read " + path + ": " + std::strerror(readErrno);
        return false;
    }
    if (text.size() > kMaxFile) {
        error = path + ": file too large";
        return false;
    }
    if (!ReadOrvScene(host, text, error)) {
        error = path + ": " + error;
        return false;
    }
    // Set only after a successful read, so a failed load does not record its path.
    host->scenePath = path;
    return true;
}

// Emits the header line first, as the reader demands, and then the settings under the keywords
// that Reader::Setting accepts. The result is built wholly in memory.
std::string WriteOrvScene(const Interface* host)
{
    std::string out = std::string(kMagic) + "\n";
    out += "fps " + std::to_string(host->GetFrameRate()) + "\n";
    out += "unit " + std::to_string(host->unitType) + " " + FormatDouble(host->unitScale) + "\n";
    out += "app-id " + std::to_string(host->GetAppID()) + "\n";
    out += "range " + std::to_string(host->GetAnimRange().start) + " " + std::to_string(host->GetAnimRange().end) + "\n";
    out += "time " + std::to_string(host->GetTime()) + "\n";
    out += "ambient " + FormatFloat(host->ambient.x) + " " + FormatFloat(host->ambient.y) + " " +
           FormatFloat(host->ambient.z) + "\n";
    out += "render " + std::to_string(host->renderWidth) + " " + std::to_string(host->renderHeight) + "\n";
    OrvMaterialTable materials;
    // Must run before WriteNodes, which takes the table as const and passes it on for the nodes'
    // material lines.
    out += WriteOrvMaterials(host, materials);
    WriteNodes(host->GetRootNode(), materials, out);
    return out;
}

// The text is complete before any file is created, and the target is replaced only by Commit after
// every byte has been written. The host, its scenePath included, is not changed.
bool SaveOrvScene(const Interface* host, const std::string& path, std::string& error)
{
    std::string text = WriteOrvScene(host);
    // Written beside the target under the platform's hidden temporary name (none at all where
    // the file system allows), which the next save of the same target removes when a killed
    // save left it behind.
    vyxplatform::ReplacementFile file;
    if (!file.Create(path.c_str())) {
        error = "cannot save " + path + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    bool ok = true;
    while (ok && done < text.size()) {
        // write may take only part of the data. If it accepts 65536 of 100000 bytes, the next call
        // starts at offset 65536 with 34464 left.
        ssize_t n = write(file.Descriptor(), text.data() + done, text.size() - done);
        // An interrupted call wrote nothing, so the same range is tried again.
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 counts as failure too; otherwise the loop could spin without progress.
        ok = n > 0;
        if (ok) done += size_t(n);
    }
    ok = ok && file.Commit();
    if (!ok) {
        // A write that returns 0 need not set errno, so EIO stands in when it is zero. The message
        // is built before Abort, whose own calls could change errno.
        error = "cannot save " + path + ": " + std::strerror(errno ? errno : EIO);
        file.Abort();
        return false;
    }
    return true;
}
} // namespace orvhost
