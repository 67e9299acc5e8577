#pragma once
// ZVyxReaderVyx: reads VYX files of version 5 and older. A file of the legacy layout holds its
// models as top-level "Model" records that name their children; a 5.8 file of the newer layout
// is laid out as a version-6 file and is read as one. Opening, the read options and the
// "Summary" rewrite behave as in the version-6 reader, which this reader uses for them.
#include "sdk/base/ZNamePointerMap.h"
#include "sdk/base/ZString.h"
#include "sdk/base/ZStringList.h"
#include "sdk/formats/vyx/ZVyxReader.h"

#include <array>
#include <vector>

namespace vyxplugins_200602
{
class IVyxObject;
class ZCharacterPropertyValues;
class ZStreamOptionsVyx;
class ZVyxCharacter;
class ZVyxControlSet;
class ZVyxGeometry;
class ZVyxMesh;
struct ZVyxMeshGridInfo;
class ZVyxObject;
class ZVyxReaderVyx6;
class ZVyxTexture;

class ZVyxReaderVyx : public ZVyxReader
{
public:
    explicit ZVyxReaderVyx(ZVyxSdkManager* manager);
    ~ZVyxReaderVyx() override;

    bool FileOpen(const char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    ZStreamOptions* GetReadOptions(bool parse) override { return GetReadOptions(nullptr, parse); }
    bool Read(ZVyxScene* scene, ZStreamOptions* options) override { return Read(scene, options, nullptr); }
    // A new options object owned by the caller, or null. Parses the file.
    ZStreamOptions* GetReadOptions(IVyxObject* file, bool parse);
    // With a file, reads from that file object instead of the reader's own.
    bool Read(ZVyxScene* scene, ZStreamOptions* options, IVyxObject* file);
    bool RewriteSummary(ZStreamOptionsVyx* options) override;
    void GetFileVersion(int& major, int& minor, int& revision) const override;
    bool GetDefaultRenderResolution(ZString& camera, ZString& mode, double& width, double& height) const override;

    // Sets the file's legacy-layout flag from the main section's version and content. With
    // mayOpen false the open section is examined; with it true the main section is opened for
    // the test and finished afterwards (when it cannot be opened the flag is left as it was).
    void DetermineLayout(IVyxObject& file, bool mayOpen);
    // The legacy layout for a main-section version (e.g. 5800) and whether it has "Definitions".
    static bool IsLegacyLayout(int version, bool hasDefinitions);

    // Problems that did not stop the read (refused children, cut counts).
    int GetWarningCount() const;
    const char* GetWarning(int index) const;

    // --- Records of the legacy layout (file positioned inside the record's block) --------------
    bool ReadModel(ZVyxNode* node);
    bool ReadNodeAttribute(ZVyxNode* node);
    void ReadLimits(ZVyxNode* node);
    // The two pivot sets of a "Pivots" block (the file's vectors, in place).
    void ReadPivots(ZVyxNode* node);
    // The "UserProperty" blocks into user properties of the object (legacy layout only).
    void ReadUserProperties(ZVyxObject* object);
    // Builds the hierarchy from the "Children" lists; a child that would make a cycle is refused
    // with a warning. Nodes no list names go below the root.
    bool ResolveChildren(ZVyxNode* root);
    bool ReadMesh(ZVyxMesh* mesh);

private:
    // The record table's rows call the record readers.
    friend struct ZVyx5RecordTable;
    struct Pending;
    bool ReadLegacy(ZVyxScene* scene);
    // The "Model" records, then what joins them: children, links, targets, twins merged and
    // camera backgrounds.
    void ReadModelRecords(ZVyxScene* scene);
    void ReadLegacyModels();
    void ReadLookAt(ZVyxNode* node);
    void ReadChildren(ZVyxNode* node);
    void CopyDefaultTakeToProperties(ZVyxNode* node);
    void ResolveTargets(ZVyxNode* root);
    // Drops the waits of the nodes and cameras ResolveChildren destroyed (sorted here), so that
    // no pending list holds them.
    void ForgetPending(ZDynamicArrayTemplate<const void*>& destroyed);
    // A camera whose older record named a texture gets the scene's texture of that name.
    void ResolveBackgroundTextures(ZVyxScene* scene);
    void ReadSceneGenericPersistence(ZVyxScene* scene);
    // The producer cameras of the "Settings" block, and the camera switcher's "Switcher".
    void ReadProducerCameras(ZVyxScene* scene);
    void ReadSwitcher(ZVyxScene* scene);
    // The "Media" section: its files handed to the textures, camera backgrounds and gobos that
    // name them by media name.
    void ReadMedia(ZVyxScene* scene);
    // One media record's file: extracted when embedded, else found beside the file read.
    vyxplugins_200602_ZBaselib::ZString ReadVideoFile(const char* name);
    vyxplugins_200602_ZBaselib::ZString ResolveMediaPath(const vyxplugins_200602_ZBaselib::ZString& fileName,
                                                         const vyxplugins_200602_ZBaselib::ZString& relativeName);
    void Warn(const char* text, const char* detail);
    void TakeSharedStatus();

    // Characters (ZVyxRecords5Character.cpp).
    void ReadCharacterSections(ZVyxScene* scene);
    void ReadCharacterInput(ZVyxCharacter* character, int& inputType, int& inputIndex);
    void ReadCharacterFilterSet(ZCharacterPropertyValues& values);
    void ReadControlSet(ZVyxControlSet& set);

    // Meshes (ZVyxReader5Mesh.cpp).
    // The geometry fields that follow a NURBS's or patch's own (materials, textures, links and
    // "GeometryLayer" records).
    bool ReadSurfaceGeometry(ZVyxGeometry* geometry);
    void ReleaseUnusedTextures(ZVyxGeometry* geometry);
    void ReadGeometryMaterials(ZVyxGeometry* geometry);
    void ReadGeometryTextures(ZVyxGeometry* geometry);
    void ReadNormals(ZVyxMesh* mesh);
    void ReadPolygonGroup(ZVyxMesh* mesh);
    void ReadVertexColorInfo(ZVyxMesh* mesh);
    void ReadGeometryLayers(ZVyxGeometry* geometry);
    void ReadLayerTextureInfo(ZVyxGeometry* geometry, int layerIndex);
    void ReadMaterialAssignation(ZVyxMesh* mesh);
    void ReadMaterials(ZVyxMesh* mesh);
    void ReadTextureId(ZVyxMesh* mesh);
    void ReadUVInformation(ZVyxMesh* mesh);
    void ReadUVMapping(ZVyxMesh* mesh);
    void ReadTextureUV(ZVyxMesh* mesh);
    void ReadTextureUVIndices(ZVyxMesh* mesh);
    void FixLayerTextures(ZVyxGeometry* geometry);
    void ReadGridInfo(ZVyxMeshGridInfo& grid);

    // Skinning and poses (ZVyxRecords6Deformer.cpp). Links are read and found as the version-6
    // reader does it, the bones among the nodes of this read.
    void ReadLinks(ZVyxGeometry* geometry);
    void ResolveLinks();
    // The "Pose" records of the open block; character poses only when asked.
    void ReadPoses(ZVyxScene* scene, bool characterPoses);

    // Lends this reader the file handling and the record readers both versions share, and reads
    // the files of the newer layout.
    ZVyxReaderVyx6* mShared = nullptr;
    IVyxObject* mFile = nullptr;
    ZStreamOptionsVyx* mOptions = nullptr;
    bool mLegacyLayout = false; // of the read under way
    vyxplugins_200602_ZBaselib::ZNamePointerMap mNodes{20};
    ZDynamicArrayTemplate<ZVyxNode*> mFileOrder{20}; // the nodes of mNodes in the order read
    Pending* mPending = nullptr;
    // Textures of the model being read, in file order.
    ZDynamicArrayTemplate<ZVyxTexture*> mTextures{16};
    // Textures made in this read by name, and those a layer took.
    vyxplugins_200602_ZBaselib::ZNamePointerMap mTexturesByName{20};
    vyxplugins_200602_ZBaselib::ZNamePointerMap mMaterialsByName{20};
    ZDynamicArrayTemplate<ZVyxTexture*> mUsedTextures{16};
    // For each material record of the geometry being read, in file order, its slot in the layer:
    // two records of one name share a slot, and the ids that count the second are moved there.
    ZDynamicArrayTemplate<int> mMaterialSlots{16};
    // The attribute's property values as its record gave them, before the node's default take
    // overwrites them; put back once the channels are read (ReadModel).
    struct RecordValue
    {
        vyxplugins_200602_ZBaselib::ZProperty* mProperty;
        std::array<double, 8> mValue;
    };
    std::vector<RecordValue> mRecordValues;
};
} // namespace vyxplugins_200602
