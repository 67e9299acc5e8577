/*
 * Turns "Take" fields into take nodes and then adjusts the curves they received. ReadTakes pairs
 * each field with a selected take info, ReadTake finds the file that holds the content,
 * ReadTakeContent hands each object's block to ReadObjectBlock, and ApplyTakeImportOffset moves
 * the finished take in time. Time warps are shared between channels by id, so they are read first,
 * stay registered while the object blocks are read, and are released after the last block. Baking,
 * when asked for, runs per object as soon as its channels are in: ApplyTimeWarps walks the tree
 * and either merges a node's layers or re-keys its curve.
 */
#include "sdk/formats/vyx/ZVyxReader6Takes.h"

#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveFilter.h"
#include "sdk/fcurve/ZFCurveFilterTangentFit.h"
#include "sdk/fcurve/ZFCurveFilterTimeShiftAndScale.h"
#include "sdk/fcurve/ZFCurveTangent.h"
#include "sdk/formats/vyx/ZVyxSceneInfoBlocks.h"
#include "sdk/formats/vyx/ZVyxTakeFiles.h"
#include "sdk/formats/vyx/ZVyxReader.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeFinder.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTakeNodeContainer.h"

#include <cstring>
#include <limits>
#include <optional>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZFCurve;
using vyxplugins_200602_ZBaselib::ZSortedKeyValueSet;

namespace
{
// The number of samples from start to stop (stop excluded) at the period; -1 when the period
// does not advance or the count passes the cap.
int64_t SampleCount(ZTime start, ZTime stop, ZTime period)
{
    if (period.Get() <= 0) return -1;
    if (stop <= start) return 0;
    // The subtraction is unsigned because a span from a very negative start to a very large stop
    // does not fit a signed 64-bit value; with stop after start the result is the true distance.
    const uint64_t span = uint64_t(stop.Get()) - uint64_t(start.Get());
    // Rounds up, so that a partial last period still gets its sample: a span of 10 at a period of
    // 4 gives (10 + 3) / 4 = 3 samples, at 0, 4 and 8.
    const uint64_t count = (span + uint64_t(period.Get()) - 1) / uint64_t(period.Get());
    return count > uint64_t(kMaxBakeSamples) ? -1 : int64_t(count);
}

// Uses the first and last key as the ends, which relies on the curve keeping its keys in time
// order. A single key gives start equal to stop. Without a curve or a key the result is false and
// both times keep the caller's values.
bool CurveKeyInterval(const ZFCurve* curve, ZTime& start, ZTime& stop)
{
    if (!curve || curve->KeyGetCount() < 1) return false;
    start = curve->KeyGetTime(0);
    stop = curve->KeyGetTime(curve->KeyGetCount() - 1);
    return true;
}
} // namespace

void ZVyxReader6Takes::Step()
{
    // Reported before the count goes up, so the value covers the steps already finished: with 4
    // steps in total the calls pass 0, 1, 2 and 3.
    if (mProgress) mProgress->ReportProgress(0, nullptr, nullptr, TakeProgressValue(mStepsDone, mStepsTotal));
    ++mStepsDone;
}

bool ZVyxReader6Takes::ReadTakes(ZVyxScene& scene, const ZVyxTakeReadOptions& options)
{
    bool result = true;
    // Kept in a member because ReadTake and ReadTakeContent do not receive the options.
    mBake = options.mBakeTimeWarps;
    if (mMain.FieldReadBegin("Takes"))
    {
        if (mMain.FieldReadBlockBegin())
        {
            while (mMain.FieldReadBegin("Take"))
            {
                const ZString name(mMain.FieldReadS());
                ZVyxTakeInfo* info = nullptr;
                // An empty name matches no take info, null entries are passed over, and of two
                // infos with the same name the first one wins.
                for (int i = 0; !name.IsEmpty() && i < options.mTakes.GetCount(); ++i)
                {
                    ZVyxTakeInfo* candidate = options.mTakes.GetAt(i);
                    if (candidate && candidate->mName == name)
                    {
                        info = candidate;
                        break;
                    }
                }
                // The block is opened last, only for a take that will be read, so that its
                // FieldReadBlockEnd can sit inside this branch. A take that is unknown or not
                // selected goes straight to FieldReadEnd.
                if (info && info->mSelected && mMain.FieldReadBlockBegin())
                {
                    // The info is recorded after the read because reading changes it: it gains its
                    // thumbnail and its local time span may move. A failure is remembered in the
                    // result, but the loop goes on to the next take.
                    if (ReadTake(scene, *info))
                        scene.SetTakeInfo(*info);
                    else
                        result = false;
                    mMain.FieldReadBlockEnd();
                }
                mMain.FieldReadEnd();
            }
            mMain.FieldReadBlockEnd();
        }
        mMain.FieldReadEnd();
    }
    // Done after the loop, since ApplyTakeImportOffset leaves "Default" current after each take.
    // If the scene has no take info of the wanted name, the current take is left alone.
    const ZString current(options.mCurrentTakeName ? options.mCurrentTakeName : "");
    if (scene.GetTakeInfo(current)) scene.SetCurrentTake(current.Buffer());
    return result;
}

