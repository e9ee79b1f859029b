#include "report/row_formatters.h"

#include <algorithm>

namespace {

// Rows per block: enough that a block is worth handing over, few enough to keep the text in hand small.
constexpr int kRowsPerBlock = 8;

}  // namespace

RowFormatters::RowFormatters(unsigned helpers, const ThreadStarter& start) {
    helpers_.reserve(helpers);
    for (unsigned i = 0; i < helpers; ++i) {
        std::thread thread;
        if (!start(thread, [this] { Help(); })) break;
        helpers_.push_back(std::move(thread));
    }
    ring_.resize(2 * (helpers_.size() + 1));
}

RowFormatters::~RowFormatters() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    work_.notify_all();
    for (std::thread& helper : helpers_) helper.join();
}

int RowFormatters::Claim() {
    const int slots = static_cast<int>(ring_.size());
    if (next_ >= blocks_ || next_ >= written_ + slots) return -1;
    return next_++;
}

void RowFormatters::Format(std::unique_lock<std::mutex>& lock, int block, TableLine& text) {
    lock.unlock();
    text.clear();
    const int end = std::min(rows_, (block + 1) * kRowsPerBlock);
    for (int row = block * kRowsPerBlock; row < end; ++row) (*formatRow_)(row, text);
    lock.lock();
    Slot& slot = ring_[static_cast<std::size_t>(block) % ring_.size()];
    std::swap(slot.text, text);
    slot.block = block;
}

void RowFormatters::Help() {
    TableLine text;
    int seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return quit_ || generation_ != seen; });
        if (quit_) return;
        seen = generation_;
        ++working_;
        for (;;) {
            int block = -1;
            work_.wait(lock, [&] { return (block = Claim()) >= 0 || next_ >= blocks_; });
            if (block < 0) break;
            try {
                Format(lock, block, text);
            } catch (...) {
                // The table ends here: no block is claimed after this, and the writer hands the failure on.
                if (!lock.owns_lock()) lock.lock();
                if (!failure_) failure_ = std::current_exception();
                next_ = blocks_;
            }
            ready_.notify_one();
        }
        --working_;
        ready_.notify_one();
    }
}

void RowFormatters::WriteRows(FileOut& out, int rows, const FormatRow& formatRow) {
    if (rows <= 0) return;
    std::unique_lock<std::mutex> lock(mutex_);
    formatRow_ = &formatRow;
    rows_ = rows;
    blocks_ = (rows + kRowsPerBlock - 1) / kRowsPerBlock;
    next_ = 0;
    written_ = 0;
    for (Slot& slot : ring_) slot.block = -1;
    ++generation_;
    work_.notify_all();
    failure_ = nullptr;
    TableLine text;
    try {
        for (int block = 0; block < blocks_; ++block) {
            Slot& slot = ring_[static_cast<std::size_t>(block) % ring_.size()];
            // While the block is not ready, format one of the blocks after it.
            while (slot.block != block) {
                if (failure_) std::rethrow_exception(failure_);
                const int mine = Claim();
                if (mine < 0) {
                    ready_.wait(lock);
                    continue;
                }
                Format(lock, mine, text);
            }
            std::swap(slot.text, text);
            lock.unlock();
            out.Write(text.data(), text.size());
            lock.lock();
            written_ = block + 1;
            work_.notify_all();
        }
    } catch (...) {
        if (!lock.owns_lock()) lock.lock();
        next_ = blocks_;  // no helper takes another block of this table
        work_.notify_all();
        ready_.wait(lock, [&] { return working_ == 0; });
        formatRow_ = nullptr;
        failure_ = nullptr;
        throw;
    }
    // The helpers leave the table before its rows and format go.
    ready_.wait(lock, [&] { return working_ == 0; });
    formatRow_ = nullptr;
}
