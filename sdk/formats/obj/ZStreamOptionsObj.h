#pragma once
// The options of the OBJ writer and reader.
#include "sdk/formats/exchange/ZStreamOptionsTable.h"
#include "sdk/object/ZClassInfo.h"

namespace vyxplugins_200602_ZBaselib
{
// The folder's start-up class, registered by its own initialiser (ZClassInfo.h).
#define VYX_OBJ_CLASSES(X) X(ZStreamOptionsObj, ZStreamOptionsBase, 43)
VYX_OBJ_CLASSES(VYX_DECLARE_CLASS_RECORD)
} // namespace vyxplugins_200602_ZBaselib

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
