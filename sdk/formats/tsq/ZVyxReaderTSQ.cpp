#include "sdk/formats/tsq/ZVyxReaderTSQ.h"

#include "sdk/base/ZgeMatrix.h"
#include "sdk/fcurve/ZFCurveFilterKeyReducer.h"
#include "sdk/fcurve/ZFCurveFilterUnroll.h"
#include "sdk/formats/tsq/ZTsqToolkit.h"
#include "sdk/object/ZClassInfo.h"
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxGlobalLightSettings.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeFinder.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTakeInfo.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "sdk/scene/ZVyxTexture.h"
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
    const char* slash = std::strrchr(fileName, '/');
    mFolder = slash ? ZString(fileName, int(slash - fileName)) : ZString("");
    return mFile != nullptr;
}

bool ZVyxReaderTSQ::FileClose()
{
    Release();
    return true;
}

namespace
{
// A map name names a file of the TSQ file's own folder: no folders, drives, "..", or control
// characters.
bool IsTsqLocalName(const char* name)
{
    if (!name[0] || !std::strcmp(name, ".") || !std::strcmp(name, "..")) return false;
    for (const char* c = name; *c; ++c)
        if (*c == '/' || *c == '\\' || *c == ':' || static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f) return false;
    return true;
}
} // namespace

ZString ZVyxReaderTSQ::LocalFileName(const char* name)
{
    if (IsTsqLocalName(name)) return mFolder.IsEmpty() ? ZString(name) : mFolder + "/" + name;
    // Such a name is kept on its object, never as a file to open.
    mMessageText += "File name outside the file's folder, not used: ";
    mMessageText += name;
    mMessageText += "\n";
    return "";
}

ZVyxTexture* ZVyxReaderTSQ::BuildTexture(const texturemaptsq& map, int index, bool second)
{
    ZString name(map.name);
    if (mManager->FindTexture(name.Buffer(), 0))
    {
        name += "-";
        name += ZString(index);
        if (second) name += ".2";
    }
    ZVyxTexture* texture = mManager->CreateTexture(name.Buffer());
    if (!texture)
    {
        mMessageText += "Unable to load texture file: ";
        mMessageText += map.name;
        mMessageText += " .\n";
        return nullptr;
    }
    const ZString file = LocalFileName(map.name);
    if (!file.IsEmpty())
    {
        texture->SetRelativeFileName(map.name);
        texture->SetFileName(file.Buffer());
    }
    if (std::isfinite(map.percent)) texture->SetDefaultAlpha(map.percent);
    if (!second) texture->SetMaterialMode(map.percent >= 1.0f ? 1 : 0);
    texture->SetBlendMode(0);
    if (map.tiling == 1)
        texture->SetWrapMode(0, 0); // repeat
    else
        texture->SetWrapMode(1, 1);
    const double su = std::isfinite(map.uscale) && map.uscale != 0.0f ? map.uscale : 1.0;
    const double sv = std::isfinite(map.vscale) && map.vscale != 0.0f ? map.vscale : 1.0;
    const double ou = std::isfinite(map.uoffset) ? map.uoffset : 0.0;
    const double ov = std::isfinite(map.voffset) ? map.voffset : 0.0;
    texture->SetDefaultScale(su, sv);
    const double angle = std::isfinite(map.angle) ? map.angle : 0.0;
    if (angle == 0.0)
        texture->SetDefaultTranslation(((1 - 1 / su) * 0.5 + ou) * -su, ((1 - 1 / sv) * 0.5 - ov) * -sv);
    else
    {
        // The map turns about the texture's centre.
        ZgeAffineMatrix turn;
        turn.SetR(ZgeTVector(0, 0, -angle));
        const ZgeTVector at = turn.TransformPoint(ZgeTVector(-(ou + 0.5) * su, -(0.5 - ov) * sv, 0));
        texture->SetDefaultTranslation(at[0] + 0.5, at[1] + 0.5);
        texture->SetDefaultRotation(0, 0, -angle);
    }
    return texture;
}

int ZVyxReaderTSQ::FindMaterial(const char* name) const
{
    const auto found = mMaterialIndex.find(Text(name));
    return found == mMaterialIndex.end() ? -1 : found->second;
}

template <class KeyOf> bool ZVyxReaderTSQ::Link(Chains& chains, int count, KeyOf keyOf)
{
    chains.free.clear();
    chains.next.Clear();
    for (int i = 0; i < count; ++i)
        if (chains.next.Add(-1) < 0) return false;
    // Linked from the end, so that the head left is the first of its key.
    for (int i = count - 1; i >= 0; --i)
    {
        int& head = chains.free.try_emplace(keyOf(i), -1).first->second;
        chains.next[i] = head;
        head = i;
    }
    return true;
}

template <class Taken> int ZVyxReaderTSQ::FirstFree(Chains& chains, const Text& key, Taken taken)
{
    const auto found = chains.free.find(key);
    if (found == chains.free.end()) return -1;
    int& i = found->second;
    while (i >= 0 && taken(i)) i = chains.next[i];
    return i;
}

// True, with the toolkit's error reported and the read's state released, when the toolkit has
// an error pending.
bool ZVyxReaderTSQ::ToolkitFailed()
{
    if (!IsErrorPendingtsq()) return false;
    ReportTsqError(mStatus, eFileCorrupted, mMessageText);
    Release();
    return true;
}

void ZVyxReaderTSQ::RefuseAtLastChunk()
{
    // The reason is the report's last line, when this read added one.
    const char* text = mMessageText.Buffer() ? mMessageText.Buffer() : "";
    const size_t mark = size_t(mReportMark) <= std::strlen(text) ? size_t(mReportMark) : 0;
    size_t end = std::strlen(text);
    while (end > mark && text[end - 1] == '\n') --end;
    size_t start = end;
    while (start > mark && text[start - 1] != '\n') --start;
    char reason[160];
    std::snprintf(reason, sizeof reason, "%.*s", int(end - start), text + start);
    RefuseTsqFile(mStatus, eFileCorrupted, reason);
}

