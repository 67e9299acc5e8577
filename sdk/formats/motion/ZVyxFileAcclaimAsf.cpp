/*
 * Turns ASF skeleton text into a tree of bones and prints such a tree back as text. Reading is
 * driven by section keywords: each section reader consumes its own lines and stops with the next
 * section line current, which the main loop then dispatches. Bones are first collected flat under
 * the root and moved to their parents by the hierarchy section, so the root must come before the
 * bone data and the bone data before the hierarchy. Units should come before the bone data too,
 * because lengths are converted as they are read. The scene pointer shared by the section methods
 * is set only while a read or a write runs.
 */
#include "sdk/formats/motion/ZVyxFileAcclaimAsf.h"

#include "sdk/base/ZgeEuler.h"

#include <cmath>
#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
const char* const kAsfBlanks = " \t, ()\r\n";
// Section numbers are positions in kSections, so both lists must keep the same order; kSecOther
// matches the lone ":" entry.
enum
{
    kSecVersion,
    kSecName,
    kSecUnits,
    kSecDocumentation,
    kSecRoot,
    kSecBonedata,
    kSecHierarchy,
    kSecSkin,
    kSecOther
};
const ZTextKeyword kSections[] = {{":version", 0}, {":name", 0},      {":units", 0},     {":documentation", 0},
                                  {":root", 0},    {":bonedata", 0}, {":hierarchy", 0}, {":skin", 0},
                                  {":", 0},        {"", 0}};
const ZTextKeyword kUnits[] = {{"mass", 0}, {"length", 0}, {"angle", 0}, {"", 0}};
const ZTextKeyword kAngleUnits[] = {{"deg", 0}, {"rad", 0}, {"", 0}};
const ZTextKeyword kRootKeys[] = {{"axis", 0}, {"order", 0}, {"position", 0}, {"orientation", 0}, {"", 0}};
const ZTextKeyword kBlocks[] = {{"begin", 0}, {"end", 0}, {"", 0}};
// Positions in kBoneKeys. ReadBone uses them both to choose a case and to look up how often a
// keyword was seen.
enum
{
    kBoneId,
    kBoneName,
    kBoneDirection,
    kBoneLength,
    kBoneAxis,
    kBoneDof,
    kBoneLimits,
    kBoneBodymass,
    kBoneCofmass
};
const ZTextKeyword kBoneKeys[] = {{"id", 0},  {"name", 0},   {"direction", 0}, {"length", 0},  {"axis", 0},
                                  {"dof", 0}, {"limits", 0}, {"bodymass", 0},  {"cofmass", 0}, {"", 0}};
const ZTextKeyword kOrders[] = {{"zyx", 0}, {"xzy", 0}, {"yxz", 0}, {"yzx", 0}, {"zxy", 0}, {"xyz", 0}, {"", 0}};
// Runs parallel to kOrders: "zyx" is entry 0 and yields 10, "xyz" is entry 5 and yields 0.
// Reordering one table without the other would silently turn bones the wrong way.
const int kOrderCodes[] = {10, 2, 6, 4, 8, 0};
const ZTextKeyword kRootDofs[] = {{"tx", 0}, {"ty", 0}, {"tz", 0}, {"rz", 0}, {"ry", 0}, {"rx", 0}, {"", 0}};
// The first six words stand in the same places as in kRootDofs and kDofWords, because the position
// itself is stored as the dof code. The extra "l" comes last, so its code lies above all the
// stored ones.
const ZTextKeyword kBoneDofs[] = {{"tx", 0}, {"ty", 0}, {"tz", 0}, {"rz", 0},
                                  {"ry", 0}, {"rx", 0}, {"l", 0},  {"", 0}};
const char* const kDofWords[] = {"tx", "ty", "tz", "rz", "ry", "rx"};

