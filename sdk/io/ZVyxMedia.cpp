// The folders kept beside a VYX file, embedded media written back to disk, and saves that go
// through a temporary file.
#include "sdk/io/ZVyx.h"

#include "sdk/base/ZFileUtils.h"
#include "sdk/io/ZVyxObjectManager.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Numbered subfolders tried for one name before the extraction gives up.
constexpr int kMaxNameClashes = 10000;

bool EndsWithSeparator(const ZString& text)
{
    int n = text.GetLen();
    return n > 0 && (text.Buffer()[n - 1] == '/' || text.Buffer()[n - 1] == '\\');
}

ZString FolderBeside(const char* target, const char* extension)
{
    ZString folder = ChangeFileExtension(target, extension);
    if (!EndsWithSeparator(folder)) folder += '/';
    return folder;
}

// A name part fit to be created in a folder: not empty, not "." or "..", no separator and no
// control character.
bool IsSafeNamePart(const ZString& name)
{
    if (name.IsEmpty() || name == "." || name == "..") return false;
    for (const char* c = name.Buffer(); *c; ++c)
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f || *c == '/' || *c == '\\') return false;
    return true;
}

// A folder of our own: a real folder (not a link), made when missing; one made here is added
// to made.
bool MakeRealFolder(const ZString& folder, ZStringList& made)
{
    ZString path(folder);
    while (EndsWithSeparator(path) && path.GetLen() > 1)
        path = path.Left(path.GetLen() - 1);
    struct stat st;
    if (lstat(path.Buffer(), &st) == 0) return S_ISDIR(st.st_mode);
    if (!CreateDirectoryPath((path + "/").Buffer())) return false;
    made.Add(path.Buffer());
    return lstat(path.Buffer(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True when the existing path resolves to a place inside the existing folder.
bool IsInside(const char* path, const char* folder)
{
    char resolvedPath[PATH_MAX], resolvedFolder[PATH_MAX];
    if (!realpath(path, resolvedPath) || !realpath(folder, resolvedFolder)) return false;
    size_t n = std::strlen(resolvedFolder);
    if (n == 1) return true; // the root
    return std::strncmp(resolvedPath, resolvedFolder, n) == 0 && resolvedPath[n] == '/';
}

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0)
    {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

void Message(char* buffer, size_t size, const char* format, const char* a, const char* b = "",
             const char* c = "")
{
    if (buffer && size > 0) std::snprintf(buffer, size, format, a, b, c);
}

ZString gTemporaryName;
} // namespace

// The folder beside the target with the extension; "" when missing and not to be made. A
// folder that cannot be made sets error 5 and is answered all the same.
static ZString FolderBesideTarget(ZVyx& file, const char* target, const char* extension, bool create)
{
    ZString folder = FolderBeside(target, extension);
    if (DirectoryExists(folder.Buffer())) return folder;
    if (!create) return ZString("");
    ZStringList made; // a folder asked for is the caller's to keep
    if (!MakeRealFolder(folder, made))
        file.GetErrorStatus().SetErrorCodeWithText(ZVyx::eDirectoryNotCreated,
                                                   (ZString("Unable to create directory ") + folder).Buffer());
    return folder;
}

ZString ZVyx::GetMediaFolder(bool create)
{
    return FolderBesideTarget(*this, mTargetName.Buffer(), ".rlm", create);
}

ZString ZVyx::GetDataFolder(bool create)
{
    return FolderBesideTarget(*this, mTargetName.Buffer(), ".rld", create);
}

const char* ZVyx::GetRelativeFilePath(const char* path)
{
    ZString full(path ? path : "");
    if (ExtractFilePath(full.Buffer()).IsEmpty()) full = GetCurrentDirectoryPath() + "/" + full;
    mScratch = GetRelativePath(mTargetName.Buffer(), full.Buffer());
    return mScratch.Buffer();
}

const char* ZVyx::GetFullFilePath(const char* relativeName)
{
    mScratch = CombinePath(ExtractFilePath(mTargetName.Buffer()).Buffer(), relativeName ? relativeName : "");
    return mScratch.Buffer();
}

const char* ZVyx::GetMediaWarning(int index) const
{
    const ZString* text = mMediaWarnings.GetStringAt(index);
    return text ? text->Buffer() : nullptr;
}

bool ZVyx::ExtractEmbeddedMedia(ZString& fileName, ZString& relativeName, const char* folder, bool* extracted)
{
    mMediaExtracted = true;
    if (extracted) *extracted = false;
    // After a file the disk refused, the read is failing: nothing more is written.
    if (!mMediaFailure.IsEmpty()) return false;

    ZString namePart = ExtractFileName(fileName.Buffer(), true);
    if (!IsSafeNamePart(namePart))
    {
        mMediaWarnings.Add((ZString("Embedded media name refused: ") + fileName).Buffer());
        return false;
    }

    // Extracted before by this object: the same target again.
    int index = -1;
    intptr_t known = reinterpret_cast<intptr_t>(mEmbedded.Find(fileName.Buffer(), &index));
    if (index >= 0 && known > 0)
    {
        const ZString* target = mExtractedTargets.GetStringAt(int(known - 1));
        if (target && !target->IsEmpty())
        {
            fileName = *target;
            relativeName = GetRelativeFilePath(target->Buffer());
            return true;
        }
    }

    ZString targetFolder;
    if (folder && folder[0])
    {
        targetFolder = folder;
        if (!EndsWithSeparator(targetFolder)) targetFolder += '/';
    }
    else if (!mTargetName.IsEmpty())
        targetFolder = FolderBeside(mTargetName.Buffer(), ".rlm");
    else
    {
        // A file without a name keeps its media in a private folder of its own, never loose
        // in the shared temporary folder.
        if (mPrivateMediaFolder.IsEmpty())
        {
            ZString made = MakeTempDirectory(nullptr, "vyxmedia");
            if (made.IsValid()) mPrivateMediaFolder = made + "/";
        }
        targetFolder = mPrivateMediaFolder;
    }
    if (targetFolder.IsEmpty() || !MakeRealFolder(targetFolder, mMadeMediaFolders))
    {
        mMediaWarnings.Add((ZString("Unable to create directory ") + targetFolder).Buffer());
        return false;
    }

    // The bytes go to a hidden temporary first and take a name only when whole, so a read
    // stopped at any point leaves no part of a file under a media name.
    int count = 0;
    const void* bytes = FieldReadR(&count);
    vyxplatform::ReplacementFile staged;
    ZString target = targetFolder + namePart;
    if (staged.Create(target.Buffer()))
    {
        if (count <= 0 || !bytes) return false; // an empty value makes no file
        if (!WriteAll(staged.Descriptor(), bytes, size_t(count)) || fsync(staged.Descriptor()) != 0)
        {
            mMediaFailure = ZString("Unable to write embedded media ") + target;
            mMediaWarnings.Add(mMediaFailure.Buffer());
            return false;
        }
        // The first free name: the folder, then its numbered subfolders, skipping names this
        // object extracted and names already on disk. A link never replaces what is there.
        bool placed = false;
        for (int n = 0; n <= kMaxNameClashes && !placed; ++n)
        {
            ZString sub = targetFolder;
            if (n > 0)
            {
                sub += ZString(n);
                sub += '/';
            }
            target = sub + namePart;
            int at = -1;
            mEmbedded.Find(target.Buffer(), &at);
            if (at >= 0) continue;
            if (n > 0 && !MakeRealFolder(sub, mMadeMediaFolders)) continue;
            placed = PlaceStagedFile(staged, target.Buffer());
            if (!placed && errno != EEXIST) break;
        }
        staged.Abort(); // the temporary goes; a placed file keeps its name
        if (placed && !IsInside(target.Buffer(), targetFolder.Buffer()))
        {
            ::unlink(target.Buffer());
            placed = false;
        }
        if (placed)
        {
            int slot = mExtractedTargets.Add(target.Buffer());
            if (slot >= 0 && mExtractedSources.Add(fileName.Buffer()) == slot)
            {
                mEmbedded.Add(fileName.Buffer(), reinterpret_cast<void*>(intptr_t(slot) + 1));
                mEmbedded.Add(target.Buffer(), reinterpret_cast<void*>(intptr_t(slot) + 1));
            }
            ZTemporaryFileManager::GetInstance().Add(target.Buffer(), true);
            if (extracted) *extracted = true;
            fileName = target;
            relativeName = GetRelativeFilePath(target.Buffer());
            return true;
        }
    }

    // Nothing written: an existing copy of the source inside the scene's folder serves.
    ZString sceneFolder = ExtractFilePath(mTargetName.Buffer());
    if (sceneFolder.IsEmpty()) sceneFolder = ".";
    ZString candidates[2] = {fileName, CombinePath(sceneFolder.Buffer(), relativeName.Buffer())};
    for (const ZString& candidate : candidates)
    {
        if (!mTargetName.IsEmpty() && FileExist(candidate.Buffer()) &&
            IsInside(candidate.Buffer(), sceneFolder.Buffer()))
        {
            fileName = candidate;
            relativeName = GetRelativeFilePath(candidate.Buffer());
            return true;
        }
    }
    mMediaWarnings.Add((ZString("Unable to extract embedded media ") + namePart).Buffer());
    return false;
}

bool ZVyx::PlaceStagedFile(vyxplatform::ReplacementFile& staged, const char* target)
{
    if (!staged.IsActive() || !target) return false;
    // The bytes reach the disk before the name does.
    if (fsync(staged.Descriptor()) != 0) return false;
    return staged.IsUnnamed()
               ? linkat(AT_FDCWD, staged.OpenPath().c_str(), AT_FDCWD, target, AT_SYMLINK_FOLLOW) == 0
               : ::link(staged.TempPath().c_str(), target) == 0;
}

void ZVyx::DiscardExtractedMedia()
{
    for (int i = 0; i < mExtractedTargets.GetCount(); ++i)
    {
        const ZString target(*mExtractedTargets.GetStringAt(i));
        if (target.IsEmpty()) continue;
        ::unlink(target.Buffer());
        mEmbedded.Remove(target.Buffer());
        if (const ZString* source = mExtractedSources.GetStringAt(i)) mEmbedded.Remove(source->Buffer());
        mExtractedTargets.SetStringAt(i, "");
    }
    // The newest first: a numbered subfolder before the folder holding it.
    for (int i = mMadeMediaFolders.GetCount() - 1; i >= 0; --i)
        ::rmdir(mMadeMediaFolders.GetStringAt(i)->Buffer());
    mMadeMediaFolders.Clear();
}

const char* ZVyx::GetTemporaryFileName(const char* name)
{
    ZString base(name ? name : "");
    if (!HasFileExtension(base.Buffer(), "vyx")) base += ".vyx";
    gTemporaryName = ChangeFileExtension(base.Buffer(), ".tmp");
    return gTemporaryName.Buffer();
}

bool ZVyx::ReplaceWithTemporaryFile(const char* name, char* message, size_t messageSize)
{
    ZString target(name ? name : "");
    if (!HasFileExtension(target.Buffer(), "vyx")) target += ".vyx";
    ZString temporary(GetTemporaryFileName(name));
    if (FileExist(target.Buffer()))
    {
        // The temporary takes the target's place in one rename, so a failure leaves the old file.
        if (IsFileReadOnly(target.Buffer()) || RenameFile(temporary.Buffer(), target.Buffer()) != 0)
        {
            Message(message, messageSize, "Can't overwrite %s. File is read-only.", target.Buffer());
            return false;
        }
        ZString data = FolderBeside(temporary.Buffer(), ".rld");
        if (DirectoryExists(data.Buffer()) && !DeleteDirectory(data.Buffer(), true))
        {
            Message(message, messageSize, "Failed at remove the older version of the file %s. File will remain on disk",
                    data.Buffer());
            return false;
        }
        return true;
    }
    if (FileExist(temporary.Buffer()) && RenameFile(temporary.Buffer(), target.Buffer()) == 0) return true;
    Message(message, messageSize, "Failed at renaming the new saved %s file to %s   Current saved file will be named %s",
            temporary.Buffer(), target.Buffer(), temporary.Buffer());
    return false;
}
} // namespace vyxplugins_200602
