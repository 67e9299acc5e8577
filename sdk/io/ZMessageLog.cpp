#include "sdk/io/ZMessageLog.h"

#include "platform/Folders.h"
#include "platform/LoggedText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
ZString gLogFolder;
bool gLogFolderSet = false;
ZString gBackupFolder;
ZMessageLogClock gClock = nullptr;
bool gFilesEnabled = true;

ZString DefaultLogFolder()
{
    std::string folder;
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        folder = state;
    else
    {
        const char* home = std::getenv("HOME");
        folder = std::string(home && home[0] == '/' ? home : vyxplatform::GetTempDirectory().c_str()) + "/.local/state";
    }
    folder += "/vyx/";
    return ZString(folder.c_str());
}

// The folder part of a path, up to and including its last '/'.
std::string FolderOf(const char* path)
{
    std::string text = path;
    size_t slash = text.rfind('/');
    return slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
}

FILE* OpenLogFile(const char* path, bool append)
{
    std::string folder = FolderOf(path);
    if (!folder.empty()) vyxplatform::MakeFolderPath(folder);
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    int fd = ::open(path, flags, 0600);
    if (fd < 0) return nullptr;
    struct stat st;
    // A log is a plain file; anything else planted under its name is left alone.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(fd);
        return nullptr;
    }
    FILE* stream = fdopen(fd, "a");
    if (!stream) ::close(fd);
    return stream;
}
} // namespace

void SetMessageLogFolder(const char* folder)
{
    gLogFolder = folder ? folder : "";
    gLogFolderSet = folder != nullptr;
}

const ZString& GetMessageLogFolder()
{
    // The default follows the environment as it is now: a caller that moves its state folder
    // (a test's own home) is not left writing to the one it had first.
    if (!gLogFolderSet) gLogFolder = DefaultLogFolder();
    return gLogFolder;
}

void SetBackupFolder(const char* folder)
{
    gBackupFolder = folder ? folder : "";
}

const ZString& GetBackupFolder()
{
    return gBackupFolder;
}

void SetMessageLogFilesEnabled(bool enabled)
{
    gFilesEnabled = enabled;
}

bool GetMessageLogFilesEnabled()
{
    return gFilesEnabled;
}

void SetMessageLogClock(ZMessageLogClock clock)
{
    gClock = clock;
}

ZMessageLog::ZMessageLog(const char* fileName, const char* title, bool append, bool writeOnDestroy)
    : mTitle(title ? title : ""), mAppend(append), mWriteOnDestroy(writeOnDestroy)
{
    mPath = GetMessageLogFolder();
    mPath += fileName ? fileName : "";
}

ZMessageLog::~ZMessageLog()
{
    if (mWriteOnDestroy) Flush(-1);
}

void ZMessageLog::AddMessage(const char* text)
{
    mMessages.Add(text ? text : "", 0);
}

bool ZMessageLog::Flush(int descriptor)
{
    if (mMessages.GetCount() == 0) return true;
    ZLocalDateTime now;
    if (gClock)
        gClock(now);
    else
        GetLocalDateTime(now);
    // An appended entry begins with two empty lines, the first entry of a new file too.
    std::string entry = mAppend ? "\n\n" : "";
    char date[96];
    std::snprintf(date, sizeof date, "Date: %d/%d/%d %d:%d\n", now.mDay, now.mMonth, now.mYear, now.mHour,
                  now.mMinute);
    entry += date;
    entry += mTitle.Buffer();
    entry += "\n\n";
    for (int i = 0; i < mMessages.GetCount(); ++i)
    {
        const ZString* text = mMessages.GetStringAt(i);
        entry += '\t';
        entry += text ? text->Buffer() : "";
        entry += '\n';
    }
    // The process keeps what its own logs say (the host reports it), written or not: the file
    // is shared with every other process of the user.
    if (descriptor == -1) vyxplatform::NoteLoggedText(entry);
    if (descriptor == -1 && !gFilesEnabled) return true;

    FILE* stream = nullptr;
    if (descriptor == -1)
        stream = OpenLogFile(mPath.Buffer(), mAppend);
    else
    {
        // A stream of our own on a copy, so closing it leaves the caller's descriptor open.
        int copy = ::dup(descriptor);
        if (copy >= 0)
        {
            stream = fdopen(copy, "a");
            if (!stream) ::close(copy);
        }
    }
    if (!stream) return false;
    bool failed = std::fwrite(entry.data(), 1, entry.size(), stream) != entry.size() || ferror(stream) != 0;
    failed = (fclose(stream) != 0) || failed;
    return !failed;
}
} // namespace vyxplugins_200602
