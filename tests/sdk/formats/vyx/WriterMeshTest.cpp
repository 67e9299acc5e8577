// Mesh records of the VYX 6 writer: vertices through the pivot, polygon vertex indices with
// their end marks, layer element records by kind and reference mode, layers, and the material
// and texture index translation. Expected fields are laid by hand.
#include "WriterFixture.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxTexture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Builds a scene holding one mesh node, writes it through the VYX 6 writer and compares the mesh's
// model record with fields laid by hand. Points, Polygon and Layer fill the mesh; Record() then
// writes the scene and cuts out the part to compare, so a test edits mMesh first and calls
// Record() after. Each call to Record() writes the scene anew, which lets a test change the same
// mesh and look again. The test of long arrays reads whole files back through FieldValues instead,
// because binary output has no text lines and long text lists wrap.
class WriterMeshTest : public vyxtest::WriterFixture
{
protected:
    // The base fixture's SetUp comes first, since the lines after it already use mScene and
    // mManager.
    void SetUp() override
    {
        WriterFixture::SetUp();
        mNode = AddNode(mScene->GetRootNode(), "Cube");
        mMesh = mManager->CreateMesh();
        mNode->SetNodeAttribute(mMesh);
    }
    // Point i is (i, 10i, -i), so a written number tells which point and axis it came from: point
    // 2 writes as 2,20,-2. The fourth component does not appear in the Vertices field. A failed
    // ASSERT in here leaves only this helper; the calling test goes on.
    void Points(int count)
    {
        ASSERT_TRUE(mMesh->InitControlPoints(count));
        for (int i = 0; i < count; ++i)
            mMesh->GetControlPoints()[i] = ZgeTVector(i, 10 * i, -i, 1.0);
    }
    // Takes control point indices without end marks. The mark is made by the writer, which writes
    // a polygon's last corner v as ~v.
    void Polygon(std::initializer_list<int> corners)
    {
        mMesh->BeginPolygon();
        for (int v : corners)
            mMesh->AddPolygon(v);
        mMesh->EndPolygon();
    }
    // Asking for a layer also creates the missing ones below it, so Layer(2) on a mesh with a
    // single layer adds layers 1 and 2.
    ZVyxLayer* Layer(int index)
    {
        while (mMesh->GetLayerCount() <= index)
            mMesh->CreateLayer();
        return mMesh->GetLayer(index);
    }
    // The mesh's model record, from its first field after the properties block.
    std::string Record()
    {
        const std::string model = Block(Write(), "Model: \"Model::Cube\"");
        // The eight leading spaces and the line end belong to the match, so the cut falls right at
        // the start of the next field.
        const std::string culling = "        Culling: \"CullingOff\"\n";
        const size_t at = model.find(culling);
        // Without the culling line the whole block comes back and the failed comparison shows it.
        // The case has to be caught: npos plus the length wraps round to a small offset and would
        // cut at a wrong place.
        return at == std::string::npos ? model : model.substr(at + culling.size());
    }
    // Takes the elements off a layer so that a test can put a single kind on it again. Each
    // element is deleted before its pointer is set to null, so the layer keeps no pointer to a
    // freed element; for a kind that is absent, deleting null does nothing.
    static void ClearLayer(ZVyxLayer* layer)
    {
        delete layer->GetNormals();
        layer->SetNormals(nullptr);
        delete layer->GetMaterials();
        layer->SetMaterials(nullptr);
        delete layer->GetTextures();
        layer->SetTextures(nullptr);
        delete layer->GetPolygonGroups();
        layer->SetPolygonGroups(nullptr);
        delete layer->GetUVs();
        layer->SetUVs(nullptr);
        delete layer->GetVertexColors();
        layer->SetVertexColors(nullptr);
    }
    // Both are set in SetUp, so each test has a node and a mesh of its own. The fixture itself
    // deletes neither.
    ZVyxNode* mNode = nullptr;
    ZVyxMesh* mMesh = nullptr;
};
} // namespace

