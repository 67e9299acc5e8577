#include "sdk/formats/collada/ZVyxReaderCollada.h"

#include "sdk/formats/collada/ZColladaReaderInternal.h"

#include "sdk/base/ZgeEuler.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/formats/collada/ZDaeDocument.h"
#include "sdk/scene/ZVyxReadGuard.h"
#include "sdk/io/ZMessageLog.h"
#include "sdk/scene/ZVyxAddedNodes.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxPose.h"
#include "sdk/scene/ZVyxRenaming.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "sdk/scene/ZVyxTakeInfo.h"
#include "sdk/scene/ZVyxTakeNode.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The numbers of a transform element; false when the text holds fewer than n.
bool ScanNumbers(xmlNode* element, double* out, int n)
{
    const ZString text = DaeGetContent(element);
    const char* cursor = text.Buffer() ? text.Buffer() : "";
    for (int i = 0; i < n; ++i)
    {
        char* end = nullptr;
        out[i] = std::strtod(cursor, &end);
        if (end == cursor) return false;
        cursor = end;
    }
    return true;
}
} // namespace


namespace
{
void ApplyMatrix(ZVyxNode* node, const ZgeAffineMatrix& p)
{
    ZgeAffineMatrix t, r, s;
    t.SetT(node->GetDefaultLclTranslation());
    r.SetR(node->GetDefaultLclRotation());
    s.SetS(node->GetDefaultLclScaling());
    const ZgeAffineMatrix m = t * r * s * p;
    node->SetDefaultLclTranslation(m.GetT());
    node->SetDefaultLclRotation(m.GetR());
    node->SetDefaultLclScaling(m.GetS());
}

// The axis (0 to 2) of a rotate element about X, Y or Z, -1 otherwise; the angle in degrees
// and the axis as written.
int ReadRotate(xmlNode* element, double& angle, ZgeTVector& direction)
{
    double v[4] = {0.0, 0.0, 0.0, 0.0};
    ScanNumbers(element, v, 4);
    angle = v[3];
    direction = ZgeTVector(v[0], v[1], v[2]);
    for (int axis = 0; axis < 3; ++axis)
    {
        bool match = true;
        for (int i = 0; i < 3; ++i)
            if (std::fabs(v[i] - (i == axis ? 1.0 : 0.0)) > 1e-6) match = false;
        if (match) return axis;
    }
    return -1;
}

// The turn by angle degrees about the axis (of any length but zero), in the SDK's layout: row
// i the image of axis i (v' = c v + s (n x v) + (1 - c)(n . v) n).
ZgeAffineMatrix AxisAngleMatrix(const ZgeTVector& axis, double angle)
{
    const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    const double n[3] = {axis[0] / length, axis[1] / length, axis[2] / length};
    const double radians = angle * 3.14159265358979323846 / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    ZgeAffineMatrix m;
    for (int i = 0; i < 3; ++i)
    {
        const double e[3] = {i == 0 ? 1.0 : 0.0, i == 1 ? 1.0 : 0.0, i == 2 ? 1.0 : 0.0};
        const double cross[3] = {n[1] * e[2] - n[2] * e[1], n[2] * e[0] - n[0] * e[2], n[0] * e[1] - n[1] * e[0]};
        for (int j = 0; j < 3; ++j) m.mData[i * 4 + j] = c * e[j] + s * cross[j] + (1.0 - c) * n[i] * n[j];
    }
    return m;
}

// The mesh's points through the matrix, its normals through the inverse transpose of its
// turn and scale, made unit again.
void BakeIntoPoints(ZVyxMesh* mesh, const ZgeAffineMatrix& m)
{
    ZgeTVector* points = mesh->GetControlPoints();
    for (int i = 0; i < mesh->GetControlPointCount(); ++i)
    {
        const ZgeTVector p = m.TransformPoint(points[i]);
        for (int k = 0; k < 3; ++k) points[i][k] = p[k];
    }
    const ZgeAffineMatrix inverse = m.Inverse();
    for (int l = 0; l < mesh->GetLayerCount(); ++l)
    {
        ZVyxLayerElementNormal* normals = mesh->GetLayer(l) ? mesh->GetLayer(l)->GetNormals() : nullptr;
        if (!normals) continue;
        ZDynamicArrayTemplate<ZgeTVector>& direct = normals->GetDirectArray();
        for (int i = 0; i < direct.GetCount(); ++i)
        {
            ZgeTVector n(0.0, 0.0, 0.0, direct[i][3]);
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) n[j] += inverse.mData[j * 4 + k] * direct[i][k];
            const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (length > 0.0)
                for (int k = 0; k < 3; ++k) n[k] /= length;
            direct[i] = n;
        }
    }
}

// Whether two matrices agree within a millionth of their largest entry.
bool SameMatrix(const ZgeAffineMatrix& a, const ZgeAffineMatrix& b)
{
    double largest = 1.0;
    for (int k = 0; k < 16; ++k) largest = std::max(largest, std::fabs(a.mData[k]));
    for (int k = 0; k < 16; ++k)
        if (!(std::fabs(a.mData[k] - b.mData[k]) <= 1e-6 * largest)) return false;
    return true;
}
} // namespace

