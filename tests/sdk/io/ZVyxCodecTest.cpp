// The token writer and the field parser over a memory stream: byte layouts, text layouts,
// round trips and damaged input.
#include "sdk/io/ZVyxFieldParser.h"
#include "sdk/io/ZVyxTokenWriter.h"
#include "VyxTestStream.h"
#include "VyxTestTree.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <variant>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxtest;

namespace
{
using vyxtest::Bytes;
using vyxtest::Put32;

// Builds the head of a binary record by hand: three 4-byte words, one byte for the name's length,
// then the name without a closing zero. A head therefore takes 13 bytes plus the name, 14 for "A".
// The flag `be` turns only the three words around. The name must stay within 255 bytes, or its
// length byte would wrap.
void PutHead(Bytes& b, uint32_t end, uint32_t count, uint32_t length, const std::string& name,
             bool be = false)
{
    Put32(b, end, be);
    Put32(b, count, be);
    Put32(b, length, be);
    b.push_back(uint8_t(name.size()));
    b.insert(b.end(), name.begin(), name.end());
}
// Thirteen zero bytes are a head with zero end, count and length and an empty name. Such a record
// closes a list of fields, both inside a block and at the top level.
void PutNull(Bytes& b)
{
    b.insert(b.end(), 13, 0);
}

// Writer and stream with 27 bytes in front, as after a binary header.
struct Codec
{
    VectorStream stream;
    TestErrors errors;
    ZVyxTokenWriter writer;
    explicit Codec(bool binary = true, bool swap = false)
    {
        // The writer works through pointers to this object's own stream and errors, so a Codec has
        // to stay where it was built while its writer is in use.
        writer.Attach(&stream, &errors);
        writer.SetEncoding(binary, swap);
        writer.ResetState();
        if (binary)
        {
            // The padding goes through the writer and not straight into the stream, so the
            // writer's position counts it. End offsets are absolute, and a writer that counted
            // from zero would be caught by these 27 bytes.
            Bytes pad(27, 0xEE);
            writer.WriteBytes(pad.data(), pad.size());
        }
    }
    Bytes Finish()
    {
        // The stream holds bytes back in a buffer, so `mBytes` is complete only after the flush.
        // Calling this again after more writes is fine and gives the longer result.
        stream.Flush();
        return stream.mBytes;
    }
    Bytes Body()
    {
        // Cuts off the padding, so this is for binary codecs only: a text codec has no padding,
        // and a text shorter than 27 bytes would give an invalid range.
        Bytes all = Finish();
        return Bytes(all.begin() + 27, all.end());
    }
    std::string Text()
    {
        Bytes all = Finish();
        return std::string(all.begin(), all.end());
    }
};
} // namespace

// Checks by hand-counted offsets that an end offset covers all a record holds, including its
// nested records and the null record that closes its block.
TEST(ZVyxBinaryWriter, NestingExampleWithEndOffsets)
{
    Codec c;
    c.writer.FieldWriteBegin("A");
    c.writer.WriteI(7);
    c.writer.FieldWriteBlockBegin();
    c.writer.FieldWriteBegin("B");
    c.writer.FieldWriteEnd();
    c.writer.FieldWriteBlockEnd();
    c.writer.FieldWriteEnd();
    c.writer.WriteNullRecord(); // closes the top level and patches A
    const uint32_t P = 27;
    Bytes expected;
    // A spans 46 bytes: 14 for its head, 5 for the 'I' value, 14 for B and 13 for the null record
    // that closes its block. The count and length words cover the values alone, here one value of
    // 5 bytes.
    PutHead(expected, P + 46, 1, 5, "A");
    expected.insert(expected.end(), {'I', 7, 0, 0, 0});
    // B starts 19 bytes after P, behind A's head and value, and has only a head of 14 bytes, so it
    // ends at P + 33.
    PutHead(expected, P + 33, 0, 0, "B");
    // The first null record closes A's block and lies inside A's end offset; the second closes the
    // top level and belongs to no record.
    PutNull(expected);
    PutNull(expected);
    EXPECT_EQ(c.Body(), expected);
    EXPECT_EQ(c.errors.Code(), -1);
}

TEST(ZVyxBinaryWriter, SplitStringQuotedNameEmptyBlockAndBareField)
{
    Codec c;
    c.writer.FieldWriteBegin("Model");
    // In binary a string with "::" is stored turned around: the part after the colons, the bytes 0
    // and 1, then the part before. "Model::Cube" is 11 bytes in both forms, 4 + 2 + 5 against 5 +
    // 2 + 4.
    c.writer.WriteS("Model::Cube", 11);
    c.writer.FieldWriteEnd();
    // The quotes around the name are not stored: the expected head holds the 8 bytes of Take 001.
    c.writer.FieldWriteBegin("\"Take 001\"");
    c.writer.FieldWriteBlockBegin();
    c.writer.FieldWriteBlockEnd();
    c.writer.FieldWriteEnd();
    c.writer.FieldWriteBegin("Bare");
    c.writer.FieldWriteEnd();
    c.writer.WriteNullRecord();
    const uint32_t P = 27;
    Bytes e;
    // 13 + 5 bytes of head and 16 of value: the letter, a 4-byte count and 11 characters. The
    // record ends at 27 + 34 = 61.
    uint32_t model = P + 13 + 5 + 16;
    PutHead(e, model, 1, 16, "Model");
    e.push_back('S');
    Put32(e, 11);
    // The explicit length 11 is needed because the text contains a zero byte; without it the
    // string would end after "Cube".
    for (char ch : std::string("Cube\0\1Model", 11))
        e.push_back(uint8_t(ch));
    // A block with nothing in it still gets its closing null record, which is the last 13 here.
    // Bare below has no block and ends right after its 17-byte head. That difference in the end
    // offset is all that tells an empty block from none.
    uint32_t take = model + 13 + 8 + 13;
    PutHead(e, take, 0, 0, "Take 001");
    PutNull(e);
    PutHead(e, take + 17, 0, 0, "Bare");
    PutNull(e);
    EXPECT_EQ(c.Body(), e);
}

