/*
 * Creates properties on a properties object from explicit arguments, from a user-property handle
 * or from a data type name. Creation goes through ZObject, and the animatable flag is set on the
 * finished property afterwards. AddUserProperty also binds the handle to the new property and to
 * this object, so that later value writes reach OnPropertyChanged.
 */
#include "sdk/object/ZVyxPropertyHandler.h"

#include "sdk/object/ZDataType.h"
#include "sdk/object/ZVyxProperty.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

ZVyxPropertyHandler::ZVyxPropertyHandler() = default;

// Subclass parts are already destroyed here, so virtual calls made during TearDown cannot reach
// their overrides.
ZVyxPropertyHandler::~ZVyxPropertyHandler()
{
    TearDown();
}

void ZVyxPropertyHandler::Destroy()
{
    if (IsDestroyable()) delete this;
}

VYX_DEFINE_CLASS_IDENTITY(ZVyxPropertyHandler, ZObject, ZClassIdOf_ZVyxPropertyHandler,
                          ZClassInfoOf_ZVyxPropertyHandler)

ZProperty* ZVyxPropertyHandler::CreateProperty(const char* name, int type, ZDataType* dataType,
                                               bool animatable, bool user, ZProperty* reference,
                                               bool returnExisting)
{
    ZProperty* p = ZObject::CreateProperty(name, type, dataType, false, user, reference, returnExisting);
    // The flag is only ever turned on here: passing false does not clear it on a property that
    // already had it.
    if (p && animatable) p->GetInfo().ModifyFlag(ZPropertyInfo::kAnimatable, true);
    return p;
}

bool ZVyxPropertyHandler::AddUserProperty(ZVyxProperty* handle)
{
    // A handle that already has a property is refused, so adding it twice fails the second time.
    if (!handle || handle->GetProperty()) return false;
    // Type 2, for example, becomes "Real", which selects the data type and through it the property
    // type.
    const char* typeName = ZVyxProperty::GetUserPropertyTypeName(handle->GetUserPropertyType());
    ZDataType* dataType = ZDataType::FindByName(typeName);
    if (!dataType) return false;
    const int type = DataTypeToPropertyType(dataType);
    ZString name = handle->GetName();
    ZProperty* p = ZObject::CreateProperty(name.Buffer(), type, dataType, false, false, nullptr, false);
    if (!p) return false;
    if (handle->GetFlag(ZVyxProperty::kFlagAnimatable))
    {
        p->GetInfo().ModifyFlag(ZPropertyInfo::kAnimatable, true);
        p->ModifyFlag(ZProperty::kStateAnimated, true);
    }
    if (handle->GetFlag(ZVyxProperty::kFlagUser)) p->GetInfo().ModifyFlag(ZPropertyInfo::kUser, true);
    if (handle->GetFlag(ZVyxProperty::kFlagUndeclared))
        p->GetInfo().ModifyFlag(ZPropertyInfo::kUndeclared, true);
    ZString label = handle->GetLabel(true);
    if (!label.IsEmpty()) p->SetLabel(label.Buffer());
    // The description's limits (unbounded unless set) carry over to the property.
    p->SetLimits(handle->GetLowerLimit(), handle->GetUpperLimit());
    // This must follow the copying above: once the property is set, the handle's getters read from
    // it and no longer from the record. Earlier failures leave the handle unbound.
    handle->SetProperty(p);
    handle->SetOwner(this);
    return true;
}

// Takes the pointer by reference to null the caller's variable; other copies of the pointer are
// not changed.
bool ZVyxPropertyHandler::DestroyProperty(ZProperty*& property)
{
    if (!property) return false;
    DestroyPropertyByPointer(property);
    property = nullptr;
    return true;
}

ZProperty* CreateAnimatedProperty(ZObject* owner, const char* name, const char* dataTypeName, bool keepName)
{
    if (!owner) return nullptr;
    ZDataType* dataType = ZDataType::FindByName(dataTypeName);
    if (!dataType) return nullptr;
    const int type = DataTypeToPropertyType(dataType);
    // The qualified call goes straight to ZObject even when the owner's class overrides
    // CreateProperty.
    ZProperty* p = keepName ? owner->CreatePropertyKeepingName(name, type, dataType, false, false, nullptr, false)
                            : owner->ZObject::CreateProperty(name, type, dataType, false, false, nullptr, false);
    if (!p) return nullptr;
    p->GetInfo().ModifyFlag(ZPropertyInfo::kAnimatable, true);
    p->ModifyFlag(ZProperty::kStateAnimated, true);
    return p;
}
} // namespace vyxplugins_200602