// Call this once both the angles and their order are known. The inverse of a pure rotation is its
// transpose, so no general inversion is needed; the transpose fills just the 3x3 part, and setting
// the identity first supplies the rest.
void SetAxisMatrices(ZVyxAsfBone* bone)
{
    ZgeMatrixSetIdentity(bone->mAxisMatrix.mData);
    ZgeEulerOrderToMatrix(bone->mAxisMatrix.mData, bone->mAxis, bone->mAxisOrder);
    ZgeMatrixSetIdentity(bone->mAxisInverse.mData);
    ZgeMatrixTranspose3x3(bone->mAxisInverse.mData, bone->mAxisMatrix.mData);
}
} // namespace

// Maps a stored dof code back to its word, so 3 gives "rz". A code outside 0 to 5 gives an empty
// string instead of reading past the table.
const char* AsfDofWord(int dof)
{
    return dof >= 0 && dof < 6 ? kDofWords[dof] : "";
}

ZVyxFileAcclaimAsf::ZVyxFileAcclaimAsf(bool messagesEnabled) : ZTextFile("ASF", kAsfBlanks, "#", true, messagesEnabled)
{
    // These four tables are copied because their keyword counts are reset during reading. The
    // unit, order and dof tables are just looked up and stay constant.
    ZCopyKeywordTable(mSections, kSections);
    ZCopyKeywordTable(mRootKeys, kRootKeys);
    ZCopyKeywordTable(mBlocks, kBlocks);
    ZCopyKeywordTable(mBoneKeys, kBoneKeys);
}

// Moves on one line and classifies it. The section word is looked up but not consumed, so Read can
// still fetch it with ReadKeyword.
int ZVyxFileAcclaimAsf::NextLine()
{
    if (!ReadLine()) return kLineEnd;
    return FindKeyword(mSections) >= 0 ? kLineSection : kLine;
}

// Passes over ordinary lines and answers false at the end of the file, which makes a file that
// stops inside such a section fail.
bool ZVyxFileAcclaimAsf::SkipToSection()
{
    for (;;)
    {
        const int line = NextLine();
        if (line != kLine) return line == kLineSection;
    }
}

// Dispatches sections until the end of the file. The file may end after the hierarchy, the skin or
// an unknown section, whose handling accepts the end; the other section readers answer false
// there. When reading fails, the scene keeps whatever was stored up to that point.
bool ZVyxFileAcclaimAsf::Read(ZVyxAsfScene* scene, bool collapse)
{
    if (!scene) return false;
    mScene = scene;
    bool result = Rewind();
    ResetKeywordCounts(mSections);
    while (result)
    {
        // The closing steps wait for the end of the file because the hierarchy section may still
        // move bones and a later units section may still change the length unit. With a unit of
        // 0.45, a root position of 0.9 becomes 5.08.
        if (IsEnd())
        {
            ZVyxAsfBone* root = mScene->GetRoot();
            if (!root)
            {
                Error("No root section\n");
                result = false;
                break;
            }
            // The root's position is in the file's length unit, as its bones' lengths are.
            if (mScene->mLengthUnit > 0.0)
                for (int a = 0; a < 3; ++a)
                    root->mOffset[a] = root->mOffset[a] / mScene->mLengthUnit * 2.54;
            root->ComputeRestPose();
            if (collapse) root->CollapseBonesWithoutDof();
            break;
        }
        switch (ReadKeyword(mSections))
        {
        case kSecVersion:
            result = ReadVersion();
            break;
        case kSecName:
            result = ReadName();
            break;
        case kSecUnits:
            result = ReadUnits();
            break;
        case kSecDocumentation:
            result = ReadDocumentation();
            break;
        case kSecRoot:
            result = ReadRoot();
            break;
        case kSecBonedata:
            result = ReadBonedata();
            break;
        case kSecHierarchy:
            result = ReadHierarchy();
            break;
        case kSecSkin:
            SkipSkin();
            break;
        // Lines are dropped until one starts with a colon, which also covers stray text ahead of
        // the first section.
        default:
            Warning("Ignoring unknown keyword (:%s)\n", GetCursor());
            while (ReadLine() && GetCursor()[0] != ':')
            {
            }
            break;
        }
    }
    // Section readers that run out of lines answer false without a message, so one is supplied
    // here unless a more exact error was already recorded.
    if (!result && IsEnd() && GetFirstError()[0] == 0) Error("Unexpected end of file\n");
    mScene = nullptr;
    return result;
}

