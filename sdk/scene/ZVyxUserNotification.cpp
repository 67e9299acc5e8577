/*
 * Collects user messages as entries with optional detail lines and sends them to an output and a
 * message log. Entries are registered as pending and stay silent until a detail is added to them.
 * The base collector owns the lists and the log and leaves delivery to SendEntry; the file variant
 * delivers to a standard stream or a file. Initialize must come before output and Shutdown ends
 * the cycle by closing the output, emptying the lists and writing the log. The filtered iterator
 * walks its own copies of the matching entries.
 */
#include "sdk/scene/ZVyxUserNotification.h"

#include "sdk/base/ZHookMemory.h"
#include "sdk/io/ZMessageLog.h"
#include "sdk/scene/ZVyxObject.h"

#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
const char* const kLevels[3] = {"ERROR  ", "WARNING", "INFO   "};
// The longest log folder a collector hands on, as the platform's folder texts allow.
constexpr int kMaxLogFolderLength = 1024;

// One setting for the whole process: all collectors share it, and it takes effect at their next
// Initialize.
ZString gLogFolderSetting;

void DeleteAll(ZVyxUserNotificationEntryList& entries)
{
    for (ZVyxUserNotificationEntry* entry : entries)
        delete entry;
    entries.Clear();
}

void DeleteAll(ZVyxUserNotificationDetailList& details)
{
    for (ZVyxUserNotificationDetail* detail : details)
        delete detail;
    details.Clear();
}

// Opens the path for writing as given, creating it with mode 0600; a link, or anything but a
// plain file, under that name is refused rather than followed or written through.
FILE* OpenOutputFile(const char* path)
{
    if (!path || !*path) return nullptr;
    // O_NONBLOCK keeps the open from waiting on a pipe without a reader. O_TRUNC is left out on
    // purpose: the content is cut only after the check below has shown a plain file. The mode
    // applies to a newly created file; an existing one keeps its own.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    struct stat st;
    // Checks the opened descriptor rather than the path, so the file examined is the very one that
    // gets written.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ftruncate(fd, 0) != 0)
    {
        ::close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, "w");
    if (!file) ::close(fd);
    return file;
}
} // namespace

// ---------------------------------------------------------------- entry

ZVyxUserNotificationEntry::ZVyxUserNotificationEntry(int notificationClass, const ZString& summary,
                                                     const ZString& description, const ZString& detail, bool pending)
    : mPending(pending), mClass(notificationClass), mSummary(summary), mDescription(description)
{
    if (!detail.IsEmpty()) AddDetail(detail);
}

ZVyxUserNotificationEntry::ZVyxUserNotificationEntry(const ZVyxUserNotificationEntry& other)
    : ZHookAllocated(), mPending(other.mPending), mClass(other.mClass), mSummary(other.mSummary),
      mDescription(other.mDescription)
{
    for (const ZString* line : other.mDetails)
        if (line) AddDetail(*line);
}

ZVyxUserNotificationEntry::~ZVyxUserNotificationEntry()
{
    for (ZString* line : mDetails)
        ZDelete(line);
    mDetails.Clear();
}

int ZVyxUserNotificationEntry::AddDetail(const ZString& text)
{
    ZString* line = ZNew<ZString>(text);
    if (!line) return -1;
    const int at = mDetails.Add(line);
    if (at < 0) ZDelete(line);
    return at;
}

// The class is a set of bits and the most severe one wins: an entry marked both eERROR and
// eINFORMATION counts as an error, as does one with none of the three bits.
int ZVyxUserNotificationEntry::GetLevelIndex() const
{
    if (mClass & eERROR) return 0;
    if (mClass & eWARNING) return 1;
    if (mClass & eINFORMATION) return 2;
    return 0;
}

