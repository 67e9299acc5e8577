#pragma once
// ZVyxWriterVyx6: writes a scene as a version-6 VYX file (binary, ASCII or binary with the
// enciphered layer). The frame lays out the main section: "Definitions", "Objects", the password,
// "Relations", "Connections", the "Takes" section and the "Version5" block, then the "Summary"
// section. What "Definitions" announces and "Objects" writes comes from the record table
// (ZVyxRecords6.h): one row per object kind with its count and its writer.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZSortedKeyValueSet.h"
#include "sdk/base/ZStringList.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/formats/vyx/ZVyxWriter.h"

#include <cstddef>
#include <cstdint>

namespace vyxplugins_200602_ZBaselib
{
class ZObject;
class ZProperty;
} // namespace vyxplugins_200602_ZBaselib

namespace vyxplugins_200602
{
class IVyxObject;
class ZStreamOptionsVyx;
class ZVyxObject;
class ZVyxNodeAttribute;
class ZVyxGeometry;
class ZVyxMesh;
class ZVyxLayerElement;
class ZVyxTakeInfo;
class ZVyxDeformer;
class ZVyxPose;
class ZVyxWriterVyx;
class ZVyxCharacter;
struct ZVyxRecordTable;

class ZVyxWriterVyx6 : public ZVyxWriter
{
public:
    // File modes: the encodings of the format descriptors.
    enum EMode
    {
        eAscii = eVyxEncodingAscii,
        eBinary = eVyxEncodingBinary,
        eEncrypted = eVyxEncodingEnciphered
    };

    explicit ZVyxWriterVyx6(ZVyxSdkManager* manager);
    ~ZVyxWriterVyx6() override;

    bool FileCreate(const char* fileName) override;
    // Writes into a caller's buffer instead of a file (the buffer never grows).
    bool FileCreateMemory(void* buffer, size_t size);
    // Bytes of the file last closed.
    uint64_t GetWrittenSize() const { return mWrittenSize; }
    bool FileClose() override;
    bool IsFileOpen() override { return mFile != nullptr; }
    void SetFileMode(int mode);
    int GetFileMode() const { return mMode; }
    ZStreamOptions* GetWriteOptions() override { return GetWriteOptions(nullptr); }
    ZStreamOptions* GetWriteOptions(IVyxObject* file);
    bool Write(ZVyxScene* scene, ZStreamOptions* options) override;
    // The main write; with a file object, into it (left open, no "Summary").
    bool Write(ZVyxScene* scene, ZStreamOptions* options, IVyxObject* file);
    bool PreprocessScene(ZVyxScene* scene) override;
    bool PostprocessScene(ZVyxScene* scene) override;

    // Media embedded or refused by the last write, one line each.
    int GetWarningCount() const { return mWarnings.GetCount(); }
    const char* GetWarning(int index) const
    {
        const vyxplugins_200602_ZBaselib::ZString* text = mWarnings.GetStringAt(index);
        return text ? text->Buffer() : nullptr;
    }

    // Names of the enumerations of layer elements; the value-0 name outside a table.
    static const char* GetMappingName(int mode);
    static const char* GetReferenceName(int mode);
    static const char* GetBlendModeName(int mode);

private:
    // The VYX 5 writer shares the record writers both versions write alike.
    friend class ZVyxWriterVyx;
    // The record table's rows call the record writers.
    friend struct ZVyxRecordTable;
    friend struct ZVyxWriteFrame;
    using ElementMap = vyxplugins_200602_ZBaselib::ZSortedKeyValueSet;
    struct ModelCounts;

    // Makes the file object when needed and runs the creation; the status from its error.
    template <class Create> bool CreateFileObject(Create create);
    bool Option(int index) const;
    bool CheckFile();
    // A top block of the main section, after its title lines in an ASCII file.
    void OpenBlock(const char* title, const char* name);
    void CloseBlock();

    // Frame.
    void WriteMainSection(ZVyxScene* scene); // what a main write writes before the "Summary"
    void WriteDefinitions(ZVyxScene* scene);
    void WriteObjects(ZVyxScene* scene);
    void WriteRelations(ZVyxScene* scene);
    void WriteConnections(ZVyxScene* scene);
    void WriteVersion5(ZVyxScene* scene);
    void WriteObjectType(const char* kind, int count);
    bool KeepsConstraint(ZVyxObject* constraint) const;
    int CountConstraints(ZVyxScene* scene) const;
    void WriteConstraints(ZVyxScene* scene);
    void WriteObjectConnections(ZVyxObject* object, bool recurse);
    void WriteConnect(vyxplugins_200602_ZBaselib::ZObject* sourceObject,
                      vyxplugins_200602_ZBaselib::ZProperty* sourceProperty,
                      vyxplugins_200602_ZBaselib::ZObject* destinationObject,
                      vyxplugins_200602_ZBaselib::ZProperty* destinationProperty);

    // Models.
    void WriteModelRecords(ZVyxScene* scene); // the scene's nodes, then the producers and the switcher
    void WriteModels(ZVyxNode* node);
    void WriteModel(ZVyxNode* node);
    void WriteModelHeader(ZVyxNode* node);
    void WriteModelBody(ZVyxNode* node);
    void WriteModelProperties(ZVyxNode* node);
    void WriteMultiLayerAndTake(ZVyxNode* node);
    void WriteVisibilityAndShading(ZVyxNode* node);
    void WriteCulling(ZVyxNode* node);
    void WriteModelRelations(ZVyxNode* node);
    void WriteTypeFlags(const vyxplugins_200602_ZBaselib::ZStringList& flags);
    void WriteNodeAttribute(ZVyxNode* node);
    void WriteCameraSwitcher(ZVyxNode* node);
    void WriteLight();

