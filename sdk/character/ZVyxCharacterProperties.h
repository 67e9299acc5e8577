#pragma once
// The property object of a character: the 191 declared properties of the character property
// table, one object list per named node id ("%sLink") through which the links connect their
// nodes, and the five input and output lists.
#include "sdk/character/ZCharacterDef.h"
#include "sdk/character/ZCharacterPropertyTable.h"
#include "sdk/character/ZVyxConstraint.h"

namespace vyxplugins_200602
{
class ZVyxCharacter;

class ZVyxCharacterProperties : public ZVyxConstraintProperty
{
public:
    static constexpr int kBoolCount = 26;
    static constexpr int kDoubleCount = 137;
    static constexpr int kEnumCount = 26;
    static constexpr int kVectorCount = 2;

    explicit ZVyxCharacterProperties(ZVyxCharacter* owner);
    ~ZVyxCharacterProperties() override;
    VYX_DECLARE_CLASS_IDENTITY()
    static int GetRunTimeClassId();

    bool HandleEvent(const ZPlugChain* chain, int code, ZPlug* plug, int index, ZPlug* other, int flags,
                     void* data) override;

    // The character that owns this object; null once it has let go (it is being destroyed).
    ZVyxCharacter* GetCharacter() const { return mCharacter; }
    void ForgetCharacter() { mCharacter = nullptr; }

    // The declared property at a registration index (0 to 190), null outside.
    ZProperty* GetDeclaredProperty(int index) const;
    // The input and output lists in registration order ("SourceObject" ... "ControlSet").
    ZPropertyObjectList* GetInputList(int index);

    // The accessor slots, one instantiation per slot (the order of the members): a setter
    // behaves as the kind of its property says, a getter answers the member.
    template <int S> double GetNumber() { return ReadSlot(S); }
    template <int S> void SetNumber(double value) { WriteSlot(S, value); }
    template <int S> bool GetSwitch() { return ReadSlot(S) != 0.0; }
    template <int S> void SetSwitch(bool value) { WriteSlot(S, value ? 1.0 : 0.0); }
    template <int S> int GetChoice() { return static_cast<int>(ReadSlot(S)); }
    template <int S> void SetChoice(int value) { WriteSlot(S, value); }
    template <int S> ZgeTVector GetVectorValue() { return ReadVectorSlot(S); }
    // The value names of each enumeration table.
    template <int T> const char* GetEnumValueName(int value)
    {
        return vyxplugins_200602_ZCharacterDef::GetCharacterEnumValueName(
            static_cast<vyxplugins_200602_ZCharacterDef::ECharacterEnumTable>(T), value);
    }

private:
    struct Slot
    {
        const ZCharacterPropertyDeclaration* mDeclaration;
        ZProperty* mProperty;
        double mValue; // the member of a writable property; getter-only ones keep theirs in the property
    };

    void DeclareProperties();
    void CreateLinkProperties();
    void DeclareInputLists();
    ZProperty* TakeProperty(ECharacterPropertyType type);
    double ReadSlot(int slot);
    void WriteSlot(int slot, double value);
    ZgeTVector ReadVectorSlot(int slot);
    // The link event of a node connected to or disconnected from the link property of an id.
    void OnLinkEvent(ZPropertyObjectList* list, bool connected, ZPlug* other);

    Slot mSlots[kCharacterDeclaredPropertyCount] = {};
    int mSlotOfDeclaration[kCharacterDeclaredPropertyCount] = {};
    ZPropertyTemplate<bool> mBools[kBoolCount];
    ZPropertyTemplate<double> mDoubles[kDoubleCount];
    ZPropertyTemplate<int> mEnums[kEnumCount];
    ZPropertyTemplate<ZgeTVector> mVectors[kVectorCount];
    int mUsed[4] = {};
    ZPropertyObjectList mInputLists[kCharacterInputListCount];
    ZVyxCharacter* mCharacter;
};
} // namespace vyxplugins_200602
