/*
 * Checks what a newly created node carries: its property list, the handles that wrap those
 * properties, and the default take's channels that mirror the animatable ones. One reference table
 * gives names, types, flags and defaults, and its row order is also the expected order of the list
 * and of the handles. Values are written by one route (typed accessor, property object or handle)
 * and read back by another, so the routes must share one store. The later tests call
 * UpdateDefaultTakeChannels and hold its choice of channel against FindByPath on the same tree.
 * Tests that loop over cases build a new node for each case and destroy it at the end of the pass.
 */
#include "tests/support/SceneFixture.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/object/ZDataType.h"
#include "sdk/object/ZPropertyType.h"
#include "sdk/object/ZVyxProperty.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxTakeNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Short aliases keep a table row on one line. The enum is unscoped so that its values convert to
// the int in the row and can serve as case labels in the switch on that int.
enum NodePropertiesKind
{
    B = ePropertyTypeBool,
    V = ePropertyTypeVector3D,
    E = ePropertyTypeEnum,
    D = ePropertyTypeDouble,
    O = ePropertyTypeObject
};
// Flags are compared with EXPECT_EQ on the whole state word, so a row must give every bit expected
// and not just the one of interest.
constexpr unsigned kNotSaved = ZProperty::kStateNotSaved;
constexpr unsigned kAnimated = ZProperty::kStateAnimated;

// A row's position carries meaning: row i describes entry i of the property list and the property
// behind handle i. Inserting or moving a row therefore changes what the tests demand of the order.
struct NodePropertiesRow
{
    const char* name;
    int type;
    // Booleans and enums are read as doubles too, so Show's default of true is written as 1.
    // Object rows leave these at zero, and nothing reads them there.
    double x, y, z; // a scalar's default in x
    unsigned stateFlags;
    // When true, the test also demands a data type registered under the property's own name.
    bool animatable;
};

