/*
 * Makes object names unique for a conversion by adding marks that can be undone, or undoes them
 * again. A scene run builds one strategy, sends the bare names of nodes, materials, textures,
 * constraints and poses through it kind by kind, then updates the pose entry names, and last,
 * where asked, walks the node tree for name-space clashes. Encoding depends on the names
 * registered so far, so the order of the objects decides which one keeps its name; decoding reads
 * only the marks in the name itself.
 */
#include "sdk/scene/ZVyxRenaming.h"

#include "sdk/scene/ZVyxArrays.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeFinder.h"
#include "sdk/scene/ZVyxPose.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxTakeNodeContainer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// What follows each mark is part of the format: a count after the first, letter masks after the
// second, a count and then a separator after the third. The same constants serve writing and
// removal, so changing one makes names already written with it unreadable to the decoder.
const char kDuplicateMark[] = "_ncl1_";
const char kCaseMark[] = "_ncl2_";
const char kNameSpaceMark[] = "_NSclash";

bool IsUpperLetter(char c)
{
    return c >= 'A' && c <= 'Z';
}

char ToLowerAscii(char c)
{
    return IsUpperLetter(c) ? char(c - 'A' + 'a') : c;
}

char ToUpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool IsLetterOrDigit(char c)
{
    return IsUpperLetter(c) || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The decimal number at the start of the text as a 32-bit pattern; 0 when there is none.
uint32_t ReadMask(const char* text)
{
    // The mask is written as a signed number, so bit 31 comes out negative: -2147483648 reads back
    // as 0x80000000. Parsing stops at the first character that is not a digit, so in ul5lu2 the
    // text after ul gives 5.
    return static_cast<uint32_t>(static_cast<int32_t>(strtoll(text, nullptr, 10)));
}

ZString TextBeforeLast(const ZString& name, char separator)
{
    const int at = name.ReverseFind(separator);
    return at >= 0 ? name.Left(at) : ZString("");
}
} // namespace

const char* StripClassPrefix(const char* name)
{
    thread_local ZString stripped;
    ZString text(name ? name : "");
    const int at = text.Find("::");
    stripped = at >= 0 ? text.Mid(at + 2) : text;
    return stripped.Buffer();
}

// ---------------------------------------------------------------- registry

size_t ZRenamingRegistry::TextHash::operator()(const Text& text) const
{
    return std::hash<std::string_view>()(std::string_view(text.data(), text.size()));
}

ZRenamingRegistry::Text ZRenamingRegistry::Fold(const char* name)
{
    Text folded(name ? name : "");
    for (char& c : folded)
        c = ToLowerAscii(c);
    return folded;
}

ZRenamingRecord* ZRenamingRegistry::Add(const char* name)
{
    ZRenamingRecord* record = new ZRenamingRecord(name);
    if (!record) return nullptr;
    if (AppendGrowing(mRecords, record) < 0)
    {
        delete record;
        return nullptr;
    }
    // A name registered again keeps its first record as the one lookups answer.
    mExact.emplace(Text(record->mName.Buffer()), record);
    return record;
}

ZRenamingRecord* ZRenamingRegistry::FindExact(const char* name) const
{
    auto at = mExact.find(Text(name ? name : ""));
    return at == mExact.end() ? nullptr : at->second;
}

ZRenamingRecord* ZRenamingRegistry::FindNoCase(const char* name) const
{
    // Catches the folded index up with the records added since the last such lookup: with 5
    // records and mNoCaseFilled at 3, it adds those at 3 and 4. emplace leaves an existing entry
    // alone, so the earliest record of each spelling stays the answer.
    for (; mNoCaseFilled < mRecords.GetCount(); ++mNoCaseFilled)
        mNoCase.emplace(Fold(mRecords[mNoCaseFilled]->mName.Buffer()), mRecords[mNoCaseFilled]);
    auto at = mNoCase.find(Fold(name));
    return at == mNoCase.end() ? nullptr : at->second;
}

void ZRenamingRegistry::Clear()
{
    // Both indexes hold plain pointers to the records, so they are emptied before the records are
    // deleted. mNoCaseFilled goes back to 0 with them, or the next lookup would pass over new
    // records.
    mExact.clear();
    mNoCase.clear();
    mNoCaseFilled = 0;
    for (ZRenamingRecord* record : mRecords)
        delete record;
    mRecords.Clear();
}

