/*
 * Sets up the control points of a geometry and the matching normals of layer 0. InitControlPoints
 * and InitNormals fix the sizes, and SetControlPointAt then writes a point and its normal under
 * one shared index. It does nothing without a normal element, so InitNormals, which creates one,
 * has to come first.
 */
#include "sdk/scene/ZVyxGeometryBase.h"

namespace vyxplugins_200602
{
bool ZVyxGeometryBase::InitControlPoints(int count)
{
    mControlPoints.Empty();
    return mControlPoints.SetCount(count > 0 ? count : 0) >= 0;
}

ZgeTVector* ZVyxGeometryBase::GetNormals()
{
    ZVyxLayerElementNormal* normals = GetFirstLayerNormals();
    return normals && normals->GetDirectArray().GetCount() ? normals->GetDirectArray().Data() : nullptr;
}

void ZVyxGeometryBase::InitNormals(int count)
{
    ZVyxLayer* layer = GetOrCreateFirstLayer();
    ZVyxLayerElementNormal* normals = layer ? layer->GetOrCreateNormals() : nullptr;
    if (!normals) return;
    const int points = GetControlPointCount();
    // A count that differs from the number of points means normals by polygon corner: with 8
    // points, 24 gives 24 corner normals, while 8 or 0 gives 8 normals by point.
    normals->SetMappingMode(count > 0 && count != points ? eBY_POLYGON_VERTEX : eBY_VERTICE);
    normals->SetReferenceMode(eDIRECT);
    normals->GetDirectArray().Empty();
    normals->GetDirectArray().SetCount(count > 0 ? count : points);
}

void ZVyxGeometryBase::SetControlPointAt(const ZgeTVector& point, const ZgeTVector& normal, int index)
{
    ZVyxLayerElementNormal* normals = GetFirstLayerNormals();
    // The largest int is refused because index + 1 would overflow below.
    if (!normals || index < 0 || index == 0x7fffffff) return;
    ZDynamicArrayTemplate<ZgeTVector>& direct = normals->GetDirectArray();
    if (index >= mControlPoints.GetCount() && ResizeGrowing(mControlPoints, index + 1) < 0) return;
    if (index >= direct.GetCount() && ResizeGrowing(direct, index + 1) < 0) return;
    mControlPoints[index] = point;
    direct[index] = normal;
}

void ZVyxGeometryBase::Copy(const ZVyxGeometryBase& other)
{
    if (&other == this) return;
    CopyLayers(other);
    ZDynamicArrayTemplate<ZgeTVector> points(other.mControlPoints.GetBlockSize());
    points = other.mControlPoints;
    mControlPoints.Swap(points);
}
} // namespace vyxplugins_200602
