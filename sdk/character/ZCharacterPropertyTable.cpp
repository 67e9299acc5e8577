/*
 * Ties the properties a character exposes to the entries of the solver settings. One list declares
 * the properties in registration order; compile-time code derives from it the order of the
 * accessor slots and the rows pairing each mirrored entry with its value and mode property.
 * Reading and writing take one declaration and a set of values, and its type, mirror and access
 * decide what is fetched or stored. Separate small tables name the link properties of the nodes
 * and the input lists. Tables built at run time are filled on first use and then stay unchanged.
 */
#include "sdk/character/ZCharacterPropertyTable.h"

#include "sdk/character/ZCharacterPropertyDefinition.h"
#include "sdk/character/ZCharacterPropertyValues.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZCharacterDef;

namespace
{
// Short aliases that keep each declaration on one line. The type decides how a number is
// normalised when written and how many entries a property covers: a vector takes three in a row,
// the others one.
constexpr ECharacterPropertyType kBool = eCharacterPropertyBool;
constexpr ECharacterPropertyType kDouble = eCharacterPropertyDouble;
constexpr ECharacterPropertyType kVector = eCharacterPropertyVector;
constexpr ECharacterPropertyType kEnum = eCharacterPropertyEnum;
// The table count lies one past the last real table, so it serves as the mark for properties that
// are not enumerations; the value-name lookups treat it as an unknown table.
constexpr ECharacterEnumTable kNoEnum = eCharacterEnumTableCount;
// A plain property may mirror an entry and be read from it, but WriteCharacterPropertyValue only
// normalises its value and stores nothing. ScaleCompensation is one of these.
constexpr ECharacterPropertyAccess kPlain = eCharacterPropertyPlain;
// Stored into the values on writing. In the list below no property that is stored on writing is
// animatable; the animatable ones are all plain or getter-only.
constexpr ECharacterPropertyAccess kWriteBack = eCharacterPropertyWriteBack;
// Limited to the minimum and maximum of the declaration, then stored. These limits are separate
// from those of the definition: FootBottomToAnkle is held to 0.01 to 1000 here, while its entry
// allows 0 to 10000.
constexpr ECharacterPropertyAccess kClamped = eCharacterPropertyClamped;
// Has no setter slot. WriteCharacterPropertyValue stores nothing for such a property either.
constexpr ECharacterPropertyAccess kGetterOnly = eCharacterPropertyGetterOnly;
// Goes with an entry of -1, which only Active, Lock and Weight have. They have no solver setting
// behind them and read as the default in their declaration.
constexpr ECharacterPropertyMirror kNone = eCharacterMirrorNone;
// An entry holds a number and a mode, and one property mirrors one of the two. ScaleCompensation
// and ScaleCompensationMode both name entry 3 and differ in this column.
constexpr ECharacterPropertyMirror kValue = eCharacterMirrorValue;
// Used for on/off switches as well as for Off, Auto, User choices. ApplyLimits, for example, is
// the mode of entry 8, and no property mirrors the number of that entry.
constexpr ECharacterPropertyMirror kMode = eCharacterMirrorMode;

// Registration order: {name, type, enumeration, access, animatable, entry, mirror, clamp
// minimum, clamp maximum, default without an entry}.
// clang-format off
constexpr ZCharacterPropertyDeclaration kDeclarations[kCharacterDeclaredPropertyCount] = {
    {"Active", kBool, kNoEnum, kPlain, false, -1, kNone, 0.0, 0.0, 1.0},
    {"Lock", kBool, kNoEnum, kPlain, false, -1, kNone, 0.0, 0.0, 0.0},
    {"Weight", kDouble, kNoEnum, kPlain, true, -1, kNone, 0.0, 0.0, 100.0},
    {"PullIterationCount", kDouble, kNoEnum, kClamped, false, 0, kValue, 0.0, 30.0},
    {"Posture", kEnum, eCharacterEnumPosture, kWriteBack, false, 1, kValue},
    {"ForceActorSpace", kBool, kNoEnum, kWriteBack, false, 2, kMode},
    {"ScaleCompensation", kDouble, kNoEnum, kPlain, true, 3, kValue},
    {"ScaleCompensationMode", kEnum, eCharacterEnumOffAutoUser, kWriteBack, false, 3, kMode},
    {"HipsHeightCompensation", kDouble, kNoEnum, kPlain, true, 4, kValue},
    {"HipsHeightCompensationMode", kEnum, eCharacterEnumOffAutoUser, kWriteBack, false, 4, kMode},
    {"AnkleHeightCompensation", kDouble, kNoEnum, kPlain, true, 5, kValue},
    {"AnkleHeightCompensationMode", kEnum, eCharacterEnumOffAutoUser, kWriteBack, false, 5, kMode},
    {"AnkleProximityCompensation", kDouble, kNoEnum, kPlain, true, 6, kValue},
    {"AnkleProximityCompensationMode", kEnum, eCharacterEnumOffAutoUser, kWriteBack, false, 6, kMode},
    {"MassCenterCompensation", kDouble, kNoEnum, kGetterOnly, true, 7, kValue},
    {"ApplyLimits", kBool, kNoEnum, kWriteBack, false, 8, kMode},
    {"ChestReduction", kDouble, kNoEnum, kGetterOnly, true, 9, kValue},
    {"CollarReduction", kDouble, kNoEnum, kGetterOnly, true, 10, kValue},
    {"NeckReduction", kDouble, kNoEnum, kGetterOnly, true, 11, kValue},
    {"HeadReduction", kDouble, kNoEnum, kGetterOnly, true, 12, kValue},
    {"ReachActorLeftAnkle", kDouble, kNoEnum, kGetterOnly, true, 13, kValue},
    {"ReachActorRightAnkle", kDouble, kNoEnum, kGetterOnly, true, 14, kValue},
    {"ReachActorLeftKnee", kDouble, kNoEnum, kGetterOnly, true, 15, kValue},
    {"ReachActorRightKnee", kDouble, kNoEnum, kGetterOnly, true, 16, kValue},
    {"ReachActorChest", kDouble, kNoEnum, kGetterOnly, true, 17, kValue},
    {"ReachActorHead", kDouble, kNoEnum, kGetterOnly, true, 18, kValue},
    {"ReachActorLeftWrist", kDouble, kNoEnum, kGetterOnly, true, 19, kValue},
    {"ReachActorRightWrist", kDouble, kNoEnum, kGetterOnly, true, 20, kValue},
    {"ReachActorLeftElbow", kDouble, kNoEnum, kGetterOnly, true, 21, kValue},
    {"ReachActorRightElbow", kDouble, kNoEnum, kGetterOnly, true, 22, kValue},
    {"ReachActorLeftFingerBase", kDouble, kNoEnum, kGetterOnly, true, 23, kValue},
    {"ReachActorRightFingerBase", kDouble, kNoEnum, kGetterOnly, true, 24, kValue},
    {"ReachActorLeftToesBase", kDouble, kNoEnum, kGetterOnly, true, 25, kValue},
    {"ReachActorRightToesBase", kDouble, kNoEnum, kGetterOnly, true, 26, kValue},
    {"ReachActorLeftFingerBaseRotation", kDouble, kNoEnum, kGetterOnly, true, 27, kValue},
    {"ReachActorRightFingerBaseRotation", kDouble, kNoEnum, kGetterOnly, true, 28, kValue},
    {"ReachActorLeftToesBaseRotation", kDouble, kNoEnum, kGetterOnly, true, 29, kValue},
    {"ReachActorRightToesBaseRotation", kDouble, kNoEnum, kGetterOnly, true, 30, kValue},
    {"ReachActorLeftAnkleRotation", kDouble, kNoEnum, kGetterOnly, true, 31, kValue},
    {"ReachActorRightAnkleRotation", kDouble, kNoEnum, kGetterOnly, true, 32, kValue},
    {"ReachActorHeadRotation", kDouble, kNoEnum, kGetterOnly, true, 33, kValue},
    {"ReachActorLeftWristRotation", kDouble, kNoEnum, kGetterOnly, true, 34, kValue},
    {"ReachActorRightWristRotation", kDouble, kNoEnum, kGetterOnly, true, 35, kValue},
    {"ReachActorChestRotation", kDouble, kNoEnum, kGetterOnly, true, 36, kValue},
    {"ReachActorLowerChestRotation", kDouble, kNoEnum, kGetterOnly, true, 37, kValue},
    {"HipsTOffset", kVector, kNoEnum, kGetterOnly, true, 38, kValue},
    {"ChestTOffset", kVector, kNoEnum, kGetterOnly, true, 41, kValue},
    {"LeftUpLegRoll", kDouble, kNoEnum, kPlain, true, 67, kValue},
    {"LeftUpLegRollMode", kBool, kNoEnum, kWriteBack, false, 67, kMode},
    {"LeftLegRoll", kDouble, kNoEnum, kPlain, true, 68, kValue},
    {"LeftLegRollMode", kBool, kNoEnum, kWriteBack, false, 68, kMode},
    {"RightUpLegRoll", kDouble, kNoEnum, kPlain, true, 69, kValue},
    {"RightUpLegRollMode", kBool, kNoEnum, kWriteBack, false, 69, kMode},
    {"RightLegRoll", kDouble, kNoEnum, kPlain, true, 70, kValue},
    {"RightLegRollMode", kBool, kNoEnum, kWriteBack, false, 70, kMode},
    {"LeftArmRoll", kDouble, kNoEnum, kPlain, true, 71, kValue},
    {"LeftArmRollMode", kBool, kNoEnum, kWriteBack, false, 71, kMode},
    {"LeftForeArmRoll", kDouble, kNoEnum, kPlain, true, 72, kValue},
    {"LeftForeArmRollMode", kBool, kNoEnum, kWriteBack, false, 72, kMode},
    {"RightArmRoll", kDouble, kNoEnum, kPlain, true, 73, kValue},
    {"RightArmRollMode", kBool, kNoEnum, kWriteBack, false, 73, kMode},
    {"RightForeArmRoll", kDouble, kNoEnum, kPlain, true, 74, kValue},
    {"RightForeArmRollMode", kBool, kNoEnum, kWriteBack, false, 74, kMode},
    {"RollExtractionMode", kEnum, eCharacterEnumRollExtractionMode, kWriteBack, false, 66, kValue},
    {"FootFloorContact", kBool, kNoEnum, kWriteBack, false, 44, kMode},
    {"FootAutomaticToes", kBool, kNoEnum, kWriteBack, false, 52, kMode},
    {"FootFloorPivot", kEnum, eCharacterEnumFootFloorPivot, kWriteBack, false, 53, kValue},
    {"FootBottomToAnkle", kDouble, kNoEnum, kClamped, false, 45, kValue, 0.01, 1000.0},
    {"FootBackToAnkle", kDouble, kNoEnum, kClamped, false, 46, kValue, 0.01, 1000.0},
    {"FootMiddleToAnkle", kDouble, kNoEnum, kClamped, false, 47, kValue, 0.01, 1000.0},
    {"FootFrontToMiddle", kDouble, kNoEnum, kClamped, false, 48, kValue, 0.01, 1000.0},
    {"FootInToAnkle", kDouble, kNoEnum, kClamped, false, 49, kValue, 0.01, 1000.0},
    {"FootOutToAnkle", kDouble, kNoEnum, kClamped, false, 50, kValue, 0.01, 1000.0},
    {"FootContactSize", kDouble, kNoEnum, kClamped, false, 51, kValue, 0.01, 1000.0},
    {"FootContactStiffness", kDouble, kNoEnum, kGetterOnly, true, 54, kValue},
    {"FootFingerContactRollStiffness", kDouble, kNoEnum, kGetterOnly, true, 173, kValue},
    {"HandFloorContact", kBool, kNoEnum, kWriteBack, false, 55, kMode},
    {"HandAutomaticFingers", kBool, kNoEnum, kWriteBack, false, 63, kMode},
    {"HandFloorPivot", kEnum, eCharacterEnumHandFloorPivot, kWriteBack, false, 64, kValue},
    {"HandBottomToWrist", kDouble, kNoEnum, kClamped, false, 56, kValue, 0.01, 1000.0},
    {"HandBackToWrist", kDouble, kNoEnum, kClamped, false, 57, kValue, 0.01, 1000.0},
    {"HandMiddleToWrist", kDouble, kNoEnum, kClamped, false, 58, kValue, 0.01, 1000.0},
    {"HandFrontToMiddle", kDouble, kNoEnum, kClamped, false, 59, kValue, 0.01, 1000.0},
    {"HandInToWrist", kDouble, kNoEnum, kClamped, false, 60, kValue, 0.01, 1000.0},
    {"HandOutToWrist", kDouble, kNoEnum, kClamped, false, 61, kValue, 0.01, 1000.0},
    {"HandContactSize", kDouble, kNoEnum, kClamped, false, 62, kValue, 0.01, 1000.0},
    {"HandContactStiffness", kDouble, kNoEnum, kGetterOnly, true, 65, kValue},
    {"HandFingerContactRollStiffness", kDouble, kNoEnum, kGetterOnly, true, 169, kValue},
    {"CtrlPullLeftToeBase", kDouble, kNoEnum, kGetterOnly, true, 89, kValue},
    {"CtrlPullLeftFoot", kDouble, kNoEnum, kGetterOnly, true, 90, kValue},
    {"CtrlPullLeftKnee", kDouble, kNoEnum, kGetterOnly, true, 91, kValue},
    {"CtrlPullRightToeBase", kDouble, kNoEnum, kGetterOnly, true, 92, kValue},
    {"CtrlPullRightFoot", kDouble, kNoEnum, kGetterOnly, true, 93, kValue},
    {"CtrlPullRightKnee", kDouble, kNoEnum, kGetterOnly, true, 94, kValue},
    {"CtrlPullLeftFingerBase", kDouble, kNoEnum, kGetterOnly, true, 95, kValue},
    {"CtrlPullLeftHand", kDouble, kNoEnum, kGetterOnly, true, 96, kValue},
    {"CtrlPullLeftElbow", kDouble, kNoEnum, kGetterOnly, true, 97, kValue},
    {"CtrlPullRightFingerBase", kDouble, kNoEnum, kGetterOnly, true, 98, kValue},
    {"CtrlPullRightHand", kDouble, kNoEnum, kGetterOnly, true, 99, kValue},
    {"CtrlPullRightElbow", kDouble, kNoEnum, kGetterOnly, true, 100, kValue},
    {"CtrlChestPullLeftHand", kDouble, kNoEnum, kGetterOnly, true, 101, kValue},
    {"CtrlChestPullRightHand", kDouble, kNoEnum, kGetterOnly, true, 102, kValue},
    {"CtrlPullHead", kDouble, kNoEnum, kGetterOnly, true, 103, kValue},
    {"CtrlResistHipsPosition", kDouble, kNoEnum, kGetterOnly, true, 104, kValue},
    {"CtrlEnforceGravity", kDouble, kNoEnum, kGetterOnly, true, 105, kValue},
    {"CtrlResistHipsOrientation", kDouble, kNoEnum, kGetterOnly, true, 106, kValue},
    {"CtrlResistChestPosition", kDouble, kNoEnum, kGetterOnly, true, 107, kValue},
    {"CtrlResistChestOrientation", kDouble, kNoEnum, kGetterOnly, true, 108, kValue},
    {"CtrlResistLeftCollar", kDouble, kNoEnum, kGetterOnly, true, 109, kValue},
    {"CtrlResistRightCollar", kDouble, kNoEnum, kGetterOnly, true, 110, kValue},
    {"CtrlResistLeftKnee", kDouble, kNoEnum, kGetterOnly, true, 111, kValue},
    {"CtrlResistMaximumExtensionLeftKnee", kDouble, kNoEnum, kGetterOnly, true, 112, kValue},
    {"CtrlResistCompressionFactorLeftKnee", kDouble, kNoEnum, kGetterOnly, true, 113, kValue},
    {"CtrlResistRightKnee", kDouble, kNoEnum, kGetterOnly, true, 114, kValue},
    {"CtrlResistMaximumExtensionRightKnee", kDouble, kNoEnum, kGetterOnly, true, 115, kValue},
    {"CtrlResistCompressionFactorRightKnee", kDouble, kNoEnum, kGetterOnly, true, 116, kValue},
    {"CtrlResistLeftElbow", kDouble, kNoEnum, kGetterOnly, true, 117, kValue},
    {"CtrlResistMaximumExtensionLeftElbow", kDouble, kNoEnum, kGetterOnly, true, 118, kValue},
    {"CtrlResistCompressionFactorLeftElbow", kDouble, kNoEnum, kGetterOnly, true, 119, kValue},
    {"CtrlResistRightElbow", kDouble, kNoEnum, kGetterOnly, true, 120, kValue},
    {"CtrlResistMaximumExtensionRightElbow", kDouble, kNoEnum, kGetterOnly, true, 121, kValue},
    {"CtrlResistCompressionFactorRightElbow", kDouble, kNoEnum, kGetterOnly, true, 122, kValue},
    {"CtrlSpineStiffness", kDouble, kNoEnum, kGetterOnly, true, 123, kValue},
    {"CtrlNeckStiffness", kDouble, kNoEnum, kGetterOnly, true, 124, kValue},
    {"MirrorMode", kBool, kNoEnum, kWriteBack, false, 125, kMode},
    {"ShoulderCorrection", kDouble, kNoEnum, kGetterOnly, true, 127, kValue},
    {"LeftKneeKillPitch", kBool, kNoEnum, kWriteBack, false, 128, kMode},
    {"RightKneeKillPitch", kBool, kNoEnum, kWriteBack, false, 129, kMode},
    {"LeftElbowKillPitch", kBool, kNoEnum, kWriteBack, false, 130, kMode},
    {"RightElbowKillPitch", kBool, kNoEnum, kWriteBack, false, 131, kMode},
    {"HipsTranslationMode", kEnum, eCharacterEnumHipsTranslationMode, kWriteBack, false, 132, kValue},
    {"WriteReference", kBool, kNoEnum, kWriteBack, false, 175, kMode},
    {"SyncMode", kBool, kNoEnum, kWriteBack, false, 176, kMode},
    {"Damping", kDouble, kNoEnum, kGetterOnly, true, 75, kValue},
    {"OrientationDamping", kDouble, kNoEnum, kPlain, true, 76, kValue},
    {"OrientationDampingMode", kEnum, eCharacterEnumOffAutoUser, kWriteBack, false, 76, kMode},
    {"DisplacementDamping", kDouble, kNoEnum, kPlain, true, 77, kValue},
    {"DisplacementDampingMode", kEnum, eCharacterEnumOffAutoUser, kWriteBack, false, 77, kMode},
    {"DisplacementMemory", kDouble, kNoEnum, kPlain, true, 78, kValue},
    {"DisplacementMemoryMode", kEnum, eCharacterEnumAutoUser, kWriteBack, false, 78, kMode},
    {"HipsDisplacementDamping", kDouble, kNoEnum, kPlain, true, 79, kValue},
    {"HipsDisplacementDampingMode", kEnum, eCharacterEnumAutoUser, kWriteBack, false, 79, kMode},
    {"AnkleDisplacementDamping", kDouble, kNoEnum, kPlain, true, 80, kValue},
    {"AnkleDisplacementDampingMode", kEnum, eCharacterEnumAutoUser, kWriteBack, false, 80, kMode},
    {"WristDisplacementDamping", kDouble, kNoEnum, kPlain, true, 81, kValue},
    {"WristDisplacementDampingMode", kEnum, eCharacterEnumAutoUser, kWriteBack, false, 81, kMode},
    {"Stabilization", kDouble, kNoEnum, kGetterOnly, true, 82, kValue},
    {"AnkleStabilizationTime", kDouble, kNoEnum, kPlain, true, 83, kValue},
    {"AnkleStabilizationTimeMode", kEnum, eCharacterEnumAutoUser, kWriteBack, false, 83, kMode},
    {"AnkleStabilizationPerimeter", kDouble, kNoEnum, kPlain, true, 84, kValue},
    {"AnkleStabilizationPerimeterMode", kEnum, eCharacterEnumAutoUser, kWriteBack, false, 84, kMode},
    {"AnkleStabilizationAngularPerimeter", kDouble, kNoEnum, kPlain, true, 85, kValue},
    {"AnkleStabilizationAngularPerimeterMode", kEnum, eCharacterEnumOffAutoUser, kWriteBack, false, 85, kMode},
    {"AnkleStabilizationFloorProximity", kDouble, kNoEnum, kPlain, true, 86, kValue},
    {"AnkleStabilizationFloorProximityMode", kEnum, eCharacterEnumOffAutoUser, kWriteBack, false, 86, kMode},
    {"AnkleStabilizationDamping", kDouble, kNoEnum, kPlain, true, 87, kValue},
    {"AnkleStabilizationDampingMode", kEnum, eCharacterEnumOffAutoUser, kWriteBack, false, 87, kMode},
    {"AnkleStabilizationRecoveryTime", kDouble, kNoEnum, kPlain, true, 88, kValue},
    {"AnkleStabilizationRecoveryTimeMode", kEnum, eCharacterEnumOffAutoUser, kWriteBack, false, 88, kMode},
    {"LeftHandThumbTip", kDouble, kNoEnum, kClamped, false, 141, kValue, 0.01, 1000.0},
    {"LeftHandIndexTip", kDouble, kNoEnum, kClamped, false, 142, kValue, 0.01, 1000.0},
    {"LeftHandMiddleTip", kDouble, kNoEnum, kClamped, false, 143, kValue, 0.01, 1000.0},
    {"LeftHandRingTip", kDouble, kNoEnum, kClamped, false, 144, kValue, 0.01, 1000.0},
    {"LeftHandPinkyTip", kDouble, kNoEnum, kClamped, false, 145, kValue, 0.01, 1000.0},
    {"LeftHandExtraFingerTip", kDouble, kNoEnum, kClamped, false, 146, kValue, 0.01, 1000.0},
    {"RightHandThumbTip", kDouble, kNoEnum, kClamped, false, 147, kValue, 0.01, 1000.0},
    {"RightHandIndexTip", kDouble, kNoEnum, kClamped, false, 148, kValue, 0.01, 1000.0},
    {"RightHandMiddleTip", kDouble, kNoEnum, kClamped, false, 149, kValue, 0.01, 1000.0},
    {"RightHandRingTip", kDouble, kNoEnum, kClamped, false, 150, kValue, 0.01, 1000.0},
    {"RightHandPinkyTip", kDouble, kNoEnum, kClamped, false, 151, kValue, 0.01, 1000.0},
    {"RightHandExtraFingerTip", kDouble, kNoEnum, kClamped, false, 152, kValue, 0.01, 1000.0},
    {"LeftFootThumbTip", kDouble, kNoEnum, kClamped, false, 153, kValue, 0.01, 1000.0},
    {"LeftFootIndexTip", kDouble, kNoEnum, kClamped, false, 154, kValue, 0.01, 1000.0},
    {"LeftFootMiddleTip", kDouble, kNoEnum, kClamped, false, 155, kValue, 0.01, 1000.0},
    {"LeftFootRingTip", kDouble, kNoEnum, kClamped, false, 156, kValue, 0.01, 1000.0},
    {"LeftFootPinkyTip", kDouble, kNoEnum, kClamped, false, 157, kValue, 0.01, 1000.0},
    {"LeftFootExtraFingerTip", kDouble, kNoEnum, kClamped, false, 158, kValue, 0.01, 1000.0},
    {"RightFootThumbTip", kDouble, kNoEnum, kClamped, false, 159, kValue, 0.01, 1000.0},
    {"RightFootIndexTip", kDouble, kNoEnum, kClamped, false, 160, kValue, 0.01, 1000.0},
    {"RightFootMiddleTip", kDouble, kNoEnum, kClamped, false, 161, kValue, 0.01, 1000.0},
    {"RightFootRingTip", kDouble, kNoEnum, kClamped, false, 162, kValue, 0.01, 1000.0},
    {"RightFootPinkyTip", kDouble, kNoEnum, kClamped, false, 163, kValue, 0.01, 1000.0},
    {"RightFootExtraFingerTip", kDouble, kNoEnum, kClamped, false, 164, kValue, 0.01, 1000.0},
    {"FingerSolving", kBool, kNoEnum, kWriteBack, false, 165, kMode},
    {"FootFingerContact", kBool, kNoEnum, kWriteBack, false, 171, kMode},
    {"FootContactType", kEnum, eCharacterEnumFootFloorContactType, kWriteBack, false, 170, kValue},
    {"FootFingerContactMode", kEnum, eCharacterEnumFingerContactMode, kWriteBack, false, 172, kValue},
    {"HandFingerContact", kBool, kNoEnum, kWriteBack, false, 167, kMode},
    {"HandContactType", kEnum, eCharacterEnumHandFloorContactType, kWriteBack, false, 166, kValue},
    {"HandFingerContactMode", kEnum, eCharacterEnumFingerContactMode, kWriteBack, false, 168, kValue},
    {"ContactBehaviour", kEnum, eCharacterEnumContactBehaviour, kWriteBack, false, 174, kValue},
};
// clang-format on

// The accessor slots: a setter and a getter per property (the getter alone for getter-only
// properties), in this order.
// clang-format off
constexpr const char* kSlotOrder[kCharacterDeclaredPropertyCount] = {
    "Active",
    "Lock",
    "Weight",
    "PullIterationCount",
    "Posture",
    "ForceActorSpace",
    "ScaleCompensation",
    "ScaleCompensationMode",
    "HipsHeightCompensation",
    "HipsHeightCompensationMode",
    "AnkleHeightCompensation",
    "AnkleHeightCompensationMode",
    "AnkleProximityCompensation",
    "AnkleProximityCompensationMode",
    "MassCenterCompensation",
    "ApplyLimits",
    "ChestReduction",
    "CollarReduction",
    "NeckReduction",
    "HeadReduction",
    "ReachActorLeftAnkle",
    "ReachActorRightAnkle",
    "ReachActorLeftKnee",
    "ReachActorRightKnee",
    "ReachActorChest",
    "ReachActorHead",
    "ReachActorLeftWrist",
    "ReachActorRightWrist",
    "ReachActorLeftElbow",
    "ReachActorRightElbow",
    "ReachActorLeftFingerBase",
    "ReachActorRightFingerBase",
    "ReachActorLeftToesBase",
    "ReachActorRightToesBase",
    "ReachActorLeftFingerBaseRotation",
    "ReachActorRightFingerBaseRotation",
    "ReachActorLeftToesBaseRotation",
    "ReachActorRightToesBaseRotation",
    "ReachActorLeftAnkleRotation",
    "ReachActorRightAnkleRotation",
    "ReachActorHeadRotation",
    "ReachActorLeftWristRotation",
    "ReachActorRightWristRotation",
    "ReachActorChestRotation",
    "ReachActorLowerChestRotation",
    "HipsTOffset",
    "ChestTOffset",
    "RollExtractionMode",
    "LeftUpLegRoll",
    "LeftUpLegRollMode",
    "LeftLegRoll",
    "LeftLegRollMode",
    "RightUpLegRoll",
    "RightUpLegRollMode",
    "RightLegRoll",
    "RightLegRollMode",
    "LeftArmRoll",
    "LeftArmRollMode",
    "LeftForeArmRoll",
    "LeftForeArmRollMode",
    "RightArmRoll",
    "RightArmRollMode",
    "RightForeArmRoll",
    "RightForeArmRollMode",
    "ContactBehaviour",
    "FootFloorContact",
    "FootAutomaticToes",
    "FootFloorPivot",
    "FootBottomToAnkle",
    "FootBackToAnkle",
    "FootMiddleToAnkle",
    "FootFrontToMiddle",
    "FootInToAnkle",
    "FootOutToAnkle",
    "FootContactSize",
    "FootFingerContact",
    "FootContactType",
    "FootFingerContactMode",
    "FootContactStiffness",
    "FootFingerContactRollStiffness",
    "HandFloorContact",
    "HandAutomaticFingers",
    "HandFloorPivot",
    "HandBottomToWrist",
    "HandBackToWrist",
    "HandMiddleToWrist",
    "HandFrontToMiddle",
    "HandInToWrist",
    "HandOutToWrist",
    "HandContactSize",
    "HandFingerContact",
    "HandContactType",
    "HandFingerContactMode",
    "HandContactStiffness",
    "HandFingerContactRollStiffness",
    "LeftHandThumbTip",
    "LeftHandIndexTip",
    "LeftHandMiddleTip",
    "LeftHandRingTip",
    "LeftHandPinkyTip",
    "LeftHandExtraFingerTip",
    "RightHandThumbTip",
    "RightHandIndexTip",
    "RightHandMiddleTip",
    "RightHandRingTip",
    "RightHandPinkyTip",
    "RightHandExtraFingerTip",
    "LeftFootThumbTip",
    "LeftFootIndexTip",
    "LeftFootMiddleTip",
    "LeftFootRingTip",
    "LeftFootPinkyTip",
    "LeftFootExtraFingerTip",
    "RightFootThumbTip",
    "RightFootIndexTip",
    "RightFootMiddleTip",
    "RightFootRingTip",
    "RightFootPinkyTip",
    "RightFootExtraFingerTip",
    "FingerSolving",
    "CtrlPullLeftToeBase",
    "CtrlPullLeftFoot",
    "CtrlPullLeftKnee",
    "CtrlPullRightToeBase",
    "CtrlPullRightFoot",
    "CtrlPullRightKnee",
    "CtrlPullLeftFingerBase",
    "CtrlPullLeftHand",
    "CtrlPullLeftElbow",
    "CtrlPullRightFingerBase",
    "CtrlPullRightHand",
    "CtrlPullRightElbow",
    "CtrlChestPullLeftHand",
    "CtrlChestPullRightHand",
    "CtrlPullHead",
    "CtrlResistHipsPosition",
    "CtrlEnforceGravity",
    "CtrlResistHipsOrientation",
    "CtrlResistChestPosition",
    "CtrlResistChestOrientation",
    "CtrlResistLeftCollar",
    "CtrlResistRightCollar",
    "CtrlResistLeftKnee",
    "CtrlResistMaximumExtensionLeftKnee",
    "CtrlResistCompressionFactorLeftKnee",
    "CtrlResistRightKnee",
    "CtrlResistMaximumExtensionRightKnee",
    "CtrlResistCompressionFactorRightKnee",
    "CtrlResistLeftElbow",
    "CtrlResistMaximumExtensionLeftElbow",
    "CtrlResistCompressionFactorLeftElbow",
    "CtrlResistRightElbow",
    "CtrlResistMaximumExtensionRightElbow",
    "CtrlResistCompressionFactorRightElbow",
    "CtrlSpineStiffness",
    "CtrlNeckStiffness",
    "MirrorMode",
    "ShoulderCorrection",
    "LeftKneeKillPitch",
    "RightKneeKillPitch",
    "LeftElbowKillPitch",
    "RightElbowKillPitch",
    "HipsTranslationMode",
    "WriteReference",
    "SyncMode",
    "Damping",
    "OrientationDamping",
    "OrientationDampingMode",
    "DisplacementDamping",
    "DisplacementDampingMode",
    "DisplacementMemory",
    "DisplacementMemoryMode",
    "HipsDisplacementDamping",
    "HipsDisplacementDampingMode",
    "AnkleDisplacementDamping",
    "AnkleDisplacementDampingMode",
    "WristDisplacementDamping",
    "WristDisplacementDampingMode",
    "Stabilization",
    "AnkleStabilizationTime",
    "AnkleStabilizationTimeMode",
    "AnkleStabilizationPerimeter",
    "AnkleStabilizationPerimeterMode",
    "AnkleStabilizationAngularPerimeter",
    "AnkleStabilizationAngularPerimeterMode",
    "AnkleStabilizationFloorProximity",
    "AnkleStabilizationFloorProximityMode",
    "AnkleStabilizationDamping",
    "AnkleStabilizationDampingMode",
    "AnkleStabilizationRecoveryTime",
    "AnkleStabilizationRecoveryTimeMode",
};
// clang-format on

constexpr int FindDeclaration(std::string_view name)
{
    // Compares as string_view because strcmp cannot run in a constant expression and this search
    // is also used while compiling. The whole name must match, so "ScaleCompensation" gives 6 and
    // not the 7 of "ScaleCompensationMode".
    for (int i = 0; i < kCharacterDeclaredPropertyCount; ++i)
        if (name == kDeclarations[i].mName) return i;
    // While compiling, this -1 is how a misspelt slot name shows up: SlotsArePermutation sees it
    // and the build stops.
    return -1;
}

// Translates the slot names into registration indexes. The two orders agree up to ChestTOffset at
// 46 and then part: slot 47 is RollExtractionMode, which is registered at 63, after the roll
// properties, and slot 48 is LeftUpLegRoll, registered at 47.
constexpr std::array<int, kCharacterDeclaredPropertyCount> BuildSlotIndexes()
{
    std::array<int, kCharacterDeclaredPropertyCount> indexes{};
    for (int slot = 0; slot < kCharacterDeclaredPropertyCount; ++slot)
        indexes[slot] = FindDeclaration(kSlotOrder[slot]);
    return indexes;
}
// Worked out while compiling, so a slot lookup at run time is one array read and compares no
// names.
constexpr std::array<int, kCharacterDeclaredPropertyCount> kSlotIndexes = BuildSlotIndexes();

// Both lists have the same length, so if each slot finds a property and none is found twice, every
// property must be covered. This also catches a name declared twice: the search always returns the
// first of the pair, and the second can never be reached.
constexpr bool SlotsArePermutation()
{
    bool seen[kCharacterDeclaredPropertyCount] = {};
    for (int index : kSlotIndexes)
    {
        // The negative test has to come first, since it keeps seen from being indexed with -1.
        if (index < 0 || seen[index]) return false;
        seen[index] = true;
    }
    return true;
}
// Adding a property therefore means a row in kDeclarations, its name in kSlotOrder and a higher
// count; leaving the name out of the slot order does not compile.
static_assert(SlotsArePermutation(), "every declared property has exactly one accessor slot");

// The mapping rows as indexes: one per mirrored entry, in the order its first property is
// registered; a vector gives three rows.
struct MappingIndexes
{
    // Index into the solver settings; for a vector, that of the one component this row stands for.
    int mEntry;
    int mValueProperty; // registration index or -1
    // Registration index of the property mirroring the mode, or -1. At least one of the two
    // property indexes is set in each row that is in use.
    int mModeProperty;
    // 0, 1 or 2 within a vector, and 0 for everything else.
    int mComponent;
};
// Walks the declarations once and merges those that share an entry. Row 3, for instance, stands
// for entry 3, with value property 6 (ScaleCompensation) and mode property 7
// (ScaleCompensationMode). Nine entries have no property and get no row: GameMode at 126 and the
// shoulder angles at 133 to 140.
constexpr std::array<MappingIndexes, kCharacterPropertyMappingCount> BuildMappingIndexes()
{
    std::array<MappingIndexes, kCharacterPropertyMappingCount> rows{};
    // Rows in use so far, and so also the position of the next new row.
    int count = 0;
    for (int i = 0; i < kCharacterDeclaredPropertyCount; ++i)
    {
        const ZCharacterPropertyDeclaration& property = kDeclarations[i];
        // Active, Lock and Weight mirror nothing. Without this skip they would open a row for
        // entry -1.
        if (property.mEntry < 0) continue;
        // HipsTOffset declares only entry 38 but stands for 38, 39 and 40, so it has to produce
        // three rows with components 0, 1 and 2.
        const int components = property.mType == eCharacterPropertyVector ? 3 : 1;
        for (int c = 0; c < components; ++c)
        {
            const int entry = property.mEntry + c;
            int row = 0;
            // Looks for a row that an earlier property already opened for this entry. The value
            // and mode properties share a row this way even if they are not declared next to each
            // other.
            while (row < count && rows[row].mEntry != entry)
                ++row;
            if (row == count)
            {
                // Tested before the new row is stored, so an extra entry cannot write past the
                // array. The empty result is the failure signal that the assertion below looks
                // for.
                if (count == kCharacterPropertyMappingCount) return {}; // more entries than rows
                // Both property indexes start at -1, because 0 would be a valid registration
                // index. The assignment that follows fills in the side this property mirrors; a
                // second property with the same entry and the same mirror would replace the first.
                rows[count++] = {entry, -1, -1, c};
            }
            (property.mMirror == eCharacterMirrorMode ? rows[row].mModeProperty : rows[row].mValueProperty) =
                i;
        }
    }
    // Too few rows fail in the same way as too many, so the mapping count must change whenever an
    // entry gains its first property or loses its last one.
    if (count != kCharacterPropertyMappingCount) return {};
    return rows;
}
constexpr std::array<MappingIndexes, kCharacterPropertyMappingCount> kMappingIndexes = BuildMappingIndexes();
// A failed build returns rows that are all zero, so its last entry is 0. In a good build the last
// row comes from ContactBehaviour with entry 174, while entry 0 sits in the first row. If
// PullIterationCount were ever registered last, this test would reject a correct table.
static_assert(kMappingIndexes[kCharacterPropertyMappingCount - 1].mEntry != 0,
              "the declarations mirror exactly 168 entries");

// Turns the -1 of a missing side into a null name. Other indexes come from BuildMappingIndexes and
// lie within the declarations, so there is no upper test.
const char* DeclarationName(int index)
{
    return index >= 0 ? kDeclarations[index].mName : nullptr;
}

// The mapping rows with names in place of indexes, in the same order as kMappingIndexes. This step
// waits until run time because GetCharacterPropertyName is not constexpr.
const std::array<ZCharacterPropertyMapping, kCharacterPropertyMappingCount>& MappingRows()
{
    // A local static is initialised once, on the first call, and the language makes other threads
    // wait until that is done. Later calls only return the reference.
    static const std::array<ZCharacterPropertyMapping, kCharacterPropertyMappingCount> rows = []
    {
        std::array<ZCharacterPropertyMapping, kCharacterPropertyMappingCount> built{};
        for (int r = 0; r < kCharacterPropertyMappingCount; ++r)
        {
            const MappingIndexes& row = kMappingIndexes[r];
            // The mode name comes before the value name. Both are const char*, so swapping them
            // would still compile and would silently exchange the two. The strings are literals of
            // the tables, and nothing is copied.
            built[r] = {GetCharacterPropertyName(row.mEntry), DeclarationName(row.mModeProperty),
                        DeclarationName(row.mValueProperty), row.mComponent};
        }
        return built;
    }();
    // The array lives until the program ends, so callers may keep pointers to its rows.
    return rows;
}

// The position is the index that GetCharacterInputList takes, so the order is part of the
// interface. Only DestinationObject is on the destination side.
constexpr ZCharacterInputList kInputLists[kCharacterInputListCount] = {
    {"SourceObject", 8, kCharacterListSourceSide}, {"DestinationObject", 8, kCharacterListDestinationSide},
    {"Actor", 0, kCharacterListSourceSide},        {"Character", 0, kCharacterListSourceSide},
    {"ControlSet", 0, kCharacterListSourceSide},
};

// One kind of input, linking the input type to the object type and to the list it needs in
// addition. The three lookups at the end of this code each search one of the first two columns.
struct ZCharacterInputKind
{
    int mInputType;
    int mObjectType;
    // Null when the kind has no extra list; otherwise spelled like one of the names in
    // kInputLists, so renaming a list means changing both places.
    const char* mExtraList;
};
// No input type and no object type occurs twice, so the lookups in the two directions undo each
// other: object type 12 gives input type 2, and input type 2 gives 12 again.
constexpr ZCharacterInputKind kInputKinds[] = {
    {0, 6, nullptr},       // no class of this system has object type 6
    {1, 8, "Character"},   // a character
    {2, 12, "ControlSet"}, // a control-set plug
};

// The int an enumeration or a mode holds. Values come from files and callers, so a value
// outside the int range saturates (NaN gives 0) instead of converting undefinedly.
int ToInt(double value)
{
    // NaN is the one value that differs from itself. It must be sorted out first, because it would
    // fail both range tests below and reach the cast.
    if (!(value == value)) return 0;
    // Both int limits are exact as doubles, so these comparisons lose nothing. A value of 3e9, for
    // example, stops at 2147483647.
    if (value <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    if (value >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    // The cast drops the fraction towards zero: 1.9 becomes 1 and -1.9 becomes -1.
    return static_cast<int>(value);
}

// Two nulls do not count as equal. Many mapping rows lack a value or a mode name, and a search for
// a null name would otherwise match the first such row.
bool SameName(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}
} // namespace

// Takes the registration index, not the slot; a slot goes through GetCharacterPropertyIndexOfSlot
// first. The pointer leads into a constant table and stays valid.
const ZCharacterPropertyDeclaration* GetCharacterPropertyDeclaration(int index)
{
    return index >= 0 && index < kCharacterDeclaredPropertyCount ? &kDeclarations[index] : nullptr;
}

int FindCharacterPropertyDeclaration(const char* name)
{
    // The null test is needed because a string_view cannot be made from a null pointer.
    return name ? FindDeclaration(name) : -1;
}

// Leads from an accessor slot to the registration index: slot 47 gives 63. A slot outside the list
// gives -1, which GetCharacterPropertyDeclaration in turn answers with null.
int GetCharacterPropertyIndexOfSlot(int slot)
{
    return slot >= 0 && slot < kCharacterDeclaredPropertyCount ? kSlotIndexes[slot] : -1;
}

// Gives the current number of a property, as a double for every type. The component matters only
// for a vector; for other types it is ignored.
double ReadCharacterPropertyValue(const ZCharacterPropertyDeclaration& property,
                                  const ZCharacterPropertyValues& values, int component)
{
    // The three properties without an entry always read as their declared default here: 1 for
    // Active, 0 for Lock, 100 for Weight. The values are not consulted.
    if (property.mEntry < 0) return property.mDefault;
    // The mirror is tested before the type because a mode property can be an enumeration too.
    // ScaleCompensationMode would otherwise fall into the enumeration case and return the number
    // of entry 3, by default 100, instead of its mode, by default 1.
    if (property.mMirror == eCharacterMirrorMode)
    {
        const int mode = values.GetMode(property.mEntry);
        // A switch reads as exactly 0 or 1 whatever non-zero mode is stored; an enumeration passes
        // the mode number on.
        return property.mType == eCharacterPropertyBool ? (mode != 0 ? 1.0 : 0.0) : mode;
    }
    switch (property.mType)
    {
    case eCharacterPropertyVector:
        // Any component outside 0 to 2 answers 1, as the fourth part of a vector, and no
        // neighbouring entry is read. Component 3 of HipsTOffset would otherwise reach entry 41,
        // which belongs to ChestTOffset.
        if (component < 0 || component > 2) return 1.0; // w
        // The components are consecutive entries, so component 2 of HipsTOffset reads entry 40.
        return values.GetValue(property.mEntry + component, 0);
    case eCharacterPropertyEnum:
        // The stored number is a floating-point value, and this makes it a whole one, limited to
        // the int range.
        return ToInt(values.GetValue(property.mEntry, 0));
    default:
        return values.GetValue(property.mEntry, 0);
    }
}

// First brings the value into the form its type allows, then stores it if the access says so. The
// return value is the normalised one in every case, including when nothing was stored, so a caller
// can keep it as the property's own value.
double WriteCharacterPropertyValue(const ZCharacterPropertyDeclaration& property, double value,
                                   ZCharacterPropertyValues& values)
{
    // The type is looked at before the access, so the clamp limits only ever apply to a property
    // that is neither a bool nor an enumeration. With FootBottomToAnkle, 0 becomes 0.01 and 5000
    // becomes 1000; with a bool, any non-zero value becomes 1.
    if (property.mType == eCharacterPropertyBool)
        value = value != 0.0 ? 1.0 : 0.0;
    else if (property.mType == eCharacterPropertyEnum)
        value = ToInt(value);
    else if (property.mAccess == eCharacterPropertyClamped)
        value = value < property.mMinimum   ? property.mMinimum
                : value > property.mMaximum ? property.mMaximum
                                            : value;

    // Plain and getter-only properties are left out, so writing ScaleCompensation returns the
    // value and leaves entry 3 as it was, while writing ScaleCompensationMode changes the mode of
    // that entry.
    const bool writes =
        property.mAccess == eCharacterPropertyWriteBack || property.mAccess == eCharacterPropertyClamped;
    if (!writes || property.mEntry < 0) return value;
    // The number and the mode of an entry are stored separately. Writing one through its property
    // makes no call that touches the other.
    if (property.mMirror == eCharacterMirrorMode)
        values.SetMode(property.mEntry, ToInt(value));
    else if (property.mMirror == eCharacterMirrorValue)
        values.SetValue(property.mEntry, value, 0);
    return value;
}

// Wraps the overload that returns a pointer. When the node has no link name, the result is false
// and name keeps what it held, so the caller must look at the result before using it.
bool GetCharacterLinkPropertyName(int nodeId, vyxplugins_200602_ZBaselib::ZString& name)
{
    const char* text = GetCharacterLinkPropertyName(nodeId);
    if (text) name = text;
    return text != nullptr;
}

// Appends "Link" to the node name, so id 67, "Reference", gives "ReferenceLink". The names are all
// built on the first call, and each later call returns the same pointer for the same id, which
// makes it suitable for code that keeps the pointer and not a copy.
const char* GetCharacterLinkPropertyName(int nodeId)
{
    // Never destroyed: properties alive at exit still point at it.
    static const std::array<std::string, kCharacterNodeIdCount>* const names = [] {
        auto* made = new std::array<std::string, kCharacterNodeIdCount>();
        // Unnamed ids keep an empty string, so the array can be indexed by node id directly,
        // without a second table of positions.
        for (int id = 0; id < kCharacterNodeIdCount; ++id)
        {
            const char* nodeName = nullptr;
            // The name is tested as well as the result, because building a std::string from a null
            // pointer is not allowed.
            if (GetCharacterNodeNameFromNodeId(id, nodeName) && nodeName) (*made)[size_t(id)] = std::string(nodeName) + "Link";
        }
        return made;
    }();
    // The range is checked before the array is touched. An empty string means that the node has no
    // name, as with the four contact nodes, and becomes null so that no property is given an empty
    // name.
    return nodeId >= 0 && nodeId < kCharacterNodeIdCount && !(*names)[size_t(nodeId)].empty()
               ? (*names)[size_t(nodeId)].c_str()
               : nullptr;
}

// Index 0 is SourceObject and 1 is DestinationObject. The null past the end lets a caller loop
// until it gets one.
const ZCharacterInputList* GetCharacterInputList(int index)
{
    return index >= 0 && index < kCharacterInputListCount ? &kInputLists[index] : nullptr;
}

// Finds the input type for an object: type 8 gives 1 and type 12 gives 2. Other object types,
// apart from the 6 in the table, are not usable as an input and give kCharacterInputNone.
int GetCharacterInputTypeFromObjectType(int objectType)
{
    for (const ZCharacterInputKind& kind : kInputKinds)
        if (kind.mObjectType == objectType) return kind.mInputType;
    return kCharacterInputNone;
}

// The opposite direction, with -1 for an input type that is not in the table.
int GetCharacterInputObjectType(int inputType)
{
    for (const ZCharacterInputKind& kind : kInputKinds)
        if (kind.mInputType == inputType) return kind.mObjectType;
    return -1;
}

// Null has two meanings here: the input type is unknown, or it is type 0, which needs no extra
// list. GetCharacterInputObjectType tells them apart, as it gives -1 only for the unknown one.
const char* GetCharacterInputExtraListName(int inputType)
{
    for (const ZCharacterInputKind& kind : kInputKinds)
        if (kind.mInputType == inputType) return kind.mExtraList;
    return nullptr;
}

// For walking all the rows. Their order follows the registration of the properties and not the
// entry numbers: the eight roll entries from 67 on come before entry 44.
const ZCharacterPropertyMapping* GetCharacterPropertyMapping(int row)
{
    return row >= 0 && row < kCharacterPropertyMappingCount ? &MappingRows()[row] : nullptr;
}

// Goes from a property to the definition it mirrors; either the value or the mode property will
// do. The two sets of names often differ, so this table has to be used instead of the spelling:
// "FootFloorContact" gives "FloorContact", and "CtrlSpineStiffness" gives
// "ParamCtrlSpineStiffness".
bool FindCharacterPropertyDefinitionName(const char* propertyName, int component, const char*& definitionName)
{
    // Cleared before the search, so after a failure the caller has null and not an old name.
    definitionName = nullptr;
    // The component has to match as well, since the three rows of a vector share one property
    // name: "HipsTOffset" with component 1 gives "HipsTOffsetY". A property that is not a vector
    // is found only with component 0, and "Active" is never found, having no entry.
    for (const ZCharacterPropertyMapping& row : MappingRows())
        if (row.mComponent == component &&
            (SameName(row.mValuePropertyName, propertyName) || SameName(row.mModePropertyName, propertyName)))
        {
            definitionName = row.mDefinitionName;
            return true;
        }
    return false;
}

// The reverse: from a definition to the properties that mirror it. "HipsTOffsetZ" gives the value
// property "HipsTOffset" with component 2, and "Mirror" gives only the mode property "MirrorMode".
bool FindCharacterPropertyNames(const char* definitionName, const char*& valuePropertyName,
                                const char*& modePropertyName, int& component)
{
    for (const ZCharacterPropertyMapping& row : MappingRows())
        if (SameName(row.mDefinitionName, definitionName))
        {
            // Either name can be null after a success, though not both, so a caller must test the
            // one it wants to use.
            valuePropertyName = row.mValuePropertyName;
            modePropertyName = row.mModePropertyName;
            component = row.mComponent;
            return true;
        }
    // The three outputs are left as they were, unlike in FindCharacterPropertyDefinitionName,
    // which clears its output. "GameMode" ends here, because the definition exists but no property
    // mirrors it.
    return false;
}
} // namespace vyxplugins_200602
