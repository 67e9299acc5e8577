/*
 * Reads and writes HTR motion text. ReadSkeleton rewinds and walks the header, the hierarchy and
 * the base positions, with mSectionState choosing the line reader and mCurrentSegment counting
 * lines within a section. Header lines set the unit factors, rotation order and bone axis that
 * later lines are converted with, so they have to come first. ReadFrameSections then goes on from
 * the line where ReadSkeleton stopped and turns frame lines into curve keys. The Write methods
 * print the same layout but keep no order themselves: the caller goes from header to hierarchy,
 * base positions, frames and end title.
 */
#include "sdk/formats/motion/ZVyxFileMotionAnalysisHtr.h"

#include "sdk/base/ZIniFile.h"
#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeQuaternion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// An entry's position is the number ReadKeyword gives back: ReadSkeleton switches on 0 to 3, and
// ReadHeader takes 0 as the header and anything above it as a later section. Moving an entry means
// changing both.
const ZTextKeyword kSections[] = {
    {"[Header]", 0}, {"[SegmentNames&Hierarchy]", 0}, {"[BasePosition]", 0}, {"[EndOfFile]", 0}, {"", 0}};
// These values are positions in kHeaderKeys, so both lists must keep the same order; a key added
// to one alone would send the keys after it to the wrong case in ReadHeaderLine.
enum
{
    kKeyFileType,
    kKeyDataType,
    kKeyFileVersion,
    kKeyNumSegments,
    kKeyNumFrames,
    kKeyDataFrameRate,
    kKeyEulerRotationOrder,
    kKeyCalibrationUnits,
    kKeyRotationUnits,
    kKeyGlobalAxisofGravity,
    kKeyBoneLengthAxis,
    kKeyScaleFactor
};
const ZTextKeyword kHeaderKeys[] = {
    {"FileType", 0},        {"DataType", 0},      {"FileVersion", 0},        {"NumSegments", 0},  {"NumFrames", 0},
    {"DataFrameRate", 0},   {"EulerRotationOrder", 0}, {"CalibrationUnits", 0}, {"RotationUnits", 0},
    {"GlobalAxisofGravity", 0}, {"BoneLengthAxis", 0}, {"ScaleFactor", 0},    {"", 0}};
const ZTextKeyword gFileTypes[] = {{"htr", 0}, {"", 0}};
const ZTextKeyword gDataTypes[] = {{"HTRS", 0}, {"", 0}};
const ZTextKeyword gEulerOrders[] = {{"ZYX", 0}, {"YXZ", 0}, {"XZY", 0}, {"ZXY", 0}, {"YZX", 0}, {"XYZ", 0}, {"", 0}};
// The rotation-order code each Euler order keyword stands for: its letters reversed.
const int kEulerOrderCodes[] = {0, 8, 4, 6, 2, 10};
const ZTextKeyword gUnits[] = {{"mm", 0}, {"cm", 0}, {"in", 0}, {"", 0}};
// Centimetres per unit, in the order of gUnits: 10 mm times 0.1 is 1 cm, and 1 in is 2.54 cm.
const double kLengthFactors[] = {0.1, 1.0, 2.54};
const ZTextKeyword gRotationUnits[] = {{"Degrees", 0}, {"Radians", 0}, {"", 0}};
// Degrees per unit, in the order of gRotationUnits; the second is 180 divided by pi, so angles are
// held in degrees whatever the file uses.
const double kAngleFactors[] = {1.0, 57.29577951308232};
const ZTextKeyword gAxes[] = {{"X", 0}, {"Y", 0}, {"Z", 0}, {"", 0}};

// Yes is handed over as the default, and the comparison ignores case; a value other than yes turns
// the option off.
bool ReadMinimizeSetting()
{
    ZIniFile settings("@Application.txt", false);
    const char* value = settings.GetValue("MotionImportHTR", "MinimizeRotationOffset", "Yes");
    return value && strcasecmp(value, "Yes") == 0;
}
} // namespace

// ---- segments ----

void ZVyxHtrSegment::SetNames(const char* name, const char* parentName, int dataType)
{
    // snprintf cuts a name that is too long and still terminates it, so the strcmp lookups can
    // rely on a closing zero.
    snprintf(mName, sizeof mName, "%s", name);
    snprintf(mParentName, sizeof mParentName, "%s", parentName);
    mDataType = dataType;
}

