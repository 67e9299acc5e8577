/*
 * Provides the common base of constraints: a property object holding the settings and source
 * lists, and the constraint that owns it. A constraint receives its property object through
 * AttachPropertyObject, and the value helpers then reach the settings by name or pointer. Changes
 * travel back from the property object to the constraint, which refreshes the channel defaults.
 * Each weighted source gets properties named after it, and a table of recorded base names keeps
 * them findable when the source is renamed. Teardown runs the other way round: links, handles,
 * property object, names.
 */
#include "sdk/character/ZVyxConstraint.h"

#include "sdk/object/ZObjectList.h"
#include "sdk/object/ZPropertyType.h"
#include "sdk/object/ZVyxProperty.h"
#include "sdk/scene/ZVyxSceneClasses.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <array>
#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The constructor passes the length 1 along with this table, so the two must change together.
const char* const kConstraintErrors[] = {"Error"};

// The accessor pairs of the flags, one instantiation per index.
using FlagGetter = bool (ZVyxConstraintFlagProperties::*)();
using FlagSetter = void (ZVyxConstraintFlagProperties::*)(bool);
template <size_t... N> constexpr auto MakeFlagGetters(std::index_sequence<N...>)
{
    // Entry N calls GetFlag<N>, so a flag's index is built into its accessor. DeclareFlag uses the
    // same index for both tables and for mFlags.
    return std::array<FlagGetter, sizeof...(N)>{&ZVyxConstraintFlagProperties::GetFlag<N>...};
}
template <size_t... N> constexpr auto MakeFlagSetters(std::index_sequence<N...>)
{
    return std::array<FlagSetter, sizeof...(N)>{&ZVyxConstraintFlagProperties::SetFlag<N>...};
}
constexpr auto kFlagGetters =
    MakeFlagGetters(std::make_index_sequence<ZVyxConstraintFlagProperties::kMaxFlags>());
constexpr auto kFlagSetters =
    MakeFlagSetters(std::make_index_sequence<ZVyxConstraintFlagProperties::kMaxFlags>());

ZVyxObject* OwnerOfItem(ZObject* item)
{
    // Null, or an item that is not a property handler, has no owner object; the check also guards
    // the cast.
    if (!item || !item->Is(ZClassIdOf_ZVyxPropertyHandler)) return nullptr;
    return static_cast<ZVyxPropertyHandler*>(item)->GetOwnerObject();
}
} // namespace

// ---------------------------------------------------------------- property objects

VYX_DEFINE_CLASS_IDENTITY(ZVyxConstraintProperty, ZVyxPropertyHandler, ZClassIdOf_ZVyxConstraintProperty,
                          ZClassInfoOf_ZVyxConstraintProperty)

ZVyxConstraintProperty::ZVyxConstraintProperty(ZVyxConstraint* owner) : mOwner(owner) {}

ZVyxConstraintProperty::~ZVyxConstraintProperty()
{
    TearDown();
}

int ZVyxConstraintProperty::GetRunTimeClassId()
{
    return ZClassIdOf_ZVyxConstraintProperty;
}

void ZVyxConstraintProperty::OnPropertyChanged(ZVyxProperty* handle)
{
    // Passes an edit on to the owning constraint. SetAndPush calls this too, so both routes update
    // the channel defaults in one place.
    if (mOwner) mOwner->UpdateChannelDefaults(handle);
}

ZVyxObject* ZVyxConstraintProperty::GetOwnerObject()
{
    return mOwner;
}

bool ZVyxConstraintProperty::PropertyListChanged(int event, ZProperty* property, bool flag)
{
    // A property about to leave takes its links along, so no curve writes into it afterwards,
    // and its handle forgets it.
    if (event == 9 && mOwner && property)
    {
        mOwner->RemovePropertyLinksOf(property);
        // The handle itself stays in the constraint; only its pointer to the leaving property is
        // cleared.
        if (ZVyxProperty* handle = mOwner->FindPropertyByZProperty(property)) handle->SetProperty(nullptr);
    }
    return ZVyxPropertyHandler::PropertyListChanged(event, property, flag);
}

