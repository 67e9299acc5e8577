// Plugs: life cycle and identity, events and listeners, the connection storage, and the
// small plug classes.
#include "sdk/object/ZPlug.h"

#include "sdk/object/ZPlugInternal.h"

#include <atomic>
#include <cstring>

namespace vyxplugins_200602_ZBaselib
{
namespace
{
std::atomic<int> gLivePlugs{0};
} // namespace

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
    if (mRare)
    {
        ZDelete(mRare->mSnapshot);
        mRare->mSnapshot = nullptr;
    }
    DisconnectOneWayDsts();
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
    for (DispatchWalk* walk = Dispatches(); walk; walk = walk->mPrevious)
        walk->mLost = true;
    if (mRare)
    {
        mRare->mDispatches = nullptr;
        ZDelete(mRare->mListeners);
        mRare->mListeners = nullptr;
    }
    gLivePlugs.fetch_sub(1, std::memory_order_relaxed);
    mMirrors.Clear();
    ForgetOneWaySources();
    ZFree(mEntries);
    mEntries = nullptr;
    ZDelete(mRare);
    mRare = nullptr;
}

ZPlug::Rare* ZPlug::MakeRare()
{
    if (!mRare) mRare = ZNew<Rare>();
    return mRare;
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
    DisconnectOneWayDsts();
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
    if (snapshot == GetConnectionSnapshot()) return;
    Rare* rare = snapshot ? MakeRare() : mRare;
    if (rare) ZDelete(rare->mSnapshot);
    if (!rare)
    {
        ZDelete(snapshot); // given to this plug, which cannot keep it
        return;
    }
    rare->mSnapshot = snapshot;
}

// ---------------------------------------------------------------------------------------------
// Events and listeners

