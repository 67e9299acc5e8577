#pragma once
// Runs a function to its end on a thread with a small stack: a walk of a deep structure that
// keeps a stack frame per level overflows it, and the test binary stops there.
#include <pthread.h>

#include <cstddef>
#include <functional>

namespace vyxtest
{
// False when the thread could not be started.
inline bool RunOnSmallStack(size_t bytes, const std::function<void()>& run)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_t thread;
    auto body = [](void* p) -> void* {
        (*static_cast<const std::function<void()>*>(p))();
        return nullptr;
    };
    const bool started = pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&run)) == 0;
    if (started) pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    return started;
}
} // namespace vyxtest