// Gives for example "[WARNING] Textures - Not found wood.tga", where the last word is the detail.
ZString ZVyxUserNotificationEntry::GetMessage(const ZString* detail) const
{
    ZString message("[");
    message += kLevels[GetLevelIndex()];
    message += "] ";
    message += mSummary;
    message += " - ";
    message += mDescription;
    if (detail)
    {
        message += " ";
        message += *detail;
    }
    return message;
}

namespace
{
// The messages of an entry: the line alone without detail lines, else one per line (all for -1,
// else the one at the index).
template <class Send> bool ForEachMessage(const ZVyxUserNotificationEntry& entry, int detailIndex, Send send)
{
    // An entry without lines sends its one message whatever the index. With lines, an index that
    // matches none sends nothing and counts as success. The send call stands before "&& result" so
    // that one failure does not stop the others.
    if (entry.GetDetailCount() == 0) return send(entry.GetMessage(nullptr));
    bool result = true;
    for (int i = 0; i < entry.GetDetailCount(); ++i)
        if (detailIndex == -1 || detailIndex == i)
            if (ZString* line = entry.GetDetail(i)) result = send(entry.GetMessage(line)) && result;
    return result;
}
} // namespace

// ---------------------------------------------------------------- collector

ZVyxUserNotification::ZVyxUserNotification(const ZString& logName, const ZString& logTitle)
    : mLogName(logName), mLogTitle(logTitle)
{
}

ZVyxUserNotification::~ZVyxUserNotification()
{
    ClearLists();
    delete mLog; // only when Shutdown was skipped
}

void ZVyxUserNotification::SetLogFolderSetting(const char* folder)
{
    gLogFolderSetting = folder ? folder : "";
}

// With no setting, this also resets the message log to its default folder. The length is checked
// after the slash is added: a setting of 1024 characters without a final slash grows to 1025 and
// is turned into an empty text, which Initialize treats as unusable.
void ZVyxUserNotification::GetLogFolder(ZString& folder)
{
    if (gLogFolderSetting.IsEmpty())
    {
        SetMessageLogFolder(nullptr); // the per-user default
        folder = GetMessageLogFolder();
    }
    else
        folder = gLogFolderSetting;
    if (folder.GetLen() > 0 && folder[folder.GetLen() - 1] != '/') folder += "/";
    if (folder.GetLen() > kMaxLogFolderLength) folder = "";
}

void ZVyxUserNotification::ClearLists()
{
    // Details hold pointers to entries, so they are deleted first.
    DeleteAll(mDetails);
    DeleteAll(mEntries);
}

void ZVyxUserNotification::Initialize()
{
    ZString folder;
    GetLogFolder(folder);
    // An unusable folder leaves the per-user default in place rather than the working folder;
    // the default is left to follow the environment rather than fixed as it is now.
    SetMessageLogFolder(nullptr);
    if (!folder.IsEmpty() && !(folder == GetMessageLogFolder())) SetMessageLogFolder(folder.Buffer());
    delete mLog;
    mLog = mLogName.IsEmpty() ? nullptr : new ZMessageLog(mLogName.Buffer(), mLogTitle.Buffer(), true, true);
    ClearLists();
    InitEntries();
    // Initialized before the output opens, so that an output that cannot open reaches the log.
    mInitialized = true;
    OpenOutput();
}

// Does nothing on a second call. The flag is cleared last, so closing the output and releasing
// entries still happen on an initialized collector with its log in place.
void ZVyxUserNotification::Shutdown()
{
    if (!mInitialized) return;
    CloseOutput();
    ReleaseEntries();
    ClearLists();
    delete mLog; // writes the file
    mLog = nullptr;
    mInitialized = false;
}

// Returns the position to pass to AddDetail, or -1 on failure. The entry starts as pending, so it
// is held back from the log until AddDetail marks it as having occurred.
int ZVyxUserNotification::AddEntry(const ZString& summary, const ZString& description, int notificationClass)
{
    ZVyxUserNotificationEntry* entry =
        new ZVyxUserNotificationEntry(notificationClass, summary, description, ZString(""), true);
    if (!entry) return -1;
    const int at = mEntries.Add(entry);
    if (at < 0) delete entry;
    return at;
}

