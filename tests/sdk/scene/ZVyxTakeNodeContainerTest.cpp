#include "tests/support/SceneFixture.h"
#include "sdk/object/ZVyxProperty.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxNode.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZFCurve;
using vyxplugins_200602_ZBaselib::ZTime;

namespace
{
using vyxtest::AddKey;
using vyxtest::Seconds;


// Counts the events a curve sends, to show that a write was silent.
void CountEvents(ZFCurve*, ZFCurveEvent*, void* counter)
{
    ++*static_cast<int*>(counter);
}

class ZVyxTakeNodeContainerTest : public vyxtest::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        mNode = mManager->CreateNode("Arm");
    }
    // Takes "Default", "A", "B" with "B" current.
    void MakeThreeTakes()
    {
        ASSERT_NE(mNode->CreateTakeNode("A"), nullptr);
        ASSERT_NE(mNode->CreateTakeNode("B"), nullptr);
        ASSERT_TRUE(mNode->SetCurrentTakeNode("B"));
    }
    ZVyxNode* mNode = nullptr;
};
} // namespace

TEST_F(ZVyxTakeNodeContainerTest, NewObjectHasTheDefaultTakeCurrent)
{
    EXPECT_EQ(mNode->GetTakeNodeCount(), 1);
    EXPECT_EQ(mNode->GetCurrentTakeNodeIndex(), 0);
    EXPECT_STREQ(mNode->GetTakeNodeName(0), "Default");
    EXPECT_EQ(mNode->GetDefaultTakeNode(), mNode->GetCurrentTakeNode());
    EXPECT_EQ(mNode->GetTakeNode(1), nullptr);
    EXPECT_STREQ(mNode->GetLastErrorString(), "Take node does not exist");
}

TEST_F(ZVyxTakeNodeContainerTest, TakeNamesCompareWithCase)
{
    EXPECT_EQ(mNode->CreateTakeNode("Default"), nullptr);
    EXPECT_STREQ(mNode->GetLastErrorString(), "Take node already exists");
    EXPECT_EQ(mNode->GetLastErrorID(), 0);
    ZVyxTakeNode* lower = mNode->CreateTakeNode("default");
    ASSERT_NE(lower, nullptr);
    EXPECT_STREQ(lower->GetName(), "default");
    EXPECT_EQ(mNode->GetTakeNodeCount(), 2);
    EXPECT_EQ(mNode->GetCurrentTakeNodeIndex(), 0);
}

TEST_F(ZVyxTakeNodeContainerTest, RemovalKeepsTheCurrentTake)
{
    struct Case
    {
        int index;        // -1: by name
        const char* name; // used when index is -1
        bool result;
        int count;
        const char* current;
        const char* error;
    } cases[] = {
        {2, nullptr, true, 2, "A", nullptr},   // the current take goes: the one before it
        {-1, "A", true, 2, "B", nullptr},      // a take before the current one: "B" stays current
        {1, nullptr, true, 2, "B", nullptr},
        {-1, "B", true, 2, "A", nullptr},
        {0, nullptr, false, 3, "B", "Cannot remove default take node"},
        {-1, "Default", false, 3, "B", "Cannot remove default take node"},
        {3, nullptr, false, 3, "B", "Index out of range"},
        {-1, "missing", false, 3, "B", "Unknown take node name"},
        {-1, "b", false, 3, "B", "Unknown take node name"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index >= 0 ? std::to_string(c.index) : std::string(c.name));
        ZVyxNode* node = mManager->CreateNode("N");
        mNode = node;
        MakeThreeTakes();
        const bool result = c.index >= 0 ? node->RemoveTakeNode(c.index) : node->RemoveTakeNode(c.name);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(node->GetTakeNodeCount(), c.count);
        EXPECT_STREQ(node->GetCurrentTakeNodeName(), c.current);
        if (c.error)
        {
            EXPECT_STREQ(node->GetLastErrorString(), c.error);
        }
        mManager->DestroyNode(node, false);
    }
}

