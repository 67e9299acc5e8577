/*
 * Builds the parent constraint's properties and gives each added parent its own weight and pair of
 * offsets. Those per-parent properties are not members: they are created when a source is added
 * and looked up again by source and suffix on every access. AddSource therefore has to come before
 * the offset setters have anything to write to.
 */
#include "sdk/character/ZVyxConstraintParent.h"

#include "sdk/scene/ZVyxSceneClasses.h"
#include "sdk/scene/ZVyxSdkManager.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Order is tied to the flag indices: entry i names flag 2 + i, so entry 3 is flag 5,
// AffectRotationX, and entry 6 is flag 8, AffectScalingX.
const char* const kAffectNames[] = {"AffectTranslationX", "AffectTranslationY", "AffectTranslationZ",
                                    "AffectRotationX",    "AffectRotationY",    "AffectRotationZ",
                                    "AffectScalingX",     "AffectScalingY",     "AffectScalingZ"};
const ZgeTVector kNoOffset(0.0, 0.0, 0.0, 1.0);
} // namespace

VYX_DEFINE_CLASS_IDENTITY(ZVyxConstraintParentProperties, ZVyxConstraintFlagProperties,
                          ZClassIdOf_ZVyxConstraintParentProperties,
                          ZClassInfoOf_ZVyxConstraintParentProperties)

ZVyxConstraintParentProperties::ZVyxConstraintParentProperties(ZVyxConstraint* owner)
    : ZVyxConstraintFlagProperties(owner)
{
    DeclareObjectList(mConstrainedObject, "Destination", "Constrained object (Child)", false, 1);
    DeclareObjectList(mSource, "Source", "Source (Parent)", true, -1);
    // Fills flags 2 to 10, the last one that kMaxFlags (11) allows.
    for (int i = 0; i < 9; ++i)
        DeclareFlag(kAffectTranslationX + i, kAffectNames[i]);
    if (ZProperty* weight = CreateAnimated("Weight", "Weight")) weight->SetValueAsDouble(100.0);
}

ZVyxConstraintParentProperties::~ZVyxConstraintParentProperties()
{
    // Must happen while both object lists, members of this class, still exist.
    TearDown();
}

int ZVyxConstraintParentProperties::GetRunTimeClassId()
{
    return ZClassIdOf_ZVyxConstraintParentProperties;
}

ZVyxConstraintParent::ZVyxConstraintParent(ZVyxSdkManager* manager, const char* name)
    : ZVyxConstraintWithFlags(manager, name), mProperties(new ZVyxConstraintParentProperties(this))
{
    AttachPropertyObject(mProperties);
}

void ZVyxConstraintParent::AddSource(ZVyxObject* object, double weight)
{
    // Both offsets use the Translation data type, the rotation too. A refused object returns
    // before any offset is written.
    if (!AddWeightedSource(mProperties->GetSourceList(), object, weight,
                           {{".Offset T", "Translation"}, {".Offset R", "Translation"}}))
        return;
    // Going through the setters also puts the zero offsets into the channels of the current and
    // default takes.
    SetTranslationOffset(object, kNoOffset);
    SetRotationOffset(object, kNoOffset);
}

// The setters reach the offsets the getters read, also for a parent renamed since it was added.
void ZVyxConstraintParent::SetTranslationOffset(ZVyxObject* parent, ZgeTVector offset)
{
    // For a parent that was never added the lookup gives null and nothing is written.
    SetAndPush(FindSourceProperty(parent, ".Offset T"), offset);
}

void ZVyxConstraintParent::SetRotationOffset(ZVyxObject* parent, ZgeTVector offset)
{
    SetAndPush(FindSourceProperty(parent, ".Offset R"), offset);
}

ZgeTVector ZVyxConstraintParent::GetTranslationOffset(const ZVyxObject* parent) const
{
    // A zero result can mean a zero offset or an unknown parent; callers cannot tell them apart.
    return GetVector(FindSourceProperty(parent, ".Offset T"), kNoOffset);
}

ZgeTVector ZVyxConstraintParent::GetRotationOffset(const ZVyxObject* parent) const
{
    return GetVector(FindSourceProperty(parent, ".Offset R"), kNoOffset);
}
} // namespace vyxplugins_200602
