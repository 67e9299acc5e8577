// The VYX, motion and base option sets.
#include "sdk/base/ZTime.h"
#include "sdk/formats/vyx/ZStreamOptionsMotion.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxFormatClasses.h"
#include "sdk/object/ZClassInfo.h"
#include "sdk/scene/ZVyxTakeInfo.h"

#include <gtest/gtest.h>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Builds a take by value for AddTakeInfo. A selected value of 1 makes the take count in
// GetSelectedTakeCount, 0 leaves it out.
ZVyxTakeInfo Take(const char* name, int selected)
{
    ZVyxTakeInfo info;
    info.mName = name;
    info.mSelected = selected;
    return info;
}

// Counts how many attachments were destroyed.
int gDestroyed = 0;
// The count rises in the destructor, so a test can tell which Reset deleted the object without
// touching it afterwards.
struct Attachment : ZStreamOptionsAttachment
{
    ~Attachment() override { ++gDestroyed; }
};

// The base class drops a take name unless this answer is true: the last test sets one on a plain
// ZStreamOptionsBase and reads back null.
struct TakeNameOptions : ZStreamOptionsBase
{
    bool SupportsTakeName() const override { return true; }
};
} // namespace

TEST(ZStreamOptionsVyx, DefaultsAndBounds)
{
    ZStreamOptionsVyx options;
    // The options are numbered 0 to 13, and all start on except 11 and 12.
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(options.GetOption(i), i != 11 && i != 12) << i;
    EXPECT_FALSE(options.GetOption(14));
    EXPECT_FALSE(options.GetOption(-1));
    // A write past the last option must not show up in a later read: 14 still gives false.
    options.SetOption(14, true);
    EXPECT_FALSE(options.GetOption(14));
    // The integer options have a shorter range than the switches. Index 5 keeps its 9, while 6 is
    // already outside and reads 0.
    options.SetIntOption(5, 9);
    options.SetIntOption(6, 9);
    EXPECT_EQ(options.GetIntOption(5), 9);
    EXPECT_EQ(options.GetIntOption(6), 0);
    // Is() accepts the object's own class and the one it derives from, but not the motion options,
    // which are another branch.
    EXPECT_TRUE(options.Is(ZClassIdOf_ZStreamOptionsVyx));
    EXPECT_TRUE(options.Is(ZClassIdOf_ZStreamOptions));
    EXPECT_FALSE(options.Is(ZClassIdOf_ZStreamOptionsMotion));
}

TEST(ZStreamOptionsVyx, ResetEmptiesTheTakeListAndRestoresEverything)
{
    ZStreamOptionsVyx options;
    for (const char* name : {"A", "B", "C"})
        ASSERT_TRUE(options.AddTakeInfo(Take(name, 1)));
    options.SetPasswordEnabled(true);
    options.SetPassword("secret");
    options.SetTemplate(true);
    options.SetOption(ZStreamOptionsVyx::eGeometry, false);
    options.SetIntOption(0, 4);
    options.SetCurrentTakeName("B");
    // Takes, password, template flag, switches, integers and current take were all touched above,
    // so a member left out of Reset shows in one of the checks below.
    options.Reset();
    EXPECT_EQ(options.GetTakeInfoCount(), 0); // ASan sees the three deleted
    EXPECT_FALSE(options.IsPasswordEnabled());
    EXPECT_TRUE(options.GetPassword().IsEmpty());
    EXPECT_FALSE(options.IsTemplate());
    EXPECT_TRUE(options.GetOption(0));
    EXPECT_EQ(options.GetIntOption(0), 0);
    EXPECT_TRUE(options.GetCurrentTakeName().IsEmpty());
}

TEST(ZStreamOptionsVyx, CopyOwnsItsTakesAndSharesTheSceneInfo)
{
    // The source is made on the heap so that it can be destroyed before the copy is examined.
    ZStreamOptionsVyx* source = ZStreamOptionsVyx::Create();
    ASSERT_NE(source, nullptr);
    source->AddTakeInfo(Take("Walk", 1));
    source->AddTakeInfo(Take("Run", 0));
    // The address is made up and must not be dereferenced. It works because the options just carry
    // the pointer; code that read or freed the scene info while copying or destroying would crash
    // here.
    ZVyxSceneInfo* info = reinterpret_cast<ZVyxSceneInfo*>(0x10);
    source->SetSceneInfo(info);
    source->SetOption(ZStreamOptionsVyx::eEmbedMedia, true);
    source->SetPassword("pw");
    ZStreamOptionsVyx copy;
    copy.CopyFrom(*source);
    source->Destroy(); // the copy's takes must survive
    // Stops the test if the takes were lost, since the next check reads through the pointer to
    // take 0.
    ASSERT_EQ(copy.GetTakeInfoCount(), 2);
    EXPECT_STREQ(copy.GetTakeInfo(0)->mName.Buffer(), "Walk");
    EXPECT_EQ(copy.GetSelectedTakeCount(), 1);
    EXPECT_EQ(copy.GetSceneInfo(), info);
    EXPECT_TRUE(copy.GetOption(ZStreamOptionsVyx::eEmbedMedia));
    EXPECT_STREQ(copy.GetPassword().Buffer(), "pw");
}

