/*
 * Declares the constraint that callers use and the property object that holds its state. The
 * constraint offers scene objects, numbers and enums, and turns them into list operations, writes
 * to named properties or calls on the property object. The enums belong to the constraint, and
 * both the text tables and the property class are written in terms of them, which fixes the order
 * of the declarations.
 */
#pragma once
// The single-chain IK constraint: a chain from a first to an end joint driven by an effector,
// with a pole vector given as a vector or by weighted pole objects, a twist and a solver choice.
#include "sdk/character/ZVyxConstraint.h"

namespace vyxplugins_200602
{
// Declared ahead because the constraint holds just a pointer to it, while the full class further
// down needs the constraint's enums to be complete.
class ZVyxConstraintSingleChainIKProperties;

class ZVyxConstraintSingleChainIK : public ZVyxConstraintWithFlags
{
public:
    // The values start at 0 without gaps and match the order of the texts in ZVyxEnumTexts:
    // eSCSolver is 1, and "ikSCSolver" stands at index 1. Change both together.
    enum ESolverType : int
    {
        eRPSolver = 0,
        eSCSolver = 1
    };
    // Setting this records a choice and nothing more: the "PoleVector" value and the list of pole
    // objects both stay as they were.
    enum EPoleVectorType : int
    {
        eVector = 0,
        eObject = 1
    };
    // Three values for three texts: eAlways is 2 and "Always" is at index 2. A new value belongs
    // at the end, with its text.
    enum EEvalTS : int
    {
        eNever = 0,
        eAuto = 1,
        eAlways = 2
    };

    ZVyxConstraintSingleChainIK(ZVyxSdkManager* manager, const char* name);

    int GetConstraintType() const override { return eConstraintSingleChainIK; }
    ZString GetTypeName() const override { return ZString("Single Chain IK"); }

    void SetFirstJoint(ZVyxObject* object);
    ZVyxObject* GetFirstJoint() const;
    void SetEndJoint(ZVyxObject* object);
    ZVyxObject* GetEndJoint() const;
    void SetEffector(ZVyxObject* object);
    ZVyxObject* GetEffector() const;
    void AddPoleVectorObject(ZVyxObject* object, double weight);
    int GetPoleVectorObjectCount() const;
    ZVyxObject* GetPoleVectorObject(int index) const;
    // Takes the object, not its index. To walk the weights, fetch an object with
    // GetPoleVectorObject and pass it here.
    double GetPoleVectorObjectWeight(const ZVyxObject* object) const { return ReadSourceWeight(object); }

    // This and the following accessors find their property by name, so the text must stay equal to
    // the one given to CreateAnimated in the property object's constructor.
    void SetPoleVector(ZgeTVector vector) { SetAndPush("PoleVector", vector); }
    // The second argument is a fallback and not the starting value, which the property object's
    // constructor sets to 0, 0, 0.
    ZgeTVector GetPoleVector() const { return GetVector("PoleVector", ZgeTVector(0.0, 1.0, 0.0, 1.0)); }
    void SetTwist(double twist) { SetAndPush("Twist", twist); }
    double GetTwist() const { return GetNumber("Twist", 0.0); }
    void SetWeight(double weight) { SetAndPush("Weight", weight); }
    // The fallback equals the weight of 100 that a new constraint is given.
    double GetWeight() const { return GetNumber("Weight", 100.0); }