namespace
{
// The libraries read item by item: images, effects and materials first, in that order. The
// older form "library" with a "type" names each by the type.
const ZColladaLibraryReader kLibraries[] = {
    {"library_images", "image", [](ZColladaReadState& s, xmlNode* e) { return s.ReadImage(e); }},
    {"library_effects", "effect", [](ZColladaReadState& s, xmlNode* e) { return s.ReadEffect(e); }},
    {"library_materials", "material", [](ZColladaReadState& s, xmlNode* e) { return s.ReadMaterial(e); }},
    {"library_geometries", "geometry", [](ZColladaReadState& s, xmlNode* e) { return s.ReadGeometry(e); }},
    {"library_controllers", "controller", [](ZColladaReadState& s, xmlNode* e) { return s.ReadController(e); }},
    {"library_cameras", "camera", [](ZColladaReadState& s, xmlNode* e) { return s.ReadCamera(e); }},
    {"library_lights", "light", [](ZColladaReadState& s, xmlNode* e) { return s.ReadLight(e); }},
};
const char* const kLibraryTypes[] = {"IMAGE", "EFFECT", "MATERIAL", "GEOMETRY", "CONTROLLER", "CAMERA", "LIGHT"};
constexpr int kLookLibraries = 3;
constexpr int kLibraryCount = static_cast<int>(sizeof kLibraries / sizeof kLibraries[0]);

// The row of kLibraries the library element is read by, in either form; -1 for none.
int LibraryRow(xmlNode* library)
{
    const bool typed = DaeIsNamed(library, "library");
    const DaeText type = typed ? DaeAttributeText(library, "type") : DaeText();
    for (int i = 0; i < kLibraryCount; ++i)
        if (typed ? type == kLibraryTypes[i] : DaeIsNamed(library, kLibraries[i].library)) return i;
    return -1;
}
} // namespace

int ZVyxReaderCollada::GetRotationOrder(const int positions[3], int count)
{
    if (count <= 0) return 0;
    int p[3] = {positions[0], positions[1], positions[2]};
    int next = count;
    for (int& position : p)
        if (position < 0) position = next++;
    int axes[3] = {0, 1, 2};
    for (int i = 1; i < 3; ++i)
        for (int j = i; j > 0 && p[axes[j]] < p[axes[j - 1]]; --j)
            std::swap(axes[j], axes[j - 1]);
    // The document applies its last rotation first, the orders name the first applied first;
    // indexed by the document's first and second axis.
    static const int kOrders[3][3] = {{-1, 5, 2}, {4, -1, 1}, {3, 0, -1}};
    return kOrders[axes[0]][axes[1]];
}

bool ZColladaReadState::ReadDocument(xmlNode* root)
{
    if (!root || !DaeIsNamed(root, "COLLADA"))
    {
        // Another kind of XML document: what its root is and where it stands. A name from the
        // file is cut short: the message is not the place for all of it.
        DaeText name = root && root->name ? DaeNameOf(root) : "";
        if (name.size() > 64) name = name.substr(0, 64) + "...";
        DaeText text = DaeText("ERROR: the root element is <") + name + "> on line ";
        DaeAppendInt(text, root ? xmlGetLineNo(root) : 0);
        Message(text + ", not <COLLADA>: no COLLADA document");
        return false;
    }
    xmlNode* child = DaeFirstElement(root->children);
    if (!child) return true;
    if (!DaeIsNamed(child, "asset"))
    {
        Message(DaeText("ERROR: <asset> node not found, at node: <") + DaeNameOf(child) + ">");
        return false;
    }
    ZVyxSceneInfo* info = manager->CreateSceneInfo();
    ReadAsset(child, info);
    // Images, effects and materials first, in that order, wherever they stand: each reads
    // the one before it, and geometries bind to materials.
    bool ok = true;
    for (int look = 0; look < kLookLibraries; ++look)
        for (xmlNode* library = DaeNextElement(child); library && ok; library = DaeNextElement(library))
            if (LibraryRow(library) == look) ok = ReadLibraryItems(library, kLibraries[look]);
    xmlNode* sceneElement = nullptr;
    for (child = DaeNextElement(child); child && ok; child = DaeNextElement(child))
    {
        const char* name = DaeNameOf(child);
        if (sceneElement)
        {
            // The schema allows "extra" after the scene.
            if (!DaeIsNamed(child, "extra"))
            {
                Message(DaeText("ERROR: extra structure at the end of the main structure: <") + name + ">");
                ok = false;
            }
            else if (!DaeIsEscapedNamesMark(child))
                WarnOnce("extra COLLADA", "Warning: Extra node is not supported in node COLLADA");
        }
        else if (std::strncmp(name, "library_", 8) == 0 || DaeIsNamed(child, "library"))
            ok = ReadLibrary(child);
        else if (DaeIsNamed(child, "scene"))
            sceneElement = child;
        else if (DaeIsNamed(child, "extra"))
            WarnOnce("extra COLLADA", "Warning: Extra node is not supported in node COLLADA");
        else
        {
            Message(DaeText("ERROR: unknown structure in the main structure: <") + name + ">");
            ok = false;
        }
    }
    // Libraries may follow their users in other tools' documents: the scene is read last.
    // What it adds to the caller's scene is taken out again when the read fails: the nodes
    // appended under the root and the bind poses.
    ZVyxAddedNodes added(scene);
    const int keptPoses = scene->GetPoseCount();
    if (ok && sceneElement) CountMeshUses(sceneElement);
    if (ok && sceneElement) ok = ReadScene(sceneElement);
    if (ok) ok = FinishSkins();
    if (ok) ok = ReadAnimations();
    if (!ok)
    {
        while (scene->GetPoseCount() > keptPoses)
        {
            ZVyxPose* pose = scene->GetPose(scene->GetPoseCount() - 1);
            scene->RemovePoseAt(scene->GetPoseCount() - 1);
            manager->DestroyPose(pose);
        }
        added.Keep(false, manager);
    }
    if (ok) ResolveLookAts();
    if (ok) RemoveMorphTargetNodes();
    if (ok) FixRoot(scene->GetRootNode());
    if (ok && info)
        scene->SetSceneInfo(info);
    else if (info)
        manager->DestroySceneInfo(info);
    return ok;
}

