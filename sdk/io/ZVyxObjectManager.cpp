/*
 * Passes file events to registered handlers and tracks extracted media files until they are
 * released. Post sends an event through the object manager's handler list; the temporary file
 * manager joins that list when constructed and answers the release code by destroying its entries.
 * An entry's destructor does the disk work, removing the file and then its emptied folder, unless
 * the keep setting has cleared its delete flag first. Both managers are process-wide, and once the
 * object manager is destroyed it is not created again.
 */
#include "sdk/io/ZVyxObjectManager.h"

#include "sdk/base/ZFileUtils.h"
#include "sdk/object/ZClassInfo.h"

#include <cstring>
#include <unistd.h>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
ZVyxObjectManager* gManager = nullptr;
bool gManagerDestroyed = false;
} // namespace

ZVyxObjectManager* ZVyxObjectManager::GetInstance()
{
    if (!gManager && !gManagerDestroyed) gManager = new ZVyxObjectManager;
    return gManager;
}

void ZVyxObjectManager::DestroyInstance()
{
    if (!gManager) return;
    ZVyxObjectManager* manager = gManager;
    // The pointer is cleared and the flag set before the delete, so calls made during destruction
    // find no manager and cannot create one.
    gManager = nullptr;
    gManagerDestroyed = true;
    delete manager;
}

void ZVyxObjectManager::Post(void* fileObject, int code)
{
    if (!gManager) return;
    // The event lives on this stack frame, so a handler must not keep its address after returning.
    ZVyxObjectManagerEvent event;
    event.mCode = code;
    event.mFileObject = fileObject;
    gManager->mHandlers.Fire(kVyxObjectManagerEventId, &event);
}

IZObject* ZVyxObjectManager::GetInterface(uint32_t interfaceId)
{
    if (interfaceId == kInterfaceIZObject || interfaceId == kInterfaceICallback || interfaceId == kInterfaceIRegister)
        return this;
    return nullptr;
}

void ZVyxObjectManager::Destroy()
{
    // The singleton goes through DestroyInstance so that gManager is not left pointing at freed
    // memory.
    if (this == gManager)
        DestroyInstance();
    else
        delete this;
}

// The priority is accepted but ignored.
bool ZVyxObjectManager::Register(int32_t eventId, void* object, ZEventHandler handler, int)
{
    if (eventId != kVyxObjectManagerEventId || !handler) return false;
    return mHandlers.Add(object, handler, kEventMaskAll);
}

bool ZVyxObjectManager::Unregister(int32_t eventId, void* object, ZEventHandler handler)
{
    if (eventId != kVyxObjectManagerEventId) return false;
    mHandlers.Remove(object, handler);
    return true;
}

ZTemporaryFile::~ZTemporaryFile()
{
    if (!mDelete || mName.IsEmpty()) return;
    RemoveFile(mName.Buffer());
    const char* text = mName.Buffer();
    const char* slash = std::strrchr(text, '/');
    const char* back = std::strrchr(text, '\\');
    const char* last = slash > back ? slash : back;
    if (!last) return;
    // The separator stays in the folder name: "/a/b.rlm/x.png" gives "/a/b.rlm/".
    ZString folder(text, static_cast<int>(last - text + 1));
    // rmdir removes nothing but an empty folder, and never what a link points to.
    if (IsDirectoryEmpty(folder.Buffer())) ::rmdir(folder.Buffer());
}

ZTemporaryFileManager& ZTemporaryFileManager::GetInstance()
{
    static ZTemporaryFileManager instance;
    return instance;
}

ZTemporaryFileManager::ZTemporaryFileManager()
{
    if (ZVyxObjectManager* manager = ZVyxObjectManager::GetInstance())
        manager->Register(kVyxObjectManagerEventId, this, &ZTemporaryFileManager::Handler, 0x7fffffff);
}

ZTemporaryFileManager::~ZTemporaryFileManager()
{
    // The handler is taken off first, so no later event reaches this object. The manager is null
    // here if it was destroyed earlier.
    if (ZVyxObjectManager* manager = ZVyxObjectManager::GetInstance())
        manager->Unregister(kVyxObjectManagerEventId, this, &ZTemporaryFileManager::Handler);
    ReleaseAll();
}

IZObject* ZTemporaryFileManager::GetInterface(uint32_t interfaceId)
{
    return interfaceId == kInterfaceICallback ? this : nullptr;
}

void ZTemporaryFileManager::Destroy()
{
    // The shared instance has static storage and must not be deleted.
    if (this != &GetInstance()) delete this;
}

void ZTemporaryFileManager::Add(const char* fileName, bool deleteFile)
{
    if (!fileName) return;
    // A repeated name leaves the first entry, including its delete flag, unchanged.
    for (ZTemporaryFile* entry : mEntries)
        if (entry->mName == fileName) return;
    ZTemporaryFile* entry = ZNew<ZTemporaryFile>(fileName, deleteFile);
    if (entry && mEntries.Add(entry) < 0) ZDelete(entry);
}

void ZTemporaryFileManager::ReleaseAll()
{
    for (ZTemporaryFile* entry : mEntries)
    {
        // The destructor reads this flag, so it has to be cleared before ZDelete.
        if (mKeepFiles) entry->mDelete = false;
        ZDelete(entry);
    }
    mEntries.Clear();
}

void ZTemporaryFileManager::OnEvent(int, void* argument)
{
    auto* event = static_cast<ZVyxObjectManagerEvent*>(argument);
    if (event && event->mCode == kVyxEventReleaseTemporaryFiles) ReleaseAll();
}

void ZTemporaryFileManager::Handler(void* receiver, int event, void* argument)
{
    // The cast is valid because the constructor registers this as exactly this type; a pointer to
    // one of the bases could have a different address.
    static_cast<ZTemporaryFileManager*>(receiver)->OnEvent(event, argument);
}
} // namespace vyxplugins_200602
