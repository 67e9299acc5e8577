#pragma once
// The fixed vocabulary every character shares: node ids 0 to 190 with their names and the
// twelve groups that list them, the 44 effector names of a control set, and the value names of
// the character enumerations.
#include <cstdint>

namespace vyxplugins_200602_ZCharacterDef
{
constexpr int kCharacterNodeIdCount = 191; // node ids 0 to 190
constexpr int kCharacterGroupCount = 12;
constexpr int kCharacterGroupedNodeCount = 186;
constexpr int kCharacterNamedNodeCount = 187; // the grouped ids and "Reference"
constexpr int kCharacterReferenceNodeId = 67;
constexpr int kEffectorCount = 44; // effector ids 0 to 43

// The four contact nodes without a name, and the blocks in which writers store their links.
struct ZCharacterFloorContact
{
    int mNodeId;
    const char* mBlockName;
};
constexpr int kCharacterFloorContactCount = 4;
const ZCharacterFloorContact* GetCharacterFloorContact(int index); // null outside 0 to 3

enum kCharacterPosture : int32_t
{
    kCharacterPostureBiped = 0,
    kCharacterPostureQuadruped = 1
};
enum kCharacterOffAutoUser : int32_t
{
    kCharacterOffAutoUserOff = 0,
    kCharacterOffAutoUserAuto = 1,
    kCharacterOffAutoUserUser = 2
};
enum kCharacterAutoUser : int32_t
{
    kCharacterAutoUserAuto = 0,
    kCharacterAutoUserUser = 1
};
enum kCharacterRollExtractionMode : int32_t
{
    kCharacterRollExtractionRelative = 0,
    kCharacterRollExtractionAbsolute = 1
};
enum kCharacterFloorPivot : int32_t
{
    kCharacterFloorPivotAuto = 0,
    kCharacterFloorPivotAnkleOrWrist = 1,
    kCharacterFloorPivotToesOrFingers = 2
};
enum kCharacterFloorContactType : int32_t
{
    kCharacterFloorContactNormal = 0,
    kCharacterFloorContactAnkleOrWrist = 1,
    kCharacterFloorContactToeOrFingerBase = 2,
    kCharacterFloorContactHoof = 3
};
enum kCharacterFingerContactMode : int32_t
{
    kCharacterFingerContactSticky = 0,
    kCharacterFingerContactSpread = 1,
    kCharacterFingerContactStickyAndSpread = 2
};
enum kCharacterHipsTranslationMode : int32_t
{
    kCharacterHipsTranslationWorldRigid = 0,
    kCharacterHipsTranslationBodyRigid = 1
};
enum kCharacterContactBehaviour : int32_t
{
    kCharacterContactNeverSync = 0,
    kCharacterContactSyncOnKey = 1,
    kCharacterContactAlwaysSync = 2
};

// The value-name tables: one per enumeration, two (feet, hands) for the floor pivot and the
// floor contact type.
enum ECharacterEnumTable : int32_t
{
    eCharacterEnumPosture = 0,
    eCharacterEnumOffAutoUser,
    eCharacterEnumAutoUser,
    eCharacterEnumRollExtractionMode,
    eCharacterEnumFootFloorPivot,
    eCharacterEnumHandFloorPivot,
    eCharacterEnumFootFloorContactType,
    eCharacterEnumHandFloorContactType,
    eCharacterEnumFingerContactMode,
    eCharacterEnumHipsTranslationMode,
    eCharacterEnumContactBehaviour,
    eCharacterEnumTableCount
};
// The name of a value, or null for a value outside the table (or an unknown table).
const char* GetCharacterEnumValueName(ECharacterEnumTable table, int value);
// The number of values of a table; 0 for an unknown table.
int GetCharacterEnumValueCount(ECharacterEnumTable table);

// Node groups. Out of range, the accessors answer 0, -1, null and 0 respectively.
int GetCharacterGroupCount(int group);
int GetCharacterGroupElementByIndex(int group, int index);
const char* GetCharacterGroupNameByIndex(int group, int index);
int GetCharacterGroupVersionByIndex(int group, int index);
// The block name writers give the group ("BASE" ...); null out of range.
const char* GetCharacterGroupBlockName(int group);

// With limitGroups, searches groups 0 up to and including the group passed in. Exact,
// case-sensitive names; group and index are left alone when nothing matches.
bool FindCharacterGroupIndexByName(const char* name, bool limitGroups, int& group, int& index);
bool FindCharacterGroupIndexByElement(int nodeId, int& group, int& index);
// These three also know id 67, "Reference", version 4000.
bool GetCharacterNodeNameFromNodeId(int nodeId, const char*& name);
bool GetCharacterNodeVersionFromNodeId(int nodeId, int& version);
bool GetCharacterNodeIdFromNodeName(const char* name, int& nodeId);

// The named node ids in increasing order (k from 0 to 186): the ids that get a link property
// on the character and a node list on the control-set plug. -1 out of range.
int GetCharacterNamedNodeId(int k);

// Effectors: null for an id outside 0 to 43; -1 for a name that is not in the table.
const char* GetEffectorNameFromId(int effectorId);
int GetEffectorIdFromName(const char* name);
} // namespace vyxplugins_200602_ZCharacterDef
