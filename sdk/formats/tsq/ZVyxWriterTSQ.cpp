/*
 * Builds a TSQ toolkit database from a scene and streams it out, turning the scene's Y-up axes
 * into the file's Z-up ones and sampling animation as one key a frame. Write runs the save: it
 * takes the switches, finds the look-at nodes that target tracks will carry, then visits the nodes
 * parents first, so that each becomes a mesh, light, camera or dummy record with its motion. The
 * scale and the animation length are put after that pass, because it raises mLastFrame and may
 * replace mScaleFactor. Texture files are staged while materials are built and get their names
 * once the TSQ bytes are flushed. Toolkit errors stay pending and are polled between steps, and a
 * failed Write ends in Abandon, which drops the unfinished file. FileCreate must come before each
 * Write, since Write leaves no file open whether it succeeds or fails.
 */
#include "sdk/formats/tsq/ZVyxWriterTSQ.h"

#include "sdk/base/ZgeQuaternion.h"
#include "sdk/formats/exchange/ZExchangeGeometry.h"
#include "sdk/formats/tsq/ZTsqNames.h"
#include "sdk/formats/tsq/ZTsqToolkit.h"
#include "sdk/object/ZClassInfo.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxGlobalLightSettings.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "sdk/scene/ZVyxTexture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The master scale of a scene without a usable reference node; a reference node's X scaling is
// multiplied by it, so a scaling of 2.54 gives a master scale of 1.
constexpr double kInchesPerCentimetre = 1.0 / 2.54;
constexpr uint16_t kFaceFlags = 7; // all three edges visible
// Bit 0, which FlatFaceBits does not hand out, so a smooth piece and a flat piece cannot end up in
// the same group.
constexpr uint32_t kSmoothGroup = 1;
constexpr int kFramesPerSecondMode = 6; // 30 frames per second
constexpr uint32_t kKeyFlags = KEY_USE_TENS | KEY_USE_CONT | KEY_USE_BIAS;
constexpr double kTiny = 0.00001;
// Object names and the references to them must be cut at this same length, or a child's parent
// reference would no longer match the name it points at.
constexpr int kTsqObjectNameBytes = ZRenamingStrategyTSQ::kObjectLimit;
constexpr double kHalfAngle = 0.008726646259971648; // pi / 360: degrees to a half-angle in radians
constexpr double kFullAngle = 114.59155902616465;   // 360 / pi
constexpr double kDegreesPerRadian = 57.29564553093965;
constexpr char kDummyName[] = "$$$DUMMY";
constexpr char kDummyPrefix[] = "$$$DUMMY.";

ZTime FrameTime(uint32_t frame)
{
    ZTime time;
    time.SetTime(0, 0, 0, int(frame), 0, kFramesPerSecondMode);
    return time;
}

// A channel's value: its curve where it has keys, the default otherwise.
double ChannelAt(ZFCurve* curve, ZTime time, double fallback)
{
    // A null curve and a curve without keys are treated alike, so callers pass null to ask for the
    // default, as they do when animation is switched off.
    return curve && curve->KeyGetCount() > 0 ? curve->Evaluate(time) : fallback;
}

// The header is value-initialised, so what is not set here is zero; the flags declare tension,
// continuity and bias as given.
keyheadertsq FrameKey(uint32_t frame)
{
    keyheadertsq key{};
    key.time = frame;
    key.rflags = kKeyFlags;
    return key;
}

// One byte of the buffer is left for the terminator. The name goes through "%s", so a percent sign
// in it is copied as text.
void CopyTsqName(char* out, size_t size, const char* name)
{
    std::snprintf(out, size, "%s", CutTsqName(name, int(size) - 1).Buffer());
}

void PutColor(colorftsq& out, const ZVyxColor& colour)
{
    out = {float(colour.mRed), float(colour.mGreen), float(colour.mBlue)};
}

// Flat faces each take a bit of their own, every other bit from bit 2 to bit 30; past bit 30 the
// sequence starts again, so no shift runs past the word.
class FlatFaceBits
{
public:
    // Returns the current bit and then advances: 4, 16, 64 and so on up to bit 30, fifteen values
    // in all, so the sixteenth call gives 4 again. Pieces that share a bit after such a wrap are
    // still apart, because they have no point in common.
    uint32_t Next()
    {
        const uint32_t bit = uint32_t(1) << mShift;
        mShift = mShift >= 30 ? 2 : mShift + 2;
        return bit;
    }

private:
    int mShift = 2;
};

// The node's global placement at time 0 as the keyframer samples it: its channels' values where
// they have keys, their defaults elsewhere.
ZgeAffineMatrix TsqPlacementAtStart(ZVyxNode* node)
{
    // The walk goes from the node up to the root and multiplies each ancestor on the left, which
    // gives root * ... * parent * node.
    ZgeAffineMatrix m;
    for (ZVyxNode* at = node; at; at = at->GetParent())
        m = ZgeAffineMatrix(at->EvaluateLocalTranslation(ZTime(0)), at->EvaluateLocalRotation(ZTime(0)),
                            at->EvaluateLocalScaling(ZTime(0))) *
            m;
    return m;
}

// At least three corners, each on a point.
bool IsWritablePolygon(const ZVyxMesh& mesh, int polygon, int points)
{
    // BuildMesh asks this both when it counts faces and when it fills them, and the two passes
    // must agree or the record's arrays would not fit. An empty polygon skips the loop and fails
    // on the size.
    const int n = mesh.GetPolygonSize(polygon);
    for (int k = 0; k < n; ++k)
    {
        const int c = mesh.GetPolygonVertex(polygon, k);
        if (c < 0 || c >= points) return false;
    }
    return n >= 3;
}

// A face with its packed group key, so that sorting brings the faces of one material group
// together while each keeps its number.
struct TsqGroupedFace
{
    long long group;
    int face;
};

// Compares component by component within 1e-6, so both vectors must be of unit length for the
// answer to be about direction; opposite vectors differ.
bool SameDirection(const ZgeTVector& a, const ZgeTVector& b)
{
    for (int i = 0; i < 3; ++i)
        if (a[i] - b[i] > 1e-6 || b[i] - a[i] > 1e-6) return false;
    return true;
}

// Points joined by faces into pieces: the faces of one piece meet at points that hold one normal
// each, so they must share a smoothing group, or a reader splits the points they share.
class TsqPieces
{
public:
    // Each point starts as its own piece, being its own parent in mUp. The room asked for is at
    // least 1, even for zero points.
    explicit TsqPieces(int points) : mUp(points > 0 ? points : 1)
    {
        for (int i = 0; i < points; ++i)
            mUp.Add(i);
    }
    // Finds the point that stands for the whole piece and shortens the path on the way by hanging
    // each visited point on its grandparent. With 3 under 2 under 1 under 0, Of(3) moves 3 under
    // 1, steps to 1 and ends at 0. The answer may change with a later Join, so pieces are looked
    // up again after the last one.
    int Of(int point)
    {
        while (mUp[point] != point)
            point = mUp[point] = mUp[mUp[point]];
        return point;
    }
    // Hangs b's root under a's. Joining a triangle's first corner to its other two is enough to
    // put all three in one piece, and faces sharing any point grow into the same piece.
    void Join(int a, int b)
    {
        a = Of(a);
        b = Of(b);
        if (a != b) mUp[b] = a;
    }

private:
    ZDynamicArrayTemplate<int> mUp;
};
} // namespace

ZVyxWriterTSQ::ZVyxWriterTSQ(ZVyxSdkManager* manager) : ZVyxWriter(manager) {}

// A writer destroyed between FileCreate and the end of Write still gives up its database and its
// unfinished file.
ZVyxWriterTSQ::~ZVyxWriterTSQ()
{
    Abandon();
}

// Can be called at any point and more than once: each part is tested before it is released, and
// mFile is cleared so a second call finds nothing to discard. FileCreate, FileClose, the
// destructor and the failing ways out of Write rely on that.
void ZVyxWriterTSQ::Abandon()
{
    if (mDatabase) ReleaseDatabasetsq(&mDatabase);
    if (mFile) DiscardTsqFile(mFile); // an unfinished file is dropped, its target kept
    mFile = nullptr;
    ReleaseSaveState();
}

// Drops what belongs to a single save: the staged copies, the record of a failed copy, the look-at
// nodes found and the default material. mTextureCopies owns its entries, so they are deleted
// before the list is cleared.
void ZVyxWriterTSQ::ReleaseSaveState()
{
    for (int i = 0; i < mTextureCopies.GetCount(); ++i) delete mTextureCopies[i];
    mTextureCopies.Clear();
    mTextureCopyFailed = false;
    mCopyFailure.Clear();
    mFileTargets.Clear();
    if (mDefaultMaterial) mManager->DestroyMaterial(mDefaultMaterial);
    mDefaultMaterial = nullptr;
}

// Made on first use and shared by the meshes of the save that have textures but no material;
// ReleaseSaveState destroys it. When the material cannot be created the result is null, and
// BuildMaterial then leaves the colours as the toolkit set them.
ZVyxMaterial* ZVyxWriterTSQ::DefaultMaterial()
{
    if (!mDefaultMaterial && (mDefaultMaterial = mManager->CreateMaterial("Default")) != nullptr)
    {
        mDefaultMaterial->SetAmbientColor(ZVyxColor(0.588, 0.588, 0.588));
        mDefaultMaterial->SetDiffuseColor(ZVyxColor(0.588, 0.588, 0.588));
        mDefaultMaterial->SetSpecularColor(ZVyxColor(0, 0, 0));
    }
    return mDefaultMaterial;
}