void ZVyxHtrSegment::SetBase(const ZgeTVector& translation, const double* rotation, int orderCode, double boneLength)
{
    mBaseTranslation = translation;
    // The fourth component is forced to 1 whatever the vector passed in held, which makes it a
    // point that a 4x4 matrix can translate.
    mBaseTranslation[3] = 1.0;
    ZVyxFileMotionAnalysisHtr::RotationMatrix(mBaseRotation.mData, rotation, orderCode);
    mBoneLength = boneLength;
}

// Pairs with EndKeys around a run of AddFrameKeys calls. Slots in mCurves may be null, and all
// three methods pass over those.
void ZVyxHtrSegment::BeginKeys()
{
    for (auto* c : mCurves)
        if (c) c->KeyModifyBegin();
}

void ZVyxHtrSegment::EndKeys()
{
    for (auto* c : mCurves)
        if (c) c->KeyModifyEnd();
}

void ZVyxHtrSegment::AddFrameKeys(ZTime time, const double* translation, const double* rotation, const double* scaling)
{
    // The group order fixes the curve layout: slots 0 to 2 hold translation, 3 to 5 rotation, 6 to
    // 8 scaling, each as X, Y, Z. Rotation Y, for example, is g 1 and a 1, slot 4.
    const double* groups[3] = {translation, rotation, scaling};
    for (int g = 0; g < 3; ++g)
        for (int a = 0; a < 3; ++a)
            if (mCurves[g * 3 + a]) mCurves[g * 3 + a]->KeyAppendFast(time, static_cast<float>(groups[g][a]));
}

// Writes the base pose into the caller's matrix and returns what ZgeMatrixFromTRS gives back. The
// stored rotation is a matrix, so it is turned into Euler angles first, because the TRS builder
// takes angles; the scale is fixed at one.
double* ZVyxHtrSegment::GetRestMatrix(double* m) const
{
    double angles[3];
    ZgeMatrixToEuler(angles, mBaseRotation.mData);
    const double one[3] = {1.0, 1.0, 1.0};
    ZgeMatrixSetIdentity(m);
    return ZgeMatrixFromTRS(m, mBaseTranslation.mData, angles, one);
}

// ---- the file ----

ZVyxFileMotionAnalysisHtr::ZVyxFileMotionAnalysisHtr(bool messagesEnabled)
    : ZTextFile("HTR", " \t\r\n", "#", true, messagesEnabled), mSegments(16), mNameIndex(1024)
{
    // Each reader works on its own copies, since the shared tables are const and the keyword
    // counts are reset during reading.
    ZCopyKeywordTable(mSections, kSections);
    ZCopyKeywordTable(mHeaderKeys, kHeaderKeys);
    mMinimizeRotationOffset = ReadMinimizeSetting();
    // Without a BoneLengthAxis line the axis is Y; its matrix says so too, or end nodes placed
    // along the axis and along the bones' orientations would disagree.
    SetBoneLengthAxis(1);
}

// Index is 0, 1 or 2 for X, Y or Z. The quaternion is laid out x, y, z, w: Y gives (0, 0, 1, 1), a
// quarter turn about Z that takes X to Y; Z gives (0, -1, 0, 1), a quarter turn back about Y; X
// gives (0, 0, 0, 2), no turn. Their lengths are 2 or the square root of 2, not 1.
void ZVyxFileMotionAnalysisHtr::SetBoneLengthAxis(int index)
{
    mBoneLengthAxis = index;
    double axis[3] = {0.0, 0.0, 0.0};
    axis[index] = 1.0;
    // The rotation that takes X onto the axis.
    const double q[4] = {0.0, -axis[2], axis[1], 1.0 + axis[0]};
    ZgeMatrixSetIdentity(mBoneAxisMatrix.mData);
    ZgeQuaternionToMatrix(mBoneAxisMatrix.mData, q);
}

ZVyxFileMotionAnalysisHtr::~ZVyxFileMotionAnalysisHtr()
{
    DeleteSegments();
}

