#pragma once
// The OBJ writer: every mesh node (NURBS and patches triangulated) as a group of global vertices,
// texture coordinates, normals (as the mesh holds them: by point, corner or polygon) and faces, with an MTL material library beside the file when
// any geometry carries materials or textures. Every file of a save is written under a temporary
// and takes its name only in FileClose, once all were written and synced: texture copies first,
// then the MTL, then the OBJ; a failure after some took their names puts the old ones back. A
// failed save leaves the old files; the scene handed to Write is not changed.
#include "sdk/base/ZFileUtils.h"
#include "sdk/formats/obj/ZStreamOptionsObj.h"
#include "sdk/formats/vyx/ZVyxWriter.h"
#include "sdk/scene/ZVyxRenaming.h"

#include "platform/Folders.h"

#include <unordered_map>
#include <utility>

namespace vyxplugins_200602
{
class ZVyxMaterial;
class ZVyxMesh;
class ZVyxTexture;
class ZExchangeMesh;

struct ZObjMaterialEntry : public ZHookAllocated
{
    ZVyxMaterial* mMaterial = nullptr;
    ZVyxTexture* mTexture = nullptr;
    ZString mName;
};

class ZVyxWriterObj : public ZVyxWriter
{
public:
    explicit ZVyxWriterObj(ZVyxSdkManager* manager);
    ~ZVyxWriterObj() override;

    bool FileCreate(const char* fileName) override;
    // Puts the written files in their targets' places; false (error "File not created", the old
    // files intact) when that fails. The files of a failed Write are dropped.
    bool FileClose() override;
    bool IsFileOpen() override { return mObj.Stream() != nullptr; }
    ZStreamOptions* GetWriteOptions() override { return ZStreamOptionsObj::Create(); }
    bool Write(ZVyxScene* scene, ZStreamOptions* options) override;
    bool PreprocessScene(ZVyxScene*) override { return false; }
    bool PostprocessScene(ZVyxScene*) override { return false; }

    // The MTL file name beside an OBJ path: its file name with the extension replaced by "mtl".
    static ZString GetMaterialFileName(const char* objPath);
    // Whether a texture file of this name may be copied beside the OBJ (an image extension).
    static bool IsImageFileName(const char* name);

private:
    bool PrepareGeometry(ZVyxNode* node);
    bool CreateMaterialFile();
    void WriteNode(ZVyxNode* node);
    void WriteMesh(ZVyxNode* node, ZExchangeMesh& geometry);
    // The mesh's "vt" lines; answers how many were written, and whether faces number them
    // corner by corner (a texture per polygon) instead of by the mesh's own indices.
    int WriteTextureCoordinates(ZVyxMesh* mesh, bool& cornerNumbering);
    // usemtl for the pair, writing its MTL record on first use.
    void UseMaterial(ZVyxMaterial* material, ZVyxTexture* texture, bool keepName);
    void WriteMaterial(const ZString& name, ZVyxMaterial* material, ZVyxTexture* texture);
    bool CopyTextureFile(const char* source);
    void ReleaseMaterials();
    void DropSideFiles();
    void Fail(int code);

    vyxplatform::AtomicFileWriter mObj;
    vyxplatform::AtomicFileWriter mMtl;
    ZString mPath;
    ZString mMtlName;
    ZString mMtlTarget;
    bool mForceTriangulation = false;
    bool mEvaluateDeformations = true;
    bool mWriteHidden = true;
    bool mMaterialsPresent = false;
    bool mFailed = false;
    int mVertexCounter = 1;
    int mTextureCounter = 1;
    int mNormalCounter = 1;
    ZVyxMaterial* mDefaultMaterial = nullptr;
    ZDynamicArrayTemplate<ZObjMaterialEntry*> mEntries{16};
    // The entries by material and texture: a "usemtl" per polygon or object finds its entry at once.
    struct EntryKeyHash
    {
        size_t operator()(const std::pair<const void*, const void*>& k) const
        {
            return std::hash<const void*>()(k.first) * 31 ^ std::hash<const void*>()(k.second);
        }
    };
    std::unordered_map<std::pair<const void*, const void*>, ZObjMaterialEntry*, EntryKeyHash,
                       std::equal_to<std::pair<const void*, const void*>>,
                       vyxplugins_200602_ZBaselib::ZHookAllocator<std::pair<const std::pair<const void*, const void*>, ZObjMaterialEntry*>>>
        mEntryOf;
    ZDynamicArrayTemplate<vyxplugins_200602_ZBaselib::ZSideFileCopy*> mTextureCopies{4};
    bool mSideFileFailed = false;
    ZNumberRenamingStrategy mRenaming;
};
} // namespace vyxplugins_200602
