/*
 * Turns a scene into an OBJ file, an MTL library and copies of the image files it uses, and gives
 * them their final names together. FileCreate opens the OBJ stream, Write fills it mesh by mesh,
 * and FileClose names the files, so the calls must come in that order. Running counters carry
 * vertex, texture coordinate and normal numbering from one mesh to the next, because OBJ numbers
 * run through the whole file. A material is written to the library the first time a face needs it.
 * A failure anywhere leads to dropping the streams and staged copies.
 */
#include "sdk/formats/obj/ZVyxWriterObj.h"

#include "sdk/base/ZFileUtils.h"
#include "sdk/base/ZHookMemory.h"
#include "sdk/formats/exchange/ZExchangeGeometry.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTexture.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The image kinds the media converters know; only such files are copied beside an OBJ.
const char* const kImageExtensions[] = {"bmp", "dds", "gif", "jpg", "jpe", "jpeg", "cin", "png", "psd",
                                        "rla", "rpf", "rgb", "sgi", "tga", "yuv", "tif", "tiff"};

// A statement's fields are separated by blanks, so a name such as "dark wood" is written as
// "dark_wood" to stay one field.
ZString ReplaceBlanks(const char* text)
{
    ZString out(text);
    for (int i = 0; i < out.GetLen(); ++i)
        if (out[i] == ' ') out[i] = '_';
    return out;
}

// The item of a layer element's index array; -1 outside it.
int IndexAt(const ZVyxLayerElement* element, int position)
{
    if (!element || position < 0 || position >= element->GetIndexArray().GetCount()) return -1;
    return element->GetIndexArray().GetAt(position);
}

// Looks at layer 0 only. The null returned for a missing layer or element may go straight to
// IndexAt, which answers -1 for it.
ZVyxLayerElement* MaterialElement(ZVyxMesh* mesh)
{
    ZVyxLayer* layer = mesh->GetLayer(0);
    return layer ? layer->GetMaterials() : nullptr;
}

ZVyxLayerElement* TextureElement(ZVyxMesh* mesh)
{
    ZVyxLayer* layer = mesh->GetLayer(0);
    return layer ? layer->GetTextures() : nullptr;
}

// The normals of a mesh that holds them other than one per control point: by corner, by polygon,
// one for all, or through an index array; null for normals by control point or none.
const ZVyxLayerElementNormal* NormalsNotByPoint(ZVyxMesh* mesh)
{
    ZVyxLayer* layer = mesh->GetLayer(0);
    const ZVyxLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
    if (!normals || normals->GetDirectArray().GetCount() == 0) return nullptr;
    const EMappingMode mode = normals->GetMappingMode();
    // Normals by control point count here too when they go through an index array: a point's
    // number is then not its normal's number, so faces cannot reuse the vertex index.
    return normals->UsesIndexArray() || mode == eBY_POLYGON_VERTEX || mode == eBY_POLYGON || mode == eALL_SAME
               ? normals
               : nullptr;
}

// The entry of normals's direct array a corner (its polygon, control point and number among all
// corners) uses; -1 for none.
int CornerNormal(const ZVyxLayerElementNormal* normals, int polygon, int point, int corner)
{
    const EMappingMode mode = normals->GetMappingMode();
    // Picks the position by mapping mode first; an index array, if used, then translates it. For
    // polygon 2, point 7, corner 9, normals by corner look at position 9, by polygon at 2,
    // all-same at 0 and by point at 7.
    int at = mode == eBY_POLYGON_VERTEX ? corner : mode == eBY_POLYGON ? polygon : mode == eALL_SAME ? 0 : point;
    if (normals->UsesIndexArray()) at = IndexAt(normals, at);
    // An index taken from the mesh may lie outside the direct array; -1 makes WriteMesh leave
    // normals off that whole face.
    return at >= 0 && at < normals->GetDirectArray().GetCount() ? at : -1;
}

// Where the mesh's points lie in the world: the node's global matrix after its geometric offset,
// which moves the geometry alone, not the children. OBJ has no hierarchy to carry either.
ZgeAffineMatrix ObjMeshToWorld(ZVyxNode* node)
{
    const ZgeAffineMatrix offset(node->GetGeometricTranslation(0), node->GetGeometricRotation(0),
                                 node->GetGeometricScaling(0));
    // The offset stands on the right so that it is applied to a point first and the node's global
    // matrix after it.
    return node->GetGlobalFromDefaultTake(0) * offset;
}

