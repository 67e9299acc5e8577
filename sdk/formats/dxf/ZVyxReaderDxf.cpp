#include "sdk/formats/dxf/ZVyxReaderDxf.h"

#include "sdk/base/ZHookMemory.h"
#include "sdk/base/ZgeEuler.h"
#include "sdk/formats/dxf/ZDxfCodePage.h"
#include "sdk/scene/ZVyxReadGuard.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace dxfread
{
using DxfText = std::basic_string<char, std::char_traits<char>, ZHookAllocator<char>>;
struct DxfTextHash
{
    size_t operator()(const DxfText& t) const noexcept
    {
        return std::hash<std::string_view>()(std::string_view(t.data(), t.size()));
    }
};

struct DxfGroup
{
    int code = 0;
    std::string_view value;
    bool Is(int c, const char* text) const { return code == c && value == text; }
};

// The whole value as a number; false when it is not one.
bool ParseDxfReal(std::string_view v, double& value)
{
    const char* p = v.data();
    const char* end = p + v.size();
    if (p < end && *p == '+') ++p;
    const std::from_chars_result r = std::from_chars(p, end, value);
    return r.ec == std::errc() && r.ptr == end && p < end;
}

// An integer; a whole number written with a fraction ("1.0") is one too.
bool ParseDxfInt(std::string_view v, int& value)
{
    const char* p = v.data();
    const char* end = p + v.size();
    if (p < end && *p == '+') ++p;
    const std::from_chars_result r = std::from_chars(p, end, value);
    if (r.ec == std::errc() && r.ptr == end && p < end) return true;
    double real = 0.0;
    if (!ParseDxfReal(v, real) || real != std::floor(real) || !(std::fabs(real) <= INT_MAX)) return false;
    value = static_cast<int>(real);
    return true;
}

std::string_view TrimView(std::string_view v)
{
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.remove_suffix(1);
    return v;
}

// Points and faces gathered for one mesh: faces as (corner count, colour, corners...).
struct DxfLists
{
    ZHookVector<ZgeTVector> points;
    ZHookVector<int> faces;
    bool usesColour = false;
    // Weld lookup: cells of 1e-5 holding the indexes of their points, in list order.
    std::unordered_map<uint64_t, ZHookVector<int>, std::hash<uint64_t>, std::equal_to<uint64_t>,
                       ZHookAllocator<std::pair<const uint64_t, ZHookVector<int>>>>
        cells;

    static bool CellOf(const ZgeTVector& p, long long* cell)
    {
        for (int a = 0; a < 3; ++a)
        {
            const double c = std::floor(p[a] * 1e5);
            if (!(std::fabs(c) < 1e15)) return false; // not finite, or too far for a cell
            cell[a] = static_cast<long long>(c);
        }
        return true;
    }
    static uint64_t Key(long long x, long long y, long long z)
    {
        uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= static_cast<uint64_t>(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return h;
    }
    // A mesh of a few points (a layer of one face, say) is searched point by point: a table of
    // cells for each would cost more than the search.
    static constexpr size_t kFewPoints = 16;
    void AddCell(int index)
    {
        long long c[3];
        if (CellOf(points[static_cast<size_t>(index)], c)) cells[Key(c[0], c[1], c[2])].push_back(index);
    }

    // The index of the first point equal to p within 1e-6, appending p when there is none.
    int Weld(const ZgeTVector& p)
    {
        if (points.size() < kFewPoints)
        {
            for (size_t i = 0; i < points.size(); ++i)
                if (points[i] == p) return static_cast<int>(i);
            points.push_back(p);
            if (points.size() == kFewPoints)
                for (size_t i = 0; i < points.size(); ++i) AddCell(static_cast<int>(i));
            return static_cast<int>(points.size()) - 1;
        }
        long long c[3];
        if (!CellOf(p, c))
        {
            points.push_back(p);
            return static_cast<int>(points.size()) - 1;
        }
        // A point within 1e-6 lies in a neighbouring cell (1e-5 wide) only along an axis where p
        // is near that side of its own: only those cells are looked at (all of them where the
        // fraction is not exact enough to tell).
        long long low[3], high[3];
        for (int a = 0; a < 3; ++a)
        {
            const double scaled = p[a] * 1e5;
            const double fraction = scaled - static_cast<double>(c[a]);
            const bool exact = std::fabs(scaled) < 1e12;
            low[a] = !exact || fraction < 0.2 ? -1 : 0;
            high[a] = !exact || fraction > 0.8 ? 1 : 0;
        }
        int best = -1;
        for (long long dx = low[0]; dx <= high[0]; ++dx)
            for (long long dy = low[1]; dy <= high[1]; ++dy)
                for (long long dz = low[2]; dz <= high[2]; ++dz)
                {
                    auto it = cells.find(Key(c[0] + dx, c[1] + dy, c[2] + dz));
                    if (it == cells.end()) continue;
                    for (int i : it->second)
                        if ((best < 0 || i < best) && points[i] == p) best = i;
                }
        if (best >= 0) return best;
        points.push_back(p);
        const int index = static_cast<int>(points.size()) - 1;
        cells[Key(c[0], c[1], c[2])].push_back(index);
        return index;
    }
};
} // namespace dxfread
using namespace dxfread;

// One Read: the file in memory, a position in it, and the reader's options.
struct ZDxfReadState
{
    ZVyxReaderDxf& reader;
    ZVyxSdkManager* manager;
    DxfText data;
    size_t pos = 0;
    int lastCode = 0;
    bool weld = true;
    size_t blocksOffset = 0;
    int inserts = 0;
    int insertLimit = ZVyxReaderDxf::kMaxInserts;
    int messages = 0;
    // Why the read stopped, when it was for more than the file ending early.
    DxfText failure;
    // Points and faces made, and bytes of blocks walked for inserts, with their bounds: a guard
    // should inserts ever repeat their block's geometry or text (a block is read once, its later
    // inserts share its mesh, so a file cannot reach them now).
    size_t made = 0;
    size_t madeLimit = SIZE_MAX;
    size_t walked = 0;
    size_t walkLimit = SIZE_MAX;
    // Names are Windows-1252, as the header declares.
    bool cp1252 = false;
    // Each block's name to the place just after its name group, the first block of each name;
    // made at the first insert, so that many inserts do not each walk the section.
    std::unordered_map<DxfText, size_t, DxfTextHash, std::equal_to<DxfText>,
                       ZHookAllocator<std::pair<const DxfText, size_t>>>
        blockAt;
    bool blocksIndexed = false;
    ZHookVector<DxfText> expanding; // the blocks being read, outermost first
    // The names of the nodes made, the reference node's among them: the nodes enter the scene
    // together, so no two may meet (a layer named as the reference node, or "A1" beside block
    // A's second insert).
    std::unordered_set<DxfText, DxfTextHash, std::equal_to<DxfText>, ZHookAllocator<DxfText>> names;
    std::unordered_map<DxfText, int, DxfTextHash, std::equal_to<DxfText>,
                       ZHookAllocator<std::pair<const DxfText, int>>>
        layers; // folded name to colour

    ZDxfReadState(ZVyxReaderDxf& r) : reader(r), manager(r.mManager) {}

    // A name or value of the file as UTF-8: decoded from the code page the file declares,
    // Windows-1252, or kept where it is UTF-8 and read as Windows-1252 (the default of DXF)
    // where it is not.
    std::string Utf8(const char* text) const
    {
        return cp1252 ? dxfcodepage::Cp1252ToUtf8(text) : exchangenames::UndeclaredToUtf8(text);
    }

    // The text grows by copying, so a file that would repeat a message many thousand times is
    // told only the first of them.
    void Message(const char* a, std::string_view b = {}, const char* c = "")
    {
        if (messages > ZVyxReaderDxf::kMaxMessages) return;
        if (messages++ == ZVyxReaderDxf::kMaxMessages)
        {
            reader.mMessageText += "Further messages left out\n";
            return;
        }
        reader.mMessageText += a;
        reader.mMessageText += Utf8(DxfText(b.data(), b.size()).c_str()).c_str();
        reader.mMessageText += c;
    }

    static DxfText Fold(std::string_view v)
    {
        DxfText out(v.data(), v.size());
        for (char& ch : out) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        return out;
    }

    // One line without its end (LF, CR LF); false at the end of the data.
    bool Line(std::string_view& out)
    {
        if (pos >= data.size()) return false;
        const char* start = data.data() + pos;
        const void* nl = memchr(start, '\n', data.size() - pos);
        const size_t length = nl ? static_cast<size_t>(static_cast<const char*>(nl) - start) : data.size() - pos;
        out = std::string_view(start, length);
        pos += length + (nl ? 1 : 0);
        if (!out.empty() && out.back() == '\r') out.remove_suffix(1);
        return true;
    }

    // A group: its code line (a line without a number keeps the code before) and the first word
    // of its value line. A last value line may lack its line end.
    bool Next(DxfGroup& g)
    {
        std::string_view line;
        if (!Line(line)) return false;
        const std::string_view code = TrimView(line);
        int value = 0;
        const std::from_chars_result r = std::from_chars(code.data(), code.data() + code.size(), value);
        if (r.ec == std::errc()) lastCode = value;
        g.code = lastCode;
        if (!Line(line)) return false;
        std::string_view v = TrimView(line);
        size_t blank = 0;
        while (blank < v.size() && v[blank] != ' ' && v[blank] != '\t') ++blank;
        g.value = v.substr(0, blank);
        return true;
    }

    // Reads an entity's groups up to the next code-0 group, which is left to be read next.
    template <class F> bool Fields(F&& take)
    {
        for (;;)
        {
            const size_t at = pos;
            const int code = lastCode;
            DxfGroup g;
            if (!Next(g)) return false;
            if (g.code == 0)
            {
                pos = at;
                lastCode = code;
                return true;
            }
            take(g);
            if (!failure.empty()) return false;
        }
    }

    // The line a place in the data lies on, counted from 1.
    size_t LineAt(const char* at) const
    {
        const size_t offset = std::min(static_cast<size_t>(at - data.data()), data.size());
        return 1 + static_cast<size_t>(std::count(data.data(), data.data() + offset, '\n'));
    }

    void Refuse(const std::string& text)
    {
        if (failure.empty()) failure.assign(text.data(), text.size());
    }

    void NotANumber(const DxfGroup& g)
    {
        Refuse("Line " + std::to_string(LineAt(g.value.data())) + ": group " + std::to_string(g.code) + " holds \"" +
               Utf8(DxfText(g.value.substr(0, 40)).c_str()) + "\" where a number belongs");
    }

    // A group's value as a number; one that is not a number refuses the file, with its line.
    double Real(const DxfGroup& g)
    {
        double value = 0.0;
        if (!ParseDxfReal(g.value, value)) NotANumber(g);
        return value;
    }
    int Integer(const DxfGroup& g)
    {
        int value = 0;
        if (!ParseDxfInt(g.value, value)) NotANumber(g);
        return value;
    }

    // Whether the next group is (0, text), consuming it when it is.
    bool NextIs(const char* text)
    {
        const size_t at = pos;
        const int code = lastCode;
        DxfGroup g;
        if (Next(g) && g.Is(0, text)) return true;
        pos = at;
        lastCode = code;
        return false;
    }

    int LayerColour(std::string_view layer)
    {
        auto it = layers.find(Fold(layer));
        return it == layers.end() ? 0 : it->second;
    }

    ZVyxMaterial* MaterialFor(int colour)
    {
        if (colour < 1 || colour > 255) return nullptr;
        ZVyxMaterial*& cached = reader.mMaterials[colour];
        if (!cached)
        {
            ZString name("Material");
            name += reader.mMaterialCounter++;
            cached = manager->CreateMaterial(name);
            if (cached)
            {
                ZVyxColor c;
                ZVyxReaderDxf::IndexToColor(colour, c);
                cached->SetDiffuseColor(ZVyxColor(c.mRed, c.mGreen, c.mBlue, 1.0));
            }
        }
        return cached;
    }

    bool ReadTables()
    {
        DxfGroup g;
        while (Next(g))
        {
            if (g.Is(0, "ENDSEC")) return true;
            if (!g.Is(0, "TABLE")) continue;
            if (!Next(g)) return false;
            const bool layerTable = g.Is(2, "LAYER");
            int colour = 0; // an entry without 62 keeps the colour of the one before
            while (Next(g) && !g.Is(0, "ENDTAB"))
            {
                if (!layerTable || !g.Is(0, "LAYER")) continue;
                DxfText name;
                if (!Fields([&](const DxfGroup& f) {
                        if (f.code == 2) name.assign(f.value.data(), f.value.size());
                        if (f.code == 62) colour = Integer(f);
                    }))
                    return false;
                if (!name.empty()) layers.emplace(Fold(name), colour);
            }
        }
        return false;
    }

    // A POLYLINE and its VERTEX records into lists (after its "0 POLYLINE" group).
    bool ReadPolyline(DxfLists& lists, DxfText* layerOut)
    {
        DxfText layer;
        int colour = 0;
        if (!Fields([&](const DxfGroup& f) {
                if (f.code == 8) layer.assign(f.value.data(), f.value.size());
                if (f.code == 62) colour = Integer(f);
            }))
            return false;
        if (layerOut) *layerOut = layer;
        const int base = static_cast<int>(lists.points.size());
        const int layerColour = std::abs(LayerColour(layer));
        int skipped = 0;
        while (NextIs("VERTEX"))
        {
            double x = 0, y = 0, z = 0;
            int vertexColour = colour, flags = 0, corners[4] = {0, 0, 0, 0};
            if (!Fields([&](const DxfGroup& f) {
                    switch (f.code)
                    {
                    case 10: x = Real(f); break;
                    case 20: y = Real(f); break;
                    case 30: z = Real(f); break;
                    case 62: vertexColour = Integer(f); break;
                    case 70: flags = Integer(f); break;
                    case 71: case 72: case 73: case 74: corners[f.code - 71] = Integer(f); break;
                    default: break;
                    }
                }))
                return false;
            if (flags == 192)
                lists.points.emplace_back(x, z, -y, 1.0);
            else if (flags == 128)
            {
                int c = vertexColour != 0 ? vertexColour : layerColour;
                if (c != 0) lists.usesColour = true;
                const int count = corners[3] ? 4 : 3;
                if (count == 3 && (corners[0] == corners[1] || corners[1] == corners[2] || corners[0] == corners[2]))
                    continue;
                // A corner names one of this mesh's points, or the face is left out.
                const long long available = static_cast<long long>(lists.points.size()) - base;
                bool inside = true;
                for (int k = 0; k < count; ++k)
                {
                    const long long n = std::llabs(static_cast<long long>(corners[k]));
                    inside = inside && n >= 1 && n <= available; // 0 names no point
                }
                if (!inside)
                {
                    ++skipped;
                    continue;
                }
                lists.faces.push_back(count);
                lists.faces.push_back(c);
                for (int k = count - 1; k >= 0; --k) lists.faces.push_back(std::abs(corners[k]) + base - 1);
            }
        }
        if (skipped > 0)
        {
            ZString text;
            text += skipped;
            text += " face(s) naming a corner outside the ";
            text += static_cast<int>(lists.points.size()) - base;
            text += " points of their mesh were skipped\n";
            Message(text.Buffer());
        }
        return true;
    }

    // A 3DFACE's corners (last first) and colour; false at the end of the data.
    bool Read3DFace(ZgeTVector* corners, int& count, int& colour, DxfText& layer, bool& degenerate)
    {
        double v[4][3] = {};
        int own = 0;
        if (!Fields([&](const DxfGroup& f) {
                if (f.code == 8) layer.assign(f.value.data(), f.value.size());
                else if (f.code == 62) own = Integer(f);
                else if (f.code >= 10 && f.code <= 33 && f.code % 10 <= 3)
                    v[f.code % 10][f.code / 10 - 1] = Real(f);
            }))
            return false;
        ZgeTVector p[4];
        for (int k = 0; k < 4; ++k) p[k] = ZgeTVector(v[k][0], v[k][2], -v[k][1], 1.0);
        count = p[3] == p[2] ? 3 : 4;
        degenerate = false;
        for (int a = 0; a < count; ++a)
            for (int b = a + 1; b < count; ++b) degenerate = degenerate || p[a] == p[b];
        for (int k = 0; k < count; ++k) corners[k] = p[count - 1 - k];
        colour = own != 0 ? own : std::abs(LayerColour(layer));
        return true;
    }

    // A face's corners into lists: welded to the first equal point, or appended.
    static void AddFace(DxfLists& lists, const ZgeTVector* corners, int count, int colour, bool welded)
    {
        if (colour != 0) lists.usesColour = true;
        lists.faces.push_back(count);
        lists.faces.push_back(colour);
        for (int k = 0; k < count; ++k)
        {
            if (welded)
                lists.faces.push_back(lists.Weld(corners[k]));
            else
            {
                lists.points.push_back(corners[k]);
                lists.faces.push_back(static_cast<int>(lists.points.size()) - 1);
            }
        }
    }

    bool Read3DFaceInto(DxfLists& lists, bool welded)
    {
        ZgeTVector corners[4];
        int count = 0, colour = 0;
        bool degenerate = false;
        DxfText layer;
        if (!Read3DFace(corners, count, colour, layer, degenerate)) return false;
        if (!degenerate) AddFace(lists, corners, count, colour, welded);
        return true;
    }

    ZVyxMesh* BuildMesh(const DxfLists& lists)
    {
        if (lists.faces.empty()) return nullptr;
        size_t faces = 0;
        for (size_t at = 0; at < lists.faces.size(); at += 2 + static_cast<size_t>(lists.faces[at])) ++faces;
        made += lists.points.size() + faces;
        if (made > madeLimit)
        {
            Refuse("The file makes " + std::to_string(made) + " points and faces by its " + std::to_string(inserts) +
                   " block inserts, more than the " + std::to_string(madeLimit) + " its size allows");
            return nullptr;
        }
        ZVyxMesh* mesh = manager->CreateMesh();
        if (!mesh || !mesh->InitControlPoints(static_cast<int>(lists.points.size())))
        {
            if (mesh) manager->DestroyNodeAttribute(mesh);
            return nullptr;
        }
        std::copy(lists.points.begin(), lists.points.end(), mesh->GetControlPoints());
        if (lists.usesColour) mesh->InitMaterialIndices(eBY_POLYGON);
        int indexOf[256];
        std::fill(indexOf, indexOf + 256, -1);
        int materials = 0;
        for (size_t at = 0; at < lists.faces.size();)
        {
            const int count = lists.faces[at];
            const int colour = lists.faces[at + 1];
            int material = 0;
            if (ZVyxMaterial* m = MaterialFor(colour))
            {
                if (indexOf[colour] < 0)
                {
                    mesh->AddMaterial(m, 0);
                    indexOf[colour] = materials++;
                }
                material = indexOf[colour];
            }
            mesh->BeginPolygon(material, -1, -1);
            for (int k = 0; k < count; ++k) mesh->AddPolygon(lists.faces[at + 2 + k], -1);
            mesh->EndPolygon();
            at += 2 + static_cast<size_t>(count);
        }
        return mesh;
    }

    ZVyxNode* MakeNode(const char* text, bool rename)
    {
        ZVyxObjectName name(Utf8(text).c_str());
        if (rename) reader.mRenaming.Rename(name);
        // A name made already is renamed again; each renaming counts on, so this ends.
        while (!names.emplace(name.GetCurrentName()).second && rename) reader.mRenaming.Rename(name);
        return manager->CreateNode(name.GetCurrentName());
    }

    bool ReadByEntity(ZVyxNode* parent)
    {
        DxfGroup g;
        while (Next(g))
        {
            if (g.Is(0, "ENDSEC") || g.Is(0, "ENDBLK")) return true;
            if (g.Is(0, "POLYLINE") || g.Is(0, "3DFACE"))
            {
                const bool polyline = g.Is(0, "POLYLINE");
                ZVyxNode* node = MakeNode(polyline ? "POLYLINE" : "3DFACE", true);
                if (!node) return false;
                DxfLists lists;
                const bool ok = polyline ? ReadPolyline(lists, nullptr) : Read3DFaceInto(lists, false);
                ZVyxMesh* mesh = ok ? BuildMesh(lists) : nullptr;
                if (mesh)
                {
                    node->SetNodeAttribute(mesh);
                    parent->AddChild(node);
                }
                else
                    manager->DestroyNode(node, false);
                if (!ok || !failure.empty()) return false;
            }
            else if (g.Is(0, "INSERT") && !ReadInsert(parent, nullptr))
                return false;
        }
        return false;
    }

    bool ReadByLayer(ZVyxNode* parent)
    {
        ZHookVector<DxfText> names;
        // A deque: lists stay where they are as layers are added, without a block each.
        std::deque<DxfLists, ZHookAllocator<DxfLists>> lists;
        std::unordered_map<DxfText, int, DxfTextHash, std::equal_to<DxfText>,
                           ZHookAllocator<std::pair<const DxfText, int>>>
            index;
        auto listsOf = [&](const DxfText& layer) -> DxfLists* {
            auto it = index.emplace(Fold(layer), static_cast<int>(lists.size())).first;
            if (it->second == static_cast<int>(lists.size()))
            {
                names.push_back(layer);
                lists.emplace_back();
                // Most layers hold a face or two: room for one quad from the start.
                lists.back().points.reserve(4);
                lists.back().faces.reserve(6);
            }
            return &lists[static_cast<size_t>(it->second)];
        };
        DxfGroup g;
        bool ended = false;
        while (!ended && Next(g))
        {
            if (g.Is(0, "ENDSEC") || g.Is(0, "ENDBLK"))
                ended = true;
            else if (g.Is(0, "3DFACE"))
            {
                // Corners first: the face's layer is known once its groups are read.
                ZgeTVector corners[4];
                int count = 0, colour = 0;
                bool degenerate = false;
                DxfText layer;
                if (!Read3DFace(corners, count, colour, layer, degenerate)) return false;
                if (!degenerate) AddFace(*listsOf(layer), corners, count, colour, weld);
            }
            else if (g.Is(0, "POLYLINE"))
            {
                // The layer is known once the entity's groups are read: gather, then move.
                DxfLists one;
                DxfText layer;
                if (!ReadPolyline(one, &layer)) return false;
                DxfLists* target = listsOf(layer);
                if (!target) return false;
                const int base = static_cast<int>(target->points.size());
                // Polyline vertices are never welded.
                target->points.insert(target->points.end(), one.points.begin(), one.points.end());
                for (size_t at = 0; at < one.faces.size();)
                {
                    const int count = one.faces[at];
                    target->faces.push_back(count);
                    target->faces.push_back(one.faces[at + 1]);
                    for (int k = 0; k < count; ++k) target->faces.push_back(base + one.faces[at + 2 + k]);
                    at += 2 + static_cast<size_t>(count);
                }
                target->usesColour = target->usesColour || one.usesColour;
            }
            else if (g.Is(0, "INSERT") && !ReadInsert(parent, nullptr))
                return false;
        }
        if (!ended) return false;
        ZHookVector<int> order(names.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return strcasecmp(names[a].c_str(), names[b].c_str()) < 0; });
        for (int i : order)
        {
            ZVyxMesh* mesh = BuildMesh(lists[static_cast<size_t>(i)]);
            lists[static_cast<size_t>(i)] = DxfLists(); // let go as soon as it is made
            if (!failure.empty()) return false;
            if (!mesh) continue;
            ZVyxNode* node = MakeNode(names[i].c_str(), true);
            if (!node)
            {
                manager->DestroyNodeAttribute(mesh);
                return false;
            }
            node->SetNodeAttribute(mesh);
            if (LayerColour(names[i]) < 0) node->SetVisibility(false);
            parent->AddChild(node);
        }
        return true;
    }

    struct Transform
    {
        double t[3] = {0, 0, 0};
        double s[3] = {1, 1, 1};
        double angle = 0;
        // The axes of the insert's own coordinate system in the file's, one a row, when its
        // extrusion is not +Z.
        bool extruded = false;
        double axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    };
    // An insert as the file gives it: its block, insertion point, scales, angle and extrusion.
    struct InsertFields
    {
        DxfText name;
        double point[3] = {0, 0, 0};
        double extrusion[3] = {0, 0, 1};
        Transform transform;
    };
    // What the first insert of a block read of it. Its content is the same for every insert
    // (layers, the code page and the weld option are known before any insert, and colours are
    // the file's), so later inserts show its mesh and make its inserts again from this, without
    // its text: a block's text is read once, and its points and faces made once.
    struct BlockRecord
    {
        bool complete = false; // read to its end (or found missing)
        bool found = false;    // a block of that name, its header whole
        double base[3] = {0, 0, 0};
        ZVyxMesh* mesh = nullptr; // held by the first insert's node
        bool inserted = false;    // holds inserts, whether they make anything or not
        ZHookVector<InsertFields> inserts;
    };
    std::unordered_map<DxfText, BlockRecord, DxfTextHash, std::equal_to<DxfText>,
                       ZHookAllocator<std::pair<const DxfText, BlockRecord>>>
        records;

    // An insert's node below parent (placed already): scaled, turned and moved as the insert
    // says, in the scene's axes (the file's x, z, -y). A block reference is a matrix and nested
    // ones compose: below a scale that differs between axes (mirrored, stretched), however far
    // up, the node inherits its parent's whole matrix, so that a turned insert lands where the
    // product of their matrices puts it. Elsewhere the default inheritance gives that product
    // already, and spares the node the memory of another.
    void Place(ZVyxNode* node, ZVyxNode* parent, const Transform& transform)
    {
        int inherit = eINHERIT_RrSs;
        parent->GetTransformInheritType(inherit);
        const ZgeTVector above = parent->GetDefaultLclScaling();
        if (inherit == eINHERIT_RSrs || above[0] != above[1] || above[1] != above[2])
            node->SetTransformInheritType(eINHERIT_RSrs);
        if (transform.s[0] != 1.0 || transform.s[1] != 1.0 || transform.s[2] != 1.0)
            node->SetDefaultLclScaling(ZgeTVector(transform.s[0], transform.s[2], transform.s[1], 1.0));
        if (transform.extruded)
        {
            // The turn about the insert's own z, then its axes: rows of Rz·A in the file's axes,
            // taken to the scene's.
            const double radians = transform.angle * (3.14159265358979323846 / 180.0);
            const double c = std::cos(radians), sn = std::sin(radians);
            const double turn[3][3] = {{c, sn, 0.0}, {-sn, c, 0.0}, {0.0, 0.0, 1.0}};
            static const int kFrom[3] = {0, 2, 1};
            static const double kSign[3] = {1.0, 1.0, -1.0};
            double m[16] = {};
            m[15] = 1.0;
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                {
                    double v = 0.0;
                    for (int k = 0; k < 3; ++k) v += turn[kFrom[a]][k] * transform.axes[k][kFrom[b]];
                    m[4 * a + b] = kSign[a] * kSign[b] * v;
                }
            double angles[3];
            vyxplugins_200602_ZBaselib::ZgeMatrixToEuler(angles, m);
            node->SetDefaultLclRotation(ZgeTVector(angles[0], angles[1], angles[2], 1.0));
        }
        else if (transform.angle != 0.0)
            node->SetDefaultLclRotation(ZgeTVector(0.0, transform.angle, 0.0, 1.0));
        if (transform.t[0] != 0.0 || transform.t[1] != 0.0 || transform.t[2] != 0.0)
            node->SetDefaultLclTranslation(ZgeTVector(transform.t[0], transform.t[2], -transform.t[1], 1.0));
    }

    // record gathers what a block's first read finds (null outside blocks).
    bool ReadBlockContent(ZVyxNode* parent, const char* name, bool rename, const Transform& transform, bool topLevel,
                          BlockRecord* record)
    {
        ZVyxNode* node = MakeNode(name, rename);
        if (!node) return false;
        // Placed before its inserts, which look at it.
        if (!topLevel) Place(node, parent, transform);
        DxfLists lists;
        bool geometry = false, inserted = false, ended = false;
        DxfGroup g;
        while (!ended && Next(g))
        {
            if (g.Is(0, "ENDSEC") || g.Is(0, "ENDBLK"))
                ended = true;
            else if (g.Is(0, "POLYLINE") || g.Is(0, "3DFACE"))
            {
                geometry = true;
                if (!(g.Is(0, "POLYLINE") ? ReadPolyline(lists, nullptr) : Read3DFaceInto(lists, weld)))
                    break;
            }
            else if (g.Is(0, "INSERT"))
            {
                inserted = true;
                if (!ReadInsert(topLevel ? parent : node, record)) break;
            }
        }
        ZVyxMesh* mesh = geometry ? BuildMesh(lists) : nullptr;
        if (mesh) node->SetNodeAttribute(mesh);
        if (record)
        {
            record->mesh = mesh;
            record->inserted = inserted;
        }
        if (!failure.empty())
        {
            manager->DestroyNode(node, true);
            return false;
        }
        if (!mesh && (topLevel || !inserted))
        {
            manager->DestroyNode(node, true);
            return ended;
        }
        parent->AddChild(node);
        return ended;
    }

    // Moves to just after the name group of the block's header; false when there is none.
    bool FindBlock(std::string_view name)
    {
        if (!blocksIndexed)
        {
            blocksIndexed = true;
            DxfGroup g;
            if (blocksOffset == 0)
            {
                while (blocksOffset == 0 && Next(g))
                {
                    if (g.Is(0, "EOF")) return false;
                    if (g.Is(0, "SECTION") && Next(g) && g.Is(2, "BLOCKS")) blocksOffset = pos;
                }
                if (blocksOffset == 0) return false;
            }
            pos = blocksOffset;
            lastCode = 2;
            bool inHeader = false;
            while (Next(g))
            {
                if (g.Is(0, "ENDSEC") || g.Is(0, "EOF")) break;
                if (g.code == 0)
                    inHeader = g.value == "BLOCK";
                else if (inHeader && g.code == 2)
                {
                    blockAt.emplace(DxfText(g.value.data(), g.value.size()), pos);
                    inHeader = false;
                }
            }
        }
        const auto it = blockAt.find(DxfText(name.data(), name.size()));
        if (it == blockAt.end()) return false;
        pos = it->second;
        lastCode = 2;
        return true;
    }

    // An INSERT's groups (after its "0 INSERT" group), the insert kept in into when a block's
    // first read meets it, and the insert made.
    bool ReadInsert(ZVyxNode* parent, BlockRecord* into)
    {
        InsertFields insert;
        if (!Fields([&](const DxfGroup& f) {
                switch (f.code)
                {
                case 2: insert.name.assign(f.value.data(), f.value.size()); break;
                case 10: case 20: case 30: insert.point[f.code / 10 - 1] = Real(f); break;
                case 41: case 42: case 43: insert.transform.s[f.code - 41] = Real(f); break;
                case 50: insert.transform.angle = Real(f); break;
                case 210: case 220: case 230: insert.extrusion[f.code / 10 - 21] = Real(f); break;
                default: break;
                }
            }))
            return false;
        if (into) into->inserts.push_back(insert);
        const size_t after = pos;
        const int code = lastCode;
        const bool ok = Insert(parent, insert);
        pos = after;
        lastCode = code;
        return ok;
    }

    // The insert's transform: the base point is the block's origin, it lands on the insertion
    // point, turned and scaled with the block.
    static Transform Placed(const InsertFields& insert, const double* base)
    {
        Transform transform = insert.transform;
        const double radians = transform.angle * (3.14159265358979323846 / 180.0);
        const double c = std::cos(radians), sn = std::sin(radians);
        const double b[3] = {base[0] * transform.s[0], base[1] * transform.s[1], base[2] * transform.s[2]};
        transform.t[0] = insert.point[0] - (c * b[0] - sn * b[1]);
        transform.t[1] = insert.point[1] - (sn * b[0] + c * b[1]);
        transform.t[2] = insert.point[2] - b[2];
        if (ExtrusionAxes(insert.extrusion, transform.axes))
        {
            // The insertion point is in the insert's own coordinate system.
            transform.extruded = true;
            const double t[3] = {transform.t[0], transform.t[1], transform.t[2]};
            for (int j = 0; j < 3; ++j)
                transform.t[j] = t[0] * transform.axes[0][j] + t[1] * transform.axes[1][j] + t[2] * transform.axes[2][j];
        }
        return transform;
    }

    // The axes (rows x, y, z) of the coordinate system of an extrusion, by the arbitrary-axis
    // rule of DXF; false for +Z, and for a direction that is none (zero, not finite), which
    // leave the file's axes.
    static bool ExtrusionAxes(const double* n, double (&axes)[3][3])
    {
        const auto normalized = [](double* v) {
            const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            for (int k = 0; k < 3; ++k) v[k] /= length;
        };
        const auto cross = [](const double* a, const double* b, double* out) {
            out[0] = a[1] * b[2] - a[2] * b[1];
            out[1] = a[2] * b[0] - a[0] * b[2];
            out[2] = a[0] * b[1] - a[1] * b[0];
        };
        const double largest = std::max({std::fabs(n[0]), std::fabs(n[1]), std::fabs(n[2])});
        if (!(largest > 0.0 && std::isfinite(largest))) return false;
        double z[3] = {n[0] / largest, n[1] / largest, n[2] / largest};
        if (z[0] == 0.0 && z[1] == 0.0 && z[2] > 0.0) return false;
        normalized(z);
        const bool nearPole = std::fabs(z[0]) < 1.0 / 64.0 && std::fabs(z[1]) < 1.0 / 64.0;
        const double world[3] = {0.0, nearPole ? 1.0 : 0.0, nearPole ? 0.0 : 1.0};
        double x[3], y[3];
        cross(world, z, x);
        normalized(x);
        cross(z, x, y);
        normalized(y);
        for (int k = 0; k < 3; ++k) axes[0][k] = x[k], axes[1][k] = y[k], axes[2][k] = z[k];
        return true;
    }

    // A block's node below parent: read from its text at its first insert, made again from its
    // record at the others. False when the read is refused.
    bool Insert(ZVyxNode* parent, const InsertFields& insert)
    {
        const DxfText& name = insert.name;
        if (name.empty()) return true;
        // A block inserted inside itself, however deep, would never end.
        if (std::find(expanding.begin(), expanding.end(), name) != expanding.end())
        {
            Message("Block \"", name, "\" inserts itself: insert skipped\n");
            return true;
        }
        if (static_cast<int>(expanding.size()) >= ZVyxReaderDxf::kMaxInsertDepth || inserts >= insertLimit)
        {
            Message("Block \"", name, "\" nested too deep or inserted too often: insert skipped\n");
            return true;
        }
        ++inserts;
        const auto known = records.find(name);
        if (known == records.end())
        {
            BlockRecord& record = records.emplace(name, BlockRecord()).first->second;
            const size_t at = pos;
            const int code = lastCode;
            const bool ok = ReadBlock(parent, insert, record);
            pos = at;
            lastCode = code;
            return ok;
        }
        // A block still being read is among those expanding, so its record is whole here.
        const BlockRecord& record = known->second;
        if (!record.complete || !record.found) return true;
        const Transform transform = Placed(insert, record.base);
        ZVyxNode* node = MakeNode(name.c_str(), true);
        if (!node) return true; // as a read block's node that could not be made
        Place(node, parent, transform);
        expanding.push_back(name);
        for (size_t i = 0; i < record.inserts.size() && failure.empty(); ++i)
            if (!Insert(node, record.inserts[i])) break;
        expanding.pop_back();
        const bool shown = failure.empty() && record.mesh && node->ShareNodeAttribute(record.mesh);
        if (failure.empty() && record.mesh && !shown)
            Refuse("Out of memory for insert " + std::to_string(inserts) + " of block \"" + Utf8(name.c_str()) +
                   "\"");
        if (!failure.empty() || (!shown && !record.inserted))
        {
            manager->DestroyNode(node, true);
            return failure.empty();
        }
        parent->AddChild(node);
        return true;
    }

    // A block's first insert: its header and content read from its text into record.
    bool ReadBlock(ZVyxNode* parent, const InsertFields& insert, BlockRecord& record)
    {
        const DxfText& name = insert.name;
        record.complete = true; // whatever follows, a later insert does as this one
        if (!FindBlock(name)) return true;
        const size_t header = pos;
        const bool whole = Fields([&](const DxfGroup& f) {
            if (f.code == 10 || f.code == 20 || f.code == 30) record.base[f.code / 10 - 1] = Real(f);
        });
        walked += pos - header;
        if (!whole) return failure.empty();
        record.complete = false;
        expanding.push_back(name);
        const size_t start = pos;
        ReadBlockContent(parent, name.c_str(), true, Placed(insert, record.base), false, &record);
        walked += pos - start;
        expanding.pop_back();
        record.complete = record.found = true;
        if (failure.empty() && walked > walkLimit)
            Refuse("The file's " + std::to_string(inserts) + " block inserts read " + std::to_string(walked) +
                   " bytes of blocks, more than the " + std::to_string(walkLimit) + " its size allows");
        return failure.empty();
    }
};

