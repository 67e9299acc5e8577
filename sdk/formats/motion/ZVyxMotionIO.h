#pragma once
// The readers and writers of the skeleton motion formats: BVH, HTR, ASF and AMC files read into
// a scene, and ASF and AMC files written from one, driven by the importer and exporter through
// the ZVyxReader and ZVyxWriter operations with ZStreamOptionsMotion.
#include "sdk/formats/motion/ZVyxAsfScene.h"
#include "sdk/formats/motion/ZVyxFileAcclaimAmc.h"
#include "sdk/formats/motion/ZVyxFileAcclaimAsf.h"
#include "sdk/formats/motion/ZVyxFileBiovision.h"
#include "sdk/formats/motion/ZVyxFileMotionAnalysisHtr.h"
#include "sdk/formats/vyx/ZStreamOptionsMotion.h"
#include "sdk/formats/vyx/ZVyxReader.h"

namespace vyxplugins_200602
{
// The ASF skeleton as the motion options carry it from the ASF reader or writer to the AMC one.
class ZVyxAsfSkeletonAttachment : public ZStreamOptionsAttachment
{
public:
    explicit ZVyxAsfSkeletonAttachment(ZVyxAsfScene* skeleton) : mSkeleton(skeleton) {}
    ~ZVyxAsfSkeletonAttachment() override { Replace(nullptr); }
    ZVyxAsfSkeletonAttachment(const ZVyxAsfSkeletonAttachment&) = delete;
    ZVyxAsfSkeletonAttachment& operator=(const ZVyxAsfSkeletonAttachment&) = delete;
    ZVyxAsfScene* GetSkeleton() const { return mSkeleton; }
    // Takes the skeleton; the one held before is destroyed.
    void Replace(ZVyxAsfScene* skeleton);