int ZVyxUserNotification::AddDetail(int entryIndex, const ZString& text)
{
    ZVyxUserNotificationEntry* entry = mEntries.GetAt(entryIndex);
    if (!entry) return -1;
    entry->SetPending(false);
    const int line = text.IsEmpty() ? -1 : entry->AddDetail(text);
    ZVyxUserNotificationDetail* detail = new ZVyxUserNotificationDetail(entry, line);
    if (!detail) return -1;
    const int at = mDetails.Add(detail);
    if (at < 0) delete detail;
    return at;
}

int ZVyxUserNotification::AddObjectDetail(int entryIndex, ZVyxObject* object)
{
    return AddDetail(entryIndex, ZString(object ? object->GetName() : ""));
}

// Check the entry pointer before the number: an uninitialized collector returns 0, which is also a
// valid line, but leaves the entry null. -2 means no such detail, and -1 a detail without a line
// of its own.
int ZVyxUserNotification::GetDetail(int index, ZVyxUserNotificationEntry*& entry) const
{
    entry = nullptr;
    if (!mInitialized) return 0;
    const ZVyxUserNotificationDetail* detail = mDetails.GetAt(index);
    if (!detail) return -2;
    entry = detail->GetEntry();
    return detail->GetDetailIndex();
}

// The base has no output and reports success, so a collector that does not override this produces
// log messages alone.
bool ZVyxUserNotification::SendEntry(bool, const ZVyxUserNotificationEntry&, int)
{
    return true;
}

bool ZVyxUserNotification::SendEntries(bool output, const ZVyxUserNotificationDetailList& details)
{
    if (!output) return true;
    bool result = true;
    for (const ZVyxUserNotificationDetail* detail : details)
        if (detail && detail->GetEntry())
            result = SendEntry(output, *detail->GetEntry(), detail->GetDetailIndex()) && result;
    return result;
}

bool ZVyxUserNotification::SendEntries(bool output, const ZVyxUserNotificationEntryList& entries)
{
    if (!output) return true;
    bool result = true;
    for (const ZVyxUserNotificationEntry* entry : entries)
        if (entry) result = SendEntry(output, *entry, -1) && result;
    return result;
}

// Kind 0 selects entries, kind 1 details, and index -1 all of them. An index without an item gives
// false. A detail with line -1 passes the count check and is sent as its whole entry. The log is
// written even when sending failed.
bool ZVyxUserNotification::Output(int kind, int index, bool skipLog)
{
    if (!mInitialized || index < -1 || (kind != 0 && kind != 1)) return false;
    bool result = false;
    if (kind == 0)
    {
        if (index == -1)
            result = SendEntries(true, mEntries);
        else if (const ZVyxUserNotificationEntry* entry = mEntries.GetAt(index))
            result = SendEntry(true, *entry, -1);
    }
    else if (index == -1)
        result = SendEntries(true, mDetails);
    else if (const ZVyxUserNotificationDetail* detail = mDetails.GetAt(index))
    {
        const ZVyxUserNotificationEntry* entry = detail->GetEntry();
        if (entry && detail->GetDetailIndex() < entry->GetDetailCount())
            result = SendEntry(true, *entry, detail->GetDetailIndex());
    }
    if (!skipLog) WriteLog(kind, index);
    return result;
}

bool ZVyxUserNotification::SendImmediately(const ZString& summary, const ZString& description, int notificationClass,
                                           bool skipLog)
{
    if (!mInitialized) return false;
    // Lives just for this call and never joins the lists; it is created as not pending, since
    // pending entries are skipped.
    const ZVyxUserNotificationEntry entry(notificationClass, summary, description, ZString(""), false);
    const bool result = SendEntry(true, entry, -1);
    if (!skipLog) WriteEntryToLog(&entry, -1);
    return result;
}

