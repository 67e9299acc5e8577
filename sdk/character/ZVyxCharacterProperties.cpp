/*
 * Exposes a character's settings as named properties and turns connections on its object lists
 * into changes of the character. Construction registers the table's declared properties, then a
 * list per named node id, then the input lists. Reads and writes of a declared property pass
 * through accessors instantiated per slot into ReadSlot, WriteSlot or ReadVectorSlot, which share
 * the mSlots array. Connection events arrive in HandleEvent, which tells the lists apart by
 * address and updates either the control set or a node link. Once the character has been
 * forgotten, the object still answers reads but no longer reaches the character.
 */
#include "sdk/character/ZVyxCharacterProperties.h"

#include "sdk/character/ZVyxCharacter.h"
#include "sdk/character/ZVyxControlSetPlug.h"
#include "sdk/object/ZPropertyType.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSceneClasses.h"

#include <array>
#include <cstring>
#include <utility>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZCharacterDef;

namespace
{
using Self = ZVyxCharacterProperties;

// The accessor slots as member-function tables, one entry per slot.
template <size_t... S> constexpr auto MakeNumberGetters(std::index_sequence<S...>)
{
    // Expands to one pointer per slot, so entry 5 is &GetNumber<5> and calls ReadSlot(5). The slot
    // is part of the function itself, which lets a plain member pointer without extra data serve
    // as the accessor.
    return std::array<double (Self::*)(), sizeof...(S)>{&Self::GetNumber<S>...};
}
template <size_t... S> constexpr auto MakeNumberSetters(std::index_sequence<S...>)
{
    return std::array<void (Self::*)(double), sizeof...(S)>{&Self::SetNumber<S>...};
}
template <size_t... S> constexpr auto MakeSwitchGetters(std::index_sequence<S...>)
{
    return std::array<bool (Self::*)(), sizeof...(S)>{&Self::GetSwitch<S>...};
}
template <size_t... S> constexpr auto MakeSwitchSetters(std::index_sequence<S...>)
{
    return std::array<void (Self::*)(bool), sizeof...(S)>{&Self::SetSwitch<S>...};
}
template <size_t... S> constexpr auto MakeChoiceGetters(std::index_sequence<S...>)
{
    return std::array<int (Self::*)(), sizeof...(S)>{&Self::GetChoice<S>...};
}
template <size_t... S> constexpr auto MakeChoiceSetters(std::index_sequence<S...>)
{
    return std::array<void (Self::*)(int), sizeof...(S)>{&Self::SetChoice<S>...};
}
template <size_t... S> constexpr auto MakeVectorGetters(std::index_sequence<S...>)
{
    return std::array<ZgeTVector (Self::*)(), sizeof...(S)>{&Self::GetVectorValue<S>...};
}
template <size_t... T> constexpr auto MakeEnumNames(std::index_sequence<T...>)
{
    // The cast converts each pointer to the callback type that SetEnumNameCallback takes; entry T
    // answers the names of enumeration table T.
    return std::array<ZEnumNameCallback, sizeof...(T)>{
        static_cast<ZEnumNameCallback>(&Self::GetEnumValueName<T>)...};
}
// Each accessor table covers every slot whatever the type of its property. DeclareProperties picks
// the table that fits the declared type, so the entries for the other types simply stay unused.
constexpr auto kSlots = std::make_index_sequence<kCharacterDeclaredPropertyCount>();
constexpr auto kNumberGetters = MakeNumberGetters(kSlots);
constexpr auto kNumberSetters = MakeNumberSetters(kSlots);
constexpr auto kSwitchGetters = MakeSwitchGetters(kSlots);
constexpr auto kSwitchSetters = MakeSwitchSetters(kSlots);
constexpr auto kChoiceGetters = MakeChoiceGetters(kSlots);
constexpr auto kChoiceSetters = MakeChoiceSetters(kSlots);
constexpr auto kVectorGetters = MakeVectorGetters(kSlots);
const auto kEnumNames = MakeEnumNames(std::make_index_sequence<eCharacterEnumTableCount>());

// The property flag the getter-only properties carry, and the one "SyncMode" carries.
constexpr uint32_t kGetterOnlyFlag = 0x20;
constexpr uint32_t kSyncModeFlag = 0x1;

// What a property object without a character starts from: the definition defaults.
const ZCharacterPropertyValues& DefaultValues()
{
    // Built on the first call and shared afterwards; callers get a const reference and cannot
    // alter the defaults.
    static const ZCharacterPropertyValues values;
    return values;
}

ZVyxObject* OwnerOfPlug(ZPlug* plug)
{
    // The class is checked before the cast, so a null plug or one that is not a property handler
    // gives null instead of a bad cast.
    if (!plug || !plug->Is(ZClassIdOf_ZVyxPropertyHandler)) return nullptr;
    return static_cast<ZVyxPropertyHandler*>(plug)->GetOwnerObject();
}
} // namespace

