#pragma once
// The properties object of a scene class: declared properties bound to its member functions,
// dynamic and user properties, and the link to the scene object that values written through a
// property handle are passed on to.
#include "sdk/object/ZObject.h"
#include "sdk/object/ZProperty.h"

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZClassInfo;
using vyxplugins_200602_ZBaselib::ZDataType;
using vyxplugins_200602_ZBaselib::ZObject;
using vyxplugins_200602_ZBaselib::ZPlug;
using vyxplugins_200602_ZBaselib::ZProperty;

class ZVyxProperty;
class ZVyxObject;

class ZVyxPropertyHandler : public ZObject
{
public:
    ZVyxPropertyHandler();
    ~ZVyxPropertyHandler() override;
    void Destroy() override;
    VYX_DECLARE_CLASS_IDENTITY()

    ZProperty* CreateProperty(const char* name, int type, ZDataType* dataType, bool animatable, bool user,
                              ZProperty* reference, bool returnExisting) override;
    // Every subclass passes the handle on to its scene object, which updates the property's
    // animation channels.
    virtual void OnPropertyChanged(ZVyxProperty* handle) = 0;
    // The scene object (not a ZObject) that owns this properties object; null when none.
    virtual ZVyxObject* GetOwnerObject() = 0;

    bool AddUserProperty(ZVyxProperty* handle);
    bool DestroyProperty(ZProperty*& property);
    using ZObject::DestroyProperty;
};

// Creates an animated property of a data type found by name: animatable and animated, not a
// user property. Null when the name is unknown or names a type no property is made for.
// keepName: the name outlives the property (a literal) and is not copied.
ZProperty* CreateAnimatedProperty(ZObject* owner, const char* name, const char* dataTypeName,
                                  bool keepName = false);
} // namespace vyxplugins_200602
