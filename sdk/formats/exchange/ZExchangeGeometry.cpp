/*
 * Turns a node's geometry into plain points and numbers for text output, and reads numbers back
 * from text. A ZExchangeMesh picks or makes the mesh and copies its points; BakeDeformations then
 * runs the copies through the shape step and after it the link step, which builds global matrices
 * from the nodes' default transforms. The formatting and parsing functions keep no state and rest
 * on to_chars and from_chars, which ignore the locale.
 */
#include "sdk/formats/exchange/ZExchangeGeometry.h"

#include "sdk/scene/ZVyxGeometryConverter.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNurb.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxShape.h"

#include <charconv>
#include <climits>
#include <cstring>

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZgeMatrixMultiply;
using vyxplugins_200602_ZBaselib::ZgeMatrixTransformPoint;

// A node without a usable attribute leaves the mesh null and both arrays empty, so callers must
// test GetMesh first.
ZExchangeMesh::ZExchangeMesh(ZVyxSdkManager* manager, ZVyxNode* node, bool triangulate) : mManager(manager)
{
    ZVyxNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
    const int type = attribute ? attribute->GetAttributeType() : -1;
    if (type != ZVyxNodeAttribute::eMESH && type != ZVyxNodeAttribute::eNURB && type != ZVyxNodeAttribute::ePATCH)
        return;
    if (type == ZVyxNodeAttribute::eMESH && !triangulate)
        mMesh = static_cast<ZVyxMesh*>(attribute);
    else if (ZVyxGeometryConverter* converter = manager->CreateGeometryConverter())
    {
        // The converter makes new geometry; the node keeps its own.
        if (type == ZVyxNodeAttribute::eMESH)
            mMesh = converter->TriangulateMesh(static_cast<ZVyxMesh*>(attribute));
        else if (type == ZVyxNodeAttribute::eNURB)
            mMesh = converter->TriangulateNurb(static_cast<ZVyxNurb*>(attribute));
        else
            mMesh = converter->TriangulatePatch(static_cast<ZVyxPatch*>(attribute));
        // Only a mesh made here is owned; the node's own mesh must survive the destructor.
        mOwned = mMesh != nullptr;
        manager->DestroyGeometryConverter(converter);
    }
    if (!mMesh) return;
    mSource = static_cast<ZVyxGeometry*>(attribute);
    mPoints = mMesh->GetControlPointArray();
    // Normals are taken only when layer 0 has exactly one per control point, because later steps
    // pair normal j with point j: 8 points with 24 normals give none.
    const ZgeTVector* normals = mMesh->GetNormals();
    ZVyxLayer* layer = mMesh->GetLayer(0);
    if (normals && layer && layer->GetNormals() &&
        layer->GetNormals()->GetDirectArray().GetCount() == mPoints.GetCount())
        mNormals = layer->GetNormals()->GetDirectArray();
}

ZExchangeMesh::~ZExchangeMesh()
{
    if (mOwned) mManager->DestroyNodeAttribute(mMesh);
}

void ZExchangeMesh::BakeDeformations(const ZgeAffineMatrix& g)
{
    // mSource is set whenever mMesh is, so the one null test covers both.
    if (!mMesh || (mSource->GetShapeCount() == 0 && mMesh->GetLinkCount() == 0)) return;
    const int n = mPoints.GetCount();
    const bool withNormals = mNormals.GetCount() == n && n > 0;
    ZDynamicArrayTemplate<ZgeTVector> tips{256};
    if (withNormals)
    {
        if (tips.SetCount(n) != n) return;
        for (int j = 0; j < n; ++j)
        {
            tips[j] = mPoints[j];
            for (int c = 0; c < 3; ++c) tips[j][c] += mNormals[j][c];
        }
    }
    // Shapes go before links, so that the link matrices act on points already blended.
    if (mSource->GetShapeCount() > 0)
    {
        ApplyShapeDeformation(mSource, mPoints.Data(), n);
        if (withNormals) ApplyShapeDeformation(mSource, tips.Data(), n);
    }
    if (mMesh->GetLinkCount() > 0)
    {
        ApplyLinkDeformation(g, mMesh, mPoints.Data(), n);
        // Point j and tip j go through the same blend of matrices, so its translation cancels when
        // the point is subtracted from the tip.
        if (withNormals) ApplyLinkDeformation(g, mMesh, tips.Data(), n);
    }
    if (withNormals)
        for (int j = 0; j < n; ++j)
            for (int c = 0; c < 3; ++c) mNormals[j][c] = tips[j][c] - mPoints[j][c];
}

