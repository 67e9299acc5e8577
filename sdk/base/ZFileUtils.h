#pragma once
// Free functions on file names and folders. Paths are UTF-8 texts in which both '/' and '\'
// separate components; Windows forms (drive "C:", share "\\srv\share") are understood as
// texts, and a path starting with a single '/' is an absolute POSIX path.
#include "sdk/base/ZFile.h"
#include "sdk/base/ZString.h"

#include "platform/Folders.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <dirent.h>

namespace vyxplugins_200602_ZBaselib
{
// --- Path texts ------------------------------------------------------------------------------

// The text after the last separator; unless keepExtension, cut at its last '.'.
ZString ExtractFileName(const char* path, bool keepExtension);
// The text after the last '.', when that '.' comes after every separator; else empty.
ZString ExtractFileExtension(const char* path);
bool HasFileExtension(const char* path, const char* extension);
bool IsVyxFileName(const char* path);
// The text before the last '/', else before the last '\', else empty.
ZString ExtractFilePath(const char* path);
// As ExtractFilePath, but a path without separator is returned whole.
ZString ExtractFolder(const char* path);
// The path without its extension (dot included), followed by the given text.
ZString ChangeFileExtension(const char* path, const char* extension);
// "C:" forms (a letter and ':' at the start): the drive. Two leading equal separators: the share root
// ("\\srv\share"). Else empty.
ZString ExtractPathRoot(const char* path);
// Non-null, no drive, not a share path and not an absolute POSIX path. A ':' elsewhere is part
// of a name.
bool IsRelativePath(const char* path);
// Depth 0 is the first folder below the root; -1 gives ExtractFolder. The invalid ZString
// when the path has fewer components.
ZString GetPathComponent(const char* path, int depth);
// Puts the part of path after its common prefix with oldBase behind the folder of newFile.
// False, destination untouched, for a null or empty argument; false with the path copied
// when newFile has no folder.
bool RebasePath(ZString& destination, const char* path, const char* oldBase, const char* newFile);
// "name(12)" gives "name" and 12; anything else the name and 0.
void SplitNameNumber(const char* name, ZString& text, int& number);
// Creates a new empty file with a unique, unpredictable name (mkstemp) in the folder (the
// temporary folder when null or empty) and answers its name; the invalid ZString on failure.
ZString MakeTempFileName(const char* folder, const char* prefix);
// The same for a new folder (mkdtemp).
ZString MakeTempDirectory(const char* folder, const char* prefix);

// --- Paths built from parts ------------------------------------------------------------------

// Resolves "." and "..". A path of this system, relative or absolute, is joined with '/'; the
// Windows forms (drive "C:", share "\\srv\share") with '\'. A path that climbs above its root
// gives an empty text.
ZString NormalizePath(const char* path);
ZString CombinePath(const char* folder, const char* name);
ZString MakeAbsolutePath(const char* path);
ZString GetCurrentDirectoryPath();
// The target as seen from the folder of the base file, joined with '/'.
ZString GetRelativePath(const char* base, const char* target);
ZString MakeRelativeFileName(const char* base, const char* path);

// --- Wide text (wchar_t, UTF-32 on Linux) -----------------------------------------------------

// The size, terminator included, of the wide path buffers the wide normaliser writes.
constexpr size_t kWidePathChars = 260;
// UTF-8 to wide text into a buffer of size characters; false (the buffer empty) when the text
// is not valid UTF-8 or does not fit, or for a null text or buffer.
bool Utf8ToWide(const char* text, wchar_t* out, size_t size);
// Wide text to UTF-8; the invalid ZString for a null text or a character that is not a
// Unicode scalar value.
ZString WideToUtf8(const wchar_t* text);
// True when the character occurs in the zero-terminated set; false for a null set.
bool IsWideCharInSet(wchar_t c, const wchar_t* set);
// The number of maximal runs of characters outside the separators; 0 for a null text.
int CountWideTokens(const wchar_t* text, const wchar_t* separators);
// Copies token number index (from 0) of the text into a buffer of size characters, cut to
// fit; the buffer is emptied first and stays empty for an index out of range. Always false.
bool GetWideToken(wchar_t* destination, size_t size, int index, const wchar_t* text, const wchar_t* separators);
// NormalizePath on wide text, written to a buffer of size characters (kWidePathChars for the
// system's path limit); source and destination may be the same buffer. False, the buffer
// empty, for a null argument, text that is not Unicode or a result that does not fit.
bool NormalizePathW(wchar_t* destination, size_t size, const wchar_t* source);

// --- Files and folders -----------------------------------------------------------------------

bool FileExist(const char* name);
int RemoveFile(const char* name);                         // 0 on success
int RenameFile(const char* oldName, const char* newName); // 0 on success
bool RenamePath(const char* oldName, const char* newName);
// True when the whole source reached the destination (an empty source too).
bool CopyFileContents(const char* destination, const char* source);
bool DirectoryExists(const char* folder);
// Creates every missing folder of the path's folder part; a folder to create is passed with
// a trailing separator (the last component counts as a file name).
bool CreateDirectoryPath(const char* path);
// Removes the folder's files (and, when recursive, its subfolders) and then the folder.
// Symbolic links are removed as links and never followed; a folder that is itself a link is
// refused.
bool DeleteDirectory(const char* folder, bool recursive);
// Removes the folder's files (not its subfolders) and then the folder; false while a
// subfolder remains.
bool DeleteDirectoryFiles(const char* folder);
bool IsFileReadOnly(const char* path);
// A name starting with '.'; also true when the file's status cannot be read.
bool IsFileHidden(const char* name);
int64_t GetFileSizeBytes(const char* path);
int64_t GetFileModificationTime(const char* path);
ZString GetFileSizeText(const char* path, bool raw);
ZString GetFileDateText(const char* path);
// TMPDIR, else the system's temporary directory, with a trailing '/'. Answers the length
// written, or 0 (nothing written) when it does not fit with its terminator.
int GetTempFolder(char* buffer, int size);
// One line of at most size - 1 characters; "\n", "\r\n" and a lone "\r" end it and are kept.
char* ReadTextLine(char* buffer, int size, FILE* stream);
// True when the folder holds nothing but "." and "..", or cannot be read.
bool IsDirectoryEmpty(const char* folder);

// A file copied beside a save (a texture next to its scene): written under a temporary in the
// target's folder and given the target's name only by Place, never over an existing file. A
// save killed at any point leaves no file or the whole copy under that name.
class ZSideFileCopy : public ZHookAllocated
{
public:
    ZSideFileCopy() = default;
    ZSideFileCopy(const ZSideFileCopy&) = delete;
    ZSideFileCopy& operator=(const ZSideFileCopy&) = delete;

