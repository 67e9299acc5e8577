/*
 * Exercises the properties of ZObject from the outside: tests make properties by type code, act on
 * them, then read names, values, counts and connections back. CreateProperty returns a plain
 * ZProperty pointer, which is cast to ZPropertyTemplate of the matching value type where a typed
 * Get or Set is needed, so the cast must agree with the type code. Its arguments after the data
 * type are animatable, user property, source to reference, and whether a property already bearing
 * the name is returned instead of a numbered new one. Objects live on the stack and share nothing
 * between tests; pointers to dynamic properties die with them.
 */
#include "ObjectTestSupport.h"

#include "sdk/base/ZStringList.h"
#include "sdk/object/ZDataType.h"
#include "sdk/object/ZObjectList.h"
#include "tests/support/CappedHooks.h"

#include <cmath>
#include <vector>

using namespace objtest;

namespace
{
using ZPropertyTest = ObjectModelTest;

// A properties class with a declared property bound to a getter and a setter.
class Bound : public ZObject
{
public:
    // Starts away from zero, so a first Get of 3.0 shows that the getter was called.
    double mSpeed = 3.0;
    double GetSpeed() { return mSpeed; }
    // Doubles its input so that the value handed to Set and the value read back differ: 5.0 leaves
    // mSpeed at 10.0.
    void SetSpeed(double value) { mSpeed = value * 2.0; }
    const char* EnumName(int index) { return index == 0 ? "Zero" : nullptr; }

    // These two are members of the object, not made by CreateProperty, and so report false from
    // IsDynamic.
    ZPropertyTemplate<double> mSpeedProperty;
    ZPropertyTemplate<int> mModeProperty;
    Bound()
    {
        mSpeedProperty.BindTo("Speed", this, &Bound::GetSpeed, &Bound::SetSpeed);
        AddProperty(&mSpeedProperty);
        mModeProperty.Bind("Mode", this, nullptr, nullptr);
        // The template stores an int; changing the type to enum makes its text come from the enum
        // names, so the stored 0 reads as "Zero".
        mModeProperty.SetPropertyType(ePropertyTypeEnum);
        // The cast turns a pointer to a Bound member into the general callback type, so the
        // callback may be called only on an object that really is a Bound, as the owner given to
        // Bind is.
        mModeProperty.GetInfo().SetEnumNameCallback(static_cast<ZEnumNameCallback>(&Bound::EnumName));
        AddProperty(&mModeProperty);
    }
    // The destructor body runs before the member properties are destroyed and while the object is
    // still a Bound, so TearDown meets both of them alive.
    ~Bound() override { TearDown(); }
};

// The first holder of a name keeps it bare and numbering starts at 0 with the second, so three
// requests for "Speed" give "Speed", "Speed 0" and "Speed 1".
TEST_F(ZPropertyTest, CreatePropertyNumbersClashingNames)
{
    ZObject object;
    ZProperty* a = object.CreateProperty("Speed", ePropertyTypeDouble, nullptr, false, false, nullptr, false);
    ZProperty* b = object.CreateProperty("Speed", ePropertyTypeDouble, nullptr, false, false, nullptr, false);
    ZProperty* c = object.CreateProperty("Speed", ePropertyTypeDouble, nullptr, false, false, nullptr, false);
    // With the last argument true the existing property is returned even though it is a double and
    // an int was asked for; the count below therefore stays at 3.
    ZProperty* d = object.CreateProperty("Speed", ePropertyTypeInt, nullptr, false, false, nullptr, true);
    ASSERT_TRUE(a && b && c);
    EXPECT_STREQ(a->GetName(), "Speed");
    EXPECT_STREQ(b->GetName(), "Speed 0");
    EXPECT_STREQ(c->GetName(), "Speed 1");
    EXPECT_EQ(d, a);
    EXPECT_EQ(object.GetPropertyCount(), 3);
    // No limits were set, so these are the defaults, 0 and 100.
    EXPECT_EQ(a->GetLowerLimit(), 0.0);
    EXPECT_EQ(a->GetUpperLimit(), 100.0);
    EXPECT_EQ(a->GetOwner(), &object);
    EXPECT_TRUE(a->IsDynamic());
}

// A kept name is the caller's text itself; a name with a quote or one that clashes is still made
// as a copy; renaming and teardown free only copies (ASan sees a literal freed).
TEST_F(ZPropertyTest, KeptNamesPointAtTheGivenTextUnlessACopyIsNeeded)
{
    // Named static arrays give each text one known address to compare with, and they outlive the
    // properties, which a kept name requires because the property goes on pointing at it.
    static const char kSpeed[] = "Speed";
    static const char kQuoted[] = "a\"b";
    struct Case
    {
        const char* name;
        const char* expected;
        // True when GetName must return the very pointer that was passed in, not merely equal
        // text.
        bool kept;
    } cases[] = {{kSpeed, "Speed", true}, {kSpeed, "Speed 0", false}, {kQuoted, "ab", false}};
    ZObject object;
    std::vector<ZProperty*> made;
    for (const Case& c : cases)
    {
        ZProperty* p =
            object.CreatePropertyKeepingName(c.name, ePropertyTypeDouble, nullptr, true, false, nullptr, false);
        ASSERT_NE(p, nullptr) << c.expected;
        EXPECT_STREQ(p->GetName(), c.expected);
        EXPECT_EQ(p->GetName() == c.name, c.kept) << c.expected;
        EXPECT_TRUE(p->IsAnimatable() && p->IsDynamic());
        made.push_back(p);
    }
    // The lookup for an existing property also works on a kept name, and again the differing type
    // does not matter.
    EXPECT_EQ(object.CreatePropertyKeepingName(kSpeed, ePropertyTypeInt, nullptr, false, false, nullptr, true),
              made[0]);
    // The old name is the caller's constant array, so the rename must neither free it nor write
    // the new text into it.
    ASSERT_TRUE(made[0]->SetName("Pace", false));
    EXPECT_STREQ(made[0]->GetName(), "Pace");
    EXPECT_STREQ(kSpeed, "Speed");
    // This one holds a copy, "Speed 0", so its destruction covers the path where the name does
    // have to be freed.
    object.DestroyPropertyByPointer(made[1]);
    EXPECT_EQ(object.GetPropertyCount(), 2);
}

TEST_F(ZPropertyTest, CreatePropertyRefusals)
{
    ZObject object;
    // Some of these are named type codes and two, -1 and 99, lie outside them; each must yield
    // null and add nothing to the list.
    for (int type : std::initializer_list<int>{ePropertyTypeUnknown, ePropertyTypeFloat, ePropertyTypeCharPtr,
                                               ePropertyTypeEvent, ePropertyTypeStringList,
                                               ePropertyTypeVector4D, -1, 99})
        EXPECT_EQ(object.CreateProperty("X", type, nullptr, false, false, nullptr, false), nullptr) << type;
    EXPECT_EQ(object.GetPropertyCount(), 0);
    // The flag bars ordinary user properties: "U" is refused while the non-user "N" is still made.
    object.AddObjectFlags(ZObject::kObjectFlagNoUserProperties);
    EXPECT_EQ(object.CreateProperty("U", ePropertyTypeInt, nullptr, false, true, nullptr, false), nullptr);
    EXPECT_NE(object.CreateProperty("N", ePropertyTypeInt, nullptr, false, false, nullptr, false), nullptr);
    ZProperty* source = object.GetProperty(0);
    // A reference with a source is made despite the flag, even though it is asked for as a user
    // property.
    EXPECT_NE(object.CreateProperty("R", ePropertyTypeReference, nullptr, false, true, source, false),
              nullptr);
}

// Only the quote characters go and the rest closes up, so a name of five characters comes out as
// the three letters "abc".
TEST_F(ZPropertyTest, QuotesAreDroppedFromNames)
{
    ZObject object;
    ZProperty* p = object.CreateProperty("a\"b\"c", ePropertyTypeInt, nullptr, false, false, nullptr, false);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetName(), "abc");
}

