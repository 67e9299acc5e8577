#pragma once
// The frame both VYX writers run a main write in: the options chosen, the file (the caller's,
// else the writer's own), the body, and for the own file the "Summary" and the close's choice.
// The own file is written beside its target and takes its place when closed; a write that
// failed or never started cancels it, so the file it was to replace stays as it was.
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxWriter.h"
#include "sdk/formats/vyx/ZVyxWrittenNames.h"
#include "sdk/io/IVyxObject.h"

namespace vyxplugins_200602
{
struct ZVyxWriteFrame
{
    // ready is false for a writer that cannot write at all (its status then says so); body
    // writes the main section, summary the "Summary" of a write into the own file. Answers
    // whether the write succeeded.
    template <class Writer, class Body, class Summary>
    static bool Run(Writer& writer, ZVyxScene* scene, ZStreamOptions* options, IVyxObject* file, bool ready,
                    Body body, Summary summary)
    {
        ZStreamOptionsVyx local;
        writer.mOptions = scene && ready ? ZVyxWriter::SelectVyxOptions(options, local) : nullptr;
        if (!writer.mOptions)
        {
            writer.mStatus.SetErrorCode(ready ? ZVyxWriter::eStreamOptionsNotSet
                                              : ZVyxWriter::eUnidentifiedError);
            // Nothing is written; the own file must not replace an earlier one either.
            if (!file && writer.mFile && writer.mFile->GetLastErrorID() < 0)
                writer.mFile->GetErrorStatus().SetErrorCodeWithText(ZVyx::eCanceled,
                                                                    writer.mStatus.GetErrorText());
            return false;
        }
        IVyxObject* own = writer.mFile;
        if (file)
            writer.mFile = file;
        else if (!writer.mFile)
        {
            writer.mStatus.SetErrorCode(ZVyxWriter::eFileNotCreated);
            writer.mOptions = nullptr;
            return false;
        }
        {
            // Each node written under a name of its own, so that each comes back; the caller
            // hears which were written under another.
            ZVyxWrittenNames names(scene);
            writer.mMessageText = names.GetReport();
            body();
            if (!file)
            {
                writer.mFile->CloseSection();
                if (!writer.mFailed) summary();
            }
        }
        if (file)
            writer.mFile = own;
        else
        {
            writer.CheckFile();
            // A failed write must not take the place of the file it was to replace: the close
            // then discards it.
            if (writer.mFailed && writer.mFile->GetLastErrorID() < 0)
                writer.mFile->GetErrorStatus().SetErrorCodeWithText(ZVyx::eCanceled,
                                                                    writer.mStatus.GetErrorText());
            writer.mWritten = !writer.mFailed;
        }
        return !writer.mFailed;
    }
};
} // namespace vyxplugins_200602
