// Channel tree: construction, children, names, curves, values over the tree, flags and
// change notification.
#include "sdk/fcurve/ZFCurveNode.h"

#include "sdk/base/ZUntraced.h"
#include "sdk/fcurve/ZFCurveBlock.h"
#include "sdk/fcurve/ZFCurveNodeInternal.h"
#include "sdk/object/ZProperty.h"

#include <cmath>
#include <cstring>
#include <new>
#include <strings.h>

namespace vyxplugins_200602_ZFCurve
{
using namespace vyxplugins_200602_ZBaselib;

// Nodes come either from a single allocation or from a slot handed out by ZFCurveBlock::Take(),
// and in a slot they are built in place. A slot is aligned to kAlign at most, so a node needing
// stricter alignment could not be built there.
static_assert(alignof(ZFCurveNode) <= ZFCurveBlock::kAlign, "a node fits a slot of a channel block");

namespace
{
const char* LinkedPropertyName(const ZProperty* property)
{
    return property->GetName();
}

// One hook for the whole process: GetLinkedName() asks this function for the name of a node's
// linked property. SetPropertyNameFunction() replaces it.
ZFCurveNode::PropertyNameFunction gPropertyName = LinkedPropertyName;

// CreateForDataType() names component children from this table and GetTRSCurves() looks them up
// through it, so both sides must keep the same names in the same order.
const char* const kComponentNames[] = {"X", "Y", "Z"};
constexpr int kMaxComponentChildren = 20;

bool IsOneOf(const ZDataType* type, const char* const* names, int count)
{
    for (int i = 0; i < count; ++i)
        if (ZFCurveNodeTypeIs(type, names[i])) return true;
    return false;
}

// The longest path element a search takes, terminator included: a longer one finds nothing.
constexpr size_t kPathElementRoom = 1024;

// One element of a path, looked at once per search rather than once per node: the effective
// name ignoring case, or for "T", "R" and "S" the local transform type of that letter.
struct PathElement
{
    // A letter folded as strcasecmp folds it; other bytes, whose folding depends on the locale,
    // are left to strcasecmp.
    VYX_UNTRACED static int Fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
    // A cheap test on first bytes that spares most calls of strcasecmp. The argument b must
    // already be folded, while a is raw. With b = 'x', a = 'X' passes and a = 'Y' is rejected. If
    // either byte is 0x80 or above the answer is true, which leaves the decision to strcasecmp.
    VYX_UNTRACED static bool MayMatch(int a, int b)
    {
        return ((a | b) & 0x80) != 0 || Fold(static_cast<unsigned char>(a)) == b;
    }

    // Keeps only the pointer to the text, so the text must outlive the element. FindByPath() meets
    // this by using each element within one expression.
    explicit PathElement(const char* text) : mText(text), mFirst(Fold(static_cast<unsigned char>(text[0])))
    {
        // Only a single capital letter selects a transform type. "T" also matches a "Lcl
        // Translation" node under another name, while "t" or "Tx" match by name alone.
        if (text[0] != '\0' && text[1] == '\0')
        {
            if (text[0] == 'T') mTypeName = "Lcl Translation";
            else if (text[0] == 'R') mTypeName = "Lcl Rotation";
            else if (text[0] == 'S') mTypeName = "Lcl Scaling";
        }
    }
    // The name is tested first and the data type second, so a node matches "R" either by being
    // called "R" or "r" or by being of type "Lcl Rotation", whatever its name.
    bool Matches(const ZFCurveNode* child) const
    {
        const char* name = child->GetName();
        if (MayMatch(static_cast<unsigned char>(name[0]), mFirst) && strcasecmp(name, mText) == 0) return true;
        return mTypeName && ZFCurveNodeTypeIs(child->GetDataType(), mTypeName);
    }

