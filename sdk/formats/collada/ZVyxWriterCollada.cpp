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
        "library_animations", "library_lights",    "library_cameras", "library_visual_scenes"};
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
                                    HasKeys(take->GetLclScalingZ()));
        // Only a scale the unit can stand for: one positive number on every axis, not keyed.
        if (keyed || !(s[0] > 1e-9 && s[0] < 1e9) || std::fabs(s[1] - s[0]) > 1e-9 * s[0] ||
            std::fabs(s[2] - s[0]) > 1e-9 * s[0])
            continue;
        mUnitRoot = node;
        mUnit = s[0];
    }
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

void ZColladaBuilder::WriteNodeTransforms(xmlNode* element, ZVyxNode* node)
{
    ZVyxNodeAttribute* attribute = node->GetNodeAttribute();
    // A skinned mesh's node keeps its transform too: a skin is placed by its joints and bind
    // shape matrix, not by the node that instances it, so the node is free to stand where it stands.
    const int type = attribute ? attribute->GetAttributeType() : -1;

    // Cameras look down another axis than COLLADA's, spot and directional lights too: the
    // document's post-rotation turns them by 90 degrees; the node itself is left as it is.
    ZgeTVector post = node->GetPostRotation(0);
    bool adjusted = false;
    if (type == ZVyxNodeAttribute::eLIGHT)
    {
        const int lightType = static_cast<ZVyxLight*>(attribute)->GetLightType();
        if (lightType == 1 || lightType == 2)
        {
            post[0] += 90.0;
            adjusted = true;
        }
    }
    else if (type == ZVyxNodeAttribute::eCAMERA)
    {
        post[1] += 90.0;
        adjusted = true;
    }
    const ZgeTVector t = node->GetDefaultLclTranslation();
    const ZgeTVector r = node->GetDefaultLclRotation();
    // The unit root's scale is the document's unit.
    const ZgeTVector s = node == mUnitRoot ? ZgeTVector(1.0, 1.0, 1.0) : node->GetDefaultLclScaling();
    const ZgeTVector rp = node->GetRotationPivot(0);
    const ZgeTVector sp = node->GetScalingPivot(0);
    const ZgeTVector ro = node->GetRotationOffset(0);
    const ZgeTVector so = node->GetScalingOffset(0);
    ZgeTVector pre = node->GetPreRotation(0);
    if (node->GetRotationSpaceForLimitOnly(0))
    {
        pre = ZgeTVector(0.0, 0.0, 0.0, 0.0);
        if (!adjusted) post = ZgeTVector(0.0, 0.0, 0.0, 0.0);
        else
            post = ZgeTVector(type == ZVyxNodeAttribute::eLIGHT ? 90.0 : 0.0, type == ZVyxNodeAttribute::eCAMERA ? 90.0 : 0.0, 0.0, 0.0);
    }
    ZVyxTakeNode* take = node->GetCurrentTakeNode();
    const bool translated = take && (HasKeys(take->GetLclTranslationX()) || HasKeys(take->GetLclTranslationY()) ||
                                     HasKeys(take->GetLclTranslationZ()));
    const bool scaled = take && (HasKeys(take->GetLclScalingX()) || HasKeys(take->GetLclScalingY()) ||
                                 HasKeys(take->GetLclScalingZ()));
    ZFCurve* rotation[3] = {take ? take->GetLclRotationX() : nullptr, take ? take->GetLclRotationY() : nullptr,
                            take ? take->GetLclRotationZ() : nullptr};

    auto add = [element](const char* name, const char* sid, const DaeText& text) {
        xmlNode* item = DaeAddChild(element, name, text.c_str());
        DaeSetAttribute(item, "sid", sid);
    };
    static const char* const kAxes[3] = {"1 0 0 ", "0 1 0 ", "0 0 1 "};
    // The document applies its last rotation first: the axes of each rotation order, the one
    // applied last first (Euler XYZ: Z, Y, X).
    static const int kDocumentAxes[6][3] = {{2, 1, 0}, {1, 2, 0}, {0, 2, 1}, {2, 0, 1}, {1, 0, 2}, {0, 1, 2}};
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
