// Curves written into VYX files and read back, binary and ASCII, with hand-made fixtures of
// the older key formats and damaged key data.
#include "FCurveTestUtil.h"

#include "sdk/io/ZVyx.h"
#include "tests/support/CappedHooks.h"
#include "tests/support/CountingHooks.h"
#include "tests/support/MemoryVyx.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace fctest;
using vyxtest::MemoryVyx;
using vyxplugins_200602::ZVyx;

namespace
{
// The key data a file carries (velocities have no place in the file).
void ExpectSameKeys(const ZFCurve& a, const ZFCurve& b)
{
    // A fatal assertion leaves only this helper, not the calling test, so on a count mismatch the
    // loop below is skipped (it would index past the shorter curve) while the caller goes on with
    // its own checks.
    ASSERT_EQ(a.KeyGetCount(), b.KeyGetCount());
    // Bits that are not expected to survive a file: velocity, selection, marks and internal state.
    // They are masked from both sides, so a curve with velocities, such as the one from
    // BuildMixedCurve, can still be compared.
    const int kept = ~(KFCURVE_VELOCITY_ALL | KFCURVE_SELECT_ALL | KFCURVE_MARKED | KFCURVE_STATE_BITS);
    for (int i = 0; i < a.KeyGetCount(); ++i)
    {
        const ZFCurveKey& x = *a.KeyGetPtr(i);
        const ZFCurveKey& y = *b.KeyGetPtr(i);
        EXPECT_EQ(x.GetTime().Get(), y.GetTime().Get()) << i;
        EXPECT_EQ(x.GetValue(), y.GetValue()) << i;
        // Only the source side is adjusted. A cubic key with no tangent bits (0x700) has no form
        // of its own in the file and returns as a user key, so the expected flags gain that bit.
        // Key 14 of BuildMixedCurve takes this path.
        int xf = x.GetFlags() & kept;
        if ((xf & KFCURVE_INTERPOLATION_ALL) == KFCURVE_INTERPOLATION_CUBIC && (xf & 0x700) == 0)
            xf |= KFCURVE_TANGEANT_USER; // stored as a user key: the same slopes
        EXPECT_EQ(xf, y.GetFlags() & kept) << i;
        bool cubic = x.GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC;
        // Slopes and weights matter only to cubic keys. What a constant or linear key has in its
        // data slots is deliberately left uncompared.
        if (!cubic) continue;
        EXPECT_EQ(x.GetDataFloat(0), y.GetDataFloat(0)) << i;
        EXPECT_EQ(x.GetDataFloat(1), y.GetDataFloat(1)) << i;
        // A TCB key uses three floats. The other tangent modes use two, and their weights are read
        // as shorts 2 and 3, which count only when the matching weight flag is set; an unflagged
        // weight may differ without failing.
        if (x.GetTangentMode() == KFCURVE_TANGEANT_TCB)
        {
            EXPECT_EQ(x.GetDataFloat(2), y.GetDataFloat(2)) << i;
        }
        else
        {
            if (x.GetFlags() & KFCURVE_WEIGHTED_RIGHT)
            {
                EXPECT_EQ(x.GetDataShort(2), y.GetDataShort(2)) << i;
            }
            if (x.GetFlags() & KFCURVE_WEIGHTED_NEXT_LEFT)
            {
                EXPECT_EQ(x.GetDataShort(3), y.GetDataShort(3)) << i;
            }
        }
    }
}

// Every interpolation and tangent mode, weights, a clamp bit.
void BuildMixedCurve(ZFCurve& c)
{
    // Key i sits at i seconds with the value 0.5 * i - (i % 3), so neighbours differ and the curve
    // goes up and down: key 4 is 1.0, key 5 is 0.5, key 6 is 3.0. Indices have to rise by one from
    // an empty curve, which is why the TCB key 10 is set in its turn between the others.
    auto set = [&](int i, int interpolation, int mode, float d0 = 0, float d1 = 0)
    { c.KeySet(i, Sec(i), 0.5f * i - (i % 3), interpolation, mode, d0, d1); };
    set(0, KFCURVE_INTERPOLATION_CONSTANT, 0);
    set(1, KFCURVE_INTERPOLATION_CONSTANT, KFCURVE_CONSTANT_NEXT);
    set(2, KFCURVE_INTERPOLATION_LINEAR, 0);
    set(3, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO);
    set(4, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 1.5f, 2.0f);
    set(5, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_BREAK, -1.0f, -30.0f);
    set(6, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 30.0f, -40.0f);
    set(7, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO_BREAK, 50.0f, 20.0f);
    set(8, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO | KFCURVE_GENERIC_CLAMP, -20.0f, 0.0f);
    set(9, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO);
    c.KeySetTCB(10, Sec(10), 4.0f, 0.1f, 0.2f, 0.3f);
    set(11, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 0.25f, 0.0f);
    set(12, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO_BREAK);
    set(13, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO);
    // The right weight of key 5 and the left weight of key 6 shape the same segment from its two
    // ends, while key 9 has a weight on its right side alone. Together they cover one-sided and
    // two-sided weights.
    c.KeySetRightTangentWeight(5, 0.5f);
    c.KeySetLeftTangentWeight(6, 0.25f);
    c.KeySetRightTangentWeight(9, 0.4f);
    // The velocity is there to be lost: ExpectSameKeys masks its flags, and the rest of key 4 must
    // come back unharmed.
    c.KeySetRightTangentVelocity(4, 0.5f);
    // A cubic key without a tangent mode, as an interpolation change leaves it.
    c.KeySet(14, Sec(14), 1.0f, KFCURVE_INTERPOLATION_CUBIC, 0, 0.5f, -0.5f);
    c.KeySet(15, Sec(15), 2.0f, KFCURVE_INTERPOLATION_LINEAR, 0);
    // A fresh curve has the default 0, so a non-zero one shows whether the field was really read.
    c.SetValue(-2.5f);
}
} // namespace