TEST_F(WriterMeshTest, TriangleAndQuadGiveEndMarkedIndices)
{
    Points(6);
    Polygon({0, 1, 2});
    Polygon({2, 3, 4, 5});
    // The triangle 0,1,2 becomes 0,1,-3, as ~2 is -3, and the quad 2,3,4,5 becomes 2,3,4,-6. The
    // complement can mark index 0 as well, giving -1, where a plain minus sign would leave it
    // unmarked.
    EXPECT_EQ(Record(), "        Vertices: 0,0,0,1,10,-1,2,20,-2,3,30,-3,4,40,-4,5,50,-5\n"
                        "        PolygonVertexIndex: 0,1,-3,2,3,4,-6\n"
                        "        GeometryVersion: 124\n"
                        "    }\n");
}

TEST_F(WriterMeshTest, PolygonRecordsEditedPastTheCornersWriteMinusOneAndEmptyOnesAreLeftOut)
{
    // The second polygon's record is edited through the polygon array; corners outside the
    // corner array read as -1 (the last of a polygon end-marked: ~-1 is 0).
    struct Row
    {
        // The values put into the second polygon's record, and the whole index list expected. The
        // list opens with 0,1,-3 in every row, from the untouched triangle. The corner array is
        // 0,1,2,2,3,4,5, so first 4 and size 2 pick 3 and 4, written as 3,-5; first 5 and size 3
        // pick 4, 5 and one corner outside, written as 4,5,0.
        int first, size;
        const char* indices;
    } const rows[] = {
        {4, 2, "0,1,-3,3,-5"},       // inside: corners 4 and 5 of 7
        {5, 3, "0,1,-3,4,5,0"},      // one past the end
        {7, 1, "0,1,-3,0"},          // starts at the end
        {1 << 30, 2, "0,1,-3,-1,0"}, // far past it
        {-5, 1, "0,1,-3,0"},         // before the start
        {0, 0, "0,1,-3"},            // no corners: left out
    };
    Points(6);
    Polygon({0, 1, 2});
    Polygon({2, 3, 4, 5});
    // It stands third in the polygon array, so entry 1, which the rows edit, is still the quad.
    // With no last corner it has nothing that could carry an end mark.
    mMesh->BeginPolygon(); // an empty polygon: left out
    mMesh->EndPolygon();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.indices);
        // Only the record changes; the seven corners stay as they are, so the rows do not depend
        // on each other.
        mMesh->GetPolygonArray()[1].mFirst = row.first;
        mMesh->GetPolygonArray()[1].mSize = row.size;
        const std::string record = Record();
        // The field name in front and the line end behind pin the list on both sides, so a missing
        // or an extra corner fails the search.
        const std::string expected = std::string("        PolygonVertexIndex: ") + row.indices + "\n";
        EXPECT_NE(record.find(expected), std::string::npos) << record;
    }
}

namespace
{
// The values of the first field of that name, as numbers: decoded from 'I' and 'D' values in a
// binary file, read from the comma list (wrapped over lines) in a text file.
std::vector<double> FieldValues(const std::string& file, const std::string& name, bool binary)
{
    std::vector<double> values;
    if (binary)
    {
        // A record: end, value count and value bytes (32 bits each), the name's length and name.
        const size_t at = file.find(char(name.size()) + name);
        // The three 32-bit numbers in front of the name's length take 12 bytes. A match nearer to
        // the start of the file cannot be a record, and reading its count would reach before the
        // buffer.
        if (at == std::string::npos || at < 12) return values;
        uint32_t count;
        // Counting back from the name's length byte, the record's end lies at 12 bytes, the value
        // count at 8 and the value bytes at 4.
        std::memcpy(&count, file.data() + at - 8, 4);
        // Steps over the length byte and the name to the type letter of the first value.
        size_t p = at + 1 + name.size();
        for (uint32_t i = 0; i < count && p < file.size(); ++i)
        {
            const char letter = file[p];
            // An 'I' value takes 5 bytes, the letter and a 32-bit integer; a 'D' value takes 9,
            // the letter and a double. Any other letter, or a value cut off by the end of the
            // file, stops the loop, and the shorter list then fails the comparison. The bytes are
            // copied out because a value may start at any address.
            if (letter == 'I' && p + 5 <= file.size())
            {
                int32_t v;
                std::memcpy(&v, file.data() + p + 1, 4);
                values.push_back(v);
                p += 5;
            }
            else if (letter == 'D' && p + 9 <= file.size())
            {
                double v;
                std::memcpy(&v, file.data() + p + 1, 8);
                values.push_back(v);
                p += 9;
            }
            else
                break;
        }
        return values;
    }
    // The space in front keeps out longer names that merely end in this one.
    size_t at = file.find(" " + name + ": ");
    if (at == std::string::npos) return values;
    // The 3 covers the space before the name and the colon and space after it.
    const char* p = file.c_str() + at + name.size() + 3;
    for (;;)
    {
        char* end;
        values.push_back(std::strtod(p, &end));
        // A wrapped list may break before or after a comma, so blanks and line ends are skipped on
        // both sides of it. The first other character, such as the start of the next field's name,
        // ends the list.
        while (*end == ' ' || *end == '\n')
            ++end;
        if (*end != ',') break;
        p = end + 1;
        while (*p == ' ' || *p == '\n')
            ++p;
    }
    return values;
}
} // namespace

