// Geometry of a COLLADA document: each "mesh" becomes a library ZVyxMesh; every index of its
// primitives is checked against the sources it addresses before it is used.
#include "sdk/formats/collada/ZColladaReaderInternal.h"

#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxSdkManager.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
struct DaeMeshInput
{
    int offset = 0;
    const DaeFloatSource* source = nullptr; // null for the vertices
};

// Room for need items, the capacity at least doubled: arrays filled one "p" at a time grow
// in few steps. (Growing the count zero-fills the whole spare capacity each time, so appends
// go through Add once the room is there.)
template <class T> bool MakeRoom(ZDynamicArrayTemplate<T>& array, long long need)
{
    if (need <= array.GetCapacity()) return true;
    if (need > 0x7fffffff) return false;
    long long room = 2LL * array.GetCapacity();
    if (room < need || room > 0x7fffffff) room = need;
    return array.SetCapacity(static_cast<int>(room)) >= need;
}

// The most texture coordinate and colour sets a mesh may name (layers 0 to 15).
constexpr int kMaxLayerSets = 16;

// A texture coordinate or colour input of a primitive element, bound for layer "set".
struct DaeLayerInput
{
    int offset = 0;
    int set = 0;
    bool uv = false;
    const DaeText* sourceId = nullptr;
    const DaeFloatSource* source = nullptr;
    DaeText name;
};

// Where each source's items start in a layer element's direct array: a source that several
// primitive elements use goes in once.
struct DaeLayerSources
{
    DaeIdMap<int> uvBase, colorBase;
};

template <class Element> Element* LayerElement(ZVyxMesh* mesh, int set, bool uv)
{
    while (mesh->GetLayerCount() <= set)
        if (mesh->CreateLayer() < 0) return nullptr;
    ZVyxLayer* layer = mesh->GetLayer(set);
    ZVyxLayerElement* element = uv ? static_cast<ZVyxLayerElement*>(layer->GetUVs()) : layer->GetVertexColors();
    if (!element)
    {
        if (uv)
            element = layer->SetUVs(ZNew<ZVyxLayerElementUV>());
        else
            element = layer->SetVertexColors(ZNew<ZVyxLayerElementColor>());
        if (!element) return nullptr;
        element->SetMappingMode(eBY_POLYGON_VERTEX);
        element->SetReferenceMode(eINDEX_TO_DIRECT);
    }
    return static_cast<Element*>(element);
}

// The input's items appended to the layer element once; the index of its first item there.
int LayerBase(ZVyxMesh* mesh, const DaeLayerInput& input, DaeLayerSources& bases)
{
    DaeIdMap<int>& map = input.uv ? bases.uvBase : bases.colorBase;
    const DaeText key = DaeIntText(input.set) + " " + *input.sourceId;
    const auto found = map.find(key);
    if (found != map.end()) return found->second;
    const DaeFloatSource& source = *input.source;
    int base = -1;

    if (input.uv)
    {
        ZVyxLayerElementUV* uvs = LayerElement<ZVyxLayerElementUV>(mesh, input.set, true);
        if (!uvs) return -1;
        if (!input.name.empty()) uvs->SetName(input.name.c_str());
        ZDynamicArrayTemplate<ZgeVector2>& direct = uvs->GetDirectArray();
        base = direct.GetCount();
        if (static_cast<long long>(base) + source.count > 0x7fffffff || direct.SetCount(base + source.count) < 0) return -1;
        for (int i = 0; i < source.count; ++i) direct[base + i] = ZgeVector2(source.Item(i)[0], source.Item(i)[1]);
    }
    else
    {
        ZVyxLayerElementColor* colors = LayerElement<ZVyxLayerElementColor>(mesh, input.set, false);
        if (!colors) return -1;
        if (!input.name.empty()) colors->SetName(input.name.c_str());
        ZDynamicArrayTemplate<ZgeRGBAVector>& direct = colors->GetDirectArray();
        base = direct.GetCount();
        if (static_cast<long long>(base) + source.count > 0x7fffffff || direct.SetCount(base + source.count) < 0) return -1;
        for (int i = 0; i < source.count; ++i)
        {
            const double* c = source.Item(i);
            direct[base + i] = ZgeRGBAVector(c[0], c[1], c[2], source.stride >= 4 ? c[3] : 1.0);
        }
    }
    map.emplace(key, base);
    return base;
}

