#pragma once
// The named callback registry through which the SDK creates objects by name ("group/name"), the
// lists of classes that extension libraries contribute, and the loading of extension libraries.
//
// Extension libraries run code in the process, so they are loaded only from the one folder the
// application configured, by absolute path, when neither the folder nor the file is writable by
// anyone but its owner; symbols are resolved at load time and each library is unloaded once.
#include "sdk/base/ZString.h"
#include "sdk/object/ZObject.h"

#include <cstdint>

namespace vyxplugins_200602_ZBaselib
{
class ZNamedEntry;

// Callback of a named entry: makes an object from (a, text, b).
using ZNamedCallback = ZObject* (*)(int a, const char* text, int b);

bool RegisterNamedCallback(const char* path, const char* name, const char* description,
                           ZNamedCallback callback, bool flag, const char* extraText, ZObject* owner);
bool RegisterNamedSynonym(const char* path, const char* name, const char* description, const char* sourcePath,
                          const char* sourceName, const char* extraText, ZObject* owner);
bool UnregisterNamedCallback(const char* path, const char* name, int position);
int FindNamedGroup(const char* path);
int FindNamedEntry(int group, const char* name);
const char* GetNamedGroupPath(int group);
int GetNamedGroupCount();
int GetNamedEntryCount(int group);
ZNamedEntry* GetNamedEntry(int group, int entry, int position);
const char* GetNamedEntryName(int group, int entry);
const char* GetNamedEntryDescription(int group, int entry, int position);
ZNamedCallback GetNamedEntryCallback(int group, int entry, int position);
const char* GetNamedEntryLibrary(int group, int entry, int position);
const char* GetNamedEntryExtraText(int group, int entry, int position);
bool GetNamedEntryFlag(int group, int entry, int position);
ZObject* GetNamedEntryOwner(int group, int entry, int position);
ZObject* CallNamedEntry(int group, int entry, int a, const char* text, int b, int position);
ZObject* CallNamedCallback(const char* path, const char* name, int a, const char* text, int b, int position);
void DestroyNamedCallbackRegistry();

// The library file being initialised; registrations copy it into their entries.
const ZString& GetCurrentLibraryName();
void SetCurrentLibraryName(const char* name);

// Classes contributed by libraries: ids, and names resolved to ids on the next query.
bool AddLibraryClass(int classId);
bool AddPendingLibraryClass(const char* className);
bool IsLibraryClass(int classId);
int GetLibraryClassCount();
int GetLibraryClass(int index);
void DestroyLibraryClassLists();

// ---- extension libraries

// The one folder libraries are loaded from: an absolute path to an existing folder that only its
// owner can write. False (and no folder configured) otherwise; null or "" clears it.
bool SetExtensionLibraryFolder(const char* folder);
const ZString& GetExtensionLibraryFolder();

// Entry points are called with one pointer-sized argument and answer an int.
using ZLibraryEntry = int (*)(intptr_t argument);

// The index-th file matching folder + "/*.so" (names in sorted order); "" when there are fewer
// or the folder is not the configured one.
ZString FindLibraryFile(const char* folder, int index);
void* GetLibraryProcAddress(const char* folder, const char* name, const char* exportName);
int LoadLibraryAndInit(const char* file, intptr_t argument);
bool CanLoadLibrary(const char* file);
void* GetLibraryExport(const char* file, const char* exportName);
bool UnloadLibrary(const char* file);
int LoadAllLibraries(const char* folder, intptr_t argument);

// Proxies that forward the four library life-cycle events ("LIBRARY_OPEN", "LIBRARY_READY",
// "LIBRARY_CLOSE", "LIBRARY_RELEASE") to the library's export of that name.
bool AddLibraryProxy(const char* file);
int GetLibraryProxyCount();
void DestroyLibraryProxies();
} // namespace vyxplugins_200602_ZBaselib
