// Loading of SDK extension libraries and the proxies that forward the library life-cycle events.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZEventCallbackList.h"
#include "sdk/object/ZNamedCallbacks.h"
#include "sdk/object/ZProgress.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyxplugins_200602_ZBaselib
{
namespace
{
ZString gLibraryFolder; // resolved absolute path, or empty: nothing is loaded

// Handles this module opened and keeps open, by resolved path: each is closed once.
struct LoadedLibrary
{
    ZString* mPath;
    void* mHandle;
};
ZDynamicArrayTemplate<LoadedLibrary>* gLoaded = nullptr;

bool IsSafeOwner(const struct stat& st)
{
    // Writable by group or others: anybody else could put code there.
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return false;
    return st.st_uid == geteuid() || st.st_uid == 0;
}

// The resolved path of a library file when it may be loaded: absolute, a regular file directly
// in the configured folder, and neither file nor folder writable by others than their owner.
bool CheckLibraryFile(const char* file, ZString& resolved)
{
    if (gLibraryFolder.IsEmpty() || !file || file[0] != '/') return false;
    char real[PATH_MAX];
    if (!realpath(file, real)) return false;
    const char* slash = std::strrchr(real, '/');
    if (!slash) return false;
    const ZString folder(real, static_cast<int>(slash - real));
    if (folder != gLibraryFolder) return false;
    struct stat st;
    if (stat(real, &st) != 0 || !S_ISREG(st.st_mode) || !IsSafeOwner(st)) return false;
    if (stat(gLibraryFolder.Buffer(), &st) != 0 || !S_ISDIR(st.st_mode) || !IsSafeOwner(st)) return false;
    resolved = real;
    return true;
}

// The folder when it is the configured one (compared after resolving).
bool IsConfiguredFolder(const char* folder)
{
    if (gLibraryFolder.IsEmpty() || !folder || folder[0] != '/') return false;
    char real[PATH_MAX];
    return realpath(folder, real) && gLibraryFolder.Compare(real) == 0;
}

int FindLoaded(const ZString& path)
{
    for (int i = 0; gLoaded && i < gLoaded->GetCount(); ++i)
    {
        if (*(*gLoaded)[i].mPath == path) return i;
    }
    return -1;
}

// Opens the library with every symbol resolved now; the handle is kept (and closed once by
// UnloadLibrary). Null when it may not or cannot be loaded.
void* OpenKept(const char* file)
{
    ZString path;
    if (!CheckLibraryFile(file, path)) return nullptr;
    const int at = FindLoaded(path);
    if (at >= 0) return (*gLoaded)[at].mHandle;
    void* handle = dlopen(path.Buffer(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    if (!gLoaded) gLoaded = new ZDynamicArrayTemplate<LoadedLibrary>(16);
    ZString* kept = new ZString(path);
    if (!gLoaded || !kept || gLoaded->Add({kept, handle}) < 0)
    {
        delete kept;
        dlclose(handle);
        return nullptr;
    }
    return handle;
}

bool HasSoSuffix(const char* name)
{
    const size_t n = std::strlen(name);
    return n > 3 && std::strcmp(name + n - 3, ".so") == 0;
}

// The file names of the folder that match "*.so", sorted.
int ListLibraries(const char* folder, ZDynamicArrayTemplate<ZString*>& names)
{
    if (!IsConfiguredFolder(folder)) return 0;
    DIR* dir = opendir(gLibraryFolder.Buffer());
    if (!dir) return 0;
    while (struct dirent* e = readdir(dir))
    {
        if (e->d_name[0] == '.' || !HasSoSuffix(e->d_name)) continue;
        ZString* name = new ZString(e->d_name);
        if (name && names.Add(name) < 0) delete name;
    }
    closedir(dir);
    std::sort(names.begin(), names.end(), [](const ZString* a, const ZString* b) { return *a < *b; });
    return names.GetCount();
}

void FreeNames(ZDynamicArrayTemplate<ZString*>& names)
{
    for (ZString* n : names)
        delete n;
    names.Clear();
}

// A bare file name: no folder part and no way out of the folder.
bool IsPlainName(const char* name)
{
    return name && *name && !std::strchr(name, '/') && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0;
}
} // namespace

bool SetExtensionLibraryFolder(const char* folder)
{
    gLibraryFolder = "";
    if (!folder || !*folder) return true;
    if (folder[0] != '/') return false;
    char real[PATH_MAX];
    if (!realpath(folder, real)) return false;
    struct stat st;
    if (stat(real, &st) != 0 || !S_ISDIR(st.st_mode) || !IsSafeOwner(st)) return false;
    gLibraryFolder = real;
    return true;
}

const ZString& GetExtensionLibraryFolder()
{
    return gLibraryFolder;
}

ZString FindLibraryFile(const char* folder, int index)
{
    ZDynamicArrayTemplate<ZString*> names(16);
    ListLibraries(folder, names);
    ZString found = index >= 0 && index < names.GetCount() ? *names[index] : ZString();
    FreeNames(names);
    return found;
}

void* GetLibraryProcAddress(const char* folder, const char* name, const char* exportName)
{
    if (!IsConfiguredFolder(folder) || !IsPlainName(name) || !exportName) return nullptr;
    const ZString file = gLibraryFolder + "/" + name + ".so";
    void* handle = OpenKept(file.Buffer());
    return handle ? dlsym(handle, exportName) : nullptr;
}

int LoadLibraryAndInit(const char* file, intptr_t argument)
{
    SetCurrentLibraryName(file);
    void* handle = OpenKept(file);
    if (!handle) return 0;
    auto init = reinterpret_cast<ZLibraryEntry>(dlsym(handle, "LIBRARY_INIT"));
    return init ? init(argument) : 0;
}

bool CanLoadLibrary(const char* file)
{
    ZString path;
    if (!CheckLibraryFile(file, path)) return false;
    void* handle = dlopen(path.Buffer(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    dlclose(handle);
    return true;
}

void* GetLibraryExport(const char* file, const char* exportName)
{
    ZString path;
    if (!exportName || !CheckLibraryFile(file, path)) return nullptr;
    void* handle = dlopen(path.Buffer(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    void* address = dlsym(handle, exportName);
    // The address stays usable only while another reference keeps the library loaded.
    dlclose(handle);
    return address;
}

bool UnloadLibrary(const char* file)
{
    ZString path;
    if (!CheckLibraryFile(file, path)) return false;
    const int at = FindLoaded(path);
    if (at < 0) return false; // never loaded here, or already unloaded
    LoadedLibrary loaded = (*gLoaded)[at];
    gLoaded->RemoveAt(at);
    delete loaded.mPath;
    return dlclose(loaded.mHandle) == 0;
}

int LoadAllLibraries(const char* folder, intptr_t argument)
{
    ZDynamicArrayTemplate<ZString*> names(16);
    if (ListLibraries(folder, names) == 0) return 1;
    int result = 0;
    for (ZString* name : names)
    {
        char text[512];
        std::snprintf(text, sizeof(text), "Initialization... (%s)", name->Buffer());
        if (IProgress* progress = GetGlobalProgress()) progress->Update(text, "Please wait!", 0);
        const ZString file = gLibraryFolder + "/" + *name;
        result = LoadLibraryAndInit(file.Buffer(), argument);
    }
    FreeNames(names);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Library proxies

namespace
{
class zLibraryBaseProxy : public ICallback, public ZHookAllocated
{
public:
    explicit zLibraryBaseProxy(const char* file) : mFile(file ? file : "")
    {
        static const char* const kEvents[4] = {"LIBRARY_OPEN", "LIBRARY_READY", "LIBRARY_CLOSE",
                                               "LIBRARY_RELEASE"};
        for (int i = 0; i < 4; ++i)
            mSubscriptions[i].Subscribe(kEvents[i], this, kHandlers[i]);
    }
    virtual ~zLibraryBaseProxy()
    {
        for (ZNamedEventSubscription& s : mSubscriptions)
            s.Unsubscribe();
    }
    IZObject* GetInterface(uint32_t id) override
    {
        return id == kInterfaceIZObject || id == kInterfaceICallback ? this : nullptr;
    }
    void Destroy() override {}
    int GetLastResult() const { return mLastResult; }

private:
    // Calls the library's export named like the event with 0.
    void Forward(const char* exportName)
    {
        void* handle = OpenKept(mFile.Buffer());
        auto entry = handle ? reinterpret_cast<ZLibraryEntry>(dlsym(handle, exportName)) : nullptr;
        mLastResult = entry ? entry(0) : 0;
    }
    template <int N> static void Handle(void* receiver, int, void*)
    {
        static const char* const kEvents[4] = {"LIBRARY_OPEN", "LIBRARY_READY", "LIBRARY_CLOSE",
                                               "LIBRARY_RELEASE"};
        static_cast<zLibraryBaseProxy*>(receiver)->Forward(kEvents[N]);
    }
    static constexpr ZEventHandler kHandlers[4] = {&Handle<0>, &Handle<1>, &Handle<2>, &Handle<3>};

    ZString mFile;
    ZNamedEventSubscription mSubscriptions[4];
    int mLastResult = 0;
};

ZDynamicArrayTemplate<zLibraryBaseProxy*>* gProxies = nullptr;

struct ProxyListGuard
{
    ~ProxyListGuard() { DestroyLibraryProxies(); }
} gProxyListGuard;
} // namespace

bool AddLibraryProxy(const char* file)
{
    if (!gProxies) gProxies = new ZDynamicArrayTemplate<zLibraryBaseProxy*>(16);
    zLibraryBaseProxy* proxy = new zLibraryBaseProxy(file);
    if (!gProxies || !proxy || gProxies->Add(proxy) < 0)
    {
        delete proxy;
        return false;
    }
    return true;
}

int GetLibraryProxyCount()
{
    return gProxies ? gProxies->GetCount() : 0;
}

void DestroyLibraryProxies()
{
    if (!gProxies) return;
    for (int i = gProxies->GetCount() - 1; i >= 0; --i)
    {
        zLibraryBaseProxy* proxy = (*gProxies)[i];
        proxy->Destroy();
        delete proxy;
    }
    delete gProxies;
    gProxies = nullptr;
}
} // namespace vyxplugins_200602_ZBaselib
