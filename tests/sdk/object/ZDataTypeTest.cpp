/*
 * Checks the registry of value types: their names, base kinds, sizes, component names, text forms,
 * defaults and equality. Two tests share the rows of Table(), one for the count and one for the
 * contents. Tests in the main process leave the registry alone and put back the decimals or the
 * time format they change. Those that register types, or need the settings read afresh, run a
 * helper function in a child process, which reports through its exit code alone.
 */
#include "sdk/object/ZDataType.h"

#include "sdk/base/ZIniFile.h"
#include "sdk/base/ZTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

using namespace vyxplugins_200602_ZBaselib;

namespace
{
// What one registered type must answer. kind names its base type: a row whose kind equals its name
// is a base kind, and the others have the size and component count of their kind. Sizes are in
// bytes, so a Vector of 3 doubles has 24.
struct TypeRow
{
    const char* name;
    const char* kind;
    int size;
    // May differ from the number of names: "Translation UV" has 3 components but 2 names, and
    // "Time" has 0 components yet answers "?" as a name.
    int components;
    std::vector<const char*> componentNames; // empty: the type has none (null)
};

// The order of the rows is free, since they are looked up by name. Their number must equal the
// registry's count, so a new built-in type needs a row here as well.
const std::vector<TypeRow>& Table()
{
    static const std::vector<TypeRow> rows = {
        {"Number", "Number", 8, 1, {}},
        {"Time", "Time", 8, 0, {"?"}},
        {"Vector", "Vector", 24, 3, {"x", "y", "z"}},
        {"Vector4", "Vector4", 32, 4, {"x", "y", "z", "w"}},
        {"Matrix", "Matrix", 128, 16, {}},
        {"Real", "Number", 8, 1, {}},
        {"Integer", "Number", 8, 1, {}},
        {"Action", "Number", 8, 1, {}},
        {"Intensity", "Number", 8, 1, {}},
        {"Cone angle", "Number", 8, 1, {}},
        {"Fog", "Number", 8, 1, {}},
        {"Shape", "Number", 8, 1, {}},
        {"FieldOfView", "Number", 8, 1, {}},
        {"FieldOfViewX", "Number", 8, 1, {}},
        {"FieldOfViewY", "Number", 8, 1, {}},
        {"OpticalCenterX", "Number", 8, 1, {}},
        {"OpticalCenterY", "Number", 8, 1, {}},
        {"Roll", "Number", 8, 1, {}},
        {"Camera Index", "Number", 8, 1, {}},
        {"TimeWarp", "Number", 8, 1, {}},
        {"Visibility", "Number", 8, 1, {}},
        {"Bool", "Number", 8, 1, {}},
        {"Enum", "Number", 8, 1, {}},
        {"Color", "Vector", 24, 3, {"r", "g", "b"}},
        {"ColorAndAlpha", "Vector4", 32, 4, {"r", "g", "b", "a"}},
        {"Translation UV", "Vector", 24, 3, {"U", "V"}},
        {"Scaling UV", "Vector", 24, 3, {"U", "V"}},
        {"HSB", "Vector", 24, 3, {"H", "S", "B"}},
        {"Translation", "Vector", 24, 3, {"x", "y", "z"}},
        {"Scaling", "Vector", 24, 3, {"x", "y", "z"}},
        {"Rotation", "Vector", 24, 3, {"x", "y", "z"}},
        {"Lcl Translation", "Vector", 24, 3, {"x", "y", "z"}},
        {"Lcl Scaling", "Vector", 24, 3, {"x", "y", "z"}},
        {"Lcl Rotation", "Vector", 24, 3, {"x", "y", "z"}},
        {"Matrix Translation", "Matrix", 128, 16, {}},
        {"Matrix Scaling", "Matrix", 128, 16, {}},
        {"Matrix Rotation", "Matrix", 128, 16, {}},
        {"Matrix Transformation", "Matrix", 128, 16, {}},
        {"Orientation", "Vector", 24, 3, {"x", "y", "z"}},
        {"Look at", "Vector", 24, 3, {"x", "y", "z"}},
        {"Quaternion", "Vector4", 32, 4, {"x", "y", "z", "w"}},
        {"Lcl Quaternion", "Vector4", 32, 4, {"x", "y", "z", "w"}},
        {"Occlusion", "Number", 8, 1, {}},
        {"Weight", "Number", 8, 1, {}},
        {"IK Reach Translation", "Number", 8, 1, {}},
        {"IK Reach Rotation", "Number", 8, 1, {}},
    };
    return rows;
}

// Restores the decimals read from the settings after a test changed them.
struct DecimalsGuard
{
    // Done in the destructor so that every way out of a test restores the value. -1 is no number
    // of decimals here but the request to go back to the setting.
    ~DecimalsGuard() { ZDataType::SetNumericDecimals(-1); }
};

// Formats a value and checks the size limit along the way. The buffer is one byte longer than the
// size passed on, and that last byte must keep its 'X': with size 3 the buffer has 4 bytes and
// buffer[3] is watched. size must be at least 1, because the result is read up to its terminator.
std::string ToText(const ZDataType* type, const void* value, size_t size = 256)
{
    std::vector<char> buffer(size + 1, 'X');
    EXPECT_TRUE(type->ToText(buffer.data(), size, value));
    EXPECT_EQ(buffer[size], 'X') << "wrote past the given size";
    return std::string(buffer.data());
}
} // namespace

