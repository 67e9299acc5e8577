#pragma once
// The character: maps each of the 191 character node ids to a scene node (with the offsets and
// rotation space the solver needs), owns a control set and the values of the character property
// definitions, and is fed by an input object. Constraint type 7.
#include "sdk/base/ZgeVector.h"
#include "sdk/character/ZCharacterPropertyValues.h"
#include "sdk/character/ZVyxCharacterProperties.h"
#include "sdk/character/ZVyxConstraint.h"
#include "sdk/character/ZVyxControlSet.h"

namespace vyxplugins_200602
{
class ZVyxNode;

// Rotation limits of a link as the character keeps them: per axis whether the minimum and the
// maximum apply, and the two vectors.
struct ZVyxCharacterLinkLimits
{
    bool mMinActive[3] = {false, false, false};
    bool mMaxActive[3] = {false, false, false};
    ZgeTVector mMin{0.0, 0.0, 0.0, 1.0};
    ZgeTVector mMax{0.0, 0.0, 0.0, 1.0};
};

class ZVyxCharacterLink
{
public:
    ZVyxCharacterLink() { Reset(); }
    ZVyxCharacterLink(const ZVyxCharacterLink& other) { *this = other; }
    // Copies everything but the link property: each record keeps its own.
    ZVyxCharacterLink& operator=(const ZVyxCharacterLink& other);
    void Reset();

    ZVyxNode* mNode;
    ZString mName;
    ZgeTVector mOffsetT;
    ZgeTVector mOffsetR;
    ZgeTVector mOffsetS;
    ZgeTVector mParentROffset;
    bool mHasRotSpace;
    ZVyxCharacterLinkLimits mRLimits;
    ZgeTVector mPreRotation;
    ZgeTVector mPostRotation;
    int mRotOrder;
    double mAxisLen;
    ZPropertyObjectList* mPropertyLink = nullptr;
};

class ZVyxCharacter : public ZVyxConstraint
{
public:
    static constexpr int kNodeIdCount = vyxplugins_200602_ZCharacterDef::kCharacterNodeIdCount;
    enum EInputType
    {
        eInputActor = 0,
        eInputCharacter = 1,
        eInputMarkerSet = 2,
        eInputOutputMarkerSet = 3,
        eInputNone = 4
    };

    ZVyxCharacter(ZVyxSdkManager* manager, const char* name);
    ~ZVyxCharacter() override;
    ZVyxCharacter(const ZVyxCharacter&) = delete;

    void PrepareForDestroy() override;
    int GetObjectType() const override { return eVyxObjectCharacter; }
    ZString GetTypeName() const override { return ZString("Character"); }
    ZStringList GetTypeFlags() const override;
    int GetConstraintType() const override { return eConstraintCharacter; }

    bool SetCharacterLink(int nodeId, const ZVyxCharacterLink& link, bool updateProperty);
    bool GetCharacterLink(int nodeId, ZVyxCharacterLink* out) const;
    ZVyxControlSet& GetControlSet() { return *mControlSet; }
    const ZVyxControlSet& GetControlSet() const { return *mControlSet; }
    ZCharacterPropertyValues& GetPropertyValues() { return *mPropertyValues; }
    const ZCharacterPropertyValues& GetPropertyValues() const { return *mPropertyValues; }
    ZVyxCharacterProperties* GetProperties() const { return mProperties; }

    void SetInput(int inputType, ZVyxObject* object);
    int GetInputType() const;
    ZVyxObject* GetInputObject() const;

    ZVyxCharacter& operator=(const ZVyxCharacter& other);
    // Names, links and control set back to empty; every node lets go of this character.
    void Reset();

    // The link property field of an id's link (the property object fills it); null outside.
    ZVyxCharacterLink* GetLinkRecord(int nodeId);
    // A node registered with this character is going: the place that holds it lets go of it
    // without calling the node back. The link keeps its name.
    void ForgetNode(int kind, int index, int subIndex, const ZVyxNode* node);

private:
    ZVyxObject* InputOwner() const;

    ZVyxCharacterProperties* mProperties = nullptr;
    ZVyxCharacterLink mLinks[kNodeIdCount];
    ZVyxControlSet* mControlSet = nullptr;
    ZCharacterPropertyValues* mPropertyValues = nullptr;
};
} // namespace vyxplugins_200602
