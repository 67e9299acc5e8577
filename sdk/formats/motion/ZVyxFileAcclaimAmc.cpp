/*
 * Scans, reads and writes AMC motion text, in which a line starting with a number opens a frame
 * and the lines after it carry one bone each. The header scan and the frame reader both rewind and
 * walk the file from the top, sharing the keyword table and the current line kept by the text
 * reader. A frame ends when the next number line is found, and that line is left unconsumed so the
 * outer loop can read it as the next frame. The writing methods print the header, a frame number
 * and a bone line separately, so the caller must call them in that order.
 */
#include "sdk/formats/motion/ZVyxFileAcclaimAmc.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <strings.h>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// These values index kHeaderKeys, so the two lists must keep the same order. The nine keywords,
// the ":" entry and the closing empty entry fill the eleven slots of mHeaderKeys.
enum
{
    kKeyFormat,
    kKeyFullySpecified,
    kKeyDegrees,
    kKeyAsfFile,
    kKeyAsfPath,
    kKeySamplesPerSecond,
    kKeyFrameRange,
    kKeyKeyframeList,
    kKeySmpte,
    kKeyOther
};
const ZTextKeyword kHeaderKeys[] = {{":FORMAT", 0},        {":FULLY-SPECIFIED", 0},    {":DEGREES", 0},
                                    {":ASF-FILE", 0},      {":ASF-PATH", 0},           {":SAMPLES-PER-SECOND", 0},
                                    {":FRAME-RANGE", 0},   {":KEYFRAME-LIST", 0},      {":SMPTE", 0},
                                    {":", 0},              {"", 0}};
constexpr int kMaxNameLength = 50;

// Frame numbers far outside what a time can hold are refused, not wrapped.
bool IsFrameNumberInRange(double number)
{
    // This is the value ReadFrames casts to int64_t, so 4000000000000 passes and 4000000000001 is
    // refused. A NaN compares false and is refused as well.
    return std::fabs(std::trunc(number - 1.0)) < 4.0e12;
}

} // namespace

ZVyxFileAcclaimAmc::ZVyxFileAcclaimAmc(bool messagesEnabled)
    : ZTextFile("AMC", " \t, ()\r\n", "#", true, messagesEnabled)
{
    // Keyword counts are reset for each pass, so every object needs its own writable copy of the
    // constant table.
    ZCopyKeywordTable(mHeaderKeys, kHeaderKeys);
}

bool ZVyxFileAcclaimAmc::IsFrameNumberLine() const
{
    double v = 0.0;
    // Parses at the cursor without moving it, so the number can still be read by whoever handles
    // the line next.
    return ZParseDouble(GetCursor(), nullptr, v) != nullptr;
}

// The number line that stops the loop is counted too: two bone lines followed by a frame number
// give 3. That line stays current for the caller.
int ZVyxFileAcclaimAmc::SkipFrame()
{
    int lines = 0;
    while (ReadLine())
    {
        ++lines;
        if (IsFrameNumberLine()) break;
    }
    return lines;
}

bool ZVyxFileAcclaimAmc::ReadHeader(ZVyxAmcHeader& header)
{
    header = ZVyxAmcHeader();
    if (!Rewind()) return IsOpen(); // an empty file has no frames
    ResetKeywordCounts(mHeaderKeys);
    int64_t count = 0;
    char word[1024];
    while (!IsEnd())
    {
        switch (ReadKeyword(mHeaderKeys))
        {
        case kKeyFormat:
            if (!ReadWord(word, 1023)) return false;
            if (strcasecmp(word, "FIRSTFRAME-INDEXED") == 0) return !Error("Unsupported DOF line format\n");
            ReadLine();
            break;
        case kKeySamplesPerSecond:
        {
            double rate = 0.0;
            if (ReadDouble(rate, 1.0))
            {
                header.mHasRate = true;
                header.mFrameRate = rate;
            }
            ReadLine();
            break;
        }
        case kKeyFrameRange:
        {
            int first = 0, last = 0;
            char dash = 0;
            // A range that is malformed or runs backwards is ignored, not reported, and the frame
            // count then rests on the number lines alone.
            if (ReadInteger(first) && ReadChar(dash) && dash == '-' && ReadInteger(last) && last >= first)
            {
                header.mHasRange = true;
                header.mFirstFrame = first;
                header.mLastFrame = last;
            }
            ReadLine();
            break;
        }
        // A line without a keyword must open a frame. SkipFrame then runs to the next number line,
        // so a keyword placed after the first frame number is passed over and has no effect on the
        // header.
        case -1:
        {
            double number = 0.0;
            if (!ReadDouble(number, 1.0)) return !Error("A frame number or a keyword expected (%.40s)\n", GetCursor());
            if (!IsFrameNumberInRange(number)) return !Error("Bad frame number %.6g: out of range\n", number);
            ++count;
            SkipFrame();
            break;
        }
        default:
            ReadLine();
            break;
        }
    }
    if (header.mHasRange)
    {
        // Widened to 64 bits because the span of two ints may not fit an int. With a range of
        // 1-100, 120 counted frames give 100 and 80 counted frames stay 80.
        const int64_t span = static_cast<int64_t>(header.mLastFrame) - header.mFirstFrame + 1;
        if (span < count) count = span;
    }
    header.mFrameCount = count > INT32_MAX ? INT32_MAX : static_cast<int>(count);
    return true;
}

