/*
 * Reads and writes files through stream objects chosen by file extension. StoreToFile and
 * RetrieveFromFile each run a whole cycle: make the stream through the named callbacks, give it
 * the file name and user data, call Store or Retrieve, call Finish on success, then destroy it.
 * Reading can fall back to a system folder, which is kept in a global together with the provider
 * for its default. The base ZStream moves no data itself; derived streams override Store and
 * Retrieve.
 */
#include "sdk/object/ZStream.h"

#include "sdk/base/ZFileUtils.h"
#include "sdk/object/ZNamedCallbacks.h"

#include <cctype>
#include <cstring>

namespace vyxplugins_200602_ZBaselib
{
namespace
{
ZString gSystemFolder;
ZLogFolderProvider gLogFolderProvider = nullptr;

void DoNothing() {}
// Default for the three six-argument option callbacks: it hands the last argument back unchanged,
// so an option left alone can be called without a null test.
intptr_t ReturnSixth(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t sixth)
{
    return sixth;
}

// A name from a scene file must stay inside the system folder: no absolute path, no "..".
bool IsContainedName(const char* name)
{
    if (!name || !*name || name[0] == '/' || name[0] == '\\') return false;
    const char* p = name;
    while (*p)
    {
        const char* end = p;
        while (*end && *end != '/' && *end != '\\')
            ++end;
        // Only a whole segment of two dots is refused: "a/../b" fails, while "a..b" and "a/b"
        // pass.
        if (end - p == 2 && p[0] == '.' && p[1] == '.') return false;
        p = *end ? end + 1 : end;
    }
    return true;
}

ZStream* MakeStream(const char* fileName, const char* group)
{
    const ZString extension = GetStreamExtension(fileName);
    ZObject* object = CallNamedCallback(group ? group : "", extension.Buffer(), 0, "", 0, 0);
    if (!object) return nullptr;
    if (!object->Is(ZClassIdOf_ZStream))
    {
        // A callback registered under a stream group that makes something else is not used.
        object->Destroy();
        return nullptr;
    }
    return static_cast<ZStream*>(object);
}
} // namespace

// ---------------------------------------------------------------------------------------------

ZStream::ZStream() = default;

ZStream::~ZStream()
{
    TearDown();
}

void ZStream::Destroy()
{
    // Destroy does nothing while the stream is not destroyable, which is why the helpers below
    // call SetDestroyable(true) just before it.
    if (IsDestroyable()) delete this;
}

VYX_DEFINE_CLASS_IDENTITY(ZStream, ZObject, ZClassIdOf_ZStream, ZClassInfoOf_ZStream)

bool ZStream::FileExists()
{
    return FileExist(mFileName.Buffer());
}

// The base refuses both directions, so a format that overrides only Retrieve reports failure when
// asked to store.
bool ZStream::Store(intptr_t)
{
    return false;
}

bool ZStream::Retrieve(intptr_t)
{
    return false;
}

bool ZStream::Finish()
{
    return false;
}

ZStreamOptions::ZStreamOptions()
{
    // A constructor never reaches a derived override, so a derived option class has to set its own
    // defaults in its own constructor.
    ZStreamOptions::Reset();
}

// Only the four callbacks are copied; the ZObject part starts fresh, and assignment likewise
// leaves it untouched.
ZStreamOptions::ZStreamOptions(const ZStreamOptions& other)
    : ZObject(), mCallback0(other.mCallback0), mCallback1(other.mCallback1), mCallback2(other.mCallback2),
      mCallback3(other.mCallback3)
{
}

ZStreamOptions& ZStreamOptions::operator=(const ZStreamOptions& other)
{
    mCallback0 = other.mCallback0;
    mCallback1 = other.mCallback1;
    mCallback2 = other.mCallback2;
    mCallback3 = other.mCallback3;
    return *this;
}

ZStreamOptions::~ZStreamOptions()
{
    TearDown();
}

void ZStreamOptions::Destroy()
{
    if (IsDestroyable()) delete this;
}

VYX_DEFINE_CLASS_IDENTITY(ZStreamOptions, ZObject, ZClassIdOf_ZStreamOptions, ZClassInfoOf_ZStreamOptions)

void ZStreamOptions::Reset()
{
    mCallback0 = &DoNothing;
    mCallback1 = &ReturnSixth;
    mCallback2 = &ReturnSixth;
    mCallback3 = &ReturnSixth;
}

// ---------------------------------------------------------------------------------------------

bool SetStreamSystemFolder(const char* path)
{
    // Null empties the folder, so the next GetStreamSystemFolder builds the default again.
    gSystemFolder = path ? path : "";
    return true;
}

void SetStreamLogFolderProvider(ZLogFolderProvider provider)
{
    gLogFolderProvider = provider;
}

const ZString& GetStreamSystemFolder()
{
    // The default is built once and kept, so the provider must be set before the first call. A
    // provider set later has no effect until the folder is emptied; with none at all the default
    // is "/system".
    if (gSystemFolder.IsEmpty())
        gSystemFolder = (gLogFolderProvider ? gLogFolderProvider() : ZString()) + "/system";
    return gSystemFolder;
}

ZString GetStreamExtension(const char* fileName)
{
    if (!fileName) return ZString();
    const char* dot = std::strrchr(fileName, '.');
    const char* slash = std::strrchr(fileName, '/');
    const char* backslash = std::strrchr(fileName, '\\');
    // A dot before the last separator belongs to a folder name: "set.v2/wood" has no extension,
    // while "set.v2/Wood.PNG" gives "png".
    if (!dot || (slash && dot < slash) || (backslash && dot < backslash)) return ZString();
    ZString extension(dot + 1);
    return extension.Lower();
}

ZStream* CreateStreamForWrite(const char* fileName, const char* group)
{
    ZStream* stream = MakeStream(fileName, group);
    if (stream) stream->SetFileName(fileName);
    return stream;
}

bool StoreToFile(const char* fileName, intptr_t userData, const char* group)
{
    ZStream* stream = CreateStreamForWrite(fileName, group);
    if (!stream) return false;
    stream->SetUserData(userData);
    bool result = false;
    if (stream->Store(0))
    {
        stream->Finish();
        result = true;
    }
    stream->SetDestroyable(true);
    stream->Destroy();
    return result;
}

ZStream* CreateStreamForRead(const char* fileName, const char* group, bool searchSystemFolder)
{
    ZStream* stream = MakeStream(fileName, group);
    if (!stream) return nullptr;
    // A file found under the name as given wins over one in the system folder. The stream is
    // returned with its name set but nothing read yet, and the caller has to destroy it.
    if (fileName && FileExist(fileName))
    {
        stream->SetFileName(fileName);
        return stream;
    }
    if (searchSystemFolder && IsContainedName(fileName))
    {
        const ZString candidate = GetStreamSystemFolder() + "/" + fileName;
        if (FileExist(candidate.Buffer()))
        {
            stream->SetFileName(candidate.Buffer());
            return stream;
        }
    }
    // Neither place has the file, so the stream made above is released here instead of being
    // handed out.
    stream->SetDestroyable(true);
    stream->Destroy();
    return nullptr;
}

intptr_t RetrieveFromFile(const char* fileName, intptr_t userData, const char* group, bool searchSystemFolder)
{
    ZStream* stream = CreateStreamForRead(fileName, group, searchSystemFolder);
    if (!stream) return 0;
    stream->SetUserData(userData);
    intptr_t result = 0;
    if (stream->Retrieve(0))
    {
        // The result lives in the stream, so it is taken out before the stream is destroyed. A
        // return of 0 stands for no stream, no file or a failed Retrieve alike.
        result = stream->GetUserData();
        stream->Finish();
    }
    stream->SetDestroyable(true);
    stream->Destroy();
    return result;
}

intptr_t LoadImageFile(const char* fileName)
{
    // The user data starts at 0 and the reader replaces it with what it loaded; the system folder
    // is searched as well.
    return RetrieveFromFile(fileName, 0, "Stream/Reader/Image", true);
}
} // namespace vyxplugins_200602_ZBaselib
