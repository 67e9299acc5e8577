/*
 * Reads and writes C3D marker files: a 512-byte header block, a parameter section, then the
 * frames. A read goes through ReadHeader, ReadMarkerNames and ReadFrame; ReadMarkerNames sets the
 * unit and axis map and leaves the stream on the data block. LabelRowsHeld and ReadTimeCode leave
 * it on the parameter block instead, so they belong before ReadMarkerNames. A write goes through
 * WriteHeader, WriteMarkerNames, WriteFrame and EndWrite, and block numbers not known at first are
 * patched in afterwards. In both directions the sign of mScale selects the form of the points:
 * negative means floats, otherwise 16-bit integers.
 */
#include "sdk/formats/motion/ZVyxFileVicon.h"

#include "sdk/base/ZHookMemory.h"

#include "sdk/formats/vyx/ZStreamOptionsMotion.h"

#include <cctype>
#include <cstdint>
#include <cmath>
#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The integer form's scale as written: millimetres per unit.
constexpr float kWrittenScale = 0.14490029f;
// The written unit factor: centimetres to millimetres.
constexpr double kWrittenUnit = 0.1;
// The largest magnitude a DEC float holds (its exponent is 2 above IEEE's).
constexpr double kLargestDecValue = 1.0e37;

// Zero counts as positive. In an axis map entry the sign is the direction and the magnitude the
// file axis, from 1 to 3.
int Sign(int v)
{
    return v < 0 ? -1 : 1;
}

int Absolute(int v)
{
    return v < 0 ? -v : v;
}

// The fourth value of a real point is its residual word as a number. The point is invalid when
// the value is negative, when its integer part has bit 15 set (the word's camera byte with its
// top bit: 65535.0, 32768.0) or when it is no number or too large for an integer.
bool IsRealPointValid(float fourth)
{
    // These tests must come before the cast, which is undefined for values an int32_t cannot hold.
    // The negated form also catches a value that is not a number.
    if (!(fourth >= 0.0f) || !(fourth < 2147483648.0f)) return false;
    return (static_cast<int32_t>(fourth) & 0x8000) == 0;
}

// A screen axis text: an optional sign and an axis letter; false for any other.
bool ParseScreenAxis(const ZString& text, int& axis, int& sign)
{
    // "+Z" gives axis 3 and sign 1, "-x" axis 1 and sign -1. An empty text gives axis 0 and so
    // false; sign may have changed by then, so callers use it only on true.
    const char* t = text.Buffer();
    sign = 1;
    if (*t == '-' || *t == '+') sign = *t++ == '-' ? -1 : 1;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(*t)));
    axis = c == 'X' ? 1 : c == 'Y' ? 2 : c == 'Z' ? 3 : 0;
    return axis != 0;
}
} // namespace

ZVyxFileVicon::ZVyxFileVicon(bool) {}

ZVyxFileVicon::~ZVyxFileVicon()
{
    Close();
}

bool ZVyxFileVicon::Open(const char* path, const char* mode)
{
    // An object may be opened again: the stream it still holds is closed first.
    Close();
    return OpenStream(path, mode);
}

bool ZVyxFileVicon::Close()
{
    if (!IsStreamOpen()) return false;
    return CloseStream();
}

// ---- reading ----