bool ZVyxFileAcclaimAsf::ReadVersion()
{
    double version = 0.0;
    if (!ReadDouble(version, 1.0))
        Warning("Can't read file format version (%s), trying version 1.10\n", GetCursor());
    else if (!(std::fabs(version) < 1e7) || static_cast<int>(version * 100.0) != 110) // hundredths fit an int
        Warning("Bad File format version (%f), trying 1.10\n", version);
    return SkipToSection();
}

bool ZVyxFileAcclaimAsf::ReadName()
{
    char* name = mScene->GetName();
    if (!ReadWord(name, kMaxNameLength))
    {
        strcpy(name, "Untitled");
        Warning("Can't read skeleton name, using \"%s\"\n", name);
    }
    // Lines that follow the name are handled as unit lines until the next section, so units are
    // understood here even without their own keyword.
    return ReadUnits();
}

// An unreadable or unknown unit produces a warning and leaves the scene's current value in place.
bool ZVyxFileAcclaimAsf::ReadUnits()
{
    for (;;)
    {
        const int line = NextLine();
        if (line != kLine) return line == kLineSection;
        double value = 0.0;
        switch (ReadValueKeyword(kUnits))
        {
        case 0:
            if (ReadDouble(value, 1.0))
                mScene->mMassUnit = value;
            else
                Warning("Can't read mass unit, using %f\n", mScene->mMassUnit);
            break;
        case 1:
            if (ReadDouble(value, 1.0))
                mScene->mLengthUnit = value;
            else
                Warning("Can't read length unit, using %f\n", mScene->mLengthUnit);
            break;
        case 2:
            switch (ReadValueKeyword(kAngleUnits))
            {
            case 0:
                mScene->mAngleFactor = 1.0;
                break;
            case 1:
                // Degrees per radian, 180 divided by pi: an angle of 3.14159 radians becomes about
                // 180 degrees.
                mScene->mAngleFactor = 57.29577951308232;
                break;
            default:
                Warning("Unknown angle unit, using default (deg)\n");
                break;
            }
            break;
        default:
            Warning("Unknown unit token\n");
            break;
        }
    }
}

bool ZVyxFileAcclaimAsf::ReadDocumentation()
{
    return SkipToSection();
}

// Replaces the bone's dof list with the words at the cursor, in file order, and stops at the first
// word not in the table. FindKeyword just looks, so the warning can still show the word;
// ReadValueKeyword then steps over it. A repeated word takes another slot.
bool ZVyxFileAcclaimAsf::ReadDofs(ZVyxAsfBone* bone, const ZTextKeyword* table)
{
    bone->mDofCount = 0;
    for (int dof; (dof = FindKeyword(table)) >= 0;)
    {
        // This catches "l", which is known to the bone table but has no slot among the stored
        // codes; it is dropped and the rest of the line is still read.
        if (dof > kAsfRx)
        {
            Warning("Unknown degree of freedom (%s)\n", GetCursor());
            ReadValueKeyword(table);
            continue;
        }
        // The dof list has room for the six degrees of freedom, no more.
        if (bone->mDofCount == ZVyxAsfBone::kMaxDofs) return !Error("More than %d degrees of freedom\n", ZVyxAsfBone::kMaxDofs);
        ReadValueKeyword(table);
        bone->mDof[bone->mDofCount++] = dof;
    }
    return true;
}

