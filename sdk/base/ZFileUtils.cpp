/*
 * Cuts, joins and resolves paths as plain texts, and queries, copies, creates and removes the
 * files and folders they name. The path builders meet in NormalizePath, which splits a path into
 * slices, resolves the dots and joins what is left; CombinePath, MakeAbsolutePath and
 * GetRelativePath prepare its input or compare its results. The free functions keep no state
 * between calls and report failure through their result: false, null, 0, -1, or an empty or
 * invalid ZString. Two classes do hold state: ZSideFileCopy needs a successful Stage before Place,
 * and ZDirectoryIterator owns an open directory stream from First until Close.
 */
#include "sdk/base/ZFileUtils.h"

#include "platform/Folders.h"
#include "sdk/base/ZDynamicArrayTemplate.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyxplugins_200602_ZBaselib
{
namespace
{
bool IsSep(char c)
{
    return c == '/' || c == '\\';
}

// Index of the last separator of either kind, -1 when none.
int LastSep(const char* path)
{
    int last = -1;
    // Scanning byte by byte works on UTF-8, because the bytes of a multi-byte character never
    // equal an ASCII separator.
    for (int i = 0; path[i]; ++i)
        if (IsSep(path[i])) last = i;
    return last;
}

int LastIndexOf(const char* path, char c)
{
    const char* p = std::strrchr(path, c);
    return p ? static_cast<int>(p - path) : -1;
}

// One component of a path: a slice of the text being worked on.
struct ZPathPiece
{
    // Points into the text that was split and has no terminator of its own, so that text must
    // outlive the piece and each use must go by mLength.
    const char* mText;
    int mLength;
    bool Is(const char* s) const
    {
        // The lengths are compared first; strncmp alone would accept a piece that is only the
        // beginning of a longer s.
        return static_cast<int>(std::strlen(s)) == mLength && std::strncmp(mText, s, mLength) == 0;
    }
};
using ZPathPieces = ZDynamicArrayTemplate<ZPathPiece>;

// Splits at separators; runs of separators count as one and give no empty piece.
void SplitPath(const char* path, ZPathPieces& pieces)
{
    for (const char* p = path; *p;)
    {
        while (*p && IsSep(*p))
            ++p;
        const char* start = p;
        while (*p && !IsSep(*p))
            ++p;
        // After trailing separators start already stands on the terminator, so nothing is added:
        // "/a//b/" gives just "a" and "b".
        if (p > start) pieces.Add({start, static_cast<int>(p - start)});
    }
}

// A path with every separator made '/', for the system calls.
ZString NativePath(const char* path)
{
    ZString s(path ? path : "");
    for (int i = 0; i < s.GetLen(); ++i)
        if (s[i] == '\\') s[i] = '/';
    return s;
}

// "C:" at the start: a Windows drive, from a file written there. Elsewhere a ':' is an
// ordinary character of a name.
bool HasDrive(const char* path)
{
    // An empty text fails the letter test, so path[1] is not read beyond the terminator.
    const char c = path[0];
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && path[1] == ':';
}

bool StatOf(const char* path, struct stat& st)
{
    // stat follows links, so the answer describes a link's target. On false st holds nothing
    // usable.
    return path && path[0] && stat(path, &st) == 0;
}
} // namespace

// --- Path texts ------------------------------------------------------------------------------

ZString ExtractFileName(const char* path, bool keepExtension)
{
    if (!path) return ZString();
    // Without a separator LastSep gives -1, and the + 1 makes the name start at the path's first
    // character.
    const char* name = path + LastSep(path) + 1;
    if (keepExtension) return ZString(name);
    // Only the last dot counts: "a.tar.gz" becomes "a.tar", and ".profile" becomes an empty name.
    int dot = LastIndexOf(name, '.');
    return dot < 0 ? ZString(name) : ZString(name, dot);
}

ZString ExtractFileExtension(const char* path)
{
    if (!path) return ZString();
    int dot = LastIndexOf(path, '.');
    // Comparing with the last separator keeps a dot in a folder name from counting: in
    // "dir.d/file" the dot is at 3 and the separator at 5, so the result is empty. With neither,
    // -1 > -1 is false as well.
    return dot > LastSep(path) ? ZString(path + dot + 1) : ZString();
}

bool HasFileExtension(const char* path, const char* extension)
{
    // The extension is given without its dot and compared without regard to case. A path without
    // extension, or a null path, matches only an empty extension.
    return extension && ExtractFileExtension(path).CompareNoCase(extension) == 0;
}

bool IsVyxFileName(const char* path)
{
    return HasFileExtension(path, "vyx");
}

ZString ExtractFilePath(const char* path)
{
    if (!path) return ZString();
    // A '/' wins even when a '\' follows it: "a/b\c" gives "a". A file directly under the root, as
    // in "/x", gives an empty text.
    int slash = LastIndexOf(path, '/');
    if (slash < 0) slash = LastIndexOf(path, '\\');
    return slash < 0 ? ZString() : ZString(path, slash);
}

ZString ExtractFolder(const char* path)
{
    if (!path) return ZString();
    return LastSep(path) < 0 ? ZString(path) : ExtractFilePath(path);
}

ZString ChangeFileExtension(const char* path, const char* extension)
{
    if (!path) return ZString();
    int dot = LastIndexOf(path, '.');
    ZString result = dot > LastSep(path) ? ZString(path, dot) : ZString(path);
    // The text is appended as it is, so the caller supplies the dot: "a/b.txt" with ".vyx" gives
    // "a/b.vyx". A null extension only strips the old one.
    if (extension) result += extension;
    return result;
}

ZString ExtractPathRoot(const char* path)
{
    if (!path) return ZString();
    if (HasDrive(path)) return ZString(path, 2);
    if (std::strlen(path) > 2 && IsSep(path[0]) && path[0] == path[1])
    {
        int seps = 0;
        // The share root ends before the fourth separator. In "\\srv\share\x" the separators are
        // at 0, 1, 5 and 11, so the first 11 characters are returned; a path with fewer than four
        // is all root.
        for (int i = 0; path[i]; ++i)
            if (IsSep(path[i]) && ++seps == 4) return ZString(path, i);
        return ZString(path);
    }
    return ZString();
}

bool IsRelativePath(const char* path)
{
    // A single leading '\' still counts as relative, and so does an empty path.
    return path && !HasDrive(path) && !(path[0] == '\\' && path[1] == '\\') && path[0] != '/';
}

ZString GetPathComponent(const char* path, int depth)
{
    if (!path) return ZString(nullptr);
    if (depth == -1) return ExtractFolder(path);
    if (depth < 0) return ZString(nullptr);
    // Pieces between single separators; a share path's root is its server and share.
    const char* p = path;
    int rootPieces = 1;
    if (IsSep(p[0]) && IsSep(p[1]))
    {
        p += 2;
        rootPieces = 2;
    }
    // The root's pieces come before depth 0. "/a/b" splits into "", "a", "b", so depth 0 is piece
    // 1, "a"; for "\\srv\share\dir" it is piece 2, "dir". The sum is 64-bit because a depth near
    // INT_MAX would overflow an int.
    const long long wanted = static_cast<long long>(rootPieces) + depth;
    for (long long index = 0;; ++index)
    {
        const char* end = p;
        while (*end && !IsSep(*end))
            ++end;
        // Unlike SplitPath, this walk counts the empty piece between two adjacent separators,
        // which is what makes the leading '/' of an absolute path take up the root's place.
        if (index == wanted) return ZString(p, static_cast<int>(end - p));
        if (!*end) return ZString(nullptr);
        p = end + 1;
    }
}

bool RebasePath(ZString& destination, const char* path, const char* oldBase, const char* newFile)
{
    if (!path || !oldBase || !newFile || !path[0] || !oldBase[0] || !newFile[0]) return false;
    size_t common = 0;
    // With path "/a/b/c.png", oldBase "/a/b/s.vyx" and newFile "/x/t.vyx" the common part is
    // "/a/b/", 5 characters, and the result is "/x/" followed by "c.png".
    while (path[common] && oldBase[common] && path[common] == oldBase[common])
        ++common;
    int slash = LastIndexOf(newFile, '/');
    if (slash < 0 || newFile[slash + 1] == 0)
    {
        destination = path;
        return false;
    }
    // The cut includes the slash, so the rest of path can follow directly. Path must not point
    // into destination, whose text is replaced before that rest is read.
    destination = ZString(newFile, slash + 1);
    destination += path + common;
    return true;
}

void SplitNameNumber(const char* name, ZString& text, int& number)
{
    number = 0;
    if (!name)
    {
        text = "";
        return;
    }
    size_t len = std::strlen(name);
    // The last '(' is the one that counts: "a(b)(3)" gives "a(b)" and 3.
    int open = LastIndexOf(name, '(');
    if (len > 0 && name[len - 1] == ')' && open >= 0)
    {
        text = ZString(name, open);
        // Clamped like the text forms of times: the name may come from a file.
        const long value = std::strtol(name + open + 1, nullptr, 10);
        number = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
        return;
    }
    text = name;
}

namespace
{
// folder + "/" + prefix + "XXXXXX", or the invalid string for a prefix that names a folder.
ZString TempTemplate(const char* folder, const char* prefix)
{
    if (prefix && (std::strchr(prefix, '/') || std::strchr(prefix, '\\'))) return ZString(nullptr);
    ZString base;
    if (folder && folder[0])
        base = NativePath(folder);
    else
    {
        base = vyxplatform::GetTempDirectory().c_str();
    }
    // An empty base gets no slash, since that would turn the template into a path at the
    // filesystem root.
    if (base.GetLen() && base[base.GetLen() - 1] != '/') base += '/';
    base += prefix ? prefix : "";
    // mkstemp and mkdtemp overwrite these six characters in place, so they must remain the end of
    // the text.
    base += "XXXXXX";
    return base;
}
} // namespace

ZString MakeTempFileName(const char* folder, const char* prefix)
{
    ZString name = TempTemplate(folder, prefix);
    if (!name.IsValid()) return name;
    int fd = mkstemp(name.Buffer());
    if (fd < 0) return ZString(nullptr);
    // Only the descriptor is closed. The empty file stays on disk to hold the name, and removing
    // it is up to the caller.
    close(fd);
    return name;
}

ZString MakeTempDirectory(const char* folder, const char* prefix)
{
    ZString name = TempTemplate(folder, prefix);
    if (!name.IsValid() || !mkdtemp(name.Buffer())) return ZString(nullptr);
    return name;
}

// --- Paths built from parts ------------------------------------------------------------------

ZString NormalizePath(const char* path)
{
    if (!path) return ZString();
    ZPathPieces pieces(32);
    SplitPath(path, pieces);
    // Windows forms (a drive, a share) keep their own separator; every path of this system,
    // relative or absolute, is joined with '/'.
    ZString prefix;
    bool absolute = false;
    char sep = '/';
    if (HasDrive(path))
    {
        // HasDrive has seen a letter and a ':', so a first piece of at least two characters
        // exists.
        ZPathPiece first = pieces.TakeAt(0);
        if (first.mLength > 2)
        {
            // "C:name": the drive, then the rest of the first piece as a name.
            pieces.InsertAt(0, {first.mText + 2, first.mLength - 2});
            first.mLength = 2;
        }
        prefix = ZString(first.mText, first.mLength);
        absolute = true;
        sep = '\\';
    }
    else if (path[0] == '\\' && path[1] == '\\')
    {
        prefix = "\\";
        absolute = true;
        sep = '\\';
    }
    else if (path[0] == '/')
        absolute = true;
    // kept is a stack of names that ".." pops; ups collects each ".." that finds it empty.
    // "a/../../b" leaves one ".." in ups and "b" in kept, which gives "../b".
    ZPathPieces kept(32), ups(8);
    for (const ZPathPiece& piece : pieces)
    {
        if (piece.Is(".")) continue;
        if (piece.Is(".."))
        {
            if (kept.GetCount())
                kept.TakeLast();
            else
                ups.Add(piece);
            continue;
        }
        kept.Add(piece);
    }
    ZString result;
    if (absolute)
    {
        // Nothing lies above a root, so "/a/../../b" has no answer and comes back empty.
        if (ups.GetCount()) return ZString();
        result = prefix;
        result += sep;
    }
    bool any = false;
    for (const ZPathPieces* list : {&ups, &kept})
        for (const ZPathPiece& piece : *list)
        {
            result.AppendN(piece.mText, piece.mLength);
            result += sep;
            any = true;
        }
    // Each piece was followed by a separator, so the last one is cut off. When no piece was added
    // the separator belongs to the root, and "/" or "C:\" keeps it.
    if (any) result = result.Left(result.GetLen() - 1);
    return result;
}

ZString CombinePath(const char* folder, const char* name)
{
    if (!name) return NormalizePath(folder);
    // A name that is already absolute makes the folder irrelevant.
    if (!folder || !folder[0] || !IsRelativePath(name)) return NormalizePath(name);
    ZString joined(folder);
    // The folder is known to be non-empty here, so the index of its last character is valid.
    if (!IsSep(folder[std::strlen(folder) - 1])) joined += '/';
    joined += name;
    return NormalizePath(joined);
}

ZString GetCurrentDirectoryPath()
{
    // Tries 1024 characters, then four times as many each round up to 1048576. Only ERANGE, a
    // buffer too small, leads to another round.
    for (size_t size = 1024; size <= (1u << 20); size *= 4)
    {
        ZString dir(' ', static_cast<int>(size));
        if (!dir.IsValid()) break;
        // The text was made size characters long to serve as a buffer; building a new one from it
        // sets the length by getcwd's terminator.
        if (getcwd(dir.Buffer(), size)) return ZString(dir.Buffer());
        if (errno != ERANGE) break;
    }
    return ZString();
}

ZString MakeAbsolutePath(const char* path)
{
    if (!path) return ZString();
    if (!IsRelativePath(path)) return NormalizePath(path);
    ZString full = GetCurrentDirectoryPath();
    // At the root the current directory already ends in '/'. If it could not be read, full is
    // empty and gets no slash, so the result stays relative.
    if (full.GetLen() && !IsSep(full[full.GetLen() - 1])) full += '/';
    full += path;
    return NormalizePath(full);
}

ZString GetRelativePath(const char* base, const char* target)
{
    ZString absBase = MakeAbsolutePath(base), absTarget = MakeAbsolutePath(target);
    ZString rootBase = ExtractPathRoot(absBase), rootTarget = ExtractPathRoot(absTarget);
    // No chain of ".." leads from one drive or share to another, so the absolute target is the
    // answer.
    if (rootBase != rootTarget) return absTarget;
    ZString folderBase = ExtractFilePath(absBase) + "/";
    ZString folderTarget = ExtractFilePath(absTarget) + "/";
    ZPathPieces partsBase(32), partsTarget(32);
    SplitPath(folderBase.Buffer() + rootBase.GetLen(), partsBase);
    SplitPath(folderTarget.Buffer() + rootTarget.GetLen(), partsTarget);
    int common = 0;
    // For base "/p/scenes/a.vyx" and target "/p/tex/b.png" the shared part is "p". The remaining
    // "scenes" becomes one "../", then "tex/" and the file name follow: "../tex/b.png".
    while (common < partsBase.GetCount() && common < partsTarget.GetCount() &&
           partsBase[common].mLength == partsTarget[common].mLength &&
           strncasecmp(partsBase[common].mText, partsTarget[common].mText, partsBase[common].mLength) == 0)
        ++common;
    ZString result;
    for (int i = common; i < partsBase.GetCount(); ++i)
        result += "../";
    for (int i = common; i < partsTarget.GetCount(); ++i)
    {
        result.AppendN(partsTarget[i].mText, partsTarget[i].mLength);
        result += '/';
    }
    result += ExtractFileName(absTarget, true);
    return result;
}

ZString MakeRelativeFileName(const char* base, const char* path)
{
    ZString folder = ExtractFilePath(path);
    if (folder.IsEmpty()) folder = GetCurrentDirectoryPath();
    folder += '/';
    ZString relative = GetRelativePath(base, folder);
    return CombinePath(relative, ExtractFileName(path, true));
}

// --- Files and folders -----------------------------------------------------------------------

bool FileExist(const char* name)
{
    if (!name || !name[0]) return false;
    ZFile file;
    // The file must be readable, not merely present. Opening a folder with "rb" can succeed on
    // Linux, which is why the status is checked afterwards.
    if (!file.Open(name, "rb")) return false;
    file.Close();
    struct stat st;
    return StatOf(name, st) && !S_ISDIR(st.st_mode);
}

int RemoveFile(const char* name)
{
    // The C library's remove also deletes an empty folder.
    return name ? std::remove(name) : -1;
}

int RenameFile(const char* oldName, const char* newName)
{
    // On this system rename replaces an existing file at newName, and it fails when the two names
    // lie on different filesystems.
    return oldName && newName ? std::rename(oldName, newName) : -1;
}

bool RenamePath(const char* oldName, const char* newName)
{
    return RenameFile(oldName, newName) == 0;
}

bool CopyFileContents(const char* destination, const char* source)
{
    if (!destination || !source) return false;
    // The source is opened first, so a source that cannot be opened leaves the destination
    // untouched; "wb" empties it.
    FILE* in = std::fopen(source, "rb");
    if (!in) return false;
    FILE* out = std::fopen(destination, "wb");
    if (!out)
    {
        std::fclose(in);
        return false;
    }
    const size_t chunk = 1 << 20;
    void* buffer = ZMalloc(chunk);
    bool ok = buffer != nullptr;
    while (ok)
    {
        size_t got = std::fread(buffer, 1, chunk, in);
        if (got && std::fwrite(buffer, 1, got, out) != got) ok = false;
        if (got < chunk)
        {
            // A short read means either the end of the file or an error, and only ferror tells
            // them apart.
            ok = ok && !std::ferror(in);
            break;
        }
    }
    ZFree(buffer);
    std::fclose(in);
    // Buffered bytes may fail to reach the file as late as fclose, so its result counts. It stands
    // before the && so that the stream is closed after an earlier failure too. A failed copy
    // leaves its partial destination in place.
    ok = (std::fclose(out) == 0) && ok;
    return ok;
}

bool DirectoryExists(const char* folder)
{
    if (!folder) return false;
    // An empty folder text stands for the current directory.
    if (!folder[0]) return true;
    struct stat st;
    return StatOf(NativePath(folder), st) && S_ISDIR(st.st_mode);
}

bool CreateDirectoryPath(const char* path)
{
    if (!path || !path[0] || HasDrive(path)) return false; // no drives here
    // The folder part: everything up to the last separator.
    int last = LastSep(path);
    // The temporary ZString lives until the end of this full expression, long enough for
    // MakeAbsolutePath to read its buffer. A bare file name has "." as its folder.
    ZString folder = MakeAbsolutePath(last < 0 ? "." : ZString(path, last + 1).Buffer());
    if (folder.IsEmpty()) return false;
    ZString native = NativePath(folder);
    if (DirectoryExists(native)) return true;
    // Starts at 1 to pass over the leading '/', and runs to the length itself so that the last
    // folder is included: "/a/b" is handled as "/a", then "/a/b".
    for (int i = 1; i <= native.GetLen(); ++i)
    {
        if (i < native.GetLen() && native[i] != '/') continue;
        ZString step = native.Left(i);
        struct stat st;
        if (StatOf(step, st))
        {
            if (!S_ISDIR(st.st_mode)) return false;
            continue;
        }
        // EEXIST means that something else created the name after the check above; the final
        // DirectoryExists decides whether it is a folder.
        if (mkdir(step, 0777) != 0 && errno != EEXIST) return false;
    }
    return DirectoryExists(native);
}

namespace
{
// Bounds the recursion of EmptyFolder. Each level holds two descriptors, the folder's own and the
// duplicate being listed; a subfolder beyond the limit is left and reported as a failure.
const int kMaxFolderDepth = 512;

// Removes what the folder open as dirFd holds: files and links always, subfolders only when
// recursive. Links are removed, never followed. False when something could not be removed.
bool EmptyFolder(int dirFd, bool recursive, int depth)
{
    // closedir will close the descriptor it lists from, so it gets a duplicate. dirFd stays open
    // for the calls below and still belongs to the caller.
    int listFd = dup(dirFd);
    DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!dir)
    {
        if (listFd >= 0) close(listFd);
        return false;
    }
    bool ok = true;
    while (dirent* entry = readdir(dir))
    {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        struct stat st;
        if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        {
            // A failure is noted and the loop goes on, so as much as possible is removed.
            ok = false;
            continue;
        }
        if (!S_ISDIR(st.st_mode))
        {
            if (unlinkat(dirFd, name, 0) != 0) ok = false;
            continue;
        }
        if (!recursive) continue;
        // O_NOFOLLOW makes the open fail if the name has become a link since fstatat looked at it.
        int sub = depth < kMaxFolderDepth ? openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW) : -1;
        if (sub < 0)
        {
            ok = false;
            continue;
        }
        // The recursive call stands first so that it runs even when ok is already false.
        ok = EmptyFolder(sub, true, depth + 1) && ok;
        close(sub);
        if (unlinkat(dirFd, name, AT_REMOVEDIR) != 0) ok = false;
    }
    closedir(dir);
    return ok;
}