    // Copies what the open descriptor holds, at most maxBytes (no limit when negative). False,
    // nothing left, when the temporary cannot be made, a read or write fails or the cap is
    // passed.
    bool Stage(int sourceFd, const char* target, int64_t maxBytes);
    // Syncs the copy and links it under the target's name; a file that took the name meanwhile
    // is kept and counts as placed. False when the name could not be given.
    bool Place();
    void Abort() { mFile.Abort(); }
    const ZString& GetTarget() const { return mTarget; }

private:
    vyxplatform::ReplacementFile mFile;
    ZString mTarget;
};

// Enumerates a folder. First takes a folder, or a folder and a pattern of its last component
// ("dir/*.dll"); "*.*" matches every name. "." and ".." are listed like other entries.
class ZDirectoryIterator : public ZHookAllocated
{
public:
    ZDirectoryIterator() = default;
    ~ZDirectoryIterator() { CloseIfOpen(); }
    ZDirectoryIterator(const ZDirectoryIterator&) = delete;
    ZDirectoryIterator& operator=(const ZDirectoryIterator&) = delete;

    bool First(const char* folder);
    bool Next();
    void Close();
    void CloseIfOpen();
    bool IsValid() const { return mValid; }
    const char* GetName() const { return mName.Buffer(); }
    ZString GetExtension() const;
    // Not true for a link to a folder: links are not followed.
    bool IsDirectory() const { return mIsDirectory; }
    bool CreateAndOpen(const char* folder);
    static bool IsDirectoryEmpty(const char* folder)
    {
        return vyxplugins_200602_ZBaselib::IsDirectoryEmpty(folder);
    }

private:
    bool Advance();

    DIR* mDir = nullptr;
    ZString mFolder;
    ZString mPattern;
    ZString mName;
    bool mIsDirectory = false;
    bool mValid = false;
};
} // namespace vyxplugins_200602_ZBaselib
