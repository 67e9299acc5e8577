/*
 * Reads and prints BVH text: nested joints with offsets and channel lists, then one line of
 * numbers per frame. ReadSkeleton must succeed before ReadFrames, because it builds the joint list
 * and the channel total that size and split each frame line. ReadFrames hands every joint its
 * slice of the line; the joint turns it into a translation and XYZ angles and appends these to
 * curves that were set on it beforehand. The reading methods share one current line: most consume
 * it and leave the move to the next one to their caller. The Write methods keep no state between
 * calls, so the caller must keep their order, depth and channel choice consistent.
 */
#include "sdk/formats/motion/ZVyxFileBiovision.h"

#include "sdk/base/ZHookMemory.h"
#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/base/ZgeQuaternion.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using vyxplugins_200602_ZFCurve::ZFCurve;

namespace
{
// ReadKeyword returns a row's position in its table, and ReadSkeleton and ReadHeader test for 0
// and 1, so these rows must not be reordered.
const ZTextKeyword kSections[] = {{"HIERARCHY", 0}, {"MOTION", 0}, {"", 0}};
const ZTextKeyword kRoot[] = {{"ROOT", 0}, {"", 0}};
enum
{
    // These constants are compared with the row that ReadKeyword finds in kBody, so both lists
    // must change together.
    kBodyOpen,
    kBodyOffset,
    kBodyChannels,
    kBodyJoint,
    kBodyEndSite,
    kBodyClose
};
const ZTextKeyword kBody[] = {{"{", 0},     {"OFFSET", 0},   {"CHANNELS", 0}, {"JOINT", 0},
                              {"End Site", 0}, {"}", 0},     {"", 0}};
// The row found here is stored as the channel kind. The positions must stay first in X, Y, Z
// order, since ApplyChannels uses 0 to 2 directly as component indices.
const ZTextKeyword kChannelNames[] = {{"Xposition", 0}, {"Yposition", 0}, {"Zposition", 0}, {"Xrotation", 0},
                                      {"Yrotation", 0}, {"Zrotation", 0}, {"", 0}};
const ZTextKeyword kMotion[] = {{"Frames:", 0}, {"Frame Time:", 0}, {"", 0}};

// The Euler XYZ rotation matrix (rows of 3) of one angle in degrees about axis (0 X, 1 Y, 2 Z):
// the arithmetic of ZgeEulerToMatrix with the two other angles 0 (sine 0, cosine 1), so the
// result is the same to the bit, signed zeros included, for one sine and cosine instead of three.
// The axis is a template argument so that the compiler drops the products by the constant 1 (exact);
// products by the constant 0 stay, as they carry signs.
template <int kAxis> inline void AxisTurn(double* m, double degrees)
{
    const double t = degrees * kZgeDegToRad;
    const double c = std::cos(t), s = std::sin(t);
    const double cx = kAxis == 0 ? c : 1.0, sx = kAxis == 0 ? s : 0.0;
    const double cy = kAxis == 1 ? c : 1.0, sy = kAxis == 1 ? s : 0.0;
    const double cz = kAxis == 2 ? c : 1.0, sz = kAxis == 2 ? s : 0.0;
    // The rows are the images of the axes, for vectors multiplied from the left: 90 degrees about
    // Z gives a first row of (0, 1, 0), so X turns onto Y.
    m[0] = cy * cz;
    m[1] = cy * sz;
    m[2] = -sy;
    m[3] = sx * sy * cz - cx * sz;
    m[4] = sx * sy * sz + cx * cz;
    m[5] = sx * cy;
    m[6] = cx * sy * cz + sx * sz;
    m[7] = cx * sy * sz - sx * cz;
    m[8] = cx * cy;
}

// Components this small are written as 0.
inline double Clean(double v)
{
    // A negative zero also passes this test and comes out as plain 0, so no "-0" is printed. The
    // bound itself counts as small: 0.00001 becomes 0, 0.00002 stays.
    return std::fabs(v) <= 0.00001 ? 0.0 : v;
}
} // namespace

ZVyxBvhJoint::ZVyxBvhJoint() : mChildren(16) {}

