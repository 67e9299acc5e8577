#pragma once
// The plug-in's option set: the base options and the 18 plug-in options, the settings that are
// not options (geometry export forms, import mode, envelope system, bone sizes, NURBS step),
// the host's unit and frame rate, and storage in the registry of the current user.
#include "plugin/options/ZVyxUserParams.h"

namespace vyxplugins_200602
{
// Registry places of the stored values.
inline constexpr char kUserParamsRegistryPath[] = "SOFTWARE\\Ostra\\VYX_Plugins_current";
inline constexpr char kUserParamsRegistrySection[] = "UserParams";
// The log that a failed save of the options is noted in (in the message-log folder).
inline constexpr char kUserParamsLogName[] = "orv70opt.log";

class VyxOrvUserParams : public ZVyxUserParams
{
public:
    enum
    {
        eGeometryPrimitive = 0,
        eGeometryTriangle = 1,
        eGeometryPoly = 2,
        eGeometryNurbs = 3,
        eGeometryPatch = 4,
        eGeometryFormCount = 5,
    };

    // Resets everything, then loads the stored values.
    VyxOrvUserParams();
    // Saves, then releases the options.
    ~VyxOrvUserParams() override;

    void ResetAll() override;
    void Load() override;
    // Stores every value in one write of the registry store; false (noted in the options' log)
    // when the store could not be opened or written, which then keeps what it held.
    bool Save() override;
    // The rate given, else the host's frame rate.
    double GetSamplingRate(bool import) const override;
    // Sets the rate when it differs from the one in use (a dialog's field left as shown).
    void SetSamplingRateIfChanged(double value, bool import);
    int GetHostSystemUnit() override;
    double GetUnitScale(int unitCode) override;
    void ResetExportParams() override;
    void ResetImportParams() override;

    // A form index outside 0-4 reads 0 and is not set.
    int GetGeometryExportForm(int index) const;
    void SetGeometryExportForm(int index, int form);
    int GetImportMode() const { return mImportMode; }
    void SetImportMode(int mode) { mImportMode = mode; }
    int GetEnvelopeSystem() const { return mEnvelopeSystem; }
    void SetEnvelopeSystem(int system) { mEnvelopeSystem = system; }
    double GetBoneWidth() const { return mBoneWidth; }
    void SetBoneWidth(double v) { mBoneWidth = v; }
    double GetBoneHeight() const { return mBoneHeight; }
    void SetBoneHeight(double v) { mBoneHeight = v; }
    double GetBoneTaper() const { return mBoneTaper; }
    void SetBoneTaper(double v) { mBoneTaper = v; }
    int GetNurbsStep() const { return mNurbsStep; }
    void SetNurbsStep(int step) { mNurbsStep = step; }
    const ZString& GetRegistrySubKey() const { return mSubKey; }

    // Appends options 53-70 with their initial texts.
    void AddPluginParams();
    void ResetBoneParams();
    void ResetGeometryExportForms();
    // The unit text and the master scale of that direction, from the host's unit.
    void UpdateUnitConversion(bool import);

private:
    int mGeometryForms[eGeometryFormCount] = {1, 0, 2, 0, 0};
    int mImportMode = kMerge;
    int mEnvelopeSystem = 0;
    double mBoneWidth = 1.0;
    double mBoneHeight = 1.0;
    double mBoneTaper = 0.9;
    int mNurbsStep = 3;
    ZString mSubKey;
};

// The module's option set, made (and loaded) on first use; null when memory ran out.
VyxOrvUserParams* GetVyxOrvUserParams();
// Test hook: deletes the module's option set (which saves it), so that the next use makes and
// loads a fresh one.
void ResetVyxOrvUserParamsForTests();
} // namespace vyxplugins_200602