// The node's property list as VYX files store it.
const NodePropertiesRow kNodePropertiesRows[] = {
    {"QuaternionInterpolate", B, 0, 0, 0, 0, false},
    {"RotationOffset", V, 0, 0, 0, 0, false},
    {"RotationPivot", V, 0, 0, 0, 0, false},
    {"RotationPivotUpdateOffset", V, 0, 0, 0, kNotSaved, false},
    {"ScalingOffset", V, 0, 0, 0, 0, false},
    {"ScalingPivot", V, 0, 0, 0, 0, false},
    {"ScalingPivotUpdateOffset", V, 0, 0, 0, kNotSaved, false},
    {"TranslationActive", B, 0, 0, 0, 0, false},
    {"TranslationMin", V, 0, 0, 0, 0, false},
    {"TranslationMax", V, 0, 0, 0, 0, false},
    {"TranslationMinX", B, 0, 0, 0, 0, false},
    {"TranslationMinY", B, 0, 0, 0, 0, false},
    {"TranslationMinZ", B, 0, 0, 0, 0, false},
    {"TranslationMaxX", B, 0, 0, 0, 0, false},
    {"TranslationMaxY", B, 0, 0, 0, 0, false},
    {"TranslationMaxZ", B, 0, 0, 0, 0, false},
    {"RotationOrder", E, 0, 0, 0, 0, false},
    {"RotationSpaceForLimitOnly", B, 0, 0, 0, 0, false},
    {"RotationStiffnessX", D, 0, 0, 0, 0, false},
    {"RotationStiffnessY", D, 0, 0, 0, 0, false},
    {"RotationStiffnessZ", D, 0, 0, 0, 0, false},
    {"AxisLen", D, 10, 0, 0, 0, false},
    {"PreRotation", V, 0, 0, 0, 0, false},
    {"PostRotation", V, 0, 0, 0, 0, false},
    {"RotationActive", B, 0, 0, 0, 0, false},
    {"RotationMin", V, 0, 0, 0, 0, false},
    {"RotationMax", V, 0, 0, 0, 0, false},
    {"RotationMinX", B, 0, 0, 0, 0, false},
    {"RotationMinY", B, 0, 0, 0, 0, false},
    {"RotationMinZ", B, 0, 0, 0, 0, false},
    {"RotationMaxX", B, 0, 0, 0, 0, false},
    {"RotationMaxY", B, 0, 0, 0, 0, false},
    {"RotationMaxZ", B, 0, 0, 0, 0, false},
    {"InheritType", E, 0, 0, 0, 0, false},
    {"ScalingActive", B, 0, 0, 0, 0, false},
    {"ScalingMin", V, 0, 0, 0, 0, false},
    {"ScalingMax", V, 0, 0, 0, 0, false},
    {"ScalingMinX", B, 0, 0, 0, 0, false},
    {"ScalingMinY", B, 0, 0, 0, 0, false},
    {"ScalingMinZ", B, 0, 0, 0, 0, false},
    {"ScalingMaxX", B, 0, 0, 0, 0, false},
    {"ScalingMaxY", B, 0, 0, 0, 0, false},
    {"ScalingMaxZ", B, 0, 0, 0, 0, false},
    {"GeometricTranslation", V, 0, 0, 0, 0, false},
    {"GeometricRotation", V, 0, 0, 0, 0, false},
    {"GeometricScaling", V, 1, 1, 1, 0, false},
    {"MinDampRangeX", D, 0, 0, 0, 0, false},
    {"MinDampRangeY", D, 0, 0, 0, 0, false},
    {"MinDampRangeZ", D, 0, 0, 0, 0, false},
    {"MaxDampRangeX", D, 0, 0, 0, 0, false},
    {"MaxDampRangeY", D, 0, 0, 0, 0, false},
    {"MaxDampRangeZ", D, 0, 0, 0, 0, false},
    {"MinDampStrengthX", D, 0, 0, 0, 0, false},
    {"MinDampStrengthY", D, 0, 0, 0, 0, false},
    {"MinDampStrengthZ", D, 0, 0, 0, 0, false},
    {"MaxDampStrengthX", D, 0, 0, 0, 0, false},
    {"MaxDampStrengthY", D, 0, 0, 0, 0, false},
    {"MaxDampStrengthZ", D, 0, 0, 0, 0, false},
    {"PreferedAngleX", D, 0, 0, 0, 0, false},
    {"PreferedAngleY", D, 0, 0, 0, 0, false},
    {"PreferedAngleZ", D, 0, 0, 0, 0, false},
    {"LookAtProperty", O, 0, 0, 0, 0x1, false},
    {"UpVectorProperty", O, 0, 0, 0, 0x1, false},
    {"Show", B, 1, 0, 0, 0, false},
    {"NegativePercentShapeSupport", B, 1, 0, 0, 0, false},
    {"Lcl Translation", V, 0, 0, 0, kAnimated, true},
    {"Lcl Rotation", V, 0, 0, 0, kAnimated, true},
    {"Lcl Scaling", V, 1, 1, 1, kAnimated, true},
    {"Visibility", D, 1, 0, 0, kAnimated, true},
};
// The loops below run to a literal 69 and index this table with it. A row added or dropped without
// changing those loops stops the build here.
static_assert(sizeof(kNodePropertiesRows) / sizeof(kNodePropertiesRows[0]) == 69);

using ZVyxNodePropertiesTest = vyxtest::SceneFixture;
} // namespace

// Walks the list, the table and the handles with one index, so a property that is missing, extra
// or out of place shows up at its exact row.
TEST_F(ZVyxNodePropertiesTest, NewNodeHasTheSixtyNinePropertiesInOrder)
{
    ZVyxNode* node = mManager->CreateNode("Arm");
    ZDynamicArrayTemplate<ZProperty*> list;
    node->GetPropertyList(list);
    // Fatal on purpose, because the loop reads list[0] to list[68] without checking the count
    // again.
    ASSERT_EQ(list.GetCount(), 69);
    for (int i = 0; i < 69; ++i)
    {
        const NodePropertiesRow& row = kNodePropertiesRows[i];
        ZProperty* p = list[i];
        // Adds the property's name to each failure message of this pass, which would otherwise
        // show only values.
        SCOPED_TRACE(row.name);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->GetName(), row.name);
        EXPECT_EQ(p->GetPropertyType(), row.type);
        EXPECT_EQ(p->GetStateFlags(), row.stateFlags);
        EXPECT_EQ(p->IsAnimatable(), row.animatable);
        if (row.animatable)
        {
            // The null check has to come first: if the name had no registered type, FindByName and
            // GetDataType could both give null and the comparison below would pass.
            ASSERT_NE(p->GetDataType(), nullptr);
            EXPECT_EQ(p->GetDataType(), ZDataType::FindByName(row.name));
        }
        // No row has a default of -7, so a read that reports success without writing the first
        // three elements is caught. The initialiser sets four elements to -7 and the language
        // zeroes the other four.
        double v[8] = {-7, -7, -7, -7};
        switch (row.type)
        {
        case V:
            ASSERT_TRUE(p->GetValueAsDoubles(v));
            EXPECT_EQ(v[0], row.x);
            EXPECT_EQ(v[1], row.y);
            EXPECT_EQ(v[2], row.z);
            break;
        // An object property has no number to compare. Its default state is an empty list of
        // connected objects.
        case O: EXPECT_EQ(static_cast<ZPropertyObjectList*>(p)->GetCount(), 0); break;
        // Covers boolean, enum and double rows through the one numeric conversion, for example
        // AxisLen as 10 and InheritType as 0.
        default: EXPECT_EQ(p->GetValueAsDouble(), row.x);
        }
        // Every property has its handle, in the same order.
        ASSERT_NE(node->GetProperty(i), nullptr);
        // The handle must wrap this very property object; an equal name would not be enough.
        EXPECT_TRUE(node->GetProperty(i)->IsProperty(p));
    }
}

