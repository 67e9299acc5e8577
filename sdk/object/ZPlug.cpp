#include "sdk/object/ZPlug.h"

#include <atomic>
#include <cstring>

namespace vyxplugins_200602_ZBaselib
{
namespace
{
std::atomic<int> gLivePlugs{0};

// Mirror chains longer than this are treated as a cycle and refused.
constexpr int kMaxReferenceHops = 64;
} // namespace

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

// ---------------------------------------------------------------------------------------------
// Life cycle and identity

ZPlug::ZPlug() : mFilter(ZClassInfoOf_None.GetFilter())
{
    gLivePlugs.fetch_add(1, std::memory_order_relaxed);
}

ZPlug* ZPlug::Create()
{
    ZPlug* plug = new ZPlug;
    if (plug) plug->AttachToWorld(nullptr);
    return plug;
}

int ZPlug::GetLiveCount()
{
    return gLivePlugs.load(std::memory_order_relaxed);
}

ZPlug::~ZPlug()
{
    ZDelete(mSnapshot);
    mSnapshot = nullptr;
    if (!(mFlags & kMirror))
    {
        DisconnectAllSrcMatching(nullptr);
        DisconnectAllDstMatching(nullptr);
    }
    else if (mReference)
    {
        mReference->RemoveMirror(this); // a destroyed mirror must not stay in its reference's list
        mReference = nullptr;
    }
    DropMirrors();
    if (ZHandlePool* pool = ZHandlePool::GetGlobal()) pool->Release(this);
    // Dispatches that were running when a listener destroyed this plug end without touching it.
    for (DispatchWalk* walk = mDispatches; walk; walk = walk->mPrevious)
        walk->mLost = true;
    mDispatches = nullptr;
    if (mListeners)
    {
        ZDelete(mListeners);
        mListeners = nullptr;
    }
    gLivePlugs.fetch_sub(1, std::memory_order_relaxed);
    mMirrors.Clear();
    ZFree(mEntries);
    mEntries = nullptr;
}

IZObject* ZPlug::GetInterface(uint32_t interfaceId)
{
    if (interfaceId == kInterfaceIZObject || interfaceId == kInterfaceICallback ||
        interfaceId == kInterfaceZPlug)
        return this;
    return nullptr;
}

void ZPlug::Destroy()
{
    delete this;
}

void ZPlug::AttachToWorld(ZWorld*) {}

void ZPlug::Unlink()
{
    HandleNotification(nullptr, kNotificationUnlinking, this, nullptr, nullptr, nullptr);
    SetUnlinked(true);
    if (!(mFlags & kMirror))
    {
        DisconnectAllSrcMatching(nullptr);
        DisconnectAllDstMatching(nullptr);
    }
    DropMirrors();
}

void ZPlug::ClearStatusBit0() {}

bool ZPlug::Is(int classId) const
{
    return classId > 0 && classId == ZClassIdRecordOf_ZPlug.mId;
}
int ZPlug::GetClassId() const
{
    return ZClassIdRecordOf_ZPlug.mId;
}
const char* ZPlug::GetClassName() const
{
    return ZClassInfoOf_ZPlug.GetClassName();
}
const ZClassInfo* ZPlug::GetClassInfo() const
{
    return &ZClassInfoOf_ZPlug;
}
int ZPlug::GetClassFamilyId() const
{
    return ZClassIdRecordOf_ZPlug.mFamily;
}
const char* ZPlug::GetClassFamilyText() const
{
    return ZClassIdRecordOf_ZPlug.mText;
}

ZPlug* ZPlug::CreateInstance(const ZPlugFilter*)
{
    return Create();
}

bool ZPlug::IsReplacing(ZPlug* a, ZPlug* b)
{
    return mReference ? mReference->IsReplacing(a, b) : false;
}

bool ZPlug::CanBeDestroyed()
{
    return mReference != nullptr;
}

void ZPlug::CheckAutoDestroy(ZPlug* plug)
{
    if (mReference) mReference->CheckAutoDestroy(plug);
}

int ZPlug::GetChildPlugCount()
{
    return 0;
}
ZPlug* ZPlug::GetChildPlug(int)
{
    return nullptr;
}

bool ZPlug::ConnectReferenceTo(ZPlug* plug)
{
    if (!plug || plug->mReference == this) return false;
    plug->SetReference(this);
    return true;
}

bool ZPlug::DisconnectReference(ZPlug* plug)
{
    if (!plug || plug->mReference != this) return false;
    plug->SetReference(nullptr);
    return true;
}

bool ZPlug::SendPlugEvent16()
{
    return HandleEvent(nullptr, kPlugEvent16, this, -1, nullptr, 0, nullptr);
}
bool ZPlug::SendPlugEvent17()
{
    return HandleEvent(nullptr, kPlugEvent17, this, -1, nullptr, 0, nullptr);
}
void ZPlug::BeginConnectionChange() {}
void ZPlug::EndConnectionChange() {}

ZHandleCell* ZPlug::GetHandle()
{
    if (!mHandleCell)
    {
        if (ZHandlePool* pool = ZHandlePool::GetGlobal())
            mHandleCell = pool->Allocate(this, ZHandlePool::NextSerial());
    }
    return mHandleCell;
}

void ZPlug::SetConnectionSnapshot(ZConnectionSnapshot* snapshot)
{
    if (snapshot != mSnapshot) ZDelete(mSnapshot);
    mSnapshot = snapshot;
}

// ---------------------------------------------------------------------------------------------
// Events and listeners

namespace
{
// A forwarded event that comes back to a plug already on its chain would loop for ever.
bool ChainContains(const ZPlugChain* chain, const ZPlug* plug)
{
    for (int depth = 0; chain && depth < kMaxReferenceHops; chain = chain->mPrevious, ++depth)
    {
        if (chain->mPlug == plug) return true;
    }
    return chain != nullptr; // deeper than any sound chain
}
} // namespace

bool ZPlug::HandleValueEvent(const ZPlugChain* chain, int code, ZPlug* plug, void* a, void* b, void* c)
{
    if (mReference && !(mFlags & kLocalEvents))
        return mReference->HandleValueEvent(chain, code, plug, a, b, c);
    ZPlugEventArgs args{EPlugCallKind::ValueEvent, chain, code, plug, -1, nullptr, 0, nullptr, a, b, c};
    return DispatchToListeners(args);
}

bool ZPlug::HandleNotification(const ZPlugChain* chain, int code, ZPlug* plug, void* a, void* b, void* c)
{
    if (mReference && !(mFlags & kLocalEvents))
        return mReference->HandleNotification(chain, code, plug, a, b, c);
    ZPlugEventArgs args{EPlugCallKind::Notification, chain, code, plug, -1, nullptr, 0, nullptr, a, b, c};
    return DispatchToListeners(args);
}

bool ZPlug::HandleEvent(const ZPlugChain* chain, int code, ZPlug* plug, int index, ZPlug* other, int flags,
                        void* data)
{
    if (mReference && !(mFlags & kLocalEvents))
    {
        if (ChainContains(chain, this)) return true;
        ZPlugChain link{chain, this};
        return mReference->HandleEvent(&link, code, plug, index, other, flags, data);
    }
    ZPlugEventArgs args{
        EPlugCallKind::Event, chain, code, plug, index, other, flags, data, nullptr, nullptr, nullptr};
    return DispatchToListeners(args);
}

// The walk record lives on this function's stack and is unchained before it returns; the one
// exit that leaves it chained is taken when the plug itself is gone.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
bool ZPlug::DispatchToListeners(const ZPlugEventArgs& args)
{
    if (!mListeners) return true;
    DispatchWalk walk{mDispatches, false};
    mDispatches = &walk;
    // Records added during the dispatch lie past the count taken here and wait for the next one;
    // records removed during it are only marked, so the indexes stay put.
    const int count = mListeners->GetCount();
    for (int i = 0; i < count && i < mListeners->GetCount(); ++i)
    {
        ZPlugListener record = mListeners->GetAt(i);
        if (record.mState == 1 && record.mCallback)
        {
            record.mCallback(record.mReceiver, args, record.mWord1, record.mWord2);
            if (walk.mLost) return true; // a listener destroyed the plug: touch nothing more
        }
    }
    mDispatches = walk.mPrevious;
    if (!mDispatches) PurgeRemovedListeners();
    return true;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void ZPlug::PurgeRemovedListeners()
{
    if (!mListeners) return;
    for (int i = mListeners->GetCount() - 1; i >= 0; --i)
    {
        if (mListeners->GetAt(i).mState == 0) mListeners->RemoveAt(i);
    }
}

void ZPlug::AddListener(const ZPlugListener& record)
{
    if (!mListeners)
    {
        mListeners = ZNew<ZDynamicArrayTemplate<ZPlugListener>>(16);
        if (!mListeners) return;
    }
    ZPlugListener copy = record;
    copy.mState = 1;
    mListeners->Add(copy);
}

void ZPlug::RemoveListener(const void* receiver)
{
    if (!mListeners) return;
    for (int i = 0; i < mListeners->GetCount(); ++i)
    {
        ZPlugListener* record = mListeners->AddressOf(i);
        if (record->mState == 1 && record->mReceiver == receiver)
        {
            record->mState = 0;
            break;
        }
    }
    if (!mDispatches) PurgeRemovedListeners();
}

int ZPlug::GetListenerCount() const
{
    int n = 0;
    for (int i = 0; mListeners && i < mListeners->GetCount(); ++i)
        n += mListeners->GetAt(i).mState == 1 ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Connection storage: sources first, then destinations

bool ZPlug::ReserveEntries(int extra)
{
    int need = mSrcCount + mDstCount + extra;
    if (need <= mEntryCapacity) return true;
    // Geometric growth: a plug that collects thousands of sources must not copy its whole array
    // on every insertion.
    int capacity = mEntryCapacity < 4 ? 4 : mEntryCapacity * 2;
    if (capacity < need) capacity = need;
    void* grown = ZRealloc(mEntries, sizeof(Entry) * static_cast<size_t>(capacity));
    if (!grown) return false;
    mEntries = static_cast<Entry*>(grown);
    mEntryCapacity = capacity;
    return true;
}

bool ZPlug::InsertEntry(int position, ZPlug* plug, uint8_t flags)
{
    // Room was reserved before the events went out, but a handler may have used it up by
    // connecting to this plug in the meantime.
    if (!ReserveEntries(1)) return false;
    int total = mSrcCount + mDstCount;
    std::memmove(mEntries + position + 1, mEntries + position,
                 sizeof(Entry) * static_cast<size_t>(total - position));
    mEntries[position] = {plug, flags};
    return true;
}

void ZPlug::RemoveEntry(int position)
{
    int total = mSrcCount + mDstCount;
    std::memmove(mEntries + position, mEntries + position + 1,
                 sizeof(Entry) * static_cast<size_t>(total - position - 1));
}

ZPlug* ZPlug::GetSrc(int index) const
{
    return index >= 0 && index < mSrcCount ? mEntries[index].mPlug : nullptr;
}

ZPlug* ZPlug::GetDst(int index) const
{
    return index >= 0 && index < mDstCount ? mEntries[mSrcCount + index].mPlug : nullptr;
}

int ZPlug::GetSrcFlags(int index) const
{
    return index >= 0 && index < mSrcCount ? mEntries[index].mFlags : 0;
}

int ZPlug::GetDstFlags(int index) const
{
    return index >= 0 && index < mDstCount ? mEntries[mSrcCount + index].mFlags : 0;
}

int ZPlug::IndexOfSrc(const ZPlug* plug) const
{
    for (int i = mSrcCount - 1; i >= 0; --i)
    {
        if (mEntries[i].mPlug == plug) return i;
    }
    return -1;
}

int ZPlug::IndexOfDst(const ZPlug* plug) const
{
    for (int i = mDstCount - 1; i >= 0; --i)
    {
        if (mEntries[mSrcCount + i].mPlug == plug) return i;
    }
    return -1;
}

bool ZPlug::CanAcceptSource(ZPlug* plug) const
{
    return (mFlags & kAcceptsSources) && mFilter->Accepts(plug);
}

bool ZPlug::CanAcceptDestination(ZPlug* plug) const
{
    return (mFlags & kAcceptsDestinations) && mFilter->Accepts(plug);
}

bool ZPlug::AskAcceptSource(ZPlug* plug, int flags)
{
    return CanAcceptSource(plug) && HandleEvent(nullptr, kPlugEventAskSrc, this, -1, plug, flags, nullptr);
}

bool ZPlug::AskAcceptDestination(ZPlug* plug, int flags)
{
    return CanAcceptDestination(plug) &&
           HandleEvent(nullptr, kPlugEventAskDst, this, -1, plug, flags, nullptr);
}

int ZPlug::MapSrcIndex(const ZPlug* plug, int position) const
{
    if (position < 0) return -1;
    if (position >= plug->mSrcCount || mSrcCount == 0) return mSrcCount;
    // This plug's sources are a subsequence of the plug's, in the same order.
    int mapped = 0;
    for (int i = 0; i < position && mapped < mSrcCount; ++i)
    {
        if (plug->mEntries[i].mPlug == mEntries[mapped].mPlug) ++mapped;
    }
    return mapped;
}

int ZPlug::MapDstIndex(const ZPlug* plug, int position) const
{
    if (position < 0) return -1;
    if (position >= plug->mDstCount || mDstCount == 0) return mDstCount;
    int mapped = 0;
    for (int i = 0; i < position && mapped < mDstCount; ++i)
    {
        if (plug->mEntries[plug->mSrcCount + i].mPlug == mEntries[mSrcCount + mapped].mPlug) ++mapped;
    }
    return mapped;
}

// ---------------------------------------------------------------------------------------------
// Connecting and disconnecting

bool ZPlug::ConnectPlugs(ZPlug* src, ZPlug* srcAnchor, ZPlug* dst, ZPlug* dstAnchor, int flags)
{
    for (int hop = 0;; ++hop)
    {
        if (!src || !dst || src == dst) return false;
        if (dst->mFlags & kOneWayTarget) flags |= kConnectionOneWay;
        const bool oneWay = (flags & kConnectionOneWay) != 0;
        if (!dst->AskAcceptSource(src, 0)) return false;
        if (!oneWay && !src->AskAcceptDestination(dst, 0)) return false;
        ZPlug* srcRef = src->GetMirrorReference();
        ZPlug* dstRef = dst->GetMirrorReference();
        if (!srcRef && !dstRef) break;
        if (hop >= kMaxReferenceHops) return false;
        if (srcRef) src = srcRef;
        if (dstRef) dst = dstRef;
    }
    const bool oneWay = (flags & kConnectionOneWay) != 0;
    const uint8_t entryFlags = static_cast<uint8_t>(flags);

    if (!dst->ReserveEntries(1) || (!oneWay && !src->ReserveEntries(1))) return false;

    dst->HandleEvent(nullptr, kPlugEventSrcConnecting, dst, -1, src, flags, nullptr);
    if (!oneWay) src->HandleEvent(nullptr, kPlugEventDstConnecting, src, -1, dst, flags, nullptr);

    int dstPos = dstAnchor ? dst->IndexOfSrc(dstAnchor) : -1;
    if (dstPos < 0) dstPos = dst->mSrcCount;
    int srcPos = -1;
    if (!oneWay)
    {
        srcPos = srcAnchor ? src->IndexOfDst(srcAnchor) : -1;
        if (srcPos < 0) srcPos = src->mDstCount;
    }

    MirrorPart dstMirrors, srcMirrors;
    if (dstMirrors.Reserve(dst->mMirrors.GetCount()))
    {
        for (int i = 0; i < dst->mMirrors.GetCount(); ++i)
        {
            ZPlug* m = dst->mMirrors.GetAt(i);
            if ((m->mFlags & kAcceptsSources) && m->mFilter->Accepts(src) &&
                m->HandleEvent(nullptr, kPlugEventAskSrc, m, -1, src, 0, nullptr) && m->ReserveEntries(1))
                dstMirrors.Add(m, m->MapSrcIndex(dst, dstPos));
        }
    }
    if (!oneWay && srcMirrors.Reserve(src->mMirrors.GetCount()))
    {
        for (int i = 0; i < src->mMirrors.GetCount(); ++i)
        {
            ZPlug* m = src->mMirrors.GetAt(i);
            if ((m->mFlags & kAcceptsDestinations) && m->mFilter->Accepts(dst) &&
                m->HandleEvent(nullptr, kPlugEventAskDst, m, -1, dst, 0, nullptr) && m->ReserveEntries(1))
                srcMirrors.Add(m, m->MapDstIndex(src, srcPos));
        }
    }

    for (int i = 0; i < dstMirrors.mCount; ++i)
        dstMirrors.mItems[i].mMirror->HandleEvent(nullptr, kPlugEventSrcConnecting,
                                                  dstMirrors.mItems[i].mMirror, -1, src, flags, nullptr);
    for (int i = 0; i < srcMirrors.mCount; ++i)
        srcMirrors.mItems[i].mMirror->HandleEvent(nullptr, kPlugEventDstConnecting,
                                                  srcMirrors.mItems[i].mMirror, -1, dst, flags, nullptr);

    // Handlers of the events above may have changed the lists: keep every position in range.
    auto clamp = [](int pos, int count) { return pos < 0 || pos > count ? count : pos; };
    dstPos = clamp(dstPos, dst->mSrcCount);
    if (!dst->InsertSrcEntry(dstPos, src, entryFlags)) return false;
    if (!oneWay)
    {
        srcPos = clamp(srcPos, src->mDstCount);
        if (!src->InsertDstEntry(srcPos, dst, entryFlags))
        {
            dst->RemoveSrcEntry(dstPos);
            return false;
        }
    }
    // A mirror whose entry cannot be stored does not take part further (position -1).
    for (int i = 0; i < dstMirrors.mCount; ++i)
    {
        auto& item = dstMirrors.mItems[i];
        item.mPosition = clamp(item.mPosition, item.mMirror->mSrcCount);
        if (!item.mMirror->InsertSrcEntry(item.mPosition, src, entryFlags)) item.mPosition = -1;
    }
    for (int i = 0; i < srcMirrors.mCount; ++i)
    {
        auto& item = srcMirrors.mItems[i];
        item.mPosition = clamp(item.mPosition, item.mMirror->mDstCount);
        if (!item.mMirror->InsertDstEntry(item.mPosition, dst, entryFlags)) item.mPosition = -1;
    }

    dst->HandleEvent(nullptr, kPlugEventSrcConnected, dst, dstPos, src, flags, nullptr);
    if (!oneWay) src->HandleEvent(nullptr, kPlugEventDstConnected, src, srcPos, dst, flags, nullptr);
    for (int i = 0; i < dstMirrors.mCount; ++i)
    {
        const auto& item = dstMirrors.mItems[i];
        if (item.mPosition >= 0)
            item.mMirror->HandleEvent(nullptr, kPlugEventSrcConnected, item.mMirror, item.mPosition, src,
                                      flags, nullptr);
    }
    for (int i = 0; i < srcMirrors.mCount; ++i)
    {
        const auto& item = srcMirrors.mItems[i];
        if (item.mPosition >= 0)
            item.mMirror->HandleEvent(nullptr, kPlugEventDstConnected, item.mMirror, item.mPosition, dst,
                                      flags, nullptr);
    }
    return true;
}

bool ZPlug::ConnectPlugsAt(ZPlug* src, int dstIndex, ZPlug* dst, int srcIndex, int flags)
{
    ZPlug* srcAnchor = src ? src->GetDst(dstIndex) : nullptr;
    ZPlug* dstAnchor = dst ? dst->GetSrc(srcIndex) : nullptr;
    return ConnectPlugs(src, srcAnchor, dst, dstAnchor, flags);
}

bool ZPlug::ConnectSrc(ZPlug* plug, int flags)
{
    return ConnectPlugs(plug, nullptr, this, nullptr, flags);
}
bool ZPlug::ConnectDst(ZPlug* plug, int flags)
{
    return ConnectPlugs(this, nullptr, plug, nullptr, flags);
}

bool ZPlug::ConnectSrcAt(int index, ZPlug* plug, int flags)
{
    return ConnectPlugs(plug, nullptr, this, GetSrc(index), flags);
}

bool ZPlug::ConnectDstAt(int index, ZPlug* plug, int flags)
{
    return ConnectPlugs(this, GetDst(index), plug, nullptr, flags);
}

bool ZPlug::DisconnectPlugs(ZPlug* src, ZPlug* dst)
{
    return DisconnectPlugsChecked(src, dst, true);
}

bool ZPlug::DisconnectSrc(ZPlug* plug)
{
    return DisconnectPlugs(plug, this);
}
bool ZPlug::DisconnectDst(ZPlug* plug)
{
    return DisconnectPlugs(this, plug);
}

bool ZPlug::DisconnectSrcAt(int index)
{
    ZPlug* plug = GetSrc(index);
    return plug ? DisconnectPlugs(plug, this) : false;
}

bool ZPlug::DisconnectDstAt(int index)
{
    ZPlug* plug = GetDst(index);
    return plug ? DisconnectPlugs(this, plug) : false;
}

bool ZPlug::DisconnectAllSrcMatching(const ZPlugFilter* filter)
{
    bool any = false;
    for (int i = mSrcCount - 1; i >= 0; --i)
    {
        if (i >= mSrcCount)
        {
            // A handler removed more than one entry: go on from the new end.
            i = mSrcCount;
            continue;
        }
        ZPlug* plug = mEntries[i].mPlug;
        if (filter && !filter->Accepts(plug)) continue;
        any |= DisconnectPlugsChecked(plug, this, filter != nullptr);
    }
    return any;
}

bool ZPlug::DisconnectAllDstMatching(const ZPlugFilter* filter)
{
    bool any = false;
    for (int i = mDstCount - 1; i >= 0; --i)
    {
        if (i >= mDstCount)
        {
            i = mDstCount;
            continue;
        }
        ZPlug* plug = mEntries[mSrcCount + i].mPlug;
        if (filter && !filter->Accepts(plug)) continue;
        any |= DisconnectPlugsChecked(this, plug, filter != nullptr);
    }
    return any;
}

bool ZPlug::DisconnectAllSrc()
{
    return DisconnectAllSrcMatching(ZClassInfoOf_None.GetFilter());
}
bool ZPlug::DisconnectAllDst()
{
    return DisconnectAllDstMatching(ZClassInfoOf_None.GetFilter());
}

bool ZPlug::DisconnectAllSrcOfClass(int classId)
{
    const ZPlugFilter* filter = ZClassInfoTable::GetFilter(classId);
    return filter ? DisconnectAllSrcMatching(filter) : false;
}

bool ZPlug::DisconnectAllDstOfClass(int classId)
{
    const ZPlugFilter* filter = ZClassInfoTable::GetFilter(classId);
    return filter ? DisconnectAllDstMatching(filter) : false;
}

// ---------------------------------------------------------------------------------------------
// Replacing and reordering

void ZPlug::SendReplaceEvents(int code, ZPlug* other, ZPlug* data)
{
    HandleEvent(nullptr, code, this, -1, other, 0, data);
    for (int i = 0; i < mMirrors.GetCount(); ++i)
        mMirrors.GetAt(i)->HandleEvent(nullptr, code, this, -1, other, 0, data);
}

bool ZPlug::ReplaceDst(ZPlug* oldDst, ZPlug* newDst, int index)
{
    int pos = IndexOfDst(oldDst);
    if (pos < 0) return false;
    ZPlug* follower = GetDst(pos + 1);
    ZPlug* newAnchor = newDst ? newDst->GetSrc(index) : nullptr;
    oldDst->SendReplaceEvents(kPlugEventDstReplaceBegin, this, newDst);
    SendReplaceEvents(kPlugEventSrcReplaceBegin, oldDst, newDst);
    bool result = false;
    if (DisconnectPlugs(this, oldDst)) result = ConnectPlugs(this, follower, newDst, newAnchor, 0);
    oldDst->SendReplaceEvents(kPlugEventDstReplaceEnd, this, newDst);
    SendReplaceEvents(kPlugEventSrcReplaceEnd, oldDst, newDst);
    CheckAutoDestroy(this);
    oldDst->CheckAutoDestroy(oldDst);
    return result;
}

bool ZPlug::ReplaceSrc(ZPlug* oldSrc, ZPlug* newSrc, int index)
{
    int pos = IndexOfSrc(oldSrc);
    if (pos < 0) return false;
    ZPlug* follower = GetSrc(pos + 1);
    ZPlug* newAnchor = newSrc ? newSrc->GetDst(index) : nullptr;
    SendReplaceEvents(kPlugEventDstReplaceBegin, oldSrc, newSrc);
    oldSrc->SendReplaceEvents(kPlugEventSrcReplaceBegin, this, newSrc);
    bool result = false;
    if (DisconnectPlugs(oldSrc, this)) result = ConnectPlugs(newSrc, newAnchor, this, follower, 0);
    SendReplaceEvents(kPlugEventDstReplaceEnd, oldSrc, newSrc);
    oldSrc->SendReplaceEvents(kPlugEventSrcReplaceEnd, this, newSrc);
    CheckAutoDestroy(this);
    oldSrc->CheckAutoDestroy(oldSrc);
    return result;
}

bool ZPlug::ReplaceSrcAt(int index, ZPlug* plug)
{
    if (index < 0) return false;
    if (index >= mSrcCount) return ConnectSrc(plug, 0);
    return ReplaceSrc(GetSrc(index), plug, -1);
}

bool ZPlug::ReplaceDstAt(int index, ZPlug* plug)
{
    if (index < 0) return false;
    if (index >= mDstCount) return ConnectDst(plug, 0);
    return ReplaceDst(GetDst(index), plug, -1);
}

bool ZPlug::MoveSrc(int from, int to)
{
    if (from < 0 || from >= mSrcCount || to < 0 || to > mSrcCount || to == from || to == from + 1)
        return false;
    Entry moving = mEntries[from];
    for (int i = 0; i < mMirrors.GetCount(); ++i)
    {
        ZPlug* m = mMirrors.GetAt(i);
        int at = m->IndexOfSrc(moving.mPlug);
        if (at < 0) continue;
        int target = m->MapSrcIndex(this, to);
        m->RemoveSrcEntry(at);
        if (at < target) --target;
        m->InsertSrcEntry(target, moving.mPlug, moving.mFlags);
    }
    HandleEvent(nullptr, kPlugEventSrcMoving, this, from, moving.mPlug, moving.mFlags, nullptr);
    from = IndexOfSrc(moving.mPlug); // a handler may have moved it
    if (from < 0) return false;
    RemoveSrcEntry(from);
    if (from < to) --to;
    if (to > mSrcCount) to = mSrcCount;
    InsertSrcEntry(to, moving.mPlug, moving.mFlags);
    HandleEvent(nullptr, kPlugEventSrcMoved, this, to, moving.mPlug, moving.mFlags, nullptr);
    return true;
}

bool ZPlug::MoveSrcTo(int from, int to)
{
    if (from == to || from < 0 || from >= mSrcCount || to < 0 || to >= mSrcCount) return false;
    if (ZPlug* reference = GetMirrorReference())
        return reference->MoveSrcTo(reference->IndexOfSrc(GetSrc(from)), reference->IndexOfSrc(GetSrc(to)));
    return MoveSrc(from, to >= from ? to + 1 : to);
}

bool ZPlug::MoveSrcBefore(ZPlug* plug, ZPlug* other)
{
    return MoveSrcTo(IndexOfSrc(plug), IndexOfSrc(other));
}

bool ZPlug::SwapSrc(int a, int b)
{
    int c = a > b ? a : b;
    int d = a > b ? b : a;
    if (!MoveSrcTo(c, d)) return false;
    // Neighbours are swapped by the first move already.
    return c == d + 1 || MoveSrcTo(d + 1, c);
}

// ---------------------------------------------------------------------------------------------
// Mirrors

void ZPlug::SetReference(ZPlug* plug)
{
    if (plug == mReference) return;
    if (plug)
    {
        SetReference(nullptr);
        mReference = plug;
        if (mFlags & kMirror) plug->AddMirror(this);
        return;
    }
    if ((mFlags & kMirror) && mReference) mReference->RemoveMirror(this);
    mReference = nullptr;
}

void ZPlug::SetFilter(const ZPlugFilter* filter, uint32_t mode)
{
    mFilter = filter ? filter : ZClassInfoOf_None.GetFilter();
    uint32_t newBit = mode & kMirror;
    if ((mFlags & kMirror) == newBit) return;
    SetMirrorBit(newBit);
    if (!mReference) return;
    if (newBit)
        mReference->AddMirror(this);
    else
        mReference->RemoveMirror(this);
}

void ZPlug::AddMirror(ZPlug* mirror)
{
    if (!mirror) return;
    mMirrors.Add(mirror);
    CopyMatchingConnections(mirror);
}

void ZPlug::RemoveMirror(ZPlug* mirror)
{
    int at = mMirrors.Find(mirror);
    if (at >= 0) mMirrors.RemoveAt(at);
}

void ZPlug::DropMirrors()
{
    for (int i = mMirrors.GetCount() - 1; i >= 0; --i)
    {
        if (i >= mMirrors.GetCount())
        {
            i = mMirrors.GetCount();
            continue;
        }
        ZPlug* m = mMirrors.GetAt(i);
        mMirrors.RemoveAt(i);
        if (m->mReference == this)
            m->mReference = nullptr; // no mirror keeps pointing at a plug that lets it go
        if (m->mFlags & kLocalEvents)
        {
            m->SetUnlinked(true);
            m->Destroy();
        }
    }
}

ZPlug* ZPlug::FindMirror(const ZPlugFilter* filter)
{
    if (!filter || filter->IsEqual(ZClassInfoOf_None.GetFilter()) ||
        filter->IsEqual(ZClassInfoOf_ZPlug.GetFilter()))
        return this;
    for (int i = mMirrors.GetCount() - 1; i >= 0; --i)
    {
        ZPlug* m = mMirrors.GetAt(i);
        if (filter->IsEqual(m->mFilter)) return m;
    }
    return nullptr;
}

void ZPlug::CopyMatchingConnections(ZPlug* mirror)
{
    if (!mirror) return;
    for (int i = 0; i < mSrcCount; ++i)
    {
        const Entry& e = mEntries[i];
        if ((mirror->mFlags & kAcceptsSources) && mirror->mFilter->Accepts(e.mPlug))
            mirror->InsertSrcEntry(mirror->mSrcCount, e.mPlug, e.mFlags);
    }
    for (int i = 0; i < mDstCount; ++i)
    {
        const Entry& e = mEntries[mSrcCount + i];
        if ((mirror->mFlags & kAcceptsDestinations) && mirror->mFilter->Accepts(e.mPlug))
            mirror->InsertDstEntry(mirror->mDstCount, e.mPlug, e.mFlags);
    }
}

// ---------------------------------------------------------------------------------------------
// Disconnection body

bool ZPlug::DisconnectPlugsChecked(ZPlug* src, ZPlug* dst, bool checkAccept)
{
    if (!src || !dst) return false;
    for (int hop = 0; src->GetMirrorReference() || dst->GetMirrorReference(); ++hop)
    {
        if (hop >= kMaxReferenceHops) return false;
        if (ZPlug* r = src->GetMirrorReference()) src = r;
        if (ZPlug* r = dst->GetMirrorReference()) dst = r;
    }
    if (checkAccept && !(dst->CanAcceptSource(src) && src->CanAcceptDestination(dst))) return false;
    int a = dst->IndexOfSrc(src);
    int c = src->IndexOfDst(dst);
    if (a < 0 && c < 0) return false;

    MirrorPart dstMirrors, srcMirrors;
    if (a >= 0 && dstMirrors.Reserve(dst->mMirrors.GetCount()))
    {
        for (int i = 0; i < dst->mMirrors.GetCount(); ++i)
        {
            ZPlug* m = dst->mMirrors.GetAt(i);
            if ((m->mFlags & ZPlug::kAcceptsSources) && m->mFilter->Accepts(src)) dstMirrors.Add(m, -1);
        }
    }
    if (c >= 0 && srcMirrors.Reserve(src->mMirrors.GetCount()))
    {
        for (int i = 0; i < src->mMirrors.GetCount(); ++i)
        {
            ZPlug* m = src->mMirrors.GetAt(i);
            if ((m->mFlags & ZPlug::kAcceptsDestinations) && m->mFilter->Accepts(dst)) srcMirrors.Add(m, -1);
        }
    }

    dst->BeginConnectionChange();
    src->BeginConnectionChange();
    if (a >= 0)
        dst->HandleEvent(nullptr, kPlugEventSrcDisconnecting, dst, a, src, dst->GetSrcFlags(a), nullptr);
    if (c >= 0)
        src->HandleEvent(nullptr, kPlugEventDstDisconnecting, src, c, dst, src->GetDstFlags(c), nullptr);
    for (int i = 0; i < dstMirrors.mCount; ++i)
        dstMirrors.mItems[i].mMirror->HandleEvent(nullptr, kPlugEventSrcDisconnecting,
                                                  dstMirrors.mItems[i].mMirror, -1, src, 0, nullptr);
    for (int i = 0; i < srcMirrors.mCount; ++i)
        srcMirrors.mItems[i].mMirror->HandleEvent(nullptr, kPlugEventDstDisconnecting,
                                                  srcMirrors.mItems[i].mMirror, -1, dst, 0, nullptr);

    for (int i = 0; i < dstMirrors.mCount; ++i)
        dstMirrors.mItems[i].mPosition = dstMirrors.mItems[i].mMirror->IndexOfSrc(src);
    for (int i = 0; i < srcMirrors.mCount; ++i)
        srcMirrors.mItems[i].mPosition = srcMirrors.mItems[i].mMirror->IndexOfDst(dst);

    // Handlers may have changed the lists since the positions were read: look them up again.
    a = a >= 0 ? dst->IndexOfSrc(src) : -1;
    c = c >= 0 ? src->IndexOfDst(dst) : -1;
    int aFlags = a >= 0 ? dst->GetSrcFlags(a) : 0;
    int cFlags = c >= 0 ? src->GetDstFlags(c) : 0;
    if (a >= 0) dst->RemoveSrcEntry(a);
    if (c >= 0) src->RemoveDstEntry(c);
    for (int i = 0; i < dstMirrors.mCount; ++i)
    {
        if (dstMirrors.mItems[i].mPosition >= 0)
            dstMirrors.mItems[i].mMirror->RemoveSrcEntry(dstMirrors.mItems[i].mPosition);
    }
    for (int i = 0; i < srcMirrors.mCount; ++i)
    {
        if (srcMirrors.mItems[i].mPosition >= 0)
            srcMirrors.mItems[i].mMirror->RemoveDstEntry(srcMirrors.mItems[i].mPosition);
    }

    if (a >= 0) dst->HandleEvent(nullptr, kPlugEventSrcDisconnected, dst, a, src, aFlags, nullptr);
    if (c >= 0) src->HandleEvent(nullptr, kPlugEventDstDisconnected, src, c, dst, cFlags, nullptr);
    for (int i = 0; i < dstMirrors.mCount; ++i)
    {
        if (dstMirrors.mItems[i].mPosition >= 0)
            dstMirrors.mItems[i].mMirror->HandleEvent(nullptr, kPlugEventSrcDisconnected,
                                                      dstMirrors.mItems[i].mMirror,
                                                      dstMirrors.mItems[i].mPosition, src, aFlags, nullptr);
    }
    for (int i = 0; i < srcMirrors.mCount; ++i)
    {
        if (srcMirrors.mItems[i].mPosition >= 0)
            srcMirrors.mItems[i].mMirror->HandleEvent(nullptr, kPlugEventDstDisconnected,
                                                      srcMirrors.mItems[i].mMirror,
                                                      srcMirrors.mItems[i].mPosition, dst, cFlags, nullptr);
    }
    dst->EndConnectionChange();
    src->EndConnectionChange();
    if (!src->IsReplacing(dst, src))
    {
        dst->CheckAutoDestroy(dst);
        src->CheckAutoDestroy(src);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Small plug classes

ZPlugList::~ZPlugList()
{
    UnlinkIfLinked();
}
void ZPlugList::Destroy()
{
    delete this;
}
VYX_DEFINE_CLASS_IDENTITY(ZPlugList, ZPlug, ZClassIdOf_ZPlugList, ZClassInfoOf_ZPlugList)

ZDataPlug::~ZDataPlug()
{
    UnlinkIfLinked();
}
void ZDataPlug::Destroy()
{
    delete this;
}
VYX_DEFINE_CLASS_IDENTITY(ZDataPlug, ZPlug, ZClassIdOf_ZDataPlug, ZClassInfoOf_ZDataPlug)

ZPlug* CastToZPlug(IZObject* object)
{
    return object ? static_cast<ZPlug*>(object->GetInterface(kInterfaceZPlug)) : nullptr;
}
} // namespace vyxplugins_200602_ZBaselib
