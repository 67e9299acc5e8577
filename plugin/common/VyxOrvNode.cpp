/*
 * Ties SDK nodes and meshes to host data, computes vertex normals from a host polygon mesh, and
 * asks the user which node supplies shape animation. For normals, the tables are sized first, then
 * the face normals are filled, then the vertex records are built from them, either as chains by
 * smoothing group or as one average each, and numbering comes last. The dialog procedure and its
 * caller share two file-level variables, so only one such dialog can be open at a time. Nodes and
 * meshes free the attached data they own.
 */
#include "plugin/common/VyxOrvNode.h"

#include "plugin/host/ModuleDialogs.h"
#include "plugin/options/VyxOrvUserParams.h"

#include <cmath>
#include <cstring>

namespace vyxplugins_200602
{
namespace
{
using namespace vyxplatform;

// The tolerance is absolute for each element, not scaled to its size: near 1000 adjacent floats
// are about 6e-5 apart, so there the smallest change counts.
bool TransformsDiffer(const orvhost::Matrix3& a, const orvhost::Matrix3& b)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            if (std::fabs(a.m[r][c] - b.m[r][c]) > 1e-6f) return true;
    return false;
}

void Normalise(float v[3])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f)
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
}

// A face that adds to its vertices: three corners or more, all of them vertices of the mesh.
bool FaceCounts(const orvhost::MNMesh& mesh, const orvhost::MNFace& face)
{
    // The size test lets the later loops index vtx up to deg without checking again.
    if (face.deg < 3 || int(face.vtx.size()) < face.deg) return false;
    for (int i = 0; i < face.deg; ++i)
        if (face.vtx[size_t(i)] < 0 || face.vtx[size_t(i)] >= mesh.VNum()) return false;
    return true;
}

// The face's normal: the normalised (b - a) x (c - b) of its first three corners; zero for a
// face that does not count.
VyxOrvFaceNormal FaceNormal(const orvhost::MNMesh& mesh, const orvhost::MNFace& face)
{
    VyxOrvFaceNormal n{{0, 0, 0}};
    if (!FaceCounts(mesh, face)) return n;
    const orvhost::Point3& a = mesh.V(face.vtx[0])->p;
    const orvhost::Point3& b = mesh.V(face.vtx[1])->p;
    const orvhost::Point3& c = mesh.V(face.vtx[2])->p;
    // Corners (0,0,0), (1,0,0), (1,1,0) give edges (1,0,0) and (0,1,0) and the normal (0,0,1).
    // Three corners in a line give zero, whatever the remaining corners are.
    const float u[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const float v[3] = {c.x - b.x, c.y - b.y, c.z - b.z};
    n.normal[0] = u[1] * v[2] - u[2] * v[1];
    n.normal[1] = u[2] * v[0] - u[0] * v[2];
    n.normal[2] = u[0] * v[1] - u[1] * v[0];
    Normalise(n.normal);
    return n;
}

// The vertex's first face fills the head; a later one joins the first record sharing a group bit,
// or is appended. A record's groups are not widened by a merge, so face order matters: with groups
// 1, 3, 2, the second face joins record 1, yet the third gets a record of its own. A later face
// with groups 0 matches nothing and is always appended.
void MergeSmoothed(VyxOrvVertexNormalTable& table, int vertex, const float normal[3], uint32_t groups, bool& ok)
{
    VyxOrvVertexNormal* record = table.GetRecord(vertex);
    if (!record->initialized) {
        std::memcpy(record->normal, normal, sizeof record->normal);
        record->smoothingGroups = groups;
        record->initialized = true;
        return;
    }
    int at = vertex;
    for (;;) {
        record = table.GetRecord(at);
        if (record->smoothingGroups & groups) {
            for (int i = 0; i < 3; ++i)
                record->normal[i] += normal[i];
            // Renormalising after each face makes this a running blend in which later faces weigh
            // more, not an equal average.
            Normalise(record->normal);
            return;
        }
        if (record->next < 0) break;
        at = record->next;
    }
    if (table.Append(at, normal, groups) < 0) ok = false;
}

bool ComputeAveraged(const orvhost::MNMesh& mesh, VyxOrvVertexNormalTable& table,
                     const VyxOrvFaceNormalTable& faceNormals)
{
    // The faces of each vertex, gathered once: offsets into one list of face indices.
    const int vertices = mesh.VNum();
    ZDynamicArrayTemplate<int> first(1024), faces(1024);
    if (first.SetCount(vertices + 1) != vertices + 1) return false;
    for (int f = 0; f < mesh.FNum(); ++f) {
        const orvhost::MNFace& face = *mesh.F(f);
        if (!FaceCounts(mesh, face)) continue;
        for (int i = 0; i < face.deg; ++i)
            ++first[face.vtx[size_t(i)] + 1];
    }
    // Turns the counts into start offsets: for 2, 0 and 3 faces, {0, 2, 0, 3} becomes {0, 2, 2,
    // 5}, and vertex v owns the range from first[v] up to first[v + 1].
    for (int v = 0; v < vertices; ++v)
        first[v + 1] += first[v];
    if (faces.SetCount(first[vertices]) != first[vertices]) return false;
    // Separate write cursors, because first must keep the range starts for the averaging loop.
    ZDynamicArrayTemplate<int> fill(first);
    for (int f = 0; f < mesh.FNum(); ++f) {
        const orvhost::MNFace& face = *mesh.F(f);
        if (!FaceCounts(mesh, face)) continue;
        for (int i = 0; i < face.deg; ++i)
            faces[fill[face.vtx[size_t(i)]]++] = f;
    }
    ZDynamicArrayTemplate<VyxOrvFaceNormal> distinct(64);
    for (int v = 0; v < vertices; ++v) {
        distinct.Empty();
        for (int k = first[v]; k < first[v + 1]; ++k) {
            const VyxOrvFaceNormal& n = faceNormals[faces[k]];
            bool seen = false;
            // Equal normals count once, so a flat side cut into two triangles does not pull a cube
            // corner's normal towards it. The comparison is exact; nearly equal normals count
            // separately.
            for (const VyxOrvFaceNormal& d : distinct)
                seen = seen || (d.normal[0] == n.normal[0] && d.normal[1] == n.normal[1] && d.normal[2] == n.normal[2]);
            if (!seen && distinct.Add(n) < 0) return false;
        }
        if (distinct.GetCount() == 0) continue;
        float sum[3] = {0, 0, 0};
        for (const VyxOrvFaceNormal& d : distinct)
            for (int i = 0; i < 3; ++i)
                sum[i] += d.normal[i];
        // Opposite normals such as (0,0,1) and (0,0,-1) cancel out; the normal of the
        // lowest-numbered face is used instead.
        if (std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]) < 1.1920929e-7f)
            std::memcpy(sum, distinct[0].normal, sizeof sum);
        Normalise(sum);
        VyxOrvVertexNormal* record = table.GetRecord(v);
        std::memcpy(record->normal, sum, sizeof sum);
        record->initialized = true;
    }
    return true;
}

