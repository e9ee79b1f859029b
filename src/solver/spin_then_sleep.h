#pragma once

#include <atomic>
#include <thread>

#include "core/threads.h"

#ifdef __linux__
#include <climits>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// How the solvers' threads wait for each other. What a thread waits for is usually microseconds away, so it
// spins a while, pausing; a longer wait usually means that a thread of ours lost its core to another program, so
// it goes on offering its core (yielding) for a while longer; then it sleeps in the kernel until woken. Spinning
// pays only when every thread can have a core of its own: with more threads than cores the thread waited for may
// need the spinner's core, so a waiter sleeps almost at once.
inline constexpr int kPausesBeforeYielding = 1000;
inline int SpinsBeforeSleep(unsigned threads) { return threads <= UsableCores() ? 20000 : 20; }

namespace spin_then_sleep {

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// Sleeping until a count changes, and waking its sleepers. On Linux straight on the futex: the library's wait
// would first spin and yield again, as the waiter already has.
inline void SleepWhile(std::atomic<int>& count, int value) {
#ifdef __linux__
    static_assert(sizeof(std::atomic<int>) == sizeof(int));
    syscall(SYS_futex, reinterpret_cast<int*>(&count), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
#else
    count.wait(value, std::memory_order_acquire);
#endif
}

inline void WakeAll(std::atomic<int>& count) {
#ifdef __linux__
    syscall(SYS_futex, reinterpret_cast<int*>(&count), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
#else
    count.notify_all();
#endif
}

}  // namespace spin_then_sleep

// A count that one thread raises and others wait to see reach a value; what the raiser wrote before it raised
// the count is seen by every thread that has waited for it.
class Signal {
public:
    void Reset(int value) { value_.store(value, std::memory_order_relaxed); }
    int Value() const { return value_.load(std::memory_order_relaxed); }

    void Raise(int value) {
        value_.store(value, std::memory_order_seq_cst);
        if (sleepers_.load(std::memory_order_seq_cst) != 0) spin_then_sleep::WakeAll(value_);
    }

    void Add() {
        value_.fetch_add(1, std::memory_order_seq_cst);
        if (sleepers_.load(std::memory_order_seq_cst) != 0) spin_then_sleep::WakeAll(value_);
    }

    void WaitFor(int target, int spins) {
        for (int spin = 0; spin < spins; ++spin) {
            if (value_.load(std::memory_order_acquire) >= target) return;
            if (spin < kPausesBeforeYielding) {
                spin_then_sleep::Pause();
            } else {
                std::this_thread::yield();
            }
        }
        sleepers_.fetch_add(1, std::memory_order_seq_cst);
        for (int value = value_.load(std::memory_order_seq_cst); value < target;
             value = value_.load(std::memory_order_seq_cst))
            spin_then_sleep::SleepWhile(value_, value);
        sleepers_.fetch_sub(1, std::memory_order_relaxed);
    }

private:
    std::atomic<int> value_{0};
    std::atomic<int> sleepers_{0};
};

// All threads of a solve wait here for each other between its phases: the last to arrive opens the next
// generation.
class SpinBarrier {
public:
    explicit SpinBarrier(unsigned threads) : threads_(threads), spins_(SpinsBeforeSleep(threads)) {}

    void ArriveAndWait() {
        const int generation = generation_.Value();
        if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == threads_) {
            arrived_.store(0, std::memory_order_relaxed);
            generation_.Raise(generation + 1);
            return;
        }
        generation_.WaitFor(generation + 1, spins_);
    }

private:
    alignas(64) std::atomic<unsigned> arrived_{0};
    alignas(64) Signal generation_;
    unsigned threads_;
    int spins_;
};
