/*
 * Ties character node ids to scene nodes and keeps the sides of each tie in step: a link record
 * holds the node, the node holds a registration naming the character and id, and an object list
 * property mirrors the node. SetCharacterLink updates them together, Reset withdraws the
 * registrations, and ForgetNode is the way in when a node goes first. The input object has no
 * field of its own; it is read back from the property object's "SourceObject" list. On destruction
 * the property object is cut off before the links, control set and values go.
 */
#include "sdk/character/ZVyxCharacter.h"

#include "sdk/character/ZCharacterPropertyDefinition.h"
#include "sdk/scene/ZVyxNode.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZCharacterDef;

namespace
{
bool IsNodeId(int id)
{
    return id >= 0 && id < ZVyxCharacter::kNodeIdCount;
}

// Null stands for a missing property object, an unknown name and a property that is not an object
// list, so callers need one test. The class check is what makes the static cast valid.
ZPropertyObjectList* FindObjectList(ZObject* properties, const char* name)
{
    ZProperty* property = properties ? properties->FindProperty(name) : nullptr;
    return property && property->Is(ZClassIdOf_ZPropertyObjectList)
               ? static_cast<ZPropertyObjectList*>(property)
               : nullptr;
}
} // namespace

// ---------------------------------------------------------------- link record

ZVyxCharacterLink& ZVyxCharacterLink::operator=(const ZVyxCharacterLink& other)
{
    if (this == &other) return *this;
    mNode = other.mNode;
    mName = other.mName;
    mOffsetT = other.mOffsetT;
    mOffsetR = other.mOffsetR;
    mOffsetS = other.mOffsetS;
    mParentROffset = other.mParentROffset;
    mHasRotSpace = other.mHasRotSpace;
    mRLimits = other.mRLimits;
    mPreRotation = other.mPreRotation;
    mPostRotation = other.mPostRotation;
    mRotOrder = other.mRotOrder;
    mAxisLen = other.mAxisLen;
    // Leaving mPropertyLink out lets SetCharacterLink store a caller's record without losing the
    // character's own property for that id. A copy-constructed record starts with a null one.
    return *this;
}

void ZVyxCharacterLink::Reset()
{
    mNode = nullptr;
    mName = "";
    mOffsetT = ZgeTVector(0.0, 0.0, 0.0, 1.0);
    mOffsetR = ZgeTVector(0.0, 0.0, 0.0, 1.0);
    mOffsetS = ZgeTVector(1.0, 1.0, 1.0, 1.0);
    mParentROffset = ZgeTVector(0.0, 0.0, 0.0, 1.0);
    mHasRotSpace = false;
    mRLimits = ZVyxCharacterLinkLimits();
    // Both limits reuse the zero vector just stored in mParentROffset, so these lines must stay
    // after that assignment.
    mRLimits.mMin = mParentROffset;
    mRLimits.mMax = mParentROffset;
    mPreRotation = ZgeTVector(0.0, 0.0, 0.0, 1.0);
    mPostRotation = ZgeTVector(0.0, 0.0, 0.0, 1.0);
    mRotOrder = 0;
    mAxisLen = 1.0;
    // Unlike assignment, this drops the property pointer too; a caller that needs it must save it
    // first, as ZVyxCharacter::Reset does.
    mPropertyLink = nullptr;
}

// ---------------------------------------------------------------- character

ZVyxCharacter::ZVyxCharacter(ZVyxSdkManager* manager, const char* name)
    : ZVyxConstraint(manager, name), mControlSet(new ZVyxControlSet),
      mPropertyValues(new ZCharacterPropertyValues)
{
    mControlSet->SetCharacter(this);
    // The property object receives this character, so the control set and the values are created
    // before it, in the initialiser list.
    mProperties = new ZVyxCharacterProperties(this);
    // Unlike the other constraints, no property handles yet: they come when asked for.
    AttachPropertyObject(mProperties, false);
}

ZVyxCharacter::~ZVyxCharacter()
{
    // The property object's connections go with it: it must not call back into a character
    // that is going.
    if (mProperties) mProperties->ForgetCharacter();
    // Runs while the control set still exists, so that it is reset along with the links before
    // being deleted.
    Reset();
    delete mControlSet;
    mControlSet = nullptr;
    delete mPropertyValues;
    mPropertyValues = nullptr;
    // The link properties belong to the property object, which the base destroys.
    for (ZVyxCharacterLink& link : mLinks)
        link.mPropertyLink = nullptr;
}

void ZVyxCharacter::PrepareForDestroy()
{
    // Disconnecting the property object lets the link properties go first, each of which
    // unregisters its node.
    ZVyxConstraint::PrepareForDestroy();
}

ZStringList ZVyxCharacter::GetTypeFlags() const
{
    ZStringList flags;
    flags.Add("Character");
    return flags;
}

ZVyxCharacterLink* ZVyxCharacter::GetLinkRecord(int nodeId)
{
    // This is the live record, not a copy. Changing mNode through it bypasses the registration
    // that SetCharacterLink keeps up.
    return IsNodeId(nodeId) ? &mLinks[nodeId] : nullptr;
}

void ZVyxCharacter::Reset()
{
    SetInitialName("");
    SetName("", false);
    for (int id = 0; id < kNodeIdCount; ++id)
    {
        ZVyxCharacterLink& link = mLinks[id];
        // The node must be told before the record is cleared, since link.Reset() loses the pointer
        // to it.
        if (link.mNode) link.mNode->RemoveCharacterLink(this, eCharacterLinkCharacter, id, 0);
        // Held aside because link.Reset() sets it to null.
        ZPropertyObjectList* property = link.mPropertyLink;
        link.Reset();
        // The property stays with its id while the property object lives.
        if (mProperties && mProperties->GetCharacter()) link.mPropertyLink = property;
    }
    if (mControlSet) mControlSet->Reset();
}

