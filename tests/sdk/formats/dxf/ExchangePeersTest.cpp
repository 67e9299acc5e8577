// Files written here read by the open peers of their formats (tinyobjloader for OBJ and MTL,
// ezdxf for DXF): a table of scenes is written, one Python process reads every file, and what
// the peers report is compared with the scenes: counts, world positions, material values, layer
// names. Hand-laid DXF files of block inserts (nested, mirrored, stretched, extruded) are read by
// ezdxf and by us to the same faces.
#include "DxfPlacedBlocks.h"
#include "ObjTestSupport.h"
#include "sdk/formats/dxf/ZVyxReaderDxf.h"
#include "sdk/formats/dxf/ZVyxWriterDxf.h"
#include "sdk/formats/obj/ZVyxWriterObj.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <unistd.h>

using namespace vyxtest;

namespace
{
// Reads each file named on its input lines ("obj <path>" or "dxf <path>") and prints what the
// peer found, one record a line; exits 3 when a peer is not installed.
const char kPeerScript[] = R"PY(
import sys
sys.stdout.reconfigure(encoding="utf-8")
try:
    import tinyobjloader, ezdxf
except ImportError as e:
    print("MISSING", e.name)
    sys.exit(3)
for line in sys.stdin:
    kind, path = line.split(None, 1)
    path = path.strip()
    if kind == "obj":
        r = tinyobjloader.ObjReader()
        config = tinyobjloader.ObjReaderConfig()
        config.triangulate = False
        if not r.ParseFromFile(path, config):
            print("OBJERROR", r.Error().replace("\n", " "))
            continue
        a = r.GetAttrib()
        faces = sum(len(s.mesh.num_face_vertices) for s in r.GetShapes())
        print("OBJ", len(a.vertices) // 3, len(a.normals) // 3, len(a.texcoords) // 2, faces)
        v = a.vertices
        for i in range(0, len(v), 3):
            print("V", repr(v[i]), repr(v[i + 1]), repr(v[i + 2]))
        for m in r.GetMaterials():
            print("MAT", m.name, *[repr(x) for x in list(m.ambient) + list(m.diffuse) + list(m.specular)],
                  repr(m.dissolve), m.diffuse_texname or "-")
    elif kind == "blk":
        # Every face of the model space, inserts resolved, as three world corners: each insert's
        # own matrix (ezdxf's, base point and extrusion in it) times those of the inserts above.
        # (ezdxf's decomposition makes each nested insert an insert again, which cannot hold a
        # turned insert under a stretched one.)
        def walk(layout, m, faces, depth):
            for e in layout:
                if e.dxftype() == "INSERT" and depth < 32 and e.block() is not None:
                    walk(e.block(), e.matrix44() @ m, faces, depth + 1)
                elif e.dxftype() == "3DFACE":
                    faces.append([m.transform(e.dxf.get(n)) for n in ("vtx0", "vtx1", "vtx2")])
                elif e.dxftype() == "POLYLINE" and e.is_poly_face_mesh:
                    for f in e.virtual_entities():
                        faces.append([m.transform(f.dxf.get(n)) for n in ("vtx0", "vtx1", "vtx2")])
        try:
            from ezdxf.math import Matrix44
            doc = ezdxf.readfile(path)
            faces = []
            walk(doc.modelspace(), Matrix44(), faces, 0)
        except Exception as e:
            print("DXFERROR", type(e).__name__, str(e).replace("\n", " "))
            continue
        print("BLOCKFACES", len(faces))
        for f in faces:
            for p in f:
                print("V", repr(p.x), repr(p.y), repr(p.z))
    else:
        try:
            doc = ezdxf.readfile(path)
        except Exception as e:
            print("DXFERROR", type(e).__name__, str(e).replace("\n", " "))
            continue
        auditor = doc.audit()
        print("DXF", len(auditor.errors))
        for layer in doc.layers:
            if layer.dxf.name not in ("0", "Defpoints"):
                print("LAYER", layer.dxf.name)
        for e in doc.modelspace():
            if e.dxftype() == "POLYLINE" and e.is_poly_face_mesh:
                points = [v for v in e.vertices if v.is_poly_face_mesh_vertex]
                faces = [v for v in e.vertices if v.is_face_record]
                # A face's corners are 1-based point numbers, negative for a hidden edge.
                corners = [[f.get_dxf_attrib(n, 0) for n in ("vtx0", "vtx1", "vtx2", "vtx3")] for f in faces]
                bad = sum(1 for c in corners for k, i in enumerate(c) if abs(i) > len(points) or (k < 3 and i == 0))
                print("POLYFACE", e.dxf.layer, len(points), len(faces), bad)
                for v in points:
                    p = v.dxf.location
                    print("V", repr(p.x), repr(p.y), repr(p.z))
    sys.stdout.flush()
)PY";

// What Collect gathers from one scene. The three vectors run in parallel, so one index means the
// same mesh node in each of them. The checks compare by position, so entries have to stay in the
// order in which the writers put the meshes out.
struct PeerExpected
{
    std::vector<std::string> names;           // of the mesh nodes, in writing order
    std::vector<std::vector<ZgeTVector>> points; // world positions, by node
    std::vector<int> faces;                   // polygons, by node
};

class ExchangePeers : public ExchangeFixture
{
protected:
    // The world positions of every mesh node below the root, depth first.
    void Collect(ZVyxNode* node, PeerExpected& out)
    {
        // A node without a mesh adds no entry, but its children are still visited below.
        if (ZVyxMesh* mesh = MeshOf(node))
        {
            // The node's global matrix after its geometric offset, which moves the mesh alone.
            const ZgeAffineMatrix g = node->GetGlobalFromDefaultTake(0) *
                                      ZgeAffineMatrix(node->GetGeometricTranslation(0), node->GetGeometricRotation(0),
                                                      node->GetGeometricScaling(0));
            // The points are kept in world space because both formats are compared by world
            // position. A pivot, a parent's transform or a geometric offset that a writer dropped
            // therefore shows up as a moved point.
            std::vector<ZgeTVector> world;
            for (int i = 0; i < mesh->GetControlPointCount(); ++i) world.push_back(g.TransformPoint(mesh->GetControlPoints()[i]));
            out.names.push_back(node->GetNameWithoutPrefix().Buffer());
            out.points.push_back(world);
            out.faces.push_back(mesh->GetPolygonCount());
        }
        // The node itself goes in before its children. A change of this order would pair the
        // peers' records with the wrong meshes.
        for (int i = 0; i < node->GetChildCount(); ++i) Collect(node->GetChild(i), out);
    }
    // Writes the current mScene, so a scene has to be built first. The writer class is named by
    // the caller, the options class is deduced from the argument.
    template <class Writer, class Options> bool Save(const std::string& path, Options& options)
    {
        Writer writer(mManager);
        bool ok = writer.FileCreate(path.c_str()) && writer.Write(mScene, &options);
        // FileClose stands on the left of the && so that it runs even after a failed create or
        // write. The result is true only when creating, writing and closing all succeeded.
        return writer.FileClose() && ok;
    }
};

// Block A (base (1, 0, 0), one 3DFACE) inserted as it is, scaled and turned, and through block N,
// whose base lies where N inserts A.
std::string PeerBlockFile()
{
    std::string text;
    // One DXF group: the code on a line of its own, then the value on the next.
    const auto group = [&](int code, const char* value) { text += std::to_string(code) + "\n" + value + "\n"; };
    // The y and z of a point go under the x code plus 10 and plus 20, so point(11, 2, 0, 0) writes
    // the groups 11, 21 and 31. std::to_string gives six decimals, here 2.000000.
    const auto point = [&](int code, double x, double y, double z) {
        group(code, std::to_string(x).c_str());
        group(code + 10, std::to_string(y).c_str());
        group(code + 20, std::to_string(z).c_str());
    };
    // One scale goes to all three axes, and the angle is in degrees about the insert's z axis. The
    // insert point is (x, 0, z).
    const auto insert = [&](const char* name, double x, double scale, double angle) {
        group(0, "INSERT");
        group(8, "0");
        group(2, name);
        // Only the insert of A inside N has x == 0 with the name A, so only it is raised to z = 5.
        // N's base (0, 0, 5) takes that height away again when N is inserted at the origin.
        point(10, x, 0, name[0] == 'A' && x == 0 ? 5 : 0);
        for (int code : {41, 42, 43}) group(code, std::to_string(scale).c_str());
        group(50, std::to_string(angle).c_str());
    };
    group(0, "SECTION");
    group(2, "BLOCKS");
    // A is defined before N, whose content refers to it.
    for (const char* name : {"A", "N"})
    {
        group(0, "BLOCK");
        group(8, "0");
        group(2, name);
        group(70, "0");
        if (name[0] == 'A')
        {
            // The base point is taken off the block's geometry before scaling and turning. It
            // equals the face's first corner, so that corner lands exactly on the insert point.
            point(10, 1, 0, 0);
            group(3, "A");
            group(0, "3DFACE");
            group(8, "0");
            point(10, 1, 0, 0);
            point(11, 2, 0, 0);
            point(12, 1, 1, 0);
            // A 3DFACE has four corners, and repeating the third one makes it a triangle.
            point(13, 1, 1, 0);
        }
        else
        {
            // A reader that ignored N's base would leave the nested face at z = 5 instead of 0.
            point(10, 0, 0, 5);
            group(3, "N");
            insert("A", 0, 1, 0);
        }
        group(0, "ENDBLK");
        group(8, "0");
    }
    group(0, "ENDSEC");
    group(0, "SECTION");
    group(2, "ENTITIES");
    // Corners relative to the base are (0, 0, 0), (1, 0, 0) and (0, 1, 0), so this insert gives
    // (10, 0, 0), (11, 0, 0) and (10, 1, 0).
    insert("A", 10, 1, 0);
    // Scaling comes before turning: the second corner goes from (1, 0, 0) to (2, 0, 0), then to
    // (0, 2, 0), and ends at (10, 2, 0). The third ends at (8, 0, 0).
    insert("A", 10, 2, 90);
    // The nested face comes out at (0, 0, 0), (1, 0, 0) and (0, 1, 0). With the two inserts before
    // it, the model space shows three faces.
    insert("N", 0, 1, 0);
    group(0, "ENDSEC");
    group(0, "EOF");
    return text;
}

// The tolerance is relative with a small absolute part, for numbers that went through decimal text
// and a peer's own precision. Near 10 it allows about 0.0001; near 0, where a relative bound would
// shrink to nothing, it still allows 0.000001. A NaN on either side compares as not close.
bool PeerClose(double a, double b)
{
    return std::fabs(a - b) <= 1e-5 * std::max(std::fabs(a), std::fabs(b)) + 1e-6;
}

// All files are written first, then one Python run prints its records in the order of the list:
// OBJ and DXF for each scene, the block file, the placed cases. The checks consume that output as
// one stream of tokens in the same order, so a new file or record has to be added in both places
// at the same position.
TEST_F(ExchangePeers, WrittenFilesReadTheSameInThePeers)
{
    if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no system Python for the peers";
    // The content is three letters and no image; only the texture's name is compared later.
    Spill(PathOf("skin.png"), "PNG");
    // The builders capture by reference and run later, once mScene holds a new scene. The material
    // and UV checks go by index 0, so the textured scene has to stay first.
    const struct
    {
        const char* name;
        std::function<void()> build;
        std::vector<std::string> layers; // when not the node names with ':' replaced
    } kScenes[] = {
        {"textured",
         [&] {
             // The colon is there for the layer check, which expects Box_1 in the DXF file.
             ZVyxMesh* box = AddCube("Box:1", true);
             ZVyxMaterial* skin = Material("Skin", 0.5, 0.25, 0.125);
             skin->SetAmbientColor(ZVyxColor(0.1, 0.2, 0.3));
             skin->SetSpecularColor(ZVyxColor(0.9, 0.8, 0.7));
             skin->SetOpacityFactor(0.75);
             box->InitMaterialIndices(eALL_SAME);
             box->AddMaterial(skin, 0);
             ZVyxTexture* texture = mManager->CreateTexture("skin");
             texture->SetFileName(PathOf("skin.png").c_str());
             box->InitTextureIndices(eALL_SAME);
             box->AddTexture(texture, 0);
             box->InitTextureUVIndices(eBY_VERTICE);
             // Eight different pairs, from (0, 1) to (0.875, 0.125), one for each corner of the
             // cube. They are the eight texture coordinates expected of the first scene.
             box->InitTextureUV(8);
             for (int i = 0; i < 8; ++i) box->GetTextureUV()[i] = ZgeVector2(i * 0.125, 1 - i * 0.125);
         },
         {}},
        {"hierarchy",
         [&] {
             // Of the two cubes only the child is built with normals, which keeps the count at
             // eight for the scene.
             AddCube("Parent", false);
             ZVyxNode* parent = Top(0);
             parent->SetDefaultLclTranslation(ZgeTVector(2, 3, 4, 1));
             parent->SetDefaultLclRotation(ZgeTVector(0, 90, 30, 1));
             AddCube("Child", true, parent);
             parent->GetChild(0)->SetDefaultLclTranslation(ZgeTVector(1, 0, 0, 1));
             parent->GetChild(0)->SetDefaultLclScaling(ZgeTVector(2, 2, 2, 1));
             // A pivot and a geometric offset: the child's mesh alone moves, turns and stretches.
             parent->GetChild(0)->SetDefaultLclRotation(ZgeTVector(0, 0, 45, 1));
             parent->GetChild(0)->SetRotationPivot(0, ZgeTVector(0, 1, 0, 1));
             parent->GetChild(0)->SetGeometricTranslation(0, ZgeTVector(0, 0, 1, 1));
             parent->GetChild(0)->SetGeometricRotation(0, ZgeTVector(90, 0, 0, 1));
             parent->GetChild(0)->SetGeometricScaling(0, ZgeTVector(1, 1, 3, 1));
         },
         {}},
        // Names DXF takes for one without case or before a blank, and one outside ASCII, which
        // the declared code page carries.
        {"names",
         [&] {
             AddCube("Box", true);
             // The name box differs from Box only in case and is expected as box1, while My Box
             // becomes My_Box. The last name is the UTF-8 form of an accented word and has to come
             // back unchanged.
             for (const char* name : {"box", "My Box", "Caf\xC3\xA9"}) AddCube(name, false);
         },
         {"Box", "box1", "My_Box", "Caf\xC3\xA9"}},
    };
    // Filled in the order of kScenes, so one index serves both.
    std::vector<PeerExpected> expected;
    std::string list;
    for (const auto& scene : kScenes)
    {
        mScene = mManager->CreateScene();
        scene.build();
        expected.emplace_back();
        // Collected from the same scene that is saved just below, before mScene is replaced in the
        // next round.
        Collect(mScene->GetRootNode(), expected.back());
        const std::string base = PathOf(scene.name);
        ZStreamOptionsObj obj;
        ZStreamOptionsDxf dxf;
        // Quads have to stay quads, since the polygon counts are compared with the mesh's own. The
        // script turns off tinyobjloader's triangulation for the same reason.
        dxf.SetForceTriangulation(false);
        ASSERT_TRUE((Save<ZVyxWriterObj>(base + ".obj", obj))) << scene.name;
        ASSERT_TRUE((Save<ZVyxWriterDxf>(base + ".dxf", dxf))) << scene.name;
        // OBJ goes before DXF for each scene, the order in which the records are checked below.
        list += "obj " + base + ".obj\ndxf " + base + ".dxf\n";
    }
    Spill(PathOf("blocks.dxf"), PeerBlockFile());
    // The kind blk makes the script resolve the inserts into faces instead of listing layers and
    // polyface meshes.
    list += "blk " + PathOf("blocks.dxf") + "\n";
    const std::vector<dxfblocks::Case> placed = dxfblocks::Cases();
    for (size_t c = 0; c < placed.size(); ++c)
    {
        const std::string path = PathOf("placed" + std::to_string(c) + ".dxf");
        Spill(path, placed[c].file);
        list += "blk " + path + "\n";
    }

    // One Python process reads the whole table.
    Spill(PathOf("peers.py"), kPeerScript);
    Spill(PathOf("list.txt"), list);
    // Errors are merged into the output, so a Python traceback appears in the message of a failed
    // check.
    const std::string command = "/usr/bin/python3 " + PathOf("peers.py") + " < " + PathOf("list.txt") + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char block[4096];
    // The pipe is read to its end before pclose, which waits for the process; a script blocked on
    // a full pipe would never finish.
    for (size_t n; (n = fread(block, 1, sizeof block, pipe)) > 0;) output.append(block, n);
    const int status = pclose(pipe);
    // This has to come before the status check, because the script ends with status 3 when a peer
    // is not installed and that is a skip, not a failure.
    if (output.rfind("MISSING", 0) == 0) GTEST_SKIP() << output;
    ASSERT_EQ(status, 0) << output;

    std::istringstream in(output);
    std::string tag;
    // tag holds the next record's kind, read ahead of the checks. At the end of the output a
    // failed read would leave the old tag in place, so it is cleared, and the last check relies on
    // that.
    const auto next = [&] {
        if (!(in >> tag)) tag.clear();
    };
    // Reads the first tag; from here on each section starts with its tag already read and ends by
    // reading the one after it.
    next();
    for (size_t s = 0; s < expected.size(); ++s)
    {
        SCOPED_TRACE(kScenes[s].name);
        const PeerExpected& e = expected[s];
        size_t points = 0;
        int faces = 0;
        // The OBJ record counts the whole file, so the meshes are summed up.
        for (size_t m = 0; m < e.points.size(); ++m)
        {
            points += e.points[m].size();
            faces += e.faces[m];
        }
        // OBJ: every mesh's points in order, in world space; the polygons as written.
        ASSERT_EQ(tag, "OBJ") << output;
        size_t v = 0, vn = 0, vt = 0;
        int f = 0;
        in >> v >> vn >> vt >> f;
        EXPECT_EQ(v, points);
        EXPECT_EQ(vn, 8u); // each scene holds one cube with normals
        // Only the textured scene has texture coordinates.
        EXPECT_EQ(vt, s == 0 ? 8u : 0u);
        EXPECT_EQ(f, faces);
        next();
        for (size_t m = 0; m < e.points.size(); ++m)
            for (const ZgeTVector& p : e.points[m])
            {
                double x, y, z;
                // A wrong tag stops the test here, since every later read would be out of step
                // with the output.
                ASSERT_EQ(tag, "V");
                ASSERT_TRUE(in >> x >> y >> z);
                // OBJ keeps the scene's axes, so the coordinates compare one to one.
                EXPECT_TRUE(PeerClose(x, p[0]) && PeerClose(y, p[1]) && PeerClose(z, p[2]))
                    << e.names[m] << ": " << x << " " << y << " " << z << " where " << p[0] << " " << p[1] << " " << p[2];
                next();
            }
        if (s == 0)
        {
            // Ka, Kd, Ks, d and the texture, as the scene has them.
            ASSERT_EQ(tag, "MAT");
            std::string name, texture;
            // Three ambient, three diffuse and three specular values, then the dissolve, in the
            // order the script prints them.
            double values[10];
            in >> name;
            for (double& value : values) in >> value;
            in >> texture;
            EXPECT_EQ(name, "Skin");
            const double kWanted[10] = {0.1, 0.2, 0.3, 0.5, 0.25, 0.125, 0.9, 0.8, 0.7, 0.75};
            for (int k = 0; k < 10; ++k) EXPECT_TRUE(PeerClose(values[k], kWanted[k])) << k << ": " << values[k];
            // The texture was given with the full path from PathOf, but the material file is
            // expected to hold the bare file name.
            EXPECT_EQ(texture, "skin.png");
            next();
        }
        // Holds for the scenes without a material too, where no such record may follow the points.
        EXPECT_NE(tag, "MAT") << "one material only";

        // DXF: a clean audit, a layer per mesh node under its name, Z up.
        ASSERT_EQ(tag, "DXF") << output;
        int errors = -1;
        in >> errors;
        EXPECT_EQ(errors, 0);
        next();
        std::vector<std::string> layers;
        for (; tag == "LAYER"; next())
        {
            // The read stops at a blank, which is enough because no expected layer name contains
            // one.
            std::string layer;
            in >> layer;
            layers.push_back(layer);
        }
        std::vector<std::string> names = e.names;
        // Box:1 turns into Box_1; the names scene needs more than this and brings its own list.
        for (std::string& n : names)
            for (char& c : n)
                if (c == ':') c = '_';
        if (!kScenes[s].layers.empty()) names = kScenes[s].layers;
        // Compares the order as well as the names, so a missing, extra or swapped layer fails.
        EXPECT_EQ(layers, names);
        for (size_t m = 0; m < e.points.size(); ++m)
        {
            // One polyface mesh for each mesh node, in the order collected.
            ASSERT_EQ(tag, "POLYFACE") << output;
            std::string layer;
            size_t count = 0;
            int polygons = 0, outside = -1;
            in >> layer >> count >> polygons >> outside;
            // The script's count of face corners that point past the vertex list, or are zero
            // among the first three.
            EXPECT_EQ(outside, 0);
            EXPECT_EQ(layer, names[m]);
            EXPECT_EQ(count, e.points[m].size());
            EXPECT_EQ(polygons, e.faces[m]);
            next();
            for (const ZgeTVector& p : e.points[m])
            {
                double x, y, z;
                ASSERT_EQ(tag, "V");
                ASSERT_TRUE(in >> x >> y >> z);
                // The scene's (x, y, z) is (x, -z, y) in the file: a point at (2, 3, 4) is
                // expected at (2, -4, 3).
                EXPECT_TRUE(PeerClose(x, p[0]) && PeerClose(y, -p[2]) && PeerClose(z, p[1]))
                    << layer << ": " << x << " " << y << " " << z << " where " << p[0] << " " << -p[2] << " " << p[1];
                next();
            }
        }
    }

    // The block inserts: ezdxf's faces, in the model space's order, where our nodes put them.
    mScene = mManager->CreateScene();
    {
        ZVyxReaderDxf reader(mManager);
        ZStreamOptionsDxf options;
        options.SetObjectDerivation(1);
        options.SetCreateReferenceNode(false);
        ASSERT_TRUE(reader.FileOpen(PathOf("blocks.dxf").c_str()) && reader.Read(mScene, &options));
    }
    std::vector<ZgeTVector> ours; // three corners a face, in the file's axes
    // A std::function rather than a plain lambda, because it calls itself by name for the
    // children.
    const std::function<void(ZVyxNode*)> corners = [&](ZVyxNode* node) {
        if (ZVyxMesh* mesh = MeshOf(node))
            for (int p = 0; p < mesh->GetPolygonCount(); ++p)
                for (int k = 2; k >= 0; --k) // stored last corner first
                {
                    // Walking k from 2 down to 0 brings the corners back into the file's order,
                    // which the position by position comparison needs.
                    const ZgeTVector w =
                        node->GetGlobalFromDefaultTake(0).TransformPoint(mesh->GetControlPoints()[mesh->GetPolygonVertex(p, k)]);
                    // Turns the scene's axes back into the file's, by the same mapping as in the
                    // polyface check above.
                    ours.push_back(ZgeTVector(w[0], -w[2], w[1], 1));
                }
        for (int i = 0; i < node->GetChildCount(); ++i) corners(node->GetChild(i));
    };
    corners(mScene->GetRootNode());
    ASSERT_EQ(tag, "BLOCKFACES") << output;
    size_t faces = 0;
    in >> faces;
    // One face for each of the three inserts in PeerBlockFile.
    EXPECT_EQ(faces, 3u);
    // Has to hold before the loop, which takes one V record for each of our corners.
    ASSERT_EQ(ours.size(), faces * 3);
    next();
    for (const ZgeTVector& p : ours)
    {
        double x, y, z;
        ASSERT_EQ(tag, "V");
        ASSERT_TRUE(in >> x >> y >> z);
        EXPECT_TRUE(PeerClose(x, p[0]) && PeerClose(y, p[1]) && PeerClose(z, p[2]))
            << "ezdxf " << x << " " << y << " " << z << ", ours " << p[0] << " " << p[1] << " " << p[2];
        next();
    }

    // Inserts nested, mirrored, stretched and extruded: ezdxf's faces are the product of the
    // insert matrices worked out by hand, and ours are ezdxf's.
    for (const dxfblocks::Case& c : placed)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(tag, "BLOCKFACES") << output;
        in >> faces;
        next();
        // Sized by the count the peer reported, and each face takes its corners from the V records
        // that follow.
        std::vector<dxfblocks::Face> peer(faces);
        for (dxfblocks::Face& face : peer)
            for (dxfblocks::Corner& corner : face)
            {
                ASSERT_EQ(tag, "V");
                ASSERT_TRUE(in >> corner[0] >> corner[1] >> corner[2]);
                next();
            }
        // The peer is checked against the hand-made faces first, so a failure here points to the
        // case or to ezdxf, and one in the second comparison to our reader.
        EXPECT_TRUE(dxfblocks::SameFaces(peer, c.faces, 1e-6))
            << "ezdxf " << dxfblocks::Describe(peer) << "\nby hand " << dxfblocks::Describe(c.faces);
        // A new scene for each case, so faces read for an earlier one are not gathered again.
        mScene = mManager->CreateScene();
        // The same text the peer was given, now under one name that each round overwrites.
        Spill(PathOf("placed.dxf"), c.file);
        ZVyxReaderDxf reader(mManager);
        ZStreamOptionsDxf options;
        options.SetObjectDerivation(1);
        options.SetCreateReferenceNode(false);
        ASSERT_TRUE(reader.FileOpen(PathOf("placed.dxf").c_str()) && reader.Read(mScene, &options));
        std::vector<dxfblocks::Face> read;
        dxfblocks::WorldFaces(mScene->GetRootNode(), false, read);
        EXPECT_TRUE(dxfblocks::SameFaces(read, peer, 1e-6))
            << "ours " << dxfblocks::Describe(read) << "\nezdxf " << dxfblocks::Describe(peer);
    }
    // An empty tag means the output was used up; any record left over fails here.
    EXPECT_EQ(tag, "");
}
} // namespace
