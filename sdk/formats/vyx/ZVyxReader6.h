#pragma once
// ZVyxReaderVyx6: reads a version-6 VYX file (binary, ASCII or encrypted) into a scene: the
// "Definitions" list, the "Objects" records by kind, the "Connections", and the passes that
// complete the scene afterwards.
#include "sdk/base/ZNamePointerMap.h"
#include "sdk/base/ZString.h"
#include "sdk/base/ZStringList.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/formats/vyx/ZVyxReader.h"

#include <unordered_map>
#include <vector>

namespace vyxplugins_200602
{
class IVyxObject;
class ZStreamOptionsVyx;
class ZVyxCamera;
class ZVyxCameraSwitcher;
class ZVyxColor;
class ZVyxCharacter;
class ZVyxConstraint;
class ZVyxGeometryBase;
class ZVyxLayerElement;
class ZVyxLight;
class ZVyxMarker;
class ZVyxMesh;
class ZVyxNode;
class ZVyxNull;
class ZVyxSkeleton;
class ZVyxVideo;
class ZVyxTakeNodeContainer;
class ZVyxObject;
class ZVyxDeformer;
class ZVyxPose;
class ZVyxGeometry;
class ZVyxLink;
class ZVyxNurb;
class ZVyxPatch;
class ZVyxShape;

class ZVyxReaderVyx6 : public ZVyxReader
{
public:
    explicit ZVyxReaderVyx6(ZVyxSdkManager* manager);
    ~ZVyxReaderVyx6() override;

