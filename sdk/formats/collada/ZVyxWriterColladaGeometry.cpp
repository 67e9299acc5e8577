// The mesh of a mesh node as a "geometry", its materials with their phong effects, and the
// images of its textures.
#include "sdk/formats/collada/ZColladaBuilderInternal.h"
#include "sdk/io/ZMessageLog.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxShape.h"
#include "sdk/scene/ZVyxTexture.h"

#include <libxml/tree.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The layer elements that give each polygon vertex its inputs, in input order.
struct LayerInputs
{
    // A null pointer means the layer gives no such input. WritePolygons tests the same pointers
    // when it declares the inputs and when it writes the indices, so the two cannot fall out of
    // step.
    ZVyxLayerElementNormal* normals = nullptr;
    ZVyxLayerElementUV* uvs = nullptr;
    ZVyxLayerElementColor* colors = nullptr;
};

// The index written for a polygon vertex: v its control point, q its polygon-vertex position.
// A direct element mapped by polygon vertex holds one item per polygon vertex.
int InputIndex(const ZVyxLayerElement* element, int v, int q, const char* kind, ZMessageLog& log)
{
    // For a triangle that follows a quad, q starts at 4. With an index array the item is whatever
    // entry 4 names, without one it is item 4 itself. An element mapped by control point ignores q
    // and takes v.
    switch (element->GetMappingMode())
    {
    case eBY_POLYGON_VERTEX: return element->UsesIndexArray() ? element->GetIndexArray().GetAt(q) : q;
    case eBY_VERTICE: return v;
    default:
    {
        // An unsupported mapping falls back to the control point's index. Writable holds such an
        // element to one item per control point for this reason. The message is logged for each
        // polygon vertex that gets here.
        DaeText text = DaeText("Warning: layer element type not supported for ") + kind + ": ";
        DaeAppendInt(text, element->GetMappingMode());
        log.AddMessage(text.c_str());
        return v;
    }
    }
}

// Whether every index the element gives the polygon vertices lies in its items: an element
// without items (as an imported layer may hold) or with indices past them is not written.
bool Writable(const ZVyxLayerElement* element, int items, const ZVyxMesh* mesh)
{
    // The test mirrors InputIndex: mappings other than by polygon vertex are written as control
    // point indices, so the items must cover the control points. A direct element needs an item
    // per corner. An indexed one needs an index per corner, each within the items.
    if (!element || items <= 0) return false;
    const int corners = mesh->GetPolygonVertexCount();
    if (element->GetMappingMode() != eBY_POLYGON_VERTEX) return items >= mesh->GetControlPointCount();
    if (!element->UsesIndexArray()) return items >= corners;
    const auto& indices = element->GetIndexArray();
    // The count is checked first so that the loop below never reads past the end of the index
    // array.
    if (indices.GetCount() < corners) return false;
    for (int q = 0; q < corners; ++q)
        if (indices.GetAt(q) < 0 || indices.GetAt(q) >= items) return false;
    return true;
}

// Both the writing of the sources and the writing of the polygons filter through here. An element
// dropped as a source is therefore also dropped as an input, and no input refers to a source that
// was not written.
template <class Element> Element* WritableElement(Element* element, const ZVyxMesh* mesh)
{
    return element && Writable(element, element->GetDirectArray().GetCount(), mesh) ? element : nullptr;
}

// The material of polygon p of layer 0 (null when the mesh has none for it).
ZVyxMaterial* PolygonMaterial(ZVyxLayerElementMaterial* materials, int p)
{
    if (!materials) return nullptr;
    const auto& direct = materials->GetDirectArray();
    // By polygon, the index array is followed if there is one, otherwise item p belongs to polygon
    // p. Mappings not handled here end at the first material in the last line.
    if (materials->GetMappingMode() == eBY_POLYGON)
        return direct.GetAt(materials->UsesIndexArray() ? materials->GetIndexArray().GetAt(p) : p);
    if (materials->GetMappingMode() == eALL_SAME && materials->UsesIndexArray())
        return direct.GetAt(materials->GetIndexArray().GetAt(0));
    return direct.GetAt(0);
}