bool ZVyxFileVicon::ReadHeader(int& markerCount, ZTime& start, int& frameCount, double& rate, double& scale)
{
    if (!IsStreamOpen()) return false;
    ClearReadMessage();
    if (StreamSize() == 0) return Refuse("The file is empty.");
    mProcessor = GetProcessorType(mStream);
    // A processor type outside the known range is read as Intel.
    if (mProcessor < kViconIntel || mProcessor > kViconMips) mProcessor = kViconIntel;
    if (!ReadHeaderBlock())
    {
        // A negative size skips this branch, so the shorter message appears only when the size is
        // known.
        if (StreamSize() >= 0 && StreamSize() < kBlockSize)
            return Refuse("The file ends at byte %lld, inside the 512-byte header block.", StreamSize());
        return Refuse("Byte 2: the header's key is not 0x50 (no C3D header).");
    }
    if (mPointCount <= 0)
        return Refuse(mAnalogPerFrame > 0 ? "Header word 2: no marker points; the file holds analog data only."
                                          : "Header word 2: no marker points.");
    if (mPointCount > kMaxMotionFileNodes)
        return Refuse("Header word 2: %d marker points, more than the %d a file may make.", mPointCount,
                      kMaxMotionFileNodes);
    // A last frame one below the first is let through and means no frames: first 1 and last 0 give
    // a count of 0.
    if (mLastFrame < mFirstFrame - 1)
        return Refuse("Header words 4 and 5: last frame %d before first frame %d.", mLastFrame, mFirstFrame);
    markerCount = mPointCount;
    rate = mFrameRate;
    // Frame numbers count from time 0: first frame 120 at rate 60 starts at 2 seconds. WriteHeader
    // does the reverse with start times rate.
    start.SetSeconds(mFirstFrame / rate);
    frameCount = mLastFrame - mFirstFrame + 1;
    // The scale answered is 1 because ReadFrame applies mScale and mUnit itself; a caller has
    // nothing left to multiply.
    scale = 1.0;
    // Block numbers in the file count from 1, while SeekBlock counts from 0.
    if (!SeekBlock(mParameterBlock - 1))
        return Refuse("Header byte 1: the parameter block %d lies past the end of the file.", mParameterBlock);
    return true;
}

void ZVyxFileVicon::ResetReadingState()
{
    mPointGroup = 1;
    mKeepPrefixes = false;
    // Millimetres to centimetres, the unit when the file names no other.
    mUnit = 0.1;
    // The same map ApplyScreenAxes makes from two empty texts: X is the file's -x, Y its z and Z
    // its y.
    mAxisMap[0] = -1;
    mAxisMap[1] = 3;
    mAxisMap[2] = 2;
}

void ZVyxFileVicon::ApplyScreenAxes(const ZString& xText, const ZString& yText)
{
    // Without screen axes the file's z is up and its x points at the viewer's left.
    int xAxis = 1, xSign = -1, yAxis = 3, ySign = 1;
    int axis = 0, sign = 1;
    // Y is settled first, and X then has to differ from it. An X text naming the same axis is
    // ignored, and if the default x collides as well, as with Y "+X", file axis 2 is taken.
    if (ParseScreenAxis(yText, axis, sign))
    {
        yAxis = axis;
        ySign = sign;
    }
    if (ParseScreenAxis(xText, axis, sign) && axis != yAxis)
    {
        xAxis = axis;
        xSign = sign;
    }
    else if (xAxis == yAxis)
    {
        xAxis = yAxis == 1 ? 2 : 1;
        xSign = 1;
    }
    // The third axis completes a right-handed frame: X x Y = Z, so the map is a rotation.
    const int zAxis = 6 - xAxis - yAxis;
    // The pairs x-y, y-z and z-x count as cyclic. For "+X" and "+Z", (3 - 1 + 3) % 3 is 2, so
    // cyclic is -1 and the third entry is -2: scene Z is the file's -y, the inverse of what
    // WriteFrame does.
    const int cyclic = (yAxis - xAxis + 3) % 3 == 1 ? 1 : -1;
    mAxisMap[0] = xAxis * xSign;
    mAxisMap[1] = yAxis * ySign;
    mAxisMap[2] = zAxis * xSign * ySign * cyclic;
}

// Searches the section for the group record named POINT and answers its number without the sign,
// because parameters carry the group's number as a positive one. Group 1 is assumed when there is
// no such record or the section cannot be reached.
int ZVyxFileVicon::FindPointGroup()
{
    int group = 1;
    // The four bytes skipped are the section's own header, which WriteMarkerNames writes byte by
    // byte.
    if (!SeekBlock(mParameterBlock - 1) || !Skip(4)) return group;
    while (ZViconParameter* p = NextParameter())
    {
        const bool found = p->IsGroup() && std::strcmp(p->mName, "POINT") == 0;
        if (found) group = Absolute(p->mNumber);
        // NextParameter hands over ownership, so each record is deleted here, after what is needed
        // from it has been copied.
        delete p;
        if (found) break;
    }
    return group;
}