TEST(ZDataType, RegistryHoldsTheTableSortedByName)
{
    ASSERT_EQ(Table().size(), 46u);
    ASSERT_EQ(ZDataType::GetRegisteredCount(), 46);
    // Each name must be strictly less than the next one, which rules out duplicates as well as a
    // wrong order.
    for (int i = 1; i < ZDataType::GetRegisteredCount(); ++i)
        EXPECT_LT(
            std::strcmp(ZDataType::GetRegistered(i - 1)->GetName(), ZDataType::GetRegistered(i)->GetName()),
            0);
    EXPECT_STREQ(ZDataType::GetRegistered(0)->GetName(), "Action");
    EXPECT_STREQ(ZDataType::GetRegistered(45)->GetName(), "Weight");
    // 46 types fill the indexes 0 to 45, so 46 and -1 are the nearest invalid ones on either side.
    // Both give null.
    EXPECT_EQ(ZDataType::GetRegistered(46), nullptr);
    EXPECT_EQ(ZDataType::GetRegistered(-1), nullptr);

    auto indexOf = [](const char* name)
    {
        for (int i = 0; i < ZDataType::GetRegisteredCount(); ++i)
            if (std::strcmp(ZDataType::GetRegistered(i)->GetName(), name) == 0) return i;
        return -1;
    };
    // The second letters decide: 'K' is 75 and 'n' is 110 in a comparison by bytes.
    EXPECT_LT(indexOf("IK Reach Rotation"), indexOf("Integer")); // capitals sort first
    EXPECT_LT(indexOf("Matrix"), indexOf("Matrix Rotation"));    // a prefix sorts first
}

TEST(ZDataType, EveryTypeMatchesItsRow)
{
    for (const TypeRow& row : Table())
    {
        SCOPED_TRACE(row.name);
        const ZDataType* type = ZDataType::FindByName(row.name);
        // Stops the test here, since the lines below call methods on the type.
        ASSERT_NE(type, nullptr);
        EXPECT_STREQ(type->GetName(), row.name);
        ASSERT_NE(type->GetBaseType(), nullptr);
        EXPECT_STREQ(type->GetBaseType()->GetName(), row.kind);
        EXPECT_EQ(type->GetBaseType()->GetBaseType(), type->GetBaseType()); // a kind is its own base
        EXPECT_EQ(type->GetValueSize(), row.size);
        EXPECT_EQ(type->GetComponentCount(), row.components);
        // Component names come in three forms. A type without names gives null for an index, Time
        // gives "?" for an index, and the others give their names and "?" outside them.
        if (row.componentNames.empty())
        {
            EXPECT_EQ(type->GetComponentName(0), nullptr);
            EXPECT_EQ(type->GetComponentName(5), nullptr);
        }
        else if (std::strcmp(row.kind, "Time") == 0)
        {
            EXPECT_STREQ(type->GetComponentName(0), "?");
            EXPECT_STREQ(type->GetComponentName(7), "?");
        }
        else
        {
            const int n = static_cast<int>(row.componentNames.size());
            for (int i = 0; i < n; ++i)
                EXPECT_STREQ(type->GetComponentName(i), row.componentNames[i]);
            // For "Translation UV" n is 2, so even its third component, index 2, is answered with
            // "?".
            EXPECT_STREQ(type->GetComponentName(n), "?");
            EXPECT_STREQ(type->GetComponentName(-1), "?");
        }
    }
}