VYX_DEFINE_CLASS_IDENTITY(ZVyxCharacterProperties, ZVyxConstraintProperty, ZClassIdOf_ZVyxCharacterProperties,
                          ZClassInfoOf_ZVyxCharacterProperties)

ZVyxCharacterProperties::ZVyxCharacterProperties(ZVyxCharacter* owner)
    : ZVyxConstraintProperty(owner), mCharacter(owner)
{
    // These three calls fix the registration order: declared properties, link lists, input lists.
    // All of them use mCharacter or this object's members, which are constructed by now.
    DeclareProperties();
    CreateLinkProperties();
    DeclareInputLists();
}

ZVyxCharacterProperties::~ZVyxCharacterProperties()
{
    // The property members are destroyed before the base destructor runs. TearDown is therefore
    // called here, while they still exist, and not left to the base's own call.
    TearDown();
}

int ZVyxCharacterProperties::GetRunTimeClassId()
{
    return ZClassIdOf_ZVyxCharacterProperties;
}

ZProperty* ZVyxCharacterProperties::TakeProperty(ECharacterPropertyType type)
{
    // Counts the members already handed out per type. The type indexes mUsed directly, so its
    // values must stay within 0 to 3. The pools are fixed: the first 26 calls for a bool answer
    // mBools[0] to mBools[25], the next one null. The four pool sizes, 26 + 137 + 26 + 2, add up
    // to the 191 declared properties and must change together with the table.
    int& used = mUsed[type];
    switch (type)
    {
    case eCharacterPropertyBool:
        return used < kBoolCount ? &mBools[used++] : nullptr;
    case eCharacterPropertyDouble:
        return used < kDoubleCount ? &mDoubles[used++] : nullptr;
    case eCharacterPropertyEnum:
        return used < kEnumCount ? &mEnums[used++] : nullptr;
    case eCharacterPropertyVector:
        return used < kVectorCount ? &mVectors[used++] : nullptr;
    }
    return nullptr;
}