    const char* mText;
    int mFirst;
    const char* mTypeName = nullptr;
};

} // namespace

// Each child, then its subtree, in order. Reads the children arrays directly: a search of a take
// runs through hundreds of channels, and the calls per child cost as much as the name test.
struct ZFCurveNodePathSearch
{
    // Depth first, and the start node itself is not tested. If the root holds A and B, and A also
    // holds a B, the B under A is returned because A's subtree is finished before the next sibling
    // is looked at.
    static ZFCurveNode* Find(const ZFCurveNode* node, const PathElement& element)
    {
        for (ZFCurveNode* child : node->mChildren)
        {
            if (element.Matches(child)) return child;
            if (ZFCurveNode* hit = Find(child, element)) return hit;
        }
        return nullptr;
    }
};

// ---------------------------------------------------------------- construction

namespace
{
// Most channel nodes have three children (X, Y, Z) or none: room for four at a time.
constexpr int kChildBlock = 4;
} // namespace

// The node starts with its name block pointing at its own mOwnNames member, so an unshared node
// needs no separate allocation for the block. The reference count starts at zero, and mLayer0Node
// points at the node itself, which makes it a layer chain of one.
ZFCurveNode::ZFCurveNode(const char* name, const char* userName, ZDataType* dataType, int layerType,
                         int layerId)
    : mNameBlock(&mOwnNames), mFlags(KFCURVENODE_DEFAULT_FLAGS), mReferenceCount(0), mChildren(kChildBlock),
      mFCurve(nullptr), mTimeWarp(nullptr), mNextLayer(nullptr), mLayer0Node(this), mParent(nullptr),
      mLinks(nullptr), mLayerType(KFCL_NOLAYER), mLayerId(0),
      mChangeCounter(0), mRotationOrder(0), mEvaluationLock(0), mQuaternionInterpolation(false),
      mEvaluatingTimeWarp(false), mPendingState(KFCURVENODE_PENDING_NONE), mCacheState(KFCURVENODE_CACHE_EMPTY),
      mCachedValues{0, 0, 0, 0}, mCachedTime(KTIME_INFINITE)
{
    if (mNameBlock)
    {
        mNameBlock->Assign(name, userName);
        mNameBlock->mDataType = dataType;
    }
    SetLayerType(layerType);
    mLayerId = layerId;
}

// Not a full copy: children, curve, time warp, next layer, parent and layer id start out empty,
// and Clone() adds what it needs afterwards. Names are shared with the source, not duplicated.
// mNameBlock starts null, so if sharing fails it stays null and Create() can detect it.
ZFCurveNode::ZFCurveNode(const ZFCurveNode& source)
    : mNameBlock(nullptr), mFlags(KFCURVENODE_DEFAULT_FLAGS), mReferenceCount(0), mChildren(kChildBlock),
      mFCurve(nullptr), mTimeWarp(nullptr), mNextLayer(nullptr), mLayer0Node(this),
      mParent(nullptr), mLinks(nullptr), mLayerType(KFCL_NOLAYER), mLayerId(0), mChangeCounter(0),
      mRotationOrder(source.mRotationOrder), mEvaluationLock(0),
      mQuaternionInterpolation(source.mQuaternionInterpolation), mEvaluatingTimeWarp(false),
      mPendingState(source.mPendingState), mCacheState(source.mCacheState),
      mCachedValues{source.mCachedValues[0], source.mCachedValues[1], source.mCachedValues[2],
                    source.mCachedValues[3]},
      mCachedTime(source.mCachedTime)
{
    // The new node remembers the node it was made from. If the links cannot be allocated, mLinks
    // stays null, which Create() treats as a failed copy.
    if (Links* links = MakeLinks()) links->mSourceNode = const_cast<ZFCurveNode*>(&source);
    ShareNameBlock(&source);
    SetLayerType(source.mLayerType);
}

ZFCurveNode::~ZFCurveNode()
{
    StructureChanged();
    // Must come before the links are freed, since the callback record hangs from them. At this
    // point the node still has its names, children and curve for a callback to look at.
    NotifyChange(KFCURVENODE_CHANGE_DESTROY);
    if (mLinks)
    {
        ZDelete(mLinks->mCallbacks);
        ZDelete(mLinks);
        mLinks = nullptr;
    }
    Clear();
    if (mParent)
    {
        // A node deleted directly, not through its parent, takes itself out of the parent's array,
        // so the parent keeps no pointer to freed memory. Clear() and Delete() reset the parent of
        // owned children first, which skips this search.
        int index = mParent->mChildren.Find(this);
        if (index >= 0) mParent->mChildren.RemoveAt(index);
        mParent = nullptr;
    }
    ReleaseNameBlock();
}

ZFCurveNode* ZFCurveNode::Create(const char* name, ZDataType* dataType, int layerType, int layerId)
{
    // A time warp node gets an empty user name; for other types the user name starts equal to the
    // name.
    const char* userName = ZFCurveNodeTypeIs(dataType, "TimeWarp") ? "" : name;
    ZFCurveNode* node = new ZFCurveNode(name, userName, dataType, layerType, layerId);
    if (node && !node->mNameBlock)
    {
        delete node;
        return nullptr;
    }
    return node;
}

// Takes the node's memory from the block when there is one with room, and otherwise falls back to
// a single allocation with layer id 0. The caller gets the same kind of node either way and
// deletes it the same way.
ZFCurveNode* ZFCurveNode::Create(ZFCurveBlock* block, const char* name, ZDataType* dataType, int layerType)
{
    void* slot = block ? block->Take(sizeof(ZFCurveNode)) : nullptr;
    if (!slot) return Create(name, dataType, layerType, 0);
    const char* userName = ZFCurveNodeTypeIs(dataType, "TimeWarp") ? "" : name;
    ZFCurveNode* node = new (slot) ZFCurveNode(name, userName, dataType, layerType, 0);
    if (!node->mNameBlock)
    {
        delete node;
        return nullptr;
    }
    return node;
}

// Being noexcept, this makes a new expression yield null without running the constructor when
// memory runs out. That is why the callers test the result of new instead of catching an
// exception.
void* ZFCurveNode::operator new(size_t size) noexcept
{
    return ZFCurveBlock::AllocateSingle(size);
}

// Plain delete is used both on nodes from a block slot and on nodes allocated singly, so both
// kinds are released through this one call.
void ZFCurveNode::operator delete(void* object) noexcept
{
    ZFCurveBlock::Release(object);
}

ZFCurveNode* ZFCurveNode::Create(const char* name, const char* dataTypeName, int layerType, int layerId)
{
    return Create(name, dataTypeName ? ZDataType::FindByName(dataTypeName) : nullptr, layerType, layerId);
}

ZFCurveNode* ZFCurveNode::Create(const ZFCurveNode& source)
{
    ZFCurveNode* node = new ZFCurveNode(source);
    // Two allocations can fail inside the copy constructor, which has no way to report it: the
    // shared name block and the links to the source. Either one missing makes the copy unusable,
    // so it is deleted here.
    if (node && (!node->mNameBlock || !node->mLinks))
    {
        delete node;
        return nullptr;
    }
    return node;
}

// Picks the layer type from the data type: rotations get KFCL_EULER_XYZ, scalings KFCL_MULT, the
// rest, a null type included, KFCL_ADD. A type with more than one component also gets one child
// per component, without curves. Three components give X, Y and Z; a single one gives no children.
ZFCurveNode* ZFCurveNode::CreateForDataType(ZDataType* dataType, const char* name)
{
    static const char* const kRotation[] = {"Rotation", "Lcl Rotation", "Matrix Rotation"};
    static const char* const kScaling[] = {"Scaling", "Lcl Scaling", "Matrix Scaling", "Scaling UV"};
    int layerType = KFCL_ADD;
    if (IsOneOf(dataType, kRotation, 3))
        layerType = KFCL_EULER_XYZ;
    else if (IsOneOf(dataType, kScaling, 4))
        layerType = KFCL_MULT;
    ZFCurveNode* node = Create(name, dataType, layerType, 0);
    if (!node || !dataType) return node;
    int components = dataType->GetComponentCount();
    if (components > 1)
    {
        // Caps the number of children: a type reporting 25 components gets 20.
        if (components > kMaxComponentChildren) components = kMaxComponentChildren;
        for (int i = 0; i < components; ++i)
        {
            // Components past the third have no name of their own and share a single space. A type
            // with four components gives "X", "Y", "Z" and " ".
            const char* childName = i < 3 ? kComponentNames[i] : " ";
            // The cast picks the overload taking a ZDataType*. A bare nullptr would fit the
            // overload taking a type name equally well and would not compile.
            ZFCurveNode* child = Create(childName, static_cast<ZDataType*>(nullptr), KFCL_NOLAYER, 0);
            if (!child || node->Add(child) < 0)
            {
                // Either the child is null, for which delete does nothing, or it was not added and
                // node does not own it. Deleting node then takes along the children added so far.
                delete child;
                delete node;
                return nullptr;
            }
        }
    }
    return node;
}

// ---------------------------------------------------------------- name block

ZFCurveNode::NameBlock::~NameBlock()
{
    FreeUserName();
    FreeName();
}

void ZFCurveNode::NameBlock::Assign(const char* name, const char* userName)
{
    if (!name) name = "";
    if (!userName) userName = "";
    // Text that lies in this block would be freed or overwritten below before it is read. Both
    // names are copied out first; the copies are not in the block, so the nested call does not
    // come through here again.
    if (IsOwnText(name) || IsOwnText(userName))
    {
        const ZString nameCopy(name), userNameCopy(userName);
        Assign(nameCopy.Buffer(), userNameCopy.Buffer());
        return;
    }
    // The user name may just point at mName, so it is reset before the name it borrows goes away.
    FreeUserName();
    FreeName();
    const size_t length = std::strlen(name);
    // Strictly less than the buffer size leaves a byte for the terminator: a buffer of N bytes
    // holds up to N - 1 characters inline, and longer names go to the heap.
    mName = length < sizeof mInline ? mInline : static_cast<char*>(ZMalloc(length + 1));
    if (mName) std::memcpy(mName, name, length + 1);
    AssignUserName(userName);
}

// The user name is stored in one of three ways: null when empty, an alias of mName when both texts
// are equal, or a heap copy of its own. mUserNameOwned is set only for the heap copy, which tells
// FreeUserName() whether there is anything to free.
void ZFCurveNode::NameBlock::AssignUserName(const char* userName)
{
    if (!userName) userName = "";
    // Passing back the pointer already held would otherwise free the text and then read it.
    if (userName == mUserName) return;
    FreeUserName();
    if (std::strcmp(userName, Name()) == 0)
        mUserName = mName;
    else if (userName[0] != '\0')
    {
        const size_t length = std::strlen(userName);
        char* text = static_cast<char*>(ZMalloc(length + 1));
        if (text) std::memcpy(text, userName, length + 1);
        // When the allocation fails this stores null and the owned flag stays false, so the block
        // is left in the same state as with an empty user name.
        mUserName = text;
        mUserNameOwned = text != nullptr;
    }
}

void ZFCurveNode::NameBlock::FreeName()
{
    // mInline is part of the block itself and must not reach ZFree.
    if (mName && mName != mInline) ZFree(mName);
    mName = nullptr;
}

void ZFCurveNode::NameBlock::FreeUserName()
{
    if (mUserNameOwned) ZFree(mUserName);
    mUserName = nullptr;
    mUserNameOwned = false;
}

// Drops this node's hold on its names. A heap block is deleted when its share count reaches zero,
// so other nodes sharing it keep their names. Afterwards the node has no name block at all.
void ZFCurveNode::ReleaseNameBlock()
{
    // The node's own block goes with the node.
    if (mNameBlock != &mOwnNames && mNameBlock && --mNameBlock->mShareCount <= 0) ZDelete(mNameBlock);
    mNameBlock = nullptr;
}

// Names stored inside the node cannot be shared, since they would vanish with it. The first
// request moves the node over to a heap block with the same names, type and property, and later
// requests return that block. It changes mNameBlock although the method is const.
ZFCurveNode::NameBlock* ZFCurveNode::SharableNameBlock() const
{
    if (mNameBlock != &mOwnNames) return mNameBlock;
    NameBlock* block = ZNew<NameBlock>();
    if (!block) return nullptr;
    block->Assign(mOwnNames.Name(), mOwnNames.UserName());
    block->mDataType = mOwnNames.mDataType;
    block->mProperty = mOwnNames.mProperty;
    mNameBlock = block;
    return block;
}

// Makes this node use the source's name block, so a later change of user name or linked property
// on one shows on both. A null source just drops the names. Nothing happens if the two already
// share a block.
void ZFCurveNode::ShareNameBlock(const ZFCurveNode* source)
{
    if (source == this) return;
    NameBlock* block = source ? source->SharableNameBlock() : nullptr;
    if (source && !block) return; // out of memory: the node keeps what it has
    if (block == mNameBlock && block) return;
    if (block) ++block->mShareCount;
    // Has to be noted before ReleaseNameBlock(), which sets mNameBlock to null and so loses the
    // answer.
    const bool wasOwn = mNameBlock == &mOwnNames;
    ReleaseNameBlock();
    if (wasOwn)
    {
        // The inline names are no longer used once the node points at a shared block, so their
        // text and pointers are dropped.
        mOwnNames.Assign("", "");
        mOwnNames.mDataType = nullptr;
        mOwnNames.mProperty = nullptr;
    }
    mNameBlock = block;
    StructureChanged();
}

// Gives up one hold on a node and deletes it when none is left. A node whose count was still zero
// drops to -1 and is deleted as well.
void ZFCurveNode::ReleaseReference(ZFCurveNode* node)
{
    if (node && --node->mReferenceCount <= 0) delete node;
}

// ---------------------------------------------------------------- children

void ZFCurveNode::Clear()
{
    StructureChanged();
    // The time warp goes first: it may be one of this node's own descendants.
    ZFCurveNode* warp = mTimeWarp;
    // The member is cleared before the release, so nothing run by the warp's destructor finds a
    // pointer to a half-destroyed node here. If the warp is a child, its destructor may also
    // shorten mChildren, which is why the loops start afterwards.
    mTimeWarp = nullptr;
    ReleaseReference(warp);
    // A node that does not own its children only empties the array; the children themselves live
    // on.
    if (AreChildrenNotOwned())
    {
        for (int i = mChildren.GetCount() - 1; i >= 0; --i)
            Remove(i);
    }
    else
    {
        // Last child first: each comes off the end, so nothing is searched or moved. The count is
        // read again each time: a deleted child may release a time warp that is a sibling.
        for (int i = mChildren.GetCount() - 1; i >= 0; i = mChildren.GetCount() - 1)
        {
            ZFCurveNode* child = mChildren[i];
            // With its parent cleared, the child's destructor does not search this node's array
            // for itself.
            child->SetParent(nullptr);
            mChildren.RemoveAt(i);
            // A child that other nodes hold as their time warp lives until the last of them lets go.
            if (child->mReferenceCount <= 0) delete child;
        }
    }
    mChildren.Clear();
    if (mFCurve)
    {
        ZFCurve::Destroy(mFCurve);
        mFCurve = nullptr;
    }
    // Letting go of the next layer can delete it, and its own destructor then releases the layer
    // after it, so a chain held only by its predecessors goes down link by link.
    ZFCurveNode* next = mNextLayer;
    mNextLayer = nullptr;
    ReleaseReference(next);
    mLayer0Node = this;
}

int ZFCurveNode::Add(ZFCurveNode* node)
{
    if (!node) return -1;
    // Past a few blocks the room doubles: a root of thousands of channels is filled in O(n).
    const int count = mChildren.GetCount();
    // The upper limit keeps the doubled value inside a signed int: 536870912 doubles to
    // 1073741824. Doubling starts at 16 children, so 16 becomes 32 and then 64; smaller nodes keep
    // growing one block of four at a time.
    if (count == mChildren.GetCapacity() && count >= 4 * kChildBlock && count <= (1 << 29))
        mChildren.SetCapacity(count * 2); // when this fails, Add still tries one block more
    int index = mChildren.Add(node);
    // The parent is set only after the array took the node, and only if this node owns its
    // children. On failure the node is untouched and still belongs to the caller.
    if (index >= 0 && !AreChildrenNotOwned()) node->SetParent(this);
    StructureChanged();
    return index;
}

// Detaches the child without deleting it, so whoever calls this takes over the node. An index out
// of range is ignored.
void ZFCurveNode::Remove(int index)
{
    if (!mChildren.IsValidIndex(index)) return;
    ZFCurveNode* child = mChildren[index];
    if (!AreChildrenNotOwned()) child->SetParent(nullptr);
    mChildren.RemoveAt(index);
    StructureChanged();
}

void ZFCurveNode::Delete(int index)
{
    if (!mChildren.IsValidIndex(index)) return;
    // Fetched before Remove(), because afterwards the index refers to the next child or to
    // nothing.
    ZFCurveNode* child = mChildren[index];
    Remove(index);
    // A child that other nodes hold as their time warp lives until the last of them lets go.
    if (child->mReferenceCount <= 0) delete child;
}

int ZFCurveNode::GetCount() const
{
    return mChildren.GetCount();
}

// An index out of range gives null instead of reading past the array; ChildKeyCountWithLayers()
// relies on this for layers that have fewer children.
ZFCurveNode* ZFCurveNode::Get(int index) const
{
    return mChildren.IsValidIndex(index) ? mChildren[index] : nullptr;
}

// The node itself does not count as its own child. With recursive set, the whole subtree is
// searched depth first.
bool ZFCurveNode::IsChild(const ZFCurveNode* node, bool recursive) const
{
    for (int i = 0; i < mChildren.GetCount(); ++i)
    {
        if (mChildren[i] == node) return true;
        if (recursive && mChildren[i]->IsChild(node, true)) return true;
    }
    return false;
}

// Compares type pointers, not type names. A null argument therefore finds the first child that has
// no type.
ZFCurveNode* ZFCurveNode::FindByDataType(const ZDataType* dataType) const
{
    for (int i = 0; i < mChildren.GetCount(); ++i)
        if (mChildren[i]->GetDataType() == dataType) return mChildren[i];
    return nullptr;
}

int ZFCurveNode::GetIndex(const ZFCurveNode* node) const
{
    return mChildren.Find(const_cast<ZFCurveNode*>(node));
}

// Ignores case and returns the first match. A null name and a name not found both give -1.
int ZFCurveNode::FindIndex(const char* name) const
{
    if (!name) return -1;
    for (int i = 0; i < mChildren.GetCount(); ++i)
        if (strcasecmp(mChildren[i]->GetName(), name) == 0) return i;
    return -1;
}

// Sets only the back pointer. The children array of either parent is left to the caller, which is
// why Add() and Remove() change both.
void ZFCurveNode::SetParent(ZFCurveNode* parent)
{
    mParent = parent;
}

ZFCurveNode* ZFCurveNode::GetParent() const
{
    return mParent;
}

// Inserts before the first child whose name is not smaller, ignoring case, so the children must
// already be in that order. Adding "b" to "a", "B", "c" puts it at index 1, ahead of the equal
// "B".
int ZFCurveNode::AddSorted(ZFCurveNode* node)
{
    if (!node) return -1;
    StructureChanged();
    const char* name = node->GetName();
    for (int i = 0; i < mChildren.GetCount(); ++i)
        if (strcasecmp(name, mChildren[i]->GetName()) <= 0) return mChildren.InsertAt(i, node);
    return mChildren.Add(node);
}

// ---------------------------------------------------------------- names

void ZFCurveNode::SetPropertyNameFunction(PropertyNameFunction function)
{
    // A null argument puts the default back, so the pointer stays callable.
    gPropertyName = function ? function : LinkedPropertyName;
    StructureChanged();
}

// The hook's answer wins. Only when it returns null does the name stored in the block apply.
const char* ZFCurveNode::GetLinkedName() const
{
    if (gPropertyName)
    {
        const char* name = gPropertyName(mNameBlock->mProperty);
        if (name) return name;
    }
    return mNameBlock->Name();
}

const char* ZFCurveNode::GetUserName() const
{
    return mNameBlock ? mNameBlock->UserName() : "";
}

// The text lives in the name block, so every node sharing that block sees the new user name.
void ZFCurveNode::SetUserName(const char* userName)
{
    if (mNameBlock) mNameBlock->AssignUserName(userName);
}

ZDataType* ZFCurveNode::GetDataType() const
{
    return mNameBlock ? mNameBlock->mDataType : nullptr;
}

const char* ZFCurveNode::GetDataTypeName() const
{
    const ZDataType* type = GetDataType();
    return type && type->GetName() ? type->GetName() : "";
}

ZProperty* ZFCurveNode::GetLinkedProperty() const
{
    return mNameBlock ? mNameBlock->mProperty : nullptr;
}

void ZFCurveNode::SetLinkedProperty(ZProperty* property)
{
    if (mNameBlock) mNameBlock->mProperty = property;
    StructureChanged();
}

// Each path element is searched in the whole subtree below the previous match, not just among
// direct children, so "Arm/X" also finds an X several levels under Arm. The first match for an
// element is final: if the rest of the path is not found below it, no second Arm is tried.
ZFCurveNode* ZFCurveNode::FindByPath(const char* path) const
{
    if (!path) return nullptr;
    const ZFCurveNode* current = this;
    const char* element = path;
    char buffer[kPathElementRoom];
    for (;;)
    {
        const char* slash = std::strchr(element, '/');
        size_t length = slash ? static_cast<size_t>(slash - element) : std::strlen(element);
        // An element of 1023 characters still fits with its terminator; one of 1024 ends the
        // search with null.
        if (length >= sizeof(buffer)) return nullptr;
        if (!slash) return ZFCurveNodePathSearch::Find(current, PathElement(element)); // the last element needs no copy
        // The path belongs to the caller and cannot be cut at the slash, so the element is copied
        // out to get a terminator. Two slashes in a row, or one at the start, give an empty
        // element, which matches only a node with an empty name.
        std::memcpy(buffer, element, length);
        buffer[length] = '\0';
        ZFCurveNode* match = ZFCurveNodePathSearch::Find(current, PathElement(buffer));
        if (!match) return nullptr;
        current = match;
        element = slash + 1;
    }
}

ZFCurveNode* ZFCurveNode::FindByDataTypeRecursive(const ZDataType* dataType) const
{
    for (int i = 0; i < mChildren.GetCount(); ++i)
    {
        if (mChildren[i]->GetDataType() == dataType) return mChildren[i];
        if (ZFCurveNode* hit = mChildren[i]->FindByDataTypeRecursive(dataType)) return hit;
    }
    return nullptr;
}

// Looks among direct children only. An existing child keeps its curve and gets a new one only if
// it has none. If the curve cannot be created, the child is still returned, without a curve.
ZFCurveNode* ZFCurveNode::FindOrCreate(const char* name, bool withCurve)
{
    int index = FindIndex(name);
    ZFCurveNode* child = index >= 0 ? mChildren[index] : nullptr;
    if (!child) return AddNew(name, withCurve);
    if (withCurve && !child->mFCurve)
    {
        ZFCurve* curve = ZFCurve::Create();
        if (curve) child->SetFCurve(curve);
    }
    return child;
}

// The new child uses the same text for name and user name and has no data type. Null means the
// node could not be made or added; a missing curve alone does not make the call fail.
ZFCurveNode* ZFCurveNode::AddNew(const char* name, bool withCurve)
{
    ZFCurveNode* child = new ZFCurveNode(name, name, nullptr, KFCL_NOLAYER, 0);
    if (!child || !child->mNameBlock || Add(child) < 0)
    {
        delete child;
        return nullptr;
    }
    if (withCurve)
    {
        ZFCurve* curve = ZFCurve::Create();
        if (curve) child->SetFCurve(curve);
    }
    return child;
}

// ---------------------------------------------------------------- name index

namespace
{
// Hash of the name with ASCII letters folded: names strcasecmp finds equal share it.
uint32_t FoldedHash(const char* name)
{
    uint32_t h = 2166136261u;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c)
        h = (h ^ static_cast<uint32_t>(PathElement::Fold(*c))) * 16777619u;
    return h;
}

// A name the set answers for: one element, ASCII only, not one of the transform letters (which
// also match by type) and short enough for the search to take.
bool SetAnswers(const char* name)
{
    // FindByPath() can match these three letters by data type, which a set of names knows nothing
    // about. Lower case letters match by name only and so stay in the set.
    if ((name[0] == 'T' || name[0] == 'R' || name[0] == 'S') && name[1] == '\0') return false;
    size_t length = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c, ++length)
        if (*c == '/' || *c >= 0x80) return false;
    return length < kPathElementRoom;
}
} // namespace

