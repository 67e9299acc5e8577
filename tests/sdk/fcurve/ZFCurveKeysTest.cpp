// Key storage, batches and callbacks, adding, replacing, removing and copying keys.
#include "FCurveTestUtil.h"

#include "tests/support/CountingHooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace fctest;

TEST(ZFCurveKeyTest, DataDoubleStoresFixedPointWeightsAndVelocities)
{
    struct Case
    {
        int index;
        double value;
        int16_t stored;
    } cases[] = {
        {2, 1.5, 9899},       // weights clamp to 0.99
        {3, 1.0 / 3.0, 3333}, // the default weight
        {2, 0.0, 1},          // the smallest weight keeps one unit
        {4, 1.5, 14998},      // velocities are not clamped
        {5, -0.5, -4999},     // truncated toward zero
        {4, 100.0, 32767},    // but never beyond what 16 bits hold
    };
    // The stored number is the value times 9999, cut toward zero: 0.99 * 9999 = 9899.01 gives
    // 9899, and -0.5 * 9999 = -4999.5 gives -4999. Fields 2 and 3 are weights, 4 and 5 velocities.
    for (const Case& c : cases)
    {
        ZFCurveKey k;
        k.Init();
        k.SetDataDouble(c.index, c.value);
        EXPECT_EQ(k.GetDataShort(c.index), c.stored) << c.index << " " << c.value;
    }
    ZFCurveKey k;
    k.Init();
    k.SetDataDouble(2, 1.0 / 3.0);
    // Reading back divides by the same 9999, and 3333 / 9999 is exactly one third. A scale of
    // 10000 would return 0.3333 and the default weight would drift.
    EXPECT_FLOAT_EQ(static_cast<float>(k.GetDataDouble(2)), 0.33333334f);
}

// A key made over stray bytes and Set holds exactly what Init and Set give.
TEST(ZFCurveKeyTest, MadeKeyStartsAsInitGives)
{
    alignas(ZFCurveKey) unsigned char raw[sizeof(ZFCurveKey)];
    // Every byte is set, so a field that neither the constructor nor Set writes shows up as a NaN
    // or as -1.
    std::memset(raw, 0xff, sizeof raw);
    // Placement new without parentheses does not zero the storage first, so only what the
    // constructor itself does counts.
    ZFCurveKey* made = ::new (raw) ZFCurveKey;
    made->Set(Sec(1), 2.0f);
    ZFCurveKey k;
    // The reference key starts from zero bytes and the other from 0xff, so a field left unwritten
    // would differ between them.
    std::memset(static_cast<void*>(&k), 0, sizeof k);
    k.Init();
    k.Set(Sec(1), 2.0f);
    EXPECT_EQ(made->GetFlags(), k.GetFlags());
    EXPECT_EQ(made->GetFlags(), KFCURVE_INTERPOLATION_CUBIC | KFCURVE_TANGEANT_AUTO);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(made->GetDataFloat(i), 0.0f) << i;
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ(made->GetDataShort(i), k.GetDataShort(i)) << i;
}

TEST(ZFCurveKeyTest, SetTcbKeepsBiasOverWeightFieldsAndClearsModeBits)
{
    ZFCurveKey k;
    k.Init();
    // Starts with break and clamp bits, weights and state bits in place, all of which SetTCB has
    // to replace.
    k.Set(Sec(1), 2.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_BREAK | KFCURVE_GENERIC_CLAMP, 1, 2);
    k.SetStateBits(0x300000);
    k.SetTCB(Sec(1), 3.0f, 0.25f, -0.5f, 0.75f);
    // The mask takes in the interpolation and tangent bits together, so a break or clamp bit left
    // over from above would fail the comparison.
    EXPECT_EQ(k.GetFlags() & 0x1F0E, 0x208);
    EXPECT_EQ(k.GetStateBits(), 0);
    EXPECT_FLOAT_EQ(k.GetDataFloat(0), 0.25f);
    EXPECT_FLOAT_EQ(k.GetDataFloat(1), -0.5f);
    // Float 2 lies over the 16-bit weight fields. A TCB key keeps its bias there, so the weights
    // of such a key must not be read or written as weights.
    EXPECT_FLOAT_EQ(k.GetDataFloat(2), 0.75f);
}

