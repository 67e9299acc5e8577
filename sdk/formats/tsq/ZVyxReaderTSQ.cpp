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
#include "sdk/scene/ZVyxTakeInfo.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "sdk/base/ZgeQuaternion.h"
#include "tsqftk/tsqftk.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
constexpr double kCentimetresPerInch = 2.54;
constexpr char kTakeName[] = "default take";
constexpr int kTsqFrameMode = 6; // 30 frames per second
constexpr int32_t kFramesWithoutKeys = 150;

ZTime TsqFrameTime(uint32_t frame)
{
    ZTime time;
    time.SetTime(0, 0, 0, int(frame), 0, kTsqFrameMode);
    return time;
}

// The key's value on the curve; a later key of the same frame replaces an earlier one.
void AddTsqKey(ZFCurve* curve, uint32_t frame, double value)
{
    if (!curve) return;
    const ZTime time = TsqFrameTime(frame);
    const int index = curve->KeyInsert(time);
    if (index >= 0) curve->KeySet(index, time, float(value), vyxplugins_200602_ZFCurve::KFCURVE_INTERPOLATION_LINEAR);
}

// The angle nearest to the previous one among those 360 degrees apart, so curves do not jump.
double NearestTurn(double angle, double previous)
{
    while (angle - previous > 180.0) angle -= 360.0;
    while (previous - angle > 180.0) angle += 360.0;
    return angle;
}

bool IsFiniteTsqPoint(const pointtsq& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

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

    ZVyxTakeInfo take;
    take.mName = kTakeName;
    int32_t lastFrame = kFramesWithoutKeys;
    kfsetstsq* sets = nullptr;
    GetKfSetstsq(mDatabase, &sets);
    if (IsErrorPendingtsq()) ClearErrorstsq(); // a file without keyframer settings
    if (sets && sets->animlength > 0 && uint32_t(sets->animlength) <= kMaxKeyFrame) lastFrame = sets->animlength;
    ReleaseKfSetstsq(&sets);
    scene->CreateTake(kTakeName);
    take.mLocalTimeSpan.Set(ZTime(0), TsqFrameTime(uint32_t(lastFrame)));
    take.mReferenceTimeSpan = take.mLocalTimeSpan;
    scene->SetTakeInfo(take);
    scene->SetCurrentTake(kTakeName);

    mMotions.Clear();
    const uint32_t motions = GetObjectMotionCounttsq(mDatabase);
    if (failed()) return false;
    for (uint32_t i = 0; i < motions; ++i)
    {
        kfmeshtsq* record = nullptr;
        GetObjectMotionByIndextsq(mDatabase, i, &record);
        if (failed())
        {
            ReleaseObjectMotiontsq(&record);
            return false;
        }
        const bool read = !record || ReadObjectMotion(*record);
        ReleaseObjectMotiontsq(&record);
        if (!read)
        {
            mStatus.SetErrorCode(eFileCorrupted);
            Release();
            return false;
        }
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
        if (record)
        {
            ZVyxNode* node = nullptr;
            const float* pivot = nullptr;
            for (int m = 0; m < mMotions.GetCount() && !node; ++m)
                if (std::strcmp(mMotions[m].name, record->name) == 0 && mMotions[m].node->GetNodeAttribute() == nullptr)
                {
                    node = mMotions[m].node;
                    pivot = mMotions[m].pivot;
                }
            // A mesh without motion stands under the root where its matrix places it.
            const bool placed = node == nullptr;
            if (!node && (node = mManager->CreateNode(record->name)) != nullptr) root->AddChild(node);
            if (node) BuildMesh(*record, node, placed, pivot);
        }
        ReleaseMeshtsq(&record);
    }
    BuildHierarchy(root);
    mMotions.Clear();
    ReleaseDatabasetsq(&mDatabase);
    const bool sound = !IsErrorPendingtsq();
    if (!sound) ReportTsqError(mStatus, eFileCorrupted, mMessageText);
    ResetTsqToolkit();
    mFile = nullptr;
    return sound;
}