// Stops at the first copy that cannot take its name and keeps that name for the message. Copies
// earlier in the list have been placed by then.
bool ZVyxWriterTSQ::PlaceTextureCopies()
{
    for (int i = 0; i < mTextureCopies.GetCount(); ++i)
        if (!mTextureCopies[i]->Place())
        {
            mCopyFailure = mTextureCopies[i]->GetTarget();
            return false;
        }
    return true;
}

// Puts the error's text and the file's name in both the status and the message text, then abandons
// the save. The text must be complete before Abandon runs: the file argument may be mCopyFailure
// itself, which Abandon clears.
void ZVyxWriterTSQ::FailSave(int code, const ZString& file)
{
    ZString text(mStatus.GetErrorString(code));
    text += code == eOutOfDiskSpace ? ": unable to write \"" : ": \"";
    text += file;
    text += "\"";
    mStatus.SetErrorCodeWithText(code, text.Buffer());
    mMessageText += text;
    mMessageText += "\n";
    Abandon();
}

// An empty name is refused before Abandon, so a file opened earlier is left as it was; any other
// name drops an unfinished save first.
bool ZVyxWriterTSQ::FileCreate(const char* fileName)
{
    if (!fileName || !*fileName)
    {
        mStatus.SetErrorCode(eFileNotCreated);
        return false;
    }
    Abandon();
    // A folder in the target's place refuses the save before any file is written.
    struct stat target;
    // A failing stat is no obstacle, since the target need not exist yet.
    if (::stat(fileName, &target) == 0 && S_ISDIR(target.st_mode))
    {
        mStatus.SetErrorCode(eFileNotCreated);
        return false;
    }
    mFile = OpenTsqFile(fileName, "wb");
    if (!mFile) mStatus.SetErrorCode(eFileNotCreated);
    mTarget = fileName;
    // The folder receives the texture copies: "/tmp/a.tsq" gives "/tmp", and a bare "a.tsq" gives
    // ".", the working folder.
    const char* slash = std::strrchr(fileName, '/');
    mFolder = slash ? ZString(fileName, int(slash - fileName)) : ZString(".");
    return mFile != nullptr;
}

// Drops whatever Write has not finished. After a successful Write mFile is already null, so the
// saved file is not touched.
bool ZVyxWriterTSQ::FileClose()
{
    Abandon();
    return true;
}

// A quarter turn about X takes Y up to Z up: (1, 2, 3) becomes (1, -3, 2). The fourth component
// passes through unchanged.
ZgeTVector ZVyxWriterTSQ::ConvertPosition(const ZgeTVector& p)
{
    return ZgeTVector(p[0], -p[2], p[1], p[3]);
}

// The axes change places as for positions, but without the minus sign, because a scale along an
// axis is the same in both directions: (1, 2, 3) becomes (1, 3, 2).
ZgeTVector ZVyxWriterTSQ::ConvertScaling(const ZgeTVector& s)
{
    return ZgeTVector(s[0], s[2], s[1], s[3]);
}

// Euler angles cannot be swapped one by one, so the turn goes through a quaternion, whose vector
// part changes axes as a position does. The real part stays, since the change of axes is itself a
// rotation and mirrors nothing. A quarter turn about Y comes out as a quarter turn about Z.
ZgeTVector ZVyxWriterTSQ::ConvertRotation(const ZgeTVector& r)
{
    ZgeAffineMatrix m;
    m.SetR(r);
    const ZgeQuaternion q = m.GetQ();
    ZgeAffineMatrix converted;
    converted.SetQ(ZgeQuaternion(q[0], -q[2], q[1], q[3]));
    return converted.GetR();
}

// Gives corner positions within the polygon, three for each triangle, by zigzagging between its
// two ends. Six corners give (0,1,2), (2,3,0), (0,3,5) and (3,4,5), all wound the same way round.
// The result has n - 2 triangles, the number BuildMesh reserves faces for; below three corners the
// list is empty.
void ZVyxWriterTSQ::TriangulatePolygon(int n, ZDynamicArrayTemplate<int>& corners)
{
    corners.Clear();
    if (n < 3) return;
    auto emit = [&corners](int a, int b, int c) {
        corners.Add(a);
        corners.Add(b);
        corners.Add(c);
    };
    emit(0, 1, 2);
    int low = 3, high = n - 1, a = 2, b = 0;
    while (low <= high)
    {
        emit(a, low, b);
        // With an even number of corners the last round has low equal to high, and a second
        // triangle there would use the same corner twice.
        if (corners.GetCount() / 3 == n - 2) break;
        emit(b, low, high);
        a = low;
        ++low;
        b = high;
        --high;
    }
}

void ZVyxWriterTSQ::Report(const char* text, const char* name)
{
    mMessageText += text;
    mMessageText += name;
    mMessageText += "\n";
}

// Needs a file from FileCreate and a scene with a root node. A refusal sets the status and returns
// false, and mFile is null afterwards on every way out, so another save starts with another
// FileCreate.
bool ZVyxWriterTSQ::Write(ZVyxScene* scene, ZStreamOptions* options)
{
    PreprocessScene(scene);
    ZVyxNode* root = scene ? scene->GetRootNode() : nullptr;
    if (!mFile || !root)
    {
        // Without a file the status says so; with a file, the scene or its root node was null.
        mStatus.SetErrorCode(mFile ? eUnidentifiedError : eFileNotOpened);
        Abandon();
        return false;
    }
    // The switches are kept in members, so a later Write without options uses the ones set here.
    if (options && options->Is(ZClassIdOf_ZStreamOptionstsq))
    {
        const ZStreamOptionstsq* tsq = static_cast<const ZStreamOptionstsq*>(options);
        mMaterials = tsq->IsOn(ZStreamOptionstsq::eMaterials);
        mTextureMapping = tsq->IsOn(ZStreamOptionstsq::eTextureMapping);
        mGeometries = tsq->IsOn(ZStreamOptionstsq::eGeometries);
        mAmbientLight = tsq->IsOn(ZStreamOptionstsq::eAmbientLight);
        mRescale = tsq->IsOn(ZStreamOptionstsq::eRescale);
        mAnim = tsq->IsOn(ZStreamOptionstsq::eAnim);
        mLights = tsq->IsOn(ZStreamOptionstsq::eLights);
        mCamera = tsq->IsOn(ZStreamOptionstsq::eCamera);
        mReferenceNode = tsq->IsOn(ZStreamOptionstsq::eCreateReferenceNode);
        mCopyTextures = tsq->IsOn(ZStreamOptionstsq::eCopyTextures);
    }
    else if (options)
    {
        // Options of another format: refused, as the reader does; no options: the current switches.
        mStatus.SetErrorCode(eStreamOptionsNotSet);
        Abandon();
        return false;
    }

    InitDatabasetsq(&mDatabase);
    // Each step runs only while no error is pending, so one test after the last of them covers the
    // whole chain.
    if (!IsErrorPendingtsq()) CreateNewDatabasetsq(mDatabase, DB_MESH_FILE);
    meshsettingstsq* settings = nullptr;
    if (!IsErrorPendingtsq()) InitMeshSettingstsq(&settings);
    if (IsErrorPendingtsq())
    {
        ReleaseMeshSettingstsq(&settings);
        ReportTsqError(mStatus, eUnidentifiedError, mMessageText);
        Abandon();
        return false;
    }
    // Has to come before WriteNode, because a look-at node may stand ahead of its camera or spot
    // in the list and would already have been written as a dummy.
    FindFileTargets(root);
    const ZTsqNamesForSave names(mManager);
    // Both are results of the node pass and may hold values from an earlier save, so they are
    // reset here before WriteNode changes them.
    mLastFrame = 0;
    mScaleFactor = kInchesPerCentimetre;
    WriteNode(root);

    if (mAmbientLight && scene->GetGlobalLightSettings())
        PutColor(settings->ambientlight, scene->GetGlobalLightSettings()->GetAmbientColor());
    else
        settings->ambientlight = {0.0f, 0.0f, 0.0f};
    // Only now is mScaleFactor final, since a reference node met in WriteNode may have replaced
    // it. With rescaling off the file's units are taken as they are, at a scale of 1.
    settings->masterscale = mRescale ? float(mScaleFactor) : 1.0f;
    settings->reserved = 0;
    settings->raytracebias = 3.0f;
    settings->shadowmapsize = 500;
    settings->shadowfilter = 3.0f;
    if (!IsErrorPendingtsq()) PutMeshSettingstsq(mDatabase, settings);
    ReleaseMeshSettingstsq(&settings);
    kfsetstsq* keys = nullptr;
    if (!IsErrorPendingtsq()) InitKfSetstsq(&keys);
    if (keys)
    {
        // The length is the number of the last frame, not the count of keys: keys on frames 0 to
        // 48 give 48.
        keys->animlength = mLastFrame > 0 ? int32_t(mLastFrame) : 100; // 100 for a scene without keys
        PutKfSetstsq(mDatabase, keys);
        ReleaseKfSetstsq(&keys);
    }
    // Tells errors made while building the database from errors made while writing it; only the
    // second kind can be put down to a full disk below. Nothing is streamed when building has
    // failed.
    const bool built = !IsErrorPendingtsq();
    if (built) WriteDatabasetsq(mFile, mDatabase);
    if (IsErrorPendingtsq())
    {
        // Bytes the file system refused (a full disk, a size limit) fail the save as such.
        if (built && IsTsqErrorPending(ERR_WRITING_FILE))
        {
            FailSave(eOutOfDiskSpace, mTarget);
            return false;
        }
        ReportTsqError(mStatus, eUnidentifiedError, mMessageText);
        Abandon();
        return false;
    }
    // The file's bytes are out before any texture copy takes its name: a file that cannot be
    // written leaves no copy behind, and a copy that cannot be named fails the save.
    if (!mFile->stream || fflush(mFile->stream) != 0 || ferror(mFile->stream))
    {
        FailSave(eOutOfDiskSpace, mTarget);
        return false;
    }
    // A copy that could not be staged stops the save before any copy is placed, because the test
    // on the left is enough. The error code tells the two cases apart, and mCopyFailure names the
    // file in both.
    if (mTextureCopyFailed || !PlaceTextureCopies())
    {
        FailSave(mTextureCopyFailed ? eOutOfDiskSpace : eFileNotCreated, mCopyFailure);
        return false;
    }
    ReleaseDatabasetsq(&mDatabase);
    CloseAllFilestsq(); // renames the finished file over its target
    // Cleared before the outcome is looked at: the file has been closed by now, and the Abandon
    // inside FailSave must not discard it again.
    mFile = nullptr;
    const bool saved = !IsErrorPendingtsq();
    if (!saved)
    {
        // The last bytes written when the file was closed, or the finished file not put in place.
        const bool written = !IsTsqErrorPending(ERR_WRITING_FILE);
        // The pending errors are asked about first and the toolkit is reset afterwards, so the
        // choice of error code still rests on what happened at the close.
        ResetTsqToolkit();
        FailSave(written ? eFileNotCreated : eOutOfDiskSpace, mTarget);
        PostprocessScene(scene);
        return false;
    }
    ResetTsqToolkit();
    ReleaseSaveState();
    PostprocessScene(scene);
    return saved;
}