TEST(ZFCurveKeyTest, SelectionClearsTheOtherSelectionBits)
{
    ZFCurve c;
    AddKey(c, 0, 1);
    c.KeyGetPtr(0)->SetFlags(c.KeyGetPtr(0)->GetFlags() | KFCURVE_SELECT_LEFT | KFCURVE_SELECT_RIGHT);
    // Selecting the point replaces the left and right bits instead of adding to them.
    c.KeySetSelected(0, true);
    EXPECT_EQ(c.KeyGetPtr(0)->GetFlags() & KFCURVE_SELECT_ALL, KFCURVE_SELECT_POINT);
    c.KeyGetPtr(0)->SetFlags(c.KeyGetPtr(0)->GetFlags() | KFCURVE_SELECT_LEFT);
    // A left bit next to the point bit checks that unselecting clears all selection bits and not
    // just the point.
    c.KeyUnselectAll();
    EXPECT_EQ(c.KeyGetPtr(0)->GetFlags() & KFCURVE_SELECT_ALL, 0);
}

TEST(ZFCurveStorageTest, KeysAddedBackwardsStaySortedAcrossTheBlockBoundary)
{
    ZFCurve c;
    // Each new key is earlier than all others, so it goes in at index 0 and shifts the rest. A
    // block holds 25 keys, so the 26th pushes one into the second block.
    for (int i = 25; i >= 0; --i)
        EXPECT_EQ(AddKey(c, i, static_cast<float>(i * 10)), 0);
    ASSERT_EQ(c.KeyGetCount(), 26);
    for (int i = 0; i < 26; ++i)
    {
        EXPECT_EQ(TicksOf(c.KeyGetTime(i)), TicksOf(Sec(i)));
        EXPECT_EQ(c.KeyGetValue(i), i * 10.0f);
    }
    EXPECT_TRUE(c.IsKeyStorageValid());
}

TEST(ZFCurveStorageTest, KeyPointersStayValidAcrossAppends)
{
    ZFCurve c;
    c.KeyAppendFast(TicksTime(0), 7.0f);
    ZFCurveKey* first = c.KeyGetPtr(0);
    for (int i = 1; i < 5000; ++i)
        ASSERT_EQ(c.KeyAppendFast(TicksTime(i), static_cast<float>(i)), i);
    // Growth adds blocks and leaves existing ones where they are, so a key pointer survives
    // appends. 5000 keys take 200 blocks.
    EXPECT_EQ(c.KeyGetPtr(0), first);
    EXPECT_EQ(first->GetValue(), 7.0f);
    EXPECT_EQ(c.KeyGetValue(4999), 4999.0f);
    // Each append counts as one change.
    EXPECT_EQ(c.GetChangeCount(), 5000);
    EXPECT_TRUE(c.IsKeyStorageValid());
}

TEST(ZFCurveStorageTest, AllocatedBytesFollowTablesAndBlocks)
{
    // The byte count is shared by all curves, so the test only looks at differences from this
    // value.
    int before = ZFCurve::GetAllocatedBytes();
    {
        ZFCurve c;
        c.ResizeKeyBuffer(26);
        // 26 keys need two blocks of 1024 bytes, and the table is counted as 256 bytes for up to
        // 64 blocks.
        EXPECT_EQ(ZFCurve::GetAllocatedBytes() - before, 256 + 2 * 1024);
        c.ResizeKeyBuffer(1601);
        // 1600 keys would just fill 64 blocks. One more needs a 65th and with it a second step of
        // the table: 512 bytes.
        EXPECT_EQ(ZFCurve::GetAllocatedBytes() - before, 512 + 65 * 1024);
        c.KeyShrink();
        // The curve only had room reserved and no keys, so shrinking gives back the blocks and the
        // table as well.
        EXPECT_EQ(ZFCurve::GetAllocatedBytes() - before, 0);
        EXPECT_TRUE(c.IsKeyStorageValid());
    }
    EXPECT_EQ(ZFCurve::GetAllocatedBytes(), before);
}