// True as soon as one item was sent, unlike SendEntries, where one failure makes the result false;
// with no items it is false. The iterator is walked from its first item and reset afterwards.
bool ZVyxUserNotification::SendFiltered(ZVyxUserNotificationFilteredIterator& iterator, bool skipLog)
{
    bool result = false;
    for (ZVyxUserNotificationEntry* item = iterator.First(); item; item = iterator.Next())
    {
        result = SendEntry(true, *item, -1) || result;
        if (!skipLog) WriteEntryToLog(item, -1);
    }
    iterator.Reset();
    return result;
}

void ZVyxUserNotification::WriteLog(int kind, int index)
{
    if (!mInitialized || !mLog || index < -1) return;
    if (kind == 0)
    {
        // For -1 the loop covers the whole list; for a single index it runs at most once, and not
        // at all when the index is past the end.
        for (int i = index == -1 ? 0 : index; i < mEntries.GetCount() && (index == -1 || i == index); ++i)
            WriteEntryToLog(mEntries[i], -1);
    }
    else if (kind == 1)
    {
        for (int i = index == -1 ? 0 : index; i < mDetails.GetCount() && (index == -1 || i == index); ++i)
        {
            const ZVyxUserNotificationDetail* detail = mDetails[i];
            const ZVyxUserNotificationEntry* entry = detail ? detail->GetEntry() : nullptr;
            if (entry && detail->GetDetailIndex() < entry->GetDetailCount())
                WriteEntryToLog(entry, detail->GetDetailIndex());
        }
    }
}

void ZVyxUserNotification::WriteEntryToLog(const ZVyxUserNotificationEntry* entry, int detailIndex)
{
    if (!mInitialized || !mLog || !entry || entry->IsPending()) return;
    ForEachMessage(*entry, detailIndex,
                   [this](const ZString& message)
                   {
                       mLog->AddMessage(message.Buffer());
                       return true;
                   });
}

// ---------------------------------------------------------------- file output

ZVyxUserNotificationFILE::ZVyxUserNotificationFILE(const ZString& outputName, const ZString& logName,
                                                   const ZString& logTitle)
    : ZVyxUserNotification(logName, logTitle), mPath(outputName), mOutputName(outputName.Lower())
{
}

ZVyxUserNotificationFILE::~ZVyxUserNotificationFILE()
{
    // The base destructor cannot reach this class's CloseOutput, so an output left open without
    // Shutdown is closed here.
    CloseOutput();
}

void ZVyxUserNotificationFILE::OpenOutput()
{
    CloseOutput();
    // The lower-case copy matches stream names in any letter case, so "CErr" picks std::cerr,
    // while a file is opened through mPath with its letters as given.
    if (mOutputName == "cout")
        mStream = 0;
    else if (mOutputName == "cerr")
        mStream = 1;
    else if (mOutputName == "clog")
        mStream = 2;
    else if (mOutputName == "stdout")
        mFile = stdout;
    else if (mOutputName == "stderr")
        mFile = stderr;
    else
        mFile = OpenOutputFile(mPath.Buffer());
    if (IsOutputOpen()) return;
    // Built at the first failure of the process; later failures report it again.
    static const ZHookUniquePtr<ZVyxUserNotificationEntry> sCannotOpen = ZMakeHookUnique<ZVyxUserNotificationEntry>(
        eERROR, ZString("UserNotificationFILE class"), ZString("Unable to open file handle ") + mOutputName,
        ZString(""), false);
    if (sCannotOpen) WriteEntryToLog(sCannotOpen.get(), -1);
}

