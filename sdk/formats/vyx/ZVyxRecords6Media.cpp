// Video objects of a VYX 6 file, written and read, with their media files embedded in a binary
// file and extracted beside it on reading. Only regular picture or movie files are embedded, and
// a file named by another object only from the folder of the file written; an import converts or
// deletes only the files it extracted itself.
#include "sdk/base/ZFileUtils.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/formats/vyx/ZVyxRecords6Material.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/io/ZVyxMediaConverter.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxTexture.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxVideo.h"

#include <strings.h>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Converters asked, in registry order, until one handles the file.
bool ConvertMedia(ZVyxSdkManager& manager, int direction, ZString& path, ZImageInfo& image)
{
    for (int i = 0; i < manager.GetMediaConverterRegistryCount(); ++i)
        if (ZMediaConverterRegistry* registry = manager.GetMediaConverterRegistry(i))
        {
            if (registry->Convert(direction, path, &image)) return true;
            if (image.IsValid() && direction == 0) return false;
        }
    return false;
}

// The first entry equal to the text byte for byte, from the first index in steps; -1 when none.
int FindMediaText(const ZStringList& list, const ZString& text, int step = 1)
{
    for (int i = 0; i < list.GetCount(); i += step)
        if (*list.GetStringAt(i) == text) return i;
    return -1;
}

// The picture as an uncompressed TIFF file, written under a hidden temporary beside the name
// and given the name only when whole, never over a file that has it.
bool WriteWholeTiffImage(const ZString& path, ZImageInfo& image)
{
    vyxplatform::ReplacementFile staged;
    if (!staged.Create(path.Buffer())) return false;
    const bool ok = WriteTiffImage(ZString(staged.OpenPath().c_str()), false, &image) &&
                    ZVyx::PlaceStagedFile(staged, path.Buffer());
    staged.Abort();
    return ok;
}

