// Connecting and disconnecting plugs: the connect and disconnect operations, replacing and
// reordering connections, mirrors, and the body of a disconnection.
#include "sdk/object/ZPlugInternal.h"

#include <cstring>

namespace vyxplugins_200602_ZBaselib
{
// ---------------------------------------------------------------------------------------------
// Connecting and disconnecting

bool ZPlug::ConnectPlugs(ZPlug* src, ZPlug* srcAnchor, ZPlug* dst, ZPlug* dstAnchor, int flags)
{
    // Both ends climb their mirror references together, and each pair on the way is asked for
    // acceptance again, so a mirror can refuse on behalf of its reference. If src is two
    // references deep and dst one, both move on the first pass, only src on the second, and the
    // third pass leaves the loop.
    for (int hop = 0;; ++hop)
    {
        // Tested on every pass, because two different mirrors may lead to one plug, which must not
        // be connected to itself.
        if (!src || !dst || src == dst) return false;
        // The bit is added to flags and stays there for later hops, so a one-way target anywhere
        // on the path makes the whole connection one way. Then only dst stores an entry, and src
        // is neither asked nor told.
        if (dst->mFlags & kOneWayTarget) flags |= kConnectionOneWay;
        const bool oneWay = (flags & kConnectionOneWay) != 0;
        if (!dst->AskAcceptSource(src, 0)) return false;
        if (!oneWay && !src->AskAcceptDestination(dst, 0)) return false;
        ZPlug* srcRef = src->GetMirrorReference();
        ZPlug* dstRef = dst->GetMirrorReference();
        if (!srcRef && !dstRef) break;
        // Sixty-four hops are followed; a reference still left after that is refused, which ends a
        // cycle before any list has changed.
        if (hop >= kPlugMaxReferenceHops) return false;
        if (srcRef) src = srcRef;
        if (dstRef) dst = dstRef;
    }
    // Worked out again because the last hop may have added the one-way bit. The stored entries
    // keep just the low eight bits of flags, while the events carry all of them.
    const bool oneWay = (flags & kConnectionOneWay) != 0;
    const uint8_t entryFlags = static_cast<uint8_t>(flags);

    // Done before the connecting events, so a failure to get room is reported while no handler has
    // yet been told of a connection.
    if (!dst->ReserveEntries(1) || (!oneWay && !src->ReserveEntries(1))) return false;

    dst->HandleEvent(nullptr, kPlugEventSrcConnecting, dst, -1, src, flags, nullptr);
    if (!oneWay) src->HandleEvent(nullptr, kPlugEventDstConnecting, src, -1, dst, flags, nullptr);

    // The anchor is the plug to insert in front of. It is looked up after the connecting handlers
    // have run, so their changes count. Without an anchor, or with one that is not in the list,
    // the position is the count, which appends: with three sources and no anchor the new entry
    // gets index 3.
    int dstPos = dstAnchor ? dst->IndexOfSrc(dstAnchor) : -1;
    if (dstPos < 0) dstPos = dst->mSrcCount;
    int srcPos = -1;
    if (!oneWay)
    {
        srcPos = srcAnchor ? src->IndexOfDst(srcAnchor) : -1;
        if (srcPos < 0) srcPos = src->mDstCount;
    }

    // The mirrors taking part are fixed here, before anything is inserted, so those told of the
    // coming connection are the same ones that get entries and are told of the result.
    MirrorPart dstMirrors, srcMirrors;
    if (dstMirrors.Reserve(dst->mMirrors.GetCount()))
    {
        for (int i = 0; i < dst->mMirrors.GetCount(); ++i)
        {
            ZPlug* m = dst->mMirrors.GetAt(i);
            // The order matters: the event goes just to mirrors whose flags and filter already
            // allow the plug. A mirror that fails a test is left out alone; the connection of the
            // main plugs goes on.
            if ((m->mFlags & kAcceptsSources) && m->mFilter->Accepts(src) &&
                m->HandleEvent(nullptr, kPlugEventAskSrc, m, -1, src, 0, nullptr) && m->ReserveEntries(1))
                dstMirrors.Add(m, m->MapSrcIndex(dst, dstPos));
        }
    }
    // In a one-way connection src has no entry to mirror, so its part stays empty and the later
    // loops over it do nothing.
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
    // A position of 5 in a list that has shrunk to 3 entries becomes 3, so the entry is appended.
    dstPos = clamp(dstPos, dst->mSrcCount);
    if (!dst->InsertSrcEntry(dstPos, src, entryFlags)) return false;
    if (!oneWay)
    {
        srcPos = clamp(srcPos, src->mDstCount);
        if (!src->InsertDstEntry(srcPos, dst, entryFlags))
        {
            // Either both ends hold the connection or neither does. No event is sent between the
            // two inserts, so dstPos still names the entry just added.
            dst->RemoveSrcEntry(dstPos);
            return false;
        }
    }
    // A mirror whose entry cannot be stored does not take part further (position -1).
    for (int i = 0; i < dstMirrors.mCount; ++i)
    {
        auto& item = dstMirrors.mItems[i];
        // Each mirror is clamped to its own count, since its filter may let it list fewer plugs
        // than the main plug does.
        item.mPosition = clamp(item.mPosition, item.mMirror->mSrcCount);
        if (!item.mMirror->InsertSrcEntry(item.mPosition, src, entryFlags)) item.mPosition = -1;
    }
    for (int i = 0; i < srcMirrors.mCount; ++i)
    {
        auto& item = srcMirrors.mItems[i];
        item.mPosition = clamp(item.mPosition, item.mMirror->mDstCount);
        if (!item.mMirror->InsertDstEntry(item.mPosition, dst, entryFlags)) item.mPosition = -1;
    }

    // Sent once all the lists are updated, so the first handler called already finds the
    // connection on both ends and in the mirrors.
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

// The indices are crossed: dstIndex is a place among the destinations of src, and srcIndex one
// among the sources of dst. Each is turned into the plug standing there, so the place follows that
// plug if handlers reorder the list. A null end passes through and is refused by ConnectPlugs.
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

// The anchor comes from this plug's own sources; at the other end the connection is appended.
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

// Walks from the last source to the first, so a removal shifts just the entries already visited. A
// null filter matches every source and also skips the acceptance check; with a filter, sources
// that refuse stay connected. The result is true when at least one was disconnected.
bool ZPlug::DisconnectAllSrcMatching(const ZPlugFilter* filter)
{
    bool any = false;
    for (int i = mSrcCount - 1; i >= 0; --i)
    {
        // If i is 4 and two entries are left, i becomes 2 and the loop's decrement goes on at 1.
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
        // Destinations share the entry array with the sources and follow them: with three sources,
        // destination 0 is entry 3. The source count is read afresh for each step because a
        // handler may change it.
        ZPlug* plug = mEntries[mSrcCount + i].mPlug;
        if (filter && !filter->Accepts(plug)) continue;
        any |= DisconnectPlugsChecked(this, plug, filter != nullptr);
    }
    return any;
}

// Passes the filter of the None class and not null, so the acceptance check stays on.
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
    // A class id without a filter has to stop here. Passed on as null, it would match every source
    // and skip the acceptance check.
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
    // The mirrors receive this plug as the sender, not themselves, unlike in the connection
    // events.
    HandleEvent(nullptr, code, this, -1, other, 0, data);
    for (int i = 0; i < mMirrors.GetCount(); ++i)
        mMirrors.GetAt(i)->HandleEvent(nullptr, code, this, -1, other, 0, data);
}

// The plug after oldDst is remembered as anchor, so the new one takes the old place: replacing the
// second of three puts it in front of the third. The index picks the place among the sources of
// newDst. When the new connection is refused or newDst is null, the old one stays removed and the
// result is false.
bool ZPlug::ReplaceDst(ZPlug* oldDst, ZPlug* newDst, int index)
{
    int pos = IndexOfDst(oldDst);
    if (pos < 0) return false;
    ZPlug* follower = GetDst(pos + 1);
    ZPlug* newAnchor = newDst ? newDst->GetSrc(index) : nullptr;
    // The Dst codes go to the plug at the destination end and the Src codes to the one at the
    // source end; ReplaceSrc keeps the same pairing.
    oldDst->SendReplaceEvents(kPlugEventDstReplaceBegin, this, newDst);
    SendReplaceEvents(kPlugEventSrcReplaceBegin, oldDst, newDst);
    bool result = false;
    if (DisconnectPlugs(this, oldDst)) result = ConnectPlugs(this, follower, newDst, newAnchor, 0);
    oldDst->SendReplaceEvents(kPlugEventDstReplaceEnd, this, newDst);
    SendReplaceEvents(kPlugEventSrcReplaceEnd, oldDst, newDst);
    // Both checks wait until the end events are out, since a plug must still exist to receive
    // them.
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
    // An index at or past the end adds a connection: with two sources, index 2 and index 7 both
    // append a third.
    if (index >= mSrcCount) return ConnectSrc(plug, 0);
    return ReplaceSrc(GetSrc(index), plug, -1);
}

bool ZPlug::ReplaceDstAt(int index, ZPlug* plug)
{
    if (index < 0) return false;
    if (index >= mDstCount) return ConnectDst(plug, 0);
    return ReplaceDst(GetDst(index), plug, -1);
}

// Here to is a gap in the old numbering, from 0 to the count, so from and from + 1 both mean no
// move and are refused. Moving entry 1 to gap 4 in a list of four removes it, lowers to to 3 and
// inserts it last.
bool ZPlug::MoveSrc(int from, int to)
{
    if (from < 0 || from >= mSrcCount || to < 0 || to > mSrcCount || to == from || to == from + 1)
        return false;
    // Copied by value, because the removal and the handlers below change the array it comes from.
    Entry moving = mEntries[from];
    for (int i = 0; i < mMirrors.GetCount(); ++i)
    {
        ZPlug* m = mMirrors.GetAt(i);
        int at = m->IndexOfSrc(moving.mPlug);
        if (at < 0) continue;
        // Mapped while this plug's own list still has the old order, which is why the mirrors are
        // handled first. They are reordered without events of their own.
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

// Takes the final index, not a gap, so a move towards the end adds one: from 1 to 3 becomes
// MoveSrc(1, 4). A mirror translates both indices through the plugs they name and lets its
// reference do the move, which then reorders the mirrors too.
bool ZPlug::MoveSrcTo(int from, int to)
{
    if (from == to || from < 0 || from >= mSrcCount || to < 0 || to >= mSrcCount) return false;
    if (ZPlug* reference = GetMirrorReference())
        return reference->MoveSrcTo(reference->IndexOfSrc(GetSrc(from)), reference->IndexOfSrc(GetSrc(to)));
    return MoveSrc(from, to >= from ? to + 1 : to);
}

bool ZPlug::MoveSrcBefore(ZPlug* plug, ZPlug* other)
{
    // The plug takes the index other has now: coming from behind it lands just before other,
    // coming from the front just after. A plug that is not a source gives a negative index, which
    // is refused.
    return MoveSrcTo(IndexOfSrc(plug), IndexOfSrc(other));
}

// Moves the later entry to the earlier place, which pushes the earlier one to d + 1, then moves
// that one to c. Swapping 1 and 3 in p q r s gives p s q r and then p s r q.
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
        // Leaves the old reference first, so this plug is never listed as a mirror by two
        // references. The early return above keeps it from being added twice to the same one.
        SetReference(nullptr);
        mReference = plug;
        if (mFlags & kMirror) plug->AddMirror(this);
        return;
    }
    if ((mFlags & kMirror) && mReference) mReference->RemoveMirror(this);
    mReference = nullptr;
}

// A null filter is replaced, so mFilter can be called without a test. Just the mirror bit of mode
// is used; when it does not change, the entries already held stay as they are, whatever the new
// filter accepts.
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

// A new mirror catches up at once with the connections that already exist.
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
        // Taken off the list before a possible Destroy, so the list no longer holds the mirror
        // while it is being destroyed.
        mMirrors.RemoveAt(i);
        if (m->mReference == this)
            m->mReference = nullptr; // no mirror keeps pointing at a plug that lets it go
        if (m->mFlags & kLocalEvents)
        {
            // Marked first, so that a destructor testing IsUnlinked, as ZProperty's does, skips
            // its own unlinking.
            m->SetUnlinked(true);
            m->Destroy();
        }
    }
}