// The parameter goes to the MemoryVyx constructor as it is: true writes a binary file, false an
// ASCII one. Each TEST_P below therefore runs once per format.
class ZFCurveStoreTest : public ::testing::TestWithParam<bool>
{
};

// Stores the mixed curve with five extrapolation settings and reads it into a curve whose own
// settings differ, which tells a field that was read from one that was absent and left alone.
// Keys, default, color and evaluation are compared after each pass.
TEST_P(ZFCurveStoreTest, RoundTripKeepsEveryKey)
{
    // The rows mix settings that are written with ones that are not. {1, 0, 1, 0} writes neither
    // side, while {1, 3, 0, 2} writes the pre side because of its count and skips the post side
    // because of its type 0.
    struct Extrapolation
    {
        int preType, preCount, postType, postCount;
    } extrapolations[] = {
        {1, 0, 1, 0}, {2, 2, 3, 1}, {3, 5, 4, -1}, {4, 0, 2, 7}, {1, 3, 0, 2},
    };
    for (const Extrapolation& e : extrapolations)
    {
        ZFCurve a;
        BuildMixedCurve(a);
        a.SetPreExtrapolation(e.preType);
        a.SetPreExtrapolationCount(e.preCount);
        a.SetPostExtrapolation(e.postType);
        a.SetPostExtrapolationCount(e.postCount);
        float color[3] = {0.25f, 0.5f, 0.75f};
        a.SetColor(color);
        MemoryVyx mem(GetParam());
        // The second argument, false, asks for the keys along with the default;
        // KeylessAndDefaultOnlyCurves passes true there and gets a single field.
        ASSERT_TRUE(mem.Write([&](ZVyx& f) { a.Store(f, false, true); }));
        ZVyx file;
        ASSERT_TRUE(mem.Open(file));
        ZFCurve b;
        b.SetPostExtrapolation(KFCURVE_EXTRAPOLATION_KEEP_SLOPE); // replaced when written
        ASSERT_TRUE(b.RetrieveIfPresent(file, false, true));
        SCOPED_TRACE(e.preType * 10 + e.postType);
        ExpectSameKeys(a, b);
        EXPECT_EQ(b.GetValue(), -2.5f);
        EXPECT_EQ(b.GetColor()[2], 0.75f);
        // A side is written unless its type is 0, or its type is 1 with a count of 0. An unwritten
        // side leaves the reader as it was: the pre side stays at the 1 and 0 of a new curve, the
        // post side at the value set on b above. Type 4 with count 0 is still written, since only
        // type 1 is dropped for a zero count.
        bool written = e.preType != 0 && !(e.preType == 1 && e.preCount == 0);
        EXPECT_EQ(b.GetPreExtrapolation(), written ? e.preType : 1);
        EXPECT_EQ(b.GetPreExtrapolationCount(), written ? e.preCount : 0);
        bool postWritten = e.postType != 0 && !(e.postType == 1 && e.postCount == 0);
        EXPECT_EQ(b.GetPostExtrapolation(), postWritten ? e.postType : KFCURVE_EXTRAPOLATION_KEEP_SLOPE);
        // When the post side is absent only its type is checked, as b was given no count to
        // compare with.
        if (postWritten)
        {
            EXPECT_EQ(b.GetPostExtrapolationCount(), e.postCount);
        }
        // The keys span 0 to 15 seconds, so the samples reach into the extrapolated parts on both
        // sides. Steps of 0.37 from -3 do not land on a whole second inside the range, so segments
        // are tested rather than keys. Equality is exact because the file must bring back the same
        // key data.
        for (double s = -3; s < 18; s += 0.37)
            EXPECT_EQ(a.Evaluate(Sec(s)), b.Evaluate(Sec(s))) << s;
    }
}

TEST_P(ZFCurveStoreTest, DerivativeFormReadsBackWithItsClampLetters)
{
    // Auto keys written as slopes: 'd' for key 0 (a user key follows), 's' for key 2 (the
    // user key before it left a slope), 'a' for keys 3 and 4; 'd' and 'a' end with a clamp
    // letter, so every key reads back and keeps its clamp bit.
    ZFCurve a;
    // AddKey without further arguments makes cubic auto keys; the modes are then changed one by
    // one to give each neighbour relation that the slope form tells apart.
    const float values[] = {0, 2, 1, 4, 3};
    for (int i = 0; i < 5; ++i)
        AddKey(a, i, values[i]);
    a.KeySetTangentMode(0, KFCURVE_TANGEANT_AUTO | KFCURVE_GENERIC_CLAMP);
    a.KeySetTangentMode(1, KFCURVE_TANGEANT_USER);
    // Data 0 is the slope on the key's own right side and data 1 the slope at the far end of the
    // same segment, the left side of key 2. That second slope is what makes key 2 an 's' entry.
    a.KeySetDataFloat(1, 0, 1.0f);
    a.KeySetDataFloat(1, 1, 1.0f);
    a.KeySetTangentMode(3, KFCURVE_TANGEANT_AUTO | KFCURVE_GENERIC_CLAMP);
    MemoryVyx mem(GetParam());
    // The fourth argument turns on the slope form. Without it auto keys are stored as 'a' entries,
    // as KeyEntries shows.
    ASSERT_TRUE(mem.Write([&](ZVyx& f) { a.Store(f, false, false, true); }));
    ZVyx file;
    ASSERT_TRUE(mem.Open(file));
    ZFCurve* b = ZFCurve::CreateFromFile(file);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->KeyGetCount(), 5);
    // Key 2 was auto in the source and is expected as a user key: the 's' entry carries slopes,
    // not the mode. The others return in their old mode.
    const int modes[] = {KFCURVE_TANGEANT_AUTO | KFCURVE_GENERIC_CLAMP, KFCURVE_TANGEANT_USER,
                         KFCURVE_TANGEANT_USER, KFCURVE_TANGEANT_AUTO | KFCURVE_GENERIC_CLAMP,
                         KFCURVE_TANGEANT_AUTO};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(b->KeyGetTime(i).Get(), a.KeyGetTime(i).Get());
        EXPECT_EQ(b->KeyGetValue(i), values[i]);
        // With true as the second argument the mode includes the clamp bit, which the expected
        // table has for keys 0 and 3.
        EXPECT_EQ(b->KeyGetTangentMode(i, true), modes[i]) << i;
    }
    // The 'd' entry keeps the first segment's shape.
    for (double s = 0; s <= 1; s += 0.05)
        EXPECT_NEAR(a.Evaluate(Sec(s)), b->Evaluate(Sec(s)), 1e-5) << s;
    ZFCurve::Destroy(b);
}

