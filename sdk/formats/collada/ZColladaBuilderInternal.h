#pragma once
// The document a ZVyxWriterCollada builds: library slots, the id of every object written and
// the operations that fill each library. One builder serves one Write.
#include "sdk/formats/collada/ZDaeDocument.h"
#include "sdk/scene/ZVyxLayer.h"

#include <ctime>
#include <unordered_map>
#include <unordered_set>

namespace vyxplugins_200602
{
class ZMessageLog;
class ZVyxScene;
class ZVyxNode;
class ZVyxMesh;
class ZVyxMaterial;
class ZVyxTexture;
class ZVyxTakeNode;
class ZVyxShape;
class ZVyxCamera;
}
namespace vyxplugins_200602_ZFCurve
{
class ZFCurve;
}
namespace vyxplugins_200602
{

// Ids that are valid NCNames and unique in the document, one per object, computed for the
// document only. Bases hold no "-", so every id derived by a suffix that starts with "-" is
// unique too; the one suffix without it, "Controller", is reserved beside each base.
class ZColladaNames
{
public:
    // The base of the object, made from its name on first use.
    const DaeText& Of(const void* object, const char* name);
    // The base the object was given; null when it has none.
    const DaeText* Find(const void* object) const
    {
        const auto found = mBases.find(object);
        return found == mBases.end() ? nullptr : &found->second;
    }
    // A base for a name that no object carries.
    DaeText Reserve(const char* name);

private:
    using Map = std::unordered_map<const void*, DaeText, std::hash<const void*>, std::equal_to<const void*>,
                                   vyxplugins_200602_ZBaselib::ZHookAllocator<std::pair<const void* const, DaeText>>>;
    struct TextHash
    {
        size_t operator()(const DaeText& text) const { return std::hash<std::string_view>()(text); }
    };
    using Set = std::unordered_set<DaeText, TextHash, std::equal_to<DaeText>,
                                   vyxplugins_200602_ZBaselib::ZHookAllocator<DaeText>>;
    Map mBases;
    Set mTaken;
};

// A material's look as the effect writes it.
struct ZColladaLook
{
    double emissive[3] = {0.0, 0.0, 0.0};
    double ambient[3] = {0.2, 0.2, 0.2};
    double diffuse[3] = {0.8, 0.8, 0.8};
    double specular[3] = {0.2, 0.2, 0.2};
    double opacity = 1.0;
    double shininess = 6.4 / 128.0; // 0 to 1
    double reflectivity = 0.3;
};

class ZColladaBuilder
{
public:
    // Every element is made in doc: libxml2 adopts a tree into a document by a walk that recurses
    // once per level, which a hierarchy a host built may take deeper than the call stack allows.
    ZColladaBuilder(ZVyxScene* scene, ZMessageLog& log, xmlDoc* doc) : mScene(scene), mLog(log), mDoc(doc) {}
    // The "COLLADA" root with everything below it, made in the document but not yet its root;
    // null on failure.
    xmlNode* Build(std::time_t now);

    // The folder of the document written, as its path gives it (empty: the working folder).
    void SetDocumentFolder(const DaeText& folder) { mDocumentFolder = folder; }

    // Text forms used by more than one library.
    static DaeText ImageUri(const char* fileName);
    // A relative file name is the working folder's: the same file as the document's folder
    // names it (beneath it), else as an absolute path. Other names are left as they are.
    static DaeText DocumentFileName(const char* fileName, const DaeText& documentFolder);
    static double InchesToCentimeters(double inches);

private:
    enum ELibrary
    {
        eImages,
        eMaterials,
        eEffects,
        eGeometries,
        eControllers,
        eAnimations,
        eAnimationClips,
        eLights,
        eCameras,
        eVisualScenes,
        eLibraryCount
    };
    xmlNode* Library(ELibrary which);
    // A detached geometry, camera or light of the object named base: id base-lib, name baseMesh.
    xmlNode* NewLibraryItem(const char* element, const DaeText& base);
    void Log(const DaeText& text);
    void Warn(const char* what, ZVyxNode* node);

    // Frame, scene and nodes.
    void FindUnitRoot();
    ZgeAffineMatrix FileWorld(ZVyxNode* node) const;
    xmlNode* WriteAsset(xmlNode* root, std::time_t now);
    bool WriteVisualScene(xmlNode* root);
    void WriteNodeTree(xmlNode* parent, ZVyxNode* node);
    // The node's elements, which put it where the scene has it, as a matrix where the elements
    // cannot (a keyed node keeps its elements and is entered in mShiftedWorlds).
    void WriteNodeTransforms(xmlNode* element, ZVyxNode* node);
    void WriteNodeAttribute(xmlNode* element, ZVyxNode* node);
    void BindMaterials(xmlNode* instance, const ZStringList& symbols, xmlNode* geometry);