    // Meshes.
    // The node is the one written: a mesh that nodes share answers only the first by GetNode.
    void WriteMesh(ZVyxNode* node, ZVyxMesh* mesh);
    void WriteVertices(ZVyxGeometry* geometry);
    void WritePolygonVertexIndex(ZVyxMesh* mesh);
    void WriteGeometry(ZVyxNode* node, ZVyxGeometry* geometry);
    void WriteLayerElements(ZVyxNode* node, ZVyxGeometry* geometry, int type, ElementMap& map);
    void WriteLayerElement(ZVyxNode* node, int type, ZVyxLayerElement* element, int typedIndex);
    void WriteLayers(ZVyxGeometry* geometry, ElementMap& map);
    void WriteTranslatedIndices(const char* field, ZVyxNode* node, ZVyxLayerElement* element, bool textures);
    int FindConnectedMaterialIndex(ZVyxNode* node, ZVyxLayerElement* element, int position);
    int FindConnectedTextureIndex(ZVyxNode* node, ZVyxLayerElement* element, int position);

    // The record families' writers, reached from the record table's rows, and the frame's
    // preparation and relation steps (ZVyxWriter6Hooks.cpp).
    void PrepareScene(ZVyxScene* scene);                // layer materials, textures, videos, deformers
    void FinishScene(ZVyxScene* scene);                 // destroys the deformers made for the write
    void RenameScene(ZVyxScene* scene, int mode);       // renaming by export-version tag
    void WriteCamera(ZVyxNode* node);                   // camera fields of a model record
    // NURBS and patch fields of a model record; with vyx5, in the VYX 5 form that writer holds.
    void WriteNurb(ZVyxNode* node, ZVyxWriterVyx* vyx5 = nullptr);
    void WritePatch(ZVyxNode* node, ZVyxWriterVyx* vyx5 = nullptr);
    void WriteSurfaceGeometry(ZVyxGeometry* geometry, ZVyxWriterVyx* vyx5);
    void WriteShape(ZVyxGeometry* geometry, int index); // "Shape" record of a geometry
    void WriteGenericNodes(ZVyxScene* scene);
    void WriteSceneInfo(ZVyxScene* scene);
    void WritePoses(ZVyxScene* scene);
    void WriteMaterials(ZVyxScene* scene);
    void WriteDeformers(ZVyxScene* scene);
    void WriteVideos(ZVyxScene* scene);
    void WriteTextures(ZVyxScene* scene);
    void WriteControlSetPlugs(ZVyxScene* scene);
    void WriteConstraint(ZVyxObject* constraint, ZVyxScene* scene);
    void WriteCharacter(ZVyxCharacter* character, ZVyxScene* scene); // links of a constraint record
    // Opens a constraint or control-set plug record: head, "Type", "MultiLayer" and properties.
    void WriteObjectRecordHead(const char* kind, ZVyxObject* object);
    void WriteFamilyRelations(ZVyxScene* scene);      // materials, textures, videos, deformers
    void WritePoseRelations(ZVyxScene* scene);        // poses and character poses
    void WriteSceneInfoRelations(ZVyxScene* scene);
    void WriteConstraintRelations(ZVyxObject* constraint);
    // Materials, textures and videos (ZVyxRecords6Material.cpp, ZVyxRecords6Media.cpp).
    struct SceneChanges;
    void PrepareLayerObjects(ZVyxScene* scene); // connections and videos the file needs
    void RestoreLayerObjects(ZVyxScene* scene); // the scene as it was before PrepareLayerObjects
    void WriteMediaRelations(ZVyxScene* scene);
    // The file fields of one media record: the file (a TIFF copy when a converter makes one, its
    // name added to copies), its relative name and, when embedding, its bytes when mayEmbed
    // allows them. False when bytes were to be embedded and were not.
    bool WriteMediaFileFields(const vyxplugins_200602_ZBaselib::ZString& source, bool embedding, bool mayEmbed,
                              vyxplugins_200602_ZBaselib::ZStringList& copies);
    SceneChanges* mChanges = nullptr;
    vyxplugins_200602_ZBaselib::ZStringList mWarnings;
    void WriteTakes(ZVyxScene* scene);                // the "Takes" section
    void WriteVersion5Settings(ZVyxScene* scene);     // the content of the "Version5" block
    void WriteSummary(ZVyxScene* scene);              // the "Summary" section

    // Deformers and poses (ZVyxRecords6Deformer.cpp): the links of the scene become deformers
    // for the write only.
    void PrepareDeformers(ZVyxScene* scene);
    void FinishDeformers(ZVyxScene* scene);
    void WriteDeformer(ZVyxDeformer* deformer);
    void WritePoseNodes(ZVyxPose* pose);
    void WriteDeformerRelations(ZVyxScene* scene);
    bool mMadeDeformers = false;

    IVyxObject* mFile = nullptr;
    ZStreamOptionsVyx* mOptions = nullptr;
    int mMode = eBinary;
    int mModelsWritten = 0;
    int mModelsTotal = 0;
    int mTreeNodes = 0; // the nodes under the root, at the start of the write
    bool mFailed = false;
    // The informations of the takes written, for the "Summary" (the scene's stay untouched).
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<ZVyxTakeInfo*> mTakeInfos{16};
    void ClearTakeInfos();
    // While "Connections" is written: the root's properties object, named "Model::Scene" there.
    vyxplugins_200602_ZBaselib::ZObject* mRootHandler = nullptr;
    bool mWritten = false; // a main write into the own file completed
    int mFileVersion = 6000; // of the files it creates
    uint64_t mWrittenSize = 0;
};
} // namespace vyxplugins_200602