xmlNode* MeshSource(xmlNode* mesh, xmlNode* input)
{
    const DaeText url = DaeAttributeText(input, "source");
    return url.size() > 1 && url[0] == '#' ? DaeFindChildById(mesh, url.c_str() + 1) : nullptr;
}

int Offset(xmlNode* input)
{
    const ZString text = DaeGetAttribute(input, "offset");
    const char* cursor = text.Buffer();
    return cursor && *cursor ? DaeParseInt(cursor) : 0;
}

// The corners of one primitive element's polygons, as index positions into its "p" values.
struct DaePolygonCorners
{
    // Small blocks: the arrays grow by doubling (MakeRoom), so a small mesh stays small.
    ZDynamicArrayTemplate<int> sizes{64};
    ZDynamicArrayTemplate<int> values{256}; // every "p" of the element, one after the other
    bool AddSize(int size) { return MakeRoom(sizes, sizes.GetCount() + 1LL) && sizes.Add(size) >= 0; }
};
} // namespace

bool ZColladaReadState::ReadGeometry(xmlNode* geometry)
{
    const DaeText id = DaeAttributeText(geometry, "id");
    xmlNode* meshElement = nullptr;
    for (xmlNode* child = DaeFirstElement(geometry->children); child; child = DaeNextElement(child))
        if (DaeIsNamed(child, "mesh") && !meshElement)
            meshElement = child;
        else
            // The schema's asset, extra and other geometry kinds are passed over.
            WarnOnce(DaeNameOf(child), DaeText("Warning: geometry element not supported: ") + DaeNameOf(child));
    if (!meshElement)
    {
        WarnOnce("no mesh", "Warning: no mesh found for library " + id);
        return true;
    }
    ZVyxMesh* mesh = manager->CreateMesh();
    if (!mesh) return false;
    ZColladaLibraryItem item;
    item.attribute = mesh;
    if (!ReadMesh(meshElement, id, mesh, item))
    {
        manager->DestroyNodeAttribute(mesh);
        return false;
    }
    // A repeated id keeps its first definition.
    if (!attributes.emplace(id, std::move(item)).second) manager->DestroyNodeAttribute(mesh);
    return true;
}

namespace
{
// One primitive element of a mesh ("triangles", "polylist", "polygons", "trifans",
// "tristrips"): its inputs and its polygons as runs of index groups (stride values each).
struct DaeMeshGroup
{
    explicit DaeMeshGroup(xmlNode* xml)
        : element(xml), kind(DaeNameOf(xml)), triangles(DaeIsNamed(xml, "triangles")),
          polylist(DaeIsNamed(xml, "polylist")), fans(DaeIsNamed(xml, "trifans")), strips(DaeIsNamed(xml, "tristrips"))
    {
    }

    xmlNode* element;
    const char* kind;
    bool triangles, polylist, fans, strips;
    int vertexOffset = -1, stride = 1;
    DaeMeshInput normal;
    ZHookVector<DaeLayerInput> layerInputs;
    DaePolygonCorners corners;
};

// One "mesh" read into a library mesh, a primitive element at a time; each step answers false
// (after its message) when the mesh cannot be read.
struct DaeMeshReader
{
    DaeMeshReader(ZColladaReadState& readState, xmlNode* meshElement, const DaeText& meshId, ZVyxMesh* target,
                  ZColladaLibraryItem& libraryItem)
        : state(readState), element(meshElement), id(meshId), mesh(target), item(libraryItem)
    {
    }

