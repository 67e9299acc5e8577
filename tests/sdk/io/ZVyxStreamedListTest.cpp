// Long value lists of a disk file are bulk read from the file window by window, without loading
// them: what every mix of bulk and single reads gives is what the same file in memory gives,
// and a bulk read of a whole list holds no block of its size.
#include "tests/support/CountingHooks.h"
#include "tests/support/MemoryVyx.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace vyxplugins_200602;

namespace
{
constexpr int kDoubles = 150000; // 1.35 MB: a disk file reads the list when it is opened
constexpr int kInts = 1000;
constexpr int kTail = 30000;
constexpr int kLongs = 140000;

// "M": doubles, a letter, ints, a string, doubles; "L": longs.
void WriteLists(ZVyx& f)
{
    f.FieldWriteBegin("M");
    for (int k = 0; k < kDoubles; ++k)
        f.FieldWriteD(k * 0.25 - 7.0);
    f.FieldWriteC('x');
    for (int k = 0; k < kInts; ++k)
        f.FieldWriteI(k * 3 - 1);
    f.FieldWriteS("name");
    for (int k = 0; k < kTail; ++k)
        f.FieldWriteD(-k * 0.5);
    f.FieldWriteEnd();
    f.FieldWriteBegin("L");
    for (int k = 0; k < kLongs; ++k)
        f.FieldWriteL(int64_t(k) * 1000000007LL);
    f.FieldWriteEnd();
}

// Everything a reading script saw, in order.
struct Log
{
    std::vector<double> numbers;
    std::string texts;
    void Got(double v) { numbers.push_back(v); }
    void Note(ZVyx& f)
    {
        numbers.push_back(f.FieldReadGetRemain());
        numbers.push_back(f.GetLastErrorID());
    }
};

void BulkDoubles(ZVyx& f, Log& log, int chunk)
{
    std::vector<double> buffer(size_t(chunk) + 1, -1.0);
    while (int got = f.FieldReadDoubles(buffer.data(), chunk))
    {
        log.Got(got);
        log.numbers.insert(log.numbers.end(), buffer.begin(), buffer.begin() + got);
        if (buffer[size_t(chunk)] != -1.0) log.texts += "overrun;";
    }
    log.Note(f);
}

// The part of M after its first doubles: letter, ints in bulk, string, the rest.
void ReadRest(ZVyx& f, Log& log)
{
    log.texts += f.FieldReadGetType();
    log.texts += f.FieldReadC();
    std::vector<int> ints(kInts + 5);
    const int got = f.FieldReadInts(ints.data(), kInts + 5);
    log.Got(got);
    log.numbers.insert(log.numbers.end(), ints.begin(), ints.begin() + got);
    log.texts += f.FieldReadS();
    BulkDoubles(f, log, 100000);
}

const std::vector<std::pair<const char*, std::function<void(ZVyx&, Log&)>>>& Scripts()
{
    static const std::vector<std::pair<const char*, std::function<void(ZVyx&, Log&)>>> scripts = {
        {"WholeRunsInBulk",
         [](ZVyx& f, Log& log)
         {
             if (!f.FieldReadBegin("M")) return;
             BulkDoubles(f, log, kDoubles + 10);
             ReadRest(f, log);
             f.FieldReadEnd();
             log.Note(f);
         }},
        {"OddChunksAcrossWindows",
         [](ZVyx& f, Log& log)
         {
             if (!f.FieldReadBegin("M")) return;
             BulkDoubles(f, log, 28673);
             ReadRest(f, log);
             f.FieldReadEnd();
         }},
        {"SingleReadsThenBulk",
         [](ZVyx& f, Log& log)
         {
             if (!f.FieldReadBegin("M")) return;
             for (int k = 0; k < 1000; ++k)
                 log.Got(f.FieldReadD());
             BulkDoubles(f, log, 50000);
             ReadRest(f, log);
         }},
        {"BulkThenSingleReads",
         [](ZVyx& f, Log& log)
         {
             if (!f.FieldReadBegin("M")) return;
             std::vector<double> part(99999);
             log.Got(f.FieldReadDoubles(part.data(), 99999));
             log.Got(part.back());
             for (int k = 0; k < 10; ++k)
             {
                 log.texts += f.FieldReadGetType();
                 log.Got(f.FieldReadD());
             }
             BulkDoubles(f, log, kDoubles);
             ReadRest(f, log);
         }},
        {"OtherListBetweenAndBackAgain",
         [](ZVyx& f, Log& log)
         {
             if (!f.FieldReadBegin("M", 0)) return;
             std::vector<double> part(70000);
             log.Got(f.FieldReadDoubles(part.data(), 70000));
             log.Got(part[12345]);
             f.FieldReadEnd();
             if (!f.FieldReadBegin("L", 0)) return;
             std::vector<int64_t> longs(kLongs);
             log.Got(f.FieldReadLongs(longs.data(), kLongs));
             log.Got(double(longs.back()));
             log.Got(f.FieldReadDoubles(part.data(), 10)); // another type: none
             f.FieldReadEnd();
             if (!f.FieldReadBegin("M", 0)) return;
             BulkDoubles(f, log, kDoubles);
             ReadRest(f, log);
             f.FieldReadEnd();
             log.Note(f);
         }},
    };
    return scripts;
}

class ZVyxStreamedList : public vyxtest::TempFileTest
{
protected:
    std::string mPath;
    vyxtest::MemoryVyx mMemory{true, 4 << 20};
    void SetUp() override
    {
        ASSERT_TRUE(mMemory.Write(WriteLists));
        mPath = PathOf("lists.vyx");
        vyxtest::Spill(mPath, mMemory.Text());
    }
};

TEST_F(ZVyxStreamedList, DiskReadsGiveWhatMemoryReadsGive)
{
    for (const auto& [name, script] : Scripts())
    {
        Log fromMemory, fromDisk;
        {
            ZVyx f;
            ASSERT_TRUE(mMemory.Open(f));
            script(f, fromMemory);
        }
        {
            ZVyx f;
            ASSERT_TRUE(f.FileOpen(mPath.c_str(), false, true, nullptr));
            script(f, fromDisk);
        }
        EXPECT_EQ(fromDisk.texts, fromMemory.texts) << name;
        EXPECT_TRUE(fromDisk.numbers == fromMemory.numbers) << name;
        // And what was read is what was written.
        EXPECT_EQ(fromDisk.texts.find("overrun"), std::string::npos) << name;
        EXPECT_NE(fromDisk.texts.find("Cxname"), std::string::npos) << name;
        const auto& n = fromDisk.numbers;
        EXPECT_NE(std::find(n.begin(), n.end(), (kDoubles - 1) * 0.25 - 7.0), n.end()) << name;
        EXPECT_NE(std::find(n.begin(), n.end(), (kInts - 1) * 3 - 1.0), n.end()) << name;
        EXPECT_NE(std::find(n.begin(), n.end(), -(kTail - 1) * 0.5), n.end()) << name;
    }
}

// A whole list read in bulk into the caller's array: no block of the list's size is taken, and
// reading it again value by value (which loads it) gives the same values.
TEST_F(ZVyxStreamedList, BulkReadHoldsNoCopyOfTheList)
{
    ZVyx f;
    ASSERT_TRUE(f.FileOpen(mPath.c_str(), false, true, nullptr));
    std::vector<double> bulk(kDoubles);
    {
        vyxtest::CountingHooks hooks;
        ASSERT_TRUE(f.FieldReadBegin("M", 0));
        ASSERT_EQ(f.FieldReadDoubles(bulk.data(), kDoubles), kDoubles);
        f.FieldReadEnd();
        const size_t largest = *std::max_element(hooks.sSizes.begin(), hooks.sSizes.end());
        EXPECT_LT(largest, size_t(512) << 10);
    }
    EXPECT_EQ(f.GetLastErrorID(), -1);
    ASSERT_TRUE(f.FieldReadBegin("M", 0));
    for (int k = 0; k < kDoubles; ++k)
        ASSERT_EQ(f.FieldReadD(), bulk[size_t(k)]);
    EXPECT_EQ(bulk[size_t(kDoubles - 1)], (kDoubles - 1) * 0.25 - 7.0);
}
} // namespace