// Rebuilds the set from scratch. The root's own name is left out, because FindByPath() never tests
// the node it starts from.
void ZFCurveNodeNameIndex::Gather()
{
    mSlots.Clear();
    mCount = 0;
    mSearchOnly = false;
    for (int i = 0; mRoot && i < mRoot->GetCount(); ++i) Added(mRoot->Get(i));
    mStamp = ZFCurveNode::GetStructureStamp();
}

// Adds a node and its whole subtree, then takes over the current structure stamp. From then on the
// set counts as up to date, so this is to be called right after the node joined the tree, before
// other structural changes that it would hide.
void ZFCurveNodeNameIndex::Added(const ZFCurveNode* node)
{
    if (!node || mSearchOnly) return;
    Insert(node);
    for (int i = 0; i < node->GetCount(); ++i) Added(node->Get(i));
    mStamp = ZFCurveNode::GetStructureStamp();
}

// Open addressing with linear probing: a name goes into the first empty slot at or after its hash
// position. Only exact duplicates are dropped, so the many "X" channels of a take use one slot,
// while "X" and "x" use two.
void ZFCurveNodeNameIndex::Insert(const ZFCurveNode* node)
{
    const char* name = node->GetName();
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c)
        if (*c >= 0x80) mSearchOnly = true; // strcasecmp may fold it onto an ASCII letter
    if (mSearchOnly) return;
    // Keeps the table at most half full, which ensures that every probe run ends at an empty slot.
    // With 64 slots the 33rd name triggers growth, since 33 * 2 is greater than 64.
    if ((mCount + 1) * 2 > mSlots.GetCount()) Grow();
    if (mSearchOnly) return;
    // Masking works as a modulo only because the slot count is a power of two, as Grow() makes it.
    const uint32_t mask = static_cast<uint32_t>(mSlots.GetCount() - 1);
    for (uint32_t at = FoldedHash(name) & mask;; at = (at + 1) & mask)
    {
        const ZFCurveNode*& slot = mSlots[static_cast<int>(at)];
        if (!slot)
        {
            slot = node;
            ++mCount;
            return;
        }
        if (std::strcmp(slot->GetName(), name) == 0) return;
    }
}

