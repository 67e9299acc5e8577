/*
 * Holds the fixed tables that tie character node ids, names, versions and groups together, and
 * answers lookups over them in either direction. A node is addressed by its id or by a (group,
 * index) pair, where both numbers are plain positions in the tables; searches by id or name find
 * the pair first and read the record through it. The reference node sits outside the groups and is
 * tried after them. Compile-time checks keep the groups disjoint and complete. Everything is
 * constant, so no initialisation call or locking is needed, and returned pointers stay valid for
 * the whole run.
 */
#include "sdk/character/ZCharacterDef.h"

#include <array>
#include <cstddef>
#include <cstring>

namespace vyxplugins_200602_ZCharacterDef
{
namespace
{
// One row of a group table. The name points at a string literal, so callers that receive it must
// not free it.
struct ZCharacterNodeEntry
{
    // Unique across the groups and below kCharacterNodeIdCount; GroupsAreConsistent enforces both
    // at compile time.
    int mNodeId;
    const char* mName;
    int mVersion;
};

// The version values the rows carry. In the tables below, grouped ids up to 87 have 4000 and those
// from 90 upwards have 4500.
constexpr int k4000 = 4000;
constexpr int k4500 = 4500;

// Members in element order; the position in the group is the element index.
// clang-format off
constexpr ZCharacterNodeEntry kBaseGroup[] = {
    {0, "Hips", k4000},
    {1, "LeftUpLeg", k4000},
    {2, "LeftLeg", k4000},
    {3, "LeftFoot", k4000},
    {5, "RightUpLeg", k4000},
    {6, "RightLeg", k4000},
    {7, "RightFoot", k4000},
    {9, "Spine", k4000},
    {12, "LeftArm", k4000},
    {13, "LeftForeArm", k4000},
    {14, "LeftHand", k4000},
    {16, "RightArm", k4000},
    {17, "RightForeArm", k4000},
    {18, "RightHand", k4000},
    {20, "Head", k4000},
};
// Index and id are unrelated here: index 0 is id 4, while index 5 is id 90. Inserting a row in the
// middle would shift the index of the rows after it, though their ids stay the same.
constexpr ZCharacterNodeEntry kAuxiliaryGroup[] = {
    {4, "LeftToeBase", k4000},
    {8, "RightToeBase", k4000},
    {11, "LeftShoulder", k4000},
    {15, "RightShoulder", k4000},
    {19, "Neck", k4000},
    {90, "LeftFingerBase", k4500},
    {91, "RightFingerBase", k4500},
};
// "Spine" itself is in the base group, so index 0 here is "Spine1". Its id 10 is not followed by
// 11: "Spine2" at index 1 has id 29.
constexpr ZCharacterNodeEntry kSpineGroup[] = {
    {10, "Spine1", k4000},
    {29, "Spine2", k4000},
    {30, "Spine3", k4000},
    {31, "Spine4", k4000},
    {32, "Spine5", k4000},
    {33, "Spine6", k4000},
    {34, "Spine7", k4000},
    {35, "Spine8", k4000},
    {36, "Spine9", k4000},
};
// The ids run without a gap from 21, so index i holds id 21 + i; legs come before arms, and left
// before right within each.
constexpr ZCharacterNodeEntry kRollGroup[] = {
    {21, "LeftUpLegRoll", k4000},
    {22, "LeftLegRoll", k4000},
    {23, "RightUpLegRoll", k4000},
    {24, "RightLegRoll", k4000},
    {25, "LeftArmRoll", k4000},
    {26, "LeftForeArmRoll", k4000},
    {27, "RightArmRoll", k4000},
    {28, "RightForeArmRoll", k4000},
};
// A group of one, so 0 is its only valid index.
constexpr ZCharacterNodeEntry kSpecialGroup[] = {
    {70, "HipsTranslation", k4000},
};
// Two id runs in one group: indices 0 to 14 hold ids 37 to 51, and indices 15 to 29 hold ids 101
// to 115. The "In" and fourth joints therefore do not sit beside the other joints of their finger;
// "LeftHandThumb4" is at index 16, not 3.
constexpr ZCharacterNodeEntry kLeftHandGroup[] = {
    {37, "LeftHandThumb1", k4000},
    {38, "LeftHandThumb2", k4000},
    {39, "LeftHandThumb3", k4000},
    {40, "LeftHandIndex1", k4000},
    {41, "LeftHandIndex2", k4000},
    {42, "LeftHandIndex3", k4000},
    {43, "LeftHandMiddle1", k4000},
    {44, "LeftHandMiddle2", k4000},
    {45, "LeftHandMiddle3", k4000},
    {46, "LeftHandRing1", k4000},
    {47, "LeftHandRing2", k4000},
    {48, "LeftHandRing3", k4000},
    {49, "LeftHandPinky1", k4000},
    {50, "LeftHandPinky2", k4000},
    {51, "LeftHandPinky3", k4000},
    {101, "LeftInHandThumb", k4500},
    {102, "LeftHandThumb4", k4500},
    {103, "LeftInHandIndex", k4500},
    {104, "LeftHandIndex4", k4500},
    {105, "LeftInHandMiddle", k4500},
    {106, "LeftHandMiddle4", k4500},
    {107, "LeftInHandRing", k4500},
    {108, "LeftHandRing4", k4500},
    {109, "LeftInHandPinky", k4500},
    {110, "LeftHandPinky4", k4500},
    {111, "LeftInHandExtraFinger", k4500},
    {112, "LeftHandExtraFinger1", k4500},
    {113, "LeftHandExtraFinger2", k4500},
    {114, "LeftHandExtraFinger3", k4500},
    {115, "LeftHandExtraFinger4", k4500},
};
// Same row order as the left hand, so an index names the mirrored joint and the id is 15 higher:
// index 15 is 101 on the left and 116 here. Keep both tables in step when editing one.
constexpr ZCharacterNodeEntry kRightHandGroup[] = {
    {52, "RightHandThumb1", k4000},
    {53, "RightHandThumb2", k4000},
    {54, "RightHandThumb3", k4000},
    {55, "RightHandIndex1", k4000},
    {56, "RightHandIndex2", k4000},
    {57, "RightHandIndex3", k4000},
    {58, "RightHandMiddle1", k4000},
    {59, "RightHandMiddle2", k4000},
    {60, "RightHandMiddle3", k4000},
    {61, "RightHandRing1", k4000},
    {62, "RightHandRing2", k4000},
    {63, "RightHandRing3", k4000},
    {64, "RightHandPinky1", k4000},
    {65, "RightHandPinky2", k4000},
    {66, "RightHandPinky3", k4000},
    {116, "RightInHandThumb", k4500},
    {117, "RightHandThumb4", k4500},
    {118, "RightInHandIndex", k4500},
    {119, "RightHandIndex4", k4500},
    {120, "RightInHandMiddle", k4500},
    {121, "RightHandMiddle4", k4500},
    {122, "RightInHandRing", k4500},
    {123, "RightHandRing4", k4500},
    {124, "RightInHandPinky", k4500},
    {125, "RightHandPinky4", k4500},
    {126, "RightInHandExtraFinger", k4500},
    {127, "RightHandExtraFinger1", k4500},
    {128, "RightHandExtraFinger2", k4500},
    {129, "RightHandExtraFinger3", k4500},
    {130, "RightHandExtraFinger4", k4500},
};
// The names count from 0, unlike "Spine1" or "Neck1", so the digit in the name equals the index.
constexpr ZCharacterNodeEntry kPropsGroup[] = {
    {71, "Props0", k4000},
    {72, "Props1", k4000},
    {73, "Props2", k4000},
    {74, "Props3", k4000},
    {75, "Props4", k4000},
};
// Three rows per limb in the order left leg, right leg, left arm, right arm; index i holds id 76 +
// i.
constexpr ZCharacterNodeEntry kGameModeParentGroup[] = {
    {76, "GameModeParentLeftHipRoll", k4000},
    {77, "GameModeParentLeftKnee", k4000},
    {78, "GameModeParentLeftKneeRoll", k4000},
    {79, "GameModeParentRightHipRoll", k4000},
    {80, "GameModeParentRightKnee", k4000},
    {81, "GameModeParentRightKneeRoll", k4000},
    {82, "GameModeParentLeftShoulderRoll", k4000},
    {83, "GameModeParentLeftElbow", k4000},
    {84, "GameModeParentLeftElbowRoll", k4000},
    {85, "GameModeParentRightShoulderRoll", k4000},
    {86, "GameModeParentRightElbow", k4000},
    {87, "GameModeParentRightElbowRoll", k4000},
};
// "Neck" itself is in the auxiliary group, so index 0 here is "Neck1" with id 92.
constexpr ZCharacterNodeEntry kNeckGroup[] = {
    {92, "Neck1", k4500},
    {93, "Neck2", k4500},
    {94, "Neck3", k4500},
    {95, "Neck4", k4500},
    {96, "Neck5", k4500},
    {97, "Neck6", k4500},
    {98, "Neck7", k4500},
    {99, "Neck8", k4500},
    {100, "Neck9", k4500},
};
// Six toes of five joints each, in one unbroken id run. Joint j of toe t is at index 5 * t + j
// with id 131 + index: "LeftFootMiddle1" has t = 2 and j = 1, giving index 11 and id 142.
constexpr ZCharacterNodeEntry kLeftFootGroup[] = {
    {131, "LeftInFootThumb", k4500},
    {132, "LeftFootThumb1", k4500},
    {133, "LeftFootThumb2", k4500},
    {134, "LeftFootThumb3", k4500},
    {135, "LeftFootThumb4", k4500},
    {136, "LeftInFootIndex", k4500},
    {137, "LeftFootIndex1", k4500},
    {138, "LeftFootIndex2", k4500},
    {139, "LeftFootIndex3", k4500},
    {140, "LeftFootIndex4", k4500},
    {141, "LeftInFootMiddle", k4500},
    {142, "LeftFootMiddle1", k4500},
    {143, "LeftFootMiddle2", k4500},
    {144, "LeftFootMiddle3", k4500},
    {145, "LeftFootMiddle4", k4500},
    {146, "LeftInFootRing", k4500},
    {147, "LeftFootRing1", k4500},
    {148, "LeftFootRing2", k4500},
    {149, "LeftFootRing3", k4500},
    {150, "LeftFootRing4", k4500},
    {151, "LeftInFootPinky", k4500},
    {152, "LeftFootPinky1", k4500},
    {153, "LeftFootPinky2", k4500},
    {154, "LeftFootPinky3", k4500},
    {155, "LeftFootPinky4", k4500},
    {156, "LeftInFootExtraFinger", k4500},
    {157, "LeftFootExtraFinger1", k4500},
    {158, "LeftFootExtraFinger2", k4500},
    {159, "LeftFootExtraFinger3", k4500},
    {160, "LeftFootExtraFinger4", k4500},
};
// Row for row the mirror of the left foot, with each id 30 higher: index 11 is 142 on the left and
// 172 here.
constexpr ZCharacterNodeEntry kRightFootGroup[] = {
    {161, "RightInFootThumb", k4500},
    {162, "RightFootThumb1", k4500},
    {163, "RightFootThumb2", k4500},
    {164, "RightFootThumb3", k4500},
    {165, "RightFootThumb4", k4500},
    {166, "RightInFootIndex", k4500},
    {167, "RightFootIndex1", k4500},
    {168, "RightFootIndex2", k4500},
    {169, "RightFootIndex3", k4500},
    {170, "RightFootIndex4", k4500},
    {171, "RightInFootMiddle", k4500},
    {172, "RightFootMiddle1", k4500},
    {173, "RightFootMiddle2", k4500},
    {174, "RightFootMiddle3", k4500},
    {175, "RightFootMiddle4", k4500},
    {176, "RightInFootRing", k4500},
    {177, "RightFootRing1", k4500},
    {178, "RightFootRing2", k4500},
    {179, "RightFootRing3", k4500},
    {180, "RightFootRing4", k4500},
    {181, "RightInFootPinky", k4500},
    {182, "RightFootPinky1", k4500},
    {183, "RightFootPinky2", k4500},
    {184, "RightFootPinky3", k4500},
    {185, "RightFootPinky4", k4500},
    {186, "RightInFootExtraFinger", k4500},
    {187, "RightFootExtraFinger1", k4500},
    {188, "RightFootExtraFinger2", k4500},
    {189, "RightFootExtraFinger3", k4500},
    {190, "RightFootExtraFinger4", k4500},
};
// clang-format on

struct ZCharacterGroup
{
    // Name of the group as a whole; the node name searches compare member names and do not look at
    // it.
    const char* mBlockName;
    // Refers to one of the static arrays above and does not own it.
    const ZCharacterNodeEntry* mMembers;
    int mCount;
};

// Takes the array by reference so that its length is deduced; adding a row to a group updates
// mCount without further edits.
template <size_t N>
constexpr ZCharacterGroup Group(const char* block, const ZCharacterNodeEntry (&members)[N])
{
    return {block, members, static_cast<int>(N)};
}
// The position in this array is the group number callers pass in, so reordering the rows would
// renumber the groups.
constexpr ZCharacterGroup kGroups[kCharacterGroupCount] = {
    Group("BASE", kBaseGroup),
    Group("AUXILIARY", kAuxiliaryGroup),
    Group("SPINE", kSpineGroup),
    Group("ROLL", kRollGroup),
    Group("SPECIAL", kSpecialGroup),
    Group("LEFTHAND", kLeftHandGroup),
    Group("RIGHTHAND", kRightHandGroup),
    Group("PROPS", kPropsGroup),
    Group("GAMEMODEPARENT", kGameModeParentGroup),
    Group("NECK", kNeckGroup),
    Group("LEFTFOOT", kLeftFootGroup),
    Group("RIGHTFOOT", kRightFootGroup),
};

// Named, but in no group.
constexpr ZCharacterNodeEntry kReferenceNode = {kCharacterReferenceNodeId, "Reference", k4000};

// These ids come from the same number range as the nodes but must stay out of the groups, which
// GroupsAreConsistent checks. The position is the index that GetCharacterFloorContact takes.
constexpr ZCharacterFloorContact kFloorContacts[kCharacterFloorContactCount] = {
    {68, "LEFT_FLOOR"},
    {69, "RIGHT_FLOOR"},
    {88, "LEFT_HANDFLOOR"},
    {89, "RIGHT_HANDFLOOR"},
};

// clang-format off
constexpr const char* kEffectorNames[kEffectorCount] = {
    "HipsEffector",
    "LeftAnkleEffector",
    "RightAnkleEffector",
    "LeftWristEffector",
    "RightWristEffector",
    "LeftKneeEffector",
    "RightKneeEffector",
    "LeftElbowEffector",
    "RightElbowEffector",
    "ChestOriginEffector",
    "ChestEndEffector",
    "LeftFootEffector",
    "RightFootEffector",
    "LeftShoulderEffector",
    "RightShoulderEffector",
    "HeadEffector",
    "LeftHipEffector",
    "RightHipEffector",
    "LeftHandEffector",
    "RightHandEffector",
    "LeftHandThumbEffector",
    "LeftHandIndexEffector",
    "LeftHandMiddleEffector",
    "LeftHandRingEffector",
    "LeftHandPinkyEffector",
    "LeftHandExtraFingerEffector",
    "RightHandThumbEffector",
    "RightHandIndexEffector",
    "RightHandMiddleEffector",
    "RightHandRingEffector",
    "RightHandPinkyEffector",
    "RightHandExtraFingerEffector",
    "LeftFootThumbEffector",
    "LeftFootIndexEffector",
    "LeftFootMiddleEffector",
    "LeftFootRingEffector",
    "LeftFootPinkyEffector",
    "LeftFootExtraFingerEffector",
    "RightFootThumbEffector",
    "RightFootIndexEffector",
    "RightFootMiddleEffector",
    "RightFootRingEffector",
    "RightFootPinkyEffector",
    "RightFootExtraFingerEffector"
};
// clang-format on

constexpr const char* kPostureNames[] = {"Biped", "Quadruped"};
// In these name lists the position is the enum value, so a value means something only together
// with its table: "Auto" is 1 here but 0 in kAutoUserNames.
constexpr const char* kOffAutoUserNames[] = {"Off", "Auto", "User"};
constexpr const char* kAutoUserNames[] = {"Auto", "User"};
constexpr const char* kRollExtractionNames[] = {"Relative", "Absolute"};
constexpr const char* kFootFloorPivotNames[] = {"Auto", "Ankle", "Toes"};
constexpr const char* kHandFloorPivotNames[] = {"Auto", "Wrist", "Fingers"};
constexpr const char* kFootFloorContactNames[] = {"Normal", "Ankle", "ToeBase", "Hoof"};
constexpr const char* kHandFloorContactNames[] = {"Normal", "Wrist", "FingerBase", "Hoof"};
// Three separate values, not bit flags: the combined choice is simply value 2.
constexpr const char* kFingerContactNames[] = {"Sticky", "Spread", "Sticky & Spread"};
constexpr const char* kHipsTranslationNames[] = {"World Rigid", "Body Rigid"};
constexpr const char* kContactBehaviourNames[] = {"Never Sync", "Sync On Key", "Always Sync"};

// A name list with its length, needed because the lists differ in size, from two to four names.
struct ZEnumNames
{
    const char* const* mNames;
    int mCount;
};
// Deduces the length from the array, as Group does for node rows, so a list can grow without a
// separate count.
template <size_t N> constexpr ZEnumNames Names(const char* const (&names)[N])
{
    return {names, static_cast<int>(N)};
}
// In the order of ECharacterEnumTable.
constexpr ZEnumNames kEnumTables[eCharacterEnumTableCount] = {
    Names(kPostureNames),          Names(kOffAutoUserNames),      Names(kAutoUserNames),
    Names(kRollExtractionNames),   Names(kFootFloorPivotNames),   Names(kHandFloorPivotNames),
    Names(kFootFloorContactNames), Names(kHandFloorContactNames), Names(kFingerContactNames),
    Names(kHipsTranslationNames),  Names(kContactBehaviourNames),
};

// The group is tested first, and the short-circuit keeps kGroups[group] from being read with a bad
// number.
constexpr bool IsValidMember(int group, int index)
{
    return group >= 0 && group < kCharacterGroupCount && index >= 0 && index < kGroups[group].mCount;
}

// Every id belongs to at most one group, and the grouped ids are all named.
constexpr bool GroupsAreConsistent()
{
    int total = 0;
    bool seen[kCharacterNodeIdCount] = {};
    for (const ZCharacterGroup& group : kGroups)
        for (int i = 0; i < group.mCount; ++i)
        {
            const int id = group.mMembers[i].mNodeId;
            // The range tests must come before seen[id], which they protect. A repeated id fails
            // whether the two rows are in the same group or in different ones.
            if (id < 0 || id >= kCharacterNodeIdCount || seen[id] || id == kCharacterReferenceNodeId)
                return false;
            seen[id] = true;
            ++total;
        }
    // No range test here: an out-of-range contact id would make the constant evaluation itself
    // fail, which also stops the build.
    for (const ZCharacterFloorContact& contact : kFloorContacts)
        if (seen[contact.mNodeId]) return false;
    // Catches a row dropped or added without adjusting the constant. The twelve tables list 186
    // rows.
    return total == kCharacterGroupedNodeCount;
}
// Runs the check while compiling, so an inconsistent table edit never reaches run time.
static_assert(GroupsAreConsistent(), "node groups overlap or miss ids");

constexpr std::array<int, kCharacterNamedNodeCount> BuildNamedNodeIds()
{
    // Marks first and collects afterwards, so the result is in ascending id order although the
    // groups are not: position 4 yields id 4, which comes from the auxiliary group.
    bool named[kCharacterNodeIdCount] = {};
    for (const ZCharacterGroup& group : kGroups)
        for (int i = 0; i < group.mCount; ++i)
            named[group.mMembers[i].mNodeId] = true;
    // Added by hand because no group contains it.
    named[kCharacterReferenceNodeId] = true;
    std::array<int, kCharacterNamedNodeCount> ids{};
    int k = 0;
    // The number of marked ids must equal kCharacterNamedNodeCount. With one too many, the write
    // past the array is rejected during constant evaluation; with too few, the tail would keep
    // zeros, which is also the id of "Hips".
    for (int id = 0; id < kCharacterNodeIdCount; ++id)
        if (named[id]) ids[k++] = id;
    return ids;
}
// Built at compile time, so GetCharacterNamedNodeId is a plain array read.
constexpr std::array<int, kCharacterNamedNodeCount> kNamedNodeIds = BuildNamedNodeIds();

// The grouped member of that id, or the reference node's own record.
const ZCharacterNodeEntry* FindNamedNode(int nodeId)
{
    int group = 0;
    int index = 0;
    if (FindCharacterGroupIndexByElement(nodeId, group, index)) return &kGroups[group].mMembers[index];
    return nodeId == kReferenceNode.mNodeId ? &kReferenceNode : nullptr;
}
} // namespace

// Returns null for an index out of range, otherwise a pointer into the static table.
const ZCharacterFloorContact* GetCharacterFloorContact(int index)
{
    return index >= 0 && index < kCharacterFloorContactCount ? &kFloorContacts[index] : nullptr;
}

const char* GetCharacterEnumValueName(ECharacterEnumTable table, int value)
{
    // Both ends are tested because an enum argument can be cast from any integer, and
    // eCharacterEnumTableCount is itself not a table.
    if (table < 0 || table >= eCharacterEnumTableCount) return nullptr;
    const ZEnumNames& names = kEnumTables[table];
    return value >= 0 && value < names.mCount ? names.mNames[value] : nullptr;
}

// An unknown table counts as empty, so a loop over its values does nothing.
int GetCharacterEnumValueCount(ECharacterEnumTable table)
{
    return table >= 0 && table < eCharacterEnumTableCount ? kEnumTables[table].mCount : 0;
}

int GetCharacterGroupCount(int group)
{
    return group >= 0 && group < kCharacterGroupCount ? kGroups[group].mCount : 0;
}

// Failure is -1 rather than 0, since 0 is a real id.
int GetCharacterGroupElementByIndex(int group, int index)
{
    return IsValidMember(group, index) ? kGroups[group].mMembers[index].mNodeId : -1;
}

const char* GetCharacterGroupNameByIndex(int group, int index)
{
    return IsValidMember(group, index) ? kGroups[group].mMembers[index].mName : nullptr;
}

// Failure is 0, which no row uses as its version. For example, (1, 5) is "LeftFingerBase" and
// gives 4500.
int GetCharacterGroupVersionByIndex(int group, int index)
{
    return IsValidMember(group, index) ? kGroups[group].mMembers[index].mVersion : 0;
}

const char* GetCharacterGroupBlockName(int group)
{
    return group >= 0 && group < kCharacterGroupCount ? kGroups[group].mBlockName : nullptr;
}

// With limitGroups set, group is also an input: the last group to search, inclusive. Passing 2
// searches BASE, AUXILIARY and SPINE, so "Neck1" in group 9 is not found. Matching is exact and
// case-sensitive, and on failure group and index keep their values.
bool FindCharacterGroupIndexByName(const char* name, bool limitGroups, int& group, int& index)
{
    if (!name) return false;
    int last = kCharacterGroupCount - 1;
    // A limit beyond the last group is cut back to it; a negative one leaves the loop below with
    // nothing to search.
    if (limitGroups) last = group < last ? group : last;
    for (int g = 0; g <= last; ++g)
        for (int i = 0; i < kGroups[g].mCount; ++i)
            if (std::strcmp(kGroups[g].mMembers[i].mName, name) == 0)
            {
                group = g;
                index = i;
                return true;
            }
    return false;
}

// Linear search over all the rows; an id has at most one match because the groups are disjoint.
// Both outputs stay untouched on failure, and the reference node is not found here, which is why
// FindNamedNode handles it separately.
bool FindCharacterGroupIndexByElement(int nodeId, int& group, int& index)
{
    for (int g = 0; g < kCharacterGroupCount; ++g)
        for (int i = 0; i < kGroups[g].mCount; ++i)
            if (kGroups[g].mMembers[i].mNodeId == nodeId)
            {
                group = g;
                index = i;
                return true;
            }
    return false;
}

// Accepts grouped ids and the reference node. When the id has no name, the caller's pointer is
// left as it was, so test the result before using it.
bool GetCharacterNodeNameFromNodeId(int nodeId, const char*& name)
{
    const ZCharacterNodeEntry* node = FindNamedNode(nodeId);
    if (node) name = node->mName;
    return node != nullptr;
}

// Resolves the id as the name lookup does, so both succeed for exactly the same ids; version is
// written only on success.
bool GetCharacterNodeVersionFromNodeId(int nodeId, int& version)
{
    const ZCharacterNodeEntry* node = FindNamedNode(nodeId);
    if (node) version = node->mVersion;
    return node != nullptr;
}

// Inverse of GetCharacterNodeNameFromNodeId: "Spine2" is found at group 2, index 1, which gives
// 29. A null name fails the group search and is then kept from strcmp by the test in the second
// branch. On failure nodeId is unchanged.
bool GetCharacterNodeIdFromNodeName(const char* name, int& nodeId)
{
    int group = 0;
    int index = 0;
    if (FindCharacterGroupIndexByName(name, false, group, index))
        nodeId = kGroups[group].mMembers[index].mNodeId;
    else if (name && std::strcmp(name, kReferenceNode.mName) == 0)
        nodeId = kReferenceNode.mNodeId;
    else
        return false;
    return true;
}

// The argument is a position in the ascending list of named ids, not an id; counting k up from 0
// until -1 visits each named node once.
int GetCharacterNamedNodeId(int k)
{
    return k >= 0 && k < kCharacterNamedNodeCount ? kNamedNodeIds[k] : -1;
}

// The effector id is the position in kEffectorNames, a numbering separate from the node ids: 0 is
// "HipsEffector" here and "Hips" there.
const char* GetEffectorNameFromId(int effectorId)
{
    return effectorId >= 0 && effectorId < kEffectorCount ? kEffectorNames[effectorId] : nullptr;
}

// Returns -1 for a null or unknown name. The full name is needed, including the "Effector" ending:
// "HeadEffector" gives 15, "Head" gives -1.
int GetEffectorIdFromName(const char* name)
{
    if (!name) return -1;
    for (int id = 0; id < kEffectorCount; ++id)
        if (std::strcmp(kEffectorNames[id], name) == 0) return id;
    return -1;
}
} // namespace vyxplugins_200602_ZCharacterDef