bool ZVyxReaderTSQ::ReadObjectMotion(const kfmeshtsq& record)
{
    // An instance is named "object.instance", a dummy "$$$DUMMY.instance".
    char nodeName[TSQ_PARENT_NAME_SIZE];
    std::snprintf(nodeName, sizeof nodeName, record.instance[0] ? "%s.%s" : "%s", record.name, record.instance);
    ZVyxNode* node = mManager->CreateNode(nodeName);
    if (!node) return false;
    Motion motion{node, {}, {}, {}, {record.pivot.x, record.pivot.y, record.pivot.z}};
    std::snprintf(motion.name, sizeof motion.name, "%s", record.name);
    std::snprintf(motion.instance, sizeof motion.instance, "%s", record.instance);
    std::snprintf(motion.parent, sizeof motion.parent, "%s", record.parent);
    mMotions.Add(motion);
    const kftrackgrouptsq* tracks[3] = {&record.pos, &record.rot, &record.scale};
    for (const kftrackgrouptsq* track : tracks)
    {
        if (track->count > 0 && (!track->keys || !track->values)) return false;
        for (uint32_t k = 0; k < track->count; ++k)
            if (track->keys[k].time > kMaxKeyFrame)
            {
                mMessageText += "Key frame out of range in the motion of ";
                mMessageText += node->GetName();
                mMessageText += "\n";
                return false;
            }
    }
    node->CreateTakeNode(kTakeName);
    node->SetCurrentTakeNode(kTakeName);
    ZVyxTakeNode* take = node->GetCurrentTakeNode();
    // A single key sets the defaults only; more become curves too.
    const auto curvesOf = [take](uint32_t count, ZFCurve* x, ZFCurve* y, ZFCurve* z) {
        return count > 1 && take && x && y && z;
    };

    const pointtsq* positions = static_cast<const pointtsq*>(record.pos.values);
    const bool positionCurves =
        curvesOf(record.pos.count, take ? take->GetLclTranslationX() : nullptr,
                 take ? take->GetLclTranslationY() : nullptr, take ? take->GetLclTranslationZ() : nullptr);
    for (uint32_t k = 0; k < record.pos.count; ++k)
    {
        const pointtsq& p = positions[k];
        if (!IsFiniteTsqPoint(p)) continue;
        const ZgeTVector t(p.x * mScale, p.z * mScale, -p.y * mScale);
        if (k == 0) node->SetDefaultLclTranslation(t);
        if (!positionCurves) continue;
        AddTsqKey(take->GetLclTranslationX(), record.pos.keys[k].time, t[0]);
        AddTsqKey(take->GetLclTranslationY(), record.pos.keys[k].time, t[1]);
        AddTsqKey(take->GetLclTranslationZ(), record.pos.keys[k].time, t[2]);
    }

    // Each rotation key turns the orientation of the key before it.
    const kfrotationtsq* turns = static_cast<const kfrotationtsq*>(record.rot.values);
    const bool rotationCurves =
        curvesOf(record.rot.count, take ? take->GetLclRotationX() : nullptr, take ? take->GetLclRotationY() : nullptr,
                 take ? take->GetLclRotationZ() : nullptr);
    ZgeAffineMatrix orientation;
    ZgeTVector previous(0, 0, 0);
    for (uint32_t k = 0; k < record.rot.count; ++k)
    {
        const kfrotationtsq& turn = turns[k];
        if (!std::isfinite(turn.angle) || !std::isfinite(turn.x) || !std::isfinite(turn.y) || !std::isfinite(turn.z))
            continue;
        double axis[3] = {turn.x, turn.z, -turn.y};
        const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        if (length > 0.0)
        {
            const double half = -double(turn.angle) / 2.0, sine = std::sin(half) / length;
            ZgeAffineMatrix delta;
            delta.SetQ(ZgeQuaternion(axis[0] * sine, axis[1] * sine, axis[2] * sine, std::cos(half)));
            orientation = delta * orientation;
        }
        ZgeTVector r = orientation.GetR();
        for (int a = 0; a < 3; ++a)
            r[a] = NearestTurn(r[a], previous[a]);
        previous = r;
        if (k == 0) node->SetDefaultLclRotation(r);
        if (!rotationCurves) continue;
        AddTsqKey(take->GetLclRotationX(), record.rot.keys[k].time, r[0]);
        AddTsqKey(take->GetLclRotationY(), record.rot.keys[k].time, r[1]);
        AddTsqKey(take->GetLclRotationZ(), record.rot.keys[k].time, r[2]);
    }

    const pointtsq* scales = static_cast<const pointtsq*>(record.scale.values);
    const bool scaleCurves =
        curvesOf(record.scale.count, take ? take->GetLclScalingX() : nullptr, take ? take->GetLclScalingY() : nullptr,
                 take ? take->GetLclScalingZ() : nullptr);
    for (uint32_t k = 0; k < record.scale.count; ++k)
    {
        const pointtsq& p = scales[k];
        if (!IsFiniteTsqPoint(p)) continue;
        const ZgeTVector s(p.x, p.z, p.y);
        if (k == 0) node->SetDefaultLclScaling(s);
        if (!scaleCurves) continue;
        AddTsqKey(take->GetLclScalingX(), record.scale.keys[k].time, s[0]);
        AddTsqKey(take->GetLclScalingY(), record.scale.keys[k].time, s[1]);
        AddTsqKey(take->GetLclScalingZ(), record.scale.keys[k].time, s[2]);
    }
    return true;
}

