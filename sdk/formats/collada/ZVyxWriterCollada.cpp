#include "sdk/formats/collada/ZVyxWriterCollada.h"

#include "platform/Folders.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/formats/collada/ZColladaBuilderInternal.h"
#include "sdk/formats/collada/ZColladaNameCodec.h"
#include "sdk/formats/collada/ZVyxReaderCollada.h"
#include "sdk/io/ZMessageLog.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeFinder.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxTakeInfo.h"

#include <libxml/tree.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
ZColladaClock gClock = nullptr;

const char kColladaNamespace[] = "http://www.collada.org/2005/11/COLLADASchema";

bool IsNonZero(const ZgeTVector& v)
{
    return std::fabs(v[0]) >= 1e-6 || std::fabs(v[1]) >= 1e-6 || std::fabs(v[2]) >= 1e-6;
}

bool DiffersFrom(const ZgeTVector& v, double value)
{
    return std::fabs(v[0] - value) >= 1e-6 || std::fabs(v[1] - value) >= 1e-6 || std::fabs(v[2] - value) >= 1e-6;
}

bool HasKeys(ZFCurve* curve)
{
    return curve && curve->KeyGetCount() > 0;
}

DaeText VectorText(const ZgeTVector& v, double sign = 1.0)
{
    DaeText text;
    for (int c = 0; c < 3; ++c)
    {
        if (c) text += ' ';
        DaeAppendDouble(text, sign * v[c]);
    }
    return text;
}

DaeText RotationText(const char* axis, double angle)
{
    DaeText text = axis;
    DaeAppendDouble(text, angle);
    return text;
}

} // namespace

void SetColladaWriterClock(ZColladaClock clock)
{
    gClock = clock;
}

// ---- Names

DaeText ZColladaNames::Reserve(const char* name)
{
    // The name as an NCName without "-": letters of every script kept, the rest escaped so
    // that a reader gets the name back.
    DaeText base = DaeEncodeName(name);
    if (base.empty()) base = "_";
    DaeText candidate = base;
    for (long long n = 1; mTaken.count(candidate) || mTaken.count(candidate + "Controller"); ++n)
        candidate = base + "_" + DaeIntText(n);
    mTaken.insert(candidate);
    mTaken.insert(candidate + "Controller");
    return candidate;
}

const DaeText& ZColladaNames::Of(const void* object, const char* name)
{
    auto found = mBases.find(object);
    if (found != mBases.end()) return found->second;
    return mBases.emplace(object, Reserve(name)).first->second;
}

// ---- Writer

ZVyxWriterCollada::ZVyxWriterCollada(ZVyxSdkManager* manager)
    : ZVyxWriter(manager), mPath(""), mLog(new ZMessageLog("log.txt", "", false, true))
{
}

ZVyxWriterCollada::~ZVyxWriterCollada()
{
    FileClose();
    if (mLog)
    {
        mLog->Flush(STDOUT_FILENO);
        delete mLog; // writes "log.txt" in the message-log folder
    }
}

ZVyxWriter* CreateColladaWriter(ZVyxSdkManager* manager)
{
    return new ZVyxWriterCollada(manager);
}

bool ZVyxWriterCollada::FileCreate(const char* fileName)
{
    if (mFile) FileClose();
    if (!fileName || !*fileName)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return false;
    }
    // A missing folder refuses the save, as every other writer does: a mistyped path makes no folders.
    mFile = ZNew<vyxplatform::AtomicFileWriter>();
    if (!mFile || !mFile->Begin(fileName))
    {
        ZDelete(mFile);
        mFile = nullptr;
        mStatus.SetErrorCode(eFileNotOpened);
        return false;
    }
    mPath = fileName;
    return true;
}

bool ZVyxWriterCollada::FileClose()
{
    if (!mFile) return true;
    // A file that no Write completed is dropped: the target keeps what it held.
    mFile->Abort();
    ZDelete(mFile);
    mFile = nullptr;
    mPath = "";
    return true;
}

bool ZVyxWriterCollada::IsFileOpen()
{
    return mFile != nullptr;
}

ZStreamOptions* ZVyxWriterCollada::GetWriteOptions()
{
    return ZStreamOptionsCollada::Create();
}

