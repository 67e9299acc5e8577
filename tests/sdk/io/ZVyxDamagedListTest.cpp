// A damaged long value list read value by value and in bulk: both hand out every value before
// the damage and none after it, and the read that meets the damage shows the corruption error,
// for every kind of damage and wherever it lies, in memory and from a disk file.
#include "tests/sdk/io/VyxTestStream.h"
#include "tests/support/MemoryVyx.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace vyxplugins_200602;

namespace
{
// Long enough that a disk file reads the list when its field is opened (1 MB and more).
constexpr int kCount = 120000;
constexpr size_t kStride = 9; // 'D' and eight bytes
// The list is checked 64 KB ahead of the reader; the values starting in the first 64 KB are
// checked when the field is opened, which fails when the damage lies there.
constexpr int kFirstUnchecked = int((64 << 10) + kStride - 1) / int(kStride); // 7282
constexpr int kSecondEdge = 2 * kFirstUnchecked;

enum class Damage
{
    BadLetter,        // the value's type letter is none
    ShortCount,       // the record's count stops before the value; the bytes go on
    Truncated,        // the list's bytes end inside the value, its last
    BadStringLength,  // the value is a string whose length runs past the list
};
const char* Name(Damage d)
{
    switch (d)
    {
    case Damage::BadLetter: return "BadLetter";
    case Damage::ShortCount: return "ShortCount";
    case Damage::Truncated: return "Truncated";
    case Damage::BadStringLength: return "BadStringLength";
    }
    return "";
}

void DamagedListPut32(std::string& bytes, size_t at, uint32_t v)
{
    std::memcpy(&bytes[at], &v, 4);
}

// The good file (one list "A" of the doubles 0, 1, 2, ...) and where its parts lie.
struct GoodFile
{
    std::string bytes;
    size_t head = 0;   // the record head: end offset, count, length, name length, "A"
    size_t values = 0; // the first value
    GoodFile()
    {
        vyxtest::MemoryVyx m(true, 2 << 20);
        m.Write(
            [](ZVyx& f)
            {
                f.FieldWriteBegin("A");
                for (int k = 0; k < kCount; ++k)
                    f.FieldWriteD(k);
                f.FieldWriteEnd();
            });
        bytes = m.Text();
        head = vyxtest::FindRecordHead(bytes, "A", uint32_t(kCount));
        values = head + 14;
    }
    // The file with value `at` damaged as asked.
    std::string Damaged(Damage kind, int at) const
    {
        std::string b = bytes;
        const size_t v = values + size_t(at) * kStride;
        switch (kind)
        {
        case Damage::BadLetter: b[v] = 'Q'; break;
        case Damage::ShortCount: DamagedListPut32(b, head + 4, uint32_t(at)); break;
        case Damage::Truncated:
            // The value is the last the count asks for (a count the bytes could not hold at
            // all would fail the file's parse).
            DamagedListPut32(b, head + 4, uint32_t(at + 1));
            DamagedListPut32(b, head + 8, uint32_t(v + 5 - values));
            break;
        case Damage::BadStringLength:
            // 'S', a length, four letters: nine bytes as the double was, its length too long.
            b[v] = 'S';
            DamagedListPut32(b, v + 1, 0x7ffffff0u);
            std::memcpy(&b[v + 5], "abcd", 4);
            break;
        }
        return b;
    }
};
const GoodFile& Good()
{
    static const GoodFile good;
    return good;
}

enum class Reader
{
    OneByOne,       // FieldReadD
    TypeThenValue,  // FieldReadGetType, then FieldReadD (each asks for a checked value)
    Bulk,           // FieldReadDoubles
};

// What one way of reading got: the values before the stop (-1: the field did not open), the
// error and its text at the stop, and whether anything wrong or past the stop came out.
struct Outcome
{
    int read = -1;
    int error = -1;
    std::string text;
    bool wrongValue = false;
};

Outcome DamagedListReadAll(ZVyx& f, Reader how)
{
    Outcome o;
    if (!f.FieldReadBegin("A"))
    {
        o.error = f.GetLastErrorID();
        o.text = f.GetLastErrorString();
        return o;
    }
    o.read = 0;
    if (how == Reader::Bulk)
    {
        std::vector<double> values(kCount + 1, -1.0);
        o.read = f.FieldReadDoubles(values.data(), kCount + 1);
        for (int k = 0; k < o.read; ++k)
            o.wrongValue |= values[size_t(k)] != k;
        o.wrongValue |= values[size_t(o.read)] != -1.0;
    }
    else
        for (int k = 0; k <= kCount; ++k)
        {
            if (how == Reader::TypeThenValue && f.FieldReadGetType() != 'D' && f.GetLastErrorID() != -1) break;
            const double v = f.FieldReadD();
            if (f.GetLastErrorID() != -1)
            {
                o.wrongValue |= v != 0.0; // the failed read hands out nothing
                break;
            }
            if (k == kCount) break; // past the end of a sound list
            o.wrongValue |= v != k;
            ++o.read;
        }
    o.error = f.GetLastErrorID();
    o.text = f.GetLastErrorString();
    // Nothing more after the stop.
    o.wrongValue |= f.FieldReadGetRemain() != 0 || f.FieldReadD() != 0.0;
    f.FieldReadEnd();
    if (f.GetLastErrorID() != o.error) o.wrongValue = true;
    return o;
}

class ZVyxDamagedList : public vyxtest::TempFileTest
{
protected:
    // Opens the bytes in memory (read where they lie: they must outlive f) or from a disk file.
    bool Open(ZVyx& f, const std::string& bytes, bool disk)
    {
        if (!disk) return f.FileOpen(bytes.data(), bytes.size(), false, true, nullptr);
        const std::string path = PathOf("damaged.vyx");
        vyxtest::Spill(path, bytes);
        return f.FileOpen(path.c_str(), false, true, nullptr);
    }
};

TEST_F(ZVyxDamagedList, SoundListReadsWholeWithoutError)
{
    ASSERT_EQ(Good().bytes.substr(Good().values, kStride), std::string(1, 'D') + std::string(8, '\0'));
    ASSERT_EQ(Good().bytes[Good().values + kStride * (kCount - 1)], 'D');
    for (bool disk : {false, true})
        for (Reader how : {Reader::OneByOne, Reader::TypeThenValue, Reader::Bulk})
        {
            ZVyx f;
            ASSERT_TRUE(Open(f, Good().bytes, disk));
            const Outcome o = DamagedListReadAll(f, how);
            EXPECT_EQ(o.read, kCount);
            EXPECT_EQ(o.error, -1);
            EXPECT_FALSE(o.wrongValue);
        }
}

TEST_F(ZVyxDamagedList, EveryValueBeforeTheDamageAndTheErrorAtIt)
{
    const int positions[] = {100,  kFirstUnchecked - 1, kFirstUnchecked, kFirstUnchecked + 1, kSecondEdge - 1,
                             kSecondEdge, 20000, 60001, kCount - 1};
    for (Damage kind : {Damage::BadLetter, Damage::ShortCount, Damage::Truncated, Damage::BadStringLength})
        for (int at : positions)
        {
            const std::string bytes = Good().Damaged(kind, at);
            // Damage in the first block refuses the field; past it, every value before it is read.
            const int expected = at < kFirstUnchecked ? -1 : at;
            for (bool disk : {false, true})
                for (Reader how : {Reader::OneByOne, Reader::TypeThenValue, Reader::Bulk})
                {
                    SCOPED_TRACE(testing::Message() << Name(kind) << " at " << at << (disk ? " disk" : " memory")
                                                    << " reader " << int(how));
                    ZVyx f;
                    ASSERT_TRUE(Open(f, bytes, disk));
                    const Outcome o = DamagedListReadAll(f, how);
                    EXPECT_EQ(o.read, expected);
                    EXPECT_EQ(o.error, ZVyx::eCorrupted);
                    // The reason names the field and where its damage lies.
                    EXPECT_EQ(o.text.rfind("File is corrupted : the values of field \"A\" are damaged at byte ", 0), 0u)
                        << o.text;
                    EXPECT_FALSE(o.wrongValue);
                    // Opened again, a list whose damage was met is refused at once.
                    EXPECT_FALSE(f.FieldReadBegin("A", 0));
                }
        }
}

// A reader that leaves the list before the damage it was checked ahead to has seen no error,
// and reads the same values again when it comes back.
TEST_F(ZVyxDamagedList, DamageAheadOfAReaderThatLeavesIsNotReported)
{
    const std::string bytes = Good().Damaged(Damage::BadLetter, kFirstUnchecked + 1000);
    for (bool disk : {false, true})
    {
        ZVyx f;
        ASSERT_TRUE(Open(f, bytes, disk));
        for (int pass = 0; pass < 2; ++pass)
        {
            ASSERT_TRUE(f.FieldReadBegin("A", 0));
            for (int k = 0; k < kFirstUnchecked + 10; ++k)
            {
                ASSERT_EQ(f.FieldReadGetType(), 'D');
                ASSERT_EQ(f.FieldReadD(), k);
            }
            EXPECT_EQ(f.FieldReadGetRemain(), kCount - kFirstUnchecked - 10);
            f.FieldReadEnd();
            EXPECT_EQ(f.GetLastErrorID(), -1);
        }
    }
}
} // namespace

