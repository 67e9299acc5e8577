/*
 * Writes the animation of a scene take by take: a "Take" block holds the spans, then one block per
 * object that has the take, with its channels. WriteTakes goes through the take names, copies each
 * take's information and passes the copy to WriteTake, which fills in missing spans before it
 * writes them. WriteObjectTake does the work for one object and first makes the take current on
 * it. The interval used for missing spans and the count of tree nodes are members, carried from
 * one take to the next.
 */
#include "sdk/formats/vyx/ZVyxWriter6Takes.h"

#include "sdk/base/ZStringArray.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/formats/vyx/ZVyxWriter.h"
#include "sdk/formats/vyx/ZVyxSceneInfoBlocks.h"
#include "sdk/formats/vyx/ZVyxTakeFiles.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxTakeNodeContainer.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZStringArray;

namespace
{
const char kDashes52[] = "----------------------------------------------------";

void TakeComments(ZVyx& file, const char* title, bool blankFirst, bool blankAfter)
{
    if (blankFirst) file.WriteComment("");
    file.WriteComment(title);
    file.WriteComment(kDashes52);
    if (blankAfter) file.WriteComment("");
}

// A span of 0 to 0 stands for "not given", so a take really set to that gets a computed span as
// well.
bool IsUnset(const ZTimeSpan& span)
{
    return span.GetStart().Get() == 0 && span.GetStop().Get() == 0;
}
} // namespace

void ZVyxOwnerProgress::ReportProgress(int step, const char* text, const char* detail, float value)
{
    // Without an owner the report is dropped, so callers need no test of their own.
    if (mOwner) mOwner->ReportProgress(step, text, detail, value);
}

float TakeProgressValue(int done, int total)
{
    // 3 steps of 12 give 25; the test keeps an empty scene from dividing by zero.
    return total > 0 ? float(done) * 100.0f / float(total) : 0.0f;
}

ZVyxTakeNodeContainer* AsTakeContainer(ZVyxObject* object)
{
    // Constraints (13) and characters (8) are the constraint list's take-bearing objects.
    if (!object) return nullptr;
    // The cast below is only valid for these two types, so the type is checked first.
    const int type = object->GetObjectType();
    return type == 13 || type == 8 ? static_cast<ZVyxTakeNodeContainer*>(object) : nullptr;
}

void ZVyxWriter6Takes::Step()
{
    // The value is taken before the count goes up: the first of 4 steps reports 0, the fourth 75.
    if (mProgress) mProgress->ReportProgress(0, nullptr, nullptr, TakeProgressValue(mStepsDone, mStepsTotal));
    ++mStepsDone;
}

bool ZVyxWriter6Takes::WriteObjectTake(ZVyxTakeNodeContainer* object, const char* takeName, const char* kind)
{
    // This also switches the object to the take, which GetCurrentTakeNode below relies on. It
    // comes before any field, so an object without the take leaves no trace in the file.
    if (!object || !object->SetCurrentTakeNode(takeName)) return false;
    mFile.FieldWriteBegin(kind);
    mFile.FieldWriteS(object->GetName());
    mFile.FieldWriteBlockBegin();
    mFile.FieldWriteNamedD("Version", 1.1);
    ZVyxTakeNode* take = object->GetCurrentTakeNode();
    // When the current take is the object's default one, the block holds just the version and no
    // channels.
    if (take && take != object->GetDefaultTakeNode())
    {
        // A copy nobody has used yet is written as its tree would be, without making the tree.
        if (const ZFCurveNodeSnapshot* copy = take->GetPendingCopy())
            copy->StoreChildren(mFile, false, true, true, "Channel", true, false);
        // With a pending copy the root stays null, so the channels are written from one source and
        // not twice.
        const ZFCurveNode* root = take->GetPendingCopy() ? nullptr : take->GetCurveNode();
        for (int i = 0; root && i < root->GetCount(); ++i)
            root->Get(i)->Store(mFile, false, true, true, "Channel", true, false);
    }
    mFile.FieldWriteBlockEnd();
    mFile.FieldWriteEnd();
    return true;
}