bool ZVyxWriterCollada::SaveDocument(xmlDoc* doc)
{
    if (!mFile || !mFile->Stream())
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return false;
    }
    // Streamed into the replacement file; the output buffer leaves the stream open.
    xmlOutputBuffer* out = xmlOutputBufferCreateFile(mFile->Stream(), nullptr);
    const bool written = out && xmlSaveFormatFileTo(out, doc, "utf-8", 1) >= 0;
    const bool committed = written && mFile->Commit();
    if (!committed) mFile->Abort();
    ZDelete(mFile);
    mFile = nullptr;
    mPath = "";
    if (!committed) mStatus.SetErrorCode(eOutOfDiskSpace);
    return committed;
}

bool ZVyxWriterCollada::Write(ZVyxScene* scene, ZStreamOptions* options)
{
    if (!options)
    {
        mStatus.SetErrorCode(eStreamOptionsNotSet);
        return false;
    }
    if (!scene || !scene->GetRootNode())
    {
        mStatus.SetErrorCode(eUnidentifiedError);
        return false;
    }
    // A document the reader would refuse is not written.
    if (HasNodeDeeperThan(scene->GetRootNode(), ZVyxReaderCollada::kMaxNodeDepth))
    {
        if (mFile) FileClose();
        char text[96];
        std::snprintf(text, sizeof text, "Nodes nested deeper than %d levels cannot be written as COLLADA.",
                      ZVyxReaderCollada::kMaxNodeDepth);
        mStatus.SetErrorCodeWithText(eUnidentifiedError, text);
        return false;
    }
    xmlDoc* doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    ZColladaBuilder builder(scene, *mLog, doc);
    // Texture names relative to the working folder are written as the document's folder sees them.
    const char* path = mPath.Buffer() ? mPath.Buffer() : "";
    const char* slash = std::strrchr(path, '/');
    builder.SetDocumentFolder(slash ? DaeText(path, static_cast<size_t>(slash - path) + 1) : DaeText());
    xmlNode* root = doc ? builder.Build(gClock ? gClock() : std::time(nullptr)) : nullptr;
    if (!root)
    {
        if (doc) xmlFreeDoc(doc);
        if (mFile) FileClose();
        mStatus.SetErrorCode(eUnidentifiedError);
        return false;
    }
    xmlDocSetRootElement(doc, root);
    const bool saved = SaveDocument(doc);
    xmlFreeDoc(doc);
    return saved;
}

// ---- Builder: frame, scene and nodes

xmlNode* ZColladaBuilder::Library(ELibrary which)
{
    static const char* const kNames[eLibraryCount] = {
        "library_images",     "library_materials", "library_effects", "library_geometries",   "library_controllers",
        "library_animations", "library_animation_clips", "library_lights", "library_cameras", "library_visual_scenes"};
    if (!mLibraries[which]) mLibraries[which] = DaeNewElement(kNames[which], mDoc);
    return mLibraries[which];
}

void ZColladaBuilder::Log(const DaeText& text)
{
    mLog.AddMessage(text.c_str());
}

void ZColladaBuilder::Warn(const char* what, ZVyxNode* node)
{
    Log(DaeText("Warning: ") + what + "Node " + node->GetName() + " will lose its geometric information." +
        " The node transforms will be saved.");
}

xmlNode* ZColladaBuilder::Build(std::time_t now)
{
    xmlNode* root = DaeNewElement("COLLADA", mDoc);
    if (!root) return nullptr;
    // The default namespace; the elements below, written without a prefix, are in it.
    xmlSetNs(root, xmlNewNs(root, reinterpret_cast<const xmlChar*>(kColladaNamespace), nullptr));
    DaeSetAttribute(root, "version", "1.4.0");
    // Every node's id is taken before any other object's, so nodes keep their own names.
    ZVyxNode* sceneRoot = mScene->GetRootNode();
    mNames.Of(sceneRoot, sceneRoot->GetNameWithoutPrefix().Buffer());
    ZDynamicArrayTemplate<ZVyxNode*> pending;
    pending.Add(sceneRoot);
    for (int i = 0; i < pending.GetCount(); ++i)
        for (int c = 0; c < pending[i]->GetChildCount(); ++c)
        {
            ZVyxNode* child = pending[i]->GetChild(c);
            mNames.Of(child, child->GetNameWithoutPrefix().Buffer());
            pending.Add(child);
        }

    FindUnitRoot();
    xmlNode* asset = WriteAsset(root, now);
    const bool built = asset && WriteVisualScene(root);
    if (built) WriteAnimations(sceneRoot);
    if (built) WriteAnimationClip();
    if (!built)
    {
        xmlFreeNode(root);
        for (xmlNode* library : mLibraries)
            xmlFreeNode(library);
        return nullptr;
    }
    // The libraries follow the asset in their fixed order; "scene" stays last.
    xmlNode* previous = asset;
    for (xmlNode*& library : mLibraries)
    {
        if (!library) continue;
        if (!library->children)
        {
            xmlFreeNode(library); // a library must hold at least one item
            library = nullptr;
            continue;
        }
        previous = xmlAddNextSibling(previous, library);
        library = nullptr;
    }
    DaeAddEscapedNamesMark(root);
    return root;
}

