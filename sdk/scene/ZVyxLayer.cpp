/*
 * Owns a layer's six elements: makes them on demand, copies them and destroys them. The small
 * templates work on the concrete element types, and the layer's methods apply them slot by slot.
 */
#include "sdk/scene/ZVyxLayer.h"


namespace vyxplugins_200602
{
namespace
{
// Indexed by EMappingMode; a new mode needs its name here and a new upper bound in
// GetMappingModeName.
const char* const kMappingModeNames[] = {"NoMappingInformation", "ByVertice", "ByPolygonVertex", "ByPolygon",
                                         "AllSame"};
const char* const kReferenceModeNames[] = {"Direct", "Index", "IndexToDirect"};

// Deletes through the concrete type, which is needed because ZVyxLayerElement has no virtual
// destructor. Nulling the slot makes a second call harmless.
template <class E> void DestroyElement(E*& element)
{
    delete element;
    element = nullptr;
}

// A new element of the other's class holding a copy of it; null for null or no memory.
template <class E> E* CopyOf(const E* other)
{
    if (!other) return nullptr;
    E* copy = new E;
    // CopyFrom is picked by the static type, so a texture element brings its blend mode and alpha
    // along.
    if (copy) copy->CopyFrom(*other);
    return copy;
}

template <class E> E* GetOrCreate(E*& slot)
{
    // A new texture element starts as eINDEX_TO_DIRECT, the other kinds as eDIRECT.
    if (!slot) slot = new E;
    return slot;
}
} // namespace

const char* GetMappingModeName(int mode)
{
    return mode >= 0 && mode <= eALL_SAME ? kMappingModeNames[mode] : nullptr;
}

const char* GetReferenceModeName(int mode)
{
    return mode >= 0 && mode <= eINDEX_TO_DIRECT ? kReferenceModeNames[mode] : nullptr;
}

ZVyxLayer::~ZVyxLayer()
{
    DestroyElements();
}

void ZVyxLayer::DestroyElements()
{
    DestroyElement(mNormals);
    DestroyElement(mMaterials);
    DestroyElement(mTextures);
    DestroyElement(mPolygonGroups);
    DestroyElement(mUVs);
    DestroyElement(mVertexColors);
}

ZVyxLayer& ZVyxLayer::operator=(const ZVyxLayer& other)
{
    // Without this test a self-assignment would destroy the elements it is about to copy.
    if (&other == this) return *this;
    DestroyElements();
    mNormals = CopyOf(other.mNormals);
    mMaterials = CopyOf(other.mMaterials);
    mTextures = CopyOf(other.mTextures);
    mPolygonGroups = CopyOf(other.mPolygonGroups);
    mUVs = CopyOf(other.mUVs);
    mVertexColors = CopyOf(other.mVertexColors);
    return *this;
}

ZVyxLayerElement* ZVyxLayer::GetElement(int type) const
{
    switch (type)
    {
    case eNORMAL: return mNormals;
    case eMATERIAL: return mMaterials;
    case eTEXTURE: return mTextures;
    case ePOLYGON_GROUP: return mPolygonGroups;
    case eUV: return mUVs;
    case eVERTEX_COLOR: return mVertexColors;
    default: return nullptr;
    }
}

ZVyxLayerElementNormal* ZVyxLayer::GetOrCreateNormals()
{
    return GetOrCreate(mNormals);
}

ZVyxLayerElementMaterial* ZVyxLayer::GetOrCreateMaterials()
{
    return GetOrCreate(mMaterials);
}

ZVyxLayerElementTexture* ZVyxLayer::GetOrCreateTextures()
{
    return GetOrCreate(mTextures);
}

ZVyxLayerElementUV* ZVyxLayer::GetOrCreateUVs()
{
    return GetOrCreate(mUVs);
}
} // namespace vyxplugins_200602