namespace
{
// A small file as a scene file starts, its header lists (read by the open) and one list, with
// each byte in turn made another type letter: an open that fails always says why.
TEST(ZVyxDamagedOpen, AFailedOpenAlwaysSaysWhy)
{
    std::vector<char> buffer(1 << 16);
    std::string good;
    {
        ZVyx f;
        ZVyxFileHeaderInfo info;
        info.mFileVersion = 6000;
        ASSERT_TRUE(f.FileCreateMemory(buffer.data(), buffer.size(), true, false, &info));
        f.FieldWriteBegin("A");
        f.FieldWriteI(7);
        f.FieldWriteD(0.5);
        f.FieldWriteEnd();
        ASSERT_TRUE(f.FileClose());
        good.assign(buffer.data(), size_t(f.GetWrittenSize()));
    }
    ASSERT_NE(good.find("VYXHeaderVersion"), std::string::npos);
    int refused = 0;
    // What is damaged and where (a field or a byte): never a bare code.
    auto openRefusedWithItsReason = [&](const std::string& bytes, const std::string& what)
    {
        ZVyx f;
        ZVyxFileHeaderInfo read;
        if (f.FileOpen(bytes.data(), bytes.size(), false, true, &read)) return;
        ++refused;
        const std::string text = f.GetLastErrorString();
        EXPECT_GE(f.GetLastErrorID(), 0) << what;
        if (f.GetLastErrorID() == ZVyx::eCorrupted)
        {
            EXPECT_TRUE(
                text.rfind("File is corrupted : ", 0) == 0 &&
                (text.find(" at byte ") != std::string::npos || text.find(" field \"") != std::string::npos))
                << what << ": " << text;
        }
        EXPECT_EQ(text.find("Unidentified error"), std::string::npos) << what << ": " << text;
    };
    for (char letter : {'Q', 'S'})
        for (size_t at = 0; at < good.size(); ++at)
        {
            std::string bytes = good;
            bytes[at] = letter;
            openRefusedWithItsReason(bytes, "byte " + std::to_string(at) + " made " + letter);
        }
    // Cut anywhere, the footers and the check block included; one bit of the version turned.
    for (size_t at = 0; at < good.size(); ++at)
        openRefusedWithItsReason(good.substr(0, at), "cut at " + std::to_string(at));
    std::string negative = good;
    negative[26] = char(negative[26] ^ 0x80);
    openRefusedWithItsReason(negative, "a negative version");
    EXPECT_GT(refused, 0);
}
} // namespace
