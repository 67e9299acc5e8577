// The manager's creation and destruction of the geometry kinds: meshes, NURBS and patches, links,
// shapes, materials, textures and deformers.
#include "sdk/scene/ZVyxDeformer.h"
#include "sdk/scene/ZVyxGeometryConverter.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNurb.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxShape.h"
#include "sdk/scene/ZVyxTexture.h"

#include <strings.h>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Deletes a scene object that could not be registered, unlinking its property object first.
template <class T> void Discard(T* object)
{
    // The test is settled at compile time, so a type outside the ZVyxPlug family goes straight to
    // the delete and need not have PrepareForDestroy at all. Inside the family the call
    // dereferences the object, which is why callers rule out null first.
    if constexpr (std::is_base_of_v<ZVyxPlug, T>) object->PrepareForDestroy();
    delete object;
}
} // namespace

// The Allocate methods here only construct an object; entering it in one of the manager's arrays
// is left to the matching Create method.
ZVyxMesh* ZVyxSdkManager::AllocateMesh()
{
    return new ZVyxMesh(this);
}

ZVyxPatch* ZVyxSdkManager::AllocatePatch()
{
    return new ZVyxPatch(this);
}

ZVyxNurb* ZVyxSdkManager::AllocateNurb()
{
    return new ZVyxNurb(this);
}

ZVyxLink* ZVyxSdkManager::AllocateLink()
{
    return new ZVyxLink();
}

ZVyxMaterial* ZVyxSdkManager::AllocateMaterial(const char* name)
{
    return new ZVyxMaterial(this, name);
}

ZVyxShape* ZVyxSdkManager::AllocateShape()
{
    return new ZVyxShape(this);
}

ZVyxTexture* ZVyxSdkManager::AllocateTexture(const char* name)
{
    return new ZVyxTexture(this, name);
}

ZVyxDeformer* ZVyxSdkManager::AllocateDeformer(const char* name, const char* typeName)
{
    // Both strings are required: if either is null, no deformer is built and the caller gets null.
    return name && typeName ? new ZVyxDeformer(this, name, typeName) : nullptr;
}

// Registers a made object, or discards it when the array cannot take it.
#define VYX_REGISTER_OR_DISCARD(array, object, Stored)                                                       \
    if ((object) && !Register(array, static_cast<Stored*>(object)))                                          \
    {                                                                                                         \
        Discard(object);                                                                                      \
        return nullptr;                                                                                       \
    }                                                                                                         \
    return object;

ZVyxMesh* ZVyxSdkManager::CreateMesh()
{
    ZVyxMesh* mesh = AllocateMesh();
    // The macro ends in a return, so nothing placed after it would run. The cast gives Register
    // the element type of mAttributes, while Discard still sees the concrete mesh type.
    VYX_REGISTER_OR_DISCARD(mAttributes, mesh, ZVyxNodeAttribute)
}

ZVyxPatch* ZVyxSdkManager::CreatePatch()
{
    ZVyxPatch* patch = AllocatePatch();
    VYX_REGISTER_OR_DISCARD(mAttributes, patch, ZVyxNodeAttribute)
}

ZVyxNurb* ZVyxSdkManager::CreateNurb()
{
    ZVyxNurb* nurb = AllocateNurb();
    VYX_REGISTER_OR_DISCARD(mAttributes, nurb, ZVyxNodeAttribute)
}

ZVyxLink* ZVyxSdkManager::CreateLink()
{
    ZVyxLink* link = AllocateLink();
    VYX_REGISTER_OR_DISCARD(mLinks, link, ZVyxLink)
}

ZVyxMaterial* ZVyxSdkManager::CreateMaterial(const char* name)
{
    // The prefixed string is a temporary whose buffer lives only until this statement ends. The
    // name index is left alone here, because FindFirstNamed picks up appended materials on its
    // next search.
    ZVyxMaterial* material = AllocateMaterial(MakePrefixedName("Material::", name).Buffer());
    VYX_REGISTER_OR_DISCARD(mMaterials, material, ZVyxMaterial)
}

ZVyxShape* ZVyxSdkManager::CreateShape()
{
    ZVyxShape* shape = new ZVyxShape(this);
    VYX_REGISTER_OR_DISCARD(mShapes, shape, ZVyxShape)
}

ZVyxTexture* ZVyxSdkManager::CreateTexture(const char* name)
{
    ZVyxTexture* texture = AllocateTexture(MakePrefixedName("Texture::", name).Buffer());
    VYX_REGISTER_OR_DISCARD(mTextures, texture, ZVyxTexture)
}
#undef VYX_REGISTER_OR_DISCARD