TEST_F(ZVyxTakeNodeContainerTest, FailedCurrentTakeChangeFallsBackToTheDefault)
{
    MakeThreeTakes();
    EXPECT_FALSE(mNode->SetCurrentTakeNode("missing"));
    EXPECT_STREQ(mNode->GetLastErrorString(), "Unknown take node name");
    EXPECT_EQ(mNode->GetCurrentTakeNodeIndex(), 0);
    mNode->SetCurrentTakeNode(2);
    EXPECT_FALSE(mNode->SetCurrentTakeNode(5));
    EXPECT_STREQ(mNode->GetLastErrorString(), "Index out of range");
    EXPECT_EQ(mNode->GetCurrentTakeNodeIndex(), 0);
    EXPECT_TRUE(mNode->SetCurrentTakeNode(1));
    EXPECT_STREQ(mNode->GetCurrentTakeNodeName(), "A");
}

TEST_F(ZVyxTakeNodeContainerTest, NewTakeStartsAsAnIndependentCopyOfTheDefault)
{
    ZFCurve* x = mNode->GetDefaultTakeNode()->GetLclTranslationX();
    ASSERT_NE(x, nullptr);
    AddKey(x, 1.0, 4.0f);
    ZVyxTakeNode* take = mNode->CreateTakeNode("Take 001");
    ASSERT_NE(take, nullptr);
    ZFCurve* copy = take->GetLclTranslationX();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, x);
    ASSERT_EQ(copy->KeyGetCount(), 1);
    EXPECT_EQ(copy->KeyGetTime(0).Get(), Seconds(1.0).Get());
    AddKey(copy, 2.0, 5.0f);
    EXPECT_EQ(x->KeyGetCount(), 1);
    // Copies are not linked: only the default take's curves write into the property.
    copy->SetValue(9.0f);
    EXPECT_DOUBLE_EQ(mNode->GetDefaultLclTranslation().mData[0], 0.0);
}

TEST_F(ZVyxTakeNodeContainerTest, NewTakeKeepsTheDefaultAsItWasWhenMadeWhateverChangesItLater)
{
    mNode->SetDefaultLclTranslation(ZgeTVector(1.0, 2.0, 3.0, 1.0));
    ZVyxTakeNode* defaults = mNode->GetDefaultTakeNode();
    ZFCurve* x = defaults->GetLclTranslationX();
    ZVyxTakeNode* used = mNode->CreateTakeNode("Used");
    ASSERT_NE(used, nullptr);
    ASSERT_NE(used->GetCurveNode(), nullptr);
    ZVyxTakeNode* later = mNode->CreateTakeNode("Later");
    ASSERT_NE(later, nullptr);
    // A keyless default is copied when the new take is first used.
    EXPECT_NE(later->GetPendingCopy(), nullptr);
    EXPECT_EQ(used->GetPendingCopy(), nullptr);
    // Changes through a curve held from before, a property and a key.
    x->SetValue(9.0f);
    const float red[3] = {1.0f, 0.0f, 0.0f};
    x->SetColor(red);
    mNode->SetDefaultLclScaling(ZgeTVector(2.0, 2.0, 2.0, 1.0));
    mNode->SetVisibility(false);
    AddKey(defaults->GetLclRotationY(), 1.0, 4.0f);
    // The take has no key to widen an interval with, used or not.
    ASSERT_TRUE(mNode->SetCurrentTakeNode("Later"));
    ZTime start = Seconds(2.0), stop = Seconds(5.0);
    EXPECT_FALSE(mNode->ZVyxTakeNodeContainer::GetAnimationInterval(start, stop));
    EXPECT_EQ(start.Get(), Seconds(2.0).Get());
    EXPECT_EQ(stop.Get(), Seconds(5.0).Get());

    const auto curvesOf = [](ZVyxTakeNode* t) {
        return std::array<ZFCurve*, 10>{t->GetLclTranslationX(), t->GetLclTranslationY(), t->GetLclTranslationZ(),
                                        t->GetLclRotationX(),    t->GetLclRotationY(),    t->GetLclRotationZ(),
                                        t->GetLclScalingX(),     t->GetLclScalingY(),     t->GetLclScalingZ(),
                                        t->GetVisibility()};
    };
    const std::array<ZFCurve*, 10> wanted = curvesOf(used), copied = curvesOf(later);
    const float expected[10] = {1, 2, 3, 0, 0, 0, 1, 1, 1, 1};
    for (int i = 0; i < 10; ++i)
    {
        ZFCurve* want = wanted[i];
        ZFCurve* got = copied[i];
        ASSERT_NE(want, nullptr) << i;
        ASSERT_NE(got, nullptr) << i;
        EXPECT_EQ(got->GetValue(), expected[i]) << i;
        EXPECT_EQ(got->GetValue(), want->GetValue()) << i;
        EXPECT_EQ(got->KeyGetCount(), 0) << i;
        for (int c = 0; c < 3; ++c) EXPECT_EQ(got->GetColor()[c], want->GetColor()[c]) << i;
        EXPECT_EQ(got->GetChangeCount(), want->GetChangeCount()) << i;
    }
    EXPECT_EQ(later->GetPendingCopy(), nullptr);
    EXPECT_EQ(later->GetCurveNode()->GetCount(), used->GetCurveNode()->GetCount());
    // From then on the current take follows the properties as any other.
    mNode->SetDefaultLclTranslation(ZgeTVector(5.0, 6.0, 7.0, 1.0));
    EXPECT_EQ(later->GetLclTranslationY()->GetValue(), 6.0f);
    EXPECT_EQ(used->GetLclTranslationY()->GetValue(), 2.0f);
}

