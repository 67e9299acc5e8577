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
    // Large blocks: a big mesh's arrays grow by whole blocks, each growth a copy.
    ZDynamicArrayTemplate<int> sizes{1 << 16};
    ZDynamicArrayTemplate<int> values{1 << 18}; // every "p" of the element, one after the other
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
    if (!ReadMesh(meshElement, id, mesh))
    {
        manager->DestroyNodeAttribute(mesh);
        return false;
    }
    // A repeated id keeps its first definition.
    if (!meshes.emplace(id, mesh).second) manager->DestroyNodeAttribute(mesh);
    return true;
}

bool ZColladaReadState::ReadMesh(xmlNode* element, const DaeText& id, ZVyxMesh* mesh)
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
        if (!DaeReadFloatSource(MeshSource(element, input), positions) || positions.stride < 3)
        {
            Message("source " + DaeAttributeText(input, "source") + " not source in vertices input");
            return false;
        }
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

    DaeIdMap<DaeFloatSource> sources; // the normal sources read, by id
    ZDynamicArrayTemplate<ZgeTVector> cornerNormals{1 << 16};
    bool allNormals = true;
    int polygons = 0;
    for (xmlNode* group = DaeFirstElement(element->children); group; group = DaeNextElement(group))
    {
        const char* kind = DaeNameOf(group);
        const bool triangles = DaeIsNamed(group, "triangles"), polylist = DaeIsNamed(group, "polylist"),
                   fans = DaeIsNamed(group, "trifans"), strips = DaeIsNamed(group, "tristrips");
        if (DaeIsNamed(group, "lines") || DaeIsNamed(group, "linestrips"))
        {
            WarnOnce(kind, DaeText("Warning: ") + kind + " are not read");
            continue;
        }
        if (!triangles && !polylist && !fans && !strips && !DaeIsNamed(group, "polygons"))
        {
            if (!DaeIsNamed(group, "source") && !DaeIsNamed(group, "vertices"))
                WarnOnce(kind, DaeText("Warning: mesh element not supported: ") + kind);
            continue;
        }
        // The inputs: the vertices' offset and the normals.
        int vertexOffset = -1, stride = 1;
        DaeMeshInput normal;
        for (xmlNode* input = DaeFirstElement(group->children); input; input = DaeNextElement(input))
        {
            if (!DaeIsNamed(input, "input")) continue;
            const int offset = Offset(input);
            if (offset < 0 || offset > 64)
            {
                Message(DaeText("ERROR: input offset out of range in ") + kind + " of " + id);
                return false;
            }
            if (offset + 1 > stride) stride = offset + 1;
            const DaeText semantic = DaeAttributeText(input, "semantic");
            if (semantic == "VERTEX")
                vertexOffset = offset;
            else if (semantic == "NORMAL")
            {
                const DaeText sourceId = DaeAttributeText(input, "source");
                auto found = sources.find(sourceId);
                if (found == sources.end())
                {
                    DaeFloatSource read;
                    if (!DaeReadFloatSource(MeshSource(element, input), read) || read.stride < 3)
                    {
                        Message("source " + sourceId + " not source in <input>");
                        return false;
                    }
                    found = sources.emplace(sourceId, std::move(read)).first;
                }
                normal.offset = offset;
                normal.source = &found->second;
            }
        }
        if (vertexOffset < 0)
        {
            Message("ERROR: No vertices defined in mesh " + id);
            return false;
        }
        // The polygons as runs of index groups (stride values each).
        DaePolygonCorners corners;
        ZDynamicArrayTemplate<int> p{64};
        ZDynamicArrayTemplate<int> counts{16};
        if (polylist)
        {
            const ZString text = DaeGetContent(DaeFindChild(group, "vcount"));
            DaeParseIntArray(text.Buffer(), counts);
        }
        int used = 0; // index groups of the polylist's "p" used so far
        for (xmlNode* pe = DaeFirstElement(group->children); pe; pe = DaeNextElement(pe))
        {
            if (!DaeIsNamed(pe, "p")) continue;
            p.Empty();
            const ZString text = DaeGetContent(pe);
            const int n = DaeParseIntArray(text.Buffer(), p);
            if (n % stride != 0)
            {
                Message(DaeText("ERROR: the indices of a <p> are not a whole number of corners in ") + kind + " of " + id);
                return false;
            }
            const int groups = n / stride;
            const int base = corners.values.GetCount() / stride;
            const int at = corners.values.GetCount();
            if (corners.values.SetCount(at + n) < at + n) return false;
            for (int i = 0; i < n; ++i) corners.values[at + i] = p[i];
            if (DaeIsNamed(group, "polygons"))
            {
                if (groups > 0) corners.sizes.Add(groups);
            }
            else if (triangles)
            {
                if (groups % 3 != 0)
                {
                    Message("ERROR: a <p> of triangles holds a part of a triangle in " + id);
                    return false;
                }
                for (int t = 0; t < groups / 3; ++t) corners.sizes.Add(3);
            }
            else if (polylist)
            {
                int total = 0;
                for (; used < counts.GetCount() && total < groups; ++used)
                {
                    const int size = counts[used];
                    if (size < 1 || size > groups - total) break;
                    corners.sizes.Add(size);
                    total += size;
                }
                if (total != groups)
                {
                    Message("ERROR: vcount and p of a polylist do not agree in " + id);
                    return false;
                }
            }
            else
            {
                // Fans and strips become triangles; each needs three corners at least.
                if (groups < 3)
                {
                    Message(DaeText("ERROR: a <p> of ") + kind + " holds fewer than 3 corners in " + id);
                    return false;
                }
                // Rewrite the corners of this "p" as triangles.
                ZDynamicArrayTemplate<int> tri{64};
                for (int t = 0; t + 2 < groups; ++t)
                {
                    int a = fans ? 0 : t, b = t + 1, c = t + 2;
                    if (strips && (t & 1)) std::swap(a, b);
                    for (int k : {a, b, c})
                        for (int s = 0; s < stride; ++s) tri.Add(p[k * stride + s]);
                    corners.sizes.Add(3);
                }
                corners.values.SetCount(base * stride);
                for (int i = 0; i < tri.GetCount(); ++i) corners.values.Add(tri[i]);
            }
        }
        if (polylist && used != counts.GetCount())
        {
            Message("ERROR: vcount and p of a polylist do not agree in " + id);
            return false;
        }
        // Every index checked before any polygon is made.
        const int cornerCount = corners.values.GetCount() / stride;
        for (int c = 0; c < cornerCount; ++c)
        {
            const int v = corners.values[c * stride + vertexOffset];
            const int nIndex = normal.source ? corners.values[c * stride + normal.offset] : 0;
            if (v < 0 || v >= positions.count || (normal.source && (nIndex < 0 || nIndex >= normal.source->count)))
            {
                Message(DaeText("ERROR: index out of range in ") + kind + " of " + id);
                return false;
            }
        }
        mesh->ReservePolygons(mesh->GetPolygonCount() + corners.sizes.GetCount(), cornerCount);
        int c = 0;
        for (int k = 0; k < corners.sizes.GetCount(); ++k)
        {
            mesh->BeginPolygon();
            for (int e = 0; e < corners.sizes[k]; ++e, ++c)
            {
                mesh->AddPolygon(corners.values[c * stride + vertexOffset]);
                if (normal.source)
                {
                    const double* d = normal.source->Item(corners.values[c * stride + normal.offset]);
                    cornerNormals.Add(ZgeTVector(d[0], d[1], d[2]));
                }
            }
            mesh->EndPolygon();
            ++polygons;
        }
        if (!normal.source) allNormals = false;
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
} // namespace vyxplugins_200602
