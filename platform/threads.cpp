#include "platform/threads.h"

#include <new>

namespace plat {

namespace {
struct Start {
    void (*fn)(void*);
    void* arg;
};

void* Trampoline(void* p) {
    Start s = *static_cast<Start*>(p);
    delete static_cast<Start*>(p);
    s.fn(s.arg);
    return nullptr;
}
}  // namespace

bool StartThread(Thread* t, void (*fn)(void*), void* arg) {
    t->started = false;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    pthread_attr_setstacksize(&attr, THREAD_STACK_BYTES);
    Start* s = new (std::nothrow) Start{fn, arg};
    if (!s) {
        pthread_attr_destroy(&attr);
        return false;
    }
    int rc = pthread_create(&t->handle, &attr, Trampoline, s);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete s;
        return false;
    }
    t->started = true;
    return true;
}

void JoinThread(Thread* t) {
    if (t->started) pthread_join(t->handle, nullptr);
    t->started = false;
}

void DetachThread(Thread* t) {
    if (t->started) pthread_detach(t->handle);
    t->started = false;
}

void InitLock(RecursiveLock* l) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&l->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    l->ready = true;
}

void DestroyLock(RecursiveLock* l) {
    if (l->ready) pthread_mutex_destroy(&l->mutex);
    l->ready = false;
}

void Lock(RecursiveLock* l) { pthread_mutex_lock(&l->mutex); }
void Unlock(RecursiveLock* l) { pthread_mutex_unlock(&l->mutex); }

}  // namespace plat