bool ZVyxCharacter::SetCharacterLink(int nodeId, const ZVyxCharacterLink& link, bool updateProperty)
{
    if (!IsNodeId(nodeId)) return false;
    ZVyxCharacterLink& stored = mLinks[nodeId];
    // The old node is unregistered before the record is overwritten and the new one registered
    // after. Setting the same node again therefore removes and adds it, leaving one registration.
    if (stored.mNode) stored.mNode->RemoveCharacterLink(this, eCharacterLinkCharacter, nodeId, 0);
    stored = link;
    if (stored.mNode) stored.mNode->AddCharacterLink(this, eCharacterLinkCharacter, nodeId, 0);
    if (updateProperty && stored.mPropertyLink)
    {
        // The property's events set the link again (with update off), so the node stays
        // registered once.
        ZObject* handler = stored.mNode ? stored.mNode->GetPropertyHandler() : nullptr;
        if (handler)
            stored.mPropertyLink->SetAt(0, handler);
        else
            stored.mPropertyLink->Clear();
    }
    return true;
}

bool ZVyxCharacter::GetCharacterLink(int nodeId, ZVyxCharacterLink* out) const
{
    if (!IsNodeId(nodeId)) return false;
    const ZVyxCharacterLink& stored = mLinks[nodeId];
    // A name alone is enough for a link to count as set, so one whose node has gone through
    // ForgetNode is still reported. On false, out is not written.
    if (!stored.mNode && stored.mName.IsEmpty()) return false;
    // The assignment leaves out's own mPropertyLink as it was; the character's property is not
    // handed over.
    if (out) *out = stored;
    return true;
}

void ZVyxCharacter::ForgetNode(int kind, int index, int subIndex, const ZVyxNode* node)
{
    if (kind == eCharacterLinkCharacter)
    {
        // The node is compared because the slot may hold another one by now, which must stay.
        // RemoveCharacterLink is not called, as the node is already going.
        if (IsNodeId(index) && mLinks[index].mNode == node) mLinks[index].mNode = nullptr;
        return;
    }
    if (mControlSet) mControlSet->ForgetNode(kind, index, subIndex, node);
}

void ZVyxCharacter::SetInput(int inputType, ZVyxObject* object)
{
    if (!object || !mProperties) return;
    const int objectType = GetCharacterInputObjectType(inputType);
    // The object must match the input type: type 1 takes only object type 8. Every early return
    // comes before a list is touched, so a refused call keeps the previous input.
    if (objectType < 0 || object->GetObjectType() != objectType) return;
    ZObject* handler = object->GetPropertyHandler();
    if (!handler) return;
    if (ZPropertyObjectList* source = FindObjectList(mProperties, "SourceObject"))
    {
        // Clearing first keeps the list at one item, and InputOwner reads item 0.
        source->Clear();
        source->Add(handler);
    }
    if (const char* extra = GetCharacterInputExtraListName(inputType))
        if (ZPropertyObjectList* list = FindObjectList(mProperties, extra))
        {
            list->Clear();
            list->Add(handler);
        }
}

// Goes from the first item of "SourceObject" to the object that owns that handler. An empty list,
// or an item of another class, counts as no input.
ZVyxObject* ZVyxCharacter::InputOwner() const
{
    ZPropertyObjectList* source = FindObjectList(mProperties, "SourceObject");
    if (!source || source->GetCount() == 0) return nullptr;
    ZObject* item = source->GetAt(0);
    if (!item || !item->Is(ZClassIdOf_ZVyxPropertyHandler)) return nullptr;
    return static_cast<ZVyxPropertyHandler*>(item)->GetOwnerObject();
}

int ZVyxCharacter::GetInputType() const
{
    ZVyxObject* owner = InputOwner();
    // The type is worked out from the owner at each call, so it cannot disagree with the list: an
    // owner of object type 12 gives 2, no owner gives 4.
    return owner ? GetCharacterInputTypeFromObjectType(owner->GetObjectType()) : kCharacterInputNone;
}

ZVyxObject* ZVyxCharacter::GetInputObject() const
{
    return InputOwner();
}

ZVyxCharacter& ZVyxCharacter::operator=(const ZVyxCharacter& other)
{
    if (this == &other) return *this;
    CopyName(other);
    SetInput(other.GetInputType(), other.GetInputObject());
    for (int id = 0; id < kNodeIdCount; ++id)
    {
        ZVyxCharacterLink copy;
        // Updating the property puts the node into this character's own list, as the copy carries
        // no link property. The node ends up registered with both characters.
        if (other.GetCharacterLink(id, &copy)) SetCharacterLink(id, copy, true);
    }
    *mPropertyValues = *other.mPropertyValues;
    const ZVyxControlSet& from = *other.mControlSet;
    mControlSet->SetType(from.GetType());
    for (int id = 0; id < kNodeIdCount; ++id)
    {
        ZVyxControlSetLink link;
        if (from.GetControlSetLink(id, &link)) mControlSet->SetControlSetLink(id, link);
    }
    for (int id = 0; id < kEffectorCount; ++id)
    {
        ZVyxEffector effector;
        if (from.GetEffector(id, &effector))
            mControlSet->SetEffector(id, effector.mNode,
                                     ZVyxEffectorFlags{effector.mShow, effector.mTActive, effector.mRActive,
                                                       effector.mCandidateTActive},
                                     effector.mCandidateRActive);
        ZVyxNode* aux = nullptr;
        // Only the first auxiliary effector is copied.
        if (from.GetEffectorAux(id, &aux, 1)) mControlSet->SetEffectorAux(id, aux, 1);
    }
    return *this;
}
} // namespace vyxplugins_200602