// Builds the root on its own and hands it to the scene at the next section line. Until then this
// method owns the bone and must delete it on each early return.
bool ZVyxFileAcclaimAsf::ReadRoot()
{
    ZVyxAsfBone* bone = new ZVyxAsfBone;
    if (!bone) return false;
    strcpy(bone->mName, "root");
    ResetKeywordCounts(mRootKeys);
    for (;;)
    {
        const int line = NextLine();
        if (line == kLineEnd)
        {
            delete bone;
            return false;
        }
        if (line == kLineSection) break;
        bool ok = true;
        switch (ReadKeyword(mRootKeys))
        {
        // Here "axis" carries the rotation order and "order" carries the dof list, the reverse of
        // what the words suggest.
        case 0:
        {
            const int order = ReadValueKeyword(kOrders);
            if (order < 0)
                ok = !Error("Unknown rotation order\n");
            else
                bone->mAxisOrder = kOrderCodes[order];
            break;
        }
        case 1:
            ok = ReadDofs(bone, kRootDofs);
            break;
        case 2:
            // Stored in file units for now; Read converts it once the whole file has been seen.
            if (!ReadVector(bone->mOffset.mData, 1.0)) Warning("Can't read position, using 0.0 0.0 0.0\n");
            break;
        case 3:
            if (!ReadVector(bone->mAxis, 1.0)) Warning("Can't read orientation, using 0.0 0.0 0.0\n");
            break;
        default:
            Warning("Unknown %s token (%s)\n", ":root", GetCursor());
            break;
        }
        if (!ok)
        {
            delete bone;
            return false;
        }
    }
    SetAxisMatrices(bone);
    // A second root section replaces the first; its bones go with it.
    mScene->SetRoot(bone);
    return true;
}

// Runs a small state machine over the current line. ReadBone returns with a "begin" or "end" line
// already current, so that line is classified again instead of fetching another, which would lose
// the start of the next bone.
bool ZVyxFileAcclaimAsf::ReadBonedata()
{
    ResetKeywordCounts(mBlocks);
    int line = NextLine();
    for (;;)
    {
        if (line == kLineEnd) return false;
        if (line == kLineSection) return true;
        switch (ReadKeyword(mBlocks))
        {
        case 0:
            if (!ReadBone()) return false;
            line = FindKeyword(mSections) >= 0 ? kLineSection : kLine; // "begin" or "end" is current
            break;
        case 1:
            line = NextLine();
            break;
        default:
            Warning("Begin/End keyword expected\n");
            line = NextLine();
            break;
        }
    }
}

