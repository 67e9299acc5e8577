/*
 * Stores a scene's description, its texts and an optional preview picture, as nested fields and
 * reads it back. Writing opens a field, then its block, and closes them in reverse order. Reading
 * goes down the same nesting: ReadSceneInfoField finds the field and its type, ReadSceneInfoBlock
 * creates the scene info and ReadThumbnailField fills the picture. A reader closes a field or
 * block only if opening it succeeded, so the nesting stays balanced when something is absent.
 */
#include "sdk/formats/vyx/ZVyxSceneInfoBlocks.h"

#include "sdk/scene/ZVyxSdkManager.h"

#include <cstring>
#include <strings.h>

namespace vyxplugins_200602
{
namespace
{
const char kSceneInfoName[] = "SceneInfo::GlobalInfo";
// Written as the block's "Type" and compared on reading, so changing it makes files written
// earlier come back without scene info.
const char kUserData[] = "UserData";
} // namespace

void WriteThumbnailBlock(ZVyx& file, const ZVyxThumbnail* thumbnail)
{
    if (!thumbnail || thumbnail->GetSize() == 0) return;
    file.FieldWriteBegin("Thumbnail");
    file.FieldWriteBlockBegin();
    file.FieldWriteNamedI("Version", 100);
    file.FieldWriteNamedI("Format", thumbnail->GetDataFormat());
    file.FieldWriteNamedI("Size", thumbnail->GetSize());
    file.FieldWriteNamedI("ImageEncoding", 0);
    file.FieldWriteBegin("ImageData");
    const unsigned char* pixels = thumbnail->GetThumbnailImage();
    // Without an image the block still carries its size and an empty "ImageData"; the reader then
    // finds no values and leaves its zeroed buffer as it is.
    const int bytes = pixels ? thumbnail->GetSizeInBytes() : 0;
    for (int i = 0; i < bytes; ++i)
        file.FieldWriteI(int(pixels[i]));
    file.FieldWriteEnd();
    file.FieldWriteBlockEnd();
    file.FieldWriteEnd();
}

void WriteSceneInfoBlock(ZVyx& file, const ZVyxSceneInfo* info, EVyxSceneInfoForm form)
{
    if (!info) return;
    file.FieldWriteBegin("SceneInfo");
    file.FieldWriteS(kSceneInfoName);
    if (form == EVyxSceneInfoForm::eVyx6) file.FieldWriteS(kUserData);
    file.FieldWriteBlockBegin();
    file.FieldWriteNamedS("Type", kUserData);
    file.FieldWriteNamedI("Version", 100);
    WriteThumbnailBlock(file, info->GetSceneThumbnail());
    file.FieldWriteBegin("MetaData");
    file.FieldWriteBlockBegin();
    file.FieldWriteNamedI("Version", 100);
    file.FieldWriteNamedS("Title", info->mTitle);
    file.FieldWriteNamedS("Subject", info->mSubject);
    file.FieldWriteNamedS("Author", info->mAuthor);
    file.FieldWriteNamedS("Keywords", info->mKeywords);
    file.FieldWriteNamedS("Revision", info->mRevision);
    file.FieldWriteNamedS("Comment", info->mComment);
    file.FieldWriteBlockEnd();
    file.FieldWriteEnd();
    file.FieldWriteBlockEnd();
    file.FieldWriteEnd();
}

void WriteSceneInfoRelation(ZVyx& file, const ZVyxSceneInfo* info)
{
    if (!info) return;
    file.FieldWriteBegin("SceneInfo");
    file.FieldWriteS(kSceneInfoName);
    file.FieldWriteS(kUserData);
    // Opened and closed at once: the entry repeats the name and type of the VYX 6 form but holds
    // no content.
    file.FieldWriteBlockBegin();
    file.FieldWriteBlockEnd();
    file.FieldWriteEnd();
}

ZVyxThumbnail* ReadThumbnailField(ZVyx& file, ZVyxSdkManager& manager)
{
    if (!file.FieldReadBegin("Thumbnail")) return nullptr;
    ZVyxThumbnail* thumbnail = manager.CreateThumbnail();
    bool usable = false;
    if (thumbnail && file.FieldReadBlockBegin())
    {
        file.FieldReadNamedI("Version", 100);
        thumbnail->SetDataFormat(file.FieldReadNamedI("Format", 0));
        // Only 64 and 128 get a buffer, so the size read bounds what is allocated.
        thumbnail->SetSize(file.FieldReadNamedI("Size", 0));
        const int encoding = file.FieldReadNamedI("ImageEncoding", 0);
        if (encoding == 0 && thumbnail->GetSize() != 0)
        {
            unsigned char* pixels = thumbnail->GetThumbnailImage();
            const int bytes = pixels ? thumbnail->GetSizeInBytes() : 0;
            // Zeroed first so that a short or absent "ImageData" still leaves defined pixels.
            if (bytes > 0) std::memset(pixels, 0, size_t(bytes));
            if (file.FieldReadBegin("ImageData"))
            {
                const int present = file.FieldReadGetRemain();
                // The smaller count wins: with 10 values present for a buffer of 100 bytes, 10 are
                // read and 90 stay zero; with 200 present, the last 100 are left unread. A null
                // buffer has bytes 0, so the loop does not run.
                const int count = present < bytes ? present : bytes;
                // Only the low byte of a value is kept, so 300 is stored as 44.
                for (int i = 0; i < count; ++i)
                    pixels[i] = static_cast<unsigned char>(file.FieldReadI() & 0xff);
                file.FieldReadEnd();
            }
            // Reached without "ImageData" as well; the encoding and the size alone decide whether
            // the thumbnail is kept.
            usable = true;
        }
        file.FieldReadBlockEnd();
    }
    file.FieldReadEnd();
    if (usable) return thumbnail;
    // The thumbnail was created before its block was looked at, so a rejected one has to go back
    // to the manager here.
    if (thumbnail) manager.DestroyThumbnail(thumbnail);
    return nullptr;
}

ZVyxSceneInfo* ReadSceneInfoBlock(ZVyx& file, ZVyxSdkManager& manager, const char* type)
{
    if (!type || strcasecmp(type, kUserData) != 0) return nullptr;
    ZVyxSceneInfo* info = manager.CreateSceneInfo();
    if (!info) return nullptr;
    file.FieldReadNamedI("Version", 0);
    // Null when there is no usable picture; the scene info is still returned, as it is when
    // "MetaData" is missing.
    info->SetSceneThumbnail(ReadThumbnailField(file, manager));
    if (file.FieldReadBegin("MetaData"))
    {
        if (file.FieldReadBlockBegin())
        {
            file.FieldReadNamedI("Version", 0);
            info->mTitle = file.FieldReadNamedS("Title", "");
            info->mSubject = file.FieldReadNamedS("Subject", "");
            info->mAuthor = file.FieldReadNamedS("Author", "");
            info->mKeywords = file.FieldReadNamedS("Keywords", "");
            info->mRevision = file.FieldReadNamedS("Revision", "");
            info->mComment = file.FieldReadNamedS("Comment", "");
            file.FieldReadBlockEnd();
        }
        file.FieldReadEnd();
    }
    return info;
}

ZVyxSceneInfo* ReadSceneInfoField(ZVyx& file, ZVyxSdkManager& manager)
{
    if (!file.FieldReadBegin("SceneInfo")) return nullptr;
    ZVyxSceneInfo* info = nullptr;
    if (file.FieldReadBlockBegin())
    {
        // Read ahead of the rest because ReadSceneInfoBlock creates nothing until the type
        // matches.
        const ZString type(file.FieldReadNamedS("Type", ""));
        info = ReadSceneInfoBlock(file, manager, type.Buffer());
        file.FieldReadBlockEnd();
    }
    file.FieldReadEnd();
    return info;
}
} // namespace vyxplugins_200602
