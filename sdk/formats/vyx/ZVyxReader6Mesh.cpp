// Mesh geometry and layer elements of the VYX 6 reader. Every count and index from the file is
// checked against what exists before it is used: control points, corners, layer numbers,
// typed indices and the index arrays of colours and UVs.
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneClasses.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxTexture.h"

#include <algorithm>
#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

// Elements of one kind read from a geometry record; those no layer takes are deleted with it.
template <class E> struct ZVyxReader6ElementList
{
    ZDynamicArrayTemplate<E*> items{16};
    ZDynamicArrayTemplate<bool> taken{16};
    ~ZVyxReader6ElementList()
    {
        for (int i = 0; i < items.GetCount(); ++i)
            if (!taken[i]) delete items[i];
    }
    void Add(E* e)
    {
        if (items.Add(e) < 0 || taken.Add(false) < 0) delete e;
    }
    // The entry t for a layer, once: a second layer asking for the same element gets none.
    E* Take(int t)
    {
        if (t < 0 || t >= items.GetCount() || taken[t]) return nullptr;
        taken[t] = true;
        return items[t];
    }
};

namespace
{
// The next n values of the open field into out: runs of doubles in bulk; a value of another
// type (a float, an int, a text that is not a plain number) one by one, as FieldReadD reads it.
void ReadDoubleValues(IVyxObject& f, double* out, int n)
{
    for (int i = 0; i < n;)
    {
        i += f.FieldReadDoubles(out + i, n - i);
        if (i < n) out[i++] = f.FieldReadD();
    }
}

// The same for ints, as FieldReadI reads them.
void ReadIntValues(IVyxObject& f, int* out, int n)
{
    for (int i = 0; i < n;)
    {
        i += f.FieldReadInts(out + i, n - i);
        if (i < n) out[i++] = f.FieldReadI();
    }
}

// The open field's values as vectors of `width` doubles (any rest left unread) into items of
// `stride` doubles, whose further doubles are set to `fill`: read in bulk into the front of the
// array, then spread from the back so that no value is overwritten before it is moved.
template <class V> bool ReadVectorValues(IVyxObject& f, ZDynamicArrayTemplate<V>& out, int width, double fill)
{
    constexpr int stride = int(sizeof(V) / sizeof(double));
    static_assert(sizeof(V) == stride * sizeof(double), "vectors of doubles only");
    const int count = f.FieldReadGetCount() / width;
    out.Empty();
    if (out.SetCount(count) < 0) return false;
    double* d = reinterpret_cast<double*>(out.Data());
    if (count == 0 || !d) return true;
    ReadDoubleValues(f, d, count * width);
    if (width < stride)
        for (int i = count - 1; i >= 0; --i)
        {
            double v[stride];
            for (int k = 0; k < stride; ++k)
                v[k] = k < width ? d[i * width + k] : fill;
            std::memcpy(d + size_t(i) * stride, v, sizeof v);
        }
    return true;
}

void ReadInts(IVyxObject& f, const char* name, ZDynamicArrayTemplate<int>& out)
{
    if (!f.FieldReadBegin(name)) return;
    const int n = f.FieldReadGetCount(), old = out.GetCount();
    if (n > 0 && n <= INT32_MAX - old && out.SetCount(old + n) == old + n) ReadIntValues(f, out.Data() + old, n);
    f.FieldReadEnd();
}

// True when every index lies in 0..size-1.
bool IndicesWithin(const ZDynamicArrayTemplate<int>& indices, int size)
{
    for (int v : indices)
        if (v < 0 || v >= size) return false;
    return true;
}
} // namespace

struct ZVyxReaderVyx6::ElementLists
{
    ZVyxReader6ElementList<ZVyxLayerElementMaterial> materials;
    ZVyxReader6ElementList<ZVyxLayerElementNormal> normals;
    ZVyxReader6ElementList<ZVyxLayerElementColor> colors;
    ZVyxReader6ElementList<ZVyxLayerElementPolygonGroup> groups;
    ZVyxReader6ElementList<ZVyxLayerElementTexture> textures;
    ZVyxReader6ElementList<ZVyxLayerElementUV> uvs;
};

int ZVyxReaderVyx6::ParseMappingMode(const char* name)
{
    static const char* const kNames[] = {"ByVertice", "ByPolygonVertex", "ByPolygon", "AllSame"};
    for (int i = 0; name && i < 4; ++i)
        if (std::strcmp(name, kNames[i]) == 0) return i + 1;
    return eNO_MAPPING_INFORMATION;
}

int ZVyxReaderVyx6::ParseReferenceMode(const char* name)
{
    if (name && std::strcmp(name, "Index") == 0) return eINDEX;
    if (name && std::strcmp(name, "IndexToDirect") == 0) return eINDEX_TO_DIRECT;
    return eDIRECT;
}