// NURBS and patches count as meshes, because BuildMesh takes its geometry through ZExchangeMesh.
// With geometries switched off the answer is false, and such nodes are written as dummy objects
// that keep their place in the hierarchy.
bool ZVyxWriterTSQ::IsWrittenAsMesh(ZVyxNode* node) const
{
    const ZVyxNodeAttribute* attribute = node->GetNodeAttribute();
    if (!attribute || !mGeometries) return false;
    const int type = attribute->GetAttributeType();
    return type == ZVyxNodeAttribute::eMESH || type == ZVyxNodeAttribute::eNURB || type == ZVyxNodeAttribute::ePATCH;
}

// Works through a flat list instead of recursing, and stops as soon as the toolkit has an error
// pending. What a node becomes here must match what Reference says of it, or children would point
// at names the file does not hold.
void ZVyxWriterTSQ::WriteNode(ZVyxNode* root)
{
    ZDynamicArrayTemplate<ZVyxNode*> nodes{256};
    CollectNodesBelow(root, nodes);
    // Parents come before their children, so every reference names a node already put.
    for (int i = 0; i < nodes.GetCount() && !IsErrorPendingtsq(); ++i)
    {
        ZVyxNode* node = nodes[i];
        if (!node->GetParent() && !mReferenceNode) continue; // the scene root is written on request only
        // A reference node gets no record of its own: its scaling goes into the master scale,
        // HolderTurn hands its rotation to its direct children, and Reference skips over it.
        if (IsReferenceNode(node))
        {
            // Its scaling is the file's unit; a master scale must stay a positive finite number.
            const double scale = node->GetDefaultLclScaling()[0] * kInchesPerCentimetre;
            // The value is tested again as a float because that is how it is stored: 1e-60 is
            // positive as a double but becomes 0 as a float. When several reference nodes qualify,
            // the last one visited sets the scale.
            if (std::isfinite(scale) && scale > 0.0 && float(scale) > 0.0f && std::isfinite(float(scale)))
                mScaleFactor = scale;
            else
                Report("Reference node scaling not usable as the file's scale, ignored: ", node->GetName());
            continue;
        }
        if (mFileTargets.Find(node) >= 0) continue; // the target track of its spot or camera holds it
        // Lights and cameras write their own record and motion, so they do not reach the object
        // motion below.
        if (IsWrittenAsObject(node) && !IsWrittenAsMesh(node))
        {
            if (node->GetLight())
                WriteLight(node);
            else
                WriteCamera(node);
            continue;
        }
        const bool mesh = IsWrittenAsMesh(node);
        // BuildMesh may give nothing, for instance for a mesh without points or with too many. The
        // object motion still follows under the node's name, so references from its children find
        // it.
        if (mesh)
            if (meshtsq* record = BuildMesh(node))
            {
                PutMeshtsq(mDatabase, record);
                ReleaseMeshtsq(&record);
            }
        // Nodes of other kinds keep their place in the hierarchy as dummy objects.
        kfmeshtsq* motion = IsErrorPendingtsq() ? nullptr : BuildObjectMotion(node);
        if (!motion) continue;
        if (!mesh)
        {
            // The node's own name moves to the instance before the name is overwritten, so the
            // order of these two lines matters. Together they are what Reference writes as
            // "$$$DUMMY.name".
            std::snprintf(motion->instance, sizeof motion->instance, "%s", motion->name);
            std::snprintf(motion->name, sizeof motion->name, "%s", kDummyName);
            motion->boxmin = {-0.5f, -0.5f, -0.5f};
            motion->boxmax = {0.5f, 0.5f, 0.5f};
        }
        PutObjectMotiontsq(mDatabase, motion);
        ReleaseObjectMotiontsq(&motion);
    }
}

// Answers whether the node appears in the file under its own name. Lights other than point and
// spot lights, and lights or cameras that are switched off, give false and become dummy objects.
// WriteNode and Reference both decide by this.
bool ZVyxWriterTSQ::IsWrittenAsObject(ZVyxNode* node) const
{
    if (IsWrittenAsMesh(node)) return true;
    const ZVyxNodeAttribute* attribute = node->GetNodeAttribute();
    const int type = attribute ? attribute->GetAttributeType() : -1;
    if (type == ZVyxNodeAttribute::eCAMERA) return mCamera;
    if (type != ZVyxNodeAttribute::eLIGHT || !mLights || !node->GetLight()) return false;
    const int kind = node->GetLight()->GetLightType();
    return kind == ZVyxLight::ePOINT || kind == ZVyxLight::eSPOT;
}

// Only the first seven characters of the converted name are compared, so an ending after them
// makes no difference. The scene root does not qualify, for it has no parent, and neither does a
// node that is written as an object.
bool ZVyxWriterTSQ::IsReferenceNode(ZVyxNode* node) const
{
    return node && node->GetParent() && std::strncmp(GetTsqName(node->GetName()).Buffer(), "Vyx_Roo", 7) == 0 &&
           !IsWrittenAsObject(node);
}

namespace
{
// No turn or scale of its own, now or in its keys: a place alone.
bool IsTsqPlaceOnly(ZVyxNode* node)
{
    // The tests are exact, and a rotation or scaling curve with a single key already counts as
    // movement, even if its value is the resting one. Without a current take there are no curves
    // to look at.
    const ZgeTVector r = node->GetDefaultLclRotation(), s = node->GetDefaultLclScaling();
    bool still = r[0] == 0.0 && r[1] == 0.0 && r[2] == 0.0 && s[0] == 1.0 && s[1] == 1.0 && s[2] == 1.0;
    ZVyxTakeNode* take = node->GetCurrentTakeNode();
    ZFCurve* curves[6] = {take ? take->GetLclRotationX() : nullptr, take ? take->GetLclRotationY() : nullptr,
                          take ? take->GetLclRotationZ() : nullptr, take ? take->GetLclScalingX() : nullptr,
                          take ? take->GetLclScalingY() : nullptr, take ? take->GetLclScalingZ() : nullptr};
    for (ZFCurve* curve : curves)
        still = still && (!curve || curve->KeyGetCount() == 0);
    return still;
}
} // namespace

void ZVyxWriterTSQ::FindFileTargets(ZVyxNode* root)
{
    // A spot's or camera's look-at node named "<its name>.Target", a childless place of no other
    // kind: the reader makes it again, under that name, from the target track.
    mFileTargets.Clear();
    ZDynamicArrayTemplate<ZVyxNode*> nodes{256};
    CollectNodesBelow(root, nodes);
    for (int i = 0; i < nodes.GetCount(); ++i)
    {
        ZVyxNode* node = nodes[i];
        ZVyxNode* target = node->GetLookAtNode();
        const bool aims = node->GetCamera() || (node->GetLight() && node->GetLight()->GetLightType() == ZVyxLight::eSPOT);
        // The target must be a node that would otherwise be a dummy, and its owner must itself be
        // written; with cameras switched off, for example, nobody would carry the target and it
        // has to stay a node.
        if (!target || target == node || !aims || !IsWrittenAsObject(node) || IsWrittenAsObject(target)) continue;
        const ZString own = GetTsqName(node->GetName());
        // A longer name is cut in the file, and the name made from it there would not be the
        // target's. Children or a turn of its own cannot be held by a target track, so such a node
        // is written in full.
        if (own.GetLen() > ZRenamingStrategyTSQ::kObjectLimit || target->GetChildCount() > 0 || !IsTsqPlaceOnly(target))
            continue;
        // A spot "Lamp" gives up its look-at node only if that is called "Lamp.Target". Under any
        // other name the node keeps its own record.
        if (GetTsqName(target->GetName()) == own + ".Target" && mFileTargets.Find(target) < 0) mFileTargets.Add(target);
    }
}

