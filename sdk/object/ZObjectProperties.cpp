// The property array of ZObject: creation, removal, copying of values, merging and the transfer
// of connections between objects.
#include "sdk/object/ZObject.h"
#include "sdk/object/ZObjectList.h"
#include "sdk/object/ZProperty.h"
#include "sdk/object/ZPropertyNameTable.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace vyxplugins_200602_ZBaselib
{
// ---------------------------------------------------------------------------------------------
// Queries

ZProperty* ZObject::FindProperty(const char* name)
{
    // A null name finds nothing, while an empty name is looked up like any other: its terminator
    // is the first character compared below.
    if (!name) return nullptr;
    // The array and its count are read once, right after this call, so properties still deferred
    // would otherwise be missed by both the table and the walk.
    MakeDeferredPropertiesNow();
    ZProperty* const* items = mProperties.Data();
    const int count = mProperties.GetCount();
    // Filing costs a few walks: an object looked up once or twice (most nodes) is only walked.
    if (!mPropertyNames && count >= kNamesFiledFrom && ++mWalkedLookups >= kLookupsBeforeFiling)
    {
        // When Build fails, mWalkedLookups stays at or above its limit, so the next lookup tries
        // again to build the table.
        mPropertyNames = ZNew<ZPropertyNameTable>();
        if (mPropertyNames && !mPropertyNames->Build(items, count))
        {
            ZDelete(mPropertyNames); // out of memory: the walk still answers
            mPropertyNames = nullptr;
        }
    }
    if (mPropertyNames)
    {
        // The table answers with a position in the array, not with a pointer. Adding, inserting,
        // removing and renaming must therefore keep it in step through File, Unfile and Shift.
        const int at = mPropertyNames->Find(items, name);
        return at >= 0 ? items[at] : nullptr;
    }
    // A few: the walk, over the array itself. The first character settles most comparisons.
    for (int i = 0; i < count; ++i)
    {
        // If two entries share a name, the walk returns the one with the lower index.
        ZProperty* p = items[i];
        if (p && p->GetName()[0] == name[0] && std::strcmp(p->GetName(), name) == 0) return p;
    }
    return nullptr;
}

// Compares pointers, not names. A null property or one that is not in this object's list gives -1,
// which DestroyPropertyByPointer relies on.
int ZObject::IndexOfProperty(const ZProperty* property) const
{
    MakeDeferredPropertiesNow();
    return property ? mProperties.Find(const_cast<ZProperty*>(property)) : -1;
}

int ZObject::GetUserPropertyCount()
{
    int n = 0;
    for (int i = 0; i < GetPropertyCount(); ++i)
    {
        ZProperty* p = GetProperty(i);
        if (p && p->IsUserProperty()) ++n;
    }
    return n;
}

// n counts user properties only, in array order, and a negative or too large n gives null.
ZProperty* ZObject::GetUserProperty(int n)
{
    if (n < 0) return nullptr;
    for (int i = 0; i < GetPropertyCount(); ++i)
    {
        ZProperty* p = GetProperty(i);
        // The decrement comes last in the condition, so it runs for user properties alone. With n
        // = 1 and the list system, A, system, B, where A and B are user properties, A lowers n to
        // 0 and B is returned.
        if (p && p->IsUserProperty() && n-- == 0) return p;
    }
    return nullptr;
}

// The index is among the user properties, as GetUserProperty takes it, not a position in the whole
// array. The loop does not stop at a match, so the last of several references wins.
int ZObject::IndexOfUserPropertyReferring(ZProperty* property)
{
    int found = -1;
    const int n = GetUserPropertyCount();
    for (int i = 0; i < n; ++i)
    {
        ZProperty* u = GetUserProperty(i);
        if (u && u->GetReferencedProperty() == property) found = i;
    }
    return found;
}

// Searches from the last user property to the first, so of several fed by the same plug the latest
// in the list is returned.
ZProperty* ZObject::FindUserPropertyFedBy(ZPlug* plug)
{
    for (int i = GetUserPropertyCount() - 1; i >= 0; --i)
    {
        ZProperty* u = GetUserProperty(i);
        if (!u) continue;
        for (int s = 0; s < u->GetSrcPropertyCount(); ++s)
        {
            if (u->GetSrcProperty(s) == plug) return u;
        }
    }
    return nullptr;
}

// Bit 1 of the mask asks about sources and bit 2 about destinations; 3 asks about either. The
// object's own connections are tested before those of its properties, and a mask with neither bit
// gives false.
bool ZObject::HasConnections(uint32_t mask)
{
    if ((mask & 1) && GetSrcCount() > 0) return true;
    if ((mask & 2) && GetDstCount() > 0) return true;
    for (int i = 0; i < GetPropertyCount(); ++i)
    {
        ZProperty* p = GetProperty(i);
        if (!p) continue;
        if ((mask & 1) && p->GetSrcCount() > 0) return true;
        if ((mask & 2) && p->GetDstCount() > 0) return true;
    }
    return false;
}

// Adds to the list without clearing it, and adds an owner once however many of its properties are
// passed. The answer tells whether the list grew, so it is false when all the owners were already
// there. A null array counts as empty.
bool ZObject::CollectPropertyOwners(ZProperty** properties, int count, ZDynamicArrayTemplate<ZObject*>& list)
{
    const int before = list.GetCount();
    for (int i = 0; properties && i < count; ++i)
    {
        ZObject* owner = properties[i] ? properties[i]->GetOwner() : nullptr;
        if (owner && list.Find(owner) < 0) list.Add(owner);
    }
    return list.GetCount() > before;
}

// ---------------------------------------------------------------------------------------------
// Adding and removing

int ZObject::AddProperty(ZProperty* property)
{
    if (!property) return -1;
    MakeDeferredPropertiesNow();
    // Listed once, and only by its owner: an object destroys each entry of its list as it goes.
    if (ZObject* owner = property->GetOwner(); (owner && owner != this) || mProperties.Find(property) >= 0)
        return -1;
    AddNewProperty(property);
    return -1;
}

void ZObject::MakeRoomForProperty()
{
    // Most objects hold four to a dozen properties; a few hold thousands and grow in few steps.
    constexpr int kFirstRoom = 4;
    // Called before every insertion. Capacity goes from 0 to 4, then 8, 16 and so on, and nothing
    // changes while there is still a free slot.
    const int count = mProperties.GetCount();
    if (count < mProperties.GetCapacity()) return;
    mProperties.SetCapacity(count < kFirstRoom ? kFirstRoom : 2 * count);
}

// Appends without the checks of AddProperty: the caller must pass a property that is not null and
// not yet listed.
void ZObject::AddNewProperty(ZProperty* property)
{
    // The deferred properties come first, as they would have been made first.
    MakeDeferredPropertiesNow();
    const bool dynamic = property->IsDynamic();
    // Code 8 goes out before the array changes and 11 once the property is listed and filed.
    // InsertDeclaredProperty sends the same pair, and RemoveProperty uses 9 and 12 in the same
    // way.
    PropertyListChanged(8, property, dynamic);
    MakeRoomForProperty();
    const int at = mProperties.Add(property);
    // Filing comes after the insertion because the table reads the name through the array at that
    // position. Data is fetched again here, since making room may have moved the array.
    if (mPropertyNames && at >= 0) mPropertyNames->File(mProperties.Data(), mProperties.GetCount(), at);
    PropertyListChanged(11, property, dynamic);
}

// Places a property at a chosen position rather than at the end. Unlike AddNewProperty it does not
// make the deferred properties first, so the index refers to the list as it stands.
void ZObject::InsertDeclaredProperty(int index, ZProperty* property)
{
    if (!property) return;
    const bool dynamic = property->IsDynamic();
    PropertyListChanged(8, property, dynamic);
    MakeRoomForProperty();
    const int count = mProperties.GetCount();
    int at = index;
    if (index >= 0 && index < count && count < mProperties.GetCapacity())
    {
        // Room was reserved: the few after it move up by one in place.
        mProperties.Add(property);
        // With A, B, C and index 1, the new property P is first appended, then C moves to 3 and B
        // to 2, and P is written at 1, giving A, P, B, C. The loop runs downwards so that no entry
        // is overwritten before it has been moved.
        ZProperty** items = mProperties.Data();
        for (int i = count; i > index; --i) items[i] = items[i - 1];
        items[index] = property;
    }
    else
        at = mProperties.InsertAt(index, property);
    if (mPropertyNames && at >= 0)
    {
        // The shift must come before the filing: the names from this position on moved up by one,
        // and the new name, filed afterwards, must not be moved with them.
        mPropertyNames->Shift(at, 1);
        mPropertyNames->File(mProperties.Data(), mProperties.GetCount(), at);
    }
    PropertyListChanged(11, property, dynamic);
}

// Takes the property out of the list but does not destroy it; DestroyProperty does that
// afterwards. An index out of range gives false and sends no notice.
bool ZObject::RemoveProperty(int index)
{
    MakeDeferredPropertiesNow();
    if (index < 0 || index >= mProperties.GetCount()) return false;
    ZProperty* property = mProperties[index];
    const bool dynamic = property->IsDynamic();
    PropertyListChanged(9, property, dynamic);
    // References to the property go first, while it is still listed and connected. They may belong
    // to this same object, so this step can shorten the array and move the property to a lower
    // index.
    DestroyReferencingProperties(property);
    // The handlers above may have changed the array; mostly they did not, and the search over
    // every property would make destroying them all quadratic.
    const int at = index < mProperties.GetCount() && mProperties[index] == property ? index : mProperties.Find(property);
    if (at < 0) return false;
    // The name is taken out while the array still holds the property at this position. Only after
    // RemoveAt are the later positions lowered by one: removing index 2 of 5 turns the filed
    // positions 3 and 4 into 2 and 3.
    if (mPropertyNames) mPropertyNames->Unfile(mProperties.Data(), mProperties.GetCount(), at);
    mProperties.RemoveAt(at);
    if (mPropertyNames && at < mProperties.GetCount()) mPropertyNames->Shift(at + 1, -1);
    // A property that leaves keeps no world slot behind pointing at it.
    if (GetWorld() && property->GetInfo().mWorldIndex >= 0)
        GetWorld()->UnregisterProperty(property->GetInfo().mWorldIndex);
    PropertyListChanged(12, property, dynamic);
    return true;
}

bool ZObject::DestroyProperty(int index)
{
    MakeDeferredPropertiesNow();
    // The pointer is fetched before the removal, because afterwards the index names another
    // property or none.
    ZProperty* property = mProperties.GetAt(index);
    if (!RemoveProperty(index)) return false;
    if (property->IsDynamic())
        property->Destroy();
    else
    {
        // A property that is not dynamic is not destroyed here, only cut off from its sources and
        // destinations so that no plug stays connected to it.
        property->DisconnectAllSrc();
        property->DisconnectAllDst();
    }
    return true;
}

void ZObject::DestroyAllProperties()
{
    // Properties never made have nothing to take down, and names of properties about to go
    // need no filing.
    mPropertiesDeferred = false;
    // With the table gone, each RemoveProperty below skips its unfiling and shifting.
    ZDelete(mPropertyNames);
    mPropertyNames = nullptr;
    mWalkedLookups = 0;
    for (int i = mProperties.GetCount() - 1; i >= 0; --i)
    {
        // Destroying one property can take others of this object with it. If six entries drop to
        // four while i was 5, the next i is 4, which is past the end; it is set to 4 and the
        // loop's decrement continues at 3, the last entry left.
        if (i >= mProperties.GetCount())
        {
            i = mProperties.GetCount();
            continue;
        }
        DestroyProperty(i);
    }
}

void ZObject::DestroyReferencingProperties(ZProperty* property)
{
    // A reference is left without a search for its own dependants, which also ends the recursion
    // that runs through DestroyProperty, RemoveProperty and back to here.
    if (!property || property->IsReference()) return;
    for (int i = property->GetDstCount() - 1; i >= 0; --i)
    {
        // One destruction can break several connections, so the index is brought back to the
        // present count before it is used, as in DestroyAllProperties.
        if (i >= property->GetDstCount())
        {
            i = property->GetDstCount();
            continue;
        }
        ZPlug* d = property->GetDst(i);
        if (!d || !d->Is(ZClassIdOf_ZProperty)) continue;
        ZProperty* referencing = static_cast<ZProperty*>(d);
        ZObject* owner = referencing->GetOwner();
        // The removal goes through the owner of the referencing property, which may be another
        // object, so that its list, name table and notices are kept up as well.
        if (owner) owner->DestroyPropertyByPointer(referencing);
    }
}

bool ZObject::DestroyPropertyByPointer(ZProperty* property)
{
    // Null and properties of other objects are not found here and give false, so callers may pass
    // the result of a failed search directly.
    const int at = IndexOfProperty(property);
    return at >= 0 ? DestroyProperty(at) : false;
}

bool ZObject::DestroyUserProperty(int n)
{
    return DestroyPropertyByPointer(GetUserProperty(n));
}

bool ZObject::DestroyUserPropertyByPointer(ZProperty* property)
{
    return property && property->IsUserProperty() ? DestroyPropertyByPointer(property) : false;
}

// ---------------------------------------------------------------------------------------------
// Creation

ZProperty* ZObject::CreateProperty(const char* name, int type, ZDataType* dataType, bool animatable,
                                   bool user, ZProperty* reference, bool returnExisting)
{
    return MakeProperty(name, type, dataType, animatable, user, reference, returnExisting, false);
}

ZProperty* ZObject::CreatePropertyKeepingName(const char* name, int type, ZDataType* dataType, bool animatable,
                                              bool user, ZProperty* reference, bool returnExisting)
{
    return MakeProperty(name, type, dataType, animatable, user, reference, returnExisting, true);
}

// Needs an existing name table. Unfiling works with the name the property has at that moment, so
// for a rename the call with changed false belongs before the new name is set and the call with
// true after it. A property that is not listed is ignored.
void ZObject::RefilePropertyName(ZProperty* property, bool changed)
{
    const int at = mProperties.Find(property);
    if (at < 0) return;
    if (changed)
        mPropertyNames->File(mProperties.Data(), mProperties.GetCount(), at);
    else
        mPropertyNames->Unfile(mProperties.Data(), mProperties.GetCount(), at);
}

int ZObject::FirstFreeNumber(const char* name) const
{
    // Filed names answer the first few numbers without a walk; a name taken many times over
    // falls back to the walk below.
    const size_t length = std::strlen(name);
    // The limit keeps the candidate within its buffer: at most 199 characters of name and one
    // space leave 24 bytes for the number and its terminator.
    if (mPropertyNames && length < 200)
    {
        char candidate[224];
        std::memcpy(candidate, name, length);
        candidate[length] = ' ';
        for (int number = 0; number < 8; ++number)
        {
            std::snprintf(candidate + length + 1, sizeof candidate - length - 1, "%d", number);
            if (mPropertyNames->Find(mProperties.Data(), candidate) < 0) return number;
        }
    }
    return FirstFreeNumberByWalk(name, length);
}

int ZObject::FirstFreeNumberByWalk(const char* name, size_t length) const
{
    // One walk marks the numbers "name N" already taken: a block of a thousand lines of one name
    // looked for each candidate through every property, a walk per number per line. Only the
    // digits "%d" writes count (no sign, no leading zero), and the answer is at most the count.
    const int count = mProperties.GetCount();
    // There is one slot more than there are properties. At most count numbers can be taken, so one
    // of 0 to count is always free and the search at the end cannot run past the vector.
    std::vector<bool> taken(static_cast<size_t>(count) + 1, false);
    for (int i = 0; i < count; ++i)
    {
        const ZProperty* p = mProperties.GetAt(i);
        const char* other = p ? p->GetName() : nullptr;
        if (!other || std::strncmp(other, name, length) != 0 || other[length] != ' ') continue;
        const char* digits = other + length + 1;
        // "Take 0" and "Take 12" count as numbered names, while "Take 05" and "Take -1" do not,
        // because no generated name could clash with them.
        if (*digits < '0' || *digits > '9' || (digits[0] == '0' && digits[1])) continue;
        long value = 0;
        // Reading stops once the value exceeds count, as larger numbers have no slot and cannot
        // affect the answer. This also keeps a very long row of digits from growing the value
        // further.
        for (; *digits >= '0' && *digits <= '9' && value <= count; ++digits) value = value * 10 + (*digits - '0');
        if (!*digits && value <= count) taken[static_cast<size_t>(value)] = true;
    }
    // With the four names Take, Take 0, Take 1 and Take 3, slots 0, 1 and 3 are marked and the
    // answer is 2.
    int number = 0;
    while (taken[static_cast<size_t>(number)]) ++number;
    return number;
}

ZProperty* ZObject::MakeProperty(const char* name, int type, ZDataType* dataType, bool animatable, bool user,
                                 ZProperty* reference, bool returnExisting, bool keepName)
{
    // An object with this flag refuses user properties but still takes references, even though
    // CreateReferenceProperty makes them as user properties.
    if (HasObjectFlag(kObjectFlagNoUserProperties) && user && type != ePropertyTypeReference) return nullptr;
    // These types cannot be made by this route. Callers get null for them just as for a number
    // outside the range.
    if (type == ePropertyTypeUnknown || type == ePropertyTypeFloat || type == ePropertyTypeCharPtr ||
        type == ePropertyTypeEvent || type == ePropertyTypeStringList || type == ePropertyTypeVector4D ||
        type < 0 || type >= kPropertyTypeCount)
        return nullptr;
    // The name as given, unless it clashes: then the first free "name N", which is copied.
    const char* free = name ? name : "";
    ZString numbered;
    if (ZProperty* existing = FindProperty(free))
    {
        // The existing property is returned as it is: neither its type nor its limits are compared
        // with the request or changed.
        if (returnExisting) return existing;
        // Numbering starts at 0, so a second "Speed" becomes "Speed 0" and a third "Speed 1".
        numbered = ZString(free) + " " + ZString(FirstFreeNumber(free));
        free = numbered.Buffer();
        // The numbered name lives in a local string that ends with this function, so its pointer
        // must not be kept by the property even if the caller promised a lasting name.
        keepName = false;
    }
    ZProperty* p = ZCreatePropertyOfType(type, this, free, dataType, user, reference, false, keepName);
    if (!p) return nullptr;
    // These are starting limits; cloning, referencing and creation from an info replace them with
    // their own.
    p->SetLimits(0.0, 100.0);
    if (animatable) p->GetInfo().ModifyFlag(ZPropertyInfo::kAnimatable, true);
    return p;
}

// Without a name the reference is called after its source, as in "Cube.Size", or ".Size" when the
// source has no owner. A name already in use is numbered by MakeProperty.
ZProperty* ZObject::CreateReferenceProperty(ZProperty* source, const char* name)
{
    if (!source || source->GetPropertyType() == ePropertyTypeObject) return nullptr;
    ZString text;
    if (name)
        text = name;
    else
    {
        ZObject* owner = source->GetOwner();
        text = ZString(owner ? owner->GetName() : "") + "." + source->GetName();
    }
    ZProperty* p = CreateProperty(text.Buffer(), ePropertyTypeReference, nullptr, source->IsAnimatable(),
                                  true, source, false);
    if (!p) return nullptr;
    // Creation alone is not enough: the reference must really have the source connected. If it has
    // not, it is destroyed again, so the caller gets a working reference or null.
    if (p->IsSrcConnected(source))
    {
        if (name) p->GetInfo().ModifyFlag(ZPropertyInfo::kCreatedAsReference, true);
        p->SetLimits(source->GetLowerLimit(), source->GetUpperLimit());
        return p;
    }
    DestroyPropertyByPointer(p);
    return nullptr;
}

// Makes a property of the same kind, name and limits, but copies no value. As existing properties
// are not reused, a name already taken here yields a numbered copy.
ZProperty* ZObject::CloneProperty(ZProperty* property)
{
    if (!property) return nullptr;
    int type = property->GetPropertyType();
    ZDataType* dataType = nullptr;
    if (property->IsAnimatable())
    {
        dataType = property->GetDataType();
        // For an animatable property the type to create is derived from its data type, and the
        // stored property type is not used.
        type = DataTypeToPropertyType(dataType);
    }
    ZProperty* reference = property->IsReference() ? property->GetReferencedProperty() : nullptr;
    ZProperty* copy = CreateProperty(property->GetName(), type, dataType, property->IsAnimatable(),
                                     property->IsUserProperty(), reference, false);
    if (copy) copy->SetLimits(property->GetLowerLimit(), property->GetUpperLimit());
    return copy;
}

void ZObject::CloneUserProperties(ZObject* object)
{
    if (!object || object == this) return;
    const int n = object->GetUserPropertyCount();
    for (int i = 0; i < n; ++i)
        CloneProperty(object->GetUserProperty(i));
}

ZProperty* ZObject::CreatePropertyFromInfo(const ZPropertyInfo& info, ZProperty* reference,
                                           bool returnExisting)
{
    ZProperty* p = CreateProperty(info.mName, info.mType, info.mDataType,
                                  (info.mFlags & ZPropertyInfo::kAnimatable) != 0,
                                  (info.mFlags & ZPropertyInfo::kUser) != 0, reference, returnExisting);
    // With returnExisting set, a property that was already there also receives the limits of the
    // info.
    if (p) p->SetLimits(info.GetMinimum(), info.GetMaximum());
    return p;
}

// Makes a property under its declared name, or adopts one that is waiting for its declaration. The
// created flag is true only when a new property was made, so an adopted one reports false and can
// be told apart by the caller.
ZProperty* ZObject::DeclareProperty(const char* name, int type, ZDataType* dataType, bool animatable,
                                    bool* created)
{
    if (created) *created = false;
    ZProperty* existing = FindProperty(name);
    if (existing && existing->IsUserProperty())
    {
        // A user property gives way: it is renamed to "name 1", which frees the plain name for the
        // property created below.
        existing->SetName((ZString(name) + " 1").Buffer(), true);
    }
    else if (existing && existing->IsDynamic() && existing->IsUndeclared() &&
             existing->GetInfo().mDataType == dataType &&
             (existing->GetPropertyType() == type || existing->GetPropertyType() == ePropertyTypeUnknown) &&
             existing->IsAnimatable() == animatable)
    {
        // Adoption needs the same data type and animatable state, and either the same type or an
        // unknown one. Clearing the flag means a second declaration of the name no longer matches
        // this branch and creates a numbered property instead.
        existing->GetInfo().ModifyFlag(ZPropertyInfo::kUndeclared, false);
        return existing;
    }
    ZProperty* p = CreateProperty(name, type, dataType, animatable, false, nullptr, false);
    if (p && created) *created = true;
    return p;
}

// ---------------------------------------------------------------------------------------------
// Copying

namespace
{
// Copies the static values of the properties of a source of the same class, matching them by
// index where the names agree and by name otherwise; animatable properties are left alone.
void CopyMatchingProperties(ZObject* target, ZObject* source, void (ZProperty::*copy)(ZProperty*))
{
    // The target must pass the class test against the source, so pairing by index is meaningful:
    // both lists then normally begin with the same properties.
    if (!source || source == target || !target->Is(source->GetClassId())) return;
    const int n = target->GetPropertyCount() < source->GetPropertyCount() ? target->GetPropertyCount()
                                                                          : source->GetPropertyCount();
    for (int i = 0; i < n; ++i)
    {
        ZProperty* mine = target->GetProperty(i);
        ZProperty* theirs = source->GetProperty(i);
        if (!mine || !theirs || mine->IsAnimatable() || theirs->IsAnimatable()) continue;
        // The comparison by index spares a search in the usual case. Only where the two orders
        // differ is the target searched for the name of the source's property.
        if (std::strcmp(mine->GetName(), theirs->GetName()) == 0)
            (mine->*copy)(theirs);
        else if (ZProperty* named = target->FindProperty(theirs->GetName()))
            (named->*copy)(theirs);
    }
}
} // namespace

void ZObject::CopyPropertyValues(ZObject* object)
{
    CopyMatchingProperties(this, object, &ZProperty::CopyValue);
}

void ZObject::CopyPropertySecondValues(ZObject* object)
{
    CopyMatchingProperties(this, object, &ZProperty::CopyValueFrom);
}

// Matches by name alone, since user properties may stand in any order. A name that belongs to a
// property of the target which is not a user property is passed over.
void ZObject::CopyUserPropertyValues(ZObject* object)
{
    if (!object || object == this || !Is(object->GetClassId())) return;
    const int n = object->GetUserPropertyCount();
    for (int i = 0; i < n; ++i)
    {
        ZProperty* theirs = object->GetUserProperty(i);
        ZProperty* mine = theirs ? FindProperty(theirs->GetName()) : nullptr;
        if (mine && mine->IsUserProperty()) mine->CopyValue(theirs);
    }
}

// The bits are independent and may be combined. Cloning comes before the copying of user values,
// so that with 0x04 and 0x08 together the properties just created also receive their values.
void ZObject::CopyFrom(ZObject* object, uint32_t flags)
{
    if (flags & 0x01) CopyPropertyValues(object);
    if (flags & 0x10) CopyPropertySecondValues(object);
    if (flags & 0x04) CloneUserProperties(object);
    if (flags & 0x08) CopyUserPropertyValues(object);
}

// ---------------------------------------------------------------------------------------------
// Merging

bool ZObject::IsSrcTransferAllowed(ZPlug*)
{
    return true;
}

// TransferPair asks this of the receiving object for each destination it would move; sources are
// put to IsSrcTransferAllowed instead.
bool ZObject::IsConnectionAllowed(ZPlug* plug)
{
    return !(plug && plug->Is(ZClassIdOf_ZEntity));
}

void ZObject::PrepareMerge(ZObject*) {}

bool ZObject::AcceptsTransfer(ZObject*)
{
    return true;
}

// Asks whatever this object feeds, before anything is moved. A destination that is a property is
// answered for by its owner, one that leads to no object raises no objection, and a single refusal
// is enough for false.
bool ZObject::CanTransferAll()
{
    for (int i = 0; i < GetDstCount(); ++i)
    {
        ZPlug* d = GetDst(i);
        ZObject* o = CastToZObject(d);
        if (!o && d && d->Is(ZClassIdOf_ZProperty)) o = static_cast<ZProperty*>(d)->GetOwner();
        if (o && !o->AcceptsTransfer(this)) return false;
    }
    return true;
}

void ZObject::TakeMergedObjects(ZObjectList*) {}

// Works from this object towards the other: values, destinations (0x04) and sources (0x08) are
// handed over according to the flags. Only 0x40 completes the merge, in which this object takes
// the other's name and namespace and the other is marked as merged away.
bool ZObject::Merge(ZObject* other, uint32_t flags, ZObject* context, ZObjectList** lists)
{
    if (!other) return false;
    bool answer = false;
    if (flags & 0x02)
    {
        other->CopyPropertyValues(this);
        answer = true;
    }
    if ((flags & (0x04 | 0x08 | 0x10)) && GetStatusFlags() != 0) SetStatusFlags(0);
    if (flags & 0x04) TransferConnections(2, this, other, lists);
    if (flags & 0x08) TransferConnections(1, this, other, lists);
    if (!(flags & 0x40)) return answer;

    // Both names are copied before the other object is prepared and shown to the context, so later
    // changes to it there do not affect what this object is called.
    ZString name(other->GetName());
    ZString nameSpace(other->GetNameSpace());
    other->PrepareMerge(context);
    // The mark is set before the context is called, so the context already sees the object as
    // merged away.
    other->AddObjectFlags(kObjectFlagMergedAway);
    if (context)
    {
        // The context sees the list during the call and copies what it keeps.
        if (ZObjectList* list = ZObjectList::Create())
        {
            list->Add(HdlZObject(other));
            context->TakeMergedObjects(list);
            list->SetDestroyable(true);
            list->Destroy();
        }
    }
    SetNameSpace(nameSpace.Buffer());
    SetName(name.Buffer());
    return true;
}

namespace
{
// Decides by full name, not by identity, whether an object takes part in the merge: both lists
// must contain the name. If either list is missing, every object passes.
bool InBothLists(ZObject* object, ZObjectList** lists)
{
    if (!object) return false;
    if (!lists || !lists[0] || !lists[1]) return true; // no lists: nothing restricts the move
    const char* name = object->GetFullName();
    return lists[0]->IndexOfFullName(name) >= 0 && lists[1]->IndexOfFullName(name) >= 0;
}
} // namespace

// Moves the connections of one plug to another: kind 1 moves sources and any other kind moves
// destinations. A connection that may not move is normally cut, but some are left where they are,
// as the two loops show.
void ZObject::TransferPair(int kind, ZPlug* from, ZPlug* to, ZObjectList** lists)
{
    if (!from || !to) return;
    ZObject* toObject = CastToZObject(to);
    if (kind == 1)
    {
        ZObject* fromOuter = GetOutermostObject(from);
        const int anchor = to->GetSrcCount();
        for (int i = from->GetSrcCount() - 1; i >= 0; --i)
        {
            if (i >= from->GetSrcCount())
            {
                i = from->GetSrcCount();
                continue;
            }
            ZPlug* s = from->GetSrc(i);
            if (!s) continue;
            ZObject* sObject = CastToZObject(s);
            // A source refused by the object that owns the old connection is neither moved nor
            // cut.
            if (fromOuter && sObject && !fromOuter->AcceptsTransfer(sObject)) continue;
            ZObject* sOuter = GetOutermostObject(s);
            // A source the target already has counts as not movable, so its old connection is
            // simply dropped and no duplicate arises.
            const bool movable = (!sOuter || InBothLists(sOuter, lists)) && !to->IsSrcConnected(s) &&
                                 (!toObject || toObject->IsSrcTransferAllowed(s));
            if (movable)
            {
                // Moved sources keep their order: each goes before those moved after it.
                s->ReplaceDst(from, to, anchor < to->GetSrcCount() ? anchor : to->GetSrcCount());
            }
            else
                from->DisconnectSrc(s);
        }
    }
    else
    {
        // The anchor stays fixed while the loop runs backwards. If the target has two destinations
        // and A, B, C are moved, C goes to index 2, then B to 2 and A to 2, which leaves A, B, C
        // in their old order.
        const int anchor = to->GetDstCount();
        for (int i = from->GetDstCount() - 1; i >= 0; --i)
        {
            if (i >= from->GetDstCount())
            {
                i = from->GetDstCount();
                continue;
            }
            ZPlug* d = from->GetDst(i);
            // Connections to entities stay on the old plug and are not cut.
            if (!d || d->Is(ZClassIdOf_ZEntity)) continue;
            ZObject* dOuter = GetOutermostObject(d);
            const bool movable = (!dOuter || InBothLists(dOuter, lists)) && !to->IsDstConnected(d) &&
                                 (!toObject || toObject->IsConnectionAllowed(d));
            if (movable)
                d->ReplaceSrc(from, to, anchor < to->GetDstCount() ? anchor : to->GetDstCount());
            else
                from->DisconnectDst(d);
        }
    }
}

// Handles the object's own plugs first, then each property against the one of the same name in the
// other object. Properties without a counterpart, and those flagged kMirror, keep their
// connections.
bool ZObject::TransferConnections(int kind, ZObject* object, ZObject* other, ZObjectList** lists)
{
    if (!object || !other) return false;
    TransferPair(kind, object, other, lists);
    for (int i = 0; i < object->GetPropertyCount(); ++i)
    {
        ZProperty* p = object->GetProperty(i);
        if (!p || (p->GetFlags() & kMirror)) continue;
        ZProperty* target = other->FindProperty(p->GetName());
        if (target) TransferPair(kind, p, target, lists);
    }
    return true;
}
} // namespace vyxplugins_200602_ZBaselib