TEST_F(ZVyxTakeNodeContainerTest, AnimationIntervalWidensTheCallersInterval)
{
    ZTime start = Seconds(2.0), stop = Seconds(5.0);
    EXPECT_FALSE(mNode->ZVyxTakeNodeContainer::GetAnimationInterval(start, stop));
    EXPECT_EQ(start.Get(), Seconds(2.0).Get());
    EXPECT_EQ(stop.Get(), Seconds(5.0).Get());
    ZFCurve* y = mNode->GetCurrentTakeNode()->GetLclRotationY();
    AddKey(y, 1.0, 0.0f);
    AddKey(y, 3.0, 1.0f);
    EXPECT_TRUE(mNode->ZVyxTakeNodeContainer::GetAnimationInterval(start, stop));
    EXPECT_EQ(start.Get(), Seconds(1.0).Get());
    EXPECT_EQ(stop.Get(), Seconds(5.0).Get());
}

TEST_F(ZVyxTakeNodeContainerTest, DefaultTakeCurvesWriteTheirDefaultIntoTheProperty)
{
    ZVyxTakeNode* take = mNode->GetDefaultTakeNode();
    take->GetLclTranslationY()->SetValue(2.5f);
    take->GetLclScalingZ()->SetValue(3.0f);
    take->GetVisibility()->SetValue(0.0f);
    const ZgeTVector t = mNode->GetDefaultLclTranslation();
    EXPECT_EQ(t.mData[0], 0.0);
    EXPECT_EQ(t.mData[1], 2.5);
    EXPECT_EQ(t.mData[2], 0.0);
    EXPECT_EQ(mNode->GetDefaultLclScaling().mData[2], 3.0);
    EXPECT_EQ(mNode->GetDefaultLclScaling().mData[0], 1.0);
    EXPECT_FALSE(mNode->GetVisibility());
    // Key values do not reach the property.
    AddKey(take->GetLclTranslationX(), 0.0, 1.0f);
    take->GetLclTranslationX()->KeySetValue(0, 7.0f);
    EXPECT_EQ(mNode->GetDefaultLclTranslation().mData[0], 0.0);
}