TEST_F(WriterMeshTest, ArraysLongerThanAWritePieceKeepEveryValueAndEndMark)
{
    // Long polygons, ones that straddle the pieces the arrays are gathered in, triangles, and a
    // long one whose record runs past the corner array; points across several pieces.
    const int kPoints = 2500;
    Points(kPoints);
    std::vector<std::vector<int>> polygons;
    std::vector<int> longOne;
    // 7 and 2500 share no factor, so the 5000 corners go through all the points twice, and
    // neighbouring corners always differ. A value lost or written twice therefore shifts the list
    // visibly.
    for (int k = 0; k < 5000; ++k)
        longOne.push_back(k * 7 % kPoints);
    polygons.push_back(longOne);
    for (int i = 0; i < 700; ++i)
        polygons.push_back({i, i + 1, i + 2, i + 3, i + 4});
    for (int i = 0; i < 1500; ++i)
        polygons.push_back({i, i + 2, i + 1});
    polygons.push_back(longOne);
    // The Polygon helper takes an initializer list, which a vector does not convert to, so the
    // calls are spelled out here.
    for (const std::vector<int>& corners : polygons)
    {
        mMesh->BeginPolygon();
        for (int v : corners)
            mMesh->AddPolygon(v);
        mMesh->EndPolygon();
    }
    const int last = mMesh->GetPolygonCount() - 1;
    // The corners number 5000 + 3500 + 4500 + 5000 = 18000, so the last record now starts at 17900
    // and keeps its size of 5000. Its first 100 corners are the last 100 of the array,
    // longOne[4900] to longOne[4999]; the other 4900 lie outside.
    mMesh->GetPolygonArray()[last].mFirst = mMesh->GetPolygonVertexCount() - 100;
    std::vector<double> indices;
    for (size_t p = 0; p < polygons.size(); ++p)
        for (size_t k = 0; k < polygons[p].size(); ++k)
        {
            // The last polygon's corners from its 100th on lie past the array: -1.
            const int v = int(p) == last ? (k < 100 ? longOne[4900 + k] : -1) : polygons[p][k];
            // The first polygon ends with 4999 * 7 % 2500 = 2493, written as -2494. The last
            // polygon ends outside the array, where -1 is marked to 0.
            indices.push_back(k + 1 == polygons[p].size() ? ~v : v);
        }
    std::vector<double> points;
    for (int i = 0; i < kPoints; ++i)
        points.insert(points.end(), {double(i), 10.0 * i, -double(i)});
    for (const bool binary : {true, false})
    {
        SCOPED_TRACE(binary ? "binary" : "text");
        const std::string file = Write(binary ? ZVyxWriterVyx6::eBinary : ZVyxWriterVyx6::eAscii);
        // Exact comparison is fine in both encodings: the indices and coordinates are whole
        // numbers of at most five digits.
        EXPECT_EQ(FieldValues(file, "PolygonVertexIndex", binary), indices);
        EXPECT_EQ(FieldValues(file, "Vertices", binary), points);
    }
}

TEST_F(WriterMeshTest, NoPolygonsNoIndexFieldAndNoPointsNothingAtAll)
{
    Points(2);
    EXPECT_EQ(Record(), "        Vertices: 0,0,0,1,10,-1\n        GeometryVersion: 124\n    }\n");
    // Emptying the same mesh takes GeometryVersion away too, not just the vertices; what is left
    // is the closing brace of the model.
    mMesh->InitControlPoints(0);
    EXPECT_EQ(Record(), "    }\n");
}