void ZColladaReadState::ReadAsset(xmlNode* asset, ZVyxSceneInfo* info)
{
    for (xmlNode* child = DaeFirstElement(asset->children); child; child = DaeNextElement(child))
    {
        const ZString text = DaeGetContent(child);
        if (DaeIsNamed(child, "up_axis"))
        {
            static const char* const kAxes[3] = {"X_UP", "Y_UP", "Z_UP"};
            bool known = false;
            for (int axis = 0; axis < 3; ++axis)
                if (std::strcmp(text.Buffer(), kAxes[axis]) == 0)
                {
                    upAxis = axis;
                    known = true;
                }
            if (!known) Message(DaeText("Warning: Unrecognized up_axis value: ") + text.Buffer());
        }
        else if (DaeIsNamed(child, "unit"))
        {
            const DaeText meter = DaeAttributeText(child, "meter");
            char* end = nullptr;
            const double value = std::strtod(meter.c_str(), &end);
            // The schema's default is the metre.
            if (meter.empty() || end == meter.c_str() || !std::isfinite(value) || value <= 0.0)
            {
                if (!meter.empty()) Message("Meter conversion factor is too small or invalid: " + meter);
                unitScale = 100.0;
                continue;
            }
            unitScale = value * 100.0;
            if (unitScale < static_cast<double>(0.1f)) Message("Meter conversion factor is too small or invalid: " + meter);
        }
        else if (!info)
            continue;
        else if (DaeIsNamed(child, "contributor"))
        {
            for (xmlNode* item = DaeFirstElement(child->children); item; item = DaeNextElement(item))
                if (DaeIsNamed(item, "author"))
                    info->mAuthor = DaeGetContent(item);
                else if (DaeIsNamed(item, "comments"))
                    info->mComment = DaeGetContent(item);
        }
        else if (DaeIsNamed(child, "title"))
            info->mTitle = text;
        else if (DaeIsNamed(child, "subject"))
            info->mSubject = text;
        else if (DaeIsNamed(child, "keywords"))
            info->mKeywords = text;
        else if (DaeIsNamed(child, "revision"))
            info->mRevision = text;
    }
}

bool ZColladaReadState::ReadLibraryItems(xmlNode* library, const ZColladaLibraryReader& reader)
{
    for (xmlNode* child = DaeFirstElement(library->children); child; child = DaeNextElement(child))
        if (DaeIsNamed(child, reader.item) && !reader.read(*this, child)) return false;
    return true;
}

bool ZColladaReadState::ReadLibrary(xmlNode* library)
{
    if (DaeIsNamed(library, "library"))
        WarnOnce("library", "Warning: structure library is deprecated in Collada 1.4.");
    if (DaeIsNamed(library, "library_visual_scenes"))
    {
        for (xmlNode* child = DaeFirstElement(library->children); child; child = DaeNextElement(child))
            if (DaeIsNamed(child, "visual_scene"))
                visualScenes.emplace(DaeAttributeText(child, "id"), child); // a repeated id keeps its first
        return true;
    }
    if (DaeIsNamed(library, "library_animation_clips"))
    {
        // The take is named after the first clip (our writer's one clip is the take).
        xmlNode* clip = DaeFindChild(library, "animation_clip");
        const DaeText name = clip ? ObjectName(DaeAttributeText(clip, "name").c_str()) : DaeText();
        if (!name.empty() && name != "Default" && takeName == "Take 001") takeName = name;
        return true;
    }
    const int row = LibraryRow(library);
    if (row >= 0)
        // Images, effects and materials were read before the other libraries.
        return row < kLookLibraries || ReadLibraryItems(library, kLibraries[row]);
    const DaeText type = DaeAttributeText(library, "type");
    if (DaeIsNamed(library, "library_animations") || (DaeIsNamed(library, "library") && type == "ANIMATION"))
    {
        CollectAnimations(library);
        return true;
    }
    // Physics and libraries of other kinds carry nothing the scene holds.
    const DaeText kind = DaeIsNamed(library, "library") ? "library " + type : DaeText(DaeNameOf(library));
    WarnOnce(kind.c_str(), "Warning: library type not supported: " + kind);
    return true;
}

bool ZColladaReadState::ReadScene(xmlNode* element)
{
    for (xmlNode* child = DaeFirstElement(element->children); child; child = DaeNextElement(child))
    {
        if (!DaeIsNamed(child, "instance_visual_scene"))
        {
            WarnOnce(DaeNameOf(child), DaeText("Warning: structure ") + DaeNameOf(child) + " not supported in scene");
            continue;
        }
        const DaeUrl url = DaeGetUrl(child);
        const auto found = visualScenes.find(DaeText(url.fragment.Buffer() ? url.fragment.Buffer() : ""));
        if (found == visualScenes.end())
        {
            Message(DaeText("Scene not found: ") + (url.url.Buffer() ? url.url.Buffer() : ""));
            return false;
        }
        if (!ReadVisualScene(found->second, scene->GetRootNode())) return false;
    }
    return true;
}