bool ZVyxFileVicon::ReadMarkerNames(ZString* names, int count, bool actorPrefix)
{
    ResetReadingState();
    // Units, screen axes and labels are the POINT group's: other groups (ANALOG, ANALYSIS) have
    // units of their own.
    mPointGroup = FindPointGroup();
    // FindPointGroup has moved the stream, so the section is read again from its start.
    if (!SeekBlock(mParameterBlock - 1) || !Skip(4))
        return Refuse("Header byte 1: the parameter section at block %d lies past the end of the file.",
                      mParameterBlock);
    int labelled = 0;
    ZString xScreen, yScreen;
    while (ZViconParameter* p = NextParameter())
    {
        const ZString name(p->mName);
        const bool values = p->GetValueCount() > 0;
        const bool point = p->mNumber == mPointGroup;
        const bool text = values && p->mType == ZViconParameter::eText;
        if (name == "LABELS" && point && values)
        {
            const int rows = p->GetRowCount();
            // labelled runs on across records, so a second LABELS record of the group continues
            // where the first stopped. The bound by count keeps the writes inside names.
            for (int r = 0; r < rows && r < 255 && labelled < count; ++r)
                names[labelled++] = p->GetRow(r).Trim(0); // trailing blanks
        }
        else if (name == "UNITS" && point && text)
        {
            const ZString units = p->GetRow(0);
            // Only the first letter decides, except that "mm" is told from "m" by the second.
            // Starting from 0.1, "cm" gives 1, "in" 2.54, "m" 100 and "mm" stays 0.1; an unknown
            // unit is taken as millimetres.
            switch (std::tolower(static_cast<unsigned char>(units[0])))
            {
            case 'c': mUnit *= 10.0; break;
            case 'f': mUnit *= 304.8; break;
            case 'i': mUnit *= 25.4; break;
            case 'm': mUnit *= units.GetLen() > 1 && (units[1] == 'm' || units[1] == 'M') ? 1.0 : 1000.0; break;
            default: break;
            }
        }
        else if (name == "X_SCREEN" && point && text)
            xScreen = p->GetRow(0);
        else if (name == "Y_SCREEN" && point && text)
            yScreen = p->GetRow(0);
        else if (name == "USES_PREFIXES" && values && actorPrefix)
            mKeepPrefixes = true;
        delete p;
    }
    // Applied after the loop because the two screen texts may come in either order.
    ApplyScreenAxes(xScreen, yScreen);
    for (int i = 0; i < count; ++i)
    {
        // Markers beyond the labels are named by index: marker 7 becomes "0007".
        if (i >= labelled)
        {
            char number[16];
            std::snprintf(number, sizeof number, "%04d", i);
            names[i] = number;
        }
        ZString& n = names[i];
        // "Actor:LKNE" becomes "LKNE", or "Actor_LKNE" when prefixes are kept. The cut is at the
        // first colon, so "A:B:C" becomes "B:C" and then "B_C".
        if (!mKeepPrefixes)
            if (const int colon = n.Find(':'); colon >= 0) n = n.Mid(colon + 1);
        for (int k = 0; k < n.GetLen(); ++k)
            if (n[k] == ':') n[k] = '_';
    }
    // Leaves the stream at the first frame, where ReadFrame goes on without seeking.
    if (mDataBlock >= 1 && SeekBlock(mDataBlock - 1)) return true;
    return Refuse("Header word 9: the data block %d lies past the end of the file.", mDataBlock);
}

// Counts the label rows backed by bytes that were really read, not the rows the dimensions
// declare. It works in one pass, so a LABELS record is matched against the POINT number met so
// far, or 1.
long long ZVyxFileVicon::LabelRowsHeld()
{
    long long held = 0;
    int group = 1;
    if (!SeekBlock(mParameterBlock - 1) || !Skip(4)) return 0;
    while (ZViconParameter* p = NextParameter())
    {
        const long long width = p->GetRowWidth();
        if (std::strcmp(p->mName, "POINT") == 0)
            group = Absolute(p->mNumber);
        else if (std::strcmp(p->mName, "LABELS") == 0 && p->mNumber == group &&
                 p->mType == ZViconParameter::eText && width > 0)
        {
            // Rounds up, so a partly present row counts: 50 bytes of width 16 give 65 / 16 = 4
            // rows.
            const long long rows = (p->mData.GetCount() + width - 1) / width;
            held += rows < p->GetRowCount() ? rows : p->GetRowCount();
        }
        delete p;
    }
    SeekBlock(mParameterBlock - 1);
    return held;
}