// Gives a position in the element's direct array, not a texture, and -1 when there is no element.
// TextureMaterial compares this position with the texture it is looking for.
int PolygonTexture(ZVyxLayerElementTexture* textures, int p)
{
    if (!textures) return -1;
    if (textures->GetMappingMode() == eBY_POLYGON)
        return textures->UsesIndexArray() ? textures->GetIndexArray().GetAt(p) : p;
    return textures->UsesIndexArray() && textures->GetIndexArray().GetCount() > 0 ? textures->GetIndexArray().GetAt(0)
                                                                                  : 0;
}
} // namespace

// Relative names are resolved against the working directory, then rewritten relative to the
// document's folder if they lie inside it. With working directory /work and folder "out",
// "out/tex/a.png" becomes "tex/a.png". "tex/a.png" would need a "..", so it becomes
// "/work/tex/a.png".
DaeText ZColladaBuilder::DocumentFileName(const char* fileName, const DaeText& documentFolder)
{
    std::string name = fileName ? fileName : "";
    for (char& c : name)
        if (c == '\\') c = '/';
    const bool drive = name.size() >= 2 && (name[1] == ':' || name[1] == '|');
    // Empty names, rooted paths, drive paths and names with a scheme are already complete, so they
    // leave with only their slashes changed.
    if (name.empty() || name[0] == '/' || drive || name.find("://") != std::string::npos) return DaeText(name.c_str());
    // The error code form of current_path does not throw. If the working directory cannot be read,
    // the name is returned unresolved.
    std::error_code error;
    const std::filesystem::path cwd = std::filesystem::current_path(error);
    if (error) return DaeText(name.c_str());
    // The lexical functions work on the text alone, so the texture need not exist on disk and
    // symbolic links are not followed.
    const std::filesystem::path file = (cwd / name).lexically_normal();
    const std::filesystem::path folder = (cwd / std::string(documentFolder.c_str())).lexically_normal();
    const std::filesystem::path relative = file.lexically_relative(folder);
    if (!relative.empty() && *relative.begin() != "..") return DaeText(relative.generic_string().c_str());
    return DaeText(file.generic_string().c_str());
}

DaeText ZColladaBuilder::ImageUri(const char* fileName)
{
    DaeText path = fileName ? fileName : "";
    // The stored form keeps a drive's colon as "|".
    const size_t bar = path.find('|');
    if (bar != DaeText::npos) path[bar] = ':';
    for (char& c : path)
        if (c == '\\') c = '/';
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
    DaeText uri;
    if (drive)
        uri = "file:///";
    else if (!path.empty() && path[0] == '/')
        uri = "file://";
    // A percent sign is escaped too, so a name that already holds "%20" comes out with "%2520" and
    // decodes back to the same name. The loop reads unsigned bytes: as signed values, bytes from
    // 0x80 up would count as below the space and be escaped, whereas here they pass unchanged.
    static const char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : path)
    {
        if (c <= ' ' || c == '#' || c == '%' || c == '"' || c == '<' || c == '>' || c == 0x7f)
        {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
        else
            uri += static_cast<char>(c);
    }
    return uri;
}

// ---- Geometry

xmlNode* ZColladaBuilder::WriteGeometry(ZVyxNode* node, ZVyxMesh* mesh, ZStringList& symbols)
{
    const DaeText& base = mNames.Of(node, nullptr);
    // The geometry stays outside the library until its content and textures are done. A failure
    // before that can free it directly, as nothing else points to it.
    xmlNode* geometry = NewLibraryItem("geometry", base);
    if (!geometry) return nullptr;
    xmlNode* meshElement = DaeAddChild(geometry, "mesh");
    if (!meshElement || !WriteMeshContent(meshElement, node, mesh, base, symbols) || !WriteTextures(mesh))
    {
        xmlFreeNode(geometry);
        return nullptr;
    }
    // The base mesh stands before the morph targets built on it.
    xmlAddChild(Library(eGeometries), geometry);
    // The skin is written first although it may name the morph controller as its source. That
    // reference is only an id built from the same base, so the morph need not exist yet.
    if ((mesh->GetLinkCount() > 0 && !WriteSkinController(mesh, base)) ||
        (mesh->GetShapeCount() > 0 && !WriteMorphController(mesh, base)))
    {
        // By now the library owns the node. It must be unlinked before it is freed, or the library
        // would keep a pointer to freed memory.
        xmlUnlinkNode(geometry);
        xmlFreeNode(geometry);
        return nullptr;
    }
    return geometry;
}

