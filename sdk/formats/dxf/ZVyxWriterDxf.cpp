/*
 * Writes a scene as DXF text: a header, a layer table with one layer for each mesh written, an
 * empty BLOCKS section and an ENTITIES section of polyface POLYLINEs. FileCreate has to open the
 * file before Write, and FileClose then commits it unless a stream error has set mFailed. Write
 * gathers the meshes first, so that the layer table and WriteEntity go through them in the same
 * order under the same names. All text passes through Out, a block buffer that reports nothing
 * itself: a failed write shows only in the stream's error flag, which Write tests once at the end.
 */
#include "sdk/formats/dxf/ZVyxWriterDxf.h"

#include "sdk/base/ZHookMemory.h"
#include "sdk/formats/dxf/ZDxfCodePage.h"
#include "sdk/formats/exchange/ZExchangeGeometry.h"
#include "sdk/scene/ZVyxGeometryConverter.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <charconv>
#include <cstring>
#include <set>
#include <string>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The colour index of the last material of layer 0; 0 without materials.
int LastMaterialColour(ZVyxMesh* mesh)
{
    // The test on the count keeps a mesh without materials from asking for index -1.
    const int count = mesh->GetMaterialCount(0);
    ZVyxMaterial* material = count > 0 ? mesh->GetMaterial(count - 1, 0) : nullptr;
    return material ? ZVyxWriterDxf::ColorToIndex(material->GetDiffuseColor()) : 0;
}

// The position is a control point or a polygon, whichever the caller's mapping mode counts by.
// Gives -1 when there is no layer 0, no material element or no entry at that position.
int MaterialIndexAt(ZVyxMesh* mesh, int position)
{
    ZVyxLayer* layer = mesh->GetLayer(0);
    ZVyxLayerElement* element = layer ? layer->GetMaterials() : nullptr;
    if (!element || position < 0 || position >= element->GetIndexArray().GetCount()) return -1;
    return element->GetIndexArray().GetAt(position);
}
} // namespace

// Puts a 64 KB block in front of a stream it does not own. Each DXF group is two lines, a code and
// a value, so every Code has to be followed by exactly one value line.
struct ZVyxWriterDxf::Out
{
    explicit Out(FILE* file) : mFile(file) {}
    ~Out() { Flush(); }
    // A copy would hold the same pending bytes and write them a second time when destroyed.
    Out(const Out&) = delete;
    Out& operator=(const Out&) = delete;

    void Flush()
    {
        // The block counts as empty even after a short write, so callers learn of the loss only
        // through ferror.
        if (mUsed && std::fwrite(mBlock, 1, mUsed, mFile) != mUsed) std::fputc(0, mFile); // leaves the error flag
        mUsed = 0;
    }
    // Room for n more bytes.
    char* Room(size_t n)
    {
        // Flushing can free no more than the whole block, so n must not exceed its size. With
        // 65530 bytes used and n at 8, the sum of 65538 is over 65536, so the block is flushed and
        // the pointer is its start. The caller adds what it wrote to mUsed.
        if (mUsed + n > sizeof mBlock) Flush();
        return mBlock + mUsed;
    }
    void Append(const char* text, size_t n)
    {
        // Text longer than half the block goes straight to the stream. The flush before it keeps
        // the bytes in order.
        if (n > sizeof mBlock / 2)
        {
            Flush();
            if (std::fwrite(text, 1, n, mFile) != n) std::fputc(0, mFile);
            return;
        }
        std::memcpy(Room(n), text, n);
        mUsed += n;
    }
    // A group code, right-aligned in three characters, on its own line.
    void Code(int code)
    {
        char* p = Room(8);
        char text[4] = {' ', ' ', ' ', '\n'};
        const int n = code < 10 ? 1 : code < 100 ? 2 : 3;
        // Digits are filled in from the right: 70 puts '0' at place 2 and '7' at place 1, giving "
        // 70". Only codes from 0 to 999 come out whole.
        for (int i = 0, c = code; i < n; ++i, c /= 10) text[2 - i] = static_cast<char>('0' + c % 10);
        std::memcpy(p, text, 4);
        mUsed += 4;
    }
    // The value must not be null or hold a line break, as a break would shift every code and value
    // after it by a line.
    void Text(int code, const char* value)
    {
        Code(code);
        Append(value, std::strlen(value));
        Append("\n", 1);
    }
    void Int(int code, long long value)
    {
        Code(code);
        char* p = Room(40);
        std::memcpy(p, "   ", 3);
        // A long long takes at most 20 characters, so the conversion always fits. For 64 the line
        // is three blanks, two digits and the line break, and mUsed grows by 6.
        const std::to_chars_result r = std::to_chars(p + 3, p + 38, value);
        *r.ptr = '\n';
        mUsed += static_cast<size_t>(r.ptr + 1 - p);
    }
    void Real(int code, double value)
    {
        Code(code);
        // The largest double has 309 digits before the point in fixed notation, which is why a
        // number gets so much room.
        char* p = Room(420);
        const size_t n = FormatFixed(p, 410, value);
        p[n] = '\n';
        mUsed += n + 1;
    }

