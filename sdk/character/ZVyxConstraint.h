#pragma once
// The base of the constraints: a scene object that ties a constrained object to weighted source
// objects. Its settings live in a property object of its own (declared flags and enumerations,
// object lists whose connections are the constrained object and the sources, and animatable
// dynamic properties such as the per-source weights), whose animatable values have channels in
// the constraint's takes.
#include "sdk/base/ZErrorStatus.h"
#include "sdk/base/ZgeVector.h"
#include "sdk/object/ZPropertyList.h"
#include "sdk/object/ZVyxPropertyHandler.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTakeNodeContainer.h"

#include <initializer_list>
#include <iterator>
#include <utility>

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZgeTVector;
using vyxplugins_200602_ZBaselib::ZPlugChain;
using vyxplugins_200602_ZBaselib::ZPropertyObjectList;
using vyxplugins_200602_ZBaselib::ZPropertyTemplate;

class ZVyxSceneRoot;
class ZVyxConstraint;

// IsValidConstraintType and GetConstraintPropertyClassId come with the scene root, whose registry
// counts and fetches constraints by type.

// What the scene objects of this library that keep a property object share: the destruction of
// the handles the manager made for the container's properties (the manager refuses the ones it
// no longer holds); a handle made by the container's manager.
void DestroyManagerHandles(ZVyxTakeNodeContainer& container);
ZVyxProperty* CreateManagerHandle(const ZVyxTakeNodeContainer& container, ZProperty* property);

// The value texts of the enumerations of constraint, control-set and marker properties. Each
// enumeration specialises ZVyxEnumTexts with its table; a value outside the table has no text.
template <class E> struct ZVyxEnumTexts;
template <class E> const char* GetEnumValueText(int value)
{
    constexpr int count = static_cast<int>(std::size(ZVyxEnumTexts<E>::kTexts));
    return value >= 0 && value < count ? ZVyxEnumTexts<E>::kTexts[value] : nullptr;
}

// The base of the property objects of the constraints. The owner is the constraint that made it.
class ZVyxConstraintProperty : public ZVyxPropertyHandler
{
public:
    explicit ZVyxConstraintProperty(ZVyxConstraint* owner);
    ~ZVyxConstraintProperty() override;
    VYX_DECLARE_CLASS_IDENTITY()
    static int GetRunTimeClassId();

    // Passes the handle on to the constraint, which writes the value into its take channels.
    void OnPropertyChanged(ZVyxProperty* handle) override;
    ZVyxObject* GetOwnerObject() override;
    ZVyxConstraint* GetConstraint() const { return mOwner; }
    // The constraint is going: the property object's own teardown no longer reaches it.
    void ForgetOwner() { mOwner = nullptr; }
    bool PropertyListChanged(int event, ZProperty* property, bool flag) override;
    // A scene root that lets go of the constraint (its scene going away) is forgotten.
    bool HandleEvent(const ZPlugChain* chain, int code, ZPlug* plug, int index, ZPlug* other, int flags,
                     void* data) override;

    // The value-name function of an enumeration property.
    template <class E> const char* GetEnumText(int value) { return GetEnumValueText<E>(value); }

    // An animatable dynamic property of a data type named by its name, with the animated mark.
    ZProperty* CreateAnimated(const char* name, const char* dataTypeName);

protected:
    // Declares an object list: bound, added, filtered to any class, given its label and type, its
    // maximum number of objects (-1 none) and its side (sources or destinations of the list).
    void DeclareObjectList(ZPropertyObjectList& list, const char* boundName, const char* label,
                           bool sourceSide, int maximum);
    // Declares an enumeration property bound to its accessor pair, with its value texts.
    template <class E, class C>
    void DeclareEnum(ZPropertyTemplate<E>& property, const char* name, C* self, E (C::*getter)(),
                     void (C::*setter)(E))
    {
        property.BindTo(name, self, getter, setter);
        AddProperty(&property);
        property.SetPropertyType(vyxplugins_200602_ZBaselib::ePropertyTypeEnum);
        property.GetInfo().SetEnumNameCallback(static_cast<vyxplugins_200602_ZBaselib::ZEnumNameCallback>(
            &ZVyxConstraintProperty::GetEnumText<E>));
    }

private:
    ZVyxConstraint* mOwner;
};