TEST(ZFCurveStorageTest, StorageGoesThroughTheHooks)
{
    // Installed before the curve is created, so that the curve object is counted too.
    vyxtest::CountingHooks hooks;
    ZFCurve* c = ZFCurve::Create();
    ASSERT_NE(c, nullptr);
    for (int i = 0; i < 30; ++i)
        c->KeyAppendFast(TicksTime(i), 1.0f);
    int allocations = hooks.Allocations();
    EXPECT_GE(allocations, 1 + 1 + 2); // curve, table, two blocks
    ZFCurve::Destroy(c);
    // As many frees as allocations: Destroy gives back the object, its table and its blocks.
    EXPECT_EQ(hooks.sFrees, hooks.Allocations());
}

TEST(ZFCurveStorageTest, AShortCurvesTableHoldsOnlyTheBlocksInUse)
{
    // The table is counted in steps of 64 entries but holds four blocks at first and doubles:
    // three keys take four pointers, a 101st key eight.
    const int before = ZFCurve::GetAllocatedBytes();
    vyxtest::CountingHooks hooks;
    {
        ZFCurve c;
        for (int i = 0; i < 3; ++i)
            c.KeyAppendFast(TicksTime(i), static_cast<float>(i));
        ASSERT_EQ(hooks.sSizes.size(), 2u); // the table, then the first block's slab
        EXPECT_EQ(hooks.sSizes[0], 4 * sizeof(ZFCurveKey*));
        // The count reports a full step of 256 bytes for the table although only four pointers
        // were allocated. It is a bookkeeping figure, not the memory really taken.
        EXPECT_EQ(ZFCurve::GetAllocatedBytes() - before, 256 + 1024);
        // Four blocks hold 100 keys, so key index 100 needs a fifth block and makes the table
        // double.
        for (int i = 3; i < 101; ++i)
            c.KeyAppendFast(TicksTime(i), static_cast<float>(i));
        std::vector<size_t> tables;
        // A block takes 1024 bytes, so sizes of up to eight pointers can only belong to the table.
        for (size_t size : hooks.sSizes)
            if (size <= 8 * sizeof(ZFCurveKey*)) tables.push_back(size);
        EXPECT_EQ(tables, (std::vector<size_t>{4 * sizeof(ZFCurveKey*), 8 * sizeof(ZFCurveKey*)}));
        EXPECT_TRUE(c.IsKeyStorageValid());
        EXPECT_EQ(c.KeyGetValue(100), 100.0f);
    }
    EXPECT_EQ(ZFCurve::GetAllocatedBytes(), before);
}

TEST(ZFCurveStorageTest, AppendingKeyByKeyAllocatesAFewDozenTimes)
{
    vyxtest::CountingHooks hooks;
    {
        ZFCurve c;
        for (int i = 0; i < 100000; ++i)
            ASSERT_EQ(c.KeyAppendFast(TicksTime(i), static_cast<float>(i)), i);
        // 4000 blocks of 25 keys; the blocks and the table both grow by half again.
        EXPECT_LE(hooks.Allocations(), 50);
        EXPECT_TRUE(c.IsKeyStorageValid());
        // The indices sit on both sides of the first block boundary and of the 64-block mark at
        // 1600 keys, where a wrong block or slot number would show first.
        for (int i : {0, 24, 25, 26, 1599, 1600, 99999})
            EXPECT_EQ(c.KeyGetValue(i), static_cast<float>(i)) << i;
    }
    EXPECT_EQ(hooks.sFrees, hooks.sMallocs + hooks.sCallocs + 1); // the table was grown in place
}