TEST_F(ZVyxTakeNodeContainerTest, PropertyChangesReachTheChannelsWithoutEcho)
{
    ASSERT_TRUE(mNode->CreateTakeNode("A"));
    ASSERT_TRUE(mNode->SetCurrentTakeNode("A"));
    ZFCurve* defaultX = mNode->GetDefaultTakeNode()->GetLclTranslationX();
    ZFCurve* currentX = mNode->GetCurrentTakeNode()->GetLclTranslationX();
    int events = 0;
    defaultX->CallbackRegister(&CountEvents, &events);
    mNode->SetDefaultLclTranslation(ZgeTVector(1.5, 2.0, 3.0, 1.0));
    EXPECT_EQ(defaultX->GetValue(), 1.5f);
    EXPECT_EQ(currentX->GetValue(), 1.5f);
    EXPECT_EQ(mNode->GetCurrentTakeNode()->GetLclTranslationZ()->GetValue(), 3.0f);
    EXPECT_EQ(events, 0);
    defaultX->CallbackUnregister(&CountEvents, &events);
}

TEST_F(ZVyxTakeNodeContainerTest, AnimatableUserVectorGetsChannelsInEveryTakeAndLinksInTheFirst)
{
    ASSERT_TRUE(mNode->CreateTakeNode("A"));
    const int linksBefore = mNode->GetPropertyLinkCount();
    ZVyxProperty* tint = mManager->CreateUserProperty("Tint", "Color", "Tint");
    ASSERT_NE(tint, nullptr);
    tint->SetFlag(ZVyxProperty::kFlagAnimatable, true);
    mNode->AddProperty(tint);
    ASSERT_NE(tint->GetProperty(), nullptr);
    EXPECT_TRUE(tint->GetProperty()->IsAnimated());
    ZFCurve* other = mNode->GetTakeNode(1)->GetCurve("Tint", "Z", static_cast<const char*>(nullptr));
    ASSERT_NE(other, nullptr);
    // A changed value reaches the current take and the first one.
    tint->SetColor(ZVyxColor(0.25, 0.5, 0.75, 1.0));
    ZVyxTakeNode* first = mNode->GetTakeNode(0);
    EXPECT_EQ(first->GetCurve("Tint", "X", static_cast<const char*>(nullptr))->GetValue(), 0.25f);
    EXPECT_EQ(first->GetCurve("Tint", "Z", static_cast<const char*>(nullptr))->GetValue(), 0.75f);
    EXPECT_EQ(other->GetValue(), 0.0f);
    EXPECT_EQ(mNode->GetPropertyLinkCount(), linksBefore + 3);
    // The first take's red channel drives red only; the other take's drives nothing.
    mNode->GetTakeNode(0)->GetCurve("Tint", "X", static_cast<const char*>(nullptr))->SetValue(0.125f);
    mNode->GetTakeNode(1)->GetCurve("Tint", "Y", static_cast<const char*>(nullptr))->SetValue(0.0f);
    ZVyxColor color;
    tint->GetColor(color);
    EXPECT_EQ(color.mRed, 0.125);
    EXPECT_EQ(color.mGreen, 0.5);
    EXPECT_EQ(color.mBlue, 0.75);

    // Removing the handle removes the channels, the links and the property.
    mNode->RemoveProperty(tint);
    EXPECT_EQ(mNode->GetPropertyLinkCount(), linksBefore);
    EXPECT_EQ(tint->GetProperty(), nullptr);
    EXPECT_EQ(mNode->GetProperties()->FindProperty("Tint"), nullptr);
    for (int t = 0; t < 2; ++t) EXPECT_EQ(mNode->GetTakeNode(t)->GetCurveNode()->FindByPath("Tint"), nullptr);
}

TEST_F(ZVyxTakeNodeContainerTest, NonAnimatableHandleAddsNoChannel)
{
    ZVyxProperty* weight = mManager->CreateUserProperty("Weight", "Real", "Weight");
    mNode->AddProperty(weight);
    ASSERT_NE(weight->GetProperty(), nullptr);
    EXPECT_EQ(mNode->GetDefaultTakeNode()->GetCurveNode()->FindByPath("Weight"), nullptr);
    EXPECT_FALSE(weight->GetProperty()->IsAnimated());
}