int ZVyxReaderVyx6::ParseBlendMode(const char* name)
{
    static const char* const kNames[] = {"Add", "Modulate", "Modulate2", "MaxBlend"};
    for (int i = 0; name && i < 4; ++i)
        if (std::strcmp(name, kNames[i]) == 0) return i + 1;
    return 0;
}

bool ZVyxReaderVyx6::ReadMesh(ZVyxMesh* mesh)
{
    mFile->FieldReadNamedI("GeometryVersion", 0);
    ReadVertices(mesh);
    ReadPolygonVertexIndex(mesh);
    ReadLayers(mesh);
    ReadLinks(mesh);
    ReadShapes(mesh);
    return true;
}

bool ZVyxReaderVyx6::ReadVertices(ZVyxGeometryBase* geometry)
{
    if (!mFile->FieldReadBegin("Vertices")) return true;
    // The points' w stays 0, as the writer never stores one.
    ReadVectorValues(*mFile, geometry->GetControlPointArray(), 3, 0.0);
    mFile->FieldReadEnd();
    return true;
}

bool ZVyxReaderVyx6::ReadPolygonVertexIndex(ZVyxMesh* mesh)
{
    if (!mFile->FieldReadBegin("PolygonVertexIndex", 0)) return true;
    // The indices are read in bulk into the mesh's corner array, then decoded in place: a
    // polygon's last corner is stored as -index-1, and a corner outside the control points is
    // dropped (the write position never passes the read position).
    const int n = mFile->FieldReadGetCount();
    ZDynamicArrayTemplate<int>& corners = mesh->GetPolygonVertexArray();
    ZDynamicArrayTemplate<ZVyxPolygon>& polygons = mesh->GetPolygonArray();
    const int firstCorner = corners.GetCount(), firstPolygon = polygons.GetCount();
    if (n <= 0 || n > INT32_MAX - firstCorner || corners.SetCount(firstCorner + n) < 0)
    {
        mFile->FieldReadEnd();
        return true;
    }
    int* c = corners.Data() + firstCorner;
    ReadIntValues(*mFile, c, n);
    mFile->FieldReadEnd();
    int count = c[n - 1] < 0 ? 0 : 1;
    for (int i = 0; i < n; ++i)
        count += c[i] < 0 ? 1 : 0;
    if (count > INT32_MAX - firstPolygon || polygons.SetCount(firstPolygon + count) < 0)
    {
        corners.SetCount(firstCorner);
        return true;
    }
    if (mesh->GetLayerCount() == 0) mesh->CreateLayer();
    const int points = mesh->GetControlPointCount();
    ZVyxPolygon* polygon = polygons.Data() + firstPolygon;
    *polygon = ZVyxPolygon{firstCorner, 0, -1};
    int kept = firstCorner, refused = 0;
    for (int i = 0; i < n; ++i)
    {
        const int v = c[i];
        // -v-1 of the smallest int has no int value: such a corner is refused like any other
        // corner outside the points.
        const int corner = v < 0 ? (v == INT32_MIN ? -1 : -v - 1) : v;
        if (corner >= 0 && corner < points)
        {
            corners[kept++] = corner;
            ++polygon->mSize;
        }
        else
            ++refused;
        if (v < 0 && i + 1 < n) *++polygon = ZVyxPolygon{kept, 0, -1};
    }
    corners.SetCount(kept);
    if (refused > 0)
    {
        mesh->GetError().SetErrorCode(ZVyxGeometry::eParameterOutOfRange);
        Warn("Polygon corners outside the control points were dropped", nullptr);
    }
    return true;
}