TEST(ZFCurveStorageTest, StorageShrinksAndGrowsAgainAcrossEveryBlockBoundary)
{
    int before = ZFCurve::GetAllocatedBytes();
    {
        ZFCurve c;
        // 3000 keys fill 120 blocks exactly.
        for (int i = 0; i < 3000; ++i)
            c.KeyAppendFast(TicksTime(i), static_cast<float>(i));
        // Removing and re-adding keys around block and slab boundaries keeps every key in place.
        for (int keep : {2999, 1601, 1600, 1599, 26, 25, 24, 1, 0})
        {
            if (keep < c.KeyGetCount())
            {
                // Both ends of the range are included, so keys 0 to keep - 1 remain.
                ASSERT_TRUE(c.KeyRemove(keep, c.KeyGetCount() - 1));
            }
            // Shrinking gives the spare blocks back, so the appends below have to allocate again
            // from this exact boundary.
            c.KeyShrink();
            ASSERT_TRUE(c.IsKeyStorageValid()) << keep;
            ASSERT_EQ(c.KeyGetCount(), keep);
            // Negative values mark the keys added again, which lets the next loop tell them from
            // the ones that should have stayed.
            for (int i = keep; i < 3000; ++i)
                ASSERT_EQ(c.KeyAppendFast(TicksTime(i), static_cast<float>(-i)), i);
            for (int i = 0; i < 3000; ++i)
                ASSERT_EQ(c.KeyGetValue(i), static_cast<float>(i < keep ? i : -i)) << keep << " " << i;
            // Makes the values positive again, so each pass starts from the same 3000 keys.
            for (int i = keep; i < 3000; ++i)
                c.KeySetValue(i, static_cast<float>(i));
        }
        c.KeyClear();
        // Clearing returns the blocks and the table at once, while the curve itself is still
        // alive.
        EXPECT_EQ(ZFCurve::GetAllocatedBytes(), before);
        EXPECT_TRUE(c.IsKeyStorageValid());
    }
    EXPECT_EQ(ZFCurve::GetAllocatedBytes(), before);
}

TEST(ZFCurveStorageTest, BulkAppendKeepsOrderAndRefusesWhatBreaksIt)
{
    ZFCurve c;
    std::vector<ZTime> times;
    std::vector<float> values;
    for (int i = 0; i < 60; ++i)
    {
        times.push_back(TicksTime(1000 + 10 * i));
        values.push_back(static_cast<float>(i) * 0.5f);
    }
    // Two runs, the second starting inside a block and crossing two block boundaries.
    EXPECT_EQ(c.KeyAppendFast(times.data(), values.data(), 20), 0);
    // The result is the index of the first key added, here 20, and not the new count.
    EXPECT_EQ(c.KeyAppendFast(times.data() + 20, values.data() + 20, 40), 20);
    ASSERT_EQ(c.KeyGetCount(), 60);
    // A run counts one change per key, just as single appends would.
    EXPECT_EQ(c.GetChangeCount(), 60);
    for (int i = 0; i < 60; ++i)
    {
        // A fresh curve with one single append serves as the model, so both ways of appending must
        // fill a key identically.
        ZFCurve one;
        one.KeyAppendFast(times[i], values[i]);
        const ZFCurveKey& a = *c.KeyGetPtr(i);
        const ZFCurveKey& b = *one.KeyGetPtr(0);
        EXPECT_EQ(TicksOf(a.GetTime()), TicksOf(b.GetTime())) << i;
        EXPECT_EQ(a.GetValue(), b.GetValue()) << i;
        EXPECT_EQ(a.GetFlags(), b.GetFlags()) << i;
        for (int d = 0; d < 6; ++d)
            EXPECT_EQ(a.GetDataDouble(d), b.GetDataDouble(d)) << i << " " << d;
    }
    EXPECT_TRUE(c.IsKeyStorageValid());

    // The last key is at 1000 + 10 * 59 = 1590, and each run must start after that and keep
    // rising.
    struct Case
    {
        const char* what;
        std::vector<int64_t> ticks;
    } refused[] = {
        {"at the last key's time", {1590, 1600}},
        {"before the last key", {1200}},
        {"out of order inside the run", {1700, 1800, 1750}},
        {"a repeated time", {1700, 1700}},
    };
    for (const Case& r : refused)
    {
        std::vector<ZTime> t;
        for (int64_t k : r.ticks)
            t.push_back(TicksTime(k));
        std::vector<float> v(t.size(), 9.0f);
        EXPECT_EQ(c.KeyAppendFast(t.data(), v.data(), static_cast<int>(t.size())), -1) << r.what;
        // A refused run adds nothing at all. Of 1700, 1800, 1750 the first two would fit, yet the
        // count stays at 60.
        EXPECT_EQ(c.KeyGetCount(), 60) << r.what;
    }
    EXPECT_EQ(c.KeyAppendFast(times.data(), values.data(), -1), -1);
    // An empty run is allowed, even with null arrays, and returns the index the next key would
    // get.
    EXPECT_EQ(c.KeyAppendFast(nullptr, nullptr, 0), 60);
    // Neither the refused runs nor the empty one touched the change count.
    EXPECT_EQ(c.GetChangeCount(), 60);
}

