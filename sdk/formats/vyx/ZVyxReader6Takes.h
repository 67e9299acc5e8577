#pragma once
// Reading the "Takes" section: every take that the read options select becomes a take node of
// its import name on each object the take names, filled from the file (the main file, or for
// old files a take file beside it), optionally with its time warps and layers baked into plain
// curves, shifted by its import offset and recorded in the scene's take informations.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZErrorStatus.h"
#include "sdk/base/ZSortedKeyValueSet.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/formats/vyx/ZVyxWriter6Takes.h"
#include "sdk/io/ZVyx.h"
#include "sdk/scene/ZVyxTakeInfo.h"

namespace vyxplugins_200602
{
class ZVyxScene;
class ZVyxSdkManager;
class ZVyxTakeNodeContainer;
using vyxplugins_200602_ZFCurve::ZFCurveNode;

// The most samples a baking pass makes for one channel; a warp or layer span that would need
// more (a span and period from the file) is not baked.
constexpr int64_t kMaxBakeSamples = 1000000;

// What the read options give the take reader.
struct ZVyxTakeReadOptions
{
    // The options' take informations (not owned); the reader changes them in place.
    ZDynamicArrayTemplate<ZVyxTakeInfo*> mTakes{16};
    const char* mCurrentTakeName = "";
    // Option 11: bake time warps and layers of the imported channels into plain curves.
    bool mBakeTimeWarps = false;
};

class ZVyxReader6Takes
{
public:
    // The reader's status receives a take file's error (codes 0 "File is corrupted", 3 "File
    // not opened", 7 "Unidentified error").
    ZVyxReader6Takes(ZVyx& mainFile, ZVyxSdkManager& manager, ZErrorStatus& status, ZVyxTakeProgress* progress)
        : mMain(mainFile), mManager(manager), mStatus(status), mProgress(progress)
    {
    }

    // Reads the "Takes" section of the main file's current field list. False when a selected
    // take failed to load; the others are still read.
    bool ReadTakes(ZVyxScene& scene, const ZVyxTakeReadOptions& options);
    // One take whose "Take" block is open in the main file.
    bool ReadTake(ZVyxScene& scene, ZVyxTakeInfo& info);
    // The take's time warps, thumbnail and object blocks from a file positioned in its content.
    bool ReadTakeContent(ZVyx& file, ZVyxScene& scene, ZVyxTakeInfo& info);
    // Shifts the take by its import offset and makes "Default" current; true.
    bool ApplyTakeImportOffset(ZVyxScene& scene, ZVyxTakeInfo& info);

    // The "TimeWarps" block into the set (id → curve node holding one reference each).
    static void ReadTimeWarps(ZVyx& file, vyxplugins_200602_ZBaselib::ZSortedKeyValueSet& set);
    // Drops the set's references to its warps and empties it.
    static void ReleaseTimeWarps(vyxplugins_200602_ZBaselib::ZSortedKeyValueSet& set);
    // The baking pass of option 11 over a channel tree.
    static void ApplyTimeWarps(ZFCurveNode* node, ZFCurveNode* inherited);
    // Merges the node's layers (and its warp) into single curves and removes the layers; false
    // when nothing was merged (no keys, a period of 0 or less, too many samples).
    static bool MergeChannelLayers(ZFCurveNode* node, ZFCurveNode* warp);
    // Re-keys the node's curve through the warp; false, the node unchanged, when the period is
    // 0 or less or the warp's span needs more than kMaxBakeSamples keys.
    static bool RekeyThroughTimeWarp(ZFCurveNode* node, ZFCurveNode* warp);
    // Removes every layer channel and time warp of the tree, so that what is read next is all
    // the take holds.
    static void ClearLayersAndTimeWarps(ZFCurveNode* node);

private:
    void ReadObjectBlock(ZVyx& file, ZVyxTakeNodeContainer* object, const ZVyxTakeInfo& info, bool bake);
    void Step();

    ZVyx& mMain;
    ZVyxSdkManager& mManager;
    ZErrorStatus& mStatus;
    ZVyxTakeProgress* mProgress;
    bool mBake = false;
    int mStepsDone = 0;
    int mStepsTotal = 0;
};
} // namespace vyxplugins_200602