TEST_F(ZVyxTakeNodeContainerTest, LinksStopCleanlyWhenTheOwnerDies)
{
    // A curve taken out of the tree outlives the node; its link must not.
    ZFCurveNode* channel = mNode->GetDefaultTakeNode()->GetCurveNode()->FindByPath("Visibility");
    ASSERT_NE(channel, nullptr);
    ZFCurve* curve = channel->GetFCurve();
    channel->SetFCurve(nullptr, false);
    mManager->DestroyNode(mNode, true);
    curve->SetValue(0.5f); // under ASan: no write into the freed property
    ZFCurve::Destroy(curve);
}

TEST_F(ZVyxTakeNodeContainerTest, DestroyedPropertyTakesItsLinksAlong)
{
    ZVyxProperty* translation = mNode->FindPropertyByName("Lcl Translation");
    const int links = mNode->GetPropertyLinkCount();
    ZFCurve* x = mNode->GetDefaultTakeNode()->GetLclTranslationX();
    mNode->RemoveProperty(translation); // destroys "Lcl Translation" in the property object
    EXPECT_EQ(mNode->GetProperties()->FindProperty("Lcl Translation"), nullptr);
    EXPECT_EQ(mNode->GetPropertyLinkCount(), links - 3);
    x->SetValue(2.0f); // under ASan: the link is gone, nothing is written
}

TEST_F(ZVyxTakeNodeContainerTest, TimeWarpsAreSharedByReference)
{
    ZFCurveNode* warp = ZFCurveNode::Create("Warp", static_cast<vyxplugins_200602_ZBaselib::ZDataType*>(nullptr));
    ASSERT_NE(warp, nullptr);
    ZFCurveNode* visibility = mNode->GetDefaultTakeNode()->GetCurveNode()->FindByPath("Visibility");
    ASSERT_TRUE(visibility->SetTimeWarp(warp));
    EXPECT_EQ(warp->GetReferenceCount(), 1);
    ZVyxTakeNode* take = mNode->CreateTakeNode("A");
    EXPECT_EQ(take->GetCurveNode()->FindByPath("Visibility")->GetTimeWarp(), warp);
    EXPECT_EQ(warp->GetReferenceCount(), 2);
    EXPECT_TRUE(mNode->RemoveTakeNode("A"));
    EXPECT_EQ(warp->GetReferenceCount(), 1);
    EXPECT_EQ(visibility->GetTimeWarp(), warp);
    // The node's destruction releases the last reference (LeakSanitizer checks).
}

