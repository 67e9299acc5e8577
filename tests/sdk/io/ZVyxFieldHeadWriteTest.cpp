// A field opened with its first strings in one piece (FieldWriteBeginS, a property line's head),
// or with a head laid beforehand (PrepareFieldHeadS, FieldWriteBeginLaid), writes the bytes and
// reports the errors of FieldWriteBegin followed by WriteS of each: in every encoding, wherever
// it meets the end of the write buffer, a failing disk or 4 GiB.
#include "tests/sdk/io/VyxTestStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace vyxplugins_200602;
using vyxtest::PositionedWriter;
using vyxtest::TestErrors;
using vyxtest::VectorStream;

namespace
{
struct HeadCase
{
    const char* what;
    std::string name;
    std::vector<const char*> texts;
    bool maySplit; // false only for texts without "::"
    bool leaveOpen; // a field is left open before the head
};

struct HeadResult
{
    std::vector<unsigned char> bytes;
    int code;
    std::string text;
};

std::vector<ZVyxKnownText> KnownTexts(const HeadCase& k)
{
    std::vector<ZVyxKnownText> texts;
    for (const char* t : k.texts)
        texts.push_back(ZVyxKnownText{t, t ? std::strlen(t) : 0, k.maySplit});
    return texts;
}

enum class How
{
    kSteps,
    kOnePiece,
    kLaid // as a caller does: FieldWriteBeginS where the laid head does not apply
};

// The head, a value and a following field, written as how says after the bytes a lead field
// holding lead bytes would take.
void WriteHead(ZVyxTokenWriter& w, const HeadCase& k, How how, size_t lead, bool binary)
{
    if (lead > 0)
    {
        // Raw filler as long as the field "Lead" (22 bytes around its string in a binary file,
        // 9 in a text one): the head lands where it would after that field, and no quarter
        // megabyte is checked and quoted as a string thousands of times (minutes in the
        // sanitizer tree).
        static const std::string filler(ZVyxStream::kBufferSize + 32, 'x');
        w.WriteBytes(filler.data(), lead + (binary ? 22 : 9));
    }
    if (k.leaveOpen) w.FieldWriteBegin("Open");
    const std::vector<ZVyxKnownText> texts = KnownTexts(k);
    const int count = int(texts.size());
    char laid[512];
    const size_t laidSize =
        how == How::kLaid ? ZVyxTokenWriter::PrepareFieldHeadS(laid, sizeof laid, k.name.c_str(), texts.data(), count)
                          : 0;
    if (how == How::kSteps)
    {
        w.FieldWriteBegin(k.name.c_str());
        for (const ZVyxKnownText& t : texts)
            w.WriteS(t.mText, t.mLength);
    }
    else if (laidSize == 0 || !w.FieldWriteBeginLaid(laid, laidSize, count))
        w.FieldWriteBeginS(k.name.c_str(), texts.data(), count);
    w.WriteD(0.5);
    w.FieldWriteEnd();
    w.FieldWriteBegin("After");
    w.WriteI(7);
    w.FieldWriteEnd();
}

// The bytes go into out's vector, whose room is kept from one write to the next: thousands of
// fresh quarter-megabyte vectors cost the sanitizer tree most of this file's time.
void WrittenInto(HeadResult& out, const HeadCase& k, bool binary, bool swap, How how, size_t lead,
                 size_t failAfter)
{
    VectorStream stream;
    stream.mBytes.swap(out.bytes);
    stream.mBytes.clear();
    stream.mBytes.reserve(lead + 4096);
    stream.mFailAfter = failAfter;
    TestErrors errors;
    ZVyxTokenWriter w;
    w.Attach(&stream, &errors);
    w.SetEncoding(binary, swap);
    w.ResetState();
    if (binary)
    {
        // The file header's place: a record at 0 would never be patched.
        const std::vector<unsigned char> header(27, 0xEE);
        w.WriteBytes(header.data(), header.size());
    }
    WriteHead(w, k, how, lead, binary);
    if (binary) w.WriteNullRecord();
    stream.Flush();
    w.CheckStream();
    out.bytes.swap(stream.mBytes);
    out.code = errors.Code();
    out.text = errors.Text();
}

HeadResult Written(const HeadCase& k, bool binary, bool swap, How how, size_t lead, size_t failAfter)
{
    HeadResult result;
    WrittenInto(result, k, binary, swap, how, lead, failAfter);
    return result;
}

const std::string kLongName(255, 'n');

std::vector<HeadCase> HeadCases()
{
    return {
        {"property head", "Property", {"Lcl Translation", "Lcl Translation", "A+"}, false, false},
        {"separators", "Property", {"Model::Box01", "a::b::c", "::", "x::", "::y", ":", "a:b"}, true, false},
        {"empty texts", "Property", {"", "", ""}, false, false},
        {"no texts", "Empty", {}, false, false},
        {"quoted name", "\"Quoted Name\"", {"v"}, false, false},
        {"name of 255 bytes", kLongName, {"v"}, false, false},
        {"name of 256 bytes", kLongName + "n", {"v"}, false, false},
        {"empty name", "", {"v"}, false, false},
        {"null text", "Property", {"a", nullptr, "c"}, true, false},
        {"field left open", "Property", {"a", "b"}, true, true},
        {"double quote", "Property", {"say \"hi\"", "b"}, true, false},
        {"line end", "Property", {"a\nb"}, true, false},
    };
}

// Lead sizes that put the end of the 256 KB write buffer at every byte of a head up to 96
// bytes long (the header and the lead field take 49 bytes in a binary file).
std::vector<size_t> Leads()
{
    std::vector<size_t> leads = {0};
    for (size_t at = 0; at <= 100; ++at)
        leads.push_back(ZVyxStream::kBufferSize - 49 - 96 + at);
    return leads;
}
} // namespace