TEST_F(ZPropertyTest, ReferencePropertiesDieWithTheirSource)
{
    ZObject a, b;
    a.SetName("Obj");
    ZProperty* source = a.CreateProperty("Weight", ePropertyTypeDouble, nullptr, true, false, nullptr, false);
    // Set before the references are made, so that the lower limit of -1 read from one of them
    // below must have come from the source.
    source->SetLimits(-1.0, 5.0);
    // Without a name the reference is called after the source's owner and the source,
    // "Obj.Weight", and IsCreatedAsReference is false; with a given name it is true.
    ZProperty* named = b.CreateReferenceProperty(source, nullptr);
    ZProperty* given = b.CreateReferenceProperty(source, "W");
    ASSERT_TRUE(named && given);
    EXPECT_STREQ(named->GetName(), "Obj.Weight");
    EXPECT_FALSE(named->IsCreatedAsReference());
    EXPECT_TRUE(given->IsCreatedAsReference());
    EXPECT_EQ(given->GetReferencedProperty(), source);
    EXPECT_EQ(given->GetLowerLimit(), -1.0);
    EXPECT_TRUE(given->IsAnimatable());
    // The source was made with the user argument false, so this trait comes from making the
    // reference, whereas animatable matches the source.
    EXPECT_TRUE(given->IsUserProperty());
    EXPECT_EQ(b.GetPropertyCount(), 2);
    // Destroying the source removes both references from b as well, so named and given dangle from
    // here on.
    EXPECT_TRUE(a.DestroyPropertyByPointer(source));
    EXPECT_EQ(b.GetPropertyCount(), 0);
    EXPECT_EQ(b.CreateReferenceProperty(nullptr, "X"), nullptr);
}

