#include "report/pass_tables.h"

#include <utility>

#include "report/grid_dumps.h"

PassTables::PassTables(PassFiles& files, const CoilCells& cells, unsigned threads, const ThreadStarter& start)
    : files_(files), cells_(cells), formatters_(threads > 1 ? threads - 1 : 0, start) {
    if (threads > 0) start(writer_, [this] { Serve(); });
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
    // Measured on 15 cores at grid size 1000: the tables take one thread about 70 ms a pass (half of it in the
    // file system), the sweeps about 95 ms. A second thread formatting beside the one that writes keeps them well
    // apart; more cores make shorter sweeps.
    if (cores <= 1) return 0;
    return cores < 8 ? 1 : 2 + cores / 32;
}