bool ZVyxFileVicon::CanHoldFrames(int markerCount, int frameCount)
{
    // Without frames, nothing but their labels backs the points a header declares.
    if (mLastFrame < mFirstFrame && markerCount > 0 && LabelRowsHeld() < markerCount)
        return Refuse("Header word 1: %d points, but no frames and fewer labels hold them.", markerCount);
    const long long size = StreamSize();
    // With no frames to check, or a size that is not known, there is nothing to compare.
    if (frameCount <= 0 || markerCount < 0 || size < 0) return true;
    if (mDataBlock < 1) return Refuse("Header word 9: no data block.");
    const bool real = mScale < 0.0f;
    // A real point takes four floats and an integer point four words; the analog values follow the
    // points. 40 integer points without analog make 320 bytes, so 32000 bytes hold 100 frames.
    const long long frameBytes =
        markerCount * (real ? 16LL : 8LL) + static_cast<long long>(mAnalogPerFrame) * (real ? 4 : 2);
    const long long from = (mDataBlock - 1LL) * kBlockSize;
    const long long held = size - from;
    // Dividing the bytes held compares whole frames without a large product. A data block past the
    // end makes held negative and is refused.
    if (frameBytes == 0 || (held >= 0 && frameCount <= held / frameBytes)) return true;
    return Refuse("Byte %lld: %d frames of %d points need %lld bytes from the data block; the file holds %lld.", from,
                  frameCount, markerCount, frameBytes * frameCount, held < 0 ? 0 : held);
}

bool ZVyxFileVicon::ReadFrame(ZMarkerPositions& frame, int markerCount, ZTime& time, int& frameIndex, ZTime period,
                              bool)
{
    const bool real = mScale < 0.0f;
    // A frame whose points the rest of the file cannot hold fails before they are laid: a
    // damaged header may declare 65,535 points in a file of a few blocks.
    const long long size = StreamSize();
    const long long at = Tell();
    // frameIndex moves on only after a whole frame, so + 1 names the one being read.
    auto cut = [&]() { return Refuse("Byte %lld: the file ends inside frame %d.", at, frameIndex + 1); };
    if (markerCount > 0 && size >= 0 && size - at < markerCount * (real ? 16LL : 8LL)) return cut();
    ZgeTVector* out = AppendPositions(frame, markerCount);
    if (!out && markerCount > 0) return false;
    for (int i = 0; i < markerCount; ++i)
    {
        double xyz[3];
        bool valid = true;
        if (real)
        {
            float v[4];
            for (float& f : v)
                if (!ReadFloat(f)) return cut();
            for (int a = 0; a < 3; ++a)
                xyz[a] = v[a] * mUnit;
            // Real coordinates take the unit but not mScale, whose negative value is just the mark
            // of this form.
            valid = IsRealPointValid(v[3]);
        }
        else
        {
            // The fourth word: camera mask (high byte) and residual; negative marks it invalid.
            int16_t w[4];
            for (int16_t& v : w)
                if (!ReadWord(v)) return cut();
            // A word of 1000 with scale 0.1 in millimetres gives 1000 * 0.1 * 0.1 = 10 cm.
            for (int a = 0; a < 3; ++a)
                xyz[a] = w[a] * static_cast<double>(mScale) * mUnit;
            valid = w[3] >= 0;
        }
        double placed[3];
        // With the map -1, 3, 2 the file point (10, 20, 30) is placed at (-10, 30, 20).
        for (int a = 0; a < 3; ++a)
            placed[a] = xyz[Absolute(mAxisMap[a]) - 1] * Sign(mAxisMap[a]);
        // The fourth component marks an invalid point with 1, which WriteFrame tests as above 0.5.
        out[i].Set(placed[0], placed[1], placed[2], valid ? 0.0 : 1.0);
    }
    // The frame's analog values are passed over, or the next frame would begin inside them.
    if (!Skip(static_cast<long long>(mAnalogPerFrame) * (real ? 4 : 2))) return cut();
    ++frameIndex;
    time += period;
    return true;
}

