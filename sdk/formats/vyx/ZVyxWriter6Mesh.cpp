// Mesh records of the VYX 6 writer: control points, polygon vertex indices and the geometry
// record with its layer elements and layers.
#include "sdk/base/ZgeMatrix.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/object/ZClassInfo.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSceneClasses.h"
#include "sdk/scene/ZVyxTexture.h"

#include <cstdint>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Values gathered at a time before they are laid out (kept in the first-level cache).
constexpr size_t kMeshChunk = 3 * 1024;

// Asks for the memory some bytes past a point of a sequential read, so that the big arrays
// stream in ahead of their use (measured faster than leaving it to the hardware on a busy
// machine); the address need not lie in the array (nothing is read).
constexpr size_t kPrefetchDistance = 1024;
inline void PrefetchMeshAhead(const void* at, size_t bytes)
{
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(at) + bytes));
}

// Kinds in the order of the element records, then in the order a layer lists them.
const int kRecordOrder[] = {eNORMAL, ePOLYGON_GROUP, eVERTEX_COLOR, eUV, eMATERIAL, eTEXTURE};
const int kLayerOrder[] = {eNORMAL, eMATERIAL, eTEXTURE, ePOLYGON_GROUP, eUV, eVERTEX_COLOR};

const char* RecordName(int type)
{
    switch (type)
    {
    case eNORMAL:
        return "LayerElementNormal";
    case eMATERIAL:
        return "LayerElementMaterial";
    case eTEXTURE:
        return "LayerElementTexture";
    case ePOLYGON_GROUP:
        return "LayerElementPolygonGroup";
    case eUV:
        return "LayerElementUV";
    default:
        return "LayerElementColor";
    }
}

// Whether the element's reference mode lets it have a record.
bool HasRecord(int type, int reference)
{
    switch (type)
    {
    case ePOLYGON_GROUP:
    case eMATERIAL:
    case eTEXTURE:
        return reference != eDIRECT;
    case eVERTEX_COLOR:
    case eUV:
        return reference != eINDEX;
    default:
        return true;
    }
}
} // namespace

const char* ZVyxWriterVyx6::GetMappingName(int mode)
{
    static const char* const kNames[] = {"NoMappingInformation", "ByVertice", "ByPolygonVertex", "ByPolygon",
                                         "AllSame"};
    return mode >= 0 && mode <= 4 ? kNames[mode] : kNames[0];
}

const char* ZVyxWriterVyx6::GetReferenceName(int mode)
{
    static const char* const kNames[] = {"Direct", "Index", "IndexToDirect"};
    return mode >= 0 && mode <= 2 ? kNames[mode] : kNames[0];
}

const char* ZVyxWriterVyx6::GetBlendModeName(int mode)
{
    static const char* const kNames[] = {"Translucent", "Add", "Modulate", "Modulate2", "MaxBlend"};
    return mode >= 0 && mode <= 4 ? kNames[mode] : kNames[0];
}

void ZVyxWriterVyx6::WriteMesh(ZVyxNode* node, ZVyxMesh* mesh)
{
    if (mesh->GetControlPointCount() == 0) return;
    WriteVertices(mesh);
    WritePolygonVertexIndex(mesh);
    WriteGeometry(node, mesh);
}

void ZVyxWriterVyx6::WriteVertices(ZVyxGeometry* geometry)
{
    ZgeAffineMatrix pivot;
    geometry->GetPivot(pivot);
    const int count = geometry->GetControlPointCount();
    const ZgeTVector* points = geometry->GetControlPoints();
    // The pivot's terms read once; each value is the same sum in the same order.
    double m[4][3];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = pivot.Get(r, c);
    mFile->FieldWriteBegin("Vertices");
    if (count > 0 && points)
    {
        // Moved a chunk at a time into a small array that stays in the cache, then laid out
        // from it in one pass: the loops stay free of per-value branches.
        double out[kMeshChunk];
        for (size_t first = 0, total = size_t(count); first < total;)
        {
            const size_t n = total - first < kMeshChunk / 3 ? total - first : kMeshChunk / 3;
            for (size_t i = 0; i < n; ++i)
            {
                PrefetchMeshAhead(points + first + i, kPrefetchDistance);
                const double* xyz = points[first + i].mData;
                const double x = xyz[0], y = xyz[1], z = xyz[2];
                for (int k = 0; k < 3; ++k)
                    out[i * 3 + size_t(k)] = x * m[0][k] + y * m[1][k] + z * m[2][k] + m[3][k];
            }
            mFile->FieldWriteEach<double>(n * 3, [&out](size_t i) { return out[i]; });
            first += n;
        }
    }
    mFile->FieldWriteEnd();
}