// A stream's bytes written and synced, so that naming its file cannot fail at a write.
bool ObjFlushToDisk(FILE* f)
{
    // The order matters: fflush hands the buffered bytes to the system, and only then can fsync
    // force them to disk. A null stream counts as success, since a save without materials has no
    // MTL.
    return !f || (fflush(f) == 0 && !ferror(f) && fsync(fileno(f)) == 0);
}

// A second name for the file at path, hidden beside it as a save's temporary (a stale one is
// cleaned by the next save of that target), from which it is put back if the save fails after
// a new file took its name; empty when it could not be made.
std::string ObjKeepOldFile(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        // The name stays in the target's own folder because a hard link cannot cross file systems.
        std::string kept = folder + "." + name + ".XXXXXX" + vyxplatform::kTempFileSuffix;
        const int fd = mkostemps(kept.data(), int(sizeof vyxplatform::kTempFileSuffix - 1), O_CLOEXEC);
        if (fd < 0) return std::string();
        close(fd);
        // mkostemps is used only to find an unused name. The empty file it made has to go, because
        // link refuses a name that exists.
        unlink(kept.c_str());
        if (link(path.c_str(), kept.c_str()) == 0) return kept;
        // EEXIST means the name was taken again between unlink and link, so another is tried, up
        // to 16 times. Other errors would only repeat.
        if (errno != EEXIST) return std::string();
    }
    return std::string();
}
} // namespace

ZVyxWriterObj::ZVyxWriterObj(ZVyxSdkManager* manager) : ZVyxWriter(manager) {}

// Destroying the writer without FileClose abandons the save: the OBJ and MTL streams are aborted,
// not committed.
ZVyxWriterObj::~ZVyxWriterObj()
{
    ReleaseMaterials();
    DropSideFiles();
    if (mObj.Stream()) mObj.Abort();
}

// Deletes the staged texture copies, which this array owns, and aborts the MTL if it is still
// open. It can be called repeatedly, as Fail, FileClose and the destructor may all do for one
// save.
void ZVyxWriterObj::DropSideFiles()
{
    for (int i = 0; i < mTextureCopies.GetCount(); ++i) delete mTextureCopies[i];
    mTextureCopies.Clear();
    if (mMtl.Stream()) mMtl.Abort();
}

bool ZVyxWriterObj::FileCreate(const char* fileName)
{
    // A save still open is finished first, because the members below describe one save at a time.
    if (IsFileOpen()) FileClose();
    // A folder in the target's place refuses the save before any file is written.
    struct stat target;
    if (fileName && stat(fileName, &target) == 0 && S_ISDIR(target.st_mode))
    {
        mStatus.SetErrorCode(eFileNotCreated);
        return false;
    }
    // Missing folders on the way to the target are created before the stream is opened in them.
    const ZString folder = ExtractFilePath(fileName ? fileName : "");
    if (!folder.IsEmpty()) CreateDirectoryPath(folder);
    if (!fileName || !*fileName || !mObj.Begin(fileName))
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return false;
    }
    // Kept for the whole save: the MTL's name and the folder for texture copies are both derived
    // from it.
    mPath = fileName;
    mFailed = false;
    mSideFileFailed = false;
    return true;
}