bool ZVyxUserNotificationFILE::SendEntry(bool output, const ZVyxUserNotificationEntry& entry, int detailIndex)
{
    // A closed output is a failure, but a pending entry is not: it is skipped with true, so it
    // does not spoil the combined result of SendEntries.
    if (!IsOutputOpen()) return false;
    if (!output || entry.IsPending()) return true;
    std::ostream* const streams[3] = {&std::cout, &std::cerr, &std::clog};
    ForEachMessage(entry, detailIndex,
                   [this, &streams](const ZString& message)
                   {
                       if (mFile)
                           fprintf(mFile, "%s\n", message.Buffer());
                       else
                           *streams[mStream] << message.Buffer() << std::endl;
                       return true;
                   });
    return true;
}

bool ZVyxUserNotificationFILE::SendEntries(bool output, const ZVyxUserNotificationDetailList& details)
{
    return IsOutputOpen() && ZVyxUserNotification::SendEntries(output, details);
}

bool ZVyxUserNotificationFILE::SendEntries(bool output, const ZVyxUserNotificationEntryList& entries)
{
    return IsOutputOpen() && ZVyxUserNotification::SendEntries(output, entries);
}

void ZVyxUserNotificationFILE::CloseOutput()
{
    // The standard files belong to the process and are just let go; a file opened here is closed.
    // Clearing both members makes a repeated call harmless.
    if (mFile && mFile != stdout && mFile != stderr) fclose(mFile);
    mFile = nullptr;
    mStream = -1;
}

// ---------------------------------------------------------------- iterator

ZVyxUserNotificationFilteredIterator::ZVyxUserNotificationFilteredIterator(ZVyxUserNotification& collector,
                                                                           int classMask, int kind)
    : mClassMask(classMask), mKind(kind)
{
    Collect(collector);
}

ZVyxUserNotificationFilteredIterator::~ZVyxUserNotificationFilteredIterator()
{
    DeleteAll(mItems);
}

// Copies the items, so the iterator stays usable after the collector clears its lists. An entry
// matches if it shares any bit with the mask. Kind 0 copies whole entries including their pending
// state; kind 1 makes one entry per detail, holding that line alone.
void ZVyxUserNotificationFilteredIterator::Collect(ZVyxUserNotification& collector)
{
    if (!collector.IsInitialized()) return;
    auto keep = [this](ZVyxUserNotificationEntry* item)
    {
        if (item && mItems.Add(item) < 0) delete item;
    };
    if (mKind == 0)
    {
        for (const ZVyxUserNotificationEntry* entry : collector.GetEntries())
            if (entry && (entry->GetClass() & mClassMask)) keep(new ZVyxUserNotificationEntry(*entry));
    }
    else if (mKind == 1)
        for (const ZVyxUserNotificationDetail* detail : collector.GetDetails())
        {
            const ZVyxUserNotificationEntry* entry = detail ? detail->GetEntry() : nullptr;
            if (!entry || !(entry->GetClass() & mClassMask)) continue;
            const ZString* line = entry->GetDetail(detail->GetDetailIndex());
            keep(new ZVyxUserNotificationEntry(entry->GetClass(), entry->GetSummary(), entry->GetDescription(),
                                               line ? *line : ZString(""), false));
        }
}

ZVyxUserNotificationEntry* ZVyxUserNotificationFilteredIterator::First()
{
    if (mItems.GetCount() == 0) return nullptr;
    mPosition = 0;
    return mItems[0];
}

// Needs a call to First before it. Running past the last of three items leaves the position at 3,
// from where Previous returns to the last one.
ZVyxUserNotificationEntry* ZVyxUserNotificationFilteredIterator::Next()
{
    if (mPosition < 0 || mItems.GetCount() == 0 || mPosition >= mItems.GetCount()) return nullptr;
    ++mPosition;
    return mItems.GetAt(mPosition);
}

// Stepping back from the first item moves the position to -1; from then on Next and Previous give
// null until First is called again.
ZVyxUserNotificationEntry* ZVyxUserNotificationFilteredIterator::Previous()
{
    if (mPosition < 0 || mItems.GetCount() == 0) return nullptr;
    --mPosition;
    return mItems.GetAt(mPosition);
}
} // namespace vyxplugins_200602