ZVyxReaderDxf::ZVyxReaderDxf(ZVyxSdkManager* manager) : ZExchangeFileReader(manager) {}


void ZVyxReaderDxf::IndexToColor(int i, ZVyxColor& colour)
{
    static const double kBasic[10][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0.502, 0.502, 0.502}, {0.753, 0.753, 0.753}};
    double rgb[3];
    if (i >= 1 && i <= 9)
        std::copy(kBasic[i], kBasic[i] + 3, rgb);
    else if (i >= 10 && i <= 249)
    {
        static const int kA[8] = {4, 4, 4, 4, 4, 3, 2, 1};
        static const int kB[8] = {0, 1, 2, 3, 4, 4, 4, 4};
        static const double kShade[5] = {1.0, 0.65, 0.5, 0.3, 0.15};
        const int b = i < 90 ? 10 : i < 170 ? 90 : 170;
        const int s = (i - b) / 10;
        int levels[3];
        if (b == 10)
            levels[0] = kA[s], levels[1] = kB[s], levels[2] = 0;
        else if (b == 90)
            levels[0] = 0, levels[1] = kA[s], levels[2] = kB[s];
        else
            levels[0] = kB[s], levels[1] = 0, levels[2] = kA[s];
        for (int c = 0; c < 3; ++c)
        {
            const int level = levels[c];
            rgb[c] = (level * 0.25 + (i % 2 ? (4 - level) * 0.125 : 0.0)) * kShade[(i % 10) / 2];
        }
    }
    else if (i >= 250 && i <= 255)
        rgb[0] = rgb[1] = rgb[2] = (i % 10) * 0.134 + 0.33;
    else
        return;
    colour.Set(rgb[0], rgb[1], rgb[2], colour.mAlpha);
}