TEST(ZFCurveStorageTest, KeySetAtTheCountGrowsByOneWithStorage)
{
    ZFCurve c;
    // Each index equals the current count, so KeySet appends here, and 60 keys force it to take
    // new blocks twice.
    for (int i = 0; i < 60; ++i)
        c.KeySet(i, Sec(i), static_cast<float>(i), KFCURVE_INTERPOLATION_LINEAR);
    ASSERT_EQ(c.KeyGetCount(), 60);
    c.KeySetTCB(60, Sec(60), 60.0f, 0.5f);
    ASSERT_EQ(c.KeyGetCount(), 61);
    EXPECT_TRUE(c.IsKeyStorageValid());
    EXPECT_EQ(c.KeyGetValue(59), 59.0f);
    EXPECT_EQ(c.KeyGetTangentMode(60), KFCURVE_TANGEANT_TCB);
    c.KeySet(70, Sec(70), 1.0f); // beyond the count: refused
    EXPECT_EQ(c.KeyGetCount(), 61);
}

TEST(ZFCurveKeysTest, AddingAtAnExistingTimeReplaces)
{
    ZFCurve c;
    AddKey(c, 0, 1);
    AddKey(c, 1, 2);
    // Key times are unique, so adding at 1 s returns the index of the existing key and overwrites
    // it.
    EXPECT_EQ(AddKey(c, 1, 5), 1);
    EXPECT_EQ(c.KeyGetCount(), 2);
    EXPECT_EQ(c.KeyGetValue(1), 5.0f);
}

TEST(ZFCurveKeysTest, OneTickFromAKeyIsANewKey)
{
    // Times far from zero make the fractional index round to a whole number.
    ZFCurve c;
    const int64_t base = 1000000 * kSecond;
    ZFCurveKey k;
    k.Init();
    k.Set(TicksTime(base), 1.0f);
    c.KeyAdd(TicksTime(base), k);
    k.Set(TicksTime(base + 3 * kSecond), 2.0f);
    c.KeyAdd(TicksTime(base + 3 * kSecond), k);
    // One tick after the first key and one tick before the last. Both are so close that a rounded
    // index would point at the old key, and adding would overwrite it.
    for (int64_t t : {base + 1, base + 3 * kSecond - 1})
    {
        k.Set(TicksTime(t), 9.0f);
        int index = c.KeyAdd(TicksTime(t), k);
        EXPECT_EQ(TicksOf(c.KeyGetTime(index)), t);
    }
    // Four keys, with the old values at both ends, show that neither was replaced.
    ASSERT_EQ(c.KeyGetCount(), 4);
    EXPECT_EQ(c.KeyGetValue(0), 1.0f);
    EXPECT_EQ(c.KeyGetValue(3), 2.0f);
    for (int i = 1; i < 4; ++i)
        EXPECT_LT(TicksOf(c.KeyGetTime(i - 1)), TicksOf(c.KeyGetTime(i)));
}