    // The skeleton the options carry, or null.
    static ZVyxAsfScene* Find(ZStreamOptionsMotion* options);
    // Leaves the skeleton in the options (which own it); false when memory ran out.
    static bool Store(ZStreamOptionsMotion* options, ZVyxAsfScene* skeleton);

private:
    ZVyxAsfScene* mSkeleton;
};

// What every motion reader shares: one file object of class File while a file is open.
template <class File> class ZVyxMotionReader : public ZVyxReader
{
public:
    explicit ZVyxMotionReader(ZVyxSdkManager* manager) : ZVyxReader(manager) {}
    ~ZVyxMotionReader() override
    {
        if (mFile) FileClose();
    }
    bool FileOpen(const char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override { return mFile != nullptr; }
    File* GetFile() const { return mFile; }
    // Reads a file object the caller opened (from memory, say) as the file of that path; the
    // reader owns it from here. False, with the object destroyed, for a null or closed object.
    bool FileOpen(File* file, const char* path)
    {
        if (mFile) FileClose();
        if (!file || !file->IsOpen())
        {
            delete file;
            mStatus.SetErrorCode(eFileNotOpened);
            return false;
        }
        mFile = file;
        mPath = path ? path : "";
        return true;
    }

protected:
    // The motion options of a read: null (with error 3 or 6) without a file or motion options.
    ZStreamOptionsMotion* BeginRead(ZStreamOptions* options);
    // New options, or null with error 3 without a file.
    ZStreamOptionsMotion* NewOptions();
    // The answer of a read: a failure is error 0 with the file's first error or the duplicate
    // names in the message text.
    bool Finish(EMotionImportResult result, const ZString& report);
    // Error 0 with the file's first error as the status text (what was wrong and on which line)
    // when the file gave one.
    void Corrupted();
    // Error 7: memory ran out while the nodes were made.
    bool OutOfMemory()
    {
        mStatus.SetErrorCode(eUnidentifiedError);
        return false;
    }
    // The read options and the read of a file whose header gives the frame count and rate and
    // whose Import builds the skeleton and its keys (BVH, HTR).
    ZStreamOptions* HeaderOptions();
    bool ReadSkeletonFile(ZVyxScene* scene, ZStreamOptions* options);

    File* mFile = nullptr;
    ZString mPath;
};

// The import settings of motion options.
ZVyxMotionImportSettings MotionImportSettings(const ZStreamOptionsMotion& options);

class ZVyxReaderBiovision : public ZVyxMotionReader<ZVyxFileBiovision>
{
public:
    using ZVyxMotionReader::ZVyxMotionReader;
    ZStreamOptions* GetReadOptions(bool parse) override;
    bool Read(ZVyxScene* scene, ZStreamOptions* options) override;
};

class ZVyxReaderMotionAnalysisHtr : public ZVyxMotionReader<ZVyxFileMotionAnalysisHtr>
{
public:
    using ZVyxMotionReader::ZVyxMotionReader;
    ZStreamOptions* GetReadOptions(bool parse) override;
    bool Read(ZVyxScene* scene, ZStreamOptions* options) override;
};

class ZVyxReaderAcclaimAsf : public ZVyxMotionReader<ZVyxFileAcclaimAsf>
{
public:
    using ZVyxMotionReader::ZVyxMotionReader;
    ZStreamOptions* GetReadOptions(bool parse) override;
    bool Read(ZVyxScene* scene, ZStreamOptions* options) override;
};

class ZVyxReaderAcclaimAmc : public ZVyxMotionReader<ZVyxFileAcclaimAmc>
{
public:
    using ZVyxMotionReader::ZVyxMotionReader;
    ZStreamOptions* GetReadOptions(bool parse) override;
    bool Read(ZVyxScene* scene, ZStreamOptions* options) override;
};

// The writer error of a file that cannot be created: "Cannot open file "path" for writing.".
void ReportFileNotCreatable(ZErrorStatus& status, const char* fileName);
// Ends a written file: dropped after a failed write (its target keeps its old contents), else
// closed, a close that lost data being error 3. False also without a file (error 1).
template <class File> bool CloseWrittenFile(File*& file, bool failed, ZErrorStatus& status)
{
    if (!file)
    {
        status.SetErrorCode(ZVyxWriter::eFileNotOpened);
        return false;
    }
    bool ok = true;
    if (failed)
        file->Abort();
    else if (!file->Close())
    {
        status.SetErrorCode(ZVyxWriter::eOutOfDiskSpace);
        ok = false;
    }
    delete file;
    file = nullptr;
    return ok;
}

// What every motion writer shares: one file object of class File while a file is open.
template <class File> class ZVyxMotionWriter : public ZVyxWriter
{
public:
    explicit ZVyxMotionWriter(ZVyxSdkManager* manager) : ZVyxWriter(manager)
    {
        static const char* const kNone[] = {nullptr};
        SetSupportedVersions(kNone);
    }
    ~ZVyxMotionWriter() override
    {
        if (mFile) FileClose();
    }
    bool FileCreate(const char* fileName) override;
    // False also when what was written did not reach the file (error 3); the target then keeps
    // its old contents.
    bool FileClose() override;
    bool IsFileOpen() override { return mFile != nullptr; }
    ZStreamOptions* GetWriteOptions() override;
    bool PreprocessScene(ZVyxScene*) override { return false; }
    bool PostprocessScene(ZVyxScene*) override { return false; }

protected:
    // The root node and motion options of a write: null (with the writer error) when either is
    // missing; without a root, error 2 with the given text, followed by the roots the scene has
    // and what to flag.
    ZStreamOptionsMotion* BeginWrite(ZVyxScene* scene, ZStreamOptions* options, ZVyxNode*& root, const char* format,
                                     const char* noRootText = "Scene must have a single root node.");
    // BeginWrite (without a root: "Can not find root node."), then names with blanks, tabs or
    // line ends (which would break the lines of the file) refused: error 5 with "Spaces are not
    // allowed in <format> node names:" and the names in the status and message texts; then names
    // longer than the format's reader reads, error 5 with "Names longer than <maxName> characters
    // are not allowed in <format> files:" and the names.
    ZStreamOptionsMotion* BeginNamedWrite(ZVyxScene* scene, ZStreamOptions* options, ZVyxNode*& root,
                                          const char* format, int maxName);
    // The start of a write that samples nodes: the motion options, the export root (the scene's
    // root with option "ExportFromGlobalPosition" or without a single root) and the flagged
    // nodes below it; null (with the writer error) without a file, motion options or memory.
    ZStreamOptionsMotion* BeginSampledWrite(ZVyxScene* scene, ZStreamOptions* options, ZVyxNode*& root,
                                            vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<ZVyxNode*>& nodes);
    // A failed write drops the file: closing it leaves the target as it was.
    bool Fail(int status, const char* text = nullptr);
    // A skeleton deeper than the format's reader takes is refused, so that no file is written
    // that cannot be read back: error 5 with "Skeleton nested deeper than <limit> levels cannot
    // be written as <format>.".
    bool FailTooDeep(const char* format, int limit);

    File* mFile = nullptr;
    bool mFailed = false;
};

// The export settings of motion options; options whose start, frames and rate were never set take
// them from the scene's current take, when it has one.
ZVyxMotionExportSettings MotionExportSettings(const ZStreamOptionsMotion& options, ZVyxScene* scene = nullptr);

class ZVyxWriterAcclaimAsf : public ZVyxMotionWriter<ZVyxFileAcclaimAsf>
{
public:
    using ZVyxMotionWriter::ZVyxMotionWriter;
    bool Write(ZVyxScene* scene, ZStreamOptions* options) override;
};

class ZVyxWriterAcclaimAmc : public ZVyxMotionWriter<ZVyxFileAcclaimAmc>
{
public:
    using ZVyxMotionWriter::ZVyxMotionWriter;
    bool Write(ZVyxScene* scene, ZStreamOptions* options) override;
};

// The skeleton below the export root as a BVH file: every joint where the scene puts it (offsets
// and angles in the unscaled axes of its parent), six channels
// for the root (for every joint with option "Translation" at 1) and Z X Y rotations otherwise.
class ZVyxWriterBiovision : public ZVyxMotionWriter<ZVyxFileBiovision>
{
public:
    using ZVyxMotionWriter::ZVyxMotionWriter;
    bool Write(ZVyxScene* scene, ZStreamOptions* options) override;
    // A leaf written as an End Site: the only child of its parent that carries no animation of
    // its own (or is named "..._EndSite"). The export root never is one.
    static bool IsEndSite(ZVyxNode* node);

private:
    ZVyxNode* mRoot = nullptr;
    bool mFromGlobal = false;
};

// The skeleton below the export root as an HTR file (millimetres, degrees, Euler order ZYX):
// every joint's rest pose relative to its parent as its base position, every frame as the
// change from it.
class ZVyxWriterMotionAnalysisHtr : public ZVyxMotionWriter<ZVyxFileMotionAnalysisHtr>
{
public:
    using ZVyxMotionWriter::ZVyxMotionWriter;
    bool Write(ZVyxScene* scene, ZStreamOptions* options) override;
    // An end node of a reader: a leaf with fixed rotation limits and no bone length; not written.
    static bool IsEndSite(ZVyxNode* node);
};

// Registers the motion formats' readers and writers over their
// standard descriptors. Call at start-up, after RegisterStandardFormats (which undoes it).
void RegisterMotionFormats();
} // namespace vyxplugins_200602