// The file has no node for a reference node, so its rotation would be lost for what hangs below
// it. This gives that rotation alone, with no translation and unit scaling, to be applied to the
// keys of its direct children; for other nodes, and for null, it is the identity.
ZgeAffineMatrix ZVyxWriterTSQ::HolderTurn(ZVyxNode* node) const
{
    ZVyxNode* parent = node ? node->GetParent() : nullptr;
    if (!IsReferenceNode(parent)) return ZgeAffineMatrix();
    return ZgeAffineMatrix(ZgeTVector(0, 0, 0), TsqPlacementAtStart(parent).GetR(), ZgeTVector(1, 1, 1));
}

// Writes how the file refers to a node: "Box" for a node written as an object, "$$$DUMMY.Arm" for
// a dummy, and an empty string for the scene root when it is not written. The name is cut at the
// same length as in the records, so the two agree.
void ZVyxWriterTSQ::Reference(ZVyxNode* node, char* out, size_t size) const
{
    // Children of a reference node refer past it, to the scene root.
    while (IsReferenceNode(node))
        node = node->GetParent();
    if (!node || (!node->GetParent() && !mReferenceNode)) // the scene root is written on request only
        std::snprintf(out, size, "%s", "");
    else if (IsWrittenAsObject(node))
        std::snprintf(out, size, "%s", CutTsqName(node->GetName(), kTsqObjectNameBytes).Buffer());
    else
        std::snprintf(out, size, "%s%s", kDummyPrefix, CutTsqName(node->GetName(), kTsqObjectNameBytes).Buffer());
}

void ZVyxWriterTSQ::ParentReference(ZVyxNode* node, char* out, size_t size) const
{
    Reference(node->GetParent(), out, size);
}

// Fills n target positions, one a frame. With a look-at node they are its own positions in its
// parent's space; without one they are a point ahead of the node in the node's parent's space.
// TargetReferences chooses the target's parent by the same rule, and the two must stay in step.
void ZVyxWriterTSQ::SampleTargetKeys(ZVyxNode* node, const ZgeTVector& offset, keyheadertsq* keys, pointtsq* values,
                                     uint32_t n) const
{
    ZVyxNode* target = node->GetLookAtNode();
    const ZgeAffineMatrix turn = HolderTurn(node), targetTurn = HolderTurn(target);
    for (uint32_t i = 0; i < n; ++i)
    {
        keys[i] = FrameKey(i);
        const ZTime time = FrameTime(i); // every frame, not frame 0 over again
        const ZgeTVector at = target ? targetTurn.TransformPoint(target->EvaluateLocalTranslation(time))
                                     : turn.TransformPoint(node->EvaluateLocalTranslation(time) + LineOfSight(node, time, offset));
        const ZgeTVector v = ConvertPosition(at);
        values[i] = {float(v[0]), float(v[1]), float(v[2])};
    }
}

// Gives the direction in which the node's axis points, in the space of its parent and with the
// axis's own length, so that it can be added to the node's local translation.
ZgeTVector ZVyxWriterTSQ::LineOfSight(ZVyxNode* node, ZTime time, const ZgeTVector& axis)
{
    const ZgeAffineMatrix world = node->GetGlobalFromCurrentTake(time);
    // Taking the origin's image away leaves a direction, free of the node's position.
    ZgeTVector d = world.TransformPoint(axis) - world.TransformPoint(ZgeTVector(0, 0, 0));
    if (ZVyxNode* parent = node->GetParent())
    {
        // Back through the parent's matrix (sheared or not), so that the parent puts it back.
        const ZgeAffineMatrix up = parent->GetGlobalFromCurrentTake(time);
        ZgeAffineMatrix back;
        // Only the 3x3 part is inverted, because a direction must not pick up the parent's
        // translation.
        ZgeMatrixInverse3x3(up.mData, back.mData);
        d = back.TransformPoint(d);
    }
    const double length = d.Length();
    // Written as a negated test so that a NaN length fails it too. A direction flattened to
    // nothing by a zero scale cannot be brought back to length, so the untransformed axis stands
    // in.
    if (!(length > kTiny) || !std::isfinite(length)) return axis;
    return d * (axis.Length() / length);
}

namespace
{
// The name and place of a light's or camera's named object; the name is kept for its motion.
template <class Record>
void NameAndPlace(Record* record, ZVyxNode* node, char (&name)[TSQ_NODE_NAME_SIZE], const ZgeAffineMatrix& turn)
{
    // The cut name also stays in the caller's buffer, since the record is released before the
    // motion is built and both must carry the same name.
    std::snprintf(name, sizeof name, "%s", CutTsqName(node->GetName(), kTsqObjectNameBytes).Buffer());
    std::snprintf(record->name, sizeof record->name, "%s", name);
    // The record takes the default translation, not an animated one; movement is in the position
    // track.
    const ZgeTVector position = ZVyxWriterTSQ::ConvertPosition(turn.TransformPoint(node->GetDefaultLclTranslation()));
    record->pos = {float(position[0]), float(position[1]), float(position[2])};
}
} // namespace

// Writes the references for both the node and its target and returns how many target keys are
// needed: the longer of the two animations. A camera of 10 frames that follows a target of 30 gets
// 30 target keys, and mLastFrame becomes at least 29. FrameCount gives at least 1, so the
// subtraction does not wrap.
uint32_t ZVyxWriterTSQ::TargetReferences(ZVyxNode* node, uint32_t n, char* parent, char* target, size_t size)
{
    ParentReference(node, parent, size);
    ZVyxNode* lookAt = node->GetLookAtNode();
    // The target keys are the look-at node's place in its parent's space.
    if (lookAt)
        Reference(lookAt->GetParent(), target, size);
    else
        std::snprintf(target, size, "%s", parent);
    const uint32_t count = lookAt && FrameCount(lookAt) > n ? FrameCount(lookAt) : n;
    if (count - 1 > mLastFrame) mLastFrame = count - 1;
    return count;
}

// Puts the light's static record first and its motion second, under the same name. Both kinds
// share the colour and position sampling; a spot also has its cone angles, a roll and a target.
void ZVyxWriterTSQ::WriteLight(ZVyxNode* node)
{
    ZVyxLight* light = node->GetLight();
    const bool spot = light->GetLightType() == ZVyxLight::eSPOT;
    lighttsq* record = nullptr;
    if (spot)
        InitSpotlighttsq(&record);
    else
        InitOmnilighttsq(&record);
    if (!record || IsErrorPendingtsq())
    {
        ReleaseLighttsq(&record);
        return;
    }
    char name[TSQ_NODE_NAME_SIZE];
    NameAndPlace(record, node, name, HolderTurn(node));
    ZVyxColor colour;
    light->GetDefaultColor(colour);
    PutColor(record->color, colour);
    // The scene's intensity is a percentage, so 100 becomes a multiplier of 1.
    record->multiplier = float(light->GetDefaultIntensity() * 0.01);
    if (spot)
    {
        record->spot->innercone = float(light->GetDefaultConeAngle());
        PutSpotlighttsq(mDatabase, record);
    }
    else
        PutOmnilighttsq(mDatabase, record);
    ReleaseLighttsq(&record);
    if (IsErrorPendingtsq()) return;

    const uint32_t n = FrameCount(node);
    if (n - 1 > mLastFrame) mLastFrame = n - 1;
    ZVyxTakeNode* take = node->GetCurrentTakeNode();
    // With animation off the curves are null and n is 1, which leaves a single key holding the
    // default colour.
    ZFCurve* colourCurves[3] = {mAnim && take ? take->GetColorX() : nullptr, mAnim && take ? take->GetColorY() : nullptr,
                                mAnim && take ? take->GetColorZ() : nullptr};
    const double colourDefaults[3] = {colour.mRed, colour.mGreen, colour.mBlue};
    // Writes n keys and n colours, so the motion it fills must have been made with n colour keys.
    // Each channel falls back to its default on its own when it has no keys.
    auto sampleColour = [&](keyheadertsq* keys, colorftsq* values) {
        for (uint32_t i = 0; i < n; ++i)
        {
            keys[i] = FrameKey(i);
            values[i] = {float(ChannelAt(colourCurves[0], FrameTime(i), colourDefaults[0])),
                         float(ChannelAt(colourCurves[1], FrameTime(i), colourDefaults[1])),
                         float(ChannelAt(colourCurves[2], FrameTime(i), colourDefaults[2]))};
        }
    };
    if (!spot)
    {
        kfomnitsq* motion = nullptr;
        InitOmnilightMotiontsq(&motion, n, n);
        if (!motion) return;
        std::snprintf(motion->name, sizeof motion->name, "%s", name);
        ParentReference(node, motion->parent, sizeof motion->parent);
        SamplePositionKeys(node, motion->pos.keys, static_cast<pointtsq*>(motion->pos.values), n, HolderTurn(node));
        sampleColour(motion->color.keys, static_cast<colorftsq*>(motion->color.values));
        PutOmnilightMotiontsq(mDatabase, motion);
        ReleaseOmnilightMotiontsq(&motion);
        return;
    }
    // The references go into local buffers first, because the number of target keys has to be
    // known before the motion can be allocated.
    char parent[TSQ_PARENT_NAME_SIZE], targetParent[TSQ_PARENT_NAME_SIZE];
    const uint32_t targetCount = TargetReferences(node, n, parent, targetParent, sizeof parent);
    kfspottsq* motion = nullptr;
    InitSpotlightMotiontsq(&motion, n, n, n, n, 1, targetCount);
    if (!motion) return;
    std::snprintf(motion->name, sizeof motion->name, "%s", name);
    std::snprintf(motion->parent, sizeof motion->parent, "%s", parent);
    std::snprintf(motion->tparent, sizeof motion->tparent, "%s", targetParent);
    SamplePositionKeys(node, motion->pos.keys, static_cast<pointtsq*>(motion->pos.values), n, HolderTurn(node));
    sampleColour(motion->color.keys, static_cast<colorftsq*>(motion->color.values));
    ZFCurve* cone = mAnim && take ? take->GetConeAngle() : nullptr;
    for (uint32_t i = 0; i < n; ++i)
    {
        // The scene's light gives one cone angle, so both tracks receive the same value in each
        // frame.
        motion->hot.keys[i] = motion->fall.keys[i] = FrameKey(i);
        const float angle = float(ChannelAt(cone, FrameTime(i), light->GetDefaultConeAngle()));
        static_cast<float*>(motion->hot.values)[i] = static_cast<float*>(motion->fall.values)[i] = angle;
    }
    motion->roll.keys[0] = FrameKey(0);
    static_cast<float*>(motion->roll.values)[0] = 0.0f;
    // A spot shines down its own negative Y axis, so without a look-at node its target lies ten
    // units that way.
    SampleTargetKeys(node, ZgeTVector(0, -10, 0), motion->tpos.keys, static_cast<pointtsq*>(motion->tpos.values),
                     targetCount);
    PutSpotlightMotiontsq(mDatabase, motion);
    ReleaseSpotlightMotiontsq(&motion);
}