// ---------------------------------------------------------------- numbers

bool ZNumberRenamingStrategy::Rename(ZVyxObjectName& name)
{
    if (ZRenamingRecord* record = mNames.FindExact(name.GetCurrentName()))
    {
        ++record->mCount;
        ZString renamed = record->mName;
        renamed += record->mCount;
        name.SetCurrentName(renamed.Buffer());
        return true;
    }
    mNames.Add(name.GetCurrentName());
    return false;
}

// ---------------------------------------------------------------- clash marks

ZVyxRenamingStrategy::ZVyxRenamingStrategy(bool restore)
    : mRestore(restore), mNameSpacePrefix(""), mSourceSeparator(":"), mTargetSeparator(":")
{
}

ZVyxRenamingStrategy::~ZVyxRenamingStrategy()
{
    mNames.Clear();
    mNameSpaces.Clear();
}

void ZVyxRenamingStrategy::SetClashMode(int mode)
{
    if (mode != mClashMode) mNames.Clear();
    mClashMode = mode;
}

ZString ZVyxRenamingStrategy::ConvertSeparators(const char* name) const
{
    ZString text(name ? name : "");
    if (mSourceSeparator == mTargetSeparator || mSourceSeparator.IsEmpty()) return text;
    ZString result("");
    int from = 0;
    // The search runs on the original text and continues behind each match, so target text just
    // written is never converted again. With ':' to '.', a:b:c is built as a. then a.b. then
    // a.b.c.
    for (int at = text.Find(mSourceSeparator.Buffer(), from); at >= 0; at = text.Find(mSourceSeparator.Buffer(), from))
    {
        result += text.Mid(from, at - from);
        result += mTargetSeparator;
        from = at + mSourceSeparator.GetLen();
    }
    result += text.Mid(from);
    return result;
}

// Puts at most one mark on a name per call: the case mark needs a name that is not registered
// exactly, the duplicate mark one that is. The result is registered in its final form, so later
// names are compared with what was really given out.
bool ZVyxRenamingStrategy::EncodeName(ZVyxObjectName& record)
{
    ZString name = ConvertSeparators(record.GetCurrentName());
    bool changed = false;
    ZRenamingRecord* exact = mNames.FindExact(name.Buffer());
    if (!mSkipCaseClash && mClashMode != 1 && !exact)
        if (ZRenamingRecord* other = mNames.FindNoCase(name.Buffer()))
        {
            const ZString& registered = other->mName;
            uint32_t upper = 0;
            uint32_t lower = 0;
            for (int i = 0; i < name.GetLen(); ++i)
            {
                if (registered[i] == name[i]) continue;
                // Each differing letter sets the bit of its position, in one of two masks by the
                // case it has in the registered name. Registered Box against bOx: B at 0 is upper,
                // so upper is 1; o at 1 is lower, so lower is 2, and the result is
                // Box_ncl2_ul1lu2.
                const uint32_t bit = uint32_t(1) << (i % 32);
                if (IsUpperLetter(registered[i]))
                    upper += bit;
                else
                    lower += bit;
            }
            name = registered;
            name += kCaseMark;
            if (upper != 0)
            {
                name += "ul";
                name += static_cast<int>(static_cast<int32_t>(upper));
            }
            if (lower != 0)
            {
                name += "lu";
                name += static_cast<int>(static_cast<int32_t>(lower));
            }
            changed = true;
        }
    if (mClashMode != 2 && exact)
    {
        // Counting on the first record makes the marks run on: the second Box becomes Box_ncl1_1
        // and the third Box_ncl1_2.
        ++exact->mCount;
        name = exact->mName;
        name += kDuplicateMark;
        name += exact->mCount;
        changed = true;
    }
    if (name.Find(SeparatorChar()) >= 0) record.SetNameSpace(TextBeforeLast(name, SeparatorChar()).Buffer());
    record.SetCurrentName(name.Buffer());
    mNames.Add(name.Buffer());
    return changed;
}