// A new node's default take holds what the node held when it was built, however late it is
// first reached: values set since on the properties alone stay out of its curves, its links come
// in their order, each curve has seen its two writes, and an attribute adds its channels once.
TEST_F(ZVyxTakeNodeContainerTest, DefaultTakeHoldsTheNodeAsBuiltWhateverReachesItFirst)
{
    using Touch = void (*)(ZVyxNode*, ZVyxSdkManager*);
    const struct
    {
        const char* name;
        Touch touch;
        int rotationWrites; // the rotation curves' writes
        int cameraChannels;
    } kTouches[] = {
        {"curve tree", [](ZVyxNode* n, ZVyxSdkManager*) { n->GetDefaultTakeNode()->GetCurveNode(); }, 2, 0},
        {"link count", [](ZVyxNode* n, ZVyxSdkManager*) { n->GetPropertyLinkCount(); }, 2, 0},
        {"a second take", [](ZVyxNode* n, ZVyxSdkManager*) { n->CreateTakeNode("Walk"); }, 2, 0},
        {"an attribute", [](ZVyxNode* n, ZVyxSdkManager* m) { n->SetNodeAttribute(m->CreateCamera()); }, 2, 9},
        {"a handle's write",
         [](ZVyxNode* n, ZVyxSdkManager*) { n->SetDefaultLclRotation(ZgeTVector(0, 0, 0, 1)); }, 3, 0},
        {"evaluation", [](ZVyxNode* n, ZVyxSdkManager*) { n->GetGlobalFromDefaultTake(); }, 2, 0},
    };
    for (const auto& t : kTouches)
    {
        SCOPED_TRACE(t.name);
        ZVyxNode* node = mManager->CreateNode("Late");
        // The properties alone: their channels do not follow.
        node->SetVisibility(false);
        const double moved[3] = {4.0, 5.0, 6.0};
        node->GetProperties()->GetLclTranslation()->SetValueAsDoubles(moved);
        t.touch(node, mManager);
        ZVyxTakeNode* take = node->GetDefaultTakeNode();
        ZFCurve* const curves[10] = {take->GetLclTranslationX(), take->GetLclTranslationY(), take->GetLclTranslationZ(),
                                     take->GetLclRotationX(),    take->GetLclRotationY(),    take->GetLclRotationZ(),
                                     take->GetLclScalingX(),     take->GetLclScalingY(),     take->GetLclScalingZ(),
                                     take->GetVisibility()};
        const float expected[10] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
        for (int i = 0; i < 10; ++i)
        {
            ASSERT_NE(curves[i], nullptr) << i;
            EXPECT_EQ(curves[i]->GetValue(), expected[i]) << i;
            EXPECT_EQ(curves[i]->GetChangeCount(), i >= 3 && i < 6 ? t.rotationWrites : 2) << i;
        }
        const bool camera = node->GetNodeAttribute() != nullptr;
        ASSERT_EQ(node->GetPropertyLinkCount(), camera ? 21 : 10);
        for (int i = 0; i < 10; ++i)
        {
            EXPECT_EQ(node->GetPropertyLink(i)->mCurve, curves[i]) << i;
            EXPECT_EQ(node->GetPropertyLink(i)->mComponent, i < 9 ? i % 3 : 0) << i;
        }
        EXPECT_EQ(take->GetCurveNode()->GetCount(), 2 + t.cameraChannels);
        // The links work both ways from then on.
        curves[0]->SetValue(7.0f);
        double t3[3] = {};
        ASSERT_TRUE(node->GetProperties()->GetLclTranslation()->GetValueAsDoubles(t3));
        EXPECT_EQ(t3[0], 7.0);
        EXPECT_TRUE(mManager->DestroyNode(node, true));
    }
}

// Properties that reach the list after the handles get one handle each, after the others; the
// handles there stay as they were, and a second pass makes none.
TEST_F(ZVyxTakeNodeContainerTest, LatePropertiesGetOneHandleEachAfterTheOthers)
{
    using vyxplugins_200602_ZBaselib::ZObject;
    struct Row
    {
        const char* what;
        bool listedTwice;
    };
    for (const Row& row : {Row{"added", false}, Row{"listed twice", true}})
    {
        SCOPED_TRACE(row.what);
        ZVyxNode* node = mManager->CreateNode(row.what);
        ZObject* handler = node->GetPropertyHandler();
        std::vector<ZVyxProperty*> before;
        for (int i = 0; i < node->GetPropertyCount(); ++i) before.push_back(node->GetProperty(i));
        ASSERT_EQ(before.size(), size_t(handler->GetPropertyCount()));
        ZProperty* late = handler->CreateProperty("Late", vyxplugins_200602_ZBaselib::ePropertyTypeDouble, nullptr,
                                                  false, true, nullptr, false);
        ASSERT_NE(late, nullptr);
        if (row.listedTwice) handler->AddProperty(late);
        for (int pass = 0; pass < 2; ++pass)
        {
            node->CreatePropertyHandles();
            ASSERT_EQ(node->GetPropertyCount(), int(before.size()) + 1);
            for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(node->GetProperty(int(i)), before[i]);
            ZVyxProperty* handle = node->GetProperty(int(before.size()));
            EXPECT_EQ(handle->GetProperty(), late);
            EXPECT_EQ(node->FindPropertyByZProperty(late), handle);
        }
        // Given twice, it is listed once, and goes once with the node.
        EXPECT_EQ(handler->GetPropertyCount(), int(before.size()) + 1);
    }
}