// The comparison is exact, with 0 as the neutral value for translation and rotation and 1 for
// scaling. A scaling of (1, 1, 2) alone counts as an offset.
bool ZColladaBuilder::HasGeometricOffset(ZVyxNode* node)
{
    const ZgeTVector t = node->GetGeometricTranslation(0), r = node->GetGeometricRotation(0),
                     s = node->GetGeometricScaling(0);
    bool offset = false;
    for (int k = 0; k < 3; ++k) offset = offset || t[k] != 0.0 || r[k] != 0.0 || s[k] != 1.0;
    return offset;
}

// Serves both the base mesh and its morph targets. With a shape, the points come from the shape
// while layers, counts and indices still come from the mesh. The ids are built from base, which
// must be the same text that is later given to WritePolygons.
bool ZColladaBuilder::WriteMeshSources(xmlNode* meshElement, ZVyxNode* node, ZVyxMesh* mesh, const DaeText& base,
                                       ZVyxShape* shape)
{
    const ZVyxGeometryBase& points = shape ? static_cast<const ZVyxGeometryBase&>(*shape) : *mesh;
    // COLLADA has no geometric offset: a node's offset is baked into its mesh's points and normals so
    // the children keep the node's own transform. A skin places its points itself and is left alone.
    ZVyxNode* owner = node;
    bool offset = false;
    // Without an owner, or on a skinned mesh, these stay unset and offset stays false, so they are
    // never applied.
    ZgeAffineMatrix pointMatrix, normalMatrix;
    if (owner && mesh->GetLinkCount() == 0)
    {
        const ZgeTVector t = owner->GetGeometricTranslation(0), r = owner->GetGeometricRotation(0),
                         s = owner->GetGeometricScaling(0);
        offset = HasGeometricOffset(owner);
        pointMatrix = ZgeAffineMatrix(t, r, s);
        // Normals take the inverse transpose of the offset's rotation and scaling alone.
        normalMatrix = ZgeAffineMatrix(ZgeTVector(), r, s).Inverse().Transpose();
    }
    // Works on a copy, so the scene's own arrays are not changed. The fourth component is set
    // aside and put back, since only the first three are meant to move. Normals are made unit
    // length again because the inverse transpose changes it: under a scaling of (2, 1, 1), (0.707,
    // 0.707, 0) becomes (0.354, 0.707, 0), then (0.447, 0.894, 0).
    const auto moved = [](const ZgeTVector* in, int n, const ZgeAffineMatrix& m, bool unit)
    {
        std::vector<ZgeTVector> out(in, in + n);
        for (ZgeTVector& v : out)
        {
            const double w = v[3];
            v = m.TransformPoint(v);
            if (unit) v.Normalize();
            v[3] = w;
        }
        return out;
    };
    const ZgeTVector* pointData = points.GetControlPointArray().Data();
    // Declared outside the branch because pointData may point into it. The buffer has to live
    // until the source has been written.
    std::vector<ZgeTVector> placed;
    if (offset) pointData = (placed = moved(pointData, points.GetControlPointCount(), pointMatrix, false)).data();
    if (!DaeAddVectorSource(meshElement, (base + "-lib-Position").c_str(), pointData, points.GetControlPointCount()))
        return false;
    // A shape's own normals replace the base's where they are as many.
    ZVyxLayerElementNormal* shapeNormals = shape && shape->GetLayer(0) ? shape->GetLayer(0)->GetNormals() : nullptr;
    const int layerCount = mesh->GetLayerCount();
    // Normals of every layer, then the texture coordinates, then the colours.
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < layerCount; ++i)
        {
            ZVyxLayer* layer = mesh->GetLayer(i);
            if (!layer) continue;
            const DaeText index = DaeIntText(i);
            xmlNode* source = nullptr;
            ZVyxLayerElementNormal* normals = WritableElement(layer->GetNormals(), mesh);
            ZVyxLayerElementUV* uvs = WritableElement(layer->GetUVs(), mesh);
            ZVyxLayerElementColor* colors = WritableElement(layer->GetVertexColors(), mesh);
            const char* kinds[3] = {"normals", "UVs", "vertex colors"};
            const bool present[3] = {layer->GetNormals() != nullptr, layer->GetUVs() != nullptr, layer->GetVertexColors() != nullptr};
            const bool kept[3] = {normals != nullptr, uvs != nullptr, colors != nullptr};
            // The base mesh has already reported the dropped elements, so its morph targets, which
            // use the same layers, do not repeat the warning.
            if (present[pass] && !kept[pass] && !shape)
                Log(DaeText("Warning: the ") + kinds[pass] + " of layer " + index + " of " + base +
                    " hold no item for some polygon vertex; they are not written");
            if (pass == 0 && normals)
            {
                // The polygons of a target are written with the indices of the base's normals. The
                // shape's normals can stand in only when the counts agree, otherwise an index
                // could point past them or to a different corner. Only layer 0 is replaced.
                if (i == 0 && shapeNormals &&
                    shapeNormals->GetDirectArray().GetCount() == normals->GetDirectArray().GetCount())
                    normals = shapeNormals;
                const int n = normals->GetDirectArray().GetCount();
                const ZgeTVector* normalData = normals->GetDirectArray().Data();
                // Lives to the end of this branch, long enough for the source to be written from
                // its buffer.
                std::vector<ZgeTVector> turned;
                if (offset) normalData = (turned = moved(normalData, n, normalMatrix, true)).data();
                source = DaeAddVectorSource(meshElement, (base + "-lib-Normal" + index).c_str(), normalData, n);
            }
            else if (pass == 1 && uvs)
            {
                source = DaeAddVector2Source(meshElement, (base + "-lib-UV" + index).c_str(), uvs->GetDirectArray().Data(),
                                             uvs->GetDirectArray().GetCount());
                const char* name = uvs->GetName().Buffer();
                if (source && name && *name) DaeSetAttribute(source, "name", name);
            }
            else if (pass == 2 && colors)
                source = DaeAddColorSource(meshElement, (base + "-lib-VertexColors" + index).c_str(),
                                           colors->GetDirectArray().Data(), colors->GetDirectArray().GetCount());
            else
                continue;
            if (!source) return false;
        }
    for (int i = 0; i < layerCount; ++i)
        if (mesh->GetLayer(i) && mesh->GetLayer(i)->GetPolygonGroups())
            Log("Warning: Polygon groups are not supported (node" + base + ")");

    // The polygons reach the points through this element: their VERTEX input names its id, and its
    // POSITION input names the point source. It follows the sources because the schema wants that
    // order.
    xmlNode* vertices = DaeAddChild(meshElement, "vertices");
    if (!vertices) return false;
    DaeSetAttribute(vertices, "id", (base + "-lib-Vertex").c_str());
    DaeAddInput(vertices, "POSITION", (base + "-lib-Position").c_str(), -1, -1);
    return true;
}

