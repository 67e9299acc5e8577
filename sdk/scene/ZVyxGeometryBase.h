#pragma once
// Layers plus control points: the base of the mesh, NURBS and patch geometries and of shapes.
#include "sdk/scene/ZVyxLayerContainer.h"

namespace vyxplugins_200602
{
class ZVyxGeometryBase : public ZVyxLayerContainer
{
public:
    explicit ZVyxGeometryBase(ZVyxSdkManager* manager) : ZVyxLayerContainer(manager) {}
    ~ZVyxGeometryBase() override = default;

    // Empties the control points and makes count zero points; false when memory runs out.
    bool InitControlPoints(int count);
    int GetControlPointCount() const { return mControlPoints.GetCount(); }
    // The contiguous points; null when there are none.
    ZgeTVector* GetControlPoints() { return mControlPoints.GetCount() ? mControlPoints.Data() : nullptr; }
    const ZgeTVector* GetControlPoints() const
    {
        return mControlPoints.GetCount() ? mControlPoints.Data() : nullptr;
    }
    ZDynamicArrayTemplate<ZgeTVector>& GetControlPointArray() { return mControlPoints; }
    const ZDynamicArrayTemplate<ZgeTVector>& GetControlPointArray() const { return mControlPoints; }

    // Layer 0's normals; null without layer 0, normal element or normals.
    ZgeTVector* GetNormals();
    void InitNormals(int count);
    // Stores the point and its normal at the index, growing both arrays; nothing without a
    // normal element of layer 0 or for a negative index.
    void SetControlPointAt(const ZgeTVector& point, const ZgeTVector& normal, int index);
    void Copy(const ZVyxGeometryBase& other);

protected:
    ZVyxLayerElementNormal* GetFirstLayerNormals() const
    {
        ZVyxLayer* layer = GetLayer(0);
        return layer ? layer->GetNormals() : nullptr;
    }

private:
    ZDynamicArrayTemplate<ZgeTVector> mControlPoints{256};
};
} // namespace vyxplugins_200602
