#include "platform/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyxplatform
{
namespace
{
RenameFunction gRename = nullptr;
}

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

AtomicFileWriter::~AtomicFileWriter()
{
    if (mStream) Abort();
}

FILE* AtomicFileWriter::Begin(const char* targetPath)
{
    if (mStream) Abort();
    if (!targetPath || !targetPath[0]) return nullptr;
    mTarget = targetPath;
    size_t slash = mTarget.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : mTarget.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? mTarget : mTarget.substr(slash + 1);
    std::string templ = (slash == std::string::npos ? std::string() : folder) + "." + name + ".XXXXXX";
    int fd = mkstemp(templ.data());
    if (fd < 0) return nullptr;
    // Keep the permissions of the file being replaced, else the usual ones for a new file.
    struct stat st;
    if (stat(targetPath, &st) == 0)
        fchmod(fd, st.st_mode & 07777);
    else
    {
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    mStream = fdopen(fd, "w");
    if (!mStream)
    {
        close(fd);
        unlink(templ.c_str());
        return nullptr;
    }
    mTempPath = templ;
    return mStream;
}

bool AtomicFileWriter::Commit()
{
    if (!mStream) return false;
    bool ok = fflush(mStream) == 0 && !ferror(mStream);
    ok = ok && fsync(fileno(mStream)) == 0;
    ok = (fclose(mStream) == 0) && ok;
    mStream = nullptr;
    ok = ok && (gRename ? gRename : ::rename)(mTempPath.c_str(), mTarget.c_str()) == 0;
    if (!ok) unlink(mTempPath.c_str());
    mTempPath.clear();
    return ok;
}

void AtomicFileWriter::Abort()
{
    if (mStream)
    {
        fclose(mStream);
        mStream = nullptr;
    }
    if (!mTempPath.empty()) unlink(mTempPath.c_str());
    mTempPath.clear();
}
} // namespace vyxplatform
