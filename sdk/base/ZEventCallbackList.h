#pragma once
// Lists of event handlers, fired oldest first and safe against handlers that add or remove
// records (or destroy the list) while it is being fired; named events, deferred calls and exit
// callbacks built on them.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/base/ZString.h"

#include <cstdint>

namespace vyxplugins_200602_ZBaselib
{
// A handler: called on its receiver with the event and the argument pointer.
using ZEventHandler = void (*)(void* receiver, int event, void* argument);

// Binds a member function void C::M(int event, void* argument) as a handler.
template <class C, void (C::*M)(int, void*)> void ZEventThunk(void* receiver, int event, void* argument)
{
    (static_cast<C*>(receiver)->*M)(event, argument);
}

// Every non-null argument given to Fire begins with this header; a handler that sets the
// handled flag stops the walk.
struct ZEventArgumentHeader
{
    int32_t mCode;
    uint8_t mHandled;
};

constexpr uint32_t kEventMaskAll = 0x7FFFFFFF;

class ZEventCallbackList : public ZHookAllocated
{
public:
    ZEventCallbackList() = default;
    ZEventCallbackList(const ZEventCallbackList&) = delete;
    ZEventCallbackList& operator=(const ZEventCallbackList&) = delete;
    ~ZEventCallbackList();

    // The new record goes to index 0 and is called last; records added during a walk wait
    // for the next one. False when the record could not be allocated.
    bool Add(void* receiver, ZEventHandler handler, uint32_t mask);
    // As Add with mask kEventMaskAll; the record owns the extra argument (a ZMalloc block).
    bool AddWithArgument(void* receiver, ZEventHandler handler, void* extraArgument);
    bool Remove(void* receiver, ZEventHandler handler);
    bool Fire(int event, void* argument);
    bool FireMasked(int event, void* argument, uint32_t mask);
    // Takes out each record in turn, calls it with (0, its extra argument) and deletes it.
    void RunAndClear();
    void Clear();
    int GetCount() const { return mRecords.GetCount(); }

private:
    struct Record
    {
        void* mReceiver;
        ZEventHandler mHandler;
        void* mExtraArgument;
        uint32_t mMask;
    };
    // Kept on the stack of the function that fires the list.
    struct Walk
    {
        Walk* mPrevious;
        ZEventCallbackList* mList;
        int mNext;
        int mLowest;
    };

    bool Walk(int event, void* argument, bool masked, uint32_t mask);
    static void DeleteRecord(Record* record);
    void EndWalks();

    ZDynamicArrayTemplate<Record*> mRecords{16};
    struct Walk* mWalks = nullptr;
};

// Named events: a process-wide registry from name to list, created on first use and not again
// after DestroyEventRegistries.
bool RegisterNamedEvent(const char* name);
bool FireNamedEvent(const char* name, int event, void* argument);
bool UnregisterNamedEvent(const char* name);
bool ClearNamedEvents();
int GetNamedEventCount();

class ZNamedEventSubscription : public ZHookAllocated
{
public:
    ZNamedEventSubscription() = default;
    ZNamedEventSubscription(const ZNamedEventSubscription&) = delete;
    ZNamedEventSubscription& operator=(const ZNamedEventSubscription&) = delete;
    ~ZNamedEventSubscription();

    bool Subscribe(const char* name, void* receiver, ZEventHandler handler);
    bool Unsubscribe();
    bool IsSubscribed() const { return mHandler != nullptr; }
    const ZString& GetName() const { return mName; }

private:
    ZString mName;
    void* mReceiver = nullptr;
    ZEventHandler mHandler = nullptr;
};

// The argument record of a deferred call.
struct ZDeferredCallArgument
{
    int32_t mCode; // 512
    int32_t mReserved;
    void* mA;
    void* mB;
};
bool PostDeferredCall(void* receiver, ZEventHandler handler, void* a, void* b);
using ZExitCallback = void (*)(void* argument);
bool AddExitCallback(ZExitCallback function, void* argument);
// Runs the deferred calls, then the exit callbacks from the last added to the first.
void RunExitCallbacks();
void DestroyEventRegistries();
} // namespace vyxplugins_200602_ZBaselib