void ZVyxBvhJoint::ApplyChannels(const double* values)
{
    // A position channel replaces its component of the offset instead of adding to it, and axes
    // without a channel keep the offset. With offset (0, 10, 0) and a lone Xposition of 5 the
    // result is (5, 10, 0).
    mTranslation = mOffset;
    // Rows of a 3x3 rotation, started at the identity; each rotation channel's turn applies before
    // the ones already gathered.
    double q[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    for (int i = 0; i < mChannelCount && i < kMaxChannels; ++i)
    {
        const int kind = mChannelOrder[i];
        if (kind <= kBvhZposition)
        {
            mTranslation[kind] = values[i];
            continue;
        }
        // The new turn is multiplied in on the left. For the channels Zrotation Xrotation
        // Yrotation, q becomes Z, then X*Z, then Y*X*Z, so with row vectors Y acts first and Z
        // last.
        double r[9];
        if (kind == kBvhXrotation)
            AxisTurn<0>(r, values[i]);
        else if (kind == kBvhYrotation)
            AxisTurn<1>(r, values[i]);
        else
            AxisTurn<2>(r, values[i]);
        // r times q, written out: each sum in the same order as a row-by-column loop.
        const double p[9] = {r[0] * q[0] + r[1] * q[3] + r[2] * q[6], r[0] * q[1] + r[1] * q[4] + r[2] * q[7],
                             r[0] * q[2] + r[1] * q[5] + r[2] * q[8], r[3] * q[0] + r[4] * q[3] + r[5] * q[6],
                             r[3] * q[1] + r[4] * q[4] + r[5] * q[7], r[3] * q[2] + r[4] * q[5] + r[5] * q[8],
                             r[6] * q[0] + r[7] * q[3] + r[8] * q[6], r[6] * q[1] + r[7] * q[4] + r[8] * q[7],
                             r[6] * q[2] + r[7] * q[5] + r[8] * q[8]};
        // The product is gathered in p first because each element of the old q is used in three
        // sums; writing into q directly would spoil the later ones.
        std::memcpy(q, p, sizeof q);
    }
    const double m[16] = {q[0], q[1], q[2], 0.0, q[3], q[4], q[5], 0.0, q[6], q[7], q[8], 0.0, 0.0, 0.0, 0.0, 1.0};
    // Going through the matrix gives XYZ angles whatever the channel order was. It also loses
    // whole turns, as 190 and -170 degrees make the same matrix; AddFrameKeys deals with the jumps
    // this causes.
    ZgeMatrixToEuler(mRotation, m);
}

bool ZVyxBvhJoint::HasPositionChannels() const
{
    for (int i = 0; i < mChannelCount && i < kMaxChannels; ++i)
        if (mChannelOrder[i] <= kBvhZposition) return true;
    return false;
}

void ZVyxBvhJoint::AddFrameKeys(int keyIndex, ZTime time)
{
    // One position channel is enough to key all three components; those without a channel get the
    // offset as a constant value.
    if (HasPositionChannels())
        for (int i = 0; i < 3; ++i)
            if (mTranslationCurves[i]) mTranslationCurves[i]->KeyAppendFast(time, static_cast<float>(mTranslation[i]));
    // Without this, a joint turning from 179 to 181 degrees could be keyed as 179 and then -179,
    // and the curve would swing back through almost a full turn. Key 0 has no predecessor, so it
    // is taken as it is.
    if (keyIndex > 0) ZgeClosestEuler(mRotation, mRotation, mPreviousRotation, 0, 1, 2);
    // The adjusted angles are stored, not the raw ones, so that continuity carries on over any
    // number of turns.
    memcpy(mPreviousRotation, mRotation, sizeof mRotation);
    for (int i = 0; i < 3; ++i)
        if (mRotationCurves[i]) mRotationCurves[i]->KeyAppendFast(time, static_cast<float>(mRotation[i]));
}

bool ZVyxBvhJoint::GetBoneOrientation(double* angles, double* length) const
{
    // End sites count as children here, so a joint closed by a single End Site gets an orientation
    // too, while an end site itself gets none.
    if (mChildren.GetCount() != 1) return false;
    const double* d = mChildren[0]->mOffset.mData;
    const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Written as a negated comparison so that a length that is not a number is refused along with
    // zero.
    if (!(l > 0.0)) return false;
    const double u[3] = {d[0] / l, d[1] / l, d[2] / l};
    // The turn taking X onto u is built from their cross product (0, -u[2], u[1]) and 1 plus their
    // dot product u[0]. For a child along Y, u is (0, 1, 0) and q is (0, 0, 1, 1), the proportions
    // of a 90 degree turn about Z.
    double q[4] = {0.0, -u[2], u[1], 1.0 + u[0]};
    // When u points along -X the cross product vanishes together with the last component, leaving
    // no axis to turn about. Any axis perpendicular to X would do; q[1] is cleared as well because
    // it may hold a small remainder.
    if (std::fabs(q[3]) < 1e-9)
    {
        q[1] = 0.0;
        q[2] = 1.0;
        q[3] = 0.0;
    }
    double m[16];
    ZgeMatrixSetIdentity(m);
    ZgeQuaternionToMatrix(m, q);
    ZgeMatrixToEuler(angles, m);
    *length = l;
    return true;
}

ZVyxFileBiovision::ZVyxFileBiovision(bool messagesEnabled)
    : ZTextFile("BioVision", " \t\r\n", "", true, messagesEnabled), mJoints(16)
{
    // Each reader works on its own copies, since the keyword counts are reset on them while the
    // tables above are constant. The header fixes the number of rows of each copy, so adding a
    // keyword means changing both places.
    ZCopyKeywordTable(mSections, kSections);
    ZCopyKeywordTable(mRootTable, kRoot);
    ZCopyKeywordTable(mBody, kBody);
    ZCopyKeywordTable(mChannels, kChannelNames);
    ZCopyKeywordTable(mMotion, kMotion);
}

ZVyxFileBiovision::~ZVyxFileBiovision()
{
    DeleteJoints();
}

void ZVyxFileBiovision::DeleteJoints()
{
    // Parent and child links are plain pointers to the same records, so this call invalidates them
    // together with any pointer obtained from GetJoint or GetRoot.
    ZDynamicArrayDeleteAll(mJoints);
}

ZVyxBvhJoint* ZVyxFileBiovision::NewJoint(ZVyxBvhJoint* parent)
{
    // Joints are appended as they are met, so a parent stands before its children in mJoints.
    // ReadFrames relies on this file order for the values, and CreateNodes for the parents' nodes.
    if (mJoints.GetCount() >= kMaxJoints)
    {
        Error("More than %d joints\n", kMaxJoints);
        return nullptr;
    }
    ZVyxBvhJoint* joint = new ZVyxBvhJoint;
    if (!joint) return nullptr;
    // The joint enters the owning list before it is linked to its parent. Only a failure here has
    // to delete it; later ones leave that to DeleteJoints.
    if (mJoints.Add(joint) < 0)
    {
        delete joint;
        return nullptr;
    }
    if (parent)
    {
        if (parent->mChildren.Add(joint) < 0) return nullptr; // the list still owns it
        joint->mParent = parent;
    }
    return joint;
}

bool ZVyxFileBiovision::ReadSkeleton()
{
    if (!Rewind()) return false;
    ResetKeywordCounts(mSections);
    for (;;)
    {
        if (IsEnd()) return !Error("HIERARCHY or MOTION expected before the end of the file\n");
        switch (ReadKeyword(mSections))
        {
        case 0: // HIERARCHY
            if (!ReadLine() || ReadKeyword(mRootTable) != 0) return !Error("ROOT expected\n");
            if (!ReadHierarchy()) return false;
            // ReadHierarchy stops on the root's closing brace, so the next line has to be fetched
            // before the loop looks for a section again. A second ROOT there matches neither
            // section and is an error.
            if (!ReadLine()) return !Error("MOTION expected before the end of the file\n");
            break;
        case 1: // MOTION
            if (!ReadLine()) return !Error("Frames: expected before the end of the file\n");
            return ReadMotionHeader();
        default:
            Error("HIERARCHY or MOTION expected\n");
            return false;
        }
    }
}

bool ZVyxFileBiovision::ReadHeader()
{
    if (!Rewind()) return !Error(IsOpen() ? "No line to read: the file is empty\n" : "The file cannot be read\n");
    // Lines are skimmed for MOTION without parsing the hierarchy, so the joints and the channel
    // total stay as they were; this alone does not prepare for ReadFrames.
    while (!IsEnd())
    {
        ResetKeywordCounts(mSections);
        if (ReadKeyword(mSections) == 1)
            return ReadLine() ? ReadMotionHeader() : !Error("Frames: expected before the end of the file\n");
        ReadLine();
    }
    return !Error("MOTION expected before the end of the file\n");
}

bool ZVyxFileBiovision::ReadMotionHeader()
{
    int frames = 0;
    double frameTime = 0.0;
    // The line behind MOTION must already be current. The members are assigned after both values
    // have parsed, so a failure leaves the earlier count, time and rate in place.
    if (ReadKeyword(mMotion) != 0 || !ReadInteger(frames))
    {
        Error("Can't read frame count\n");
        return false;
    }
    if (!ReadLine() || ReadKeyword(mMotion) != 1 || !ReadDouble(frameTime, 1.0))
    {
        Error("Can't read frame time\n");
        return false;
    }
    // The count is only a claim: nothing is reserved from it.
    mFrameCount = frames < 0 ? 0 : frames;
    mFrameTime = frameTime;
    mFrameRate = 0.0;
    // Not-a-number fails the first comparison and infinity the second, leaving the rate 0. The
    // frame time itself is kept as read, even when it is zero or negative.
    if (frameTime > 0.0 && frameTime < 1.7976931348623157e308)
    {
        // A whole rate when the time is one printed to five or six digits (1/30 as 0.0333333), else the
        // rate the time gives: 29.97 rounded to 30 would drift a second every 17 minutes.
        const double rate = 1.0 / frameTime;
        const double whole = std::ceil(rate - 0.5); // nearest, a half rounded down
        // The tolerance is relative: 0.0333333 gives 30.00003, within 0.0015 of 30, and becomes
        // 30. 0.0333667 gives about 29.97, which is 0.03 away and stays.
        mFrameRate = std::fabs(rate - whole) <= 5e-5 * rate ? whole : rate;
    }
    return true;
}

bool ZVyxFileBiovision::ReadHierarchy()
{
    // The total is a sum over the joints, so it must be cleared together with them; otherwise a
    // second read would expect frame lines that are too long.
    DeleteJoints();
    mChannelTotal = 0;
    ZVyxBvhJoint* root = NewJoint(nullptr);
    if (!root) return false;
    return ReadJointBody(root, 1);
}

bool ZVyxFileBiovision::ReadJoint(ZVyxBvhJoint* parent, int depth)
{
    // The root body is level 1, so level 1000 is still read. Testing before the joint is created
    // and its body entered bounds the recursion between this method and ReadJointBody.
    if (depth > kMaxJointDepth)
    {
        Error("Joints nested deeper than %d levels\n", kMaxJointDepth);
        return false;
    }
    ZVyxBvhJoint* joint = NewJoint(parent);
    if (!joint) return false;
    return ReadJointBody(joint, depth);
}

bool ZVyxFileBiovision::ReadJointBody(ZVyxBvhJoint* joint, int depth)
{
    // The keyword ROOT or JOINT is already consumed and the name follows on the same line. One
    // byte of the name array is kept for the terminator.
    if (IsEnd() || !ReadWord(joint->mName, ZVyxBvhJoint::kNameSize - 1))
    {
        Error("Can't read joint name\n");
        return false;
    }
    if (!NextLine()) return false;
    if (ReadKeyword(mBody) != kBodyOpen)
    {
        Error("{ expected\n");
        return false;
    }
    // OFFSET and CHANNELS are both required, in this order and on lines of their own, before any
    // child.
    if (!NextLine() || !ReadOffset(joint)) return false;
    if (!NextLine() || !ReadChannels(joint)) return false;
    if (!NextLine()) return false;
    while (!IsEnd())
    {
        bool lineCurrent = false;
        switch (ReadKeyword(mBody))
        {
        case kBodyJoint:
            if (!ReadJoint(joint, depth + 1)) return false;
            break;
        case kBodyEndSite:
            if (!ReadEndSite(joint, lineCurrent)) return false;
            break;
        case kBodyClose:
            // The closing brace stays the current line. The enclosing body, or ReadSkeleton for
            // the root, moves past it.
            return true;
        default:
            Error("JOINT, End Site or } expected\n");
            return false;
        }
        // Each pass must begin with a line not yet looked at. An End Site without braces has
        // already fetched that line, and reading again would skip it.
        if (!lineCurrent && !ReadLine()) break;
    }
    Error("Unexpected end of file\n");
    return false;
}

bool ZVyxFileBiovision::NextLine()
{
    if (ReadLine()) return true;
    // An overlong line also makes ReadLine fail, but it must not be reported as the end of the
    // file.
    if (!IsLineTooLong()) Error("Unexpected end of file\n");
    return false;
}

bool ZVyxFileBiovision::ReadEndSite(ZVyxBvhJoint* parent, bool& lineCurrent)
{
    lineCurrent = false;
    ZVyxBvhJoint* site = NewJoint(parent);
    if (!site) return false;
    strcpy(site->mName, "End");
    site->mEndSite = true;
    if (IsEnd() || !NextLine()) return false;
    // The line is only examined here, because without a brace the enclosing body still has to read
    // its keyword. With one, ReadKeyword below consumes it.
    if (FindKeyword(mBody) != kBodyOpen)
    {
        lineCurrent = true; // no body: offset (0, 0, 0), the line belongs to the enclosing body
        return true;
    }
    ReadKeyword(mBody);
    if (!NextLine() || !ReadOffset(site) || !NextLine()) return false;
    if (ReadKeyword(mBody) == kBodyClose) return true;
    Error("} expected\n");
    return false;
}

bool ZVyxFileBiovision::ReadOffset(ZVyxBvhJoint* joint)
{
    if (ReadKeyword(mBody) != kBodyOffset || !ReadVector(joint->mOffset.mData, 1.0))
    {
        Error("Can't read joint offset\n");
        return false;
    }
    return true;
}

bool ZVyxFileBiovision::ReadChannels(ZVyxBvhJoint* joint)
{
    int count = 0;
    if (ReadKeyword(mBody) != kBodyChannels || !ReadInteger(count))
    {
        Error("Can't read channels\n");
        return false;
    }
    // The bound is the size of mChannelOrder, so it has to be checked before the loop below stores
    // into it.
    if (count < 0 || count > ZVyxBvhJoint::kMaxChannels)
    {
        Error("Bad channel count (%d), at most %d\n", count, ZVyxBvhJoint::kMaxChannels);
        return false;
    }
    if (mChannelTotal > INT_MAX - count)
    {
        Error("Too many channels\n");
        return false;
    }
    // The total must equal the sum of all the joints' channel counts, as ReadFrames steps through
    // a frame line by those counts.
    mChannelTotal += count;
    joint->mChannelCount = count;
    for (int i = 0; i < count; ++i)
    {
        // "CHANNELS 3 Zrotation Xrotation Yrotation" stores 5, 3, 4. The order is kept because it
        // decides both which value belongs to which channel and how the turns combine.
        int kind = ReadKeyword(mChannels);
        if (kind < 0)
        {
            Error("Unknown channel name\n");
            return false;
        }
        joint->mChannelOrder[i] = kind;
    }
    return true;
}

bool ZVyxFileBiovision::ReadFrameValues(double* values)
{
    if (!ReadLine()) return false;
    char* line = Cursor();
    if (ReadDoubles(values, mChannelTotal)) return true;
    // Read again one by one, only to say which value failed.
    SetCursor(line);
    int i = 0;
    while (i < mChannelTotal && ReadDoubles(values + i, 1))
        ++i;
    Error("Frame value %d of %d is missing or not a number\n", i + 1, mChannelTotal);
    return false;
}

void ZVyxFileBiovision::ReserveFrameKeys(int limit)
{
    // Besides leaving nothing to key, a total of zero would make the division below fail.
    if (mChannelTotal <= 0) return;
    // A frame line holds at least a character and a blank per value, so the bytes left bound the
    // frames that can come whatever the header claims.
    const size_t possible = (GetBytesLeft() + 1) / (2 * static_cast<size_t>(mChannelTotal));
    // The smallest of claim, limit and possible frames wins. With 3 channels and 600 bytes left, a
    // header claiming a million frames reserves room for 601 / 6 = 100.
    size_t want = static_cast<size_t>(mFrameCount);
    if (limit >= 0 && static_cast<size_t>(limit) < want) want = static_cast<size_t>(limit);
    if (possible < want) want = possible;
    if (want == 0) return;
    for (int j = 0; j < mJoints.GetCount(); ++j)
    {
        ZVyxBvhJoint* joint = mJoints[j];
        if (joint->mEndSite) continue;
        for (int a = 0; a < 3; ++a)
        {
            ZFCurve* curves[2] = {joint->HasPositionChannels() ? joint->mTranslationCurves[a] : nullptr,
                                  joint->mRotationCurves[a]};
            for (ZFCurve* c : curves)
                if (c && static_cast<size_t>(c->KeyGetCount()) < static_cast<size_t>(INT_MAX) - want)
                    c->ResizeKeyBuffer(c->KeyGetCount() + static_cast<int>(want)); // appending grows it if this fails
        }
    }
}

bool ZVyxFileBiovision::ReadFrames(int limit, ZTime start, ZTime period, int* framesRead)
{
    if (framesRead) *framesRead = 0;
    // One line's worth of values, sized by the channels actually parsed.
    ZHookBuffer<double> values = ZMakeHookBuffer<double>(mChannelTotal > 0 ? mChannelTotal : 1);
    if (!values) return false;
    ReserveFrameKeys(limit);
    int frame = 0;
    ZTime time = start;
    for (; limit < 0 || frame < limit; ++frame, time = time + period)
    {
        // A line is parsed completely before any joint is keyed, so a failing frame adds no keys
        // and the frames before it stay complete.
        if (!ReadFrameValues(values.get())) break;
        int offset = 0;
        for (int j = 0; j < mJoints.GetCount(); ++j)
        {
            ZVyxBvhJoint* joint = mJoints[j];
            if (joint->mEndSite) continue;
            // ApplyChannels must come first, as AddFrameKeys keys what it leaves in the joint.
            // With a root of 6 channels and a child of 3, the child reads values 6 to 8.
            joint->ApplyChannels(values.get() + offset);
            joint->AddFrameKeys(frame, time);
            offset += joint->mChannelCount;
        }
    }
    if (framesRead) *framesRead = frame;
    // Without a limit, running out of lines is the normal way to finish.
    if (limit < 0) return !IsLineTooLong();
    // A file ending before the frames asked for says so, not only that it failed.
    if (frame < limit && IsEnd() && !IsLineTooLong())
        Error("The file ends after %d of the %d frames asked for\n", frame, limit);
    return frame == limit;
}

void ZVyxFileBiovision::WriteJointHeader(const char* name, bool root, const ZgeTVector& offset, int depth,
                                         bool rotationOnly)
{
    if (root) Print(depth, "%s\n", "HIERARCHY");
    Print(depth, "%s %s\n", root ? "ROOT" : "JOINT", name);
    Print(depth, "%s\n", "{");
    Print(depth + 1, "%s %.10g %.10g %.10g\n", "OFFSET", Clean(offset[0]), Clean(offset[1]), Clean(offset[2]));
    // The channel order here and the value order in WriteJointFrame must match, and both need the
    // same root and rotationOnly arguments for a joint, or the columns shift for all joints behind
    // it.
    if (root || !rotationOnly)
        Print(depth + 1, "%s 6 %s %s %s %s %s %s\n", "CHANNELS", "Xposition", "Yposition", "Zposition", "Zrotation",
              "Xrotation", "Yrotation");
    else
        Print(depth + 1, "%s 3 %s %s %s\n", "CHANNELS", "Zrotation", "Xrotation", "Yrotation");
}

void ZVyxFileBiovision::WriteEndSite(const ZgeTVector& offset, int depth)
{
    Print(depth, "%s\n", "End Site");
    Print(depth, "%s\n", "{");
    Print(depth + 1, "%s %.10g %.10g %.10g\n", "OFFSET", Clean(offset[0]), Clean(offset[1]), Clean(offset[2]));
    Print(depth, "%s\n", "}");
}

void ZVyxFileBiovision::WriteJointEnd(int depth)
{
    // The depth must be the one given to WriteJointHeader, after all children have been written.
    Print(depth, "%s\n", "}");
}

void ZVyxFileBiovision::WriteMotionHeader(int frameCount, double frameTime)
{
    Print(0, "%s\n", "MOTION");
    Print(0, "%s\t%d\n", "Frames:", frameCount);
    // The shortest text that reads back as the same period: a long take does not drift.
    char text[40];
    // 0.04 is exact at the first try, while 1/30 needs more digits than 0.0333333. Seventeen
    // significant digits restore any finite double, so the loop need not go further.
    for (int digits = 6; digits <= 17; ++digits)
    {
        std::snprintf(text, sizeof text, "%.*g", digits, frameTime);
        if (std::strtod(text, nullptr) == frameTime) break;
    }
    Print(0, "%s\t%s\n", "Frame Time:", text);
}

void ZVyxFileBiovision::WriteJointFrame(bool root, const ZgeTVector& translation, const ZgeTVector& rotation,
                                        bool rotationOnly)
{
    // Joints must be written in the order of their headers, leaving out end sites. The trailing
    // blank separates one joint's values from the next on the shared line: angles (10, 20, 30)
    // print as "30 20 10 ".
    if (root || !rotationOnly)
        Print(0, "%.10g %.10g %.10g %.10g %.10g %.10g ", Clean(translation[0]), Clean(translation[1]),
              Clean(translation[2]), Clean(rotation[2]), Clean(rotation[1]), Clean(rotation[0]));
    else
        Print(0, "%.10g %.10g %.10g ", Clean(rotation[2]), Clean(rotation[1]), Clean(rotation[0]));
}

void ZVyxFileBiovision::WriteFrameEnd()
{
    // The reader takes one line as one frame, so this belongs after the last joint of each frame.
    Print(0, "\n");
}
} // namespace vyxplugins_200602