ZVyxDeformer* ZVyxSdkManager::CreateDeformer(const char* name, const char* typeName)
{
    // This has to come first, since strcasecmp below reads typeName.
    if (!name || !typeName) return nullptr;
    // Case is ignored: "cluster" and "CLUSTER" both give "SubDeformer::", while "Skin" gives
    // "Deformer::". The type name itself is passed on unchanged.
    const char* prefix = strcasecmp(typeName, "Cluster") == 0 ? "SubDeformer::" : "Deformer::";
    ZVyxDeformer* deformer = AllocateDeformer(MakePrefixedName(prefix, name).Buffer(), typeName);
    ZObject* handler = deformer ? deformer->GetPropertyHandler() : nullptr;
    // A deformer is kept through its property handler in mObjectList, not in an array of its own.
    // A missing handler, a missing list or a negative result from Add all mean it cannot be kept.
    if (deformer && (!handler || !mObjectList || mObjectList->Add(HdlZObject(handler)) < 0))
    {
        Discard(deformer);
        return nullptr;
    }
    return deformer;
}

bool ZVyxSdkManager::DestroyLink(ZVyxLink* link)
{
    // A link that Unregister does not find is left undeleted and reported as false.
    if (!Unregister(mLinks, link)) return false;
    delete link;
    return true;
}

// Shared path for materials and textures. References are withdrawn from the array, the name index,
// the scenes and, if placed, the layers, and only then is the object deleted.
template <class T>
bool ZVyxSdkManager::DestroyLayerObject(ZDynamicArrayTemplate<T*>& array, NameIndex& names, T* object, bool placed)
{
    // Dropping the index next also matters because its keys are views of the objects' names, which
    // must not outlive the object.
    if (!Unregister(array, object)) return false;
    names.Drop(); // the positions after it moved
    ForgetInScenes(object);
    // ForgetInLayers visits every attribute and shape, so the walk is skipped when the caller
    // vouches that no layer holds the object.
    if (placed) ForgetInLayers(object);
    Discard(object);
    return true;
}

bool ZVyxSdkManager::DestroyMaterial(ZVyxMaterial* material)
{
    return DestroyLayerObject(mMaterials, mMaterialNames, material, true);
}

// Call this only for a material that no geometry or shape layer refers to; otherwise that layer
// would keep a freed pointer.
bool ZVyxSdkManager::DestroyUnplacedMaterial(ZVyxMaterial* material)
{
    return DestroyLayerObject(mMaterials, mMaterialNames, material, false);
}

bool ZVyxSdkManager::DestroyShape(ZVyxShape* shape)
{
    if (!Unregister(mShapes, shape)) return false;
    delete shape;
    return true;
}

bool ZVyxSdkManager::DestroyTexture(ZVyxTexture* texture)
{
    return DestroyLayerObject(mTextures, mTextureNames, texture, true);
}

bool ZVyxSdkManager::DestroyUnplacedTexture(ZVyxTexture* texture)
{
    return DestroyLayerObject(mTextures, mTextureNames, texture, false);
}

void ZVyxSdkManager::ForgetInLayers(const ZVyxTakeNodeContainer* object)
{
    // Walking the attributes instead of the nodes also reaches geometry that is not attached to
    // any node.
    for (ZVyxNodeAttribute* attribute : mAttributes)
        if (ZVyxGeometry* geometry = GetGeometryOf(attribute)) geometry->ForgetObject(object);
    for (ZVyxShape* shape : mShapes)
        if (shape) shape->ForgetObject(object);
}

void ZVyxSdkManager::DestroyGeometryObjects()
{
    // Deleting null does nothing, so links, shapes and converters need no test. Materials and
    // textures go through Discard, which may call a method on them first, so null entries are
    // skipped there.
    for (ZVyxLink* link : mLinks) delete link;
    mLinks.Clear();
    for (ZVyxMaterial* material : mMaterials)
        if (material) Discard(material);
    mMaterials.Clear();
    // Positions left in the index would point into an array that is now empty.
    mMaterialNames.Drop();
    for (ZVyxShape* shape : mShapes) delete shape;
    mShapes.Clear();
    for (ZVyxTexture* texture : mTextures)
        if (texture) Discard(texture);
    mTextures.Clear();
    mTextureNames.Drop();
    for (ZVyxGeometryConverter* converter : mGeometryConverters) delete converter;
    mGeometryConverters.Clear();
}

ZVyxGeometryConverter* ZVyxSdkManager::AllocateGeometryConverter()
{
    return new ZVyxGeometryConverter(this);
}

ZVyxGeometryConverter* ZVyxSdkManager::CreateGeometryConverter()
{
    ZVyxGeometryConverter* converter = AllocateGeometryConverter();
    if (converter && !Register(mGeometryConverters, converter))
    {
        delete converter;
        return nullptr;
    }
    return converter;
}

bool ZVyxSdkManager::DestroyGeometryConverter(ZVyxGeometryConverter* converter)
{
    // Leaving the array comes before the delete, so DestroyGeometryObjects cannot delete the same
    // converter again.
    if (!Unregister(mGeometryConverters, converter)) return false;
    delete converter;
    return true;
}
} // namespace vyxplugins_200602