void ZVyxWriterVyx6::WritePolygonVertexIndex(ZVyxMesh* mesh)
{
    const int polygons = mesh->GetPolygonCount();
    if (polygons <= 0) return;
    const ZVyxPolygon* records = mesh->GetPolygonArray().Data();
    const int* vertices = mesh->GetPolygonVertices();
    const unsigned corners = unsigned(mesh->GetPolygonVertexCount());
    mFile->FieldWriteBegin("PolygonVertexIndex");
    // Corners in polygon order, the last of each with its end mark. A polygon without corners
    // has nowhere to carry its end mark: it is left out. A record pointing past the corner
    // array (edited through the polygon array) gives -1, as GetPolygonVertex does. Gathered a
    // chunk at a time into a small array, then laid out from it in one pass.
    int32_t out[kMeshChunk];
    int p = 0, k = 0; // the next corner: polygon p's k-th
    while (p < polygons)
    {
        size_t n = 0;
        while (n < kMeshChunk && p < polygons)
        {
            const ZVyxPolygon& polygon = records[p];
            const int size = polygon.mSize;
            if (k == 0 && size == 3 && kMeshChunk - n >= 3 && corners >= 3 && unsigned(polygon.mFirst) <= corners - 3)
            {
                // The common triangle, whole and inside the corner array.
                const int* v = vertices + polygon.mFirst;
                PrefetchMeshAhead(&polygon, kPrefetchDistance);
                PrefetchMeshAhead(v, kPrefetchDistance);
                out[n] = v[0];
                out[n + 1] = v[1];
                out[n + 2] = ~v[2];
                n += 3;
                ++p;
                continue;
            }
            for (; k < size && n < kMeshChunk; ++k)
            {
                const unsigned corner = unsigned(polygon.mFirst) + unsigned(k);
                const int v = corner < corners ? vertices[corner] : -1;
                out[n++] = k + 1 == size ? ~v : v;
            }
            if (k >= size)
            {
                ++p;
                k = 0;
            }
        }
        mFile->FieldWriteEach<int32_t>(n, [&out](size_t i) { return out[i]; });
    }
    mFile->FieldWriteEnd();
}

void ZVyxWriterVyx6::WriteGeometry(ZVyxNode* node, ZVyxGeometry* geometry)
{
    ElementMap map(20);
    mFile->FieldWriteNamedI("GeometryVersion", 124);
    const bool mesh = geometry->GetAttributeType() == ZVyxNodeAttribute::eMESH;
    for (int type : kRecordOrder)
        if (mesh || type == eMATERIAL || type == eTEXTURE) WriteLayerElements(node, geometry, type, map);
    WriteLayers(geometry, map);
    for (int i = 0; i < geometry->GetShapeCount(); ++i)
        WriteShape(geometry, i);
}

void ZVyxWriterVyx6::WriteLayerElements(ZVyxNode* node, ZVyxGeometry* geometry, int type, ElementMap& map)
{
    const int count = geometry->GetLayerCountByType(type);
    for (int n = 0; n < count; ++n)
    {
        ZVyxLayer* layer = geometry->GetLayerByType(n, type);
        ZVyxLayerElement* element = layer ? layer->GetElement(type) : nullptr;
        if (!element || !HasRecord(type, element->GetReferenceMode())) continue;
        map.Add(uintptr_t(element), uintptr_t(n));
        WriteLayerElement(node, type, element, n);
    }
}

void ZVyxWriterVyx6::WriteLayerElement(ZVyxNode* node, int type, ZVyxLayerElement* element, int typedIndex)
{
    const int reference = element->GetReferenceMode();
    mFile->FieldWriteBegin(RecordName(type));
    mFile->FieldWriteI(typedIndex);
    mFile->FieldWriteBlockBegin();
    mFile->FieldWriteNamedI("Version", 101);
    mFile->FieldWriteNamedS("Name", element->GetName());
    mFile->FieldWriteNamedS("MappingInformationType", GetMappingName(element->GetMappingMode()));
    mFile->FieldWriteNamedS("ReferenceInformationType", GetReferenceName(reference));
    // The direct array of vectors, n components of each item.
    auto writeDirect = [&](const char* field, const auto& items, unsigned n) {
        mFile->FieldWriteBegin(field);
        const auto* item = items.Data();
        double out[kMeshChunk];
        for (size_t first = 0, total = size_t(items.GetCount() > 0 ? items.GetCount() : 0); first < total;)
        {
            const size_t chunk = total - first < kMeshChunk / n ? total - first : kMeshChunk / n;
            for (size_t i = 0; i < chunk; ++i)
                for (unsigned c = 0; c < n; ++c)
                    out[i * n + c] = item[first + i].mData[c];
            mFile->FieldWriteEach<double>(chunk * n, [&out](size_t i) { return out[i]; });
            first += chunk;
        }
        mFile->FieldWriteEnd();
    };
    auto writeIndices = [&](const char* field) {
        mFile->FieldWriteBegin(field);
        const ZDynamicArrayTemplate<int>& indices = element->GetIndexArray();
        if (indices.GetCount() > 0)
        {
            const int* values = indices.Data();
            mFile->FieldWriteEach<int32_t>(size_t(indices.GetCount()), [values](size_t i) { return values[i]; });
        }
        mFile->FieldWriteEnd();
    };
    switch (type)
    {
    case eNORMAL:
        writeDirect("Normals", static_cast<ZVyxLayerElementNormal*>(element)->GetDirectArray(), 3);
        break;
    case ePOLYGON_GROUP:
        writeIndices("PolygonGroup");
        break;
    case eVERTEX_COLOR:
        writeDirect("Colors", static_cast<ZVyxLayerElementColor*>(element)->GetDirectArray(), 4);
        if (reference == eINDEX_TO_DIRECT) writeIndices("ColorIndex");
        break;
    case eUV:
        writeDirect("UV", static_cast<ZVyxLayerElementUV*>(element)->GetDirectArray(), 2);
        if (reference == eINDEX_TO_DIRECT) writeIndices("UVIndex");
        break;
    case eMATERIAL:
        WriteTranslatedIndices("Materials", node, element, false);
        break;
    case eTEXTURE:
    {
        ZVyxLayerElementTexture* textures = static_cast<ZVyxLayerElementTexture*>(element);
        mFile->FieldWriteNamedS("BlendMode", GetBlendModeName(textures->GetBlendMode()));
        mFile->FieldWriteNamedD("TextureAlpha", textures->GetAlpha());
        WriteTranslatedIndices("TextureId", node, element, true);
        break;
    }
    default:
        break;
    }
    mFile->FieldWriteBlockEnd();
    mFile->FieldWriteEnd();
}

