#include "sdk/formats/tsq/ZVyxReaderTSQ.h"

#include "sdk/base/ZgeMatrix.h"
#include "sdk/formats/tsq/ZTsqToolkit.h"
#include "sdk/object/ZClassInfo.h"
#include "sdk/scene/ZVyxGlobalLightSettings.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "tsqftk/tsqftk.h"

#include <cmath>
#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
constexpr double kCentimetresPerInch = 2.54;

// File axes (Z up) to scene axes (Y up), as a row-vector matrix: (x, y, z) gives (x, z, -y).
constexpr double kToScene[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};

// One control point a vertex became, with the smoothing groups it serves.
struct SplitEntry
{
    int controlPoint;
    uint32_t mask;
    int next; // the next entry of the same vertex, -1 at the end
};
} // namespace

ZVyxReaderTSQ::ZVyxReaderTSQ(ZVyxSdkManager* manager) : ZVyxReader(manager) {}

ZVyxReaderTSQ::~ZVyxReaderTSQ()
{
    Release();
}

void ZVyxReaderTSQ::Release()
{
    if (mDatabase) ReleaseDatabasetsq(&mDatabase);
    if (mFile) ResetTsqToolkit();
    mFile = nullptr;
}

bool ZVyxReaderTSQ::FileOpen(const char* fileName)
{
    Release();
    if (!fileName || !*fileName)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return false;
    }
    mFile = OpenTsqFile(fileName, "rb");
    if (!mFile) mStatus.SetErrorCode(eFileNotOpened);
    return mFile != nullptr;
}

bool ZVyxReaderTSQ::FileClose()
{
    Release();
    return true;
}

ZVyxMaterial* ZVyxReaderTSQ::FindMaterial(const char* name) const
{
    for (int i = 0; i < mMaterialObjects.GetCount(); ++i)
        if (mMaterialObjects[i]->GetNameWithoutPrefix() == name) return mMaterialObjects[i];
    return nullptr;
}

bool ZVyxReaderTSQ::Read(ZVyxScene* scene, ZStreamOptions* options)
{
    ZVyxNode* root = scene ? scene->GetRootNode() : nullptr;
    if (!mFile || !root)
    {
        mStatus.SetErrorCode(mFile ? eUnidentifiedError : eFileNotOpened);
        return false;
    }
    if (options && options->Is(ZClassIdOf_ZStreamOptionstsq))
    {
        const ZStreamOptionstsq* tsq = static_cast<const ZStreamOptionstsq*>(options);
        mMaterials = tsq->IsOn(ZStreamOptionstsq::eMaterials);
        mSmoothing = tsq->IsOn(ZStreamOptionstsq::eSmoothGroup);
        mRescale = tsq->IsOn(ZStreamOptionstsq::eRescale);
        mAmbientLight = tsq->IsOn(ZStreamOptionstsq::eAmbientLight);
    }
    else
        mStatus.SetErrorCode(eStreamOptionsNotSet); // the read goes on with the current flags

    auto failed = [this]() {
        if (!IsErrorPendingtsq()) return false;
        ReportTsqError(mStatus, eFileCorrupted, mMessageText);
        Release();
        return true;
    };
    InitDatabasetsq(&mDatabase);
    if (failed()) return false;
    ReadDatabasetsq(mFile, mDatabase);
    if (failed()) return false;
    meshsettingstsq* settings = nullptr;
    GetMeshSettingstsq(mDatabase, &settings);
    if (failed())
    {
        ReleaseMeshSettingstsq(&settings);
        return false;
    }
    mScale = mRescale ? kCentimetresPerInch : 1.0;
    if (settings)
    {
        if (settings->masterscale > 0.0f && std::isfinite(settings->masterscale)) mScale *= settings->masterscale;
        const colorftsq ambient = mAmbientLight ? settings->ambientlight : colorftsq{0.0f, 0.0f, 0.0f};
        if (scene->GetGlobalLightSettings())
            scene->GetGlobalLightSettings()->SetAmbientColor(ZVyxColor(ambient.red, ambient.green, ambient.blue, 1.0));
        ReleaseMeshSettingstsq(&settings);
    }

    const uint32_t materials = GetMaterialCounttsq(mDatabase);
    for (uint32_t i = 0; i < materials && mMaterials; ++i)
    {
        materialtsq* record = nullptr;
        GetMaterialByIndextsq(mDatabase, i, &record);
        if (failed())
        {
            ReleaseMaterialtsq(&record);
            return false;
        }
        if (!record) continue;
        ZVyxMaterial* material = mManager->CreateMaterial(record->name);
        if (material)
        {
            material->SetAmbientColor(ZVyxColor(record->ambient.red, record->ambient.green, record->ambient.blue, 1.0));
            material->SetDiffuseColor(ZVyxColor(record->diffuse.red, record->diffuse.green, record->diffuse.blue, 1.0));
            material->SetSpecularColor(ZVyxColor(record->specular.red, record->specular.green, record->specular.blue, 1.0));
            mMaterialObjects.Add(material);
        }
        ReleaseMaterialtsq(&record);
    }

    const uint32_t meshes = GetMeshCounttsq(mDatabase);
    for (uint32_t i = 0; i < meshes; ++i)
    {
        meshtsq* record = nullptr;
        GetMeshByIndextsq(mDatabase, i, &record);
        // The toolkit checks every face, group and smoothing index against its counts.
        if (failed())
        {
            ReleaseMeshtsq(&record);
            return false;
        }
        if (record) BuildMesh(*record, root);
        ReleaseMeshtsq(&record);
    }
    ReleaseDatabasetsq(&mDatabase);
    const bool sound = !IsErrorPendingtsq();
    if (!sound) ReportTsqError(mStatus, eFileCorrupted, mMessageText);
    ResetTsqToolkit();
    mFile = nullptr;
    return sound;
}