// Adds the first TIMECODES record with at least four values to the start time already in options.
// That start must therefore be set before, and a second call would add the code again.
void ZVyxFileVicon::ReadTimeCode(ZStreamOptionsMotion& options)
{
    if (!IsStreamOpen() || !SeekBlock(mParameterBlock - 1) || !Skip(4)) return;
    while (ZViconParameter* p = NextParameter())
    {
        const bool found = std::strcmp(p->mName, "TIMECODES") == 0 && p->GetValueCount() >= 4;
        // A value no field of a time of day can hold (an int's range exceeded, not a number) is
        // kept out of the conversion as -1.
        int v[4] = {};
        for (int i = 0; found && i < 4; ++i)
        {
            const double value = p->GetValue(i);
            v[i] = value > -1.0 && value < 1001.0 ? static_cast<int>(value) : -1;
        }
        // found and v were taken beforehand, since p is gone from here on.
        delete p;
        if (!found) continue;
        ZTime code;
        // A time of day; other fields would overflow the time's ticks.
        if (v[0] >= 0 && v[0] <= 99 && v[1] >= 0 && v[1] <= 59 && v[2] >= 0 && v[2] <= 59 && v[3] >= 0 &&
            v[3] <= 1000 && code.SetTime(v[0], v[1], v[2], v[3], 0, 0))
            options.SetStartTime(code + options.GetStartTime());
        break;
    }
    // Back to the block where ReadHeader left the stream.
    SeekBlock(mParameterBlock - 1);
}

// ---- writing ----

bool ZVyxFileVicon::WriteHeader(int markerCount, ZTime start, int frameCount, double rate, double scale)
{
    mWriteMessage.Clear();
    // Tested before anything is written, so a refusal leaves the stream as it was.
    if (markerCount < 0 || markerCount > kMaxWrittenMarkers)
    {
        mWriteMessage = "A C3D file holds at most 255 markers.";
        return false;
    }
    // Start 2 seconds at rate 60 gives first frame 120. The last frame must fit an unsigned word,
    // and no frames from frame 0 would make it -1, so that pair is refused too.
    const double first = std::round(start.GetSeconds() * rate);
    if (!(rate > 0.0) || !(rate < 1.0e6) || !(first >= 0.0) || first + frameCount - 1 > 65535.0 ||
        (frameCount == 0 && first == 0.0))
    {
        mWriteMessage = "The frame numbers do not fit a C3D file (0 to 65535).";
        return false;
    }
    mPointCount = markerCount;
    mAnalogPerFrame = 0;
    mMaxGap = 0;
    // Only the sign of scale matters: negative selects the real form, anything else the integer
    // form with its fixed scale.
    mScale = scale < 0.0 ? -1.0f : kWrittenScale;
    mAnalogSamples = 1;
    mFrameRate = static_cast<float>(rate);
    mFirstFrame = static_cast<int>(first);
    mLastFrame = mFirstFrame + frameCount - 1;
    mEventCount = 0;
    mParameterBlock = 2;
    // Provisional: WriteMarkerNames works out the real block and EndWrite puts it into the header.
    mDataBlock = 10;
    mFirstWordAt = WritePosition();
    // The low byte 2 is the parameter block and the high byte 0x50 the key that ReadHeader's
    // refusal names.
    WriteWord(0x5002);
    WriteWord(mPointCount);
    WriteWord(mAnalogPerFrame);
    WriteWord(mFirstFrame);
    WriteWord(mLastFrame);
    WriteWord(mMaxGap);
    WriteDecFloat(mScale);
    mDataWordAt = WritePosition();
    WriteWord(mDataBlock);
    WriteWord(mAnalogSamples);
    WriteDecFloat(mFrameRate);
    WriteZeros(274);
    WriteWord(12345);
    WriteWord(0);
    // 24 bytes of fields, 274 zeros and two words make 302, so this fills the block to exactly
    // 512.
    WriteZeros(kBlockSize - 302);
    return !WriteFailed();
}

