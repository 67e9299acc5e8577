/*
 * Holds the solver settings as one constant table in two forms with the same indexes: the raw
 * rows, and a copy in which the maximum and default of ratio rows are percentages. The copy is
 * made while compiling, and an assertion checks the order of parents at the same time. The
 * accessors that take an index share one bounds-checked helper that reads the converted copy,
 * while the search by name takes whichever form it is handed. Nothing changes at run time, so the
 * calls need no particular order and returned pointers last as long as the program.
 */
#include "sdk/character/ZCharacterPropertyDefinition.h"

#include <array>
#include <cstring>

namespace vyxplugins_200602_ZCharacterDef
{
namespace
{
using Table = std::array<ZCharacterPropertyDefinition, kCharacterPropertyCount>;

// {parent, mode type, unit, value kind, minimum, maximum, inverted, second flag, default mode,
//  default value, name}, raw: ratios run from 0 to 1.
// clang-format off
constexpr Table kRawTable = {{
    {-1, 0, 6, 0, 0.0f, 30.0f, 0, 0, 0, 10.0f, "PullIterationCount"}, // 0
    {-1, 0, 5, 0, 0.0f, 2.0f, 0, 1, 0, 0.0f, "Posture"}, // 1
    {-1, 1, 0, 0, 0.0f, 0.0f, 0, 0, 0, 0.0f, "ForceActorSpace"}, // 2
    {-1, 2, 6, 0, 1.0f, 1000.0f, 0, 0, 1, 100.0f, "ScaleCompensation"}, // 3
    {-1, 2, 3, 0, -1000.0f, 1000.0f, 0, 0, 1, 0.0f, "HipsHeightCompensation"}, // 4
    {-1, 2, 3, 0, -1000.0f, 1000.0f, 0, 0, 1, 0.0f, "AnkleHeightCompensation"}, // 5
    {-1, 2, 3, 0, -1000.0f, 1000.0f, 0, 0, 1, 0.0f, "AnkleProximityCompensation"}, // 6
    {-1, 1, 6, 0, 0.0f, 120.0f, 0, 0, 1, 80.0f, "MassCenterCompensation"}, // 7
    {-1, 1, 0, 0, 0.0f, 100.0f, 0, 0, 0, 0.0f, "ApplyLimits"}, // 8
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ChestReduction"}, // 9
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "CollarReduction"}, // 10
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "NeckReduction"}, // 11
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "HeadReduction"}, // 12
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 1.0f, "ReachActorLeftAnkle"}, // 13
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 1.0f, "ReachActorRightAnkle"}, // 14
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ReachActorLeftKnee"}, // 15
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ReachActorRightKnee"}, // 16
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ReachActorChest"}, // 17
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ReachActorHead"}, // 18
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ReachActorLeftWrist"}, // 19
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ReachActorRightWrist"}, // 20
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ReachActorLeftElbow"}, // 21
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ReachActorRightElbow"}, // 22
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ReachActorLeftFingerBase"}, // 23
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ReachActorRightFingerBase"}, // 24
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ReachActorLeftToesBase"}, // 25
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ReachActorRightToesBase"}, // 26
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ReachActorLeftFingerBaseRotation"}, // 27
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ReachActorRightFingerBaseRotation"}, // 28
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ReachActorLeftToesBaseRotation"}, // 29
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ReachActorRightToesBaseRotation"}, // 30
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 1.0f, "ReachActorLeftAnkleRotationRotation"}, // 31
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 1.0f, "ReachActorRightAnkleRotation"}, // 32
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ReachActorHeadRotation"}, // 33
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ReachActorLeftWristRotation"}, // 34
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ReachActorRightWristRotation"}, // 35
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ReachActorChestRotation"}, // 36
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ReachActorLowerChestRotation"}, // 37
    {-1, 0, 3, 0, -1000.0f, 1000.0f, 0, 0, 1, 0.0f, "HipsTOffsetX"}, // 38
    {-1, 0, 3, 0, -1000.0f, 1000.0f, 0, 0, 1, 0.0f, "HipsTOffsetY"}, // 39
    {-1, 0, 3, 0, -1000.0f, 1000.0f, 0, 0, 1, 0.0f, "HipsTOffsetZ"}, // 40
    {-1, 0, 3, 0, -1000.0f, 1000.0f, 0, 0, 1, 0.0f, "ChestTOffsetX"}, // 41
    {-1, 0, 3, 0, -1000.0f, 1000.0f, 0, 0, 1, 0.0f, "ChestTOffsetY"}, // 42
    {-1, 0, 3, 0, -1000.0f, 1000.0f, 0, 0, 1, 0.0f, "ChestTOffsetZ"}, // 43
    {-1, 1, 0, 0, 0.0f, 0.0f, 0, 0, 0, 0.0f, "FloorContact"}, // 44
    {44, 0, 3, 0, 0.0f, 10000.0f, 0, 1, 1, 7.5f, "FootBottomToAnkle"}, // 45
    {44, 0, 3, 0, 0.0f, 10000.0f, 0, 1, 1, 4.5f, "FootBackToAnkle"}, // 46
    {44, 0, 3, 0, 0.0f, 10000.0f, 0, 1, 1, 13.0f, "FootMiddleToAnkle"}, // 47
    {44, 0, 3, 0, 0.0f, 10000.0f, 0, 1, 1, 7.0f, "FootFrontToMiddle"}, // 48
    {44, 0, 3, 0, 0.0f, 10000.0f, 0, 1, 1, 5.0f, "FootInToAnkle"}, // 49
    {44, 0, 3, 0, 0.0f, 10000.0f, 0, 1, 1, 5.0f, "FootOutToAnkle"}, // 50
    {44, 0, 6, 0, 10.0f, 1000.0f, 0, 1, 1, 100.0f, "ContactSize"}, // 51
    {-1, 1, 0, 0, 0.0f, 0.0f, 0, 0, 0, 0.0f, "AutomaticToes"}, // 52
    {-1, 0, 5, 0, 0.0f, 3.0f, 0, 0, 0, 0.0f, "FloorPivot"}, // 53
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ParamFootContactStiffness"}, // 54
    {-1, 1, 0, 0, 0.0f, 0.0f, 0, 0, 0, 0.0f, "HandFloorContact"}, // 55
    {55, 0, 3, 0, 0.0f, 10000.0f, 0, 1, 1, 7.5f, "HandBottomToWrist"}, // 56
    {55, 0, 3, 0, 0.0f, 10000.0f, 0, 1, 1, 4.5f, "HandBackToWrist"}, // 57
    {55, 0, 3, 0, 0.0f, 10000.0f, 0, 1, 1, 13.0f, "HandMiddleToWrist"}, // 58
    {55, 0, 3, 0, 0.0f, 10000.0f, 0, 1, 1, 7.0f, "HandFrontToMiddle"}, // 59
    {55, 0, 3, 0, 0.0f, 10000.0f, 0, 1, 1, 5.0f, "HandInToWrist"}, // 60
    {55, 0, 3, 0, 0.0f, 10000.0f, 0, 1, 1, 5.0f, "HandOutToWrist"}, // 61
    {55, 0, 6, 0, 10.0f, 1000.0f, 0, 1, 1, 100.0f, "HandContactSize"}, // 62
    {-1, 1, 0, 0, 0.0f, 0.0f, 0, 0, 0, 0.0f, "AutomaticFingers"}, // 63
    {-1, 0, 5, 0, 0.0f, 3.0f, 0, 0, 0, 0.0f, "HandFloorPivot"}, // 64
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ParamHandContactStiffness"}, // 65
    {-1, 0, 5, 0, 0.0f, 2.0f, 0, 0, 0, 0.0f, "RollExtractionMode"}, // 66
    {-1, 1, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.6f, "LeftUpLegRoll"}, // 67
    {-1, 1, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.6f, "LeftLegRoll"}, // 68
    {-1, 1, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.6f, "RightUpLegRoll"}, // 69
    {-1, 1, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.6f, "RightLegRoll"}, // 70
    {-1, 1, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.6f, "LeftArmRoll"}, // 71
    {-1, 1, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.6f, "LeftForeArmRoll"}, // 72
    {-1, 1, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.6f, "RightArmRoll"}, // 73
    {-1, 1, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.6f, "RightForeArmRoll"}, // 74
    {-1, 0, 6, 0, 0.0f, 100.0f, 0, 0, 0, 0.0f, "Damping"}, // 75
    {75, 2, 2, 0, 0.0f, 0.25f, 0, 0, 1, 0.0f, "Orientation"}, // 76
    {75, 2, 6, 0, 0.0f, 100.0f, 0, 0, 1, 0.0f, "Displacement"}, // 77
    {77, 3, 2, 0, 0.0f, 0.25f, 0, 0, 0, 0.0f, "DisplacementMemory"}, // 78
    {77, 3, 6, 0, 0.0f, 100.0f, 0, 0, 0, 0.0f, "HipsDisplacementDamping"}, // 79
    {77, 3, 6, 0, 0.0f, 100.0f, 0, 0, 0, 0.0f, "AnkleDisplacementDamping"}, // 80
    {77, 3, 6, 0, 0.0f, 100.0f, 0, 0, 0, 0.0f, "WristDisplacementDamping"}, // 81
    {-1, 0, 6, 0, 0.0f, 100.0f, 0, 0, 0, 0.0f, "Stabilization"}, // 82
    {82, 3, 2, 0, 0.0f, 1.0f, 1, 0, 0, 0.0f, "AnkleStabilizationTime"}, // 83
    {82, 3, 3, 0, 0.0f, 15.0f, 0, 0, 0, 0.0f, "AnkleStabilizationPerimeter"}, // 84
    {82, 2, 4, 0, 0.0f, 60.0f, 0, 0, 1, 0.0f, "AnkleStabilizationAngularPerimeter"}, // 85
    {82, 2, 3, 0, 0.0f, 10.0f, 0, 0, 1, 0.0f, "AnkleStabilizationFloorProximity"}, // 86
    {82, 2, 2, 0, 0.0f, 10.0f, 0, 0, 0, 0.0f, "AnkleStabilizationDamping"}, // 87
    {82, 2, 2, 0, 0.0f, 1.0f, 0, 0, 1, 0.0f, "AnkleStabilizationRecoveryTime"}, // 88
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "CtrlPullLeftToeBase"}, // 89
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 1.0f, "CtrlPullLeftFoot"}, // 90
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "CtrlPullLeftKnee"}, // 91
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "CtrlPullRightToeBase"}, // 92
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 1.0f, "CtrlPullRightFoot"}, // 93
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "CtrlPullRightKnee"}, // 94
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "CtrlPullLeftFingerBase"}, // 95
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 1.0f, "CtrlPullLeftHand"}, // 96
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "CtrlPullLeftElbow"}, // 97
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "CtrlPullRightFingerBase"}, // 98
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 1.0f, "CtrlPullRightHand"}, // 99
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "CtrlPullRightElbow"}, // 100
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 1.0f, "CtrlChestPullLeftHand"}, // 101
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 1.0f, "CtrlChestPullRightHand"}, // 102
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "CtrlPullHead"}, // 103
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "CtrlResistHipsPosition"}, // 104
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.6f, "CtrlEnforceGravity"}, // 105
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "CtrlResistHipsOrientation"}, // 106
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "CtrlResistChestPosition"}, // 107
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "CtrlResistChestOrientation"}, // 108
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.5f, "CtrlResistLeftCollar"}, // 109
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.5f, "CtrlResistRightCollar"}, // 110
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.5f, "CtrlResistLeftKnee"}, // 111
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.5f, "CtrlResistMaximumExtensionLeftKnee"}, // 112
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.5f, "CtrlResistCompressionFactorLeftKnee"}, // 113
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.5f, "CtrlResistRightKnee"}, // 114
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.5f, "CtrlResistMaximumExtensionRightKnee"}, // 115
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.5f, "CtrlResistCompressionFactorRightKnee"}, // 116
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.5f, "CtrlResistLeftElbow"}, // 117
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.5f, "CtrlResistMaximumExtensionLeftElbow"}, // 118
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.5f, "CtrlResistCompressionFactorLeftElbow"}, // 119
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.5f, "CtrlResistRightElbow"}, // 120
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.5f, "CtrlResistMaximumExtensionRightElbow"}, // 121
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.5f, "CtrlResistCompressionFactorRightElbow"}, // 122
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ParamCtrlSpineStiffness"}, // 123
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ParamCtrlNeckStiffness"}, // 124
    {-1, 1, 0, 0, 0.0f, 100.0f, 0, 0, 0, 0.0f, "Mirror"}, // 125
    {-1, 1, 0, 0, 0.0f, 100.0f, 0, 0, 0, 0.0f, "GameMode"}, // 126
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ShoulderCorrection"}, // 127
    {-1, 1, 0, 0, 0.0f, 100.0f, 0, 0, 0, 0.0f, "LeftKneeKillPitch"}, // 128
    {-1, 1, 0, 0, 0.0f, 100.0f, 0, 0, 0, 0.0f, "RightKneeKillPitch"}, // 129
    {-1, 1, 0, 0, 0.0f, 100.0f, 0, 0, 0, 0.0f, "LeftElbowKillPitch"}, // 130
    {-1, 1, 0, 0, 0.0f, 100.0f, 0, 0, 0, 0.0f, "RightElbowKillPitch"}, // 131
    {-1, 0, 5, 0, 0.0f, 2.0f, 0, 1, 0, 0.0f, "HipsTranslationMode"}, // 132
    {-1, 0, 4, 0, 0.0f, 180.0f, 0, 1, 0, 150.0f, "LeftShoulderFrontAngle"}, // 133
    {-1, 0, 4, 0, 0.0f, 180.0f, 0, 1, 0, 150.0f, "LeftShoulderBackAngle"}, // 134
    {-1, 0, 4, 0, 0.0f, 180.0f, 0, 1, 0, 150.0f, "LeftShoulderUpAngle"}, // 135
    {-1, 0, 4, 0, 0.0f, 180.0f, 0, 1, 0, 150.0f, "LeftShoulderDownAngle"}, // 136
    {-1, 0, 4, 0, 0.0f, 180.0f, 0, 1, 0, 150.0f, "RightShoulderFrontAngle"}, // 137
    {-1, 0, 4, 0, 0.0f, 180.0f, 0, 1, 0, 150.0f, "RightShoulderBackAngle"}, // 138
    {-1, 0, 4, 0, 0.0f, 180.0f, 0, 1, 0, 150.0f, "RightShoulderUpAngle"}, // 139
    {-1, 0, 4, 0, 0.0f, 180.0f, 0, 1, 0, 150.0f, "RightShoulderDownAngle"}, // 140
    {-1, 0, 3, 0, 0.0f, 1000.0f, 0, 1, 0, 0.5f, "LeftHandThumbTip"}, // 141
    {-1, 0, 3, 0, 0.0f, 1000.0f, 0, 1, 0, 0.5f, "LeftHandIndexTip"}, // 142
    {-1, 0, 3, 0, 0.0f, 1000.0f, 0, 1, 0, 0.5f, "LeftHandMiddleTip"}, // 143
    {-1, 0, 3, 0, 0.0f, 1000.0f, 0, 1, 0, 0.5f, "LeftHandRingTip"}, // 144
    {-1, 0, 3, 0, 0.0f, 1000.0f, 0, 1, 0, 0.5f, "LeftHandPinkyTip"}, // 145
    {-1, 0, 3, 0, 0.0f, 1000.0f, 0, 1, 0, 0.5f, "LeftHandExtraFingerTip"}, // 146
    {-1, 0, 3, 0, 0.0f, 1000.0f, 0, 1, 0, 0.5f, "RightHandThumbTip"}, // 147
    {-1, 0, 3, 0, 0.0f, 1000.0f, 0, 1, 0, 0.5f, "RightHandIndexTip"}, // 148
    {-1, 0, 3, 0, 0.0f, 1000.0f, 0, 1, 0, 0.5f, "RightHandMiddleTip"}, // 149
    {-1, 0, 3, 0, 0.0f, 1000.0f, 0, 1, 0, 0.5f, "RightHandRingTip"}, // 150
    {-1, 0, 3, 0, 0.0f, 1000.0f, 0, 1, 0, 0.5f, "RightHandPinkyTip"}, // 151
    {-1, 0, 3, 0, 0.0f, 1000.0f, 0, 1, 0, 0.5f, "RightHandExtraFingerTip"}, // 152
    {-1, 0, 3, 0, 0.0f, 1000.0f, 0, 1, 0, 0.5f, "LeftFootThumbTip"}, // 153
    {-1, 0, 3, 0, 0.0f, 1000.0f, 0, 1, 0, 0.5f, "LeftFootIndexTip"}, // 154
    {-1, 0, 3, 0, 0.0f, 1000.0f, 0, 1, 0, 0.5f, "LeftFootMiddleTip"}, // 155
    {-1, 0, 3, 0, 0.0f, 1000.0f, 0, 1, 0, 0.5f, "LeftFootRingTip"}, // 156
    {-1, 0, 3, 0, 0.0f, 1000.0f, 0, 1, 0, 0.5f, "LeftFootPinkyTip"}, // 157
    {-1, 0, 3, 0, 0.0f, 1000.0f, 0, 1, 0, 0.5f, "LeftFootExtraFingerTip"}, // 158
    {-1, 0, 3, 0, 0.0f, 1000.0f, 0, 1, 0, 0.5f, "RightFootThumbTip"}, // 159
    {-1, 0, 3, 0, 0.0f, 1000.0f, 0, 1, 0, 0.5f, "RightFootIndexTip"}, // 160
    {-1, 0, 3, 0, 0.0f, 1000.0f, 0, 1, 0, 0.5f, "RightFootMiddleTip"}, // 161
    {-1, 0, 3, 0, 0.0f, 1000.0f, 0, 1, 0, 0.5f, "RightFootRingTip"}, // 162
    {-1, 0, 3, 0, 0.0f, 1000.0f, 0, 1, 0, 0.5f, "RightFootPinkyTip"}, // 163
    {-1, 0, 3, 0, 0.0f, 1000.0f, 0, 1, 0, 0.5f, "RightFootExtraFingerTip"}, // 164
    {-1, 1, 0, 0, 0.0f, 0.0f, 0, 0, 1, 0.0f, "FingerSolving"}, // 165
    {-1, 0, 5, 0, 0.0f, 4.0f, 0, 1, 0, 0.0f, "HandContactType"}, // 166
    {-1, 1, 0, 0, 0.0f, 0.0f, 0, 0, 0, 0.0f, "HandFingerContact"}, // 167
    {-1, 0, 5, 0, 0.0f, 3.0f, 0, 0, 0, 1.0f, "HandFingerContactMode"}, // 168
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ParamHandFingerContactRollStiffness"}, // 169
    {-1, 0, 5, 0, 0.0f, 4.0f, 0, 1, 0, 0.0f, "FootContactType"}, // 170
    {-1, 1, 0, 0, 0.0f, 0.0f, 0, 0, 0, 0.0f, "FootFingerContact"}, // 171
    {-1, 0, 5, 0, 0.0f, 3.0f, 0, 0, 0, 1.0f, "FootFingerContactMode"}, // 172
    {-1, 0, 1, 0, 0.0f, 1.0f, 0, 0, 0, 0.0f, "ParamFootFingerContactRollStiffness"}, // 173
    {-1, 0, 5, 0, 0.0f, 3.0f, 0, 1, 0, 0.0f, "ContactBehaviour"}, // 174
    {-1, 1, 0, 0, 0.0f, 0.0f, 0, 0, 0, 0.0f, "WriteReference"}, // 175
    {-1, 1, 0, 0, 0.0f, 0.0f, 0, 0, 1, 0.0f, "SyncMode"}, // 176
}};
// clang-format on