    bool FileOpen(const char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override { return mFile != nullptr; }
    ZStreamOptions* GetReadOptions(bool parse) override { return GetReadOptions(nullptr, parse); }
    bool Read(ZVyxScene* scene, ZStreamOptions* options) override { return Read(scene, options, nullptr); }
    // A new options object owned by the caller, or null.
    virtual ZStreamOptions* GetReadOptions(IVyxObject* file, bool parse);
    // With a file, reads from that file object instead of the reader's own.
    virtual bool Read(ZVyxScene* scene, ZStreamOptions* options, IVyxObject* file);
    bool RewriteSummary(ZStreamOptionsVyx* options) override;

    // None without a file.
    EVyxEncoding GetFileKind() const;
    void GetFileVersion(int& major, int& minor, int& revision) const override;
    bool GetDefaultRenderResolution(ZString& camera, ZString& mode, double& width, double& height) const override
    {
        return mResolution.Get(camera, mode, width, height);
    }
    const ZVyxRenderResolution& GetRenderResolution() const { return mResolution; }
    IVyxObject* GetFile() const { return mFile; }

    // Problems that did not stop the read (refused links, indices out of range, media names).
    int GetWarningCount() const { return mWarnings.GetCount(); }
    const char* GetWarning(int index) const;

    // --- Records (file positioned inside the record's block) -----------------------------------
    bool ReadModel(ZVyxNode* node, const char* typeName);
    void ReadVisibilityAndShading(ZVyxNode* node);
    void ReadCulling(ZVyxNode* node);
    void ReadTargetRotations(ZVyxNode* node);
    // False for a type text no attribute has (the node is left without one).
    bool ReadNodeAttribute(ZVyxNode* node, const char* typeName);
    void ReadNull(ZVyxNull* null);
    void ReadSkeleton(ZVyxSkeleton* skeleton);
    void ReadMarker(ZVyxMarker* marker);
    void ReadMarkerColorChannel(ZVyxColor& color);
    void ReadLight(ZVyxLight* light);
    void ReadCameraSwitcher(ZVyxCameraSwitcher* switcher);
    void ReadCamera(ZVyxCamera* camera);
    // False, nothing read, when the options leave constraints out.
    bool ReadConstraint(ZVyxConstraint* constraint);
    void ReadCharacter(ZVyxCharacter* character);
    void ReadModelProperties(ZVyxNode* node);
    void ReadDefaultTakeChannels(ZVyxNode* node);
    bool ReadMesh(ZVyxMesh* mesh);
    bool ReadVertices(ZVyxGeometryBase* geometry);
    bool ReadPolygonVertexIndex(ZVyxMesh* mesh);
    bool ReadLayers(ZVyxGeometryBase* geometry);
    // NURBS, patch and shape records (ZVyxRecords6Surface.cpp). ReadNurb is false after a problem,
    // which also sets the file's error status (count error or invalid data).
    bool ReadNurb(ZVyxNurb* nurb);
    bool ReadPatch(ZVyxPatch* patch);
    int ReadPatchType();
    bool ReadShapes(ZVyxGeometry* geometry);
    bool ReadShape(ZVyxShape* shape, ZVyxGeometry* geometry);
    static int ParseMappingMode(const char* name);
    static int ParseReferenceMode(const char* name);
    static int ParseBlendMode(const char* name);

private:
    // The VYX 5 reader shares the record readers both versions read alike.
    friend class ZVyxReaderVyx;
    // The record table's rows call the record readers.
    friend struct ZVyxRecordTable;
    friend struct ZVyx5RecordTable; // its rows read the records both versions share
    struct ElementLists;
    void ReadDefinitions(vyxplugins_200602_ZBaselib::ZStringList& kinds);
    bool ReadObjects(ZVyxScene* scene, const vyxplugins_200602_ZBaselib::ZStringList& kinds);
    // A model record: a node made, read and registered under the record's name.
    void ReadModelObject(ZVyxScene* scene, const char* name, const char* subType);
    void ReadConnections();
    void CameraPass(ZVyxScene* scene);
    void MergeDuplicates(ZVyxScene* scene, bool textures);
    void CheckLayerIndices(ZVyxScene* scene);
    void ReadElementRecords(ElementLists& lists);
    void Warn(const char* text, const char* detail);
    void Register(const char* name, ZVyxObject* object);
    // Scene information, takes and the read options' take list (ZVyxReader6TakesHooks.cpp).
    void ReadSceneInfoObject(ZVyxScene* scene, const char* subType);
    // A constraint record: made, read and added to the scene (ZVyxRecords6Constraint.cpp).
    void ReadConstraintObject(ZVyxScene* scene, const char* name, const char* typeName);
    // A character or control-set plug record, when the options keep characters (ZVyxRecords6Character.cpp).
    void ReadCharacterObject(ZVyxScene* scene, const char* name);
    void ReadControlSetPlugObject(ZVyxScene* scene, const char* name);
    // False, the record noted as skipped, when the options leave characters and plugs out.
    bool KeepsCharacterRecord(const char* name);
    // The record's property block into the object, then its channels and property handles.
    void ReadObjectProperties(ZVyxTakeNodeContainer* object);
    void BindObjectProperties(ZVyxTakeNodeContainer* object);
    bool ReadSceneTakes(ZVyxScene* scene);
    // Material, texture and video objects; false for another kind (ZVyxRecords6Material.cpp).
    bool ReadMediaObject(ZVyxScene* scene, const char* kind, const char* name);
    // The block of a video object; false when it names no file (ZVyxRecords6Media.cpp).
    bool ReadVideo(ZVyxVideo* video);
    // An extracted TIFF copy turned back through the converters, else kept as a TIFF file.
    // The global settings records of the open field list, the light settings reset first.
    void ReadGlobalSettingsRecords(ZVyxScene* scene);
    // The open "Content" field extracted into the media folder and ended; a picture this import
    // extracted that a converter had replaced is turned back. Whether a file stands extracted.
    bool ExtractMediaContent(vyxplugins_200602_ZBaselib::ZString& path, vyxplugins_200602_ZBaselib::ZString& relative,
                             bool keepSource, const vyxplugins_200602_ZBaselib::ZString& source, const char* owner);
    void RestoreConvertedMedia(vyxplugins_200602_ZBaselib::ZString& path, const vyxplugins_200602_ZBaselib::ZString& source);
    // The end of a read for the media it wrote: a file the disk refused fails the read, which
    // then takes back every file it extracted or turned back. Answers ok, or false then.
    bool SettleReadMedia(bool ok);
    bool FillReadOptions(IVyxObject* file, ZStreamOptionsVyx* options, bool parse);
    // Deformers and poses (ZVyxRecords6Deformer.cpp); after the connections the deformers
    // become the links of their geometries.
    void ReadDeformerObject(ZVyxScene* scene, const char* name, const char* typeName);
    void ReadDeformer(ZVyxDeformer* deformer);
    void ReadLinkSet(int& mode, vyxplugins_200602_ZBaselib::ZString& userDataId,
                     vyxplugins_200602_ZBaselib::ZString& userData, vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<int>& indices,
                     vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<double>& weights, const char* owner);
    // The "Link" records of the open geometry block, read by both readers; a link keeps its
    // bone's name until ResolveLinks finds the node among the nodes read (a link whose bone is
    // missing goes, and so do point indices past its geometry, each with a warning).
    void ReadLinks(ZVyxGeometry* geometry);
    void ReadLink(ZVyxLink* link);
    void ResolveLinks(ZVyxNode* node, const vyxplugins_200602_ZBaselib::ZNamePointerMap& nodes);
    void ResolveLinks();
    void ReadPoseObject(ZVyxScene* scene, const char* name, const char* typeName);
    void ReadPoseNodes(ZVyxPose* pose, bool bindPose);
    void FinishDeformers(ZVyxScene* scene);
    void ReadSurfaceGeometry(ZVyxGeometry* geometry);
    // The global settings of the "Version5" block (ZVyxRecords6Settings.cpp).
    void ReadVersion5(ZVyxScene* scene);
    void ReadGenericNodeObject(ZVyxScene* scene, const char* name);
    void SurfaceProblem(int code, const char* text);
    // The values of the first occurrence of a field, without consuming it; -1 when missing.
    int CountFieldValues(const char* name);

    IVyxObject* mFile = nullptr;       // the file being read (the own one, or a caller's)
    IVyxObject* mOwnFile = nullptr;    // owned
    ZStreamOptionsVyx* mOptions = nullptr;
    vyxplugins_200602_ZBaselib::ZNamePointerMap mNodes{20};
    // Records the file holds but this read leaves out (by kind or by the options): connections
    // to them go without a warning.
    vyxplugins_200602_ZBaselib::ZNamePointerMap mSkipped{20};
    void SkipRecord(const char* name) { mSkipped.Add(name, this); }
    // The materials and textures each node is connected to, in file order and with repeats: a
    // node's layer indices count these, and a merged twin repeats the object it was merged into.
    using Plug = vyxplugins_200602_ZBaselib::ZPlug;
    std::unordered_map<Plug*, std::vector<Plug*>> mLayerUses;
    vyxplugins_200602_ZBaselib::ZStringList mWarnings;
    // Extracted media turned back under another name: pairs of the extracted and the new path.
    vyxplugins_200602_ZBaselib::ZStringList mRestoredMedia;
    // Why a picture this read was to turn back could not be written; "" when none failed.
    vyxplugins_200602_ZBaselib::ZString mMediaFailure;
    ZVyxRenderResolution mResolution;
};
} // namespace vyxplugins_200602
