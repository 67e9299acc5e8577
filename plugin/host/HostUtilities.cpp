/*
 * Answers questions about the host and the SDK: which formats can be read or written, what kind of
 * controller, object or modifier a node has, and how matrices pass between the two sides. The
 * functions keep no state of their own; a call asks the host or the format tables afresh. Queries
 * that test the node answer null, false or 0 for a missing one, but the transform functions and
 * ComputeBoneSize use it unchecked. The format lookups rest on the formats being registered first,
 * which the module's entry point does.
 */
#include "plugin/host/HostUtilities.h"
#include "plugin/common/VyxOrvLimbra.h"

#include "sdk/fcurve/ZFCurve.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/formats/vyx/ZVyxImporter.h"
#include "sdk/scene/ZVyxMesh.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace vyxplugins_200602
{
using orvhost::GetCOREInterface;
using orvhost::Point3;

namespace
{
// The formats File > Import lists, by descriptor id; the first is also the fallback of an index
// out of range. Without the Limbra add-on only the first is listed.
constexpr const char* kOfferedFormats[] = {"vyx-binary", "bvh", "htr", "asf", "amc"};

// The n-th offered format that a registered reader reads, or null.
const ZVyxFormatDescriptor* OfferedFormat(int n)
{
    // Formats without a reader are passed over without using up n: if bvh has none while
    // vyx-binary and htr do, n = 1 gives htr. A negative n runs further from 0 and ends in null.
    for (const char* id : kOfferedFormats) {
        const ZVyxFormatDescriptor* format = FindFormat(id);
        if (format && format->mReaderDescription && n-- == 0) return format;
    }
    return nullptr;
}
} // namespace

int GetImportExtensionCount()
{
    int count = 0;
    while (OfferedFormat(count))
        ++count;
    return IsLimbraBridgeAvailable() ? count : std::min(count, 1);
}

const char* GetExtensionByIndex(int index)
{
    const ZVyxFormatDescriptor* format = index >= 0 ? OfferedFormat(index) : nullptr;
    // The fallback does not ask for a reader, so -1 still gets an extension; an empty string means
    // the format is not registered.
    if (!format) format = FindFormat(kOfferedFormats[0]);
    return format ? format->mExtension : "";
}

int GetWriterRowOf(const char* id)
{
    // A null format ends the table, so rows have to be without gaps. The id is compared with case,
    // unlike the extension in GetWriterFormatIndex.
    for (int row = 0; const ZVyxFormatDescriptor* format = ZVyxExporter::GetWriterFormat(row); ++row)
        if (std::strcmp(format->mId, id) == 0) return row;
    return -1;
}

int GetReaderRowOf(const char* id)
{
    for (int row = 0; const ZVyxFormatDescriptor* format = ZVyxImporter::GetReaderFormat(row); ++row)
        if (std::strcmp(format->mId, id) == 0) return row;
    return -1;
}

bool GetWriterFormatIndex(const char* fileName, int& index)
{
    index = 0;
    // The last dot counts, so "walk.old.vyx" is looked up as "vyx"; a null name is handled as one
    // without a dot.
    const char* dot = fileName ? std::strrchr(fileName, '.') : nullptr;
    if (!dot) return false;
    // Every registered writer row, in table order: the first with the extension is taken.
    for (int row = 0; const ZVyxFormatDescriptor* format = ZVyxExporter::GetWriterFormat(row); ++row)
        if (format->mExtension && strcasecmp(format->mExtension, dot + 1) == 0) {
            index = row;
            return true;
        }
    index = -1;
    return false;
}

Control* GetEffectiveTMController(INode* node)
{
    Control* c = node ? node->GetTMController() : nullptr;
    if (!c) return nullptr;
    // A controller that offers the Limbra interface may hold another. That inner one is preferred,
    // and the outer one is returned when there is none, so null means the node or its controller
    // is missing.
    if (auto* limbra = static_cast<ILimbraNode*>(c->GetInterface(kLimbraNodeInterface)))
        if (Control* inner = limbra->GetController()) return inner;
    return c;
}

bool IsLimbraNode(INode* node)
{
    Control* c = node ? node->GetTMController() : nullptr;
    auto* limbra = c ? static_cast<ILimbraNode*>(c->GetInterface(kLimbraNodeInterface)) : nullptr;
    // Having the interface is not enough: a state of 0 counts as not being a Limbra node.
    return limbra && limbra->GetState() != 0;
}

namespace
{
ILimbraRig* RigOf(INode* node)
{
    Control* c = node ? node->GetTMController() : nullptr;
    return c ? static_cast<ILimbraRig*>(c->GetInterface(kLimbraRigInterface)) : nullptr;
}
} // namespace

void BeginLimbraRig(INode* node)
{
    if (ILimbraRig* rig = RigOf(node)) rig->Begin(node);
}

void EndLimbraRig(INode* node)
{
    if (ILimbraRig* rig = RigOf(node)) rig->End(node);
}

bool IsWalkonController(Control* controller)
{
    if (!controller) return false;
    Class_ID id = controller->ClassID();
    return id == Class_ID{0x9154, 0} || id == Class_ID{0x9156, 0} || id == Class_ID{0x3011, 0};
}

bool IsNurbsObject(INode* node, TimeValue)
{
    orvhost::HostObject* o = node ? node->GetObjectRef() : nullptr;
    // The world state runs the modifier stack down to its base object.
    while (o && o->SuperClassID() == 2)
        o = static_cast<orvhost::DerivedObject*>(o)->GetBaseObject();
    return o && o->SuperClassID() == 0x10 && o->ClassID() == kNurbsSurfaceClass;
}

Modifier* FindModifier(INode* node, Class_ID id)
{
    orvhost::HostObject* o = node ? node->GetObjectRef() : nullptr;
    // Looks in the outermost derived object only: modifiers of one nested below it are not found,
    // though IsNurbsObject goes through such nesting. The first match in index order is returned.
    if (!o || o->SuperClassID() != 2) return nullptr;
    auto* derived = static_cast<orvhost::DerivedObject*>(o);
    for (int i = 0; i < derived->NumModifiers(); ++i)
        if (derived->GetModifier(i)->ClassID() == id) return derived->GetModifier(i);
    return nullptr;
}

int GetModifierCount(INode* node)
{
    orvhost::HostObject* o = node ? node->GetObjectRef() : nullptr;
    if (!o || o->SuperClassID() != 2) return 0;
    return static_cast<orvhost::DerivedObject*>(o)->NumModifiers();
}

bool IsMorphInstalled()
{
    return GetCOREInterface()->GetDllDir().FindClassEntry(0x810, kMorphModifierClass) != nullptr;
}

bool IsWalkonInstalled()
{
    return GetCOREInterface()->GetDllDir().FindClassEntry(0x1020, kWalkonAddOnClass) != nullptr;
}

bool IsHostEdition(int n)
{
    int app = GetCOREInterface()->GetAppID();
    return (n == 0 && app == 1) || (n == 1 && app == 2);
}

void HostToZgeMatrix(vyxplugins_200602_ZBaselib::ZgeMatrix& out, const Matrix3& m)
{
    // Host rows hold three numbers, the fourth row being the translation; the added column 0, 0,
    // 0, 1 makes the 4x4 matrix affine.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c)
            out.Set(r, c, double(m.m[r][c]));
        out.Set(r, 3, r == 3 ? 1.0 : 0.0);
    }
}

