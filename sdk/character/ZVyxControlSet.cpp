/*
 * Keeps the rig's nodes in three tables (links by node id, effectors by effector id, auxiliary
 * effectors by effector id and slot) and mirrors each stored node with a link on the node itself.
 * The set methods follow one sequence: unregister the old node, store the new one, register it.
 * ForgetNode works from the other side and empties a slot when its node goes away. Registration
 * needs the character, so SetCharacter has to come before nodes are stored. The two plug methods
 * copy the type, the use-axis flag and the nodes to and from tagged property lists.
 */
#include "sdk/character/ZVyxControlSet.h"

#include "sdk/character/ZVyxControlSetPlug.h"
#include "sdk/object/ZPropertyList.h"
#include "sdk/object/ZVyxPropertyHandler.h"
#include "sdk/scene/ZVyxNode.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
bool IsNodeId(int id)
{
    // Guards the array access in the callers. The tag -1, which the plug gives for a bad list
    // index, is refused here.
    return id >= 0 && id < ZVyxControlSet::kNodeIdCount;
}

bool IsEffectorId(int id)
{
    return id >= 0 && id < ZVyxControlSet::kEffectorCount;
}

bool IsAuxIndex(int index)
{
    // Callers count auxiliary effectors from 1, while the array counts from 0: index 1 is slot 0
    // and index 14 is slot 13. Index 0 is refused because position 0 in a plug list is the
    // effector itself.
    return index >= 1 && index <= kEffectorAuxiliaryCount;
}

ZVyxNode* NodeOfItem(ZObject* item)
{
    // The class test must come before the cast, since a list item may be another kind of object.
    // The owner's type is then tested for the same reason before it is taken as a node.
    if (!item || !item->Is(ZClassIdOf_ZVyxPropertyHandler)) return nullptr;
    ZVyxObject* owner = static_cast<ZVyxPropertyHandler*>(item)->GetOwnerObject();
    return owner && owner->GetObjectType() == eVyxObjectNode ? static_cast<ZVyxNode*>(owner) : nullptr;
}
} // namespace

ZVyxControlSet::ZVyxControlSet()
{
    // No character or node is set yet, so nothing is unregistered; the call is needed to load the
    // default flags of the effectors.
    Reset();
}

ZVyxControlSet::~ZVyxControlSet()
{
    // Takes the links off the nodes, which would otherwise keep pointing to the character. The
    // character pointer is passed along here, so it must still be valid.
    Reset();
}

void ZVyxControlSet::Register(ZVyxNode* node, int kind, int index, int subIndex)
{
    // A null node is ignored, so callers can pass an empty slot unchecked. Without a character no
    // link is made, and storing the node does not add one later.
    if (node && mCharacter) node->AddCharacterLink(mCharacter, kind, index, subIndex);
}

void ZVyxControlSet::Unregister(ZVyxNode* node, int kind, int index, int subIndex)
{
    if (node && mCharacter) node->RemoveCharacterLink(mCharacter, kind, index, subIndex);
}

void ZVyxControlSet::ResetEffector(int effectorId)
{
    // The defaults depend on the effector id, so a reset effector can differ from one emptied by
    // SetEffector, which gets the struct's initial values.
    const ZEffectorFlags flags = GetEffectorDefaultFlags(effectorId);
    ZVyxEffector& effector = mEffectors[effectorId];
    effector.mNode = nullptr;
    effector.mShow = flags.mShow;
    effector.mTActive = flags.mTranslationActive;
    effector.mRActive = flags.mRotationActive;
    effector.mCandidateTActive = flags.mCandidateTranslationActive;
    effector.mCandidateRActive = flags.mCandidateRotationActive;
}