// Ratios become percentages: maximum and default times 100 in single precision, so 0.6 turns
// into the float just above 60. Built at compile time, so there is no first-use race.
constexpr Table Convert(const Table& raw)
{
    // Works on a copy because the raw form is still handed out by
    // GetCharacterPropertyDefinitionTable. Parents, mode types, units, minimums and names pass
    // through untouched, so an index or a name means the same entry in both forms.
    Table converted = raw;
    // Only the ratio unit is scaled. Rows in kCharacterUnitPercent, such as Damping with its range
    // 0 to 100, are already on the percentage scale and would end up at 10000 if they were
    // multiplied too.
    for (ZCharacterPropertyDefinition& entry : converted)
        if (entry.mUnit == kCharacterUnitRatio)
        {
            // The minimum is not scaled because every ratio row has a minimum of 0, which is the
            // same on both scales. A new ratio row must keep that, or the minimum has to be
            // multiplied here as well.
            entry.mMaximum = entry.mMaximum * 100.0f;
            // CtrlPullLeftFoot goes from 1.0 to 100 and CtrlResistLeftKnee from 0.5 to 50, both
            // exactly. The 0.6 of the roll rows and of CtrlEnforceGravity does not land on 60
            // exactly, so compare such defaults with a tolerance or with this same float.
            entry.mDefaultValue = entry.mDefaultValue * 100.0f;
        }
    return converted;
}
// A constant expression, so the table is filled before any run-time initialisation starts. Static
// objects in other source files can therefore call the accessors from their constructors.
constexpr Table kConvertedTable = Convert(kRawTable);

