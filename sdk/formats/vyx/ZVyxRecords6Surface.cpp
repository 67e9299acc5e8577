// NURBS and patch fields of a VYX 6 or VYX 5 model record and the "Shape" records of a geometry,
// written and read side by side. Counts from a file size nothing that the file's own values do not back.
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/formats/vyx/ZVyxWriter5.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxGeometryConverter.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNurb.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxShape.h"

#include <cstdint>
#include <strings.h>
#include <type_traits>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Moves NURBS surfaces, patches and shapes between scene objects and named fields. On writing,
// points go through the geometry's pivot, and the same surface writers serve both forms, the VYX 5
// one being chosen by passing its writer. On reading, the values in "Points" are counted before
// "Dimensions" may size the grid, and points and knots are filled only once that grid exists.
// Layers, links and shapes follow last, because a shape is stored as changes to points and normals
// that the geometry must already hold.
const char* const kPatchTypeNames[] = {"Bezier", "BezierQuadric", "Cardinal", "BSpline", "Linear"};
// Surface grids up to this many points are made even when the file holds fewer points (they stay
// zero); beyond it a grid is made only as large as the points the file holds.
constexpr int64_t kSurfaceGridWithoutPoints = 65536;
// No modelling tool makes NURBS of a higher order; a larger one is damage that would size the
// knot vectors.
constexpr int kMaxNurbOrder = 1024;

// Any type other than periodic or closed is written as "Open".
const char* NurbFormName(int type)
{
    return type == ZVyxNurb::ePERIODIC ? "Periodic" : type == ZVyxNurb::eCLOSED ? "Closed" : "Open";
}

// The point is a row vector: rows 0 to 2 of the matrix turn and scale it, row 3 moves it. With
// identity rows and a row 3 of (10, 0, 0), the point (1, 2, 3) becomes (11, 2, 3). The fourth
// component of the input is not used and that of the result stays 0.
ZgeTVector ThroughPivot(const ZgeAffineMatrix& pivot, const ZgeTVector& p)
{
    ZgeTVector out(0.0, 0.0, 0.0, 0.0);
    for (int c = 0; c < 3; ++c)
        out.mData[c] = p.mData[0] * pivot.Get(0, c) + p.mData[1] * pivot.Get(1, c) +
                       p.mData[2] * pivot.Get(2, c) + pivot.Get(3, c);
    return out;
}

void WriteSurfaceInts(IVyxObject* file, const char* name, int a, int b)
{
    file->FieldWriteBegin(name);
    file->FieldWriteI(a);
    file->FieldWriteI(b);
    file->FieldWriteEnd();
}

// The first normal layer's normals when they map one to one onto the control points.
const ZVyxLayerElementNormal* PointNormals(const ZVyxLayerContainer* geometry, int points)
{
    const ZVyxLayer* layer = geometry->GetLayerByType(0, eNORMAL);
    const ZVyxLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
    // All three conditions together let a control point's index serve as the index of its normal;
    // otherwise the caller gets null and writes zeros.
    if (!normals || normals->GetMappingMode() != eBY_VERTICE || normals->GetReferenceMode() != eDIRECT ||
        normals->GetDirectArray().GetCount() != points)
        return nullptr;
    return normals;
}

// "SurfaceDisplay" (mode and steps), then "Step", whose steps win.
template <class Surface> void ReadSurfaceDisplay(IVyxObject* file, Surface* surface)
{
    if (file->FieldReadBegin("SurfaceDisplay"))
    {
        surface->SetSurfaceMode(file->FieldReadI());
        // Read into variables in one declaration, which runs left to right. As two arguments of
        // one call the reads could run in either order and swap u and v.
        const int u = file->FieldReadI(), v = file->FieldReadI();
        surface->SetStep(u, v);
        file->FieldReadEnd();
    }
    if (file->FieldReadBegin("Step"))
    {
        const int u = file->FieldReadI(), v = file->FieldReadI();
        surface->SetStep(u, v);
        file->FieldReadEnd();
    }
}

