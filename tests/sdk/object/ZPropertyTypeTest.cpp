/*
 * Pins the numeric property type codes from two sides: names and codes must be inverses over 0 to
 * 17, and data types looked up by name must map to fixed codes. Several data types share one code,
 * so the second mapping is checked as a round trip only when it starts from a code. Codes appear
 * as literals, so renumbering them fails here.
 */
#include "sdk/object/ZPropertyType.h"

#include <gtest/gtest.h>

using namespace vyxplugins_200602_ZBaselib;

TEST(ZPropertyType, NamesByCode)
{
    const char* expected[] = {"unknown",  "int",      "bool",     "float",     "double", "charptr",
                              "enum",     "ZTime",    "ZString",  "object",    "event",  "stringlist",
                              "Vector4D", "Vector3D", "ColorRGB", "ColorRGBA", "Action", "Reference"};
    // The loop bound 18 is hard-coded, so this stops the test before a shortened list could be
    // read past its end.
    ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), 18u);
    for (int i = 0; i < 18; ++i)
    {
        EXPECT_STREQ(GetPropertyTypeName(i), expected[i]);
        EXPECT_EQ(GetPropertyTypeFromName(expected[i]), i);
    }
    EXPECT_EQ(GetPropertyTypeName(18), nullptr);
    EXPECT_EQ(GetPropertyTypeName(-1), nullptr);
    // A failed lookup gives 0, the same code as "unknown", so the result alone cannot tell the two
    // apart.
    EXPECT_EQ(GetPropertyTypeFromName("Int"), 0); // case-sensitive
    EXPECT_EQ(GetPropertyTypeFromName(nullptr), 0);
}

TEST(ZPropertyType, DataTypeMapping)
{
    struct Case
    {
        const char* dataType;
        int code;
    };
    const Case cases[] = {
        {"Trigger", 16},
        {"Action", 16},
        {"Bool", 2},
        {"Integer", 1},
        {"Color", 14},
        {"ColorAndAlpha", 15},
        {"Enum", 6},
        {"Time", 7},
        {"Real", 4},
        {"Roll", 4},
        {"Visibility", 4},
        {"Lcl Rotation", 13},
        {"HSB", 13},
        {"Lcl Quaternion", 12},
        {"Matrix Rotation", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DataTypeToPropertyType(ZDataType::FindByName(c.dataType)), c.code) << c.dataType;
    EXPECT_EQ(DataTypeToPropertyType(nullptr), 0);

    // Real, Roll and Visibility all map to 4, so the type returned for 4 may be any that maps back
    // to 4.
    const int codes[] = {1, 2, 4, 6, 7, 12, 13, 14, 15, 16};
    for (int code : codes)
    {
        const ZDataType* type = PropertyTypeToDataType(code);
        ASSERT_NE(type, nullptr) << code;
        EXPECT_EQ(DataTypeToPropertyType(type), code);
    }
    // Codes with a name but no data type, such as 3 ("float"), return null just like the
    // out-of-range 18 and -1.
    for (int code : {0, 3, 5, 8, 9, 10, 11, 17, 18, -1})
        EXPECT_EQ(PropertyTypeToDataType(code), nullptr) << code;
}