    FILE* mFile;
    size_t mUsed = 0;
    char mBlock[1 << 16];
};

ZVyxWriterDxf::ZVyxWriterDxf(ZVyxSdkManager* manager) : ZVyxWriter(manager) {}

ZString ZVyxWriterDxf::LayerName(const char* nodeName)
{
    ZString name(nodeName ? nodeName : "");
    // Each pass drops the text up to and including the first "::", so only what follows the last
    // one stays: "a::b::Wall" becomes "Wall".
    for (int at = name.Find("::"); at >= 0; at = name.Find("::")) name = name.Mid(at + 2);
    // Readers take a name up to its first blank, so a blank would join two layers.
    std::string bytes = dxfcodepage::Utf8ToCp1252(name.Buffer(), '_');
    for (char& ch : bytes)
    {
        // Where char is signed, bytes from 0x80 up are negative and would all pass the test for
        // 0x20 or less, turning accented letters into '_'.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7f || c == 0xA0 || std::strchr("<>/\\\":;?*|=`", c)) ch = '_';
    }
    // A node without a name, or with one that ends in "::", still needs a layer name.
    return bytes.empty() ? ZString("_") : ZString(bytes.c_str());
}

// A file never closed through FileClose is dropped, not committed.
ZVyxWriterDxf::~ZVyxWriterDxf()
{
    if (mFile.Stream()) mFile.Abort();
}

bool ZVyxWriterDxf::FileCreate(const char* fileName)
{
    // A file still open is finished first, which commits it unless its write failed.
    if (IsFileOpen()) FileClose();
    if (!fileName || !*fileName || !mFile.Begin(fileName))
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return false;
    }
    mFailed = false;
    return true;
}

// True does not prove that a file was written: it is also the answer when no stream is open and
// when a failed write is dropped. Write has set the error status in that last case.
bool ZVyxWriterDxf::FileClose()
{
    if (!mFile.Stream()) return true;
    if (mFailed)
    {
        mFile.Abort();
        return true;
    }
    if (mFile.Commit()) return true;
    mStatus.SetErrorCode(eFileNotCreated);
    return false;
}

