#pragma once
// What a character's property object declares, as data: the 191 value properties in
// registration order (with their accessor-slot order), how each mirrors a character property
// definition, the per-node link property names, the five input and output lists, and the
// 168-row pairing of definitions with property names.
#include "sdk/base/ZString.h"
#include "sdk/character/ZCharacterDef.h"

#include <cstdint>

namespace vyxplugins_200602
{
class ZCharacterPropertyValues;

constexpr int kCharacterDeclaredPropertyCount = 191;
constexpr int kCharacterPropertyMappingCount = 168;
constexpr int kCharacterLinkPropertyCount = 187; // every named node id, "Reference" included
constexpr int kCharacterInputListCount = 5;

enum ECharacterPropertyType : int32_t
{
    eCharacterPropertyBool = 0,
    eCharacterPropertyDouble,
    eCharacterPropertyVector, // x, y, z from three consecutive entries; w = 1
    eCharacterPropertyEnum
};

// How a property's setter behaves.
enum ECharacterPropertyAccess : int32_t
{
    eCharacterPropertyPlain = 0, // stores the member only
    eCharacterPropertyWriteBack, // stores and writes into the definition values
    eCharacterPropertyClamped,   // clamps, then stores and writes
    eCharacterPropertyGetterOnly // bound without a setter; a Set stores, nothing is written
};

// What of its definition entry a property mirrors.
enum ECharacterPropertyMirror : int32_t
{
    eCharacterMirrorNone = 0,
    eCharacterMirrorValue,
    eCharacterMirrorMode
};

struct ZCharacterPropertyDeclaration
{
    const char* mName;
    ECharacterPropertyType mType;
    vyxplugins_200602_ZCharacterDef::ECharacterEnumTable mEnumTable; // enumerations only
    ECharacterPropertyAccess mAccess;
    bool mAnimatable;
    int mEntry; // definition index (the x entry of a vector); -1 for none
    ECharacterPropertyMirror mMirror;
    double mMinimum = 0.0; // clamped properties only
    double mMaximum = 0.0;
    double mDefault = 0.0; // properties without an entry only; the others start from their entry
};

// Registration order; null outside 0 to 190.
const ZCharacterPropertyDeclaration* GetCharacterPropertyDeclaration(int index);
// Registration index of the property of that exact name, -1 when none.
int FindCharacterPropertyDeclaration(const char* name);
// Registration index of the property whose accessors come at position `slot` (0 to 190) of the
// accessor order, which is also the order of the members; -1 outside.
int GetCharacterPropertyIndexOfSlot(int slot);

// What the property takes from a character's values when it is built: component 0 to 2 of a
// vector (3 is w = 1), a value entry (an enumeration truncated to int), a mode (a bool as
// 0 or 1), or the fixed default of a property without an entry.
double ReadCharacterPropertyValue(const ZCharacterPropertyDeclaration& property,
                                  const ZCharacterPropertyValues& values, int component);
// What the property's setter does with a new value: clamps a clamped property, writes a
// write-back or clamped property into its entry (a value with SetValue, a mode with SetMode),
// and answers the value the property then holds (a bool as 0 or 1, an enumeration as an int).
double WriteCharacterPropertyValue(const ZCharacterPropertyDeclaration& property, double value,
                                   ZCharacterPropertyValues& values);

// "%sLink" with the node's name, for the node ids that have one (Reference too); false and the
// name untouched for the others.
bool GetCharacterLinkPropertyName(int nodeId, vyxplugins_200602_ZBaselib::ZString& name);
// The same text, made once for the process (every character's link properties point at it);
// null for a node id without a name.
const char* GetCharacterLinkPropertyName(int nodeId);

// The object lists for the character's input and output, in registration order.
constexpr uint32_t kCharacterListSourceSide = 0x1;
constexpr uint32_t kCharacterListDestinationSide = 0x2;
struct ZCharacterInputList
{
    const char* mName;
    int mConnectFlag;   // of the list's filter
    uint32_t mSideBits; // the one side bit set; the other two cleared
};
const ZCharacterInputList* GetCharacterInputList(int index); // null outside 0 to 4

// Input types of a character: which object type each accepts and which list it fills besides
// "SourceObject". Code 3 is never produced; 4 means no input.
constexpr int kCharacterInputNone = 4;
// 0 for object type 6, 1 for 8 (a character), 2 for 12 (a control-set plug), else 4.
int GetCharacterInputTypeFromObjectType(int objectType);
// The object type input type 0 to 2 accepts; -1 for any other input type.
int GetCharacterInputObjectType(int inputType);
// "Character" for 1, "ControlSet" for 2; null for the others.
const char* GetCharacterInputExtraListName(int inputType);

// One row a mirrored definition entry (126 and 133 to 140 have none), following the grouping
// of the properties.
struct ZCharacterPropertyMapping
{
    const char* mDefinitionName;
    const char* mModePropertyName;  // null for none
    const char* mValuePropertyName; // null for none
    int mComponent;                 // 0 to 2; only vectors use 1 and 2
};
const ZCharacterPropertyMapping* GetCharacterPropertyMapping(int row); // null outside 0 to 167
// The definition of the first row whose value or mode property has that exact name and whose
// component is the one given; false and a null name when none.
bool FindCharacterPropertyDefinitionName(const char* propertyName, int component,
                                         const char*& definitionName);
// The property names and component of the first row of that definition; false when none.
bool FindCharacterPropertyNames(const char* definitionName, const char*& valuePropertyName,
                                const char*& modePropertyName, int& component);
} // namespace vyxplugins_200602
