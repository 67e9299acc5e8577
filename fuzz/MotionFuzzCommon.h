#pragma once
// What the motion-file fuzz targets share: a fixed skeleton for the AMC target and a fixed
// motion for the ASF target, and curves that the targets own.
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/formats/motion/ZVyxAsfScene.h"
#include "sdk/formats/motion/ZVyxFileAcclaimAmc.h"
#include "sdk/formats/motion/ZVyxFileAcclaimAsf.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace motionfuzz
{
using namespace vyxplugins_200602;
using vyxplugins_200602_ZBaselib::ZTime;
using vyxplugins_200602_ZFCurve::ZFCurve;

inline const ZTime kPeriod(ZTime::kTicksPerSecond / 30);

inline const char kSkeleton[] = ":root\n order TX TY TZ RX RY RZ\n axis XYZ\n:bonedata\n"
                                "begin\nname a\ndirection 0 1 0\nlength 2\naxis 0 0 30 XYZ\ndof rx ry rz\nend\n"
                                "begin\nname b\ndirection 1 0 0\nlength 1\naxis 0 0 0 XYZ\ndof tx rz\nend\n"
                                ":hierarchy\nbegin\nroot a\na b\nend\n";
inline const char kMotion[] = ":FULLY-SPECIFIED\n:DEGREES\n1\nroot 1 2 3 4 5 6\na 1 2 3\nb 1\n"
                              "2\nroot 0 0 0 0 0 0\na 3 2 1\nb 2 3\n";

// Curves set on records for the time of one input.
class Curves
{
public:
    ZFCurve* New()
    {
        ZFCurve* c = ZFCurve::Create();
        mCurves.push_back(c);
        return c;
    }
    ~Curves()
    {
        for (ZFCurve* c : mCurves)
            ZFCurve::Destroy(c);
    }

private:
    std::vector<ZFCurve*> mCurves;
};

// Reads an AMC text onto the skeleton: header, then the frames it claims.
inline void ReadMotion(ZVyxAsfScene& scene, const void* data, size_t size)
{
    ZVyxFileAcclaimAmc amc(false);
    if (!amc.OpenMemory(data, size)) return;
    ZVyxAmcHeader header;
    if (!amc.ReadHeader(header)) header.mFrameCount = 0;
    amc.ReadFrames(&scene, ZTime(0), kPeriod, header.mFrameCount);
}
} // namespace motionfuzz
