// OBJ files refused late, after their MTL materials and textures, surfaces and nodes were made:
// through the importer and through the reader, each refusal says what and where and leaves the
// caller's scene and manager as they were.
#include "ObjTestSupport.h"
#include "sdk/formats/obj/ZObjFormat.h"
#include "sdk/formats/obj/ZStreamOptionsObj.h"
#include "sdk/formats/obj/ZVyxReaderObj.h"
#include "tests/support/ReadCensus.h"

#include <gtest/gtest.h>

using namespace vyxtest;

namespace
{
// A material with a diffuse map: reading "usemtl red" makes a material and a texture.
const char kObjRefusalMtl[] = "newmtl red\nKd 1 0 0\nmap_Kd red.png\n";

// Three vertices, a group of one face in material "red".
const char kObjRefusalHead[] = "mtllib refusal.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\ng Body\nusemtl red\nf 1 2 3\n";

// A rational B-spline surface of 2 x 2 points: read, it is a node under the root at once.
const char kObjRefusalSurface[] =
    "v 0 0 1\ncstype rat bspline\ndeg 1 1\nsurf 0 1 0 1 1 2 3 4\nparm u 0 0 1 1\nparm v 0 0 1 1\nend\n";

struct ObjRefusalRow
{
    const char* name;
    std::string bytes;
    const char* reason;
    bool referenceNode; // the option that puts the groups under a node of the file's name
};

const ObjRefusalRow kObjRefusalRows[] = {
    {"vertex", std::string(kObjRefusalHead) + "v 1 2\n", "Line 8: a vertex needs three numbers", false},
    {"normal", std::string(kObjRefusalHead) + kObjRefusalSurface + "vn 1\n",
     "Line 15: a normal needs three numbers", false},
    {"uv", std::string(kObjRefusalHead) + kObjRefusalSurface + "f 1 2 3\nvt\n",
     "Line 16: a texture coordinate needs a number", true},
    {"cstype", std::string(kObjRefusalHead) + "surf 0 1 0 1 1 2 3 1\n", "Line 8: a surface before any cstype",
     true},
};

class ObjRefusal : public ExchangeFixture
{
};

TEST_F(ObjRefusal, ALateRefusalSaysWhereAndLeavesTheSceneAndManagerAsTheyWere)
{
    RegisterStandardFormats();
    RegisterObjFormat();
    FurnishForCensus(mManager, mScene);
    Spill(PathOf("refusal.mtl"), kObjRefusalMtl);
    for (const ObjRefusalRow& row : kObjRefusalRows)
    {
        SCOPED_TRACE(row.name);
        const std::string path = PathOf(std::string(row.name) + ".obj");
        Spill(path, row.bytes);
        const CensusOptions options = [&](ZStreamOptions* o)
        {
            static_cast<ZStreamOptionsObj*>(o)->SetOptionValue(ZStreamOptionsObj::eCreateReferenceNode,
                                                               row.referenceNode ? 1 : 0);
        };
        ZVyxReaderObj reader(mManager);
        const std::string before = ExpectRefusedWhole(mManager, mScene, reader, path, row.reason, options);
        // The same file less its last line is read whole: the refusal is the last line's.
        std::string sound = row.bytes;
        sound.resize(sound.rfind('\n', sound.size() - 2) + 1);
        Spill(path, sound);
        EXPECT_EQ(CensusImport(mManager, mScene, path, options), "read");
        EXPECT_NE(ReadCensus(mManager, mScene), before);
    }
    RegisterStandardFormats();
}
} // namespace