// Tries exact colours first, then greys, then picks a hue from the order of the channels and a
// shade from the brightest one. For 0.8, 0.4, 0.1 red is highest and green in the middle; ratio is
// 0.125 and t is 0.5, which first passes the third limit, 0.453, so band is 2 and the base 30. The
// brightness of 0.8 adds 2, giving 32.
int ZVyxWriterDxf::ColorToIndex(const ZVyxColor& colour)
{
    const double r = colour.mRed, g = colour.mGreen, b = colour.mBlue;
    const struct
    {
        double r, g, b;
        int index;
    } exact[] = {{1, 0, 0, 1}, {1, 1, 0, 2}, {0, 1, 0, 3}, {0, 1, 1, 4}, {0, 0, 1, 5}, {1, 0, 1, 6},
                 {1, 1, 1, 7}, {0.502, 0.502, 0.502, 8}, {0.753, 0.753, 0.753, 9}, {0, 0, 0, 250}};
    // Black leaves here, so with channels of zero or more the divisions by hi below never meet
    // zero.
    for (const auto& e : exact)
        if (r == e.r && g == e.g && b == e.b) return e.index;
    enum
    {
        R,
        G,
        B
    };
    int highest, middle;
    double hi, mid, lo;
    if (r >= g && r >= b)
    {
        highest = R, hi = r;
        g >= b ? (middle = G, mid = g, lo = b) : (middle = B, mid = b, lo = g);
    }
    else if (g >= r && g >= b)
    {
        highest = G, hi = g;
        r >= b ? (middle = R, mid = r, lo = b) : (middle = B, mid = b, lo = r);
    }
    else
    {
        highest = B, hi = b;
        r >= g ? (middle = R, mid = r, lo = g) : (middle = G, mid = g, lo = r);
    }
    // The lowest channel over the highest: near 1 the three are almost equal and the colour is
    // treated as grey, graded by its mean. For 0.7, 0.7, 0.65 the mean is about 0.683, which gives
    // 253.
    const double ratio = lo * (1.0 / hi);
    if (ratio > 0.8)
    {
        const double mean = (mid + hi + lo) * 0.3333333333333333;
        return mean < 0.4 ? 250 : mean < 0.53 ? 251 : mean < 0.66 ? 252 : mean < 0.8 ? 253 : mean < 0.93 ? 254 : 255;
    }
    const double t = mid * (1.0 / hi);
    static const double kFactors[4] = {0.875, 0.625, 0.375, 0.125};
    // Band 4 stands when no limit is passed, that is, when the middle channel lies close to the
    // lowest. Band 0 means it lies close to the highest.
    int band = 4;
    for (int i = 0; i < 4 && band == 4; ++i)
        if (t > ratio + (1.0 - ratio) * kFactors[i]) band = i;
    // Indexed by highest channel, middle channel and band. The zero rows on the diagonal are never
    // reached, as one channel cannot be both.
    static const int kBases[3][3][5] = {
        {{0, 0, 0, 0, 0}, {50, 40, 30, 20, 10}, {210, 220, 230, 240, 10}},
        {{50, 60, 70, 80, 90}, {0, 0, 0, 0, 0}, {130, 120, 110, 100, 90}},
        {{210, 200, 190, 180, 170}, {130, 140, 150, 160, 170}, {0, 0, 0, 0, 0}},
    };
    int index = kBases[highest][middle][band];
    // The bases are multiples of ten and at most 9 is added here and below, so the index stays
    // within its hue's ten. Darker colours add more, in steps of 2, and paler ones take the odd
    // number.
    index += hi > 0.85 ? 0 : hi > 0.6 ? 2 : hi > 0.4 ? 4 : hi > 0.2 ? 6 : 8;
    if (ratio > 0.2) index += 1;
    return index;
}