void ZgeToHostMatrix(Matrix3& out, const vyxplugins_200602_ZBaselib::ZgeMatrix& m)
{
    // Drops the fourth column, so a matrix with anything but 0, 0, 0, 1 there loses information,
    // and doubles are narrowed to float.
    for (int r = 0; r < 4; ++r)
        out.SetRow(r, Point3(float(m.Get(r, 0)), float(m.Get(r, 1)), float(m.Get(r, 2))));
}

void GetObjectOffsetTransform(INode* node, Matrix3& out)
{
    out.IdentityMatrix();
    out.PreTranslate(node->objOffsetPos);
    out.PreRotate(node->objOffsetRot);
    out.Scale(node->objOffsetScale);
}

Matrix3 GetLocalTransform(INode* node, TimeValue t)
{
    INode* parent = node->GetParentNode();
    Matrix3 parentTm = parent ? parent->GetNodeTM(t) : Matrix3();
    // Points are row vectors, so world = local * parent and the parent's inverse goes on the
    // right.
    return node->GetNodeTM(t) * orvhost::Inverse(parentTm);
}

Matrix3 RemoveScale(const Matrix3& m)
{
    orvhost::AffineParts parts;
    orvhost::decomp_affine(m, &parts);
    Matrix3 out;
    // Only the rotation and translation parts are put back, so a mirrored matrix also loses its
    // flip.
    parts.q.MakeMatrix(out);
    out.SetTrans(parts.t);
    return out;
}

