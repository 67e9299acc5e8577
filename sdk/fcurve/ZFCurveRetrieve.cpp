// Reading a curve's fields from a VYX file: the default value, the keys of every key-format
// version, the extrapolation blocks and the colour; then the clean-up of damaged keys and the
// conversion of the oldest tangents.
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveInternal.h"
#include "sdk/io/ZVyx.h"

#include <cmath>
#include <initializer_list>

namespace vyxplugins_200602_ZFCurve
{
using namespace detail;
using vyxplugins_200602::ZVyx;
using vyxplugins_200602::ZVyxFieldParser;

namespace
{
// While reading, a damaged key carries the mark bit until it is removed: keys read from a
// file start with clear flags and the mark is not stored in files.
constexpr int kBadKey = KFCURVE_MARKED;

// What a key-format version stores. Versions between two named ones read as the older.
//   before 4000  letters B, H, I, O, R, T for cubic keys; their tangents are converted after
//                reading; a user key after an auto key gives it its right slope
//   4000         the 'U' letter with a tangent letter; an auto key carries its right slope
//   4002         weights after the slopes; an auto key drops the next-left weight of the key before
//   4004         constant keys carry their mode letter; no fix-ups of auto keys next to linear ones
//   4005         auto keys end with the clamp letter (what the writer writes)
struct KeyFormat
{
    int mVersion;
    bool mLegacyTangents;   // before 4000
    bool mAutoRightSlope;   // exactly 4000
    bool mWeights;          // 4002 on
    bool mConstantMode;     // 4004 on
    bool mClamp;            // 4005 on

    explicit KeyFormat(int version)
        : mVersion(version), mLegacyTangents(version < 4000), mAutoRightSlope(version == 4000),
          mWeights(version >= 4002), mConstantMode(version >= 4004), mClamp(version >= 4005)
    {
    }
};

// The key values of a binary file are read from a run of checked values where they can be;
// every other read puts the run back, calls the file and takes the run again, so each value
// is read as the plain calls read it.
struct KeyValues
{
    ZVyx& file;
    bool binary;
    ZVyxFieldParser::CheckedRun run;

    explicit KeyValues(ZVyx& f) : file(f), binary(f.IsBinary()), run(f.FieldReadTakeRun()) {}
    void Put() { file.FieldReadPutRun(run); }
    void Take() { run = file.FieldReadTakeRun(); }
    // A plain call of the file, with the run put back before it and taken again after.
    template <class Call> auto Plain(Call call)
    {
        Put();
        const auto result = call();
        Take();
        return result;
    }
    double ReadD()
    {
        double v;
        return run.ReadD(&v) ? v : Plain([&] { return file.FieldReadD(); });
    }
    char ReadC()
    {
        char c;
        return run.ReadC(&c) ? c : Plain([&] { return file.FieldReadC(); });
    }
    // A letter read only when the next value is one (an ASCII value is read as one).
    bool ReadLetterIfNext(char* letter)
    {
        if (run.ReadC(letter)) return true;
        return Plain(
            [&]
            {
                const bool next = !binary || file.FieldReadType() == 'C';
                if (next) *letter = file.FieldReadC();
                return next;
            });
    }
};

// One key being decoded: the file, the key, the key before it and the letters read.
struct KeyDecode
{
    KeyValues& in;
    const KeyFormat& format;
    bool binary;
    ZFCurve& curve;
    int index;
    ZFCurveKey& key;
    ZFCurveKey* prev;
    bool bad = false;
    bool oldForm = false;  // one of the letters before version 4000
    bool readClamp = false;

