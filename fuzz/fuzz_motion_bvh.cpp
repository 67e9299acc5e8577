// BVH files: the motion header, the hierarchy and every frame line keyed on their own curves,
// then the whole import into a scene.
#include "MotionFuzzCommon.h"
#include "sdk/formats/motion/ZVyxFileBiovision.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace motionfuzz;
    {
        ZVyxFileBiovision f(false);
        if (!f.OpenMemory(data, size)) return 0;
        f.ReadHeader();
        if (f.ReadSkeleton())
        {
            Curves curves;
            for (int i = 0; i < f.GetJointCount(); ++i)
                for (int a = 0; a < 3; ++a)
                {
                    f.GetJoint(i)->mTranslationCurves[a] = curves.New();
                    f.GetJoint(i)->mRotationCurves[a] = curves.New();
                }
            f.ReadFrames(f.GetFrameCount(), ZTime(0), kPeriod, nullptr);
        }
    }
    RunBvhInput(data, size);
    return 0;
}
