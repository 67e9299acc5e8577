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
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxTexture.h"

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
void ReadInts(IVyxObject& f, const char* name, ZDynamicArrayTemplate<int>& out)
{
    if (!f.FieldReadBegin(name)) return;
    int n = f.FieldReadGetCount();
    if (n > 0 && out.SetCapacity(out.GetCount() + n) >= out.GetCount() + n)
        for (int i = 0; i < n; ++i)
            out.Add(f.FieldReadI());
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
    ReadShapes(mesh);
    return true;
}

bool ZVyxReaderVyx6::ReadVertices(ZVyxGeometryBase* geometry)
{
    if (!mFile->FieldReadBegin("Vertices")) return true;
    int count = mFile->FieldReadGetCount() / 3;
    if (geometry->InitControlPoints(count))
    {
        ZgeTVector* points = geometry->GetControlPoints();
        for (int i = 0; points && i < count; ++i)
        {
            double x = mFile->FieldReadD(), y = mFile->FieldReadD(), z = mFile->FieldReadD();
            points[i] = ZgeTVector(x, y, z, 0.0);
        }
    }
    mFile->FieldReadEnd();
    return true;
}

bool ZVyxReaderVyx6::ReadPolygonVertexIndex(ZVyxMesh* mesh)
{
    if (!mFile->FieldReadBegin("PolygonVertexIndex", 0)) return true;
    const int n = mFile->FieldReadGetCount();
    // A first pass counts the polygons, so that both arrays are made once at their size.
    int polygons = 0, last = 0;
    for (int i = 0; i < n; ++i)
        polygons += (last = mFile->FieldReadI()) < 0 ? 1 : 0;
    mFile->FieldReadEnd();
    if (n <= 0 || !mFile->FieldReadBegin("PolygonVertexIndex", 0)) return true;
    mesh->ReservePolygons(polygons + (last >= 0 ? 1 : 0), n);
    int refused = 0;
    mesh->BeginPolygon(-1, -1, -1);
    for (int i = 0; i < n; ++i)
    {
        int v = mFile->FieldReadI();
        // -v-1 of the smallest int has no int value: such a corner is refused like any other
        // corner outside the points.
        int corner = v < 0 ? (v == INT32_MIN ? -1 : -v - 1) : v;
        if (mesh->AddPolygon(corner, -1) < 0) ++refused;
        if (v < 0)
        {
            mesh->EndPolygon();
            if (i + 1 < n) mesh->BeginPolygon(-1, -1, -1);
        }
    }
    mesh->EndPolygon();
    mFile->FieldReadEnd();
    if (refused > 0) Warn("Polygon corners outside the control points were dropped", nullptr);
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
                    for (int i = mFile->FieldReadGetCount() / 3; i > 0; --i)
                    {
                        double x = mFile->FieldReadD(), y = mFile->FieldReadD(), z = mFile->FieldReadD();
                        normal->GetDirectArray().Add(ZgeTVector(x, y, z, 0.0));
                    }
                    mFile->FieldReadEnd();
                }
                else if (color)
                {
                    if (mFile->FieldReadBegin("Colors"))
                    {
                        for (int i = mFile->FieldReadGetCount() / 4; i > 0; --i)
                        {
                            double c[4];
                            for (double& v : c)
                                v = mFile->FieldReadD();
                            color->GetDirectArray().Add(ZgeRGBAVector(c[0], c[1], c[2], c[3]));
                        }
                        mFile->FieldReadEnd();
                    }
                    if (indexToDirect) ReadInts(*mFile, "ColorIndex", color->GetIndexArray());
                    keep = !indexToDirect || IndicesWithin(color->GetIndexArray(), color->GetDirectArray().GetCount());
                }
                else if (uv)
                {
                    if (mFile->FieldReadBegin("UV"))
                    {
                        for (int i = mFile->FieldReadGetCount() / 2; i > 0; --i)
                        {
                            double u = mFile->FieldReadD(), v = mFile->FieldReadD();
                            uv->GetDirectArray().Add(ZgeVector2(u, v));
                        }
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
        int materials = 0, textures = 0;
        for (int s = 0; s < handler->GetSrcCount(); ++s)
        {
            ZPlug* source = handler->GetSrc(s);
            if (source && source->Is(ZClassIdOf_ZVyxMaterialProperties)) ++materials;
            if (source && source->Is(ZClassIdOf_ZVyxTextureProperties)) ++textures;
        }
        for (int l = 0; l < geometry->GetLayerCount(); ++l)
        {
            ZVyxLayer* layer = geometry->GetLayer(l);
            ZVyxLayerElement* elements[2] = {layer->GetMaterials(), layer->GetTextures()};
            int limits[2] = {materials, textures};
            for (int k = 0; k < 2; ++k)
            {
                if (!elements[k]) continue;
                ZDynamicArrayTemplate<int>& ids = elements[k]->GetIndexArray();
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
