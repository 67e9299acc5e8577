/*
 * Wraps one root key and at most one open key beneath it, and builds typed preferences on top.
 * Connect comes first, because it sets the root that CreateKey and OpenKey work from; these
 * replace the open key, and the query, read and write calls then act on it. Store keeps the result
 * code of a registry call and turns it into true or false. The preferences join root path, sub key
 * and group into one path and reopen that key for each value they get or set, so the open key
 * changes with every such call.
 */
#include "sdk/base/ZRegistry.h"

#include "platform/SystemInfo.h"

#include <cstring>

namespace vyxplugins_200602_ZBaselib
{
using namespace vyxplatform;

namespace
{
// The match is on the predefined handle value, so Connect passes the root it was asked for and not
// the handle that came back from the connection.
const char* RootNameOf(HKEY root)
{
    struct Entry
    {
        HKEY key;
        const char* name;
    };
    const Entry entries[] = {{HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
                             {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
                             {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
                             {HKEY_USERS, "HKEY_USERS"},
                             {HKEY_PERFORMANCE_DATA, "HKEY_PERFORMANCE_DATA"},
                             {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"},
                             {HKEY_DYN_DATA, "HKEY_DYN_DATA"}};
    for (const Entry& e : entries)
        if (e.key == root) return e.name;
    return "Unknown";
}
} // namespace

ZRegistryKey::ZRegistryKey()
{
    // The handles, counts and error code have no initialisers of their own; Reset gives them their
    // first values.
    Reset();
}

// Only overwrites the members, so a handle still held here is forgotten. Close therefore releases
// both keys before it calls this.
void ZRegistryKey::Reset()
{
    mRootKey = nullptr;
    mOpenKey = nullptr;
    mClassName = "";
    mMachineName = "";
    mRootName = "";
    mSubKeyPath = "";
    mSubKeyCount = mValueCount = mMaxSubKeyLength = mMaxClassLength = 0;
    mMaxValueNameLength = mMaxValueLength = mSecurityDescriptorSize = 0;
    mLastWriteTime = FILETIME{0, 0};
    mLastError = 0;
}

bool ZRegistryKey::Connect(HKEY root, const char* machineName)
{
    if (root == HKEY_CLASSES_ROOT || root == HKEY_CURRENT_USER)
    {
        if (machineName) return Store(ERROR_INVALID_HANDLE);
        mRootKey = root;
        Store(ERROR_SUCCESS);
    }
    else
    {
        // The handle arrives in a local first, so a failed connection leaves the earlier root in
        // place.
        HKEY connected = nullptr;
        if (!Store(RegConnectRegistryA(machineName, root, &connected))) return false;
        mRootKey = connected;
    }
    if (machineName)
        mMachineName = machineName;
    else
    {
        char name[260] = {};
        DWORD size = sizeof name;
        // An unknown computer name is no error: the name stays empty and Connect still succeeds.
        mMachineName = GetComputerNameA(name, &size) ? name : "";
    }
    mRootName = RootNameOf(root);
    return true;
}

void ZRegistryKey::CloseOpenKey()
{
    if (mOpenKey) RegCloseKey(mOpenKey);
    mOpenKey = nullptr;
}

bool ZRegistryKey::CreateKey(const char* subKey, const char* className, DWORD options, REGSAM access,
                             const SECURITY_ATTRIBUTES* security, DWORD* disposition)
{
    if (!subKey) return Store(ERROR_INVALID_PARAMETER);
    // The previous key is closed before the new path is tried, so it is gone even when the
    // creation below fails.
    CloseOpenKey();
    DWORD made = 0;
    if (!Store(RegCreateKeyExA(mRootKey, subKey, 0, className ? className : "", options, access, security,
                               &mOpenKey, &made)))
        return false;
    if (disposition) *disposition = made;
    mSubKeyPath = subKey;
    return true;
}

bool ZRegistryKey::OpenKey(const char* subKey, REGSAM access)
{
    CloseOpenKey();
    if (!Store(RegOpenKeyExA(mRootKey, subKey ? subKey : "", 0, access, &mOpenKey))) return false;
    // Needs mOpenKey, so it runs after the open. Its result is not passed on: the answer of
    // OpenKey only tells whether the key was opened.
    QueryInfo();
    mSubKeyPath = subKey ? subKey : "";
    return true;
}

bool ZRegistryKey::QueryInfo()
{
    char className[2048] = {};
    // Offers 2047 of the 2048 bytes, so the last one stays zero and ends the text.
    DWORD classLength = sizeof className - 1;
    if (!Store(RegQueryInfoKeyA(mOpenKey, className, &classLength, nullptr, &mSubKeyCount, &mMaxSubKeyLength,
                                &mMaxClassLength, &mValueCount, &mMaxValueNameLength, &mMaxValueLength,
                                &mSecurityDescriptorSize, &mLastWriteTime)))
        return false;
    mClassName = className;
    return true;
}

bool ZRegistryKey::QueryValue(const char* valueName, DWORD* type, uint8_t* data, DWORD* size)
{
    if (!valueName) return Store(ERROR_INVALID_PARAMETER);
    DWORD found = 0;
    // The size goes in as the capacity of data and comes back as the byte count; the type is
    // handed out only on success.
    if (!Store(RegQueryValueExA(mOpenKey, valueName, nullptr, &found, data, size))) return false;
    if (type) *type = found;
    return true;
}

bool ZRegistryKey::ReadDWORD(const char* valueName, DWORD& value)
{
    if (!valueName) return Store(ERROR_INVALID_PARAMETER);
    // The number lands in a local, so the caller's value is untouched on every failure path.
    DWORD type = REG_DWORD, size = 4, v = 0;
    if (!QueryValue(valueName, &type, reinterpret_cast<uint8_t*>(&v), &size)) return false;
    if (type != REG_DWORD || size != 4)
        return Store(ERROR_INVALID_PARAMETER); // not a number: the caller's default applies
    value = v;
    return true;
}

bool ZRegistryKey::ReadString(const char* valueName, ZString& text)
{
    if (!valueName) return Store(ERROR_INVALID_PARAMETER);
    // 2048 bytes are offered; one more byte stays zero whatever the stored data holds.
    char buffer[2049] = {};
    DWORD type = REG_SZ, size = sizeof buffer - 1;
    if (!QueryValue(valueName, &type, reinterpret_cast<uint8_t*>(buffer), &size))
    {
        text = "";
        return false;
    }
    text = buffer;
    return true;
}

bool ZRegistryKey::WriteValue(const char* valueName, DWORD type, const void* data, DWORD size)
{
    if (!valueName || !data) return Store(ERROR_INVALID_PARAMETER);
    return Store(RegSetValueExA(mOpenKey, valueName, 0, type, static_cast<const uint8_t*>(data), size));
}

bool ZRegistryKey::WriteDWORD(const char* valueName, DWORD value)
{
    if (!valueName) return Store(ERROR_INVALID_PARAMETER);
    return WriteValue(valueName, REG_DWORD, &value, 4);
}

bool ZRegistryKey::WriteString(const char* valueName, const char* text)
{
    if (!valueName || !text) return Store(ERROR_INVALID_PARAMETER);
    // The count includes the terminating zero: "abc" is stored as 4 bytes and an empty text as 1.
    return WriteValue(valueName, REG_SZ, text, static_cast<DWORD>(std::strlen(text) + 1));
}

bool ZRegistryKey::Close()
{
    CloseOpenKey();
    // Returns before Reset on failure, because Reset would wipe both the root and the error code.
    // The open key is already closed by then.
    if (mRootKey && !Store(RegCloseKey(mRootKey))) return false;
    Reset();
    return true;
}

// ---------------------------------------------------------------------------------------------

ZString ZRegistryPreferences::GetBasePath() const
{
    ZString path = mRootKeyPath;
    // An empty sub key adds no separator: "Software\A" stays as it is, while sub key "B" makes it
    // "Software\A\B".
    if (!mSubKey.IsEmpty())
    {
        path += '\\';
        path += mSubKey;
    }
    return path;
}

ZString ZRegistryPreferences::GetGroupPath(const char* group) const
{
    ZString path = GetBasePath();
    path += '\\';
    path += group ? group : "";
    return path;
}

bool ZRegistryPreferences::Open(const char* rootKeyPath, const char* subKey)
{
    // Stored before connecting, since GetBasePath below and every later group path are built from
    // these two.
    mRootKeyPath = rootKeyPath ? rootKeyPath : "";
    mSubKey = subKey ? subKey : "";
    if (!mKey.Connect(HKEY_CURRENT_USER, nullptr)) return false;
    return mKey.CreateKey(GetBasePath(), "", 0, KEY_ALL_ACCESS, nullptr, nullptr);
}

bool ZRegistryPreferences::Close()
{
    return mKey.Close();
}

int ZRegistryPreferences::GetInt(const char* group, const char* valueName, int defaultValue)
{
    DWORD value = 0;
    if (!mKey.OpenKey(GetGroupPath(group), KEY_ALL_ACCESS) || !mKey.ReadDWORD(valueName, value))
        return defaultValue;
    // Undoes the cast in SetInt: -1 is stored as 0xFFFFFFFF and comes back as -1.
    return static_cast<int>(value);
}

float ZRegistryPreferences::GetFloat(const char* group, const char* valueName, float defaultValue)
{
    DWORD value = 0;
    if (!mKey.OpenKey(GetGroupPath(group), KEY_ALL_ACCESS) || !mKey.ReadDWORD(valueName, value))
        return defaultValue;
    float f;
    // Copies the bits instead of converting the number: 1.0f is stored as 0x3F800000, which a cast
    // would turn into 1065353216.
    std::memcpy(&f, &value, 4);
    return f;
}

ZString& ZRegistryPreferences::GetString(const char* group, const char* valueName, const char* defaultValue,
                                         ZString& text)
{
    // The default is assigned last, so it replaces the empty text that a failed ReadString leaves
    // behind.
    if (!mKey.OpenKey(GetGroupPath(group), KEY_ALL_ACCESS) || !mKey.ReadString(valueName, text))
        text = defaultValue ? defaultValue : "";
    return text;
}

bool ZRegistryPreferences::OpenOrCreateGroup(const char* group)
{
    ZString path = GetGroupPath(group);
    // Creation runs only when opening fails, and the last error then comes from the creation.
    // Either way the group is the open key for the write that follows.
    return mKey.OpenKey(path, KEY_ALL_ACCESS) ||
           mKey.CreateKey(path, "", 0, KEY_ALL_ACCESS, nullptr, nullptr);
}

bool ZRegistryPreferences::SetInt(const char* group, const char* valueName, int value)
{
    return OpenOrCreateGroup(group) && mKey.WriteDWORD(valueName, static_cast<DWORD>(value));
}

bool ZRegistryPreferences::SetFloat(const char* group, const char* valueName, float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, 4);
    return OpenOrCreateGroup(group) && mKey.WriteDWORD(valueName, bits);
}

bool ZRegistryPreferences::SetString(const char* group, const char* valueName, const char* text)
{
    // The group is made ready before the text is checked, so a null text answers false but the
    // group key may exist afterwards.
    return OpenOrCreateGroup(group) && mKey.WriteString(valueName, text);
}
} // namespace vyxplugins_200602_ZBaselib
