#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>

#include "solver/task_crew.h"

namespace {

// 32 tasks that free one last task, as the leaves of the factor's tree free the front above them; each splits its
// work into 8 parts.
TaskGraph Fan() {
    TaskGraph graph;
    graph.waits.assign(33, 0);
    graph.waits[32] = 32;
    for (std::int64_t t = 0; t <= 32; ++t) {
        graph.nextStart.push_back(static_cast<std::int64_t>(graph.next.size()));
        if (t < 32) graph.next.push_back(32);
    }
    graph.nextStart.push_back(static_cast<std::int64_t>(graph.next.size()));
    return graph;
}

// Memory running out in a task, in one of its parts (on whichever thread helps), or while a thread is started
// (std::thread's own state) reaches the caller as std::bad_alloc, after every thread has stopped: each task begun
// has ended, the task waiting for a failed one never begins, and nothing hangs or ends the process. (A thread
// started before the failing start may have done every task.)
TEST(TaskCrew, MemoryRunningOutAnywhereReachesTheCallerOnceEveryThreadHasStopped) {
    struct Case {
        const char* where;
        int failingTask;   // -1: none
        int failingPart;   // in every task; -1: none
        int failingStart;  // the start of a thread that throws; -1: none
    };
    for (const Case c : {Case{"a task", 5, -1, -1}, Case{"a part", -1, 3, -1}, Case{"a thread's start", -1, -1, 2}}) {
        SCOPED_TRACE(c.where);
        std::atomic<int> begun{0}, ended{0}, starts{0};
        std::atomic<bool> lastBegun{false};
        const ThreadStarter start = [&](std::thread& thread, std::function<void()> body) {
            if (starts++ == c.failingStart) throw std::bad_alloc();
            return StartSystemThread(thread, std::move(body));
        };
        EXPECT_THROW(RunTasks(Fan(), 4, start,
                              [&](std::int64_t t, TaskCrew& crew) {
                                  ++begun;
                                  if (t == 32) lastBegun = true;
                                  struct Ends {
                                      std::atomic<int>& n;
                                      ~Ends() { ++n; }
                                  } ends{ended};
                                  if (t == c.failingTask) throw std::bad_alloc();
                                  crew.ForEach(8, [&](std::int64_t part) {
                                      std::this_thread::yield();
                                      if (part == c.failingPart) throw std::bad_alloc();
                                  });
                              }),
                     std::bad_alloc);
        EXPECT_EQ(begun.load(), ended.load());
        if (c.failingStart < 0) {
            EXPECT_FALSE(lastBegun.load());
        }
    }
}

}  // namespace