// Two blocks hold a default and nothing else, for different reasons: the first curve has no keys,
// the second has one but is stored with the default-only flag. Reading must give a keyless curve
// either way.
TEST_P(ZFCurveStoreTest, KeylessAndDefaultOnlyCurves)
{
    ZFCurve a;
    a.SetValue(3.0f);
    // The key is needed for the second block: one field there then proves that the flag, not an
    // empty curve, kept the keys out.
    AddKey(a, 0, 1);
    ZFCurve empty;
    empty.SetValue(7.0f);
    MemoryVyx mem(GetParam());
    ASSERT_TRUE(mem.Write(
        [&](ZVyx& f)
        {
            f.FieldWriteBegin("First");
            f.FieldWriteBlockBegin();
            empty.Store(f);
            f.FieldWriteBlockEnd();
            f.FieldWriteEnd();
            f.FieldWriteBegin("Second");
            f.FieldWriteBlockBegin();
            a.Store(f, true);
            f.FieldWriteBlockEnd();
            f.FieldWriteEnd();
        }));
    ZVyx file;
    ASSERT_TRUE(mem.Open(file));
    ASSERT_TRUE(file.FieldReadBegin("First"));
    ASSERT_TRUE(file.FieldReadBlockBegin());
    EXPECT_EQ(file.FieldGetCount(), 1); // "Default" alone
    ZFCurve b;
    // The reader starts with a key and a pre-extrapolation of its own. A file without keys must
    // remove the key, yet it says nothing of extrapolation, so that setting has to stay.
    AddKey(b, 5, 5);
    b.SetPreExtrapolation(KFCURVE_EXTRAPOLATION_MIRROR_REPETITION);
    ASSERT_TRUE(b.RetrieveIfPresent(file));
    EXPECT_EQ(b.KeyGetCount(), 0);
    EXPECT_EQ(b.GetValue(), 7.0f);
    EXPECT_EQ(b.GetPreExtrapolation(), KFCURVE_EXTRAPOLATION_MIRROR_REPETITION);
    // Blocks and fields close in the reverse order of opening; "Second" lies beside "First", so it
    // can be found only after both are closed.
    file.FieldReadBlockEnd();
    file.FieldReadEnd();
    ASSERT_TRUE(file.FieldReadBegin("Second"));
    ASSERT_TRUE(file.FieldReadBlockBegin());
    EXPECT_EQ(file.FieldGetCount(), 1);
    // With a null curve RetrieveCurve makes a new one, which the caller has to destroy.
    ZFCurve* c = ZFCurve::RetrieveCurve(file, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->KeyGetCount(), 0);
    EXPECT_EQ(c->GetValue(), 3.0f);
    ZFCurve::Destroy(c);
    EXPECT_EQ(ZFCurve::RetrieveCurve(file, nullptr), nullptr); // no further "Default"

    // Reading only the default leaves the key fields unread.
    MemoryVyx full(GetParam());
    ASSERT_TRUE(full.Write([&](ZVyx& f) { a.Store(f); }));
    ZVyx again;
    ASSERT_TRUE(full.Open(again));
    ZFCurve d;
    ASSERT_TRUE(d.RetrieveIfPresent(again, true));
    EXPECT_EQ(d.KeyGetCount(), 0);
    EXPECT_EQ(d.GetValue(), 3.0f);
    // The key count can still be found afterwards, with 0 as the fallback if it is missing, so the
    // default-only read has not used up the fields a later read would need.
    EXPECT_EQ(again.FieldReadNamedI("KeyCount", 0), 1);
}

// A curve stored in a block of its own, as the bundled example stores it, read back through
// every read form: each keeps a non-zero default; Retrieve alone reads it only when the caller
// has selected "Default".
TEST_P(ZFCurveStoreTest, EveryReadFormKeepsTheDefaultInABlock)
{
    ZFCurve a;
    a.SetValue(4.75f);
    AddKey(a, 0, 1);
    AddKey(a, 1, 2);
    MemoryVyx mem(GetParam());
    ASSERT_TRUE(mem.Write(
        [&](ZVyx& f)
        {
            f.FieldWriteBegin("Curve");
            // The field has a string value ahead of its block. The readers below open the block
            // without reading that string.
            f.FieldWriteS("Bounce");
            f.FieldWriteBlockBegin();
            a.Store(f);
            f.FieldWriteBlockEnd();
            f.FieldWriteEnd();
        }));
    enum Form
    {
        kSelectedRetrieve,
        kRetrieveIfPresent,
        kRetrieveCurve,
        kCreateFromFile,
        kUnselectedRetrieve
    };
    for (Form form : {kSelectedRetrieve, kRetrieveIfPresent, kRetrieveCurve, kCreateFromFile, kUnselectedRetrieve})
    {
        SCOPED_TRACE(form);
        // The file is opened anew for each form, because reading moves the position inside the
        // block and would leave the next form nothing to find.
        ZVyx file;
        ASSERT_TRUE(mem.Open(file));
        ASSERT_TRUE(file.FieldReadBegin("Curve"));
        ASSERT_TRUE(file.FieldReadBlockBegin());
        // Four of the forms fill this local curve; CreateFromFile returns one of its own. The
        // pointer b lets the checks below serve both.
        ZFCurve own;
        ZFCurve* b = &own;
        switch (form)
        {
        case kSelectedRetrieve:
            // Retrieve starts from the field the caller has open, so this step is what makes the
            // default arrive.
            ASSERT_TRUE(file.FieldReadBegin("Default"));
            ASSERT_TRUE(own.Retrieve(file));
            break;
        case kRetrieveIfPresent:
            ASSERT_TRUE(own.RetrieveIfPresent(file));
            break;
        case kRetrieveCurve:
            // A curve passed in must be filled and returned itself, not replaced by a new one.
            ASSERT_EQ(ZFCurve::RetrieveCurve(file, &own), &own);
            break;
        case kCreateFromFile:
            b = ZFCurve::CreateFromFile(file);
            ASSERT_NE(b, nullptr);
            break;
        case kUnselectedRetrieve:
            ASSERT_TRUE(own.Retrieve(file));
            break;
        }
        ExpectSameKeys(a, *b);
        // Without "Default" selected the keys still arrive, but the value stays at the 0 of a new
        // curve.
        EXPECT_EQ(b->GetValue(), form == kUnselectedRetrieve ? 0.0f : 4.75f);
        // Only the curve made by CreateFromFile is owned through the pointer; destroying the local
        // one would free it twice.
        if (b != &own) ZFCurve::Destroy(b);
    }
}