TEST(ZDataType, GlobalPointersAreTheRegisteredSingletons)
{
    // Compared by address: the global pointers and the lookup must lead to the same object, so
    // that types can be compared as pointers.
    EXPECT_EQ(gDataTypeNumber, ZDataType::FindByName("Number"));
    EXPECT_EQ(gDataTypeLclTranslation, ZDataType::FindByName("Lcl Translation"));
    EXPECT_EQ(gDataTypeIKReachRotation, ZDataType::FindByName("IK Reach Rotation"));
    EXPECT_EQ(gDataTypeColorHSB, ZDataType::FindByName("HSB"));
    EXPECT_EQ(gDataTypeColor->GetBaseType(), gDataTypeVector);
}

TEST(ZDataType, LookupCases)
{
    // "Trigger" is a second name that only the lookup knows: it has no entry in the registry and
    // leads to "Action". Like other names it must match exactly, in case and without a trailing
    // blank.
    EXPECT_EQ(ZDataType::FindByName("Trigger"), ZDataType::FindByName("Action"));
    EXPECT_EQ(ZDataType::FindByName("trigger"), nullptr);
    EXPECT_EQ(ZDataType::FindByName("Trigger "), nullptr);
    EXPECT_EQ(ZDataType::FindByName("number"), nullptr);
    EXPECT_EQ(ZDataType::FindByName(""), nullptr);
    EXPECT_EQ(ZDataType::FindByName(nullptr), nullptr);
    const ZDataType* lcl = ZDataType::FindByName("Lcl Translation");
    EXPECT_EQ(lcl->GetBaseType(), gDataTypeVector);
}

TEST(ZDataType, IntegerValuedAndComponentType)
{
    // Being integer-valued is separate from the kind: these six have the kind Number and 8 bytes,
    // just as "Real" and "Weight" do.
    for (const char* name : {"Bool", "Action", "Integer", "Enum", "Camera Index", "Visibility"})
        EXPECT_TRUE(ZDataType::FindByName(name)->IsIntegerValued()) << name;
    for (const char* name : {"Real", "Number", "Weight", "Vector", "Time"})
        EXPECT_FALSE(ZDataType::FindByName(name)->IsIntegerValued()) << name;
    // Time is its own component type, although its component count is 0. Vectors and matrices are
    // made of Numbers.
    EXPECT_EQ(gDataTypeTime->GetComponentType(), gDataTypeTime);
    EXPECT_EQ(gDataTypeColor->GetComponentType(), gDataTypeNumber);
    EXPECT_EQ(gDataTypeMatrix->GetComponentType(), gDataTypeNumber);
}