bool ZVyxReaderTSQ::ReadMaterials()
{
    const uint32_t materials = GetMaterialCounttsq(mDatabase);
    for (uint32_t i = 0; i < materials && mMaterials; ++i)
    {
        materialtsq* record = nullptr;
        GetMaterialByIndextsq(mDatabase, i, &record);
        if (ToolkitFailed())
        {
            ReleaseMaterialtsq(&record);
            return false;
        }
        if (!record) continue;
        ZVyxMaterial* material = mManager->CreateMaterial(record->name);
        if (material)
        {
            // The file's specular colour is weighed by its strength, and self-illumination lights
            // the diffuse colour; a float percentage that is no number counts as 0.
            const auto colour = [](const colorftsq& c, double factor) {
                return ZVyxColor(c.red * factor, c.green * factor, c.blue * factor, 1.0);
            };
            material->SetAmbientColor(colour(record->ambient, 1.0));
            material->SetDiffuseColor(colour(record->diffuse, 1.0));
            material->SetSpecularColor(colour(record->specular, std::isfinite(record->shin2pct) ? record->shin2pct * 4.0 / 3.0 : 0.0));
            if (std::isfinite(record->shininess))
                material->SetShininessFactor(record->shininess * 2.0 > 1.0 ? 1.0 : record->shininess * 2.0);
            material->SetEmissiveColor(colour(record->diffuse, std::isfinite(record->selfilpct) ? record->selfilpct : 0.0));
            if (std::isfinite(record->transparency)) material->SetOpacityFactor(1.0 - record->transparency);
            mMaterialIndex.emplace(Text(material->GetNameWithoutPrefix().Buffer()), mMaterialObjects.GetCount());
            mMaterialObjects.Add(material);
            const bool first = mTextureMapping && record->texmap.name[0];
            mMaterialTextures.Add(first ? BuildTexture(record->texmap, int(i), false) : nullptr);
            mMaterialTextures2.Add(first && record->tex2map.name[0] ? BuildTexture(record->tex2map, int(i), true) : nullptr);
        }
        ReleaseMaterialtsq(&record);
    }
    return true;
}

ZVyxTakeInfo ZVyxReaderTSQ::TakeOfFile()
{
    ZVyxTakeInfo take;
    take.mName = kTakeName;
    int32_t lastFrame = kFramesWithoutKeys;
    kfsetstsq* sets = nullptr;
    GetKfSetstsq(mDatabase, &sets);
    if (IsErrorPendingtsq()) ClearErrorstsq(); // a file without keyframer settings
    if (sets && sets->animlength > 0 && uint32_t(sets->animlength) <= kMaxKeyFrame) lastFrame = sets->animlength;
    ReleaseKfSetstsq(&sets);
    take.mLocalTimeSpan.Set(ZTime(0), TsqFrameTime(uint32_t(lastFrame)));
    take.mReferenceTimeSpan = take.mLocalTimeSpan;
    return take;
}

bool ZVyxReaderTSQ::ReadObjectMotions()
{
    const uint32_t motions = GetObjectMotionCounttsq(mDatabase);
    if (ToolkitFailed()) return false;
    for (uint32_t i = 0; i < motions; ++i)
    {
        kfmeshtsq* record = nullptr;
        GetObjectMotionByIndextsq(mDatabase, i, &record);
        if (ToolkitFailed())
        {
            ReleaseObjectMotiontsq(&record);
            return false;
        }
        const bool read = !record || ReadObjectMotion(*record);
        ReleaseObjectMotiontsq(&record);
        if (!read)
        {
            RefuseAtLastChunk();
            Release();
            return false;
        }
    }
    return true;
}

