// Bulk reads of a run of values of one type into a caller's array, in binary and ASCII files.
#include "tests/sdk/io/VyxTestStream.h"
#include "tests/support/MemoryVyx.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using namespace vyxplugins_200602;

namespace
{
// "V": three doubles, a letter, a double; "N": two longs, an int, a float, a float.
void WriteMixed(ZVyx& f)
{
    f.FieldWriteBegin("V");
    f.FieldWriteD(1.5);
    f.FieldWriteD(-2.25e-7);
    f.FieldWriteD(1e300);
    f.FieldWriteC('a');
    f.FieldWriteD(4.0);
    f.FieldWriteEnd();
    f.FieldWriteBegin("N");
    f.FieldWriteL(5);
    f.FieldWriteL(-7000000000LL);
    f.FieldWriteI(3);
    f.FieldWriteF(0.5f);
    f.FieldWriteF(-8.0f);
    f.FieldWriteEnd();
}

class ZVyxBulkRead : public testing::TestWithParam<bool>
{
};

TEST_P(ZVyxBulkRead, RunsStopAtAnotherTypeAndAtTheCount)
{
    const bool binary = GetParam();
    vyxtest::MemoryVyx m(binary);
    ASSERT_TRUE(m.Write(WriteMixed));
    ZVyx f;
    ASSERT_TRUE(m.Open(f));

    double d[8] = {0};
    EXPECT_EQ(f.FieldReadDoubles(d, 8), 0); // nothing open
    ASSERT_TRUE(f.FieldReadBegin("V"));
    EXPECT_EQ(f.FieldReadDoubles(d, 0), 0);
    EXPECT_EQ(f.FieldReadDoubles(d, 2), 2); // the count cuts the run
    EXPECT_EQ(d[0], 1.5);
    EXPECT_EQ(d[1], -2.25e-7);
    EXPECT_EQ(f.FieldReadDoubles(d + 2, 8), 1); // the letter ends it
    EXPECT_EQ(d[2], 1e300);
    EXPECT_EQ(f.FieldReadGetRemain(), 2);
    EXPECT_EQ(f.FieldReadDoubles(d, 8), 0);
    EXPECT_EQ(f.FieldReadC(), 'a');
    EXPECT_EQ(f.FieldReadDoubles(d, 8), 1); // the last value, then the end
    EXPECT_EQ(d[0], 4.0);
    EXPECT_EQ(f.FieldReadDoubles(d, 8), 0);
    f.FieldReadEnd();

    ASSERT_TRUE(f.FieldReadBegin("N"));
    int64_t l[8] = {0};
    int i[8] = {0};
    float x[8] = {0};
    if (binary)
    {
        // Each letter is its own type: 'L' 'L' | 'I' | 'F' 'F'.
        EXPECT_EQ(f.FieldReadInts(i, 8), 0);
        EXPECT_EQ(f.FieldReadLongs(l, 8), 2);
        EXPECT_EQ(f.FieldReadLongs(l + 2, 8), 0);
        EXPECT_EQ(f.FieldReadInts(i, 8), 1);
        EXPECT_EQ(f.FieldReadDoubles(d, 8), 0);
        EXPECT_EQ(f.FieldReadFloats(x, 8), 2);
    }
    else
    {
        // Text has no types: every number is one.
        EXPECT_EQ(f.FieldReadLongs(l, 2), 2);
        EXPECT_EQ(f.FieldReadInts(i, 1), 1);
        EXPECT_EQ(f.FieldReadFloats(x, 8), 2);
    }
    EXPECT_EQ(l[0], 5);
    EXPECT_EQ(l[1], -7000000000LL);
    EXPECT_EQ(i[0], 3);
    EXPECT_EQ(x[0], 0.5f);
    EXPECT_EQ(x[1], -8.0f);
    EXPECT_EQ(f.FieldReadGetRemain(), 0);
    f.FieldReadEnd();
}

// A bulk read gives what the one-by-one reads give, over a long field.
TEST_P(ZVyxBulkRead, EqualsOneByOneReads)
{
    const bool binary = GetParam();
    const int count = 5000;
    vyxtest::MemoryVyx m(binary, 1 << 20);
    ASSERT_TRUE(m.Write(
        [&](ZVyx& f)
        {
            f.FieldWriteBegin("Keys");
            for (int k = 0; k < count; ++k)
                f.FieldWriteD(k * 0.1 - 3.0 / (k + 1));
            f.FieldWriteEnd();
        }));
    std::vector<double> one(count), bulk(count + 1, -1.0);
    {
        ZVyx f;
        ASSERT_TRUE(m.Open(f));
        ASSERT_TRUE(f.FieldReadBegin("Keys"));
        for (double& v : one)
            v = f.FieldReadD();
    }
    ZVyx f;
    ASSERT_TRUE(m.Open(f));
    ASSERT_TRUE(f.FieldReadBegin("Keys"));
    EXPECT_EQ(f.FieldReadDoubles(bulk.data(), count + 1), count);
    EXPECT_EQ(bulk[size_t(count)], -1.0); // nothing written past what was read
    bulk.pop_back();
    EXPECT_EQ(bulk, one);
}

INSTANTIATE_TEST_SUITE_P(Encodings, ZVyxBulkRead, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Binary" : "Ascii"; });

// ASCII texts that are not whole numbers end a run; the run's values read as FieldReadD does.
TEST(ZVyxBulkReadAscii, NumberTextsOnly)
{
    vyxtest::MemoryVyx m(false);
    m.SetText("; VYX 6.0.0 project file\n"
              "V: 1,+2,-3.5e2,1e-400,inf,4x,5\n");
    ZVyx f;
    ASSERT_TRUE(m.Open(f));
    ASSERT_TRUE(f.FieldReadBegin("V"));
    double d[8] = {0};
    ASSERT_EQ(f.FieldReadDoubles(d, 8), 5);
    EXPECT_EQ(d[0], 1.0);
    EXPECT_EQ(d[1], 2.0);
    EXPECT_EQ(d[2], -350.0);
    EXPECT_EQ(d[3], 0.0);
    EXPECT_TRUE(d[4] > 1e308);
    EXPECT_STREQ(f.FieldReadS(), "4x");
    EXPECT_EQ(f.FieldReadDoubles(d, 8), 1);
    EXPECT_EQ(d[0], 5.0);
}
} // namespace

// Long value lists of a file on disk are read when their field is opened and let go when
// another is: values come back right however the fields are visited, a raw value handed out
// stays valid, and damage deep in a long list still ends reading with the corruption error.
#include "tests/support/TempFiles.h"

namespace
{
class ZVyxLongLists : public vyxtest::TempFileTest
{
protected:
    static constexpr int kCount = 300000; // 2.7 MB of doubles per list
    std::string WriteFile(bool damaged)
    {
        const std::string path = PathOf("long.vyx");
        std::string raw(2 << 20, 'r');
        {
            ZVyx f;
            EXPECT_TRUE(f.FileCreateByPath(path.c_str(), true, false, nullptr));
            for (int list = 0; list < 2; ++list)
            {
                f.FieldWriteBegin(list ? "B" : "A");
                for (int k = 0; k < kCount; ++k)
                    f.FieldWriteD(list * 1e6 + k * 0.5);
                f.FieldWriteEnd();
            }
            f.FieldWriteNamedR("Raw", raw.data(), int(raw.size()));
            EXPECT_TRUE(f.FileClose());
        }
        if (damaged)
        {
            // The letter of B's last double becomes one no value has.
            std::string bytes = vyxtest::Slurp(path);
            std::string pattern(1, 'D');
            double last = 1e6 + (kCount - 1) * 0.5;
            pattern.append(reinterpret_cast<const char*>(&last), 8);
            const size_t at = bytes.rfind(pattern);
            EXPECT_NE(at, std::string::npos);
            if (at != std::string::npos) bytes[at] = 'Q';
            vyxtest::Spill(path, bytes);
        }
        return path;
    }
};

TEST_F(ZVyxLongLists, ReadWhenOpenedAndLetGo)
{
    const std::string path = WriteFile(false);
    ZVyx f;
    ASSERT_TRUE(f.FileOpen(path.c_str(), false, true, nullptr));
    int count = 0;
    const char* raw = static_cast<const char*>(f.FieldReadNamedR("Raw", &count));
    ASSERT_EQ(count, 2 << 20);
    std::vector<double> values(kCount);
    for (const char* name : {"A", "B", "A", "B"})
    {
        ASSERT_TRUE(f.FieldReadBegin(name, 0)) << name;
        ASSERT_EQ(f.FieldReadDoubles(values.data(), kCount), kCount) << name;
        const double base = name[0] == 'B' ? 1e6 : 0.0;
        EXPECT_EQ(values[0], base);
        EXPECT_EQ(values[kCount - 1], base + (kCount - 1) * 0.5);
        f.FieldReadEnd();
    }
    // Still the raw value's bytes after the other lists came and went.
    EXPECT_EQ(std::string(raw, 3), "rrr");
    EXPECT_EQ(raw[count - 1], 'r');
    EXPECT_EQ(f.GetLastErrorID(), -1);
}

TEST_F(ZVyxLongLists, DamageDeepInALongListEndsReadingWithTheError)
{
    const std::string path = WriteFile(true);
    ZVyx f;
    ASSERT_TRUE(f.FileOpen(path.c_str(), false, true, nullptr));
    std::vector<double> values(kCount);
    ASSERT_TRUE(f.FieldReadBegin("B"));
    const int read = f.FieldReadDoubles(values.data(), kCount);
    // Past its first block a list is checked value by value: all but the damaged one.
    EXPECT_EQ(read, kCount - 1);
    for (int k = 0; k < read; k += 997)
        EXPECT_EQ(values[size_t(k)], 1e6 + k * 0.5);
    EXPECT_EQ(f.FieldReadGetRemain(), 0);
    EXPECT_EQ(f.GetLastErrorID(), ZVyx::eCorrupted);
    f.FieldReadEnd();
    // Opened again (read from the file again): refused at once.
    ASSERT_TRUE(f.FieldReadBegin("A"));
    f.FieldReadEnd();
    EXPECT_FALSE(f.FieldReadBegin("B", 0));
}
} // namespace

namespace
{
// A long list whose count says fewer values than its bytes hold (or more): every value the
// count allows is read, and leaving it reports the corruption.
TEST_F(ZVyxLongLists, CountAndBytesThatDisagreeAreReported)
{
    for (int change : {-1, +1})
    {
        const std::string path = WriteFile(false);
        std::string bytes = vyxtest::Slurp(path);
        // A's record head: end offset, count, length, name length, "A".
        const size_t at = vyxtest::FindRecordHead(bytes, "A", uint32_t(kCount));
        ASSERT_NE(at, std::string::npos);
        uint32_t count;
        std::memcpy(&count, &bytes[at + 4], 4);
        ASSERT_EQ(count, uint32_t(kCount));
        count = uint32_t(int(count) + change);
        std::memcpy(&bytes[at + 4], &count, 4);
        vyxtest::Spill(path, bytes);
        ZVyx f;
        ASSERT_TRUE(f.FileOpen(path.c_str(), false, true, nullptr));
        ASSERT_TRUE(f.FieldReadBegin("A"));
        std::vector<double> values(kCount + 1);
        EXPECT_EQ(f.FieldReadDoubles(values.data(), kCount + 1), change < 0 ? kCount - 1 : kCount) << change;
        f.FieldReadEnd();
        EXPECT_EQ(f.GetLastErrorID(), ZVyx::eCorrupted) << change;
    }
}
} // namespace

namespace
{
// A list of mixed fixed-size values, shaped as curve key records (L D C C C, 23 bytes a key),
// long enough to be checked in pieces as it is read.
constexpr int kMixedKeys = 20000;
constexpr int kMixedValues = kMixedKeys * 5;
constexpr size_t kKeyBytes = 23;
constexpr size_t kValueAt[5] = {0, 9, 18, 20, 22};

struct MixedList
{
    vyxtest::MemoryVyx file{true, 1 << 20};
    std::string good;
    size_t first = 0; // offset of the list's first value