bool ZColladaBuilder::WriteMeshContent(xmlNode* meshElement, ZVyxNode* node, ZVyxMesh* mesh, const DaeText& base,
                                       ZStringList& symbols)
{
    if (!WriteMeshSources(meshElement, node, mesh, base, nullptr)) return false;

    // Each polygon goes to one "polygons" element, that of the material it is shown with, in
    // the order the materials first appear.
    const int polygonCount = mesh->GetPolygonCount();
    // Holds for each polygon the position of its material in symbols. Polygons shown with red,
    // blue and red give symbols {red, blue} and group {0, 1, 0}, hence two "polygons" elements.
    ZDynamicArrayTemplate<int> group;
    if (group.SetCount(polygonCount) < 0) return false;
    for (int p = 0; p < polygonCount; ++p)
    {
        const DaeText symbol = PolygonSymbol(mesh, p);
        int at = -1;
        for (int s = 0; s < symbols.GetCount() && at < 0; ++s)
            if (symbol == symbols.GetStringAt(s)->Buffer()) at = s;
        if (at < 0) at = symbols.Add(symbol.c_str());
        group[p] = at;
    }
    // A mesh without polygons has no symbols. The empty one makes the loop below still write one
    // "polygons" element, without a material and with a count of 0.
    if (symbols.GetCount() == 0) symbols.Add("");
    for (int s = 0; s < symbols.GetCount(); ++s)
        if (!WritePolygons(meshElement, mesh, base, symbols.GetStringAt(s)->Buffer(), &group, s)) return false;
    return true;
}

