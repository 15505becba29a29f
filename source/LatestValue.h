#pragma once

#include <array>
#include <atomic>

// The newest value one writer has published, taken by one reader without a
// lock or an allocation: three slots passed round by one atomic index (one the
// writer fills, one the reader holds, one between them, flagged when newer
// than the reader's). The writer's side needs the writers serialised (callers
// hold their own lock); the reader is the audio thread.
template <typename T>
class LatestValue
{
public:
    // Writer: makes `value` the newest.
    void publish(const T& value)
    {
        slots[back] = value;
        back = middle.exchange(back | fresh, std::memory_order_acq_rel) & 3u;
    }

    // Reader: the value published since the last call, or nullptr. It stays
    // valid (and unchanged) until the next call.
    const T* take() noexcept
    {
        if ((middle.load(std::memory_order_acquire) & fresh) == 0)
            return nullptr;
        front = middle.exchange(front, std::memory_order_acq_rel) & 3u;
        return &slots[front];
    }

private:
    static constexpr unsigned fresh = 4u; // beside a slot index: the middle slot is newer than the front
    std::array<T, 3> slots {};
    unsigned back = 0;                   // the writer's
    std::atomic<unsigned> middle { 1u }; // handed over
    unsigned front = 2;                  // the reader's
};
