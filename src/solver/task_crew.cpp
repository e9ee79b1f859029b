#include "solver/task_crew.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <list>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// A task's parts on offer: the next one to hand out, and how many are done.
struct Parts {
    std::int64_t count = 0;
    std::int64_t next = 0;
    std::int64_t done = 0;
    const std::function<void(std::int64_t)>* part = nullptr;
    std::exception_ptr failure;
};

class Crew final : public TaskCrew {
public:
    Crew(const TaskGraph& graph, const std::function<void(std::int64_t, TaskCrew&)>& body)
        : graph_(graph), body_(body), waits_(graph.waits), left_(static_cast<std::int64_t>(graph.waits.size())) {
        ready_.reserve(graph.waits.size());  // never grown while the threads run: Work throws nothing of its own
        for (std::int64_t t = left_ - 1; t >= 0; --t)
            if (waits_[static_cast<std::size_t>(t)] == 0) ready_.push_back(t);
    }

    std::int64_t Tasks() const { return static_cast<std::int64_t>(graph_.waits.size()); }
    std::exception_ptr Failure() const { return failure_; }

    // Stops the handing out, as a failing task does.
    void Stop(std::exception_ptr failure) {
        const std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::move(failure);
        changed_.notify_all();
    }

    void ForEach(std::int64_t count, const std::function<void(std::int64_t)>& part) override {
        if (count <= 0) return;
        std::unique_lock lock(mutex_);
        offers_.push_back(Parts{count, 0, 0, &part, nullptr});
        const auto mine = std::prev(offers_.end());
        changed_.notify_all();
        while (mine->next < mine->count) TakePart(*mine, lock);
        changed_.wait(lock, [&] { return mine->done == mine->count; });
        const std::exception_ptr failure = mine->failure;
        offers_.erase(mine);
        lock.unlock();
        if (failure) std::rethrow_exception(failure);
    }

    // A thread's work: parts on offer first (a task waits for them), then ready tasks, until all are done.
    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return OfferWithParts() != offers_.end() || !ready_.empty() || left_ == 0 || failure_; });
            if (const auto offer = OfferWithParts(); offer != offers_.end()) {
                TakePart(*offer, lock);
                continue;
            }
            if (left_ == 0 || failure_) return;
            const std::int64_t t = ready_.back();
            ready_.pop_back();
            lock.unlock();
            try {
                body_(t, *this);
            } catch (...) {
                lock.lock();
                if (!failure_) failure_ = std::current_exception();
                changed_.notify_all();
                return;
            }
            lock.lock();
            --left_;
            const auto u = static_cast<std::size_t>(t);
            for (std::int64_t k = graph_.nextStart[u]; k < graph_.nextStart[u + 1]; ++k) {
                const auto n = static_cast<std::size_t>(graph_.next[static_cast<std::size_t>(k)]);
                if (--waits_[n] == 0) ready_.push_back(static_cast<std::int64_t>(n));
            }
            changed_.notify_all();
        }
    }

private:
    std::list<Parts>::iterator OfferWithParts() {
        return std::find_if(offers_.begin(), offers_.end(), [](const Parts& p) { return p.next < p.count; });
    }

    // Runs the next part of an offer, the lock released meanwhile.
    void TakePart(Parts& offer, std::unique_lock<std::mutex>& lock) {
        const std::int64_t i = offer.next++;
        lock.unlock();
        std::exception_ptr failure;
        try {
            (*offer.part)(i);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure && !offer.failure) offer.failure = failure;
        if (++offer.done == offer.count) changed_.notify_all();
    }

    const TaskGraph& graph_;
    const std::function<void(std::int64_t, TaskCrew&)>& body_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> waits_;
    std::vector<std::int64_t> ready_;
    std::list<Parts> offers_;  // a list: each offer stays where it is while its task waits on it
    std::int64_t left_;
    std::exception_ptr failure_;
};

}  // namespace

void RunTasks(const TaskGraph& graph, unsigned threads, const ThreadStarter& start,
              const std::function<void(std::int64_t, TaskCrew&)>& body) {
    Crew crew(graph, body);
    std::vector<std::thread> helpers;
    const auto wanted = static_cast<std::int64_t>(std::max(1u, threads)) - 1;
    helpers.reserve(static_cast<std::size_t>(wanted));  // a thread started is always kept, to be joined
    for (std::int64_t h = 0; h < wanted; ++h) {
        std::thread thread;
        try {
            if (!start(thread, [&crew] { crew.Work(); })) break;  // the system granted no more: the others do the work
        } catch (...) {
            // No memory for a thread's own state: the run stops, once the threads already working have stopped.
            crew.Stop(std::current_exception());
            break;
        }
        helpers.push_back(std::move(thread));
    }
    crew.Work();
    for (std::thread& thread : helpers) thread.join();
    if (crew.Failure()) std::rethrow_exception(crew.Failure());
}
