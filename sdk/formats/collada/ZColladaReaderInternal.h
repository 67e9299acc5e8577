#pragma once
// The COLLADA reader's walk over one document: its id tables and the element readers.
#include "sdk/base/ZTime.h"
#include "sdk/formats/collada/ZColladaNameCodec.h"
#include "sdk/formats/collada/ZDaeDocument.h"
#include "sdk/formats/collada/ZVyxReaderCollada.h"

#include <libxml/tree.h>

#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace vyxplugins_200602_ZFCurve
{
class ZFCurve;
}
namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZHookVector;
using vyxplugins_200602_ZBaselib::ZTime;
class ZVyxMesh;
class ZVyxMaterial;
class ZVyxNodeAttribute;
class ZVyxSceneInfo;
class ZVyxTexture;
class ZVyxCamera;
class ZVyxLight;
class ZVyxTakeNode;

struct DaeIdHash
{
    size_t operator()(const DaeText& t) const noexcept { return std::hash<std::string_view>()(std::string_view(t.data(), t.size())); }
};
template <class V>
using DaeIdMap = std::unordered_map<DaeText, V, DaeIdHash, std::equal_to<DaeText>, vyxplugins_200602_ZBaselib::ZHookAllocator<std::pair<const DaeText, V>>>;
using DaeIdSet = std::unordered_set<DaeText, DaeIdHash, std::equal_to<DaeText>, vyxplugins_200602_ZBaselib::ZHookAllocator<DaeText>>;

inline bool DaeIsNamed(const xmlNode* node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}
inline const char* DaeNameOf(const xmlNode* node)
{
    return reinterpret_cast<const char*>(node->name);
}
inline xmlNode* DaeFirstElement(xmlNode* node)
{
    for (; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE) return node;
    return nullptr;
}
inline xmlNode* DaeNextElement(xmlNode* node)
{
    return node ? DaeFirstElement(node->next) : nullptr;
}
inline DaeText DaeAttributeText(xmlNode* node, const char* name)
{
    const ZString value = DaeGetAttribute(node, name);
    return DaeText(value.Buffer() ? value.Buffer() : "");
}

// The file an image's "init_from" names: percent escapes decoded, the "file:" scheme taken off,
// a drive written "C|" as "C:", and a relative name joined to the document's folder (given with
// its final "/"); relative gets the name as the document gives it.
DaeText DaeImageFileName(const DaeText& uri, const DaeText& folder, DaeText& relative);

// A library object that nodes get copies of. A mesh keeps, beside it, the material symbol of
// each of its polygons; the node's binding chooses the material each symbol stands for.
struct ZColladaLibraryItem
{
    ZVyxNodeAttribute* attribute = nullptr;
    xmlNode* element = nullptr;       // of a camera or light: its values are read onto each copy
    ZHookVector<DaeText> symbols;     // by material index
    ZHookVector<int> polygonSymbols;  // by polygon: an index into symbols, -1 for none
};

struct ZColladaMaterial;

// What an instance's bind_material makes of a mesh's symbols: the material each stands for
// (the document's, or null), the one shown, and the layer each of its textures goes to.
struct ZColladaBinding
{
    ZHookVector<const ZColladaMaterial*> bound;
    ZHookVector<ZVyxMaterial*> shown;
    ZHookVector<ZHookVector<int>> layers;
};

// A material of the document (or an effect's look) and the textures of its diffuse colour.
struct ZColladaMaterial
{
    ZVyxMaterial* material = nullptr;
    ZHookVector<ZVyxTexture*> textures;
    ZHookVector<DaeText> texcoords; // each texture's "texcoord", which bind_vertex_input maps to a set
};

// What an animation channel aimed at "owner/sid" drives: a transform element of a node, or a
// value of a camera or light (on the nodes that instance it).
struct ZColladaTarget
{
    enum EKind
    {
        eTranslate,
        eRotate,
        eScale,
        eMatrix,
        eColor,
        eIntensity,
        eConeAngle,
        eFieldOfViewX,
        eFieldOfView,
        eVisibility
    };
    int kind = eTranslate;
    int axis = 0;             // of a rotation
    ZVyxNode* node = nullptr; // null for a camera's or light's value
    DaeText library;          // the camera or light id
};

struct ZColladaInfluence
{
    int point;
    double weight;
};

// A controller as read: a skin's joints, bind matrices and influences, a morph's targets.
struct ZColladaController
{
    DaeText source; // the geometry or controller it deforms
    bool skin = false;
    ZgeAffineMatrix bindShape;                     // identity without one
    ZHookVector<DaeText> joints;                   // ids or sids of the joint nodes
    ZHookVector<ZgeAffineMatrix> bindMatrices;     // each joint's global matrix at binding
    ZHookVector<ZHookVector<ZColladaInfluence>> influences; // by joint
    int pointCount = 0;
    ZHookVector<DaeText> targets; // morph target geometry ids
    bool offsets = false;         // targets hold offsets from the base (RELATIVE), not points
    ZHookVector<double> weights;
    DaeText weightsId;
};