Matrix3 GetLocalTransformWithoutScale(INode* node, TimeValue t)
{
    INode* parent = node->GetParentNode();
    Matrix3 parentTm = parent ? parent->GetNodeTM(t) : Matrix3();
    // The scales go before the division, so the offset stays in world lengths: with a parent at
    // the origin scaled by 2 and a child at x = 10, this gives 10 where GetLocalTransform gives 5.
    return RemoveScale(node->GetNodeTM(t)) * orvhost::Inverse(RemoveScale(parentTm));
}

float ComputeBoneSize(INode* node, float scaleX)
{
    Control* c = GetEffectiveTMController(node);
    INode* other = nullptr;
    // The other end is the first child that has a controller, else the parent, else the origin.
    for (int i = 0; i < node->NumberOfChildren() && !other; ++i)
        if (GetEffectiveTMController(node->GetChildNode(i))) other = node->GetChildNode(i);
    if (!other) other = node->GetParentNode();
    Matrix3 p = node->GetNodeTM(0);
    if (IsWalkonController(c)) p = RemoveScale(p);
    Matrix3 q = other ? other->GetNodeTM(0) : Matrix3();
    if (other && IsWalkonController(GetEffectiveTMController(other))) q = RemoveScale(q);
    // Seven percent of the distance at time 0, times 100: 10 units apart with scaleX 1 gives 70.
    return (p.GetTrans() - q.GetTrans()).Length() * 0.07f * scaleX * 100.0f;
}

int GetLargestPolygonSize(const ZVyxMesh& mesh)
{
    int largest = 0;
    for (int i = 0; i < mesh.GetPolygonCount(); ++i)
        if (mesh.GetPolygonSize(i) > largest) largest = mesh.GetPolygonSize(i);
    return largest;
}

void SetCurveColorByIndex(vyxplugins_200602_ZFCurve::ZFCurve& curve, int index)
{
    static constexpr float kColors[20][3] = {
        {1.0f, 0, 0},        {0, 1.0f, 0},         {0, 0, 1.0f},        {1.0f, 1.0f, 0},
        {0, 1.0f, 1.0f},     {1.0f, 0, 1.0f},      {0.47f, 0, 0},       {0.3f, 0.61f, 0},
        {0.51f, 0.75f, 1.0f}, {1.0f, 0.49f, 0},    {0.57f, 0, 1.0f},    {1.0f, 0.78f, 1.0f},
        {0, 0.35f, 0},       {1.0f, 0.98f, 0.61f}, {0.65f, 0.49f, 0.31f}, {0.8f, 0.8f, 0.8f},
        {0.78f, 1.0f, 0.61f}, {1.0f, 0.86f, 0.73f}, {0.37f, 0, 0.37f},  {0.65f, 0.65f, 0}};
    // The remainder keeps the sign of index: 23 gives 3, and -1 gives -1, which becomes 19.
    int i = index % 20;
    if (i < 0) i += 20; // not expected; keeps the table read in bounds
    curve.SetColor(kColors[i]);
}

int FindPointerInArray(const PointerRecord* const* records, int count, const void* value)
{
    if (!records) return -1;
    // Null entries are stepped over; a null value matches a record whose key is null, not an empty
    // entry.
    for (int i = 0; i < count; ++i)
        if (records[i] && records[i]->key == value) return i;
    return -1;
}
} // namespace vyxplugins_200602
