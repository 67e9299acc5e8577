#pragma once
// Process-wide services of the I/O layer: the object manager, through which file objects tell
// interested handlers about events of their file, and the manager of the media files extracted
// from VYX files.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZEventCallbackList.h"
#include "sdk/base/ZString.h"
#include "sdk/object/ZPlug.h"

#include <cstdint>

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::IZObject;

// The one event id the object manager serves, and its codes.
constexpr int32_t kVyxObjectManagerEventId = 0x34538402;
constexpr int kVyxEventReleaseTemporaryFiles = 15;
constexpr int kVyxEventWrongPassword = 16;

struct ZVyxObjectManagerEvent
{
    int32_t mEventId = kVyxObjectManagerEventId; // the callback list's argument header
    uint8_t mHandled = 0;
    int mCode = 0;
    void* mFileObject = nullptr; // the IVyxObject the event concerns
    int mWord1 = 1;
    int mWord2 = 0;
};

class ZVyxObjectManager : public IZObject, public vyxplugins_200602_ZBaselib::ZHookAllocated
{
public:
    // The singleton, created on the first request; null once it has been destroyed, so that
    // nothing running at the end of the process builds it again.
    static ZVyxObjectManager* GetInstance();
    static void DestroyInstance();
    // Builds the event and fires the handlers when the singleton exists; else nothing.
    static void Post(void* fileObject, int code);

    // Ids 0, 2 and 3 (the registration operations are the manager's own): the manager.
    IZObject* GetInterface(uint32_t interfaceId) override;
    void Destroy() override;

    // For kVyxObjectManagerEventId only: adds (removes the first registration of) the handler
    // on the object and answers true; any other id: false, nothing changed.
    bool Register(int32_t eventId, void* object, vyxplugins_200602_ZBaselib::ZEventHandler handler, int priority);
    bool Unregister(int32_t eventId, void* object, vyxplugins_200602_ZBaselib::ZEventHandler handler);

private:
    ZVyxObjectManager() = default;
    ~ZVyxObjectManager() override = default;

    vyxplugins_200602_ZBaselib::ZEventCallbackList mHandlers;
};

// One media file extracted from a VYX file; deleted with its entry when its delete flag is set.
struct ZTemporaryFile : public vyxplugins_200602_ZBaselib::ZHookAllocated
{
    ZTemporaryFile(const char* name, bool deleteFile) : mName(name), mDelete(deleteFile) {}
    ~ZTemporaryFile();
    vyxplugins_200602_ZBaselib::ZString mName;
    bool mDelete;
};

class ZTemporaryFileManager : public vyxplugins_200602_ZBaselib::ICallback,
                              public vyxplugins_200602_ZBaselib::ZHookAllocated
{
public:
    // The process-wide instance, made on the first call and destroyed at the end of the process.
    static ZTemporaryFileManager& GetInstance();

    ZTemporaryFileManager();
    ~ZTemporaryFileManager() override;
    ZTemporaryFileManager(const ZTemporaryFileManager&) = delete;
    ZTemporaryFileManager& operator=(const ZTemporaryFileManager&) = delete;

    IZObject* GetInterface(uint32_t interfaceId) override;
    void Destroy() override;

    // Nothing when an entry of the same name (exact compare) exists.
    void Add(const char* fileName, bool deleteFile);
    // True (the default) forgets the files on release and leaves them on disk.
    void SetKeepFiles(bool keep) { mKeepFiles = keep; }
    bool GetKeepFiles() const { return mKeepFiles; }
    // Destroys every entry, deleting the files that are to be deleted (and their folders once
    // empty) unless the files are kept.
    void ReleaseAll();
    int GetCount() const { return mEntries.GetCount(); }

private:
    void OnEvent(int event, void* argument);
    static void Handler(void* receiver, int event, void* argument);

    bool mKeepFiles = true;
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<ZTemporaryFile*> mEntries{16};
};
} // namespace vyxplugins_200602
