#pragma once
// The aim constraint: turns a constrained object towards weighted aim-at objects, with aim, up
// and world-up vectors, a world-up object and mode, and a rotation offset.
#include "sdk/character/ZVyxConstraint.h"

namespace vyxplugins_200602
{
class ZVyxConstraintAimProperties;

class ZVyxConstraintAim : public ZVyxConstraintWithAxisFlags
{
public:
    // Spelled "Wold" as the design has it.
    enum EAimConstraintWoldUpType : int
    {
        eAimAtSceneUp = 0,
        eAimAtObjectUp = 1,
        eAimAtObjectRotationUp = 2,
        eAimAtVector = 3,
        eAimAtNone = 4
    };

    ZVyxConstraintAim(ZVyxSdkManager* manager, const char* name);

    int GetConstraintType() const override { return eConstraintAim; }
    ZString GetTypeName() const override { return ZString("Aim"); }
    // Set-and-push of "RotationOffset".
    void SetOffset(ZgeTVector offset) override { SetAndPush("RotationOffset", offset); }
    ZgeTVector GetOffset() const { return GetVector("RotationOffset", ZgeTVector(0.0, 1.0, 0.0, 1.0)); }

    void SetConstrainedObject(ZVyxObject* object);
    ZVyxObject* GetConstrainedObject() const;
    void AddAimAtObject(ZVyxObject* object, double weight);
    int GetAimAtObjectCount() const;
    ZVyxObject* GetAimAtObject(int index) const;
    double GetAimAtObjectWeight(const ZVyxObject* object) const { return ReadSourceWeight(object); }
    void SetWorldUpObject(ZVyxObject* object);
    ZVyxObject* GetWorldUpObject() const;
    void SetWorldUpType(EAimConstraintWoldUpType type);
    EAimConstraintWoldUpType GetWorldUpType() const;

    // The three vectors are set without writing their channels' default values.
    void SetWorldUpVector(ZgeTVector vector) { SetVector("WorldUpVector", vector); }
    void SetUpVector(ZgeTVector vector) { SetVector("UpVector", vector); }
    void SetAimVector(ZgeTVector vector) { SetVector("AimVector", vector); }
    ZgeTVector GetWorldUpVector() const { return GetVector("WorldUpVector", ZgeTVector(0.0, 1.0, 0.0, 1.0)); }
    ZgeTVector GetUpVector() const { return GetVector("UpVector", ZgeTVector(0.0, 1.0, 0.0, 1.0)); }
    ZgeTVector GetAimVector() const { return GetVector("AimVector", ZgeTVector(1.0, 0.0, 0.0, 1.0)); }
    void SetWeight(double weight) { SetAndPush("Weight", weight); }

private:
    ZVyxConstraintAimProperties* mProperties;
};

template <> struct ZVyxEnumTexts<ZVyxConstraintAim::EAimConstraintWoldUpType>
{
    static constexpr const char* kTexts[] = {"Scene Up", "Object Up", "Object Rotation Up", "Vector", "None"};
};

// Properties in list order: "Active", "Lock", "Constrained Object", "Aim At Object",
// "World Up Object", "WorldUpType", "AffectX", "AffectY", "AffectZ", "WorldUpVector", "UpVector",
// "AimVector", "RotationOffset", "Weight", then one "<aim-at object>.Weight" per added object.
class ZVyxConstraintAimProperties : public ZVyxConstraintFlagProperties
{
public:
    using EWorldUpType = ZVyxConstraintAim::EAimConstraintWoldUpType;

    explicit ZVyxConstraintAimProperties(ZVyxConstraint* owner);
    ~ZVyxConstraintAimProperties() override;
    VYX_DECLARE_CLASS_IDENTITY()
    static int GetRunTimeClassId();

    virtual void SetWorldUpType(EWorldUpType value) { mWorldUpTypeValue = value; }
    virtual EWorldUpType GetWorldUpType() { return mWorldUpTypeValue; }

    ZPropertyObjectList& GetConstrainedObjectList() { return mConstrainedObject; }
    ZPropertyObjectList& GetAimAtObjectList() { return mAimAtObjects; }
    ZPropertyObjectList& GetWorldUpObjectList() { return mWorldUpObject; }

private:
    ZPropertyObjectList mConstrainedObject;
    ZPropertyObjectList mAimAtObjects;
    ZPropertyObjectList mWorldUpObject;
    ZPropertyTemplate<EWorldUpType> mWorldUpType;
    EWorldUpType mWorldUpTypeValue = ZVyxConstraintAim::eAimAtSceneUp;
};
} // namespace vyxplugins_200602
