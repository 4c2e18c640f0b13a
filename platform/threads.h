#pragma once
// Worker threads and locks.
#include <pthread.h>

namespace plat {

constexpr unsigned THREAD_STACK_BYTES = 1024 * 1024;

struct Thread {
    pthread_t handle;
    bool started;
};

// Starts fn(arg) on a new thread with a 1 MB stack. Result false when the
// thread could not be made.
bool StartThread(Thread* t, void (*fn)(void*), void* arg);
// Waits for the thread to end.
void JoinThread(Thread* t);
// Lets the thread run on by itself.
void DetachThread(Thread* t);

// A lock that the thread holding it may take again.
struct RecursiveLock {
    pthread_mutex_t mutex;
    bool ready;
};
void InitLock(RecursiveLock* l);
void DestroyLock(RecursiveLock* l);
void Lock(RecursiveLock* l);
void Unlock(RecursiveLock* l);

}  // namespace plat