bool ZVyxReader6Takes::ReadTake(ZVyxScene& scene, ZVyxTakeInfo& info)
{
    ZVyx takeFile;
    // The content is either in a take file, which is opened into the local object and closed here,
    // or in the main file, which stays open because the caller is still inside its "Take" block.
    switch (OpenTakeSource(mMain, takeFile))
    {
    case ETakeSource::eTakeFile:
        ReadTakeContent(takeFile, scene, info);
        takeFile.FileClose();
        break;
    case ETakeSource::eMainFile:
        ReadTakeContent(mMain, scene, info);
        break;
    case ETakeSource::eNone:
    {
        // The file's error code is translated into the reader's own status values, and the text is
        // taken while the local file object still exists. Returning here skips the import offset,
        // as no content was read for it to move.
        const int code = takeFile.GetLastErrorID();
        const int status = code == ZVyx::eCorrupted  ? ZVyxReader::eFileCorrupted
                           : code == ZVyx::eNotOpened ? ZVyxReader::eFileNotOpened
                                                      : ZVyxReader::eUnidentifiedError;
        mStatus.SetErrorCodeWithText(status, takeFile.GetLastErrorString());
        return false;
    }
    }
    return ApplyTakeImportOffset(scene, info);
}

void ZVyxReader6Takes::ReadTimeWarps(ZVyx& file, ZSortedKeyValueSet& set)
{
    if (!file.FieldReadBegin("TimeWarps")) return;
    if (file.FieldReadBlockBegin())
    {
        file.FieldReadNamedI("Version", 0);
        while (file.FieldReadBegin("TW"))
        {
            const int id = file.FieldReadI();
            if (file.FieldReadBlockBegin())
            {
                ZFCurveNode* warp = ZFCurveNode::ReadTopChannel(file, false, true);
                if (warp)
                {
                    // Remains negative when the id is not in the set yet, which is what decides
                    // below between keeping and releasing the warp.
                    int at = -1;
                    // The id is widened as a signed number, so -1 becomes the key with all bits
                    // set. A lookup by id has to convert the same way to find its warp.
                    const uintptr_t key = uintptr_t(intptr_t(id));
                    set.Find(key, &at);
                    // The set holds one reference, so that a warp outlives the channels that
                    // drop theirs while the take is read; a repeated id keeps the first warp.
                    if (at < 0 && set.Add(key, reinterpret_cast<uintptr_t>(warp)))
                        warp->AddReference();
                    else
                        ZFCurveNode::ReleaseReference(warp);
                }
                file.FieldReadBlockEnd();
            }
            file.FieldReadEnd();
        }
        file.FieldReadBlockEnd();
    }
    file.FieldReadEnd();
}

void ZVyxReader6Takes::ReleaseTimeWarps(ZSortedKeyValueSet& set)
{
    // The set stores the warps as plain integers and cannot release them itself, so the references
    // have to go before Clear forgets the pointers.
    for (int i = 0; i < set.GetCount(); ++i)
    {
        uintptr_t key = 0;
        ZFCurveNode::ReleaseReference(reinterpret_cast<ZFCurveNode*>(set.GetAt(i, &key)));
    }
    set.Clear();
}