// Names the files in the order textures, MTL, OBJ, and undoes the earlier ones if a later one
// fails. Returns false when the set could not be completed; with no OBJ stream open there is
// nothing to name and it returns true.
bool ZVyxWriterObj::FileClose()
{
    bool ok = true;
    if (mObj.Stream())
    {
        // Every byte of the set reaches the disk before any file takes its name: a write that
        // fails at the OBJ's last bytes leaves no new file beside the old ones.
        if (!mFailed && (!ObjFlushToDisk(mObj.Stream()) || !ObjFlushToDisk(mMtl.Stream()))) mFailed = true;
        // Side files take their names before the OBJ that refers to them: a save stopped in
        // between leaves whole files, the old OBJ among them. A later failure puts back what
        // this save named.
        ZHookVector<ZString> placed;
        // The loop ends at the first copy that cannot be placed; the MTL and OBJ are then not
        // committed either.
        for (int i = 0; !mFailed && i < mTextureCopies.GetCount(); ++i)
        {
            struct stat info;
            // Must be asked before Place, after which the target exists in either case. Only
            // targets that were absent enter the list, so undoing a save does not delete a file
            // that was there before it.
            const bool existed = lstat(mTextureCopies[i]->GetTarget(), &info) == 0;
            if (!mTextureCopies[i]->Place())
            {
                mMessageText += "Error writing texture file \"";
                mMessageText += mTextureCopies[i]->GetTarget();
                mMessageText += "\".\n";
                mFailed = true;
            }
            else if (!existed)
                placed.push_back(mTextureCopies[i]->GetTarget());
        }
        std::string oldMtl;
        bool hadMtl = false, mtlNamed = false;
        if (!mFailed && mMtl.Stream())
        {
            struct stat info;
            // Both the check and the second name must come before Commit, which puts the new MTL
            // in the old one's place.
            hadMtl = lstat(mMtlTarget, &info) == 0;
            if (hadMtl) oldMtl = ObjKeepOldFile(mMtlTarget.Buffer());
            mtlNamed = mMtl.Commit();
            if (!mtlNamed) mFailed = true;
        }
        if (mFailed)
        {
            mObj.Abort();
            ok = false;
        }
        else if (!mObj.Commit())
            ok = false;
        if (!ok)
        {
            mStatus.SetErrorCode(eFileNotCreated);
            // Undoes the MTL: an old library is renamed back over the new one, and where none
            // existed the new one is removed. If Commit never succeeded, the old library still has
            // its name and nothing is done.
            if (mtlNamed && !oldMtl.empty())
                rename(oldMtl.c_str(), mMtlTarget);
            else if (mtlNamed && !hadMtl)
                unlink(mMtlTarget);
            for (const ZString& target : placed) unlink(target);
        }
        if (!oldMtl.empty()) unlink(oldMtl.c_str()); // gone already when put back
    }
    // Runs after success as well, to free the copy objects and empty the list for the next save.
    DropSideFiles();
    mPath = "";
    mMtlTarget = "";
    return ok;
}

// Replaces the last extension: "scene.v2.obj" gives "scene.v2.mtl". A dot in first place does not
// count as an extension, so ".obj" gives ".obj.mtl", and a name with no dot just gains ".mtl".
ZString ZVyxWriterObj::GetMaterialFileName(const char* objPath)
{
    ZString name = ExtractFileName(objPath ? objPath : "", true);
    const int dot = name.ReverseFind('.');
    if (dot > 0) name = name.Left(dot);
    name += ".mtl";
    return name;
}

// Judges by the extension alone, ignoring case, so "WOOD.JPG" passes. The file itself is examined
// in CopyTextureFile. A null name has an empty extension and matches nothing.
bool ZVyxWriterObj::IsImageFileName(const char* name)
{
    const ZString extension = ExtractFileExtension(name ? name : "");
    const char* text = extension.Buffer();
    if (*text == '.') ++text;
    for (const char* known : kImageExtensions)
        if (strcasecmp(text, known) == 0) return true;
    return false;
}

// Gives up the save at once. The flag stays set until the next FileCreate, so a further Write on
// this save is refused.
void ZVyxWriterObj::Fail(int code)
{
    mStatus.SetErrorCode(code);
    mFailed = true;
    DropSideFiles();
    if (mObj.Stream()) mObj.Abort();
}