// A node instancing a controller, finished once every node exists.
struct ZColladaPendingSkin
{
    ZVyxNode* node;
    const ZColladaController* controller;
    const ZColladaController* morph; // null without targets
    DaeText id;
};

// A morph weight an animation channel may drive: the node's shape for target "target".
struct ZColladaMorphChannel
{
    ZVyxNode* node;
    int target;
    int shape;
    double weight = 0.0;  // the entry's own weight, in percent
    bool shared = false;  // another entry names the same target: the shape weighs their sum
};

struct ZColladaReadState;
// A library whose items one reader reads in document order.
struct ZColladaLibraryReader
{
    const char* library;
    const char* item;
    bool (*read)(ZColladaReadState& state, xmlNode* item);
};

// The ids or sids a "Name_array" or "IDREF_array" of the source holds.
void DaeReadNames(xmlNode* source, ZHookVector<DaeText>& names);

// One Read's walk over the document: the id tables and the node building.
struct ZColladaReadState
{
    ZColladaReadState(ZVyxReaderCollada& r, ZVyxSdkManager* m, ZVyxScene* s) : reader(r), manager(m), scene(s) {}

    ZVyxReaderCollada& reader;
    ZVyxSdkManager* manager;
    ZVyxScene* scene;
    int upAxis = 1;
    double unitScale = 100.0; // centimetres per document unit; a document without a unit is in metres
    DaeIdMap<xmlNode*> visualScenes;
    DaeIdMap<ZColladaLibraryItem> attributes; // meshes, cameras and lights; nodes get copies
    DaeIdMap<ZVyxTexture*> images;             // the image files, by image id
    DaeIdMap<ZColladaMaterial> effects;
    DaeIdMap<ZColladaMaterial> materials;
    DaeIdMap<ZVyxMaterial*> unboundSymbols; // a material for each symbol bound to none
    DaeText folder;                         // of the document, with its final "/"
    DaeIdMap<ZColladaTarget> targets;       // by "owner/sid"
    DaeIdMap<ZVyxNode*> instancers;         // the first node instancing each library object
    DaeIdMap<ZVyxNode*> nodesById;          // by the element's own "id"
    DaeIdMap<ZVyxNode*> nodesBySid, nodesByName;
    DaeIdMap<ZColladaController> controllers;
    ZHookVector<ZColladaPendingSkin> pendingSkins;
    DaeIdMap<ZHookVector<ZColladaMorphChannel>> morphChannels; // by weights source id
    DaeIdSet morphTargets;
    ZHookVector<std::pair<DaeText, ZVyxNode*>> geometryInstances;
    std::unordered_set<ZVyxNode*, std::hash<ZVyxNode*>, std::equal_to<ZVyxNode*>, vyxplugins_200602_ZBaselib::ZHookAllocator<ZVyxNode*>>
        jointNodes;
    ZHookVector<xmlNode*> animations;
    ZTime start, stop; // of the keys read
    bool anyKey = false;
    DaeIdSet nodeIds;
    // What translate, rotate and scale could not hold of a node's transform elements, until
    // the node's geometry takes it.
    std::unordered_map<ZVyxNode*, ZgeAffineMatrix, std::hash<ZVyxNode*>, std::equal_to<ZVyxNode*>,
                       vyxplugins_200602_ZBaselib::ZHookAllocator<std::pair<ZVyxNode* const, ZgeAffineMatrix>>>
        shears;
    // Nodes with the writer's look-at mark and the id each names, set once every node is read.
    ZHookVector<std::pair<ZVyxNode*, DaeText>> lookAts;
    int generatedIds = 0;
    int depth = 0; // of the node being read
    bool escapedNames = false; // the writer's mark: ids and names escaped, not "_" for ":"
    DaeText takeName = "Take 001"; // the first animation clip's name, when it has one

    // The name an id or name attribute gives an object.
    DaeText ObjectName(const char* text) const { return escapedNames ? DaeDecodeName(text) : DaeText(text); }