// Null and the filters of None and ZPlug stand for this plug itself. Otherwise the mirror added
// last wins, and null means no match.
ZPlug* ZPlug::FindMirror(const ZPlugFilter* filter)
{
    // The class table hands out one filter per class, so the same pointer answers most lookups
    // before the virtual comparison is asked (a filter equals itself).
    const ZPlugFilter* none = ZClassInfoOf_None.GetFilter();
    const ZPlugFilter* plug = ZClassInfoOf_ZPlug.GetFilter();
    if (!filter || filter == none || filter == plug || filter->IsEqual(none) || filter->IsEqual(plug)) return this;
    for (int i = mMirrors.GetCount() - 1; i >= 0; --i)
    {
        ZPlug* m = mMirrors.GetAt(i);
        if (m->mFilter == filter || filter->IsEqual(m->mFilter)) return m;
    }
    return nullptr;
}

// Entries are appended in order with their flags, so the mirror keeps the relative order of this
// plug's list. No connection events are sent here.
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
    // Climbs the references as ConnectPlugs does, but acceptance is asked just once, of the plugs
    // finally reached.
    for (int hop = 0; src->GetMirrorReference() || dst->GetMirrorReference(); ++hop)
    {
        if (hop >= kPlugMaxReferenceHops) return false;
        if (ZPlug* r = src->GetMirrorReference()) src = r;
        if (ZPlug* r = dst->GetMirrorReference()) dst = r;
    }
    if (checkAccept && !(dst->CanAcceptSource(src) && src->CanAcceptDestination(dst))) return false;
    // One side is enough: a one-way connection is listed by dst alone, so c is negative and src
    // gets neither a removal nor an event.
    int a = dst->IndexOfSrc(src);
    int c = src->IndexOfDst(dst);
    if (a < 0 && c < 0) return false;

    MirrorPart dstMirrors, srcMirrors;
    if (a >= 0 && dstMirrors.Reserve(dst->mMirrors.GetCount()))
    {
        for (int i = 0; i < dst->mMirrors.GetCount(); ++i)
        {
            ZPlug* m = dst->mMirrors.GetAt(i);
            // The position is left open, because the disconnecting handlers may still change the
            // mirror's list.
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

    // Nothing returns between these calls and the matching ends below, so the pairs stay balanced.
    dst->BeginConnectionChange();
    src->BeginConnectionChange();
    // Sent while the entries are still in place, so handlers can look up the connection and its
    // flags.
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
    // The flags are saved before the removal because the disconnected events still report them. If
    // a handler has already removed an entry, its side is now negative and is skipped without an
    // event, yet the result is still true.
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

    // The positions reported are those the entries had just before removal.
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
    // While IsReplacing says yes, the check is left out here; ReplaceDst and ReplaceSrc make their
    // own after their end events.
    if (!src->IsReplacing(dst, src))
    {
        dst->CheckAutoDestroy(dst);
        src->CheckAutoDestroy(src);
    }
    return true;
}

} // namespace vyxplugins_200602_ZBaselib
