// The VYX 6 writer's scene information, "Takes" section and "Summary" section.
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxSceneInfoBlocks.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/formats/vyx/ZVyxWriter6Summary.h"
#include "sdk/formats/vyx/ZVyxWriter6Takes.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxScene.h"

namespace vyxplugins_200602
{
void ZVyxWriterVyx6::WriteSceneInfo(ZVyxScene* scene)
{
    WriteSceneInfoBlock(*mFile, scene->GetSceneInfo(), EVyxSceneInfoForm::eVyx6);
}

void ZVyxWriterVyx6::WriteSceneInfoRelations(ZVyxScene* scene)
{
    WriteSceneInfoRelation(*mFile, scene->GetSceneInfo());
}

void ZVyxWriterVyx6::WriteTakes(ZVyxScene* scene)
{
    ZVyxOwnerProgress progress(this);
    // The take informations land in mTakeInfos, which WriteSummary reads afterwards, so this must
    // run before it and ClearTakeInfos after both.
    ZVyxWriter6Takes(*mFile, &progress, mTreeNodes).WriteTakes(*scene, mTakeInfos);
}

void ZVyxWriterVyx6::WriteSummary(ZVyxScene* scene)
{
    int counts[kSummaryCountCount];
    // The array is not initialized above; this call zeroes it before counting.
    CountSummaryContents(*scene, *mOptions, counts, mTreeNodes);
    vyxplugins_200602::WriteSummary(*mFile, *scene, counts, *mOptions, mTakeInfos);
}

void ZVyxWriterVyx6::ClearTakeInfos()
{
    // The informations are deleted before the list forgets them. The list is empty afterwards, so
    // a second call finds nothing to delete.
    for (ZVyxTakeInfo* info : mTakeInfos)
        delete info;
    mTakeInfos.Clear();
}
} // namespace vyxplugins_200602
