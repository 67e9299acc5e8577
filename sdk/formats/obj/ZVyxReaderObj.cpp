#include "sdk/formats/obj/ZVyxReaderObj.h"

#include "sdk/base/ZFileUtils.h"
#include "sdk/base/ZHookMemory.h"
#include "sdk/formats/exchange/ZExchangeGeometry.h"
#include "sdk/formats/exchange/ZExchangeNames.h"
#include "sdk/scene/ZVyxReadGuard.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNurb.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTexture.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <unordered_map>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace objread
{
using ObjText = std::basic_string<char, std::char_traits<char>, ZHookAllocator<char>>;
template <class K, class V, class H = std::hash<K>>
using ObjMap = std::unordered_map<K, V, H, std::equal_to<K>, ZHookAllocator<std::pair<const K, V>>>;

struct ObjTextHash
{
    size_t operator()(const ObjText& t) const { return std::hash<std::string_view>()(std::string_view(t.data(), t.size())); }
};

ObjText FoldCase(const char* text)
{
    ObjText out(text);
    for (char& c : out) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return out;
}

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Lines of a C stream with the CR of CR LF ends removed; a last line without its end counts.
class ObjLineSource
{
public:
    explicit ObjLineSource(FILE* f) : mFile(f) { Restart(); }
    // 1 a line, 0 the end of the file, -1 a line longer than limit. The line is a view into
    // the read buffer (or into a spill text for a line across two reads), valid until the next
    // call: no line is copied on its way through.
    int Next(std::string_view& out, size_t limit)
    {
        if (mPos < mLen)
        {
            const char* start = mBuffer + mPos;
            const char* nl = static_cast<const char*>(memchr(start, '\n', mLen - mPos));
            if (nl && static_cast<size_t>(nl - start) <= limit)
            {
                out = std::string_view(start, static_cast<size_t>(nl - start));
                mPos += out.size() + 1;
                return Finish(out);
            }
        }
        mSpill.clear();
        bool any = false;
        for (;;)
        {
            if (mPos == mLen)
            {
                mLen = fread(mBuffer, 1, sizeof mBuffer, mFile);
                mPos = 0;
                if (mLen == 0) break;
            }
            any = true;
            const char* start = mBuffer + mPos;
            const char* nl = static_cast<const char*>(memchr(start, '\n', mLen - mPos));
            const size_t take = nl ? static_cast<size_t>(nl - start) : mLen - mPos;
            if (mSpill.size() + take > limit) return -1;
            mSpill.append(start, take);
            mPos += take;
            if (nl)
            {
                ++mPos;
                break;
            }
        }
        if (!any) return 0;
        out = std::string_view(mSpill.data(), mSpill.size());
        return Finish(out);
    }
    long long Line() const { return mLine; }
    void Restart()
    {
        rewind(mFile);
        mPos = mLen = 0;
        mLine = 0;
        // A UTF-8 byte-order mark, as some editors write, is no part of the first line.
        char mark[3];
        if (fread(mark, 1, 3, mFile) != 3 || std::memcmp(mark, "\xEF\xBB\xBF", 3) != 0) rewind(mFile);
    }

private:
    int Finish(std::string_view& out)
    {
        ++mLine;
        if (!out.empty() && out.back() == '\r') out.remove_suffix(1);
        return 1;
    }

    FILE* mFile;
    ObjText mSpill;
    char mBuffer[1 << 16];
    size_t mPos = 0;
    size_t mLen = 0;
    long long mLine = 0;
};

void TrimEnd(ObjText& t)
{
    while (!t.empty() && (IsBlank(t.back()) || t.back() == '\r')) t.pop_back();
}

// Up to max numbers from text; answers how many were read.
int ReadNumbers(const char* text, double* out, int max)
{
    int count = 0;
    const char* p = text;
    while (count < max)
    {
        const char* end = p;
        const double value = ParseDouble(p, &end);
        if (end == p) break;
        out[count++] = value;
        p = end;
    }
    return count;
}

// A corner number at p (an optional "+", then an optional "-", then digits) into value; the end
// of its digits, or null when there are none. A number too large for any list saturates.
inline const char* ParseIndex(const char* p, const char* end, long long& value)
{
    if (p < end && *p == '+') ++p;
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    const char* digits = p;
    unsigned long long n = 0;
    while (p < end && *p >= '0' && *p <= '9')
    {
        if (n < 1000000000000000000ULL) n = n * 10 + static_cast<unsigned>(*p - '0');
        ++p;
    }
    if (p == digits) return nullptr;
    value = n >= 1000000000000000000ULL ? LLONG_MAX : negative ? -static_cast<long long>(n) : static_cast<long long>(n);
    return p;
}

// The numbers of a corner token from c to end (v, v/t, v//n or v/t/n; missing parts 0); false
// when it holds no vertex number.
inline bool ParseCornerNumbers(const char* c, const char* end, long long parts[3], const char** stop = nullptr)
{
    bool parsed = true;
    int part = 0;
    const char* q = c;
    while (q < end && part < 3)
    {
        if (*q == '/')
        {
            // "//" skips the texture coordinate.
            part += (q + 1 < end && q[1] == '/' && part == 0) ? 2 : 1;
            q += (q + 1 < end && q[1] == '/') ? 2 : 1;
            continue;
        }
        const char* next = ParseIndex(q, end, parts[part]);
        if (!next)
        {
            parsed = part > 0;
            break;
        }
        q = next;
        if (q < end && *q != '/') break;
    }
    if (stop) *stop = q;
    return parsed && parts[0] != 0;
}

// The words of n characters after a blank, eight characters at a time: the count pass over
// the face lines then keeps up with the disk. It only sizes the corner list.
inline size_t CountTokens(const char* d, size_t n)
{
    constexpr uint64_t kLow = 0x7F7F7F7F7F7F7F7FULL, kHigh = 0x8080808080808080ULL;
    // 0x80 in each byte of w that is zero, exactly (no borrow between bytes).
    const auto zeroBytes = [](uint64_t w) { return ~(((w & kLow) + kLow) | w | kLow); };
    size_t count = 0;
    uint64_t previousBlank = 0x80; // the byte before d is a blank
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little)
    {
        for (; i + 8 <= n; i += 8)
        {
            uint64_t w;
            memcpy(&w, d + i, 8);
            const uint64_t blank = zeroBytes(w ^ 0x2020202020202020ULL) | zeroBytes(w ^ 0x0909090909090909ULL);
            const uint64_t starts = ~blank & kHigh & ((blank << 8) | previousBlank);
            // The 0/1 bytes summed by one multiply (no popcount instruction is assumed).
            count += static_cast<size_t>(((starts >> 7) * 0x0101010101010101ULL) >> 56);
            previousBlank = blank >> 56;
        }
    }
    for (; i < n; ++i)
    {
        const uint64_t blank = (d[i] == ' ' || d[i] == '\t') ? 0x80 : 0;
        count += (previousBlank & ~blank) ? 1 : 0;
        previousBlank = blank;
    }
    return count;
}

