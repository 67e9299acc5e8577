// The TSQ reader's growth with what a file holds (see ReadGrowth.h): sibling objects of one
// triangle each, sibling objects with nothing in them, faces of one mesh on the same three
// points (a mesh holds at most 65,535 faces: the largest size reads that many), and cameras each
// with its keyframer node and target node, looked up by name.
#include "ReadGrowth.h"
#include "sdk/formats/tsq/ZVyxReaderTSQ.h"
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

VYX_READ_GROWTH(TsqMeshes, kTsqMeshes);
VYX_READ_GROWTH(TsqEmpty, kTsqEmpty);
VYX_READ_GROWTH(TsqFaces, kTsqFaces);
VYX_READ_GROWTH(TsqCameras, kTsqCameras);
