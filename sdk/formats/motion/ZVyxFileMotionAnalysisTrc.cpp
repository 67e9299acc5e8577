/*
 * Reads and writes TRC marker files as tab-separated text. ReadHeader rewinds; ReadMarkerNames and
 * then ReadFrame, once per frame, go on from the line where the call before them stopped. When the
 * header gives no markers, CountMarkerColumns looks ahead, returns to the values line and leaves
 * two flags that change how ReadMarkerNames takes the title lines. Writing goes in the same order
 * of header, names and frames. ReadTimeCodeFile stands apart and parses a small time-code file
 * from a stream of its own.
 */
#include "sdk/formats/motion/ZVyxFileMotionAnalysisTrc.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Space is not in the set, so a column title such as "L Knee" is read as one word.
const char kTrcBlanks[] = "\t\r\n";
const char kTrcNoBlanks[] = "";

bool ExpectTrcWord(ZTextFile& file, const char* word)
{
    ZString read;
    return file.ReadString(read) && read.CompareNoCase(word) == 0;
}

// A name as a TRC line can hold it: tabs and line ends would split the columns.
ZString TrcColumnName(const char* name)
{
    ZString out(name ? name : "");
    // Without the cast, a byte of 0x80 or more is negative where char is signed, and the letters
    // of a UTF-8 name would turn into underscores.
    for (int i = 0; i < out.GetLen(); ++i)
        if (static_cast<unsigned char>(out[i]) < 0x20) out[i] = '_';
    return out;
}
} // namespace

ZVyxFileMotionAnalysisTrc::ZVyxFileMotionAnalysisTrc(bool messagesEnabled)
    : ZTextFile("TRC", kTrcBlanks, "", true, messagesEnabled)
{
}

ZVyxFileMotionAnalysisTrc::~ZVyxFileMotionAnalysisTrc()
{
    ZTextFile::Close();
}

bool ZVyxFileMotionAnalysisTrc::ReadHeader(int& markerCount, ZTime& start, int& frameCount, double& rate,
                                           double& scale)
{
    ClearReadMessage();
    // Lines are counted from the rewind on.
    mLineBase = 0;
    // Flags left from an earlier file would make ReadMarkerNames make up names or leave out the
    // axes line.
    mCountedMarkers = false;
    mCountedFromFrames = false;
    if (!Rewind()) return IsEnd() ? Refuse("The file is empty.") : Refuse("The file cannot be read.");
    int version = 0;
    ZString any;
    if (!ExpectTrcWord(*this, "PathFileType") || !ReadInteger(version) || (version != 3 && version != 4) ||
        !ExpectTrcWord(*this, "(X/Y/Z)") || !ReadString(any))
        return Refuse("Line %d: \"PathFileType\", version 3 or 4, \"(X/Y/Z)\" and a file name expected.", Line());
    static const char* const kTitles[] = {"DataRate",     "CameraRate",         "NumFrames",    "NumMarkers",
                                          "Units",        "OrigDataRate",       "OrigDataStartFrame",
                                          "OrigNumFrames"};
    const int titles = version == 4 ? 8 : 5;
    if (!ReadLine()) return Refuse("Line %d: the file ends before the header's titles.", Line());
    for (int i = 0; i < titles; ++i)
        if (!ExpectTrcWord(*this, kTitles[i])) return Refuse("Line %d: title \"%s\" expected.", Line(), kTitles[i]);
    if (!ReadLine()) return Refuse("Line %d: the file ends before the header's values.", Line());
    double cameraRate = 0.0;
    ZString units;
    // !(rate > 0.0) refuses NaN as well, which rate <= 0.0 would let through. The start time below
    // divides by rate.
    if (!ReadDouble(rate, 1.0) || !(rate > 0.0) || !std::isfinite(rate) || !ReadDouble(cameraRate, 1.0))
        return Refuse("Line %d: DataRate and CameraRate must be numbers, DataRate above 0.", Line());
    if (!ReadInteger(frameCount) || frameCount < 0) return Refuse("Line %d: NumFrames is no count.", Line());
    if (!ReadInteger(markerCount) || markerCount < 0 || markerCount > kMaxMarkerCount)
        return Refuse("Line %d: NumMarkers is no count of at most %d.", Line(), kMaxMarkerCount);
    if (!ReadString(units)) return Refuse("Line %d: Units expected.", Line());
    // scale turns the file's unit into centimetres: 12.5 in a file in mm is 12.5 * 0.1 = 1.25 cm.
    // ReadFrame stores the numbers unscaled, so applying it is left to the caller.
    if (units.CompareNoCase("m") == 0)
        scale = 100.0;
    else if (units.CompareNoCase("cm") == 0)
        scale = 1.0;
    else if (units.CompareNoCase("mm") == 0)
        scale = 0.1;
    else
        return Refuse("Line %d: Units \"%.40s\" is none of m, cm and mm.", Line(), units.Buffer());
    start = ZTime(0);
    if (version == 4)
    {
        double origRate = 0.0;
        int origStart = 0, origFrames = 0;
        if (!ReadDouble(origRate, 1.0) || !ReadInteger(origStart) || !ReadInteger(origFrames))
            return Refuse("Line %d: OrigDataRate, OrigDataStartFrame and OrigNumFrames must be numbers.", Line());
        // Frames count from 1 and the time follows DataRate, not OrigDataRate: start frame 31 at
        // 30 frames per second gives (31 - 1) / 30 = 1 second. WriteHeader does the reverse.
        start.SetSeconds((origStart - 1.0) / rate);
    }
    // Every marker takes at least a column title on the names line.
    const size_t left = GetBytesLeft();
    if (left != 0 && static_cast<size_t>(markerCount) > left)
        return Refuse("Line %d: NumMarkers %d is more than the %zu bytes after it can name.", Line(), markerCount, left);
    // Comes after the whole values line is read, because the count leaves that line and returns
    // only to its start.
    if (markerCount == 0) return CountMarkerColumns(markerCount);
    return true;
}