void ApplyShapeDeformation(ZVyxGeometry* geometry, ZgeTVector* points, int n)
{
    if (!points || n <= 0) return;
    // Deltas are measured from the unchanged points and summed in this copy, so the order of the
    // shapes does not matter.
    ZDynamicArrayTemplate<ZgeTVector> copy{256};
    if (copy.SetCount(n) != n) return;
    for (int j = 0; j < n; ++j) copy[j] = points[j];
    for (int s = 0; s < geometry->GetShapeCount(); ++s)
    {
        ZVyxShape* shape = geometry->GetShape(s);
        const ZgeTVector* target = shape ? shape->GetControlPoints() : nullptr;
        // A shape of another point count cannot be blended point by point.
        if (!target || shape->GetControlPointCount() != n) continue;
        // A channel holds its shape's weight in percent.
        const double w = geometry->GetDefaultShapeChannel(s) * 0.01;
        // With a channel of 25, w is 0.25: a coordinate of 2 whose target is 6 gains 1 and becomes
        // 3.
        for (int j = 0; j < n; ++j)
            for (int c = 0; c < 4; ++c) copy[j][c] += (target[j][c] - points[j][c]) * w;
    }
    for (int j = 0; j < n; ++j) points[j] = copy[j];
}

ZgeAffineMatrix ComputeDefaultLocalMatrix(ZVyxNode* node)
{
    ZgeAffineMatrix m;
    m.SetT(node->GetDefaultLclTranslation());
    m.SetR(node->GetDefaultLclRotation());
    m.SetS(node->GetDefaultLclScaling());
    return m;
}

ZgeAffineMatrix ComputeDefaultGlobalMatrix(ZVyxNode* node)
{
    // Iterative, so that a deep hierarchy costs no stack.
    ZgeAffineMatrix m = ComputeDefaultLocalMatrix(node);
    // Each parent multiplies from the left, so the node's own transform acts first. A child at x =
    // 1 under a parent at x = 10 with scale 2 ends at 10 + 2 * 1 = 12.
    for (ZVyxNode* p = node->GetParent(); p; p = p->GetParent()) m = ComputeDefaultLocalMatrix(p) * m;
    return m;
}