bool ZVyxConstraintProperty::HandleEvent(const ZPlugChain* chain, int code, ZPlug* plug, int index,
                                         ZPlug* other, int flags, void* data)
{
    // Scene roots list their constraints as sources of an object list.
    if (plug == this && code == kPlugEventDstDisconnected && mOwner && other &&
        other->Is(ZClassIdOf_ZObjectList))
        mOwner->ForgetSceneRoot();
    // The base class sees the event in every case, also after the scene root has been forgotten.
    return ZVyxPropertyHandler::HandleEvent(chain, code, plug, index, other, flags, data);
}

void ZVyxConstraintProperty::DeclareObjectList(ZPropertyObjectList& list, const char* boundName,
                                               const char* label, bool sourceSide, int maximum)
{
    // The list is bound under one name and renamed to the label once it has been added, so the
    // label is the name it ends up with. It accepts connections on one side only, sources or
    // destinations.
    list.Bind(boundName, this, nullptr, nullptr);
    AddProperty(&list);
    list.SetObjectFilter(maximum, kClassIdNone);
    list.SetNameAndType(label, ePropertyTypeObject);
    list.SetAcceptBits(sourceSide ? ZPlug::kAcceptsSources : ZPlug::kAcceptsDestinations);
}

ZProperty* ZVyxConstraintProperty::CreateAnimated(const char* name, const char* dataTypeName)
{
    return CreateAnimatedProperty(this, name, dataTypeName);
}

ZVyxConstraintFlagProperties::ZVyxConstraintFlagProperties(ZVyxConstraint* owner)
    : ZVyxConstraintProperty(owner)
{
    // Active and Lock are declared for every object of this class; the axis flags appear only when
    // DeclareAxisFlags is called.
    DeclareFlag(kActive, "Active");
    DeclareFlag(kLock, "Lock");
}

ZVyxConstraintFlagProperties::~ZVyxConstraintFlagProperties()
{
    // The flag properties are members of this class and are gone by the time the base destructor
    // runs, so TearDown is needed here as well.
    TearDown();
}

void ZVyxConstraintFlagProperties::DeclareFlag(int index, const char* name)
{
    // An index outside the arrays is ignored silently: no property is added under that name.
    if (index < 0 || index >= kMaxFlags) return;
    mFlags[index].BindTo(name, this, kFlagGetters[index], kFlagSetters[index]);
    AddProperty(&mFlags[index]);
}

void ZVyxConstraintFlagProperties::DeclareAxisFlags()
{
    // Uses three consecutive indices, so kAffectX + 2 must stay below kMaxFlags or DeclareFlag
    // drops the last ones.
    DeclareFlag(kAffectX, "AffectX");
    DeclareFlag(kAffectX + 1, "AffectY");
    DeclareFlag(kAffectX + 2, "AffectZ");
}

void ZVyxConstraintFlagProperties::StoreFlag(int index, bool value)
{
    // Writes the stored value directly and not through the property, whereas ReadFlag asks the
    // property.
    if (index >= 0 && index < kMaxFlags) mFlagValues[index] = value;
}

bool ZVyxConstraintFlagProperties::ReadFlag(int index)
{
    // The range is tested first, so a bad index reads as false and never touches the array.
    return index >= 0 && index < kMaxFlags && mFlags[index].Get();
}

// ---------------------------------------------------------------- constraint

ZVyxConstraint::ZVyxConstraint(ZVyxSdkManager* manager, const char* name)
    : ZVyxTakeNodeContainer(manager, name, &mError), mError(kConstraintErrors, 1)
{
}

ZVyxConstraint::~ZVyxConstraint()
{
    // Links write into the properties: they go first.
    RemoveAllPropertyLinks();
    // The handles the manager made for this constraint's properties go with them. While the
    // manager itself is being destroyed it may have freed them already: it is asked by pointer
    // only, and refuses the ones it no longer holds.
    DestroyManagerHandles(*this);
    // The member is cleared and the owner forgotten before Destroy. Callbacks during the
    // destruction then find no property object here and no owner there, and cannot call into a
    // constraint that is half gone.
    if (ZVyxConstraintProperty* properties = mPropertyObject)
    {
        mPropertyObject = nullptr;
        properties->ForgetOwner();
        properties->Destroy();
    }
    // The records own their strings, and clearing the array does not delete them, so this loop has
    // to come first.
    for (SourceName& record : mSourceNames)
        delete record.mBase;
    mSourceNames.Clear();
}