void ZVyxControlSet::Reset()
{
    mType = 0;
    mLockXForm = false;
    mLockPick = false;
    for (int id = 0; id < kNodeIdCount; ++id)
    {
        if (!mLinks[id].mNode) continue;
        Unregister(mLinks[id].mNode, eCharacterLinkControlSet, id, 0);
        mLinks[id].Clear();
    }
    for (int id = 0; id < kEffectorCount; ++id)
    {
        // Must come before ResetEffector, which sets the node pointer to null and would leave the
        // node's link behind.
        Unregister(mEffectors[id].mNode, eCharacterLinkEffector, id, 0);
        ResetEffector(id);
        for (int aux = 1; aux <= kEffectorAuxiliaryCount; ++aux)
        {
            // The slot number, not the index counted from 1, is registered: auxiliary 3 is
            // registered as 2. SetEffectorAux and ForgetNode use the same number, and the links
            // would not match otherwise.
            Unregister(mAuxEffectors[id][aux - 1], eCharacterLinkEffectorAux, id, aux - 1);
            mAuxEffectors[id][aux - 1] = nullptr;
        }
    }
}

bool ZVyxControlSet::SetControlSetLink(int nodeId, const ZVyxControlSetLink& link)
{
    if (!IsNodeId(nodeId)) return false;
    ZVyxControlSetLink& stored = mLinks[nodeId];
    Unregister(stored.mNode, eCharacterLinkControlSet, nodeId, 0);
    // A link is empty when it has neither node nor name. One with a name alone is stored and is
    // reported by GetControlSetLink.
    if (!link.mNode && link.mTemplateName.IsEmpty())
    {
        stored.Clear();
        return true;
    }
    stored.mNode = link.mNode;
    stored.mTemplateName = link.mTemplateName;
    Register(stored.mNode, eCharacterLinkControlSet, nodeId, 0);
    return true;
}

bool ZVyxControlSet::GetControlSetLink(int nodeId, ZVyxControlSetLink* out) const
{
    if (!IsNodeId(nodeId)) return false;
    const ZVyxControlSetLink& stored = mLinks[nodeId];
    // On failure the output is left untouched. A null output is allowed and turns the call into a
    // test for presence.
    if (!stored.mNode && stored.mTemplateName.IsEmpty()) return false;
    if (out) *out = stored;
    return true;
}

bool ZVyxControlSet::SetEffector(int effectorId, ZVyxNode* node, ZVyxEffectorFlags flags,
                                 bool candidateRActive)
{
    if (!IsEffectorId(effectorId)) return false;
    ZVyxEffector& effector = mEffectors[effectorId];
    // Done even if the same node is set again; it is registered anew below, so its link is not
    // doubled.
    Unregister(effector.mNode, eCharacterLinkEffector, effectorId, 0);
    if (!node)
    {
        effector = ZVyxEffector();
        return true;
    }
    effector.mNode = node;
    effector.mShow = flags.mShow;
    effector.mTActive = flags.mTActive;
    effector.mRActive = flags.mRActive;
    effector.mCandidateTActive = flags.mCandidateTActive;
    // Passed separately because ZVyxEffectorFlags has no field for it.
    effector.mCandidateRActive = candidateRActive;
    Register(node, eCharacterLinkEffector, effectorId, 0);
    return true;
}

bool ZVyxControlSet::GetEffector(int effectorId, ZVyxEffector* out) const
{
    if (!IsEffectorId(effectorId) || !mEffectors[effectorId].mNode) return false;
    if (out) *out = mEffectors[effectorId];
    return true;
}

bool ZVyxControlSet::SetEffectorAux(int effectorId, ZVyxNode* node, int auxIndex)
{
    if (!IsEffectorId(effectorId) || !IsAuxIndex(auxIndex)) return false;
    // A reference to the slot, so the assignment below changes the table. A null node empties the
    // slot, since Register ignores null.
    ZVyxNode*& stored = mAuxEffectors[effectorId][auxIndex - 1];
    Unregister(stored, eCharacterLinkEffectorAux, effectorId, auxIndex - 1);
    stored = node;
    Register(node, eCharacterLinkEffectorAux, effectorId, auxIndex - 1);
    return true;
}

bool ZVyxControlSet::GetEffectorAux(int effectorId, ZVyxNode** out, int auxIndex) const
{
    if (!IsEffectorId(effectorId) || !IsAuxIndex(auxIndex)) return false;
    ZVyxNode* node = mAuxEffectors[effectorId][auxIndex - 1];
    if (!node) return false;
    if (out) *out = node;
    return true;
}