bool DeleteFolder(const char* folder, bool recursive)
{
    if (!folder || !folder[0]) return false;
    // A folder that is itself a link is refused: it would lead out of the tree. So is the
    // filesystem root, whatever the spelling.
    char* real = realpath(folder, nullptr);
    const bool isRoot = real && std::strcmp(real, "/") == 0;
    std::free(real);
    if (isRoot) return false;
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) return false;
    // The result is not needed: rmdir refuses a folder that still holds anything, so its answer
    // covers whatever was left behind.
    EmptyFolder(fd, recursive, 0);
    close(fd);
    return rmdir(folder) == 0;
}
} // namespace

bool DeleteDirectory(const char* folder, bool recursive)
{
    return DeleteFolder(folder, recursive);
}

bool DeleteDirectoryFiles(const char* folder)
{
    // When a remaining subfolder makes this false, the files beside it have already been deleted.
    return DeleteFolder(folder, false);
}

bool IsFileReadOnly(const char* path)
{
    struct stat st;
    // Looks at the owner's write bit, not at whether this process may write. A file that cannot be
    // examined counts as not read-only.
    return StatOf(path, st) && (st.st_mode & S_IWUSR) == 0;
}

bool IsFileHidden(const char* name)
{
    struct stat st;
    // lstat looks at a link itself, so a link whose target is gone is still judged by its name.
    if (!name || lstat(name, &st) != 0) return true;
    return ExtractFileName(name, true)[0] == '.';
}

