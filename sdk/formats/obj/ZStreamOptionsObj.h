#pragma once
// The options of the OBJ writer and reader.
#include "sdk/formats/exchange/ZStreamOptionsTable.h"

namespace vyxplugins_200602
{
class ZStreamOptionsObj : public ZStreamOptionsTable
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
    static ZStreamOptionsObj* Create() { return CreateDestroyable<ZStreamOptionsObj>(); }
    VYX_DECLARE_CLASS_IDENTITY()
    ZStreamOptionsObj& operator=(const ZStreamOptionsObj& other)
    {
        CopyFrom(other);
        return *this;
    }
};
} // namespace vyxplugins_200602