void ZVyxConstraint::PrepareForDestroy()
{
    // Only disconnects the property object; the destructor deletes it later.
    if (mPropertyObject) mPropertyObject->Unlink();
}

ZStringList ZVyxConstraint::GetTypeFlags() const
{
    ZStringList flags;
    flags.Add("");
    return flags;
}

void ZVyxConstraint::InitTakeNodeChannels(ZVyxTakeNode* takeNode)
{
    AddAnimatableChannels(mPropertyObject, takeNode);
}

ZVyxProperty* ZVyxConstraint::CreatePropertyHandle(ZProperty* property)
{
    return CreateManagerHandle(*this, property);
}

void DestroyManagerHandles(ZVyxTakeNodeContainer& container)
{
    // Counts down, so that an entry leaving the container does not shift those still to be
    // visited.
    if (ZVyxSdkManager* manager = container.GetSdkManager())
        for (int i = container.GetPropertyCount() - 1; i >= 0; --i)
            manager->DestroyPropertyHandle(container.GetProperty(i));
}

ZVyxProperty* CreateManagerHandle(const ZVyxTakeNodeContainer& container, ZProperty* property)
{
    ZVyxSdkManager* manager = container.GetSdkManager();
    return manager ? manager->CreateProperty(property) : nullptr;
}

void ZVyxConstraint::AttachPropertyObject(ZVyxConstraintProperty* properties, bool createHandles)
{
    // From here on the constraint owns the object and destroys it in its destructor. The pointer
    // is set before the take node is made, because InitTakeNodeChannels takes the channels from
    // it.
    mPropertyObject = properties;
    CreateDefaultTakeNode();
    if (mPropertyObject) mPropertyObject->SetName(GetName());
    if (createHandles) CreatePropertyHandles();
}

// ---------------------------------------------------------------- values

void ZVyxConstraint::SetAndPush(const char* name, double value)
{
    // An unknown name, or a constraint without a property object, turns into a null property,
    // which the overload below ignores.
    SetAndPush(mPropertyObject ? mPropertyObject->FindProperty(name) : nullptr, value);
}

void ZVyxConstraint::SetAndPush(const char* name, const ZgeTVector& value)
{
    SetAndPush(mPropertyObject ? mPropertyObject->FindProperty(name) : nullptr, value);
}

void ZVyxConstraint::SetAndPush(ZProperty* property, double value)
{
    if (!property) return;
    property->SetValueAsDouble(value);
    // Without a handle the value is still set, but no channel default is updated. The property
    // must belong to this constraint's own property object.
    if (ZVyxProperty* handle = FindPropertyByZProperty(property)) mPropertyObject->OnPropertyChanged(handle);
}

void ZVyxConstraint::SetAndPush(ZProperty* property, const ZgeTVector& value)
{
    // A property of another type is left untouched, as the value is passed as a raw pointer to a
    // vector.
    if (!property || property->GetPropertyType() != ePropertyTypeVector3D) return;
    const ZgeTVector v(value.mData[0], value.mData[1], value.mData[2], 1.0);
    property->Set(&v, 0, ZTime());
    if (ZVyxProperty* handle = FindPropertyByZProperty(property)) mPropertyObject->OnPropertyChanged(handle);
}

// Same checks and value as the vector form of SetAndPush, but it does not notify the handle, so
// the channel defaults stay as they were.
void ZVyxConstraint::SetVector(const char* name, const ZgeTVector& value)
{
    ZProperty* property = mPropertyObject ? mPropertyObject->FindProperty(name) : nullptr;
    if (!property || property->GetPropertyType() != ePropertyTypeVector3D) return;
    const ZgeTVector v(value.mData[0], value.mData[1], value.mData[2], 1.0);
    property->Set(&v, 0, ZTime());
}