TEST_F(WriterMeshTest, ThePivotMovesVerticesButNotNormals)
{
    Points(2);
    ZVyxLayerElementNormal* normals = Layer(0)->GetOrCreateNormals();
    normals->SetMappingMode(eBY_VERTICE);
    normals->GetDirectArray().Add(ZgeTVector(0.0, 1.0, 0.0, 1.0));
    normals->GetDirectArray().Add(ZgeTVector(1.0, 0.0, 0.0, 1.0));
    ZgeAffineMatrix pivot;
    // The pivot is a move by 1 along X, so the points (0,0,0) and (1,10,-1) are written as 1,0,0
    // and 2,10,-1. The normals are directions and keep 0,1,0 and 1,0,0.
    pivot.SetT(ZgeTVector(1.0, 0.0, 0.0, 1.0));
    mMesh->SetPivot(pivot);
    EXPECT_EQ(Record(), "        Vertices: 1,0,0,2,10,-1\n"
                        "        GeometryVersion: 124\n"
                        "        LayerElementNormal: 0 {\n"
                        "            Version: 101\n"
                        "            Name: \"\"\n"
                        "            MappingInformationType: \"ByVertice\"\n"
                        "            ReferenceInformationType: \"Direct\"\n"
                        "            Normals: 0,1,0,1,0,0\n"
                        "        }\n"
                        "        Layer: 0 {\n"
                        "            Version: 100\n"
                        "            LayerElement:  {\n"
                        "                Type: \"LayerElementNormal\"\n"
                        "                TypedIndex: 0\n"
                        "            }\n"
                        "        }\n"
                        "    }\n");
}

TEST_F(WriterMeshTest, TypedIndicesCountLayersOfAKindAndEmptyLayersAreSkipped)
{
    Points(1);
    Layer(0)->GetOrCreateNormals()->GetDirectArray().Add(ZgeTVector(0, 0, 1, 1));
    Layer(1); // no element: not written, the next layer takes its number
    // This is the second layer with normals, so its record and its entry in the layer get typed
    // index 1. The colors below are the first of their kind and get 0, although they sit on the
    // same layer.
    ZVyxLayerElementNormal* second = Layer(2)->GetOrCreateNormals();
    second->SetName("second");
    ZVyxLayerElementColor* colors = new ZVyxLayerElementColor();
    colors->SetReferenceMode(eINDEX_TO_DIRECT);
    colors->GetDirectArray().Add(ZgeRGBAVector(0.5, 0.25, 1, 1));
    colors->GetIndexArray().Add(0);
    Layer(2)->SetVertexColors(colors);
    const std::string record = Record();
    EXPECT_NE(record.find("        LayerElementNormal: 1 {\n            Version: 101\n            Name: \"second\"\n"),
              std::string::npos)
        << record;
    EXPECT_NE(record.find("            Colors: 0.5,0.25,1,1\n            ColorIndex: 0\n"), std::string::npos);
    EXPECT_NE(record.find("        Layer: 1 {\n"
                          "            Version: 100\n"
                          "            LayerElement:  {\n"
                          "                Type: \"LayerElementNormal\"\n"
                          "                TypedIndex: 1\n"
                          "            }\n"
                          "            LayerElement:  {\n"
                          "                Type: \"LayerElementColor\"\n"
                          "                TypedIndex: 0\n"
                          "            }\n"
                          "        }\n"),
              std::string::npos)
        << record;
    // The mesh has three layers, but those written are numbered 0 and 1; the third must not keep
    // its own number.
    EXPECT_EQ(record.find("Layer: 2"), std::string::npos);
}

