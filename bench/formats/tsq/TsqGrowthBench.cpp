// The TSQ reader's growth with what a file holds (see ReadGrowth.h): sibling objects of one
// triangle each, sibling objects with nothing in them, faces of one mesh on the same three
// points (a mesh holds at most 65,535 faces: the largest size reads that many), and cameras each
// with its keyframer node and target node, looked up by name.
#include "ReadGrowth.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/formats/tsq/ZVyxReaderTSQ.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "tsqftk/tsqftk.h"

#include <cstring>

namespace
{
using namespace readgrowth;

// Little-endian chunks laid into a string.
void TsqGrowthPut(std::string& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::string TsqGrowthChunk(uint16_t tag, const std::string& body)
{
    std::string out;
    TsqGrowthPut(out, tag, 2);
    TsqGrowthPut(out, static_cast<uint32_t>(body.size() + 6), 4);
    return out + body;
}
std::string TsqGrowthTriangle(int faces)
{
    std::string points, list;
    TsqGrowthPut(points, 3, 2);
    for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f})
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        TsqGrowthPut(points, v, 4);
    }
    TsqGrowthPut(list, static_cast<uint32_t>(faces), 2);
    for (int i = 0; i < faces; ++i)
        for (uint32_t v : {0u, 1u, 2u, 7u}) TsqGrowthPut(list, v, 2);
    return TsqGrowthChunk(N_TRI_OBJECT, TsqGrowthChunk(POINT_ARRAY, points) + TsqGrowthChunk(FACE_ARRAY, list));
}
std::string TsqGrowthFile(const std::string& objects)
{
    return TsqGrowthChunk(M3DMAGIC, TsqGrowthChunk(MDATA, objects));
}

std::string TsqGrowthFloats(std::initializer_list<float> values)
{
    std::string out;
    for (float f : values)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        TsqGrowthPut(out, v, 4);
    }
    return out;
}
// A header of a keyframer node without a parent.
std::string TsqGrowthNodeHeader(const std::string& name)
{
    std::string body = name + '\0';
    TsqGrowthPut(body, 0, 2);
    TsqGrowthPut(body, 0, 2);
    TsqGrowthPut(body, 0xFFFF, 2);
    return TsqGrowthChunk(NODE_HDR, body);
}
std::string TsqGrowthCameras(int n)
{
    std::string objects, nodes;
    for (int i = 0; i < n; ++i)
    {
        const std::string name = "c" + std::to_string(i);
        objects += TsqGrowthChunk(NAMED_OBJECT, name + '\0' + TsqGrowthChunk(N_CAMERA, TsqGrowthFloats({0, 0, 0, 1, 1, 1, 0, 50})));
        nodes += TsqGrowthChunk(TARGET_NODE_TAG, TsqGrowthNodeHeader(name)) + TsqGrowthChunk(CAMERA_NODE_TAG, TsqGrowthNodeHeader(name));
    }
    return TsqGrowthChunk(M3DMAGIC, TsqGrowthChunk(MDATA, objects) + TsqGrowthChunk(KFDATA, nodes));
}

bool ReadTsqGrowth(ZVyxSdkManager* manager, ZVyxScene* scene, const std::string& path)
{
    bool ok;
    {
        ZVyxReaderTSQ reader(manager);
        ZStreamOptionstsq options;
        ok = reader.FileOpen(path.c_str()) && reader.Read(scene, &options);
    }
    CloseAllFilestsq();
    ReleaseFileTabletsq();
    ClearErrorstsq();
    return ok;
}

const Format kTsqMeshes{"meshes.tsq",
                        [](int n, const std::string&) {
                            const std::string triangle = TsqGrowthTriangle(1);
                            return TsqGrowthFile(Repeated(n, [&](int i) {
                                return TsqGrowthChunk(NAMED_OBJECT, "o" + std::to_string(i) + '\0' + triangle);
                            }));
                        },
                        ReadTsqGrowth, 10000, 1024};
const Format kTsqEmpty{"empty.tsq",
                       [](int n, const std::string&) {
                           return TsqGrowthFile(Repeated(n, [](int i) { return TsqGrowthChunk(NAMED_OBJECT, "e" + std::to_string(i) + '\0'); }));
                       },
                       ReadTsqGrowth, 1000, 64};
const Format kTsqFaces{"faces.tsq",
                       [](int n, const std::string&) {
                           return TsqGrowthFile(TsqGrowthChunk(NAMED_OBJECT, std::string("m") + '\0' + TsqGrowthTriangle(n < 65535 ? n : 65535)));
                       },
                       ReadTsqGrowth, 1000, 128};