namespace
{
// Names of the tree depth first, "+" marking a node with a curve and its value.
std::string DumpChannels(const ZFCurveNode* node, int depth = 0)
{
    std::string out;
    for (int i = 0; i < node->GetCount(); ++i)
    {
        const ZFCurveNode* child = node->Get(i);
        out.append(static_cast<size_t>(depth), ' ');
        out += child->GetName();
        if (child->GetFCurve())
        {
            out += '+';
            out += std::to_string(child->GetFCurve()->GetValue());
        }
        out += '\n';
        out += DumpChannels(child, depth + 1);
    }
    return out;
}
} // namespace

// The channels made for an object's properties at once are those made one property at a time: a
// name the take holds anywhere (a component, a case variant, a transform letter) gets none.
TEST_F(ZVyxTakeNodeContainerTest, AnimatableChannelsAtOnceAreThoseMadeOneByOne)
{
    using namespace vyxplugins_200602_ZBaselib;
    ZObject owner;
    struct Row
    {
        const char* name;
        int type;
        bool animatable;
    };
    const Row rows[] = {{"Weight", ePropertyTypeDouble, true},  {"Offset", ePropertyTypeVector3D, true},
                        {"weight", ePropertyTypeDouble, true},  {"y", ePropertyTypeDouble, true},
                        {"Hidden", ePropertyTypeDouble, false}, {"T", ePropertyTypeDouble, true},
                        {"Offset/Z", ePropertyTypeDouble, true}, {"Tint", ePropertyTypeColorRGB, true},
                        {"Spin", ePropertyTypeDouble, true}};
    for (const Row& row : rows)
        ASSERT_NE(owner.CreateProperty(row.name, row.type, nullptr, row.animatable, true, nullptr, false), nullptr) << row.name;
    owner.FindProperty("Weight")->SetValueAsDouble(2.5);
    owner.FindProperty("Spin")->SetValueAsDouble(-4.0);

    ZVyxNode* other = mManager->CreateNode("Leg");
    ZVyxTakeNode* atOnce = mNode->GetDefaultTakeNode();
    ZVyxTakeNode* oneByOne = other->GetDefaultTakeNode();
    const int links = mNode->GetPropertyLinkCount();
    ASSERT_EQ(other->GetPropertyLinkCount(), links);
    mNode->AddAnimatableChannels(&owner, atOnce);
    for (int i = 0; i < owner.GetPropertyCount(); ++i)
        if (owner.GetProperty(i)->IsAnimatable()) other->AddPropertyChannel(owner.GetProperty(i), oneByOne);

    const std::string made = DumpChannels(atOnce->GetCurveNode());
    EXPECT_EQ(made, DumpChannels(oneByOne->GetCurveNode()));
    EXPECT_EQ(mNode->GetPropertyLinkCount(), other->GetPropertyLinkCount());
    // Weight (its value), Offset with three components, Tint with three, Spin: 8 links.
    EXPECT_EQ(mNode->GetPropertyLinkCount(), links + 8);
    EXPECT_NE(made.find("\nWeight+2.5"), std::string::npos) << made;
    EXPECT_NE(made.find("\nSpin+-4"), std::string::npos) << made;
    EXPECT_EQ(made.find("weight"), std::string::npos) << made;
    EXPECT_EQ(made.find("Hidden"), std::string::npos) << made;
    EXPECT_EQ(made.find("\ny"), std::string::npos) << made;
    mManager->DestroyNode(other, true);
}

// Making the default take again is refused and leaves the current take where it was.
TEST_F(ZVyxTakeNodeContainerTest, ARefusedDefaultTakeLeavesTheCurrentTake)
{
    MakeThreeTakes();
    const int current = mNode->GetCurrentTakeNodeIndex();
    ASSERT_GT(current, 0);
    EXPECT_EQ(mNode->CreateDefaultTakeNode(), nullptr);
    EXPECT_EQ(mNode->GetCurrentTakeNodeIndex(), current);
    EXPECT_STREQ(mNode->GetCurrentTakeNodeName(), "B");
}