void ZColladaReadState::CountMeshUses(xmlNode* sceneElement)
{
    // Every instance_geometry below each visual scene as often as the scene is read, walked
    // without recursion (the nesting is checked when the nodes are read).
    for (xmlNode* child = DaeFirstElement(sceneElement->children); child; child = DaeNextElement(child))
    {
        if (!DaeIsNamed(child, "instance_visual_scene")) continue;
        const DaeUrl url = DaeGetUrl(child);
        const auto found = visualScenes.find(DaeText(url.fragment.Buffer() ? url.fragment.Buffer() : ""));
        if (found == visualScenes.end()) continue;
        xmlNode* top = found->second;
        for (xmlNode* at = top->children; at && at != top;)
        {
            if (DaeIsNamed(at, "instance_geometry")) ++meshUsesLeft[DaeText(DaeGetUrl(at).fragment.Buffer())];
            if (at->type == XML_ELEMENT_NODE && at->children)
            {
                at = at->children;
                continue;
            }
            while (at != top && !at->next) at = at->parent;
            if (at != top) at = at->next;
        }
    }
    auto strip = [](const DaeText& id) { return !id.empty() && id[0] == '#' ? id.substr(1) : id; };
    for (const auto& entry : controllers)
    {
        meshUsesLeft.erase(strip(entry.second.source));
        for (const DaeText& target : entry.second.targets) meshUsesLeft.erase(strip(target));
    }
}

DaeText ZColladaReadState::NodeId(xmlNode* element)
{
    // A node without id takes its name; else, or when taken, a generated unique one.
    DaeText id = DaeAttributeText(element, "id");
    if (id.empty()) id = DaeAttributeText(element, "name");
    if (id.empty() || nodeIds.count(id))
    {
        const DaeText base = id.empty() ? DaeText("node") : id;
        do
        {
            id = base;
            DaeAppendInt(id, ++generatedIds);
        } while (nodeIds.count(id));
    }
    nodeIds.insert(id);
    return id;
}

bool ZColladaReadState::ReadVisualScene(xmlNode* visual, ZVyxNode* parent)
{
    for (xmlNode* child = DaeFirstElement(visual->children); child; child = DaeNextElement(child))
    {
        if (DaeIsNamed(child, "node"))
        {
            if (!AddChildNode(child, parent))
            {
                Message(DaeText("ERROR: could not add node ") + DaeAttributeText(child, "name").c_str());
                return false;
            }
        }
        else if (DaeIsNamed(child, "extra"))
            Message("Warning: Extra node is not supported in node visual_scene");
        else if (DaeIsNamed(child, "boundingbox") || DaeIsNamed(child, "asset"))
            WarnOnce(DaeNameOf(child), DaeText("Warning: structure not supported: ") + DaeNameOf(child));
        else
        {
            Message(DaeText("ERROR: structure ") + DaeNameOf(child) + " unknown");
            return false;
        }
    }
    return true;
}

bool ZColladaReadState::AddChildNode(xmlNode* element, ZVyxNode* parent)
{
    if (depth >= ZVyxReaderCollada::kMaxNodeDepth)
    {
        Message("ERROR: nodes nested too deeply");
        return false;
    }
    // The default view cameras of a modelling tool are no cameras of the scene; a node of
    // such a name that shows no camera is the user's own.
    static const char* const kViews[] = {"persp", "top", "bottom", "left", "right", "side", "front", "back"};
    const DaeText id = DaeAttributeText(element, "id");
    for (const char* view : kViews)
        if (id == view && DaeFindChild(element, "instance_camera"))
        {
            Message("Warning: Camera " + id + " will not be imported.");
            return true;
        }
    ++depth;
    const bool ok = MakeChildNode(element, parent);
    --depth;
    return ok;
}

bool ZColladaReadState::MakeChildNode(xmlNode* element, ZVyxNode* parent)
{
    ZVyxNode* node = manager->CreateNode(ObjectName(NodeId(element).c_str()).c_str());
    if (!node) return false;
    node->SetTransformInheritType(1);
    if (ReadNode(element, node) && parent->AddChild(node)) return true;
    manager->DestroyNode(node, true);
    return false;
}

bool ZColladaReadState::ReadNode(xmlNode* element, ZVyxNode* node)
{
    if (!ReadNodeTransforms(element, node)) return false;
    bool aims = false; // a node has one target: the first mark counts
    for (xmlNode* child = DaeFirstElement(element->children); child; child = DaeNextElement(child))
    {
        const char* name = DaeNameOf(child);
        if (DaeIsNamed(child, "node"))
        {
            if (!AddChildNode(child, node)) return false;
        }
        else if (DaeIsNamed(child, "instance_geometry") || DaeIsNamed(child, "instance_camera") ||
                 DaeIsNamed(child, "instance_light"))
        {
            const ZColladaLibraryItem* item = FindInstanced(child);
            if (!item) return false;
            // Each node gets its own camera or light; a sheared node's mesh takes the shear into
            // its points, so it is not shared. A node shows one attribute.
            if (node->GetNodeAttribute())
                WarnOnce("second instance", "Warning: a node instances more than one library object; the first is kept");
            else if (!InstanceAttribute(child, node, *item, !shears.count(node)))
                return false;
            else if (DaeIsNamed(child, "instance_geometry"))
                geometryInstances.emplace_back(DaeText(DaeGetUrl(child).fragment.Buffer()), node);
        }
        else if (DaeIsNamed(child, "instance_controller"))
        {
            if (node->GetNodeAttribute())
                WarnOnce("second instance", "Warning: a node instances more than one library object; the first is kept");
            else if (!InstanceController(child, node))
                return false;
        }
        else if (std::strncmp(name, "instance_", 9) == 0 || DaeIsNamed(child, "instance"))
            // Cameras, lights and controllers are not brought onto nodes yet.
            WarnOnce(name, DaeText("Warning: instance not read: ") + name);
        else if (DaeIsNamed(child, "boundingbox"))
            WarnOnce("boundingbox", "Warning: Bounding boxes are not supported");
        else if (DaeText target; DaeLookAtMarkTarget(child, target) && !aims)
        {
            lookAts.emplace_back(node, target);
            aims = true;
        }
    }
    const auto shear = shears.find(node);
    if (shear != shears.end())
    {
        ZVyxNodeAttribute* attribute = node->GetNodeAttribute();
        ZVyxMesh* mesh = attribute && attribute->GetAttributeType() == ZVyxNodeAttribute::eMESH ? static_cast<ZVyxMesh*>(attribute) : nullptr;
        const bool leaf = !DaeFindChild(element, "node");
        if (mesh && leaf && mesh->GetShapeCount() == 0 && mesh->GetLinkCount() == 0)
        {
            BakeIntoPoints(mesh, shear->second);
            Message(DaeText("Warning: the transform of node ") + node->GetName() +
                    " is sheared; what translate, rotate and scale cannot hold is put into its geometry's points");
        }
        else
            Message(DaeText("Warning: the transform of node ") + node->GetName() +
                    " is sheared; translate, rotate and scale cannot hold the shear, which is lost");
        shears.erase(shear);
    }
    if (!node->GetNodeAttribute())
    {
        if (DaeAttributeText(element, "type") == "JOINT")
        {
            ZVyxSkeleton* skeleton = manager->CreateSkeleton();
            if (!skeleton) return false;
            skeleton->SetSkeletonType(2);
            node->SetNodeAttribute(skeleton);
        }
        else if (ZVyxNull* null = manager->CreateNull())
            node->SetNodeAttribute(null);
    }
    return true;
}