    // How many instances of each geometry the scenes read may still make, counted before
    // they are read (a node passed over counts too); the last one takes the library mesh itself
    // instead of a copy. Geometries that controllers deform are not counted: they stay.
    DaeIdMap<int> meshUsesLeft;
    std::unordered_set<ZVyxNodeAttribute*, std::hash<ZVyxNodeAttribute*>, std::equal_to<ZVyxNodeAttribute*>,
                       vyxplugins_200602_ZBaselib::ZHookAllocator<ZVyxNodeAttribute*>>
        takenAttributes;
    // The mesh made for a geometry under one binding, which the geometry's further instances
    // under that binding share.
    DaeIdMap<ZVyxMesh*> sharedMeshes;
    void CountMeshUses(xmlNode* sceneElement);
    // Nodes with transform elements of their own: one that shows a morph target stays.
    std::unordered_set<ZVyxNode*, std::hash<ZVyxNode*>, std::equal_to<ZVyxNode*>,
                       vyxplugins_200602_ZBaselib::ZHookAllocator<ZVyxNode*>>
        placedNodes;

    void Message(const DaeText& text) { reader.Message(text.c_str()); }
    void WarnOnce(const char* key, const DaeText& text) { reader.WarnOnce(key, text.c_str()); }

    bool ReadDocument(xmlNode* root);
    void ReadAsset(xmlNode* asset, ZVyxSceneInfo* info);
    bool ReadLibrary(xmlNode* library);
    bool ReadLibraryItems(xmlNode* library, const ZColladaLibraryReader& reader);
    bool ReadScene(xmlNode* element);
    bool ReadVisualScene(xmlNode* visual, ZVyxNode* parent);
    DaeText NodeId(xmlNode* element);
    // A node for the element, read and added under the parent; destroyed when that fails.
    bool AddChildNode(xmlNode* element, ZVyxNode* parent);
    bool MakeChildNode(xmlNode* element, ZVyxNode* parent);
    bool ReadNode(xmlNode* element, ZVyxNode* node);
    bool ReadNodeTransforms(xmlNode* element, ZVyxNode* node);
    bool ReadGeometry(xmlNode* geometry);
    bool ReadMesh(xmlNode* element, const DaeText& id, ZVyxMesh* mesh, ZColladaLibraryItem& item);
    // Materials, effects and images.
    bool ReadImage(xmlNode* image);
    bool ReadEffect(xmlNode* effect);
    bool ReadMaterial(xmlNode* material);
    // Controllers.
    bool ReadController(xmlNode* element);
    bool ReadSkin(xmlNode* skin, const DaeText& id, ZColladaController& controller);
    bool ReadMorph(xmlNode* morph, const DaeText& id, ZColladaController& controller);
    // The mesh a controller deforms, through controllers built on controllers; the first morph
    // met on the way when none is given.
    const ZColladaLibraryItem* ControllerGeometry(const DaeText& id, const ZColladaController*& morph);
    bool InstanceController(xmlNode* instance, ZVyxNode* node);
    ZVyxNode* JointNode(const DaeText& name);
    bool FinishSkins();
    bool AddMorphShapes(ZVyxNode* node, ZVyxMesh* mesh, const ZColladaController& morph);
    void RemoveMorphTargetNodes();
    void ResolveLookAts();
    // Animation.
    void AddTarget(const DaeText& owner, xmlNode* element, int kind, int axis, ZVyxNode* node);
    void CollectAnimations(xmlNode* library);
    bool ReadAnimations();
    bool ReadChannel(xmlNode* animation, xmlNode* channel);
    bool ReadMorphChannel(xmlNode* animation, xmlNode* channel, const DaeText& target);
    // The node's take "Take 001", made current (and made when missing).
    ZVyxTakeNode* TakeOf(ZVyxNode* node);
    // The sampler's keys on the curves: key-major values, or one matrix per key for the
    // nine transform curves.
    bool ReadSampler(xmlNode* animation, xmlNode* channel, const DaeText& target,
                     vyxplugins_200602_ZFCurve::ZFCurve* const* curves, int count, bool matrix, double scale);
    // Cameras and lights.
    // The values go to a camera or light on a node, whose takes hold them; without one the
    // element is only checked and entered in the attribute table.
    bool ReadCamera(xmlNode* element, ZVyxCamera* camera = nullptr);
    bool ReadLight(xmlNode* element, ZVyxLight* light = nullptr);
    // A copy of the library object on the node, its materials bound as the instance says.
    // A controller's mesh is the node's own (its links and shapes are); a plain instance's is
    // shared with the geometry's other instances under the same binding.
    bool InstanceAttribute(xmlNode* instance, ZVyxNode* node, const ZColladaLibraryItem& item, bool shareable);
    bool ResolveBinding(xmlNode* instance, const ZColladaLibraryItem& item, ZColladaBinding& binding);
    bool BindMaterials(ZVyxMesh* mesh, const ZColladaLibraryItem& item, const ZColladaBinding& binding);
    // The library item of an instance's url; null, with the message, when there is none.
    const ZColladaLibraryItem* FindInstanced(xmlNode* instance);
    void FixRoot(ZVyxNode* root);
};
} // namespace vyxplugins_200602