    ZColladaReadState& state;
    xmlNode* element;
    const DaeText& id;
    ZVyxMesh* mesh;
    ZColladaLibraryItem& item;
    int positionCount = 0;
    DaeIdMap<DaeFloatSource> sources; // the normal sources read, by id
    ZDynamicArrayTemplate<ZgeTVector> cornerNormals{256};
    bool allNormals = true;
    int polygons = 0, cornersSoFar = 0;
    DaeLayerSources layerBases;

    void Message(const DaeText& text) { state.Message(text); }

    bool Read()
    {
        if (!ReadPositions()) return false;
        for (xmlNode* group = DaeFirstElement(element->children); group; group = DaeNextElement(group))
            if (!ReadGroup(group)) return false;
        return Finish();
    }
    bool ReadPositions();
    // Whether the source's items hold the numbers wanted; says why not.
    bool WideEnough(const DaeFloatSource& source, int wanted, const char* what, const char* item,
                    const DaeText& sourceId);
    bool ReadGroup(xmlNode* group);
    bool ReadInputs(DaeMeshGroup& group);
    bool ReadCorners(DaeMeshGroup& group);
    // Fans and strips of one "p" (groups index groups at base) rewritten as triangles.
    bool Triangulate(DaeMeshGroup& group, const ZDynamicArrayTemplate<int>& p, int groups, int base);
    bool CheckIndices(const DaeMeshGroup& group);
    bool AddPolygons(const DaeMeshGroup& group);
    bool Finish();
};

bool DaeMeshReader::WideEnough(const DaeFloatSource& source, int wanted, const char* what, const char* item,
                               const DaeText& sourceId)
{
    if (source.stride >= wanted) return true;
    DaeText text = DaeText("ERROR: ") + what + " have ";
    DaeAppendInt(text, source.stride);
    text += source.stride == 1 ? " value per " : " values per ";
    text += item;
    text += "; ";
    DaeAppendInt(text, wanted);
    text += " expected (source " + sourceId + " in " + id + ")";
    Message(text);
    return false;
}

bool DaeMeshReader::ReadPositions()
{
    xmlNode* vertices = DaeFindChild(element, "vertices");
    if (!vertices)
    {
        Message("<vertex> node not found\n");
        return false;
    }
    DaeFloatSource positions;
    bool havePositions = false;
    for (xmlNode* input = DaeFirstElement(vertices->children); input; input = DaeNextElement(input))
    {
        if (!DaeIsNamed(input, "input") || DaeAttributeText(input, "semantic") != "POSITION") continue;
        if (!DaeReadFloatSource(MeshSource(element, input), positions))
        {
            Message("source " + DaeAttributeText(input, "source") + " not source in vertices input");
            return false;
        }
        // Two numbers a point may be any two axes: without a third the point is not known.
        if (!WideEnough(positions, 3, "positions", "point", DaeAttributeText(input, "source"))) return false;
        havePositions = true;
    }
    if (!havePositions)
    {
        Message("ERROR: no POSITION input in the vertices of " + id);
        return false;
    }
    if (!mesh->InitControlPoints(positions.count)) return false;
    for (int i = 0; i < positions.count; ++i)
    {
        const double* p = positions.Item(i);
        mesh->GetControlPoints()[i] = ZgeTVector(p[0], p[1], p[2]);
    }
    positionCount = positions.count;
    return true;
}

bool DaeMeshReader::ReadGroup(xmlNode* xml)
{
    DaeMeshGroup group(xml);
    const char* kind = group.kind;
    if (DaeIsNamed(xml, "lines") || DaeIsNamed(xml, "linestrips"))
    {
        state.WarnOnce(kind, DaeText("Warning: ") + kind + " are not read");
        return true;
    }
    if (!group.triangles && !group.polylist && !group.fans && !group.strips && !DaeIsNamed(xml, "polygons"))
    {
        if (!DaeIsNamed(xml, "source") && !DaeIsNamed(xml, "vertices"))
            state.WarnOnce(kind, DaeText("Warning: mesh element not supported: ") + kind);
        return true;
    }
    return ReadInputs(group) && ReadCorners(group) && CheckIndices(group) && AddPolygons(group);
}

// The inputs: the vertices' offset, the normals, and the texture coordinates and colours of
// each set (the layer of that index).
bool DaeMeshReader::ReadInputs(DaeMeshGroup& group)
{
    for (xmlNode* input = DaeFirstElement(group.element->children); input; input = DaeNextElement(input))
    {
        if (!DaeIsNamed(input, "input")) continue;
        const int offset = Offset(input);
        if (offset < 0 || offset > 64)
        {
            Message(DaeText("ERROR: input offset out of range in ") + group.kind + " of " + id);
            return false;
        }
        if (offset + 1 > group.stride) group.stride = offset + 1;
        const DaeText semantic = DaeAttributeText(input, "semantic");
        const bool uv = semantic == "TEXCOORD" || semantic == "UV", color = semantic == "COLOR";
        if (semantic == "VERTEX")
            group.vertexOffset = offset;
        else if (semantic == "NORMAL" || uv || color)
        {
            const DaeText sourceId = DaeAttributeText(input, "source");
            auto found = sources.find(sourceId);
            if (found == sources.end())
            {
                DaeFloatSource read;
                if (!DaeReadFloatSource(MeshSource(element, input), read))
                {
                    Message("source " + sourceId + " not source in <input>");
                    return false;
                }
                if (!WideEnough(read, uv ? 2 : 3, uv ? "texture coordinates" : color ? "colours" : "normals", "item",
                                sourceId))
                    return false;
                found = sources.emplace(sourceId, std::move(read)).first;
            }
            if (semantic == "NORMAL")
            {
                group.normal.offset = offset;
                group.normal.source = &found->second;
                continue;
            }
            const ZString setText = DaeGetAttribute(input, "set");
            const char* cursor = setText.Buffer();
            const int set = cursor && *cursor ? DaeParseInt(cursor) : 0;
            if (set < 0 || set >= kMaxLayerSets)
            {
                // A layer the mesh cannot hold: the input is left out, the rest is read.
                Message("Warning: input " + semantic + " of set " + DaeText(setText.Buffer()) + " in " + group.kind + " of " + id +
                        " is beyond the 16 layers and is not read");
                continue;
            }
            DaeLayerInput layerInput;
            layerInput.offset = offset;
            layerInput.set = set;
            layerInput.uv = uv;
            layerInput.sourceId = &found->first;
            layerInput.source = &found->second;
            layerInput.name = DaeAttributeText(MeshSource(element, input), "name");
            group.layerInputs.push_back(std::move(layerInput));
        }
        else
            state.WarnOnce(semantic.c_str(), "Warning: input not supported in polygons: " + semantic);
    }
    if (group.vertexOffset < 0)
    {
        Message("ERROR: No vertices defined in mesh " + id);
        return false;
    }
    return true;
}

bool DaeMeshReader::ReadCorners(DaeMeshGroup& group)
{
    // The polygons as runs of index groups (stride values each).
    ZDynamicArrayTemplate<int> p{64};
    ZDynamicArrayTemplate<int> counts{16};
    if (group.polylist)
    {
        const ZString text = DaeGetContent(DaeFindChild(group.element, "vcount"));
        DaeParseIntArray(text.Buffer(), counts);
    }
    int used = 0; // index groups of the polylist's "p" used so far
    for (xmlNode* pe = DaeFirstElement(group.element->children); pe; pe = DaeNextElement(pe))
    {
        if (!DaeIsNamed(pe, "p")) continue;
        p.Empty();
        ZString held;
        const char* text = DaeContentText(pe, held);
        const int n = DaeParseIntArray(text, p);
        if (n % group.stride != 0)
        {
            Message(DaeText("ERROR: the indices of a <p> are not a whole number of corners in ") + group.kind + " of " + id);
            return false;
        }
        const int groups = n / group.stride;
        const int base = group.corners.values.GetCount() / group.stride;
        const int at = group.corners.values.GetCount();
        if (!MakeRoom(group.corners.values, static_cast<long long>(at) + n)) return false;
        for (int i = 0; i < n; ++i) group.corners.values.Add(p[i]);
        if (DaeIsNamed(group.element, "polygons"))
        {
            if (groups > 0 && !group.corners.AddSize(groups)) return false;
        }
        else if (group.triangles)
        {
            if (groups % 3 != 0)
            {
                Message("ERROR: a <p> of triangles holds a part of a triangle in " + id);
                return false;
            }
            for (int t = 0; t < groups / 3; ++t)
                if (!group.corners.AddSize(3)) return false;
        }
        else if (group.polylist)
        {
            int total = 0;
            for (; used < counts.GetCount() && total < groups; ++used)
            {
                const int size = counts[used];
                if (size < 1 || size > groups - total) break;
                if (!group.corners.AddSize(size)) return false;
                total += size;
            }
            if (total != groups)
            {
                Message("ERROR: vcount and p of a polylist do not agree in " + id);
                return false;
            }
        }
        else if (!Triangulate(group, p, groups, base))
            return false;
    }
    if (group.polylist && used != counts.GetCount())
    {
        Message("ERROR: vcount and p of a polylist do not agree in " + id);
        return false;
    }
    return true;
}

bool DaeMeshReader::Triangulate(DaeMeshGroup& group, const ZDynamicArrayTemplate<int>& p, int groups, int base)
{
    // Fans and strips become triangles; each needs three corners at least.
    if (groups < 3)
    {
        Message(DaeText("ERROR: a <p> of ") + group.kind + " holds fewer than 3 corners in " + id);
        return false;
    }
    // Rewrite the corners of this "p" as triangles.
    ZDynamicArrayTemplate<int> tri{64};
    const long long triangleValues = 3LL * (groups - 2) * group.stride;
    if (!MakeRoom(tri, triangleValues) ||
        !MakeRoom(group.corners.values, static_cast<long long>(base) * group.stride + triangleValues))
        return false;
    for (int t = 0; t + 2 < groups; ++t)
    {
        int a = group.fans ? 0 : t, b = t + 1, c = t + 2;
        if (group.strips && (t & 1)) std::swap(a, b);
        for (int k : {a, b, c})
            for (int s = 0; s < group.stride; ++s) tri.Add(p[k * group.stride + s]);
        if (!group.corners.AddSize(3)) return false;
    }
    group.corners.values.SetCount(base * group.stride);
    for (int i = 0; i < tri.GetCount(); ++i) group.corners.values.Add(tri[i]);
    return true;
}

// Every index checked before any polygon is made.
bool DaeMeshReader::CheckIndices(const DaeMeshGroup& group)
{
    const int cornerCount = group.corners.values.GetCount() / group.stride;
    for (int c = 0; c < cornerCount; ++c)
    {
        const int v = group.corners.values[c * group.stride + group.vertexOffset];
        bool bad = v < 0 || v >= positionCount;
        if (group.normal.source)
        {
            const int n = group.corners.values[c * group.stride + group.normal.offset];
            bad = bad || n < 0 || n >= group.normal.source->count;
        }
        for (const DaeLayerInput& in : group.layerInputs)
        {
            const int k = group.corners.values[c * group.stride + in.offset];
            bad = bad || k < 0 || k >= in.source->count;
        }
        if (bad)
        {
            Message(DaeText("ERROR: index out of range in ") + group.kind + " of " + id);
            return false;
        }
    }
    return true;
}

bool DaeMeshReader::AddPolygons(const DaeMeshGroup& group)
{
    const int cornerCount = group.corners.values.GetCount() / group.stride;
    // The group's material symbol, shared by the groups that name it.
    const DaeText symbol = DaeAttributeText(group.element, "material");
    int symbolIndex = -1;
    if (!symbol.empty())
    {
        for (size_t i = 0; i < item.symbols.size() && symbolIndex < 0; ++i)
            if (item.symbols[i] == symbol) symbolIndex = static_cast<int>(i);
        if (symbolIndex < 0)
        {
            symbolIndex = static_cast<int>(item.symbols.size());
            item.symbols.push_back(symbol);
        }
    }
    if (cornersSoFar > 0x7fffffff - cornerCount)
    {
        Message("ERROR: too many polygon vertices in " + id);
        return false;
    }
    // Texture coordinates and colours: by polygon vertex, indices into the layer's items;
    // the corners of earlier groups without this input index nothing.
    const int firstCorner = cornersSoFar;
    for (const DaeLayerInput& in : group.layerInputs)
    {
        const int base = LayerBase(mesh, in, layerBases);
        if (base < 0) return false;
        ZVyxLayer* layer = mesh->GetLayer(in.set);
        ZDynamicArrayTemplate<int>& indices =
            in.uv ? layer->GetUVs()->GetIndexArray() : layer->GetVertexColors()->GetIndexArray();
        const int held = indices.GetCount();
        if (!MakeRoom(indices, static_cast<long long>(firstCorner) + cornerCount)) return false;
        for (int i = held; i < firstCorner; ++i) indices.Add(-1);
        for (int c = 0; c < cornerCount; ++c) indices.Add(base + group.corners.values[c * group.stride + in.offset]);
    }
    cornersSoFar += cornerCount;
    if (group.normal.source && !MakeRoom(cornerNormals, cornerNormals.GetCount() + static_cast<long long>(cornerCount))) return false;
    mesh->ReservePolygons(mesh->GetPolygonCount() + group.corners.sizes.GetCount(), mesh->GetPolygonVertexCount() + cornerCount);
    int c = 0;
    for (int k = 0; k < group.corners.sizes.GetCount(); ++k)
    {
        mesh->BeginPolygon();
        for (int e = 0; e < group.corners.sizes[k]; ++e, ++c)
        {
            mesh->AddPolygon(group.corners.values[c * group.stride + group.vertexOffset]);
            if (group.normal.source)
            {
                const double* d = group.normal.source->Item(group.corners.values[c * group.stride + group.normal.offset]);
                cornerNormals.Add(ZgeTVector(d[0], d[1], d[2]));
            }
        }
        mesh->EndPolygon();
        item.polygonSymbols.push_back(symbolIndex);
        ++polygons;
    }
    if (!group.normal.source) allNormals = false;
    return true;
}

bool DaeMeshReader::Finish()
{
    // Layers whose input only the first groups had index nothing for the later corners.
    for (int l = 0; l < mesh->GetLayerCount(); ++l)
    {
        ZVyxLayer* layer = mesh->GetLayer(l);
        for (ZVyxLayerElement* e : {static_cast<ZVyxLayerElement*>(layer->GetUVs()), static_cast<ZVyxLayerElement*>(layer->GetVertexColors())})
        {
            if (!e) continue;
            ZDynamicArrayTemplate<int>& indices = e->GetIndexArray();
            const int held = indices.GetCount();
            if (held < cornersSoFar)
            {
                if (indices.SetCount(cornersSoFar) < cornersSoFar) return false;
                for (int i = held; i < cornersSoFar; ++i) indices[i] = -1;
            }
        }
    }
    if (allNormals && polygons > 0)
    {
        mesh->InitNormals(cornerNormals.GetCount());
        ZVyxLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
        normals->SetMappingMode(eBY_POLYGON_VERTEX);
        for (int i = 0; i < cornerNormals.GetCount(); ++i) normals->GetDirectArray()[i] = cornerNormals[i];
    }
    else
        mesh->ComputeVertexNormals(false);
    return true;
}
} // namespace

bool ZColladaReadState::ReadMesh(xmlNode* element, const DaeText& id, ZVyxMesh* mesh, ZColladaLibraryItem& item)
{
    DaeMeshReader reader(*this, element, id, mesh, item);
    return reader.Read();
}
} // namespace vyxplugins_200602
