#pragma once
// The "SceneInfo" and "Thumbnail" blocks, written by both VYX writers (and by the readers when
// they rewrite a "Summary") and read by both readers. Each works at the file's current
// position, in its open field list.
#include "sdk/io/ZVyx.h"
#include "sdk/scene/ZVyxTakeInfo.h"

namespace vyxplugins_200602
{
class ZVyxSdkManager;

// "SceneInfo" carries a second value "UserData" in the VYX 6 form and none in the VYX 5 form.
enum class EVyxSceneInfoForm
{
    eVyx5,
    eVyx6
};

// The "Thumbnail" block; nothing for a null thumbnail or one of size 0.
void WriteThumbnailBlock(ZVyx& file, const ZVyxThumbnail* thumbnail);
// The "SceneInfo" block with its thumbnail and "MetaData"; nothing for a null scene info.
void WriteSceneInfoBlock(ZVyx& file, const ZVyxSceneInfo* info, EVyxSceneInfoForm form);
// The VYX 6 "Relations" entry of the scene info; nothing for a null scene info.
void WriteSceneInfoRelation(ZVyx& file, const ZVyxSceneInfo* info);

// The "Thumbnail" field of the current field list as a new thumbnail of the manager; null when
// there is none or it holds no usable picture (another encoding, size 0).
ZVyxThumbnail* ReadThumbnailField(ZVyx& file, ZVyxSdkManager& manager);
// The content of a scene info block (the current field list) as a new scene info; null when the
// type is not "UserData" (letter case ignored).
ZVyxSceneInfo* ReadSceneInfoBlock(ZVyx& file, ZVyxSdkManager& manager, const char* type);
// Finds "SceneInfo" in the current field list and reads its block; null when there is none.
ZVyxSceneInfo* ReadSceneInfoField(ZVyx& file, ZVyxSdkManager& manager);
} // namespace vyxplugins_200602