bool ZVyxWriter6Takes::WriteNodeTakes(ZVyxNode* node, const char* takeName)
{
    if (!node) return true;
    Step();
    // Depth first without recursion, so a deep hierarchy cannot exhaust the stack: each child
    // in order, followed at once by its own descendants.
    ZDynamicArrayTemplate<ZVyxNode*> pending{32};
    // The last entry is taken off first, so children are added from last to first. For children A
    // and B the list becomes B, A; A comes off, its own children go on top, and B waits until they
    // are done.
    for (int i = node->GetChildCount() - 1; i >= 0; --i)
        pending.Add(node->GetChild(i));
    while (pending.GetCount() > 0)
    {
        ZVyxNode* child = pending.GetAt(pending.GetCount() - 1);
        pending.RemoveAt(pending.GetCount() - 1);
        WriteObjectTake(child, takeName, "Model");
        Step();
        for (int i = child->GetChildCount() - 1; i >= 0; --i)
            pending.Add(child->GetChild(i));
    }
    return true;
}

void ZVyxWriter6Takes::WriteTake(ZVyxScene& scene, ZVyxTakeInfo& info)
{
    const ZString name(info.mName);
    ZVyxNode* root = scene.GetRootNode();
    ZVyxSceneRoot* registry = scene.GetSceneRoot();

    ZString text("Storing take ");
    text += name;
    if (mProgress) mProgress->ReportProgress(0, text.Buffer(), nullptr, 0.0f);
    mStepsDone = 0;
    // Counted once and kept, so later takes do not walk the tree again.
    if (mTreeNodes < 0) mTreeNodes = root ? root->GetChildCount(true) : 0;
    mStepsTotal = mTreeNodes + registry->GetTextureCount() + registry->GetMaterialCount();

    mFile.FieldWriteBegin("Take");
    mFile.FieldWriteS(name);
    mFile.FieldWriteBlockBegin();
    mFile.FieldWriteNamedS("FileName", MakeTakeFileName(name.Buffer()));

    // One missing span is enough to need the interval, which is asked of the scene with this take
    // made current.
    if (IsUnset(info.mLocalTimeSpan) || IsUnset(info.mReferenceTimeSpan))
    {
        scene.SetCurrentTake(name.Buffer());
        // Start above stop marks an empty interval. If there is no switcher, the two comparisons
        // below leave the running interval as it is.
        ZTime takeStart(std::numeric_limits<int64_t>::max()), takeStop(std::numeric_limits<int64_t>::min() + 1);
        if (ZVyxNode* switcher = scene.GetCameraSwitcherNode()) switcher->GetAnimationInterval(takeStart, takeStop);
        if (root) root->GetAnimationInterval(mRunningStart, mRunningStop);
        if (takeStart < mRunningStart) mRunningStart = takeStart;
        if (takeStop > mRunningStop) mRunningStop = takeStop;
    }
    // Still inverted means that no animation was found so far, and a fixed interval starting at
    // zero is used.
    if (mRunningStop < mRunningStart)
    {
        mRunningStart = ZTime(0);
        mRunningStop.SetTime(0, 0, 1, 0);
    }
    // Each span is filled by itself: with a local span given and no reference span, only the
    // reference span takes the computed interval. The results go into info, where the "Summary"
    // section finds them later.
    if (IsUnset(info.mLocalTimeSpan)) info.mLocalTimeSpan.Set(mRunningStart, mRunningStop);
    if (IsUnset(info.mReferenceTimeSpan)) info.mReferenceTimeSpan.Set(mRunningStart, mRunningStop);
    mFile.FieldWriteNamedTimeSpan("LocalTime", info.mLocalTimeSpan.GetStart(), info.mLocalTimeSpan.GetStop());
    mFile.FieldWriteNamedTimeSpan("ReferenceTime", info.mReferenceTimeSpan.GetStart(),
                                  info.mReferenceTimeSpan.GetStop());
    if (!info.mComments.IsEmpty()) mFile.FieldWriteNamedS("Comments", info.mComments);
    WriteThumbnailBlock(mFile, info.GetTakeThumbnail());

    TakeComments(mFile, "Models animation", true, false);
    WriteObjectTake(scene.GetCameraSwitcherNode(), name.Buffer(), "Model");
    WriteNodeTakes(root, name.Buffer());

    TakeComments(mFile, "Generic nodes animation", true, false);
    for (int i = 0; i < registry->GetGenericNodeCount(); ++i)
        WriteObjectTake(registry->GetGenericNode(i), name.Buffer(), "GenericNode");

    TakeComments(mFile, "Textures animation", true, false);
    for (int i = 0; i < registry->GetTextureCount(); ++i)
    {
        Step();
        WriteObjectTake(registry->GetTexture(i), name.Buffer(), "Texture");
    }

    TakeComments(mFile, "Materials animation", true, true);
    for (int i = 0; i < registry->GetMaterialCount(); ++i)
    {
        Step();
        WriteObjectTake(registry->GetMaterial(i), name.Buffer(), "Material");
    }

    TakeComments(mFile, "Constraints animation", true, false);
    for (int i = 0; i < scene.GetConstraintCount(); ++i)
    {
        Step();
        // Entries of other types become null here, which WriteObjectTake turns down without
        // writing.
        WriteObjectTake(AsTakeContainer(scene.GetConstraint(i)), name.Buffer(), "Constraint");
    }

    mFile.FieldWriteBlockEnd();
    mFile.FieldWriteEnd();
}

