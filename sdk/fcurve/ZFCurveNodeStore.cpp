// Channel trees in VYX files: nested "Channel" blocks, "LayerChannel" blocks for the layer
// chain, the time-warp registry, and the layer types normalised after reading.
#include "sdk/base/ZSortedKeyValueSet.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/fcurve/ZFCurveNodeInternal.h"
#include "sdk/io/ZVyx.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace vyxplugins_200602_ZFCurve
{
using namespace vyxplugins_200602_ZBaselib;
using vyxplugins_200602::ZVyx;

namespace
{
// Writes channel trees as nested file blocks and reads them back into nodes. The writer is one
// recursive template that sees its source through a thin view, so live trees and flat snapshots go
// through the same code. The reader alternates between two steps: one finds or makes the node for
// a channel block, the other fills it from the block's body and calls the first again for nested
// channels. Layer chains recurse through the same body step. Time warps are stored as ids, so this
// registry must be set before writing or reading if those links are to be kept.
ZSortedKeyValueSet* gTimeWarpRegistry = nullptr;

// Sign-extends the id to pointer width, so a negative id also survives the round trip: -1 becomes
// a key of all one bits, and the casts in FindTimeWarpId turn it back into -1.
uintptr_t KeyOf(int id)
{
    return static_cast<uintptr_t>(static_cast<intptr_t>(id));
}

// Null means the type has no short form, and the writer then falls back to the node's full name.
// ReadChannelImpl maps the three letters back to the same data types, so both tables must change
// together.
const char* ShortName(const ZDataType* type)
{
    if (ZFCurveNodeTypeIs(type, "Lcl Translation")) return "T";
    if (ZFCurveNodeTypeIs(type, "Lcl Rotation")) return "R";
    if (ZFCurveNodeTypeIs(type, "Lcl Scaling")) return "S";
    return nullptr;
}

// The fields of a channel body, found in one pass over the block's entries with the names
// matched as the file's own lookup matches them (ASCII case folded, the whole length); -1 where
// the block has none.
struct ChannelBodyFields
{
    int mUserName = -1;
    int mDefault = -1;
    int mLayerId = -1;
    int mLayerType = -1;
    int mChannel = -1;
    int mLayerChannel = -1;
    int mTimeWarpId = -1;
    ZFCurve::FieldEntries mCurve;

    explicit ChannelBodyFields(ZVyx& file)
    {
        struct Known
        {
            std::string_view mName;
            int* mEntry;
        };
        // Each row ties a field name to the member that receives its entry index. A new field
        // needs a member starting at -1 as well as a row here, or readers cannot tell that it is
        // absent.
        const Known known[] = {{"Default", &mDefault},
                               {"Channel", &mChannel},
                               {"KeyVer", &mCurve.mKeyVer},
                               {"KeyCount", &mCurve.mKeyCount},
                               {"Key", &mCurve.mKey},
                               {"UserName", &mUserName},
                               {"LayerID", &mLayerId},
                               {"LayerType", &mLayerType},
                               {"LayerChannel", &mLayerChannel},
                               {"TimeWarpID", &mTimeWarpId},
                               {"Color", &mCurve.mColor}};
        const int count = file.FieldGetCount();
        for (int e = 0; e < count; ++e)
        {
            uint32_t length = 0;
            const char* name = file.FieldGetName(e, &length);
            for (const Known& k : known)
                if (k.mName.size() == length && SameLettersNoCase(name, k.mName.data(), length))
                {
                    // The file files each name once, whatever its case.
                    *k.mEntry = e;
                    break;
                }
        }
    }

    // ASCII letters folded, every other byte as it is: the file's own name matching.
    static bool SameLettersNoCase(const char* a, const char* b, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
        {
            const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
            if (x != y && (x | 0x20) != (y | 0x20)) return false;
            // Setting bit 0x20 folds case but also pairs up some non-letters, such as '[' (0x5B)
            // with '{' (0x7B). Bytes that differ therefore match only if the folded value lies
            // between 'a' and 'z'.
            if (x != y && ((x | 0x20) < 'a' || (x | 0x20) > 'z')) return false;
        }
        return true;
    }
};

// The next string value without a copy kept by the file: in the buffer when it fits, else in
// the spare string.
const char* ReadStringValue(ZVyx& file, char* buffer, size_t capacity, ZString& spare)
{
    // The result points into either the buffer or the spare string, so both must outlive its use,
    // and another call with the same pair may overwrite it.
    if (file.FieldReadSInto(buffer, capacity)) return buffer;
    spare = file.FieldReadS();
    return spare.Buffer();
}

// The deepest nesting a file may ask for is refused with an error on the file.
bool TooDeep(ZVyx& file, int depth)
{
    // Callers have already opened the field when they ask, so on true they must still end it
    // before returning.
    if (depth < KFCURVENODE_MAX_READ_DEPTH) return false;
    file.GetErrorStatus().SetErrorCodeWithText(ZVyx::eInvalidData, "Channel blocks nested too deeply");
    return true;
}
} // namespace

// Only the pointer is replaced: the old registry is not freed, and the new one must stay alive
// while it is set. With null, both lookups below fail, so no warp ids are written and those read
// are ignored.
void SetTimeWarpRegistry(ZSortedKeyValueSet* registry)
{
    gTimeWarpRegistry = registry;
}

ZSortedKeyValueSet* GetTimeWarpRegistry()
{
    return gTimeWarpRegistry;
}

ZFCurveNode* FindTimeWarpById(int id)
{
    if (!gTimeWarpRegistry) return nullptr;
    int index = -1;
    // The index, not the value, tells whether the id was found.
    uintptr_t value = gTimeWarpRegistry->Find(KeyOf(id), &index);
    return index >= 0 ? reinterpret_cast<ZFCurveNode*>(value) : nullptr;
}

bool FindTimeWarpId(const ZFCurveNode* node, int& id)
{
    if (!gTimeWarpRegistry || !node) return false;
    // The set is keyed by id, so going from node to id takes a linear scan. The first entry
    // holding the node wins, and id is left untouched when there is none.
    for (int i = 0; i < gTimeWarpRegistry->GetCount(); ++i)
    {
        uintptr_t key = 0;
        if (gTimeWarpRegistry->GetAt(i, &key) == reinterpret_cast<uintptr_t>(node))
        {
            id = static_cast<int>(static_cast<intptr_t>(key));
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- writing

namespace
{
// A channel tree as the writer reads it: the tree itself, or a snapshot of one.
struct StoredNode
{
    const ZFCurveNode* mNode;

    const char* Name() const { return mNode->GetName(); }
    const char* UserName() const { return mNode->GetUserName(); }
    const ZDataType* DataType() const { return mNode->GetDataType(); }
    const ZFCurveNode* TimeWarp() const { return mNode->GetTimeWarp(); }
    const ZFCurve* Curve() const { return mNode->GetFCurve(); }
    int ChildCount() const { return mNode->GetCount(); }
    StoredNode Child(int i) const { return StoredNode{mNode->Get(i)}; }
    int LayerId() const { return mNode->GetLayerId(); }
    int LayerType() const { return mNode->GetLayerType(); }
    const ZFCurveNode* NextLayer() const { return mNode->GetNextLayer(); }
};

// Offers the same members as StoredNode, so StoreChannel can be instantiated for either. The
// constant null and zero answers make the writer leave out the time warp, the layer id and the
// layer chain for snapshots.
struct StoredSnapshot
{
    const ZFCurveNodeSnapshot* mSnapshot;
    int mIndex;
    ZFCurve* mCurve; // given each record's curve settings as it is written

    const ZFCurveNodeSnapshot::Record& Get() const { return mSnapshot->GetRecord(mIndex); }
    const char* Name() const { return Get().mName; }
    const char* UserName() const { return Get().mUserName; }
    const ZDataType* DataType() const { return Get().mDataType; }
    const ZFCurveNode* TimeWarp() const { return nullptr; }
    const ZFCurve* Curve() const
    {
        if (!Get().mHasCurve) return nullptr;
        // One curve object serves the whole tree, so the returned pointer holds this record's
        // settings only until the next call for another record. StoreChannel keeps to this by
        // storing the curve before it descends into the children.
        ZFCurveNodeSnapshot::LoadCurve(Get(), *mCurve);
        return mCurve;
    }
    int ChildCount() const { return Get().mChildCount; }
    StoredSnapshot Child(int i) const
    {
        // Records lie parent first, each followed by its whole subtree, and mSize spans the record
        // with its descendants. For a root at 0 whose first child has mSize 4, child 0 is at 1 and
        // child 1 at 1 + 4 = 5.
        int at = mIndex + 1;
        for (int k = 0; k < i; ++k) at += mSnapshot->GetRecord(at).mSize;
        return StoredSnapshot{mSnapshot, at, mCurve};
    }
    int LayerId() const { return 0; }
    int LayerType() const { return Get().mLayerType; }
    const ZFCurveNode* NextLayer() const { return nullptr; }
};

template <class Node>
void StoreChannel(ZVyx& file, const Node& node, bool onlyDefaults, bool layerChannel, bool shortNames, bool noUserName,
                  const char* blockName, bool writeColor, bool curveFlag)
{
    // The full name is kept apart from the written one because the user name is compared with it
    // below. A translation channel written as "T" whose user name equals its full name thus gets
    // no UserName field.
    const char* name = node.Name();
    const char* written = shortNames ? ShortName(node.DataType()) : nullptr;
    file.FieldWriteBegin(blockName && *blockName ? blockName : "Channel");
    file.FieldWriteS(written ? written : name);
    file.FieldWriteBlockBegin();
    if (!noUserName && std::strcmp(node.UserName(), name) != 0)
        file.FieldWriteNamedS("UserName", node.UserName());
    int warpId = 0;
    // A warp that is not in the registry has no id to write, so the field is left out and the link
    // is not stored.
    if (node.TimeWarp() && FindTimeWarpId(node.TimeWarp(), warpId)) file.FieldWriteNamedI("TimeWarpID", warpId);
    if (const ZFCurve* curve = node.Curve()) curve->Store(file, onlyDefaults, writeColor, curveFlag);
    // The caller's block name applies to the outermost block only. Nested ones are written as
    // "Channel", the name the reader's field table looks for.
    for (int i = 0; i < node.ChildCount(); ++i)
        StoreChannel(file, node.Child(i), onlyDefaults, layerChannel, shortNames, noUserName, "Channel", writeColor,
                     curveFlag);
    if (node.LayerId() != 0) file.FieldWriteNamedI("LayerID", node.LayerId());
    if (node.LayerType() != 0) file.FieldWriteNamedI("LayerType", node.LayerType());
    // The next layer is nested inside this node's block, and its own next layer inside that, so
    // the chain is stored by recursion. Layers are written in full and without colour, whatever
    // the caller chose for the first one.
    if (node.NextLayer() && layerChannel)
        StoreChannel(file, StoredNode{node.NextLayer()}, false, true, shortNames, noUserName, "LayerChannel", false,
                     curveFlag);
    file.FieldWriteBlockEnd();
    file.FieldWriteEnd();
}
} // namespace

void ZFCurveNode::StoreImpl(ZVyx& file, bool onlyDefaults, bool layerChannel, bool shortNames,
                            bool noUserName, const char* blockName, bool writeColor, bool curveFlag) const
{
    StoreChannel(file, StoredNode{this}, onlyDefaults, layerChannel, shortNames, noUserName, blockName, writeColor,
                 curveFlag);
}

void ZFCurveNodeSnapshot::StoreChildren(ZVyx& file, bool onlyDefaults, bool shortNames, bool noUserName,
                                        const char* blockName, bool writeColor, bool curveFlag) const
{
    // As Store() of each child of the expanded tree.
    if (mCount == 0) return;
    ZFCurve curve;
    const StoredSnapshot root{this, 0, &curve};
    for (int i = 0; i < root.ChildCount(); ++i)
        StoreChannel(file, root.Child(i), onlyDefaults, !onlyDefaults, shortNames, noUserName, blockName, writeColor,
                     curveFlag);
}

bool ZFCurveNode::Store(ZVyx& file, bool onlyDefaults, bool shortNames, bool noUserName,
                        const char* blockName, bool writeColor, bool curveFlag) const
{
    // Layer chains go with full stores: asking for defaults only also leaves out the
    // "LayerChannel" blocks. The true result is fixed and does not reflect the state of the file.
    StoreImpl(file, onlyDefaults, !onlyDefaults, shortNames, noUserName, blockName, writeColor, curveFlag);
    return true;
}

bool ZFCurveNode::StoreWithoutLayerChannel(ZVyx& file, bool shortNames, bool noUserName,
                                           const char* blockName, bool writeColor, bool curveFlag) const
{
    StoreImpl(file, false, false, shortNames, noUserName, blockName, writeColor, curveFlag);
    return true;
}

// ---------------------------------------------------------------- reading

ZFCurveNode* ZFCurveNode::ReadChannelImpl(ZVyx& file, ZFCurveNode* parent, bool readFlag, bool create,
                                          bool data, int depth, int entry, int* next)
{
    // Opens the next channel block. With a next counter, it opens occurrence *next of the known
    // entry and steps on, so repeated calls walk through siblings; an entry of -1 ends the walk at
    // once. Without a counter, the field is looked up by name.
    auto begin = [&]
    {
        if (!next) return file.FieldReadBegin("Channel");
        if (entry < 0 || !file.FieldReadBegin(entry, *next)) return false;
        ++*next;
        return true;
    };
    char buffer[256];
    ZString spare;
    // Channels that match nothing are skipped in this loop, not by recursion.
    for (;;)
    {
        if (!begin()) return nullptr;
        if (TooDeep(file, depth))
        {
            file.FieldReadEnd();
            return nullptr;
        }
        const char* const name = ReadStringValue(file, buffer, sizeof buffer, spare);
        const size_t nameLength = std::strlen(name);
        ZFCurveNode* node = nullptr;
        if (parent)
        {
            // One-letter names are tried by data type first, so "T" finds the "Lcl Translation"
            // child even if that child goes by its long name. If this finds nothing, the letter is
            // looked up as an ordinary name.
            if (nameLength == 1 && (name[0] == 'R' || name[0] == 'S' || name[0] == 'T'))
            {
                const char* typeName =
                    name[0] == 'R' ? "Lcl Rotation" : (name[0] == 'S' ? "Lcl Scaling" : "Lcl Translation");
                if (const ZDataType* type = ZDataType::FindByName(typeName))
                    node = parent->FindByDataType(type);
            }
            if (!node) node = parent->Get(parent->FindIndex(name));
            // The limit leaves room for the terminator in the copy below; longer names skip this
            // fallback.
            if (!node && nameLength < 1024)
            {
                // "Name (something)" matches the child "Name".
                char cut[1024];
                std::memcpy(cut, name, nameLength + 1);
                if (char* open = std::strchr(cut, '('))
                {
                    char* end = open;
                    // Up to two blanks before the bracket are dropped, so "X (a)" and "X  (a)"
                    // both become "X".
                    if (end > cut && end[-1] == ' ')
                    {
                        --end;
                        if (end > cut && end[-1] == ' ') --end;
                    }
                    *end = '\0';
                    node = parent->Get(parent->FindIndex(cut));
                }
            }
            // A node that holds a curve takes no new children, even when create is set, so the
            // unmatched block is skipped. Clearing data affects only the channel this call goes on
            // to read, since the caller's own value is unchanged.
            if (!node && parent->mFCurve)
            {
                file.FieldReadEnd();
                data = false;
                continue;
            }
        }
        if (!node)
        {
            if (!create)
            {
                file.FieldReadEnd();
                data = false;
                continue;
            }
            node = new ZFCurveNode(name, name, nullptr, KFCL_NOLAYER, 0);
            // A node without a name block is unusable, as names are read through it, so it is
            // dropped and treated like a failed allocation.
            if (node && !node->mNameBlock)
            {
                delete node;
                node = nullptr;
            }
            if (!node)
            {
                file.FieldReadEnd();
                return nullptr;
            }
            // The node is attached before its body is read because RetrieveBody looks at mParent
            // to place time warps. Without a parent, the new node is simply returned and the
            // caller has to take charge of it.
            if (parent) parent->Add(node);
        }
        node->RetrieveBody(file, readFlag, create, data, depth + 1);
        file.FieldReadEnd();
        // This must follow RetrieveBody, which reads mLayerId. A node on a higher layer is tied to
        // the child of the same name under the parent's layer 0 node and shares its name block,
        // unless that child is the node itself.
        if (node->mLayerId >= 1 && parent)
        {
            ZFCurveNode* layer0Parent = parent->mLayer0Node;
            if (ZFCurveNode* first = layer0Parent->Get(layer0Parent->FindIndex(node->GetName())))
            {
                if (first != node)
                {
                    node->mLayer0Node = first;
                    node->ShareNameBlock(first);
                }
            }
        }
        return node;
    }
}

void ZFCurveNode::RetrieveBody(ZVyx& file, bool readFlag, bool create, bool data, int depth)
{
    if (file.FieldReadBlockBegin())
    {
        // Every field is read once, from a fresh list: each at its first occurrence.
        const ChannelBodyFields fields(file);
        // A missing field reads as 0, so a body without LayerID or LayerType resets both rather
        // than keeping the node's earlier values.
        auto readInt = [&](int entry)
        {
            if (entry < 0 || !file.FieldReadBegin(entry, 0)) return 0;
            const int v = file.FieldReadI();
            file.FieldReadEnd();
            return v;
        };
        if (fields.mUserName >= 0 && file.FieldReadBegin(fields.mUserName, 0))
        {
            char buffer[256];
            ZString spare;
            const char* userName = ReadStringValue(file, buffer, sizeof buffer, spare);
            if (*userName) SetUserName(userName);
            file.FieldReadEnd();
        }
        if (fields.mDefault >= 0 && file.FieldReadBegin(fields.mDefault, 0))
        {
            // A node has either a curve or children. If children exist already, the new curve is
            // read and then destroyed; if none exist, it is set here, before the nested channels
            // are reached, and those that match nothing are then skipped.
            if (mFCurve)
                mFCurve->Retrieve(file, readFlag, data, fields.mCurve);
            else if (ZFCurve* curve = ZFCurve::Create())
            {
                curve->Retrieve(file, readFlag, data, fields.mCurve);
                if (GetCount() > 0)
                    ZFCurve::Destroy(curve);
                else
                    SetFCurve(curve);
            }
        }
        mLayerId = readInt(fields.mLayerId);
        SetLayerType(readInt(fields.mLayerType));
        int nextChannel = 0;
        // Each pass reads one nested channel and advances nextChannel. The loop stops at the first
        // null, which means no block is left, nesting was too deep or a node could not be made.
        while (ReadChannelImpl(file, this, readFlag, create, data, depth, fields.mChannel, &nextChannel))
        {
        }
        if (fields.mLayerChannel >= 0) ReadLayerChannelImpl(file, this, readFlag, depth);
        const int warpId = readInt(fields.mTimeWarpId);
        if (warpId != 0)
        {
            if (ZFCurveNode* warp = FindTimeWarpById(warpId))
            {
                const char* name = GetName();
                // For a layer 0 channel named X, Y or Z, the warp goes to the parent, so an id
                // found in the X block of a translation ends up on the translation node. Other
                // channels take it themselves.
                const bool component =
                    mParent && mLayerId == 0 &&
                    (!std::strcmp(name, "X") || !std::strcmp(name, "Y") || !std::strcmp(name, "Z"));
                ZFCurveNode* target = component ? mParent : this;
                // A refused warp is reported on the file, but reading carries on and the rest of
                // the tree is still loaded.
                if (!target->SetTimeWarp(warp))
                    file.GetErrorStatus().SetErrorCodeWithText(
                        ZVyx::eInvalidData, "Time warp would make a channel depend on itself");
            }
        }
        file.FieldReadBlockEnd();
    }

    // Layer types follow the channel's name and data type; children are neither added nor
    // removed here.
    const char* name = GetName();
    const ZDataType* type = GetDataType();
    // This runs after the nested channels because it depends on their number. With exactly three
    // children a rotation becomes KFCL_EULER_XYZ; with any other number it loses that type but
    // keeps a different one. It also runs when the field had no block.
    if (ZFCurveNodeTypeIs(type, "Lcl Rotation") || !std::strcmp(name, "R"))
    {
        if (GetCount() == 3)
            mLayerType = KFCL_EULER_XYZ;
        else if (mLayerType == KFCL_EULER_XYZ)
            mLayerType = KFCL_NOLAYER;
    }
    // Translation and scaling types override whatever LayerType the file gave, and the name alone
    // is enough to trigger this.
    if (ZFCurveNodeTypeIs(type, "Lcl Translation") || !std::strcmp(name, "T") ||
        std::strstr(name, "Translation"))
        mLayerType = KFCL_ADD;
    if (ZFCurveNodeTypeIs(type, "Lcl Scaling") || !std::strcmp(name, "S") || std::strstr(name, "Scaling"))
        mLayerType = KFCL_MULT;
    if (file.GetCurrentSectionVersion() == 4000 && mLayerType != 0)
    {
        // In sections of version 4000, a non-zero layer type is kept only under the short name.
        // "Lcl Rotation" contains 'R' but is not just "R", so with the rotation data type it falls
        // to KFCL_NOLAYER, while a channel named "R" keeps its type.
        if ((std::strchr(name, 'R') && std::strcmp(name, "R") && ZFCurveNodeTypeIs(type, "Lcl Rotation")) ||
            (std::strchr(name, 'T') && std::strcmp(name, "T") &&
             ZFCurveNodeTypeIs(type, "Lcl Translation")) ||
            (std::strchr(name, 'S') && std::strcmp(name, "S") && ZFCurveNodeTypeIs(type, "Lcl Scaling")))
            mLayerType = KFCL_NOLAYER;
    }
    StructureChanged();
}

ZFCurveNode* ZFCurveNode::ReadLayerChannelImpl(ZVyx& file, ZFCurveNode* node, bool readFlag, int depth)
{
    if (!node || !file.FieldReadBegin("LayerChannel")) return nullptr;
    if (TooDeep(file, depth))
    {
        file.FieldReadEnd();
        return nullptr;
    }
    // The member is made from the node it extends. Its body is read with create on, so channels
    // the copy lacks are added, unless their parent holds a curve.
    ZFCurveNode* member = Create(*node);
    if (!member)
    {
        file.FieldReadEnd();
        return nullptr;
    }
    if (node->mNextLayer != member) node->SetNextLayer(member);
    // Copying the pointer along the chain makes all members refer to the same layer 0 node. It is
    // set before the body is read, because nested channels use it to find their layer 0
    // counterparts.
    member->mLayer0Node = node->mLayer0Node;
    member->RetrieveBody(file, readFlag, true, false, depth + 1);
    file.FieldReadEnd();
    return member;
}

ZFCurveNode* ZFCurveNode::ReadChannel(ZVyx& file, ZFCurveNode* parent, bool readFlag, bool create, bool data)
{
    return ReadChannelImpl(file, parent, readFlag, create, data, 0);
}

ZFCurveNode* ZFCurveNode::ReadTopChannel(ZVyx& file, bool readFlag, bool data)
{
    // With no parent there is nothing to match against, so a new node is made for the block that
    // is read, and it belongs to the caller.
    return ReadChannelImpl(file, nullptr, readFlag, true, data, 0);
}

bool ZFCurveNode::RetrieveInto(ZVyx& file, bool readFlag, bool create, bool data)
{
    if (!file.FieldReadBegin("Channel")) return false;
    const ZString name(file.FieldReadS());
    if (mNameBlock)
    {
        // Both names are set from the block's name first, so that a UserName field in the body can
        // still replace the second. The same order lets the layer type rules in RetrieveBody see
        // the new name.
        mNameBlock->Assign(name.Buffer(), name.Buffer());
        StructureChanged();
    }
    RetrieveBody(file, readFlag, create, data, 1);
    file.FieldReadEnd();
    return true;
}

bool ZFCurveNode::Retrieve(ZVyx& file, bool readFlag, bool create, bool data)
{
    // Reads only the body, so the caller must have opened the channel field and must end it
    // afterwards. Depth starts at 1 because that field counts as the first level.
    RetrieveBody(file, readFlag, create, data, 1);
    return true;
}

ZFCurveNode* ZFCurveNode::ReadLayerChannel(ZVyx& file, ZFCurveNode* node, bool readFlag)
{
    return ReadLayerChannelImpl(file, node, readFlag, 1);
}

} // namespace vyxplugins_200602_ZFCurve
