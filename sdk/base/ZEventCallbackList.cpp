/*
 * Keeps handler lists with the newest record at index 0, and builds the process-wide registries on
 * them. Fire and FireMasked both run Walk, which goes from the highest index down and chains a
 * stack record into mWalks; whatever adds or removes records adjusts or ends those walks, so a
 * running one stays on the right entry. Named events map a name to one list, deferred calls share
 * one list, and exit callbacks use a plain array. RunExitCallbacks has to come before
 * DestroyEventRegistries, which drops waiting calls without running them.
 */
#include "sdk/base/ZEventCallbackList.h"

#include "sdk/base/ZNamePointerMap.h"

namespace vyxplugins_200602_ZBaselib
{
ZEventCallbackList::~ZEventCallbackList()
{
    Clear();
    // Walks still running on this list end at once without touching it again.
    for (struct Walk* walk = mWalks; walk; walk = walk->mPrevious)
    {
        if (walk->mList == this) walk->mList = nullptr;
    }
    mRecords.Clear();
}

void ZEventCallbackList::DeleteRecord(Record* record)
{
    if (!record) return;
    ZFree(record->mExtraArgument);
    ZDeallocate(record);
}

bool ZEventCallbackList::Add(void* receiver, ZEventHandler handler, uint32_t mask)
{
    Record* record = static_cast<Record*>(ZAllocate(sizeof(Record)));
    if (!record) return false;
    *record = {receiver, handler, nullptr, mask};
    mRecords.InsertAt(0, record);
    // Running walks move up with the shifted records, and their lower bound moves too: a walk at
    // index 1 of two records goes to 2 with bound 1, so it still calls the former record 0, now at
    // 1, and stops before the new one.
    for (struct Walk* walk = mWalks; walk; walk = walk->mPrevious)
    {
        if (walk->mList == this)
        {
            ++walk->mNext;
            ++walk->mLowest;
        }
    }
    return true;
}

// Ownership of the extra argument passes here even on failure, so the caller must not free it
// after a false result.
bool ZEventCallbackList::AddWithArgument(void* receiver, ZEventHandler handler, void* extraArgument)
{
    if (!Add(receiver, handler, kEventMaskAll))
    {
        ZFree(extraArgument); // the record would have owned it
        return false;
    }
    mRecords.GetAt(0)->mExtraArgument = extraArgument;
    return true;
}

bool ZEventCallbackList::Remove(void* receiver, ZEventHandler handler)
{
    // The search starts at the newest record and takes out one match, so a pair added twice needs
    // two calls.
    for (int i = 0; i < mRecords.GetCount(); ++i)
    {
        Record* record = mRecords.GetAt(i);
        if (record->mReceiver != receiver || record->mHandler != handler) continue;
        mRecords.RemoveAt(i);
        DeleteRecord(record);
        for (struct Walk* walk = mWalks; walk; walk = walk->mPrevious)
        {
            if (walk->mList != this) continue;
            // When the record being called is the one removed, mNext equals i and stays; the
            // walk's own decrement then reaches the next newer record. For a smaller i the records
            // slid down: at index 2 with record 0 removed, mNext becomes 1, then 0, where the
            // former record 1 now sits.
            if (walk->mNext > i) --walk->mNext;
            if (walk->mLowest > i) --walk->mLowest;
        }
        return true;
    }
    return false;
}

// The walk record lives on this function's stack and is unchained before it returns; the one
// exit that leaves it chained is taken when the list itself is gone.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
bool ZEventCallbackList::Walk(int event, void* argument, bool masked, uint32_t mask)
{
    // Starts at the oldest record; an empty list starts at -1, below the bound of 0, and the loop
    // is skipped.
    struct Walk walk
    {
        mWalks, this, mRecords.GetCount() - 1, 0
    };
    mWalks = &walk;
    // A handler may destroy the list: the walk then loses it and ends without touching it.
    while (walk.mList && walk.mNext >= walk.mLowest)
    {
        if (walk.mNext < mRecords.GetCount())
        {
            Record* record = mRecords.GetAt(walk.mNext);
            if (!masked || (record->mMask & mask))
            {
                // The handler may remove its own record, so record must not be read after this
                // call.
                record->mHandler(record->mReceiver, event, argument);
                // Only Fire honours the handled flag, which is why its argument must begin with
                // the header; FireMasked does not look into its argument.
                if (walk.mList && !masked && argument &&
                    static_cast<const ZEventArgumentHeader*>(argument)->mHandled)
                    break;
            }
        }
        --walk.mNext;
    }
    if (walk.mList) mWalks = walk.mPrevious;
    return true;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

bool ZEventCallbackList::Fire(int event, void* argument)
{
    return Walk(event, argument, false, 0);
}

bool ZEventCallbackList::FireMasked(int event, void* argument, uint32_t mask)
{
    return Walk(event, argument, true, mask);
}

// Puts mNext below mLowest. A later Add raises both by one, so an ended walk stays ended even when
// its handler refills the list.
void ZEventCallbackList::EndWalks()
{
    for (struct Walk* walk = mWalks; walk; walk = walk->mPrevious)
    {
        if (walk->mList == this)
        {
            walk->mNext = -1;
            walk->mLowest = 0;
        }
    }
}

void ZEventCallbackList::RunAndClear()
{
    while (mRecords.GetCount() > 0)
    {
        // Taking the record out before its call keeps the handler from removing and freeing it
        // meanwhile. Index 0 is the newest, so unlike Fire this runs newest first, and a record
        // added by a handler is called next.
        Record* record = mRecords.TakeAt(0);
        for (struct Walk* walk = mWalks; walk; walk = walk->mPrevious)
        {
            if (walk->mList != this) continue;
            if (walk->mNext > 0) --walk->mNext;
            if (walk->mLowest > 0) --walk->mLowest;
        }
        record->mHandler(record->mReceiver, 0, record->mExtraArgument);
        DeleteRecord(record);
    }
    EndWalks();
}

void ZEventCallbackList::Clear()
{
    for (int i = mRecords.GetCount() - 1; i >= 0; --i)
        DeleteRecord(mRecords.GetAt(i));
    mRecords.Empty();
    EndWalks();
}

// ---------------------------------------------------------------------------------------------
// Process-wide registries

namespace
{
struct ExitRecord
{
    ZExitCallback mFunction;
    void* mArgument;
};

ZNamePointerMap* gNamedEvents = nullptr;
ZEventCallbackList* gDeferredCalls = nullptr;
ZDynamicArrayTemplate<ExitRecord>* gExitCallbacks = nullptr;
// Once set, the accessors below return null instead of building a registry anew.
bool gRegistriesDestroyed = false;

ZNamePointerMap* NamedEvents()
{
    if (!gNamedEvents && !gRegistriesDestroyed) gNamedEvents = ZNew<ZNamePointerMap>(20);
    return gNamedEvents;
}

ZEventCallbackList* DeferredCalls()
{
    if (!gDeferredCalls && !gRegistriesDestroyed) gDeferredCalls = new ZEventCallbackList;
    return gDeferredCalls;
}

ZDynamicArrayTemplate<ExitRecord>* ExitCallbacks()
{
    if (!gExitCallbacks && !gRegistriesDestroyed)
        gExitCallbacks = ZNew<ZDynamicArrayTemplate<ExitRecord>>(16);
    return gExitCallbacks;
}

ZEventCallbackList* FindNamedEvent(const char* name)
{
    ZNamePointerMap* registry = NamedEvents();
    return registry && name ? static_cast<ZEventCallbackList*>(registry->Find(name)) : nullptr;
}
} // namespace

bool RegisterNamedEvent(const char* name)
{
    ZNamePointerMap* registry = NamedEvents();
    if (!registry || !name) return false;
    if (registry->Find(name)) return true; // one list per name
    ZEventCallbackList* list = new ZEventCallbackList;
    if (!list) return false;
    if (registry->Add(name, list) < 0)
    {
        delete list;
        return false;
    }
    return true;
}

// True means the name is registered, even when its list holds no handler.
bool FireNamedEvent(const char* name, int event, void* argument)
{
    ZEventCallbackList* list = FindNamedEvent(name);
    return list ? list->Fire(event, argument) : false;
}

bool UnregisterNamedEvent(const char* name)
{
    ZEventCallbackList* list = FindNamedEvent(name);
    if (!list) return false;
    gNamedEvents->Remove(name);
    delete list;
    return true;
}

bool ClearNamedEvents()
{
    if (gNamedEvents)
    {
        for (int i = gNamedEvents->GetCount() - 1; i >= 0; --i)
            delete static_cast<ZEventCallbackList*>(gNamedEvents->GetAt(i));
        gNamedEvents->Clear();
    }
    return false;
}

int GetNamedEventCount()
{
    return gNamedEvents ? gNamedEvents->GetCount() : 0;
}

ZNamedEventSubscription::~ZNamedEventSubscription()
{
    Unsubscribe();
}

bool ZNamedEventSubscription::Subscribe(const char* name, void* receiver, ZEventHandler handler)
{
    if (!NamedEvents() || !name || !handler) return false;
    Unsubscribe(); // one subscription per record
    if (!RegisterNamedEvent(name)) return false;
    ZEventCallbackList* list = FindNamedEvent(name);
    if (!list || !list->Add(receiver, handler, kEventMaskAll)) return false;
    // Recorded only after Add succeeded, since a non-null mHandler marks the subscription as live.
    mName = name;
    mReceiver = receiver;
    mHandler = handler;
    return true;
}

bool ZNamedEventSubscription::Unsubscribe()
{
    if (!gNamedEvents || !mHandler) return false;
    ZEventCallbackList* list = FindNamedEvent(mName.Buffer());
    if (!list) return false;
    list->Remove(mReceiver, mHandler);
    // The last handler out takes the list and its name along, also when RegisterNamedEvent had
    // created them. Inside a running fire, the list's destructor ends that walk.
    if (list->GetCount() == 0)
    {
        gNamedEvents->Remove(mName.Buffer());
        delete list;
    }
    mHandler = nullptr;
    return true;
}

bool PostDeferredCall(void* receiver, ZEventHandler handler, void* a, void* b)
{
    ZEventCallbackList* list = DeferredCalls();
    if (!list) return false;
    ZDeferredCallArgument* record =
        static_cast<ZDeferredCallArgument*>(ZMalloc(sizeof(ZDeferredCallArgument)));
    if (!record) return false;
    *record = {512, 0, a, b};
    return list->AddWithArgument(receiver, handler, record);
}

bool AddExitCallback(ZExitCallback function, void* argument)
{
    ZDynamicArrayTemplate<ExitRecord>* list = ExitCallbacks();
    if (!list || !function) return false;
    list->Add({function, argument});
    return true;
}

void RunExitCallbacks()
{
    if (gDeferredCalls && gDeferredCalls->GetCount() > 0) gDeferredCalls->RunAndClear();
    // The count is tested afresh each round, so a callback added by a running one is taken next.
    while (gExitCallbacks && gExitCallbacks->GetCount() > 0)
    {
        ExitRecord record = gExitCallbacks->TakeLast();
        record.mFunction(record.mArgument);
    }
}

void DestroyEventRegistries()
{
    delete gDeferredCalls;
    gDeferredCalls = nullptr;
    ClearNamedEvents();
    ZDelete(gNamedEvents);
    gNamedEvents = nullptr;
    ZDelete(gExitCallbacks);
    gExitCallbacks = nullptr;
    gRegistriesDestroyed = true;
}
} // namespace vyxplugins_200602_ZBaselib