bool ZVyxReaderTSQ::BuildMesh(const meshtsq& record, ZVyxNode* parent)
{
    ZVyxNode* node = mManager->CreateNode(record.name);
    if (!node) return false;
    parent->AddChild(node);
    if (record.facecount == 0 || record.vertexcount == 0) return true;
    ZVyxMesh* mesh = mManager->CreateMesh();
    if (!mesh) return false;
    node->SetNodeAttribute(mesh);

    // The node's placement: the file's local matrix in scene axes, C^-1 A C, its origin scaled.
    double file[4][3];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            file[r][c] = record.matrix[r * 3 + c];
    const double det = file[0][0] * (file[1][1] * file[2][2] - file[1][2] * file[2][1]) -
                       file[0][1] * (file[1][0] * file[2][2] - file[1][2] * file[2][0]) +
                       file[0][2] * (file[1][0] * file[2][1] - file[1][1] * file[2][0]);
    if (!(std::fabs(det) >= 1e-6f))
    {
        std::memset(file, 0, sizeof file);
        file[0][0] = file[1][1] = file[2][2] = 1.0;
    }
    ZgeMatrix scene; // identity
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
        {
            double value = 0.0;
            if (r < 3)
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b)
                        value += kToScene[a][r] * file[a][b] * kToScene[b][c];
            else
                for (int b = 0; b < 3; ++b)
                    value += file[3][b] * kToScene[b][c] * mScale;
            scene.Set(r, c, value);
        }
    const ZgeAffineMatrix placement(scene);
    const ZgeTVector t = placement.GetT(), r = placement.GetR(), s = placement.GetS();
    node->SetDefaultLclTranslation(t);
    node->SetDefaultLclRotation(r);
    node->SetDefaultLclScaling(s);
    // Points go into the node's space through the placement the node was given.
    const ZgeAffineMatrix inverse = ZgeAffineMatrix(t, r, s).Inverse();

    // Control points: one per vertex, and one more wherever faces of disjoint smoothing groups
    // meet at a vertex. Each vertex keeps a list of its control points, so the split costs the
    // faces times the groups met at a vertex, not the faces times the vertices.
    const int vertices = record.vertexcount;
    const bool split = mSmoothing && record.smoothing && record.smoothingcount >= record.facecount;
    ZDynamicArrayTemplate<SplitEntry> entries{1024};
    ZDynamicArrayTemplate<int> vertexOf{1024};
    for (int v = 0; v < vertices; ++v)
    {
        entries.Add(SplitEntry{v, 0xFFFFFFFFu, -1});
        vertexOf.Add(v);
    }
    ZDynamicArrayTemplate<char> claimed{1024};
    for (int v = 0; v < vertices; ++v)
        claimed.Add(0);
    ZDynamicArrayTemplate<int> corners{1024}; // control point of each face corner
    for (int f = 0; f < record.facecount; ++f)
    {
        const facetsq& face = record.faces[f];
        const uint32_t mask = split ? record.smoothing[f] : 0xFFFFFFFFu;
        for (int v : {int(face.v1), int(face.v2), int(face.v3)})
        {
            if (!split || !claimed[v])
            {
                if (split) entries[v].mask = mask;
                claimed[v] = 1;
                corners.Add(v);
                continue;
            }
            int found = -1, last = v;
            for (int e = v; e >= 0 && found < 0; e = entries[e].next)
            {
                if ((mask == 0 && entries[e].mask == 0) || (entries[e].mask & mask) != 0) found = e;
                last = e;
            }
            if (found >= 0)
                entries[found].mask |= mask;
            else
            {
                found = entries.GetCount();
                entries[last].next = found;
                entries.Add(SplitEntry{found, mask, -1});
                vertexOf.Add(v);
            }
            corners.Add(entries[found].controlPoint);
        }
    }

    const int points = entries.GetCount();
    mesh->InitControlPoints(points);
    ZgeTVector* out = mesh->GetControlPoints();
    for (int c = 0; c < points; ++c)
    {
        const pointtsq& p = record.vertices[vertexOf[c]];
        const ZgeTVector global(p.x * mScale, p.z * mScale, -p.y * mScale, 1.0);
        out[c] = inverse.TransformPoint(global);
        out[c][3] = 1.0;
    }

    // Materials by face, from the groups; a face outside every group takes the first material.
    ZDynamicArrayTemplate<int> faceMaterial{1024};
    for (int f = 0; f < record.facecount; ++f)
        faceMaterial.Add(0);
    if (mMaterials && record.matgroupcount > 0)
    {
        mesh->InitMaterialIndices(eBY_POLYGON);
        for (int g = 0; g < record.matgroupcount; ++g)
        {
            ZVyxMaterial* material = FindMaterial(record.matgroups[g].name);
            if (!material) continue;
            const int index = mesh->AddMaterial(material, 0);
            for (int k = 0; k < record.matgroups[g].facecount; ++k)
                faceMaterial[record.matgroups[g].faces[k]] = index < 0 ? 0 : index;
        }
    }
    // Texture coordinates by corner, each corner taking its vertex's.
    const bool textured = record.texverts && record.texvertcount >= record.vertexcount;
    if (textured)
    {
        mesh->InitTextureUVIndices(eBY_POLYGON_VERTEX);
        mesh->InitTextureUV(vertices);
        for (int v = 0; v < vertices; ++v)
            mesh->GetTextureUV()[v] = ZgeVector2(record.texverts[v].u, record.texverts[v].v);
    }
    const facetsq* faces = record.faces;
    for (int f = 0; f < record.facecount; ++f)
    {
        const int vertex[3] = {faces[f].v1, faces[f].v2, faces[f].v3};
        mesh->BeginPolygon(mMaterials && record.matgroupcount > 0 ? faceMaterial[f] : -1);
        for (int k = 0; k < 3; ++k)
            mesh->AddPolygon(corners[f * 3 + k], textured ? vertex[k] : -1);
        mesh->EndPolygon();
    }

    // Normals: the sum of the faces' unnormalised normals at each control point.
    mesh->InitNormals(0);
    ZgeTVector* normals = mesh->GetNormals();
    for (int c = 0; normals && c < points; ++c)
        normals[c] = ZgeTVector(0, 0, 0, 1);
    for (int f = 0; normals && f < record.facecount; ++f)
    {
        const ZgeTVector& p0 = out[corners[f * 3]];
        const ZgeTVector& p1 = out[corners[f * 3 + 1]];
        const ZgeTVector& p2 = out[corners[f * 3 + 2]];
        const ZgeTVector a = p2 - p1, b = p0 - p1;
        ZgeTVector n;
        ZgeVectorCross(n.mData, a.mData, b.mData);
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i)
                normals[corners[f * 3 + k]][i] += n[i];
    }
    for (int c = 0; normals && c < points; ++c)
        ZgeVectorNormalize(normals[c].mData, normals[c].mData);
    return true;
}
} // namespace vyxplugins_200602