struct ObjCorner
{
    int v, t, n;
};

struct ObjFace
{
    int smoothing;
    int material; // index into the reader's material list; -1 none
    int first;
    int count;
    bool allNormals;
};

struct ObjGroup : public ZHookAllocated
{
    ZString name;
    ZHookVector<int> faceIndex; // into the read's face list
    size_t cornerCount = 0;
    bool allNormals = true;
    bool allTextured = true;
    bool someTextured = false;
};

// The free-form state and the surface being read: type 0 none, 1 bmatrix, 2 bezier,
// 3 bspline, 4 cardinal, 5 taylor.
struct ObjSurface
{
    int type = 0;
    bool rational = false;
    int uDegree = 0, vDegree = 0;
    double range[4] = {0.0, 0.0, 0.0, 0.0};
    ZHookVector<int> points; // vertex indices
    ZHookVector<double> u, v;
};

struct ObjMaterialRef
{
    ZVyxMaterial* material;
    ZVyxTexture* texture;
};

// One "newmtl" record of a library: its file and the byte span of its statements.
struct MtlRecord
{
    int file;
    size_t begin, end;
};

struct CornerKey
{
    int v, t, n;
    bool operator==(const CornerKey&) const = default;
};
struct CornerKeyHash
{
    size_t operator()(const CornerKey& k) const
    {
        return std::hash<uint64_t>()((uint64_t(uint32_t(k.v)) << 32 | uint32_t(k.t)) * 0x9E3779B97F4A7C15ull ^ uint32_t(k.n));
    }
};

// A face normal made by the read, by its exact value: faces of one plane (or none, as a face of
// one repeated corner) share one normal, so their corners on one vertex share a point.
struct MadeNormalKey
{
    uint64_t x, y, z;
    bool operator==(const MadeNormalKey&) const = default;
};
struct MadeNormalKeyHash
{
    size_t operator()(const MadeNormalKey& k) const
    {
        return std::hash<uint64_t>()((k.x * 0x9E3779B97F4A7C15ull ^ k.y) * 0x9E3779B97F4A7C15ull ^ k.z);
    }
};
inline MadeNormalKey MadeNormalKeyOf(const ZgeTVector& n)
{
    // + 0.0 makes a negative zero the same key as zero.
    return MadeNormalKey{std::bit_cast<uint64_t>(n[0] + 0.0), std::bit_cast<uint64_t>(n[1] + 0.0),
                         std::bit_cast<uint64_t>(n[2] + 0.0)};
}

ZgeTVector FaceNormal(const ZgeTVector& a, const ZgeTVector& b, const ZgeTVector& c)
{
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    ZgeTVector n(u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0], 1.0);
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length > 0.0)
        for (int i = 0; i < 3; ++i) n[i] /= length;
    return n;
}
} // namespace objread
using namespace objread;

// Everything one Read gathers.
struct ZObjReadState
{
    ZHookVector<ZgeTVector> vertices;
    ZHookVector<ZgeVector2> uvs;
    ZHookVector<ZgeTVector> normals;
    ZHookVector<ObjGroup*> groups;
    ZHookVector<ObjFace> faces;
    ZHookVector<ObjCorner> corners;
    ObjMap<ObjText, int, ObjTextHash> groupIndex;
    ZHookVector<ObjMaterialRef> materials;
    ObjMap<ObjText, int, ObjTextHash> materialIndex;
    ZHookVector<ObjText> libraries;
    ZHookVector<MtlRecord> records;
    ObjMap<ObjText, int, ObjTextHash> recordIndex;
    ObjMap<ObjText, bool, ObjTextHash> unsupported;
    ZVyxMaterial* defaultMaterial = nullptr;
    bool mtllib = false;
    bool textureFound = false;
    ~ZObjReadState()
    {
        for (ObjGroup* g : groups) delete g;
    }
};

