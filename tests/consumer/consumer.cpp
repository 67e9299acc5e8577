// Writes a curve into a VYX file in memory and reads it back through the installed SDK.
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/io/ZVyx.h"

#include <cstdio>
#include <vector>

using namespace vyxplugins_200602_ZFCurve;
using vyxplugins_200602::ZVyx;

int main()
{
    ZFCurve curve;
    curve.SetValue(2.5f);
    for (int i = 0; i < 4; ++i)
    {
        ZTime t;
        t.SetSeconds(i * 0.5);
        curve.KeySet(i, t, float(i * i), KFCURVE_INTERPOLATION_LINEAR, 0);
    }
    std::vector<char> buffer(1 << 16);
    ZVyx out;
    if (!out.FileCreateMemory(buffer.data(), buffer.size(), true, false, nullptr)) return 1;
    curve.Store(out);
    if (!out.FileClose()) return 1;

    ZVyx in;
    ZFCurve back;
    if (!in.FileOpen(buffer.data(), static_cast<size_t>(out.GetWrittenSize()), true, true, nullptr) ||
        !back.RetrieveIfPresent(in))
        return 1;
    const bool same = back.KeyGetCount() == curve.KeyGetCount() && back.GetValue() == curve.GetValue() &&
                      back.KeyGetValue(3) == 9.0f;
    std::printf("consumer: %d keys, default %.2f read back: %s\n", back.KeyGetCount(), back.GetValue(),
                same ? "same" : "DIFFERENT");
    return same ? 0 : 1;
}
