/*
 * Sets up the properties of the single-chain IK constraint and forwards the constraint's calls to
 * them. The constraint creates its property object while it is being constructed and attaches it
 * to the base, and from then on its methods go straight through that pointer. Joints, effector and
 * pole objects are kept in object lists. The three choices (solver, pole vector type, evaluation
 * mode) are plain values in the property object, with enum properties declared over the accessors
 * of those values.
 */
#include "sdk/character/ZVyxConstraintSingleChainIK.h"

#include "sdk/scene/ZVyxSceneClasses.h"
#include "sdk/scene/ZVyxSdkManager.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

VYX_DEFINE_CLASS_IDENTITY(ZVyxConstraintSingleChainIKProperties, ZVyxConstraintFlagProperties,
                          ZClassIdOf_ZVyxConstraintSingleChainIKProperties,
                          ZClassInfoOf_ZVyxConstraintSingleChainIKProperties)

ZVyxConstraintSingleChainIKProperties::ZVyxConstraintSingleChainIKProperties(ZVyxConstraint* owner)
    : ZVyxConstraintFlagProperties(owner)
{
    // The declarations from here to the weight follow the property order given in the header, so a
    // new property put in between shifts the ones after it.
    DeclareObjectList(mFirstJoint, "FirstJoint", "First Joint", false, 1);
    DeclareObjectList(mEndJoint, "EndJoint", "End Joint", false, 1);
    DeclareObjectList(mEffector, "Effector", "Effector", true, 1);
    DeclareObjectList(mPoleVectorObject, "PoleVectorObject", "Pole Vector Object", true, -1);
    using Self = ZVyxConstraintSingleChainIKProperties;
    // The enum properties receive member pointers to virtual accessors, so once construction is
    // over an override in a derived class would be the one called.
    DeclareEnum(mSolverType, "SolverType", this, &Self::GetSolverType, &Self::SetSolverType);
    DeclareEnum(mPoleVectorType, "PoleVectorType", this, &Self::GetPoleVectorType, &Self::SetPoleVectorType);
    DeclareEnum(mEvaluateTSAnim, "EvaluateTSAnim", this, &Self::GetEvaluateTSAnim, &Self::SetEvaluateTSAnim);
    ZProperty* poleVector = CreateAnimated("PoleVector", "Vector");
    ZProperty* twist = CreateAnimated("Twist", "Number");
    ZProperty* weight = CreateAnimated("Weight", "Weight");

    // Without this line a new constraint would start with the field initializer, eRPSolver. The
    // two calls after it ask for the same values as their initializers.
    mSolverType.Set(ZVyxConstraintSingleChainIK::eSCSolver);
    mPoleVectorType.Set(ZVyxConstraintSingleChainIK::eVector);
    mEvaluateTSAnim.Set(ZVyxConstraintSingleChainIK::eNever);
    const double zero[3] = {0.0, 0.0, 0.0};
    // A property that could not be created is skipped; the others still get their starting values
    // of 0, 0, 0 for the vector, 100 for the weight and 0 for the twist.
    if (poleVector) poleVector->SetValueAsDoubles(zero);
    if (weight) weight->SetValueAsDouble(100.0);
    if (twist) twist->SetValueAsDouble(0.0);
}

ZVyxConstraintSingleChainIKProperties::~ZVyxConstraintSingleChainIKProperties()
{
    // Must run in this body, while the lists and enum properties that are members of this class
    // still exist.
    TearDown();
}

int ZVyxConstraintSingleChainIKProperties::GetRunTimeClassId()
{
    return ZClassIdOf_ZVyxConstraintSingleChainIKProperties;
}

// The property object is made in the initializer list and the pointer is not changed afterwards,
// which is why the methods below use it without a null test.
ZVyxConstraintSingleChainIK::ZVyxConstraintSingleChainIK(ZVyxSdkManager* manager, const char* name)
    : ZVyxConstraintWithFlags(manager, name), mProperties(new ZVyxConstraintSingleChainIKProperties(this))
{
    AttachPropertyObject(mProperties);
}

void ZVyxConstraintSingleChainIK::SetFirstJoint(ZVyxObject* object)
{
    SetSingleObject(mProperties->GetFirstJointList(), object);
}

ZVyxObject* ZVyxConstraintSingleChainIK::GetFirstJoint() const
{
    return GetSingleObject(mProperties->GetFirstJointList());
}

void ZVyxConstraintSingleChainIK::SetEndJoint(ZVyxObject* object)
{
    SetSingleObject(mProperties->GetEndJointList(), object);
}

ZVyxObject* ZVyxConstraintSingleChainIK::GetEndJoint() const
{
    return GetSingleObject(mProperties->GetEndJointList());
}

void ZVyxConstraintSingleChainIK::SetEffector(ZVyxObject* object)
{
    SetSingleObject(mProperties->GetEffectorList(), object);
}

ZVyxObject* ZVyxConstraintSingleChainIK::GetEffector() const
{
    return GetSingleObject(mProperties->GetEffectorList());
}

void ZVyxConstraintSingleChainIK::AddPoleVectorObject(ZVyxObject* object, double weight)
{
    // Besides the list entry, the object gets a weight property of its own, which
    // GetPoleVectorObjectWeight reads back by object.
    AddWeightedSource(mProperties->GetPoleVectorObjectList(), object, weight);
}

int ZVyxConstraintSingleChainIK::GetPoleVectorObjectCount() const
{
    return mProperties->GetPoleVectorObjectList().GetCount();
}

ZVyxObject* ZVyxConstraintSingleChainIK::GetPoleVectorObject(int index) const
{
    return GetListObject(mProperties->GetPoleVectorObjectList(), index);
}

void ZVyxConstraintSingleChainIK::SetSolverType(ESolverType type)
{
    // Writes the backing value directly. GetSolverType below asks the enum property instead, and
    // the two agree because that property was declared with the accessors of the same value. The
    // other two choices work the same way.
    mProperties->SetSolverType(type);
}

ZVyxConstraintSingleChainIK::ESolverType ZVyxConstraintSingleChainIK::GetSolverType()
{
    return mProperties->GetSolverTypeProperty().Get();
}

void ZVyxConstraintSingleChainIK::SetPoleVectorType(EPoleVectorType type)
{
    mProperties->SetPoleVectorType(type);
}

ZVyxConstraintSingleChainIK::EPoleVectorType ZVyxConstraintSingleChainIK::GetPoleVectorType()
{
    return mProperties->GetPoleVectorTypeProperty().Get();
}

void ZVyxConstraintSingleChainIK::SetEvaluateTSAnim(EEvalTS mode)
{
    mProperties->SetEvaluateTSAnim(mode);
}

ZVyxConstraintSingleChainIK::EEvalTS ZVyxConstraintSingleChainIK::GetEvaluateTSAnim()
{
    return mProperties->GetEvaluateTSAnimProperty().Get();
}
} // namespace vyxplugins_200602
