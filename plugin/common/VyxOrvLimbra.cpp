// The Limbra bridge's tables and helpers, which the export and the import share.
#include "plugin/common/VyxOrvLimbra.h"

#include "host/HostLimbra.h"
#include "plugin/host/HostUtilities.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/character/ZCharacterPropertyDefinition.h"
#include "sdk/character/ZVyxCharacter.h"
#include "sdk/scene/ZVyxNode.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

namespace vyxplugins_200602
{
namespace
{
using orvhost::INode;
using vyxplugins_200602_ZBaselib::ZgeAffineMatrix;

// Maps character node ids and property names to Limbra names, finds nodes by name in the host and
// SDK scene trees, detects rigs through host interfaces, and converts link offsets between two
// axis conventions. ForEachLimbraProperty walks the character definitions by index,
// GetLimbraPropertyOfDefinition resolves each one, and GetLimbraPropertyName searches the pair
// table. Both node searches share one traversal template, and the two offset converters apply
// opposite turns, so they must change together. The tables are constant. The array below is
// indexed directly by node id, so its order matters: Spine1 is 10, but Spine2 is 29.
const char* const kLimbraBones[68] = {
    "Hips",         "LeftUpleg",       "LeftLeg",       "LeftFoot",         "LeftToes",      "RightUpleg",
    "RightLeg",     "RightFoot",       "RightToes",     "Spine",            "Spine1",        "LeftShoulder",
    "LeftArm",      "LeftForeArm",     "LeftHand",      "RightShoulder",    "RightArm",      "RightForeArm",
    "RightHand",    "neck",            "head",          "LeftUpLegRoll",    "LeftLegRoll",   "RightUpLegRoll",
    "RightLegRoll", "LeftArmRoll",     "LeftForeArmRoll", "RightArmRoll",   "RightForeArmRoll", "Spine2",
    "Spine3",       "Spine4",          "Spine5",        "Spine6",           "Spine7",        "Spine8",
    "Spine9",       "LeftThumb1",      "LeftThumb2",    "LeftThumb3",       "LeftIndex1",    "LeftIndex2",
    "LeftIndex3",   "LeftMiddle1",     "LeftMiddle2",   "LeftMiddle3",      "LeftRing1",     "LeftRing2",
    "LeftRing3",    "LeftPinky1",      "LeftPinky2",    "LeftPinky3",       "RightThumb1",   "RightThumb2",
    "RightThumb3",  "RightIndex1",     "RightIndex2",   "RightIndex3",      "RightMiddle1",  "RightMiddle2",
    "RightMiddle3", "RightRing1",      "RightRing2",    "RightRing3",       "RightPinky1",   "RightPinky2",
    "RightPinky3",  "Reference"};

// Both pointers refer to string literals, which live for the whole run, so lookups can hand them
// out without copying.
struct LimbraPropertyPair
{
    const char* character;
    const char* limbra;
};
// Searched by name from the top, so row order would matter only for a repeated character name,
// where the first row wins. Being listed is not enough for a transfer: a row with an empty Limbra
// name is dropped by GetLimbraPropertyOfDefinition.
const LimbraPropertyPair kLimbraProperties[] = {
    {"ForceActorSpace", "Adv_Match_Source"},
    {"ScaleCompensation", "Adv_Scale_Compensation"},
    {"HipsHeightCompensation", "Adv_Hips_Level"},
    {"AnkleHeightCompensation", "Adv_Ankle_Height_Compensation"},
    {"AnkleProximityCompensation", "Adv_Feet_Spacing"},
    {"MassCenterCompensation", "Adv_Mass_Center_Compensation"},
    {"ApplyLimits", ""},
    {"ChestReduction", ""},
    {"CollarReduction", ""},
    {"NeckReduction", ""},
    {"HeadReduction", ""},
    {"ReachActorLeftAnkle", "Adv_Reach_Left_Foot_P"},
    {"ReachActorRightAnkle", "Adv_Reach_Right_Foot_P"},
    {"ReachActorLeftKnee", "Adv_Reach_Left_Knee"},
    {"ReachActorRightKnee", "Adv_Reach_Right_Knee"},
    {"ReachActorChest", "Adv_Reach_Chest"},
    {"ReachActorHead", "Adv_Reach_Head"},
    {"ReachActorLeftWrist", "Adv_Reach_Left_Hand_P"},
    {"ReachActorRightWrist", "Adv_Reach_Right_Hand_P"},
    {"ReachActorLeftElbow", "Adv_Reach_Left_Elbow"},
    {"ReachActorRightElbow", "Adv_Reach_Right_Elbow"},
    {"ReachActorLeftAnkleRotation", "Adv_Reach_Left_Foot_R"},
    {"ReachActorRightAnkleRotation", "Adv_Reach_Right_Foot_R"},
    {"ReachActorHeadRotation", "Adv_Reach_Head_Rotation"},
    {"ReachActorLeftWristRotation", "Adv_Reach_Left_Hand_R"},
    {"ReachActorRightWristRotation", "Adv_Reach_Right_Hand_R"},
    {"HipsTOffset", "Adv_Hips_P___Offset"},
    {"ChestTOffset", "Adv_Chest_P___Offset"},
    {"FloorContact", "Adv_Floor_Contact"},
    {"FootBottomToAnkle", "Adv_Foot_Bottom_To_Ankle"},
    {"FootBackToAnkle", "Adv_Foot_Back_To_Ankle"},
    {"FootMiddleToAnkle", "Adv_Foot_Middle_To_Ankle"},
    {"FootFrontToMiddle", "Adv_Foot_Front_To_Middle"},
    {"FootInToAnkle", "Adv_Foot_In_To_Ankle"},
    {"FootOutToAnkle", "Adv_Foot_Out_To_Ankle"},
    {"ContactSize", ""},
    {"AutomaticToes", "Adv_Automatic_Toes"},
    {"Pivot", "Adv_Floor_Pivot"},
    {"LeftUpLegRoll", "Adv_Left_UpLeg_Roll"},
    {"LeftLegRoll", "Adv_Left_Leg_Roll"},
    {"RightUpLegRoll", "Adv_Right_UpLeg_Roll"},
    {"RightLegRoll", "Adv_Right_Leg_Roll"},
    {"LeftArmRoll", "Adv_Left_Arm_Roll"},
    {"LeftForeArmRoll", "Adv_Left_ForeArm_Roll"},
    {"RightArmRoll", "Adv_Right_Arm_Roll"},
    {"RightForeArmRoll", "Adv_Right_ForeArm_Roll"},
    {"Damping", ""},
    {"Orientation", ""},
    {"Displacement", ""},
    {"DisplacementMemory", ""},
    {"HipsDisplacementDamping", ""},
    {"AnkleDisplacementDamping", ""},
    {"WristDisplacementDamping", ""},
    {"Stabilization", ""},
    {"AnkleStabilizationTime", ""},
    {"AnkleStabilizationPerimeter", ""},
    {"AnkleStabilizationAngularPerimeter", ""},
    {"AnkleStabilizationFloorProximity", ""},
    {"AnkleStabilizationDamping", ""},
    {"AnkleStabilizationRecoveryTime", ""},
    {"CtrlPullLeftFoot", "Adv_Left_Foot_Pull"},
    {"CtrlPullRightFoot", "Adv_Right_Foot_Pull"},
    {"CtrlPullLeftHand", "Adv_Left_Hand_Pull_Hips"},
    {"CtrlPullRightHand", "Adv_Right_Hand_Pull_Hips"},
    {"CtrlChestPullLeftHand", "Adv_Left_Hand_Pull_Chest"},
    {"CtrlChestPullRightHand", "Adv_Right_Hand_Pull_Chest"},
    {"CtrlPullHead", "Adv_Head_Pull"},
    {"CtrlResistHipsPosition", "Adv_Hips_P___Resist"},
    {"CtrlEnforceGravity", "Adv_Hips_Enforce_Gravity"},
    {"CtrlResistHipsOrientation", "Adv_Hips_R___Resist"},
    {"CtrlResistChestPosition", "Adv_Chest_P___Resist"},
    {"CtrlResistChestOrientation", "Adv_Chest_R___Resist"},
    {"CtrlResistLeftCollar", "Adv_Left_Shoulder_Resist"},
    {"CtrlResistRightCollar", "Adv_Right_Shoulder_Resist"},
    {"CtrlResistLeftKnee", "Adv_Left_Knee_Resist"},
    {"CtrlResistRightKnee", "Adv_Right_Knee_Resist"},
    {"CtrlResistLeftElbow", "Adv_Left_Elbow_Resist"},
    {"CtrlResistRightElbow", "Adv_Right_Elbow_Resist"},
    {"ParamCtrlSpineStiffness", ""},
    {"Mirror", "Adv_Mirror_Animation"},
    {"GameMode", "Adv_Game_Mode"},
    {"ShoulderCorrection", ""},
    {"LeftKneeKillPitch", "Adv_Left_Knee_Kill_Pitch"},
    {"RightKneeKillPitch", "Adv_Right_Knee_Kill_Pitch"},
    {"LeftElbowKillPitch", "Adv_Left_Elbow_Kill_Pitch"},
    {"RightElbowKillPitch", "Adv_Right_Elbow_Kill_Pitch"},
};
// Stops the build when a row is added or lost without this count changing too.
static_assert(std::size(kLimbraProperties) == 86);

std::string LimbraName(const ZVyxNode* node)
{
    // The return type makes a copy of the characters before any temporary in this expression is
    // destroyed, so callers never hold a pointer into it.
    return node->GetNameWithoutPrefix().Buffer();
}
} // namespace

// Ids outside the table, negative ones included, give null rather than a read past its ends; 67,
// the last valid id, gives "Reference".
const char* GetLimbraBoneName(int nodeId)
{
    return nodeId >= 0 && nodeId < int(std::size(kLimbraBones)) ? kLimbraBones[nodeId] : nullptr;
}

// Folds two cases into null: a character property the table does not list, and one listed with an
// empty Limbra name. Callers then need a single test.
const char* GetLimbraPropertyOfDefinition(int index)
{
    const char* p = GetLimbraPropertyName(vyxplugins_200602_ZCharacterDef::GetCharacterPropertyName(index));
    return p && *p ? p : nullptr;
}

// The index handed to visit is that of the character definition, not the row in the pair table, so
// it can be used again with the definition functions. Visits follow definition order and skip
// properties without a Limbra name.
void ForEachLimbraProperty(const std::function<void(int, const char*, int)>& visit)
{
    const int count = vyxplugins_200602_ZCharacterDef::GetCharacterPropertyCount();
    for (int i = 0; i < count; ++i) {
        const char* p = GetLimbraPropertyOfDefinition(i);
        // The definitions' value layout: 0 one value, 1 three; no other is transferred.
        const int layout = vyxplugins_200602_ZCharacterDef::GetCharacterPropertyKind(i);
        // The last argument is the component count, not the layout code: layout 0 passes 1 and
        // layout 1 passes 3. GetLimbraComponentSuffix takes the same count.
        if (p && (layout == 0 || layout == 1)) visit(i, p, layout == 0 ? 1 : 3);
    }
}

// Three-component properties get one suffix per component, so (3, 1) gives "_y". A single value,
// or a component index outside 0 to 2, gives an empty string and never null, so the result can be
// appended unchecked.
const char* GetLimbraComponentSuffix(int components, int c)
{
    static const char* const kParts[3] = {"_x", "_y", "_z"};
    return components == 3 && c >= 0 && c < 3 ? kParts[c] : "";
}

// The match is exact and case-sensitive. Null means an unlisted or null name, while a listed name
// may still return an empty string; use GetLimbraPropertyOfDefinition where that difference does
// not matter.
const char* GetLimbraPropertyName(const char* characterPropertyName)
{
    if (!characterPropertyName) return nullptr;
    for (const LimbraPropertyPair& pair : kLimbraProperties)
        if (std::strcmp(pair.character, characterPropertyName) == 0) return pair.limbra;
    return nullptr;
}

namespace
{
// Depth-first, the node before its children, children in order; null when none matches.
template <class Node, class NameOf, class ChildCount, class ChildAt>
Node* LimbraFindDepthFirst(Node* node, const std::string& name, NameOf nameOf, ChildCount count, ChildAt child)
{
    // Only the start node is tested for null; child must return a node for every index below
    // count.
    if (!node) return nullptr;
    // An explicit stack replaces recursion, so a very deep hierarchy cannot exhaust the call
    // stack.
    std::vector<Node*> work{node};
    while (!work.empty()) {
        Node* n = work.back();
        work.pop_back();
        if (nameOf(n) == name) return n;
        // Pushed last to first so that child 0 is popped next. For a root with children A and B,
        // where A has child A1, the visit order is root, A, A1, B; with duplicate names this
        // decides which node is returned.
        for (int i = count(n) - 1; i >= 0; --i)
            work.push_back(child(n, i));
    }
    return nullptr;
}
} // namespace

INode* FindHostNodeByName(INode* node, const std::string& name)
{
    return LimbraFindDepthFirst(
        node, name, [](INode* n) { return n->GetName(); }, [](INode* n) { return n->NumberOfChildren(); },
        [](INode* n, int i) { return n->GetChildNode(i); });
}

// Compares names with the prefix removed, so the name passed in must not carry one. Nodes that
// differ only in prefix count as duplicates, and the first in depth-first order wins.
ZVyxNode* FindVyxNodeByName(ZVyxNode* node, const std::string& name)
{
    return LimbraFindDepthFirst(
        node, name, [](ZVyxNode* n) { return LimbraName(n); }, [](ZVyxNode* n) { return n->GetChildCount(); },
        [](ZVyxNode* n, int i) { return n->GetChild(i); });
}

// Looks at the node's transform controller, whereas IsLimbraRig looks at the object the node
// refers to. A null node or a missing controller gives false.
bool BelongsToLimbraRig(INode* node)
{
    orvhost::Control* c = node ? node->GetTMController() : nullptr;
    return c && c->GetInterface(kLimbraNodeInterface) != nullptr;
}

bool IsLimbraRig(INode* node)
{
    // The cast yields null both for a null object reference and for an object that serves no
    // interfaces, so one test below covers both.
    auto* server = node ? dynamic_cast<orvhost::InterfaceServer*>(node->GetObjectRef()) : nullptr;
    return server && server->GetInterface(orvhost::kLimbraRigObjectInterface) != nullptr;
}

bool IsLimbraBridgeAvailable()
{
    // Both parts are required: the add-on's class in the plug-in directory and its registered core
    // interface.
    return orvhost::GetCOREInterface()->GetDllDir().FindClass(0x1020, kLimbraAddOnClass) &&
           orvhost::GetCOREInterface(kLimbraAddOnInterface);
}

orvhost::Matrix3 LimbraLinkToHost(const ZVyxCharacterLink& link)
{
    const ZgeAffineMatrix a(link.mOffsetT, link.mOffsetR, link.mOffsetS);
    orvhost::Matrix3 m;
    // The fourth column is dropped because the host matrix holds four rows of three; row 3 is
    // turned along with the axes.
    for (int r = 0; r < 4; ++r)
        m.SetRow(r, orvhost::Point3(float(a.Get(r, 0)), float(a.Get(r, 1)), float(a.Get(r, 2))));
    orvhost::Matrix3 turn;
    turn.SetRow(0, orvhost::Point3(1, 0, 0));
    turn.SetRow(1, orvhost::Point3(0, 0, 1));
    turn.SetRow(2, orvhost::Point3(0, -1, 0));
    turn.SetRow(3, orvhost::Point3(0, 0, 0));
    // Multiplying on the right turns each row (x, y, z) into (x, -z, y), so (1, 2, 3) becomes (1,
    // -3, 2) and the Y axis lands on Z. The turn's zero last row adds no shift.
    return m * turn;
}

// Reverses LimbraLinkToHost: rows (x, y, z) become (x, z, -y), taking (1, -3, 2) back to (1, 2,
// 3). A round trip is exact only to float precision, since the host matrix is filled with floats.
// Only the three offset fields of the link are written.
void LimbraHostToLink(const orvhost::Matrix3& host, ZVyxCharacterLink& link)
{
    orvhost::Matrix3 turn;
    turn.SetRow(0, orvhost::Point3(1, 0, 0));
    turn.SetRow(1, orvhost::Point3(0, 0, -1));
    turn.SetRow(2, orvhost::Point3(0, 1, 0));
    turn.SetRow(3, orvhost::Point3(0, 0, 0));
    const orvhost::Matrix3 m = host * turn;
    vyxplugins_200602_ZBaselib::ZgeMatrix z;
    HostToZgeMatrix(z, m);
    ZgeAffineMatrix a;
    // Going through the affine type splits the matrix into translation, rotation and scaling, the
    // form in which the link stores its offset.
    a = z;
    link.mOffsetT = a.GetT();
    link.mOffsetR = a.GetR();
    link.mOffsetS = a.GetS();
}

// Arguments must match the format as for printf; pass a std::string through c_str().
std::string LimbraFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring call uses up its argument list, so it gets a copy and the original stays
    // unread for the writing call.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    // A negative count is a formatting error and zero is empty output; both return an empty
    // string.
    if (n > 0) {
        // One extra character leaves room for the terminator that vsnprintf writes, and the later
        // resize removes it. For "%s_%d" with "Spine" and 12, n is 8, the buffer is 9, and the
        // result is the 8 characters "Spine_12".
        out.resize(size_t(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, args);
        out.resize(size_t(n));
    }
    va_end(args);
    return out;
}
} // namespace vyxplugins_200602