// Builds one matrix per point from the links that weigh it, then transforms each point once. The
// first link's mode governs all links. If the work arrays cannot be sized, the points stay as they
// were.
void ApplyLinkDeformation(const ZgeAffineMatrix& g, ZVyxGeometry* geometry, ZgeTVector* points, int n)
{
    if (!points || n <= 0 || geometry->GetLinkCount() == 0) return;
    ZVyxLink* first = geometry->GetLink(0);
    const int mode = first ? first->GetLinkMode() : 0;
    struct Acc
    {
        double m[16];
    };
    ZDynamicArrayTemplate<Acc> acc{256};
    ZDynamicArrayTemplate<double> wsum{256};
    if (acc.SetCount(n) != n || wsum.SetCount(n) != n) return;
    for (int j = 0; j < n; ++j)
    {
        std::memset(acc[j].m, 0, sizeof acc[j].m);
        // Additive links are multiplied onto the matrix, so it starts as identity (elements 0, 5,
        // 10 and 15); the other modes sum into zeros.
        if (mode == ZVyxLink::eADDITIVE)
            for (int d = 0; d < 4; ++d) acc[j].m[d * 5] = 1.0;
        wsum[j] = 0.0;
    }
    for (int l = 0; l < geometry->GetLinkCount(); ++l)
    {
        ZVyxLink* link = geometry->GetLink(l);
        if (!link || !link->GetLink()) continue;
        ZgeAffineMatrix t, p;
        if (mode == ZVyxLink::eADDITIVE && link->GetAssociateModel())
        {
            // t and p must describe the same model, t at binding and p now: the associate model
            // here, the deformed node itself otherwise.
            t = link->GetTransformAssociateModelMatrix();
            p = ComputeDefaultGlobalMatrix(link->GetAssociateModel());
        }
        else
        {
            t = link->GetTransformMatrix();
            p = g;
        }
        const ZgeAffineMatrix tl = link->GetTransformLinkMatrix();
        const ZgeAffineMatrix b = ComputeDefaultGlobalMatrix(link->GetLink());
        // Equals p⁻¹ * b * tl⁻¹ * t: from the model's space at binding into the link's space, then
        // out through the link's present position and back into the model's present space. When
        // nothing has moved since binding, b equals tl and p equals t, and the result is identity.
        const ZgeAffineMatrix d = (b.Inverse() * p).Inverse() * (tl.Inverse() * t);
        const int count = link->GetControlPointIndicesCount();
        const int* indices = link->GetControlPointIndices();
        const double* weights = link->GetControlPointWeights();
        for (int k = 0; k < count; ++k)
        {
            const int j = indices[k];
            const double w = weights[k];
            // Indices come from the link and may lie outside the n points given; such entries are
            // skipped.
            if (j < 0 || j >= n || w == 0.0) continue;
            double m[16];
            for (int e = 0; e < 16; ++e) m[e] = d.GetConstData()[e] * w;
            if (mode == ZVyxLink::eADDITIVE)
            {
                // Blends the link's matrix with identity: at w = 0.25 the point gets a quarter of
                // the link's motion and keeps three quarters of its place. Links then compose in
                // index order.
                for (int e = 0; e < 4; ++e) m[e * 5] += 1.0 - w;
                double product[16];
                ZgeMatrixMultiply(product, m, acc[j].m);
                std::memcpy(acc[j].m, product, sizeof product);
                // In this mode the sum is only a mark that the point was touched, for the test in
                // the last loop.
                wsum[j] = 1.0;
            }
            else
            {
                for (int e = 0; e < 16; ++e) acc[j].m[e] += m[e];
                wsum[j] += w;
            }
        }
    }
    for (int j = 0; j < n; ++j)
    {
        // A point no link weighs keeps its place; without this test its zero matrix would move it
        // to the origin, and normalising would divide by zero.
        if (wsum[j] == 0.0) continue;
        ZgeTVector q(0.0, 0.0, 0.0, 0.0);
        ZgeMatrixTransformPoint(q.mData, acc[j].m, points[j].mData);
        // With weights 0.5 and 0.25 the sum is 0.75: eNORMALIZE divides by it, while eTOTAL1 fills
        // the missing 0.25 with the undeformed point.
        if (mode == ZVyxLink::eNORMALIZE)
            for (int c = 0; c < 3; ++c) q[c] /= wsum[j];
        else if (mode == ZVyxLink::eTOTAL1)
            for (int c = 0; c < 3; ++c) q[c] += points[j][c] * (1.0 - wsum[j]);
        // The affine product leaves w alone: the point keeps its own.
        q[3] = points[j][3];
        points[j] = q;
    }
}

// Appends to out without clearing it. The root must not be null, as it is dereferenced at once.
void CollectNodesBelow(ZVyxNode* root, ZDynamicArrayTemplate<ZVyxNode*>& out)
{
    ZDynamicArrayTemplate<ZVyxNode*> stack{64};
    stack.Add(root);
    while (stack.GetCount() > 0)
    {
        ZVyxNode* node = stack.TakeAt(stack.GetCount() - 1);
        out.Add(node);
        // Children are pushed last to first, so that child 0 is taken next and its whole subtree
        // comes out before child 1.
        for (int c = node->GetChildCount() - 1; c >= 0; --c) stack.Add(node->GetChild(c));
    }
}