TEST(ZVyxBinaryWriter, BigEndianSwapsEveryNumber)
{
    Codec c(true, true);
    c.writer.FieldWriteBegin("N");
    c.writer.WriteI(0x01020304);
    c.writer.WriteF(1.0f);
    c.writer.WriteD(1.0);
    c.writer.WriteL(0x0102030405060708LL);
    c.writer.WriteS("ab", 2);
    c.writer.FieldWriteEnd();
    c.writer.WriteNullRecord();
    Bytes e;
    // The values take 5 + 5 + 9 + 9 + 7 = 35 bytes, each a letter followed by its data; the
    // string's 7 are the letter, a 4-byte count and two characters. Only numbers are swapped:
    // letters, name and characters keep their order.
    PutHead(e, 27 + 14 + 5 + 5 + 9 + 9 + 7, 5, 35, "N", true);
    e.insert(e.end(), {'I', 1, 2, 3, 4, 'F', 0x3F, 0x80, 0, 0, 'D', 0x3F, 0xF0, 0, 0, 0, 0, 0, 0});
    e.insert(e.end(), {'L', 1, 2, 3, 4, 5, 6, 7, 8, 'S', 0, 0, 0, 2, 'a', 'b'});
    PutNull(e);
    EXPECT_EQ(c.Body(), e);
}

TEST(ZVyxBinaryWriter, ErrorsSilenceWhatFollows)
{
    Codec c;
    c.writer.FieldWriteBegin("A");
    // A second field may not begin beside an open one; it has to sit inside a block. The error is
    // raised, but the head goes out all the same, which the size below shows.
    c.writer.FieldWriteBegin("B");
    EXPECT_EQ(c.errors.Code(), 10);
    EXPECT_EQ(c.errors.Text(), "Begin Field error last field not closed");
    size_t size = c.Finish().size();
    EXPECT_EQ(size, 27u + 14 + 14); // the second head is still written
    // Once an error is set, neither a value nor the end of a field adds a byte, so the size stays
    // at 27 + 14 + 14 = 55.
    c.writer.WriteI(1);
    c.writer.FieldWriteEnd();
    EXPECT_EQ(c.Finish().size(), size);

    // One misuse per row, all reported with code 10. A null `text` means that only the code is
    // checked.
    struct Case
    {
        const char* what;
        void (*act)(ZVyxTokenWriter&);
        const char* text;
    } cases[] = {
        {"value without field", [](ZVyxTokenWriter& w) { w.WriteI(1); },
         "Write field error : Field not opened"},
        {"block without field", [](ZVyxTokenWriter& w) { w.FieldWriteBlockBegin(); },
         "Write field error : Field not opened"},
        {"null string",
         [](ZVyxTokenWriter& w)
         {
             w.FieldWriteBegin("S");
             w.WriteS(nullptr, 0);
         },
         "Write field error : NULL value"},
        {"null raw",
         [](ZVyxTokenWriter& w)
         {
             w.FieldWriteBegin("R");
             EXPECT_FALSE(w.WriteR(nullptr, 3));
         },
         "Write field error : NULL value"},
        {"long name", [](ZVyxTokenWriter& w) { w.FieldWriteBegin(std::string(256, 'n').c_str()); }, nullptr},
        {"too deep",
         [](ZVyxTokenWriter& w)
         {
             // The limit has to be hit within these 200 nested blocks. The calls left in the loop
             // after that change nothing, as an error silences them.
             for (int i = 0; i < 200; ++i)
             {
                 w.FieldWriteBegin("D");
                 w.FieldWriteBlockBegin();
             }
         },
         "Write field error : blocks are limited to 200 levels"},
    };
    for (const Case& k : cases)
    {
        // Each row needs a new codec, since an error left by one row would silence the next.
        Codec d;
        k.act(d.writer);
        EXPECT_EQ(d.errors.Code(), 10) << k.what;
        if (k.text)
        {
            EXPECT_EQ(d.errors.Text(), k.text) << k.what;
        }
    }
}

TEST(ZVyxBinaryWriter, FailedStreamWriteSetsError11)
{
    Codec c;
    c.stream.mFailAfter = 100;
    // Ten bytes more than the stream's buffer holds, so the data cannot all wait there for a later
    // flush and the failure shows up inside WriteR. It gives code 11, apart from the 10 used for
    // wrong calls.
    Bytes raw(ZVyxStream::kBufferSize + 10, 1);
    c.writer.FieldWriteBegin("R");
    c.writer.WriteR(raw.data(), int64_t(raw.size()));
    EXPECT_EQ(c.errors.Code(), 11);
}

// Pins the text layout down to the spaces: four per level, the comma after a string followed by a
// space but not the one after a number, quotes around a name only when it needs them, and two
// spaces before the brace of a field without values. Strings with "::" keep their order here,
// unlike in binary.
TEST(ZVyxAsciiWriter, LinesQuotesSeparatorsAndBlocks)
{
    Codec c(false);
    c.writer.FieldWriteBegin("Model");
    c.writer.WriteS("Model::Cube", 11);
    c.writer.WriteS("Mesh", 4);
    c.writer.FieldWriteBlockBegin();
    c.writer.FieldWriteBegin("Version");
    c.writer.WriteI(232);
    c.writer.FieldWriteEnd();
    c.writer.FieldWriteBegin("Take 001");
    c.writer.WriteD(-3.0);
    c.writer.WriteF(0.25f);
    c.writer.WriteL(-5000000000LL);
    c.writer.WriteC('Y');
    c.writer.FieldWriteEnd();
    c.writer.FieldWriteBegin("Empty");
    c.writer.WriteS("", 0);
    c.writer.FieldWriteEnd();
    c.writer.WriteComment("a comment");
    c.writer.FieldWriteBegin("Props");
    c.writer.FieldWriteBlockBegin();
    c.writer.FieldWriteBlockEnd();
    c.writer.FieldWriteEnd();
    c.writer.FieldWriteBlockEnd();
    c.writer.FieldWriteEnd();
    EXPECT_EQ(c.Text(), "Model: \"Model::Cube\", \"Mesh\" {\n"
                        "    Version: 232\n"
                        "    \"Take 001\": -3,0.25,-5000000000,Y\n"
                        "    Empty: \"\"\n"
                        "    ;a comment\n"
                        "    Props:  {\n"
                        "    }\n"
                        "}\n");
    // Raw values have no text form, which is why CheckTree leaves them out of the expected count
    // when it reads text.
    EXPECT_FALSE(c.writer.WriteR("x", 1));
}