// The name index holds positions in mSegments, so it has to be emptied together with it. Pointers
// to segments held elsewhere dangle after this call.
void ZVyxFileMotionAnalysisHtr::DeleteSegments()
{
    ZDynamicArrayDeleteAll(mSegments);
    mNameIndex.Clear();
}

// The bone's tip in the segment's own space: with axis Y and length 12.5 the offset is (0, 12.5,
// 0).
void ZVyxFileMotionAnalysisHtr::GetEndOffset(const ZVyxHtrSegment* segment, double* offset) const
{
    for (int a = 0; a < 3; ++a)
        offset[a] = a == mBoneLengthAxis ? segment->mBoneLength : 0.0;
}

void ZVyxFileMotionAnalysisHtr::RotationMatrix(double* m, const double* values, int orderCode)
{
    ZgeMatrixSetIdentity(m);
    ZgeEulerOrderToMatrix(m, values[0], values[1], values[2], orderCode);
}

// Handles one key, or moves to the next line when none matches, so unknown header lines are
// skipped. The key cases do not call ReadLine; the caller simply comes round again on what is left
// of the line. A false result ends the whole read.
bool ZVyxFileMotionAnalysisHtr::ReadHeaderLine()
{
    ResetKeywordCounts(mHeaderKeys);
    const int key = ReadKeyword(mHeaderKeys);
    int k = -1;
    int n = 0;
    switch (key)
    {
    case kKeyFileType:
        if ((k = ReadValueKeyword(gFileTypes)) < 0) return !Error("Unknown file type\n");
        mFileType = k;
        return true;
    case kKeyDataType:
        if ((k = ReadValueKeyword(gDataTypes)) < 0) return !Error("Unknown data type\n");
        mDataType = k;
        return true;
    // A bad version, calibration unit or gravity axis only warns and leaves the earlier value in
    // place; the other keys stop the read.
    case kKeyFileVersion:
        if (ReadInteger(n))
            mFileVersion = n;
        else
            Warning("Can't read version\n");
        return true;
    case kKeyNumSegments:
        if (!ReadInteger(n)) return !Error("Can't read segment count\n");
        // A negative count gets past this test, but it can't equal the number of segments read, so
        // ReadSkeleton stops at the base positions.
        if (n > kMaxSegments) return !Error("NumSegments %d: more than the %d segments a file may hold\n", n, kMaxSegments);
        mSegmentCount = n;
        return true;
    case kKeyNumFrames:
        if (!ReadInteger(n)) return !Error("Can't read frame count\n");
        mFrameCount = n < 0 ? 0 : n; // a claim only: nothing is reserved from it
        return true;
    case kKeyDataFrameRate:
    {
        // A rate such as 29.97 is kept whole, not cut to its integer.
        double rate = 0.0;
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        if (!ReadDouble(rate, 1.0) || !(rate >= 0.0 && rate <= 2147483647.0))
            return !Error("Can't read data frame rate\n");
        mFrameRate = rate;
        return true;
    }
    case kKeyEulerRotationOrder:
        if ((k = ReadValueKeyword(gEulerOrders)) < 0) return !Error("Unknown euler rotation order\n");
        mEulerOrder = k;
        // Base and frame rotations are both built with this code, so a change between the two
        // sections would mix orders. YXZ, at position 1, gives 8.
        mRotationOrder = kEulerOrderCodes[k];
        return true;
    case kKeyCalibrationUnits:
        if ((k = ReadValueKeyword(gUnits)) < 0)
        {
            Warning("Unknown calibration units\n");
            return true;
        }
        mCalibrationUnits = k;
        mLengthFactor = kLengthFactors[k];
        return true;
    case kKeyRotationUnits:
        if ((k = ReadValueKeyword(gRotationUnits)) < 0) return !Error("Unknown rotation units\n");
        mRotationUnits = k;
        mAngleFactor = kAngleFactors[k];
        return true;
    case kKeyGlobalAxisofGravity:
        if ((k = ReadValueKeyword(gAxes)) < 0)
        {
            Warning("Unknown axis of gravity\n");
            return true;
        }
        mGravityAxis = k;
        return true;
    case kKeyBoneLengthAxis:
    {
        if ((k = ReadValueKeyword(gAxes)) < 0) return !Error("Unknown bone length axis\n");
        SetBoneLengthAxis(k);
        return true;
    }
    case kKeyScaleFactor:
    {
        double scale = 0.0;
        if (!ReadDouble(scale, 1.0)) return !Error("Can't read scale factor\n");
        // Every length is divided by it.
        if (scale == 0.0 || std::isnan(scale)) return !Error("Bad scale factor\n");
        mScaleFactor = scale;
        return true;
    }
    default:
        break;
    }
    if (IsEnd()) return !Error("Unexpected end of file\n");
    return ReadLine();
}