// Looks at the tree from the channel side: a Transform group holding T, R and S with three curves
// each, and Visibility beside it as a leaf with its own curve.
TEST_F(ZVyxNodePropertiesTest, OnlyTheFourAnimatablePropertiesHaveChannels)
{
    ZVyxNode* node = mManager->CreateNode("Arm");
    ZFCurveNode* root = node->GetDefaultTakeNode()->GetCurveNode();
    // Exactly two children, so none of the non-animatable properties has put a channel at the top
    // level. Fatal because both children are dereferenced next.
    ASSERT_EQ(root->GetCount(), 2);
    EXPECT_STREQ(root->Get(0)->GetName(), "Transform");
    EXPECT_STREQ(root->Get(1)->GetName(), "Visibility");
    ZFCurveNode* transform = root->Get(0);
    const char* const trs[] = {"T", "R", "S"};
    for (int c = 0; c < 3; ++c)
    {
        ZFCurveNode* channel = transform->Get(c);
        ASSERT_NE(channel, nullptr);
        EXPECT_STREQ(channel->GetName(), trs[c]);
        ASSERT_EQ(channel->GetCount(), 3);
        for (int k = 0; k < 3; ++k)
        {
            ZFCurve* curve = channel->Get(k)->GetFCurve();
            ASSERT_NE(curve, nullptr);
            // Index 2 is S, whose curves start at 1 as the Lcl Scaling row does. T and R start at
            // 0.
            EXPECT_EQ(curve->GetValue(), c == 2 ? 1.0f : 0.0f);
            // Curve k has component k of its colour at full strength, so the three axes can be
            // told apart. The other two components are not checked.
            EXPECT_EQ(curve->GetColor()[k], 1.0f);
        }
    }
    // The channel is named T but carries the data type called Lcl Translation, which ties it to
    // the property of that name.
    EXPECT_EQ(transform->Get(0)->GetDataType(), ZDataType::FindByName("Lcl Translation"));
    EXPECT_EQ(root->Get(1)->GetFCurve()->GetValue(), 1.0f);
    // 0.75 is exact in binary floating point, so comparing floats for equality holds.
    EXPECT_EQ(root->Get(1)->GetFCurve()->GetColor()[0], 0.75f);
    EXPECT_EQ(root->Get(1)->GetCount(), 0);
}

// Each pair of statements crosses from one interface to the other: generic property to typed
// getter, typed setter to generic read, integer write to boolean getter.
TEST_F(ZVyxNodePropertiesTest, AccessorsStoreValuesAndVectorsReadBackWithUnitW)
{
    ZVyxNodeProperties* p = mManager->CreateNode("Arm")->GetProperties();
    ZPropertyTemplate<ZgeTVector>* offset = static_cast<ZPropertyTemplate<ZgeTVector>*>(p->FindProperty("RotationOffset"));
    // The fourth component is a deliberate 9, so that the getter's W of 1 below cannot come from
    // the value passed in.
    offset->Set(ZgeTVector(1, 2, 3, 9));
    const ZgeTVector v = p->GetRotationOffset();
    EXPECT_EQ(v.mData[0], 1);
    EXPECT_EQ(v.mData[1], 2);
    EXPECT_EQ(v.mData[2], 3);
    EXPECT_EQ(v.mData[3], 1.0);
    p->SetAxisLen(4.5);
    EXPECT_EQ(p->FindProperty("AxisLen")->GetValueAsDouble(), 4.5);
    // Writing the integer 1 to a boolean property must read as true through the typed getter.
    p->FindProperty("ScalingMaxZ")->SetValueAsInt(1);
    EXPECT_TRUE(p->GetScalingMaxZ());
}