bool ZVyxFileVicon::WriteMarkerNames(const ZString* names, int count)
{
    // Labels end at a character of code 0 or 1, or above 127. Names cut there may meet, and the
    // reader refuses labels that meet: a label taken already gets "_1", "_2", ... after it.
    ZHookVector<ZString> labels(static_cast<size_t>(count > 0 ? count : 0));
    // Looks only at the labels before this one, so the first of several equal names keeps its
    // form.
    const auto taken = [&](const ZString& label, int before) {
        for (int k = 0; k < before; ++k)
            if (labels[k] == label) return true;
        return false;
    };
    mWriteNotice.Clear();
    int width = 1;
    for (int i = 0; i < count; ++i)
    {
        const char* n = names[i].Buffer();
        int k = 0;
        while (n[k] && static_cast<unsigned char>(n[k]) > 1 && static_cast<unsigned char>(n[k]) <= 127)
            ++k;
        const ZString cut = ZString().Assign(k, n);
        labels[i] = cut;
        // Each try starts again from the cut name, so a third "K" becomes "K_2" and not "K_1_2".
        for (int suffix = 1; taken(labels[i], i); ++suffix)
        {
            labels[i] = cut;
            labels[i] += '_';
            labels[i] += suffix;
        }
        if (labels[i] != names[i])
        {
            mWriteNotice += mWriteNotice.IsEmpty() ? "Warning: C3D labels hold characters up to code 127 and differ "
                                                     "from one another; these markers are written as other labels: "
                                                   : ", ";
            mWriteNotice += names[i];
            mWriteNotice += " as ";
            mWriteNotice += labels[i];
        }
        // One more than the longest label, so each row ends in at least one blank, which the
        // reader trims.
        if (labels[i].GetLen() + 1 > width) width = labels[i].GetLen() + 1;
    }
    // An entry's offset is a signed word, a size a byte.
    if (width > 255 || static_cast<long long>(width) * count > 32767 - 16)
    {
        // With 255 markers a width of 128 still fits, as 128 * 255 = 32640; 129 gives 32895 and is
        // refused.
        mWriteMessage = "The marker names are too long for a C3D file.";
        return false;
    }
    // Kept so that the block count, the section's third byte, can be patched once its length is
    // known.
    mSectionStartAt = WritePosition();
    WriteByte(1);
    WriteByte(80);
    WriteByte(8); // rewritten below with the real block count
    WriteByte(83 + kViconDec);
    // A group is a record with a negative number and no data; the records below refer to it as 1.
    WriteParameter("POINT", -1, 0, nullptr, 0, nullptr, 0);
    const int16_t used = static_cast<int16_t>(mPointCount);
    const int16_t frames = static_cast<int16_t>(mLastFrame - mFirstFrame + 1);
    const int16_t dataStart = 0;
    WriteParameter("USED", 1, ZViconParameter::eWord, nullptr, 0, &used, 1);
    WriteParameter("FRAMES", 1, ZViconParameter::eWord, nullptr, 0, &frames, 1);
    // The DATA_START value sits 4 bytes after its name's entry starts.
    mDataStartAt = WritePosition() + 2 + 10 + 2 + 2;
    // Written as 0 for now. The value follows 2 bytes, the 10 letters of the name and 2 + 2 bytes
    // more, 16 in all, and that is the position just stored.
    WriteParameter("DATA_START", 1, ZViconParameter::eWord, nullptr, 0, &dataStart, 1);
    WriteParameter("SCALE", 1, ZViconParameter::eReal, nullptr, 0, &mScale, 1);
    WriteParameter("RATE", 1, ZViconParameter::eReal, nullptr, 0, &mFrameRate, 1);
    const int two = 2, four = 4;
    WriteParameter("X_SCREEN", 1, ZViconParameter::eText, &two, 1, "+X", 2);
    WriteParameter("Y_SCREEN", 1, ZViconParameter::eText, &two, 1, "+Z", 2);
    WriteParameter("UNITS", 1, ZViconParameter::eText, &four, 1, "mm  ", 4);
    // One buffer for the label rows and the blank description rows.
    ZDynamicArrayTemplate<char> text(1024);
    // Sized for the wider of the two row kinds, so the second use needs no new memory.
    if (count > 0 && text.SetCount((width > 32 ? width : 32) * count) < 0) return false;
    for (int i = 0; i < count; ++i)
    {
        const int n = labels[i].GetLen();
        // Copied without the terminator: rows have a fixed width and are filled up with blanks.
        std::memcpy(text.AddressOf(i * width), labels[i].Buffer(), static_cast<size_t>(n));
        std::memset(text.AddressOf(i * width + n), ' ', static_cast<size_t>(width - n));
    }
    const int labelDims[2] = {width, count};
    if (!WriteParameter("LABELS", 1, ZViconParameter::eText, labelDims, 2, text.Data(), width * count))
        return false;
    if (count > 0) std::memset(text.Data(), ' ', static_cast<size_t>(32 * count));
    const int descriptionDims[2] = {32, count};
    WriteParameter("DESCRIPTIONS", 1, ZViconParameter::eText, descriptionDims, 2, text.Data(), 32 * count);
    const long long at = WritePosition();
    if (at < 0) return false;
    // Rounds up to whole blocks: at 1500 gives 2011 / 512 = 3, so the data starts in block 4,
    // after 36 zeros. The section then spans 4 - 2 = 2 blocks.
    mDataBlock = static_cast<int>((at + kBlockSize - 1) / kBlockSize + 1);
    WriteZeros((mDataBlock - 1) * static_cast<long long>(kBlockSize) - at);
    WriteByteAt(mSectionStartAt + 2, mDataBlock - mParameterBlock);
    WriteWordAt(mDataStartAt, mDataBlock);
    return !WriteFailed();
}