namespace objread
{
// The material libraries' records, by exact name (the first of each name wins).
void IndexLibrary(ZObjReadState& s, int file)
{
    const ObjText& text = s.libraries[file];
    size_t at = 0;
    int open = -1;
    while (at < text.size())
    {
        size_t end = text.find('\n', at);
        if (end == ObjText::npos) end = text.size();
        size_t p = at;
        while (p < end && IsBlank(text[p])) ++p;
        if (end - p > 7 && text.compare(p, 6, "newmtl") == 0 && IsBlank(text[p + 6]))
        {
            if (open >= 0) s.records[open].end = at;
            p += 7;
            while (p < end && IsBlank(text[p])) ++p;
            size_t q = p;
            while (q < end && !IsBlank(text[q]) && text[q] != '\r') ++q;
            s.records.push_back(MtlRecord{file, end, text.size()});
            open = static_cast<int>(s.records.size()) - 1;
            s.recordIndex.emplace(ObjText(text.data() + p, q - p), open);
        }
        at = end + 1;
    }
}

// The control points of a "surf" line after its four parameter-range numbers, up to the first
// token that holds no vertex number; false when the line lacks those numbers.
bool ParseSurfaceLine(const char* rest, int vertexCount, ObjSurface& surf)
{
    const char* p = rest;
    for (double& range : surf.range)
    {
        const char* e = p;
        range = ParseDouble(p, &e);
        if (e == p) return false;
        p = e;
    }
    for (;;)
    {
        while (IsBlank(*p)) ++p;
        if (!*p) return true;
        const char* end = p;
        while (*end && !IsBlank(*end)) ++end;
        long long parts[3] = {0, 0, 0};
        if (!ParseCornerNumbers(p, end, parts)) return true;
        const int v = ZVyxReaderObj::ResolveObjIndex(parts[0], vertexCount);
        if (v >= 0) surf.points.push_back(v);
        p = end;
    }
}

// A rational B-spline surface: the OBJ v direction is the surface's U direction. Null unless
// both parameter lists hold their degree + 2 values at least and the control points fill the
// grid they span exactly.
ZVyxNurb* BuildObjNurb(ZVyxSdkManager* manager, const ObjSurface& surf, const ZHookVector<ZgeTVector>& vertices,
                       ZVyxMaterial* material, ZVyxTexture* texture)
{
    if (surf.uDegree < 0 || surf.vDegree < 0) return nullptr;
    const long long uCount = static_cast<long long>(surf.v.size()) - surf.vDegree - 1;
    const long long vCount = static_cast<long long>(surf.u.size()) - surf.uDegree - 1;
    if (uCount < 1 || vCount < 1 || uCount * vCount != static_cast<long long>(surf.points.size())) return nullptr;
    ZVyxNurb* nurb = manager->CreateNurb();
    if (!nurb) return nullptr;
    if (!nurb->SetOrder(surf.vDegree + 1, surf.uDegree + 1) ||
        !nurb->InitControlPoints(static_cast<int>(uCount), ZVyxNurb::eOPEN, static_cast<int>(vCount), ZVyxNurb::eOPEN) ||
        nurb->GetUKnotCount() != static_cast<int>(surf.v.size()) || nurb->GetVKnotCount() != static_cast<int>(surf.u.size()))
    {
        manager->DestroyNodeAttribute(nurb);
        return nullptr;
    }
    nurb->SetStep(3, 3);
    std::copy(surf.v.begin(), surf.v.end(), nurb->GetUKnotVector());
    std::copy(surf.u.begin(), surf.u.end(), nurb->GetVKnotVector());
    ZgeTVector* points = nurb->GetControlPoints();
    for (size_t i = 0; i < surf.points.size(); ++i)
    {
        const size_t at = i / static_cast<size_t>(vCount) + (i % static_cast<size_t>(vCount)) * static_cast<size_t>(uCount);
        points[at] = vertices[surf.points[i]];
    }
    if (material) nurb->AddMaterial(material, 0);
    if (texture)
    {
        texture->SetSwapUV(true);
        nurb->AddTexture(texture, 0);
    }
    return nurb;
}

// Faces by smoothing group, within one in file order; most files are in that order already.
void SortBySmoothing(const ZObjReadState& s, ZHookVector<int>& faceOrder)
{
    const auto bySmoothing = [&](int a, int b) { return s.faces[a].smoothing < s.faces[b].smoothing; };
    if (!std::is_sorted(faceOrder.begin(), faceOrder.end(), bySmoothing))
        std::stable_sort(faceOrder.begin(), faceOrder.end(), bySmoothing);
}
} // namespace objread

ZVyxReaderObj::ZVyxReaderObj(ZVyxSdkManager* manager) : ZExchangeFileReader(manager) {}


int ZVyxReaderObj::ResolveObjIndex(long long n, int count)
{
    if (n < 0 && count >= -n) return static_cast<int>(count + n);
    if (n >= 1 && n <= count) return static_cast<int>(n - 1);
    return -1;
}

ZString ZVyxReaderObj::ResolveLibraryPath(const char* objPath, const char* name)
{
    // Only a plain name or a path below the OBJ's folder: no absolute path, no "..".
    if (!name || !*name || name[0] == '/' || name[0] == '\\') return ZString("");
    for (const char* p = name; *p;)
    {
        const char* end = p;
        while (*end && *end != '/' && *end != '\\') ++end;
        if (end - p == 2 && p[0] == '.' && p[1] == '.') return ZString("");
        p = *end ? end + 1 : end;
    }
    const ZString folder = ExtractFilePath(objPath ? objPath : "");
    const ZString path = folder.IsEmpty() ? ZString(name) : CombinePath(folder, name);
    struct stat info;
    // A plain name that is a regular file and no link lies in the folder: the usual case, told
    // without resolving every component of both paths.
    if (!std::strpbrk(name, "/\\") && lstat(path, &info) == 0 && S_ISREG(info.st_mode)) return path;
    // A symbolic link inside the folder may still lead out of it: compare the real paths.
    char* realFolder = realpath(folder.IsEmpty() ? "." : folder.Buffer(), nullptr);
    char* realFile = realpath(path, nullptr);
    bool inside = false;
    if (realFolder && realFile && stat(realFile, &info) == 0 && S_ISREG(info.st_mode))
    {
        const size_t length = strlen(realFolder);
        inside = strncmp(realFile, realFolder, length) == 0 &&
                 (realFile[length] == '/' || (length == 1 && realFolder[0] == '/'));
    }
    free(realFolder);
    free(realFile);
    return inside ? path : ZString("");
}
namespace objread
{
// A group's control points, each one (vertex, texture coordinate, normal), with the entry of
// its texture coordinate (-1 none) among the uvCount points that have one. Each corner's point
// replaces its vertex number in the read's corner list.
struct ObjGroupPoints
{
    ZHookVector<CornerKey> points;
    ZHookVector<int> pointUV;
    int uvCount = 0;
};
} // namespace objread

// One Read: the statements go through a keyword table to a handler each, then each group
// becomes a node. A handler answers false when the read fails (the reason already given).
struct ZObjReadPass
{
    ZObjReadPass(ZVyxReaderObj& reader, ZVyxNode* sceneRoot) : r(reader), root(sceneRoot), source(reader.mFile) {}

    bool Fail(const char* what);
    void Note(std::initializer_list<const char*> parts);
    ObjMaterialRef ReadMaterial(const ObjText& name, bool& found);
    void SizeLists();
    int NextStatement();
    bool ReadStatements();

    bool Vertex();
    bool Normal();
    bool TextureCoordinate();
    bool ParameterVertex();
    bool Face();
    bool Group();
    bool Smoothing();
    bool UseMaterial();
    bool MaterialLibrary();
    bool PassOver() { return true; }
    bool CurveType();
    bool Degree();
    bool Curve();
    bool Surface();

    bool BuildScene(bool referenceNode);
    void FillMissingNormals(const ZHookVector<int>& faceOrder);
    void CollectPoints(const ObjGroup& g, ZHookVector<int>& firstOf, ObjGroupPoints& out);
    bool BuildGroup(ObjGroup& g, ZVyxNode* parent, ZHookVector<int>& firstOf);