// Appends one segment from a name and parent pair. The parent is kept as text and resolved by name
// later, so a child may stand before its parent.
bool ZVyxFileMotionAnalysisHtr::ReadHierarchyLine()
{
    char name[ZVyxHtrSegment::kNameSize];
    char parent[ZVyxHtrSegment::kNameSize];
    if (IsEnd() || !ReadWord(name, ZVyxHtrSegment::kNameSize - 1))
    {
        Error("Can't read segment name\n");
        Error("Can't read parent name\n");
        return !Error("Unexpected end of file\n");
    }
    if (!ReadWord(parent, ZVyxHtrSegment::kNameSize - 1))
    {
        Error("Can't read parent name\n");
        return !Error("Unexpected end of file\n");
    }
    // Needed besides the cap on NumSegments: with a count of 0 the comparison at the end of this
    // method is not met, and the list would grow with the file.
    if (mSegments.GetCount() >= kMaxSegments) return !Error("More than the %d segments a file may hold\n", kMaxSegments);
    // Taken before ReadLine moves on, so that CheckHierarchy can name the line the segment stood
    // on.
    const int line = GetLineNumber();
    if (!ReadLine()) return false;
    ZVyxHtrSegment* segment = new ZVyxHtrSegment;
    if (!segment) return false;
    segment->SetNames(name, parent, mDataType);
    segment->mLine = line;
    if (mSegments.Add(segment) < 0)
    {
        // The list did not take the segment, so it still belongs to this method.
        delete segment;
        return false;
    }
    mNameIndex.Clear();
    // Once the claimed number is reached, further lines are skipped until the next section title.
    if (++mCurrentSegment == mSegmentCount) mSectionState = kSectionIgnore;
    return true;
}

bool ZVyxFileMotionAnalysisHtr::ReadBasePositionLine()
{
    // Indexed by the first field that could not be read; that message and the ones after it are
    // reported. A line that breaks off in the rotation sets missing to 2 and reports the rotation
    // and the length.
    static const char* const kMissing[] = {"Can't read segment name\n", "Can't read segment base translation\n",
                                           "Can't read segment base rotation\n", "Can't read segment length\n"};
    char name[ZVyxHtrSegment::kNameSize];
    double t[3], r[3], length = 1.0;
    int missing = -1;
    if (IsEnd())
    {
        Error("Unexpected end of file\n");
        missing = 0;
    }
    else if (!ReadWord(name, ZVyxHtrSegment::kNameSize - 1))
        missing = 0;
    else if (!ReadVector(t, 1.0))
        missing = 1;
    else if (!ReadVector(r, 1.0))
        missing = 2;
    else if (!ReadDouble(length, 1.0))
        missing = 3;
    if (missing >= 0)
    {
        for (int i = missing; i < 4; ++i)
            Error("%s", kMissing[i]);
        return !Error("Unexpected end of file\n");
    }
    // The last base position may end the file: the frame read then fails, not the skeleton.
    const bool more = ReadLine();
    if (mCurrentSegment < 0 || mCurrentSegment >= mSegments.GetCount())
        return !Error("More base positions than segments\n");
    ZVyxHtrSegment* segment = mSegments[mCurrentSegment];
    // Base positions must come in the order of the hierarchy lines, because they are matched by
    // position and the name only confirms it.
    if (strcmp(segment->mName, name) != 0) return !Error("Base position of %s where %s was expected\n", name, segment->mName);
    const double f = LengthScale();
    for (double& v : t)
        v *= f;
    for (double& v : r)
        v *= mAngleFactor;
    segment->SetBase(ZgeTVector(t), r, mRotationOrder, length * f);
    // The last segment completes the skeleton before the result of ReadLine is looked at; for an
    // earlier one, a missing next line is an error.
    if (++mCurrentSegment == mSegmentCount)
    {
        mSectionState = kSectionComplete;
        mCurrentSegment = 0;
        return true;
    }
    return more || !Error("Unexpected end of file\n");
}