namespace
{
// A node's transform elements as they are read: what the rotations' order and the shear check
// need, and the elements' product.
struct DaeNodeTransforms
{
    DaeNodeTransforms(ZColladaReadState& readState, ZVyxNode* target, DaeText id)
        : state(readState), node(target), owner(std::move(id))
    {
    }

    ZColladaReadState& state;
    ZVyxNode* node;
    DaeText owner;
    int positions[3] = {-1, -1, -1};
    int rotations = 0;
    // The elements' product, to find what translate, rotate and scale cannot hold; pivots and
    // pre- or post-rotations leave the node's matrix to the node.
    ZgeAffineMatrix full;
    bool plain = true;

    void Apply(const ZgeAffineMatrix& matrix)
    {
        full *= matrix;
        ApplyMatrix(node, matrix);
    }
    // An element that channels may drive: applied, and entered as a target of its kind.
    void ApplyTarget(const ZgeAffineMatrix& matrix, xmlNode* element, int kind, int axis = 0)
    {
        Apply(matrix);
        state.AddTarget(owner, element, kind, axis, node);
    }
};

bool DaeTransformMatrix(DaeNodeTransforms& t, xmlNode* child)
{
    double v[16];
    if (!ScanNumbers(child, v, 16))
    {
        t.state.Message(DaeText("ERROR: matrix of node ") + t.node->GetName() + " holds fewer than 16 numbers");
        return false;
    }
    const ZString text = DaeGetContent(child);
    const char* cursor = text.Buffer();
    ZgeAffineMatrix matrix;
    DaeParseMatrix(cursor, matrix);
    t.ApplyTarget(matrix, child, ZColladaTarget::eMatrix);
    return true;
}

bool DaeTransformRotate(DaeNodeTransforms& t, xmlNode* child)
{
    ZVyxNode* node = t.node;
    double angle = 0.0;
    ZgeTVector direction;
    const int axis = ReadRotate(child, angle, direction);
    if (axis < 0)
    {
        // About any other axis: the turn goes into the node's rotation (no channel can drive it).
        if (direction.Length() < 1e-12)
            t.state.Message(DaeText("Warning: rotate of node ") + node->GetName() + " has no axis; it is left out");
        else
            t.Apply(AxisAngleMatrix(direction, angle));
        return true;
    }
    const DaeText sid = DaeAttributeText(child, "sid");
    const bool pre = sid.rfind("jointOrient", 0) == 0 && sid.size() == 12;
    const bool post = sid.rfind("post-rotation", 0) == 0 && sid.size() == 14;
    if (pre || post)
    {
        ZgeTVector r = pre ? node->GetPreRotation(0) : node->GetPostRotation(0);
        r[axis] += angle;
        if (pre)
            node->SetPreRotation(0, r);
        else
            node->SetPostRotation(0, r);
        node->SetRotationActive(true);
        t.plain = false;
        return true;
    }
    t.positions[axis] = t.rotations++;
    ZgeTVector r(0.0, 0.0, 0.0);
    r[axis] = angle;
    ZgeAffineMatrix matrix;
    matrix.SetR(r);
    t.ApplyTarget(matrix, child, ZColladaTarget::eRotate, axis);
    return true;
}

// The three numbers of a scale or translate; false, with the message, when it holds fewer.
bool DaeTransformTriple(DaeNodeTransforms& t, xmlNode* child, ZgeTVector& out)
{
    double v[3];
    if (!ScanNumbers(child, v, 3))
    {
        t.state.Message(DaeText("ERROR: ") + DaeNameOf(child) + " of node " + t.node->GetName() + " holds fewer than 3 numbers");
        return false;
    }
    out = ZgeTVector(v[0], v[1], v[2]);
    return true;
}

bool DaeTransformScale(DaeNodeTransforms& t, xmlNode* child)
{
    ZgeTVector s;
    if (!DaeTransformTriple(t, child, s)) return false;
    ZgeAffineMatrix matrix;
    matrix.SetS(s);
    t.ApplyTarget(matrix, child, ZColladaTarget::eScale);
    return true;
}

// A translate, or one of the pivots and offsets that a sid names.
bool DaeTransformTranslate(DaeNodeTransforms& t, xmlNode* child)
{
    ZgeTVector v;
    if (!DaeTransformTriple(t, child, v)) return false;
    const DaeText sid = DaeAttributeText(child, "sid");
    if (sid == "rotatePivot" || sid == "scalePivot" || sid == "rotatePivotTranslation" || sid == "scalePivotTranslation" ||
        sid == "rotatePivotInverse" || sid == "scalePivotInverse")
    {
        t.plain = false;
        if (sid == "rotatePivot")
            t.node->SetRotationPivot(0, v);
        else if (sid == "scalePivot")
            t.node->SetScalingPivot(0, v);
        else if (sid == "rotatePivotTranslation")
            t.node->SetRotationOffset(0, v);
        else if (sid == "scalePivotTranslation")
            t.node->SetScalingOffset(0, v);
        return true;
    }
    ZgeAffineMatrix matrix;
    matrix.SetT(v);
    t.ApplyTarget(matrix, child, ZColladaTarget::eTranslate);
    return true;
}

// Placed at the eye, looking down -Z at the interest, Y as near the up vector as it can be.
bool DaeTransformLookAt(DaeNodeTransforms& t, xmlNode* child)
{
    double v[9];
    if (!ScanNumbers(child, v, 9))
    {
        t.state.Message(DaeText("ERROR: lookat of node ") + t.node->GetName() + " holds fewer than 9 numbers");
        return false;
    }
    const ZgeTVector eye(v[0], v[1], v[2]), interest(v[3], v[4], v[5]), up(v[6], v[7], v[8]);
    ZgeTVector forward = interest - eye;
    ZgeTVector side = forward.CrossProduct(up);
    if (forward.Length() < 1e-12 || side.Length() < 1e-12 * forward.Length() * up.Length())
    {
        t.state.Message(DaeText("Warning: lookat of node ") + t.node->GetName() + " names no direction; it is left out");
        return true;
    }
    forward.Normalize();
    side.Normalize();
    const ZgeTVector upright = side.CrossProduct(forward);
    ZgeAffineMatrix matrix;
    for (int i = 0; i < 3; ++i)
    {
        matrix.mData[i] = side[i];
        matrix.mData[4 + i] = upright[i];
        matrix.mData[8 + i] = -forward[i];
        matrix.mData[12 + i] = eye[i];
    }
    t.Apply(matrix);
    return true;
}

bool DaeTransformSkew(DaeNodeTransforms& t, xmlNode* child)
{
    t.state.WarnOnce(DaeNameOf(child), DaeText("Warning: transform is not supported by VYX: ") + DaeNameOf(child));
    return true;
}

// The children of a node read for its placement, and those passed over with a warning (given
// once a reader); "node", "boundingbox" and the other "instance..." children are read
// elsewhere, anything else fails the node.
const struct
{
    const char* name;
    bool (*read)(DaeNodeTransforms& t, xmlNode* child);
    const char* warning;
} kDaeNodeChildren[] = {{"matrix", DaeTransformMatrix, nullptr},
                        {"rotate", DaeTransformRotate, nullptr},
                        {"scale", DaeTransformScale, nullptr},
                        {"translate", DaeTransformTranslate, nullptr},
                        {"lookat", DaeTransformLookAt, nullptr},
                        {"skew", DaeTransformSkew, nullptr},
                        {"extra", nullptr, "Warning: Extra node is not supported in node"},
                        {"instance_node", nullptr, "Warning: structure instance_node is not supported"},
                        {"asset", nullptr, "Warning: structure asset is not supported in node"}};
} // namespace