// A node's default take waits through handle writes and new takes: the values the handles copied
// and the copies' trees come out as they would have from a take made at once.
TEST_F(ZVyxTakeNodeContainerTest, AWaitingDefaultTakeKeepsWhatHandlesCopiedAndItsCopiesWaitToo)
{
    const auto script = [](ZVyxNode* n) {
        n->SetDefaultLclTranslation(ZgeTVector(1.0, 2.0, 3.0, 1.0));
        n->SetDefaultLclRotation(ZgeTVector(10.0, 20.0, 30.0, 1.0));
        n->CreateTakeNode("Walk");
        n->SetDefaultLclTranslation(ZgeTVector(4.0, 5.0, 6.0, 1.0));
        // A property written without its handle: no channel follows, and no later copy echoes.
        const double direct[3] = {7.0, 8.0, 9.0};
        n->GetProperties()->GetLclTranslation()->SetValueAsDoubles(direct);
        n->SetCurrentTakeNode("Walk");
        n->SetDefaultLclScaling(ZgeTVector(2.0, 3.0, 4.0, 1.0));
        n->CreateTakeNode("Run");
    };
    ZVyxNode* atOnce = mManager->CreateNode("AtOnce");
    ASSERT_NE(atOnce->GetDefaultTakeNode()->GetCurveNode(), nullptr);
    script(atOnce);
    script(mNode);
    for (int take = 0; take < 3; ++take)
        EXPECT_TRUE(mNode->GetTakeNode(take)->IsFillPending()) << take;

    const auto curvesOf = [](ZVyxTakeNode* t) {
        return std::array<ZFCurve*, 10>{t->GetLclTranslationX(), t->GetLclTranslationY(), t->GetLclTranslationZ(),
                                        t->GetLclRotationX(),    t->GetLclRotationY(),    t->GetLclRotationZ(),
                                        t->GetLclScalingX(),     t->GetLclScalingY(),     t->GetLclScalingZ(),
                                        t->GetVisibility()};
    };
    for (int take = 0; take < 3; ++take)
    {
        SCOPED_TRACE(take);
        const std::array<ZFCurve*, 10> want = curvesOf(atOnce->GetTakeNode(take)), got = curvesOf(mNode->GetTakeNode(take));
        for (int i = 0; i < 10; ++i)
        {
            ASSERT_NE(want[i], nullptr) << i;
            ASSERT_NE(got[i], nullptr) << i;
            EXPECT_EQ(got[i]->GetValue(), want[i]->GetValue()) << i;
            EXPECT_EQ(got[i]->KeyGetCount(), 0) << i;
        }
        EXPECT_EQ(mNode->GetTakeNode(take)->GetCurveNode()->GetCount(), atOnce->GetTakeNode(take)->GetCurveNode()->GetCount());
    }
    // By hand: the default took each handle's write, "Walk" the default as it was then and the
    // scaling written while it was current, "Run" the default as it was then.
    EXPECT_EQ(mNode->GetTakeNode(0)->GetLclTranslationY()->GetValue(), 5.0f);
    EXPECT_EQ(mNode->GetTakeNode(0)->GetLclScalingZ()->GetValue(), 4.0f);
    EXPECT_EQ(mNode->GetTakeNode(1)->GetLclTranslationY()->GetValue(), 2.0f);
    EXPECT_EQ(mNode->GetTakeNode(1)->GetLclScalingY()->GetValue(), 3.0f);
    EXPECT_EQ(mNode->GetTakeNode(2)->GetLclRotationZ()->GetValue(), 30.0f);
    double t[3] = {};
    ASSERT_TRUE(mNode->GetProperties()->GetLclTranslation()->GetValueAsDoubles(t));
    EXPECT_EQ(t[1], 8.0);
    ASSERT_EQ(mNode->GetPropertyLinkCount(), atOnce->GetPropertyLinkCount());
    // The default take's curves are linked as any other's.
    mNode->GetTakeNode(0)->GetLclTranslationX()->SetValue(11.0f);
    ASSERT_TRUE(mNode->GetProperties()->GetLclTranslation()->GetValueAsDoubles(t));
    EXPECT_EQ(t[0], 11.0);
}