// Checks the parent column of the raw table while compiling. The converted copy needs no check of
// its own, since Convert leaves the parents alone.
constexpr bool ParentsPrecedeChildren()
{
    // A parent must be -1 or a smaller index than its child, so a row cannot name itself and row 0
    // can only have -1. It also means that following parents always ends: DisplacementMemory at 78
    // leads to 77, then to 75, then to -1.
    for (int i = 0; i < kCharacterPropertyCount; ++i)
        if (kRawTable[i].mParent >= i || kRawTable[i].mParent < -1) return false;
    return true;
}
// The assertion proves the order, not that a parent is the right one. Parents are plain row
// numbers: after inserting a row near the top, a child still naming 44 would pass although
// FloorContact had moved to 45. Inserting a row therefore means renumbering the parents here and
// the entry numbers in the property declarations, which use the same indexes.
static_assert(ParentsPrecedeChildren(), "automatic values rely on parents coming first");

// One field of a converted entry, or the fallback for an index outside the table.
template <class T> T Field(int index, T ZCharacterPropertyDefinition::*field, T fallback)
{
    // The bounds are tested before the table is indexed, so a negative index or 177 yields the
    // fallback. T is deduced from both the member pointer and the fallback, so the two types must
    // agree exactly; that is why callers pass a typed null, a uint8_t zero or 0.0f instead of a
    // bare literal.
    return index >= 0 && index < kCharacterPropertyCount ? kConvertedTable[index].*field : fallback;
}
} // namespace