TEST(ZVyxValueRun, RunsWriteTheBytesOfValuesWrittenOneByOne)
{
    // Little-endian, byte-swapped and ASCII, nested in a block, over many runs.
    struct Case
    {
        bool binary, swap;
    } cases[] = {{true, false}, {true, true}, {false, false}};
    for (const Case& k : cases)
    {
        // The same values go into both codecs, one at a time into the first and collected in runs
        // into the second; then the complete outputs are compared. The run is never told the
        // encoding, so swapping or formatting is left to WriteRun.
        Codec single(k.binary, k.swap), runs(k.binary, k.swap);
        ZVyxValueRun run;
        for (Codec* c : {&single, &runs})
        {
            c->writer.FieldWriteBegin("Outer");
            c->writer.FieldWriteBlockBegin();
            c->writer.FieldWriteBegin("Key");
        }
        for (int i = 0; i < 3000; ++i)
        {
            const double d = i * 0.001 - 1.0 / (i + 1);
            // The factor makes the product pass 32 bits from i = 2 on (3079077200), so the cast
            // has to come before the multiplication.
            single.writer.WriteL(int64_t(i) * 1539538600);
            single.writer.WriteD(d);
            single.writer.WriteC(char('a' + i % 26));
            single.writer.WriteI(-i);
            // Room for one round of four values in their binary size, letter included: 9 for L, 9
            // for D, 2 for C and 5 for I, 25 in all. A run drops what does not fit without an
            // error, so the caller has to ask first.
            if (run.Room() < 9 + 9 + 2 + 5)
            {
                runs.writer.WriteRun(run);
                // WriteRun leaves the run's contents in place; without Clear the same values would
                // be written again with the next run.
                run.Clear();
            }
            run.L(int64_t(i) * 1539538600);
            run.D(d);
            run.C(char('a' + i % 26));
            run.I(-i);
        }
        // The last run is only partly filled and would be lost without this call, as nothing in
        // the loop writes it.
        runs.writer.WriteRun(run);
        for (Codec* c : {&single, &runs})
        {
            c->writer.FieldWriteEnd();
            c->writer.FieldWriteBlockEnd();
            c->writer.FieldWriteEnd();
        }
        EXPECT_LT(single.errors.Code(), 0);
        EXPECT_LT(runs.errors.Code(), 0);
        EXPECT_EQ(single.Finish(), runs.Finish()) << k.binary << k.swap;
    }
    // Outside an open field a run fails as a value does.
    Codec c;
    // Filling a run needs no writer and no open field; the check for an open field comes only when
    // the run is written.
    ZVyxValueRun run;
    run.D(1.0);
    c.writer.WriteRun(run);
    EXPECT_EQ(c.errors.Text(), "Write field error : Field not opened");
}

TEST(ZVyxValueRun, AFullRunDropsWhatDoesNotFit)
{
    ZVyxValueRun run;
    // A double takes 9 bytes, the letter and 8 of data, so this many whole ones fit. The five
    // added beyond that must change neither count nor size.
    const size_t fit = ZVyxValueRun::kSize / 9;
    for (size_t i = 0; i < fit + 5; ++i)
        run.D(double(i));
    EXPECT_EQ(run.GetCount(), fit);
    EXPECT_EQ(run.GetSize(), fit * 9);
    // A full run is not closed: a smaller value still goes in if its bytes fit. This holds only
    // while kSize leaves at least 2 bytes over after the whole doubles, so a kSize divisible by 9
    // would break the check.
    run.C('x'); // 2 bytes still fit
    EXPECT_EQ(run.GetCount(), fit + 1);
    EXPECT_LE(run.GetSize(), ZVyxValueRun::kSize);
}

TEST(ZVyxAsciiWriter, WrapsAfter120WithSquaredIndent)
{
    Codec c(false);
    c.writer.FieldWriteBegin("A");
    c.writer.FieldWriteBlockBegin();
    c.writer.FieldWriteBegin("B");
    c.writer.FieldWriteBlockBegin();
    c.writer.FieldWriteBegin("Vertices");
    for (int i = 0; i < 9; ++i)
        c.writer.WriteD(-123.456789012345);
    c.writer.FieldWriteEnd();
    c.writer.FieldWriteBlockEnd();
    c.writer.FieldWriteEnd();
    c.writer.FieldWriteBlockEnd();
    c.writer.FieldWriteEnd();
    std::string text = c.Text();
    // L = 2: the count starts at 8; each value adds 17 (16 and a comma after the first):
    // 8+16=24, 41, 58, 75, 92, 109, 126 > 120 -> the break comes after the seventh value.
    std::string v = "-123.456789012345";
    // Vertices lies inside two blocks, hence eight spaces of indent.
    std::string line = "        Vertices: " + v;
    for (int i = 1; i < 7; ++i)
        line += "," + v;
    // The break comes before the comma, so the continuation line starts with the indent and a
    // comma. Seven values stand on the first line and the last two of the nine here.
    line += "\n        ," + v + "," + v + "\n";
    // Searched for and not compared as a whole, since the lines of A and B stand around it.
    EXPECT_NE(text.find(line), std::string::npos) << text;
}

TEST(ZVyxAsciiWriter, RefusesStringsItCouldNotReadBack)
{
    // A quote or a line break inside a quoted string would end it early on reading, and the text
    // form has no escape for them here.
    for (const char* bad : {"say \"hi\"", "two\nlines", "cr\r"})
    {
        Codec c(false);
        c.writer.FieldWriteBegin("S");
        c.writer.WriteS(bad, std::strlen(bad));
        EXPECT_EQ(c.errors.Code(), 10) << bad;
        // The name is already out when the string is refused, but not even the opening quote of
        // the value follows it.
        EXPECT_EQ(c.Text(), "S: ");
    }
    Codec b; // binary stores them as they are
    b.writer.FieldWriteBegin("S");
    b.writer.WriteS("say \"hi\"\n", 9);
    EXPECT_EQ(b.errors.Code(), -1);
}