// Whether a grid of u x v points may be made: every side and the product (in 64 bits) within
// the points the file holds, or within the small grids made regardless.
bool SurfaceGridBacked(int u, int v, int64_t pointsInFile)
{
    if (u < 0 || v < 0) return false;
    // A 256 x 256 grid (65536 points) passes even when the file holds no points; a 300 x 300 grid
    // passes only when the file holds at least 90000.
    const int64_t limit = pointsInFile > kSurfaceGridWithoutPoints ? pointsInFile : kSurfaceGridWithoutPoints;
    // The sides are tested as well as the product, since a side of 0 makes the product 0 however
    // large the other side is. The product is taken in 64 bits because two sides of 65536 would
    // already overflow an int.
    return int64_t(u) <= limit && int64_t(v) <= limit && int64_t(u) * int64_t(v) <= limit;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Writing

void ZVyxWriterVyx6::WriteNurb(ZVyxNode* node, ZVyxWriterVyx* vyx5)
{
    // The cast is unchecked: the caller must pass a node whose attribute is a NURBS.
    auto* own = static_cast<ZVyxNurb*>(node->GetNodeAttribute());
    ZVyxNurb* nurb = own;
    if (own->IsFlipped())
        if (ZVyxGeometryConverter* converter = mManager->CreateGeometryConverter())
        {
            // The copy is written; the scene's NURBS stays as it is.
            if (ZVyxNurb* flipped = converter->FlipNurb(own, own->GetApplyFlipUV(), own->GetApplyFlipLinks()))
                nurb = flipped;
            // The converter goes at once, while the flipped copy lives on until the end of the
            // method.
            mManager->DestroyGeometryConverter(converter);
        }
    ZgeAffineMatrix pivot;
    nurb->GetPivot(pivot);
    const int points = nurb->GetControlPointCount();
    // Without control points no field is written at all, but a flipped copy still has to be
    // destroyed below.
    if (points > 0)
    {
        // Records of version 100 read "Closed" as periodic: a VYX 5 file with a closed direction
        // says 200 so that the surface comes back closed.
        const bool closed = nurb->GetNurbUType() == ZVyxNurb::eCLOSED || nurb->GetNurbVType() == ZVyxNurb::eCLOSED;
        if (vyx5)
        {
            mFile->FieldWriteNamedS("Type", "Nurb");
            vyx5->WriteGeometryCommon(nurb);
        }
        mFile->FieldWriteNamedI("NurbVersion", vyx5 && !closed ? 100 : 200);
        mFile->FieldWriteBegin("SurfaceDisplay");
        mFile->FieldWriteI(nurb->GetSurfaceMode());
        mFile->FieldWriteI(nurb->GetUStep());
        mFile->FieldWriteI(nurb->GetVStep());
        mFile->FieldWriteEnd();
        WriteSurfaceInts(mFile, "NurbOrder", nurb->GetUOrder(), nurb->GetVOrder());
        WriteSurfaceInts(mFile, "Dimensions", nurb->GetUCount(), nurb->GetVCount());
        WriteSurfaceInts(mFile, "Step", nurb->GetUStep(), nurb->GetVStep());
        mFile->FieldWriteBegin("Form");
        mFile->FieldWriteS(NurbFormName(nurb->GetNurbUType()));
        mFile->FieldWriteS(NurbFormName(nurb->GetNurbVType()));
        mFile->FieldWriteEnd();
        // Four values per point, the layout ReadNurb relies on when it compares the value count
        // with four times the grid.
        mFile->FieldWriteBegin("Points");
        for (int i = 0; i < points; ++i)
        {
            const ZgeTVector p = ThroughPivot(pivot, nurb->GetControlPoints()[i]);
            for (int c = 0; c < 3; ++c)
                mFile->FieldWriteD(p.mData[c]);
            mFile->FieldWriteD(1.0);
        }
        mFile->FieldWriteEnd();
        // Serves the integer multiplicities and the floating-point knots alike. A null array still
        // gives the field, with no values in it.
        auto writeValues = [&](const char* name, const auto* values, int count)
        {
            mFile->FieldWriteBegin(name);
            for (int i = 0; values && i < count; ++i)
            {
                // Decided at compile time from the element type, so that integers are written as
                // integer values and knots as doubles.
                if constexpr (std::is_same_v<std::decay_t<decltype(*values)>, int>)
                    mFile->FieldWriteI(values[i]);
                else
                    mFile->FieldWriteD(values[i]);
            }
            mFile->FieldWriteEnd();
        };
        writeValues("MultiplicityU", nurb->GetUMultiplicity(), nurb->GetUMultiplicitySize());
        writeValues("MultiplicityV", nurb->GetVMultiplicity(), nurb->GetVMultiplicitySize());
        writeValues("KnotVectorU", nurb->GetUKnotVector(), nurb->GetUKnotVectorSize());
        writeValues("KnotVectorV", nurb->GetVKnotVector(), nurb->GetVKnotVectorSize());
        // Comes last, as ReadNurb also reads the layers, links and shapes after the surface's own
        // fields.
        WriteSurfaceGeometry(nurb, vyx5);
    }
    // Only the flipped copy is destroyed; the node's own attribute is still in use by the scene.
    if (nurb != own) mManager->DestroyNodeAttribute(nurb);
}

void ZVyxWriterVyx6::WritePatch(ZVyxNode* node, ZVyxWriterVyx* vyx5)
{
    // As in WriteNurb, the caller must have checked the attribute's type.
    auto* patch = static_cast<ZVyxPatch*>(node->GetNodeAttribute());
    const int points = patch->GetControlPointCount();
    if (points <= 0) return;
    ZgeAffineMatrix pivot;
    patch->GetPivot(pivot);
    if (vyx5)
    {
        mFile->FieldWriteNamedS("Type", "Patch");
        vyx5->WriteGeometryCommon(patch);
    }
    mFile->FieldWriteNamedI("PatchVersion", 100);
    mFile->FieldWriteBegin("SurfaceDisplay");
    mFile->FieldWriteI(patch->GetSurfaceMode());
    mFile->FieldWriteI(patch->GetUStep());
    mFile->FieldWriteI(patch->GetVStep());
    mFile->FieldWriteEnd();
    mFile->FieldWriteBegin("PatchType");
    // The enum value is the index into kPatchTypeNames, and ReadPatchType returns that index as
    // the type, so the order of the names must follow the enum.
    for (int type : {int(patch->GetPatchUType()), int(patch->GetPatchVType())})
        if (type >= 0 && type < int(std::size(kPatchTypeNames))) mFile->FieldWriteS(kPatchTypeNames[type]);
    mFile->FieldWriteEnd();
    WriteSurfaceInts(mFile, "Dimensions", patch->GetUCount(), patch->GetVCount());
    WriteSurfaceInts(mFile, "Step", patch->GetUStep(), patch->GetVStep());
    WriteSurfaceInts(mFile, "Closed", patch->GetUClosed() ? 1 : 0, patch->GetVClosed() ? 1 : 0);
    WriteSurfaceInts(mFile, "UCapped", patch->GetUCappedBottom() ? 1 : 0, patch->GetUCappedTop() ? 1 : 0);
    WriteSurfaceInts(mFile, "VCapped", patch->GetVCappedBottom() ? 1 : 0, patch->GetVCappedTop() ? 1 : 0);
    // Three values per point, without a weight; ReadPatch sets the fourth component to 1.
    mFile->FieldWriteBegin("Points");
    for (int i = 0; i < points; ++i)
    {
        const ZgeTVector p = ThroughPivot(pivot, patch->GetControlPoints()[i]);
        for (int c = 0; c < 3; ++c)
            mFile->FieldWriteD(p.mData[c]);
    }
    mFile->FieldWriteEnd();
    WriteSurfaceGeometry(patch, vyx5);
}

void ZVyxWriterVyx6::WriteSurfaceGeometry(ZVyxGeometry* geometry, ZVyxWriterVyx* vyx5)
{
    // Without a VYX 5 writer, the layers and the rest of the geometry go through the common
    // geometry writer.
    if (!vyx5)
    {
        WriteGeometry(geometry->GetNode(), geometry);
        return;
    }
    // A VYX 5 surface wrote its materials, textures, links and shapes first; the count closes it.
    const ZVyxLayer* layer = geometry->GetLayer(0);
    // Only the first layer counts; without it, or without materials in it, the count written is 0.
    const ZVyxLayerElementMaterial* materials = layer ? layer->GetMaterials() : nullptr;
    mFile->FieldWriteNamedI("Materials", materials ? materials->GetDirectArray().GetCount() : 0);
}

void ZVyxWriterVyx6::WriteShape(ZVyxGeometry* geometry, int index)
{
    ZVyxShape* shape = geometry->GetShape(index);
    if (!shape) return;
    ZgeAffineMatrix pivot;
    geometry->GetPivot(pivot);
    const int count = geometry->GetControlPointCount();
    const ZgeTVector* from = geometry->GetControlPoints();
    const ZgeTVector* to = shape->GetControlPoints();
    // The positions whose points differ; an unchanged or mismatched shape lists position 0.
    ZDynamicArrayTemplate<int> listed(256);
    // Shape and geometry are compared index by index, which needs equal counts. The comparison is
    // exact and uses the raw points, before the pivot is applied.
    if (count == shape->GetControlPointCount())
        for (int i = 0; i < count; ++i)
            if (from[i].mData[0] != to[i].mData[0] || from[i].mData[1] != to[i].mData[1] ||
                from[i].mData[2] != to[i].mData[2])
                listed.Add(i);
    // Besides choosing zeros below, this flag keeps the vertex loop from reading position 0 of
    // point arrays that may be empty or of different length.
    const bool unchanged = listed.GetCount() == 0;
    if (unchanged) listed.Add(0);
    // Both points go through the pivot before they are subtracted, so its translation cancels and
    // its rotation and scale remain. With a scale of 2 and a move of 10, a change from 1 to 1.5
    // becomes 13 - 12 = 1.
    auto change = [&](const ZgeTVector& a, const ZgeTVector& b, int c)
    { return ThroughPivot(pivot, b).mData[c] - ThroughPivot(pivot, a).mData[c]; };
    mFile->FieldWriteBegin("Shape");
    mFile->FieldWriteS(geometry->GetShapeName(index));
    mFile->FieldWriteBlockBegin();
    mFile->FieldWriteBegin("Indexes");
    for (int i : listed)
        mFile->FieldWriteI(i);
    mFile->FieldWriteEnd();
    mFile->FieldWriteBegin("Vertices");
    for (int i : listed)
        for (int c = 0; c < 3; ++c)
            mFile->FieldWriteD(unchanged ? 0.0 : change(from[i], to[i], c));
    mFile->FieldWriteEnd();
    if (geometry->GetAttributeType() == ZVyxNodeAttribute::eMESH)
    {
        const ZVyxLayerElementNormal* a = PointNormals(geometry, count);
        const ZVyxLayerElementNormal* b = PointNormals(shape, count);
        mFile->FieldWriteBegin("Normals");
        // One triple for each listed position, even when either side lacks usable normals.
        // ReadShape pairs the i-th triple with the i-th index, so leaving some out would shift the
        // rest.
        for (int i : listed)
            for (int c = 0; c < 3; ++c)
                mFile->FieldWriteD(a && b ? change(a->GetDirectArray()[i], b->GetDirectArray()[i], c) : 0.0);
        mFile->FieldWriteEnd();
    }
    mFile->FieldWriteBlockEnd();
    mFile->FieldWriteEnd();
}

// ---------------------------------------------------------------------------------------------
// Reading

void ZVyxReaderVyx6::SurfaceProblem(int code, const char* text)
{
    // Records the code in the file's status and also warns, but stops nothing: the caller decides
    // whether to read on.
    mFile->GetErrorStatus().SetErrorCodeWithText(code, text);
    Warn(text, nullptr);
}

int ZVyxReaderVyx6::CountFieldValues(const char* name)
{
    // Index 0 names the first occurrence, and ending the field straight away leaves it to be
    // opened again for its values. A missing field gives -1, distinct from a present but empty
    // one.
    if (!mFile->FieldReadBegin(name, 0)) return -1;
    const int count = mFile->FieldReadGetCount();
    mFile->FieldReadEnd();
    return count;
}

bool ZVyxReaderVyx6::ReadNurb(ZVyxNurb* nurb)
{
    bool ok = true;
    // A problem makes the result false but does not end the read. The remaining fields are still
    // taken in, and one damaged field does not cost the others.
    auto problem = [&](int code, const char* text)
    {
        SurfaceProblem(code, text);
        ok = false;
    };
    // A missing version reads as 0, which puts the record under the old rule for "Closed" below.
    const int version = mFile->FieldReadNamedI("NurbVersion", 0);
    if (mFile->FieldReadBegin("NurbOrder"))
    {
        const int u = mFile->FieldReadI(), v = mFile->FieldReadI();
        mFile->FieldReadEnd();
        // Both orders must lie within 1 to 1024. If either does not, neither is set and the
        // surface keeps the order it had.
        if (u < 1 || v < 1 || u > kMaxNurbOrder || v > kMaxNurbOrder)
            problem(ZVyxErrorCodes::eInvalidData, "Order of nurb out of range (invalid data).");
        else
            nurb->SetOrder(u, v);
    }
    // Both directions stay periodic when "Form" is missing, and so does a direction whose name is
    // unknown.
    ZVyxNurb::ENurbType types[2] = {ZVyxNurb::ePERIODIC, ZVyxNurb::ePERIODIC};
    if (mFile->FieldReadBegin("Form"))
    {
        // The first name is for u, the second for v. "Closed" in a record of version 200 gives a
        // closed direction, in one of version 100 a periodic one.
        for (ZVyxNurb::ENurbType& type : types)
        {
            const char* form = mFile->FieldReadS();
            if (strcasecmp(form, "Periodic") == 0)
                type = ZVyxNurb::ePERIODIC;
            else if (strcasecmp(form, "Closed") == 0)
                type = version > 100 ? ZVyxNurb::eCLOSED : ZVyxNurb::ePERIODIC;
            else if (strcasecmp(form, "Open") == 0)
                type = ZVyxNurb::eOPEN;
            else
                problem(ZVyxErrorCodes::eInvalidData, "Type of nurb unknown (invalid data).");
        }
        mFile->FieldReadEnd();
    }
    ReadSurfaceDisplay(mFile, nurb);
    bool sized = false;
    // Counted before "Dimensions" is read, because the grid's size is judged against it.
    const int pointValues = CountFieldValues("Points");
    if (mFile->FieldReadBegin("Dimensions"))
    {
        const int u = mFile->FieldReadI(), v = mFile->FieldReadI();
        mFile->FieldReadEnd();
        // Four values make a point, so 40 values back 10 points. A missing field gives -1 / 4,
        // which is 0 in integer division, and only the small grids remain possible.
        if (SurfaceGridBacked(u, v, pointValues / 4))
            sized = nurb->InitControlPoints(u, types[0], v, types[1]);
        else
            problem(ZVyxErrorCodes::eCountError, "Control point definition error (wrong number of data).");
    }
    // The count above looked at the first occurrence without consuming it.
    if (mFile->FieldReadBegin("Points", 0))
    {
        const int64_t points = nurb->GetControlPointCount();
        // The count must match exactly: a 4 x 5 grid needs 80 values. The point count is held in
        // 64 bits so that multiplying it by 4 cannot overflow.
        if (sized && mFile->FieldReadGetCount() == points * 4)
        {
            bool weightProblem = false;
            for (int64_t i = 0; i < points; ++i)
            {
                double xyzw[4];
                mFile->FieldReadDn(xyzw, 4);
                nurb->GetControlPoints()[i] = ZgeTVector(xyzw[0], xyzw[1], xyzw[2], xyzw[3]);
                // Written as a negated comparison so that a weight that is not a number fails too.
                // The flag gathers all bad weights into one report, and the points are stored
                // regardless.
                weightProblem |= !(xyzw[3] > 0.00001);
            }
            if (weightProblem)
                problem(ZVyxErrorCodes::eInvalidData,
                        "Weight of control point must be greater than 0 (invalid data).");
        }
        else
            problem(ZVyxErrorCodes::eCountError, "Control point definition error (wrong number of data).");
        mFile->FieldReadEnd();
    }
    auto readInts = [&](const char* name, int* values, int size, const char* text)
    {
        if (!mFile->FieldReadBegin(name)) return;
        // Without a grid made by "Dimensions" the array's size means nothing for this file, so its
        // values are refused. The count must equal the array's size, which also keeps the read
        // within it.
        if (sized && values && mFile->FieldReadGetCount() == size)
            mFile->FieldReadInts(values, size);
        else
            problem(ZVyxErrorCodes::eCountError, text);
        mFile->FieldReadEnd();
    };
    readInts("MultiplicityU", nurb->GetUMultiplicity(), nurb->GetUMultiplicitySize(),
             "Multiplicity U definition error (wrong number of data).");
    readInts("MultiplicityV", nurb->GetVMultiplicity(), nurb->GetVMultiplicitySize(),
             "Multiplicity V definition error (wrong number of data).");
    auto readKnots = [&](const char* name, double* values, int size, int expected, const char* text)
    {
        if (!mFile->FieldReadBegin(name)) return;
        // Beyond the test for integers, the array's size must agree with the knot count the
        // surface itself reports.
        if (sized && values && size == expected && mFile->FieldReadGetCount() == size)
            mFile->FieldReadDoubles(values, size);
        else
            problem(ZVyxErrorCodes::eCountError, text);
        mFile->FieldReadEnd();
    };
    readKnots("KnotVectorU", nurb->GetUKnotVector(), nurb->GetUKnotVectorSize(), nurb->GetUKnotCount(),
              "U knot vector definition error (wrong number of data).");
    readKnots("KnotVectorV", nurb->GetVKnotVector(), nurb->GetVKnotVectorSize(), nurb->GetVKnotCount(),
              "V knot vector definition error (wrong number of data).");
    // Read even after a problem, so that a damaged surface still gets its layers, links and
    // shapes.
    ReadSurfaceGeometry(nurb);
    return ok;
}

int ZVyxReaderVyx6::ReadPatchType()
{
    const char* name = mFile->FieldReadS();
    // Only the first four names are compared. "Linear" and an unknown name both end at the linear
    // type below, so an unknown name raises no warning.
    for (int i = 0; i < 4; ++i)
        if (strcasecmp(name, kPatchTypeNames[i]) == 0) return i;
    return ZVyxPatch::eLINEAR;
}

bool ZVyxReaderVyx6::ReadPatch(ZVyxPatch* patch)
{
    mFile->FieldReadNamedI("PatchVersion", 100);
    int types[2] = {ZVyxPatch::eLINEAR, ZVyxPatch::eLINEAR};
    if (mFile->FieldReadBegin("PatchType"))
    {
        // Separate statements keep the order in the file: the type for u, then the one for v.
        types[0] = ReadPatchType();
        types[1] = ReadPatchType();
        mFile->FieldReadEnd();
    }
    const int pointValues = CountFieldValues("Points");
    bool sized = false;
    if (mFile->FieldReadBegin("Dimensions"))
    {
        const int u = mFile->FieldReadI(), v = mFile->FieldReadI();
        mFile->FieldReadEnd();
        // Patch points have three values each, so 48 values back a 4 x 4 grid. A grid that is
        // refused brings a warning, and the points are then not read.
        if (SurfaceGridBacked(u, v, pointValues / 3))
            sized = patch->InitControlPoints(u, ZVyxPatch::EPatchType(types[0]), v,
                                             ZVyxPatch::EPatchType(types[1]));
        else
            Warn("Patch grid larger than its points", nullptr);
    }
    ReadSurfaceDisplay(mFile, patch);
    // The result tells whether the field was there, so that a missing one leaves the patch's own
    // flags untouched.
    auto readFlags = [&](const char* name, bool flags[2])
    {
        if (!mFile->FieldReadBegin(name)) return false;
        flags[0] = mFile->FieldReadI() != 0;
        flags[1] = mFile->FieldReadI() != 0;
        mFile->FieldReadEnd();
        return true;
    };
    bool flags[2] = {false, false};
    // One array serves all three fields; both entries are overwritten whenever a field is present,
    // so nothing carries over from the one before.
    if (readFlags("Closed", flags)) patch->SetClosed(flags[0], flags[1]);
    if (readFlags("UCapped", flags)) patch->SetUCapped(flags[0], flags[1]);
    if (readFlags("VCapped", flags)) patch->SetVCapped(flags[0], flags[1]);
    // Needs a grid, but unlike ReadNurb not an exact count of values.
    if (sized && mFile->FieldReadBegin("Points", 0))
    {
        // Values missing at the end read as 0.
        for (int i = 0; i < patch->GetControlPointCount(); ++i)
        {
            // One declaration again, so that x, y and z are read in that order.
            const double x = mFile->FieldReadD(), y = mFile->FieldReadD(), z = mFile->FieldReadD();
            patch->GetControlPoints()[i] = ZgeTVector(x, y, z, 1.0);
        }
        mFile->FieldReadEnd();
    }
    ReadSurfaceGeometry(patch);
    // Trouble with the grid shows only as a warning; the result does not tell of it.
    return true;
}

void ZVyxReaderVyx6::ReadSurfaceGeometry(ZVyxGeometry* geometry)
{
    mFile->FieldReadNamedI("GeometryVersion", 0);
    ReadLayers(geometry);
    ReadLinks(geometry);
    // Must follow the layers, since ReadShape starts a mesh shape's normals from those of the
    // geometry's first layer.
    ReadShapes(geometry);
}

bool ZVyxReaderVyx6::ReadShapes(ZVyxGeometry* geometry)
{
    // Switched off, the records are left unread, and that counts as success.
    if (mOptions && !mOptions->GetOption(ZStreamOptionsVyx::eShapes)) return true;
    while (mFile->FieldReadBegin("Shape"))
    {
        const ZString name(mFile->FieldReadS());
        if (ZVyxShape* shape = mManager->CreateShape())
        {
            ReadShape(shape, geometry);
            // A negative index means the geometry did not take the shape, which would otherwise be
            // left without an owner.
            if (geometry->AddShape(shape, name.Buffer()) < 0) mManager->DestroyShape(shape);
        }
        mFile->FieldReadEnd();
    }
    return true;
}

bool ZVyxReaderVyx6::ReadShape(ZVyxShape* shape, ZVyxGeometry* geometry)
{
    // A record without a block leaves the shape empty; ReadShapes still adds it under its name.
    if (!mFile->FieldReadBlockBegin()) return true;
    ZDynamicArrayTemplate<int> listed(256);
    if (mFile->FieldReadBegin("Indexes"))
    {
        // Sized by the values present, so never past the file.
        const int n = mFile->FieldReadGetCount();
        // The list is first given room for every value present, then cut to the number really
        // read.
        if (n > 0 && listed.SetCount(n) == n) listed.SetCount(mFile->FieldReadInts(listed.Data(), n));
        mFile->FieldReadEnd();
    }
    const int points = geometry->GetControlPointCount();
    bool outside = false;
    // The i-th change triple of the open field added at listed position i; a position outside the
    // targets, and triples past the list, are skipped.
    auto addChanges = [&](ZgeTVector* targets, int count)
    {
        // Whole triples only: 10 values give 3, and the last one is ignored.
        const int triples = mFile->FieldReadGetCount() / 3;
        for (int i = 0; i < triples && i < listed.GetCount(); ++i)
        {
            double d[3];
            // Read before the position is tested, so that a skipped triple is still consumed and
            // the next one stays with its own index. With 50 points and the positions 5 and 90,
            // the first triple changes point 5 and the second is dropped.
            mFile->FieldReadDn(d, 3);
            const int at = listed[i];
            if (at < 0 || at >= count)
            {
                // Only noted here, so that a shape with many bad positions gives one warning at
                // the end.
                outside = true;
                continue;
            }
            // Added to what is there, so a position listed twice receives both changes. The fourth
            // component stays as copied.
            for (int c = 0; c < 3; ++c)
                targets[at].mData[c] += d[c];
        }
    };
    if (mFile->FieldReadBegin("Vertices"))
    {
        if (shape->InitControlPoints(points) && points > 0)
        {
            // Starts from the geometry's points, so that positions the record does not list stay
            // equal to the geometry.
            for (int i = 0; i < points; ++i)
                shape->GetControlPoints()[i] = geometry->GetControlPoints()[i];
            addChanges(shape->GetControlPoints(), points);
        }
        mFile->FieldReadEnd();
    }
    if (geometry->GetAttributeType() == ZVyxNodeAttribute::eMESH)
    {
        // A new shape may have no layer yet, and the normals need one to sit in.
        if (shape->GetLayerCount() == 0) shape->CreateLayer();
        ZVyxLayer* layer = shape->GetLayer(0);
        ZVyxLayerElementNormal* normals = layer ? layer->GetOrCreateNormals() : nullptr;
        if (normals)
        {
            normals->SetMappingMode(eBY_VERTICE);
            normals->SetReferenceMode(eDIRECT);
            const ZVyxLayer* from = geometry->GetLayer(0);
            const ZVyxLayerElementNormal* source = from ? from->GetNormals() : nullptr;
            // The same start as for the points: a copy of the geometry's normals, or an empty
            // array when it has none.
            normals->GetDirectArray() =
                source ? source->GetDirectArray() : ZDynamicArrayTemplate<ZgeTVector>(256);
            // This, not the number of points, is the bound for the listed positions. Without
            // normals to change, "Normals" is not opened at all.
            const int copied = normals->GetDirectArray().GetCount();
            if (copied > 0 && mFile->FieldReadBegin("Normals"))
            {
                addChanges(normals->GetDirectArray().Data(), copied);
                mFile->FieldReadEnd();
            }
        }
    }
    if (outside) Warn("Shape positions outside the geometry skipped", nullptr);
    mFile->FieldReadBlockEnd();
    return true;
}
} // namespace vyxplugins_200602