    // Geometry. The symbols are the materials of the "polygons" elements, in order.
    xmlNode* WriteGeometry(ZVyxNode* node, ZVyxMesh* mesh, ZStringList& symbols);
    bool WriteMeshContent(xmlNode* meshElement, ZVyxNode* node, ZVyxMesh* mesh, const DaeText& base,
                          ZStringList& symbols);
    // Positions (the shape's when given), layer sources and "vertices".
    // The node is the one written, whose geometric offset goes into the points.
    static bool HasGeometricOffset(ZVyxNode* node);
    bool WriteMeshSources(xmlNode* meshElement, ZVyxNode* node, ZVyxMesh* mesh, const DaeText& base, ZVyxShape* shape);
    // The material polygon p is shown with; empty for none.
    DaeText PolygonSymbol(ZVyxMesh* mesh, int p);
    xmlNode* WritePolygons(xmlNode* meshElement, ZVyxMesh* mesh, const DaeText& base, const char* material,
                           const ZDynamicArrayTemplate<int>* group, int which); // null: every polygon

    // Skin and morph controllers; the morph targets' nodes are added to the visual scene.
    xmlNode* AddController(const DaeText& id, const char* kind, const DaeText& base);
    bool WriteSkinController(ZVyxMesh* mesh, const DaeText& base);
    bool WriteMorphController(ZVyxMesh* mesh, const DaeText& base);
    bool WriteMorphTarget(ZVyxMesh* mesh, ZVyxShape* shape, const DaeText& shapeBase);

    // Materials, effects and images: the id of the material, written on first use.
    const DaeText& WriteMaterialId(ZVyxMaterial* material);
    DaeText TextureMaterialId(ZVyxTexture* texture);
    xmlNode* WriteMaterial(const DaeText& id, const ZColladaLook& look);
    bool WriteTextures(ZVyxMesh* mesh);
    // The document material a texture of layer n is shown through; empty when none. own: the
    // material is the texture's own, made for the document.
    DaeText TextureMaterial(ZVyxMesh* mesh, ZVyxTexture* texture, int textureIndex, int n, bool& own);
    // keepColor: the effect's diffuse colour is a material's, kept beside the texture.
    void AddTextureToEffect(const DaeText& materialId, ZVyxTexture* texture, const DaeText& imageId, int n,
                            bool keepColor);

    // Animation of the current take.
    enum ECurveTarget
    {
        eNodeTarget,      // a transform element of the node
        eAttributeTarget, // a value of the node's camera or light ("<N>-lib")
        eMorphTarget      // a weight of the node's morph controller
    };
    void WriteAnimations(ZVyxNode* node);
    // The current take as a clip of every animation written, which carries the take's name.
    void WriteAnimationClip();
    // The number of curves written.
    int WriteNodeAnimation(ZVyxNode* node, xmlNode* animation, const DaeText& base);
    void WriteAnimationCurve(xmlNode* animation, ZDynamicArrayTemplate<xmlNode*>& pending, const DaeText& base,
                             vyxplugins_200602_ZFCurve::ZFCurve* curve, const char* channel, const char* component,
                             ECurveTarget target, double scale, const ZVyxCamera* lens);

    // Cameras and lights.
    xmlNode* WriteCamera(ZVyxNode* node);
    xmlNode* WriteLight(ZVyxNode* node);

    ZVyxScene* mScene;
    ZMessageLog& mLog;
    xmlDoc* mDoc;
    ZColladaNames mNames;
    // The scene's "Vyx_Root" holds the export's unit as one scale on every axis: the document
    // names that unit (centimetres per number) and writes the root without the scale.
    const ZVyxNode* mUnitRoot = nullptr;
    double mUnit = 1.0;
    ZgeAffineMatrix mUnitInverse;
    DaeText mDocumentFolder;
    xmlNode* mLibraries[eLibraryCount] = {};
    ZStringList mMorphTargetNodes;
    // The materials and texture materials already in the library (looked up once per polygon).
    std::unordered_set<const void*, std::hash<const void*>, std::equal_to<const void*>,
                       vyxplugins_200602_ZBaselib::ZHookAllocator<const void*>>
        mWrittenMaterials;
    // A mesh nodes share, written once for those without a geometric offset: its geometry and
    // the symbols its instances bind.
    struct SharedGeometry
    {
        xmlNode* geometry;
        ZStringList symbols;
    };
    // The world matrices in the file of the nodes it places elsewhere than the scene does.
    std::unordered_map<const ZVyxNode*, ZgeAffineMatrix, std::hash<const ZVyxNode*>, std::equal_to<const ZVyxNode*>,
                       vyxplugins_200602_ZBaselib::ZHookAllocator<std::pair<const ZVyxNode* const, ZgeAffineMatrix>>>
        mShiftedWorlds;
    std::unordered_map<const ZVyxMesh*, SharedGeometry, std::hash<const ZVyxMesh*>, std::equal_to<const ZVyxMesh*>,
                       vyxplugins_200602_ZBaselib::ZHookAllocator<std::pair<const ZVyxMesh* const, SharedGeometry>>>
        mSharedGeometries;
};
} // namespace vyxplugins_200602