// ---------------------------------------------------------------------------------------------
// Round trips over a tree of fields.

namespace
{
// Writes each field's values, then its block with the children, by calling itself. The type held
// in the variant picks the writer call and so the letter in the file: int32_t(1) becomes 'I',
// int64_t(1) becomes 'L'. The null record that closes a binary top level is left to the caller,
// since this also runs for nested lists.
void WriteTree(ZVyxTokenWriter& w, const std::vector<Field>& fields)
{
    for (const Field& f : fields)
    {
        w.FieldWriteBegin(f.name.c_str());
        for (const Value& v : f.values)
        {
            if (auto c = std::get_if<char>(&v))
                w.WriteC(*c);
            else if (auto i = std::get_if<int32_t>(&v))
                w.WriteI(*i);
            else if (auto l = std::get_if<int64_t>(&v))
                w.WriteL(*l);
            else if (auto fl = std::get_if<float>(&v))
                w.WriteF(*fl);
            else if (auto d = std::get_if<double>(&v))
                w.WriteD(*d);
            else if (auto s = std::get_if<std::string>(&v))
                w.WriteS(s->data(), s->size());
            else if (auto r = std::get_if<Raw>(&v))
                w.WriteR(r->bytes.data(), int64_t(r->bytes.size()));
        }
        // The flag decides and not the number of children, so an empty block is written and can be
        // told from a field without one.
        if (f.block)
        {
            w.FieldWriteBlockBegin();
            WriteTree(w, f.children);
            w.FieldWriteBlockEnd();
        }
        w.FieldWriteEnd();
    }
}

// Walks the parser along the tree that WriteTree wrote. It returns void because ASSERT checks need
// that, and so the count of values comes back through `checked`. A failed ASSERT leaves only the
// current level; the callers above go on.
void CheckTree(ZVyxFieldParser& p, const std::vector<Field>& fields, bool binary, int& checked)
{
    for (const Field& f : fields)
    {
        // BeginNext gives the next occurrence of the name, so fields that share a name are met in
        // the order of the tree.
        ASSERT_TRUE(p.BeginNext(f.name.c_str())) << f.name;
        int expectedCount = 0;
        for (const Value& v : f.values)
            expectedCount += (binary || !std::holds_alternative<Raw>(v)) ? 1 : 0;
        EXPECT_EQ(p.GetValueCount(), expectedCount) << f.name;
        for (const Value& v : f.values)
        {
            if (auto c = std::get_if<char>(&v))
            {
                EXPECT_EQ(p.ReadC(), *c);
            }
            else if (auto i = std::get_if<int32_t>(&v))
            {
                EXPECT_EQ(p.ReadI(), *i);
            }
            else if (auto l = std::get_if<int64_t>(&v))
            {
                EXPECT_EQ(p.ReadL(), *l);
            }
            else if (auto fl = std::get_if<float>(&v))
            {
                float got = p.ReadF();
                // Binary stores the exact bits, so the tolerance is zero. Text rounds to a limited
                // number of digits and is allowed a small error.
                EXPECT_NEAR(got, *fl, binary ? 0.0 : 1e-6);
            }
            else if (auto d = std::get_if<double>(&v))
            {
                double got = p.ReadD();
                // For text the tolerance grows with the value: about 1e-14 for 1.0 and 1e-8 for a
                // million. For 0.0 it is zero.
                EXPECT_NEAR(got, *d, binary ? 0.0 : std::fabs(*d) * 1e-14);
            }
            else if (auto s = std::get_if<std::string>(&v))
            {
                EXPECT_EQ(std::string(p.ReadS()), *s);
            }
            else if (auto r = std::get_if<Raw>(&v))
            {
                // In text the value was not written, so nothing may be read for it: a read here
                // would take the value that follows. The `continue` also skips the count below.
                if (!binary) continue;
                uint32_t n = 0;
                const void* bytes = p.ReadR(&n);
                ASSERT_EQ(n, r->bytes.size());
                // With no bytes there is nothing to compare, and the returned pointer is not
                // touched.
                EXPECT_TRUE(n == 0 || std::memcmp(bytes, r->bytes.data(), n) == 0);
            }
            ++checked;
        }
        EXPECT_EQ(p.GetRemain(), 0);
        EXPECT_EQ(p.IsBlock(), f.block) << f.name;
        if (f.block)
        {
            bool damaged = false;
            ZVyxFieldParser* child = p.CreateChild(&damaged);
            ASSERT_NE(child, nullptr) << f.name;
            CheckTree(*child, f.children, binary, checked);
            // The child is given up before the field is closed and before the next field of this
            // level is opened.
            p.DestroyChild();
        }
        p.End();
    }
}

} // namespace

// The parameter picks the encoding: 0 is little-endian binary, 1 is byte-swapped binary and 2 is
// text.
class ZVyxRoundTrip : public testing::TestWithParam<int>
{
};