// Gives the first of the raw rows, where a ratio still ends at 1: CollarReduction has a maximum of
// 1 here and 100 in the converted copy. The array is constant and stays owned by this code.
const ZCharacterPropertyDefinition* GetCharacterPropertyDefinitionTable()
{
    return kRawTable.data();
}

// Gives the same rows as the accessors below see them, for callers that walk the whole table.
// Mixing values of the two forms puts ratios off by a factor of 100.
const ZCharacterPropertyDefinition* GetCharacterPropertyDefinitions()
{
    return kConvertedTable.data();
}

// Serves both forms, since their names and order are equal. The caller passes the start of a full
// table: the length is not a parameter, and the search may read all kCharacterPropertyCount rows.
int FindCharacterPropertyDefinition(const ZCharacterPropertyDefinition* table, const char* name)
{
    // strcmp must not be given a null name, and a null table has no rows, so both count as not
    // found.
    if (!table || !name) return -1;
    // Compares whole names with case, so "Damping" finds row 75 and does not stop at a longer name
    // containing it. Each row needs a name, because strcmp reads mName without a test.
    for (int i = 0; i < kCharacterPropertyCount; ++i)
        if (std::strcmp(table[i].mName, name) == 0) return i;
    // -1 cannot be mistaken for a hit, as row 0, PullIterationCount, is a real result.
    return -1;
}

