#pragma once
// The node attribute that owns an ordered list of layers and keeps the materials and textures its
// layers use registered with the scene root of the geometry.
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxNodeAttribute.h"

namespace vyxplugins_200602
{
class ZVyxSceneRoot;
class ZVyxTakeNodeContainer;

class ZVyxLayerContainer : public ZVyxNodeAttribute
{
public:
    explicit ZVyxLayerContainer(ZVyxSdkManager* manager) : ZVyxNodeAttribute(manager) {}
    // Destroys the layers without touching the registries.
    ~ZVyxLayerContainer() override;

    int GetLayerCount() const { return mLayers.GetCount(); }
    // Appends an empty layer; its index, or -1 when memory runs out.
    int CreateLayer();
    // Null for a negative index or one not below the count.
    ZVyxLayer* GetLayer(int index) const { return mLayers.GetAt(index); }
    int GetLayerCountByType(int type) const;
    int GetLayerIndexByType(int n, int type) const;
    ZVyxLayer* GetLayerByType(int n, int type) const;
    int GetLayerTypedIndex(int layerIndex, int type) const;

    int AddMaterial(ZVyxMaterial* material, int layerIndex);
    int AddTexture(ZVyxTexture* texture, int layerIndex);
    int GetMaterialCount(int layerIndex) const;
    int GetTextureCount(int layerIndex) const;
    ZVyxMaterial* GetMaterial(int index, int layerIndex) const;
    ZVyxTexture* GetTexture(int index, int layerIndex) const;
    int FindMaterialIndex(const char* name, int layerIndex) const;
    int FindTextureIndex(const char* name, int layerIndex) const;
    // Empties the slots that hold a material or texture about to be destroyed; the other slots
    // keep their indices.
    void ForgetObject(const ZVyxTakeNodeContainer* object);

    ZVyxSceneRoot* GetSceneRoot() const { return mSceneRoot; }
    void SetSceneRoot(ZVyxSceneRoot* root);
    void DetachFromSceneRoot();
    // The scene root emptying its registries drops the reference without registry work.
    void ForgetSceneRoot() { mSceneRoot = nullptr; }

    void DestroyAllLayers();
    void CopyLayers(const ZVyxLayerContainer& other);
    void Copy(const ZVyxLayerContainer& other, ZVyxSdkManager*) { CopyLayers(other); }

protected:
    // Layer 0, made when the container has none; null when memory runs out.
    ZVyxLayer* GetOrCreateFirstLayer();

private:
    // Registers (add true) or releases every counted material and texture with the root.
    void UpdateRegistrations(ZVyxSceneRoot* root, bool add);

    ZVyxSceneRoot* mSceneRoot = nullptr;
    ZDynamicArrayTemplate<ZVyxLayer*> mLayers{16};
};
} // namespace vyxplugins_200602