TEST_P(ZVyxRoundTrip, FieldTreesComeBackEqual)
{
    bool binary = GetParam() != 2;
    bool swap = GetParam() == 1;
    Codec c(binary, swap);
    std::vector<Field> tree = SampleTree();
    WriteTree(c.writer, tree);
    // Only binary ends its top level with a null record; text simply ends.
    if (binary) c.writer.WriteNullRecord();
    ASSERT_EQ(c.errors.Code(), -1) << c.errors.Text();
    c.stream.Flush();
    // Reading starts behind the padding in binary and at zero in text, with the same byte order
    // the writer used.
    ZVyxFieldParser root(&c.stream, &c.errors, binary ? 27 : 0, c.stream.GetSize(), binary, swap, nullptr, 1);
    ASSERT_TRUE(root.Parse());
    int checked = 0;
    CheckTree(root, tree, binary, checked);
    // Guards against a comparison that passes because it saw nothing, such as an empty tree or a
    // walk that ended early.
    EXPECT_GT(checked, 1000);
    EXPECT_EQ(c.errors.Code(), -1) << c.errors.Text();
    if (binary)
    {
        // The parser has to end behind the closing null record, with no bytes left over.
        EXPECT_EQ(root.GetEndPosition(), c.stream.GetSize());
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, ZVyxRoundTrip, testing::Values(0, 1, 2),
                         [](const testing::TestParamInfo<int>& i) {
                             return std::string(i.param == 0   ? "BinaryLE"
                                                : i.param == 1 ? "BinaryBE"
                                                               : "Ascii");
                         });

TEST(ZVyxFieldParser, HandMadeBigEndianFixture)
{
    // A record "V" with 'I' 1 and 'D' 2.0, big-endian, after 27 bytes.
    Bytes b(27, 0);
    // The bytes are set by hand so that a mistake shared by writer and parser cannot hide. The
    // head takes 14 bytes and the values 5 + 9 = 14, so the record ends at 27 + 28 = 55.
    PutHead(b, 27 + 14 + 14, 2, 14, "V", true);
    b.insert(b.end(), {'I', 0, 0, 0, 1, 'D', 0x40, 0, 0, 0, 0, 0, 0, 0});
    PutNull(b);
    VectorStream s;
    s.mBytes = b;
    TestErrors e;
    ZVyxFieldParser p(&s, &e, 27, b.size(), true, true, nullptr, 1);
    ASSERT_TRUE(p.Parse());
    // The record is named "V": names are found regardless of case.
    ASSERT_TRUE(p.BeginNext("v"));
    // Asking for the type does not move on, so the read that follows still gets this value.
    EXPECT_EQ(p.GetType(), 'I');
    EXPECT_EQ(p.ReadI(), 1);
    EXPECT_EQ(p.ReadD(), 2.0);
}

TEST(ZVyxFieldParser, OccurrencesNamesAndTypedReads)
{
    Codec c;
    std::vector<Field> tree = {{"Model", {int32_t(1)}}, {"version", {int32_t(100)}}, {"Model", {int32_t(2)}},
                               {"Alpha", {int32_t(5)}}, {"Model", {int32_t(3)}},     {"beta", {double(1.5)}},
                               {"Int", {int32_t(4)}}};
    WriteTree(c.writer, tree);
    c.writer.WriteNullRecord();
    c.stream.Flush();
    ZVyxFieldParser p(&c.stream, &c.errors, 27, c.stream.GetSize(), true, false, nullptr, 1);
    ASSERT_TRUE(p.Parse());
    for (int i = 1; i <= 3; ++i)
    {
        ASSERT_TRUE(p.BeginNext("Model"));
        EXPECT_EQ(p.ReadI(), i);
        p.End();
    }
    // All three occurrences are used up, so a fourth is refused. Other names are not affected:
    // "version" is still found although it stands before the last Model in the file.
    EXPECT_FALSE(p.BeginNext("Model"));
    EXPECT_TRUE(p.BeginNext("VERSION"));
    std::vector<std::string> names;
    for (int i = 0; i < p.GetEntryCount(); ++i)
        names.push_back(p.GetEntryName(i));
    // Seven fields give five entries, one per name, sorted without regard to case; that puts
    // "beta" between "Alpha" and "Int".
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "Int", "Model", "version"}));
    EXPECT_EQ(p.GetInstanceCount(p.FindEntry("model")), 3);
    ASSERT_TRUE(p.BeginNext("Int"));
    EXPECT_EQ(p.ReadD(), 0.0); // a double read of an 'I' value is 0
    EXPECT_EQ(c.errors.Code(), -1);
    // Opens the field again by entry and occurrence, which puts the cursor back on its first
    // value.
    ASSERT_TRUE(p.Begin(p.FindEntry("Int"), 0));
    EXPECT_EQ(p.ReadL(), 0); // an 'L' read of an 'I' value is refused
    EXPECT_EQ(c.errors.Code(), 10);
    EXPECT_EQ(p.ReadI(), 0); // past the last value
    ASSERT_TRUE(p.BeginNext("beta"));
    // A float read accepts a 'D' value and converts it, and it works even though an error was
    // reported just before.
    EXPECT_FLOAT_EQ(p.ReadF(), 1.5f);
    // Starts the counting of occurrences afresh, so the next Model is the first one again.
    p.Rewind();
    ASSERT_TRUE(p.BeginNext("Model"));
    EXPECT_EQ(p.ReadI(), 1);
}

// A string copied into the caller's room: taken when it fits with its zero (the split form
// joined back), refused with nothing moved when it does not or is no string, so that the
// plain reads that follow still answer it.
TEST(ZVyxFieldParser, StringIntoRoomFitsOrLeavesTheCursor)
{
    struct Row
    {
        bool binary;
        size_t capacity; // for the first string of "Model::Cube", "abc", 7
        bool taken;
    };
    // "Model::Cube" has 11 characters and needs 12 bytes with its zero, so 12 is the smallest room
    // that works and 11 the largest that fails.
    const Row rows[] = {{true, 12, true}, {true, 11, false}, {true, 0, false},
                        {false, 12, true}, {false, 11, false}, {false, 0, false}};
    for (const Row& row : rows)
    {
        Codec c(row.binary);
        WriteTree(c.writer, {{"Line", {std::string("Model::Cube"), std::string("abc"), int32_t(7)}}});
        if (row.binary) c.writer.WriteNullRecord();
        c.stream.Flush();
        const uint64_t start = row.binary ? 27 : 0;
        ZVyxFieldParser p(&c.stream, &c.errors, start, c.stream.GetSize(), row.binary, false, nullptr, 1);
        const std::string where = std::string(row.binary ? "binary" : "ASCII") + " room " + std::to_string(row.capacity);
        ASSERT_TRUE(p.Parse()) << where;
        ASSERT_TRUE(p.BeginNext("Line")) << where;
        char room[16];
        // The filling shows whether a refused call has touched the room.
        std::memset(room, '#', sizeof room);
        EXPECT_EQ(p.ReadSInto(room, row.capacity), row.taken) << where;
        if (row.taken)
            EXPECT_STREQ(room, "Model::Cube") << where;
        else
        {
            EXPECT_EQ(room[0], '#') << where; // nothing written
            EXPECT_STREQ(p.ReadS(), "Model::Cube") << where;
        }
        // At the limit and one short of it for a plain string.
        EXPECT_FALSE(p.ReadSInto(room, 3)) << where;
        EXPECT_TRUE(p.ReadSInto(room, 4)) << where;
        EXPECT_STREQ(room, "abc") << where;
        if (row.binary)
        {
            EXPECT_FALSE(p.ReadSInto(room, sizeof room)) << where; // an 'I' value is left to ReadI
            EXPECT_EQ(p.ReadI(), 7) << where;
        }
        else
            EXPECT_TRUE(p.ReadSInto(room, sizeof room) && std::strcmp(room, "7") == 0) << where;
        EXPECT_FALSE(p.ReadSInto(room, sizeof room)) << where; // past the last value
        // A refusal is an answer and not an error, so the caller can go on to another read.
        EXPECT_EQ(c.errors.Code(), -1) << where;
    }
}