    int notes = 0;
    ZVyxReaderObj& r;
    ZVyxNode* root;
    ZObjReadState s;
    ObjGroup* current = nullptr;
    ObjText currentName{"default"};
    int currentMaterial = -1;
    int smoothing = 0;
    ObjSurface surface;
    ObjLineSource source;
    std::string_view line;
    ObjText statement;
    // The statement NextStatement gave: its keyword and the text after it.
    std::string_view keyword;
    const char* rest = "";
};

namespace objread
{
struct ObjKeywordRow
{
    std::string_view keyword;
    bool (ZObjReadPass::*handle)();
};

// The statements read, the most frequent first; any other keyword is reported once.
const ObjKeywordRow kObjKeywords[] = {
    {"v", &ZObjReadPass::Vertex},
    {"vn", &ZObjReadPass::Normal},
    {"vt", &ZObjReadPass::TextureCoordinate},
    {"vp", &ZObjReadPass::ParameterVertex},
    {"f", &ZObjReadPass::Face},
    {"g", &ZObjReadPass::Group},
    {"s", &ZObjReadPass::Smoothing},
    {"usemtl", &ZObjReadPass::UseMaterial},
    {"mtllib", &ZObjReadPass::MaterialLibrary},
    {"mg", &ZObjReadPass::PassOver},
    {"o", &ZObjReadPass::PassOver},
    {"bmat", &ZObjReadPass::PassOver},
    {"step", &ZObjReadPass::PassOver},
    {"cstype", &ZObjReadPass::CurveType},
    {"deg", &ZObjReadPass::Degree},
    {"curv", &ZObjReadPass::Curve},
    {"curv2", &ZObjReadPass::Curve},
    {"surf", &ZObjReadPass::Surface}};
} // namespace objread

// A message of the read that goes on. The text grows by copying, so a file that would repeat
// one many thousand times is told only the first of them.
void ZObjReadPass::Note(std::initializer_list<const char*> parts)
{
    if (notes > ZVyxReaderObj::kMaxMessages) return;
    if (notes++ == ZVyxReaderObj::kMaxMessages)
    {
        r.mMessageText += "Further messages left out\n";
        return;
    }
    for (const char* part : parts) r.mMessageText += part;
}

// The read stops: the status names the line and the cause, and so does the message text.
bool ZObjReadPass::Fail(const char* what)
{
    ZString cause("Line ");
    cause += static_cast<int>(std::min<long long>(source.Line(), INT_MAX));
    cause += ": ";
    cause += what;
    r.mStatus.SetErrorCodeWithText(ZVyxReaderObj::eFileCorrupted, cause);
    r.mMessageText += cause;
    r.mMessageText += "\n";
    return false;
}

// Reads the material record of name, or makes a material of default values.
ObjMaterialRef ZObjReadPass::ReadMaterial(const ObjText& name, bool& found)
{
    const std::string shown = exchangenames::UndeclaredToUtf8(name.c_str());
    ObjMaterialRef ref{r.mManager->CreateMaterial(shown.c_str()), nullptr};
    found = false;
    auto it = s.recordIndex.find(name);
    if (it == s.recordIndex.end() || !ref.material) return ref;
    found = true;
    const MtlRecord& record = s.records[it->second];
    const ObjText& text = s.libraries[record.file];
    int illum = 2;
    // "d" is the opacity and "Tr" its complement; "d" wins where both are given. The
    // project's own libraries of old wrote the opacity as "Tr" and no "d": their header
    // tells them apart.
    double dissolve = -1.0, transparency = -1.0;
    const bool opacityAsTr = text.substr(0, 64).find("# Rollcrest material file") != ObjText::npos;
    size_t at = record.begin;
    while (at < record.end)
    {
        size_t end = text.find('\n', at);
        if (end == ObjText::npos || end > record.end) end = record.end;
        ObjText row(text.data() + at, end - at);
        at = end + 1;
        TrimEnd(row);
        size_t p = 0;
        while (p < row.size() && IsBlank(row[p])) ++p;
        size_t q = p;
        while (q < row.size() && !IsBlank(row[q])) ++q;
        const ObjText key = row.substr(p, q - p);
        const char* args = row.c_str() + q;
        double v[3];
        if (key == "Ka" || key == "Kd" || key == "Ks")
        {
            if (ReadNumbers(args, v, 3) < 3) continue;
            const ZVyxColor c(v[0], v[1], v[2], 1.0);
            if (key == "Ka")
                ref.material->SetAmbientColor(c);
            else if (key == "Kd")
                ref.material->SetDiffuseColor(c);
            else
                ref.material->SetSpecularColor(c);
        }
        else if (key == "illum")
        {
            const char* e;
            ParseInt(args, illum, &e);
        }
        else if (key == "Ns" && ReadNumbers(args, v, 1) == 1)
            ref.material->SetShininessFactor(v[0] * 0.01);
        else if (key == "d" && ReadNumbers(args, v, 1) == 1)
            dissolve = v[0];
        else if (key == "Tr" && ReadNumbers(args, v, 1) == 1)
            transparency = v[0];
        else if (key == "map_Kd")
        {
            while (*args && IsBlank(*args)) ++args;
            if (!ref.texture) ref.texture = r.mManager->CreateTexture(shown.c_str());
            if (ref.texture) ref.texture->SetFileName(args);
        }
    }
    if (illum < 2) ref.material->SetShininessFactor(0.0);
    if (dissolve >= 0.0)
        ref.material->SetOpacityFactor(dissolve);
    else if (transparency >= 0.0)
        ref.material->SetOpacityFactor(opacityAsTr ? transparency : 1.0 - transparency);
    return ref;
}

// A first pass counts the lists' lines, so that each list is made once at its size.
void ZObjReadPass::SizeLists()
{
    size_t counts[4] = {0, 0, 0, 0}; // v, vt, vn, f
    size_t cornerTokens = 0;
    while (source.Next(line, ZVyxReaderObj::kMaxStatementLength) > 0)
    {
        size_t b = 0;
        while (b < line.size() && IsBlank(line[b])) ++b;
        const char c0 = b < line.size() ? line[b] : 0, c1 = b + 1 < line.size() ? line[b + 1] : 0;
        if (c0 == 'v' && IsBlank(c1))
            ++counts[0];
        else if (c0 == 'v' && c1 == 't')
            ++counts[1];
        else if (c0 == 'v' && c1 == 'n')
            ++counts[2];
        else if (c0 == 'f' && IsBlank(c1))
        {
            ++counts[3];
            cornerTokens += CountTokens(line.data() + b + 2, line.size() - (b + 2));
        }
    }
    s.vertices.reserve(counts[0]);
    s.uvs.reserve(counts[1]);
    s.normals.reserve(counts[2]);
    s.faces.reserve(counts[3]);
    s.corners.reserve(cornerTokens);
    source.Restart();
}

