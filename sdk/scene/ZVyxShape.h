#pragma once
// A blend-shape target: control points and layers that a geometry blends towards.
#include "sdk/scene/ZVyxGeometryBase.h"

namespace vyxplugins_200602
{
class ZVyxShape : public ZVyxGeometryBase
{
public:
    explicit ZVyxShape(ZVyxSdkManager* manager) : ZVyxGeometryBase(manager) {}
    ~ZVyxShape() override = default;

    EAttributeType GetAttributeType() const override { return eUNIDENTIFIED; }
    void Copy(const ZVyxShape& other) { ZVyxGeometryBase::Copy(other); }
};
} // namespace vyxplugins_200602
