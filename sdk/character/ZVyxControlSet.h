#pragma once
// The rig through which a character is posed: per node id a control node (control-set links),
// per effector id the effector node with its show and activity flags and up to 14 auxiliary
// effector nodes. Every node it holds is registered on the node with the owning character.
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/base/ZString.h"
#include "sdk/character/ZCharacterDef.h"
#include "sdk/character/ZControlSetTables.h"

#include <cstdint>

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZString;

class ZVyxCharacter;
class ZVyxControlSetPlug;
class ZVyxNode;

class ZVyxControlSetLink
{
public:
    ZVyxControlSetLink() = default;
    ZVyxControlSetLink(ZVyxNode* node, const char* name) : mNode(node), mTemplateName(name) {}
    void Clear()
    {
        mNode = nullptr;
        mTemplateName = "";
    }

    ZVyxNode* mNode = nullptr;
    ZString mTemplateName;
};

struct ZVyxEffector
{
    ZVyxNode* mNode = nullptr;
    bool mShow = true;
    bool mTActive = false;
    bool mRActive = false;
    bool mCandidateTActive = false;
    bool mCandidateRActive = false;
};

// Show, translation active, rotation active, candidate translation active.
struct ZVyxEffectorFlags
{
    bool mShow = true;
    bool mTActive = false;
    bool mRActive = false;
    bool mCandidateTActive = false;
};

class ZVyxControlSet : public vyxplugins_200602_ZBaselib::ZHookAllocated
{
public:
    using EType = int32_t;
    static constexpr int kNodeIdCount = vyxplugins_200602_ZCharacterDef::kCharacterNodeIdCount;
    static constexpr int kEffectorCount = vyxplugins_200602_ZCharacterDef::kEffectorCount;

    ZVyxControlSet();
    ~ZVyxControlSet();
    ZVyxControlSet(const ZVyxControlSet&) = delete;
    ZVyxControlSet& operator=(const ZVyxControlSet&) = delete;

    // Set once by the owning character, right after it made the control set.
    void SetCharacter(ZVyxCharacter* character) { mCharacter = character; }
    ZVyxCharacter* GetCharacter() const { return mCharacter; }

    // Unregisters every node and gives the effectors their defaults; the use-axis flag and the
    // template names of links without a node stay.
    void Reset();

    int SetType(int type) { return mType = type; }
    int GetType() const { return mType; }
    void SetUseAxis(bool on) { mUseAxis = on; }
    bool GetUseAxis() const { return mUseAxis; }
    void SetLockXForm(bool on) { mLockXForm = on; }
    bool GetLockXForm() const { return mLockXForm; }
    void SetLockPick(bool on) { mLockPick = on; }
    bool GetLockPick() const { return mLockPick; }

    // Out-of-range ids and indexes answer false and change nothing.
    bool SetControlSetLink(int nodeId, const ZVyxControlSetLink& link);
    bool GetControlSetLink(int nodeId, ZVyxControlSetLink* out) const;
    bool SetEffector(int effectorId, ZVyxNode* node, ZVyxEffectorFlags flags, bool candidateRActive);
    bool GetEffector(int effectorId, ZVyxEffector* out) const;
    bool SetEffectorAux(int effectorId, ZVyxNode* node, int auxIndex);
    bool GetEffectorAux(int effectorId, ZVyxNode** out, int auxIndex) const;

    void FromControlSetPlug(ZVyxControlSetPlug* plug);
    void ToControlSetPlug(ZVyxControlSetPlug* plug) const;

    // A node registered here is going: the place that holds it lets go without touching it.
    void ForgetNode(int kind, int index, int subIndex, const ZVyxNode* node);

private:
    void Register(ZVyxNode* node, int kind, int index, int subIndex);
    void Unregister(ZVyxNode* node, int kind, int index, int subIndex);
    void ResetEffector(int effectorId);

    ZVyxCharacter* mCharacter = nullptr;
    EType mType = 0;
    bool mUseAxis = true;
    bool mLockXForm = false;
    bool mLockPick = false;
    ZVyxControlSetLink mLinks[kNodeIdCount];
    ZVyxEffector mEffectors[kEffectorCount];
    ZVyxNode* mAuxEffectors[kEffectorCount][kEffectorAuxiliaryCount] = {};
};
} // namespace vyxplugins_200602