bool ZVyxWriterDxf::Write(ZVyxScene* scene, ZStreamOptions* options)
{
    PreprocessScene(scene);
    if (!options || !options->Is(ZClassIdOf_ZStreamOptionsDxf))
    {
        mStatus.SetErrorCode(eStreamOptionsNotSet);
        return false;
    }
    // A write that failed on the stream blocks further writes until FileCreate clears the flag.
    if (!IsFileOpen() || mFailed)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return false;
    }
    ZVyxNode* root = scene ? scene->GetRootNode() : nullptr;
    if (!root)
    {
        mStatus.SetErrorCode(eUnidentifiedError);
        return false;
    }
    const ZStreamOptionsDxf* dxf = static_cast<const ZStreamOptionsDxf*>(options);
    mForceTriangulation = dxf->GetOptionValue(ZStreamOptionsDxf::eForceTriangulation) == 1;
    mEvaluateDeformations = dxf->GetOptionValue(ZStreamOptionsDxf::eEvaluateDeformations) == 1;
    FILE* f = mFile.Stream();
    const int children = root->GetChildCount();
    // Heap-held: its block is too large for the stack.
    ZHookUniquePtr<Out> text = ZMakeHookUnique<Out>(f);
    if (!text)
    {
        mStatus.SetErrorCode(eFileNotCreated);
        return false;
    }
    Out& out = *text;

    out.Text(999, "Veltrix Dxf writer for VYX");
    out.Text(0, "SECTION");
    out.Text(2, "HEADER");
    out.Text(9, "$ACADVER");
    out.Text(1, "AC1008");
    // Names are written in this code page; without it readers take their bytes as they please.
    out.Text(9, "$DWGCODEPAGE");
    out.Text(3, dxfcodepage::kCodePageName);
    const char* const axes[3][4] = {{"$UCSORG", "0.0", "0.0", "0.0"}, {"$UCSXDIR", "1.0", "0.0", "0.0"}, {"$UCSYDIR", "0.0", "1.0", "0.0"}};
    for (int a = 0; a < 3; ++a)
    {
        if (a == 2)
        {
            out.Text(9, "$TILEMODE");
            out.Int(70, 1);
        }
        out.Text(9, axes[a][0]);
        out.Text(10, axes[a][1]);
        out.Text(20, axes[a][2]);
        out.Text(30, axes[a][3]);
    }
    out.Text(0, "ENDSEC");
    out.Text(0, "SECTION");
    out.Text(2, "TABLES");

    // The meshes to write, made once: the layer table and the entities use the same.
    ZDynamicArrayTemplate<ZVyxNode*> nodes{256};
    if (children > 0)
        for (int c = 0; c < children; ++c) CollectNodesBelow(root->GetChild(c), nodes);
    // meshes and meshNodes grow together, so one index serves both; layers follows the same order.
    ZHookVector<ZHookUniquePtr<ZExchangeMesh>> meshes;
    ZHookVector<ZVyxNode*> meshNodes;
    ZHookVector<ZString> layers;
    for (int i = 0; i < nodes.GetCount(); ++i)
    {
        if (!nodes[i]->GetVisibility() && !mWriteHidden) continue;
        if (!GetGeometryOf(nodes[i]->GetNodeAttribute())) continue;
        ZHookUniquePtr<ZExchangeMesh> mesh = ZMakeHookUnique<ZExchangeMesh>(mManager, nodes[i], mForceTriangulation);
        if (!mesh || !mesh->GetMesh()) continue;
        meshes.push_back(std::move(mesh));
        meshNodes.push_back(nodes[i]);
    }
    if (children > 0)
    {
        out.Text(0, "TABLE");
        out.Text(2, "LTYPE");
        out.Int(70, 1);
        out.Text(0, "LTYPE");
        out.Text(2, "CONTINUOUS");
        out.Int(70, 64);
        out.Text(3, "Solid line");
        out.Int(72, 65);
        out.Int(73, 0);
        out.Text(40, "0.0");
        out.Text(0, "ENDTAB");
        out.Text(0, "TABLE");
        out.Text(2, "LAYER");
        out.Int(70, static_cast<long long>(meshes.size()));
        // Two nodes whose layer names meet, without case as DXF compares names, take distinct
        // ones, as the reader makes a node of a layer.
        std::set<std::string> taken;
        for (size_t i = 0; i < meshes.size(); ++i)
        {
            ZString name = LayerName(meshNodes[i]->GetName());
            // The insert both tests and records the name. Each try starts again from the node's
            // name, so numbers do not pile up: after "Wall" and "wall1", a third "WALL" finds 1
            // taken and gets 2.
            for (int n = 1; !taken.insert(dxfcodepage::FoldCp1252(name.Buffer())).second; ++n)
            {
                name = LayerName(meshNodes[i]->GetName());
                name += n;
            }
            layers.push_back(name);
            const int colour = LastMaterialColour(meshes[i]->GetMesh());
            out.Text(0, "LAYER");
            out.Text(2, name);
            out.Int(70, 0);
            // A negative colour marks the layer as switched off, which is how a hidden node that
            // is written stays hidden.
            out.Int(62, meshNodes[i]->GetVisibility() ? colour : -colour);
            out.Text(6, "CONTINUOUS");
        }
        out.Text(0, "ENDTAB");
    }
    out.Text(0, "ENDSEC");
    out.Text(0, "SECTION");
    out.Text(2, "BLOCKS");
    out.Text(0, "ENDSEC");
    out.Text(0, "SECTION");
    out.Text(2, "ENTITIES");
    for (size_t i = 0; i < meshes.size(); ++i)
    {
        const ZString layer = i < layers.size() ? layers[i] : LayerName(meshNodes[i]->GetName());
        WriteEntity(out, meshNodes[i], layer, *meshes[i], LastMaterialColour(meshes[i]->GetMesh()));
    }
    out.Text(0, "ENDSEC");
    out.Text(0, "EOF");
    // Needed before the error test, since text still in the block has not reached the stream. It
    // also leaves Out's destructor nothing to write after Abort.
    out.Flush();
    if (ferror(f))
    {
        mStatus.SetErrorCode(eFileNotCreated);
        mFailed = true;
        mFile.Abort();
        return false;
    }
    PostprocessScene(scene);
    return true;
}

