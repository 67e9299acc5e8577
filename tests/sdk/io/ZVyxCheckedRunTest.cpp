// Values read from a run of a list's checked bytes answer as the type asks and plain reads do,
// on sound lists and on damaged ones.
#include "tests/support/MemoryVyx.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace vyxplugins_200602;

namespace
{
// Key records of a long list: a long, a double and three letters, 24 bytes a record, so that
// the list is far longer than the part checked ahead of the reader.
constexpr int kRecords = 12000;
constexpr char kPattern[] = "LDCCC";

void WriteRecords(ZVyx& f)
{
    f.FieldWriteBegin("Key");
    for (int r = 0; r < kRecords; ++r)
    {
        f.FieldWriteL(r * 7 - 3);
        f.FieldWriteD(r * 0.25);
        f.FieldWriteC('U');
        f.FieldWriteC(static_cast<char>('a' + r % 26));
        f.FieldWriteC('n');
    }
    f.FieldWriteEnd();
    f.FieldWriteNamedI("After", 5);
}

// A value read: its letter and its bits.
using CheckedRunValue = std::pair<char, uint64_t>;

// What a read gave, and where and why it stopped.
struct Trace
{
    std::vector<CheckedRunValue> values;
    int remain = 0;
    int error = 0;
    int byRun = 0; // values the run read
};

CheckedRunValue Of(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return {'D', bits};
}

CheckedRunValue Plain(ZVyx& f, char letter)
{
    switch (letter)
    {
    case 'L': return {'L', uint64_t(f.FieldReadL())};
    case 'D': return Of(f.FieldReadD());
    default: return {'C', uint64_t(uint8_t(f.FieldReadC()))};
    }
}

bool FromRun(ZVyxFieldParser::CheckedRun& run, char letter, CheckedRunValue* value)
{
    int64_t l;
    double d;
    char c;
    switch (letter)
    {
    case 'L':
        if (!run.ReadL(&l)) return false;
        *value = {'L', uint64_t(l)};
        return true;
    case 'D':
        if (!run.ReadD(&d)) return false;
        *value = Of(d);
        return true;
    default:
        if (!run.ReadC(&c)) return false;
        *value = {'C', uint64_t(uint8_t(c))};
        return true;
    }
}

// Reads "Key" value by value as the pattern expects, stopping at the first value of another
// type: with the plain calls, or through runs falling back to them.
Trace ReadKeys(vyxtest::MemoryVyx& m, bool runs)
{
    Trace t;
    ZVyx f;
    if (!m.Open(f) || !f.FieldReadBegin("Key"))
    {
        t.error = f.GetLastErrorID();
        t.remain = -1;
        return t;
    }
    ZVyxFieldParser::CheckedRun run;
    if (runs) run = f.FieldReadTakeRun();
    for (int v = 0;; ++v)
    {
        const char letter = kPattern[v % 5];
        CheckedRunValue value;
        if (runs && FromRun(run, letter, &value))
        {
            t.values.push_back(value);
            ++t.byRun;
            continue;
        }
        if (runs) f.FieldReadPutRun(run);
        // An ASCII value has no type letter: read while values are left.
        if (f.IsBinary() ? f.FieldReadType() != letter : f.FieldReadGetRemain() == 0) break;
        t.values.push_back(Plain(f, letter));
        if (runs) run = f.FieldReadTakeRun();
    }
    t.remain = f.FieldReadGetRemain();
    f.FieldReadEnd();
    t.error = f.GetLastErrorID();
    EXPECT_EQ(f.FieldReadNamedI("After", 0), 5);
    return t;
}

void ExpectSame(const Trace& plain, const Trace& run, const std::string& what)
{
    EXPECT_EQ(plain.values.size(), run.values.size()) << what;
    EXPECT_TRUE(plain.values == run.values) << what;
    EXPECT_EQ(plain.remain, run.remain) << what;
    EXPECT_EQ(plain.error, run.error) << what;
}

// The offset of a value's letter in the list (records start at the first 'L' of record 0).
size_t LetterAt(const std::string& bytes, int value)
{
    std::string first(1, 'L');
    const int64_t t0 = -3;
    first.append(reinterpret_cast<const char*>(&t0), 8);
    const size_t at = bytes.find(first);
    static const int kAt[5] = {0, 9, 18, 20, 22};
    return at + size_t(value / 5) * 24 + size_t(kAt[value % 5]);
}
} // namespace