// The first choice is the polygon's material, then the material made for its texture, then an
// empty text. Only layer 0 is consulted. Asking has a side effect: a material or texture met for
// the first time has its material and effect written to the libraries.
DaeText ZColladaBuilder::PolygonSymbol(ZVyxMesh* mesh, int p)
{
    ZVyxLayer* layer = mesh->GetLayer(0);
    if (!layer) return DaeText();
    ZVyxLayerElementTexture* textures = layer->GetTextures();
    const int t = PolygonTexture(textures, p);
    ZVyxTexture* texture = textures ? textures->GetDirectArray().GetAt(t) : nullptr;
    // A polygon's own material keeps its name and look, whatever the texture's material mode.
    if (ZVyxMaterial* material = PolygonMaterial(layer->GetMaterials(), p)) return WriteMaterialId(material);
    if (texture) return TextureMaterialId(texture);
    return DaeText();
}

// With a null group every polygon is written, as for a morph target. Otherwise only those whose
// group entry equals which are written. Returns null as soon as an element cannot be made.
xmlNode* ZColladaBuilder::WritePolygons(xmlNode* meshElement, ZVyxMesh* mesh, const DaeText& base, const char* material,
                                        const ZDynamicArrayTemplate<int>* group, int which)
{
    xmlNode* polygons = DaeAddChild(meshElement, "polygons");
    if (!polygons) return nullptr;
    if (material && *material) DaeSetAttribute(polygons, "material", material);
    DaeAddInput(polygons, "VERTEX", (base + "-lib-Vertex").c_str(), 0, -1);
    ZDynamicArrayTemplate<LayerInputs> inputs;
    // VERTEX has offset 0 and each input present takes the next one. Normals and UVs on layer 0
    // with UVs on layer 1 give offsets 1, 2 and 3, so every corner is written as four indices.
    int offset = 0;
    for (int i = 0; i < mesh->GetLayerCount(); ++i)
    {
        ZVyxLayer* layer = mesh->GetLayer(i);
        LayerInputs in;
        if (layer)
        {
            const DaeText index = DaeIntText(i);
            in.normals = WritableElement(layer->GetNormals(), mesh);
            in.uvs = WritableElement(layer->GetUVs(), mesh);
            in.colors = WritableElement(layer->GetVertexColors(), mesh);
            if (in.normals) DaeAddInput(polygons, "NORMAL", (base + "-lib-Normal" + index).c_str(), ++offset, -1);
            if (in.uvs) DaeAddInput(polygons, "TEXCOORD", (base + "-lib-UV" + index).c_str(), ++offset, i);
            if (in.colors) DaeAddInput(polygons, "COLOR", (base + "-lib-VertexColors" + index).c_str(), ++offset, i);
        }
        // A missing layer adds an entry with null pointers, which writes nothing in the loops
        // below.
        inputs.Add(in);
    }
    long long written = 0;
    int q = 0; // polygon-vertex position of the polygon's first vertex
    DaeText text;
    for (int p = 0; p < mesh->GetPolygonCount(); ++p)
    {
        const int size = mesh->GetPolygonSize(p);
        if (group && (*group)[p] != which)
        {
            // Polygons of other groups must still move q on, because it counts corners over the
            // whole mesh. Otherwise the polygons after them would take the normals, UVs and
            // colours of earlier corners.
            q += size > 0 ? size : 0;
            continue;
        }
        text.clear();
        for (int j = 0; j < size; ++j, ++q)
        {
            const int v = mesh->GetPolygonVertex(p, j);
            if (j) text += ' ';
            DaeAppendInt(text, v);
            // The indices must follow the order in which the offsets were given out above. A
            // corner at control point 7 and position 12, with direct normals by polygon vertex and
            // UVs by control point, is written as "7 12 7".
            for (const LayerInputs& in : inputs)
            {
                if (in.normals)
                {
                    text += ' ';
                    DaeAppendInt(text, InputIndex(in.normals, v, q, "normals", mLog));
                }
                if (in.uvs)
                {
                    text += ' ';
                    DaeAppendInt(text, InputIndex(in.uvs, v, q, "UVs", mLog));
                }
                if (in.colors)
                {
                    text += ' ';
                    DaeAppendInt(text, InputIndex(in.colors, v, q, "vertex colors", mLog));
                }
            }
        }
        if (!DaeAddChild(polygons, "p", text.c_str())) return nullptr;
        ++written;
    }
    // Set last, since how many polygons belong to the group is known only after the loop.
    DaeSetIntAttribute(polygons, "count", written);
    return polygons;
}

