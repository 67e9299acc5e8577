#pragma once
// The COLLADA reader's walk over one document: its id tables and the element readers.
#include "sdk/formats/collada/ZDaeDocument.h"
#include "sdk/formats/collada/ZVyxReaderCollada.h"

#include <libxml/tree.h>

#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace vyxplugins_200602
{
class ZVyxMesh;
class ZVyxSceneInfo;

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
    DaeIdMap<ZVyxMesh*> meshes; // library meshes; nodes get copies
    DaeIdSet nodeIds;
    int generatedIds = 0;
    int depth = 0; // of the node being read

    void Message(const DaeText& text) { reader.Message(text.c_str()); }
    void WarnOnce(const char* key, const DaeText& text) { reader.WarnOnce(key, text.c_str()); }

    bool ReadDocument(xmlNode* root);
    void ReadAsset(xmlNode* asset, ZVyxSceneInfo* info);
    bool ReadLibrary(xmlNode* library);
    bool ReadScene(xmlNode* element);
    bool ReadVisualScene(xmlNode* visual, ZVyxNode* parent);
    DaeText NodeId(xmlNode* element);
    // A node for the element, read and added under the parent; destroyed when that fails.
    bool AddChildNode(xmlNode* element, ZVyxNode* parent);
    bool MakeChildNode(xmlNode* element, ZVyxNode* parent);
    bool ReadNode(xmlNode* element, ZVyxNode* node);
    bool ReadNodeTransforms(xmlNode* element, ZVyxNode* node);
    bool ReadGeometry(xmlNode* geometry);
    bool ReadMesh(xmlNode* element, const DaeText& id, ZVyxMesh* mesh);
    void FixRoot(ZVyxNode* root);
};
} // namespace vyxplugins_200602