// Takes the marks off in the reverse of the order in which the two encoding passes add them.
// Box_ncl2_ul1_ncl1_1 first loses its duplicate mark, then the mask 1 lowers letter 0 of Box,
// which gives box. No registry is consulted, so names can be decoded in any order.
bool ZVyxRenamingStrategy::DecodeName(ZVyxObjectName& record)
{
    ZString name = ConvertSeparators(record.GetCurrentName());
    bool changed = false;
    const int duplicate = name.Find(kDuplicateMark);
    if (duplicate >= 0)
    {
        const int open = name.ReverseFind('(');
        const int cut = open >= 0 ? open : duplicate;
        const int close = name.ReverseFind(')');
        bool keep = false;
        if (close >= 0 && cut < close)
            for (int i = cut + 1; i < close && !keep; ++i)
                keep = name[i] < '0' || name[i] > '9';
        // A cut at position 0 would leave an empty name, so such a name stays whole.
        if (!keep && cut > 0)
        {
            name = name.Left(cut);
            changed = true;
        }
    }
    const int caseMark = name.Find(kCaseMark);
    if (caseMark >= 0)
    {
        const ZString marks = name.Mid(caseMark + int(sizeof(kCaseMark)) - 1);
        const int ul = marks.Find("ul");
        const int lu = marks.Find("lu");
        const uint32_t upper = ul >= 0 ? ReadMask(marks.Buffer() + ul + 2) : 0;
        const uint32_t lower = lu >= 0 ? ReadMask(marks.Buffer() + lu + 2) : 0;
        name = name.Left(caseMark);
        for (int i = 0; i < 32 && i < name.GetLen(); ++i)
            if (upper & (uint32_t(1) << i)) name[i] = ToLowerAscii(name[i]);
        for (int i = 0; i < 32 && i < name.GetLen(); ++i)
            if (lower & (uint32_t(1) << i)) name[i] = ToUpperAscii(name[i]);
        changed = true;
    }
    // This has to come after the marks are read: a mask with bit 31 set is written with a minus
    // sign, which would be replaced like other invalid characters. The call also moves the name
    // space out of name into mNameSpacePrefix, and the lines below join the two again.
    if (mReplaceInvalidChars) ReplaceInvalidChars(name, "_", false);
    if (!mNameSpacePrefix.IsEmpty())
    {
        ZString full = mNameSpacePrefix;
        full += mTargetSeparator;
        full += name;
        record.SetCurrentName(full.Buffer());
        record.SetNameSpace(mNameSpacePrefix.Buffer());
    }
    else
        record.SetCurrentName(name.Buffer());
    return changed;
}

// With nameOnly false, splits the name at its last separator, cleans the front part through a
// nested call, keeps it in mNameSpacePrefix and leaves the bare name: "a b:c-d" with '_' gives
// prefix a_b and name c_d. The nested call passes true, so it does not split again.
ZString& ZVyxRenamingStrategy::ReplaceInvalidChars(ZString& name, const char* replacement, bool nameOnly)
{
    const char separator = SeparatorChar();
    if (!nameOnly)
    {
        const int at = name.ReverseFind(separator);
        if (at < 0)
            mNameSpacePrefix = "";
        else
        {
            ZString nameSpace = name.Left(at);
            mNameSpacePrefix = ReplaceInvalidChars(nameSpace, replacement, true);
            name = name.Mid(at + 1);
        }
    }
    // A null or empty replacement leaves the characters as they are. Otherwise its first character
    // stands in for each rejected byte, so a letter of two bytes becomes two of them; separators
    // stay, since a name space can have several parts.
    if (replacement && *replacement)
        for (int i = 0; i < name.GetLen(); ++i)
            if (!IsLetterOrDigit(name[i]) && name[i] != separator) name[i] = replacement[0];
    return name;
}

void ZVyxRenamingStrategy::SetNodeName(ZVyxNode* node, const ZString& name)
{
    node->SetName(name.Buffer(), true);
    node->SetNameSpace(TextBeforeLast(name, SeparatorChar()));
}

void ZVyxRenamingStrategy::ReplaceInNames(ZVyxNode* node, const ZString& find, const ZString& replace)
{
    if (!node) return;
    // Without recursion: a scene built in memory can be deeper than the stack allows.
    auto replaceIn = [&](ZVyxNode* each) {
        ZString name = each->GetNameWithoutPrefix();
        name.FindAndReplace(find.Buffer(), replace.Buffer());
        SetNodeName(each, name);
    };
    replaceIn(node);
    ForEachNodeBelow(node, replaceIn);
}

