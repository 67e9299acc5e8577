#pragma once
// Streams move one piece of user data to or from a file of a given format; concrete streams are
// made by name through the named callback registry, keyed by the lower-case file extension
// inside a group path such as "Stream/Reader/Image". ZStreamOptions is the base of the
// per-format option objects.
#include "sdk/base/ZString.h"
#include "sdk/object/ZObject.h"

#include <cstdint>

namespace vyxplugins_200602_ZBaselib
{
class ZStream : public ZObject
{
public:
    ZStream();
    ~ZStream() override;
    void Destroy() override;
    VYX_DECLARE_CLASS_IDENTITY()

    virtual void SetFileName(const char* text) { mFileName = text ? text : ""; }
    virtual const char* GetFileName() const { return mFileName.Buffer(); }
    virtual bool FileExists();
    virtual bool CanOpen() { return FileExists(); }
    virtual int GetFormatVersion() { return 0; }
    virtual int GetFlags() { return 0; }
    virtual void SetParameter(intptr_t) {}
    virtual bool Store(intptr_t argument);
    virtual bool Retrieve(intptr_t argument);
    virtual bool Finish();
    virtual bool Abort() { return false; }

    intptr_t GetUserData() const { return mUserData; }
    void SetUserData(intptr_t data) { mUserData = data; }

private:
    intptr_t mUserData = 0; // pointer-sized: it holds the object written or read
    ZString mFileName;
};

class ZStreamOptions : public ZObject
{
public:
    using Callback0 = void (*)();
    using Callback6 = intptr_t (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);

    ZStreamOptions();
    ZStreamOptions(const ZStreamOptions& other);
    ZStreamOptions& operator=(const ZStreamOptions& other);
    ~ZStreamOptions() override;
    void Destroy() override;
    VYX_DECLARE_CLASS_IDENTITY()

    // Restores the four default callbacks; derived option classes add their own defaults.
    virtual void Reset();

    Callback0 mCallback0;
    Callback6 mCallback1;
    Callback6 mCallback2;
    Callback6 mCallback3;
};

// The folder searched for files not found where named: empty until set or first used, then
// the SDK log folder followed by "/system".
bool SetStreamSystemFolder(const char* path);
const ZString& GetStreamSystemFolder();
// The SDK log folder lives with the container layer, which sets how it is read.
using ZLogFolderProvider = ZString (*)();
void SetStreamLogFolderProvider(ZLogFolderProvider provider);

// The lower-case extension after the last "." that follows the last "/" and "\"; "" otherwise.
ZString GetStreamExtension(const char* fileName);

ZStream* CreateStreamForWrite(const char* fileName, const char* group);
bool StoreToFile(const char* fileName, intptr_t userData, const char* group);
ZStream* CreateStreamForRead(const char* fileName, const char* group, bool searchSystemFolder);
intptr_t RetrieveFromFile(const char* fileName, intptr_t userData, const char* group,
                          bool searchSystemFolder);
intptr_t LoadImageFile(const char* fileName);
} // namespace vyxplugins_200602_ZBaselib
