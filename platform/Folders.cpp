#include "platform/Folders.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyxplatform
{
namespace
{
RenameFunction gRename = nullptr;
bool gUnnamedAllowed = true;

// Six letters and digits from the system's random source (the clock as a last resort).
std::string RandomTag()
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[6];
    if (getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes))
    {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        uint64_t v = uint64_t(ts.tv_nsec) ^ (uint64_t(ts.tv_sec) << 20) ^ uint64_t(getpid());
        for (unsigned char& b : bytes)
        {
            b = static_cast<unsigned char>(v);
            v = v * 6364136223846793005ull + 1442695040888963407ull;
        }
    }
    std::string tag;
    for (unsigned char b : bytes)
        tag += kLetters[b % (sizeof kLetters - 1)];
    return tag;
}

// The process's file-creation mask. Read from /proc where it is shown, because setting the mask
// to read it back would open a window in which other threads create files without it.
mode_t CurrentUmask()
{
    if (FILE* f = std::fopen("/proc/self/status", "r"))
    {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found) return static_cast<mode_t>(mask & 0777);
    }
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}
// Removes the temporaries of the target that a killed save left: hidden, with the fixed suffix,
// ours, and locked by no process (a save in progress holds its lock until it ends).
void RemoveStaleTemporaries(const std::string& folder, const std::string& name)
{
    const std::string prefix = "." + name + ".";
    const size_t length = prefix.size() + 6 + sizeof kTempFileSuffix - 1;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir))
    {
        const std::string found = entry->d_name;
        if (found.size() != length || found.compare(0, prefix.size(), prefix) != 0 ||
            found.compare(length - (sizeof kTempFileSuffix - 1), std::string::npos, kTempFileSuffix) != 0)
            continue;
        const std::string path = (folder.back() == '/' ? folder : folder + "/") + found;
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat held, named;
        if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &named) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            unlink(path.c_str());
        close(fd);
    }
    closedir(dir);
}
} // namespace

void SetAtomicRenameFunction(RenameFunction function)
{
    gRename = function;
}

std::string GetConfigHome()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (!home || !home[0])
    {
        const passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || !home[0]) return GetTempDirectory();
    std::string result = home;
    if (result.back() != '/') result += '/';
    return result + ".config";
}

std::string GetProjectConfigFolder()
{
    return GetConfigHome() + "/vyx";
}

std::string GetTempDirectory()
{
    const char* tmp = std::getenv("TMPDIR");
    if (tmp && tmp[0]) return tmp;
#ifdef P_tmpdir
    return P_tmpdir;
#else
    return "/tmp";
#endif
}