bool ZVyxReaderDxf::Read(ZVyxScene* scene, ZStreamOptions* options)
{
    ZVyxNode* root = StartRead(scene, options, ZClassIdOf_ZStreamOptionsDxf);
    if (!root) return false;
    const ZStreamOptionsDxf* dxf = static_cast<const ZStreamOptionsDxf*>(options);
    ZDxfReadState s(*this);
    s.weld = dxf->GetWeldVertices();
    const int derivation = dxf->GetObjectDerivation();
    if (derivation < 0 || derivation > 2)
    {
        // Read to the end, such a file would be refused with no cause.
        ZString text("Option Layer~Block~Entity is ");
        text += derivation;
        text += ": one node per layer (0), per entity (1) or for all (2) is read";
        mStatus.SetErrorCodeWithText(eStreamOptionsNotSet, text.Buffer());
        return false;
    }
    {
        char block[1 << 16];
        size_t n;
        rewind(mFile);
        // Made once at the file's size: appended block by block it would be copied as it grows.
        struct stat info;
        if (fstat(fileno(mFile), &info) == 0 && info.st_size > 0) s.data.reserve(static_cast<size_t>(info.st_size) + 1);
        while ((n = fread(block, 1, sizeof block, mFile)) > 0) s.data.append(block, n);
    }
    if (s.data.compare(0, 3, "\xEF\xBB\xBF") == 0) s.pos = 3; // a UTF-8 byte-order mark
    // Each insert makes a node: blocks inserting blocks several times over could ask a file of
    // a few lines for millions of them.
    s.insertLimit = static_cast<int>(std::min<size_t>(ZVyxReaderDxf::kMaxInserts,
                                                      std::max<size_t>(ZVyxReaderDxf::kMinInserts, s.data.size() / 32)));
    // Nor may they make, or walk, more than a multiple of the file.
    s.madeLimit = std::max<size_t>(ZVyxReaderDxf::kMinMade, ZVyxReaderDxf::kMadePerFileByte * s.data.size());
    s.walkLimit = std::max<size_t>(ZVyxReaderDxf::kMinWalked, ZVyxReaderDxf::kWalkedPerFileByte * s.data.size());
    // A colour's material is shared by the meshes of one file. A later read makes its own: the
    // caller may have destroyed the earlier ones since.
    std::fill(std::begin(mMaterials), std::end(mMaterials), nullptr);
    // Read below a node outside the scene, which joins it only when the whole file was read: a
    // refused file leaves the caller's scene as it was, and the guard takes the materials made
    // for its colours out of the manager again.
    ZVyxReadGuard made(mManager, scene);
    const int materialCounter = mMaterialCounter;
    const auto refuse = [&](const char* cause)
    {
        // The cause, unless the read gave its own.
        if (cause) mStatus.SetErrorCodeWithText(eUnidentifiedError, cause);
        made.Keep(false);
        std::fill(std::begin(mMaterials), std::end(mMaterials), nullptr);
        mMaterialCounter = materialCounter;
        return false;
    };
    const bool reference = dxf->GetCreateReferenceNode();
    ZVyxNode* parent = mManager->CreateNode(reference ? "Vyx_Root" : "DxfHolder");
    if (!parent) return refuse("Out of memory for the file's top node");
    if (reference)
    {
        s.names.emplace("Vyx_Root");
        parent->SetDefaultLclRotation(ZgeTVector(90.0, 0.0, 0.0, 1.0));
    }
    DxfGroup g;
    bool ok = false;
    bool done = false;
    while (!done && s.Next(g))
    {
        if (g.Is(0, "EOF"))
        {
            ok = done = true;
            break;
        }
        if (g.Is(9, "$DWGCODEPAGE"))
        {
            if (!s.Next(g)) break;
            s.cp1252 = g.code == 3 && strcasecmp(DxfText(g.value.data(), g.value.size()).c_str(), dxfcodepage::kCodePageName) == 0;
            continue;
        }
        if (!g.Is(0, "SECTION")) continue;
        if (!s.Next(g)) break;
        if (g.Is(2, "TABLES"))
        {
            if (!s.ReadTables()) break;
        }
        else if (g.Is(2, "BLOCKS"))
            s.blocksOffset = s.pos;
        else if (g.Is(2, "ENTITIES"))
        {
            done = true;
            if (derivation == 0)
                ok = s.ReadByLayer(parent);
            else if (derivation == 1)
                ok = s.ReadByEntity(parent);
            else if (derivation == 2)
            {
                ZDxfReadState::Transform none;
                ok = s.ReadBlockContent(parent, "ENTITIES", false, none, true, nullptr);
            }
        }
    }
    if (!ok)
    {
        // The status says the cause; the message text keeps it too, as before.
        const char* cause = s.failure.empty() ? "The file ends before its end mark" : s.failure.c_str();
        mStatus.SetErrorCodeWithText(eFileCorrupted, cause);
        mMessageText += cause;
        mMessageText += "\n";
        mManager->DestroyNode(parent, true);
        return refuse(nullptr);
    }
    // The nodes read have distinct names; the scene says what else kept them out.
    if (!reference)
        while (ok && parent->GetChildCount() > 0) ok = root->AddChild(parent->GetChild(0));
    else
        ok = root->AddChild(parent);
    std::string cause = "The nodes read could not be placed under the scene's root";
    if (!ok && root->GetLastErrorString() && *root->GetLastErrorString()) cause = cause + ": " + root->GetLastErrorString();
    if (!reference) mManager->DestroyNode(parent, !ok);
    return ok ? made.Keep(true) : refuse(cause.c_str());
}
} // namespace vyxplugins_200602
