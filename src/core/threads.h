#pragma once

#include <algorithm>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

#ifdef __linux__
#include <sched.h>
#endif

// Threads are a help, never a need: every threaded part of the program runs with whatever threads the system
// grants, down to none besides the caller's, and gives the same bits. A process limit or a lack of memory for a
// thread's stack refuses a thread with std::system_error, which must not end the run.

// The processors this program may run on, which a container or taskset may make fewer than the machine's.
inline unsigned UsableCores() {
#ifdef __linux__
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

// Starts `body` on `thread`; false, with `thread` left empty, when the thread is refused. Each threaded part
// takes its threads from one of these, the system's unless its caller gives another.
using ThreadStarter = std::function<bool(std::thread& thread, std::function<void()> body)>;

// The system's threads.
inline bool StartSystemThread(std::thread& thread, std::function<void()> body) {
    try {
        thread = std::thread(std::move(body));
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}
