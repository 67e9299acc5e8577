#pragma once
// The stand-in of the Limbra add-on as script reaches it: LBR_CreateNewLimbra() makes a rig
// node, whose object answers "$'rig'.member" texts: bone slots (a node or undefined), the
// "Adv_..." properties with their "_Mode" and "_x/_y/_z" parts, setBoneInitialPose,
// setInitialPose and characterize. LBR_PreMergeAnimation() and LBR_PostMergeAnimation() are
// counted. The three functions exist while the add-on is installed.
#include "host/HostApp.h"
#include "host/HostScript.h"

#include <map>
#include <string>
#include <vector>

namespace orvhost
{
// Asked of a node's object: the node is a Limbra rig.
inline constexpr Interface_ID kLimbraRigObjectInterface{0x2C4629F5, 0x2F2365D6};

class LimbraRigObject : public HostObject, public InterfaceServer, public ScriptObject
{
public:
    LimbraRigObject();
    void* GetInterface(Interface_ID id) override { return id == kLimbraRigObjectInterface ? this : nullptr; }

    bool GetMember(const std::string& name, Value& out) override;
    bool SetMember(const std::string& name, const Value& value) override;
    bool CallMember(const std::string& name, const ScriptArgs& args, Value& out) override;

    // Bone slots by name; a null node is an empty slot.
    std::map<std::string, INode*> bones;
    // "Adv_..." properties (modes and parts included); unset ones read 0.
    std::map<std::string, double> properties;
    // setBoneInitialPose: the twelve numbers per node id.
    std::map<int, std::vector<double>> initialPoses;
    bool characterized = false;
    bool tStance = true;
    bool inInitialPose = false;
    int initialPoseSwitches = 0;
};

// Calls of LBR_PreMergeAnimation() and LBR_PostMergeAnimation() since the last reset.
struct LimbraScriptCounts
{
    int preMerge = 0;
    int postMerge = 0;
    int created = 0;
};
LimbraScriptCounts& GetLimbraScriptCounts();
// The add-on's script functions exist while it is installed.
void InstallLimbraScripts(bool on);
} // namespace orvhost
