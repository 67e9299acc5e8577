// The OBJ reader's growth with what a file holds (see ReadGrowth.h): sibling groups of one
// triangle each, faces all on the same three vertices (each corner of a normal made for its
// face), faces each of its own material from a library beside the file, and surfaces each of
// its own material refused by the file's last line.
#include "ReadGrowth.h"
#include "sdk/formats/obj/ZVyxReaderObj.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxRenaming.h"

#include <cstdio>

namespace
{
using namespace readgrowth;

const char kObjTriangle[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

bool ReadObjGrowth(ZVyxSdkManager* manager, ZVyxScene* scene, const std::string& path)
{
    ZVyxReaderObj reader(manager);
    ZStreamOptionsObj options;
    return reader.FileOpen(path.c_str()) && reader.Read(scene, &options);
}

const Format kObjGroups{"groups.obj",
                        [](int n, const std::string&) {
                            return kObjTriangle + Repeated(n, [](int i) { return "g g" + std::to_string(i) + "\nf 1 2 3\n"; });
                        },
                        ReadObjGrowth, 10000, 2048, 8 * 1024}; // a node and its mesh
const Format kObjSharedFaces{"faces.obj",
                             [](int n, const std::string&) { return kObjTriangle + Repeated(n, [](int) { return std::string("f 1 2 3\n"); }); },
                             ReadObjGrowth, 2000, 128};
const Format kObjMaterials{"materials.obj",
                           [](int n, const std::string& path) {
                               if (FILE* f = std::fopen((path + ".mtl").c_str(), "wb"))
                               {
                                   const std::string mtl = Repeated(n, [](int i) { return "newmtl m" + std::to_string(i) + "\nKd 1 0 0\n"; });
                                   std::fwrite(mtl.data(), 1, mtl.size(), f);
                                   std::fclose(f);
                               }
                               const std::string library = path.substr(path.rfind('/') + 1) + ".mtl";
                               return "mtllib " + library + "\n" + kObjTriangle +
                                      Repeated(n, [](int i) { return "usemtl m" + std::to_string(i) + "\nf 1 2 3\n"; });
                           },
                           ReadObjGrowth, 10000, 2048};
// Surfaces, each a node under the root in a material and texture of its own, and a last line
// that refuses the file: the read takes all of them out again.
const Format kObjRefusedSurfaces{
    "refused.obj",
    [](int n, const std::string& path)
    {
        if (FILE* f = std::fopen((path + ".mtl").c_str(), "wb"))
        {
            const std::string mtl =
                Repeated(n, [](int i) { return "newmtl m" + std::to_string(i) + "\nmap_Kd a.png\n"; });
            std::fwrite(mtl.data(), 1, mtl.size(), f);
            std::fclose(f);
        }
        const std::string library = path.substr(path.rfind('/') + 1) + ".mtl";
        return "mtllib " + library + "\n" + kObjTriangle + "v 1 1 0\ncstype rat bspline\ndeg 1 1\n" +
               Repeated(n,
                        [](int i)
                        {
                            return "usemtl m" + std::to_string(i) +
                                   "\nsurf 0 1 0 1 1 2 3 4\nparm u 0 0 1 1\nparm v 0 0 1 1\nend\n";
                        }) +
               "v 1\n";
    },
    ReadObjGrowth,
    10000,
    2048,
    16 * 1024};

// The least a reader of n one-triangle groups does: n nodes named through the renaming that keeps
// names apart, each with a mesh of three points, their normals and one triangle, below the root.
void ObjGroupsFloor(ZVyxSdkManager* manager, ZVyxScene* scene, int n)
{
    ZNumberRenamingStrategy renaming;
    for (int i = 0; i < n; ++i)
    {
        ZVyxMesh* mesh = manager->CreateMesh();
        ZVyxObjectName name(("g" + std::to_string(i)).c_str());
        renaming.Rename(name);
        ZVyxNode* node = manager->CreateNode(name.GetCurrentName());
        mesh->InitControlPoints(3);
        mesh->ReservePolygons(1, 3);
        mesh->InitNormals(0);
        ZDynamicArrayTemplate<ZgeTVector>& normals = mesh->GetLayer(0)->GetNormals()->GetDirectArray();
        normals.SetCount(3);
        for (int k = 0; k < 3; ++k)
        {
            mesh->GetControlPoints()[k] = ZgeTVector(k == 1, k == 2, 0, 1);
            normals[k] = ZgeTVector(0, 0, 1, 1);
        }
        mesh->InitMaterialIndices(eALL_SAME);
        mesh->BeginPolygon(0, 0, -1);
        for (int k = 0; k < 3; ++k) mesh->AddPolygon(k);
        mesh->EndPolygon();
        node->SetNodeAttribute(mesh);
        scene->GetRootNode()->AddChild(node);
    }
}

// The libraries the materials and refused files write beside them go when the program ends.
struct RemoveObjGrowthLibrary
{
    ~RemoveObjGrowthLibrary()
    {
        for (const char* name : {"growth.materials.obj", "growth.refused.obj"})
            std::remove((benchtemp::Path(name) + ".mtl").c_str());
    }
} gRemoveObjGrowthLibrary;
} // namespace

// A group is a node and its mesh: on fresh pages (some microseconds each here) those cost the SDK
// more than the format's 10 us limit, so the groups are timed beside that floor.
VYX_READ_GROWTH_BESIDE_FLOOR(ObjGroups, kObjGroups, ObjGroupsFloor, 2.0);
VYX_READ_GROWTH(ObjSharedFaces, kObjSharedFaces);
VYX_READ_GROWTH(ObjMaterials, kObjMaterials);
VYX_READ_GROWTH(ObjRefusedSurfaces, kObjRefusedSurfaces);