    // The setters store the value without the property's events; the getters read the property.
    void SetSolverType(ESolverType type);
    ESolverType GetSolverType();
    void SetPoleVectorType(EPoleVectorType type);
    EPoleVectorType GetPoleVectorType();
    void SetEvaluateTSAnim(EEvalTS mode);
    EEvalTS GetEvaluateTSAnim();

private:
    // The same object is handed to AttachPropertyObject. This class declares no destructor and
    // does not delete it.
    ZVyxConstraintSingleChainIKProperties* mProperties;
};

// A template specialization has to be declared before its first use, so these three stand ahead of
// the property class that works with the enum types.
template <> struct ZVyxEnumTexts<ZVyxConstraintSingleChainIK::ESolverType>
{
    static constexpr const char* kTexts[] = {"ikRPSolver", "ikSCSolver"};
};
template <> struct ZVyxEnumTexts<ZVyxConstraintSingleChainIK::EPoleVectorType>
{
    static constexpr const char* kTexts[] = {"Vector", "Object"};
};
template <> struct ZVyxEnumTexts<ZVyxConstraintSingleChainIK::EEvalTS>
{
    static constexpr const char* kTexts[] = {"Never", "Auto", "Always"};
};

// Properties in list order: "Active", "Lock", "First Joint", "End Joint", "Effector",
// "Pole Vector Object", "SolverType", "PoleVectorType", "EvaluateTSAnim", "PoleVector", "Twist",
// "Weight", then one "<pole object>.Weight" per added pole object.
class ZVyxConstraintSingleChainIKProperties : public ZVyxConstraintFlagProperties
{
public:
    using ESolverType = ZVyxConstraintSingleChainIK::ESolverType;
    using EPoleVectorType = ZVyxConstraintSingleChainIK::EPoleVectorType;
    using EEvalTS = ZVyxConstraintSingleChainIK::EEvalTS;

    explicit ZVyxConstraintSingleChainIKProperties(ZVyxConstraint* owner);
    ~ZVyxConstraintSingleChainIKProperties() override;
    VYX_DECLARE_CLASS_IDENTITY()
    static int GetRunTimeClassId();

    // These accessors are what the enum properties are declared with. They touch the backing field
    // alone, so calling a setter directly raises no change event.
    virtual void SetSolverType(ESolverType value) { mSolverTypeValue = value; }
    virtual ESolverType GetSolverType() { return mSolverTypeValue; }
    virtual void SetPoleVectorType(EPoleVectorType value) { mPoleVectorTypeValue = value; }
    virtual EPoleVectorType GetPoleVectorType() { return mPoleVectorTypeValue; }
    virtual void SetEvaluateTSAnim(EEvalTS value) { mEvaluateTSAnimValue = value; }
    virtual EEvalTS GetEvaluateTSAnim() { return mEvaluateTSAnimValue; }

    // The list getters return references to members, which are valid no longer than this object.
    ZPropertyObjectList& GetFirstJointList() { return mFirstJoint; }
    ZPropertyObjectList& GetEndJointList() { return mEndJoint; }
    ZPropertyObjectList& GetEffectorList() { return mEffector; }
    ZPropertyObjectList& GetPoleVectorObjectList() { return mPoleVectorObject; }
    // Gives the property, not its value; the constraint's getters call Get on it.
    ZPropertyTemplate<ESolverType>& GetSolverTypeProperty() { return mSolverType; }
    ZPropertyTemplate<EPoleVectorType>& GetPoleVectorTypeProperty() { return mPoleVectorType; }
    ZPropertyTemplate<EEvalTS>& GetEvaluateTSAnimProperty() { return mEvaluateTSAnim; }

private:
    ZPropertyObjectList mFirstJoint;
    ZPropertyObjectList mEndJoint;
    ZPropertyObjectList mEffector;
    ZPropertyObjectList mPoleVectorObject;
    ZPropertyTemplate<ESolverType> mSolverType;
    ZPropertyTemplate<EPoleVectorType> mPoleVectorType;
    ZPropertyTemplate<EEvalTS> mEvaluateTSAnim;
    // The initializers give the getters a defined value before the constructor body runs. The body
    // then asks for eSCSolver in place of eRPSolver.
    ESolverType mSolverTypeValue = ZVyxConstraintSingleChainIK::eRPSolver;
    EPoleVectorType mPoleVectorTypeValue = ZVyxConstraintSingleChainIK::eVector;
    EEvalTS mEvaluateTSAnimValue = ZVyxConstraintSingleChainIK::eNever;
};
} // namespace vyxplugins_200602
