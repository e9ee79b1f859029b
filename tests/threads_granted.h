#pragma once

#include "core/threads.h"

// While it lives, the system grants only `granted` more threads, as a process limit would; then every start
// succeeds again.
class ThreadsGranted {
public:
    explicit ThreadsGranted(int granted) { gThreadsGrantedForTests = granted; }
    ~ThreadsGranted() { gThreadsGrantedForTests = -1; }
    ThreadsGranted(const ThreadsGranted&) = delete;
    ThreadsGranted& operator=(const ThreadsGranted&) = delete;
};
