/*
 * Moves mesh points for three modifiers and hands out the skin and Carnix interfaces by id. In the
 * skin, bones are registered first, since weights refer to them by index. Both bone-driven
 * modifiers take a point from object space to its bind world place, through the bones' moves since
 * bind, and back through the inverse of the node's current object transform. The morph works on
 * the mesh's own coordinates alone, adding weighted offsets towards its targets.
 */
#include "host/HostModifiers.h"
#include "host/HostAnimControl.h"

#include <algorithm>

namespace orvhost
{
void* GetModifierInterface(Modifier* modifier, uint32_t id)
{
    auto* skin = dynamic_cast<SkinModifier*>(modifier);
    // The cast to the interface comes before the conversion to void*, because the skin's base
    // classes sit at different addresses. A caller must cast the result back to exactly the type
    // returned for that id.
    if (skin && id == kSkinInterface) return static_cast<ISkin*>(skin);
    if (skin && id == kSkinImportInterface) return static_cast<ISkinImportData*>(skin);
    auto* carnix = dynamic_cast<CarnixModifier*>(modifier);
    if (carnix && (id == kCarnixExportInterface || id == kCarnixImportInterface)) return carnix;
    return nullptr;
}

void SkinModifier::Deform(INode* node, TimeValue t, MNMesh& mesh) const
{
    // Linear blend: each point in its bind world place, carried by each bone's move since bind,
    // back into the object's space now.
    std::vector<Matrix3> moves(bones.size());
    // Read left to right: from the world into the bone's bind space, then out to the world at t. A
    // bone that has not moved since bind gives the identity and leaves the point alone.
    for (size_t b = 0; b < bones.size(); ++b)
        moves[b] = Inverse(boneInitTMs[b]) * bones[b]->GetNodeTM(t);
    const Matrix3 back = Inverse(node->GetObjectTM(t));
    const int count = std::min(mesh.VNum(), GetNumPoints());
    for (int i = 0; i < count; ++i) {
        const Point3 bind = baseTM.Transform(mesh.V(i)->p);
        Point3 sum;
        float total = 0;
        for (const auto& [bone, w] : points[size_t(i)]) {
            const Point3 p = moves[size_t(bone)].Transform(bind);
            sum = Point3(sum.x + w * p.x, sum.y + w * p.y, sum.z + w * p.z);
            total += w;
        }
        // Dividing by the total means weights need not add up to 1: weights 1 and 3 count as 0.25
        // and 0.75. A point with no bones keeps its position.
        if (total > 0) mesh.V(i)->p = back.Transform(Point3(sum.x / total, sum.y / total, sum.z / total));
    }
}

bool SkinModifier::GetBoneInitTM(INode* bone, Matrix3& out, bool) const
{
    auto found = std::find(bones.begin(), bones.end(), bone);
    if (found == bones.end()) return false;
    out = boneInitTMs[size_t(found - bones.begin())];
    return true;
}

bool SkinModifier::GetSkinInitTM(INode*, Matrix3& out, bool) const
{
    out = baseTM;
    return true;
}

bool SkinModifier::AddBoneEx(INode* bone, int)
{
    if (!bone || std::find(bones.begin(), bones.end(), bone) != bones.end()) return false;
    bones.push_back(bone);
    // Time 0 serves as the bind pose until SetBoneTm replaces it. Both lists grow together so that
    // one index serves for both.
    boneInitTMs.push_back(bone->GetNodeTM(0));
    return true;
}

bool SkinModifier::SetSkinBaseTm(INode*, const Matrix3& tm)
{
    baseTM = tm;
    return true;
}

bool SkinModifier::SetBoneTm(INode* bone, const Matrix3&, const Matrix3& nodeTm)
{
    auto found = std::find(bones.begin(), bones.end(), bone);
    if (found == bones.end()) return false;
    boneInitTMs[size_t(found - bones.begin())] = nodeTm;
    return true;
}

bool SkinModifier::AddWeights(INode*, int vertex, const std::vector<INode*>& boneList, const std::vector<float>& weights)
{
    if (vertex < 0 || boneList.size() != weights.size()) return false;
    // Collected aside first, so an unknown bone leaves the vertex's old weights as they were.
    std::vector<std::pair<int, float>> assigned;
    for (size_t k = 0; k < boneList.size(); ++k) {
        auto found = std::find(bones.begin(), bones.end(), boneList[k]);
        if (found == bones.end()) return false;
        assigned.emplace_back(int(found - bones.begin()), weights[k]);
    }
    // Setting vertex 5 on an empty skin makes six points; 0 to 4 have no bones, and Deform leaves
    // them where they are.
    if (size_t(vertex) >= points.size()) points.resize(size_t(vertex) + 1);
    points[size_t(vertex)] = std::move(assigned);
    return true;
}

int SkinModifier::GetNumAssignedBones(int point) const
{
    return point >= 0 && point < GetNumPoints() ? int(points[size_t(point)].size()) : 0;
}

int SkinModifier::GetAssignedBone(int point, int j) const
{
    if (j < 0 || j >= GetNumAssignedBones(point)) return -1;
    return points[size_t(point)][size_t(j)].first;
}

float SkinModifier::GetBoneWeight(int point, int j) const
{
    if (j < 0 || j >= GetNumAssignedBones(point)) return 0.0f;
    return points[size_t(point)][size_t(j)].second;
}

void CarnixVertex::SetBone(INode* bone)
{
    type = 1;
    bones = {bone};
    weights = {1.0f};
}

void CarnixVertex::AddBone(INode* bone, float weight, bool clearFirst)
{
    // Without clearFirst the earlier bones stay: SetBone(A) followed by AddBone(B, 1, false) holds
    // two weights of 1, which Deform blends half and half.
    if (clearFirst) {
        bones.clear();
        weights.clear();
    }
    type = 5;
    bones.push_back(bone);
    weights.push_back(weight);
}

bool CarnixModifier::GetInitNodeTM(INode* node, Matrix3& out) const
{
    for (const auto& [n, tm] : initTMs)
        if (n == node) {
            out = tm;
            return true;
        }
    // With no stored bind transform, the one at time 0 is handed out along with false; Deform
    // ignores the result and relies on this value.
    out = node ? node->GetNodeTM(0) : Matrix3();
    return false;
}

CarnixVertex* CarnixModifier::GetVertexInterface(int i)
{
    return i >= 0 && i < GetNumVertices() && i != refuseVertex ? &vertices[size_t(i)] : nullptr;
}

CarnixVertex* CarnixModifier::GetVertexInterface(int i, int type)
{
    if (i < 0 || i == refuseVertex || (type != 1 && type != 5)) return nullptr;
    // Growing the vector can move its elements, so vertex pointers handed out earlier must not be
    // used after this.
    if (size_t(i) >= vertices.size()) vertices.resize(size_t(i) + 1);
    vertices[size_t(i)].type = type;
    return &vertices[size_t(i)];
}

void CarnixModifier::Deform(INode* node, TimeValue t, MNMesh& mesh) const
{
    // As the skin: each vertex carried by its bones' moves since their bind transforms.
    Matrix3 nodeInit;
    GetInitNodeTM(node, nodeInit);
    const Matrix3 back = Inverse(node->GetObjectTM(t));
    const int count = std::min(mesh.VNum(), GetNumVertices());
    for (int i = 0; i < count; ++i) {
        const CarnixVertex& v = vertices[size_t(i)];
        const Point3 bind = nodeInit.Transform(mesh.V(i)->p);
        Point3 sum;
        float total = 0;
        for (int j = 0; j < v.GetNumBones(); ++j) {
            INode* bone = v.GetBone(j);
            if (!bone) continue;
            Matrix3 boneInit;
            GetInitNodeTM(bone, boneInit);
            const Point3 p = (Inverse(boneInit) * bone->GetNodeTM(t)).Transform(bind);
            const float w = v.GetWeight(j);
            sum = Point3(sum.x + w * p.x, sum.y + w * p.y, sum.z + w * p.z);
            total += w;
        }
        if (total > 0) mesh.V(i)->p = back.Transform(Point3(sum.x / total, sum.y / total, sum.z / total));
    }
}

void MorphModifier::Deform(INode*, TimeValue t, MNMesh& mesh) const
{
    // Offsets are measured from this copy, so one channel's move does not alter the next one's
    // offset. With a point at x 0, a target at 10 weighing 50 and one at 20 weighing 25 give 5 + 5
    // = 10.
    const std::vector<MNVert> base = mesh.v;
    for (const MorphChannel& c : channels) {
        // An animated channel weighs by its controller at t.
        const float percent = c.weightController ? GetFloat(c.weightController.get(), t) : c.weight;
        if (!c.inUse || !c.active || c.points.size() != base.size() || percent == 0.0f) continue;
        const float w = percent / 100.0f;
        for (size_t i = 0; i < base.size(); ++i) {
            Point3& p = mesh.v[i].p;
            const Point3 d = c.points[i] - base[i].p;
            p = Point3(p.x + w * d.x, p.y + w * d.y, p.z + w * d.z);
        }
    }
}
} // namespace orvhost