// A curve read again keeps the storage of its old keys for the new ones: whatever it held before
// (nothing, fewer, as many or more keys, other values), it reads the file's keys, evaluates as a
// fresh curve does, and holds no more storage than the keys need (none for a keyless file).
TEST_P(ZFCurveStoreTest, ReadingIntoAUsedCurveReplacesItsKeys)
{
    for (const int stored : {0, 1000})
    {
        ZFCurve a;
        a.SetValue(1.5f);
        for (int i = 0; i < stored; ++i)
        {
            const bool linear = i % 3 == 0;
            // Every third key is linear, and the values run from -8 to 8 and repeat after 17 keys,
            // so interpolation and values drift against each other over the 1000 keys.
            AddKey(a, i * 0.5, static_cast<float>(i % 17) - 8.0f,
                   linear ? KFCURVE_INTERPOLATION_LINEAR : KFCURVE_INTERPOLATION_CUBIC, linear ? 0 : KFCURVE_TANGEANT_AUTO);
        }
        MemoryVyx mem(GetParam());
        ASSERT_TRUE(mem.Write([&](ZVyx& f) { a.Store(f); }));
        // GetAllocatedBytes is a total over the living curves. Taking it once a is filled leaves
        // the later differences with the bytes of the reading curve alone.
        const int base = ZFCurve::GetAllocatedBytes();
        int freshBytes = 0;
        {
            ZVyx file;
            ASSERT_TRUE(mem.Open(file));
            ZFCurve fresh;
            ASSERT_TRUE(fresh.RetrieveIfPresent(file));
            // Measured while the fresh curve still lives; the scope then frees it, so the total is
            // back at base before the loop below.
            freshBytes = ZFCurve::GetAllocatedBytes() - base;
        }
        for (const int before : {0, 10, 1000, 5000})
        {
            SCOPED_TRACE(stored * 100000 + before);
            ZFCurve b;
            // The old keys start at -3 seconds, are spaced differently and have values from 100
            // up, far outside the stored range, so any key left over from before would show up in
            // the comparison.
            for (int i = 0; i < before; ++i)
                b.KeyAppendFast(Sec(i * 0.25 - 3.0), 100.0f + i);
            const int oldBytes = ZFCurve::GetAllocatedBytes() - base;
            ZVyx file;
            ASSERT_TRUE(mem.Open(file));
            ASSERT_TRUE(b.RetrieveIfPresent(file));
            ExpectSameKeys(a, b);
            EXPECT_TRUE(b.IsKeyStorageValid());
            EXPECT_EQ(b.GetValue(), 1.5f);
            // For 1000 stored keys the last one is at 499.5 seconds and the samples run to 501,
            // past both ends. With no keys the range shrinks to -4 to 1 and checks the default
            // value.
            for (double t = -4.0; t < stored * 0.5 + 1.0; t += 0.37)
                ASSERT_EQ(a.Evaluate(Sec(t)), b.Evaluate(Sec(t))) << t;
            const int heldBytes = ZFCurve::GetAllocatedBytes() - base;
            if (stored == 0)
            {
                EXPECT_EQ(heldBytes, 0);
            }
            // The fresh curve gives the lower bound: reused storage may be somewhat larger, but it
            // cannot be smaller than what the same keys took there.
            EXPECT_GE(heldBytes, freshBytes);
            if (before == 5000)
            {
                // 5000 old keys against at most 1000 new ones: keeping the whole old storage would
                // pass the key checks, so the surplus has to be tested by its size.
                EXPECT_LT(heldBytes, oldBytes);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BinaryAndAscii, ZFCurveStoreTest, ::testing::Bool());

namespace
{
// Reads back the values of the "Key" field as letters and numbers.
struct KeyFieldReader
{
    // The reader stays inside "Key" after Open succeeds. The caller takes the values in order and
    // calls FieldReadEnd before looking up another field.
    ZVyx file;
    bool Open(MemoryVyx& mem) { return mem.Open(file) && file.FieldReadBegin("Key"); }
};
} // namespace

// Pins the exact sequence of values in the binary "Key" field, which the round-trip tests cannot
// do: a writer and reader that changed together would still agree there. Four keys cover a plain
// auto key, a break key with one weight, a constant key and a clamped auto key.
TEST(ZFCurveStoreGoldenTest, KeyEntries)
{
    ZFCurve a;
    AddKey(a, 0, 1); // plain auto
    AddKey(a, 1, 2, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_BREAK, 3, -4);
    AddKey(a, 2, 3, KFCURVE_INTERPOLATION_CONSTANT, KFCURVE_CONSTANT_NEXT);
    AddKey(a, 3, 4, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO | KFCURVE_GENERIC_CLAMP);
    a.KeySetRightTangentWeight(1, 0.5f);
    MemoryVyx mem(true);
    ASSERT_TRUE(mem.Write([&](ZVyx& f) { a.Store(f); }));
    KeyFieldReader r;
    ASSERT_TRUE(r.Open(mem));
    ZVyx& f = r.file;
    // Values per key: time, value, 'U', 'a' and a clamp letter make 5; time, value, 'U', 'b', two
    // slopes, 'r' and a weight make 8; time, value, 'C', 'n' make 4; the last auto key makes 5
    // again, 22 in total.
    EXPECT_EQ(f.FieldReadValuesLeft(), 5 + 8 + 4 + 5);
    // Looking at the type does not use up the value: the time read next is still the first one.
    EXPECT_EQ(f.FieldReadType(), 'L');
    EXPECT_EQ(f.FieldReadT().Get(), 0);
    EXPECT_EQ(f.FieldReadD(), 1.0);
    EXPECT_EQ(f.FieldReadC(), 'U');
    EXPECT_EQ(f.FieldReadC(), 'a');
    // After 'a' this letter tells the clamp state, 'n' for none and 'c' for the clamped last key.
    // After 'C' the same 'n' means that the constant takes the next key's value.
    EXPECT_EQ(f.FieldReadC(), 'n');
    EXPECT_EQ(f.FieldReadT().Get(), kSecond);
    EXPECT_EQ(f.FieldReadD(), 2.0);
    EXPECT_EQ(f.FieldReadC(), 'U');
    EXPECT_EQ(f.FieldReadC(), 'b');
    EXPECT_EQ(f.FieldReadD(), 3.0);
    EXPECT_EQ(f.FieldReadD(), -4.0);
    EXPECT_EQ(f.FieldReadC(), 'r');
    // Weights are held as shorts in steps of 0.00010001. 0.5 is about 4999.5 steps and is kept as
    // 4999, so the file has 0.49994999 rather than 0.5.
    EXPECT_DOUBLE_EQ(f.FieldReadD(), 4999 * 0.00010001);
    f.FieldReadT();
    EXPECT_EQ(f.FieldReadD(), 3.0);
    EXPECT_EQ(f.FieldReadC(), 'C');
    EXPECT_EQ(f.FieldReadC(), 'n');
    f.FieldReadT();
    f.FieldReadD();
    EXPECT_EQ(f.FieldReadC(), 'U');
    EXPECT_EQ(f.FieldReadC(), 'a');
    EXPECT_EQ(f.FieldReadC(), 'c');
    EXPECT_EQ(f.FieldReadValuesLeft(), 0);
    f.FieldReadEnd();
    EXPECT_EQ(f.FieldReadNamedI("KeyVer", 0), 4005);
    EXPECT_EQ(f.FieldReadNamedI("KeyCount", 0), 4);
    // The curve still has its initial extrapolation, which the writer leaves out, so the field
    // must be missing altogether.
    EXPECT_FALSE(f.FieldReadBegin("Pre-Extrapolation"));
    EXPECT_FALSE(f.FieldReadBegin("Color"));
    ZVyx again;
    ASSERT_TRUE(mem.Open(again));
    ZFCurve b;
    ASSERT_TRUE(b.RetrieveIfPresent(again));
    ASSERT_EQ(b.KeyGetCount(), 4);
    // The stored 0.49994999 turns back into 4999, so saving and loading again does not wear the
    // weight down step by step.
    EXPECT_EQ(b.KeyGetPtr(1)->GetDataShort(2), 4999);
}

namespace
{
// Writes a curve's fields by hand: a key-format version and the raw values of "Key".
void WriteFixture(ZVyx& f, int version, int count, const std::function<void(ZVyx&)>& keys)
{
    // The count is written as given and need not match the values that the callback writes; the
    // tests with damaged data depend on this. A version of 0 leaves "KeyVer" out.
    f.FieldWriteNamedD("Default", 0.0);
    if (version) f.FieldWriteNamedI("KeyVer", version);
    f.FieldWriteNamedI("KeyCount", count);
    f.FieldWriteBegin("Key");
    keys(f);
    f.FieldWriteEnd();
}

ZFCurve* ReadFixture(MemoryVyx& mem, ZVyx& file)
{
    // The caller owns both the file object and the returned curve, which it must destroy. Null
    // means that either the opening or the reading failed.
    if (!mem.Open(file)) return nullptr;
    return ZFCurve::CreateFromFile(file);
}

void Key(ZVyx& f, double seconds, double value, const char* letters)
{
    // Writes the part that the key formats share: time, value and one character per letter.
    // Numbers that belong after the letters are left to the caller, so "Ut" must be followed by
    // three FieldWriteD calls.
    f.FieldWriteT(Sec(seconds));
    f.FieldWriteD(value);
    for (const char* p = letters; *p; ++p)
        f.FieldWriteC(*p);
}
} // namespace

TEST(ZFCurveStoreFixtureTest, VersionBelow4000ConvertsTangents)
{
    MemoryVyx mem(true);
    ASSERT_TRUE(mem.Write(
        [](ZVyx& f)
        {
            WriteFixture(f, 3000, 3,
                         [](ZVyx& k)
                         {
                             Key(k, 0, 0, "Ut");
                             k.FieldWriteD(0.5);
                             k.FieldWriteD(0.0);
                             k.FieldWriteD(0.0);
                             Key(k, 1, 2, "L");
                             Key(k, 3, 8, "L");
                         });
        }));
    ZVyx file;
    ZFCurve* c = ReadFixture(mem, file);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->KeyGetCount(), 3);
    EXPECT_EQ(c->KeyGetTangentMode(0), KFCURVE_TANGEANT_TCB);
    // A linear key after a TCB key becomes a break key with both slopes its old secant.
    EXPECT_EQ(c->KeyGetInterpolation(1), KFCURVE_INTERPOLATION_CUBIC);
    EXPECT_EQ(c->KeyGetTangentMode(1), KFCURVE_TANGEANT_BREAK);
    // The old secant runs from key 1 to key 2: (8 - 2) / (3 - 1) = 3.
    EXPECT_FLOAT_EQ(c->KeyGetDataFloat(1, 0), 3.0f);
    EXPECT_FLOAT_EQ(c->KeyGetDataFloat(1, 1), 3.0f);
    // The last key is always cubic auto.
    EXPECT_EQ(c->KeyGetPtr(2)->GetFlags() & 0x1F0E, 0x108);
    ZFCurve::Destroy(c);
}

// In this version the letters "Ua" are followed by a number, which the later formats do not have.
// If the reader failed to take it, 25.0 would stand where the time of key 1 is due.
TEST(ZFCurveStoreFixtureTest, Version4000AutoCarriesItsLeftParameter)
{
    MemoryVyx mem(true);
    ASSERT_TRUE(mem.Write(
        [](ZVyx& f)
        {
            WriteFixture(f, 4000, 2,
                         [](ZVyx& k)
                         {
                             Key(k, 0, 0, "Ua");
                             k.FieldWriteD(25.0);
                             Key(k, 1, 1, "Ua");
                             k.FieldWriteD(0.0);
                         });
        }));
    ZVyx file;
    ZFCurve* c = ReadFixture(mem, file);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->KeyGetCount(), 2);
    // The number after the letters of key 0 lands in data 1 of that same key.
    EXPECT_EQ(c->KeyGetDataFloat(0, 1), 25.0f);
    EXPECT_EQ(c->KeyGetTangentMode(1), KFCURVE_TANGEANT_AUTO);
    ZFCurve::Destroy(c);
}

// Key 0 is a user key with two slopes and, after the letter 'a', two weights. The auto key that
// follows changes what key 0 keeps for the far end of their segment: the slope 2.0 and the weight
// 0.25 in the file are both replaced on reading.
TEST(ZFCurveStoreFixtureTest, Version4002WeightsAndAutoAfterUser)
{
    MemoryVyx mem(false);
    ASSERT_TRUE(mem.Write(
        [](ZVyx& f)
        {
            WriteFixture(f, 4002, 4,
                         [](ZVyx& k)
                         {
                             Key(k, 0, 0, "Us");
                             k.FieldWriteD(1.0);
                             k.FieldWriteD(2.0);
                             k.FieldWriteC('a');
                             k.FieldWriteD(0.5);
                             k.FieldWriteD(0.25);
                             Key(k, 1, 1, "Ua");
                             Key(k, 2, 0, "L");
                             Key(k, 3, 0, "C");
                         });
        }));
    ZVyx file;
    ZFCurve* c = ReadFixture(mem, file);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->KeyGetCount(), 4);
    EXPECT_EQ(c->KeyGetTangentWeightMode(0), KFCURVE_WEIGHTED_RIGHT); // the auto key drops the left one
    EXPECT_EQ(c->KeyGetPtr(0)->GetDataShort(2), 4999);
    // The written 0.25 is gone: 3333 * 0.00010001 is 0.33333, one third, the weight of a side
    // without one of its own.
    EXPECT_EQ(c->KeyGetPtr(0)->GetDataShort(3), 3333);
    EXPECT_EQ(c->KeyGetDataFloat(0, 1), 0.0f);   // auto after user before 4004
    EXPECT_EQ(c->KeyGetDataFloat(1, 1), 100.0f); // linear after auto before 4004
    // In this fixture the 'C' stands without a second letter, which must read as the plain
    // constant mode.
    EXPECT_EQ(c->KeyGetConstantMode(3), 0);
    ZFCurve::Destroy(c);
}