TEST(ZVyxFieldHeadWrite, OnePieceWritesAndReportsWhatTheStepsDo)
{
    struct Encoding
    {
        const char* what;
        bool binary, swap;
    };
    const Encoding encodings[] = {{"binary", true, false}, {"swapped", true, true}, {"ascii", false, false}};
    const std::vector<size_t> leads = Leads();
    HeadResult steps, one;
    for (const HeadCase& k : HeadCases())
        for (const Encoding& e : encodings)
            for (size_t lead : leads)
                for (size_t failAfter : {SIZE_MAX, size_t(1000)})
                {
                    SCOPED_TRACE(testing::Message() << k.what << ", " << e.what << ", lead " << lead
                                                    << (failAfter == SIZE_MAX ? "" : ", disk full at 1000"));
                    WrittenInto(steps, k, e.binary, e.swap, How::kSteps, lead, failAfter);
                    // A laid head is claimed whole: a property line's head meets every buffer end;
                    // the other heads and encodings (which refuse it) take two leads.
                    const bool sweep = e.binary && !e.swap && std::strcmp(k.what, "property head") == 0;
                    for (How how : {How::kOnePiece, How::kLaid})
                    {
                        if (how == How::kLaid && !sweep && lead != leads[0] && lead != leads[1]) continue;
                        WrittenInto(one, k, e.binary, e.swap, how, lead, failAfter);
                        ASSERT_EQ(one.code, steps.code) << int(how);
                        ASSERT_EQ(one.text, steps.text) << int(how);
                        ASSERT_TRUE(one.bytes == steps.bytes) << int(how);
                    }
                }
}

TEST(ZVyxFieldHeadWrite, ErrorsOfTheStepsAreReported)
{
    // Codes of the test table: -1 none, 10 invalid data, 11 no space (a short write).
    struct Row
    {
        const char* what;
        bool binary;
        size_t failAfter;
        int code;
    };
    const Row rows[] = {
        {"property head", true, SIZE_MAX, -1},      {"property head", false, SIZE_MAX, -1},
        {"property head", true, 1000, 11},           {"separators", true, SIZE_MAX, -1},
        {"name of 255 bytes", true, SIZE_MAX, -1},  {"name of 256 bytes", true, SIZE_MAX, 10},
        {"null text", true, SIZE_MAX, 10},          {"null text", false, SIZE_MAX, 10},
        {"field left open", true, SIZE_MAX, 10},    {"double quote", true, SIZE_MAX, -1},
        {"double quote", false, SIZE_MAX, 10},      {"line end", false, SIZE_MAX, 10},
    };
    const std::vector<HeadCase> cases = HeadCases();
    for (const Row& row : rows)
        for (const HeadCase& k : cases)
            if (std::strcmp(k.what, row.what) == 0)
            {
                const size_t lead = row.failAfter == SIZE_MAX ? 0 : ZVyxStream::kBufferSize;
                EXPECT_EQ(Written(k, row.binary, false, How::kOnePiece, lead, row.failAfter).code, row.code)
                    << row.what << (row.binary ? " binary" : " ascii");
            }
}

TEST(ZVyxFieldHeadWrite, BinaryHeadLaidByHand)
{
    const HeadCase k = {"", "P", {"A::B", "t", ""}, true, false};
    const std::vector<unsigned char> bytes = Written(k, true, false, How::kOnePiece, 0, SIZE_MAX).bytes;
    // end 70 = 27 + 13 + 1 + 20 + 9 (the 'D'), 4 values, 29 bytes of values.
    const unsigned char head[] = {70, 0, 0, 0, 4, 0, 0, 0, 29, 0, 0, 0, 1, 'P',
                                  'S', 4, 0, 0, 0, 'B', 0x00, 0x01, 'A',
                                  'S', 1, 0, 0, 0, 't',
                                  'S', 0, 0, 0, 0,
                                  'D'};
    ASSERT_GE(bytes.size(), 27 + sizeof head);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 27, bytes.begin() + 27 + sizeof head),
              std::vector<unsigned char>(head, head + sizeof head));
}

namespace
{
int CodeNear4GiB(const HeadCase& k, How how, uint64_t start)
{
    PositionedWriter p(start);
    WriteHead(p.writer, k, how, 0, true);
    return p.errors.Code();
}
} // namespace

TEST(ZVyxFieldHeadWrite, HeadsAt4GiBFailAsTheSteps)
{
    const HeadCase k = HeadCases()[0]; // 68 bytes of head, 9 of value, 23 of the next field
    const uint64_t limit = 0xFFFFFFFFull;
    for (uint64_t start = limit - 120; start <= limit; ++start)
        for (How how : {How::kOnePiece, How::kLaid})
            ASSERT_EQ(CodeNear4GiB(k, how, start), CodeNear4GiB(k, How::kSteps, start)) << limit - start;
    // The fields end right at the mark: no error; a byte further: no space (11).
    EXPECT_EQ(CodeNear4GiB(k, How::kOnePiece, limit - 100), -1);
    EXPECT_EQ(CodeNear4GiB(k, How::kOnePiece, limit - 99), 11);
}