// Writes the whole scene into the open stream. On success the files are still without their final
// names until FileClose; a write error found at the end drops them all.
bool ZVyxWriterObj::Write(ZVyxScene* scene, ZStreamOptions* options)
{
    PreprocessScene(scene);
    // The class check is what makes the static_cast to the OBJ options below valid.
    if (!options || !options->Is(ZClassIdOf_ZStreamOptionsObj))
    {
        mStatus.SetErrorCode(eStreamOptionsNotSet);
        return false;
    }
    if (!IsFileOpen() || mFailed)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return false;
    }
    const ZStreamOptionsObj* objOptions = static_cast<const ZStreamOptionsObj*>(options);
    mForceTriangulation = objOptions->GetOptionValue(ZStreamOptionsObj::eForceTriangulation) == 1;
    mEvaluateDeformations = objOptions->GetOptionValue(ZStreamOptionsObj::eEvaluateDeformations) == 1;
    ZVyxNode* root = scene ? scene->GetRootNode() : nullptr;
    // This pass must come before any output, because the mtllib line precedes the meshes and
    // depends on whether one of them has a material or texture.
    if (!root || !PrepareGeometry(root))
    {
        mStatus.SetErrorCode(eUnidentifiedError);
        return false;
    }
    FILE* f = mObj.Stream();
    PutText(f, "# \n# Rollcrest OBJ file\n# Created with Veltrix VYX\n# \n");
    if (mMaterialsPresent)
    {
        if (!CreateMaterialFile())
        {
            Fail(eFileNotCreated);
            return false;
        }
        PutText(f, "mtllib ");
        PutText(f, mMtlName);
        PutText(f, "\n\n");
        // The default material claims its name before any scene material is renamed. It serves
        // meshes without materials and faces that have a texture but no material.
        ZVyxObjectName name("default");
        mRenaming.Rename(name);
        mDefaultMaterial = mManager->CreateMaterial(name.GetCurrentName());
    }
    ZDynamicArrayTemplate<ZVyxNode*> nodes{256};
    CollectNodesBelow(root, nodes);
    for (int i = 0; i < nodes.GetCount(); ++i) WriteNode(nodes[i]);
    if (mDefaultMaterial)
    {
        // Destroyed only after the last node, since WriteMesh hands it to UseMaterial and the
        // entries are keyed by its address.
        mManager->DestroyMaterial(mDefaultMaterial);
        mDefaultMaterial = nullptr;
    }
    const bool mtlOk = !mMtl.Stream() || !ferror(mMtl.Stream());
    ReleaseMaterials();
    // Stream errors are sticky, so one check after all the nodes catches a write that failed at
    // any point before.
    if (!mtlOk || mSideFileFailed || ferror(f))
    {
        Fail(eFileNotCreated);
        return false;
    }
    PostprocessScene(scene);
    return true;
}

// Only finds out whether a geometry below the root has a material or texture on layer 0. It
// changes no geometry, and a scene with neither gets no MTL.
bool ZVyxWriterObj::PrepareGeometry(ZVyxNode* root)
{
    ZDynamicArrayTemplate<ZVyxNode*> nodes{256};
    CollectNodesBelow(root, nodes);
    for (int i = 0; i < nodes.GetCount(); ++i)
    {
        ZVyxNodeAttribute* attribute = nodes[i]->GetNodeAttribute();
        ZVyxGeometry* geometry = GetGeometryOf(attribute);
        if (geometry && (geometry->GetMaterialCount(0) > 0 || geometry->GetTextureCount(0) > 0))
            mMaterialsPresent = true;
    }
    return true;
}

bool ZVyxWriterObj::CreateMaterialFile()
{
    const ZString name = GetMaterialFileName(mPath);
    const ZString target = CombinePath(ExtractFilePath(mPath), name);
    FILE* f = mMtl.Begin(target);
    if (!f) return false;
    mMtlName = name;
    // FileClose needs the target after Write has ended, so it is kept apart from mMtlName, which
    // ReleaseMaterials clears.
    mMtlTarget = target;
    PutText(f, "# \n# Rollcrest material file\n# Created with Veltrix VYX\n# \n");
    return true;
}

// Frees the entries through mEntries, their owner; mEntryOf holds plain pointers to the same
// objects and must be emptied with it. The scene's materials and textures are not touched.
void ZVyxWriterObj::ReleaseMaterials()
{
    for (int i = 0; i < mEntries.GetCount(); ++i) delete mEntries[i];
    mEntries.Clear();
    mEntryOf.clear();
    mMtlName = "";
}

void ZVyxWriterObj::WriteNode(ZVyxNode* node)
{
    // Hiding affects this node alone: its children are in the collected list themselves and are
    // tested separately.
    if (!node->GetVisibility() && !mWriteHidden) return;
    ZVyxNodeAttribute* attribute = node->GetNodeAttribute();
    if (!GetGeometryOf(attribute)) return;
    // The mesh belongs to this local object's lifetime, so everything taken from it must be used
    // before WriteNode returns.
    ZExchangeMesh geometry(mManager, node, mForceTriangulation);
    if (geometry.GetMesh()) WriteMesh(node, geometry);
}