// The property objects of the six constraint classes: "Active" and "Lock" first, then the flags
// their classes declare, each a bool property bound to an accessor pair of its own.
class ZVyxConstraintFlagProperties : public ZVyxConstraintProperty
{
public:
    static constexpr int kActive = 0;
    static constexpr int kLock = 1;
    static constexpr int kAffectX = 2; // "AffectX", "AffectY", "AffectZ" where a class has them
    static constexpr int kMaxFlags = 11;

    explicit ZVyxConstraintFlagProperties(ZVyxConstraint* owner);
    ~ZVyxConstraintFlagProperties() override;

    // The accessor pair of flag n: the setter stores the member, the getter answers it.
    template <int N> void SetFlag(bool value) { mFlagValues[N] = value; }
    template <int N> bool GetFlag() { return mFlagValues[N]; }

    // Stores a flag without the property's events; reads it through the property.
    void StoreFlag(int index, bool value);
    bool ReadFlag(int index);

    // Binds and adds flag n under its name; flags 0 and 1 are bound by this class.
    void DeclareFlag(int index, const char* name);
    void DeclareAxisFlags();

private:
    ZPropertyTemplate<bool> mFlags[kMaxFlags];
    bool mFlagValues[kMaxFlags] = {};
};

class ZVyxConstraint : public ZVyxTakeNodeContainer
{
public:
    ZVyxConstraint(ZVyxSdkManager* manager, const char* name);
    ~ZVyxConstraint() override;

    void PrepareForDestroy() override;
    int GetObjectType() const override { return eVyxObjectConstraint; }
    ZObject* GetPropertyHandler() const override { return mPropertyObject; }
    ZString GetTypeName() const override { return ZString("Constraint"); }
    ZStringList GetTypeFlags() const override;
    // A channel in the take for every animatable property of the property object, in order.
    void InitTakeNodeChannels(ZVyxTakeNode* takeNode) override;
    ZVyxProperty* CreatePropertyHandle(ZProperty* property) override;

    virtual int GetConstraintType() const = 0;
    // The constraint-wide offset; ignored by the classes that have none.
    virtual void SetOffset(ZgeTVector) {}

    ZVyxSceneRoot* GetSceneRoot() const { return mSceneRoot; }
    // Moves the constraint from the constraint list of its scene root to that of the new one.
    bool SetSceneRoot(ZVyxSceneRoot* root);
    // The scene root's list let go of the constraint: no registry work, the pointer goes.
    void ForgetSceneRoot() { mSceneRoot = nullptr; }

    // Per-source properties of sources renamed since they were added take the source's current
    // name ("B.Weight" becomes "B2.Weight"), so that files name the sources as they are now. A
    // name already taken by another property leaves that source's properties as they are.
    void RenameSourceProperties();

    ZErrorStatus& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetErrorCode(); }
    const char* GetLastErrorString() const { return mError.GetErrorText(); }