void ZColladaBuilder::WriteAnimationClip()
{
    xmlNode* animations = mLibraries[eAnimations];
    const char* take = mScene->GetCurrentTakeName();
    if (!animations || !animations->children || !take || !*take) return;
    xmlNode* clip = DaeAddChild(Library(eAnimationClips), "animation_clip");
    DaeSetAttribute(clip, "id", mNames.Reserve(take).c_str());
    // Names are NCNames too: escaped as ids are, and not made unique.
    const DaeText name = DaeEncodeName(take);
    DaeSetAttribute(clip, "name", name.empty() ? "_" : name.c_str());
    for (xmlNode* animation = animations->children; animation; animation = animation->next)
        if (animation->type == XML_ELEMENT_NODE)
            DaeSetAttribute(DaeAddChild(clip, "instance_animation"), "url",
                            ("#" + DaeText(DaeGetAttribute(animation, "id").Buffer())).c_str());
}

xmlNode* ZColladaBuilder::WriteAsset(xmlNode* root, std::time_t now)
{
    xmlNode* asset = DaeAddChild(root, "asset");
    xmlNode* contributor = DaeAddChild(asset, "contributor");
    if (!contributor) return nullptr;
    const ZVyxSceneInfo* info = mScene->GetSceneInfo();
    auto addText = [](xmlNode* parent, const char* name, const ZString& text) {
        if (text.Buffer() && *text.Buffer()) DaeAddChild(parent, name, text.Buffer());
    };
    if (info) addText(contributor, "author", info->mAuthor);
    DaeAddChild(contributor, "authoring_tool", "VYX COLLADA exporter");
    if (info) addText(contributor, "comments", info->mComment);
    std::tm utc = {};
    gmtime_r(&now, &utc);
    char date[64];
    std::snprintf(date, sizeof date, "%d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    // The schema's order: created, keywords, modified, revision, subject, title, unit, up_axis.
    DaeAddChild(asset, "created", date);
    if (info) addText(asset, "keywords", info->mKeywords);
    DaeAddChild(asset, "modified", date);
    if (info)
    {
        addText(asset, "revision", info->mRevision);
        addText(asset, "subject", info->mSubject);
        addText(asset, "title", info->mTitle);
    }
    xmlNode* unit = DaeAddChild(asset, "unit");
    // The names of the units a host works in, by their centimetres; any other is a "unit".
    static const struct
    {
        double centimetres;
        const char* name;
    } kUnitNames[] = {{1.0, "centimeter"}, {0.1, "millimeter"}, {2.54, "inch"}, {30.48, "foot"},
                      {91.44, "yard"}, {100.0, "meter"}, {100000.0, "kilometer"}, {160934.4, "mile"}};
    const char* name = "unit";
    for (const auto& known : kUnitNames)
        if (std::fabs(mUnit - known.centimetres) <= 1e-6 * known.centimetres) name = known.name;
    DaeSetAttribute(unit, "name", name);
    // The shortest text that reads back as the same number (to_chars ignores the locale); a
    // scale of single precision, as the export's options hold it, as such.
    char meter[32] = "1.e-002";
    const double metres = mUnit * 0.01;
    if (mUnit != 1.0 && double(float(mUnit)) == mUnit)
        *std::to_chars(meter, meter + sizeof meter - 1, float(metres)).ptr = '\0';
    else if (mUnit != 1.0)
        *std::to_chars(meter, meter + sizeof meter - 1, metres).ptr = '\0';
    DaeSetAttribute(unit, "meter", meter);
    if (!DaeAddChild(asset, "up_axis", "Y_UP")) return nullptr;
    return asset;
}

void ZColladaBuilder::FindUnitRoot()
{
    ZVyxNode* sceneRoot = mScene->GetRootNode();
    for (int i = 0; i < sceneRoot->GetChildCount() && !mUnitRoot; ++i)
    {
        ZVyxNode* node = sceneRoot->GetChild(i);
        if (std::strncmp(node->GetNameWithoutPrefix().Buffer(), "Vyx_Root", 8) != 0) continue;
        const ZgeTVector s = node->GetDefaultLclScaling();
        ZVyxTakeNode* take = node->GetCurrentTakeNode();
        const bool keyed = take && (HasKeys(take->GetLclScalingX()) || HasKeys(take->GetLclScalingY()) ||
                                    HasKeys(take->GetLclScalingZ()) || HasKeys(take->GetLclTranslationX()) ||
                                    HasKeys(take->GetLclTranslationY()) || HasKeys(take->GetLclTranslationZ()));
        // Only a scale the unit can stand for: one positive number on every axis, not keyed, on a
        // root at the origin without pivots, so that taking it off scales the document as a whole.
        if (keyed || !(s[0] > 1e-9 && s[0] < 1e9) || std::fabs(s[1] - s[0]) > 1e-9 * s[0] ||
            std::fabs(s[2] - s[0]) > 1e-9 * s[0] || IsNonZero(node->GetDefaultLclTranslation()) ||
            IsNonZero(node->GetRotationPivot(0)) || IsNonZero(node->GetScalingPivot(0)) ||
            IsNonZero(node->GetRotationOffset(0)) || IsNonZero(node->GetScalingOffset(0)))
            continue;
        mUnitRoot = node;
        mUnit = s[0];
        mUnitInverse.SetS(ZgeTVector(1.0 / s[0], 1.0 / s[0], 1.0 / s[0]));
    }
}

// A node's world in the document's numbers: the scene's, less the unit the document names.
ZgeAffineMatrix ZColladaBuilder::FileWorld(ZVyxNode* node) const
{
    ZgeAffineMatrix world = node->GetGlobalFromDefaultTake(0);
    return mUnitRoot ? mUnitInverse * world : world;
}

bool ZColladaBuilder::WriteVisualScene(xmlNode* root)
{
    ZVyxNode* sceneRoot = mScene->GetRootNode();
    const DaeText& id = mNames.Of(sceneRoot, nullptr);
    xmlNode* scene = DaeNewElement("scene", mDoc);
    if (!scene)
    {
        Log("ERROR: Could not export scene node.");
        return false;
    }
    // A visual scene needs a node: an empty scene writes an empty "scene" element.
    if (sceneRoot->GetChildCount() > 0)
    {
        xmlNode* visual = DaeAddChild(Library(eVisualScenes), "visual_scene");
        if (!visual)
        {
            xmlFreeNode(scene);
            Log("ERROR: Could not export scene node.");
            return false;
        }
        DaeSetAttribute(visual, "id", id.c_str());
        DaeSetAttribute(visual, "name", id.c_str());
        for (int i = 0; i < sceneRoot->GetChildCount(); ++i)
            WriteNodeTree(visual, sceneRoot->GetChild(i));
        // Each morph target is shown by a node of its own.
        for (int i = 0; i < mMorphTargetNodes.GetCount(); ++i)
        {
            const char* target = mMorphTargetNodes.GetStringAt(i)->Buffer();
            xmlNode* node = DaeAddChild(visual, "node");
            DaeSetAttribute(node, "id", target);
            DaeSetAttribute(node, "name", target);
            DaeSetAttribute(DaeAddChild(node, "instance_geometry"), "url", (DaeText("#") + target + "-lib").c_str());
        }
        xmlNode* instance = DaeAddChild(scene, "instance_visual_scene");
        DaeSetAttribute(instance, "url", ("#" + id).c_str());
    }
    xmlAddChild(root, scene);
    return true;
}

void ZColladaBuilder::WriteNodeTree(xmlNode* topParent, ZVyxNode* top)
{
    // Depth first with an explicit stack, a node before its children in their order: a
    // hierarchy a host built may be deeper than the call stack allows.
    struct Visit
    {
        xmlNode* parent;
        ZVyxNode* node;
    };
    ZDynamicArrayTemplate<Visit> pending{16};
    ZDynamicArrayTemplate<Visit> aimed; // nodes with a look-at target, marked once their children are written
    pending.Add(Visit{topParent, top});
    while (pending.GetCount() > 0)
    {
        const Visit visit = pending.GetLast();
        pending.RemoveAt(pending.GetCount() - 1);
        ZVyxNode* node = visit.node;
        xmlNode* element = DaeAddChild(visit.parent, "node");
        if (!element)
        {
            Log(DaeText("ERROR: Could not export node ") + node->GetName());
            continue;
        }
        const DaeText& id = mNames.Of(node, nullptr);
        DaeSetAttribute(element, "id", id.c_str());
        DaeSetAttribute(element, "name", id.c_str());
        WriteNodeTransforms(element, node);
        WriteNodeAttribute(element, node);
        for (int i = node->GetChildCount() - 1; i >= 0; --i) pending.Add(Visit{element, node->GetChild(i)});
        if (node->GetLookAtNode()) aimed.Add(Visit{element, node});
    }
    // The schema puts a node's extras after its child nodes. A target outside the written
    // nodes (another scene's, or the root that the visual scene stands for) is not named.
    ZVyxNode* sceneRoot = mScene->GetRootNode();
    for (int i = 0; i < aimed.GetCount(); ++i)
    {
        ZVyxNode* target = aimed[i].node->GetLookAtNode();
        const DaeText* id = target != sceneRoot ? mNames.Find(target) : nullptr;
        if (id)
            DaeAddLookAtMark(aimed[i].parent, id->c_str());
        else
            Log(DaeText("Warning: the target of node ") + aimed[i].node->GetName() + " is not in the scene; it is not written.");
    }
}

namespace
{
// One transform element of a node.
struct DaeNodePart
{
    const char* element;
    DaeText sid;
    DaeText text;
};
using DaeNodeParts = std::vector<DaeNodePart, ZHookAllocator<DaeNodePart>>;

// The document applies its last rotation first: the axes of each rotation order, the one
// applied last first (Euler XYZ: Z, Y, X).
const int kDocumentAxes[6][3] = {{2, 1, 0}, {1, 2, 0}, {0, 2, 1}, {2, 0, 1}, {1, 0, 2}, {0, 1, 2}};

// The node's translate, rotate and scale elements in document order, post the post-rotation
// written.
void CollectNodeParts(ZVyxNode* node, const ZgeTVector& post, const ZgeTVector& pre, bool unitRoot, DaeNodeParts& parts)
{
    const ZgeTVector t = node->GetDefaultLclTranslation();
    const ZgeTVector r = node->GetDefaultLclRotation();
    // The unit root's scale is the document's unit.
    const ZgeTVector s = unitRoot ? ZgeTVector(1.0, 1.0, 1.0) : node->GetDefaultLclScaling();
    const ZgeTVector rp = node->GetRotationPivot(0);
    const ZgeTVector sp = node->GetScalingPivot(0);
    const ZgeTVector ro = node->GetRotationOffset(0);
    const ZgeTVector so = node->GetScalingOffset(0);
    ZVyxTakeNode* take = node->GetCurrentTakeNode();
    const bool translated = take && (HasKeys(take->GetLclTranslationX()) || HasKeys(take->GetLclTranslationY()) ||
                                     HasKeys(take->GetLclTranslationZ()));
    const bool scaled = take && (HasKeys(take->GetLclScalingX()) || HasKeys(take->GetLclScalingY()) ||
                                 HasKeys(take->GetLclScalingZ()));
    ZFCurve* rotation[3] = {take ? take->GetLclRotationX() : nullptr, take ? take->GetLclRotationY() : nullptr,
                            take ? take->GetLclRotationZ() : nullptr};
    auto add = [&parts](const char* name, const char* sid, const DaeText& text) {
        parts.push_back(DaeNodePart{name, sid, text});
    };
    static const char* const kAxes[3] = {"1 0 0 ", "0 1 0 ", "0 0 1 "};
    auto addRotations = [&](const char* prefix, const ZgeTVector& v, ZFCurve* const* curves, int order) {
        for (int axis : kDocumentAxes[order])
            if (std::fabs(v[axis]) >= 1e-6 || (curves && HasKeys(curves[axis])))
                add("rotate", (DaeText(prefix) + "XYZ"[axis]).c_str(), RotationText(kAxes[axis], v[axis]));
    };
    int order = 0;
    node->GetRotationOrder(0, order);
    if (order < 0 || order > 5) order = 0;
    if (IsNonZero(t) || translated) add("translate", "translate", VectorText(t));
    if (IsNonZero(ro)) add("translate", "rotatePivotTranslation", VectorText(ro));
    if (IsNonZero(rp)) add("translate", "rotatePivot", VectorText(rp));
    addRotations("jointOrient", pre, nullptr, 0);
    addRotations("rotate", r, rotation, order);
    addRotations("post-rotation", post, nullptr, 0);
    if (IsNonZero(rp)) add("translate", "rotatePivotInverse", VectorText(rp, -1.0));
    if (IsNonZero(so)) add("translate", "scalePivotTranslation", VectorText(so));
    if (IsNonZero(sp)) add("translate", "scalePivot", VectorText(sp));
    if (DiffersFrom(s, 1.0) || scaled) add("scale", "scale", VectorText(s));
    if (IsNonZero(sp)) add("translate", "scalePivotInverse", VectorText(sp, -1.0));
}

// The node's own matrix as the scene composes it: pivots and offsets as written, the pre- and
// inverse post-rotation and the rotation order only while its rotation settings are active.
ZgeAffineMatrix SceneLocalMatrix(ZVyxNode* node)
{
    static const int kInverseAxes[3] = {0, 1, 2}; // the post-rotation's X, Y, Z undone in turn
    const bool active = node->GetRotationActive() && !node->GetRotationSpaceForLimitOnly(0);
    int order = 0;
    if (active) node->GetRotationOrder(0, order);
    if (order < 0 || order > 5) order = 0;
    ZgeAffineMatrix m;
    auto translate = [&m](const ZgeTVector& v, double sign) {
        ZgeAffineMatrix step;
        step.SetT(ZgeTVector(sign * v[0], sign * v[1], sign * v[2]));
        m *= step;
    };
    auto rotate = [&m](const ZgeTVector& v, const int* axes, double sign) {
        for (int i = 0; i < 3; ++i)
        {
            ZgeTVector angles(0.0, 0.0, 0.0);
            angles[axes[i]] = sign * v[axes[i]];
            ZgeAffineMatrix step;
            step.SetR(angles);
            m *= step;
        }
    };
    const ZgeTVector rp = node->GetRotationPivot(0), sp = node->GetScalingPivot(0);
    translate(node->GetDefaultLclTranslation(), 1.0);
    translate(node->GetRotationOffset(0), 1.0);
    translate(rp, 1.0);
    if (active) rotate(node->GetPreRotation(0), kDocumentAxes[0], 1.0);
    rotate(node->GetDefaultLclRotation(), kDocumentAxes[order], 1.0);
    if (active) rotate(node->GetPostRotation(0), kInverseAxes, -1.0);
    translate(rp, -1.0);
    translate(node->GetScalingOffset(0), 1.0);
    translate(sp, 1.0);
    ZgeAffineMatrix scaling;
    scaling.SetS(node->GetDefaultLclScaling());
    m *= scaling;
    translate(sp, -1.0);
    return m;
}

// The inverse of any invertible affine matrix (a sheared one too); false when it has none.
bool InvertAffine(const ZgeAffineMatrix& m, ZgeAffineMatrix& inverse)
{
    inverse = ZgeAffineMatrix();
    ZgeMatrixInverse3x3(m.mData, inverse.mData);
    for (int j = 0; j < 3; ++j)
        inverse.mData[12 + j] =
            -(m.mData[12] * inverse.mData[j] + m.mData[13] * inverse.mData[4 + j] + m.mData[14] * inverse.mData[8 + j]);
    for (double v : inverse.mData)
        if (!std::isfinite(v)) return false;
    return true;
}

bool SameMatrix(const ZgeAffineMatrix& a, const ZgeAffineMatrix& b)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.mData[i] - b.mData[i]) > 1e-9 * (1.0 + std::fabs(b.mData[i]))) return false;
    return true;
}