// Writes the "vt" lines and returns their number. When cornerNumbering comes back true there is
// one line for each polygon corner in order, and faces count corners; otherwise the lines follow
// the mesh's UV array and faces use its indices. Zero means faces must name no texture
// coordinates.
int ZVyxWriterObj::WriteTextureCoordinates(ZVyxMesh* mesh, bool& cornerNumbering)
{
    FILE* f = mObj.Stream();
    const ZgeVector2* uvs = mesh->GetTextureUV();
    const int uvCount = uvs ? mesh->GetTextureUVCount() : 0;
    const EMappingMode uvMode = mesh->GetTextureUVMappingMode();
    const int textureCount = mesh->GetTextureCount(0);
    const EMappingMode textureMode = mesh->GetTextureMappingMode();
    const int polygons = mesh->GetPolygonCount();
    int written = 0;
    auto putUV = [&](ZgeVector2 uv, bool swap) {
        PutText(f, "vt ");
        PutFixed(f, swap ? uv[1] : uv[0]);
        PutText(f, " ");
        PutFixed(f, swap ? uv[0] : uv[1]);
        PutText(f, "\n");
        ++written;
    };
    if (uvCount > 0)
    {
        if (textureCount == 0 || textureMode == eALL_SAME)
        {
            ZVyxTexture* last = textureCount > 0 ? mesh->GetTexture(textureCount - 1, 0) : nullptr;
            // With one texture for the whole mesh the swap is the same everywhere, so each
            // coordinate is written once. The last texture decides, the same one WriteMesh names
            // for the mesh.
            const bool swap = last && last->GetSwapUV();
            for (int k = 0; k < uvCount; ++k) putUV(uvs[k], swap);
        }
        else if (textureMode == eBY_POLYGON)
        {
            // Textures may differ in their swap from polygon to polygon, so a coordinate shared by
            // two polygons may need two forms. Each corner therefore gets its own line.
            cornerNumbering = true;
            for (int p = 0; p < polygons; ++p)
            {
                ZVyxTexture* texture = mesh->GetTexture(IndexAt(TextureElement(mesh), p), 0);
                const bool swap = texture && texture->GetSwapUV();
                int index = 0;
                for (int i = 0; i < mesh->GetPolygonSize(p); ++i)
                {
                    if (uvMode == eBY_VERTICE)
                        index = mesh->GetPolygonVertex(p, i);
                    else if (uvMode == eBY_POLYGON_VERTEX)
                        index = mesh->GetTextureUVIndex(p, i);
                    // A bad index still writes a line. Skipping it would shift the number of every
                    // later corner, which WriteMesh finds by counting.
                    putUV(index >= 0 && index < uvCount ? uvs[index] : ZgeVector2(), swap);
                }
            }
        }
    }
    return written;
}