TEST_F(ZPropertyTest, ReferencePropertyLosingItsSourceIsDestroyed)
{
    ZObject a, b;
    ZProperty* source = a.CreateProperty("S", ePropertyTypeDouble, nullptr, false, false, nullptr, false);
    ZProperty* ref = b.CreateReferenceProperty(source, "R");
    ASSERT_NE(ref, nullptr);
    // Here the source survives and just the connection is cut. The reference is destroyed during
    // its own call, so ref must not be touched afterwards; the check goes through the owner.
    ref->DisconnectSrc(source);
    EXPECT_EQ(b.GetPropertyCount(), 0);
}

TEST_F(ZPropertyTest, ValueEventsAndLimitNotifications)
{
    std::vector<std::string> log;
    RecordingObject object;
    auto* p = static_cast<ZPropertyTemplate<double>*>(
        object.CreateProperty("D", ePropertyTypeDouble, nullptr, false, false, nullptr, false));
    // Attached after the property is made, so the log holds nothing from its creation.
    object.mLog = &log;
    // One Set sends two value events, and the comparison fixes their order as well as their
    // number.
    p->Set(2.5);
    EXPECT_EQ(log, (std::vector<std::string>{"V20", "V21"}));
    EXPECT_EQ(p->Get(), 2.5);
    log.clear();
    // These equal the defaults, so nothing changes and nothing is sent; moving the upper limit to
    // 50 below sends exactly one notification.
    p->SetLimits(0.0, 100.0);
    EXPECT_TRUE(log.empty());
    p->SetLimits(0.0, 50.0);
    EXPECT_EQ(log, (std::vector<std::string>{"N31"}));
}

// Label, limits and enum names live in a record made on the first of them: a property without
// reads the defaults, a record that cannot be made leaves the property as it was and says so, and
// clearing one field keeps the others.
TEST_F(ZPropertyTest, LabelLimitsAndEnumNamesWithoutAndWithTheirRecord)
{
    std::vector<std::string> log;
    RecordingObject object;
    ZProperty* p = object.CreateProperty("D", ePropertyTypeDouble, nullptr, false, false, nullptr, false);
    ZProperty* e = object.CreateProperty("E", ePropertyTypeEnum, nullptr, false, true, nullptr, false);
    object.mLog = &log;
    EXPECT_EQ(p->GetLabel(), nullptr);
    {
        // While this object lives the record cannot be made; the enclosing braces end that before
        // the second half of the test.
        vyxtest::CappedHooks none(0);
        EXPECT_TRUE(p->SetLimits(0.0, 100.0)); // the defaults need no record
        EXPECT_FALSE(p->SetLimits(-1.0, 1.0));
        EXPECT_FALSE(p->GetInfo().SetLabel("Gain"));
        // True asks for the list to be made when there is none, which needs the record too, so the
        // result is null.
        EXPECT_EQ(e->GetEnumList(true), nullptr);
    }
    // Refused changes must not be announced: a listener would otherwise react to limits that never
    // took effect.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(p->GetLowerLimit(), 0.0);
    EXPECT_EQ(p->GetUpperLimit(), 100.0);
    EXPECT_EQ(p->GetLabel(), nullptr);
    EXPECT_EQ(e->GetEnumName(0), nullptr);

    // The same call that was refused above now succeeds, which shows that the failed attempt left
    // nothing behind to block it.
    EXPECT_TRUE(p->SetLimits(-1.0, 1.0));
    p->SetLabel("Gain");
    // An empty label clears the field, and GetLabel then returns null rather than an empty string.
    // The limits share the record and must still read -1 and 1.
    p->SetLabel("");
    EXPECT_EQ(p->GetLabel(), nullptr);
    EXPECT_EQ(p->GetLowerLimit(), -1.0);
    EXPECT_EQ(p->GetUpperLimit(), 1.0);
    // The single entry comes from SetLimits; the two label changes add none to this log.
    EXPECT_EQ(log, (std::vector<std::string>{"N31"}));
    p->SetLabel("Gain");
    EXPECT_STREQ(p->GetLabel(), "Gain");
    // The first call makes the list and the second, with false, fetches the one already there.
    ASSERT_NE(e->GetEnumList(true), nullptr);
    e->GetEnumList(false)->Add("Low");
    EXPECT_STREQ(e->GetEnumName(0), "Low");
}

TEST_F(ZPropertyTest, BoundSetterLeavesTheCacheUntilTheNextGet)
{
    Bound object;
    // Get goes through the getter and also stores what it returned, here 3.0, which is the value
    // GetStored shows after the Set below.
    EXPECT_EQ(object.mSpeedProperty.Get(), 3.0);
    // Set hands 5.0 to the setter and does not store it: mSpeed becomes 10, the stored copy stays
    // 3, and the next Get fetches 10.
    object.mSpeedProperty.Set(5.0);
    EXPECT_EQ(object.mSpeed, 10.0);
    EXPECT_EQ(object.mSpeedProperty.GetStored(), 3.0);
    EXPECT_EQ(object.mSpeedProperty.Get(), 10.0);
    EXPECT_EQ(object.FindProperty("Speed"), &object.mSpeedProperty);
    EXPECT_FALSE(object.mSpeedProperty.IsDynamic());
    EXPECT_STREQ(object.mModeProperty.GetValueAsText().Buffer(), "Zero");
}

