/*
 * Checks the helpers under the COLLADA reader and writer: scanners that move a cursor through
 * numbers, tokens, colours and matrices, the printing of doubles, and the builders and finders
 * that work on xmlNode trees. The scanner and printing tests mostly run a table of input and
 * expected output, while the builder tests grow a TestDocument and compare the dumped XML
 * character for character. Expected texts are exact, blanks and line ends included, so a change in
 * spacing shows here first. The last test turns to the schema validator itself, as the writer
 * tests depend on its verdict.
 */
#include "sdk/formats/collada/ZDaeDocument.h"

#include "tests/sdk/formats/collada/ColladaTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <clocale>
#include <string>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace vyxplugins_200602;
using vyxtest::TestDocument;

namespace
{
struct ScanCase
{
    // One cursor runs through the text for both lists, reals first and then integers, so a row
    // that filled both would read its integers after its reals.
    const char* text;
    std::vector<double> reals; // what successive real scans give
    std::vector<int> ints;     // what successive integer scans give
};

// The odd rows pin down lenient scanning. In "1.2.3" the digits run on and the last point sets the
// scale, giving 12.3; a leading plus gives 0 and its token is still consumed, so the next scan
// finds 7; "1,5" stops counting at the comma, but the rest of the token is skipped. An integer
// scan passes over a point, so "1.5" gives 15. Values too large end at HUGE_VAL, INT_MAX or
// INT_MIN.
const ScanCase kScanCases[] = {
    {"1.5e3", {1500.0}, {}},
    {"-2.5", {-2.5}, {}},
    {"1e-2", {0.01}, {}},
    {".5", {0.5}, {}},
    {"5.", {5.0}, {}},
    {"1.2.3", {12.3}, {}},
    {"+1 7", {0.0, 7.0}, {}},
    {"1,5 2", {1.0, 2.0}, {}},
    {"  \r\n\t3\r\n4", {3.0, 4.0}, {}},
    {"1e999999 1", {HUGE_VAL, 1.0}, {}},
    {"12 -3", {}, {12, -3}},
    {"1.5", {}, {15}},
    {"99999999999999999999 -99999999999999999999", {}, {INT_MAX, INT_MIN}},
};

TEST(DaeScanner, ReadsNumbersAsTheDocumentLayerDoes)
{
    for (const ScanCase& c : kScanCases)
    {
        const char* cursor = c.text;
        for (double expected : c.reals)
            EXPECT_DOUBLE_EQ(DaeParseFloat(cursor), expected) << c.text;
        for (int expected : c.ints)
            EXPECT_EQ(DaeParseInt(cursor), expected) << c.text;
        EXPECT_EQ(*cursor, '\0') << c.text << ": the cursor ends past the last token";
    }
}

TEST(DaeScanner, TokensColoursAndArrays)
{
    const char* cursor = "  alpha\tbeta\n";
    EXPECT_STREQ(DaeParseToken(cursor).Buffer(), "alpha");
    EXPECT_STREQ(DaeParseToken(cursor).Buffer(), "beta");
    // A scan at the end of the text gives an empty token, which is how a caller can tell that
    // nothing is left.
    EXPECT_STREQ(DaeParseToken(cursor).Buffer(), "");

    // Missing components read as 1: three numbers leave alpha at 1.0, and an empty text gives 1.0
    // for red as well.
    const ZgeRGBAVector three = DaeParseColor("0.1 0.2 0.3");
    const ZgeRGBAVector four = DaeParseColor("0.1 0.2 0.3 0.4");
    const ZgeRGBAVector none = DaeParseColor("");
    EXPECT_DOUBLE_EQ(three.mData[3], 1.0);
    EXPECT_DOUBLE_EQ(four.mData[3], 0.4);
    EXPECT_DOUBLE_EQ(none.mData[0], 1.0);

    // Items held are overwritten in order, more are appended, fewer leave the rest as they were.
    ZDynamicArrayTemplate<double> values;
    // Two items are held before three are parsed, so 1 and 2 overwrite the nines and 3 is
    // appended. Parsing "4" afterwards changes index 0 and returns 1 while the array still holds
    // three items: the returned count, not the array's, says how many were read.
    values.Add(9.0);
    values.Add(9.0);
    EXPECT_EQ(DaeParseDoubleArray("1 2 3", values), 3);
    ASSERT_EQ(values.GetCount(), 3);
    EXPECT_EQ(DaeParseDoubleArray("4", values), 1);
    EXPECT_EQ(values[0], 4.0);
    EXPECT_EQ(values[2], 3.0);
    ZDynamicArrayTemplate<int> ints;
    // A null text counts as an empty one and gives no items.
    EXPECT_EQ(DaeParseIntArray(nullptr, ints), 0);
    EXPECT_EQ(DaeParseIntArray("0 1 1 2", ints), 4);
    EXPECT_EQ(ints[3], 2);
}

TEST(DaeNumbers, FixedFormWithoutANegativeZero)
{
    const struct
    {
        // Six decimals are printed, and the sign is judged after rounding: -4e-7 rounds to zero
        // and loses its minus, while -6e-7 rounds to -0.000001 and keeps it.
        double value;
        const char* text;
    } cases[] = {{0.0, "0.000000"}, {-0.0, "0.000000"}, {-4e-7, "0.000000"}, {-6e-7, "-0.000001"},
                 {1.4994708994708995, "1.499471"}, {-2.5, "-2.500000"}, {1e20, "100000000000000000000.000000"},
                 {HUGE_VAL, "INF"}, {-HUGE_VAL, "-INF"}, {std::nan(""), "NaN"},
                 // After a long number the digits it left behind must not count.
                 {1e20, "100000000000000000000.000000"}, {-4e-7, "0.000000"}};
    for (const auto& c : cases) EXPECT_EQ(DaeDoubleText(c.value), c.text) << c.value;
}

TEST(DaeNumbers, PointWhateverTheLocale)
{
    // The name is copied into a string because a later setlocale call may overwrite the storage
    // its pointer refers to.
    const std::string saved = setlocale(LC_NUMERIC, nullptr);
    if (!setlocale(LC_NUMERIC, "de_DE.UTF-8") && !setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    // The number is printed under the comma locale, and the locale is put back before the check,
    // so other tests run with the one they expect.
    const DaeText text = DaeDoubleText(2.5);
    setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text, "2.500000");
}

TEST(DaeMatrix, IsTransposedBothWays)
{
    // The text is row by row, with the translation 5, 6, 7 at the ends of the first three rows. In
    // memory it stands at elements 12 to 14, so element 3 must be 0. Printing transposes again,
    // which gives the row order back.
    const char* text = "1 0 0 5 0 1 0 6 0 0 1 7 0 0 0 1";
    ZgeAffineMatrix m;
    const char* cursor = text;
    DaeParseMatrix(cursor, m);
    EXPECT_EQ(m.mData[12], 5.0);
    EXPECT_EQ(m.mData[13], 6.0);
    EXPECT_EQ(m.mData[14], 7.0);
    EXPECT_EQ(m.mData[3], 0.0);
    EXPECT_EQ(DaeMatrixToText(m), "1.000000 0.000000 0.000000 5.000000 0.000000 1.000000 0.000000 6.000000 "
                                  "0.000000 0.000000 1.000000 7.000000 0.000000 0.000000 0.000000 1.000000\n");
}

TEST(DaeBuild, ArrayTexts)
{
    TestDocument doc;
    std::vector<double> values;
    // Seventeen values are one more than the sixteen a line takes, so the last one stands on a
    // line of its own.
    for (int i = 0; i < 17; ++i) values.push_back(i);
    xmlNode* array = DaeAddFloatArrayOfDoubles(doc.root, "a-array", values.data(), 17);
    std::string expected = "\n";
    for (int i = 0; i < 16; ++i) expected += std::to_string(i) + ".000000" + (i < 15 ? " " : "\n");
    expected += "16.000000\n";
    EXPECT_EQ(DaeGetContent(array).Buffer(), expected);
    EXPECT_STREQ(DaeGetAttribute(array, "count").Buffer(), "17");

    // Names of 30 characters: the running length passes 70 at the third, which starts a line.
    const std::string a(30, 'a'), b(30, 'b'), c(30, 'c'), d(30, 'd');
    ZStringList names;
    for (const std::string* name : {&a, &b, &c, &d}) names.Add(name->c_str());
    xmlNode* nameArray = DaeAddNameArray(doc.root, "n-array", names);
    // A blank goes before the first name of the text but not before a name that starts a later
    // line, hence the uneven expected string.
    EXPECT_EQ(DaeGetContent(nameArray).Buffer(), "\n " + a + " " + b + "\n" + c + " " + d + "\n");
    EXPECT_STREQ(reinterpret_cast<const char*>(nameArray->name), "Name_array");
}

TEST(DaeBuild, AccessorsParamsAndColours)
{
    TestDocument doc;
    // A stride of 1 is not written, and a null list of names gives one param without a name
    // attribute.
    xmlNode* one = DaeAddAccessor(doc.root, "#s-array", 4, 1, nullptr, 0, "float");
    EXPECT_EQ(TestDocument::Dump(one),
              "<accessor source=\"#s-array\" count=\"4\"><param type=\"float\"/></accessor>");
    const char* const names[] = {"X", "Y", "Z"};
    xmlNode* three = DaeAddAccessor(doc.root, "#v-array", 2, 3, names, 3, "float");
    EXPECT_EQ(TestDocument::Dump(three), "<accessor source=\"#v-array\" count=\"2\" stride=\"3\"><param name=\"X\" "
                                         "type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" "
                                         "type=\"float\"/></accessor>");
    xmlNode* color = DaeAddSidColor(doc.root, "diffuse", 1.0, 0.5, 0.25, 1.0);
    // The two blanks after the first number belong to the expected text.
    EXPECT_EQ(TestDocument::Dump(color),
              "<diffuse><color sid=\"diffuse\">1.000000  0.500000 0.250000 1.000000</color></diffuse>");
    xmlNode* value = DaeAddSidFloat(doc.root, "transparency", 0.75);
    EXPECT_EQ(TestDocument::Dump(value),
              "<transparency><float sid=\"transparency\">0.750000</float></transparency>");
}

TEST(DaeFind, ByIdNameAndUrl)
{
    TestDocument doc;
    xmlNode* empty = DaeAddChild(doc.root, "a");
    DaeSetAttribute(empty, "id", "");
    DaeSetAttribute(empty, "name", "");
    xmlNode* x = DaeAddChild(doc.root, "b");
    DaeSetAttribute(x, "id", "x");
    DaeSetAttribute(x, "url", "scene.dae#cam");
    // An empty id matches nothing although a child carries one, whereas an empty name does find
    // its child below. The two finders differ here on purpose of the expected values, so merging
    // them would break one of the checks.
    EXPECT_EQ(DaeFindChildById(doc.root, ""), nullptr);
    EXPECT_EQ(DaeFindChildById(doc.root, "x"), x);
    EXPECT_EQ(DaeFindChildByName(doc.root, ""), empty);
    EXPECT_EQ(DaeFindChild(doc.root, "b"), x);
    EXPECT_EQ(DaeFindChild(nullptr, "b"), nullptr);
    EXPECT_TRUE(DaeGetAttribute(x, "missing").IsEmpty());

    const struct
    {
        const char* url;
        const char* fragment;
    } cases[] = {{"#geom1", "geom1"}, {"scene.dae#cam", "cam"}, {"scene.dae", ""}};
    for (const auto& c : cases)
    {
        DaeSetAttribute(x, "url", c.url);
        const DaeUrl url = DaeGetUrl(x);
        EXPECT_STREQ(url.url.Buffer(), c.url);
        EXPECT_STREQ(url.fragment.Buffer(), c.fragment);
    }
}
} // namespace

