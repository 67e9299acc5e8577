#pragma once
// The TSQ writer: the scene's nodes and materials get short distinct names, every mesh node
// becomes a triangle mesh in file axes (Z up) with smoothing groups and one material group per
// material, and the toolkit saves the database; the target is replaced only by a complete file,
// and texture copies take their names only once the file is whole. The caller's scene keeps its
// names; the names are the file's only for the time of the save.
#include "sdk/formats/tsq/ZStreamOptionstsq.h"
#include "sdk/formats/vyx/ZVyxWriter.h"

#include "sdk/base/ZFileUtils.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/base/ZgeVector.h"
#include "tsqftk/tsqftk.h"


namespace vyxplugins_200602
{
class ZVyxMaterial;
class ZVyxMesh;
class ZVyxNode;
class ZVyxTexture;

class ZVyxWriterTSQ : public ZVyxWriter
{
public:
    // The file's limits: 16-bit vertex and face counts.
    static constexpr int kMaxVertices = 65535;
    static constexpr int kMaxFaces = 65535;

    explicit ZVyxWriterTSQ(ZVyxSdkManager* manager);
    ~ZVyxWriterTSQ() override;

    bool FileCreate(const char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override { return mFile != nullptr; }
    ZStreamOptions* GetWriteOptions() override { return ZStreamOptionstsq::Create(); }
    bool Write(ZVyxScene* scene, ZStreamOptions* options) override;
    bool PreprocessScene(ZVyxScene*) override { return false; }
    bool PostprocessScene(ZVyxScene*) override { return false; }

    // Scene axes (Y up) to file axes (Z up).
    static vyxplugins_200602_ZBaselib::ZgeTVector ConvertPosition(const vyxplugins_200602_ZBaselib::ZgeTVector& p);
    static vyxplugins_200602_ZBaselib::ZgeTVector ConvertScaling(const vyxplugins_200602_ZBaselib::ZgeTVector& s);
    static vyxplugins_200602_ZBaselib::ZgeTVector ConvertRotation(const vyxplugins_200602_ZBaselib::ZgeTVector& r);

    // The corners (positions 0 to n - 1) of the n - 2 triangles of a polygon of n corners, three
    // per triangle; nothing for fewer than three corners.
    static void TriangulatePolygon(int n, ZDynamicArrayTemplate<int>& corners);

    // The number of mesh records written so far.
    int GetMeshCount() const { return mMeshCounter; }

    // The keyframer record of a node: one key per frame (30 per second) from frame 0 to the
    // node's last key, its parent named as the file refers to it; null for a null node.
    kfmeshtsq* BuildObjectMotion(ZVyxNode* node);
    // The material record of a face group: material m and first and second textures t1 and t2 of
    // the mesh's layer 0 (-1 for none); a texture map names its file by its base name only.
    materialtsq* BuildMaterial(ZVyxMesh* mesh, int m, int t1, int t2 = -1);
    // Copies a regular file of at most kMaxTextureBytes beside the TSQ file under its base name,
    // never over an existing file; false with a line in the report otherwise. The copy takes its
    // name when the TSQ file is complete; a copy that cannot be made fails the save.
    static constexpr long long kMaxTextureBytes = 256ll << 20;
    bool CopyTextureFile(const char* fileName);

    // Point and spot lights and cameras: the named object and its keyframer record; a spot or
    // camera without look-at node aims along its own -Y or X axis, sampled frame by frame.
    void WriteLight(ZVyxNode* node);
    void WriteCamera(ZVyxNode* node);
    // The roll, in degrees, that a camera turned by rotation (Euler degrees) and aimed by a target
    // along its own X axis has about its line of sight.
    static double RollCorrection(const vyxplugins_200602_ZBaselib::ZgeTVector& rotation);
    // Key frames of a node: 1 with animation off or no keys, else its last key's frame plus 1.
    uint32_t FrameCount(ZVyxNode* node) const;
    // Samplers of the node's local channels (defaults where a channel has no keys), in file axes.
    // turn: what a reference node above the node turns its place by (see HolderTurn).
    static void SamplePositionKeys(ZVyxNode* node, keyheadertsq* keys, pointtsq* values, uint32_t n,
                                   const vyxplugins_200602_ZBaselib::ZgeAffineMatrix& turn = {});
    static void SampleScaleKeys(ZVyxNode* node, keyheadertsq* keys, pointtsq* values, uint32_t n);
    // Each key the rotation from the previous key's orientation (key 0 from none).
    static void SampleRotationKeys(ZVyxNode* node, keyheadertsq* keys, kfrotationtsq* values, uint32_t n,
                                   const vyxplugins_200602_ZBaselib::ZgeAffineMatrix& turn = {});

private:
    void WriteNode(ZVyxNode* node);
    // How a node's keyframer record names its parent: empty under the root, the parent's name
    // for a mesh, "$$$DUMMY." and its name for a node written as a dummy object.
    void ParentReference(ZVyxNode* node, char* out, size_t size) const;
    // How a record refers to the node itself (a parent or a look-at node).
    void Reference(ZVyxNode* node, char* out, size_t size) const;
    bool IsWrittenAsMesh(ZVyxNode* node) const;
    // A node named "Vyx_Roo..." that is written as no object: the reference node of an import,
    // which carries the file's scale; it is left out and its children refer past it.
    bool IsReferenceNode(ZVyxNode* node) const;
    // The rotation of the reference nodes right above a node (identity under any other parent):
    // they are left out of the file, their scale becomes its unit and their turn (an import's
    // change of up axis) is kept on their children.
    vyxplugins_200602_ZBaselib::ZgeAffineMatrix HolderTurn(ZVyxNode* node) const;
    // The look-at nodes that the target tracks carry, written as no object of their own.
    void FindFileTargets(ZVyxNode* root);
    // A mesh, or a point or spot light or a camera with its switch on: written under its own name.
    bool IsWrittenAsObject(ZVyxNode* node) const;
    // The parent and target-parent references of a spot or camera; its target key count (n, or
    // more when its look-at node has later keys).
    uint32_t TargetReferences(ZVyxNode* node, uint32_t n, char* parent, char* target, size_t size);
    // Target keys: the look-at node's position, or a point as far as offset along the node's own
    // view axis (offset in its frame, every rotation of the node turning it).
    void SampleTargetKeys(ZVyxNode* node, const vyxplugins_200602_ZBaselib::ZgeTVector& offset, keyheadertsq* keys,
                          pointtsq* values, uint32_t n) const;
    // The node's axis at the time as a direction in its parent's space, as long as axis: the
    // direction its world matrix turns the axis to, whatever its pre- and post-rotations.
    static vyxplugins_200602_ZBaselib::ZgeTVector LineOfSight(ZVyxNode* node, ZTime time,
                                                              const vyxplugins_200602_ZBaselib::ZgeTVector& axis);
    meshtsq* BuildMesh(ZVyxNode* node);
    // The steps of BuildMesh.
    void PlaceMeshRecord(ZVyxNode* node, meshtsq& record, const vyxplugins_200602_ZBaselib::ZgeTVector* p, int points);
    void CopyTextureVertices(ZVyxMesh& mesh, meshtsq& record, int points) const;
    // Faces by group (material, first texture + 1, second texture + 1 in base span), each run of
    // a group one material group of the record.
    void AddMaterialGroups(ZVyxMesh* mesh, meshtsq& record, const ZDynamicArrayTemplate<long long>& faceGroup,
                           long long span);
    // Releases what the toolkit holds and closes its files, the target kept as it was.
    void Abandon();
    void Report(const char* text, const char* name);
    // A save that could not be finished: the code's text naming the file that was not written,
    // the writer's state released.
    void FailSave(int code, const vyxplugins_200602_ZBaselib::ZString& file);
    // A map from a texture: its file's base name, placement and tiling (percent left to the caller).
    void FillMap(texturemaptsq& map, const ZVyxTexture& texture, int index, const char* material);
    // The material of the faces of a textured mesh without material: the writer's own, made on
    // first use and destroyed when the save ends, never added to a mesh.
    ZVyxMaterial* DefaultMaterial();
    void ReleaseSaveState();
    // Gives the texture copies their names; false (the rest dropped) when one fails.
    bool PlaceTextureCopies();

    filetsq* mFile = nullptr;
    vyxplugins_200602_ZBaselib::ZString mFolder; // of the file written
    vyxplugins_200602_ZBaselib::ZString mTarget; // the file written
    vyxplugins_200602_ZBaselib::ZString mCopyFailure; // the texture copy that could not be written
    databasetsq* mDatabase = nullptr;
    ZVyxMaterial* mDefaultMaterial = nullptr;
    ZDynamicArrayTemplate<vyxplugins_200602_ZBaselib::ZSideFileCopy*> mTextureCopies{4};
    bool mTextureCopyFailed = false;
    ZDynamicArrayTemplate<ZVyxNode*> mFileTargets{4};
    int mMeshCounter = 0;
    uint32_t mLastFrame = 0;
    bool mMaterials = true;
    bool mTextureMapping = true;
    bool mGeometries = true;
    bool mAmbientLight = true;
    bool mRescale = true;
    bool mAnim = true;
    bool mLights = true;
    bool mCamera = true;
    bool mReferenceNode = false; // the scene root is written as a dummy object
    bool mCopyTextures = true;
    double mScaleFactor = 1.0;   // becomes the master scale with "Rescale" on
};
} // namespace vyxplugins_200602
