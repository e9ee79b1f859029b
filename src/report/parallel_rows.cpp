#include "report/parallel_rows.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A block of consecutive lines, formatted by one thread and written by the caller.
struct Block {
    std::string text;
    int index = -1;  // the block it holds once formatted
};

void WriteBlock(std::FILE* out, const std::string& text) { std::fwrite(text.data(), 1, text.size(), out); }

}  // namespace

void WriteRowsInParallel(std::FILE* out, int rows, const std::function<void(int, std::string&)>& formatRow,
                         const std::function<void(int)>& afterRow) {
    if (rows <= 0) return;
    // Rows per block: enough that a thread's share is worth handing over, few enough to keep memory small.
    constexpr int kRowsPerBlock = 8;
    const int blocks = (rows + kRowsPerBlock - 1) / kRowsPerBlock;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int threads = std::min(static_cast<int>(std::min(cores, 16u)), blocks);
    auto rowsOf = [rows](int block, int& first, int& end) {
        first = block * kRowsPerBlock;
        end = std::min(rows, first + kRowsPerBlock);
    };
    if (threads <= 1) {
        std::string line;
        for (int row = 0; row < rows; ++row) {
            formatRow(row, line);
            WriteBlock(out, line);
            line.clear();
            if (afterRow) afterRow(row);
        }
        return;
    }

    // Block b is formatted by thread b % threads into slot b % slots; a slot is reused once the caller has
    // written the block before it in that slot.
    const int slots = 2 * threads;
    std::vector<Block> ring(static_cast<std::size_t>(slots));
    std::mutex mutex;
    std::condition_variable formatted;
    std::condition_variable written;
    int nextToWrite = 0;

    auto format = [&](int thread) {
        std::string text;
        for (int b = thread; b < blocks; b += threads) {
            text.clear();
            int first = 0;
            int end = 0;
            rowsOf(b, first, end);
            for (int row = first; row < end; ++row) formatRow(row, text);
            Block& slot = ring[static_cast<std::size_t>(b % slots)];
            std::unique_lock<std::mutex> lock(mutex);
            written.wait(lock, [&] { return nextToWrite > b - slots; });
            slot.text.swap(text);
            slot.index = b;
            formatted.notify_all();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<std::size_t>(threads));
    for (int thread = 0; thread < threads; ++thread) helpers.emplace_back(format, thread);

    std::string text;
    for (int b = 0; b < blocks; ++b) {
        Block& slot = ring[static_cast<std::size_t>(b % slots)];
        {
            std::unique_lock<std::mutex> lock(mutex);
            formatted.wait(lock, [&] { return slot.index == b; });
            text.swap(slot.text);
        }
        WriteBlock(out, text);
        text.clear();
        {
            const std::lock_guard<std::mutex> lock(mutex);
            nextToWrite = b + 1;
        }
        written.notify_all();
        if (afterRow) {
            int first = 0;
            int end = 0;
            rowsOf(b, first, end);
            for (int row = first; row < end; ++row) afterRow(row);
        }
    }
    for (std::thread& helper : helpers) helper.join();
}
