#pragma once
// The object world: a small integer slot for every object that joins it and for the properties
// that ask for one, taken lowest-first from segmented bit sets; and the reference-counted SDK
// start-up that creates the world with the handle pool and the memory pools.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/base/ZSegmentedBitSet.h"

#include "sdk/base/ZCriticalSection.h"
#include <cstdint>

namespace vyxplugins_200602_ZBaselib
{
class ZPlug;
class ZWorld;

// An object's side of its link to the world.
struct ZWorldLink
{
    ZWorld* mWorld = nullptr;
    int mWorldIndex = -1;
};

// A property that takes a world slot, with the world index kept in its description record.
struct ZWorldPropertySlot
{
    ZPlug* mProperty;
    int16_t* mWorldIndex;
};

// A small reference-counted record holding an identifier of the world's identifier set.
class ZWorldIdBlock : public ZHookAllocated
{
public:
    ZWorldIdBlock(ZWorld* world, int kind, ZWorldIdBlock* parent);
    ZWorldIdBlock(const ZWorldIdBlock&) = delete;
    ZWorldIdBlock& operator=(const ZWorldIdBlock&) = delete;

    // A block of kind 0 with this one as parent.
    ZWorldIdBlock* CreateChildBlock();
    void AddRef() { ++mRefs; }
    // Drops one reference; at 0 frees the identifier, leaves the parent and deletes the block.
    void ReleaseBlock();

    int GetIdentifier() const { return mIdentifier; }
    int GetRefCount() const { return mRefs; }
    int GetKind() const { return mKind; }
    ZWorldIdBlock* GetParent() const { return mParent; }
    int GetChildCount() const { return mChildren.GetCount(); }
    int GetInheritedValue() const { return mInherited; }
    int GetCreationCount() const { return mCreations; }
    uint32_t GetSerial() const { return mSerial; }

private:
    ~ZWorldIdBlock() = default;

    ZWorld* mWorld;
    int mRefs = 1;
    int mIdentifier = -1;
    int mKind;
    ZWorldIdBlock* mChild = nullptr;
    ZWorldIdBlock* mParent;
    ZDynamicArrayTemplate<ZWorldIdBlock*> mChildren{16};
    int mInherited = 1;
    int mCreations = 1;
    uint32_t mSerial;
};

class ZWorld : public ZHookAllocated
{
public:
    virtual ~ZWorld();
    ZWorld(const ZWorld&) = delete;
    ZWorld& operator=(const ZWorld&) = delete;

    // Null when the storage of the world cannot be had.
    static ZWorld* CreateWorld();

    // Gives the object the lowest free slot and registers the listed properties; the object's
    // link and the properties' world indexes are written. Answers the slot, -1 on failure.
    int AttachObject(ZPlug* object, ZWorldLink& link, const ZWorldPropertySlot* properties = nullptr,
                     int propertyCount = 0);
    void DetachObject(ZWorldLink& link, const ZWorldPropertySlot* properties = nullptr,
                      int propertyCount = 0);
    // The lowest free property slot, or -1 when none can be given (a world index is 16-bit).
    int RegisterProperty(ZPlug* property, int16_t& worldIndex);
    void UnregisterProperty(int16_t& worldIndex);

    ZPlug* GetObject(int slot) const;
    ZPlug* GetProperty(int slot) const;
    int GetObjectSlotCount() const { return mObjects.GetCount(); }
    int GetPropertySlotCount() const { return mProperties.GetCount(); }

    // Identifiers of the world's identifier blocks.
    int TakeIdentifier();
    void FreeIdentifier(int identifier);
    ZWorldIdBlock* GetRootBlock(int index) const
    {
        return index == 0 ? mRoot0 : index == 1 ? mRoot1 : nullptr;
    }

    // Kept for callers that want to serialise access; the world's own operations take no lock.
    void Lock() { mLock.Enter(); }
    void Unlock() { mLock.Leave(); }

private:
    ZWorld() = default;

    ZCriticalSection mLock;
    ZWorldIdBlock* mRoot0 = nullptr;
    ZWorldIdBlock* mRoot1 = nullptr;
    ZSegmentedBitSet mIdentifiers;
    ZSegmentedBitSet mObjectSlots;
    ZDynamicArrayTemplate<ZPlug*> mObjects{16};
    ZSegmentedBitSet mPropertySlots;
    ZDynamicArrayTemplate<ZPlug*> mProperties{16};
};

void SetGlobalWorld(ZWorld* world);
ZWorld* GetGlobalWorld();

// Reference-counted SDK start-up: the first call initialises the object model (handle pool),
// the memory pools and the global world; the last shutdown releases them in reverse order.
bool InitSdkBase();
void ShutdownSdkBase();
int GetSdkBaseStartCount();

// The context record used for a null data-block context.
struct ZDataBlockContext
{
    int32_t mStamp;
    int32_t mIndex;
    int32_t mSourceIndex;
    int32_t mAfterSource;
    int32_t mLimit;
    uint8_t mReserved[108];
};
static_assert(sizeof(ZDataBlockContext) == 128);
const ZDataBlockContext& GetDefaultDataBlockContext();
void SetDefaultDataBlockContext(const ZDataBlockContext& record);
bool IsDefaultDataBlockContextSet();
} // namespace vyxplugins_200602_ZBaselib