TEST_F(ZPropertyTest, DataTypeByTypeCode)
{
    ZObject object;
    ZProperty* i = object.CreateProperty("I", ePropertyTypeInt, nullptr, false, false, nullptr, false);
    ZProperty* d = object.CreateProperty("D", ePropertyTypeDouble, nullptr, false, false, nullptr, false);
    ZProperty* v = object.CreateProperty("V", ePropertyTypeVector3D, gDataTypeLclTranslation, false, false,
                                         nullptr, false);
    // Int has no default data type, while double falls back to the number type; a data type given
    // at creation, as for "V", is returned as it is.
    EXPECT_EQ(i->GetDataType(), nullptr);
    EXPECT_EQ(d->GetDataType(), gDataTypeNumber);
    EXPECT_EQ(v->GetDataType(), gDataTypeLclTranslation);
    // Without a stored data type only the numeric and vector kinds have one.
    const std::pair<int, ZDataType*> defaults[] = {{ePropertyTypeBool, nullptr},
                                                   {ePropertyTypeEnum, nullptr},
                                                   {ePropertyTypeAction, nullptr},
                                                   {ePropertyTypeString, nullptr},
                                                   {ePropertyTypeTime, gDataTypeTime},
                                                   {ePropertyTypeVector3D, gDataTypeVector},
                                                   {ePropertyTypeColorRGB, gDataTypeColor},
                                                   {ePropertyTypeColorRGBA, gDataTypeColorAndAlpha}};
    for (const auto& [type, dataType] : defaults)
    {
        SCOPED_TRACE(type);
        // The repeated name "T" gets numbered from the second round on, which is harmless because
        // the test works through the returned pointer.
        ZProperty* p = object.CreateProperty("T", type, nullptr, false, false, nullptr, false);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetDataType(), dataType);
    }
}

// One row of the conversion table: mAccepted is what SetValueFromText must return, and mText is
// how the property reads afterwards, which for a refused input is its untouched initial value.
struct TextCase
{
    int mType;
    const char* mInput;
    bool mAccepted;
    const char* mText;
};

TEST_F(ZPropertyTest, TextConversions)
{
    // Bool text is matched without regard to case, but "yes" is not a bool. A lone "1" is too few
    // components for a vector or a colour. An RGB colour still prints four numbers, the fourth
    // being 1, while an RGBA one starts with 0 there.
    const TextCase cases[] = {
        {ePropertyTypeBool, "TRUE", true, "True"},
        {ePropertyTypeBool, "false", true, "False"},
        {ePropertyTypeBool, "yes", false, "False"},
        {ePropertyTypeInt, "42", true, "42"},
        {ePropertyTypeDouble, "1.5", true, "1.500000"},
        {ePropertyTypeString, "hello", true, "hello"},
        {ePropertyTypeVector3D, "1", false, "{0.000000,0.000000,0.000000}"},
        {ePropertyTypeColorRGB, "1", false, "{0.000000,0.000000,0.000000,1.000000}"},
        {ePropertyTypeColorRGBA, "1", false, "{0.000000,0.000000,0.000000,0.000000}"},
        {ePropertyTypeObject, "x", false, "Object!"},
    };
    for (const TextCase& c : cases)
    {
        // A new object for each row keeps values from carrying over, so refused rows show the
        // initial value.
        ZObject object;
        ZProperty* p = object.CreateProperty("P", c.mType, nullptr, false, false, nullptr, false);
        ASSERT_NE(p, nullptr) << c.mType;
        EXPECT_EQ(p->SetValueFromText(c.mInput), c.mAccepted) << c.mType << " " << c.mInput;
        EXPECT_STREQ(p->GetValueAsText().Buffer(), c.mText) << c.mType << " " << c.mInput;
    }
    // A refused text leaves a set value alone.
    ZObject object;
    ZProperty* b = object.CreateProperty("B", ePropertyTypeBool, nullptr, false, false, nullptr, false);
    // Starts from True because False is the initial value: a refusal that reset the property could
    // not otherwise be told from one that left it alone.
    ASSERT_TRUE(b->SetValueFromText("TRUE"));
    EXPECT_FALSE(b->SetValueFromText("yes"));
    EXPECT_STREQ(b->GetValueAsText().Buffer(), "True");
}