// ---- Materials, effects and images

const DaeText& ZColladaBuilder::WriteMaterialId(ZVyxMaterial* material)
{
    const DaeText& id = mNames.Of(material, material->GetNameWithoutPrefix().Buffer());
    // The insertion succeeds only the first time the material is seen. Later calls, one for each
    // polygon that uses it, just return the id.
    if (mWrittenMaterials.insert(material).second)
    {
        ZColladaLook look;
        ZgeRGBVector color;
        material->GetEmissive(color);
        // The byte count is that of the look's array, so the colour's components must have the
        // same type and be at least as many. The same holds for the three copies below.
        std::memcpy(look.emissive, color.mData, sizeof look.emissive);
        material->GetAmbient(color);
        std::memcpy(look.ambient, color.mData, sizeof look.ambient);
        material->GetDiffuse(color);
        std::memcpy(look.diffuse, color.mData, sizeof look.diffuse);
        material->GetSpecular(color);
        std::memcpy(look.specular, color.mData, sizeof look.specular);
        look.opacity = material->GetOpacity();
        look.shininess = material->GetShininess();
        look.reflectivity = material->GetReflectivity();
        WriteMaterial(id, look);
    }
    return id;
}

DaeText ZColladaBuilder::TextureMaterialId(ZVyxTexture* texture)
{
    // A texture shown without a material of its own gets one in the document only.
    const DaeText id = mNames.Of(texture, texture->GetNameWithoutPrefix().Buffer()) + "-DIFFUSE-Material";
    // Textures share the set of written materials, keyed by their own address. The look is the
    // default one, and the id is the same for PolygonSymbol and TextureMaterial, so the polygons
    // and the textured effect meet in one material.
    if (mWrittenMaterials.insert(texture).second) WriteMaterial(id, ZColladaLook());
    return id;
}