namespace
{
// The schema check the writer tests rely on sees a fault the writer once had.
TEST(ColladaSchema, RefusesAnAccessorWithAnId)
{
    if (!vyxtest::HaveColladaSchema()) GTEST_SKIP() << "no COLLADA schema in the samples";
    // The text is a printf format whose %s takes the attribute under test, so a percent sign added
    // elsewhere in it would be read as another conversion.
    const char* text = R"(<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<asset><created>2026-01-01T00:00:00Z</created><modified>2026-01-01T00:00:00Z</modified></asset>
<library_geometries><geometry id="g"><mesh><source id="s"><float_array id="s-array" count="1">1</float_array>
<technique_common><accessor %s source="#s-array" count="1"><param type="float"/></accessor></technique_common>
</source><vertices id="v"><input semantic="POSITION" source="#s"/></vertices></mesh></geometry></library_geometries>
</COLLADA>)";
    // The run without the attribute is the control: it must validate, so that the refusal of the
    // second document can come from the id alone.
    for (const char* attribute : {"", "id=\"s-accessor\""})
    {
        char buffer[2048];
        std::snprintf(buffer, sizeof buffer, text, attribute);
        xmlDoc* doc = xmlReadMemory(buffer, static_cast<int>(std::strlen(buffer)), "t.dae", nullptr, XML_PARSE_NONET);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(vyxtest::ColladaSchemaErrors(doc).empty(), *attribute == '\0') << attribute;
        xmlFreeDoc(doc);
    }
}
} // namespace