TEST(ZVyxFieldParser, AsciiTokens)
{
    // Outside quotes, spaces and commas both part values; inside quotes they do not, nor does a
    // brace open a block. A comma at the end of a line carries the list on to the next one, "" is
    // one empty value, and the @ in "12@" is an ordinary character.
    struct Case
    {
        const char* text;
        const char* name;
        std::vector<std::string> values;
    } cases[] = {
        {"A: a b,c\n", "A", {"a", "b", "c"}},
        {"A: \"a b\"\n", "A", {"a b"}},
        {"Lcl Translation: 1,2,3\n", "Lcl Translation", {"1", "2", "3"}},
        {"\"Take 001\": \"x\"\n", "Take 001", {"x"}},
        {"S: \"with { brace\"\n", "S", {"with { brace"}},
        {"W: 1,2,\n    3,4\n", "W", {"1", "2", "3", "4"}},
        {"E: \"\"\n", "E", {""}},
        {"F: 12@\n", "F", {"12@"}},
    };
    for (const Case& k : cases)
    {
        VectorStream s;
        s.mBytes.assign(k.text, k.text + std::strlen(k.text));
        TestErrors e;
        ZVyxFieldParser p(&s, &e, 0, s.mBytes.size(), false, false, nullptr, 1);
        ASSERT_TRUE(p.Parse()) << k.text;
        ASSERT_TRUE(p.BeginNext(k.name)) << k.text;
        EXPECT_FALSE(p.IsBlock()) << k.text;
        std::vector<std::string> got;
        // ReadS returns any text token as written, numbers included, so the list shows exactly how
        // the line was split.
        while (p.GetRemain() > 0)
            got.push_back(p.ReadS());
        EXPECT_EQ(got, k.values) << k.text;
    }
}

// A negative zero, written or flushed from a tiny negative, reads back negative, as in binary.
TEST(ZVyxFieldParser, AsciiZerosKeepTheirSign)
{
    // 1e-320 and 4.9e-324 lie below the smallest normal double, about 2.2e-308, and are expected
    // to be read as zero with their sign kept.
    struct Case
    {
        const char* text;
        bool negative;
    } cases[] = {
        {"-0", true}, {"-0.0", true}, {"-0e0", true}, {"-1e-320", true}, {"-4.9e-324", true},
        {"0", false}, {"0.0", false}, {"1e-320", false}, {"+0", false},
    };
    for (const Case& k : cases)
        for (int way = 0; way < 3; ++way) // one double, a run of doubles, one float
        {
            const std::string text = std::string("D: ") + k.text + "\n";
            VectorStream s;
            s.mBytes.assign(text.begin(), text.end());
            TestErrors e;
            ZVyxFieldParser p(&s, &e, 0, s.mBytes.size(), false, false, nullptr, 1);
            ASSERT_TRUE(p.Parse()) << k.text;
            ASSERT_TRUE(p.BeginNext("D")) << k.text;
            // Starts away from zero, so a read that left the variable alone would fail the check.
            double d = 1.0;
            if (way == 0) d = p.ReadD();
            if (way == 1)
            {
                EXPECT_EQ(p.ReadDoubles(&d, 1), 1u) << k.text;
            }
            if (way == 2) d = p.ReadF();
            // A negative zero equals 0.0 in a comparison, so this line checks only the size and
            // the sign bit needs its own check.
            EXPECT_EQ(d, 0.0) << k.text << " way " << way;
            EXPECT_EQ(std::signbit(d), k.negative) << k.text << " way " << way;
        }
}

TEST(ZVyxFieldParser, AsciiBlocksAndForgedOffsets)
{
    const char* text = "; VYX 6.0.0 project file\n"
                       "Model: \"Model::Cube\", \"Mesh\" {\n"
                       "    Version: 232\n"
                       "    Inner:  {\n"
                       "        X: 1\n"
                       "    }\n"
                       "}\n"
                       "Forged: 1 5@\n"
                       "After: 2\n";
    VectorStream s;
    s.mBytes.assign(text, text + std::strlen(text));
    TestErrors e;
    ZVyxFieldParser p(&s, &e, 0, s.mBytes.size(), false, false, nullptr, 1);
    ASSERT_TRUE(p.Parse());
    EXPECT_EQ(p.GetEntryCount(), 3);
    // Forged stands after Model in the text but can be opened first, as fields are looked up by
    // name and not by place.
    ASSERT_TRUE(p.BeginNext("Forged"));
    EXPECT_FALSE(p.IsBlock());
    EXPECT_EQ(p.ReadI(), 1);
    // The "5@" after the number must stay a plain value and must not be taken as a position or as
    // the start of a block.
    EXPECT_STREQ(p.ReadS(), "5@");
    ASSERT_TRUE(p.BeginNext("Model"));
    EXPECT_STREQ(p.ReadS(), "Model::Cube");
    ASSERT_TRUE(p.IsBlock());
    bool damaged;
    ZVyxFieldParser* child = p.CreateChild(&damaged);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetEntryCount(), 2);
    EXPECT_EQ(child->BeginNext("Version") ? child->ReadI() : -1, 232);
    ASSERT_TRUE(child->BeginNext("Inner"));
    // Inner has a brace but no values: a block does not count as one.
    EXPECT_EQ(child->GetValueCount(), 0);
    ZVyxFieldParser* inner = child->CreateChild(&damaged);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->BeginNext("X") ? inner->ReadI() : -1, 1);
    // A child parser sees only the fields inside its own braces, so a name from the top level is
    // not found.
    EXPECT_FALSE(inner->BeginNext("After"));
}

