// Morph and envelope export: the used channels of a host morph modifier as shapes of the node's
// mesh, and a host skin as links with their bones, weights and bind matrices. Every index the
// host gives (points, bones) is checked against the arrays it reaches.
#include "plugin/export/VyxOrvExport.h"
#include "plugin/common/VyxOrvKeyChannels.h"

#include "host/HostModifiers.h"
#include "plugin/host/HostUtilities.h"
#include "plugin/common/VyxOrvNode.h"
#include "plugin/options/VyxOrvUserParams.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxShape.h"

#include <vector>

namespace vyxplugins_200602
{
namespace
{
using orvhost::Matrix3;
using vyxplugins_200602_ZBaselib::ZgeAffineMatrix;
using vyxplugins_200602_ZBaselib::ZgeMatrix;

// Nodes in pre-order (a node, then its children in order).
template <typename Visit> void DeformerWalk(ZVyxNode* root, Visit&& visit)
{
    // An explicit stack stands in for recursion. Children are pushed last to first so that the
    // first is popped next: for a root with children A and B the stack gets B, then A, so A and
    // its whole subtree are visited before B. The child count is read after the visit, so children
    // a visitor adds are walked too. The root must not be null.
    std::vector<ZVyxNode*> work{root};
    while (!work.empty()) {
        ZVyxNode* node = work.back();
        work.pop_back();
        visit(node);
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            work.push_back(node->GetChild(i));
    }
}

// The attribute's type tag decides the downcast, so a node with no attribute, or with another
// kind, gives null. Callers use the result both as the test for a mesh and as the mesh itself.
ZVyxMesh* DeformerMesh(ZVyxNode* node)
{
    ZVyxNodeAttribute* attribute = node->GetNodeAttribute();
    return attribute && attribute->GetAttributeType() == ZVyxNodeAttribute::eMESH ? static_cast<ZVyxMesh*>(attribute)
                                                                                  : nullptr;
}

ZgeAffineMatrix DeformerAffine(const Matrix3& m)
{
    ZgeMatrix z;
    HostToZgeMatrix(z, m);
    return ZgeAffineMatrix(z);
}
} // namespace

// Matrices here compose left to right, so the root's transform is applied after m. Both bind
// matrices of a link must pass through this, or bone and mesh would be placed in different spaces.
// Without a root node m comes back unchanged.
Matrix3 VyxOrvExport::Rooted(const Matrix3& m)
{
    if (!mRootNode) return m;
    Matrix3 root;
    ZgeToHostMatrix(root, ZgeMatrix(mRootNode->GetGlobalFromDefaultTake(0)));
    return m * root;
}

// Needs the meshes to be in place already, because a node is picked by its mesh attribute. The
// cast relies on the tree holding VyxOrvNode objects. What ExportMorphs returns is dropped, so one
// node without morphs does not stop the walk.
bool VyxOrvExport::ExportMorphTree(ZVyxNode* root)
{
    DeformerWalk(root, [this](ZVyxNode* node) {
        auto* orv = static_cast<VyxOrvNode*>(node);
        if (DeformerMesh(node) && orv->GetHostNode()) ExportMorphs(orv, orv->GetHostNode());
    });
    return true;
}

// Returns false when the node has no morph modifier or no attribute to hang shapes on. The running
// shape number is handed down so that the weight can be looked up by index on the geometry.
bool VyxOrvExport::ExportMorphs(VyxOrvNode* node, INode* hostNode)
{
    auto* morph = dynamic_cast<orvhost::MorphModifier*>(FindModifier(hostNode, orvhost::kMorphModifierClass));
    if (!morph || !node->GetNodeAttribute()) return false;
    const ZString nodeName = node->GetNameWithoutPrefix();
    int shape = 0;
    for (const orvhost::MorphChannel& channel : morph->channels) {
        // Unused channels take no number: with channels 0 and 2 in use, the indices passed on are
        // 0 and 1.
        if (!channel.inUse) continue;
        ZString name(channel.name.c_str());
        // A channel name that begins with the node's own name gets an "s" in front: on node Head,
        // HeadSmile becomes sHeadSmile, while SmileHead stays as it is.
        if (name.Find(nodeName.Buffer(), 0) == 0) name = ZString("s") + name;
        if (IsNurbsObject(hostNode, mCurrentTime))
            ExportNurbsShape(node, name.Buffer(), channel, shape);
        else
            ExportMeshShape(node, name.Buffer(), channel, shape);
        ++shape;
    }
    return true;
}

// The shape joins the mesh first, then gets points, normals and finally its weight. A node without
// a mesh, or a shape that cannot be created, also returns true but exports nothing.
bool VyxOrvExport::ExportMeshShape(VyxOrvNode* node, const char* name, const orvhost::MorphChannel& channel, int index)
{
    auto* mesh = static_cast<VyxOrvMesh*>(DeformerMesh(node));
    ZVyxShape* shape = mesh ? mManager.CreateShape() : nullptr;
    if (!shape) return true;
    mesh->AddShape(shape, name);
    INode* host = node->GetHostNode();
    // Target points into the mesh's space: object, less node, less the geometric offset.
    Matrix3 geometric;
    ZgeToHostMatrix(geometric, ZgeMatrix(ZgeAffineMatrix(node->GetGeometricTranslation(0), node->GetGeometricRotation(0),
                                                         node->GetGeometricScaling(0))));
    // Read left to right: object space to world, world to node, then the geometric offset taken
    // off. With the node at x = 10, the object at x = 12 and a geometric translation of 2, a
    // target point at 0 goes to 12, to 2 and back to 0.
    const Matrix3 m =
        host->GetObjectTM(mCurrentTime) * orvhost::Inverse(host->GetNodeTM(mCurrentTime)) * orvhost::Inverse(geometric);
    const int points = int(channel.points.size());
    // ExportMesh leaves this table on a mesh only when normals split its vertices. Host vertex
    // numbers and control point numbers then differ, so the shape is sized by the mesh and filled
    // through the table.
    if (const VyxOrvVertexNormalTable* table = mesh->GetVertexNormals()) {
        shape->InitControlPoints(mesh->GetControlPointCount());
        // A target of another point count is reported; only the points both have are read.
        if (points != table->GetVertexCount()) mWarnings->AddObjectDetail(eWarningGeometry, node);
        ZgeTVector* out = shape->GetControlPoints();
        // With 8 target points and 10 table vertices, vertices 0 to 7 are written and the loop
        // leaves the control points of 8 and 9 alone.
        const int shared = std::min(points, table->GetVertexCount());
        for (int i = 0; i < shared; ++i) {
            const orvhost::Point3 p = m.Transform(channel.points[size_t(i)]);
            // Each copy of a split vertex takes the same target position. If one were left out,
            // the surface would tear open along the hard edge when the shape is applied.
            for (const VyxOrvVertexNormal* r = table->GetHead(i); r; r = table->GetNext(*r))
                if (r->index >= 0 && r->index < shape->GetControlPointCount())
                    out[r->index] = ZgeTVector(p.x, p.y, p.z, 1.0);
        }
    } else {
        // Unsplit, host vertex i is control point i, so the target's points go across one to one.
        shape->InitControlPoints(points);
        ZgeTVector* out = shape->GetControlPoints();
        for (int i = 0; i < points; ++i) {
            const orvhost::Point3 p = m.Transform(channel.points[size_t(i)]);
            out[i] = ZgeTVector(p.x, p.y, p.z, 1.0);
        }
    }
    // The shape carries the base mesh's normals.
    for (int l = 0; l < mesh->GetLayerCount(); ++l) {
        const ZVyxLayerElementNormal* from = mesh->GetLayer(l)->GetNormals();
        // The layer is created before the test for normals, so a mesh layer without normals still
        // gets its counterpart in the shape.
        ZVyxLayer* layer = shape->GetLayer(shape->CreateLayer());
        if (!from || !layer) continue;
        ZVyxLayerElementNormal* to = layer->SetNormals(new ZVyxLayerElementNormal);
        to->SetMappingMode(from->GetMappingMode());
        to->SetReferenceMode(from->GetReferenceMode());
        for (int i = 0; i < from->GetDirectArray().GetCount(); ++i)
            to->GetDirectArray().Add(from->GetDirectArray()[i]);
        // The index array is copied for the two indexed reference modes, where the direct array
        // alone would not say which normal belongs to which element.
        if (from->GetReferenceMode() == eINDEX || from->GetReferenceMode() == eINDEX_TO_DIRECT)
            for (int i = 0; i < from->GetIndexArray().GetCount(); ++i)
                to->GetIndexArray().Add(from->GetIndexArray()[i]);
    }
    // This comes after AddShape because the weight's curve and property are found through the
    // shape's index on the geometry.
    ExportShapeWeight(node, channel, index);
    return true;
}

// Unlike the mesh path, this reads the surface from the channel's target node, so a channel
// without a target is reported and given up. The result tells whether at least one control vertex
// was read.
bool VyxOrvExport::ExportNurbsShape(VyxOrvNode* node, const char* name, const orvhost::MorphChannel& channel, int index)
{
    if (!channel.target) {
        mWarnings->AddObjectDetail(eWarningNurbsMorphExport, node);
        return false;
    }
    const orvhost::ObjectState state = orvhost::EvalWorldState(channel.target, mCurrentTime);
    orvhost::NURBSSet set;
    if (!orvhost::GetNURBSSet(state.obj, mCurrentTime, set, false)) return false;
    // The surface: the only CV surface, or the first whose name the node's name holds.
    std::vector<orvhost::NURBSCVSurface*> surfaces;
    // The type must be tested before the cast, since a NURBS set can hold other kinds of object.
    // The order of the set is kept and decides ties below.
    for (int i = 0; i < set.GetNumObjects(); ++i)
        if (set.GetNURBSObject(i)->GetType() == 24)
            surfaces.push_back(static_cast<orvhost::NURBSCVSurface*>(set.GetNURBSObject(i)));
    orvhost::NURBSCVSurface* surface = surfaces.size() == 1 ? surfaces[0] : nullptr;
    // On a node named BodyArm with surfaces Leg, Arm and Body, Arm is taken because it comes first
    // among the names contained in BodyArm. If no name fits, surface stays null and no shape is
    // created.
    if (surfaces.size() > 1) {
        for (orvhost::NURBSCVSurface* s : surfaces)
            if (!surface && ZString(node->GetName()).Find(s->GetName(), 0) != -1) surface = s;
        if (surface) mWarnings->AddObjectDetail(eWarningNurbsComponentsExport, node);
    }
    auto* geometry = dynamic_cast<ZVyxGeometry*>(node->GetNodeAttribute());
    ZVyxShape* shape = surface && geometry ? mManager.CreateShape() : nullptr;
    if (!shape) return false;
    geometry->AddShape(shape, name);
    const int nu = surface->GetNumUCVs(), nv = surface->GetNumVCVs();
    // A closed direction has a border one control vertex wide at either end. The loops below skip
    // it, and it is filled with copies of its inner neighbours.
    const int cu = surface->IsClosedInU() ? 1 : 0, cv = surface->IsClosedInV() ? 1 : 0;
    shape->InitControlPoints(nu * nv);
    ZgeTVector* out = shape->GetControlPoints();
    const int count = shape->GetControlPointCount();
    bool written = false;
    // Positions as they are; a closed direction repeats its seam.
    auto put = [&](int at, const ZgeTVector& p) {
        // Writes outside the shape's actual point count are dropped, so a shape that got fewer
        // points than asked for is not overrun.
        if (at >= 0 && at < count) out[at] = p;
    };
    for (int v = cv; v <= nv - cv - 1; ++v)
        for (int u = cu; u <= nu - cu - 1; ++u) {
            const orvhost::NURBSControlVertex* vertex = surface->GetCV(u, v);
            // A control vertex the host does not return leaves its point unwritten and does not
            // count towards the result.
            if (!vertex) continue;
            double x, y, z, w;
            vertex->GetPosition(mCurrentTime, x, y, z);
            vertex->GetWeight(mCurrentTime, w);
            // The rational weight travels as the fourth component, and the position is not
            // multiplied by it.
            const ZgeTVector p(x, y, z, w);
            put(v * nu + u, p);
            written = true;
            // With nv = 5 and V closed, v runs from 1 to 3: row 1 is also written to row 0, and
            // row 3 to row 4. Columns are treated the same way below when U is closed.
            if (cv && v == 1)
                put(u, p);
            else if (cv && v == nv - 2)
                put((v + 1) * nu + u, p);
            if (cu && u == 1)
                put(v * nu, p);
            else if (cu && u == nu - 2)
                put(v * nu + u + 1, p);
        }
    ExportShapeWeight(node, channel, index);
    return written;
}

// There are two exclusive paths: an animated weight goes to the animation exporter, a plain one is
// stored as a constant on the default take's curve and on the shape's property.
void VyxOrvExport::ExportShapeWeight(VyxOrvNode* node, const orvhost::MorphChannel& channel, int shapeIndex)
{
    if (channel.weightController) {
        VyxOrvAnimation animation(mHost, &mManager, mWarnings, *mParams);
        animation.ExportShapeWeight(node, channel.weightController.get(), shapeIndex);
        return;
    }
    // Without a controller the channel's own weight is the shape's value.
    auto* geometry = dynamic_cast<ZVyxGeometry*>(node->GetNodeAttribute());
    ZFCurve* curve = geometry ? geometry->GetShapeChannelCurve(node->GetDefaultTakeNode(), shapeIndex) : nullptr;
    // Without a curve the property is left alone as well, so the two do not end up holding
    // different values.
    if (!curve) return;
    SetCurveColorByIndex(*curve, shapeIndex);
    curve->SetValue(channel.weight);
    // The shape's property carries the value the file reads back as the default take's.
    ZObject* properties = node->GetPropertyHandler();
    const char* shapeName = geometry->GetShapeName(shapeIndex);
    // The property is found by the shape's name, so the shape must already be on the geometry
    // under its final name.
    if (ZProperty* property = properties && shapeName ? properties->FindProperty(shapeName) : nullptr)
        property->SetValueAsDouble(channel.weight);
}

// Carnix has precedence. The skin is tried only where ExportCarnixEnvelope returns false, so a
// node that carries both modifiers does not get two sets of links.
bool VyxOrvExport::ExportEnvelopeTree(ZVyxNode* root)
{
    DeformerWalk(root, [this](ZVyxNode* node) {
        auto* orv = static_cast<VyxOrvNode*>(node);
        if (DeformerMesh(node) && orv->GetHostNode() && !ExportCarnixEnvelope(orv->GetHostNode()))
            ExportSkinEnvelope(orv, orv->GetHostNode());
    });
    return true;
}

// Works in three passes: bind matrices for the bones, links for the bones that points name, then
// weights. Links must exist before the weight pass, which skips a bone whose slot is empty.
void VyxOrvExport::ExportSkinEnvelope(VyxOrvNode* node, INode* hostNode)
{
    auto* mesh = static_cast<VyxOrvMesh*>(DeformerMesh(node));
    const VyxOrvVertexNormalTable* table = mesh ? mesh->GetVertexNormals() : nullptr;
    Modifier* modifier = FindModifier(hostNode, orvhost::kSkinModifierClass);
    auto* skin = static_cast<orvhost::ISkin*>(orvhost::GetModifierInterface(modifier, orvhost::kSkinInterface));
    orvhost::ISkinContextData* context = skin ? skin->GetContextInterface(hostNode) : nullptr;
    if (!mesh || !context) return;
    const int boneCount = skin->GetNumBones();
    // These three vectors run in parallel, indexed by the skin's bone number. A slot stays null
    // until a point names its bone, so a bone without points gets no link.
    std::vector<ZVyxLink*> slots(size_t(boneCount), nullptr);
    std::vector<Matrix3> boneBind(static_cast<size_t>(boneCount));
    std::vector<VyxOrvNode*> boneNodes(size_t(boneCount), nullptr);
    for (int b = 0; b < boneCount; ++b) {
        boneNodes[size_t(b)] = mManager.FindBoundNode(skin->GetBone(b));
        Matrix3 init;
        // Init transforms are the poses at binding time, not those at the current frame. They have
        // to match the pose in which the weights were assigned.
        skin->GetBoneInitTM(skin->GetBone(b), init, false);
        boneBind[size_t(b)] = Rooted(init);
        if (boneNodes[size_t(b)]) boneNodes[size_t(b)]->SetInitTM(&boneBind[size_t(b)]);
    }
    Matrix3 skinInit;
    skin->GetSkinInitTM(hostNode, skinInit, false);
    const Matrix3 skinned = Rooted(skinInit);
    node->SetInitTM(&skinned);
    const int points = context->GetNumPoints();
    bool damaged = false;
    // Links in the order points first name their bones.
    for (int i = 0; i < points; ++i)
        for (int j = 0; j < context->GetNumAssignedBones(i); ++j) {
            const int b = context->GetAssignedBone(i, j);
            // A bone number past the end marks the skin as damaged, while a negative one is passed
            // over quietly. The range test on the next line must stay ahead of the slot lookup.
            if (b >= boneCount) damaged = true;
            if (b < 0 || b >= boneCount || slots[size_t(b)]) continue;
            ZVyxLink* link = mManager.CreateLink();
            if (!link) continue;
            slots[size_t(b)] = link;
            if (VyxOrvNode* bone = boneNodes[size_t(b)]) {
                link->SetLink(bone);
                // The first matrix is the mesh's pose at binding, the second the bone's. A reader
                // combines the two to carry points from mesh space to bone space, so swapping them
                // would break the deformation.
                link->SetTransformMatrix(DeformerAffine(skinned));
                link->SetTransformLinkMatrix(DeformerAffine(boneBind[size_t(b)]));
            }
            link->SetLinkMode(ZVyxLink::eNORMALIZE);
            mesh->AddLink(link);
        }
    // Weights: with a normal table each goes to every record of its vertex.
    int read = points;
    // With 12 skin points and 10 table vertices, read becomes 10. With 14 table vertices read
    // stays 12, yet the skin still counts as damaged because the numbering no longer agrees.
    if (table && table->GetVertexCount() != points) {
        damaged = true;
        read = std::min(points, table->GetVertexCount());
    }
    if (!table) read = std::min(points, mesh->GetControlPointCount());
    damaged = damaged || read < points;
    for (int i = 0; i < read; ++i)
        for (int j = 0; j < context->GetNumAssignedBones(i); ++j) {
            const int b = context->GetAssignedBone(i, j);
            const float w = context->GetBoneWeight(i, j);
            // The test is written as a negated greater-than so that a NaN weight is dropped along
            // with the tiny ones.
            if (b < 0 || b >= boneCount || !slots[size_t(b)] || !(w > 0.0001)) continue;
            if (!table) {
                slots[size_t(b)]->AddControlPointIndex(i, w);
                continue;
            }
            // The weight is repeated, not divided: a vertex split in two with weight 0.6 gives 0.6
            // to both control points, so they move together.
            for (const VyxOrvVertexNormal* r = table->GetHead(i); r; r = table->GetNext(*r))
                slots[size_t(b)]->AddControlPointIndex(r->index, w);
        }
    if (damaged) mWarnings->AddObjectDetail(eWarningGeometry, node);
}
// The result says whether the node has a Carnix modifier, not whether links were made. The order
// is fixed: collecting fills the map that the link and weight steps read, and the context is
// released after its last use.
bool VyxOrvExport::ExportCarnixEnvelope(INode* hostNode)
{
    Modifier* modifier = FindModifier(hostNode, orvhost::kCarnixModifierClass);
    auto* carnix = static_cast<orvhost::CarnixModifier*>(orvhost::GetModifierInterface(modifier, orvhost::kCarnixExportInterface));
    if (!carnix) return false;
    orvhost::CarnixModifier* context = carnix->GetContext(hostNode);
    if (!context) return true; // no context: neither path
    CarnixBones bones;
    CollectCarnixBones(*context, bones);
    ExportCarnixLinks(hostNode, *carnix, bones);
    ExportCarnixWeights(hostNode, *context, bones);
    carnix->ReleaseContext(context);
    return true;
}

// Gathers each bone once, keyed by its scene node's name, however many vertices name it. A type 1
// vertex gives a single bone and type 5 a list; other types add none.
bool VyxOrvExport::CollectCarnixBones(orvhost::CarnixModifier& context, CarnixBones& bones)
{
    context.SetRigidVertices(true);
    for (int i = 0; i < context.GetNumVertices(); ++i) {
        orvhost::CarnixVertex* vertex = context.GetVertexInterface(i);
        if (!vertex) continue;
        std::vector<INode*> named;
        if (vertex->GetType() == 1) named.push_back(vertex->GetBone());
        if (vertex->GetType() == 5)
            for (int j = 0; j < vertex->GetNumBones(); ++j)
                named.push_back(vertex->GetBone(j));
        for (INode* bone : named) {
            // A bone whose node was left out of the scene has no key: it gets no link.
            VyxOrvNode* bound = bone ? mManager.FindBoundNode(bone) : nullptr;
            if (!bound) continue;
            const std::string key = bound->GetNameWithoutPrefix().Buffer();
            if (!bones.count(key)) bones[key] = {bone, mManager.CreateLink()};
        }
        // The skips above leave only the inner loop, so every vertex obtained here is released
        // before the next one is asked for.
        context.ReleaseVertexInterface(vertex);
    }
    return true;
}

// Starts from the pose at the current time, which the modifier's stored pose replaces when the
// bind pose option is on. Scale is removed before the root is applied, so any scale of the root
// itself remains.
Matrix3 VyxOrvExport::CarnixBindTransform(INode* node, orvhost::CarnixModifier& carnix)
{
    Matrix3 m = node->GetNodeTM(mCurrentTime);
    if (mParams->GetBool(kExportBindPose)) carnix.GetInitNodeTM(node, m);
    if (IsWalkonController(GetEffectiveTMController(node))) m = RemoveScale(m);
    return Rooted(m);
}

bool VyxOrvExport::ExportCarnixLinks(INode* hostNode, orvhost::CarnixModifier& carnix, CarnixBones& bones)
{
    for (auto& [key, entry] : bones) {
        VyxOrvNode* bone = mManager.FindBoundNode(entry.first);
        ZVyxLink* link = entry.second;
        if (!bone || !link) continue;
        link->SetLinkMode(ZVyxLink::eNORMALIZE);
        // The skinned node is looked up by its host name, as in ExportCarnixWeights. If it is not
        // found under that name, the link stays unattached.
        auto* skinned = static_cast<VyxOrvNode*>(mManager.FindNode(hostNode->GetName().c_str()));
        if (!skinned) continue;
        link->SetLink(bone);
        if (ZVyxGeometry* geometry = dynamic_cast<ZVyxGeometry*>(skinned->GetNodeAttribute())) geometry->AddLink(link);
        // Bone and mesh both go through CarnixBindTransform, so the bind pose option affects them
        // alike and their relative placement holds.
        const Matrix3 b = CarnixBindTransform(entry.first, carnix);
        link->SetTransformLinkMatrix(DeformerAffine(b));
        bone->SetInitTM(&b);
        const Matrix3 s = CarnixBindTransform(hostNode, carnix);
        link->SetTransformMatrix(DeformerAffine(s));
        skinned->SetInitTM(&s);
    }
    return true;
}

// Reads the vertices a second time, now that the links exist. Weights go out as the host gives
// them, without the small-weight cutoff of the skin path.
bool VyxOrvExport::ExportCarnixWeights(INode* hostNode, orvhost::CarnixModifier& context, CarnixBones& bones)
{
    auto* skinned = static_cast<VyxOrvNode*>(mManager.FindNode(hostNode->GetName().c_str()));
    auto* mesh = skinned ? static_cast<VyxOrvMesh*>(DeformerMesh(skinned)) : nullptr;
    if (!mesh) return true; // renamed away or no mesh: no weights
    const VyxOrvVertexNormalTable* table = mesh->GetVertexNormals();
    const int points = table ? table->GetVertexCount() : mesh->GetControlPointCount();
    bool damaged = false;
    // Finds the link by the same name key that CollectCarnixBones used, so a change to the key
    // must be made in both places. A bone without an entry is ignored and does not count as
    // damage.
    auto add = [&](INode* bone, int i, double weight) {
        VyxOrvNode* bound = bone ? mManager.FindBoundNode(bone) : nullptr;
        auto found = bound ? bones.find(bound->GetNameWithoutPrefix().Buffer()) : bones.end();
        if (found == bones.end()) return;
        if (i >= points) {
            damaged = true;
            return;
        }
        if (!table) {
            found->second.second->AddControlPointIndex(i, weight);
            return;
        }
        // As with the skin, each copy of a split vertex receives the full weight.
        for (const VyxOrvVertexNormal* r = table->GetHead(i); r; r = table->GetNext(*r))
            found->second.second->AddControlPointIndex(r->index, weight);
    };
    for (int i = 0; i < context.GetNumVertices(); ++i) {
        orvhost::CarnixVertex* vertex = context.GetVertexInterface(i);
        if (!vertex) continue;
        // A single-bone vertex has no stored weight to read and follows its bone completely.
        if (vertex->GetType() == 1) add(vertex->GetBone(), i, 1.0);
        if (vertex->GetType() == 5)
            for (int j = 0; j < vertex->GetNumBones(); ++j)
                add(vertex->GetBone(j), i, vertex->GetWeight(j));
        context.ReleaseVertexInterface(vertex);
    }
    if (damaged) mWarnings->AddObjectDetail(eWarningGeometry, skinned);
    return true;
}
} // namespace vyxplugins_200602