// Every digit a double needs to come back the same: a matrix that stands for rotations and
// scales is not rounded to six decimals.
DaeText ExactMatrixText(const ZgeAffineMatrix& matrix)
{
    DaeText text;
    char buffer[64];
    for (int k = 0; k < 16; ++k)
    {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, matrix.mData[(k % 4) * 4 + k / 4]);
        text.append(buffer, result.ptr);
        text += k < 15 ? ' ' : '\n';
    }
    return text;
}
} // namespace

void ZColladaBuilder::WriteNodeTransforms(xmlNode* element, ZVyxNode* node)
{
    // The parent's world in the file: the scene's, but where a keyed node could not be placed.
    // The visual scene stands for the scene's root, whose own transform is not written.
    ZVyxNode* parent = node->GetParent() ? node->GetParent() : mScene->GetRootNode();
    const auto shifted = mShiftedWorlds.find(parent);
    const ZgeAffineMatrix parentWorld = shifted != mShiftedWorlds.end() ? shifted->second
                                        : parent == mScene->GetRootNode() ? parent->GetGlobalFromDefaultTake(0)
                                                                          : FileWorld(parent);
    ZVyxNodeAttribute* attribute = node->GetNodeAttribute();
    // A skinned mesh's node keeps its transform too: a skin is placed by its joints and bind
    // shape matrix, not by the node that instances it, so the node is free to stand where it stands.
    const int type = attribute ? attribute->GetAttributeType() : -1;

    // Cameras look down another axis than COLLADA's, spot and directional lights too: the
    // document's post-rotation turns them by 90 degrees; the node itself is left as it is.
    ZgeTVector post = node->GetPostRotation(0);
    ZgeTVector turn(0.0, 0.0, 0.0);
    if (type == ZVyxNodeAttribute::eLIGHT)
    {
        const int lightType = static_cast<ZVyxLight*>(attribute)->GetLightType();
        if (lightType == 1 || lightType == 2) turn[0] = 90.0;
    }
    else if (type == ZVyxNodeAttribute::eCAMERA)
        turn[1] = 90.0;
    const bool adjusted = IsNonZero(turn);
    ZgeTVector pre = node->GetPreRotation(0);
    if (node->GetRotationSpaceForLimitOnly(0))
    {
        pre = ZgeTVector(0.0, 0.0, 0.0, 0.0);
        post = ZgeTVector(0.0, 0.0, 0.0, 0.0);
    }
    if (adjusted)
        for (int c = 0; c < 3; ++c) post[c] += turn[c];
    DaeNodeParts parts;
    CollectNodeParts(node, post, pre, node == mUnitRoot, parts);

    // The node's world in the file is its parent's there times what is written here; where its
    // own matrix cannot make it the scene's (a parent's non-uniform scale that the node's
    // inheritance does not carry as a product), the node is written as the matrix that does.
    ZgeAffineMatrix local = SceneLocalMatrix(node);
    if (node == mUnitRoot) local *= mUnitInverse;
    const ZgeAffineMatrix world = FileWorld(node);
    ZgeAffineMatrix inverseParent, needed;
    const bool placeable = InvertAffine(parentWorld, inverseParent);
    if (placeable) needed = inverseParent * world;
    bool matrix = placeable && !SameMatrix(parentWorld * local, world);
    if (matrix)
    {
        ZFCurve* curves[9] = {};
        if (ZVyxTakeNode* take = node->GetCurrentTakeNode()) take->GetLclCurves(curves);
        bool keyed = false;
        for (ZFCurve* curve : curves) keyed = keyed || HasKeys(curve);
        if (keyed)
        {
            // Its channels drive the elements: a fixed matrix would stop them. The keys win.
            Log(DaeText("Warning: node ") + node->GetName() +
                " is keyed and does not inherit its parent's scaling as a product; it is written with its own "
                "translate, rotate and scale, which place it elsewhere than the scene does.");
            matrix = false;
        }
    }
    if (!matrix)
    {
        for (const DaeNodePart& part : parts)
            DaeSetAttribute(DaeAddChild(element, part.element, part.text.c_str()), "sid", part.sid.c_str());
        const ZgeAffineMatrix placed = parentWorld * local;
        if (!SameMatrix(placed, world)) mShiftedWorlds.emplace(node, placed);
        return;
    }
    if (adjusted)
    {
        // The turn to COLLADA's view axis, which the reader takes off again as a post-rotation,
        // placed where the post-rotation stands: before the node's own scaling.
        ZgeAffineMatrix scaling, inverseScaling, rotation;
        scaling.SetS(node->GetDefaultLclScaling());
        rotation.SetR(ZgeTVector(-turn[0], -turn[1], -turn[2]));
        needed = InvertAffine(scaling, inverseScaling) ? needed * inverseScaling * rotation * scaling : needed * rotation;
    }
    DaeSetAttribute(DaeAddChild(element, "matrix", ExactMatrixText(needed).c_str()), "sid", "transform");
}