int ZVyxFileMotionAnalysisTrc::Line() const
{
    return GetLineNumber() - mLineBase;
}

bool ZVyxFileMotionAnalysisTrc::CountMarkerColumns(int& markerCount)
{
    // A header that counts no markers over columns that hold some: the columns rule. The axes
    // line gives three titles per marker; without one, the names line a name per marker; without
    // either, the first frame line with values three values per marker.
    const int valuesLine = Line();
    int names = 0, axes = 0, fields = 0;
    ZString word;
    if (ReadLine() && ExpectTrcWord(*this, "Frame#") && ExpectTrcWord(*this, "Time"))
        while (ReadString(word))
            ++names;
    if (ReadLine())
    {
        char c = 0;
        // The first character decides what the line is: X opens the axis titles, anything else is
        // taken as a frame line and counted in fields.
        const bool titles = PeekChar(c) && std::toupper(static_cast<unsigned char>(c)) == 'X';
        while (ReadString(word))
            ++(titles ? axes : fields);
        // Neither names nor axes: the columns may start on a later frame line (an empty axes
        // line is passed over, and the first frame may hold no marker).
        while (!titles && names == 0 && fields <= 2 && ReadLine())
        {
            fields = 0;
            while (ReadString(word))
                ++fields;
        }
    }
    // Frame number and time are taken off, and the rest is rounded up to whole groups. 8 fields
    // are 6 values and give 2 markers; 6 fields are 4 values and also give 2, since the empty
    // fields of an occluded marker are not counted as words.
    markerCount = axes > 0 ? axes / 3 : names > 0 ? names : fields > 2 ? (fields - 2 + 2) / 3 : 0;
    mCountedFromFrames = axes == 0 && names == 0 && markerCount > 0;
    // Back to the values line, where the names are read from.
    if (!Rewind() || !ReadLine() || !ReadLine()) return Refuse("The file cannot be read again.");
    // The line number has moved on while looking ahead, so the base makes Line() give valuesLine
    // again: at number 8 with valuesLine 3 it becomes 5.
    mLineBase = GetLineNumber() - valuesLine;
    if (markerCount > kMaxUnnamedMarkers)
        return Refuse("Line %d: NumMarkers is 0 and the columns name %d markers, more than %d.", valuesLine,
                      markerCount, kMaxUnnamedMarkers);
    mCountedMarkers = markerCount > 0;
    return true;
}

bool ZVyxFileMotionAnalysisTrc::NextColumnWord(ZString& word)
{
    char c;
    while (!PeekChar(c))
        if (!ReadLine()) return false;
    return ReadString(word);
}

