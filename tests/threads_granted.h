#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "core/threads.h"

// A system that grants only `granted` more threads, as a process limit would, and then refuses every start.
class ThreadsGranted {
public:
    explicit ThreadsGranted(int granted) : left_(granted) {}
    ThreadsGranted(const ThreadsGranted&) = delete;
    ThreadsGranted& operator=(const ThreadsGranted&) = delete;

    // Its starter, for as long as it lives.
    ThreadStarter Starter() {
        return [this](std::thread& thread, std::function<void()> body) {
            int left = left_.load();
            do {
                if (left == 0) return false;
            } while (!left_.compare_exchange_weak(left, left - 1));
            return StartSystemThread(thread, std::move(body));
        };
    }
    // Threads it would still grant.
    int Left() const { return left_.load(); }

private:
    std::atomic<int> left_;
};
