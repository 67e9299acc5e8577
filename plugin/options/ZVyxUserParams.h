#pragma once
// The import and export options of the plug-in: named options with a type and a value kept as
// text, addressed by a small id. The class knows the host only through its pure operations.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/base/ZString.h"

namespace vyxplugins_200602_ZBaselib
{
class ZIniFile;
}

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate;
using vyxplugins_200602_ZBaselib::ZHookAllocated;
using vyxplugins_200602_ZBaselib::ZIniFile;
using vyxplugins_200602_ZBaselib::ZString;

enum EUserParamType
{
    eUserParamBool = 0,
    eUserParamNumber = 1,
    eUserParamText = 2,
};

enum EImportMode
{
    kExclusiveMerge = 0,
    kMerge = 1,
    kCreate = 2,
};

enum EQuaternionMode
{
    kQuaternion = 0,
    kEuler = 1,
    kResample = 2,
};

// Option ids.
enum EUserParamId
{
    kExportMasterUnitStr = 0,
    kImportMasterUnitStr = 1,
    kShowWarnings = 2,
    kAsciiVyx = 3,
    kExportMasterScale = 4,
    kExportSamplingRate = 5,
    kExportAnimation = 6,
    kExportEmbedTextures = 7,
    kExportConvert_2Tiff = 8,
    kExportCameras = 9,
    kExportLights = 10,
    kExportGeometries = 11,
    kExportSkins = 12,
    kExportShapes = 13,
    kExportBindPose = 14,
    kExportPivotToNull = 15,
    kExportFileVersion = 16,
    kExportApplyCstKeyRed = 17,
    kExportCstKeyRedOPrec = 18,
    kExportCstKeyRedTPrec = 19,
    kExportCstKeyRedRPrec = 20,
    kExportCstKeyRedSPrec = 21,
    kExportApplyKeyReduce = 22,
    kExportKeyReducePrec = 23,
    kExportApplyKeySync = 24,
    kExportApplyKeysOnFrm = 25,
    kExportApplyUnroll = 26,
    kExportUnrollPrec = 27,
    kExportUnrollPath = 28,
    kImportLoadMode = 29,
    kImportMasterScale = 30,
    kImportSamplingRate = 31,
    kImportAnimation = 32,
    kImportCameras = 33,
    kImportLights = 34,
    kImportGeometries = 35,
    kImportSkins = 36,
    kImportShapes = 37,
    kImportMarkers = 38,
    kImportNullsToPivot = 39,
    kImportQuatMode = 40,
    kImportApplyCstKeyRed = 41,
    kImportCstKeyRedOPrec = 42,
    kImportCstKeyRedTPrec = 43,
    kImportCstKeyRedRPrec = 44,
    kImportCstKeyRedSPrec = 45,
    kImportApplyKeyReduce = 46,
    kImportKeyReducePrec = 47,
    kImportApplyKeySync = 48,
    kImportApplyKeysOnFrm = 49,
    kImportApplyUnroll = 50,
    kImportUnrollPrec = 51,
    kImportUnrollPath = 52,
    kImportZUPRotation = 53,
    kImportRescaleScene = 54,
    kImportTakeIndex = 55,
    kImportCharacter = 56,
    kImportBoneWidthHeghtLock = 57,
    kImportAddMaterialToEdit = 58,
    kImportEnableTexDisplay = 59,
    kExportMRCustomAttributes = 60,
    kExportSmoothKeyAsUser = 61,
    kExportGeomNormalPerPoly = 62,
    kExportOrvBoneAsBone = 63,
    kEportYUPRotation = 64,
    kExportMeshPrimitive = 65,
    kExportMeshTriangle = 66,
    kExportMeshPoly = 67,
    kExportNurbs = 68,
    kExportPatch = 69,
    kExportWlk2Vyx = 70,
    kUserParamCount = 71,
    kBaseUserParamCount = 53,
};

