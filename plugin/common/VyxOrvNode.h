#pragma once
// The plug-in's node and mesh classes: SDK nodes bound to the host nodes they were made from
// or into, with what the export decided per node, and meshes carrying the normal tables
// computed from a host polygon mesh.
#include "host/HostApp.h"
#include "host/HostMesh.h"
#include "platform/HeadlessDialogs.h"
#include "sdk/base/ZgeVector.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"

#include <cstdint>

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZgeTVector;
class VyxOrvUserParams;

// Data the character export attaches to a node.
class VyxOrvCharacterData : public ZHookAllocated
{
public:
    virtual ~VyxOrvCharacterData() = default;
};

class VyxOrvNode : public ZVyxNode
{
public:
    VyxOrvNode(ZVyxSdkManager* manager, const char* name);
    ~VyxOrvNode() override;

    orvhost::INode* GetHostNode() const { return mHostNode; }
    // The previous host node.
    orvhost::INode* SetHostNode(orvhost::INode* node);
    orvhost::ImpNode* GetImpNode() const { return mImpNode; }
    // Also binds the import node's host node; the previous import node.
    orvhost::ImpNode* SetImpNode(orvhost::ImpNode* node);
    bool HasImpNode() const { return mImpNode != nullptr; }
    bool GetExportFlag() const { return mExportFlag; }
    void SetExportFlag(bool on) { mExportFlag = on; }
    bool IsTriangulated() const { return mTriangulated; }
    void SetTriangulated(bool on) { mTriangulated = on; }
    // Keeps a copy of the transform (null forgets it); the conflict is set when a transform
    // was kept before and the new one differs from it by more than 1e-6 in some element.
    void SetInitTM(const orvhost::Matrix3* transform);
    const orvhost::Matrix3* GetInitTM() const { return mHasInitTM ? &mInitTM : nullptr; }
    bool HasTransformConflict() const { return mTransformConflict; }
    VyxOrvCharacterData* GetCharacterData() const { return mCharacterData; }
    // A different pointer held before, and owned, is deleted.
    void SetCharacterData(VyxOrvCharacterData* data, bool owned);
    bool IsWalkonBone() const { return mWalkonBone; }
    void SetWalkonBone(bool on) { mWalkonBone = on; }

    ZgeTVector mUpVector;

private:
    orvhost::ImpNode* mImpNode = nullptr;
    orvhost::INode* mHostNode = nullptr;
    bool mExportFlag = true;
    bool mTriangulated = false;
    bool mHasInitTM = false;
    orvhost::Matrix3 mInitTM;
    bool mTransformConflict = true;
    VyxOrvCharacterData* mCharacterData = nullptr;
    bool mOwnsCharacterData = false;
    bool mWalkonBone = false;
};

// One normal of a vertex, for the faces whose smoothing groups it carries.
struct VyxOrvVertexNormal
{
    float normal[3];
    uint32_t smoothingGroups;
    int next; // the next record of the vertex's chain, -1 for none
    bool initialized;
    int index;
};

// One chain of records per vertex: record v is the head of vertex v's chain; further records
// follow the heads.
class VyxOrvVertexNormalTable : public ZHookAllocated
{
public:
    // Sizes the table to the vertex count, every record cleared; false when memory ran out.
    bool Reset(int vertexCount);
    int GetVertexCount() const { return mVertexCount; }
    int GetRecordCount() const { return mRecords.GetCount(); }
    VyxOrvVertexNormal* GetRecord(int i) { return mRecords.IsValidIndex(i) ? &mRecords[i] : nullptr; }
    const VyxOrvVertexNormal* GetRecord(int i) const { return mRecords.IsValidIndex(i) ? &mRecords[i] : nullptr; }
    const VyxOrvVertexNormal* GetHead(int vertex) const { return vertex < mVertexCount ? GetRecord(vertex) : nullptr; }
    const VyxOrvVertexNormal* GetNext(const VyxOrvVertexNormal& r) const { return GetRecord(r.next); }
    // Appends a record to the chain after its last record; its index, -1 when memory ran out.
    int Append(int last, const float normal[3], uint32_t smoothingGroups);
    // Walks the vertices in order and each chain in order, numbering the records from 0.
    void Number();

private:
    ZDynamicArrayTemplate<VyxOrvVertexNormal> mRecords{1024};
    int mVertexCount = 0;
};

struct VyxOrvFaceNormal
{
    float normal[3];
};
using VyxOrvFaceNormalTable = ZDynamicArrayTemplate<VyxOrvFaceNormal>;

class VyxOrvMesh : public ZVyxMesh
{
public:
    explicit VyxOrvMesh(ZVyxSdkManager* manager);
    ~VyxOrvMesh() override;

    // The mesh takes the tables over (null frees its own).
    void SetVertexNormals(VyxOrvVertexNormalTable* table);
    void SetFaceNormals(VyxOrvFaceNormalTable* table);
    VyxOrvVertexNormalTable* GetVertexNormals() const { return mVertexNormals; }
    VyxOrvFaceNormalTable* GetFaceNormals() const { return mFaceNormals; }

private:
    VyxOrvVertexNormalTable* mVertexNormals = nullptr;
    VyxOrvFaceNormalTable* mFaceNormals = nullptr;
};

// The normals of a host polygon mesh: each face's from its first three corners, and per vertex
// either one record per set of faces sharing smoothing groups (smoothingGroups true) or one
// record averaging the distinct normals of its faces. A face whose corners are not vertices of
// the mesh, or that has fewer than three, has a zero normal and adds nothing. False when memory
// ran out.
bool ComputeVertexNormals(const orvhost::MNMesh& mesh, VyxOrvVertexNormalTable& vertexNormals,
                          VyxOrvFaceNormalTable& faceNormals, bool smoothingGroups);
// The variant chosen by the option kExportGeomNormalPerPoly.
bool ComputeVertexNormals(const orvhost::MNMesh& mesh, VyxOrvVertexNormalTable& vertexNormals,
                          VyxOrvFaceNormalTable& faceNormals, const VyxOrvUserParams& params);

// The nodes offered in the shape-node dialog, each once, in the order added.
class VyxOrvShapeNodeList : public ZHookAllocated
{
public:
    void Add(ZVyxNode* node);
    int GetCount() const { return mNodes.GetCount(); }
    ZVyxNode* GetAt(int i) const { return mNodes.GetAt(i); }

private:
    ZDynamicArrayTemplate<ZVyxNode*> mNodes{16};
};

// Runs the shape-node dialog (106): the node whose shape animation a NURBS object takes on
// import. A dialog closed without "Ok" answers the first node; an empty list answers null.
ZVyxNode* ChooseShapeNode(const VyxOrvShapeNodeList& nodes, vyxplatform::HINSTANCE instance,
                          vyxplatform::HWND parent);
vyxplatform::INT_PTR ShapeNodeDialogProc(vyxplatform::HWND dialog, vyxplatform::UINT message,
                                         vyxplatform::WPARAM wParam, vyxplatform::LPARAM lParam);
} // namespace vyxplugins_200602
