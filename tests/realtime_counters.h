#pragma once

// Counting versions of the heap functions and of the mutex lock, for proving
// that a call on the audio thread allocates nothing and takes no lock. The
// counters count only while a Watch runs a call on the calling thread.
//
// This header defines the program's malloc, free, operator new and
// pthread_mutex_lock: include it in exactly one file of a test program. They
// also count calls made by plug-in libraries the program loads.

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <dlfcn.h>
#include <new>
#include <pthread.h>
#include <set>

extern "C"
{
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}

namespace
{

thread_local bool watching = false;
std::atomic<long> heapCalls { 0 };
std::atomic<long> lockCalls { 0 };
// Room for every parameter's own listener locks, for the program-change test.
std::array<std::atomic<const void*>, 256> lockedMutexes {};

void noteHeapCall() noexcept
{
    if (watching)
        heapCalls.fetch_add(1, std::memory_order_relaxed);
}

void noteLock(const void* mutex) noexcept
{
    if (!watching)
        return;
    lockCalls.fetch_add(1, std::memory_order_relaxed);
    for (auto& slot : lockedMutexes)
    {
        const void* expected = nullptr;
        if (slot.load() == mutex || slot.compare_exchange_strong(expected, mutex))
            return;
    }
}

void* checkedNew(size_t n)
{
    noteHeapCall();
    if (void* p = __libc_malloc(n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}

void* checkedAlignedNew(size_t n, std::align_val_t a)
{
    noteHeapCall();
    if (void* p = __libc_memalign(static_cast<size_t>(a), n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}

using LockFunction = int (*)(pthread_mutex_t*);

LockFunction realLock(const char* name)
{
    return reinterpret_cast<LockFunction>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C"
{
void* malloc(size_t n) { noteHeapCall(); return __libc_malloc(n); }
void* calloc(size_t n, size_t s) { noteHeapCall(); return __libc_calloc(n, s); }
void* realloc(void* p, size_t n) { noteHeapCall(); return __libc_realloc(p, n); }
void free(void* p) { if (p != nullptr) noteHeapCall(); __libc_free(p); }
void* memalign(size_t a, size_t n) { noteHeapCall(); return __libc_memalign(a, n); }
void* aligned_alloc(size_t a, size_t n) { noteHeapCall(); return __libc_memalign(a, n); }
int posix_memalign(void** out, size_t a, size_t n)
{
    noteHeapCall();
    *out = __libc_memalign(a, n);
    return *out != nullptr ? 0 : ENOMEM;
}

int pthread_mutex_lock(pthread_mutex_t* m)
{
    static const LockFunction real = realLock("pthread_mutex_lock");
    noteLock(m);
    return real(m);
}

int pthread_mutex_trylock(pthread_mutex_t* m)
{
    static const LockFunction real = realLock("pthread_mutex_trylock");
    noteLock(m);
    return real(m);
}
}

void* operator new(size_t n) { return checkedNew(n); }
void* operator new[](size_t n) { return checkedNew(n); }
void* operator new(size_t n, std::align_val_t a) { return checkedAlignedNew(n, a); }
void* operator new[](size_t n, std::align_val_t a) { return checkedAlignedNew(n, a); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
void operator delete(void* p, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { free(p); }

namespace
{

struct Watch
{
    Watch()
    {
        heapCalls = 0;
        lockCalls = 0;
        for (auto& slot : lockedMutexes)
            slot = nullptr;
    }
    template <typename F>
    void run(F&& f)
    {
        watching = true;
        f();
        watching = false;
    }
    int distinctMutexes() const
    {
        int n = 0;
        for (auto& slot : lockedMutexes)
            n += slot.load() != nullptr ? 1 : 0;
        return n;
    }
    std::set<const void*> mutexes() const
    {
        std::set<const void*> all;
        for (auto& slot : lockedMutexes)
            if (slot.load() != nullptr)
                all.insert(slot.load());
        return all;
    }
};

} // namespace