// Sorts positions, not segments, so the file order of mSegments stays as it was.
bool ZVyxFileMotionAnalysisHtr::BuildIndex()
{
    const int n = mSegments.GetCount();
    if (mNameIndex.SetCount(n) != n) return false;
    for (int i = 0; i < n; ++i)
        mNameIndex[i] = i;
    ZVyxHtrSegment** segments = mSegments.Data();
    // Equal names are ordered by position, so the lower_bound in FindSegmentIndex lands on the
    // first one in the file, the same answer its linear search gives.
    std::sort(mNameIndex.begin(), mNameIndex.end(), [segments](int a, int b) {
        int c = strcmp(segments[a]->mName, segments[b]->mName);
        return c < 0 || (c == 0 && a < b);
    });
    return true;
}

int ZVyxFileMotionAnalysisHtr::FindSegmentIndex(const char* name) const
{
    if (!name) return -1;
    const int n = mSegments.GetCount();
    // A differing count means the index was cleared or not yet built, as it is while the hierarchy
    // is being read; the search then goes through the list. Renaming a segment would not be
    // noticed here.
    if (mNameIndex.GetCount() != n)
    {
        for (int i = 0; i < n; ++i)
            if (strcmp(mSegments[i]->mName, name) == 0) return i;
        return -1;
    }
    ZVyxHtrSegment* const* segments = mSegments.Data();
    const int* found = std::lower_bound(mNameIndex.begin(), mNameIndex.end(), name, [segments](int a, const char* key) {
        return strcmp(segments[a]->mName, key) < 0;
    });
    if (found == mNameIndex.end() || strcmp(segments[*found]->mName, name) != 0) return -1;
    return *found;
}

ZVyxHtrSegment* ZVyxFileMotionAnalysisHtr::FindSegment(const char* name) const
{
    const int i = FindSegmentIndex(name);
    return i >= 0 ? mSegments[i] : nullptr;
}

// Matches by pointer; a null node gives the first segment that has no node, if there is one.
ZVyxHtrSegment* ZVyxFileMotionAnalysisHtr::FindSegmentByNode(const ZVyxNode* node) const
{
    for (int i = 0; i < mSegments.GetCount(); ++i)
        if (mSegments[i]->mNode == node) return mSegments[i];
    return nullptr;
}

bool ZVyxFileMotionAnalysisHtr::CheckHierarchy()
{
    // A segment that is its own parent, or parents that form a loop, would hang the node
    // tree on itself: every chain of parents must reach a root.
    const int n = mSegments.GetCount();
    if (!BuildIndex()) return false;
    // Capacity is at least 1 even for an empty list. The walks read entries before writing them,
    // so SetCount has to leave them at zero.
    ZDynamicArrayTemplate<int> state(n > 0 ? n : 1); // 0 unseen, 1 on the current walk, 2 reaches a root
    if (state.SetCount(n) != n) return false;
    ZVyxHtrSegment** segments = mSegments.Data();
    // One segment without a parent segment is the root; the skeleton has no place for a second.
    int root = -1;
    for (int i = 0; i < n; ++i)
    {
        // A parent name that matches no segment marks a root, whatever the name is.
        if (FindSegmentIndex(segments[i]->mParentName) >= 0) continue;
        if (root < 0)
            root = i;
        else
            return !Error("Segment %s (line %d): its parent %s is no segment of the file, and %s (line %d) is the "
                          "root already\n",
                          segments[i]->mName, segments[i]->mLine, segments[i]->mParentName, segments[root]->mName,
                          segments[root]->mLine);
    }
    // With A under B and B under the root C, the walk from A marks all three 1, leaves at -1, and
    // the second loop turns them to 2; the walks from B and C then end at once. Meeting a 1 again
    // means the walk has closed on itself, so a segment naming itself as parent fails on its first
    // step.
    for (int i = 0; i < n; ++i)
    {
        int walk = i;
        while (walk >= 0 && state[walk] == 0)
        {
            state[walk] = 1;
            walk = FindSegmentIndex(segments[walk]->mParentName);
            if (walk >= 0 && state[walk] == 1) return !Error("Segment %s is its own ancestor\n", segments[walk]->mName);
        }
        for (walk = i; walk >= 0 && state[walk] == 1;)
        {
            state[walk] = 2;
            walk = FindSegmentIndex(segments[walk]->mParentName);
        }
    }
    return true;
}

