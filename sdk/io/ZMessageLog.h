#pragma once
// A text log of the messages gathered during a long operation, written with a date line and a
// title to a file in the message-log folder (or to a caller's descriptor).
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/base/ZString.h"
#include "sdk/base/ZStringList.h"
#include "sdk/base/ZSystemInfo.h"

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZLocalDateTime;
using vyxplugins_200602_ZBaselib::ZString;

// The process-wide folder texts. A log's path is the log folder followed directly by its file
// name, so the folder text ends with its separator. The default log folder is the per-user
// state folder ($XDG_STATE_HOME, else ~/.local/state, followed by "/vyx/"); it is made with
// mode 0700 when a log is first written there, and found anew from the environment each time it
// is asked for. A null folder restores the default.
void SetMessageLogFolder(const char* folder);
const ZString& GetMessageLogFolder();
void SetBackupFolder(const char* folder);
const ZString& GetBackupFolder();

// Off: no log writes its own file (a caller's descriptor is still written); the messages stay
// with the operation that gathered them. On by default.
void SetMessageLogFilesEnabled(bool enabled);
bool GetMessageLogFilesEnabled();

// The clock of the date line; null restores the local clock (tests inject a fixed one).
using ZMessageLogClock = void (*)(ZLocalDateTime& now);
void SetMessageLogClock(ZMessageLogClock clock);

class ZMessageLog : public vyxplugins_200602_ZBaselib::ZHookAllocated
{
public:
    ZMessageLog(const char* fileName, const char* title, bool append, bool writeOnDestroy);
    ~ZMessageLog();
    ZMessageLog(const ZMessageLog&) = delete;
    ZMessageLog& operator=(const ZMessageLog&) = delete;

    void AddMessage(const char* text);
    // Writes the date line, the title and every message; -1 writes to the log's own file, which
    // is opened without following a link and created with mode 0600. The caller's descriptor
    // stays open. False when there was something to write and it could not be written.
    bool Flush(int descriptor = -1);

    const ZString& GetPath() const { return mPath; }
    int GetMessageCount() const { return mMessages.GetCount(); }

private:
    ZString mPath;
    ZString mTitle;
    bool mAppend;
    bool mWriteOnDestroy;
    vyxplugins_200602_ZBaselib::ZStringList mMessages;
};
} // namespace vyxplugins_200602
