#pragma once
// The collector of problems that do not stop an export or import: entries of a class (error,
// warning, information) with a summary, a description and detail lines, sent to an output and
// written to a text log in the per-user log folder.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/base/ZString.h"

#include <cstdio>

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate;
using vyxplugins_200602_ZBaselib::ZHookAllocated;
using vyxplugins_200602_ZBaselib::ZString;

class ZMessageLog;
class ZVyxObject;

enum ENotificationClass
{
    eERROR = 1,
    eWARNING = 2,
    eINFORMATION = 4,
};

class ZVyxUserNotificationEntry : public ZHookAllocated
{
public:
    // A non-empty detail text becomes the first detail line.
    ZVyxUserNotificationEntry(int notificationClass, const ZString& summary, const ZString& description,
                              const ZString& detail, bool pending);
    ZVyxUserNotificationEntry(const ZVyxUserNotificationEntry& other);
    ZVyxUserNotificationEntry& operator=(const ZVyxUserNotificationEntry&) = delete;
    ~ZVyxUserNotificationEntry();

    int GetClass() const { return mClass; }
    ZString GetSummary() const { return mSummary; }
    ZString GetDescription() const { return mDescription; }
    int GetDetailCount() const { return mDetails.GetCount(); }
    const ZDynamicArrayTemplate<ZString*>& GetDetails() const { return mDetails; }
    // Null for an index outside 0 to count - 1.
    ZString* GetDetail(int index) const { return mDetails.GetAt(index); }
    // The index of the appended line; -1 when it could not be kept.
    int AddDetail(const ZString& text);
    void SetPending(bool pending) { mPending = pending; }
    bool IsPending() const { return mPending; }
    // 0 error, 1 warning, 2 information: the first of the bits 1, 2, 4 that is set; 0 for none.
    int GetLevelIndex() const;
    // "[WARNING] summary - description", followed by " " and the line when one is given.
    ZString GetMessage(const ZString* detail) const;

private:
    bool mPending;
    int mClass;
    ZString mSummary;
    ZString mDescription;
    ZDynamicArrayTemplate<ZString*> mDetails{16};
};

class ZVyxUserNotificationDetail : public ZHookAllocated
{
public:
    ZVyxUserNotificationDetail(ZVyxUserNotificationEntry* entry, int index) : mEntry(entry), mIndex(index) {}
    ZVyxUserNotificationEntry* GetEntry() const { return mEntry; }
    // The detail line's index in its entry; -1 for a detail added without text.
    int GetDetailIndex() const { return mIndex; }

private:
    ZVyxUserNotificationEntry* mEntry; // not owned
    int mIndex;
};

using ZVyxUserNotificationEntryList = ZDynamicArrayTemplate<ZVyxUserNotificationEntry*>;
using ZVyxUserNotificationDetailList = ZDynamicArrayTemplate<ZVyxUserNotificationDetail*>;
class ZVyxUserNotificationFilteredIterator;

class ZVyxUserNotification : public ZHookAllocated
{
public:
    ZVyxUserNotification(const ZString& logName, const ZString& logTitle);
    ZVyxUserNotification(const ZVyxUserNotification&) = delete;
    ZVyxUserNotification& operator=(const ZVyxUserNotification&) = delete;
    // Frees the lists; owners call Shutdown first.
    virtual ~ZVyxUserNotification();

    // The folder of the log, ending in "/": the folder set with SetLogFolderSetting, else the
    // per-user state folder of the message logs. Never the shared temporary folder, where
    // anyone could plant a link under the log's fixed name.
    virtual void GetLogFolder(ZString& folder);
    virtual bool IsEnabled() { return true; }
    virtual void InitEntries() {}
    virtual void ReleaseEntries() {}
    virtual void OpenOutput() {}
    virtual bool SendEntry(bool output, const ZVyxUserNotificationEntry& entry, int detailIndex);
    virtual bool SendEntries(bool output, const ZVyxUserNotificationDetailList& details);
    virtual bool SendEntries(bool output, const ZVyxUserNotificationEntryList& entries);
    virtual void CloseOutput() {}