// Pins the ends of both name lists: rotation order has names for 0 to 6 and inherit type for 0 to
// 2. The first index past the end gives null, which a caller can use to stop when listing the
// names.
TEST_F(ZVyxNodePropertiesTest, EnumerationNames)
{
    ZVyxNodeProperties* p = mManager->CreateNode("Arm")->GetProperties();
    ZProperty* order = p->FindProperty("RotationOrder");
    ZProperty* inherit = p->FindProperty("InheritType");
    EXPECT_STREQ(order->GetEnumName(0), "Euler XYZ");
    EXPECT_STREQ(order->GetEnumName(6), "Spheric XYZ");
    EXPECT_EQ(order->GetEnumName(7), nullptr);
    EXPECT_STREQ(inherit->GetEnumName(0), "RrSs");
    EXPECT_STREQ(inherit->GetEnumName(1), "RrSs");
    EXPECT_STREQ(inherit->GetEnumName(2), "Rrs");
    EXPECT_EQ(inherit->GetEnumName(3), nullptr);
}

// Shows that the look-at and up-vector properties take nodes but refuse other objects, and that
// such a reference is independent of the parent-child hierarchy.
TEST_F(ZVyxNodePropertiesTest, ReferenceFilterAcceptsOnlyNodes)
{
    ZVyxNode* node = mManager->CreateNode("Arm");
    ZVyxNode* target = mManager->CreateNode("Target");
    ZPropertyObjectList* lookAt = node->GetProperties()->GetLookAtProperty();
    ZObject* plain = ZObject::Create("Plain");
    // A plain object is refused by the property itself, at the level of the raw connection, before
    // any node method is involved.
    EXPECT_FALSE(lookAt->ConnectSrc(plain, 0));
    plain->Destroy();
    EXPECT_TRUE(node->SetLookAtNode(target));
    EXPECT_TRUE(node->SetLookAtNode(target)); // connected already
    // Null is refused and does not clear the reference: the next line still finds the earlier
    // target.
    EXPECT_FALSE(node->SetLookAtNode(nullptr));
    EXPECT_EQ(node->GetLookAtNode(), target);
    EXPECT_EQ(target->GetParent(), nullptr); // a target is no child
    EXPECT_EQ(node->GetChildCount(), 0);
    // Setting the look-at target has not touched the up-vector reference. The same node may then
    // serve as both.
    EXPECT_EQ(node->GetUpVectorNode(), nullptr);
    EXPECT_TRUE(node->SetUpVectorNode(target));
    EXPECT_EQ(node->GetUpVectorNode(), target);
}

namespace
{
// What reaches a new node first; the node must answer as if every property and handle had been
// made with it.
enum class NodeFirstTouch
{
    Handles,
    Properties,
    Value,
    // Goes through the boolean setter, which turns Show off and leaves the channel alone. The next
    // value goes through the numeric setter, which reaches the channel as well.
    Visibility,
    VisibilityValue,
    DefaultTranslation,
    Take,
    // Makes a property directly on the properties object, which gives the node no further handle.
    // The next value adds a handle and thereby also lengthens the property list.
    PropertyAdded,
    HandleAdded,
    PropertyRemoved,
    LookAt,
};
// One way of reaching a new node, with the differences from the reference table that it is
// expected to leave behind.
struct NodeFirstTouchRow
{
    const char* name;
    NodeFirstTouch touch;
    const char* added;   // the property after the 69, if any
    const char* removed; // the one of the 69 gone from the list, its handle kept without it
    // Expected handle count, kept apart from the list length because the two can differ. Adding a
    // property gives 70 properties and 69 handles, adding a handle gives 70 of both, and removing
    // one gives 68 properties and 69 handles.
    int handles;
};
const NodeFirstTouchRow kNodeFirstTouchRows[] = {
    {"handles", NodeFirstTouch::Handles, nullptr, nullptr, 69},
    {"properties", NodeFirstTouch::Properties, nullptr, nullptr, 69},
    {"value", NodeFirstTouch::Value, nullptr, nullptr, 69},
    {"visibility", NodeFirstTouch::Visibility, nullptr, nullptr, 69},
    {"visibility value", NodeFirstTouch::VisibilityValue, nullptr, nullptr, 69},
    {"default translation", NodeFirstTouch::DefaultTranslation, nullptr, nullptr, 69},
    {"take", NodeFirstTouch::Take, nullptr, nullptr, 69},
    {"property added", NodeFirstTouch::PropertyAdded, "Extra", nullptr, 69},
    {"handle added", NodeFirstTouch::HandleAdded, "Extra", nullptr, 70},
    {"property removed", NodeFirstTouch::PropertyRemoved, nullptr, "Show", 69},
    {"look-at target", NodeFirstTouch::LookAt, nullptr, nullptr, 69},
};
} // namespace