namespace
{
// Where the mesh's points lie in the world: the node's global matrix after its geometric offset,
// which moves the geometry alone, not the children. The file has no hierarchy to carry either.
ZgeAffineMatrix DxfMeshToWorld(ZVyxNode* node)
{
    const ZgeAffineMatrix offset(node->GetGeometricTranslation(0), node->GetGeometricRotation(0),
                                 node->GetGeometricScaling(0));
    return node->GetGlobalFromDefaultTake(0) * offset;
}
} // namespace

// Cuts the mesh into faces of three or four corners, then writes one or more POLYLINEs, each with
// its points first and its faces after them. c is the mesh's own colour index, used where no finer
// mapping gives one.
void ZVyxWriterDxf::WriteEntity(Out& out, ZVyxNode* node, const char* layer, ZExchangeMesh& geometry, int c)
{
    ZVyxMesh* mesh = geometry.GetMesh();
    const ZgeAffineMatrix g = DxfMeshToWorld(node);
    const int n = mesh->GetControlPointCount();
    const int polygons = mesh->GetPolygonCount();
    const EMappingMode mode = mesh->GetMaterialMappingMode();
    const bool hasMaterials = mesh->GetMaterialCount(0) > 0;
    // Has to come before the points are read below, so that the deformed shape is the one written.
    if (mEvaluateDeformations) geometry.BakeDeformations(g);
    ZDynamicArrayTemplate<ZgeTVector>& points = geometry.GetPoints();
    // Gives -1 without a material, and the callers then leave out the colour group.
    auto colourOf = [&](int materialIndex) {
        ZVyxMaterial* material = mesh->GetMaterial(materialIndex, 0);
        return material ? ZVyxWriterDxf::ColorToIndex(material->GetDiffuseColor()) : -1;
    };

    // The face records: polygons of more than four corners become the triangles that cover them.
    struct Face
    {
        int polygon;
        int count;
        int corners[4]; // positions in the polygon
    };
    ZHookVector<Face> faces;
    faces.reserve(static_cast<size_t>(polygons));
    ZHookVector<int> strip;
    for (int p = 0; p < polygons; ++p)
    {
        const int s = mesh->GetPolygonSize(p);
        if (s < 3) continue;
        if (s <= 4)
        {
            // For a triangle the fourth position is stored but not read, as the loops stop at
            // count.
            faces.push_back(Face{p, s, {0, 1, 2, 3}});
            continue;
        }
        // A polygon of s corners splits into s - 2 triangles: five corners give three triangles
        // and nine entries.
        strip.resize(static_cast<size_t>(3) * static_cast<size_t>(s - 2));
        const int written = ZgeTriangulatePolygon(strip.data(), s);
        for (int t = 0; t + 2 < written; t += 3) faces.push_back(Face{p, 3, {strip[t], strip[t + 1], strip[t + 2], 0}});
    }

    // One polyface for the whole mesh when its counts fit, with every point; else polyfaces of
    // consecutive faces, each with the points its faces use.
    const bool whole = n <= kMaxPolyfaceCount && faces.size() <= size_t(kMaxPolyfaceCount);
    // Maps a control point to its number, with 0 for one not yet listed. It stays empty when the
    // mesh goes out whole, where the number is simply the index plus 1.
    ZHookVector<int> slot(whole ? 0 : static_cast<size_t>(n), 0); // 1-based number in the current entity
    ZHookVector<int> used;
    size_t first = 0;
    // The body runs once even without faces, so such a mesh still leaves a POLYLINE.
    do
    {
        size_t end = faces.size();
        // Clearing just the slots in use avoids a sweep over all points for each entity.
        for (int i : used) slot[size_t(i)] = 0; // numbers of the entity before
        used.clear();
        if (whole)
            for (int i = 0; i < n; ++i) used.push_back(i);
        else
        {
            for (end = first; end < faces.size() && end - first < size_t(kMaxPolyfaceCount); ++end)
            {
                const Face& face = faces[end];
                // Counts the points this face would add before any is listed, so a face that does
                // not fit goes entire to the next entity.
                int fresh = 0;
                for (int k = 0; k < face.count; ++k)
                {
                    const int v = mesh->GetPolygonVertex(face.polygon, face.corners[k]);
                    fresh += v >= 0 && v < n && slot[size_t(v)] == 0;
                }
                // A face adds at most four points, so the limit has to be at least 4: otherwise a
                // first face might not fit, end would stay at first and the outer loop would not
                // finish.
                if (used.size() + size_t(fresh) > size_t(kMaxPolyfaceCount)) break;
                for (int k = 0; k < face.count; ++k)
                {
                    const int v = mesh->GetPolygonVertex(face.polygon, face.corners[k]);
                    if (v < 0 || v >= n || slot[size_t(v)] != 0) continue;
                    used.push_back(v);
                    slot[size_t(v)] = int(used.size());
                }
            }
        }
        out.Text(0, "POLYLINE");
        out.Text(8, layer);
        if (hasMaterials) out.Int(62, c);
        out.Int(66, 1);
        out.Text(10, "0.0");
        out.Text(20, "0.0");
        out.Text(30, "0.0");
        out.Int(70, 64);
        // The two counts must match the point and face records written below.
        out.Int(71, static_cast<long long>(used.size()));
        out.Int(72, static_cast<long long>(end - first));
        for (int i : used)
        {
            const ZgeTVector q = g.TransformPoint(points[i]);
            out.Text(0, "VERTEX");
            out.Text(8, layer);
            if (mode == eBY_VERTICE)
            {
                const int colour = colourOf(MaterialIndexAt(mesh, i));
                if (colour >= 0) out.Int(62, colour);
            }
            out.Real(10, q[0]);
            // Turns Y up into Z up: the world point 1, 2, 3 is written as 1, -3, 2.
            out.Real(20, -q[2]);
            out.Real(30, q[1]);
            // Points carry 192 and face records 128, which is how a reader tells the two kinds of
            // VERTEX apart.
            out.Int(70, 192);
        }
        for (size_t at = first; at < end; ++at)
        {
            const Face& face = faces[at];
            // Without a usable mesh colour the group is left out. Mapping by polygon replaces the
            // mesh colour, even with none.
            int colour = c > 0 ? c : -1;
            if (mode == eBY_POLYGON) colour = colourOf(MaterialIndexAt(mesh, face.polygon));
            out.Text(0, "VERTEX");
            out.Text(8, layer);
            if (colour >= 0) out.Int(62, colour);
            out.Text(10, "0.0");
            out.Text(20, "0.0");
            out.Text(30, "0.0");
            out.Int(70, 128);
            // Corner numbers 1-based, last corner first.
            for (int k = 0; k < face.count; ++k)
            {
                // For control points 5, 6, 7 of a mesh written whole, codes 71 to 73 get 8, 7 and
                // 6. In a split mesh the numbers come from slot and count within this entity
                // alone.
                const int v = mesh->GetPolygonVertex(face.polygon, face.corners[face.count - 1 - k]);
                out.Int(71 + k, whole ? static_cast<long long>(v) + 1 : v >= 0 && v < n ? slot[size_t(v)] : 0);
            }
        }
        // Closes the vertex list; the next entity starts with the first face not yet written.
        out.Text(0, "SEQEND");
        first = end;
    } while (first < faces.size());
}
} // namespace vyxplugins_200602
