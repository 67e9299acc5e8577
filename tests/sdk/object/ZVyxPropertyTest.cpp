/*
 * Exercises the property handle in its two states: as a free-standing record of name, type, limits
 * and flags, and as a wrapper that passes calls on to a ZProperty. AddUserProperty moves a handle
 * from the first state to the second by creating the property in a handler and making that handler
 * the owner. Value changes then reach the handler through OnPropertyChanged, which the tests
 * count.
 */
#include "ObjectTestSupport.h"

#include "sdk/object/ZDataType.h"
#include "sdk/object/ZVyxProperty.h"
#include "sdk/object/ZVyxPropertyHandler.h"

#include <cmath>

using namespace objtest;
using vyxplugins_200602::ZVyxColor;
using vyxplugins_200602::ZVyxProperty;
using vyxplugins_200602::ZVyxPropertyHandler;

namespace
{
using ZVyxPropertyTest = ObjectModelTest;

// Minimal concrete handler that counts notifications; it returns null as its owner object, so
// these tests cover handlers that stand alone.
class Handler : public ZVyxPropertyHandler
{
public:
    int mChanges = 0;
    void OnPropertyChanged(ZVyxProperty*) override { ++mChanges; }
    vyxplugins_200602::ZVyxObject* GetOwnerObject() override { return nullptr; }
};

TEST_F(ZVyxPropertyTest, TypeNamesAreCaseSensitive)
{
    ZVyxProperty real(nullptr, "P", "Real", "");
    // User property types have their own numbering: Real is 2 here, while DataTypeToPropertyType
    // gives 4 for the data type of that name.
    EXPECT_EQ(real.GetUserPropertyType(), 2);
    EXPECT_STREQ(ZVyxProperty::GetUserPropertyTypeName(real.GetUserPropertyType()), "Real");
    ZVyxProperty lower(nullptr, "P", "real", "");
    // An unmatched name is accepted as type 0, which has a printable name, whereas a code outside
    // the table, such as 7, yields null.
    EXPECT_EQ(lower.GetUserPropertyType(), 0);
    EXPECT_STREQ(ZVyxProperty::GetUserPropertyTypeName(0), "Unidentified");
    EXPECT_EQ(ZVyxProperty::GetUserPropertyTypeName(7), nullptr);
    EXPECT_EQ(ZVyxProperty::TypeFromName(nullptr), 0);
}

TEST_F(ZVyxPropertyTest, UserRecordLimitsAndFlags)
{
    ZVyxProperty handle(nullptr, "Weight", 2, "", 0);
    // The limits start at minus and plus infinity, so a new record restricts nothing until
    // SetLimits is called.
    EXPECT_EQ(handle.GetLowerLimit(), -HUGE_VAL);
    EXPECT_EQ(handle.GetUpperLimit(), HUGE_VAL);
    handle.SetLimits(0, 10);
    EXPECT_EQ(handle.GetLowerLimit(), 0.0);
    EXPECT_EQ(handle.GetUpperLimit(), 10.0);
    handle.SetFlag(8, true);
    EXPECT_TRUE(handle.GetFlag(8));
    // Passing true falls back to the name when the label is empty; passing false returns the empty
    // label as it is.
    EXPECT_STREQ(handle.GetLabel(true).Buffer(), "Weight");
    EXPECT_STREQ(handle.GetLabel(false).Buffer(), "");
    // Without a property the value setters do nothing and the getters leave the output alone.
    handle.SetDouble(4.0);
    // Starting from 7.0 shows that the getter neither returns the 4.0 just set nor writes a zero.
    double out = 7.0;
    handle.GetDouble(out);
    EXPECT_EQ(out, 7.0);
}

TEST_F(ZVyxPropertyTest, ColorsClampAndKeepAlphaOne)
{
    Handler handler;
    ZProperty* rgb =
        handler.CreateProperty("C", ePropertyTypeColorRGB, nullptr, false, false, nullptr, false);
    ZProperty* rgba =
        handler.CreateProperty("A", ePropertyTypeColorRGBA, nullptr, false, false, nullptr, false);
    ZVyxProperty h1(nullptr, rgb), h2(nullptr, rgba);
    h1.SetOwner(&handler);
    h1.SetVector3(2, 0.5, -1);
    double x = 0, y = 0, z = 0;
    h1.GetVector3(x, y, z);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 0.5);
    EXPECT_EQ(z, 0.0);
    // The notification is per call: one SetVector3 with three components counts once.
    EXPECT_EQ(handler.mChanges, 1);
    h2.SetColor(ZVyxColor(0.1, 0.2, 0.3, 0.4));
    double values[4] = {};
    rgba->GetValueAsDoubles(values);
    // The given alpha of 0.4 is dropped and 1.0 is stored in the fourth component.
    EXPECT_EQ(values[3], 1.0);
    // Alpha 0.25 differs from both the 0.4 passed in and the 1.0 stored, so finding it afterwards
    // proves that GetColor writes only red, green and blue.
    ZVyxColor out(0, 0, 0, 0.25);
    h2.GetColor(out);
    EXPECT_EQ(out.mRed, 0.1);
    EXPECT_EQ(out.mAlpha, 0.25);
}

