// Key storage, key-change batches and callbacks, and the operations that add, replace,
// remove and copy keys.
#include "sdk/fcurve/ZFCurve.h"

#include "sdk/fcurve/ZFCurveBlock.h"
#include "sdk/fcurve/ZFCurveInternal.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vyxplugins_200602_ZFCurve
{
using namespace vyxplugins_200602_ZBaselib;
using detail::Batch;
using detail::MakeTime;
using detail::Ticks;

static_assert(sizeof(ZFCurveKey) * ZFCurve::KEY_BLOCK_COUNT <= ZFCurve::KEY_BLOCK_SIZE,
              "a block of keys must fit its 1024 bytes");
static_assert(alignof(ZFCurve) <= ZFCurveBlock::kAlign, "a curve fits a slot of a channel block");

namespace
{
// One total for all curves: each slab counts KEY_BLOCK_SIZE per block it was made with, and each
// table 256 bytes per 64 entries of capacity, whatever the real table's length. Freeing must
// subtract by the same formula, or the total drifts.
int gAllocatedBytes = 0;

// The counter is a plain int: beyond 2 GB of keys it wraps rather than overflowing.
void CountBytes(int64_t delta)
{
    gAllocatedBytes = static_cast<int>(static_cast<uint32_t>(static_cast<int64_t>(gAllocatedBytes) + delta));
}

// Blocks per key slab at most: a slab stays below the size that may come in huge pages.
// A fresh huge page is zeroed whole when first touched, which on a virtual machine whose host
// takes free memory back costs some 40 times as much as touching the same keys a small page
// at a time; long curves take several slabs instead.
constexpr int kMaxSlabBlocks =
    static_cast<int>((kZHugeBlockMin - 64) / (sizeof(ZFCurveKey) * ZFCurve::KEY_BLOCK_COUNT));

// Largest key count whose table size cannot overflow an int.
constexpr int kMaxKeyCount = 0x7FFFFFFF - 1600;
constexpr int kKeysPerTableStep = ZFCurve::KEY_TABLE_STEP * ZFCurve::KEY_BLOCK_COUNT;

} // namespace

ZTime ZFCurve::GetMoveStep()
{
    // Set once, before any curve needs it (also before the first curve is built).
    static const ZTime step = []
    {
        ZTime t;
        t.SetSeconds(0.00001);
        return t;
    }();
    return step;
}

int ZFCurve::GetAllocatedBytes()
{
    return gAllocatedBytes;
}

// A new curve owns no key storage: no table, capacity 0 and last block -1, the state KeyClear
// returns to. KTIME_INFINITE as the cache time stands for an empty cache.
ZFCurve::ZFCurve()
    : mDefaultValue(0.0f), mChangeCount(0), mKeyModifyDepth(0), mBlocks(nullptr), mLastSlab(nullptr),
      mKeyCount(0), mKeyCapacity(0), mLastBlock(-1), mPreExtrapolation(KFCURVE_EXTRAPOLATION_CONST),
      mPreExtrapolationCount(0), mPostExtrapolation(KFCURVE_EXTRAPOLATION_CONST), mPostExtrapolationCount(0),
      mTag(0), mLastKeyHint(0), mCacheValue(0.0f), mCallbackEnabled(true), mEventEnabled(true),
      mCacheTime(KTIME_INFINITE)
{
    mColor[0] = mColor[1] = mColor[2] = 1.0f;
}

ZFCurve::~ZFCurve()
{
    // A curve with no key storage that nobody listens to has nothing to free and no one to tell.
    if (!mBlocks && CallbackCount() == 0) return;
    // The order matters: both switches are forced on so that the destroy event goes out even if
    // callbacks or events had been turned off, and the callback list is dropped only after that.
    KeyClear();
    mCallbackEnabled = true;
    mEventEnabled = true;
    CallbackAddEvent(KFCURVEEVENT_DESTROY, -1);
    CallbackClear();
}

// The hooks promise malloc's alignment and no more.
static_assert(alignof(ZFCurve) <= alignof(std::max_align_t), "a curve fits the allocator hooks' alignment");

ZFCurve* ZFCurve::Create()
{
    return new ZFCurve();
}

// Builds the curve in a slot of the given block, or in an allocation of its own when there is no
// block or Take gives no slot. Both go back through operator delete to ZFCurveBlock::Release, so
// callers destroy them the same way.
ZFCurve* ZFCurve::Create(ZFCurveBlock* block)
{
    void* slot = block ? block->Take(sizeof(ZFCurve)) : nullptr;
    return slot ? new (slot) ZFCurve() : new ZFCurve();
}

// Being noexcept, this may return null; the new expression then skips the constructor and gives
// null itself. Callers of Create therefore have to test the result, as Copy does.
void* ZFCurve::operator new(size_t size) noexcept
{
    return ZFCurveBlock::AllocateSingle(size);
}

void ZFCurve::operator delete(void* object) noexcept
{
    ZFCurveBlock::Release(object);
}

void ZFCurve::Destroy(ZFCurve* curve)
{
    delete curve;
}

// ---------------------------------------------------------------------------------------------
// Storage

// An allocation that blocks are carved from: this header, then its blocks of 25 keys back to
// back, so the keys of one slab are contiguous.
struct ZFCurve::KeySlab
{
    KeySlab* mPrevious;
    int mFirstBlock;
    int mBlockCount;

    // block is numbered within the curve, not within the slab: in a slab whose first block is 6,
    // block 8 starts 50 keys after the header.
    ZFCurveKey* Block(int block)
    {
        return reinterpret_cast<ZFCurveKey*>(this + 1) + static_cast<size_t>(block - mFirstBlock) * KEY_BLOCK_COUNT;
    }
};

// Makes room for count keys without touching mKeyCount, and gives no storage back; KeyShrink does
// that. Two sizes grow here: the counted capacity, in steps of 1600 keys, and the real pointer
// table, which may be shorter. False means that count is out of range or memory ran out; the keys
// already stored stay where they are.
bool ZFCurve::ResizeKeyBuffer(int count)
{
    if (count < 0 || count > kMaxKeyCount) return false;
    const int oldEntries = mKeyCapacity / KEY_BLOCK_COUNT;
    int entries = oldEntries;
    if (mKeyCapacity < count)
    {
        // A long curve grows its counted table by half again: a step of 64 entries at a time
        // would make appending a million keys reallocate it hundreds of times.
        int64_t want = static_cast<int64_t>(oldEntries) + oldEntries / 2;
        // Rounds count up to whole steps. Going from 64 entries to 1601 keys, half again gives 96
        // but need is 128, so the capacity becomes 3200 keys; going from 1280 entries to 32001
        // keys, half again wins with 1920 over 1344.
        int64_t need = (static_cast<int64_t>(count) + kKeysPerTableStep - 1) / kKeysPerTableStep * KEY_TABLE_STEP;
        if (want < need) want = need;
        want = (want + KEY_TABLE_STEP - 1) / KEY_TABLE_STEP * KEY_TABLE_STEP;
        // This cap keeps entries times 25 within an int: at most 1342177 steps, or 2147483200
        // keys.
        const int64_t most = (static_cast<int64_t>(kMaxKeyCount) + kKeysPerTableStep - 1) / kKeysPerTableStep * KEY_TABLE_STEP;
        if (want > most) want = most;
        entries = static_cast<int>(want);
    }
    // The table holds the blocks in use (at least four) and doubles, up to the counted entries.
    const int blocks = count > 0 ? (count - 1) / KEY_BLOCK_COUNT + 1 : 0;
    if (blocks > mTableEntries)
    {
        int64_t rows = mTableEntries > 2 ? 2LL * mTableEntries : 4;
        if (rows < blocks) rows = blocks;
        if (rows > entries) rows = entries;
        auto** table = static_cast<ZFCurveKey**>(ZRealloc(mBlocks, sizeof(ZFCurveKey*) * static_cast<size_t>(rows)));
        if (!table && rows > blocks)
        {
            rows = blocks;
            table = static_cast<ZFCurveKey**>(ZRealloc(mBlocks, sizeof(ZFCurveKey*) * static_cast<size_t>(rows)));
        }
        if (!table) return false;
        // Zeroed because a null pointer marks an entry without a block, which IsKeyStorageValid
        // relies on.
        std::memset(table + mTableEntries, 0, sizeof(ZFCurveKey*) * static_cast<size_t>(rows - mTableEntries));
        mBlocks = table;
        mTableEntries = static_cast<int>(rows);
    }
    if (entries != oldEntries)
    {
        gAllocatedBytes += (entries - oldEntries) / KEY_TABLE_STEP * 256;
        mKeyCapacity = entries * KEY_BLOCK_COUNT;
    }
    bool ok = !mBlocks || count == 0 || AddBlocks((count - 1) / KEY_BLOCK_COUNT);
    mCacheTime = KTIME_INFINITE;
    return ok;
}

// Adds blocks one by one up to lastNeeded, from the newest slab while it has some left and from a
// new slab otherwise. The table must already reach that far. mLastBlock rises once the block's
// pointer is in the table, so after a failure it still tells which blocks exist.
bool ZFCurve::AddBlocks(int lastNeeded)
{
    while (mLastBlock < lastNeeded)
    {
        const int block = mLastBlock + 1;
        KeySlab* slab = mLastSlab;
        if (!slab || block >= slab->mFirstBlock + slab->mBlockCount)
        {
            // What is asked for, and at least half as many blocks again as the curve has, up to
            // a slab's most, so that appending key by key allocates a few dozen times for a curve
            // of up to a few hundred thousand keys and once per slab beyond.
            const int needed =
                lastNeeded - mLastBlock < kMaxSlabBlocks ? lastNeeded - mLastBlock : kMaxSlabBlocks;
            // At block 40 with one block missing this asks for 20; at block 3, half is 1, no more
            // than needed. A need beyond one slab's most is met by further rounds of the loop.
            int blocks = block / 2 > needed ? block / 2 : needed;
            if (blocks > kMaxSlabBlocks) blocks = kMaxSlabBlocks;
            static_assert(sizeof(KeySlab) % alignof(ZFCurveKey) == 0, "keys follow the header aligned");
            auto allocate = [](int n)
            {
                return static_cast<KeySlab*>(
                    ZMalloc(sizeof(KeySlab) + sizeof(ZFCurveKey) * KEY_BLOCK_COUNT * static_cast<size_t>(n)));
            };
            slab = allocate(blocks);
            if (!slab && blocks > needed) slab = allocate(blocks = needed);
            if (!slab) return false;
            slab->mPrevious = mLastSlab;
            slab->mFirstBlock = block;
            slab->mBlockCount = blocks;
            mLastSlab = slab;
            CountBytes(static_cast<int64_t>(blocks) * KEY_BLOCK_SIZE);
        }
        mBlocks[block] = slab->Block(block);
        mLastBlock = block;
    }
    return true;
}

// Drops the blocks from fromBlock on; the caller must not need keys there any more. With slabs
// starting at blocks 0, 1, 2, 3, 4, 6 and 9, FreeBlocks(5) frees the last two. The slab at 4 stays
// whole because block 4 is in use, and AddBlocks can take block 5 from it again.
void ZFCurve::FreeBlocks(int fromBlock)
{
    if (fromBlock < 0) fromBlock = 0;
    for (int b = mLastBlock; b >= fromBlock; --b)
        mBlocks[b] = nullptr;
    if (mLastBlock >= fromBlock) mLastBlock = fromBlock - 1;
    // A slab goes with its first block; one that keeps some blocks is reused when the curve grows.
    while (mLastSlab && mLastSlab->mFirstBlock >= fromBlock)
    {
        KeySlab* previous = mLastSlab->mPrevious;
        CountBytes(-static_cast<int64_t>(mLastSlab->mBlockCount) * KEY_BLOCK_SIZE);
        ZFree(mLastSlab);
        mLastSlab = previous;
    }
}

// Gives back storage that KeyEmpty and KeyRemove leave in place. Remaining keys keep their
// indices, and no event is sent.
void ZFCurve::KeyShrink()
{
    if (!mBlocks) return;
    if (mKeyCount == 0)
    {
        FreeBlocks(0);
        ZFree(mBlocks);
        gAllocatedBytes -= mKeyCapacity / KEY_BLOCK_COUNT / KEY_TABLE_STEP * 256;
        mBlocks = nullptr;
        mTableEntries = 0;
        mKeyCapacity = 0;
        mLastBlock = -1;
        return;
    }
    FreeBlocks((mKeyCount - 1) / KEY_BLOCK_COUNT + 1);
    // The table is cut only when more than the last partial step is spare. With 100 keys and a
    // capacity of 3200, 0 + 1 < 2 holds and 64 entries remain; with 1700 keys, 1 + 1 < 2 fails and
    // the table stays.
    if (mKeyCount / kKeysPerTableStep + 1 < mKeyCapacity / kKeysPerTableStep)
    {
        int entries = ((mKeyCount + kKeysPerTableStep - 1) / kKeysPerTableStep) * KEY_TABLE_STEP;
        const int rows = mTableEntries < entries ? mTableEntries : entries;
        auto** table = static_cast<ZFCurveKey**>(ZCalloc(static_cast<size_t>(rows), sizeof(ZFCurveKey*)));
        if (!table) return; // keeping the larger table is harmless
        std::memcpy(table, mBlocks, sizeof(ZFCurveKey*) * static_cast<size_t>(mLastBlock + 1));
        ZFree(mBlocks);
        gAllocatedBytes -= (mKeyCapacity / KEY_BLOCK_COUNT - entries) / KEY_TABLE_STEP * 256;
        mBlocks = table;
        mTableEntries = rows;
        mKeyCapacity = entries * KEY_BLOCK_COUNT;
    }
}

// Removes the keys and frees their storage, where KeyEmpty keeps blocks and table for refilling.
// The default value, extrapolation, colour and callbacks stay.
void ZFCurve::KeyClear()
{
    Batch batch(*this);
    int oldCount = mKeyCount;
    if (mBlocks)
    {
        FreeBlocks(0);
        ZFree(mBlocks);
        gAllocatedBytes -= mKeyCapacity / KEY_BLOCK_COUNT / KEY_TABLE_STEP * 256;
        mBlocks = nullptr;
        mTableEntries = 0;
    }
    mKeyCount = 0;
    mKeyCapacity = 0;
    mLastBlock = -1;
    CallbackAddEvent(KFCURVEEVENT_KEYREMOVE, 0);
    CallbackAddEvent(KFCURVEEVENT_KEYREMOVE, oldCount);
    mCacheTime = KTIME_INFINITE;
}

void ZFCurve::KeyEmpty()
{
    Batch batch(*this);
    const int oldCount = mKeyCount;
    mKeyCount = 0;
    CallbackAddEvent(KFCURVEEVENT_KEYREMOVE, 0);
    CallbackAddEvent(KFCURVEEVENT_KEYREMOVE, oldCount);
    mCacheTime = KTIME_INFINITE;
}

// Checks the storage rules: without a table there are no keys and no blocks; with one, the
// pointers up to the last block are set, those after it are null, and the table is no longer than
// the counted capacity.
bool ZFCurve::IsKeyStorageValid() const
{
    if (!mBlocks) return mKeyCount == 0 && mLastBlock == -1;
    if (mLastBlock == -1) return false;
    int entries = mKeyCapacity / KEY_BLOCK_COUNT;
    int lastUsed = mKeyCount > 0 ? (mKeyCount - 1) / KEY_BLOCK_COUNT : -1;
    int limit = mLastBlock > lastUsed ? mLastBlock : lastUsed;
    if (limit >= mTableEntries || mTableEntries > entries) return false;
    for (int b = 0; b < mTableEntries; ++b)
    {
        if ((b <= limit) != (mBlocks[b] != nullptr)) return false;
    }
    return true;
}

// Opens slot p by moving the keys from p on up by one (count grows by one).
void ZFCurve::InsertSlot(int p)
{
    const int n = KEY_BLOCK_COUNT;
    // Goes from the last block down, since each block takes the last key of the one below before
    // that one shifts. With 60 keys and p = 30, block 2 moves up and takes key 49, then 19 keys of
    // block 1 move from slot 5 on. The caller must have made room for one more key.
    for (int b = mKeyCount / n; b >= p / n + 1; --b)
    {
        std::memmove(mBlocks[b] + 1, mBlocks[b], sizeof(ZFCurveKey) * (n - 1));
        mBlocks[b][0] = mBlocks[b - 1][n - 1];
    }
    int slot = p % n;
    if (slot != n - 1)
        std::memmove(mBlocks[p / n] + slot + 1, mBlocks[p / n] + slot, sizeof(ZFCurveKey) * (n - 1 - slot));
    ++mKeyCount;
}

// Closes count slots from first on by moving the later keys down.
void ZFCurve::RemoveSlots(int first, int count)
{
    const int n = KEY_BLOCK_COUNT;
    int dst = first;
    int src = first + count;
    // A run ends where the source or the target block ends. With first 20, count 10 and 60 keys,
    // keys 30 to 34 go to 20, 35 to 49 go to 25, and 50 to 59 go to 40. Working upwards never
    // overwrites a key that is still to be moved.
    while (src < mKeyCount)
    {
        int dstRoom = n - dst % n;
        int srcRoom = n - src % n;
        int run = dstRoom < srcRoom ? dstRoom : srcRoom;
        if (run > mKeyCount - src) run = mKeyCount - src;
        std::memmove(KeyGetPtr(dst), KeyGetPtr(src), sizeof(ZFCurveKey) * static_cast<size_t>(run));
        dst += run;
        src += run;
    }
    mKeyCount -= count;
}

// ---------------------------------------------------------------------------------------------
// Batches and callbacks

bool ZFCurve::KeyModifyBegin()
{
    // Batches nest: callbacks come back on when the depth returns to 0, and what has gathered goes
    // out as one event. The returned flag is the state before this call.
    ++mKeyModifyDepth;
    bool previous = mCallbackEnabled;
    mCallbackEnabled = false;
    return previous;
}

void ZFCurve::KeyModifyEnd()
{
    if (mKeyModifyDepth <= 0) return;
    if (--mKeyModifyDepth == 0)
    {
        mCacheTime = KTIME_INFINITE;
        mCacheValue = 0.0f;
        CallbackEnable(true);
    }
}

bool ZFCurve::KeyBulkBegin(int count)
{
    // The batch is open even when this returns false, so KeyBulkEnd has to follow in either case.
    // The new number of keys takes effect there.
    KeyModifyBegin();
    return ResizeKeyBuffer(count);
}

void ZFCurve::KeyBulkEnd(int count)
{
    // Never beyond what the blocks hold.
    int room = (mLastBlock + 1) * KEY_BLOCK_COUNT;
    // Two blocks have room for 50 keys, so a count of 60 becomes 50; a negative count becomes 0.
    // No event is added for the new keys.
    if (count > room) count = room;
    mKeyCount = count < 0 ? 0 : count;
    KeyModifyEnd();
}

void ZFCurve::CallbackRegister(ZFCurveCallback callback, void* userData)
{
    // The first entry lives in the curve itself, later ones in an array made when a second
    // arrives. While the array has entries the first place is filled too, which CallbackRemoveAt
    // upholds.
    if (CallbackCount() == 0)
    {
        mFirstCallback = CallbackEntry{callback, userData};
        mHasFirstCallback = true;
    }
    else
    {
        if (!mMoreCallbacks) mMoreCallbacks = ZMakeHookUnique<ZDynamicArrayTemplate<CallbackEntry>>(4);
        if (mMoreCallbacks) mMoreCallbacks->Add(CallbackEntry{callback, userData});
    }
}

void ZFCurve::CallbackRemoveAt(int index)
{
    if (!mHasFirstCallback || index > 0)
    {
        mMoreCallbacks->RemoveAt(index - (mHasFirstCallback ? 1 : 0));
        return;
    }
    // The next in order takes the first place.
    mHasFirstCallback = MoreCallbackCount() > 0;
    mFirstCallback = mHasFirstCallback ? mMoreCallbacks->GetAt(0) : CallbackEntry{};
    if (mHasFirstCallback) mMoreCallbacks->RemoveAt(0);
}

void ZFCurve::CallbackClear()
{
    mHasFirstCallback = false;
    mFirstCallback = CallbackEntry{};
    mMoreCallbacks.reset();
}

void ZFCurve::CallbackUnregister(ZFCurveCallback callback, void* userData)
{
    // Searches from the newest and removes one entry, so a pair registered twice must be
    // unregistered twice.
    for (int i = CallbackCount() - 1; i >= 0; --i)
    {
        const CallbackEntry entry = CallbackAt(i);
        if (entry.mCallback == callback && entry.mData == userData)
        {
            CallbackRemoveAt(i);
            return;
        }
    }
}

void ZFCurve::CallbackEnable(bool enable)
{
    // Setting the same state again delivers nothing; going from off to on sends what has gathered
    // meanwhile.
    if (enable == mCallbackEnabled) return;
    mCallbackEnabled = enable;
    if (enable && mPendingEvent.mEventCount > 0) CallbackDeliverPending();
}

void ZFCurve::CallbackDeliverPending()
{
    // Copied and cleared before any callback runs, so changes made by a callback gather in a fresh
    // event instead of mixing with the one being delivered.
    ZFCurveEvent event = mPendingEvent;
    mPendingEvent.Clear();
    // A callback may unregister itself: re-read the count each time.
    for (int i = 0; i < CallbackCount(); ++i)
    {
        const CallbackEntry entry = CallbackAt(i);
        entry.mCallback(this, &event, entry.mData);
    }
}

int ZFCurve::CallbackAddEvent(int eventBits, int keyIndex)
{
    // With events off a change leaves no trace: no pending event and no step of mChangeCount.
    if (!mEventEnabled) return 0;
    mPendingEvent.mEventType |= eventBits;
    ++mPendingEvent.mEventCount;
    // Merged changes share one range: keys 3 and 7 give 3 to 7, though the keys between did not
    // change. Changes to the curve as a whole pass -1.
    if (mPendingEvent.mKeyIndexStart == -1 || keyIndex < mPendingEvent.mKeyIndexStart)
        mPendingEvent.mKeyIndexStart = keyIndex;
    if (keyIndex > mPendingEvent.mKeyIndexStop) mPendingEvent.mKeyIndexStop = keyIndex;
    // A selection change adds 65536 and another change 1, so a reader of the counter can tell the
    // two apart while there are fewer than 65536 other changes.
    mChangeCount += (eventBits & KFCURVEEVENT_SELECTION) ? 65536 : 1;
    if (mCallbackEnabled) CallbackDeliverPending();
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Curve-level values

void ZFCurve::SetValue(float value)
{
    mDefaultValue = value;
    CallbackAddEvent(KFCURVEEVENT_CANDIDATE, -1);
}

void ZFCurve::SetColor(const float* rgb)
{
    if (!rgb) return;
    mColor[0] = rgb[0];
    mColor[1] = rgb[1];
    mColor[2] = rgb[2];
}

void ZFCurve::SetPreExtrapolation(int type)
{
    mPreExtrapolation = type;
    CallbackAddEvent(KFCURVEEVENT_EDITOTHER, -1);
}

void ZFCurve::SetPreExtrapolationCount(int count)
{
    mPreExtrapolationCount = count;
    CallbackAddEvent(KFCURVEEVENT_EDITOTHER, -1);
}

void ZFCurve::SetPostExtrapolation(int type)
{
    mPostExtrapolation = type;
    CallbackAddEvent(KFCURVEEVENT_EDITOTHER, -1);
}

void ZFCurve::SetPostExtrapolationCount(int count)
{
    mPostExtrapolationCount = count;
    CallbackAddEvent(KFCURVEEVENT_EDITOTHER, -1);
}

// ---------------------------------------------------------------------------------------------
// Copies

void ZFCurve::CopyFrom(const ZFCurve& source, bool withKeys)
{
    // Replaces the content in place; registered callbacks stay. Without keys, the default value
    // and the curve settings still come over. mChangeCount goes on counting and is not copied.
    if (&source == this) return;
    Batch batch(*this);
    if (!withKeys)
    {
        KeyClear();
        mDefaultValue = source.mDefaultValue;
        CallbackAddEvent(KFCURVEEVENT_CANDIDATE, -1);
    }
    else
    {
        mDefaultValue = source.mDefaultValue;
        if (source.mKeyCount == 0) CallbackAddEvent(KFCURVEEVENT_CANDIDATE, -1);
        int oldCount = mKeyCount;
        if (!ResizeKeyBuffer(source.mKeyCount))
        {
            KeyClear(); // out of memory: an empty curve rather than half a copy
        }
        else
        {
            CallbackAddEvent(KFCURVEEVENT_KEYREMOVE, 0);
            CallbackAddEvent(KFCURVEEVENT_KEYREMOVE, oldCount - 1);
            mKeyCount = source.mKeyCount;
            if (mKeyCount > 0)
            {
                int lastBlock = (mKeyCount - 1) / KEY_BLOCK_COUNT;
                for (int b = 0; b <= lastBlock; ++b)
                    std::memcpy(mBlocks[b], source.mBlocks[b], sizeof(ZFCurveKey) * KEY_BLOCK_COUNT);
                CallbackAddEvent(KFCURVEEVENT_KEYADD, 0);
                CallbackAddEvent(KFCURVEEVENT_KEYADD, mKeyCount - 1);
            }
        }
    }
    std::memcpy(mColor, source.mColor, sizeof mColor);
    mTag = source.mTag;
    mCacheTime = source.mCacheTime;
    mCacheValue = source.mCacheValue;
    mPreExtrapolation = source.mPreExtrapolation;
    mPreExtrapolationCount = source.mPreExtrapolationCount;
    mPostExtrapolation = source.mPostExtrapolation;
    mPostExtrapolationCount = source.mPostExtrapolationCount;
    CallbackAddEvent(KFCURVEEVENT_EDITOTHER, -1);
}

ZFCurve* ZFCurve::Copy(ZTime start, ZTime stop) const
{
    ZFCurve* curve = Create();
    if (!curve) return nullptr;
    // An endless span takes the full copy, with colour and extrapolation; a narrower one leaves
    // those as the constructor set them.
    if (Ticks(start) == KTIME_MINUS_INFINITE && Ticks(stop) == KTIME_INFINITE)
    {
        curve->CopyFrom(*this, true);
        return curve;
    }
    curve->mDefaultValue = mDefaultValue;
    curve->mTag = mTag;
    // The keys of the span come along (every key within [start, stop], in order).
    if (mKeyCount > 0)
    {
        Batch batch(*curve);
        // Keys at 0, 10, 20 and 30 with a span from 10 to 25 give lo = 1 and hi = 3, so two keys.
        // A span that holds none, or a start after stop, leaves hi equal to lo and the copy
        // without keys.
        int lo = 0;
        while (lo < mKeyCount && KeyGetPtr(lo)->mTime < start)
            ++lo;
        int hi = lo;
        while (hi < mKeyCount && KeyGetPtr(hi)->mTime <= stop)
            ++hi;
        if (hi > lo && curve->ResizeKeyBuffer(hi - lo))
        {
            for (int i = lo; i < hi; ++i)
                *curve->KeyGetPtr(i - lo) = *KeyGetPtr(i);
            curve->mKeyCount = hi - lo;
        }
    }
    curve->mCacheTime = mCacheTime;
    curve->mCacheValue = mCacheValue;
    curve->mChangeCount = mChangeCount;
    // Keeps changes recorded while the copy was filled from reaching callbacks registered on it
    // later.
    curve->ClearPendingEvents();
    return curve;
}

// ---------------------------------------------------------------------------------------------
// Adding, replacing, removing

int ZFCurve::KeyAdd(ZTime time, const ZFCurveKey& key, int* lastIndex)
{
    // Room comes first, so a failure returns -1 with the keys as they were. Otherwise the result
    // is the index of the new key, or of the key already at this time, which is replaced rather
    // than doubled.
    if (!ResizeKeyBuffer(mKeyCount + 1)) return -1;
    mCacheTime = KTIME_INFINITE;
    int p = 0;
    if (mKeyCount > 0)
    {
        // A fraction is a place between two keys, so 2.4 is rounded up to slot 3; a negative
        // result is taken as the place before the first key.
        double f = KeyFind(time, lastIndex);
        p = f < 0.0 ? 0 : static_cast<int>(f);
        if (static_cast<double>(p) < f) ++p;
        // The fraction is a rounded double: settle the place on exact tick counts.
        while (p > 0 && KeyGetPtr(p - 1)->mTime >= time)
            --p;
        while (p < mKeyCount && KeyGetPtr(p)->mTime < time)
            ++p;
        if (p < mKeyCount && KeyGetPtr(p)->mTime == time)
        {
            ZFCurveKey copy = key;
            copy.mTime = time;
            KeyReplace(p, copy);
            *Hint(lastIndex) = p;
            return p;
        }
    }
    InsertSlot(p);
    ZFCurveKey* dst = KeyGetPtr(p);
    *dst = key;
    dst->mTime = time;
    *Hint(lastIndex) = p;
    CallbackAddEvent(KFCURVEEVENT_KEYADD, p);
    return p;
}

int ZFCurve::KeyAdd(ZTime time, const ZFCurve& source, int sourceIndex, int* lastIndex)
{
    // Taken by value because source may be this curve, whose keys InsertSlot shifts before the new
    // one is written.
    ZFCurveKey key = *source.KeyGetPtr(sourceIndex);
    return KeyAdd(time, key, lastIndex);
}

bool ZFCurve::KeyReplace(int index, const ZFCurveKey& key)
{
    mCacheTime = KTIME_INFINITE;
    if (index < 0 || index > mKeyCount) return false;
    // Times must stay strictly rising: between keys at 10 and 20, a key at 10 or at 20 is refused
    // and the old key stays. An index equal to mKeyCount appends, with storage added after these
    // checks.
    if (index > 0 && !(KeyGetPtr(index - 1)->mTime < key.mTime)) return false;
    if (index < mKeyCount - 1 && !(KeyGetPtr(index + 1)->mTime > key.mTime)) return false;
    if (index == mKeyCount && !ResizeKeyBuffer(index + 1)) return false;
    *KeyGetPtr(index) = key;
    KeySetDone(index);
    return true;
}

bool ZFCurve::KeyReplace(int index, const ZFCurve& source, int sourceIndex)
{
    ZFCurveKey key = *source.KeyGetPtr(sourceIndex);
    return KeyReplace(index, key);
}

void ZFCurve::KeySet(int index, ZTime time, float value, int interpolation, int tangentMode, float data0,
                     float data1, int weightMode, float rightWeight, float nextLeftWeight,
                     float rightVelocity, float nextLeftVelocity)
{
    // KeyForSet and KeySetDone frame the write: the first provides the slot, the second counts the
    // key and records the event. Unlike KeyReplace, this compares no times, so the caller must
    // keep them rising.
    ZFCurveKey* key = KeyForSet(index);
    if (!key) return;
    key->Set(time, value, interpolation, tangentMode, data0, data1, weightMode, rightWeight, nextLeftWeight,
             rightVelocity, nextLeftVelocity);
    KeySetDone(index);
}

// Accepts 0 to mKeyCount and gives null otherwise. A new key is initialised but not yet counted,
// so a successful call must be followed by KeySetDone.
ZFCurveKey* ZFCurve::KeyForSet(int index)
{
    if (index < 0 || index > mKeyCount) return nullptr;
    // A key at the count is new: its storage must exist before it is written.
    if (index == mKeyCount)
    {
        if (!ResizeKeyBuffer(index + 1)) return nullptr;
        KeyGetPtr(index)->Init();
    }
    return KeyGetPtr(index);
}

void ZFCurve::KeySetDone(int index)
{
    // Below the count the key was already there and has been replaced; at the count it is new, and
    // mKeyCount takes it in before the events so that a callback can see it.
    if (index < mKeyCount)
    {
        CallbackAddEvent(KFCURVEEVENT_KEYREPLACE, index);
        return;
    }
    int oldCount = mKeyCount;
    mKeyCount = index + 1;
    CallbackAddEvent(KFCURVEEVENT_KEYADD, oldCount);
    CallbackAddEvent(KFCURVEEVENT_KEYADD, index);
}

void ZFCurve::KeySetTCB(int index, ZTime time, float value, float tension, float continuity, float bias)
{
    ZFCurveKey* key = KeyForSet(index);
    if (!key) return;
    key->SetTCB(time, value, tension, continuity, bias);
    KeySetDone(index);
}

int ZFCurve::KeyAppend(ZTime time, const ZFCurve& source, int sourceIndex)
{
    // Appends without comparing times; a time at or before the last key would break the rising
    // order that KeyAdd searches by.
    ZFCurveKey key = *source.KeyGetPtr(sourceIndex);
    if (!ResizeKeyBuffer(mKeyCount + 1)) return -1;
    int index = mKeyCount++;
    ZFCurveKey* dst = KeyGetPtr(index);
    *dst = key;
    dst->mTime = time;
    CallbackAddEvent(KFCURVEEVENT_KEYADD, index);
    return index;
}

namespace
{
// A cubic auto key without weight or velocity bits, as the fast appends write it.
inline void SetPlainAutoKey(ZFCurveKey& key, ZTime time, float value)
{
    // Every field is written because the slot may hold raw memory from ZMalloc or an old key left
    // by KeyEmpty.
    key.mValue = value;
    key.mTime = time;
    key.mFlags = KFCURVE_INTERPOLATION_CUBIC | KFCURVE_TANGEANT_AUTO;
    key.mData0 = 0.0f;
    key.mData1 = 0.0f;
    key.mData16[0] = key.mData16[1] = KFCURVE_DEFAULT_WEIGHT;
    key.mData16[2] = key.mData16[3] = 0;
}
} // namespace

int ZFCurve::KeyAppendFast(ZTime time, float value)
{
    // Storage is asked for only when the blocks are full, for example at 50 keys in two blocks. No
    // event is sent, mChangeCount alone records the append, and the caller must supply rising
    // times.
    if (mKeyCount >= (mLastBlock + 1) * KEY_BLOCK_COUNT && !ResizeKeyBuffer(mKeyCount + 1)) return -1;
    mCacheTime = KTIME_INFINITE;
    int index = mKeyCount++;
    SetPlainAutoKey(*KeyGetPtr(index), time, value);
    ++mChangeCount;
    return index;
}

int ZFCurve::KeyAppendFast(const ZTime* times, const float* values, int count)
{
    // The input is checked in full before a key is written, so -1 leaves the keys unchanged.
    // Subtracting avoids the overflow that mKeyCount + count could have.
    if (count < 0 || count > kMaxKeyCount - mKeyCount) return -1;
    // An empty append succeeds even with null arrays and returns the index the next key would get.
    if (count == 0) return mKeyCount;
    if (!times || !values) return -1;
    if (mKeyCount > 0 && !(KeyGetPtr(mKeyCount - 1)->mTime < times[0])) return -1;
    for (int i = 1; i < count; ++i)
        if (!(times[i - 1] < times[i])) return -1;
    if (!ResizeKeyBuffer(mKeyCount + count)) return -1;
    const int first = mKeyCount;
    // Block by block: the keys of a block are contiguous.
    for (int i = 0; i < count;)
    {
        const int index = first + i;
        // Appending 30 keys to 40 writes runs of 10 and 20: block 1 has 10 slots left, and the
        // second run is cut to what remains.
        int run = KEY_BLOCK_COUNT - index % KEY_BLOCK_COUNT;
        if (run > count - i) run = count - i;
        ZFCurveKey* keys = KeyGetPtr(index);
        for (int j = 0; j < run; ++j)
            SetPlainAutoKey(keys[j], times[i + j], values[i + j]);
        i += run;
    }
    mKeyCount += count;
    // Counts as many changes as single appends would; the unsigned sum wraps where an int would
    // overflow.
    mChangeCount = static_cast<int>(static_cast<unsigned>(mChangeCount) + static_cast<unsigned>(count));
    return first;
}

bool ZFCurve::KeyRemove(int index)
{
    if (index < 0 || index >= mKeyCount) return false;
    Batch batch(*this);
    // When the only key goes, its value lives on as the curve's default value.
    if (mKeyCount == 1) SetValue(KeyGetPtr(0)->mValue);
    if (index < mKeyCount - 1)
    {
        // Read before the slots close, because afterwards index names the next key.
        ZFCurveTangentInfo info = KeyGetLeftTangentInfo(index + 1);
        RemoveSlots(index, 1);
        // The next key keeps its left side while that side now lives on key index - 1.
        KeySetLeftTangentInfo(index, info);
    }
    else
    {
        --mKeyCount;
    }
    mCacheTime = KTIME_INFINITE;
    CallbackAddEvent(KFCURVEEVENT_KEYREMOVE, index);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Per-key setters

void ZFCurve::KeySetInterpolation(int index, int interpolation)
{
    // The setters from here on do not check the index, which must name an existing key. They
    // change the key in place, and the event kind tells value, time, selection and other edits
    // apart.
    KeyGetPtr(index)->SetInterpolation(interpolation);
    CallbackAddEvent(KFCURVEEVENT_EDITOTHER, index);
}

void ZFCurve::KeySetConstantMode(int index, int mode)
{
    KeyGetPtr(index)->SetConstantMode(mode);
    CallbackAddEvent(KFCURVEEVENT_EDITOTHER, index);
}

void ZFCurve::KeySetTangentMode(int index, int mode)
{
    KeyGetPtr(index)->SetTangentMode(mode);
    CallbackAddEvent(KFCURVEEVENT_EDITOTHER, index);
}

void ZFCurve::KeySetTangentWeightMode(int index, int bits, int mask)
{
    KeyGetPtr(index)->SetTangentWeightMode(bits, mask);
    CallbackAddEvent(KFCURVEEVENT_EDITOTHER, index);
}

void ZFCurve::KeySetTangentVelocityMode(int index, int bits, int mask)
{
    KeyGetPtr(index)->SetTangentVelocityMode(bits, mask);
    CallbackAddEvent(KFCURVEEVENT_EDITOTHER, index);
}

void ZFCurve::KeySetDataDouble(int index, int dataIndex, double value)
{
    KeyGetPtr(index)->SetDataDouble(dataIndex, value);
    CallbackAddEvent(KFCURVEEVENT_EDITOTHER, index);
}

void ZFCurve::KeySetDataFloat(int index, int dataIndex, float value)
{
    KeyGetPtr(index)->SetDataFloat(dataIndex, value);
    CallbackAddEvent(KFCURVEEVENT_EDITOTHER, index);
}

void ZFCurve::KeySetValue(int index, float value)
{
    KeyGetPtr(index)->mValue = value;
    CallbackAddEvent(KFCURVEEVENT_EDITVALUE, index);
}

void ZFCurve::KeyIncValue(int index, float delta)
{
    KeyGetPtr(index)->mValue += delta;
    CallbackAddEvent(KFCURVEEVENT_EDITVALUE, index);
}

void ZFCurve::KeyMultValue(int index, float factor)
{
    KeyGetPtr(index)->mValue *= factor;
    CallbackAddEvent(KFCURVEEVENT_EDITVALUE, index);
}

void ZFCurve::KeyMultDerivative(int index, float factor)
{
    KeyGetPtr(index)->MultDerivative(factor);
    CallbackAddEvent(KFCURVEEVENT_EDITOTHER, index);
}

void ZFCurve::KeySetTime(int index, ZTime time)
{
    // The key does not move to another index, so the new time must stay between those of its
    // neighbours.
    KeyGetPtr(index)->mTime = time;
    CallbackAddEvent(KFCURVEEVENT_EDITTIME, index);
}

void ZFCurve::KeyIncTime(int index, ZTime delta)
{
    // To shift a run of keys to later times one by one, start with the last, so that none passes a
    // neighbour that has not moved yet.
    KeyGetPtr(index)->IncTime(delta);
    CallbackAddEvent(KFCURVEEVENT_EDITTIME, index);
}

void ZFCurve::KeySetSelected(int index, bool selected)
{
    KeyGetPtr(index)->SetSelected(selected);
    CallbackAddEvent(KFCURVEEVENT_SELECTION, index);
}

void ZFCurve::KeySetBreak(int index, bool on)
{
    KeyGetPtr(index)->SetBreak(on);
    CallbackAddEvent(KFCURVEEVENT_EDITOTHER, index);
}

void ZFCurve::KeySetStateBits(int index, int bits)
{
    KeyGetPtr(index)->SetStateBits(bits);
    CallbackAddEvent(KFCURVEEVENT_SELECTION, index);
}

// ---------------------------------------------------------------------------------------------
// Whole-curve key operations

int ZFCurve::KeyGetSelectionCount() const
{
    int n = 0;
    for (int i = 0; i < mKeyCount; ++i)
        n += KeyGetPtr(i)->GetSelected() ? 1 : 0;
    return n;
}

void ZFCurve::KeySelectAll()
{
    Batch batch(*this);
    for (int i = 0; i < mKeyCount; ++i)
    {
        ZFCurveKey* k = KeyGetPtr(i);
        // Tests the whole group of selection bits, so a key with further bits set is handled too,
        // while one with just the point bit raises no event.
        if ((k->mFlags & KFCURVE_SELECT_ALL) != KFCURVE_SELECT_POINT) KeySetSelected(i, true);
    }
}

void ZFCurve::KeyUnselectAll()
{
    Batch batch(*this);
    for (int i = 0; i < mKeyCount; ++i)
    {
        if (KeyGetPtr(i)->mFlags & KFCURVE_SELECT_ALL) KeySetSelected(i, false);
    }
}

void ZFCurve::KeyClearStateBits()
{
    Batch batch(*this);
    for (int i = 0; i < mKeyCount; ++i)
    {
        if (KeyGetPtr(i)->mFlags & KFCURVE_STATE_BITS) KeySetStateBits(i, 0);
    }
}

void ZFCurve::KeySetValueAll(bool selectedOnly, float value)
{
    Batch batch(*this);
    // Without keys the default value stands in for them, unless the call is limited to selected
    // keys.
    if (mKeyCount == 0 && !selectedOnly) SetValue(value);
    for (int i = 0; i < mKeyCount; ++i)
    {
        if (!selectedOnly || KeyGetSelected(i)) KeySetValue(i, value);
    }
}

void ZFCurve::KeyMultValueAll(bool selectedOnly, float factor)
{
    Batch batch(*this);
    // The default value is scaled even when there are keys: factor 2 turns a default of 3 and a
    // key of 5 into 6 and 10.
    if (!selectedOnly) SetValue(mDefaultValue * factor);
    for (int i = 0; i < mKeyCount; ++i)
    {
        if (!selectedOnly || KeyGetSelected(i)) KeyMultValue(i, factor);
    }
}

void ZFCurve::ScaleValues(bool selectedOnly, float factor)
{
    Batch batch(*this);
    if (!selectedOnly) SetValue(mDefaultValue * factor);
    for (int i = 0; i < mKeyCount; ++i)
    {
        if (!selectedOnly || KeyGetSelected(i))
        {
            // Value and derivative get the same factor, so the slopes fit the new heights: with
            // 0.5, a value of 10 and a slope of 4 become 5 and 2. KeyMultValueAll leaves the
            // derivatives alone.
            KeyMultValue(i, factor);
            KeyMultDerivative(i, factor);
        }
    }
}

void ZFCurve::KeyMultDerivativeAll(bool selectedOnly, float factor)
{
    Batch batch(*this);
    if (!selectedOnly && mKeyCount > 0) SetValue(mDefaultValue * factor);
    for (int i = 0; i < mKeyCount; ++i)
    {
        // Key values stay as they are here; use ScaleValues to change both together.
        if (!selectedOnly || KeyGetSelected(i)) KeyMultDerivative(i, factor);
    }
}

} // namespace vyxplugins_200602_ZFCurve