TEST(ZDataType, BracesParser)
{
    struct Case
    {
        const char* text;
        bool ok;
        double expected[3]; // components expected after the call (NaN: untouched)
    };
    // Marks a component the parser must not write. NaN is unequal even to itself, so the loop
    // below has to test for it with isnan().
    const double u = NAN;
    // The parser stores each component as soon as it is read, so a failed call can leave a partly
    // filled value. "{1,x,3}" stores 1 and stops at x. "{1,2,3,4}" stores all three and then
    // fails, because a comma stands where the closing brace must be. Text after the closing brace
    // is ignored. Callers that need the old value after a failure have to keep a copy.
    const Case cases[] = {
        {"{1,2,3}", true, {1, 2, 3}},
        {"{1,2,3}tail", true, {1, 2, 3}},
        {"{ 1.5, -2e1 ,3}", false, {1.5, -20, u}}, // a blank before the comma is not a separator
        {"{1,2}", false, {1, 2, u}},
        {"1,2,3", false, {u, u, u}},
        {"{1,x,3}", false, {1, u, u}},
        {"{1,2,3,4}", false, {1, 2, 3}},
        {"{1,2,3", false, {1, 2, 3}},
        {"", false, {u, u, u}},
    };
    for (const Case& c : cases)
    {
        // Filled anew for each case, so that values from the case before cannot pass for parsed
        // ones.
        double v[3] = {u, u, u};
        EXPECT_EQ(gDataTypeVector->FromText(c.text, v), c.ok) << c.text;
        for (int i = 0; i < 3; ++i)
        {
            if (std::isnan(c.expected[i]))
                EXPECT_TRUE(std::isnan(v[i])) << c.text << " " << i;
            else
                EXPECT_EQ(v[i], c.expected[i]) << c.text << " " << i;
        }
    }
    double v[3];
    EXPECT_FALSE(gDataTypeVector->FromText(nullptr, v));

    double q[4];
    EXPECT_TRUE(gDataTypeQuaternion->FromText("{0,0,0,1}", q));
    EXPECT_EQ(q[3], 1.0);
    // 16 values are needed. Index 13 is the second of the last four (4, 5, 6, 1), hence 5, and a
    // text with only three values fails.
    double m[16];
    EXPECT_TRUE(gDataTypeMatrix->FromText("{1,0,0,0,0,1,0,0,0,0,1,0,4,5,6,1}", m));
    EXPECT_EQ(m[13], 5.0);
    EXPECT_FALSE(gDataTypeMatrix->FromText("{1,2,3}", m));
}

TEST(ZDataType, NumberTextForms)
{
    DecimalsGuard guard;
    ZDataType::SetNumericDecimals(2); // the default; the settings file is tested on its own
    const double pi = 3.14159;
    EXPECT_EQ(ToText(gDataTypeNumber, &pi), "3.14");
    // The size includes the terminator: 3 leaves room for "3." and 1 only for the empty string. A
    // cut text still counts as success.
    EXPECT_EQ(ToText(gDataTypeReal, &pi, 3), "3.");
    EXPECT_EQ(ToText(gDataTypeReal, &pi, 1), "");
    char none = 'X';
    // Size 0 has no room even for a terminator, so the call fails and writes nothing.
    EXPECT_FALSE(gDataTypeNumber->ToText(&none, 0, &pi));
    EXPECT_EQ(none, 'X');

    double d = 7.0;
    // Unlike the braces parser, the number form accepts text that is no number and stores 0, so
    // the 7 set before is lost.
    EXPECT_TRUE(gDataTypeNumber->FromText("not a number", &d));
    EXPECT_EQ(d, 0.0);
    EXPECT_TRUE(gDataTypeNumber->FromText("2.5e1", &d));
    EXPECT_EQ(d, 25.0);

    const double v[3] = {1, -2.5, 1.0 / 3};
    EXPECT_EQ(ToText(gDataTypeLclRotation, v), "{1.00,-2.50,0.33}");
    const double c4[4] = {0.25, 0.5, 0.75, 1};
    EXPECT_EQ(ToText(gDataTypeColorAndAlpha, c4), "{0.25,0.50,0.75,1.00}");
    // Eight bytes hold seven characters and the terminator. The text is cut in the middle of the
    // second component and gets no closing brace.
    EXPECT_EQ(ToText(gDataTypeColorAndAlpha, c4, 8), "{0.25,0");
}