TEST_F(ZVyxPropertyTest, EnumValues)
{
    Handler handler;
    ZProperty* e = handler.CreateProperty("E", ePropertyTypeEnum, nullptr, false, false, nullptr, false);
    ZProperty* d = handler.CreateProperty("D", ePropertyTypeDouble, nullptr, false, false, nullptr, false);
    ZVyxProperty handle(nullptr, e), other(nullptr, d);
    // A count or index of -1 means the property is not an enum, which keeps it distinct from 0, an
    // enum with no values yet.
    EXPECT_EQ(other.AddEnumValue("x"), -1);
    EXPECT_EQ(other.GetEnumCount(), -1);
    EXPECT_EQ(handle.GetEnumCount(), 0);
    EXPECT_EQ(handle.AddEnumValue("Red"), 0);
    // The empty string is refused and takes no position, so "Blue" lands at index 1.
    EXPECT_EQ(handle.AddEnumValue(""), -1);
    handle.AddEnumValue("Blue");
    // Inserting at 1 turns Red, Blue into Red, Green, Blue; index 9 is past the end and ignored,
    // then Red is replaced in place, leaving three values.
    handle.InsertEnumValue(1, "Green");
    handle.InsertEnumValue(9, "Nope");
    handle.SetEnumValue(0, "Crimson");
    EXPECT_EQ(handle.GetEnumCount(), 3);
    EXPECT_STREQ(handle.GetEnumValue(0).Buffer(), "Crimson");
    EXPECT_STREQ(handle.GetEnumValue(1).Buffer(), "Green");
    EXPECT_STREQ(handle.GetEnumValue(5).Buffer(), "");
    // Removal moves later values down by one, so Green goes from index 1 to 0 and indexes held by
    // callers go stale.
    handle.RemoveEnumValue(0);
    EXPECT_STREQ(handle.GetEnumValue(0).Buffer(), "Green");
}

TEST_F(ZVyxPropertyTest, FlagsReachTheProperty)
{
    Handler handler;
    ZProperty* p = handler.CreateProperty("P", ePropertyTypeInt, nullptr, false, false, nullptr, false);
    ZVyxProperty handle(nullptr, p);
    // With a property attached, the flag is written to the property itself, so its own
    // IsUserProperty sees the change.
    handle.SetFlag(2, true);
    EXPECT_TRUE(p->IsUserProperty());
    EXPECT_TRUE(handle.GetFlag(2));
    EXPECT_FALSE(handle.GetFlag(8));
    EXPECT_STREQ(handle.GetLabel(true).Buffer(), "P");
    // The handle was given no type; 4 is derived from the wrapped int property.
    EXPECT_EQ(handle.GetUserPropertyType(), 4);
}

TEST_F(ZVyxPropertyTest, AddUserPropertyMakesARealProperty)
{
    Handler handler;
    ZVyxProperty handle(nullptr, "Speed", 2, "", 1 | 2);
    ASSERT_TRUE(handler.AddUserProperty(&handle));
    ZProperty* p = handle.GetProperty();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetPropertyType(), ePropertyTypeDouble);
    EXPECT_STREQ(p->GetDataType()->GetName(), "Real");
    EXPECT_TRUE(p->IsAnimatable());
    EXPECT_TRUE(p->IsAnimated());
    EXPECT_TRUE(p->IsUserProperty());
    EXPECT_STREQ(p->GetLabel(), "Speed");
    EXPECT_EQ(handle.GetOwner(), &handler);
    // A handle that already has a property is refused, so adding it twice cannot create a second
    // one.
    EXPECT_FALSE(handler.AddUserProperty(&handle));
    // The same setter that did nothing on a bare record now stores the value and notifies the
    // owner once.
    handle.SetDouble(3.5);
    EXPECT_EQ(handler.mChanges, 1);

    ZVyxProperty unknown(nullptr, "U", "Unidentified", "");
    EXPECT_FALSE(handler.AddUserProperty(&unknown));
    EXPECT_FALSE(handler.AddUserProperty(nullptr));
    // The pointer is taken by reference and set to null on success, while a pointer that is
    // already null returns false.
    EXPECT_TRUE(handler.DestroyProperty(p));
    EXPECT_EQ(p, nullptr);
    ZProperty* none = nullptr;
    EXPECT_FALSE(handler.DestroyProperty(none));
}

TEST_F(ZVyxPropertyTest, HandlerDestroyNeedsTheFlagAndAnimatedCreation)
{
    // Allocated with new because a successful Destroy ends the object's life. With the flag off,
    // Destroy does nothing, so the handler stays usable for the checks below.
    Handler* handler = new Handler;
    handler->SetDestroyable(false);
    handler->Destroy();
    EXPECT_TRUE(handler->Is(ZClassIdOf_ZVyxPropertyHandler));
    EXPECT_TRUE(handler->Is(kClassIdZObject));
    ZProperty* p = vyxplugins_200602::CreateAnimatedProperty(handler, "Lcl Translation", "Lcl Translation");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetPropertyType(), ePropertyTypeVector3D);
    EXPECT_TRUE(p->IsAnimatable() && p->IsAnimated());
    // An unknown data type name yields null and no property.
    EXPECT_EQ(vyxplugins_200602::CreateAnimatedProperty(handler, "X", "NoSuchType"), nullptr);
    ZProperty* anim = handler->CreateProperty("A", ePropertyTypeDouble, nullptr, true, false, nullptr, false);
    EXPECT_TRUE(anim->IsAnimatable());
    // Destruction comes last because it needs the flag on and nothing may use the handler
    // afterwards.
    handler->SetDestroyable(true);
    handler->Destroy();
}
} // namespace
