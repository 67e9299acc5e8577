#pragma once
// Per-user stand-in for the Windows registry: a hierarchical key store with the predefined
// roots, sub-key paths, typed values, value enumeration and the Windows error codes callers
// rely on. The store lives in a plain text file under $XDG_CONFIG_HOME/vyx (default
// ~/.config/vyx/registry.txt); every change rewrites it atomically. A store file over 64 MB is
// refused whole: every call answers ERROR_BADDB and the file is left as it is.
#include <cstdint>

namespace vyxplatform
{
using DWORD = uint32_t;
using LONG = int32_t;
using REGSAM = uint32_t;
using BYTE = uint8_t;
struct RegKeyHandle;
using HKEY = RegKeyHandle*;

struct FILETIME
{
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
struct SECURITY_ATTRIBUTES;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u));
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000003u));
inline HKEY const HKEY_PERFORMANCE_DATA = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000004u));
inline HKEY const HKEY_CURRENT_CONFIG = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000005u));
inline HKEY const HKEY_DYN_DATA = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000006u));

enum : LONG
{
    ERROR_SUCCESS = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_WRITE_FAULT = 29,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_BUFFER_OVERFLOW = 111,
    ERROR_MORE_DATA = 234,
    ERROR_NO_MORE_ITEMS = 259,
    ERROR_BADDB = 1009, // the store file could not be loaded whole (over its 64 MB cap)
};

enum : DWORD
{
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
};

enum : DWORD
{
    REG_CREATED_NEW_KEY = 1,
    REG_OPENED_EXISTING_KEY = 2,
};

enum : REGSAM
{
    KEY_QUERY_VALUE = 0x0001,
    KEY_SET_VALUE = 0x0002,
    KEY_CREATE_SUB_KEY = 0x0004,
    KEY_ENUMERATE_SUB_KEYS = 0x0008,
    KEY_NOTIFY = 0x0010,
    KEY_READ = 0x20019,
    KEY_WRITE = 0x20006,
    KEY_ALL_ACCESS = 0xF003F,
};

// Longest key name component and value name accepted, and largest value stored.
constexpr DWORD kRegMaxKeyName = 255;
constexpr DWORD kRegMaxValueName = 16383;
constexpr DWORD kRegMaxValueData = 1u << 20;

// Only the local computer is served: a machine name other than null or "" is refused with
// ERROR_INVALID_HANDLE. The result is the predefined root itself.
LONG RegConnectRegistryA(const char* machineName, HKEY key, HKEY* result);
LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD reserved, const char* className, DWORD options,
                     REGSAM access, const SECURITY_ATTRIBUTES* security, HKEY* result, DWORD* disposition);
LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, REGSAM access, HKEY* result);
// Any output pointer may be null. classLength is in/out: buffer size in, class length out.
LONG RegQueryInfoKeyA(HKEY key, char* className, DWORD* classLength, DWORD* reserved, DWORD* subKeyCount,
                      DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* valueCount,
                      DWORD* maxValueNameLength, DWORD* maxValueLength, DWORD* securityDescriptorSize,
                      FILETIME* lastWriteTime);
// size is in/out: buffer size in, data size out. A buffer too small gives ERROR_MORE_DATA.
LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegSetValueExA(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size);
// Values in the order they were first set. nameLength is in/out (characters, terminator
// counted on the way in, not on the way out).
LONG RegEnumValueA(HKEY key, DWORD index, char* valueName, DWORD* nameLength, DWORD* reserved, DWORD* type,
                   BYTE* data, DWORD* dataLength);
LONG RegDeleteValueA(HKEY key, const char* valueName);
LONG RegCloseKey(HKEY key);

// A batch of changes written to the store file once: between RegBeginBatch and the matching
// RegEndBatch (batches nest) every change is kept in memory only; the last RegEndBatch writes
// the file and answers that write's result. When the write fails, every change of the batch is
// undone, so the store stays what the file holds. A batch that only set values to what they
// were writes nothing.
LONG RegBeginBatch();
LONG RegEndBatch();

// The file the store reads and writes. Setting a path (null: the default) replaces the
// process's store by a new one loaded from that file, as a fresh process would see it;
// open handles of the old store become invalid.
void RegSetStoreFile(const char* path);
// Copies the current store file's path into the buffer (always terminated); its length.
DWORD RegGetStoreFile(char* buffer, DWORD size);
} // namespace vyxplatform