// A camera makes two keyed nodes (its own and its target's) and the camera.
const Format kTsqCameras{"cameras.tsq", [](int n, const std::string&) { return TsqGrowthCameras(n); }, ReadTsqGrowth, 10000, 1024,
                         48 * 1024};
} // namespace

namespace
{
// What the scene model itself costs for what a read of n objects makes, without the file: the
// floor no reader can pass. Timed in the same run as the read, its best of three.
using TsqGrowthFloorMaker = readgrowth::FloorMaker;

void TsqGrowthKeyAtZero(vyxplugins_200602_ZFCurve::ZFCurve* curve, float value)
{
    if (!curve) return;
    const int index = curve->KeyInsert(ZTime(0));
    if (index >= 0) curve->KeySetTCB(index, ZTime(0), value);
}

// A node of a one-triangle mesh under the root, its normals made.
void TsqGrowthFloorMeshes(ZVyxSdkManager* manager, ZVyxScene* scene, int n)
{
    for (int i = 0; i < n; ++i)
    {
        ZVyxNode* node = manager->CreateNode(("o" + std::to_string(i)).c_str());
        ZVyxMesh* mesh = manager->CreateMesh();
        node->SetNodeAttribute(mesh);
        mesh->InitControlPoints(3);
        mesh->GetControlPoints()[1] = ZgeTVector(1, 0, 0, 1);
        mesh->GetControlPoints()[2] = ZgeTVector(0, 0, -1, 1);
        mesh->BeginPolygon(-1, -1);
        for (int k = 0; k < 3; ++k)
            mesh->AddPolygon(k, -1);
        mesh->EndPolygon();
        mesh->InitNormals(0);
        scene->GetRootNode()->AddChild(node);
    }
}

// A camera's node and its target's, each with the take "default take"; the camera's field of
// view and roll keyed once, the target a null.
void TsqGrowthFloorCameras(ZVyxSdkManager* manager, ZVyxScene* scene, int n)
{
    const auto motionNode = [manager](const std::string& name) {
        ZVyxNode* node = manager->CreateNode(name.c_str());
        node->CreateTakeNode("default take");
        node->SetCurrentTakeNode("default take");
        return node;
    };
    for (int i = 0; i < n; ++i)
    {
        const std::string name = "c" + std::to_string(i);
        ZVyxNode* node = motionNode(name);
        ZVyxCamera* camera = manager->CreateCamera();
        node->SetNodeAttribute(camera);
        ZVyxTakeNode* take = node->GetCurrentTakeNode();
        TsqGrowthKeyAtZero(take->GetFieldOfView(), 45.0f);
        TsqGrowthKeyAtZero(take->GetRoll(), 0.0f);
        camera->SetFieldOfView(45.0);
        ZVyxNode* target = motionNode(name + ".Target");
        target->SetNodeAttribute(manager->CreateNull());
        node->SetLookAtNode(target);
        scene->GetRootNode()->AddChild(node);
        scene->GetRootNode()->AddChild(target);
    }
}

// The read beside the floor (see ReadGrowth.h).
void BM_TsqGrowthBesideFloor(benchmark::State& state, const Format& format, TsqGrowthFloorMaker floor, double factor)
{
    readgrowth::GrowthBesideFloor(state, format, floor, factor);
}
} // namespace

// Empty objects make nothing in the scene; the toolkit keeps a chunk, its record and the name
// of each (some 150 bytes), on fresh pages whose touch adds half a microsecond or more to the
// limit's one on these machines.
VYX_READ_GROWTH_BESIDE_TOUCH(TsqEmpty, kTsqEmpty);
VYX_READ_GROWTH(TsqFaces, kTsqFaces);
// Meshes and cameras cost what the scene model makes of them: each is timed beside that floor.
#define VYX_TSQ_GROWTH_BESIDE_FLOOR(name, format, floor)                                                 \
    VYX_READ_GROWTH_SIZES(BENCHMARK_CAPTURE(BM_TsqGrowthBesideFloor, name, format, floor, 2.0))
VYX_TSQ_GROWTH_BESIDE_FLOOR(TsqMeshes, kTsqMeshes, TsqGrowthFloorMeshes);
VYX_TSQ_GROWTH_BESIDE_FLOOR(TsqCameras, kTsqCameras, TsqGrowthFloorCameras);