TEST(ZFCurveKeysTest, ReplaceRefusesToBreakTimeOrder)
{
    ZFCurve c;
    AddKey(c, 0, 1);
    AddKey(c, 1, 2);
    AddKey(c, 2, 3);
    // This is a copy, so changing its time does nothing to the curve until KeyReplace.
    ZFCurveKey k = c.KeyGet(1);
    k.SetTime(Sec(2));
    // Landing exactly on a neighbour's time is refused too, because times must rise strictly. 1.5
    // s lies between the neighbours at 0 and 2 and is accepted.
    EXPECT_FALSE(c.KeyReplace(1, k));
    k.SetTime(Sec(0));
    EXPECT_FALSE(c.KeyReplace(1, k));
    k.SetTime(Sec(1.5));
    EXPECT_TRUE(c.KeyReplace(1, k));
    EXPECT_EQ(TicksOf(c.KeyGetTime(1)), TicksOf(Sec(1.5)));
}

TEST(ZFCurveKeysTest, RemovingTheOnlyKeyLeavesItsValueAsDefault)
{
    ZFCurve c;
    AddKey(c, 0, 4.5f);
    // An index past the last key is refused and removes nothing.
    EXPECT_FALSE(c.KeyRemove(1));
    EXPECT_TRUE(c.KeyRemove(0));
    EXPECT_EQ(c.KeyGetCount(), 0);
    // The last key hands its value to the curve, so evaluating without keys gives the same 4.5 as
    // before.
    EXPECT_EQ(c.GetValue(), 4.5f);
    EXPECT_DOUBLE_EQ(c.Evaluate(Sec(3)), 4.5);
}

TEST(ZFCurveKeysTest, RemovingKeysAcrossBlocksKeepsOrder)
{
    ZFCurve c;
    for (int i = 0; i < 60; ++i)
        c.KeyAppendFast(Sec(i), static_cast<float>(i));
    c.KeyRemove(3);
    // The indices are those after the first removal, so 10 to 40 now hold the values 11 to 41.
    // With both ends included that is 31 keys, leaving 60 - 1 - 31 = 28.
    c.KeyRemove(10, 40);
    ASSERT_EQ(c.KeyGetCount(), 28);
    float expect[] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 42, 43};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(c.KeyGetValue(i), expect[i]);
    EXPECT_EQ(c.KeyGetValue(27), 59.0f);
    EXPECT_TRUE(c.IsKeyStorageValid());
}

TEST(ZFCurveEventsTest, NestedBatchesSendOneCallback)
{
    ZFCurve c;
    for (int i = 0; i < 10; ++i)
        AddKey(c, i, 0);
    EventLog log;
    // Registered after the keys were added, so those additions are not in the log.
    c.CallbackRegister(&EventLog::Callback, &log);
    c.KeyModifyBegin();
    c.KeySetValue(3, 1.0f);
    c.KeyModifyBegin();
    c.KeySetTime(7, Sec(7.5));
    // Ends the inner batch only. Nothing is sent until the outermost one closes.
    c.KeyModifyEnd();
    EXPECT_EQ(log.calls, 0);
    c.KeySetSelected(5, true);
    c.KeyModifyEnd();
    ASSERT_EQ(log.calls, 1);
    // The kinds of change are combined as bits, and the index range spans the lowest and the
    // highest key touched. 3 to 7 therefore includes keys that did not change.
    EXPECT_EQ(log.last.mEventType, KFCURVEEVENT_EDITVALUE | KFCURVEEVENT_EDITTIME | KFCURVEEVENT_SELECTION);
    EXPECT_EQ(log.last.mKeyIndexStart, 3);
    EXPECT_EQ(log.last.mKeyIndexStop, 7);
    EXPECT_EQ(log.last.mEventCount, 3);
    // The same pair of function and data pointer that was registered identifies the entry to
    // remove.
    c.CallbackUnregister(&EventLog::Callback, &log);
    c.KeySetValue(0, 2.0f);
    EXPECT_EQ(log.calls, 1);
}

