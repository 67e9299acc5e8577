// The version-5 character sections, written and read side by side: one top-level "CHARACTER"
// field per character with its node links, property values ("FILTERSET") and control set
// ("QP_CONTROLSET"), and the "Constraints" section that lists the characters.
#include "sdk/character/ZCharacterDef.h"
#include "sdk/character/ZCharacterPropertyDefinition.h"
#include "sdk/character/ZCharacterPropertyValues.h"
#include "sdk/character/ZVyxCharacter.h"
#include "sdk/character/ZVyxControlSet.h"
#include "sdk/character/ZVyxControlSetPlug.h"
#include "sdk/formats/vyx/ZVyxReader5.h"
#include "sdk/formats/vyx/ZVyxWriter5.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"

#include <cstdio>
#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZCharacterDef;

namespace
{
// Ties a field name to the number used to look up its members. The writer and the reader walk the
// same tables, so a name or number changed here changes on both sides together.
struct CharacterBlock
{
    const char* mName;
    int mId; // node id, or group
};

// These blocks hold one link body directly, without "LINK" fields. The control set functions use
// the id of "REFERENCE", 67, as a literal, so a change here has to be made there as well.
constexpr CharacterBlock kNodeIdBlocks[] = {
    {"REFERENCE", 67}, {"LEFT_FLOOR", 68}, {"RIGHT_FLOOR", 69}, {"LEFT_HANDFLOOR", 88}, {"RIGHT_HANDFLOOR", 89}};
// The group blocks in the order written; the control set has no "PROPS".
constexpr CharacterBlock kGroupBlocks[] = {{"BASE", 0},     {"AUXILIARY", 1}, {"SPINE", 2},     {"NECK", 9},
                                           {"ROLL", 3},     {"SPECIAL", 4},   {"LEFTHAND", 5},  {"RIGHTHAND", 6},
                                           {"LEFTFOOT", 10}, {"RIGHTFOOT", 11}, {"PROPS", 7}};
// Covers the first ten of the eleven rows above, which works only while "PROPS" stays last. A new
// group that the control set shares has to go before it and raise this number.
constexpr int kControlSetGroupBlocks = 10;
// Not in the table above because its block, "GAMEMODEPARENT", is written on its own after
// "FILTERSET".
constexpr int kGameModeParentGroup = 8;
// The limit is inclusive: a member of version 4000 is listed even when unlinked, one of version
// 4001 only when linked.
constexpr int kOldMemberVersion = 4000;

// A node that belongs to another scene root does not count, as its name would mean nothing in the
// file being written. A null node or root gives false.
bool InScene(const ZVyxNode* node, const ZVyxSceneRoot* root)
{
    return node && root && node->GetSceneRoot() == root;
}

// A node id is linked when its link's node is in the scene written or the link keeps a name.
bool IsLinked(const ZVyxCharacter& character, int nodeId, const ZVyxSceneRoot* root, ZVyxCharacterLink& link)
{
    // The link is an output that callers use only after a true result. It can then have a null
    // node, when the name alone made it count as linked, so the node still needs its own test.
    return character.GetCharacterLink(nodeId, &link) && (InScene(link.mNode, root) || !link.mName.IsEmpty());
}

// Rows are translation, rotation and scale, columns the axes. WriteOffsets and the reader's link
// function index their vector arrays in the same order, and the reader gives row 2 a default of 1.
constexpr const char* kOffsetNames[3][3] = {{"TOFFSETX", "TOFFSETY", "TOFFSETZ"},
                                            {"ROFFSETX", "ROFFSETY", "ROFFSETZ"},
                                            {"SOFFSETX", "SOFFSETY", "SOFFSETZ"}};

void WriteOffsets(IVyxObject& file, const ZgeTVector& t, const ZgeTVector& r, const ZgeTVector& s)
{
    // Row and column pick vector and component alike: v = 1 and a = 2 writes the rotation's third
    // component as "ROFFSETZ". The fourth component is not written.
    const ZgeTVector* vectors[3] = {&t, &r, &s};
    for (int v = 0; v < 3; ++v)
        for (int a = 0; a < 3; ++a)
            file.FieldWriteNamedD(kOffsetNames[v][a], (*vectors[v])[a]);
}

// The version-5 link body of one node id: with its link when linked, else the default offsets.
void WriteVyx5LinkBody(IVyxObject& file, const ZVyxCharacter& character, int nodeId, const ZVyxSceneRoot* root)
{
    ZVyxCharacterLink link;
    if (!IsLinked(character, nodeId, root, link))
    {
        // Zero offsets and a scale of 1 are also what the reader assumes for absent fields. With
        // neither "MODEL" nor "NAME" in the body, the reader sets no link, so an unlinked member
        // comes back unlinked.
        WriteOffsets(file, ZgeTVector(0, 0, 0, 0), ZgeTVector(0, 0, 0, 0), ZgeTVector(1, 1, 1, 0));
        return;
    }
    if (link.mNode) file.FieldWriteNamedS("MODEL", link.mNode->GetName());
    if (!link.mName.IsEmpty()) file.FieldWriteNamedS("NAME", link.mName);
    WriteOffsets(file, link.mOffsetT, link.mOffsetR, link.mOffsetS);
}

void WriteVyx5Links(IVyxObject& file, const ZVyxCharacter& character, int group, const ZVyxSceneRoot* root)
{
    for (int i = 0; i < GetCharacterGroupCount(group); ++i)
    {
        const int nodeId = GetCharacterGroupElementByIndex(group, i);
        // Serves only the test below; WriteVyx5LinkBody fetches the link again for its values.
        ZVyxCharacterLink link;
        // Members of the oldest definitions are always listed; newer ones only when linked.
        if (!IsLinked(character, nodeId, root, link) && GetCharacterGroupVersionByIndex(group, i) > kOldMemberVersion)
            continue;
        file.FieldWriteBegin("LINK");
        // The member's name is the value of the field. ReadGroupLinks finds the node id by it, so
        // leaving out unlinked members does not shift the others.
        file.FieldWriteS(GetCharacterGroupNameByIndex(group, i));
        file.FieldWriteBlockBegin();
        WriteVyx5LinkBody(file, character, nodeId, root);
        file.FieldWriteBlockEnd();
        file.FieldWriteEnd();
    }
}

// Unlike a character's link, this one has no offsets. When the node is outside the scene and there
// is no template name the body stays empty, which the reader takes as no link.
void WriteControlSetLinkBody(IVyxObject& file, const ZVyxControlSetLink& link, const ZVyxSceneRoot* root)
{
    if (InScene(link.mNode, root)) file.FieldWriteNamedS("MODEL", link.mNode->GetName());
    if (!link.mTemplateName.IsEmpty()) file.FieldWriteNamedS("NAME", link.mTemplateName);
}

void WriteControlSetLinks(IVyxObject& file, const ZVyxControlSet& set, int group, const ZVyxSceneRoot* root)
{
    for (int i = 0; i < GetCharacterGroupCount(group); ++i)
    {
        ZVyxControlSetLink link;
        // The same rule as for the character's links, spelled out here because the control set has
        // its own link type: a node in the scene or a kept name makes it linked.
        const bool linked = set.GetControlSetLink(GetCharacterGroupElementByIndex(group, i), &link) &&
                            (InScene(link.mNode, root) || !link.mTemplateName.IsEmpty());
        if (!linked && GetCharacterGroupVersionByIndex(group, i) > kOldMemberVersion) continue;
        file.FieldWriteBegin("LINK");
        file.FieldWriteS(GetCharacterGroupNameByIndex(group, i));
        file.FieldWriteBlockBegin();
        // An unlinked member of an old version still gets its field, with an empty block.
        if (linked) WriteControlSetLinkBody(file, link, root);
        file.FieldWriteBlockEnd();
        file.FieldWriteEnd();
    }
}

// Keeps the begin and end calls paired around whatever the body writes. The body has to close each
// field it opens, or the ends written here would close the wrong level.
template <class Body> void WriteBlockField(IVyxObject& file, const char* name, Body body)
{
    file.FieldWriteBegin(name);
    file.FieldWriteBlockBegin();
    body();
    file.FieldWriteBlockEnd();
    file.FieldWriteEnd();
}

void WriteVyx5ControlSet(IVyxObject& file, const ZVyxControlSet& set, const ZVyxSceneRoot* root)
{
    file.FieldWriteNamedI("TYPE", set.GetType());
    file.FieldWriteNamedI("LOCK_XFORM", set.GetLockXForm() ? 1 : 0);
    file.FieldWriteNamedI("LOCK_PICK", set.GetLockPick() ? 1 : 0);
    // The block is written even when the set has no such link; it is then empty.
    WriteBlockField(file, "REFERENCE", [&] {
        ZVyxControlSetLink link;
        if (set.GetControlSetLink(67, &link)) WriteControlSetLinkBody(file, link, root);
    });
    for (int b = 0; b < kControlSetGroupBlocks; ++b)
        WriteBlockField(file, kGroupBlocks[b].mName, [&] { WriteControlSetLinks(file, set, kGroupBlocks[b].mId, root); });
    WriteBlockField(file, "EFFECTOR", [&] {
        for (int id = 0; id < kEffectorCount; ++id)
        {
            ZVyxEffector effector;
            // An effector is written only with a node in this scene, so ids may be missing from
            // the list. That does no harm, as each entry carries its effector's name and the
            // reader does not go by position.
            if (!set.GetEffector(id, &effector) || !InScene(effector.mNode, root)) continue;
            WriteBlockField(file, "LINK", [&] {
                // Here the name is a field inside the block, while the group links above carry it
                // as the value of "LINK" itself. The reader follows the same difference.
                file.FieldWriteNamedS("NAME", GetEffectorNameFromId(id));
                file.FieldWriteNamedS("MODEL", effector.mNode->GetName());
                file.FieldWriteNamedI("SHOW", effector.mShow ? 1 : 0);
                file.FieldWriteNamedI("TACTIVE", effector.mTActive ? 1 : 0);
                file.FieldWriteNamedI("RACTIVE", effector.mRActive ? 1 : 0);
                file.FieldWriteNamedI("CANDIDATE_TACTIVE", effector.mCandidateTActive ? 1 : 0);
                file.FieldWriteNamedI("CANDIDATE_RACTIVE", effector.mCandidateRActive ? 1 : 0);
            });
        }
    });
    WriteBlockField(file, "EFFECTOR_AUX1", [&] {
        for (int id = 0; id < kEffectorCount; ++id)
        {
            ZVyxNode* node = nullptr;
            // The 1 selects the same auxiliary slot that the reader fills from "EFFECTOR_AUX1";
            // the two must agree.
            if (!set.GetEffectorAux(id, &node, 1) || !InScene(node, root)) continue;
            WriteBlockField(file, "LINK", [&] {
                file.FieldWriteNamedS("NAME", GetEffectorNameFromId(id));
                file.FieldWriteNamedS("MODEL", node->GetName());
            });
        }
    });
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Writing

void ZVyxWriterVyx::WriteConstraintsSection(ZVyxScene* scene)
{
    // Without characters the whole section is left out, rather than written with an empty group.
    if (scene->GetCharacterCount() == 0) return;
    WriteBlockField(*mFile, "Constraints", [&] {
        mFile->FieldWriteNamedD("Version", 4.0);
        mFile->FieldWriteBegin("Group");
        mFile->FieldWriteS("Constraint Group");
        mFile->FieldWriteBlockBegin();
        for (int i = 0; i < scene->GetCharacterCount(); ++i)
        {
            ZVyxObject* character = scene->GetCharacter(i);
            if (!character) continue;
            mFile->FieldWriteBegin("Constraint");
            // The same name goes into the "CONSTRAINT" field of the character's own section, which
            // is where the reader takes it from.
            mFile->FieldWriteS(character->GetName());
            mFile->FieldWriteBlockBegin();
            mFile->FieldWriteNamedS("Type", "Character");
            mFile->FieldWriteNamedI("MultiLayer", 1);
            mFile->FieldWriteNamedS("Flags", "Active");
            mFile->FieldWriteNamedS("Description", "Character");
            mFile->FieldWriteBlockEnd();
            mFile->FieldWriteEnd();
        }
        mFile->FieldWriteBlockEnd();
        mFile->FieldWriteEnd();
    });
}

void ZVyxWriterVyx::WriteCharacterSections(ZVyxScene* scene)
{
    for (int i = 0; i < scene->GetCharacterCount(); ++i)
        WriteBlockField(*mFile, "CHARACTER", [&] { WriteCharacterSection(scene, i); });
}

void ZVyxWriterVyx::WriteCharacterSection(ZVyxScene* scene, int index)
{
    auto* character = static_cast<ZVyxCharacter*>(scene->GetCharacter(index));
    // The caller has already opened the field, so a null character leaves an empty "CHARACTER"
    // block. The blocks thus stay in step with the scene's indices, which "CHARACTERINDEX" refers
    // to.
    if (!character) return;
    const ZVyxSceneRoot* root = scene->GetSceneRoot();
    mFile->FieldWriteNamedI("CHARACTERIZE", 1);
    mFile->FieldWriteNamedI("LOCK_XFORM", 0);
    mFile->FieldWriteNamedI("LOCK_PICK", 0);
    mFile->FieldWriteNamedS("CONSTRAINT", character->GetName());
    const int input = character->GetInputType();
    mFile->FieldWriteNamedI("INPUTOUTPUTTYPE", input);
    // Input type 0 gets neither index field.
    if (input != 0)
    {
        mFile->FieldWriteNamedI("ACTORINDEX", -1);
        int characterIndex = -1;
        // The type is part of the loop condition, so for types other than 1 the search does not
        // run and -1 is written. If the input is the scene's first character, the index is 0.
        for (int i = 0; input == 1 && i < scene->GetCharacterCount(); ++i)
            if (scene->GetCharacter(i) == character->GetInputObject()) characterIndex = i;
        mFile->FieldWriteNamedI("CHARACTERINDEX", characterIndex);
    }
    // Written for linked and unlinked nodes alike; an unlinked one gets the default offsets.
    for (const CharacterBlock& block : kNodeIdBlocks)
        WriteBlockField(*mFile, block.mName, [&] { WriteVyx5LinkBody(*mFile, *character, block.mId, root); });
    for (const CharacterBlock& block : kGroupBlocks)
        WriteBlockField(*mFile, block.mName, [&] { WriteVyx5Links(*mFile, *character, block.mId, root); });
    WriteBlockField(*mFile, "FILTERSET", [&] { WriteCharacterFilterSet(character->GetPropertyValues()); });
    WriteBlockField(*mFile, "GAMEMODEPARENT", [&] { WriteVyx5Links(*mFile, *character, kGameModeParentGroup, root); });
    WriteBlockField(*mFile, "QP_CONTROLSET", [&] { WriteVyx5ControlSet(*mFile, character->GetControlSet(), root); });
}

// Each property of the definition gets a "PARAM", whether or not the character changed it. The
// limits come from the definition and are not read back; mode and value are the character's own.
void ZVyxWriterVyx::WriteCharacterFilterSet(const ZCharacterPropertyValues& values)
{
    for (int i = 0; i < GetCharacterPropertyCount(); ++i)
        WriteBlockField(*mFile, "PARAM", [&] {
            mFile->FieldWriteNamedS("NAME", GetCharacterPropertyName(i));
            mFile->FieldWriteNamedI("MODE", values.GetMode(i));
            mFile->FieldWriteNamedD("MIN", GetCharacterPropertyMinimum(i));
            mFile->FieldWriteNamedD("MAX", GetCharacterPropertyMaximum(i));
            mFile->FieldWriteNamedD("VALUE0", values.GetValue(i, 0));
        });
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace
{
// The node named by "MODEL" in the current block, through the map of the models read.
ZVyxNode* ModelNamed(IVyxObject& file, const ZNamePointerMap& nodes)
{
    // A missing "MODEL" and an empty one are treated alike: both give null before the map is
    // asked.
    const char* text = file.FieldReadNamedS("MODEL", "");
    if (!*text) return nullptr;
    // The map's keys carry the "Model::" prefix, so it is put on the name before the search. The
    // models have to be read before the characters, as the read positions in the record table
    // arrange.
    return static_cast<ZVyxNode*>(nodes.Find(MakePrefixedName("Model::", text).Buffer()));
}

// Each "LINK" with a block in the open block, the member's node id by the field's name, or by
// its position among the group's members when the name is none of theirs.
template <class Read> void ReadGroupLinks(IVyxObject& file, int group, Read read)
{
    // The position goes up for each "LINK", also for those found by name or skipped, so it is the
    // field's place in the block and not a count of unknown names.
    for (int position = 0; file.FieldReadBegin("LINK"); ++position)
    {
        const ZString member(file.FieldReadS());
        int nodeId = -1;
        for (int i = 0; i < GetCharacterGroupCount(group) && nodeId < 0; ++i)
            if (member == GetCharacterGroupNameByIndex(group, i)) nodeId = GetCharacterGroupElementByIndex(group, i);
        // A third "LINK" with an unknown name has position 2 and takes the group's element 2. Past
        // the end of the group the id stays -1 and the field is closed unread.
        if (nodeId < 0 && position < GetCharacterGroupCount(group)) nodeId = GetCharacterGroupElementByIndex(group, position);
        if (nodeId >= 0 && file.FieldReadBlockBegin())
        {
            read(nodeId);
            file.FieldReadBlockEnd();
        }
        file.FieldReadEnd();
    }
}

// The counterpart of WriteBlockField. When the field is absent or has no block the body does not
// run, so whatever it would have set keeps its present value.
template <class Body> void ReadBlockField(IVyxObject& file, const char* name, Body body)
{
    if (!file.FieldReadBegin(name)) return;
    if (file.FieldReadBlockBegin())
    {
        body();
        file.FieldReadBlockEnd();
    }
    file.FieldReadEnd();
}
} // namespace

void ZVyxReaderVyx::ReadCharacterSections(ZVyxScene* scene)
{
    if (!mLegacyLayout) return;
    // Keeps each character with its raw input numbers until all of them exist, because an input
    // index can point to a character that comes later in the file.
    struct Made
    {
        ZVyxCharacter* mCharacter;
        int mInputType;
        int mInputIndex;
    };
    ZDynamicArrayTemplate<Made> made(8);
    int unnamed = 0;
    while (mFile->FieldReadBegin("CHARACTER"))
    {
        if (mFile->FieldReadBlockBegin())
        {
            ZString name("Character");
            if (mFile->FieldReadBegin("CONSTRAINT"))
            {
                name = mFile->FieldReadS();
                mFile->FieldReadEnd();
            }
            else if (unnamed++ > 0)
            {
                char number[16];
                std::snprintf(number, sizeof number, "%d", unnamed - 1);
                name += number;
            }
            // A negative index means that no character was made. The block is then left unread but
            // closed, and the loop moves on to the next section.
            const int index = scene->CreateCharacter(name.Buffer());
            auto* character = index >= 0 ? static_cast<ZVyxCharacter*>(scene->GetCharacter(index)) : nullptr;
            if (character)
            {
                // Both numbers are only initial values; ReadCharacterInput sets them on the next
                // line.
                Made entry{character, 4, -1};
                ReadCharacterInput(character, entry.mInputType, entry.mInputIndex);
                // The link bodies the writer puts here: node, template name and offsets.
                auto readLink = [&](int nodeId) {
                    ZVyxCharacterLink link;
                    link.mNode = ModelNamed(*mFile, mNodes);
                    link.mName = mFile->FieldReadNamedS("NAME", "");
                    // Leaves before any offset is read, so the default bodies written for unlinked
                    // nodes do not create links.
                    if (!link.mNode && link.mName.IsEmpty()) return;
                    ZgeTVector* vectors[3] = {&link.mOffsetT, &link.mOffsetR, &link.mOffsetS};
                    // A missing offset counts as 0 for translation and rotation and as 1 for
                    // scale, so that an incomplete body does not shrink the node to nothing.
                    for (int v = 0; v < 3; ++v)
                        for (int a = 0; a < 3; ++a)
                            (*vectors[v])[a] = mFile->FieldReadNamedD(kOffsetNames[v][a], v == 2 ? 1.0 : 0.0);
                    character->SetCharacterLink(nodeId, link, true);
                };
                for (const CharacterBlock& block : kNodeIdBlocks)
                    ReadBlockField(*mFile, block.mName, [&] { readLink(block.mId); });
                for (const CharacterBlock& block : kGroupBlocks)
                    ReadBlockField(*mFile, block.mName, [&] { ReadGroupLinks(*mFile, block.mId, readLink); });
                ReadBlockField(*mFile, "FILTERSET", [&] { ReadCharacterFilterSet(character->GetPropertyValues()); });
                // "CONTROLSET" wins when the character has it; otherwise the "QP_CONTROLSET" that
                // this writer produces is read. Both have the same layout for ReadControlSet, and
                // only one of them is applied.
                if (mFile->FieldGetInstanceCount("CONTROLSET") > 0)
                    ReadBlockField(*mFile, "CONTROLSET", [&] { ReadControlSet(character->GetControlSet()); });
                else
                    ReadBlockField(*mFile, "QP_CONTROLSET", [&] { ReadControlSet(character->GetControlSet()); });
                made.Add(entry);
            }
            mFile->FieldReadBlockEnd();
        }
        mFile->FieldReadEnd();
    }
    // This second pass runs once all characters exist. The plug is made before the inputs are set,
    // because input type 2 connects a character to its own plug.
    for (const Made& entry : made)
    {
        ZVyxCharacter* character = entry.mCharacter;
        ZVyxControlSetPlug* plug = nullptr;
        if (character->GetControlSet().GetType() != 0)
        {
            // A character called "Hero" gets a plug called "Hero_Ctrl". A control set of type 0
            // gets none, which leaves an input of type 2 unset.
            ZString plugName(character->GetName());
            plugName += "_Ctrl";
            const int at = scene->CreateControlSetPlug(plugName.Buffer());
            plug = at >= 0 ? static_cast<ZVyxControlSetPlug*>(scene->GetControlSetPlug(at)) : nullptr;
            if (plug) character->GetControlSet().ToControlSetPlug(plug);
        }
        // The index comes from the file, so it is held against the scene's character count first.
        // Outside that range, or at -1, the character is left without this input.
        if (entry.mInputType == 1 && entry.mInputIndex >= 0 && entry.mInputIndex < scene->GetCharacterCount())
            character->SetInput(1, scene->GetCharacter(entry.mInputIndex));
        if (entry.mInputType == 2 && plug) character->SetInput(2, plug);
    }
}

void ZVyxReaderVyx::ReadCharacterInput(ZVyxCharacter* character, int& inputType, int& inputIndex)
{
    // A file without the field leaves the type the new character already has, and that type then
    // decides which index is looked for.
    inputType = mFile->FieldReadNamedI("INPUTOUTPUTTYPE", character->GetInputType());
    // Set first, so that types other than 0 and 1 return -1 and not the caller's old value.
    inputIndex = -1;
    if (inputType == 0) inputIndex = mFile->FieldReadNamedI("ACTORINDEX", -1);
    if (inputType == 1) inputIndex = mFile->FieldReadNamedI("CHARACTERINDEX", -1);
}

void ZVyxReaderVyx::ReadCharacterFilterSet(ZCharacterPropertyValues& values)
{
    while (mFile->FieldReadBegin("PARAM"))
    {
        if (mFile->FieldReadBlockBegin())
        {
            const ZString name(mFile->FieldReadNamedS("NAME", "PARAM"));
            const int mode = mFile->FieldReadNamedI("MODE", 0);
            const double value = mFile->FieldReadNamedD("VALUE", 0.0);
            // "VALUE" is the fallback for "VALUE0": a "PARAM" with only "VALUE" 5 gives 5, one
            // with both uses "VALUE0", and one with neither gives 0.
            const double value0 = mFile->FieldReadNamedD("VALUE0", value);
            // These two names stand for three properties each, one per axis, so their values are
            // spread out instead of being looked up under the name itself.
            if (name == "ChestTOffset" || name == "HipsTOffset")
            {
                // A missing second or third value repeats the first: "VALUE0" 3 alone gives 3 on
                // all axes.
                const double components[3] = {value0, mFile->FieldReadNamedD("VALUE1", value0),
                                              mFile->FieldReadNamedD("VALUE2", value0)};
                static const char* const kAxes[] = {"X", "Y", "Z"};
                for (int a = 0; a < 3; ++a)
                {
                    // Copied afresh for each axis, so that the suffixes do not pile up:
                    // "HipsTOffset" gives "HipsTOffsetX", then "HipsTOffsetY".
                    ZString axis(name);
                    axis += kAxes[a];
                    const int index = GetCharacterPropertyIndex(axis.Buffer());
                    if (index < 0) continue;
                    values.SetMode(index, mode);
                    values.SetValue(index, components[a], 0);
                }
            }
            else if (const int index = GetCharacterPropertyIndex(name.Buffer()); index >= 0)
            {
                // Reached only for names the property definition knows; a "PARAM" with another
                // name is passed over without an error.
                values.SetMode(index, mode);
                values.SetValue(index, value0, 0);
            }
            mFile->FieldReadBlockEnd();
        }
        mFile->FieldReadEnd();
    }
}

void ZVyxReaderVyx::ReadControlSet(ZVyxControlSet& set)
{
    // The set's present values are the defaults, here and for the two locks, so a field missing
    // from the file changes nothing.
    set.SetType(mFile->FieldReadNamedI("TYPE", set.GetType()));
    set.SetLockXForm(mFile->FieldReadNamedI("LOCK_XFORM", set.GetLockXForm() ? 1 : 0) != 0);
    set.SetLockPick(mFile->FieldReadNamedI("LOCK_PICK", set.GetLockPick() ? 1 : 0) != 0);
    auto readLink = [&](int nodeId) {
        ZVyxControlSetLink link;
        link.mNode = ModelNamed(*mFile, mNodes);
        link.mTemplateName = mFile->FieldReadNamedS("NAME", "");
        // A template name is enough without a node, as in the writer's test. With neither, the
        // set's link is not touched.
        if (link.mNode || !link.mTemplateName.IsEmpty()) set.SetControlSetLink(nodeId, link);
    };
    ReadBlockField(*mFile, "REFERENCE", [&] { readLink(67); });
    // Stops before "PROPS", like the writer, and shares its table, so block names and group
    // numbers match.
    for (int b = 0; b < kControlSetGroupBlocks; ++b)
        ReadBlockField(*mFile, kGroupBlocks[b].mName, [&] { ReadGroupLinks(*mFile, kGroupBlocks[b].mId, readLink); });
    ReadBlockField(*mFile, "EFFECTOR", [&] {
        while (mFile->FieldReadBegin("LINK"))
        {
            if (mFile->FieldReadBlockBegin())
            {
                const int id = GetEffectorIdFromName(mFile->FieldReadNamedS("NAME", "Unknown"));
                // The node is looked up only for a known effector name. An unknown effector or an
                // unresolved model skips the entry, but its block and field are still closed
                // below.
                ZVyxNode* node = id >= 0 ? ModelNamed(*mFile, mNodes) : nullptr;
                if (node)
                {
                    ZVyxEffector effector;
                    // Gives the flags a starting point when the set has no such effector, because
                    // each read below falls back on the effector's value if the file lacks the
                    // field.
                    if (!set.GetEffector(id, &effector)) effector = ZVyxEffector{nullptr, true, false, false, false, false};
                    ZVyxEffectorFlags flags;
                    flags.mShow = mFile->FieldReadNamedI("SHOW", effector.mShow ? 1 : 0) != 0;
                    flags.mTActive = mFile->FieldReadNamedI("TACTIVE", effector.mTActive ? 1 : 0) != 0;
                    flags.mRActive = mFile->FieldReadNamedI("RACTIVE", effector.mRActive ? 1 : 0) != 0;
                    flags.mCandidateTActive =
                        mFile->FieldReadNamedI("CANDIDATE_TACTIVE", effector.mCandidateTActive ? 1 : 0) != 0;
                    const bool candidateR =
                        mFile->FieldReadNamedI("CANDIDATE_RACTIVE", effector.mCandidateRActive ? 1 : 0) != 0;
                    // Applied in one call after all flags are read, so the set does not see an
                    // effector with only some of them.
                    set.SetEffector(id, node, flags, candidateR);
                }
                mFile->FieldReadBlockEnd();
            }
            mFile->FieldReadEnd();
        }
    });
    ReadBlockField(*mFile, "EFFECTOR_AUX1", [&] {
        while (mFile->FieldReadBegin("LINK"))
        {
            if (mFile->FieldReadBlockBegin())
            {
                const int id = GetEffectorIdFromName(mFile->FieldReadNamedS("NAME", "Unknown"));
                // The same slot number as in WriteVyx5ControlSet. The entry has no flags, so the
                // node is all there is to set.
                if (ZVyxNode* node = id >= 0 ? ModelNamed(*mFile, mNodes) : nullptr) set.SetEffectorAux(id, node, 1);
                mFile->FieldReadBlockEnd();
            }
            mFile->FieldReadEnd();
        }
    });
}
} // namespace vyxplugins_200602