void ZVyxCharacterProperties::DeclareProperties()
{
    // Inverts the table's slot-to-index mapping: if slot 4 belongs to registration index 10,
    // mSlotOfDeclaration[10] becomes 4. The loop below and GetDeclaredProperty depend on it.
    for (int slot = 0; slot < kCharacterDeclaredPropertyCount; ++slot)
    {
        const int index = GetCharacterPropertyIndexOfSlot(slot);
        if (index >= 0) mSlotOfDeclaration[index] = slot;
    }
    // The members take their members' order from the slots, but are bound in registration order.
    for (int index = 0; index < kCharacterDeclaredPropertyCount; ++index)
    {
        const ZCharacterPropertyDeclaration* declaration = GetCharacterPropertyDeclaration(index);
        const int slot = mSlotOfDeclaration[index];
        ZProperty* property = declaration ? TakeProperty(declaration->mType) : nullptr;
        // With no declaration or an exhausted pool the slot keeps its null property, which the
        // readers and WriteSlot check for.
        if (!property) continue;
        // Filled before the binding, because the accessors bound below find their declaration and
        // property through this entry.
        mSlots[slot] = Slot{declaration, property, 0.0};
        const bool getterOnly = declaration->mAccess == eCharacterPropertyGetterOnly;
        switch (declaration->mType)
        {
        case eCharacterPropertyBool:
            // The cast relies on TakeProperty answering a member of the pool for this same type. A
            // getter-only property is bound without a setter.
            static_cast<ZPropertyTemplate<bool>*>(property)->BindTo(
                declaration->mName, this, kSwitchGetters[slot], getterOnly ? nullptr : kSwitchSetters[slot]);
            break;
        case eCharacterPropertyDouble:
            static_cast<ZPropertyTemplate<double>*>(property)->BindTo(
                declaration->mName, this, kNumberGetters[slot], getterOnly ? nullptr : kNumberSetters[slot]);
            break;
        case eCharacterPropertyEnum:
            static_cast<ZPropertyTemplate<int>*>(property)->BindTo(
                declaration->mName, this, kChoiceGetters[slot], getterOnly ? nullptr : kChoiceSetters[slot]);
            break;
        case eCharacterPropertyVector:
            // Vectors are bound without a setter whatever their access says. The cast gives the
            // null pointer a member-function type that BindTo can match.
            static_cast<ZPropertyTemplate<ZgeTVector>*>(property)->BindTo(
                declaration->mName, this, kVectorGetters[slot],
                static_cast<void (Self::*)(ZgeTVector)>(nullptr));
            break;
        }
        if (getterOnly) property->ModifyFlag(kGetterOnlyFlag, true);
        // Each member is taken once: none is listed yet, so no search of the list.
        AddNewProperty(property);
        if (declaration->mType == eCharacterPropertyEnum)
        {
            // The member is an int property, so its type has to be set to enumeration explicitly.
            // A table number outside the known range leaves it without a name callback.
            property->SetPropertyType(ePropertyTypeEnum);
            if (declaration->mEnumTable >= 0 && declaration->mEnumTable < eCharacterEnumTableCount)
                property->GetInfo().SetEnumNameCallback(kEnumNames[declaration->mEnumTable]);
        }
        if (std::strcmp(declaration->mName, "SyncMode") == 0) property->ModifyFlag(kSyncModeFlag, true);
        if (declaration->mAnimatable) property->GetInfo().ModifyFlag(ZPropertyInfo::kAnimatable, true);
    }
    // Every property from the owner's values: the members directly (no events, no write-back),
    // the getter-only properties through their Set.
    const ZCharacterPropertyValues& values = mCharacter ? mCharacter->GetPropertyValues() : DefaultValues();
    // Runs after all properties are bound and registered, so that the Set calls work on complete
    // properties.
    for (Slot& slot : mSlots)
    {
        if (!slot.mProperty) continue;
        const ZCharacterPropertyDeclaration& declaration = *slot.mDeclaration;
        if (declaration.mType == eCharacterPropertyVector)
        {
            const ZgeTVector v(ReadCharacterPropertyValue(declaration, values, 0),
                               ReadCharacterPropertyValue(declaration, values, 1),
                               ReadCharacterPropertyValue(declaration, values, 2), 1.0);
            // The value has to go into the property itself, since ReadVectorSlot answers what the
            // property stored and not mValue. The getter-only branch below does the same and casts
            // to double, so a getter-only property that is not a vector must be declared as a
            // double.
            static_cast<ZPropertyTemplate<ZgeTVector>*>(slot.mProperty)->Set(v);
        }
        else if (declaration.mAccess == eCharacterPropertyGetterOnly)
            static_cast<ZPropertyTemplate<double>*>(slot.mProperty)
                ->Set(ReadCharacterPropertyValue(declaration, values, 0));
        else
            slot.mValue = ReadCharacterPropertyValue(declaration, values, 0);
    }
}