// ---------------------------------------------------------------------------------------------
// Damaged input.

namespace
{
// A small valid file of 134 bytes: 27 of padding; A with a 14-byte head, 21 bytes of values, the
// 23-byte record B and a null record; C with 23 bytes; and the closing null record. The tests
// below damage it at known places, so a change here moves the offsets they use.
Bytes SmallGolden()
{
    Codec c;
    c.writer.FieldWriteBegin("A");
    c.writer.WriteI(7);
    c.writer.WriteS("Model::Cube", 11);
    c.writer.FieldWriteBlockBegin();
    c.writer.FieldWriteBegin("B");
    c.writer.WriteD(2.5);
    c.writer.FieldWriteEnd();
    c.writer.FieldWriteBlockEnd();
    c.writer.FieldWriteEnd();
    c.writer.FieldWriteBegin("C");
    c.writer.WriteL(9);
    c.writer.FieldWriteEnd();
    c.writer.WriteNullRecord();
    return c.Finish();
}

// Parses the whole tree, entering every block and reading every value.
bool ParseAll(ZVyxFieldParser& p, int depth = 0)
{
    // Goes through entries and their occurrences, not through the file's order, and stops at the
    // first refusal. Damage inside a block may show only when the block is entered, so Parse alone
    // would not be enough.
    for (int i = 0; i < p.GetEntryCount(); ++i)
        for (int k = 0; k < p.GetInstanceCount(i); ++k)
        {
            if (!p.Begin(i, k)) return false;
            while (p.GetRemain() > 0)
            {
                switch (p.GetType())
                {
                case 'S':
                    p.ReadS();
                    break;
                case 'D':
                    p.ReadD();
                    break;
                // Letters without a case of their own go through ReadI, such as the 'L' value of
                // C. The result does not matter, but the read has to pass the value, or the loop
                // would never end.
                default:
                    p.ReadI();
                }
            }
            if (p.IsBlock())
            {
                bool damaged;
                ZVyxFieldParser* child = p.CreateChild(&damaged);
                if (!child) return false;
                bool ok = ParseAll(*child, depth + 1);
                // The child is given up before the result is looked at, so a failure below leaves
                // none open on the way out.
                p.DestroyChild();
                if (!ok) return false;
            }
        }
    return true;
}

bool ParseBytes(const Bytes& b, bool binary = true)
{
    VectorStream s;
    s.mBytes = b;
    TestErrors e;
    ZVyxFieldParser p(&s, &e, binary ? 27 : 0, b.size(), binary, false, nullptr, 1);
    return p.Parse() && ParseAll(p);
}
} // namespace

TEST(ZVyxFieldParser, TruncatedAtEveryByteFailsCleanly)
{
    Bytes golden = SmallGolden();
    // The undamaged file has to parse first; otherwise every cut below would fail for the wrong
    // reason.
    ASSERT_TRUE(ParseBytes(golden));
    // Tries all lengths from 27, where nothing follows the padding, to 133, where only the last
    // byte of the closing null record is missing.
    for (size_t n = 27; n < golden.size(); ++n)
        EXPECT_FALSE(ParseBytes(Bytes(golden.begin(), golden.begin() + long(n)))) << n;
}

TEST(ZVyxFieldParser, DamagedRecordsAreRefused)
{
    Bytes golden = SmallGolden();
    // Layout: A at 27 (name 1, values 5 + 16), its block B at 27+14+21, C after A's block.
    const size_t a = 27, aValues = a + 14, b = aValues + 21;
    // In a head the end offset stands at +0, the count at +4, the length of the values at +8 and
    // the name's length at +12. A's values start at 41. The string's count stands at aValues + 6,
    // behind the 5 bytes of the 'I' value and the letter 'S'. B starts at 62 and has to end before
    // A does, at 98.
    struct Case
    {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"end offset backwards", a, {20, 0, 0, 0}},
        {"end offset past the file", a, {0xFF, 0xFF, 0, 0}},
        {"bad letter", aValues, {'Q'}},
        {"count larger than the list", a + 4, {40, 0, 0, 0}},
        {"count with empty list", a + 8, {0, 0, 0, 0}},
        {"count 0 with values", a + 4, {0, 0, 0, 0}},
        {"list longer than record", a + 8, {0xF0, 0, 0, 0}},
        {"string count past the list", aValues + 6, {0x40, 0, 0, 0}},
        {"child end past parent", b, {0xF0, 0, 0, 0}},
        {"name past record", a + 12, {0xFF}},
    };
    for (const Case& k : cases)
    {
        Bytes d = golden;
        // The bytes are replaced in place, so the size and all other offsets stay right and the
        // refusal comes from this one field.
        std::copy(k.bytes.begin(), k.bytes.end(), d.begin() + long(k.at));
        EXPECT_FALSE(ParseBytes(d)) << k.what;
    }
}

TEST(ZVyxFieldParser, NestingBeyond200LevelsIsRefused)
{
    for (int levels : {200, 201})
    {
        std::string text;
        // The innermost "X: 1" is a level of its own, so levels - 1 blocks are enough: 199 blocks
        // and X make 200, which is still allowed.
        for (int i = 0; i < levels - 1; ++i)
            text += "L: {\n";
        text += "X: 1\n";
        for (int i = 0; i < levels - 1; ++i)
            text += "}\n";
        Bytes b(text.begin(), text.end());
        EXPECT_EQ(ParseBytes(b, false), levels == 200) << levels;
    }
    // The same in binary, made by hand: records with blocks, each holding the next.
    for (int levels : {200, 201})
    {
        Bytes b(27, 0);
        // One 14-byte head per block and one 13-byte null record per level, the top level
        // included. For 200 levels that is 27 + 2786 + 2600 = 5413.
        size_t total = 27 + size_t(levels - 1) * 14 + size_t(levels) * 13;
        // All heads stand in a row and all null records follow them, so each record ends 13 bytes
        // before the one around it. With 200 levels the outermost ends at 5400, before the last
        // null record, and the innermost at 2826, behind its own.
        for (int i = 0; i < levels - 1; ++i)
            PutHead(b, uint32_t(total - size_t(i + 1) * 13), 0, 0, "L");
        for (int i = 0; i < levels; ++i)
            PutNull(b);
        EXPECT_EQ(ParseBytes(b), levels == 200) << levels;
    }
}