protected:
    // The last steps of construction, run by the concrete class once its property object exists:
    // the take "Default" with its channels, the property object's name and (unless told not to)
    // the property handles.
    void AttachPropertyObject(ZVyxConstraintProperty* properties, bool createHandles = true);

    // Writes a value into the named property and then into its channels in the current and the
    // default take; nothing when there is no such property. A vector gets w 1.
    void SetAndPush(const char* name, double value);
    void SetAndPush(const char* name, const ZgeTVector& value);
    void SetAndPush(ZProperty* property, double value);
    void SetAndPush(ZProperty* property, const ZgeTVector& value);
    // Writes a vector (w 1) into the named property without touching the channels.
    void SetVector(const char* name, const ZgeTVector& value);
    // The named vector as (x, y, z, 1); the fallback when there is no such property.
    ZgeTVector GetVector(const char* name, const ZgeTVector& fallback) const;
    static ZgeTVector GetVector(ZProperty* property, const ZgeTVector& fallback);
    // The named number; the fallback when there is no such property.
    double GetNumber(const char* name, double fallback) const;

    // Appends a source to a source list and makes its weight property; false (nothing done) for
    // an object without a property object. Further per-source properties follow the weight
    // when suffixes are given, each of the data type given with it.
    bool AddWeightedSource(ZPropertyObjectList& list, ZVyxObject* object, double weight,
                           std::initializer_list<std::pair<const char*, const char*>> more = {});
    // The property of a source named by its name and a suffix: found under the name the source
    // had when it was added, whether or not it has been renamed since. A source this constraint
    // did not add (one read from a file) is looked up by its initial, then its current name.
    // Null when none.
    ZProperty* FindSourceProperty(const ZVyxObject* source, const char* suffix) const;
    // The source's weight; 100 for a null object or a source without a weight property.
    double ReadSourceWeight(const ZVyxObject* source) const;

    // Single-object lists: the object's property object at index 0; the owner of item 0.
    static void SetSingleObject(ZPropertyObjectList& list, ZVyxObject* object);
    static ZVyxObject* GetSingleObject(ZPropertyObjectList& list);
    // The scene object of item index; null out of range.
    static ZVyxObject* GetListObject(ZPropertyObjectList& list, int index);
    // Disconnects the source at index; false when out of range or it has no scene object.
    static bool RemoveListObjectAt(ZPropertyObjectList& list, int index);

private:
    // The name under which a source's properties were made, so that they are found again
    // whatever the source has been renamed to since.
    struct SourceName
    {
        vyxplugins_200602_ZBaselib::HdlZObject mSource; // the source's property object
        ZString* mBase;
    };
    const ZString* FindSourceBaseName(const ZVyxObject* source) const;

    ZVyxSceneRoot* mSceneRoot = nullptr;
    ZErrorStatus mError;
    ZVyxConstraintProperty* mPropertyObject = nullptr;
    ZDynamicArrayTemplate<SourceName> mSourceNames{16};
};

// The constraints of this library share "Active" and "Lock".
class ZVyxConstraintWithFlags : public ZVyxConstraint
{
public:
    using ZVyxConstraint::ZVyxConstraint;

    void SetActive(bool value) { Flags()->StoreFlag(ZVyxConstraintFlagProperties::kActive, value); }
    bool GetActive() { return Flags()->ReadFlag(ZVyxConstraintFlagProperties::kActive); }
    void SetLock(bool value) { Flags()->StoreFlag(ZVyxConstraintFlagProperties::kLock, value); }
    bool GetLock() { return Flags()->ReadFlag(ZVyxConstraintFlagProperties::kLock); }

protected:
    ZVyxConstraintFlagProperties* Flags() const
    {
        return static_cast<ZVyxConstraintFlagProperties*>(GetPropertyHandler());
    }
};

// The constraints with "AffectX", "AffectY" and "AffectZ", declared right after their lists.
class ZVyxConstraintWithAxisFlags : public ZVyxConstraintWithFlags
{
public:
    static constexpr int kAffectX = ZVyxConstraintFlagProperties::kAffectX;
    using ZVyxConstraintWithFlags::ZVyxConstraintWithFlags;

    void SetAffectX(bool value) { Flags()->StoreFlag(kAffectX, value); }
    bool GetAffectX() { return Flags()->ReadFlag(kAffectX); }
    void SetAffectY(bool value) { Flags()->StoreFlag(kAffectX + 1, value); }
    bool GetAffectY() { return Flags()->ReadFlag(kAffectX + 1); }
    void SetAffectZ(bool value) { Flags()->StoreFlag(kAffectX + 2, value); }
    bool GetAffectZ() { return Flags()->ReadFlag(kAffectX + 2); }
};
} // namespace vyxplugins_200602
