/*
 * Hands out the lowest free slots for objects, properties and identifiers. For objects and
 * properties a bit set marks the taken slots and a table beside it holds the pointers; the two are
 * changed together, and the slot is also written into the object's link or the property's index
 * field. Identifier blocks form a reference-counted tree below two roots that the world owns.
 * InitSdkBase and ShutdownSdkBase count their calls and build or remove the global world at the
 * first and last. A default data-block context is kept separately.
 */
#include "sdk/object/ZWorld.h"

#include "sdk/base/ZMemoryReusePool.h"
#include "sdk/object/ZHandle.h"

#include <cstring>

namespace vyxplugins_200602_ZBaselib
{
namespace
{
ZWorld* gGlobalWorld = nullptr;
int gStartCount = 0;
// Raised for each block built, so a serial is not handed out again when a block is released,
// whereas an identifier can be.
uint32_t gBlockSerial = 0;

// Slot tables grow to hold the slot; new entries are null.
bool StoreInTable(ZDynamicArrayTemplate<ZPlug*>& table, int slot, ZPlug* value)
{
    // Slot 5 in a table of 3 asks for a count of 6; a different answer means that the table could
    // not grow.
    if (slot >= table.GetCount() && table.SetCount(slot + 1) != slot + 1) return false;
    table.SetAt(slot, value);
    return true;
}

// The table keeps its length, so the other slots keep their numbers.
void ClearTableEntry(ZDynamicArrayTemplate<ZPlug*>& table, int slot)
{
    if (slot >= 0 && slot < table.GetCount()) table.SetAt(slot, nullptr);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Identifier blocks

ZWorldIdBlock::ZWorldIdBlock(ZWorld* world, int kind, ZWorldIdBlock* parent)
    : mWorld(world), mKind(kind), mParent(parent), mSerial(++gBlockSerial)
{
    if (parent)
    {
        // The child holds a counted reference to its parent, while the parent's list of children
        // holds plain pointers.
        parent->AddRef();
        parent->mChildren.Add(this);
        mInherited = parent->mInherited;
    }
    mIdentifier = world ? world->TakeIdentifier() : -1;
}

ZWorldIdBlock* ZWorldIdBlock::CreateChildBlock()
{
    ZWorldIdBlock* child = new ZWorldIdBlock(mWorld, 0, this);
    // Counts creations, not living children: it starts at 1 and releasing a child does not lower
    // it.
    if (child) ++mCreations;
    return child;
}

void ZWorldIdBlock::ReleaseBlock()
{
    const int was = mRefs--;
    if (was == 2 && mChild)
    {
        ZWorldIdBlock* child = mChild;
        mChild = nullptr;
        child->ReleaseBlock();
    }
    if (mRefs > 0) return;
    if (mWorld && mIdentifier >= 0) mWorld->FreeIdentifier(mIdentifier);
    if (mParent)
    {
        // Leaving the list comes first, because releasing the reference may delete the parent.
        mParent->mChildren.RemoveValue(this);
        mParent->ReleaseBlock();
    }
    // Children outliving their parent lose it rather than point at freed memory.
    for (ZWorldIdBlock* child : mChildren)
        child->mParent = nullptr;
    delete this;
}

// ---------------------------------------------------------------------------------------------
// World

ZWorld* ZWorld::CreateWorld()
{
    ZWorld* world = new ZWorld;
    if (!world) return nullptr;
    world->mRoot0 = new ZWorldIdBlock(world, 0, nullptr);
    world->mRoot1 = new ZWorldIdBlock(world, 0, nullptr);
    // A root without an identifier is as useless as a missing one. The destructor accepts null
    // roots, so a half-built world can simply be deleted.
    if (!world->mRoot0 || !world->mRoot1 || world->mRoot0->GetIdentifier() < 0 ||
        world->mRoot1->GetIdentifier() < 0)
    {
        delete world;
        return nullptr;
    }
    return world;
}

ZWorld::~ZWorld()
{
    // Objects still registered are not touched: they must have left before.
    mPropertySlots.Clear();
    mProperties.Clear();
    mObjects.Clear();
    mObjectSlots.Clear();
    // The roots give their identifiers back to this world as they go, so mIdentifiers is cleared
    // only after them.
    if (mRoot1) mRoot1->ReleaseBlock();
    if (mRoot0) mRoot0->ReleaseBlock();
    mRoot0 = mRoot1 = nullptr;
    mIdentifiers.Clear();
}

int ZWorld::TakeIdentifier()
{
    int id = mIdentifiers.GetFirstClearBit();
    return mIdentifiers.SetBit(id) ? id : -1;
}

void ZWorld::FreeIdentifier(int identifier)
{
    mIdentifiers.ClearBit(identifier);
}

int ZWorld::AttachObject(ZPlug* object, ZWorldLink& link, const ZWorldPropertySlot* properties,
                         int propertyCount)
{
    if (!object) return -1;
    if (link.mWorld == this && GetObject(link.mWorldIndex) == object) return link.mWorldIndex; // already here
    // Leaving the old place first resets the link and the listed world indexes, so that they can
    // be filled in again below.
    if (link.mWorld) link.mWorld->DetachObject(link, properties, propertyCount);
    int slot = mObjectSlots.GetFirstClearBit();
    if (!mObjectSlots.SetBit(slot)) return -1;
    if (!StoreInTable(mObjects, slot, object))
    {
        // Takes the bit back so that the bit set and the table agree again.
        mObjectSlots.ClearBit(slot);
        return -1;
    }
    link.mWorld = this;
    link.mWorldIndex = slot;
    for (int i = 0; i < propertyCount; ++i)
    {
        // An entry with a null mWorldIndex asks for no slot and is skipped.
        if (properties[i].mWorldIndex) RegisterProperty(properties[i].mProperty, *properties[i].mWorldIndex);
    }
    return slot;
}

// Call it on the world named in the link, as AttachObject does, and with the same properties;
// those left out keep their slots.
void ZWorld::DetachObject(ZWorldLink& link, const ZWorldPropertySlot* properties, int propertyCount)
{
    for (int i = 0; i < propertyCount; ++i)
    {
        if (properties[i].mWorldIndex) UnregisterProperty(*properties[i].mWorldIndex);
    }
    int slot = link.mWorldIndex;
    link.mWorld = nullptr;
    link.mWorldIndex = -1;
    if (slot < 0) return;
    mObjectSlots.ClearBit(slot);
    ClearTableEntry(mObjects, slot);
}

// Slots 0 to 32767 can be given. A property already in its slot gets the same number back, and on
// failure worldIndex is left unchanged.
int ZWorld::RegisterProperty(ZPlug* property, int16_t& worldIndex)
{
    if (worldIndex >= 0 && GetProperty(worldIndex) == property) return worldIndex;
    int slot = mPropertySlots.GetFirstClearBit();
    if (slot > INT16_MAX) return -1; // the index would not fit its 16-bit field
    if (!mPropertySlots.SetBit(slot)) return -1;
    if (!StoreInTable(mProperties, slot, property))
    {
        mPropertySlots.ClearBit(slot);
        return -1;
    }
    worldIndex = static_cast<int16_t>(slot);
    return slot;
}

void ZWorld::UnregisterProperty(int16_t& worldIndex)
{
    int slot = worldIndex;
    // Reset before the test, so a second call finds -1 and does nothing.
    worldIndex = -1;
    if (slot < 0) return;
    mPropertySlots.ClearBit(slot);
    ClearTableEntry(mProperties, slot);
}

// Null both for a slot outside the table and for a free one, since freed entries are nulled.
ZPlug* ZWorld::GetObject(int slot) const
{
    return slot >= 0 && slot < mObjects.GetCount() ? mObjects.GetAt(slot) : nullptr;
}

ZPlug* ZWorld::GetProperty(int slot) const
{
    return slot >= 0 && slot < mProperties.GetCount() ? mProperties.GetAt(slot) : nullptr;
}

// Only the pointer is replaced; the former world is not deleted. The last ShutdownSdkBase deletes
// whichever world is set then.
void SetGlobalWorld(ZWorld* world)
{
    gGlobalWorld = world;
}
ZWorld* GetGlobalWorld()
{
    return gGlobalWorld;
}

// ---------------------------------------------------------------------------------------------
// Start-up

bool InitSdkBase()
{
    if (gStartCount == 0)
    {
        // Each failure undoes the steps already done, in reverse, and leaves the count at 0, so a
        // failed start needs no shutdown.
        if (!InitObjectModel()) return false;
        if (!InitMemoryPools())
        {
            ReleaseObjectModel();
            return false;
        }
        ZWorld* world = ZWorld::CreateWorld();
        if (!world)
        {
            ShutdownMemoryPools();
            ReleaseObjectModel();
            return false;
        }
        SetGlobalWorld(world);
    }
    ++gStartCount;
    return true;
}

void ShutdownSdkBase()
{
    if (gStartCount <= 0) return; // more shutdowns than start-ups
    // Three starts need three shutdowns: the count goes 3, 2, 1, 0 and only the last one goes on.
    if (--gStartCount > 0) return;
    // The world goes before the pools and the object model because its destructor still releases
    // blocks and tables.
    delete gGlobalWorld;
    SetGlobalWorld(nullptr);
    ShutdownMemoryPools();
    ReleaseObjectModel();
}

int GetSdkBaseStartCount()
{
    return gStartCount;
}

// ---------------------------------------------------------------------------------------------
// Default data-block context

namespace
{
ZDataBlockContext MakeDefaultContext()
{
    ZDataBlockContext context;
    // Clears the reserved bytes as well, since SetDefaultDataBlockContext and its readers deal
    // with the record as a whole.
    std::memset(&context, 0, sizeof(context));
    context.mStamp = -1;
    context.mIndex = 0;
    context.mSourceIndex = 1;
    context.mAfterSource = 1;
    context.mLimit = 255;
    return context;
}
ZDataBlockContext gDefaultContext = MakeDefaultContext();
bool gDefaultContextSet = false;
} // namespace

// The reference is to the live record, so a later SetDefaultDataBlockContext changes what its
// holder sees.
const ZDataBlockContext& GetDefaultDataBlockContext()
{
    return gDefaultContext;
}

void SetDefaultDataBlockContext(const ZDataBlockContext& record)
{
    std::memcpy(&gDefaultContext, &record, sizeof(gDefaultContext));
    gDefaultContextSet = true;
}

// Tells whether a default was ever set, not whether it differs: setting equal values counts too.
bool IsDefaultDataBlockContextSet()
{
    return gDefaultContextSet;
}
} // namespace vyxplugins_200602_ZBaselib