// Here "Ua" ends after its two letters. A reader that expected a clamp letter, as in 4005, would
// reach into key 2, so the value 7 at the end shows that the entries stayed in step. Both formats
// are tried, since they separate values differently.
TEST(ZFCurveStoreFixtureTest, Version4004ReadsConstantNextWithoutClampLetters)
{
    for (bool binary : {true, false})
    {
        MemoryVyx mem(binary);
        ASSERT_TRUE(mem.Write(
            [](ZVyx& f)
            {
                WriteFixture(f, 4004, 3,
                             [](ZVyx& k)
                             {
                                 Key(k, 0, 5, "Cn");
                                 Key(k, 1, 6, "Ua");
                                 Key(k, 2, 7, "Cs");
                             });
            }));
        ZVyx file;
        ZFCurve* c = ReadFixture(mem, file);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->KeyGetCount(), 3);
        EXPECT_EQ(c->KeyGetConstantMode(0), KFCURVE_CONSTANT_NEXT);
        EXPECT_EQ(c->KeyGetTangentMode(1), KFCURVE_TANGEANT_AUTO);
        EXPECT_EQ(c->KeyGetConstantMode(2), 0);
        EXPECT_EQ(c->KeyGetValue(2), 7.0f);
        ZFCurve::Destroy(c);
    }
}

