#pragma once
// Weak object handles: a serial and a cell of the global handle pool. A handle reads as null
// once its plug is destroyed, also after the cell has been handed to another plug.
#include "sdk/base/ZCriticalSection.h"
#include "sdk/base/ZHookMemory.h"

#include <atomic>
#include <cstdint>

namespace vyxplugins_200602_ZBaselib
{
class ZPlug;
class IZObject;

// Serials are 64-bit and never reused, so a stale handle can never match a later serial of its
// cell; the free-cell marker is never handed out as a serial.
using ZHandleSerial = uint64_t;

// A pool cell. Handles read it without the pool's lock, possibly while another thread hands
// the cell to a new plug, so both words are atomic (plain loads and stores on x86-64).
struct ZHandleCell
{
    std::atomic<ZHandleSerial> mSerial; // live serial, or kFreeMarker while the cell is free
    std::atomic<void*> mLink;           // the plug while in use, the next free cell while free

    ZHandleSerial GetSerial() const { return mSerial.load(std::memory_order_acquire); }
    ZPlug* GetObject() const { return static_cast<ZPlug*>(mLink.load(std::memory_order_acquire)); }
};

class ZHandlePool : public ZHookAllocated
{
public:
    static constexpr ZHandleSerial kFreeMarker = 0x5A5A5A5A;
    static constexpr int kCellsPerBlock = 10240;

    ZHandlePool();
    ~ZHandlePool();
    ZHandlePool(const ZHandlePool&) = delete;
    ZHandlePool& operator=(const ZHandlePool&) = delete;

    // A cell holding the two, or null (no lock or no memory).
    ZHandleCell* Allocate(ZPlug* object, ZHandleSerial serial);
    // Gives the plug's cell back when it points back at the plug; clears the plug's cell pointer.
    void Release(ZPlug* plug);

    int GetBlockCount() const { return mBlockCount; }
    // Serials below this one were handed out before this pool existed: their cells are gone.
    ZHandleSerial GetFirstSerial() const { return mFirstSerial; }

    // The process-wide pool (null before the object model's initialisation and after its release).
    static ZHandlePool* GetGlobal() { return sGlobal.load(std::memory_order_acquire); }
    static bool CreateGlobal();
    static void DestroyGlobal();

    // Next serial: skips 0 (the serial of a null handle) and the free marker.
    static ZHandleSerial NextSerial();
    // Diagnostics: where the serial counter stands, and setting it (tests of the marker case).
    static ZHandleSerial GetSerialCounter();
    static void SetSerialCounter(ZHandleSerial value);

private:
    struct Block;
    Block* mBlocks = nullptr; // every block ever allocated, newest first
    int mBlockCount = 0;
    // Cells of the newest block handed out at least once: cells are made as first needed, so a
    // pool that hands out a few handles (one per short-lived manager) touches a few cells only.
    int mCarved = kCellsPerBlock;
    ZHandleCell* mFreeList = nullptr;
    ZHookUniquePtr<ZCriticalSection> mLock;
    ZHandleSerial mFirstSerial = 0;

    static std::atomic<ZHandlePool*> sGlobal;
};

class HdlZObject
{
public:
    HdlZObject() = default;
    explicit HdlZObject(ZPlug* plug) { Set(plug); }

    // Stores the handle of the plug, or {0, null} for null.
    void Set(ZPlug* plug);
    bool IsValid() const
    {
        const ZHandlePool* pool = ZHandlePool::GetGlobal();
        return pool && mCell && mSerial >= pool->GetFirstSerial() && mCell->GetSerial() == mSerial;
    }
    ZPlug* Get() const
    {
        if (!IsValid()) return nullptr;
        ZPlug* object = mCell->GetObject();
        // The cell may have been handed on between the two reads: check the serial again.
        return mCell->GetSerial() == mSerial ? object : nullptr;
    }
    IZObject* GetInterface(uint32_t id) const;
    void Destroy() const;

    ZHandleSerial GetSerial() const { return mSerial; }
    const ZHandleCell* GetCell() const { return mCell; }

    bool operator==(const HdlZObject& other) const
    {
        return mSerial == other.mSerial && mCell == other.mCell;
    }
    bool operator!=(const HdlZObject& other) const { return !(*this == other); }

private:
    ZHandleSerial mSerial = 0;
    ZHandleCell* mCell = nullptr;
};

// The same handle typed for one class of the model.
template <class T> class HdlZObjectTemplate : public HdlZObject
{
public:
    HdlZObjectTemplate() = default;
    explicit HdlZObjectTemplate(T* object) : HdlZObject(object) {}
    T* Get() const { return static_cast<T*>(HdlZObject::Get()); }
};

// Object-model start-up and teardown: the handle pool and the run-time class records.
bool InitObjectModel();
void ReleaseObjectModel();
} // namespace vyxplugins_200602_ZBaselib