void ZVyxWriterVyx6::WriteTranslatedIndices(const char* field, ZVyxNode* node, ZVyxLayerElement* element, bool textures)
{
    const int count = element->GetIndexArray().GetCount();
    mFile->FieldWriteBegin(field);
    if (count > 0)
        mFile->FieldWriteEach<int32_t>(size_t(count), [&](size_t i) {
            return textures ? FindConnectedTextureIndex(node, element, int(i))
                            : FindConnectedMaterialIndex(node, element, int(i));
        });
    mFile->FieldWriteEnd();
}

namespace
{
// The position, from the last, of the object's properties among the sources of the node's
// properties of one class; -1 when it is not there.
int FindConnected(ZVyxNode* node, ZVyxObject* object, int classId)
{
    ZObject* handler = node ? node->GetPropertyHandler() : nullptr;
    ZObject* wanted = object ? object->GetPropertyHandler() : nullptr;
    if (!handler || !wanted) return -1;
    for (int j = handler->GetSrcObjectCount(classId) - 1; j >= 0; --j)
        if (handler->GetSrcObject(j, classId) == wanted) return j;
    return -1;
}

template <class Element>
int TranslateIndex(ZVyxNode* node, ZVyxLayerElement* element, int position, int classId)
{
    const int value = element->GetIndexArray().GetAt(position);
    if (value == -1 || element->GetReferenceMode() != eINDEX_TO_DIRECT) return value;
    const auto& direct = static_cast<Element*>(element)->GetDirectArray();
    // A value outside the direct array names nothing: written as -1.
    if (value < 0 || value >= direct.GetCount()) return -1;
    return FindConnected(node, direct[value], classId);
}
} // namespace

int ZVyxWriterVyx6::FindConnectedMaterialIndex(ZVyxNode* node, ZVyxLayerElement* element, int position)
{
    return TranslateIndex<ZVyxLayerElementMaterial>(node, element, position, ZClassIdOf_ZVyxMaterialProperties);
}

int ZVyxWriterVyx6::FindConnectedTextureIndex(ZVyxNode* node, ZVyxLayerElement* element, int position)
{
    return TranslateIndex<ZVyxLayerElementTexture>(node, element, position, ZClassIdOf_ZVyxTextureProperties);
}

void ZVyxWriterVyx6::WriteLayers(ZVyxGeometry* geometry, ElementMap& map)
{
    int number = 0;
    for (int i = 0; i < geometry->GetLayerCount(); ++i)
    {
        ZVyxLayer* layer = geometry->GetLayer(i);
        if (!layer) continue;
        bool any = false;
        for (int type : kLayerOrder)
            any = any || layer->GetElement(type);
        if (!any) continue;
        mFile->FieldWriteBegin("Layer");
        mFile->FieldWriteI(number++);
        mFile->FieldWriteBlockBegin();
        mFile->FieldWriteNamedI("Version", 100);
        for (int type : kLayerOrder)
        {
            ZVyxLayerElement* element = layer->GetElement(type);
            if (!element) continue;
            mFile->FieldWriteBegin("LayerElement");
            mFile->FieldWriteBlockBegin();
            mFile->FieldWriteNamedS("Type", RecordName(type));
            mFile->FieldWriteNamedI("TypedIndex", int(map.Find(uintptr_t(element))));
            mFile->FieldWriteBlockEnd();
            mFile->FieldWriteEnd();
        }
        mFile->FieldWriteBlockEnd();
        mFile->FieldWriteEnd();
    }
}
} // namespace vyxplugins_200602