void ZFCurveNodeNameIndex::Grow()
{
    ZDynamicArrayTemplate<const ZFCurveNode*> old{0};
    old.Swap(mSlots);
    // Starts at 64 and doubles, so the size stays a power of two.
    const int size = old.GetCount() > 0 ? old.GetCount() * 2 : 64;
    if (mSlots.SetCount(size) < 0)
    {
        // Without memory for the table the set gives up, and Finds() answers through FindByPath()
        // until the next Gather().
        mSearchOnly = true;
        return;
    }
    for (int i = 0; i < size; ++i) mSlots[i] = nullptr;
    // Insert() counts each name again as it is put back. The new table starts at most a quarter
    // full, so these calls do not grow it again.
    mCount = 0;
    for (const ZFCurveNode* node : old)
        if (node) Insert(node);
}

// Gives the same answer as FindByPath(name) != nullptr, mostly without walking the tree. The set
// is rebuilt on the first question after the structure stamp has moved.
bool ZFCurveNodeNameIndex::Finds(const char* name)
{
    if (!mRoot || !name) return false;
    if (mStamp != ZFCurveNode::GetStructureStamp()) Gather();
    if (mSearchOnly || !SetAnswers(name)) return mRoot->FindByPath(name) != nullptr;
    // No slots means no names were gathered. Returning here also keeps the mask below from being
    // computed from a size of zero.
    if (mSlots.GetCount() == 0) return false;
    const int first = PathElement::Fold(static_cast<unsigned char>(name[0]));
    const uint32_t mask = static_cast<uint32_t>(mSlots.GetCount() - 1);
    for (uint32_t at = FoldedHash(name) & mask;; at = (at + 1) & mask)
    {
        const ZFCurveNode* slot = mSlots[static_cast<int>(at)];
        if (!slot) return false;
        // The search's own test of a node's name.
        const char* held = slot->GetName();
        if (PathElement::MayMatch(static_cast<unsigned char>(held[0]), first) && strcasecmp(held, name) == 0) return true;
    }
}

// Fills up to three arrays of three curve pointers, ordered X, Y, Z, and returns true only if all
// nine curves exist. Missing curves are written as null. A null array is skipped, but its curves
// still count towards the result.
bool ZFCurveNode::GetTRSCurves(ZFCurve** t, ZFCurve** r, ZFCurve** s) const
{
    static const char* const kPaths[] = {"T", "R", "S"};
    static const char* const kTypes[] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};
    ZFCurve** outs[] = {t, r, s};
    bool all = true;
    for (int k = 0; k < 3; ++k)
    {
        const ZFCurveNode* node = FindByPath(kPaths[k]);
        // The path search already accepts the type by its name; this second attempt compares the
        // registered type object instead.
        if (!node) node = FindByDataTypeRecursive(ZDataType::FindByName(kTypes[k]));
        for (int c = 0; c < 3; ++c)
        {
            const ZFCurveNode* child = nullptr;
            if (node)
            {
                int index = node->FindIndex(kComponentNames[c]);
                child = index >= 0 ? node->Get(index) : nullptr;
            }
            ZFCurve* curve = child ? child->mFCurve : nullptr;
            if (outs[k]) outs[k][c] = curve;
            all = all && curve;
        }
    }
    return all;
}

void ZFCurveNode::RemoveChild(ZFCurveNode* node)
{
    if (!node) return;
    int index = mChildren.Find(node);
    if (index >= 0)
    {
        if (!AreChildrenNotOwned()) node->SetParent(nullptr);
        mChildren.RemoveAt(index);
        StructureChanged();
    }
    delete node;
}