// Fills a new bone line by line until a block keyword appears, checks that the required entries
// were seen and hangs it under the root. A "begin" ends the bone just as "end" does. The bone
// belongs to this method until AddChild succeeds, so failures go through the helper that deletes
// it.
bool ZVyxFileAcclaimAsf::ReadBone()
{
    // Until the hierarchy is read every bone hangs from the root.
    if (mScene->GetRoot() && mScene->GetRoot()->mChildren.GetCount() >= kMaxBones)
        return !Error("More than %d bones\n", kMaxBones);
    ZVyxAsfBone* bone = new ZVyxAsfBone;
    if (!bone) return false;
    // The checks after the loop rely on these counts, so without the reset an earlier bone's name
    // would make a nameless bone pass.
    ResetKeywordCounts(mBoneKeys);
    auto fail = [bone]() {
        delete bone;
        return false;
    };
    for (;;)
    {
        if (!ReadLine()) return fail();
        if (FindKeyword(mBlocks) >= 0) break;
        int id = 0;
        double value = 0.0;
        switch (ReadKeyword(mBoneKeys))
        {
        case kBoneId:
            // The id is parsed for its warning but not stored; bones are linked by name.
            if (!ReadInteger(id)) Warning("Can't read bone id value\n");
            break;
        case kBoneName:
            if (!ReadWord(bone->mName, kMaxNameLength))
            {
                Error("Can't read bone name\n");
                return fail();
            }
            // The name is reserved: the hierarchy and the motion reader both take "root" to mean
            // the root bone.
            if (strcmp(bone->mName, "root") == 0)
            {
                Error("Forbidden bone name\n");
                return fail();
            }
            break;
        case kBoneDirection:
        {
            if (!ReadVector(bone->mDirection.mData, 1.0))
            {
                Error("Can't read bone direction\n");
                return fail();
            }
            const double* d = bone->mDirection.mData;
            const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            // Scaled to unit length, so (3, 0, 4) becomes (0.6, 0, 0.8). A zero vector is left
            // alone, as dividing by its length would give NaN.
            if (len > 0.0)
                for (int a = 0; a < 3; ++a)
                    bone->mDirection[a] /= len;
            break;
        }
        case kBoneLength:
            if (!ReadDouble(value, 1.0))
            {
                Error("Can't read bone length\n");
                return fail();
            }
            // Uses the unit known at this moment: with 0.45, a length of 4.5 becomes 25.4. A unit
            // that is not positive leaves the number unscaled.
            bone->mLength = mScene->mLengthUnit > 0.0 ? value / mScene->mLengthUnit * 2.54 : value;
            break;
        case kBoneAxis:
        {
            if (!ReadVector(bone->mAxis, 1.0))
            {
                Error("Can't read bone local coordinate system\n");
                return fail();
            }
            const int order = ReadValueKeyword(kOrders);
            if (order < 0)
            {
                Error("Unknown rotation order\n");
                return fail();
            }
            bone->mAxisOrder = kOrderCodes[order];
            break;
        }
        case kBoneDof:
            if (!ReadDofs(bone, kBoneDofs)) return fail();
            break;
        case kBoneLimits:
            // One pair is expected per dof, so the dof line has to come before the limits. Each
            // pair may stand on the current line or on the next one: with three dofs, the keyword
            // line can hold the first pair and two further lines the others. The numbers are
            // checked for presence and then dropped.
            for (int i = 0; i < bone->mDofCount; ++i)
            {
                double low = 0.0, high = 0.0;
                if (ReadDoublePair(low, high, 1.0)) continue;
                if (!ReadLine() || !ReadDoublePair(low, high, 1.0))
                {
                    Error("Can't read dof limits\n");
                    return fail();
                }
            }
            break;
        case kBoneBodymass:
            if (!ReadDouble(value, mScene->mMassUnit)) Warning("Can't read bodymass value\n");
            break;
        case kBoneCofmass:
            if (!ReadDouble(value, 1.0)) Warning("Can't read cofmass value\n");
            break;
        default:
            Warning("Unknown bonedata token\n");
            break;
        }
    }
    // Name, direction and length are required. Axis and dofs may be missing, in which case the
    // bone keeps its initial values.
    if (mBoneKeys[kBoneName].mCount == 0)
    {
        Error("Bone has no name\n");
        return fail();
    }
    if (mBoneKeys[kBoneDirection].mCount == 0)
    {
        Error("Bone has no direction\n");
        return fail();
    }
    if (mBoneKeys[kBoneLength].mCount == 0)
    {
        Error("Bone has no length\n");
        return fail();
    }
    ZVyxAsfBone* root = mScene->GetRoot();
    if (!root)
    {
        Error("Bone data before the root section\n");
        return fail();
    }
    SetAxisMatrices(bone);
    if (!root->AddChild(bone)) return fail();
    return true;
}

// The index is built once, which is enough because the lines below move bones without creating or
// renaming any. Both the end of the file and a new section finish this section successfully.
bool ZVyxFileAcclaimAsf::ReadHierarchy()
{
    ResetKeywordCounts(mBlocks);
    mIndex.Build(mScene->GetRoot());
    int line = NextLine();
    bool inBlock = false;
    for (;;)
    {
        if (line != kLine) return true;
        const int block = FindKeyword(mBlocks);
        if (block == 0)
        {
            inBlock = !inBlock; // a "begin" inside a block closes it, as "end" does
        }
        else if (block == 1)
        {
            inBlock = false;
        }
        else if (!inBlock)
        {
            Warning("Begin/End keyword expected\n");
        }
        else if (!ReadHierarchyLine())
        {
            return false;
        }
        line = NextLine();
    }
}

