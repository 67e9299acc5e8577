#pragma once
// The readers and writers of the marker formats (AOA/MCD, C3D, TRC). The bases do all scene
// work and reach the format only through IVyxFileMotionBase; each format's subclasses create
// its file class and set the format's default options.
#include "sdk/formats/motion/ZVyxFileMotionBase.h"
#include "sdk/formats/vyx/ZStreamOptionsMotion.h"
#include "sdk/formats/vyx/ZVyxReader.h"
#include "sdk/formats/vyx/ZVyxWriter.h"

namespace vyxplugins_200602
{
class ZVyxNode;

// Creates a file object of class File and opens it; null (nothing left) when that fails.
template <class File> IVyxFileMotionBase* OpenMarkerFile(const char* path, const char* mode)
{
    File* file = new File(false);
    if (file && path && file->Open(path, mode)) return file;
    delete file;
    return nullptr;
}

class ZVyxReaderMotionBase : public ZVyxReader
{
public:
    explicit ZVyxReaderMotionBase(ZVyxSdkManager* manager) : ZVyxReader(manager) {}
    ~ZVyxReaderMotionBase() override;
    bool FileOpen(const char* fileName) override;
    // Reads a file object the caller opened (from memory, say) as the file of that path; the
    // reader owns it from here. False, with the object destroyed, for a null object.
    bool FileOpen(IVyxFileMotionBase* file, const char* path);
    bool FileClose() override;
    bool IsFileOpen() override { return mFile != nullptr; }
    ZStreamOptions* GetReadOptions(bool parse) override;
    bool Read(ZVyxScene* scene, ZStreamOptions* options) override;

    const char* GetDescription() const { return mDescription.Buffer(); }
    const char* GetKindName() const { return mKindName.Buffer(); }

protected:
    virtual IVyxFileMotionBase* OpenMotionFile(const char* path) = 0;
    virtual void SetDefaultReadOptions(ZStreamOptionsMotion& options) = 0;
    // Error 0 with the file's reason as the status text (and in the message text); false.
    bool Corrupted();
    IVyxFileMotionBase* mFile = nullptr;
    ZString mPath;
    ZString mDescription;
    ZString mKindName;
};

class ZVyxWriterMotionBase : public ZVyxWriter
{
public:
    explicit ZVyxWriterMotionBase(ZVyxSdkManager* manager);
    ~ZVyxWriterMotionBase() override;
    bool FileCreate(const char* fileName) override;
    // False also when what was written did not reach the file (error 3); the target then keeps
    // its old contents, as it does after a failed Write.
    bool FileClose() override;
    bool IsFileOpen() override { return mFile != nullptr; }
    ZStreamOptions* GetWriteOptions() override;
    bool Write(ZVyxScene* scene, ZStreamOptions* options) override;
    bool PreprocessScene(ZVyxScene*) override { return false; }
    bool PostprocessScene(ZVyxScene*) override { return false; }

protected:
    virtual IVyxFileMotionBase* OpenMotionFile(const char* path) = 0;
    virtual void SetDefaultWriteOptions(ZStreamOptionsMotion& options) = 0;
    bool Fail(int status, const char* text = nullptr);

    IVyxFileMotionBase* mFile = nullptr;
    bool mFailed = false;
};

class ZVyxReaderAdaptiveOptics : public ZVyxReaderMotionBase
{
public:
    ZVyxReaderAdaptiveOptics(ZVyxSdkManager* manager, bool mcd);

protected:
    IVyxFileMotionBase* OpenMotionFile(const char* path) override;
    void SetDefaultReadOptions(ZStreamOptionsMotion& options) override;
};

class ZVyxReaderMotionAnalysisTrc : public ZVyxReaderMotionBase
{
public:
    explicit ZVyxReaderMotionAnalysisTrc(ZVyxSdkManager* manager);
    // Whether the options' start time is taken from a time-code file beside the TRC file
    // without asking. Off by default: the file is then read only when the options' question
    // callback answers yes to "Load ...?", whose default answer is no.
    void SetLoadTimeCodeFile(bool on) { mLoadTimeCodeFile = on; }
    void LoadTimeCodeFile(ZStreamOptionsMotion& options);

protected:
    IVyxFileMotionBase* OpenMotionFile(const char* path) override;
    void SetDefaultReadOptions(ZStreamOptionsMotion& options) override;

private:
    bool mLoadTimeCodeFile = false;
};

class ZVyxReaderVicon : public ZVyxReaderMotionBase
{
public:
    explicit ZVyxReaderVicon(ZVyxSdkManager* manager);

protected:
    IVyxFileMotionBase* OpenMotionFile(const char* path) override;
    void SetDefaultReadOptions(ZStreamOptionsMotion& options) override;
};

class ZVyxWriterVicon : public ZVyxWriterMotionBase
{
public:
    using ZVyxWriterMotionBase::ZVyxWriterMotionBase;

protected:
    IVyxFileMotionBase* OpenMotionFile(const char* path) override;
    void SetDefaultWriteOptions(ZStreamOptionsMotion& options) override;
};

class ZVyxWriterAdaptiveOptics : public ZVyxWriterMotionBase
{
public:
    ZVyxWriterAdaptiveOptics(ZVyxSdkManager* manager, bool mcd) : ZVyxWriterMotionBase(manager), mMcd(mcd) {}
    bool IsMcd() const { return mMcd; }

protected:
    IVyxFileMotionBase* OpenMotionFile(const char* path) override;
    void SetDefaultWriteOptions(ZStreamOptionsMotion& options) override;

private:
    bool mMcd;
};

class ZVyxWriterMotionAnalysisTrc : public ZVyxWriterMotionBase
{
public:
    using ZVyxWriterMotionBase::ZVyxWriterMotionBase;

protected:
    IVyxFileMotionBase* OpenMotionFile(const char* path) override;
    void SetDefaultWriteOptions(ZStreamOptionsMotion& options) override;
};

// The reader or writer of a marker format by its lower-case extension ("aoa", "mcd", "c3d",
// "trc"); null for any other. What the importer's and exporter's rows of these formats build.
ZVyxReaderMotionBase* CreateMarkerReader(ZVyxSdkManager* manager, const char* extension);
ZVyxWriterMotionBase* CreateMarkerWriter(ZVyxSdkManager* manager, const char* extension);
} // namespace vyxplugins_200602
