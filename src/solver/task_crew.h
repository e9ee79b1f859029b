#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/threads.h"

// Tasks that wait for each other, run on as many threads as are granted: task t waits for waits[t] others, and
// each finished task frees the tasks listed after it. Each task runs once, on whichever thread takes it; a task
// may split a piece of its own work into parts (ForEach) that idle threads help with. The first failure stops the
// handing out and is thrown again on the caller's thread once every thread has stopped. Which thread runs what
// changes nothing a task computes, as long as each task and each part writes only its own results.
struct TaskGraph {
    std::vector<int> waits;
    std::vector<std::int64_t> nextStart;  // task t frees next[nextStart[t] .. nextStart[t + 1] - 1]
    std::vector<std::int64_t> next;
};

class TaskCrew {
public:
    // Parts 0 .. count - 1 of a task's work, on the calling thread and any idle one; returns when all are done.
    virtual void ForEach(std::int64_t count, const std::function<void(std::int64_t part)>& part) = 0;

protected:
    ~TaskCrew() = default;
};

// Runs every task of the graph, up to `threads` at once (the caller's among them) of those that `start` grants.
void RunTasks(const TaskGraph& graph, unsigned threads, const ThreadStarter& start,
              const std::function<void(std::int64_t task, TaskCrew& crew)>& body);