    float ReadFloat() { return static_cast<float>(in.ReadD()); }
};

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

inline bool NextTypeIs(ZVyx& file, char a, char b = 0)
{
    char t = file.FieldReadType();
    return t == a || (b && t == b);
}

// The interpolation of a key fresh from Init: with its flags clear and default weights,
// SetInterpolation would have nothing to reset.
inline void SetFreshInterpolation(ZFCurveKey& k, int interpolation)
{
    k.mFlags |= interpolation;
}

char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Right and next-left weights after a weight letter.
void ReadWeights(KeyValues& in, ZFCurveKey& k)
{
    char letter = in.ReadC();
    int bits = letter == 'a'   ? KFCURVE_WEIGHTED_ALL
               : letter == 'l' ? KFCURVE_WEIGHTED_NEXT_LEFT
               : letter == 'r' ? KFCURVE_WEIGHTED_RIGHT
                               : KFCURVE_WEIGHTED_NONE;
    k.SetTangentWeightMode(bits);
    if (bits & KFCURVE_WEIGHTED_RIGHT) k.mData16[0] = ZFCurveKey::WeightToShort(in.ReadD());
    if (bits & KFCURVE_WEIGHTED_NEXT_LEFT) k.mData16[1] = ZFCurveKey::WeightToShort(in.ReadD());
}

void ForgetNextLeftWeight(ZFCurveKey* prev)
{
    if (!prev) return;
    prev->mFlags &= ~KFCURVE_WEIGHTED_NEXT_LEFT;
    prev->mData16[1] = KFCURVE_DEFAULT_WEIGHT;
}

// The lowest tick count is no time a key may have.
inline int64_t CheckedTime(KeyDecode& d, int64_t time)
{
    if (time == INT64_MIN) d.bad = true;
    return time;
}

// The time of a key. A binary file's times all have the type of the first; values of other
// types before it are skipped.
int64_t DecodeTime(KeyDecode& d, char timeType)
{
    int64_t time;
    if (timeType == 'L' && d.in.run.ReadL(&time)) return CheckedTime(d, time); // ticks, as FieldReadT reads them
    ZVyx& file = d.in.file;
    time = d.in.Plain(
        [&]() -> int64_t
        {
            if (!d.binary) return Ticks(file.FieldReadT());
            // The type is asked once per value: nothing moves between two asks.
            char type = file.FieldReadType();
            if (type == 'L' && type == timeType) return file.FieldReadL();
            while (type != timeType && file.FieldReadValuesLeft() > 0)
            {
                file.FieldReadT();
                type = file.FieldReadType();
            }
            if (file.FieldReadValuesLeft() == 0 || type != timeType)
            {
                d.bad = true;
                return KTIME_INFINITE;
            }
            return Ticks(file.FieldReadT());
        });
    return CheckedTime(d, time);
}

float DecodeValue(KeyDecode& d)
{
    double value;
    if (d.in.run.ReadD(&value)) return static_cast<float>(value);
    const bool number = d.in.Plain([&] { return !d.binary || NextTypeIs(d.in.file, 'D', 'F'); });
    if (!number)
    {
        d.bad = true;
        return 0.0f;
    }
    return d.ReadFloat();
}

// The 'U' cubic key of version 4000 on: a tangent letter, then its slopes, weights and clamp.
void DecodeCubicKey(KeyDecode& d)
{
    ZFCurveKey& k = d.key;
    ZFCurveKey* prev = d.prev;
    const KeyFormat& f = d.format;
    SetFreshInterpolation(k, KFCURVE_INTERPOLATION_CUBIC);
    char sub = 'a';
    d.in.ReadLetterIfNext(&sub);
    switch (Upper(sub))
    {
    case 'A':
        k.SetTangentMode(KFCURVE_TANGEANT_AUTO);
        if (f.mWeights) ForgetNextLeftWeight(prev);
        k.mData1 = 0.0f;
        k.mData0 = (!f.mConstantMode && prev && IsLinear(*prev)) ? -100.0f : 0.0f;
        if (!f.mConstantMode && prev && IsCubic(*prev) && (prev->mFlags & KFCURVE_TANGEANT_USER))
            prev->mData1 = 0.0f;
        if (f.mAutoRightSlope) k.mData1 = d.ReadFloat();
        d.readClamp = f.mClamp;
        break;
    case 'D':
        k.SetTangentMode(KFCURVE_TANGEANT_AUTO);
        k.mData1 = d.ReadFloat();
        k.mData0 = 0.0f;
        if (f.mWeights)
        {
            ForgetNextLeftWeight(prev);
            ReadWeights(d.in, k);
        }
        d.readClamp = f.mClamp;
        break;
    case 'P': // auto parameters; a 'p' key whose sides differ is an auto break
    case 'Q': // auto break
    {
        const bool autoBreak = Upper(sub) == 'Q';
        k.SetTangentMode(autoBreak ? KFCURVE_TANGEANT_AUTO_BREAK : KFCURVE_TANGEANT_AUTO);
        k.mData0 = d.ReadFloat();
        k.mData1 = d.ReadFloat();
        if (!autoBreak && prev &&
            std::fabs(d.curve.KeyGetLeftAuto(d.index, false) + d.curve.KeyGetRightAuto(d.index, false)) > 0.001)
            k.SetTangentMode(KFCURVE_TANGEANT_AUTO_BREAK);
        ReadWeights(d.in, k);
        d.readClamp = f.mClamp;
        break;
    }
    case 'S':
    case 'B':
        k.SetTangentMode(Upper(sub) == 'S' ? KFCURVE_TANGEANT_USER : KFCURVE_TANGEANT_BREAK);
        k.mData0 = d.ReadFloat();
        k.mData1 = d.ReadFloat();
        if (f.mLegacyTangents && prev && IsCubic(*prev) && prev->GetTangentMode() == KFCURVE_TANGEANT_AUTO)
            prev->mData1 = k.mData0;
        if (f.mWeights) ReadWeights(d.in, k);
        break;
    case 'T':
        k.SetTangentMode(KFCURVE_TANGEANT_TCB);
        k.mData0 = d.ReadFloat();
        k.mData1 = d.ReadFloat();
        k.SetDataFloat(2, d.ReadFloat());
        break;
    default:
        d.bad = true;
        break;
    }
}

// The cubic letters of the files before version 4000 (B, H, I, O, R, T).
void DecodeLegacyCubicKey(KeyDecode& d, char letter, char prevLetter, bool prevOldForm)
{
    ZFCurveKey& k = d.key;
    ZFCurveKey* prev = d.prev;
    d.oldForm = true;
    SetFreshInterpolation(k, KFCURVE_INTERPOLATION_CUBIC);
    const bool prevKeeps = prev && !IsTcb(*prev);
    if (letter == 'T')
    {
        k.SetTangentMode(KFCURVE_TANGEANT_TCB);
        k.mData0 = d.ReadFloat();
        k.mData1 = d.ReadFloat();
        k.SetDataFloat(2, d.ReadFloat());
    }
    else
    {
        char second = d.in.ReadC();
        if (second == 'A' || second == 'a')
            k.SetTangentMode(KFCURVE_TANGEANT_AUTO);
        else if (second == 'B' || second == 'b')
        {
            k.SetTangentMode(KFCURVE_TANGEANT_BREAK);
            float left = d.ReadFloat();
            if (prevKeeps) prev->mData1 = left;
            k.mData0 = d.ReadFloat();
        }
        else
        {
            k.SetTangentMode(KFCURVE_TANGEANT_USER);
            k.mData0 = d.ReadFloat();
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
            prev->mData1 = letter == 'B' ? static_cast<float>((prev->mData1 - k.mValue) * -3.0 / dt) : 0.0f;
        }
    }
}

// The tail of a constant or linear key: the constant mode, and the auto fix-up of older files.
void DecodeStepKey(KeyDecode& d)
{
    ZFCurveKey& k = d.key;
    if (IsConstant(k) && d.format.mConstantMode)
    {
        char mode;
        if (d.in.ReadLetterIfNext(&mode)) k.SetConstantMode(mode == 'n' ? KFCURVE_CONSTANT_NEXT : 0);
    }
    else if (IsConstant(k))
        k.SetConstantMode(0);
    if (!d.format.mConstantMode && d.prev && IsCubic(*d.prev) && (d.prev->mFlags & KFCURVE_TANGEANT_AUTO))
        d.curve.KeySetLeftAuto(d.index, 100.0f);
}

// The letter after the value, and what follows it; returns the letter.
char DecodeInterpolation(KeyDecode& d, char prevLetter, bool prevOldForm)
{
    char letter = 0;
    if (!d.in.ReadLetterIfNext(&letter)) d.bad = true;
    if (letter == 'U') // the most common
        DecodeCubicKey(d);
    else if (letter < 'A' || letter > 'Z')
        d.bad = true;
    else if (letter == 'A' || letter == 'C' || letter == 'Z')
        SetFreshInterpolation(d.key, KFCURVE_INTERPOLATION_CONSTANT);
    else if (letter == 'L')
        SetFreshInterpolation(d.key, KFCURVE_INTERPOLATION_LINEAR);
    else if (letter == 'B' || letter == 'H' || letter == 'I' || letter == 'O' || letter == 'R' || letter == 'T')
        DecodeLegacyCubicKey(d, letter, prevLetter, prevOldForm);
    else
        d.bad = true;
    if (!d.bad && !d.oldForm && (IsConstant(d.key) || IsLinear(d.key))) DecodeStepKey(d);
    return letter;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The read forms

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
    return RetrieveFields(file, onlyDefaults, withColor, nullptr);
}

bool ZFCurve::Retrieve(ZVyx& file, bool onlyDefaults, bool withColor, const FieldEntries& entries)
{
    return RetrieveFields(file, onlyDefaults, withColor, &entries);
}

bool ZFCurve::RetrieveFields(ZVyx& file, bool onlyDefaults, bool withColor, const FieldEntries* entries)
{
    // Without entries each field is looked up by name; a known entry is read at its first
    // occurrence, where a list none of them was read from has its read index.
    auto begin = [&](int FieldEntries::*entry, const char* name)
    { return entries ? entries->*entry >= 0 && file.FieldReadBegin(entries->*entry, 0) : file.FieldReadBegin(name); };
    auto readInt = [&](int FieldEntries::*entry, const char* name)
    {
        if (!begin(entry, name)) return 0;
        const int v = file.FieldReadI();
        file.FieldReadEnd();
        return v;
    };
    CallbackEnable(false);
    KeyEmpty();
    SetValue(static_cast<float>(file.FieldReadD()));
    file.FieldReadEnd();
    if (onlyDefaults)
    {
        KeyShrink();
        ClearPendingEvents();
        CallbackEnable(true);
        return true;
    }
    const KeyFormat format(readInt(&FieldEntries::mKeyVer, "KeyVer"));
    const int count = readInt(&FieldEntries::mKeyCount, "KeyCount");
    bool anyBad = false;
    if (count > 0 && begin(&FieldEntries::mKey, "Key"))
    {
        anyBad = RetrieveKeys(file, format.mVersion, count);
        RetrieveExtrapolations(file);
    }
    if (withColor && begin(&FieldEntries::mColor, "Color"))
    {
        mColor[0] = static_cast<float>(file.FieldReadD());
        mColor[1] = static_cast<float>(file.FieldReadD());
        mColor[2] = static_cast<float>(file.FieldReadD());
        file.FieldReadEnd();
    }
    if (anyBad) RemoveMarkedKeys(kBadKey);
    if (format.mLegacyTangents && mKeyCount > 0) ConvertLegacyKeys();
    KeyShrink();
    ClearPendingEvents();
    CallbackEnable(true);
    return true;
}

bool ZFCurve::RetrieveKeys(ZVyx& file, int version, int count)
{
    const KeyFormat format(version);
    const bool binary = file.IsBinary();
    // A key takes at least a time, a value and a letter: a count the field cannot fill is cut to
    // what it can, so that a hostile count allocates nothing beyond the file's size.
    int present = file.FieldReadValuesLeft() / 3;
    if (count > present) count = present;
    KeyEmpty();
    if (!ResizeKeyBuffer(count)) count = 0;
    KeyModifyBegin();
    const char timeType = binary ? file.FieldReadType() : 0;
    char prevLetter = 0;
    bool prevOldForm = false;
    bool anyBad = false;
    // Keys stay where they are while the curve grows: the previous and the last good key are
    // kept as pointers.
    ZFCurveKey* prev = nullptr;
    const ZFCurveKey* lastGood = nullptr;
    int leftInBlock = 0;
    ZFCurveKey fresh;
    fresh.Init();
    KeyValues values(file);
    for (int i = 0; i < count; ++i)
    {
        ++mKeyCount;
        // The keys of a block lie side by side: the table is looked up at a block's first key only.
        ZFCurveKey& k = leftInBlock > 0 ? prev[1] : *KeyGetPtr(i);
        leftInBlock = leftInBlock > 0 ? leftInBlock - 1 : KEY_BLOCK_COUNT - 1;
        k = fresh;
        KeyDecode d{values, format, binary, *this, i, k, prev};
        k.mTime = MakeTime(DecodeTime(d, timeType));
        k.mValue = DecodeValue(d);
        const char letter = DecodeInterpolation(d, prevLetter, prevOldForm);
        // Order is checked against the last key that stays: a damaged key in between is
        // removed later and must not let an earlier time through.
        if (lastGood && !(lastGood->mTime < k.mTime)) d.bad = true;
        if (d.readClamp && values.ReadC() == 'c') k.mFlags |= KFCURVE_GENERIC_CLAMP;
        if (d.bad)
        {
            k.mFlags |= kBadKey;
            anyBad = true;
        }
        else
            lastGood = &k;
        prev = &k;
        prevLetter = letter;
        prevOldForm = d.oldForm;
    }
    values.Put();
    file.FieldReadEnd();
    KeyModifyEnd();
    return anyBad;
}

void ZFCurve::RetrieveExtrapolations(ZVyx& file)
{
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

// ---------------------------------------------------------------------------------------------
// Clean-up after reading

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
        last.mFlags = (last.mFlags & ~(KFCURVE_INTERPOLATION_ALL | KFCURVE_TANGEANT_ALL_CLAMP)) |
                      KFCURVE_INTERPOLATION_CUBIC | KFCURVE_TANGEANT_AUTO;
    }
    for (int i = n - 1; i >= 1; --i)
    {
        ZFCurveKey& k = *KeyGetPtr(i);
        ZFCurveKey& p = *KeyGetPtr(i - 1);
        if (IsCubic(k) && k.GetTangentMode() == KFCURVE_TANGEANT_USER)
        {
            if (IsCubicTcb(p)) k.SetTangentMode(KFCURVE_TANGEANT_BREAK);
        }
        else if (IsLinear(k) && IsCubicTcb(p))
        {
            float s = KeyGetRightDerivative(i);
            k.ResetWeightsAndVelocities();
            k.mFlags = (k.mFlags & ~(KFCURVE_INTERPOLATION_ALL | KFCURVE_TANGEANT_ALL_CLAMP)) | KFCURVE_INTERPOLATION_CUBIC |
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
                k.SetTangentMode(KFCURVE_TANGEANT_USER);
                k.mData0 = p.mData1;
                k.mData1 = d;
            }
            else if (IsCubicTcb(p))
            {
                k.SetTangentMode(KFCURVE_TANGEANT_TCB);
                k.mData0 = p.mData0;
                k.mData1 = p.mData1;
                k.SetDataFloat(2, p.GetDataFloat(2));
                if (i < n - 1)
                {
                    float left = KeyGetLeftDerivative(i);
                    k.SetTangentMode(KFCURVE_TANGEANT_USER);
                    k.mData0 = left;
                    k.mData1 = d;
                }
            }
            else if (IsConstant(p))
            {
                k.SetTangentMode(KFCURVE_TANGEANT_USER);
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
            p.SetTangentMode(KFCURVE_TANGEANT_USER);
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
        k.SetTangentMode(KFCURVE_TANGEANT_BREAK);
        k.mData0 = right;
        k.mData1 = left;
    }
    mCacheTime = KTIME_INFINITE;
}

} // namespace vyxplugins_200602_ZFCurve
