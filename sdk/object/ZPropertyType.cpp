/*
 * Translates property type codes to and from their names and data types. Names come from a table
 * indexed by code, while data types are matched by pointer against the shared global types. The
 * two data type mappings are not exact inverses, because several types can lead to one code.
 */
#include "sdk/object/ZPropertyType.h"

#include <cstring>

namespace vyxplugins_200602_ZBaselib
{

namespace
{
// Indexed by EPropertyType, so the order must match the enum. A code added there without a name
// here would leave a null entry, which the strcmp in GetPropertyTypeFromName cannot take.
constexpr const char* kPropertyTypeNames[ePropertyTypeCount] = {
    "unknown", "int",   "bool",       "float",    "double",   "charptr",  "enum",      "ZTime",  "ZString",
    "object",  "event", "stringlist", "Vector4D", "Vector3D", "ColorRGB", "ColorRGBA", "Action", "Reference",
};
} // namespace

const char* GetPropertyTypeName(int code)
{
    return (code >= 0 && code < ePropertyTypeCount) ? kPropertyTypeNames[code] : nullptr;
}

int GetPropertyTypeFromName(const char* text)
{
    if (!text) return ePropertyTypeUnknown;
    for (int i = 0; i < ePropertyTypeCount; ++i)
        if (std::strcmp(kPropertyTypeNames[i], text) == 0) return i;
    return ePropertyTypeUnknown;
}

int DataTypeToPropertyType(const ZDataType* type)
{
    if (!type) return ePropertyTypeUnknown;
    if (type == gDataTypeAction) return ePropertyTypeAction;
    if (type == gDataTypeBool) return ePropertyTypeBool;
    if (type == gDataTypeInteger) return ePropertyTypeInt;
    if (type == gDataTypeColor) return ePropertyTypeColorRGB;
    if (type == gDataTypeColorAndAlpha) return ePropertyTypeColorRGBA;
    if (type == gDataTypeEnum) return ePropertyTypeEnum;
    // Types not matched exactly above are sorted by their base type. The detail is lost on the way
    // back: such a type based on gDataTypeNumber gives Double, and Double gives gDataTypeNumber
    // itself.
    const ZDataType* kind = type->GetBaseType();
    if (kind == gDataTypeTime) return ePropertyTypeTime;
    if (kind == gDataTypeNumber) return ePropertyTypeDouble;
    if (kind == gDataTypeVector) return ePropertyTypeVector3D;
    if (kind == gDataTypeVector4) return ePropertyTypeVector4D;
    return ePropertyTypeUnknown;
}

ZDataType* PropertyTypeToDataType(int code)
{
    switch (code)
    {
    case ePropertyTypeInt:
        return gDataTypeInteger;
    case ePropertyTypeBool:
        return gDataTypeBool;
    case ePropertyTypeDouble:
        return gDataTypeNumber;
    case ePropertyTypeEnum:
        return gDataTypeEnum;
    case ePropertyTypeTime:
        return gDataTypeTime;
    case ePropertyTypeVector4D:
        return gDataTypeVector4;
    case ePropertyTypeVector3D:
        return gDataTypeVector;
    case ePropertyTypeColorRGB:
        return gDataTypeColor;
    case ePropertyTypeColorRGBA:
        return gDataTypeColorAndAlpha;
    case ePropertyTypeAction:
        return gDataTypeAction;
    default:
        return nullptr;
    }
}

} // namespace vyxplugins_200602_ZBaselib