// One more than the last valid index: loops run from 0 to 176.
int GetCharacterPropertyCount()
{
    return kCharacterPropertyCount;
}

// The name is a string literal of the table, so it can be kept without copying and must not be
// freed.
const char* GetCharacterPropertyName(int index)
{
    // The cast is needed for template deduction: a bare nullptr has its own type, which would
    // conflict with the const char* of the member.
    return Field(index, &ZCharacterPropertyDefinition::mName, static_cast<const char*>(nullptr));
}

// The reverse of GetCharacterPropertyName: "Posture" gives 1, and index 1 gives "Posture" back. It
// is a linear search, so code that asks repeatedly does better to keep the index.
int GetCharacterPropertyIndex(const char* name)
{
    return FindCharacterPropertyDefinition(kConvertedTable.data(), name);
}

// -1 stands both for an entry without a parent and for an index outside the table.
// HipsDisplacementDamping at 79 gives 77, and Posture at 1 gives -1.
int GetCharacterPropertyParent(int index)
{
    return Field(index, &ZCharacterPropertyDefinition::mParent, -1);
}

// Falls back to -1 and not 0, because 0 is a real answer here, kCharacterModeNone.
int GetCharacterPropertyModeType(int index)
{
    return Field(index, &ZCharacterPropertyDefinition::mModeType, -1);
}