TEST_F(WriterMeshTest, ReferenceModesThatExcludeAKindWriteNoRecord)
{
    Points(1);
    struct Case
    {
        // The type picks how the element is made below, and record tells whether an element record
        // is expected for that kind in that mode.
        int type;
        EReferenceMode mode;
        bool record;
        const char* name;
    };
    const Case cases[] = {
        {ePOLYGON_GROUP, eDIRECT, false, "LayerElementPolygonGroup"},
        {ePOLYGON_GROUP, eINDEX, true, "LayerElementPolygonGroup"},
        {eVERTEX_COLOR, eINDEX, false, "LayerElementColor"},
        {eVERTEX_COLOR, eDIRECT, true, "LayerElementColor"},
        {eUV, eINDEX, false, "LayerElementUV"},
        {eUV, eINDEX_TO_DIRECT, true, "LayerElementUV"},
        {eMATERIAL, eDIRECT, false, "LayerElementMaterial"},
        {eTEXTURE, eDIRECT, false, "LayerElementTexture"},
        {eTEXTURE, eINDEX, true, "LayerElementTexture"},
    };
    for (const Case& c : cases)
    {
        ZVyxLayer* layer = Layer(0);
        // Without this the element of the case before would stay on the layer, and its record
        // could be found in place of the one under test.
        ClearLayer(layer);
        ZVyxLayerElement* element = nullptr;
        switch (c.type)
        {
        case ePOLYGON_GROUP: element = layer->SetPolygonGroups(new ZVyxLayerElementPolygonGroup()); break;
        case eVERTEX_COLOR: element = layer->SetVertexColors(new ZVyxLayerElementColor()); break;
        case eUV: element = layer->GetOrCreateUVs(); break;
        case eMATERIAL: element = layer->GetOrCreateMaterials(); break;
        default: element = layer->GetOrCreateTextures(); break;
        }
        element->SetReferenceMode(c.mode);
        const std::string record = Record();
        EXPECT_EQ(record.find(std::string(c.name) + ": 0 {") != std::string::npos, c.record) << c.name << c.mode;
        // The layer lists the element all the same.
        EXPECT_NE(record.find(std::string("Type: \"") + c.name + "\"\n                TypedIndex: 0"),
                  std::string::npos)
            << c.name;
    }
    // With Direct, the closing brace must follow the Colors line at once, so an index field
    // written after it would break the match.
    ClearLayer(Layer(0));
    ZVyxLayerElementColor* direct = Layer(0)->SetVertexColors(new ZVyxLayerElementColor());
    direct->GetDirectArray().Add(ZgeRGBAVector(1, 0, 0, 1));
    const std::string record = Record();
    EXPECT_NE(record.find("Colors: 1,0,0,1\n        }"), std::string::npos) << "no ColorIndex with Direct";
}

TEST_F(WriterMeshTest, MaterialAndTextureIndicesTranslateToTheNodesConnections)
{
    Points(3);
    Polygon({0, 1, 2});
    ZVyxMaterial* red = mManager->CreateMaterial("Red");
    ZVyxMaterial* blue = mManager->CreateMaterial("Blue");
    ZVyxMaterial* loose = mManager->CreateMaterial("Loose");
    // Connected to the node: Blue first, then Red.
    ASSERT_TRUE(mNode->GetPropertyHandler()->ConnectSrc(blue->GetPropertyHandler(), 0));
    ASSERT_TRUE(mNode->GetPropertyHandler()->ConnectSrc(red->GetPropertyHandler(), 0));
    ZVyxLayerElementMaterial* materials = Layer(0)->GetOrCreateMaterials();
    materials->SetReferenceMode(eINDEX_TO_DIRECT);
    materials->SetMappingMode(eBY_POLYGON);
    // The element's own order is Red 0, Blue 1, Loose 2, while the node's connections run Blue,
    // Red.
    for (ZVyxMaterial* m : {red, blue, loose})
        materials->GetDirectArray().Add(m);
    // Each index goes through the direct array to a material and from there to its place among the
    // node's materials: 0 is Red and gives 1, 1 is Blue and gives 0, -1 stays, 2 is Loose and
    // gives 2. 7 is past the three entries and gives -1.
    for (int i : {0, 1, -1, 2, 7})
        materials->GetIndexArray().Add(i);
    ZVyxTexture* wood = mManager->CreateTexture("Wood");
    // Wood is the node's third connection, yet its TextureId is 0 and Loose gets 2: textures and
    // materials are counted apart.
    ASSERT_TRUE(mNode->GetPropertyHandler()->ConnectSrc(wood->GetPropertyHandler(), 0));
    ZVyxLayerElementTexture* textures = Layer(0)->GetOrCreateTextures();
    textures->SetBlendMode(3);
    textures->SetAlpha(0.5);
    textures->GetDirectArray().Add(wood);
    textures->GetIndexArray().Add(0);
    const std::string record = Record();
    // Red is connection 1, Blue 0; Loose is connected for the write, after them; 7 names nothing.
    EXPECT_NE(record.find("            MappingInformationType: \"ByPolygon\"\n"
                          "            ReferenceInformationType: \"IndexToDirect\"\n"
                          "            Materials: 1,0,-1,2,-1\n"),
              std::string::npos)
        << record;
    // The node's connections and indices are the caller's again afterwards.
    EXPECT_FALSE(mNode->GetPropertyHandler()->IsSrcConnected(loose->GetPropertyHandler()));
    // Blue, Red and Wood; the connection made for Loose during the write is gone again.
    EXPECT_EQ(mNode->GetPropertyHandler()->GetSrcCount(), 3);
    EXPECT_EQ(materials->GetIndexArray().GetAt(4), 7);
    EXPECT_NE(record.find("            BlendMode: \"Modulate2\"\n"
                          "            TextureAlpha: 0.5\n"
                          "            TextureId: 0\n"),
              std::string::npos)
        << record;
    // With Index there is no step through the direct array, so even the 7 is written unchanged.
    materials->SetReferenceMode(eINDEX); // written as they are
    EXPECT_NE(Record().find("            Materials: 0,1,-1,2,7\n"), std::string::npos);
}

