#include "report/pass_tables.h"

#include <utility>

#include "core/threads.h"
#include "report/grid_dumps.h"

PassTables::PassTables(PassFiles& files, const CoilCells& cells, unsigned threads)
    : files_(files), cells_(cells), formatters_(threads > 1 ? threads - 1 : 0) {
    if (threads > 0) TryStartThread(writer_, [this] { Serve(); });
}

PassTables::~PassTables() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    if (writer_.joinable()) writer_.join();
}

void PassTables::Write() {
    try {
        StressMax_ = DumpPassTables(files_, snapshot_, cells_, formatters_);
    } catch (...) {
        failure_ = std::current_exception();
    }
}

void PassTables::Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return pending_ || quit_; });
        if (pending_) {
            lock.unlock();
            Write();
            lock.lock();
            pending_ = false;
            changed_.notify_all();
        } else {
            return;  // quit, with nothing in hand
        }
    }
}

void PassTables::Begin(const FieldGrid& grid) {
    snapshot_.xsize = grid.xsize;
    snapshot_.ysize = grid.ysize;
    snapshot_.potential = grid.potential;
    if (!writer_.joinable()) {
        Write();  // no thread to be had: the same tables, written before the next pass relaxes
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        pending_ = true;
    }
    changed_.notify_all();
}

float PassTables::Finish() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !pending_; });
    }
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return StressMax_;
}

unsigned TableThreads(unsigned cores) {
    // The kernel's sweeps cost about four times the formatting of the tables on one thread, and take all the
    // cores; one thread for the tables up to 16 cores, one more for each 16 after.
    return cores <= 1 ? 0 : 1 + (cores - 1) / 16;
}