void ZColladaBuilder::WriteNodeAttribute(xmlNode* element, ZVyxNode* node)
{
    ZVyxNodeAttribute* attribute = node->GetNodeAttribute();
    if (!attribute) return;
    switch (attribute->GetAttributeType())
    {
    case ZVyxNodeAttribute::eNULL: Warn("Null not supported by COLLADA. ", node); return;
    case ZVyxNodeAttribute::eMARKER: Warn("Marker not supported by COLLADA. ", node); return;
    case ZVyxNodeAttribute::eSKELETON: DaeSetAttribute(element, "type", "JOINT"); return;
    case ZVyxNodeAttribute::eNURB:
    case ZVyxNodeAttribute::ePATCH: Warn("Nurbs and Patches not supported by COLLADA. ", node); return;
    case ZVyxNodeAttribute::eCAMERA_SWITCHER: Warn("Camera switcher not supported by COLLADA. ", node); return;
    case ZVyxNodeAttribute::eCAMERA:
        if (xmlNode* camera = WriteCamera(node))
            DaeSetAttribute(DaeAddChild(element, "instance_camera"), "url",
                            ("#" + DaeText(DaeGetAttribute(camera, "id").Buffer())).c_str());
        return;
    case ZVyxNodeAttribute::eLIGHT:
        if (xmlNode* light = WriteLight(node))
            DaeSetAttribute(DaeAddChild(element, "instance_light"), "url",
                            ("#" + DaeText(DaeGetAttribute(light, "id").Buffer())).c_str());
        return;
    case ZVyxNodeAttribute::eMESH:
    {
        ZVyxMesh* mesh = static_cast<ZVyxMesh*>(attribute);
        // Nodes sharing a mesh instance one geometry, but for a node whose offset moves its points.
        const bool shared = mesh->GetNodeCount() > 1 && !HasGeometricOffset(node);
        const auto written = shared ? mSharedGeometries.find(mesh) : mSharedGeometries.end();
        if (written != mSharedGeometries.end())
        {
            xmlNode* instance = DaeAddChild(element, "instance_geometry");
            DaeSetAttribute(instance, "url",
                            ("#" + DaeText(DaeGetAttribute(written->second.geometry, "id").Buffer())).c_str());
            BindMaterials(instance, written->second.symbols, written->second.geometry);
            return;
        }
        ZStringList symbols;
        xmlNode* geometry = WriteGeometry(node, mesh, symbols);
        if (!geometry) return;
        if (shared) mSharedGeometries.emplace(mesh, SharedGeometry{geometry, symbols});
        // A mesh with both links and shapes is shown through its skin.
        const DaeText& base = mNames.Of(node, nullptr);
        xmlNode* instance = nullptr;
        if (mesh->GetLinkCount() > 0 || mesh->GetShapeCount() > 0)
        {
            instance = DaeAddChild(element, "instance_controller");
            DaeSetAttribute(instance, "url",
                            ("#" + base + (mesh->GetLinkCount() > 0 ? "Controller" : "-lib-morph")).c_str());
        }
        else
        {
            instance = DaeAddChild(element, "instance_geometry");
            DaeSetAttribute(instance, "url", ("#" + DaeText(DaeGetAttribute(geometry, "id").Buffer())).c_str());
        }
        BindMaterials(instance, symbols, geometry);
        return;
    }
    default: Warn("Unknown geometry. ", node); return;
    }
}