// Each case compares the stored pointer first, so a late call for an old node does not disturb a
// slot that has been filled again. A link loses just its node and keeps its template name, while
// an effector goes back to the struct's initial values.
void ZVyxControlSet::ForgetNode(int kind, int index, int subIndex, const ZVyxNode* node)
{
    switch (kind)
    {
    case eCharacterLinkControlSet:
        if (IsNodeId(index) && mLinks[index].mNode == node) mLinks[index].mNode = nullptr;
        break;
    case eCharacterLinkEffector:
        if (IsEffectorId(index) && mEffectors[index].mNode == node) mEffectors[index] = ZVyxEffector();
        break;
    case eCharacterLinkEffectorAux:
        // The subindex counts from 0 and the check from 1, hence the addition: 13 becomes 14 and
        // passes, 14 becomes 15 and is refused.
        if (IsEffectorId(index) && IsAuxIndex(subIndex + 1) && mAuxEffectors[index][subIndex] == node)
            mAuxEffectors[index][subIndex] = nullptr;
        break;
    default:
        break;
    }
}

void ZVyxControlSet::FromControlSetPlug(ZVyxControlSetPlug* plug)
{
    ZVyxControlSetPlugProperties* properties = plug ? plug->GetProperties() : nullptr;
    if (!properties) return;
    // Comes after the null tests, so a missing plug leaves the control set as it was. It also
    // switches both locks off, and the plug does not bring them back.
    Reset();
    SetType(properties->GetControlSetType());
    SetUseAxis(properties->GetUseAxis());
    for (int i = 0; i < properties->GetLinkListCount(); ++i)
    {
        int tag = -1;
        ZPropertyObjectList* list = properties->GetLinkList(i, tag);
        // A link takes one node, so the first item alone is read. An empty list or an item that is
        // not a node gives null.
        ZVyxNode* node = list && list->GetCount() > 0 ? NodeOfItem(list->GetAt(0)) : nullptr;
        SetControlSetLink(tag, ZVyxControlSetLink(node, ""));
    }
    for (int i = 0; i < properties->GetEffectorListCount(); ++i)
    {
        int tag = -1;
        ZPropertyObjectList* list = properties->GetEffectorList(i, tag);
        const int count = list ? list->GetCount() : 0;
        for (int j = 0; j < count; ++j)
        {
            ZVyxNode* node = NodeOfItem(list->GetAt(j));
            // The position in the list decides the role: item 0 is the effector and item 3 becomes
            // auxiliary 3, stored in slot 2. Items past 14 are refused by SetEffectorAux. The
            // lists carry no flags, so the struct's initial values are used.
            if (j == 0)
                SetEffector(tag, node, ZVyxEffectorFlags(), false);
            else
                SetEffectorAux(tag, node, j);
        }
    }
}

void ZVyxControlSet::ToControlSetPlug(ZVyxControlSetPlug* plug) const
{
    ZVyxControlSetPlugProperties* properties = plug ? plug->GetProperties() : nullptr;
    if (!properties) return;
    properties->SetControlSetType(mType);
    properties->SetUseAxis(mUseAxis);
    for (int i = 0; i < properties->GetLinkListCount(); ++i)
    {
        int tag = -1;
        ZPropertyObjectList* list = properties->GetLinkList(i, tag);
        if (!list) continue;
        // Clearing first means that a link without a node ends up as an empty list and does not
        // keep an earlier item.
        list->Clear();
        ZObject* handler =
            IsNodeId(tag) && mLinks[tag].mNode ? mLinks[tag].mNode->GetPropertyHandler() : nullptr;
        if (handler) list->SetAt(0, handler);
    }
    for (int i = 0; i < properties->GetEffectorListCount(); ++i)
    {
        int tag = -1;
        ZPropertyObjectList* list = properties->GetEffectorList(i, tag);
        if (!list) continue;
        list->Clear();
        if (!IsEffectorId(tag)) continue;
        // The effector has to be added before the auxiliaries, because FromControlSetPlug reads
        // item 0 as the effector.
        if (ZVyxNode* node = mEffectors[tag].mNode) list->Add(node->GetPropertyHandler());
        for (ZVyxNode* node : mAuxEffectors[tag])
            if (node) list->Add(node->GetPropertyHandler());
    }
}
} // namespace vyxplugins_200602
