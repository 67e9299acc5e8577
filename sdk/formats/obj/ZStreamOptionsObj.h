#pragma once
// The options of the OBJ writer and reader.
#include "sdk/formats/vyx/ZStreamOptionsMotion.h"

namespace vyxplugins_200602
{
class ZStreamOptionsObj : public ZStreamOptionsBase
{
public:
    enum EOption
    {
        eCreateReferenceNode = 1,
        eForceTriangulation = 2,
        eEvaluateDeformations = 3,
    };

    ZStreamOptionsObj();
    ~ZStreamOptionsObj() override;
    static ZStreamOptionsObj* Create();
    void Destroy() override;
    VYX_DECLARE_CLASS_IDENTITY()
    void Reset() override;
    ZStreamOptionsObj& operator=(const ZStreamOptionsObj& other)
    {
        CopyFrom(other);
        return *this;
    }
};
} // namespace vyxplugins_200602