// One option's fixed description: key, type and initial text.
struct ZVyxUserParamDefinition
{
    int id;
    const char* key;
    int type;
    const char* initial;
};
// The 71 options in id order.
extern const ZVyxUserParamDefinition kUserParamDefinitions[kUserParamCount];

class ZVyxUserParamEntry : public ZHookAllocated
{
public:
    ZVyxUserParamEntry(const char* name, int type, const char* value, int id)
        : mName(name), mType(type), mValue(value), mId(id)
    {
    }
    ZString mName;
    int mType;
    ZString mValue;
    int mId;
};
using ZVyxUserParamEntryList = ZDynamicArrayTemplate<ZVyxUserParamEntry*>;

// The text of a number option: the single-precision value in "%f" form when that reads back
// to the same single-precision value, else the shortest fixed-point text that does (so that
// 0.000006213 is not cut to 0.000006).
ZString FormatUserParamNumber(double value);

class ZVyxUserParams : public ZHookAllocated
{
public:
    ZVyxUserParams();
    ZVyxUserParams(const ZVyxUserParams&) = delete;
    ZVyxUserParams& operator=(const ZVyxUserParams&) = delete;
    virtual ~ZVyxUserParams();

    // Deletes every option and creates options 0-52 with their initial texts.
    virtual void ResetAll();
    virtual void Load() = 0;
    // False when the options could not be stored.
    virtual bool Save() = 0;
    virtual ZString GetUnitText(bool import) const;
    virtual double GetMasterScale(bool import) const;
    virtual void SetMasterScale(double value, bool import);
    virtual double GetSamplingRate(bool import) const;
    virtual void SetSamplingRate(double value, bool import);
    // Whether a sampling rate was given (set as a number, not by a reset): until then the
    // plug-in's option set samples at the scene's frame rate.
    bool IsSamplingRateSet(bool import) const { return mSamplingRateSet[import ? 1 : 0]; }
    void SetSamplingRateSet(bool import, bool set) { mSamplingRateSet[import ? 1 : 0] = set; }
    // The host's system unit as a unit code (0 generic, 1 inch, 2 feet, 3 yard, 4 mile,
    // 5 millimeter, 6 centimeter, 7 meter, 8 kilometer).
    virtual int GetHostSystemUnit() = 0;
    virtual double GetUnitScale(int unitCode) = 0;
    // Options 2-28 back to their initial texts.
    virtual void ResetExportParams();
    // Options 2, 3 and 30-52 back to their initial texts.
    virtual void ResetImportParams();

    // The option with that id, or null.
    ZVyxUserParamEntry* Find(int id) const;
    int GetCount() const { return mParams.GetCount(); }
    // The option at a list position, or null.
    ZVyxUserParamEntry* GetAt(int position) const { return mParams.GetAt(position); }

    // An id without an option reads false, 0 or the empty text; setting it does nothing.
    bool GetBool(int id) const;
    double GetNumber(int id) const;
    ZString GetText(int id) const;
    void SetBool(int id, bool value);
    void SetNumber(int id, double value);
    void SetText(int id, const ZString& text);

    // Appends a copy of each entry of the list, in its order; false when memory ran out.
    bool AddParams(const ZVyxUserParamEntryList& list);
    void UpdateUnitConversion(bool import, bool textOnly);
    void ReadFromIniFile(ZIniFile& file, const char* section);
    void WriteToIniFile(ZIniFile& file, const char* section) const;

    static ZString ImportModeToText(int mode);
    static int ImportModeFromText(const char* text);
    static ZString QuaternionModeToText(int mode);
    static int QuaternionModeFromText(const char* text);

protected:
    // Sets the option to its initial text.
    void ResetParam(int id);
    // Appends a new option from its definition; false when memory ran out.
    bool CreateParam(int id);

private:
    bool mSamplingRateSet[2] = {false, false}; // export, import
    void DeleteAll();

    ZVyxUserParamEntryList mParams{16};
};
} // namespace vyxplugins_200602
