/*
 * Appends the closing section of a binary VYX file from three inputs: the scene, an array of
 * counts and a list of take informations. CountSummaryContents fills the array first, by asking
 * the rows of the record table, and WriteSummary then lays out the flags, the counts, the scene
 * information and the takes inside one section. The takes come from the list and not from the
 * scene, so their spans have to be worked out before this runs. Blocks and fields are closed in
 * the reverse of the order they were opened in.
 */
#include "sdk/formats/vyx/ZVyxWriter6Summary.h"

#include "sdk/base/ZStringArray.h"
#include "sdk/formats/vyx/ZVyxRecords6.h"
#include "sdk/formats/vyx/ZVyxSceneInfoBlocks.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"

#include <cstring>

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZStringArray;

// Names and counts are paired by index alone, so reordering these also means changing whatever
// fills the array.
const char* const kSummaryCountNames[kSummaryCountCount] = {"Model", "Device", "Character",
                                                           "Actor", "Constraint", "Media"};

void WriteSummaryContentCount(ZVyx& file, const int (&counts)[kSummaryCountCount])
{
    file.FieldWriteBegin("ContentCount");
    file.FieldWriteBlockBegin();
    file.FieldWriteNamedS("Version", "100");
    for (int c = 0; c < kSummaryCountCount; ++c)
        file.FieldWriteNamedI(kSummaryCountNames[c], counts[c]);
    file.FieldWriteBlockEnd();
    file.FieldWriteEnd();
}

void WriteSummaryTake(ZVyx& file, const ZString& name, const ZVyxTakeInfo& info)
{
    file.FieldWriteBegin("Take");
    file.FieldWriteS(name);
    file.FieldWriteBlockBegin();
    // The field is left out when there is no comment, so its absence means an empty one.
    if (!info.mComments.IsEmpty()) file.FieldWriteNamedS("Comments", info.mComments);
    file.FieldWriteNamedTimeSpan("LocalTime", info.mLocalTimeSpan.GetStart(), info.mLocalTimeSpan.GetStop());
    file.FieldWriteNamedTimeSpan("ReferenceTime", info.mReferenceTimeSpan.GetStart(), info.mReferenceTimeSpan.GetStop());
    WriteThumbnailBlock(file, info.GetTakeThumbnail());
    file.FieldWriteBlockEnd();
    file.FieldWriteEnd();
}

bool IsTemplateScene(ZVyxScene& scene)
{
    ZVyxSceneRoot* registry = scene.GetSceneRoot();
    for (int i = 0; i < registry->GetNodeCount(); ++i)
    {
        const ZVyxNode* node = registry->GetNode(i);
        if (!node) continue;
        const char* name = node->GetName();
        // Only the part after the last colon is compared: "a:b:~vyxexport~" matches,
        // "~vyxexport~:b" does not.
        const char* colon = std::strrchr(name, ':');
        if (!std::strcmp(colon ? colon + 1 : name, "~vyxexport~")) return true;
    }
    return false;
}

void CountSummaryContents(ZVyxScene& scene, const ZStreamOptionsVyx& options, int (&counts)[kSummaryCountCount],
                          int treeNodes)
{
    if (treeNodes < 0)
    {
        ZVyxNode* root = scene.GetRootNode();
        treeNodes = root ? root->GetChildCount(true) : 0;
    }
    // Rows skipped below never touch the array, so a kind that is not written keeps the zero set
    // here.
    for (int& count : counts)
        count = 0;
    for (const ZVyxRecordRow& row : ZVyxRecordTable::kRows)
        if (row.mWrite && row.mSummary) row.mSummary(options, &scene, treeNodes, counts);
}

bool WriteSummary(ZVyx& file, ZVyxScene& scene, const int (&counts)[kSummaryCountCount],
                  const ZStreamOptionsVyx& options, const ZDynamicArrayTemplate<ZVyxTakeInfo*>& takes,
                  EVyxSceneInfoForm form)
{
    // Tested before the first field, so that a refusal leaves the file as it was.
    if (!file.CreateSection(false)) return false;
    file.FieldWriteBegin("Summary");
    file.FieldWriteBlockBegin();
    file.FieldWriteNamedI("Version", 101);
    file.FieldWriteNamedI("Template", IsTemplateScene(scene) ? 1 : 0);
    // A password that is enabled but empty gives 0.
    const bool locked = options.IsPasswordEnabled() && !options.GetPassword().IsEmpty();
    file.FieldWriteNamedI("PasswordProtection", locked ? 1 : 0);
    WriteSummaryContentCount(file, counts);

    WriteSceneInfoBlock(file, scene.GetSceneInfo(), form);

    file.FieldWriteBegin("Takes");
    file.FieldWriteBlockBegin();
    file.FieldWriteNamedI("Version", 101);
    file.FieldWriteNamedS("Current", scene.GetCurrentTakeName());
    // These are the informations the take writer filled in, so the spans agree with those in the
    // "Takes" section.
    for (const ZVyxTakeInfo* info : takes)
        if (info) WriteSummaryTake(file, info->mName, *info);
    file.FieldWriteBlockEnd();
    file.FieldWriteEnd();

    file.FieldWriteBlockEnd();
    file.FieldWriteEnd();
    file.CloseSection();
    return true;
}
} // namespace vyxplugins_200602
