/*
 * Places curve objects behind a one-pointer header, either alone or packed one after another in a
 * block. That header tells Release whether to free the allocation or to drop one count of the
 * block.
 */
#include "sdk/fcurve/ZFCurveBlock.h"

#include <new>

namespace vyxplugins_200602_ZFCurve
{
using namespace vyxplugins_200602_ZBaselib;

static_assert(sizeof(ZFCurveBlock) <= 64, "the block header stays small");

void* ZFCurveBlock::AllocateSingle(size_t size) noexcept
{
    void* memory = ZAllocate(kHeaderBytes + size);
    if (!memory) return nullptr;
    SlotHeader* header = ::new (memory) SlotHeader{nullptr};
    return header + 1;
}

void ZFCurveBlock::Release(void* object) noexcept
{
    if (!object) return;
    SlotHeader* header = static_cast<SlotHeader*>(object) - 1;
    if (ZFCurveBlock* block = header->mBlock)
        block->Drop();
    else
        ZDeallocate(header);
}

ZFCurveBlock* ZFCurveBlock::Open(size_t bytes) noexcept
{
    void* memory = ZAllocate(RoundUp(sizeof(ZFCurveBlock)) + bytes);
    return memory ? ::new (memory) ZFCurveBlock(bytes) : nullptr;
}

void* ZFCurveBlock::Take(size_t size) noexcept
{
    const size_t bytes = SlotBytes(size);
    // Subtracting cannot wrap, since mUsed never exceeds mSize.
    if (bytes > mSize - mUsed) return nullptr;
    char* at = reinterpret_cast<char*>(this) + RoundUp(sizeof(ZFCurveBlock)) + mUsed;
    mUsed += bytes;
    mLive.fetch_add(1, std::memory_order_relaxed);
    SlotHeader* header = ::new (at) SlotHeader{this};
    return header + 1;
}

void ZFCurveBlock::Close() noexcept
{
    Drop();
}

void ZFCurveBlock::Drop() noexcept
{
    // The count starts at 1 for the builder, so the block outlives Close while objects remain.
    // Acquire-release ordering makes other threads' earlier writes visible before the destructor
    // runs.
    if (mLive.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    this->~ZFCurveBlock();
    ZDeallocate(this);
}
} // namespace vyxplugins_200602_ZFCurve
