// The connection views of an object (sources and destinations by type and by object), its
// connection listeners and its visitors.
#include "sdk/object/ZObject.h"

#include "sdk/object/ZObjectInternal.h"
#include "sdk/object/ZObjectList.h"
#include "sdk/object/ZProperty.h"

#include <cstring>
#include <initializer_list>

namespace vyxplugins_200602_ZBaselib
{
// ---------------------------------------------------------------------------------------------
// Connection views

ZPlug* ZObject::GetConnectionList(const ZPlugFilter* filter)
{
    // A null filter selects the object's own unfiltered connections. For other filters a mirror
    // plug is built on first request and reused whenever FindMirror returns it, so counting and
    // then indexing work on the same view. Null comes back only when CreateInstance fails, and the
    // callers below test for that.
    if (!filter) return this;
    if (ZPlug* found = FindMirror(filter)) return found;
    ZPlug* mirror = CreateInstance(filter);
    if (!mirror) return nullptr;
    ConnectReferenceTo(mirror);
    mirror->SetFilter(filter, kMirror);
    mirror->SetLocalEventsBit(kLocalEvents);
    return mirror;
}

// Both special ids bypass mirrors, so the result can hold plugs that are not objects.
ZPlug* ZObject::GetConnectionList(int classId)
{
    if (classId == kClassIdNone || classId == kClassIdZPlug) return this;
    return GetConnectionList(ZClassInfoTable::GetFilter(classId));
}

int ZObject::GetSrcObjectCount(int classId)
{
    ZPlug* view = GetConnectionList(classId);
    return view ? view->GetSrcCount() : 0;
}

// The index is a position in the classId view, not in the full source list. Null means the view
// could not be made or the plug there is not an object, so loops over GetSrcObjectCount must test
// each result.
ZObject* ZObject::GetSrcObject(int index, int classId)
{
    return CastToZObject(GetSrcPlug(index, classId));
}

int ZObject::GetDstObjectCount(int classId)
{
    ZPlug* view = GetConnectionList(classId);
    return view ? view->GetDstCount() : 0;
}

ZObject* ZObject::GetDstObject(int index, int classId)
{
    return CastToZObject(GetDstPlug(index, classId));
}

ZPlug* ZObject::GetSrcPlug(int index, int classId)
{
    ZPlug* view = GetConnectionList(classId);
    return view ? view->GetSrc(index) : nullptr;
}

ZPlug* ZObject::GetDstPlug(int index, int classId)
{
    ZPlug* view = GetConnectionList(classId);
    return view ? view->GetDst(index) : nullptr;
}

// Counts objects only and skips other plugs. With sources plug, A, plug, B the answer for B is 1,
// although GetSrc holds it at 3, so the result must not be passed to GetSrc.
int ZObject::IndexOfSrcObject(const ZObject* object) const
{
    int position = 0;
    for (int i = 0; i < GetSrcCount(); ++i)
    {
        ZObject* s = CastToZObject(GetSrc(i));
        if (!s) continue;
        if (s == object) return position;
        ++position;
    }
    return -1;
}

// Mode 0 compares short names and mode 1 full names; another mode or a null name finds nothing.
// With duplicates, the first match in view order wins.
ZObject* ZObject::FindSrcObject(const char* name, int mode, int classId)
{
    if (!name || (mode != 0 && mode != 1)) return nullptr;
    const int n = GetSrcObjectCount(classId);
    for (int i = 0; i < n; ++i)
    {
        ZObject* s = GetSrcObject(i, classId);
        if (!s) continue;
        const char* text = mode == 0 ? s->GetName() : s->GetFullName();
        if (std::strcmp(text, name) == 0) return s;
    }
    return nullptr;
}

void ZObject::DisconnectAllSrcObjects()
{
    for (int i = GetSrcCount() - 1; i >= 0; --i)
    {
        // One disconnect may drop more than one source. If i was 4 and two sources remain, i
        // becomes 2 and the loop's decrement resumes at 1, the new last entry. Without this the
        // loop would index past the end.
        if (i >= GetSrcCount())
        {
            i = GetSrcCount();
            continue;
        }
        if (ZObject* s = CastToZObject(GetSrc(i))) DisconnectSrc(s);
    }
}

void ZObject::DisconnectAllDstObjects()
{
    for (int i = GetDstCount() - 1; i >= 0; --i)
    {
        if (i >= GetDstCount())
        {
            i = GetDstCount();
            continue;
        }
        // The link is cut from the destination's side, where this object is the source.
        // Destinations that are plain plugs stay connected.
        if (ZObject* d = CastToZObject(GetDst(i))) d->DisconnectSrc(this);
    }
}

void ZObject::DestroyAllSrcObjects()
{
    for (int i = GetSrcCount() - 1; i >= 0; --i)
    {
        if (i >= GetSrcCount())
        {
            i = GetSrcCount();
            continue;
        }
        if (ZObject* s = CastToZObject(GetSrc(i)))
        {
            // The source is detached before it is destroyed, so this link is already gone when its
            // destruction runs.
            DisconnectSrc(s);
            s->Destroy();
        }
    }
}

// Bit 1 of flags tests a direct connection and bit 2 walks onward through destinations; with
// neither set the answer is false. The walk finds direct destinations too, so bit 2 alone is
// enough to reach them.
bool ZObject::IsDstOf(ZObject* object, int flags, int classId)
{
    if (!object) return false;
    if ((flags & 1) && object->IsDstConnected(this) && (classId == -1 || Is(classId))) return true;
    if (!(flags & 2)) return false;
    // Breadth-first over the object's destinations; each object is visited once.
    ZDynamicArrayTemplate<ZObject*> seen(16);
    seen.Add(object);
    for (int n = 0; n < seen.GetCount(); ++n)
    {
        ZObject* o = seen[n];
        // Without bit 4 the walk steps through the classId view alone, so an intermediate object
        // outside that view ends its path.
        const int walkClass = (flags & 4) ? -1 : classId;
        const int count = o->GetDstObjectCount(walkClass);
        for (int i = 0; i < count; ++i)
        {
            ZObject* d = o->GetDstObject(i, walkClass);
            if (!d) continue;
            if (d == this) return true;
            if (seen.Find(d) < 0) seen.Add(d);
        }
    }
    return false;
}

// Climbs from reference to reference and returns the last plug as an object, or null if it is not
// one. In a looping chain the result is whichever plug the depth limit stops at.
ZObject* ZObject::GetOutermostObject(ZPlug* plug)
{
    for (int depth = 0; plug && plug->GetReference() && depth < kObjectMaxChainDepth; ++depth)
        plug = plug->GetReference();
    return CastToZObject(plug);
}

HdlZObject ZObject::GetSrcObjectHandle(int index, int classId)
{
    return HdlZObject(GetSrcObject(index, classId));
}

void ZObject::DisconnectSrcObjectsInView(int classId)
{
    for (int i = GetSrcObjectCount(classId) - 1; i >= 0; --i)
    {
        if (ZObject* s = GetSrcObject(i, classId)) DisconnectSrc(s);
    }
}

// Requires the exact class id, while DisconnectSrcObjectsInView accepts whatever the view holds.
// Going backwards keeps the positions still to be tested unchanged when an entry is removed.
void ZObject::DisconnectSrcObjectsOfClass(int classId)
{
    for (int i = GetSrcObjectCount(classId) - 1; i >= 0; --i)
    {
        ZObject* s = GetSrcObject(i, classId);
        if (s && s->GetClassId() == classId) DisconnectSrc(s);
    }
}

// Each Add goes through the list's controller, which can refuse it, so the list may grow by fewer
// entries than the view has.
void ZObject::CollectSrcObjects(ZObjectList* list, int classId)
{
    if (!list) return;
    const int n = GetSrcObjectCount(classId);
    for (int i = 0; i < n; ++i)
        list->Add(HdlZObject(GetSrcObject(i, classId)));
}

void ZObject::CollectSrcObjectsOfClass(ZObjectList* list, int classId)
{
    if (!list) return;
    const int n = GetSrcObjectCount(classId);
    for (int i = 0; i < n; ++i)
    {
        ZObject* s = GetSrcObject(i, classId);
        if (s && s->GetClassId() == classId) list->Add(HdlZObject(s));
    }
}

void ZObject::ConnectObjectsOfList(ZObjectList* list)
{
    if (!list) return;
    for (int i = 0; i < list->GetCount(); ++i)
    {
        // A handle whose object is gone resolves to null and is skipped. The list itself is left
        // unchanged.
        if (ZPlug* p = list->GetAt(i)->Get()) ConnectSrc(p, 0);
    }
}

void ZObject::DestroyDisposableSources(bool flag, int classId)
{
    for (int i = GetSrcCount() - 1; i >= 0; --i)
    {
        if (i >= GetSrcCount())
        {
            i = GetSrcCount();
            continue;
        }
        ZObject* s = CastToZObject(GetSrc(i));
        // A source must match the class, where -1 accepts any, and agree through CanBeDestroyed.
        // Destroying it may remove further sources, hence the index correction above.
        if (s && (classId == -1 || s->Is(classId)) && s->CanBeDestroyed(flag)) s->Destroy();
    }
}

// ---------------------------------------------------------------------------------------------
// Connection listeners

bool ZObject::AddConnectionListener(void* key, ZEventHandler callback)
{
    // The listener list exists only while it is needed: it is created on the first registration
    // and freed by RemoveConnectionListener once empty. A null pointer therefore means no
    // listeners.
    if (!mConnectionListeners)
    {
        mConnectionListeners = ZNew<ZEventCallbackList>();
        if (!mConnectionListeners) return false;
    }
    return mConnectionListeners->Add(key, callback, kEventMaskAll);
}

bool ZObject::RemoveConnectionListener(void* key, ZEventHandler callback)
{
    if (!mConnectionListeners) return false;
    const bool removed = mConnectionListeners->Remove(key, callback);
    if (mConnectionListeners->GetCount() == 0)
    {
        ZDelete(mConnectionListeners);
        mConnectionListeners = nullptr;
    }
    return removed;
}

int ZObject::GetConnectionListenerCount() const
{
    return mConnectionListeners ? mConnectionListeners->GetCount() : 0;
}

bool ZObject::FireConnectionRequest(ZPlug* plug, int kind, ZObject* other)
{
    if (!mConnectionListeners) return true;
    // The record lives on the stack, so a listener must not keep its address after the call.
    // Nothing is read back from it, and the result is true whatever the listeners do.
    ZConnectionRequestRecord record{kConnectionRequestCode, 0,   plug, HdlZObject(this),
                                    HdlZObject(other),      kind};
    mConnectionListeners->Fire(kConnectionRequestCode, &record);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Visitors

void ZObject::CollectObjects(ZObject* object, ZObjectCollector& collector, int classId)
{
    if (!object) return;
    // Depth first, each object once.
    ZDynamicArrayTemplate<ZObject*> stack(16), seen(16);
    stack.Add(object);
    while (stack.GetCount() > 0)
    {
        ZObject* o = stack.GetLast();
        stack.RemoveAt(stack.GetCount() - 1);
        // An object reached by several paths can wait on the stack more than once, so duplicates
        // are dropped when popped.
        if (seen.Find(o) >= 0) continue;
        seen.Add(o);
        // The class decides what is collected, not where the walk goes: sources of an object that
        // does not match are still visited.
        if (classId == -1 || o->Is(classId)) collector.Add(HdlZObject(o));
        // Sources are pushed last to first so that they pop in connection order. With sources A
        // and B, A and everything below it come before B.
        for (int i = o->GetSrcCount() - 1; i >= 0; --i)
        {
            if (ZObject* s = CastToZObject(o->GetSrc(i))) stack.Add(s);
        }
    }
}

void ZObject::CollectStatusObjects(ZObject* object, ZObjectCollector& collector, int classId)
{
    if (!object) return;
    if ((object->GetStatusFlags() & kStatusSelected) && (classId == -1 || object->Is(classId)))
        collector.Add(HdlZObject(object));
    for (int i = 0; i < object->GetSrcCount(); ++i)
    {
        // Each source starts its own walk with a fresh record of visited objects, so an object
        // below two sources is handed to the collector once per walk.
        if (ZObject* s = CastToZObject(object->GetSrc(i))) CollectObjects(s, collector, classId);
    }
}

} // namespace vyxplugins_200602_ZBaselib