// The next statement into keyword and rest: its first line, then every line its trailing
// backslash continues to. 1 a statement, 0 the end of the file, -1 one too long.
int ZObjReadPass::NextStatement()
{
    constexpr int kLimit = ZVyxReaderObj::kMaxStatementLength;
    for (;;)
    {
        int got = source.Next(line, kLimit);
        if (got <= 0) return got;
        size_t p = 0;
        while (p < line.size() && IsBlank(line[p])) ++p;
        if (p == line.size()) continue;
        statement.assign(line.substr(p));
        TrimEnd(statement);
        while (!statement.empty() && statement.back() == '\\')
        {
            statement.back() = ' ';
            got = source.Next(line, kLimit);
            if (got < 0 || statement.size() + line.size() > static_cast<size_t>(kLimit)) return -1;
            if (got == 0) break;
            statement += line;
            TrimEnd(statement);
        }
        size_t k = 0;
        while (k < statement.size() && k < 20 && !IsBlank(statement[k])) ++k;
        keyword = std::string_view(statement.data(), k);
        size_t at = k;
        while (at < statement.size() && IsBlank(statement[at])) ++at;
        rest = statement.c_str() + at;
        return 1;
    }
}

bool ZObjReadPass::ReadStatements()
{
    for (;;)
    {
        const int got = NextStatement();
        if (got < 0) return Fail("statement too long");
        if (got == 0) return true;
        if (statement[0] == '#') continue;
        const ObjKeywordRow* row = nullptr;
        for (const ObjKeywordRow& candidate : kObjKeywords)
            if (candidate.keyword == keyword)
            {
                row = &candidate;
                break;
            }
        if (row)
        {
            if (!(this->*row->handle)()) return false;
        }
        else if (s.unsupported.emplace(ObjText(keyword), true).second)
        {
            // Each unknown keyword is reported once.
            Note({"Object not supported : ", exchangenames::UndeclaredToUtf8(ObjText(keyword).c_str()).c_str(), "\n"});
        }
    }
}

bool ZObjReadPass::Vertex()
{
    double v[5];
    const int n = ReadNumbers(rest, v, 5);
    if (n < 3) return Fail("a vertex needs three numbers");
    // Four numbers give w; six are a position and a colour, w stays 1.
    s.vertices.emplace_back(v[0], v[1], v[2], n == 4 ? v[3] : 1.0);
    return true;
}

bool ZObjReadPass::Normal()
{
    double v[3];
    if (ReadNumbers(rest, v, 3) < 3) return Fail("a normal needs three numbers");
    s.normals.emplace_back(v[0], v[1], v[2], 1.0);
    return true;
}

bool ZObjReadPass::TextureCoordinate()
{
    double v[3];
    const int n = ReadNumbers(rest, v, 3);
    if (n < 1) return Fail("a texture coordinate needs a number");
    s.uvs.emplace_back(v[0], n > 1 ? v[1] : 0.0);
    return true;
}

bool ZObjReadPass::ParameterVertex()
{
    double v[3];
    if (ReadNumbers(rest, v, 3) < 1) return Fail("a parameter vertex needs a number");
    return true;
}

bool ZObjReadPass::Face()
{
    // Corners: v, v/t, v//n or v/t/n; a vertex number of 0 or none drops the face. They go
    // straight into the read's corner list and are taken back when the face is dropped.
    const size_t first = s.corners.size();
    const char* statementEnd = statement.data() + statement.size();
    bool parsed = true;
    bool allNormals = true;
    const char* c = rest;
    while (*c && parsed)
    {
        while (IsBlank(*c)) ++c;
        if (!*c) break;
        // Numbers stop at the blank after them: the token is read in one pass, and its
        // end found from where the numbers stopped.
        long long parts[3] = {0, 0, 0};
        const char* end = c;
        parsed = ParseCornerNumbers(c, statementEnd, parts, &end);
        while (*end && !IsBlank(*end)) ++end;
        const ObjCorner corner{ZVyxReaderObj::ResolveObjIndex(parts[0], static_cast<int>(s.vertices.size())),
                               ZVyxReaderObj::ResolveObjIndex(parts[1], static_cast<int>(s.uvs.size())),
                               ZVyxReaderObj::ResolveObjIndex(parts[2], static_cast<int>(s.normals.size()))};
        if (parsed && corner.v >= 0)
        {
            s.corners.push_back(corner);
            if (corner.n < 0) allNormals = false;
        }
        c = end;
    }
    const size_t count = s.corners.size() - first;
    // A face left with fewer than three corners spans no plane: dropped.
    if (!parsed || count < 3)
    {
        s.corners.resize(first);
        return true;
    }
    if (!current)
    {
        const ObjText folded = FoldCase(currentName.c_str());
        auto it = s.groupIndex.find(folded);
        if (it == s.groupIndex.end())
        {
            ObjGroup* g = new ObjGroup();
            if (!g) return Fail("out of memory");
            g->name = currentName.c_str();
            s.groups.push_back(g);
            it = s.groupIndex.emplace(folded, static_cast<int>(s.groups.size()) - 1).first;
        }
        current = s.groups[it->second];
    }
    const bool textured = currentMaterial >= 0 && s.materials[currentMaterial].texture;
    current->faceIndex.push_back(static_cast<int>(s.faces.size()));
    s.faces.push_back(ObjFace{smoothing, currentMaterial, static_cast<int>(first), static_cast<int>(count), allNormals});
    current->cornerCount += count;
    if (!allNormals) current->allNormals = false;
    if (textured)
        current->someTextured = true;
    else
        current->allTextured = false;
    return true;
}

bool ZObjReadPass::Group()
{
    // OBJ declares no encoding: a name that is not UTF-8 is read as Windows-1252.
    currentName = exchangenames::UndeclaredToUtf8(rest).c_str();
    for (char& ch : currentName)
        if (IsBlank(ch)) ch = '_';
    if (currentName.empty()) currentName = "default";
    current = nullptr;
    return true;
}