// Moves the listed children, with any subtree they already have, from the root to the named
// parent. The parent is looked up first because the same buffer then receives the child names.
bool ZVyxFileAcclaimAsf::ReadHierarchyLine()
{
    ZVyxAsfBone* root = mScene->GetRoot();
    char name[kMaxNameLength + 1];
    if (!ReadWord(name, kMaxNameLength))
    {
        Warning("Can't read parent bone name\n");
        return true;
    }
    if (strcmp(name, "root") == 0) return true; // every bone hangs from the root already
    ZVyxAsfBone* parent = mIndex.Find(root, name);
    if (!parent) return !Error("Unknown parent bone name (%s)\n", name);
    while (ReadWord(name, kMaxNameLength))
    {
        ZVyxAsfBone* child = mIndex.Find(root, name);
        if (!child) return !Error("Unknown child bone name (%s)\n", name);
        // The first line that places a bone wins; later mentions are skipped without an error.
        if (child->mParent != root) continue; // already placed by an earlier line
        // A bone under itself or under one of its descendants would leave the tree (and
        // never be freed); a tree too deep could not be walked.
        if (child == parent || child->IsAncestorOf(parent)) return !Error("Bone hierarchy cycle (%s)\n", name);
        // The child's height counts because an earlier line may already have given it descendants,
        // and the whole subtree moves down with it.
        if (parent->GetDepth() + 1 + child->GetHeight() > kMaxBoneDepth)
            return !Error("Bones nested deeper than %d levels\n", kMaxBoneDepth);
        // Between the two calls the child is in no tree, so a failed AddChild must put it back
        // under the root or nothing would own it any more.
        root->RemoveChild(child);
        if (!parent->AddChild(child))
        {
            root->AddChild(child);
            return false;
        }
    }
    return true;
}

// Steps over up to three lines that hold a word, then reads on to a line starting with a colon.
// There is no result to report, since the file may end here and Read notices that itself.
void ZVyxFileAcclaimAsf::SkipSkin()
{
    char word[1024];
    for (int tries = 0; tries < 3 && ReadWord(word, 1023); ++tries)
        if (!ReadLine()) return;
    while (ReadLine() && GetCursor()[0] != ':')
    {
    }
}

// ---- writing ----

bool ZVyxFileAcclaimAsf::Write(ZVyxAsfScene* scene)
{
    if (!scene) return false;
    mScene = scene;
    Print(0, "%s 1.10\n", ":version");
    Print(0, "%s %s\n", ":name", scene->GetName());
    Print(0, "%s\n", ":units");
    Print(1, "%s %g\n", "mass", 1.0);
    Print(1, "%s %g\n", "length", scene->mLengthUnit);
    Print(1, "%s %s\n", "angle", "deg");
    Print(0, "%s\n", ":documentation");
    Print(1, "%s\n", "ASF file generated by Veltrix");
    WriteRoot();
    WriteBonedata();
    WriteHierarchy();
    mScene = nullptr;
    return !PrintFailed();
}

// The axis order is written as "xyz" whatever mAxisOrder holds, so the stored angles must already
// follow that order.
void ZVyxFileAcclaimAsf::WriteRoot()
{
    Print(0, "%s\n", ":root");
    Print(1, "%s %s\n", "axis", "xyz");
    Print(1, "%s ", "order");
    if (ZVyxAsfBone* root = mScene->GetRoot())
        for (int i = 0; i < root->mDofCount; ++i)
            Print(0, " %s", AsfDofWord(root->mDof[i]));
    Print(0, "\n");
    // The root's rest place in the file's inches and its rest turn.
    ZgeTVector position(0.0, 0.0, 0.0, 1.0);
    double orientation[3] = {0.0, 0.0, 0.0};
    if (ZVyxAsfBone* root = mScene->GetRoot())
        for (int a = 0; a < 3; ++a)
        {
            // Reverses the conversion made on reading: with a unit of 0.45, 5.08 is written as
            // 0.9.
            position[a] = root->mRestTranslation[a] * mScene->mLengthUnit / 2.54 + 0.0;
            orientation[a] = root->mAxis[a] + 0.0;
        }
    Print(1, "%s %.10g %.10g %.10g\n", "position", position[0], position[1], position[2]);
    Print(1, "%s %.10g %.10g %.10g\n", "orientation", orientation[0], orientation[1], orientation[2]);
}