bool ZVyxFileMotionAnalysisTrc::ReadMarkerNames(ZString* names, int count, bool)
{
    if (!ReadLine() || !ExpectTrcWord(*this, "Frame#") || !ExpectTrcWord(*this, "Time"))
        return Refuse("Line %d: the column titles \"Frame#\" and \"Time\" expected.", Line());
    ZString word;
    for (int i = 0; i < count; ++i)
    {
        // Counted from the axes line, the names line may name fewer: the rest go unnamed.
        char c = 0;
        // Has to be tested before NextColumnWord, which would go on to the axes line and take its
        // X1 for a name.
        if (mCountedMarkers && !PeekChar(c))
        {
            names[i] = "*Unnamed_";
            names[i] += i + 1;
            continue;
        }
        if (!NextColumnWord(word)) return Refuse("Line %d: the names of %d markers expected.", Line(), count);
        // Such a title is named anew from its own column, so its number cannot clash with those
        // given to missing names.
        if (word.Find("Unnamed") >= 0)
        {
            names[i] = "*Unnamed_";
            names[i] += i + 1;
            continue;
        }
        for (int k = 0; k < word.GetLen(); ++k)
            if (std::isspace(static_cast<unsigned char>(word[k]))) word[k] = '_';
        names[i] = word;
    }
    // Without markers the axes line is all blanks, which the line reader passes over; so is it
    // when the markers were counted from the frame lines.
    if (mCountedFromFrames) return true;
    if (count > 0 && !ReadLine()) return Refuse("Line %d: the file ends before the axes line.", Line());
    static const char kAxes[3] = {'X', 'Y', 'Z'};
    // Only the first letter counts, so "X1" and "x1" both pass, while Y before X is refused.
    for (int i = 0; i < count; ++i)
        for (char axis : kAxes)
            if (!NextColumnWord(word) || std::toupper(static_cast<unsigned char>(word[0])) != axis)
                return Refuse("Line %d: axis title %c%d expected.", Line(), axis, i + 1);
    return true;
}

bool ZVyxFileMotionAnalysisTrc::ReadBlank()
{
    // Takes exactly one blank, because two tabs in a row enclose an empty field.
    char c;
    if (!PeekChar(c) || !std::isspace(static_cast<unsigned char>(c))) return false;
    ReadChar(c);
    return true;
}

bool ZVyxFileMotionAnalysisTrc::ReadField(double& value, bool& empty)
{
    char c;
    // The blank is only looked at; the caller's ReadBlank takes it as the separator. empty is set
    // but not cleared, so one flag can gather all three fields of a marker.
    if (PeekChar(c) && std::isspace(static_cast<unsigned char>(c)))
    {
        value = 0.0;
        empty = true;
        return true;
    }
    return ReadDouble(value, 1.0);
}

bool ZVyxFileMotionAnalysisTrc::ReadFrame(ZMarkerPositions& frame, int markerCount, ZTime& time, int& frameIndex,
                                          ZTime, bool)
{
    // Groups beyond the markers become unnamed markers, each a scene node: a line of millions
    // of groups may not make millions of nodes.
    const long long kept = static_cast<long long>(frame.GetCount()) + markerCount + kMaxUnnamedMarkers;
    if (!ReadLine()) return Refuse("The file ends after line %d, before the header's NumFrames.", Line());
    // ReadBlank and ReadField have to see the tabs themselves, so the usual blanks are exchanged
    // for this one line. The loop is left by break and not by return, since a return would keep
    // the exchanged set in force for later reads.
    const char* blanks = SetWhiteSpaces(kTrcNoBlanks);
    int number = 0;
    double seconds = 0.0;
    bool ok = ReadInteger(number) && ReadBlank() && ReadDouble(seconds, 1.0) && ReadBlank();
    while (ok)
    {
        double xyz[3];
        bool empty = false;
        // One empty field marks the whole marker as occluded: 1.0, nothing and 3.0 give y = 0.0
        // and empty = true.
        bool whole = ReadField(xyz[0], empty) && ReadBlank() && ReadField(xyz[1], empty) && ReadBlank() &&
                     ReadField(xyz[2], empty);
        // Groups past the cap are still read but not stored. A group without three fields adds
        // nothing, so frame may grow by less than markerCount.
        if (whole && frame.GetCount() < kept)
        {
            ZgeTVector* p = AppendPositions(frame, 1);
            if (!p)
            {
                ok = false;
                break;
            }
            p->Set(xyz[0], xyz[1], xyz[2], empty ? 1.0 : 0.0);
        }
        if (!ReadBlank()) break;
    }
    SetWhiteSpaces(blanks);
    if (!ok) return Refuse("Line %d: a frame number and a time expected.", Line());
    frameIndex = number;
    time.SetSeconds(seconds);
    return true;
}

