#pragma once
// The position, rotation and scale constraints: one channel group of the constrained object
// driven by weighted sources, with a constraint-wide offset ("Translation", "Rotation" or
// "Scaling") and per-axis affect flags. The three differ only in that offset, their type code
// and type name, and the class of their property object.
#include "sdk/character/ZVyxConstraint.h"

namespace vyxplugins_200602
{
// Properties in list order: "Active", "Lock", "Constrained Object", "Source", "AffectX",
// "AffectY", "AffectZ", the offset, "Weight", then one "<source>.Weight" per added source.
class ZVyxConstraintTRSProperties : public ZVyxConstraintFlagProperties
{
public:
    ZVyxConstraintTRSProperties(ZVyxConstraint* owner, const char* offsetName);
    ~ZVyxConstraintTRSProperties() override;

    ZPropertyObjectList& GetConstrainedObjectList() { return mConstrainedObject; }
    ZPropertyObjectList& GetSourceList() { return mSource; }
    const char* GetOffsetName() const { return mOffsetName; }

private:
    ZPropertyObjectList mConstrainedObject;
    ZPropertyObjectList mSource;
    const char* mOffsetName;
};

#define VYX_DECLARE_CONSTRAINT_PROPERTIES(Class, Base)                                                       \
    class Class : public Base                                                                                \
    {                                                                                                        \
    public:                                                                                                  \
        explicit Class(ZVyxConstraint* owner);                                                               \
        ~Class() override;                                                                                   \
        VYX_DECLARE_CLASS_IDENTITY()                                                                         \
        static int GetRunTimeClassId();                                                                      \
    };
VYX_DECLARE_CONSTRAINT_PROPERTIES(ZVyxConstraintPositionProperties, ZVyxConstraintTRSProperties)
VYX_DECLARE_CONSTRAINT_PROPERTIES(ZVyxConstraintRotationProperties, ZVyxConstraintTRSProperties)
VYX_DECLARE_CONSTRAINT_PROPERTIES(ZVyxConstraintScaleProperties, ZVyxConstraintTRSProperties)

class ZVyxConstraintTRS : public ZVyxConstraintWithAxisFlags
{
public:
    using ZVyxConstraintWithAxisFlags::ZVyxConstraintWithAxisFlags;

    void SetOffset(ZgeTVector offset) override;
    ZgeTVector GetOffset() const;

    void SetConstrainedObject(ZVyxObject* object);
    ZVyxObject* GetConstrainedObject() const;
    void AddSource(ZVyxObject* object, double weight);
    // Disconnects the source; its weight property stays. False only for a null object.
    bool RemoveSource(ZVyxObject* object);
    bool RemoveSourceAt(int index);
    int GetSourceCount() const;
    ZVyxObject* GetSource(int index) const;
    double GetSourceWeight(const ZVyxObject* source) const { return ReadSourceWeight(source); }
    void SetWeight(double weight) { SetAndPush("Weight", weight); }

protected:
    void Attach(ZVyxConstraintTRSProperties* properties);

private:
    ZVyxConstraintTRSProperties* mProperties = nullptr;
};

class ZVyxConstraintPosition : public ZVyxConstraintTRS
{
public:
    ZVyxConstraintPosition(ZVyxSdkManager* manager, const char* name);
    int GetConstraintType() const override { return eConstraintPosition; }
    ZString GetTypeName() const override { return ZString("Position From Positions"); }
};

class ZVyxConstraintRotation : public ZVyxConstraintTRS
{
public:
    ZVyxConstraintRotation(ZVyxSdkManager* manager, const char* name);
    int GetConstraintType() const override { return eConstraintRotation; }
    ZString GetTypeName() const override { return ZString("Rotation From Rotations"); }
};

class ZVyxConstraintScale : public ZVyxConstraintTRS
{
public:
    ZVyxConstraintScale(ZVyxSdkManager* manager, const char* name);
    int GetConstraintType() const override { return eConstraintScale; }
    ZString GetTypeName() const override { return ZString("Scale From Scales"); }
};
} // namespace vyxplugins_200602
