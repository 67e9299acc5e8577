// Hostile OBJ files, measured by what the read allocates rather than by the clock: many
// siblings, many elements, indices far beyond what the file holds, statements that each earn a
// message, byte-order marks. Each is read, and what it allocates stays a multiple of the file:
// a few bytes a byte for lists, kilobytes for each node or material the scene gets.
#include "ObjTestSupport.h"
#include "sdk/formats/obj/ZVyxReaderObj.h"
#include "tests/support/CountingHooks.h"

#include <functional>

using namespace vyxtest;

namespace
{
class ObjHostileSizes : public ExchangeFixture
{
};

std::string ObjRepeated(int n, const std::function<std::string(int)>& line)
{
    std::string text;
    for (int i = 0; i < n; ++i) text += line(i);
    return text;
}

const std::string kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

TEST_F(ObjHostileSizes, EachIsReadOrRefusedInMemoryBoundedByTheFile)
{
    const struct
    {
        const char* name;
        std::string obj;
        std::string mtl;
        int children; // top nodes of a read file
        size_t perByte; // what the read may allocate for each byte of the file
    } cases[] = {
        {"2k sibling groups", kTriangle + ObjRepeated(2000, [](int i) { return "g g" + std::to_string(i) + "\nf 1 2 3\n"; }), "", 2000, 1024},
        {"20k vertices", ObjRepeated(20000, [](int i) { return "v " + std::to_string(i) + " 0 0\n"; }) + "f 1 2 20000\n", "", 1, 8},
        {"20k faces of 3 corners", kTriangle + ObjRepeated(20000, [](int) { return "f 1 2 3\n"; }), "", 1, 128},
        {"index a billion past the list", kTriangle + "f 1 2 1000000000\n", "", 0, 8},
        {"negative index past the list", kTriangle + "f 1 2 -1000000000\n", "", 0, 8},
        {"20k unknown statements", ObjRepeated(20000, [](int i) { return "x" + std::to_string(i) + "\n"; }), "", 0, 16},
        {"2k materials missing", kTriangle + ObjRepeated(2000, [](int i) { return "usemtl m" + std::to_string(i) + "\nf 1 2 3\n"; }), "", 1, 1024},
        {"2k materials used once each", kTriangle + ObjRepeated(2000, [](int i) { return "usemtl m" + std::to_string(i) + "\nf 1 2 3\n"; }),
         ObjRepeated(2000, [](int i) { return "newmtl m" + std::to_string(i) + "\nKd 1 0 0\n"; }), 1, 1024},
        {"2k libraries named", kTriangle + ObjRepeated(2000, [](int i) { return "mtllib l" + std::to_string(i) + ".mtl\n"; }) + "f 1 2 3\n", "", 1, 64},
        {"byte-order mark before 20k vertices", "\xEF\xBB\xBF" + ObjRepeated(20000, [](int i) { return "v " + std::to_string(i) + " 0 0\n"; }) + "f 1 2 3\n", "", 1, 8},
        {"byte-order mark alone", "\xEF\xBB\xBF", "", 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        mScene->Clear();
        if (!c.mtl.empty()) Spill(PathOf("h.mtl"), "\xEF\xBB\xBF" + c.mtl);
        const std::string obj = (c.mtl.empty() ? "" : "mtllib h.mtl\n") + c.obj;
        Spill(PathOf("h.obj"), obj);
        ZVyxReaderObj reader(mManager);
        ZStreamOptionsObj options;
        options.SetOptionValue(ZStreamOptionsObj::eCreateReferenceNode, 0);
        ASSERT_TRUE(reader.FileOpen(PathOf("h.obj").c_str()));
        size_t allocated = 0;
        bool read = false;
        {
            CountingHooks hooks;
            read = reader.Read(mScene, &options);
            for (size_t n : CountingHooks::sSizes) allocated += n;
        }
        EXPECT_TRUE(read);
        // A message repeated for every statement would be copied as the text grows.
        ZString messages;
        reader.GetMessageText(messages);
        EXPECT_LT(messages.GetLen(), 8192) << messages.Buffer();
        EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), c.children);
        const size_t file = obj.size() + c.mtl.size();
        EXPECT_LT(allocated, c.perByte * file + (1u << 20)) << allocated;
    }
}
} // namespace

namespace
{
// A vertex in more corners of different normals than a short walk covers still shares each
// repeated triple: 40 normals, each face on all three vertices with one of them, every face
// twice, give one control point per vertex and normal.
TEST_F(ObjHostileSizes, RepeatedTriplesOfACrowdedVertexShareTheirPoint)
{
    std::string text = kTriangle;
    for (int k = 1; k <= 40; ++k) text += "vn 0 0 " + std::to_string(k) + "\n";
    for (int round = 0; round < 2; ++round)
        text += ObjRepeated(40, [](int k) {
            const std::string n = "//" + std::to_string(k + 1);
            return "f 1" + n + " 2" + n + " 3" + n + "\n";
        });
    Spill(PathOf("c.obj"), text);
    ZVyxReaderObj reader(mManager);
    ZStreamOptionsObj options;
    options.SetOptionValue(ZStreamOptionsObj::eCreateReferenceNode, 0);
    ASSERT_TRUE(reader.FileOpen(PathOf("c.obj").c_str()) && reader.Read(mScene, &options));
    ZVyxMesh* mesh = MeshOf(Top(0));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetControlPointCount(), 120);
    ASSERT_EQ(mesh->GetPolygonCount(), 80);
    for (int p = 0; p < 40; ++p)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(mesh->GetPolygonVertex(p + 40, c), mesh->GetPolygonVertex(p, c)) << p << " " << c;
}
} // namespace

namespace
{
// A face of one repeated corner, a thousand times: one control point whatever the corner form,
// with or without a smoothing group (a normal made per face must not make a point per face).
TEST_F(ObjHostileSizes, AFaceOfOneRepeatedCornerSharesItsPoint)
{
    for (const std::string smoothing : {"", "s 1\n"})
        for (const std::string corner : {"1", "1/1", "1//1", "1/1/1"})
        {
            SCOPED_TRACE(smoothing + corner);
            mScene->Clear();
            Spill(PathOf("r.obj"), "v 0 0 0\nvt 0 0\nvn 0 0 1\n" + smoothing +
                                       ObjRepeated(1000, [&](int) { return "f " + corner + " " + corner + " " + corner + "\n"; }));
            ZVyxReaderObj reader(mManager);
            ZStreamOptionsObj options;
            options.SetOptionValue(ZStreamOptionsObj::eCreateReferenceNode, 0);
            ASSERT_TRUE(reader.FileOpen(PathOf("r.obj").c_str()) && reader.Read(mScene, &options));
            ZVyxMesh* mesh = MeshOf(Top(0));
            ASSERT_NE(mesh, nullptr);
            EXPECT_EQ(mesh->GetPolygonCount(), 1000);
            EXPECT_EQ(mesh->GetControlPointCount(), 1);
        }
}
} // namespace