bool ZVyxFileAcclaimAmc::ReadFrames(ZVyxAsfScene* scene, ZTime start, ZTime period, int frameCount, int* framesRead)
{
    if (framesRead) *framesRead = 0;
    ZVyxAsfBone* root = scene ? scene->GetRoot() : nullptr;
    if (!root || !Rewind()) return false;
    ResetKeywordCounts(mHeaderKeys);
    // Curves must exist before any frame is keyed; a partial set is destroyed here because
    // FinishCurves is not reached on this path.
    if (!root->CreateCurves())
    {
        root->DestroyCurves();
        return false;
    }
    root->BeginKeys();
    // ReadFrame looks bones up by name through this index, so it has to be built before the loop
    // starts.
    mIndex.Build(root);
    bool ok = true;
    int frames = 0;
    char word[1024];
    while (ok && !IsEnd())
    {
        const int key = ReadKeyword(mHeaderKeys);
        if (key == kKeyFormat)
        {
            if (!ReadWord(word, 1023))
                ok = false;
            else if (strcasecmp(word, "FIRSTFRAME-INDEXED") == 0)
                ok = !Error("Unsupported DOF line format\n");
            else if (!ReadLine())
                ok = !Error("Unexpected end of file\n");
        }
        else if (key == kKeyOther)
        {
            Warning("Ignoring unknown keyword (:%s)\n", GetCursor());
            if (!ReadLine()) ok = !Error("Unexpected end of file\n");
        }
        else if (key >= 0)
        {
            if (!ReadLine()) ok = !Error("Unexpected end of file\n");
        }
        else
        {
            double number = 0.0;
            if (!ReadDouble(number, 1.0))
            {
                ok = !Error("Unknown keyword\n");
                break;
            }
            // Tested before the range check, so a bad number just past the limit ends the reading
            // without an error.
            if (frameCount > 0 && frames >= frameCount) break;
            if (!IsFrameNumberInRange(number))
            {
                ok = !Error("Bad frame number %.6g: out of range\n", number);
                break;
            }
            // Frame 1 lands on start, frame 25 lands 24 periods later and frame 0 one period
            // before it. A fraction is cut towards zero, so 1.5 also lands on start.
            ok = ReadFrame(scene, start + period * static_cast<int64_t>(std::trunc(number - 1.0)));
            if (ok) ++frames;
        }
    }
    root->FinishCurves();
    if (framesRead) *framesRead = frames;
    return ok;
}

bool ZVyxFileAcclaimAmc::ReadFrame(ZVyxAsfScene* scene, ZTime time)
{
    ZVyxAsfBone* root = scene->GetRoot();
    // The factor matches the conversion of bone lengths in the ASF reader: a length unit of 0.45
    // gives about 5.644. A unit of 0 would divide by zero, so plain 2.54 is used.
    const double ft = scene->mLengthUnit != 0.0 ? 2.54 / scene->mLengthUnit : 2.54;
    bool rootSeen = false;
    char name[kMaxNameLength + 1];
    while (ReadLine())
    {
        if (IsFrameNumberLine()) return true;
        if (!ReadWord(name, kMaxNameLength)) continue;
        ZVyxAsfBone* bone = nullptr;
        // The root is matched by name without the index, once per frame; a second "root" line in
        // the same frame leaves bone null and fails below.
        if (strcmp(name, "root") == 0 && !rootSeen)
        {
            bone = root;
            rootSeen = true;
        }
        else if (strcmp(name, "root") != 0)
        {
            bone = mIndex.Find(root, name);
        }
        if (!bone) return !Error("Unknown bone name (%s)\n", name);
        double values[ZVyxAsfBone::kMaxDofs] = {};
        double extra = 0.0;
        // Values past the last slot go to extra, so a line that is too long cannot write beyond
        // the array. The zeros set above stand in for dofs that a short line leaves out.
        for (int i = 0; ReadDouble(i < ZVyxAsfBone::kMaxDofs ? values[i] : extra, 1.0); ++i)
        {
        }
        bone->ApplyFrame(values, time, ft, scene->mAngleFactor);
    }
    return true;
}

// The range is printed without blanks, as in 1-120, the form ReadHeader parses. The header
// declares degrees and nothing is converted later, so angles given to WriteBoneLine must already
// be in degrees.
void ZVyxFileAcclaimAmc::WriteHeader(bool writeRate, double frameRate, bool writeRange, int firstFrame, int lastFrame)
{
    if (writeRate) Print(0, "%s %g\n", ":SAMPLES-PER-SECOND", frameRate);
    if (writeRange) Print(0, "%s %d-%d\n", ":FRAME-RANGE", firstFrame, lastFrame);
    Print(0, "%s\n", ":FULLY-SPECIFIED");
    Print(0, "%s\n", ":DEGREES");
}

void ZVyxFileAcclaimAmc::WriteFrameNumber(int frameNumber)
{
    Print(0, "%d\n", frameNumber);
}

// The name must not parse as a number, or IsFrameNumberLine would take the line for a new frame
// when the file is read back.
void ZVyxFileAcclaimAmc::WriteBoneLine(const char* name, int dofCount, const double* values)
{
    Print(0, "%s ", name);
    for (int i = 0; i < dofCount; ++i)
        Print(0, " %.10g", values[i]); // six digits would move the joints by more than float rounding
    Print(0, "\n");
}
} // namespace vyxplugins_200602