ZgeTVector ZVyxConstraint::GetVector(const char* name, const ZgeTVector& fallback) const
{
    return GetVector(mPropertyObject ? mPropertyObject->FindProperty(name) : nullptr, fallback);
}

ZgeTVector ZVyxConstraint::GetVector(ZProperty* property, const ZgeTVector& fallback)
{
    // Reading through a raw pointer needs a matching type, so any other property answers the
    // fallback.
    if (!property || property->GetPropertyType() != ePropertyTypeVector3D) return fallback;
    ZgeTVector v(0.0, 0.0, 0.0, 1.0);
    property->Get(&v, 0, ZTime());
    return ZgeTVector(v.mData[0], v.mData[1], v.mData[2], 1.0);
}

double ZVyxConstraint::GetNumber(const char* name, double fallback) const
{
    ZProperty* property = mPropertyObject ? mPropertyObject->FindProperty(name) : nullptr;
    // The fallback stands in for a missing property only; the type is not checked, unlike in
    // GetVector.
    return property ? property->GetValueAsDouble() : fallback;
}

// ---------------------------------------------------------------- sources

bool ZVyxConstraint::AddWeightedSource(ZPropertyObjectList& list, ZVyxObject* object, double weight,
                                       std::initializer_list<std::pair<const char*, const char*>> more)
{
    // Fails before anything is changed when the object has no handler or the constraint no
    // property object.
    ZObject* handler = object ? object->GetPropertyHandler() : nullptr;
    if (!handler || !mPropertyObject) return false;
    list.Add(handler);
    const ZString base = object->GetNameWithoutPrefix();
    // Recorded once per source: adding the same object again keeps the first base name.
    if (!FindSourceBaseName(object))
    {
        ZString* copy = new ZString(base);
        // The record takes over the string. If the array cannot take the record, nobody else would
        // free the string, so it is deleted here.
        if (copy && mSourceNames.Add(SourceName{HdlZObject(handler), copy}) < 0) delete copy;
    }
    const ZString weightName = base + ".Weight";
    // A name already taken gets a blank and a number; the first property keeps the name.
    mPropertyObject->CreateAnimated(weightName.Buffer(), "Number");
    // Each suffix must bring its own leading dot, as ".Weight" does, because
    // RenameSourceProperties matches on the base name followed by a dot.
    for (const auto& [suffix, dataType] : more)
        mPropertyObject->CreateAnimated((base + suffix).Buffer(), dataType);
    // Channels and handles for the new properties come before the weight is set: SetAndPush only
    // reaches the channel defaults through an existing handle.
    InitTakeNodeChannels(GetCurrentTakeNode());
    CreatePropertyHandles();
    SetAndPush(weightName.Buffer(), weight);
    return true;
}

const ZString* ZVyxConstraint::FindSourceBaseName(const ZVyxObject* source) const
{
    ZObject* handler = source ? source->GetPropertyHandler() : nullptr;
    if (!handler) return nullptr;
    for (const SourceName& record : mSourceNames)
        if (record.mSource.Get() == handler) return record.mBase;
    return nullptr;
}

ZProperty* ZVyxConstraint::FindSourceProperty(const ZVyxObject* source, const char* suffix) const
{
    if (!source || !mPropertyObject) return nullptr;
    // A recorded base name settles the search, even if no property is found under it.
    // RenameSourceProperties keeps the record in step with the property names, so the guesses
    // below are only for sources without a record.
    if (const ZString* base = FindSourceBaseName(source))
        return mPropertyObject->FindProperty((*base + suffix).Buffer());
    // The initial name: a rename changes the current name only ...
    ZString initial(source->GetInitialName());
    // The initial name carries the class prefix, while the property names are built without it.
    initial.FindAndReplace(source->GetClassPrefix().Buffer(), "", 0);
    if (ZProperty* property = mPropertyObject->FindProperty((initial + suffix).Buffer())) return property;
    // ... and the current name, for a source renamed before its properties were made.
    return mPropertyObject->FindProperty((source->GetNameWithoutPrefix() + suffix).Buffer());
}