bool ZColladaReadState::ReadNodeTransforms(xmlNode* element, ZVyxNode* node)
{
    DaeNodeTransforms t(*this, node, DaeAttributeText(element, "id"));
    if (!t.owner.empty()) nodesById.emplace(t.owner, node);
    const DaeText nodeSid = DaeAttributeText(element, "sid"), nodeName = DaeAttributeText(element, "name");
    if (!nodeSid.empty()) nodesBySid.emplace(nodeSid, node);
    if (!nodeName.empty()) nodesByName.emplace(nodeName, node);
    for (xmlNode* child = DaeFirstElement(element->children); child; child = DaeNextElement(child))
    {
        const char* name = DaeNameOf(child);
        bool known = false;
        DaeText target;
        for (const auto& row : kDaeNodeChildren)
            if (DaeIsNamed(child, row.name))
            {
                if (DaeLookAtMarkTarget(child, target))
                {
                    known = true; // read with the node's children
                    break;
                }
                if (row.read && !row.read(t, child)) return false;
                if (row.read) placedNodes.insert(node);
                if (row.warning) WarnOnce(row.name, row.warning);
                known = true;
                break;
            }
        if (!known && !DaeIsNamed(child, "node") && !DaeIsNamed(child, "boundingbox") &&
            std::strncmp(name, "instance", 8) != 0)
        {
            Message(DaeText("ERROR: structure ") + name + " unknown");
            return false;
        }
    }
    if (t.plain)
    {
        // A shear (or a scale along turned axes) that translate, rotate and scale cannot hold:
        // what they leave is kept for the node's own geometry.
        const ZgeAffineMatrix trs(node->GetDefaultLclTranslation(), node->GetDefaultLclRotation(), node->GetDefaultLclScaling());
        if (!SameMatrix(trs, t.full)) shears.emplace(node, trs.Inverse() * t.full);
    }
    const int order = ZVyxReaderCollada::GetRotationOrder(t.positions, t.rotations);
    node->SetRotationOrder(0, order);
    if (order != 0)
    {
        // The elements compose to a rotation kept as XYZ angles; the node reads its angles in
        // its own order.
        double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        ZgeRotationOrder(0).EulerToMatrix(m, node->GetDefaultLclRotation());
        ZgeTVector angles(0.0, 0.0, 0.0);
        ZgeRotationOrder(2 * order).MatrixToEuler(angles, m);
        node->SetDefaultLclRotation(angles);
    }
    if (t.rotations > 0) node->SetRotationActive(true);
    return true;
}