TEST(ZDataType, DecimalsAreClamped)
{
    DecimalsGuard guard;
    // A settings value of 500 must not overflow any buffer: the format is limited to 17.
    ZDataType::SetNumericDecimals(500);
    EXPECT_EQ(ZDataType::GetNumericDecimals(), 17);
    // Close to the largest doubles, which give the longest texts. In plain decimal form each has
    // 309 digits before the point, and with 17 decimals the whole matrix needs 16 * 327 digits and
    // points, 8 minus signs, 15 commas and 2 braces, 5257 characters. That fits into the 8000
    // given below, so the closing brace must be there.
    const double big[16] = {-1.7e308, 1.7e308, -1.7e308, 1.7e308, -1.7e308, 1.7e308, -1.7e308, 1.7e308,
                            -1.7e308, 1.7e308, -1.7e308, 1.7e308, -1.7e308, 1.7e308, -1.7e308, 1.7e308};
    const std::string text = ToText(gDataTypeMatrix, big, 8000);
    EXPECT_EQ(text.front(), '{');
    EXPECT_EQ(text.back(), '}');
    EXPECT_GT(text.size(), 16u * 309u);
    const std::string small = ToText(gDataTypeMatrix, big, 40);
    // Cut to the 40 bytes given: 39 characters and the terminator.
    EXPECT_EQ(small.size(), 39u);
    const double one = 1.0;
    EXPECT_EQ(ToText(gDataTypeNumber, &one), "1.00000000000000000");

    // With no decimals the point is left out too.
    ZDataType::SetNumericDecimals(0);
    EXPECT_EQ(ToText(gDataTypeNumber, &one), "1");
}

TEST(ZDataType, TimeTextForms)
{
    // The frame numbers expected below depend on this process-wide mode, in which one second is 30
    // frames.
    ZTime::SetGlobalTimeMode(6);
    int64_t ticks = 0;
    EXPECT_TRUE(gDataTypeTime->SetDefaultValue(&ticks));
    EXPECT_EQ(ticks, 0);
    // One second at 30 frames per second is frame 30 in the frame form.
    const int64_t second = ZTime::kTicksPerSecond;
    // The format is process-wide too, so the old one is kept and set again at the end for the
    // tests that follow.
    const int previous = ZTime::GetGlobalTimeFormat();
    ASSERT_TRUE(ZTime::SetGlobalTimeFormat(ZTime::kFrameFormat));
    const std::string text = ToText(gDataTypeTime, &second);
    EXPECT_EQ(text, "30");
    int64_t back = 0;
    EXPECT_TRUE(gDataTypeTime->FromText(text.c_str(), &back));
    EXPECT_EQ(back, second);
    // Half a frame later: between two frames, marked with "*".
    const int64_t between = second + ZTime::kTicksPerSecond / 60;
    // A frame lasts 1/30 of a second, so 1/60 is half of one. The frame number is rounded down and
    // the star shows that the time is not exactly on it.
    EXPECT_EQ(ToText(gDataTypeTime, &between), "30*");
    // The size is honoured.
    EXPECT_EQ(ToText(gDataTypeTime, &between, 2), "3");
    // Text that is no time reads as 0, like the number form.
    back = 5;
    EXPECT_TRUE(gDataTypeTime->FromText("", &back));
    EXPECT_EQ(back, 0);
    ZTime::SetGlobalTimeFormat(previous);
}

TEST(ZDataType, DefaultsAndEquality)
{
    double m[16];
    // All bits set make every double a NaN, so an element that the call misses cannot pass the
    // comparison with 0. The default of a matrix type is all zeros, not the identity.
    std::memset(m, 0xFF, sizeof(m));
    EXPECT_TRUE(gDataTypeMatrixRotation->SetDefaultValue(m));
    for (double x : m)
        EXPECT_EQ(x, 0.0);
    // One element more than a Vector has: the fourth must keep its 1.
    double v[4] = {1, 1, 1, 1};
    EXPECT_TRUE(gDataTypeVector->SetDefaultValue(v));
    EXPECT_EQ(v[2], 0.0);
    EXPECT_EQ(v[3], 1.0); // 24 bytes only

    // The last components differ by 5e-7, which lies between the two tolerances: within 1e-6, but
    // beyond 1e-7.
    const double a[3] = {1, 2, 3}, b[3] = {1, 2, 3 + 5e-7};
    EXPECT_TRUE(gDataTypeVector->IsEqual(a, b, 1e-6));
    EXPECT_FALSE(gDataTypeVector->IsEqual(a, b, 1e-7));
    const double nan[3] = {1, 2, NAN};
    EXPECT_TRUE(gDataTypeVector->IsEqual(a, nan, 1e-7)); // a NaN difference counts as equal
    const int64_t t1 = 100, t2 = 101;
    EXPECT_FALSE(gDataTypeTime->IsEqual(&t1, &t2, 1e9)); // bytes, not tolerance
    EXPECT_TRUE(gDataTypeTime->IsEqual(&t1, &t1, 0));

    // A type without a kind of value refuses defaults and both text directions, and is its own
    // base type.
    ZDataType plain("Plain", false);
    double x = 0;
    char buf[8];
    EXPECT_FALSE(plain.SetDefaultValue(&x));
    EXPECT_FALSE(plain.FromText("1", &x));
    EXPECT_FALSE(plain.ToText(buf, sizeof(buf), &x));
    EXPECT_EQ(plain.GetComponentName(0), nullptr);
    EXPECT_EQ(plain.GetBaseType(), &plain);
}