// On success the reader has already moved past the last base position, onto the first frame
// section title if the file goes on.
bool ZVyxFileMotionAnalysisHtr::ReadSkeleton()
{
    if (!Rewind()) return false;
    mSectionState = kSectionIgnore;
    bool headerSeen = false, hierarchySeen = false;
    for (;;)
    {
        // The last base position completes the skeleton even when it ends the file.
        if (mSectionState == kSectionComplete) return true;
        if (IsEnd()) return !Error("The file ends before the base positions of its %d segments\n", mSegmentCount);
        ResetKeywordCounts(mSections);
        bool ok = true;
        switch (ReadKeyword(mSections))
        {
        case 0:
            headerSeen = true;
            mSectionState = kSectionHeader;
            // Stays on the title's line; the next pass hands the rest of it to ReadHeaderLine,
            // which moves on when it finds no key.
            continue;
        case 1:
            if (!headerSeen) return !Error("Header not found\n");
            // A repeated hierarchy section replaces the earlier segments instead of adding to
            // them.
            DeleteSegments();
            mCurrentSegment = 0;
            hierarchySeen = true;
            mSectionState = kSectionHierarchy;
            ok = ReadLine();
            break;
        case 2:
            if (!hierarchySeen) return !Error("Hierarchy not found\n");
            if (mSegments.GetCount() != mSegmentCount) return !Error("Bad segment count\n");
            // Must come before the base positions are accepted: it refuses loops and second roots,
            // and builds the name index that the frame sections are looked up with.
            if (!CheckHierarchy()) return false;
            mSectionState = kSectionBasePosition;
            mCurrentSegment = 0;
            ok = ReadLine();
            break;
        case 3:
            return !Error("Animation data not found\n");
        default:
            switch (mSectionState)
            {
            case kSectionHeader:
                ok = ReadHeaderLine();
                break;
            case kSectionHierarchy:
                ok = ReadHierarchyLine();
                break;
            case kSectionBasePosition:
                ok = ReadBasePositionLine();
                break;
            case kSectionComplete:
                return true;
            default:
                ok = ReadLine();
                break;
            }
        }
        // The general message is added only when no more exact error has been recorded; the result
        // is false either way.
        if (!ok)
            return !(*GetFirstError() ||
                     Error("The file ends before the base positions of its %d segments\n", mSegmentCount));
    }
}

// Reads only the header values and stops at the next section title, leaving the segments alone. A
// file that ends before such a title is refused even if its header was complete.
bool ZVyxFileMotionAnalysisHtr::ReadHeader()
{
    if (!Rewind()) return !Error(IsOpen() ? "No line to read: the file is empty\n" : "The file cannot be read\n");
    mSectionState = kSectionIgnore;
    bool headerSeen = false;
    for (;;)
    {
        if (IsEnd())
            return !Error(headerSeen ? "The file ends inside the [Header] section\n"
                                     : "No [Header] section before the end of the file: no HTR file\n");
        ResetKeywordCounts(mSections);
        const int section = ReadKeyword(mSections);
        if (section == 0)
        {
            headerSeen = true;
            mSectionState = kSectionHeader;
            continue;
        }
        if (section > 0) return headerSeen || !Error("A section before the [Header] section: no HTR file\n");
        if (!(mSectionState == kSectionHeader ? ReadHeaderLine() : ReadLine()))
            return !(*GetFirstError() || Error(headerSeen ? "The file ends inside the [Header] section\n"
                                                          : "No [Header] section before the end of the file: no "
                                                            "HTR file\n"));
    }
}