    // The process-wide log folder of every collector; null or "" restores the per-user default.
    static void SetLogFolderSetting(const char* folder);

    void Initialize();
    void Shutdown();
    bool IsInitialized() const { return mInitialized; }

    // The new entry's index (pending, no detail); -1 when it cannot be kept.
    int AddEntry(const ZString& summary, const ZString& description, int notificationClass);
    int AddDetail(int entryIndex, const ZString& text);
    int AddEmptyDetail(int entryIndex) { return AddDetail(entryIndex, ZString("")); }
    int AddObjectDetail(int entryIndex, ZVyxObject* object);
    int GetEntryCount() const { return mInitialized ? mEntries.GetCount() : -1; }
    ZVyxUserNotificationEntry* GetEntry(int index) const { return mInitialized ? mEntries.GetAt(index) : nullptr; }
    int GetDetailCount() const { return mInitialized ? mDetails.GetCount() : -1; }
    int GetDetail(int index, ZVyxUserNotificationEntry*& entry) const;

    // Kind 0 the entries, 1 the details; index -1 for all. Indices past the lists give false.
    bool Output(int kind, int index, bool skipLog);
    bool SendImmediately(const ZString& summary, const ZString& description, int notificationClass, bool skipLog);
    bool SendFiltered(ZVyxUserNotificationFilteredIterator& iterator, bool skipLog);
    void WriteLog(int kind, int index);
    void WriteEntryToLog(const ZVyxUserNotificationEntry* entry, int detailIndex);

    const ZVyxUserNotificationEntryList& GetEntries() const { return mEntries; }
    const ZVyxUserNotificationDetailList& GetDetails() const { return mDetails; }

private:
    void ClearLists();

    ZString mLogName;
    ZString mLogTitle;
    ZMessageLog* mLog = nullptr;
    bool mInitialized = false;
    ZVyxUserNotificationEntryList mEntries{16};
    ZVyxUserNotificationDetailList mDetails{16};
};

// Writes each entry as one line per detail to a file or a standard stream.
class ZVyxUserNotificationFILE : public ZVyxUserNotification
{
public:
    // "cout", "cerr" and "clog" (any letter case) select those streams, "stdout" and "stderr" the C
    // streams; any other name is the path of a file, used exactly as given.
    ZVyxUserNotificationFILE(const ZString& outputName, const ZString& logName, const ZString& logTitle);
    ~ZVyxUserNotificationFILE() override;

    void OpenOutput() override;
    bool SendEntry(bool output, const ZVyxUserNotificationEntry& entry, int detailIndex) override;
    bool SendEntries(bool output, const ZVyxUserNotificationDetailList& details) override;
    bool SendEntries(bool output, const ZVyxUserNotificationEntryList& entries) override;
    void CloseOutput() override;

    bool IsOutputOpen() const { return mFile || mStream >= 0; }

private:
    ZString mPath;       // as given
    ZString mOutputName; // lower case, for the stream names
    FILE* mFile = nullptr;
    int mStream = -1;
};

class ZVyxUserNotificationFilteredIterator : public ZHookAllocated
{
public:
    // Kind 0 copies the entries whose class shares a bit with the mask; kind 1 makes one entry per
    // such detail, holding that detail's line only.
    ZVyxUserNotificationFilteredIterator(ZVyxUserNotification& collector, int classMask, int kind);
    ZVyxUserNotificationFilteredIterator(const ZVyxUserNotificationFilteredIterator&) = delete;
    ZVyxUserNotificationFilteredIterator& operator=(const ZVyxUserNotificationFilteredIterator&) = delete;
    virtual ~ZVyxUserNotificationFilteredIterator();
    virtual void Collect(ZVyxUserNotification& collector);

    int GetCount() const { return mItems.GetCount(); }
    void Reset() { mPosition = -1; }
    ZVyxUserNotificationEntry* First();
    ZVyxUserNotificationEntry* Next();
    ZVyxUserNotificationEntry* Previous();

private:
    int mPosition = -1;
    int mClassMask;
    int mKind;
    ZVyxUserNotificationEntryList mItems{16};
};
} // namespace vyxplugins_200602