TEST(ZStreamOptionsMotion, FramesRatesAndSwitches)
{
    ZStreamOptionsMotion options;
    // A negative frame count is stored as 0.
    options.SetFrameCount(-5);
    EXPECT_EQ(options.GetFrameCount(), 0);
    // A rate with a time mode of its own selects that mode; 30.0 is looked up within a tolerance
    // of 0.001.
    options.SetFrameRate(0, 30.0);
    EXPECT_EQ(options.GetTimeMode(), ZTime::GetTimeModeForFrameRate(30.0, 0.001));
    EXPECT_NE(options.GetTimeMode(), 0);
    EXPECT_EQ(options.GetFrameRate(), 30.0);
    // No time mode fits 17 frames a second, so the mode becomes 0 and the rate itself has to be
    // kept, for the period below is worked out from it.
    options.SetFrameRate(0, 17.0);
    EXPECT_EQ(options.GetTimeMode(), 0);
    EXPECT_EQ(options.GetFrameRate(), 17.0);
    ZTime period;
    period.SetSeconds(1.0 / 17.0);
    // Both sides are compared as ZTime values, so they carry the same rounding of 1/17 of a
    // second.
    EXPECT_EQ(options.GetFramePeriod().Get(), period.Get());
    // With neither a mode nor a rate given, the global time mode is taken.
    options.SetFrameRate(0, 0.0);
    EXPECT_EQ(options.GetTimeMode(), ZTime::GetGlobalTimeMode());

    // The answer -1 stands both for an option not set and for an index outside 0 to 17, so a
    // caller can't tell the two apart.
    EXPECT_EQ(options.GetOption(18), -1);
    options.SetOption(18, 1);
    EXPECT_EQ(options.GetOption(18), -1);
    options.SetOption(3, 1);
    EXPECT_EQ(options.GetOption(3), 1);
    EXPECT_STREQ(ZStreamOptionsMotion::GetOptionName(6).Buffer(), "ImportSetOccludedToLastValidPosition");
    EXPECT_STREQ(ZStreamOptionsMotion::GetOptionName(18).Buffer(), "");
    options.Reset();
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(options.GetOption(i), -1) << i;
}

TEST(ZStreamOptionsMotion, TheOwnerDestroysTheAttachmentNotTheCopy)
{
    // The counter is global and keeps its value between tests, so it starts again from zero here.
    gDestroyed = 0;
    ZStreamOptionsMotion owner;
    Attachment* attached = new Attachment();
    // The true hands the attachment to the owner, which must delete it; the test doesn't.
    owner.SetAttachedObject(attached, true);
    ZStreamOptionsMotion copy;
    copy.CopyFrom(owner);
    EXPECT_EQ(copy.GetAttachedObject(), attached);
    // The copy is reset first: had it taken ownership along with the pointer, the count would
    // already be 1 and the owner would hold a deleted object.
    copy.Reset();
    EXPECT_EQ(gDestroyed, 0);
    owner.Reset();
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_EQ(owner.GetAttachedObject(), nullptr);
}

TEST(ZStreamOptionsBase, OptionsOneToSeventeen)
{
    ZStreamOptionsBase options;
    // Options count from 1 to 17, so 0 and 18 lie just outside and their writes are lost.
    options.SetOptionValue(0, 5);
    options.SetOptionValue(18, 5);
    options.SetOptionValue(17, 5);
    EXPECT_EQ(options.GetOptionValue(0), 0);
    EXPECT_EQ(options.GetOptionValue(18), 0);
    EXPECT_EQ(options.GetOptionValue(17), 5);
    // Out of range, each getter has its own fallback: 2 for the direction, 0 for the style and
    // value, an empty text for the label.
    EXPECT_EQ(options.GetOptionDirection(0), 2);
    EXPECT_EQ(options.GetOptionStyle(1), 1);
    EXPECT_EQ(options.GetOptionStyle(0), 0);
    // The label comes back whole, with its "~" separators; the setter doesn't split it.
    options.SetOptionLabel(2, ZString("Axis~Y~Z"));
    EXPECT_STREQ(options.GetOptionLabel(2).Buffer(), "Axis~Y~Z");
    EXPECT_STREQ(options.GetOptionLabel(20).Buffer(), "");
    options.SetTakeName("take");
    EXPECT_EQ(options.GetTakeName(), nullptr);

    TakeNameOptions withTake;
    withTake.SetTakeName("default take");
    EXPECT_STREQ(withTake.GetTakeName(), "default take");
    // The value and label were set on the plain options above, so the copy brings them over, while
    // the name set just before must stay.
    withTake.CopyFrom(options);
    EXPECT_EQ(withTake.GetOptionValue(17), 5);
    EXPECT_STREQ(withTake.GetOptionLabel(2).Buffer(), "Axis~Y~Z");
    EXPECT_STREQ(withTake.GetTakeName(), "default take") << "the take name is not copied";
}