void ZVyxReaderVyx6::ReadElementRecords(ElementLists& lists)
{
    static const char* const kRecords[] = {"LayerElementMaterial", "LayerElementNormal", "LayerElementColor",
                                           "LayerElementPolygonGroup", "LayerElementTexture", "LayerElementUV"};
    for (int kind = 0; kind < 6; ++kind)
    {
        while (mFile->FieldReadBegin(kRecords[kind]))
        {
            mFile->FieldReadI(); // the record's own number; the position in the list counts
            ZVyxLayerElement* element = nullptr;
            ZVyxLayerElementMaterial* material = nullptr;
            ZVyxLayerElementNormal* normal = nullptr;
            ZVyxLayerElementColor* color = nullptr;
            ZVyxLayerElementPolygonGroup* group = nullptr;
            ZVyxLayerElementTexture* texture = nullptr;
            ZVyxLayerElementUV* uv = nullptr;
            switch (kind)
            {
            case 0: element = material = new ZVyxLayerElementMaterial; break;
            case 1: element = normal = new ZVyxLayerElementNormal; break;
            case 2: element = color = new ZVyxLayerElementColor; break;
            case 3: element = group = new ZVyxLayerElementPolygonGroup; break;
            case 4:
                element = texture = new ZVyxLayerElementTexture;
                texture->SetBlendMode(0);
                texture->SetAlpha(1.0);
                break;
            default: element = uv = new ZVyxLayerElementUV; break;
            }
            bool keep = element != nullptr;
            if (element && mFile->FieldReadBlockBegin())
            {
                if (mFile->FieldReadNamedI("Version", 0) > 100) element->SetName(mFile->FieldReadNamedS("Name", ""));
                element->SetMappingMode(EMappingMode(ParseMappingMode(mFile->FieldReadNamedS("MappingInformationType", ""))));
                element->SetReferenceMode(
                    EReferenceMode(ParseReferenceMode(mFile->FieldReadNamedS("ReferenceInformationType", ""))));
                bool indexToDirect = element->GetReferenceMode() == eINDEX_TO_DIRECT;
                if (material)
                    ReadInts(*mFile, "Materials", material->GetIndexArray());
                else if (group)
                    ReadInts(*mFile, "PolygonGroup", group->GetIndexArray());
                else if (normal && mFile->FieldReadBegin("Normals"))
                {
                    ReadVectorValues(*mFile, normal->GetDirectArray(), 3, 0.0);
                    mFile->FieldReadEnd();
                }
                else if (color)
                {
                    if (mFile->FieldReadBegin("Colors"))
                    {
                        ReadVectorValues(*mFile, color->GetDirectArray(), 4, 0.0);
                        mFile->FieldReadEnd();
                    }
                    if (indexToDirect) ReadInts(*mFile, "ColorIndex", color->GetIndexArray());
                    keep = !indexToDirect || IndicesWithin(color->GetIndexArray(), color->GetDirectArray().GetCount());
                }
                else if (uv)
                {
                    if (mFile->FieldReadBegin("UV"))
                    {
                        ReadVectorValues(*mFile, uv->GetDirectArray(), 2, 0.0);
                        mFile->FieldReadEnd();
                    }
                    if (indexToDirect) ReadInts(*mFile, "UVIndex", uv->GetIndexArray());
                    keep = !indexToDirect || IndicesWithin(uv->GetIndexArray(), uv->GetDirectArray().GetCount());
                }
                else if (texture)
                {
                    texture->SetBlendMode(ParseBlendMode(mFile->FieldReadNamedS("BlendMode", "")));
                    double alpha = mFile->FieldReadNamedD("TextureAlpha", 0.0);
                    texture->SetAlpha(alpha < 0.0 ? 0.0 : (alpha > 1.0 ? 1.0 : alpha));
                    if (texture->UsesIndexArray()) ReadInts(*mFile, "TextureId", texture->GetIndexArray());
                }
                mFile->FieldReadBlockEnd();
            }
            if (texture && texture->GetIndexArray().GetCount() == 0) keep = false;
            else if ((color || uv) && !keep)
                Warn("A layer element with indices outside its values was dropped", kRecords[kind]);
            if (!keep)
            {
                // Typed deletes: the element classes have no virtual destructor.
                delete material;
                delete normal;
                delete color;
                delete group;
                delete texture;
                delete uv;
            }
            else if (material)
                lists.materials.Add(material);
            else if (normal)
                lists.normals.Add(normal);
            else if (color)
                lists.colors.Add(color);
            else if (group)
                lists.groups.Add(group);
            else if (texture)
                lists.textures.Add(texture);
            else if (uv)
                lists.uvs.Add(uv);
            mFile->FieldReadEnd();
        }
    }
}