// Performs one operation on a new node, then runs the same full set of checks whatever the
// operation was. The order in which a caller reaches the node must not show in the list, the
// handles, the values or the channels.
TEST_F(ZVyxNodePropertiesTest, WhateverReachesANewNodeFirstFindsItAsBuilt)
{
    for (const NodeFirstTouchRow& row : kNodeFirstTouchRows)
    {
        SCOPED_TRACE(row.name);
        ZVyxNode* node = mManager->CreateNode("Arm");
        // Only fetches the properties object. The switch below decides what is first asked of it
        // or of the node.
        ZVyxNodeProperties* properties = node->GetProperties();
        switch (row.touch)
        {
        case NodeFirstTouch::Handles: EXPECT_EQ(node->GetPropertyCount(), 69); break;
        case NodeFirstTouch::Properties: EXPECT_EQ(properties->GetPropertyCount(), 69); break;
        case NodeFirstTouch::Value: properties->SetAxisLen(4.5); break;
        case NodeFirstTouch::Visibility: node->SetVisibility(false); break;
        case NodeFirstTouch::VisibilityValue: node->SetVisibilityValue(0.5); break;
        case NodeFirstTouch::DefaultTranslation: node->SetDefaultLclTranslation(ZgeTVector(1, 2, 3, 1)); break;
        case NodeFirstTouch::Take: ASSERT_NE(node->CreateTakeNode("Walk"), nullptr); break;
        case NodeFirstTouch::PropertyAdded:
            ASSERT_NE(properties->CreateProperty("Extra", ePropertyTypeDouble, nullptr, false, true, nullptr, false),
                      nullptr);
            break;
        case NodeFirstTouch::HandleAdded:
            node->AddProperty(mManager->CreateUserProperty("Extra", "Real", "Extra"));
            break;
        case NodeFirstTouch::PropertyRemoved:
            // Removal is by pointer, and the handle that wrapped Show must survive it with a null
            // property.
            ASSERT_TRUE(properties->DestroyPropertyByPointer(properties->FindProperty("Show")));
            break;
        case NodeFirstTouch::LookAt: ASSERT_TRUE(node->SetLookAtNode(mManager->CreateNode("Aim"))); break;
        }
        // The property list: the 69 in order (less the removed one), then the added one.
        ZDynamicArrayTemplate<ZProperty*> list;
        node->GetPropertyList(list);
        // Position in the node's list, counted apart from the table row. Once Show (row 63) is
        // skipped, row 64 is expected at list position 63.
        int at = 0;
        for (const NodePropertiesRow& expected : kNodePropertiesRows)
        {
            if (row.removed && std::strcmp(expected.name, row.removed) == 0) continue;
            // Checked before each read, so that a list that is too short ends the test instead of
            // being read past its end.
            ASSERT_LT(at, list.GetCount());
            EXPECT_STREQ(list[at++]->GetName(), expected.name);
        }
        if (row.added)
        {
            ASSERT_LT(at, list.GetCount());
            EXPECT_STREQ(list[at++]->GetName(), row.added);
        }
        // The cursor has passed every expected entry, so equality means that the list holds
        // nothing beyond them.
        EXPECT_EQ(list.GetCount(), at);
        // The handles: one per property of the node as built, in its order.
        ASSERT_EQ(node->GetPropertyCount(), row.handles);
        // Restarted for the handles. These are indexed by table row and the list by this cursor:
        // with Show removed, handle 63 is empty and handle 64 wraps list[63].
        at = 0;
        for (int i = 0; i < 69; ++i)
        {
            ZVyxProperty* handle = node->GetProperty(i);
            ASSERT_NE(handle, nullptr);
            if (row.removed && std::strcmp(kNodePropertiesRows[i].name, row.removed) == 0)
                EXPECT_EQ(handle->GetProperty(), nullptr);
            else
                EXPECT_TRUE(handle->IsProperty(list[at++]));
        }
        if (row.handles > 69)
        {
            // Only the row that adds a handle gets here. Nothing was removed in it, so the cursor
            // stands at 69, the place of the added property.
            EXPECT_TRUE(node->GetProperty(69)->IsProperty(list[at]));
        }
        // Doubles as a check that the other ten ways of reaching the node create no look-at
        // reference.
        EXPECT_EQ(node->GetLookAtNode() != nullptr, row.touch == NodeFirstTouch::LookAt);
        // Values set before the properties were asked for read back through them.
        EXPECT_EQ(properties->FindProperty("AxisLen")->GetValueAsDouble(),
                  row.touch == NodeFirstTouch::Value ? 4.5 : 10.0);
        // With Show destroyed there is no property to read, so the row that removes it skips this
        // check.
        if (!row.removed)
        {
            EXPECT_EQ(properties->FindProperty("Show")->GetValueAsInt(),
                      row.touch == NodeFirstTouch::Visibility ? 0 : 1);
        }
        // Starts at 0, which is neither expected value, so a read through the handle that writes
        // nothing fails.
        double axis = 0.0;
        node->FindPropertyByName("AxisLen")->GetDouble(axis);
        EXPECT_EQ(axis, row.touch == NodeFirstTouch::Value ? 4.5 : 10.0);
        // Defaults set through the handles reach the property and the default take's channels.
        const double visibility = row.touch == NodeFirstTouch::Visibility        ? 0.0
                                  : row.touch == NodeFirstTouch::VisibilityValue ? 0.5
                                                                                 : 1.0;
        // After SetVisibility(false) this reads 0.0 although the channel checked below still holds
        // 1.
        EXPECT_EQ(node->GetVisibilityValue(), visibility);
        ZFCurveNode* root = node->GetDefaultTakeNode()->GetCurveNode();
        // SetVisibility sets the property alone.
        EXPECT_EQ(root->FindByPath("Visibility")->GetFCurve()->GetValue(),
                  row.touch == NodeFirstTouch::Visibility ? 1.0f : static_cast<float>(visibility));
        const bool moved = row.touch == NodeFirstTouch::DefaultTranslation;
        const ZgeTVector translation = node->GetDefaultLclTranslation();
        // The short name is enough because the search descends into groups; the channel itself
        // sits under Transform.
        ZFCurveNode* t = root->FindByPath("T");
        for (int i = 0; i < 3; ++i)
        {
            // Components 1, 2, 3 come out as i + 1, so swapped axes would be noticed as well as
            // missing values.
            EXPECT_EQ(translation.mData[i], moved ? i + 1.0 : 0.0);
            EXPECT_EQ(t->Get(i)->GetFCurve()->GetValue(), moved ? i + 1.0f : 0.0f);
        }
        ASSERT_TRUE(mManager->DestroyNode(node, true));
    }
}

