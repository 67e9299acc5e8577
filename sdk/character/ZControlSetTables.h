#pragma once
// The fixed parts of a control set and of its plug form: effector defaults, the kinds of node
// registration, and the 233 properties of a control-set plug.
#include <cstdint>

namespace vyxplugins_200602
{
constexpr int kEffectorAuxiliaryCount = 14; // auxiliary indexes 1 to 14

// Where a node is registered with a character: {character, type, index, sub-index}.
enum ECharacterLinkType : int32_t
{
    eCharacterLinkCharacter = 0,  // index = node id, sub-index 0
    eCharacterLinkControlSet = 1, // index = node id, sub-index 0
    eCharacterLinkEffector = 2,   // index = effector id, sub-index 0
    eCharacterLinkEffectorAux = 3 // index = effector id, sub-index = auxiliary index - 1
};

struct ZEffectorFlags
{
    bool mShow;
    bool mTranslationActive;
    bool mRotationActive;
    bool mCandidateTranslationActive;
    bool mCandidateRotationActive;
};
// The flags an effector has after construction and after every reset: show on and all
// activity off, except for the hips, ankles and wrists. Outside 0 to 43, show on, all off.
ZEffectorFlags GetEffectorDefaultFlags(int effectorId);

constexpr int kControlSetPlugPropertyCount = 233;
constexpr int kControlSetPlugNodeListMaximum = 1;
constexpr int kControlSetPlugEffectorListMaximum = 1 + kEffectorAuxiliaryCount;
constexpr uint32_t kControlSetPlugListSideBits = 0x3; // source and destination; 0x4 cleared

enum EControlSetPlugPropertyKind : int32_t
{
    eControlSetPlugUseAxis = 0, // declared bool, default true
    eControlSetPlugType,        // declared enumeration, default 0, no value names
    eControlSetPlugNodeList,    // one per named node id, tagged with the id
    eControlSetPlugEffectorList // one per effector id, tagged with the id
};

struct ZControlSetPlugProperty
{
    const char* mName;
    EControlSetPlugPropertyKind mKind;
    int mTag;            // node id or effector id; -1 for the two declared properties
    int mMaximumObjects; // lists only; 0 for the declared properties
};
// The plug's properties in registration order: "UseAxis", "ControlSetType", the 187 node
// lists in increasing node-id order, the 44 effector lists in id order. False outside 0 to 232.
bool GetControlSetPlugProperty(int index, ZControlSetPlugProperty& property);
} // namespace vyxplugins_200602