bool ZVyxReaderTSQ::ReadMeshes(ZVyxNode* root)
{
    // Object motions are all read by now; a node that took a mesh has an attribute.
    if (!Link(mMeshMotions, mMotions.GetCount(), [this](int m) { return Text(mMotions[m].name); }))
    {
        mStatus.SetErrorCode(eUnidentifiedError);
        Release();
        return false;
    }
    const auto taken = [this](int m) { return mMotions[m].node->GetNodeAttribute() != nullptr; };
    const uint32_t meshes = GetMeshCounttsq(mDatabase);
    for (uint32_t i = 0; i < meshes; ++i)
    {
        meshtsq* record = nullptr;
        GetMeshByIndextsq(mDatabase, i, &record);
        // The toolkit checks every face, group and smoothing index against its counts.
        if (ToolkitFailed())
        {
            ReleaseMeshtsq(&record);
            return false;
        }
        if (record)
        {
            ZVyxNode* node = nullptr;
            const float* pivot = nullptr;
            const int m = FirstFree(mMeshMotions, Text(record->name), taken);
            if (m >= 0)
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
    return true;
}

// The nodes are read below a holder outside the scene, which hands them over only when the
// whole file was read: a refused file leaves the caller's scene as it was. The materials, maps and
// motion nodes made go with the holder unless the file was read whole.
struct ZVyxReaderTSQ::Holder
{
    ZVyxReaderTSQ* reader;
    ZVyxNode* node;
    ~Holder()
    {
        if (!node) return;
        // Nodes of motions not yet placed in the hierarchy stand alone.
        for (int i = 0; i < reader->mMotions.GetCount(); ++i)
            if (ZVyxNode* alone = reader->mMotions[i].node; alone && !alone->GetParent())
                reader->mManager->DestroyNode(alone, true);
        reader->mMotions.Clear();
        reader->mManager->DestroyNode(node, true);
        for (ZVyxMaterial* material : reader->mMaterialObjects)
            reader->mManager->DestroyMaterial(material);
        for (auto* maps : {&reader->mMaterialTextures, &reader->mMaterialTextures2})
            for (ZVyxTexture* texture : *maps)
                if (texture) reader->mManager->DestroyTexture(texture);
        reader->mMaterialObjects.Clear();
        reader->mMaterialTextures.Clear();
        reader->mMaterialTextures2.Clear();
    }
};

bool ZVyxReaderTSQ::TakeOptions(ZStreamOptions* options)
{
    if (options && options->Is(ZClassIdOf_ZStreamOptionstsq))
    {
        const ZStreamOptionstsq* tsq = static_cast<const ZStreamOptionstsq*>(options);
        mMaterials = tsq->IsOn(ZStreamOptionstsq::eMaterials);
        mTextureMapping = tsq->IsOn(ZStreamOptionstsq::eTextureMapping);
        mSmoothing = tsq->IsOn(ZStreamOptionstsq::eSmoothGroup);
        mRescale = tsq->IsOn(ZStreamOptionstsq::eRescale);
        mAmbientLight = tsq->IsOn(ZStreamOptionstsq::eAmbientLight);
        mLights = tsq->IsOn(ZStreamOptionstsq::eLights);
        mCameras = tsq->IsOn(ZStreamOptionstsq::eCamera);
        mReferenceNode = tsq->IsOn(ZStreamOptionstsq::eCreateReferenceNode);
        mReduceKeys = tsq->IsOn(ZStreamOptionstsq::eReduceKeys);
    }
    else if (options)
    {
        // Options of another format: refused rather than read with flags nobody chose, so that a
        // read either succeeds with no error or fails with one. No options: the current flags.
        mStatus.SetErrorCode(eStreamOptionsNotSet);
        return false;
    }
    return true;
}

void ZVyxReaderTSQ::ForgetEarlierRead()
{
    // Nothing of an earlier read on this reader is looked up in this one.
    mReportMark = int(mMessageText.GetLen());
    mMaterialObjects.Clear();
    mMaterialTextures.Clear();
    mMaterialTextures2.Clear();
    mMotions.Clear();
    mMaterialIndex.clear();
    mMotionOf.clear();
    mBackgroundRead = mHaveBackground = false;
}

bool ZVyxReaderTSQ::OpenDatabase(bool& haveAmbient, float (&ambient)[3])
{
    InitDatabasetsq(&mDatabase);
    if (ToolkitFailed()) return false;
    ReadDatabasetsq(mFile, mDatabase);
    if (ToolkitFailed()) return false;
    meshsettingstsq* settings = nullptr;
    GetMeshSettingstsq(mDatabase, &settings);
    if (ToolkitFailed())
    {
        ReleaseMeshSettingstsq(&settings);
        return false;
    }
    mScale = mRescale ? kCentimetresPerInch : 1.0;
    // Given to the scene with the nodes, once the whole file was read.
    haveAmbient = false;
    ambient[0] = ambient[1] = ambient[2] = 0.0f;
    if (settings)
    {
        if (settings->masterscale > 0.0f && std::isfinite(settings->masterscale)) mScale *= settings->masterscale;
        if (mAmbientLight)
        {
            ambient[0] = settings->ambientlight.red;
            ambient[1] = settings->ambientlight.green;
            ambient[2] = settings->ambientlight.blue;
        }
        haveAmbient = true;
        ReleaseMeshSettingstsq(&settings);
    }
    mLengthScale = mReferenceNode ? 1.0 : mScale;
    return true;
}

ZVyxNode* ZVyxReaderTSQ::ReadRoot(Holder& holder)
{
    if (!holder.node)
    {
        mStatus.SetErrorCode(eUnidentifiedError);
        Release();
        return nullptr;
    }
    if (!mReferenceNode) return holder.node;
    // Every node without a parent of its own goes below "Vyx_Root", which carries the scale.
    ZVyxNode* reference = mManager->CreateNode("Vyx_Root");
    if (!reference)
    {
        mStatus.SetErrorCode(eUnidentifiedError);
        Release();
        return nullptr;
    }
    holder.node->AddChild(reference);
    reference->SetDefaultLclScaling(ZgeTVector(mScale, mScale, mScale));
    return reference;
}

bool ZVyxReaderTSQ::ReadContent(ZVyxNode* root)
{
    if (!ReadObjectMotions()) return false;
    if (!ReadMeshes(root)) return false;
    if (!ReadLightsAndCameras())
    {
        if (!IsErrorPendingtsq()) RefuseAtLastChunk();
        if (ToolkitFailed()) return false;
        Release();
        return false;
    }
    BuildHierarchy(root);
    mMotions.Clear();
    return true;
}

bool ZVyxReaderTSQ::CloseDatabase()
{
    ReleaseDatabasetsq(&mDatabase);
    const bool sound = !IsErrorPendingtsq();
    if (!sound) ReportTsqError(mStatus, eFileCorrupted, mMessageText);
    ResetTsqToolkit();
    mFile = nullptr;
    return sound;
}

bool ZVyxReaderTSQ::HandOver(ZVyxScene* scene, Holder& holder, const ZVyxTakeInfo& take)
{
    ZVyxNode* const sceneRoot = scene->GetRootNode();
    scene->CreateTake(kTakeName);
    scene->SetTakeInfo(take);
    scene->SetCurrentTake(kTakeName);
    // Taken off the holder from its last child, the cheap end of its list, then added in order.
    ZDynamicArrayTemplate<ZVyxNode*> top{kBlock};
    bool moved = true;
    for (int c = holder.node->GetChildCount() - 1; c >= 0 && moved; --c)
        if (ZVyxNode* child = holder.node->GetChild(c); child && (moved = top.Add(child) >= 0)) holder.node->RemoveChild(child);
    for (int c = top.GetCount() - 1; c >= 0 && moved; --c) moved = sceneRoot->AddChild(top[c]);
    if (!moved)
    {
        // A refused move leaves the caller's scene as it was.
        for (int c = 0; c < top.GetCount(); ++c) mManager->DestroyNode(top[c], true);
        mStatus.SetErrorCode(eUnidentifiedError);
        return false;
    }
    mManager->DestroyNode(holder.node, false);
    holder.node = nullptr;
    return true;
}

bool ZVyxReaderTSQ::Read(ZVyxScene* scene, ZStreamOptions* options)
{
    if (!mFile || !scene || !scene->GetRootNode())
    {
        mStatus.SetErrorCode(mFile ? eUnidentifiedError : eFileNotOpened);
        return false;
    }
    if (!TakeOptions(options)) return false;
    ForgetEarlierRead();
    bool haveAmbient = false;
    float ambient[3] = {0.0f, 0.0f, 0.0f};
    if (!OpenDatabase(haveAmbient, ambient)) return false;
    Holder holder{this, mManager->CreateNode("TsqHolder")};
    ZVyxNode* root = ReadRoot(holder);
    if (!root || !ReadMaterials()) return false;
    // The take joins the caller's scene with the nodes, once the whole file was read.
    const ZVyxTakeInfo take = TakeOfFile();
    if (!ReadContent(root) || !CloseDatabase() || !HandOver(scene, holder, take)) return false;
    if (haveAmbient && scene->GetGlobalLightSettings())
        scene->GetGlobalLightSettings()->SetAmbientColor(ZVyxColor(ambient[0], ambient[1], ambient[2], 1.0));
    return true;
}

bool ZVyxReaderTSQ::CheckTrack(const kftrackgrouptsq& track, const char* name)
{
    if (track.count > 0 && (!track.keys || !track.values)) return false;
    for (uint32_t k = 0; k < track.count; ++k)
        if (track.keys[k].time > kMaxKeyFrame)
        {
            mMessageText += "Key frame out of range in the motion of ";
            mMessageText += name;
            mMessageText += "\n";
            return false;
        }
    return true;
}

ZVyxNode* ZVyxReaderTSQ::AddMotionNode(const char* name, const char* object, const char* instance, const char* parent)
{
    ZVyxNode* node = mManager->CreateNode(name);
    if (!node) return nullptr;
    Motion motion{node, {}, {}, {}, {0.0f, 0.0f, 0.0f}};
    std::snprintf(motion.name, sizeof motion.name, "%s", object);
    std::snprintf(motion.instance, sizeof motion.instance, "%s", instance);
    std::snprintf(motion.parent, sizeof motion.parent, "%s", parent);
    mMotions.Add(motion);
    node->CreateTakeNode(kTakeName);
    node->SetCurrentTakeNode(kTakeName);
    return node;
}

namespace
{
// The keys of a track of more than one key on up to three curves: a key whose frame is not past
// the last kept one is dropped; convert gives a kept key's values (false skips it). False when
// the track has at most one key, which sets defaults only.
template <class Convert>
bool AddTsqTrackKeys(const kftrackgrouptsq& track, ZFCurve* const* curves, int width, Convert convert)
{
    if (track.count <= 1) return false;
    for (int c = 0; c < width; ++c)
        if (!curves[c]) return false;
    int64_t last = -1;
    for (uint32_t k = 0; k < track.count; ++k)
    {
        const keyheadertsq& key = track.keys[k];
        if (int64_t(key.time) <= last) continue;
        double values[3];
        if (!convert(k, values)) continue;
        last = key.time;
        const ZTime time = TsqFrameTime(key.time);
        const float tension = key.rflags & KEY_USE_TENS ? key.tension : 0.0f;
        const float continuity = key.rflags & KEY_USE_CONT ? key.continuity : 0.0f;
        const float bias = key.rflags & KEY_USE_BIAS ? key.bias : 0.0f;
        for (int c = 0; c < width; ++c)
        {
            const int index = curves[c]->KeyInsert(time);
            if (index >= 0) curves[c]->KeySetTCB(index, time, float(values[c]), tension, continuity, bias);
        }
    }
    return true;
}

// The current take of a node, for a track with keys to add. A track of at most one key sets the
// node's default only, and a take whose tree is not made yet stays so.
ZVyxTakeNode* TsqKeyedTake(ZVyxNode* node, const kftrackgrouptsq& track)
{
    return track.count > 1 ? node->GetCurrentTakeNode() : nullptr;
}

// A default set where it differs from the node's: the nodes are just made, their takes hold their
// defaults already, and setting one again would make the tree of a take that nothing else needs.
void SetTsqDefault(ZVyxNode* node, void (ZVyxNode::*set)(const ZgeTVector&), ZgeTVector (ZVyxNode::*get)() const,
                   const double* value)
{
    const ZgeTVector now = (node->*get)();
    if (now[0] != value[0] || now[1] != value[1] || now[2] != value[2])
        (node->*set)(ZgeTVector(value[0], value[1], value[2]));
}

// One key at time 0: the value of a scalar track that has at most one key.
void SetTsqSingleKey(ZFCurve* curve, double value)
{
    if (!curve) return;
    const int index = curve->KeyInsert(ZTime(0));
    if (index >= 0) curve->KeySetTCB(index, ZTime(0), float(value));
}
} // namespace

void ZVyxReaderTSQ::ReadPositionTrack(ZVyxNode* node, const kftrackgrouptsq& track)
{
    ZVyxTakeNode* take = TsqKeyedTake(node, track);
    ZFCurve* curves[3] = {take ? take->GetLclTranslationX() : nullptr, take ? take->GetLclTranslationY() : nullptr,
                          take ? take->GetLclTranslationZ() : nullptr};
    const pointtsq* points = static_cast<const pointtsq*>(track.values);
    const auto convert = [this, points](uint32_t k, double* out) {
        const pointtsq& p = points[k];
        if (!IsFiniteTsqPoint(p)) return false;
        out[0] = p.x * mLengthScale, out[1] = p.z * mLengthScale, out[2] = -p.y * mLengthScale;
        return true;
    };
    double first[3] = {0.0, 0.0, 0.0};
    if (track.count > 0) convert(0, first);
    SetTsqDefault(node, &ZVyxNode::SetDefaultLclTranslation, &ZVyxNode::GetDefaultLclTranslation, first);
    if (AddTsqTrackKeys(track, curves, 3, convert)) FilterTrack(curves, 3, false);
}

void ZVyxReaderTSQ::ReadRotationTrack(ZVyxNode* node, const kftrackgrouptsq& track)
{
    ZVyxTakeNode* take = TsqKeyedTake(node, track);
    ZFCurve* curves[3] = {take ? take->GetLclRotationX() : nullptr, take ? take->GetLclRotationY() : nullptr,
                          take ? take->GetLclRotationZ() : nullptr};
    const kfrotationtsq* turns = static_cast<const kfrotationtsq*>(track.values);
    // Each kept key turns the orientation of the key kept before it.
    ZgeAffineMatrix orientation;
    const auto convert = [&](uint32_t k, double* out) {
        const kfrotationtsq& turn = turns[k];
        if (!std::isfinite(turn.angle) || !std::isfinite(turn.x) || !std::isfinite(turn.y) || !std::isfinite(turn.z))
            return false;
        double axis[3] = {turn.x, turn.z, -turn.y};
        const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        if (length > 0.0)
        {
            const double half = -double(turn.angle) / 2.0, sine = std::sin(half) / length;
            ZgeAffineMatrix delta;
            delta.SetQ(ZgeQuaternion(axis[0] * sine, axis[1] * sine, axis[2] * sine, std::cos(half)));
            orientation = delta * orientation;
        }
        const ZgeTVector r = orientation.GetR();
        for (int a = 0; a < 3; ++a)
            out[a] = r[a];
        return true;
    };
    double first[3] = {0.0, 0.0, 0.0};
    if (track.count > 0) convert(0, first);
    SetTsqDefault(node, &ZVyxNode::SetDefaultLclRotation, &ZVyxNode::GetDefaultLclRotation, first);
    orientation = ZgeAffineMatrix();
    if (AddTsqTrackKeys(track, curves, 3, convert)) FilterTrack(curves, 3, true);
}

void ZVyxReaderTSQ::ReadScaleTrack(ZVyxNode* node, const kftrackgrouptsq& track)
{
    ZVyxTakeNode* take = TsqKeyedTake(node, track);
    ZFCurve* curves[3] = {take ? take->GetLclScalingX() : nullptr, take ? take->GetLclScalingY() : nullptr,
                          take ? take->GetLclScalingZ() : nullptr};
    const pointtsq* points = static_cast<const pointtsq*>(track.values);
    const auto convert = [points](uint32_t k, double* out) {
        const pointtsq& p = points[k];
        if (!IsFiniteTsqPoint(p)) return false;
        out[0] = p.x, out[1] = p.z, out[2] = p.y;
        return true;
    };
    double first[3] = {1.0, 1.0, 1.0};
    if (track.count > 0) convert(0, first);
    SetTsqDefault(node, &ZVyxNode::SetDefaultLclScaling, &ZVyxNode::GetDefaultLclScaling, first);
    if (AddTsqTrackKeys(track, curves, 3, convert)) FilterTrack(curves, 3, false);
}

void ZVyxReaderTSQ::ReadColorTrack(ZVyxNode* node, const kftrackgrouptsq& track)
{
    ZVyxTakeNode* take = node->GetCurrentTakeNode();
    ZFCurve* curves[3] = {take ? take->GetColorX() : nullptr, take ? take->GetColorY() : nullptr,
                          take ? take->GetColorZ() : nullptr};
    const colorftsq* colours = static_cast<const colorftsq*>(track.values);
    const auto convert = [colours](uint32_t k, double* out) {
        const colorftsq& c = colours[k];
        if (!std::isfinite(c.red) || !std::isfinite(c.green) || !std::isfinite(c.blue)) return false;
        out[0] = c.red, out[1] = c.green, out[2] = c.blue;
        return true;
    };
    double first[3] = {1.0, 1.0, 1.0};
    if (track.count > 0) convert(0, first);
    if (ZVyxLight* light = node->GetLight()) light->SetDefaultColor(ZVyxColor(first[0], first[1], first[2], 1.0));
    if (AddTsqTrackKeys(track, curves, 3, convert))
        FilterTrack(curves, 3, false);
    else
        for (int c = 0; c < 3; ++c)
            SetTsqSingleKey(curves[c], first[c]);
}

// Cone angle, field of view and roll: one value a key, unchanged; the first one is returned.
double ZVyxReaderTSQ::ReadScalarTrack(ZFCurve* curve, const kftrackgrouptsq& track, double fallback)
{
    const float* values = static_cast<const float*>(track.values);
    const auto convert = [values](uint32_t k, double* out) {
        if (!std::isfinite(values[k])) return false;
        out[0] = values[k];
        return true;
    };
    double first = fallback;
    if (track.count > 0) convert(0, &first);
    ZFCurve* curves[1] = {curve};
    if (AddTsqTrackKeys(track, curves, 1, convert))
        FilterTrack(curves, 1, false);
    else
        SetTsqSingleKey(curve, first);
    return first;
}

void ZVyxReaderTSQ::FilterTrack(ZFCurve** curves, int count, bool rotation) const
{
    if (rotation)
    {
        // Orientations read back as Euler angles jump where they pass a half turn.
        vyxplugins_200602_ZFCurve::ZFCurveFilterUnroll unroll;
        unroll.SetPrecision(0.25);
        unroll.SetPrecisionTest(true);
        unroll.Apply(curves, count);
    }
    if (mReduceKeys)
    {
        vyxplugins_200602_ZFCurve::ZFCurveFilterKeyReducer reducer;
        reducer.SetPrecision(1.0);
        reducer.Apply(curves, count);
    }
}

bool ZVyxReaderTSQ::ReadObjectMotion(const kfmeshtsq& record)
{
    // An instance is named "object.instance", a dummy "$$$DUMMY.instance".
    char nodeName[TSQ_PARENT_NAME_SIZE];
    std::snprintf(nodeName, sizeof nodeName, record.instance[0] ? "%s.%s" : "%s", record.name, record.instance);
    if (!CheckTrack(record.pos, nodeName) || !CheckTrack(record.rot, nodeName) || !CheckTrack(record.scale, nodeName))
        return false;
    ZVyxNode* node = AddMotionNode(nodeName, record.name, record.instance, record.parent);
    if (!node) return false;
    Motion& motion = mMotions[mMotions.GetCount() - 1];
    motion.pivot[0] = record.pivot.x, motion.pivot[1] = record.pivot.y, motion.pivot[2] = record.pivot.z;
    ReadPositionTrack(node, record.pos);
    ReadRotationTrack(node, record.rot);
    ReadScaleTrack(node, record.scale);
    return true;
}

ZVyxReaderTSQ::Text ZVyxReaderTSQ::NamedKey(int kind, const char* name)
{
    return Text(1, char('0' + kind)) + name;
}

// A light or camera record, kept until the motion of its name makes its node.
struct ZVyxReaderTSQ::NamedObject
{
    ZVyxNodeAttribute* attribute;
    int kind; // 0 omni, 1 spot, 2 camera
    char name[TSQ_NODE_NAME_SIZE];
    colorftsq colour;
    float multiplier, cone;
    cameratsq camera;
    pointtsq pos, target; // where a file without keyframer data places it
};

bool ZVyxReaderTSQ::ReadLightsAndCameras()
{
    // Named objects first; their motions, matched by name, make the nodes. Defaults are set once
    // an attribute is on its node, where they are kept.
    ZDynamicArrayTemplate<NamedObject> named{kBlock};
    const bool read = CollectLights(named) && CollectCameras(named) &&
                      Link(mNamedByKind, named.GetCount(), [&named](int i) { return NamedKey(named[i].kind, named[i].name); }) &&
                      ReadOmniMotions(named) && ReadSpotMotions(named) && ReadCameraMotions(named);
    // A refused file leaves no light or camera behind; those on nodes go with the nodes.
    if (!read)
        for (const NamedObject& entry : named)
            if (!entry.attribute->GetNode()) mManager->DestroyNodeAttribute(entry.attribute);
    return read;
}

bool ZVyxReaderTSQ::CollectLights(ZDynamicArrayTemplate<NamedObject>& named)
{
    for (int kind = 0; kind < 2 && mLights; ++kind)
    {
        const uint32_t count = kind == 0 ? GetOmnilightCounttsq(mDatabase) : GetSpotlightCounttsq(mDatabase);
        for (uint32_t i = 0; i < count; ++i)
        {
            lighttsq* record = nullptr;
            if (kind == 0)
                GetOmnilightByIndextsq(mDatabase, i, &record);
            else
                GetSpotlightByIndextsq(mDatabase, i, &record);
            if (IsErrorPendingtsq() || !record)
            {
                ReleaseLighttsq(&record);
                return false;
            }
            ZVyxLight* light = mManager->CreateLight();
            if (light)
            {
                light->SetLightType(kind == 0 ? ZVyxLight::ePOINT : ZVyxLight::eSPOT);
                if (record->spot && record->spot->projector && record->spot->projectorname)
                {
                    const ZString gobo = LocalFileName(record->spot->projectorname);
                    if (!gobo.IsEmpty()) light->SetGoboPath(gobo.Buffer());
                }
                NamedObject entry{light, kind, {}, record->color, record->multiplier,
                                  record->spot ? record->spot->innercone : 45.0f, {}, record->pos,
                                  record->spot ? record->spot->target : record->pos};
                std::snprintf(entry.name, sizeof entry.name, "%s", record->name);
                named.Add(entry);
            }
            ReleaseLighttsq(&record);
        }
    }
    return true;
}

bool ZVyxReaderTSQ::CollectCameras(ZDynamicArrayTemplate<NamedObject>& named)
{
    const uint32_t cameras = mCameras ? GetCameraCounttsq(mDatabase) : 0;
    for (uint32_t i = 0; i < cameras; ++i)
    {
        cameratsq* record = nullptr;
        GetCameraByIndextsq(mDatabase, i, &record);
        if (IsErrorPendingtsq() || !record)
        {
            ReleaseCameratsq(&record);
            return false;
        }
        if (ZVyxCamera* camera = mManager->CreateCamera())
        {
            NamedObject entry{camera, 2, {}, {}, 0.0f, 0.0f, *record, record->pos, record->target};
            std::snprintf(entry.name, sizeof entry.name, "%s", record->name);
            named.Add(entry);
        }
        ReleaseCameratsq(&record);
    }
    return true;
}

// The record of the motion's name (not of its index) gives the attribute and its values.
bool ZVyxReaderTSQ::AttachNamed(ZDynamicArrayTemplate<NamedObject>& named, ZVyxNode* node, int kind, const char* name)
{
    const int i = FirstFree(mNamedByKind, NamedKey(kind, name), [&named](int k) { return named[k].attribute->GetNode() != nullptr; });
    if (i >= 0)
    {
        NamedObject& entry = named[i];
        node->SetNodeAttribute(entry.attribute);
        if (ZVyxLight* light = node->GetLight())
        {
            const colorftsq& c = entry.colour;
            if (std::isfinite(c.red) && std::isfinite(c.green) && std::isfinite(c.blue))
                light->SetDefaultColor(ZVyxColor(c.red, c.green, c.blue, 1.0));
            if (std::isfinite(entry.multiplier)) light->SetDefaultIntensity(entry.multiplier * 100.0);
            if (std::isfinite(entry.cone)) light->SetDefaultConeAngle(entry.cone);
        }
        if (ZVyxCamera* camera = node->GetCamera()) SetupCamera(entry.camera, *camera);
        return true;
    }
    return false;
}

// The target of a spot or camera: a null node under the target's parent, or beside the node. A
// look-at target is no optical marker: an import that leaves markers out must keep it.
void ZVyxReaderTSQ::AddTarget(ZVyxNode* node, const char* name, const char* tparent, const char* parent,
                              const kftrackgrouptsq& track, bool attribute)
{
    char targetName[TSQ_PARENT_NAME_SIZE + 8];
    std::snprintf(targetName, sizeof targetName, "%s.Target", name);
    ZVyxNode* target = AddMotionNode(targetName, targetName, "", tparent[0] ? tparent : parent);
    if (!target) return;
    if (attribute) target->SetNodeAttribute(mManager->CreateNull());
    ReadPositionTrack(target, track);
    node->SetLookAtNode(target);
}

// A file without keyframer data for a kind: each object stands where its record places it, one
// key a track made from the record.
void ZVyxReaderTSQ::PlaceWithoutMotion(ZDynamicArrayTemplate<NamedObject>& named, int kind)
{
    keyheadertsq still{};
    const auto track = [&still](void* value) { return kftrackgrouptsq{1, 0, &still, value}; };
    for (int i = 0; i < named.GetCount(); ++i)
    {
        NamedObject& entry = named[i];
        if (entry.kind != kind) continue;
        ZVyxNode* node = AddMotionNode(entry.name, entry.name, "", "");
        if (!node) continue;
        AttachNamed(named, node, kind, entry.name);
        ReadPositionTrack(node, track(&entry.pos));
        if (kind != 2) ReadColorTrack(node, track(&entry.colour));
        ZVyxTakeNode* take = node->GetCurrentTakeNode();
        if (kind == 1)
        {
            const double cone = ReadScalarTrack(take ? take->GetConeAngle() : nullptr, track(&entry.cone), 45.0);
            if (node->GetLight()) node->GetLight()->SetDefaultConeAngle(cone);
            node->SetPostTargetRotation(ZgeTVector(0, 0, 90));
        }
        if (kind == 2)
        {
            const double fov = ReadScalarTrack(take ? take->GetFieldOfView() : nullptr, track(&entry.camera.fov), 45.0);
            const double roll = ReadScalarTrack(take ? take->GetRoll() : nullptr, track(&entry.camera.roll), 0.0);
            if (ZVyxCamera* camera = node->GetCamera())
            {
                camera->SetFieldOfView(fov);
                camera->SetDefaultRoll(roll);
            }
        }
        if (kind != 0) AddTarget(node, entry.name, "", "", track(&entry.target), true);
    }
}

// With a switch off, neither the objects nor the motions of its kind become nodes.
bool ZVyxReaderTSQ::ReadOmniMotions(ZDynamicArrayTemplate<NamedObject>& named)
{
    bool sound = true;
    const uint32_t omnis = mLights ? GetOmnilightMotionCounttsq(mDatabase) : 0;
    if (omnis == 0) PlaceWithoutMotion(named, 0);
    for (uint32_t i = 0; i < omnis && sound; ++i)
    {
        kfomnitsq* m = nullptr;
        GetOmnilightMotionByIndextsq(mDatabase, i, &m);
        sound = !IsErrorPendingtsq() && m && CheckTrack(m->pos, m->name) && CheckTrack(m->color, m->name);
        ZVyxNode* node = sound ? AddMotionNode(m->name, m->name, "", m->parent) : nullptr;
        if (node)
        {
            AttachNamed(named, node, 0, m->name);
            ReadPositionTrack(node, m->pos);
            ReadColorTrack(node, m->color);
        }
        ReleaseOmnilightMotiontsq(&m);
    }
    return sound;
}

bool ZVyxReaderTSQ::ReadSpotMotions(ZDynamicArrayTemplate<NamedObject>& named)
{
    bool sound = true;
    const uint32_t spots = mLights ? GetSpotlightMotionCounttsq(mDatabase) : 0;
    if (spots == 0) PlaceWithoutMotion(named, 1);
    for (uint32_t i = 0; i < spots && sound; ++i)
    {
        kfspottsq* m = nullptr;
        GetSpotlightMotionByIndextsq(mDatabase, i, &m);
        sound = !IsErrorPendingtsq() && m && CheckTrack(m->pos, m->name) && CheckTrack(m->color, m->name) &&
                CheckTrack(m->hot, m->name) && CheckTrack(m->tpos, m->name);
        ZVyxNode* node = sound ? AddMotionNode(m->name, m->name, "", m->parent) : nullptr;
        if (node)
        {
            const bool light = AttachNamed(named, node, 1, m->name);
            ReadPositionTrack(node, m->pos);
            ReadColorTrack(node, m->color);
            ZVyxTakeNode* take = node->GetCurrentTakeNode();
            const double cone = ReadScalarTrack(take ? take->GetConeAngle() : nullptr, m->hot, 45.0);
            if (node->GetLight()) node->GetLight()->SetDefaultConeAngle(cone);
            AddTarget(node, m->name, m->tparent, m->parent, m->tpos, light);
            node->SetPostTargetRotation(ZgeTVector(0, 0, 90));
        }
        ReleaseSpotlightMotiontsq(&m);
    }
    return sound;
}

bool ZVyxReaderTSQ::ReadCameraMotions(ZDynamicArrayTemplate<NamedObject>& named)
{
    bool sound = true;
    const uint32_t cameraMotions = mCameras ? GetCameraMotionCounttsq(mDatabase) : 0;
    if (cameraMotions == 0) PlaceWithoutMotion(named, 2);
    for (uint32_t i = 0; i < cameraMotions && sound; ++i)
    {
        kfcameratsq* m = nullptr;
        GetCameraMotionByIndextsq(mDatabase, i, &m);
        sound = !IsErrorPendingtsq() && m && CheckTrack(m->pos, m->name) && CheckTrack(m->fov, m->name) &&
                CheckTrack(m->roll, m->name) && CheckTrack(m->tpos, m->name);
        ZVyxNode* node = sound ? AddMotionNode(m->name, m->name, "", m->parent) : nullptr;
        if (node)
        {
            const bool camera = AttachNamed(named, node, 2, m->name);
            ReadPositionTrack(node, m->pos);
            ZVyxTakeNode* take = node->GetCurrentTakeNode();
            const double fov = ReadScalarTrack(take ? take->GetFieldOfView() : nullptr, m->fov, 45.0);
            const double roll = ReadScalarTrack(take ? take->GetRoll() : nullptr, m->roll, 0.0);
            if (ZVyxCamera* c = node->GetCamera())
            {
                c->SetFieldOfView(fov);
                c->SetDefaultRoll(roll);
            }
            AddTarget(node, m->name, m->tparent, m->parent, m->tpos, camera);
        }
        ReleaseCameraMotiontsq(&m);
    }
    return sound;
}

void ZVyxReaderTSQ::SetupCamera(const cameratsq& record, ZVyxCamera& camera)
{
    if (std::isfinite(record.nearrange)) camera.SetNearPlane(record.nearrange * mScale);
    if (std::isfinite(record.farrange)) camera.SetFarPlane(record.farrange * mScale * 10.0);
    if (std::isfinite(record.fov) && record.fov > 0.0f) camera.SetDefaultFocalLength(2400.0 / record.fov);
    camera.SetApertureMode(ZVyxCamera::eHORIZONTAL);
    if (!mBackgroundRead)
    {
        mBackgroundRead = true;
        backgroundtsq* background = nullptr;
        GetBackgroundtsq(mDatabase, &background);
        if (IsErrorPendingtsq()) ClearErrorstsq(); // a file without a background
        if ((mHaveBackground = background != nullptr))
        {
            mBackground[0] = background->solid.red;
            mBackground[1] = background->solid.green;
            mBackground[2] = background->solid.blue;
        }
        ReleaseBackgroundtsq(&background);
    }
    if (mHaveBackground) camera.SetBackgroundColor(ZVyxColor(mBackground[0], mBackground[1], mBackground[2], 1.0));
}

ZVyxNode* ZVyxReaderTSQ::FindParent(const char* reference) const
{
    if (!reference || !*reference) return nullptr;
    static constexpr char kDummy[] = "$$$DUMMY.";
    const bool dummy = std::strncmp(reference, kDummy, sizeof kDummy - 1) == 0;
    const char* dot = dummy ? nullptr : std::strchr(reference, '.');
    const ZString name = dummy ? ZString("$$$DUMMY") : dot ? ZString(reference, int(dot - reference)) : ZString(reference);
    const char* instance = dummy ? reference + sizeof kDummy - 1 : dot ? dot + 1 : "";
    const auto found = mMotionOf.find(Text(name.Buffer()) + '\0' + instance);
    return found == mMotionOf.end() ? nullptr : mMotions[found->second].node;
}

void ZVyxReaderTSQ::BuildHierarchy(ZVyxNode* root)
{
    mMotionOf.clear();
    for (int i = 0; i < mMotions.GetCount(); ++i)
        mMotionOf.emplace(Text(mMotions[i].name) + '\0' + mMotions[i].instance, i);
    for (int i = 0; i < mMotions.GetCount(); ++i)
    {
        ZVyxNode* node = mMotions[i].node;
        ZVyxNode* parent = FindParent(mMotions[i].parent);
        // A parent that is the node itself or one of its children would close a cycle. A node
        // without children can only be its own parent, so a chain listed from the top costs no
        // walk; the walk up stops past the depth limit, such a parent refused as too deep.
        int depth = 0;
        const bool leaf = node->GetChildCount(false) == 0;
        for (ZVyxNode* up = parent; up && (!leaf || up == parent); up = up->GetParent())
            if (up == node || ++depth > kVyxMaxHierarchyDepth)
            {
                RefuseParent(node, up == node ? "it would make a cycle" : "the hierarchy would be too deep");
                parent = nullptr;
                break;
            }
        (parent ? parent : root)->AddChild(node);
    }
    // Links made in any order can still build a chain too deep: the pieces cut go below the root.
    RefuseLinksPastDepthLimit(
        root, [this](ZVyxNode* node) { RefuseParent(node, "the hierarchy would be too deep"); }, true);
}

void ZVyxReaderTSQ::RefuseParent(ZVyxNode* node, const char* why)
{
    mMessageText += "Parent refused (";
    mMessageText += why;
    mMessageText += ") for ";
    mMessageText += node->GetName();
    mMessageText += "\n";
}

void ZVyxReaderTSQ::AddSecondTextureLayer(ZVyxMesh& mesh, const ZDynamicArrayTemplate<int>& materials,
                                          const ZDynamicArrayTemplate<int>& first, const ZDynamicArrayTemplate<int>& second)
{
    while (mesh.GetLayerCount() < 2)
        if (mesh.CreateLayer() < 0) return;
    ZVyxLayer* base = mesh.GetLayer(0);
    ZVyxLayer* layer = mesh.GetLayer(1);
    ZVyxLayerElementMaterial* layerMaterials = layer->GetOrCreateMaterials();
    ZVyxLayerElementTexture* textures = layer->GetOrCreateTextures();
    ZVyxLayerElementUV* uvs = layer->GetOrCreateUVs();
    if (!layerMaterials || !textures || !uvs) return;
    layerMaterials->Clear();
    layerMaterials->SetMappingMode(eBY_POLYGON);
    layerMaterials->SetReferenceMode(eINDEX_TO_DIRECT);
    textures->Clear();
    textures->SetMappingMode(eBY_POLYGON);
    textures->SetReferenceMode(eINDEX_TO_DIRECT);
    textures->SetBlendMode(ZVyxTexture::eADDITIVE);
    textures->SetAlpha(1.0);
    // Indexes of this layer name the same materials and textures as the first layer's.
    if (base->GetMaterials()) layerMaterials->GetDirectArray() = base->GetMaterials()->GetDirectArray();
    if (base->GetTextures()) textures->GetDirectArray() = base->GetTextures()->GetDirectArray();
    if (base->GetUVs()) uvs->CopyFrom(*base->GetUVs());
    for (int f = 0; f < materials.GetCount(); ++f)
    {
        layerMaterials->GetIndexArray().Add(materials[f]);
        // A face without a second map shows nothing more.
        textures->GetIndexArray().Add(second[f] >= 0 ? first[f] : -1);
    }
}

namespace
{
// The node's placement: the file's local matrix in scene axes, C^-1 A C, its origin scaled. The
// answer, the inverse of that placement, takes points into the mesh's own space.
ZgeAffineMatrix PlaceTsqMesh(const meshtsq& record, ZVyxNode* node, bool placeFromMatrix, double lengthScale)
{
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
                    value += file[3][b] * kToScene[b][c] * lengthScale;
            scene.Set(r, c, value);
        }
    const ZgeAffineMatrix placement(scene);
    const ZgeTVector t = placement.GetT(), r = placement.GetR(), s = placement.GetS();
    if (placeFromMatrix)
    {
        // A new node holds the identity: only what differs is set.
        const double tv[3] = {t[0], t[1], t[2]}, rv[3] = {r[0], r[1], r[2]}, sv[3] = {s[0], s[1], s[2]};
        SetTsqDefault(node, &ZVyxNode::SetDefaultLclTranslation, &ZVyxNode::GetDefaultLclTranslation, tv);
        SetTsqDefault(node, &ZVyxNode::SetDefaultLclRotation, &ZVyxNode::GetDefaultLclRotation, rv);
        SetTsqDefault(node, &ZVyxNode::SetDefaultLclScaling, &ZVyxNode::GetDefaultLclScaling, sv);
    }
    return ZgeAffineMatrix(t, r, s).Inverse();
}

// Each vertex keeps a list of its control points, so the split costs the faces times the groups
// met at a vertex, not the faces times the vertices. vertexOf gets each control point's vertex,
// corners each face corner's control point.
void SplitTsqVertices(const meshtsq& record, bool split, ZDynamicArrayTemplate<int>& vertexOf,
                      ZDynamicArrayTemplate<int>& corners)
{
    const int vertices = record.vertexcount;
    ZDynamicArrayTemplate<SplitEntry> entries{1024};
    for (int v = 0; v < vertices; ++v)
    {
        entries.Add(SplitEntry{v, 0xFFFFFFFFu, -1});
        vertexOf.Add(v);
    }
    ZDynamicArrayTemplate<char> claimed{1024};
    for (int v = 0; v < vertices; ++v)
        claimed.Add(0);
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
}

// Normals: the sum of the faces' unnormalised normals at each control point.
void SumTsqFaceNormals(ZVyxMesh& mesh, const meshtsq& record, const ZDynamicArrayTemplate<int>& corners, int points)
{
    mesh.InitNormals(0);
    ZgeTVector* normals = mesh.GetNormals();
    const ZgeTVector* out = mesh.GetControlPoints();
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
}
} // namespace

bool ZVyxReaderTSQ::BuildMesh(const meshtsq& record, ZVyxNode* node, bool placeFromMatrix, const float* pivot)
{
    if (record.facecount == 0 || record.vertexcount == 0) return true;
    ZVyxMesh* mesh = mManager->CreateMesh();
    if (!mesh) return false;
    node->SetNodeAttribute(mesh);

    const ZgeAffineMatrix inverse = PlaceTsqMesh(record, node, placeFromMatrix, mLengthScale);

    // Control points: one per vertex, and one more wherever faces of disjoint smoothing groups
    // meet at a vertex.
    ZDynamicArrayTemplate<int> vertexOf{1024};
    ZDynamicArrayTemplate<int> corners{1024}; // control point of each face corner
    SplitTsqVertices(record, mSmoothing && record.smoothing && record.smoothingcount >= record.facecount, vertexOf,
                     corners);
    const int vertices = record.vertexcount;
    const int points = vertexOf.GetCount();
    mesh->InitControlPoints(points);
    ZgeTVector* out = mesh->GetControlPoints();
    for (int c = 0; c < points; ++c)
    {
        const pointtsq& p = record.vertices[vertexOf[c]];
        const ZgeTVector global(p.x * mLengthScale, p.z * mLengthScale, -p.y * mLengthScale, 1.0);
        out[c] = inverse.TransformPoint(global);
        if (pivot && std::isfinite(pivot[0]) && std::isfinite(pivot[1]) && std::isfinite(pivot[2]))
            out[c] = out[c] - ZgeTVector(pivot[0] * mLengthScale, pivot[2] * mLengthScale, -pivot[1] * mLengthScale, 0.0);
        out[c][3] = 1.0;
    }

    // Materials by face, from the groups; a face outside every group takes the first material.
    ZDynamicArrayTemplate<int> faceMaterial{1024};
    for (int f = 0; f < record.facecount; ++f)
        faceMaterial.Add(0);
    ZDynamicArrayTemplate<int> faceTexture{1024}, faceTexture2{1024}; // first and second map, -1 for none
    for (int f = 0; f < record.facecount; ++f)
    {
        faceTexture.Add(-1);
        faceTexture2.Add(-1);
    }
    bool anySecond = false;
    const bool withTexVerts = record.texverts && record.texvertcount >= record.vertexcount;
    bool anyTexture = false;
    if (mMaterials && record.matgroupcount > 0)
    {
        mesh->InitMaterialIndices(eBY_POLYGON);
        for (int g = 0; g < record.matgroupcount; ++g)
        {
            const int m = FindMaterial(record.matgroups[g].name);
            if (m < 0) continue;
            const int index = mesh->AddMaterial(mMaterialObjects[m], 0);
            int textureIndex = -1, secondIndex = -1;
            if (withTexVerts && mMaterialTextures[m])
            {
                if (!anyTexture) mesh->InitTextureIndices(eBY_POLYGON);
                anyTexture = true;
                textureIndex = mesh->AddTexture(mMaterialTextures[m], 0);
                if (mMaterialTextures2[m]) secondIndex = mesh->AddTexture(mMaterialTextures2[m], 0);
                anySecond = anySecond || secondIndex >= 0;
            }
            for (int k = 0; k < record.matgroups[g].facecount; ++k)
            {
                faceMaterial[record.matgroups[g].faces[k]] = index < 0 ? 0 : index;
                faceTexture[record.matgroups[g].faces[k]] = textureIndex;
                faceTexture2[record.matgroups[g].faces[k]] = secondIndex;
            }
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
        // With two maps, the first layer shows the second map and the second layer the first.
        const int shown = faceTexture2[f] >= 0 ? faceTexture2[f] : faceTexture[f];
        mesh->BeginPolygon(mMaterials && record.matgroupcount > 0 ? faceMaterial[f] : -1, anyTexture ? shown : -1);
        for (int k = 0; k < 3; ++k)
            mesh->AddPolygon(corners[f * 3 + k], textured ? vertex[k] : -1);
        mesh->EndPolygon();
    }

    if (anySecond) AddSecondTextureLayer(*mesh, faceMaterial, faceTexture, faceTexture2);

    SumTsqFaceNormals(*mesh, record, corners, points);
    return true;
}
} // namespace vyxplugins_200602