TEST(ZFCurveEventsTest, DisabledEventsLeaveTheCounterAlone)
{
    ZFCurve c;
    AddKey(c, 0, 0);
    int before = c.GetChangeCount();
    c.KeySetValue(0, 1.0f);
    EXPECT_EQ(c.GetChangeCount(), before + 1);
    c.KeySetSelected(0, true);
    // Selection changes count in the upper half, one unit being 65536. The low 16 bits thus count
    // edits alone, and a watcher of those is not disturbed by selecting.
    EXPECT_EQ(c.GetChangeCount(), before + 1 + 65536);
    EXPECT_EQ(c.GetChangeCountLow(), (before + 1) & 0xFFFF);
    c.EventEnable(false);
    int now = c.GetChangeCount();
    c.KeySetValue(0, 3.0f);
    c.SetValue(2.0f);
    // While events are off, edits still take effect but leave neither a count nor a pending event
    // behind.
    EXPECT_EQ(c.GetChangeCount(), now);
    EXPECT_EQ(c.GetPendingEvents().mEventCount, 0);
}

// Callbacks run in the order registered, whichever place one is unregistered from (the first
// lives in the curve itself, the others in an array), and go on running as they are registered
// after the curve had none left.
TEST(ZFCurveEventsTest, CallbacksRunInTheOrderRegisteredThroughRemovals)
{
    // Each listener adds its letter to one shared string, so the string shows who was called and
    // in what order.
    struct Listener
    {
        std::string* heard;
        char id;
        static void Callback(ZFCurve*, ZFCurveEvent*, void* data)
        {
            auto* self = static_cast<Listener*>(data);
            *self->heard += self->id;
        }
    };
    std::string heard;
    Listener a{&heard, 'a'}, b{&heard, 'b'}, c{&heard, 'c'}, d{&heard, 'd'};
    ZFCurve curve;
    const auto registerOne = [&](Listener& l) { curve.CallbackRegister(&Listener::Callback, &l); };
    const auto leave = [&](Listener& l) { curve.CallbackUnregister(&Listener::Callback, &l); };
    const auto heardNow = [&] {
        heard.clear();
        // The value really changes each time, so there is something to announce on every call.
        curve.SetValue(curve.GetValue() + 1.0f);
        return heard;
    };
    EXPECT_EQ(heardNow(), "");
    registerOne(a);
    registerOne(b);
    registerOne(c);
    EXPECT_EQ(heardNow(), "abc");
    leave(a); // the first: the next takes its place
    EXPECT_EQ(heardNow(), "bc");
    registerOne(d);
    registerOne(a);
    EXPECT_EQ(heardNow(), "bcda");
    leave(d); // from the middle
    EXPECT_EQ(heardNow(), "bca");
    leave(a); // the last
    EXPECT_EQ(heardNow(), "bc");
    leave(d); // not registered: nothing changes
    EXPECT_EQ(heardNow(), "bc");
    leave(b);
    leave(c);
    EXPECT_EQ(heardNow(), "");
    registerOne(c);
    registerOne(c); // twice: heard twice, and one unregistering leaves one
    EXPECT_EQ(heardNow(), "cc");
    leave(c);
    EXPECT_EQ(heardNow(), "c");
}

TEST(ZFCurveEventsTest, DestructionIsAnnounced)
{
    // Declared outside the scope, because the curve still calls into it from its destructor.
    EventLog log;
    {
        ZFCurve c;
        c.CallbackRegister(&EventLog::Callback, &log);
        // Switching callbacks off does not silence the notice of destruction, so a listener can
        // still drop its pointer to the curve.
        c.CallbackEnable(false);
    }
    ASSERT_GE(log.calls, 1);
    EXPECT_TRUE(log.last.mEventType & KFCURVEEVENT_DESTROY);
}

