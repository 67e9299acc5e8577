// Character and control-set plug records of a VYX 6 file, written and read side by side: the
// character's links grouped as in the character definition, each with its offsets and rotation
// space, and the control-set plug with its properties. The nodes themselves travel as connections
// to the link properties, so a link body names no node.
#include "sdk/character/ZCharacterDef.h"
#include "sdk/character/ZVyxCharacter.h"
#include "sdk/character/ZVyxControlSetPlug.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeTransform.h"
#include "sdk/scene/ZVyxScene.h"

#include <iterator>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZCharacterDef;

namespace
{
// Node ids with a block of their own, in the order written.
struct CharacterNodeBlock
{
    const char* mName;
    int mNodeId;
};
constexpr CharacterNodeBlock kCharacterNodeBlocks[] = {{"REFERENCE", 67},
                                                       {"LEFT_FLOOR", 68},
                                                       {"RIGHT_FLOOR", 69},
                                                       {"LEFT_HANDFLOOR", 88},
                                                       {"RIGHT_HANDFLOOR", 89}};

// The groups written, in their order; group 8 belongs to version-5 files only.
constexpr int kCharacterGroupOrder[] = {0, 1, 2, 9, 3, 4, 5, 6, 10, 11, 7};

// Rotation orders a link can hold.
constexpr int kLinkRotationOrderCount = eSPHERIC_XYZ + 1;

void WriteCharacterVector(IVyxObject* file, const char* name, const ZgeTVector& v)
{
    const double xyz[3] = {v[0], v[1], v[2]};
    file->FieldWriteBegin(name);
    file->FieldWriteD3(xyz);
    file->FieldWriteEnd();
}

// Three doubles into a vector (fourth component 1); 0 for values the field lacks.
ZgeTVector ReadCharacterVector(IVyxObject* file, const char* name)
{
    double xyz[3] = {0.0, 0.0, 0.0};
    if (file->FieldReadBegin(name))
    {
        file->FieldReadDoubles(xyz, 3);
        file->FieldReadEnd();
    }
    return ZgeTVector(xyz[0], xyz[1], xyz[2], 1.0);
}

void WriteAxisDoubles(IVyxObject* file, const char* prefix, const ZgeTVector& v)
{
    static constexpr const char* kAxes[3] = {"X", "Y", "Z"};
    for (int k = 0; k < 3; ++k)
        file->FieldWriteNamedD((ZString(prefix) + kAxes[k]).Buffer(), v[k]);
}

ZgeTVector ReadAxisDoubles(IVyxObject* file, const char* prefix, double defaultValue)
{
    static constexpr const char* kAxes[3] = {"X", "Y", "Z"};
    double xyz[3];
    for (int k = 0; k < 3; ++k)
        xyz[k] = file->FieldReadNamedD((ZString(prefix) + kAxes[k]).Buffer(), defaultValue);
    return ZgeTVector(xyz[0], xyz[1], xyz[2], 1.0);
}

void WriteRotationSpace(IVyxObject* file, const ZVyxCharacterLink& link)
{
    static constexpr const char* kMinEnable[3] = {"XMINENABLE", "YMINENABLE", "ZMINENABLE"};
    static constexpr const char* kMaxEnable[3] = {"XMAXENABLE", "YMAXENABLE", "ZMAXENABLE"};
    file->FieldWriteBegin("ROTATIONSPACE");
    file->FieldWriteBlockBegin();
    WriteCharacterVector(file, "PRE", link.mPreRotation);
    WriteCharacterVector(file, "POST", link.mPostRotation);
    file->FieldWriteNamedD("AXISLEN", link.mAxisLen);
    file->FieldWriteNamedI("ORDER", link.mRotOrder);
    for (int k = 0; k < 3; ++k)
        file->FieldWriteNamedI(kMinEnable[k], link.mRLimits.mMinActive[k] ? 1 : 0);
    for (int k = 0; k < 3; ++k)
        file->FieldWriteNamedI(kMaxEnable[k], link.mRLimits.mMaxActive[k] ? 1 : 0);
    WriteCharacterVector(file, "MIN", link.mRLimits.mMin);
    WriteCharacterVector(file, "MAX", link.mRLimits.mMax);
    file->FieldWriteBlockEnd();
    file->FieldWriteEnd();
}

// The link body; the caller has checked that the id is linked.
void WriteCharacterLinkBody(IVyxObject* file, const ZVyxCharacterLink& link)
{
    if (!link.mName.IsEmpty()) file->FieldWriteNamedS("NAME", link.mName);
    WriteAxisDoubles(file, "TOFFSET", link.mOffsetT);
    WriteAxisDoubles(file, "ROFFSET", link.mOffsetR);
    WriteAxisDoubles(file, "SOFFSET", link.mOffsetS);
    WriteAxisDoubles(file, "PARENTROFFSET", link.mParentROffset);
    if (link.mHasRotSpace) WriteRotationSpace(file, link);
}

// The link of an id when it is to be written: its node is in the scene written, or it keeps a
// name (a template link).
bool GetWrittenLink(const ZVyxCharacter* character, int nodeId, const ZVyxSceneRoot* root,
                    ZVyxCharacterLink& link)
{
    if (!character->GetCharacterLink(nodeId, &link)) return false;
    return (link.mNode && link.mNode->GetSceneRoot() == root) || !link.mName.IsEmpty();
}

void ReadRotationSpace(IVyxObject* file, ZVyxCharacterLink& link)
{
    static constexpr const char* kMinEnable[3] = {"XMINENABLE", "YMINENABLE", "ZMINENABLE"};
    static constexpr const char* kMaxEnable[3] = {"XMAXENABLE", "YMAXENABLE", "ZMAXENABLE"};
    link.mHasRotSpace = false;
    if (!file->FieldReadBegin("ROTATIONSPACE")) return;
    link.mHasRotSpace = true;
    if (file->FieldReadBlockBegin())
    {
        link.mPreRotation = ReadCharacterVector(file, "PRE");
        link.mPostRotation = ReadCharacterVector(file, "POST");
        // Missing, the axis length is 0, not the fresh link's 1.
        link.mAxisLen = file->FieldReadNamedD("AXISLEN", 0.0);
        const int order = file->FieldReadNamedI("ORDER", 0);
        link.mRotOrder = order >= 0 && order < kLinkRotationOrderCount ? order : 0;
        for (int k = 0; k < 3; ++k)
            link.mRLimits.mMinActive[k] = file->FieldReadNamedI(kMinEnable[k], 0) != 0;
        for (int k = 0; k < 3; ++k)
            link.mRLimits.mMaxActive[k] = file->FieldReadNamedI(kMaxEnable[k], 0) != 0;
        link.mRLimits.mMin = ReadCharacterVector(file, "MIN");
        link.mRLimits.mMax = ReadCharacterVector(file, "MAX");
        file->FieldReadBlockEnd();
    }
    file->FieldReadEnd();
}

// Inside a link body's block: the link of the id, stored on the character.
void ReadCharacterLinkBody(IVyxObject* file, ZVyxCharacter* character, int nodeId)
{
    ZVyxCharacterLink link;
    // A version-6 link names no node: its "MODEL", if any, is passed over.
    const ZString name(file->FieldReadNamedS("NAME", ""));
    if (!name.IsEmpty()) link.mName = name;
    link.mOffsetT = ReadAxisDoubles(file, "TOFFSET", 0.0);
    link.mOffsetR = ReadAxisDoubles(file, "ROFFSET", 0.0);
    link.mOffsetS = ReadAxisDoubles(file, "SOFFSET", 1.0);
    link.mParentROffset = ReadAxisDoubles(file, "PARENTROFFSET", 0.0);
    ReadRotationSpace(file, link);
    character->SetCharacterLink(nodeId, link, true);
}

// The current "LINK" field's block read as the link of the id.
void ReadLinkField(IVyxObject* file, ZVyxCharacter* character, int nodeId)
{
    if (!file->FieldReadBlockBegin()) return;
    ReadCharacterLinkBody(file, character, nodeId);
    file->FieldReadBlockEnd();
}

// Inside a group block: the "LINK" fields, by member name when the first one carries a name,
// else by position.
void ReadCharacterLinks(IVyxObject* file, ZVyxCharacter* character, int group)
{
    ZString first;
    if (file->FieldReadBegin("LINK"))
    {
        first = file->FieldReadS();
        file->FieldReadEnd();
        file->FieldReadResetPosition();
    }
    if (!first.IsEmpty())
    {
        // Names are looked up among the groups up to the one the last name was found in.
        int limit = group;
        while (file->FieldReadBegin("LINK"))
        {
            int found = limit, index = -1;
            const ZString name(file->FieldReadS());
            if (FindCharacterGroupIndexByName(name.Buffer(), true, found, index))
            {
                limit = found;
                ReadLinkField(file, character, GetCharacterGroupElementByIndex(found, index));
            }
            file->FieldReadEnd();
        }
        return;
    }
    const int members = GetCharacterGroupCount(group);
    for (int i = 0; file->FieldReadBegin("LINK"); ++i)
    {
        // Links past the group's members are passed over.
        if (i < members) ReadLinkField(file, character, GetCharacterGroupElementByIndex(group, i));
        file->FieldReadEnd();
    }
}
} // namespace

