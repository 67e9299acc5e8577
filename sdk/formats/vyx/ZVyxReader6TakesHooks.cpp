// The VYX 6 reader's scene information object, its takes and the read options' take list.
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/formats/vyx/ZVyxReader6Summary.h"
#include "sdk/formats/vyx/ZVyxReader6Takes.h"
#include "sdk/formats/vyx/ZVyxSceneInfoBlocks.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <algorithm>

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
    ZVyxOwnerProgress progress(this);
    return ZVyxReader6Takes(*mFile, *mManager, mStatus, &progress).ReadTakes(*scene, MakeTakeReadOptions(*mOptions));
}

bool ZVyxReaderVyx6::FillReadOptions(IVyxObject* file, ZStreamOptionsVyx* options, bool parse)
{
    ZVyxOwnerProgress progress(this);
    ZVyxReader6Summary summary(*file, *mManager, *options, &progress);
    if (file->GetCurrentSection() >= 0)
    {
        if (parse) summary.RetrieveContentInformation();
        return parse;
    }
    int position = -1;
    if (summary.ReadSummary(position)) return true;
    if (!parse) return false;
    if (!file->OpenMainSection())
    {
        const int code = file->GetLastErrorID();
        mStatus.SetErrorCodeWithText(StatusOfFileError(code), file->GetLastErrorString());
        return false;
    }
    // A file without "Summary" is scanned; none is added to it, so the file read stays as it was.
    summary.RetrieveContentInformation();
    file->CloseSection();
    return true;
}

bool ZVyxReaderVyx6::RewriteSummary(ZStreamOptionsVyx* options)
{
    if (!options || !mOwnFile || mOwnFile->GetCurrentSection() >= 0) return false;
    // The reader's own file is read only; the change goes to a working copy that replaces the
    // original only when the whole "Summary" was written.
    ZVyx update;
    if (!update.FileOpenForUpdate(mOwnFile->GetTargetName(), false, false, nullptr))
    {
        update.FileClose();
        return false;
    }
    ZStreamOptionsVyx* summaryOptions = ZStreamOptionsVyx::Create();
    bool written = false;
    if (summaryOptions)
    {
        ZVyxReader6Summary summary(update, *mManager, *summaryOptions, nullptr);
        int position = -1;
        if (summary.ReadSummary(position))
        {
            if (ZVyxSceneInfo* old = summaryOptions->GetSceneInfo()) mManager->DestroySceneInfo(old);
            summaryOptions->SetSceneInfo(nullptr);
            if (const ZVyxSceneInfo* given = options->GetSceneInfo())
            {
                ZVyxSceneInfo* copy = mManager->CreateSceneInfo();
                if (copy) *copy = *given;
                summaryOptions->SetSceneInfo(copy);
            }
            const int count = std::min(summaryOptions->GetTakeInfoCount(), options->GetTakeInfoCount());
            for (int i = 0; i < count; ++i)
                *summaryOptions->GetTakeInfo(i) = *options->GetTakeInfo(i);
            written = summary.WriteSummary(position == update.GetExtensionSectionCount() - 1);
        }
        if (ZVyxSceneInfo* info = summaryOptions->GetSceneInfo()) mManager->DestroySceneInfo(info);
        summaryOptions->SetSceneInfo(nullptr);
        summaryOptions->Destroy();
    }
    // Any error left in the copy makes FileClose remove it and keep the original.
    if (!written && update.GetLastErrorID() < 0) update.GetErrorStatus().SetErrorCode(ZVyxErrorCodes::eCanceled);
    return update.FileClose() && written;
}
} // namespace vyxplugins_200602