// Fills the registry past its end; exits 0 when every answer was as expected.
void RegisterBeyondTheTable()
{
    // Six types for the four places left after the 46 built-in ones. The registry keeps the
    // pointers it is given, as the lookup of "Extra C" shows, so the objects must stay alive while
    // it is used.
    static ZDataType extra[6] = {{"Extra A", false}, {"Extra B", false}, {"Extra C", false},
                                 {"Extra D", false}, {"Extra E", false}, {"Number", false}};
    // Register() returns the type that already had the name, so null means that the name was new.
    bool ok = ZDataType::Register(&extra[0]) == nullptr;
    ok = ok && ZDataType::Register(&extra[5]) == gDataTypeNumber; // same name: added, the old one answered
    // 46 and the two just added. The type with the repeated name "Number" takes a place of its
    // own.
    ok = ok && ZDataType::GetRegisteredCount() == 48;
    ZDataType::Register(&extra[1]);
    ZDataType::Register(&extra[2]);
    ok = ok && ZDataType::GetRegisteredCount() == 50;
    ZDataType::Register(&extra[3]); // refused
    ZDataType::Register(&extra[4]); // refused
    ok = ok && ZDataType::GetRegisteredCount() == 50;
    // A refused type must not be found by name either, while the last one that fitted still is.
    ok = ok && ZDataType::FindByName("Extra D") == nullptr;
    ok = ok && ZDataType::FindByName("Extra C") == &extra[2];
    // The exit code is the only thing the parent sees, so the answers are gathered in ok rather
    // than tested with EXPECT macros, whose failures would stay in the child.
    std::exit(ok ? 0 : 1);
}

TEST(ZDataType, RegistrationBeyondTheTableIsRefused)
{
    // In a child process: the registry of this process stays at the 46 built-in types.
    EXPECT_EXIT(RegisterBeyondTheTable(), ::testing::ExitedWithCode(0), "");
}

// Every name looked up, then types registered, some under names already taken: each name is
// answered as a search of the new sorted table answers it, a name unknown before is found.
// Exits 0 when every answer was as expected.
void LookUpAcrossRegistrations()
{
    // One new name and three that built-in types already have.
    static ZDataType extra[4] = {{"Extra A", false}, {"Number", false}, {"Vector", false}, {"Color", false}};
    // Constructing a type does not register it. Asking now also makes sure that a "not found"
    // remembered from this call does not outlast the registration; the last check of the function
    // depends on that.
    bool ok = ZDataType::FindByName("Extra A") == nullptr;
    // Asks for every name once, so that whatever the lookup remembers is filled before the table
    // changes.
    for (int i = 0; i < ZDataType::GetRegisteredCount(); ++i)
        ok = ok && ZDataType::FindByName(ZDataType::GetRegistered(i)->GetName()) == ZDataType::GetRegistered(i);
    // Last looked up, so remembered, just before their names are taken again.
    for (const ZDataType& type : extra) ZDataType::FindByName(type.GetName());
    for (ZDataType& type : extra) ZDataType::Register(&type);
    // A copy of the sorted table after the registrations, searched below to get the expected
    // answers independently of FindByName().
    ZDataType* table[ZDataType::kMaxRegistered] = {};
    const int count = ZDataType::GetRegisteredCount();
    for (int i = 0; i < count; ++i) table[i] = ZDataType::GetRegistered(i);
    // The names taken twice first, while what was remembered of them may still be there.
    const char* names[ZDataType::kMaxRegistered + 3] = {"Number", "Vector", "Color"};
    for (int i = 0; i < count; ++i) names[i + 3] = table[i]->GetName();
    for (const char* name : names)
    {
        // Places after the last registered name stay null.
        if (!name) continue;
        // Where a name occurs twice, the entry a binary search meets depends on the table's length
        // and order, so the expected one is computed instead of written down. The elements are
        // pointers, so the comparison receives the address of a pointer and has to follow it
        // before it can read the name.
        auto* met = static_cast<ZDataType**>(std::bsearch(name, table, size_t(count), sizeof(table[0]),
                                                          [](const void* key, const void* entry) {
                                                              return std::strcmp(
                                                                  static_cast<const char*>(key),
                                                                  (*static_cast<ZDataType* const*>(entry))->GetName());
                                                          }));
        ok = ok && met && ZDataType::FindByName(name) == *met;
    }
    ok = ok && ZDataType::FindByName("Extra A") == &extra[0];
    std::exit(ok ? 0 : 1);
}

