#pragma once
// The parent constraint: a constrained child follows weighted parents, each with a translation
// and a rotation offset of its own, with per-axis switches for translation, rotation and scaling.
#include "sdk/character/ZVyxConstraint.h"

namespace vyxplugins_200602
{
// Properties in list order: "Active", "Lock", "Constrained object (Child)", "Source (Parent)",
// the nine affect flags, "Weight", then per added parent "<parent>.Weight", "<parent>.Offset T"
// and "<parent>.Offset R".
class ZVyxConstraintParentProperties : public ZVyxConstraintFlagProperties
{
public:
    static constexpr int kAffectTranslationX = 2;
    static constexpr int kAffectRotationX = 5;
    static constexpr int kAffectScalingX = 8;

    explicit ZVyxConstraintParentProperties(ZVyxConstraint* owner);
    ~ZVyxConstraintParentProperties() override;
    VYX_DECLARE_CLASS_IDENTITY()
    static int GetRunTimeClassId();

    ZPropertyObjectList& GetConstrainedObjectList() { return mConstrainedObject; }
    ZPropertyObjectList& GetSourceList() { return mSource; }

private:
    ZPropertyObjectList mConstrainedObject;
    ZPropertyObjectList mSource;
};

class ZVyxConstraintParent : public ZVyxConstraintWithFlags
{
public:
    ZVyxConstraintParent(ZVyxSdkManager* manager, const char* name);

    int GetConstraintType() const override { return eConstraintParent; }
    ZString GetTypeName() const override { return ZString("Parent-Child"); }
    // The offsets are per parent: the rotation offset has a virtual setter of its own.
    virtual void SetRotationOffset(ZVyxObject* parent, ZgeTVector offset);
    void SetTranslationOffset(ZVyxObject* parent, ZgeTVector offset);
    ZgeTVector GetTranslationOffset(const ZVyxObject* parent) const;
    ZgeTVector GetRotationOffset(const ZVyxObject* parent) const;

    void SetConstrainedObject(ZVyxObject* object)
    {
        SetSingleObject(mProperties->GetConstrainedObjectList(), object);
    }
    ZVyxObject* GetConstrainedObject() const
    {
        return GetSingleObject(mProperties->GetConstrainedObjectList());
    }
    // Adds the parent with its weight and its two offsets, both (0, 0, 0).
    void AddSource(ZVyxObject* object, double weight);
    int GetSourceCount() const { return mProperties->GetSourceList().GetCount(); }
    ZVyxObject* GetSource(int index) const { return GetListObject(mProperties->GetSourceList(), index); }
    double GetSourceWeight(const ZVyxObject* source) const { return ReadSourceWeight(source); }
    void SetWeight(double weight) { SetAndPush("Weight", weight); }

#define VYX_PARENT_AFFECT_ACCESSORS(Name, index)                                                             \
    void SetAffect##Name(bool value)                                                                         \
    {                                                                                                        \
        Flags()->StoreFlag(index, value);                                                                    \
    }                                                                                                        \
    bool GetAffect##Name()                                                                                   \
    {                                                                                                        \
        return Flags()->ReadFlag(index);                                                                     \
    }
    VYX_PARENT_AFFECT_ACCESSORS(TranslationX, ZVyxConstraintParentProperties::kAffectTranslationX)
    VYX_PARENT_AFFECT_ACCESSORS(TranslationY, ZVyxConstraintParentProperties::kAffectTranslationX + 1)
    VYX_PARENT_AFFECT_ACCESSORS(TranslationZ, ZVyxConstraintParentProperties::kAffectTranslationX + 2)
    VYX_PARENT_AFFECT_ACCESSORS(RotationX, ZVyxConstraintParentProperties::kAffectRotationX)
    VYX_PARENT_AFFECT_ACCESSORS(RotationY, ZVyxConstraintParentProperties::kAffectRotationX + 1)
    VYX_PARENT_AFFECT_ACCESSORS(RotationZ, ZVyxConstraintParentProperties::kAffectRotationX + 2)
#undef VYX_PARENT_AFFECT_ACCESSORS

private:
    ZVyxConstraintParentProperties* mProperties;
};
} // namespace vyxplugins_200602