// Brings the property names in line with sources that have been renamed. Each source is handled in
// two passes, first collecting and checking all new names, then renaming, so its properties change
// together or not at all.
void ZVyxConstraint::RenameSourceProperties()
{
    if (!mPropertyObject) return;
    for (SourceName& record : mSourceNames)
    {
        ZPlug* plug = record.mSource.Get();
        ZVyxObject* source = plug && plug->Is(ZClassIdRecordOf_ZObject.mId) ? OwnerOfItem(static_cast<ZObject*>(plug)) : nullptr;
        if (!source || !record.mBase) continue;
        const ZString current = source->GetNameWithoutPrefix();
        // The dot keeps a source "Cube" from also matching "Cube2.Weight".
        const ZString old = *record.mBase + ".";
        if (current == *record.mBase) continue;
        ZDynamicArrayTemplate<ZProperty*> renamed(16);
        bool clash = false;
        for (int i = 0; i < mPropertyObject->GetPropertyCount(); ++i)
        {
            ZProperty* property = mPropertyObject->GetProperty(i);
            if (!property || std::strncmp(property->GetName(), old.Buffer(), size_t(old.GetLen())) != 0) continue;
            // Keeps the old name from its dot onwards. With base "Cube" and current name "Box",
            // old is "Cube." with length 5, so the pointer moves 4 characters into "Cube.Weight"
            // to ".Weight" and the result is "Box.Weight".
            const ZString name = current + (property->GetName() + old.GetLen() - 1);
            clash = clash || mPropertyObject->FindProperty(name.Buffer()) != nullptr;
            renamed.Add(property);
        }
        // One taken name holds back the whole source. Its record stays unchanged too, so
        // FindSourceProperty still finds the old names and a later call tries again.
        if (clash) continue;
        for (ZProperty* property : renamed)
            property->SetName((current + (property->GetName() + old.GetLen() - 1)).Buffer(), false);
        *record.mBase = current;
    }
}

double ZVyxConstraint::ReadSourceWeight(const ZVyxObject* source) const
{
    ZProperty* property = FindSourceProperty(source, ".Weight");
    // A source without a weight property counts with a weight of 100.
    return property ? property->GetValueAsDouble() : 100.0;
}

void ZVyxConstraint::SetSingleObject(ZPropertyObjectList& list, ZVyxObject* object)
{
    ZObject* handler = object ? object->GetPropertyHandler() : nullptr;
    // An object that is null or has no handler leaves the list as it is; this does not empty it.
    if (handler) list.SetAt(0, handler);
}

ZVyxObject* ZVyxConstraint::GetSingleObject(ZPropertyObjectList& list)
{
    return list.GetCount() > 0 ? OwnerOfItem(list.GetAt(0)) : nullptr;
}

ZVyxObject* ZVyxConstraint::GetListObject(ZPropertyObjectList& list, int index)
{
    if (index < 0 || index >= list.GetCount()) return nullptr;
    return OwnerOfItem(list.GetAt(index));
}

bool ZVyxConstraint::RemoveListObjectAt(ZPropertyObjectList& list, int index)
{
    ZVyxObject* owner = GetListObject(list, index);
    if (!owner) return false;
    // The list removes by item, so the index is first resolved to its owner and then to that
    // owner's handler. An entry without an owner stays and the answer is false.
    list.Remove(owner->GetPropertyHandler());
    return true;
}

// ---------------------------------------------------------------- scene root

bool ZVyxConstraint::SetSceneRoot(ZVyxSceneRoot* root)
{
    if (root == mSceneRoot) return true;
    // The old root lets go before the new one is stored. Its removal can raise the disconnect
    // event that makes HandleEvent call ForgetSceneRoot, which would otherwise hit the new root. A
    // null root just detaches the constraint.
    if (ZVyxSceneRoot* old = mSceneRoot) old->RemoveConstraint(this);
    mSceneRoot = root;
    if (root) root->AddConstraint(this);
    return true;
}
} // namespace vyxplugins_200602
