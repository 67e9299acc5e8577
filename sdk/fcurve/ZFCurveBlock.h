#pragma once
// Curve nodes and curves are made alone or, for a channel tree built at once, many in one
// allocation. Every object sits behind a slot header naming its block (null when made alone);
// a block is freed with the last of its objects, whichever path deletes them (Clear, Delete,
// SetFCurve, a released reference), so their owners treat them as they treat any other.
#include "sdk/base/ZMemoryHooks.h"

#include <atomic>
#include <cstddef>

namespace vyxplugins_200602_ZFCurve
{
class ZFCurveBlock
{
public:
    // One object in an allocation of its own.
    static void* AllocateSingle(size_t size) noexcept;
    // Ends an object made by AllocateSingle or Take.
    static void Release(void* object) noexcept;

    // Bytes a block needs for one object of this size.
    static constexpr size_t SlotBytes(size_t size) { return kHeaderBytes + RoundUp(size); }
    // A block of the given bytes (a sum of SlotBytes); null when the allocation fails.
    static ZFCurveBlock* Open(size_t bytes) noexcept;
    // The next object's memory, or null when the block is full.
    void* Take(size_t size) noexcept;
    // The builder lets go: the block lives on while any of its objects does.
    void Close() noexcept;

    // The alignment every object gets: a pointer's, which is all curves and curve nodes need. A
    // channel tree holds two dozen objects, so each slot's header is one pointer, not 16 bytes.
    static constexpr size_t kAlign = alignof(void*);

private:
    static constexpr size_t RoundUp(size_t size) { return (size + kAlign - 1) / kAlign * kAlign; }
    struct SlotHeader
    {
        ZFCurveBlock* mBlock;
    };
    static constexpr size_t kHeaderBytes = sizeof(SlotHeader);

    explicit ZFCurveBlock(size_t bytes) : mLive(1), mUsed(0), mSize(bytes) {}
    void Drop() noexcept;

    std::atomic<int> mLive; // the builder and each object still in the block
    size_t mUsed;
    size_t mSize;
};
} // namespace vyxplugins_200602_ZFCurve
