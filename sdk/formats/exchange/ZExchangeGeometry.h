#pragma once
// What the OBJ, DXF and TSQ writers share: the mesh a node is written from (a triangulation or the
// node's own mesh, never changed), its points and normals with skin links and blend shapes baked
// in on copies, and numbers in the C locale whatever the process's locale.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZString.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/base/ZgeVector.h"

#include <cstddef>
#include <cstdio>

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate;
using vyxplugins_200602_ZBaselib::ZgeAffineMatrix;
using vyxplugins_200602_ZBaselib::ZgeTVector;

class ZVyxGeometry;
class ZVyxMesh;
class ZVyxNode;
class ZVyxNodeAttribute;
class ZVyxScene;
class ZVyxSdkManager;

// The node's geometry as a mesh to write: NURBS and patches (and meshes when triangulate is
// set) become a temporary triangle mesh that the snapshot destroys; the caller's scene is left
// as it was. Points and normals are copies that BakeDeformations may change.
class ZExchangeMesh
{
public:
    ZExchangeMesh(ZVyxSdkManager* manager, ZVyxNode* node, bool triangulate);
    ~ZExchangeMesh();
    ZExchangeMesh(const ZExchangeMesh&) = delete;
    ZExchangeMesh& operator=(const ZExchangeMesh&) = delete;

    // Null when the node holds no mesh, NURBS or patch, or its conversion gave nothing.
    ZVyxMesh* GetMesh() const { return mMesh; }
    ZDynamicArrayTemplate<ZgeTVector>& GetPoints() { return mPoints; }
    // Empty when the mesh has no normals (or not one per control point).
    ZDynamicArrayTemplate<ZgeTVector>& GetNormals() { return mNormals; }
    // Shapes, then links (global matrix g), baked into the copies; normals follow through their
    // tips (point + normal).
    void BakeDeformations(const ZgeAffineMatrix& g);

private:
    ZVyxSdkManager* mManager;
    ZVyxMesh* mMesh = nullptr;
    // The node's own geometry: a made mesh (a triangulated copy) holds neither its shapes nor
    // their weights, which stay with it.
    ZVyxGeometry* mSource = nullptr;
    bool mOwned = false;
    ZDynamicArrayTemplate<ZgeTVector> mPoints{256};
    ZDynamicArrayTemplate<ZgeTVector> mNormals{256};
};

// The blend shapes at their default weights applied to points (one per control point).
void ApplyShapeDeformation(ZVyxGeometry* geometry, ZgeTVector* points, int n);
// The skin links applied to points, g being the node's global matrix.
void ApplyLinkDeformation(const ZgeAffineMatrix& g, ZVyxGeometry* geometry, ZgeTVector* points, int n);
// The node's default local and global matrices (translation, rotation, scaling properties).
ZgeAffineMatrix ComputeDefaultLocalMatrix(ZVyxNode* node);
ZgeAffineMatrix ComputeDefaultGlobalMatrix(ZVyxNode* node);

// The nodes below root, root included, in pre-order (children in index order), without
// recursion, so that a deep hierarchy costs no stack.
void CollectNodesBelow(ZVyxNode* root, ZDynamicArrayTemplate<ZVyxNode*>& out);

// A double as "%lf" prints it in the C locale (fixed, six decimals); answers the length.
size_t FormatFixed(char* out, size_t size, double value);
// Appends text to the stream; a failed write sets the stream's error flag, which the commit sees.
inline void PutText(FILE* f, const char* text) { fputs(text, f); }
void PutFixed(FILE* f, double value);
void PutInt(FILE* f, long long value);
// key, then the three numbers separated by blanks, then a line end.
void PutTriple(FILE* f, const char* key, double a, double b, double c);
// The number at the start of text (leading blanks skipped) in the C locale; end gets the first
// character after it, or text when none was read.
double ParseDouble(const char* text, const char** end);
// The integer at the start of text; false when there is none or it does not fit an int.
bool ParseInt(const char* text, int& value, const char** end);
} // namespace vyxplugins_200602