void ZVyxWriterVyx6::WriteCharacter(ZVyxCharacter* character, ZVyxScene* scene)
{
    const ZVyxSceneRoot* root = scene->GetSceneRoot();
    mFile->FieldWriteNamedI("CHARACTERIZE", 1);
    mFile->FieldWriteNamedI("LOCK_XFORM", 0);
    mFile->FieldWriteNamedI("LOCK_PICK", 0);
    ZVyxCharacterLink link;
    for (const CharacterNodeBlock& block : kCharacterNodeBlocks)
    {
        mFile->FieldWriteBegin(block.mName);
        mFile->FieldWriteBlockBegin();
        if (GetWrittenLink(character, block.mNodeId, root, link)) WriteCharacterLinkBody(mFile, link);
        mFile->FieldWriteBlockEnd();
        mFile->FieldWriteEnd();
    }
    for (int group : kCharacterGroupOrder)
    {
        mFile->FieldWriteBegin(GetCharacterGroupBlockName(group));
        mFile->FieldWriteBlockBegin();
        for (int i = 0; i < GetCharacterGroupCount(group); ++i)
        {
            if (!GetWrittenLink(character, GetCharacterGroupElementByIndex(group, i), root, link)) continue;
            mFile->FieldWriteBegin("LINK");
            mFile->FieldWriteS(GetCharacterGroupNameByIndex(group, i));
            mFile->FieldWriteBlockBegin();
            WriteCharacterLinkBody(mFile, link);
            mFile->FieldWriteBlockEnd();
            mFile->FieldWriteEnd();
        }
        mFile->FieldWriteBlockEnd();
        mFile->FieldWriteEnd();
    }
}

