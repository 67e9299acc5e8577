#pragma once
// Layers of a geometry: up to six elements (normals, materials, textures, polygon groups, UVs,
// vertex colours), each saying how its values map onto the geometry and how they are looked up.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZHookMemory.h"
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/base/ZString.h"
#include "sdk/base/ZgeVector.h"

#include <functional>
#include <memory>
#include <unordered_map>

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate;
using vyxplugins_200602_ZBaselib::ZgeRGBAVector;
using vyxplugins_200602_ZBaselib::ZgeTVector;
using vyxplugins_200602_ZBaselib::ZgeVector2;
using vyxplugins_200602_ZBaselib::ZHookAllocated;
using vyxplugins_200602_ZBaselib::ZString;

class ZVyxMaterial;
class ZVyxTexture;

enum EMappingMode
{
    eNO_MAPPING_INFORMATION = 0,
    eBY_VERTICE = 1,
    eBY_POLYGON_VERTEX = 2,
    eBY_POLYGON = 3,
    eALL_SAME = 4,
};

enum EReferenceMode
{
    eDIRECT = 0,
    eINDEX = 1,
    eINDEX_TO_DIRECT = 2,
};

enum ELayerElementType
{
    eNORMAL = 1,
    eMATERIAL = 2,
    eTEXTURE = 3,
    ePOLYGON_GROUP = 4,
    eUV = 5,
    eVERTEX_COLOR = 6,
};

// The names under which the writers store the modes; null for a value without one.
const char* GetMappingModeName(int mode);
const char* GetReferenceModeName(int mode);

// Resizes to n items (new ones zero) growing the capacity geometrically, in whole blocks, so that
// growing one item at a time stays linear. Answers n, or -1 when the array cannot grow.
template <class T> int ResizeGrowing(ZDynamicArrayTemplate<T>& array, int n)
{
    const int count = array.GetCount();
    if (n > array.GetCapacity() && n >= 64)
    {
        const long long doubled = 2LL * array.GetCapacity();
        if (doubled <= (1 << 29)) array.SetCapacity(static_cast<int>(doubled > n ? doubled : n));
    }
    // One more item is appended within the capacity: growing the count would clear the whole
    // spare capacity each time.
    if (n == count + 1) return array.Add(T()) >= 0 ? n : -1;
    return array.SetCount(n);
}

class ZVyxLayerElement : public ZHookAllocated
{
public:
    explicit ZVyxLayerElement(EReferenceMode reference = eDIRECT) : mReferenceMode(reference) {}

    EMappingMode GetMappingMode() const { return mMappingMode; }
    void SetMappingMode(EMappingMode mode) { mMappingMode = mode; }
    EReferenceMode GetReferenceMode() const { return mReferenceMode; }
    void SetReferenceMode(EReferenceMode mode) { mReferenceMode = mode; }
    const ZString& GetName() const { return mName; }
    void SetName(const char* name) { mName = name ? name : ""; }
    ZDynamicArrayTemplate<int>& GetIndexArray() { return mIndexArray; }
    const ZDynamicArrayTemplate<int>& GetIndexArray() const { return mIndexArray; }
    // Whether the index array is read (index and index-to-direct references).
    bool UsesIndexArray() const { return mReferenceMode == eINDEX || mReferenceMode == eINDEX_TO_DIRECT; }

protected:
    void CopyCommon(const ZVyxLayerElement& other)
    {
        mMappingMode = other.mMappingMode;
        mReferenceMode = other.mReferenceMode;
        mName = other.mName;
        mIndexArray = other.mIndexArray;
    }

    EMappingMode mMappingMode = eNO_MAPPING_INFORMATION;
    EReferenceMode mReferenceMode;
    ZString mName;
    ZDynamicArrayTemplate<int> mIndexArray{16};
};

template <class T> class ZVyxLayerElementTemplate : public ZVyxLayerElement
{
public:
    using Item = T;
    explicit ZVyxLayerElementTemplate(EReferenceMode reference = eDIRECT) : ZVyxLayerElement(reference) {}

    // The array given out to be changed: the lookup table of FindPointer is dropped.
    ZDynamicArrayTemplate<T>& GetDirectArray()
    {
        DropLookup();
        return mDirectArray;
    }
    const ZDynamicArrayTemplate<T>& GetDirectArray() const { return mDirectArray; }
    void Clear()
    {
        mDirectArray.Clear();
        mIndexArray.Clear();
        DropLookup();
    }
    void CopyFrom(const ZVyxLayerElementTemplate& other)
    {
        CopyCommon(other);
        mDirectArray = other.mDirectArray;
        DropLookup();
    }
    // For an array of pointers (materials, textures): the position of the first entry of the
    // pointer, or -1. A long array is looked up in a table made after a few searches, which
    // AppendPointer keeps whole; the array given out by GetDirectArray makes it again.
    int FindPointer(const void* item)
    {
        const int count = mDirectArray.GetCount();
        // A count that changed behind the table (a reference kept from GetDirectArray) drops it.
        if (mLookupMade && mLookupCount != count) DropLookup();
        if (!mLookupMade)
        {
            constexpr int kShortArray = 32;
            constexpr int kSearchesBeforeTable = 4;
            if (count >= kShortArray && mSearchesSinceDrop >= kSearchesBeforeTable && !mLookup)
                mLookup.reset(new Lookup); // null when memory is short: the search still answers
            if (count < kShortArray || mSearchesSinceDrop < kSearchesBeforeTable || !mLookup)
            {
                if (mSearchesSinceDrop < kSearchesBeforeTable) ++mSearchesSinceDrop;
                for (int i = 0; i < count; ++i)
                    if (mDirectArray[i] == item) return i;
                return -1;
            }
            mLookup->reserve(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i) mLookup->emplace(mDirectArray[i], i);
            mLookupMade = true;
            mLookupCount = count;
        }
        const auto found = mLookup->find(item);
        return found == mLookup->end() ? -1 : found->second;
    }
    // Appends the pointer; the position, or -1 when the array could not grow.
    int AppendPointer(T item)
    {
        const int position = mDirectArray.Add(item);
        if (position < 0 || !mLookupMade) return position;
        mLookup->emplace(item, position);
        mLookupCount = mDirectArray.GetCount();
        return position;
    }

protected:
    void DropLookup()
    {
        if (mLookupMade) mLookup->clear();
        mLookupMade = false;
        mSearchesSinceDrop = 0;
    }

    ZDynamicArrayTemplate<T> mDirectArray{16};

private:
    struct Lookup : vyxplugins_200602_ZBaselib::ZHookAllocated,
                    std::unordered_map<const void*, int, std::hash<const void*>, std::equal_to<const void*>,
                                       vyxplugins_200602_ZBaselib::ZHookAllocator<std::pair<const void* const, int>>>
    {
    };
    // Made for a long array only: most elements (normals, UVs) never need one.
    std::unique_ptr<Lookup> mLookup;
    int mLookupCount = 0;
    int mSearchesSinceDrop = 0;
    bool mLookupMade = false;
};