TEST_F(ZPropertyTest, VectorTextAndBoundedBuffer)
{
    ZObject object;
    auto* v = static_cast<ZPropertyTemplate<ZgeTVector>*>(
        object.CreateProperty("V", ePropertyTypeVector3D, nullptr, false, false, nullptr, false));
    v->Set(ZgeTVector(1.0, 2.0, 3.0));
    EXPECT_STREQ(v->GetValueAsText().Buffer(), "{1.000000,2.000000,3.000000}");
    // Huge components print in full, braces balanced.
    v->Set(ZgeTVector(1e300, -1e300, 0.5));
    const ZString huge = v->GetValueAsText();
    // 1e300 has 301 digits before the point and 6 decimals after it, 308 characters in all, so the
    // first two components alone pass 600.
    EXPECT_GT(huge.GetLen(), 600);
    EXPECT_EQ(huge.Buffer()[huge.GetLen() - 1], '}');
    EXPECT_NE(std::strstr(huge.Buffer(), ",0.500000}"), nullptr);
    v->Set(ZgeTVector(1.0, 2.0, 3.0));
    char small[8];
    // Filled with a non-zero byte so that the terminator found below must have been written by the
    // call.
    std::memset(small, 'x', sizeof(small));
    // A buffer that is too small returns false but still holds a terminated prefix: 7 characters
    // and the null fill the 8 bytes.
    EXPECT_FALSE(v->GetValueAsText(small, sizeof(small)));
    EXPECT_STREQ(small, "{1.0000");
    char big[64];
    EXPECT_TRUE(v->GetValueAsText(big, sizeof(big)));
    EXPECT_STREQ(big, "{1.000000,2.000000,3.000000}");
}

TEST_F(ZPropertyTest, NumericConversions)
{
    ZObject object;
    ZProperty* i = object.CreateProperty("I", ePropertyTypeInt, nullptr, false, false, nullptr, false);
    ZProperty* b = object.CreateProperty("B", ePropertyTypeBool, nullptr, false, false, nullptr, false);
    ZProperty* s = object.CreateProperty("S", ePropertyTypeString, nullptr, false, false, nullptr, false);
    ZProperty* c = object.CreateProperty("C", ePropertyTypeColorRGB, nullptr, false, false, nullptr, false);
    // Conversion cuts towards zero: -2.7 becomes -2, where rounding down would give -3.
    EXPECT_TRUE(i->SetValueAsDouble(-2.7));
    EXPECT_EQ(i->GetValueAsInt(), -2);
    // A double beyond the int range is clamped to the largest int; a bare cast of such a value is
    // undefined in C++.
    EXPECT_TRUE(i->SetValueAsDouble(1e300));
    EXPECT_EQ(i->GetValueAsInt(), 2147483647);
    // Any non-zero number would be stored as true, so 7 reads back as 1 and not as 7.
    EXPECT_TRUE(b->SetValueAsInt(7));
    EXPECT_EQ(b->GetValueAsInt(), 1);
    EXPECT_EQ(b->GetValueAsDouble(), 1.0);
    // Strings take no part in numeric access: the write is refused and the read gives 0.
    EXPECT_FALSE(s->SetValueAsInt(3));
    EXPECT_EQ(s->GetValueAsDouble(), 0.0);
    // A colour reads as exactly three doubles: the fourth slot of the caller's array is untouched.
    const double rgb[3] = {0.1, 0.2, 0.3};
    EXPECT_TRUE(c->SetValueAsDoubles(rgb));
    // The nines mark slots that were not written, so out[3] shows whether a fourth double was
    // stored.
    double out[4] = {9, 9, 9, 9};
    EXPECT_TRUE(c->GetValueAsDoubles(out));
    EXPECT_EQ(out[0], 0.1);
    EXPECT_EQ(out[2], 0.3);
    EXPECT_EQ(out[3], 9.0);
    EXPECT_FALSE(s->GetValueAsDoubles(out));
}

TEST_F(ZPropertyTest, CopyValueOnlyBetweenEqualTypes)
{
    ZObject object;
    auto* d = static_cast<ZPropertyTemplate<double>*>(
        object.CreateProperty("D", ePropertyTypeDouble, nullptr, false, false, nullptr, false));
    auto* i = static_cast<ZPropertyTemplate<int>*>(
        object.CreateProperty("I", ePropertyTypeInt, nullptr, false, false, nullptr, false));
    auto* s1 = static_cast<ZPropertyTemplate<ZString>*>(
        object.CreateProperty("S1", ePropertyTypeString, nullptr, false, false, nullptr, false));
    auto* s2 = static_cast<ZPropertyTemplate<ZString>*>(
        object.CreateProperty("S2", ePropertyTypeString, nullptr, false, false, nullptr, false));
    d->Set(4.5);
    i->Set(1);
    // The types differ, so i keeps its 1; a converting copy would have made it 4.
    i->CopyValue(d);
    EXPECT_EQ(i->Get(), 1);
    s1->Set(ZString("long text that does not fit the inline buffer of a string, surely not"));
    s2->CopyValueFrom(s1);
    EXPECT_STREQ(s2->Get().Buffer(), s1->Get().Buffer());
}