// With every channel name in ASCII the names no channel can match are told by their first two
// bytes; the channel found is still the path search's, whatever the case, for one byte and for a
// path or a nested name.
TEST_F(ZVyxNodePropertiesTest, DefaultTakeChannelsOfAsciiNamesAreFoundAsThePathSearchFindsThem)
{
    using vyxplugins_200602_ZFCurve::ZFCurveNode;
    // Each row makes one property and some channels. Wx against Weight shares only the first
    // letter, W against w has no second byte to compare, and Q must be found inside the group P. A
    // leading slash finds nothing even though Inner exists.
    const struct
    {
        const char* property;
        std::vector<std::string> channels; // paths made under the default take's root
        // States the expected answer outright, so the test does not rest on FindByPath alone being
        // right.
        bool found;
    } rows[] = {{"weight", {"Weight"}, true},       {"Wx", {"Weight"}, false},    {"W", {"w"}, true},
                {"Group/Inner", {"Group/Inner"}, true}, {"Pq", {"pQ"}, true},       {"Q", {"P/Q"}, true},
                {"Zed", {"Zoo"}, false},            {"P/Zq", {"P/Zz"}, false},    {"/Inner", {"Inner"}, false},
                {"P/Q", {"P/Q"}, true}};
    for (const auto& row : rows)
    {
        ZVyxNode* node = mManager->CreateNode("Probe");
        ZProperty* property =
            node->GetProperties()->CreateProperty(row.property, ePropertyTypeDouble, nullptr, false, true, nullptr, false);
        ASSERT_NE(property, nullptr) << row.property;
        // Differs from the 0 that an untouched channel holds, so the curve's value tells whether
        // the update wrote to it.
        property->SetValueAsDouble(0.5);
        ZFCurveNode* root = node->GetDefaultTakeNode()->GetCurveNode();
        std::vector<ZFCurveNode*> made;
        for (const std::string& path : row.channels)
        {
            ZFCurveNode* at = root;
            // Makes the path one element at a time. For Group/Inner the first pass takes
            // characters 0 to 4 and moves to 6, the second takes Inner and moves to 12, which is
            // past the size of 11 and ends the loop. Without a slash, find gives npos and min
            // turns that into the size.
            for (size_t from = 0; at && from <= path.size();)
            {
                const size_t slash = std::min(path.find('/', from), path.size());
                // The second argument is true only for the last element, the one whose curve is
                // read below.
                at = at->FindOrCreate(path.substr(from, slash - from).c_str(), slash == path.size());
                from = slash + 1;
            }
            ASSERT_NE(at, nullptr) << path;
            made.push_back(at);
        }
        // Taken before the update, so the reference answer comes from the tree as the update will
        // find it.
        ZFCurveNode* expected = root->FindByPath(row.property);
        EXPECT_EQ(expected != nullptr, row.found) << row.property;
        node->UpdateDefaultTakeChannels();
        // Compares by pointer: the channel the search found must hold 0.5 and the others 0. When
        // nothing was found, expected is null and each channel must still be 0.
        for (ZFCurveNode* channel : made)
            EXPECT_EQ(channel->GetFCurve()->GetValue(), channel == expected ? 0.5f : 0.0f) << row.property;
        ASSERT_TRUE(mManager->DestroyNode(node, true));
    }
}

