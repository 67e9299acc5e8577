// HTR files: header, hierarchy, base positions and every frame section keyed on their own
// curves, then the whole import into a scene.
#include "MotionFuzzCommon.h"
#include "sdk/formats/motion/ZVyxFileMotionAnalysisHtr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace motionfuzz;
    {
        ZVyxFileMotionAnalysisHtr f(false);
        if (!f.OpenMemory(data, size)) return 0;
        f.ReadHeader();
        if (f.ReadSkeleton())
        {
            Curves curves;
            for (int i = 0; i < f.GetSegmentCount(); ++i)
            {
                ZVyxHtrSegment* s = f.GetSegment(i);
                for (auto*& c : s->mCurves)
                    c = curves.New();
                f.GetParent(s);
            }
            f.ReadFrameSections(f.GetFrameCount(), ZTime(0), kPeriod);
        }
    }
    RunHtrInput(data, size);
    return 0;
}
