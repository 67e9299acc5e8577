#pragma once
// Registry access through the platform's key store: a key wrapper that remembers its root,
// its open sub key, the key's information and the last error code, and typed preferences
// kept under HKEY_CURRENT_USER.
#include "platform/Registry.h"
#include "sdk/base/ZString.h"

namespace vyxplugins_200602_ZBaselib
{
using vyxplatform::DWORD;
using vyxplatform::FILETIME;
using vyxplatform::HKEY;
using vyxplatform::REGSAM;

class ZRegistryKey : public ZHookAllocated
{
public:
    ZRegistryKey();
    ~ZRegistryKey() = default; // keys are not closed: call Close
    ZRegistryKey(const ZRegistryKey&) = delete;
    ZRegistryKey& operator=(const ZRegistryKey&) = delete;

    // Forgets everything; open keys are not closed.
    void Reset();
    // HKEY_CLASSES_ROOT and HKEY_CURRENT_USER are used directly and refuse a machine name
    // (error 6); other roots are connected. Machine name: the one given, else this computer's.
    bool Connect(HKEY root, const char* machineName);
    // Creates or opens the sub key below the root (null path: error 87).
    bool CreateKey(const char* subKey, const char* className, DWORD options, REGSAM access,
                   const vyxplatform::SECURITY_ATTRIBUTES* security, DWORD* disposition);
    // Opens the sub key and reads its information.
    bool OpenKey(const char* subKey, REGSAM access);
    bool QueryInfo();
    bool QueryValue(const char* valueName, DWORD* type, uint8_t* data, DWORD* size);
    bool ReadDWORD(const char* valueName, DWORD& value);
    // A string value of up to 2047 characters; on failure the text is emptied.
    bool ReadString(const char* valueName, ZString& text);
    bool WriteValue(const char* valueName, DWORD type, const void* data, DWORD size);
    bool WriteDWORD(const char* valueName, DWORD value);
    // REG_SZ with the terminating zero.
    bool WriteString(const char* valueName, const char* text);
    // Closes the open key and then the root; true also when nothing was open. When closing
    // the root fails the error is kept and the root stays set.
    bool Close();

    HKEY GetRootKey() const { return mRootKey; }
    HKEY GetOpenKey() const { return mOpenKey; }
    const ZString& GetClassName() const { return mClassName; }
    const ZString& GetMachineName() const { return mMachineName; }
    const ZString& GetRootName() const { return mRootName; }
    const ZString& GetSubKeyPath() const { return mSubKeyPath; }
    DWORD GetSubKeyCount() const { return mSubKeyCount; }
    DWORD GetValueCount() const { return mValueCount; }
    DWORD GetMaxSubKeyLength() const { return mMaxSubKeyLength; }
    DWORD GetMaxClassLength() const { return mMaxClassLength; }
    DWORD GetMaxValueNameLength() const { return mMaxValueNameLength; }
    DWORD GetMaxValueLength() const { return mMaxValueLength; }
    DWORD GetSecurityDescriptorSize() const { return mSecurityDescriptorSize; }
    FILETIME GetLastWriteTime() const { return mLastWriteTime; }
    int GetLastError() const { return mLastError; }

private:
    bool Store(int result)
    {
        mLastError = result;
        return result == 0;
    }
    void CloseOpenKey();

    HKEY mRootKey;
    HKEY mOpenKey;
    ZString mClassName;
    ZString mMachineName;
    ZString mRootName;
    ZString mSubKeyPath;
    DWORD mSubKeyCount;
    DWORD mValueCount;
    DWORD mMaxSubKeyLength;
    DWORD mMaxClassLength;
    DWORD mMaxValueNameLength;
    DWORD mMaxValueLength;
    DWORD mSecurityDescriptorSize;
    FILETIME mLastWriteTime;
    int mLastError;
};

// Typed values under HKEY_CURRENT_USER\<root path>[\<sub key>]\<group>.
class ZRegistryPreferences : public ZHookAllocated
{
public:
    ZRegistryPreferences() = default;
    ~ZRegistryPreferences() = default;

    // Connects and creates the base key.
    bool Open(const char* rootKeyPath, const char* subKey);
    bool Close();

    // The stored value, or the default when the group or value is missing. Reading never
    // creates a key.
    int GetInt(const char* group, const char* valueName, int defaultValue);
    float GetFloat(const char* group, const char* valueName, float defaultValue);
    ZString& GetString(const char* group, const char* valueName, const char* defaultValue, ZString& text);
    // Creates the group key when needed.
    bool SetInt(const char* group, const char* valueName, int value);
    bool SetFloat(const char* group, const char* valueName, float value);
    bool SetString(const char* group, const char* valueName, const char* text);

    ZRegistryKey& GetKey() { return mKey; }
    ZString GetBasePath() const;
    ZString GetGroupPath(const char* group) const;

private:
    bool OpenOrCreateGroup(const char* group);

    ZString mRootKeyPath;
    ZString mSubKey;
    ZRegistryKey mKey;
};
} // namespace vyxplugins_200602_ZBaselib