    MixedList()
    {
        file.Write(
            [](ZVyx& f)
            {
                f.FieldWriteBegin("Key");
                for (int k = 0; k < kMixedKeys; ++k)
                {
                    f.FieldWriteL(k);
                    f.FieldWriteD(k * 0.5);
                    f.FieldWriteC('U');
                    f.FieldWriteC('s');
                    f.FieldWriteC('a');
                }
                f.FieldWriteEnd();
            });
        good = file.Text();
        std::string key0(1, 'L');
        key0.append(8, '\0');
        key0 += 'D';
        first = good.find(key0);
    }
    size_t Offset(int value) const { return first + size_t(value / 5) * kKeyBytes + kValueAt[value % 5]; }

    // Values read one by one before the first error, or -1 when the field does not open.
    int ReadAll(const std::string& bytes, int* error)
    {
        file.SetText(bytes);
        ZVyx f;
        *error = -1;
        if (!file.Open(f) || !f.FieldReadBegin("Key"))
        {
            *error = f.GetLastErrorID();
            return -1;
        }
        int read = 0;
        for (int v = 0; v < kMixedValues + 1; ++v)
        {
            const int k = v / 5;
            bool same = true;
            switch (v % 5)
            {
            case 0: same = f.FieldReadL() == k; break;
            case 1: same = f.FieldReadD() == k * 0.5; break;
            default: same = f.FieldReadC() == "Usa"[v % 5 - 2]; break;
            }
            if (f.GetLastErrorID() != -1 || !same) break;
            ++read;
        }
        f.FieldReadEnd();
        *error = f.GetLastErrorID();
        return read;
    }
};

// A bad letter anywhere stops the reads before it, with every value read until then right:
// in the middle, and at the end of the list, where the last few values are checked one at a
// time. The list is checked 64 KB ahead of the reader, so the reads may stop up to that much
// before the bad value.
TEST(ZVyxMixedLists, DamageStopsReadingBeforeTheBadValue)
{
    MixedList list;
    ASSERT_NE(list.first, std::string::npos);
    int error = 0;
    ASSERT_EQ(list.ReadAll(list.good, &error), kMixedValues);
    EXPECT_EQ(error, -1);
    const int ahead = int((64 << 10) / kKeyBytes * 5) + 5;
    for (int bad : {7, 20000, 20001, 50003, kMixedValues - 7, kMixedValues - 6, kMixedValues - 5,
                    kMixedValues - 4, kMixedValues - 3, kMixedValues - 2, kMixedValues - 1})
    {
        std::string bytes = list.good;
        bytes[list.Offset(bad)] = 'Q';
        const int read = list.ReadAll(bytes, &error);
        EXPECT_LE(read, bad) << bad;
        EXPECT_GE(read, bad - ahead) << bad;
    }
}

// A count one short of the values: all it allows are read, and the list is reported corrupt.
TEST(ZVyxMixedLists, CountShortOfTheValuesIsReported)
{
    MixedList list;
    ASSERT_NE(list.first, std::string::npos);
    std::string bytes = list.good;
    // The record head: end offset, count, length, name length, "Key".
    const size_t at = bytes.find(std::string("\x03" "Key", 4)) - 12;
    uint32_t count;
    std::memcpy(&count, &bytes[at + 4], 4);
    ASSERT_EQ(count, uint32_t(kMixedValues));
    --count;
    std::memcpy(&bytes[at + 4], &count, 4);
    int error = 0;
    EXPECT_EQ(list.ReadAll(bytes, &error), kMixedValues - 1);
    EXPECT_EQ(error, ZVyx::eCorrupted);
}
} // namespace