// ---------------------------------------------------------------- curves

ZFCurve* ZFCurveNode::SetFCurve(ZFCurve* curve, bool destroyOld)
{
    // Setting the curve already held changes nothing and sends no notification. Null comes back,
    // so the caller does not take over a curve still in use.
    if (curve == mFCurve) return nullptr;
    ZFCurve* old = mFCurve;
    mFCurve = curve;
    StructureChanged();
    if (destroyOld && old)
    {
        // The old curve goes before the notification, so callbacks find only the new one. Without
        // destroyOld the old curve is returned and belongs to the caller.
        ZFCurve::Destroy(old);
        old = nullptr;
    }
    NotifyChange(KFCURVENODE_CHANGE_FCURVE);
    return old;
}

// Unlike SetFCurve(), this notifies even when the same curve is passed again, and it never hands
// back the old one.
void ZFCurveNode::ReplaceFCurve(ZFCurve* curve)
{
    if (curve != mFCurve && mFCurve) ZFCurve::Destroy(mFCurve);
    mFCurve = curve;
    StructureChanged();
    NotifyChange(KFCURVENODE_CHANGE_FCURVE);
}

// Only leaves receive curves. A node with children passes the call on and is not given a curve
// itself, which matches what HasAllLeafCurves() checks.
void ZFCurveNode::CreateMissingCurves()
{
    if (mChildren.GetCount() == 0)
    {
        if (!mFCurve)
        {
            if (ZFCurve* curve = ZFCurve::Create()) SetFCurve(curve);
        }
        return;
    }
    for (int i = 0; i < mChildren.GetCount(); ++i)
        mChildren[i]->CreateMissingCurves();
}

bool ZFCurveNode::HasAllLeafCurves() const
{
    if (mChildren.GetCount() == 0) return mFCurve != nullptr;
    for (int i = 0; i < mChildren.GetCount(); ++i)
        if (!mChildren[i]->HasAllLeafCurves()) return false;
    return true;
}

// Builds a node with names of its own and no link to a source, from plain values, so that both
// Clone() and a snapshot can use it. Children and curve are left for the caller to add.
ZFCurveNode* ZFCurveNode::MakeUnlinkedCopy(const char* name, const char* userName, ZDataType* dataType,
                                           int layerType, int layerId, int evaluationLock,
                                           bool quaternionInterpolation, int rotationOrder, bool marked,
                                           ZFCurveBlock* block)
{
    void* slot = block ? block->Take(sizeof(ZFCurveNode)) : nullptr;
    ZFCurveNode* node = slot ? new (slot) ZFCurveNode(name, userName, dataType, layerType, layerId)
                             : new ZFCurveNode(name, userName, dataType, layerType, layerId);
    if (node && !node->mNameBlock)
    {
        delete node;
        return nullptr;
    }
    if (!node) return nullptr;
    node->mEvaluationLock = evaluationLock;
    node->mQuaternionInterpolation = quaternionInterpolation;
    StructureChanged();
    node->mRotationOrder = rotationOrder;
    node->SetFlagBit(KFCURVENODE_MARKED, marked);
    return node;
}

// Meant for a freshly made node without a curve: mFCurve is overwritten directly, with no
// destruction of an old curve and no notification. Without withKeys the new curve keeps its
// initial settings, as nothing is copied from the source.
bool ZFCurveNode::TakeCurveCopy(const ZFCurve& source, bool withKeys, ZFCurveBlock* block)
{
    ZFCurve* curve = ZFCurve::Create(block);
    if (!curve) return false;
    if (withKeys) curve->CopyFrom(source, true);
    mFCurve = curve;
    StructureChanged();
    return true;
}

// Copies the node and its subtree, but not its time warp or next layer. With asCopy each new node
// shares names with its original and records it as source; otherwise the copies stand alone. Any
// failure deletes what was built and returns null.
ZFCurveNode* ZFCurveNode::Clone(bool asCopy, bool withKeys, bool withEmptyCurves, int layerId) const
{
    // A layerId of -1 keeps each node's own id. The original argument is passed down the
    // recursion, so every child resolves it for itself.
    int id = layerId == -1 ? mLayerId : layerId;
    ZFCurveNode* node = asCopy ? Create(*this)
                               : MakeUnlinkedCopy(GetName(), GetUserName(), GetDataType(), mLayerType, id,
                                                  mEvaluationLock, mQuaternionInterpolation, mRotationOrder,
                                                  IsMarked());
    if (!node) return nullptr;
    node->mLayerId = id;
    // A copy meant for a higher layer points at the original's base layer. With id 0 it remains
    // its own base.
    if (id != 0) node->mLayer0Node = mLayer0Node;
    if (mFCurve && (withKeys || withEmptyCurves) && !node->TakeCurveCopy(*mFCurve, withKeys))
    {
        delete node;
        return nullptr;
    }
    for (int i = 0; i < mChildren.GetCount(); ++i)
    {
        ZFCurveNode* child = mChildren[i]->Clone(asCopy, withKeys, withEmptyCurves, layerId);
        if (!child || node->Add(child) < 0)
        {
            delete child;
            delete node;
            return nullptr;
        }
    }
    return node;
}

// ---------------------------------------------------------------- snapshots

namespace
{
constexpr int kMaxSnapshotRecords = 256;

// Appends the text with its terminator to the pool and moves the pool pointer past it. There is no
// bounds check, so Measure() must have counted the same texts.
char* CopySnapshotText(char*& pool, const char* text)
{
    const size_t length = std::strlen(text) + 1;
    char* copy = pool;
    std::memcpy(copy, text, length);
    pool += length;
    return copy;
}

} // namespace

// First pass: counts the records and text bytes, and refuses a tree that a snapshot cannot hold,
// which means time warps, further layers, non-zero layer ids, keys or more than 256 nodes. After a
// false result the counts are only partial.
bool ZFCurveNodeSnapshot::Measure(const ZFCurveNode* node, int& records, size_t& text)
{
    if (!node || node->mTimeWarp || node->mNextLayer || node->mLayerId != 0) return false;
    if (++records > kMaxSnapshotRecords) return false;
    if (node->mFCurve && node->mFCurve->KeyGetCount() != 0) return false;
    // The 2 covers the terminators of both names. For "X" with user name "X" this adds 4 bytes,
    // which is what Fill() writes.
    text += std::strlen(node->GetName()) + std::strlen(node->GetUserName()) + 2;
    // The children Clone() copies.
    for (int i = 0; i < node->mChildren.GetCount(); ++i)
        if (!Measure(node->mChildren[i], records, text)) return false;
    return true;
}

// Writes the subtree in the order parent, then each child with its own subtree, and returns the
// index after the last record. The walk has to match Measure(), which sized the block.
int ZFCurveNodeSnapshot::Fill(const ZFCurveNode* node, Record* records, int index, char*& pool)
{
    Record& r = records[index];
    r = Record{};
    r.mName = CopySnapshotText(pool, node->GetName());
    r.mUserName = CopySnapshotText(pool, node->GetUserName());
    r.mDataType = node->GetDataType();
    if (const ZFCurve* curve = node->mFCurve)
    {
        // What CopyFrom() takes of a curve without keys.
        r.mHasCurve = true;
        r.mValue = curve->mDefaultValue;
        std::memcpy(r.mColor, curve->mColor, sizeof r.mColor);
        r.mTag = curve->mTag;
        r.mCacheTime = curve->mCacheTime;
        r.mCacheValue = curve->mCacheValue;
        r.mExtrapolation[0] = curve->mPreExtrapolation;
        r.mExtrapolation[1] = curve->mPreExtrapolationCount;
        r.mExtrapolation[2] = curve->mPostExtrapolation;
        r.mExtrapolation[3] = curve->mPostExtrapolationCount;
    }
    r.mLayerType = node->mLayerType;
    r.mEvaluationLock = node->mEvaluationLock;
    r.mRotationOrder = node->mRotationOrder;
    r.mQuaternionInterpolation = node->mQuaternionInterpolation;
    r.mMarked = node->IsMarked();
    r.mChildCount = node->mChildren.GetCount();
    int next = index + 1;
    for (int i = 0; i < r.mChildCount; ++i)
        next = Fill(node->mChildren[i], records, next, pool);
    // Size of the subtree in records, the node included. A parent at index 0 with leaves X, Y and
    // Z has size 4 and its leaves, at 1 to 3, have size 1 each.
    r.mSize = next - index;
    return next;
}