ZVyxHtrSegment* ZVyxFileMotionAnalysisHtr::ReadFrameSectionName()
{
    char word[ZVyxHtrSegment::kNameSize];
    if (!ReadWord(word, ZVyxHtrSegment::kNameSize - 1))
    {
        Error("Can't read frame name\n");
        return nullptr;
    }
    const size_t len = strlen(word);
    // Returns null without a message here and for an unknown name; ReadFrameSections reports both.
    // For [Hips] the closing bracket at position 5 becomes the terminator and the lookup starts at
    // position 1.
    if (len < 2 || word[0] != '[' || word[len - 1] != ']') return nullptr;
    word[len - 1] = 0;
    return FindSegment(word + 1);
}

bool ZVyxFileMotionAnalysisHtr::ReadFrameValues(double* translation, double* rotation)
{
    // The segment's base is applied by ReadFrameLine; here the line's own values, converted.
    int frame = 0;
    double t[3], r[3], scale = 1.0;
    if (!ReadInteger(frame) || !ReadVector(t, 1.0))
    {
        Error("Can't read frame translation\n");
        Error("Can't read frame rotation\n");
        return !Error("Can't read frame scaling\n");
    }
    if (!ReadVector(r, 1.0))
    {
        Error("Can't read frame rotation\n");
        return !Error("Can't read frame scaling\n");
    }
    if (!ReadDouble(scale, 1.0)) return !Error("Can't read frame scaling\n");
    const double f = LengthScale();
    for (int a = 0; a < 3; ++a)
    {
        translation[a] = t[a] * f;
        rotation[a] = r[a] * mAngleFactor;
    }
    return true;
}

bool ZVyxFileMotionAnalysisHtr::ReadFrameTransform(const ZVyxHtrSegment* segment, double* t, double* angles)
{
    double r[3];
    if (!segment || !ReadFrameValues(t, r)) return false;
    // Frame values are offsets from the base pose, and both sides are already in the same unit: a
    // base of 10 and a line value of 2 give 12.
    for (int a = 0; a < 3; ++a)
        t[a] += segment->mBaseTranslation[a];
    double frame[16], line[16];
    RotationMatrix(frame, r, mRotationOrder);
    ZgeMatrixSetIdentity(line);
    ZgeMatrixMultiply3x3(line, segment->mBaseRotation.mData, frame); // the frame's rotation first
    ZgeMatrixToEuler(angles, line);
    return true;
}

bool ZVyxFileMotionAnalysisHtr::ReadFrameLine(ZVyxHtrSegment* segment, ZTime time)
{
    double t[3], angles[3];
    if (!ReadFrameTransform(segment, t, angles)) return false;
    const double one[3] = {1.0, 1.0, 1.0}; // the file's scale column does not reach the keys
    segment->AddFrameKeys(time, t, angles, one);
    return true;
}

// Needs a skeleton read just before, with the reader on the first section title. Limit caps the
// frames keyed: with 250 claimed and a limit of 100, each segment gets 100 keys and the other 150
// lines are read past. Sections may come in another order than the hierarchy, as they are found by
// name.
bool ZVyxFileMotionAnalysisHtr::ReadFrameSections(int limit, ZTime start, ZTime period)
{
    if (mDataType != 0) return false;
    const int n = limit < mFrameCount ? limit : mFrameCount;
    for (int i = 0; i < mSegmentCount; ++i)
    {
        // The first title is already the current line, so a line is fetched only from the second
        // section on.
        if (i > 0 && !ReadLine()) return !Error("The file ends before the frames of %d segments\n", mSegmentCount - i);
        ZVyxHtrSegment* segment = ReadFrameSectionName();
        if (!segment) return !Error("The frame section of a segment expected (%d frames a section)\n", mFrameCount);
        // A second section of one segment would key its curves back in time.
        if (segment->mFramesRead) return !Error("Second frame section of %s\n", segment->mName);
        segment->mFramesRead = true;
        segment->BeginKeys();
        int j = 0;
        // Key times come from counting periods from start, not from the frame numbers in the file:
        // the third line lies at start plus two periods.
        ZTime time = start;
        for (; j < n; ++j, time = time + period)
        {
            if (!ReadLine()) break;
            // The next section before the frames claimed: the header asked for more than the file holds.
            const char* line = GetCursor();
            while (*line == ' ' || *line == '\t') ++line;
            if (*line == '[')
            {
                // Every way out after BeginKeys passes through EndKeys, so the curves are not left
                // in their modify state.
                segment->EndKeys();
                return !Error("%s holds %d of the %d frames claimed\n", segment->mName, j, n);
            }
            if (!ReadFrameLine(segment, time)) break;
        }
        segment->EndKeys();
        // An unreadable frame line has already recorded its own errors, so only the end of the
        // file gets a message here.
        if (j < n) return IsEnd() ? !Error("The file ends after %d of the %d frames of %s\n", j, n, segment->mName) : false;
        // Frames beyond those asked for belong to this section still.
        for (; j < mFrameCount && ReadLine(); ++j)
        {
        }
    }
    return true;
}

