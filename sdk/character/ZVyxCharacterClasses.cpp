// The table through which the scene model makes this library's classes without linking it.
#include "sdk/character/ZVyxCharacterClasses.h"

#include "sdk/character/ZVyxCharacter.h"
#include "sdk/character/ZVyxCharacterPose.h"
#include "sdk/character/ZVyxConstraintAim.h"
#include "sdk/character/ZVyxConstraintParent.h"
#include "sdk/character/ZVyxConstraintPosition.h"
#include "sdk/character/ZVyxConstraintSingleChainIK.h"
#include "sdk/character/ZVyxControlSetPlug.h"
#include "sdk/character/ZVyxMarker.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxSdkManager.h"

namespace vyxplugins_200602
{
namespace
{
ZVyxMarker* NewMarker(ZVyxSdkManager* manager)
{
    return new ZVyxMarker(manager);
}

// The conversion to the base class happens here, where the marker's full type is known; MarkerOf
// is the way back.
ZVyxNodeAttribute* MarkerAttribute(ZVyxMarker* marker)
{
    return marker;
}

ZVyxMarker* MarkerOf(ZVyxNodeAttribute* attribute)
{
    // The attribute type is checked before the downcast, so null or another kind of attribute
    // gives null.
    return attribute && attribute->GetAttributeType() == ZVyxNodeAttribute::eMARKER ? static_cast<ZVyxMarker*>(attribute)
                                                                                   : nullptr;
}

int MarkerTypeOf(const ZVyxNodeAttribute* attribute)
{
    // -1 covers both a null attribute and one that is not a marker.
    return attribute && attribute->GetAttributeType() == ZVyxNodeAttribute::eMARKER
               ? static_cast<const ZVyxMarker*>(attribute)->GetType()
               : -1;
}

ZVyxObject* NewConstraintOfType(ZVyxSdkManager* manager, int constraintType, const char* name)
{
    switch (constraintType)
    {
    case eConstraintPosition: return new ZVyxConstraintPosition(manager, name);
    case eConstraintRotation: return new ZVyxConstraintRotation(manager, name);
    case eConstraintScale: return new ZVyxConstraintScale(manager, name);
    case eConstraintParent: return new ZVyxConstraintParent(manager, name);
    case eConstraintSingleChainIK: return new ZVyxConstraintSingleChainIK(manager, name);
    case eConstraintAim: return new ZVyxConstraintAim(manager, name);
    // Characters are constraints too, but their type is not in this switch and gives null; they
    // are made through NewCharacter.
    default: return nullptr;
    }
}

ZVyxObject* NewCharacter(ZVyxSdkManager* manager, const char* name)
{
    return new ZVyxCharacter(manager, name);
}

ZVyxObject* NewControlSetPlug(ZVyxSdkManager* manager, const char* name)
{
    return new ZVyxControlSetPlug(manager, name);
}

ZVyxObject* NewCharacterPose(ZVyxSdkManager* manager, const char* name)
{
    return new ZVyxCharacterPose(manager, name);
}

void ForgetCharacterNode(ZVyxCharacter* character, int kind, int index, int subIndex, const ZVyxNode* node)
{
    // A null character is ignored; otherwise the character clears the matching slot without
    // calling the node back.
    if (character) character->ForgetNode(kind, index, subIndex, node);
}

// Answers whether the constraint ends up with this root. The constraint must not be null, as its
// type is read at once.
bool GiveSceneRoot(ZVyxObject* constraint, ZVyxSceneRoot* root)
{
    const int type = constraint->GetObjectType();
    // A character derives from ZVyxConstraint but reports its own object type, so both types are
    // accepted. Anything else must be refused before the static cast below.
    if (type != eVyxObjectConstraint && type != eVyxObjectCharacter) return false;
    auto* typed = static_cast<ZVyxConstraint*>(constraint);
    // Listed already: the root's answer says so.
    if (typed->GetSceneRoot() == root) return root->AddConstraint(constraint);
    typed->SetSceneRoot(root);
    // The root is read back instead of assuming that the call above took effect.
    return typed->GetSceneRoot() == root;
}

// The entries are matched to the factory's members by position. NewCharacter, NewControlSetPlug
// and NewCharacterPose share one signature, so swapping them would still compile but make the
// wrong objects.
constexpr ZVyxCharacterFactory kCharacterClasses = {
    &NewMarker,        &MarkerAttribute,   &MarkerOf,         &MarkerTypeOf,        &NewConstraintOfType,
    &NewCharacter,     &NewControlSetPlug, &NewCharacterPose, &ForgetCharacterNode, &GiveSceneRoot,
};
} // namespace

void RegisterCharacterClasses()
{
    // The table has static storage, so the pointer stays valid for the whole run, and a repeated
    // call just installs the same address again.
    ZVyxSdkManager::SetCharacterFactory(&kCharacterClasses);
}
} // namespace vyxplugins_200602

namespace vyxplugins_200602_ZBaselib
{
// Definitions and start-up registration expand from the same list as the header's declarations, so
// a class added to VYX_CHARACTER_CLASSES gets all three.
VYX_CHARACTER_CLASSES(VYX_DEFINE_CLASS_RECORD)
VYX_REGISTER_START_UP_CLASSES(VYX_CHARACTER_CLASSES, Character)
} // namespace vyxplugins_200602_ZBaselib