// Works as WriteLight does, record first and motion second. The motion carries field of view, roll
// and target, since the file describes a camera by where it looks and not by a rotation.
void ZVyxWriterTSQ::WriteCamera(ZVyxNode* node)
{
    ZVyxCamera* camera = node->GetCamera();
    if (!camera) return;
    cameratsq* record = nullptr;
    InitCameratsq(&record);
    if (!record || IsErrorPendingtsq())
    {
        ReleaseCameratsq(&record);
        return;
    }
    char name[TSQ_NODE_NAME_SIZE];
    NameAndPlace(record, node, name, HolderTurn(node));
    PutCameratsq(mDatabase, record);
    ReleaseCameratsq(&record);
    // The background belongs to the file and not to one camera, and it is put anew for each camera
    // written.
    backgroundtsq* background = nullptr;
    InitBackgroundtsq(&background);
    if (background)
    {
        PutColor(background->solid, camera->GetDefaultBackgroundColor());
        PutBackgroundtsq(mDatabase, background);
        ReleaseBackgroundtsq(&background);
    }
    if (IsErrorPendingtsq()) return;

    const uint32_t n = FrameCount(node);
    char parent[TSQ_PARENT_NAME_SIZE], targetParent[TSQ_PARENT_NAME_SIZE];
    // Also raises mLastFrame for the camera's own keys, as the count returned is at least n.
    const uint32_t targetCount = TargetReferences(node, n, parent, targetParent, sizeof parent);
    kfcameratsq* motion = nullptr;
    InitCameraMotiontsq(&motion, n, n, n, targetCount);
    if (!motion) return;
    std::snprintf(motion->name, sizeof motion->name, "%s", name);
    std::snprintf(motion->parent, sizeof motion->parent, "%s", parent);
    std::snprintf(motion->tparent, sizeof motion->tparent, "%s", targetParent);
    SamplePositionKeys(node, motion->pos.keys, static_cast<pointtsq*>(motion->pos.values), n, HolderTurn(node));
    // The scene's curves are only read: keys are converted as they are sampled.
    ZVyxTakeNode* take = node->GetCurrentTakeNode();
    ZFCurve* fov = mAnim && take ? take->GetFieldOfView() : nullptr;
    ZFCurve* roll = mAnim && take ? take->GetRoll() : nullptr;
    // The file's field of view is horizontal: a vertical one is widened by the film's aspect. A
    // key is converted as its camera's default is, by the camera's aperture mode.
    const double aspect = camera->GetFilmHeight() > 0.0
                              ? camera->GetFilmWidth() / camera->GetFilmHeight() * camera->GetFilmSqueezeRatio()
                              : 1.0;
    // The aspect applies to the tangent of the half-angle, not to the angle: 45 degrees vertical
    // at an aspect of 4/3 gives tan(22.5) * 4/3 = 0.552, so about 57.8 degrees horizontal.
    const auto horizontal = [aspect](double vertical) {
        return std::atan(std::tan(vertical * kHalfAngle) * aspect) * kFullAngle;
    };
    const int mode = int(camera->GetApertureMode());
    ZFCurve* fovX = mAnim && take ? take->GetFieldOfViewX() : nullptr;
    ZFCurve* focal = mAnim && take ? take->GetFocalLength() : nullptr;
    // The aperture mode says which channel holds the angle: the X field of view, a field of view
    // that is horizontal already, or a focal length the camera converts. In the remaining modes
    // the angle is vertical and gets widened.
    const auto fileFov = [&](const ZTime& time) {
        if (mode == ZVyxCamera::eHORIZONTAL_AND_VERTICAL) return ChannelAt(fovX, time, camera->GetDefaultFieldOfViewX());
        if (mode == ZVyxCamera::eHORIZONTAL) return ChannelAt(fov, time, camera->GetDefaultFieldOfView());
        if (mode == 3) return camera->ComputeFieldOfView(ChannelAt(focal, time, camera->GetDefaultFocalLength()));
        return horizontal(ChannelAt(fov, time, camera->GetDefaultFieldOfView()));
    };
    const bool aimed = node->GetLookAtNode() != nullptr;
    for (uint32_t i = 0; i < n; ++i)
    {
        motion->fov.keys[i] = motion->roll.keys[i] = FrameKey(i);
        // Keys of the scene's curve are converted as sampled; the curve itself is left as it is.
        static_cast<float*>(motion->fov.values)[i] = float(fileFov(FrameTime(i)));
        // With a look-at node the camera's own rotation does not set its direction, so only the
        // roll channel counts. Otherwise the lean contained in the rotation has to be added,
        // because the file has no other place for it.
        const double correction = aimed ? 0.0 : RollCorrection(node->EvaluateLocalRotation(FrameTime(i)));
        static_cast<float*>(motion->roll.values)[i] = float(ChannelAt(roll, FrameTime(i), camera->GetRoll()) + correction);
    }
    // A camera looks along its own positive X axis, so without a look-at node its target lies ten
    // units ahead on it.
    SampleTargetKeys(node, ZgeTVector(10, 0, 0), motion->tpos.keys, static_cast<pointtsq*>(motion->tpos.values),
                     targetCount);
    PutCameraMotiontsq(mDatabase, motion);
    ReleaseCameraMotiontsq(&motion);
}

double ZVyxWriterTSQ::RollCorrection(const ZgeTVector& rotation)
{
    // The file's camera is placed by its target and a roll about the line of sight: the roll is
    // how far the camera's Z axis leans out of the horizontal. Directions only, so that the sign
    // does not depend on where the camera stands.
    const ZgeAffineMatrix turn(ZgeTVector(0, 0, 0), rotation, ZgeTVector(1, 1, 1));
    // With a turn of 30 degrees about X, ahead stays (10, 0, 0), side is (0, 0, 10) and z is (0,
    // -0.5, 0.866). The angle is then 90 - 120 = -30, z lies nearer to side than to its opposite,
    // and the result is about -30.
    const ZgeTVector ahead = turn.TransformPoint(ZgeTVector(10, 0, 0));
    const ZgeTVector side(-ahead[2], 0.0, ahead[0]); // ahead x (0, 1, 0)
    const ZgeTVector z = turn.TransformPoint(ZgeTVector(0, 0, 1));
    // Rounding can push the component just past 1, where acos gives NaN.
    const double up = z[1] > 1.0 ? 1.0 : z[1] < -1.0 ? -1.0 : z[1];
    const double angle = 90.0 - std::acos(up) * kDegreesPerRadian;
    const auto distance = [&z](double sign, const ZgeTVector& s) {
        const double dx = sign * s[0] - z[0], dy = sign * s[1] - z[1], dz = sign * s[2] - z[2];
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    // The lean is measured against the side z is nearer to, so a camera turned to face the other
    // way changes the sign. Looking straight up or down makes side zero, but z is level then and
    // the angle is 0 whichever sign is taken.
    return distance(1.0, side) >= distance(-1.0, side) ? -angle : angle;
}

// Counts frame 0 as well: a last key at 2 seconds is frame 60 and gives 61 keys. The result is at
// least 1, also without keys or with animation off, so callers may subtract 1 and use key 0
// without a test.
uint32_t ZVyxWriterTSQ::FrameCount(ZVyxNode* node) const
{
    if (!mAnim) return 1;
    ZTime start, stop; // from (0, 0)
    node->ZVyxTakeNodeContainer::GetAnimationInterval(start, stop);
    const int64_t last = stop.GetFrame(true, kFramesPerSecondMode);
    // A key past the file's frame range is not sampled frame by frame.
    constexpr int64_t kMaxFrame = 1000000;
    return uint32_t((last < 0 ? 0 : last > kMaxFrame ? kMaxFrame : last) + 1);
}

// The turn is the one from HolderTurn. It goes on before the change of axes, because it is
// expressed in scene axes. Both arrays need room for n entries.
void ZVyxWriterTSQ::SamplePositionKeys(ZVyxNode* node, keyheadertsq* keys, pointtsq* values, uint32_t n,
                                       const ZgeAffineMatrix& turn)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        keys[i] = FrameKey(i);
        const ZgeTVector v = ConvertPosition(turn.TransformPoint(node->EvaluateLocalTranslation(FrameTime(i))));
        values[i] = {float(v[0]), float(v[1]), float(v[2])};
    }
}