bool ZVyxFileVicon::WriteFrame(const ZgeTVector* positions, int count, ZTime, int)
{
    const bool real = mScale < 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const ZgeTVector& p = positions[i];
        // The file's x is the scene's X and its z the scene's Y (up), as X_SCREEN "+X" and
        // Y_SCREEN "+Z" say; its y is then the scene's -Z, a rotation and no mirror.
        const double xyz[3] = {p.mData[0], -p.mData[2], p.mData[1]};
        const bool invalid = p.mData[3] > 0.5;
        if (real)
        {
            for (double v : xyz)
            {
                // Negated so that a coordinate that is not a number is refused as well.
                if (!(std::fabs(v / kWrittenUnit) < kLargestDecValue))
                {
                    mWriteMessage = "A marker position is too large for a C3D file.";
                    return false;
                }
                WriteDecFloat(static_cast<float>(v / kWrittenUnit));
            }
            WriteDecFloat(invalid ? -1.0f : 0.0f);
            continue;
        }
        // About 69 units per centimetre: 10 cm becomes 690 and reads back as about 9.998 cm. The
        // range ends near 474.8 cm from the origin on each axis.
        const double factor = 1.0 / (static_cast<double>(kWrittenScale) * kWrittenUnit);
        for (double v : xyz)
        {
            const double w = std::trunc(v * factor);
            if (!(w >= -32768.0 && w <= 32767.0))
            {
                mWriteMessage = "A marker position does not fit the integer form of C3D; write the real form.";
                return false;
            }
            WriteWord(static_cast<int>(w));
        }
        WriteByte(0);
        // This is the high byte of the fourth word, so 0x80 makes the word negative, which
        // ReadFrame takes as invalid.
        WriteByte(invalid ? 0x80 : 0);
    }
    return !WriteFailed();
}

// Call it after the last frame: until then the header still names the provisional data block.
bool ZVyxFileVicon::EndWrite()
{
    WriteWordAt(mFirstWordAt, mParameterBlock | 0x5000);
    WriteWordAt(mDataWordAt, mDataBlock);
    // The flush brings out write errors that buffering has held back.
    return !WriteFailed() && fflush(mStream) == 0;
}
} // namespace vyxplugins_200602