// Nodes sharing a mesh have connections of their own: each node's indices follow its own order.
TEST_F(WriterMeshTest, ASharedMeshIsWrittenThroughEachNodesConnections)
{
    Points(3);
    Polygon({0, 1, 2});
    ZVyxMaterial* red = mManager->CreateMaterial("Red");
    ZVyxMaterial* blue = mManager->CreateMaterial("Blue");
    ZVyxNode* copy = AddNode(mScene->GetRootNode(), "Copy");
    ASSERT_TRUE(copy->ShareNodeAttribute(mMesh));
    // The two nodes connect the same materials in opposite order: Blue, Red on Cube and Red, Blue
    // on Copy. The one index means Red, so it is written as 1 for Cube and 0 for Copy. Indices
    // translated once and then kept on the shared mesh would give both nodes the same number.
    ASSERT_TRUE(mNode->GetPropertyHandler()->ConnectSrc(blue->GetPropertyHandler(), 0));
    ASSERT_TRUE(mNode->GetPropertyHandler()->ConnectSrc(red->GetPropertyHandler(), 0));
    ASSERT_TRUE(copy->GetPropertyHandler()->ConnectSrc(red->GetPropertyHandler(), 0));
    ASSERT_TRUE(copy->GetPropertyHandler()->ConnectSrc(blue->GetPropertyHandler(), 0));
    ZVyxLayerElementMaterial* materials = Layer(0)->GetOrCreateMaterials();
    materials->SetReferenceMode(eINDEX_TO_DIRECT);
    materials->SetMappingMode(eALL_SAME);
    materials->GetDirectArray().Add(red);
    materials->GetIndexArray().Add(0);
    const std::string file = Write();
    EXPECT_NE(Block(file, "Model: \"Model::Cube\"").find("            Materials: 1\n"), std::string::npos);
    EXPECT_NE(Block(file, "Model: \"Model::Copy\"").find("            Materials: 0\n"), std::string::npos);
}

TEST_F(WriterMeshTest, EnumerationNamesFallBackToTheFirst)
{
    EXPECT_STREQ(ZVyxWriterVyx6::GetMappingName(4), "AllSame");
    // 9 and the -1 below lie outside their lists on either side, and both give the first name. For
    // blend modes the step from 4 to 5 is the edge: 4 still has a name of its own.
    EXPECT_STREQ(ZVyxWriterVyx6::GetMappingName(9), "NoMappingInformation");
    EXPECT_STREQ(ZVyxWriterVyx6::GetReferenceName(-1), "Direct");
    EXPECT_STREQ(ZVyxWriterVyx6::GetBlendModeName(4), "MaxBlend");
    EXPECT_STREQ(ZVyxWriterVyx6::GetBlendModeName(5), "Translucent");
}
