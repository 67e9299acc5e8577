// Writing a curve's fields into a VYX file: the default value, the key-format version, the
// keys as typed values and letters, the extrapolation blocks and the colour.
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveInternal.h"
#include "sdk/io/ZVyx.h"

namespace vyxplugins_200602_ZFCurve
{
using namespace detail;
using vyxplugins_200602::ZVyx;
using vyxplugins_200602::ZVyxValueRun;

namespace
{
constexpr int kKeyVersion = 4005;
// The longest key record: time, value, 'U', tangent letter, two slopes, weight letter, two
// weights and the clamp letter.
constexpr size_t kMaxKeyRecord = 9 + 9 + 2 + 2 + 9 + 9 + 2 + 9 + 9 + 2;

char ExtrapolationLetter(int type)
{
    switch (type)
    {
    case KFCURVE_EXTRAPOLATION_CONST:
        return 'C';
    case KFCURVE_EXTRAPOLATION_REPETITION:
        return 'R';
    case KFCURVE_EXTRAPOLATION_MIRROR_REPETITION:
        return 'M';
    case KFCURVE_EXTRAPOLATION_KEEP_SLOPE:
        return 'K';
    default:
        return '0';
    }
}

void WriteWeights(ZVyxValueRun& file, const ZFCurveKey& k)
{
    int bits = k.mFlags & KFCURVE_WEIGHTED_ALL;
    char letter = bits == KFCURVE_WEIGHTED_ALL         ? 'a'
                  : bits == KFCURVE_WEIGHTED_RIGHT     ? 'r'
                  : bits == KFCURVE_WEIGHTED_NEXT_LEFT ? 'l'
                                                       : 'n';
    file.C(letter);
    if (bits & KFCURVE_WEIGHTED_RIGHT) file.D(ZFCurveKey::ShortToDouble(k.mData16[0]));
    if (bits & KFCURVE_WEIGHTED_NEXT_LEFT) file.D(ZFCurveKey::ShortToDouble(k.mData16[1]));
}

void WriteClamp(ZVyxValueRun& file, const ZFCurveKey& k)
{
    file.C((k.mFlags & KFCURVE_GENERIC_CLAMP) ? 'c' : 'n');
}

void WriteExtrapolation(ZVyx& file, const char* name, int type, int count)
{
    if (type == 0 || (type == KFCURVE_EXTRAPOLATION_CONST && count == 0)) return;
    file.FieldWriteBegin(name);
    file.FieldWriteBlockBegin();
    file.FieldWriteNamedC("Type", ExtrapolationLetter(type));
    file.FieldWriteNamedI("Repetition", count);
    file.FieldWriteBlockEnd();
    file.FieldWriteEnd();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Writing

bool ZFCurve::Store(ZVyx& file, bool onlyDefaults, bool withColor, bool autoAsDerivatives) const
{
    file.FieldWriteBegin("Default");
    file.FieldWriteD(mDefaultValue);
    file.FieldWriteEnd();
    if (mKeyCount > 0 && !onlyDefaults)
    {
        file.FieldWriteNamedI("KeyVer", kKeyVersion);
        file.FieldWriteNamedI("KeyCount", mKeyCount);
        file.FieldWriteBegin("Key");
        // The key records go out in runs of whole keys.
        ZVyxValueRun run;
        const bool ticks = file.FieldWritesTimesAsTicks();
        for (int i = 0; i < mKeyCount; ++i)
        {
            if (run.Room() < kMaxKeyRecord)
            {
                file.FieldWriteRun(run);
                run.Clear();
            }
            const ZFCurveKey& k = *KeyGetPtr(i);
            if (ticks)
                run.L(k.mTime.Get());
            else
                run.D(k.mTime.GetSeconds());
            run.D(k.mValue);
            switch (k.GetInterpolation())
            {
            case KFCURVE_INTERPOLATION_CONSTANT:
                run.C('C');
                run.C((k.mFlags & KFCURVE_CONSTANT_NEXT) ? 'n' : 's');
                continue;
            case KFCURVE_INTERPOLATION_LINEAR:
                run.C('L');
                continue;
            case KFCURVE_INTERPOLATION_CUBIC:
                run.C('U');
                break;
            default:
                continue;
            }
            const bool isBreak = (k.mFlags & KFCURVE_GENERIC_BREAK) != 0;
            if (IsTcb(k))
            {
                run.C('t');
                run.D(k.mData0);
                run.D(k.mData1);
                run.D(k.GetDataFloat(2));
            }
            else if (!IsAuto(k))
            {
                // User and break keys, and cubic keys without a tangent mode, whose slopes are
                // read as stored: an entry with nothing after 'U' would be misread.
                run.C(isBreak ? 'b' : 's');
                run.D(k.mData0);
                run.D(k.mData1);
                WriteWeights(run, k);
            }
            else
            {
                if (autoAsDerivatives)
                {
                    // Slopes instead of auto parameters, for the legacy property layout. The
                    // 'd' and 'a' entries end with the clamp letter that version 4005 promises.
                    bool prevData = i > 0 && KeyGetPtr(i - 1)->mData1 != 0.0f;
                    if (k.mData0 != 0.0f || prevData)
                    {
                        run.C(isBreak ? 'b' : 's');
                        run.D(KeyGetRightDerivative(i));
                        run.D(i + 1 < mKeyCount ? KeyGetLeftDerivative(i + 1) : 0.0f);
                        WriteWeights(run, k);
                    }
                    else if (i + 1 < mKeyCount && IsCubic(*KeyGetPtr(i + 1)) &&
                             (KeyGetPtr(i + 1)->mFlags & KFCURVE_TANGEANT_USER))
                    {
                        run.C('d');
                        run.D(KeyGetLeftDerivative(i + 1));
                        WriteWeights(run, k);
                        WriteClamp(run, k);
                    }
                    else
                    {
                        run.C('a');
                        WriteClamp(run, k);
                    }
                }
                else if (!isBreak && k.mData0 == 0.0f && k.mData1 == 0.0f &&
                         (k.mFlags & KFCURVE_WEIGHTED_ALL) == 0)
                {
                    // The short form carries no weights and reads back as plain auto, so
                    // weighted and auto-break keys take the long form.
                    run.C('a');
                    WriteClamp(run, k);
                }
                else
                {
                    run.C(isBreak ? 'q' : 'p');
                    run.D(k.mData0);
                    run.D(k.mData1);
                    WriteWeights(run, k);
                    WriteClamp(run, k);
                }
            }
        }
        file.FieldWriteRun(run);
        file.FieldWriteEnd();
        WriteExtrapolation(file, "Pre-Extrapolation", mPreExtrapolation, mPreExtrapolationCount);
        WriteExtrapolation(file, "Post-Extrapolation", mPostExtrapolation, mPostExtrapolationCount);
    }
    if (withColor)
    {
        file.FieldWriteBegin("Color");
        file.FieldWriteD(mColor[0]);
        file.FieldWriteD(mColor[1]);
        file.FieldWriteD(mColor[2]);
        file.FieldWriteEnd();
    }
    return true;
}

} // namespace vyxplugins_200602_ZFCurve