ZVyxNode* ZVyxReaderTSQ::FindParent(const char* reference) const
{
    if (!reference || !*reference) return nullptr;
    static constexpr char kDummy[] = "$$$DUMMY.";
    const bool dummy = std::strncmp(reference, kDummy, sizeof kDummy - 1) == 0;
    const char* dot = dummy ? nullptr : std::strchr(reference, '.');
    const ZString name = dummy ? ZString("$$$DUMMY") : dot ? ZString(reference, int(dot - reference)) : ZString(reference);
    const char* instance = dummy ? reference + sizeof kDummy - 1 : dot ? dot + 1 : "";
    for (int i = 0; i < mMotions.GetCount(); ++i)
        if (name == mMotions[i].name && std::strcmp(mMotions[i].instance, instance) == 0) return mMotions[i].node;
    return nullptr;
}

void ZVyxReaderTSQ::BuildHierarchy(ZVyxNode* root)
{
    for (int i = 0; i < mMotions.GetCount(); ++i)
    {
        ZVyxNode* node = mMotions[i].node;
        ZVyxNode* parent = FindParent(mMotions[i].parent);
        // A parent that is the node itself or one of its children would close a cycle.
        for (ZVyxNode* up = parent; up; up = up->GetParent())
            if (up == node)
            {
                mMessageText += "Parent refused (it would make a cycle) for ";
                mMessageText += node->GetName();
                mMessageText += "\n";
                parent = nullptr;
                break;
            }
        (parent ? parent : root)->AddChild(node);
    }
}

bool ZVyxReaderTSQ::BuildMesh(const meshtsq& record, ZVyxNode* node, bool placeFromMatrix, const float* pivot)
{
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
    if (placeFromMatrix)
    {
        node->SetDefaultLclTranslation(t);
        node->SetDefaultLclRotation(r);
        node->SetDefaultLclScaling(s);
    }
    // Points go into the mesh's own space through the mesh's matrix.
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
        if (pivot && std::isfinite(pivot[0]) && std::isfinite(pivot[1]) && std::isfinite(pivot[2]))
            out[c] = out[c] - ZgeTVector(pivot[0] * mScale, pivot[2] * mScale, -pivot[1] * mScale, 0.0);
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