int64_t GetFileSizeBytes(const char* path)
{
    struct stat st;
    // A missing file gives 0, the same as an empty one.
    return StatOf(path, st) ? static_cast<int64_t>(st.st_size) : 0;
}

int64_t GetFileModificationTime(const char* path)
{
    struct stat st;
    return StatOf(path, st) ? static_cast<int64_t>(st.st_mtime) : 0;
}

ZString GetFileSizeText(const char* path, bool raw)
{
    const int64_t size = GetFileSizeBytes(path);
    char text[64];
    // Kilobytes are rounded up, so 1025 bytes give (1025 + 1023) / 1024 = 2 KB. Megabytes and
    // gigabytes show one decimal: 1572864 bytes are "1.5 MB".
    if (raw)
        snprintf(text, sizeof text, "%" PRId64, size);
    else if (size < 1024)
        snprintf(text, sizeof text, "%d bytes", static_cast<int>(size));
    else if (size < 1048576)
        snprintf(text, sizeof text, "%d KB", static_cast<int>((size + 1023) / 1024));
    else if (size < 1073741824)
        snprintf(text, sizeof text, "%.1f MB", static_cast<double>(size) / 1048576.0);
    else
        snprintf(text, sizeof text, "%.1f GB", static_cast<double>(size) / 1073741824.0);
    return ZString(text);
}