// The open shape-node dialog's list and the index chosen.
const VyxOrvShapeNodeList* gShapeNodes = nullptr;
int gShapeNodeChoice = 0;

constexpr char kShapeNodeText[] =
    "As explained during the export process, the nurbscomponents are exported as multiple nurbs node in VYX.  If "
    "the shape animationdata is different from a component nurbs node to another, it will be necessaryto choose "
    "the node from which we will import shape animation in the correspondingOrv nurbs node (which is a single node "
    "containing all nurbs elements).";
} // namespace

VyxOrvNode::VyxOrvNode(ZVyxSdkManager* manager, const char* name) : ZVyxNode(manager, name) {}

VyxOrvNode::~VyxOrvNode()
{
    if (mOwnsCharacterData) delete mCharacterData;
}

orvhost::INode* VyxOrvNode::SetHostNode(orvhost::INode* node)
{
    orvhost::INode* previous = mHostNode;
    mHostNode = node;
    return previous;
}

// Null drops the import node but leaves the host node bound.
orvhost::ImpNode* VyxOrvNode::SetImpNode(orvhost::ImpNode* node)
{
    orvhost::ImpNode* previous = mImpNode;
    mImpNode = node;
    if (node) SetHostNode(node->GetINode());
    return previous;
}

// Each call compares only with the transform kept just before, so a third call that repeats the
// second clears the conflict. Null clears it too.
void VyxOrvNode::SetInitTM(const orvhost::Matrix3* transform)
{
    mTransformConflict = false;
    if (mHasInitTM && transform && TransformsDiffer(mInitTM, *transform)) mTransformConflict = true;
    mHasInitTM = transform != nullptr;
    if (transform) mInitTM = *transform;
}

void VyxOrvNode::SetCharacterData(VyxOrvCharacterData* data, bool owned)
{
    // Setting the same pointer again changes only who owns it.
    if (mCharacterData != data && mOwnsCharacterData) delete mCharacterData;
    mCharacterData = data;
    mOwnsCharacterData = owned;
}

bool VyxOrvVertexNormalTable::Reset(int vertexCount)
{
    mRecords.Empty();
    mVertexCount = 0;
    if (vertexCount < 0 || mRecords.SetCount(vertexCount) != vertexCount) return false;
    // The link must be -1, since 0 would chain the record to vertex 0's head.
    for (VyxOrvVertexNormal& r : mRecords)
        r = VyxOrvVertexNormal{{0, 0, 0}, 0, -1, false, 0};
    mVertexCount = vertexCount;
    return true;
}

int VyxOrvVertexNormalTable::Append(int last, const float normal[3], uint32_t smoothingGroups)
{
    if (!mRecords.IsValidIndex(last)) return -1;
    const VyxOrvVertexNormal record{{normal[0], normal[1], normal[2]}, smoothingGroups, -1, true, 0};
    const int count = mRecords.GetCount();
    if (count == mRecords.GetCapacity() && count >= 1024) mRecords.SetCapacity(count * 2);
    const int at = mRecords.Add(record);
    // Linked by index and only after Add succeeded: Add may move the records, and a failure leaves
    // the chain as it was.
    if (at >= 0) mRecords[last].next = at;
    return at;
}