bool MakeFolderPath(const std::string& path)
{
    if (path.empty()) return false;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    for (size_t pos = 1; pos <= path.size(); ++pos)
    {
        if (pos != path.size() && path[pos] != '/') continue;
        std::string part = path.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void SetUnnamedTemporariesAllowed(bool allowed)
{
    gUnnamedAllowed = allowed;
}

ReplacementFile::~ReplacementFile()
{
    Abort();
}

bool ReplacementFile::Create(const char* targetPath)
{
    Abort();
    if (!targetPath || !targetPath[0]) return false;
    mTarget = targetPath;
    size_t slash = mTarget.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : mTarget.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? mTarget : mTarget.substr(slash + 1);
    if (name.empty()) return false;
    RemoveStaleTemporaries(folder, name);
    if (!(gUnnamedAllowed && CreateUnnamed(folder, name)) && !CreateNamed(folder, name))
    {
        mTarget.clear();
        return false;
    }
    // Held until the file is closed: a temporary nobody holds is a stale one.
    flock(mFd, LOCK_EX | LOCK_NB);
    SetPermissions();
    return true;
}

bool ReplacementFile::CreateUnnamed(const std::string& folder, const std::string& name)
{
#ifdef O_TMPFILE
    int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The file is reached through /proc until it is linked; without /proc it could never be.
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (access(path.c_str(), W_OK) != 0)
    {
        close(fd);
        return false;
    }
    mFd = fd;
    mUnnamed = true;
    mOpenPath = path;
    mTempPath = (mTarget.find('/') == std::string::npos ? std::string() : folder) + "." + name + "." +
                RandomTag() + kTempFileSuffix;
    return true;
#else
    (void)folder;
    (void)name;
    return false;
#endif
}

bool ReplacementFile::CreateNamed(const std::string& folder, const std::string& name)
{
    std::string templ = (mTarget.find('/') == std::string::npos ? std::string() : folder) + "." + name +
                        ".XXXXXX" + kTempFileSuffix;
    int fd = mkostemps(templ.data(), int(sizeof kTempFileSuffix - 1), O_CLOEXEC);
    if (fd < 0) return false;
    mFd = fd;
    mUnnamed = false;
    mTempPath = templ;
    mOpenPath = templ;
    return true;
}

void ReplacementFile::SetPermissions()
{
    // Keep the permissions of the file being replaced, else the usual ones for a new file.
    struct stat st;
    if (stat(mTarget.c_str(), &st) == 0)
        fchmod(mFd, st.st_mode & 07777);
    else
        fchmod(mFd, 0666 & ~CurrentUmask());
}

bool ReplacementFile::Commit()
{
    if (mFd < 0) return false;
    // The bytes reach the disk before the name does, so a crash cannot leave a short file
    // under the target's name.
    bool ok = fsync(mFd) == 0;
    if (ok && mUnnamed)
    {
        // Linked under its hidden name only now; a name taken meanwhile gets another tag.
        ok = false;
        for (int attempt = 0; attempt < 16 && !ok; ++attempt)
        {
            if (attempt)
                mTempPath.replace(mTempPath.size() - (sizeof kTempFileSuffix - 1) - 6, 6, RandomTag());
            ok = linkat(AT_FDCWD, mOpenPath.c_str(), AT_FDCWD, mTempPath.c_str(), AT_SYMLINK_FOLLOW) == 0;
            if (!ok && errno != EEXIST) break;
        }
        if (!ok)
        {
            Abort();
            return false;
        }
        mUnnamed = false;
    }
    ok = ok && (gRename ? gRename : ::rename)(mTempPath.c_str(), mTarget.c_str()) == 0;
    // A directory sync would make the rename itself durable; the old or the new file is
    // whole either way.
    if (ok) mTempPath.clear();
    Abort();
    return ok;
}

void ReplacementFile::Abort()
{
    if (mFd >= 0) close(mFd);
    if (mFd >= 0 && !mUnnamed && !mTempPath.empty()) unlink(mTempPath.c_str());
    mFd = -1;
    mUnnamed = false;
    mTempPath.clear();
    mOpenPath.clear();
}

AtomicFileWriter::~AtomicFileWriter()
{
    Abort();
}

FILE* AtomicFileWriter::Begin(const char* targetPath)
{
    Abort();
    if (!mFile.Create(targetPath)) return nullptr;
    // The stream gets its own descriptor: the file keeps one for linking after the stream
    // is closed.
    int fd = fcntl(mFile.Descriptor(), F_DUPFD_CLOEXEC, 0);
    mStream = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!mStream)
    {
        if (fd >= 0) close(fd);
        mFile.Abort();
        return nullptr;
    }
    return mStream;
}

bool AtomicFileWriter::Commit()
{
    if (!mStream) return false;
    bool ok = fflush(mStream) == 0 && !ferror(mStream);
    ok = (fclose(mStream) == 0) && ok;
    mStream = nullptr;
    if (!ok)
    {
        mFile.Abort();
        return false;
    }
    return mFile.Commit();
}

void AtomicFileWriter::Abort()
{
    if (mStream)
    {
        fclose(mStream);
        mStream = nullptr;
    }
    mFile.Abort();
}
} // namespace vyxplatform