// The reverse of the curve part of Fill(). A setting added to one must be added to the other, with
// the same places in mExtrapolation.
void ZFCurveNodeSnapshot::LoadCurve(const Record& r, ZFCurve& curve)
{
    curve.mDefaultValue = r.mValue;
    std::memcpy(curve.mColor, r.mColor, sizeof curve.mColor);
    curve.mTag = r.mTag;
    curve.mCacheTime = r.mCacheTime;
    curve.mCacheValue = r.mCacheValue;
    curve.mPreExtrapolation = r.mExtrapolation[0];
    curve.mPreExtrapolationCount = r.mExtrapolation[1];
    curve.mPostExtrapolation = r.mExtrapolation[2];
    curve.mPostExtrapolationCount = r.mExtrapolation[3];
}

ZFCurveNodeSnapshot* ZFCurveNodeSnapshot::Take(const ZFCurveNode& root)
{
    int records = 0;
    size_t text = 0;
    if (!Measure(&root, records, text)) return nullptr;
    // One block: the snapshot, its records, then the names.
    const size_t recordsAt = (sizeof(ZFCurveNodeSnapshot) + alignof(Record) - 1) / alignof(Record) * alignof(Record);
    const size_t textAt = recordsAt + sizeof(Record) * static_cast<size_t>(records);
    char* block = static_cast<char*>(ZMalloc(textAt + text));
    if (!block) return nullptr;
    ZFCurveNodeSnapshot* snapshot = ::new (static_cast<void*>(block)) ZFCurveNodeSnapshot();
    snapshot->mRecords = reinterpret_cast<Record*>(block + recordsAt);
    snapshot->mCount = records;
    char* pool = block + textAt;
    Fill(&root, snapshot->mRecords, 0, pool);
    return snapshot;
}

// The object was built in place inside a ZMalloc block, so it is destroyed by hand and then freed.
// That one free also releases the records and names. Trees made by Expand() are unaffected, as
// their nodes copied the text.
void ZFCurveNodeSnapshot::Destroy(ZFCurveNodeSnapshot* snapshot)
{
    if (!snapshot) return;
    snapshot->~ZFCurveNodeSnapshot();
    ZFree(snapshot);
}

ZFCurveNode* ZFCurveNodeSnapshot::Expand() const
{
    if (mCount <= 0) return nullptr;
    // The whole tree in one allocation: its nodes and curves are made and freed together.
    int curves = 0;
    // Counts the curves so the block can be sized exactly. A parent with three animated leaves
    // asks for four node slots and three curve slots.
    for (int i = 0; i < mCount; ++i) curves += mRecords[i].mHasCurve ? 1 : 0;
    const size_t bytes = static_cast<size_t>(mCount) * ZFCurveBlock::SlotBytes(sizeof(ZFCurveNode)) +
                         static_cast<size_t>(curves) * ZFCurveBlock::SlotBytes(sizeof(ZFCurve));
    ZFCurveBlock* block = ZFCurveBlock::Open(bytes);
    // If the block could not be opened, block is null and the nodes are allocated one by one
    // instead.
    ZFCurveNode* root = ExpandAt(0, block);
    if (block) block->Close();
    return root;
}

ZFCurveNode* ZFCurveNodeSnapshot::ExpandAt(int index, ZFCurveBlock* block) const
{
    // As Clone() made the copy: with keys (there are none), layer id 0, no time warp.
    const Record& r = mRecords[index];
    ZFCurveNode* node = ZFCurveNode::MakeUnlinkedCopy(r.mName, r.mUserName, r.mDataType, r.mLayerType, 0,
                                                      r.mEvaluationLock, r.mQuaternionInterpolation,
                                                      r.mRotationOrder, r.mMarked, block);
    if (!node) return nullptr;
    node->mLayerId = 0;
    if (r.mHasCurve)
    {
        // The copy is made as Clone() made it: from a curve of the same settings.
        ZFCurve source;
        LoadCurve(r, source);
        if (!node->TakeCurveCopy(source, true, block))
        {
            delete node;
            return nullptr;
        }
    }
    int child = index + 1;
    // Stepping by the child's size skips its descendants and lands on the next sibling: a child at
    // index 1 with three leaves has size 4, so the next one is at 5.
    for (int i = 0; i < r.mChildCount; ++i, child += mRecords[child].mSize)
    {
        ZFCurveNode* copy = ExpandAt(child, block);
        if (!copy || node->Add(copy) < 0)
        {
            delete copy;
            delete node;
            return nullptr;
        }
    }
    return node;
}

// ---------------------------------------------------------------- values over the tree

int ZFCurveNode::GetChannelCount() const
{
    // Own curve first, then the children in order: the value functions below walk the tree the
    // same way, so position i means the same channel in all of them. The result is the number of
    // doubles their arrays must hold.
    int count = mFCurve ? 1 : 0;
    for (int i = 0; i < mChildren.GetCount(); ++i)
        count += mChildren[i]->GetChannelCount();
    return count;
}

void ZFCurveNode::CollectCurves(ZDynamicArrayTemplate<ZFCurve*>& curves) const
{
    if (mFCurve) curves.Add(mFCurve);
    for (int i = 0; i < mChildren.GetCount(); ++i)
        mChildren[i]->CollectCurves(curves);
}

void ZFCurveNode::CollectCurveNodes(ZDynamicArrayTemplate<ZFCurveNode*>& nodes)
{
    if (mFCurve) nodes.Add(this);
    for (int i = 0; i < mChildren.GetCount(); ++i)
        mChildren[i]->CollectCurveNodes(nodes);
}

// Earlier contents of the array are dropped, unlike in CollectCurves(), which appends.
int ZFCurveNode::GetCurves(ZDynamicArrayTemplate<ZFCurve*>& curves) const
{
    curves.Empty();
    CollectCurves(curves);
    return curves.GetCount();
}

// The mask has one character per direct child, and zero leaves out that child's whole subtree. The
// node's own curve is taken regardless, and a null mask takes everything. With layers, the same
// mask is applied to each member of the chain, so it must cover the one with most children.
void ZFCurveNode::CollectMaskedCurves(ZDynamicArrayTemplate<ZFCurve*>& curves, const char* channelMask,
                                      bool withLayers) const
{
    for (const ZFCurveNode* member = this; member; member = withLayers ? member->mNextLayer : nullptr)
    {
        if (member->mFCurve) curves.Add(member->mFCurve);
        for (int i = 0; i < member->mChildren.GetCount(); ++i)
            if (!channelMask || channelMask[i]) member->mChildren[i]->CollectCurves(curves);
    }
}

// Returns the position after the last value written, which lets the next sibling continue there.
// Three leaves with curves move out by 3.
double* ZFCurveNode::GetDefaultValuesImpl(double* out) const
{
    if (mFCurve) *out++ = mFCurve->GetValue();
    for (int i = 0; i < mChildren.GetCount(); ++i)
        out = mChildren[i]->GetDefaultValuesImpl(out);
    return out;
}

double* ZFCurveNode::GetDefaultValues(double* values) const
{
    return values ? GetDefaultValuesImpl(values) : nullptr;
}

// Reads one value per curve and narrows it to float, so reading it back with GetDefaultValues()
// may differ in the last digits.
const double* ZFCurveNode::SetDefaultValuesImpl(const double* in)
{
    if (mFCurve) mFCurve->SetValue(static_cast<float>(*in++));
    for (int i = 0; i < mChildren.GetCount(); ++i)
        in = mChildren[i]->SetDefaultValuesImpl(in);
    return in;
}

const double* ZFCurveNode::SetDefaultValues(const double* values)
{
    return values ? SetDefaultValuesImpl(values) : nullptr;
}

// The hint pointer is passed by reference, so the step made for one curve carries over to the next
// curve anywhere in the recursion.
double* ZFCurveNode::EvaluateChannelsImpl(double* out, ZTime time, int*& hints) const
{
    if (mFCurve) *out++ = mFCurve->Evaluate(time, ZFCurveNodeNextHint(hints));
    for (int i = 0; i < mChildren.GetCount(); ++i)
        out = mChildren[i]->EvaluateChannelsImpl(out, time, hints);
    return out;
}

double* ZFCurveNode::EvaluateChannels(double* values, ZTime time, int* hints) const
{
    return values ? EvaluateChannelsImpl(values, time, hints) : nullptr;
}