TEST_F(ZPropertyTest, UniqueRenameAndRefusal)
{
    RecordingObject object;
    object.CreateProperty("Color", ePropertyTypeInt, nullptr, false, false, nullptr, false);
    ZProperty* p = object.CreateProperty("Other", ePropertyTypeInt, nullptr, false, false, nullptr, false);
    ZProperty* light =
        object.CreateProperty("Light3", ePropertyTypeInt, nullptr, false, false, nullptr, false);
    // A unique rename counts from 1, unlike creation, which counts from 0, hence "Color 1".
    EXPECT_TRUE(p->SetName("Color", true));
    EXPECT_STREQ(p->GetName(), "Color 1");
    // Surrounding blanks are trimmed, which leaves an empty name, and the number alone then
    // becomes the name.
    EXPECT_TRUE(light->SetName("   ", true));
    EXPECT_STREQ(light->GetName(), "1");
    ZProperty* q = object.CreateProperty("Q", ePropertyTypeInt, nullptr, false, false, nullptr, false);
    // Trims to "1", which light now holds. A name that already ends in a number has that number
    // raised rather than a second one appended, so the result is "2".
    EXPECT_TRUE(q->SetName("  1 ", true));
    EXPECT_STREQ(q->GetName(), "2");
    // The name is free again since light was renamed, so r gets it unnumbered and then stands in
    // the way of t, whose trailing 3 is raised to 4.
    ZProperty* r = object.CreateProperty("Light3", ePropertyTypeInt, nullptr, false, false, nullptr, false);
    ZProperty* t = object.CreateProperty("T", ePropertyTypeInt, nullptr, false, false, nullptr, false);
    EXPECT_TRUE(t->SetName("Light3", true));
    EXPECT_STREQ(r->GetName(), "Light3");
    EXPECT_STREQ(t->GetName(), "Light4");
    // From here the owner turns renames down; SetName must report that and leave the old name in
    // place.
    object.mRefuseRename = true;
    EXPECT_FALSE(t->SetName("Other", false));
    EXPECT_STREQ(t->GetName(), "Light4");
}

// A clashing name takes the lowest N for which "name N" is free: only names "%d" writes take a
// number (not "01", "-1", "1x", two spaces or a longer stem), and each made name takes its own.
TEST_F(ZPropertyTest, ClashingNamesTakeTheLowestFreeNumber)
{
    ZObject object;
    // Of these, 0, 2 and 5 count as taken. 4294967297 is 2 to the power 32 plus 1, so reading it
    // into 32 bits would wrap to 1 and wrongly block "W 1".
    for (const char* name : {"W", "W 0", "W 2", "W 01", "W -1", "W 1x", "Wx 1", "W  1", "W 4294967297", "W 5"})
        ASSERT_NE(object.CreateProperty(name, ePropertyTypeInt, nullptr, false, false, nullptr, false), nullptr) << name;
    // The free numbers in order around 0, 2 and 5; each property made takes its number out of the
    // running for the next.
    for (const char* expected : {"W 1", "W 3", "W 4", "W 6"})
    {
        ZProperty* p = object.CreateProperty("W", ePropertyTypeInt, nullptr, false, true, nullptr, false);
        ASSERT_NE(p, nullptr) << expected;
        EXPECT_STREQ(p->GetName(), expected);
    }
    // A name ending in a space clashes as any other: its numbers follow that space.
    ZObject spaced;
    spaced.CreateProperty("S ", ePropertyTypeInt, nullptr, false, false, nullptr, false);
    // The stem "S " plus the separating space plus 0 gives two spaces, so this occupies the first
    // number and the next clash gets 1.
    spaced.CreateProperty("S  0", ePropertyTypeInt, nullptr, false, false, nullptr, false);
    EXPECT_STREQ(spaced.CreateProperty("S ", ePropertyTypeInt, nullptr, false, false, nullptr, false)->GetName(), "S  1");
}

TEST_F(ZPropertyTest, UniqueNameSuffixNeverOverflows)
{
    ZObject object;
    // Twenty nines do not fit in 64 bits, so the number cannot be raised through a built-in
    // integer.
    object.CreateProperty("N99999999999999999999", ePropertyTypeInt, nullptr, false, false, nullptr, false);
    ZProperty* p = object.CreateProperty("P", ePropertyTypeInt, nullptr, false, false, nullptr, false);
    EXPECT_TRUE(p->SetName("N99999999999999999999", true));
    // The carry runs through every digit and lengthens the name by one character.
    EXPECT_STREQ(p->GetName(), "N100000000000000000000");
    // A name without a trailing number, long enough to expose a fixed-size buffer: the result must
    // be all 5000 letters followed by " 1".
    std::string longName(5000, 'a');
    ZProperty* l =
        object.CreateProperty(longName.c_str(), ePropertyTypeInt, nullptr, false, false, nullptr, false);
    ZProperty* m = object.CreateProperty("M", ePropertyTypeInt, nullptr, false, false, nullptr, false);
    EXPECT_TRUE(m->SetName(longName.c_str(), true));
    EXPECT_EQ(std::string(m->GetName()), longName + " 1");
    EXPECT_EQ(std::string(l->GetName()), longName);
}