bool ZObjReadPass::Smoothing()
{
    const char* e;
    int value = 0;
    if (ParseInt(rest, value, &e))
        smoothing = value;
    else if (strncmp(rest, "off", 3) == 0 && (rest[3] == '\0' || IsBlank(rest[3])))
        smoothing = 0;
    return true;
}

bool ZObjReadPass::UseMaterial()
{
    const char* e = rest;
    while (*e && !IsBlank(*e)) ++e;
    const ObjText name(rest, static_cast<size_t>(e - rest));
    if (name.empty()) return true;
    const ObjText folded = FoldCase(name.c_str());
    auto it = s.materialIndex.find(folded);
    if (it == s.materialIndex.end())
    {
        bool found = false;
        const ObjMaterialRef ref = ReadMaterial(name, found);
        if (!found)
        {
            Note({"Unable to read material \"", exchangenames::UndeclaredToUtf8(name.c_str()).c_str(), "\" in .mtl file\n"});
        }
        if (ref.texture) s.textureFound = true;
        s.materials.push_back(ref);
        it = s.materialIndex.emplace(folded, static_cast<int>(s.materials.size()) - 1).first;
    }
    currentMaterial = it->second;
    return true;
}

bool ZObjReadPass::MaterialLibrary()
{
    s.mtllib = true;
    bool ok = *rest != '\0';
    for (const char* w = rest; *w;)
    {
        while (IsBlank(*w)) ++w;
        const char* e = w;
        while (*e && !IsBlank(*e)) ++e;
        if (e == w) break;
        const ObjText name(w, static_cast<size_t>(e - w));
        w = e;
        const ZString path = ZVyxReaderObj::ResolveLibraryPath(r.mPath, name.c_str());
        FILE* f = path.IsEmpty() ? nullptr : fopen(path, "rb");
        ObjText text;
        if (f)
        {
            char block[1 << 16];
            size_t n;
            // A library larger than a statement limit times 64 is not one.
            while ((n = fread(block, 1, sizeof block, f)) > 0 &&
                   text.size() < (size_t(ZVyxReaderObj::kMaxStatementLength) << 6))
                text.append(block, n);
            fclose(f);
            if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3); // a byte-order mark
            s.libraries.push_back(std::move(text));
            IndexLibrary(s, static_cast<int>(s.libraries.size()) - 1);
        }
        else
            ok = false;
    }
    if (!ok) Note({"Unable to load material library\n"});
    return true;
}

bool ZObjReadPass::CurveType()
{
    const char* e = rest;
    while (*e && !IsBlank(*e)) ++e;
    std::string_view type(rest, static_cast<size_t>(e - rest));
    if (type == "rat")
    {
        surface.rational = true; // and stays so for the rest of the file
        while (IsBlank(*e)) ++e;
        const char* t = e;
        while (*e && !IsBlank(*e)) ++e;
        type = std::string_view(t, static_cast<size_t>(e - t));
    }
    static constexpr const char* kTypes[] = {"bmatrix", "bezier", "bspline", "cardinal", "taylor"};
    for (int i = 0; i < 5; ++i)
        if (type == kTypes[i]) surface.type = i + 1;
    return true;
}

bool ZObjReadPass::Degree()
{
    const char* e = rest;
    int degree = 0;
    if (ParseInt(e, degree, &e)) surface.uDegree = degree;
    if (ParseInt(e, degree, &e)) surface.vDegree = degree;
    return true;
}

bool ZObjReadPass::Curve()
{
    // Free-form curves are passed over up to their "end".
    int got;
    while ((got = NextStatement()) > 0 && keyword != "end")
    {
    }
    if (got < 0) return Fail("statement too long");
    return true;
}

bool ZObjReadPass::Surface()
{
    if (surface.type == 0) return Fail("a surface before any cstype");
    ObjSurface& surf = surface;
    surf.points.clear();
    surf.u.clear();
    surf.v.clear();
    const bool parsed = ParseSurfaceLine(rest, static_cast<int>(s.vertices.size()), surf);
    int got;
    while ((got = NextStatement()) > 0 && keyword != "end")
    {
        if (keyword == "parm" && (*rest == 'u' || *rest == 'v'))
        {
            ZHookVector<double>& list = *rest == 'u' ? surf.u : surf.v;
            const char* e = rest;
            while (*e && !IsBlank(*e)) ++e;
            const char* stop = e;
            for (double value = ParseDouble(e, &stop); stop != e; value = ParseDouble(e, &stop))
            {
                list.push_back(value);
                e = stop;
            }
        }
    }
    if (got < 0) return Fail("statement too long");
    // Only rational B-splines become surfaces; the other kinds are passed over quietly.
    if (surf.type != 3 || !surf.rational) return true;
    ZVyxMaterial* material = currentMaterial >= 0 ? s.materials[currentMaterial].material : nullptr;
    ZVyxTexture* texture = currentMaterial >= 0 ? s.materials[currentMaterial].texture : nullptr;
    ZVyxNurb* nurb = parsed ? BuildObjNurb(r.mManager, surf, s.vertices, material, texture) : nullptr;
    if (!nurb)
    {
        Note({"Surface skipped: its parameters do not match its control points\n"});
        return true;
    }
    ZVyxObjectName nodeName(currentName.c_str());
    r.mRenaming.Rename(nodeName);
    ZVyxNode* node = r.mManager->CreateNode(nodeName.GetCurrentName());
    if (!node)
    {
        r.mManager->DestroyNodeAttribute(nurb);
        return Fail("out of memory");
    }
    node->SetNodeAttribute(nurb);
    root->AddChild(node);
    return true;
}

// The scene: groups in name order (without regard to case), each a node with its mesh.
bool ZObjReadPass::BuildScene(bool referenceNode)
{
    ZVyxNode* parent = root;
    if (referenceNode)
    {
        ZString name = ExtractFileName(r.mPath, false);
        name += "_root";
        ZVyxNode* reference = r.mManager->CreateNode(exchangenames::UndeclaredToUtf8(name.Buffer()).c_str());
        if (!reference) return Fail("out of memory");
        root->AddChild(reference);
        parent = reference;
    }
    ZHookVector<int> order(s.groups.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return strcasecmp(s.groups[a]->name, s.groups[b]->name) < 0; });
    // The first control point of each vertex in the group being built; emptied again after each
    // group entry by entry, so that many groups over many vertices stay linear.
    ZHookVector<int> firstOf(s.vertices.size(), -1);
    for (int gi : order)
        if (!BuildGroup(*s.groups[gi], parent, firstOf)) return false;
    return true;
}

