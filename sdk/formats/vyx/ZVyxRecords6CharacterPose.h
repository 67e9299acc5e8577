#pragma once
// Character-pose records of VYX 5 and VYX 6 files: a "Pose" of type "CharacterPose" whose
// "PoseScene" block holds the pose's own scene, written and read through a VYX 5 writer and
// reader working on the same file object. One level only: a pose scene never holds a pose.
#include "sdk/base/ZStringList.h"

namespace vyxplugins_200602
{
class IVyxObject;
class ZVyxScene;
class ZVyxSdkManager;

// Every character pose of the scene at the current position. VYX 6 objects carry the sub-type
// "CharacterPose" after the name; VYX 5 records have the name alone.
void WriteCharacterPoseRecords(IVyxObject& file, ZVyxSdkManager* manager, ZVyxScene& scene, bool vyx6);
// The "PoseScene" of the open "Pose" block, read into a new character pose of the scene named
// name. A pose whose scene cannot be read is not kept; the reasons are appended to warnings.
void ReadCharacterPoseScene(IVyxObject& file, ZVyxSdkManager* manager, ZVyxScene& scene, const char* name,
                            vyxplugins_200602_ZBaselib::ZStringList& warnings);
} // namespace vyxplugins_200602
