#pragma once
// A stack of caller-owned nodes that push and pop without a lock.
#include "sdk/base/ZMemoryHooks.h"

#include <cstddef>
#include <cstdint>

namespace vyxplugins_200602_ZBaselib
{
// The first pointer-sized word of each node is its link while the node is on the stack. The
// head and a version tag are read and replaced as one 128-bit word (on 64-bit systems a
// pointer leaves no room for the tag in 64 bits); the tag changes on every successful push and
// pop, so a pop that read a head which has since been popped and pushed again fails its
// exchange and tries again. Nodes must stay readable while they may be on the stack.
class ZLockFreeStack : public ZHookAllocated
{
public:
    ZLockFreeStack() { Clear(); }
    ZLockFreeStack(const ZLockFreeStack&) = delete;
    ZLockFreeStack& operator=(const ZLockFreeStack&) = delete;

    // A null node is ignored.
    void Push(void* node);
    // The node pushed last, or null when the stack is empty.
    void* Pop();
    // Forgets every node (they are not touched).
    void Clear();
    bool IsEmpty() const;
    // How many successful pushes and pops the stack has seen since the last Clear.
    uint64_t GetVersion() const;

private:
    struct alignas(16) Word
    {
        void* mHead;
        uint64_t mTag;
    };
    Word Read() const;
    bool Exchange(Word expected, Word desired);

    Word mWord;
};

} // namespace vyxplugins_200602_ZBaselib