TEST(ZFCurveCopyTest, CopyFromCopiesKeysAndSettings)
{
    ZFCurve a;
    for (int i = 0; i < 30; ++i)
        AddKey(a, i, static_cast<float>(i));
    a.SetValue(3.0f);
    a.SetPostExtrapolation(KFCURVE_EXTRAPOLATION_REPETITION);
    a.SetPostExtrapolationCount(4);
    a.SetTag(9);
    ZFCurve b;
    // This key must disappear: copying replaces the target's keys and does not merge them.
    AddKey(b, 100, 1);
    b.CopyFrom(a, true);
    ASSERT_EQ(b.KeyGetCount(), 30);
    EXPECT_EQ(b.KeyGetValue(29), 29.0f);
    EXPECT_EQ(b.GetValue(), 3.0f);
    EXPECT_EQ(b.GetPostExtrapolation(), KFCURVE_EXTRAPOLATION_REPETITION);
    EXPECT_EQ(b.GetPostExtrapolationCount(), 4);
    EXPECT_EQ(b.GetTag(), 9);
    b.CopyFrom(a, false);
    // Without the key option the source's keys are left out, and the target still loses its own.
    EXPECT_EQ(b.KeyGetCount(), 0);
}

TEST(ZFCurveCopyTest, CopyOfASpanKeepsTheSpansKeys)
{
    ZFCurve a;
    for (int i = 0; i < 10; ++i)
        AddKey(a, i, static_cast<float>(i * i));
    a.SetValue(1.5f);
    // The caller owns the copy and has to hand it to ZFCurve::Destroy.
    ZFCurve* all = a.Copy();
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->KeyGetCount(), 10);
    ZFCurve::Destroy(all);
    ZFCurve* part = a.Copy(Sec(2), Sec(5));
    ASSERT_NE(part, nullptr);
    // Keys on both ends of the span are included: seconds 2, 3, 4 and 5 with the values 4, 9, 16
    // and 25.
    ASSERT_EQ(part->KeyGetCount(), 4);
    EXPECT_EQ(part->KeyGetValue(0), 4.0f);
    EXPECT_EQ(part->KeyGetValue(3), 25.0f);
    EXPECT_EQ(part->GetValue(), 1.5f);
    // The copy takes over the change count of its source instead of starting at zero.
    EXPECT_EQ(part->GetChangeCount(), a.GetChangeCount());
    ZFCurve::Destroy(part);
}

TEST(ZFCurveKeysTest, WholeCurveValueOperations)
{
    ZFCurve c;
    c.SetValue(2.0f);
    // There are no keys yet, so only the curve's own value is multiplied: 2 * 3 = 6.
    c.KeyMultValueAll(false, 3.0f);
    EXPECT_EQ(c.GetValue(), 6.0f);
    AddKey(c, 0, 1.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 2.0f, 4.0f);
    AddKey(c, 1, 2.0f);
    c.KeySetSelected(1, true);
    EXPECT_EQ(c.KeyGetSelectionCount(), 1);
    // Scales the curve's own value, the key values and the slopes together, 2 and 4 becoming 4 and
    // 8. With the slopes left out, the shape between the keys would change.
    c.ScaleValues(false, 2.0f);
    EXPECT_EQ(c.GetValue(), 12.0f);
    EXPECT_EQ(c.KeyGetValue(0), 2.0f);
    EXPECT_EQ(c.KeyGetDataFloat(0, 0), 4.0f);
    EXPECT_EQ(c.KeyGetDataFloat(0, 1), 8.0f);
    // True limits the call to selected keys, so only key 1 becomes 7.
    c.KeySetValueAll(true, 7.0f);
    EXPECT_EQ(c.KeyGetValue(0), 2.0f);
    EXPECT_EQ(c.KeyGetValue(1), 7.0f);
}
