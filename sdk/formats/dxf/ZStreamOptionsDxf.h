#pragma once
// The options of the DXF writer and reader.
#include "sdk/formats/exchange/ZStreamOptionsTable.h"
#include "sdk/object/ZClassInfo.h"

namespace vyxplugins_200602_ZBaselib
{
// The folder's start-up class, registered by its own initialiser (ZClassInfo.h).
#define VYX_DXF_CLASSES(X) X(ZStreamOptionsDxf, ZStreamOptionsBase, 45)
VYX_DXF_CLASSES(VYX_DECLARE_CLASS_RECORD)
} // namespace vyxplugins_200602_ZBaselib

namespace vyxplugins_200602
{
class ZStreamOptionsDxf : public ZStreamOptionsTable
{
public:
    enum EOption
    {
        eCreateReferenceNode = 1,
        eForceTriangulation = 2,
        eEvaluateDeformations = 3,
        eWeldVertices = 4,
        eObjectDerivationUnused = 5,
        eLayerBlockEntity = 6,
    };

    ZStreamOptionsDxf();
    ~ZStreamOptionsDxf() override;
    static ZStreamOptionsDxf* Create() { return CreateDestroyable<ZStreamOptionsDxf>(); }
    VYX_DECLARE_CLASS_IDENTITY()
    ZStreamOptionsDxf& operator=(const ZStreamOptionsDxf& other)
    {
        CopyFrom(other);
        return *this;
    }

    // 0 one node per layer, 1 one per entity, 2 one for the whole ENTITIES section.
    void SetObjectDerivation(int value) { SetOptionValue(eLayerBlockEntity, value); }
    int GetObjectDerivation() const { return GetOptionValue(eLayerBlockEntity); }
    void SetWeldVertices(bool on) { SetOptionValue(eWeldVertices, on ? 1 : 0); }
    bool GetWeldVertices() const { return GetOptionValue(eWeldVertices) > 0; }
    void SetCreateReferenceNode(bool on) { SetOptionValue(eCreateReferenceNode, on ? 1 : 0); }
    bool GetCreateReferenceNode() const { return GetOptionValue(eCreateReferenceNode) > 0; }
    void SetForceTriangulation(bool on) { SetOptionValue(eForceTriangulation, on ? 1 : 0); }
    bool GetForceTriangulation() const { return GetOptionValue(eForceTriangulation) > 0; }
    void SetEvaluateDeformations(bool on) { SetOptionValue(eEvaluateDeformations, on ? 1 : 0); }
    bool GetEvaluateDeformations() const { return GetOptionValue(eEvaluateDeformations) > 0; }
};
} // namespace vyxplugins_200602