void ZVyxWriterVyx6::WriteControlSetPlugs(ZVyxScene* scene)
{
    for (int i = 0; i < scene->GetControlSetPlugCount(); ++i)
    {
        ZVyxObject* plug = scene->GetControlSetPlug(i);
        if (!plug) continue;
        WriteObjectRecordHead("ControlSetPlug", plug);
        mFile->FieldWriteBlockEnd();
        mFile->FieldWriteEnd();
    }
}

void ZVyxReaderVyx6::ReadCharacter(ZVyxCharacter* character)
{
    ReadObjectProperties(character);
    for (const char* ignored : {"CHARACTERIZE", "LOCK_XFORM", "LOCK_PICK"})
        mFile->FieldReadNamedI(ignored, 0);
    for (const CharacterNodeBlock& block : kCharacterNodeBlocks)
    {
        if (!mFile->FieldReadBegin(block.mName)) continue;
        if (mFile->FieldReadBlockBegin())
        {
            // An empty block leaves the id unlinked.
            if (mFile->FieldGetCount() > 0) ReadCharacterLinkBody(mFile, character, block.mNodeId);
            mFile->FieldReadBlockEnd();
        }
        mFile->FieldReadEnd();
    }
    for (int group : kCharacterGroupOrder)
    {
        if (!mFile->FieldReadBegin(GetCharacterGroupBlockName(group))) continue;
        if (mFile->FieldReadBlockBegin())
        {
            ReadCharacterLinks(mFile, character, group);
            mFile->FieldReadBlockEnd();
        }
        mFile->FieldReadEnd();
    }
}

bool ZVyxReaderVyx6::KeepsCharacterRecord(const char* name)
{
    if (!mOptions || mOptions->GetOption(ZStreamOptionsVyx::eCharacters)) return true;
    SkipRecord(name);
    return false;
}

void ZVyxReaderVyx6::ReadCharacterObject(ZVyxScene* scene, const char* name)
{
    if (!KeepsCharacterRecord(name)) return;
    const int index = scene->CreateCharacter(name);
    auto* character = static_cast<ZVyxCharacter*>(scene->GetCharacter(index));
    if (!character) return;
    ReadCharacter(character);
    Register(name, character);
}

void ZVyxReaderVyx6::ReadControlSetPlugObject(ZVyxScene* scene, const char* name)
{
    if (!KeepsCharacterRecord(name)) return;
    const int index = scene->CreateControlSetPlug(name);
    auto* plug = static_cast<ZVyxControlSetPlug*>(scene->GetControlSetPlug(index));
    if (!plug) return;
    mFile->FieldReadNamedI("Version", 100);
    ReadObjectProperties(plug);
    Register(name, plug);
}
} // namespace vyxplugins_200602