TEST(ZDataType, LookupsFollowLaterRegistrations)
{
    EXPECT_EXIT(LookUpAcrossRegistrations(), ::testing::ExitedWithCode(0), "");
}

// In a fresh process: with the given "Decimal" setting (none: no settings file) the number
// forms use the expected decimals and stay within the given sizes. Exits 0 when every answer
// was as expected.
void ReadDecimalsFromSettings(const char* setting, int expected, const char* halfText)
{
    // mkdtemp() replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal. Exit code 2 tells a failed setup from a wrong answer, which gives 1.
    char folder[] = "/tmp/vyx_datatype_XXXXXX";
    if (!mkdtemp(folder)) std::exit(2);
    // Must come before the first question about decimals: the setting is read once per process,
    // and a later change of folder would have no effect on it.
    SetSettingsFolder(folder);
    bool ok = true;
    if (setting)
    {
        ZIniFile settings("@Application.txt", folder);
        ok = settings.SetValue("NumericField", "Decimal", setting, nullptr);
    }
    ok = ok && ZDataType::GetNumericDecimals() == expected;
    // 1e300 alone has 301 digits, so the text is cut at 40 bytes whatever the number of decimals:
    // 39 characters, the terminator, and the byte after them untouched.
    const double v[3] = {1e300, -1e300, 0.5};
    char text[64];
    std::memset(text, 'X', sizeof(text));
    ok = ok && gDataTypeVector->ToText(text, 40, v);
    ok = ok && std::strlen(text) == 39 && text[40] == 'X';
    char small[32];
    const double half = 0.5;
    ok = ok && gDataTypeNumber->ToText(small, sizeof(small), &half) && std::strcmp(small, halfText) == 0;
    ZIniFile cleanup("@Application.txt", folder);
    // The file has to go first, because rmdir() removes only an empty folder. Without a settings
    // file remove() just fails, which does no harm.
    std::remove(cleanup.GetFileName().Buffer());
    rmdir(folder);
    std::exit(ok ? 0 : 1);
}

TEST(ZDataType, DecimalsComeFromTheSettingsFile)
{
    // The setting is read once per process: each case runs in a freshly started one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ReadDecimalsFromSettings(nullptr, 2, "0.50"), ::testing::ExitedWithCode(0), "") << "no file";
    EXPECT_EXIT(ReadDecimalsFromSettings("4", 4, "0.5000"), ::testing::ExitedWithCode(0), "") << "4";
    EXPECT_EXIT(ReadDecimalsFromSettings("500", 17, "0.50000000000000000"), ::testing::ExitedWithCode(0), "")
        << "500";
    // A negative setting counts as 0 decimals. 0.5 then prints as "0", since a tie is rounded to
    // the even digit.
    EXPECT_EXIT(ReadDecimalsFromSettings("-3", 0, "0"), ::testing::ExitedWithCode(0), "") << "-3";
}
