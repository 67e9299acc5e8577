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
    // The reader's numbers for what went wrong, in order.
    static constexpr ZVyxStatusNumbers<8> kStatusNumbers{
        {ZVyxMeaning::eFileCorrupted, ZVyxMeaning::eVersionNotSupportedYet,
         ZVyxMeaning::eVersionNotSupportedAnymore, ZVyxMeaning::eFileNotOpened, ZVyxMeaning::eFileNotCreated,
         ZVyxMeaning::eWrongPassword, ZVyxMeaning::eStreamOptionsNotSet, ZVyxMeaning::eUnidentifiedError}};
    static constexpr int StatusOf(ZVyxMeaning meaning) { return kStatusNumbers.NumberOf(meaning); }
    static constexpr ZVyxMeaning MeaningOf(int status) { return kStatusNumbers.MeaningOf(status); }
    // The status for a file object's error.
    static int StatusOfFileError(int fileError) { return StatusOf(MeaningOfFileError(fileError)); }
    enum EStatus
    {
        eFileCorrupted = kStatusNumbers.NumberOf(ZVyxMeaning::eFileCorrupted),
        eFileVersionNotSupportedYet = kStatusNumbers.NumberOf(ZVyxMeaning::eVersionNotSupportedYet),
        eFileVersionNotSupportedAnymore = kStatusNumbers.NumberOf(ZVyxMeaning::eVersionNotSupportedAnymore),
        eFileNotOpened = kStatusNumbers.NumberOf(ZVyxMeaning::eFileNotOpened),
        eFileNotCreated = kStatusNumbers.NumberOf(ZVyxMeaning::eFileNotCreated),
        eWrongPassword = kStatusNumbers.NumberOf(ZVyxMeaning::eWrongPassword),
        eStreamOptionsNotSet = kStatusNumbers.NumberOf(ZVyxMeaning::eStreamOptionsNotSet),
        eUnidentifiedError = kStatusNumbers.NumberOf(ZVyxMeaning::eUnidentifiedError),
        eStatusCount = kStatusNumbers.kCount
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

protected:
    // The message text of a read starts with what the file says is missing from it.
    void StartMessageText(const char* missingSections)
    {
        mMessageText = missingSections ? missingSections : "";
        if (!mMessageText.IsEmpty()) mMessageText += "\n";
    }
};
} // namespace vyxplugins_200602