void ZVyxWriterTSQ::SampleScaleKeys(ZVyxNode* node, keyheadertsq* keys, pointtsq* values, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        keys[i] = FrameKey(i);
        const ZgeTVector s = node->EvaluateLocalScaling(FrameTime(i));
        // A scale that vanishes on all three axes is written as 1; a node flattened on one or two
        // axes keeps its zeros.
        const bool vanishing = std::fabs(s[0]) < kTiny && std::fabs(s[1]) < kTiny && std::fabs(s[2]) < kTiny;
        const ZgeTVector v = vanishing ? ZgeTVector(1, 1, 1) : ConvertScaling(s);
        values[i] = {float(v[0]), float(v[1]), float(v[2])};
    }
}

// The rotation track is relative: key 0 holds the whole rotation, and each later key holds the
// turn from the key before it as an angle and an axis. The file's rotation at a frame is therefore
// the product of all keys up to it, and no key can be changed or left out on its own.
void ZVyxWriterTSQ::SampleRotationKeys(ZVyxNode* node, keyheadertsq* keys, kfrotationtsq* values, uint32_t n,
                                       const ZgeAffineMatrix& turn)
{
    ZgeAffineMatrix previous; // no rotation before key 0
    for (uint32_t i = 0; i < n; ++i)
    {
        keys[i] = FrameKey(i);
        ZgeAffineMatrix rotation;
        rotation.SetR(node->EvaluateLocalRotation(FrameTime(i)));
        const ZgeAffineMatrix current = turn * rotation;
        // The step stands on the left of the previous rotation, so its axis is given in the
        // parent's space and not in the space of the turning object.
        const ZgeAffineMatrix delta = current * previous.Inverse();
        const ZgeQuaternion q = delta.GetQ();
        double axis[3] = {q[0], q[1], q[2]};
        const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        for (double& a : axis)
            a = length > 0.0 ? a / length : 0.0;
        // Rounding can carry the value just beyond 1 in size, and acos would then give NaN.
        const double w = q[3] > 1.0 ? 1.0 : q[3] < -1.0 ? -1.0 : q[3];
        // The axis changes places as in ConvertPosition, and the angle is in radians with its sign
        // reversed. A step of 90 degrees about Y becomes an angle of -1.5708 about (0, 0, 1).
        kfrotationtsq value{float(-2.0 * std::acos(w)), float(axis[0]), float(-axis[2]), float(axis[1])};
        // No turn between two frames leaves an axis of zero length. The key then gets the angle 0
        // about (-1, 0, 0), so that it still names a direction.
        if (std::fabs(value.angle) < kTiny && std::fabs(value.x) < kTiny && std::fabs(value.y) < kTiny &&
            std::fabs(value.z) < kTiny)
        {
            value.angle = 0.0f;
            value.x = -1.0f;
        }
        values[i] = value;
        previous = current;
    }
}

namespace
{
// The file-name part of a stored texture name, "" when it is no plain name.
ZString TextureBaseName(const char* fileName)
{
    // Both kinds of slash separate folders, whatever system the name came from: "maps\wood.tga"
    // gives "wood.tga". A name ending in a slash, "..", or one with a colon or control character
    // in its last part gives an empty string, which callers take as not usable.
    const char* base = fileName;
    for (const char* c = fileName; *c; ++c)
        if (*c == '/' || *c == '\\') base = c + 1;
    if (!*base || !std::strcmp(base, ".") || !std::strcmp(base, "..")) return "";
    for (const char* c = base; *c; ++c)
        if (*c == ':' || static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f) return "";
    return base;
}
} // namespace

// Two kinds of failure are kept apart. A source that cannot be used is only reported, and the save
// goes on without the copy; a copy that cannot be written sets mTextureCopyFailed, which makes
// Write fail the save at its end.
bool ZVyxWriterTSQ::CopyTextureFile(const char* fileName)
{
    const ZString base = TextureBaseName(fileName);
    const auto refuse = [this, fileName](const char* why) {
        mMessageText += why;
        mMessageText += " \"";
        mMessageText += fileName;
        mMessageText += "\".\n";
        return false;
    };
    if (base.IsEmpty()) return refuse("Texture file name not usable, not copied:");
    const ZString destination = mFolder + "/" + base;
    struct stat info;
    if (::stat(destination.Buffer(), &info) == 0) return true; // there already: never replaced
    // Staged copies have no file under their final name yet, so the stat above does not see them.
    // Two textures with the same file name from different folders share one copy, that of the
    // first.
    for (int i = 0; i < mTextureCopies.GetCount(); ++i)
        if (mTextureCopies[i]->GetTarget() == destination) return true;
    // Only a regular file is read: no links, devices or pipes, and none past the cap.
    const int in = ::open(fileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return refuse("Unable to locate texture file");
    // Asks about the open descriptor and not the path, so the file tested is the file that is
    // read. The non-blocking open keeps a pipe from holding up the save before this test can turn
    // it away.
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxTextureBytes)
    {
        ::close(in);
        return refuse("Texture file not a regular file or too large, not copied:");
    }
    // Copied under a temporary now, named once the TSQ file is complete.
    ZSideFileCopy* copy = new ZSideFileCopy();
    // Once added, the copy belongs to mTextureCopies and ReleaseSaveState deletes it; if staging
    // or adding fails it is still owned here and is deleted below.
    const bool sound = copy && copy->Stage(in, destination, kMaxTextureBytes) && mTextureCopies.Add(copy) >= 0;
    ::close(in);
    if (!sound)
    {
        delete copy;
        // The copy is named, not its source: it is the file that could not be written.
        if (!mTextureCopyFailed) mCopyFailure = destination;
        mTextureCopyFailed = true;
        return false;
    }
    return true;
}

namespace
{
// A texture a TSQ map can show: UV mapped, standard use, with a file.
bool IsTsqMapTexture(const ZVyxTexture* texture)
{
    // A null texture gives false, so BuildMaterial can pass what it has without a test of its own.
    return texture && texture->GetMappingType() == 6 && texture->GetTextureUse() == ZVyxTexture::eSTANDARD &&
           texture->GetFileName() && *texture->GetFileName();
}
} // namespace

void ZVyxWriterTSQ::FillMap(texturemaptsq& map, const ZVyxTexture& texture, int index, const char* material)
{
    const ZString base = TextureBaseName(texture.GetFileName());
    // The map's name holds up to 12 characters, enough for "wood.tga". A longer or unusable name
    // is replaced by "Tex" and the texture's number, and the message tells the user which name to
    // put back.
    if (!base.IsEmpty() && base.GetLen() <= 12)
        std::snprintf(map.name, sizeof map.name, "%s", base.Buffer());
    else
    {
        std::snprintf(map.name, sizeof map.name, "Tex%d", index);
        mMessageText += "Texture name file: \"";
        mMessageText += base;
        mMessageText += "\" is too long.\nChange manually texture name: \"";
        mMessageText += map.name;
        mMessageText += "\" in material \"";
        mMessageText += material;
        mMessageText += "\" by \"";
        mMessageText += texture.GetFileName();
        mMessageText += "\" for proper work\n\n";
    }
    const double su = texture.GetDefaultScaleU(), sv = texture.GetDefaultScaleV();
    map.uscale = float(su);
    map.vscale = float(sv);
    const double tu = texture.GetDefaultTranslationU(), tv = texture.GetDefaultTranslationV();
    const double w = texture.GetDefaultRotationW();
    // The offsets divide by the scales, so with a zero scale or a rotation that is not finite they
    // stay as the toolkit set them.
    if (su != 0.0 && sv != 0.0 && std::isfinite(w))
    {
        if (w == 0.0)
        {
            // The scene scales from the corner and the map from its centre, which the half terms
            // make up for. A U scale of 2 with a translation of 0.5 gives -0.25 - 0.25 = -0.5. V
            // has the opposite sign throughout.
            map.uoffset = float(-tu / su - (1 - 1 / su) * 0.5);
            map.voffset = float(tv / sv + (1 - 1 / sv) * 0.5);
        }
        else
        {
            // The map turns about the texture's centre.
            ZgeAffineMatrix turn;
            turn.SetR(ZgeTVector(0, 0, -w));
            // Moves the offset so that it is measured from the centre, turns it, and moves it back
            // below. For an angle near 0 this comes to the same offsets as the branch above, so
            // the two meet without a jump.
            const ZgeTVector at = turn.TransformPoint(ZgeTVector(-(tu - 0.5) / su, -(tv - 0.5) / sv, 0));
            map.uoffset = float(at[0] - 0.5);
            map.voffset = float(-(at[1] - 0.5));
            map.angle = float(-w);
        }
    }
    // The file has one tiling value for both directions, and the U wrap mode decides it.
    map.tiling = texture.GetWrapModeU() == ZVyxTexture::eREPEAT ? 1 : 2;
}