TEST(ZVyxBinaryWriter, PositionsAndSizesAt4GiBAreRefused)
{
    // The field is 19 bytes long. Started 19 below 0xFFFFFFFF it ends exactly there, the largest
    // offset a 32-bit word holds; one byte later its end would be 2^32 and could not be stored.
    struct Case
    {
        const char* what;
        uint64_t start;
        int code;
    } cases[] = {
        {"ends right below 4 GiB", 0xFFFFFFFFull - 19, -1},
        {"passes 4 GiB", 0xFFFFFFFFull - 18, 11},
    };
    for (const Case& k : cases)
    {
        PositionedWriter p(k.start);
        p.writer.FieldWriteBegin("A"); // 14 bytes
        p.writer.WriteI(1);            // 5 bytes
        p.writer.FieldWriteEnd();      // no bytes; checks the position the field ends at
        EXPECT_EQ(p.errors.Code(), k.code) << k.what;
    }
    // A raw value whose count does not fit the 32-bit word: refused before its bytes are read.
    Codec c;
    c.writer.FieldWriteBegin("R");
    const char byte = 0;
    // Only one byte stands behind the pointer, so the size has to be refused before anything is
    // read from it.
    EXPECT_FALSE(c.writer.WriteR(&byte, int64_t(1) << 32));
    EXPECT_EQ(c.errors.Code(), 10);
    // Only the padding and the head of R are there: no letter and no count went out before the
    // refusal.
    EXPECT_EQ(c.Finish().size(), 27u + 14);
}

// Bulk reads copy runs eight values at a time: a run broken by another letter at every place in
// and around such a group, read with every chunk size, in both byte orders, gives what reads
// one by one give, and stops at the other letter.
TEST(ZVyxFieldParser, BulkRunsBreakWhereOneByOneReadsWould)
{
    for (bool swap : {false, true})
        for (uint32_t breakAt = 0; breakAt <= 19; ++breakAt)
        {
            Codec c(true, swap);
            const uint32_t count = 24;
            for (const char* name : {"D", "F", "I", "L"})
            {
                c.writer.FieldWriteBegin(name);
                for (uint32_t i = 0; i < count; ++i)
                {
                    if (i == breakAt) c.writer.WriteC('x');
                    // The steps of 1.25e10 go past 32 bits from the first value on, so the 'L'
                    // values use their upper half too, and a swap of the wrong width would show.
                    const double v = (i + 1) * -1.25e10 + i;
                    switch (name[0])
                    {
                    case 'D': c.writer.WriteD(v); break;
                    case 'F': c.writer.WriteF(float(v)); break;
                    case 'I': c.writer.WriteI(int32_t(i * 1000003) - 7); break;
                    default: c.writer.WriteL(int64_t(v)); break;
                    }
                }
                c.writer.FieldWriteEnd();
            }
            c.writer.WriteNullRecord();
            c.stream.Flush();
            ZVyxFieldParser p(&c.stream, &c.errors, 27, c.stream.GetSize(), true, swap, nullptr, 1);
            ASSERT_TRUE(p.Parse());
            // Gives the chunks 1, 4, 7, 10, 13 and 16, on both sides of a group of eight and none
            // above the 17 places of the buffer.
            for (uint32_t chunk = 1; chunk <= 17; chunk += 3)
            {
                // Each run read in chunks up to the letter, the letter, the rest.
                auto check = [&](const char* name, auto one, auto bulk)
                {
                    using T = decltype(one());
                    std::vector<T> expected, got;
                    ASSERT_TRUE(p.BeginNext(name));
                    // Reads count + 1 values, the 24 of the run and the letter among them. As
                    // breakAt stays below count, the letter is always met.
                    for (uint32_t i = 0; i <= count; ++i)
                        if (i == breakAt)
                            EXPECT_EQ(p.ReadC(), 'x');
                        else
                            expected.push_back(one());
                    // Closes the field without using up its occurrence: the field exists once, yet
                    // BeginNext has to find it again for the next chunk size.
                    p.CloseOpen();
                    ASSERT_TRUE(p.Begin(p.FindEntry(name), 0));
                    for (int part = 0; part < 2; ++part)
                    {
                        T buffer[17];
                        // A bulk read returns 0 both in front of another letter and at the end of
                        // the values, which ends the loop in either part. With breakAt 0 the very
                        // first call returns 0.
                        while (uint32_t n = bulk(buffer, chunk))
                            got.insert(got.end(), buffer, buffer + n);
                        EXPECT_EQ(got.size(), part == 0 ? breakAt : count) << name << breakAt << chunk;
                        if (part == 0)
                        {
                            // A bulk read does not pass the letter it stopped at, so it has to be
                            // read here before the second part can go on.
                            EXPECT_EQ(p.ReadC(), 'x');
                        }
                    }
                    EXPECT_EQ(p.GetRemain(), 0);
                    EXPECT_EQ(got, expected) << name << " break " << breakAt << " chunk " << chunk;
                    p.CloseOpen();
                };
                check("D", [&] { return p.ReadD(); }, [&](double* o, uint32_t n) { return p.ReadDoubles(o, n); });
                check("F", [&] { return p.ReadF(); }, [&](float* o, uint32_t n) { return p.ReadFloats(o, n); });
                check("I", [&] { return p.ReadI(); }, [&](int32_t* o, uint32_t n) { return p.ReadInts(o, n); });
                check("L", [&] { return p.ReadL(); }, [&](int64_t* o, uint32_t n) { return p.ReadLongs(o, n); });
            }
            // Stopping in front of another letter is a normal end of a run and must not have set
            // an error.
            EXPECT_EQ(c.errors.Code(), -1);
        }
}
