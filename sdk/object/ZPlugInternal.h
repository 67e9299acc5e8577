#pragma once
// Shared pieces of the plug implementation files.
#include "sdk/object/ZPlug.h"

namespace vyxplugins_200602_ZBaselib
{
// Mirror chains longer than this are treated as a cycle and refused.
constexpr int kPlugMaxReferenceHops = 64;

// The mirrors of one end that take part in a connection change, with their positions. Small
// counts stay on the stack; larger ones go to the heap, so any number of mirrors is served.
struct ZPlug::MirrorPart
{
    struct Item
    {
        ZPlug* mMirror;
        int mPosition;
    };
    static constexpr int kInline = 16;

    Item mInline[kInline];
    Item* mItems = mInline;
    int mCount = 0;

    MirrorPart() = default;
    MirrorPart(const MirrorPart&) = delete;
    MirrorPart& operator=(const MirrorPart&) = delete;
    ~MirrorPart()
    {
        if (mItems != mInline) ZFree(mItems);
    }
    // Room for n items; false when the memory cannot be had (then no mirror takes part).
    bool Reserve(int n)
    {
        if (n <= kInline) return true;
        mItems = static_cast<Item*>(ZMalloc(sizeof(Item) * static_cast<size_t>(n)));
        if (!mItems)
        {
            mItems = mInline;
            return false;
        }
        return true;
    }
    void Add(ZPlug* mirror, int position) { mItems[mCount++] = {mirror, position}; }
};
} // namespace vyxplugins_200602_ZBaselib