TEST(ZVyxCheckedRun, ReadsWhatThePlainCallsReadToTheListsEnd)
{
    vyxtest::MemoryVyx m(true);
    ASSERT_TRUE(m.Write(WriteRecords));
    const Trace plain = ReadKeys(m, false);
    const Trace run = ReadKeys(m, true);
    ASSERT_EQ(plain.values.size(), size_t(kRecords * 5));
    EXPECT_EQ(plain.values[5 * 300 + 3], CheckedRunValue('C', 'o'));
    EXPECT_EQ(plain.values[5 * 300], CheckedRunValue('L', 2097));
    EXPECT_EQ(plain.values[5 * 300 + 1], Of(75.0));
    EXPECT_EQ(plain.error, -1);
    ExpectSame(plain, run, "sound");
    // Every value of a sound list comes from the run: checking each value it takes, it does not
    // give way where the check ahead of the reader would have to go on.
    EXPECT_EQ(run.byRun, kRecords * 5);
}

TEST(ZVyxCheckedRun, DamagedListsStopWhereThePlainCallsStop)
{
    vyxtest::MemoryVyx m(true);
    ASSERT_TRUE(m.Write(WriteRecords));
    const std::string good = m.Text();
    const int last = kRecords * 5 - 1;
    // Bad letters at the start, past the first checked part, deep in the list and in each of
    // the last values; letters of another fixed type; a string letter whose length runs out.
    for (int value : {0, 3, 14000, 14001, 30002, 50004, last - 6, last - 4, last - 3, last - 2, last - 1, last})
        for (char letter : {'Q', 'I', 'D', 'C', 'S'})
        {
            std::string bytes = good;
            bytes[LetterAt(bytes, value)] = letter;
            if (bytes == good) continue;
            m.SetText(bytes);
            const Trace plain = ReadKeys(m, false);
            ExpectSame(plain, ReadKeys(m, true), std::to_string(value) + letter);
            EXPECT_LE(plain.values.size(), size_t(value)) << value << letter;
        }
    // A count one short of the values.
    std::string bytes = good;
    const size_t at = bytes.find(std::string("\x03" "Key", 4)) - 12;
    uint32_t count;
    std::memcpy(&count, &bytes[at + 4], 4);
    ASSERT_EQ(count, uint32_t(kRecords * 5));
    --count;
    std::memcpy(&bytes[at + 4], &count, 4);
    m.SetText(bytes);
    const Trace plain = ReadKeys(m, false);
    EXPECT_LT(plain.values.size(), size_t(kRecords * 5));
    EXPECT_EQ(plain.error, ZVyx::eCorrupted);
    ExpectSame(plain, ReadKeys(m, true), "count");
}

TEST(ZVyxCheckedRun, AsciiAndClosedFieldsGiveNothing)
{
    vyxtest::MemoryVyx m(false);
    ASSERT_TRUE(m.Write(WriteRecords));
    ZVyx f;
    ASSERT_TRUE(m.Open(f));
    ZVyxFieldParser::CheckedRun none = f.FieldReadTakeRun(); // nothing open
    char c = 0;
    EXPECT_FALSE(none.ReadC(&c));
    ASSERT_TRUE(f.FieldReadBegin("Key"));
    ZVyxFieldParser::CheckedRun run = f.FieldReadTakeRun();
    int64_t l = 0;
    double d = 0;
    EXPECT_FALSE(run.ReadL(&l));
    EXPECT_FALSE(run.ReadD(&d));
    EXPECT_FALSE(run.ReadC(&c));
    f.FieldReadPutRun(run);
    EXPECT_EQ(f.FieldReadGetRemain(), kRecords * 5);
    EXPECT_EQ(f.FieldReadL(), -3);
    const Trace plain = ReadKeys(m, false);
    ASSERT_EQ(plain.values.size(), size_t(kRecords * 5));
    ExpectSame(plain, ReadKeys(m, true), "ascii");
}

// A run read nothing more than its values, and only a run taken at the cursor as it is moves it.
TEST(ZVyxCheckedRun, RunsMoveTheCursorOnlyWhenPutBackInTurn)
{
    vyxtest::MemoryVyx m(true);
    ASSERT_TRUE(m.Write(WriteRecords));
    ZVyx f;
    ASSERT_TRUE(m.Open(f));
    ASSERT_TRUE(f.FieldReadBegin("Key"));
    ZVyxFieldParser::CheckedRun run = f.FieldReadTakeRun();
    double d = 0;
    EXPECT_FALSE(run.ReadD(&d)); // an 'L' comes first: nothing moves
    int64_t l = 0;
    ASSERT_TRUE(run.ReadL(&l));
    EXPECT_EQ(l, -3);
    EXPECT_EQ(f.FieldReadGetRemain(), kRecords * 5); // not until put back
    f.FieldReadPutRun(run);
    EXPECT_EQ(f.FieldReadGetRemain(), kRecords * 5 - 1);
    EXPECT_EQ(f.FieldReadD(), 0.0);
    // Put back again after the cursor moved on: a stale run moves nothing.
    f.FieldReadPutRun(run);
    EXPECT_EQ(f.FieldReadGetRemain(), kRecords * 5 - 2);
    EXPECT_EQ(f.FieldReadC(), 'U');
}
