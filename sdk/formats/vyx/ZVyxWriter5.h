#pragma once
// ZVyxWriterVyx: writes a scene as a version-5 VYX file (file version 5800, binary or ASCII), the
// layout older readers understand: the models are top-level "Model" records that name their
// children, there are no "Definitions", "Relations" or "Connections", and a model's settings
// travel as fields and as the channels of its default take instead of a properties block.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZgeVector.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/formats/vyx/ZVyxWriter.h"

#include <cstddef>
#include <cstdint>


namespace vyxplugins_200602
{
class IVyxObject;
class ZCharacterPropertyValues;
class ZStreamOptionsVyx;
class ZVyxGlobalCameraSettings;
class ZVyxGeometry;
class ZVyxLink;
class ZVyxMesh;
struct ZVyxMeshGridInfo;
class ZVyxObject;
class ZVyxTakeInfo;
class ZVyxWriterVyx6;

// A user property's name without its " (Bool)", " (Real)", " (Color)", " (Integer)" or
// " (Vector)" ending.
void StripUserPropertyTypeSuffix(vyxplugins_200602_ZBaselib::ZString& name);

class ZVyxWriterVyx : public ZVyxWriter
{
    // Its surface writer writes the VYX 5 form with this writer's geometry fields.
    friend class ZVyxWriterVyx6;
    friend struct ZVyxWriteFrame;
    // The record table's rows call the record writers.
    friend struct ZVyx5RecordTable;

public:
    // File modes: the encodings of the format descriptors (enciphered files are binary here).
    enum EMode
    {
        eAscii = eVyxEncodingAscii,
        eBinary = eVyxEncodingBinary
    };

    explicit ZVyxWriterVyx(ZVyxSdkManager* manager);
    ~ZVyxWriterVyx() override;

    bool FileCreate(const char* fileName) override;
    // Writes into a caller's buffer instead of a file (the buffer never grows).
    bool FileCreateMemory(void* buffer, size_t size);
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

    // The vectors of a pivot set in a "Pivots" block, and the blocks' names by set; the reader
    // reads the same table.
    struct PivotField
    {
        const char* mName;
        vyxplugins_200602_ZBaselib::ZgeTVector (ZVyxNode::*mGet)(int) const;
        void (ZVyxNode::*mSet)(int, const vyxplugins_200602_ZBaselib::ZgeTVector&);
    };
    static const PivotField kPivotFields[5];
    static const char* const kPivotSetNames[2];

    // Whether two Euler rotations (degrees) differ by more than the tolerance and are not the
    // flip-equivalent (x + 180, 180 - y, z + 180) of each other.
    static bool RotationsDiffer(const vyxplugins_200602_ZBaselib::ZgeTVector& a,
                                const vyxplugins_200602_ZBaselib::ZgeTVector& b, double tolerance);

private:
    // The file the shared writer created becomes this writer's, in the version-5 layout.
    bool TakeCreatedFile(bool created);
    bool Option(int index) const;
    bool CheckFile();
    // What a main write writes before the "Summary": the rows of the record table.
    void WriteMainSection(ZVyxScene* scene);

    // Models (ZVyxWriter5Model.cpp).
    void WriteModelRecords(ZVyxScene* scene); // every node under the root, with progress
    void WriteModels(ZVyxNode* node);
    void WriteModel(ZVyxNode* node);
    void WriteModelBody(ZVyxNode* node);
    void WriteLimits(ZVyxNode* node);
    void WriteLookAt(ZVyxNode* node);
    void WritePivots(ZVyxNode* node);
    // The animated-channel lists and one "UserProperty" block per user property of the object
    // (ZVyxRecords5UserProperties.cpp).
    void WriteAnimatedProperties(ZVyxNode* node);
    void WriteUserProperties(ZVyxObject* object);
    void WriteNodeAttribute(ZVyxNode* node);
    void WriteNull(double size);
    void WriteSkeleton(ZVyxNode* node);
    void WriteLight(ZVyxNode* node);
    void WriteMarker(ZVyxNode* node);
    void WriteDefaultTakeChannels(ZVyxNode* node);
    void WriteChildren(ZVyxNode* node);

    // Meshes (ZVyxWriter5Mesh.cpp).
    void WriteMesh(ZVyxMesh* mesh);
    // Materials, textures, links, shapes and "GeometryLayer" records of a mesh, NURBS or patch.
    void WriteGeometryCommon(ZVyxGeometry* geometry);
    void WriteGeometryTextures(ZVyxGeometry* geometry);
    void WriteNormals(ZVyxMesh* mesh);
    void WriteMaterialAssignation(ZVyxMesh* mesh);
    void WriteTextureMode(ZVyxMesh* mesh);
    void WritePolygonGroup(ZVyxMesh* mesh);
    void WriteGeometryUVInfo(ZVyxMesh* mesh);
    bool WriteVertexColorInfo(ZVyxMesh* mesh);
    bool WriteGeometryLayers(ZVyxGeometry* geometry);
    bool WriteLayerTextureInfo(ZVyxGeometry* geometry, int n);
    // The grid fields, when the grid has a U and a V count.
    void WriteGridInfo(const ZVyxMeshGridInfo& grid);

    // Skinning and poses (ZVyxRecords6Deformer.cpp): false, nothing written, for a link without
    // its bone.
    bool WriteLink(ZVyxLink* link);
    void WritePoses(ZVyxScene* scene);

    // Characters (ZVyxRecords5Character.cpp).
    void WriteConstraintsSection(ZVyxScene* scene);
    void WriteCharacterSections(ZVyxScene* scene);
    void WriteCharacterSection(ZVyxScene* scene, int index);
    void WriteCharacterFilterSet(const ZCharacterPropertyValues& values);

    // The "Media" section: one record per distinct texture or camera-background file, named as
    // the textures and cameras now name it; the number of records.
    int WriteMedia(ZVyxScene* scene);
    void WriteSceneGenericPersistence(ZVyxScene* scene);
    // The "Summary" section, its counts set as the record table's rows say.
    void WriteSummary(ZVyxScene* scene);
    // The seven producer cameras of a "Settings" block, and the camera switcher's "Switcher".
    void WriteProducerCameras(const ZVyxGlobalCameraSettings& cameras);
    void WriteSwitcher(ZVyxScene* scene);
    // Ambient light, fog, shadow planes, renderer setting and time settings.
    void WriteGlobalSettings(ZVyxScene* scene);
    void ClearTakeInfos();

    IVyxObject* mFile = nullptr;
    ZStreamOptionsVyx* mOptions = nullptr;
    // Lends the record writers both versions share (vertices, polygons, the common model fields,
    // camera fields) the file and options of the write.
    ZVyxWriterVyx6* mShared = nullptr;
    int mMode = eBinary;
    int mModelsWritten = 0;
    int mModelsTotal = 0;
    int mMediaWritten = 0; // "Media" records of the write under way
    bool mFailed = false;
    bool mWritten = false;
    uint64_t mWrittenSize = 0;
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<ZVyxTakeInfo*> mTakeInfos{16};
};
} // namespace vyxplugins_200602