const double* ZFCurveNode::AddKeyToChannelsImpl(ZTime time, const double* in)
{
    if (mFCurve)
    {
        // Every channel gets a cubic key with automatic tangents, zero tangent data and no
        // weighting.
        ZFCurveKey key;
        key.Init();
        key.Set(time, static_cast<float>(*in++), KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0.0f,
                0.0f, KFCURVE_WEIGHTED_NONE, KFCURVE_DEFAULT_WEIGHT_FLOAT, KFCURVE_DEFAULT_WEIGHT_FLOAT);
        mFCurve->KeyAdd(time, key);
    }
    for (int i = 0; i < mChildren.GetCount(); ++i)
        in = mChildren[i]->AddKeyToChannelsImpl(time, in);
    return in;
}

const double* ZFCurveNode::AddKeyToChannels(ZTime time, const double* values)
{
    return values ? AddKeyToChannelsImpl(time, values) : nullptr;
}

// Layers are followed only from the node it is called on; the children are counted without theirs.
int ZFCurveNode::KeyGetCount(bool withLayers) const
{
    int count = mFCurve ? mFCurve->KeyGetCount() : 0;
    for (int i = 0; i < mChildren.GetCount(); ++i)
        count += mChildren[i]->KeyGetCount(false);
    if (withLayers && mNextLayer) count += mNextLayer->KeyGetCount(true);
    return count;
}

int ZFCurveNode::ChildKeyCountWithLayers(int index) const
{
    int count = 0;
    for (const ZFCurveNode* member = this; member; member = member->mNextLayer)
        if (const ZFCurveNode* child = member->Get(index)) count += child->KeyGetCount(false);
    return count;
}

// True only if there is at least one key and each key's interpolation shares a bit with the mask.
// A tree without keys, like a null node, gives false. Here withLayers also applies to the layer
// chains of the children.
bool AllKeysHaveInterpolation(const ZFCurveNode* node, int interpolationMask, bool withLayers)
{
    if (!node) return false;
    bool anyKey = false;
    // Every curve of the tree (and of the chains in it) is visited once.
    struct Walker
    {
        static bool Visit(const ZFCurveNode* n, int mask, bool layers, bool& any)
        {
            for (const ZFCurveNode* member = n; member; member = layers ? member->GetNextLayer() : nullptr)
            {
                if (const ZFCurve* curve = member->GetFCurve())
                {
                    for (int k = 0; k < curve->KeyGetCount(); ++k)
                    {
                        any = true;
                        if ((curve->KeyGetInterpolation(k) & mask) == 0) return false;
                    }
                }
                for (int i = 0; i < member->GetCount(); ++i)
                    if (!Visit(member->Get(i), mask, layers, any)) return false;
            }
            return true;
        }
    };
    return Walker::Visit(node, interpolationMask, withLayers, anyKey) && anyKey;
}

void ZFCurveNode::GetKeyStatistics(int& curveCount, int& keyTotal, int& minimumKeys, int& maximumKeys) const
{
    curveCount = 0;
    keyTotal = 0;
    // Extreme start values, so that the first curve replaces both. Curves with 2, 0 and 5 keys
    // give a minimum of 0 and a maximum of 5; without any curve these start values are what the
    // caller gets.
    minimumKeys = 2147483647;
    maximumKeys = -2147483647 - 1;
    ZDynamicArrayTemplate<ZFCurve*> curves;
    CollectCurves(curves);
    for (int i = 0; i < curves.GetCount(); ++i)
    {
        int n = curves[i]->KeyGetCount();
        ++curveCount;
        keyTotal += n;
        if (n < minimumKeys) minimumKeys = n;
        if (n > maximumKeys) maximumKeys = n;
    }
}

int ZFCurveNode::GetChangeCount() const
{
    int count = mFCurve ? mFCurve->GetChangeCount() : 0;
    for (int i = 0; i < mChildren.GetCount(); ++i)
        count += mChildren[i]->GetChangeCount();
    return count;
}

int ZFCurveNode::GetChangeCountWithLayers() const
{
    int count = 0;
    for (const ZFCurveNode* member = this; member; member = member->mNextLayer)
    {
        ZDynamicArrayTemplate<ZFCurve*> curves;
        member->CollectCurves(curves);
        for (int i = 0; i < curves.GetCount(); ++i)
            count += curves[i]->GetChangeCountLow();
    }
    return count;
}

// Compares the first key of each curve, counting on keys being stored in time order. With first
// keys at times 10 and 4 the one at 4 is returned; on a tie the curve collected first wins. The
// pointer refers to the key inside the curve, not to a copy.
bool ZFCurveNode::GetFirstKey(ZFCurveKey*& key, const char* channelMask, bool withLayers) const
{
    ZDynamicArrayTemplate<ZFCurve*> curves;
    CollectMaskedCurves(curves, channelMask, withLayers);
    key = nullptr;
    for (int i = 0; i < curves.GetCount(); ++i)
    {
        if (curves[i]->KeyGetCount() == 0) continue;
        ZFCurveKey* candidate = curves[i]->KeyGetPtr(0);
        if (!key || candidate->GetTime() < key->GetTime()) key = candidate;
    }
    return key != nullptr;
}

bool ZFCurveNode::GetLastKey(ZFCurveKey*& key, const char* channelMask, bool withLayers) const
{
    ZDynamicArrayTemplate<ZFCurve*> curves;
    CollectMaskedCurves(curves, channelMask, withLayers);
    key = nullptr;
    for (int i = 0; i < curves.GetCount(); ++i)
    {
        int n = curves[i]->KeyGetCount();
        if (n == 0) continue;
        ZFCurveKey* candidate = curves[i]->KeyGetPtr(n - 1);
        if (!key || candidate->GetTime() > key->GetTime()) key = candidate;
    }
    return key != nullptr;
}

// Without keys the result is minus infinity here and plus infinity in GetLastKeyTime(), so a
// caller has to allow for both values.
ZTime ZFCurveNode::GetFirstKeyTime(const char* channelMask, bool withLayers) const
{
    ZFCurveKey* key = nullptr;
    return GetFirstKey(key, channelMask, withLayers) ? key->GetTime() : ZTime(KTIME_MINUS_INFINITE);
}

ZTime ZFCurveNode::GetLastKeyTime(const char* channelMask, bool withLayers) const
{
    ZFCurveKey* key = nullptr;
    return GetLastKey(key, channelMask, withLayers) ? key->GetTime() : ZTime(KTIME_INFINITE);
}

void ZFCurveNode::SetColor(const float* rgb)
{
    if (mFCurve && rgb) mFCurve->SetColor(rgb);
}

const float* ZFCurveNode::GetColor() const
{
    // A node without a curve shows as white.
    static const float kNoCurve[3] = {1.0f, 1.0f, 1.0f};
    return mFCurve ? mFCurve->GetColor() : kNoCurve;
}

void ZFCurveNode::RemoveKeysInRange(ZTime start, ZTime stop)
{
    ZDynamicArrayTemplate<ZFCurve*> curves;
    CollectCurves(curves);
    for (int i = 0; i < curves.GetCount(); ++i)
        curves[i]->KeyRemoveSpan(start, stop);
}