void ZVyxReader6Takes::ClearLayersAndTimeWarps(ZFCurveNode* node)
{
    if (!node) return;
    node->SetTimeWarp(nullptr);
    // The layers are cut off before the descent, so the recursion below only has to follow the
    // children of the first layer.
    if (node->GetNextLayer()) node->SetNextLayer(nullptr, true);
    for (int i = 0; i < node->GetCount(); ++i)
        ClearLayersAndTimeWarps(node->Get(i));
}

void ZVyxReader6Takes::ReadObjectBlock(ZVyx& file, ZVyxTakeNodeContainer* object, const ZVyxTakeInfo& info,
                                       bool bake)
{
    const char* importName = info.mSecondName.Buffer();
    // An existing take node of that name is not an error: it receives the channels.
    object->CreateTakeNode(importName);
    object->SetCurrentTakeNode(importName);
    if (file.FieldReadBlockBegin())
    {
        // Without a take node or a curve tree nothing is read, but the block is still closed, so
        // that the file position stays right for the next object.
        ZVyxTakeNode* take = object->GetCurrentTakeNode();
        ZFCurveNode* tree = take ? take->GetCurveNode() : nullptr;
        if (tree)
        {
            // The new take node starts as a copy of the default take: its layers and warps would
            // otherwise stay on top of what the file holds.
            ClearLayersAndTimeWarps(tree);
            // The call does the work: each round reads one channel into the tree, and the loop
            // ends when it returns false.
            while (ZFCurveNode::ReadChannel(file, tree, false, true, true))
            {
            }
            // Has to wait until the whole tree is read, because a channel can inherit the warp of
            // a node above it and merging needs all the layers in place.
            if (bake) ApplyTimeWarps(tree, nullptr);
        }
        file.FieldReadBlockEnd();
    }
    // Also reached when the block did not open, so the object does not stay on the imported take.
    object->SetCurrentTakeNode(0);
}

bool ZVyxReader6Takes::ReadTakeContent(ZVyx& file, ZVyxScene& scene, ZVyxTakeInfo& info)
{
    ZSortedKeyValueSet warps(20);
    ReadTimeWarps(file, warps);
    // The registry is given the address of a local set. It must therefore be filled before the
    // channels are read and unregistered before this method returns.
    SetTimeWarpRegistry(&warps);

    mStepsDone = 0;
    // Counts the same three record kinds whose loops call Step; generic nodes and constraints are
    // read without moving the progress.
    mStepsTotal = file.FieldGetInstanceCount("Model") + file.FieldGetInstanceCount("Texture") +
                  file.FieldGetInstanceCount("Material");
    ZString text("Retrieving take ");
    text += info.mSecondName;
    if (mProgress) mProgress->ReportProgress(0, text.Buffer(), nullptr, 0.0f);

    // Read from the main file, even when the rest of the content comes from a take file.
    info.SetTakeThumbnail(ReadThumbnailField(mMain, mManager));

    ZVyxNode* root = scene.GetRootNode();
    ZVyxSceneRoot* registry = scene.GetSceneRoot();
    // Every node of the take is looked up by name: one index, not a walk of the tree per node.
    std::optional<ZVyxNodeNameIndex> nodes;
    while (file.FieldReadBegin("Model"))
    {
        Step();
        const ZString name(file.FieldReadS());
        ZVyxNode* node = nullptr;
        // Accepted with and without the prefix, and tested before the name index, because the
        // scene hands this node out through its own getter.
        if (name == "Camera Switcher" || name == "Model::Camera Switcher")
            node = scene.GetCameraSwitcherNode();
        else if (root)
        {
            if (!nodes) nodes.emplace(root);
            node = nodes->Find(name.Buffer());
        }
        if (node) ReadObjectBlock(file, node, info, mBake);
        file.FieldReadEnd();
    }
    while (file.FieldReadBegin("GenericNode"))
    {
        const ZString name(file.FieldReadS());
        if (ZVyxTakeNodeContainer* object = registry->FindGenericNode(name.Buffer()))
            ReadObjectBlock(file, object, info, false);
        file.FieldReadEnd();
    }
    // Textures and materials: a progress step each, found by full name.
    for (const bool textures : {true, false})
        while (file.FieldReadBegin(textures ? "Texture" : "Material"))
        {
            // Called before the lookup, so that a record whose object is not in the scene still
            // counts towards the total.
            Step();
            const ZString name(file.FieldReadS());
            ZVyxTakeNodeContainer* object =
                textures ? registry->FindTexture(name.Buffer()) : registry->FindMaterial(name.Buffer());
            if (object) ReadObjectBlock(file, object, info, mBake);
            file.FieldReadEnd();
        }
    while (file.FieldReadBegin("Constraint"))
    {
        const ZString name(file.FieldReadS());
        if (ZVyxTakeNodeContainer* object = AsTakeContainer(registry->FindConstraint(name.Buffer())))
            ReadObjectBlock(file, object, info, false);
        file.FieldReadEnd();
    }

    // Unregistered first, so that the registry never points to a set whose warps are already
    // released.
    SetTimeWarpRegistry(nullptr);
    ReleaseTimeWarps(warps);
    return true;
}