// Missing normals: one per face in smoothing group 0, one per vertex averaged over the faces of
// any other group.
void ZObjReadPass::FillMissingNormals(const ZHookVector<int>& faceOrder)
{
    ObjMap<int, int> slots;
    ObjMap<MadeNormalKey, int, MadeNormalKeyHash> madeNormals;
    ZHookVector<ZgeTVector> sums;
    ZHookVector<char> missing;
    size_t at = 0;
    while (at < faceOrder.size())
    {
        const int group = s.faces[faceOrder[at]].smoothing;
        size_t end = at;
        while (end < faceOrder.size() && s.faces[faceOrder[end]].smoothing == group) ++end;
        slots.clear();
        sums.clear();
        missing.clear();
        for (size_t i = at; i < end; ++i)
        {
            ObjFace& face = s.faces[faceOrder[i]];
            ObjCorner* c = s.corners.data() + face.first;
            const ZgeTVector fn = FaceNormal(s.vertices[c[0].v], s.vertices[c[1].v], s.vertices[c[2].v]);
            if (group == 0)
            {
                if (face.allNormals) continue;
                const auto made = madeNormals.emplace(MadeNormalKeyOf(fn), static_cast<int>(s.normals.size()));
                if (made.second) s.normals.push_back(fn);
                for (int k = 0; k < face.count; ++k) c[k].n = made.first->second;
                continue;
            }
            for (int k = 0; k < face.count; ++k)
            {
                auto slot = slots.emplace(c[k].v, static_cast<int>(sums.size()));
                if (slot.second)
                {
                    sums.emplace_back(0.0, 0.0, 0.0, 1.0);
                    missing.push_back(0);
                }
                const ZgeTVector& add = c[k].n >= 0 ? s.normals[c[k].n] : fn;
                for (int a = 0; a < 3; ++a) sums[slot.first->second][a] += add[a];
                if (c[k].n < 0) missing[slot.first->second] = 1;
            }
        }
        if (group != 0)
        {
            ZHookVector<int> made(sums.size(), -1);
            for (size_t i = at; i < end; ++i)
            {
                ObjFace& face = s.faces[faceOrder[i]];
                ObjCorner* c = s.corners.data() + face.first;
                for (int k = 0; k < face.count; ++k)
                {
                    if (c[k].n >= 0) continue;
                    const int slot = slots[c[k].v];
                    if (made[slot] < 0)
                    {
                        ZgeTVector n = sums[slot];
                        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                        if (length > 0.0)
                            for (int a = 0; a < 3; ++a) n[a] /= length;
                        s.normals.push_back(n);
                        made[slot] = static_cast<int>(s.normals.size()) - 1;
                    }
                    c[k].n = made[slot];
                }
            }
        }
        at = end;
    }
}

// Control points: one per distinct (vertex, texture coordinate, normal), faces walked by
// smoothing group, then in file order.
void ZObjReadPass::CollectPoints(const ObjGroup& g, ZHookVector<int>& firstOf, ObjGroupPoints& out)
{
    // Repeated triples are found through a chain per vertex: most vertices have a few entries.
    // A vertex in very many corners of different normals (a normal made per face for each of
    // them) would make its walk as long as the faces: once its chain passes kShortChain entries,
    // its triples are found by the whole triple instead, and its firstOf entry holds -2 - head.
    constexpr int kShortChain = 16;
    ZHookVector<int> nextOf;
    ObjMap<CornerKey, int, CornerKeyHash> crowded;
    ZHookVector<CornerKey>& points = out.points;
    ZHookVector<int>& pointUV = out.pointUV;
    // A group has at most one control point per corner: reserved at that bound, the lists
    // never move, and the pages past what is used are never touched.
    nextOf.reserve(g.cornerCount);
    points.reserve(g.cornerCount);
    pointUV.reserve(g.cornerCount);
    for (int fi : g.faceIndex)
    {
        const ObjFace& face = s.faces[fi];
        for (int k = 0; k < face.count; ++k)
        {
            ObjCorner& c = s.corners[face.first + k];
            const CornerKey key{c.v, c.t, c.n};
            const bool isCrowded = firstOf[c.v] < -1;
            const int head = isCrowded ? -2 - firstOf[c.v] : firstOf[c.v];
            int point = -1, walked = 0;
            if (isCrowded)
            {
                const auto it = crowded.find(key);
                if (it != crowded.end()) point = it->second;
            }
            else
                for (int e = head; e >= 0 && point < 0; e = nextOf[e], ++walked)
                    if (points[e].t == c.t && points[e].n == c.n) point = e;
            if (point < 0)
            {
                point = static_cast<int>(points.size());
                points.push_back(key);
                nextOf.push_back(head);
                if (isCrowded)
                    crowded.emplace(key, point);
                else if (walked >= kShortChain)
                    for (int e = point; e >= 0; e = nextOf[e]) crowded.emplace(points[e], e);
                firstOf[c.v] = isCrowded || walked >= kShortChain ? -2 - point : point;
                pointUV.push_back(c.t >= 0 ? out.uvCount++ : -1);
            }
            // The corner's numbers are not needed again: its point takes the vertex's place,
            // for the walk that adds the polygons (no list of a number per corner is made).
            c.v = point;
        }
    }
    for (const CornerKey& point : points) firstOf[point.v] = -1;
}

