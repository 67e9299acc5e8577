#pragma once
// Value type codes of properties, their names (as the VYX file stores them) and the mapping
// between codes and data types.
#include "sdk/object/ZDataType.h"

namespace vyxplugins_200602_ZBaselib
{

enum EPropertyType
{
    ePropertyTypeUnknown = 0,
    ePropertyTypeInt = 1,
    ePropertyTypeBool = 2,
    ePropertyTypeFloat = 3,
    ePropertyTypeDouble = 4,
    ePropertyTypeCharPtr = 5,
    ePropertyTypeEnum = 6,
    ePropertyTypeTime = 7,
    ePropertyTypeString = 8,
    ePropertyTypeObject = 9,
    ePropertyTypeEvent = 10,
    ePropertyTypeStringList = 11,
    ePropertyTypeVector4D = 12,
    ePropertyTypeVector3D = 13,
    ePropertyTypeColorRGB = 14,
    ePropertyTypeColorRGBA = 15,
    ePropertyTypeAction = 16,
    ePropertyTypeReference = 17,
    ePropertyTypeCount = 18
};

// The name of a code ("unknown", "int", ... "Reference"); null outside 0 .. 17.
const char* GetPropertyTypeName(int code);
// The first code whose name equals the text exactly (case-sensitive); 0 when none does.
int GetPropertyTypeFromName(const char* text);
// Null gives 0; Action 16, Bool 2, Integer 1, Color 14, ColorAndAlpha 15, Enum 6; otherwise by
// base type: Time 7, Number 4, Vector 13, Vector4 12, Matrix 0.
int DataTypeToPropertyType(const ZDataType* type);
// 1 Integer, 2 Bool, 4 Number, 6 Enum, 7 Time, 12 Vector4, 13 Vector, 14 Color,
// 15 ColorAndAlpha, 16 Action; null for other codes.
ZDataType* PropertyTypeToDataType(int code);

} // namespace vyxplugins_200602_ZBaselib