ZString GetFileDateText(const char* path)
{
    struct stat st;
    if (!StatOf(path, st)) return ZString();
    time_t t = st.st_mtime;
    tm local;
    if (!localtime_r(&t, &local)) return ZString();
    // Twelve-hour clock: both 0 and 12 leave 0 here and are printed as 12, so 00:07 is "12:07 AM"
    // and 13:05 is "1:05 PM".
    int hour = local.tm_hour % 12;
    char text[64];
    snprintf(text, sizeof text, "%d/%d/%d %d:%02d %s", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900,
             hour == 0 ? 12 : hour, local.tm_min, local.tm_hour < 12 ? "AM" : "PM");
    return ZString(text);
}

int GetTempFolder(char* buffer, int size)
{
    if (!buffer || size <= 0) return 0;
    std::string dir = vyxplatform::GetTempDirectory();
    if (dir.empty() || dir.back() != '/') dir += '/';
    // The + 1 is the terminator: "/tmp/" needs a size of 6 and answers 5.
    if (dir.size() + 1 > static_cast<size_t>(size)) return 0;
    std::memcpy(buffer, dir.c_str(), dir.size() + 1);
    return static_cast<int>(dir.size());
}

char* ReadTextLine(char* buffer, int size, FILE* stream)
{
    if (!buffer || size <= 0 || !stream) return nullptr;
    int n = 0;
    // One place is kept for the terminator. With size 1 nothing is read and the result is null, as
    // at the end of the stream.
    while (n < size - 1)
    {
        int c = std::fgetc(stream);
        if (c == EOF) break;
        buffer[n++] = static_cast<char>(c);
        if (c == '\n') break;
        if (c == '\r')
        {
            // Whether a '\r' stands alone shows only in the next character. One that does not
            // belong to this line is pushed back; so is a '\n' that no longer fits, which the next
            // call then returns as a line of its own.
            int next = std::fgetc(stream);
            if (next == '\n' && n < size - 1)
                buffer[n++] = '\n';
            else if (next != EOF)
                std::ungetc(next, stream);
            break;
        }
    }
    buffer[n] = 0;
    return n > 0 ? buffer : nullptr;
}