// What the number means depends on the mode type of the same entry. A 1 is Auto for
// ScaleCompensation, of the Off, Auto, User type, but on for the switch FingerSolving; in the
// Auto, User type it would be User. The fallback 0 is also a common real value, so test the index
// separately where that matters.
int GetCharacterPropertyDefaultMode(int index)
{
    return Field(index, &ZCharacterPropertyDefinition::mDefaultMode, 0);
}

// Gives 0 for every entry and for a bad index alike. The vector offsets do not use it: they are
// stored as three separate rows, such as HipsTOffsetX, HipsTOffsetY and HipsTOffsetZ at 38 to 40.
int GetCharacterPropertyKind(int index)
{
    return Field(index, &ZCharacterPropertyDefinition::mValueKind, 0);
}

// The unit of a ratio entry stays kCharacterUnitRatio after conversion, although its numbers are
// then percentages. Do not use the unit as a reason to multiply by 100 a second time.
int GetCharacterPropertyUnit(int index)
{
    return Field(index, &ZCharacterPropertyDefinition::mUnit, -1);
}

// True for one entry only, AnkleStabilizationTime at 83, whose automatic value falls as its parent
// Stabilization rises.
bool GetCharacterPropertyInverted(int index)
{
    // The fallback is spelled as uint8_t so that it matches the member's type; the comparison then
    // turns the stored byte into a bool.
    return Field(index, &ZCharacterPropertyDefinition::mInverted, uint8_t{0}) != 0;
}

// On the converted scale: index 90 gives 100 where the raw row says 1.0, while a length such as
// FootBottomToAnkle at 45 stays at 7.5.
float GetCharacterPropertyDefaultValue(int index)
{
    return Field(index, &ZCharacterPropertyDefinition::mDefaultValue, 0.0f);
}

// Widening the float to double is exact. The result can be negative, as the -1000 of the offsets,
// or above zero, as the 10 of ContactSize, so a range must not be assumed to start at 0.
double GetCharacterPropertyMinimum(int index)
{
    return Field(index, &ZCharacterPropertyDefinition::mMinimum, 0.0f);
}

// A ratio entry gives 100. Some switches, such as FloorContact at 44, have a real maximum of 0, so
// a result of 0 does not prove that the index was bad, and dividing by the range needs a test
// first.
double GetCharacterPropertyMaximum(int index)
{
    return Field(index, &ZCharacterPropertyDefinition::mMaximum, 0.0f);
}
} // namespace vyxplugins_200602_ZCharacterDef