bool ZVyxReader6Takes::ApplyTakeImportOffset(ZVyxScene& scene, ZVyxTakeInfo& info)
{
    // The take must be current here, because the shift below reaches the curves through
    // GetCurrentTakeNode.
    scene.SetCurrentTake(info.mSecondName.Buffer());
    ZVyxSceneRoot* registry = scene.GetSceneRoot();
    ZDynamicArrayTemplate<ZVyxTakeNodeContainer*> objects{32};
    if (ZVyxNode* switcher = scene.GetCameraSwitcherNode()) objects.Add(switcher);
    for (int i = 0; i < registry->GetMaterialCount(); ++i)
        objects.Add(registry->GetMaterial(i));
    for (int i = 0; i < registry->GetTextureCount(); ++i)
        objects.Add(registry->GetTexture(i));

    ZTime offset = info.mImportOffset;
    // In mode 1 the offset is the shift itself. Otherwise it is the time at which the take is to
    // start: with an offset of 100 and the earliest key at 30, the curves move by 70.
    if (info.mImportOffsetMode != 1)
    {
        // Starts as an inverted range, start above stop, for the first interval found to replace.
        ZTime start(std::numeric_limits<int64_t>::max()), stop(std::numeric_limits<int64_t>::min() + 1);
        bool any = false;
        if (ZVyxNode* root = scene.GetRootNode()) any = root->GetAnimationInterval(start, stop);
        for (int i = 0; i < objects.GetCount(); ++i)
            if (objects.GetAt(i)->GetAnimationInterval(start, stop)) any = true;
        // A take without keys starts at 0 rather than at the empty range's sentinel.
        offset = any ? info.mImportOffset - start : info.mImportOffset;
    }
    if (offset.Get() != 0)
    {
        for (int i = 0; i < registry->GetNodeCount(); ++i)
            objects.Add(registry->GetNode(i));
        ZFCurveFilterTimeShiftAndScale shift;
        shift.SetShift(offset);
        for (int i = 0; i < objects.GetCount(); ++i)
        {
            ZVyxTakeNodeContainer* object = objects.GetAt(i);
            ZVyxTakeNode* take = object ? object->GetCurrentTakeNode() : nullptr;
            if (take && take->GetCurveNode()) shift.Apply(*take->GetCurveNode(), true);
        }
        // The span moves by the same amount as the keys, so that it still covers them.
        info.mLocalTimeSpan.Set(info.mLocalTimeSpan.GetStart() + offset, info.mLocalTimeSpan.GetStop() + offset);
    }
    scene.SetCurrentTake("Default");
    return true;
}