// The root has its own section, so numbering starts with its first child. The counter is passed by
// reference through the recursion, which keeps ids unique over the whole tree.
void ZVyxFileAcclaimAsf::WriteBonedata()
{
    Print(0, "%s\n", ":bonedata");
    int number = 1;
    if (ZVyxAsfBone* root = mScene->GetRoot())
        for (int i = 0; i < root->mChildren.GetCount(); ++i)
            WriteBone(root->mChildren[i], number);
}

// Closes its own block before descending, so blocks follow one another and do not nest. Ids run
// depth first: a hip with a child knee, followed by a spine, get 1, 2 and 3.
void ZVyxFileAcclaimAsf::WriteBone(ZVyxAsfBone* bone, int& number)
{
    Print(1, "%s\n", "begin");
    Print(2, "%s %d\n", "id", number++);
    Print(2, "%s %s\n", "name", bone->mName);
    // Adding 0 turns a negative zero positive: the sign of a zero is noise of the arithmetic
    // and would make two writes of one scene differ.
    // Ten digits: six would move a joint by more than float rounding once read back.
    Print(2, "%s %.10g %.10g %.10g\n", "direction", bone->mDirection[0] + 0.0, bone->mDirection[1] + 0.0,
          bone->mDirection[2] + 0.0);
    Print(2, "%s %.10g\n", "length", bone->mLength);
    Print(2, "%s %.10g %.10g %.10g %s\n", "axis", bone->mAxis[0] + 0.0, bone->mAxis[1] + 0.0,
          bone->mAxis[2] + 0.0, "xyz");
    // A bone without dofs gets no dof line at all.
    if (bone->mDofCount > 0)
    {
        Print(2, "%s", "dof");
        for (int i = 0; i < bone->mDofCount; ++i)
            Print(0, " %s", AsfDofWord(bone->mDof[i]));
        Print(0, "\n");
    }
    Print(1, "%s\n", "end");
    for (int i = 0; i < bone->mChildren.GetCount(); ++i)
        WriteBone(bone->mChildren[i], number);
}

void ZVyxFileAcclaimAsf::WriteHierarchy()
{
    Print(0, "%s\n", ":hierarchy");
    Print(1, "%s\n", "begin");
    if (ZVyxAsfBone* root = mScene->GetRoot()) WriteHierarchyBone(root);
    Print(1, "%s\n", "end");
}

// Writes one line for each bone that has children, parents before their descendants. Leaves need
// no line of their own because they appear on their parent's.
void ZVyxFileAcclaimAsf::WriteHierarchyBone(ZVyxAsfBone* bone)
{
    if (bone->mChildren.GetCount() == 0) return;
    WriteHierarchyLine(bone);
    for (int i = 0; i < bone->mChildren.GetCount(); ++i)
        WriteHierarchyBone(bone->mChildren[i]);
}

// The first name is the parent and the rest are its children, split at blanks on reading. A name
// containing a blank, comma or parenthesis would therefore come back as several names.
void ZVyxFileAcclaimAsf::WriteHierarchyLine(ZVyxAsfBone* bone)
{
    Print(2, "%s", bone->mName);
    for (int i = 0; i < bone->mChildren.GetCount(); ++i)
        Print(0, " %s", bone->mChildren[i]->mName);
    Print(0, "\n");
}
} // namespace vyxplugins_200602
