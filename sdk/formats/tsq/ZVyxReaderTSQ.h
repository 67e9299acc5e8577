#pragma once
// The TSQ reader: the file is loaded into a toolkit database; every mesh becomes a node with a
// mesh in its own space (Y up), control points split where smoothing groups meet, its faces'
// materials from the material groups.
#include "sdk/formats/tsq/ZStreamOptionstsq.h"
#include "sdk/base/ZHookMemory.h"
#include "sdk/formats/vyx/ZVyxReader.h"

#include <string>
#include <string_view>
#include <unordered_map>

struct databasetsq;
struct filetsq;
struct meshtsq;
struct kfmeshtsq;
struct kftrackgrouptsq;
struct cameratsq;
struct texturemaptsq;

namespace vyxplugins_200602_ZFCurve
{
class ZFCurve;
}

namespace vyxplugins_200602
{
class ZVyxCamera;
class ZVyxMaterial;
class ZVyxTexture;
class ZVyxTakeInfo;
class ZVyxMesh;
class ZVyxNode;

class ZVyxReaderTSQ : public ZVyxReader
{
public:
    explicit ZVyxReaderTSQ(ZVyxSdkManager* manager);
    ~ZVyxReaderTSQ() override;

    bool FileOpen(const char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override { return mFile != nullptr; }
    ZStreamOptions* GetReadOptions(bool) override { return ZStreamOptionstsq::Create(); }
    bool Read(ZVyxScene* scene, ZStreamOptions* options) override;

    // Key frames past this are refused: a frame count from a file stays within a day at 30
    // frames per second.
    static constexpr uint32_t kMaxKeyFrame = 30u * 60u * 60u * 24u;

private:
    // One node per keyframer record of an object, named by its instance for a dummy object.
    struct Motion
    {
        ZVyxNode* node;
        char name[11]; // the record's name ("$$$DUMMY" for a dummy)
        char instance[11];
        char parent[22];
        float pivot[3];
    };
    // The node takes the mesh; its placement comes from the mesh's matrix unless it has motion.
    // A pivot (file axes) moves the points the other way.
    bool BuildMesh(const meshtsq& record, ZVyxNode* node, bool placeFromMatrix, const float* pivot = nullptr);
    // Faces with a second map: a second layer over the same materials, textures and coordinates,
    // showing each face's first map (additive) where the first layer shows its second.
    void AddSecondTextureLayer(ZVyxMesh& mesh, const ZDynamicArrayTemplate<int>& materials,
                               const ZDynamicArrayTemplate<int>& first, const ZDynamicArrayTemplate<int>& second);
    bool ToolkitFailed();
    // Refuses the file as corrupted for a reason of the reader's own, naming the chunk the toolkit
    // read last and the report's last line.
    void RefuseAtLastChunk();
    int mReportMark = 0; // the length of the report when the read began
    // The steps of Read; each false with the reason given and the read's state released.
    struct Holder;
    // The read's flags from the options; false (status set) for options of another format.
    bool TakeOptions(ZStreamOptions* options);
    void ForgetEarlierRead();
    // The file's chunks and its mesh settings: the scale, and the ambient light when it has one.
    bool OpenDatabase(bool& haveAmbient, float (&ambient)[3]);
    // The node the file's top nodes go under: the holder's, or a reference node below it.
    ZVyxNode* ReadRoot(Holder& holder);
    // Motions, meshes, lights and cameras, and their hierarchy under root.
    bool ReadContent(ZVyxNode* root);
    // Releases the toolkit; false (status set) when it reports an error.
    bool CloseDatabase();
    // The take and the nodes read into the caller's scene.
    bool HandOver(ZVyxScene* scene, Holder& holder, const ZVyxTakeInfo& take);
    bool ReadMaterials();
    // "default take", over the file's animation length.
    ZVyxTakeInfo TakeOfFile();
    bool ReadObjectMotions();
    bool ReadMeshes(ZVyxNode* root);
    bool ReadObjectMotion(const kfmeshtsq& record);
    // Lights and cameras: their records first, then the motions that make their nodes.
    struct NamedObject;
    bool ReadLightsAndCameras();
    bool CollectLights(ZDynamicArrayTemplate<NamedObject>& named);
    bool CollectCameras(ZDynamicArrayTemplate<NamedObject>& named);
    // True when the record of name and kind went on the node.
    bool AttachNamed(ZDynamicArrayTemplate<NamedObject>& named, ZVyxNode* node, int kind, const char* name);
    void AddTarget(ZVyxNode* node, const char* name, const char* tparent, const char* parent,
                   const kftrackgrouptsq& track, bool attribute);
    void PlaceWithoutMotion(ZDynamicArrayTemplate<NamedObject>& named, int kind);
    bool ReadOmniMotions(ZDynamicArrayTemplate<NamedObject>& named);
    bool ReadSpotMotions(ZDynamicArrayTemplate<NamedObject>& named);
    bool ReadCameraMotions(ZDynamicArrayTemplate<NamedObject>& named);
    void SetupCamera(const cameratsq& record, ZVyxCamera& camera);
    // False (with a message) for a track whose arrays are missing or whose frames pass the limit.
    bool CheckTrack(const kftrackgrouptsq& track, const char* name);
    ZVyxNode* AddMotionNode(const char* name, const char* object, const char* instance, const char* parent);
    // Tracks of more than one key become curves of "default take"; the first value is the default.
    void ReadPositionTrack(ZVyxNode* node, const kftrackgrouptsq& track);
    void ReadRotationTrack(ZVyxNode* node, const kftrackgrouptsq& track);
    void ReadScaleTrack(ZVyxNode* node, const kftrackgrouptsq& track);
    void ReadColorTrack(ZVyxNode* node, const kftrackgrouptsq& track);
    double ReadScalarTrack(vyxplugins_200602_ZFCurve::ZFCurve* curve, const kftrackgrouptsq& track, double fallback);
    // Rotation curves unrolled; with "Reduce Keys" the track's curves thinned together.
    void FilterTrack(vyxplugins_200602_ZFCurve::ZFCurve** curves, int count, bool rotation) const;
    ZVyxNode* FindParent(const char* reference) const;
    void BuildHierarchy(ZVyxNode* root);
    // Adds a line to the message text: the node's parent was refused, for the reason given.
    void RefuseParent(ZVyxNode* node, const char* why);
    // The index of the first material of the name, -1 for none.
    int FindMaterial(const char* name) const;
    // A texture or gobo name from the file as a path in the file's folder; "" (reported) for a
    // name with folders, a drive, "..", or control characters.
    vyxplugins_200602_ZBaselib::ZString LocalFileName(const char* name);
    // The texture of a material's first or second map; its file stays in the TSQ file's folder.
    ZVyxTexture* BuildTexture(const texturemaptsq& map, int index, bool second);
    void Release();

    filetsq* mFile = nullptr;
    databasetsq* mDatabase = nullptr;
    double mScale = 1.0;
    // Lengths of positions, points and pivots: the scale, or 1 where the reference node carries it.
    double mLengthScale = 1.0;
    bool mReferenceNode = false;
    bool mReduceKeys = false;
    bool mMaterials = true;
    bool mSmoothing = true;
    bool mTextureMapping = true;
    vyxplugins_200602_ZBaselib::ZString mFolder; // of the file read, "" for the working folder
    bool mRescale = true;
    bool mAmbientLight = true;
    bool mLights = true;
    bool mCameras = true;
    // The file's background colour, the same for every camera: read for the first one.
    bool mBackgroundRead = false;
    bool mHaveBackground = false;
    float mBackground[3] = {0.0f, 0.0f, 0.0f};
    // Lists of one entry an object double their room up to this many entries, then grow by as
    // many: a file of many objects is not copied entry by entry as it is read.
    static constexpr int kBlock = 1 << 16;
    ZDynamicArrayTemplate<ZVyxMaterial*> mMaterialObjects{kBlock};
    ZDynamicArrayTemplate<ZVyxTexture*> mMaterialTextures{kBlock};  // one a material, null for none
    ZDynamicArrayTemplate<ZVyxTexture*> mMaterialTextures2{kBlock}; // of the second map
    ZDynamicArrayTemplate<Motion> mMotions{kBlock};

    // Lookups by name, so that a file of many objects is read in one pass over them.
    using Text = std::basic_string<char, std::char_traits<char>, vyxplugins_200602_ZBaselib::ZHookAllocator<char>>;
    struct TextHash
    {
        size_t operator()(const Text& t) const { return std::hash<std::string_view>()(std::string_view(t.data(), t.size())); }
    };
    using IndexOf = std::unordered_map<Text, int, TextHash, std::equal_to<Text>, vyxplugins_200602_ZBaselib::ZHookAllocator<std::pair<const Text, int>>>;
    IndexOf mMaterialIndex; // the first material of a name
    IndexOf mMotionOf;      // the first motion of "name\0instance", a parent's reference
    // Entries of a list by key, in list order: the first one not yet taken, and from each the
    // next of its key (-1 at the end). An entry once taken stays taken.
    struct Chains
    {
        IndexOf free;
        ZDynamicArrayTemplate<int> next{kBlock};
    };
    // False when there was no memory for the links.
    template <class KeyOf> static bool Link(Chains& chains, int count, KeyOf keyOf);
    template <class Taken> static int FirstFree(Chains& chains, const Text& key, Taken taken);
    Chains mMeshMotions; // object motions by name, taken by a mesh
    Chains mNamedByKind; // light and camera records by kind and name, taken by a motion
    static Text NamedKey(int kind, const char* name);
};
} // namespace vyxplugins_200602