// The children of from moved under to in their order. Each is taken off the end of the list,
// which costs nothing to shorten: taken off the front, thousands of siblings cost their square.
void MoveColladaChildren(ZVyxNode* from, ZVyxNode* to)
{
    const int count = from->GetChildCount();
    ZDynamicArrayTemplate<ZVyxNode*> children{count > 0 ? count : 1};
    for (int i = 0; i < count; ++i) children.Add(from->GetChild(i));
    const int held = children.GetCount();
    for (int i = held - 1; i >= 0; --i) from->RemoveChild(children[i]);
    for (int i = 0; i < held; ++i) to->AddChild(children[i]);
}

void ZColladaReadState::ResolveLookAts()
{
    for (const auto& [node, id] : lookAts)
    {
        const auto found = nodesById.find(id);
        if (found != nodesById.end() && found->second != node)
            node->SetLookAtNode(found->second);
        else if (found != nodesById.end())
            Message(DaeText("Warning: node ") + node->GetNameWithoutPrefix().Buffer() +
                    " aims at itself; it is read without a target");
        else
            Message(DaeText("Warning: node ") + node->GetNameWithoutPrefix().Buffer() + " aims at the node \"" + id +
                    "\", which the document does not hold; it is read without a target");
    }
}

void ZColladaReadState::FixRoot(ZVyxNode* root)
{
    if (upAxis == 1 && unitScale == 1.0) return;
    ZVyxNode* old = nullptr;
    for (int i = 0; i < root->GetChildCount() && !old; ++i)
    {
        const ZString name = root->GetChild(i)->GetNameWithoutPrefix();
        if (std::strncmp(name.Buffer(), "Vyx_Root", 8) == 0) old = root->GetChild(i);
    }
    ZgeTVector r = old ? old->GetDefaultLclRotation() : ZgeTVector(0.0, 0.0, 0.0);
    ZgeTVector s = old ? old->GetDefaultLclScaling() : ZgeTVector(1.0, 1.0, 1.0);
    ZVyxNode* top = manager->CreateNode("Vyx_Root");
    if (!top) return;
    ZVyxTakeNode* take = top->GetDefaultTakeNode();
    // The document's own root keeps its turn when only the unit is taken into it.
    if (upAxis != 1 || old)
    {
        if (upAxis == 2)
            r[0] -= 90.0;
        else if (upAxis == 0)
            r[2] += 90.0;
        if (take)
        {
            ZFCurve* curves[3] = {take->GetLclRotationX(), take->GetLclRotationY(), take->GetLclRotationZ()};
            for (int axis = 0; axis < 3; ++axis)
                if (curves[axis] && (old || axis == (upAxis == 2 ? 0 : 2))) curves[axis]->SetValue(static_cast<float>(r[axis]));
        }
        top->SetDefaultLclRotation(r);
    }
    if (unitScale != 1.0)
    {
        for (int axis = 0; axis < 3; ++axis) s[axis] *= unitScale;
        if (take)
        {
            ZFCurve* curves[3] = {take->GetLclScalingX(), take->GetLclScalingY(), take->GetLclScalingZ()};
            for (int axis = 0; axis < 3; ++axis)
                if (curves[axis]) curves[axis]->SetValue(static_cast<float>(s[axis]));
        }
        top->SetDefaultLclScaling(s);
    }
    if (old)
    {
        root->RemoveChild(old);
        MoveColladaChildren(old, top);
        manager->DestroyNode(old, false);
    }
    MoveColladaChildren(root, top);
    root->AddChild(top);
}

ZVyxReaderCollada::ZVyxReaderCollada(ZVyxSdkManager* manager)
    : ZVyxReader(manager), mLog(ZNew<ZMessageLog>("log.txt", "", false, true))
{
}

ZVyxReaderCollada::~ZVyxReaderCollada()
{
    if (mFile) std::fclose(mFile);
    ZDelete(mLog);
}

void ZVyxReaderCollada::Message(const char* text)
{
    mMessages.Add(text);
    if (mLog) mLog->AddMessage(text);
    // Not only in the log: the caller reads them as the importer's message text.
    mMessageText += text;
    mMessageText += "\n";
}

void ZVyxReaderCollada::WarnOnce(const char* key, const char* text)
{
    if (mWarned.FindText(key) >= 0) return;
    mWarned.Add(key);
    Message(text);
}

bool ZVyxReaderCollada::FileOpen(const char* fileName)
{
    if (mFile) FileClose();
    mFile = fileName ? std::fopen(fileName, "rb") : nullptr;
    if (!mFile)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return false;
    }
    mPath = fileName;
    return true;
}

bool ZVyxReaderCollada::FileClose()
{
    if (!mFile)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return false;
    }
    const bool ok = std::fclose(mFile) == 0;
    mFile = nullptr;
    mPath = "";
    return ok;
}

ZStreamOptions* ZVyxReaderCollada::GetReadOptions(bool)
{
    if (!mFile)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return nullptr;
    }
    return ZStreamOptionsCollada::Create();
}