bool ZVyxWriter6Takes::WriteTakes(ZVyxScene& scene, ZDynamicArrayTemplate<ZVyxTakeInfo*>& written)
{
    mFile.WriteComment("Takes and animation section");
    mFile.WriteComment(kDashes52);
    mFile.WriteComment("");
    mFile.FieldWriteBegin("Takes");
    mFile.FieldWriteBlockBegin();
    // Copied because WriteTake may make other takes current; the copy is what the scene is set
    // back to at the end.
    const ZString current(scene.GetCurrentTakeName());
    mFile.FieldWriteNamedS("Current", current);

    // Starts inverted, so that WriteTake can tell "nothing found yet" from a real interval.
    mRunningStart = ZTime(std::numeric_limits<int64_t>::max());
    mRunningStop = ZTime(std::numeric_limits<int64_t>::min() + 1);
    ZStringArray names;
    scene.FillTakeNameArray(names);
    for (int n = 0; n < names.GetCount(); ++n)
    {
        const ZString name(*names.GetAt(n));
        if (name == "Default") continue;
        // The file's information of the take: the scene's, or a fresh one, with the spans
        // worked out here; the scene's own stays as it is.
        const ZVyxTakeInfo* given = scene.GetTakeInfo(name);
        // Only a take that has an information can be deselected; one without is written with a
        // fresh information.
        if (given && given->mSelected == 0) continue;
        ZVyxTakeInfo* info = given ? new ZVyxTakeInfo(*given) : new ZVyxTakeInfo;
        if (!info) continue;
        if (!given) info->mName = name;
        // The list owns the information from here on. If it cannot take it, the take is left out
        // of the file too, so that the "Takes" and "Summary" sections list the same takes.
        if (written.Add(info) < 0)
        {
            delete info;
            continue;
        }
        WriteTake(scene, *info);
    }
    vyxplugins_200602_ZBaselib::ZStringArrayDeleteAll(names);
    // Computing spans makes takes current; the scene gets its own current take back, so that the
    // "Summary" and the caller see the take the file names as current.
    if (current != scene.GetCurrentTakeName()) scene.SetCurrentTake(current.Buffer());

    mFile.FieldWriteBlockEnd();
    mFile.FieldWriteEnd();
    return true;
}

bool ZVyxWriter6Takes::WriteTakes(ZVyxScene& scene)
{
    // Nobody else gets to see this list, so its informations are deleted as soon as the section is
    // written.
    ZDynamicArrayTemplate<ZVyxTakeInfo*> written(16);
    const bool ok = WriteTakes(scene, written);
    for (ZVyxTakeInfo* info : written)
        delete info;
    return ok;
}
} // namespace vyxplugins_200602