bool ZObjReadPass::BuildGroup(ObjGroup& g, ZVyxNode* parent, ZHookVector<int>& firstOf)
{
    // Faces by smoothing group, then in file order: the walk of both passes below.
    SortBySmoothing(s, g.faceIndex);
    const ZHookVector<int>& faceOrder = g.faceIndex;
    if (!g.allNormals) FillMissingNormals(faceOrder);
    ObjGroupPoints collected;
    CollectPoints(g, firstOf, collected);
    const ZHookVector<CornerKey>& points = collected.points;
    const ZHookVector<int>& pointUV = collected.pointUV;
    ZVyxMesh* mesh = r.mManager->CreateMesh();
    ZVyxObjectName nodeName(g.name);
    r.mRenaming.Rename(nodeName);
    ZVyxNode* node = r.mManager->CreateNode(nodeName.GetCurrentName());
    if (!mesh || !node || !mesh->InitControlPoints(static_cast<int>(points.size())) ||
        !mesh->ReservePolygons(static_cast<int>(g.faceIndex.size()), static_cast<int>(g.cornerCount)))
    {
        if (node) r.mManager->DestroyNode(node, false);
        if (mesh) r.mManager->DestroyNodeAttribute(mesh);
        return Fail("out of memory");
    }
    mesh->InitNormals(0);
    ZgeTVector* cp = mesh->GetControlPoints();
    ZVyxLayerElementNormal* normalElement = mesh->GetLayer(0)->GetNormals();
    ZDynamicArrayTemplate<ZgeTVector>& normalArray = normalElement->GetDirectArray();
    normalArray.SetCount(static_cast<int>(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
    {
        cp[i] = s.vertices[points[i].v];
        normalArray[static_cast<int>(i)] = points[i].n >= 0 ? s.normals[points[i].n] : ZgeTVector(0.0, 0.0, 0.0, 1.0);
    }
    mesh->InitMaterialIndices(s.mtllib ? eBY_POLYGON : eALL_SAME);
    // Corners without a texture coordinate in a mapped mesh share one (0, 0) entry.
    int noUV = -1;
    int* uvIndices = nullptr; // one per corner, written as the polygons are added
    if (collected.uvCount > 0)
    {
        for (int u : pointUV)
            if (u < 0) noUV = collected.uvCount;
        const int uvCount = collected.uvCount + (noUV >= 0 ? 1 : 0);
        mesh->InitTextureUVIndices(eBY_POLYGON_VERTEX);
        ZVyxLayerElementUV* uvElement = mesh->GetLayer(0)->GetOrCreateUVs();
        // Sized once and filled in place: every corner has an index.
        if (uvElement->GetIndexArray().SetCount(static_cast<int>(g.cornerCount)) != static_cast<int>(g.cornerCount))
        {
            r.mManager->DestroyNode(node, false);
            r.mManager->DestroyNodeAttribute(mesh);
            return Fail("out of memory");
        }
        uvIndices = uvElement->GetIndexArray().Data();
        // The distinct coordinates in the order of their points, straight from the read's list.
        ZDynamicArrayTemplate<ZgeVector2>& uvArray = uvElement->GetDirectArray();
        if (uvArray.SetCount(uvCount) != uvCount)
        {
            r.mManager->DestroyNode(node, false);
            r.mManager->DestroyNodeAttribute(mesh);
            return Fail("out of memory");
        }
        for (size_t i = 0; i < points.size(); ++i)
            if (pointUV[i] >= 0) uvArray[pointUV[i]] = s.uvs[points[i].t];
        if (noUV >= 0) uvArray[noUV] = ZgeVector2(0.0, 0.0);
    }
    // The mesh's materials and textures by their index in it, found by a lookup: a group may use
    // thousands of them.
    ObjMap<ZVyxMaterial*, int, std::hash<ZVyxMaterial*>> meshMaterials;
    ObjMap<ZVyxTexture*, int, std::hash<ZVyxTexture*>> meshTextures;
    ZVyxMaterial* lastMaterial = nullptr;
    ZVyxTexture* lastTexture = nullptr;
    int lastMaterialIndex = 0, lastTextureIndex = 0;
    if (g.someTextured)
    {
        mesh->InitTextureIndices(eBY_POLYGON);
        if (!g.allTextured)
        {
            ZVyxTexture* empty = r.mManager->CreateTexture("_empty_");
            if (empty)
            {
                empty->SetDefaultAlpha(0.0);
                mesh->AddTexture(empty, 0);
                meshTextures.emplace(empty, static_cast<int>(meshTextures.size()));
            }
        }
    }
    size_t walked = 0;
    for (int fi : faceOrder)
    {
        const ObjFace& face = s.faces[fi];
        int materialIndex = 0, textureIndex = 0;
        if (s.mtllib)
        {
            ZVyxMaterial* material = face.material >= 0 ? s.materials[face.material].material : nullptr;
            if (!material)
            {
                // Faces before any "usemtl" take a default material.
                if (!s.defaultMaterial) s.defaultMaterial = r.mManager->CreateMaterial("default");
                material = s.defaultMaterial;
            }
            // Runs of faces of one material are the rule: the last one's index answers them.
            if (material && material == lastMaterial)
                materialIndex = lastMaterialIndex;
            else if (material)
            {
                const auto mi = meshMaterials.emplace(material, static_cast<int>(meshMaterials.size()));
                if (mi.second) mesh->AddMaterial(material, 0);
                materialIndex = lastMaterialIndex = mi.first->second;
                lastMaterial = material;
            }
            else
                materialIndex = static_cast<int>(meshMaterials.size());
            ZVyxTexture* texture = face.material >= 0 ? s.materials[face.material].texture : nullptr;
            if (texture && texture == lastTexture)
                textureIndex = lastTextureIndex;
            else if (texture)
            {
                const auto ti = meshTextures.emplace(texture, static_cast<int>(meshTextures.size()));
                if (ti.second) mesh->AddTexture(texture, 0);
                textureIndex = lastTextureIndex = ti.first->second;
                lastTexture = texture;
            }
        }
        mesh->BeginPolygon(materialIndex, textureIndex, -1);
        for (int k = 0; k < face.count; ++k)
        {
            const int point = s.corners[face.first + k].v;
            ++walked;
            if (uvIndices) uvIndices[walked - 1] = pointUV[point] >= 0 ? pointUV[point] : noUV;
            mesh->AddPolygon(point);
        }
        mesh->EndPolygon();
    }
    node->SetNodeAttribute(mesh);
    if (s.textureFound) node->SetShadingMode(5);
    parent->AddChild(node);
    return true;
}

bool ZVyxReaderObj::Read(ZVyxScene* scene, ZStreamOptions* options)
{
    ZVyxNode* root = StartRead(scene, options, ZClassIdOf_ZStreamOptionsObj);
    if (!root) return false;
    const bool referenceNode =
        static_cast<ZStreamOptionsObj*>(options)->GetOptionValue(ZStreamOptionsObj::eCreateReferenceNode) == 1;
    // A refusal late in the file (after its materials, surfaces or groups were made) leaves
    // the caller's scene and manager as they were.
    ZVyxReadGuard made(mManager, scene);
    ZObjReadPass pass(*this, root);
    pass.SizeLists();
    return made.Keep(pass.ReadStatements() && pass.BuildScene(referenceNode));
}
} // namespace vyxplugins_200602