void ZVyxRenamingStrategy::CollectAncestorNameSpaceParts(ZVyxNode* node, ZStringList& parts)
{
    for (ZVyxNode* ancestor = node ? node->GetParent() : nullptr; ancestor; ancestor = ancestor->GetParent())
    {
        const ZStringList own = ancestor->GetNameRecord().GetNameSpaceParts(SeparatorChar());
        for (int i = 0; i < own.GetCount(); ++i)
        {
            const char* part = own.GetStringAt(i)->Buffer();
            if (parts.FindText(part) < 0) parts.Add(part);
        }
    }
}

void ZVyxRenamingStrategy::ClearNameSpaces()
{
    mNameSpaces.Clear();
}

void ZVyxRenamingStrategy::ResolveNameSpaceClashes(ZVyxNode* node, bool reset)
{
    if (!node) return;
    // With reset the registry is emptied here and again at the end, so the walk stands alone.
    // Without it, name spaces met in earlier walks still count as taken.
    if (reset) ClearNameSpaces();
    // Each node before its children, as a recursive walk would, without recursing. The name-space
    // parts above a node are carried down the walk, not gathered again for each node: a node's
    // name is final once it is visited (later visits rename only their own subtrees).
    ZStringList ancestors;
    CollectAncestorNameSpaceParts(node, ancestors);
    struct Entry
    {
        ZVyxNode* node;
        int partsAbove; // -1 until the node is visited
    };
    ZDynamicArrayTemplate<Entry> todo{16};
    todo.Add({node, -1});
    while (todo.GetCount() > 0)
    {
        const int last = todo.GetCount() - 1;
        // An entry comes to the top twice. The second time its whole subtree is done, and the list
        // is cut back to its earlier length: with a above the node and the node adding b, the list
        // grows from 1 to 2 for the children and returns to 1 for the next sibling.
        if (todo[last].partsAbove >= 0)
        {
            while (ancestors.GetCount() > todo[last].partsAbove) ancestors.RemoveAt(ancestors.GetCount() - 1);
            todo.RemoveAt(last);
            continue;
        }
        ZVyxNode* current = todo[last].node;
        todo[last].partsAbove = ancestors.GetCount();
        ResolveNameSpaceClashesOf(current, ancestors);
        // Read after the clash is resolved, since that may have renamed the node: its children
        // must be compared with the marked part, not the old one.
        const ZStringList own = current->GetNameRecord().GetNameSpaceParts(SeparatorChar());
        for (int i = 0; i < own.GetCount(); ++i)
            if (ancestors.FindText(own.GetStringAt(i)->Buffer()) < 0) ancestors.Add(own.GetStringAt(i)->Buffer());
        // Pushed last to first, so that the first child is taken first; the order matters, because
        // the first user of a name space keeps it unmarked.
        for (int c = current->GetChildCount(false) - 1; c >= 0; --c)
            if (ZVyxNode* child = current->GetChild(c)) todo.Add({child, -1});
    }
    if (reset) ClearNameSpaces();
}

void ZVyxRenamingStrategy::ResolveNameSpaceClashesOf(ZVyxNode* node, const ZStringList& ancestors)
{
    const ZStringList own = node->GetNameRecord().GetNameSpaceParts(SeparatorChar());
    for (int i = 0; i < own.GetCount(); ++i)
    {
        const ZString part(*own.GetStringAt(i));
        // A part also found above the node continues that name space and is no clash.
        if (ancestors.FindText(part.Buffer()) >= 0) continue;
        ZRenamingRecord* record = mNameSpaces.FindExact(part.Buffer());
        if (!record)
        {
            mNameSpaces.Add(part.Buffer());
            continue;
        }
        // The name space is in use elsewhere in the tree: if two siblings are a:x and a:y, the
        // second becomes a_NSclash1:y, and a third user would get a_NSclash2.
        ++record->mCount;
        ZString marked = part;
        marked += kNameSpaceMark;
        marked += record->mCount;
        mNameSpaces.Add(marked.Buffer());
        ZString name = node->GetNameWithoutPrefix();
        name.FindAndReplace(part.Buffer(), marked.Buffer());
        SetNodeName(node, name);
        // The subtree follows at once. Names below that still said a would not find it among their
        // ancestors and would be marked as yet another clash when the walk reached them.
        for (int c = 0; c < node->GetChildCount(false); ++c)
            ReplaceInNames(node->GetChild(c), part, marked);
    }
}