namespace
{
// A forwarded event that comes back to a plug already on its chain would loop for ever.
bool ChainContains(const ZPlugChain* chain, const ZPlug* plug)
{
    for (int depth = 0; chain && depth < kPlugMaxReferenceHops; chain = chain->mPrevious, ++depth)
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
    if (!Listeners()) return true;
    // The record and its listener array stay while the plug does.
    Rare* rare = mRare;
    ZDynamicArrayTemplate<ZPlugListener>* listeners = rare->mListeners;
    DispatchWalk walk{rare->mDispatches, false};
    rare->mDispatches = &walk;
    // Records added during the dispatch lie past the count taken here and wait for the next one;
    // records removed during it are only marked, so the indexes stay put.
    const int count = listeners->GetCount();
    for (int i = 0; i < count && i < listeners->GetCount(); ++i)
    {
        ZPlugListener record = listeners->GetAt(i);
        if (record.mState == 1 && record.mCallback)
        {
            record.mCallback(record.mReceiver, args, record.mWord1, record.mWord2);
            if (walk.mLost) return true; // a listener destroyed the plug: touch nothing more
        }
    }
    rare->mDispatches = walk.mPrevious;
    if (!rare->mDispatches) PurgeRemovedListeners();
    return true;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void ZPlug::PurgeRemovedListeners()
{
    ZDynamicArrayTemplate<ZPlugListener>* listeners = Listeners();
    if (!listeners) return;
    for (int i = listeners->GetCount() - 1; i >= 0; --i)
    {
        if (listeners->GetAt(i).mState == 0) listeners->RemoveAt(i);
    }
}

void ZPlug::AddListener(const ZPlugListener& record)
{
    Rare* rare = MakeRare();
    if (!rare) return;
    if (!rare->mListeners)
    {
        rare->mListeners = ZNew<ZDynamicArrayTemplate<ZPlugListener>>(16);
        if (!rare->mListeners) return;
    }
    ZPlugListener copy = record;
    copy.mState = 1;
    rare->mListeners->Add(copy);
}

void ZPlug::RemoveListener(const void* receiver)
{
    ZDynamicArrayTemplate<ZPlugListener>* listeners = Listeners();
    if (!listeners) return;
    for (int i = 0; i < listeners->GetCount(); ++i)
    {
        ZPlugListener* record = listeners->AddressOf(i);
        if (record->mState == 1 && record->mReceiver == receiver)
        {
            record->mState = 0;
            break;
        }
    }
    if (!Dispatches()) PurgeRemovedListeners();
}

int ZPlug::GetListenerCount() const
{
    int n = 0;
    const ZDynamicArrayTemplate<ZPlugListener>* listeners = Listeners();
    for (int i = 0; listeners && i < listeners->GetCount(); ++i)
        n += listeners->GetAt(i).mState == 1 ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Connection storage: sources first, then destinations

bool ZPlug::ReserveEntries(int extra)
{
    int need = mSrcCount + mDstCount + extra;
    if (need <= mEntryCapacity) return true;
    // Geometric growth: a plug that collects thousands of sources must not copy its whole array
    // on every insertion. Most plugs hold one or two connections, so the first room is two.
    int capacity = mEntryCapacity < 2 ? 2 : mEntryCapacity * 2;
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

bool ZPlug::InsertSrcEntry(int index, ZPlug* plug, uint8_t flags)
{
    // A one-way source that could not note this plug would leave it a dangling entry later:
    // such a connection is refused instead.
    if ((flags & kConnectionOneWay) && !plug->AddOneWayDst(this)) return false;
    if (!InsertEntry(index, plug, flags))
    {
        if (flags & kConnectionOneWay) plug->RemoveOneWayDst(this);
        return false;
    }
    ++mSrcCount;
    return true;
}

void ZPlug::RemoveSrcEntry(int index)
{
    if (mEntries[index].mFlags & kConnectionOneWay) mEntries[index].mPlug->RemoveOneWayDst(this);
    RemoveEntry(index);
    --mSrcCount;
}

bool ZPlug::AddOneWayDst(ZPlug* dst)
{
    Rare* rare = MakeRare();
    if (!rare) return false;
    if (!rare->mOneWayDsts) rare->mOneWayDsts = ZMakeHookUnique<ZDynamicArrayTemplate<ZPlug*>>(4);
    return rare->mOneWayDsts && rare->mOneWayDsts->Add(dst) >= 0;
}

void ZPlug::RemoveOneWayDst(ZPlug* dst)
{
    ZDynamicArrayTemplate<ZPlug*>* dsts = OneWayDsts();
    if (!dsts) return;
    const int at = dsts->Find(dst);
    if (at >= 0) dsts->RemoveAt(at);
}

void ZPlug::DisconnectOneWayDsts()
{
    // Every round takes at least one entry off the list, whatever the handlers do.
    while (OneWayDsts() && OneWayDsts()->GetCount() > 0)
    {
        const int last = OneWayDsts()->GetCount() - 1;
        ZPlug* dst = OneWayDsts()->GetAt(last);
        DisconnectPlugsChecked(this, dst, false);
        if (!OneWayDsts() || OneWayDsts()->GetCount() <= last || OneWayDsts()->GetAt(last) != dst) continue;
        // Not reached through the disconnection (a mirror its reference no longer accepts for):
        // drop the entry itself.
        const int index = dst->IndexOfSrc(this);
        if (index >= 0 && (dst->GetSrcFlags(index) & kConnectionOneWay))
            dst->RemoveSrcEntry(index);
        else
            OneWayDsts()->RemoveAt(last);
    }
}

void ZPlug::ForgetOneWaySources()
{
    for (int i = 0; i < mSrcCount; ++i)
        if (mEntries[i].mFlags & kConnectionOneWay) mEntries[i].mPlug->RemoveOneWayDst(this);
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

bool ZPlug::IsSrcConnected(const ZPlug* plug) const
{
    // A plug holding thousands of sources (a parent of a wide hierarchy) is asked from the
    // source's side, whose list is short. Between plugs that neither are nor have mirrors, each
    // source entry is paired with the source's destination entry, or with its note of a one-way
    // destination.
    if (plug && mSrcCount > 64 && plug->mDstCount < mSrcCount && !(mFlags & kMirror) && !(plug->mFlags & kMirror) &&
        mMirrors.GetCount() == 0 && plug->mMirrors.GetCount() == 0)
        return plug->IndexOfDst(this) >= 0 || (plug->OneWayDsts() && plug->OneWayDsts()->Find(const_cast<ZPlug*>(this)) >= 0);
    return IndexOfSrc(plug) >= 0;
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