// Writes one group: its points, texture coordinates and normals, then its faces, with a "usemtl"
// line wherever the material or texture changes.
void ZVyxWriterObj::WriteMesh(ZVyxNode* node, ZExchangeMesh& geometry)
{
    FILE* f = mObj.Stream();
    ZVyxMesh* mesh = geometry.GetMesh();
    const ZgeAffineMatrix g = ObjMeshToWorld(node);
    // Normals need the inverse transpose to stay perpendicular under uneven scaling. With x scaled
    // by 2, the normal (1,1,0) becomes (0.5,1,0), which is why it is normalized again before
    // writing.
    const ZgeAffineMatrix nm = g.Inverse().Transpose();
    // The bases are taken before this mesh adds its lines, and mesh indices start at 0. With a
    // base of 9, control point 0 is written as 9 and point 3 as 12.
    const int vbase = mVertexCounter;
    const int tbase = mTextureCounter;
    const int nbase = mNormalCounter;

    PutText(f, "g ");
    PutText(f, node->GetNameWithoutPrefix());
    PutText(f, "\n");

    // Must precede the loops below, which write the points and normals as they then stand.
    if (mEvaluateDeformations) geometry.BakeDeformations(g);
    ZDynamicArrayTemplate<ZgeTVector>& points = geometry.GetPoints();
    ZDynamicArrayTemplate<ZgeTVector>& normals = geometry.GetNormals();
    const int n = points.GetCount();
    const ZVyxLayerElementNormal* cornerNormals = NormalsNotByPoint(mesh);
    // The count must match the points exactly, because faces use the vertex index as the normal
    // index too.
    const bool hasNormals = !cornerNormals && normals.GetCount() == n && n > 0;

    for (int j = 0; j < n; ++j)
    {
        const ZgeTVector q = g.TransformPoint(points[j]);
        PutTriple(f, "v ", q[0], q[1], q[2]);
        ++mVertexCounter;
    }

    // Texture coordinates: "vt" lines and how faces refer to them.
    const EMappingMode uvMode = mesh->GetTextureUVMappingMode();
    const int materialCount = mesh->GetMaterialCount(0);
    const int textureCount = mesh->GetTextureCount(0);
    const EMappingMode materialMode = mesh->GetMaterialMappingMode();
    const EMappingMode textureMode = mesh->GetTextureMappingMode();
    const int polygons = mesh->GetPolygonCount();
    bool cornerNumbering = false;
    const int written = WriteTextureCoordinates(mesh, cornerNumbering);
    mTextureCounter += written;
    // Faces name texture coordinates only when this mesh wrote the lines they refer to.
    const bool faceUVs = written > 0 && (cornerNumbering || uvMode == eBY_VERTICE || uvMode == eBY_POLYGON_VERTEX);

    if (hasNormals)
    {
        for (int j = 0; j < n; ++j)
        {
            ZgeTVector q = nm.TransformPoint(normals[j]);
            q.Normalize();
            PutTriple(f, "vn ", q[0], q[1], q[2]);
        }
        mNormalCounter += n;
    }
    else if (cornerNormals)
    {
        // As the mesh holds them (links and shapes do not bend these); each corner names its own.
        const ZDynamicArrayTemplate<ZgeTVector>& held = cornerNormals->GetDirectArray();
        for (int j = 0; j < held.GetCount(); ++j)
        {
            ZgeTVector q = nm.TransformPoint(held[j]);
            q.Normalize();
            PutTriple(f, "vn ", q[0], q[1], q[2]);
        }
        mNormalCounter += held.GetCount();
    }

    const bool hasAny = materialCount > 0 || textureCount > 0;
    // True when neither materials nor textures vary within the mesh; a kind with no items does not
    // count against it. One "usemtl" before the faces is then enough.
    const bool allSame = !(materialCount > 0 && materialMode != eALL_SAME) && !(textureCount > 0 && textureMode != eALL_SAME);
    if (hasAny && allSame)
    {
        ZVyxTexture* texture = textureCount > 0 ? mesh->GetTexture(textureCount - 1, 0) : nullptr;
        ZVyxMaterial* material = materialCount > 0 ? mesh->GetMaterial(materialCount - 1, 0) : mDefaultMaterial;
        UseMaterial(material, texture, false);
    }
    else if (!hasAny && mMaterialsPresent)
        UseMaterial(mDefaultMaterial, nullptr, true);

    // The pair last seen, so that consecutive polygons sharing a material and texture do not
    // repeat the "usemtl" line.
    ZVyxMaterial* currentMaterial = nullptr;
    ZVyxTexture* currentTexture = nullptr;
    int running = 0;
    int corner = 0; // the first corner of polygon p among all
    // Triangles and quads use this fixed array; the vector is for larger polygons only and keeps
    // its storage between them.
    int normalOf[4];
    ZHookVector<int> normalOfMany;
    for (int p = 0; p < polygons; ++p)
    {
        const int size = mesh->GetPolygonSize(p);
        if (hasAny && !allSame)
        {
            // A face can have only one material, so with materials by control point the polygon's
            // first vertex decides.
            ZVyxMaterial* material = nullptr;
            if (materialCount == 0)
                material = mDefaultMaterial;
            else if (materialMode == eALL_SAME)
                material = mesh->GetMaterial(materialCount - 1, 0);
            else if (materialMode == eBY_POLYGON)
                material = mesh->GetMaterial(IndexAt(MaterialElement(mesh), p), 0);
            else if (materialMode == eBY_VERTICE)
                material = mesh->GetMaterial(IndexAt(MaterialElement(mesh), mesh->GetPolygonVertex(p, 0)), 0);
            ZVyxTexture* texture = nullptr;
            if (textureCount > 0 && textureMode == eALL_SAME)
                texture = mesh->GetTexture(textureCount - 1, 0);
            else if (textureCount > 0 && textureMode == eBY_POLYGON)
                texture = mesh->GetTexture(IndexAt(TextureElement(mesh), p), 0);
            if (material != currentMaterial || texture != currentTexture)
            {
                currentMaterial = material;
                currentTexture = texture;
                if (material) UseMaterial(material, texture, false);
            }
        }
        // A face refers to texture coordinates only when every corner's exists.
        bool withUV = faceUVs;
        // Checked for the whole face before it is written, because OBJ wants every corner of a
        // face in the same form. One bad index drops the coordinates of this face only.
        for (int i = 0; withUV && i < size; ++i)
        {
            const int t = cornerNumbering ? running + i
                          : uvMode == eBY_VERTICE ? mesh->GetPolygonVertex(p, i)
                                                  : mesh->GetTextureUVIndex(p, i);
            withUV = t >= 0 && t < written;
        }
        // Likewise normals held by corner: a face names them when every corner has one.
        if (size > 4) normalOfMany.resize(static_cast<size_t>(size));
        int* normalAt = size > 4 ? normalOfMany.data() : normalOf;
        bool withNormals = hasNormals;
        if (cornerNormals)
        {
            withNormals = true;
            for (int i = 0; withNormals && i < size; ++i)
                withNormals = (normalAt[i] = CornerNormal(cornerNormals, p, mesh->GetPolygonVertex(p, i), corner + i)) >= 0;
        }
        PutText(f, "f");
        for (int i = 0; i < size; ++i)
        {
            const int v = mesh->GetPolygonVertex(p, i);
            PutText(f, " ");
            PutInt(f, static_cast<long long>(v) + vbase);
            // Gives four forms: "v", "v/t", "v//n" and "v/t/n". With normals but no texture
            // coordinate the two slashes meet, which is how OBJ marks the empty field.
            if (withNormals || withUV) PutText(f, "/");
            if (withUV)
            {
                const int t = cornerNumbering ? running + i
                              : uvMode == eBY_VERTICE ? v
                                                      : mesh->GetTextureUVIndex(p, i);
                PutInt(f, static_cast<long long>(t) + tbase);
            }
            if (withNormals)
            {
                PutText(f, "/");
                PutInt(f, static_cast<long long>(cornerNormals ? normalAt[i] : v) + nbase);
            }
        }
        PutText(f, "\n");
        // Advances even when this face left its coordinates out, since its "vt" lines were written
        // all the same. After a quad and a triangle, running goes from 0 to 4 to 7.
        if (cornerNumbering) running += size;
        corner += size;
    }
}