class ZVyxLayerElementNormal : public ZVyxLayerElementTemplate<ZgeTVector>
{
};

class ZVyxLayerElementMaterial : public ZVyxLayerElementTemplate<ZVyxMaterial*>
{
};

class ZVyxLayerElementTexture : public ZVyxLayerElementTemplate<ZVyxTexture*>
{
public:
    ZVyxLayerElementTexture() : ZVyxLayerElementTemplate(eINDEX_TO_DIRECT) {}
    int GetBlendMode() const { return mBlendMode; }
    void SetBlendMode(int mode) { mBlendMode = mode; }
    double GetAlpha() const { return mAlpha; }
    void SetAlpha(double alpha) { mAlpha = alpha; }
    void CopyFrom(const ZVyxLayerElementTexture& other)
    {
        ZVyxLayerElementTemplate::CopyFrom(other);
        mBlendMode = other.mBlendMode;
        mAlpha = other.mAlpha;
    }

private:
    int mBlendMode = 0;
    double mAlpha = 1.0;
};

class ZVyxLayerElementPolygonGroup : public ZVyxLayerElementTemplate<int>
{
};

class ZVyxLayerElementUV : public ZVyxLayerElementTemplate<ZgeVector2>
{
};

class ZVyxLayerElementColor : public ZVyxLayerElementTemplate<ZgeRGBAVector>
{
};

class ZVyxLayer : public ZHookAllocated
{
public:
    ZVyxLayer() = default;
    ZVyxLayer(const ZVyxLayer&) = delete;
    virtual ~ZVyxLayer();
    // Replaces this layer's elements by copies of the other's; materials and textures are shared.
    ZVyxLayer& operator=(const ZVyxLayer& other);

    ZVyxLayerElementNormal* GetNormals() const { return mNormals; }
    ZVyxLayerElementMaterial* GetMaterials() const { return mMaterials; }
    ZVyxLayerElementTexture* GetTextures() const { return mTextures; }
    ZVyxLayerElementPolygonGroup* GetPolygonGroups() const { return mPolygonGroups; }
    ZVyxLayerElementUV* GetUVs() const { return mUVs; }
    ZVyxLayerElementColor* GetVertexColors() const { return mVertexColors; }
    // The element of slot 1 to 6; null for any other value.
    ZVyxLayerElement* GetElement(int type) const;

    // The layer owns what it is given; an element already in the slot is not destroyed.
    ZVyxLayerElementNormal* SetNormals(ZVyxLayerElementNormal* element) { return mNormals = element; }
    ZVyxLayerElementMaterial* SetMaterials(ZVyxLayerElementMaterial* element) { return mMaterials = element; }
    ZVyxLayerElementTexture* SetTextures(ZVyxLayerElementTexture* element) { return mTextures = element; }
    ZVyxLayerElementPolygonGroup* SetPolygonGroups(ZVyxLayerElementPolygonGroup* element)
    {
        return mPolygonGroups = element;
    }
    ZVyxLayerElementUV* SetUVs(ZVyxLayerElementUV* element) { return mUVs = element; }
    ZVyxLayerElementColor* SetVertexColors(ZVyxLayerElementColor* element) { return mVertexColors = element; }

    // The element of the slot, made (with its defaults) when missing; null when memory runs out.
    ZVyxLayerElementNormal* GetOrCreateNormals();
    ZVyxLayerElementMaterial* GetOrCreateMaterials();
    ZVyxLayerElementTexture* GetOrCreateTextures();
    ZVyxLayerElementUV* GetOrCreateUVs();

private:
    void DestroyElements();

    ZVyxLayerElementNormal* mNormals = nullptr;
    ZVyxLayerElementMaterial* mMaterials = nullptr;
    ZVyxLayerElementTexture* mTextures = nullptr;
    ZVyxLayerElementPolygonGroup* mPolygonGroups = nullptr;
    ZVyxLayerElementUV* mUVs = nullptr;
    ZVyxLayerElementColor* mVertexColors = nullptr;
};
} // namespace vyxplugins_200602