void ZVyxCharacterProperties::CreateLinkProperties()
{
    if (!mCharacter) return;
    for (int id = 0; id < ZVyxCharacter::kNodeIdCount; ++id)
    {
        ZVyxCharacterLink* link = mCharacter->GetLinkRecord(id);
        // Cleared first, so an id without a property name is left with null and OnLinkEvent cannot
        // match it to a list.
        link->mPropertyLink = nullptr;
        const char* name = GetCharacterLinkPropertyName(id);
        if (!name) continue;
        // The pointer kept in the link record is the only tie between list and node id;
        // OnLinkEvent searches the records for it.
        link->mPropertyLink = CreateObjectListProperty(this, name, false, kClassIdNone, 1,
                                                       kCharacterListSourceSide | kCharacterListDestinationSide, 0, true);
    }
}

void ZVyxCharacterProperties::DeclareInputLists()
{
    for (int i = 0; i < kCharacterInputListCount; ++i)
    {
        const ZCharacterInputList* input = GetCharacterInputList(i);
        if (!input) continue;
        ZPropertyObjectList& list = mInputLists[i];
        list.Bind(input->mName, this, nullptr, nullptr);
        AddNewProperty(&list);
        list.SetObjectFilter(1, kClassIdNone);
        // Passes the list's current filter back unchanged, so this call only decides the mirror
        // flag. It has to follow SetObjectFilter to pick up the filter set there.
        list.SetFilter(list.GetFilter(), input->mConnectFlag ? ZPlug::kMirror : 0);
        list.SetPropertyType(ePropertyTypeObject);
        list.SetAcceptBits(input->mSideBits);
    }
}

ZProperty* ZVyxCharacterProperties::GetDeclaredProperty(int index) const
{
    // Callers count in registration order while mSlots is in member order, hence the detour
    // through mSlotOfDeclaration. The answer is also null for a slot that got no property.
    if (index < 0 || index >= kCharacterDeclaredPropertyCount) return nullptr;
    return mSlots[mSlotOfDeclaration[index]].mProperty;
}

ZPropertyObjectList* ZVyxCharacterProperties::GetInputList(int index)
{
    return index >= 0 && index < kCharacterInputListCount ? &mInputLists[index] : nullptr;
}

double ZVyxCharacterProperties::ReadSlot(int slot)
{
    // The slot is not range-checked: it comes from the template argument of an accessor, which the
    // tables limit to the declared slots.
    const Slot& s = mSlots[slot];
    if (!s.mProperty) return 0.0;
    // A getter-only property keeps what its Set stored.
    if (s.mDeclaration->mAccess == eCharacterPropertyGetterOnly &&
        s.mDeclaration->mType == eCharacterPropertyDouble)
        return static_cast<ZPropertyTemplate<double>*>(s.mProperty)->GetStored();
    return s.mValue;
}

void ZVyxCharacterProperties::WriteSlot(int slot, double value)
{
    Slot& s = mSlots[slot];
    if (!s.mProperty) return;
    const ZCharacterPropertyDeclaration& declaration = *s.mDeclaration;
    // A plain property lives in its slot alone. Any other kind is also written through to the
    // character's values, and the slot keeps what WriteCharacterPropertyValue returns, which need
    // not be the value passed in.
    if (declaration.mAccess == eCharacterPropertyPlain)
    {
        s.mValue = value;
        return;
    }
    // Takes the write when there is no character. The slot still gets its new value, and the rest
    // is dropped with this local.
    ZCharacterPropertyValues scratch;
    s.mValue = WriteCharacterPropertyValue(declaration, value,
                                           mCharacter ? mCharacter->GetPropertyValues() : scratch);
}