bool ZVyxReaderCollada::Read(ZVyxScene* scene, ZStreamOptions* options)
{
    if (!options)
    {
        mStatus.SetErrorCode(eStreamOptionsNotSet);
        return false;
    }
    if (!mFile || !scene || !scene->GetRootNode())
    {
        if (mFile)
            mStatus.SetErrorCodeWithText(
                eUnidentifiedError, "No scene to read into: the scene given is null or has no root node");
        else
            mStatus.SetErrorCode(eFileNotOpened);
        return false;
    }
    // No network, no entity substitution and no DTD loading. Large meshes make text nodes past
    // libxml2's default size limit, so that limit is lifted (the file's own size bounds them)
    // and the node nesting is bounded by the reader instead. Lifting it also lifts libxml2's
    // bound on entity expansion, so the parse stops at the first entity declaration: COLLADA
    // declares none, and nested ones expand a small file into gigabytes.
    // A refusal late in the document (after its materials, textures, nodes, links or poses were
    // made) leaves the caller's scene and manager as they were.
    ZVyxReadGuard made(mManager, scene);
    const int firstMessage = mMessages.GetCount();
    mMessageText = "";
    bool declaresEntities = false;
    DaeText parseError;
    xmlDoc* doc = nullptr;
    if (xmlParserCtxtPtr context = xmlNewParserCtxt())
    {
        context->_private = &declaresEntities;
        context->sax->entityDecl = [](void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
            auto* parser = static_cast<xmlParserCtxtPtr>(ctx);
            *static_cast<bool*>(parser->_private) = true;
            xmlStopParser(parser);
        };
        // The document is read through the handle FileOpen opened, from its start.
        std::rewind(mFile);
        doc = xmlCtxtReadIO(
            context,
            [](void* file, char* buffer, int length) -> int {
                const size_t got = std::fread(buffer, 1, static_cast<size_t>(length), static_cast<FILE*>(file));
                return got == 0 && std::ferror(static_cast<FILE*>(file)) ? -1 : static_cast<int>(got);
            },
            nullptr, mFile, mPath.Buffer(), nullptr,
            XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (!doc && context->lastError.message)
        {
            // Where the parse stopped and why, the message without its line end.
            parseError = "line ";
            DaeAppendInt(parseError, context->lastError.line);
            parseError += ": ";
            parseError += context->lastError.message;
            while (!parseError.empty() && parseError.back() == '\n') parseError.pop_back();
        }
        xmlFreeParserCtxt(context);
    }
    bool ok = doc != nullptr && !declaresEntities;
    if (declaresEntities)
        // COLLADA declares no entities; a document that does is refused before any is expanded.
        Message("ERROR: entity declarations are not supported");
    else if (!ok)
    {
        Message((DaeText("ERROR: the document is not well-formed XML: ") + parseError).c_str());
    }
    ZTime span[2] = {ZTime(0), ZTime(0)};
    bool escapedNames = false;
    DaeText takeName = "Take 001";
    if (ok)
    {
        ZColladaReadState state(*this, mManager, scene);
        escapedNames = state.escapedNames = DaeHasEscapedNames(xmlDocGetRootElement(doc));
        const char* path = mPath.Buffer();
        const char* slash = std::strrchr(path, '/');
        if (slash) state.folder.assign(path, static_cast<size_t>(slash - path + 1));
        ok = state.ReadDocument(xmlDocGetRootElement(doc));
        takeName = state.takeName;
        if (state.anyKey)
        {
            span[0] = state.start;
            span[1] = state.stop;
        }
        // The nodes hold copies of the library objects, the document's materials copies of the
        // effects' looks and textures copies of the images.
        // A library mesh the last of its instances took is that node's.
        for (auto& entry : state.attributes)
            if (!state.takenAttributes.count(entry.second.attribute))
                mManager->DestroyNodeAttribute(entry.second.attribute);
        for (auto& entry : state.effects) mManager->DestroyUnplacedMaterial(entry.second.material);
        for (auto& entry : state.images) mManager->DestroyUnplacedTexture(entry.second);
    }
    if (doc) xmlFreeDoc(doc);
    if (!ok)
    {
        // The status names the cause: the first message of this read that is no warning.
        DaeText reason;
        for (int i = firstMessage; i < mMessages.GetCount() && reason.empty(); ++i)
        {
            const char* text = mMessages.GetStringAt(i)->Buffer();
            if (text && *text && std::strncmp(text, "Warning", 7) != 0) reason = text;
        }
        while (!reason.empty() && reason.back() == '\n') reason.pop_back();
        Message("ERROR: Unable to parse xml/dae file\n");
        mStatus.SetErrorCodeWithText(eFileCorrupted, reason.empty() ? "ERROR: Unable to parse xml/dae file" : reason.c_str());
        return made.Keep(false);
    }
    made.Keep(true);
    // A document without animation still reads into the take: the root holds it, so that the
    // scene has the take it makes current.
    if (ZVyxNode* root = scene->GetRootNode(); root && !scene->HasTakeName(ZString("Take 001")))
        root->CreateTakeNode("Take 001");
    ZVyxTakeInfo info;
    info.mName = takeName.c_str();
    info.mLocalTimeSpan.Set(span[0], span[1]);
    info.mReferenceTimeSpan.Set(span[0], span[1]);
    scene->SetTakeInfo(info);
    scene->SetCurrentTake(takeName.c_str());
    // The renaming turns the document's "_" back into namespace marks, as our writer made them
    // before it escaped names (a marked document's names are read as they were written);
    // the root the reader makes (or finds) keeps "Vyx_Root", the name that gives it its role.
    ZDynamicArrayTemplate<ZVyxNode*> roots{4};
    ZVyxNode* top = scene->GetRootNode();
    for (int i = 0; i < top->GetChildCount(); ++i)
        if (top->GetChild(i)->GetNameWithoutPrefix() == "Vyx_Root") roots.Add(top->GetChild(i));
    if (!escapedNames) ZVyxSceneRenamer(scene).RenameFor(16);
    for (int i = 0; i < roots.GetCount(); ++i)
    {
        roots[i]->SetName("Vyx_Root", true);
        roots[i]->SetNameSpace(ZString(""));
    }
    return true;
}

ZVyxReader* CreateColladaReader(ZVyxSdkManager* manager)
{
    return ZNew<ZVyxReaderCollada>(manager);
}
} // namespace vyxplugins_200602
