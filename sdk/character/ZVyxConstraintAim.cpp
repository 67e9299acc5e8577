/*
 * Builds the property object of the aim constraint and answers the constraint's calls from it. The
 * property constructor declares connection lists, the up mode, axis flags and animated vectors,
 * then gives them their defaults. The constraint's constructor attaches the result, which makes
 * the take channels and handles, so the properties declared here must exist by then. Later calls
 * go to one of the three lists or to the stored up mode.
 */
#include "sdk/character/ZVyxConstraintAim.h"

#include "sdk/scene/ZVyxSceneClasses.h"
#include "sdk/scene/ZVyxSdkManager.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

VYX_DEFINE_CLASS_IDENTITY(ZVyxConstraintAimProperties, ZVyxConstraintFlagProperties,
                          ZClassIdOf_ZVyxConstraintAimProperties, ZClassInfoOf_ZVyxConstraintAimProperties)

ZVyxConstraintAimProperties::ZVyxConstraintAimProperties(ZVyxConstraint* owner)
    : ZVyxConstraintFlagProperties(owner)
{
    // Declaration order becomes list order, which the channels of the animatable properties follow
    // too. A maximum of 1 keeps one constrained and one world-up object, while -1 leaves the
    // aim-at objects unlimited.
    DeclareObjectList(mConstrainedObject, "ConstrainedObject", "Constrained Object", false, 1);
    DeclareObjectList(mAimAtObjects, "AimAtObjects", "Aim At Object", true, -1);
    DeclareObjectList(mWorldUpObject, "WorldUpObject", "World Up Object", true, 1);
    DeclareEnum(mWorldUpType, "WorldUpType", this, &ZVyxConstraintAimProperties::GetWorldUpType,
                &ZVyxConstraintAimProperties::SetWorldUpType);
    // Takes flags 2, 3 and 4, since the base has already bound 0 and 1.
    DeclareAxisFlags();
    ZProperty* worldUp = CreateAnimated("WorldUpVector", "Vector");
    ZProperty* up = CreateAnimated("UpVector", "Vector");
    ZProperty* aim = CreateAnimated("AimVector", "Vector");
    ZProperty* offset = CreateAnimated("RotationOffset", "Vector");
    ZProperty* weight = CreateAnimated("Weight", "Weight");

    mWorldUpType.Set(ZVyxConstraintAim::eAimAtSceneUp);
    const double yAxis[3] = {0.0, 1.0, 0.0};
    const double zero[3] = {0.0, 0.0, 0.0};
    const double xAxis[3] = {1.0, 0.0, 0.0};
    // The three vector defaults match the fallbacks of their getters: y for both up vectors, x for
    // the aim.
    if (worldUp) worldUp->SetValueAsDoubles(yAxis);
    if (up) up->SetValueAsDoubles(yAxis);
    if (offset) offset->SetValueAsDoubles(zero);
    if (aim) aim->SetValueAsDoubles(xAxis);
    if (weight) weight->SetValueAsDouble(100.0);
}

ZVyxConstraintAimProperties::~ZVyxConstraintAimProperties()
{
    // Runs here because the lists and the enumeration are members of this class and are gone
    // before the base destructor starts.
    TearDown();
}

int ZVyxConstraintAimProperties::GetRunTimeClassId()
{
    return ZClassIdOf_ZVyxConstraintAimProperties;
}

ZVyxConstraintAim::ZVyxConstraintAim(ZVyxSdkManager* manager, const char* name)
    : ZVyxConstraintWithAxisFlags(manager, name), mProperties(new ZVyxConstraintAimProperties(this))
{
    // Cannot move into the base constructor, which finishes before mProperties is created.
    AttachPropertyObject(mProperties);
}

void ZVyxConstraintAim::SetConstrainedObject(ZVyxObject* object)
{
    SetSingleObject(mProperties->GetConstrainedObjectList(), object);
}

ZVyxObject* ZVyxConstraintAim::GetConstrainedObject() const
{
    return GetSingleObject(mProperties->GetConstrainedObjectList());
}

void ZVyxConstraintAim::AddAimAtObject(ZVyxObject* object, double weight)
{
    // An object without a property object is dropped silently, as the false result is ignored.
    AddWeightedSource(mProperties->GetAimAtObjectList(), object, weight);
}

int ZVyxConstraintAim::GetAimAtObjectCount() const
{
    return mProperties->GetAimAtObjectList().GetCount();
}

ZVyxObject* ZVyxConstraintAim::GetAimAtObject(int index) const
{
    return GetListObject(mProperties->GetAimAtObjectList(), index);
}

void ZVyxConstraintAim::SetWorldUpObject(ZVyxObject* object)
{
    SetSingleObject(mProperties->GetWorldUpObjectList(), object);
}

ZVyxObject* ZVyxConstraintAim::GetWorldUpObject() const
{
    return GetSingleObject(mProperties->GetWorldUpObjectList());
}

void ZVyxConstraintAim::SetWorldUpType(EAimConstraintWoldUpType type)
{
    // Only stores the member behind the property, so this call raises no property event itself.
    mProperties->SetWorldUpType(type);
}

ZVyxConstraintAim::EAimConstraintWoldUpType ZVyxConstraintAim::GetWorldUpType() const
{
    return mProperties->GetWorldUpType();
}
} // namespace vyxplugins_200602
