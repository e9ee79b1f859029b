#pragma once

#include <atomic>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// All threads of a solve wait here for each other between its phases. Phases are short, so the waiters spin a
// while before they sleep; when there are more threads than cores they go to sleep almost at once.
class SpinBarrier {
public:
    SpinBarrier(unsigned threads, bool spin) : threads_(threads), spins_(spin ? 20000 : 50) {}

    void ArriveAndWait() {
        const unsigned generation = generation_.load(std::memory_order_relaxed);
        if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == threads_) {
            arrived_.store(0, std::memory_order_relaxed);
            generation_.store(generation + 1, std::memory_order_release);
            generation_.notify_all();
            return;
        }
        for (int spin = 0; spin < spins_; ++spin) {
            if (generation_.load(std::memory_order_acquire) != generation) return;
            // A long wait usually means a thread of ours lost its core to another program: offer it ours.
            if (spin < 1000) {
                Pause();
            } else {
                std::this_thread::yield();
            }
        }
        while (generation_.load(std::memory_order_acquire) == generation)
            generation_.wait(generation, std::memory_order_acquire);
    }

private:
    static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#endif
    }

    alignas(64) std::atomic<unsigned> arrived_{0};
    alignas(64) std::atomic<unsigned> generation_{0};
    unsigned threads_;
    int spins_;
};
