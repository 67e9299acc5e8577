// Writing a curve's fields into a VYX file: the default value, the key-format version, the
// keys as typed values and letters, the extrapolation blocks and the colour.
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveInternal.h"
#include "sdk/io/ZVyx.h"

namespace vyxplugins_200602_ZFCurve
{
using namespace detail;
using vyxplugins_200602::ZVyx;

namespace
{
constexpr int kKeyVersion = 4005;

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

void WriteWeights(ZVyx& file, const ZFCurveKey& k)
{
    int bits = k.mFlags & KFCURVE_WEIGHTED_ALL;
    char letter = bits == KFCURVE_WEIGHTED_ALL         ? 'a'
                  : bits == KFCURVE_WEIGHTED_RIGHT     ? 'r'
                  : bits == KFCURVE_WEIGHTED_NEXT_LEFT ? 'l'
                                                       : 'n';
    file.FieldWriteC(letter);
    if (bits & KFCURVE_WEIGHTED_RIGHT) file.FieldWriteD(ZFCurveKey::ShortToDouble(k.mData16[0]));
    if (bits & KFCURVE_WEIGHTED_NEXT_LEFT) file.FieldWriteD(ZFCurveKey::ShortToDouble(k.mData16[1]));
}

void WriteClamp(ZVyx& file, const ZFCurveKey& k)
{
    file.FieldWriteC((k.mFlags & KFCURVE_GENERIC_CLAMP) ? 'c' : 'n');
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
        for (int i = 0; i < mKeyCount; ++i)
        {
            const ZFCurveKey& k = *KeyGetPtr(i);
            file.FieldWriteT(k.mTime);
            file.FieldWriteD(k.mValue);
            switch (k.GetInterpolation())
            {
            case KFCURVE_INTERPOLATION_CONSTANT:
                file.FieldWriteC('C');
                file.FieldWriteC((k.mFlags & KFCURVE_CONSTANT_NEXT) ? 'n' : 's');
                continue;
            case KFCURVE_INTERPOLATION_LINEAR:
                file.FieldWriteC('L');
                continue;
            case KFCURVE_INTERPOLATION_CUBIC:
                file.FieldWriteC('U');
                break;
            default:
                continue;
            }
            const bool isBreak = (k.mFlags & KFCURVE_GENERIC_BREAK) != 0;
            if (IsTcb(k))
            {
                file.FieldWriteC('t');
                file.FieldWriteD(k.mData0);
                file.FieldWriteD(k.mData1);
                file.FieldWriteD(k.GetDataFloat(2));
            }
            else if (!IsAuto(k))
            {
                // User and break keys, and cubic keys without a tangent mode, whose slopes are
                // read as stored: an entry with nothing after 'U' would be misread.
                file.FieldWriteC(isBreak ? 'b' : 's');
                file.FieldWriteD(k.mData0);
                file.FieldWriteD(k.mData1);
                WriteWeights(file, k);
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
                        file.FieldWriteC(isBreak ? 'b' : 's');
                        file.FieldWriteD(KeyGetRightDerivative(i));
                        file.FieldWriteD(i + 1 < mKeyCount ? KeyGetLeftDerivative(i + 1) : 0.0f);
                        WriteWeights(file, k);
                    }
                    else if (i + 1 < mKeyCount && IsCubic(*KeyGetPtr(i + 1)) &&
                             (KeyGetPtr(i + 1)->mFlags & KFCURVE_TANGEANT_USER))
                    {
                        file.FieldWriteC('d');
                        file.FieldWriteD(KeyGetLeftDerivative(i + 1));
                        WriteWeights(file, k);
                        WriteClamp(file, k);
                    }
                    else
                    {
                        file.FieldWriteC('a');
                        WriteClamp(file, k);
                    }
                }
                else if (!isBreak && k.mData0 == 0.0f && k.mData1 == 0.0f &&
                         (k.mFlags & KFCURVE_WEIGHTED_ALL) == 0)
                {
                    // The short form carries no weights and reads back as plain auto, so
                    // weighted and auto-break keys take the long form.
                    file.FieldWriteC('a');
                    WriteClamp(file, k);
                }
                else
                {
                    file.FieldWriteC(isBreak ? 'q' : 'p');
                    file.FieldWriteD(k.mData0);
                    file.FieldWriteD(k.mData1);
                    WriteWeights(file, k);
                    WriteClamp(file, k);
                }
            }
        }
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