TEST_F(ZPropertyTest, CloneNamesAndRefusals)
{
    ZObject a, b;
    ZProperty* w = a.CreateProperty("Weight", ePropertyTypeDouble, nullptr, false, true, nullptr, false);
    w->SetLimits(1.0, 2.0);
    // Together with "Weight 0" this takes the first two choices in b, so the clone is named as a
    // created property would be and becomes "Weight 1".
    b.CreateProperty("Weight", ePropertyTypeInt, nullptr, false, false, nullptr, false);
    b.CreateProperty("Weight 0", ePropertyTypeInt, nullptr, false, false, nullptr, false);
    ZProperty* copy = w->Clone(&b);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetName(), "Weight 1");
    EXPECT_TRUE(copy->IsUserProperty());
    EXPECT_EQ(copy->GetUpperLimit(), 2.0);
    EXPECT_EQ(w->Clone(nullptr), nullptr);
    // An animatable property is not cloned, and null is returned; the enum below is neither
    // animatable nor a user property and is cloned with its type.
    ZProperty* anim = a.CreateProperty("Anim", ePropertyTypeDouble, nullptr, true, false, nullptr, false);
    EXPECT_EQ(anim->Clone(&b), nullptr);
    ZProperty* e = a.CreateProperty("E", ePropertyTypeEnum, nullptr, false, false, nullptr, false);
    ZProperty* ec = e->Clone(&b);
    ASSERT_NE(ec, nullptr);
    EXPECT_EQ(ec->GetPropertyType(), ePropertyTypeEnum);
}

TEST_F(ZPropertyTest, CopyPropertyValuesSkipsAnimatable)
{
    ZObject a, b;
    auto* a1 = static_cast<ZPropertyTemplate<double>*>(
        a.CreateProperty("X", ePropertyTypeDouble, nullptr, false, false, nullptr, false));
    // Animatable on the source side only: b's "Y" is not, so it is the source's flag that keeps
    // the 2.0 from being copied.
    auto* a2 = static_cast<ZPropertyTemplate<double>*>(
        a.CreateProperty("Y", ePropertyTypeDouble, nullptr, true, false, nullptr, false));
    auto* b1 = static_cast<ZPropertyTemplate<double>*>(
        b.CreateProperty("X", ePropertyTypeDouble, nullptr, false, false, nullptr, false));
    auto* b2 = static_cast<ZPropertyTemplate<double>*>(
        b.CreateProperty("Y", ePropertyTypeDouble, nullptr, false, false, nullptr, false));
    a1->Set(1.0);
    a2->Set(2.0);
    b.CopyPropertyValues(&a);
    EXPECT_EQ(b1->Get(), 1.0);
    EXPECT_EQ(b2->Get(), 0.0);
}

TEST_F(ZPropertyTest, UserPropertiesCloneAndDeclare)
{
    ZObject a, b;
    a.CreateProperty("U1", ePropertyTypeInt, nullptr, false, true, nullptr, false);
    a.CreateProperty("N", ePropertyTypeInt, nullptr, false, false, nullptr, false);
    a.CreateProperty("U2", ePropertyTypeString, nullptr, false, true, nullptr, false);
    // Just the properties made with the user argument true are counted, and the index follows that
    // count: "N" is skipped and "U2" is number 1.
    EXPECT_EQ(a.GetUserPropertyCount(), 2);
    EXPECT_STREQ(a.GetUserProperty(1)->GetName(), "U2");
    b.CopyFrom(&a, 0x04);
    EXPECT_EQ(b.GetUserPropertyCount(), 2);
    // Declaring over a user property moves the user property aside.
    bool created = false;
    // The declared property must own the exact name, so the user's "U1" is renamed as by a unique
    // rename, to "U1 1", and a new property is made.
    ZProperty* declared = b.DeclareProperty("U1", ePropertyTypeInt, nullptr, false, &created);
    EXPECT_TRUE(created);
    EXPECT_STREQ(declared->GetName(), "U1");
    EXPECT_NE(b.FindProperty("U1 1"), nullptr);
    // Declaring over an undeclared one of the same shape takes it over.
    ZProperty* undeclared = b.CreateProperty("Z", ePropertyTypeDouble, nullptr, false, false, nullptr, false);
    undeclared->GetInfo().ModifyFlag(ZPropertyInfo::kUndeclared, true);
    // The same pointer comes back with its undeclared mark cleared. Since created was left true by
    // the earlier call, reading false proves that this call wrote it.
    EXPECT_EQ(b.DeclareProperty("Z", ePropertyTypeDouble, nullptr, false, &created), undeclared);
    EXPECT_FALSE(created);
    EXPECT_FALSE(undeclared->IsUndeclared());
}

