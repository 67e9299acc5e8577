// Key storage of long curves: a curve reserved for a megabyte of keys and more lays them on huge
// pages, and falls back to a plain block when that larger request is refused.
#include "sdk/fcurve/ZFCurve.h"

#include "tests/support/CappedHooks.h"
#include "tests/support/MappingFlags.h"

#include <gtest/gtest.h>

#include <cstdint>

using vyxplugins_200602_ZBaselib::ZTime;
using vyxplugins_200602_ZFCurve::ZFCurve;
using vyxplugins_200602_ZFCurve::ZFCurveKey;

namespace
{
// Reserves count keys in one call, appends them and reads every one back.
void FillAndCheck(int count, bool wantHuge, const char* what)
{
    ZFCurve* c = ZFCurve::Create();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->ResizeKeyBuffer(count)) << what;
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(c->KeyAppendFast(ZTime(int64_t(i + 1) * 1000), static_cast<float>(i)), i) << what;
    // Without smaps there is nothing to ask; a plain block may share a mapping that has the
    // advice, so only the huge case is checked.
    if (wantHuge && !vyxtest::MappingFlags(c->KeyGetPtr(0)).empty())
    {
        EXPECT_TRUE(vyxtest::OnHugePages(c->KeyGetPtr(0))) << what;
        EXPECT_TRUE(vyxtest::OnHugePages(c->KeyGetPtr(count - 1))) << what;
    }
    for (int i = 0; i < count; ++i)
    {
        ASSERT_EQ(c->KeyGetValue(i), static_cast<float>(i)) << what << " key " << i;
        ASSERT_EQ(c->KeyGetTime(i).Get(), int64_t(i + 1) * 1000) << what << " key " << i;
    }
    // Past the reservation the curve grows as before.
    ASSERT_EQ(c->KeyAppendFast(ZTime(int64_t(count + 1) * 1000), -1.0f), count) << what;
    EXPECT_EQ(c->KeyGetValue(count), -1.0f) << what;
    ZFCurve::Destroy(c);
}
} // namespace

TEST(ZFCurveSlabs, LongReservationsLieOnHugePages)
{
    const int perMB = (1 << 20) / static_cast<int>(sizeof(ZFCurveKey) * ZFCurve::KEY_BLOCK_COUNT) + 1;
    const struct
    {
        const char* what;
        int count;
        bool huge;
    } cases[] = {
        {"just under a megabyte", (perMB - 1) * ZFCurve::KEY_BLOCK_COUNT, false},
        {"just over a megabyte", perMB * ZFCurve::KEY_BLOCK_COUNT, true},
        {"100k keys", 100000, true},
        {"not a whole block", 100001, true},
    };
    for (const auto& c : cases)
        FillAndCheck(c.count, c.huge, c.what);
}

TEST(ZFCurveSlabs, RefusedHugePageRequestFallsBackToAPlainBlock)
{
    const int count = 100000;
    // Room for the keys themselves, not for the huge-page slack.
    vyxtest::CappedHooks cap(sizeof(ZFCurveKey) * count + (64u << 10));
    FillAndCheck(count, false, "capped");
    EXPECT_GT(vyxtest::CappedHooks::Refused(), 0);
}
