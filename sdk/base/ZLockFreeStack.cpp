/*
 * Keeps an intrusive stack whose head and tag are swapped together. Push, Pop and Clear share one
 * pattern: read the pair, build its successor, and start over when the exchange finds the pair
 * changed.
 */
#include "sdk/base/ZLockFreeStack.h"

#include <cstring>

namespace vyxplugins_200602_ZBaselib
{
namespace
{
void*& LinkOf(void* node)
{
    return *static_cast<void**>(node);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Lock-free stack

ZLockFreeStack::Word ZLockFreeStack::Read() const
{
    // The halves are read one by one; a torn pair only makes the exchange that follows fail.
    Word w;
    w.mTag = __atomic_load_n(&mWord.mTag, __ATOMIC_ACQUIRE);
    w.mHead = __atomic_load_n(&mWord.mHead, __ATOMIC_ACQUIRE);
    return w;
}

bool ZLockFreeStack::Exchange(Word expected, Word desired)
{
    static_assert(sizeof(Word) == 16 && sizeof(void*) == 8, "the stack word is a pointer and a 64-bit tag");
    unsigned __int128 e, d;
    std::memcpy(&e, &expected, sizeof e);
    std::memcpy(&d, &desired, sizeof d);
    // With -mcx16 this is one cmpxchg16b on x86-64.
    return __sync_bool_compare_and_swap(reinterpret_cast<unsigned __int128*>(&mWord), e, d);
}

void ZLockFreeStack::Push(void* node)
{
    if (!node) return;
    for (;;)
    {
        const Word old = Read();
        // Written again on every attempt, since a failed exchange means the head may have moved.
        // The link must be in place before the exchange makes the node visible to other threads.
        LinkOf(node) = old.mHead;
        if (Exchange(old, Word{node, old.mTag + 1})) return;
    }
}

void* ZLockFreeStack::Pop()
{
    for (;;)
    {
        const Word old = Read();
        if (!old.mHead) return nullptr;
        // With the pair (A, 5) read, a rival that pops A and pushes it back leaves (A, 7), so this
        // exchange fails although the head matches.
        if (Exchange(old, Word{LinkOf(old.mHead), old.mTag + 1})) return old.mHead;
    }
}

void ZLockFreeStack::Clear()
{
    for (;;)
    {
        const Word old = Read();
        if (Exchange(old, Word{nullptr, 0})) return;
    }
}

bool ZLockFreeStack::IsEmpty() const
{
    return Read().mHead == nullptr;
}

uint64_t ZLockFreeStack::GetVersion() const
{
    return Read().mTag;
}
} // namespace vyxplugins_200602_ZBaselib