// Names a material for the faces that follow, and defines it in the MTL on first use. Without a
// material it writes nothing.
void ZVyxWriterObj::UseMaterial(ZVyxMaterial* material, ZVyxTexture* texture, bool keepName)
{
    if (!material) return;
    // An MTL material includes its diffuse map, so the same material with two textures needs two
    // entries, and the second is renamed to a name of its own.
    const std::pair<const void*, const void*> key(material, texture);
    const auto found = mEntryOf.find(key);
    ZObjMaterialEntry* entry = found == mEntryOf.end() ? nullptr : found->second;
    if (!entry)
    {
        const ZString text = keepName ? material->GetNameWithoutPrefix() : ReplaceBlanks(material->GetNameWithoutPrefix());
        ZVyxObjectName name(text.Buffer());
        // The default material's name was made unique when it was created.
        if (material != mDefaultMaterial) mRenaming.Rename(name);
        entry = new ZObjMaterialEntry();
        if (!entry) return;
        entry->mMaterial = material;
        entry->mTexture = texture;
        entry->mName = name.GetCurrentName();
        // Once added, the entry belongs to mEntries; if adding fails it is freed here and no
        // "usemtl" line is written.
        if (mEntries.Add(entry) < 0)
        {
            delete entry;
            return;
        }
        mEntryOf.emplace(key, entry);
        WriteMaterial(entry->mName, material, texture);
    }
    FILE* f = mObj.Stream();
    PutText(f, "usemtl ");
    PutText(f, entry->mName);
    PutText(f, "\n");
}