// Four of the six entries are bad, each in its own way, and the good ones around them must
// survive. Only the keys at 0 and 2 seconds remain.
TEST(ZFCurveStoreFixtureTest, DamagedKeysAreDropped)
{
    MemoryVyx mem(true);
    ASSERT_TRUE(mem.Write(
        [](ZVyx& f)
        {
            WriteFixture(f, 4005, 6,
                         [](ZVyx& k)
                         {
                             Key(k, 0, 0, "L");
                             k.FieldWriteT(Sec(1));
                             k.FieldWriteI(3); // a value that is not a double
                             k.FieldWriteC('L');
                             Key(k, 2, 2, "L");
                             Key(k, 1.5, 9, "L");  // out of order
                             // Order is judged against the last key that was kept. 1.75 comes
                             // after the dropped 1.5 but before the good key at 2, so it has to go
                             // too.
                             Key(k, 1.75, 8, "L"); // after the damaged key, still before the last good one
                             Key(k, 3, 3, "X");    // unknown letter
                         });
        }));
    ZVyx file;
    ZFCurve* c = ReadFixture(mem, file);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->KeyGetCount(), 2);
    EXPECT_EQ(c->KeyGetValue(0), 0.0f);
    EXPECT_EQ(c->KeyGetValue(1), 2.0f);
    ZFCurve::Destroy(c);
}

