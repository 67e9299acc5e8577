/*
 * Builds the property set of the position, rotation and scale constraints and implements the
 * accessors they share. A concrete constructor makes its own property object and hands it to
 * Attach, and the accessors then work through that pointer. The constrained object and the sources
 * live in object lists, while the offset is reached by the name the property object carries, which
 * lets one implementation serve three constraints. Before Attach has run, the accessors here find
 * a null pointer and skip the work or answer a fallback.
 */
#include "sdk/character/ZVyxConstraintPosition.h"

#include "sdk/scene/ZVyxSceneClasses.h"
#include "sdk/scene/ZVyxSdkManager.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

// Keeps the offsetName pointer itself, not a copy of the text, so the text must outlive this
// object. The derived classes below pass string literals, which do.
ZVyxConstraintTRSProperties::ZVyxConstraintTRSProperties(ZVyxConstraint* owner, const char* offsetName)
    : ZVyxConstraintFlagProperties(owner), mOffsetName(offsetName)
{
    // The order of the declarations down to the weight is the property order documented in the
    // header, so moving a call changes that order.
    DeclareObjectList(mConstrainedObject, "Destination", "Constrained Object", false, 1);
    DeclareObjectList(mSource, "Source", "Source", true, -1);
    DeclareAxisFlags();
    ZProperty* offset = CreateAnimated(offsetName, "Vector");
    ZProperty* weight = CreateAnimated("Weight", "Weight");
    const double zero[3] = {0.0, 0.0, 0.0};
    // The results are tested because a property may not have been created. The offset starts at 0,
    // 0, 0 and the weight at 100.
    if (offset) offset->SetValueAsDoubles(zero);
    if (weight) weight->SetValueAsDouble(100.0);
}

ZVyxConstraintTRSProperties::~ZVyxConstraintTRSProperties()
{
    // Members are destroyed after this body, so both object lists still exist while TearDown runs.
    // The derived destructors call it too, so it runs more than once for one object and must
    // tolerate that.
    TearDown();
}

// Generates the members that differ only by class name and offset name. The id and info names are
// pasted from the class name, so a new class also needs a matching ZClassIdOf_ and ZClassInfoOf_
// name.
#define VYX_DEFINE_CONSTRAINT_PROPERTIES(Class, Base, offsetName)                                            \
    VYX_DEFINE_CLASS_IDENTITY(Class, Base, ZClassIdOf_##Class, ZClassInfoOf_##Class)                         \
    Class::Class(ZVyxConstraint* owner) : Base(owner, offsetName) {}                                         \
    Class::~Class()                                                                                          \
    {                                                                                                        \
        TearDown();                                                                                          \
    }                                                                                                        \
    int Class::GetRunTimeClassId()                                                                           \
    {                                                                                                        \
        return ZClassIdOf_##Class;                                                                           \
    }
VYX_DEFINE_CONSTRAINT_PROPERTIES(ZVyxConstraintPositionProperties, ZVyxConstraintTRSProperties, "Translation")
VYX_DEFINE_CONSTRAINT_PROPERTIES(ZVyxConstraintRotationProperties, ZVyxConstraintTRSProperties, "Rotation")
VYX_DEFINE_CONSTRAINT_PROPERTIES(ZVyxConstraintScaleProperties, ZVyxConstraintTRSProperties, "Scaling")
#undef VYX_DEFINE_CONSTRAINT_PROPERTIES

void ZVyxConstraintTRS::Attach(ZVyxConstraintTRSProperties* properties)
{
    // Replaces the pointer without releasing an earlier one, so call it once per constraint, from
    // the constructor.
    mProperties = properties;
    AttachPropertyObject(properties);
}

void ZVyxConstraintTRS::SetOffset(ZgeTVector offset)
{
    if (mProperties) SetAndPush(mProperties->GetOffsetName(), offset);
}

ZgeTVector ZVyxConstraintTRS::GetOffset() const
{
    return GetVector(mProperties ? mProperties->GetOffsetName() : "", ZgeTVector(0.0, 1.0, 0.0, 1.0));
}

void ZVyxConstraintTRS::SetConstrainedObject(ZVyxObject* object)
{
    if (mProperties) SetSingleObject(mProperties->GetConstrainedObjectList(), object);
}

ZVyxObject* ZVyxConstraintTRS::GetConstrainedObject() const
{
    return mProperties ? GetSingleObject(mProperties->GetConstrainedObjectList()) : nullptr;
}

void ZVyxConstraintTRS::AddSource(ZVyxObject* object, double weight)
{
    if (mProperties) AddWeightedSource(mProperties->GetSourceList(), object, weight);
}

bool ZVyxConstraintTRS::RemoveSource(ZVyxObject* object)
{
    if (!object) return false;
    // The source list holds property handlers, not the objects themselves, so the handler is what
    // has to be removed. An object that was not a source still gives true.
    ZObject* handler = object->GetPropertyHandler();
    if (handler && mProperties) mProperties->GetSourceList().Remove(handler);
    return true;
}

bool ZVyxConstraintTRS::RemoveSourceAt(int index)
{
    // Unlike RemoveSource, this passes on the result of the list operation, and a missing property
    // object counts as failure.
    return mProperties && RemoveListObjectAt(mProperties->GetSourceList(), index);
}

int ZVyxConstraintTRS::GetSourceCount() const
{
    return mProperties ? mProperties->GetSourceList().GetCount() : 0;
}

ZVyxObject* ZVyxConstraintTRS::GetSource(int index) const
{
    return mProperties ? GetListObject(mProperties->GetSourceList(), index) : nullptr;
}

// Attaching is left to the concrete class because the type of the property object, and with it the
// offset name, is chosen here.
ZVyxConstraintPosition::ZVyxConstraintPosition(ZVyxSdkManager* manager, const char* name)
    : ZVyxConstraintTRS(manager, name)
{
    Attach(new ZVyxConstraintPositionProperties(this));
}

ZVyxConstraintRotation::ZVyxConstraintRotation(ZVyxSdkManager* manager, const char* name)
    : ZVyxConstraintTRS(manager, name)
{
    Attach(new ZVyxConstraintRotationProperties(this));
}

ZVyxConstraintScale::ZVyxConstraintScale(ZVyxSdkManager* manager, const char* name)
    : ZVyxConstraintTRS(manager, name)
{
    Attach(new ZVyxConstraintScaleProperties(this));
}
} // namespace vyxplugins_200602