// Makes the TSQ material for one combination of material m, first texture t1 and second texture
// t2, where -1 means no texture. The caller puts the record in the database and releases it; null
// means it could not be allocated.
materialtsq* ZVyxWriterTSQ::BuildMaterial(ZVyxMesh* mesh, int m, int t1, int t2)
{
    ZVyxMaterial* source = m >= 0 ? mesh->GetMaterial(m, 0) : nullptr;
    // Number 0 on a mesh without materials is the stand-by number BuildMesh gives to textured
    // meshes, and means the default material.
    if (!source && m == 0 && mesh->GetMaterialCount(0) == 0) source = DefaultMaterial();
    ZVyxTexture* first = t1 >= 0 ? mesh->GetTexture(t1, 0) : nullptr;
    ZVyxTexture* second = t2 >= 0 ? mesh->GetTexture(t2, 0) : nullptr;
    if (!IsTsqMapTexture(second)) second = nullptr;
    if (!IsTsqMapTexture(first))
    {
        // The second texture shows in the first map, and may stay in the second as well.
        first = second;
        t1 = t2;
    }
    if (!second) t2 = -1;
    if (first && mCopyTextures) CopyTextureFile(first->GetFileName());
    // The same texture may fill both maps, and then one copy is enough.
    if (second && second != first && mCopyTextures) CopyTextureFile(second->GetFileName());
    materialtsq* material = nullptr;
    InitMaterialtsq(&material);
    if (!material) return nullptr;
    if (first)
    {
        // A TSQ material holds its own textures, so one scene material shown with two textures
        // needs two records. The name tells them apart by mesh, material and texture:
        // "3.Mat0Tex2", or "3.Mat0T2T5" with a second map.
        char name[48];
        if (second)
            std::snprintf(name, sizeof name, "%d.Mat%dT%dT%d", mMeshCounter, m, t1, t2);
        else
            std::snprintf(name, sizeof name, "%d.Mat%dTex%d", mMeshCounter, m, t1);
        if (std::strlen(name) < 15) std::snprintf(material->name, sizeof material->name, "%.14s", name);
    }
    else
        CopyTsqName(material->name, sizeof material->name, source ? source->GetName() : "Default");
    if (source)
    {
        const ZVyxColor specular = source->GetSpecularColor(), emissive = source->GetEmissiveColor();
        PutColor(material->ambient, source->GetAmbientColor());
        PutColor(material->diffuse, source->GetDiffuseColor());
        PutColor(material->specular, specular);
        // The factors are fixed conversions: a white specular colour gives a strength of 0.75,
        // full opacity a transparency of 0, and the emissive colour is reduced to the mean of its
        // channels.
        material->shininess = float(source->GetShininessFactor() * 0.5);
        material->shin2pct = float((specular.mRed + specular.mGreen + specular.mBlue) * 0.25);
        material->transparency = float(1.0 - source->GetOpacityFactor());
        material->selfilpct = float((emissive.mRed + emissive.mGreen + emissive.mBlue) / 3.0);
        material->twoside = 1;
    }
    if (!first) return material;
    FillMap(material->texmap, *first, t1, material->name);
    material->texmap.percent = 1.0f;
    if (!second) return material;
    FillMap(material->tex2map, *second, t2, material->name);
    const double alpha = second->GetDefaultAlpha();
    // An additive second texture goes in at half its alpha, so an alpha of 1 becomes 0.5; other
    // blend modes keep the alpha as it is.
    material->tex2map.percent = float(second->GetBlendMode() == ZVyxTexture::eADDITIVE ? alpha * 0.5 : alpha);
    return material;
}

// Gives the node's motion with as many position, rotation and scale keys as it has frames. The
// caller puts and releases the record, and turns it into a dummy's when the node has no mesh.
kfmeshtsq* ZVyxWriterTSQ::BuildObjectMotion(ZVyxNode* node)
{
    if (!node) return nullptr;
    const uint32_t n = FrameCount(node);
    kfmeshtsq* record = nullptr;
    InitObjectMotiontsq(&record, n, n, n, 0, 0);
    if (!record || IsErrorPendingtsq())
    {
        ReleaseObjectMotiontsq(&record);
        return nullptr;
    }
    // Raised here so that the animation length in Write covers this node's last key.
    if (n - 1 > mLastFrame) mLastFrame = n - 1;
    std::snprintf(record->name, sizeof record->name, "%s", CutTsqName(node->GetName(), kTsqObjectNameBytes).Buffer());
    ParentReference(node, record->parent, sizeof record->parent);
    SamplePositionKeys(node, record->pos.keys, static_cast<pointtsq*>(record->pos.values), n, HolderTurn(node));
    SampleRotationKeys(node, record->rot.keys, static_cast<kfrotationtsq*>(record->rot.values), n, HolderTurn(node));
    SampleScaleKeys(node, record->scale.keys, static_cast<pointtsq*>(record->scale.values), n);
    return record;
}

// The mesh's matrix and its points in the file's axes and units.
void ZVyxWriterTSQ::PlaceMeshRecord(ZVyxNode* node, meshtsq& record, const ZgeTVector* p, int points)
{
    // Mesh points of a TSQ file are in world space: without keyframer nodes to carry the
    // hierarchy, the node's global placement is the mesh's matrix.
    // The placement the keys give at frame 0, where the reader puts the node.
    ZgeAffineMatrix local = TsqPlacementAtStart(node);
    // Below a reference node the file's units are the reference node's own.
    for (ZVyxNode* up = node->GetParent(); up; up = up->GetParent())
        if (IsReferenceNode(up))
        {
            // Its unit is the file's; its turn stays on what it holds.
            const ZgeAffineMatrix holder = TsqPlacementAtStart(up);
            // Takes out the reference node's translation and scaling and puts back its rotation. A
            // node at 10 below a reference node scaled by 2.54 stands at 25.4 in the scene; this
            // makes it 10 again, and the master scale of 1 carries the unit. Without it the
            // scaling would count twice. The nearest reference node is the one used.
            local = ZgeAffineMatrix(ZgeTVector(0, 0, 0), holder.GetR(), ZgeTVector(1, 1, 1)) * holder.Inverse() * local;
            break;
        }
    const ZgeAffineMatrix converted(ConvertPosition(local.GetT()), ConvertRotation(local.GetR()), ConvertScaling(local.GetS()));
    // Twelve floats, row by row with the fourth column left out, so row 3 starts at index 9.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
            record.matrix[row * 3 + col] = float(converted.Get(row, col));
    // The node's geometric offset moves its geometry alone, not its children: a TSQ file has no
    // such offset, so it goes into the points.
    const ZgeAffineMatrix offset(node->GetGeometricTranslation(0), node->GetGeometricRotation(0),
                                 node->GetGeometricScaling(0));
    // The offset is applied to a point before the placement. It is kept out of the matrix above,
    // because the matrix describes the node and children must not inherit the offset.
    const ZgeAffineMatrix placed = local * offset;
    for (int i = 0; i < points; ++i)
    {
        const ZgeTVector v = ConvertPosition(placed.TransformPoint(p[i]));
        record.vertices[i] = {float(v[0]), float(v[1]), float(v[2])};
    }
}

void ZVyxWriterTSQ::CopyTextureVertices(ZVyxMesh& mesh, meshtsq& record, int points) const
{
    // Texture vertices, one per vertex: by control point, or the last corner's of each point.
    const ZgeVector2* uvs = mesh.GetTextureUV();
    // Without coordinates the count is 0, and every index below then fails its range test.
    const int uvCount = uvs ? mesh.GetTextureUVCount() : 0;
    const EMappingMode uvMode = mesh.GetTextureUVMappingMode();
    if (mTextureMapping && mesh.GetTextureCount(0) > 0 && uvMode == eBY_VERTICE)
        for (int i = 0; i < points && i < uvCount; ++i)
            record.texverts[i] = {float(uvs[i][0]), float(uvs[i][1])};
    if (uvMode == eBY_POLYGON_VERTEX)
        for (int polygon = 0; polygon < mesh.GetPolygonCount(); ++polygon)
            for (int k = 0; IsWritablePolygon(mesh, polygon, points) && k < mesh.GetPolygonSize(polygon); ++k)
            {
                const int uv = mesh.GetTextureUVIndex(polygon, k);
                if (uv >= 0 && uv < uvCount)
                    record.texverts[mesh.GetPolygonVertex(polygon, k)] = {float(uvs[uv][0]), float(uvs[uv][1])};
            }
}

// Turns the packed key of each face into material groups: sorts the faces by key, counts the runs,
// then builds one material a run and lists its faces. Faces with the key -1 have no material and
// join no group.
void ZVyxWriterTSQ::AddMaterialGroups(ZVyxMesh* mesh, meshtsq& record, const ZDynamicArrayTemplate<long long>& faceGroup,
                                      long long span)
{
    // Faces ordered by group, then by face: each run is one material group.
    ZDynamicArrayTemplate<TsqGroupedFace> grouped{256};
    for (int f = 0; f < faceGroup.GetCount(); ++f)
        if (faceGroup[f] >= 0) grouped.Add(TsqGroupedFace{faceGroup[f], f});
    std::sort(grouped.Data(), grouped.Data() + grouped.GetCount(), [](const TsqGroupedFace& x, const TsqGroupedFace& y) {
        return x.group != y.group ? x.group < y.group : x.face < y.face;
    });
    int groups = 0;
    // The runs are counted before anything is filled, because the group array is allocated in one
    // piece. Each group has at least one face, so the count stays within 16 bits as the face count
    // does.
    for (int i = 0; i < grouped.GetCount(); ++i)
        groups += i == 0 || grouped[i].group != grouped[i - 1].group;
    if (groups > 0)
    {
        record.matgroupcount = uint16_t(groups);
        AllocMeshArraystsq(&record, MESH_MATGROUPS);
        int g = 0;
        for (int i = 0; i < grouped.GetCount() && !IsErrorPendingtsq();)
        {
            int end = i;
            while (end < grouped.GetCount() && grouped[end].group == grouped[i].group)
                ++end;
            // Undoes the packing made in BuildMesh. With a span of 4, key 40 gives material 40 /
            // 16 = 2, first texture 40 / 4 % 4 - 1 = 1 and second texture 40 % 4 - 1 = -1, which
            // is none.
            const long long key = grouped[i].group;
            materialtsq* material = BuildMaterial(mesh, int(key / (span * span)), int(key / span % span) - 1, int(key % span) - 1);
            if (!material) break;
            PutMaterialtsq(mDatabase, material);
            // The group finds its material by name, so the name is copied before the material is
            // released.
            std::snprintf(record.matgroups[g].name, sizeof record.matgroups[g].name, "%.15s", material->name);
            ReleaseMaterialtsq(&material);
            AllocMatGroupFacestsq(&record, uint16_t(g), uint16_t(end - i));
            record.matgroups[g].facecount = uint16_t(end - i);
            for (int at = 0; record.matgroups[g].faces && at < end - i; ++at)
                record.matgroups[g].faces[at] = uint16_t(grouped[i + at].face);
            ++g;
            i = end;
        }
    }
}

