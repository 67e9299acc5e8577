// Values written in bulk (FieldWriteEach) lay the bytes of the same values written one by one,
// in binary and ASCII files, wherever they meet the end of the file's write buffer.
#include "sdk/io/ZVyx.h"
#include "tests/support/FixedFormatClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace vyxplugins_200602;

namespace
{
// The file a write makes in memory, and the error code it left before closing.
std::string BulkWritten(bool binary, const std::function<void(ZVyx&)>& write, int* error)
{
    std::vector<unsigned char> buffer(size_t(4) << 20);
    ZVyx f;
    EXPECT_TRUE(f.FileCreateMemory(buffer.data(), buffer.size(), binary, false, nullptr));
    write(f);
    *error = f.GetLastErrorID();
    f.FileClose();
    return std::string(buffer.begin(), buffer.begin() + long(f.GetWrittenSize()));
}

int32_t BulkInt(size_t i)
{
    return int32_t(uint32_t(i) * 2654435761u); // both signs, all byte values
}

double BulkDouble(size_t i)
{
    return double(i) * -0.37 + 1e-300;
}

// count values in bulk or one by one, as ints or doubles.
void BulkValues(ZVyx& f, bool bulk, bool doubles, size_t count)
{
    if (bulk && doubles)
        f.FieldWriteEach<double>(count, BulkDouble);
    else if (bulk)
        f.FieldWriteEach<int32_t>(count, BulkInt);
    else
        for (size_t i = 0; i < count; ++i)
            doubles ? f.FieldWriteD(BulkDouble(i)) : f.FieldWriteI(BulkInt(i));
}
} // namespace

TEST(ZVyxBulkWrite, ValuesInBulkLayTheBytesOfValuesOneByOne)
{
    vyxtest::FixedFormatClock clock;
    // 70,000 values cross the 256 KB buffer's end (twice as doubles); the lead-in of 0 to 8
    // two-byte values moves that end through every place inside a 5- or 9-byte value.
    const size_t counts[] = {0, 1, 2, 70000};
    for (bool binary : {true, false})
        for (bool doubles : {false, true})
            for (size_t count : counts)
                for (int lead = 0; lead < (count > 2 ? 9 : 1); ++lead)
                {
                    SCOPED_TRACE(testing::Message() << (binary ? "binary " : "ascii ") << (doubles ? "D " : "I ")
                                                    << count << " lead " << lead);
                    auto write = [&](bool bulk) {
                        return [=](ZVyx& f) {
                            f.FieldWriteBegin("Lead");
                            for (int i = 0; i < lead; ++i)
                                f.FieldWriteC('x');
                            f.FieldWriteEnd();
                            f.FieldWriteBegin("Values");
                            BulkValues(f, bulk, doubles, count);
                            f.FieldWriteEnd();
                            f.FieldWriteNamedI("After", 7);
                        };
                    };
                    int bulkError = 0, singleError = 0;
                    const std::string bulk = BulkWritten(binary, write(true), &bulkError);
                    const std::string single = BulkWritten(binary, write(false), &singleError);
                    EXPECT_EQ(bulkError, -1);
                    EXPECT_EQ(singleError, -1);
                    EXPECT_GT(bulk.size(), count * (binary ? 5 : 1));
                    EXPECT_TRUE(bulk == single);
                }
}

TEST(ZVyxBulkWrite, ValuesWithNoFieldOpenFailAsOneByOne)
{
    vyxtest::FixedFormatClock clock;
    for (bool binary : {true, false})
        for (bool doubles : {false, true})
        {
            int bulkError = 0, singleError = 0;
            BulkWritten(binary, [&](ZVyx& f) { BulkValues(f, true, doubles, 3); }, &bulkError);
            BulkWritten(binary, [&](ZVyx& f) { BulkValues(f, false, doubles, 3); }, &singleError);
            EXPECT_EQ(bulkError, ZVyxErrorCodes::eInvalidData);
            EXPECT_EQ(bulkError, singleError);
        }
}