// With three vertices and an extra record 3 on vertex 0, records 0, 3, 1, 2 get the numbers 0, 1,
// 2, 3.
void VyxOrvVertexNormalTable::Number()
{
    int index = 0;
    for (int v = 0; v < mVertexCount; ++v)
        for (int at = v; at >= 0; at = mRecords[at].next)
            mRecords[at].index = index++;
}

VyxOrvMesh::VyxOrvMesh(ZVyxSdkManager* manager) : ZVyxMesh(manager) {}

VyxOrvMesh::~VyxOrvMesh()
{
    delete mVertexNormals;
    delete mFaceNormals;
}

void VyxOrvMesh::SetVertexNormals(VyxOrvVertexNormalTable* table)
{
    if (table != mVertexNormals) delete mVertexNormals;
    mVertexNormals = table;
}

void VyxOrvMesh::SetFaceNormals(VyxOrvFaceNormalTable* table)
{
    if (table != mFaceNormals) delete mFaceNormals;
    mFaceNormals = table;
}

bool ComputeVertexNormals(const orvhost::MNMesh& mesh, VyxOrvVertexNormalTable& vertexNormals,
                          VyxOrvFaceNormalTable& faceNormals, bool smoothingGroups)
{
    if (!vertexNormals.Reset(mesh.VNum())) return false;
    faceNormals.Empty();
    if (faceNormals.SetCount(mesh.FNum()) != mesh.FNum()) return false;
    // Faces that do not count still take a slot, so the table can be indexed by face number.
    for (int f = 0; f < mesh.FNum(); ++f)
        faceNormals[f] = FaceNormal(mesh, *mesh.F(f));
    bool ok = true;
    if (smoothingGroups) {
        for (int f = 0; f < mesh.FNum() && ok; ++f) {
            const orvhost::MNFace& face = *mesh.F(f);
            if (!FaceCounts(mesh, face)) continue;
            for (int i = 0; i < face.deg; ++i)
                MergeSmoothed(vertexNormals, face.vtx[size_t(i)], faceNormals[f].normal, face.smGroup, ok);
        }
    } else {
        ok = ComputeAveraged(mesh, vertexNormals, faceNormals);
    }
    // Needs finished chains, as a later append would shift the numbers of the vertices after it.
    vertexNormals.Number();
    return ok;
}

bool ComputeVertexNormals(const orvhost::MNMesh& mesh, VyxOrvVertexNormalTable& vertexNormals,
                          VyxOrvFaceNormalTable& faceNormals, const VyxOrvUserParams& params)
{
    // The option switched on selects chains by smoothing group; off selects one average per
    // vertex.
    return ComputeVertexNormals(mesh, vertexNormals, faceNormals, params.GetBool(kExportGeomNormalPerPoly));
}

void VyxOrvShapeNodeList::Add(ZVyxNode* node)
{
    for (ZVyxNode* n : mNodes)
        if (n == node) return;
    mNodes.Add(node);
}

ZVyxNode* ChooseShapeNode(const VyxOrvShapeNodeList& nodes, HINSTANCE instance, HWND parent)
{
    if (nodes.GetCount() == 0) return nullptr;
    // Reset before the dialog opens, so closing it without a choice yields the first node and not
    // an earlier dialog's choice.
    gShapeNodeChoice = 0;
    DialogBoxParamA(instance, kShapeNodeDialog, parent, ShapeNodeDialogProc, reinterpret_cast<LPARAM>(&nodes));
    gShapeNodes = nullptr;
    ZVyxNode* chosen = nodes.GetAt(gShapeNodeChoice);
    return chosen ? chosen : nodes.GetAt(0);
}

INT_PTR ShapeNodeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        gShapeNodes = reinterpret_cast<const VyxOrvShapeNodeList*>(lParam);
        SetDlgItemTextA(dialog, kShapeNodeDescription, kShapeNodeText);
        // The position in the combo box is later used as the index into the node list, so the box
        // must keep the order of insertion.
        for (int i = 0; gShapeNodes && i < gShapeNodes->GetCount(); ++i)
            SendDlgItemMessageA(dialog, kShapeNodeList, CB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(gShapeNodes->GetAt(i)->GetName()));
        SendDlgItemMessageA(dialog, kShapeNodeList, CB_SETCURSEL, 0, 0);
        return 1;
    }
    if (message == WM_COMMAND && int(wParam & 0xFFFF) == IDOK) {
        const LPARAM selected = SendDlgItemMessageA(dialog, kShapeNodeList, CB_GETCURSEL, 0, 0);
        // CB_GETCURSEL answers -1 when nothing is selected, which becomes the first node.
        gShapeNodeChoice = selected >= 0 ? int(selected) : 0;
        EndDialog(dialog, IDOK);
        return 1;
    }
    return 0;
}
} // namespace vyxplugins_200602