// The default take's channels take their properties' values as the tree's path search finds
// them: the first channel in depth-first order whose name matches ignoring case (a nested one
// before a later sibling), none for a name no channel has; a path and a name outside ASCII too,
// and names at the search's bound on one element (1023 bytes found, 1024 not).
TEST_F(ZVyxNodePropertiesTest, DefaultTakeChannelsAreFoundAsThePathSearchFindsThem)
{
    using vyxplugins_200602_ZFCurve::ZFCurveNode;
    ZVyxNode* node = mManager->CreateNode("Probe");
    ZVyxNodeProperties* properties = node->GetProperties();
    // The literal is split before the final letter because a hex escape takes in as many hex
    // digits as follow, and e is one.
    const char* const kOdd = "Gr\xC3\xB6\xC3\x9F" "e";
    // Named variables, because the rows below keep pointers into both strings. They are upper case
    // while the channels are made in lower case, so length and case matching are tested together.
    const std::string longest(1023, 'L'), tooLong(1024, 'M');
    struct Row
    {
        const char* property;
        double value;
    };
    // The values differ from one another, so a wrong value in a channel shows which property wrote
    // it. Each is exact as a float.
    const Row rows[] = {{"Weight", 0.25},         {"group/INNER", 0.5},    {kOdd, 0.75},
                        {"Missing", 1.5},         {longest.c_str(), 2.5}, {tooLong.c_str(), 3.5}};
    for (const Row& row : rows)
    {
        ZProperty* property = properties->CreateProperty(row.property, ePropertyTypeDouble, nullptr, false, true, nullptr, false);
        ASSERT_NE(property, nullptr) << row.property;
        property->SetValueAsDouble(row.value);
    }
    ZFCurveNode* root = node->GetDefaultTakeNode()->GetCurveNode();
    // The order of creation matters here: the group comes before the top-level weight, so a
    // depth-first walk meets the nested WEIGHT first.
    ZFCurveNode* group = root->FindOrCreate("Group", false);
    ZFCurveNode* nested = group->FindOrCreate("WEIGHT", true);
    ZFCurveNode* inner = group->FindOrCreate("Inner", true);
    ZFCurveNode* later = root->FindOrCreate("weight", true);
    ZFCurveNode* odd = root->FindOrCreate(kOdd, true);
    ZFCurveNode* atBound = root->FindOrCreate(std::string(1023, 'l').c_str(), true);
    ZFCurveNode* pastBound = root->FindOrCreate(std::string(1024, 'm').c_str(), true);
    ASSERT_TRUE(nested && inner && later && odd && atBound && pastBound);
    node->UpdateDefaultTakeChannels();
    // A null path marks a channel that must be left at 0: the later sibling hidden behind the
    // nested one, and the name one byte too long.
    const struct
    {
        ZFCurveNode* channel;
        const char* path;
        float value;
    } expected[] = {{nested, "Weight", 0.25f}, {inner, "group/INNER", 0.5f}, {odd, kOdd, 0.75f},
                    {later, nullptr, 0.0f},    {atBound, longest.c_str(), 2.5f}, {pastBound, nullptr, 0.0f}};
    for (const auto& e : expected)
    {
        if (e.path)
        {
            EXPECT_EQ(root->FindByPath(e.path), e.channel) << e.path;
        }
        EXPECT_EQ(e.channel->GetFCurve()->GetValue(), e.value) << e.channel->GetName();
    }
    // The update does not create a channel for a property that has none.
    EXPECT_EQ(root->FindByPath("Missing"), nullptr);
}

