/*
 * Checks the basic reads and writes of the file format against exact bytes. The functions under
 * test take no file argument but work on one current file, so the fixture opens a file and makes
 * it current before any of them is called. Write tests go through Written, which hands back the
 * bytes of the finished file, and read tests go through Reading, which starts them at the front of
 * given bytes. The failure cases check both the pending error codes and what is left in the output
 * variables.
 */
#include "TsqTestSupport.h"

#include <functional>

using namespace tsqtest;

namespace
{
class TsqPrim : public TsqTest
{
protected:
    // The bytes that `write` puts in a new file.
    Bytes Written(const std::function<void()>& write)
    {
        std::string path = PathOf("out.tsq");
        filetsq* f = OpenFiletsq(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        SetCurrentFiletsq(f);
        write();
        // Closed before reading back, since bytes may still wait in a buffer until then.
        CloseFiletsq(f);
        return ReadBytes(path);
    }
    // Makes a file of the bytes current for reading.
    filetsq* Reading(const Bytes& bytes)
    {
        filetsq* f = OpenFiletsq(Put("in.tsq", bytes).c_str(), "rb");
        EXPECT_NE(f, nullptr);
        SetCurrentFiletsq(f);
        // The file stays open and current, as the test does its reads after this returns.
        return f;
    }
};
} // namespace

TEST_F(TsqPrim, EncodingOfEveryValue)
{
    // Values are stored low byte first, so 0xBEEF becomes EF BE. In the key rows the floats
    // without a flag are set to 9, so that one written by mistake would show in the bytes.
    struct Row
    {
        const char* what;
        std::function<void()> write;
        Bytes bytes;
    } rows[] = {
        {"header", [] { WriteHeadertsq(0x4D4D, 10); }, {0x4D, 0x4D, 0x0A, 0, 0, 0}},
        {"int8", [] { WriteBytetsq(-2); }, {0xFE}},
        {"uint16", [] { WriteUWordtsq(0xBEEF); }, {0xEF, 0xBE}},
        {"int32", [] { WriteDWordtsq(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"float", [] { WriteFloattsq(1.0f); }, {0, 0, 0x80, 0x3F}},
        {"double", [] { WriteDoubletsq(1.0); }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"point", [] { pointtsq p{1, 2, 3}; WritePointtsq(&p); }, Cat({F32(1), F32(2), F32(3)})},
        {"face", [] { facetsq f{1, 2, 3, 7}; WriteFacetsq(&f); }, {1, 0, 2, 0, 3, 0, 7, 0}},
        {"track header", [] { trackheadertsq h{0x40, 1, 2, 3}; WriteTrackHeadertsq(&h); },
         Cat({U16(0x40), U32(1), U32(2), U32(3)})},
        {"key 0x0005: tension and bias",
         [] { keyheadertsq k{9, 0x0005, 0.5f, 9.0f, 0.25f, 9.0f, 9.0f}; WriteKeyHeadertsq(&k); },
         Cat({U32(9), U16(5), F32(0.5f), F32(0.25f)})},
        {"key 0x0018: ease to and from",
         [] { keyheadertsq k{1, 0x0018, 9.0f, 9.0f, 9.0f, 0.5f, 0.75f}; WriteKeyHeadertsq(&k); },
         Cat({U32(1), U16(0x18), F32(0.5f), F32(0.75f)})},
        {"string", [] { WriteStringtsq("ab"); }, {'a', 'b', 0}},
        {"fixed string padded", [] { WriteFixedStringtsq("ab", 11); }, {'a', 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"fixed string full width", [] { WriteFixedStringtsq("abc", 3); }, {'a', 'b', 'c'}},
    };
    for (auto& row : rows)
    {
        EXPECT_EQ(Written(row.write), row.bytes) << row.what;
        EXPECT_FALSE(IsErrorPendingtsq()) << row.what;
    }
    // Four bytes of time and two of flags make 6; 0x0005 adds two floats of four bytes, giving 14,
    // while 0x0020 selects no float.
    EXPECT_EQ(KeyHeaderSizetsq(0x0005), 14u);
    EXPECT_EQ(KeyHeaderSizetsq(0x0020), 6u);
}

TEST_F(TsqPrim, FinishHeaderPatchesTheLengthAndReturnsToTheEnd)
{
    Bytes out = Written([] {
        WriteVoidtsq(100, Bytes(100, 0xAA).data());
        WriteHeadertsq(0x3D3D, 0);
        WriteVoidtsq(54, Bytes(54, 0xBB).data());
        // The header starts at 100 and the chunk ends at 160, so the length is 60: six header
        // bytes and 54 of content.
        FinishHeadertsq(100, 160);
        EXPECT_EQ(GetFilePositiontsq(), 160);
        // Shows where writing goes on. Had the position stayed behind the patched length, this
        // byte would overwrite the content at 106 and the file would be 160 bytes long.
        WriteUBytetsq(0xCC);
    });
    ASSERT_EQ(out.size(), 161u);
    EXPECT_EQ(Bytes(out.begin() + 100, out.begin() + 106), Cat({U16(0x3D3D), U32(60)}));
    EXPECT_EQ(out[160], 0xCC);
}

TEST_F(TsqPrim, KeyHeaderReadsOnlyTheFloatsOfItsFlags)
{
    // The first key has a flag that stands for no float, so it takes 6 bytes. If its read took
    // even one float more, the second key would start at the wrong place.
    Reading(Cat({U32(5), U16(0x0020), U32(5), U16(0x0005), F32(0.5f), F32(0.25f)}));
    keyheadertsq k;
    ReadKeyHeadertsq(&k);
    EXPECT_EQ(k.time, 5u);
    EXPECT_EQ(k.rflags, 0x20u);
    // The variable was never initialized, so these zeros come from the read itself.
    EXPECT_EQ(k.tension + k.continuity + k.bias + k.easeto + k.easefrom, 0.0f);
    ReadKeyHeadertsq(&k);
    EXPECT_EQ(k.tension, 0.5f);
    EXPECT_EQ(k.continuity, 0.0f);
    // The second float in the file goes to bias, as the missing continuity takes no space.
    EXPECT_EQ(k.bias, 0.25f);
    EXPECT_FALSE(IsErrorPendingtsq());
}

TEST_F(TsqPrim, StringLimits)
{
    // ten letters and a zero fit limit 11; eleven letters do not
    Reading(Cat({Str("abcdefghij"), Bytes(11, 'x'), U8(0)}));
    // The limit counts the closing zero, so ten letters are the most that fit.
    char buffer[11];
    ReadStringtsq(buffer, 11);
    EXPECT_STREQ(buffer, "abcdefghij");
    EXPECT_FALSE(IsErrorPendingtsq());
    // Filled with letters so that a zero at the end can only come from the failing read.
    std::memset(buffer, 'z', sizeof buffer);
    ReadStringtsq(buffer, 11);
    EXPECT_TRUE(HasError(ERR_READING_FILE));
    EXPECT_EQ(buffer[10], 0); // terminated also after the failure
}

TEST_F(TsqPrim, StringCutByTheFileEndIsTerminated)
{
    Reading({'a', 'b'});
    char buffer[8];
    std::memset(buffer, 'z', sizeof buffer);
    ReadStringtsq(buffer, 8);
    EXPECT_TRUE(HasError(ERR_READING_FILE));
    EXPECT_STREQ(buffer, "ab");
}

TEST_F(TsqPrim, FixedStringConsumesItsWholeWidth)
{
    // Two letters, a zero and eight filler bytes make the width of 11. The filler is skipped, so
    // the next read gives 0x7F.
    Reading(Cat({Str("ab"), Bytes(8, 'q'), U8(0x7F)}));
    char buffer[11];
    ReadFixedStringtsq(buffer, 11);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(ReadUBytetsq(), 0x7F);
    EXPECT_FALSE(IsErrorPendingtsq());
}

TEST_F(TsqPrim, DupReadsKeepExactCopiesOrNull)
{
    Reading(Cat({Str("name"), Str("toolongname"), Str("ok")}));
    char* text = nullptr;
    ReadStringDuptsq(&text, 10);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "name");
    tsqfree(text);
    // The pointer still holds the freed address, so null afterwards shows that the failing read
    // sets it. The text has eleven letters against a limit of 10.
    ReadStringDuptsq(&text, 10);
    EXPECT_EQ(text, nullptr);
    EXPECT_TRUE(HasError(ERR_READING_FILE));
}

TEST_F(TsqPrim, ShortReadsGiveZeroAndAnError)
{
    Reading({1, 2, 3});
    EXPECT_EQ(ReadDoubletsq(), 0.0);
    EXPECT_TRUE(HasError(ERR_READING_FILE));
    ClearErrorstsq();
    // Each failed read may have moved the position, so the next one starts again at the same three
    // bytes.
    SetFilePositiontsq(0);
    pointtsq p{9, 9, 9};
    ReadPointtsq(&p);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_TRUE(HasError(ERR_READING_FILE));
    ClearErrorstsq();
    SetFilePositiontsq(0);
    facetsq f{9, 9, 9, 9};
    ReadFacetsq(&f);
    // Bytes 1 and 2 give 0x0201, and the one byte left is too short for the second value. The
    // presets are the read's own 1 and 2, not the 9s of the caller.
    EXPECT_EQ(f.v1, 0x0201); // the first value was read, the rest keep their presets
    EXPECT_EQ(f.v2, 1);
    EXPECT_EQ(f.v3, 2);
    ClearErrorstsq();
    SetFilePositiontsq(0);
    trackheadertsq h;
    ReadTrackHeadertsq(&h);
    EXPECT_EQ(h.flags, 0x0201u);
    EXPECT_EQ(h.keycount, 1u);
}

TEST_F(TsqPrim, DoubleConsumesEightBytes)
{
    Reading(Cat({Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, U8(0x42)}));
    EXPECT_EQ(ReadDoubletsq(), 1.0);
    // The marker byte behind the double proves that exactly eight bytes were taken.
    EXPECT_EQ(ReadUBytetsq(), 0x42);
}

TEST_F(TsqPrim, ValidateStringAtTheLimit)
{
    std::string t512(512, 'a'), t513(513, 'a');
    // Here the limit does not count the closing zero, unlike in ReadStringtsq: 512 letters pass
    // and 513 fail.
    EXPECT_EQ(ValidateStringtsq(t512.c_str(), 512), 512u);
    EXPECT_FALSE(IsErrorPendingtsq());
    EXPECT_EQ(ValidateStringtsq(t513.c_str(), 512), 0u);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{ERR_STRING_TOO_LONG});
    ClearErrorstsq();
    // The result is 0 for null as for a text that is too long; only the error code tells them
    // apart.
    EXPECT_EQ(ValidateStringtsq(nullptr, 512), 0u);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{ERR_INVALID_ARG});
}

TEST_F(TsqPrim, HeaderReadStopsAfterAFailedTag)
{
    Reading({0x4D});
    chunktsq node{};
    // Starts nonzero to show that the read clears it even when it fails.
    uint32_t length = 77;
    ReadHeadertsq(&node, &length);
    EXPECT_EQ(length, 0u);
    // Exactly one error: trying to read the length after the failed tag would have added a second.
    EXPECT_EQ(ErrorCodes(), std::vector<int>{ERR_READING_FILE});
}