void ZColladaBuilder::BindMaterials(xmlNode* instance, const ZStringList& symbols, xmlNode* geometry)
{
    // One bind_material for the instance, one instance_material per material of its polygons.
    // The effects name texture coordinates "UV<n>": each is bound to set n of the geometry's.
    ZDynamicArrayTemplate<int> sets;
    xmlNode* polygons = DaeFindChild(DaeFindChild(geometry, "mesh"), "polygons");
    for (xmlNode* input = polygons ? polygons->children : nullptr; input; input = input->next)
        if (input->type == XML_ELEMENT_NODE && DaeGetAttribute(input, "semantic") == "TEXCOORD")
        {
            const ZString set = DaeGetAttribute(input, "set");
            const char* cursor = set.Buffer();
            if (cursor && *cursor) sets.Add(DaeParseInt(cursor));
        }
    xmlNode* common = nullptr;
    for (int i = 0; i < symbols.GetCount(); ++i)
    {
        const char* symbol = symbols.GetStringAt(i)->Buffer();
        if (!symbol || !*symbol) continue;
        if (!common) common = DaeAddChild(DaeAddChild(instance, "bind_material"), "technique_common");
        xmlNode* item = DaeAddChild(common, "instance_material");
        DaeSetAttribute(item, "symbol", symbol);
        DaeSetAttribute(item, "target", (DaeText("#") + symbol).c_str());
        for (int k = 0; k < sets.GetCount(); ++k)
        {
            xmlNode* input = DaeAddChild(item, "bind_vertex_input");
            DaeSetAttribute(input, "semantic", ("UV" + DaeIntText(sets[k])).c_str());
            DaeSetAttribute(input, "input_semantic", "TEXCOORD");
            DaeSetIntAttribute(input, "input_set", sets[k]);
        }
    }
}
} // namespace vyxplugins_200602
