// Data blocks kept per object, and the iterators over an object's connections.
#include "sdk/object/ZObject.h"

#include <cstring>

namespace vyxplugins_200602_ZBaselib
{
// ---------------------------------------------------------------------------------------------
// Data blocks

namespace
{
// Must be no smaller than ZDataBlock, and a multiple of 8 so that the offsets AddDataMember aligns
// keep their alignment relative to the block.
constexpr int kBlockHeader = 16; // stamp and data pointer, padded

ZDataBlock* NewDataBlock(int size)
{
    // Header and data share one zeroed allocation, so freeing the block frees its data. mData
    // points into that same allocation, which is why blocks are never copied whole.
    const size_t bytes = static_cast<size_t>(size) + kBlockHeader;
    ZDataBlock* block = static_cast<ZDataBlock*>(ZCalloc(1, bytes));
    if (!block) return nullptr;
    // Marks a block not yet filled for a context; GetContextDataBlock refills it when the
    // context's stamp differs.
    block->mStamp = -1;
    block->mData = reinterpret_cast<char*>(block) + kBlockHeader;
    return block;
}
} // namespace

// Creates the missing blocks up to index: asking for 3 on an empty array makes blocks 0 to 3.
// Blocks added before a failure stay.
ZDataBlock* ZObject::GetDataBlock(int index)
{
    if (index < 0) return nullptr;
    while (mDataBlocks.GetCount() <= index)
    {
        ZDataBlock* block = NewDataBlock(mDataBlockSize);
        if (!block) return nullptr;
        if (mDataBlocks.Add(block) < 0)
        {
            ZFree(block);
            return nullptr;
        }
        InitDataBlock(block, nullptr);
    }
    return mDataBlocks.GetAt(index);
}

void* ZObject::GetContextDataBlock(const ZDataBlockContext* context, const ZDataMember& key)
{
    // A key without the flag uses block 0 whatever the context, with no stamp check.
    if (!key.mFlag)
    {
        ZDataBlock* block = GetDataBlock(0);
        return block ? block->mData : nullptr;
    }
    if (!context) context = &GetDefaultDataBlockContext();
    ZDataBlock* block = GetDataBlock(context->mIndex);
    if (!block) return nullptr;
    if (block->mStamp != context->mStamp)
    {
        // A block cannot be its own source, so equal indices pass null to InitDataBlock.
        ZDataBlock* source =
            context->mSourceIndex != context->mIndex ? GetDataBlock(context->mSourceIndex) : nullptr;
        InitDataBlock(block, source);
        block->mStamp = context->mStamp;
    }
    return block->mData;
}

// Aligns the member by its size, then enlarges the blocks. With a block size of 20 and a size of
// 8, the offset is 24, the new block size 44 and the result 32. Existing blocks are reallocated,
// so data pointers obtained earlier become invalid.
int ZObject::AddDataMember(ZDataMember& member, int size)
{
    if (size < 0) return -1;
    int offset = mDataBlockSize;
    if (size % 8 == 0)
        offset = (offset + 7) & ~7;
    else if (size % 4 == 0)
        offset = (offset + 3) & ~3;
    else if (size % 2 == 0)
        offset = (offset + 1) & ~1;
    const int newSize = ((offset + size + 3) & ~3) + 12;
    for (int i = 0; i < mDataBlocks.GetCount(); ++i)
    {
        ZDataBlock* old = mDataBlocks[i];
        ZDataBlock* block = NewDataBlock(newSize);
        // Blocks already replaced are larger than mDataBlockSize, which is updated only after the
        // loop, so the old size still holds for each block.
        if (!block) return -1;
        if (old)
        {
            std::memcpy(block->mData, old->mData, static_cast<size_t>(mDataBlockSize));
            ZFree(old);
        }
        mDataBlocks[i] = block;
    }
    mDataBlockSize = newSize;
    member.mOffset = offset;
    return newSize - 12;
}

// ---------------------------------------------------------------------------------------------
// Iterators

ZSrcConnectionIterator::ZSrcConnectionIterator(ZObject* object, int classId)
    : mView(object ? object->GetConnectionList(classId) : nullptr), mCount(mView ? mView->GetSrcCount() : 0)
{
}

ZPlug* ZSrcConnectionIterator::Last()
{
    mCount = mView ? mView->GetSrcCount() : 0;
    mIndex = mCount - 1;
    return mCount > 0 ? mView->GetSrc(mIndex) : nullptr;
}

ZPlug* ZSrcConnectionIterator::Prev()
{
    mCount = mView ? mView->GetSrcCount() : 0;
    // Clamps the position to the fresh count, so a backward loop may disconnect as it goes. At
    // index 5 with 3 sources left, the next one is 2. A null view counts as empty.
    mIndex = (mIndex < mCount ? mIndex : mCount) - 1;
    return mIndex >= 0 && mIndex < mCount ? mView->GetSrc(mIndex) : nullptr;
}

ZDstConnectionIterator::ZDstConnectionIterator(ZObject* object, int classId)
    : mView(object ? object->GetConnectionList(classId) : nullptr), mCount(mView ? mView->GetDstCount() : 0)
{
}

ZPlug* ZDstConnectionIterator::First()
{
    mCount = mView ? mView->GetDstCount() : 0;
    mIndex = 0;
    return mCount > 0 ? mView->GetDst(0) : nullptr;
}

ZPlug* ZDstConnectionIterator::Last()
{
    mCount = mView ? mView->GetDstCount() : 0;
    mIndex = mCount - 1;
    return mCount > 0 ? mView->GetDst(mIndex) : nullptr;
}

// Uses the count stored by the last First, Last, Prev or the constructor, whereas Prev reads it
// again.
ZPlug* ZDstConnectionIterator::Next()
{
    ++mIndex;
    return mView && mIndex >= 0 && mIndex < mCount ? mView->GetDst(mIndex) : nullptr;
}

ZPlug* ZDstConnectionIterator::Prev()
{
    mCount = mView ? mView->GetDstCount() : 0;
    mIndex = (mIndex < mCount ? mIndex : mCount) - 1;
    return mIndex >= 0 && mIndex < mCount ? mView->GetDst(mIndex) : nullptr;
}

} // namespace vyxplugins_200602_ZBaselib