bool IsTiffName(const ZString& path)
{
    const ZString extension = ExtractFileExtension(path.Buffer());
    return strcasecmp(extension.Buffer(), "tif") == 0 || strcasecmp(extension.Buffer(), "tiff") == 0;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Writing

void ZVyxWriterVyx6::WriteVideos(ZVyxScene* scene)
{
    ZVyxSceneRoot* root = scene->GetSceneRoot();
    if (!root) return;
    const bool embedding = Option(ZStreamOptionsVyx::eEmbedMedia) && mFile->IsBinary();
    const ZString folder = ExtractFilePath(mFile->GetTargetName());
    // TIFF copies made here for converted pictures, deleted once every record is written.
    ZStringList copies;
    for (int i = 0; i < root->GetVideoCount(); ++i)
    {
        ZVyxTakeNodeContainer* object = root->GetVideo(i);
        if (!object || object->GetObjectType() != eVyxObjectVideo) continue;
        auto* video = static_cast<ZVyxVideo*>(object);
        mFile->FieldWriteBegin("Video");
        mFile->FieldWriteS(video->GetName());
        mFile->FieldWriteS("Clip");
        mFile->FieldWriteBlockBegin();
        mFile->FieldWriteNamedS("Type", "Clip");
        ZDynamicArrayTemplate<ZProperty*> properties(16);
        video->GetPropertyList(properties);
        mFile->WriteProperties(properties);
        mFile->FieldWriteNamedI("UseMipMap", video->GetUseMipMap() ? 1 : 0);
        WriteMediaFileFields(ZString(video->GetFileName() ? video->GetFileName() : ""), embedding,
                             embedding && video->MayEmbedFrom(folder.Buffer()), copies);
        mFile->FieldWriteBlockEnd();
        mFile->FieldWriteEnd();
    }
    for (int i = 0; i < copies.GetCount(); ++i)
        RemoveFile(copies.GetStringAt(i)->Buffer());
}

bool ZVyxWriterVyx6::WriteMediaFileFields(const ZString& source, bool embedding, bool mayEmbed, ZStringList& copies)
{
    ZString path(source);
    ZImageInfo image;
    image.SetUseOriginal(true);
    image.SetFileName(path);
    bool converted = false;
    if (embedding && ConvertMedia(*mManager, 0, path, image) && image.HasPixels())
    {
        // Our own name, whatever the converter did with the path: only that file goes later.
        const ZString copy = MakeTempFileName(nullptr, "vyxmedia");
        converted = copy.IsValid() && WriteTiffImage(copy, true, &image);
        if (converted)
        {
            copies.Add(copy.Buffer());
            path = copy;
        }
        else if (copy.IsValid())
            RemoveFile(copy.Buffer());
    }
    if (!converted) image.SetUseOriginal(true);
    const ZString relative(path.IsEmpty() ? "" : mFile->GetRelativeFilePath(path.Buffer()));
    if (embedding)
    {
        mFile->FieldWriteNamedI("Version", 101);
        mFile->FieldWriteNamedI("OriginalFormat", image.GetUseOriginal() ? 1 : 0);
        mFile->FieldWriteNamedS("OriginalFilename", source);
    }
    mFile->FieldWriteNamedS("Filename", path);
    mFile->FieldWriteNamedS("RelativeFilename", relative);
    if (!embedding) return true;
    mFile->FieldWriteBegin("Content");
    // A copy made here is ours; any other file must be a regular picture or movie file the
    // caller allows.
    bool ok = false;
    if (!converted && !(mayEmbed && IsEmbeddableMediaFile(path.Buffer())))
        mWarnings.Add((ZString("Media not embedded: ") + path).Buffer());
    else if ((ok = mFile->FieldWriteFileContent(path, path)))
        mWarnings.Add((ZString("Media embedded: ") + source).Buffer());
    else
        mWarnings.Add((ZString("Media could not be embedded: ") + path).Buffer());
    mFile->FieldWriteEnd();
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Reading

bool ZVyxReaderVyx6::ReadVideo(ZVyxVideo* video)
{
    ReadObjectPropertyBlock(*mFile, *mManager, *video);
    video->SetUseMipMap(mFile->FieldReadNamedI("UseMipMap", 0) != 0);
    if (mFile->FieldReadNamedI("Version", 0) > 100)
    {
        video->SetOriginalFormat(mFile->FieldReadNamedI("OriginalFormat", 0) != 0);
        video->SetOriginalFilename(mFile->FieldReadNamedS("OriginalFilename", ""));
    }
    ZString path(mFile->FieldReadNamedS("Filename", ""));
    if (video->GetFileName() && *video->GetFileName()) path = video->GetFileName();
    ZString relative(mFile->FieldReadNamedS("RelativeFilename", ""));
    if (mFile->FieldReadBegin("Content"))
        ExtractMediaContent(path, relative, video->GetOriginalFormat(), ZString(video->GetOriginalFilename()),
                            video->GetName());
    video->SetFileName(path.Buffer());
    video->SetRelativeFileName(relative.Buffer());
    return !path.IsEmpty();
}

bool ZVyxReaderVyx6::ExtractMediaContent(ZString& path, ZString& relative, bool keepSource, const ZString& source,
                                         const char* owner)
{
    const int warnings = mFile->GetMediaWarningCount();
    bool created = false;
    // The name from the file stays inside the media folder; a refused one extracts nothing.
    const bool extracted = mFile->ExtractEmbeddedMedia(path, relative, nullptr, &created);
    mFile->FieldReadEnd();
    for (int i = warnings; i < mFile->GetMediaWarningCount(); ++i)
        Warn(mFile->GetMediaWarning(i), owner);
    // Only a file this import made is turned back; a file found in place stays as it is,
    // and one extracted before names what it was turned back into.
    if (extracted && created && !keepSource)
    {
        const ZString before(path);
        RestoreConvertedMedia(path, source);
        if (path != before)
        {
            relative = "";
            mRestoredMedia.Add(before.Buffer());
            mRestoredMedia.Add(path.Buffer());
        }
    }
    else if (const int at = extracted ? FindMediaText(mRestoredMedia, path, 2) : -1; at >= 0)
    {
        path = *mRestoredMedia.GetStringAt(at + 1);
        relative = "";
    }
    return extracted;
}

void ZVyxReaderVyx6::RestoreConvertedMedia(ZString& path, const ZString& source)
{
    ZImageInfo image;
    image.SetFileName(source);
    image.SetUseOriginal(false);
    if (!ReadTiffImage(path, &image, false)) return;
    ZString target(path);
    if (!IsTiffName(path) && !ExtractFileExtension(path.Buffer()).IsEmpty())
        target = ChangeFileExtension(path.Buffer(), ".tif");
    if (target != path)
    {
        // Another file of that name is not ours to replace: the extracted copy stays.
        if (FileExist(target.Buffer()))
        {
            Warn("Converted media kept under its extracted name", path.Buffer());
            return;
        }
        RemoveFile(path.Buffer());
    }
    path = target;
    // With no converter that takes the picture back, it stays a TIFF file.
    if (!ConvertMedia(*mManager, 1, path, image) && (path != target || !FileExist(path.Buffer())))
    {
        path = target;
        if (!WriteWholeTiffImage(path, image))
        {
            mMediaFailure = ZString("Converted media could not be written: ") + path;
            Warn("Converted media could not be written", path.Buffer());
        }
    }
}
} // namespace vyxplugins_200602

namespace vyxplugins_200602
{
namespace
{
// The media name of one file: the one it already has, else the base made unique.
ZString MediaNameOf(const char* fileName, bool keepExtension, ZStringList& files, ZStringList& names)
{
    const ZString path = NormalizePath(fileName ? fileName : "");
    const ZString base = ExtractFileName(path.Buffer(), keepExtension);
    if (path.IsEmpty() || base.IsEmpty()) return base;
    const int known = FindMediaText(files, path);
    if (known >= 0) return *names.GetStringAt(known);
    ZString candidate = base;
    for (int n = 1; FindMediaText(names, candidate) >= 0; ++n)
        candidate = base + ZString(n);
    files.Add(path.Buffer());
    names.Add(candidate.Buffer());
    return candidate;
}
} // namespace

void AssignVyx5MediaNames(ZVyxScene& scene, ZStringList& files, ZStringList& names)
{
    ZVyxSceneRoot* root = scene.GetSceneRoot();
    for (int i = 0; root && i < root->GetTextureCount(); ++i)
        if (ZVyxTakeNodeContainer* object = root->GetTexture(i); object && object->GetObjectType() == eVyxObjectTexture)
        {
            auto* texture = static_cast<ZVyxTexture*>(object);
            texture->SetMediaName(MediaNameOf(texture->GetFileName(), false, files, names).Buffer());
        }
    for (int i = 0; root && i < root->GetNodeCount(); ++i)
        if (ZVyxCamera* camera = root->GetNode(i) ? root->GetNode(i)->GetCamera() : nullptr)
            camera->SetBackgroundMediaName(MediaNameOf(camera->GetBackgroundTextureName(), true, files, names).Buffer());
}

bool ZVyxReaderVyx6::SettleReadMedia(bool ok)
{
    const ZString failure(mMediaFailure.IsEmpty() ? mFile->GetMediaFailure() : mMediaFailure);
    mMediaFailure.Clear();
    if (failure.IsEmpty()) return ok;
    if (ok) mStatus.SetErrorCodeWithText(eFileNotCreated, failure.Buffer());
    // Pictures turned back under a new name were made by this read too.
    for (int i = 1; i < mRestoredMedia.GetCount(); i += 2)
        RemoveFile(mRestoredMedia.GetStringAt(i)->Buffer());
    mRestoredMedia.Clear();
    mFile->DiscardExtractedMedia();
    return false;
}
} // namespace vyxplugins_200602