// A node whose bound properties are not made yet keeps them so through the default take's update
// unless a channel bears one's name (that channel then takes its value, matched ignoring case as
// any other), and tells whether it may hold a user property without making them.
TEST_F(ZVyxNodePropertiesTest, UnmadeBoundPropertiesStaySoUnlessAChannelOrAUserPropertyNeedsThem)
{
    using vyxplugins_200602_ZFCurve::ZFCurveNode;
    // The second row shows that a channel as such is not enough: its name has to match a bound
    // property before the properties are made.
    const struct
    {
        const char* channel; // made under the default take's root, or null
        bool made;
        float value; // the channel's after the update
    } rows[] = {{nullptr, false, 0.0f}, {"Unrelated", false, 0.0f}, {"axislen", true, 2.5f}, {"Show", true, 1.0f}};
    for (const auto& row : rows)
    {
        ZVyxNode* node = mManager->CreateNode("Probe");
        ZVyxNodeProperties* properties = node->GetProperties();
        // Storing a value must not make the properties either. The value waits, and the axislen
        // row sees it arrive in the channel as 2.5.
        properties->SetAxisLen(2.5);
        ZFCurveNode* root = node->GetDefaultTakeNode()->GetCurveNode();
        ZFCurveNode* channel = row.channel ? root->FindOrCreate(row.channel, true) : nullptr;
        // Asked before the update, and the answer has to come without making the properties, or
        // the deferred check below would fail for the first two rows.
        EXPECT_FALSE(node->MayHaveUserProperties());
        node->UpdateDefaultTakeChannels();
        const char* what = row.channel ? row.channel : "none";
        // One matching channel is enough to end the deferral; with none, the update leaves it in
        // place.
        EXPECT_EQ(properties->AreBoundPropertiesDeferred(), !row.made) << what;
        if (channel)
        {
            ASSERT_NE(channel->GetFCurve(), nullptr) << what;
            EXPECT_EQ(channel->GetFCurve()->GetValue(), row.value) << what;
        }
        // Made properties: the handles are asked, which may hold anything.
        EXPECT_EQ(node->MayHaveUserProperties(), row.made) << what;
        ASSERT_TRUE(mManager->DestroyNode(node, true));
    }
    // The other way to the same answer: here a property made by hand, not a channel, is what makes
    // the node report possible user properties.
    ZVyxNode* node = mManager->CreateNode("Probe");
    ASSERT_NE(node->GetProperties()->CreateProperty("Extra", ePropertyTypeDouble, nullptr, false, true, nullptr, false),
              nullptr);
    EXPECT_TRUE(node->MayHaveUserProperties());
    ASSERT_TRUE(mManager->DestroyNode(node, true));
}