TEST(ZFCurveStoreFixtureTest, DamagedKeysGoAsIfRemovedOneByOne)
{
    // Every third key is out of order and so damaged. What the reader keeps must equal the
    // curve as read with those keys taken away by KeyRemove from the last to the first, which
    // hands each removed key's next side over to the key before it.
    const int n = 300; // across several blocks
    ZFCurve written;
    // The bulk calls give room for n keys to be filled through their pointers and then fix the
    // count. They allow times that run backwards, which this test needs; each key is put in a
    // defined state by Init before it is set.
    ASSERT_TRUE(written.KeyBulkBegin(n));
    for (int i = 0; i < n; ++i)
    {
        // Keys 1, 4, 7 and so on are moved back by 1.5 seconds, behind the key before them: key 4
        // gets 2.5 while key 3 is at 3.
        double seconds = i % 3 == 1 ? i - 1.5 : i;
        float value = static_cast<float>((i * 7) % 11) - 4.0f;
        ZFCurveKey& k = *written.KeyGetPtr(i);
        k.Init();
        // Six kinds against a damage step of three: the damaged keys are the weighted break keys
        // (case 1) and the auto keys (case 4). They follow a user key and a linear key, so two
        // different handovers are tested.
        switch (i % 6)
        {
        case 0:
            k.Set(Sec(seconds), value, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 1.5f, -2.0f);
            break;
        case 1:
            k.Set(Sec(seconds), value, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_BREAK, 3.0f, 0.5f,
                  KFCURVE_WEIGHTED_ALL, 0.4f, 0.6f);
            break;
        case 2:
            k.Set(Sec(seconds), value, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO_BREAK, 30.0f,
                  10.0f);
            break;
        case 3:
            k.Set(Sec(seconds), value, KFCURVE_INTERPOLATION_LINEAR, 0);
            break;
        case 4:
            k.Set(Sec(seconds), value, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO);
            break;
        default:
            k.SetTCB(Sec(seconds), value, 0.1f, 0.2f, 0.3f);
            break;
        }
    }
    written.KeyBulkEnd(n);
    MemoryVyx mem(true, 1 << 20);
    ASSERT_TRUE(mem.Write([&](ZVyx& f) { written.Store(f); }));

    ZFCurve expected;
    expected.CopyFrom(written);
    // Going from the last key down keeps the lower indices valid, as a removal shifts only the
    // keys behind it. 100 of the 300 keys go.
    for (int i = n - 1; i >= 0; --i)
    {
        if (i % 3 == 1) expected.KeyRemove(i);
    }
    ZVyx file;
    ZFCurve* read = ReadFixture(mem, file);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->IsKeyStorageValid());
    ExpectSameKeys(expected, *read);
    // The keys that stay next to removed ones did change their sides.
    EXPECT_NE(read->KeyGetPtr(0)->GetDataFloat(1), written.KeyGetPtr(0)->GetDataFloat(1));
    ZFCurve::Destroy(read);
}

// The count comes from the file and may be anything. Storage must follow the values actually
// present in "Key", two keys here, whatever the count claims.
TEST(ZFCurveStoreFixtureTest, HostileKeyCountAllocatesOnlyWhatTheFieldHolds)
{
    struct Case
    {
        int count;
        bool binary;
    } cases[] = {{0x7FFFFFFF, true}, {0x7FFFFFFF, false}, {1 << 30, true}, {-5, true}};
    for (const Case& k : cases)
    {
        // A copy under its own name, because the innermost lambda calls its file k and would hide
        // the case.
        const int count = k.count;
        MemoryVyx mem(k.binary);
        ASSERT_TRUE(mem.Write(
            [count](ZVyx& f)
            {
                WriteFixture(f, 4005, count,
                             [](ZVyx& k)
                             {
                                 Key(k, 0, 1, "L");
                                 Key(k, 1, 2, "L");
                             });
            }));
        ZVyx file;
        ASSERT_TRUE(mem.Open(file));
        // The field is opened by hand because Retrieve is called directly, which lets the curve
        // exist before the measurement starts.
        ASSERT_TRUE(file.FieldReadBegin("Default"));
        ZFCurve c;
        int before = ZFCurve::GetAllocatedBytes();
        {
            vyxtest::CountingHooks hooks;
            // A regressed cap must fail here, not allocate what the count asks for.
            vyxtest::CappedHooks cap(1u << 20);
            c.Retrieve(file);
            // No refusal means that the reader did not even try a large request and then fall back
            // to a smaller one, which the final size alone would not reveal.
            EXPECT_EQ(vyxtest::CappedHooks::Refused(), 0) << count;
            for (size_t size : hooks.sSizes)
                EXPECT_LT(size, 1u << 20) << count;
        }
        EXPECT_LE(ZFCurve::GetAllocatedBytes() - before, 256 + 1024);
        // A huge count is cut down to the two keys found; a negative one yields none, although the
        // field holds two.
        EXPECT_EQ(c.KeyGetCount(), count > 0 ? 2 : 0);
    }
}