// Writes a pair: the material points to an effect whose id is its own with "-fx" added.
// AddTextureToEffect finds the effect again by that suffix, so the two must change together.
xmlNode* ZColladaBuilder::WriteMaterial(const DaeText& id, const ZColladaLook& look)
{
    xmlNode* material = DaeAddChild(Library(eMaterials), "material");
    DaeSetAttribute(material, "id", id.c_str());
    DaeSetAttribute(material, "name", id.c_str());
    DaeSetAttribute(DaeAddChild(material, "instance_effect"), "url", ("#" + id + "-fx").c_str());

    xmlNode* effect = DaeAddChild(Library(eEffects), "effect");
    DaeSetAttribute(effect, "id", (id + "-fx").c_str());
    DaeSetAttribute(effect, "name", id.c_str());
    xmlNode* technique = DaeAddChild(DaeAddChild(effect, "profile_COMMON"), "technique");
    DaeSetAttribute(technique, "sid", "common");
    xmlNode* phong = DaeAddChild(technique, "phong");
    // The schema's order; each value carries its sid on the "color" or "float" inside.
    DaeAddSidColor(phong, "emission", look.emissive[0], look.emissive[1], look.emissive[2], 1.0);
    DaeAddSidColor(phong, "ambient", look.ambient[0], look.ambient[1], look.ambient[2], 1.0);
    DaeAddSidColor(phong, "diffuse", look.diffuse[0], look.diffuse[1], look.diffuse[2], 1.0);
    DaeAddSidColor(phong, "specular", look.specular[0], look.specular[1], look.specular[2], 1.0);
    // Shininess is scaled on the way out, 0.5 being written as 64. Opacity is turned round two
    // lines below, so 0.75 is written as a transparency of 0.25. Code that reads these values back
    // has to undo both.
    DaeAddSidFloat(phong, "shininess", look.shininess * 128.0);
    DaeAddSidFloat(phong, "reflectivity", look.reflectivity);
    DaeAddSidFloat(phong, "transparency", 1.0 - look.opacity);
    return material;
}

bool ZColladaBuilder::WriteTextures(ZVyxMesh* mesh)
{
    for (int n = 0; n < mesh->GetLayerCount(); ++n)
    {
        ZVyxLayer* layer = mesh->GetLayer(n);
        ZVyxLayerElementTexture* textures = layer ? layer->GetTextures() : nullptr;
        if (!textures) continue;
        for (int i = 0; i < textures->GetDirectArray().GetCount(); ++i)
        {
            ZVyxTexture* texture = textures->GetDirectArray().GetAt(i);
            if (!texture) continue;
            const DaeText name = mNames.Of(texture, texture->GetNameWithoutPrefix().Buffer());
            const DaeText image = name + "-image";
            // The id is looked up first because the same texture may appear on several layers or
            // meshes, and its image is to be written once.
            if (!DaeFindChildById(mLibraries[eImages], image.c_str()))
            {
                xmlNode* element = DaeAddChild(Library(eImages), "image");
                DaeSetAttribute(element, "id", image.c_str());
                DaeSetAttribute(element, "name", name.c_str());
                if (!DaeAddChild(element, "init_from", ImageUri(DocumentFileName(texture->GetFileName(), mDocumentFolder).c_str()).c_str())) return false;
            }
            // Set when the texture has a material made just for it. That material has only the
            // default colour, so AddTextureToEffect is then told not to keep it.
            bool own = false;
            const DaeText material = TextureMaterial(mesh, texture, i, n, own);
            if (!material.empty()) AddTextureToEffect(material, texture, image, n, !own);
        }
    }
    return true;
}

DaeText ZColladaBuilder::TextureMaterial(ZVyxMesh* mesh, ZVyxTexture* texture, int textureIndex, int n, bool& own)
{
    own = false;
    ZVyxLayerElementMaterial* materials = nullptr;
    // Searches from the texture's own layer down to layer 0 and takes the first material element
    // found. A texture on layer 2 thus uses the materials of layer 0 when layers 2 and 1 have
    // none.
    for (int k = n; k >= 0 && !materials; --k)
        if (ZVyxLayer* layer = mesh->GetLayer(k)) materials = layer->GetMaterials();
    if (!materials || materials->GetDirectArray().GetCount() == 0)
    {
        own = true;
        return TextureMaterialId(texture);
    }
    ZVyxLayerElementTexture* textures = mesh->GetLayer(n)->GetTextures();
    ZVyxMaterial* material = nullptr;
    switch (textures->GetMappingMode())
    {
    case eALL_SAME: material = PolygonMaterial(materials, 0); break;
    case eBY_POLYGON:
        // The first polygon that shows this texture and has a material decides. If there is none,
        // the result is empty and WriteTextures leaves the effects alone, though the image is
        // already written.
        for (int p = 0; p < mesh->GetPolygonCount() && !material; ++p)
            if (PolygonTexture(textures, p) == textureIndex) material = PolygonMaterial(materials, p);
        break;
    default:
    {
        DaeText text = "Warning: Mapping mode not supported for textures: ";
        DaeAppendInt(text, textures->GetMappingMode());
        Log(text);
        material = materials->GetDirectArray().GetAt(0);
        break;
    }
    }
    return material ? WriteMaterialId(material) : DaeText();
}