// Gives the mesh record for a node, or null when there is nothing to write, the mesh is too large
// or the toolkit fails. The caller owns the record. The face count is settled first, the arrays
// are allocated to it, and the later loops must produce that many faces.
meshtsq* ZVyxWriterTSQ::BuildMesh(ZVyxNode* node)
{
    ZExchangeMesh geometry(mManager, node, false);
    ZVyxMesh* mesh = geometry.GetMesh();
    const int points = mesh ? geometry.GetPoints().GetCount() : 0;
    if (!mesh || points == 0 || mesh->GetPolygonCount() == 0) return nullptr;
    const ZgeTVector* p = geometry.GetPoints().Data();
    // Flat faces can be told only with one normal a point; with any other count the pointer is
    // null and the whole mesh is written smooth.
    const ZgeTVector* normals = geometry.GetNormals().GetCount() == points ? geometry.GetNormals().Data() : nullptr;

    // Polygons with a corner outside the points or fewer than three corners give no faces.
    ZDynamicArrayTemplate<int> corners{64};
    long long faceCount = 0;
    for (int polygon = 0; polygon < mesh->GetPolygonCount(); ++polygon)
        if (IsWritablePolygon(*mesh, polygon, points)) faceCount += mesh->GetPolygonSize(polygon) - 2;
    const char* name = node->GetName();
    // The file numbers vertices and faces in 16 bits, and the casts below would wrap past that.
    if (points > kMaxVertices || faceCount > kMaxFaces)
    {
        Report("Mesh too large for a TSQ file (more than 65535 vertices or faces), not written: ", name);
        return nullptr;
    }
    if (faceCount == 0) return nullptr;

    meshtsq* record = nullptr;
    InitMeshtsq(&record, uint16_t(points), uint16_t(faceCount), 0xffff);
    if (!record || IsErrorPendingtsq())
    {
        ReleaseMeshtsq(&record);
        return nullptr;
    }
    // Counted up before the materials are built, since their names start with this number and must
    // differ from mesh to mesh.
    ++mMeshCounter;
    CopyTsqName(record->name, sizeof record->name, name);

    PlaceMeshRecord(node, *record, p, points);

    CopyTextureVertices(*mesh, *record, points);

    // One material group per material of layer 0 and first and second texture that faces use.
    const int materialCount = mMaterials ? mesh->GetMaterialCount(0) : 0;
    const int* materialIndices = materialCount > 0 ? mesh->GetMaterialIndices() : nullptr;
    const EMappingMode materialMode = mesh->GetMaterialMappingMode();
    const int textureCount = mTextureMapping ? mesh->GetTextureCount(0) : 0;
    const ZVyxLayer* base = mesh->GetLayer(0);
    const ZVyxLayerElementTexture* textures0 = textureCount > 0 && base ? base->GetTextures() : nullptr;
    // A second texture layer counts where layer 0 has more than one texture to show.
    const ZVyxLayerElementTexture* textures1 =
        textures0 && textureCount > 1 && mesh->GetLayerCountByType(eTEXTURE) > 1 && mesh->GetLayer(1)
            ? mesh->GetLayer(1)->GetTextures()
            : nullptr;
    const EMappingMode textureMode = textures0 ? textures0->GetMappingMode() : eNO_MAPPING_INFORMATION;
    // Gives the texture a layer shows on a polygon, or -1. One texture for all needs no index
    // array and is then texture 0; by polygon the polygon's entry counts, and in other modes that
    // of the control point at its first corner. Numbers outside layer 0's textures count as none,
    // which keeps the packed key within its span.
    const auto textureOf = [textureCount](const ZVyxLayerElementTexture* element, int polygon, int corner) {
        if (!element) return -1;
        const ZDynamicArrayTemplate<int>& indices = element->GetIndexArray();
        const EMappingMode mode = element->GetMappingMode();
        const int entry = mode == eALL_SAME ? 0 : mode == eBY_POLYGON ? polygon : corner;
        const bool indexed = element->UsesIndexArray() && indices.GetCount() > 0;
        const int texture = mode == eALL_SAME ? (indexed ? indices[0] : 0)
                            : indexed && entry >= 0 && entry < indices.GetCount() ? indices[entry]
                                                                                  : -1;
        return texture >= 0 && texture < textureCount ? texture : -1;
    };
    // A textured mesh without material shows its textures through the writer's default material,
    // number 0.
    const bool defaultMaterial = mMaterials && materialCount == 0 && textureCount > 0;
    ZDynamicArrayTemplate<long long> faceGroup{256}; // (material, first + 1, second + 1) of each face, -1 for none
    // One more than the number of textures, because each texture is packed as its number plus 1
    // and 0 stands for none.
    const long long span = textureCount + 1;

    FlatFaceBits flat;
    TsqPieces pieces(points);
    ZDynamicArrayTemplate<char> flatFace{256};
    int face = 0;
    for (int polygon = 0; polygon < mesh->GetPolygonCount(); ++polygon)
    {
        if (!IsWritablePolygon(*mesh, polygon, points)) continue;
        const int n = mesh->GetPolygonSize(polygon);
        int material = defaultMaterial ? 0 : -1;
        if (materialCount > 0)
        {
            const int entry = materialMode == eALL_SAME ? 0
                              : materialMode == eBY_POLYGON ? polygon
                                                            : mesh->GetPolygonVertex(polygon, 0);
            material = materialIndices ? materialIndices[entry] : 0;
            if (material < 0 || material >= materialCount) material = -1;
        }
        const int corner = mesh->GetPolygonVertex(polygon, 0);
        int first = textureOf(textures0, polygon, corner), second = -1;
        // By polygon the two layers change places: layer 1 holds the first texture.
        if (textures1) second = textureOf(textures1, polygon, corner);
        if (textures1 && textureMode == eBY_POLYGON) std::swap(first, second);
        // A lone texture goes in the first place, so that the same material with the same single
        // texture gives one key whichever layer it came from.
        if (first < 0) std::swap(first, second);
        // For material 2, first texture 1, no second texture and a span of 4 this is (2 * 4 + 2) *
        // 4 + 0 = 40. The parts cannot run into each other, since each texture part is below the
        // span. A face without material gets -1 even if it has a texture.
        const long long group = material < 0 ? -1 : (material * span + first + 1) * span + second + 1;
        TriangulatePolygon(n, corners);
        // The face number runs on across polygons, and flatFace and faceGroup gain one entry a
        // triangle, so all three stay in step.
        for (int t = 0; t < corners.GetCount(); t += 3, ++face)
        {
            const int a = mesh->GetPolygonVertex(polygon, corners[t]);
            const int b = mesh->GetPolygonVertex(polygon, corners[t + 1]);
            const int c = mesh->GetPolygonVertex(polygon, corners[t + 2]);
            record->faces[face] = {uint16_t(a), uint16_t(b), uint16_t(c), kFaceFlags};
            bool isFlat = false;
            if (normals)
            {
                // The cross product of the edges from b gives the face's normal in scene axes, the
                // same as the point normals. A face is flat when all three of its points hold that
                // very normal.
                const ZgeTVector cb = p[c] - p[b], ab = p[a] - p[b];
                ZgeTVector normal;
                ZgeVectorCross(normal.mData, cb.mData, ab.mData);
                ZgeVectorNormalize(normal.mData, normal.mData);
                isFlat = SameDirection(normal, normals[a]) && SameDirection(normal, normals[b]) &&
                         SameDirection(normal, normals[c]);
            }
            pieces.Join(a, b);
            pieces.Join(a, c);
            flatFace.Add(isFlat ? 1 : 0);
            faceGroup.Add(group);
        }
    }
    // A piece of flat faces only takes the next flat bit, in the order of its first face; a piece
    // with any smooth face is smooth throughout.
    ZDynamicArrayTemplate<uint32_t> pieceGroup{64};
    for (int i = 0; i < points; ++i)
        pieceGroup.Add(0);
    // All smooth faces are marked before any flat bit is given out, because a smooth face may come
    // late in a piece whose first faces are flat.
    for (int f = 0; f < face; ++f)
        if (!flatFace[f]) pieceGroup[pieces.Of(record->faces[f].v1)] = kSmoothGroup;
    for (int f = 0; f < face; ++f)
    {
        // A reference, so the bit chosen for a piece's first face is kept for the rest of it. A
        // cube with its points split by side has six pieces, which get 4, 16, 64, 256, 1024 and
        // 4096, two triangles each.
        uint32_t& smoothing = pieceGroup[pieces.Of(record->faces[f].v1)];
        if (smoothing == 0) smoothing = flat.Next();
        record->smoothing[f] = smoothing;
    }

    AddMaterialGroups(mesh, *record, faceGroup, span);
    record->fast = 1;
    return record;
}
} // namespace vyxplugins_200602
