/*
 * Registers three script functions and carries out the member calls script makes on a rig object.
 * InstallLimbraScripts fills or empties one static list of Primitive objects. Through it
 * LimbraCreateRig builds a node with a controller and a LimbraRigObject, hangs it under the root
 * and returns it as a script value. Later reads, writes and calls reach GetMember, SetMember and
 * CallMember, which work on the object's own maps and flags. The creation and merge counts share
 * one static object.
 */
#include "host/HostLimbra.h"

#include <memory>

namespace orvhost
{
namespace
{
constexpr Class_ID kLimbraRigClass{0x4E224FDF, 0x4F0D34CE};
constexpr Class_ID kLimbraAddOnClassId{0x4E224FDE, 0x4F0D34CD};

bool LimbraInstalled()
{
    return GetCOREInterface()->GetDllDir().FindClass(0x1020, kLimbraAddOnClassId) != nullptr;
}

bool IsLimbraProperty(const std::string& name)
{
    // With a start position of 0, rfind can match only at the front, so this is a case-sensitive
    // prefix test.
    return name.rfind("Adv_", 0) == 0;
}

Value LimbraCreateRig(const ScriptArgs&)
{
    if (!LimbraInstalled()) return Value();
    Interface* host = GetCOREInterface();
    // The counter is raised before use, so from zero the first rig is "Limbra1"; setting the
    // counts back makes names repeat.
    auto node = std::make_unique<INode>("Limbra" + std::to_string(++GetLimbraScriptCounts().created));
    node->SetTMController(std::make_unique<Control>());
    node->SetObjectRef(std::make_unique<LimbraRigObject>());
    Value out;
    out.kind = Value::Node;
    // The tree takes ownership of the node; the script value holds only the pointer that AddChild
    // returns.
    out.node = host->GetRootNode()->AddChild(std::move(node));
    return out;
}

std::vector<std::unique_ptr<Primitive>>& LimbraPrimitives()
{
    static std::vector<std::unique_ptr<Primitive>> primitives;
    return primitives;
}
} // namespace

void InstallLimbraScripts(bool on)
{
    auto& primitives = LimbraPrimitives();
    // Clearing first keeps a repeated install at three entries instead of six.
    primitives.clear();
    if (!on) return;
    primitives.push_back(std::make_unique<Primitive>("LBR_CreateNewLimbra", LimbraCreateRig));
    primitives.push_back(std::make_unique<Primitive>("LBR_PreMergeAnimation", [](const ScriptArgs&) {
        ++GetLimbraScriptCounts().preMerge;
        return Value::MakeOk();
    }));
    primitives.push_back(std::make_unique<Primitive>("LBR_PostMergeAnimation", [](const ScriptArgs&) {
        ++GetLimbraScriptCounts().postMerge;
        return Value::MakeOk();
    }));
}

LimbraScriptCounts& GetLimbraScriptCounts()
{
    static LimbraScriptCounts counts;
    return counts;
}

LimbraRigObject::LimbraRigObject() : HostObject(0x50, kLimbraRigClass) {}

bool LimbraRigObject::GetMember(const std::string& name, Value& out)
{
    if (IsLimbraProperty(name)) {
        auto found = properties.find(name);
        const double v = found == properties.end() ? 0.0 : found->second;
        // The length test must come first: for the bare name "Adv_", size() - 5 would wrap around
        // and compare would throw.
        out = name.size() > 5 && name.compare(name.size() - 5, 5, "_Mode") == 0
                  ? Value::MakeInt(Value::MakeFloat(v).AsInt())
                  : Value::MakeFloat(v);
        return true;
    }
    // Any name without the prefix counts as a bone slot, so an unknown name also succeeds and
    // reads undefined.
    auto bone = bones.find(name);
    out = Value();
    if (bone != bones.end() && bone->second) {
        out.kind = Value::Node;
        out.node = bone->second;
    }
    return true; // an empty slot reads undefined
}

bool LimbraRigObject::SetMember(const std::string& name, const Value& value)
{
    if (IsLimbraProperty(name)) {
        if (value.kind != Value::Int && value.kind != Value::Float) return false;
        properties[name] = value.AsFloat();
        return true;
    }
    // Assigning undefined is refused and leaves the slot as it was.
    if (value.kind != Value::Node) return false;
    bones[name] = value.node;
    return true;
}

bool LimbraRigObject::CallMember(const std::string& name, const ScriptArgs& args, Value& out)
{
    const auto& p = args.positional;
    // Kind, argument count and the twelve items are all checked here; a mismatch falls through to
    // the final false with out untouched.
    if (name == "setBoneInitialPose" && p.size() == 2 && p[0].kind == Value::Int && p[1].kind == Value::Matrix &&
        p[1].items.size() == 12) {
        initialPoses[int(p[0].i)] = p[1].items;
    } else if (name == "characterize" && p.size() == 1 && p[0].kind == Value::Bool) {
        characterized = p[0].b;
        // Without the keyword, tStance keeps its value from the call before.
        for (const auto& [key, v] : args.keywords)
            if (key == "getTStance") tStance = v.AsBool();
    } else if (name == "setInitialPose" && p.size() == 1 && p[0].kind == Value::Bool) {
        inInitialPose = p[0].b;
        // Counts each accepted call, even when the flag does not change.
        ++initialPoseSwitches;
    } else {
        return false;
    }
    out = Value::MakeOk();
    return true;
}
} // namespace orvhost