bool ZVyxReaderVyx6::ReadLayers(ZVyxGeometryBase* geometry)
{
    ElementLists lists;
    ReadElementRecords(lists);
    while (mFile->FieldReadBegin("Layer"))
    {
        int number = mFile->FieldReadI();
        if (mFile->FieldReadBlockBegin())
        {
            // Layers run from 0 without gaps: the next number makes a new layer, an existing
            // number adds to that layer, any other number is skipped.
            bool usable = number >= 0 && number <= geometry->GetLayerCount();
            while (usable && mFile->FieldReadBegin("LayerElement"))
            {
                if (mFile->FieldReadBlockBegin())
                {
                    if (number == geometry->GetLayerCount()) geometry->CreateLayer();
                    ZVyxLayer* layer = geometry->GetLayer(number);
                    const ZString type(mFile->FieldReadNamedS("Type", ""));
                    int t = mFile->FieldReadNamedI("TypedIndex", 0);
                    if (layer && type == "LayerElementMaterial" && !layer->GetMaterials())
                    {
                        if (ZVyxLayerElementMaterial* e = lists.materials.Take(t))
                            layer->SetMaterials(e);
                        else if (lists.materials.items.GetCount() == 0 && t == 0)
                        {
                            auto* made = new ZVyxLayerElementMaterial;
                            if (made) made->SetMappingMode(eALL_SAME);
                            layer->SetMaterials(made);
                        }
                    }
                    else if (layer && type == "LayerElementTexture" && !layer->GetTextures())
                    {
                        if (ZVyxLayerElementTexture* e = lists.textures.Take(t))
                            layer->SetTextures(e);
                        else if (lists.textures.items.GetCount() == 0 && t == 0)
                        {
                            auto* made = new ZVyxLayerElementTexture;
                            if (made)
                            {
                                made->SetMappingMode(eALL_SAME);
                                made->SetReferenceMode(eDIRECT);
                                made->SetBlendMode(0);
                                made->SetAlpha(1.0);
                            }
                            layer->SetTextures(made);
                        }
                    }
                    else if (layer && type == "LayerElementNormal" && !layer->GetNormals())
                        layer->SetNormals(lists.normals.Take(t));
                    else if (layer && type == "LayerElementColor" && !layer->GetVertexColors())
                        layer->SetVertexColors(lists.colors.Take(t));
                    else if (layer && type == "LayerElementUV" && !layer->GetUVs())
                        layer->SetUVs(lists.uvs.Take(t));
                    else if (layer && type == "LayerElementPolygonGroup" && !layer->GetPolygonGroups())
                        layer->SetPolygonGroups(lists.groups.Take(t));
                    mFile->FieldReadBlockEnd();
                }
                mFile->FieldReadEnd();
            }
            mFile->FieldReadBlockEnd();
        }
        mFile->FieldReadEnd();
    }
    return true;
}

// Material and texture ids index the materials and textures connected to the node: an id
// outside them (or below -1) would send the final passes past their lists, so such an index
// array is cleared and reported.
void ZVyxReaderVyx6::CheckLayerIndices(ZVyxScene* scene)
{
    ZVyxSceneRoot* root = scene->GetSceneRoot();
    for (int n = 0; root && n < root->GetNodeCount(); ++n)
    {
        ZVyxNode* node = root->GetNode(n);
        auto* geometry = node ? dynamic_cast<ZVyxLayerContainer*>(node->GetNodeAttribute()) : nullptr;
        ZObject* handler = node ? node->GetPropertyHandler() : nullptr;
        if (!geometry || !handler) continue;
        const int classes[2] = {ZClassIdOf_ZVyxMaterialProperties, ZClassIdOf_ZVyxTextureProperties};
        std::vector<ZPlug*> held[2];
        for (int s = 0; s < handler->GetSrcCount(); ++s)
            for (int k = 0; k < 2; ++k)
                if (ZPlug* source = handler->GetSrc(s); source && source->Is(classes[k]))
                    held[k].push_back(source);
        // A twin merged away left a repeat among the file's connections: the indices after it
        // count the repeat, and are moved onto the object the node holds.
        std::vector<int> moved[2];
        if (auto uses = mLayerUses.find(handler); uses != mLayerUses.end())
            for (int k = 0; k < 2; ++k)
            {
                std::vector<ZPlug*> listed;
                for (ZPlug* p : uses->second)
                    if (p->Is(classes[k])) listed.push_back(p);
                if (listed.size() <= held[k].size()) continue;
                for (ZPlug* p : listed)
                {
                    auto at = std::find(held[k].begin(), held[k].end(), p);
                    moved[k].push_back(at == held[k].end() ? -2 : int(at - held[k].begin()));
                }
            }
        const int materials = int(held[0].size()), textures = int(held[1].size());
        for (int l = 0; l < geometry->GetLayerCount(); ++l)
        {
            ZVyxLayer* layer = geometry->GetLayer(l);
            ZVyxLayerElement* elements[2] = {layer->GetMaterials(), layer->GetTextures()};
            int limits[2] = {materials, textures};
            for (int k = 0; k < 2; ++k)
            {
                if (!elements[k]) continue;
                ZDynamicArrayTemplate<int>& ids = elements[k]->GetIndexArray();
                for (int& v : ids)
                    if (v >= 0 && v < int(moved[k].size())) v = moved[k][v];
                bool within = true;
                for (int v : ids)
                    within = within && v >= -1 && v < limits[k];
                if (within) continue;
                ids.Clear();
                Warn(k == 0 ? "Material ids outside the node's materials were dropped"
                            : "Texture ids outside the node's textures were dropped",
                     node->GetName());
            }
        }
    }
}
} // namespace vyxplugins_200602
