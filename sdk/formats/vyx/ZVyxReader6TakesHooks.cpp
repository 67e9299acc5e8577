// The VYX 6 reader's scene information object, its takes and the read options' take list.
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/formats/vyx/ZVyxReader6Summary.h"
#include "sdk/formats/vyx/ZVyxReader6Takes.h"
#include "sdk/formats/vyx/ZVyxSceneInfoBlocks.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxScene.h"

namespace vyxplugins_200602
{
void ZVyxReaderVyx6::ReadSceneInfoObject(ZVyxScene* scene, const char* subType)
{
    if (ZVyxSceneInfo* info = ReadSceneInfoBlock(*mFile, *mManager, subType)) scene->SetSceneInfo(info);
}

bool ZVyxReaderVyx6::ReadSceneTakes(ZVyxScene* scene)
{
    if (!mOptions->GetOption(ZStreamOptionsVyx::eAnimation) || mOptions->GetTakeInfoCount() == 0) return true;
    mFile->FieldReadResetPosition();
    ZVyxOwnerProgress progress(mOwner);
    return ZVyxReader6Takes(*mFile, *mManager, mStatus, &progress).ReadTakes(*scene, MakeTakeReadOptions(*mOptions));
}

bool ZVyxReaderVyx6::FillReadOptions(IVyxObject* file, ZStreamOptionsVyx* options, bool parse)
{
    ZVyxOwnerProgress progress(mOwner);
    ZVyxReader6Summary summary(*file, *mManager, *options, &progress);
    if (file->GetCurrentSection() >= 0)
    {
        if (parse) summary.RetrieveContentInformation();
        return parse;
    }
    int position = -1;
    if (summary.ReadSummary(position)) return true;
    if (!parse || !file->OpenMainSection()) return false;
    // A file without "Summary" is scanned; none is added to it, so the file read stays as it was.
    summary.RetrieveContentInformation();
    file->CloseSection();
    return true;
}
} // namespace vyxplugins_200602