bool ZVyxFileMotionAnalysisTrc::WriteHeader(int markerCount, ZTime start, int frameCount, double rate, double)
{
    // What the reader would refuse is not written.
    mWriteMessage.Clear();
    // The message spells out the value of kMaxMarkerCount, so the two have to change together. A
    // refusal comes before the first Print.
    if (markerCount > kMaxMarkerCount)
    {
        mWriteMessage = "A TRC file is read with at most 10000 markers.";
        return false;
    }
    if (!(rate > 0.0) || !std::isfinite(rate) || frameCount < 0)
    {
        mWriteMessage = "A TRC file needs a frame rate above 0.";
        return false;
    }
    // Rounded, because a start of 1 second at 30 frames per second may come out just below 31, and
    // a plain cast would then give frame 30.
    const int first = static_cast<int>(std::lround(start.GetSeconds() * rate + 1.0));
    Print(0, "PathFileType\t4\t(X/Y/Z)\tVeltrix\t\n");
    Print(0, "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\tOrigNumFrames\t\n");
    Print(0, "%.2f\t%.2f\t%d\t%d\tmm\t%.2f\t%d\t%d\t\n", rate, rate, frameCount, markerCount, rate, first,
          frameCount);
    return !PrintFailed();
}

bool ZVyxFileMotionAnalysisTrc::WriteMarkerNames(const ZString* names, int count)
{
    // A column title is one word of at most kMaxNameLength bytes: an empty one or a longer one
    // would move the reader's columns.
    for (int i = 0; i < count; ++i)
        if (names[i].IsEmpty() || names[i].GetLen() > kMaxNameLength)
        {
            mWriteMessage = names[i].IsEmpty() ? "A TRC marker name may not be empty."
                                               : "A TRC marker name is read with at most 1023 characters.";
            return false;
        }
    Print(0, "Frame#\tTime\t");
    // Three tabs let each name span its marker's three columns. The temporary string lives until
    // Print returns, so its buffer stays valid.
    for (int i = 0; i < count; ++i)
        Print(0, "%s\t\t\t", TrcColumnName(names[i].Buffer()).Buffer());
    Print(0, "\n\t\t");
    for (int i = 1; i <= count; ++i)
        Print(0, "X%d\tY%d\tZ%d\t", i, i, i);
    Print(0, "\n\n");
    return !PrintFailed();
}

bool ZVyxFileMotionAnalysisTrc::WriteFrame(const ZgeTVector* positions, int count, ZTime time, int frameNumber)
{
    Print(0, "%d\t%.3f", frameNumber, time.GetSeconds());
    for (int i = 0; i < count; ++i)
    {
        const ZgeTVector& p = positions[i];
        if (p.mData[3] > 0.5)
            Print(0, "\t\t\t");
        else
            Print(0, "\t%.5f\t%.5f\t%.5f", p.mData[0] * 10.0, p.mData[1] * 10.0, p.mData[2] * 10.0);
    }
    // ReadField knows an empty field only by the blank behind it, so the space keeps an occluded
    // last marker readable. With no markers it is the blank that ReadFrame asks for after the
    // time.
    Print(0, " \n");
    return !PrintFailed();
}

bool ZVyxFileMotionAnalysisTrc::ReadTimeCodeFile(FILE* stream, ZTime& time)
{
    char lines[3][256];
    for (auto& line : lines)
        if (!stream || !std::fgets(line, sizeof line, stream)) return false;
    int hours = 0, minutes = 0, seconds = 0, frames = 0;
    float rate = 0.0f;
    if (std::sscanf(lines[0], "%d:%d:%d:%d", &hours, &minutes, &seconds, &frames) != 4 ||
        std::sscanf(lines[2], "%f", &rate) != 1 || !std::isfinite(rate))
        return false;
    // A time of day: larger fields would overflow the time's ticks.
    if (hours < 0 || hours > 99 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59) return false;
    int mode = 0;
    // The range is tested before the cast, since converting a float that int cannot hold is
    // undefined. The fraction is cut off, so 29.97 takes case 29.
    switch (rate >= 0.0f && rate < 1000.0f ? static_cast<int>(rate) : 0)
    {
    case 24: mode = 11; break;
    case 25: mode = 10; break;
    case 29: mode = 8; break;
    case 30: mode = 6; break;
    case 50: mode = 4; break;
    case 60: mode = 3; break;
    case 100: mode = 2; break;
    case 120: mode = 1; break;
    default: mode = 0; break;
    }
    if (std::strncmp(lines[1], "SMPTE", 5) == 0)
    {
        if (frames < 0 || frames > rate) return false;
    }
    else if (std::strncmp(lines[1], "EBU", 3) == 0)
    {
        // EBU takes the same mode as case 25 whatever rate the third line gives, so frames run
        // from 0 to 24.
        if (frames < 0 || frames > 24) return false;
        mode = 10;
    }
    else if (strncasecmp(lines[1], "System Clock", 12) == 0)
    {
        if (frames > rate || mode == 0) return false;
    }
    else
    {
        return false;
    }
    return time.SetTime(hours, minutes, seconds, frames, 0, mode);
}
} // namespace vyxplugins_200602