void ZVyxRenamingStrategy::RemoveNameSpaceClashMarks(ZVyxNode* node)
{
    if (!node) return;
    RemoveNameSpaceClashMarksOf(node);
    ForEachNodeBelow(node, [this](ZVyxNode* each) { RemoveNameSpaceClashMarksOf(each); });
}

void ZVyxRenamingStrategy::RemoveNameSpaceClashMarksOf(ZVyxNode* node)
{
    ZString name = node->GetNameWithoutPrefix();
    bool changed = false;
    // A mark is always followed by the separator; "_NSclash" without one is part of a name.
    for (int at = name.Find(kNameSpaceMark); at >= 0; at = name.Find(kNameSpaceMark))
    {
        // With ':' as separator, a_NSclash1:x has its mark at 1 and the separator at 10, so the
        // mark and its count go and a:x remains.
        const int end = name.Find(mTargetSeparator.Buffer(), at);
        if (mTargetSeparator.IsEmpty() || end < 0) break;
        name = name.Left(at) + name.Mid(end);
        changed = true;
    }
    if (changed) SetNodeName(node, name);
}

// ---------------------------------------------------------------- scene

ZVyxSceneRenamer::~ZVyxSceneRenamer()
{
    delete mStrategy;
}

void ZVyxSceneRenamer::RenameFor(int mode)
{
    struct Settings
    {
        int mode;
        bool restore, skipCaseClash, replaceInvalid;
        const char* source;
        const char* target;
        bool resolve, removeMarks;
    };
    // replaceInvalid acts only in rows that restore, because DecodeName alone reads it, and
    // skipCaseClash only in rows that do not. No row both resolves clashes and removes their
    // marks. Mode 11, for example, decodes, turns ':' into '.', replaces invalid characters and
    // then resolves name-space clashes.
    static const Settings kModes[] = {
        {1, false, false, true, ":", ":", true, false},   {3, false, false, true, ":", ":", true, false},
        {2, false, false, true, ":", ":", false, false},  {6, false, false, true, ":", ":", false, false},
        {4, false, true, false, ":", ":", true, false},   {7, true, false, true, ":", ":", false, true},
        {10, false, true, true, ".", ":", false, true},   {11, true, false, true, ":", ".", true, false},
        {12, false, true, false, ":", ":", false, false}, {13, true, true, false, ":", ":", false, true},
        {16, false, true, false, "_", ":", false, false}, {17, true, true, false, ":", "_", false, true},
    };
    for (const Settings& s : kModes)
        if (s.mode == mode)
        {
            RenameScene(s.restore, 0, s.skipCaseClash, s.replaceInvalid, ZString(s.source), ZString(s.target),
                        s.resolve, s.removeMarks);
            return;
        }
}

namespace
{
// True when SetName(name, true) would give the object the name it has: the same text, under
// the class's prefix, without a "::" of its own (which the prefixing would cut).
bool IsSetAlready(const ZVyxObject* object, const ZString& before, const char* name)
{
    if (before.IsEmpty() || std::strcmp(before.Buffer(), name) != 0 || before.Find("::") >= 0) return false;
    const ZString prefix = object->GetClassPrefix();
    const char* full = object->GetName();
    const size_t length = size_t(prefix.GetLen());
    return std::strncmp(full, prefix.Buffer(), length) == 0 && std::strcmp(full + length, name) == 0;
}
} // namespace

void ZVyxSceneRenamer::RenameObject(ZVyxObject* object)
{
    if (!object) return;
    // The strategy works on the bare name, so the class prefix stays out of the registry; SetName
    // puts it back.
    const ZString before = object->GetNameWithoutPrefix();
    ZVyxObjectName record(before.Buffer());
    mStrategy->Rename(record);
    // A name the strategy kept, already under its class's prefix, is left as it is: setting the
    // same text again would only make every name index built so far look stale.
    if (!IsSetAlready(object, before, record.GetCurrentName())) object->SetName(record.GetCurrentName(), true);
    object->SetNameSpace(ZString(record.GetNameSpace()));
}