void ZColladaBuilder::AddTextureToEffect(const DaeText& materialId, ZVyxTexture* texture, const DaeText& imageId, int n,
                                         bool keepColor)
{
    xmlNode* effect = DaeFindChildById(mLibraries[eEffects], (materialId + "-fx").c_str());
    xmlNode* profile = DaeFindChild(effect, "profile_COMMON");
    xmlNode* technique = DaeFindChild(profile, "technique");
    xmlNode* diffuse = DaeFindChild(DaeFindChild(technique, "phong"), "diffuse");
    if (!diffuse) return;
    // The schema's diffuse holds a colour or a texture: the first texture takes the place, later
    // ones would make the effect invalid and are left out. A material's own colour goes into the
    // texture's extra, where our reader finds it again.
    if (DaeFindChild(diffuse, "texture")) return;
    // The colour's text is copied before its node is freed, because it may be needed for the extra
    // at the end. The node has to go in any case, as the texture takes its place.
    DaeText colorText;
    if (xmlNode* color = DaeFindChild(diffuse, "color"))
    {
        colorText = DaeGetContent(color).Buffer();
        xmlUnlinkNode(color);
        xmlFreeNode(color);
    }
    // The texture names a sampler, the sampler a surface and the surface the image; the
    // parameters stand before the technique.
    const DaeText surfaceSid = imageId + "-surface", samplerSid = imageId + "-sampler";
    // For an image "wood-image" the chain is the sampler "wood-image-sampler", the surface
    // "wood-image-surface", then the image. Both parameters are built detached and then each is
    // inserted right before the technique, which leaves the surface ahead of the sampler that
    // names it.
    xmlNode* surfaceParam = DaeNewElement("newparam", profile->doc);
    DaeSetAttribute(surfaceParam, "sid", surfaceSid.c_str());
    xmlNode* surface = DaeAddChild(surfaceParam, "surface");
    DaeSetAttribute(surface, "type", "2D");
    DaeAddChild(surface, "init_from", imageId.c_str());
    xmlNode* samplerParam = DaeNewElement("newparam", profile->doc);
    DaeSetAttribute(samplerParam, "sid", samplerSid.c_str());
    DaeAddChild(DaeAddChild(samplerParam, "sampler2D"), "source", surfaceSid.c_str());
    xmlAddPrevSibling(technique, surfaceParam);
    xmlAddPrevSibling(technique, samplerParam);
    xmlNode* element = DaeAddChild(diffuse, "texture");
    DaeSetAttribute(element, "texture", samplerSid.c_str());
    // The number is the texture's layer, the same one WritePolygons gives the TEXCOORD input of
    // that layer. A texture on layer 1 therefore asks for "UV1".
    DaeSetAttribute(element, "texcoord", ("UV" + DaeIntText(n)).c_str());
    xmlNode* extra = DaeAddTechnique(DaeAddChild(element, "extra"), "ZORLA");
    const DaeText index = DaeIntText(n);
    // The extra carries what the common profile has no place for here. A wrap mode of 1 is written
    // as FALSE and other values as TRUE. Blend modes other than 0 all become ADD, so they cannot
    // be told apart afterwards.
    DaeSetAttribute(DaeAddChild(extra, "wrapU", texture->GetWrapModeU() == 1 ? "FALSE" : "TRUE"), "sid",
                    ("wrapU" + index).c_str());
    DaeSetAttribute(DaeAddChild(extra, "wrapV", texture->GetWrapModeV() == 1 ? "FALSE" : "TRUE"), "sid",
                    ("wrapV" + index).c_str());
    DaeAddChild(extra, "blend_mode", texture->GetBlendMode() == 0 ? "NONE" : "ADD");
    if (keepColor && !colorText.empty()) DaeAddChild(extra, "diffuse_color", colorText.c_str());
}
} // namespace vyxplugins_200602