void ZVyxWriterObj::WriteMaterial(const ZString& name, ZVyxMaterial* material, ZVyxTexture* texture)
{
    FILE* f = mMtl.Stream();
    if (!f) return;
    PutText(f, "\nnewmtl ");
    PutText(f, name);
    PutText(f, "\n");
    if (texture && texture->GetTextureUse() == 0)
    {
        CopyTextureFile(texture->GetFileName());
        PutText(f, "map_Kd ");
        // Only the file name is written, without its folder, because the image is expected beside
        // the MTL, where CopyTextureFile puts it.
        PutText(f, ExtractFileName(texture->GetFileName(), true));
        PutText(f, "\n");
    }
    const ZVyxColor colours[3] = {material->GetAmbientColor(), material->GetDiffuseColor(), material->GetSpecularColor()};
    const char* const keys[3] = {"Ka ", "Kd ", "Ks "};
    for (int k = 0; k < 3; ++k) PutTriple(f, keys[k], colours[k].mRed, colours[k].mGreen, colours[k].mBlue);
    PutText(f, "illum 2\nNs ");
    // The factor is scaled by 100, so 0.2 is written as an exponent of 20.
    PutFixed(f, material->GetShininessFactor() * 100.0);
    // "d" is the opacity; "Tr", its complement, for readers that know only that one.
    PutText(f, "\nd ");
    PutFixed(f, material->GetOpacityFactor());
    PutText(f, "\nTr ");
    // An opacity of 0.75 gives "d" 0.75 and "Tr" 0.25.
    PutFixed(f, 1.0 - material->GetOpacityFactor());
    PutText(f, "\n");
}

// Stages a copy of the image for the OBJ's folder. True means the target exists or is staged. A
// source that cannot be used gives a message and false but lets the save go on; a copy that fails
// midway makes Write fail.
bool ZVyxWriterObj::CopyTextureFile(const char* source)
{
    const ZString target = CombinePath(ExtractFilePath(mPath), ExtractFileName(source, true));
    // A name from an imported scene may point anywhere: only a regular image file, not reached
    // through a symbolic link, is copied, and never over an existing file.
    struct stat info;
    // lstat sees a symbolic link itself, so even a link that leads nowhere counts as an existing
    // file and is left alone.
    if (lstat(target, &info) == 0) return true;
    // Several materials may share an image, and staged copies do not have their names yet, so the
    // check on disk cannot find them.
    for (int i = 0; i < mTextureCopies.GetCount(); ++i)
        if (mTextureCopies[i]->GetTarget() == target) return true;
    const int in = IsImageFileName(source) && lstat(source, &info) == 0 && S_ISREG(info.st_mode)
                       ? open(source, O_RDONLY | O_NOFOLLOW | O_CLOEXEC)
                       : -1;
    // The path may have come to mean another file since lstat, so the type is checked again on the
    // opened descriptor, which can no longer change to a different file.
    if (in < 0 || fstat(in, &info) != 0 || !S_ISREG(info.st_mode))
    {
        if (in >= 0) close(in);
        mMessageText += "Unable to locate texture file \"";
        mMessageText += source;
        mMessageText += "\".\n";
        return false;
    }
    // Copied under a temporary now, named in FileClose with the other files of the save.
    ZSideFileCopy* copy = new ZSideFileCopy();
    // Only a successful Add hands the copy to mTextureCopies; on any failure before that it is
    // deleted below.
    bool ok = copy && copy->Stage(in, target, -1) && mTextureCopies.Add(copy) >= 0;
    close(in);
    if (!ok)
    {
        delete copy;
        // The MTL names the texture: a save without it is no whole save.
        mSideFileFailed = true;
        mMessageText += "Error writing texture file \"";
        mMessageText += target;
        mMessageText += "\".\n";
        return false;
    }
    mMessageText += "Copied texture file \"";
    mMessageText += source;
    mMessageText += "\" to \"";
    mMessageText += target;
    mMessageText += "\".\n";
    return true;
}
} // namespace vyxplugins_200602
