// Key storage of long curves: a reservation of any length is laid in slabs that each stay below
// the size the default hooks put on huge pages, its keys read back in place, and a refused
// growth falls back to what is needed.
#include "sdk/fcurve/ZFCurve.h"

#include "tests/support/CappedHooks.h"
#include "tests/support/CountingHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

using vyxplugins_200602_ZBaselib::kZHugeBlockMin;
using vyxplugins_200602_ZBaselib::ZTime;
using vyxplugins_200602_ZFCurve::ZFCurve;
using vyxplugins_200602_ZFCurve::ZFCurveKey;

namespace
{
// Reserves count keys in one call, appends them and reads every one back; the largest request
// the storage made of the hooks meanwhile.
size_t FillAndCheck(int count, const char* what)
{
    ZFCurve* c = ZFCurve::Create();
    EXPECT_NE(c, nullptr);
    if (!c) return 0;
    size_t largest = 0;
    {
        vyxtest::CountingHooks counting;
        EXPECT_TRUE(c->ResizeKeyBuffer(count)) << what;
        for (int i = 0; i < count; ++i)
            if (c->KeyAppendFast(ZTime(int64_t(i + 1) * 1000), static_cast<float>(i)) != i)
            {
                ADD_FAILURE() << what << " append " << i;
                break;
            }
        for (size_t size : vyxtest::CountingHooks::sSizes)
            largest = std::max(largest, size);
    }
    for (int i = 0; i < count; ++i)
        if (c->KeyGetValue(i) != static_cast<float>(i) || c->KeyGetTime(i).Get() != int64_t(i + 1) * 1000)
        {
            ADD_FAILURE() << what << " key " << i;
            break;
        }
    // Past the reservation the curve grows as before.
    EXPECT_EQ(c->KeyAppendFast(ZTime(int64_t(count + 1) * 1000), -1.0f), count) << what;
    EXPECT_EQ(c->KeyGetValue(count), -1.0f) << what;
    EXPECT_EQ(c->KeyGetValue(0), 0.0f) << what;
    ZFCurve::Destroy(c);
    return largest;
}
} // namespace

TEST(ZFCurveSlabs, LongReservationsStayBelowHugePageBlocks)
{
    // A slab holds 4194 blocks of 25 keys (104,850 keys): the rows sit at and beside that.
    const struct
    {
        const char* what;
        int count;
    } cases[] = {
        {"one block", ZFCurve::KEY_BLOCK_COUNT},
        {"100k keys", 100000},
        {"one full slab", 104850},
        {"one key past a slab", 104851},
        {"a million keys and one", 1000001},
    };
    for (const auto& c : cases)
        EXPECT_LT(FillAndCheck(c.count, c.what), kZHugeBlockMin) << c.what;
}

TEST(ZFCurveSlabs, RefusedGrowthSlackFallsBackToWhatIsNeeded)
{
    ZFCurve* c = ZFCurve::Create();
    ASSERT_NE(c, nullptr);
    // Exactly one slab's worth, so that the next key needs a new one.
    const int count = 50000;
    ASSERT_TRUE(c->ResizeKeyBuffer(count));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(c->KeyAppendFast(ZTime(int64_t(i + 1) * 1000), static_cast<float>(i)), i);
    {
        // Room for a block of keys and the table, not for half the curve again.
        vyxtest::CappedHooks cap(64u << 10);
        for (int i = count; i < count + 3 * ZFCurve::KEY_BLOCK_COUNT; ++i)
            ASSERT_EQ(c->KeyAppendFast(ZTime(int64_t(i + 1) * 1000), static_cast<float>(i)), i);
        EXPECT_GT(vyxtest::CappedHooks::Refused(), 0);
    }
    for (int i = 0; i < count + 3 * ZFCurve::KEY_BLOCK_COUNT; i += 997)
        EXPECT_EQ(c->KeyGetValue(i), static_cast<float>(i)) << i;
    ZFCurve::Destroy(c);
}