bool ZVyxReader6Takes::RekeyThroughTimeWarp(ZFCurveNode* node, ZFCurveNode* warp)
{
    // A period that does not advance would sample for ever: the warp stays, unbaked.
    const ZTime period = GetLayerMergePeriod();
    if (period.Get() <= 0) return false;
    bool done = false;
    ZFCurve* curve = node ? node->GetFCurve() : nullptr;
    const ZFCurve* warpCurve = warp ? warp->GetFCurve() : nullptr;
    // Both curves need at least two keys to be sampled. With fewer the node still loses its warp
    // at the end, but the result is false.
    if (curve && warpCurve && curve->KeyGetCount() > 1 && warpCurve->KeyGetCount() > 1)
    {
        ZTime start, stop;
        CurveKeyInterval(warpCurve, start, stop);
        // The range is that of the warp's keys, not the curve's, and its stop is excluded: warp
        // keys from 0 to 10 at a period of 4 give new keys at 0, 4 and 8.
        const int64_t count = SampleCount(start, stop, period);
        // A span that needs too many keys is not baked either.
        if (count < 0) return false;
        // The samples are collected in a second curve because the original is evaluated until the
        // last one is taken.
        ZFCurve* fresh = ZFCurve::Create();
        if (!fresh) return false;
        fresh->SetColor(curve->GetColor());
        ZTime t = start;
        for (int64_t i = 0; i < count; ++i, t += period)
        {
            ZTime source;
            // The warp's value is a time in seconds: where it gives 2.5 at t, the new key at t
            // gets the curve's value at 2.5 seconds.
            source.SetSeconds(warpCurve->Evaluate(t));
            ZFCurveKey key;
            // Cubic, automatic tangents, both weights 1/3 (the key's defaults).
            key.Set(t, float(curve->Evaluate(source)), KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO);
            fresh->KeyAdd(t, key);
        }
        curve->KeyClear();
        for (int i = 0; i < fresh->KeyGetCount(); ++i)
            curve->KeyAdd(fresh->KeyGetTime(i), *fresh, i);
        ZFCurve::Destroy(fresh);
        done = true;
    }
    if (node) node->SetTimeWarp(nullptr);
    return done;
}

bool ZVyxReader6Takes::MergeChannelLayers(ZFCurveNode* node, ZFCurveNode* warp)
{
    if (!node) return false;
    ZTime start(KTIME_MINUS_INFINITE), stop(KTIME_INFINITE);
    // With a warp the range comes from the warp's keys, otherwise from the node's own. No keys in
    // the chosen source means nothing to merge.
    if (warp)
    {
        if (!CurveKeyInterval(warp->GetFCurve(), start, stop)) return false;
    }
    else if (!node->GetKeyInterval(start, stop))
        return false;
    const ZTime period = GetLayerMergePeriod();
    if (SampleCount(start, stop, period) < 0) return false;
    // The merged curves replace the first layer's and the other layers go: left in place they
    // would compose again on top of the merged values.
    const bool merged = ZFCurveNode::MergeLayers(node, nullptr, 0,
                                                 KFCURVENODE_MERGE_REPLACE_TARGET | KFCURVENODE_MERGE_REMOVE_LAYERS,
                                                 start, stop, period, nullptr, nullptr, warp != nullptr);
    // The warp is dropped only after a successful merge, which has already worked it into the
    // values. After a failure the node keeps it.
    if (merged && warp) node->SetTimeWarp(nullptr);
    return merged;
}

void ZVyxReader6Takes::ApplyTimeWarps(ZFCurveNode* node, ZFCurveNode* inherited)
{
    if (!node) return;
    // A node's own warp replaces the inherited one; the two are not combined. Below a node warped
    // by A, a child with warp B uses B, and a child without one uses A.
    ZFCurveNode* own = node->GetTimeWarp() ? node->GetTimeWarp() : inherited;
    // Held here: re-keying clears the node's own reference while its children still need it.
    if (own) own->AddReference();
    bool filter = true;
    if (node->GetNextLayer())
        MergeChannelLayers(node, own);
    else
    {
        // A channel with a warp of its own is re-keyed too, not only one below a warped channel:
        // left alone it would keep its warp and not be baked.
        const bool rekeyed = own && RekeyThroughTimeWarp(node, own);
        for (int i = 0; i < node->GetCount(); ++i)
            ApplyTimeWarps(node->Get(i), own);
        // Without layers, only a re-keyed node is filtered, so curves that were not resampled keep
        // the keys the file gave them.
        filter = rekeyed;
    }
    if (filter)
    {
        // The rotation filter runs over the whole time range before the optional reducer, which
        // then sees the filtered keys.
        ApplyRotationFilter(node, ZTime(KTIME_MINUS_INFINITE), ZTime(KTIME_INFINITE));
        if (GetUseConstantKeyReducer())
        {
            ZFCurveFilterConstantKeyReducer reducer;
            reducer.Apply(*node, true);
        }
    }
    if (own) ZFCurveNode::ReleaseReference(own);
}
} // namespace vyxplugins_200602