size_t FormatFixed(char* out, size_t size, double value)
{
    if (size == 0) return 0;
    if (value == 0.0) value = 0.0; // no "-0.000000"
    // One byte is held back for the terminator, which to_chars does not write.
    const std::to_chars_result r = std::to_chars(out, out + size - 1, value, std::chars_format::fixed, 6);
    if (r.ec != std::errc())
    {
        // When the number does not fit, the text becomes "0", or empty if there is room for the
        // terminator alone.
        out[0] = '0';
        out[1 < size ? 1 : 0] = '\0';
        return size > 1 ? 1 : 0;
    }
    *r.ptr = '\0';
    return static_cast<size_t>(r.ptr - out);
}

void PutFixed(FILE* f, double value)
{
    // The longest finite double takes 317 characters here: a sign, 309 digits, the point and six
    // decimals.
    char text[400];
    FormatFixed(text, sizeof text, value);
    fputs(text, f);
}

void PutInt(FILE* f, long long value)
{
    // A long long needs at most 20 characters with its sign, so the conversion cannot run out of
    // room.
    char text[32];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, value);
    *r.ptr = '\0';
    fputs(text, f);
}

void PutTriple(FILE* f, const char* key, double a, double b, double c)
{
    // No blank is written after the key, so the key must bring its own separator.
    fputs(key, f);
    PutFixed(f, a);
    fputc(' ', f);
    PutFixed(f, b);
    fputc(' ', f);
    PutFixed(f, c);
    fputc('\n', f);
}

namespace
{
// A plain decimal ("-12.375": no exponent, at most 15 digits) whose digits fit a double
// exactly: one division by an exact power of ten rounds it correctly, the same double as
// the full parser gives. Null for anything else, which the full parser reads.
const char* ParsePlainDecimal(const char* p, double& value)
{
    // Indexed by the number of fraction digits, which the 15-digit limit below keeps inside the
    // table.
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                         1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = *p == '-';
    if (negative) ++p;
    unsigned long long digits = 0;
    int count = 0, fraction = 0;
    while (*p >= '0' && *p <= '9')
    {
        // A long run of digits may wrap this unsigned value; that does no harm, as the count then
        // exceeds 15 and the result is dropped.
        digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
        ++count;
    }
    if (*p == '.')
    {
        ++p;
        while (*p >= '0' && *p <= '9')
        {
            digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
            ++count;
            ++fraction;
        }
    }
    // Past 15 digits, with an exponent or a name (inf, nan) the full parser decides.
    if (count == 0 || count > 15 || *p == 'e' || *p == 'E' || (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'))
        return nullptr;
    // "-12.375" gives digits 12375 and fraction 3, so 12375 / 1000 = 12.375, and the sign is put
    // on last.
    const double magnitude = static_cast<double>(digits) / kPowers[fraction];
    value = negative ? -magnitude : magnitude;
    return p;
}
} // namespace

double ParseDouble(const char* text, const char** end)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    // from_chars accepts no leading plus sign, so it is stepped over here.
    const char* start = *p == '+' ? p + 1 : p;
    double value0 = 0.0;
    if (const char* fast = ParsePlainDecimal(start, value0))
    {
        *end = fast;
        return value0;
    }
    double value = 0.0;
    // A number ends at the first blank: scanning the whole rest of a line for each number
    // would make a line's numbers quadratic.
    const char* stop = start;
    while (*stop && *stop != ' ' && *stop != '\t') ++stop;
    const std::from_chars_result r = std::from_chars(start, stop, value);
    if (r.ec == std::errc::result_out_of_range)
    {
        // Too large or too small for a double: taken as read up to its end, value 0.
        *end = r.ptr;
        return 0.0;
    }
    if (r.ec != std::errc())
    {
        *end = text;
        // end goes back to the start of text, before any skipped blanks, so a caller detects "no
        // number" by end == text.
        return 0.0;
    }
    *end = r.ptr;
    return value;
}

// Stops at the first character that is not a digit, so "7/12" gives 7 with end at the slash. A
// number past the int range, such as 2147483648, fails with end at text and value unchanged,
// whereas ParseDouble steps over one out of its range.
bool ParseInt(const char* text, int& value, const char** end)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '+') ++p;
    const std::from_chars_result r = std::from_chars(p, p + std::strlen(p), value);
    *end = r.ec == std::errc() ? r.ptr : text;
    return r.ec == std::errc();
}
} // namespace vyxplugins_200602
