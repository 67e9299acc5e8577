/*
 * Adds, counts, fetches and finds the materials and textures that layers hold, and registers them
 * with the scene root. The material and texture methods each pick MaterialSide or TextureSide and
 * pass the work to one shared template, so a change in a template reaches both kinds. For counting
 * and fetching, the reference mode of the layer's element decides whether its direct array or the
 * sources connected to the node are consulted. Registration follows mSceneRoot and finds its
 * objects by walking the layers, so a release has to run before the layers are destroyed.
 */
#include "sdk/scene/ZVyxLayerContainer.h"

#include "sdk/object/ZVyxPropertyHandler.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxTexture.h"

#include <cstring>

namespace vyxplugins_200602
{
namespace
{
// What differs between the material and the texture side of a layer.
struct MaterialSide
{
    using Object = ZVyxMaterial;
    using Element = ZVyxLayerElementMaterial;
    static constexpr const char* kPrefix = "Material::";
    // Adding a material its layer already holds gives -1; with false, as for textures, the
    // existing position is returned instead.
    static constexpr bool kDuplicateIsError = true;
    // Accepts a null layer, so callers can pass on the result of GetLayer for an index out of
    // range.
    static Element* Of(const ZVyxLayer* layer) { return layer ? layer->GetMaterials() : nullptr; }
    // Unlike Of, this needs a real layer; AddObject makes sure that the index exists first.
    static Element* Create(ZVyxLayer* layer) { return layer->GetOrCreateMaterials(); }
    static int ClassId() { return ZVyxMaterial::GetClassId(); }
    static void Register(ZVyxSceneRoot* root, Object* object) { root->AddMaterial(object); }
    static void Release(ZVyxSceneRoot* root, Object* object) { root->RemoveMaterial(object); }
};

// Offers the same member names as MaterialSide, which is all the templates below rely on; a member
// added to one side for a template is needed in the other too.
struct TextureSide
{
    using Object = ZVyxTexture;
    using Element = ZVyxLayerElementTexture;
    static constexpr const char* kPrefix = "Texture::";
    static constexpr bool kDuplicateIsError = false;
    static Element* Of(const ZVyxLayer* layer) { return layer ? layer->GetTextures() : nullptr; }
    static Element* Create(ZVyxLayer* layer) { return layer->GetOrCreateTextures(); }
    static int ClassId() { return ZVyxTexture::GetClassId(); }
    static void Register(ZVyxSceneRoot* root, Object* object) { root->AddTexture(object); }
    static void Release(ZVyxSceneRoot* root, Object* object) { root->RemoveTexture(object); }
};

// Null when the attribute has no node, which the callers treat as having no connected sources.
ZObject* NodePropertiesOf(const ZVyxNodeAttribute* attribute)
{
    ZVyxNode* node = attribute->GetNode();
    return node ? node->GetPropertyHandler() : nullptr;
}

template <class Side> int AddObject(ZVyxLayerContainer& container, ZVyxSceneRoot* root,
                                    typename Side::Object* object, int layerIndex)
{
    // Fills up the missing layers: index 2 on an empty container makes layers 0, 1 and 2. A
    // negative index skips the loop and is refused just after it. Layers made before a failure
    // stay.
    while (layerIndex >= container.GetLayerCount())
        if (container.CreateLayer() < 0) return -1;
    if (layerIndex < 0) return -1;
    typename Side::Element* element = Side::Create(container.GetLayer(layerIndex));
    if (!element) return -1;
    // Looks for duplicates in this layer only; the same object may also sit in another layer.
    const int at = element->FindPointer(object);
    if (at >= 0) return Side::kDuplicateIsError ? -1 : at;
    const int position = element->AppendPointer(object);
    // Registers only after a successful append. Without a root nothing is lost, since SetSceneRoot
    // registers the objects of existing layers later.
    if (position >= 0 && root) Side::Register(root, object);
    return position;
}

// In eINDEX mode the result is the number of different values in the index array, capped by the
// sources of this class connected to the node. Indices 0, 0, 2, 0 hold two different values; with
// one connected source the result is 1, and without a node it is 0.
template <class Side> int CountObjects(const ZVyxLayerContainer& container, int layerIndex)
{
    const typename Side::Element* element = Side::Of(container.GetLayer(layerIndex));
    if (!element) return 0;
    if (element->GetReferenceMode() != eINDEX) return element->GetDirectArray().GetCount();
    const ZDynamicArrayTemplate<int>& indices = element->GetIndexArray();
    int distinct = 0;
    for (int i = 0; i < indices.GetCount(); ++i)
    {
        // Counts a value only at its first occurrence: j reaches i when no earlier entry is equal.
        // The time grows with the square of the array length.
        int j = 0;
        while (j < i && indices[j] != indices[i]) ++j;
        if (j == i) ++distinct;
    }
    ZObject* properties = NodePropertiesOf(&container);
    const int connected = properties ? properties->GetSrcObjectCount(Side::ClassId()) : 0;
    return distinct < connected ? distinct : connected;
}

template <class Side> typename Side::Object* GetObject(const ZVyxLayerContainer& container, int index,
                                                       int layerIndex)
{
    const typename Side::Element* element = Side::Of(container.GetLayer(layerIndex));
    if (!element) return nullptr;
    // Outside eINDEX mode the index is a position in the direct array; below, it is the number of
    // a connected source.
    if (element->GetReferenceMode() != eINDEX) return element->GetDirectArray().GetAt(index);
    ZObject* properties = NodePropertiesOf(&container);
    ZObject* source = properties && index >= 0 ? properties->GetSrcObject(index, Side::ClassId()) : nullptr;
    // The connected source is a property handler, not the material or texture itself. This check
    // must come before the cast to ZVyxPropertyHandler, whose owner is the object wanted.
    if (!source || !source->Is(vyxplugins_200602_ZBaselib::ZClassIdOf_ZVyxPropertyHandler)) return nullptr;
    return static_cast<typename Side::Object*>(static_cast<ZVyxPropertyHandler*>(source)->GetOwnerObject());
}

// Compares full names, prefix included, and returns a direct array position or -1. Slots emptied
// by ForgetObject are null and are skipped.
template <class Side> int FindObject(const ZVyxLayerContainer& container, const char* name, int layerIndex)
{
    const typename Side::Element* element = Side::Of(container.GetLayer(layerIndex));
    if (!element || !name) return -1;
    const ZString full = MakePrefixedName(Side::kPrefix, name);
    const auto& direct = element->GetDirectArray();
    for (int i = 0; i < direct.GetCount(); ++i)
        if (direct[i] && strcmp(direct[i]->GetName(), full.Buffer()) == 0) return i;
    return -1;
}

template <class Side> void ForgetInSide(const ZVyxLayer* layer, const ZVyxTakeNodeContainer* object)
{
    // Compares addresses only and takes the slot by reference, so the array itself is changed.
    if (typename Side::Element* element = Side::Of(layer))
        for (typename Side::Object*& slot : element->GetDirectArray())
            if (slot == object) slot = nullptr;
}

// Makes one call for each filled slot, so an object used in two layers is registered twice and
// released twice. Elements in eINDEX mode are passed over.
template <class Side> void UpdateSide(const ZVyxLayer* layer, ZVyxSceneRoot* root, bool add)
{
    const typename Side::Element* element = Side::Of(layer);
    if (!element || element->GetReferenceMode() == eINDEX) return;
    for (typename Side::Object* object : element->GetDirectArray())
    {
        if (!object) continue;
        if (add)
            Side::Register(root, object);
        else
            Side::Release(root, object);
    }
}
} // namespace

ZVyxLayerContainer::~ZVyxLayerContainer()
{
    DestroyAllLayers();
}

int ZVyxLayerContainer::CreateLayer()
{
    ZVyxLayer* layer = new ZVyxLayer;
    if (!layer) return -1;
    const int at = mLayers.Add(layer);
    // The array did not take the layer, so nothing else would free it.
    if (at < 0) delete layer;
    return at;
}

ZVyxLayer* ZVyxLayerContainer::GetOrCreateFirstLayer()
{
    if (mLayers.GetCount() == 0 && CreateLayer() < 0) return nullptr;
    return mLayers[0];
}

int ZVyxLayerContainer::GetLayerCountByType(int type) const
{
    int count = 0;
    for (const ZVyxLayer* layer : mLayers)
        if (layer->GetElement(type)) ++count;
    return count;
}

// n counts from zero among the layers that have the element. The test order matters: n drops only
// on a match. With matches at layers 0, 2 and 3, n = 1 falls to 0 at layer 0 and returns 2.
int ZVyxLayerContainer::GetLayerIndexByType(int n, int type) const
{
    for (int i = 0; i < mLayers.GetCount(); ++i)
        if (mLayers[i]->GetElement(type) && n-- == 0) return i;
    return -1;
}

ZVyxLayer* ZVyxLayerContainer::GetLayerByType(int n, int type) const
{
    // A failed search gives -1, which GetLayer turns into null.
    return GetLayer(GetLayerIndexByType(n, type));
}

// Reverse of GetLayerIndexByType: with matches at layers 0, 2 and 3, layer 2 gives 1. A layer
// lacking the element gets the number of the nearest earlier match, or -1 if there is none.
int ZVyxLayerContainer::GetLayerTypedIndex(int layerIndex, int type) const
{
    if (!mLayers.IsValidIndex(layerIndex)) return -1;
    int count = 0;
    for (int i = 0; i <= layerIndex; ++i)
        if (mLayers[i]->GetElement(type)) ++count;
    return count - 1;
}

int ZVyxLayerContainer::AddMaterial(ZVyxMaterial* material, int layerIndex)
{
    return AddObject<MaterialSide>(*this, mSceneRoot, material, layerIndex);
}

int ZVyxLayerContainer::AddTexture(ZVyxTexture* texture, int layerIndex)
{
    return AddObject<TextureSide>(*this, mSceneRoot, texture, layerIndex);
}

int ZVyxLayerContainer::GetMaterialCount(int layerIndex) const
{
    return CountObjects<MaterialSide>(*this, layerIndex);
}

int ZVyxLayerContainer::GetTextureCount(int layerIndex) const
{
    return CountObjects<TextureSide>(*this, layerIndex);
}

ZVyxMaterial* ZVyxLayerContainer::GetMaterial(int index, int layerIndex) const
{
    return GetObject<MaterialSide>(*this, index, layerIndex);
}

ZVyxTexture* ZVyxLayerContainer::GetTexture(int index, int layerIndex) const
{
    return GetObject<TextureSide>(*this, index, layerIndex);
}

int ZVyxLayerContainer::FindMaterialIndex(const char* name, int layerIndex) const
{
    return FindObject<MaterialSide>(*this, name, layerIndex);
}

int ZVyxLayerContainer::FindTextureIndex(const char* name, int layerIndex) const
{
    return FindObject<TextureSide>(*this, name, layerIndex);
}

// Tries both sides because the base class pointer does not tell which kind it is.
void ZVyxLayerContainer::ForgetObject(const ZVyxTakeNodeContainer* object)
{
    for (const ZVyxLayer* layer : mLayers)
    {
        ForgetInSide<MaterialSide>(layer, object);
        ForgetInSide<TextureSide>(layer, object);
    }
}

void ZVyxLayerContainer::UpdateRegistrations(ZVyxSceneRoot* root, bool add)
{
    for (const ZVyxLayer* layer : mLayers)
    {
        UpdateSide<MaterialSide>(layer, root, add);
        UpdateSide<TextureSide>(layer, root, add);
    }
}

void ZVyxLayerContainer::SetSceneRoot(ZVyxSceneRoot* root)
{
    if (root == mSceneRoot) return;
    // Releases from the old root while mSceneRoot still points to it. A null root therefore
    // amounts to a plain detach.
    DetachFromSceneRoot();
    if (!root) return;
    mSceneRoot = root;
    UpdateRegistrations(root, true);
}

void ZVyxLayerContainer::DetachFromSceneRoot()
{
    if (!mSceneRoot) return;
    UpdateRegistrations(mSceneRoot, false);
    mSceneRoot = nullptr;
}

// Makes no registry calls. Call DetachFromSceneRoot first if the objects are to be released, as it
// can't find them once the layers are gone.
void ZVyxLayerContainer::DestroyAllLayers()
{
    vyxplugins_200602_ZBaselib::ZDynamicArrayDeleteAll(mLayers);
}

void ZVyxLayerContainer::CopyLayers(const ZVyxLayerContainer& other)
{
    // Without this test, copying onto itself would destroy the source layers before they are read.
    if (&other == this) return;
    DestroyAllLayers();
    for (const ZVyxLayer* source : other.mLayers)
    {
        const int at = CreateLayer();
        // Running out of memory leaves the layers copied so far in place.
        if (at < 0) return;
        *mLayers[at] = *source;
    }
}
} // namespace vyxplugins_200602