// Feeds random mixtures of times, numbers and letters to the reader. No particular result is
// expected, only what must hold for any input: a curve comes back, its keys rise strictly in time,
// its storage is valid and evaluating it works.
TEST(ZFCurveStoreFixtureTest, ScrambledKeyDataReadsToSortedKeys)
{
    const char letters[] = "UCLABHIORTZXsbapqdtcnrl";
    for (bool binary : {true, false})
    {
        for (unsigned seed = 1; seed <= 20; ++seed)
        {
            unsigned state = seed;
            auto next = [&state]
            {
                // A fixed generator instead of a library one: a seed gives the same data on each
                // run, so the seed printed on failure is enough to repeat it. The unsigned
                // arithmetic wraps by definition, and results lie between 0 and 32767.
                state = state * 1103515245u + 12345u;
                return (state >> 16) & 0x7FFF;
            };
            MemoryVyx mem(binary);
            ASSERT_TRUE(mem.Write(
                [&](ZVyx& f)
                {
                    // Versions run from 3990 to 4009, on both sides of the format changes tested
                    // above. The count of 1000 is more than 300 values could fill.
                    WriteFixture(f, static_cast<int>(3990 + next() % 20), 1000,
                                 [&](ZVyx& k)
                                 {
                                     for (int i = 0; i < 300; ++i)
                                     {
                                         switch (next() % 5)
                                         {
                                         case 0:
                                             // Widened before the multiplication, which would
                                             // overflow an int: 32767 * 1000000 is about 3.3e10.
                                             // Subtracting 5e9 makes some of the times negative.
                                             k.FieldWriteT(TicksTime(static_cast<int64_t>(next()) * 1000000 -
                                                                     5000000000LL));
                                             break;
                                         case 1:
                                             k.FieldWriteD(static_cast<double>(next()) / 100.0 - 100.0);
                                             break;
                                         case 2:
                                             k.FieldWriteI(static_cast<int>(next()));
                                             break;
                                         default:
                                             // Two of the five outcomes end here, so letters are
                                             // the most frequent values and complete keys have a
                                             // chance to form. The -1 leaves out the terminating
                                             // zero of the string.
                                             k.FieldWriteC(letters[next() % (sizeof letters - 1)]);
                                             break;
                                         }
                                     }
                                 });
                }));
            ZVyx file;
            ZFCurve* c = ReadFixture(mem, file);
            ASSERT_NE(c, nullptr);
            // A key needs at least a time, a value and a letter, so 300 values cannot make more
            // than 100.
            EXPECT_LE(c->KeyGetCount(), 100);
            for (int i = 1; i < c->KeyGetCount(); ++i)
                EXPECT_LT(c->KeyGetTime(i - 1).Get(), c->KeyGetTime(i).Get()) << seed;
            EXPECT_TRUE(c->IsKeyStorageValid());
            for (double s = -1; s < 3; s += 0.5)
                c->Evaluate(Sec(s));
            ZFCurve::Destroy(c);
        }
    }
}

// In a binary file every key time has the type of the first time (ticks 'L' or seconds 'D');
// values of another type where a time is due are stepped over, and the lowest tick count is
// refused. The keys kept and their times, checked by hand.
TEST(ZFCurveStoreFixtureTest, BinaryKeyTimesTakeTheTypeOfTheFirst)
{
    // Expected times are in ticks, so the cases written in seconds are converted with the
    // library's own value for one second.
    const int64_t second = Sec(1).Get();
    struct Case
    {
        const char* name;
        std::function<void(ZVyx&)> keys;
        std::vector<int64_t> times;
        std::vector<float> values;
    } cases[] = {
        {"ticks",
         [](ZVyx& k)
         {
             for (int i = 0; i < 3; ++i)
             {
                 k.FieldWriteL(i * 7);
                 k.FieldWriteD(i + 0.5);
                 k.FieldWriteC('L');
             }
         },
         {0, 7, 14},
         {0.5f, 1.5f, 2.5f}},
        {"seconds",
         [](ZVyx& k)
         {
             for (int i = 0; i < 3; ++i)
             {
                 k.FieldWriteD(i * 2.0);
                 k.FieldWriteD(-i);
                 k.FieldWriteC('L');
             }
         },
         {0, 2 * second, 4 * second},
         {0.0f, -1.0f, -2.0f}},
        {"stray values before ticks",
         [](ZVyx& k)
         {
             k.FieldWriteL(5);
             k.FieldWriteD(1);
             k.FieldWriteC('L');
             // The first time was in ticks, so neither the int 77 nor the double 2.5 can be the
             // next one. Both are passed over until the 9 arrives, and the key there is complete.
             k.FieldWriteI(77);
             k.FieldWriteD(2.5);
             k.FieldWriteL(9);
             k.FieldWriteD(2);
             k.FieldWriteC('L');
         },
         {5, 9},
         {1.0f, 2.0f}},
        {"a tick time before seconds",
         [](ZVyx& k)
         {
             k.FieldWriteD(1.0);
             k.FieldWriteD(1);
             k.FieldWriteC('L');
             // The reverse case: the first time was in seconds, so the tick value 3 is skipped and
             // 3.0 seconds is taken as the time.
             k.FieldWriteL(3);
             k.FieldWriteD(3.0);
             k.FieldWriteD(2);
             k.FieldWriteC('L');
         },
         {second, 3 * second},
         {1.0f, 2.0f}},
        {"the lowest tick count",
         [](ZVyx& k)
         {
             k.FieldWriteL(1);
             k.FieldWriteD(1);
             k.FieldWriteC('L');
             // This time is refused though its type is right. The 2 and the 'L' behind it are no
             // tick values either, so reading picks up again at the time 3 and the middle key is
             // lost as a whole.
             k.FieldWriteL(INT64_MIN);
             k.FieldWriteD(2);
             k.FieldWriteC('L');
             k.FieldWriteL(3);
             k.FieldWriteD(3);
             k.FieldWriteC('L');
         },
         {1, 3},
         {1.0f, 3.0f}},
    };
    for (const Case& k : cases)
    {
        MemoryVyx mem(true);
        // "KeyCount" is 3 in each case, so where only two keys can be read the count promises more
        // than there is, and the reader must settle for what it finds.
        ASSERT_TRUE(mem.Write([&](ZVyx& f) { WriteFixture(f, 4005, 3, k.keys); })) << k.name;
        ZVyx file;
        ZFCurve* c = ReadFixture(mem, file);
        ASSERT_NE(c, nullptr) << k.name;
        ASSERT_EQ(c->KeyGetCount(), static_cast<int>(k.times.size())) << k.name;
        for (int i = 0; i < c->KeyGetCount(); ++i)
        {
            EXPECT_EQ(c->KeyGetTime(i).Get(), k.times[i]) << k.name << " " << i;
            EXPECT_EQ(c->KeyGetValue(i), k.values[i]) << k.name << " " << i;
            // The interpolation comes from the letter, the last value of an entry, so this shows
            // that reading was still in step at the end of each key.
            EXPECT_EQ(c->KeyGetInterpolation(i), KFCURVE_INTERPOLATION_LINEAR) << k.name << " " << i;
        }
        ZFCurve::Destroy(c);
    }
}
