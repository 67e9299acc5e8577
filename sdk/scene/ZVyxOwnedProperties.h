#pragma once
// The property object of a take node container (texture, material, deformer): values written
// through a property handle go to its owner's channels, and the owner answers for it.
#include "sdk/object/ZPlug.h"
#include "sdk/object/ZVyxPropertyHandler.h"

namespace vyxplugins_200602
{
class ZVyxNode;
class ZVyxSceneRoot;

template <class Owner> class ZVyxOwnedProperties : public ZVyxPropertyHandler
{
public:
    explicit ZVyxOwnedProperties(Owner* owner) : mOwner(owner) {}

    void OnPropertyChanged(ZVyxProperty* handle) override
    {
        if (mOwner) mOwner->UpdateChannelDefaults(handle);
    }
    ZVyxObject* GetOwnerObject() override { return mOwner; }

protected:
    Owner* mOwner;
};

// The scene object whose property object the plug is; null for any other plug.
ZVyxObject* GetOwnerOfPlug(vyxplugins_200602_ZBaselib::ZPlug* plug);
// The node whose property object the other party of a connection is; null when it is not a node's.
ZVyxNode* GetNodeOfProperties(vyxplugins_200602_ZBaselib::ZPlug* other);
// After a plug event on self: the scene root of the node that self was just connected to as a
// source of (event 5); null for other events, for a party that is not a node, or a node outside
// any scene.
ZVyxSceneRoot* GetSceneRootOfNewUser(int code, const vyxplugins_200602_ZBaselib::ZPlug* self,
                                     const vyxplugins_200602_ZBaselib::ZPlug* plug,
                                     vyxplugins_200602_ZBaselib::ZPlug* other);
} // namespace vyxplugins_200602