// ---- printers ----

void ZVyxFileMotionAnalysisHtr::WriteHeader(int segmentCount, int frameCount, double frameRate)
{
    // The shortest text that reads back as the same rate.
    char rate[40];
    // 29.97 already matches at 6 digits, while 30000/1001 needs more; 17 significant digits are
    // enough to bring back any finite double.
    for (int digits = 6; digits <= 17; ++digits)
    {
        std::snprintf(rate, sizeof rate, "%.*g", digits, frameRate);
        if (std::strtod(rate, nullptr) == frameRate) break;
    }
    Print(0, "[Header]\n");
    Print(0, "FileType HTR\n");
    Print(0, "DataType HTRS\n");
    Print(0, "FileVersion 1\n");
    Print(0, "NumSegments %d\n", segmentCount);
    Print(0, "NumFrames %d\n", frameCount);
    Print(0, "DataFrameRate %s\n", rate);
    // The order, units and axes are fixed text and nothing is converted here, so callers must
    // supply lengths in millimetres and ZYX angles in degrees, although the reader holds lengths
    // in centimetres.
    Print(0, "EulerRotationOrder ZYX\n");
    Print(0, "CalibrationUnits mm\n");
    Print(0, "RotationUnits Degrees\n");
    Print(0, "GlobalAxisofGravity Y\n");
    Print(0, "BoneLengthAxis Y\n");
    Print(0, "ScaleFactor 1.0\n");
}

void ZVyxFileMotionAnalysisHtr::WriteHierarchyTitle()
{
    Print(0, "[SegmentNames&Hierarchy]\n");
}

void ZVyxFileMotionAnalysisHtr::WriteHierarchyLine(const char* name, const char* parentName)
{
    // A null parent marks the root. Read back, GLOBAL matches no segment, unless one bears that
    // name, and so CheckHierarchy takes the line as the root.
    Print(0, "%s\t%s\n", name, parentName ? parentName : "GLOBAL");
}

void ZVyxFileMotionAnalysisHtr::WriteBasePositionTitle()
{
    Print(0, "[BasePosition]\n");
}

void ZVyxFileMotionAnalysisHtr::WriteBasePositionLine(const char* name, const double* translation,
                                                      const double* rotation, double boneLength)
{
    // The columns follow the order ReadBasePositionLine expects: name, translation, rotation,
    // length. Lines must be written in hierarchy order, since the reader checks the names by
    // position.
    Print(0, "%s\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\n", name, translation[0], translation[1],
          translation[2], rotation[0],
          rotation[1], rotation[2], boneLength);
}

void ZVyxFileMotionAnalysisHtr::WriteFrameTitle(const char* name)
{
    // The name must be spelled as in the hierarchy, because ReadFrameSectionName strips the
    // brackets and looks it up exactly.
    Print(0, "[%s]\n", name);
}

void ZVyxFileMotionAnalysisHtr::WriteFrameLine(int frameNumber, const double* translation, const double* rotation)
{
    // The closing 1.0 fills the scale column, without which ReadFrameValues would refuse the line.
    Print(0, "%d\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t1.0\n", frameNumber, translation[0], translation[1],
          translation[2],
          rotation[0], rotation[1], rotation[2]);
}

void ZVyxFileMotionAnalysisHtr::WriteEndOfFile()
{
    // ReadFrameSections does not need this title, as it stops after the last segment; ReadSkeleton
    // reports missing animation data if it meets it before the skeleton is complete.
    Print(0, "[EndOfFile]\n");
}
} // namespace vyxplugins_200602
