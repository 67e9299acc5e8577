/*
 * Hands out cells from large blocks so that weak handles can tell whether their plug still lives.
 * A cell pairs a plug with a serial; a handle copies the serial and matches only while the cell
 * still holds it. Released cells go on a free list that is used before new cells are carved.
 * Carving, reuse and release run under the pool's lock, while serials come from a process-wide
 * counter that outlives each pool.
 */
#include "sdk/object/ZHandle.h"

#include "sdk/object/ZClassInfo.h"
#include "sdk/object/ZPlug.h"

namespace vyxplugins_200602_ZBaselib
{
struct ZHandlePool::Block
{
    Block* mNext;
    ZHandleCell mCells[kCellsPerBlock];
};

std::atomic<ZHandlePool*> ZHandlePool::sGlobal{nullptr};

namespace
{
std::atomic<ZHandleSerial> gSerialCounter{0};
}

ZHandleSerial ZHandlePool::NextSerial()
{
    for (;;)
    {
        // The counter holds the last serial taken: at 0x5A5A5A59 the next candidate is the marker
        // 0x5A5A5A5A, so the loop goes round and returns 0x5A5A5A5B.
        ZHandleSerial serial = gSerialCounter.fetch_add(1, std::memory_order_relaxed) + 1;
        if (serial != 0 && serial != kFreeMarker) return serial;
    }
}

ZHandleSerial ZHandlePool::GetSerialCounter()
{
    return gSerialCounter.load(std::memory_order_relaxed);
}
void ZHandlePool::SetSerialCounter(ZHandleSerial value)
{
    gSerialCounter.store(value, std::memory_order_relaxed);
}

ZHandlePool::ZHandlePool()
{
    mLock = ZMakeHookUnique<ZCriticalSection>();
    mFirstSerial = gSerialCounter.load(std::memory_order_relaxed) + 1;
}

ZHandlePool::~ZHandlePool()
{
    if (!mLock) return;
    {
        ZCriticalSectionGuard guard(*mLock);
        // Only the newest block can be partly carved; cells past mCarved were never constructed
        // and must not be read. Older blocks are full.
        int cells = mCarved;
        while (mBlocks)
        {
            Block* next = mBlocks->mNext;
            // A plug that outlives the pool must not keep a cell of it: it would hand that cell
            // to a later pool's handles and free list.
            for (int i = 0; i < cells; ++i)
            {
                ZHandleCell& cell = mBlocks->mCells[i];
                ZPlug* plug = cell.GetSerial() != kFreeMarker ? cell.GetObject() : nullptr;
                if (plug && plug->mHandleCell == &cell) plug->mHandleCell = nullptr;
            }
            ZFree(mBlocks);
            mBlocks = next;
            cells = kCellsPerBlock;
        }
        mBlockCount = 0;
        mFreeList = nullptr;
    }
    mLock.reset();
}

ZHandleCell* ZHandlePool::Allocate(ZPlug* object, ZHandleSerial serial)
{
    if (!mLock) return nullptr;
    ZCriticalSectionGuard guard(*mLock);
    ZHandleCell* cell = mFreeList;
    if (cell)
        mFreeList = static_cast<ZHandleCell*>(cell->mLink.load(std::memory_order_relaxed));
    else
    {
        // A new pool starts with mCarved at the limit, so its first call gets a block. If that
        // fails, mCarved is unchanged and the next call tries again.
        if (mCarved == kCellsPerBlock)
        {
            Block* block = static_cast<Block*>(ZMalloc(sizeof(Block)));
            if (!block) return nullptr;
            block->mNext = mBlocks;
            mBlocks = block;
            ++mBlockCount;
            mCarved = 0;
        }
        cell = ::new (&mBlocks->mCells[mCarved++]) ZHandleCell{{kFreeMarker}, {nullptr}};
    }
    // The plug is stored before the serial is released, so a reader that sees the new serial also
    // sees its plug.
    cell->mLink.store(object, std::memory_order_relaxed);
    cell->mSerial.store(serial, std::memory_order_release);
    return cell;
}

void ZHandlePool::Release(ZPlug* plug)
{
    if (!mLock || !plug) return;
    ZCriticalSectionGuard guard(*mLock);
    ZHandleCell* cell = plug->mHandleCell;
    if (cell && cell->GetSerial() != kFreeMarker && cell->GetObject() == plug)
    {
        // The marker goes in before the link becomes a free-list pointer; otherwise a handle could
        // still match and take that pointer for a plug.
        cell->mSerial.store(kFreeMarker, std::memory_order_release);
        cell->mLink.store(mFreeList, std::memory_order_relaxed);
        mFreeList = cell;
        plug->mHandleCell = nullptr;
    }
}

bool ZHandlePool::CreateGlobal()
{
    if (GetGlobal()) return true;
    ZHandlePool* pool = new ZHandlePool;
    if (!pool) return false;
    sGlobal.store(pool, std::memory_order_release);
    return true;
}

void ZHandlePool::DestroyGlobal()
{
    // Unpublishing comes before deletion, so handles tested from here on find no pool and read as
    // null.
    ZHandlePool* pool = sGlobal.exchange(nullptr, std::memory_order_acq_rel);
    delete pool;
}

void HdlZObject::Set(ZPlug* plug)
{
    if (!plug)
    {
        mSerial = 0;
        mCell = nullptr;
        return;
    }
    mCell = plug->GetHandle();
    mSerial = mCell ? mCell->GetSerial() : 0;
}

IZObject* HdlZObject::GetInterface(uint32_t id) const
{
    ZPlug* object = Get();
    return object ? object->GetInterface(id) : nullptr;
}

void HdlZObject::Destroy() const
{
    if (ZPlug* object = Get()) object->Destroy();
}

bool InitObjectModel()
{
    return ZHandlePool::CreateGlobal();
}

void ReleaseObjectModel()
{
    ZClassInfoTable::FreeRuntimeClasses();
    ZHandlePool::DestroyGlobal();
}
} // namespace vyxplugins_200602_ZBaselib