bool IsDirectoryEmpty(const char* folder)
{
    DIR* dir = folder ? opendir(NativePath(folder)) : nullptr;
    if (!dir) return true;
    bool empty = true;
    while (dirent* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        {
            empty = false;
            break;
        }
    closedir(dir);
    return empty;
}

// --- ZSideFileCopy --------------------------------------------------------------------------

bool ZSideFileCopy::Stage(int sourceFd, const char* target, int64_t maxBytes)
{
    mTarget = target ? target : "";
    // Reading starts at the descriptor's current position, and the descriptor stays open for the
    // caller.
    if (sourceFd < 0 || !mFile.Create(mTarget.Buffer())) return false;
    const int out = mFile.Descriptor();
    char block[65536];
    int64_t total = 0;
    bool ok = true;
    while (ok)
    {
        const ssize_t got = read(sourceFd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0)
        {
            ok = got == 0;
            break;
        }
        total += got;
        // Checked before the block is written: exactly maxBytes bytes pass, and the block that
        // exceeds the cap is not written at all.
        if (maxBytes >= 0 && total > maxBytes) ok = false;
        for (ssize_t done = 0; ok && done < got;)
        {
            // write may take only part of the block, so the loop continues from done until all of
            // it is out.
            const ssize_t put = write(out, block + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            ok = put > 0;
            if (ok) done += put;
        }
    }
    if (!ok) mFile.Abort();
    return ok;
}

bool ZSideFileCopy::Place()
{
    // Nothing is staged, or an earlier Place or Abort has already ended the copy.
    if (!mFile.IsActive()) return false;
    // The bytes reach the disk before the name does.
    bool ok = fsync(mFile.Descriptor()) == 0;
    if (ok)
    {
        // A link never replaces: a file that took the name since the copy was staged stays.
        const bool linked = mFile.IsUnnamed() ? linkat(AT_FDCWD, mFile.OpenPath().c_str(), AT_FDCWD, mTarget.Buffer(),
                                                       AT_SYMLINK_FOLLOW) == 0
                                              : link(mFile.TempPath().c_str(), mTarget.Buffer()) == 0;
        ok = linked || errno == EEXIST;
    }
    mFile.Abort(); // closes it; a named temporary loses its hidden name
    return ok;
}

// --- ZDirectoryIterator ----------------------------------------------------------------------

bool ZDirectoryIterator::First(const char* folder)
{
    CloseIfOpen();
    if (!folder) return false;
    ZString native = NativePath(folder);
    int last = LastIndexOf(native, '/');
    const char* tail = native.Buffer() + last + 1;
    if (std::strpbrk(tail, "*?["))
    {
        // fnmatch would demand a real dot for "*.*" and miss names without one.
        mPattern = std::strcmp(tail, "*.*") == 0 ? "*" : tail;
        mFolder = last < 0 ? ZString(".") : last == 0 ? ZString("/") : native.Left(last);
    }
    else
    {
        mPattern = "*";
        mFolder = native.IsEmpty() ? ZString(".") : native;
    }
    mDir = opendir(mFolder);
    // Valid only if a first entry matches. Without a match the stream stays open until Close,
    // another First or the destructor.
    mValid = mDir && Advance();
    return mValid;
}

bool ZDirectoryIterator::Advance()
{
    while (dirent* entry = readdir(mDir))
    {
        // With flags 0 a '*' also matches a leading dot, so hidden names, "." and ".." are listed.
        if (fnmatch(mPattern, entry->d_name, 0) != 0) continue;
        mName = entry->d_name;
        struct stat st;
        mIsDirectory =
            fstatat(dirfd(mDir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        return true;
    }
    return false;
}

bool ZDirectoryIterator::Next()
{
    return mDir && Advance();
}

void ZDirectoryIterator::Close()
{
    if (mDir) closedir(mDir);
    mDir = nullptr;
    mValid = false;
}

void ZDirectoryIterator::CloseIfOpen()
{
    if (mDir) Close();
}

ZString ZDirectoryIterator::GetExtension() const
{
    int dot = LastIndexOf(mName, '.');
    // Goes by the last dot of the entry's name alone: ".hidden" gives "hidden", and ".." gives an
    // empty text.
    return dot < 0 ? ZString() : ZString(mName.Buffer() + dot + 1);
}

bool ZDirectoryIterator::CreateAndOpen(const char* folder)
{
    if (!folder) return false;
    ZString native = NativePath(NormalizePath(folder));
    // Makes only the last folder, so its parent must exist. An existing name is accepted here; if
    // it is a file, opening it as a folder in First fails.
    if (mkdir(native, 0777) != 0 && errno != EEXIST) return false;
    return First(folder);
}
} // namespace vyxplugins_200602_ZBaselib
