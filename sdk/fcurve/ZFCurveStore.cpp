// A curve's fields in a VYX file: the default value, the key-format version, the keys as
// typed values and letters, the extrapolation blocks and the colour; and the reading of every
// older key format.
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveInternal.h"
#include "sdk/io/ZVyx.h"

#include <cmath>
#include <initializer_list>

namespace vyxplugins_200602_ZFCurve
{
using namespace detail;
using vyxplugins_200602::ZVyx;

namespace
{
constexpr int kKeyVersion = 4005;
// While reading, a damaged key carries the mark bit until it is removed: keys read from a
// file start with clear flags and the mark is not stored in files.
constexpr int kBadKey = KFCURVE_MARKED;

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

int ExtrapolationType(char letter)
{
    switch (letter)
    {
    case 'C':
        return KFCURVE_EXTRAPOLATION_CONST;
    case 'R':
        return KFCURVE_EXTRAPOLATION_REPETITION;
    case 'M':
        return KFCURVE_EXTRAPOLATION_MIRROR_REPETITION;
    case 'K':
        return KFCURVE_EXTRAPOLATION_KEEP_SLOPE;
    default:
        return 0;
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

bool NextTypeIs(ZVyx& file, char a, char b = 0)
{
    char t = file.FieldReadType();
    return t == a || (b && t == b);
}

char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

void SetTangentBits(ZFCurveKey& k, int clear, int set)
{
    k.mFlags = (k.mFlags & ~clear) | set;
}

// Right and next-left weights after a weight letter.
void ReadWeights(ZVyx& file, ZFCurveKey& k)
{
    char letter = file.FieldReadC();
    int bits = letter == 'a'   ? KFCURVE_WEIGHTED_ALL
               : letter == 'l' ? KFCURVE_WEIGHTED_NEXT_LEFT
               : letter == 'r' ? KFCURVE_WEIGHTED_RIGHT
                               : KFCURVE_WEIGHTED_NONE;
    k.SetTangentWeightMode(bits);
    if (bits & KFCURVE_WEIGHTED_RIGHT) k.mData16[0] = ZFCurveKey::WeightToShort(file.FieldReadD());
    if (bits & KFCURVE_WEIGHTED_NEXT_LEFT) k.mData16[1] = ZFCurveKey::WeightToShort(file.FieldReadD());
}

void ForgetNextLeftWeight(ZFCurveKey* prev)
{
    if (!prev) return;
    prev->mFlags &= ~KFCURVE_WEIGHTED_NEXT_LEFT;
    prev->mData16[1] = KFCURVE_DEFAULT_WEIGHT;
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

// ---------------------------------------------------------------------------------------------
// Reading

bool ZFCurve::RetrieveIfPresent(ZVyx& file, bool onlyDefaults, bool withColor)
{
    if (!file.FieldReadBegin("Default")) return false;
    return Retrieve(file, onlyDefaults, withColor);
}

ZFCurve* ZFCurve::RetrieveCurve(ZVyx& file, ZFCurve* curve, bool onlyDefaults, bool withColor)
{
    if (!file.FieldReadBegin("Default")) return nullptr;
    if (curve)
        curve->KeyClear();
    else
        curve = Create();
    if (curve) curve->Retrieve(file, onlyDefaults, withColor);
    return curve;
}

ZFCurve* ZFCurve::CreateFromFile(ZVyx& file, bool onlyDefaults, bool withColor)
{
    if (!file.FieldReadBegin("Default")) return nullptr;
    ZFCurve* curve = Create();
    if (curve) curve->Retrieve(file, onlyDefaults, withColor);
    return curve;
}

bool ZFCurve::Retrieve(ZVyx& file, bool onlyDefaults, bool withColor)
{
    CallbackEnable(false);
    KeyClear();
    SetValue(static_cast<float>(file.FieldReadD()));
    file.FieldReadEnd();
    if (onlyDefaults)
    {
        ClearPendingEvents();
        CallbackEnable(true);
        return true;
    }
    const int version = file.FieldReadNamedI("KeyVer", 0);
    int count = file.FieldReadNamedI("KeyCount", 0);
    const bool binary = file.IsBinary();
    bool anyBad = false;
    if (count > 0 && file.FieldReadBegin("Key"))
    {
        // A key takes at least a time, a value and a letter: a count the field cannot fill is
        // cut to what it can, so that a hostile count allocates nothing beyond the file's size.
        int present = file.FieldReadValuesLeft() / 3;
        if (count > present) count = present;
        KeyClear();
        if (!ResizeKeyBuffer(count)) count = 0;
        KeyModifyBegin();
        const char timeType = binary ? file.FieldReadType() : 0;
        char prevLetter = 0;
        bool prevOldForm = false;
        int lastGood = -1;
        for (int i = 0; i < count; ++i)
        {
            ++mKeyCount;
            ZFCurveKey& k = *KeyGetPtr(i);
            k.Init();
            ZFCurveKey* prev = i > 0 ? KeyGetPtr(i - 1) : nullptr;
            bool bad = false;

            // Time.
            int64_t time;
            if (binary)
            {
                while (file.FieldReadType() != timeType && file.FieldReadValuesLeft() > 0)
                    file.FieldReadT();
                if (file.FieldReadValuesLeft() == 0 || file.FieldReadType() != timeType)
                {
                    time = KTIME_INFINITE;
                    bad = true;
                }
                else
                {
                    time = Ticks(file.FieldReadT());
                }
            }
            else
            {
                time = Ticks(file.FieldReadT());
            }
            if (time == INT64_MIN) bad = true;
            k.mTime = MakeTime(time);

            // Value.
            if (binary && !NextTypeIs(file, 'D', 'F'))
            {
                k.mValue = 0.0f;
                bad = true;
            }
            else
            {
                k.mValue = static_cast<float>(file.FieldReadD());
            }

            // Interpolation letter.
            char letter = 0;
            if (binary && !NextTypeIs(file, 'C'))
                bad = true;
            else
                letter = file.FieldReadC();
            bool oldForm = false;
            bool readClamp = false;
            if (letter < 'A' || letter > 'Z')
            {
                bad = true;
            }
            else if (letter == 'A' || letter == 'C' || letter == 'Z')
            {
                k.SetInterpolation(KFCURVE_INTERPOLATION_CONSTANT);
            }
            else if (letter == 'L')
            {
                k.SetInterpolation(KFCURVE_INTERPOLATION_LINEAR);
            }
            else if (letter == 'U')
            {
                k.SetInterpolation(KFCURVE_INTERPOLATION_CUBIC);
                char sub = 'a';
                if (!binary || NextTypeIs(file, 'C')) sub = file.FieldReadC();
                switch (Upper(sub))
                {
                case 'A':
                    SetTangentBits(k, 0x1F00, KFCURVE_TANGEANT_AUTO);
                    if (version >= 4002) ForgetNextLeftWeight(prev);
                    k.mData1 = 0.0f;
                    k.mData0 = (version < 4004 && prev && IsLinear(*prev)) ? -100.0f : 0.0f;
                    if (version < 4004 && prev && IsCubic(*prev) && (prev->mFlags & KFCURVE_TANGEANT_USER))
                        prev->mData1 = 0.0f;
                    if (version == 4000) k.mData1 = static_cast<float>(file.FieldReadD());
                    readClamp = version >= 4005;
                    break;
                case 'D':
                    SetTangentBits(k, 0x1F00, KFCURVE_TANGEANT_AUTO);
                    k.mData1 = static_cast<float>(file.FieldReadD());
                    k.mData0 = 0.0f;
                    if (version >= 4002)
                    {
                        ForgetNextLeftWeight(prev);
                        ReadWeights(file, k);
                    }
                    readClamp = version >= 4005;
                    break;
                case 'P':
                    SetTangentBits(k, 0x1F00, KFCURVE_TANGEANT_AUTO);
                    k.mData0 = static_cast<float>(file.FieldReadD());
                    k.mData1 = static_cast<float>(file.FieldReadD());
                    if (prev && std::fabs(KeyGetLeftAuto(i, false) + KeyGetRightAuto(i, false)) > 0.001)
                        SetTangentBits(k, 0x1F00, KFCURVE_TANGEANT_AUTO_BREAK);
                    ReadWeights(file, k);
                    readClamp = version >= 4005;
                    break;
                case 'Q':
                    SetTangentBits(k, 0x1F00, KFCURVE_TANGEANT_AUTO_BREAK);
                    k.mData0 = static_cast<float>(file.FieldReadD());
                    k.mData1 = static_cast<float>(file.FieldReadD());
                    ReadWeights(file, k);
                    readClamp = version >= 4005;
                    break;
                case 'S':
                case 'B':
                    SetTangentBits(k, 0x1F00,
                                   Upper(sub) == 'S' ? KFCURVE_TANGEANT_USER : KFCURVE_TANGEANT_BREAK);
                    k.mData0 = static_cast<float>(file.FieldReadD());
                    k.mData1 = static_cast<float>(file.FieldReadD());
                    if (version < 4000 && prev && IsCubic(*prev) &&
                        prev->GetTangentMode() == KFCURVE_TANGEANT_AUTO)
                        prev->mData1 = k.mData0;
                    if (version >= 4002) ReadWeights(file, k);
                    break;
                case 'T':
                    SetTangentBits(k, 0x1F00, KFCURVE_TANGEANT_TCB);
                    k.mData0 = static_cast<float>(file.FieldReadD());
                    k.mData1 = static_cast<float>(file.FieldReadD());
                    k.SetDataFloat(2, static_cast<float>(file.FieldReadD()));
                    break;
                default:
                    bad = true;
                    break;
                }
            }
            else if (letter == 'B' || letter == 'H' || letter == 'I' || letter == 'O' || letter == 'R' ||
                     letter == 'T')
            {
                oldForm = true;
                k.SetInterpolation(KFCURVE_INTERPOLATION_CUBIC);
                const bool prevKeeps = prev && !IsTcb(*prev);
                if (letter == 'T')
                {
                    SetTangentBits(k, 0x1D00, KFCURVE_TANGEANT_TCB);
                    k.mData0 = static_cast<float>(file.FieldReadD());
                    k.mData1 = static_cast<float>(file.FieldReadD());
                    k.SetDataFloat(2, static_cast<float>(file.FieldReadD()));
                }
                else
                {
                    char second = file.FieldReadC();
                    if (second == 'A' || second == 'a')
                    {
                        SetTangentBits(k, 0x1E00, KFCURVE_TANGEANT_AUTO);
                    }
                    else if (second == 'B' || second == 'b')
                    {
                        SetTangentBits(k, 0x1300, KFCURVE_TANGEANT_BREAK);
                        float left = static_cast<float>(file.FieldReadD());
                        if (prevKeeps) prev->mData1 = left;
                        k.mData0 = static_cast<float>(file.FieldReadD());
                    }
                    else
                    {
                        SetTangentBits(k, 0x1B00, KFCURVE_TANGEANT_USER);
                        k.mData0 = static_cast<float>(file.FieldReadD());
                        if (prevKeeps) prev->mData1 = k.mData0;
                    }
                }
                // Old 'B' keys stored control values, not slopes.
                if (prev && prevLetter == 'B' && prevOldForm)
                {
                    double dt = SecondsBetween(Ticks(prev->mTime), Ticks(k.mTime));
                    if (dt != 0.0)
                    {
                        prev->mData0 = static_cast<float>((prev->mData0 - prev->mValue) * 3.0 / dt);
                        prev->mData1 =
                            letter == 'B' ? static_cast<float>((prev->mData1 - k.mValue) * -3.0 / dt) : 0.0f;
                    }
                }
            }
            else
            {
                bad = true;
            }

            if (!bad && !oldForm && (IsConstant(k) || IsLinear(k)))
            {
                if (IsConstant(k) && version >= 4004)
                {
                    if (!binary || NextTypeIs(file, 'C'))
                        k.SetConstantMode(file.FieldReadC() == 'n' ? KFCURVE_CONSTANT_NEXT : 0);
                }
                else if (IsConstant(k))
                {
                    k.SetConstantMode(0);
                }
                if (version < 4004 && prev && IsCubic(*prev) && (prev->mFlags & KFCURVE_TANGEANT_AUTO))
                    KeySetLeftAuto(i, 100.0f);
            }
            // Order is checked against the last key that stays: a damaged key in between is
            // removed later and must not let an earlier time through.
            if (lastGood >= 0 && !(KeyGetPtr(lastGood)->mTime < k.mTime)) bad = true;
            if (readClamp && file.FieldReadC() == 'c') k.mFlags |= KFCURVE_GENERIC_CLAMP;
            if (bad)
            {
                k.mFlags |= kBadKey;
                anyBad = true;
            }
            else
            {
                lastGood = i;
            }
            prevLetter = letter;
            prevOldForm = oldForm;
        }
        file.FieldReadEnd();
        KeyModifyEnd();

        for (const char* name : {"Pre-Extrapolation", "Post-Extrapolation"})
        {
            if (!file.FieldReadBegin(name)) continue;
            if (file.FieldReadBlockBegin())
            {
                int type = ExtrapolationType(file.FieldReadNamedC("Type", '0'));
                int repetition = file.FieldReadNamedI("Repetition", 0);
                if (name[1] == 'r')
                {
                    SetPreExtrapolation(type);
                    SetPreExtrapolationCount(repetition);
                }
                else
                {
                    SetPostExtrapolation(type);
                    SetPostExtrapolationCount(repetition);
                }
                file.FieldReadBlockEnd();
            }
            file.FieldReadEnd();
        }
    }
    if (withColor && file.FieldReadBegin("Color"))
    {
        mColor[0] = static_cast<float>(file.FieldReadD());
        mColor[1] = static_cast<float>(file.FieldReadD());
        mColor[2] = static_cast<float>(file.FieldReadD());
        file.FieldReadEnd();
    }
    if (anyBad) RemoveMarkedKeys(kBadKey);
    if (version < 4000 && mKeyCount > 0) ConvertLegacyKeys();
    ClearPendingEvents();
    CallbackEnable(true);
    return true;
}

// Drops the keys that carry the mark, with the result of KeyRemove on each of them from the
// last to the first (every removal hands the left side of the key after it over to the key
// before it), but in one pass: removing them one by one moves the keys above each of them, and
// a file with many damaged keys among many good ones would take quadratic time. The kept keys
// gather at the end of the storage; while a removal hands a side over, the keys it involves are
// placed next to them, which is all that the side operations look at.
void ZFCurve::RemoveMarkedKeys(int mark)
{
    const int n = mKeyCount;
    if (n == 0) return;
    Batch batch(*this);
    int kept = n; // the kept keys sit at [kept, n)
    for (int i = n - 1; i >= 0; --i)
    {
        ZFCurveKey& k = *KeyGetPtr(i);
        if (!(k.mFlags & mark))
        {
            --kept;
            if (kept != i) *KeyGetPtr(kept) = k;
            continue;
        }
        if (kept == n)
        {
            // The last key goes: nothing to hand over; the only key leaves its value as default.
            if (i == 0) SetValue(k.mValue);
        }
        else if (i > 0)
        {
            ZFCurveKey& slot = *KeyGetPtr(kept - 1);
            slot = k;
            ZFCurveTangentInfo info = KeyGetLeftTangentInfo(kept);
            slot = *KeyGetPtr(i - 1);
            KeySetLeftTangentInfo(kept, info);
            *KeyGetPtr(i - 1) = slot;
        }
        CallbackAddEvent(KFCURVEEVENT_KEYREMOVE, i);
    }
    if (kept > 0) RemoveSlots(0, kept);
    mCacheTime = KTIME_INFINITE;
}

// Tangents of files older than key version 4000 become today's modes.
void ZFCurve::ConvertLegacyKeys()
{
    Batch batch(*this);
    const int n = mKeyCount;
    {
        ZFCurveKey& last = *KeyGetPtr(n - 1);
        if (!IsCubic(last)) last.ResetWeightsAndVelocities();
        last.mFlags = (last.mFlags & ~0x1E06) | 0x108;
    }
    for (int i = n - 1; i >= 1; --i)
    {
        ZFCurveKey& k = *KeyGetPtr(i);
        ZFCurveKey& p = *KeyGetPtr(i - 1);
        if (IsCubic(k) && k.GetTangentMode() == KFCURVE_TANGEANT_USER)
        {
            if (IsCubicTcb(p)) SetTangentBits(k, 0x1F00, KFCURVE_TANGEANT_BREAK);
        }
        else if (IsLinear(k) && IsCubicTcb(p))
        {
            float s = KeyGetRightDerivative(i);
            k.ResetWeightsAndVelocities();
            k.mFlags = (k.mFlags & ~(KFCURVE_INTERPOLATION_ALL | 0x1F00)) | KFCURVE_INTERPOLATION_CUBIC |
                       KFCURVE_TANGEANT_BREAK;
            k.mData0 = k.mData1 = s;
        }
        else if (IsCubic(k) && k.GetTangentMode() == KFCURVE_TANGEANT_AUTO)
        {
            float d = 0.0f;
            if (i == n - 2)
                d = static_cast<float>((KeyGetPtr(i + 1)->mValue - k.mValue) /
                                       SecondsBetween(Ticks(k.mTime), Ticks(KeyGetPtr(i + 1)->mTime)));
            else if (i < n - 1)
                d = KeyGetRightDerivative(i + 1);
            if (IsCubicUserOrBreak(p))
            {
                SetTangentBits(k, 0x1F00, KFCURVE_TANGEANT_USER);
                k.mData0 = p.mData1;
                k.mData1 = d;
            }
            else if (IsCubicTcb(p))
            {
                SetTangentBits(k, 0x1F00, KFCURVE_TANGEANT_TCB);
                k.mData0 = p.mData0;
                k.mData1 = p.mData1;
                k.SetDataFloat(2, p.GetDataFloat(2));
                if (i < n - 1)
                {
                    float left = KeyGetLeftDerivative(i);
                    SetTangentBits(k, 0x1F00, KFCURVE_TANGEANT_USER);
                    k.mData0 = left;
                    k.mData1 = d;
                }
            }
            else if (IsConstant(p))
            {
                SetTangentBits(k, 0x1F00, KFCURVE_TANGEANT_USER);
                k.mData0 = 0.0f;
                k.mData1 = d;
            }
        }
    }
    for (int i = 1; i < n; ++i)
    {
        ZFCurveKey& p = *KeyGetPtr(i - 1);
        ZFCurveKey& k = *KeyGetPtr(i);
        bool prevAuto = IsCubic(p) && p.GetTangentMode() == KFCURVE_TANGEANT_AUTO;
        bool keyAuto = IsCubic(k) && k.GetTangentMode() == KFCURVE_TANGEANT_AUTO;
        if (prevAuto && !keyAuto)
        {
            float r = KeyGetRightDerivative(i - 1);
            float l = KeyGetRightDerivative(i);
            SetTangentBits(p, 0x1F00, KFCURVE_TANGEANT_USER);
            p.mData0 = r;
            p.mData1 = l;
        }
    }
    for (int i = n - 1; i >= 1; --i)
    {
        ZFCurveKey& p = *KeyGetPtr(i - 1);
        ZFCurveKey& k = *KeyGetPtr(i);
        if (!IsCubicTcb(k) || !IsCubicUserOrBreak(p)) continue;
        float right = KeyGetRightDerivative(i);
        float left = 0.0f;
        if (i + 1 < n)
        {
            if (IsCubicTcb(*KeyGetPtr(i + 1)))
            {
                left = KeyGetLeftDerivative(i + 1);
            }
            else
            {
                double t = k.mData0, c = k.mData1, b = k.GetDataFloat(2);
                const ZFCurveKey& a = *KeyGetPtr(i + 1);
                double dp = (a.mValue - k.mValue) / SecondsBetween(Ticks(k.mTime), Ticks(a.mTime));
                if (i + 1 == n - 1)
                {
                    left = static_cast<float>(dp * (1 + b) * (1 - c) * (1 - t));
                }
                else
                {
                    const ZFCurveKey& z = *KeyGetPtr(i + 2);
                    double dn = (z.mValue - a.mValue) / SecondsBetween(Ticks(a.mTime), Ticks(z.mTime));
                    left =
                        static_cast<float>(((1 + b) * (1 - c) * dp + (1 - b) * (1 + c) * dn) * (1 - t) * 0.5);
                }
            }
        }
        SetTangentBits(k, 0x1F00, KFCURVE_TANGEANT_BREAK);
        k.mData0 = right;
        k.mData1 = left;
    }
    mCacheTime = KTIME_INFINITE;
}

} // namespace vyxplugins_200602_ZFCurve
