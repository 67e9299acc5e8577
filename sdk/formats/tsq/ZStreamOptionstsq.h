#pragma once
// The options of the TSQ writer and reader: switches only, on when their value is exactly 1.
#include "sdk/formats/exchange/ZStreamOptionsTable.h"
#include "sdk/object/ZClassInfo.h"

namespace vyxplugins_200602_ZBaselib
{
// The folder's start-up class, registered by its own initialiser (ZClassInfo.h).
#define VYX_TSQ_CLASSES(X) X(ZStreamOptionstsq, ZStreamOptionsBase, 44)
VYX_TSQ_CLASSES(VYX_DECLARE_CLASS_RECORD)
} // namespace vyxplugins_200602_ZBaselib

namespace vyxplugins_200602
{
class ZStreamOptionstsq : public ZStreamOptionsTable
{
public:
    enum EOption
    {
        eCreateReferenceNode = 1,
        eCopyTextures = 2, // writer: texture files copied beside the file
        eMaterials = 7,
        eTextureMapping = 8,
        eAnim = 9,
        eGeometries = 10,
        eLights = 11,
        eCamera = 12,
        eAmbientLight = 13,
        eRescale = 14,
        eReduceKeys = 15,
        eSmoothGroup = 16,
        eUVPerPolygon = 17,
    };

    ZStreamOptionstsq();
    ~ZStreamOptionstsq() override;
    static ZStreamOptionstsq* Create() { return CreateDestroyable<ZStreamOptionstsq>(); }
    VYX_DECLARE_CLASS_IDENTITY()
    void Reset() override;
    bool SupportsTakeName() const override { return true; }
    ZStreamOptionstsq& operator=(const ZStreamOptionstsq& other)
    {
        CopyFrom(other);
        return *this;
    }

    // A value of 2 or more is not "on": the writer and reader count only 1.
    bool IsOn(EOption option) const { return GetOptionValue(option) == 1; }

private:
    int mReserved[3] = {};
};
} // namespace vyxplugins_200602