void ZVyxSceneRenamer::RenameScene(bool restore, int, bool skipCaseClash, bool replaceInvalidChars,
                                   const ZString& sourceSeparator, const ZString& targetSeparator,
                                   bool resolveNameSpaceClashes, bool removeNameSpaceMarks)
{
    if (!mScene) return;
    ZDynamicArrayTemplate<ZVyxNode*> nodes{16};
    ZDynamicArrayTemplate<ZVyxTakeNodeContainer*> materials{16};
    ZDynamicArrayTemplate<ZVyxTakeNodeContainer*> textures{16};
    mScene->FillNodeArray(nodes);
    mScene->FillMaterialArray(materials);
    mScene->FillTextureArray(textures);

    delete mStrategy;
    mStrategy = new ZVyxRenamingStrategy(restore);
    if (!mStrategy) return;
    mStrategy->SetSkipCaseClash(skipCaseClash);
    mStrategy->SetSourceSeparator(sourceSeparator);
    mStrategy->SetTargetSeparator(targetSeparator);
    mStrategy->SetReplaceInvalidChars(replaceInvalidChars);

    // Each kind on its own: a change of clash mode forgets the names of the kind before.
    auto forKind = [&](int kind, auto&& each)
    {
        switch (kind)
        {
        case 0:
            for (ZVyxNode* node : nodes)
                each(node);
            break;
        case 1:
            for (ZVyxTakeNodeContainer* material : materials)
                each(material);
            break;
        case 2:
            for (ZVyxTakeNodeContainer* texture : textures)
                each(texture);
            break;
        case 3:
            for (int i = 0; i < mScene->GetConstraintCount(); ++i)
                each(mScene->GetConstraint(i));
            break;
        default:
            for (int i = 0; i < mScene->GetPoseCount(); ++i)
                each(mScene->GetPose(i));
            break;
        }
    };
    auto rename = [this](ZVyxObject* object) { RenameObject(object); };
    // Without case clashes and with separators left alone, the first pass changes no name: it
    // only puts each under its class's prefix, and the second pass sets every name space again.
    const bool firstPassKeepsNames = skipCaseClash && (sourceSeparator == targetSeparator || sourceSeparator.IsEmpty());
    auto prefix = [](ZVyxObject* object) {
        if (!object) return;
        const ZString name = object->GetNameWithoutPrefix();
        if (!IsSetAlready(object, name, name.Buffer())) object->SetName(name.Buffer(), true);
    };
    // Encoding takes two passes per kind. Mode 2 first separates names that differ in case alone,
    // then mode 1 numbers those that are equal: Box, box, box become Box, Box_ncl2_ul1,
    // Box_ncl2_ul1, and the last of them ends as Box_ncl2_ul1_ncl1_1. Restoring needs one pass, as
    // the registry plays no part in it.
    for (int kind = 0; kind < 5; ++kind)
    {
        if (!restore)
        {
            mStrategy->SetClashMode(2);
            if (firstPassKeepsNames)
                forKind(kind, prefix);
            else
                forKind(kind, rename);
            mStrategy->SetClashMode(1);
        }
        forKind(kind, rename);
    }

    for (int p = 0; p < mScene->GetPoseCount(); ++p)
    {
        ZVyxPose* pose = mScene->GetPose(p);
        for (int i = 0; pose && i < pose->GetCount(); ++i)
        {
            const ZString entryName(StripClassPrefix(pose->GetNodeName(i)));
            if (!restore)
            {
                // The entry follows its node, which has its new name by now; encoding the entry
                // text on its own could yield a different mark. An entry without a node keeps its
                // name.
                ZVyxNode* node = pose->GetNode(i);
                if (!node) continue;
                const ZString nodeName = node->GetNameWithoutPrefix();
                if (entryName != nodeName) pose->SetNodeName(i, nodeName.Buffer());
            }
            else
            {
                ZVyxObjectName record(entryName.Buffer());
                mStrategy->Rename(record);
                if (*record.GetCurrentName()) pose->SetNodeName(i, record.GetCurrentName());
            }
        }
    }

    // Run last over the tree, when the names already have the target separator, which both walks
    // split on; the strategy must live until they are done.
    if (resolveNameSpaceClashes) mStrategy->ResolveNameSpaceClashes(mScene->GetRootNode(), true);
    if (removeNameSpaceMarks) mStrategy->RemoveNameSpaceClashMarks(mScene->GetRootNode());
    delete mStrategy;
    mStrategy = nullptr;
}
} // namespace vyxplugins_200602