TEST_F(ZPropertyTest, EnumListOfUserProperty)
{
    ZObject object;
    ZProperty* e = object.CreateProperty("E", ePropertyTypeEnum, nullptr, false, true, nullptr, false);
    ZStringList* list = e->GetEnumList(true);
    ASSERT_NE(list, nullptr);
    list->Add("Red");
    list->Add("Green");
    e->SetValueAsInt(1);
    EXPECT_STREQ(e->GetValueAsText().Buffer(), "Green");
    // Index 5 lies past the two names: the text is then empty, while GetEnumName answers a bad
    // index such as -1 with null.
    e->SetValueAsInt(5);
    EXPECT_STREQ(e->GetValueAsText().Buffer(), "");
    EXPECT_EQ(e->GetEnumName(-1), nullptr);
}
} // namespace

namespace
{
// Stands in as the merge context and notes how many objects the merge hands over.
class MergeContext : public ZObject
{
public:
    int mTaken = 0;
    // A null list is recorded as -1, which keeps it apart from an empty list and from never being
    // called, both of which leave 0.
    void TakeMergedObjects(ZObjectList* list) override { mTaken = list ? list->GetCount() : -1; }
};

// Merges a into b and checks each kind of link: sources of a, an object that has a as its source,
// and a source of one of its properties.
TEST_F(ZPropertyTest, MergeMovesConnectionsKeepsOrderAndRenames)
{
    ZObject a, b, s1, s2, d, feed;
    a.SetFullName("ns:A");
    b.SetFullName("other:B");
    ZProperty* ap = a.CreateProperty("P", ePropertyTypeDouble, nullptr, false, false, nullptr, false);
    ZProperty* bp = b.CreateProperty("P", ePropertyTypeDouble, nullptr, false, false, nullptr, false);
    ZProperty* feedProperty =
        feed.CreateProperty("F", ePropertyTypeDouble, nullptr, false, false, nullptr, false);
    a.ConnectSrc(&s1);
    a.ConnectSrc(&s2);
    ZObject existing;
    // Connected before the merge, so b already has a source whose first place must survive.
    b.ConnectSrc(&existing);
    d.ConnectSrc(&a);
    ap->ConnectSrc(feedProperty);
    // The property of the same name in b must hold this value after the merge.
    static_cast<ZPropertyTemplate<double>*>(ap)->Set(9.0);

    MergeContext context;
    EXPECT_TRUE(a.Merge(&b, 0x02 | 0x04 | 0x08 | 0x40, &context, nullptr));
    EXPECT_EQ(static_cast<ZPropertyTemplate<double>*>(bp)->Get(), 9.0);
    ASSERT_EQ(b.GetSrcCount(), 3);
    EXPECT_EQ(b.GetSrc(0), &existing);
    EXPECT_EQ(b.GetSrc(1), &s1); // moved sources keep their order after those already there
    EXPECT_EQ(b.GetSrc(2), &s2);
    EXPECT_EQ(a.GetSrcCount(), 0);
    EXPECT_TRUE(d.IsSrcConnected(&b));
    EXPECT_FALSE(d.IsSrcConnected(&a));
    EXPECT_TRUE(bp->IsSrcConnected(feedProperty));
    EXPECT_FALSE(ap->IsSrcConnected(feedProperty));
    // The mark lands on b, which is also the one object handed to the context, and a ends up with
    // b's full name.
    EXPECT_TRUE(b.HasObjectFlag(ZObject::kObjectFlagMergedAway));
    EXPECT_EQ(context.mTaken, 1);
    EXPECT_STREQ(a.GetFullName(), "other:B");
}

TEST_F(ZPropertyTest, TransferSkipsSourcesTheListsDoNotHold)
{
    ZObject a, b, s1, s2;
    s1.SetName("S1");
    s2.SetName("S2");
    a.ConnectSrc(&s1);
    a.ConnectSrc(&s2);
    ZObjectList first, second;
    // s1 is entered in both lists and s2 in the first alone; being in one is not enough for a
    // source to move.
    first.Add(HdlZObject(&s1));
    second.Add(HdlZObject(&s1));
    first.Add(HdlZObject(&s2)); // only in one list
    ZObjectList* lists[2] = {&first, &second};
    // Returns true even though one of the two sources was not carried over.
    EXPECT_TRUE(a.TransferConnections(1, &a, &b, lists));
    EXPECT_TRUE(b.IsSrcConnected(&s1));
    EXPECT_FALSE(b.IsSrcConnected(&s2));
    EXPECT_EQ(a.GetSrcCount(), 0); // a source that does not move is disconnected
}
} // namespace