ZgeTVector ZVyxCharacterProperties::ReadVectorSlot(int slot)
{
    const Slot& s = mSlots[slot];
    // An empty slot or one of another type answers the origin with w = 1 instead of casting to the
    // wrong template.
    if (!s.mProperty || s.mDeclaration->mType != eCharacterPropertyVector)
        return ZgeTVector(0.0, 0.0, 0.0, 1.0);
    return static_cast<ZPropertyTemplate<ZgeTVector>*>(s.mProperty)->GetStored();
}

bool ZVyxCharacterProperties::HandleEvent(const ZPlugChain* chain, int code, ZPlug* plug, int index,
                                          ZPlug* other, int flags, void* data)
{
    // Events about this object itself are not property events, and the class is checked before the
    // cast.
    ZProperty* property =
        plug && plug != this && plug->Is(ZClassIdOf_ZProperty) ? static_cast<ZProperty*>(plug) : nullptr;
    // Only object lists of a living link to a character are handled here. After ForgetCharacter
    // everything goes to the base class, which keeps the code below free to use mCharacter.
    if (!property || !property->IsObjectList() || !property->Is(ZClassIdOf_ZPropertyObjectList) ||
        !mCharacter)
        return ZVyxConstraintProperty::HandleEvent(chain, code, plug, index, other, flags, data);
    ZPropertyObjectList* list = static_cast<ZPropertyObjectList*>(property);
    // The input lists are members, so comparing addresses identifies them. A list that matches
    // none of them is treated as a node link further down.
    for (int i = 0; i < kCharacterInputListCount; ++i)
    {
        if (list != &mInputLists[i]) continue;
        // "ControlSet" fills the control set from the plug connected to it.
        if (std::strcmp(GetCharacterInputList(i)->mName, "ControlSet") == 0 && code == kPlugEventSrcConnected)
        {
            // An object of another type leaves the control set as it was. The event counts as
            // handled either way and does not reach the base class.
            ZVyxObject* source = OwnerOfPlug(other);
            if (source && source->GetObjectType() == eVyxObjectControlSetPlug)
                mCharacter->GetControlSet().FromControlSetPlug(static_cast<ZVyxControlSetPlug*>(source));
            return false;
        }
        return ZVyxConstraintProperty::HandleEvent(chain, code, plug, index, other, flags, data);
    }
    // Only these two events change a link; others on a link list get the base class treatment.
    if (code != kPlugEventSrcConnected && code != kPlugEventSrcDisconnecting)
        return ZVyxConstraintProperty::HandleEvent(chain, code, plug, index, other, flags, data);
    OnLinkEvent(list, code == kPlugEventSrcConnected, other);
    return false;
}

void ZVyxCharacterProperties::OnLinkEvent(ZPropertyObjectList* list, bool connected, ZPlug* other)
{
    // Finds the id by its stored list pointer; the loop condition ends the search at the first
    // match.
    int nodeId = -1;
    for (int id = 0; id < ZVyxCharacter::kNodeIdCount && nodeId < 0; ++id)
        if (mCharacter->GetLinkRecord(id)->mPropertyLink == list) nodeId = id;
    // The link keeps its name, offsets and rotation space: only the node changes.
    ZVyxCharacterLink scratch;
    // Starts from the current record, so that writing the whole link back changes nothing but the
    // node.
    if (nodeId >= 0) scratch = *mCharacter->GetLinkRecord(nodeId);
    ZVyxNode* node = nullptr;
    if (connected)
    {
        ZVyxObject* owner = OwnerOfPlug(other);
        // Only a scene node can be bound to an id; another object leaves the link as it is.
        if (!owner || owner->GetObjectType() != eVyxObjectNode) return;
        node = static_cast<ZVyxNode*>(owner);
    }
    // On a disconnect the node is still null here, so the link loses its node and keeps the rest.
    scratch.mNode = node;
    mCharacter->SetCharacterLink(nodeId, scratch, false);
}
} // namespace vyxplugins_200602
