#pragma once
// ZVyxReader: the base of every format's reader. Besides reading it answers, where its format
// has them, the file's version, the default render resolution the file names and a rewrite of
// the file's "Summary", so that the importer needs no particular reader class.
#include "sdk/formats/vyx/ZVyxWriter.h"

namespace vyxplugins_200602
{
class ZStreamOptionsVyx;

// The default render resolution a file's header names, kept by the reader and its importer.
struct ZVyxRenderResolution
{
    bool mPresent = false;
    ZString mCamera;
    ZString mMode;
    double mWidth = 0.0;
    double mHeight = 0.0;
    // False, the outputs untouched, when the file named none.
    bool Get(ZString& camera, ZString& mode, double& width, double& height) const
    {
        if (!mPresent) return false;
        camera = mCamera;
        mode = mMode;
        width = mWidth;
        height = mHeight;
        return true;
    }
};

class ZVyxReader : public ZVyxStatusHolder
{
public:
    enum EStatus
    {
        eFileCorrupted = 0,
        eFileVersionNotSupportedYet = 1,
        eFileVersionNotSupportedAnymore = 2,
        eFileNotOpened = 3,
        eFileNotCreated = 4,
        eWrongPassword = 5,
        eStreamOptionsNotSet = 6,
        eUnidentifiedError = 7,
        eStatusCount
    };

    explicit ZVyxReader(ZVyxSdkManager* manager);
    virtual ~ZVyxReader();
    ZVyxReader(const ZVyxReader&) = delete;
    ZVyxReader& operator=(const ZVyxReader&) = delete;

    virtual bool FileOpen(const char* fileName) = 0;
    virtual bool FileClose() = 0;
    virtual bool IsFileOpen() = 0;
    virtual ZStreamOptions* GetReadOptions(bool parse) = 0;
    virtual bool Read(ZVyxScene* scene, ZStreamOptions* options) = 0;
    virtual bool CheckDuplicateNodeNames(ZVyxNode* node, ZString& report);

    // The open file's version; all 0 for a format without one.
    virtual void GetFileVersion(int& major, int& minor, int& revision) const { major = minor = revision = 0; }
    // False, the outputs untouched, when the file names none.
    virtual bool GetDefaultRenderResolution(ZString&, ZString&, double&, double&) const { return false; }
    // Rewrites the file's "Summary" from the options; false for a format without one.
    virtual bool RewriteSummary(ZStreamOptionsVyx*) { return false; }
};
} // namespace vyxplugins_200602