// Looks for one curve whose keys are evenly spaced, no further apart than longestPeriod, and which
// has a cubic key with automatic tangents and zero tangent data. Times 0, 10, 20, 30 pass with a
// limit of 10; 0, 10, 25 do not. Curves with fewer than two keys are skipped.
bool ZFCurveNode::HasUniformSplineCurve(ZTime longestPeriod) const
{
    ZDynamicArrayTemplate<ZFCurve*> curves;
    CollectCurves(curves);
    for (int c = 0; c < curves.GetCount(); ++c)
    {
        const ZFCurve* curve = curves[c];
        int n = curve->KeyGetCount();
        if (n < 2) continue;
        int64_t period = curve->KeyGetTime(1).Get() - curve->KeyGetTime(0).Get();
        bool uniform = period <= longestPeriod.Get();
        for (int k = 2; uniform && k < n; ++k)
            uniform = curve->KeyGetTime(k).Get() - curve->KeyGetTime(k - 1).Get() == period;
        if (!uniform) continue;
        // Starts at the second key, so the interpolation of the first one plays no part.
        for (int k = 1; k < n; ++k)
        {
            if (curve->KeyGetInterpolation(k) == KFCURVE_INTERPOLATION_CUBIC &&
                curve->KeyGetTangentMode(k) == KFCURVE_TANGEANT_AUTO &&
                curve->KeyGetDataFloat(k, 0) == 0.0f && curve->KeyGetDataFloat(k, 1) == 0.0f)
                return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- flags and links

void ZFCurveNode::SetMultiLayer(bool on)
{
    SetFlagBit(KFCURVENODE_MULTI_LAYER, on);
    for (int i = 0; i < mChildren.GetCount(); ++i)
        mChildren[i]->SetMultiLayer(on);
}

// With childIndex of zero or more, only that child of each layer member is marked and the members
// themselves stay as they are. With a negative index the members are marked, and their subtrees
// too if withChildren is set. Children's own layers are not followed.
void ZFCurveNode::SetMarked(bool marked, bool withChildren, bool withLayers, int childIndex)
{
    for (ZFCurveNode* member = this; member; member = withLayers ? member->mNextLayer : nullptr)
    {
        if (childIndex >= 0)
        {
            if (ZFCurveNode* child = member->Get(childIndex))
                child->SetMarked(marked, withChildren, false, -1);
        }
        else
        {
            member->SetFlagBit(KFCURVENODE_MARKED, marked);
            if (withChildren)
                for (int i = 0; i < member->mChildren.GetCount(); ++i)
                    member->mChildren[i]->SetMarked(marked, true, false, -1);
        }
    }
    NotifyChange(KFCURVENODE_CHANGE_MARKED);
}

void ZFCurveNode::SetQuaternionInterpolation(bool on)
{
    for (ZFCurveNode* member = this; member; member = member->mNextLayer)
        member->mQuaternionInterpolation = on;
    StructureChanged();
    // Values cached under the other interpolation mode must not be returned any more.
    ResetChainCaches();
    mLayer0Node->NotifyChange(KFCURVENODE_CHANGE_LAYERS);
}

void ZFCurveNode::SetRotationOrder(int order)
{
    for (ZFCurveNode* member = this; member; member = member->mNextLayer)
        member->mRotationOrder = order;
}

// A node referring to itself is stored as having no reference. With recursive set, children are
// paired by index up to the shorter of the two lists; a null node clears this node only.
void ZFCurveNode::SetReferenceNode(ZFCurveNode* node, bool recursive)
{
    ZFCurveNode* reference = node == this ? nullptr : node;
    // Clearing a reference on a node without links needs no allocation, so links are made only
    // when there is something to store.
    if (reference || mLinks)
    {
        if (Links* links = MakeLinks()) links->mReferenceNode = reference;
    }
    if (recursive && node)
        for (int i = 0; i < mChildren.GetCount() && i < node->GetCount(); ++i)
            mChildren[i]->SetReferenceNode(node->Get(i), true);
}

ZFCurveNode* ZFCurveNode::GetFinalReference() const
{
    // Bounded walk: a reference loop ends at the node where it closes.
    const ZFCurveNode* node = this;
    // The chain A to B to C ends at C. If B refers back to A, the walk from A returns A. A loop
    // further along that does not pass through the start is ended by the step limit.
    for (int steps = 0; node->GetReferenceNode() && steps < 100000; ++steps)
    {
        node = node->GetReferenceNode();
        if (node == this) break;
    }
    return const_cast<ZFCurveNode*>(node);
}

// Shares the name blocks of two trees pairwise by child index. Children without a counterpart keep
// their own names.
void ZFCurveNode::LinkToSource(ZFCurveNode* source)
{
    if (!source) return;
    ShareNameBlock(source);
    for (int i = 0; i < mChildren.GetCount() && i < source->GetCount(); ++i)
        mChildren[i]->LinkToSource(source->Get(i));
}

// Locks nest: each call adds one on every node of the subtree and of all layers from here on, and
// UnlockEvaluation() must be called as often to free them.
void ZFCurveNode::LockEvaluation()
{
    for (ZFCurveNode* member = this; member; member = member->mNextLayer)
    {
        ++member->mEvaluationLock;
        for (int i = 0; i < member->mChildren.GetCount(); ++i)
            member->mChildren[i]->LockEvaluation();
    }
}

void ZFCurveNode::UnlockEvaluation()
{
    for (ZFCurveNode* member = this; member; member = member->mNextLayer)
    {
        // Stops at zero, so an unlock without a matching lock does not leave a negative count.
        if (member->mEvaluationLock > 0) --member->mEvaluationLock;
        for (int i = 0; i < member->mChildren.GetCount(); ++i)
            member->mChildren[i]->UnlockEvaluation();
    }
}

// Returns false without changing anything if the node has no curve, or if lockTest is set while an
// evaluation lock is held. The three setters below follow the same rule.
bool ZFCurveNode::SetPreExtrapolation(int type, bool lockTest)
{
    if (!mFCurve || (lockTest && mEvaluationLock != 0)) return false;
    mFCurve->SetPreExtrapolation(type);
    return true;
}

bool ZFCurveNode::SetPreExtrapolationCount(int count, bool lockTest)
{
    if (!mFCurve || (lockTest && mEvaluationLock != 0)) return false;
    mFCurve->SetPreExtrapolationCount(count);
    return true;
}

bool ZFCurveNode::SetPostExtrapolation(int type, bool lockTest)
{
    if (!mFCurve || (lockTest && mEvaluationLock != 0)) return false;
    mFCurve->SetPostExtrapolation(type);
    return true;
}

bool ZFCurveNode::SetPostExtrapolationCount(int count, bool lockTest)
{
    if (!mFCurve || (lockTest && mEvaluationLock != 0)) return false;
    mFCurve->SetPostExtrapolationCount(count);
    return true;
}

// ---------------------------------------------------------------- change notification

ZFCurveNode::Links* ZFCurveNode::MakeLinks()
{
    // Links are allocated on first need, so a node without callbacks, source or reference carries
    // only a null pointer.
    if (!mLinks) mLinks = ZNew<Links>();
    return mLinks;
}

// Records the change and, if callbacks are enabled, calls them from the last added to the first.
// While they are disabled the bits and the event count pile up in the record for EnableCallbacks()
// to deliver.
void ZFCurveNode::NotifyChange(int bits)
{
    ZFCurveNodeCallbackRecord* record = Callbacks();
    if (!record) return;
    record->mChangeBits |= bits;
    ++record->mEventCount;
    ++mChangeCounter;
    if (!record->mEnabled) return;
    for (int i = record->mCallbacks.GetCount() - 1; i >= 0; --i)
        record->mCallbacks[i](this, record, record->mUserData[i]);
    record->mChangeBits = 0;
    record->mEventCount = 0;
    record->mReserved = 0;
}

void ZFCurveNode::AddCallback(ZFCurveNodeCallback callback, void* userData)
{
    if (!callback) return;
    Links* links = MakeLinks();
    if (!links) return;
    if (!links->mCallbacks)
    {
        links->mCallbacks = ZNew<ZFCurveNodeCallbackRecord>();
        if (!links->mCallbacks) return;
    }
    ZFCurveNodeCallbackRecord* record = links->mCallbacks;
    if (record->mCallbacks.Add(callback) < 0) return;
    // The two arrays are read by the same index, so a callback whose user data could not be stored
    // is taken out again.
    if (record->mUserData.Add(userData) < 0) record->mCallbacks.RemoveAt(record->mCallbacks.GetCount() - 1);
}

void ZFCurveNode::RemoveCallback(ZFCurveNodeCallback callback, void* userData)
{
    ZFCurveNodeCallbackRecord* record = Callbacks();
    if (!record) return;
    for (int i = record->mCallbacks.GetCount() - 1; i >= 0; --i)
    {
        // Both function and user data must match. Only one entry is removed, the latest, so a pair
        // added twice has to be removed twice.
        if (record->mCallbacks[i] == callback && record->mUserData[i] == userData)
        {
            record->mCallbacks.RemoveAt(i);
            record->mUserData.RemoveAt(i);
            break;
        }
    }
    if (record->mCallbacks.GetCount() == 0)
    {
        ZDelete(record);
        mLinks->mCallbacks = nullptr;
    }
}

// Turning callbacks on delivers what gathered meanwhile as a single call per callback: three
// changes arrive once, with an event count of 3 and their bits combined. Turning them off keeps
// pending changes in the record.
void ZFCurveNode::EnableCallbacks(bool enable)
{
    ZFCurveNodeCallbackRecord* record = Callbacks();
    if (!record) return;
    if (enable && !record->mEnabled && record->mEventCount > 0)
    {
        for (int i = 0; i < record->mCallbacks.GetCount(); ++i)
            record->mCallbacks[i](this, record, record->mUserData[i]);
        record->mChangeBits = 0;
        record->mEventCount = 0;
        record->mReserved = 0;
    }
    record->mEnabled = enable;
}

// A node without a callback record counts as enabled, the same as one whose callbacks were never
// turned off.
bool ZFCurveNode::AreCallbacksEnabled() const
{
    const ZFCurveNodeCallbackRecord* record = Callbacks();
    return !record || record->mEnabled;
}

} // namespace vyxplugins_200602_ZFCurve
